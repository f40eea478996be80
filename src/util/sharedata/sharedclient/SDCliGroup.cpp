// The client group itself: construction and tear-down, the server connection and its restoration after an
// authentication, the peers made from holder addresses and their time-out.
#include "SDCliGroup.h"

#include <cstdio>
#include <cstring>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwNetworkError.h"
#include "KwPlatformWinsock.h"
#include "SDCliSvrImitate.h"
#include "SDCliUser.h"

CSDCliGroup::CSDCliGroup(const CSDGroupInfo& aInfo, ISDGroupSink* aSink)
    : m_groupSink(aSink), m_fileServiceSink(NULL), m_last_handle(0), m_sendingshare(FALSE)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::CSDCliGroup, type=" << aInfo.m_type << ",groupID=" << aInfo.m_groupID
                                                         << ",sink=" << (const void*)aSink);
    // Set directly: the service puts the group into the server's table itself.
    m_gpInfo = aInfo;
    m_bInfoSet = TRUE;
}

CSDCliGroup::~CSDCliGroup()
{
    KW_INFO_TRACE_THIS("CSDCliGroup::~CSDCliGroup, type=" << m_gpInfo.m_type << ",groupID=" << m_gpInfo.m_groupID);
    m_p2ppulls.clear();
    m_blockRetrieves.clear();
    m_file2pullsvrnm.clear();
    m_p2pusers.clear();
    m_shares.clear();
    m_sdsvrImitate = NULL;
}

void CSDCliGroup::SetNodeID(const CQuenSID& aNodeID)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::SetNodeID, nodeId=" << aNodeID);
    // Connect2SDServer copies this id into the server peer's address item, so it has to be set
    // before connecting.
    m_nodeID = aNodeID;
    m_sdsvrID = SDServerNodeID;
}

int CSDCliGroup::Connect2SDServer(const TransportAddress& aServer)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::Connect2SDServer, addr=" << aServer.strIP << ":" << aServer.nPort);
    if (m_sdsvrImitate.Get()) {
        KW_ASSERTE(!m_sdsvrImitate.Get());
        return KW_ERROR_NOT_CONNECTED;
    }
    SDDataAddressItem item;
    static_cast<TransportAddress&>(item) = aServer;
    item.m_authed = FALSE;
    item.m_nodeID = m_nodeID;
    m_sdsvrImitate = new CSDCliSvrImitate(this, item);
    return KW_OK;
}

int CSDCliGroup::RegisterSDServer(ISDOnSend* aChannel)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::RegisterSDServer, onsend=" << (const void*)aChannel);
    if (!aChannel) {
        if (m_sdsvrImitate.Get()) {
            // The local reference keeps the peer alive while the member is emptied first; whatever
            // Destory calls back into finds no server.
            CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
            m_sdsvrImitate = NULL;
            server->Destory();
        }
        // Every requester is answered: the bytes of a complete block, length 0 for the others.
        std::list<CKwComAutoPtr<CliRetrieve>> retrieves;
        // Gathered in a list of their own because the confirmation calls the sink, which may
        // change the table. The retrieves are not erased here: they stay with no requesters left,
        // and RestoreNode sets those being pulled from the server back to waiting after the next
        // authentication.
        for (auto& entry : m_blockRetrieves)
            retrieves.push_back(entry.second);
        for (CKwComAutoPtr<CliRetrieve>& retrieve : retrieves)
            RetrieveBlockConfirm(retrieve.Get());
        return KW_OK;
    }
    if (m_sdsvrImitate.Get()) {
        KW_ASSERTE(!m_sdsvrImitate.Get());
        return KW_ERROR_NOT_CONNECTED;
    }
    // The member is set before the request goes out, so an answer that arrives during AuthentUser
    // finds the peer. It stays set when the request fails; a new attempt needs a detach with NULL
    // first.
    m_sdsvrImitate = new CSDCliSvrImitate(this, aChannel);
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    return server->AuthentUser();
}

void CSDCliGroup::OnSDServerData(CKwMessageBlock& aData)
{
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    // Handling the data can reach the sink, which may detach the server; this reference keeps the
    // peer alive until OnReceive returns.
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    server->OnReceive(aData, NULL, NULL);
}

void CSDCliGroup::OnServerAuthentic(int aResult)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::OnServerAuthentic, group=" << m_gpInfo.m_groupID << ", aResult=" << aResult);
    // The sink may let go of the group in its callback, and RestoreNode still needs the members
    // afterwards.
    CKwAutoPtr<CSDGroup> self(this);
    if (m_groupSink)
        m_groupSink->OnSDServerConnection(m_gpInfo.m_groupID, aResult);
    if (aResult == 0)
        RestoreNode();
}

