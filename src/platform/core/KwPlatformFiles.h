#pragma once
// Files and folders with Windows-form paths.
//
// Path mapping (KwPlatformToNativePath), used by every call of this header:
//   - '\' becomes '/', and runs of separators collapse to one;
//   - a drive "C:" (any case) becomes the drive root: env KW_DRIVE_ROOT, default "/"; another letter X maps to
//     env KW_DRIVE_X_ROOT, else to "<KW_DRIVE_ROOT>/x"; "C:" without a separator behind it is the root too;
//   - a path starting with a separator and no drive ("\tmp\a") is a native absolute path ("/tmp/a");
//   - a relative path stays relative to the current folder.
// KwPlatformFromNativePath goes back: a path inside the drive root gets "C:" in front, another absolute one keeps
// its leading '\' without a drive; '/' becomes '\'. Results of this header (current folder, module file name,
// special folders, temp path) are in Windows form.
//
// Names are compared as Linux does (case matters), except in FindFirstFileA patterns, which ignore ASCII case as
// Windows does. Symbolic links are reported with FILE_ATTRIBUTE_REPARSE_POINT; RemoveDirectoryA and DeleteFileA on
// a link remove the link, never what it points to.
// All calls may come from any thread; the current folder is process-wide.
#include <cstdio>
#include <string>

#include "KwPlatformModules.h" // GetModuleHandleA
#include "KwPlatformThreads.h" // CloseHandle of file handles
#include "KwPlatformTypes.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u // names starting with '.'
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u // a regular file with none of the others
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u // a symbolic link
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Special folders (SHGetSpecialFolderPathA).
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_CREATE 0x8000

#define MAX_COMPUTERNAME_LENGTH 15

// CreateFileA
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_ALL 0x10000000u
#define FILE_APPEND_DATA 0x00000004u // with no GENERIC_WRITE: every write goes to the end
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

// GetDriveTypeA
#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

// Only the offset fields are used: I/O is always synchronous here. When hEvent is set it is signalled at the end.
struct OVERLAPPED
{
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh; // bytes moved
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

struct WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime; // the status-change time: Linux keeps no creation time
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14]; // always empty
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA* PWIN32_FIND_DATAA;

// Windows-form path -> Linux path, and back (rules above). A null argument gives "".
KW_PLATFORM_EXPORT std::string KwPlatformToNativePath(const char* aWindowsPath);
// Test: GetDiskFreeSpaceEx of the folder (a Windows-form path, as the call is given it) answers aFreeBytes for both
// free counts instead of measuring (a full disk without filling one); a negative value removes the override.
KW_PLATFORM_EXPORT void KwPlatformSetDiskFreeSpace(const char* aFolder, LONGLONG aFreeBytes);
KW_PLATFORM_EXPORT std::string KwPlatformFromNativePath(const char* aNativePath);

// fopen with a Windows-form path. Modes as fopen ("r", "w", "a", "+", "b", "x" with "w"), plus:
//   't' text mode as on Windows: every "\n" written becomes "\r\n" in the file, and "\r\n" read comes back as
//       "\n" (a lone '\r' stays). The stream is unbuffered so that ftell and fseek count the bytes in the file
//       (with the CRs), as Windows text streams do; a caller that wants fewer writes gathers its text first.
//   no 't' (with or without 'b'): the bytes are written and read as they are (binary). Unlike Windows, no letter
//       does not mean text.
// New files get mode 0666 less the umask. Returns NULL with errno and the last error set on failure; close with
// fclose.
KW_PLATFORM_EXPORT FILE* KwPlatformFopen(const char* aPath, const char* aMode);

// A private binary file for reading and writing, started empty ("w+b" for a file only this user's programs
// write, such as a log): a new one is created exclusively with mode 0600; an existing one is taken only when it
// is a plain file of this user with no other link to it, then emptied. A symbolic link in the last place, a
// folder, a device or a file with a second name is refused (NULL, ERROR_ACCESS_DENIED or the open's error),
// so a planted name never redirects the writes.
KW_PLATFORM_EXPORT FILE* KwPlatformFopenPrivate(const char* aPath);

