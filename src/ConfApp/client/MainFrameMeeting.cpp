// The frame's commands for the components, the recorder, the rights, the sub-conference and the bulletin, and
// the controller's messages about entering and leaving a sub-conference.
#include "AboutDlg.h"
#include "CCodeConvert.h"
#include "ComponentFeatures.h"
#include "ConfH323Dlg.h"
#include "ConfManage.h"
#include "IComponentDV.h"
#include "KwLog.h"
#include "KwPlatformProfile.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "KwVoiceSettings.h"
#include "MainFrame.h"
#include "ModuleCheckDlg.h"
#include "WizardAV.h"
#include "SubConfInviteDlg.h"
#include "SubConfTimeDlg.h"
#include "UserPrivilegeDlg.h"

namespace {

// Opens the tools of a meeting, applies changed rights and leads the user into and out of
// sub-conferences. A sub-conference has a controller of its own that reaches the main one through
// m_pMainConf, and some commands are passed on there because the main conference holds the list,
// the invited people or the recorder. An invitation is put to the user by OnSubInvite;
// OnSubConfEntered and OnSubConfBack then change the local status bit and tell the components
// which stage they are in. Dialogs and message boxes let further messages in, so list records are
// looked up again after them.
constexpr DWORD kMainRecordsLoadBit = 1u << 22;
// This bit of the local user's status is set on entering a sub-conference and cleared on the way
// back.
constexpr DWORD kInSubConference = 0x00200000u;
constexpr UINT kStringH323DialOut = 5590;
constexpr UINT kStringH323CallIn = 5591;
constexpr UINT kStringSharingBusy = 71;
constexpr UINT kStringSharingCaption = 72;
constexpr UINT kStringInviteLocked = 8589;
constexpr UINT kStringInviteLockedCaption = 8561;
constexpr UINT kStringBackNotice = 8558;
constexpr UINT kStringBackOther = 8559;
constexpr UINT kStringSubConfCaption = 28;
constexpr UINT kStringInvite = 8564;
constexpr UINT kStringSubInviteCaption = 8563;
constexpr UINT kStringOwnInvite = 8566;
constexpr UINT kStringWizardRunning = 40292;
constexpr UINT kStringSubConfLocked = 65;
constexpr DWORD kAVWizardStart = 10;
constexpr DWORD kAVWizardEnd = 9;

// The components told of a sub-conference's stages, in this order.
std::vector<CComponentManage*> StageManagers(CConfManage& aManage)
{
    // The pointers lead into the controller itself and are valid only as long as it lives; the
    // caller owns nothing.
    return {&aManage.m_ASManage, &aManage.m_DVManage, &aManage.m_MPManage, &aManage.m_VoiceManage,
            &aManage.m_VideoManage};
}

void TellSubConfState(CConfManage& aManage, int aState)
{
    // The frame uses three stages: 1 before an invitation is put to the user, 2 once the
    // sub-conference is entered and 3 on coming back.
    for (CComponentManage* manage : StageManagers(aManage)) {
        manage->SetSubConfState(aState);
    }
}

// The local status word with aBit set or cleared, through the conference.
void SetOwnStatusBit(CConfManage& aManage, DWORD aBit, bool aOn)
{
    CQuenRosterInfo& self = aManage.m_ConfCreateInfo.m_UserInfo;
    const DWORD old = self.GetStatus();
    // Only the given bit changes: 0x5 with 0x00200000 set becomes 0x00200005, and clearing it
    // gives 0x5 again.
    const DWORD status = aOn ? (old | aBit) : (old & ~aBit);
    if (IConference* conference = aManage.GetConference()) {
        // The conference takes both the old and the new word, so the old one is read before the
        // local record changes. Without a conference only the local record is updated.
        conference->SetUserStatus(old, status, self.GetUserId());
    }
    self.SetStatus(status);
}

// A name of the roster (UTF-16LE bytes) for a message box.
CKwString InviteAnsi(const CKwString& aUtf16)
{
    const CKwString utf8 = CConfManage::Utf16BytesToUtf8(aUtf16);
    CCodeConvert convert(utf8.data(), static_cast<int>(utf8.size()), CCodeConvert::KIND_UTF8);
    // If no ANSI text comes out, the UTF-8 bytes are used, so the caller still has something to
    // show.
    return convert.GetAnsi() != nullptr ? CKwString(convert.GetAnsi()) : utf8;
}

// A text with its first two %s filled in, in order.
CKwString FormatTwo(const CKwString& aPattern, const char* aFirst, const char* aSecond)
{
    CKwString out;
    const char* values[] = {aFirst, aSecond};
    size_t used = 0;
    for (size_t i = 0; i < aPattern.size(); ++i) {
        // Once both values are used, a further %s is copied as text, and a pattern with a single
        // %s takes only the first value. The test on used also keeps the index inside the array of
        // two. Inserted text isn't scanned for more marks.
        if (used < 2 && aPattern[i] == '%' && i + 1 < aPattern.size() && aPattern[i + 1] == 's') {
            out += values[used++];
            ++i;
        } else {
            out += aPattern[i];
        }
    }
    return out;
}

} // namespace

