#include "KwConfServer.h"

#include <algorithm>

#include "GcClientPdu.h"
#include "KwConfServerPeer.h"
#include "KwConfServerShareData.h"
#include "KwLog.h"
#include "QuenChannel.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrEnrollConfRqstPdu.h"
#include "QuenSvrEnrollConfRspnPdu.h"
#include "QuenSvrInviteH323UserRqstPdu.h"
#include "QuenSvrInviteH323UserRspnPdu.h"
#include "QuenSvrJoinConfRqstPdu.h"
#include "QuenSvrJoinConfRspnPdu.h"
#include "QuenSvrKickUserOutRqstPdu.h"
#include "QuenSvrLeaveConfRqstPdu.h"
#include "QuenSvrLeaveConfRspnPdu.h"
#include "QuenSvrLeaveNotifyPdu.h"
#include "QuenSvrUpdateConfChannelPdu.h"
#include "QuenSvrUpdateConfUserStatusPdu.h"
#include "QuenSvrUpdateConfResourcePdu.h"
#include "QuenSvrUpdatePriviledgePdu.h"
#include "QuenSvrUpdateRolePdu.h"
#include "QuenSvrUpdateRosterPdu.h"
#include "QuenSvrUpdateSubConferencePdu.h"
#include "UpdateChannel.h"

namespace {

const CQuenSID kServerSID(KW_CONF_SERVER_SID);
const DWORD kEjected = 40500;
// Long enough to gather the joins or leaves of a crowd that arrive while the server is busy, short beside what a
// member notices in its roster.
const CKwTimeValue kGatherRosterChanges(0, 20000);

bool IsGcType(WORD aType)
{
    return aType >= GC_PDU_CP_RQST && aType <= GC_PDU_CONF_PING_RSPN;
}

// Units that need not name the sender's node: the join has none yet, a data connection's bind names the node it
// binds, the server sets the source of voice and shared data itself, and session units name the sender's identifier
// in the session, checked where the session is found.
bool SourceIsSetOrCheckedElsewhere(WORD aType)
{
    switch (aType) {
    case QUEN_PDU_JOIN_CONF_RQST:
    case QUEN_PDU_USER_BIND_DATA_CHANNEL_RQST:
    case QUEN_PDU_AUDIO_DATA:
    case QUEN_PDU_SHARE_DATA:
    case QUEN_PDU_USER_DETACH_RQST:
    case QUEN_PDU_UPDATE_SESS_RESOURCE:
    case QUEN_PDU_UPDATE_SESS_CHANNEL:
    case QUEN_PDU_UPDATE_SESS_USER_STATUS:
    case QUEN_PDU_QUERY_USER_ID_RQST:
    case QUEN_PDU_SESS_APPLICATION_DATA:
        return true;
    default:
        return false;
    }
}

} // namespace

CKwConfServer::CKwConfServer()
    : m_wPort(0), m_wDataPort(0), m_dwNextSession(1), m_bRecording(false),
      m_nBacklogLimit(KW_CONF_SERVER_BACKLOG_LIMIT), m_nNextPeer(1), m_dwNextNode(1)
{}

CKwConfServer::~CKwConfServer()
{
    Stop();
}

int CKwConfServer::Start(WORD aPort)
{
    IConnProvider* pProvider = IConnProvider::Instance();
    if (!pProvider) {
        return KW_ERROR_NULL_POINTER;
    }
    TransportAddress addr("127.0.0.1", aPort, TRANSPORT_TYPE_TCP);
    int ret = pProvider->Listen(addr);
    if (ret != KW_OK) {
        return ret;
    }
    // Reliable TCP arrives with selector 2, and so do the package-layer data connections.
    pProvider->SetOption(CONN_PROVIDER_OPT_SINK_2, reinterpret_cast<DWORD_PTR>(static_cast<IConnProviderSink*>(this)));
    // A taken port makes the provider fall back to one of its own: the port it listens on is the server's.
    TransportAddress bound;
    m_wPort = pProvider->GetOption(TRUE, bound) == KW_OK && bound.nPort != 0 ? static_cast<WORD>(bound.nPort) : aPort;
    // The data listener takes the first free port above; without one the meeting has no data connection.
    for (WORD port = static_cast<WORD>(m_wPort + 1); port != 0 && port < m_wPort + 64; ++port) {
        TransportAddress data("127.0.0.1", port, TRANSPORT_TYPE_TCP);
        if (pProvider->ListenData(data) == KW_OK) {
            m_wDataPort = port;
            break;
        }
    }
    return KW_OK;
}

