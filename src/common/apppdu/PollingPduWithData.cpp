/*
 * Carries a handle, a second value and a block of bytes with its length in front. Both methods
 * return 1 even on failure, so callers must look at the stream's state.
 */
#include "PollingPduWithData.h"

#include "AppPduStream.h"

int CPollingPduWithData::StreamFrom(CKwByteStream& aStream)
{
    DWORD dwLen = 0;
    aStream >> m_dwHandle >> m_dwValue >> dwLen;
    // A length of 0 leaves m_strData as it was, which is empty in a newly made unit.
    if (aStream.IsGood() && dwLen != 0) {
        m_strData.clear();
        AppPduReadBytes(aStream, dwLen, m_strData);
    }
    return 1;
}

int CPollingPduWithData::StreamTo(CKwByteStream& aStream) const
{
    aStream << GetPduType() << m_dwHandle << m_dwValue << static_cast<DWORD>(m_strData.size());
    if (!m_strData.empty()) {
        aStream.Write(m_strData.data(), static_cast<DWORD>(m_strData.size()));
    }
    return 1;
}