LRESULT CMainFrame::OnComponentCommand(WORD, WORD aId, HWND, BOOL&)
{
    m_ConfManage->OnComponentCommand(aId);
    return 0;
}

LRESULT CMainFrame::OnAbout(WORD, WORD, HWND, BOOL&)
{
    CAboutDlg dialog(m_ConfManage);
    dialog.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnModuleCheck(WORD, WORD, HWND, BOOL&)
{
    CModuleCheckDlg dialog(m_ConfManage);
    dialog.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnRecord(WORD, WORD aId, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    CConfManage* main = manage.m_pMainConf;
    // Applies only in a sub-conference whose main conference was created with the recorder bit in
    // its session load. The same command then goes to the main window, whose own handler takes
    // over; in other cases this conference loads its own recorder.
    if (manage.IsSubConf() && main != nullptr && (main->m_ConfCreateInfo.m_dwSessionLoad & kMainRecordsLoadBit) != 0) {
        // The main conference records the sub-conference's meeting too.
        ::SendMessageA(main->m_hMainWnd, WM_COMMAND, aId, 0);
        return 0;
    }
    // The recorder window is shown only after the recorder has loaded.
    if (manage.LoadRecorder()) {
        manage.m_RecordManage.Show();
    }
    return 0;
}

LRESULT CMainFrame::OnRights(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    CUserPrivilegeDlg dialog(m_ConfManage);
    for (int i = 0; i < CUserPrivilegeDlg::kRights; ++i) {
        // Each box starts from the state the attendee list reports for that right.
        dialog.m_nCheckState[i] =
            manage.m_ConfVLManage.GetPriviledgeState(1u << CUserPrivilegeDlg::kRightBits[i], FALSE);
    }
    // A copy of the starting states, compared after OK: if the user changed no box, nothing is
    // sent.
    const auto preset = dialog.m_nCheckState;
    if (dialog.DoModal(m_hWnd) != IDOK || dialog.m_nCheckState == preset) {
        return 0;
    }
    // The dialog ran its own loop: the list is read afresh.
    std::vector<CUpdatePriviledge> changes;
    const VistorList* self = manage.m_ConfVLManage.GetSelfNode();
    for (const VistorList* node = manage.m_ConfVLManage.GetHead(); node != nullptr; node = node->pNext) {
        // The local user and H.323 participants keep their rights, whatever was checked.
        if (node == self || (node->userInfo.GetRole() & KW_ROLE_H323) != 0) {
            continue;
        }
        const DWORD old = node->userInfo.GetPri();
        const DWORD fresh = CUserPrivilegeDlg::ApplyStates(old, dialog.m_nCheckState);
        // Only words that really change are collected, each with its old value, so an attendee who
        // already has the chosen rights isn't in the update.
        if (fresh != old) {
            CUpdatePriviledge change;
            change.m_UserId = node->userInfo.GetUserId();
            change.m_dwOldPriviledge = old;
            change.m_dwNewPriviledge = fresh;
            changes.push_back(change);
        }
    }
    IConference* conference = manage.GetConference();
    // All changes go out in a single call with their count; an empty list makes no call.
    if (!changes.empty() && conference != nullptr) {
        conference->SetUserPriviledge(static_cast<WORD>(changes.size()), changes.data());
    }
    return 0;
}

LRESULT CMainFrame::OnAVWizard(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // The components found ready are remembered, so the start and end commands go to the same ones
    // even if readiness changes while the wizard runs.
    std::vector<IComponentAV*> ready;
    DWORD mask = 0;
    DWORD bit = 1; // 1 the voice component, 2 the video component
    for (CAVManage* av : {&manage.m_VoiceManage, &manage.m_VideoManage}) {
        if (av->IsComponentReady() && av->GetComponentAV() != nullptr) {
            ready.push_back(av->GetComponentAV());
            mask |= bit;
        }
        // The bit moves on even when a component isn't ready, so each keeps its own place: only
        // video ready gives mask 2, both give 3.
        bit <<= 1;
    }
    if (ready.empty()) {
        return 0;
    }
    for (IComponentAV* av : ready) {
        av->HandleAVCmd(kAVWizardStart, 0);
    }
    // Set before the wizard starts, because OnSubInvite tests it: an invitation that arrives
    // meanwhile can't be accepted until the flag is cleared.
    m_bWizardRunning = 1;
    AVWizardRun(m_hWnd, &m_bWizardRunning, mask);
    AVWizardClose();
    for (IComponentAV* av : ready) {
        av->HandleAVCmd(kAVWizardEnd, 0);
    }
    const CKwString avFile = KwVoiceSettingsPath();
    // The setting is read again after the wizard closes and counts as 1 when the key is missing.
    // OnAppShare passes it on when it starts sharing.
    m_dwUseMirrorDriver = ::GetPrivateProfileIntA("AVsetting", "UseMirrorDriver", 1, avFile.c_str());
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_bWizardRunning = 0;
    return 0;
}

LRESULT CMainFrame::OnSubConfSettings(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    if (!manage.IsSubConf()) {
        return 0;
    }
    CSubConfTimeDlg dialog(m_ConfManage);
    if (dialog.DoModal(m_hWnd) != IDOK) {
        return 0;
    }
    CConfManage* main = manage.m_pMainConf;
    IConference* conference = main != nullptr ? main->GetConference() : nullptr;
    // The record is looked up in the main conference's list only after the dialog has closed,
    // since the list may have changed while it was open. If the record or the conference is gone,
    // nothing is sent.
    CSubConfInfo* own = main != nullptr ? main->m_SubConfList.Find(manage.m_OwnSubConf.m_SubConf) : nullptr;
    if (conference == nullptr || own == nullptr) {
        return 0;
    }
    // The update starts from the listed record and replaces only the attendee limit, which must
    // fit in 16 bits.
    CUpdateSubConference update(UPDATE_TYPE_MODIFY, own->m_SubConf);
    update.m_SubConference.m_ConfInfo.m_wMaxAttendee = static_cast<WORD>(dialog.m_nLimit);
    conference->UpdateSubConference(1, &update);
    return 0;
}

LRESULT CMainFrame::OnSubConfInvite(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // A locked conference takes no invitations: the user is told so before the dialog would open.
    if (manage.m_bLocked) {
        const CKwString text = ResString(kStringInviteLocked);
        const CKwString caption = ResString(kStringInviteLockedCaption);
        ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
        return 0;
    }
    CSubConfInviteDlg dialog(m_ConfManage);
    if (dialog.DoModal(m_hWnd) != IDOK) {
        return 0;
    }
    // Invitations go through the main conference, where the invited are.
    CConfManage* main = manage.IsSubConf() && manage.m_pMainConf != nullptr ? manage.m_pMainConf : &manage;
    for (DWORD node : dialog.m_ChosenNodes) {
        const CQuenSID to(node);
        // Sent through the main conference, but the text is the id of this conference, the one
        // people are invited to.
        main->SendConfMsg(5, 0, manage.m_ConfCreateInfo.m_strConfID, &to, main->GetConference());
    }
    return 0;
}

LRESULT CMainFrame::OnH323(WORD, WORD aId, HWND, BOOL&)
{
    // One handler serves both commands: 40122 is for calling in and 40115 for dialling out. The
    // dialog is the same, with another title and mode.
    const bool callIn = aId == 40122;
    KW_INFO_TRACE(callIn ? "CMainFrame::OnConfH323CallIn" : "CMainFrame::OnConfH323.");
    CConfH323Dlg dialog(m_ConfManage);
    dialog.SetTitle(ResString(callIn ? kStringH323CallIn : kStringH323DialOut));
    dialog.SetCallIn(callIn ? 1 : 0);
    dialog.DoModal(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnScreenCap(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CMainFrame::OnScreenCap().");
    if (IComponentDV* dv = m_ConfManage->m_DVManage.GetComponent()) {
        dv->CaptureScreen();
    }
    return 0;
}

LRESULT CMainFrame::OnScreenCapHideBack(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE("CMainFrame::OnScreenCapHideBack().");
    CConfManage& manage = *m_ConfManage;
    manage.m_bCaptureHide = manage.m_bCaptureHide ? 0 : 1;
    if (IComponentDV* dv = manage.m_DVManage.GetComponent()) {
        // The component is given the address of the flag, not its value, so it has to be a member
        // of the controller and not a local variable.
        dv->SetCaptureWindow(m_hWnd, &manage.m_bCaptureHide);
    }
    return 0;
}

LRESULT CMainFrame::OnClearBulletin(WORD, WORD, HWND, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    if (manage.m_BulletinShowDlg.IsWindow()) {
        manage.m_BulletinShowDlg.ShowWindow(SW_HIDE);
    }
    manage.ClearBulletin();
    // Everyone can clear their own strip, but only a host's command clears it for the others too.
    if (CConfManage::IsHostRole(manage.m_ConfCreateInfo.m_UserInfo.GetRole())) {
        manage.SendConfMsg(17, 0, CKwString(), &manage.m_AllUserChannelID, manage.GetConference());
    }
    return 0;
}

LRESULT CMainFrame::OnAppShare()
{
    CConfManage& manage = *m_ConfManage;
    // Sharing and the media player exclude each other: any state but 0 refuses with a message,
    // before a window or component is touched.
    if (manage.m_MPManage.QueryState(0) != 0) {
        const CKwString text = ResString(kStringSharingBusy);
        const CKwString caption = ResString(kStringSharingCaption);
        ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
        return 0;
    }
    if (manage.m_ASWindow.IsWindow()) {
        manage.m_ASWindow.ShowWindow(SW_SHOW);
        // The sharing window is shown but shrunk to nothing, and only then is the component asked
        // to start.
        manage.m_ASWindow.MoveWindow(0, 0, 0, 0, FALSE);
    }
    if (IComponentAS* sharing = manage.m_ASManage.GetFeature<IComponentAS>()) {
        sharing->LaunchAppShare(m_dwUseMirrorDriver);
    }
    manage.m_VideoManage.Pause(TRUE, FALSE);
    return 0;
}

LRESULT CMainFrame::OnSubInvite(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    const DWORD inviter = static_cast<DWORD>(aWParam);
    const auto* record = reinterpret_cast<const CSubConfInfo*>(aLParam);
    if (record == nullptr) {
        return 0;
    }
    // The list may change while the question is open: the record is copied and its node found again after.
    const CQuenSubConference invited = record->m_SubConf;
    KW_INFO_TRACE("CMainFrame::OnSubInvite from user=" << inviter
                                                       << " to Join AgentSess=" << invited.m_ConfInfo.m_confID);
    // May be null when the inviter has left. Once the name is read, the pointer serves only as a
    // null test, because the roster can change while the question is open.
    const VistorList* who = manage.m_ConfVLManage.FindVisitorListById(inviter);
    const CKwString inviterName = who != nullptr ? InviteAnsi(who->userInfo.GetImUserName()) : CKwString("Unkown");
    const CKwString subName = InviteAnsi(invited.m_ConfInfo.m_strConfName);
    // True when the sub-conference carries the local user's id. This picks another question and
    // makes a refusal or a busy answer close the sub-conference.
    const bool own = invited.m_dwWord1 == manage.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    const CQuenSID to(inviter);
    // Looks the record up by its copy at the moment of closing, because the pointer from the
    // message may no longer be valid by then.
    auto closeOwn = [&] {
        if (own) {
            KW_INFO_TRACE("CMainFrame::OnSubInvite close the AgentSess!");
            manage.m_SubConfManage.DestroySubConf(manage.m_SubConfList.Find(invited));
        }
    };
    // The message box lets further messages in, so this handler can be entered again while its
    // question is open. A second invitation is answered with message 6 (busy) and never shown.
    if (m_bInviteBusy || manage.m_SubConfManage.IsSubConfActive()) {
        KW_INFO_TRACE("CMainFrame::OnSubInvite myself is busy!");
        if (who != nullptr) {
            manage.SendConfMsg(6, 0, CKwString(), &to, manage.GetConference());
        }
        closeOwn();
        return 0;
    }
    // Every path from here must reach the line that clears the flag. An early return in between
    // would have all later invitations answered as busy.
    m_bInviteBusy = 1;
    TellSubConfState(manage, 1);
    const CKwString question =
        FormatTwo(ResString(own ? kStringOwnInvite : kStringInvite), subName.c_str(), inviterName.c_str());
    const CKwString caption = ResString(kStringSubInviteCaption);
    int answer = IDCANCEL;
    for (;;) {
        answer = ::MessageBoxA(m_hWnd, question.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION);
        // OK isn't accepted while the audio and video wizard runs: the user is told and asked
        // again. Cancel always ends the loop.
        if (answer != IDOK || !m_bWizardRunning) {
            break;
        }
        const CKwString busy = ResString(kStringWizardRunning);
        ::MessageBoxA(m_hWnd, busy.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    }
    if (answer == IDOK) {
        CSubConfInfo* node = manage.m_SubConfList.Find(invited);
        const CKwString subCaption = ResString(kStringSubConfCaption);
        // The sub-conference can be closed by others while the user is deciding; a notice then
        // takes the place of entering.
        if (node == nullptr) {
            const CKwString text = ResString(kStringBackNotice);
            ::MessageBoxA(m_hWnd, text.c_str(), subCaption.c_str(), MB_ICONEXCLAMATION);
        } else if (node->m_SubConf.m_dwWord2 != 0) {
            const CKwString text = ResString(kStringSubConfLocked);
            ::MessageBoxA(m_hWnd, text.c_str(), subCaption.c_str(), MB_ICONEXCLAMATION);
        } else {
            // The sub-conference dialog is closed before the new frame is created.
            manage.m_SubConfManage.CloseSubConfDialog();
            node->m_bEntered = 1; // its join link stays offered after leaving
            manage.m_SubConfManage.CreateSubConfFrame(node);
        }
    } else {
        if (manage.GetConference() != nullptr && who != nullptr) {
            // Message 7 tells the inviter that the user declined, unlike the 6 sent when busy.
            manage.SendConfMsg(7, 0, CKwString(), &to, manage.GetConference());
        }
        closeOwn();
    }
    m_bInviteBusy = 0;
    return 0;
}

LRESULT CMainFrame::OnSubConfEntered(UINT, WPARAM, LPARAM, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // The status bit, the stage and the recorder window changed here are all taken up again in
    // OnSubConfBack.
    SetOwnStatusBit(manage, kInSubConference, true);
    TellSubConfState(manage, 2);
    manage.m_RecordManage.Hide();
    return 0;
}

LRESULT CMainFrame::OnSubConfBack(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // If the second screen was in use, it is told to stop and the layout goes back to type 1
    // before the components hear of the return.
    if (manage.m_bSecondScreen) {
        manage.NotifySecondScreen(FALSE);
        manage.SetUIType(1, 0);
    }
    TellSubConfState(manage, 3);
    // OnSubConfEntered hid the recorder window; it returns only if the recorder is still running.
    if (manage.m_RecordManage.IsRunning()) {
        manage.m_RecordManage.Show();
    }
    // Only devices marked as unloaded are loaded again, and only while connected. Without a
    // connection the marks stay set, so the need to load isn't forgotten.
    if (manage.m_bConnect) {
        if (manage.m_bVideoUnloaded) {
            if (IComponentAV* video = manage.m_VideoManage.GetComponentAV()) {
                video->LoadDevice();
            }
        }
        if (manage.m_bVoiceUnloaded) {
            if (IComponentAV* voice = manage.m_VoiceManage.GetComponentAV()) {
                voice->LoadDevice();
            }
        }
        manage.m_bVideoUnloaded = 0;
        manage.m_bVoiceUnloaded = 0;
    }
    SetOwnStatusBit(manage, kInSubConference, false);
    if (aWParam != 0) {
        const CKwString text = ResString(aLParam == 0 ? kStringBackNotice : kStringBackOther);
        const CKwString caption = ResString(kStringSubConfCaption);
        ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
    }
    // The message box holds this back, so the frame appears only after the user has closed the
    // notice.
    ShowWindow(SW_SHOW);
    return 0;
}

LRESULT CMainFrame::OnBulletinRecord(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    const auto* bulletin = reinterpret_cast<const CBulletinMsg*>(aWParam);
    if (bulletin == nullptr || bulletin->IsEmpty()) {
        return 0;
    }
    CConfManage& manage = *m_ConfManage;
    // The window is placed before it gets its text and starts to show it.
    manage.PlaceBulletinWindow(0, manage.m_bBulletinSmall);
    manage.m_BulletinShowDlg.SetMsg(*bulletin);
    manage.m_BulletinShowDlg.ShowBulletin(100, TRUE);
    return 0;
}

LRESULT CMainFrame::OnBulletinFinished(UINT, WPARAM, LPARAM, BOOL&)
{
    CConfManage& manage = *m_ConfManage;
    // Only the sender's strip ends the bulletin for everyone.
    if (manage.m_dwBulletinSender != 0 &&
        manage.m_dwBulletinSender == manage.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer()) {
        manage.SendConfMsg(17, 0, CKwString(), &manage.m_AllUserChannelID, manage.GetConference());
    }
    // The sender is compared above, before the local bulletin is cleared. This clearing happens
    // for everyone whose strip has finished, not just the sender.
    manage.ClearBulletin();
    return 0;
}
