#pragma once
// The system counters of the native system information call, for the processor-load sampler. Only the records and
// fields the system reads are filled; the rest of each buffer is zero:
//   class 0, basic information, 44 bytes: the number of online processors as an unsigned byte at offset 40;
//   class 2, performance information, 312 bytes: the idle time of all processors together at offset 0, in 100 ns
//            units (the idle and iowait ticks of the "cpu " line of /proc/stat);
//   class 3, time of day, 32 bytes: the current time at offset 8, in 100 ns units, from the platform's monotonic
//            clock (the sampler only takes differences; a held test clock holds it too);
//   class 5, processes: one KW_SYSTEM_PROCESS_RECORD per process of /proc, each giving the offset of the next (0
//            ends), with its id and its user and kernel time (utime and stime of /proc/[pid]/stat) in 100 ns units;
//            names are the process snapshot's.
// LoadLibraryA("ntdll") finds the call by name as a built-in module.
// Each call returns 0, or STATUS_INFO_LENGTH_MISMATCH for a buffer shorter than its record, STATUS_INVALID_PARAMETER
// for a null buffer, STATUS_NOT_IMPLEMENTED for another class and STATUS_UNSUCCESSFUL when the counters cannot be
// read. May be called from any thread.
#include "KwPlatformExport.h"
#include "KwPlatformTypes.h"

#define SYSTEM_BASIC_INFORMATION_CLASS 0u
#define SYSTEM_PERFORMANCE_INFORMATION_CLASS 2u
#define SYSTEM_TIME_OF_DAY_INFORMATION_CLASS 3u
#define SYSTEM_PROCESS_INFORMATION_CLASS 5u

#define STATUS_UNSUCCESSFUL ((LONG)0xC0000001)
#define STATUS_NOT_IMPLEMENTED ((LONG)0xC0000002)
#define STATUS_INFO_LENGTH_MISMATCH ((LONG)0xC0000004)
#define STATUS_INVALID_PARAMETER ((LONG)0xC000000D)

typedef LONG (*PFN_NtQuerySystemInformation)(ULONG aClass, void* aBuffer, ULONG aLength, ULONG* aReturnLength);

// The native process record (64-bit layout): next offset at 0, user time at 40, kernel time at 48, id at 80.
struct KW_SYSTEM_PROCESS_RECORD
{
    ULONG uNextEntryOffset;
    ULONG uNumberOfThreads;
    ULONGLONG qwReserved[3];
    ULONGLONG qwCreateTime;
    ULONGLONG qwUserTime;
    ULONGLONG qwKernelTime;
    ULONGLONG qwImageName[2];
    LONG lBasePriority;
    DWORD dwPad;
    ULONGLONG qwUniqueProcessId;
    ULONGLONG qwInheritedFromUniqueProcessId;
};
static_assert(sizeof(KW_SYSTEM_PROCESS_RECORD) == 96, "the native record");

extern "C" {
KW_PLATFORM_EXPORT LONG NtQuerySystemInformation(ULONG aClass, void* aBuffer, ULONG aLength, ULONG* aReturnLength);
}

// Test: the file read in place of /proc/stat (NULL or "" goes back to the real one). Any thread.
KW_PLATFORM_EXPORT void KwPlatformSysInfoSetStatPath(const char* aPath);
// Test: the folder read in place of /proc for the processes (its numeric folders' "stat"), and a processor count in
// place of the online one (0 goes back). Any thread.
KW_PLATFORM_EXPORT void KwPlatformSysInfoSetProcPath(const char* aPath);
KW_PLATFORM_EXPORT void KwPlatformSysInfoSetProcessorCount(int aCount);
