/*
 * Runs a connection that opens with one request and one response and then carries data units
 * without acknowledgement. The client side attaches the lower transport, sends the request and
 * reports one outcome to its connector; the server side answers, or passes its transport on when
 * the request asks for reliable TCP. Outgoing units take one of two paths, chosen by
 * m_bPkgNeedBuf: directly to the transport, with a rest kept in m_pUnsent, or through the base
 * class's send buffer. m_wStatus and m_bIndicated decide whether a failure goes to the connector,
 * to the user's sink or to nobody.
 */
#include "unitconn/KwCnPkg.h"

#include "unitconn/KwCnRlbTcp.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwUtils.h"

namespace {

constexpr DWORD kPkgBufLen = 0x10000;
// Limits both sides: the client's whole connect attempt, and the time a server may wait for an
// acceptable request before it leaves the pending list.
constexpr long kHandshakeSeconds = 60;

} // namespace

// ---- CPkgConn -----------------------------------------------------------------------------------------------

CPkgConn::CPkgConn() : CKwCnConn(kPkgBufLen), m_bPkgNeedBuf(FALSE), m_bDirectBlocked(FALSE), m_bIndicated(FALSE)
{
    m_dwType = KW_CN_TYPE_PKG;
    m_byConnType = KW_CN_CONN_TYPE_PKG;
}

CPkgConn::~CPkgConn()
{
    // The timer calls back into this object, so it is cancelled before the members go.
    m_Timer.Cancel();
    if (m_pUnsent)
        m_pUnsent->DestroyChained();
    m_pUnsent = NULL;
}

// Direct mode takes a message only when nothing is left over from an earlier one; a refused
// message is not touched, and the caller offers it again after OnSend.
int CPkgConn::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return KW_ERROR_NOT_AVAILABLE;
    DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0) {
        KW_ERROR_TRACE_THIS("CPkgConn::SendData, dataLen should not be 0!");
        return KW_OK;
    }
    m_bDataSent = TRUE;
    if (m_bPkgNeedBuf)
        return CKwCnConn::SendData(aData, aPara);
    // Remembers that a sender was turned away, since OnSend wakes the user only when this flag is
    // set. The flag alone also refuses, so a sender who was turned away waits for that OnSend even
    // if m_pUnsent has emptied meanwhile.
    if (m_pUnsent || m_bDirectBlocked) {
        m_bDirectBlocked = TRUE;
        return KW_ERROR_PARTIAL_DATA;
    }
    return SendDataUnit_i(aData, FALSE, aPara);
}

int CPkgConn::SendKeepAlive()
{
    if (!m_bKeepAlive)
        return KW_OK;
    if (m_bPkgNeedBuf)
        return CKwCnConn::SendKeepAlive();
    // A unit written now would land inside the one whose rest is waiting, and that rest is traffic
    // for the peer anyway.
    if (m_pUnsent)
        return KW_OK;
    CKwCnPduKeepAlive pdu(0);
    int rv = SendDirect_i(KwCnEncodePdu(pdu));
    if (KW_FAILED(rv))
        KW_ERROR_TRACE_THIS("CPkgConn::SendKeepAlive, failed!");
    return rv;
}

// Needs status connected in direct mode, so it has to run before the status is reset. The unit
// itself goes through m_SendBuf even in direct mode, which is why the rest in m_pUnsent has to be
// out first.
int CPkgConn::SendDisconn(int aReason)
{
    if (m_bPkgNeedBuf)
        return CKwCnConn::SendDisconn(aReason);
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return KW_ERROR_NOT_AVAILABLE;
    // The disconnect unit may not cut into the rest of a unit still waiting for the transport.
    if (KW_FAILED(SendUnsent_i()))
        return KW_ERROR_PARTIAL_DATA;
    m_SendBuf.AddDisconnPDU((WORD)aReason);
    SendBufferedData();
    return KW_OK;
}

