/*
 * Gives the units their common type field, their creation and destruction counts, and the factory
 * that turns a received message into an object. DecodePdu peeks at the type, creates an empty unit
 * of the matching class and lets that unit read the message from its start, type included. A new
 * unit class needs its own case in CreatePduOfType, otherwise its messages are refused as unknown.
 */
#include "SDPduBase.h"

#include <cstdio>
#include <new>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "QscUnitDecode.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"
#include "SDPdu.h"

int CSDPduBase::s_pdu_createcount = 0;
int CSDPduBase::s_pdu_destoycount = 0;

CSDPduBase::CSDPduBase() : m_wType(SD_PDU_NONE)
{
    ++s_pdu_createcount;
}

CSDPduBase::CSDPduBase(WORD aType) : m_wType(aType)
{
    ++s_pdu_createcount;
}

// A copy counts as a creation, so that the difference of the counters stays the number of live units.
CSDPduBase::CSDPduBase(const CSDPduBase& aOther) : ISDPdu(aOther), m_wType(aOther.m_wType)
{
    ++s_pdu_createcount;
}

CSDPduBase::~CSDPduBase()
{
    ++s_pdu_destoycount;
}

void CSDPduBase::EncodeType(CQuenSvrPduWriter& aWriter) const
{
    aWriter.Put(m_wType);
}

// Replaces the type set by the constructor. In a unit made by DecodePdu the value stays the same,
// since the class was chosen from these same two bytes.
void CSDPduBase::DecodeType(CQuenSvrPduReader& aReader)
{
    aReader.Get(m_wType);
}

int CSDPduBase::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    return writer.Result();
}

int CSDPduBase::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    return reader.Result();
}

int CSDPduBase::PeekType(CKwMessageBlock& aBlock, WORD& aType)
{
    // The read position must stay put, because the unit's own Decode reads the type again as its
    // first field.
    return aBlock.Peek(&aType, sizeof(aType), 0, NULL);
}

// A new unit of the class that the type names, or NULL for a type that names none (aKnown false) or when memory
// runs out (aKnown true).
static CSDPduBase* CreatePduOfType(WORD aType, bool& aKnown)
{
    // Set before the switch so that a failed allocation still reports a known type; only the
    // default case takes it back.
    aKnown = true;
    switch (aType) {
    case SD_PDU_DATA_PUSH:
        return new (std::nothrow) CSDDataPush();
    case SD_PDU_DATA_PUSH_CONFIRM:
        return new (std::nothrow) CSDDataPushConfirm();
    case SD_PDU_DATA_PUSH_ABORT:
        return new (std::nothrow) CSDDataPushAbort();
    case SD_PDU_DATA_PULL_RQST:
        return new (std::nothrow) CSDDataPullRqst();
    case SD_PDU_DATA_PULL_RSPN:
        return new (std::nothrow) CSDDataPullRspn();
    case SD_PDU_DATA_PULL_RSPN_FAIL:
        return new (std::nothrow) CSDDataPullRspnFail();
    case SD_PDU_DATA_PULL_ABORT:
        return new (std::nothrow) CSDDataPullAbort();
    case SD_PDU_DATA_INFO_NOTIFY:
        return new (std::nothrow) CSDDataInfoNotify();
    case SD_PDU_DATA_OWNN_NOTIFY:
        return new (std::nothrow) CSDDataOwnnNotify();
    case SD_PDU_NODE_AUTH_RQST:
        return new (std::nothrow) CSDNodeAuthRqst();
    case SD_PDU_NODE_AUTH_RSPN:
        return new (std::nothrow) CSDNodeAuthRspn();
    case SD_PDU_FILE_INFO_UPDATE:
        return new (std::nothrow) CSDFileInfoUpdate();
    case SD_PDU_SVR_FILE_INFO_UPDATE:
        return new (std::nothrow) CSDSvrFileInfoUpdate();
    case SD_PDU_NODE_INFO_UPDATE:
        return new (std::nothrow) CSDNodeInfoUpdate();
    case SD_PDU_SVR_DATA_PUSH_ABORT:
        return new (std::nothrow) CSDSvrDataPushAbort();
    default:
        aKnown = false;
        return NULL;
    }
}

int CSDPduBase::DecodePdu(CKwMessageBlock& aBlock, CSDPduBase*& aPdu)
{
    aPdu = NULL;
    WORD wType = 0;
    // A message too short for the type names no unit, whatever its one byte says.
    const bool bWhole = PeekType(aBlock, wType) == KW_OK;

    bool bKnown = false;
    // A short message skips creation and leaves bKnown false, so it ends in the same refusal as an
    // unknown type. The single byte 0e is logged as type=14, because wType started at 0.
    CSDPduBase* pdu = bWhole ? CreatePduOfType(wType, bKnown) : NULL;
    if (!bKnown) {
        KW_ERROR_TRACE("CSDPduBase::DecodePdu, no such pdu, type=" << static_cast<unsigned int>(wType));
        return KW_ERROR_FAILURE;
    }
    if (pdu == NULL) {
        KW_ASSERTE(pdu);
        return KW_ERROR_OUT_OF_MEMORY;
    }

    return QscDecodeNewUnit(aBlock, pdu, aPdu, wType, "CSDPduBase", KW_ERROR_FAILURE);
}

CKwString CSDPduBase::GetStatisticsTraceInfo()
{
    // The fixed text takes 15 characters and two 32-bit counters at most 11 each, so 38 bytes with
    // the terminator fit.
    char buf[64];
    std::snprintf(buf, sizeof(buf), " [sd pdu c-%d d-%d]", s_pdu_createcount, s_pdu_destoycount);
    return CKwString(buf);
}
