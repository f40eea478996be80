/*
 * Streams a paper close; StreamTo writes the type that StreamFrom expects already consumed.
 */
#include "Poll25ClosePaperPDU.h"

int CPoll25ClosePaperPDU::StreamFrom(CKwByteStream& aStream)
{
    aStream >> m_dwPaperID;
    return 1;
}

int CPoll25ClosePaperPDU::StreamTo(CKwByteStream& aStream) const
{
    aStream << GetPduType() << m_dwPaperID;
    return 1;
}
