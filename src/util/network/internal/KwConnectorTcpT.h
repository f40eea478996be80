#pragma once
// The non-blocking TCP connect below a connector; its outcome is a CKwTransportTcp that owns the socket.
//
// UpperType is the owner the outcome goes to: it has OnConnectIndication(int, IKwTransport*,
// IKwConnectorInternal*). A host name still carried by the peer address is resolved first (from the resolver's
// cache at once, or later through OnObserve). States: idle -> resolving -> connecting (transport set, registered
// for the connect event) -> handed over or closed. At hand-over the connector's reactor registration is removed,
// so the socket's registration never outlives the connector nor points at it once the transport belongs to
// the receiver (whose Open registers the transport itself).
//
// Thread: network thread only.
#include <cerrno>
#include <new>

#include "internal/KwConnectPeerResolve.h"
#include "transport/KwConnectorWrapper.h"
#include "KwDebug.h"
#include "KwDnsManager.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwNetworkError.h"
#include "KwReactorInterface.h"
#include "transport/KwTransportTcp.h"

template <class UpperType>
class CKwConnectorTcpT : public IKwEventHandler, public IKwConnectorInternal, public IKwObserver
{
public:
    CKwConnectorTcpT(IKwReactor* aReactor, UpperType& aUpper)
        : m_pReactor(aReactor), m_Upper(aUpper), m_pTransport(NULL), m_bResolving(FALSE)
    {}
    ~CKwConnectorTcpT() override { Close(); }

