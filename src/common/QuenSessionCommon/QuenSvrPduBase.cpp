#include "QuenSvrPduBase.h"

#include <new>

#include "KwByteStream.h"
#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwSmallBlockCache.h"
#include "QuenSvrPdu.h"
#include "QuenSvrPduChain.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"
#include "QscUnitDecode.h"

std::atomic<int> CQuenSvrPduBase::s_pdu_createcount{0};
std::atomic<int> CQuenSvrPduBase::s_pdu_destoycount{0};

// A diagnostic count: a plain load and store, not a locked increment on every unit made or destroyed. Two
// threads counting at the same instant may lose a step; the value stays a well-defined atomic.
static void CountOne(std::atomic<int>& aCounter)
{
    aCounter.store(aCounter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void* CQuenSvrPduBase::operator new(size_t aSize)
{
    void* pMemory = CKwSmallBlockCache::Allocate(aSize);
    if (!pMemory) {
        throw std::bad_alloc();
    }
    return pMemory;
}

void* CQuenSvrPduBase::operator new(size_t aSize, const std::nothrow_t&) noexcept
{
    return CKwSmallBlockCache::Allocate(aSize);
}

void CQuenSvrPduBase::operator delete(void* aPtr, size_t aSize) noexcept
{
    CKwSmallBlockCache::Release(aPtr, aSize);
}

CQuenSvrPduBase::CQuenSvrPduBase() : CQuenSvrPduType(QUEN_PDU_NONE), m_dwDataFlag(1), m_Priority(DATA_PRIORITY_HIGH)
{
    CountOne(s_pdu_createcount);
}

CQuenSvrPduBase::CQuenSvrPduBase(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst, DWORD aDataFlag,
                                 DATA_Priority aPriority)
    : CQuenSvrPduType(aType), m_srcID(aSrc), m_dstID(aDst), m_dwDataFlag(aDataFlag), m_Priority(aPriority)
{
    CountOne(s_pdu_createcount);
}

CQuenSvrPduBase::CQuenSvrPduBase(const CQuenSvrPduBase& aOther)
    : CQuenSvrPduType(aOther), m_srcID(aOther.m_srcID), m_dstID(aOther.m_dstID), m_dwDataFlag(aOther.m_dwDataFlag),
      m_Priority(aOther.m_Priority)
{
    CountOne(s_pdu_createcount);
}

CQuenSvrPduBase::~CQuenSvrPduBase()
{
    CountOne(s_pdu_destoycount);
}

DWORD CQuenSvrPduBase::GetHeadLength(WORD aType)
{
    DWORD len = 2;
    if (TestType(aType, TYPE_NO_DESTINATION)) {
        len += CQuenSID::WIRE_LENGTH;
    }
    if (TestType(aType, TYPE_NO_SOURCE)) {
        len += CQuenSID::WIRE_LENGTH;
    }
    if (TestType(aType, TYPE_NO_DATAFLAG)) {
        len += 4;
    }
    if (TestType(aType, TYPE_NO_PRIORITY)) {
        len += 2;
    }
    return len;
}

DWORD CQuenSvrPduBase::GetLength() const
{
    return GetHeadLength(m_wType);
}

void CQuenSvrPduBase::EncodeHead(CQuenSvrPduWriter& aWriter) const
{
    aWriter.Put(m_wType);
    if (TestType(m_wType, TYPE_NO_DESTINATION)) {
        aWriter.PutRecord(m_dstID);
    }
    if (TestType(m_wType, TYPE_NO_SOURCE)) {
        aWriter.PutRecord(m_srcID);
    }
    if (TestType(m_wType, TYPE_NO_DATAFLAG)) {
        aWriter.Put(m_dwDataFlag);
    }
    if (TestType(m_wType, TYPE_NO_PRIORITY)) {
        aWriter.PutWord(m_Priority);
    }
}

// Values of the data flag for the media types, which do not carry it.
static void SetAbsentDataFlag(WORD aType, DWORD& aDataFlag)
{
    switch (aType) {
    case QUEN_PDU_AUDIO_COMBINE_DATA:
        aDataFlag = 20;
        break;
    case QUEN_PDU_AUDIO_DATA:
        aDataFlag = 3;
        break;
    case QUEN_PDU_SHARE_DATA:
        aDataFlag = 2;
        break;
    default:
        break;
    }
}

void CQuenSvrPduBase::DecodeHead(CQuenSvrPduReader& aReader)
{
    aReader.Get(m_wType);
    if (!aReader.IsGood()) {
        return;
    }
    if (TestType(m_wType, TYPE_NO_DESTINATION)) {
        aReader.GetRecord(m_dstID);
    } else if (m_wType == QUEN_PDU_AUDIO_DATA) {
        m_dstID = CQuenSvrAudioDataPdu::s_DestID;
    }
    if (TestType(m_wType, TYPE_NO_SOURCE)) {
        aReader.GetRecord(m_srcID);
    }
    if (TestType(m_wType, TYPE_NO_DATAFLAG)) {
        aReader.Get(m_dwDataFlag);
    } else {
        SetAbsentDataFlag(m_wType, m_dwDataFlag);
    }
    if (TestType(m_wType, TYPE_NO_PRIORITY)) {
        aReader.GetWord(m_Priority);
    }
}

int CQuenSvrPduBase::EncodeHeadAndPayload(CKwMessageBlock& aBlock, const CQuenSvrPduChain& aPayload) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    if (writer.IsGood()) {
        writer.Fail(aPayload.LinkBehind(aBlock));
    }
    return writer.Result();
}

int CQuenSvrPduBase::DecodeHeadAndPayload(CKwMessageBlock& aBlock, CQuenSvrPduChain& aPayload)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    aPayload.Release();
    if (!reader.IsGood()) {
        return reader.Result();
    }
    aPayload.Attach(aBlock.Disjoint(0));
    return KW_OK;
}

