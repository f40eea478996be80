#include "KwPlatformMmTimer.h"

#include <algorithm>
#include <mutex>

namespace {

struct CKwMmTimerState
{
    std::mutex m_lock;
    UINT m_periodMin = 1;
    UINT m_periodMax = 1000000;
    bool m_devCapsFails = false;
    bool m_beginFails = false;
    std::vector<UINT> m_inForce;
};

CKwMmTimerState& MmTimerState()
{
    static CKwMmTimerState* s_state = new CKwMmTimerState; // outlives threads that end at process exit
    return *s_state;
}

} // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS aCaps, UINT aSize)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    if (aCaps == nullptr || aSize != sizeof(TIMECAPS) || state.m_devCapsFails) {
        return TIMERR_NOCANDO;
    }
    aCaps->wPeriodMin = state.m_periodMin;
    aCaps->wPeriodMax = state.m_periodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT aPeriod)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    if (state.m_beginFails || aPeriod < state.m_periodMin || aPeriod > state.m_periodMax) {
        return TIMERR_NOCANDO;
    }
    state.m_inForce.push_back(aPeriod);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT aPeriod)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    auto it = std::find(state.m_inForce.begin(), state.m_inForce.end(), aPeriod);
    if (it == state.m_inForce.end()) {
        return TIMERR_NOCANDO;
    }
    state.m_inForce.erase(it);
    return TIMERR_NOERROR;
}

void KwPlatformTimerSetDevCaps(UINT aPeriodMin, UINT aPeriodMax)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_periodMin = aPeriodMin;
    state.m_periodMax = aPeriodMax;
}

void KwPlatformTimerSetFails(bool aDevCapsFails, bool aBeginFails)
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_devCapsFails = aDevCapsFails;
    state.m_beginFails = aBeginFails;
}

std::vector<UINT> KwPlatformTimerPeriodsInForce()
{
    CKwMmTimerState& state = MmTimerState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return state.m_inForce;
}
