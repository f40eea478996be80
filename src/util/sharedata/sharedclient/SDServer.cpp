/*
 * Accepts peers, parks them until they belong to a group, and keeps the group table. An accepted
 * transport enters through OnConnectIndication, becomes a user through CreateUser and waits in
 * m_tmpUsers until it is removed, forgotten or timed out. Groups are looked up by id, and a
 * successful lookup hands out a reference that the caller must release. Since destroying a user or
 * group can call back here, entries leave their container first or a held copy is walked.
 */
#include "SDServer.h"

#include <cstdio>
#include <new>

#include "KwConnectionManager.h"
#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "NodeCapability.h"
#include "SDGroup.h"
#include "SDPduBase.h"
#include "SDUser.h"

CSDServer* CSDServer::s_local = NULL;

// Listening word: package connection with keep-alive over a package listener on TCP.
static const DWORD kListenType = 0x32000001;

CSDServer::CSDServer() : m_bStarted(FALSE), m_capability(NULL)
{
    KW_INFO_TRACE_THIS("CSDServer::CSDServer");
    s_local = this;
}

CSDServer::~CSDServer()
{
    KW_INFO_TRACE_THIS("CSDServer::~CSDServer");
    // s_local still names this server while StopAll runs, so users and groups being destroyed can
    // reach it through GetLocal().
    StopAll();
    m_tmpUsers.clear();
    m_acceptor = NULL;
    m_listenAddr = TransportAddress();
    // A server constructed later has taken the pointer over; then it must stay as it is.
    if (s_local == this)
        s_local = NULL;
}

CSDServer* CSDServer::GetLocal()
{
    return s_local;
}

CNodeCapability* CSDServer::MakeNodeCapability()
{
    return new (std::nothrow) CNodeCapability();
}

int CSDServer::Start(const TransportAddress& aAddr)
{
    KW_INFO_TRACE_THIS("CSDServer::Start, addr=" << aAddr.strIP << ":" << aAddr.nPort);
    KW_ASSERTE_RETURN(aAddr.nPort && !aAddr.strIP.empty(), KW_ERROR_INVALID_ARG);
    const TransportAddress addr = aAddr; // aAddr may be this server's own listening address
    // A restart drops the old acceptor, sampler and temporary users but leaves the groups in the
    // table. A failure further down therefore does not bring the earlier listener back.
    Stopp();

    m_capability = MakeNodeCapability();
    KW_ASSERTE_RETURN(m_capability, KW_ERROR_OUT_OF_MEMORY);
    // A sampler that fails to start is only logged. The object stays, and GetCapability goes on
    // reading its fields.
    if (!m_capability->Start())
        KW_WARNING_TRACE_THIS("CSDServer::Start, init NodeCapability failed!");

    m_listenAddr = addr;
    m_listenAddr.nTransportType = TRANSPORT_TYPE_TCP;

    m_acceptor = NULL;
    IKwAcceptor* acceptor = NULL;
    int ret = CKwConnectionManager::Instance()->CreateConnectionServer(kListenType, acceptor);
    if (KW_FAILED(ret) || !acceptor) {
        KW_ASSERTE(KW_SUCCEEDED(ret));
        return KW_FAILED(ret) ? ret : KW_ERROR_FAILURE;
    }
    m_acceptor.ParaOut() = acceptor;
    // Set before any port is tried: if all of them fail, Stopp still stops and releases the
    // acceptor.
    m_bStarted = TRUE;

    std::vector<WORD> ports = {443, 80};
    for (WORD p = 1024; p <= 1499; ++p)
        ports.push_back(p);
    // The first port that listens wins: with 443 taken and 80 free, m_listenAddr ends with port
    // 80. When none of the 478 candidates works, it keeps the port passed in aAddr.
    for (WORD port : ports) {
        CKwInetAddr listen(m_listenAddr.strIP.c_str(), port);
        if (KW_SUCCEEDED(m_acceptor->StartListen(this, listen))) {
            m_listenAddr.nPort = port;
            return KW_OK;
        }
    }
    KW_WARNING_TRACE_THIS("CSDServer::Start, start listen failed! ");
    return KW_ERROR_FAILURE;
}

