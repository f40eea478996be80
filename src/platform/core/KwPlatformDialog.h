#pragma once
// Modal dialogs without a person: the dialog runs its procedure and a modal loop of the calling thread, so the
// thread's posted messages, sockets and timers keep running while it is open, but what the "user" types and
// presses comes from a script, never from a click.
//
// There is no window layer yet: a dialog is a headless object holding the texts of its items by id (no templates,
// no drawing; the template name is only recorded). DialogBoxParamA sends WM_INITDIALOG, then runs the loop. Each
// scripted answer waits (inside the loop) until its condition holds, then sets its item texts as typed text and
// presses its button: WM_COMMAND with the button id, or WM_CLOSE for the close command (a procedure that does not
// handle WM_CLOSE gets WM_COMMAND IDCANCEL, as the default dialog procedure does). The loop ends when the
// procedure (or anyone on the thread) calls EndDialog; DialogBoxParamA returns that result. A dialog with no
// scripted answer left is cancelled (IDCANCEL) at once and says so on standard error; one whose procedure does not
// end it after a scripted press gets the next answer; once the script is used up the dialog ends with IDCANCEL.
// A WM_QUIT met in the loop ends the dialog with 0 and is posted again for the enclosing loop.
//
// Records: every dialog shown, with its template and the texts the procedure put into its items (never what the
// script typed: those may be passwords). Script and records are process-wide; dialogs run on the calling thread.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "KwPlatformMessageBox.h" // IDOK, IDCANCEL
#include "KwPlatformModules.h" // MAKEINTRESOURCEA
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTypes.h"

#define BN_CLICKED 0u

typedef INT_PTR(CALLBACK* DLGPROC)(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

extern "C" {
// -1 when the dialog cannot be shown (KwPlatformDialogSetFails), with ERROR_INVALID_PARAMETER (a null procedure)
// or ERROR_NOT_ENOUGH_MEMORY as the last error.
KW_PLATFORM_EXPORT INT_PTR DialogBoxParamA(HINSTANCE aInstance, LPCSTR aTemplate, HWND aParent, DLGPROC aProc,
                                           LPARAM aInitParam);
// FALSE for a handle that is not an open dialog.
KW_PLATFORM_EXPORT BOOL EndDialog(HWND aDialog, INT_PTR aResult);
KW_PLATFORM_EXPORT HWND GetDlgItem(HWND aDialog, int aItem);
// Copies at most aMax - 1 characters and a NUL; returns the characters copied (0 for an unknown item).
KW_PLATFORM_EXPORT UINT GetDlgItemTextA(HWND aDialog, int aItem, LPSTR aText, int aMax);
KW_PLATFORM_EXPORT BOOL SetDlgItemTextA(HWND aDialog, int aItem, LPCSTR aText);
// The dialog item (from GetDlgItem) or dialog that has the focus; the previous one.
KW_PLATFORM_EXPORT HWND SetFocus(HWND aWindow);
// Dialogs and their items only: records the visible state; the previous visibility.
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

// One scripted answer. m_button: IDOK, IDCANCEL or another command id; 0 for the close command. m_ready: when
// set, the answer waits until it gives true (asked inside the dialog's loop, on the dialog's thread).
struct KwPlatformDialogAnswer
{
    std::map<int, std::string> m_typed;
    int m_button = IDOK;
    std::function<bool()> m_ready;
};

struct KwPlatformDialogRecord
{
    int m_template; // the resource number, or -1 for a named template
    HWND m_parent;
    std::map<int, std::string> m_texts; // set by the procedure
    INT_PTR m_result;
    bool m_bScripted; // false when it was cancelled for want of an answer
};

KW_PLATFORM_EXPORT void KwPlatformDialogPushAnswer(const KwPlatformDialogAnswer& aAnswer);
KW_PLATFORM_EXPORT void KwPlatformDialogClearScript();
KW_PLATFORM_EXPORT size_t KwPlatformDialogPendingAnswers();
KW_PLATFORM_EXPORT std::vector<KwPlatformDialogRecord> KwPlatformDialogRecords();
KW_PLATFORM_EXPORT void KwPlatformDialogClearRecords();
// How many dialogs are open now (in every thread).
KW_PLATFORM_EXPORT int KwPlatformDialogOpenCount();
// While set, DialogBoxParamA fails with -1.
KW_PLATFORM_EXPORT void KwPlatformDialogSetFails(bool aFails);
