/*
 * Tells a registered window's target when the Tab key is released while the focus is in that
 * window or one of its children. One keyboard hook per thread serves all windows registered there:
 * the first add installs it and removing the last window takes it out. The state is thread-local,
 * so a window must be added and removed on the same thread.
 */
#include "PollingKeyHook.h"

#include <vector>

#include "KwLog.h"
#include "KwPlatformThreads.h"
#include "KwUserHooks.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

namespace {

struct CHookedWindow
{
    HWND m_hWnd;
    // Not owned: the target has to stay alive until its window is removed.
    IPollingTabTarget* m_pTarget;
};

// Per thread: the hook and the windows it serves.
struct CThreadHook
{
    HHOOK m_hHook = nullptr;
    std::vector<CHookedWindow> m_Windows;
};

thread_local CThreadHook t_Hook;

LRESULT CALLBACK KeyProc(int aCode, WPARAM aKey, LPARAM aData)
{
    // Copied first, since a target that removes the last window during the call clears the member.
    HHOOK hook = t_Hook.m_hHook;
    // Bit 31 of the key data is set on release, so holding Tab down does not notify repeatedly.
    if (aCode == HC_ACTION && aKey == VK_TAB && (static_cast<unsigned long>(aData) & 0x80000000u) != 0) {
        HWND focus = GetFocus();
        for (const CHookedWindow& window : t_Hook.m_Windows) {
            if (focus != nullptr && (focus == window.m_hWnd || IsChild(window.m_hWnd, focus))) {
                window.m_pTarget->OnTabReleased();
                // The first match in order of registration wins. Leaving at once also means the
                // list is not touched again if the target changed it.
                break;
            }
        }
    }
    // The key is passed on in every case, so Tab keeps its normal effect.
    return CallNextHookEx(hook, aCode, aKey, aData);
}

} // namespace

bool PollingKeyHookAdd(HWND aWindow, IPollingTabTarget* aTarget)
{
    if (aWindow == nullptr || aTarget == nullptr)
        return false;
    if (t_Hook.m_hHook == nullptr) {
        t_Hook.m_hHook = SetWindowsHookExW(WH_KEYBOARD, &KeyProc, nullptr, GetCurrentThreadId());
        if (t_Hook.m_hHook == nullptr) {
            KW_ERROR_TRACE("PollingKeyHookAdd, SetWindowsHookEx failed, error " << GetLastError());
            return false;
        }
    }
    // A window added again gets the new target in place of the old one and keeps a single entry.
    for (CHookedWindow& window : t_Hook.m_Windows) {
        if (window.m_hWnd == aWindow) {
            window.m_pTarget = aTarget;
            return true;
        }
    }
    t_Hook.m_Windows.push_back({aWindow, aTarget});
    return true;
}

// A window that is not listed is ignored.
void PollingKeyHookRemove(HWND aWindow)
{
    for (auto it = t_Hook.m_Windows.begin(); it != t_Hook.m_Windows.end(); ++it) {
        if (it->m_hWnd == aWindow) {
            t_Hook.m_Windows.erase(it);
            break;
        }
    }
    if (t_Hook.m_Windows.empty() && t_Hook.m_hHook != nullptr) {
        UnhookWindowsHookEx(t_Hook.m_hHook);
        t_Hook.m_hHook = nullptr;
    }
}

// Answers for the calling thread only.
bool PollingKeyHookInstalled()
{
    return t_Hook.m_hHook != nullptr;
}
