#pragma once
// What the text tool needs of the window layer beyond what it offers: tab-expanded text (stops every eight average
// character widths from a tab origin), a caret per thread that records its window, size, place and visibility, and
// the refusal beep, counted for tests.
#include <string>

#include "KwGdiTypes.h"
#include "KwPlatformMsgQueue.h"

// Width (low 16 bits) and height (high 16 bits) of tab-expanded text, tabs measured from the text's start.
DWORD AtnGetTabbedTextExtentA(HDC aDC, const char* aText, int aCount);
DWORD AtnGetTabbedTextExtentW(HDC aDC, const WCHAR* aText, int aCount);
// Draws tab-expanded text at (aX, aY) with tab stops from aTabOrigin.
void AtnTabbedTextOutA(HDC aDC, int aX, int aY, const char* aText, int aCount, int aTabOrigin);
void AtnTabbedTextOutW(HDC aDC, int aX, int aY, const WCHAR* aText, int aCount, int aTabOrigin);
// The ANSI bytes in UTF-16 of the system code page.
std::u16string AtnAnsiToWide(const char* aText, int aCount);

struct CAtnCaretState
{
    HWND m_hWnd = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    POINT m_Position{0, 0};
    int m_nHidden = 0; // hide count: shown while 0
    bool m_bExists = false;
};

void AtnCreateCaret(HWND aWindow, int aWidth, int aHeight);
void AtnDestroyCaret();
void AtnShowCaret();
void AtnHideCaret();
void AtnSetCaretPos(int aX, int aY);
const CAtnCaretState& AtnCaret();

void AtnMessageBeep();
int AtnBeepCount();
