#include "ConfWindows.h"

#include "ConfManage.h"
#include "MainFrame.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserDialogs.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

CConfWindowBase::~CConfWindowBase()
{
    // A window left behind would send its last messages to a freed object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

HWND CConfWindowBase::Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText)
{
    HWND window = CWindowImpl<CConfWindowBase>::Create(aParent, aRect, nullptr, aStyle);
    if (window != nullptr) {
        ::SetWindowTextA(window, aText != nullptr ? aText : m_pszName);
    }
    return window;
}

LRESULT CConfWindowBase::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    HBRUSH brush = ::CreateSolidBrush(m_Face);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &r, brush);
    ::DeleteObject(brush);
    return 1;
}

LRESULT CConfWindowBase::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (m_pszName[0] != 0) {
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        // Light text on a dark face, dark text on a light one.
        int light = GetRValue(m_Face) * 3 + GetGValue(m_Face) * 6 + GetBValue(m_Face);
        ::SetTextColor(dc, light < 1280 ? RGB(235, 240, 248) : RGB(68, 107, 156));
        ::SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawTextA(dc, m_pszName, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAVWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_pManage->m_VideoManage.MoveVideo(m_hWnd, &client);
    return 0;
}

LRESULT CAVWindow::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pManage->m_bAVFloating == 0) {
        aHandled = FALSE;
        return 0;
    }
    // SC_MOVE by the caption: the floating window moves by its client area.
    ::SendMessageA(m_hWnd, WM_SYSCOMMAND, 0xF012, 0);
    return 0;
}

LRESULT CAVWindow::OnSysCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if ((aWParam & 0xFFF0) == SC_MAXIMIZE) {
        m_pManage->ToggleAVWindowFloating();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CAVWindow::OnGetMinMaxInfo(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    if (!m_bMinSize || aLParam == 0) {
        aHandled = FALSE;
        return 0;
    }
    auto* info = reinterpret_cast<MINMAXINFO*>(aLParam);
    info->ptMinTrackSize.x = 300;
    info->ptMinTrackSize.y = 300;
    return 0;
}

LRESULT CAVWindow::OnToggleFloating(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pManage->ToggleAVWindowFloating();
    return 0;
}

LRESULT CAVWindow::OnDockCollapsed(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pManage->DockCollapsedAVWindow();
    return 0;
}