int CQuenSvrPduBase::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    return writer.Result();
}

int CQuenSvrPduBase::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    return reader.Result();
}

int CQuenSvrPduBase::PeekPduHead(CKwMessageBlock& aBlock, CQuenSvrPduBase& aHead)
{
    aBlock.SaveChainedReadPtr();
    CKwByteStream bsStream(aBlock);
    WORD wType = 0;
    bsStream >> wType;
    if (!bsStream.IsGood()) {
        KW_WARNING_TRACE("CQuenSvrPduBase::PeekPduHead, peektype failed. ");
        aBlock.RewindChained(TRUE);
        return KW_ERROR_FAILURE;
    }
    aHead.m_wType = wType;

    // After every field: a failure restores the block and refuses the header.
    auto fieldFailed = [&](int aResult) {
        if (aResult == KW_OK && bsStream.IsGood()) {
            return false;
        }
        KwAssertFailed(__FILE__, __LINE__, "bsStream.IsGood()");
        aBlock.RewindChained(TRUE);
        return true;
    };

    if (TestType(wType, TYPE_NO_DESTINATION)) {
        if (fieldFailed(aHead.m_dstID.Decode(aBlock))) {
            return KW_ERROR_FAILURE;
        }
    } else if (wType == QUEN_PDU_AUDIO_DATA) {
        aHead.m_dstID = CQuenSvrAudioDataPdu::s_DestID;
    }
    if (TestType(wType, TYPE_NO_SOURCE)) {
        if (fieldFailed(aHead.m_srcID.Decode(aBlock))) {
            return KW_ERROR_FAILURE;
        }
    }
    if (TestType(wType, TYPE_NO_DATAFLAG)) {
        bsStream >> aHead.m_dwDataFlag;
        if (fieldFailed(KW_OK)) {
            return KW_ERROR_FAILURE;
        }
    } else {
        SetAbsentDataFlag(wType, aHead.m_dwDataFlag);
    }
    if (TestType(wType, TYPE_NO_PRIORITY)) {
        WORD wPriority = 0;
        bsStream >> wPriority;
        if (fieldFailed(KW_OK)) {
            return KW_ERROR_FAILURE;
        }
        aHead.m_Priority = static_cast<DATA_Priority>(static_cast<DWORD>(wPriority));
    }
    aBlock.RewindChained(TRUE);
    return KW_OK;
}

