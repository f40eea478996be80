/*
 * Turns an encoded application-sharing unit into a queued package, reading the packet count and
 * index from the unit itself without consuming it.
 */
#include "ASPackage.h"

#include "KwDebug.h"
#include "KwLog.h"
#include "VideoPackage.h"

WORD CASPackage::s_wSequence = 0;

CASPackage::CASPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData, BYTE aCount, BYTE aIndex)
    : CDataPackage(aPriority, aDataFlag, aData), m_byCount(aCount), m_byIndex(aIndex)
{
    // The first frame start gets 1; after 65535 the counter wraps to 0, the value the other
    // packages carry.
    m_wSequence = (aIndex == 0) ? ++s_wSequence : 0;
}

CASPackage* CASPackage::CreatePackage(DATA_Priority aPriority, DWORD aDataFlag, CKwMessageBlock& aData)
{
    const DWORD dwHeadLen = QSC_APP_DATA_HEAD_LEN;
    // The bytes wanted sit at offsets 8 and 9 behind the head, hence 10 more; a shorter unit
    // yields null.
    if (aData.GetChainedLength() < dwHeadLen + 10) {
        KwAssertFailed(__FILE__, __LINE__, "aData.GetChainedLength() >= (dwHeadLen + sizeof(BYTE) + sizeof(BYTE))");
        return nullptr;
    }
    BYTE count = 0;
    int rv = aData.Peek(&count, 1, dwHeadLen + 8);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CASPackage::CreatePackage, peek index failed. ret=" << rv);
        return nullptr;
    }
    BYTE index = 0;
    rv = aData.Peek(&index, 1, dwHeadLen + 9);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CASPackage::CreatePackage, peek count failed. ret=" << rv);
        return nullptr;
    }
    return new CASPackage(aPriority, aDataFlag, aData, count, index);
}
