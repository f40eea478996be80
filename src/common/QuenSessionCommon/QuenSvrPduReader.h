#pragma once
// Internal: the reader every server unit decodes through. One byte stream over the received block; nested
// identifiers and records go through their own Decode. After the first failure nothing more is read (so a
// damaged unit logs its failure once), and Result() gives the unit's result (10001, or the code set with Fail).
#include <type_traits>

#include "KwByteStream.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwString.h"
#include "QuenSvrPduCodec.h"
#include "SessionKey.h"

class CQuenSvrPduReader : public CQuenSvrPduCodec
{
public:
    explicit CQuenSvrPduReader(CKwMessageBlock& aBlock) : CQuenSvrPduCodec(aBlock) {}

    template <class T>
    requires(std::is_integral_v<T>) CQuenSvrPduReader& Get(T& aValue)
    {
        if (IsGood()) {
            m_Stream >> aValue;
        }
        return *this;
    }
    // 16 bits on the wire, zero-extended into a 32-bit value (an enumeration).
    template <class T>
    CQuenSvrPduReader& GetWord(T& aValue)
    {
        WORD w = 0;
        Get(w);
        if (IsGood()) {
            aValue = static_cast<T>(static_cast<DWORD>(w));
        }
        return *this;
    }
    // A string whose announced length passes the end of the message is refused (10001, one log line)
    // before its buffer is sized; the stream refuses lengths of 0x7FFF and more itself.
    CQuenSvrPduReader& GetString(CKwString& aStr)
    {
        if (!IsGood()) {
            return *this;
        }
        WORD wLen = 0;
        const DWORD dwLeft = GetRemaining();
        if (m_Block.Peek(&wLen, sizeof(wLen), 0, NULL) == KW_OK && wLen <= KW_BYTESTREAM_MAX_STRING &&
            static_cast<DWORD>(wLen) + 2 > dwLeft) {
            KW_ERROR_TRACE("CQuenSvrPduReader::GetString, string passes the end of the message. len="
                           << static_cast<unsigned int>(wLen) << " left=" << dwLeft
                           << " this=" << static_cast<const void*>(this));
            Fail(KW_ERROR_FAILURE);
            return *this;
        }
        m_Stream >> aStr;
        return *this;
    }
    // Identifiers and records: anything with Decode(CKwMessageBlock&).
    template <class R>
    CQuenSvrPduReader& GetRecord(R& aRecord)
    {
        if (IsGood()) {
            KeepResult(aRecord.Decode(m_Block));
        }
        return *this;
    }
    // The session id first, then the session type.
    CQuenSvrPduReader& GetSessionKey(CSessionKey& aKey)
    {
        Get(aKey.nSessionId);
        return Get(aKey.nSessionType);
    }

    // A count read from the peer: its entries, at least aMinEntry bytes each, must fit in what remains.
    // Otherwise one level-0 line, the reader fails (10001) and false is returned; nothing is allocated.
    bool CheckCount(DWORD aCount, DWORD aMinEntry, const char* aWhere, const void* aThis)
    {
        const unsigned long long need = static_cast<unsigned long long>(aCount) * aMinEntry;
        const DWORD left = GetRemaining();
        if (need > left) {
            KW_ERROR_TRACE(aWhere << ", count exceeds the message. count=" << aCount << " need=" << need
                                  << " left=" << left << " this=" << aThis);
            Fail(KW_ERROR_FAILURE);
            return false;
        }
        return true;
    }

    // Unread bytes of the whole chain.
    DWORD GetRemaining() const { return m_Block.GetChainedLength(); }
};
