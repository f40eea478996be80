#include "KwPlatformProcess.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <memory>

namespace {

struct CKwProcessHandle
{
    pid_t m_pid;
};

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