// A new unit of the class that the type names, or NULL for a type that names none (aKnown false) or when
// memory runs out (aKnown true).
static CQuenSvrPduBase* CreatePduOfType(WORD aType, bool& aKnown)
{
    aKnown = true;
    switch (aType) {
    case QUEN_PDU_JOIN_CONF_RQST:
        return new (std::nothrow) CQuenSvrJoinConfRqstPdu();
    case QUEN_PDU_JOIN_CONF_RSPN:
        return new (std::nothrow) CQuenSvrJoinConfRspnPdu();
    case QUEN_PDU_LEAVE_CONF_RQST:
        return new (std::nothrow) CQuenSvrLeaveConfRqstPdu();
    case QUEN_PDU_LEAVE_CONF_RSPN:
        return new (std::nothrow) CQuenSvrLeaveConfRspnPdu();
    case QUEN_PDU_LEAVE_NOTIFY:
        return new (std::nothrow) CQuenSvrLeaveNotifyPdu();
    case QUEN_PDU_ENROLL_CONF_RQST:
        return new (std::nothrow) CQuenSvrEnrollConfRqstPdu();
    case QUEN_PDU_ENROLL_CONF_RSPN:
        return new (std::nothrow) CQuenSvrEnrollConfRspnPdu();
    case QUEN_PDU_UPDATE_CONF_RESOURCE:
        return new (std::nothrow) CQuenSvrUpdateConfResourcePdu();
    case QUEN_PDU_UPDATE_CONF_CHANNEL:
        return new (std::nothrow) CQuenSvrUpdateConfChannelPdu();
    case QUEN_PDU_UPDATE_ROSTER:
        return new (std::nothrow) CQuenSvrUpdateRosterPdu();
    case QUEN_PDU_UPDATE_PRIVILEDGE:
        return new (std::nothrow) CQuenSvrUpdatePriviledgePdu();
    case QUEN_PDU_UPDATE_ROLE:
        return new (std::nothrow) CQuenSvrUpdateRolePdu();
    case QUEN_PDU_UPDATE_CONF_STATUS:
        return new (std::nothrow) CQuenSvrUpdateConfStatusPdu();
    case QUEN_PDU_KICK_USER_OUT_RQST:
        return new (std::nothrow) CQuenSvrKickUserOutRqstPdu();
    case QUEN_PDU_CONF_APPLICATION_DATA:
        return new (std::nothrow) CQuenSvrConfApplicationData();
    case QUEN_PDU_DELAY_TIME_INDICATION:
        return new (std::nothrow) CQuenSvrDelayTimeIndicationPdu();
    case QUEN_PDU_DELAY_TIME_UPDATE:
        return new (std::nothrow) CQuenSvrDelayTimeUpdatePdu();
    case QUEN_PDU_INVITE_H323_USER_RQST:
        return new (std::nothrow) CQuenSvrInviteH323UserRqstPdu();
    case QUEN_PDU_INVITE_H323_USER_RSPN:
        return new (std::nothrow) CQuenSvrInviteH323UserRspnPdu();
    case QUEN_PDU_SESSION_CREATE_RQST:
        return new (std::nothrow) CQuenSvrSessionCreateRqstPdu();
    case QUEN_PDU_SESSION_CREATE_RSPN:
        return new (std::nothrow) CQuenSvrSessionCreateRspnPdu();
    case QUEN_PDU_SESSION_CLOSED_RQST:
        return new (std::nothrow) CQuenSvrSessionClosedRqstPdu();
    case QUEN_PDU_SESSION_CLOSED_INDICATE:
        return new (std::nothrow) CQuenSvrSessionClosedIndicatePdu();
    case QUEN_PDU_SESSION_CREATE_INDICATE:
        return new (std::nothrow) CQuenSvrSessionCreateIndicatePdu();
    case QUEN_PDU_UPDATE_CONF_RESOURCE_INDICATION:
        return new (std::nothrow) CQuenSvrUpdateConfResourceIndicationPdu();
    case QUEN_PDU_UPDATE_CONF_CHANNEL_INDICATION:
        return new (std::nothrow) CQuenSvrUpdateConfChannelIndicationPdu();
    case QUEN_PDU_UPDATE_CONF_USER_STATUS:
        return new (std::nothrow) CQuenSvrUpdateConfUserStatusPdu();
    case QUEN_PDU_UPDATE_SUB_CONFERENCE:
        return new (std::nothrow) CQuenSvrUpdateSubConferencePdu();
    case QUEN_PDU_UPDATE_SUB_CONFERENCE_INDICATION:
        return new (std::nothrow) CQuenSvrUpdateSubConferenceIndicationPdu();
    case QUEN_PDU_ENROLL_SESSION_RQST:
        return new (std::nothrow) CQuenSvrEnrollSessionRqstPdu();
    case QUEN_PDU_ENROLL_SESSION_RSPN:
        return new (std::nothrow) CQuenSvrEnrollSessionRspnPdu();
    case QUEN_PDU_USER_BIND_DATA_CHANNEL_RQST:
        return new (std::nothrow) CQuenSvrUserBindDataChannelRqstPdu();
    case QUEN_PDU_USER_BIND_DATA_CHANNEL_RSPN:
        return new (std::nothrow) CQuenSvrUserBindDataChannelRspnPdu();
    case QUEN_PDU_USER_DETACH_RQST:
        return new (std::nothrow) CQuenSvrUserDetachRqstPdu();
    case QUEN_PDU_UPDATE_SESS_RESOURCE:
        return new (std::nothrow) CQuenSvrUpdateSessResourcePdu();
    case QUEN_PDU_UPDATE_SESS_ROSTER:
        return new (std::nothrow) CQuenSvrUpdateSessRosterPdu();
    case QUEN_PDU_UPDATE_SESS_USER_STATUS:
        return new (std::nothrow) CQuenSvrUpdateSessUserStatusPdu();
    case QUEN_PDU_SESS_APPLICATION_DATA:
        return new (std::nothrow) CQuenSvrSessApplicationData();
    case QUEN_PDU_QUERY_USER_ID_RQST:
        return new (std::nothrow) CQuenSvrQueryUserIdRqstPdu();
    case QUEN_PDU_QUERY_USER_ID_RSPN:
        return new (std::nothrow) CQuenSvrQueryUserIdRspnPdu();
    case QUEN_PDU_UPDATE_SESS_RESOURCE_INDICATION:
        return new (std::nothrow) CQuenSvrUpdateSessResourceIndicationPdu();
    case QUEN_PDU_UPDATE_SESS_CHANNEL:
        return new (std::nothrow) CQuenSvrUpdateSessChannelPdu();
    case QUEN_PDU_UPDATE_SESS_CHANNEL_INDICATION:
        return new (std::nothrow) CQuenSvrUpdateSessChannelIndicationPdu();
    case QUEN_PDU_AUDIO_COMBINE_DATA:
        return new (std::nothrow) CQuenSvrAudioCombineData();
    case QUEN_PDU_AUDIO_DATA:
        return new (std::nothrow) CQuenSvrAudioDataPdu();
    case QUEN_PDU_SHARE_DATA:
        return new (std::nothrow) CQuenSvrShareData();
    default:
        aKnown = false;
        return NULL;
    }
}

int CQuenSvrPduBase::DecodePdu(CKwMessageBlock& aBlock, CQuenSvrPduBase*& aPdu)
{
    aPdu = NULL;
    WORD wType = 0;
    if (aBlock.Peek(&wType, sizeof(wType), 0, NULL) != KW_OK) {
        wType = 0;
    }

    bool bKnown = false;
    CQuenSvrPduBase* pdu = CreatePduOfType(wType, bKnown);
    if (!bKnown) {
        KW_ERROR_TRACE("CQuenSvrPduBase::DecodePdu, have no such pdu, pduType=" << static_cast<unsigned int>(wType));
        return QSC_ERROR_NO_SUCH_PDU;
    }
    if (pdu == NULL) {
        KW_ASSERTE(pdu);
        return KW_ERROR_OUT_OF_MEMORY;
    }

    return QscDecodeNewUnit(aBlock, pdu, aPdu, wType, "CQuenSvrPduBase", QSC_ERROR_NO_SUCH_PDU);
}
