/*
 * Carries polls over a conference session. Outgoing papers, answers, results and commands become
 * units that begin with a two-byte type and go to one channel; OnReceiveData takes incoming units
 * apart, checks the sender's right to send them and hands the content to the main window. Attach
 * opens and enrolls the session, and OnChannelUpdate then finds the channel that Send uses. A
 * detach with a non-zero reason sets the state to reconnecting, which makes the next channel
 * update send the running polls again.
 */
#include "CPollingComponent.h"

#include <string>

#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformDebug.h"
#include "KwUserWindows.h"
#include "Poll25ClosePaperPDU.h"
#include "Poll25EndPDU.h"
#include "Poll25UpdatePaperTime.h"
#include "PollingText.h"
#include "QuenChannel.h"
#include "SessRosterInfo.h"
#include "UpdateChannel.h"
#include "UpdateSessRoster.h"

namespace {

constexpr int kIdContainerPolling = 6;
constexpr int kNotifyAttention = 1;
constexpr DWORD kSendFlag = 2;
constexpr size_t kMaxNameUnits = 119;

} // namespace

CPollingComponent::~CPollingComponent()
{
    m_dwState = STATE_CREATED;
    if (m_pSession != nullptr) {
        KW_INFO_TRACE("CPollingComponent::Detach, Session call detach");
        // Ends the session with reason 0 and gives back the reference Attach took, in that order,
        // since the session may be gone after the release.
        m_pSession->Detach(0);
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
}

// An unknown id gives a null pointer but still returns 0, so callers must test the pointer. The
// casts matter: the two interfaces can sit at different addresses in the object, and a void
// pointer must hold the exact one asked for.
int CPollingComponent::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return KW_ERROR_INVALID_ARG;
    if (aId == KW_IID_COMPONENT_BASE)
        *aOut = static_cast<IComponentBase*>(this);
    else if (aId == KW_IID_COMPONENT_POLLING)
        *aOut = static_cast<IComponentPolling*>(this);
    else
        *aOut = nullptr;
    return 0;
}

int CPollingComponent::Initialize(IContainerBase* aContainer, int)
{
    if (aContainer == nullptr) {
        KW_WARNING_TRACE("CPollingComponent::Initialize, IContainerBase is NULL");
        return KW_ERROR_INVALID_ARG;
    }
    void* polling = nullptr;
    // The result is not looked at. The pointer starts as null, so a container that offers no
    // polling interface is caught by the test below.
    aContainer->QueryInterface(kIdContainerPolling, &polling);
    if (polling == nullptr) {
        KW_WARNING_TRACE("CPollingComponent::Initialize, QueryInterface IContainerPolling is NULL");
        return KW_ERROR_INVALID_ARG;
    }
    // Stored only after both checks, so a failed call leaves the earlier container and state as
    // they were. No reference is taken: the container must outlive its use here or be dropped
    // through Release.
    m_pContainer = aContainer;
    m_pPollingContainer = polling;
    KW_INFO_TRACE("CPollingComponent::Initialize, Initialize OK");
    m_dwState = STATE_INITIALISED;
    return 0;
}

// Forgets the container but leaves the session alone; Detach is what ends that.
int CPollingComponent::Release()
{
    KW_INFO_TRACE("CPollingComponent::Release");
    m_pContainer = nullptr;
    m_pPollingContainer = nullptr;
    m_dwState = STATE_CREATED;
    return 0;
}

int CPollingComponent::Attach(ISessionClient* aSession)
{
    if (aSession == nullptr) {
        KW_WARNING_TRACE("CPollingComponent::Attach, SessionClient is NULL");
        return KW_ERROR_INVALID_ARG;
    }
    // The new reference is taken before the old one is given up. If the same session is attached
    // twice, the reverse order could free it in between.
    aSession->AddReference();
    if (m_pSession != nullptr)
        m_pSession->ReleaseReference();
    m_pSession = aSession;
    (void)m_pSession->OpenWith(this);
    // Enrolls under the id in m_Own, so SetUserInfo has to come before Attach. The outcome arrives
    // later in OnEnrollConfirm.
    CSessRosterInfo roster(m_Own.GetUserId(), 0, CKwString());
    m_pSession->Enroll(0, nullptr, roster, ENROLL_FLAG);
    KW_INFO_TRACE("CPollingComponent::Attach, Attach OK");
    return 0;
}

