/*
 * Moves a file over an existing one, and answers what a file handle may do and whether a file is
 * held. The move checks the source, the target and the open handles first, then tries rename, and
 * copies only when rename reports another file system.
 */
#include "KwPlatformFilesExtra.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KwPlatformFiles.h"
#include "internal/KwPlatformFilesInternal.h"

BOOL MoveFileExA(LPCSTR aExisting, LPCSTR aNew, DWORD aFlags)
{
    if ((aFlags & MOVEFILE_REPLACE_EXISTING) == 0) {
        return MoveFileA(aExisting, aNew);
    }
    if (aExisting == nullptr || aNew == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from = KwPlatformToNativePath(aExisting);
    std::string to = KwPlatformToNativePath(aNew);
    struct stat source
    {};
    // lstat, so a link is moved as a link, even when its target is missing.
    if (lstat(from.c_str(), &source) != 0) {
        return KwFilesFailFromErrno(from);
    }
    struct stat target
    {};
    // A link to a folder is no folder here and can be replaced.
    if (lstat(to.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Replacing a file deletes it.
    if (KwFilesHeldWithout(from, FILE_SHARE_DELETE) || KwFilesHeldWithout(to, FILE_SHARE_DELETE)) {
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) == 0) {
        return TRUE;
    }
    // Only regular files are copied; a folder or link fails with ERROR_NOT_SAME_DEVICE.
    if (errno == EXDEV && (aFlags & MOVEFILE_COPY_ALLOWED) != 0 && S_ISREG(source.st_mode)) {
        if (!CopyFileA(aExisting, aNew, FALSE)) {
            return FALSE;
        }
        // The source goes only after the copy succeeded.
        unlink(from.c_str());
        return TRUE;
    }
    // The source was found above, so the target's parent is the one to test.
    return KwFilesFailFromErrno(to);
}

DWORD KwPlatformFileAccess(HANDLE aFile)
{
    int fd = KwFilesDescriptorOf(aFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The access mode is a value, not a set of bits (O_RDONLY is 0 on Linux), hence the mask and
    // the equality tests.
    int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
    DWORD access = 0;
    if (mode == O_RDONLY || mode == O_RDWR) {
        access |= GENERIC_READ;
    }
    if (mode == O_WRONLY || mode == O_RDWR) {
        access |= GENERIC_WRITE;
    }
    return access;
}

BOOL KwPlatformFileIsHeld(LPCSTR aPath, DWORD aShare)
{
    return KwFilesNamesAPath(aPath) && KwFilesHeldWithout(KwPlatformToNativePath(aPath), aShare) ? TRUE : FALSE;
}
