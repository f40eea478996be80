/*
 * Runs one user's membership of one conference as a state machine, on the thread that created the
 * object. JoinConference starts a ping; its answer opens the command connection, over which a join
 * request and then an enrol request go out, and JoinConfirm tells the sink how it ended. Once
 * enrolled, the operations turn their arguments into PDUs for the server, while OnReceiveData
 * decodes incoming ones and Dispatch updates the user's own roster entry and calls the sink.
 * m_conf_status gates nearly every step, and Destory puts the object back to idle so that it can
 * join again.
 */
#include "Conference.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ConfPing.h"
#include "ConfProvider.h"
#include "ConfSession.h"
#include "ConfSessError.h"
#include "KwCrypto.h"
#include "KwLog.h"
#include "KwMd5.h"
#include "KwNetworkInterface.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrDelayTimeIndicationPdu.h"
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
#include "QuenSvrUpdateConfResourcePdu.h"
#include "QuenSvrUpdateConfStatusPdu.h"
#include "QuenSvrUpdateConfUserStatusPdu.h"
#include "QuenSvrUpdatePriviledgePdu.h"
#include "QuenSvrUpdateRolePdu.h"
#include "QuenSvrUpdateRosterPdu.h"
#include "QuenSvrUpdateSubConferencePdu.h"
#include "UserDataInfo.h"

namespace {

// Sub-conference numbers are shared by every conference object of the process.
std::atomic<int> s_subConfCounter{0};

// The log's transport names: an unknown type has none.
const char* TransportName(DWORD aType)
{
    const char* name = TransportAddress::GetTransportTypeName(aType);
    return std::strcmp(name, "unknown") == 0 ? "" : name;
}

// Gives transport name, host and port as one piece of text for the trace in OnPingResult. An
// address of unknown type gets no prefix, so host h with port 443 comes out as h:443.
CKwString AddressText(const TransportAddress& aAddr)
{
    // snprintf cuts the text at 63 characters plus the terminator, so an overlong host only
    // shortens the trace.
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s%s:%d", TransportName(aAddr.nTransportType), aAddr.strIP.c_str(),
                  static_cast<int>(aAddr.nPort));
    return buf;
}

} // namespace

// The thread that constructs the object becomes the conference thread: its ID is kept in
// m_selfThreadID, and CheckThread and OnReceiveData compare against it later. Create the object on
// the thread that will go on to call it.
CConference::CConference(const CKwString& aConfID, const CCmUserID& aUser, IConferenceSink* aSink)
    : m_sink(aSink), m_conf_status(CONF_STATUS_IDLE), m_selfThreadID(CKwThreadManager::GetThreadSelfId()),
      m_selfEvtQueue(NULL), m_security(0), m_joinFlag(0), m_serverID(0), m_dataConnState(0), m_p2p(1),
      m_sharegroup(NULL), m_fileserice(NULL), m_sdGroupState(0), m_sdSender(NULL)
{
    // Just the two identities are filled in here. JoinConference later refuses details or a user
    // that do not match them, so they tie the object to one conference and one user for its whole
    // life.
    m_confInfo.m_confID = aConfID;
    m_userInfo.SetImUserId(aUser);
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (pManager) {
        // TT_CURRENT asks for the queue of the calling thread, so it belongs to the same thread as
        // m_selfThreadID. It stays NULL if there is no thread manager, which the assertion below
        // reports.
        m_selfEvtQueue = pManager->GetThreadEventQueue(CKwThreadManager::TT_CURRENT);
    }
    KW_ASSERTE(m_selfEvtQueue);
    KW_INFO_TRACE_THIS("CConference::CConference, confID=" << aConfID << ",userID=" << aUser.m_dwUserId
                                                           << ",aSink=" << static_cast<const void*>(aSink));
}

CConference::~CConference()
{
    KW_INFO_TRACE_THIS("CConference::~CConference, confID=" << m_confInfo.m_confID
                                                            << ",userID=" << m_userInfo.GetImUserId().m_dwUserId
                                                            << ",aSink=" << static_cast<const void*>(m_sink));
    ResetSessionFacilities();
    if (m_sharegroup) {
        // The member is cleared before the group is torn down, so code that runs during the
        // teardown finds no group on this object. The local pointer keeps the group reachable for
        // the final release, which has to come after DestoryGroup has used it.
        ISDGroup* pGroup = m_sharegroup;
        m_sharegroup = NULL;
        ISDService* pService = ISDService::Instance();
        if (pService) {
            pService->DestoryGroup(pGroup);
        }
        // The reference CreateGroup handed over.
        pGroup->ReleaseReference();
    }
}

// Reports a call made from a thread other than the conference thread, but does not stop it: the
// caller carries on after the report. The members are read and written here without locks, so
// operations belong on that one thread.
void CConference::CheckThread()
{
    if (!CKwThreadManager::IsEqualCurrentThread(m_selfThreadID)) {
        KwAssertFailed(__FILE__, __LINE__, "CKwThreadManager::IsEqualCurrentThread(m_selfThreadID)");
    }
}

// Common gate of the operations and of most received notices. aExpr is only the text shown in the
// assertion report; the condition tested is the same one whatever the text says. On false the
// caller must give up before it touches the connection or the user's data.
bool CConference::CheckEnrolled(const char* aExpr)
{
    if (m_conf_status != CONF_STATUS_ENROLL_SUCCESS) {
        KwAssertFailed(__FILE__, __LINE__, aExpr);
        return false;
    }
    return true;
}

// Finds the conference this one is a sub-conference of, by looking up m_mainConfID for the same
// user. NULL has two meanings: this object has no main conference, or the main one is not known to
// the provider; only the second leaves a warning. BuildDataKey treats both alike and falls back to
// this conference's own details.
CConference* CConference::GetMainConference()
{
    if (m_confInfo.m_mainConfID.empty()) {
        return NULL;
    }
    KW_INFO_TRACE_THIS("CConference::GetMainConference, m_mainConfID" << m_confInfo.m_mainConfID);
    CConfProvider* pProvider = CConfProvider::Instance();
    IConference* pMain = pProvider ? pProvider->GetConference(m_confInfo.m_mainConfID, GetUserID(), FALSE) : NULL;
    if (!pMain) {
        KW_WARNING_TRACE_THIS("CConference::GetMainConference, failed! confID=" << m_confInfo.m_confID);
        return NULL;
    }
    // The downcast has no runtime check, so it holds only as long as the provider hands out
    // CConference objects behind IConference.
    return static_cast<CConference*>(pMain);
}

// ---- join road

