#pragma once
// Message boxes without a person: the answer comes from a script, never from a click, and nothing waits.
//
// Answers are taken in order from one process-wide queue: first those named by env KW_MESSAGEBOX_ANSWERS (read at
// the first box; a comma list of ok, cancel, abort, retry, ignore, yes, no, tryagain, continue or numbers), then
// those a test pushes. A box with no scripted answer, or whose scripted answer is not one of its buttons, takes its
// default button (MB_DEFBUTTON1..3) and says so on standard error. Every box is recorded (text, caption, flags,
// answer); an observer, when set, runs while the box "is shown", on the thread that shows it.
// All calls may come from any thread.
#include <functional>
#include <string>
#include <vector>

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
// Returns the answer (IDOK ...). A null text or caption counts as "" (caption "Error" as on Windows for NULL).
KW_PLATFORM_EXPORT int MessageBoxA(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType);
KW_PLATFORM_EXPORT int MessageBoxW(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType);
}

inline int MessageBox(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType)
{
    return MessageBoxA(aOwner, aText, aCaption, aType);
}

// One shown box. Text and caption of MessageBoxW are kept as UTF-8.
struct KwPlatformMessageBoxRecord
{
    HWND m_owner;
    std::string m_text;
    std::string m_caption;
    UINT m_type;
    int m_answer;
    bool m_bScripted; // false when the default button was taken
};

// Test script: answers are used first in, first out.
// A box with no scripted answer is shown to a person by the window layer once it registers here (kwuser does,
// and asks the person only while a presenter shows its windows): the call runs on the box's thread with the texts
// in UTF-8 and gives the answer, or 0 to leave it to the default button. NULL: nobody to ask.
typedef int (*KwPlatformMessageBoxAsker)(HWND aOwner, const char* aText, const char* aCaption, UINT aType);
KW_PLATFORM_EXPORT void KwPlatformSetMessageBoxAsker(KwPlatformMessageBoxAsker aAsker);
KW_PLATFORM_EXPORT void KwPlatformMessageBoxPushAnswer(int aAnswer);
KW_PLATFORM_EXPORT void KwPlatformMessageBoxClearScript();
KW_PLATFORM_EXPORT size_t KwPlatformMessageBoxPendingAnswers();
KW_PLATFORM_EXPORT std::vector<KwPlatformMessageBoxRecord> KwPlatformMessageBoxRecords();
KW_PLATFORM_EXPORT void KwPlatformMessageBoxClearRecords();
// The observer gets the box (answer already chosen) while it is shown; an empty function removes it.
KW_PLATFORM_EXPORT void
KwPlatformMessageBoxSetObserver(std::function<void(const KwPlatformMessageBoxRecord&)> aObserver);
// "abort" -> IDABORT ...; 0 for an unknown name. Numbers are accepted as they are.
KW_PLATFORM_EXPORT int KwPlatformMessageBoxAnswerFromName(const char* aName);