int CPollingComponent::Detach(int aReason)
{
    KW_INFO_TRACE("CPollingComponent::Detach, Reason:" << aReason << ", Close all tasks");
    // The close units must go out while the session is still there: once m_pSession is null, Send
    // drops them without an error.
    if ((m_Own.GetRole() & ROLE_HOST_BIT) != 0 && m_pMainWnd != nullptr)
        m_pMainWnd->ClosePapersOnDetach();
    if (m_pSession != nullptr) {
        KW_INFO_TRACE("CPollingComponent::Detach, Session call detach");
        m_pSession->Detach(aReason);
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
    return 0;
}

void CPollingComponent::PassRole()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->SetRoleAndPriviledge(m_Own.GetRole(), m_Own.GetPri());
}

int CPollingComponent::Show(int aShow)
{
    if (m_pMainWnd == nullptr)
        return 0;
    // Shown first, role second: the window ignores a role while it is hidden.
    ShowWindow(m_pMainWnd->GetWindowHandle(), aShow != 0 ? SW_SHOW : SW_HIDE);
    if (aShow != 0)
        PassRole();
    return 0;
}

int CPollingComponent::EnableObject(int aEnable)
{
    KW_INFO_TRACE("CPollingComponent::EnableObject, " << (aEnable != 0 ? "TRUE" : "FALSE"));
    return 0;
}

int CPollingComponent::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo == nullptr)
        return KW_ERROR_INVALID_ARG;
    // Keeps a copy, so the caller's object may go. Role checks, the enroll id and the name in end
    // units all come from it.
    m_Own = *aUserInfo;
    PassRole();
    return 0;
}

int CPollingComponent::SetUserRole(DWORD aNode, DWORD, DWORD aNewRole)
{
    KW_INFO_TRACE("CPollingComponent::SetUserRole, nodeId=" << aNode << ", role=" << aNewRole);
    // Only this user's own role is kept. Another node's role is asked of the container each time
    // it matters, in RoleOf.
    if (aNode == OwnNode()) {
        KW_INFO_TRACE("CPollingComponent::SetUserRole, change role");
        m_Own.SetRole(aNewRole);
        PassRole();
    }
    return 0;
}

int CPollingComponent::SetUserPrivilege(DWORD aNode, DWORD, DWORD aNewPrivilege)
{
    KW_INFO_TRACE("CPollingComponent::SetUserPrivilege, nodeId=" << aNode << ", privilege=" << aNewPrivilege);
    if (aNode == OwnNode()) {
        m_Own.SetPriviledge(aNewPrivilege);
        PassRole();
    }
    OutputDebugStringA("Set User Privellege!\n");
    return 0;
}

int CPollingComponent::Move(const RECT* aRect)
{
    // The rectangle holds edges while MoveWindow wants a size: left 10, top 20, right 110, bottom
    // 70 become 100 by 50 at (10, 20).
    if (m_pMainWnd != nullptr && aRect != nullptr)
        MoveWindow(m_pMainWnd->GetWindowHandle(), aRect->left, aRect->top, aRect->right - aRect->left,
                   aRect->bottom - aRect->top, TRUE);
    return 0;
}

int CPollingComponent::UpdateUserName(DWORD aNode, const CKwString& aName)
{
    KW_INFO_TRACE("CPollingComponent::UpdateUserName, nodeId=" << aNode << ", username=" << aName);
    if (aNode == OwnNode()) {
        m_Own.SetImUserName(aName);
        PassRole();
    }
    OutputDebugStringA("Set User username!\n");
    return 0;
}

int CPollingComponent::Reserved0(DWORD)
{
    OutputDebugStringA("serious warning:CPollingComponent::Release do nothing\n");
    return KW_ERROR_NOT_FOUND; // 10011
}

int CPollingComponent::Reserved1(DWORD)
{
    OutputDebugStringA("serious warning:CPollingComponent::Close do nothing\n");
    return KW_ERROR_NOT_FOUND; // 10011
}

void CPollingComponent::OnEnrollConfirm(int aResult, const CQuenSID&, const CQuenSID&, const CQuenSID&)
{
    if (aResult != 0) {
        KW_WARNING_TRACE("CPollingComponent::OnEnrollConfirm, Enroll failure, Result=" << aResult);
        return;
    }
    // The state stays at reconnecting on purpose of the flow: OnChannelUpdate needs to see it to
    // send the polls again, and only then is there a channel to send to.
    if (m_dwState == STATE_RECONNECTING)
        KW_INFO_TRACE("CPollingComponent::OnEnrollConfirm, Reconnect OK");
    KW_INFO_TRACE("CPollingComponent::OnEnrollConfirm, UserID=" << OwnNode() << ", NodeID=" << OwnNode());
}