int CConference::JoinConference(const CConfDetailInfo& aConfInfo, const CQuenRosterInfo& aUserInfo,
                                WORD aNumberController, const CKwString* aControllers, BOOL aSingleServer,
                                DWORD aJoinFlag)
{
    // The password is never logged.
    KW_INFO_TRACE_THIS("CConference::JoinConference, m_conf_status="
                       << m_conf_status << ": " << aConfInfo.m_confID << "," << aConfInfo.m_strClusterID << ","
                       << aConfInfo.m_strConfName << "," << aConfInfo.m_dwFlags << ","
                       << static_cast<unsigned>(aConfInfo.m_wMaxAttendee) << "," << aConfInfo.m_dwStartTime << ","
                       << aConfInfo.m_dwDuration << "," << aConfInfo.m_dwConfType << "," << aConfInfo.m_strArea << ","
                       << aConfInfo.m_strExtension << "," << aConfInfo.m_mainConfID
                       << "\n UserInfo: ID=" << aUserInfo.GetImUserId().m_dwUserId << ",role=" << aUserInfo.GetRole()
                       << ",privilege=" << aUserInfo.GetPri() << ",area=" << aUserInfo.GetArea() << ",status="
                       << aUserInfo.GetStatus() << "\n numberController=" << static_cast<unsigned>(aNumberController)
                       << ",isSingleServer=" << aSingleServer << ",joinFlag=" << aJoinFlag);
    // The object was built for one conference and one user, so a mismatch is refused before any
    // state changes and the caller can try again with matching arguments.
    if (GetConfID() != aConfInfo.m_confID || !(GetUserID() == aUserInfo.GetImUserId())) {
        KwAssertFailed(__FILE__, __LINE__, "GetConfID() == confInfo.m_confID && GetUserID() == userInfo.GetImUserId()");
        return KW_ERROR_INVALID_ARG;
    }
    // A join can start only from idle. While an earlier join is under way or the user is enrolled,
    // the call fails and leaves that membership as it is; Destory brings the status back to idle.
    if (m_conf_status != CONF_STATUS_IDLE) {
        KwAssertFailed(__FILE__, __LINE__, "CONF_STATUS_IDLE == m_conf_status");
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    m_confInfo = aConfInfo;
    m_userInfo = aUserInfo;
    m_joinFlag = aJoinFlag;
    // The status has to be PING before StartPing runs, because OnPingResult ignores any result
    // that comes in another status.
    m_conf_status = CONF_STATUS_PING;
    // The role is looked at after m_userInfo is filled, so that joining with one of the roles
    // concerned switches the p2p bit off before any connection exists.
    ChangeRoleService(m_userInfo.GetRole());
    m_gcPing = new CConfPing(aNumberController, aControllers, aSingleServer, this);
    KW_ASSERTE_RETURN(m_gcPing.Get(), KW_ERROR_OUT_OF_MEMORY);
    return m_gcPing->StartPing();
}

// Reports the end of a join, good or bad, to the sink. The failure paths call it after Destory, so
// the object is already idle and the sink may start a new join from inside the callback. It also
// means that on failure the roster info holds just the user's identity and both server IDs are the
// blank ones.
void CConference::JoinConfirm(int aResult, DWORD aEnrollFlag)
{
    // The sink may drop its last reference inside the callback; this extra one keeps the object
    // alive until the call has returned.
    CKwAutoPtr<CConference> hold(this);
    if (m_sink) {
        m_sink->OnJoinConferenceConfirm(aResult, m_userInfo, m_serverSID, m_topServerSID, aEnrollFlag);
    }
}

// Second step of a join: takes the servers the ping found and asks for the command connection,
// whose answer arrives in OnConnectionReady. A failed ping ends the join with the ping's own
// result code.
void CConference::OnPingResult(int aResult, DWORD aServerID, WORD aNumberAddr, TransportAddress* aAddrs,
                               const TransportAddress& aTopAddr)
{
    CKwString text(" src_svr: ");
    // The addresses are joined into one string for the trace only. A null array gives an empty
    // list, whatever aNumberAddr says.
    for (WORD i = 0; aAddrs && i < aNumberAddr; ++i) {
        text += AddressText(aAddrs[i]);
    }
    text += " top_svr: ";
    text += AddressText(aTopAddr);
    KW_INFO_TRACE_THIS("CConference::OnPingResult, aResult=" << aResult << ",serverID=" << aServerID << text);
    if (m_conf_status != CONF_STATUS_PING) {
        // A ping that outlived its join (the object was reset meanwhile) has nothing to report.
        return;
    }
    if (aResult != KW_OK) {
        Destory(aResult);
        JoinConfirm(aResult, 0);
        return;
    }
    if (!aAddrs || aNumberAddr == 0) {
        KwAssertFailed(__FILE__, __LINE__, "src_svrAddr && numberAddr >0");
    }
    IConnProvider* pProvider = IConnProvider::Instance();
    CKwTimeValue timeout(60, 0);
    // The whole address list goes into one Connect call with a limit of 60 seconds. A missing
    // provider is turned into an error code, so it takes the same failure path below as a refused
    // attempt.
    int ret = pProvider ? pProvider->Connect(this, aNumberAddr, aAddrs, 2, &timeout, TRUE) : KW_ERROR_NULL_POINTER;
    if (ret != KW_OK) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SUCCEEDED(aResult)");
    }
    // The status changes only after Connect has returned, so the answer must come later and not
    // from inside Connect: OnConnectionReady would still see PING then and disconnect the new
    // connection.
    m_conf_status = CONF_STATUS_CONNECTING;
    m_serverID = aServerID;
    if (ret != KW_OK) {
        // No attempt was started, so no answer can come: end the join here rather than wait for ever.
        Destory(CONF_ERROR_SERVER_NETWORK);
        JoinConfirm(CONF_ERROR_SERVER_NETWORK, 0);
    }
}

// Receives the answers for both kinds of connection, as this object is the sink of each. The
// status tells them apart: CONNECTING means the command connection of a join, while an enrolled
// conference with m_dataConnState 1 is waiting for its data connection.
void CConference::OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* /*aPeer*/)
{
    if (m_conf_status != CONF_STATUS_CONNECTING) {
        if (m_conf_status == CONF_STATUS_ENROLL_SUCCESS && m_dataConnState == 1) {
            OnDataConnectionReady(aResult, aConn);
            return;
        }
        // A late connection of a reset conference is not kept.
        if (aConn) {
            aConn->Disconnect(0);
        }
        return;
    }
    if (aResult != KW_OK) {
        KW_WARNING_TRACE_THIS("CConference::OnConnectionReady, build command connection failed. aResult=" << aResult);
        // The reset gets the real cause for its trace and for the sessions, while the sink is told
        // the general CONF_ERROR_SERVER_NETWORK.
        Destory(aResult);
        JoinConfirm(CONF_ERROR_SERVER_NETWORK, 0);
        return;
    }
    // Destory drops the port of the previous membership, so a new join must find none here. One
    // port serves both connections: the second argument of SetConnection is 1 for the command side
    // here and 0 where OnDisconnect clears the data side.
    KW_ASSERTE(!m_conn.Get());
    m_conn = new CConfPort(this);
    KW_ASSERTE_RETURN_VOID(aConn);
    m_conn->SetConnection(aConn, 1);
    // The peer address actually reached is kept, since the ping may have offered several.
    // ChooseDataCandidates compares the server's data addresses with it, and GetOption gives it
    // out for CONF_OPT_CMD_ADDRESS.
    aConn->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &m_cmdAddr);
    KW_INFO_TRACE_THIS("CConference::OnConnectionReady, real command connection: "
                       << TransportName(m_cmdAddr.nTransportType) << m_cmdAddr.strIP << ":" << m_cmdAddr.nPort);
    // This must come before the send: SendData refuses every PDU while the status is still
    // CONNECTING, so the join request would never leave.
    m_conf_status = CONF_STATUS_JOIN_REQUEST;
    CQuenSvrJoinConfRqstPdu pdu(m_confInfo);
    if (SendData(&pdu, 1, 1) != KW_OK) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SUCCEEDED(aResult)");
    }
    // Limits the wait for the join response to 300 seconds. It is set even when the send above
    // failed, so a request that never left still ends in a reported failure once the timer fires.
    m_joinTimer.Schedule(this, CKwTimeValue(300, 0), 1);
}