int CPkgConn::SendBufferedData()
{
    int rv = CKwCnConn::SendBufferedData();
    // Units go out once here; no acknowledgement will come for them.
    m_SendBuf.DropSentPDUs();
    // The flag is cleared before the callback, so that a send made inside OnSend can block again
    // and have its own mark kept.
    if (m_pITransportSink && m_bBlocked) {
        m_bBlocked = FALSE;
        m_pITransportSink->OnSend(this, NULL);
    }
    return rv;
}

int CPkgConn::SendRtt(DWORD aTick)
{
    if (m_bPkgNeedBuf) {
        KwAssertFailed(__FILE__, __LINE__, "!m_bPkgNeedBuf");
        return KW_ERROR_NOT_AVAILABLE;
    }
    CKwCnPduRtt pdu(aTick);
    CKwMessageBlock* pUnit = KwCnEncodePdu(pdu);
    if (!pUnit)
        return KW_ERROR_OUT_OF_MEMORY;
    // The probe queues behind the waiting rest, which keeps unit boundaries intact; OnSend carries
    // both out together.
    if (m_pUnsent) {
        m_pUnsent->Append(pUnit);
        return KW_OK;
    }
    return SendDirect_i(pUnit);
}

// The user's own close: the disconnect unit goes first, while the status still permits it, then
// the transport closes. The sink is dropped without a call, so the user gets no OnDisconnect for a
// close it asked for.
int CPkgConn::Disconnect(int aReason)
{
    KW_INFO_TRACE_THIS("CPkgConn::Disconnect(), aReason = " << aReason << " m_wStatus=" << m_wStatus);
    m_Timer.Cancel();
    int rv = KW_OK;
    if (m_pITransport) {
        SendDisconn(aReason);
        rv = m_pITransport->Disconnect(aReason);
    }
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    m_pITransportSink = NULL;
    return rv;
}

void CPkgConn::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    if (m_bPkgNeedBuf) {
        CKwCnConn::OnSend(aTrptId, aPara);
        return;
    }
    // With nothing kept back there is no sender to wake, because a direct send is refused only
    // after a rest was left.
    if (!m_pUnsent)
        return;
    SendUnsent_i();
    // The user is woken only when the rest has gone completely; after a partial write the next
    // OnSend from below continues. Clearing the flag first lets a send made in the callback be
    // refused and marked anew.
    if (!m_pUnsent && m_bDirectBlocked && m_pITransportSink) {
        m_bDirectBlocked = FALSE;
        m_pITransportSink->OnSend(this, aPara);
    }
}

BOOL CPkgConn::CheckIdle_i(const char* aWho)
{
    if (!m_bKeepAlive)
        return FALSE;
    if (!IdleTooLong_i())
        return FALSE;
    KW_WARNING_TRACE_THIS(aWho << "::OnTimer, connection idle timeout! time=" << m_wIdleSeconds);
    m_Timer.Cancel();
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    // The sink is taken out before it is called, so a Disconnect or a second failure during the
    // callback finds no sink and cannot report the same end twice.
    IKwTransportSink* pSink = m_pITransportSink;
    m_pITransportSink = NULL;
    if (pSink)
        pSink->OnDisconnect(KW_ERROR_NETWORK_ABORTED, this);
    return TRUE;
}

int CPkgConn::SetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    switch (aCommand) {
    case KW_OPT_CN_KEEPALIVE:
        m_bKeepAlive = *static_cast<BOOL*>(aArg) ? TRUE : FALSE;
        return KW_OK;
    case KW_OPT_CN_PKG_NEED_BUF:
        m_bPkgNeedBuf = *static_cast<BOOL*>(aArg) ? TRUE : FALSE;
        return KW_OK;
    default:
        return CKwCnConn::SetOption(aCommand, aArg);
    }
}

