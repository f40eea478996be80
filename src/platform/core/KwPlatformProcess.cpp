#include "KwPlatformProcess.h"

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

struct CKwProcessHandle
{
    pid_t m_pid;
};

std::atomic<unsigned> g_RefusedTerminations{0};

bool IsCurrentProcess(HANDLE aProcess)
{
    return aProcess == GetCurrentProcess();
}

} // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD aProcessId)
{
    // kill(0) and negative ids address process groups: only a plain positive id names one process.
    if (aProcessId == 0 || aProcessId > static_cast<DWORD>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    pid_t pid = static_cast<pid_t>(aProcessId);
    if (kill(pid, 0) != 0 && errno != EPERM) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    auto process = std::make_shared<CKwProcessHandle>();
    process->m_pid = pid;
    return KwPlatformHandleInsert(process, KwPlatformHandleKindProcess);
}

BOOL GetExitCodeProcess(HANDLE aProcess, LPDWORD aExitCode)
{
    if (aExitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IsCurrentProcess(aProcess)) {
        *aExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process =
        std::static_pointer_cast<CKwProcessHandle>(KwPlatformHandleLookup(aProcess, KwPlatformHandleKindProcess));
    if (!process) {
        return FALSE;
    }
    *aExitCode = kill(process->m_pid, 0) == 0 || errno == EPERM ? STILL_ACTIVE : 0;
    return TRUE;
}

BOOL TerminateProcess(HANDLE aProcess, UINT aExitCode)
{
    if (IsCurrentProcess(aProcess)) {
        exit(static_cast<int>(aExitCode));
    }
    ++g_RefusedTerminations;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

unsigned KwPlatformRefusedTerminations()
{
    return g_RefusedTerminations.load();
}
