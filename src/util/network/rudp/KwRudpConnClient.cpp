/*
 * Carries the client handshake from SYNC_SENT through REQUEST_SENT to CONNECTED, and the state
 * alone decides which datagram or PDU is accepted next. OnConnectIndication starts the first step,
 * the sync echo in OnReceive the second, and HandleConnRespPdu the last. In these steps a failure
 * goes through OnDisconnect, which also drops the early data. m_Timer2 repeats the sync; m_Timer
 * holds the connect timeout first and the periodic tick once connected.
 */
#include "rudp/KwRudpConnClient.h"

#include "unitconn/KwCnConnector.h"
#include "KwLog.h"
#include "KwNetworkError.h"
#include "KwUtils.h"

#define RUDP_TRACE(level, str) KW_LOG_TRACE(level, 0, "[RUDP] " << str << " this=" << (const void*)this)

CKwRudpConnClient::CKwRudpConnClient() : m_pConnector(NULL), m_llLastLoggedRtt(0)
{
    m_bClient = true;
    m_bKeepAliveEnabled = TRUE;
    RUDP_TRACE(2, "CKwRudpConnClient::CKwRudpConnClient");
}

CKwRudpConnClient::~CKwRudpConnClient()
{
    RUDP_TRACE(2, "CKwRudpConnClient::~CKwRudpConnClient");
    DiscardEarlyData_i();
}

void CKwRudpConnClient::DiscardEarlyData_i()
{
    // The list owns these blocks: they are the duplicates made by QueueEarlyData.
    for (CKwMessageBlock* pMb : m_EarlyData)
        pMb->DestroyChained();
    m_EarlyData.clear();
}

void CKwRudpConnClient::StartConnectTimer(const CKwTimeValue& aTimeout)
{
    m_Timer.Schedule(this, aTimeout, 1);
}

void CKwRudpConnClient::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    RUDP_TRACE(2, "CKwRudpConnClient::OnConnectIndication, state=" << GetState() << " reason=" << aReason
                                                                   << " trpt=" << (const void*)aTrpt);
    if (GetState() == KW_RUDP_STATE_CLOSED)
        return;
    // On failure aTrpt has not been attached yet, so it is passed on as it came; the later
    // failures name m_pITransport.
    if (aReason != KW_OK) {
        OnDisconnect(aReason, aTrpt);
        return;
    }
    AttachLower_i(aTrpt);
    int rv = OpenLower_i("CKwRudpConnClient::OnConnectIndication");
    if (rv != KW_OK) {
        OnDisconnect(rv, m_pITransport);
        return;
    }
    FetchAddresses_i();
    rv = SendRaw_i(KW_RUDP_CTRL_SYNC);
    // A failure of this first sync ends the attempt, while OnTimer ignores the result of the
    // repeats.
    if (rv != KW_OK) {
        RUDP_TRACE(1, "CKwRudpConnClient::OnConnectIndication, send sync pdu failed! rv=" << rv);
        OnDisconnect(rv, m_pITransport);
        return;
    }
    SetState_i(KW_RUDP_STATE_SYNC_SENT);
    m_Timer2.Schedule(this, CKwTimeValue(1, 0), 1);
}

void CKwRudpConnClient::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    const WORD wState = GetState();
    const DWORD dwLen = aData.GetChainedLength();
    // Filled just for a length of exactly 2, so a shorter datagram matches none of the control
    // patterns below.
    BYTE aby[2] = {0, 0};
    if (dwLen == 2)
        aData.Peek(aby, 2);
    // Until the echo arrives, anything but the echo or the ignored pair ends the attempt, data
    // datagrams included.
    if (wState == KW_RUDP_STATE_SYNC_SENT) {
        if (dwLen == 2 && aby[0] == KW_RUDP_CTRL_SYNC && aby[1] == 0xFF) {
            RUDP_TRACE(2, "CKwRudpConnClient::OnReceive, receive sync pdu from server.");
            m_Timer2.Cancel();
            // A socket without a bound address reports 0, and the request then carries the
            // machine's own address.
            DWORD dwIp = m_addrLocal.GetIpAddrIn4Bytes();
            if (dwIp == 0)
                dwIp = KwGetLocalIP();
            BYTE abyReq[KW_RUDP_CONN_REQ_LEN];
            KwRudpBuildConnReq(dwIp, m_addrLocal.GetPort(), abyReq);
            // The copied bytes are handed over (no duplicate), and the budget of -1 lets the
            // request be resent without a count limit.
            QueuePacket(KW_RUDP_PDU_CONN_REQ, KwRudpCopyBytes(abyReq, sizeof(abyReq)), KW_RUDP_RELIABLE, 0, 0, -1,
                        false);
            // Sends the queued request at once instead of at the next send cycle.
            UpdateSending(Now(), true);
            SetState_i(KW_RUDP_STATE_REQUEST_SENT);
            RegisterWithFlowControl_i();
            return;
        }
        if (dwLen == 2 && aby[0] == KW_RUDP_CTRL_IGNORED && aby[1] == 0xFF)
            return;
        RUDP_TRACE(1, "CKwRudpConnClient::OnReceive, invalid sync! len=" << dwLen);
        OnDisconnect(KW_ERROR_NETWORK_RUDP_INVALID_SYNC, m_pITransport);
        return;
    }
    // Control datagrams are exactly two bytes long, so length alone tells them from data.
    if (dwLen > 2) {
        OnDatagram_i(aData);
        return;
    }
    if (dwLen == 2 && aby[0] == KW_RUDP_CTRL_RESET && aby[1] == 0xFF) {
        RUDP_TRACE(1, "CKwRudpConnClient::OnReceive, get RESET pdu! state=" << wState);
        if (wState != KW_RUDP_STATE_CLOSED)
            OnDisconnect(KW_ERROR_NETWORK_PEER_RESET, m_pITransport);
        return;
    }
    RUDP_TRACE(1, "CKwRudpConnClient::OnReceive, invalid data! state=" << wState << " len=" << dwLen);
}

