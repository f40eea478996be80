#pragma once
// What the file-transfer units after the share request begin with: after the type, the file name (string)
// and the file handle (u32) that names the shared file in the shared-data service. Thread: the unit's.
#include "FTPdu.h"
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CFTPduFileBase : public CFTPdu
{
public:
    const CKwString& GetFileName() const { return m_strFileName; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }

protected:
    CFTPduFileBase() : m_dwFileHandle(0) {}
    CFTPduFileBase(const CKwString& aFileName, DWORD aFileHandle)
        : m_strFileName(aFileName), m_dwFileHandle(aFileHandle)
    {}

    // The name and the handle; the type is written first.
    void StreamFileFrom(CKwByteStream& aStream);
    void StreamFileTo(CKwByteStream& aStream) const;
    // Type, name length and handle: 8 + name length.
    DWORD GetFileStreamLength() const { return 8 + static_cast<DWORD>(m_strFileName.size()); }

    CKwString m_strFileName;
    DWORD m_dwFileHandle;
};
