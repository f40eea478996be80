#pragma once
// File mappings and named shared memory, and views of them.
//
// A mapping object is a handle of the table of KwPlatformThreads.h (closed with CloseHandle); a view keeps its
// object alive until it is unmapped, as on Win32. Names are shared within this process only (as the names of
// events): a second CreateFileMappingA of a name that lives gives the same memory and ERROR_ALREADY_EXISTS. Named
// memory without a file is anonymous memory of the process, zero-filled.
// Offsets of views must be multiples of the allocation granularity (GetSystemInfo; 64 KiB).
#include "KwPlatformTypes.h"
#include "KwPlatformVirtualMemory.h" // PAGE_...

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

constexpr int KwPlatformHandleKindMapping = 101;

extern "C" {
// On a file (aFile open with read access, and write access for PAGE_READWRITE) or, with INVALID_HANDLE_VALUE, on
// memory of the given size (a name is optional). A maximum of 0 takes the file's size; a maximum beyond the size of
// a file opened for writing grows the file to it (PAGE_READWRITE only). NULL with the last error on failure:
// ERROR_FILE_INVALID for an empty file with maximum 0 or named memory of size 0, ERROR_ACCESS_DENIED for access
// the file handle does not have, ERROR_INVALID_HANDLE for a name used by another kind of object.
KW_PLATFORM_EXPORT HANDLE CreateFileMappingA(HANDLE aFile, LPSECURITY_ATTRIBUTES aAttributes, DWORD aProtect,
                                             DWORD aMaximumSizeHigh, DWORD aMaximumSizeLow, LPCSTR aName);
// A new handle to a named mapping of this process; NULL with ERROR_FILE_NOT_FOUND when none has the name.
KW_PLATFORM_EXPORT HANDLE OpenFileMappingA(DWORD aDesiredAccess, BOOL aInheritHandle, LPCSTR aName);
// aBytes 0 maps from the offset to the end of the mapping. NULL with ERROR_ACCESS_DENIED for write access to a
// read-only mapping or a range beyond the mapping, ERROR_MAPPED_ALIGNMENT for an offset off the granularity.
KW_PLATFORM_EXPORT LPVOID MapViewOfFile(HANDLE aMapping, DWORD aDesiredAccess, DWORD aOffsetHigh, DWORD aOffsetLow,
                                        SIZE_T aBytes);
// The address is a hint only: views go where the system puts them.
KW_PLATFORM_EXPORT LPVOID MapViewOfFileEx(HANDLE aMapping, DWORD aDesiredAccess, DWORD aOffsetHigh, DWORD aOffsetLow,
                                          SIZE_T aBytes, LPVOID aBaseAddress);
// FALSE with ERROR_INVALID_ADDRESS for an address that is no view's base.
KW_PLATFORM_EXPORT BOOL UnmapViewOfFile(LPCVOID aBaseAddress);
}

// Test hook: the next aFailures calls of MapViewOfFile(Ex) on this thread fail with ERROR_NOT_ENOUGH_MEMORY after
// aSucceedFirst more succeed (-1 ends it).
KW_PLATFORM_EXPORT void KwPlatformMapViewFailForTesting(int aSucceedFirst, int aFailures = 1);