void CSDServer::Stopp()
{
    // Only the acceptor part depends on the started state. The sampler and the temporary users are
    // cleared in any case, so a repeated call does no harm.
    if (m_bStarted && m_acceptor.Get()) {
        m_acceptor->StopListen(0);
        m_acceptor = NULL;
        m_bStarted = FALSE;
    }
    KW_INFO_TRACE_THIS("CSDServer::Stopp, tmp user: " << m_tmpUsers.size());
    delete m_capability;
    m_capability = NULL;
    // Each user is taken off the list before its Destory, so a ForgetTmpUser from inside finds no
    // entry. Reading the front anew each round leaves no iterator that such a call could
    // invalidate.
    while (!m_tmpUsers.empty()) {
        CKwAutoPtr<CSDUser> user = m_tmpUsers.front();
        m_tmpUsers.pop_front();
        if (user.Get())
            user->Destory();
    }
}

void CSDServer::StopAll()
{
    Stopp();
    // Walks a held copy, because a group's Destory may change the table.
    for (CKwAutoPtr<CSDGroup>& group : GetGroups())
        group->Destory();
    m_groups.clear();
}

std::list<CKwAutoPtr<CSDGroup>> CSDServer::GetGroups() const
{
    std::list<CKwAutoPtr<CSDGroup>> groups;
    for (const auto& entry : m_groups)
        if (entry.second.Get())
            groups.push_back(entry.second);
    return groups;
}

int CSDServer::AddGroup(CSDGroup* aGroup)
{
    KW_ASSERTE_RETURN(aGroup, KW_ERROR_INVALID_ARG);
    CSDGroup* found = NULL;
    // The id decides, not the object: adding the same group twice also gives KW_ERROR_FOUND. The
    // reference FindGroup hands out is released before returning.
    if (KW_SUCCEEDED(FindGroup(aGroup->GetGroupInfo(), found, FALSE)) && found) {
        KW_INFO_TRACE_THIS("CSDServer::AddGroup, has finded group. group=" << aGroup->GetGroupInfo().m_groupID);
        found->ReleaseReference();
        return KW_ERROR_FOUND;
    }
    m_groups[aGroup->GetGroupInfo().m_groupID] = aGroup;
    KW_INFO_TRACE_THIS("CSDServer::AddGroup, group=" << aGroup->GetGroupInfo().m_groupID);
    return KW_OK;
}

void CSDServer::RmvGroup(CSDGroup* aGroup)
{
    KW_ASSERTE_RETURN_VOID(aGroup);
    KW_INFO_TRACE_THIS("CSDServer::RmvGroup, group=" << aGroup->GetGroupInfo().m_groupID);
    CSDGroup* found = NULL;
    // Removal goes by id, so the group destroyed is the one in the table. Without an entry nothing
    // is destroyed.
    FindGroup(aGroup->GetGroupInfo(), found, TRUE);
    if (found)
        found->ReleaseReference();
}

int CSDServer::FindGroup(const CSDGroupInfo& aInfo, CSDGroup*& aGroup, BOOL aRemove)
{
    auto it = m_groups.find(aInfo.m_groupID);
    if (it == m_groups.end()) {
        aGroup = NULL;
        KW_INFO_TRACE_THIS("CSDServer::FindGroup, cann't find group! groupID=" << aInfo.m_groupID);
        return KW_ERROR_NOT_FOUND;
    }
    // Keeps the group alive after the erase has dropped the table's reference. The entry goes
    // before Destory, so a lookup from inside no longer finds the group.
    CKwAutoPtr<CSDGroup> group(it->second);
    KW_ASSERTE(group.Get());
    aGroup = group.Get();
    if (aGroup)
        aGroup->AddReference();
    if (aRemove) {
        m_groups.erase(it);
        if (group.Get())
            group->Destory();
    }
    return KW_OK;
}