// All timers of the conference end up here and are told apart by the address of the timer member.
// A timer that matches none of them is ignored.
void CConference::OnTimer(CKwTimerWrapper* aId)
{
    if (aId == &m_joinTimer) {
        KW_INFO_TRACE_THIS("CConference::OnTimer, wait join response time out.");
        // The timeout is dressed up as a join response with an error result, so it runs through
        // the same handler as a refusal by the server: one path resets the object and informs the
        // sink.
        CQuenSvrJoinConfRspnPdu pdu(GetConfID(), CONF_ERROR_RESPONSE_TIMEOUT, CQuenSID(), CQuenSID(), CQuenSID(), 0,
                                    NULL);
        HandleJoinConfRspn(pdu);
        return;
    }
    if (aId == &m_dataTimer) {
        // Retry after a lost data connection; OnDisconnect sets this timer one second after the
        // loss.
        CreateDataConnection(NULL);
        return;
    }
    if (aId == &m_bindTimer) {
        BindDataChannel();
        return;
    }
    if (aId == &m_leaveTimer) {
        KW_INFO_TRACE_THIS("CConference::OnTimer, wait leave response time out, close conference.");
        // With no answer to the leave request in time, the conference ends exactly as if the
        // answer had come, and the sink still gets its confirmation.
        HandleLeaveConfRspn();
        return;
    }
}

// Builds the ordered list of addresses to try for the data connection. Addresses on the command
// connection's host are preferred; if there are none, the offered ports are tried on that host
// instead. With command host A and an answer of B:443 and B:8080, nothing matches, so the list
// becomes A:443, A:8080 and then the command address itself.
void CConference::ChooseDataCandidates(const CQuenSvrJoinConfRspnPdu& aPdu)
{
    m_dataAddrs.clear();
    std::vector<std::pair<WORD, DWORD>> pairs;
    CKwString taken;
    CKwString unused;
    const TransportAddress* pAddrs = aPdu.GetTransportAddress();
    for (WORD i = 0; pAddrs && i < aPdu.GetNumAddress(); ++i) {
        const TransportAddress& addr = pAddrs[i];
        // An entry is identified by port and transport type, without its host, so later entries
        // with the same pair are skipped. The same port under two transport types counts as two
        // entries.
        std::pair<WORD, DWORD> key(addr.nPort, addr.nTransportType);
        bool seen = false;
        for (const auto& p : pairs) {
            seen = seen || p == key;
        }
        if (seen) {
            continue;
        }
        pairs.push_back(key);
        const CKwString port = std::to_string(addr.nPort) + ",";
        if (addr.strIP == m_cmdAddr.strIP) {
            m_dataAddrs.push_back(addr);
            taken += port;
        } else {
            unused += addr.strIP + ":" + port;
        }
    }
    KW_INFO_TRACE_THIS("CConference::HandleJoinConfRspn, Receive data connection ports: " << taken
                                                                                          << ", no use: " << unused);
    if (m_dataAddrs.empty() && !pairs.empty()) {
        KW_INFO_TRACE_THIS("CConference::HandleJoinConfRspn, no same ip. so add command ip and all data ports. ");
        for (const auto& p : pairs) {
            // pairs keeps the order of the answer, so the made-up addresses are tried in the order
            // in which the server listed its ports.
            m_dataAddrs.push_back(TransportAddress(m_cmdAddr.strIP, p.first, p.second));
        }
    }
    // The command address goes last as the final fallback. It also means the list is never empty
    // after this call, even if the server offered no data address.
    m_dataAddrs.push_back(m_cmdAddr);
}

// Third step of a join, reached from the server's answer or from the join timer. On success it
// stores what the server assigned and goes straight on to enrol; the sink hears nothing until the
// enrol answer arrives.
int CConference::HandleJoinConfRspn(CQuenSvrJoinConfRspnPdu& aPdu)
{
    KW_INFO_TRACE_THIS("CConference::HandleJoinConfRspn, m_conf_status="
                       << m_conf_status << " pdu: JoinResult=" << aPdu.GetJoinResult()
                       << ",nodeID=" << aPdu.GetLocalNodeId() << ",src_serverID=" << aPdu.GetServerId()
                       << ",top_serverID=" << aPdu.GetTopServerId()
                       << ",addrNum=" << static_cast<unsigned>(aPdu.GetNumAddress()));
    // The wait is over whatever the answer says, and the timer must not later produce a second,
    // artificial response.
    m_joinTimer.Cancel();
    if (m_conf_status != CONF_STATUS_JOIN_REQUEST) {
        // A second or late join response must not restart an enrol.
        KwAssertFailed(__FILE__, __LINE__, "m_conf_status == CONF_STATUS_JOIN_REQUEST");
        return KW_ERROR_NOT_CONNECTED;
    }
    if (aPdu.GetJoinResult() != KW_OK) {
        const int result = aPdu.GetJoinResult();
        Destory(result);
        JoinConfirm(result, 0);
        return KW_OK;
    }
    m_conf_status = CONF_STATUS_JOIN_SUCCESS;
    m_serverSID = aPdu.GetServerId();
    m_topServerSID = aPdu.GetTopServerId();
    // The node ID given by the server becomes the user's own ID. It has to be stored before the
    // enrol request is built, which carries it, and the operations later send it as their source
    // ID.
    m_userInfo.SetUserId(aPdu.GetLocalNodeId());
    // Needs m_cmdAddr, which OnConnectionReady stored when the command connection came up.
    ChooseDataCandidates(aPdu);
    CQuenSvrEnrollConfRqstPdu enroll(m_userInfo.GetUserId(), m_serverSID, m_joinFlag, m_userInfo);
    int ret = SendData(&enroll, 1, 1);
    // HandleEnrollConfRspn accepts an answer in this status alone. It is set after the send, so
    // the answer has to be dispatched later and not from within SendData.
    m_conf_status = CONF_STATUS_ENROLL_REQUEST;
    return ret;
}

// Last step of a join. On failure the object is reset first and the sink told afterwards; on
// success the status changes first, so that the sink can already use the operations from inside
// its callback.
int CConference::HandleEnrollConfRspn(CQuenSvrPduBase& aPdu)
{
    CQuenSvrEnrollConfRspnPdu& pdu = static_cast<CQuenSvrEnrollConfRspnPdu&>(aPdu);
    KW_INFO_TRACE_THIS("CConference::HandleEnrollConfRspn, m_conf_status=" << m_conf_status << " pdu: EnrollResult="
                                                                           << pdu.GetEnrollResult());
    KW_ASSERTE_RETURN(m_conf_status == CONF_STATUS_ENROLL_REQUEST, KW_ERROR_NOT_CONNECTED);
    const int result = pdu.GetEnrollResult();
    if (result != KW_OK) {
        Destory(result);
    } else {
        m_conf_status = CONF_STATUS_ENROLL_SUCCESS;
    }
    JoinConfirm(result, pdu.GetEnrollFlag());
    return KW_OK;
}

// The way by which the operations and the join steps hand a PDU to the port. It needs a port and a
// status past CONNECTING; the test relies on the order of the status values, so a new status for
// the time before the join request must sort at or below CONNECTING.
int CConference::SendData(const CQuenSvrPduBase* aPdu, int aPriority, DWORD aFlag)
{
    KW_ASSERTE_RETURN(m_conn.Get(), KW_ERROR_NOT_CONNECTED);
    if (m_conf_status <= CONF_STATUS_CONNECTING) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_conn->SendPdu(aPdu, aPriority, aFlag);
}

// ---- leaving and the reset

