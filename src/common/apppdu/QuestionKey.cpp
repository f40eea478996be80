#include "QuestionKey.h"

#include "KwError.h"

int CQuestionKey::Serialize(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    StreamTo(stream);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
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
    if (IsText()) {
        aStream >> m_strText;
    } else {
        aStream >> m_dwValue;
    }
    return KW_OK;
}
