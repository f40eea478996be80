#include "DsPduSubConfTransferV25.h"

int CDsPduSubConfTransferV25::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byFlag << m_dwReserved1 << m_dwReserved2 << static_cast<DWORD>(m_DocumentIds.size());
    for (DWORD id : m_DocumentIds) {
        aArchive << id;
    }
    aArchive << m_strFirstText << m_wFirstPair1 << m_wFirstPair2 << m_strSecondText << m_wSecondPair1 << m_wSecondPair2;
    return 1;
}

int CDsPduSubConfTransferV25::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    DWORD dwCount = 0;
    aArchive >> m_byFlag >> m_dwReserved1 >> m_dwReserved2 >> dwCount;
    m_DocumentIds.clear();
    if (static_cast<unsigned long long>(dwCount) * sizeof(DWORD) > aArchive.GetRemaining()) {
        aArchive.SetFailed();
        return 1;
    }
    m_DocumentIds.resize(dwCount);
    for (DWORD& id : m_DocumentIds) {
        aArchive >> id;
    }
    aArchive >> m_strFirstText >> m_wFirstPair1 >> m_wFirstPair2 >> m_strSecondText >> m_wSecondPair1 >> m_wSecondPair2;
    return 1;
}
