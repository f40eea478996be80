#pragma once
// CColorStatic: a static control that paints its own ANSI text in its colours and its own copy of a font; the
// setters are virtual, each with a redraw flag. UI thread only.
#include <string>

#include "KwAtlWindow.h"

class CColorStatic : public CWindowImpl<CColorStatic>
{
public:
    BEGIN_MSG_MAP(CColorStatic)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    END_MSG_MAP()

    CColorStatic();
    CColorStatic(const CColorStatic&) = delete;
    CColorStatic& operator=(const CColorStatic&) = delete;
    ~CColorStatic() override;

    virtual void SetBkColor(COLORREF aColor, BOOL aRedraw);
    virtual void SetTextColor(COLORREF aColor, BOOL aRedraw);
    virtual void SetText(const char* aText, BOOL aRedraw);
    // The control keeps its own copy of aFont.
    virtual void SetFont(HFONT aFont, BOOL aRedraw);
    // Also sets or clears WS_EX_TRANSPARENT.
    virtual void SetTransparent(BOOL aTransparent, BOOL aRedraw);

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void Redraw(BOOL aRedraw);

    BOOL m_bTransparent = FALSE;
    COLORREF m_TextColor;
    COLORREF m_BkColor;
    HFONT m_hFont = nullptr;
    std::string m_strText;
};
