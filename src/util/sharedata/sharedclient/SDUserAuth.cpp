// Peer authentication: the request a connecting node sends, its admission into the matching group at the
// accepting node, the answer, and what a user learns of its peer's addresses.
#include <new>

#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwPlatformWinsock.h"
#include "SDGroup.h"
#include "SDServer.h"
#include "SDUser.h"

// The capability announced when this process runs no local server: a memory part of 100 and 50 for the processors.
static const DWORD kCapabilityWithoutServer = 150;

// Yields the address in network byte order, the form m_extIP is compared in. Empty text gives 0,
// while text inet_addr cannot parse gives INADDR_NONE, all bits set.
static DWORD IpOfText(const CKwString& aText)
{
    return aText.empty() ? 0 : (DWORD)inet_addr(aText.c_str());
}

// A peer counts as public when the IP it announces for itself equals the external IP recorded for
// it. A peer behind address translation announces its inner IP but is seen under another, so it
// gets FALSE. Ports play no part.
void CSDUser::RecomputePublic()
{
    m_bPublicAddr = (IpOfText(m_addr.strIP) == m_extIP) ? TRUE : FALSE;
}

void CSDUser::SetAddress(const TransportAddress& aAddr)
{
    // GetAddress hands out a reference to m_addr itself, so a caller may pass the same object
    // back; the copy is then skipped, but the flag is still recomputed.
    if (&aAddr != &m_addr)
        m_addr = aAddr;
    RecomputePublic();
}

void CSDUser::SetExtIP(DWORD aExtIP)
{
    m_extIP = aExtIP;
    RecomputePublic();
}

// Status and flag must change together: Dispatch looks at m_bAuthed, CSharedClient at the status.
// FALSE leads back to connected, the one state from which AuthentUser will send a request.
void CSDUser::SetAuthed(BOOL aAuthed)
{
    m_status = aAuthed ? USER_STATUS_AUTHED : USER_STATUS_CONNECTED;
    m_bAuthed = aAuthed ? TRUE : FALSE;
}

// Admits the peer in a fixed order: settle the group, record who the peer is, answer, then
// announce it to the group. A failure return makes Dispatch destroy the user, so refusals leave
// before any peer data is stored.
int CSDUser::HandleNodeAuthRqst(CSDNodeAuthRqst* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    const CSDGroupInfo& info = aPdu->GetGroupInfo();
    KW_INFO_TRACE_THIS("CSDUser::HandleNodeAuthRqst, m_nodeID="
                       << aPdu->GetNodeID() << "groupID=" << info.m_groupID << ",p2p=" << aPdu->IsSupportP2P()
                       << ",innIP=" << aPdu->GetLocalAddress().strIP
                       << ",extIP=" << CKwInetAddr::IpAddr4BytesToString(m_extIP));
    // The user leaves the server's temporary list whether it is admitted or refused. If the list
    // held the last other reference, the one taken by OnReceive still keeps the user valid here.
    CSDServer* server = CSDServer::GetLocal();
    if (server)
        server->RemoveTmpUser(this);

    // The group is found before the peer counts as authenticated; a peer naming a group this node does not hold
    // (or another one than the user belongs to) is refused and gets no answer.
    if (m_group.Get() && m_group->GetGroupInfo().m_groupID != info.m_groupID) {
        KW_WARNING_TRACE_THIS("CSDUser::HandleNodeAuthRqst, request names another group. groupID="
                              << info.m_groupID << ",own=" << m_group->GetGroupInfo().m_groupID);
        return KW_ERROR_OUT_OF_MEMORY;
    }
    if (!m_group.Get()) {
        CSDGroup* found = NULL;
        int ret = server ? server->FindGroup(info, found, FALSE) : KW_ERROR_NOT_FOUND;
        if (KW_FAILED(ret) || !found) {
            if (found)
                found->ReleaseReference();
            found = NULL;
            // Whether a peer may bring a new group into being is up to the server; where
            // CreateGroupForPeer fails, an unknown group means refusal.
            ret = server ? server->CreateGroupForPeer(info, found) : KW_ERROR_NOT_IMPLEMENTED;
        }
        if (KW_FAILED(ret) || !found) {
            if (found)
                found->ReleaseReference();
            KW_ASSERTE(KW_SUCCEEDED(ret) && m_group.Get());
            return KW_ERROR_OUT_OF_MEMORY;
        }
        // The group arrives with a reference for this caller. m_group takes its own first, and
        // only then is that one released; the other way round the group could vanish in between.
        m_group = found;
        found->ReleaseReference();
    }

    m_nodeID = aPdu->GetNodeID();
    m_bP2P = aPdu->IsSupportP2P();
    SetAddress(aPdu->GetLocalAddress());
    SetAuthed(TRUE);

    // SendPdu can end in a lost connection and Destory, which clears m_group; the local pointer
    // keeps the group usable for the calls that follow.
    CKwAutoPtr<CSDGroup> group(m_group);
    group->SetGroupInfo(info);
    CSDNodeAuthRspn rspn(group->GetNodeID(), info.m_groupID, 0, TransportAddress());
    // Queued before OnUserJoin, and commands leave in order, so the peer sees the answer ahead of
    // any command the group sends on the join. A peer running this class refuses other units until
    // it has handled the answer.
    SendPdu(&rspn);
    group->OnUserJoin(this);
    return KW_OK;
}

