#include "KwIMConnProvider.h"

#include "KwConnectionManager.h"
#include "KwDebug.h"
#include "KwIMConnection.h"
#include "KwIMConnector.h"
#include "KwIMSelector.h"
#include "KwLog.h"
#include "KwUtilTemplates.h"
#include "KwUtils.h"

namespace {

constexpr LONGLONG kPendingMs = 30000;
constexpr WORD kFallbackFirst = 1024;
constexpr WORD kFallbackLast = 1499;
constexpr WORD kDataFirst = 5257;
constexpr WORD kDataLast = 49999;

} // namespace

// The interfaces' own members do nothing but set the interface up.
IConnProviderSink::IConnProviderSink() {}
IConnProviderSink::IConnProviderSink(const IConnProviderSink&) {}
IConnProviderSink& IConnProviderSink::operator=(const IConnProviderSink&)
{
    return *this;
}
IConnProviderSink::~IConnProviderSink() {}
IConnectionSink::IConnectionSink() {}
IConnectionSink::IConnectionSink(const IConnectionSink&) {}
IConnectionSink& IConnectionSink::operator=(const IConnectionSink&)
{
    return *this;
}
IConnectionSink::~IConnectionSink() {}
IConnection::IConnection() {}
IConnection::IConnection(const IConnection&) {}
IConnection& IConnection::operator=(const IConnection&)
{
    return *this;
}
IConnection::~IConnection() {}
IConnProvider::IConnProvider() {}
IConnProvider::IConnProvider(const IConnProvider&) {}
IConnProvider& IConnProvider::operator=(const IConnProvider&)
{
    return *this;
}
IConnProvider::~IConnProvider() {}

IConnProvider* IConnProvider::Instance()
{
    return CKwSingletonT<CKwIMConnProvider>::Instance();
}

CKwIMConnProvider::CKwIMConnProvider()
    : m_pOptionSinks{NULL, NULL, NULL}, m_pMainListener(NULL), m_p443Listener(NULL), m_p80Listener(NULL),
      m_pDataTcpListener(NULL), m_pDataUdpListener(NULL), m_pDataRudpListener(NULL), m_bLocalIPKnown(FALSE)
{
    StartCheckTimer();
}

CKwIMConnProvider::~CKwIMConnProvider()
{
    KW_INFO_TRACE("CKwIMConnProvider::~CKwIMConnProvider enter");
    Destroy();
    KW_INFO_TRACE("CKwIMConnProvider::~CKwIMConnProvider exit");
}

int CKwIMConnProvider::StartCheckTimer()
{
    CKwTimeValue interval(5, 0);
    m_CheckTimer.Schedule(this, interval, 0);
    return KW_OK;
}

void CKwIMConnProvider::StopListener(IKwAcceptor*& aAcceptor, const char* aText)
{
    if (!aAcceptor)
        return;
    KW_INFO_TRACE(aText);
    aAcceptor->StopListen(0);
    aAcceptor->ReleaseReference();
    aAcceptor = NULL;
}

int CKwIMConnProvider::Destroy()
{
    m_CheckTimer.Cancel();
    while (!m_Connectors.empty()) {
        CKwIMConnector* pConnector = m_Connectors.front();
        m_Connectors.pop_front();
        pConnector->Cancel();
        pConnector->ReleaseReference();
    }
    while (!m_Pending.empty()) {
        CKwIMConnection* pConn = m_Pending.front().m_pConn;
        m_Pending.pop_front();
        pConn->Disconnect(0);
        pConn->ReleaseReference();
    }
    StopListener(m_pMainListener, "CKwIMConnProvider::Destroy, stop tcp");
    StopListener(m_p443Listener, "CKwIMConnProvider::Destroy, stop tcp443");
    StopListener(m_p80Listener, "CKwIMConnProvider::Destroy, stop tcp80");
    StopListener(m_pDataUdpListener, "CKwIMConnProvider::Destroy, stop data udp");
    StopListener(m_pDataTcpListener, "CKwIMConnProvider::Destroy, stop data tcp");
    StopListener(m_pDataRudpListener, "CKwIMConnProvider::Destroy, stop data rudp");
    return KW_OK;
}

int CKwIMConnProvider::CreateListener(DWORD aWord, IKwAcceptor*& aAcceptor)
{
    aAcceptor = NULL;
    return CKwConnectionManager::Instance()->CreateConnectionServer(aWord, aAcceptor);
}