void CKwConfServer::Stop()
{
    m_AnnounceTimer.Cancel();
    m_bAnnounceDue = false;
    IConnProvider* pProvider = IConnProvider::Instance();
    if (pProvider && m_wPort) {
        pProvider->SetOption(CONN_PROVIDER_OPT_SINK_2, 0);
    }
    if (m_pShareData) {
        m_pShareData->Clear();
    }
    m_Meetings.clear();
    m_Dropped.clear();
    m_Peers.clear();
    m_wPort = 0;
    m_wDataPort = 0;
}

void CKwConfServer::OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* /*aPeer*/)
{
    if (aResult != KW_OK || !aConn) {
        return;
    }
    // Peers whose connections are gone and that nothing names any more go now: no callback of theirs runs.
    m_Peers.erase(std::remove_if(m_Peers.begin(), m_Peers.end(),
                                 [](const std::unique_ptr<CKwConfServerPeer>& p) {
                                     return !p->IsOpen() && !p->m_bEnrolled && !p->m_pCommand && !p->m_pData;
                                 }),
                  m_Peers.end());
    m_Peers.emplace_back(new CKwConfServerPeer(this, aConn, m_nNextPeer++));
}

size_t CKwConfServer::CountOf(WORD aType) const
{
    return static_cast<size_t>(
        std::count_if(m_Records.begin(), m_Records.end(), [aType](const CRecord& r) { return r.type == aType; }));
}

const CKwConfServer::CRecord* CKwConfServer::LastOf(WORD aType) const
{
    for (auto it = m_Records.rbegin(); it != m_Records.rend(); ++it) {
        if (it->type == aType) {
            return &*it;
        }
    }
    return nullptr;
}

size_t CKwConfServer::RosterSize(const std::string& aConfID) const
{
    auto it = m_Meetings.find(aConfID);
    return it == m_Meetings.end() ? 0 : it->second.members.size();
}

bool CKwConfServer::TakeStep(WORD aType, CStep& aStep)
{
    if (m_Script.empty() || m_Script.front().type != aType) {
        return false;
    }
    aStep = m_Script.front();
    m_Script.pop_front();
    return true;
}

void CKwConfServer::OnPeerData(CKwConfServerPeer* aPeer, CKwMessageBlock& aData)
{
    unsigned char head[2] = {0, 0};
    aData.Peek(head, 2);
    const WORD type = static_cast<WORD>(head[0] | (head[1] << 8));
    if (IsGcType(type)) {
        HandlePing(aPeer, aData);
        return;
    }
    const bool keep = m_bRecording || m_OnRecord;
    const std::string bytes = keep ? aData.FlattenChained() : std::string();
    CQuenSvrPduBase* pdu = nullptr;
    if (CQuenSvrPduBase::DecodePdu(aData, pdu) != KW_OK || !pdu) {
        KW_WARNING_TRACE("CKwConfServer::OnPeerData, undecodable unit, type=" << static_cast<unsigned>(type));
        if (keep) {
            Record(aPeer, type, nullptr, bytes);
        }
        return;
    }
    if (keep) {
        Record(aPeer, pdu->GetType(), pdu, bytes);
    }
    if (Admits(aPeer, *pdu)) {
        HandleUnit(aPeer, *pdu);
    }
    pdu->ReleaseReference();
    RemoveDropped();
}

void CKwConfServer::Record(CKwConfServerPeer* aPeer, WORD aType, const CQuenSvrPduBase* aPdu, const std::string& aBytes)
{
    CRecord record{aPeer->m_nId, aType, CQuenSID(), CQuenSID(), 0, 0, aBytes};
    if (aPdu) {
        record.src = aPdu->GetsrcID();
        record.dst = aPdu->GetdstID();
        record.flag = aPdu->GetDataFlag();
        record.priority = static_cast<int>(aPdu->GetPriority());
    }
    if (m_bRecording) {
        m_Records.push_back(record);
    }
    if (m_OnRecord) {
        m_OnRecord(record);
    }
}

