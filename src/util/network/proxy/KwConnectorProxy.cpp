#include "internal/KwConnectorProxy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "http/KwChannelHttpClient.h"
#include "http/KwChannelManager.h"
#include "KwDebug.h"
#include "proxy/KwHttpProxyInfo.h"
#include "proxy/KwHttpProxyManager.h"
#include "http/KwHttpUrl.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwNetworkError.h"
#include "transport/KwTransportTcp.h"

namespace {

// The user id of the SOCKS 4 request.
const char kSocks4User[] = "zvq";

} // namespace

// ---- CKwConnectorProxyT

CKwConnectorProxyT::CKwConnectorProxyT(IKwReactor* aReactor, CKwConnectorWrapper& aOwner,
                                       IKwConnectionFactory& aFactory)
    : m_pReactor(aReactor), m_Owner(aOwner), m_HttpConnector(aReactor, *this, aFactory),
      m_SocksConnector(aReactor, *this), m_pProxyInfo(NULL), m_pManager(CKwHttpProxyManager::Instance()),
      m_bObserving(FALSE)
{}

CKwConnectorProxyT::~CKwConnectorProxyT()
{
    Close();
}

int CKwConnectorProxyT::Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal)
{
    if (&aAddrPeer != &m_addrPeer)
        m_addrPeer = aAddrPeer;
    KW_ASSERTE_RETURN(m_pManager, -1);
    const CKwString strHost = m_addrPeer.GetIpDisplayName();
    const WORD wPort = m_addrPeer.GetPort();
    for (;;) {
        if (m_pProxyInfo) {
            m_pProxyInfo->ReleaseReference();
            m_pProxyInfo = NULL;
        }
        int rv = m_pManager->GetProxyInfo(strHost, wPort, m_pProxyInfo);
        if (rv == 2) {
            m_pManager->AddObserver(this);
            m_bObserving = TRUE;
            return 0;
        }
        if (rv != 0) {
            KW_WARNING_TRACE_THIS("CKwConnectorProxyT::Connect, GetProxyInfo() none. addr=" << strHost
                                                                                            << " port=" << wPort);
            return -1;
        }
        if (!m_pProxyInfo) {
            KW_WARNING_TRACE_THIS("CKwConnectorProxyT::Connect, as a proxy connector, we don't support \"DIRECT\"!");
            return -1;
        }

        IKwConnectorInternal* pChild;
        CKwHttpProxyInfo::PROXY_TYPE type = m_pProxyInfo->GetProxyType();
        if (type == CKwHttpProxyInfo::SOCKS_PROXY || type == CKwHttpProxyInfo::SOCKS5_PROXY) {
            m_SocksConnector.SetProxyInfo(m_pProxyInfo);
            pChild = &m_SocksConnector;
        } else {
            m_HttpConnector.SetProxyInfo(m_pProxyInfo);
            pChild = &m_HttpConnector;
        }
        if (pChild->Connect(m_addrPeer, aAddrLocal) != -1)
            return 0;
        pChild->Close();
        if (m_pManager->RestartProxyInfo(strHost, wPort) == 0)
            return -1;
    }
}

int CKwConnectorProxyT::Close()
{
    if (m_pProxyInfo) {
        m_pProxyInfo->ReleaseReference();
        m_pProxyInfo = NULL;
    }
    m_HttpConnector.Close();
    m_SocksConnector.Close();
    if (m_bObserving) {
        m_bObserving = FALSE;
        m_pManager->RemoveObserver(this);
    }
    return 0;
}

void CKwConnectorProxyT::OnObserve(const char* aTopic, void* aData)
{
    (void)aTopic;
    (void)aData;
    m_bObserving = FALSE; // the manager removed it before telling
    if (Connect(m_addrPeer, NULL) != -1)
        return;
    Close();
    m_Owner.OnConnectIndication(KW_ERROR_NETWORK_PROXY_CONNECT_ERROR, NULL, this);
}

void CKwConnectorProxyT::RestartProxy()
{
    if (m_pManager)
        m_pManager->RestartProxyInfo(m_addrPeer.GetIpDisplayName(), m_addrPeer.GetPort());
}

int CKwConnectorProxyT::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwConnectorInternal* aId,
                                            const CKwString* aAhead)
{
    (void)aId;
    if (aReason == KW_OK && aTrpt) {
        HandOver(aTrpt, aAhead);
        return 0;
    }
    if (aReason == KW_OK)
        aReason = KW_ERROR_NETWORK_SOCKET_ERROR;
    Close();
    if (aReason != KW_ERROR_NETWORK_PROXY_REFUSED)
        RestartProxy();
    m_Owner.OnConnectIndication(aReason, NULL, this);
    return 0;
}

