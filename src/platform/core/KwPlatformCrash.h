#pragma once
// The unhandled-exception filter over POSIX signals. SetUnhandledExceptionFilter catches SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGTRAP on an alternate stack (the installing thread and every platform thread have one, so a stack
// overflow is reported too) and exceptions that reach std::terminate; the filter gets the exception record and the
// thread's registers.
//
// The filter runs inside the faulting context: a second fault or signal while it runs, on any thread, ends the
// process at once with status 255, and a watchdog ends it with status 255 when the filter has not finished in time
// (default 120 s, env KW_CRASH_WATCHDOG_MS), so that no crash hangs. A filter that returns lets the system's default
// action end the process, except EXCEPTION_CONTINUE_EXECUTION, which resumes the faulting thread.
#include "KwPlatformDebug.h"
#include "KwPlatformTypes.h"

#define EXCEPTION_GUARD_PAGE 0x80000001u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_BREAKPOINT 0x80000003u
#define EXCEPTION_SINGLE_STEP 0x80000004u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
// An exception object thrown by program code that nothing caught.
#define EXCEPTION_CPP_UNCAUGHT 0xE06D7363u

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define SEM_FAILCRITICALERRORS 0x0001u
#define SEM_NOGPFAULTERRORBOX 0x0002u
#define SEM_NOOPENFILEERRORBOX 0x8000u

typedef LONG(WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* aPointers);

extern "C" {
// Installs aFilter (NULL: none, the signals keep their handlers but act as the default) and returns the one before.
KW_PLATFORM_EXPORT LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER aFilter);
// Kept and answered; Linux shows no error boxes either way.
KW_PLATFORM_EXPORT UINT WINAPI SetErrorMode(UINT aMode);
// Ends the process at once with the low 8 bits of aCode (ExitProcess(-1) gives status 255); no exit handlers run,
// as the caller may be a crash filter.
[[noreturn]] KW_PLATFORM_EXPORT void WINAPI ExitProcess(UINT aCode);
}

// Gives the calling thread an alternate signal stack (platform threads get one when they start); safe to repeat.
KW_PLATFORM_EXPORT void KwPlatformCrashThreadStart();
KW_PLATFORM_EXPORT void KwPlatformCrashThreadEnd();
// TRUE while a filter runs for a crash of this process.
KW_PLATFORM_EXPORT bool KwPlatformCrashInFilter();

// One loaded module: its file name (the program's own path for the main program), its load base, and the index
// (from 1) and offset of the loaded segment that holds an address.
struct KwPlatformModuleInfo
{
    const char* m_name;
    ULONG_PTR m_base;
    ULONG_PTR m_size; // from the base to the end of its last loaded segment
};
typedef bool (*KwPlatformModuleVisitor)(const KwPlatformModuleInfo& aModule, void* aContext); // false stops

// Visits the loaded modules, or the list a test set. Allocates nothing, so a crash filter may call it.
KW_PLATFORM_EXPORT void KwPlatformEnumModules(KwPlatformModuleVisitor aVisitor, void* aContext);
// The module holding aAddress: FALSE when none does. aName gets at most aNameSize - 1 bytes and a NUL; aSection and
// aOffset the segment number (from 1) and the offset in it, both 0 when no segment holds it.
KW_PLATFORM_EXPORT BOOL KwPlatformModuleOfAddress(ULONG_PTR aAddress, char* aName, SIZE_T aNameSize, ULONG_PTR* aBase,
                                                  DWORD* aSection, ULONG_PTR* aOffset);
// Test: KwPlatformEnumModules visits aModules (aCount entries, kept by the caller) instead; NULL ends it.
KW_PLATFORM_EXPORT void KwPlatformSetTestModules(const KwPlatformModuleInfo* aModules, int aCount);
