// The attendee list's context menu: which commands the local user's role and rights allow for the selected row,
// and the role, hand and ejection requests they send. The list changes only when the server's roster comes back.
#include <cstdio>
#include <exception>
#include <string>

#include "CVLWindow.h"
#include "ComponentFeatures.h"
#include "ComponentManage.h"
#include "ConfManage.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"
#include "RenameUserDlg.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"
#include "UserPrivilegeDlg.h"

namespace {

constexpr UINT kContextMenu = 153;
constexpr int kHostMenu = 0;
constexpr int kManagerMenu = 1;
constexpr int kAttendeeMenu = 2;
constexpr DWORD kJoinGrace = 5000; // ms before a new attendee may be given another role
constexpr DWORD kIntegrateH323 = 0x10;
constexpr DWORD kLowRoleBits = 0x0FFFFFFFu;
constexpr UINT kEjectText = 54;
constexpr UINT kEjectCaption = 55;
constexpr UINT kAssistantCaption = 5571;
constexpr UINT kAssistantText = 5572;
constexpr DWORD kResourceSharing = 8;
constexpr DWORD kResourcePlayer = 9;
constexpr UINT kCommandH323Dial = 40115;

bool IsH323(DWORD aRole)
{
    return (aRole & KW_ROLE_H323) != 0;
}

// The enabled (or checked) state of every command the menu may hold.
struct CMenuFlags
{
    bool m_bChat = false, m_bRename = false;
    bool m_bToHost = false, m_bToAssistant = false, m_bToPresenter = false, m_bToAttendee = false;
    bool m_bRights = false, m_bAsUser = false, m_bPlayerUser = false;
    bool m_bVideo = false, m_bCancelVideo = false, m_bAudio = false, m_bCancelAudio = false;
    bool m_bEject = false, m_bHandDown = false, m_bAllHandsDown = false;
};

void Gray(HMENU aMenu, UINT aCommand, bool aEnabled)
{
    ::EnableMenuItem(aMenu, aCommand, MF_BYCOMMAND | (aEnabled ? MF_ENABLED : MF_GRAYED));
}

// A pair of opposite commands shows the one that applies; with neither, the first stays grayed.
void Pair(HMENU aMenu, UINT aOpen, UINT aClose, bool aCanOpen, bool aCanClose)
{
    if (!aCanOpen && !aCanClose) {
        Gray(aMenu, aOpen, false);
        ::DeleteMenu(aMenu, aClose, MF_BYCOMMAND);
    } else if (aCanOpen) {
        Gray(aMenu, aOpen, true);
        ::DeleteMenu(aMenu, aClose, MF_BYCOMMAND);
    } else {
        Gray(aMenu, aClose, true);
        ::DeleteMenu(aMenu, aOpen, MF_BYCOMMAND);
    }
}

void KeepOnly(HMENU aMenu, UINT aFirst, UINT aSecond)
{
    for (int i = ::GetMenuItemCount(aMenu) - 1; i >= 0; --i) {
        UINT id = ::GetMenuItemID(aMenu, i);
        if (id != aFirst && id != aSecond) {
            ::DeleteMenu(aMenu, static_cast<UINT>(i), MF_BYPOSITION);
        }
    }
}

} // namespace

BOOL CVLWindow::Ready(const CComponentManage& aManage) const
{
    return m_IsReady ? m_IsReady(aManage) : aManage.IsComponentReady();
}

void CVLWindow::DestroyContextMenu()
{
    if (m_hMenu != nullptr) {
        ::DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
    }
}

LRESULT CVLWindow::OnRButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bRightClick = TRUE;
    return 0;
}

