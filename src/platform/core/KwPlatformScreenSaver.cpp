/*
 * Answers the screen saver and power time-out actions from one process-wide record. A GET copies a
 * field out through the caller's pointer; a SET changes the field, counts the change and passes a
 * copy of the whole state to the installed back end. One mutex guards the state, the counter and
 * the back-end pointer.
 */
#include "KwPlatformScreenSaver.h"

#include <mutex>

namespace {

struct CKwSaver
{
    std::mutex m_Lock;
    CKwScreenSaverState m_State;
    unsigned m_Changes = 0;
    KwPlatformScreenSaverBackEnd m_BackEnd = nullptr;
};

CKwSaver& Saver()
{
    // Never deleted, so a call made while the process exits still finds a live mutex.
    static CKwSaver* saver = new CKwSaver;
    return *saver;
}

BOOL Read(UINT aValue, LPVOID aParamPtr, bool aIsBool)
{
    if (aParamPtr == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (aIsBool) {
        *static_cast<BOOL*>(aParamPtr) = aValue != 0 ? TRUE : FALSE;
    } else {
        *static_cast<INT*>(aParamPtr) = static_cast<INT>(aValue);
    }
    return TRUE;
}

} // namespace

BOOL KwPlatformScreenSaverParameters(UINT aAction, UINT aParam, LPVOID aParamPtr, bool& aHandled)
{
    CKwSaver& saver = Saver();
    std::unique_lock<std::mutex> guard(saver.m_Lock);
    aHandled = true;
    CKwScreenSaverState& state = saver.m_State;
    // Stays null for SPI_SETSCREENSAVEACTIVE, which stores its own value because any non-zero
    // aParam has to become TRUE.
    UINT* changed = nullptr;
    switch (aAction) {
    case SPI_GETSCREENSAVEACTIVE:
        return Read(static_cast<UINT>(state.m_Active), aParamPtr, true);
    case SPI_GETSCREENSAVETIMEOUT:
        return Read(state.m_Timeout, aParamPtr, false);
    case SPI_GETLOWPOWERTIMEOUT:
        return Read(state.m_LowPowerTimeout, aParamPtr, false);
    case SPI_GETPOWEROFFTIMEOUT:
        return Read(state.m_PowerOffTimeout, aParamPtr, false);
    case SPI_SETSCREENSAVEACTIVE:
        state.m_Active = aParam != 0 ? TRUE : FALSE;
        break;
    case SPI_SETSCREENSAVETIMEOUT:
        changed = &state.m_Timeout;
        break;
    case SPI_SETLOWPOWERTIMEOUT:
        changed = &state.m_LowPowerTimeout;
        break;
    case SPI_SETPOWEROFFTIMEOUT:
        changed = &state.m_PowerOffTimeout;
        break;
    default:
        aHandled = false;
        return FALSE;
    }
    if (changed != nullptr) {
        *changed = aParam;
    }
    // Counts SET calls, so setting the value already held counts too; a GET or an unknown action
    // returned before this.
    ++saver.m_Changes;
    CKwScreenSaverState now = state;
    KwPlatformScreenSaverBackEnd backEnd = saver.m_BackEnd;
    // The back end runs without the lock and on a copy: the mutex is not recursive, so a back end
    // that called KwPlatformScreenSaverNow under it would deadlock.
    guard.unlock();
    if (backEnd != nullptr) {
        backEnd(now);
    }
    return TRUE;
}

void KwPlatformSetScreenSaverBackEnd(KwPlatformScreenSaverBackEnd aBackEnd)
{
    CKwSaver& saver = Saver();
    std::lock_guard<std::mutex> guard(saver.m_Lock);
    saver.m_BackEnd = aBackEnd;
}

CKwScreenSaverState KwPlatformScreenSaverNow()
{
    CKwSaver& saver = Saver();
    std::lock_guard<std::mutex> guard(saver.m_Lock);
    return saver.m_State;
}

unsigned KwPlatformScreenSaverChanges()
{
    CKwSaver& saver = Saver();
    std::lock_guard<std::mutex> guard(saver.m_Lock);
    return saver.m_Changes;
}

// Keeps the installed back end and does not call it.
void KwPlatformScreenSaverReset(const CKwScreenSaverState& aState)
{
    CKwSaver& saver = Saver();
    std::lock_guard<std::mutex> guard(saver.m_Lock);
    saver.m_State = aState;
    saver.m_Changes = 0;
}
