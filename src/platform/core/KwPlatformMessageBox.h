#pragma once
// Message boxes. The window layer (kwuser, KwUserMessageBox.h) shows them and takes their answers from its script
// in tests; the core hands every box to it through its seam (KwPlatformWindowLayer.h). Without a window layer
// loaded there is no box: the call gives 0 at once with ERROR_NOT_SUPPORTED and says so in one line on standard
// error. All calls may come from any thread.
#include "KwPlatformTypes.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

extern "C" {
// Returns the answer (IDOK ...), 0 when no box can be shown (the last error says why). A null text counts as "",
// a null caption as "Error"; the A form's texts are in the ANSI code page.
KW_PLATFORM_EXPORT int MessageBoxA(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType);
KW_PLATFORM_EXPORT int MessageBoxW(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType);
}

inline int MessageBox(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType)
{
    return MessageBoxA(aOwner, aText, aCaption, aType);
}
