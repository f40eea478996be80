#include "KwPlatformFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "internal/KwPlatformFilesInternal.h"
#include "internal/KwPlatformSerialInternal.h"

namespace {

// Share modes hold inside this process only: what each open handle lets others do with its file.
using CKwHolders = std::multimap<std::pair<dev_t, ino_t>, DWORD>;

std::mutex& HoldersLock()
{
    static std::mutex lock;
    return lock;
}

CKwHolders& Holders()
{
    static CKwHolders holders;
    return holders;
}

// Caller holds HoldersLock.
bool AllHoldersShare(const struct stat& aFile, DWORD aShare)
{
    auto range = Holders().equal_range({aFile.st_dev, aFile.st_ino});
    for (auto it = range.first; it != range.second; ++it) {
        if ((it->second & aShare) == 0) {
            return false;
        }
    }
    return true;
}

// An open file of CreateFileA; the descriptor closes with the last user.
struct CKwFileHandle
{
    int m_fd = -1;
    std::string m_deleteOnClose; // the name to remove at the end, if asked
    bool m_bHolds = false;
    CKwHolders::iterator m_holder;

    ~CKwFileHandle()
    {
        if (m_bHolds) {
            std::lock_guard<std::mutex> hold(HoldersLock());
            Holders().erase(m_holder);
        }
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

// Moves all aCount bytes unless a read meets the end of the file, at the overlapped offset when one is given, going on
// after EINTR and short transfers. On failure a write still reports what it moved, a read reports 0.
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
            SetLastError(KwFilesErrorFromErrno(errno));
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
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : KwFilesErrorFromErrno(errno));
        return false;
    }
    aNewPosition = result;
    return true;
}

} // namespace

bool KwFilesHeldWithout(const std::string& aNative, DWORD aShare)
{
    struct stat file
    {};
    if (lstat(aNative.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
        return false;
    }
    std::lock_guard<std::mutex> hold(HoldersLock());
    if (AllHoldersShare(file, aShare)) {
        return false;
    }
    SetLastError(ERROR_SHARING_VIOLATION);
    return true;
}

int KwFilesDescriptorOf(HANDLE aFile)
{
    std::shared_ptr<CKwFileHandle> file = FileOf(aFile);
    return file ? file->m_fd : -1;
}

extern "C" {

HANDLE CreateFileA(LPCSTR aFileName, DWORD aDesiredAccess, DWORD aShareMode, LPSECURITY_ATTRIBUTES aSecurity,
                   DWORD aCreationDisposition, DWORD aFlagsAndAttributes, HANDLE aTemplateFile)
{
    (void)aSecurity;
    (void)aTemplateFile;
    if (aFileName == nullptr || *aFileName == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (KwSerialIsPortName(aFileName)) {
        return KwSerialCreateFile(aFileName, aDesiredAccess, aCreationDisposition, aFlagsAndAttributes);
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
    // The check, the open and the record are one step, so two writers never both get in.
    std::unique_lock<std::mutex> holding(HoldersLock());
    bool writer = (flags & O_ACCMODE) != O_RDONLY; // a truncating open writes too
    if (existed && S_ISREG(before.st_mode) && writer && !AllHoldersShare(before, FILE_SHARE_WRITE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(native.c_str(), flags, mode);
    if (fd < 0) {
        if (errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        KwFilesFailFromErrno(native);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<CKwFileHandle>();
    file->m_fd = fd;
    struct stat opened
    {};
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        file->m_holder = Holders().emplace(std::make_pair(opened.st_dev, opened.st_ino), aShareMode);
        file->m_bHolds = true;
    }
    holding.unlock();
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
    BOOL portResult = FALSE;
    if (KwSerialTransfer(aFile, static_cast<char*>(aBuffer), aToRead, aRead, aOverlapped, false, &portResult)) {
        return portResult;
    }
    return Transfer(aFile, static_cast<char*>(aBuffer), aToRead, aRead, aOverlapped, EKwTransfer::Read);
}

BOOL WriteFile(HANDLE aFile, LPCVOID aBuffer, DWORD aToWrite, LPDWORD aWritten, LPOVERLAPPED aOverlapped)
{
    // The buffer is only read from on these paths.
    BOOL portResult = FALSE;
    if (KwSerialTransfer(aFile, static_cast<char*>(const_cast<void*>(aBuffer)), aToWrite, aWritten, aOverlapped, true,
                         &portResult)) {
        return portResult;
    }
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
        SetLastError(aFileSize == nullptr ? ERROR_INVALID_PARAMETER : KwFilesErrorFromErrno(errno));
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
        SetLastError(KwFilesErrorFromErrno(errno));
        return FALSE;
    }
    if (aCreation != nullptr) {
        KwFilesToFileTime(st.st_ctim, *aCreation);
    }
    if (aLastAccess != nullptr) {
        KwFilesToFileTime(st.st_atim, *aLastAccess);
    }
    if (aLastWrite != nullptr) {
        KwFilesToFileTime(st.st_mtim, *aLastWrite);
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
        SetLastError(KwFilesErrorFromErrno(errno));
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
        SetLastError(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED : KwFilesErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
