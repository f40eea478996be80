// The conference window's state: the main menu's commands on every pop-up, the audience's disabled window, the
// shared fonts, the network warning and the audio/video components' set-up once they report themselves ready.
#include <cstdlib>

#include "ComponentFeatures.h"
#include "ConfManage.h"
#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwLog.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "controls/CMarquee.h"

namespace {

constexpr UINT kStringFontFace = 74;
constexpr UINT kStringFontSize = 75; // tenths of a point
constexpr UINT kStringNetWarningTitle = 96;
// The size is in pixels and covers the whole window, caption included, because ShowNetWarning
// passes it to Create as the outer rectangle.
constexpr int kNetWarningWidth = 232;
constexpr int kNetWarningHeight = 110;
constexpr DWORD kNetWarningStyle = 0x94C80000u; // pop-up, visible, clipped siblings, caption, system menu
constexpr DWORD kNetWarningExStyle = 0x88u; // top-most tool window
constexpr UINT kCommandShowDocuments = 40244;
constexpr DWORD kMeetingTypeNoRights = 1u << 10; // the meeting runs without the rights of roles
constexpr DWORD kSessionLoadRecording = 1u << 22;
constexpr DWORD kIntegrateH323 = 1u << 4;
// Command numbers for HandleAVCmd. The two loop commands are sent with 0 as the argument, the
// three channel commands with the address of a configuration field.
constexpr DWORD kAVCmdHostLoop = 15;
constexpr DWORD kAVCmdResetLoop = 16;
constexpr DWORD kAVCmdVideoChannels = 19;
constexpr DWORD kAVCmdHostVideoChannels = 20;
constexpr DWORD kAVCmdAudioChannels = 26;
constexpr int kVideoWindowCount = 16;

// The shifted 1 is unsigned, so every position from 0 to 31 is well defined; Bit(19), for example,
// is 0x80000.
constexpr DWORD Bit(int aBit)
{
    return 1u << aBit;
}

// The commands an audience participant never gets.
constexpr UINT kAudienceCommands[] = {40102, 59392, 40074, 40081, 40117, 40124, 40118, 40104,
                                      40100, 40101, 40243, 40040, 40051, 40106, 40107};

// Reads the window's own style bit, not IsWindowVisible, so a pane still counts as shown while its
// parent is hidden. A null handle counts as not shown.
bool IsShown(HWND aWindow)
{
    return aWindow != nullptr && (GetWindowLongW(aWindow, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The result is null while the manager has no such feature; every caller tests it.
IComponentAV* AVOf(const CComponentManage& aManage)
{
    return aManage.GetFeature<IComponentAV>();
}

} // namespace

// Works out each item anew from role, privilege, connection and component state and keeps nothing
// between calls. After any of these change, the menu is out of date until this runs again.
void CConfManage::UpdateMenuState()
{
    HMENU menu = m_hMenu;
    if (menu == nullptr) {
        return;
    }
    const DWORD role = m_ConfCreateInfo.m_UserInfo.GetRole();
    const DWORD privilege = m_ConfCreateInfo.m_UserInfo.GetPri();
    const bool connected = m_bConnect != 0;
    const bool host = IsHostRole(role);
    const bool presenter = IsPresentorRole(role);
    const bool assistant = IsAssistantRole(role);
    const bool audience = (role & KW_ROLE_AUDIENCE) != 0;
    const bool noRights = (m_ConfCreateInfo.m_dwMeetingType & kMeetingTypeNoRights) != 0;
    const bool uiType6 = m_nUIType == 6;
    // With MF_BYCOMMAND Windows also searches the submenus, so the top menu's handle is enough. An
    // id that the menu lacks is simply not found.
    auto enable = [menu](UINT aCommand, bool aOn) {
        EnableMenuItem(menu, aCommand, MF_BYCOMMAND | (aOn ? MF_ENABLED : MF_GRAYED));
    };
    auto check = [menu](UINT aCommand, bool aOn) {
        CheckMenuItem(menu, aCommand, MF_BYCOMMAND | (aOn ? MF_CHECKED : MF_UNCHECKED));
    };

    // Exactly two monitors are needed; one or three gray the command.
    enable(40119, connected && m_nMonitorCount == 2);
    check(40119, uiType6);
    enable(40243, !IsShown(m_SummaryPanel.m_hWnd) && !audience);
    check(59392, IsShown(m_ToolBar.m_hWnd));
    check(59393, IsShown(m_StatusBar.m_hWnd));
    check(40074, m_bTopMost != 0);
    enable(40128, connected && (host || presenter));
    check(40128, m_dwSyncWord != 0);
    enable(40078, connected && (host || presenter) && !uiType6);
    for (UINT command : {40012u, 40013u, 40052u, 40109u, 40112u, 40113u, 40118u, 40127u}) {
        enable(command, connected && host);
    }
    check(40112, m_nVideoLoop == 2);
    enable(40103, connected && host);
    // The mark depends on being a connected host too, so other participants see no mark even in a
    // locked meeting.
    check(40103, connected && host && m_bLocked != 0);

    // In a main conference a presenter may record by role; in a sub-conference the same presenter
    // needs privilege bit 19. A sub-conference in turn accepts the recording flag from its main
    // conference if its own is not set.
    bool recording = false;
    if (!noRights && connected && !audience) {
        if (!IsSubConf()) {
            recording = (host || presenter || assistant || (privilege & Bit(19)) != 0) &&
                        (m_ConfCreateInfo.m_dwSessionLoad & kSessionLoadRecording) != 0;
        } else {
            const bool load = (m_ConfCreateInfo.m_dwSessionLoad & kSessionLoadRecording) != 0 ||
                              (m_pMainConf != nullptr &&
                               (m_pMainConf->m_ConfCreateInfo.m_dwSessionLoad & kSessionLoadRecording) != 0);
            recording = (host || assistant || (privilege & Bit(19)) != 0) && load;
        }
    }
    enable(40051, recording);
    enable(40081, !noRights && connected && m_bHostSeen != 0 && !audience && !host);
    enable(40108, connected && m_bHostByFile != 0);
    const bool h323 = connected && host && (m_ConfCreateInfo.m_dwIntegrateValue & kIntegrateH323) != 0;
    enable(40115, h323);
    enable(40122, h323);
    enable(40129, connected && host && !m_CurBulletin.IsEmpty());
    const bool documents = connected && CanShowDocument();
    enable(40117, documents);
    enable(40124, documents);
    check(40124, m_bCaptureHide != 0);
    enable(40111, connected && (host || assistant || presenter || (privilege & Bit(29)) != 0));
    check(40111, m_nVideoLoop == 1);
    // The rule differs from CanShowDocument, used for 40117 and 40124: the assistant role does not
    // count here, and the audience flag is not looked at.
    enable(40003, m_DVManage.IsComponentReady() && connected && (host || presenter || (privilege & Bit(28)) != 0));
    // In a meeting without role rights neither audio nor video has to be ready. This command and
    // the two below do not depend on the connection.
    enable(40102, !IsSubConf() && !audience &&
                      (noRights || m_VideoManage.IsComponentReady() || m_VoiceManage.IsComponentReady()));
    enable(40106, host);
    enable(40107, host);
}

void CConfManage::OnUpdateMenu()
{
    UpdateMenuState();
}

// A role or privilege bit 28 is enough, but the audience flag overrides both: a role with host and
// audience bits gives FALSE. The connection is not tested here; UpdateMenuState adds that.
BOOL CConfManage::CanShowDocument() const
{
    const DWORD role = m_ConfCreateInfo.m_UserInfo.GetRole();
    const bool allowed = (role & (KW_ROLE_HOST | KW_ROLE_PRESENTOR | KW_ROLE_ASSISTANT)) != 0 ||
                         (m_ConfCreateInfo.m_UserInfo.GetPri() & Bit(28)) != 0;
    return allowed && (role & KW_ROLE_AUDIENCE) == 0 && m_DVManage.IsComponentReady() ? TRUE : FALSE;
}

// Disabled windows stay visible but take no mouse or keyboard input. Nothing here switches them
// back on.
void CConfManage::DisableConfUI()
{
    KW_INFO_TRACE("CConfManage::DisableConfUI");
    KwAtl::CWindow* windows[] = {&m_DVWindow,   &m_FTWindow, &m_CBWindow,  &m_PollingWindow, &m_MPWindow,
                                 &m_ChatWindow, &m_QAWindow, &m_AVWindow,  &m_SummaryPanel,  &m_VLPanel,
                                 &m_VLWindow,   &m_ToolBar,  &m_StatusBar, &m_CBWindow};
    for (KwAtl::CWindow* window : windows) {
        // Some panes may not have been created yet, and those are passed over. A window made after
        // this call is not disabled by it.
        if (window->IsWindow()) {
            window->EnableWindow(FALSE);
        }
    }
    if (m_PositionBar.IsWindow()) {
        m_PositionBar.EnableWindow(FALSE);
    }
    if (m_SubConfManage.IsWindow()) {
        m_SubConfManage.EnableWindow(FALSE);
    }
    if (m_hMenu != nullptr) {
        // UpdateMenuState decides again on the ids that it also handles, such as 40051 and 40117,
        // so its audience rules have to agree with this list.
        for (UINT command : kAudienceCommands) {
            EnableMenuItem(m_hMenu, command, MF_BYCOMMAND | MF_GRAYED);
        }
    }
}

void CConfManage::InitFonts()
{
    const CKwString face = LoadResString(kStringFontFace);
    // The size becomes pixels as size * dpi / 720, since an inch has 72 points of ten tenths;
    // adding 360 rounds to nearest. A size of 90 at 96 dpi gives (8640 + 360) / 720 = 12, so the
    // height is -12.
    const int size = std::atoi(LoadResString(kStringFontSize).c_str());
    // Both fonts are made once, under the one test of m_hFont. Later calls reuse the handles,
    // which the windows below may still be drawing with.
    if (m_hFont == nullptr) {
        // A memory DC has the screen's resolution without composing the screen's picture.
        HDC screen = CreateCompatibleDC(nullptr);
        // 96 is the standard Windows resolution and stands in if no DC could be had.
        const int perInch = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen != nullptr) {
            DeleteDC(screen);
        }
        // Tenths of a point to the em height in pixels.
        const int height = -static_cast<int>((static_cast<long long>(size) * perInch + 360) / 720);
        // A negative height asks for the em height; a positive one would include the internal
        // leading and give smaller letters.
        m_hFont = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
        m_hBoldFont = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    }
    m_StatusBar.SetFont(m_hFont);
    m_NetWarningWnd.SetFont(m_hFont);
    // The main conference creates the marquee, and a sub-conference borrows the pointer. The main
    // one must therefore run InitFonts first and keep the object alive as long as a sub-conference
    // uses it.
    if (!IsSubConf()) {
        if (m_pMarquee == nullptr) {
            m_pMarquee = new CMarquee;
        }
        m_pMarquee->Start();
    } else if (m_pMainConf != nullptr) {
        m_pMarquee = m_pMainConf->m_pMarquee;
    }
}

// A host sends the host command first and then the common reset; others send just the reset. The
// loop state returns to 0 even without a video component, which clears the marks of 40111 and
// 40112 at the next menu update.
void CConfManage::ResetVideoLoop(BOOL aHost)
{
    KW_INFO_TRACE("CConfManage::ResetVideoLoop, bHost = " << aHost);
    if (IComponentAV* video = AVOf(m_VideoManage)) {
        if (aHost) {
            video->HandleAVCmd(kAVCmdHostLoop, 0);
        }
        video->HandleAVCmd(kAVCmdResetLoop, 0);
    }
    m_nVideoLoop = 0;
}

void CConfManage::ShowNetWarning()
{
    // The window is created on first use and again if it has been destroyed since; otherwise the
    // existing one is shown.
    if (!m_NetWarningWnd.IsWindow()) {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // Puts the window in the bottom right corner of the work area, clear of the taskbar. A
        // work area of 1920 by 1040 gives left 1688 and top 930.
        const RECT place{work.right - kNetWarningWidth, work.bottom - kNetWarningHeight, work.right, work.bottom};
        // The qualified name selects the Create of the window template base, whatever
        // CNetWarningWnd itself declares.
        m_NetWarningWnd.CWindowImpl<CNetWarningWnd>::Create(nullptr, place, nullptr, kNetWarningStyle,
                                                            kNetWarningExStyle);
        if (!m_NetWarningWnd.IsWindow()) {
            KW_ERROR_TRACE("CConfManage::ShowNetWarning, no window");
            return;
        }
        ::SetWindowTextA(m_NetWarningWnd.m_hWnd, LoadResString(kStringNetWarningTitle).c_str());
    }
    // An existing window may be hidden or covered. It is shown and raised without being moved or
    // resized, so it stays where the user dragged it.
    m_NetWarningWnd.ShowWindow(SW_SHOW);
    ::SetWindowPos(m_NetWarningWnd.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CConfManage::OnDetectResult(int)
{
    ShowNetWarning();
}

// Nothing marks a document as pending, so there is nothing to open.
void CConfManage::OpenPendingDocument() {}

// SendMessage returns after the main window has handled the command, so the caller can rely on
// that having happened.
void CConfManage::ShowDocumentPane()
{
    ::SendMessageA(m_hMainWnd, WM_COMMAND, kCommandShowDocuments, 0);
}

void CConfManage::NullHandler1(DWORD_PTR) {}

// Set-up that needs a live component: windows and channel settings first, then any start of camera
// or microphone that was waiting for it, and the user's role last.
void CConfManage::OnAVComponentAttached(BOOL aVideo)
{
    CAVManage& manage = aVideo ? m_VideoManage : m_VoiceManage;
    const DWORD self = m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
    if (aVideo) {
        if (IComponentAV* video = AVOf(m_VideoManage)) {
            // The first slot gets the video pane and the other 15 are null.
            HWND windows[kVideoWindowCount] = {m_AVWindow.m_hWnd};
            video->SetVideoWnd(windows, kVideoWindowCount);
            video->HandleAVCmd(kAVCmdVideoChannels, reinterpret_cast<DWORD_PTR>(&m_ConfCreateInfo.m_dwVideoChannels));
            video->HandleAVCmd(kAVCmdHostVideoChannels,
                               reinterpret_cast<DWORD_PTR>(&m_ConfCreateInfo.m_dwVideoChannelsForHost));
            // The camera is the first child of the local user's node. If the node or its child
            // list is missing, m_bVideoOn stays set and the start waits for a later call.
            VistorList* local = m_ConfVLManage.GetSelfNode();
            VistorList* camera = local != nullptr && local->pChildList ? local->pChildList->GetHead() : nullptr;
            if (m_bVideoOn != 0 && camera != nullptr) {
                video->StartUserVideo(camera->userInfo.GetUserId().GetBuffer(),
                                      CConfVLManage::GetDisplayNodeUserId(camera));
                // The flag is a pending request, used up here so that a re-attached component does
                // not start the camera a second time. m_bMicOn works the same way for the
                // microphone.
                m_bVideoOn = 0;
            }
        }
    } else if (IComponentAV* voice = AVOf(m_VoiceManage)) {
        voice->HandleAVCmd(kAVCmdAudioChannels, reinterpret_cast<DWORD_PTR>(&m_ConfCreateInfo.m_dwAudioChannels));
        if (m_bMicOn != 0) {
            voice->PassMicro(self);
            m_bMicOn = 0;
        }
    }
    SyncOwnAudio();
    const DWORD role = m_ConfCreateInfo.m_UserInfo.GetRole();
    // The role goes to the manager whose component has just attached, even if the feature lookup
    // above found nothing.
    manage.SetUserRole(self, role, role);
}

// Returns 1 if the recorder is loaded, also when it already was, and 0 after a failure. The
// message box holds the caller until the user closes it.
int CConfManage::LoadRecorder()
{
    KW_INFO_TRACE("m_ConfManage.m_RecordManage.Load()");
    if (m_RecordManage.IsCreated()) {
        return 1;
    }
    m_RecordManage.SetParentWnd(m_hMainWnd);
    if (m_RecordManage.Create()) {
        return 1;
    }
    const CKwString text = LoadResString(42);
    const CKwString caption = LoadResString(43);
    MessageBoxA(m_hMainWnd, text.c_str(), caption.c_str(), MB_OK);
    return 0;
}

// All three managers get the command, one after the other; no result stops the round, so each has
// to ignore ids that are not its own.
void CConfManage::OnComponentCommand(UINT aCommand)
{
    m_VoiceManage.OnCommand(aCommand, m_hMenu);
    m_VideoManage.OnCommand(aCommand, m_hMenu);
    m_DVManage.OnCommand(aCommand, m_hMenu);
}

void CConfManage::AlertModule(UINT aCommand)
{
    // Pane commands 40243 to 40250 map to bits 0 to 7, so 40245 sets 1 << 2 = 4. The pane being
    // viewed raises no alert, and a repeated alert changes nothing. The range check also keeps the
    // shift within the word.
    if (aCommand >= 40243 && aCommand <= 40250 && aCommand != m_dwSelectedPane) {
        m_dwModuleAlerts |= 1u << (aCommand - 40243);
    }
}
