/*
 * Gives the RTP code its session time, NTP wall time, random numbers and timed waits.
 * CRTPTime::Now reads the wall clock once, through the static SessionClock, and then adds the
 * distance covered by the counter, so a later change of the system time does not move it.
 * RtpNtpNow reads the system time at every call and does follow such changes. Random16 seeds
 * itself from Now, so its first call may also start the session clock.
 */
#include "RtpTime.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>

#include "KwPlatformClock.h"

namespace {
constexpr uint64_t kFileTimeTo1970 = 116444736000000000ull; // 100 ns units from 1601 to 1970

uint64_t CounterMicroseconds()
{
    // Queried once; 0 marks a missing counter and sends the calls to timeGetTime.
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 0;
    }();
    if (frequency == 0)
        return static_cast<uint64_t>(timeGetTime()) * 1000;
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // Split so the product cannot overflow for any run time.
    uint64_t count = static_cast<uint64_t>(c.QuadPart);
    uint64_t f = static_cast<uint64_t>(frequency);
    // With f = 10000000 and count = 25000001 this is 2 * 1000000 + 5000001 * 1000000 / 10000000 =
    // 2500000.
    return count / f * 1000000 + count % f * 1000000 / f;
}

uint64_t WallMicroseconds1970()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t units = static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    // A system time before 1970 gives 0, as the unsigned difference would wrap.
    return units > kFileTimeTo1970 ? (units - kFileTimeTo1970) / 10 : 0;
}

struct SessionClock
{
    uint32_t baseSeconds;
    uint32_t baseMicros;
    uint64_t firstCounter;
    SessionClock()
    {
        uint64_t wall = WallMicroseconds1970();
        baseSeconds = static_cast<uint32_t>(wall / 1000000);
        baseMicros = static_cast<uint32_t>(wall % 1000000);
        firstCounter = CounterMicroseconds();
    }
};

CRTPTime Normalised(int64_t aSeconds, int64_t aMicros)
{
    aSeconds += aMicros / 1000000;
    aMicros %= 1000000;
    // The remainder keeps the sign of aMicros, so a second is borrowed: (5, -1) becomes 4 s and
    // 999999 us.
    if (aMicros < 0) {
        aMicros += 1000000;
        --aSeconds;
    }
    CRTPTime t;
    t.seconds = static_cast<uint32_t>(aSeconds);
    t.microseconds = static_cast<uint32_t>(aMicros);
    return t;
}
} // namespace

CRTPTime CRTPTime::Now()
{
    static const SessionClock clock;
    // Adding baseMicros before the split carries into the seconds: 900000 + 200000 gives 1 s and
    // 100000 us.
    uint64_t elapsed = CounterMicroseconds() - clock.firstCounter + clock.baseMicros;
    CRTPTime t;
    t.seconds = clock.baseSeconds + static_cast<uint32_t>(elapsed / 1000000);
    t.microseconds = static_cast<uint32_t>(elapsed % 1000000);
    return t;
}

double CRTPTime::MicrosecondsSince(const CRTPTime& aOther) const
{
    return (static_cast<double>(seconds) - static_cast<double>(aOther.seconds)) * 1e6 +
           (static_cast<double>(microseconds) - static_cast<double>(aOther.microseconds));
}

CRTPTime CRTPTime::AddMicroseconds(double aMicroseconds) const
{
    // floor keeps the microsecond part non-negative for negative input: -250000 splits into -1 s
    // and +750000 us.
    double whole = std::floor(aMicroseconds / 1e6);
    auto micros = static_cast<int64_t>(aMicroseconds - whole * 1e6);
    return Normalised(static_cast<int64_t>(seconds) + static_cast<int64_t>(whole), microseconds + micros);
}

CRTPTime CRTPTime::SubtractMicroseconds(double aMicroseconds) const
{
    return AddMicroseconds(-aMicroseconds);
}

bool CRTPTime::IsBefore(const CRTPTime& aOther) const
{
    CRTPTime a = Normalised(seconds, microseconds);
    CRTPTime b = Normalised(aOther.seconds, aOther.microseconds);
    return a.seconds < b.seconds || (a.seconds == b.seconds && a.microseconds < b.microseconds);
}

void RtpNtpNow(uint32_t& aSeconds, uint32_t& aFraction)
{
    uint64_t wall = WallMicroseconds1970();
    aSeconds = static_cast<uint32_t>(wall / 1000000 + kNtpEpochOffset);
    aFraction = static_cast<uint32_t>(wall % 1000000 * 4294);
}

int Random16()
{
    static std::mutex lock;
    static bool seeded = false;
    std::lock_guard<std::mutex> hold(lock);
    if (!seeded) {
        CRTPTime now = CRTPTime::Now();
        srand(now.seconds | now.NtpFraction());
        seeded = true;
    }
    int value;
    do {
        // The mask keeps 15 bits where RAND_MAX is larger; a zero is drawn again.
        value = rand() & 0x7FFF;
    } while (value == 0);
    return value;
}

int WaitMilliseconds(uint32_t aMs)
{
    // Nothing signals the event: waits end by time-out.
    static std::mutex lock;
    static std::condition_variable event;
    std::unique_lock<std::mutex> hold(lock);
    DWORD wait = KwPlatformScaleWait(aMs);
    bool signalled = event.wait_for(hold, std::chrono::milliseconds(wait), [] { return false; });
    return signalled ? 0 : -1;
}
