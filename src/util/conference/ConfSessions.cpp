// The conference's side of its sessions: creating and closing them, routing the session units by key or by
// identifier, the data connection with its bind exchange, and the shared-data group.
#include <new>
#include <vector>

#include "ConfSession.h"
#include "Conference.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwNetworkInterface.h"
#include "KwThreadManager.h"
#include "QuenSvrAudioCombineData.h"
#include "QuenSvrAudioDataPdu.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrEnrollSessionRspnPdu.h"
#include "QuenSvrQueryUserIdRqstPdu.h"
#include "QuenSvrSessionCreateIndicatePdu.h"
#include "QuenSvrSessionCreateRqstPdu.h"
#include "QuenSvrSessionCreateRspnPdu.h"
#include "QuenSvrShareData.h"
#include "QuenSvrUpdateConfChannelPdu.h"
#include "QuenSvrUpdateConfResourcePdu.h"
#include "QuenSvrUpdateSessRosterPdu.h"
#include "QuenSvrUpdateSessUserStatusPdu.h"
#include "QuenSvrUserBindDataChannelRqstPdu.h"
#include "QuenSvrUserBindDataChannelRspnPdu.h"
#include "QuenSvrVoIPData.h"

// The conference's sender of shared-data units: the group talks to its server through the command connection.
class CConfSDSender : public ISDOnSend
{
public:
    CConfSDSender(CConference* aConference, const CQuenSID& aGroupID)
        : m_ref(0), m_conference(aConference), m_groupID(aGroupID)
    {}
    DWORD AddReference() override { return ++m_ref; }
    DWORD ReleaseReference() override
    {
        const DWORD left = --m_ref;
        if (!left) {
            delete this;
        }
        return left;
    }
    int SendData(CKwMessageBlock& aData) override
    {
        if (!m_conference) {
            return KW_ERROR_NOT_CONNECTED;
        }
        CQuenSvrShareData pdu(m_groupID, aData);
        const int ret = m_conference->SendData(&pdu, 2, 2);
        if (ret == KW_OK) {
            aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        }
        return ret;
    }
    int GetOption(DWORD aOption, void* aValue) override
    {
        CConfPort* pPort = m_conference ? m_conference->GetPort() : NULL;
        return pPort ? pPort->GetOption(aOption, aValue) : KW_ERROR_NOT_CONNECTED;
    }
    void Detach() { m_conference = NULL; }

private:
    DWORD m_ref;
    CConference* m_conference;
    CQuenSID m_groupID;
};

namespace {

// The bind answer carried from the network thread to the conference thread.
class CBindEvent : public IKwEvent
{
public:
    CBindEvent(CConference* aConference, int aResult) : m_conference(aConference), m_result(aResult) {}
    int OnEventFire() override
    {
        if (!m_conference.Get()) {
            KwAssertFailed(__FILE__, __LINE__, "m_conference.Get()");
            return KW_ERROR_INVALID_ARG;
        }
        m_conference->OnDataChannelBind(m_result);
        return KW_OK;
    }

private:
    CKwAutoPtr<CConference> m_conference;
    int m_result;
};

} // namespace

// ---- sessions by key and by identifier

CConfSession* CConference::FindSession(const CSessionKey& aKey, BOOL aRemove)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if ((*it)->GetKey() == aKey) {
            if (aRemove) {
                m_sessions.erase(it);
                return NULL;
            }
            return it->Get();
        }
    }
    return NULL;
}

CKwAutoPtr<CConfSession> CConference::FindSessionBySID(const CQuenSID& aID)
{
    CKwMutexGuard guard(m_mutex);
    auto it = m_channelSessions.find(aID);
    return it == m_channelSessions.end() ? CKwAutoPtr<CConfSession>() : it->second;
}

