#pragma once
// Header and factory of the conference server units.
//
// Wire form of the header (little-endian): type (2); destination CQuenSID (12) unless the type has bit
// 0x1000; source CQuenSID (12) unless 0x2000; data flag (4) unless 0x4000; priority (2) unless 0x8000.
// So 32 bytes for the types 11 to 124, 26 for 0xC0D4, 14 for 0xD0D2 and 0xE0D3.
//
// Ownership: a unit from DecodePdu holds one reference for the caller, who releases it with
// ReleaseReference; a unit built to be sent may live on the sender's stack with count 0 and is destroyed
// directly. Thread: units are single-thread objects of the thread that made them; reference operations check
// it. Nothing here takes a lock; the counters are plain integers (diagnostics only).
#include <atomic>
#include <cstddef>
#include <new>

#include "DataPriority.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduType.h"

class CQuenSvrPduWriter;
class CQuenSvrPduReader;
class CQuenSvrPduChain;

// Result of DecodePdu for a type that names no unit, or a decode that threw (outside the framework's codes).
constexpr int QSC_ERROR_NO_SUCH_PDU = 1236;

// Type codes of the server units.
enum QUEN_SVR_PDU_TYPE : WORD
{
    QUEN_PDU_NONE = 10,
    QUEN_PDU_JOIN_CONF_RQST = 11,
    QUEN_PDU_JOIN_CONF_RSPN = 12,
    QUEN_PDU_LEAVE_CONF_RQST = 13,
    QUEN_PDU_LEAVE_CONF_RSPN = 14,
    QUEN_PDU_LEAVE_NOTIFY = 15,
    QUEN_PDU_ENROLL_CONF_RQST = 16,
    QUEN_PDU_ENROLL_CONF_RSPN = 17,
    QUEN_PDU_UPDATE_CONF_RESOURCE = 18,
    QUEN_PDU_UPDATE_CONF_CHANNEL = 19,
    QUEN_PDU_UPDATE_ROSTER = 20,
    QUEN_PDU_UPDATE_PRIVILEDGE = 21,
    QUEN_PDU_UPDATE_ROLE = 22,
    QUEN_PDU_UPDATE_CONF_STATUS = 23,
    QUEN_PDU_KICK_USER_OUT_RQST = 24,
    QUEN_PDU_CONF_APPLICATION_DATA = 25,
    QUEN_PDU_DELAY_TIME_INDICATION = 26,
    QUEN_PDU_DELAY_TIME_UPDATE = 27,
    QUEN_PDU_INVITE_H323_USER_RQST = 28,
    QUEN_PDU_INVITE_H323_USER_RSPN = 29,
    QUEN_PDU_SESSION_CREATE_RQST = 30,
    QUEN_PDU_SESSION_CREATE_RSPN = 31,
    QUEN_PDU_SESSION_CLOSED_RQST = 32,
    QUEN_PDU_SESSION_CLOSED_INDICATE = 33,
    QUEN_PDU_SESSION_CREATE_INDICATE = 34,
    QUEN_PDU_UPDATE_CONF_RESOURCE_INDICATION = 35,
    QUEN_PDU_UPDATE_CONF_CHANNEL_INDICATION = 36,
    QUEN_PDU_UPDATE_CONF_USER_STATUS = 37,
    QUEN_PDU_UPDATE_SUB_CONFERENCE = 39,
    QUEN_PDU_UPDATE_SUB_CONFERENCE_INDICATION = 40,
    QUEN_PDU_ENROLL_SESSION_RQST = 111,
    QUEN_PDU_ENROLL_SESSION_RSPN = 112,
    QUEN_PDU_USER_BIND_DATA_CHANNEL_RQST = 113,
    QUEN_PDU_USER_BIND_DATA_CHANNEL_RSPN = 114,
    QUEN_PDU_USER_DETACH_RQST = 115,
    QUEN_PDU_UPDATE_SESS_RESOURCE = 116,
    QUEN_PDU_UPDATE_SESS_ROSTER = 117,
    QUEN_PDU_UPDATE_SESS_USER_STATUS = 118,
    QUEN_PDU_SESS_APPLICATION_DATA = 119,
    QUEN_PDU_QUERY_USER_ID_RQST = 120,
    QUEN_PDU_QUERY_USER_ID_RSPN = 121,
    QUEN_PDU_UPDATE_SESS_RESOURCE_INDICATION = 122,
    QUEN_PDU_UPDATE_SESS_CHANNEL = 123,
    QUEN_PDU_UPDATE_SESS_CHANNEL_INDICATION = 124,
    QUEN_PDU_AUDIO_COMBINE_DATA = 0xC0D4,
    QUEN_PDU_AUDIO_DATA = 0xD0D2,
    QUEN_PDU_SHARE_DATA = 0xE0D3
};

