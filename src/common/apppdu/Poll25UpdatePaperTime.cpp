/*
 * StreamTo writes the type first; StreamFrom expects it to be already consumed.
 */
#include "Poll25UpdatePaperTime.h"

int CPoll25UpdatePaperTime::StreamFrom(CKwByteStream& aStream)
{
    aStream >> m_dwPaperID >> m_dwRemainTime;
    return 1;
}

int CPoll25UpdatePaperTime::StreamTo(CKwByteStream& aStream) const
{
    aStream << GetPduType() << m_dwPaperID << m_dwRemainTime;
    return 1;
}