int CPkgConn::GetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    switch (aCommand) {
    case KW_OPT_CN_KEEPALIVE:
        *static_cast<BOOL*>(aArg) = m_bKeepAlive;
        return KW_OK;
    case KW_OPT_CN_PKG_NEED_BUF:
        *static_cast<BOOL*>(aArg) = m_bPkgNeedBuf;
        return KW_OK;
    // The lower transport writes its own type word and this layer adds its bits. A lower word of
    // 0x1 becomes 0x10000001, or 0x30000001 with keep-alive enabled.
    case KW_OPT_TRANSPORT_TYPE: {
        if (!m_pITransport)
            return KW_ERROR_NOT_AVAILABLE;
        int rv = m_pITransport->GetOption(KW_OPT_TRANSPORT_TYPE, aArg);
        if (KW_SUCCEEDED(rv))
            *static_cast<DWORD*>(aArg) |= KW_CN_TYPE_PKG | (m_bKeepAlive ? KW_CN_TYPE_KEEPALIVE : 0);
        return rv;
    }
    default:
        return CKwCnConn::GetOption(aCommand, aArg);
    }
}

// ---- CPkgConnClient -----------------------------------------------------------------------------------------

CPkgConnClient::CPkgConnClient()
    : m_pConnector(NULL), m_bRespHandled(FALSE), m_bConnected(FALSE), m_bCancelled(FALSE), m_dwLastRtt(0)
{
    m_cBaseType = BASE_TYPE_CONNECT;
    // m_Timer has two jobs: until the response it limits the connect attempt, counted from
    // construction, and afterwards it drives the keep-alive ticks. OnTimer tells the two apart by
    // m_wStatus.
    m_Timer.Schedule(this, CKwTimeValue(kHandshakeSeconds), 0);
}

CPkgConnClient::~CPkgConnClient() {}

// The flag is set and the pointer cleared before the call, so whatever the connector does in
// IndicateConnect cannot produce a second outcome. After CancelHandShake the pointer is already
// NULL and the outcome reaches nobody.
void CPkgConnClient::Indicate_i(int aReason)
{
    if (m_bIndicated)
        return;
    m_bIndicated = TRUE;
    CConnConnector* pConnector = m_pConnector;
    m_pConnector = NULL;
    if (pConnector)
        pConnector->IndicateConnect(aReason, aReason == KW_OK ? this : NULL);
}

void CPkgConnClient::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    // The attempt was given up while the transport was still connecting; the late arrival is
    // closed without being attached.
    if (m_bCancelled) {
        if (aTrpt)
            aTrpt->Disconnect(0);
        return;
    }
    if (aTrpt)
        AttachLower_i(aTrpt);
    if (aReason == KW_OK && aTrpt) {
        int rv = OpenLower_i("CPkgConnClient::OnConnectIndication");
        if (KW_FAILED(rv)) {
            Indicate_i(rv);
            return;
        }
        SetStatus(KW_CN_STATUS_CONNECTING);
        SendConnReq();
        return;
    }
    // Success without a transport is turned into an error, because KW_OK would hand this object
    // out as connected.
    Indicate_i(aReason == KW_OK ? KW_ERROR_NETWORK_ABORTED : aReason);
}

