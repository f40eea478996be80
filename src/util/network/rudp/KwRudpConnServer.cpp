#include "rudp/KwRudpConnServer.h"

#include "KwLog.h"
#include "KwNetworkError.h"

#define RUDP_TRACE(level, str) KW_LOG_TRACE(level, 0, "[RUDP] " << str << " this=" << (const void*)this)

std::atomic<long> CKwRudpConnServer::s_nServerCount{0};

CKwRudpConnServer::CKwRudpConnServer() : m_pAcceptor(NULL)
{
    m_bClient = false;
    m_bKeepAliveEnabled = FALSE;
    ++s_nServerCount;
    m_Timer.Schedule(this, CKwTimeValue(30, 0), 1);
}

CKwRudpConnServer::~CKwRudpConnServer()
{
    const long nCount = --s_nServerCount;
    RUDP_TRACE(2, "~CKwRudpConnServer, num=" << nCount);
    SetAcceptor(NULL);
}

void CKwRudpConnServer::SetAcceptor(CConnAcceptor* aAcceptor)
{
    if (aAcceptor)
        aAcceptor->AddReference();
    CConnAcceptor* pOld = m_pAcceptor;
    m_pAcceptor = aAcceptor;
    if (pOld)
        pOld->ReleaseReference();
}

void CKwRudpConnServer::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aReason;
    (void)aRequestId;
    AttachLower_i(aTrpt);
    int rv = OpenLower_i("CKwRudpConnServer::OnConnectIndication");
    if (rv != KW_OK) {
        OnDisconnect(rv, m_pITransport);
        return;
    }
    FetchAddresses_i();
}

void CKwRudpConnServer::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    const WORD wState = GetState();
    const DWORD dwLen = aData.GetChainedLength();
    BYTE aby[2] = {0, 0};
    if (dwLen == 2)
        aData.Peek(aby, 2);
    const bool bSync = dwLen == 2 && aby[0] == KW_RUDP_CTRL_SYNC && aby[1] == 0xFF;
    const bool bReset = dwLen == 2 && aby[0] == KW_RUDP_CTRL_RESET && aby[1] == 0xFF;
    if (wState == KW_RUDP_STATE_NEW) {
        if (bSync) {
            int rv = SendRaw_i(KW_RUDP_CTRL_SYNC);
            if (rv == KW_OK) {
                SetState_i(KW_RUDP_STATE_SYNC_ANSWERED);
                return;
            }
            RUDP_TRACE(1, "CKwRudpConnServer::OnReceive, send sync pdu failed! rv=" << rv);
            (void)SendRaw_i(KW_RUDP_CTRL_RESET); // a courtesy to the peer; the connection ends either way
            OnDisconnect(rv, m_pITransport);
            return;
        }
        if (bReset) {
            RUDP_TRACE(1, "CKwRudpConnServer::OnReceive, get RESET pdu! state=" << wState);
            OnDisconnect(KW_ERROR_NETWORK_RUDP_INVALID_SYNC, m_pITransport);
            return;
        }
        (void)SendRaw_i(KW_RUDP_CTRL_RESET); // a courtesy to the peer; the connection ends either way
        OnDisconnect(KW_ERROR_NETWORK_RUDP_INVALID_SYNC, m_pITransport);
        return;
    }
    if (dwLen > 2) {
        OnDatagram_i(aData);
        return;
    }
    if (bReset) {
        RUDP_TRACE(1, "CKwRudpConnServer::OnReceive, get RESET pdu! state=" << wState);
        if (wState != KW_RUDP_STATE_CLOSED)
            OnDisconnect(KW_ERROR_NETWORK_PEER_RESET, m_pITransport);
        return;
    }
    // A sync repeated because the echo was lost is answered again; without it the handshake could not go on.
    if (bSync && wState == KW_RUDP_STATE_SYNC_ANSWERED)
        (void)SendRaw_i(KW_RUDP_CTRL_SYNC); // lost too, the peer asks again
}

void CKwRudpConnServer::HandleConnReqPdu(CKwMessageBlock* aData)
{
    const WORD wState = GetState();
    const DWORD dwLen = aData ? aData->GetChainedLength() : 0;
    if (wState != KW_RUDP_STATE_SYNC_ANSWERED) {
        RUDP_TRACE(1, "CKwRudpConnServer::HandleConnReqPdu, state=" << wState << " length=" << dwLen);
        return;
    }
    BYTE abyReq[KW_RUDP_CONN_REQ_LEN] = {0};
    DWORD dwIp = 0;
    WORD wPort = 0;
    bool bOk = false;
    if (dwLen == (DWORD)KW_RUDP_CONN_REQ_LEN) {
        aData->Peek(abyReq, sizeof(abyReq));
        bOk = KwRudpParseConnReq(abyReq, dwLen, dwIp, wPort);
        if (!bOk)
            RUDP_TRACE(1, "CKwRudpConnServer::HandleConnReqPdu, handshake failed!");
    }
    if (!bOk) {
        const BYTE abyResp[2] = {KW_RUDP_VERSION, KW_RUDP_CONN_REFUSED};
        QueuePacket(KW_RUDP_PDU_CONN_RESP, KwRudpCopyBytes(abyResp, 2), KW_RUDP_UNRELIABLE, 0, 0, 0, false);
        UpdateSending(Now(), true);
        OnDisconnect(KW_ERROR_NETWORK_RUDP_HANDSHAKE_FAILED, m_pITransport);
        return;
    }
    RUDP_TRACE(2, "CKwRudpConnServer::HandleConnReqPdu, PeerIP="
                      << m_addrPeer.GetIpDisplayName().c_str() << " Port=" << m_addrPeer.GetPort()
                      << " LocalIP=" << m_addrLocal.GetIpDisplayName().c_str() << " Port=" << m_addrLocal.GetPort()
                      << " num=" << s_nServerCount.load());
    m_addrPeerReported.SetIpAddrBy4Bytes(dwIp, TRUE);
    m_addrPeerReported.SetPortA(wPort);
    const BYTE abyResp[2] = {KW_RUDP_VERSION, KW_RUDP_CONN_ACCEPTED};
    QueuePacket(KW_RUDP_PDU_CONN_RESP, KwRudpCopyBytes(abyResp, 2), KW_RUDP_RELIABLE, 0, 0, -1, false);
    UpdateSending(Now(), true);
    RegisterWithFlowControl_i();
    m_Timer.Schedule(this, CKwTimeValue(15, 0), 0);
    SetState_i(KW_RUDP_STATE_CONNECTED);
    if (m_pAcceptor) {
        // IndicateAccept holds the server across the user's call.
        CConnAcceptor* pAcceptor = m_pAcceptor;
        pAcceptor->AddReference();
        pAcceptor->IndicateAccept(this);
        pAcceptor->ReleaseReference();
    }
}

void CKwRudpConnServer::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    LoseConnection_i(aReason, aTrptId);
}

void CKwRudpConnServer::OnHandshakeFailed_i(int aReason)
{
    (void)aReason;
    // Nobody is told of a failed handshake; the listening side stops holding it.
    if (m_pAcceptor)
        m_pAcceptor->RemovePendingServer(this);
}
