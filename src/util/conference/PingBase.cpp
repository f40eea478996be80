/*
 * Runs the controller ping as a state machine driven by callbacks. Ping starts a connect,
 * OnConnectionReady has the subclass send its request, and OnReceiveData passes the decoded answer
 * to the subclass. Failed connects, lost connections, timeouts and undecodable answers lead back
 * to Ping, which has already moved m_index on. m_pingTimer covers the pauses between attempts and
 * m_requestTimer the wait for an answer. StartPing resets the counters and begins the walk.
 */
#include "PingBase.h"

#include "ConfSessError.h"
#include "KwLog.h"

CPingBase::CPingBase(const CKwString& aClusterID, WORD aNumber, const CKwString* aControllers)
    : m_clusterID(aClusterID), m_index(0), m_PingStatus(PING_STATUS_IDLE), m_rounds(2), m_connFailures(0),
      m_kwPing(CONF_ERROR_SERVER_NETWORK)
{
    KW_INFO_TRACE_THIS("CPingBase::CPingBase, clusterid=" << m_clusterID);
    CKwString all;
    // A null array or a zero count leaves the list empty, and StartPing then returns a failure
    // without connecting.
    for (WORD i = 0; aControllers && i < aNumber; ++i) {
        const CKwString& text = aControllers[i];
        if (text.empty()) {
            continue;
        }
        all += text;
        CKwString hostPort = text;
        const size_t pos = hostPort.find("tcp://");
        if (pos != CKwString::npos) {
            hostPort = hostPort.substr(pos + 6);
        }
        CKwInetAddr addr;
        addr.Set(hostPort.c_str());
        m_serverlists.push_back(addr);
    }
    KW_INFO_TRACE_THIS("CPingBase::CPingBase, controllers: size=" << static_cast<unsigned>(m_serverlists.size()) << ","
                                                                  << all);
}

CPingBase::~CPingBase()
{
    KW_INFO_TRACE_THIS("CPingBase::~CPingBase,");
    m_pingTimer.Cancel();
    m_requestTimer.Cancel();
    // The provider still has this object as the sink of the pending connect, so the connect is
    // cancelled with the same address and sink.
    if (m_PingStatus == PING_STATUS_CONNECTING) {
        IConnProvider* pProvider = IConnProvider::Instance();
        if (pProvider) {
            pProvider->CancelConnect(m_curAddr, this, FALSE);
        }
    } else if (m_PingStatus == PING_STATUS_REQUESTING) {
        DropConnection();
    }
    // A connection that outlives the request must not call back into a freed sink.
    DropConnection();
}

void CPingBase::DropConnection()
{
    if (m_pingConn.Get()) {
        // The sink is cleared before the disconnect, so closing the connection from this side does
        // not come back through OnDisconnect and start another Ping.
        m_pingConn->SetSink(NULL);
        m_pingConn->Disconnect(0);
        m_pingConn = NULL;
    }
}

int CPingBase::StartPing()
{
    KW_INFO_TRACE_THIS("CPingBase::StartPing, m_serverlists.size=" << static_cast<unsigned>(m_serverlists.size()));
    if (m_serverlists.empty()) {
        return KW_ERROR_FAILURE;
    }
    m_rounds = 2;
    m_connFailures = 0;
    m_kwPing = CONF_ERROR_SERVER_NETWORK;
    m_index = 0;
    m_PingStatus = PING_STATUS_IDLE;
    return Ping();
}

int CPingBase::Ping()
{
    // The end of the list closes a pass. The first pass lowers m_rounds from 2 to 1 and the timer
    // starts the second; that one lowers it to 0, and the timer then reports the failure instead
    // of connecting.
    if (m_index >= m_serverlists.size()) {
        --m_rounds;
        m_pingTimer.Schedule(this, CKwTimeValue(2, 0), 1);
        m_index = 0;
        m_PingStatus = PING_STATUS_IDLE;
        return KW_OK;
    }
    m_curAddr = m_serverlists[m_index];
    // The index moves on before the connect, so whatever goes wrong later, the next Ping takes the
    // following address. m_curAddr keeps the one in use, which the destructor needs for
    // cancelling.
    ++m_index;
    m_PingStatus = PING_STATUS_CONNECTING;
    IConnProvider* pProvider = IConnProvider::Instance();
    KW_ASSERTE_RETURN(pProvider, KW_ERROR_NULL_POINTER);
    CKwTimeValue timeout(60, 0);
    return pProvider->Connect(this, m_curAddr, 2, &timeout);
}

