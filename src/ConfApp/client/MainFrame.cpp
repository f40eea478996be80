/*
 * Runs a conference's top-level window, from building its menu, bars and view to joining, retrying
 * and leaving. CreateEx loads the menu first because OnCreate, which runs inside it, edits the
 * menu and starts the conference. Results arrive in OnInitConfFinish, which mostly sets flags that
 * the connect timer acts on later. Closing goes either straight to WM_CLOSE or through a delay
 * timer, and both end in OnDestroy. Nearly all shared state sits in the CConfManage, which must
 * outlive the frame. A sub-conference has a frame of the same class, to which the main frame
 * passes its messages.
 */
#include "MainFrame.h"

#include <cstring>
#include <algorithm>
#include <memory>

#include "ConfManage.h"
#include "CustomConfig.h"
#include "DualScreen.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformMessageBox.h"
#include "KwPlatformProfile.h"
#include "KwUserMenus.h"
#include "KwUserResources.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "KwVoiceSettings.h"
#include "MeetCoreModule.h"
#include "MeetCoreResources.h"

namespace {

constexpr UINT_PTR kTimerUnused = 0x1000;
constexpr UINT kConnectInterval = 30000;
// Milliseconds between leaving a joined conference and destroying its object in the
// TIME_CONF_CLOSE branch of OnTimer.
constexpr UINT kCloseDelay = 5000;
constexpr DWORD kCommandBarStyle = 0x5600184C;
constexpr DWORD kReBarStyle = 0x56002640;
constexpr COLORREF kCommandBarColor = 0xEBD7C9; // red 0xC9, green 0xD7, blue 0xEB
constexpr UINT kReBarId = 0xE800;
constexpr DWORD kViewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// While this bit is clear in the session load, the recording command 40051 is taken out of the
// menu.
constexpr DWORD kRecordingLoadBit = 1u << 22;
// A creation failure with this error skips the retries in OnInitConfFinish and closes the frame.
constexpr int kLastErrorNoRetry = 40207;

constexpr UINT kStringTitle = 101;
constexpr UINT kStringSubConfTitle = 8557;
constexpr UINT kCmdAbout = 40040;
constexpr UINT kStringMeeting = 6;
constexpr UINT kStringExitCaption = 11;
constexpr UINT kStringExitQuestion = 12;
constexpr UINT kStringHostExitQuestion = 64;
constexpr UINT kStringSubConfExitQuestion = 8565;
constexpr UINT kStringConnectCaption = 40;
constexpr UINT kStringConnectFailed = 41;

// The second-screen library's monitors: one table per process.
struct CMonitorTable
{
    // May exceed the two entries below: a third monitor is counted but its handle and rectangle
    // are not stored.
    int m_nCount = 0;
    HMONITOR m_hMonitors[2] = {};
    RECT m_rcMonitors[2] = {};
};

// The table is outside the frame because the enumeration callback receives a monitor and a
// rectangle but no frame to store them in.
CMonitorTable& Monitors()
{
    static CMonitorTable table;
    return table;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

CMainFrame::CMainFrame(CConfManage* aManage)
    : m_ConfManage(aManage), m_View(aManage), m_CallingHostDlg(aManage), m_CallingAttendeeDlg(aManage)
{
    KW_INFO_TRACE("MeetCore, CMainFrame::CMainFrame");
}

CMainFrame::~CMainFrame()
{
    KW_INFO_TRACE("MeetCore, CMainFrame::~CMainFrame");
    // Destroying the window here runs OnDestroy while the dialogs, the view and the other members
    // still exist. Left to the base class, it would come after they were gone.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    if (m_hAccel != nullptr) {
        ::DestroyAcceleratorTable(m_hAccel);
    }
}

// Gives an empty string for an id that is not in the resources. Text longer than 1023 characters
// is cut by the buffer.
CKwString CMainFrame::ResString(UINT aId) const
{
    char text[1024] = {};
    int n = ::LoadStringA(KwMeetCoreResourceInstance(), aId, text, sizeof(text));
    return CKwString(text, n > 0 ? static_cast<size_t>(n) : 0);
}

HWND CMainFrame::CreateEx(HWND aParent, RECT aRect, DWORD aStyle, DWORD aExStyle, LPVOID aParam)
{
    HINSTANCE resources = KwMeetCoreResourceInstance();
    // Must come before Create: WM_CREATE is handled inside that call, and OnCreate trims this menu
    // and attaches it to the command bar.
    if (m_hMenu == nullptr) {
        m_hMenu = ::LoadMenuA(resources, MAKEINTRESOURCEA(kResourceId));
    }
    // A rectangle of zero width is replaced as a whole, position and height included.
    if (aRect.right == aRect.left) {
        aRect = RECT{0, 0, 1024, 768};
    }
    CKwString title = ResString(kStringTitle);
    std::u16string wide(title.begin(), title.end()); // the title is ASCII
    // A top-level window takes its menu in place of a child id.
    HWND window = Create(aParent, aRect, reinterpret_cast<LPCWSTR>(wide.c_str()), aStyle, aExStyle,
                         reinterpret_cast<UINT_PTR>(m_hMenu), aParam);
    if (window != nullptr) {
        m_hAccel = ::LoadAcceleratorsA(resources, MAKEINTRESOURCEA(kResourceId));
    }
    return window;
}

// Runs after OnCreate has set the meeting caption, so a custom title replaces that caption and an
// empty one leaves it standing.
void CMainFrame::ApplyBranding()
{
    CCustomConfig& custom = CCustomConfig::Instance();
    custom.Init();
    CKwString caption = custom.GetAppTitle();
    // A sub-conference uses its own title only when a custom file exists, and falls back to the
    // resource string when that title is empty. Without the file it takes the same title as the
    // main conference.
    if (m_ConfManage->IsSubConf() && custom.FileExists()) {
        caption = custom.GetAppSubTitle();
        if (caption.empty()) {
            caption = ResString(kStringSubConfTitle);
        }
    }
    if (!caption.empty()) {
        ::SetWindowTextA(m_hWnd, caption.c_str());
    }
    if (HICON icon = custom.GetIcon()) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    const CKwString click = custom.GetClickUrl();
    // Cuts the address to kValueRoom - 1 characters, which leaves room for a terminator in a
    // buffer of kValueRoom.
    m_strClickUrl = CCustomConfig::IsNull(click) ? CKwString() : click.substr(0, CCustomConfig::kValueRoom - 1);
    if (m_hMenu == nullptr) {
        return;
    }
    switch (custom.GetAboutItem()) {
    case CCustomConfig::kAboutItemDisabled:
        ::EnableMenuItem(m_hMenu, kCmdAbout, MF_BYCOMMAND | MF_GRAYED);
        break;
    case CCustomConfig::kAboutItemRemoved:
        // The About entry is looked for in the last popup. Position 2 goes before position 1,
        // because deleting 1 first would move the entry at 2 up and the second call would hit its
        // neighbour.
        if (HMENU last = ::GetSubMenu(m_hMenu, ::GetMenuItemCount(m_hMenu) - 1)) {
            ::DeleteMenu(last, 2, MF_BYPOSITION);
            ::DeleteMenu(last, 1, MF_BYPOSITION);
        }
        break;
    default:
        break;
    }
}

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // Only the main conference loses position 3, so its later popups move down by one, while a
    // sub-conference keeps the original positions that CutSubConfMenu relies on. Position 2 is the
    // same in both.
    if (!manage.IsSubConf() && m_hMenu != nullptr) {
        // The sub-conference menu.
        ::DeleteMenu(m_hMenu, 3, MF_BYPOSITION);
    }
    // The manager needs the window and the menu before CreateConference is called further down.
    manage.SetMainWnd(m_hWnd);
    manage.SetMainMenu(m_hMenu);