void CPollingComponent::OnDetach(int aReason)
{
    KW_INFO_TRACE("CPollingComponent::OnDetach, Reason:" << aReason);
    // The session itself reports the end here, so Detach isn't called on it; this object is taken
    // off as its sink and the reference from Attach is given back.
    if (m_pSession != nullptr) {
        (void)m_pSession->OpenWith(nullptr);
        m_pSession->ReleaseReference();
        m_pSession = nullptr;
    }
    if (m_pContainer != nullptr)
        m_pContainer->Reserved(static_cast<DWORD>(aReason));
    if (m_pContainerStub != nullptr)
        m_pContainerStub->Reserved(static_cast<DWORD>(aReason));
    // A non-zero reason counts as a lost connection, 0 as a normal end after which nothing is sent
    // again.
    m_dwState = aReason != 0 ? STATE_RECONNECTING : STATE_INITIALISED;
}

void CPollingComponent::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    const CQuenChannel* found = nullptr;
    // Stops at the first match. A null array or a count of 0 finds nothing, and then the
    // destination and the state stay unchanged.
    for (WORD i = 0; aChannels != nullptr && i < aCount && found == nullptr; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (channel.GetChannelType() == 30 && channel.GetName() == "def_channel_all")
            found = &channel;
    }
    if (found == nullptr)
        return;
    // Must be set before the polls are sent again, since Send addresses every unit to it.
    m_Destination = found->GetChannelId();
    KW_INFO_TRACE("CPollingComponent::OnChannelUpdate, Channel = " << m_Destination.GetBuffer());
    if (m_dwState == STATE_RECONNECTING) {
        KW_INFO_TRACE("CPollingComponent::OnChannelUpdate, Reconnect OK, Resend Polling Data to All.");
        ResendPollingData();
    }
    m_dwState = STATE_READY;
}

void CPollingComponent::ResendPollingData()
{
    // Receivers ignore papers from a node without a managing role, so only a managing user sends
    // them again.
    if ((m_Own.GetRole() & ROLE_MANAGING) == 0 || m_pMainWnd == nullptr)
        return;
    for (CPollDataMgr* manager : m_pMainWnd->DataManagers()) {
        const CPollPaper* paper = manager->GetPaper();
        // Skips stopped papers, whose status is 2, and those without a status entry, which give
        // -1.
        if (paper == nullptr || m_pMainWnd->GetPaperStatus(paper->m_dwPaperId) != 0)
            continue;
        // The paper goes before its answers, because a receiver deletes an answer whose paper it
        // doesn't hold.
        SendPaperPdu(*paper);
        for (const CPollAnswer* answer : manager->m_Answers)
            SendAnswerPdu(*answer);
    }
}

void CPollingComponent::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster)
{
    for (WORD i = 0; aRoster != nullptr && i < aCount; ++i) {
        DWORD role = RoleOf(aRoster[i].m_SessRosterInfo.User2NodeId());
        if (aRoster[i].m_UpdateType == UPDATE_TYPE_ADD && m_pMainWnd != nullptr) {
            // The list is empty unless this user has a managing role. The times go to the common
            // channel, so everyone gets them and not just the one who joined.
            for (const auto& [handle, seconds] : m_pMainWnd->CollectRemainTimes())
                SendUpdatePaperTimePdu(handle, seconds);
        }
        if ((role & ROLE_HOST_OR_PRESENTER) != 0)
            break;
    }
}

DWORD CPollingComponent::RoleOf(DWORD aNode) const
{
    if (aNode == OwnNode())
        return m_Own.GetRole();
    CQuenRosterInfo info;
    // A node that can't be looked up gets role 0, which has no bit set and so fails every role
    // test.
    if (m_pContainer == nullptr || m_pContainer->GetUserInfo(aNode, info) != 0)
        return 0;
    return info.GetRole();
}

bool CPollingComponent::MayControl(DWORD aNode, DWORD aHandle, const char* aWhat) const
{
    if (IsManaging(aNode))
        return true;
    // The creator is the node whose paper was first accepted under this handle, as OnPaper
    // recorded it. An unknown handle has none, which leaves only managing roles in control.
    auto creator = m_Creators.find(aHandle);
    if (creator != m_Creators.end() && creator->second == aNode)
        return true;
    KW_WARNING_TRACE("CPollingComponent::OnReceiveData, " << aWhat << " of paper " << aHandle << " from node " << aNode
                                                          << ", neither its creator nor a managing role: ignored");
    return false;
}