bool CKwConfServer::Admits(CKwConfServerPeer* aPeer, const CQuenSvrPduBase& aPdu)
{
    // A bound data connection speaks for its participant.
    const CKwConfServerPeer* pMember = aPeer->m_pCommand ? aPeer->m_pCommand : aPeer;
    const WORD type = aPdu.GetType();
    const char* refusal = nullptr;
    switch (type) {
    case QUEN_PDU_JOIN_CONF_RQST:
        refusal = pMember->m_bJoined ? "joined already" : nullptr;
        break;
    case QUEN_PDU_ENROLL_CONF_RQST:
        refusal = !pMember->m_bJoined ? "not joined" : pMember->m_bEnrolled ? "enrolled already" : nullptr;
        break;
    case QUEN_PDU_LEAVE_CONF_RQST:
        refusal = pMember->m_bJoined ? nullptr : "not joined";
        break;
    case QUEN_PDU_USER_BIND_DATA_CHANNEL_RQST:
        // A data connection names its participant by the bind; a command connection binds nothing before its
        // enrolment.
        refusal = !aPeer->m_bJoined || pMember->m_bEnrolled ? nullptr : "not enrolled";
        break;
    default:
        refusal = pMember->m_bEnrolled ? nullptr : "not enrolled";
        break;
    }
    const bool ownSource = SourceIsSetOrCheckedElsewhere(type) || aPdu.GetsrcID() == pMember->m_Roster.GetUserId();
    if (!refusal && !ownSource) {
        refusal = "not the sender's source";
    }
    if (refusal) {
        KW_WARNING_TRACE("CKwConfServer::Admits, unit refused: " << refusal << ", type=" << static_cast<unsigned>(type)
                                                                 << ",src=" << aPdu.GetsrcID()
                                                                 << ",peer=" << aPeer->m_nId);
        return false;
    }
    return true;
}

void CKwConfServer::HandlePing(CKwConfServerPeer* aPeer, CKwMessageBlock& aData)
{
    const std::string bytes = aData.FlattenChained();
    CGcClientPduBase* pdu = nullptr;
    const int ret = CGcClientPduDecoder::DecodePdu(aData, pdu);
    m_Records.push_back(
        {aPeer->m_nId, pdu ? pdu->GetType() : static_cast<WORD>(0), CQuenSID(), CQuenSID(), 0, 0, bytes});
    if (m_OnRecord) {
        m_OnRecord(m_Records.back());
    }
    if (ret != KW_OK || pdu->GetType() != GC_PDU_CONF_PING_RQST) {
        if (pdu) {
            pdu->ReleaseReference();
        }
        aPeer->Close();
        return;
    }
    const CGcClientPduConfPingRqst* rqst = static_cast<const CGcClientPduConfPingRqst*>(pdu);
    CStep step{GC_PDU_CONF_PING_RQST, ACTION_ANSWER, 0, {}};
    TakeStep(GC_PDU_CONF_PING_RQST, step);
    if (step.action == ACTION_SILENT) {
        pdu->ReleaseReference();
        return;
    }
    if (step.action == ACTION_CLOSE) {
        pdu->ReleaseReference();
        aPeer->Close();
        return;
    }
    std::vector<TransportAddress> addrs = step.addrs;
    const WORD answerPort = m_wAdvertisedPort != 0 ? m_wAdvertisedPort : m_wPort;
    if (addrs.empty() && step.result == 0) {
        // The client puts in the IP of the controller that answered.
        addrs.push_back(TransportAddress("0.0.0.0", answerPort, TRANSPORT_TYPE_TCP));
    }
    CGcClientPduConfPingRspn rspn(rqst->GetConfDetailInfo().m_strClusterID, rqst->GetConfDetailInfo().m_confID, addrs,
                                  TransportAddress("127.0.0.1", answerPort, TRANSPORT_TYPE_TCP), step.result, 1);
    pdu->ReleaseReference();
    CKwMessageBlock block(rspn.GetLength());
    if (rspn.Encode(block) == KW_OK) {
        aPeer->Send(block);
    }
}

