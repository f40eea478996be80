#include "NetWarningWnd.h"

#include "CColorLabel.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfSuperclass.h"
#include "KwGdiDraw.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

CNetWarningWnd::CNetWarningWnd(CConfManage* aManage)
    : m_pManage(aManage), m_pIcon(std::make_unique<CPellamBmpButton>()), m_pText(std::make_unique<CColorLabel>())
{}

CNetWarningWnd::~CNetWarningWnd()
{
    // A window left behind would send its last messages to a freed object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

HWND CNetWarningWnd::Create(HWND aParent, const RECT& aRect, DWORD aStyle)
{
    return CWindowImpl<CNetWarningWnd>::Create(aParent, aRect, nullptr, aStyle);
}

LRESULT CNetWarningWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND icon = KwConfCreateSuperclassChild(m_hWnd, "ICON_BTN", "BUTTON", 0);
    if (icon != nullptr && m_pIcon->SubclassWindow(icon)) {
        m_pIcon->SetBitmaps(kIconPicture, kIconPicture, kIconPicture);
    }
    HWND text = KwConfCreateSuperclassChild(m_hWnd, "STATIC_NET_WARNING", "STATIC", 0);
    if (text != nullptr && m_pText->SubclassWindow(text)) {
        m_pText->SetFillColor(RGB(224, 232, 243));
        m_pText->SetTransparent(TRUE);
        m_pText->SetFont(m_hFont);
        m_pText->SetText(CConfManage::LoadResString(kTextString).c_str());
    }
    SetTimer(kCloseTimer, kCloseCheckMs);
    return 0;
}

LRESULT CNetWarningWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    if (m_pIcon->IsWindow()) {
        m_pIcon->MoveWindow(client.left + 20, client.top + 30, 11, 11);
    }
    if (m_pText->IsWindow()) {
        m_pText->MoveWindow(client.left + 37, client.top + 29, client.right - client.left - 43, 17);
    }
    return 0;
}

LRESULT CNetWarningWnd::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_pManage->m_hBrushLight);
    return 1;
}

LRESULT CNetWarningWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // Nothing of its own to draw; BeginPaint validates and has the background erased.
    PAINTSTRUCT paint;
    ::BeginPaint(m_hWnd, &paint);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CNetWarningWnd::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kCloseTimer) {
        aHandled = FALSE;
        return 0;
    }
    // Reading a warning keeps it: the cursor over it holds it until a tick finds the cursor gone.
    POINT cursor{};
    RECT window{};
    if (IsWindow() && ::GetCursorPos(&cursor) && GetWindowRect(&window) && !::PtInRect(&window, cursor)) {
        DestroyWindow();
    }
    return 0;
}

LRESULT CNetWarningWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KillTimer(kCloseTimer);
    if (m_pIcon->IsWindow()) {
        m_pIcon->DestroyWindow();
    }
    if (m_pText->IsWindow()) {
        m_pText->DestroyWindow();
    }
    aHandled = FALSE;
    return 0;
}
