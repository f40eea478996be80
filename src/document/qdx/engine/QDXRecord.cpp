/*
 * Moves only a record's head to and from an archive; both directions report true without testing
 * the archive.
 */
#include "engine/QDXRecord.h"

CQDXRecord::CQDXRecord(CQDXDocument* aDocument) : m_pDocument(aDocument) {}

bool CQDXRecord::SerializeToArchive(CQDXArchive& aArchive)
{
    aArchive.WriteObjectHead(&m_head);
    return true;
}

bool CQDXRecord::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    return true;
}
