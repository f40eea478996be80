#pragma once
// Dialogs from the templates of resource modules (KwUserResources.h), with the dialog manager's behaviour, and
// driven by a script in tests.
//
// A dialog is a "#32770" window whose procedure (DefDlgProc) calls the DLGPROC first and does the default work
// when it gives FALSE (WM_CLOSE -> WM_COMMAND IDCANCEL, focus kept across activation, DM_GETDEFID/DM_SETDEFID).
// Its controls are made from the template in dialog units (the base units of the template's font: 6 x 13 points
// per 4 x 8 units when a font is named, 8 x 16 otherwise); a control whose class is not registered (before the
// control library is loaded) becomes a plain item window of the layer's "KwDialogItem" class that keeps its text,
// answers WM_GETDLGCODE by the class it stands for and clicks on BM_CLICK. WM_INITDIALOG comes after the controls;
// TRUE from it puts the focus on the first WS_TABSTOP control. DS_CENTER centres on the owner (else the screen),
// DS_MODALFRAME adds WS_EX_DLGMODALFRAME; a dialog's position is in its owner's client units.
//
// IsDialogMessage: Tab / Shift+Tab move the focus along the WS_TABSTOP controls, Enter presses the default button
// (the focused push button, else DM_GETDEFID, else IDOK), Esc gives WM_COMMAND IDCANCEL, unless the control's
// WM_GETDLGCODE (with the MSG in lParam) asks for the key; every other message of the dialog is translated and
// dispatched. It gives TRUE for every message of the dialog or its controls.
//
// DialogBoxParam disables the owner and runs its own loop (IsDialogMessage, else Translate / Dispatch) until
// EndDialog, called from inside (the procedure) or from outside (anything on the thread: a timer, a posted message,
// a script step); posted messages, timers and socket notifications go on flowing in that loop. A WM_QUIT ends it
// with 0 and is posted again for the enclosing loop. In a test the loop takes its steps from the script
// (KwPlatformDialogPushSteps): each waits until its m_Ready gives true, types its texts into items, then presses
// its keys (injected key strokes to the focus, so the dialog manager's rules apply) or its button. A modal dialog
// with no steps left that is still open is reported as unscripted (KwUserScript.h) and cancelled (IDCANCEL).
// Every modal dialog is recorded: template, owner, the item texts after WM_INITDIALOG (never what a step typed:
// passwords), the result.
//
// DialogBoxParamA, EndDialog, GetDlgItem, GetDlgItemTextA and SetDlgItemTextA are the core's names
// (KwPlatformDialog.h), so that the libraries below this one raise dialogs too; the core hands the dialog calls to
// this layer (KwPlatformWindowLayer.h). A template the module does not have gives -1 and a line on standard error.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "KwPlatformDialog.h" // DialogBoxParamA, EndDialog, GetDlgItem, Get/SetDlgItemTextA, DLGPROC, BN_CLICKED, IDOK
#include "KwUserTypes.h"

#define DS_ABSALIGN 0x01u
#define DS_SYSMODAL 0x02u
#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u

#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 48

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_TYPEMASK 0x000Fu
#define BM_CLICK 0x00F5u

extern "C" {
KW_USER_EXPORT INT_PTR DialogBoxParamW(HINSTANCE aModule, LPCWSTR aTemplate, HWND aOwner, DLGPROC aProc, LPARAM aParam);
KW_USER_EXPORT HWND CreateDialogParamA(HINSTANCE aModule, LPCSTR aTemplate, HWND aOwner, DLGPROC aProc, LPARAM aParam);
KW_USER_EXPORT HWND CreateDialogParamW(HINSTANCE aModule, LPCWSTR aTemplate, HWND aOwner, DLGPROC aProc, LPARAM aParam);
KW_USER_EXPORT BOOL IsDialogMessageA(HWND aDialog, LPMSG aMsg);
KW_USER_EXPORT BOOL IsDialogMessageW(HWND aDialog, LPMSG aMsg);
KW_USER_EXPORT LRESULT DefDlgProcA(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_USER_EXPORT LRESULT DefDlgProcW(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_USER_EXPORT UINT GetDlgItemTextW(HWND aDialog, int aItem, LPWSTR aText, int aMax);
KW_USER_EXPORT BOOL SetDlgItemTextW(HWND aDialog, int aItem, LPCWSTR aText);
KW_USER_EXPORT UINT GetDlgItemInt(HWND aDialog, int aItem, BOOL* aTranslated, BOOL aSigned);
KW_USER_EXPORT BOOL SetDlgItemInt(HWND aDialog, int aItem, UINT aValue, BOOL aSigned);
KW_USER_EXPORT LRESULT SendDlgItemMessageA(HWND aDialog, int aItem, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_USER_EXPORT LRESULT SendDlgItemMessageW(HWND aDialog, int aItem, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
KW_USER_EXPORT HWND GetNextDlgTabItem(HWND aDialog, HWND aControl, BOOL aPrevious);
KW_USER_EXPORT BOOL MapDialogRect(HWND aDialog, LPRECT aRect);
KW_USER_EXPORT LONG GetDialogBaseUnits();
}

// One step of a modal dialog's script.
struct KwPlatformDialogSteps
{
    std::function<bool()> m_Ready; // empty: at once
    std::map<int, std::u16string> m_Typed; // item id -> text typed into it first
    std::vector<UINT> m_Keys; // virtual keys pressed and released in turn (VK_TAB, VK_RETURN, VK_ESCAPE ...)
    int m_Button = 0; // a button id clicked when there are no keys (0: none)
};

struct KwPlatformDialogBoxRecord
{
    UINT m_Template;
    HWND m_Owner;
    std::string m_Caption; // UTF-8
    std::map<int, std::string> m_Texts; // item texts after WM_INITDIALOG (UTF-8)
    INT_PTR m_Result;
    bool m_bScripted;
};

KW_USER_EXPORT void KwPlatformDialogPushSteps(const KwPlatformDialogSteps& aSteps);
KW_USER_EXPORT void KwPlatformDialogClearSteps();
// The steps not taken yet.
KW_USER_EXPORT size_t KwPlatformDialogPendingSteps();
KW_USER_EXPORT std::vector<KwPlatformDialogBoxRecord> KwPlatformDialogBoxRecords();
// The open modal dialog of the calling thread (the innermost), or NULL.
KW_USER_EXPORT HWND KwPlatformModalDialog();
