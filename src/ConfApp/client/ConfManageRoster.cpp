// The controller's roster side: roster, role, privilege and status changes of the participants reach the local
// user's record and the attendee model.
#include <array>
#include <cstring>

#include "ConfManage.h"
#include "KwLog.h"
#include "KwUserMenus.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"

namespace {

bool IsSameNode(const CQuenSID& aFirst, const CQuenSID& aSecond)
{
    return aFirst.GetBuffer() == aSecond.GetBuffer();
}

constexpr DWORD kPrivilegePlayer = 0x00000001u;
constexpr DWORD kPrivilegeManagement = 0xFFFA0000u;
constexpr DWORD kResourceHostKey = 3;
constexpr DWORD kResourceMaxAudio = 5;
constexpr DWORD kResourceMaxVideo = 6;
constexpr DWORD kResourceSharingUser = 8;
constexpr DWORD kResourcePlayerUser = 9;
constexpr DWORD kResourceMaxSubConf = 15;
constexpr DWORD kResourceMeetingName = 29;
constexpr DWORD kResourceRights = 31;
constexpr DWORD kMaySendMedia = KW_STATE_CAMERA | KW_STATE_MICROPHONE; // bits 31 and 30
// The commands that stop every participant's video or audio, in the third popup of the main menu; a meeting
// without such channels has no use for them.
constexpr UINT kCommandStopAllVideo = 40012;
constexpr UINT kCommandStopAllAudio = 40013;
constexpr int kMenuWithStopAll = 2;

// The managers that hear of the local user's role and privilege, in the order they hear it.
std::array<CComponentManage*, 10> Managers(CConfManage& aManage)
{
    return {&aManage.m_VoiceManage, &aManage.m_VideoManage, &aManage.m_ChatManage, &aManage.m_DVManage,
            &aManage.m_FTManage,    &aManage.m_QAManage,    &aManage.m_ASManage,   &aManage.m_PollingManage,
            &aManage.m_MPManage,    &aManage.m_CBManage};
}

} // namespace

void CConfManage::OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster)
{
    KW_INFO_TRACE("CConfManage::OnConferenceRoster");
    m_VLWindow.OnConferenceRoster(aCount, aRoster);
    const bool host = IsHostRole(m_ConfCreateInfo.m_UserInfo.GetRole());
    if (aCount == 0 || aRoster == nullptr ||
        !((!m_CurBulletin.IsEmpty() && m_pConference != nullptr && host) || m_bResendBulletin)) {
        return;
    }
    // Newcomers see the bulletin that shows.
    CKwString encoded;
    if (m_CurBulletin.Encode(encoded)) {
        SendConfMsg(16, 0, encoded, &aRoster[0].m_RosterInfo.GetUserId(), m_pConference);
        KW_INFO_TRACE("CConfManage::OnRosterUpdate Send Bulletin.ID:" << m_CurBulletin.m_strId);
    }
    if (!host) {
        m_bResendBulletin = 0;
    }
}

