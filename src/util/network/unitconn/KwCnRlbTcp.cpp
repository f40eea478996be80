#include "unitconn/KwCnRlbTcp.h"

#include "KwDebug.h"
#include "KwLog.h"
#include "KwUtils.h"

namespace {

constexpr long kHandshakeSeconds = 60;
constexpr long kRedialDelaySeconds = 3;
constexpr long kRedialTimeoutSeconds = 10;
constexpr LONGLONG kDialGiveUpMs = 30000;
constexpr LONGLONG kLossGiveUpMs = 40000;
constexpr long kServerWaitSeconds = 30;

BOOL KwIsFinalReason(int aReason)
{
    return aReason == KW_ERROR_NETWORK_RESERVED || aReason == KW_ERROR_NETWORK_ABORTED ||
           aReason == KW_ERROR_NETWORK_CONNECT_TIMEOUT || aReason == KW_ERROR_NETWORK_RECONNECT_REFUSED;
}

} // namespace

// ---- CRlbConnTCPClient --------------------------------------------------------------------------------------

CRlbConnTCPClient::CRlbConnTCPClient(DWORD aBufLen)
    : CKwCnConn(aBufLen), m_pConnector(NULL), m_pLowerConnector(NULL), m_bReconnAllowed(FALSE), m_bCancelled(FALSE),
      m_bRedialing(FALSE), m_llReconnStart(0)
{
    m_dwType = KW_CN_TYPE_RLB_TCP;
    m_byConnType = KW_CN_CONN_TYPE_RLB_TCP;
    m_bNeedACK = aBufLen != 0;
    m_Reader.SetNeedACK(m_bNeedACK);
    m_cBaseType = BASE_TYPE_CONNECT;
}

CRlbConnTCPClient::~CRlbConnTCPClient()
{
    KW_INFO_TRACE_THIS("CRlbConnTCPClient::~CRlbConnTCPClient()");
    m_BandwidthTimer.Cancel();
    m_ReconnTimer.Cancel();
    ResetConn_i();
    if (m_pLowerConnector) {
        if (m_bRedialing)
            m_pLowerConnector->CancelConnect();
        m_pLowerConnector->ReleaseReference();
    }
    m_pLowerConnector = NULL;
}

void CRlbConnTCPClient::SetConnector(CConnConnector* aConnector)
{
    m_pConnector = aConnector;
    if (!aConnector)
        return;
    m_addrPeer = aConnector->GetPeerAddr();
    IKwConnector* pLower = aConnector->GetLowerConnector();
    if (pLower)
        pLower->AddReference();
    if (m_pLowerConnector)
        m_pLowerConnector->ReleaseReference();
    m_pLowerConnector = pLower;
}

void CRlbConnTCPClient::IndicateFirst_i(int aReason)
{
    CConnConnector* pConnector = m_pConnector;
    m_pConnector = NULL;
    if (pConnector)
        pConnector->IndicateConnect(aReason, aReason == KW_OK ? this : NULL);
}

void CRlbConnTCPClient::GiveUp_i(int aReason)
{
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    m_bReconnAllowed = FALSE;
    m_llReconnStart = 0;
    IKwTransportSink* pSink = m_pITransportSink;
    m_pITransportSink = NULL;
    if (pSink)
        pSink->OnDisconnect(aReason, this);
}

void CRlbConnTCPClient::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication, aReason="
                       << aReason << " aRequestId=" << (const void*)aRequestId << " seq4ack=" << m_dwSeq4ACK);
    m_bRedialing = FALSE;
    if (m_bCancelled) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication(), connection has been cancelled.");
        if (aTrpt)
            aTrpt->Disconnect(0);
        return;
    }
    if (aReason == KW_OK && aTrpt) {
        AttachLower_i(aTrpt);
        aReason = OpenLower_i("CRlbConnTCPClient::OnConnectIndication");
        if (aReason == KW_OK) {
            if (m_dwLowerType & 0x2) {
                // Over a datagram transport the layer runs unbuffered.
                m_dwBufLen = 0;
                m_SendBuf.SetMaxBufLen(0);
            }
            SetStatus(KW_CN_STATUS_CONNECTING);
            SendConnReq();
            m_Timer.Schedule(this, CKwTimeValue(kHandshakeSeconds), 0);
            return;
        }
        // A connection that cannot be opened is a failed dial.
        DisconnectLower_i(aReason);
    }
    if (aReason == KW_OK)
        aReason = KW_ERROR_NETWORK_ABORTED;
    if (m_bReconnAllowed) {
        if (::GetTickCountEx() - m_llReconnStart > kDialGiveUpMs) {
            KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication(), Max time Reconnection timerout");
            GiveUp_i(aReason);
        } else {
            m_ReconnTimer.Schedule(this, CKwTimeValue(kRedialDelaySeconds), 1);
        }
        return;
    }
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    IndicateFirst_i(aReason);
}