void CPingBase::OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* aPeer)
{
    KW_INFO_TRACE_THIS("CPingBase::OnConnectionReady, nResult="
                       << aResult << ", IP:Port=" << (aPeer ? aPeer->GetIpDisplayName() : CKwString()) << ":"
                       << (aPeer ? aPeer->GetPort() : 0));
    if (aResult != KW_OK) {
        ++m_connFailures;
        m_PingStatus = PING_STATUS_IDLE;
        // The first failure in a row goes on to the next address at once; the second clears the
        // count and waits ten seconds. Four dead controllers are thus tried as two, a pause, then
        // two.
        if (m_connFailures < 2) {
            KW_INFO_TRACE_THIS("CPingBase::OnConnectionReady, Start To Ping");
            Ping();
        } else {
            m_connFailures = 0;
            KW_INFO_TRACE_THIS("CPingBase::OnConnectionReady, Set Timer reping");
            m_pingTimer.Schedule(this, CKwTimeValue(10, 0), 1);
        }
        return;
    }
    m_connFailures = 0;
    KW_ASSERTE_RETURN_VOID(aConn);
    m_pingConn = aConn;
    aConn->SetSink(this);
    PingRequest();
    m_requestTimer.Schedule(this, CKwTimeValue(8, 0), 1);
    m_PingStatus = PING_STATUS_REQUESTING;
}

void CPingBase::OnTimer(CKwTimerWrapper* aId)
{
    if (aId == &m_requestTimer) {
        m_requestTimer.Cancel();
        KW_INFO_TRACE_THIS("CPingBase::OnTimer, ping requst no response timeout! reping...");
        // The silent connection goes first, so a late answer cannot reach the request that
        // follows.
        DropConnection();
        m_PingStatus = PING_STATUS_IDLE;
        Ping();
        return;
    }
    if (aId == &m_pingTimer) {
        if (m_rounds <= 0) {
            KW_INFO_TRACE_THIS("CPingBase::OnTimer, retry ping controller 3 time, stop ping.");
            m_PingStatus = PING_STATUS_STOPPED;
            m_pingTimer.Cancel();
            // The subclass may give up its reference inside OnPingFailed; this one keeps the
            // object alive until the call returns.
            CKwAutoPtr<CPingBase> hold(this);
            OnPingFailed();
            return;
        }
        Ping();
    }
}

void CPingBase::OnReceiveData(CKwMessageBlock& aData, IConnection* /*aConn*/)
{
    KW_INFO_TRACE_THIS("CPingBase::OnReceiveData");
    CKwAutoPtr<CPingBase> hold(this);
    // An answer counts only while a request is out; data in another state is not decoded.
    KW_ASSERTE_RETURN_VOID(m_PingStatus == PING_STATUS_REQUESTING);
    CGcClientPduBase* pdu = NULL;
    int ret = CGcClientPduDecoder::DecodePdu(aData, pdu);
    if (ret != KW_OK) {
        // An undecodable answer ends this controller's turn: the next one is tried, so the ping never stalls.
        KwAssertFailed(__FILE__, __LINE__, "KW_SUCCEEDED(ret)");
        m_requestTimer.Cancel();
        DropConnection();
        m_PingStatus = PING_STATUS_IDLE;
        Ping();
        return;
    }
    m_requestTimer.Cancel();
    KW_INFO_TRACE_THIS("CPingBase::OnReceiveData, Inter CPing::OnReceiveData");
    // The answer ends this connection: drop it first, so a new ping that the handler starts finds no old one.
    CKwAutoPtr<IConnection> conn(m_pingConn);
    m_pingConn = NULL;
    if (conn.Get()) {
        conn->SetSink(NULL);
    }
    OnReceiveData(pdu);
    KW_INFO_TRACE_THIS("CPingBase::OnReceiveData, Disconnect After Receiving Data");
    // The local reference kept the connection alive through the handler, even if that started a
    // new ping and filled m_pingConn again.
    if (conn.Get()) {
        conn->Disconnect(0);
    }
    // The reference is given back here, so a handler that wants the PDU for longer has to take its
    // own.
    pdu->ReleaseReference();
}

void CPingBase::OnDisconnect(int aReason, IConnection* /*aConn*/)
{
    KW_INFO_TRACE_THIS("CPingBase::OnDisconnect, Reason:" << aReason);
    if (m_pingConn.Get()) {
        m_pingConn->SetSink(NULL);
    }
    m_pingConn = NULL;
    // A loss before the answer counts as a failed try. The timer is stopped first, or it would
    // later start a second Ping beside this one.
    if (m_PingStatus == PING_STATUS_REQUESTING) {
        m_requestTimer.Cancel();
        m_PingStatus = PING_STATUS_IDLE;
        Ping();
    }
}

void CPingBase::OnSend(IConnection* /*aConn*/)
{
    KwAssertFailed(__FILE__, __LINE__, "FALSE");
}
