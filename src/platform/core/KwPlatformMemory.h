#pragma once
// Memory facilities: the system information record and the access probes IsBadReadPtr / IsBadWritePtr.
//
// The probes never raise a fault and never change memory: each page of the range is asked of the kernel (one
// 4-byte aligned word per page: read for the read probe, an atomic OR with 0 for the write probe, which needs write
// access as a store does but leaves the word as it is and cannot lose a concurrent writer's update). The answer
// describes the memory at the moment of the probe only. All calls may come from any thread.
#include "KwPlatformTypes.h"

#define PROCESSOR_ARCHITECTURE_AMD64 9

struct SYSTEM_INFO
{
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

// The machine's memory figures. Only the load and the physical sizes are filled (from /proc/meminfo: MemTotal and
// MemAvailable); the rest is zero, and so is everything when the figures cannot be read.
struct MEMORYSTATUS
{
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent of physical memory in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;

extern "C" {
KW_PLATFORM_EXPORT void GetSystemInfo(LPSYSTEM_INFO aInfo);
KW_PLATFORM_EXPORT void GlobalMemoryStatus(LPMEMORYSTATUS aStatus);
// TRUE when some byte of [aAddress, aAddress + aSize) cannot be read; FALSE for a size of 0.
KW_PLATFORM_EXPORT BOOL IsBadReadPtr(const void* aAddress, UINT_PTR aSize);
// TRUE when some byte of [aAddress, aAddress + aSize) cannot be written; FALSE for a size of 0.
KW_PLATFORM_EXPORT BOOL IsBadWritePtr(LPVOID aAddress, UINT_PTR aSize);
}

// Test: the file read in place of /proc/meminfo (NULL or "" goes back to the real one). Not thread-safe against a
// concurrent GlobalMemoryStatus.
KW_PLATFORM_EXPORT void KwPlatformMemorySetInfoPath(const char* aPath);
