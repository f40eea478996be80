#pragma once
// Window hooks: WH_CBT of one thread or of every thread (thread id 0). Hooks run on the thread where the event
// happens, the one set last first; CallNextHookEx hands on to the next. Only WH_CBT is fired (HCBT_CREATEWND,
// HCBT_DESTROYWND, HCBT_ACTIVATE, HCBT_SETFOCUS, HCBT_MINMAX); other kinds are refused with
// ERROR_INVALID_PARAMETER so that a caller relying on them sees it. Any thread may set or remove a hook.
#include "KwUserTypes.h"

extern "C" {
KW_USER_EXPORT HHOOK SetWindowsHookExA(int aKind, HOOKPROC aProc, HINSTANCE aModule, DWORD aThreadId);
KW_USER_EXPORT HHOOK SetWindowsHookExW(int aKind, HOOKPROC aProc, HINSTANCE aModule, DWORD aThreadId);
KW_USER_EXPORT BOOL UnhookWindowsHookEx(HHOOK aHook);
KW_USER_EXPORT LRESULT CallNextHookEx(HHOOK aHook, int aCode, WPARAM aWParam, LPARAM aLParam);
}
