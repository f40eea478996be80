/*
 * Writes, reads and measures a poll paper through a byte stream, handing each question its own
 * part of the work. StreamTo and StreamFrom must keep the same field order, because nothing in the
 * data names a field.
 */
#include "PollPaper.h"

#include "AppPduStream.h"
#include "KwError.h"
#include "PollOwnedList.h"

int CPollPaper::Serialize(CKwMessageBlock& aBlock) const
{
    return PollSerialize(*this, aBlock);
}

void CPollPaper::StreamTo(CKwByteStream& aStream) const
{
    aStream << m_dwPaperId << m_dwValueB << m_dwNotAnonymous << m_dwPollingTime << m_dwValueA;
    aStream.WriteString(m_strSubject);
    aStream << static_cast<DWORD>(m_Questions.size());
    for (const CQuestion* q : m_Questions) {
        q->StreamTo(aStream);
    }
}

int CPollPaper::StreamFrom(CKwByteStream& aStream)
{
    DWORD dwCount = 0;
    aStream >> m_dwPaperId >> m_dwValueB >> m_dwNotAnonymous >> m_dwPollingTime >> m_dwValueA >> m_strSubject >>
        dwCount;
    // The count comes from the data, so the loop also ends at the first failed read instead of
    // appending empty questions up to that count. Each question is appended before it is read, so
    // one that fails halfway stays in the list.
    for (DWORD i = 0; i < dwCount && aStream.IsGood(); ++i) {
        CQuestion* q = m_Questions.AppendNew();
        if (q == NULL) {
            AppPduFailRead(aStream);
            break;
        }
        q->BuildFromStream(aStream);
    }
    return KW_OK;
}

DWORD CPollPaper::GetLength() const
{
    DWORD dwLen = 30 + static_cast<DWORD>(m_strSubject.size());
    for (const CQuestion* q : m_Questions) {
        dwLen += q->GetLength();
    }
    return dwLen;
}

DWORD CPollPaper::GetSelectStatItem() const
{
    DWORD dwItems = 0;
    for (const CQuestion* q : m_Questions) {
        // Questions with 4 and 3 choices and one without choices give 4 + 3 + 0 = 7.
        dwItems += q->HasChoices() ? static_cast<DWORD>(q->m_Items.size()) : 0;
    }
    return dwItems;
}