void CKwConnectorProxyT::HandOver(IKwTransport* aTrpt, const CKwString* aAhead)
{
    BOOL bAlive = FALSE;
    aTrpt->GetOption(KW_OPT_TRANSPORT_ALIVE, &bAlive);
    if (!bAlive) {
        KW_ERROR_TRACE_THIS("CKwConnectorProxyT::OnConnectIndication, transport isn't alive! err=" << errno);
        Close();
        m_Owner.OnConnectIndication(KW_ERROR_NETWORK_SOCKET_ERROR, NULL, this);
        return;
    }
    KW_HANDLE hSocket = KW_INVALID_HANDLE;
    aTrpt->GetOption(KW_OPT_TRANSPORT_FD, &hSocket);
    CKwTransportTcp* pNew = new (std::nothrow) CKwTransportTcp(m_pReactor);
    if (!pNew) {
        // The tunnel's transport still owns the socket and closes it.
        Close();
        m_Owner.OnConnectIndication(KW_ERROR_OUT_OF_MEMORY, NULL, this);
        return;
    }
    KW_HANDLE hNone = KW_INVALID_HANDLE;
    aTrpt->SetOption(KW_OPT_TRANSPORT_FD, &hNone);
    pNew->GetSocket().SetHandle(hSocket);
    pNew->SetOption(KW_OPT_TRANSPORT_PEER_ADDR, &m_addrPeer);
    if (aAhead && !aAhead->empty())
        pNew->SetReceivedAhead(*aAhead);
    m_Owner.OnConnectIndication(KW_OK, pNew, this);
}

// ---- CKwConnectorHttpProxyT

CKwConnectorHttpProxyT::CKwConnectorHttpProxyT(IKwReactor* aReactor, CKwConnectorProxyT& aOwner,
                                               IKwConnectionFactory& aFactory)
    : m_pReactor(aReactor), m_Owner(aOwner), m_pFactory(&aFactory), m_pChannel(NULL), m_pProxyInfo(NULL),
      m_bEstablished(FALSE)
{}

CKwConnectorHttpProxyT::~CKwConnectorHttpProxyT()
{
    Close();
}

void CKwConnectorHttpProxyT::SetProxyInfo(CKwHttpProxyInfo* aPi)
{
    if (aPi)
        aPi->AddReference();
    if (m_pProxyInfo)
        m_pProxyInfo->ReleaseReference();
    m_pProxyInfo = aPi;
}

CKwString CKwConnectorHttpProxyT::MakeUrlText(const CKwInetAddr& aAddrPeer)
{
    CKwString strUrl;
    strUrl.reserve(128);
    if (aAddrPeer.GetPort() == 443) {
        strUrl = "https://";
        strUrl += aAddrPeer.GetIpDisplayName();
    } else {
        strUrl = "http://";
        strUrl += aAddrPeer.GetIpDisplayName();
        char szPort[32];
        std::snprintf(szPort, sizeof(szPort), ":%d", (int)aAddrPeer.GetPort());
        strUrl += szPort;
    }
    return strUrl;
}

int CKwConnectorHttpProxyT::Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal)
{
    (void)aAddrLocal;
    KW_ASSERTE_RETURN(m_pProxyInfo, -1);
    m_addrPeer = aAddrPeer;
    CKwString strUrl = MakeUrlText(m_addrPeer);
    CKwHttpUrl* pUrl = NULL;
    if (KW_FAILED(CKwChannelManager::Instance()->CreateUrl(pUrl, strUrl))) {
        KW_ERROR_TRACE_THIS("CKwConnectorHttpProxyT::Connect, unknown URL=" << strUrl);
        return -1;
    }
    CKwChannelHttpClient* pChannel = new (std::nothrow) CKwChannelHttpClient(pUrl, m_pProxyInfo, *m_pFactory);
    pUrl->ReleaseReference();
    if (pChannel)
        pChannel->AddReference();
    if (m_pChannel) {
        m_pChannel->Disconnect(0);
        m_pChannel->ReleaseReference();
    }
    m_pChannel = pChannel;
    KW_ASSERTE_RETURN(m_pChannel, -1);

    m_pChannel->SetRequestMethod("Connect");
    if (m_pChannel->AsyncOpen(this) != KW_OK)
        return -1;
    return 0;
}

