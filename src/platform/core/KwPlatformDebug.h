#pragma once
// Debugger output, exception records, and a guarded memory read that turns a bad address into an exception
// record instead of a crash.
//
// Linux has no debugger output channel. OutputDebugStringA/W write to a process-wide sink: standard error by
// default, or the file named by env KW_DEBUG_OUTPUT (appended to, mode 0600; read at the first text), with the
// text as given and UTF-16 as UTF-8. Tests capture the sink instead: while a capture is on, nothing
// reaches standard error and every text is appended to the capture in call order. All calls may come from any
// thread; one call's text is never interleaved with another's.
#include <string>

#include "KwPlatformTypes.h"

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define STATUS_NO_MEMORY 0xC0000017u
#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

struct EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord; // a chained record, or NULL
    LPVOID ExceptionAddress; // the instruction that raised it
    DWORD NumberParameters;
    // Access violations: [0] 0 = read, 1 = write; [1] the address accessed.
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
typedef EXCEPTION_RECORD* PEXCEPTION_RECORD;

// The registers of the faulting thread (x86-64). Records made without a signal context fill only the first three.
struct CONTEXT
{
    ULONGLONG Rip;
    ULONGLONG Rsp;
    ULONGLONG Rbp;
    ULONGLONG Rax;
    ULONGLONG Rbx;
    ULONGLONG Rcx;
    ULONGLONG Rdx;
    ULONGLONG Rsi;
    ULONGLONG Rdi;
    ULONGLONG R8;
    ULONGLONG R9;
    ULONGLONG R10;
    ULONGLONG R11;
    ULONGLONG R12;
    ULONGLONG R13;
    ULONGLONG R14;
    ULONGLONG R15;
    DWORD EFlags;
    WORD SegCs;
    WORD SegSs;
    WORD SegDs;
    WORD SegEs;
    WORD SegFs;
    WORD SegGs;
};
typedef CONTEXT* PCONTEXT;

struct EXCEPTION_POINTERS
{
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
};
typedef EXCEPTION_POINTERS* PEXCEPTION_POINTERS;
typedef EXCEPTION_POINTERS* LPEXCEPTION_POINTERS;

extern "C" {
KW_PLATFORM_EXPORT void OutputDebugStringA(LPCSTR aText); // NULL is ignored
KW_PLATFORM_EXPORT void OutputDebugStringW(LPCWSTR aText);
}

inline void OutputDebugString(LPCSTR aText)
{
    OutputDebugStringA(aText);
}

// Test capture of the debugger output. Start clears what an earlier capture held.
KW_PLATFORM_EXPORT void KwPlatformDebugCaptureStart();
KW_PLATFORM_EXPORT void KwPlatformDebugCaptureStop();
// The text captured so far; Take also clears it.
KW_PLATFORM_EXPORT std::string KwPlatformDebugCaptured();
KW_PLATFORM_EXPORT std::string KwPlatformDebugCaptureTake();

// Copies aCount bytes from aSource to aDestination without faulting. Returns the bytes copied: all of them, or the
// count before the first unreadable byte, in which case *aFault (optional) is filled as an access violation
// (code EXCEPTION_ACCESS_VIOLATION, read, the first unreadable address; the exception address is the caller's).
KW_PLATFORM_EXPORT SIZE_T KwPlatformReadGuarded(void* aDestination, const void* aSource, SIZE_T aCount,
                                                EXCEPTION_RECORD* aFault);
// Test: make KwPlatformReadGuarded take the way it falls back to where the direct read is not allowed.
KW_PLATFORM_EXPORT void KwPlatformReadGuardedUsePipe(bool aUsePipe);
