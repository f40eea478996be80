#pragma once
// The share of one login's processes in a named mutex: a lock file in the login's runtime folder
// ($XDG_RUNTIME_DIR/kwplatform, else /tmp/kwplatform-<uid>, both mode 0700). Every process that holds a handle to
// the name holds a shared lock on the file; the first tells itself from the others by an exclusive try while it
// holds the folder's lock, which every opener takes for that moment. The kernel lets go of both locks when a
// process ends, however it ends, so a dead holder never keeps the name.
#include <memory>
#include <string>

class CKwNamedLock
{
public:
    CKwNamedLock(const CKwNamedLock&) = delete;
    CKwNamedLock& operator=(const CKwNamedLock&) = delete;
    ~CKwNamedLock(); // this process's share goes

    // The share of this process; aExisted tells whether another process held the name. Null with the last error
    // set when the folder or the file cannot be used.
    static std::unique_ptr<CKwNamedLock> Open(const std::string& aName, bool& aExisted);
    // The lock file of a name (Linux path), "" when the folder cannot be used.
    static std::string FileOf(const std::string& aName);
    // The login's runtime folder (taken as a private one), "" with the last error set when it cannot be used; the
    // other modules that meet the login's processes keep their files below it.
    static std::string Folder();

private:
    explicit CKwNamedLock(int aFd) : m_Fd(aFd) {}
    int m_Fd;
};
