// The controller's roster side: roster, role, privilege and status changes of the participants reach the local
// user's record and the attendee model.
#include <array>

#include "ConfManage.h"
#include "KwLog.h"
#include "UpdatePriviledge.h"

namespace {

bool IsSameNode(const CQuenSID& aFirst, const CQuenSID& aSecond)
{
    return aFirst.GetBuffer() == aSecond.GetBuffer();
}

constexpr DWORD kPrivilegePlayer = 0x00000001u;
constexpr DWORD kPrivilegeManagement = 0xFFFA0000u;
constexpr DWORD kResourcePlayerUser = 9;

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
    if (IsSameNode(aUpdatedID, m_ConfCreateInfo.m_UserInfo.GetUserId())) {
        m_ConfCreateInfo.m_UserInfo.SetStatus(aNewStatus);
    }
    m_VLWindow.UpdateVisitor(VLChange(m_ConfVLManage.UpdateStatus(aUpdatedID, aNewStatus)), 0);
}

void CConfManage::OnEjectUser(const CQuenSID& aUserID)
{
    KW_INFO_TRACE("CConfManage::OnEjectUser");
    m_VLWindow.RemoveUser(&aUserID, &aUserID);
    if (IsSameNode(aUserID, m_ConfCreateInfo.m_UserInfo.GetUserId())) {
        m_bEjected = 1;
        KW_INFO_TRACE("CConfManage::OnEjectUser HIDE_WINDOW");
        OnLeave(1);
    }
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
