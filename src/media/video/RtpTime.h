#pragma once
// Time values of the RTP stack, its session clock, the shared random source and the lock and sleep helpers.
#include <cstdint>
#include <mutex>

struct CRTPTime
{
    uint32_t seconds = 0; // since 1 January 1970
    uint32_t microseconds = 0; // 0..999 999

    // The session clock: wall time at the first call, then advanced by the monotonic counter only.
    static CRTPTime Now();
    double MicrosecondsSince(const CRTPTime& aOther) const;
    CRTPTime AddMicroseconds(double aMicroseconds) const;
    CRTPTime SubtractMicroseconds(double aMicroseconds) const;
    bool IsBefore(const CRTPTime& aOther) const;
    bool IsNotBefore(const CRTPTime& aOther) const { return !IsBefore(aOther); }
    uint32_t NtpFraction() const { return static_cast<uint32_t>(microseconds * 4294.967296); }
};

// Seconds since 1900 (modulo 2^32) and microseconds x 4294: the NTP time of the round-trip computation.
void RtpNtpNow(uint32_t& aSeconds, uint32_t& aFraction);
constexpr uint32_t kNtpEpochOffset = 2208988800u; // 1900 to 1970

// 1..32767, seeded from the clock on first use.
int Random16();

// Waits on a process-wide event that nothing signals: -1 on time-out, 0 when signalled, -2 without an event.
int WaitMilliseconds(uint32_t aMs);

// The list locks are re-entered by the same thread, as critical sections are.
using CRTPMutex = std::recursive_mutex;
class CRTPScopedLock
{
public:
    explicit CRTPScopedLock(CRTPMutex& aMutex) : m_mutex(aMutex) { m_mutex.lock(); }
    ~CRTPScopedLock() { m_mutex.unlock(); }
    CRTPScopedLock(const CRTPScopedLock&) = delete;
    CRTPScopedLock& operator=(const CRTPScopedLock&) = delete;

private:
    CRTPMutex& m_mutex;
};
