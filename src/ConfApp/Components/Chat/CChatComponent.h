/*
 * Adapts the host's component interfaces to the chat dialog and its session. Calls about the
 * connection go straight to the session, calls about display go to the dialog, and calls the chat
 * has no use for return a fixed value. The two container pointers are filled in by Initialize, so
 * code that uses them has to allow for null before that.
 */
#pragma once
// The chat component as the host sees it: IComponentBase and IComponentChat over the chat window and its session
// handler. Owned by the chat window. Thread: the user-interface thread.
#include "CChatSession.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"

class CChatDlg;

class CChatComponent : public IComponentBase, public IComponentChat
{
public:
    // Only binds the references, so it may run while the dialog that passes itself is still being
    // constructed.
    CChatComponent(CChatDlg& aDialog, CChatSession& aSession) : m_dialog(aDialog), m_session(aSession) {}

    IContainerBase* Container() const { return m_pContainer; }
    IContainerChat* ChatContainer() const { return m_pChatContainer; }

    // IComponentBase
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    // Frees nothing, because the object's lifetime is that of the chat window.
    int Release() override { return 0; }
    int Attach(ISessionClient* aSession) override { return m_session.Attach(aSession); }
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int aReason) override { return m_session.Detach(aReason); }
    int Show(int aShow) override;
    int EnableObject(int) override { return 0; }
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege) override;
    int SetHostId(DWORD aNode) override;
    int SetMeetingType(DWORD) override { return 0; }
    int SetOnlineWorkMode(int) override { return 0; }
    int Move(const RECT* aRect) override;
    int QueryState(int) override { return 0; }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    int UpdateUserName(DWORD aNode, const CKwString& aName) override;

    // IComponentChat
    int Reserved0() override { return 0; }
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    int StartPrivateChat(DWORD aNode, const CKwString& aName) override;
    int SetQAWindow(DWORD_PTR aWindow) override;
    int NotifyQANews() override;

private:
    bool IsOwnNode(DWORD aNode) const;

    // Both references must stay valid as long as this object.
    CChatDlg& m_dialog;
    CChatSession& m_session;
    IContainerBase* m_pContainer = nullptr;
    // Set only when Initialize is called with the chat component type; otherwise it stays null.
    IContainerChat* m_pChatContainer = nullptr;
};
