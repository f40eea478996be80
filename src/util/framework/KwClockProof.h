#pragma once
// Readings of the platform's clocks that a thread may give again, unread, while the processor's time-stamp count
// proves that the clock has not reached its next millisecond (x86-64 only; elsewhere nothing is ever proven). The
// value given is always the one a fresh read would give. Used by the monotonic time of the timers and by the log's
// stamps; each proof belongs to one thread. See KwTimeValue.cpp for what a proof rests on.
#include <atomic>
#include <cstdint>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "KwPlatformTypes.h"

class CKwTimeValue;

struct CKwClockProof
{
    uint64_t m_generation = 0; // 0: proves nothing
    uint64_t m_countBase = 0;
    uint64_t m_countLimit = 0; // counts after m_countBase within which the millisecond holds
};

// Moves on with every change of the platform's clocks, ending every proof made before.
extern std::atomic<uint64_t> g_kwClockGeneration;

inline bool KwClockProofHolds(const CKwClockProof& aProof)
{
#if defined(__x86_64__)
    return aProof.m_generation == g_kwClockGeneration.load(std::memory_order_acquire) &&
           __rdtsc() - aProof.m_countBase < aProof.m_countLimit;
#else
    (void)aProof;
    return false;
#endif
}

inline uint64_t KwClockCount()
{
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

// The generation a proof starts from; read before the clock.
uint64_t KwClockProofStart();
// Completes aProof for a clock read between the counts aBefore and aAfter that gave aTicks (100-ns units of a clock
// running at the platform's speed factor, whose milliseconds are whole multiples of 10000 ticks). aMonotonic: the
// reading is the monotonic clock's, from which the count's rate is measured.
void KwClockProofFinish(CKwClockProof& aProof, uint64_t aGeneration, uint64_t aBefore, uint64_t aAfter, LONGLONG aTicks,
                        bool aMonotonic);
// CKwTimeValue::GetTimeOfDay, leaving aProof holding while the wall clock stays in the millisecond it read.
CKwTimeValue KwTimeOfDayWithProof(CKwClockProof& aProof);
