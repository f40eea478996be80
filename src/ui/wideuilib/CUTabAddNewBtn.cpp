/*
 * Paints a small owner-drawn button from up to four state bitmaps, and falls back to a framed box
 * with the window text when the chosen bitmap is missing. Both paint messages end in Draw, which
 * asks the button for its pushed and enabled states and adds the hover flag kept by the mouse
 * handlers. The object owns its bitmaps and its window, and the destructor releases both.
 */
#include "internal/CUTabAddNewBtn.h"

#include "KwControlsStandard.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "internal/UNModule.h"

namespace {

constexpr COLORREF kDisabledText = RGB(128, 128, 128);

void Stretch(HDC aDc, HBITMAP aBitmap, const RECT& aRect)
{
    BITMAP info{};
    GetObjectW(aBitmap, sizeof(info), &info);
    HDC memory = CreateCompatibleDC(aDc);
    HGDIOBJ old = SelectObject(memory, aBitmap);
    StretchBlt(aDc, aRect.left, aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, memory, 0, 0,
               info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap has to leave the memory DC first; a bitmap still selected into a DC cannot be
    // deleted by its owner later.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void Fill(HDC aDc, const RECT& aRect, int aSysColor)
{
    HBRUSH brush = CreateSolidBrush(GetSysColor(aSysColor));
    FillRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

} // namespace

CUTabAddNewBtn::CUTabAddNewBtn(UINT aNormal, UINT aPressed, UINT aHover, UINT aDisabled)
    : m_hNormal(UNLoadBitmap(aNormal)), m_hPressed(UNLoadBitmap(aPressed)), m_hHover(UNLoadBitmap(aHover)),
      m_hDisabled(UNLoadBitmap(aDisabled))
{}

CUTabAddNewBtn::~CUTabAddNewBtn()
{
    // The window goes before the bitmaps, so a paint during its destruction never meets a deleted
    // handle.
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    for (HBITMAP bitmap : {m_hNormal, m_hPressed, m_hHover, m_hDisabled}) {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
}

HWND CUTabAddNewBtn::Create(HWND aParent)
{
    return CWindowImpl<CUTabAddNewBtn, CWindow, CControlWinTraits>::Create(
        aParent, RECT{0, 0, 0, 0}, reinterpret_cast<LPCWSTR>(u"Scroll"), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW);
}

LRESULT CUTabAddNewBtn::OnPaint(UINT aMessage, WPARAM aWParam, LPARAM, BOOL&)
{
    // WM_PRINTCLIENT brings its target DC in wParam and has no update region, so BeginPaint must
    // not run for it.
    if (aMessage == WM_PRINTCLIENT) {
        Draw(reinterpret_cast<HDC>(aWParam));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc != nullptr) {
        Draw(dc);
    }
    EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CUTabAddNewBtn::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Reports the erase as done: Draw covers the whole client area, and a separate erase would
    // only flicker.
    return 1;
}

// Hover comes and goes with the pointer; the system button then follows a held press as usual.
LRESULT CUTabAddNewBtn::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (!m_bHover) {
        m_bHover = TRUE;
        // TME_LEAVE yields a single WM_MOUSELEAVE, so it is requested anew whenever the hover flag
        // turns on.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
        Invalidate(FALSE);
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CUTabAddNewBtn::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_bHover) {
        m_bHover = FALSE;
        Invalidate(FALSE);
    }
    aHandled = FALSE;
    return 0;
}

// Each press adds one: quick presses are clicks, not a double click that the system button would only report.
LRESULT CUTabAddNewBtn::OnLButtonDblClk(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    return DefWindowProc(WM_LBUTTONDOWN, aWParam, aLParam);
}

void CUTabAddNewBtn::Draw(HDC aDc)
{
    RECT client{};
    GetClientRect(&client);
    bool pressed = (SendMessage(BM_GETSTATE) & BST_PUSHED) != 0;
    bool enabled = IsWindowEnabled() != FALSE;
    // Pressed wins over disabled, and disabled over hover. A missing hover bitmap gives the normal
    // one, while a missing pressed or disabled bitmap leads to the drawn box below.
    HBITMAP bitmap = pressed                             ? m_hPressed
                     : !enabled                          ? m_hDisabled
                     : (m_bHover && m_hHover != nullptr) ? m_hHover
                                                         : m_hNormal;
    if (bitmap != nullptr) {
        Stretch(aDc, bitmap, client);
        return;
    }
    // The second fill is inset by one pixel, which leaves a one-pixel frame: an 18 by 18 area
    // keeps 16 by 16 inside.
    Fill(aDc, client, COLOR_HIGHLIGHT);
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    Fill(aDc, inside, COLOR_BTNFACE);
    WCHAR text[1024] = {};
    int length = GetWindowText(text, 1024);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(aDc, font) : nullptr;
    int oldMode = SetBkMode(aDc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(aDc, enabled ? RGB(0, 0, 0) : kDisabledText);
    DrawTextW(aDc, text, length, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(aDc, oldColor);
    SetBkMode(aDc, oldMode);
    if (oldFont != nullptr) {
        SelectObject(aDc, oldFont);
    }
}
