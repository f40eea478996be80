#pragma once
// The component object: a thin shell over the one sharing manager of the process, made on first use by every
// forwarding call and deleted by Release. At most one component object exists in a process (AsEntry.cpp).
// Threads: the user-interface thread.
#include "CAsMgr.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"

class CAsComponent : public IComponentBase, public IComponentAS
{
public:
    explicit CAsComponent(HWND aParent);
    ~CAsComponent() override;

    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override;
    int Attach(ISessionClient* aSession) override;
    int SetSessionIndication(DWORD aFirstNode, DWORD aSecondNode) override;
    int Detach(int aReason) override;
    int Show(int) override { return 0; }
    int EnableObject(int) override { return 0; }
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD, DWORD, DWORD) override { return 0; }
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD aMeetingType) override;
    int SetOnlineWorkMode(int aMode) override;
    int Move(const RECT*) override { return 0; }
    int QueryState(int) override;
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int aState) override;
    int UpdateUserName(DWORD aNode, const CKwString& aName) override;

    int LaunchAppShare(DWORD aArgument) override;
    int Reserved1() override { return 0; }
    int StopAppShare() override;
    int UpdateShareBar() override;

    // The manager, made when there is none.
    CAsMgr* Manager();
    HWND GetParentWindow() const { return m_hParent; }

private:
    HWND m_hParent;
};

// The process's manager; null when none was made.
CAsMgr* AsManager();