void CRlbConnTCPClient::OnRecvConnResp(const CKwCnUnit& aResp)
{
    m_llReconnStart = 0;
    m_Timer.Cancel();
    if (m_bCancelled) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), connection has been cancelled.");
        DisconnectLower_i(0);
        return;
    }
    if (aResp.m_byConnType != m_byConnType) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), Wrong connection type self type = "
                           << (unsigned)m_byConnType << " Response type = " << (unsigned)aResp.m_byConnType);
        BOOL bReconn = m_bReconnAllowed;
        IKwTransportSink* pSink = m_pITransportSink;
        Disconnect(KW_ERROR_NETWORK_CONNECTION_REFUSED);
        if (bReconn) {
            if (pSink)
                pSink->OnDisconnect(KW_ERROR_NETWORK_CONNECTION_REFUSED, this);
        } else {
            IndicateFirst_i(KW_ERROR_NETWORK_CONNECTION_REFUSED);
        }
        SetStatus(KW_CN_STATUS_NOT_CONNECTED);
        return;
    }
    KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp, m_wChannel="
                       << m_wChannel << " wChannel=" << aResp.m_wChannel << " trpt=" << (const void*)m_pITransport);
    if (m_wPrevStatus == KW_CN_STATUS_NOT_CONNECTED && m_wStatus == KW_CN_STATUS_CONNECTING) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp, Not a Reconnection case");
        m_wChannel = aResp.m_wChannel;
        SetStatus(KW_CN_STATUS_CONNECTED);
        m_bReconnAllowed = TRUE;
        IndicateFirst_i(KW_OK);
        if (m_wStatus == KW_CN_STATUS_CONNECTED)
            m_BandwidthTimer.Schedule(this, CKwTimeValue(1L), 0);
    } else if (m_wPrevStatus == KW_CN_STATUS_RECONNECTING && m_wStatus == KW_CN_STATUS_CONNECTING) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp, Reconnection case");
        if (m_dwBufLen && m_SendBuf.DoReconnACK(aResp.m_dwACK) == -1) {
            DisconnectLower_i(KW_ERROR_NETWORK_RECONNECT_REFUSED);
            GiveUp_i(KW_ERROR_NETWORK_RECONNECT_REFUSED);
            return;
        }
        SetStatus(KW_CN_STATUS_CONNECTED);
        m_bDataSent = FALSE;
        if (m_dwBufLen)
            SendBufferedData();
        if (m_pITransportSink)
            m_pITransportSink->OnSend(this, NULL);
    }
    if (m_pConnReq)
        m_pConnReq->DestroyChained();
    m_pConnReq = NULL;
    if (m_wStatus == KW_CN_STATUS_CONNECTED)
        ScheduleKeepAliveTimer_i();
}

void CRlbConnTCPClient::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    (void)aTrptId;
    KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect, aReason=" << aReason);
    if (m_pUnsent)
        m_pUnsent->DestroyChained();
    m_pUnsent = NULL;
    m_Timer.Cancel();
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    if (KwIsFinalReason(aReason)) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), None Reconnection Disconnect");
        if (m_bReconnAllowed) {
            GiveUp_i(aReason);
        } else {
            SetStatus(KW_CN_STATUS_NOT_CONNECTED);
            IndicateFirst_i(aReason);
        }
        return;
    }
    if (m_bDisconnReceived) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), After recv DisconnPDU");
        GiveUp_i(aReason);
        return;
    }
    if (m_bReconnAllowed) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), Need Reconnection");
        LONGLONG llNow = ::GetTickCountEx();
        if (m_llReconnStart == 0)
            m_llReconnStart = llNow;
        if (llNow - m_llReconnStart > kLossGiveUpMs) {
            KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), Max time Reconnection timerout");
            GiveUp_i(aReason);
            return;
        }
        m_ReconnTimer.Schedule(this, CKwTimeValue(kRedialDelaySeconds), 1);
        SetStatus(KW_CN_STATUS_RECONNECTING);
        return;
    }
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    IndicateFirst_i(aReason);
}