int CKwConfServer::Send(CKwConfServerPeer* aPeer, const CQuenSvrPduBase& aPdu)
{
    // What a member hears comes after the changes it is owed.
    if (aPeer->m_bEnrolled) {
        AnnounceChanges(aPeer);
    }
    CKwMessageBlock block(aPdu.GetLength());
    if (aPdu.Encode(block) != KW_OK) {
        KW_ERROR_TRACE("CKwConfServer::Send, cannot encode type=" << static_cast<unsigned>(aPdu.GetType()));
        return KW_ERROR_INVALID_ARG;
    }
    // A payload is linked behind the block, not copied, and sending consumes it: every peer gets its own view,
    // so a unit relayed to many carries its payload to each.
    CKwMessageBlock* pView = block.DuplicateChained();
    if (!pView) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    const int ret = aPeer->Send(*pView);
    pView->DestroyChained();
    return ret;
}

void CKwConfServer::AnnounceChanges(CKwConfServerPeer* aPeer)
{
    auto it = m_Meetings.find(aPeer->m_ConfID);
    if (it == m_Meetings.end()) {
        return;
    }
    std::vector<CUpdateRoster>& changes = it->second.changes;
    if (aPeer->m_nAnnounced >= changes.size()) {
        return;
    }
    const size_t first = aPeer->m_nAnnounced;
    aPeer->m_nAnnounced = changes.size();
    // A roster update counts its entries in 16 bits.
    for (size_t at = first; at < changes.size(); at += 0xFFFF) {
        const size_t count = std::min<size_t>(changes.size() - at, 0xFFFF);
        CQuenSvrUpdateRosterPdu pdu(kServerSID, CQuenSID(), static_cast<WORD>(count), &changes[at]);
        Send(aPeer, pdu);
    }
}

void CKwConfServer::QueueRosterChange(CMeeting& aMeeting, const CUpdateRoster& aChange)
{
    aMeeting.changes.push_back(aChange);
    if (m_bAnnounceDue) {
        return;
    }
    const int scheduled = m_AnnounceTimer.Schedule(this, kGatherRosterChanges, 1);
    m_bAnnounceDue = scheduled == KW_OK || scheduled == KW_ERROR_FOUND;
    if (!m_bAnnounceDue) {
        // No timer on this thread: the change goes out at once.
        AnnounceAll();
    }
}

void CKwConfServer::AnnounceAll()
{
    for (auto& entry : m_Meetings) {
        CMeeting& meeting = entry.second;
        if (meeting.changes.empty()) {
            continue;
        }
        // Sending may drop a member that does not read: walk a copy.
        const std::vector<CKwConfServerPeer*> members = meeting.members;
        for (CKwConfServerPeer* pPeer : members) {
            AnnounceChanges(pPeer);
        }
    }
    for (auto& entry : m_Meetings) {
        entry.second.changes.clear();
        for (CKwConfServerPeer* pPeer : entry.second.members) {
            pPeer->m_nAnnounced = 0;
        }
    }
    RemoveDropped();
}

void CKwConfServer::OnTimer(CKwTimerWrapper* /*aId*/)
{
    m_bAnnounceDue = false;
    AnnounceAll();
}

void CKwConfServer::Broadcast(const std::string& aConfID, const CQuenSvrPduBase& aPdu, CKwConfServerPeer* aExcept)
{
    auto it = m_Meetings.find(aConfID);
    if (it == m_Meetings.end()) {
        return;
    }
    const std::vector<CKwConfServerPeer*> members = it->second.members;
    for (CKwConfServerPeer* pPeer : members) {
        if (pPeer != aExcept) {
            Send(pPeer, aPdu);
        }
    }
}

CKwConfServerPeer* CKwConfServer::FindNode(const std::string& aConfID, DWORD aNode)
{
    auto it = m_Meetings.find(aConfID);
    if (it == m_Meetings.end()) {
        return nullptr;
    }
    for (CKwConfServerPeer* pPeer : it->second.members) {
        if (pPeer->m_Roster.GetUserId().GetBuffer() == aNode) {
            return pPeer;
        }
    }
    return nullptr;
}

