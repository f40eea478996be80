#pragma once
// The UDP connect below a connector: it sends nothing. It takes a transport to the peer from the UDP endpoint
// manager and reports it from a zero-delay timer, on the next turn of the network thread.
//
// UpperType is the owner the outcome goes to: it has OnConnectIndication(int, IKwTransport*,
// IKwConnectorInternal*). A host name still carried by the peer address is resolved first, as the TCP connector
// does. States: idle -> resolving -> waiting for its zero timer -> handed over or closed. A transport that was
// made but not handed over is disconnected by Close, so it leaves its endpoint (and the endpoint's socket goes
// when nothing else uses it).
//
// Thread: network thread only.
#include "internal/KwConnectPeerResolve.h"
#include "transport/KwConnectorWrapper.h"
#include "KwDebug.h"
#include "KwDnsManager.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwNetworkError.h"
#include "KwThreadManager.h"
#include "KwTimerQueue.h"
#include "transport/KwTransportUdp.h"
#include "transport/KwUdpEndpoint.h"

template <class UpperType>
class CKwConnectorUdpT : public IKwConnectorInternal, public IKwTimerHandler, public IKwObserver
{
public:
    CKwConnectorUdpT(IKwReactor* aReactor, UpperType& aUpper)
        : m_pReactor(aReactor), m_Upper(aUpper), m_pTransport(NULL), m_bHaveLocal(FALSE), m_bResolving(FALSE),
          m_pEndpointManager(CKwUdpEndpointManager::Instance()), m_pTimerQueue(NULL)
    {}
    ~CKwConnectorUdpT() override { Close(); }

    // IKwConnectorInternal
    int Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal = NULL) override
    {
        // A fresh attempt without a local address forgets the one of an earlier attempt; the resolver's
        // notice comes back with the connector's own copy.
        if (!aAddrLocal) {
            m_bHaveLocal = FALSE;
        } else if (aAddrLocal != &m_addrLocal) {
            m_addrLocal = *aAddrLocal;
            m_bHaveLocal = TRUE;
        }

        const CKwInetAddr* pPeer = NULL;
        BOOL bResolved = FALSE;
        int rvResolve = KwResolveConnectPeer(aAddrPeer, m_addrPeer, m_bResolving, this, pPeer, bResolved);
        if (rvResolve == KW_ERROR_WOULD_BLOCK)
            return 0;
        if (rvResolve != KW_OK)
            return -1;
        if (bResolved) {
            KW_INFO_TRACE_THIS("CKwConnectorUdpT::Connect, resolved ip=" << m_addrPeer.GetIpDisplayName());
        }

        KW_ASSERTE_RETURN(m_pEndpointManager, -1);
        if (m_pTransport) {
            KW_ASSERTE(!m_pTransport);
            return -1;
        }
        const CKwInetAddr* pLocal = m_bHaveLocal ? &m_addrLocal : NULL;
        CKwTransportUdp* pTrpt = NULL;
        if (m_pEndpointManager->Connect(*pPeer, pLocal, pTrpt) != KW_OK || !pTrpt)
            return -1;
        m_pTransport = pTrpt;
        IKwTimerQueue* pQueue = GetQueue_i();
        if (!pQueue || KW_FAILED(pQueue->ScheduleTimer(this, NULL, CKwTimeValue::s_tvZero, 1))) {
            DropTransport_i();
            return -1;
        }
        return 0;
    }

    int Close() override
    {
        if (m_pTimerQueue)
            m_pTimerQueue->CancelTimer(this);
        DropTransport_i();
        if (m_bResolving) {
            m_bResolving = FALSE;
            if (CKwDnsManager* pDns = CKwDnsManager::Instance())
                pDns->CancelResolve(this);
        }
        return 0;
    }

    // IKwTimerHandler: the connect "completes".
    void OnTimeout(const CKwTimeValue& aCurTime, void* aArg) override
    {
        (void)aCurTime;
        (void)aArg;
        CKwTransportUdp* pTrpt = m_pTransport;
        m_pTransport = NULL;
        KW_ASSERTE_RETURN_VOID(pTrpt);
        m_Upper.OnConnectIndication(KW_OK, pTrpt, this);
    }

    // IKwObserver: the resolver's answer; aData points at 0 or the look-up's error.
    void OnObserve(const char* aTopic, void* aData = NULL) override
    {
        (void)aTopic;
        m_bResolving = FALSE;
        int nResult = aData ? *static_cast<int*>(aData) : KW_ERROR_FAILURE;
        if (nResult == KW_OK && Connect(m_addrPeer, &m_addrLocal) != -1)
            return;
        Close();
        m_Upper.OnConnectIndication(KW_ERROR_NETWORK_CONNECT_ERROR, NULL, this);
    }

private:
    IKwTimerQueue* GetQueue_i()
    {
        if (!m_pTimerQueue) {
            CKwThreadManager* pManager = CKwThreadManager::Instance();
            m_pTimerQueue = pManager ? pManager->GetThreadTimerQueue(CKwThreadManager::TT_NETWORK) : NULL;
        }
        return m_pTimerQueue;
    }

    // A transport made for this attempt and never handed over leaves its endpoint.
    void DropTransport_i()
    {
        CKwTransportUdp* pTrpt = m_pTransport;
        m_pTransport = NULL;
        if (!pTrpt)
            return;
        pTrpt->AddReference();
        pTrpt->Disconnect(KW_ERROR_NETWORK_ABORTED);
        pTrpt->ReleaseReference();
    }

    IKwReactor* m_pReactor;
    UpperType& m_Upper;
    CKwTransportUdp* m_pTransport;
    CKwInetAddr m_addrPeer;
    CKwInetAddr m_addrLocal;
    BOOL m_bHaveLocal;
    BOOL m_bResolving;
    CKwUdpEndpointManager* m_pEndpointManager;
    IKwTimerQueue* m_pTimerQueue;
};
