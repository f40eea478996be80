/*
 * Stores the label's colours, text and font, and draws the text on one line, centred vertically.
 * Text and text colour changes ask for a repaint of the label and of the parent's area beneath it.
 */
#include "palette/CColorLabel.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

void CColorLabel::SetTextColor(COLORREF aColor)
{
    m_TextColor = aColor;
    InvalidateInParent();
}

void CColorLabel::SetText(const char* aText)
{
    m_Text = aText != nullptr ? aText : "";
    InvalidateInParent();
}

// Only stores both values, without a repaint. OnPaint selects the font each time, so the caller
// must keep it alive while the label uses it.
void CColorLabel::SetFont(HFONT aFont, int aHeight)
{
    m_hFont = aFont;
    m_nFontHeight = aHeight;
}

void CColorLabel::InvalidateInParent()
{
    // The setters may run before the window exists; the first paint then picks up the values.
    if (m_hWnd == nullptr) {
        return;
    }
    HWND parent = ::GetParent(m_hWnd);
    RECT rect;
    ::GetWindowRect(m_hWnd, &rect);
    // A transparent label fills no background, so clearing the old text is up to the parent.
    if (parent != nullptr) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);
        ::InvalidateRect(parent, &rect, TRUE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CColorLabel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (m_bTransparent) {
        ::SetBkMode(dc, TRANSPARENT);
    } else {
        ::SetBkMode(dc, OPAQUE);
        ::SetBkColor(dc, m_BkColor);
        HBRUSH back = ::CreateSolidBrush(m_BkColor);
        ::FillRect(dc, &client, back);
        ::DeleteObject(back);
    }
    ::SetTextColor(dc, m_TextColor);
    HGDIOBJ old = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
    ::DrawTextA(dc, m_Text.c_str(), static_cast<int>(m_Text.size()), &client, DT_SINGLELINE | DT_VCENTER);
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