int CConference::UpdateSessionChannel(CConfSession* aSession, WORD aCount, CUpdateChannel* aChannels,
                                      DWORD /*aIgnored*/, int aRequest)
{
    CKwMutexGuard guard(m_mutex);
    for (WORD i = 0; aChannels && i < aCount; ++i) {
        const CUpdateChannel& rec = aChannels[i];
        const CQuenSID channel = rec.m_Channel.GetChannelId();
        const int type = static_cast<int>(rec.m_UpdateType);
        if (type == 3 || (type == 0 && !aRequest)) {
            auto it = m_channelSessions.find(channel);
            if (it == m_channelSessions.end()) {
                m_channelSessions[channel] = aSession;
                if (type == 3) {
                    KW_INFO_TRACE_THIS("CConference::UpdateSessionChannel, sub channel="
                                       << channel << ",session=" << static_cast<const void*>(aSession));
                } else {
                    KW_INFO_TRACE_THIS("CConference::UpdateSessionChannel, add channel=" << channel);
                }
            } else if (it->second.Get() != aSession) {
                KwAssertFailed(__FILE__, __LINE__, "it->second.Get() == session");
            }
        } else if (type == 0) {
            KW_INFO_TRACE_THIS("CConference::UpdateSessionChannel, i add channel: requ="
                               << rec.m_Id << ",id=" << channel
                               << ",type=" << static_cast<unsigned>(rec.m_Channel.GetChannelType())
                               << ",owner=" << rec.m_Channel.GetOwnerId());
        } else if (type == 1) {
            auto it = m_channelSessions.find(channel);
            if (it != m_channelSessions.end()) {
                KW_INFO_TRACE_THIS("CConference::UpdateSessionChannel, remove channel=" << channel);
                m_channelSessions.erase(it);
            }
        }
    }
    return KW_OK;
}

void CConference::RemoveSessionChannels(CConfSession* aSession)
{
    if (!aSession) {
        KwAssertFailed(__FILE__, __LINE__, "session");
        return;
    }
    std::vector<CKwAutoPtr<CConfSession>> dropped;
    CKwMutexGuard guard(m_mutex);
    for (auto it = m_channelSessions.begin(); it != m_channelSessions.end();) {
        if (it->second.Get() == aSession) {
            dropped.push_back(it->second);
            it = m_channelSessions.erase(it);
        } else {
            ++it;
        }
    }
    guard.UnLock();
}

int CConference::PostSelfEvent(IKwEvent* aEvent, BOOL aPost)
{
    if (!aEvent) {
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    if (!m_selfEvtQueue) {
        KwAssertFailed(__FILE__, __LINE__, "m_selfEvtQueue");
        aEvent->OnDestorySelf();
        return KW_ERROR_NOT_CONNECTED;
    }
    return aPost ? m_selfEvtQueue->PostEvent(aEvent, IKwEventQueue::EPRIORITY_NORMAL)
                 : m_selfEvtQueue->SendEvent(aEvent);
}

int CConference::SendData(CKwMessageBlock& aData, int aPriority, DWORD aFlag)
{
    KW_ASSERTE_RETURN(m_conn.Get(), KW_ERROR_NOT_CONNECTED);
    if (m_conf_status <= CONF_STATUS_CONNECTING) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_conn->SendData(aData, aPriority, aFlag);
}

// ---- creating and closing

int CConference::CreateSession(const CSessionKey& aKey, WORD aNumberResource, CQuenResource* aResources,
                               const CKwString& aText)
{
    KW_INFO_TRACE_THIS("CConference::CreateSession, m_conf_status=" << m_conf_status
                                                                    << ": SessionType=" << aKey.nSessionType);
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CQuenSvrSessionCreateRqstPdu pdu(m_userInfo.GetUserId(), m_topServerSID, aKey, aNumberResource, aResources, aText);
    return SendData(&pdu, 1, 1);
}

int CConference::CloseSession(const CSessionKey& aKey, int aReason)
{
    KW_INFO_TRACE_THIS("CConference::CloseSession, m_conf_status=" << m_conf_status
                                                                   << ": SessionType=" << aKey.nSessionType);
    if (m_conf_status != CONF_STATUS_ENROLL_SUCCESS || !m_conn.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "CONF_STATUS_ENROLL_SUCCESS == m_conf_status && m_conn.Get()");
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CQuenSvrSessionClosedRqstPdu pdu(m_userInfo.GetUserId(), m_topServerSID, aKey, aReason);
    if (SendData(&pdu, 1, 1) != KW_OK) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SUCCEEDED(SendData(&pdu))");
        return KW_ERROR_FAILURE;
    }
    if (!FindSession(aKey, FALSE)) {
        KwAssertFailed(__FILE__, __LINE__, "session.Get()");
        return KW_ERROR_NOT_FOUND;
    }
    m_conn->RemoveDataSession(aKey);
    return KW_OK;
}

