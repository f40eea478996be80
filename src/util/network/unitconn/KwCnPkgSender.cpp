/*
 * Carries messages over a lower transport without any handshake: the connection counts as
 * connected as soon as that transport opens. CPkgSender passes the bytes through unchanged, while
 * CLenPkgConn puts a 4-byte length before each message and cuts arrivals back into messages by it.
 * Both accept a message whole, keep what the transport does not take (m_pHeld or m_pUnsentFrame)
 * and offer it again in OnSend, refusing new messages while a rest remains. The connector or the
 * acceptor, whichever is set, hears when the connection is ready.
 */
#include "unitconn/KwCnPkgSender.h"

#include "KwByteStream.h"
#include "unitconn/KwCnConnector.h"
#include "unitconn/KwCnPduReader.h"
#include "KwDebug.h"
#include "KwLog.h"

// ---- CPkgSender ---------------------------------------------------------------------------------------------

CPkgSender::CPkgSender() : m_pHeld(NULL), m_pConnector(NULL), m_pServerList(NULL), m_pAcceptor(NULL)
{
    m_dwType = KW_CN_TYPE_PKG_SENDER;
}

CPkgSender::~CPkgSender()
{
    m_Timer.Cancel();
    if (m_pHeld)
        m_pHeld->DestroyChained();
    m_pHeld = NULL;
    if (m_pITransport) {
        m_pITransport->Disconnect(0);
        ReleaseLower_i();
    }
    m_wChannel = 0;
    m_wPrevStatus = m_wStatus = KW_CN_STATUS_NOT_CONNECTED;
    SetAcceptor(NULL);
}

// Taking the new reference first matters when both pointers are the same object; the destructor
// passes NULL to give up the last hold.
void CPkgSender::SetAcceptor(CConnAcceptor* aAcceptor)
{
    if (aAcceptor)
        aAcceptor->AddReference();
    CConnAcceptor* pOld = m_pAcceptor;
    m_pAcceptor = aAcceptor;
    if (pOld)
        pOld->ReleaseReference();
}

// KW_OK means accepted, not sent. If the transport takes 600 of 1000 bytes, the caller still gets
// KW_OK and m_dwHaveSent 1000, and 400 bytes wait in m_pHeld. The next call offers those 400
// first; if some remain, it returns KW_ERROR_PARTIAL_DATA and leaves the new message untouched.
int CPkgSender::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    if (m_wStatus != KW_CN_STATUS_CONNECTED)
        return KW_ERROR_NOT_AVAILABLE;
    DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0) {
        KwAssertFailed(__FILE__, __LINE__, "aData.GetChainedLength() > 0");
        return KW_OK;
    }
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    // What the lower transport does not take stays readable in m_pHeld: its length is the outcome here, and
    // OnSend or the next SendData offers the rest again.
    if (m_pHeld && m_pHeld->GetChainedLength() > 0) {
        (void)m_pITransport->SendData(*m_pHeld);
        if (m_pHeld->GetChainedLength() > 0)
            return KW_ERROR_PARTIAL_DATA;
    }
    // A chain that was sent completely stays allocated with length 0 until it is replaced here or
    // OnSend frees it.
    if (m_pHeld)
        m_pHeld->DestroyChained();
    m_pHeld = aData.DuplicateChained();
    if (!m_pHeld)
        return KW_ERROR_OUT_OF_MEMORY;
    // Marks the caller's message as consumed. The duplicate was made before this, so it still has
    // all its bytes to read.
    aData.AdvanceChainedReadPtr(dwLen);
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    (void)m_pITransport->SendData(*m_pHeld);
    return KW_OK;
}

// The kept rest goes out before the user is told, which preserves the order of messages. The user
// is told even if some of it remains; a SendData made then tries the rest again before anything
// new.
void CPkgSender::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    KW_INFO_TRACE_THIS("CPkgSender::OnSend");
    SetStatus(KW_CN_STATUS_CONNECTED);
    if (m_pHeld && m_pITransport) {
        (void)m_pITransport->SendData(*m_pHeld); // the rest, if any, waits in m_pHeld
        if (m_pHeld->GetChainedLength() == 0) {
            m_pHeld->DestroyChained();
            m_pHeld = NULL;
        }
    }
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, aPara);
}

void CPkgSender::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    if (m_pITransportSink)
        m_pITransportSink->OnReceive(aData, this, aPara);
}

void CPkgSender::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    (void)aTrptId;
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    // Cleared before the call, so that nothing the user does in OnDisconnect leads to a second
    // one.
    IKwTransportSink* pSink = m_pITransportSink;
    m_pITransportSink = NULL;
    if (pSink)
        pSink->OnDisconnect(aReason, this);
}

// Without a sink, the close the user asked for is not reported back to it. The transport stays
// attached afterwards and is released by the destructor.
int CPkgSender::Disconnect(int aReason)
{
    m_pITransportSink = NULL;
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    return m_pITransport ? m_pITransport->Disconnect(aReason) : KW_OK;
}

