/*
 * Runs the attendee's side of a roll call as a window with one count and one button.
 * SetCallingParam stores what OnInitDialog shows and what OnTimer counts from, so it has to come
 * first. After that a tick, the button or WM_CLOSE can end the window, and each does so through
 * DestroyWindow, which makes OnDestroy the one place that releases the timer and the button. Only
 * OnAnswer sends a reply through m_pManage.
 */
#include "CallingAttendeeDlg.h"

#include <string>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

CCallingAttendeeDlg::CCallingAttendeeDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pAnswer(std::make_unique<CPellamBmpButton>())
{}

CCallingAttendeeDlg::~CCallingAttendeeDlg()
{
    // The brush belongs to the object, not to the window: OnDestroy leaves it alone and
    // OnInitDialog makes it only when there is none.
    if (m_hBrush != nullptr) {
        ::DeleteObject(m_hBrush);
    }
}

HWND CCallingAttendeeDlg::Create(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CCallingAttendeeDlg>::Create(aParent, aInit);
}

void CCallingAttendeeDlg::SetCallingParam(int aTimeLimit, const CQuenSID& aCaller)
{
    m_nSecondsLeft = aTimeLimit;
    m_Caller = aCaller;
}

LRESULT CCallingAttendeeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hBrush == nullptr) {
        m_hBrush = ::CreateSolidBrush(kMeetStaticBack);
    }
    if (InitDialogBmpButtonSized(m_hWnd, *m_pAnswer, kAnswerId, 310, 308, 309)) {
        RECT client{};
        GetClientRect(&client);
        RECT place{};
        ::GetWindowRect(m_pAnswer->m_hWnd, &place);
        POINT top{place.left, place.top};
        ::ScreenToClient(m_hWnd, &top);
        ::SetWindowPos(m_pAnswer->m_hWnd, nullptr, client.right / 2 - 27, top.y, kMeetButtonWidth, kMeetButtonHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowCount();
    m_nTimer = SetTimer(kTimerId, kTickMs);
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    return TRUE;
}

void CCallingAttendeeDlg::ShowCount()
{
    ::SetDlgItemTextA(m_hWnd, kCountId, std::to_string(m_nSecondsLeft).c_str());
}

LRESULT CCallingAttendeeDlg::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kTimerId) {
        aHandled = FALSE;
        return 0;
    }
    // The test reads the value before the decrement: a limit of 30 shows 29 after the first tick,
    // 1 after the 29th, and closes on the 30th. A limit of 0 or less closes on the first tick.
    if (m_nSecondsLeft-- <= 1) {
        KW_INFO_TRACE("CCallingAttendeeDlg Reach TimeLimit Close Window Now.");
        DestroyWindow();
        return 0;
    }
    ShowCount();
    return 0;
}

LRESULT CCallingAttendeeDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_hBrush);
    return 1;
}

LRESULT CCallingAttendeeDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    // The leading :: picks the shared free function; without it the name would mean this method.
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CCallingAttendeeDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    DestroyWindow(); // closing is not answering
    return 0;
}

LRESULT CCallingAttendeeDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_nTimer != 0) {
        KillTimer(kTimerId);
        m_nTimer = 0;
    }
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the button still
    // has a live window to detach from.
    if (m_pAnswer->m_hWnd != nullptr) {
        m_pAnswer->UnsubclassWindow();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CCallingAttendeeDlg::OnAnswer(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CCallingAttendeeDlg::Calling Response.");
    m_pManage->CallingResponse(m_Caller);
    DestroyWindow();
    return 0;
}
