/*
 * Connects to another node, authenticates with it and asks it for file blocks. ConnectUser starts
 * the attempt and OnConnectIndication receives its outcome; on success the peer joins the group
 * and authentication begins. Retrieves wait in m_retrieves until either authentication handler
 * reaches OnAuthenticated, which requests them; later ones are requested at once. A peer can
 * answer with the addresses of other holders instead of data, and these are entered as owners of
 * the block. Destory reports the retrieves still listed to the group as failed.
 */
#include "SDCliUser.h"

#include "KwConnectionManager.h"
#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwTimeValue.h"
#include "SDCliGroup.h"
#include "SDServer.h"
#include "SDSimpleOnSend.h"

// Counts live objects, subclasses included: each constructor adds one and the destructor takes one
// off. A constructor added later must do the same.
WORD CSDCliUser::s_alive = 0;

namespace {

// Connection-type words of the candidates toward a peer.
const DWORD kWordTcp = 0x30000001;
const DWORD kWordTcpTunnel = 0x30008000;
const DWORD kWordUdp = 0x30000002;
const DWORD kWordRudp = 0x4000002;

} // namespace

CSDCliUser::CSDCliUser(IKwTransport* aTrpt) : CSDUser(aTrpt), CSharedClient(this)
{
    ++s_alive;
    KW_INFO_TRACE_THIS("CSDCliUser::CSDCliUser, aTrpt=" << (const void*)aTrpt);
}

CSDCliUser::CSDCliUser(ISDOnSend* aSend) : CSDUser(aSend), CSharedClient(this)
{
    ++s_alive;
    KW_INFO_TRACE_THIS("CSDCliUser::CSDCliUser, onsend=" << (const void*)aSend);
}

// ConnectUser comes last because it hands this object to the connector, and the indication needs
// the address and both group pointers.
CSDCliUser::CSDCliUser(CSDCliGroup* aGroup, const SDDataAddressItem& aPeerAddr) : CSharedClient(this)
{
    ++s_alive;
    KW_INFO_TRACE_THIS("CSDCliUser::CSDCliUser, peerAddr=" << aPeerAddr.strIP);
    m_addr = static_cast<const TransportAddress&>(aPeerAddr);
    // The item's authenticated flag is what the server knows of the holder; this node trusts the holder only once
    // it answered this node's own request, so the flag does not open the gate of the receive path.
    m_nodeID = aPeerAddr.m_nodeID;
    // Kept beside m_nodeID for HandleNodeAuthRspn, which compares the answering node with it; 0
    // means that any node may answer.
    m_expectedNode = aPeerAddr.m_nodeID;
    m_cligroup = aGroup;
    m_group = aGroup;
    ConnectUser();
}

CSDCliUser::~CSDCliUser()
{
    KW_INFO_TRACE_THIS("CSDCliUser::~CSDCliUser, ");
    --s_alive;
    m_retrieves.clear();
    m_cligroup = NULL;
    m_connector = NULL;
}

// KW_OK means only that the attempt has started; the outcome arrives in OnConnectIndication. The
// switch picks the last candidate: TCP adds one and leaves the tunnel for the common call below,
// so it has two, while UDP and RUDP have one.
int CSDCliUser::ConnectUser()
{
    m_connector = NULL;
    IKwDetectionConnector* raw = NULL;
    int ret = CKwConnectionManager::Instance()->CreateDetectionConnectionClient(raw);
    if (KW_FAILED(ret) || !raw) {
        KW_ASSERTE(KW_SUCCEEDED(ret));
        return KW_FAILED(ret) ? ret : KW_ERROR_OUT_OF_MEMORY;
    }
    m_connector.ParaOut() = raw;
    CKwTimeValue timeout(SD_CONNECT_TIMEOUT_S, 0L);
    CKwInetAddr peer(m_addr.strIP.c_str(), m_addr.nPort);
    DWORD last = 0;
    switch (m_addr.nTransportType) {
    case TRANSPORT_TYPE_TCP:
        m_connector->AddConnection(kWordTcp, peer, &timeout);
        last = kWordTcpTunnel;
        break;
    case TRANSPORT_TYPE_UDP:
        last = kWordUdp;
        break;
    case TRANSPORT_TYPE_RUDP:
        last = kWordRudp;
        break;
    default:
        KW_WARNING_TRACE_THIS("CSDCliUser::ConnectUser, not support protocol type! type=" << m_addr.nTransportType);
        m_connector = NULL;
        return KW_ERROR_FAILURE;
    }
    // Set before the attempt begins, so that a callback or Destory sees a connection in progress;
    // Destory cancels the connector only in this state.
    m_status = USER_STATUS_CONNECTING;
    m_connector->AddConnection(last, peer, &timeout);
    m_connector->AsycConnectAll(this, &timeout, 0, NULL);
    return KW_OK;
}