// Brings a freshly authenticated server up to date: which complete blocks this node holds, then
// the interrupted push, then the interrupted pulls. Pulls from peers are left running, as they do
// not depend on the server connection.
void CSDCliGroup::RestoreNode()
{
    KW_INFO_TRACE_THIS("CSDCliGroup::RestoreNode, files=" << m_h2f.size());
    KW_ASSERTE(m_sdsvrImitate.Get());
    const std::map<DWORD, FMFileID> files = m_h2f;
    for (const auto& entry : files)
        NotifyFileOwn(entry.second, entry.first, TRUE);
    // The push that was in flight was never confirmed, so it goes back to the head of the queue
    // and keeps its turn. A zero handle or block id means there was none. The slot is emptied
    // before the queue is started again, as only one push runs at a time.
    if (m_sendingshare && m_sendingblock.fileHandle != 0 && m_sendingblock.blockID != 0)
        m_shares.push_front(m_sendingblock);
    m_sendingblock = CShareItem();
    m_sendingshare = FALSE;
    OnTimer_ShareBlock();
    for (auto& entry : m_blockRetrieves)
        entry.second->RestoreWaiting();
    // RestoreWaiting leaves the counters alone, so they are zeroed here for every file. Both steps
    // belong together: with o at 2 and only the statuses reset, no pull of that class could start
    // again; with only the counters reset, a late status change would take a slot from a newer
    // pull.
    for (auto& entry : m_file2pullsvrnm)
        entry.second = CliPullCounters();
}

void CSDCliGroup::NotifyFileOwn(const FMFileID& aFileID, DWORD aFileHandle, BOOL aOwn)
{
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    std::list<DWORD> complete;
    // A copy: the store's list may change under a send.
    const FMBlockList blocks = IFileStore::Instance()->GetBlockList(aFileID);
    for (const CKwComAutoPtr<IFMBlock>& block : blocks)
        if (block.Get() && block->IsComplete())
            complete.push_back(block->GetBlockID());
    // Blocks still incomplete are not announced, and a file without complete blocks causes no
    // message.
    if (!complete.empty())
        m_sdsvrImitate->SendDataOwnnNotify(aFileHandle, complete, aOwn);
}

void CSDCliGroup::Stopp2pService()
{
    if (!m_sdsvrImitate.Get()) {
        KW_ASSERTE(m_sdsvrImitate.Get());
        return;
    }
    KW_INFO_TRACE_THIS("CSDCliGroup::Stopp2pService, ");
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    // The server is told before the peers are dropped. The server peer stays, since the group
    // still shares and retrieves through it.
    server->SendNodeInfoUpdate(server.Get(), KW_ERROR_NOT_AVAILABLE);
    for (auto it = m_users.begin(); it != m_users.end();) {
        if (static_cast<CSDUser*>(it->second.Get()) == static_cast<CSDUser*>(server.Get())) {
            ++it;
            continue;
        }
        // The entry leaves the table before Destory runs, so a removal made by the peer itself
        // cannot invalidate the iterator; the local reference keeps the peer alive until then.
        CKwAutoPtr<CSDUser> user(it->second);
        it = m_users.erase(it);
        if (user.Get())
            user->Destory();
    }
}

// Packs address and port into one number: ip 0x0100000A with port 443 (0x01BB) gives
// 0x0100000A01BB. An empty text counts as ip 0 and passes even with aCheck. Without aCheck the
// result is TRUE for every text, and one that cannot be parsed gets ip 0xFFFFFFFF.
BOOL CSDCliGroup::HolderKey(const TransportAddress& aAddr, ULONGLONG& aKey, BOOL aCheck)
{
    DWORD ip = 0;
    if (!aAddr.strIP.empty()) {
        ip = (DWORD)inet_addr(aAddr.strIP.c_str());
        // inet_addr returns 0xFFFFFFFF both for an error and for the broadcast address, so the
        // text itself has to tell them apart.
        if (aCheck && ip == 0xFFFFFFFFu && aAddr.strIP != "255.255.255.255")
            return FALSE;
    }
    aKey = ((ULONGLONG)ip << 16) | aAddr.nPort;
    return TRUE;
}

void CSDCliGroup::GetP2PUserByAddr(const SDDataAddressItem& aAddr, CKwAutoPtr<CSDCliUser>& aUser)
{
    ULONGLONG key = 0;
    if (!HolderKey(aAddr, key, TRUE)) {
        KW_ERROR_TRACE_THIS("CSDCliGroup::GetP2PUserByAddr, IpTo4Bytes failed! addr=" << aAddr.strIP);
        return;
    }
    auto found = m_p2pusers.find(key);
    // One peer per address and port: later blocks from the same holder share its connection. On a
    // bad address the function returns above without touching aUser, so the caller must pass an
    // empty pointer and test it.
    if (found != m_p2pusers.end()) {
        aUser = found->second;
        return;
    }
    CKwAutoPtr<CSDCliUser> user(new CSDCliUser(this, aAddr));
    // The table's reference lasts until OnUserLeav or Destory removes the entry.
    m_p2pusers[key] = user;
    user->SetP2P(TRUE);
    aUser = user;
}