void CConfManage::OnUserRole(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldRole, DWORD aNewRole)
{
    KW_INFO_TRACE("CConfManage::OnUserRole, src_nodeID: " << aSrcID << ", nodeID: " << aUpdatedID
                                                          << ", oldRole: " << aOldRole << ", newRole: " << aNewRole);
    if (aOldRole == aNewRole) {
        KW_INFO_TRACE("CConfManage::OnUserRole oldRole == newRole");
        return;
    }
    if (!m_ConfVLManage.FindVisitorList(aUpdatedID)) {
        KW_INFO_TRACE("CConfManage::OnUserRole !m_ConfVLManage.FindVisitorList(nodeID)");
        return;
    }
    CQuenRosterInfo& self = m_ConfCreateInfo.m_UserInfo;
    const bool local = IsSameNode(aUpdatedID, self.GetUserId());
    if (local) {
        if (aOldRole != self.GetRole()) {
            KW_ERROR_TRACE("CConfManage::OnUserRole oldRole != m_ConfCreateInfo.userInfo.GetRole()");
        }
        if (IsHostRole(aOldRole) && !IsHostRole(aNewRole)) {
            m_bHostLost = 1;
        }
    }
    if (IsHostRole(aNewRole) && !IsHostRole(aOldRole)) {
        m_bHostLost = 0;
    }
    KW_INFO_TRACE("CConfManage::OnUserRole, Call Update");
    if (local) {
        self.SetRole(aNewRole);
    }
    ApplyRole(aUpdatedID, aNewRole, aOldRole);
    const bool gained = ((IsHostRole(aNewRole) || IsPresentorRole(aNewRole)) &&
                         (IsAssistantRole(aOldRole) || IsPlainAttendee(aOldRole))) ||
                        (IsHostRole(aNewRole) && IsPresentorRole(aOldRole));
    if (local && gained) {
        SyncOwnAudio();
    }
    ApplyPrivilege(self.GetUserId(), self.GetPri(), self.GetPri());
    m_VLWindow.UpdateVisitor(VLChange(m_ConfVLManage.UpdateRole(aUpdatedID, aNewRole)), 0);
    if (!m_bHostSeen && m_ConfVLManage.GetLatestHost()) {
        m_bHostSeen = 1;
        m_ConfVLManage.SetGroupMode(TRUE);
    }
}

void CConfManage::OnUserPriviledge(const CQuenSID&, WORD aCount, CUpdatePriviledge* aPriviledges)
{
    KW_INFO_TRACE("CConfManage::OnUserPriviledge");
    if (!aPriviledges) {
        return;
    }
    CQuenRosterInfo& self = m_ConfCreateInfo.m_UserInfo;
    for (WORD i = 0; i < aCount; ++i) {
        const CUpdatePriviledge& entry = aPriviledges[i];
        if (IsSameNode(entry.m_UserId, self.GetUserId())) {
            self.SetPriviledge(entry.m_dwNewPriviledge);
        }
        ApplyPrivilege(entry.m_UserId, entry.m_dwNewPriviledge, entry.m_dwOldPriviledge);
        m_VLWindow.UpdateVisitor(VLChange(m_ConfVLManage.UpdatePriviledge(entry.m_UserId, entry.m_dwNewPriviledge)), 0);
    }
}

void CConfManage::OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus)
{
    KW_INFO_TRACE("CConfManage::OnUserStatus, src_nodeID: " << aSrcID << ", nodeID: " << aUpdatedID << ", oldStatus: "
                                                            << aOldStatus << ", newStatus: " << aNewStatus);
    if (!m_ConfVLManage.FindVisitorList(aUpdatedID)) {
        return;
    }
    bool sync = false;
    if (IsSameNode(aUpdatedID, m_ConfCreateInfo.m_UserInfo.GetUserId())) {
        const DWORD old = m_ConfCreateInfo.m_UserInfo.GetStatus();
        m_ConfCreateInfo.m_UserInfo.SetStatus(aNewStatus);
        m_VLWindow.SetHandTip((aNewStatus & KW_STATE_HAND) != 0);
        sync = ((old ^ aNewStatus) & kMaySendMedia) != 0 && m_bAutoAudio != 0;
    }
    m_VLWindow.UpdateVisitor(VLChange(m_ConfVLManage.UpdateStatus(aUpdatedID, aNewStatus)), 0);
    if (sync) {
        SyncOwnAudio();
    }
    m_VLWindow.UpdateButtons();
}

void CConfManage::SyncOwnAudio()
{
    const DWORD role = m_ConfCreateInfo.m_UserInfo.GetRole();
    VistorList* self = m_ConfVLManage.FindVisitorList(m_ConfCreateInfo.m_UserInfo.GetUserId());
    if (m_SubConfManage.IsSubConfActive() || !(IsHostRole(role) || IsPresentorRole(role)) || self == nullptr) {
        return;
    }
    const DWORD status = self->userInfo.GetStatus();
    if (m_VoiceManage.IsComponentReady() && (status & KW_STATE_MICROPHONE) != 0) {
        if ((status & KW_STATE_NEW_AUDIO) == 0) {
            m_VLWindow.RequestOP(IDM_POP_ALLOW_AUDIO, self, FALSE);
            m_bAutoAudio = 0;
        }
    } else if ((status & KW_STATE_NEW_AUDIO) != 0) {
        m_VLWindow.RequestOP(IDM_POP_AUDIO_CANCEL, self, FALSE);
    }
}