void CPkgConnClient::OnRecvConnResp(const CKwCnUnit& aResp)
{
    if (m_bCancelled) {
        KW_INFO_TRACE_THIS("CPkgConnClient::OnRecvConnResp(), connection has been cancelled.");
        m_Timer.Cancel();
        DisconnectLower_i(0);
        return;
    }
    // Only the first response counts; a repeated one would otherwise restart the timer and set the
    // channel again.
    if (m_bRespHandled)
        return;
    m_bRespHandled = TRUE;
    m_Timer.Cancel();
    if (aResp.m_byConnType == m_byConnType) {
        KW_INFO_TRACE_THIS("CPkgConnClient::OnRecvConnResp(), wChannel = " << aResp.m_wChannel);
        m_wChannel = aResp.m_wChannel;
        SetStatus(KW_CN_STATUS_CONNECTED);
        m_bConnected = TRUE;
        if (m_pConnReq)
            m_pConnReq->DestroyChained();
        m_pConnReq = NULL;
        Indicate_i(KW_OK);
        // The user may have disconnected inside the indication, so the status is read again; a
        // keep-alive timer started on a closed connection would have no purpose.
        if (m_wStatus == KW_CN_STATUS_CONNECTED)
            ScheduleKeepAliveTimer_i();
        return;
    }
    KW_INFO_TRACE_THIS("CPkgConnClient::OnRecvConnResp(), Wrong connection type");
    // In direct mode the status is still connecting here, so SendDisconn declines and the peer
    // just sees the transport close.
    Disconnect(KW_ERROR_NETWORK_CONNECTION_REFUSED);
    Indicate_i(KW_ERROR_NETWORK_CONNECTION_REFUSED);
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
}

void CPkgConnClient::OnRecvDisconn(WORD aReason)
{
    KW_INFO_TRACE_THIS("CPkgConnClient::OnRecvDisconn(), Normal disconnect, wReason = " << aReason);
    m_bDisconnReceived = TRUE;
    m_Timer.Cancel();
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    // A reason of 0 is replaced, since Indicate_i would take it for success.
    if (!m_bIndicated) {
        // Refused during the handshake: the attempt still owes its one outcome.
        Indicate_i(aReason ? (int)aReason : KW_ERROR_NETWORK_CONNECTION_REFUSED);
        return;
    }
    IKwTransportSink* pSink = m_pITransportSink;
    m_pITransportSink = NULL;
    if (pSink)
        pSink->OnDisconnect(aReason, this);
}

// Logs a round trip only when it is noteworthy: at least 50 ms, and either above 1000 ms or more
// than a fifth away from the last logged value. With 200 logged, 230 is skipped (30 is within 40)
// and 250 is logged (50 is not). The reference moves only on logging, so a slow drift still shows
// up in the end.
void CPkgConnClient::OnRecvRtt(DWORD aTick)
{
    // Unsigned subtraction survives the wrap of the tick count: sent at 0xFFFFFFF0 and back at
    // 0x50 gives 0x60, 96 ms.
    DWORD dwRtt = (DWORD)::GetTickCountEx() - aTick;
    if (dwRtt < 50)
        return;
    DWORD dwDiff = dwRtt > m_dwLastRtt ? dwRtt - m_dwLastRtt : m_dwLastRtt - dwRtt;
    if (dwRtt <= 1000 && dwDiff <= m_dwLastRtt / 5)
        return;
    KW_INFO_TRACE_THIS(
        "CPkgConnClient::OnRecvRtt, rtt=" << dwRtt << " BuffSize=" << (m_pUnsent ? m_pUnsent->GetChainedLength() : 0));
    m_dwLastRtt = dwRtt;
}

void CPkgConnClient::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    (void)aTrptId;
    KW_INFO_TRACE_THIS("CPkgConnClient::OnDisconnect(), None Reconnection Disconnect, aReason=" << aReason);
    m_Timer.Cancel();
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    IKwTransportSink* pSink = m_pITransportSink;
    // Kept from before the reset, because the user is told only if the connection had not already
    // ended; an attempt without an outcome goes to the connector instead.
    WORD wStatus = m_wStatus;
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    m_pITransportSink = NULL;
    if (!m_bIndicated) {
        Indicate_i(KW_ERROR_NETWORK_ABORTED);
    } else if (pSink && wStatus != KW_CN_STATUS_NOT_CONNECTED) {
        pSink->OnDisconnect(aReason, this);
    }
}

// Has no effect once the response was accepted. Before that, m_bCancelled makes both a late
// transport and a late response close quietly.
void CPkgConnClient::CancelHandShake()
{
    if (m_bConnected)
        return;
    DisconnectLower_i(0);
    m_bCancelled = TRUE;
    m_pConnector = NULL;
}

