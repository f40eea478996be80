#pragma once
// The session's participants, by the 32-bit id of their SID (ascending), audience members left out; late joiners
// are brought into the viewer while sharing runs, and the partner's leaving ends viewing and control.
// Threads: the user-interface thread.
#include <map>

#include "CAsMgrWin.h"
#include "SessRosterInfo.h"
#include "UpdateSessRoster.h"

struct CAsUser
{
    CQuenSID m_Sid;
    CSessRosterInfo m_Info;
    DWORD m_Marker = 1;
};

class CAsMgrUser : public CAsMgrWin
{
public:
    void OnRosterUpdate(WORD aCount, CUpdateSessRoster* aRoster);
    void OnUserJoin(const CSessRosterInfo& aInfo);
    void OnUserLeave(const CSessRosterInfo& aInfo);
    void OnUserUpdate(const CSessRosterInfo& aInfo);

    const std::map<DWORD, CAsUser>& GetUsers() const { return m_Users; }
    // From the container's roster record; an empty name, or role 0, when it has none.
    CKwString GetUserNameById(DWORD aId) const;
    DWORD GetUserRoleById(DWORD aId) const;
    void ChooseControlledUser(HWND aOwner) override;

protected:
    CKwString UserName(DWORD aId) const override { return GetUserNameById(aId); }

    std::map<DWORD, CAsUser> m_Users;
};