void CRlbConnTCPClient::Reconnect()
{
    KW_INFO_TRACE_THIS("CRlbConnTCPClient::Reconnect()");
    if (m_wStatus == KW_CN_STATUS_CONNECTING || m_wStatus == KW_CN_STATUS_CONNECTED) {
        if (m_pITransport)
            m_pITransport->Disconnect(KW_ERROR_NETWORK_RECONNECT);
        else
            KW_INFO_TRACE_THIS("CRlbConnTCPClient::Reconnect(), Need Disconnect, but TP transport is not available !");
    }
    m_Timer.Cancel();
    m_Reader.Reset();
    if (m_pConnReq)
        m_pConnReq->DestroyChained();
    m_pConnReq = NULL;
    ReleaseLower_i();
    SetStatus(KW_CN_STATUS_RECONNECTING);
    if (!m_pLowerConnector) {
        GiveUp_i(KW_ERROR_NETWORK_ABORTED);
        return;
    }
    m_pLowerConnector->CancelConnect();
    CKwInetAddr addrPeer(m_addrPeer);
    CKwTimeValue tvTimeout(kRedialTimeoutSeconds);
    m_bRedialing = TRUE;
    int rv = m_pLowerConnector->AsycConnect(this, addrPeer, &tvTimeout, NULL);
    if (KW_FAILED(rv)) {
        m_bRedialing = FALSE;
        OnConnectIndication(rv, NULL, m_pLowerConnector);
    }
}

void CRlbConnTCPClient::OnRecvDisconn(WORD aReason)
{
    KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvDisconn(), Normal disconnect, wReason = " << aReason);
    m_bDisconnReceived = TRUE;
    m_Timer.Cancel();
    if (m_pITransport) {
        m_pITransport->Disconnect(0);
        ReleaseLower_i();
    }
    // The server's reason reaches the user: a refused resume says 20012.
    if (m_bReconnAllowed) {
        GiveUp_i(aReason);
    } else {
        SetStatus(KW_CN_STATUS_NOT_CONNECTED);
        IndicateFirst_i(aReason ? (int)aReason : KW_ERROR_NETWORK_CONNECTION_REFUSED);
    }
}

int CRlbConnTCPClient::Disconnect(int aReason)
{
    KW_INFO_TRACE_THIS("CRlbConnTCPClient::Disconnect, m_wStatus="
                       << m_wStatus << " m_pITransport=" << (const void*)m_pITransport << " aReason=" << aReason);
    m_Timer.Cancel();
    m_ReconnTimer.Cancel();
    int rv = KW_OK;
    if (m_pITransport && m_wStatus != KW_CN_STATUS_NOT_CONNECTED) {
        SendDisconn(aReason);
        rv = m_pITransport->Disconnect(aReason);
    }
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    m_pITransportSink = NULL;
    m_bReconnAllowed = FALSE;
    if (m_pLowerConnector && m_bRedialing)
        m_pLowerConnector->CancelConnect();
    m_bRedialing = FALSE;
    m_llReconnStart = 0;
    return rv;
}

void CRlbConnTCPClient::CancelHandShake()
{
    if (m_bReconnAllowed)
        return;
    DisconnectLower_i(0);
    m_bCancelled = TRUE;
    m_pConnector = NULL;
}

