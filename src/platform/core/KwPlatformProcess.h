#pragma once
// Other processes, as far as asking whether one is alive: OpenProcess answers for a process id that exists, and
// the handle it gives can be asked for the exit code and closed (CloseHandle).
#include <vector>

#include "KwPlatformThreads.h"
#include "KwPlatformTypes.h"

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define SYNCHRONIZE 0x00100000u

// Handle-table kind of a process handle (KwPlatformThreads.h).
constexpr int KwPlatformHandleKindProcess = 100;

#define PROCESS_ALL_ACCESS 0x001FFFFFu

extern "C" {
// Starts a program without a shell and without the PATH: the first token (in double quotes when it holds spaces)
// names it, by a path or else in the calling program's folder; the rest of the line is split at every single space,
// empty tokens kept, so the child's GetCommandLineA gives the tail back exactly. Nothing in the line is interpreted
// (quotes, globs, shell characters reach the child as they are); a line with a control character is refused. The
// caller does not wait; the child is reaped. 33 on success, ERROR_FILE_NOT_FOUND (2) for every failure.
KW_PLATFORM_EXPORT UINT WinExec(LPCSTR aCmdLine, UINT aCmdShow);
// The program's arguments joined by single spaces, the program's path first (quoted when it holds a space).
KW_PLATFORM_EXPORT LPSTR GetCommandLineA();
// A handle when a process with that id exists (also one of another user, which a query may not reach: the id is
// taken). NULL with ERROR_INVALID_PARAMETER for an id that names no process, 0, or one beyond the pid range.
// Access and inheritance are accepted and not checked.
KW_PLATFORM_EXPORT HANDLE OpenProcess(DWORD aDesiredAccess, BOOL aInheritHandle, DWORD aProcessId);
// STILL_ACTIVE while the process of an OpenProcess handle runs; 0 once it is gone (another process's exit code
// cannot be had). GetCurrentProcess() is always STILL_ACTIVE.
KW_PLATFORM_EXPORT BOOL GetExitCodeProcess(HANDLE aProcess, LPDWORD aExitCode);
// Another process is never ended by this system: FALSE with ERROR_ACCESS_DENIED, and the refusal is counted
// (KwPlatformRefusedTerminations). GetCurrentProcess() exits with the code.
KW_PLATFORM_EXPORT BOOL TerminateProcess(HANDLE aProcess, UINT aExitCode);
}

// Test hooks of WinExec: the processes it started, in order, and the wait for one of them to end (real time, at
// most aMilliseconds): TRUE with its exit code (128 + the signal for one that was killed).
KW_PLATFORM_EXPORT std::vector<DWORD> KwPlatformStartedProcesses();
KW_PLATFORM_EXPORT BOOL KwPlatformWaitStartedProcess(DWORD aProcessId, DWORD aMilliseconds, LPDWORD aExitCode);

// TerminateProcess calls refused so far (tests show that nothing tried to end another process).
KW_PLATFORM_EXPORT unsigned KwPlatformRefusedTerminations();