    RECT none{0, 0, 0, 0};
    m_View.Create(m_hWnd, none, reinterpret_cast<LPCWSTR>(u"CMeetCoreView"), kViewStyle);
    m_hWndClient = m_View.m_hWnd;

    m_CmdBar.Create(m_hWnd, none, nullptr, kCommandBarStyle);
    m_CmdBar.SetBackColor(kCommandBarColor);
    m_CmdBar.AttachMenu(m_hMenu);
    m_CmdBar.LoadImages(kResourceId);
    ::SetMenu(m_hWnd, nullptr);
    manage.InitFonts();
    CreateSimpleReBar(kReBarStyle, kReBarId);
    AddSimpleReBarBand(m_CmdBar.m_hWnd);
    if (manage.m_hFont != nullptr) {
        m_CmdBar.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(manage.m_hFont), TRUE);
    }

    // The loop keeps plain pointers to this frame, so OnDestroy has to take both registrations out
    // again.
    if (CMessageLoop* loop = CMeetCoreModule::Instance().AppModule().GetMessageLoop()) {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }

    CKwString meeting = ResString(kStringMeeting);
    ::SetWindowTextA(m_hWnd, meeting.c_str());
    m_View.EnableWindow(FALSE);

    manage.m_dwJoinTick = ::GetTickCount64();
    manage.ApplyDefaultPosition();
    manage.m_ConfCreateInfo.FillSessionRequests();

    // A sub-conference's cut goes by position first and removes the recording command at its end: removed before,
    // it would shift the positions the cut names.
    const bool recording = (manage.m_ConfCreateInfo.m_dwSessionLoad & kRecordingLoadBit) != 0;
    if (manage.IsSubConf()) {
        CutSubConfMenu();
    } else if (!recording && m_hMenu != nullptr) {
        ::DeleteMenu(::GetSubMenu(m_hMenu, 2), 40051, MF_BYCOMMAND);
    }

    manage.CreateConference();
    // Allows a first failure to be retried: OnInitConfFinish then requests another attempt instead
    // of closing the frame.
    manage.m_bLastChance = 1;
    SetTimer(TIME_CONF_CONNECT, kConnectInterval);
    // The frame stays hidden until OnInitConfFinish gets a result that is not going to be retried.
    m_bShowPending = 1;

    const CKwString avFile = KwVoiceSettingsPath();
    m_dwUseMirrorDriver = ::GetPrivateProfileIntA("AVsetting", "UseMirrorDriver", 1, avFile.c_str());
    ApplyBranding();

    CountMonitors();
    m_bWizardRunning = 0;
    // Set as the last step, so that OnDestroy ends the message loop only for a frame whose
    // creation ran through.
    m_bCreated = 1;
    return 0;
}

