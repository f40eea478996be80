#include "KwPlatformFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "KwPlatformCodePages.h"
#include "internal/KwPlatformFilesInternal.h"

namespace {

// The test overrides of free space, by folder as the call names it.
std::atomic<int> g_freeSpaceOverrides{0};

std::mutex& FreeSpaceOverrideLock()
{
    static std::mutex* s_lock = new std::mutex;
    return *s_lock;
}

std::map<std::string, LONGLONG>& FreeSpaceOverrides()
{
    static auto* s_overrides = new std::map<std::string, LONGLONG>;
    return *s_overrides;
}

} // namespace

extern "C" {

BOOL CreateDirectoryA(LPCSTR aPath, LPSECURITY_ATTRIBUTES aSecurity)
{
    (void)aSecurity;
    if (!KwFilesNamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = KwPlatformToNativePath(aPath);
    if (mkdir(native.c_str(), 0700) != 0) {
        return KwFilesFailFromErrno(native);
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR aPath)
{
    if (!KwFilesNamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = KwFilesStripTrailingSlash(KwPlatformToNativePath(aPath));
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        return KwFilesFailFromErrno(native);
    }
    if (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    int rc = S_ISLNK(st.st_mode) ? unlink(native.c_str()) : rmdir(native.c_str());
    if (rc != 0) {
        if (errno == EEXIST) {
            errno = ENOTEMPTY;
        }
        return KwFilesFailFromErrno(native);
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR aPath)
{
    if (!KwFilesNamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = KwPlatformToNativePath(aPath);
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        return KwFilesFailFromErrno(native);
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (KwFilesHeldWithout(native, FILE_SHARE_DELETE)) {
        return FALSE;
    }
    if (unlink(native.c_str()) != 0) {
        return KwFilesFailFromErrno(native);
    }
    return TRUE;
}

BOOL CopyFileA(LPCSTR aExisting, LPCSTR aNew, BOOL aFailIfExists)
{
    if (aExisting == nullptr || aNew == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from = KwPlatformToNativePath(aExisting);
    std::string to = KwPlatformToNativePath(aNew);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return KwFilesFailFromErrno(from);
    }
    struct stat source
    {};
    if (fstat(in, &source) != 0 || S_ISDIR(source.st_mode)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat target
    {};
    if (stat(to.c_str(), &target) == 0) {
        if (aFailIfExists) {
            close(in);
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (KwFilesHeldWithout(to, FILE_SHARE_WRITE)) {
            close(in);
            return FALSE;
        }
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
            // Copying a file onto itself would empty it.
            close(in);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (aFailIfExists ? O_EXCL : 0);
    int out = open(to.c_str(), flags, source.st_mode & 0777);
    if (out < 0) {
        close(in);
        if (errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        return KwFilesFailFromErrno(to);
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof(buffer));
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if (!KwFilesWriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    int savedErrno = errno;
    fchmod(out, source.st_mode & 0777);
    if (close(out) != 0) {
        ok = false;
        savedErrno = errno;
    }
    close(in);
    if (!ok) {
        unlink(to.c_str()); // no half copy left behind
        SetLastError(KwFilesErrorFromErrno(savedErrno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileA(LPCSTR aExisting, LPCSTR aNew)
{
    if (aExisting == nullptr || aNew == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from = KwPlatformToNativePath(aExisting);
    std::string to = KwPlatformToNativePath(aNew);
    struct stat st
    {};
    if (lstat(from.c_str(), &st) != 0) {
        return KwFilesFailFromErrno(from);
    }
    if (KwFilesHeldWithout(from, FILE_SHARE_DELETE)) {
        return FALSE;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return TRUE;
    }
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (errno == EXDEV && S_ISREG(st.st_mode)) {
        // Another file system: a file moves by copy and delete, as Windows does.
        if (!CopyFileA(aExisting, aNew, TRUE)) {
            return FALSE;
        }
        unlink(from.c_str());
        return TRUE;
    }
    return KwFilesFailFromErrno(to);
}

DWORD GetFileAttributesA(LPCSTR aPath)
{
    if (!KwFilesNamesAPath(aPath)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string native = KwFilesStripTrailingSlash(KwPlatformToNativePath(aPath));
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        KwFilesFailFromErrno(native);
        return INVALID_FILE_ATTRIBUTES;
    }
    return KwFilesAttributesOf(native, KwFilesBaseName(native), st);
}

DWORD GetCurrentDirectoryA(DWORD aBufferLength, LPSTR aBuffer)
{
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) == nullptr) {
        SetLastError(KwFilesErrorFromErrno(errno));
        return 0;
    }
    return KwFilesCopyOut(KwPlatformFromNativePath(buffer), aBuffer, aBufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR aPath)
{
    if (aPath == nullptr || *aPath == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string native = KwPlatformToNativePath(aPath);
    if (chdir(native.c_str()) != 0) {
        return KwFilesFailFromErrno(native);
    }
    return TRUE;
}

DWORD GetTempPathA(DWORD aBufferLength, LPSTR aBuffer)
{
    std::string temp = KwFilesStripTrailingSlash(KwFilesEnvOr("TMPDIR", "/tmp"));
    std::string windows = KwPlatformFromNativePath(temp.c_str());
    if (windows.empty() || windows.back() != '\\') {
        windows += '\\';
    }
    return KwFilesCopyOut(windows, aBuffer, aBufferLength);
}

BOOL SetFileAttributesA(LPCSTR aPath, DWORD aAttributes)
{
    if (!KwFilesNamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = KwFilesStripTrailingSlash(KwPlatformToNativePath(aPath));
    struct stat st
    {};
    if (stat(native.c_str(), &st) != 0) {
        return KwFilesFailFromErrno(native);
    }
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (aAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? (mode & ~0222) : (mode | S_IWUSR);
    if (wanted != mode && chmod(native.c_str(), wanted) != 0) {
        return KwFilesFailFromErrno(native);
    }
    return TRUE;
}

UINT GetTempFileNameA(LPCSTR aPathName, LPCSTR aPrefix, UINT aUnique, LPSTR aTempFileName)
{
    if (aPathName == nullptr || aTempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder(aPathName);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        folder += '\\';
    }
    std::string prefix = aPrefix != nullptr ? std::string(aPrefix).substr(0, 3) : std::string();
    auto build = [&](UINT aNumber) {
        char hex[16];
        snprintf(hex, sizeof(hex), "%X", aNumber & 0xFFFFu);
        return folder + prefix + hex + ".tmp";
    };
    if (aUnique != 0) {
        std::string name = build(aUnique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        memcpy(aTempFileName, name.c_str(), name.size() + 1);
        return aUnique & 0xFFFFu;
    }
    static std::atomic<UINT> s_counter{0};
    UINT start = (static_cast<UINT>(getpid()) * 7919u + s_counter.fetch_add(1)) & 0xFFFFu;
    for (UINT i = 0; i < 0x10000u; ++i) {
        UINT number = (start + i) & 0xFFFFu;
        if (number == 0) {
            continue;
        }
        std::string name = build(number);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::string native = KwPlatformToNativePath(name.c_str());
        int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            memcpy(aTempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        if (errno != EEXIST) {
            KwFilesFailFromErrno(native);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL GetDiskFreeSpaceExA(LPCSTR aDirectory, ULARGE_INTEGER* aFreeToCaller, ULARGE_INTEGER* aTotal,
                         ULARGE_INTEGER* aTotalFree)
{
    std::string native = aDirectory == nullptr ? std::string(".") : KwPlatformToNativePath(aDirectory);
    struct statvfs fs
    {};
    if (statvfs(native.c_str(), &fs) != 0) {
        return KwFilesFailFromErrno(native);
    }
    ULONGLONG unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    ULONGLONG available = static_cast<ULONGLONG>(fs.f_bavail) * unit;
    ULONGLONG free = static_cast<ULONGLONG>(fs.f_bfree) * unit;
    if (g_freeSpaceOverrides.load() > 0 && aDirectory != nullptr) {
        std::lock_guard<std::mutex> guard(FreeSpaceOverrideLock());
        auto it = FreeSpaceOverrides().find(aDirectory);
        if (it != FreeSpaceOverrides().end()) {
            available = free = static_cast<ULONGLONG>(it->second);
        }
    }
    if (aFreeToCaller != nullptr) {
        aFreeToCaller->QuadPart = available;
    }
    if (aTotal != nullptr) {
        aTotal->QuadPart = static_cast<ULONGLONG>(fs.f_blocks) * unit;
    }
    if (aTotalFree != nullptr) {
        aTotalFree->QuadPart = free;
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR aDirectory, ULARGE_INTEGER* aFreeToCaller, ULARGE_INTEGER* aTotal,
                         ULARGE_INTEGER* aTotalFree)
{
    if (aDirectory == nullptr) {
        return GetDiskFreeSpaceExA(nullptr, aFreeToCaller, aTotal, aTotalFree);
    }
    std::string path = KwUtf16ToUtf8(aDirectory, std::char_traits<char16_t>::length(aDirectory));
    return GetDiskFreeSpaceExA(path.c_str(), aFreeToCaller, aTotal, aTotalFree);
}

} // extern "C"

void KwPlatformSetDiskFreeSpace(const char* aFolder, LONGLONG aFreeBytes)
{
    std::lock_guard<std::mutex> guard(FreeSpaceOverrideLock());
    if (aFreeBytes < 0) {
        FreeSpaceOverrides().erase(aFolder);
    } else {
        FreeSpaceOverrides()[aFolder] = aFreeBytes;
    }
    g_freeSpaceOverrides = static_cast<int>(FreeSpaceOverrides().size());
}

BOOL KwPlatformTakePrivateFolder(const char* aPath)
{
    if (!KwFilesNamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = KwFilesStripTrailingSlash(KwPlatformToNativePath(aPath));
    if (mkdir(native.c_str(), 0700) == 0) {
        // The umask may have taken more than the group's and others' bits.
        return chmod(native.c_str(), 0700) == 0 ? TRUE : KwFilesFailFromErrno(native);
    }
    if (errno != EEXIST) {
        return KwFilesFailFromErrno(native);
    }
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        return KwFilesFailFromErrno(native);
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 07777) != 0700) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL KwPlatformMakeUniqueFolder(const char* aPrefix, char* aPath, DWORD aSize)
{
    if (!KwFilesNamesAPath(aPrefix) || aPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string pattern = KwPlatformToNativePath(aPrefix) + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return KwFilesFailFromErrno(pattern);
    }
    std::string windows = KwPlatformFromNativePath(pattern.c_str());
    if (windows.size() >= aSize) {
        rmdir(pattern.c_str());
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(aPath, windows.c_str(), windows.size() + 1);
    return TRUE;
}
