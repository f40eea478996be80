/*
 * Paints a static control's text in its own colours and font, over a solid background unless it is
 * transparent. The setters store a value and, if asked, repaint at once through Redraw, which does
 * nothing before the window exists. OnPaint reads the stored values and is the only place that
 * draws, as erasing is suppressed.
 */
#include "CColorStatic.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "UNGdiHelpers.h"

// The system colours are read once, here. The font is a copy, so the destructor can delete it.
CColorStatic::CColorStatic()
    : m_TextColor(GetSysColor(COLOR_BTNTEXT)), m_BkColor(GetSysColor(COLOR_BTNFACE)),
      m_hFont(UNCopyFont(GetStockObject(DEFAULT_GUI_FONT)))
{}

CColorStatic::~CColorStatic()
{
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
}

void CColorStatic::Redraw(BOOL aRedraw)
{
    if (aRedraw && m_hWnd != nullptr) {
        // RDW_UPDATENOW paints before the call returns. To change several values with one repaint,
        // pass FALSE to all setters but the last.
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CColorStatic::SetBkColor(COLORREF aColor, BOOL aRedraw)
{
    m_BkColor = aColor;
    Redraw(aRedraw);
}

void CColorStatic::SetTextColor(COLORREF aColor, BOOL aRedraw)
{
    m_TextColor = aColor;
    Redraw(aRedraw);
}

void CColorStatic::SetText(const char* aText, BOOL aRedraw)
{
    m_strText = aText != nullptr ? aText : "";
    Redraw(aRedraw);
}

void CColorStatic::SetFont(HFONT aFont, BOOL aRedraw)
{
    // The caller keeps its own font. If no copy can be made, the former font stays in use.
    HFONT copy = UNCopyFont(aFont);
    if (copy != nullptr) {
        if (m_hFont != nullptr) {
            DeleteObject(m_hFont);
        }
        m_hFont = copy;
    }
    Redraw(aRedraw);
}

void CColorStatic::SetTransparent(BOOL aTransparent, BOOL aRedraw)
{
    m_bTransparent = aTransparent;
    UNSetTransparentStyle(m_hWnd, aTransparent != FALSE);
    Redraw(aRedraw);
}

LRESULT CColorStatic::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

LRESULT CColorStatic::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    // Saving the context lets one RestoreDC undo the colours, the mode and the font, so m_hFont is
    // not left selected and can be deleted later.
    const int saved = SaveDC(dc);
    if (!m_bTransparent) {
        ::SetBkColor(dc, m_BkColor);
        // With ETO_OPAQUE and no text, this fills the rectangle with the background colour and
        // needs no brush.
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    }
    if (!m_strText.empty()) {
        SetBkMode(dc, m_bTransparent ? TRANSPARENT : OPAQUE);
        ::SetBkColor(dc, m_BkColor);
        ::SetTextColor(dc, m_TextColor);
        if (m_hFont != nullptr) {
            SelectObject(dc, m_hFont);
        }
        DrawTextA(dc, m_strText.c_str(), -1, &client, UNStaticTextFormat(GetStyle()));
    }
    RestoreDC(dc, saved);
    EndPaint(m_hWnd, &paint);
    return 0;
}
