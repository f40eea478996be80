#pragma once
// The dialog calls of the libraries below the window layer (the proxy credentials prompt of the network library).
// A dialog is made from a template of a resource module and run by the window layer (kwuser, KwUserDialogs.h)
// through the core's seam (KwPlatformWindowLayer.h), answered in tests by the layer's script
// (KwPlatformDialogPushSteps). Its modal loop is the calling thread's, so posted messages, sockets and timers keep
// running while it is open. The item calls work on the dialog's child windows (GetDlgItem by control id, the texts
// by WM_GETTEXT / WM_SETTEXT).
//
// Without a window layer loaded there is no dialog: DialogBoxParamA gives -1 at once with ERROR_NOT_SUPPORTED and
// says so in one line on standard error; EndDialog, SetFocus and ShowWindow fail with ERROR_INVALID_WINDOW_HANDLE.
#include "KwPlatformMessageBox.h" // IDOK, IDCANCEL
#include "KwPlatformModules.h" // MAKEINTRESOURCEA
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTypes.h"

#define BN_CLICKED 0u

typedef INT_PTR(CALLBACK* DLGPROC)(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

extern "C" {
// The result EndDialog gave; -1 when the dialog cannot be shown: ERROR_INVALID_PARAMETER (a null procedure),
// ERROR_NOT_SUPPORTED (no window layer), or the layer's error (a template the module does not have).
KW_PLATFORM_EXPORT INT_PTR DialogBoxParamA(HINSTANCE aInstance, LPCSTR aTemplate, HWND aParent, DLGPROC aProc,
                                           LPARAM aInitParam);
// FALSE for a handle that is not an open dialog.
KW_PLATFORM_EXPORT BOOL EndDialog(HWND aDialog, INT_PTR aResult);
KW_PLATFORM_EXPORT HWND GetDlgItem(HWND aDialog, int aItem);
// Copies at most aMax - 1 characters and a NUL; returns the characters copied (0 for an unknown item).
KW_PLATFORM_EXPORT UINT GetDlgItemTextA(HWND aDialog, int aItem, LPSTR aText, int aMax);
KW_PLATFORM_EXPORT BOOL SetDlgItemTextA(HWND aDialog, int aItem, LPCSTR aText);
// The window that gets the keys; the previous one.
KW_PLATFORM_EXPORT HWND SetFocus(HWND aWindow);
// The window layer's ShowWindow (KwUserWindows.h); the previous visibility.
KW_PLATFORM_EXPORT BOOL ShowWindow(HWND aWindow, int aCommand);
// A fixed handle that owns top-level dialogs; not a window of any thread.
KW_PLATFORM_EXPORT HWND GetDesktopWindow();
}

inline INT_PTR DialogBoxParam(HINSTANCE aInstance, LPCSTR aTemplate, HWND aParent, DLGPROC aProc, LPARAM aInitParam)
{
    return DialogBoxParamA(aInstance, aTemplate, aParent, aProc, aInitParam);
}
inline UINT GetDlgItemText(HWND aDialog, int aItem, LPSTR aText, int aMax)
{
    return GetDlgItemTextA(aDialog, aItem, aText, aMax);
}
inline BOOL SetDlgItemText(HWND aDialog, int aItem, LPCSTR aText)
{
    return SetDlgItemTextA(aDialog, aItem, aText);
}