int CSDUser::HandleNodeAuthRspn(CSDNodeAuthRspn* aPdu)
{
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    // Only the answer to this node's own request counts.
    if (m_status != USER_STATUS_AUTHING) {
        KW_WARNING_TRACE_THIS("CSDUser::HandleNodeAuthRspn, answer without request. m_nodeID="
                              << aPdu->GetNodeID() << ",status=" << m_status);
        return KW_ERROR_NOT_CONNECTED;
    }
    if (aPdu->GetResult() != 0) {
        KW_WARNING_TRACE_THIS("CSDUser::HandleNodeAuthRspn, m_nodeID=" << aPdu->GetNodeID()
                                                                       << ",result=" << aPdu->GetResult());
        SetAuthed(FALSE);
        // The peer's own result code is passed on, and Dispatch destroys the user if KW_FAILED
        // holds for it.
        return aPdu->GetResult();
    }
    CSDServer* server = CSDServer::GetLocal();
    KW_INFO_TRACE_THIS("CSDUser::HandleNodeAuthRspn, m_nodeID="
                       << aPdu->GetNodeID() << ",extIP=" << aPdu->GetExternalAddress().strIP
                       << ",innIP=" << (server ? server->GetListenAddress().strIP : ""));
    m_nodeID = aPdu->GetNodeID();
    SetExtIP(IpOfText(aPdu->GetExternalAddress().strIP));
    SetAuthed(TRUE);
    return KW_OK;
}

// Holds a reference for as long as this object lives, so a user that owned its own CSharedClient
// would keep itself alive.
CSharedClient::CSharedClient(CSDUser* aUser) : m_user(aUser)
{
    KW_INFO_TRACE_THIS("CSharedClient::CSharedClient, user=" << (const void*)aUser);
}

CSharedClient::~CSharedClient()
{
    KW_INFO_TRACE_THIS("CSharedClient::~CSharedClient, ");
    m_user = NULL;
}

int CSharedClient::AuthentUser()
{
    if (!(m_user.Get() && m_user->GetGroup() && CSDUser::USER_STATUS_CONNECTED == m_user->GetStatus())) {
        KW_ASSERTE(m_user.Get() && m_user->m_group.Get() && CSDUser::USER_STATUS_CONNECTED == m_user->m_status);
        return KW_ERROR_NOT_CONNECTED;
    }
    CSDGroup* group = m_user->GetGroup();
    CSDServer* server = CSDServer::GetLocal();
    // Without a local server the request carries an empty address and the fixed capability of 150.
    const TransportAddress local = server ? server->GetListenAddress() : TransportAddress();
    KW_INFO_TRACE_THIS("CSharedClient::AuthentUser, addr=" << local.strIP << ":" << local.nPort
                                                           << ",isp2p=" << group->GetGroupInfo().m_p2p
                                                           << ",nodeid=" << group->GetNodeID());
    // Set before sending, because HandleNodeAuthRspn accepts an answer only in this status; one
    // delivered from inside SendPdu would otherwise be refused.
    m_user->SetStatus(CSDUser::USER_STATUS_AUTHING);
    CSDNodeAuthRqst rqst(group->GetNodeID(), group->GetGroupInfo(), local,
                         server ? server->GetCapability() : kCapabilityWithoutServer);
    return m_user->SendPdu(&rqst);
}

int CSharedClient::SendDataPush(DWORD aFileHandle, DWORD aBlockID, DWORD aBlockLen, DWORD aPosition,
                                CKwMessageBlock& aData)
{
    if (!(m_user.Get() && m_user->GetGroup() && CSDUser::USER_STATUS_AUTHED == m_user->GetStatus())) {
        KW_ASSERTE(m_user.Get() && m_user->m_group.Get() && CSDUser::USER_STATUS_AUTHED == m_user->m_status);
        return KW_ERROR_NOT_CONNECTED;
    }
    // Allocated on the heap, unlike the request in AuthentUser: SendPdu keeps a data unit by
    // reference and encodes it later, when a stack object would be gone.
    CSDDataPush* push = new (std::nothrow)
        CSDDataPush(m_user->GetGroup()->GetNodeID(), aFileHandle, aBlockID, aBlockLen, aPosition, aData);
    if (!push)
        return KW_ERROR_OUT_OF_MEMORY;
    // This reference spans the SendPdu call. If the unit is queued, the queue holds its own and
    // the release below leaves it alive; if it is refused, the release frees it.
    push->AddReference();
    int ret = m_user->SendPdu(push);
    push->ReleaseReference();
    return ret;
}

int CSharedClient::SendDataPushAbort(DWORD aFileHandle, DWORD aBlockID, int aReason)
{
    (void)aFileHandle;
    (void)aBlockID;
    (void)aReason;
    KW_ASSERTE(FALSE);
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CSharedClient::SendFileInfoUpdate(const SDFileInfoList& aFiles)
{
    (void)aFiles;
    KW_ASSERTE(FALSE);
    return KW_ERROR_NOT_IMPLEMENTED;
}
