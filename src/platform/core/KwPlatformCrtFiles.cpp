/*
 * Implements the C run time's find, folder and delete calls and _wfopen over the platform's
 * Win32-style file functions and POSIX. The find family passes the FindFirstFileA handle through
 * as an integer and converts each result with FromFindData, so a handle from _findfirst has to go
 * back to _findclose. The path calls map the name to its native form first.
 */
#include "KwPlatformCrtFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"

namespace {

// Converts 100 ns units to whole seconds, rounding down: 15,000,000 units past the epoch give 1.
// Earlier times give 0, as the unsigned subtraction would wrap.
time_t ToTime(const FILETIME& aTime)
{
    constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL; // 1970-01-01 in 100 ns units since 1601
    ULONGLONG value = (static_cast<ULONGLONG>(aTime.dwHighDateTime) << 32) | aTime.dwLowDateTime;
    return value < kUnixEpoch ? 0 : static_cast<time_t>((value - kUnixEpoch) / 10000000ULL);
}

void FromFindData(const WIN32_FIND_DATAA& aFound, _finddata_t& aData)
{
    std::memset(&aData, 0, sizeof(aData));
    DWORD attributes = aFound.dwFileAttributes;
    // A link is reported by what it is, never by what it points to.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        attributes &= ~FILE_ATTRIBUTE_DIRECTORY;
    }
    // The _A_ bits have the same values as the Win32 attribute bits, so a mask is enough; other
    // attributes are dropped.
    aData.attrib = attributes & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH);
    aData.time_create = ToTime(aFound.ftCreationTime);
    aData.time_access = ToTime(aFound.ftLastAccessTime);
    aData.time_write = ToTime(aFound.ftLastWriteTime);
    aData.size = aFound.nFileSizeLow;
    std::memcpy(aData.name, aFound.cFileName, sizeof(aData.name));
    aData.name[sizeof(aData.name) - 1] = '\0';
}

// Native path without trailing separators: a trailing '/' would make the kernel resolve a link to a folder.
std::string NativeEntry(const char* aPath)
{
    std::string native = KwPlatformToNativePath(aPath);
    // Stops at one character so that the root "/" survives; "/tmp/a//" becomes "/tmp/a".
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

// The run time reports failure as -1 with errno.
int Result(int aRc)
{
    return aRc == 0 ? 0 : -1;
}

} // namespace

intptr_t _findfirst(const char* aPattern, _finddata_t* aData)
{
    if (aPattern == nullptr || aData == nullptr) {
        errno = EINVAL;
        return -1;
    }
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(aPattern, &found);
    if (find == INVALID_HANDLE_VALUE) {
        // Every failure of FindFirstFileA is reported as ENOENT, whatever the last error says.
        errno = ENOENT;
        return -1;
    }
    FromFindData(found, *aData);
    return reinterpret_cast<intptr_t>(find);
}

int _findnext(intptr_t aHandle, _finddata_t* aData)
{
    if (aData == nullptr) {
        errno = EINVAL;
        return -1;
    }
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(reinterpret_cast<HANDLE>(aHandle), &found)) {
        // Lets a caller's loop tell the normal end (ENOENT) from a bad handle or another failure
        // (EINVAL).
        errno = GetLastError() == ERROR_NO_MORE_FILES ? ENOENT : EINVAL;
        return -1;
    }
    FromFindData(found, *aData);
    return 0;
}

int _findclose(intptr_t aHandle)
{
    if (!FindClose(reinterpret_cast<HANDLE>(aHandle))) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

int _mkdir(const char* aPath)
{
    if (aPath == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Result(mkdir(NativeEntry(aPath).c_str(), 0700));
}

int _rmdir(const char* aPath)
{
    if (aPath == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Result(rmdir(NativeEntry(aPath).c_str()));
}

int _unlink(const char* aPath)
{
    if (aPath == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Result(unlink(NativeEntry(aPath).c_str()));
}

FILE* _wfopen(const WCHAR* aPath, const WCHAR* aMode)
{
    if (aPath == nullptr || aMode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    std::string path = KwUtf16ToUtf8(aPath, std::char_traits<char16_t>::length(aPath));
    std::string mode = KwUtf16ToUtf8(aMode, std::char_traits<char16_t>::length(aMode));
    // An empty result means empty input or text that could not be converted; both are refused
    // before fopen sees them.
    if (path.empty() || mode.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    return fopen(KwPlatformToNativePath(path.c_str()).c_str(), mode.c_str());
}
