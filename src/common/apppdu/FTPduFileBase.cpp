#include "FTPduFileBase.h"

void CFTPduFileBase::StreamFileFrom(CKwByteStream& aStream)
{
    aStream >> m_strFileName >> m_dwFileHandle;
}

void CFTPduFileBase::StreamFileTo(CKwByteStream& aStream) const
{
    aStream << GetPduType();
    aStream.WriteString(m_strFileName);
    aStream << m_dwFileHandle;
}