LRESULT CVLWindow::OnContextMenu(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (!m_bCommandsEnabled) {
        return 0;
    }
    DestroyContextMenu();
    const DWORD role = m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole();
    const int sub = CConfManage::IsHostRole(role) ? kHostMenu : IsManagerRole(role) ? kManagerMenu : kAttendeeMenu;
    m_hMenu = ::LoadMenuA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kContextMenu));
    HMENU popup = m_hMenu != nullptr ? ::GetSubMenu(m_hMenu, sub) : nullptr;
    if (popup == nullptr) {
        KW_ERROR_TRACE("CVLWindow::OnContextMenu, no menu " << kContextMenu);
        m_bRightClick = FALSE;
        return 0;
    }
    // A keyboard menu has no row under the mouse: it shows nothing.
    if (m_bRightClick && IsWindowEnabled()) {
        SetMenuStatus(sub);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam), 0,
                         m_VisitorListViewCtrl, nullptr);
    }
    m_bRightClick = FALSE;
    return 0;
}

LRESULT CVLWindow::OnListCommand(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    OnCommand(aWParam);
    return 0;
}

void CVLWindow::SetMenuStatus(int aSubMenu)
{
    try {
        const CQuenRosterInfo& me = m_pManage->m_ConfCreateInfo.m_UserInfo;
        const DWORD myRole = me.GetRole();
        const DWORD myPri = me.GetPri();
        const bool host = CConfManage::IsHostRole(myRole);
        if (aSubMenu < 0) {
            aSubMenu = host ? kHostMenu : IsManagerRole(myRole) ? kManagerMenu : kAttendeeMenu;
        }
        CConfVLManage& model = m_pManage->m_ConfVLManage;
        VistorList* sel = GetSelectedNode();
        const bool child = sel != nullptr && sel->pParent != nullptr && sel->pParent != sel;
        const bool self = sel != nullptr && sel->userInfo.User2NodeId() == me.User2NodeId();
        const DWORD selRole = sel != nullptr ? sel->userInfo.GetRole() : 0;
        const DWORD selStatus = sel != nullptr ? sel->userInfo.GetStatus() : 0;
        const bool selPlain = CConfManage::IsPlainAttendee(selRole);
        const bool videoReady = Ready(m_pManage->m_VideoManage) != FALSE;
        const bool audioReady = Ready(m_pManage->m_VoiceManage) != FALSE;
        const bool mainConf = m_pManage->m_bMainConf != 0;
        CMenuFlags f;
        auto VideoPair = [&] {
            const bool camera = (selStatus & KW_STATE_CAMERA) != 0;
            const bool open = (selStatus & KW_STATE_NEW_VIDEO) != 0;
            f.m_bVideo = videoReady && camera && !open && !(selStatus & KW_STATE_NEW_SUB);
            f.m_bCancelVideo = videoReady && camera && open && !f.m_bVideo;
        };

        f.m_bChat = sel != nullptr && !self && Ready(m_pManage->m_ChatManage) && !IsH323(selRole) &&
                    ((myPri & KW_PRI_PRIVATE_CHAT) != 0 || !CConfManage::IsPlainAttendee(myRole));
        f.m_bRename = sel != nullptr && (host || self);
        if (sel != nullptr && IsManagerRole(myRole)) {
            if (!self && host && !IsH323(selRole)) {
                f.m_bToHost = !CConfManage::IsHostRole(selRole);
                f.m_bToAssistant = !CConfManage::IsAssistantRole(selRole);
                f.m_bToPresenter = !CConfManage::IsPresentorRole(selRole);
                f.m_bToAttendee = !selPlain;
            }
            f.m_bRights = selPlain && !IsH323(selRole);
            f.m_bAsUser = f.m_bPlayerUser = !IsH323(selRole);
            VideoPair();
            const bool mic = (selStatus & KW_STATE_MICROPHONE) != 0;
            const bool audio = (selStatus & KW_STATE_NEW_AUDIO) != 0;
            f.m_bAudio = audioReady && mic && !audio && !(selStatus & KW_STATE_NEW_SUB);
            f.m_bCancelAudio = audioReady && mic && audio && !f.m_bAudio;
            f.m_bEject = selPlain || IsH323(selRole);
            f.m_bHandDown = (selPlain || CConfManage::IsAssistantRole(selRole)) && (selStatus & KW_STATE_HAND) != 0;
        }
        if (IsManagerRole(myRole)) {
            for (VistorList* node = model.GetHead(); node != nullptr; node = node->pNext) {
                f.m_bAllHandsDown = f.m_bAllHandsDown || (node->userInfo.GetStatus() & KW_STATE_HAND) != 0;
            }
        }
        if (aSubMenu == kAttendeeMenu && sel != nullptr && (myPri & KW_PRI_VIEW_VIDEO) != 0) {
            VideoPair();
        }
        if (!host && (me.GetStatus() & KW_STATE_NO_VIDEO) != 0) {
            f.m_bVideo = f.m_bCancelVideo = false;
        }
        if (f.m_bVideo) {
            const DWORD limit = host ? m_pManage->m_ConfCreateInfo.m_dwVideoChannelsForHost
                                     : m_pManage->m_ConfCreateInfo.m_dwVideoChannels;
            f.m_bVideo = static_cast<DWORD>(model.GetOpenVideoCount()) < limit && !(selStatus & KW_STATE_NEW_SUB);
        }
        if (child || sel == nullptr) {
            f = CMenuFlags{
                .m_bVideo = f.m_bVideo, .m_bCancelVideo = f.m_bCancelVideo, .m_bAllHandsDown = f.m_bAllHandsDown};
        }
        if (mainConf) {
            f.m_bToAssistant = f.m_bToPresenter = f.m_bAsUser = f.m_bPlayerUser = f.m_bRename = false;
        }
        if (!m_pManage->m_bHostSeen) {
            f.m_bRename = false;
        }
        KW_INFO_TRACE("CVLWindow::SetMenuStatus, bAudio: " << f.m_bAudio << ", bCancelAudio: " << f.m_bCancelAudio
                                                           << ",  bVideo: " << f.m_bVideo
                                                           << ", bCancelVideo: " << f.m_bCancelVideo);
        HMENU menu = m_hMenu != nullptr ? ::GetSubMenu(m_hMenu, aSubMenu) : nullptr;
        if (menu == nullptr) {
            return;
        }
        if (aSubMenu == kHostMenu || aSubMenu == kManagerMenu) {
            if (aSubMenu == kHostMenu) {
                HMENU roles = ::GetSubMenu(menu, 0);
                const bool young = sel != nullptr && ::GetTickCount() - sel->dwJoinTick < kJoinGrace;
                Gray(roles, IDM_POP_ROLE2HOST, f.m_bToHost && !young);
                Gray(roles, IDM_POP_ROLE2ASSISTANT, f.m_bToAssistant && !young);
                Gray(roles, IDM_POP_ROLE2APRESENTOR, f.m_bToPresenter && !young);
                Gray(roles, IDM_POP_ROLE2ATTENDEE, f.m_bToAttendee && !young);
                Gray(menu, IDM_POP_EJECT, f.m_bEject);
            }
            Gray(menu, IDM_POP_PRIVILEGE, f.m_bRights);
            Gray(menu, IDM_POP_PRIVATE_CHAT, f.m_bChat);
            Pair(menu, IDM_POP_VIEW_VIDEO, IDM_POP_VIDEO_CANCEL, f.m_bVideo, f.m_bCancelVideo);
            Pair(menu, IDM_POP_ALLOW_AUDIO, IDM_POP_AUDIO_CANCEL, f.m_bAudio, f.m_bCancelAudio);
            Gray(menu, IDM_POP_HAND_DOWN, f.m_bHandDown);
            Gray(menu, IDM_POP_ALL_HANDS_DOWN, f.m_bAllHandsDown);
            ::DeleteMenu(menu, IDM_POP_ALLOW_SPEAK, MF_BYCOMMAND);
            ::DeleteMenu(menu, IDM_POP_CANCEL_SPEAK, MF_BYCOMMAND);
        } else {
            Gray(menu, IDM_POP_PRIVATE_CHAT, f.m_bChat);
            Pair(menu, IDM_POP_VIEW_VIDEO, IDM_POP_VIDEO_CANCEL, f.m_bVideo, f.m_bCancelVideo);
        }
        // The attendee that already holds a resource sees it checked and cannot be given it again.
        bool ownsSharing = false;
        bool ownsPlayer = false;
        if (const CQuenResource* sharing = m_pManage->FindResource(kResourceSharing); sel != nullptr && sharing) {
            const DWORD user = sel->userInfo.GetImUserId().m_dwUserId;
            ownsSharing = sharing->GetValue() == user;
            const CQuenResource* player = m_pManage->FindResource(kResourcePlayer);
            ownsPlayer = player != nullptr && player->GetValue() == user;
        }
        if (child) {
            ownsSharing = ownsPlayer = false;
        }
        f.m_bAsUser = f.m_bAsUser && !ownsSharing && !child;
        f.m_bPlayerUser = f.m_bPlayerUser && !ownsPlayer && !child;
        Gray(menu, IDM_POP_AS_USER, f.m_bAsUser);
        ::CheckMenuItem(menu, IDM_POP_AS_USER, MF_BYCOMMAND | (ownsSharing ? MF_CHECKED : MF_UNCHECKED));
        Gray(menu, IDM_POP_PLAYER_USER, f.m_bPlayerUser);
        ::CheckMenuItem(menu, IDM_POP_PLAYER_USER, MF_BYCOMMAND | (ownsPlayer ? MF_CHECKED : MF_UNCHECKED));
        Gray(menu, IDM_POP_VOLUME,
             sel != nullptr && audioReady && (selStatus & KW_STATE_MICROPHONE) != 0 && !IsH323(selRole));
        Gray(menu, IDM_POP_H323_CALL,
             sel != nullptr && (m_pManage->m_ConfCreateInfo.m_dwIntegrateValue & kIntegrateH323) != 0);
        Gray(menu, IDM_POP_RENAME, f.m_bRename);
        if (mainConf) {
            ::DeleteMenu(menu, IDM_POP_AS_USER, MF_BYCOMMAND);
            ::DeleteMenu(menu, IDM_POP_PLAYER_USER, MF_BYCOMMAND);
            ::DeleteMenu(menu, IDM_POP_RENAME, MF_BYCOMMAND);
        }
        if (!Ready(m_pManage->m_ASManage)) {
            ::CheckMenuItem(menu, IDM_POP_AS_USER, MF_BYCOMMAND | MF_UNCHECKED);
            Gray(menu, IDM_POP_AS_USER, false);
        }
        if (!Ready(m_pManage->m_MPManage)) {
            ::CheckMenuItem(menu, IDM_POP_PLAYER_USER, MF_BYCOMMAND | MF_UNCHECKED);
            Gray(menu, IDM_POP_PLAYER_USER, false);
        }
        if (sel == nullptr) {
            KeepOnly(menu, IDM_POP_ALL_HANDS_DOWN, IDM_POP_ALL_HANDS_DOWN);
        } else if (child) {
            KeepOnly(menu, IDM_POP_VIEW_VIDEO, IDM_POP_VIDEO_CANCEL);
        }
        if (mainConf) {
            ::DeleteMenu(menu, IDM_POP_ALL_HANDS_DOWN, MF_BYCOMMAND);
        }
    } catch (const std::exception& e) {
        KW_ERROR_TRACE("CVLWindow::SetMenuStatus, Error " << e.what());
    }
}

