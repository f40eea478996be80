#pragma once
// CColorLabel: a dialog's static control that paints its ANSI text itself, in the label's colours and font, over an
// optional fill or over a copy of what lay under it on the first paint. UI thread only.
#include <string>

#include "KwAtlWindow.h"

class CColorLabel : public CWindowImpl<CColorLabel>
{
public:
    BEGIN_MSG_MAP(CColorLabel)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    CColorLabel() = default;
    CColorLabel(const CColorLabel&) = delete;
    CColorLabel& operator=(const CColorLabel&) = delete;
    ~CColorLabel() override;

    // The own text (empty: the window text is drawn); repaints the label and the parent under it.
    void SetText(const char* aText);
    void SetTextColor(COLORREF aColor) { m_TextColor = aColor; }
    void SetBkColor(COLORREF aColor);
    void SetTransparent(BOOL aTransparent) { m_bTransparent = aTransparent; }
    // A null font is ignored; the label does not own aFont.
    void SetFont(HFONT aFont);
    // 0: no fill.
    void SetFillColor(COLORREF aColor);
    int GetFontHeight() const { return m_nFontHeight; }

    BOOL m_bCopyBackground = FALSE; // set by the owning window

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void RepaintParentArea();

    COLORREF m_TextColor = RGB(0, 0, 0);
    COLORREF m_BkColor = RGB(0, 102, 204);
    BOOL m_bTransparent = FALSE;
    HFONT m_hFont = nullptr;
    BOOL m_bOwnFont = FALSE;
    COLORREF m_FillColor = 0;
    int m_nFontHeight = 8;
    std::string m_strText;
    HBITMAP m_hBackground = nullptr;
};
