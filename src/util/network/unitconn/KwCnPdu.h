#pragma once
// The units of the package layer: self-delimiting records over a byte stream, each starting with a one-byte type.
// Integers are little-endian and unpadded. The same classes build the units that go out and read those that come
// in; Encode appends at a block's write position, Decode takes from its read position.
//
//   type  unit               fields after the type byte                          fixed length
//   1     connect request    u32 acknowledgement, u16 channel, u8 connection type   8
//   2     connect response   as type 1                                             8
//   3     disconnect         u16 reason                                            3
//   4     keep-alive         u32 acknowledgement                                   5
//   5, 6  data               [u32 acknowledgement, acknowledged mode], u32 length  9 / 5, then the data
//   7     round-trip probe   u32 tick                                              5
// Type 5 is the first data unit after the sender restarted its numbering; every other data unit is type 6.
//
// A failed read or write is latched and logged by the byte stream; the units carry on with what their fields
// hold, so a caller checks the bytes it has before it decodes.
//
// Thread: none of their own; a unit belongs to whoever made it.
#include "KwMessageBlock.h"
#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"

// Connection type bytes of the connect units.
constexpr BYTE KW_CN_CONN_TYPE_RLB_TCP = 1;
constexpr BYTE KW_CN_CONN_TYPE_PKG = 2;
constexpr BYTE KW_CN_CONN_TYPE_DEFAULT = 15;

class KW_NETWORK_EXPORT CKwCnPduBase
{
public:
    enum
    {
        PDU_TYPE_NONE = 0,
        PDU_TYPE_CONN_REQ = 1,
        PDU_TYPE_CONN_RESP = 2,
        PDU_TYPE_DISCONN = 3,
        PDU_TYPE_KEEPALIVE = 4,
        PDU_TYPE_DATA_START = 5,
        PDU_TYPE_DATA = 6,
        PDU_TYPE_RTT = 7
    };

    explicit CKwCnPduBase(BYTE aType = PDU_TYPE_NONE) : m_byType(aType) {}
    virtual ~CKwCnPduBase() {}

    virtual void Decode(CKwMessageBlock& aMb);
    virtual void Encode(CKwMessageBlock& aMb);
    // The fixed length of the unit's type in acknowledged mode.
    virtual DWORD GetLength();

    BYTE GetType() const { return m_byType; }

    // The head length of a type: 0 gives 1 (the type byte still to come), 1 and 2 give 8, 3 gives 3, 4 and 7
    // give 5, 5 and 6 give 9 with bNeedACK else 5; 8 to 255 give 0 (logged).
    static DWORD GetFixLength(BYTE byType, BOOL bNeedACK);

protected:
    BYTE m_byType;
};

class CKwCnPduConnReqResp : public CKwCnPduBase
{
public:
    CKwCnPduConnReqResp(DWORD aAck = 0, WORD aChannel = 0, BYTE aType = PDU_TYPE_CONN_REQ, BYTE aConnType = 0)
        : CKwCnPduBase(aType), m_dwACK(aAck), m_wChannel(aChannel), m_byConnType(aConnType)
    {}

    void Decode(CKwMessageBlock& aMb) override;
    void Encode(CKwMessageBlock& aMb) override;

    DWORD GetACK() const { return m_dwACK; }
    WORD GetChannel() const { return m_wChannel; }
    BYTE GetConnType() const { return m_byConnType; }

private:
    DWORD m_dwACK;
    WORD m_wChannel;
    BYTE m_byConnType;
};

class CKwCnPduRtt : public CKwCnPduBase
{
public:
    explicit CKwCnPduRtt(DWORD aTick = 0) : CKwCnPduBase(PDU_TYPE_RTT), m_dwTick(aTick) {}

    void Decode(CKwMessageBlock& aMb) override;
    void Encode(CKwMessageBlock& aMb) override;
    DWORD GetTick() const { return m_dwTick; }

private:
    DWORD m_dwTick;
};