CConfSession* CConference::NewSession(const CSessionKey& aKey)
{
    CConfSession* pSession = NULL;
    if (CreateConfSession(this, aKey, pSession) != KW_OK || !pSession) {
        KwAssertFailed(__FILE__, __LINE__, "session.Get()");
        return NULL;
    }
    CKwAutoPtr<CConfSession> held(pSession);
    pSession->ReleaseReference();
    m_sessions.push_back(held);
    return pSession;
}

void CConference::DetachSessions(int aReason)
{
    // Each session is told in creation order; the list goes with the leave or the reset.
    std::list<CKwAutoPtr<CConfSession>> sessions;
    sessions.swap(m_sessions);
    for (auto& session : sessions) {
        session->OnDetach(aReason);
    }
    std::map<CQuenSID, CKwAutoPtr<CConfSession>> channels;
    {
        CKwMutexGuard guard(m_mutex);
        channels.swap(m_channelSessions);
    }
    m_waitDataSessions.clear();
    m_waitSDSessions.clear();
}

// ---- received session units

bool CConference::DispatchSession(CQuenSvrPduBase& aPdu)
{
    switch (aPdu.GetType()) {
    case QUEN_PDU_SESSION_CREATE_RSPN:
        HandleSessionCreateRspn(aPdu);
        return true;
    case QUEN_PDU_SESSION_CREATE_INDICATE:
        HandleSessionCreateIndicate(aPdu);
        return true;
    case QUEN_PDU_SESSION_CLOSED_INDICATE:
        HandleSessionClosed(aPdu);
        return true;
    case QUEN_PDU_ENROLL_SESSION_RSPN:
        HandleEnrollSessionRspn(aPdu);
        return true;
    case QUEN_PDU_USER_BIND_DATA_CHANNEL_RSPN:
        HandleUserBindDataChannelRspn(aPdu);
        return true;
    case QUEN_PDU_SHARE_DATA:
        HandleShareData(aPdu);
        return true;
    case QUEN_PDU_UPDATE_SESS_RESOURCE_INDICATION:
    case QUEN_PDU_UPDATE_SESS_CHANNEL_INDICATION:
    case QUEN_PDU_UPDATE_SESS_USER_STATUS:
    case QUEN_PDU_UPDATE_SESS_ROSTER:
    case QUEN_PDU_QUERY_USER_ID_RSPN:
    case QUEN_PDU_SESS_APPLICATION_DATA:
    case QUEN_PDU_AUDIO_DATA:
    case QUEN_PDU_AUDIO_COMBINE_DATA:
        HandleSessData(aPdu);
        return true;
    default:
        return false;
    }
}

int CConference::HandleSessionCreateRspn(CQuenSvrPduBase& aPdu)
{
    CQuenSvrSessionCreateRspnPdu& pdu = static_cast<CQuenSvrSessionCreateRspnPdu&>(aPdu);
    const CSessionKey& key = pdu.GetSessionKey();
    KW_INFO_TRACE_THIS("CConference::HandleSessionCreateRspn, m_conf_status="
                       << m_conf_status << " pdu: session type=" << key.nSessionType << ",id=" << key.nSessionId
                       << ",result" << pdu.GetResult());
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    if (pdu.GetResult() != KW_OK) {
        CKwAutoPtr<CConference> hold(this);
        m_sink->OnSessionCreateConfirm(pdu.GetResult(), key, CKwString(), NULL);
        return KW_OK;
    }
    if (!FindSession(key, FALSE) && !NewSession(key)) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    return KW_OK;
}

