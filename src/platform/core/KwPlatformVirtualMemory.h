#pragma once
// Virtual memory with its Win32 names: whole regions reserved and committed at once, released whole, and asked
// about. A region is one anonymous mapping; the stand-in keeps a table of them, so that a query answers with the
// region's base, its allocation base and its size, and a release takes only a whole region.
//
// Supported: VirtualAlloc(address or NULL, size, MEM_RESERVE | MEM_COMMIT [| MEM_TOP_DOWN], PAGE_READWRITE) (the
// top-down hint is ignored; memory reads zero; a page-aligned address is taken exactly or the call fails with
// ERROR_INVALID_ADDRESS when any of that range is in use); VirtualFree(base, 0, MEM_RELEASE); VirtualQuery of any
// address. Anything else fails with ERROR_INVALID_PARAMETER. All calls may come from any thread.
#include "KwPlatformTypes.h"

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_RELEASE 0x00008000u
#define MEM_FREE 0x00010000u
#define MEM_PRIVATE 0x00020000u
#define MEM_TOP_DOWN 0x00100000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u

struct MEMORY_BASIC_INFORMATION
{
    LPVOID BaseAddress;
    LPVOID AllocationBase; // NULL for free address space
    DWORD AllocationProtect;
    SIZE_T RegionSize;
    DWORD State; // MEM_COMMIT or MEM_FREE
    DWORD Protect;
    DWORD Type; // MEM_PRIVATE for a committed region, 0 for free space
};
typedef MEMORY_BASIC_INFORMATION* PMEMORY_BASIC_INFORMATION;

extern "C" {
// The base of a new region of aSize bytes rounded up to pages, or NULL with the last error set
// (ERROR_NOT_ENOUGH_MEMORY when the system has none, ERROR_INVALID_PARAMETER for a form not supported).
KW_PLATFORM_EXPORT LPVOID VirtualAlloc(LPVOID aAddress, SIZE_T aSize, DWORD aType, DWORD aProtect);
// Releases the whole region that starts at aAddress; FALSE with ERROR_INVALID_ADDRESS when no region starts there.
KW_PLATFORM_EXPORT BOOL VirtualFree(LPVOID aAddress, SIZE_T aSize, DWORD aType);
// Describes the region holding aAddress (or the free space up to the next region, at least one page). Returns the
// bytes written to aInfo, 0 when aLength is too small.
KW_PLATFORM_EXPORT SIZE_T VirtualQuery(LPCVOID aAddress, PMEMORY_BASIC_INFORMATION aInfo, SIZE_T aLength);
}
