/*
 * Moves a document unit through an archive: head, fixed fields, then a title block for actions 1
 * and 2 alone. The action must be read before ReadTitle, which decides by it whether the block is
 * there.
 */
#include "DsPduPDDocument.h"

#include <cstring>

int CDsPduPDDocument::SerializeToArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeToArchive(aArchive);
    aArchive << m_byAction << m_uDocumentID << m_dwDocParam;
    WriteTitle(aArchive);
    return 1;
}

int CDsPduPDDocument::SerializeFromArchive(CZMArchive& aArchive)
{
    CDsPduBase::SerializeFromArchive(aArchive);
    aArchive >> m_byAction >> m_uDocumentID >> m_dwDocParam;
    ReadTitle(aArchive);
    return 1;
}

void CDsPduPDDocument::WriteTitle(CZMArchive& aArchive) const
{
    if (!HasTitle()) {
        return;
    }
    const DWORD dwLen = static_cast<DWORD>(m_strTitle.size());
    aArchive << m_nDocType << dwLen;
    if (dwLen != 0 && aArchive.Write(reinterpret_cast<const BYTE*>(m_strTitle.data()), dwLen) != dwLen) {
        aArchive.SetFailed();
    }
}

void CDsPduPDDocument::ReadTitle(CZMArchive& aArchive)
{
    // For other actions the doc type and title keep what they held before.
    if (!HasTitle()) {
        return;
    }
    DWORD dwLen = 0;
    aArchive >> m_nDocType >> dwLen;
    m_strTitle.clear();
    if (!aArchive.IsGood() || dwLen == 0) {
        return;
    }
    // The length is outside input: refused when the archive does not hold that many bytes.
    if (dwLen > aArchive.GetRemaining()) {
        aArchive.SetFailed();
        return;
    }
    CKwString title(dwLen, '\0');
    if (aArchive.Read(reinterpret_cast<BYTE*>(title.data()), dwLen) != dwLen) {
        aArchive.SetFailed();
    }
    // Cuts at the first zero byte: five bytes "ab", zero, "cd" give "ab". After a short read the
    // zero fill ends the title.
    m_strTitle.assign(title.c_str(), std::strlen(title.c_str()));
}