// A unit that can wait in the send buffer. It owns its data chain (destroyed with the unit). Data units take
// sequence numbers over their whole encoded form; every other unit keeps start and end 0.
class KW_NETWORK_EXPORT CKwCnPduSendItem : public CKwCnPduBase
{
public:
    // aData: a chain the unit takes over (DestroyChained frees it), or NULL.
    CKwCnPduSendItem(BOOL aNeedACK, DWORD aAck, BYTE aType, DWORD aDataLen = 0, CKwMessageBlock* aData = NULL);
    ~CKwCnPduSendItem() override;

    CKwCnPduSendItem(const CKwCnPduSendItem&) = delete;
    CKwCnPduSendItem& operator=(const CKwCnPduSendItem&) = delete;

    // The type byte only; the subclasses add their fields.
    void Decode(CKwMessageBlock& aMb) override;
    void Encode(CKwMessageBlock& aMb) override;
    DWORD GetLength() override;

    void SetACK(DWORD aAck) { m_dwACK = aAck; }
    DWORD GetACK() const { return m_dwACK; }
    DWORD GetDataLen() const { return m_dwDataLen; }
    DWORD GetSeqStart() const { return m_dwSeqStart; }
    DWORD GetSeqEnd() const { return m_dwSeqEnd; }
    // Data units only: the range starts at aStart and covers head and data.
    void SetSeqStart(DWORD aStart);
    void SetNext(CKwCnPduSendItem* aNext) { m_pNext = aNext; }
    CKwCnPduSendItem* GetNext() const { return m_pNext; }
    BOOL IsDataPdu() const { return m_byType == PDU_TYPE_DATA || m_byType == PDU_TYPE_DATA_START; }

protected:
    DWORD m_dwACK;
    DWORD m_dwDataLen;
    CKwMessageBlock* m_pData;
    DWORD m_dwSeqStart;
    DWORD m_dwSeqEnd;
    CKwCnPduSendItem* m_pNext;
    BOOL m_bNeedACK;
};

class CKwCnPduDisconn : public CKwCnPduSendItem
{
public:
    explicit CKwCnPduDisconn(WORD aReason = 0) : CKwCnPduSendItem(TRUE, 0, PDU_TYPE_DISCONN), m_wReason(aReason) {}

    void Decode(CKwMessageBlock& aMb) override;
    void Encode(CKwMessageBlock& aMb) override;
    WORD GetReason() const { return m_wReason; }

private:
    WORD m_wReason;
};

class CKwCnPduKeepAlive : public CKwCnPduSendItem
{
public:
    explicit CKwCnPduKeepAlive(DWORD aAck = 0) : CKwCnPduSendItem(TRUE, aAck, PDU_TYPE_KEEPALIVE) {}

    void Decode(CKwMessageBlock& aMb) override;
    void Encode(CKwMessageBlock& aMb) override;
};

class CKwCnPduData : public CKwCnPduSendItem
{
public:
    CKwCnPduData(BOOL aNeedACK = FALSE, DWORD aAck = 0, DWORD aDataLen = 0, BYTE aType = PDU_TYPE_DATA,
                 CKwMessageBlock* aData = NULL)
        : CKwCnPduSendItem(aNeedACK, aAck, aType, aDataLen, aData)
    {}

    // The head, then a duplicate of the data chain appended behind aMb.
    void Encode(CKwMessageBlock& aMb) override;
    // The head, then the data: the rest of aMb when exactly the data length remains, else the first data-length
    // bytes split off aMb (whose rest is put back behind it).
    void Decode(CKwMessageBlock& aMb) override;
    // Type, acknowledgement (acknowledged mode) and data length only.
    void EncodeFixLength(CKwMessageBlock& aMb);
    void DecodeFixLength(CKwMessageBlock& aMb);
    CKwMessageBlock* GetData() const { return m_pData; }
};

// The encoded form of a unit as a chain the caller owns (DestroyChained frees it); a data unit's data is shared,
// not copied. NULL when memory runs out.
KW_NETWORK_EXPORT CKwMessageBlock* KwCnEncodePdu(CKwCnPduBase& aPdu);
