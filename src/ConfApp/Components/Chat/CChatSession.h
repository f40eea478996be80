#pragma once
// The chat's link to its session: attach and enrol, the channels, the enrolled members, sending public and private
// units, and handing received ones to the window. Received units are checked against the sender's rights as the
// host's attendee list holds them, as the sender's own window checks them before it sends.
//
// Thread: the user-interface thread, which also delivers the session's callbacks.
#include <string>
#include <vector>

#include "ChatRights.h"
#include "ComponentContract.h"
#include "IConference.h"
#include "QuenRosterInfo.h"
#include "SessRosterInfo.h"
#include "UpdateSessRoster.h"

// What the session asks of the chat window.
class IChatView
{
public:
    // A unit to show (the sender's node id already checked: never the own node).
    virtual void OnChatData(const CQuenSID& aSource, DWORD aLength, const char* aData) = 0;
    virtual void OnRosterUpdate(WORD aCount, const CUpdateSessRoster* aEntries) = 0;
    // The target list holds only its placeholder again (true) or nothing (false).
    virtual void ResetTargets(bool aPlaceholder) = 0;

protected:
    ~IChatView() = default;
};

class CChatSession : public ISessionClientSink
{
public:
    CChatSession() = default;
    ~CChatSession() override;
    CChatSession(const CChatSession&) = delete;
    CChatSession& operator=(const CChatSession&) = delete;

    void SetView(IChatView* aView) { m_pView = aView; }
    void SetContainer(IContainerBase* aContainer) { m_pContainer = aContainer; }

    // 124 with a session held already, 123 for null, else OpenWith's result or the enrolment's.
    int Attach(ISessionClient* aSession);
    // 123 without a session, else the session's Detach result; the members and targets are cleared in any case.
    int Detach(int aReason);
    // To "def_channel_alluser", or with aTarget to that member's full identifier: 123 without a session, -1 for a
    // target that is not a member, else SendData's result.
    int SendData(DWORD aLength, const char* aData, const CQuenSID* aTarget = nullptr);
    bool HasChatRight(bool aPublic) const { return ChatHasRight(m_own.GetRole(), m_own.GetPri(), aPublic); }

    CQuenRosterInfo& Own() { return m_own; }
    const std::vector<CSessRosterInfo>& Members() const { return m_members; }
    const CQuenSID& AllUserChannel() const { return m_allUser; }
    bool HasSession() const { return m_pSession != nullptr; }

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
    void Drop();

    ISessionClient* m_pSession = nullptr;
    IChatView* m_pView = nullptr;
    IContainerBase* m_pContainer = nullptr;
    CQuenRosterInfo m_own;
    CQuenSID m_all;
    CQuenSID m_allUser;
    CQuenSID m_allLocalPort;
    std::vector<CSessRosterInfo> m_members;
};
