/*
 * StreamTo writes the type first; StreamFrom expects it to be already consumed.
 */
#include "Poll25EndPDU.h"

int CPoll25EndPDU::StreamFrom(CKwByteStream& aStream)
{
    aStream >> m_dwPaperID >> m_strCmderName;
    return 1;
}

int CPoll25EndPDU::StreamTo(CKwByteStream& aStream) const
{
    aStream << GetPduType() << m_dwPaperID;
    aStream.WriteString(m_strCmderName);
    return 1;
}
