#pragma once
// Internal: the reader and writer of the application units, built on those of the server units. They add
// what the application families need beside them: strings read through the byte stream alone (a string that
// runs past the end fails as any short read does, logged by the stream) and identifiers in their raw 12-byte
// form, without the validity check, for the units that write them that way. A field whose read fails keeps
// the value it had. Every operation returns this class, so that fields chain.
#include <type_traits>

#include "AppPduStream.h"
#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

class CAppPduReader : public CQuenSvrPduReader
{
public:
    explicit CAppPduReader(CKwMessageBlock& aBlock) : CQuenSvrPduReader(aBlock) {}

    template <class T>
    requires(std::is_integral_v<T>) CAppPduReader& Get(T& aValue)
    {
        T value = 0;
        CQuenSvrPduReader::Get(value);
        if (IsGood()) {
            aValue = value;
        }
        return *this;
    }
    template <class R>
    CAppPduReader& GetRecord(R& aRecord)
    {
        CQuenSvrPduReader::GetRecord(aRecord);
        return *this;
    }
    CAppPduReader& GetText(CKwString& aStr)
    {
        if (IsGood()) {
            CKwString str;
            m_Stream >> str;
            if (IsGood()) {
                aStr.swap(str);
            }
        }
        return *this;
    }

    // aLen bytes into aData, refused without allocating when the block holds fewer (see AppPduReadBytes).
    CAppPduReader& GetBytes(DWORD aLen, CKwString& aData)
    {
        if (IsGood()) {
            AppPduReadBytes(m_Stream, aLen, aData);
        }
        return *this;
    }
};

class CAppPduWriter : public CQuenSvrPduWriter
{
public:
    explicit CAppPduWriter(CKwMessageBlock& aBlock) : CQuenSvrPduWriter(aBlock) {}

    template <class T>
    requires(std::is_integral_v<T>) CAppPduWriter& Put(T aValue)
    {
        CQuenSvrPduWriter::Put(aValue);
        return *this;
    }
    template <class R>
    CAppPduWriter& PutRecord(const R& aRecord)
    {
        CQuenSvrPduWriter::PutRecord(aRecord);
        return *this;
    }
    CAppPduWriter& PutString(const CKwString& aStr)
    {
        CQuenSvrPduWriter::PutString(aStr);
        return *this;
    }
    // Bytes as they are, without a length.
    CAppPduWriter& PutBytes(const CKwString& aData)
    {
        if (IsGood() && !aData.empty()) {
            m_Stream.Write(aData.data(), static_cast<DWORD>(aData.size()));
        }
        return *this;
    }
    // The id and the virtual address as they are.
    CAppPduWriter& PutRawSid(const CQuenSID& aSid)
    {
        Put(aSid.GetBuffer());
        return Put(aSid.GetVirtualIP());
    }
};

// The type that begins a unit: 0, or 10001 when the block had no room.
template <class T>
int AppPduEncodeType(CKwMessageBlock& aBlock, T aType)
{
    CKwByteStream stream(aBlock);
    stream << aType;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

// The type at the block's read position into aType; 0, or 10001 (aType unchanged) when it cannot be read.
template <class T>
int AppPduDecodeType(CKwMessageBlock& aBlock, T& aType)
{
    CKwByteStream stream(aBlock);
    T type = 0;
    stream >> type;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    aType = type;
    return KW_OK;
}