void CSDCliUser::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    KW_ASSERTE(m_cligroup.Get() && m_group.Get());
    CKwAutoPtr<CSDUser> self(this);
    if (KW_SUCCEEDED(aReason) && aTrpt) {
        // A failed Open overwrites aReason, so the test below fails and control runs on into the
        // same path as a failed connection.
        aReason = aTrpt->Open(this);
        if (KW_FAILED(aReason)) {
            // Not opened, the connection is of no use: as if it had failed.
            KW_ERROR_TRACE_THIS("CSDCliUser::OnConnectIndication, can't open the connection. rv=" << aReason);
            aTrpt->Disconnect(aReason);
        }
    }
    if (KW_SUCCEEDED(aReason) && aTrpt) {
        // The sender must be in place before the join and the authentication request, both of
        // which may send through it.
        CKwAutoPtr<ISDOnSend> send(new CSimpleOnSend(aTrpt));
        SetOnSend(send.Get());
        if (m_group.Get())
            m_group->OnUserJoin(this);
        AuthentUser();
        return;
    }
    KW_WARNING_TRACE_THIS("CSDCliUser::OnConnectIndication, aReason=" << aReason);
    if (m_bP2P && m_cligroup.Get())
        m_cligroup->OnUserBehindWall(this);
    Destory();
}

void CSDCliUser::OnAuthenticated()
{
    m_bP2P = TRUE;
    // A copy: a request that fails may let the user go.
    std::list<CKwComAutoPtr<CliRetrieve>> pending = m_retrieves;
    for (CKwComAutoPtr<CliRetrieve>& retrieve : pending)
        RequestRetrieve(retrieve.Get());
}

int CSDCliUser::HandleNodeAuthRqst(CSDNodeAuthRqst* aPdu)
{
    KW_INFO_TRACE_THIS("CSDCliUser::HandleNodeAuthRqst, m_retrieves=" << m_retrieves.size());
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    int ret = CSDUser::HandleNodeAuthRqst(aPdu);
    if (KW_FAILED(ret))
        return ret;
    OnAuthenticated();
    return KW_OK;
}

// A successful answer from a node other than m_expectedNode is refused before the base handler
// runs: expecting 5, an answer with result 0 from 6 gives KW_ERROR_NOT_CONNECTED, and the waiting
// retrieves are not requested. An answer with another result goes to the base whoever sent it.
int CSDCliUser::HandleNodeAuthRspn(CSDNodeAuthRspn* aPdu)
{
    KW_INFO_TRACE_THIS("CSDCliUser::HandleNodeAuthRspn, m_retrieves=" << m_retrieves.size());
    KW_ASSERTE_RETURN(aPdu, KW_ERROR_INVALID_ARG);
    // The holder the server named must be the one that answers.
    if (m_expectedNode != 0 && aPdu->GetResult() == 0 && aPdu->GetNodeID() != m_expectedNode) {
        KW_WARNING_TRACE_THIS("CSDCliUser::HandleNodeAuthRspn, answer from another node. nodeID="
                              << aPdu->GetNodeID() << ",expected=" << m_expectedNode);
        return KW_ERROR_NOT_CONNECTED;
    }
    int ret = CSDUser::HandleNodeAuthRspn(aPdu);
    if (KW_FAILED(ret))
        return ret;
    OnAuthenticated();
    return KW_OK;
}

// The peer names other holders in place of sending the block. Each usable address is turned into a
// peer of the group and marked as an owner, and only then is the group told, so the owners are
// known by the time it reacts.
int CSDCliUser::HandleDataInfoNotify(CSDDataInfoNotify* aPdu)
{
    KW_ASSERTE_RETURN(aPdu && m_group.Get(), KW_ERROR_INVALID_ARG);
    const DWORD handle = aPdu->GetFileHandle();
    const DWORD blockID = aPdu->GetBlockID();
    KW_INFO_TRACE_THIS("CSDUser::HandleDataInfoNotify, fileID=" << handle << ",blockID=" << blockID
                                                                << ",addrNum=" << aPdu->GetAddressNum());
    IFMBlock* raw = NULL;
    int ret = IFileStore::Instance()->GetFileBlock(raw, GetFileID(handle), blockID, FALSE);
    CKwComAutoPtr<IFMBlock> block;
    block.ParaOut() = raw;
    if (KW_FAILED(ret) || !block.Get()) {
        KW_WARNING_TRACE_THIS("CSDCliUser::HandleDataInfoNotify, GetFileBlock failed: "
                              << ret << " fileHandle=" << handle << ", blockID=" << blockID);
        return ret;
    }
    // The answer ends this pull: no piece of it is taken any more.
    m_openPulls.erase(std::make_pair(handle, blockID));
    TransportAddress local;
    if (CSDServer::GetLocal())
        local = CSDServer::GetLocal()->GetListenAddress();
    SDDataAddressItem* items = aPdu->GetAddressInfo();
    for (WORD i = 0; items && i < aPdu->GetAddressNum(); ++i) {
        const SDDataAddressItem& item = items[i];
        // Only this node's own listener is itself: participants on one host share the address, not the port.
        if (item.strIP.empty() || (item.strIP == local.strIP && item.nPort == local.nPort) || !m_cligroup.Get())
            continue;
        CKwAutoPtr<CSDCliUser> holder;
        m_cligroup->GetP2PUserByAddr(item, holder);
        if (!holder.Get())
            continue;
        holder->AddFile(handle);
        block->SetOwner(holder.Get(), TRUE);
    }
    CKwAutoPtr<CSDGroup> group(m_group);
    // KW_ERROR_WOULD_BLOCK sets this apart from a lost peer, for which Destory reports
    // KW_ERROR_FAILURE.
    group->OnDataPullResult(block.Get(), KW_ERROR_WOULD_BLOCK, this);
    return KW_OK;
}

