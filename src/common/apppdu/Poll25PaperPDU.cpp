/*
 * Failing to make the paper shows only in the stream, as StreamFrom returns 1 regardless.
 */
#include "Poll25PaperPDU.h"

#include "AppPduStream.h"

int CPoll25PaperPDU::StreamFrom(CKwByteStream& aStream)
{
    CPollPaper* object = m_Paper.Renew();
    if (object == NULL) {
        AppPduFailRead(aStream);
        return 1;
    }
    object->StreamFrom(aStream);
    return 1;
}
