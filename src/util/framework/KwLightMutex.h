#pragma once
// A mutex for short holds that never call out: taking and letting go of it free are one atomic step each, inline,
// where std::mutex costs two calls into the thread library and its bookkeeping. A thread that finds it held sleeps
// on the word (C++20 atomic wait) until the holder lets go; no holder, no system call.
#include <atomic>

class CKwLightMutex
{
public:
    void lock()
    {
        int state = kFree;
        if (m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        LockContended(state);
    }
    bool try_lock()
    {
        int state = kFree;
        return m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock()
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kWaited)
            m_state.notify_one();
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kWaited = 2; // held, and a thread may be asleep on it

    void LockContended(int aState)
    {
        // Whoever takes it from here on marks it waited, so its unlock wakes the next sleeper.
        if (aState != kWaited)
            aState = m_state.exchange(kWaited, std::memory_order_acquire);
        while (aState != kFree) {
            m_state.wait(kWaited, std::memory_order_relaxed);
            aState = m_state.exchange(kWaited, std::memory_order_acquire);
        }
    }

    std::atomic<int> m_state{kFree};
};
