/*
 * Reads and writes the base class's file fields first, then the result and the reason, in matching
 * order.
 */
#include "FTPduShareFileResponse.h"

int CFTPduShareFileResponse::StreamFrom(CKwByteStream& aStream)
{
    StreamFileFrom(aStream);
    aStream >> m_nResult >> m_strReason;
    return 1;
}

int CFTPduShareFileResponse::StreamTo(CKwByteStream& aStream) const
{
    StreamFileTo(aStream);
    aStream << m_nResult;
    aStream.WriteString(m_strReason);
    return 1;
}
