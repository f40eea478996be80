/*
 * Reads and writes the three status fields in one order; StreamTo also writes the type, which
 * StreamFrom expects to be consumed already.
 */
#include "PollingPduPaperStatus.h"

int CPollingPduPaperStatus::StreamFrom(CKwByteStream& aStream)
{
    aStream >> m_dwHandle >> m_wStatus >> m_nReason;
    return 1;
}

int CPollingPduPaperStatus::StreamTo(CKwByteStream& aStream) const
{
    aStream << GetPduType() << m_dwHandle << m_wStatus << m_nReason;
    return 1;
}
