#include "UEditBox.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserSystem.h"

CUEditBox::CUEditBox() : m_BorderColor(GetSysColor(COLOR_ACTIVEBORDER)) {}

void CUEditBox::SubclassWindow(HWND aWindow)
{
    CWindowImpl<CUEditBox>::SubclassWindow(aWindow);
}

HWND CUEditBox::CreateFromWnd(HWND aParent, CWindow& aOld)
{
    RECT r{};
    aOld.GetWindowRect(&r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (::ScreenToClient(aParent, &corners[0])) {
        ::ScreenToClient(aParent, &corners[1]);
    }
    DWORD style = aOld.GetStyle();
    if (style == 0) {
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }
    DWORD exStyle = aOld.GetExStyle();
    aOld.ShowWindow(SW_HIDE);
    return Create(aParent, RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y},
                  reinterpret_cast<LPCWSTR>(u"U_EditBox"), style, exStyle);
}

int CUEditBox::GetWindowTextU(WCHAR* aBuffer, int aLength)
{
    return ::GetWindowTextW(m_hWnd, aBuffer, aLength);
}

void CUEditBox::SetWindowTextU(const WCHAR* aText)
{
    ::SetWindowTextW(m_hWnd, aText);
}

void CUEditBox::SetBorderColor(COLORREF aColor)
{
    m_BorderColor = aColor;
}

void CUEditBox::MaskMenu()
{
    m_bMaskMenu = TRUE;
}

void CUEditBox::EraseLeftTopInLine(HDC aDc, COLORREF aColor)
{
    RECT window{};
    GetWindowRect(&window);
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    HBRUSH brush = CreateSolidBrush(aColor);
    const RECT strips[4] = {{1, 1, w, 2}, {1, 1, 2, h}, {w - 2, 1, w - 1, h}, {1, h - 2, w - 1, h - 1}};
    for (const RECT& strip : strips) {
        FillRect(aDc, &strip, brush);
    }
    DeleteObject(brush);
}

LRESULT CUEditBox::OnContextMenu(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (!m_bMaskMenu) {
        aHandled = FALSE;
        return 0;
    }
    SetFocus();
    return 0;
}

LRESULT CUEditBox::OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    DefWindowProc(aMessage, aWParam, aLParam);
    HDC dc = ::GetWindowDC(m_hWnd);
    RECT window{};
    GetWindowRect(&window);
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    SetBkMode(dc, TRANSPARENT);
    bool grey = (GetStyle() & ES_READONLY) != 0 || !IsWindowEnabled();
    EraseLeftTopInLine(dc, grey ? kReadOnlyRing : GetSysColor(COLOR_WINDOW));
    HBRUSH border = CreateSolidBrush(m_BorderColor);
    RECT frame{0, 0, w, h};
    FrameRect(dc, &frame, border);
    DeleteObject(border);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

LRESULT CUEditBox::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
        m_bTracking = TrackMouseEvent(&track);
    }
    return 0;
}

LRESULT CUEditBox::OnMouseHover(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bHover = TRUE;
    SendMessage(WM_NCPAINT, 1, 0);
    return 0;
}

LRESULT CUEditBox::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bHover = FALSE;
    m_bTracking = FALSE;
    SendMessage(WM_NCPAINT, 1, 0);
    return 0;
}

LRESULT CUEditBox::OnKeyDown(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (aWParam == VK_UP || aWParam == VK_DOWN) {
        Invalidate(TRUE);
    } else if (aWParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
        SendMessage(EM_SCROLLCARET);
    }
    return 0;
}

LRESULT CUEditBox::OnVScroll(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    Invalidate(TRUE);
    return result;
}
