#pragma once
// A sleep on one word of memory (a futex): one system call to sleep and at most one to wake, where a sleep on an
// eventfd needs a poll, a write and a read to drain it. Waits that also watch other descriptors still use the eventfd.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

class CKwWakeWord
{
public:
    // Before the sleeper lets go of the lock its wakers decide under: a wake from then on ends the next Sleep.
    void Arm() { m_word.store(kArmed, std::memory_order_relaxed); }

    // Until a wake since Arm, aTimeoutMs real ms (-1: no limit) or a signal; the caller looks again in every case.
    void Sleep(int aTimeoutMs)
    {
        uint32_t expected = kArmed;
        if (!m_word.compare_exchange_strong(expected, kAsleep, std::memory_order_acquire)) {
            return; // woken before it slept
        }
        timespec limit{};
        if (aTimeoutMs >= 0) {
            limit.tv_sec = aTimeoutMs / 1000;
            limit.tv_nsec = static_cast<long>(aTimeoutMs % 1000) * 1000000L;
        }
        syscall(SYS_futex, Address(), FUTEX_WAIT_PRIVATE, kAsleep, aTimeoutMs >= 0 ? &limit : nullptr, nullptr, 0);
    }

    // The kernel is entered only when the sleeper is there (or on its way).
    void Wake()
    {
        if (m_word.exchange(kWoken, std::memory_order_release) == kAsleep) {
            syscall(SYS_futex, Address(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    }

private:
    static constexpr uint32_t kArmed = 0;
    static constexpr uint32_t kWoken = 1;
    static constexpr uint32_t kAsleep = 2;
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

    uint32_t* Address() { return reinterpret_cast<uint32_t*>(&m_word); }

    std::atomic<uint32_t> m_word{kWoken};
};
