#include "QuestionChoiceItem.h"

#include "KwError.h"

int CQuestionChoiceItem::Serialize(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    StreamTo(stream);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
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