void CKwConfServer::HandleUnit(CKwConfServerPeer* aPeer, CQuenSvrPduBase& aPdu)
{
    const WORD type = aPdu.GetType();
    CStep step{type, ACTION_ANSWER, 0, {}};
    TakeStep(type, step);
    if (step.action == ACTION_SILENT) {
        return;
    }
    if (step.action == ACTION_CLOSE) {
        Remove(aPeer, true);
        aPeer->Close();
        return;
    }
    const std::string& conf = aPeer->m_ConfID;
    if (HandleSessionUnit(aPeer, aPdu, step)) {
        return;
    }
    switch (type) {
    case QUEN_PDU_JOIN_CONF_RQST: {
        const CQuenSvrJoinConfRqstPdu& rqst = static_cast<const CQuenSvrJoinConfRqstPdu&>(aPdu);
        aPeer->m_ConfID = rqst.GetConfDetailInfo().m_confID;
        aPeer->m_bJoined = step.result == 0;
        const CQuenSID node(CQuenSID::SID_TYPE_2, 1, m_dwNextNode++, 0, 0);
        aPeer->m_Roster.SetUserId(node);
        std::vector<TransportAddress> data = step.addrs;
        if (data.empty() && m_wAdvertisedPort) {
            data.push_back(TransportAddress("127.0.0.1", m_wAdvertisedPort, TRANSPORT_TYPE_TCP));
        }
        if (data.empty() && m_wDataPort) {
            data.push_back(TransportAddress("127.0.0.1", m_wDataPort, TRANSPORT_TYPE_TCP));
        }
        if (data.empty()) {
            data.push_back(TransportAddress("127.0.0.1", m_wPort, TRANSPORT_TYPE_TCP));
        }
        CQuenSvrJoinConfRspnPdu rspn(aPeer->m_ConfID, step.result, node, kServerSID, kServerSID,
                                     static_cast<WORD>(data.size()), data.data());
        Send(aPeer, rspn);
        return;
    }
    case QUEN_PDU_ENROLL_CONF_RQST: {
        const CQuenSvrEnrollConfRqstPdu& rqst = static_cast<const CQuenSvrEnrollConfRqstPdu&>(aPdu);
        const CQuenSID node = aPeer->m_Roster.GetUserId();
        CQuenSvrEnrollConfRspnPdu rspn(kServerSID, node, step.result, m_dwEnrollFlag);
        Send(aPeer, rspn);
        if (step.action == ACTION_TWICE) {
            Send(aPeer, rspn);
        }
        if (step.result != 0) {
            return;
        }
        aPeer->m_Roster = rqst.GetRosterInfo();
        aPeer->m_Roster.SetUserId(node);
        aPeer->m_bEnrolled = true;
        CMeeting& meeting = m_Meetings[conf];
        meeting.members.push_back(aPeer);
        // The others hear of the newcomer when the window ends; the whole roster below names the changes before.
        QueueRosterChange(meeting, CUpdateRoster(UPDATE_TYPE_MODIFY, aPeer->m_Roster));
        aPeer->m_nAnnounced = meeting.changes.size();
        // The newcomer gets the whole roster and the meeting's channels; the others the newcomer.
        std::vector<CUpdateRoster> all;
        for (CKwConfServerPeer* pPeer : meeting.members) {
            all.push_back(CUpdateRoster(UPDATE_TYPE_MODIFY, pPeer->m_Roster));
        }
        CQuenSvrUpdateRosterPdu full(kServerSID, node, static_cast<WORD>(all.size()), all.data());
        Send(aPeer, full);
        CUpdateChannel channels[2] = {
            CUpdateChannel(
                CQuenChannel(CQuenSID(KW_CONF_SERVER_ALLUSER_CHANNEL), kServerSID, 0, "def_channel_alluser", 0),
                UPDATE_TYPE_ADD),
            CUpdateChannel(CQuenChannel(CQuenSID(KW_CONF_SERVER_ALL_CHANNEL), kServerSID, 0, "def_channel_all", 0),
                           UPDATE_TYPE_ADD)};
        CQuenSvrUpdateConfChannelIndicationPdu chan(kServerSID, node, 2, channels);
        Send(aPeer, chan);
        if (!meeting.subConfs.empty()) {
            std::vector<CUpdateSubConference> known;
            for (const CQuenSubConference& record : meeting.subConfs) {
                known.push_back(CUpdateSubConference(UPDATE_TYPE_ADD, record));
            }
            CQuenSvrUpdateSubConferenceIndicationPdu subs(kServerSID, node, static_cast<WORD>(known.size()),
                                                          known.data());
            Send(aPeer, subs);
        }
        return;
    }
    case QUEN_PDU_LEAVE_CONF_RQST: {
        // A member that leaves is owed no roster changes: its answer goes first.
        auto meeting = m_Meetings.find(conf);
        if (meeting != m_Meetings.end()) {
            aPeer->m_nAnnounced = meeting->second.changes.size();
        }
        CQuenSvrLeaveConfRspnPdu rspn(kServerSID, aPeer->m_Roster.GetUserId());
        Send(aPeer, rspn);
        Remove(aPeer, true);
        return;
    }
    case QUEN_PDU_UPDATE_CONF_RESOURCE: {
        const CQuenSvrUpdateConfResourcePdu& rqst = static_cast<const CQuenSvrUpdateConfResourcePdu&>(aPdu);
        CQuenSvrUpdateConfResourceIndicationPdu ind(rqst.GetsrcID(), CQuenSID(), rqst.GetNumResource(),
                                                    rqst.GetUpdateResources());
        Broadcast(conf, ind);
        return;
    }
    case QUEN_PDU_UPDATE_CONF_CHANNEL: {
        const CQuenSvrUpdateConfChannelPdu& rqst = static_cast<const CQuenSvrUpdateConfChannelPdu&>(aPdu);
        CQuenSvrUpdateConfChannelIndicationPdu ind(rqst.GetsrcID(), CQuenSID(), rqst.GetNumChannel(),
                                                   rqst.GetUpdateChannels());
        Broadcast(conf, ind);
        return;
    }
    case QUEN_PDU_UPDATE_ROSTER: {
        const CQuenSvrUpdateRosterPdu& rqst = static_cast<const CQuenSvrUpdateRosterPdu&>(aPdu);
        if (rqst.GetNumRoster() > 0 && rqst.GetUpdateRosters()) {
            // The node and the role stay the server's: a participant does not make itself a host.
            const CQuenSID node = aPeer->m_Roster.GetUserId();
            const DWORD role = aPeer->m_Roster.GetRole();
            CQuenRosterInfo& record = rqst.GetUpdateRosters()[0].m_RosterInfo;
            record.SetUserId(node);
            record.SetRole(role);
            aPeer->m_Roster = record;
        }
        Broadcast(conf, rqst);
        return;
    }
    case QUEN_PDU_UPDATE_SUB_CONFERENCE: {
        const CQuenSvrUpdateSubConferencePdu& rqst = static_cast<const CQuenSvrUpdateSubConferencePdu&>(aPdu);
        CQuenSvrUpdateSubConferenceIndicationPdu ind(rqst.GetsrcID(), CQuenSID(), rqst.GetNumSubConference(),
                                                     rqst.GetUpdateSubConferences());
        std::vector<CQuenSubConference>& kept = m_Meetings[conf].subConfs;
        const CUpdateSubConference* entries = rqst.GetUpdateSubConferences();
        for (WORD i = 0; entries != nullptr && i < rqst.GetNumSubConference(); ++i) {
            const CQuenSubConference& record = entries[i].m_SubConference;
            auto it = std::find(kept.begin(), kept.end(), record);
            if (entries[i].m_UpdateType == UPDATE_TYPE_REMOVE) {
                if (it != kept.end()) {
                    kept.erase(it);
                }
            } else if (it != kept.end()) {
                *it = record;
            } else if (entries[i].m_UpdateType == UPDATE_TYPE_ADD) {
                kept.push_back(record);
            }
        }
        Broadcast(conf, ind);
        return;
    }
    case QUEN_PDU_UPDATE_ROLE: {
        // The member's record follows, so that a later newcomer's roster carries it.
        const CQuenSvrUpdateRolePdu& rqst = static_cast<const CQuenSvrUpdateRolePdu&>(aPdu);
        if (CKwConfServerPeer* pMember = FindNode(conf, rqst.GetUpdatedID().GetBuffer())) {
            pMember->m_Roster.SetRole(rqst.GetNewRole());
        }
        Broadcast(conf, aPdu);
        return;
    }
    case QUEN_PDU_UPDATE_PRIVILEDGE: {
        const CQuenSvrUpdatePriviledgePdu& rqst = static_cast<const CQuenSvrUpdatePriviledgePdu&>(aPdu);
        const CUpdatePriviledge* entries = rqst.GetUpdatePriviledges();
        for (WORD i = 0; entries && i < rqst.GetNumPriviledge(); ++i) {
            if (CKwConfServerPeer* pMember = FindNode(conf, entries[i].m_UserId.GetBuffer())) {
                pMember->m_Roster.SetPriviledge(entries[i].m_dwNewPriviledge);
            }
        }
        Broadcast(conf, aPdu);
        return;
    }
    case QUEN_PDU_UPDATE_CONF_USER_STATUS: {
        const CQuenSvrUpdateConfUserStatusPdu& rqst = static_cast<const CQuenSvrUpdateConfUserStatusPdu&>(aPdu);
        if (CKwConfServerPeer* pMember = FindNode(conf, rqst.GetUpdatedID().GetBuffer())) {
            pMember->m_Roster.SetStatus(rqst.GetNewStatus());
        }
        Broadcast(conf, aPdu);
        return;
    }
    case QUEN_PDU_UPDATE_CONF_STATUS:
        Broadcast(conf, aPdu);
        return;
    case QUEN_PDU_KICK_USER_OUT_RQST: {
        const CQuenSvrKickUserOutRqstPdu& rqst = static_cast<const CQuenSvrKickUserOutRqstPdu&>(aPdu);
        if (!aPeer->m_Roster.IsHost()) {
            KW_WARNING_TRACE("CKwConfServer::HandleUnit, kick refused: not a host, node="
                             << aPeer->m_Roster.GetUserId() << ",kicked=" << rqst.GetKickedID());
            return;
        }
        CKwConfServerPeer* pKicked = FindNode(conf, rqst.GetKickedID().GetBuffer());
        if (!pKicked) {
            KW_INFO_TRACE("CKwConfServer::HandleUnit, kick of no member, kicked=" << rqst.GetKickedID());
            return;
        }
        // Only the ejected participant leaves; the others see it go from the roster.
        CQuenSvrLeaveNotifyPdu notify(kServerSID, CQuenSID(), rqst.GetKickedID(), kEjected);
        Send(pKicked, notify);
        Remove(pKicked, true);
        return;
    }
    case QUEN_PDU_INVITE_H323_USER_RQST: {
        // No terminal is dialled here: the answer names what was asked, with the scripted result (0 without one).
        const CQuenSvrInviteH323UserRqstPdu& rqst = static_cast<const CQuenSvrInviteH323UserRqstPdu&>(aPdu);
        CQuenSvrInviteH323UserRspnPdu rspn(kServerSID, aPeer->m_Roster.GetUserId(), rqst.GetH323GatewayIP(),
                                           rqst.GetH323MCUIP(), rqst.GetH323UserName(), step.result);
        Send(aPeer, rspn);
        return;
    }
    case QUEN_PDU_CONF_APPLICATION_DATA: {
        const DWORD dst = aPdu.GetdstID().GetBuffer();
        if (dst == KW_CONF_SERVER_ALLUSER_CHANNEL || dst == KW_CONF_SERVER_ALL_CHANNEL) {
            Broadcast(conf, aPdu);
            return;
        }
        CKwConfServerPeer* pTarget = FindNode(conf, dst);
        if (pTarget) {
            Send(pTarget, aPdu);
        }
        return;
    }
    default:
        KW_INFO_TRACE("CKwConfServer::HandleUnit, not served here, type=" << static_cast<unsigned>(type));
        return;
    }
}