// Listed first and then requested if the peer is ready; if not, OnAuthenticated sends the request.
// The entry stays listed after the request until DropRetrieve or Destory removes it, and KW_OK
// does not say that a request went out.
int CSDCliUser::RetrieveaBlock(CliRetrieve* aRetrieve)
{
    KW_ASSERTE_RETURN(aRetrieve, KW_ERROR_INVALID_ARG);
    KW_INFO_TRACE_THIS("CSDCliUser::RetrieveaBlock, sdp2p requ, blockId="
                       << (aRetrieve->GetFMBlock() ? aRetrieve->GetFMBlock()->GetBlockID() : 0));
    m_retrieves.push_back(CKwComAutoPtr<CliRetrieve>(aRetrieve));
    if (m_bSendable && IsAuthed())
        RequestRetrieve(aRetrieve);
    return KW_OK;
}

int CSDCliUser::RequestRetrieve(CliRetrieve* aRetrieve)
{
    KW_ASSERTE_RETURN(aRetrieve && aRetrieve->GetFMBlock(), KW_ERROR_INVALID_ARG);
    if (!(m_group.Get() && USER_STATUS_AUTHED == m_status)) {
        KW_ASSERTE(m_group.Get() && USER_STATUS_AUTHED == m_status);
        return KW_ERROR_NOT_CONNECTED;
    }
    IFMBlock* block = aRetrieve->GetFMBlock();
    return SendDataPullRqst(GetFileHandle(block->GetFileID()), block->GetBlockID(), (DWORD)aRetrieve->GetPriority());
}

void CSDCliUser::DropRetrieve(CliRetrieve* aRetrieve, BOOL aAbort)
{
    KW_ASSERTE_RETURN_VOID(aRetrieve);
    // The list may hold the last reference, and aRetrieve is still read after its entry is
    // removed.
    CKwComAutoPtr<CliRetrieve> hold(aRetrieve);
    m_retrieves.remove_if([aRetrieve](const CKwComAutoPtr<CliRetrieve>& aEntry) { return aEntry.Get() == aRetrieve; });
    IFMBlock* block = aRetrieve->GetFMBlock();
    if (!aAbort || !m_bSendable || !block)
        return;
    const DWORD handle = GetFileHandle(block->GetFileID());
    m_openPulls.erase(std::make_pair(handle, block->GetBlockID()));
    CSDDataPullAbort abort(m_group.Get() ? m_group->GetNodeID() : CQuenSID(), handle, block->GetBlockID(), FALSE);
    int ret = SendPdu(&abort);
    KW_ASSERTE(KW_SUCCEEDED(ret));
}

void CSDCliUser::Destory()
{
    if (m_status == USER_STATUS_DESTROYING)
        return;
    CKwAutoPtr<CSDUser> self(this);
    KW_INFO_TRACE_THIS("CSDCliUser::Destory, m_retrieves=" << m_retrieves.size());
    if (m_status == USER_STATUS_CONNECTING && m_connector.Get())
        m_connector->CancelConnect();
    if (m_cligroup.Get()) {
        CKwAutoPtr<CSDCliGroup> group(m_cligroup);
        // Each entry is popped before the group is told, and the list is looked at afresh each
        // round, because the group may call back and change it. The local pointer keeps the
        // retrieve alive once it is off the list.
        while (!m_retrieves.empty()) {
            CKwComAutoPtr<CliRetrieve> retrieve = m_retrieves.front();
            m_retrieves.pop_front();
            group->OnDataPullResult(retrieve->GetFMBlock(), KW_ERROR_FAILURE, this);
        }
        m_cligroup = NULL;
    }
    m_user = NULL;
    CSDUser::Destory();
}
