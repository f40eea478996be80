#pragma once
// Helpers the Q&A window and dialogs share: the colours, centring a dialog, the buttons' size, the frame beside
// an editor, and a window's text. Thread: the user-interface thread.
#include <string>

#include "KwPlatformTypes.h"
#include "KwGdiTypes.h"

constexpr COLORREF kQABackColor = 0xF3E8E0; // RGB(224,232,243)
constexpr COLORREF kQAFrameColor = 0xC0A795; // RGB(149,167,192)
constexpr COLORREF kQABorderColor = 0x999999; // RGB(153,153,153)

// Over the owner, or over the work area without one, kept inside the work area.
void QACenterDialog(HWND aDialog);
// 55 x 20 with its top-right corner kept.
void QASizeButton(HWND aDialog, int aId);
// A one-pixel frame of kQAFrameColor just outside aChild, on aDc of aParent.
void QAFrameOutside(HWND aParent, HWND aChild, HDC aDc);
// The text in the thread's ANSI code page (the tooltips and menus are ANSI).
std::string QAAnsi(const std::u16string& aText);
// At most aMost characters of the window's text.
std::u16string QAWindowText(HWND aWindow, int aMost);
