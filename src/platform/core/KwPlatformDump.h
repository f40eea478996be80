#pragma once
// Stand-in for the crash-dump library: MiniDumpWriteDump with the Win32 argument order, writing a small dump of
// this platform's own format (KwPlatformDumpHeader) and recording every call for tests.
//
// A process can only dump itself here: the process argument is the current-process pseudo handle ((HANDLE)-1) and
// the id must be GetCurrentProcessId(). The file is the platform's file object (FILE*, from KwPlatformFopen),
// because the platform has no Win32 file handles. Any thread may call it, also from a crash path (it allocates
// nothing unless a test records calls, and reads the exception record through KwPlatformReadGuarded).
#include <cstdio>
#include <vector>

#include "KwPlatformDebug.h"
#include "KwPlatformTypes.h"

enum MINIDUMP_TYPE
{
    MiniDumpNormal = 0x00000000,
    MiniDumpWithDataSegs = 0x00000001,
    MiniDumpWithFullMemory = 0x00000002,
    MiniDumpWithHandleData = 0x00000004,
};

struct MINIDUMP_EXCEPTION_INFORMATION
{
    DWORD ThreadId;
    PEXCEPTION_POINTERS ExceptionPointers;
    BOOL ClientPointers; // TRUE: the pointers are in the dumping process's own memory
};
typedef MINIDUMP_EXCEPTION_INFORMATION* PMINIDUMP_EXCEPTION_INFORMATION;

// The dump file: this header, little-endian and unpadded, and nothing else.
#pragma pack(push, 1)
struct KwPlatformDumpHeader
{
    char m_magic[8]; // "KWDUMP1" and a NUL
    DWORD m_processId;
    DWORD m_threadId; // from the exception information, else the calling thread
    DWORD m_dumpType;
    DWORD m_exceptionCode; // 0 without exception information
    ULONGLONG m_exceptionAddress;
    ULONGLONG m_accessAddress; // second parameter of an access violation, else 0
    DWORD m_flags; // KW_DUMP_FLAG_*
    DWORD m_reserved;
};
#pragma pack(pop)
static_assert(sizeof(KwPlatformDumpHeader) == 48, "dump header is a file record");

#define KW_DUMP_FLAG_EXCEPTION 0x1u
#define KW_DUMP_FLAG_CLIENT_POINTERS 0x2u
#define KW_DUMP_FLAG_WRITE_ACCESS 0x4u

typedef BOOL(WINAPI* MINIDUMP_WRITE_DUMP_PROC)(HANDLE aProcess, DWORD aProcessId, FILE* aFile, MINIDUMP_TYPE aDumpType,
                                               const MINIDUMP_EXCEPTION_INFORMATION* aException,
                                               const void* aUserStreams, const void* aCallback);

extern "C" {
// TRUE when the dump was written. FALSE with ERROR_INVALID_PARAMETER for another process or a null file, and
// ERROR_GEN_FAILURE when a test made it fail (possibly after writing part of the file).
KW_PLATFORM_EXPORT BOOL WINAPI MiniDumpWriteDump(HANDLE aProcess, DWORD aProcessId, FILE* aFile,
                                                 MINIDUMP_TYPE aDumpType,
                                                 const MINIDUMP_EXCEPTION_INFORMATION* aException,
                                                 const void* aUserStreams, const void* aCallback);
}

// Creates a new dump file for writing (Windows-form path, mode 0600, not inherited). Never replaces or follows
// anything: a name that exists (a file, a folder or a symbolic link, even a dangling one) fails with
// ERROR_FILE_EXISTS. NULL with the last error set on failure; close with fclose.
KW_PLATFORM_EXPORT FILE* KwPlatformDumpCreateFile(const char* aPath);

// Test hooks.
enum KwPlatformDumpFailure
{
    kKwDumpSucceeds = 0,
    kKwDumpFailsAtOnce = 1, // nothing is written
    kKwDumpFailsAfterWriting = 2, // half a header is written, then the call fails
};
KW_PLATFORM_EXPORT void KwPlatformDumpSetFailure(KwPlatformDumpFailure aFailure);

struct KwPlatformDumpCall
{
    DWORD m_processId;
    DWORD m_threadId;
    DWORD m_dumpType;
    DWORD m_exceptionCode;
    ULONGLONG m_exceptionAddress;
    bool m_bClientPointers;
    bool m_bUserStreams;
    bool m_bCallback;
    BOOL m_result;
};
// Calls are recorded only after KwPlatformDumpRecordCalls(true), so that a real crash path allocates nothing.
KW_PLATFORM_EXPORT void KwPlatformDumpRecordCalls(bool aRecord);
KW_PLATFORM_EXPORT std::vector<KwPlatformDumpCall> KwPlatformDumpCalls();
// Reads a dump file written by MiniDumpWriteDump; false when it is not one.
KW_PLATFORM_EXPORT bool KwPlatformDumpRead(const char* aNativePath, KwPlatformDumpHeader* aHeader);