// The last error the file calls give for an errno value (ENOSPC: ERROR_DISK_FULL, ...; 0 for 0), for a caller that
// uses the run time's streams directly.
KW_PLATFORM_EXPORT DWORD KwPlatformFileErrorFromErrno(int aErrno);

// A folder only this user's programs use, such as a log folder in the shared temporary folder: a missing one is
// created with mode 0700; an existing one is taken only when it is a real folder (no symbolic link in the last
// place) owned by this user with mode 0700. Anything else is refused (FALSE, ERROR_ACCESS_DENIED or the creation's
// error), so a name planted by another user never receives the files.
KW_PLATFORM_EXPORT BOOL KwPlatformTakePrivateFolder(const char* aPath);
// A new folder "<aPrefix>" followed by six unique characters, mode 0700; its path (Windows form) in aPath, which
// holds aSize characters. FALSE with the last error set when none could be made.
KW_PLATFORM_EXPORT BOOL KwPlatformMakeUniqueFolder(const char* aPrefix, char* aPath, DWORD aSize);

extern "C" {
// Folders are created with mode 0700 (per-user: nothing here is shared with other users).
// FALSE with ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when the parent is missing.
KW_PLATFORM_EXPORT BOOL CreateDirectoryA(LPCSTR aPath, LPSECURITY_ATTRIBUTES aSecurity);
KW_PLATFORM_EXPORT BOOL RemoveDirectoryA(LPCSTR aPath); // empty folders only (ERROR_DIR_NOT_EMPTY)
KW_PLATFORM_EXPORT BOOL DeleteFileA(LPCSTR aPath); // not a folder (ERROR_ACCESS_DENIED as on Windows)
// Fails with ERROR_ALREADY_EXISTS when the target exists (Windows MoveFile never replaces).
KW_PLATFORM_EXPORT BOOL MoveFileA(LPCSTR aExisting, LPCSTR aNew);
// Copies the bytes and the permission bits; with aFailIfExists an existing target fails with ERROR_FILE_EXISTS.
KW_PLATFORM_EXPORT BOOL CopyFileA(LPCSTR aExisting, LPCSTR aNew, BOOL aFailIfExists);
KW_PLATFORM_EXPORT DWORD GetFileAttributesA(LPCSTR aPath); // INVALID_FILE_ATTRIBUTES when absent

// Pattern: a folder and a last component with '*' (any run) and '?' (one character), e.g. "C:\logs\*_info_*".
// "*" and "*.*" match every name; "." and ".." are listed when the pattern matches them, as on Windows.
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches (ERROR_PATH_NOT_FOUND: no such folder).
// FindNextFileA gives FALSE with ERROR_NO_MORE_FILES at the end. Handles are ids of their own; close with FindClose.
KW_PLATFORM_EXPORT HANDLE FindFirstFileA(LPCSTR aPattern, LPWIN32_FIND_DATAA aData);
KW_PLATFORM_EXPORT BOOL FindNextFileA(HANDLE aFind, LPWIN32_FIND_DATAA aData);
KW_PLATFORM_EXPORT BOOL FindClose(HANDLE aFind);

// File handles: ids in the handle table of KwPlatformThreads.h, closed with CloseHandle. Sharing modes are accepted
// and not enforced (Linux has no mandatory sharing). CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed and
// set ERROR_ALREADY_EXISTS; otherwise a success sets ERROR_SUCCESS. A folder cannot be opened (ERROR_ACCESS_DENIED)
// unless FILE_FLAG_BACKUP_SEMANTICS is given. FILE_FLAG_DELETE_ON_CLOSE removes the name at the last CloseHandle.
// New files get mode 0666 less the umask (0444 less the umask with FILE_ATTRIBUTE_READONLY).
// INVALID_HANDLE_VALUE on failure.
KW_PLATFORM_EXPORT HANDLE CreateFileA(LPCSTR aFileName, DWORD aDesiredAccess, DWORD aShareMode,
                                      LPSECURITY_ATTRIBUTES aSecurity, DWORD aCreationDisposition,
                                      DWORD aFlagsAndAttributes, HANDLE aTemplateFile);
// A read at the end of the file succeeds with 0 bytes. With aOverlapped the transfer is at its offset (and leaves
// the file pointer alone).
KW_PLATFORM_EXPORT BOOL ReadFile(HANDLE aFile, LPVOID aBuffer, DWORD aToRead, LPDWORD aRead, LPOVERLAPPED aOverlapped);
KW_PLATFORM_EXPORT BOOL WriteFile(HANDLE aFile, LPCVOID aBuffer, DWORD aToWrite, LPDWORD aWritten,
                                  LPOVERLAPPED aOverlapped);
// Distance is (*aDistanceHigh << 32 | aDistanceLow) when aDistanceHigh is given, else aDistanceLow sign-extended.
// Returns the low half of the new position (high half in *aDistanceHigh); INVALID_SET_FILE_POINTER and a last error
// other than ERROR_SUCCESS on failure (ERROR_NEGATIVE_SEEK before the start).
KW_PLATFORM_EXPORT DWORD SetFilePointer(HANDLE aFile, LONG aDistanceLow, LONG* aDistanceHigh, DWORD aMoveMethod);
KW_PLATFORM_EXPORT BOOL SetFilePointerEx(HANDLE aFile, LARGE_INTEGER aDistance, LARGE_INTEGER* aNewPosition,
                                         DWORD aMoveMethod);
KW_PLATFORM_EXPORT DWORD GetFileSize(HANDLE aFile, LPDWORD aFileSizeHigh); // INVALID_FILE_SIZE on failure
KW_PLATFORM_EXPORT BOOL GetFileSizeEx(HANDLE aFile, LARGE_INTEGER* aFileSize);
KW_PLATFORM_EXPORT BOOL GetFileTime(HANDLE aFile, LPFILETIME aCreation, LPFILETIME aLastAccess, LPFILETIME aLastWrite);
KW_PLATFORM_EXPORT BOOL FlushFileBuffers(HANDLE aFile);
KW_PLATFORM_EXPORT BOOL SetEndOfFile(HANDLE aFile); // cuts or extends the file at the file pointer

// Only FILE_ATTRIBUTE_READONLY has an effect (the owner's write permission); the other bits are accepted.
KW_PLATFORM_EXPORT BOOL SetFileAttributesA(LPCSTR aPath, DWORD aAttributes);
// "<path>\<up to 3 prefix characters><hex>.tmp". aUnique 0: a free name is found and the file created empty
// (exclusively); otherwise the name is only built. Returns the number used, 0 on failure. aTempFileName holds
// MAX_PATH characters.
KW_PLATFORM_EXPORT UINT GetTempFileNameA(LPCSTR aPathName, LPCSTR aPrefix, UINT aUnique, LPSTR aTempFileName);
// Sizes of the file system holding the folder (NULL: the current folder). Any output may be NULL.
KW_PLATFORM_EXPORT BOOL GetDiskFreeSpaceExA(LPCSTR aDirectory, ULARGE_INTEGER* aFreeToCaller, ULARGE_INTEGER* aTotal,
                                            ULARGE_INTEGER* aTotalFree);
KW_PLATFORM_EXPORT BOOL GetDiskFreeSpaceExW(LPCWSTR aDirectory, ULARGE_INTEGER* aFreeToCaller, ULARGE_INTEGER* aTotal,
                                            ULARGE_INTEGER* aTotalFree);
// Bit 2 (C:) always, and the bit of every letter X with env KW_DRIVE_X_ROOT.
KW_PLATFORM_EXPORT DWORD GetLogicalDrives();
// DRIVE_FIXED for a drive whose root folder exists ("C:\", "C:", NULL = the current folder's), DRIVE_NO_ROOT_DIR else.
KW_PLATFORM_EXPORT UINT GetDriveTypeA(LPCSTR aRootPath);

// Buffer-length rules as Win32: success returns the characters written without the NUL; a buffer too small
// returns the size needed with the NUL and writes nothing.
KW_PLATFORM_EXPORT DWORD GetCurrentDirectoryA(DWORD aBufferLength, LPSTR aBuffer);
KW_PLATFORM_EXPORT BOOL SetCurrentDirectoryA(LPCSTR aPath);
KW_PLATFORM_EXPORT DWORD GetTempPathA(DWORD aBufferLength, LPSTR aBuffer); // env TMPDIR or /tmp, ends with '\'
// env KW_WINDOWS_DIR (Windows form) or "C:\Windows" (inside the drive root; need not exist).
KW_PLATFORM_EXPORT UINT GetWindowsDirectoryA(LPSTR aBuffer, UINT aSize);
KW_PLATFORM_EXPORT UINT GetSystemDirectoryA(LPSTR aBuffer, UINT aSize); // the Windows folder + "\system32"

// NULL -> the program (/proc/self/exe); a module handle from LoadLibraryA/GetModuleHandleA -> that library's file.
// Windows form, e.g. "C:\work\build\bin\confhost". A buffer too small gets the path cut to aSize - 1 characters
// and a NUL, returns aSize and sets ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown handle.
KW_PLATFORM_EXPORT DWORD GetModuleFileNameA(HMODULE aModule, LPSTR aFileName, DWORD aSize);

// Per-user folders, Windows form, no trailing separator. Overrides (Linux paths) first, then XDG:
//   CSIDL_APPDATA         KW_APPDATA_DIR        else $XDG_CONFIG_HOME, else $HOME/.config
//   CSIDL_LOCAL_APPDATA   KW_LOCAL_APPDATA_DIR  else $XDG_DATA_HOME, else $HOME/.local/share
//   CSIDL_COMMON_APPDATA  KW_COMMON_APPDATA_DIR else as CSIDL_LOCAL_APPDATA (kept per user)
//   CSIDL_INTERNET_CACHE  KW_CACHE_DIR          else $XDG_CACHE_HOME, else $HOME/.cache
//   CSIDL_PERSONAL        KW_DOCUMENTS_DIR      else $HOME/Documents
//   CSIDL_DESKTOP(DIRECTORY) KW_DESKTOP_DIR     else $HOME/Desktop
//   CSIDL_PROFILE         $HOME
//   CSIDL_WINDOWS, CSIDL_SYSTEM: GetWindowsDirectoryA (and "\system32"); CSIDL_PROGRAM_FILES: the program's folder.
// aCreate (or CSIDL_FLAG_CREATE) creates a missing folder with mode 0700. FALSE when the folder does not exist
// and is not created, or the kind is unknown. aPath holds MAX_PATH characters.
KW_PLATFORM_EXPORT BOOL SHGetSpecialFolderPathA(HWND aOwner, LPSTR aPath, int aFolder, BOOL aCreate);

// env KW_COMPUTER_NAME, else the host name up to its first '.', upper case, cut to 15 characters.
// *aSize in: buffer size; out: length without NUL, or the size needed (ERROR_BUFFER_OVERFLOW).
KW_PLATFORM_EXPORT BOOL GetComputerNameA(LPSTR aBuffer, LPDWORD aSize);
// env KW_USER_NAME, else the login name of the user. *aSize in: buffer size; out: length WITH the NUL (as Win32),
// or the size needed (ERROR_INSUFFICIENT_BUFFER).
KW_PLATFORM_EXPORT BOOL GetUserNameA(LPSTR aBuffer, LPDWORD aSize);
}

inline DWORD GetModuleFileName(HMODULE aModule, LPSTR aFileName, DWORD aSize)
{
    return GetModuleFileNameA(aModule, aFileName, aSize);
}
inline DWORD GetCurrentDirectory(DWORD aBufferLength, LPSTR aBuffer)
{
    return GetCurrentDirectoryA(aBufferLength, aBuffer);
}
inline BOOL SHGetSpecialFolderPath(HWND aOwner, LPSTR aPath, int aFolder, BOOL aCreate)
{
    return SHGetSpecialFolderPathA(aOwner, aPath, aFolder, aCreate);
}
inline BOOL CreateDirectory(LPCSTR aPath, LPSECURITY_ATTRIBUTES aSecurity)
{
    return CreateDirectoryA(aPath, aSecurity);
}
inline BOOL DeleteFile(LPCSTR aPath)
{
    return DeleteFileA(aPath);
}
inline HANDLE FindFirstFile(LPCSTR aPattern, LPWIN32_FIND_DATAA aData)
{
    return FindFirstFileA(aPattern, aData);
}
inline BOOL FindNextFile(HANDLE aFind, LPWIN32_FIND_DATAA aData)
{
    return FindNextFileA(aFind, aData);
}
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
