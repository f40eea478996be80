#pragma once
// Announcement of a shared file (type 4097): file name, description (strings), file size, file handle,
// block size, start block handle, block count (u32 each), source identifier (raw 12 bytes, unchecked), user
// name (string), current block handle (u32). 44 + the three string lengths. Thread: the unit's.
#include "FTPdu.h"
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CFTPduShareFileRequest : public CFTPdu
{
public:
    CFTPduShareFileRequest();
    CFTPduShareFileRequest(const CKwString& aFileName, const CKwString& aDescription, DWORD aFileSize,
                           DWORD aFileHandle, DWORD aBlockSize, DWORD aStartBlockHandle, DWORD aBlockCount,
                           CQuenSID aSrc, const CKwString& aUserName, DWORD aCurrBlockHandle);

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override;
    WORD GetPduType() const override { return FT_PDU_SHARE_FILE_REQUEST; }

    const CKwString& GetFileName() const { return m_strFileName; }
    const CKwString& GetFileDescription() const { return m_strDescription; }
    DWORD GetFileSize() const { return m_dwFileSize; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    DWORD GetBlockSize() const { return m_dwBlockSize; }
    DWORD GetStartBlockHandle() const { return m_dwStartBlockHandle; }
    DWORD GetBlockCount() const { return m_dwBlockCount; }
    CQuenSID GetSrcID() const { return m_SrcId; }
    const CKwString& GetUserNameA() const { return m_strUserName; }
    DWORD GetCurrBlockHandle() const { return m_dwCurrBlockHandle; }
    void SetCurrBlockHandle(DWORD aHandle) { m_dwCurrBlockHandle = aHandle; }

private:
    CKwString m_strFileName;
    CKwString m_strDescription;
    DWORD m_dwFileSize;
    DWORD m_dwFileHandle;
    DWORD m_dwBlockSize;
    DWORD m_dwStartBlockHandle;
    DWORD m_dwBlockCount;
    CQuenSID m_SrcId;
    CKwString m_strUserName;
    DWORD m_dwCurrBlockHandle;
};