void CSDCliGroup::OnUserBehindWall(CSDCliUser* aUser)
{
    if (!(m_sdsvrImitate.Get() && aUser)) {
        KW_ASSERTE(m_sdsvrImitate.Get() && aUser);
        return;
    }
    KW_INFO_TRACE_THIS("CSDCliGroup::OnUserBehindWall, user=" << aUser->GetNodeID()
                                                              << ", IP=" << aUser->GetAddress().strIP);
    m_sdsvrImitate->SendNodeInfoUpdate(aUser, KW_ERROR_NETWORK_ABORTED);
}

void CSDCliGroup::OnUserJoin(CSDUser* aUser)
{
    KW_INFO_TRACE_THIS("CSDCliGroup::OnUserJoin, userID=" << (aUser ? aUser->GetNodeID() : CQuenSID()));
    CSDGroup::OnUserJoin(aUser);
}

void CSDCliGroup::OnUserLeav(CSDUser* aUser)
{
    KW_ASSERTE_RETURN_VOID(aUser);
    KW_INFO_TRACE_THIS("CSDCliGroup::OnUserLeav, userID=" << aUser->GetNodeID());
    ULONGLONG key = 0;
    // Unchecked, so the key is set whatever the address text is; the comparison of the pointers
    // below decides whether the entry belongs to this user.
    HolderKey(aUser->GetAddress(), key, FALSE);
    auto found = m_p2pusers.find(key);
    // Only the entry of this very user goes; another peer at that address stays.
    if (found != m_p2pusers.end() && static_cast<CSDUser*>(found->second.Get()) == aUser)
        m_p2pusers.erase(found);
    // A holder that never connected has no sender and was never a member.
    if (aUser->GetSource())
        CSDGroup::OnUserLeav(aUser);
}

void CSDCliGroup::OnTimer(DWORD aElapsedMs)
{
    (void)aElapsedMs;
    // Both steps can run callbacks that drop the last outside reference to the group; this one
    // holds it until the tick is over.
    CKwAutoPtr<CSDGroup> self(this);
    OnTimer_Retrieve();
    OnTimer_Useristimeout();
}

// Looks for the first holder that has timed out and destroys it. With three silent holders the
// third one goes at the third tick.
void CSDCliGroup::OnTimer_Useristimeout()
{
    for (auto& entry : m_p2pusers) {
        CKwAutoPtr<CSDCliUser> user(entry.second);
        if (user.Get() && user->IsTimeout()) {
            KW_INFO_TRACE_THIS("CSDCliGroup::OnTimer_Useristimeout, user=" << (const void*)user.Get());
            // The walk ends here: the user's leaving changes the table.
            user->Destory();
            return;
        }
    }
}

void CSDCliGroup::Destory()
{
    KW_INFO_TRACE_THIS("CSDCliGroup::Destory, ");
    // Tearing down the peers can release their references to the group, so it holds itself until
    // the base class is done.
    CKwAutoPtr<CSDGroup> self(this);
    CKwAutoPtr<CSDCliSvrImitate> server(m_sdsvrImitate);
    // The server and both sinks are cleared before anything is destroyed, so that callbacks during
    // the tear-down reach neither. Pending requesters therefore get no confirmation here, unlike
    // when RegisterSDServer detaches the server.
    m_sdsvrImitate = NULL;
    m_groupSink = NULL;
    m_fileServiceSink = NULL;
    m_shares.clear();
    m_sendingshare = FALSE;
    m_p2ppulls.clear();
    m_blockRetrieves.clear();
    m_file2pullsvrnm.clear();
    // Holders still connecting are no members yet: they go here, with the server peer, or they would keep
    // themselves (and this group) alive.
    std::list<CKwAutoPtr<CSDCliUser>> holders;
    for (auto& entry : m_p2pusers)
        holders.push_back(entry.second);
    // Emptied before the holders are destroyed: OnUserLeav then finds no entry to erase, and the
    // walk goes over a list that nobody else changes.
    m_p2pusers.clear();
    for (CKwAutoPtr<CSDCliUser>& holder : holders)
        holder->Destory();
    if (server.Get())
        server->Destory();
    CSDGroup::Destory();
}

CKwString CSDCliGroup::GetStatisticsTraceInfo()
{
    char buf[512];
    memset(buf, 0, sizeof(buf));
    // Text beyond 511 characters is cut; the result stays terminated.
    snprintf(buf, sizeof(buf), " %s [p2p user=%d] [share=%d] [retrieve=%d p2ppull=%d] ",
             CSDGroup::GetStatisticsTraceInfo().c_str(), (int)m_p2pusers.size(), (int)m_shares.size(),
             (int)m_blockRetrieves.size(), (int)m_p2ppulls.size());
    return buf;
}