int CConference::HandleSessionCreateIndicate(CQuenSvrPduBase& aPdu)
{
    CQuenSvrSessionCreateIndicatePdu& pdu = static_cast<CQuenSvrSessionCreateIndicatePdu&>(aPdu);
    const CSessionKey& key = pdu.GetSessionKey();
    KW_INFO_TRACE_THIS("CConference::HandleSessionCreateIndicate, m_conf_status="
                       << m_conf_status << " pdu: session type=" << key.nSessionType << ",id=" << key.nSessionId
                       << ",sessSvrID=" << pdu.GetSessTopServerID() << ",CreatorID=" << pdu.GetSessCreatorID());
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CConfSession* pSession = FindSession(key, FALSE);
    const bool asked = pSession != NULL;
    if (!pSession) {
        pSession = NewSession(key);
        if (!pSession) {
            return KW_ERROR_OUT_OF_MEMORY;
        }
    }
    CKwAutoPtr<CConfSession> session(pSession);
    CKwAutoPtr<CConference> hold(this);
    session->SetServerIDs(m_serverSID, pdu.GetSessTopServerID());
    if (asked) {
        m_sink->OnSessionCreateConfirm(KW_OK, key, pdu.GetUserData(), session.Get());
    } else {
        m_sink->OnSessionCreateIndication(pdu.GetSessCreatorID(), key, pdu.GetUserData(), session.Get());
    }
    return KW_OK;
}

int CConference::HandleSessionClosed(CQuenSvrPduBase& aPdu)
{
    CQuenSvrSessionClosedIndicatePdu& pdu = static_cast<CQuenSvrSessionClosedIndicatePdu&>(aPdu);
    const CSessionKey& key = pdu.GetSessionKey();
    KW_INFO_TRACE_THIS("CConference::HandleUpdateConfChannel, m_conf_status="
                       << m_conf_status << " pdu: session type=" << key.nSessionType << ",id=" << key.nSessionId
                       << ",result" << pdu.GetResult());
    if (m_conf_status != CONF_STATUS_ENROLL_SUCCESS || !m_conn.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "m_conf_status == CONF_STATUS_ENROLL_SUCCESS && m_conn.Get()");
        return KW_ERROR_NOT_CONNECTED;
    }
    CKwAutoPtr<CConfSession> session(FindSession(key, FALSE));
    if (!session.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "session.Get()");
        return KW_ERROR_NOT_FOUND;
    }
    CKwAutoPtr<CConference> hold(this);
    m_conn->RemoveDataSession(key);
    session->OnDetach(pdu.GetResult());
    m_sink->OnSessionClose(pdu.GetResult(), key, pdu.GetsrcID());
    FindSession(key, TRUE);
    return KW_OK;
}

int CConference::HandleEnrollSessionRspn(CQuenSvrPduBase& aPdu)
{
    CQuenSvrEnrollSessionRspnPdu& pdu = static_cast<CQuenSvrEnrollSessionRspnPdu&>(aPdu);
    const CSessionKey& key = pdu.GetSessionKey();
    KW_INFO_TRACE_THIS("CConference::HandleEnrollSessionRspn, m_conf_status="
                       << m_conf_status << " pdu: session type=" << key.nSessionType << ",id=" << key.nSessionId
                       << ",result" << pdu.GetResult() << ",userID=" << pdu.GetUserID()
                       << ",svrID=" << pdu.GetSessServerID() << ",topID=" << pdu.GetSessTopServerID());
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CKwAutoPtr<CConfSession> session(FindSession(key, FALSE));
    if (!session.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "session.Get()");
        return KW_ERROR_NOT_FOUND;
    }
    if (pdu.GetResult() == KW_OK) {
        CKwMutexGuard guard(m_mutex);
        m_channelSessions[pdu.GetUserID()] = session;
    }
    session->OnEnrollConfirm(pdu.GetResult(), pdu.GetUserID(), pdu.GetSessServerID(), pdu.GetSessTopServerID());
    return KW_OK;
}