void CKwConfServer::Remove(CKwConfServerPeer* aPeer, bool aTellOthers)
{
    if (!aPeer->m_bEnrolled) {
        return;
    }
    aPeer->m_bEnrolled = false;
    LeaveSessions(aPeer);
    if (m_pShareData) {
        m_pShareData->OnPeerLeft(aPeer);
    }
    auto it = m_Meetings.find(aPeer->m_ConfID);
    if (it == m_Meetings.end()) {
        return;
    }
    std::vector<CKwConfServerPeer*>& members = it->second.members;
    members.erase(std::remove(members.begin(), members.end(), aPeer), members.end());
    if (aTellOthers && !members.empty()) {
        QueueRosterChange(it->second, CUpdateRoster(UPDATE_TYPE_REMOVE, aPeer->m_Roster));
    }
    if (members.empty()) {
        const std::string conf = aPeer->m_ConfID;
        m_Meetings.erase(it);
        EndSharedData(conf);
    }
}

void CKwConfServer::OnPeerGone(CKwConfServerPeer* aPeer)
{
    // The peer object stays until the server stops: the provider may still be inside its callback.
    if (aPeer->m_pCommand) {
        aPeer->m_pCommand->m_pData = nullptr;
        aPeer->m_pCommand = nullptr;
    }
    if (aPeer->m_pData) {
        aPeer->m_pData->m_pCommand = nullptr;
        aPeer->m_pData->Close();
        aPeer->m_pData = nullptr;
    }
    Remove(aPeer, true);
    RemoveDropped();
}

