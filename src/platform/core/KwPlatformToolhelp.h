#pragma once
// The tool-help process snapshot over /proc: the running processes of this user (processes of other users are left
// out, as a user without rights could not open them anyway), each with its id, its parent's id, its thread count
// and its image name (the file name of its program; the kernel's short name when the program cannot be read).
#include "KwPlatformProcess.h"
#include "KwPlatformTypes.h"

#define TH32CS_SNAPPROCESS 0x00000002u

// Handle-table kind of a snapshot handle (KwPlatformThreads.h).
constexpr int KwPlatformHandleKindSnapshot = 101;

struct PROCESSENTRY32
{
    DWORD dwSize; // set by the caller to sizeof(PROCESSENTRY32)
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];
};
typedef PROCESSENTRY32* LPPROCESSENTRY32;

extern "C" {
// TH32CS_SNAPPROCESS only (the process id argument is not used for it); INVALID_HANDLE_VALUE with
// ERROR_INVALID_PARAMETER for other flags. Close with CloseHandle.
KW_PLATFORM_EXPORT HANDLE CreateToolhelp32Snapshot(DWORD aFlags, DWORD aProcessId);
// The first and the next process of the snapshot, in ascending id order. FALSE with ERROR_NO_MORE_FILES at the end,
// ERROR_BAD_LENGTH when dwSize is smaller than the record, ERROR_INVALID_HANDLE for another handle.
KW_PLATFORM_EXPORT BOOL Process32First(HANDLE aSnapshot, LPPROCESSENTRY32 aEntry);
KW_PLATFORM_EXPORT BOOL Process32Next(HANDLE aSnapshot, LPPROCESSENTRY32 aEntry);
}
