#include "FTPduFileBlock.h"

int CFTPduFileBlock::StreamFrom(CKwByteStream& aStream)
{
    StreamFileFrom(aStream);
    aStream >> m_dwCurrBlockHandle;
    return 1;
}

int CFTPduFileBlock::StreamTo(CKwByteStream& aStream) const
{
    StreamFileTo(aStream);
    aStream << m_dwCurrBlockHandle;
    return 1;
}