// Serves both roles: with a connector, or with neither party set, it acts as the connecting side;
// with only an acceptor, as the accepting side. The status becomes connected before either party
// is told, so the user can send from inside the indication.
void CPkgSender::OnConnectIndication_i(int aReason, IKwTransport* aTrpt)
{
    if (m_pConnector || !m_pAcceptor) {
        if (aReason != KW_OK || !aTrpt) {
            // A missing transport with reason 0 is reported as aborted, so that the connector does
            // not read it as success.
            if (m_pConnector)
                m_pConnector->IndicateConnect(aReason ? aReason : KW_ERROR_NETWORK_ABORTED, NULL);
            return;
        }
        AttachLower_i(aTrpt);
        int rv = OpenLower_i("CPkgSender::OnConnectIndication");
        if (KW_FAILED(rv)) {
            DisconnectLower_i(rv);
            if (m_pConnector)
                m_pConnector->IndicateConnect(rv, NULL);
            return;
        }
        SetStatus(KW_CN_STATUS_CONNECTED);
        if (m_pConnector)
            m_pConnector->IndicateConnect(KW_OK, this);
        return;
    }
    AttachLower_i(aTrpt);
    if (KW_FAILED(OpenLower_i("CPkgSender::OnConnectIndication"))) {
        // Never indicated: the accepted connection is closed and this server let go.
        DisconnectLower_i(KW_ERROR_NETWORK_SOCKET_ERROR);
        m_pAcceptor->RemovePendingServer(this);
        return;
    }
    SetStatus(KW_CN_STATUS_CONNECTED);
    m_pAcceptor->IndicateAccept(this);
}

void CPkgSender::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    OnConnectIndication_i(aReason, aTrpt);
}

// Adds this layer's type bits to the word the lower transport reports, so without a transport
// there is no type to give.
int CPkgSender::GetType_i(DWORD* aType)
{
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    int rv = m_pITransport->GetOption(KW_OPT_TRANSPORT_TYPE, aType);
    if (KW_SUCCEEDED(rv))
        *aType |= m_dwType;
    return rv;
}

// Options are not kept at this layer; before a transport is attached, or after it is released,
// setting one fails.
int CPkgSender::SetOption(DWORD aCommand, LPVOID aArg)
{
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    return m_pITransport->SetOption(aCommand, aArg);
}

int CPkgSender::GetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    if (aCommand == KW_OPT_TRANSPORT_TYPE)
        return GetType_i(static_cast<DWORD*>(aArg));
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    return m_pITransport->GetOption(aCommand, aArg);
}

// ---- CLenPkgConn --------------------------------------------------------------------------------------------

CLenPkgConn::CLenPkgConn()
    : m_pUnsentFrame(NULL), m_Reader([this](CKwMessageBlock& aPayload) { OnFrame_i(aPayload); }), m_pRecvPara(NULL)
{
    m_dwType = KW_CN_TYPE_LEN_PKG;
}

CLenPkgConn::~CLenPkgConn()
{
    m_Timer.Cancel();
    if (m_pUnsentFrame)
        m_pUnsentFrame->DestroyChained();
    m_pUnsentFrame = NULL;
    m_Reader.Reset();
}

// Sends the length and the message as one chain. A 100-byte message makes a 104-byte frame; if the
// transport takes 30, the other 74 are kept in m_pUnsentFrame and the caller gets KW_OK with the
// whole message consumed.
int CLenPkgConn::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    if (m_wStatus != KW_CN_STATUS_CONNECTED) {
        KW_WARNING_TRACE_THIS("CLenPkgConn::SendData KW_ERROR_NOT_AVAILABLE, m_wStatus=" << m_wStatus);
        return KW_ERROR_NOT_AVAILABLE;
    }
    // Checked before aData is touched. A new length written now would fall inside the unfinished
    // frame, and the peer would lose the frame boundaries for good.
    if (m_pUnsentFrame)
        return KW_ERROR_PARTIAL_DATA;
    DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0) {
        KwAssertFailed(__FILE__, __LINE__, "dwDataLen > 0");
        return KW_OK;
    }
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    CKwMessageBlock mbLen(4);
    CKwByteStream os(mbLen);
    os << dwLen;
    CKwMessageBlock* pBody = aData.DuplicateChained();
    if (!pBody)
        return KW_ERROR_OUT_OF_MEMORY;
    mbLen.Append(pBody);
    int rv = m_pITransport->SendData(mbLen);
    if (rv != KW_OK) {
        KW_WARNING_TRACE_THIS("CLenPkgConn::SendData, len=" << dwLen);
        // mbLen ends with this call, so whatever it still holds has to be duplicated to outlive
        // it.
        if (mbLen.GetChainedLength() > 0)
            m_pUnsentFrame = mbLen.DuplicateChained();
    }
    // Gives back the duplicate made above; the unsent rest has its own.
    pBody->DestroyChained();
    aData.AdvanceChainedReadPtr(dwLen);
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    return KW_OK;
}

