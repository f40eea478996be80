#include "FTPduSearchFileRequest.h"

int CFTPduSearchFileRequest::StreamFrom(CKwByteStream& aStream)
{
    StreamFileFrom(aStream);
    aStream >> m_wFileType;
    return 1;
}

int CFTPduSearchFileRequest::StreamTo(CKwByteStream& aStream) const
{
    StreamFileTo(aStream);
    aStream << m_wFileType;
    return 1;
}