void CConfManage::SetSpeakingIcon(DWORD aNode, DWORD, BOOL aSpeaking)
{
    m_VLWindow.SetTalkPicture(aNode, aSpeaking);
}

void CConfManage::ApplyRole(CQuenSID aId, DWORD aNewRole, DWORD aOldRole)
{
    const DWORD node = aId.GetBuffer();
    if (IsSameNode(aId, m_ConfCreateInfo.m_UserInfo.GetUserId())) {
        for (CComponentManage* manage : Managers(*this)) {
            manage->SetUserRole(node, aOldRole, aNewRole);
        }
    }
    // The audio and video components follow every participant's role.
    m_VoiceManage.SetUserRole(node, aOldRole, aNewRole);
    m_VideoManage.SetUserRole(node, aOldRole, aNewRole);
}

void CConfManage::ApplyPrivilege(CQuenSID aId, DWORD aPrivilege, DWORD aOldPrivilege)
{
    const CQuenRosterInfo& self = m_ConfCreateInfo.m_UserInfo;
    if (!IsSameNode(aId, self.GetUserId())) {
        return;
    }
    DWORD privilege = aPrivilege;
    if (const CQuenResource* player = FindResource(kResourcePlayerUser)) {
        if (player->GetValue() == self.GetImUserId().m_dwUserId) {
            privilege |= kPrivilegePlayer;
            KW_INFO_TRACE("dwPri |= KW_PRIVILEDGE_PLAYER");
        } else {
            privilege &= ~kPrivilegePlayer;
            KW_INFO_TRACE("dwPri &= ~KW_PRIVILEDGE_PLAYER");
        }
    }
    if (!IsPlainAttendee(self.GetRole())) {
        privilege = (privilege & kPrivilegePlayer) | kPrivilegeManagement;
    }
    const DWORD node = aId.GetBuffer();
    for (CComponentManage* manage : Managers(*this)) {
        manage->SetUserPrivilege(node, aOldPrivilege, privilege);
    }
}

void CConfManage::PublishRightsResource(BOOL aAgain)
{
    const CQuenRosterInfo& self = m_ConfCreateInfo.m_UserInfo;
    const CQuenResource* rights = FindResource(kResourceRights);
    if (rights == nullptr || (m_bRightsPublished != 0 && !aAgain)) {
        return;
    }
    if (rights->GetValue() == self.GetPri()) {
        m_bRightsPublished = 1;
    } else if (m_pConference) {
        CUpdatePriviledge update;
        update.m_dwOldPriviledge = self.GetPri();
        update.m_dwNewPriviledge = rights->GetValue();
        update.m_UserId = self.GetUserId();
        m_bRightsPublished = m_pConference->SetUserPriviledge(1, &update) == 0 ? 1 : 0;
    }
}

void CConfManage::UpdateUserName(DWORD aNode, const CKwString& aName)
{
    for (CComponentManage* manage : Managers(*this)) {
        manage->UpdateUserName(aNode, aName);
    }
}