// Returns KW_OK when nothing is left to send. On failure the frame stays, already shortened by
// what the transport took, so the next attempt goes on at the right byte.
int CLenPkgConn::SendData_i()
{
    if (!m_pUnsentFrame || m_pUnsentFrame->GetChainedLength() == 0) {
        if (m_pUnsentFrame)
            m_pUnsentFrame->DestroyChained();
        m_pUnsentFrame = NULL;
        return KW_OK;
    }
    if (!m_pITransport)
        return KW_ERROR_NOT_AVAILABLE;
    int rv = m_pITransport->SendData(*m_pUnsentFrame);
    if (rv != KW_OK) {
        KW_WARNING_TRACE_THIS("CLenPkgConn::SendData_i, len=" << m_pUnsentFrame->GetChainedLength());
        return rv;
    }
    m_pUnsentFrame->DestroyChained();
    m_pUnsentFrame = NULL;
    return KW_OK;
}

void CLenPkgConn::OnFrame_i(CKwMessageBlock& aPayload)
{
    // Checked for each frame, because one arrival can hold several: if the user disconnects while
    // handling the first, the others are dropped.
    if (m_wStatus == KW_CN_STATUS_NOT_CONNECTED || !m_pITransportSink)
        return;
    m_pITransportSink->OnReceive(aPayload, this, m_pRecvPara);
}

void CLenPkgConn::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    // The reader's callback carries only the payload, so the parameter is passed to OnFrame_i
    // through this member. It belongs to the caller and is cleared as soon as Feed returns.
    m_pRecvPara = aPara;
    CKwCnFrameReader::EResult res = m_Reader.Feed(aData);
    m_pRecvPara = NULL;
    // After a refused length nothing marks where the next frame starts, so the connection is ended
    // as if the transport had failed, and the user gets OnDisconnect.
    if (res == CKwCnFrameReader::READ_TOO_LONG || res == CKwCnFrameReader::READ_FAILED) {
        KW_ERROR_TRACE_THIS("CLenPkgConn::OnReceive, frame refused. len="
                            << m_Reader.GetPayloadLength() << " max=" << KwCnMaxMessageLength() << " res=" << (int)res);
        m_Reader.Reset();
        OnDisconnect(KW_ERROR_NOT_AVAILABLE, aTrptId);
    }
}

void CLenPkgConn::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    KW_INFO_TRACE_THIS("CLenPkgConn::OnSend");
    SetStatus(KW_CN_STATUS_CONNECTED);
    // Logged inside; a frame not taken stays unsent for the next OnSend.
    (void)SendData_i();
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, aPara);
}

void CLenPkgConn::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_INFO_TRACE_THIS("CLenPkgConn::OnDisconnect reason = " << aReason << " transport = " << (const void*)aTrptId);
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    DisconnectLower_i(KW_ERROR_NETWORK_ABORTED);
    {
        // SetOption and GetOption use the transport under this mutex, so it may be released only
        // while they are outside. The lock ends before the user is called.
        CKwMutexGuard guard(m_Mutex);
        ReleaseLower_i();
    }
    IKwTransportSink* pSink = m_pITransportSink;
    m_pITransportSink = NULL;
    if (pSink)
        pSink->OnDisconnect(aReason, this);
}

// Unlike the base class, this releases the transport at once and returns KW_OK whatever the lower
// Disconnect reports. A second call finds no transport and does nothing more.
int CLenPkgConn::Disconnect(int aReason)
{
    m_pITransportSink = NULL;
    SetStatus(KW_CN_STATUS_NOT_CONNECTED);
    if (m_pITransport) {
        m_pITransport->Disconnect(aReason);
        CKwMutexGuard guard(m_Mutex);
        ReleaseLower_i();
    }
    return KW_OK;
}

void CLenPkgConn::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    KW_INFO_TRACE("CLenPkgConn::OnConnectIndication(), m_pITransport = " << (const void*)m_pITransport
                                                                         << ", aTrpt = " << (const void*)aTrpt);
    OnConnectIndication_i(aReason, aTrpt);
}

int CLenPkgConn::SetOption(DWORD aCommand, LPVOID aArg)
{
    // Held for the whole forwarded call, so that Disconnect or OnDisconnect cannot release the
    // transport between the base class's NULL check and its use.
    CKwMutexGuard guard(m_Mutex);
    return CPkgSender::SetOption(aCommand, aArg);
}

int CLenPkgConn::GetOption(DWORD aCommand, LPVOID aArg)
{
    // Also covers the type query, which reads the transport pointer in GetType_i.
    CKwMutexGuard guard(m_Mutex);
    return CPkgSender::GetOption(aCommand, aArg);
}