class QSC_EXPORT CQuenSvrPduBase : public CQuenSvrPduType
{
public:
    // Bits of the type that make a header field absent from the wire.
    enum TYPEBase : WORD
    {
        TYPE_NO_DESTINATION = 0x1000,
        TYPE_NO_SOURCE = 0x2000,
        TYPE_NO_DATAFLAG = 0x4000,
        TYPE_NO_PRIORITY = 0x8000
    };

    // Type 10, null identifiers, data flag 1, priority 1.
    CQuenSvrPduBase();
    CQuenSvrPduBase(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, DWORD aDataFlag, DATA_Priority aPriority);
    CQuenSvrPduBase(const CQuenSvrPduBase& aOther);
    CQuenSvrPduBase& operator=(const CQuenSvrPduBase& aOther) = default;
    ~CQuenSvrPduBase() override;

    // Units made by the factory come from the thread's list of small storage (one per received message); the
    // deleting destructor gives back the size of the unit's own class.
    static void* operator new(size_t aSize);
    static void* operator new(size_t aSize, const std::nothrow_t&) noexcept;
    static void* operator new(size_t, void* aPlace) noexcept { return aPlace; }
    static void operator delete(void* aPtr, size_t aSize) noexcept;

    // The header alone; 0 or 10001.
    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    // Bytes that Encode writes into the caller's block: header plus body. A payload that a unit links behind
    // the block as a chain of its own is not counted.
    virtual DWORD GetLength() const;

    const CQuenSID& GetsrcID() const { return m_srcID; }
    const CQuenSID& GetdstID() const { return m_dstID; }
    DWORD GetDataFlag() const { return m_dwDataFlag; }
    DATA_Priority GetPriority() const { return m_Priority; }

    // Header length of a unit of type aType.
    static DWORD GetHeadLength(WORD aType);

    // Reads the header at aBlock's read position into aHead; the read position is the same afterwards on
    // every path. 0 or 10001.
    static int PeekPduHead(CKwMessageBlock& aBlock, CQuenSvrPduBase& aHead);

    // The factory: aBlock holds exactly one unit. Returns 0 and a new unit holding one reference, or a
    // failure code (QSC_ERROR_NO_SUCH_PDU for an unknown type or fewer than 2 bytes, 10007 without memory,
    // else the unit's own decode result) and NULL. Consumes what the unit reads.
    static int DecodePdu(CKwMessageBlock& aBlock, CQuenSvrPduBase*& aPdu);

    // Live units = created - destroyed. Atomic: units are made and destroyed on the network thread too; each
    // step is a relaxed load and store, not a locked increment (diagnostics only, a rare lost step is fine).
    static std::atomic<int> s_pdu_createcount;
    static std::atomic<int> s_pdu_destoycount;

protected:
    // True when the field that aBit governs is present on the wire for aType.
    static bool TestType(WORD aType, TYPEBase aBit) { return (aType & aBit) == 0; }

    // Header codec through the unit's one stream (the body follows in the same stream).
    void EncodeHead(CQuenSvrPduWriter& aWriter) const;
    void DecodeHead(CQuenSvrPduReader& aReader);

    // Units whose body is a payload up to the end of the message. Encode: the header, then aPayload linked
    // behind aBlock without copying (see CQuenSvrPduChain::LinkBehind). Decode: the header, then every unread
    // byte moved into aPayload (NULL when nothing is left); aPayload is emptied first on every path.
    int EncodeHeadAndPayload(CKwMessageBlock& aBlock, const CQuenSvrPduChain& aPayload) const;
    int DecodeHeadAndPayload(CKwMessageBlock& aBlock, CQuenSvrPduChain& aPayload);

    CQuenSID m_srcID;
    CQuenSID m_dstID;
    DWORD m_dwDataFlag;
    DATA_Priority m_Priority;
};