void CPollingComponent::Notify()
{
    if (m_pContainer != nullptr)
        m_pContainer->OnComponentNotify(kNotifyAttention, nullptr);
}

void CPollingComponent::OnPaper(DWORD aSource, CKwByteStream& aStream)
{
    // Checked before anything is read, so a refused sender costs no parsing.
    if (!IsManaging(aSource)) {
        KW_WARNING_TRACE("CPollingComponent::OnReceiveData, paper from node " << aSource
                                                                              << " without a managing role: ignored");
        return;
    }
    CPollPaper* paper = new CPollPaper();
    paper->StreamFrom(aStream);
    // One check after the whole read is enough, as the stream remembers a failed read. A paper cut
    // short never reaches the window.
    if (!aStream.IsGood()) {
        KW_ERROR_TRACE("CPollingComponent::OnReceiveData, paper cut short: dropped");
        delete paper;
        return;
    }
    // The windows index the answers' keys and the statistics by these numbers.
    for (size_t i = 0; i < paper->m_Questions.size(); ++i) {
        CQuestion* question = paper->m_Questions[i];
        if (question->m_dwNumber != i)
            KW_WARNING_TRACE("CPollingComponent::OnReceiveData, question " << question->m_dwNumber << " renumbered "
                                                                           << i);
        // Numbers become positions: questions that arrive as 1, 2, 3 are stored as 0, 1, 2.
        question->m_dwNumber = static_cast<DWORD>(i);
        for (size_t j = 0; j < question->m_Items.size(); ++j)
            question->m_Items[j]->m_byNumber = static_cast<BYTE>(j);
    }
    // Copied out because the paper may be deleted before the handle is used for the last time.
    const DWORD handle = paper->m_dwPaperId;
    // Has to be asked before the window takes the paper, or every paper would look known.
    const bool known = m_pMainWnd != nullptr && m_pMainWnd->IndexOfPaper(handle) != -1;
    if (m_pContainer != nullptr && !known)
        Notify();
    if (!paper->m_Questions.empty()) {
        // emplace leaves an existing entry alone, so a later paper with the same handle can't take
        // over its control.
        m_Creators.emplace(handle, aSource);
        // The window owns the paper from this call on and deletes it if it refuses it; don't touch
        // it afterwards.
        if (m_pMainWnd != nullptr)
            m_pMainWnd->OnRecvOnePaper(paper);
        else
            delete paper;
        return;
    }
    delete paper;
    // An empty paper asks for an end; a running poll is never ended by one.
    if (known) {
        KW_WARNING_TRACE("CPollingComponent::OnReceiveData, empty paper for running paper " << handle << ": ignored");
        return;
    }
    const CKwString& ansi = m_Own.GetImUserName();
    // Room for 119 units. The length is passed explicitly, so no terminator is written or counted.
    // MultiByteToWideChar returns 0 for an empty name, a failed conversion or one that doesn't
    // fit, and the name then goes out empty.
    std::u16string name(kMaxNameUnits, u'\0');
    int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                    reinterpret_cast<LPWSTR>(name.data()), static_cast<int>(kMaxNameUnits));
    name.resize(units > 0 ? static_cast<size_t>(units) : 0);
    SendEndPaperPdu(handle, name);
}

void CPollingComponent::OnAnswer(DWORD aSource, CKwByteStream& aStream)
{
    CPollAnswer* answer = new CPollAnswer();
    answer->BuildFromStream(aStream);
    if (!aStream.IsGood()) {
        KW_ERROR_TRACE("CPollingComponent::OnReceiveData, answer cut short: dropped");
        delete answer;
        return;
    }
    // A vote in another's name would also shut the real voter out as a repeat. A managing role relays the
    // answers it holds when its session comes back.
    if (answer->m_dwVoterId != aSource && !IsManaging(aSource)) {
        KW_WARNING_TRACE("CPollingComponent::OnReceiveData, answer of voter " << answer->m_dwVoterId << " from node "
                                                                              << aSource << ": ignored");
        delete answer;
        return;
    }
    // As with papers, the window owns the answer from here and deletes one it can't place.
    if (m_pMainWnd != nullptr)
        m_pMainWnd->OnRecvOneAnswer(answer);
    else
        delete answer;
    if (m_pContainer != nullptr && (m_Own.GetRole() & ROLE_MANAGING) != 0)
        Notify();
}