int CKwConnectorHttpProxyT::Close()
{
    m_HandOverTimer.Cancel();
    m_bEstablished = FALSE;
    m_strAhead.clear();
    if (m_pChannel) {
        CKwChannelHttpClient* pChannel = m_pChannel;
        m_pChannel = NULL;
        pChannel->Disconnect(0);
        pChannel->ReleaseReference();
    }
    if (m_pProxyInfo) {
        m_pProxyInfo->ReleaseReference();
        m_pProxyInfo = NULL;
    }
    return 0;
}

void CKwConnectorHttpProxyT::OnConnect(int aReason, IKwChannel* aChannelId)
{
    KW_INFO_TRACE_THIS("CKwConnectorHttpProxyT::OnConnect, rv=" << aReason << " channel=" << (const void*)aChannelId);
    int rv = aReason;
    if (rv == KW_OK && m_pChannel) {
        // An empty body: the channel sends the request head alone.
        CKwMessageBlock mbEmpty(0u);
        rv = m_pChannel->SendData(mbEmpty);
    }
    if (rv != KW_OK)
        OnDisconnect(rv, aChannelId);
}

void CKwConnectorHttpProxyT::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aPara;
    if (!m_pChannel || aTrptId != static_cast<IKwTransport*>(m_pChannel))
        return;
    int nStatus = 0;
    if (m_pChannel->GetResponseStatus(nStatus) != KW_OK)
        nStatus = 0;
    KW_INFO_TRACE_THIS("CKwConnectorHttpProxyT::OnReceive, len=" << aData.GetChainedLength() << " lState=" << nStatus);
    if (nStatus == 200) {
        m_strAhead += aData.FlattenChained();
        if (!m_bEstablished) {
            m_bEstablished = TRUE;
            m_HandOverTimer.Schedule(this, CKwTimeValue::s_tvZero, 1);
        }
        return;
    }
    KW_WARNING_TRACE_THIS("CKwConnectorHttpProxyT::OnReceive, content: \n" << aData.FlattenChained());
    OnDisconnect(nStatus >= 500 && nStatus <= 599 ? KW_ERROR_NETWORK_PROXY_REFUSED : KW_ERROR_FAILURE, aTrptId);
}

void CKwConnectorHttpProxyT::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    if (!m_bEstablished || !m_pChannel)
        return;
    CKwString strAhead;
    strAhead.swap(m_strAhead);
    m_bEstablished = FALSE;
    IKwTransport* pTrpt = NULL;
    CKwChannelHttpClient* pChannel = m_pChannel;
    m_pChannel = NULL;
    int rv = pChannel->GetTransport(pTrpt);
    pChannel->Disconnect(0);
    pChannel->ReleaseReference();
    if (rv != KW_OK || !pTrpt) {
        m_Owner.OnConnectIndication(KW_ERROR_NETWORK_SOCKET_ERROR, NULL, this);
        return;
    }
    m_Owner.OnConnectIndication(KW_OK, pTrpt, this, &strAhead);
    pTrpt->ReleaseReference();
}

void CKwConnectorHttpProxyT::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
}

void CKwConnectorHttpProxyT::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_WARNING_TRACE_THIS("CKwConnectorHttpProxyT::OnDisconnect, rv=" << aReason << " trpt=" << (const void*)aTrptId);
    Close();
    // The proxy connector closes this one, moves the manager on unless the proxy refused, and reports.
    m_Owner.OnConnectIndication(aReason == KW_OK ? KW_ERROR_NETWORK_SOCKET_ERROR : aReason, NULL, this);
}

// ---- CKwConnectorSocksProxyT

CKwConnectorSocksProxyT::CKwConnectorSocksProxyT(IKwReactor* aReactor, CKwConnectorProxyT& aOwner)
    : m_pReactor(aReactor), m_Owner(aOwner), m_TcpConnector(aReactor, *this), m_pTransport(NULL), m_nState(STATE_IDLE),
      m_pProxyInfo(NULL), m_abyAddr{0, 0, 0, 0}, m_abyPort{0, 0}
{}

CKwConnectorSocksProxyT::~CKwConnectorSocksProxyT()
{
    Close();
}

void CKwConnectorSocksProxyT::SetProxyInfo(CKwHttpProxyInfo* aPi)
{
    if (aPi)
        aPi->AddReference();
    if (m_pProxyInfo)
        m_pProxyInfo->ReleaseReference();
    m_pProxyInfo = aPi;
}

