#include "CAsMgrUser.h"

#include "CAsDlgUsers.h"

#include "KwLog.h"

void CAsMgrUser::OnRosterUpdate(WORD aCount, CUpdateSessRoster* aRoster)
{
    for (WORD i = 0; aRoster != nullptr && i < aCount; ++i) {
        const CSessRosterInfo& info = aRoster[i].m_SessRosterInfo;
        if ((GetUserRoleById(info.GetUserId().GetBuffer()) & AS_ROLE_AUDIENCE) != 0)
            continue;
        switch (aRoster[i].m_UpdateType) {
        case UPDATE_TYPE_ADD:
            OnUserJoin(info);
            break;
        case UPDATE_TYPE_REMOVE:
            OnUserLeave(info);
            break;
        case UPDATE_TYPE_MODIFY:
            OnUserUpdate(info);
            break;
        default:
            KW_WARNING_TRACE("CAsMgrData::OnRosterUpdateIndication Unsupported CUpdateType!");
            break;
        }
    }
}

void CAsMgrUser::OnUserJoin(const CSessRosterInfo& aInfo)
{
    const CQuenSID& sid = aInfo.GetUserId();
    KW_INFO_TRACE("AS.CAsMgrUser::OnUserJoin ID:" << sid);
    if (sid.GetBuffer() == m_OwnSid.GetBuffer())
        return;
    m_Users.emplace(sid.GetBuffer(), CAsUser{sid, aInfo, 1});
    if (m_nWorkMode != AS_MODE_SHARE || !m_bSharingOn)
        return;
    KW_INFO_TRACE("AS.Notify User : " << sid << " Open Browser Mode");
    CAsUnit open;
    open.m_Type = AS_UNIT_NOTIFY;
    open.m_State = AS_NOTIFY_OPEN;
    SendUnit(sid, open, DATA_PRIORITY_LOW);
    if (m_bCommentRight != 0) {
        KW_INFO_TRACE("CAsMgrUser::Notify User : " << sid << " Open Comment");
        CAsUnit grant;
        grant.m_Type = AS_UNIT_CONTROL;
        grant.m_Subtype = 11;
        grant.m_Sequence = NextSequence();
        SendUnit(sid, grant, DATA_PRIORITY_LOW);
    }
}

void CAsMgrUser::OnUserLeave(const CSessRosterInfo& aInfo)
{
    const CQuenSID& sid = aInfo.GetUserId();
    KW_INFO_TRACE("AS.CAsMgrUser::OnUserLeave ID : " << sid);
    m_Users.erase(sid.GetBuffer());
    if (sid.GetBuffer() == 0 || sid.GetBuffer() != m_PartnerSid.GetBuffer())
        return;
    KW_INFO_TRACE("AS.CAsMgrUser::OnUserLeave AsOwner ID : " << sid);
    m_PartnerSid = CQuenSID();
    NotifyClose();
    if (m_nWorkMode == AS_MODE_BROWSE)
        ChangeWorkMode(AS_MODE_NONE);
    if (m_nCtrlState == AS_CTRL_ACTIVE)
        EndCtrl();
}

void CAsMgrUser::OnUserUpdate(const CSessRosterInfo& aInfo)
{
    const CQuenSID& sid = aInfo.GetUserId();
    KW_INFO_TRACE("AS.CAsMgrUser::OnUserUpdate ID : " << sid);
    m_Users.erase(sid.GetBuffer());
    m_Users.emplace(sid.GetBuffer(), CAsUser{sid, aInfo, 1});
}

CKwString CAsMgrUser::GetUserNameById(DWORD aId) const
{
    CQuenRosterInfo info;
    if (m_pContainer == nullptr || m_pContainer->GetUserInfo(aId, info) != 0)
        return CKwString();
    return info.GetImUserName();
}

DWORD CAsMgrUser::GetUserRoleById(DWORD aId) const
{
    CQuenRosterInfo info;
    if (m_pContainer == nullptr || m_pContainer->GetUserInfo(aId, info) != 0)
        return 0;
    return info.GetRole();
}

void CAsMgrUser::ChooseControlledUser(HWND aOwner)
{
    std::vector<CAsUserRow> rows;
    for (const auto& entry : m_Users) {
        const CKwString bytes = GetUserNameById(entry.first);
        std::u16string name;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (unit == 0)
                break;
            name.push_back(unit);
        }
        rows.push_back(CAsUserRow{&entry.second.m_Sid, name});
    }
    CAsDlgUsers dialog(std::move(rows));
    if (dialog.DoModal(aOwner) == IDOK)
        OfferControl(dialog.GetChosen());
}
