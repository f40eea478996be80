#include "KwTimeValue.h"

#include <sys/time.h>

#include "KwClockProof.h"
#include "KwPlatformClock.h"

const CKwTimeValue CKwTimeValue::s_tvZero(0, 0);
const CKwTimeValue CKwTimeValue::s_tvMax(2147483647L, 999999L);

void CKwTimeValue::Set(const timeval& aTv)
{
    Set((long)aTv.tv_sec, (long)aTv.tv_usec);
}

void CKwTimeValue::Set(double aSec)
{
    long sec = (long)aSec; // truncates toward zero
    long usec = (long)((aSec - sec) * 1000000.0);
    Set(sec, usec);
}

namespace {
CKwTimeValue TimeOfDayFrom(const FILETIME& aFileTime)
{
    uint64_t t = ((uint64_t)aFileTime.dwHighDateTime << 32) | aFileTime.dwLowDateTime;
    const uint64_t kEpoch1970 = 116444736000000000ULL; // 1970-01-01 in 100-ns units since 1601-01-01
    t -= kEpoch1970;
    return CKwTimeValue((long)(t / 10000000ULL), (long)((t % 10000000ULL) / 10));
}

// Reads a clock through aRead, which gives its 100-ns ticks, between two counts, and completes aProof for it.
template <typename TRead>
LONGLONG ReadWithProof(CKwClockProof& aProof, bool aMonotonic, TRead aRead)
{
    const uint64_t generation = KwClockProofStart();
    const uint64_t before = KwClockCount();
    const LONGLONG ticks = aRead();
    const uint64_t after = KwClockCount();
    KwClockProofFinish(aProof, generation, before, after, ticks, aMonotonic);
    return ticks;
}
} // namespace

CKwTimeValue CKwTimeValue::GetTimeOfDay()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return TimeOfDayFrom(ft);
}

CKwTimeValue KwTimeOfDayWithProof(CKwClockProof& aProof)
{
    FILETIME ft;
    ReadWithProof(aProof, false, [&ft] {
        GetSystemTimeAsFileTime(&ft);
        return (LONGLONG)(((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
    });
    return TimeOfDayFrom(ft);
}

// What a proof (KwClockProof.h) rests on:
// - the clock's position inside its millisecond, read to 100 ns;
// - a lower bound of the count's rate, measured between two monotonic reads of one thread, each bracketed by counts,
//   at least a millisecond apart;
// - the speed factor at the read; every change of the clocks (advance, speed, manual, wall shift) runs the platform's
//   hooks, which move the generation on; a manual clock is never proven, as it moves only by advances.
std::atomic<uint64_t> g_kwClockGeneration{1};

namespace {

// Counts per microsecond, times kRateScale, that the count is known to reach at least; 0 until measured.
std::atomic<uint64_t> g_countsPerUsMin{0};
constexpr uint64_t kRateScale = 1024;
// Margin for the reordering of the count's reads around the clock read.
constexpr double kMarginUs = 2.0;
// A clock read whose bracketing counts lie further apart than this proves nothing.
constexpr uint64_t kBracketMax = 20000;
constexpr LONGLONG kTicksPerMs = 10000;

void EndClockProofs(void*)
{
    g_kwClockGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// The thread's monotonic millisecond and its proof, and the last clean monotonic read, for measuring the rate.
struct CKwCachedClock
{
    CKwClockProof m_Proof;
    ULONGLONG m_ms = 0;
    uint64_t m_sampleGeneration = 0;
    uint64_t m_sampleAfter = 0; // count just after that read
    LONGLONG m_sampleTicks = 0;
};
thread_local CKwCachedClock t_clock __attribute__((tls_model("initial-exec")));

void MeasureRate(CKwCachedClock& aCache, uint64_t aGeneration, uint64_t aBefore, uint64_t aAfter, LONGLONG aTicks,
                 double aSpeed)
{
    // Counts between the two reads (at least) over the real time between them (at most). The lowest rate measured
    // stands.
    const bool bSampleHolds =
        aCache.m_sampleGeneration == aGeneration && aBefore > aCache.m_sampleAfter && aTicks >= aCache.m_sampleTicks;
    if (bSampleHolds && aTicks - aCache.m_sampleTicks < kTicksPerMs)
        return;
    if (bSampleHolds) {
        const double realUs = (double)(aTicks - aCache.m_sampleTicks + 1) / 10.0 / aSpeed;
        const uint64_t rate = (uint64_t)((double)(aBefore - aCache.m_sampleAfter) * kRateScale / realUs);
        uint64_t known = g_countsPerUsMin.load(std::memory_order_relaxed);
        while ((known == 0 || rate < known) &&
               !g_countsPerUsMin.compare_exchange_weak(known, rate, std::memory_order_relaxed)) {
        }
    }
    aCache.m_sampleGeneration = aGeneration;
    aCache.m_sampleAfter = aAfter;
    aCache.m_sampleTicks = aTicks;
}

ULONGLONG ReadMonotonic(CKwCachedClock& aCache)
{
    const LONGLONG ticks = ReadWithProof(aCache.m_Proof, true, [] {
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        return count.QuadPart;
    });
    aCache.m_ms = (ULONGLONG)(ticks / kTicksPerMs);
    return aCache.m_ms;
}

inline ULONGLONG MonotonicMs()
{
    CKwCachedClock& cache = t_clock;
    if (KwClockProofHolds(cache.m_Proof))
        return cache.m_ms;
    return ReadMonotonic(cache);
}

} // namespace

uint64_t KwClockProofStart()
{
    static const int s_hook = KwPlatformClockAddHook(&EndClockProofs, nullptr);
    (void)s_hook;
    return g_kwClockGeneration.load(std::memory_order_acquire);
}

void KwClockProofFinish(CKwClockProof& aProof, uint64_t aGeneration, uint64_t aBefore, uint64_t aAfter, LONGLONG aTicks,
                        bool aMonotonic)
{
    aProof.m_generation = 0;
#if defined(__x86_64__)
    if (aAfter < aBefore || aAfter - aBefore > kBracketMax || aTicks < 0 || KwPlatformClockIsManual())
        return;
    const double speed = KwPlatformClockSpeed();
    if (aMonotonic)
        MeasureRate(t_clock, aGeneration, aBefore, aAfter, aTicks, speed);
    else if (g_countsPerUsMin.load(std::memory_order_relaxed) == 0)
        ReadMonotonic(t_clock); // the rate is measured from monotonic reads
    const uint64_t rate = g_countsPerUsMin.load(std::memory_order_relaxed);
    // Real microseconds left in this millisecond, at least: the read lies somewhere in its 100-ns tick.
    const double leftUs = (double)(kTicksPerMs - aTicks % kTicksPerMs - 1) / 10.0 / speed - kMarginUs;
    if (rate == 0 || leftUs <= 0)
        return;
    aProof.m_countBase = aBefore;
    aProof.m_countLimit = (uint64_t)(leftUs * (double)rate / kRateScale);
    aProof.m_generation = aGeneration;
#else
    (void)aGeneration;
    (void)aBefore;
    (void)aAfter;
    (void)aTicks;
    (void)aMonotonic;
#endif
}

CKwTimeValue CKwTimeValue::GetMonotonicTime()
{
    ULONGLONG ms = MonotonicMs();
    return CKwTimeValue((long)(ms / 1000), (long)((ms % 1000) * 1000));
}