int CKwConnectorSocksProxyT::Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal)
{
    (void)aAddrLocal;
    if (m_pTransport) {
        KwAssertFailed(__FILE__, __LINE__, "!m_pTransport");
        return -1;
    }
    KW_ASSERTE_RETURN(m_pProxyInfo, -1);
    // The requests carry an IPv4 address: a name nobody resolved would send the proxy to 0.0.0.0.
    if (!aAddrPeer.IsResolved()) {
        KW_ERROR_TRACE_THIS("CKwConnectorSocksProxyT::Connect, unresolved addr=" << aAddrPeer.GetIpDisplayName());
        return -1;
    }
    const sockaddr_in* pSin = aAddrPeer.GetPtr();
    std::memcpy(m_abyAddr, &pSin->sin_addr, sizeof(m_abyAddr));
    std::memcpy(m_abyPort, &pSin->sin_port, sizeof(m_abyPort));
    m_strReply.clear();
    CKwInetAddr addrProxy(m_pProxyInfo->GetHostName().c_str(), m_pProxyInfo->GetPort());
    return m_TcpConnector.Connect(addrProxy, NULL);
}

int CKwConnectorSocksProxyT::Close()
{
    m_TcpConnector.Close();
    if (m_pTransport) {
        IKwTransport* pTrpt = m_pTransport;
        m_pTransport = NULL;
        pTrpt->Disconnect(0);
        pTrpt->ReleaseReference();
    }
    if (m_pProxyInfo) {
        m_pProxyInfo->ReleaseReference();
        m_pProxyInfo = NULL;
    }
    m_nState = STATE_IDLE;
    m_strReply.clear();
    return 0;
}

int CKwConnectorSocksProxyT::StartNewRequest()
{
    BYTE abyMsg[12];
    DWORD dwLen = 0;
    BOOL bSocks4 = m_pProxyInfo && m_pProxyInfo->GetProxyType() == CKwHttpProxyInfo::SOCKS_PROXY;
    if (m_nState == STATE_IDLE && bSocks4) {
        abyMsg[0] = 4;
        abyMsg[1] = 1;
        std::memcpy(abyMsg + 2, m_abyPort, 2);
        std::memcpy(abyMsg + 4, m_abyAddr, 4);
        std::memcpy(abyMsg + 8, kSocks4User, 3);
        abyMsg[11] = 0;
        dwLen = 12;
        m_nState = STATE_REQUEST_SENT;
    } else if (m_nState == STATE_IDLE) {
        abyMsg[0] = 5;
        abyMsg[1] = 1;
        abyMsg[2] = 0;
        dwLen = 3;
        m_nState = STATE_GREETING_SENT;
    } else if (m_nState == STATE_GREETING_SENT) {
        abyMsg[0] = 5;
        abyMsg[1] = 1;
        abyMsg[2] = 0;
        abyMsg[3] = 1;
        std::memcpy(abyMsg + 4, m_abyAddr, 4);
        std::memcpy(abyMsg + 8, m_abyPort, 2);
        dwLen = 10;
        m_nState = STATE_REQUEST_SENT;
    } else {
        KW_ERROR_TRACE_THIS("CKwConnectorSocksProxyT::StartNewRequest, wrong state=" << m_nState);
        return KW_ERROR_UNEXPECTED;
    }
    KW_ASSERTE_RETURN(m_pTransport, KW_ERROR_NOT_INITIALIZED);
    CKwMessageBlock mb(dwLen, reinterpret_cast<const char*>(abyMsg), CKwMessageBlock::DONT_DELETE, dwLen);
    int rv = m_pTransport->SendData(mb);
    if (rv != KW_OK) {
        KW_ERROR_TRACE_THIS("CKwConnectorSocksProxyT::StartNewRequest, SendData() failed! len=" << dwLen
                                                                                                << " rv=" << rv);
        return rv;
    }
    return 0;
}

int CKwConnectorSocksProxyT::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwConnectorInternal* aId)
{
    (void)aId;
    if (aReason != KW_OK || !aTrpt) {
        Fail(aReason == KW_OK ? KW_ERROR_NETWORK_SOCKET_ERROR : aReason);
        return 0;
    }
    m_pTransport = aTrpt;
    m_pTransport->AddReference();
    int rv = m_pTransport->Open(this);
    if (rv == KW_OK)
        rv = StartNewRequest();
    if (rv != KW_OK)
        Fail(rv);
    return 0;
}

