/*
 * Moves the type 40 unit through an archive and clones it. The parent's serialisers are not
 * called, because the page count, reserved word and depends data stand between its fixed fields
 * and the title block.
 */
#include "DsPduPDDocumentV25.h"

#include <new>

int CDsPduPDDocumentV25::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uDocumentID << m_dwDocParam << m_dwPageTotalCount << static_cast<DWORD>(0);
    m_DependsData.Write(aArchive);
    WriteTitle(aArchive);
    return 1;
}

int CDsPduPDDocumentV25::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    DWORD dwReserved = 0;
    aArchive >> m_byAction >> m_uDocumentID >> m_dwDocParam >> m_dwPageTotalCount >> dwReserved;
    m_DependsData.Read(aArchive);
    ReadTitle(aArchive);
    return 1;
}

CDsPduBase* CDsPduPDDocumentV25::Clone()
{
    CDsPduPDDocumentV25* pClone = new (std::nothrow) CDsPduPDDocumentV25(*this);
    if (pClone) {
        // The copy constructor shares borrowed bytes; this makes them private. The caller owns the
        // clone.
        pClone->m_DependsData.Assign(m_DependsData.Get(), m_DependsData.GetLength(), 1);
    }
    return pClone;
}
