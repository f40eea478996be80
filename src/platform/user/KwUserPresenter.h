#pragma once
// The seam between the window layer and a presenter that shows its top-level windows to a person (kwx11 on an X
// display). Nothing above the platform sees it: the layer tells the presenter what changed, the presenter answers
// with the layer's own injection entry (KwUserInput.h).
//
// Loading: the first time the layer has something to show, it loads "libkwx11.so" when KW_DISPLAY is "x11", or
// outside tests (KW_TEST_BIN_DIR unset) when DISPLAY is set and KW_DISPLAY is not "headless". The library
// registers its table from its constructor; the layer then calls m_Open once, and stays headless (one log line)
// when the library or the display is missing. A test without KW_DISPLAY never loads it.
//
// Threads: m_Changed and m_Painted run on the window's own thread, after the change, with no lock of the layer
// held; the others on any thread. A presenter whose display went away keeps its table and does nothing.
#include <string>
#include <vector>

#include "KwUserTypes.h"

struct KwPlatformPresenter
{
    // Connects to the display; false (after its one log line) when it cannot.
    bool (*m_Open)();
    // A top-level window was shown, hidden, moved, sized, put elsewhere in the Z-order, or its text changed.
    void (*m_Changed)(HWND aTopLevel);
    // Pixels of a top-level window's surface changed (aRect in the surface's coordinates).
    void (*m_Painted)(HWND aTopLevel, const RECT& aRect);
    // A surface for a top-level window in memory the display reads directly, or NULL (the layer makes its own).
    HBITMAP (*m_NewSurface)(HWND aTopLevel, int aWidth, int aHeight);
    // The layer is about to draw into a top-level window's surface: the display must be done reading it.
    void (*m_Drawing)(HWND aTopLevel);
    // The pointer capture went to aWindow (NULL: released).
    void (*m_Capture)(HWND aWindow);
    // The cursor the layer shows now: the IDC_ number of a system cursor (0 for none or another handle).
    void (*m_Cursor)(UINT aCursorId);
    // The process's clipboard holds this text now (set by one of its windows).
    void (*m_ClipboardSet)(const std::u16string& aText);
    // The text another program holds on the display's clipboard: true with it; false when none is there (or the
    // process owns the clipboard itself).
    bool (*m_ClipboardGet)(std::u16string& aText);
    // Takes (aGrab) or lets go of a hot key (MOD_... modifiers, a virtual key) on the whole display, so its press
    // comes to KwPlatformHotKeyPressed whichever program has the keyboard: false when another program holds it.
    bool (*m_HotKey)(UINT aModifiers, UINT aVirtualKey, bool aGrab);
    // The display's own pointer moves to (aX, aY), or acts where it is (KwPlatformMouseAction), or a key of the
    // display goes down or up, as a person's would: false when the display cannot (the layer then injects it).
    bool (*m_FakeMouse)(UINT aAction, LONG aX, LONG aY, int aWheel);
    bool (*m_FakeKey)(UINT aVirtualKey, bool aDown);
};

// The presenter registers once, from its library's constructor; the table must outlive the process's use of it.
KW_USER_EXPORT void KwPlatformSetPresenter(const KwPlatformPresenter* aPresenter);
// The presenter that is on (loaded and connected), or NULL when the layer is headless.
KW_USER_EXPORT const KwPlatformPresenter* KwPlatformPresenterOn();

// What a presenter shows as a top-level window's icon: its own (WM_SETICON, the big one first), else its class's;
// NULL for none. A change of the window's own goes to m_Changed.
KW_USER_EXPORT HICON KwPlatformWindowIcon(HWND aWindow);
// An icon's pixels, top row first, as 0xAARRGGBB without premultiplied alpha (an icon without alpha by its mask):
// false for no icon.
KW_USER_EXPORT bool KwPlatformIconPixels(HICON aIcon, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels);
