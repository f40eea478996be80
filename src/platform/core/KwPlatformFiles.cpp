#include "KwPlatformFiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "KwPlatformFilesInternal.h"

namespace {

constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;

std::string EnvOr(const char* aName, const std::string& aDefault)
{
    const char* value = getenv(aName);
    return value != nullptr && *value != '\0' ? std::string(value) : aDefault;
}

std::string CollapseSeparators(const std::string& aPath)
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

std::string StripTrailingSlash(std::string aPath)
{
    while (aPath.size() > 1 && aPath.back() == '/') {
        aPath.pop_back();
    }
    return aPath;
}

std::string DriveRoot(char aLetter)
{
    char upper = static_cast<char>(toupper(static_cast<unsigned char>(aLetter)));
    std::string base = StripTrailingSlash(CollapseSeparators(EnvOr("KW_DRIVE_ROOT", "/")));
    if (upper == 'C') {
        return base;
    }
    std::string name = std::string("KW_DRIVE_") + upper + "_ROOT";
    const char* own = getenv(name.c_str());
    if (own != nullptr && *own != '\0') {
        return StripTrailingSlash(CollapseSeparators(own));
    }
    return (base == "/" ? std::string() : base) + "/" + static_cast<char>(tolower(static_cast<unsigned char>(aLetter)));
}

DWORD ErrorFromErrno(int aErrno)
{
    switch (aErrno) {
    case 0:
        return ERROR_SUCCESS;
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

bool ParentExists(const std::string& aNative)
{
    std::string path = StripTrailingSlash(aNative);
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true; // relative to the current folder
    }
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st
    {};
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Last error from errno, telling a missing folder on the way from a missing last component.
BOOL FailFromErrno(const std::string& aNative)
{
    int saved = errno;
    DWORD error = ErrorFromErrno(saved);
    if (saved == ENOENT && !ParentExists(aNative)) {
        error = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(error);
    errno = saved;
    return FALSE;
}

// Copies a text into a caller buffer with the Win32 length rules: the length written without the NUL, or the
// size needed with the NUL when the buffer is too small (nothing written then).
DWORD CopyOut(const std::string& aText, LPSTR aBuffer, DWORD aSize)
{
    if (aBuffer == nullptr || aSize < aText.size() + 1) {
        return static_cast<DWORD>(aText.size() + 1);
    }
    memcpy(aBuffer, aText.c_str(), aText.size() + 1);
    return static_cast<DWORD>(aText.size());
}

void ToFileTime(const timespec& aTime, FILETIME& aFileTime)
{
    LONGLONG ticks = static_cast<LONGLONG>(aTime.tv_sec) * 10000000LL + aTime.tv_nsec / 100;
    ULONGLONG value = static_cast<ULONGLONG>(ticks + static_cast<LONGLONG>(kFileTimeUnixEpoch));
    aFileTime.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    aFileTime.dwHighDateTime = static_cast<DWORD>(value >> 32);
}

std::string BaseName(const std::string& aNative)
{
    std::string path = StripTrailingSlash(aNative);
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Attributes of the entry itself (a link is not followed, only asked whether it points to a folder).
DWORD AttributesOf(const std::string& aNative, const std::string& aName, const struct stat& aStat)
{
    DWORD attributes = 0;
    if (S_ISLNK(aStat.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target
        {};
        if (stat(aNative.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        }
    } else if (S_ISDIR(aStat.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (!S_ISREG(aStat.st_mode)) {
        attributes |= FILE_ATTRIBUTE_SYSTEM; // devices, sockets, pipes
    }
    if ((aStat.st_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (!aName.empty() && aName[0] == '.' && aName != "." && aName != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// '*' any run, '?' one character, ASCII case ignored.
bool WildcardMatch(const char* aPattern, const char* aName)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*aName != '\0') {
        if (*aPattern == '*') {
            starPattern = ++aPattern;
            starName = aName;
        } else if (*aPattern == '?' ||
                   tolower(static_cast<unsigned char>(*aPattern)) == tolower(static_cast<unsigned char>(*aName))) {
            ++aPattern;
            ++aName;
        } else if (starPattern != nullptr) {
            aPattern = starPattern;
            aName = ++starName;
        } else {
            return false;
        }
    }
    while (*aPattern == '*') {
        ++aPattern;
    }
    return *aPattern == '\0';
}

bool CaseLess(const std::string& aLeft, const std::string& aRight)
{
    return std::lexicographical_compare(aLeft.begin(), aLeft.end(), aRight.begin(), aRight.end(), [](char a, char b) {
        return tolower(static_cast<unsigned char>(a)) < tolower(static_cast<unsigned char>(b));
    });
}

struct CKwFindState
{
    std::vector<WIN32_FIND_DATAA> m_entries;
    size_t m_next = 0;
};

// Find handles: ids of their own range, from a counter, never a pointer.
constexpr uint32_t kFindIdBase = 0x40000000u;
constexpr uint32_t kFindIdSpan = 0x3FFFFFFFu;

struct CKwFindTable
{
    std::mutex m_lock;
    std::unordered_map<uint32_t, CKwFindState> m_finds;
    uint32_t m_next = 0;
};

CKwFindTable& FindTable()
{
    static CKwFindTable* s_table = new CKwFindTable();
    return *s_table;
}

bool FillEntry(const std::string& aFolder, const std::string& aName, WIN32_FIND_DATAA& aData)
{
    std::string native = aFolder == "/" ? "/" + aName : aFolder + "/" + aName;
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0 || aName.size() >= MAX_PATH) {
        return false;
    }
    memset(&aData, 0, sizeof(aData));
    aData.dwFileAttributes = AttributesOf(native, aName, st);
    ToFileTime(st.st_ctim, aData.ftCreationTime);
    ToFileTime(st.st_atim, aData.ftLastAccessTime);
    ToFileTime(st.st_mtim, aData.ftLastWriteTime);
    ULONGLONG size = S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
    aData.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    aData.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    memcpy(aData.cFileName, aName.c_str(), aName.size() + 1);
    return true;
}

// Text-mode streams: LF <-> CR LF over a descriptor; positions are file bytes.
struct CKwTextFile
{
    int m_fd;
};

ssize_t TextRead(void* aCookie, char* aBuffer, size_t aSize)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    ssize_t n = read(file->m_fd, aBuffer, aSize);
    if (n <= 0) {
        return n;
    }
    size_t out = 0;
    for (ssize_t i = 0; i < n; ++i) {
        if (aBuffer[i] != '\r') {
            aBuffer[out++] = aBuffer[i];
            continue;
        }
        if (i + 1 < n) {
            if (aBuffer[i + 1] == '\n') {
                aBuffer[out++] = '\n';
                ++i;
            } else {
                aBuffer[out++] = '\r';
            }
            continue;
        }
        // A CR at the end of what was read: look at the next byte.
        char next = 0;
        ssize_t more = read(file->m_fd, &next, 1);
        if (more == 1 && next == '\n') {
            aBuffer[out++] = '\n';
        } else {
            aBuffer[out++] = '\r';
            if (more == 1) {
                lseek(file->m_fd, -1, SEEK_CUR);
            }
        }
    }
    return static_cast<ssize_t>(out);
}

bool WriteAll(int aFd, const char* aData, size_t aSize)
{
    while (aSize > 0) {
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

ssize_t TextWrite(void* aCookie, const char* aBuffer, size_t aSize)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    std::string translated;
    translated.reserve(aSize + aSize / 16 + 2);
    for (size_t i = 0; i < aSize; ++i) {
        if (aBuffer[i] == '\n') {
            translated.push_back('\r');
        }
        translated.push_back(aBuffer[i]);
    }
    if (!WriteAll(file->m_fd, translated.data(), translated.size())) {
        return -1;
    }
    return static_cast<ssize_t>(aSize);
}

int TextSeek(void* aCookie, off64_t* aPosition, int aWhence)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    off64_t result = lseek64(file->m_fd, *aPosition, aWhence);
    if (result < 0) {
        return -1;
    }
    *aPosition = result;
    return 0;
}

int TextClose(void* aCookie)
{
    CKwTextFile* file = static_cast<CKwTextFile*>(aCookie);
    int rc = close(file->m_fd);
    delete file;
    return rc;
}

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    struct passwd pw
    {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found != nullptr && pw.pw_dir != nullptr) {
        return pw.pw_dir;
    }
    return "/tmp";
}

std::string XdgOr(const char* aXdgName, const char* aUnderHome)
{
    const char* value = getenv(aXdgName);
    if (value != nullptr && value[0] == '/') { // XDG: relative values are to be ignored
        return value;
    }
    return HomeFolder() + aUnderHome;
}

// Creates the folder and the missing ones above it, each with mode 0700.
bool MakeFolders(const std::string& aNative)
{
    std::string path = StripTrailingSlash(aNative);
    struct stat st
    {};
    if (stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
        return false;
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// An open file of CreateFileA; the descriptor closes with the last user.
struct CKwFileHandle
{
    int m_fd = -1;
    std::string m_deleteOnClose; // the name to remove at the end, if asked

    ~CKwFileHandle()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
        if (!m_deleteOnClose.empty()) {
            unlink(m_deleteOnClose.c_str());
        }
    }
};

std::shared_ptr<CKwFileHandle> FileOf(HANDLE aFile)
{
    return std::static_pointer_cast<CKwFileHandle>(KwPlatformHandleLookup(aFile, KwPlatformHandleKindFile));
}

LONGLONG OverlappedOffset(const OVERLAPPED* aOverlapped)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(aOverlapped->OffsetHigh) << 32) | aOverlapped->Offset);
}

void CompleteOverlapped(LPOVERLAPPED aOverlapped, size_t aBytes)
{
    if (aOverlapped != nullptr) {
        aOverlapped->Internal = 0;
        aOverlapped->InternalHigh = aBytes;
        if (aOverlapped->hEvent != nullptr) {
            SetEvent(aOverlapped->hEvent);
        }
    }
}

enum class EKwTransfer
{
    Read,
    Write
};

// Moves all aCount bytes unless a read meets the end of the file, at the overlapped offset when one is given,
// going on after EINTR and short transfers. On failure a write still reports what it moved, a read reports 0.
BOOL Transfer(HANDLE aFile, char* aBuffer, DWORD aCount, LPDWORD aDone, LPOVERLAPPED aOverlapped,
              EKwTransfer aDirection)
{
    if (aDone != nullptr) {
        *aDone = 0;
    }
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    if (!file) {
        return FALSE;
    }
    if (aBuffer == nullptr && aCount > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool isWrite = aDirection == EKwTransfer::Write;
    size_t done = 0;
    while (done < aCount) {
        char* at = aBuffer + done;
        size_t left = aCount - done;
        ssize_t n = 0;
        if (isWrite) {
            n = aOverlapped != nullptr ? pwrite(file->m_fd, at, left, OverlappedOffset(aOverlapped) + done)
                                       : write(file->m_fd, at, left);
        } else {
            n = aOverlapped != nullptr ? pread(file->m_fd, at, left, OverlappedOffset(aOverlapped) + done)
                                       : read(file->m_fd, at, left);
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (isWrite && aDone != nullptr) {
                *aDone = static_cast<DWORD>(done);
            }
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0 && !isWrite) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (aDone != nullptr) {
        *aDone = static_cast<DWORD>(done);
    }
    CompleteOverlapped(aOverlapped, done);
    return TRUE;
}

// False, with ERROR_PATH_NOT_FOUND, for a missing or empty path.
bool NamesAPath(LPCSTR aPath)
{
    if (aPath == nullptr || *aPath == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Moves the file pointer; false with the last error set.
bool Seek(int aFd, LONGLONG aDistance, DWORD aMethod, LONGLONG& aNewPosition)
{
    int whence =
        aMethod == FILE_BEGIN ? SEEK_SET : (aMethod == FILE_CURRENT ? SEEK_CUR : (aMethod == FILE_END ? SEEK_END : -1));
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    off_t result = lseek(aFd, static_cast<off_t>(aDistance), whence);
    if (result < 0) {
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
        return false;
    }
    aNewPosition = result;
    return true;
}

} // namespace

std::string KwPlatformToNativePath(const char* aWindowsPath)
{
    if (aWindowsPath == nullptr) {
        return std::string();
    }
    std::string path(aWindowsPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        std::string root = DriveRoot(path[0]);
        std::string rest = path.substr(2);
        path = root + "/" + rest;
        if (rest.empty() || rest == "/") {
            path = root;
        }
    }
    return CollapseSeparators(path);
}

std::string KwPlatformFromNativePath(const char* aNativePath)
{
    if (aNativePath == nullptr) {
        return std::string();
    }
    std::string path = CollapseSeparators(aNativePath);
    std::string windows;
    if (!path.empty() && path[0] == '/') {
        std::string root = DriveRoot('C');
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

FILE* KwPlatformFopen(const char* aPath, const char* aMode)
{
    if (aPath == nullptr || aMode == nullptr || *aPath == '\0') {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    char kind = aMode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool plus = false;
    bool text = false;
    bool exclusive = false;
    for (const char* p = aMode + 1; *p != '\0' && *p != ','; ++p) {
        plus = plus || *p == '+';
        text = text || *p == 't';
        exclusive = exclusive || (*p == 'x' && kind == 'w');
    }
    std::string native = KwPlatformToNativePath(aPath);
    if (!text) {
        std::string mode(1, kind);
        if (plus) {
            mode += '+';
        }
        if (exclusive) {
            mode += 'x';
        }
        mode += 'e'; // not inherited by child programs
        FILE* file = fopen(native.c_str(), mode.c_str());
        if (file == nullptr) {
            FailFromErrno(native);
        }
        return file;
    }
    int flags = O_CLOEXEC;
    const char* stdioMode = nullptr;
    switch (kind) {
    case 'r':
        flags |= plus ? O_RDWR : O_RDONLY;
        stdioMode = plus ? "r+" : "r";
        break;
    case 'w':
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | (exclusive ? O_EXCL : 0);
        stdioMode = plus ? "w+" : "w";
        break;
    default:
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        stdioMode = plus ? "a+" : "a";
        break;
    }
    int fd = open(native.c_str(), flags, 0666);
    if (fd < 0) {
        FailFromErrno(native);
        return nullptr;
    }
    CKwTextFile* cookie = new CKwTextFile{fd};
    cookie_io_functions_t functions{&TextRead, &TextWrite, &TextSeek, &TextClose};
    FILE* file = fopencookie(cookie, stdioMode, functions);
    if (file == nullptr) {
        int saved = errno;
        close(fd);
        delete cookie;
        errno = saved;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

extern "C" {

BOOL CreateDirectoryA(LPCSTR aPath, LPSECURITY_ATTRIBUTES aSecurity)
{
    (void)aSecurity;
    if (!NamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = KwPlatformToNativePath(aPath);
    if (mkdir(native.c_str(), 0700) != 0) {
        return FailFromErrno(native);
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR aPath)
{
    if (!NamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = StripTrailingSlash(KwPlatformToNativePath(aPath));
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        return FailFromErrno(native);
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
        return FailFromErrno(native);
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR aPath)
{
    if (!NamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = KwPlatformToNativePath(aPath);
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        return FailFromErrno(native);
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(native.c_str()) != 0) {
        return FailFromErrno(native);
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
        return FailFromErrno(from);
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
        return FailFromErrno(to);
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
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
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
        SetLastError(ErrorFromErrno(savedErrno));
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
        return FailFromErrno(from);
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
    return FailFromErrno(to);
}

DWORD GetFileAttributesA(LPCSTR aPath)
{
    if (!NamesAPath(aPath)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string native = StripTrailingSlash(KwPlatformToNativePath(aPath));
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0) {
        FailFromErrno(native);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(native, BaseName(native), st);
}

HANDLE FindFirstFileA(LPCSTR aPattern, LPWIN32_FIND_DATAA aData)
{
    if (aPattern == nullptr || aData == nullptr || *aPattern == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string native = KwPlatformToNativePath(aPattern);
    size_t slash = native.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern == "*.*") {
        pattern = "*"; // every name, with or without a dot
    }
    CKwFindState state;
    if (pattern.find_first_of("*?") == std::string::npos) {
        WIN32_FIND_DATAA entry;
        if (!FillEntry(folder, pattern, entry)) {
            struct stat st
            {};
            SetLastError(stat(folder.c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        state.m_entries.push_back(entry);
    } else {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::vector<std::string> names;
        while (dirent* item = readdir(dir)) {
            if (WildcardMatch(pattern.c_str(), item->d_name)) {
                names.emplace_back(item->d_name);
            }
        }
        closedir(dir);
        // A snapshot in name order: deleting entries while listing them is safe and the order is stable.
        std::sort(names.begin(), names.end(), CaseLess);
        for (const std::string& name : names) {
            WIN32_FIND_DATAA entry;
            if (FillEntry(folder, name, entry)) {
                state.m_entries.push_back(entry);
            }
        }
    }
    if (state.m_entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *aData = state.m_entries[0];
    state.m_next = 1;
    CKwFindTable& table = FindTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    for (;;) {
        uint32_t id = kFindIdBase + table.m_next;
        table.m_next = (table.m_next + 1) % kFindIdSpan;
        if (table.m_finds.find(id) == table.m_finds.end()) {
            table.m_finds.emplace(id, std::move(state));
            return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
        }
    }
}

BOOL FindNextFileA(HANDLE aFind, LPWIN32_FIND_DATAA aData)
{
    CKwFindTable& table = FindTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    auto it = table.m_finds.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(aFind)));
    if (reinterpret_cast<uintptr_t>(aFind) > 0xFFFFFFFFu || it == table.m_finds.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (aData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwFindState& state = it->second;
    if (state.m_next >= state.m_entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *aData = state.m_entries[state.m_next++];
    return TRUE;
}

BOOL FindClose(HANDLE aFind)
{
    CKwFindTable& table = FindTable();
    std::lock_guard<std::mutex> guard(table.m_lock);
    auto it = table.m_finds.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(aFind)));
    if (reinterpret_cast<uintptr_t>(aFind) > 0xFFFFFFFFu || it == table.m_finds.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    table.m_finds.erase(it);
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD aBufferLength, LPSTR aBuffer)
{
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) == nullptr) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    return CopyOut(KwPlatformFromNativePath(buffer), aBuffer, aBufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR aPath)
{
    if (aPath == nullptr || *aPath == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string native = KwPlatformToNativePath(aPath);
    if (chdir(native.c_str()) != 0) {
        return FailFromErrno(native);
    }
    return TRUE;
}

DWORD GetTempPathA(DWORD aBufferLength, LPSTR aBuffer)
{
    std::string temp = StripTrailingSlash(EnvOr("TMPDIR", "/tmp"));
    std::string windows = KwPlatformFromNativePath(temp.c_str());
    if (windows.empty() || windows.back() != '\\') {
        windows += '\\';
    }
    return CopyOut(windows, aBuffer, aBufferLength);
}

UINT GetWindowsDirectoryA(LPSTR aBuffer, UINT aSize)
{
    return CopyOut(EnvOr("KW_WINDOWS_DIR", "C:\\Windows"), aBuffer, aSize);
}

DWORD GetModuleFileNameA(HMODULE aModule, LPSTR aFileName, DWORD aSize)
{
    std::string native = aModule == nullptr ? KwPlatformProgramPath() : KwPlatformModulePath(aModule);
    if (native.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string windows = native[0] == '/' ? KwPlatformFromNativePath(native.c_str()) : native;
    if (aFileName == nullptr || aSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (windows.size() >= aSize) {
        memcpy(aFileName, windows.data(), aSize - 1);
        aFileName[aSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return aSize;
    }
    memcpy(aFileName, windows.c_str(), windows.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(windows.size());
}

BOOL SHGetSpecialFolderPathA(HWND aOwner, LPSTR aPath, int aFolder, BOOL aCreate)
{
    (void)aOwner;
    if (aPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool create = aCreate != FALSE || (aFolder & CSIDL_FLAG_CREATE) != 0;
    std::string native;
    std::string windows; // set for kinds that are given in Windows form
    switch (aFolder & 0xFF) {
    case CSIDL_APPDATA:
        native = EnvOr("KW_APPDATA_DIR", XdgOr("XDG_CONFIG_HOME", "/.config"));
        break;
    case CSIDL_LOCAL_APPDATA:
        native = EnvOr("KW_LOCAL_APPDATA_DIR", XdgOr("XDG_DATA_HOME", "/.local/share"));
        break;
    case CSIDL_COMMON_APPDATA:
        native = EnvOr("KW_COMMON_APPDATA_DIR", EnvOr("KW_LOCAL_APPDATA_DIR", XdgOr("XDG_DATA_HOME", "/.local/share")));
        break;
    case CSIDL_INTERNET_CACHE:
        native = EnvOr("KW_CACHE_DIR", XdgOr("XDG_CACHE_HOME", "/.cache"));
        break;
    case CSIDL_PERSONAL:
        native = EnvOr("KW_DOCUMENTS_DIR", HomeFolder() + "/Documents");
        break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        native = EnvOr("KW_DESKTOP_DIR", HomeFolder() + "/Desktop");
        break;
    case CSIDL_PROFILE:
        native = HomeFolder();
        break;
    case CSIDL_WINDOWS:
        windows = EnvOr("KW_WINDOWS_DIR", "C:\\Windows");
        break;
    case CSIDL_SYSTEM:
        windows = EnvOr("KW_WINDOWS_DIR", "C:\\Windows") + "\\system32";
        break;
    case CSIDL_PROGRAM_FILES: {
        std::string program = KwPlatformProgramPath();
        size_t slash = program.find_last_of('/');
        native = slash == std::string::npos ? std::string(".") : program.substr(0, slash == 0 ? 1 : slash);
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (windows.empty()) {
        native = StripTrailingSlash(CollapseSeparators(native));
        windows = KwPlatformFromNativePath(native.c_str());
    } else {
        native = StripTrailingSlash(KwPlatformToNativePath(windows.c_str()));
    }
    struct stat st
    {};
    bool exists = stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!exists && !(create && MakeFolders(native))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (windows.size() >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(aPath, windows.c_str(), windows.size() + 1);
    return TRUE;
}

BOOL GetComputerNameA(LPSTR aBuffer, LPDWORD aSize)
{
    if (aSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    const char* configured = getenv("KW_COMPUTER_NAME");
    if (configured != nullptr && *configured != '\0') {
        name = configured;
    } else {
        char host[256] = {};
        if (gethostname(host, sizeof(host) - 1) != 0) {
            strcpy(host, "LOCALHOST");
        }
        name = host;
        size_t dot = name.find('.');
        if (dot != std::string::npos) {
            name.resize(dot);
        }
        for (char& c : name) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
    }
    if (name.size() > MAX_COMPUTERNAME_LENGTH) {
        name.resize(MAX_COMPUTERNAME_LENGTH);
    }
    if (aBuffer == nullptr || *aSize < name.size() + 1) {
        *aSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(aBuffer, name.c_str(), name.size() + 1);
    *aSize = static_cast<DWORD>(name.size());
    return TRUE;
}

HANDLE CreateFileA(LPCSTR aFileName, DWORD aDesiredAccess, DWORD aShareMode, LPSECURITY_ATTRIBUTES aSecurity,
                   DWORD aCreationDisposition, DWORD aFlagsAndAttributes, HANDLE aTemplateFile)
{
    (void)aShareMode;
    (void)aSecurity;
    (void)aTemplateFile;
    if (aFileName == nullptr || *aFileName == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool read = (aDesiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
    bool write = (aDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    bool appendOnly = !write && (aDesiredAccess & FILE_APPEND_DATA) != 0;
    write = write || appendOnly;
    int flags = O_CLOEXEC | (read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
    if (appendOnly) {
        flags |= O_APPEND;
    }
    switch (aCreationDisposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) == O_RDONLY) {
        flags = (flags & ~O_ACCMODE) | O_RDWR; // Windows truncates whatever the access asked
    }
    std::string native = KwPlatformToNativePath(aFileName);
    struct stat before
    {};
    bool existed = stat(native.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        if ((aFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0 || write) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        flags = O_RDONLY | O_CLOEXEC | O_DIRECTORY;
    }
    mode_t mode = (aFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    int fd = open(native.c_str(), flags, mode);
    if (fd < 0) {
        if (errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        FailFromErrno(native);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<CKwFileHandle>();
    file->m_fd = fd;
    if ((aFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0) {
        file->m_deleteOnClose = native;
    }
    HANDLE handle = KwPlatformHandleInsert(file, KwPlatformHandleKindFile);
    if (handle == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    bool reportExisting = existed && (aCreationDisposition == CREATE_ALWAYS || aCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE aFile, LPVOID aBuffer, DWORD aToRead, LPDWORD aRead, LPOVERLAPPED aOverlapped)
{
    return Transfer(aFile, static_cast<char*>(aBuffer), aToRead, aRead, aOverlapped, EKwTransfer::Read);
}

BOOL WriteFile(HANDLE aFile, LPCVOID aBuffer, DWORD aToWrite, LPDWORD aWritten, LPOVERLAPPED aOverlapped)
{
    // The buffer is only read from on this path.
    return Transfer(aFile, static_cast<char*>(const_cast<void*>(aBuffer)), aToWrite, aWritten, aOverlapped,
                    EKwTransfer::Write);
}

DWORD SetFilePointer(HANDLE aFile, LONG aDistanceLow, LONG* aDistanceHigh, DWORD aMoveMethod)
{
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    if (!file) {
        return INVALID_SET_FILE_POINTER;
    }
    LONGLONG distance = aDistanceHigh != nullptr
                            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*aDistanceHigh)) << 32) |
                                                    static_cast<DWORD>(aDistanceLow))
                            : static_cast<LONGLONG>(aDistanceLow);
    LONGLONG position = 0;
    if (!Seek(file->m_fd, distance, aMoveMethod, position)) {
        return INVALID_SET_FILE_POINTER;
    }
    if (aDistanceHigh != nullptr) {
        *aDistanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    } else if (position > 0xFFFFFFFELL) {
        // The result does not fit the one return value: Win32 fails such a call.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    SetLastError(ERROR_SUCCESS); // INVALID_SET_FILE_POINTER can be a real low half with a high half
    return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE aFile, LARGE_INTEGER aDistance, LARGE_INTEGER* aNewPosition, DWORD aMoveMethod)
{
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    if (!file) {
        return FALSE;
    }
    LONGLONG position = 0;
    if (!Seek(file->m_fd, aDistance.QuadPart, aMoveMethod, position)) {
        return FALSE;
    }
    if (aNewPosition != nullptr) {
        aNewPosition->QuadPart = position;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE aFile, LPDWORD aFileSizeHigh)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(aFile, &size)) {
        return INVALID_FILE_SIZE;
    }
    if (aFileSizeHigh != nullptr) {
        *aFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL GetFileSizeEx(HANDLE aFile, LARGE_INTEGER* aFileSize)
{
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    if (!file) {
        return FALSE;
    }
    struct stat st
    {};
    if (aFileSize == nullptr || fstat(file->m_fd, &st) != 0) {
        SetLastError(aFileSize == nullptr ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
        return FALSE;
    }
    aFileSize->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
    return TRUE;
}

BOOL GetFileTime(HANDLE aFile, LPFILETIME aCreation, LPFILETIME aLastAccess, LPFILETIME aLastWrite)
{
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    if (!file) {
        return FALSE;
    }
    struct stat st
    {};
    if (fstat(file->m_fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    if (aCreation != nullptr) {
        ToFileTime(st.st_ctim, *aCreation);
    }
    if (aLastAccess != nullptr) {
        ToFileTime(st.st_atim, *aLastAccess);
    }
    if (aLastWrite != nullptr) {
        ToFileTime(st.st_mtim, *aLastWrite);
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE aFile)
{
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    if (!file) {
        return FALSE;
    }
    if (fsync(file->m_fd) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL SetEndOfFile(HANDLE aFile)
{
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    if (!file) {
        return FALSE;
    }
    off_t position = lseek(file->m_fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->m_fd, position) != 0) {
        SetLastError(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR aPath, DWORD aAttributes)
{
    if (!NamesAPath(aPath)) {
        return FALSE;
    }
    std::string native = StripTrailingSlash(KwPlatformToNativePath(aPath));
    struct stat st
    {};
    if (stat(native.c_str(), &st) != 0) {
        return FailFromErrno(native);
    }
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (aAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? (mode & ~0222) : (mode | S_IWUSR);
    if (wanted != mode && chmod(native.c_str(), wanted) != 0) {
        return FailFromErrno(native);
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
            FailFromErrno(native);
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
        return FailFromErrno(native);
    }
    ULONGLONG unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    if (aFreeToCaller != nullptr) {
        aFreeToCaller->QuadPart = static_cast<ULONGLONG>(fs.f_bavail) * unit;
    }
    if (aTotal != nullptr) {
        aTotal->QuadPart = static_cast<ULONGLONG>(fs.f_blocks) * unit;
    }
    if (aTotalFree != nullptr) {
        aTotalFree->QuadPart = static_cast<ULONGLONG>(fs.f_bfree) * unit;
    }
    return TRUE;
}

DWORD GetLogicalDrives()
{
    DWORD drives = 1u << 2;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name = std::string("KW_DRIVE_") + letter + "_ROOT";
        const char* value = getenv(name.c_str());
        if (value != nullptr && *value != '\0') {
            drives |= 1u << (letter - 'A');
        }
    }
    return drives;
}

UINT GetDriveTypeA(LPCSTR aRootPath)
{
    std::string native = ".";
    if (aRootPath != nullptr) {
        if (!(isalpha(static_cast<unsigned char>(aRootPath[0])) && aRootPath[1] == ':')) {
            return DRIVE_NO_ROOT_DIR;
        }
        native = DriveRoot(aRootPath[0]);
    }
    struct stat st
    {};
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

UINT GetSystemDirectoryA(LPSTR aBuffer, UINT aSize)
{
    return CopyOut(EnvOr("KW_WINDOWS_DIR", "C:\\Windows") + "\\system32", aBuffer, aSize);
}

BOOL GetUserNameA(LPSTR aBuffer, LPDWORD aSize)
{
    if (aSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = EnvOr("KW_USER_NAME", std::string());
    if (name.empty()) {
        struct passwd pw
        {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
            pw.pw_name != nullptr) {
            name = pw.pw_name;
        } else {
            name = EnvOr("USER", "user");
        }
    }
    if (aBuffer == nullptr || *aSize < name.size() + 1) {
        *aSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(aBuffer, name.c_str(), name.size() + 1);
    *aSize = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

} // extern "C"

std::string KwPlatformProgramPath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return std::string();
    }
    buffer[n] = '\0';
    return buffer;
}
