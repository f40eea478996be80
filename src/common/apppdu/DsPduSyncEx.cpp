#include "DsPduSyncEx.h"

int CDsPduSyncEx::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uDocumentID << m_uPageNo << m_uAngle << m_dwDocParam << m_dwReserve1 << m_dwReserve2;
    return 1;
}

int CDsPduSyncEx::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byAction >> m_uDocumentID >> m_uPageNo >> m_uAngle >> m_dwDocParam >> m_dwReserve1 >> m_dwReserve2;
    return 1;
}
