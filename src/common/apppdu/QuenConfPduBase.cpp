/*
 * Reads and writes the leading type byte of conference units and builds the right unit from a
 * block. DecodePdu reads the type, creates an empty unit of the matching class, then has that
 * class decode the rest from the same block. A new type has to be added to CreateConfPduOfType, to
 * QuenConfPduVisit and to the range test in DecodePdu.
 */
#include "QuenConfPduBase.h"

#include <new>

#include "AppPduCodec.h"
#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "QuenConfPdu.h"

namespace {

CQuenConfPduBase* CreateConfPduOfType(BYTE aType)
{
    switch (aType) {
    case QUEN_CONF_CHANN_RQST:
        return new (std::nothrow) CQuenConfChannRqst();
    case QUEN_CONF_CHANN_RSPN:
        return new (std::nothrow) CQuenConfChannRspn();
    case QUEN_CONF_OPT_RQST:
        return new (std::nothrow) CQuenConfOptRqst();
    case QUEN_CONF_OPT_RSPN:
        return new (std::nothrow) CQuenConfOptRspn();
    case QUEN_CONF_ROSTER_NUMBER:
        return new (std::nothrow) CQuenconfRostNum();
    case QUEN_CONF_TIPS_INFO:
        return new (std::nothrow) CQuenConfTipsInfo();
    case QUEN_CONF_NEED_CREATE_SESSION:
        return new (std::nothrow) CQuenConfNeedCreateSession();
    case QUEN_CONF_MSG:
        return new (std::nothrow) CQuenConfMsg();
    default:
        return NULL;
    }
}

} // namespace

int CQuenConfPduBase::Encode(CKwMessageBlock& aBlock) const
{
    return AppPduEncodeType(aBlock, m_byType);
}

int CQuenConfPduBase::Decode(CKwMessageBlock& aBlock)
{
    return AppPduDecodeType(aBlock, m_byType);
}

int CQuenConfPduBase::DecodePdu(CKwMessageBlock& aBlock, CQuenConfPduBase*& aPdu)
{
    aPdu = NULL;
    CQuenConfPduBase head;
    // If the type cannot be read, head keeps type 10, which fails the range test below, so an
    // empty block also ends as KW_OK with a NULL unit.
    head.Decode(aBlock);
    const BYTE byType = head.GetType();
    if (byType < QUEN_CONF_CHANN_RQST || byType > QUEN_CONF_MSG) {
        KW_ERROR_TRACE("CQuenConfPduBase::DecodePdu, have no such pdu, pdu type= " << static_cast<unsigned>(byType));
        return KW_OK;
    }
    CQuenConfPduBase* pdu = NULL;
    int rv = KW_OK;
    try {
        pdu = CreateConfPduOfType(byType);
        if (pdu == NULL) {
            KW_ASSERTE(pdu);
            return KW_ERROR_OUT_OF_MEMORY;
        }
        // Decode is not virtual, so pdu->Decode would run the base version and read a second type
        // byte; the visit selects the real class.
        rv = QuenConfPduVisit(*pdu, [&aBlock](auto& aUnit) -> int { return aUnit.Decode(aBlock); });
    } catch (...) {
        delete pdu;
        KW_ERROR_TRACE("CQuenConfPduBase::DecodePdu, catch exception!");
        return QUEN_CONF_ERROR_EXCEPTION;
    }
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CQuenConfPduBase::DecodePdu, can't decode this pdu, type= " << static_cast<unsigned>(byType));
        delete pdu;
        return rv;
    }
    // The caller's pointer is set only after a full decode, so it never refers to a deleted unit.
    aPdu = pdu;
    return KW_OK;
}