void CKwConnectorSocksProxyT::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    if (m_nState != STATE_GREETING_SENT && m_nState != STATE_REQUEST_SENT) {
        // Bytes in any other state (after the grant, or unasked): the handshake is broken.
        KW_ERROR_TRACE_THIS(
            "CKwConnectorSocksProxyT::OnReceive, unexpected state=" << m_nState << " len=" << aData.GetChainedLength());
        Fail(KW_ERROR_NETWORK_SOCKET_ERROR);
        return;
    }
    // A reply can come in pieces, and the destination's first bytes can share the grant's segment.
    m_strReply += aData.FlattenChained();
    if (m_nState == STATE_GREETING_SENT) {
        int r = TakeGreetingReply();
        if (r == 0)
            return;
        if (r < 0 || StartNewRequest() != KW_OK) {
            Fail(KW_ERROR_NETWORK_SOCKET_ERROR);
            return;
        }
        if (m_strReply.empty())
            return;
    }
    BOOL bSocks4 = m_pProxyInfo && m_pProxyInfo->GetProxyType() == CKwHttpProxyInfo::SOCKS_PROXY;
    int r = TakeRequestReply(bSocks4);
    if (r == 0)
        return;
    if (r < 0) {
        Fail(KW_ERROR_NETWORK_SOCKET_ERROR);
        return;
    }
    m_nState = STATE_GRANTED;
    CKwString strAhead;
    strAhead.swap(m_strReply);
    IKwTransport* pTrpt = m_pTransport;
    m_pTransport = NULL;
    m_Owner.OnConnectIndication(KW_OK, pTrpt, this, &strAhead);
    pTrpt->ReleaseReference();
}

int CKwConnectorSocksProxyT::TakeGreetingReply()
{
    const size_t n = m_strReply.size();
    const int b0 = n > 0 ? (BYTE)m_strReply[0] : 0;
    const int b1 = n > 1 ? (BYTE)m_strReply[1] : 0;
    if ((n > 0 && b0 != 5) || (n > 1 && b1 != 0)) {
        KW_ERROR_TRACE_THIS("CKwConnectorSocksProxyT::OnReceive, fail1, len=" << n << " buf[0]=" << b0
                                                                              << " buf[1]=" << b1);
        return -1;
    }
    if (n < 2)
        return 0;
    m_strReply.erase(0, 2);
    return 1;
}

int CKwConnectorSocksProxyT::TakeRequestReply(BOOL aSocks4)
{
    const size_t n = m_strReply.size();
    const BYTE* p = reinterpret_cast<const BYTE*>(m_strReply.data());
    const int b0 = n > 0 ? p[0] : 0;
    const int b1 = n > 1 ? p[1] : 0;
    size_t nNeed;
    if (aSocks4) {
        if ((n > 0 && b0 != 0) || (n > 1 && b1 != 90)) {
            KW_ERROR_TRACE_THIS("CKwConnectorSocksProxyT::OnReceive, fail2, len=" << n << " buf[0]=" << b0
                                                                                  << " buf[1]=" << b1);
            return -1;
        }
        nNeed = 8;
    } else {
        if ((n > 0 && b0 != 5) || (n > 1 && b1 != 0)) {
            KW_ERROR_TRACE_THIS("CKwConnectorSocksProxyT::OnReceive, fail3, len=" << n << " buf[0]=" << b0
                                                                                  << " buf[1]=" << b1);
            return -1;
        }
        if (n < 4)
            return 0;
        // The bound address's length follows from its type.
        switch (p[3]) {
        case 1:
            nNeed = 4 + 4 + 2;
            break;
        case 4:
            nNeed = 4 + 16 + 2;
            break;
        case 3:
            if (n < 5)
                return 0;
            nNeed = 4 + 1 + p[4] + 2;
            break;
        default:
            KW_ERROR_TRACE_THIS("CKwConnectorSocksProxyT::OnReceive, fail3, len=" << n
                                                                                  << " address type=" << (int)p[3]);
            return -1;
        }
    }
    if (n < nNeed)
        return 0;
    m_strReply.erase(0, nNeed);
    return 1;
}

void CKwConnectorSocksProxyT::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
}

void CKwConnectorSocksProxyT::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    (void)aTrptId;
    Fail(aReason == KW_OK ? KW_ERROR_NETWORK_SOCKET_ERROR : aReason);
}

void CKwConnectorSocksProxyT::Fail(int aReason)
{
    Close();
    m_Owner.OnConnectIndication(aReason, NULL, this);
}
