/*
 * Holds one reference-counted session for the chat window and keeps the list of enrolled members
 * in step with it. Attach opens the session with this object as its sink and enrols; the callbacks
 * then supply the own user id, the channel ids and the roster that SendData relies on to address a
 * unit. Received units pass a rights check before they reach the view. However the session ends,
 * Drop returns the state to that of no session.
 */
#include "CChatSession.h"

#include "KwLog.h"
#include "QuenChannel.h"
#include "UpdateChannel.h"

// Does not go through Drop, because that would call the view: CChatDlg implements the view and
// holds this object as a member, so its own destructor body has already run by now.
CChatSession::~CChatSession()
{
    if (m_pSession != nullptr) {
        (void)m_pSession->OpenWith(nullptr);
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
}

int CChatSession::Attach(ISessionClient* aSession)
{
    if (m_pSession != nullptr)
        return kChatAttachedAlready;
    if (aSession == nullptr)
        return kChatNoSession;
    // The reference is taken before OpenWith and stays held when opening or enrolling returns an
    // error; Drop or the destructor gives it back.
    m_pSession = aSession;
    m_pSession->AddReference();
    const int opened = m_pSession->OpenWith(this);
    if (opened != 0)
        return opened;
    CSessRosterInfo roster(m_own.GetUserId(), 0, CKwString());
    return m_pSession->Enroll(0, nullptr, roster, kChatEnrollFlag);
}

void CChatSession::Drop()
{
    if (m_pSession != nullptr) {
        (void)m_pSession->OpenWith(nullptr);
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
    // Runs even without a session, so members and targets are cleared on each path, and a second
    // Drop finds a null pointer and releases nothing twice.
    m_members.clear();
    if (m_pView != nullptr)
        m_pView->ResetTargets(true);
}

int CChatSession::Detach(int aReason)
{
    // The result is kept in a local because Drop clears the pointer; without a session it stays
    // kChatNoSession.
    int result = kChatNoSession;
    if (m_pSession != nullptr)
        result = m_pSession->Detach(aReason);
    Drop();
    return result;
}

void CChatSession::OnDetach(int)
{
    Drop();
}

void CChatSession::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID&)
{
    if (aResult != 0 || m_pSession == nullptr)
        return;
    // The roster and receive callbacks compare against this id to recognise the own user, so it
    // must be set before they can filter.
    m_own.SetUserId(aUserID);
    // Starts at 0, so encryption is left alone if GetOpt writes nothing; otherwise the value read
    // is passed on unchanged.
    DWORD secure = 0;
    m_pSession->GetOpt(kChatOptSecure, &secure);
    if (secure != 0)
        m_pSession->SetOpt(kChatOptEncrypt, &secure);
}

void CChatSession::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (aChannels[i].m_UpdateType != 0 || channel.GetChannelType() != 30)
            continue;
        // SendData falls back on m_allUser, so public units depend on this name having arrived.
        if (channel.GetName() == "def_channel_all")
            m_all = channel.GetChannelId();
        else if (channel.GetName() == "def_channel_alluser")
            m_allUser = channel.GetChannelId();
        else if (channel.GetName() == "def_channel_alllocalport")
            m_allLocalPort = channel.GetChannelId();
    }
}

void CChatSession::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster)
{
    // Only a lone add of the own user is skipped. With a count of 3 that includes the own id, the
    // whole batch goes on to the view and the loop.
    if (aCount == 1 && aRoster != nullptr && aRoster[0].m_UpdateType == 0 &&
        aRoster[0].m_SessRosterInfo.GetUserId().GetBuffer() == m_own.GetUserId().GetBuffer())
        return;
    if (aCount == 0 || aRoster == nullptr)
        return;
    // The placeholder must go before the view receives the first entries, hence this order.
    if (m_members.empty() && m_pView != nullptr)
        m_pView->ResetTargets(false);
    if (m_pView != nullptr)
        m_pView->OnRosterUpdate(aCount, aRoster);
    for (WORD i = 0; i < aCount; ++i) {
        const CSessRosterInfo& entry = aRoster[i].m_SessRosterInfo;
        CQuenRosterInfo info;
        // A user the container knows without any of the known roles is left out of m_members,
        // whatever the update type; one it cannot look up is kept. The view has already received
        // the unfiltered batch.
        if (m_pContainer != nullptr && m_pContainer->GetUserInfo(entry.GetUserId().GetBuffer(), info) == 0 &&
            (info.GetRole() & kChatKnownRoles) == 0)
            continue;
        const DWORD id = entry.GetUserId().GetBuffer();
        const DWORD node = entry.User2NodeId();
        switch (aRoster[i].m_UpdateType) {
        case 0: {
            bool known = false;
            for (const auto& member : m_members)
                known = known || member.GetUserId().GetBuffer() == id;
            // A repeated add of the same full id leaves the list as it was.
            if (!known)
                m_members.push_back(entry);
            break;
        }
        case 1:
            for (auto it = m_members.begin(); it != m_members.end(); ++it) {
                // Removal matches by node id, whereas adding and changing match by the full user
                // id.
                if (it->User2NodeId() == node) {
                    m_members.erase(it);
                    break;
                }
            }
            break;
        case 2:
            for (auto& member : m_members)
                if (member.GetUserId().GetBuffer() == id)
                    member = entry;
            break;
        default:
            break;
        }
    }
    // Also restores the placeholder when the filter skipped each entry of a first batch.
    if (m_members.empty() && m_pView != nullptr)
        m_pView->ResetTargets(true);
}

void CChatSession::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                                 const char* aData)
{
    // The null and length tests must precede the read of the first byte below, which marks the
    // unit as public when it is not 0.
    if (aSrcID.GetNodeId().GetBuffer() == m_own.GetUserId().GetBuffer() || aData == nullptr || aLength == 0)
        return;
    // The sender's window checks its rights before it sends; a unit from a sender the attendee list knows without
    // the right of its kind comes from a modified client.
    const bool isPublic = aData[0] != 0;
    CQuenRosterInfo sender;
    if (m_pContainer != nullptr && m_pContainer->GetUserInfo(aSrcID.GetNodeId().GetBuffer(), sender) == 0 &&
        !ChatHasRight(sender.GetRole(), sender.GetPri(), isPublic)) {
        KW_WARNING_TRACE("Chat, OnReceiveData, dropped a "
                         << (isPublic ? "public" : "private")
                         << " message without the right, from: " << aSrcID.GetBuffer());
        return;
    }
    if (m_pView != nullptr)
        m_pView->OnChatData(aSrcID, aLength, aData);
}

int CChatSession::SendData(DWORD aLength, const char* aData, const CQuenSID* aTarget)
{
    if (m_pSession == nullptr)
        return kChatNoSession;
    CQuenSID destination = m_allUser;
    if (aTarget != nullptr) {
        // A target with a virtual IP is used as given. With 0 there, only its node id counts: node
        // 7 is looked up in m_members and replaced by that member's full id, or -1 is returned.
        if (aTarget->GetVirtualIP() != 0) {
            destination = *aTarget;
        } else {
            const DWORD node = aTarget->GetNodeId().GetBuffer();
            const CSessRosterInfo* found = nullptr;
            for (const auto& member : m_members)
                if (member.User2NodeId() == node)
                    found = &member;
            if (found == nullptr) {
                KW_INFO_TRACE("Chat, SendData, not find the user, id: " << aTarget->GetBuffer());
                return -1;
            }
            destination = found->GetUserId();
        }
    }
    return m_pSession->SendData(destination, DATA_PRIORITY_HIGH, 2, aLength, aData);
}
