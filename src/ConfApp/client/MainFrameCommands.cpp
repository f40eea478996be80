// The frame's menu and toolbar commands, and the private messages the controller sends it.
#include <stdio.h>

#include <memory>

#include "BulletinDlg.h"
#include "CCodeConvert.h"
#include "ConfManage.h"
#include "ConfWebaDlg.h"
#include "KwLog.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "MainFrame.h"
#include "NumberInputDlg.h"
#include "UserSettingDlg.h"

namespace {

// Carries out menu and toolbar commands and answers notices that arrive as window messages, mostly
// by reading or changing the state kept in the controller behind m_ConfManage. Toggles such as
// layout, video loop, lock and position sync take their current value from the controller, so a
// second click finds what the first one left. Some commands run others through
// SendMessage(WM_COMMAND), which returns only when the inner handler is done, so the order of
// these calls matters. Commands with a dialog run it modally, and messages keep arriving while it
// is open.
constexpr UINT kStringHelp = 59;
constexpr UINT kStringLockQuestion = 1040;
constexpr UINT kStringLockCaption = 1041;
constexpr UINT kStringLockedNotice = 8607;
constexpr UINT kStringLockedCaption = 8561;
constexpr UINT kStringInviteCaption = 8563;
constexpr UINT kStringInviteDeclined = 8567;
constexpr UINT kStringInviteBusy = 5584;
constexpr UINT kStringTimeNotice = 8614;
constexpr UINT kStringTimeCaption = 78;
constexpr DWORD kRightGetBack = 0x40000u;
constexpr CONF_STATUS_TYPE kStatusLock = static_cast<CONF_STATUS_TYPE>(4);
constexpr CONF_STATUS_TYPE kStatusUnlock = static_cast<CONF_STATUS_TYPE>(2);
constexpr int kVideoLoop = 1;
constexpr int kAllVideoLoop = 2;
constexpr DWORD kAVCmdAllVideoLoop = 15;
constexpr DWORD kAVCmdVideoLoop = 16;

// The UI type of each layout command 40088 to 40095.
constexpr int kLayoutTypes[] = {0, 1, 2, 3, 4, 5, 7, 8};

// A text with one %s filled in from aValue, whatever the text holds: only the first %s (or %d) is used.
CKwString FormatOne(const CKwString& aPattern, const char* aValue)
{
    // Copies by hand rather than through printf, so a stray percent sign in a string resource
    // can't read a missing argument. "%d minutes" with "5" gives "5 minutes"; a second %s stays as
    // it is. The inserted value isn't scanned, so a name that holds "%s" is shown unchanged.
    CKwString out;
    bool done = false;
    for (size_t i = 0; i < aPattern.size(); ++i) {
        // The length test comes before the look at the next character: a percent sign at the very
        // end is copied as text.
        if (!done && aPattern[i] == '%' && i + 1 < aPattern.size() &&
            (aPattern[i + 1] == 's' || aPattern[i + 1] == 'd')) {
            out += aValue;
            done = true;
            ++i;
        } else {
            out += aPattern[i];
        }
    }
    return out;
}

// Percent-encodes a value for a query: unreserved characters stay, every other byte becomes %XX.
CKwString UrlEncode(const CKwString& aValue)
{
    static const char kHex[] = "0123456789ABCDEF";
    CKwString out;
    // The bytes are read as unsigned: with a signed char, a byte above 0x7F would give a negative
    // index into kHex. Byte 0xE9 has the halves 14 and 9 and becomes %E9; a space (0x20) becomes
    // %20.
    for (unsigned char c : aValue) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

CKwString AnsiToUtf8(const CKwString& aAnsi)
{
    CCodeConvert convert(aAnsi.data(), static_cast<int>(aAnsi.size()), CCodeConvert::KIND_ANSI);
    const char* utf8 = convert.GetUtf8();
    // The result is copied into a string of its own before the local converter goes out of scope.
    // A failed conversion gives an empty string.
    return utf8 != nullptr ? CKwString(utf8) : CKwString();
}

} // namespace

CKwString CMainFrame::BuildNetworkReportUrl(const CConfManage& aManage)
{
    const CConfCreateInfo& info = aManage.m_ConfCreateInfo;
    CKwString base = info.m_strWebServiceIP;
    if (base.empty()) {
        return CKwString();
    }
    // back() needs a non-empty string, which the return above ensures. A base that ends in either
    // kind of slash is kept; otherwise one is added, so the path below can start without it.
    if (base.back() != '\\' && base.back() != '/') {
        base += '/';
    }
    const DWORD role = info.m_UserInfo.GetRole();
    // The first match wins: a role word that passes several of these tests is reported as host
    // before assistant, and assistant before presentor.
    const char* roleName = CConfManage::IsHostRole(role)        ? "ROLE_HOST"
                           : CConfManage::IsAssistantRole(role) ? "ROLE_ASSISTANT"
                           : CConfManage::IsPresentorRole(role) ? "ROLE_PRESENTOR"
                                                                : "ROLE_ATTENDEE";
    const _TConInfo& conf = aManage.m_ConfInfo;
    // UrlEncode works byte by byte, so the name and e-mail must be turned into UTF-8 before it.
    // The ids are decimal digits and the role is one of four fixed words, so these need no
    // encoding.
    return base + "customer-support/KWInterface/networkDetech.action?conferenceType=" + UrlEncode(info.m_strConfID) +
           "&siteId=" + std::to_string(conf.m_dwSiteID) + "&reporterUserId=" + std::to_string(conf.m_dwUserID) +
           "&reporterName=" + UrlEncode(AnsiToUtf8(conf.m_strUserName)) +
           "&reporterEmail=" + UrlEncode(AnsiToUtf8(conf.m_strUserEmail)) + "&reporterRole=" + roleName;
}

LRESULT CMainFrame::OnAlwaysOnTop(WORD, WORD, HWND, BOOL&)
{
    // The flag is switched first, and the window position then follows the new value. The zeros
    // passed for place and size are ignored because of the two SWP flags.
    m_bTopmost = m_bTopmost ? 0 : 1;
    SetWindowPos(m_bTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

LRESULT CMainFrame::OnUserSetting(WORD, WORD, HWND, BOOL&)
{
    CUserSettingDlg dialog(m_ConfManage);
    dialog.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnWebaInvite(WORD, WORD, HWND, BOOL&)
{
    CConfWebaDlg dialog(m_ConfManage);
    dialog.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnHelp(WORD, WORD, HWND, BOOL&)
{
    CConfManage::OpenWebPage("help", ResString(kStringHelp));
    return 0;
}

LRESULT CMainFrame::OnNetworkReport(WORD, WORD, HWND, BOOL&)
{
    const CKwString url = BuildNetworkReportUrl(*m_ConfManage);
    // The address is empty when no web service is configured; the command then does nothing.
    if (!url.empty()) {
        CConfManage::OpenWebPage("network report", url);
    }
    return 0;
}

LRESULT CMainFrame::OnLayoutCommand(WORD, WORD aId, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // The message map sends only 40088 to 40095 here, which keeps the index within 0 to 7. Command
    // 40094 has index 6 and gives type 7: type 6 isn't in the table, as OnDualScreen switches to
    // it. A wider command range needs a longer table.
    const int type = kLayoutTypes[aId - 40088];
    manage.SetUIType(type, 0);
    const bool getBack = type == 4 || type == 5 || type == 7;
    manage.m_StatusBar.ShowGetBackButton(getBack ? TRUE : FALSE);
    if (getBack) {
        const CQuenRosterInfo& self = manage.m_ConfCreateInfo.m_UserInfo;
        const bool plain = CConfManage::IsPlainAttendee(self.GetRole());
        // The condition covers both tests before the choice: only a plain attendee without
        // kRightGetBack sees the button disabled. Other roles, and an attendee who holds the
        // right, can press it.
        manage.m_StatusBar.EnableGetBackButton(plain && (self.GetPri() & kRightGetBack) == 0 ? FALSE : TRUE);
    }
    return 0;
}

LRESULT CMainFrame::OnDualScreen(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    KW_INFO_TRACE("CMainFrame::OnViewDualScreen");
    manage.m_bSecondScreen = 0;
    // Works as a switch: type 6 goes back to 1, and any other type goes to 6. The layout in use
    // before isn't remembered, so leaving from type 4 and coming back ends at type 1.
    manage.SetUIType(manage.m_nUIType == 6 ? 1 : 6, 0);
    manage.m_StatusBar.ShowGetBackButton(FALSE);
    return 0;
}

LRESULT CMainFrame::OnModuleCommand(WORD, WORD aId, HWND, BOOL&)
{
    // Application sharing has its own path, which shows the sharing window. The other module
    // commands hide that window before the controller shows theirs.
    if (aId == 40248) {
        return OnAppShare();
    }
    if (m_ConfManage->m_ASWindow.IsWindow()) {
        m_ConfManage->m_ASWindow.ShowWindow(SW_HIDE);
    }
    m_ConfManage->OnOPShow(aId);
    return 0;
}

LRESULT CMainFrame::OnLockConference(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    IConference* conference = manage.GetConference();
    // Unlocking goes through without a question; only locking asks. m_bLocked is just read here,
    // and the request goes to the conference.
    if (manage.m_bLocked) {
        if (conference != nullptr) {
            (void)conference->SetConferenceStatus(kStatusUnlock);
        }
        return 0;
    }
    const CKwString text = ResString(kStringLockQuestion);
    const CKwString caption = ResString(kStringLockCaption);
    // No is the default button, so a hasty Enter doesn't lock the conference.
    if (::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) {
        return 0;
    }
    if (conference != nullptr) {
        (void)conference->SetConferenceStatus(kStatusLock);
    }
    return 0;
}

LRESULT CMainFrame::OnHandclap(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CMainFrame::User Click Handclap Menu Item.");
    m_ConfManage->SendHandclap(TRUE);
    return 0;
}

LRESULT CMainFrame::OnNoAction(WORD, WORD, HWND, BOOL&)
{
    // Claims command 40110, so it isn't passed on to the chained message maps.
    return 0;
}

LRESULT CMainFrame::OnVideoLoop(WORD, WORD aId, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    const int mode = aId == 40111 ? kVideoLoop : kAllVideoLoop;
    if (mode == kAllVideoLoop) {
        KW_INFO_TRACE("CMainFrame::OnConfAllLoop");
    }
    IComponentAV* video = manage.m_VideoManage.GetComponentAV();
    const DWORD own = mode == kVideoLoop ? kAVCmdVideoLoop : kAVCmdAllVideoLoop;
    const DWORD other = mode == kVideoLoop ? kAVCmdAllVideoLoop : kAVCmdVideoLoop;
    // Choosing the loop that is already running stops it, without the dialog.
    if (manage.m_nVideoLoop == mode) {
        KW_INFO_TRACE("CMainFrame::OnVideoLoop, stop, mode=" << mode);
        if (video != nullptr) {
            video->HandleAVCmd(own, 0);
        }
        manage.m_nVideoLoop = 0;
        return 0;
    }
    // Cancelling leaves a loop of the other kind running, because nothing has been changed yet.
    CNumberInputDlg dialog(m_ConfManage);
    if (dialog.DoModal(m_hWnd) != IDOK) {
        return 0;
    }
    if (mode == kAllVideoLoop) {
        // Position sync is sent before the loop starts. The 1 arrives in OnSynPosition as aControl
        // and marks the call as coming from the loop.
        SendMessage(WM_COMMAND, 40078, 1);
    }
    KW_INFO_TRACE("CMainFrame::OnVideoLoop, start, mode=" << mode << ", interval=" << dialog.m_nInterval
                                                          << ", count=" << dialog.m_nCount);
    if (video != nullptr) {
        // Two 16-bit words: the videos at once, then the seconds each shows.
        if (manage.m_nVideoLoop != 0) {
            // A loop of the same kind has returned above, so the one to stop here is the other; it
            // ends before the new one starts.
            video->HandleAVCmd(other, 0);
        }
        // The count is the low word and the interval the high word: 4 videos for 10 seconds give
        // 0x000A0004. Each value must fit in 16 bits.
        video->HandleAVCmd(own, static_cast<DWORD_PTR>(MAKELONG(dialog.m_nCount, dialog.m_nInterval)));
    }
    // The next click compares its mode with this one to choose between stop and start.
    manage.m_nVideoLoop = mode;
    manage.m_nLoopInterval = dialog.m_nInterval;
    manage.m_nLoopCount = dialog.m_nCount;
    return 0;
}

LRESULT CMainFrame::OnSynPosition(WORD, WORD, HWND aControl, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    if (manage.m_AllUserChannelID.GetBuffer() == 0) {
        return 0;
    }
    // lParam 1: from the loop of all videos.
    const bool fromLoop = aControl != nullptr;
    // The loop sends positions only when the position word is set, while the menu command sends
    // them even when it is 0.
    if (fromLoop && manage.m_dwPositionWord == 0) {
        return 0;
    }
    char text[40];
    // Three numbers padded to ten digits, without separators: layout 4, sync 1 and position 0 give
    // "000000000400000000010000000000". Even three negative values take at most 33 characters and
    // the final zero, which the 40 bytes hold.
    snprintf(text, sizeof(text), "%010d%010d%010d", manage.m_nUIType, static_cast<int>(manage.m_dwSyncWord),
             static_cast<int>(manage.m_dwPositionWord));
    const DWORD self = manage.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    for (const VistorList* node = manage.m_ConfVLManage.GetHead(); node != nullptr; node = node->pNext) {
        // Each attendee gets a message of their own, and the local user is passed over.
        if (node->userInfo.GetUserId().GetBuffer() != self) {
            manage.SendConfMsg(2, 0, text, &node->userInfo.GetUserId(), manage.GetConference());
        }
    }
    return 0;
}

LRESULT CMainFrame::OnSynPresentorPosition(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // The sync word is copied first, so that the controller's call below already finds the new
    // position word.
    manage.m_dwPositionWord = manage.m_dwSyncWord;
    manage.SynPresentorPosition();
    return 0;
}

LRESULT CMainFrame::OnSynPresent(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    KW_INFO_TRACE("CMainFrame::OnSynPresent");
    // The word must change before command 40114 is sent, because OnSynPresentorPosition copies it
    // into the position word.
    manage.m_dwSyncWord = manage.m_dwSyncWord != 0 ? 0 : 1;
    manage.m_StatusBar.SetSynWindowState(manage.m_dwSyncWord != 0 ? TRUE : FALSE);
    SendMessage(WM_COMMAND, 40114, 0);
    SendMessage(WM_COMMAND, 40014, 0);
    // Only switching on sends the layout to the others, and only from a user whose role has the
    // presentor bit.
    if (manage.m_dwSyncWord != 0 && (manage.m_ConfCreateInfo.m_UserInfo.GetRole() & KW_ROLE_PRESENTOR) != 0) {
        SendMessage(WM_COMMAND, 40078, 0);
    }
    return 0;
}

LRESULT CMainFrame::OnCallingHost(WORD, WORD, HWND, BOOL&)
{
    // This window isn't modal, so the command can come again while it is open; the existing window
    // is then left as it is.
    if (!m_CallingHostDlg.IsWindow()) {
        m_CallingHostDlg.Create(m_hWnd);
        m_CallingHostDlg.ShowWindow(SW_SHOW);
    }
    return 0;
}

LRESULT CMainFrame::OnBulletin(WORD, WORD, HWND, BOOL&)
{
    CBulletinDlg dialog(m_ConfManage);
    // The owner is this thread's active window, such as an open dialog, so that the bulletin
    // dialog isn't left behind it. The frame is used when there is none.
    HWND owner = ::GetActiveWindow();
    dialog.DoModal(owner != nullptr ? owner : m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnViewToolBar(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    manage.m_bToolBarShown = manage.m_bToolBarShown ? 0 : 1;
    if (manage.m_ToolBar.IsWindow()) {
        manage.m_ToolBar.ShowWindow(manage.m_bToolBarShown ? SW_SHOW : SW_HIDE);
    }
    // Sent by hand so that the view handles a size change after the bar has come or gone; the
    // message carries no dimensions.
    m_View.SendMessage(WM_SIZE, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnViewStatusBar(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    if (manage.m_StatusBar.IsWindow()) {
        // The switch follows what is on screen, not a stored flag as the toolbar does.
        manage.m_StatusBar.ShowWindow(manage.m_StatusBar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    }
    m_View.SendMessage(WM_SIZE, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnSubInviteDeny(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const DWORD node = static_cast<DWORD>(aWParam);
    KW_INFO_TRACE("CMainFrame::OnSubInviteDeny from user=" << node << " because=" << (aLParam == 0 ? "deny" : "busy"));
    // The user may have left the roster before the answer arrives, in which case the fallback name
    // is shown.
    const VistorList* who = m_ConfManage->m_ConfVLManage.FindVisitorListById(node);
    CKwString name = "Unkown";
    if (who != nullptr) {
        const CKwString utf8 = CConfManage::Utf16BytesToUtf8(who->userInfo.GetImUserName());
        CCodeConvert convert(utf8.data(), static_cast<int>(utf8.size()), CCodeConvert::KIND_UTF8);
        // MessageBoxA takes ANSI text, so the roster's UTF-16 name goes through UTF-8 to ANSI. If
        // the last step fails, the UTF-8 bytes are shown instead.
        name = convert.GetAnsi() != nullptr ? CKwString(convert.GetAnsi()) : utf8;
    }
    const CKwString text = FormatOne(ResString(aLParam == 0 ? kStringInviteDeclined : kStringInviteBusy), name.c_str());
    const CKwString caption = ResString(kStringInviteCaption);
    HWND owner = ::GetActiveWindow();
    ::MessageBoxA(owner != nullptr ? owner : m_hWnd, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
    return 0;
}

LRESULT CMainFrame::OnLockedNotice(UINT, WPARAM, LPARAM, BOOL&)
{
    const CKwString text = ResString(kStringLockedNotice);
    const CKwString caption = ResString(kStringLockedCaption);
    ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    return 0;
}

LRESULT CMainFrame::OnCallingResponse(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    // An answer that arrives when the roll-call window is closed is dropped.
    if (m_CallingHostDlg.IsWindow()) {
        m_CallingHostDlg.AddResponse(static_cast<DWORD>(aWParam));
    }
    return 0;
}

LRESULT CMainFrame::OnTimeNotice(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    // lParam counts seconds and the division drops the rest: 330 gives "5", and anything under 60
    // gives "0".
    const CKwString minutes = std::to_string(static_cast<int>(aLParam) / 60);
    const CKwString text = FormatOne(ResString(kStringTimeNotice), minutes.c_str());
    const CKwString caption = ResString(kStringTimeCaption);
    ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    return 0;
}

LRESULT CMainFrame::OnReportProblem(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CMainFrame::OnReportProblem");
    CKwMeetDiagnose::Instance().SendReportToWebService();
    return 0;
}
