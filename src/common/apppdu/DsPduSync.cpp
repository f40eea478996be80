#include "DsPduSync.h"

int CDsPduSync::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uDocumentID << m_uPageNo << m_nZoomFactor << m_uHScrollBar << m_uVScrollBar
             << m_dwDocParam;
    return 1;
}

int CDsPduSync::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byAction >> m_uDocumentID >> m_uPageNo >> m_nZoomFactor >> m_uHScrollBar >> m_uVScrollBar >>
        m_dwDocParam;
    return 1;
}
