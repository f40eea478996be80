#pragma once
// ZIP archives of log files (deflate, names without folders or below a base folder, local last-write times).
// Paths are the system's Windows-style paths.
#include "DiagnoseExport.h"
#include "KwPlatformClock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class KW_DIAGNOSE_EXPORT CLogZipper
{
public:
    CLogZipper() = default;
    CLogZipper(const CLogZipper&) = delete;
    CLogZipper& operator=(const CLogZipper&) = delete;
    ~CLogZipper();

    // A new archive, or one added to when aAppend and it exists. Names inside are taken below aBaseFolder (none or
    // empty: the archive's own folder).
    bool OpenZip(const char* aPath, const char* aBaseFolder, bool aAppend);
    // aIgnorePath: the entry is the file's bare name. A path that leaves the base folder is refused.
    bool AddFileToZip(const char* aPath, bool aIgnorePath);
    bool CloseZip();
    static bool GetLastModified(const char* aPath, SYSTEMTIME& aTime, bool aLocal);

    int GetFileCount() const { return m_nFiles; }
    unsigned long long GetTotalBytes() const { return m_nTotalBytes; }

private:
    void* m_hZip = nullptr;
    CKwString m_strBase;
    int m_nFiles = 0;
    unsigned long long m_nTotalBytes = 0;
};