int CConference::LeaveConference(int aReason, BOOL aConfClose)
{
    KW_INFO_TRACE_THIS("CConference::LeaveConference, m_conf_status=" << m_conf_status << ": confClose=" << aConfClose
                                                                      << ",reason=" << aReason);
    CheckThread();
    // Before the join request there is no membership to give up, and in CLOSING a reset is already
    // running. Both return KW_OK with nothing sent and no leave timer set, so no confirmation
    // follows from this call.
    if (m_conf_status <= CONF_STATUS_CONNECTING || m_conf_status == CONF_STATUS_CLOSING) {
        return KW_OK;
    }
    DetachSessions(aReason);
    KW_INFO_TRACE_THIS("CConference::LeaveConference, send leaveconfrqst pdu");
    CQuenSvrLeaveConfRqstPdu pdu(m_userInfo.GetUserId(), m_serverSID, aConfClose, aReason);
    // Unsent, the request is not waited for: the leave timer below ends the conference all the same.
    int rv = SendData(&pdu, 1, 1);
    if (KW_FAILED(rv))
        KW_WARNING_TRACE_THIS("CConference::LeaveConference, leave request not sent. rv=" << rv);
    // The server has two seconds to answer; after that OnTimer closes the conference without it.
    m_leaveTimer.Schedule(this, CKwTimeValue(2, 0), 1);
    return KW_OK;
}

// Ends the membership after the server's answer or the leave timer, whichever comes first. The
// reset puts the status back to idle and cancels the timer, so the later of the two is refused by
// the status check and the sink is not told twice.
int CConference::HandleLeaveConfRspn()
{
    KW_INFO_TRACE_THIS("CConference::HandleLeaveConfRspn, m_conf_status=" << m_conf_status);
    KW_ASSERTE_RETURN(m_conf_status == CONF_STATUS_ENROLL_SUCCESS, KW_ERROR_NOT_CONNECTED);
    // Destory gives up its own hold on return and the sink may release the object in its callback,
    // so a reference is kept across both.
    CKwAutoPtr<CConference> hold(this);
    Destory(0);
    if (m_sink) {
        m_sink->OnLeaveConferenceConfirm();
    }
    return KW_OK;
}

// Passes on a leave that the server announced. It only informs the sink: the status stays enrolled
// and the connection stays up, as no reset is made here.
int CConference::HandleLeaveNotify(CQuenSvrPduBase& aPdu)
{
    CQuenSvrLeaveNotifyPdu& pdu = static_cast<CQuenSvrLeaveNotifyPdu&>(aPdu);
    KW_INFO_TRACE_THIS("CConference::HandleLeaveNotify, m_conf_status="
                       << m_conf_status << " pdu: reason=" << pdu.GetReason() << ",rqstID=" << pdu.GetRequestID());
    KW_ASSERTE_RETURN(m_conf_status == CONF_STATUS_ENROLL_SUCCESS, KW_ERROR_NOT_CONNECTED);
    CKwAutoPtr<CConference> hold(this);
    if (m_sink) {
        m_sink->OnLeaveConference(pdu.GetReason(), pdu.GetRequestID());
    }
    return KW_OK;
}

// Handles the loss of either connection. Losing the data connection is not fatal, since the
// conference lives on over the command connection and the data side is retried. Losing the command
// connection ends the membership or the join.
void CConference::OnDisconnect(int aIsCommand)
{
    KW_INFO_TRACE_THIS("CConference::OnDisconnect, m_conf_status=" << m_conf_status << ",isCommand=" << aIsCommand);
    if (!aIsCommand) {
        // A bind belongs to the data connection just lost, so the pending attempt is dropped with
        // it.
        m_bindTimer.Cancel();
        if (m_conn.Get()) {
            m_conn->SetConnection(NULL, 0);
        }
        m_dataConnState = 0;
        // Data connections exist only for an enrolled user; during a join or a reset there is
        // nothing to reconnect.
        if (m_conf_status == CONF_STATUS_ENROLL_SUCCESS) {
            m_dataTimer.Schedule(this, CKwTimeValue(1, 0), 1);
        }
        return;
    }
    // The status is saved because Destory sets it to idle, and the choice of callback below
    // depends on how far the user had got.
    const int status = m_conf_status;
    // A reset that is already running tears down the connection itself, so a disconnect seen now
    // is part of it and must not be reported as a network error.
    if (status == CONF_STATUS_CLOSING) {
        return;
    }
    CKwAutoPtr<CConference> hold(this);
    Destory(CONF_ERROR_SERVER_NETWORK);
    if (!m_sink) {
        return;
    }
    // An enrolled user is told of leaving; anyone not yet so far is told that the join failed. A
    // loss in JOIN_REQUEST, for example, gives OnJoinConferenceConfirm, as the sink is still
    // waiting for that answer.
    if (status >= CONF_STATUS_ENROLL_SUCCESS) {
        m_sink->OnLeaveConference(CONF_ERROR_SERVER_NETWORK, CQuenSID());
    } else {
        m_sink->OnJoinConferenceConfirm(CONF_ERROR_SERVER_NETWORK, m_userInfo, m_serverSID, m_topServerSID, 0);
    }
}

// Resets the object to what it was after construction as regards the join; it does not delete it.
// CLOSING is held for the whole run and turns away nested calls, since detaching sessions or
// closing the port can lead back here. The sink is not called from this method: each caller picks
// the callback that fits.
void CConference::Destory(int aReason)
{
    if (m_conf_status == CONF_STATUS_CLOSING) {
        return;
    }
    KW_INFO_TRACE_THIS("CConference::Destory, status=" << m_conf_status << ",aReason=" << aReason
                                                       << ",selfref=" << GetReference());
    m_conf_status = CONF_STATUS_CLOSING;
    // Closing the port and detaching sessions may release references to this object, so one is
    // held until the last member has been cleared.
    CKwAutoPtr<CConference> hold(this);
    // The timers go first, so that none fires into a half-cleared object or into the next join.
    m_joinTimer.Cancel();
    m_dataTimer.Cancel();
    m_bindTimer.Cancel();
    m_leaveTimer.Cancel();
    // The group is left while the sessions are still mapped: its pending retrieves are answered through them.
    ResetSessionFacilities();
    if (m_dataConnState == 1) {
        IConnProvider* pProvider = IConnProvider::Instance();
        if (pProvider) {
            pProvider->CancelAllConnect(this);
        }
    }
    if (m_conn.Get()) {
        // The port is told to shut down before the reference to it is dropped, as it was created
        // with this object as its owner and must stop calling back.
        m_conn->Destory();
        m_conn = NULL;
    }
    DetachSessions(aReason);
    // A pending command connect must not arrive at a reset object.
    IConnProvider* pProvider = IConnProvider::Instance();
    if (pProvider) {
        pProvider->CancelAllConnect(this);
    }
    // Both identities are saved over the clearing, because JoinConference checks its arguments
    // against them. Without this, a second join on the same object would be refused as an argument
    // error.
    const CKwString confID = m_confInfo.m_confID;
    const CCmUserID user = m_userInfo.GetImUserId();
    m_confInfo = CConfDetailInfo();
    m_confInfo.m_confID = confID;
    m_userInfo = CQuenRosterInfo();
    m_userInfo.SetImUserId(user);
    m_joinFlag = 0;
    m_gcPing = NULL;
    m_serverSID = CQuenSID();
    m_topServerSID = CQuenSID();
    m_cmdAddr = TransportAddress();
    m_dataAddrs.clear();
    m_dataConnState = 0;
    // The security setting and the key are cleared together, so both options have to be set again
    // for the next membership.
    m_security = 0;
    m_dataKey.clear();
    m_serverID = 0;
    // Idle comes last: from here on a new join is accepted, and it must not meet leftovers of the
    // old one.
    m_conf_status = CONF_STATUS_IDLE;
}

