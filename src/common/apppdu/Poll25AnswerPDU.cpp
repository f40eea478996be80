/*
 * Failing to make the answer shows only in the stream, as StreamFrom returns 1 regardless.
 */
#include "Poll25AnswerPDU.h"

#include "AppPduStream.h"

int CPoll25AnswerPDU::StreamFrom(CKwByteStream& aStream)
{
    CPollAnswer* object = m_Answer.Renew();
    if (object == NULL) {
        AppPduFailRead(aStream);
        return 1;
    }
    object->BuildFromStream(aStream);
    return 1;
}
