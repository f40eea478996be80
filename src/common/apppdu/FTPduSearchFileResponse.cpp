#include "FTPduSearchFileResponse.h"

int CFTPduSearchFileResponse::StreamFrom(CKwByteStream& aStream)
{
    StreamFileFrom(aStream);
    aStream >> m_wFileType >> m_wResult;
    return 1;
}

int CFTPduSearchFileResponse::StreamTo(CKwByteStream& aStream) const
{
    StreamFileTo(aStream);
    aStream << m_wFileType << m_wResult;
    return 1;
}
