#pragma once
// Window hooks: WH_CBT and WH_KEYBOARD of one thread or of every thread (thread id 0), and WH_KEYBOARD_LL. WH_KEYBOARD
// hooks run when GetMessageW or PeekMessageW (PM_REMOVE) takes a key message from the queue, on that thread, with
// HC_ACTION, the virtual key and the key data (bit 31 set on a release): a non-zero result discards the message and
// the call goes on to the next one. WH_CBT hooks run on the
// thread where the event happens, the one set last first; CallNextHookEx hands on to the next. WH_CBT is fired for
// HCBT_CREATEWND, HCBT_DESTROYWND, HCBT_ACTIVATE, HCBT_SETFOCUS, HCBT_MINMAX. WH_KEYBOARD_LL sees every key of the
// injection entry before it is delivered, on the thread that set the hook (a send to it from another thread; the
// thread must run its message loop): a non-zero result swallows the key. Other kinds are refused with
// ERROR_INVALID_PARAMETER so that a caller relying on them sees it. Any thread may set or remove a hook.
#include "KwUserTypes.h"

#define WH_KEYBOARD 2
#define WH_KEYBOARD_LL 13
#define HC_ACTION 0
#define LLKHF_INJECTED 0x00000010u
#define LLKHF_ALTDOWN 0x00000020u
#define LLKHF_UP 0x00000080u

struct KBDLLHOOKSTRUCT
{
    DWORD vkCode;
    DWORD scanCode;
    DWORD flags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
typedef KBDLLHOOKSTRUCT* PKBDLLHOOKSTRUCT;

extern "C" {
KW_USER_EXPORT HHOOK SetWindowsHookExA(int aKind, HOOKPROC aProc, HINSTANCE aModule, DWORD aThreadId);
KW_USER_EXPORT HHOOK SetWindowsHookExW(int aKind, HOOKPROC aProc, HINSTANCE aModule, DWORD aThreadId);
KW_USER_EXPORT BOOL UnhookWindowsHookEx(HHOOK aHook);
KW_USER_EXPORT LRESULT CallNextHookEx(HHOOK aHook, int aCode, WPARAM aWParam, LPARAM aLParam);
}
