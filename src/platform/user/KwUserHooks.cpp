#include "KwUserHooks.h"

#include <mutex>
#include <vector>

#include "KwPlatformThreads.h"
#include "internal/KwUserInternal.h"

namespace {

struct CKwHook
{
    uintptr_t m_Id;
    int m_Kind;
    HOOKPROC m_Proc;
    DWORD m_ThreadId; // 0: every thread
};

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
    if (aKind != WH_CBT || aProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CKwHooks& hooks = Hooks();
    std::lock_guard<std::mutex> lock(hooks.m_Mutex);
    CKwHook hook{hooks.m_Next++, aKind, aProc, aThreadId};
    hooks.m_Hooks.push_back(hook);
    return reinterpret_cast<HHOOK>(hook.m_Id);
}

HHOOK SetWindowsHookExW(int aKind, HOOKPROC aProc, HINSTANCE aModule, DWORD aThreadId)
{
    return SetWindowsHookExA(aKind, aProc, aModule, aThreadId);
}

BOOL UnhookWindowsHookEx(HHOOK aHook)
{
    CKwHooks& hooks = Hooks();
    std::lock_guard<std::mutex> lock(hooks.m_Mutex);
    for (auto it = hooks.m_Hooks.begin(); it != hooks.m_Hooks.end(); ++it) {
        if (it->m_Id == reinterpret_cast<uintptr_t>(aHook)) {
            hooks.m_Hooks.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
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