int CConference::HandleSessData(CQuenSvrPduBase& aPdu)
{
    const WORD type = aPdu.GetType();
    const CQuenSID dst = aPdu.GetdstID();
    const bool data =
        type == QUEN_PDU_SESS_APPLICATION_DATA || type == QUEN_PDU_AUDIO_DATA || type == QUEN_PDU_AUDIO_COMBINE_DATA;
    switch (type) {
    case QUEN_PDU_UPDATE_SESS_RESOURCE_INDICATION:
        KW_INFO_TRACE_THIS("CConference::HandleUpdateSessResource, m_conf_status="
                           << m_conf_status << " pdu: dstID=" << dst
                           << ",resourceNum=" << static_cast<CQuenSvrUpdateConfResourcePdu&>(aPdu).GetNumResource());
        break;
    case QUEN_PDU_UPDATE_SESS_CHANNEL_INDICATION:
        KW_INFO_TRACE_THIS("CConference::HandleUpdateSessChannel, m_conf_status="
                           << m_conf_status << " pdu: dstID=" << dst
                           << ",channelNum=" << static_cast<CQuenSvrUpdateConfChannelPdu&>(aPdu).GetNumChannel());
        break;
    case QUEN_PDU_UPDATE_SESS_USER_STATUS: {
        CQuenSvrUpdateSessUserStatusPdu& pdu = static_cast<CQuenSvrUpdateSessUserStatusPdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateSessUserStatus, m_conf_status="
                           << m_conf_status << " pdu: dstID=" << dst << ",UpdatedID=" << pdu.GetUpdatedID()
                           << ",old=" << pdu.GetOldStatus() << ",new=" << pdu.GetNewStatus());
        break;
    }
    case QUEN_PDU_UPDATE_SESS_ROSTER:
        KW_INFO_TRACE_THIS("CConference::HandleUpdateSessRoster, m_conf_status="
                           << m_conf_status << " pdu: dstID=" << dst
                           << ",rosterNum=" << static_cast<CQuenSvrUpdateSessRosterPdu&>(aPdu).GetNumRoster());
        break;
    case QUEN_PDU_QUERY_USER_ID_RSPN:
        KW_INFO_TRACE_THIS("CConference::HandleQueryUserIdRspn, m_conf_status="
                           << m_conf_status << " pdu: dstID=" << dst
                           << ",query NodeID=" << static_cast<CQuenSvrQueryUserIdRspnPdu&>(aPdu).GetQueryNodeID());
        break;
    default:
        break;
    }
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CKwAutoPtr<CConfSession> session = FindSessionBySID(dst);
    if (!session.Get()) {
        if (data) {
            const char* name = type == QUEN_PDU_AUDIO_COMBINE_DATA
                                   ? "CConference::HandleAudioCombineData, m_conf_status="
                                   : "CConference::HandleSessApplicationData, m_conf_status=";
            KW_INFO_TRACE_THIS(name << m_conf_status << " pdu: dstID=" << dst << ",id=" << aPdu.GetDataFlag());
        }
        KwAssertFailed(__FILE__, __LINE__, "session.Get()");
        return KW_ERROR_NOT_FOUND;
    }
    switch (type) {
    case QUEN_PDU_UPDATE_SESS_RESOURCE_INDICATION: {
        CQuenSvrUpdateConfResourcePdu& pdu = static_cast<CQuenSvrUpdateConfResourcePdu&>(aPdu);
        session->OnUpdateResource(pdu.GetNumResource(), pdu.GetUpdateResources());
        break;
    }
    case QUEN_PDU_UPDATE_SESS_CHANNEL_INDICATION: {
        CQuenSvrUpdateConfChannelPdu& pdu = static_cast<CQuenSvrUpdateConfChannelPdu&>(aPdu);
        UpdateSessionChannel(session.Get(), pdu.GetNumChannel(), pdu.GetUpdateChannels(), 1, 0);
        session->OnChannelUpdate(pdu.GetNumChannel(), pdu.GetUpdateChannels());
        break;
    }
    case QUEN_PDU_UPDATE_SESS_USER_STATUS: {
        CQuenSvrUpdateSessUserStatusPdu& pdu = static_cast<CQuenSvrUpdateSessUserStatusPdu&>(aPdu);
        session->OnUserStatus(pdu.GetsrcID(), pdu.GetUpdatedID(), pdu.GetOldStatus(), pdu.GetNewStatus());
        break;
    }
    case QUEN_PDU_UPDATE_SESS_ROSTER: {
        CQuenSvrUpdateSessRosterPdu& pdu = static_cast<CQuenSvrUpdateSessRosterPdu&>(aPdu);
        session->OnRosterUpdateIndication(pdu.GetNumRoster(), pdu.GetUpdateRosters());
        break;
    }
    case QUEN_PDU_QUERY_USER_ID_RSPN: {
        CQuenSvrQueryUserIdRspnPdu& pdu = static_cast<CQuenSvrQueryUserIdRspnPdu&>(aPdu);
        session->OnQueryUserID(pdu.GetQueryNodeID().GetNodeId(), pdu.GetQueryNodeID());
        break;
    }
    case QUEN_PDU_SESS_APPLICATION_DATA: {
        CQuenSvrConfApplicationData& pdu = static_cast<CQuenSvrConfApplicationData&>(aPdu);
        const CKwString bytes = pdu.GetData() ? pdu.GetData()->FlattenChained() : CKwString();
        session->OnReceiveData(pdu.GetsrcID(), dst, pdu.GetPriority(), pdu.GetDataFlag(),
                               static_cast<DWORD>(bytes.size()), bytes.c_str());
        break;
    }
    case QUEN_PDU_AUDIO_DATA: {
        CQuenSvrAudioDataPdu& pdu = static_cast<CQuenSvrAudioDataPdu&>(aPdu);
        const CKwString& bytes = pdu.GetAudioData();
        session->OnReceiveData(pdu.GetsrcID(), dst, pdu.GetPriority(), pdu.GetDataFlag(),
                               static_cast<DWORD>(bytes.size()), bytes.data());
        break;
    }
    case QUEN_PDU_AUDIO_COMBINE_DATA: {
        CQuenSvrAudioCombineData& pdu = static_cast<CQuenSvrAudioCombineData&>(aPdu);
        for (BYTE i = 0; i < pdu.GetPacketNum(); ++i) {
            CQuenSvrVoIPData packet;
            if (pdu.GetPacket(i, packet) != KW_OK) {
                continue;
            }
            const CKwString bytes = packet.GetData() ? packet.GetData()->FlattenChained() : CKwString();
            if (bytes.empty()) {
                continue;
            }
            session->OnReceiveData(pdu.GetsrcID(), dst, pdu.GetPriority(), 3, static_cast<DWORD>(bytes.size()),
                                   bytes.data());
        }
        break;
    }
    default:
        break;
    }
    return KW_OK;
}

