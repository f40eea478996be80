#pragma once
// The back signal of the cross-thread benchmarks: an eventfd the benchmark thread blocks on until the work it
// handed to another thread has run.
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

inline void SignalFd(int aFd)
{
    uint64_t one = 1;
    ssize_t n = write(aFd, &one, sizeof(one));
    (void)n;
}

inline void WaitFd(int aFd)
{
    uint64_t value = 0;
    ssize_t n = read(aFd, &value, sizeof(value));
    (void)n;
}

struct CBackSignal
{
    CBackSignal() : m_Fd(eventfd(0, 0)) {}
    ~CBackSignal() { close(m_Fd); }
    CBackSignal(const CBackSignal&) = delete;
    CBackSignal& operator=(const CBackSignal&) = delete;
    int m_Fd;
};

// The processors the process was started on, read once (call it before any thread is pinned).
inline const std::vector<int>& BenchCores()
{
    static const std::vector<int> s_Cores = [] {
        std::vector<int> cores;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int i = 0; i < CPU_SETSIZE; ++i) {
                if (CPU_ISSET(i, &set))
                    cores.push_back(i);
            }
        }
        return cores;
    }();
    return s_Cores;
}

// Side 0 (the benchmark thread) on the first of those processors, side 1 (the thread that answers) on the second,
// or on the first when there is only one. Left to the scheduler, one case gets both threads on one core, where a
// wake-up costs a switch, and the next gets two, where it costs a sleeping core's halt and wake-up: their ratio
// would measure the placement.
inline void PinToBenchSide(int aSide)
{
    const std::vector<int>& cores = BenchCores();
    if (cores.empty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cores[aSide < (int)cores.size() ? aSide : cores.size() - 1], &set);
    sched_setaffinity(0, sizeof set, &set);
}