void CKwRudpConnClient::HandleConnRespPdu(CKwMessageBlock* aData)
{
    const WORD wState = GetState();
    const DWORD dwLen = aData ? aData->GetChainedLength() : 0;
    // A repeated response finds the state already CONNECTED and is ignored, so success is not
    // reported twice.
    if (wState != KW_RUDP_STATE_REQUEST_SENT) {
        RUDP_TRACE(1, "CKwRudpConnClient::HandleConnRespPdu, state=" << wState << " length=" << dwLen);
        return;
    }
    BYTE aby[2] = {0, 0};
    // A null block counts as length 0 and fails here, before aData is used.
    if (dwLen != KW_RUDP_CONN_RESP_LEN) {
        OnDisconnect(KW_ERROR_NETWORK_RUDP_HANDSHAKE_FAILED, m_pITransport);
        return;
    }
    aData->Peek(aby, 2);
    if (aby[0] != KW_RUDP_VERSION) {
        RUDP_TRACE(1, "CKwRudpConnClient::HandleConnRespPdu, handshake failed! version=" << (int)aby[0]);
        OnDisconnect(KW_ERROR_NETWORK_RUDP_HANDSHAKE_FAILED, m_pITransport);
        return;
    }
    if (aby[1] != KW_RUDP_CONN_ACCEPTED) {
        OnDisconnect(KW_ERROR_NETWORK_RUDP_REFUSED, m_pITransport);
        return;
    }
    RUDP_TRACE(2, "CKwRudpConnClient::HandleConnRespPdu, handshake successfully.");
    m_Timer.Schedule(this, CKwTimeValue(15, 0), 0);
    // Set before the report: a CancelHandShake from inside the callback then only detaches the
    // connector, and the early data below needs this state to be delivered.
    SetState_i(KW_RUDP_STATE_CONNECTED);
    // Held across the report: the user may release its connector, and with it the attempt, inside the call.
    AddReference();
    if (m_pConnector)
        m_pConnector->IndicateConnect(KW_OK, this);
    std::vector<CKwMessageBlock*> early;
    // Moved to a local list because a sink may disconnect during delivery, and DiscardEarlyData_i
    // would then destroy the blocks this loop is walking.
    early.swap(m_EarlyData);
    for (CKwMessageBlock* pMb : early) {
        // Checked again for each block, as the previous call may have closed the connection or
        // removed the sink; undelivered blocks are still destroyed.
        if (m_pITransportSink && GetState() == KW_RUDP_STATE_CONNECTED)
            m_pITransportSink->OnReceive(*pMb, this, NULL);
        pMb->DestroyChained();
    }
    ReleaseReference();
}

void CKwRudpConnClient::QueueEarlyData(CKwMessageBlock* aData)
{
    if (!aData)
        return;
    // The caller keeps aData; the duplicate belongs to m_EarlyData until it is delivered or
    // discarded.
    CKwMessageBlock* pCopy = aData->DuplicateChained();
    if (pCopy)
        m_EarlyData.push_back(pCopy);
}

void CKwRudpConnClient::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    LoseConnection_i(aReason, aTrptId);
    DiscardEarlyData_i();
}

void CKwRudpConnClient::OnHandshakeFailed_i(int aReason)
{
    if (m_pConnector)
        m_pConnector->IndicateConnect(aReason, NULL);
}

void CKwRudpConnClient::CancelHandShake()
{
    const WORD wState = GetState();
    RUDP_TRACE(2, "CKwRudpConnClient::CancelHandShake, state=" << wState);
    // Cleared before Disconnect, so that OnHandshakeFailed_i cannot report back to the connector
    // that is cancelling.
    m_pConnector = NULL;
    if (wState != KW_RUDP_STATE_CONNECTED && wState != KW_RUDP_STATE_CLOSED)
        Disconnect(0);
}

void CKwRudpConnClient::OnTimer(CKwTimerWrapper* aId)
{
    if (aId == &m_Timer2) {
        // A tick that comes after the echo was handled must not send another sync or arm the timer
        // again.
        if (GetState() != KW_RUDP_STATE_SYNC_SENT)
            return;
        // Lost or refused, the sync goes again on the next second until the connect times out.
        (void)SendRaw_i(KW_RUDP_CTRL_SYNC);
        m_Timer2.Schedule(this, CKwTimeValue(1, 0), 1);
        return;
    }
    if (GetState() == KW_RUDP_STATE_CONNECTED) {
        const LONGLONG llRtt = GetRttEstimate();
        const LONGLONG llDiff = llRtt > m_llLastLoggedRtt ? llRtt - m_llLastLoggedRtt : m_llLastLoggedRtt - llRtt;
        // Traces large or changed values only: after 100, a value of 130 differs by 30, more than
        // 100 / 5 = 20, and is traced, while 110 is not. Above 1000 it is traced on each tick,
        // below 50 never.
        if (llRtt >= 50 && (llRtt > 1000 || llDiff > m_llLastLoggedRtt / 5))
            RUDP_TRACE(2, "CKwRudpConnClient::OnTimer, rtt=" << llRtt << " BuffSize=" << GetBufferedBytes());
        // Updated on every connected tick, traced or not, so the comparison is with the previous
        // tick.
        m_llLastLoggedRtt = llRtt;
    }
    CKwRudpConn::OnTimer(aId);
}