void CVLWindow::SetRole(const CQuenRosterInfo& aInfo, DWORD aNewRole)
{
    m_pManage->GetConference()->SetUserRole(aInfo.GetRole(), aNewRole, aInfo.GetUserId(), 0);
}

void CVLWindow::LowerHand(const CQuenRosterInfo& aInfo)
{
    const DWORD status = aInfo.GetStatus();
    if ((status & KW_STATE_HAND) != 0) {
        m_pManage->GetConference()->SetUserStatus(status, status & ~KW_STATE_HAND, aInfo.GetUserId());
    }
}

void CVLWindow::OnCommand(WPARAM aCommand)
{
    if (!m_bCommandsEnabled) {
        return;
    }
    const UINT command = LOWORD(aCommand);
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    IConference* conference = m_pManage->GetConference();
    VistorList* sel = GetSelectedNode();
    CQuenRosterInfo& me = m_pManage->m_ConfCreateInfo.m_UserInfo;
    if (command == IDM_POP_ALL_HANDS_DOWN) {
        for (VistorList* node = model.GetHead(); conference != nullptr && node != nullptr; node = node->pNext) {
            LowerHand(node->userInfo);
        }
        return;
    }
    if (sel == nullptr || conference == nullptr) {
        return;
    }
    const CQuenRosterInfo& info = sel->userInfo;
    const DWORD role = info.GetRole();
    switch (command) {
    case IDM_POP_ROLE2HOST:
        if (CConfManage::IsHostRole(me.GetRole())) {
            const DWORD mine = me.GetRole();
            SetRole(me, (mine & kLowRoleBits) | KW_ROLE_ATTENDEE);
            SetRole(info, ((role & ~KW_ROLE_ASSISTANT) | KW_ROLE_HOST) | (mine & KW_ROLE_PRESENTOR));
            LowerHand(info);
        }
        break;
    case IDM_POP_ROLE2ASSISTANT: {
        int assistants = 0;
        for (VistorList* node = model.GetHead(); node != nullptr; node = node->pNext) {
            assistants += CConfManage::IsAssistantRole(node->userInfo.GetRole()) ? 1 : 0;
        }
        if (assistants >= model.GetMaxAssistantCount()) {
            ::MessageBoxA(m_hWnd, ResourceString(kAssistantText).c_str(), ResourceString(kAssistantCaption).c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        SetRole(info, (role & ~KW_ROLE_PRESENTOR) | KW_ROLE_ASSISTANT);
        if ((role & KW_ROLE_PRESENTOR) != 0) {
            SetRole(me, me.GetRole() | KW_ROLE_PRESENTOR);
        }
        LowerHand(info);
        break;
    }
    case IDM_POP_ROLE2APRESENTOR:
        KW_INFO_TRACE("IDM_POP_ROLE2APRESENTOR Begin");
        if (VistorList* presenter = model.GetLatestPresentor()) {
            SetRole(presenter->userInfo, presenter->userInfo.GetRole() & ~KW_ROLE_PRESENTOR);
        }
        SetRole(info, (role & ~KW_ROLE_ASSISTANT) | KW_ROLE_PRESENTOR);
        LowerHand(info);
        KW_INFO_TRACE("IDM_POP_ROLE2APRESENTOR End");
        break;
    case IDM_POP_ROLE2ATTENDEE:
        if ((role & KW_ROLE_PRESENTOR) != 0) {
            SetRole(me, me.GetRole() | KW_ROLE_PRESENTOR);
        }
        SetRole(info, (role & kLowRoleBits) | KW_ROLE_ATTENDEE);
        LowerHand(info);
        break;
    case IDM_POP_HAND_DOWN:
        LowerHand(info);
        break;
    case IDM_POP_VIEW_VIDEO:
    case IDM_POP_VIDEO_CANCEL:
    case IDM_POP_ALLOW_AUDIO:
    case IDM_POP_AUDIO_CANCEL:
        RequestOP(command, sel, FALSE);
        break;
    case IDM_POP_ALLOW_SPEAK:
    case IDM_POP_CANCEL_SPEAK:
        Speak(*sel, command == IDM_POP_ALLOW_SPEAK);
        break;
    case IDM_POP_AS_USER:
    case IDM_POP_PLAYER_USER:
        if (const CQuenResource* resource =
                m_pManage->FindResource(command == IDM_POP_AS_USER ? kResourceSharing : kResourcePlayer)) {
            CQuenResource copy(*resource);
            copy.Reset(resource->GetType(), resource->GetName(), info.GetImUserId().m_dwUserId, resource->GetParam1(),
                       resource->GetParam2());
            CUpdateResource update(copy, UPDATE_TYPE_MODIFY);
            m_pManage->SetConferenceResource(&update, 1);
        }
        break;
    case IDM_POP_PRIVATE_CHAT:
        PrivateChat(info);
        break;
    case IDM_POP_VOLUME:
        if (IComponentAV* voice = m_pManage->m_VoiceManage.GetFeature<IComponentAV>()) {
            voice->VolumeControl(info.GetUserId().GetBuffer(), 1);
        }
        break;
    case IDM_POP_H323_CALL:
        ::PostMessageW(m_pManage->m_hMainWnd, WM_COMMAND, kCommandH323Dial, 0);
        break;
    case IDM_POP_PRIVILEGE:
        if (CConfManage::IsPlainAttendee(role)) {
            CUserPrivilegeDlg dialog(m_pManage);
            dialog.SetRosterRecord(info);
            dialog.m_nCheckState = CUserPrivilegeDlg::StatesOfWord(info.GetPri());
            // The dialog runs its own loop: the node may be gone when it returns.
            const CQuenSID user = info.GetUserId();
            const DWORD old = info.GetPri();
            if (dialog.DoModal(::GetActiveWindow()) == IDOK) {
                CUpdatePriviledge change;
                change.m_UserId = user;
                change.m_dwOldPriviledge = old;
                change.m_dwNewPriviledge = CUserPrivilegeDlg::WordOfStates(dialog.m_nCheckState);
                if (change.m_dwNewPriviledge != old && m_pManage->GetConference() != nullptr) {
                    m_pManage->GetConference()->SetUserPriviledge(1, &change);
                }
            }
        }
        break;
    case IDM_POP_RENAME: {
        CQuenRosterInfo user = info;
        CRenameUserDlg dialog(m_pManage, &user);
        dialog.DoModal(::GetActiveWindow());
        break;
    }
    case IDM_POP_EJECT: {
        const CKwString& wide = info.GetImUserName();
        std::string name = KwUtf16ToUtf8(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
        char text[1024] = {};
        std::snprintf(text, sizeof(text), ResourceString(kEjectText).c_str(), name.c_str());
        if (::MessageBoxA(m_hWnd, text, ResourceString(kEjectCaption).c_str(),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
            conference->EjectUser(info.GetUserId());
        }
        break;
    }
    default:
        break;
    }
}

void CVLWindow::Speak(VistorList& aNode, bool aAllow)
{
    const CQuenRosterInfo& info = aNode.userInfo;
    const DWORD status = info.GetStatus();
    const DWORD pri = info.GetPri();
    const bool video = (status & KW_STATE_NEW_VIDEO) != 0;
    const bool audio = (status & KW_STATE_NEW_AUDIO) != 0;
    if (aAllow) {
        if ((status & KW_STATE_CAMERA) != 0 && !video) {
            RequestOP(IDM_POP_VIEW_VIDEO, &aNode, FALSE);
        }
        if ((status & KW_STATE_MICROPHONE) != 0 && !audio) {
            RequestOP(IDM_POP_ALLOW_AUDIO, &aNode, FALSE);
        }
    } else {
        if (video) {
            RequestOP(IDM_POP_VIDEO_CANCEL, &aNode, FALSE);
        }
        if (audio) {
            RequestOP(IDM_POP_AUDIO_CANCEL, &aNode, FALSE);
        }
    }
    const DWORD wanted = aAllow ? (pri | KW_PRI_SPEAK) : (pri & ~KW_PRI_SPEAK);
    KW_INFO_TRACE("CVLWindow::OnCommand, " << (aAllow ? "allow speak" : "cancel speak") << ", nodeID: "
                                           << info.GetUserId().GetBuffer() << ", dwPriviledge: " << wanted);
    if (wanted != pri && m_pManage->GetConference() != nullptr) {
        CUpdatePriviledge change;
        change.m_UserId = info.GetUserId();
        change.m_dwOldPriviledge = pri;
        change.m_dwNewPriviledge = wanted;
        m_pManage->GetConference()->SetUserPriviledge(1, &change);
    }
}

void CVLWindow::PrivateChat(const CQuenRosterInfo& aInfo)
{
    IComponentChat* chat = m_pManage->m_ChatManage.GetFeature<IComponentChat>();
    if (chat == nullptr) {
        return;
    }
    chat->StartPrivateChat(aInfo.GetUserId().GetBuffer(), aInfo.GetImUserName());
    const int mode = CConfManage::GetLayoutMode(m_pManage->m_nUIType);
    if (mode != 0 && mode != 1) {
        return;
    }
    if (!m_pManage->m_ChatWindow.IsWindowVisible() && !m_pManage->m_QAWindow.IsWindowVisible()) {
        // The bottom area is folded away: open it on the chat.
        m_pManage->m_nBottomShow = 1;
        m_pManage->m_SplitterB.SetState(1);
        m_pManage->ForceRelayout();
    } else {
        m_pManage->ShowBottomWindow(1);
    }
}

void CVLWindow::RequestOP(UINT aCommand, VistorList* aNode, BOOL)
{
    if (aNode == nullptr) {
        return;
    }
    const CQuenRosterInfo& info = aNode->userInfo;
    const DWORD id = info.GetUserId().GetBuffer();
    const DWORD status = info.GetStatus();
    const CKwString& wide = info.GetImUserName();
    const std::string name = KwUtf16ToUtf8(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
    IComponentAV* voice = m_pManage->m_VoiceManage.GetFeature<IComponentAV>();
    IComponentAV* video = m_pManage->m_VideoManage.GetFeature<IComponentAV>();
    // A camera row's video is opened on its owner's node.
    const VistorList* owner = aNode->pParent != nullptr ? aNode->pParent : aNode;
    const DWORD ownerId = owner->userInfo.GetUserId().GetBuffer();
    switch (aCommand) {
    case IDM_POP_ALLOW_AUDIO:
        KW_INFO_TRACE("CVLWindow::RequestOP IDM_POP_ALLOW_AUDIO KW_STATE_NEW_AUDIO_RQ " << name);
        if (voice != nullptr) {
            voice->PassMicro(id);
        }
        break;
    case IDM_POP_AUDIO_CANCEL:
        if ((status & KW_STATE_NEW_AUDIO) != 0) {
            KW_INFO_TRACE("CVLWindow::RequestOP IDM_POP_AUDIO_CANCEL KW_STATE_NEW_AUDIO " << name);
        }
        if (voice != nullptr) {
            voice->PassBackMicro(id);
        }
        break;
    case IDM_POP_VIEW_VIDEO:
        KW_INFO_TRACE("CVLWindow::RequestOP IDM_POP_VIEW_VIDEO KW_STATE_NEW_VIDEO_RQ " << name);
        if (video != nullptr) {
            video->StartUserVideo(ownerId, CConfVLManage::GetDisplayNodeUserId(aNode));
        }
        break;
    case IDM_POP_VIDEO_CANCEL:
        if ((status & KW_STATE_NEW_VIDEO) == 0) {
            break;
        }
        KW_INFO_TRACE("CVLWindow::RequestOP IDM_POP_VIDEO_CANCEL KW_STATE_NEW_VIDEO " << name);
        if (video != nullptr) {
            video->StopUserVideo(ownerId, CConfVLManage::GetDisplayNodeUserId(aNode));
        }
        break;
    default:
        break;
    }
}
