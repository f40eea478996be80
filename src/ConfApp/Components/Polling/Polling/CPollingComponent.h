#pragma once
// The polling component as the host sees it (IComponentBase, IComponentPolling) and as its session sees it
// (ISessionClientSink): attach and enrolment, the meeting-wide channel, reconnection with the resend of running
// papers, the dispatch of received units and the sends of the polling windows.
//
// Received units are checked against their source: a paper only from a managing role (host, presenter,
// assistant); results, close, end and time only from the paper's creator or a managing role; an answer only in
// its sender's own name. A paper's questions are renumbered to their positions, since the windows index by them.
//
// Owned by the main window, which it never owns. Thread: the user-interface thread, which also delivers the
// session's callbacks; no locks.
#include <map>

#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "IConference.h"
#include "IPollingMainWnd.h"
#include "QuenRosterInfo.h"

class CPollingComponent : public IComponentBase, public IComponentPolling, public ISessionClientSink
{
public:
    static constexpr DWORD STATE_CREATED = 256;
    static constexpr DWORD STATE_READY = 257;
    static constexpr DWORD STATE_INITIALISED = 258;
    static constexpr DWORD STATE_RECONNECTING = 259;
    static constexpr DWORD ROLE_MANAGING = 0xE0000000;
    static constexpr DWORD ROLE_HOST_BIT = 0x80000000;
    static constexpr DWORD ROLE_HOST_OR_PRESENTER = 0xC0000000;
    static constexpr DWORD ENROLL_FLAG = 17;

    CPollingComponent() = default;
    ~CPollingComponent() override;
    CPollingComponent(const CPollingComponent&) = delete;
    CPollingComponent& operator=(const CPollingComponent&) = delete;

    // The main window hands itself over while it is made, and NULL when it goes.
    void SetMainWnd(IPollingMainWnd* aMainWnd) { m_pMainWnd = aMainWnd; }
    // The main window's container stub, told of detaches after the container.
    void SetContainerStub(IContainerBase* aStub) { m_pContainerStub = aStub; }

    DWORD State() const { return m_dwState; }
    const CQuenSID& Destination() const { return m_Destination; }
    const CQuenRosterInfo& Own() const { return m_Own; }
    DWORD OwnNode() const { return m_Own.GetUserId().GetBuffer(); }

    // Sends to the meeting-wide channel: the session's SendData result, or 0 without a session.
    int SendPaperPdu(const CPollPaper& aPaper);
    int SendAnswerPdu(const CPollAnswer& aAnswer);
    int SendResultPdu(const CPollDataMgr& aManager);
    int SendEndPaperPdu(DWORD aPaperHandle, const std::u16string& aName);
    int SendClosePaperPdu(DWORD aPaperHandle);
    int SendUpdatePaperTimePdu(DWORD aPaperHandle, DWORD aRemaining);
    // A paper handle from the session's shared data: true with it, false (0xFFFFFFFF) otherwise.
    bool AllocPaperHandle(DWORD& aHandle);

    // IComponentBase
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override;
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
    int QueryState(int) override { return static_cast<int>(m_dwState); }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    int UpdateUserName(DWORD aNode, const CKwString& aName) override;

    // IComponentPolling: its Release and Close do nothing.
    int Reserved0(DWORD) override;
    int Reserved1(DWORD) override;

    // ISessionClientSink
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override;
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

private:
    int Send(const CKwMessageBlock& aBlock);
    void PassRole();
    void ResendPollingData();
    void DropSession();
    DWORD RoleOf(DWORD aNode) const;
    bool IsManaging(DWORD aNode) const { return (RoleOf(aNode) & ROLE_MANAGING) != 0; }
    // The paper's creator or a managing role; a unit of anyone else is logged and dropped.
    bool MayControl(DWORD aNode, DWORD aHandle, const char* aWhat) const;
    void Notify();
    void OnPaper(DWORD aSource, CKwByteStream& aStream);
    void OnAnswer(DWORD aSource, CKwByteStream& aStream);
    void OnResult(DWORD aSource, CKwByteStream& aStream);

    IContainerBase* m_pContainer = nullptr;
    void* m_pPollingContainer = nullptr;
    IContainerBase* m_pContainerStub = nullptr;
    CQuenSID m_Destination;
    IPollingMainWnd* m_pMainWnd = nullptr;
    CQuenRosterInfo m_Own;
    DWORD m_dwState = STATE_CREATED;
    ISessionClient* m_pSession = nullptr;
    // The node that published each paper this component accepted.
    std::map<DWORD, DWORD> m_Creators;
};