// ---- operations

int CConference::UpdateResource(WORD aCount, CUpdateResource* aResources)
{
    KW_INFO_TRACE_THIS("CConference::UpdateResource, m_conf_status=" << m_conf_status << ": numberResource="
                                                                     << static_cast<unsigned>(aCount));
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CQuenSvrUpdateConfResourcePdu pdu(m_userInfo.GetUserId(), m_topServerSID, aCount, aResources);
    return SendData(&pdu, 1, 1);
}

int CConference::UpdateChannel(WORD aCount, CUpdateChannel* aChannels)
{
    KW_INFO_TRACE_THIS("CConference::UpdateChannel, m_conf_status=" << m_conf_status << ": numberResource="
                                                                    << static_cast<unsigned>(aCount));
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    for (WORD i = 0; aChannels && i < aCount; ++i) {
        // The caller's array is written to: each entry gets the user's own ID as its owner,
        // whatever was there before.
        aChannels[i].m_Id = m_userInfo.GetUserId();
    }
    CQuenSvrUpdateConfChannelPdu pdu(m_userInfo.GetUserId(), m_topServerSID, aCount, aChannels);
    return SendData(&pdu, 1, 1);
}

// Replaces the user's own roster entry, here and on the server. The two IDs of the local copy are
// saved and put back, because the server and the constructor assigned them and the rest of the
// class identifies the user by them; the update that goes out carries aUserInfo as passed in.
int CConference::UpdateRoster(const CQuenRosterInfo& aUserInfo)
{
    KW_INFO_TRACE_THIS("CConference::UpdateRoster, m_conf_status=" << m_conf_status
                                                                   << ": roster Id=" << aUserInfo.GetUserId());
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    const CQuenSID id = m_userInfo.GetUserId();
    const CCmUserID user = m_userInfo.GetImUserId();
    m_userInfo = aUserInfo;
    m_userInfo.SetUserId(id);
    m_userInfo.SetImUserId(user);
    CUpdateRoster update(UPDATE_TYPE_MODIFY, aUserInfo);
    CQuenSvrUpdateRosterPdu pdu(id, m_topServerSID, 1, &update);
    return SendData(&pdu, 1, 1);
}

// Asks the server to change the role of any user. If it is the user's own, the local entry is
// changed at once, without waiting for the server, and stays changed if the send fails.
// ChangeRoleService is applied when a role update arrives in Dispatch, not here.
int CConference::SetUserRole(DWORD aOldRole, DWORD aNewRole, const CQuenSID& aUserID, DWORD /*aIgnored*/)
{
    KW_INFO_TRACE_THIS("CConference::SetUserRole, m_conf_status=" << m_conf_status << ": nodeID=" << aUserID
                                                                  << ",oldRole=" << aOldRole
                                                                  << ",newRole=" << aNewRole);
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    if (IsOwnUser(aUserID)) {
        m_userInfo.SetRole(aNewRole);
    }
    CQuenSvrUpdateRolePdu pdu(m_userInfo.GetUserId(), m_topServerSID, aUserID, aOldRole, aNewRole);
    return SendData(&pdu, 1, 1);
}

int CConference::SetUserPriviledge(WORD aCount, CUpdatePriviledge* aPriviledges)
{
    KW_INFO_TRACE_THIS("CConference::SetUserPriviledge, m_conf_status=" << m_conf_status << ": numberPriviledge="
                                                                        << static_cast<unsigned>(aCount));
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    for (WORD i = 0; aPriviledges && i < aCount; ++i) {
        // Only the first entry for the own user counts for the local copy, while the PDU carries
        // all entries. If the second and third of three entries both name the user, the second
        // one's value is stored.
        if (IsOwnUser(aPriviledges[i].m_UserId)) {
            m_userInfo.SetPriviledge(aPriviledges[i].m_dwNewPriviledge);
            break;
        }
    }
    CQuenSvrUpdatePriviledgePdu pdu(m_userInfo.GetUserId(), m_topServerSID, aCount, aPriviledges);
    return SendData(&pdu, 1, 1);
}

// Works like SetUserRole, for the status value: the own entry is changed locally before the
// request leaves.
int CConference::SetUserStatus(DWORD aOldStatus, DWORD aNewStatus, const CQuenSID& aUserID)
{
    KW_INFO_TRACE_THIS("CConference::SetUserStatus, m_conf_status=" << m_conf_status << ": nodeID=" << aUserID
                                                                    << ",oldStatus=" << aOldStatus
                                                                    << ",newStatus=" << aNewStatus);
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    if (IsOwnUser(aUserID)) {
        m_userInfo.SetStatus(aNewStatus);
    }
    CQuenSvrUpdateConfUserStatusPdu pdu(m_userInfo.GetUserId(), m_topServerSID, aUserID, aOldStatus, aNewStatus);
    return SendData(&pdu, 1, 1);
}

// Asks for a new status of the conference itself, which has nothing to do with m_conf_status, the
// state of this object's membership.
int CConference::SetConferenceStatus(CONF_STATUS_TYPE aStatus)
{
    KW_INFO_TRACE_THIS("CConference::SetConferenceStatus, m_conf_status=" << m_conf_status << ": nStaus="
                                                                          << static_cast<unsigned>(aStatus));
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CQuenSvrUpdateConfStatusPdu pdu(m_userInfo.GetUserId(), m_topServerSID, aStatus);
    return SendData(&pdu, 1, 1);
}

// Sends the request to remove a user and changes nothing locally.
int CConference::EjectUser(const CQuenSID& aUserID)
{
    KW_INFO_TRACE_THIS("CConference::EjectUser, m_conf_status=" << m_conf_status << ": nodeID=" << aUserID);
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CQuenSvrKickUserOutRqstPdu pdu(m_userInfo.GetUserId(), m_topServerSID, aUserID);
    return SendData(&pdu, 1, 1);
}

int CConference::UpdateSubConference(WORD aCount, CUpdateSubConference* aUpdates)
{
    KW_INFO_TRACE_THIS("CConference::UpdateSubConference, m_conf_status=" << m_conf_status << ": numberSubConference="
                                                                          << static_cast<unsigned>(aCount));
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CQuenSvrUpdateSubConferencePdu pdu(m_userInfo.GetUserId(), m_topServerSID, aCount, aUpdates);
    return SendData(&pdu, 1, 1);
}

// Announces the removal as a single update entry. It names the sub-conference and its main
// conference, which is this one, and leaves the other details at their defaults. A local object
// for that sub-conference is not touched here.
int CConference::DestorySubConference(const CKwString& aConfID)
{
    KW_INFO_TRACE_THIS("CConference::DestorySubConference, m_conf_status=" << m_conf_status << ": confID=" << aConfID);
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CQuenSubConference sub;
    sub.m_ConfInfo.m_confID = aConfID;
    sub.m_ConfInfo.m_mainConfID = GetConfID();
    CUpdateSubConference update(UPDATE_TYPE_REMOVE, sub);
    CQuenSvrUpdateSubConferencePdu pdu(m_userInfo.GetUserId(), m_topServerSID, 1, &update);
    return SendData(&pdu, 1, 1);
}

