#pragma once
// The reader of a unit stream: bytes arrive as the transport delivers them, in pieces of any size, and come out
// as whole units, each exactly once and in order.
//
// Each arrival is duplicated into the reader's chain (the transport's buffer is only lent for the call); the
// reader then takes as many complete units as the chain holds. A control unit (connect request and response,
// disconnect, keep-alive, round-trip probe) is decoded and handed to the sink; a data unit's head is handed over
// as soon as it is complete, and its data, split off the chain without copying, once all of it is there. A
// partial head or partial data waits for the next arrival.
//
// Bytes behind a unit the sink stops at (a disconnect) stay unread. A type outside 1 to 7 ends the reading: there
// is no resynchronisation. A data unit announcing more than the reader's limit ends it too, before anything of
// it is buffered beyond what has arrived.
//
// Thread: the thread of its connection; not locked.
#include "unitconn/KwCnPdu.h"
#include "KwNetworkExport.h"

// One unit as the reader found it; the fields its type does not carry stay 0.
struct CKwCnUnit
{
    BYTE m_byType = 0;
    DWORD m_dwFixLength = 0; // head length, type byte included
    DWORD m_dwACK = 0; // connect units, keep-alive, data (acknowledged mode)
    WORD m_wChannel = 0; // connect units
    BYTE m_byConnType = 0; // connect units
    WORD m_wReason = 0; // disconnect
    DWORD m_dwTick = 0; // round-trip probe
    DWORD m_dwDataLen = 0; // data
};

class IKwCnPduReaderSink
{
public:
    // A control unit, or the head of a data unit whose data follows in OnCnData. 0 goes on;
    // KW_CN_READER_STOP stops the reading and leaves what follows unread; anything else is a protocol error
    // that ends the reading with that code.
    virtual int OnCnUnit(const CKwCnUnit& aUnit) = 0;
    // The data of the data unit whose head came last, as one message valid during the call. Results as above.
    virtual int OnCnData(const CKwCnUnit& aUnit, CKwMessageBlock& aData) = 0;

protected:
    virtual ~IKwCnPduReaderSink() {}
};

constexpr int KW_CN_READER_STOP = 1;

// The most data bytes one unit or one length frame may announce unless the settings say otherwise
// (section "NETWORK", key "PKG_MAX_LEN"): a peer cannot make this side buffer more for a single message.
constexpr DWORD KW_CN_DEFAULT_MAX_MESSAGE = 16u * 1024u * 1024u;
KW_NETWORK_EXPORT DWORD KwCnMaxMessageLength();

class KW_NETWORK_EXPORT CKwCnPduReader
{
public:
    enum EResult
    {
        READ_DONE = 0, // every complete unit was handled; any rest waits for more bytes
        READ_STOPPED, // the sink stopped the reading
        READ_WRONG_TYPE, // a type byte outside 1 to 7; the reader's type and fixed length tell which
        READ_TOO_LONG, // a data unit announced more than the limit
        READ_FAILED, // the sink returned a code (GetError), or memory ran out (10007)
        READ_ABANDONED // the sink reset or detached the reader meanwhile
    };

    // aOwner only names the connection in log lines.
    CKwCnPduReader(IKwCnPduReaderSink* aSink, BOOL aNeedACK, const void* aOwner);
    ~CKwCnPduReader();

    CKwCnPduReader(const CKwCnPduReader&) = delete;
    CKwCnPduReader& operator=(const CKwCnPduReader&) = delete;

    // Takes one arrival (duplicated; aData is not touched) and reads what it can.
    [[nodiscard]] EResult Feed(const CKwMessageBlock& aData);
    // Forgets the buffered bytes and the unit in progress.
    void Reset();
    // Hands over the bytes not yet read (the caller owns them; NULL when none) and resets.
    CKwMessageBlock* DetachChain();

    void SetNeedACK(BOOL aNeedACK) { m_bNeedACK = aNeedACK; }
    void SetMaxDataLength(DWORD aMax) { m_dwMaxDataLen = aMax; }
    BYTE GetType() const { return m_byType; }
    DWORD GetFixLength() const { return m_dwFixLength; }
    DWORD GetDataLen() const { return m_dwDataLen; }
    DWORD GetBufferedLength() const { return m_pChain ? m_pChain->GetChainedLength() : 0; }
    int GetError() const { return m_nError; }

private:
    EResult ReadUnits_i();
    EResult Finish_i(int aRv, DWORD aGeneration);
    void ResetUnit_i();
    void Compact_i();

    IKwCnPduReaderSink* m_pSink;
    BOOL m_bNeedACK;
    const void* m_pOwner;
    CKwMessageBlock* m_pChain;
    BYTE m_byType;
    DWORD m_dwFixLength;
    DWORD m_dwDataLen;
    BOOL m_bHeadDone;
    CKwCnUnit m_Head;
    DWORD m_dwMaxDataLen;
    DWORD m_dwGeneration;
    int m_nError;
};
