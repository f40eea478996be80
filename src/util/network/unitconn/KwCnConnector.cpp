#include "unitconn/KwCnConnector.h"

#include <new>
#include <vector>

#include "unitconn/KwCnRlbTcp.h"
#include "KwDebug.h"
#include "KwLog.h"

// ---- CConnConnector -----------------------------------------------------------------------------------------

CConnConnector::CConnConnector(IKwConnector* aLower, int aKeepAlive)
    : m_Indication(this), m_pConn(NULL), m_pLower(aLower), m_nKeepAlive(aKeepAlive)
{
    if (m_pLower)
        m_pLower->AddReference();
}

CConnConnector::~CConnConnector()
{
    m_Indication.Disarm();
    DropConnection_i(TRUE);
    if (m_pLower)
        m_pLower->ReleaseReference();
    m_pLower = NULL;
}

void CConnConnector::DropConnection_i(BOOL aCancel)
{
    CKwCnLayerBase* pConn = m_pConn;
    m_pConn = NULL;
    if (!pConn)
        return;
    // The connection may outlive this connector (its user holds it): it must not report here any more.
    if (aCancel)
        pConn->CancelHandShake();
    pConn->SetConnector(NULL);
    pConn->ReleaseReference();
}

int CConnConnector::AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer, CKwTimeValue* aTimeout,
                                CKwInetAddr* aAddrLocal)
{
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(m_pLower, KW_ERROR_NULL_POINTER);
    m_addrPeer = aAddrPeer;
    // A new attempt replaces the previous one's object; one still handshaking is given up.
    DropConnection_i(m_Indication.IsArmed());
    m_Indication.Arm(aSink);

    CKwCnLayerBase* pConn = NewConnection_i();
    if (!pConn) {
        m_Indication.Disarm();
        return KW_ERROR_OUT_OF_MEMORY;
    }
    pConn->AddReference();
    m_pConn = pConn;
    pConn->SetKeepAlive(m_nKeepAlive ? TRUE : FALSE);
    pConn->SetConnector(this);
    int rv = m_pLower->AsycConnect(pConn, m_addrPeer, aTimeout, aAddrLocal);
    if (KW_FAILED(rv)) {
        m_Indication.Disarm();
        DropConnection_i(TRUE);
    } else if (aTimeout && m_pConn) {
        m_pConn->StartConnectTimer(*aTimeout);
    }
    return rv;
}

int CConnConnector::CancelConnect()
{
    m_Indication.Disarm();
    DropConnection_i(TRUE);
    return m_pLower ? m_pLower->CancelConnect() : KW_OK;
}

int CConnConnector::IndicateConnect(int aReason, IKwTransport* aTrpt)
{
    if (!m_Indication.IsArmed())
        return KW_ERROR_NOT_FOUND;
    return m_Indication.Deliver(aReason, aReason == KW_OK ? aTrpt : NULL);
}

// ---- CConnAcceptor ------------------------------------------------------------------------------------------

CConnAcceptor::CConnAcceptor(IKwAcceptor* aLower, CConnAcceptorSink* aSinkObj)
    : m_pSink(NULL), m_pSinkObj(aSinkObj), m_pLower(aLower)
{
    if (m_pSinkObj)
        m_pSinkObj->AddReference();
    if (m_pLower)
        m_pLower->AddReference();
}

CConnAcceptor::~CConnAcceptor()
{
    if (m_pSinkObj)
        m_pSinkObj->ReleaseReference();
    m_pSinkObj = NULL;
    if (m_pLower)
        m_pLower->ReleaseReference();
    m_pLower = NULL;
}

int CConnAcceptor::StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen)
{
    KW_INFO_TRACE("CConnAcceptor::StartListen()"
                  << " this=" << (const void*)this);
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    KW_ASSERTE_RETURN(m_pSinkObj && m_pLower, KW_ERROR_NOT_INITIALIZED);
    m_pSink = aSink;
    int rv = m_pLower->StartListen(m_pSinkObj, aAddrListen);
    if (KW_FAILED(rv))
        return rv;
    if (m_pSinkObj->GetAcceptor() != this)
        m_pSinkObj->SetAcceptor(this);
    return KW_OK;
}