void CPollingComponent::OnResult(DWORD aSource, CKwByteStream& aStream)
{
    DWORD handle = 0;
    aStream >> handle;
    // The sender's right is checked before Notify, so an unentitled node can't even draw the
    // user's attention.
    if (!aStream.IsGood() || !MayControl(aSource, handle, "results"))
        return;
    Notify();
    CPollDataMgr* manager = m_pMainWnd != nullptr ? m_pMainWnd->FindDataManagerByPaper(handle) : nullptr;
    if (manager == nullptr)
        return;
    manager->m_dwTag = 3;
    DWORD sender = 0;
    aStream >> sender;
    CPollAnswer* own = manager->FindAnswer(OwnNode());
    // The window pointer needs no test here, because the manager could only have come from it.
    if ((m_Own.GetRole() & ROLE_MANAGING) != 0)
        m_pMainWnd->DisableResultRelease(handle);
    else
        m_pMainWnd->ShowResult(manager, own);
}

void CPollingComponent::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                                      const char* aData)
{
    // The type alone takes two bytes, and the subtractions below would wrap around on anything
    // shorter.
    if (aData == nullptr || aLength < 2) {
        KW_ERROR_TRACE("CPollingComponent::OnReceiveData, unit of " << aLength << " bytes: dropped");
        return;
    }
    // Low byte first, whatever the host's own order: bytes 05 00 make 5. The casts to unsigned
    // char keep a byte of 0x80 or more from being extended with its sign into the upper bits.
    const WORD type =
        static_cast<WORD>(static_cast<unsigned char>(aData[0]) | (static_cast<unsigned char>(aData[1]) << 8));
    // Covers what follows the type. DONT_DELETE leaves the buffer with the caller.
    CKwMessageBlock block(aLength - 2, aData + 2, CKwMessageBlock::DONT_DELETE, aLength - 2);
    CKwByteStream stream(block);
    // The sender is taken from the session's address, not from the unit's content, so the checks
    // in the handlers don't rest on what the unit claims.
    const DWORD source = aSrcID.GetNodeId().GetBuffer();
    DWORD handle = 0;
    switch (type) {
    case POLL25_PDU_PAPER:
        OnPaper(source, stream);
        break;
    case POLL25_PDU_ANSWER:
        OnAnswer(source, stream);
        break;
    case POLL25_PDU_RESULT:
        OnResult(source, stream);
        break;
    case POLL25_PDU_CLOSE_PAPER:
        stream >> handle;
        // IsGood comes first: after a failed read the handle means nothing and must not be looked
        // up.
        if (stream.IsGood() && MayControl(source, handle, "close") && m_pMainWnd != nullptr) {
            m_pMainWnd->OnPaperClosed(handle);
            // The creator goes with the paper. A leftover entry would keep a later paper with this
            // handle from recording its own creator.
            m_Creators.erase(handle);
        }
        break;
    case POLL25_PDU_END:
        KW_INFO_TRACE("CPollingComponent::OnReceiveData, end polling");
        stream >> handle;
        // Ending keeps the creator's entry, so the creator can still send results or close the
        // paper afterwards.
        if (stream.IsGood() && MayControl(source, handle, "end") && m_pMainWnd != nullptr)
            m_pMainWnd->OnPaperStopped(handle);
        break;
    case POLL25_PDU_UPDATE_PAPER_TIME: {
        DWORD seconds = 0;
        stream >> handle >> seconds;
        if (stream.IsGood() && MayControl(source, handle, "time") && m_pMainWnd != nullptr)
            m_pMainWnd->OnPaperTimeUpdate(handle, seconds);
        break;
    }
    default:
        KW_WARNING_TRACE("CPollingComponent::OnReceiveData, Unknown PduType:");
        break;
    }
}

int CPollingComponent::Send(const CKwMessageBlock& aBlock)
{
    // Returns 0 without a session, so callers can't tell this case from a unit that was sent.
    if (m_pSession == nullptr)
        return 0;
    // A block may be a chain, while SendData takes one run of bytes. The string must live until
    // that call returns.
    const CKwString bytes = aBlock.FlattenChained();
    return m_pSession->SendData(m_Destination, DATA_PRIORITY_HIGH, kSendFlag, static_cast<DWORD>(bytes.size()),
                                bytes.data());
}

