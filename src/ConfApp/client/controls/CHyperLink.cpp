/*
 * Turns a dialog's static text into a clickable link window. CreateFromStatic copies the text and
 * place of the static, and SetURL stores the target separately, so the text shown and the address
 * opened may differ. A click runs the target through IsOpenable before the shell sees it.
 */
#include "CHyperLink.h"

#include <cstring>
#include <strings.h>

#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformDebug.h"
#include "KwPlatformShell.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

constexpr BYTE kStrokePrecision = 3; // OUT_STROKE_PRECIS
constexpr BYTE kStrokeClip = 2; // CLIP_STROKE_PRECIS
constexpr BYTE kDraftQuality = 1; // DRAFT_QUALITY

} // namespace

CHyperLink::CHyperLink()
    : m_hFont(CreateFontA(-11, 0, 0, 0, 400, FALSE, TRUE, FALSE, ANSI_CHARSET, kStrokePrecision, kStrokeClip,
                          kDraftQuality, VARIABLE_PITCH | FF_SWISS, "Arial")),
      m_hHand(LoadCursorA(nullptr, IDC_HAND))
{}

// The hand cursor is a shared system cursor and is not destroyed here; the font belongs to this
// object.
CHyperLink::~CHyperLink()
{
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
}

bool CHyperLink::IsOpenable(const char* aTarget)
{
    if (aTarget == nullptr) {
        return false;
    }
    // The scheme is compared without regard to case, and the comparison stops at the end of a
    // shorter string.
    const bool web = strncasecmp(aTarget, "http://", 7) == 0 || strncasecmp(aTarget, "https://", 8) == 0;
    if (!web) {
        return false;
    }
    for (const char* p = aTarget; *p != 0; ++p) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and be refused as
        // control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

BOOL CHyperLink::CreateFromStatic(HWND aStatic)
{
    HWND parent = ::GetParent(aStatic);
    ::ShowWindow(aStatic, SW_HIDE);
    ::GetWindowTextA(aStatic, m_szText, kTextSize);
    RECT r{};
    ::GetWindowRect(aStatic, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // The link starts at the static's size and is fitted to its text below; the static itself
    // stays, hidden.
    if (Create(parent, r, nullptr, WS_CHILD | WS_VISIBLE, WS_EX_TRANSPARENT) == nullptr) {
        return FALSE;
    }
    ::SetWindowTextA(m_hWnd, m_szText);
    HDC dc = ::GetDC(m_hWnd);
    // The extent depends on the selected font, so the link font has to be in the DC before
    // measuring.
    HGDIOBJ old = SelectObject(dc, m_hFont);
    SIZE extent{};
    GetTextExtentPoint32A(dc, m_szText, static_cast<int>(std::strlen(m_szText)), &extent);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, extent.cx, extent.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CHyperLink::SetURL(const char* aTarget)
{
    // strncat appends, so the buffer is emptied first; the result is always terminated. Null
    // leaves an empty target, which IsOpenable refuses.
    m_szTarget[0] = 0;
    if (aTarget != nullptr) {
        std::strncat(m_szTarget, aTarget, kTextSize - 1);
    }
}

void CHyperLink::SetBkColor(COLORREF aColor)
{
    // The colour is kept even before the window exists, and the first paint uses it.
    m_BkColor = aColor;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CHyperLink::SetTransparent(BOOL aTransparent)
{
    m_bTransparent = aTransparent;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

BOOL CHyperLink::DestroyWindow()
{
    return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CHyperLink::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    if (m_bTransparent) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        ::SetBkColor(dc, m_BkColor);
    }
    ::SetTextColor(dc, m_TextColor);
    HGDIOBJ old = SelectObject(dc, m_hFont);
    // The text is read from the window, not from m_szText, so a later change of the window text is
    // drawn too.
    char text[kTextSize] = {};
    ::GetWindowTextA(m_hWnd, text, kTextSize);
    DrawTextA(dc, text, -1, &client, DT_WORDBREAK);
    SelectObject(dc, old);
    EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CHyperLink::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    // The target may come from meeting data: only web addresses go to the shell.
    if (!IsOpenable(m_szTarget)) {
        OutputDebugStringA("CHyperLink::OnLButtonDown, target refused (not an http or https address)\n");
        return 0;
    }
    ShellExecuteA(m_hWnd, "open", m_szTarget, nullptr, nullptr, SW_SHOW);
    return 0;
}

LRESULT CHyperLink::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetCursor(m_hHand);
    // TRUE stops further handling, which would put the class cursor back.
    return TRUE;
}
