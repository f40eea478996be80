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

namespace {

CMainFrame* SubConfFrame(CConfManage* aManage)
{
    CConfManage* sub = aManage != nullptr ? aManage->m_pSubConf : nullptr;
    CMainFrame* frame = sub != nullptr ? sub->m_pConfFrame : nullptr;
    return frame != nullptr && frame->IsWindow() ? frame : nullptr;
}

} // namespace

void CSubConfManage::CloseSubConfDialog()
{
    if (m_hOpenDialog != nullptr && ::IsWindow(m_hOpenDialog)) {
        ::EndDialog(m_hOpenDialog, IDCANCEL);
    }
    m_hOpenDialog = nullptr;
}

BOOL CSubConfManage::IsSubConfActive() const
{
    return SubConfFrame(m_pManage) != nullptr;
}

void CSubConfManage::ShowSubConfFrame()
{
    if (CMainFrame* frame = SubConfFrame(m_pManage)) {
        frame->ShowWindow(SW_SHOWMAXIMIZED);
    }
}

void CSubConfManage::HideSubConfFrame()
{
    if (CMainFrame* frame = SubConfFrame(m_pManage)) {
        frame->ShowWindow(SW_HIDE);
    }
}

void CSubConfManage::DestroySubConfFrame()
{
    if (CMainFrame* frame = SubConfFrame(m_pManage)) {
        frame->DestroyWindow();
    }
}
