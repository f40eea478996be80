#pragma once
// Message boxes of the window layer, for MessageBoxA / MessageBoxW (the core's names, KwPlatformMessageBox.h,
// which hands every box to this layer through its seam, KwPlatformWindowLayer.h).
//
// A box is a small modal dialog ("#32770") made from a template built in memory: its icon (MB_ICON...), its text
// and the buttons of its MB_ type in their order, the MB_DEFBUTTON... one the default with the focus. Enter
// presses the focused button, Tab moves along the buttons; Esc and the close button answer IDCANCEL when the box
// has a Cancel button, the one button of a box that has only one, and nothing otherwise.
//
// Nothing waits for a person in a test. The answers come from one process-wide script, first in, first out: first
// those named by env KW_MESSAGEBOX_ANSWERS (read at the first box; a comma list of ok, cancel, abort, retry,
// ignore, yes, no, tryagain, continue or numbers), then those a test pushes. An answer presses its button; a key
// is pressed on the box as a person's would be. A box with no scripted answer, or whose answer or key does not
// answer it, takes its default button and says so on standard error, unless a presenter shows the windows to a
// person (KwUserPresenter.h): then the box waits for that person. Every box is recorded (owner, text, caption,
// type, answer); an observer, when set, runs while the box is shown, on the thread that shows it. Any thread.
#include <functional>
#include <string>
#include <vector>

#include "KwPlatformMessageBox.h"
#include "KwUserExport.h"

// One shown box; the texts in UTF-8.
struct KwPlatformMessageBoxRecord
{
    HWND m_owner;
    std::string m_text;
    std::string m_caption;
    UINT m_type;
    int m_answer;
    bool m_bScripted; // false when the default button (or a person) answered
};

KW_USER_EXPORT void KwPlatformMessageBoxPushAnswer(int aAnswer);
// A virtual key (VK_RETURN, VK_ESCAPE, VK_TAB ...) pressed on the box in place of an answer.
KW_USER_EXPORT void KwPlatformMessageBoxPushKey(UINT aVirtualKey);
KW_USER_EXPORT void KwPlatformMessageBoxClearScript();
KW_USER_EXPORT size_t KwPlatformMessageBoxPendingAnswers();
KW_USER_EXPORT std::vector<KwPlatformMessageBoxRecord> KwPlatformMessageBoxRecords();
KW_USER_EXPORT void KwPlatformMessageBoxClearRecords();
// The observer gets the box (answer already chosen when scripted) while it is shown; an empty function removes it.
KW_USER_EXPORT void KwPlatformMessageBoxSetObserver(std::function<void(const KwPlatformMessageBoxRecord&)> aObserver);
// "abort" -> IDABORT ...; 0 for an unknown name. Numbers are accepted as they are.
KW_USER_EXPORT int KwPlatformMessageBoxAnswerFromName(const char* aName);
