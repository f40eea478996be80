#include "FTPduShareFileRequest.h"

CFTPduShareFileRequest::CFTPduShareFileRequest()
    : m_dwFileSize(0), m_dwFileHandle(0), m_dwBlockSize(0), m_dwStartBlockHandle(0), m_dwBlockCount(0),
      m_dwCurrBlockHandle(0)
{}

CFTPduShareFileRequest::CFTPduShareFileRequest(const CKwString& aFileName, const CKwString& aDescription,
                                               DWORD aFileSize, DWORD aFileHandle, DWORD aBlockSize,
                                               DWORD aStartBlockHandle, DWORD aBlockCount, CQuenSID aSrc,
                                               const CKwString& aUserName, DWORD aCurrBlockHandle)
    : m_strFileName(aFileName), m_strDescription(aDescription), m_dwFileSize(aFileSize), m_dwFileHandle(aFileHandle),
      m_dwBlockSize(aBlockSize), m_dwStartBlockHandle(aStartBlockHandle), m_dwBlockCount(aBlockCount), m_SrcId(aSrc),
      m_strUserName(aUserName), m_dwCurrBlockHandle(aCurrBlockHandle)
{}

int CFTPduShareFileRequest::StreamFrom(CKwByteStream& aStream)
{
    aStream >> m_strFileName >> m_strDescription >> m_dwFileSize >> m_dwFileHandle >> m_dwBlockSize >>
        m_dwStartBlockHandle >> m_dwBlockCount >> m_SrcId >> m_strUserName >> m_dwCurrBlockHandle;
    return 1;
}

int CFTPduShareFileRequest::StreamTo(CKwByteStream& aStream) const
{
    aStream << GetPduType();
    aStream.WriteString(m_strFileName);
    aStream.WriteString(m_strDescription);
    aStream << m_dwFileSize << m_dwFileHandle << m_dwBlockSize << m_dwStartBlockHandle << m_dwBlockCount << m_SrcId;
    aStream.WriteString(m_strUserName);
    aStream << m_dwCurrBlockHandle;
    return 1;
}

DWORD CFTPduShareFileRequest::GetStreamLength() const
{
    return 44 + static_cast<DWORD>(m_strFileName.size() + m_strDescription.size() + m_strUserName.size());
}
