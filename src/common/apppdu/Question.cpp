/*
 * Streams a poll question with its owned choices and keeps the choice numbers in step when one is
 * deleted. The type decides whether a choice count and list follow, so it is written and read
 * before them.
 */
#include "Question.h"

#include "AppPduStream.h"
#include "KwError.h"
#include "PollOwnedList.h"

int CQuestion::Serialize(CKwMessageBlock& aBlock) const
{
    return PollSerialize(*this, aBlock);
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
    // The stream test ends the loop when the data runs out, however large the count read. Choices
    // are added to those already held.
    for (DWORD i = 0; i < dwCount && aStream.IsGood(); ++i) {
        CQuestionChoiceItem* item = m_Items.AppendNew();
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
    // 4 + 2 + 2 + 4 bytes of fixed fields and 4 for the count, which is included even for a type
    // without choices.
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
        // The next choice now sits at aIndex: deleting index 1 of the numbers 1, 2, 3, 4 leaves 1,
        // 2, 3.
        --m_Items[i]->m_byNumber;
    }
    return 1;
}