void CRlbConnTCPClient::OnTimer(CKwTimerWrapper* aId)
{
    if (aId == &m_BandwidthTimer) {
        BandwidthSecond_i();
        return;
    }
    if (aId == &m_ReconnTimer) {
        Reconnect();
        return;
    }
    if (aId != &m_Timer)
        return;
    if (m_wStatus == KW_CN_STATUS_CONNECTING) {
        KW_INFO_TRACE_THIS("CRlbConnTCPClient::OnTimer(), haven't recv ConnResp PDU.");
        if (m_pConnReq)
            m_pConnReq->DestroyChained();
        m_pConnReq = NULL;
        m_Timer.Cancel();
        DisconnectLower_i(KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        if (m_bReconnAllowed) {
            GiveUp_i(KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        } else {
            SetStatus(KW_CN_STATUS_NOT_CONNECTED);
            IndicateFirst_i(KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        }
        return;
    }
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return;
    if (KeepAliveTick_i("CRlbConnTCPClient"))
        GiveUp_i(KW_ERROR_NETWORK_ABORTED);
}

int CRlbConnTCPClient::GetOption(DWORD aCommand, LPVOID aArg)
{
    if (aCommand != KW_OPT_TRANSPORT_TYPE)
        return CKwCnConn::GetOption(aCommand, aArg);
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    int rv = m_pITransport->GetOption(KW_OPT_TRANSPORT_TYPE, aArg);
    if (KW_SUCCEEDED(rv))
        *static_cast<DWORD*>(aArg) |= KW_CN_TYPE_RLB_TCP;
    return rv;
}

// ---- CRlbConnTCPServer --------------------------------------------------------------------------------------

CRlbConnTCPServer::CRlbConnTCPServer(DWORD aBufLen)
    : CKwCnConn(aBufLen), m_pServerList(NULL), m_pAcceptor(NULL), m_dwPeerIp(0)
{
    m_dwType = KW_CN_TYPE_RLB_TCP;
    m_byConnType = KW_CN_CONN_TYPE_RLB_TCP;
    m_bNeedACK = aBufLen != 0;
    m_Reader.SetNeedACK(m_bNeedACK);
    m_cBaseType = BASE_TYPE_ACCEPT;
    m_WaitTimer.Schedule(this, CKwTimeValue(kServerWaitSeconds), 1);
}

CRlbConnTCPServer::~CRlbConnTCPServer()
{
    KW_INFO_TRACE_THIS("CRlbConnTCPServer::~CRlbConnTCPServer, m_wStatus=" << m_wStatus);
    m_Timer.Cancel();
    m_BandwidthTimer.Cancel();
    m_WaitTimer.Cancel();
    if (m_wStatus == KW_CN_STATUS_RECONNECTING) {
        DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
        SetStatus(KW_CN_STATUS_NOT_CONNECTED);
        IKwTransportSink* pSink = m_pITransportSink;
        m_pITransportSink = NULL;
        if (pSink)
            pSink->OnDisconnect(KW_ERROR_NETWORK_ABORTED, this);
    }
    m_pServerList = NULL;
    SetAcceptor(NULL);
    ResetConn_i();
}

void CRlbConnTCPServer::SetAcceptor(CConnAcceptor* aAcceptor)
{
    if (aAcceptor)
        aAcceptor->AddReference();
    CConnAcceptor* pOld = m_pAcceptor;
    m_pAcceptor = aAcceptor;
    if (pOld)
        pOld->ReleaseReference();
}

void CRlbConnTCPServer::RemoveFromList_i()
{
    if (m_pServerList && m_wChannel)
        m_pServerList->RemoveServer(m_wChannel);
}

void CRlbConnTCPServer::LeavePending_i()
{
    if (m_pAcceptor)
        m_pAcceptor->RemovePendingServer(this);
}

void CRlbConnTCPServer::End_i(int aReason)
{
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    IKwTransportSink* pSink = m_pITransportSink;
    m_pITransportSink = NULL;
    if (pSink)
        pSink->OnDisconnect(aReason, this);
    RemoveFromList_i();
    LeavePending_i();
}

DWORD CRlbConnTCPServer::PeerIp_i()
{
    CKwInetAddr addr;
    if (!m_pITransport || m_pITransport->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr) != KW_OK)
        return 0;
    return addr.GetIpAddrIn4Bytes();
}

void CRlbConnTCPServer::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aReason;
    (void)aRequestId;
    if (!aTrpt)
        return;
    AttachLower_i(aTrpt);
    int rv = OpenLower_i("CRlbConnTCPServer::OnConnectIndication");
    if (m_dwLowerType & 0x2) {
        m_dwBufLen = 0;
        m_SendBuf.SetMaxBufLen(0);
    }
    SetStatus(KW_CN_STATUS_CONNECTING);
    if (KW_FAILED(rv))
        OnDisconnect(rv, m_pITransport); // a connection that cannot be opened is lost
}

void CRlbConnTCPServer::TakeOver(IKwTransport* aTrpt, const CKwCnUnit& aReq, CKwMessageBlock* aRest)
{
    OnConnectIndication(KW_OK, aTrpt, NULL);
    OnRecvConnReq(aReq);
    // Whichever connection carries the transport now reads what followed the request.
    IKwTransportSink* pSink = aRest ? aTrpt->GetSink() : NULL;
    if (pSink)
        pSink->OnReceive(*aRest, aTrpt, NULL);
}

void CRlbConnTCPServer::OnRecvConnReq(const CKwCnUnit& aReq)
{
    m_WaitTimer.Cancel();
    if (aReq.m_byConnType != KW_CN_CONN_TYPE_RLB_TCP) {
        KW_INFO_TRACE_THIS("CRlbConnTCPServer::OnRecvConnReq(), Wrong Connection type");
        SendConnResp();
        Disconnect(KW_ERROR_FAILURE);
        return;
    }
    if (aReq.m_wChannel == 0) {
        KW_INFO_TRACE_THIS("CRlbConnTCPServer::OnRecvConnReq(), wChannel == 0, New connection coming");
        // The user hears of the connection once it is usable: channel given, status 3, response on its way.
        if (m_pServerList)
            m_pServerList->AddServer(this);
        m_dwPeerIp = PeerIp_i();
        SetStatus(KW_CN_STATUS_CONNECTED);
        ScheduleKeepAliveTimer_i();
        SendConnResp();
        if (m_pAcceptor)
            m_pAcceptor->IndicateAccept(this);
        return;
    }

    CRlbConnTCPServer* pOld = m_pServerList ? m_pServerList->GetServer(aReq.m_wChannel) : NULL;
    KW_INFO_TRACE_THIS("CRlbConnTCPServer::OnRecvConnReq, m_wChannel=" << m_wChannel << " wChannel=" << aReq.m_wChannel
                                                                       << " pSvrOld=" << (const void*)pOld);
    if (!pOld) {
        KW_INFO_TRACE_THIS("CRlbConnTCPServer::OnRecvConnReq(), pSvrOld had been removed because of unavailable "
                           "timeout or server restarted");
        IKwTransportSink* pSink = m_pITransportSink;
        Disconnect(KW_ERROR_NETWORK_RECONNECT_REFUSED);
        if (pSink)
            pSink->OnDisconnect(KW_ERROR_NETWORK_RECONNECT_REFUSED, this);
        return;
    }
    DWORD dwPeerIp = PeerIp_i();
    if (dwPeerIp == 0 || dwPeerIp != pOld->m_dwPeerIp) {
        KW_ERROR_TRACE_THIS("CRlbConnTCPServer::OnRecvConnReq, resume from another address refused. wChannel="
                            << aReq.m_wChannel << " peer=" << CKwInetAddr::IpAddr4BytesToString(dwPeerIp)
                            << " expected=" << CKwInetAddr::IpAddr4BytesToString(pOld->m_dwPeerIp));
        pOld->ReleaseReference();
        IKwTransportSink* pSink = m_pITransportSink;
        Disconnect(KW_ERROR_NETWORK_RECONNECT_REFUSED);
        if (pSink)
            pSink->OnDisconnect(KW_ERROR_NETWORK_RECONNECT_REFUSED, this);
        return;
    }
    // A count that does not fit what the old connection sent is no proof of being its client: only the newcomer
    // is refused (a refused DoReconnACK changes nothing), the old connection goes on or keeps waiting as it was.
    if (pOld->m_dwBufLen && pOld->m_SendBuf.DoReconnACK(aReq.m_dwACK) == -1) {
        KW_WARNING_TRACE_THIS("CRlbConnTCPServer::OnRecvConnReq, Reconnection failed! wChannel="
                              << aReq.m_wChannel << " dwACK=" << aReq.m_dwACK);
        pOld->ReleaseReference();
        Disconnect(KW_ERROR_NETWORK_RECONNECT_REFUSED);
        return;
    }
    pOld->ResetReceive_i();
    pOld->Attach(this);
    pOld->ReleaseReference();
    // This connection handed its transport on: nothing is left of it.
    LeavePending_i();
}

void CRlbConnTCPServer::Attach(CRlbConnTCPServer* aNew)
{
    KW_INFO_TRACE_THIS("CRlbConnTCPServer::Attach, m_wChannel=" << m_wChannel << " pSvr->m_wChannel="
                                                                << aNew->m_wChannel << " seq4ack=" << m_dwSeq4ACK);
    m_WaitTimer.Cancel();
    if (m_pITransport) {
        m_pITransport->Disconnect(0);
        ReleaseLower_i();
    }
    m_Reader.Reset();
    IKwTransport* pTrpt = aNew->m_pITransport;
    aNew->m_pITransport = NULL; // its reference moves here
    CKwMessageBlock* pRest = aNew->m_Reader.DetachChain();
    m_pITransport = pTrpt;
    m_dwLowerType = aNew->m_dwLowerType;
    int rvOpen = OpenLower_i("CRlbConnTCPServer::Attach");
    SetStatus(KW_CN_STATUS_CONNECTED);
    if (KW_FAILED(rvOpen)) {
        // The resumed connection cannot be used: lost again, as if it had dropped.
        if (pRest)
            pRest->DestroyChained();
        OnDisconnect(rvOpen, m_pITransport);
        return;
    }
    m_bDataSent = FALSE;
    SendConnResp();
    if (m_dwBufLen)
        SendBufferedData();
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, NULL);
    if (m_wStatus == KW_CN_STATUS_CONNECTED)
        ScheduleKeepAliveTimer_i();
    if (pRest) {
        if (m_pITransport)
            OnReceive(*pRest, m_pITransport, NULL);
        pRest->DestroyChained();
    }
}