// ---- the data connection

int CConference::CreateDataConnection(CConfSession* aSession)
{
    KW_INFO_TRACE_THIS("CConference::CreateDataConnection, session=" << static_cast<const void*>(aSession));
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    KW_ASSERTE_RETURN(m_conn.Get(), KW_ERROR_NOT_CONNECTED);
    if (aSession) {
        if (m_dataConnState == 3) {
            m_conn->AddDataSession(aSession->GetKey());
            aSession->OnDataConnection(KW_OK);
        } else {
            m_waitDataSessions.push_back(CKwAutoPtr<CConfSession>(aSession));
        }
    }
    if (m_dataConnState != 0) {
        return KW_OK;
    }
    std::vector<TransportAddress> addrs(m_dataAddrs);
    if (addrs.empty()) {
        KwAssertFailed(__FILE__, __LINE__, "dataAddr");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    IConnProvider* pProvider = IConnProvider::Instance();
    if (pProvider) {
        pProvider->ConnectData(this, static_cast<DWORD>(addrs.size()), addrs.data(), 2);
    }
    m_dataConnState = 1;
    return KW_OK;
}

void CConference::OnDataConnectionReady(int aResult, IConnection* aConn)
{
    if (aResult != KW_OK) {
        KW_WARNING_TRACE_THIS("CConference::OnConnectionReady, build data connection failed. aResult=" << aResult);
        m_dataTimer.Schedule(this, CKwTimeValue(5, 0), 1);
        m_dataConnState = 0;
        return;
    }
    if (!m_conn.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "m_conn.Get()");
        if (aConn) {
            aConn->Disconnect(0);
        }
        return;
    }
    m_conn->SetConnection(aConn, 0);
    TransportAddress peer;
    aConn->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer);
    KW_INFO_TRACE_THIS("CConference::OnConnectionReady, real data connection: "
                       << TransportAddress::GetTransportTypeName(peer.nTransportType) << peer.strIP << ":"
                       << peer.nPort);
    m_dataConnState = 2;
    BindDataChannel();
}