void CMainFrame::CutSubConfMenu()
{
    if (m_hMenu == nullptr) {
        return;
    }
    HMENU third = ::GetSubMenu(m_hMenu, 2);
    // Index 4 is right only because OnCreate leaves the popup at position 3 in place for a
    // sub-conference.
    HMENU fifth = ::GetSubMenu(m_hMenu, 4);
    ::DeleteMenu(third, 11, MF_BYPOSITION);
    ::EnableMenuItem(m_hMenu, 40102, MF_BYCOMMAND | MF_GRAYED);
    // Deleting by command id does not depend on the order, and an id the popup lacks is passed
    // over.
    for (UINT id : {40081u, 40108u}) {
        ::DeleteMenu(third, id, MF_BYCOMMAND);
    }
    for (UINT id : {40085u, 40104u, 40100u, 40101u, 40109u}) {
        ::DeleteMenu(fifth, id, MF_BYCOMMAND);
    }
    for (UINT id : {40115u, 40122u, 40119u}) {
        ::DeleteMenu(third, id, MF_BYCOMMAND);
    }
    // The deletion by position that follows this loop counts the entries left after these
    // removals. Adding or dropping an id for this popup can therefore change which entry it hits.
    for (UINT id : {40117u, 40124u, 40118u, 40127u, 40129u}) {
        ::DeleteMenu(fifth, id, MF_BYCOMMAND);
    }
    ::DeleteMenu(fifth, 2, MF_BYPOSITION);
    if ((m_ConfManage->m_ConfCreateInfo.m_dwSessionLoad & kRecordingLoadBit) == 0) {
        ::DeleteMenu(third, 40051, MF_BYCOMMAND);
    }
}

