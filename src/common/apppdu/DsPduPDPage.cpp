/*
 * Moves the page unit through an archive: head, page fields, param, depends data. The two page
 * field helpers must keep the same order and stop before the param, which their callers move.
 */
#include "DsPduPDPage.h"

int CDsPduPDPage::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    WritePageFields(aArchive);
    aArchive << m_dwParam;
    m_DependsData.Write(aArchive);
    return 1;
}

int CDsPduPDPage::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    ReadPageFields(aArchive);
    aArchive >> m_dwParam;
    m_DependsData.Read(aArchive);
    return 1;
}

void CDsPduPDPage::WritePageFields(CZMArchive& aArchive) const
{
    // 25 bytes in all: one for the action and six values of 4 bytes.
    aArchive << m_byAction << m_uPageID << m_uBlockID << m_uDocumentID << m_uPageWidth << m_uPageHeight
             << m_dwPageDataSize;
}

void CDsPduPDPage::ReadPageFields(CZMArchive& aArchive)
{
    aArchive >> m_byAction >> m_uPageID >> m_uBlockID >> m_uDocumentID >> m_uPageWidth >> m_uPageHeight >>
        m_dwPageDataSize;
}