void CPkgConnClient::OnTimer(CKwTimerWrapper* aId)
{
    if (aId != &m_Timer)
        return;
    if (m_wStatus == KW_CN_STATUS_NOT_CONNECTED || m_wStatus == KW_CN_STATUS_CONNECTING) {
        if (m_pConnReq)
            m_pConnReq->DestroyChained();
        m_pConnReq = NULL;
        m_Timer.Cancel();
        DisconnectLower_i(KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        SetStatus(KW_CN_STATUS_NOT_CONNECTED);
        if (!m_bIndicated) {
            // A transport that still arrives for this attempt is not taken.
            m_bCancelled = TRUE;
            Indicate_i(KW_ERROR_NETWORK_CONNECT_TIMEOUT);
        }
        return;
    }
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return;
    KW_INFO_TRACE_THIS("CPkgConnClient::OnTimer, m_isDataReceived=" << m_isDataReceived
                                                                    << " SINK=" << (const void*)m_pITransportSink);
    if (m_Reader.GetBufferedLength() > 0)
        KW_INFO_TRACE_THIS("recv buff size=" << m_Reader.GetBufferedLength());
    // The probe precedes the idle check, since that check may close the connection and drop the
    // transport.
    SendRtt((DWORD)::GetTickCountEx());
    CheckIdle_i("CPkgConnClient");
}

// ---- CPkgConnServer -----------------------------------------------------------------------------------------

CPkgConnServer::CPkgConnServer() : m_pServerList(NULL), m_pAcceptor(NULL)
{
    m_cBaseType = BASE_TYPE_ACCEPT;
}

CPkgConnServer::~CPkgConnServer()
{
    DisconnectLower_i(0);
    m_Timer.Cancel();
    m_ReleaseTimer.Cancel();
    m_pServerList = NULL;
    SetAcceptor(NULL);
}

void CPkgConnServer::SetAcceptor(CConnAcceptor* aAcceptor)
{
    // The new reference is taken before the old one is released, so setting the same acceptor
    // again cannot free it in between.
    if (aAcceptor)
        aAcceptor->AddReference();
    CConnAcceptor* pOld = m_pAcceptor;
    m_pAcceptor = aAcceptor;
    if (pOld)
        pOld->ReleaseReference();
}

// The listening side's reference may be the last one on this object, so callers do this as their
// final step and touch no member afterwards.
void CPkgConnServer::LeavePending_i()
{
    if (m_pAcceptor)
        m_pAcceptor->RemovePendingServer(this);
}

void CPkgConnServer::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aReason;
    (void)aRequestId;
    // Started before the transport is looked at, so a server that never gets one is let go as
    // well.
    m_ReleaseTimer.Schedule(this, CKwTimeValue(kHandshakeSeconds), 1);
    if (!aTrpt)
        return;
    AttachLower_i(aTrpt);
    // A lower transport that cannot be opened is closed; the handshake's time-out lets this server go.
    if (KW_FAILED(OpenLower_i("CPkgConnServer::OnConnectIndication"))) {
        DisconnectLower_i(KW_ERROR_NETWORK_SOCKET_ERROR);
        return;
    }
    SetStatus(KW_CN_STATUS_CONNECTING);
}