int CKwIMConnProvider::ListenOnPorts(IKwAcceptor* aAcceptor, const CKwString& aIP, WORD aFirst, WORD aLast,
                                     CKwInetAddr& aBound)
{
    int rv = KW_ERROR_FAILURE;
    for (DWORD port = aFirst; port <= aLast; ++port) {
        CKwInetAddr addr(aIP.c_str(), (WORD)port);
        rv = aAcceptor->StartListen(this, addr);
        if (KW_SUCCEEDED(rv)) {
            aBound = addr;
            return KW_OK;
        }
    }
    return rv;
}

int CKwIMConnProvider::Listen(TransportAddress& aAddr)
{
    if (m_pMainListener)
        return KW_OK;
    const BOOL bHaveAddr = !aAddr.strIP.empty();
    if (!bHaveAddr && !m_bLocalIPKnown)
        return KW_ERROR_NOT_CONNECTED;

    int ret = CreateListener(KW_IM_WORD_PKG_LISTEN, m_pMainListener);
    if (KW_FAILED(ret)) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SUCCEEDED(ret)");
        m_pMainListener = NULL;
        return ret;
    }

    int rv = KW_ERROR_FAILURE;
    if (bHaveAddr) {
        CKwInetAddr addr(aAddr.strIP.c_str(), aAddr.nPort);
        m_MainListenAddr = addr;
        rv = m_pMainListener->StartListen(this, addr);
        if (KW_SUCCEEDED(rv))
            return KW_OK;
        if (m_bLocalIPKnown) {
            rv = ListenOnPorts(m_pMainListener, aAddr.strIP, kFallbackFirst, kFallbackLast, m_MainListenAddr);
            if (KW_SUCCEEDED(rv))
                return KW_OK;
        }
    } else {
        // The extra listeners on the well-known ports; the result depends on the main listener alone.
        ret = CreateListener(KW_IM_WORD_PKG_LISTEN, m_p443Listener);
        KW_ASSERTE(KW_SUCCEEDED(ret));
        if (m_p443Listener && KW_FAILED(m_p443Listener->StartListen(this, CKwInetAddr(m_strLocalIP.c_str(), 443)))) {
            m_p443Listener->ReleaseReference();
            m_p443Listener = NULL;
        }
        ret = CreateListener(KW_IM_WORD_PKG_LISTEN, m_p80Listener);
        KW_ASSERTE(KW_SUCCEEDED(ret));
        if (m_p80Listener && KW_FAILED(m_p80Listener->StartListen(this, CKwInetAddr(m_strLocalIP.c_str(), 80)))) {
            m_p80Listener->ReleaseReference();
            m_p80Listener = NULL;
        }
        rv = ListenOnPorts(m_pMainListener, m_strLocalIP, kFallbackFirst, kFallbackLast, m_MainListenAddr);
        if (KW_SUCCEEDED(rv))
            return KW_OK;
    }
    m_pMainListener->ReleaseReference();
    m_pMainListener = NULL;
    return rv;
}

int CKwIMConnProvider::ListenData(TransportAddress& aAddr)
{
    const BOOL bHaveAddr = !aAddr.strIP.empty();
    IKwAcceptor** ppListener = NULL;
    DWORD dwWord = 0;
    if (aAddr.nTransportType == TRANSPORT_TYPE_UDP) {
        if (!bHaveAddr && m_pDataUdpListener)
            return KW_OK;
        ppListener = &m_pDataUdpListener;
        dwWord = KW_IM_WORD_PKG_UDP;
    } else if (aAddr.nTransportType == TRANSPORT_TYPE_RUDP && bHaveAddr) {
        ppListener = &m_pDataRudpListener;
        dwWord = KW_IM_WORD_RUDP;
    } else {
        if (!bHaveAddr)
            return KW_ERROR_INVALID_ARG;
        ppListener = &m_pDataTcpListener;
        dwWord = KW_IM_WORD_PKG_TCP;
    }

    IKwAcceptor* pAccept = *ppListener;
    const BOOL bCreated = pAccept == NULL;
    if (bCreated) {
        int rv = CreateListener(dwWord, pAccept);
        if (KW_FAILED(rv))
            return rv;
        KW_ASSERTE_RETURN(pAccept, KW_ERROR_FAILURE);
    }

    int rv = KW_ERROR_FAILURE;
    if (bHaveAddr) {
        m_DataListenAddr = CKwInetAddr(aAddr.strIP.c_str(), aAddr.nPort);
        rv = pAccept->StartListen(this, m_DataListenAddr);
    } else {
        rv = ListenOnPorts(pAccept, m_strLocalIP, kDataFirst, kDataLast, m_DataListenAddr);
    }
    if (KW_SUCCEEDED(rv)) {
        *ppListener = pAccept;
        return KW_OK;
    }
    if (bCreated)
        pAccept->ReleaseReference();
    return rv;
}