// Zero until some frame has called CountMonitors; the count is shared by the whole process.
int CMainFrame::GetMonitorCount()
{
    return Monitors().m_nCount;
}

// Called once for each reported monitor; it adds to the count, so CountMonitors must zero that
// first. A report without a rectangle is counted but not stored.
BOOL CMainFrame::OnMonitorFound(HMONITOR aMonitor, LPRECT aRect)
{
    CMonitorTable& table = Monitors();
    ++table.m_nCount;
    if (aRect == nullptr) {
        return TRUE;
    }
    if (table.m_nCount == 1) {
        table.m_hMonitors[0] = aMonitor;
        table.m_rcMonitors[0] = *aRect;
    } else if (table.m_nCount == 2) {
        if (SameRect(*aRect, table.m_rcMonitors[0])) {
            // With 0,0,1920,1080 reported twice the count goes to 2 and back to 1. A following
            // 1920,0,3840,1080 then becomes the second monitor.
            table.m_nCount = 1; // one monitor reported twice
        } else {
            table.m_hMonitors[1] = aMonitor;
            table.m_rcMonitors[1] = *aRect;
        }
    }
    return TRUE;
}

void CMainFrame::CountMonitors()
{
    CMonitorTable& table = Monitors();
    // Only the count starts over. The stored handles and rectangles keep their earlier values, so
    // entries at or beyond the count must not be read as present monitors.
    table.m_nCount = 0;
    GetDualScreen(&CMainFrame::OnMonitorFound);
    CConfManage& manage = *m_ConfManage;
    manage.m_nMonitorCount = table.m_nCount;
    for (int i = 0; i < 2; ++i) {
        manage.m_hMonitors[i] = table.m_hMonitors[i];
        manage.m_rcMonitors[i] = table.m_rcMonitors[i];
    }
}

BOOL CMainFrame::PreTranslateMessage(MSG* aMsg)
{
    // The system uses the low four bits of the command itself, hence the mask: 0xF103 becomes
    // 0xF100, which is SC_KEYMENU. Returning TRUE drops the message, so the keyboard does not open
    // the system's menu.
    if (aMsg->message == WM_SYSCOMMAND && (aMsg->wParam & 0xFFF0) == SC_KEYMENU) {
        return TRUE;
    }
    CConfManage* sub = m_ConfManage->m_pSubConf;
    // While a sub-conference's frame has a window, it gets the message and this frame's
    // accelerators and view do not. The comparison with this prevents endless recursion.
    if (sub != nullptr && sub->m_pConfFrame != nullptr && sub->m_pConfFrame != this && sub->m_pConfFrame->IsWindow()) {
        return sub->m_pConfFrame->PreTranslateMessage(aMsg);
    }
    if (m_hAccel != nullptr && ::TranslateAcceleratorA(m_hWnd, m_hAccel, aMsg)) {
        return TRUE;
    }
    return m_View.PreTranslateMessage(aMsg);
}

BOOL CMainFrame::OnIdle()
{
    CConfManage* sub = m_ConfManage->m_pSubConf;
    if (sub != nullptr && sub->m_pConfFrame != nullptr && sub->m_pConfFrame != this && sub->m_pConfFrame->IsWindow()) {
        return sub->m_pConfFrame->OnIdle();
    }
    // No operation marks a document as pending: nothing to open.
    return FALSE;
}

