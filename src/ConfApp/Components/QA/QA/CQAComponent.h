#pragma once
// The Q&A component as the host sees it: IComponentBase and IComponentQA over the Q&A main window and its session
// handler. Owned by the main window. Thread: the user-interface thread.
#include "CQASession.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"

class CQAMainDlg;

class CQAComponent : public IComponentBase, public IComponentQA
{
public:
    CQAComponent(CQAMainDlg& aOwner, CQASession& aSession) : m_owner(aOwner), m_session(aSession) {}

    IContainerBase* Container() const { return m_pContainer; }
    // Tells the host of new Q&A activity when aFlag is set.
    void NotifyContainer(int aFlag);

    // IComponentBase
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override { return 0; }
    int Attach(ISessionClient* aSession) override;
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int aReason) override;
    int Show(int aShow) override;
    int EnableObject(int aEnable) override;
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege) override;
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD) override { return 0; }
    int SetOnlineWorkMode(int) override { return 0; }
    int Move(const RECT* aRect) override;
    int QueryState(int aWhat) override { return aWhat == 0 ? 1 : 0; }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    int UpdateUserName(DWORD aNode, const CKwString& aName) override;

    // IComponentQA
    int SaveAsText() override;
    DWORD_PTR GetQAWindow() override;

private:
    CQAMainDlg& m_owner;
    CQASession& m_session;
    IContainerBase* m_pContainer = nullptr;
    void* m_pQAContainer = nullptr;
};
