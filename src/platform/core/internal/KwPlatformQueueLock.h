#pragma once
// The lock of a thread's message queue: one word of memory (a futex), taken and let go inline, so that a post and a
// retrieval on the queue's own thread each cost one exchange in and one out and no call. A thread that finds it taken
// sleeps in the kernel until the holder lets go, as with a plain mutex; nobody spins.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

class CKwQueueLock
{
public:
    void lock()
    {
        uint32_t expected = kFree;
        if (!m_word.compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) {
            LockSlow();
        }
    }

    bool try_lock()
    {
        uint32_t expected = kFree;
        return m_word.compare_exchange_strong(expected, kTaken, std::memory_order_acquire);
    }

    void unlock()
    {
        if (m_word.exchange(kFree, std::memory_order_release) == kWaited) {
            WakeOne();
        }
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kTaken = 1;
    static constexpr uint32_t kWaited = 2; // taken, and a thread may be asleep on it
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

    uint32_t* Address() { return reinterpret_cast<uint32_t*>(&m_word); }

    // Whoever takes the lock from here on takes it as waited for, so that its let-go wakes the next sleeper.
    __attribute__((noinline)) void LockSlow()
    {
        while (m_word.exchange(kWaited, std::memory_order_acquire) != kFree) {
            syscall(SYS_futex, Address(), FUTEX_WAIT_PRIVATE, kWaited, nullptr, nullptr, 0);
        }
    }

    __attribute__((noinline)) void WakeOne()
    {
        syscall(SYS_futex, Address(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    std::atomic<uint32_t> m_word{kFree};
};
