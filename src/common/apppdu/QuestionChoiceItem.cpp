/*
 * Streams one choice as number then text, either on its own through PollSerialize or as part of
 * the question that holds it.
 */
#include "QuestionChoiceItem.h"

#include "KwError.h"
#include "PollOwnedList.h"

int CQuestionChoiceItem::Serialize(CKwMessageBlock& aBlock) const
{
    return PollSerialize(*this, aBlock);
}

void CQuestionChoiceItem::StreamTo(CKwByteStream& aStream) const
{
    aStream << m_byNumber;
    aStream.WriteString(m_strText);
}

int CQuestionChoiceItem::BuildFromStream(CKwByteStream& aStream)
{
    aStream >> m_byNumber >> m_strText;
    return KW_OK;
}
