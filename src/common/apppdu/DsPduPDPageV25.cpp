#include "DsPduPDPageV25.h"

#include <cstring>
#include <new>

#include "KwLog.h"

int CDsPduPDPageV25::SerializeToArchive(CZMArchive& aArchive)
{
    const DWORD dwLen = m_DependsData.GetLength();
    if (m_byAction == 1 && dwLen != kNewPageDependsLength) {
        KW_ERROR_TRACE("CDsPduPDPageV25::SerializeToArchive, lenght: " << dwLen);
    }
    CDsPduBase::SerializeToArchive(aArchive);
    WritePageFields(aArchive);
    aArchive << m_uPptBlockID << static_cast<DWORD>(0) << m_dwParam;
    const DWORD dwWritten = m_DependsData.Write(aArchive);
    if (dwWritten < dwLen) {
        KW_ERROR_TRACE("CDsPduPDPageV25::SerializeToArchive, Write Error: " << dwWritten);
    }
    return 1;
}

int CDsPduPDPageV25::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    ReadPageFields(aArchive);
    DWORD dwReserved = 0;
    aArchive >> m_uPptBlockID >> dwReserved >> m_dwParam;
    DWORD dwLen = 0;
    const DWORD dwRead = m_DependsData.Read(aArchive, &dwLen);
    if (m_byAction == 1 && dwLen != kNewPageDependsLength) {
        KW_ERROR_TRACE("CDsPduPDPageV25::SerializeFromArchive, lenght: " << dwLen);
    }
    if (dwRead < dwLen) {
        KW_ERROR_TRACE("CDsPduPDPageV25::SerializeFromArchive, Read error: " << dwRead);
    }
    return 1;
}

CDsPduBase* CDsPduPDPageV25::Clone()
{
    CDsPduPDPageV25* pClone = new (std::nothrow) CDsPduPDPageV25(*this);
    if (pClone) {
        pClone->m_DependsData.Assign(m_DependsData.Get(), m_DependsData.GetLength(), 1);
        pClone->SetReserved(0);
    }
    return pClone;
}

void CDsPduPDPageV25::SetDependsDataInfo(const BYTE* aData, DWORD aLength, int aCopy)
{
    if (m_byAction == 1) {
        // The fifth word is there only in data of 20 bytes or more.
        DWORD dwCount = 0;
        if (aData != NULL && aLength >= 5 * sizeof(DWORD)) {
            std::memcpy(&dwCount, aData + 4 * sizeof(DWORD), sizeof(dwCount));
        }
        KW_INFO_TRACE("SetDependsDataInfo, Length = " << aLength << ", Count = " << dwCount);
    }
    if (aData == NULL || aLength == 0) {
        return;
    }
    m_DependsData.Assign(aData, aLength, aCopy);
}