// Does one or two things, depending on the arguments. With an empty ID it makes one up, fills in
// aSubConf and announces the new sub-conference to the server; with an ID given it sends nothing
// and takes the sub-conference as existing. Then, if both a sink and an output pointer are given,
// it creates the local object with which the user can join it.
int CConference::CreateSubConference(CQuenSubConference& aSubConf, const CCmUserID& aUser, IConferenceSink* aSink,
                                     IConference** aConference)
{
    KW_INFO_TRACE_THIS("CConference::CreateSubConference, m_conf_status="
                       << m_conf_status << ": aSink=" << static_cast<const void*>(aSink)
                       << ",confInfo=" << aSubConf.m_ConfInfo.m_confID);
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    if (aSubConf.m_ConfInfo.m_confID.empty()) {
        char id[512];
        // The ID joins the conference ID, the user's node ID and the process-wide counter. For
        // conference 77, node 5 and the first sub-conference of the process it is 77_5_1. The node
        // ID keeps users apart, and the atomic counter keeps conference objects on different
        // threads apart.
        std::snprintf(id, sizeof(id), "%s_%d_%d", GetConfID().c_str(),
                      static_cast<int>(m_userInfo.GetUserId().GetBuffer()), ++s_subConfCounter);
        aSubConf.m_ConfInfo.m_confID = id;
        aSubConf.m_ConfInfo.m_dwStartTime = static_cast<DWORD>(CKwTimeValue::GetTimeOfDay().GetSec());
        aSubConf.m_ConfInfo.m_mainConfID = GetConfID();
        aSubConf.m_ImUserId = m_userInfo.GetImUserId();
        // The update is built after all fields above are set, so the server receives the generated
        // ID together with the start time, main conference and creator.
        CUpdateSubConference update(UPDATE_TYPE_ADD, aSubConf);
        CQuenSvrUpdateSubConferencePdu pdu(m_userInfo.GetUserId(), m_topServerSID, 1, &update);
        int rv = SendData(&pdu, 1, 1);
        if (KW_FAILED(rv)) {
            // The server never hears of it: no sub-conference is made.
            KW_ERROR_TRACE_THIS("CConference::CreateSubConference, update not sent. rv=" << rv);
            return rv;
        }
        KW_INFO_TRACE_THIS("CConference::CreateSubConference, new sub confID=" << aSubConf.m_ConfInfo.m_confID);
    } else if (aSubConf.m_ConfInfo.m_mainConfID.empty()) {
        KwAssertFailed(__FILE__, __LINE__, "!confInfo.m_mainConfID.empty()");
    }
    if (aSink && aConference) {
        IConference* pNew = NULL;
        CConfProvider* pProvider = CConfProvider::Instance();
        if (pProvider) {
            // pNew starts as NULL and stays so without a provider. The method still returns KW_OK
            // then, so a caller must look at the conference pointer and not only at the result.
            pProvider->CreateConference(aSubConf.m_ConfInfo.m_confID, aUser, aSink, pNew);
        }
        *aConference = pNew;
    }
    return KW_OK;
}

// Sends application data to another node in the conference. Empty data is refused; an invalid
// destination is reported by the assertion but does not stop the send.
int CConference::SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                          const char* aData)
{
    if (!CheckEnrolled("CONF_STATUS_ENROLL_SUCCESS == m_conf_status")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    KW_ASSERTE_RETURN(aLength && aData, KW_ERROR_INVALID_ARG);
    if (!aDstID.IsValid()) {
        KwAssertFailed(__FILE__, __LINE__, "destID.IsValid()");
    }
    // DONT_DELETE leaves the buffer in the caller's ownership: the block refers to it and must not
    // free it.
    CKwMessageBlock data(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CQuenSvrConfApplicationData pdu(m_userInfo.GetUserId(), aDstID, aPriority, aDataFlag, data);
    return SendData(&pdu, aPriority, aDataFlag);
}

// Asks the server to call an H.323 user into the conference. The request carries the conference
// details in encoded form, with aValue added to their extension; this is done on a copy, so
// m_confInfo keeps its own extension.
int CConference::InviteH323User(const CKwString& aGatewayIP, const CKwString& aMCUIP, const CKwString& aUserName,
                                DWORD aValue)
{
    KW_INFO_TRACE_THIS("CConference::InviteH323User, m_conf_status=" << m_conf_status << ": strH322GatewayIP="
                                                                     << aGatewayIP << ",strH323MCUIP=" << aMCUIP
                                                                     << ",strH323UserName=" << aUserName);
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CheckThread();
    CConfDetailInfo copy(m_confInfo);
    // Only the low byte travels: 0x1FF is sent as 0xFF. The pair below points at this local
    // variable, so it has to stay in scope until the conversion is done.
    BYTE value = static_cast<BYTE>(aValue & 0xFF);
    tagUserInfoPair pair{};
    pair.byKey = 1;
    pair.pValue = &value;
    CKwString extension;
    // If the pair cannot be added, the invitation still goes out, with the extension unchanged.
    if (CUserDataInfo::ConvertDataToString(m_confInfo.m_strExtension, pair, extension) == KW_OK) {
        copy.m_strExtension = extension;
    }
    // The block is sized from the copy, so the extension must be final by now; a longer one set
    // later would not fit the length reserved here.
    CKwMessageBlock params(copy.GetLength());
    int ret = copy.Encode(params);
    if (ret != KW_OK) {
        return ret;
    }
    CQuenSvrInviteH323UserRqstPdu pdu(m_userInfo.GetUserId(), m_serverSID, aGatewayIP, aMCUIP, aUserName, params);
    return SendData(&pdu, 1, 1);
}

// ---- options and the data key

void CConference::ChangeRoleService(DWORD aRole)
{
    if ((m_p2p & 1) && (aRole & 0xE0000000u)) {
        KW_INFO_TRACE_THIS("CConference::ChangeRoleService, update p2p support as role change: " << aRole);
        m_p2p &= ~1u;
        // The shared-data service's peer server is stopped with the shared-data sessions.
    }
}

// Makes the 32-byte data key from two MD5 digests: the keyword fills bytes 0 to 15, and conference
// ID plus password fill bytes 16 to 31. The key is a snapshot of the ID and password held at the
// time of the call, and aKeyword must be a null-terminated string.
void CConference::BuildDataKey(const char* aKeyword)
{
    unsigned char digest[32];
    MD5(reinterpret_cast<const unsigned char*>(aKeyword), std::strlen(aKeyword), digest);
    CKwString text = GetConfID() + m_confInfo.m_strPassword;
    CConference* pMain = GetMainConference();
    if (pMain) {
        // A sub-conference takes the ID and password of its main conference in place of its own,
        // so the same keyword gives the same second half in both.
        text = pMain->GetConfID() + pMain->m_confInfo.m_strPassword;
    }
    MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest + 16);
    // The digest is binary and may contain zero bytes, so the length is passed explicitly;
    // assigning it as a plain C string could cut the key short.
    m_dataKey.assign(reinterpret_cast<const char*>(digest), sizeof(digest));
}

// aValue is read according to the option: an int for the security and p2p settings, a
// null-terminated string for the keyword. A wrong pointer type cannot be noticed here.
int CConference::SetOption(DWORD aType, void* aValue)
{
    KW_INFO_TRACE_THIS("CConference::SetOption, m_conf_status=" << m_conf_status << ": optType=" << aType);
    CheckThread();
    switch (aType) {
    case CONF_OPT_SECURITY:
    case CONF_OPT_DATA_KEYWORD: {
        KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
        if (aType == CONF_OPT_SECURITY) {
            const int value = *static_cast<int*>(aValue);
            // Crypt compares m_security with exactly 1, so other non-zero values are refused
            // instead of being taken as true.
            if (value != 0 && value != 1) {
                return KW_ERROR_INVALID_ARG;
            }
            m_security = value;
        } else {
            BuildDataKey(static_cast<const char*>(aValue));
        }
        // The two options may come in either order. This test only picks the trace text and does
        // not affect the result.
        if (m_security && !m_dataKey.empty()) {
            KW_INFO_TRACE_THIS("CConference::SetOpt, conference support security");
        } else {
            KW_INFO_TRACE_THIS("CConference::SetOpt, conference not support security");
        }
        return KW_OK;
    }
    case CONF_OPT_P2P:
        KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
        if (*static_cast<int*>(aValue)) {
            // Only bit 0 is changed, so any other bits in m_p2p survive, and any non-zero value
            // switches it on.
            m_p2p |= 1;
        } else {
            m_p2p &= ~1u;
        }
        return KW_OK;
    default:
        return KW_ERROR_NOT_IMPLEMENTED;
    }
}

// Writes the answer into the caller's variable, which must be a TransportAddress for the command
// address and an int for the security setting. Before a command connection exists the address is
// the default one, and the call still succeeds.
int CConference::GetOption(DWORD aType, void* aValue)
{
    CheckThread();
    switch (aType) {
    case CONF_OPT_CMD_ADDRESS:
        KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
        *static_cast<TransportAddress*>(aValue) = m_cmdAddr;
        return KW_OK;
    case CONF_OPT_SECURITY:
        KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
        *static_cast<int*>(aValue) = m_security;
        return KW_OK;
    case CONF_OPT_CONN_4100:
    case CONF_OPT_CONN_4101:
        if (!m_conn.Get()) {
            return KW_ERROR_NOT_CONNECTED;
        }
        // These options belong to the connection, so the port answers them; without a port there
        // is nothing to ask.
        return m_conn->GetOption(aType, aValue);
    case CONF_OPT_4353:
        return KW_ERROR_NOT_CONNECTED;
    default:
        return KW_ERROR_NOT_IMPLEMENTED;
    }
}

int CConference::EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength)
{
    return Crypt(1, aIn, aInLength, aOut, aOutLength);
}

