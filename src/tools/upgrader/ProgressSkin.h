#pragma once
// Paints a progress bar it has taken over: the done share and the rest in two colours, and the percentage (after
// an optional label) centred over both, in the colour that stands out on each side of the bar's edge.
#include "KwGdiTypes.h"
#include "KwUserTypes.h"

class CProgressSkin
{
public:
    CProgressSkin();
    ~CProgressSkin();
    CProgressSkin(const CProgressSkin&) = delete;
    CProgressSkin& operator=(const CProgressSkin&) = delete;

    // Takes over aBar's painting until it is destroyed or Detach is called.
    bool Attach(HWND aBar);
    void Detach();
    void SetText(const char* aText);
    // "37%", or "Update 37%" with a label.
    static void FormatText(const char* aLabel, int aPercent, char* aOut, size_t aSize);

    COLORREF m_crBar;
    COLORREF m_crBack;
    COLORREF m_crTextOnBack;
    COLORREF m_crTextOnBar;
    int m_bShowText = 1;
    char m_szText[1024] = {};
    HFONT m_hFont;

private:
    static LRESULT CALLBACK Proc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void Paint();

    HWND m_hBar = nullptr;
    WNDPROC m_pPrevious = nullptr;
};