void CConference::BindDataChannel()
{
    CQuenSvrUserBindDataChannelRqstPdu pdu(m_userInfo.GetUserId(), m_serverSID, GetConfID());
    const int ret = SendData(&pdu, 1, 3);
    if (ret != KW_OK) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SUCCEEDED(ret)");
    }
    m_bindTimer.Schedule(this, CKwTimeValue(5, 0), 1);
}

int CConference::HandleUserBindDataChannelRspn(CQuenSvrPduBase& aPdu)
{
    CQuenSvrUserBindDataChannelRspnPdu& pdu = static_cast<CQuenSvrUserBindDataChannelRspnPdu&>(aPdu);
    KW_INFO_TRACE_THIS("CConference::HandleUserBindDataChannelRspn, m_conf_status="
                       << m_conf_status << " pdu: dstID=" << pdu.GetdstID() << ",result=" << pdu.GetResult());
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    if (CKwThreadManager::IsEqualCurrentThread(m_selfThreadID)) {
        OnDataChannelBind(pdu.GetResult());
        return KW_OK;
    }
    CBindEvent* pEvent = new (std::nothrow) CBindEvent(this, pdu.GetResult());
    if (!pEvent) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    return PostSelfEvent(pEvent, TRUE);
}

void CConference::OnDataChannelBind(int aResult)
{
    m_bindTimer.Cancel();
    if (!m_conn.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "m_conn.Get()");
        return;
    }
    std::list<CKwAutoPtr<CConfSession>> waiting;
    waiting.swap(m_waitDataSessions);
    for (auto& session : waiting) {
        if (aResult == KW_OK) {
            m_conn->AddDataSession(session->GetKey());
        }
        session->OnDataConnection(aResult);
    }
    if (aResult != KW_OK) {
        if (m_conn.Get()) {
            m_conn->DestroyDataTransport();
        }
        m_dataConnState = 0;
        return;
    }
    // After a loss the port forgot its data sessions: the enrolled ones use the new connection too, and their
    // close must release it.
    for (auto& session : m_sessions) {
        if (session->IsNeedDataConnection() && session->GetStatus() == SESSION_STATUS_ENROLLED) {
            m_conn->AddDataSession(session->GetKey());
        }
    }
    m_dataConnState = 3;
}

// ---- the shared-data group

