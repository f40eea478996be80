/*
 * Reads and writes the 16-bit type that starts a Q&A unit and turns a received block into the
 * matching unit. DecodePDU reads the type into a temporary base unit, has the unit made from it
 * and then decodes the rest into that unit.
 */
#include "QuenQAPduBase.h"

#include <new>

#include "AppPduCodec.h"
#include "KwDebug.h"
#include "KwError.h"
#include "QuenQAPduAll.h"

namespace {

CQuenQAPduBase* CreateQAPduOfType(WORD aType)
{
    switch (aType) {
    case QUEN_QA_PDU:
        return new (std::nothrow) CQuenQAPdu();
    case QUEN_QA_PDU_EX:
        return new (std::nothrow) CQuenQAPduEx();
    case QUEN_QA_PDU_OPTION:
        return new (std::nothrow) CQuenQAPduOption();
    default:
        return NULL;
    }
}

} // namespace

int CQuenQAPduBase::Encode(CKwMessageBlock& aBlock) const
{
    return AppPduEncodeType(aBlock, m_wType);
}

int CQuenQAPduBase::Decode(CKwMessageBlock& aBlock)
{
    return AppPduDecodeType(aBlock, m_wType);
}

int CQuenQAPduBase::PeekType(CKwMessageBlock& aBlock, WORD& aType)
{
    WORD wType = 0;
    const int rv = aBlock.Peek(&wType, sizeof(wType), 0, NULL);
    if (rv == KW_OK) {
        aType = wType;
    }
    return rv;
}

int CQuenQAPduBase::DecodePDU(CKwMessageBlock& aBlock, CQuenQAPduBase*& aPdu)
{
    aPdu = NULL;
    CQuenQAPduBase head;
    head.Decode(aBlock);
    const WORD wType = head.GetType();
    // The read result above needs no check: an unreadable type leaves head at 2000, which fails
    // here. A new type must lie in this range and have a case in CreateQAPduOfType.
    if (wType < QUEN_QA_PDU || wType > QUEN_QA_PDU_OPTION) {
        return -1;
    }
    CQuenQAPduBase* pdu = NULL;
    try {
        pdu = CreateQAPduOfType(wType);
        if (pdu == NULL) {
            KW_ASSERTE(pdu);
            return KW_ERROR_OUT_OF_MEMORY;
        }
        aPdu = pdu;
        // Decode is not virtual; the visit supplies the concrete class, whose Decode starts after
        // the type.
        return QuenQAPduVisit(*pdu, [&aBlock](auto& aUnit) -> int { return aUnit.Decode(aBlock); });
    } catch (...) {
        delete pdu;
        aPdu = NULL;
        return KW_ERROR_FAILURE;
    }
}
