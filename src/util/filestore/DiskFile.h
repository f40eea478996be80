#pragma once
// The cache file of one shared file: the blocks at the places they were given, through the C run time's buffered
// stream. It opens itself on first use (created empty); after a failed seek, write, read or flush the stream is
// closed, and the next access opens the same file again for update, keeping what it holds.
//
// Thread: the store's read/write thread, apart from construction. The count is interlocked because the owning file
// (on the caller's thread) and a removal event (on the read/write thread) share the object.
#include <cstdio>

#include "FileStoreExport.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"

class FILESTORE_EXPORT CDiskFile : public CKwReferenceControlT<CKwMutexThread>
{
public:
    // Not opened yet.
    explicit CDiskFile(const CKwString& aFileName);
    ~CDiskFile() override;

    // Opens the file for reading and writing: created or emptied the first time, opened for update afterwards
    // (emptied only when it has vanished meanwhile). 0; 10008 for an empty name; 10006 when it cannot be opened.
    [[nodiscard]] int Open(const CKwString& aFileName);
    // Open, opening it first when closed (and making the store's data folder again when that fails).
    BOOL IsOpen();
    // 0; 10008 for no bytes or length 0; 10006 when it cannot be opened, sought, written or flushed.
    int WriteData(const char* aBuffer, ULONGLONG aOffset, DWORD aLength);
    // 0 with aLength bytes at aOffset; 10008 for no buffer or length 0; 10006 when it cannot be opened, sought or
    // read (fewer bytes left in the file is a failure).
    [[nodiscard]] int ReaddData(char* aBuffer, ULONGLONG aOffset, DWORD& aLength);
    // Closes and deletes the file. 0; 10006 when it cannot be deleted.
    int RemoveMee();

    const CKwString& GetFileName() const { return m_strFileName; }

private:
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    void Close();
    // The platform's error code of the failed call's errno (ERROR_DISK_FULL for a full disk; 0 when the run time
    // gave none, as at the end of the file); the stream is closed.
    int CloseAfterFailure(int aErrno);

    CKwString m_strFileName;
    FILE* m_pFile;
    BOOL m_bCreated; // opened once: a later open must keep the content
};