int CConference::DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength)
{
    return Crypt(0, aIn, aInLength, aOut, aOutLength);
}

// Shared body of EncryptData and DecryptData, which differ only in the direction flag. aOutLength
// works both ways: on entry it is the room in aOut, on return the length that the crypto call
// reported. If the user is not enrolled or security is off, neither aOut nor aOutLength is
// changed.
int CConference::Crypt(int aEncrypt, const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength)
{
    if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
        return KW_ERROR_NOT_CONNECTED;
    }
    if (m_security != 1) {
        return KW_ERROR_NOT_IMPLEMENTED;
    }
    int outLength = static_cast<int>(aOutLength);
    int ret =
        KwCryptoEncrypt(reinterpret_cast<const unsigned char*>(aIn), static_cast<int>(aInLength),
                        reinterpret_cast<const unsigned char*>(m_dataKey.data()), static_cast<int>(m_dataKey.size()),
                        aEncrypt, reinterpret_cast<unsigned char*>(aOut), &outLength, 1, static_cast<int>(aOutLength));
    // The length is written back even when the call failed, so a caller must check the result
    // before using it and set the room again before a retry.
    aOutLength = static_cast<DWORD>(outLength);
    return ret;
}

// ---- received units

void CConference::OnReceiveData(CKwMessageBlock& aData)
{
    CQuenSvrPduBase* pdu = NULL;
    int ret = CQuenSvrPduBase::DecodePdu(aData, pdu);
    if (ret != KW_OK || !pdu) {
        KW_WARNING_TRACE_THIS("CConference::OnReceiveData, receive wrong pdu, ret=" << ret);
        return;
    }
    // A handler may reset the conference or call a sink that releases it, so the object is held
    // until the PDU has been dealt with.
    CKwAutoPtr<CConference> hold(this);
    if (CKwThreadManager::IsEqualCurrentThread(m_selfThreadID)) {
        Dispatch(*pdu);
    } else {
        DispatchNetwork(*pdu);
    }
    // DecodePdu hands over a reference, which is given back here after either path. Handlers must
    // therefore not keep the PDU or pointers into it beyond their return without a reference of
    // their own.
    pdu->ReleaseReference();
}

void CConference::DispatchNetwork(CQuenSvrPduBase& aPdu)
{
    // The data connection carries the bind answer and session data only; everything else belongs to the
    // conference thread's state and is not taken from this thread.
    switch (aPdu.GetType()) {
    case QUEN_PDU_USER_BIND_DATA_CHANNEL_RSPN:
    case QUEN_PDU_SESS_APPLICATION_DATA:
    case QUEN_PDU_AUDIO_DATA:
    case QUEN_PDU_AUDIO_COMBINE_DATA:
        DispatchSession(aPdu);
        return;
    default:
        KW_WARNING_TRACE_THIS("CConference::OnReceiveData, pdu not taken on the data connection, pdu type="
                              << static_cast<unsigned>(aPdu.GetType()));
        return;
    }
}