LRESULT CMainFrame::OnActivate(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (LOWORD(aWParam) == WA_INACTIVE) {
        m_ConfManage->m_bFrameActive = 0;
    } else {
        m_ConfManage->m_bFrameActive = 1;
        // Activation ends the caption flashing: the timer stops, the caption is drawn normally and
        // the counters start over for the next alert.
        KillTimer(TIME_CONF_FLASH);
        ::FlashWindow(m_hWnd, FALSE);
        m_ConfManage->m_nFlashCount = 0;
        m_ConfManage->m_bCaptionFlashed = 0;
    }
    // Default processing must still run, since it gives the activated window the focus.
    aHandled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnSysCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // The close button and Alt+F4 arrive here first. Returning with the message handled keeps the
    // system from sending WM_CLOSE, so the window closes only if ExitConference arranges it.
    if ((aWParam & 0xFFF0) == SC_CLOSE) {
        KW_INFO_TRACE("CMainFrame::OnSysCommand, SC_CLOSE, click close button");
        ExitConference();
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnExitCommand(WORD, WORD, HWND, BOOL&)
{
    ExitConference();
    return 0;
}

// Asks nothing. The question belongs to SC_CLOSE and the exit command, and default processing goes
// on to destroy the window.
LRESULT CMainFrame::OnClose(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KW_INFO_TRACE("CMainFrame::OnClose");
    aHandled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    CConfManage& manage = *m_ConfManage;
    // The sub-conference's frame goes first, while this conference and its manager are still in
    // place.
    manage.m_SubConfManage.DestroySubConfFrame();
    KW_INFO_TRACE("CMainFrame::OnDestroy, enter");
    if (CMessageLoop* loop = CMeetCoreModule::Instance().AppModule().GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
    }
    // Stopped before leaving, so that no late connect tick creates a conference again.
    for (UINT_PTR timer : {kTimerUnused, TIME_CONF_CONNECT, TIME_CONF_CLOSE}) {
        KillTimer(timer);
    }
    // On the usual exits OnLeave has already run in ConfirmExit or LeaveAndClose, so it must bear
    // being called twice.
    manage.OnLeave(1);
    // OnCreate detached the menu from the window, so the system does not destroy it along with the
    // window. The manager's copy of the handle is cleared as well.
    if (m_hMenu != nullptr) {
        ::DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
        manage.SetMainMenu(nullptr);
    }
    if (m_CallingHostDlg.IsWindow()) {
        m_CallingHostDlg.DestroyWindow();
    }
    if (m_CallingAttendeeDlg.IsWindow()) {
        m_CallingAttendeeDlg.DestroyWindow();
    }
    KW_INFO_TRACE("CMainFrame::OnDestroy, exit");
    if (manage.IsSubConf()) {
        if (manage.m_pMainConf != nullptr) {
            manage.m_pMainConf->ShowConfWindows();
        }
        return 0; // a sub-conference's frame does not end the program
    }
    // A frame whose creation failed never ran a meeting; in the hosted way the loop is the host's own.
    if (m_bCreated) {
        ::PostQuitMessage(1);
    }
    m_bCreated = 0;
    aHandled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnGetMinMaxInfo(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(aLParam);
    info->ptMinTrackSize.x = kMinTrackWidth;
    info->ptMinTrackSize.y = kMinTrackHeight;
    return 0;
}

LRESULT CMainFrame::OnInitConfFinish(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    KW_INFO_TRACE("OnInitConfFinish");
    // A retryable failure is only noted here; OnConnectTimer makes the next attempt on its next
    // tick. The function goes on for a success, for the error that forbids retries, or once
    // neither flag allows another attempt.
    if (aLParam == KW_CONF_CREATE_ERROR && manage.m_nLastError != kLastErrorNoRetry) {
        if (manage.m_bReconnectTimerSet) {
            manage.m_bReConnectNext = 1;
            KW_INFO_TRACE("OnInitConfFinish m_ConfManage.m_bReConnectNext = TRUE 1");
            return 0;
        }
        if (manage.m_bLastChance) {
            manage.m_bReConnectNext = 1;
            KW_INFO_TRACE("OnInitConfFinish m_ConfManage.m_bReConnectNext = TRUE 2");
            return 0;
        }
    }
    // A frame inside a host's window is not shown from here. Otherwise it is maximized once, even
    // if the failure below is about to close it.
    if (manage.m_hHostWnd == nullptr && m_bShowPending) {
        ShowWindow(SW_SHOWMAXIMIZED);
        m_bShowPending = 0;
    }
    if (aLParam == KW_CONF_CREATE_ERROR) {
        KW_INFO_TRACE("KW_CONF_CREATE_ERROR == lParam");
        LeaveAndClose("CMainFrame::OnInitConfFinish", nullptr);
        return 0;
    }
    if (manage.m_ToolBar.IsWindow()) {
        manage.m_ToolBar.Invalidate();
    }
    KW_INFO_TRACE("OnInitConfFinish End");
    return 0;
}

LRESULT CMainFrame::OnCallingNotice(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The message hands over ownership of a notice allocated with new. It is freed on each return
    // path, so the sender must not touch it after posting.
    std::unique_ptr<CKwCallingNotice> notice(reinterpret_cast<CKwCallingNotice*>(aWParam));
    if (aLParam == 1) {
        // The local user is no longer host: its roll call ends.
        if (m_CallingHostDlg.IsWindow()) {
            m_CallingHostDlg.CancelCalling();
            m_CallingHostDlg.DestroyWindow();
        }
        m_ConfManage->m_bCallingRunning = 0;
        return 0;
    }
    // Audience members take no part in a roll call, so a notice does not open a dialog for them.
    if (notice == nullptr || (m_ConfManage->m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_AUDIENCE) != 0) {
        return 0;
    }
    KW_INFO_TRACE("CMainFrame::OnCallingNotice, start=" << notice->m_nStart << ", limit=" << notice->m_nTimeLimit
                                                        << ", caller=" << notice->m_dwCaller);
    if (notice->m_nStart == 0) {
        if (m_CallingAttendeeDlg.IsWindow()) {
            KW_INFO_TRACE("Host Stopped Calling.");
            m_CallingAttendeeDlg.DestroyWindow();
        }
        return 0;
    }
    // A second start notice while the dialog is open is ignored and does not restart its time
    // limit.
    if (!m_CallingAttendeeDlg.IsWindow()) {
        // Windows hides a window owned by a minimized one, so the frame is restored before the
        // dialog is created.
        if (::IsIconic(m_hWnd)) {
            SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        LONGLONG address = 0;
        memcpy(&address, notice->m_VirtualIP, sizeof(address));
        CQuenSID caller(notice->m_dwCaller);
        caller.SetVirtualIP(address);
        m_CallingAttendeeDlg.SetCallingParam(notice->m_nTimeLimit, caller);
        m_CallingAttendeeDlg.Create(m_hWnd);
        m_CallingAttendeeDlg.ShowWindow(SW_SHOW);
    }
    return 0;
}

// Both ways call OnLeave. Up to the enrolled state the window closes at once; beyond it the window
// is disabled and closes after kCloseDelay. aLater may be null, but aAtOnce is traced without a
// test.
void CMainFrame::LeaveAndClose(const char* aAtOnce, const char* aLater)
{
    CConfManage& manage = *m_ConfManage;
    if (manage.m_nConfState <= KW_CONF_STATE_ENROLLED) {
        KW_INFO_TRACE(aAtOnce);
        manage.OnLeave(1);
        // Posted, not sent, so the calling handler returns before the window is destroyed.
        PostMessage(WM_CLOSE);
        return;
    }
    if (aLater != nullptr) {
        KW_INFO_TRACE(aLater);
    }
    manage.OnLeave(1);
    EnableWindow(FALSE);
    manage.m_bClosing = 1;
    SetTimer(TIME_CONF_CLOSE, kCloseDelay);
}

LRESULT CMainFrame::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    CConfManage& manage = *m_ConfManage;
    switch (aWParam) {
    case kTimerUnused:
        KillTimer(kTimerUnused);
        break;
    case TIME_CONF_CONNECT:
        OnConnectTimer();
        break;
    case TIME_CONF_CLOSE:
        // Windows timers repeat until killed, so this one is stopped first. The manager's pointer
        // is cleared after the object is destroyed, so that OnLeave in OnDestroy does not find a
        // dead conference.
        KillTimer(TIME_CONF_CLOSE);
        if (IConference* conference = manage.GetConference()) {
            IConference::DestoryInstance(conference);
            manage.SetConference(nullptr);
        }
        PostMessage(WM_CLOSE);
        break;
    case TIME_CONF_RECONNECT:
        manage.CreateConference();
        // OnConnectTimer stopped this timer when the earlier connection succeeded, so a reconnect
        // has to start it again.
        SetTimer(TIME_CONF_CONNECT, kConnectInterval);
        if (manage.m_dwJoinTick == 0) {
            manage.m_dwJoinTick = ::GetTickCount64();
        }
        KillTimer(TIME_CONF_RECONNECT);
        break;
    case TIME_CONF_FLASH:
        manage.OnFlashTimer();
        break;
    case TIME_CONF_HANDCLAP:
        manage.PlayHandclap();
        break;
    case TIME_CONF_REFRESH:
        manage.OnRefreshTimer();
        break;
    case TIME_CONF_SUBCONF:
        // The sub-conference's frame stands in for this one while it runs.
        if (manage.m_SubConfManage.IsSubConfActive()) {
            manage.HideConfWindows();
            manage.m_SubConfManage.ShowSubConfFrame();
        } else {
            manage.m_SubConfManage.HideSubConfFrame();
            manage.ShowConfWindows();
            KillTimer(TIME_CONF_SUBCONF);
        }
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

// Runs every 30 seconds and makes an attempt only after OnInitConfFinish has noted a failure. With
// a limit of 60000, a tick 30000 after the start tries normally, and one at 90000 makes the final
// attempt. If that fails as well, either this function or OnInitConfFinish closes the frame.
void CMainFrame::OnConnectTimer()
{
    CConfManage& manage = *m_ConfManage;
    KW_INFO_TRACE("TIME_CONF_CONNECT == wParam");
    // An attempt is still under way; its result decides what a later tick does.
    if (manage.m_bCreating) {
        return;
    }
    if (manage.m_bConnect) {
        KW_INFO_TRACE("m_ConfManage.m_bConnect Success");
        KillTimer(TIME_CONF_CONNECT);
        return;
    }
    if (!manage.m_bReConnectNext) {
        return;
    }
    const ULONGLONG now = ::GetTickCount64();
    const ULONGLONG start = manage.GetConnectStartTick();
    const ULONGLONG limit = manage.m_ConfCreateInfo.m_dwReconnectLimit;
    KW_INFO_TRACE("m_ConfManage.m_bReConnectNext " << now << " - " << start << " = " << (now - start)
                                                   << ", dwReConnectTime = " << limit);
    if (now - start <= limit) {
        KW_INFO_TRACE("CreateConference");
        manage.CreateConference();
        manage.m_bLastChance = 1;
    } else {
        KW_INFO_TRACE("TIME_CONF_CONNECT TimeOut");
        if (manage.m_bLastChance) {
            KW_INFO_TRACE("CreateConference Last");
            manage.CreateConference();
            manage.m_bLastChance = 0;
        } else {
            KW_INFO_TRACE("CreateConference Last Error");
            // Stopped before the message box, which dispatches messages while open and would
            // otherwise let further ticks enter here.
            KillTimer(TIME_CONF_CONNECT);
            CKwString text = ResString(kStringConnectFailed);
            CKwString caption = ResString(kStringConnectCaption);
            ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONSTOP);
            LeaveAndClose("CMainFrame::OnTimer, TIME_CONF_CONNECT", "CMainFrame::OnTimer, TIME_CONF_CONNECT, else");
        }
    }
    // The request is used up, so the next attempt waits for another reported failure.
    manage.m_bReConnectNext = 0;
    KW_INFO_TRACE("TIME_CONF_CONNECT == wParam Out");
}

LRESULT CMainFrame::OnSize(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    RECT frame{};
    GetWindowRect(&frame);
    if (aWParam == SIZE_MAXIMIZED && manage.m_BulletinShowDlg.IsWindow()) {
        // Places the bulletin at the top right. For a frame with right 1920 and top 0 the large
        // form is 1198,3 to 1918,55 and the small one ends at 25. The screen coordinates are then
        // converted to those of the bulletin's parent, which MoveWindow expects.
        const int bottom = manage.m_bBulletinSmall ? 25 : 55;
        RECT r{frame.right - 2 - 720, frame.top + 3, frame.right - 2, frame.top + bottom};
        ::MapWindowPoints(nullptr, ::GetParent(manage.m_BulletinShowDlg.m_hWnd), reinterpret_cast<POINT*>(&r), 2);
        manage.m_BulletinShowDlg.MoveWindow(&r, TRUE);
    }
    manage.m_bMinimized = aWParam == SIZE_MINIMIZED ? 1 : 0;
    // A frame at 1,1 moves to -3,-3 and grows by 12 each way, covering four pixels more on the
    // left and top and eight on the right and bottom. The new position no longer meets this test,
    // so the WM_SIZE it causes does not repeat the move. The rectangle is read again for the check
    // below.
    if (aWParam == SIZE_MAXIMIZED && (frame.left == 1 || frame.top == 1)) {
        MoveWindow(frame.left - 4, frame.top - 4, frame.right - frame.left + 12, frame.bottom - frame.top + 12, TRUE);
        GetWindowRect(&frame);
    }
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Brings back a frame of which hardly anything is left on the screen. On a 1920 by 1080
    // screen, an 800 by 600 frame at 1918,100 is centred at 560,240, if the minimum size is no
    // larger.
    if (frame.left >= screenWidth - 4 || frame.top >= screenHeight - 4 || frame.bottom < 5 || frame.right < 5) {
        // The screen size is applied last, so it wins over the minimum on a small screen.
        const int width = std::min(std::max<int>(frame.right - frame.left, kMinTrackWidth), screenWidth);
        const int height = std::min(std::max<int>(frame.bottom - frame.top, kMinTrackHeight), screenHeight);
        MoveWindow((screenWidth - width) / 2, (screenHeight - height) / 2, width, height, TRUE);
    }
    return 0;
}

LRESULT CMainFrame::OnDisplayChange(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CMainFrm::OnDisplayChange");
    CountMonitors();
    return 0;
}

LRESULT CMainFrame::OnReflected(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // Reflected messages carry the original number plus 0x2000. Subtracting it turns 0x202B back
    // into 0x002B, WM_DRAWITEM, for the default processing.
    return ::DefWindowProcW(m_hWnd, aMessage - 0x2000, aWParam, aLParam);
}

// TRUE means that WM_CLOSE has been posted. FALSE covers both a refused exit and one that is
// confirmed but delayed, so a caller must not read it as a refusal.
BOOL CMainFrame::ExitConference()
{
    if (!ConfirmExit()) {
        return FALSE;
    }
    CConfManage& manage = *m_ConfManage;
    // Read after ConfirmExit, which has already called OnLeave, so the state is the one after
    // leaving.
    if (manage.m_nConfState <= KW_CONF_STATE_ENROLLED) {
        KW_INFO_TRACE("CMainFrame::ExitConference");
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    EnableWindow(FALSE);
    manage.m_bClosing = 1;
    SetTimer(TIME_CONF_CLOSE, kCloseDelay);
    return FALSE;
}

BOOL CMainFrame::ConfirmExit()
{
    CConfManage& manage = *m_ConfManage;
    // Inside a host's window the decision is the host's: it is told synchronously, and FALSE keeps
    // this frame from closing itself.
    if (manage.m_hHostWnd != nullptr) {
        ::SendMessageW(manage.m_hHostWnd, KW_MSG_HOST_EXIT, 0, 0);
        return FALSE;
    }
    const bool host = CConfManage::IsHostRole(manage.m_ConfCreateInfo.m_UserInfo.GetRole());
    CKwString caption = ResString(kStringExitCaption);
    const UINT question = MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION;
    // A host with sub-conferences has to answer Yes twice, here and to the general question. No is
    // the default button in both, and either No cancels before anything is left.
    if (host && manage.m_SubConfList.GetCount() > 0) {
        CKwString text = ResString(kStringSubConfExitQuestion);
        if (::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), question) != IDYES) {
            return FALSE;
        }
    }
    CKwString text = ResString(host ? kStringHostExitQuestion : kStringExitQuestion);
    if (::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), question) != IDYES) {
        return FALSE;
    }
    // The flag is up only during OnLeave, which can tell by it that the user has agreed to close.
    manage.m_bCloseConfirmed = 1;
    // The sub-conference's document question comes with the document sharing component.
    manage.OnLeave(1);
    manage.m_bCloseConfirmed = 0;
    return TRUE;
}
