#pragma once
// CColorLabel: the tool bar caption's owner-painted text (the annotation library's own build): text colour 0 and
// opaque at first; setters of transparency, colour, text and font repaint it. UI thread only.
#include <string>

#include "KwAtlWindow.h"

class CColorLabel : public CWindowImpl<CColorLabel>
{
public:
    DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_WINDOW)

    BEGIN_MSG_MAP(CColorLabel)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    END_MSG_MAP()

    void SetTransparent(BOOL aTransparent) { m_bTransparent = aTransparent; }
    void SetTextColor(COLORREF aColor);
    void SetBkColor(COLORREF aColor) { m_BkColor = aColor; }
    void SetText(const char* aText);
    // The label does not own aFont.
    void SetFont(HFONT aFont, int aHeight);
    const std::string& GetText() const { return m_Text; }

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

private:
    void InvalidateInParent();

    COLORREF m_TextColor = 0;
    COLORREF m_BkColor = RGB(111, 144, 193);
    BOOL m_bTransparent = FALSE;
    HFONT m_hFont = nullptr;
    int m_nFontHeight = 0;
    std::string m_Text;
};
