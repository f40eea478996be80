#pragma once
// The caret: one per thread, owned by a window of that thread, and the refusal beep.
//
// The caret is an inverted rectangle the layer draws into its window (DSTINVERT, so drawing it twice leaves the
// window as it was). It starts hidden; each HideCaret needs a ShowCaret before it shows again, and a shown caret
// does not blink, so that pictures of a test are the same each time. BeginPaint of its window takes it off for the
// painting and EndPaint puts it back; its window going destroys it. Width or height 0: the system's border size.
// (HBITMAP)1 asks for a grey caret, drawn inverted as well; any other bitmap gives the caret its size.
//
// MessageBeep makes no sound here: each call is recorded (its type) for assertions.
#include <vector>

#include "KwUserTypes.h"

extern "C" {
// FALSE when the window is not the calling thread's; an existing caret of the thread is destroyed first.
KW_USER_EXPORT BOOL CreateCaret(HWND aWindow, HBITMAP aBitmap, int aWidth, int aHeight);
KW_USER_EXPORT BOOL DestroyCaret();
// aWindow NULL: the thread's caret wherever it is; else only when the caret is that window's.
KW_USER_EXPORT BOOL ShowCaret(HWND aWindow);
KW_USER_EXPORT BOOL HideCaret(HWND aWindow);
// In the caret window's client coordinates.
KW_USER_EXPORT BOOL SetCaretPos(int aX, int aY);
KW_USER_EXPORT BOOL GetCaretPos(LPPOINT aPoint);
KW_USER_EXPORT BOOL MessageBeep(UINT aType);
}

// The calling thread's caret, for tests.
struct KwPlatformCaretState
{
    HWND m_hWnd = nullptr; // NULL: no caret
    int m_nWidth = 0;
    int m_nHeight = 0;
    POINT m_Position{0, 0};
    int m_nHidden = 0; // shown while 0
    bool m_bDrawn = false; // inverted on its window now
};

KW_USER_EXPORT KwPlatformCaretState KwPlatformCaret();
// Every MessageBeep's type, in order, of any thread.
KW_USER_EXPORT std::vector<UINT> KwPlatformBeeps();
KW_USER_EXPORT void KwPlatformClearBeeps();