void CPkgConnServer::OnRecvConnReq(const CKwCnUnit& aReq)
{
    if (aReq.m_byConnType == m_byConnType) {
        KW_INFO_TRACE_THIS("CPkgConnServer::OnRecvConnReq(), New connection coming byConnType="
                           << (unsigned)aReq.m_byConnType << " m_cBaseType=" << m_dwLowerType);
        m_ReleaseTimer.Cancel();
        // The user hears of the connection once it is usable: response on its way, status 3.
        SendConnResp();
        SetStatus(KW_CN_STATUS_CONNECTED);
        // Started before IndicateAccept, so that a user who disconnects inside that call also
        // cancels this timer.
        if (m_bKeepAlive)
            ScheduleKeepAliveTimer_i();
        m_bIndicated = TRUE;
        if (m_pAcceptor)
            m_pAcceptor->IndicateAccept(this);
        return;
    }
    if (aReq.m_byConnType == KW_CN_CONN_TYPE_RLB_TCP) {
        TakeOverByRlb_i(aReq);
        return;
    }
    KW_INFO_TRACE_THIS("CPkgConnServer::OnRecvConnReq(), Wrong Connection type="
                       << (unsigned)aReq.m_byConnType << ",m_byConnType=" << (unsigned)m_byConnType
                       << ", m_wStatus=" << m_wStatus);
    SendConnResp();
    Disconnect(KW_ERROR_NOT_AVAILABLE);
    LeavePending_i();
}

// Moves the transport to a new server object while the request is still being handled inside the
// reader. The new object joins the pending list before this one leaves it, so the acceptor keeps
// hold of the connection throughout.
void CPkgConnServer::TakeOverByRlb_i(const CKwCnUnit& aReq)
{
    CRlbConnTCPServer* pRlb = new CRlbConnTCPServer(8192);
    pRlb->AddReference();
    pRlb->SetKeepAlive(TRUE);
    pRlb->SetAcceptor(m_pAcceptor);
    pRlb->SetServerList(m_pServerList);
    if (m_pAcceptor)
        m_pAcceptor->AddPendingServer(pRlb);
    // This extra reference keeps the transport alive between ReleaseLower_i, which gives up this
    // object's hold, and TakeOver.
    IKwTransport* pTrpt = m_pITransport;
    if (pTrpt)
        pTrpt->AddReference();
    // What came behind the request belongs to the new connection; this one keeps nothing.
    CKwMessageBlock* pRest = m_Reader.DetachChain();
    ReleaseLower_i();
    m_ReleaseTimer.Cancel();
    if (pTrpt)
        pRlb->TakeOver(pTrpt, aReq, pRest);
    if (pRest)
        pRest->DestroyChained();
    if (pTrpt)
        pTrpt->ReleaseReference();
    pRlb->ReleaseReference();
    LeavePending_i();
}

void CPkgConnServer::OnRecvRtt(DWORD aTick)
{
    // The tick returns unchanged, so the client measures with its own clock and the two clocks
    // need not agree.
    SendRtt(aTick);
}

void CPkgConnServer::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_INFO_TRACE_THIS("CPkgConnServer::OnDisconnect(), aReason = " << aReason << ", aTrptId = " << (const void*)aTrptId
                                                                    << " m_wStatus=" << m_wStatus);
    m_Timer.Cancel();
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    IKwTransportSink* pSink = m_pITransportSink;
    WORD wStatus = m_wStatus;
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    m_pITransportSink = NULL;
    // A connection that never reached connected was not announced to a user, so it only leaves the
    // pending list.
    if (pSink && wStatus == KW_CN_STATUS_CONNECTED)
        pSink->OnDisconnect(aReason, this);
    LeavePending_i();
}

void CPkgConnServer::OnTimer(CKwTimerWrapper* aId)
{
    if (aId == &m_ReleaseTimer) {
        KW_INFO_TRACE_THIS("CPkgConnServer::OnTimer, m_ReleaseTimer, ref=" << GetReference()
                                                                           << " m_wStatus=" << m_wStatus);
        // Nobody took the connection: it goes with the listening side's reference.
        SetStatus(KW_CN_STATUS_NOT_CONNECTED);
        LeavePending_i();
        return;
    }
    if (aId != &m_Timer || m_wStatus != KW_CN_STATUS_CONNECTED)
        return;
    // Sending comes before the idle check for the same reason as on the client: the check may end
    // the connection.
    KeepAliveUnlessSent_i();
    CheckIdle_i("CPkgConnServer");
}
