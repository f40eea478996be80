#include "Poll25AnswerPDU.h"

#include <new>

#include "AppPduStream.h"

CPoll25AnswerPDU::~CPoll25AnswerPDU()
{
    if (!m_bTaken) {
        delete m_pAnswer;
    }
}

int CPoll25AnswerPDU::StreamFrom(CKwByteStream& aStream)
{
    if (!m_bTaken) {
        delete m_pAnswer;
    }
    m_bTaken = false;
    m_pAnswer = new (std::nothrow) CPollAnswer();
    if (m_pAnswer == NULL) {
        AppPduFailRead(aStream);
        return 1;
    }
    m_pAnswer->BuildFromStream(aStream);
    return 1;
}

CPollAnswer* CPoll25AnswerPDU::GetAnswer()
{
    m_bTaken = m_pAnswer != NULL;
    return m_pAnswer;
}
