#include "KwUserHooks.h"

#include <mutex>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "internal/KwUserInternal.h"

namespace {

struct CKwHook
{
    uintptr_t m_Id;
    int m_Kind;
    HOOKPROC m_Proc;
    DWORD m_ThreadId; // 0: every thread
    HWND m_Window = nullptr; // WH_KEYBOARD_LL: a hidden window of the setting thread, where the hook runs
};

// A low-level hook's call, sent to its window from another thread.
struct CKwHookCall
{
    HOOKPROC m_Proc;
    int m_Code;
    WPARAM m_WParam;
    LPARAM m_LParam;
};

constexpr UINT kHookCall = WM_APP + 0x3F01;
const char kHookClass[] = "KwUserLowLevelHook";

LRESULT CALLBACK HookWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kHookCall) {
        const auto* call = reinterpret_cast<const CKwHookCall*>(aLParam);
        return call->m_Proc(call->m_Code, call->m_WParam, call->m_LParam);
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

HWND MakeHookWindow()
{
    WNDCLASSA windowClass{};
    if (!GetClassInfoA(nullptr, kHookClass, &windowClass)) {
        windowClass.lpfnWndProc = &HookWindowProc;
        windowClass.lpszClassName = kHookClass;
        RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, kHookClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

struct CKwHooks
{
    std::mutex m_Mutex;
    std::vector<CKwHook> m_Hooks; // the newest last
    uintptr_t m_Next = 0x00020000u;
};

CKwHooks& Hooks()
{
    static CKwHooks* hooks = new CKwHooks;
    return *hooks;
}

// The hook after aAfter (0: the first) that applies to the calling thread, newest first.
bool NextHook(int aKind, uintptr_t aAfter, CKwHook* aHook)
{
    CKwHooks& hooks = Hooks();
    std::lock_guard<std::mutex> lock(hooks.m_Mutex);
    DWORD self = GetCurrentThreadId();
    bool passed = aAfter == 0;
    for (auto it = hooks.m_Hooks.rbegin(); it != hooks.m_Hooks.rend(); ++it) {
        if (!passed) {
            passed = it->m_Id == aAfter;
            continue;
        }
        if (it->m_Kind == aKind && (it->m_ThreadId == 0 || it->m_ThreadId == self)) {
            *aHook = *it;
            return true;
        }
    }
    return false;
}

} // namespace

HHOOK SetWindowsHookExA(int aKind, HOOKPROC aProc, HINSTANCE, DWORD aThreadId)
{
    if ((aKind != WH_CBT && aKind != WH_KEYBOARD && aKind != WH_KEYBOARD_LL) || aProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Made before the lock: creating a window fires the WH_CBT hooks.
    HWND window = aKind == WH_KEYBOARD_LL ? MakeHookWindow() : nullptr;
    if (aKind == WH_KEYBOARD_LL && window == nullptr)
        return nullptr;
    CKwHooks& hooks = Hooks();
    std::lock_guard<std::mutex> lock(hooks.m_Mutex);
    CKwHook hook{hooks.m_Next++, aKind, aProc, aKind == WH_KEYBOARD_LL ? 0 : aThreadId, window};
    hooks.m_Hooks.push_back(hook);
    return reinterpret_cast<HHOOK>(hook.m_Id);
}

HHOOK SetWindowsHookExW(int aKind, HOOKPROC aProc, HINSTANCE aModule, DWORD aThreadId)
{
    return SetWindowsHookExA(aKind, aProc, aModule, aThreadId);
}

BOOL UnhookWindowsHookEx(HHOOK aHook)
{
    HWND window = nullptr;
    {
        CKwHooks& hooks = Hooks();
        std::lock_guard<std::mutex> lock(hooks.m_Mutex);
        auto it = hooks.m_Hooks.begin();
        while (it != hooks.m_Hooks.end() && it->m_Id != reinterpret_cast<uintptr_t>(aHook))
            ++it;
        if (it == hooks.m_Hooks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        window = it->m_Window;
        hooks.m_Hooks.erase(it);
    }
    // Its window goes on its own thread.
    if (window != nullptr && !DestroyWindow(window))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK aHook, int aCode, WPARAM aWParam, LPARAM aLParam)
{
    CKwHook current{};
    {
        CKwHooks& hooks = Hooks();
        std::lock_guard<std::mutex> lock(hooks.m_Mutex);
        bool found = false;
        for (const CKwHook& hook : hooks.m_Hooks) {
            if (hook.m_Id == reinterpret_cast<uintptr_t>(aHook)) {
                current = hook;
                found = true;
            }
        }
        if (!found) {
            return 0;
        }
    }
    CKwHook next{};
    if (!NextHook(current.m_Kind, current.m_Id, &next)) {
        return 0;
    }
    return next.m_Proc(aCode, aWParam, aLParam);
}

LRESULT KwUserCallCbt(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    CKwHook first{};
    if (!NextHook(WH_CBT, 0, &first)) {
        return 0;
    }
    return first.m_Proc(aCode, aWParam, aLParam);
}

bool KwUserCallKeyboardLL(UINT aVirtualKey, bool aDown, bool aAlt, bool aInjected)
{
    CKwHook first{};
    if (!NextHook(WH_KEYBOARD_LL, 0, &first))
        return false;
    KBDLLHOOKSTRUCT key{};
    key.vkCode = aVirtualKey;
    key.flags = (aDown ? 0 : LLKHF_UP) | (aAlt ? LLKHF_ALTDOWN : 0) | (aInjected ? LLKHF_INJECTED : 0);
    key.time = GetTickCount();
    const WPARAM message = aAlt ? (aDown ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (aDown ? WM_KEYDOWN : WM_KEYUP);
    const LPARAM data = reinterpret_cast<LPARAM>(&key);
    if (GetWindowThreadProcessId(first.m_Window, nullptr) == GetCurrentThreadId())
        return first.m_Proc(HC_ACTION, message, data) != 0;
    CKwHookCall call{first.m_Proc, HC_ACTION, message, data};
    return SendMessageA(first.m_Window, kHookCall, 0, reinterpret_cast<LPARAM>(&call)) != 0;
}

bool KwUserKeyboardHookDiscards(const MSG& aMsg)
{
    if (aMsg.message != WM_KEYDOWN && aMsg.message != WM_KEYUP && aMsg.message != WM_SYSKEYDOWN &&
        aMsg.message != WM_SYSKEYUP)
        return false;
    CKwHook first{};
    if (!NextHook(WH_KEYBOARD, 0, &first))
        return false;
    return first.m_Proc(HC_ACTION, aMsg.wParam, aMsg.lParam) != 0;
}