    // IKwConnectorInternal
    int Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal = NULL) override
    {
        // A fresh attempt without a local address forgets the one of an earlier attempt; the resolver's
        // notice comes back with the connector's own copy.
        if (!aAddrLocal)
            m_addrLocal = CKwInetAddr::s_kwInetAddrNull;
        else if (aAddrLocal != &m_addrLocal)
            m_addrLocal = *aAddrLocal;

        const CKwInetAddr* pPeer = NULL;
        BOOL bResolved = FALSE;
        int rvResolve = KwResolveConnectPeer(aAddrPeer, m_addrPeer, m_bResolving, this, pPeer, bResolved);
        if (rvResolve == KW_ERROR_WOULD_BLOCK)
            return 0;
        if (rvResolve != KW_OK)
            return -1;
        if (bResolved) {
            KW_INFO_TRACE_THIS("CKwConnectorTcpT::Connect, resolved ip=" << m_addrPeer.GetIpDisplayName());
        }

        if (m_pTransport) {
            KW_ASSERTE(!m_pTransport);
            return -1;
        }
        m_pTransport = new (std::nothrow) CKwTransportTcp(m_pReactor);
        if (!m_pTransport)
            return -1;
        int rv = Connect_i(m_pTransport, *pPeer);
        if (rv == 1)
            return 0;
        if (rv != 0)
            return rv;
        KW_WARNING_TRACE_THIS("CKwConnectorTcpT::Connect, connect return 0.");
        // Completed at once: finish from the reactor, never inside this call. The notification carries the
        // mask the connector is registered for.
        return m_pReactor->NotifyHandler(this, IKwEventHandler::CONNECT_MASK);
    }

    int Close() override
    {
        if (m_pTransport) {
            m_pReactor->RemoveHandler(this, IKwEventHandler::ALL_EVENTS_MASK);
            CKwTransportTcp* pTrpt = m_pTransport;
            m_pTransport = NULL;
            // The transport was never handed out nor registered: nothing else holds it, so it goes here. Closing
            // at once (non-zero reason) drops the half-made connection. A zero timer would wait on the closing
            // thread's queue, which may never run again (a close after the loop ended, at the process's end).
            pTrpt->Disconnect(KW_ERROR_NETWORK_ABORTED);
            delete pTrpt;
        }
        CancelResolve_i();
        return 0;
    }

    // IKwEventHandler
    KW_HANDLE GetHandle() const override
    {
        KW_ASSERTE_RETURN(m_pTransport, KW_INVALID_HANDLE);
        return m_pTransport->GetHandle();
    }

    // The connect completed.
    int OnOutput(KW_HANDLE aFd = KW_INVALID_HANDLE) override
    {
        CKwTransportTcp* pTrpt = m_pTransport;
        KW_ASSERTE_RETURN(pTrpt, 0);
        CKwInetAddr addrLocal;
        pTrpt->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addrLocal);
        KW_INFO_TRACE_THIS("CKwConnectorTcpT::OnOutput, localip=" << addrLocal.GetIpDisplayName() << " port="
                                                                  << addrLocal.GetPort() << " fd=" << (long)aFd
                                                                  << " trpt=" << (const void*)pTrpt);
        // Hand the socket over: the registration leaves with the connector, the receiver's Open makes its own.
        m_pReactor->RemoveHandler(this, IKwEventHandler::ALL_EVENTS_MASK);
        m_pTransport = NULL;
        m_Upper.OnConnectIndication(KW_OK, pTrpt, this);
        return 0;
    }

    // The connect failed (refused, unreachable) or the socket closed while connecting.
    int OnClose(KW_HANDLE aFd, MASK aMask) override
    {
        (void)aFd;
        (void)aMask;
        Close();
        m_Upper.OnConnectIndication(KW_ERROR_NETWORK_SOCKET_ERROR, NULL, this);
        return 0;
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
    // 1 under way, 0 connected at once, -1 failed (errno holds the WinSock error).
    int Connect_i(CKwTransportTcp* aTrpt, const CKwInetAddr& aAddrPeer)
    {
        CKwSocketStream& sock = aTrpt->GetSocket();
        int rv = (m_addrLocal == CKwInetAddr::s_kwInetAddrNull) ? sock.Open(FALSE) : sock.Open(FALSE, m_addrLocal);
        if (rv == -1) {
            KW_ERROR_TRACE_THIS("CKwConnectorTcpT::Connect_i, Open() failed! laddr="
                                << m_addrLocal.GetIpDisplayName() << " lport=" << m_addrLocal.GetPort()
                                << " err=" << KwSystemErrorText(errno));
            return -1;
        }
        if (sock.Enable(KW_IPC_SAP::NON_BLOCK) == -1) {
            KW_ERROR_TRACE_THIS(
                "CKwConnectorTcpT::Connect_i, Enable(NON_BLOCK) failed! err=" << KwSystemErrorText(errno));
            return -1;
        }
        KW_INFO_TRACE_THIS("CKwConnectorTcpT::Connect_i, addr=" << aAddrPeer.GetIpDisplayName()
                                                                << " port=" << aAddrPeer.GetPort()
                                                                << " fd=" << (long)sock.GetHandle());
        rv = m_pReactor->RegisterHandler(this, IKwEventHandler::CONNECT_MASK);
        if (rv != KW_OK && rv != KW_ERROR_FOUND)
            return -1;
        rv = ::connect(static_cast<SOCKET>(sock.GetHandle()), reinterpret_cast<const sockaddr*>(aAddrPeer.GetPtr()),
                       static_cast<int>(aAddrPeer.GetSize()));
        if (rv == 0)
            return 0;
        errno = ::WSAGetLastError();
        if (errno == WSAEWOULDBLOCK)
            return 1;
        KW_ERROR_TRACE_THIS("CKwConnectorTcpT::Connect_i, connect() failed! addr="
                            << aAddrPeer.GetIpDisplayName() << " port=" << aAddrPeer.GetPort()
                            << "err=" << KwSystemErrorText(errno));
        return -1;
    }

    void CancelResolve_i()
    {
        if (!m_bResolving)
            return;
        m_bResolving = FALSE;
        if (CKwDnsManager* pDns = CKwDnsManager::Instance())
            pDns->CancelResolve(this);
    }

    IKwReactor* m_pReactor;
    UpperType& m_Upper;
    CKwTransportTcp* m_pTransport;
    CKwInetAddr m_addrPeer;
    CKwInetAddr m_addrLocal;
    BOOL m_bResolving;
};
