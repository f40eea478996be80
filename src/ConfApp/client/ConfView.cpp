/*
 * Passes the view's window messages to its controller: creation, sizing, destruction and splitter
 * notices each become calls on it. The message filter runs apart from these handlers and reads the
 * controller's state afresh for each message. It deals in turn with an open sub-conference window,
 * the web pane, Esc and the Ctrl keys, and each return gives FALSE, so normal dispatch goes on.
 */
#include "ConfView.h"

#include "ComponentFeatures.h"
#include "ConfManage.h"
#include "KwLog.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

CConfView::~CConfView()
{
    // A window left behind would send its last messages to a freed object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

namespace {

constexpr DWORD kPaneWeb = 40246;
constexpr LPARAM kFirstPress = 0x10001; // repeat count 1, no previous key state
constexpr DWORD kAVCmdUIType = 18;
constexpr DWORD kPriVideoLoop = 0x20000000u;

bool Down(int aKey)
{
    // The top bit of the SHORT result marks a key that is down now, which makes the value
    // negative.
    return ::GetAsyncKeyState(aKey) < 0;
}

} // namespace

BOOL CConfView::PreTranslateMessage(MSG* aMsg)
{
    CConfManage& manage = *m_pManage;
    if (manage.IsSubConfWindowOpen()) {
        ::PostMessageW(manage.m_pSubConf->m_hMainWnd, aMsg->message, aMsg->wParam, aMsg->lParam);
        return FALSE;
    }
    if (manage.m_dwSelectedPane == kPaneWeb) {
        if (IComponentCB* web = manage.m_CBManage.GetFeature<IComponentCB>()) {
            web->PreTranslateMessage(aMsg);
        }
    }
    if (aMsg->message != WM_KEYDOWN || manage.m_bHoldHotKeys != 0) {
        return FALSE;
    }
    // 0x10001 is repeat count 1 with Esc's scan code 1. Auto-repeat sets further bits, so a held
    // Esc acts once.
    if (aMsg->wParam == VK_ESCAPE && aMsg->lParam == kFirstPress) {
        if (manage.m_nUIType == 4 || manage.m_nUIType == 5) {
            // A previous type of 3 is restored as 3, but 4 or 5 becomes 0; otherwise Esc would
            // leave one of these two types only to enter one of them again.
            const int back = manage.m_nPrevUIType == 4 || manage.m_nPrevUIType == 5 ? 0 : manage.m_nPrevUIType;
            manage.SetUIType(back, TRUE);
            manage.m_StatusBar.ShowGetBackButton(FALSE);
        }
        if (IComponentAV* video = manage.m_VideoManage.GetFeature<IComponentAV>()) {
            video->HandleAVCmd(kAVCmdUIType, static_cast<DWORD_PTR>(manage.m_nUIType));
        }
    }
    if (manage.m_bConnect == 0 || !Down(VK_CONTROL)) {
        return FALSE;
    }
    const DWORD role = manage.m_ConfCreateInfo.m_UserInfo.GetRole();
    const bool host = CConfManage::IsHostRole(role);
    const bool presenter = CConfManage::IsPresentorRole(role);
    const bool manager = host || presenter || CConfManage::IsAssistantRole(role);
    const bool shown = ::IsWindowVisible(manage.m_hMainWnd) != FALSE;
    const struct
    {
        int m_nKey;
        bool m_bAllowed;
        UINT m_nCommand;
    } keys[] = {
        {'W', (host || presenter) && manage.m_nUIType != 6, 40078},
        {'H', host && shown, 40109},
        {'P', shown && manage.CanShowDocument(), 40117},
        {'B', host && shown, 40112},
        {'L', (manager || (manage.m_ConfCreateInfo.m_UserInfo.GetPri() & kPriVideoLoop) != 0) && shown, 40111},
    };
    // The first allowed key found down ends the search, so one message sends at most one command.
    for (const auto& key : keys) {
        if (key.m_bAllowed && Down(key.m_nKey)) {
            if (key.m_nKey == 'W') {
                KW_INFO_TRACE("GetAsyncKeyState(VK_CONTROL) < 0 && GetAsyncKeyState(87) < 0");
            }
            ::SendMessageW(manage.m_hMainWnd, WM_COMMAND, key.m_nCommand, 0);
            break;
        }
    }
    return FALSE;
}

LRESULT CConfView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pManage->SetFrameClientWnd(m_hWnd);
    m_pManage->CreateConfWindows(m_hWnd);
    return 0;
}

LRESULT CConfView::OnSize(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    // A minimized window has no useful client area, so the last layout stays.
    if (aWParam != SIZE_MINIMIZED) {
        m_pManage->ForceRelayout();
    }
    return 0;
}

LRESULT CConfView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_pManage->DestroyConfWindows();
    // FALSE lets WM_DESTROY go on to default processing.
    aHandled = FALSE;
    return 0;
}

LRESULT CConfView::OnSplitterNotify(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    m_pManage->OnSplitterNotify(m_hWnd, aWParam, reinterpret_cast<const CSplitterNotify*>(aLParam));
    return 0;
}
