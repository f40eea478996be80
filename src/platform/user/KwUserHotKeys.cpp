#include "KwUserHotKeys.h"

#include <mutex>
#include <vector>

#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformThreads.h"
#include "KwUserPresenter.h"
#include "KwUserWindows.h"

namespace {

constexpr UINT kModifierBits = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

struct CKwHotKey
{
    HWND m_Window;
    DWORD m_Thread; // where a registration without a window posts
    int m_Id;
    UINT m_Modifiers; // without MOD_NOREPEAT
    UINT m_Key;
    bool m_NoRepeat;
};

class CKwHotKeys : public IKwWindowGoneObserver
{
public:
    CKwHotKeys() { KwPlatformAddWindowGoneObserver(this); }

    void OnWindowGone(HWND aWindow) override
    {
        std::vector<CKwHotKey> gone;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (auto it = m_Keys.begin(); it != m_Keys.end();) {
                if (it->m_Window == aWindow) {
                    gone.push_back(*it);
                    it = m_Keys.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const CKwHotKey& key : gone)
            Grab(key.m_Modifiers, key.m_Key, false);
    }

    // The display's own grab of a combination; true without a presenter.
    static bool Grab(UINT aModifiers, UINT aKey, bool aOn)
    {
        const KwPlatformPresenter* presenter = KwPlatformPresenterOn();
        if (presenter == nullptr || presenter->m_HotKey == nullptr)
            return true;
        return presenter->m_HotKey(aModifiers, aKey, aOn);
    }

    std::mutex m_Mutex;
    std::vector<CKwHotKey> m_Keys;
};

CKwHotKeys& HotKeys()
{
    // Never destroyed: windows may go while the process ends.
    static CKwHotKeys* keys = new CKwHotKeys;
    return *keys;
}

bool OwnWindow(HWND aWindow)
{
    return aWindow == nullptr ||
           (IsWindow(aWindow) && GetWindowThreadProcessId(aWindow, nullptr) == GetCurrentThreadId());
}

} // namespace

BOOL RegisterHotKey(HWND aWindow, int aId, UINT aModifiers, UINT aVirtualKey)
{
    if (!OwnWindow(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (aVirtualKey == 0 || aVirtualKey > 0xFE || (aModifiers & ~(kModifierBits | MOD_NOREPEAT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwHotKey key{
        aWindow, GetCurrentThreadId(), aId, aModifiers & kModifierBits, aVirtualKey, (aModifiers & MOD_NOREPEAT) != 0};
    CKwHotKeys& keys = HotKeys();
    // Held across the display's grab: two registrations of one combination cannot both pass.
    std::lock_guard<std::mutex> lock(keys.m_Mutex);
    auto same = keys.m_Keys.end();
    for (auto it = keys.m_Keys.begin(); it != keys.m_Keys.end(); ++it) {
        bool mine = it->m_Window == aWindow && it->m_Id == aId && (aWindow != nullptr || it->m_Thread == key.m_Thread);
        if (mine) {
            same = it;
        } else if (it->m_Modifiers == key.m_Modifiers && it->m_Key == key.m_Key) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    bool regrab = same == keys.m_Keys.end() || same->m_Modifiers != key.m_Modifiers || same->m_Key != key.m_Key;
    if (regrab && !CKwHotKeys::Grab(key.m_Modifiers, key.m_Key, true)) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    if (same != keys.m_Keys.end()) {
        if (regrab)
            CKwHotKeys::Grab(same->m_Modifiers, same->m_Key, false);
        *same = key;
    } else {
        keys.m_Keys.push_back(key);
    }
    return TRUE;
}

BOOL UnregisterHotKey(HWND aWindow, int aId)
{
    CKwHotKeys& keys = HotKeys();
    DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(keys.m_Mutex);
    for (auto it = keys.m_Keys.begin(); it != keys.m_Keys.end(); ++it) {
        if (it->m_Window == aWindow && it->m_Id == aId && (aWindow != nullptr || it->m_Thread == thread)) {
            CKwHotKeys::Grab(it->m_Modifiers, it->m_Key, false);
            keys.m_Keys.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}

bool KwPlatformHotKeyPressed(UINT aModifiers, UINT aVirtualKey, bool aRepeat)
{
    CKwHotKeys& keys = HotKeys();
    CKwHotKey found{};
    {
        std::lock_guard<std::mutex> lock(keys.m_Mutex);
        auto it = keys.m_Keys.begin();
        while (it != keys.m_Keys.end() && (it->m_Modifiers != (aModifiers & kModifierBits) || it->m_Key != aVirtualKey))
            ++it;
        if (it == keys.m_Keys.end())
            return false;
        found = *it;
    }
    if (aRepeat && found.m_NoRepeat)
        return true;
    WPARAM id = static_cast<WPARAM>(found.m_Id);
    LPARAM where = MAKELPARAM(found.m_Modifiers, found.m_Key);
    if (found.m_Window != nullptr)
        PostMessageW(found.m_Window, WM_HOTKEY, id, where);
    else
        PostThreadMessageA(found.m_Thread, WM_HOTKEY, id, where);
    return true;
}
