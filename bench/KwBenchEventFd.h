#pragma once
// The back signal of the cross-thread benchmarks: an eventfd the benchmark thread blocks on until the work it
// handed to another thread has run.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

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