int CConnAcceptor::StopListen(int aReason)
{
    m_pSink = NULL;
    CConnAcceptorSink* pSinkObj = m_pSinkObj;
    m_pSinkObj = NULL;
    // Holding this acceptor across the release: the sink object's last reference may be what keeps it.
    AddReference();
    if (pSinkObj)
        pSinkObj->ReleaseReference();
    int rv = m_pLower ? m_pLower->StopListen(aReason) : KW_OK;
    ReleaseReference();
    return rv;
}

void CConnAcceptor::IndicateAccept(CKwCnLayerBase* aServer)
{
    // The sink object's reference goes only after the user had the chance to take one.
    IKwAcceptorConnectorSink* pSink = m_pSink;
    aServer->AddReference();
    if (m_pSinkObj)
        m_pSinkObj->RemovePending(aServer);
    if (pSink)
        pSink->OnConnectIndication(KW_OK, aServer, this);
    aServer->ReleaseReference();
}

void CConnAcceptor::AddPendingServer(CKwCnLayerBase* aServer)
{
    if (m_pSinkObj)
        m_pSinkObj->AddPending(aServer);
}

void CConnAcceptor::RemovePendingServer(CKwCnLayerBase* aServer)
{
    if (m_pSinkObj)
        m_pSinkObj->RemovePending(aServer);
}

// ---- CConnAcceptorSink --------------------------------------------------------------------------------------

CConnAcceptorSink::CConnAcceptorSink(int aKeepAlive)
    : m_pServerList(new CKwCnServerList), m_pAcceptor(NULL), m_nKeepAlive(aKeepAlive)
{}

CConnAcceptorSink::~CConnAcceptorSink()
{
    // The connections still handshaking go with the listening side.
    std::set<CKwCnLayerBase*> pending;
    pending.swap(m_Pending);
    for (CKwCnLayerBase* pServer : pending) {
        pServer->SetServerList(NULL);
        pServer->OnDisconnect(KW_ERROR_NETWORK_TRANSPORT_CLOSED, pServer->GetLowerTransport());
        pServer->ReleaseReference();
    }
    delete m_pServerList;
    m_pServerList = NULL;
    CConnAcceptor* pAcceptor = m_pAcceptor;
    m_pAcceptor = NULL;
    if (pAcceptor)
        pAcceptor->ReleaseReference();
}

void CConnAcceptorSink::SetAcceptor(CConnAcceptor* aAcceptor)
{
    if (aAcceptor)
        aAcceptor->AddReference();
    CConnAcceptor* pOld = m_pAcceptor;
    m_pAcceptor = aAcceptor;
    if (pOld)
        pOld->ReleaseReference();
}

void CConnAcceptorSink::AddPending(CKwCnLayerBase* aServer)
{
    if (m_Pending.insert(aServer).second)
        aServer->AddReference();
}

void CConnAcceptorSink::RemovePending(CKwCnLayerBase* aServer)
{
    if (m_Pending.erase(aServer) > 0)
        aServer->ReleaseReference();
}

void CConnAcceptorSink::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    if (aReason != KW_OK) {
        IKwAcceptorConnectorSink* pSink = m_pAcceptor ? m_pAcceptor->GetSink() : NULL;
        if (pSink)
            pSink->OnConnectIndication(aReason, NULL, aRequestId);
        return;
    }
    if (!m_pAcceptor || !aTrpt)
        return;
    CKwCnLayerBase* pServer = NewServer_i();
    if (!pServer) {
        // The transport nobody takes is closed by its acceptor.
        KW_ERROR_TRACE("CConnAcceptorSink::OnConnectIndication, out of memory. trpt=" << (const void*)aTrpt
                                                                                      << " this=" << (const void*)this);
        return;
    }
    AddPending(pServer);
    pServer->SetKeepAlive(m_nKeepAlive ? TRUE : FALSE);
    pServer->SetAcceptor(m_pAcceptor);
    pServer->OnConnectIndication(KW_OK, aTrpt, aRequestId);
    if (UsesServerList_i() && m_Pending.count(pServer))
        pServer->SetServerList(m_pServerList);
}