int CKwIMConnProvider::SetOption(DWORD aType, DWORD_PTR aValue)
{
    if (aType < CONN_PROVIDER_OPT_SINK_1 || aType > CONN_PROVIDER_OPT_SINK_3)
        return KW_ERROR_NOT_IMPLEMENTED;
    m_pOptionSinks[aType - 1] = reinterpret_cast<IConnProviderSink*>(aValue);
    return KW_OK;
}

int CKwIMConnProvider::GetOption(BOOL aMain, TransportAddress& aAddr)
{
    const CKwInetAddr& addr = aMain ? m_MainListenAddr : m_DataListenAddr;
    aAddr.strIP = addr.GetIpDisplayName();
    aAddr.nPort = addr.GetPort();
    aAddr.nTransportType = aMain ? TRANSPORT_TYPE_TCP : TRANSPORT_TYPE_UDP;
    return KW_OK;
}

int CKwIMConnProvider::Connect(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType,
                               CKwTimeValue* aTimeout, BOOL aAllAtOnce)
{
    KW_INFO_TRACE("CKwIMConnProvider::Connect, addr number=" << aCount << ", bSync" << aAllAtOnce << ", nEventType="
                                                             << aEventType << ", pSink=" << (const void*)aSink);
    return Connect_i(aSink, aCount, aAddrs, aEventType, aTimeout, aAllAtOnce, TRUE);
}

int CKwIMConnProvider::Connect(IConnProviderSink* aSink, CKwInetAddr& aAddr, int aEventType, CKwTimeValue* aTimeout)
{
    KW_INFO_TRACE("CKwIMConnProvider::Connect, addr=" << aAddr.GetIpDisplayName() << ", pSink=" << (const void*)aSink);
    const int nEventType = aEventType;
    KW_ASSERTE_RETURN(EVENT_TYPE_RUDP != nEventType, KW_ERROR_NOT_IMPLEMENTED);
    TransportAddress addr(aAddr.GetIpDisplayName(), aAddr.GetPort(), TRANSPORT_TYPE_TCP);
    return Connect(aSink, 1, &addr, aEventType, aTimeout, FALSE);
}

int CKwIMConnProvider::Connect(IConnProviderSink* aSink, TransportAddress& aAddr, int aEventType,
                               CKwTimeValue* aTimeout)
{
    KW_INFO_TRACE("CKwIMConnProvider::Connect, pSink=" << (const void*)aSink);
    const int nEventType = aEventType;
    KW_ASSERTE_RETURN(EVENT_TYPE_RUDP != nEventType, KW_ERROR_NOT_IMPLEMENTED);
    TransportAddress addr = aAddr;
    addr.nTransportType = TRANSPORT_TYPE_TCP;
    return Connect(aSink, 1, &addr, aEventType, aTimeout, FALSE);
}

