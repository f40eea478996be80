#include "PollPaper.h"

#include "AppPduStream.h"
#include "KwError.h"
#include "PollOwnedList.h"

CPollPaper::CPollPaper(const CPollPaper& aOther)
    : m_dwPaperId(aOther.m_dwPaperId), m_dwNotAnonymous(aOther.m_dwNotAnonymous),
      m_dwPollingTime(aOther.m_dwPollingTime), m_dwValueA(aOther.m_dwValueA), m_dwValueB(aOther.m_dwValueB),
      m_strSubject(aOther.m_strSubject), m_dwLocalTag(aOther.m_dwLocalTag)
{
    PollCopyAll(m_Questions, aOther.m_Questions);
}

CPollPaper& CPollPaper::operator=(const CPollPaper& aOther)
{
    if (this != &aOther) {
        m_dwPaperId = aOther.m_dwPaperId;
        m_dwNotAnonymous = aOther.m_dwNotAnonymous;
        m_dwPollingTime = aOther.m_dwPollingTime;
        m_dwValueA = aOther.m_dwValueA;
        m_dwValueB = aOther.m_dwValueB;
        m_strSubject = aOther.m_strSubject;
        m_dwLocalTag = aOther.m_dwLocalTag;
        PollCopyAll(m_Questions, aOther.m_Questions);
    }
    return *this;
}

CPollPaper::~CPollPaper()
{
    Clear();
}

void CPollPaper::Clear()
{
    PollFreeAll(m_Questions);
}

int CPollPaper::Serialize(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    StreamTo(stream);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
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
    for (DWORD i = 0; i < dwCount && aStream.IsGood(); ++i) {
        CQuestion* q = PollAppendNew(m_Questions);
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
        dwItems += q->HasChoices() ? static_cast<DWORD>(q->m_Items.size()) : 0;
    }
    return dwItems;
}