void CKwConfServer::EndMeeting(const std::string& aConfID, int aReason)
{
    CQuenSvrLeaveNotifyPdu notify(kServerSID, CQuenSID(), kServerSID, aReason);
    Broadcast(aConfID, notify);
    RemoveDropped();
}

bool CKwConfServer::EndParticipation(const std::string& aConfID, DWORD aNode, int aReason)
{
    CKwConfServerPeer* pPeer = FindNode(aConfID, aNode);
    if (!pPeer) {
        KW_INFO_TRACE("CKwConfServer::EndParticipation, no member, node=" << aNode);
        return false;
    }
    CQuenSvrLeaveNotifyPdu notify(kServerSID, CQuenSID(), kServerSID, aReason);
    Send(pPeer, notify);
    Remove(pPeer, true);
    RemoveDropped();
    return true;
}

void CKwConfServer::OnPeerOverflow(CKwConfServerPeer* aPeer)
{
    CKwConfServerPeer* pMember = aPeer->m_pCommand ? aPeer->m_pCommand : aPeer;
    KW_WARNING_TRACE("CKwConfServer::OnPeerOverflow, a member that does not read is dropped, node="
                     << pMember->m_Roster.GetUserId() << ",backlog=" << aPeer->Backlog() << ",limit=" << m_nBacklogLimit
                     << ",peer=" << aPeer->m_nId);
    if (pMember->m_pData) {
        pMember->m_pData->m_pCommand = nullptr;
        pMember->m_pData->Close();
        pMember->m_pData = nullptr;
    }
    pMember->Close();
    // Its roster and sessions are being walked by whoever sent: it leaves them afterwards.
    if (std::find(m_Dropped.begin(), m_Dropped.end(), pMember) == m_Dropped.end()) {
        m_Dropped.push_back(pMember);
    }
}

void CKwConfServer::RemoveDropped()
{
    while (!m_Dropped.empty()) {
        CKwConfServerPeer* pPeer = m_Dropped.back();
        m_Dropped.pop_back();
        Remove(pPeer, true);
    }
}

void CKwConfServer::CutMeeting(const std::string& aConfID)
{
    auto it = m_Meetings.find(aConfID);
    if (it == m_Meetings.end()) {
        return;
    }
    const std::vector<CKwConfServerPeer*> members = it->second.members;
    m_Meetings.erase(it);
    EndSharedData(aConfID);
    for (CKwConfServerPeer* pPeer : members) {
        pPeer->m_bEnrolled = false;
        pPeer->Close();
    }
}

size_t CKwConfServer::SubConfCount(const std::string& aConfID) const
{
    auto it = m_Meetings.find(aConfID);
    return it != m_Meetings.end() ? it->second.subConfs.size() : 0;
}
