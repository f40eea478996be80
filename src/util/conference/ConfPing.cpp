/*
 * Asks a controller where a conference is served and reports the outcome to the conference.
 * PingRequest sends the request on the connection held by the base class, and OnReceiveData sorts
 * the answer. A redirection puts the named controller next in m_serverlists and pings again, an
 * unavailable server pings again at once, and other results end in OnPingResult. OnPingFailed
 * reports through the same call with no servers. m_curAddr, m_index and m_serverlists are shared
 * with the base class, so their agreement matters whenever the list is changed.
 */
#include "ConfPing.h"

#include "ConfSessError.h"
#include "Conference.h"
#include "KwLog.h"

CConfPing::CConfPing(WORD aNumber, const CKwString* aControllers, BOOL aSingleServer, CConference* aConference)
    : CPingBase(aConference ? aConference->GetConfID() : CKwString(), aNumber, aControllers), m_conference(aConference),
      m_bSingleServer(aSingleServer)
{
    KW_INFO_TRACE_THIS("CConfPing::CConfPing, conference=" << static_cast<const void*>(aConference));
}

CConfPing::~CConfPing()
{
    KW_INFO_TRACE_THIS("CConfPing::~CConfPing, ");
}

int CConfPing::PingRequest()
{
    KW_ASSERTE_RETURN(m_conference.Get() && m_pingConn.Get(), KW_ERROR_NULL_POINTER);
    // Stays 0 in the request when there is no main conference.
    DWORD serverID = 0;
    CConference* pMain = m_conference->GetMainConference();
    if (pMain) {
        serverID = pMain->GetServerID();
    }
    KW_INFO_TRACE_THIS("CConfPing::PingRequest, confID=" << m_conference->GetConfID() << ",serverID=" << serverID);
    const CQuenRosterInfo& user = m_conference->GetUserInfo();
    CGcClientPduConfPingRqst pdu(1, m_conference->GetConfInfo(), m_conference->GetUserID(), user.GetArea(),
                                 user.GetRole(), serverID);
    CKwMessageBlock block(pdu.GetLength());
    int ret = pdu.Encode(block);
    if (ret != KW_OK) {
        return ret;
    }
    return m_pingConn->SendData(block, 4, 0, static_cast<DWORD>(-1));
}

void CConfPing::OnReceiveData(CGcClientPduBase* aPdu)
{
    // Ping and OnPingResult can lead to this object being let go, so a reference is held until the
    // method returns.
    CKwAutoPtr<CConfPing> hold(this);
    m_PingStatus = PING_STATUS_IDLE;
    if (aPdu->GetType() != GC_PDU_CONF_PING_RSPN) {
        // Only the ping answer ends a ping; any other unit is dropped and the next controller tried.
        KW_WARNING_TRACE_THIS(
            "CConfPing::OnReceiveData, unexpected pdu type=" << static_cast<unsigned>(aPdu->GetType()));
        Ping();
        return;
    }
    CGcClientPduConfPingRspn* pRspn = static_cast<CGcClientPduConfPingRspn*>(aPdu);
    m_kwPing = pRspn->GetJoinResult();
    const std::vector<TransportAddress>& servers = pRspn->GetServerAddRess();
    if (m_kwPing == CONF_ERROR_GC_REDIRECT) {
        if (servers.empty()) {
            KW_INFO_TRACE_THIS("CConfPing::OnReceiveData, ReDirect, but IP is null. reping");
            Ping();
            return;
        }
        const TransportAddress& first = servers[0];
        KW_INFO_TRACE_THIS("CConfPing::OnReceiveData, ReDirect to ip:" << first.strIP << ",port:" << first.nPort
                                                                       << ",type:" << first.nTransportType);
        CKwInetAddr target(first.strIP.c_str(), first.nPort);
        // The list size stands for "not found" in both variables. With the list A, B, C, current
        // A, m_index 2 and target D, after becomes 1, the list turns into A, D, B, C and m_index
        // drops to 1, which is D. If the current address is not listed, the target is appended.
        size_t found = m_serverlists.size();
        size_t after = m_serverlists.size();
        for (size_t i = 0; i < m_serverlists.size(); ++i) {
            if (m_serverlists[i] == target) {
                found = i;
                break;
            }
            if (m_serverlists[i] == m_curAddr && after == m_serverlists.size()) {
                after = i + 1;
            }
        }
        if (found < m_serverlists.size()) {
            m_index = static_cast<WORD>(found);
        } else {
            m_serverlists.insert(m_serverlists.begin() + after, target);
            // The inserted entry sits where the next Ping looks when it follows the current controller.
            if (after < m_index) {
                m_index = static_cast<WORD>(after);
            }
        }
        Ping();
        return;
    }
    if (m_kwPing == CONF_ERROR_GC_SERVER_UNAVAILABLE) {
        KW_INFO_TRACE_THIS("CConfPing::OnReceiveData, QUEN_ERROR_GC_SERVER_UNAVAILABLE, reping");
        Ping();
        return;
    }
    KW_INFO_TRACE_THIS("CConfPing::OnReceiveData, m_kwPing=" << m_kwPing);
    // A copy, because the addresses are rewritten below and the answer's own list is const.
    std::vector<TransportAddress> addrs = servers;
    const CKwString answering = m_curAddr.GetIpDisplayName();
    for (TransportAddress& addr : addrs) {
        if (m_bSingleServer || addr.strIP == "0.0.0.0") {
            addr.strIP = answering;
        }
    }
    TransportAddress top = pRspn->GetRootSvrAddRess();
    CKwAutoPtr<CConference> conf(m_conference);
    conf->OnPingResult(m_kwPing, pRspn->GetServerID(), static_cast<WORD>(addrs.size()),
                       addrs.empty() ? NULL : addrs.data(), top);
}

void CConfPing::OnPingFailed()
{
    // The local reference keeps the conference alive while it handles the result, even if it drops
    // this ping meanwhile.
    CKwAutoPtr<CConference> conf(m_conference);
    if (conf.Get()) {
        conf->OnPingResult(m_kwPing, 0, 0, NULL, TransportAddress());
    }
}
