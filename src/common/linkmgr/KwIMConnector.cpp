/*
 * Carries one connection attempt to its outcome. The detection connector calls
 * OnConnectIndication, which wraps a winning transport in a CKwIMConnection, sends the selector,
 * reports to the sink and then has the provider remove this object. Cancel, which the destructor
 * also runs, cuts that path short by clearing the sink.
 */
#include "KwIMConnector.h"

#include <cstring>

#include "KwDebug.h"
#include "KwIMConnProvider.h"
#include "KwIMConnection.h"
#include "KwIMSelector.h"
#include "KwLog.h"
#include "KwPlatformWinsock.h"

CKwString KwIMHostAddressNotLoopback()
{
    char szName[256] = {0};
    // One byte of the zeroed buffer is held back, so the name stays terminated even when it is
    // cut.
    if (gethostname(szName, sizeof(szName) - 1) != 0)
        return CKwString();
    hostent* pHost = gethostbyname(szName);
    // The length check is what allows the fixed copy of 4 bytes in the loop.
    if (!pHost || pHost->h_addrtype != AF_INET || pHost->h_length != 4)
        return CKwString();
    for (char** pp = pHost->h_addr_list; pp && *pp; ++pp) {
        DWORD dwIp = 0;
        std::memcpy(&dwIp, *pp, 4);
        CKwString strIp = CKwInetAddr::IpAddr4BytesToString(dwIp);
        if (strIp != "127.0.0.1")
            return strIp;
    }
    return CKwString();
}

CKwIMConnector::CKwIMConnector(CKwIMConnProvider* aProvider, IKwDetectionConnector* aConnector,
                               IConnProviderSink* aSink, int aEventType, const CKwInetAddr& aAddr)
    : m_pProvider(aProvider), m_pConnector(aConnector), m_pSink(aSink), m_Address(aAddr), m_nEventType(aEventType),
      m_bIndicated(FALSE)
{
    KW_INFO_TRACE_THIS("CKwIMConnector::CKwIMConnector, pSink=" << (const void*)aSink << ",pConnector="
                                                                << (const void*)aConnector << ",nType=" << aEventType);
    KW_ASSERTE(aConnector);
    if (m_pConnector)
        m_pConnector->AddReference();
}

CKwIMConnector::~CKwIMConnector()
{
    KW_INFO_TRACE_THIS("CKwIMConnector::~CKwIMConnector, m_pSink=" << (const void*)m_pSink
                                                                   << ",m_pConnector=" << (const void*)m_pConnector);
    Cancel();
}

void CKwIMConnector::Cancel()
{
    // The pointers are cleared before CancelConnect, so an indication raised from inside it finds
    // no sink, and a repeated call, such as the destructor's, does nothing.
    IKwDetectionConnector* pConnector = m_pConnector;
    m_pConnector = NULL;
    m_pSink = NULL;
    if (pConnector) {
        pConnector->CancelConnect();
        m_bIndicated = TRUE;
        pConnector->ReleaseReference();
    }
}

void CKwIMConnector::LearnLocalIP(IKwTransport* aTrpt)
{
    CKwInetAddr local;
    int rv = aTrpt->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &local);
    if (KW_FAILED(rv)) {
        KW_WARNING_TRACE_THIS("CKwIMConnector::OnConnectIndication, localaddr=" << local.GetIpDisplayName()
                                                                                << ", GetOption ret=" << rv);
        local = CKwInetAddr();
    }
    CKwString strIp = local.GetIpDisplayName();
    if (strIp == "127.0.0.1") {
        CKwString strHost = KwIMHostAddressNotLoopback();
        if (!strHost.empty())
            strIp = strHost;
    }
    KW_INFO_TRACE_THIS("CKwIMConnector::OnConnectIndication, localaddr=" << strIp);
    m_pProvider->SetLocalIP(strIp);
}

void CKwIMConnector::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    // RemoveConnector may drop the last other reference; this one keeps the members valid until
    // the end of the method.
    AddReference();
    m_bIndicated = TRUE;

    CKwInetAddr peer;
    CKwIMConnection* pConn = NULL;
    if (m_pSink && aReason == KW_OK && aTrpt) {
        aTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer);
        DWORD dwType = 0;
        aTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
        // The constructor opens the transport, so it has to run before the selector is sent.
        pConn = new (std::nothrow) CKwIMConnection(aTrpt);
        KW_ASSERTE(pConn);
        if (pConn)
            pConn->AddReference();
        // The selector goes first, before the sink can send anything.
        if (KwIMHasSelector(m_nEventType, dwType)) {
            CKwMessageBlock selector(KW_IM_SELECTOR_LENGTH);
            KwIMWriteSelector(m_nEventType, selector);
            // Sent on the transport itself, so these bytes are not in the connection's statistics.
            // A failure is only logged, and the sink is still given aReason.
            int rv = aTrpt->SendData(selector);
            if (KW_FAILED(rv))
                KW_WARNING_TRACE_THIS("CKwIMConnector::OnConnectIndication, selector not sent. rv=" << rv);
        }
        if (!m_pProvider->IsLocalIPKnown() && (dwType & 0x1))
            LearnLocalIP(aTrpt);
    }

    // For a failed attempt pConn is NULL and peer is empty. A sink that wants to keep the
    // connection must take its own reference during this call, since the one taken above is
    // dropped right after.
    if (m_pSink)
        m_pSink->OnConnectionReady(aReason, pConn, &peer);
    m_pProvider->RemoveConnector(this);
    if (pConn)
        pConn->ReleaseReference();
    ReleaseReference();
}
