/*
 * Sets a thread's processor mask through the Linux scheduler calls, reading the old affinity first
 * because the caller gets it back as the result.
 */
#include "KwPlatformAffinity.h"

#include <errno.h>
#include <sched.h>

#include "KwPlatformThreads.h"

DWORD_PTR SetThreadAffinityMask(HANDLE aThread, DWORD_PTR aMask)
{
    DWORD tid = aThread == GetCurrentThread() ? GetCurrentThreadId() : GetThreadId(aThread);
    if (tid == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    cpu_set_t old;
    CPU_ZERO(&old);
    if (sched_getaffinity(static_cast<pid_t>(tid), sizeof(old), &old) != 0) {
        SetLastError(errno == ESRCH ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    DWORD_PTR previous = 0;
    // Bit n stands for processor n, so a mask of 5 selects processors 0 and 2.
    for (unsigned cpu = 0; cpu < 8 * sizeof(DWORD_PTR); ++cpu) {
        if ((aMask >> cpu) & 1u) {
            CPU_SET(cpu, &wanted);
        }
        if (CPU_ISSET(cpu, &old)) {
            previous |= DWORD_PTR(1) << cpu;
        }
    }
    // An empty mask is refused here without asking the kernel.
    if (aMask == 0 || sched_setaffinity(static_cast<pid_t>(tid), sizeof(wanted), &wanted) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}