void CRlbConnTCPServer::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_INFO_TRACE_THIS("CRlbConnTCPServer::OnDisconnect, aReason=" << aReason);
    if (m_pUnsent)
        m_pUnsent->DestroyChained();
    m_pUnsent = NULL;
    if (aTrptId != m_pITransport) {
        KW_ERROR_TRACE_THIS("CRlbConnTCPServer::OnDisconnect(), not match m_pITransport = "
                            << (const void*)m_pITransport << ", aTrptId = " << (const void*)aTrptId);
        return;
    }
    m_Timer.Cancel();
    m_WaitTimer.Cancel();
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    if (m_bDisconnReceived) {
        KW_INFO_TRACE_THIS("CRlbConnTCPServer::OnDisconnect(), Normal Disconnect, m_pITransportSink="
                           << (const void*)m_pITransportSink);
        End_i(aReason);
        return;
    }
    if (KwIsFinalReason(aReason) && aReason != KW_ERROR_NETWORK_RECONNECT_REFUSED) {
        KW_INFO_TRACE_THIS("CRlbConnTCPServer::OnDisconnect(), Network error Disconnect, m_pITransportSink="
                           << (const void*)m_pITransportSink);
        End_i(aReason);
        return;
    }
    if (m_wStatus == KW_CN_STATUS_CONNECTED && m_pServerList) {
        // The client may come back with this channel over a new transport.
        ResetReceive_i();
        SetStatus(KW_CN_STATUS_RECONNECTING);
        m_WaitTimer.Schedule(this, CKwTimeValue(kServerWaitSeconds), 1);
        return;
    }
    End_i(aReason);
}