void CConfManage::OnConferenceResourceUpdate(WORD aCount, CUpdateResource* aResources)
{
    KW_INFO_TRACE("CConfManage::OnConferenceResourceUpdate");
    if (!aResources) {
        return;
    }
    CConfCreateInfo& info = m_ConfCreateInfo;
    for (WORD i = 0; i < aCount; ++i) {
        const CQuenResource& resource = aResources[i].m_Resource;
        switch (aResources[i].m_UpdateType) {
        case UPDATE_TYPE_ADD:
            m_ResourceList.Add(resource);
            break;
        case UPDATE_TYPE_REMOVE:
            m_ResourceList.Remove(resource);
            break;
        case UPDATE_TYPE_MODIFY:
            m_ResourceList.Update(resource);
            break;
        default:
            break;
        }
        switch (static_cast<DWORD>(resource.GetType())) {
        case kResourceMaxVideo: {
            // The layout is made for the first count; -1 keeps SetUIType from skipping it as a repeat.
            const bool first = info.m_dwVideoChannels == 0;
            info.m_dwVideoChannels = resource.GetValue();
            KW_INFO_TRACE("CConfManage::OnConferenceResourceUpdate MaxVideo = " << info.m_dwVideoChannels);
            if (info.m_dwVideoChannels == 0) {
                RemoveMenu(GetSubMenu(m_hMenu, kMenuWithStopAll), kCommandStopAllVideo, MF_BYCOMMAND);
            }
            if (first) {
                m_nUIType = -1;
                SetUIType(0, 0);
            }
            break;
        }
        case kResourceMaxAudio:
            info.m_dwAudioChannels = resource.GetValue();
            KW_INFO_TRACE("CConfManage::OnJoinConferenceConfirm MaxAudio = " << info.m_dwAudioChannels);
            if (info.m_dwAudioChannels == 0) {
                RemoveMenu(GetSubMenu(m_hMenu, kMenuWithStopAll), kCommandStopAllAudio, MF_BYCOMMAND);
            }
            break;
        case kResourceMaxSubConf:
            KW_INFO_TRACE("CConfManage::OnJoinConferenceConfirm MaxSubConf = " << resource.GetValue());
            m_SubConfManage.UpdateSubConfList();
            break;
        case kResourceMeetingName:
            if (info.m_strConfName != resource.GetName()) {
                info.m_strConfName = resource.GetName();
                if (m_SummaryPanel.IsWindow() && m_SummaryPanel.IsWindowVisible()) {
                    m_SummaryPanel.Invalidate();
                }
            }
            break;
        case kResourceHostKey:
            info.m_strHostKey.assign(resource.GetText(), strnlen(resource.GetText(), CQuenResource::TEXT_LENGTH));
            break;
        default:
            break;
        }
    }
    CQuenRosterInfo& self = info.m_UserInfo;
    PublishRightsResource(FALSE);
    const DWORD userId = self.GetImUserId().m_dwUserId;
    // A free sharing or player resource goes to the first presenter that sees it free.
    auto claim = [this, userId](const CQuenResource& aResource) {
        CQuenResource copy(aResource);
        copy.Reset(aResource.GetType(), aResource.GetName(), userId, aResource.GetParam1(), aResource.GetParam2());
        CUpdateResource update(copy, UPDATE_TYPE_MODIFY);
        SetConferenceResource(&update, 1);
    };
    const bool presenter = (self.GetRole() & ROLE_PRESENTOR) != 0;
    if (const CQuenResource* sharing = FindResource(kResourceSharingUser)) {
        if (sharing->GetValue() == userId) {
            KW_INFO_TRACE("CConfManage::OnConferenceResourceUpdate AS " << self.GetImUserName() << " get resourceAS");
        } else if (sharing->GetValue() == 0 && presenter) {
            claim(*sharing);
        } else {
            KW_INFO_TRACE("CConfManage::OnConferenceResourceUpdate NOT AS");
        }
    }
    bool holdsPlayer = false;
    if (const CQuenResource* player = FindResource(kResourcePlayerUser)) {
        if (player->GetValue() == userId) {
            holdsPlayer = true;
            KW_INFO_TRACE("CConfManage::OnConferenceResourceUpdate PLAYER " << self.GetImUserName()
                                                                            << " get resourcePlayer");
        } else if (player->GetValue() == 0 && presenter) {
            claim(*player);
        } else {
            KW_INFO_TRACE("CConfManage::OnConferenceResourceUpdate NOT PLAYER");
        }
    }
    m_MPManage.SetUserPrivilege(self.GetUserId().GetBuffer(), self.GetPri(),
                                holdsPlayer ? self.GetPri() | kPrivilegePlayer : self.GetPri());
}
