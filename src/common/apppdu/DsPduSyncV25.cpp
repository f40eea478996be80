#include "DsPduSyncV25.h"

int CDsPduSyncV25::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uDocumentID << m_uPageNo << m_uAngle << m_nZoomFactor << m_uHScrollBar << m_uVScrollBar
             << m_dwDocParam << m_dwReserve1 << m_dwReserve2 << m_uPageType;
    m_DependsData.Write(aArchive);
    return 1;
}

int CDsPduSyncV25::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byAction >> m_uDocumentID >> m_uPageNo >> m_uAngle >> m_nZoomFactor >> m_uHScrollBar >>
        m_uVScrollBar >> m_dwDocParam >> m_dwReserve1 >> m_dwReserve2 >> m_uPageType;
    m_DependsData.Read(aArchive);
    return 1;
}
