#pragma once
// The recursive spin lock of the pools and their heaps: taken flag, depth, owner thread id. The flag changes only by
// atomic exchange; depth and owner are written only by the thread that holds the lock (the owner is read by others,
// so it is an atomic too). A waiter yields its time slice after every 64 failed attempts instead of blocking.
#include <atomic>
#include <cstdint>

#include "KwPlatformThreads.h"

// The calling thread's id, kept in the library's own thread-local word so that the lock's owner test needs no call.
extern __thread uint32_t t_zrSpinLockThreadId __attribute__((tls_model("initial-exec")));
uint32_t ZrSpinLockThreadIdSlow();
inline uint32_t ZrSpinLockThreadId()
{
    const uint32_t id = t_zrSpinLockThreadId;
    return id != 0 ? id : ZrSpinLockThreadIdSlow();
}

struct ZrSpinLock
{
    std::atomic<uint32_t> m_taken{0};
    uint32_t m_depth = 0;
    std::atomic<uint32_t> m_owner{0};
};

inline bool ZrSpinLockTryAcquire(ZrSpinLock* aLock)
{
    const uint32_t self = ZrSpinLockThreadId();
    if (aLock->m_taken.load(std::memory_order_relaxed) != 0 && aLock->m_owner.load(std::memory_order_relaxed) == self) {
        ++aLock->m_depth;
        return true;
    }
    if (aLock->m_taken.exchange(1, std::memory_order_acquire) != 0) {
        return false;
    }
    aLock->m_owner.store(self, std::memory_order_relaxed);
    aLock->m_depth = 1;
    return true;
}

inline void ZrSpinLockAcquire(ZrSpinLock* aLock)
{
    for (unsigned attempts = 1; !ZrSpinLockTryAcquire(aLock); ++attempts) {
        if ((attempts & 63) == 0) {
            Sleep(0);
        }
    }
}

inline void ZrSpinLockRelease(ZrSpinLock* aLock)
{
    if (--aLock->m_depth == 0) {
        aLock->m_owner.store(0, std::memory_order_relaxed);
        aLock->m_taken.store(0, std::memory_order_release);
    }
}

// Holds a lock for a scope.
class ZrSpinLockHold
{
public:
    explicit ZrSpinLockHold(ZrSpinLock* aLock) : m_pLock(aLock) { ZrSpinLockAcquire(m_pLock); }
    ~ZrSpinLockHold() { ZrSpinLockRelease(m_pLock); }
    ZrSpinLockHold(const ZrSpinLockHold&) = delete;
    ZrSpinLockHold& operator=(const ZrSpinLockHold&) = delete;

private:
    ZrSpinLock* m_pLock;
};
