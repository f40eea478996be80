/*
 * Converts Windows-form paths to Linux ones and back, and holds the helpers that turn errno
 * values, times, modes and texts into their Win32 forms. Both path directions take their root from
 * KwFilesDriveRoot, which reads the environment at each call, so a changed variable shows at the
 * next conversion. Failures run from errno through KwFilesErrorFromErrno to the last error, so
 * errno must still be that of the failed call when KwFilesFailFromErrno starts.
 */
#include "KwPlatformFiles.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "internal/KwPlatformFilesInternal.h"

namespace {

// The Unix epoch counted in FILETIME ticks of 100 ns.
constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;

bool ParentExists(const std::string& aNative)
{
    // Stripped first, so that "/a/b/" asks about "/a" and not about "/a/b" itself.
    std::string path = KwFilesStripTrailingSlash(aNative);
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true; // relative to the current folder
    }
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st
    {};
    // stat follows links, so a link to a folder counts as a parent.
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string KwFilesEnvOr(const char* aName, const std::string& aDefault)
{
    const char* value = getenv(aName);
    // A variable set to nothing counts as not set.
    return value != nullptr && *value != '\0' ? std::string(value) : aDefault;
}

std::string KwFilesCollapseSeparators(const std::string& aPath)
{
    std::string out;
    out.reserve(aPath.size());
    for (char c : aPath) {
        if (c == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string KwFilesStripTrailingSlash(std::string aPath)
{
    // The size test keeps the root: "/" stays "/" instead of becoming empty.
    while (aPath.size() > 1 && aPath.back() == '/') {
        aPath.pop_back();
    }
    return aPath;
}

std::string KwFilesDriveRoot(char aLetter)
{
    char upper = static_cast<char>(toupper(static_cast<unsigned char>(aLetter)));
    std::string base = KwFilesStripTrailingSlash(KwFilesCollapseSeparators(KwFilesEnvOr("KW_DRIVE_ROOT", "/")));
    // C is the base itself; the KW_DRIVE_X_ROOT variables are looked up for the other letters
    // only.
    if (upper == 'C') {
        return base;
    }
    std::string name = std::string("KW_DRIVE_") + upper + "_ROOT";
    const char* own = getenv(name.c_str());
    if (own != nullptr && *own != '\0') {
        return KwFilesStripTrailingSlash(KwFilesCollapseSeparators(own));
    }
    // With the base "/srv", D gives "/srv/d". The base "/" is dropped first, or the result would
    // be "//d".
    return (base == "/" ? std::string() : base) + "/" + static_cast<char>(tolower(static_cast<unsigned char>(aLetter)));
}

DWORD KwFilesErrorFromErrno(int aErrno)
{
    switch (aErrno) {
    case 0:
        return ERROR_SUCCESS;
    // Says only that something is missing; KwFilesFailFromErrno finds out whether it is the parent
    // folder.
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBADF: // our descriptors are valid: a transfer the open mode does not allow
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD KwPlatformFileErrorFromErrno(int aErrno)
{
    return KwFilesErrorFromErrno(aErrno);
}

// Last error from errno, telling a missing folder on the way from a missing last component.
BOOL KwFilesFailFromErrno(const std::string& aNative)
{
    // Saved at once, because the stat in ParentExists may overwrite errno.
    int saved = errno;
    DWORD error = KwFilesErrorFromErrno(saved);
    if (saved == ENOENT && !ParentExists(aNative)) {
        error = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(error);
    // Put back for callers that look at errno as well as the last error.
    errno = saved;
    return FALSE;
}

// Copies a text into a caller buffer with the Win32 length rules: the length written without the NUL, or the size
// needed with the NUL when the buffer is too small (nothing written then).
DWORD KwFilesCopyOut(const std::string& aText, LPSTR aBuffer, DWORD aSize)
{
    // A null buffer is a size query. A text of 4 characters needs a size of 5: given 4 the result
    // is 5, given 5 it is 4.
    if (aBuffer == nullptr || aSize < aText.size() + 1) {
        return static_cast<DWORD>(aText.size() + 1);
    }
    memcpy(aBuffer, aText.c_str(), aText.size() + 1);
    return static_cast<DWORD>(aText.size());
}

void KwFilesToFileTime(const timespec& aTime, FILETIME& aFileTime)
{
    // One second is 10,000,000 ticks, so 1.5 s gives 15,000,000; a rest below 100 ns is cut off.
    // The sum is signed because times before the Unix epoch have a negative tv_sec, and becomes
    // unsigned only after the epoch is added.
    LONGLONG ticks = static_cast<LONGLONG>(aTime.tv_sec) * 10000000LL + aTime.tv_nsec / 100;
    ULONGLONG value = static_cast<ULONGLONG>(ticks + static_cast<LONGLONG>(kFileTimeUnixEpoch));
    aFileTime.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    aFileTime.dwHighDateTime = static_cast<DWORD>(value >> 32);
}

std::string KwFilesBaseName(const std::string& aNative)
{
    // "/a/b/" gives "b"; "/" gives an empty name, since nothing follows its only slash.
    std::string path = KwFilesStripTrailingSlash(aNative);
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Attributes of the entry itself (a link is not followed, only asked whether it points to a folder).
DWORD KwFilesAttributesOf(const std::string& aNative, const std::string& aName, const struct stat& aStat)
{
    DWORD attributes = 0;
    // This branch is reached only when aStat comes from lstat or its like; after a plain stat a
    // link would look like its target.
    if (S_ISLNK(aStat.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target
        {};
        // A link whose target is missing fails here and is reported as a reparse point alone.
        if (stat(aNative.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        }
    } else if (S_ISDIR(aStat.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (!S_ISREG(aStat.st_mode)) {
        attributes |= FILE_ATTRIBUTE_SYSTEM; // devices, sockets, pipes
    }
    // Looks at the owner's write bit alone, not at whether this process may write.
    if ((aStat.st_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (!aName.empty() && aName[0] == '.' && aName != "." && aName != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    // FILE_ATTRIBUTE_NORMAL stands alone, never beside another bit.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool KwFilesWriteAll(int aFd, const char* aData, size_t aSize)
{
    while (aSize > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. On a
        // false return, errno is that of the failed write and the bytes before it may already be
        // in the file.
        ssize_t n = write(aFd, aData, aSize);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        aData += n;
        aSize -= static_cast<size_t>(n);
    }
    return true;
}

// False, with ERROR_PATH_NOT_FOUND, for a missing or empty path.
bool KwFilesNamesAPath(LPCSTR aPath)
{
    if (aPath == nullptr || *aPath == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

std::string KwPlatformToNativePath(const char* aWindowsPath)
{
    if (aWindowsPath == nullptr) {
        return std::string();
    }
    std::string path(aWindowsPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        std::string root = KwFilesDriveRoot(path[0]);
        std::string rest = path.substr(2);
        // With the root "/srv", "C:\a" becomes "/srv//a" and the collapse below makes it "/srv/a".
        // "C:a" ends up the same, as no current folder is kept per drive.
        path = root + "/" + rest;
        // Without this a bare drive would keep a slash at its end: "/srv/" instead of "/srv".
        if (rest.empty() || rest == "/") {
            path = root;
        }
    }
    return KwFilesCollapseSeparators(path);
}

std::string KwPlatformFromNativePath(const char* aNativePath)
{
    if (aNativePath == nullptr) {
        return std::string();
    }
    std::string path = KwFilesCollapseSeparators(aNativePath);
    std::string windows;
    if (!path.empty() && path[0] == '/') {
        // Only the root of C is undone. With the root "/srv", "/srv/a" becomes "C:\a" and "/srv"
        // becomes "C:\", while "/srvx" gets no drive because the comparison includes the slash
        // after the root.
        std::string root = KwFilesDriveRoot('C');
        // Needs its own case: root + "/" would be "//", which no collapsed path starts with.
        if (root == "/") {
            windows = "C:" + path;
        } else if (path == root || path.compare(0, root.size() + 1, root + "/") == 0) {
            std::string rest = path.substr(root.size());
            windows = "C:" + (rest.empty() ? std::string("/") : rest);
        } else {
            windows = path;
        }
    } else {
        windows = path;
    }
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}
