#include "FTPduFileStatus.h"

int CFTPduFileStatus::StreamFrom(CKwByteStream& aStream)
{
    StreamFileFrom(aStream);
    aStream >> m_nReason;
    return 1;
}

int CFTPduFileStatus::StreamTo(CKwByteStream& aStream) const
{
    StreamFileTo(aStream);
    aStream << m_nReason;
    return 1;
}