int CConference::CreateSharedataGroup(CConfSession* aSession)
{
    KW_INFO_TRACE_THIS("CConference::CreateSharedataGroup, session=" << static_cast<const void*>(aSession));
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    KW_ASSERTE_RETURN(m_conn.Get(), KW_ERROR_NOT_CONNECTED);
    if (aSession) {
        if (m_fileserice) {
            aSession->OnSharedataGroup(KW_OK);
        } else {
            m_waitSDSessions.push_back(CKwAutoPtr<CConfSession>(aSession));
        }
    }
    ISDService* pService = ISDService::Instance();
    if (!m_sharegroup && pService) {
        const BOOL p2p = (m_p2p & 1) ? TRUE : FALSE;
        CSDGroupInfo info(GetConfID(), 0, m_confInfo.m_strConfName, p2p);
        KW_INFO_TRACE_THIS("CConference::CreateSharedataGroup, gID=" << info.m_groupID << ",p2p=" << p2p);
        if (p2p && !pService->IsServerStarted()) {
            TransportAddress local;
            if (m_conn->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &local) == KW_OK) {
                pService->StartServer(local);
            }
        }
        ISDGroup* pGroup = NULL;
        if (pService->CreateGroup(info, this, pGroup) == KW_ERROR_FOUND && pGroup) {
            // Another conference object of this process holds the group: it stays theirs.
            KW_WARNING_TRACE_THIS("CConference::CreateSharedataGroup, group exists, gID=" << info.m_groupID);
        }
        m_sharegroup = pGroup;
    }
    if (m_sharegroup && m_sdGroupState == 0) {
        m_sharegroup->SetNodeID(m_userInfo.GetUserId());
        CConfSDSender* pSender = new (std::nothrow) CConfSDSender(this, m_sharegroup->GetSDServerID());
        if (!pSender) {
            KwAssertFailed(__FILE__, __LINE__, "sharedclient.Get()");
            return KW_OK;
        }
        pSender->AddReference();
        if (m_sdSender) {
            m_sdSender->Detach();
            m_sdSender->ReleaseReference();
        }
        m_sdSender = pSender;
        m_sharegroup->RegisterSDServer(m_sdSender);
        m_sdGroupState = 1;
    }
    return KW_OK;
}

void CConference::OnSDServerConnection(const CKwString& aGroupID, int aResult)
{
    CKwAutoPtr<CConference> hold(this);
    if (aResult != KW_OK) {
        KW_INFO_TRACE_THIS("CConference::OnSDServerConnection, group can't connect! gID=" << aGroupID
                                                                                          << ",aResult=" << aResult);
        m_fileserice = NULL;
        m_sdGroupState = 0;
    } else {
        KW_INFO_TRACE_THIS("CConference::OnSDServerConnection, group connect. gID=" << aGroupID);
        if (!m_sharegroup) {
            KwAssertFailed(__FILE__, __LINE__, "m_sharegroup.Get()");
        }
        m_fileserice = m_sharegroup ? m_sharegroup->GetFileService() : NULL;
        if (!m_fileserice) {
            KwAssertFailed(__FILE__, __LINE__, "m_fileserice.Get()");
        } else {
            m_fileserice->Register(this);
        }
        m_sdGroupState = 2;
    }
    std::list<CKwAutoPtr<CConfSession>> waiting;
    waiting.swap(m_waitSDSessions);
    for (auto& session : waiting) {
        session->OnSharedataGroup(aResult);
    }
}

void CConference::OnSendShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, int aResult)
{
    CKwAutoPtr<CConfSession> session = FindSessionBySID(aUser);
    KW_ASSERTE_RETURN_VOID(session.Get());
    session->OnSendShareDataConfirm(aUser, aFileHandle, aBlockID, aResult);
}

void CConference::OnRetrieveShareDataConfirm(const CQuenSID& aUser, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                             const char* aData)
{
    CKwAutoPtr<CConfSession> session = FindSessionBySID(aUser);
    KW_ASSERTE_RETURN_VOID(session.Get());
    session->OnRetrieveShareDataConfirm(aUser, aFileHandle, aBlockID, aLength, aData);
}

int CConference::HandleShareData(CQuenSvrPduBase& aPdu)
{
    CQuenSvrShareData& pdu = static_cast<CQuenSvrShareData&>(aPdu);
    if (!pdu.GetData() || !m_sharegroup) {
        KwAssertFailed(__FILE__, __LINE__, "sdpdu.Get() && m_sharegroup.Get()");
        return KW_ERROR_INVALID_ARG;
    }
    CKwAutoPtr<CConference> hold(this);
    m_sharegroup->OnSDServerData(*pdu.GetData());
    return KW_OK;
}

void CConference::ResetSessionFacilities()
{
    m_fileserice = NULL;
    m_sdGroupState = 0;
    if (m_sharegroup) {
        m_sharegroup->RegisterSDServer(NULL);
    }
    if (m_sdSender) {
        m_sdSender->Detach();
        m_sdSender->ReleaseReference();
        m_sdSender = NULL;
    }
}