int CKwIMConnProvider::ConnectRudp(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, void* aUnused)
{
    (void)aUnused;
    KW_INFO_TRACE("CKwIMConnProvider::ConnectRudp, addr number=" << aCount << ", pSink=" << (const void*)aSink);
    const DWORD dwNumber = aCount;
    KW_ASSERTE_RETURN(0 != dwNumber, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(aAddrs, KW_ERROR_INVALID_ARG);
    for (DWORD i = 0; i < aCount; ++i)
        aAddrs[i].nTransportType = TRANSPORT_TYPE_RUDP;
    CKwTimeValue timeout(2, 0);
    return Connect_i(aSink, aCount, aAddrs, EVENT_TYPE_RUDP, &timeout, FALSE, TRUE);
}

int CKwIMConnProvider::ConnectData(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType)
{
    KW_INFO_TRACE("CKwIMConnProvider::ConnectData, addr number=" << aCount << ", nEventType=" << aEventType
                                                                 << ", pSink=" << (const void*)aSink);
    const int nEventType = aEventType;
    KW_ASSERTE_RETURN(EVENT_TYPE_RUDP != nEventType, KW_ERROR_NOT_IMPLEMENTED);
    CKwTimeValue timeout((long)aCount + 5, 0);
    return Connect_i(aSink, aCount, aAddrs, aEventType, &timeout, FALSE, FALSE);
}

int CKwIMConnProvider::Connect_i(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType,
                                 CKwTimeValue* aTimeout, BOOL aAllAtOnce, BOOL aReliable)
{
    const DWORD dwNumber = aCount;
    KW_ASSERTE_RETURN(0 != dwNumber, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(aAddrs, KW_ERROR_INVALID_ARG);

    IKwDetectionConnector* pDetection = NULL;
    int rv = CKwConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection);
    if (KW_FAILED(rv))
        return rv;

    CKwTimeValue candidateTimeout(3, 0);
    int nUsable = 0;
    int nAdded = 0;
    int nLastAddError = KW_ERROR_INVALID_ARG;
    auto add = [&](DWORD aWord, const TransportAddress& aAddr) {
        int ret = pDetection->AddConnection(aWord, CKwInetAddr(aAddr.strIP.c_str(), aAddr.nPort), &candidateTimeout);
        if (KW_SUCCEEDED(ret))
            ++nAdded;
        else
            nLastAddError = ret;
    };
    for (DWORD i = 0; i < aCount; ++i) {
        const TransportAddress& addr = aAddrs[i];
        switch (addr.nTransportType) {
        case TRANSPORT_TYPE_UDP:
            ++nUsable;
            add(KW_IM_WORD_PKG_UDP, addr);
            break;
        case TRANSPORT_TYPE_TCP:
            ++nUsable;
            if (!aReliable || aEventType == 3) {
                add(KW_IM_WORD_PKG_TCP, addr);
                add(KW_IM_WORD_PKG_PROXY, addr);
            } else {
                if (aEventType == 0)
                    KW_INFO_TRACE_THIS("CKwIMConnProvider::Connect_i, ymq use reliable tcp.");
                else
                    KW_INFO_TRACE_THIS("CKwIMConnProvider::Connect_i, use reliable tcp.");
                add(KW_IM_WORD_RLB_TCP, addr);
                add(KW_IM_WORD_RLB_PROXY, addr);
            }
            break;
        case TRANSPORT_TYPE_RUDP:
            ++nUsable;
            add(KW_IM_WORD_RUDP, addr);
            break;
        default:
            KW_INFO_TRACE("CKwIMConnProvider::Connect, WRONG CONNECTION type");
            break;
        }
    }
    // Without a single candidate the detection connector would never report: the caller hears it now instead.
    if (nAdded == 0) {
        pDetection->ReleaseReference();
        if (nUsable == 0)
            KW_WARNING_TRACE_THIS(
                "CKwIMConnProvider::Connect_i, no address of a usable transport type. count=" << aCount);
        return nUsable == 0 ? KW_ERROR_INVALID_ARG : nLastAddError;
    }

    const TransportAddress& last = aAddrs[aCount - 1];
    CKwIMConnector* pConnector = new (std::nothrow)
        CKwIMConnector(this, pDetection, aSink, aEventType, CKwInetAddr(last.strIP.c_str(), last.nPort));
    pDetection->ReleaseReference();
    if (!pConnector)
        return KW_ERROR_OUT_OF_MEMORY;
    pConnector->AddReference();
    m_Connectors.push_back(pConnector);
    pDetection->AsycConnectAll(pConnector, aTimeout, aAllAtOnce ? 0 : 1, NULL);
    return KW_OK;
}

int CKwIMConnProvider::CancelConnect(CKwInetAddr& aAddr, IConnProviderSink* aSink, BOOL aByIPText)
{
    KW_INFO_TRACE("CKwIMConnProvider::CancelConnect, ADDR=" << aAddr.GetIpDisplayName()
                                                            << ", pSink=" << (const void*)aSink);
    for (auto it = m_Connectors.begin(); it != m_Connectors.end(); ++it) {
        CKwIMConnector* pConnector = *it;
        if (pConnector->GetSink() != aSink)
            continue;
        const BOOL bSame = aByIPText ? pConnector->GetAddress().GetIpDisplayName() == aAddr.GetIpDisplayName()
                                     : pConnector->GetAddress() == aAddr;
        if (!bSame)
            continue;
        m_Connectors.erase(it);
        pConnector->Cancel();
        pConnector->ReleaseReference();
        return KW_OK;
    }
    KW_WARNING_TRACE("CKwIMConnProvider::CancelConnect, ADDR=" << aAddr.GetIpDisplayName()
                                                               << ",pSink=" << (const void*)aSink
                                                               << ",connectors=" << (DWORD)m_Connectors.size());
    return KW_ERROR_NOT_FOUND;
}

int CKwIMConnProvider::CancelAllConnect(IConnProviderSink* aSink)
{
    for (auto it = m_Connectors.begin(); it != m_Connectors.end();) {
        CKwIMConnector* pConnector = *it;
        if (pConnector->GetSink() != aSink) {
            ++it;
            continue;
        }
        it = m_Connectors.erase(it);
        pConnector->Cancel();
        pConnector->ReleaseReference();
    }
    return KW_OK;
}

void CKwIMConnProvider::SetLocalIP(const CKwString& aIP)
{
    m_strLocalIP = aIP;
    m_bLocalIPKnown = TRUE;
}

void CKwIMConnProvider::RemoveConnector(CKwIMConnector* aConnector)
{
    for (auto it = m_Connectors.begin(); it != m_Connectors.end(); ++it) {
        if (*it == aConnector) {
            m_Connectors.erase(it);
            aConnector->ReleaseReference();
            return;
        }
    }
}

void CKwIMConnProvider::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    KW_ASSERTE_RETURN_VOID(KW_SUCCEEDED(aReason));
    KW_ASSERTE_RETURN_VOID(aTrpt);
    CKwIMConnection* pConn = new (std::nothrow) CKwIMConnection(aTrpt);
    KW_ASSERTE_RETURN_VOID(pConn);
    pConn->AddReference();
    DWORD dwType = 0;
    aTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
    if (dwType & 0x2) {
        // Datagram connections carry no selector: they are the first option sink's.
        if (m_pOptionSinks[0])
            m_pOptionSinks[0]->OnConnectionReady(KW_OK, pConn, NULL);
        pConn->ReleaseReference();
        return;
    }
    pConn->SetSink(this);
    m_Pending.push_back({pConn, GetTickCountEx()});
}