// Routes a PDU on the conference thread. Sessions are asked first, and a true answer means the PDU
// was taken. The join and leave answers follow, whose handlers check the status themselves, and
// then the notices that count only for an enrolled user.
void CConference::Dispatch(CQuenSvrPduBase& aPdu)
{
    const WORD type = aPdu.GetType();
    if (DispatchSession(aPdu)) {
        return;
    }
    switch (type) {
    case QUEN_PDU_JOIN_CONF_RSPN:
        HandleJoinConfRspn(static_cast<CQuenSvrJoinConfRspnPdu&>(aPdu));
        return;
    case QUEN_PDU_LEAVE_CONF_RSPN:
        HandleLeaveConfRspn();
        return;
    case QUEN_PDU_LEAVE_NOTIFY:
        HandleLeaveNotify(aPdu);
        return;
    case QUEN_PDU_ENROLL_CONF_RSPN:
        HandleEnrollConfRspn(aPdu);
        return;
    default:
        break;
    }
    switch (type) {
    case QUEN_PDU_UPDATE_ROSTER: {
        CQuenSvrUpdateRosterPdu& pdu = static_cast<CQuenSvrUpdateRosterPdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateRoster, m_conf_status="
                           << m_conf_status << " pdu: srcID=" << pdu.GetsrcID()
                           << ",num=" << static_cast<unsigned>(pdu.GetNumRoster()));
        // A notice that arrives before enrolment or after a reset is dropped whole: no change to
        // the user's entry and no callback. Each case below keeps this rule.
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        CUpdateRoster* pRosters = pdu.GetUpdateRosters();
        for (WORD i = 0; pRosters && i < pdu.GetNumRoster(); ++i) {
            const CUpdateRoster& r = pRosters[i];
            KW_INFO_TRACE_THIS("CConference::HandleUpdateRoster, type=" << static_cast<int>(r.m_UpdateType)
                                                                        << ",id=" << r.m_RosterInfo.GetUserId());
            // Removals are passed to the sessions, which come with the session kinds.
            if (r.m_UpdateType == UPDATE_TYPE_MODIFY && IsOwnUser(r.m_RosterInfo.GetUserId())) {
                // The server's entry replaces the local one except for the two IDs, which are
                // saved and put back just as in UpdateRoster, because the user is identified by
                // them.
                const CQuenSID id = m_userInfo.GetUserId();
                const CCmUserID user = m_userInfo.GetImUserId();
                m_userInfo = r.m_RosterInfo;
                m_userInfo.SetUserId(id);
                m_userInfo.SetImUserId(user);
            }
        }
        // The own entry is updated before the callback, so a sink that asks for it already sees
        // the new values. The array belongs to the PDU, so the sink has to copy whatever it wants
        // to keep.
        m_sink->OnConferenceRoster(pdu.GetNumRoster(), pRosters);
        return;
    }
    case QUEN_PDU_UPDATE_PRIVILEDGE: {
        CQuenSvrUpdatePriviledgePdu& pdu = static_cast<CQuenSvrUpdatePriviledgePdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdatePriviledge, m_conf_status="
                           << m_conf_status << " pdu: srcID=" << pdu.GetsrcID()
                           << ",num=" << static_cast<unsigned>(pdu.GetNumPriviledge()));
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        CUpdatePriviledge* p = pdu.GetUpdatePriviledges();
        for (WORD i = 0; p && i < pdu.GetNumPriviledge(); ++i) {
            if (IsOwnUser(p[i].m_UserId)) {
                m_userInfo.SetPriviledge(p[i].m_dwNewPriviledge);
                // As in SetUserPriviledge, the first entry for the user decides; the sink still
                // receives the complete list.
                break;
            }
        }
        m_sink->OnUserPriviledge(pdu.GetsrcID(), pdu.GetNumPriviledge(), p);
        return;
    }
    case QUEN_PDU_UPDATE_ROLE: {
        CQuenSvrUpdateRolePdu& pdu = static_cast<CQuenSvrUpdateRolePdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateRole, m_conf_status="
                           << m_conf_status << " pdu: srcID=" << pdu.GetsrcID() << ",updatedID=" << pdu.GetUpdatedID()
                           << ",old=" << pdu.GetOldRole() << ",new=" << pdu.GetNewRole());
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        if (IsOwnUser(pdu.GetUpdatedID())) {
            // Unlike SetUserRole, a role that comes from the server also goes through
            // ChangeRoleService, so being given one of the roles concerned switches the p2p bit
            // off.
            ChangeRoleService(pdu.GetNewRole());
            m_userInfo.SetRole(pdu.GetNewRole());
        }
        m_sink->OnUserRole(pdu.GetsrcID(), pdu.GetUpdatedID(), pdu.GetOldRole(), pdu.GetNewRole());
        return;
    }
    case QUEN_PDU_UPDATE_CONF_STATUS: {
        CQuenSvrUpdateConfStatusPdu& pdu = static_cast<CQuenSvrUpdateConfStatusPdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateConfStatus, m_conf_status="
                           << m_conf_status << " pdu: srcID=" << pdu.GetsrcID() << ",confstatus"
                           << static_cast<unsigned>(pdu.GetStatus()));
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        m_sink->OnConferenceStatus(pdu.GetsrcID(), pdu.GetStatus());
        return;
    }
    case QUEN_PDU_CONF_APPLICATION_DATA: {
        CQuenSvrConfApplicationData& pdu = static_cast<CQuenSvrConfApplicationData&>(aPdu);
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        // The payload may be spread over several chained blocks and is joined into one string, so
        // that the sink gets a single pointer and length. The string is local: the pointer ends
        // with the callback. A PDU without data is reported with length 0.
        const CKwString data = pdu.GetData() ? pdu.GetData()->FlattenChained() : CKwString();
        m_sink->OnReceiveData(pdu.GetdstID(), pdu.GetsrcID(), pdu.GetPriority(), pdu.GetDataFlag(),
                              static_cast<DWORD>(data.size()), data.c_str());
        return;
    }
    case QUEN_PDU_DELAY_TIME_INDICATION: {
        CQuenSvrDelayTimeIndicationPdu& pdu = static_cast<CQuenSvrDelayTimeIndicationPdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleDelayTimeIndication, m_conf_status="
                           << m_conf_status << " pdu: delayCount=" << pdu.GetDelayCount()
                           << ",delaySecond=" << pdu.GetDelaySecond());
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        m_sink->OnDelayTimeIndication(pdu.GetDelayCount(), pdu.GetDelaySecond());
        return;
    }
    case QUEN_PDU_INVITE_H323_USER_RSPN: {
        CQuenSvrInviteH323UserRspnPdu& pdu = static_cast<CQuenSvrInviteH323UserRspnPdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleInviteH323UserRspn, m_conf_status="
                           << m_conf_status << " pdu: H323UserName=" << pdu.GetH323UserName()
                           << ",retcode=" << pdu.GetRetCode());
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        m_sink->OnInviteH323UserRspn(pdu.GetsrcID(), pdu.GetdstID(), pdu.GetH323UserName(), pdu.GetRetCode());
        return;
    }
    case QUEN_PDU_UPDATE_CONF_RESOURCE_INDICATION: {
        CQuenSvrUpdateConfResourcePdu& pdu = static_cast<CQuenSvrUpdateConfResourcePdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateConfResource, m_conf_status="
                           << m_conf_status << " pdu: srcID=" << pdu.GetsrcID()
                           << ",num=" << static_cast<unsigned>(pdu.GetNumResource()));
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        // Resource, channel and sub-conference updates go straight to the sink, since this object
        // keeps no copy of them that would need changing.
        m_sink->OnConferenceResourceUpdate(pdu.GetNumResource(), pdu.GetUpdateResources());
        return;
    }
    case QUEN_PDU_UPDATE_CONF_CHANNEL_INDICATION: {
        CQuenSvrUpdateConfChannelPdu& pdu = static_cast<CQuenSvrUpdateConfChannelPdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateConfChannel, m_conf_status="
                           << m_conf_status << " pdu: srcID=" << pdu.GetsrcID()
                           << ",num=" << static_cast<unsigned>(pdu.GetNumChannel()));
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        m_sink->OnChannelUpdate(pdu.GetNumChannel(), pdu.GetUpdateChannels());
        return;
    }
    case QUEN_PDU_UPDATE_CONF_USER_STATUS: {
        CQuenSvrUpdateConfUserStatusPdu& pdu = static_cast<CQuenSvrUpdateConfUserStatusPdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateConfUserStatus, m_conf_status="
                           << m_conf_status << " pdu: updateID=" << pdu.GetUpdatedID() << ",old=" << pdu.GetOldStatus()
                           << ",new=" << pdu.GetNewStatus());
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        // Keeps the own entry in step when the server or another user changes this user's status.
        if (IsOwnUser(pdu.GetUpdatedID())) {
            m_userInfo.SetStatus(pdu.GetNewStatus());
        }
        m_sink->OnUserStatus(pdu.GetsrcID(), pdu.GetUpdatedID(), pdu.GetOldStatus(), pdu.GetNewStatus());
        return;
    }
    case QUEN_PDU_UPDATE_SUB_CONFERENCE_INDICATION: {
        CQuenSvrUpdateSubConferencePdu& pdu = static_cast<CQuenSvrUpdateSubConferencePdu&>(aPdu);
        KW_INFO_TRACE_THIS("CConference::HandleUpdateSubConference, m_conf_status="
                           << m_conf_status << " pdu: srcID=" << pdu.GetsrcID()
                           << ",num=" << static_cast<unsigned>(pdu.GetNumSubConference()));
        if (!CheckEnrolled("m_conf_status == CONF_STATUS_ENROLL_SUCCESS")) {
            return;
        }
        m_sink->OnSubConferenceUpdate(pdu.GetNumSubConference(), pdu.GetUpdateSubConferences());
        return;
    }
    default:
        // An unknown type is logged and ignored, so a PDU type this client does not handle does
        // not end the conference.
        KW_WARNING_TRACE_THIS(
            "CConference::OnReceiveData, receive wrong pdu, pdu type=" << static_cast<unsigned>(type));
        return;
    }
}