int CSDServer::RemoveTmpUser(ISDUser* aUser)
{
    KW_ASSERTE_RETURN(aUser, KW_ERROR_INVALID_ARG);
    if (!m_bStarted)
        return KW_OK;
    for (auto it = m_tmpUsers.begin(); it != m_tmpUsers.end(); ++it) {
        // Both sides are compared as ISDUser pointers, since the address of a base part can differ
        // from that of the whole object.
        if (static_cast<ISDUser*>(it->Get()) == aUser) {
            // If the list had the last reference, the user is deleted when held goes out of scope,
            // after the erase and the trace.
            CKwAutoPtr<CSDUser> held(*it);
            m_tmpUsers.erase(it);
            KW_INFO_TRACE_THIS("CSDServer::RemoveTmpUser, user=" << (const void*)aUser);
            return KW_OK;
        }
    }
    KW_INFO_TRACE_THIS("CSDServer::RemoveTmpUser, cann't find user! user=" << (const void*)aUser);
    return KW_ERROR_NOT_FOUND;
}

// Does not look at m_bStarted, unlike RemoveTmpUser: Stopp clears that flag before it destroys the
// users.
void CSDServer::ForgetTmpUser(ISDUser* aUser)
{
    for (auto it = m_tmpUsers.begin(); it != m_tmpUsers.end(); ++it) {
        if (static_cast<ISDUser*>(it->Get()) == aUser) {
            CKwAutoPtr<CSDUser> held(*it);
            m_tmpUsers.erase(it);
            return;
        }
    }
}

void CSDServer::CheckTmpUserTimeout()
{
    for (auto it = m_tmpUsers.begin(); it != m_tmpUsers.end();) {
        CKwAutoPtr<CSDUser> user(*it);
        if (user.Get() && user->IsTimeout()) {
            // The next position is taken before Destory, and this user's entry is already gone, so
            // its own ForgetTmpUser cannot invalidate the iterator.
            it = m_tmpUsers.erase(it);
            user->Destory();
        } else {
            ++it;
        }
    }
}

void CSDServer::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    int ret = aReason;
    if (KW_SUCCEEDED(aReason)) {
        CSDUser* user = NULL;
        ret = CreateUser(aTrpt, user);
        if (KW_SUCCEEDED(ret) && user) {
            KW_INFO_TRACE_THIS("CSDServer::OnConnectIndication, user: " << (const void*)user);
            // The list takes its own reference; the one from CreateUser is then released, leaving
            // the list's to keep the user.
            m_tmpUsers.push_back(CKwAutoPtr<CSDUser>(user));
            user->ReleaseReference();
            return;
        }
        if (user)
            user->ReleaseReference();
        // Success without a user becomes an error code, so the warning below does not report 0.
        if (KW_SUCCEEDED(ret))
            ret = KW_ERROR_OUT_OF_MEMORY;
    }
    KW_WARNING_TRACE_THIS("CSDServer::OnConnectIndication, Connection or CreateUser failed. ret=" << ret);
    if (aTrpt)
        aTrpt->Disconnect(0);
}

int CSDServer::CheckPeerUserCap(WORD aAlive, WORD aMax)
{
    // With aMax 30, a count of 30 passes and the new user makes 31; a count of 31 is refused.
    if (aAlive > aMax) {
        KW_WARNING_TRACE("CSDService::CreateUser, reach max p2p connection. maxp2p=" << aMax);
        return KW_ERROR_NOT_AVAILABLE;
    }
    return KW_OK;
}

DWORD CSDServer::GetCapability()
{
    // A load of 25 on 4 processors gives 75 * 4 = 300, so 400 is returned; without a sampler it is
    // 150.
    DWORD cpu = m_capability ? (DWORD)((100 - m_capability->m_cpuLoad) * m_capability->m_processors) : 50;
    return 100 + cpu;
}

CKwString CSDServer::GetStatisticsTraceInfo()
{
    char buf[64] = {0};
    // c minus d is the number of groups alive in the process. It can exceed grp, since a group out
    // of the table lives on while someone holds it.
    snprintf(buf, sizeof(buf), "[grp=%d c-%d d-%d] [user=%d]", (int)m_groups.size(), CSDGroup::s_group_createcount,
             CSDGroup::s_group_destroycount, (int)m_tmpUsers.size());
    return CKwString(buf) + CSDUser::GetStatisticsTraceInfo() + CSDPduBase::GetStatisticsTraceInfo();
}

void CSDServer::DumpStatisticsInfo()
{
    KW_INFO_TRACE("CSDServer::DumpStatisticsInfo, " << GetStatisticsTraceInfo());
    for (auto& entry : m_groups)
        if (entry.second.Get())
            KW_INFO_TRACE(entry.second->GetStatisticsTraceInfo());
}