int CRlbConnTCPServer::Disconnect(int aReason)
{
    KW_INFO_TRACE_THIS("CRlbConnTCPServer::Disconnect, m_wStatus="
                       << m_wStatus << " m_pITransport=" << (const void*)m_pITransport << " aReason=" << aReason);
    m_Timer.Cancel();
    m_WaitTimer.Cancel();
    int rv = KW_OK;
    if (m_pITransport && m_wStatus != KW_CN_STATUS_NOT_CONNECTED) {
        SendDisconn(aReason);
        rv = m_pITransport->Disconnect(aReason);
    }
    ReleaseLower_i();
    m_pITransportSink = NULL;
    if (m_wStatus != KW_CN_STATUS_NOT_CONNECTED) {
        RemoveFromList_i();
        SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    }
    LeavePending_i();
    return rv;
}

void CRlbConnTCPServer::OnTimer(CKwTimerWrapper* aId)
{
    if (aId == &m_BandwidthTimer) {
        BandwidthSecond_i();
        return;
    }
    if (aId == &m_WaitTimer) {
        DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
        End_i(KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        return;
    }
    if (aId != &m_Timer || m_wStatus != KW_CN_STATUS_CONNECTED)
        return;
    if (KeepAliveTick_i("CRlbConnTCPServer"))
        End_i(KW_ERROR_NETWORK_ABORTED);
}

int CRlbConnTCPServer::SetOption(DWORD aCommand, LPVOID aArg)
{
    if (aCommand == KW_OPT_CN_BANDWIDTH && aArg) {
        if (*static_cast<DWORD*>(aArg) == 0) {
            m_BandwidthTimer.Cancel();
            m_dwBandwidth = 0;
            SendBufferedData();
        } else {
            m_BandwidthTimer.Schedule(this, CKwTimeValue(1L), 0);
        }
    }
    return CKwCnConn::SetOption(aCommand, aArg);
}

int CRlbConnTCPServer::GetOption(DWORD aCommand, LPVOID aArg)
{
    if (aCommand != KW_OPT_TRANSPORT_TYPE)
        return CKwCnConn::GetOption(aCommand, aArg);
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    int rv = m_pITransport->GetOption(KW_OPT_TRANSPORT_TYPE, aArg);
    if (KW_SUCCEEDED(rv))
        *static_cast<DWORD*>(aArg) |= KW_CN_TYPE_RLB_TCP;
    return rv;
}
