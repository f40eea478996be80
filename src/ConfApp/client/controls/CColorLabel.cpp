/*
 * Draws a static control completely in OnPaint: first the copied background, then the fill, then
 * the text, each over the one before. Erasing is suppressed, so without a copy or a fill the
 * pixels already there remain behind the text. That is why changes to the text and background
 * colour also invalidate the parent's area under the label. The text colour and transparency
 * setters only store their value, which shows at the next paint.
 */
#include "CColorLabel.h"

#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

CColorLabel::~CColorLabel()
{
    if (m_bOwnFont && m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    // The label created this bitmap itself in OnPaint, so it is always the one to delete it.
    if (m_hBackground != nullptr) {
        DeleteObject(m_hBackground);
    }
}

void CColorLabel::RepaintParentArea()
{
    if (m_hWnd == nullptr) {
        return;
    }
    // The window rectangle comes in screen coordinates, while InvalidateRect wants the parent's
    // client coordinates; the mapping treats the rectangle as its two corner points.
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    HWND parent = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    ::InvalidateRect(parent, &r, TRUE);
}

void CColorLabel::SetText(const char* aText)
{
    m_strText = aText != nullptr ? aText : "";
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        RepaintParentArea();
    }
}

void CColorLabel::SetBkColor(COLORREF aColor)
{
    m_BkColor = aColor;
    RepaintParentArea();
}

void CColorLabel::SetFont(HFONT aFont)
{
    if (aFont == nullptr) {
        return;
    }
    if (m_bOwnFont && m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    m_hFont = aFont;
    // The caller keeps the font and must not delete it while the label may still paint with it.
    m_bOwnFont = FALSE;
    LOGFONTW description{};
    if (GetObjectW(aFont, sizeof(description), &description) != 0) {
        // lfHeight is negative when the font was asked for by character height, so GetFontHeight
        // can return a negative number. If the font cannot be read, the former height stays.
        m_nFontHeight = description.lfHeight;
    }
}

void CColorLabel::SetFillColor(COLORREF aColor)
{
    m_FillColor = aColor;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

LRESULT CColorLabel::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Claims the background as erased without painting it.
    return 1;
}

LRESULT CColorLabel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    if (m_bCopyBackground) {
        const int w = client.right;
        const int h = client.bottom;
        HDC memory = CreateCompatibleDC(dc);
        // The copy is taken once, at the client size of that moment, and later paints reuse it.
        if (m_hBackground == nullptr) {
            // What the screen shows under the label before its first paint.
            POINT origin{0, 0};
            ::ClientToScreen(m_hWnd, &origin);
            HDC screen = ::GetDC(nullptr);
            m_hBackground = CreateCompatibleBitmap(screen, w, h);
            HGDIOBJ old = SelectObject(memory, m_hBackground);
            BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
            // A bitmap can be selected into only one device context at a time, so it is released
            // after each use.
            SelectObject(memory, old);
            ::ReleaseDC(nullptr, screen);
        }
        HGDIOBJ old = SelectObject(memory, m_hBackground);
        BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    // Zero is also RGB(0, 0, 0), so pure black cannot be a fill; RGB(1, 1, 1) can.
    if (m_FillColor != 0) {
        HBRUSH fill = CreateSolidBrush(m_FillColor);
        FillRect(dc, &client, fill);
        DeleteObject(fill);
    }
    std::string text = m_strText;
    // The window text stands in for an empty own text, up to 511 bytes of it.
    if (text.empty()) {
        char window[512] = {};
        ::GetWindowTextA(m_hWnd, window, static_cast<int>(sizeof(window)));
        text = window;
    }
    if (!text.empty()) {
        if (m_bTransparent) {
            SetBkMode(dc, TRANSPARENT);
        } else {
            ::SetBkColor(dc, m_BkColor);
        }
        ::SetTextColor(dc, m_TextColor);
        // WM_GETFONT returns null for a control that uses the system font; the text is then drawn
        // in the font the context already has.
        HFONT font = m_hFont != nullptr ? m_hFont : reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
        const DWORD style = GetStyle();
        // Text wraps unless a style asks for one line. SS_CENTER with SS_CENTERIMAGE gives one
        // line centred both ways, with an ellipsis if too long; SS_RIGHT alone still wraps,
        // aligned right.
        UINT format = DT_WORDBREAK;
        if (style & SS_CENTERIMAGE) {
            format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
        } else if (style & SS_CENTER) {
            format = DT_END_ELLIPSIS | DT_SINGLELINE;
        }
        if (style & SS_CENTER) {
            format |= DT_CENTER;
        }
        if (style & SS_RIGHT) {
            format |= DT_RIGHT;
        }
        DrawTextA(dc, text.c_str(), -1, &client, format);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    EndPaint(m_hWnd, &paint);
    return 0;
}
