#pragma once
// Internal: the writer every server unit encodes through. One byte stream over the caller's block; nested
// identifiers and records go through their own Encode. After the first failure nothing more is written, and
// Result() gives the unit's result (10001, or the code set with Fail).
#include <type_traits>

#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"
#include "KwString.h"
#include "QuenSvrPduCodec.h"
#include "SessionKey.h"

class CQuenSvrPduWriter : public CQuenSvrPduCodec
{
public:
    explicit CQuenSvrPduWriter(CKwMessageBlock& aBlock) : CQuenSvrPduCodec(aBlock) {}

    template <class T>
    requires(std::is_integral_v<T>) CQuenSvrPduWriter& Put(T aValue)
    {
        if (IsGood()) {
            m_Stream << aValue;
        }
        return *this;
    }
    // A 32-bit value (an enumeration) written as its low 16 bits.
    template <class T>
    CQuenSvrPduWriter& PutWord(T aValue)
    {
        return Put(static_cast<WORD>(static_cast<DWORD>(aValue)));
    }
    CQuenSvrPduWriter& PutString(const CKwString& aStr)
    {
        if (IsGood()) {
            m_Stream.WriteString(aStr);
        }
        return *this;
    }
    // Identifiers and records: anything with Encode(CKwMessageBlock&).
    template <class R>
    CQuenSvrPduWriter& PutRecord(const R& aRecord)
    {
        if (IsGood()) {
            KeepResult(aRecord.Encode(m_Block));
        }
        return *this;
    }
    // The session id first, then the session type.
    CQuenSvrPduWriter& PutSessionKey(const CSessionKey& aKey)
    {
        Put(aKey.nSessionId);
        return Put(aKey.nSessionType);
    }
};
