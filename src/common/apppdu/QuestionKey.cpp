/*
 * Streams one answer, whose type, sent before it, selects either a text or a 32-bit value.
 */
#include "QuestionKey.h"

#include "KwError.h"
#include "PollOwnedList.h"

int CQuestionKey::Serialize(CKwMessageBlock& aBlock) const
{
    return PollSerialize(*this, aBlock);
}

void CQuestionKey::StreamTo(CKwByteStream& aStream) const
{
    aStream << m_dwQuestionNo << m_wType;
    if (IsText()) {
        aStream.WriteString(m_strText);
    } else {
        aStream << m_dwValue;
    }
}

int CQuestionKey::BuildFromStream(CKwByteStream& aStream)
{
    aStream >> m_dwQuestionNo >> m_wType;
    // Uses the type just read; the member that was not sent keeps its former content.
    if (IsText()) {
        aStream >> m_strText;
    } else {
        aStream >> m_dwValue;
    }
    return KW_OK;
}
