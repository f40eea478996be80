#include "Question.h"

#include "AppPduStream.h"
#include "KwError.h"
#include "PollOwnedList.h"

CQuestion::CQuestion(const CQuestion& aOther)
    : m_dwNumber(aOther.m_dwNumber), m_wType(aOther.m_wType), m_strDescription(aOther.m_strDescription),
      m_dwAnswerValue(aOther.m_dwAnswerValue), m_strAnswerText(aOther.m_strAnswerText)
{
    PollCopyAll(m_Items, aOther.m_Items);
}

CQuestion& CQuestion::operator=(const CQuestion& aOther)
{
    if (this != &aOther) {
        m_dwNumber = aOther.m_dwNumber;
        m_wType = aOther.m_wType;
        m_strDescription = aOther.m_strDescription;
        m_dwAnswerValue = aOther.m_dwAnswerValue;
        m_strAnswerText = aOther.m_strAnswerText;
        PollCopyAll(m_Items, aOther.m_Items);
    }
    return *this;
}

CQuestion::~CQuestion()
{
    Clear();
}

void CQuestion::Clear()
{
    PollFreeAll(m_Items);
}

int CQuestion::Serialize(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    StreamTo(stream);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

void CQuestion::StreamTo(CKwByteStream& aStream) const
{
    aStream << m_dwNumber << m_wType;
    aStream.WriteString(m_strDescription);
    aStream << m_dwAnswerValue;
    if (HasChoices()) {
        aStream << static_cast<DWORD>(m_Items.size());
        for (const CQuestionChoiceItem* item : m_Items) {
            item->StreamTo(aStream);
        }
    }
}

int CQuestion::BuildFromStream(CKwByteStream& aStream)
{
    aStream >> m_dwNumber >> m_wType >> m_strDescription >> m_dwAnswerValue;
    if (!HasChoices()) {
        return KW_OK;
    }
    DWORD dwCount = 0;
    aStream >> dwCount;
    for (DWORD i = 0; i < dwCount && aStream.IsGood(); ++i) {
        CQuestionChoiceItem* item = PollAppendNew(m_Items);
        if (item == NULL) {
            AppPduFailRead(aStream);
            break;
        }
        item->BuildFromStream(aStream);
    }
    return KW_OK;
}

DWORD CQuestion::GetLength() const
{
    DWORD dwLen = 16 + static_cast<DWORD>(m_strDescription.size());
    for (const CQuestionChoiceItem* item : m_Items) {
        dwLen += item->GetLength();
    }
    return dwLen;
}

int CQuestion::DeleteItem(int aIndex)
{
    if (aIndex < 0 || static_cast<size_t>(aIndex) >= m_Items.size()) {
        return 0;
    }
    delete m_Items[aIndex];
    m_Items.erase(m_Items.begin() + aIndex);
    for (size_t i = static_cast<size_t>(aIndex); i < m_Items.size(); ++i) {
        --m_Items[i]->m_byNumber;
    }
    return 1;
}
