#pragma once
// What the file calls' sibling files share inside kwplatform (not exported): path mapping helpers, the errno mapping
// and the Win32 buffer rules. KwPlatformFiles.cpp holds them.
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "KwPlatformFiles.h"

// The variable's value, or aDefault when it is unset or empty.
std::string KwFilesEnvOr(const char* aName, const std::string& aDefault);
std::string KwFilesCollapseSeparators(const std::string& aPath);
std::string KwFilesStripTrailingSlash(std::string aPath);
// The native folder a drive letter maps to (KW_DRIVE_ROOT for C:, KW_DRIVE_<X>_ROOT or a folder below it for others).
std::string KwFilesDriveRoot(char aLetter);
std::string KwFilesBaseName(const std::string& aNative);

DWORD KwFilesErrorFromErrno(int aErrno);
// Last error from errno, telling a missing folder on the way from a missing last component; gives FALSE.
BOOL KwFilesFailFromErrno(const std::string& aNative);
// False, with ERROR_PATH_NOT_FOUND, for a missing or empty path.
bool KwFilesNamesAPath(LPCSTR aPath);

// Copies a text into a caller buffer with the Win32 length rules: the length written without the NUL, or the size
// needed with the NUL when the buffer is too small (nothing written then).
DWORD KwFilesCopyOut(const std::string& aText, LPSTR aBuffer, DWORD aSize);
void KwFilesToFileTime(const timespec& aTime, FILETIME& aFileTime);
// Attributes of the entry itself (a link is not followed, only asked whether it points to a folder).
DWORD KwFilesAttributesOf(const std::string& aNative, const std::string& aName, const struct stat& aStat);
// Writes everything, going on after EINTR and short writes.
bool KwFilesWriteAll(int aFd, const char* aData, size_t aSize);

// True, with ERROR_SHARING_VIOLATION, when a handle of this process holds the regular file at aNative without
// granting aShare (FILE_SHARE_WRITE for a writer, FILE_SHARE_DELETE for a delete or rename).
bool KwFilesHeldWithout(const std::string& aNative, DWORD aShare);

// The descriptor of a file handle (owned by the handle), -1 with ERROR_INVALID_HANDLE for another handle.
int KwFilesDescriptorOf(HANDLE aFile);

// Native path of the running program ("/proc/self/exe" resolved); empty when it cannot be read.
std::string KwPlatformProgramPath();
