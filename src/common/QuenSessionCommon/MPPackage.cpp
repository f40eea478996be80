#include "MPPackage.h"

#include <cstdio>

#include "KwDebug.h"
#include "KwLog.h"
#include "VideoPackage.h"

WORD CMPPackage::s_wSequence = 0;

CMPPackage::CMPPackage(DATA_Priority aPriority, DWORD aDataFlag, const CKwMessageBlock& aData, DWORD aSequenceId,
                       DWORD aIndex, DWORD aMark)
    : CDataPackage(aPriority, aDataFlag, aData), m_dwSequenceId(aSequenceId), m_dwIndex(aIndex), m_dwMark(aMark)
{
    m_wSequence = ++s_wSequence;
}

static int PeekLE32(CKwMessageBlock& aData, DWORD aPos, DWORD& aValue)
{
    BYTE b[4] = {0, 0, 0, 0};
    const int rv = aData.Peek(b, 4, aPos);
    aValue = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
             (static_cast<DWORD>(b[3]) << 24);
    return rv;
}

CMPPackage* CMPPackage::CreatePackage(DATA_Priority aPriority, DWORD aDataFlag, CKwMessageBlock& aData)
{
    const DWORD dwHeadLen = QSC_APP_DATA_HEAD_LEN;
    if (aData.GetChainedLength() < dwHeadLen + 28) {
        KwAssertFailed(__FILE__, __LINE__,
                       "aData.GetChainedLength() >= (dwHeadLen + sizeof(DWORD)*3 + sizeof(LONGLONG) + sizeof(BOOL))");
        return nullptr;
    }
    DWORD sequenceId = 0;
    int rv = PeekLE32(aData, dwHeadLen + 4, sequenceId);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CMPPackage::CreatePackage, peek sequenceID failed. ret=" << rv);
        return nullptr;
    }
    DWORD index = 0;
    rv = PeekLE32(aData, dwHeadLen + 20, index);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CMPPackage::CreatePackage, peek index failed. ret=" << rv);
        return nullptr;
    }
    DWORD mark = 0;
    rv = PeekLE32(aData, dwHeadLen + 24, mark);
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CMPPackage::CreatePackage, peek mark failed. ret=" << rv);
        return nullptr;
    }
    return new CMPPackage(aPriority, aDataFlag, aData, sequenceId, index, mark);
}

CKwString CMPPackage::DumpInfo(BOOL aDetail) const
{
    char buf[128];
    if (aDetail) {
        std::snprintf(buf, sizeof(buf), " %d f-%d i-%d m=%d", m_wSequence, static_cast<int>(m_dwDataFlag),
                      static_cast<int>(m_dwIndex), static_cast<int>(m_dwMark));
    } else {
        std::snprintf(buf, sizeof(buf), " %d", m_wSequence);
    }
    return CKwString(buf);
}