void CKwIMConnProvider::ReleasePending(std::list<CPending>::iterator aIt)
{
    CKwIMConnection* pConn = aIt->m_pConn;
    m_Pending.erase(aIt);
    pConn->ReleaseReference();
}

void CKwIMConnProvider::OnReceiveData(CKwMessageBlock& aData, IConnection* aConn)
{
    const int nSelector = KwIMReadSelector(aData);
    if (nSelector >= 1 && nSelector <= 3) {
        // A sink that wants the connection sets itself; until then nothing more comes here.
        aConn->SetSink(NULL);
        if (m_pOptionSinks[nSelector - 1])
            m_pOptionSinks[nSelector - 1]->OnConnectionReady(KW_OK, aConn, NULL);
    } else {
        KW_ERROR_TRACE_THIS("CKwIMConnProvider::OnReceiveData, no selector, connection dropped. selector="
                            << nSelector << " len=" << aData.GetChainedLength() << " conn=" << (const void*)aConn);
    }
    OnDisconnect(0, aConn);
}

void CKwIMConnProvider::OnDisconnect(int aReason, IConnection* aConn)
{
    (void)aReason;
    for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it) {
        if (static_cast<IConnection*>(it->m_pConn) == aConn) {
            ReleasePending(it);
            return;
        }
    }
}

void CKwIMConnProvider::OnSend(IConnection* aConn)
{
    (void)aConn;
    // The provider never sends on a pending connection.
    KW_ASSERTE(FALSE);
}

void CKwIMConnProvider::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    const LONGLONG now = GetTickCountEx();
    while (!m_Pending.empty()) {
        const LONGLONG age = now - m_Pending.front().m_llCreated;
        if (age <= kPendingMs)
            break;
        ReleasePending(m_Pending.begin());
    }
}