int CPollingComponent::SendPaperPdu(const CPollPaper& aPaper)
{
    CKwMessageBlock block(aPaper.GetLength());
    CKwByteStream stream(block);
    // The type goes in first and Serialize then appends to the same block, so the receiver finds
    // it in the first two bytes.
    stream << static_cast<WORD>(POLL25_PDU_PAPER);
    if (aPaper.Serialize(block) != 0 || !stream.IsGood()) {
        KW_ERROR_TRACE("CPollingComponent::SendPaperPdu, the paper does not fit its unit");
        return KW_ERROR_FAILURE;
    }
    return Send(block);
}

int CPollingComponent::SendAnswerPdu(const CPollAnswer& aAnswer)
{
    CKwMessageBlock block(aAnswer.GetLength());
    CKwByteStream stream(block);
    stream << static_cast<WORD>(POLL25_PDU_ANSWER);
    // Both checks are needed: one reports a body that did not serialize, the other a type that did
    // not fit.
    if (aAnswer.Serialize(block) != 0 || !stream.IsGood()) {
        KW_ERROR_TRACE("CPollingComponent::SendAnswerPdu, the answer does not fit its unit");
        return KW_ERROR_FAILURE;
    }
    return Send(block);
}

int CPollingComponent::SendResultPdu(const CPollDataMgr& aManager)
{
    const CPollPaper* paper = aManager.GetPaper();
    if (paper == nullptr)
        return KW_ERROR_INVALID_ARG;
    // Reserves the space up front: 12 selectable items, 4 questions and 12 statistics entries give
    // 120 + 16 + 60 + 108 = 304 bytes. The 4 bytes a question are for the answer values written
    // last.
    CKwMessageBlock block(10 * paper->GetSelectStatItem() + 4 * static_cast<DWORD>(paper->m_Questions.size()) + 60 +
                          9 * static_cast<DWORD>(aManager.m_StatItems.size()));
    CKwByteStream stream(block);
    // The handle and then the sender's node follow the type, in the order OnResult reads them.
    stream << static_cast<WORD>(POLL25_PDU_RESULT) << paper->m_dwPaperId << OwnNode();
    if (aManager.SerializeStaistics(block) != 0)
        return KW_ERROR_FAILURE;
    stream << aManager.GetCancelVoterNum() << aManager.GetVoterNum();
    for (const CQuestion* question : paper->m_Questions)
        stream << question->m_dwAnswerValue;
    if (!stream.IsGood())
        return KW_ERROR_FAILURE;
    return Send(block);
}

int CPollingComponent::SendEndPaperPdu(DWORD aPaperHandle, const std::u16string& aName)
{
    KW_INFO_TRACE("CPollingComponent::SendEndPaperPdu");
    CPoll25EndPDU pdu;
    pdu.SetPaperID(aPaperHandle);
    pdu.SetCmderName(PollBytes(aName));
    CKwMessageBlock block(pdu.GetStreamLength());
    CKwByteStream stream(block);
    pdu.StreamTo(stream);
    // A unit that did not stream whole is not sent, and the caller gets KW_ERROR_FAILURE.
    return stream.IsGood() ? Send(block) : KW_ERROR_FAILURE;
}

int CPollingComponent::SendClosePaperPdu(DWORD aPaperHandle)
{
    CPoll25ClosePaperPDU pdu;
    pdu.SetPaperID(aPaperHandle);
    CKwMessageBlock block(pdu.GetStreamLength());
    CKwByteStream stream(block);
    pdu.StreamTo(stream);
    return stream.IsGood() ? Send(block) : KW_ERROR_FAILURE;
}

// Tells the others the remaining seconds of one paper. Receivers keep them by handle, so a time
// may arrive before its paper.
int CPollingComponent::SendUpdatePaperTimePdu(DWORD aPaperHandle, DWORD aRemaining)
{
    CPoll25UpdatePaperTime pdu;
    pdu.SetPaperID(aPaperHandle);
    pdu.SetRemainTime(aRemaining);
    CKwMessageBlock block(pdu.GetStreamLength());
    CKwByteStream stream(block);
    pdu.StreamTo(stream);
    return stream.IsGood() ? Send(block) : KW_ERROR_FAILURE;
}

bool CPollingComponent::AllocPaperHandle(DWORD& aHandle)
{
    // Set first so that a call without a session leaves a fixed value instead of whatever the
    // caller had. Use the handle only when the result is true.
    aHandle = 0xFFFFFFFF;
    if (m_pSession == nullptr)
        return false;
    return m_pSession->AllocFileHandle(aHandle) == 0;
}
