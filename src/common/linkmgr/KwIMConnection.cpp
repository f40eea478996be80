/*
 * Wraps an IKwTransport as an IConnection: sends go down to the transport, and its callbacks come
 * back up to the sink, with the traffic of both directions counted in m_Statistics. A null
 * m_pTransport is the closed state, entered through Disconnect or OnDisconnect and never left, so
 * the public methods test it before they use the transport. Calls into the sink run between
 * AddReference and ReleaseReference, because the sink may let go of the connection inside them.
 */
#include "KwIMConnection.h"

#include "KwDebug.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwThreadManager.h"
#include "KwUtilTemplates.h"
#include "KwUtils.h"

DWORD KwIMTransportTypeOf(DWORD aTypeWord)
{
    return TransportAddress::TransportTypeOfWord(aTypeWord);
}

CKwIMConnection::CKwIMConnection(IKwTransport* aTransport)
    : m_pTransport(aTransport), m_pSink(NULL), m_bSendable(TRUE), m_llCreated(GetTickCountEx()), m_bReliableUdp(FALSE),
      m_pThread(NULL)
{
    // The creating thread is kept for OnReferenceDestroy to compare with. Without a thread manager
    // it stays NULL, and the object is then deleted wherever the last release happens.
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    m_pThread = pManager ? pManager->GetThread(CKwThreadManager::TT_CURRENT) : NULL;
    KW_ASSERTE(m_pTransport);
    if (m_pTransport) {
        m_pTransport->AddReference();
        int rv = m_pTransport->Open(this);
        if (KW_FAILED(rv)) {
            // Not opened, it is closed: every later send fails and says so.
            KW_ERROR_TRACE_THIS("CKwIMConnection::CKwIMConnection, can't open the transport. rv=" << rv);
            m_pTransport->Disconnect(rv);
        }
        DWORD dwType = 0;
        if (KW_SUCCEEDED(m_pTransport->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType)))
            m_bReliableUdp = dwType == 0x4000002;
        // Read while the transport is at hand: GetOption answers the local address from this copy
        // once the transport is gone, whereas the peer copy only feeds the statistics record.
        GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &m_LocalAddr);
        GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &m_PeerAddr);
    }
    m_Statistics.m_pConnection = this;
    m_Statistics.m_Local = m_LocalAddr;
    m_Statistics.m_Peer = m_PeerAddr;
    CKwIMConnStatistics::Register(&m_Statistics);
}

CKwIMConnection::~CKwIMConnection()
{
    if (m_pTransport) {
        m_pTransport->Disconnect(0);
        m_pTransport->ReleaseReference();
        m_pTransport = NULL;
    }
    // The record is a member of this object, so it has to leave the process-wide statistics before
    // its memory goes.
    CKwIMConnStatistics::Unregister(&m_Statistics);
}

DWORD CKwIMConnection::AddReference()
{
    return CKwReferenceControlT<CKwMutexThread>::AddReference();
}

DWORD CKwIMConnection::ReleaseReference()
{
    return CKwReferenceControlT<CKwMutexThread>::ReleaseReference();
}

void CKwIMConnection::OnReferenceDestroy()
{
    // The transport belongs to the connection's thread: a last release elsewhere deletes it there.
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    CKwThread* pCurrent = pManager ? pManager->GetThread(CKwThreadManager::TT_CURRENT) : NULL;
    if (m_pThread && pCurrent != m_pThread) {
        // Once launched, the event owns the deletion on m_pThread; the return below keeps this
        // thread from deleting the object as well.
        CKwEventDeleteT<CKwIMConnection>* pDelete = new (std::nothrow) CKwEventDeleteT<CKwIMConnection>(this);
        if (pDelete) {
            pDelete->Launch(m_pThread);
            return;
        }
    }
    delete this;
}

int CKwIMConnection::SetSink(IConnectionSink* aSink)
{
    m_pSink = aSink;
    return KW_OK;
}

int CKwIMConnection::SendData(CKwMessageBlock& aData, DWORD aReliability, DWORD aFlag, DWORD aValue)
{
    if (!m_pTransport || !m_bSendable)
        return KW_ERROR_NOT_CONNECTED;
    // Measured before the send, so the count does not depend on what the transport does to the
    // chain. It is added only when the send succeeds.
    const DWORD dwLength = aData.GetChainedLength();
    int rv = m_pTransport->SendData(aData, (int)aReliability, (int)aValue, 2, (int)aFlag);
    if (KW_SUCCEEDED(rv))
        CKwIMConnStatistics::CountSent(m_Statistics, dwLength);
    return rv;
}

void CKwIMConnection::DropTransport()
{
    // The members are cleared before the transport is called, so a call back into this object
    // already finds it closed. m_pSink stays, since OnDisconnect still has to report to it.
    IKwTransport* pTransport = m_pTransport;
    m_pTransport = NULL;
    m_bSendable = FALSE;
    if (pTransport) {
        pTransport->Disconnect(0);
        pTransport->ReleaseReference();
    }
}

int CKwIMConnection::Disconnect(int aReason)
{
    int rv = KW_OK;
    IKwTransport* pTransport = m_pTransport;
    m_pTransport = NULL;
    // Cleared before the transport is told, so no callback raised by the disconnect reaches the
    // sink. A second call finds no transport and returns KW_OK.
    m_pSink = NULL;
    m_bSendable = FALSE;
    if (pTransport) {
        rv = pTransport->Disconnect(aReason);
        pTransport->ReleaseReference();
    }
    return rv;
}

// Needs a non-null m_pTransport, which GetOption checks first. aAddr is written only after the
// address was read; a failed type read still returns KW_OK, with TRANSPORT_TYPE_NONE as the type.
int CKwIMConnection::TransportAddressOf(DWORD aOption, TransportAddress& aAddr)
{
    CKwInetAddr addr;
    int rv = m_pTransport->GetOption(aOption, &addr);
    if (KW_FAILED(rv))
        return rv;
    DWORD dwType = 0;
    int ret = m_pTransport->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
    KW_ASSERTE(KW_SUCCEEDED(ret));
    aAddr.strIP = addr.GetIpDisplayName();
    aAddr.nPort = addr.GetPort();
    aAddr.nTransportType = KW_SUCCEEDED(ret) ? KwIMTransportTypeOf(dwType) : TRANSPORT_TYPE_NONE;
    return KW_OK;
}

int CKwIMConnection::GetOption(DWORD aType, void* aValue)
{
    if (!aValue)
        return KW_ERROR_INVALID_ARG;
    // What aValue points to depends on aType: a TransportAddress for the two address options, a
    // DWORD for the bandwidths, and whatever the transport expects for the rest. pAddr is used
    // only in the address cases.
    TransportAddress* pAddr = static_cast<TransportAddress*>(aValue);
    switch (aType) {
    case KW_OPT_TRANSPORT_LOCAL_ADDR:
        if (!m_pTransport) {
            *pAddr = m_LocalAddr;
            return KW_OK;
        }
        return TransportAddressOf(aType, *pAddr);
    case KW_OPT_TRANSPORT_PEER_ADDR:
        if (!m_pTransport)
            return KW_ERROR_NOT_IMPLEMENTED;
        return TransportAddressOf(aType, *pAddr);
    case CONN_OPT_SEND_BANDWIDTH:
        if (!m_pTransport)
            return KW_ERROR_NOT_IMPLEMENTED;
        *static_cast<DWORD*>(aValue) = CKwIMConnStatistics::ReadSendBandwidth();
        return KW_OK;
    case CONN_OPT_RECV_BANDWIDTH:
        if (!m_pTransport)
            return KW_ERROR_NOT_IMPLEMENTED;
        *static_cast<DWORD*>(aValue) = CKwIMConnStatistics::ReadRecvBandwidth();
        return KW_OK;
    default:
        if (!m_pTransport)
            return KW_ERROR_NOT_IMPLEMENTED;
        return m_pTransport->GetOption(aType, aValue);
    }
}

int CKwIMConnection::SetOption(DWORD aType, DWORD aValue)
{
    if (m_pTransport)
        m_pTransport->SetOption(aType, &aValue);
    return KW_OK;
}

void CKwIMConnection::OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    CKwIMConnStatistics::CountReceived(m_Statistics, aData.GetChainedLength());
    if (m_pSink) {
        // The sink may drop its last reference inside the call.
        AddReference();
        m_pSink->OnReceiveData(aData, this);
        ReleaseReference();
    }
}

void CKwIMConnection::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    m_bSendable = TRUE;
    if (m_pSink) {
        AddReference();
        m_pSink->OnSend(this);
        ReleaseReference();
    }
}

void CKwIMConnection::OnDisconnect(int aReason, IKwTransport* aTrptId)
{
    KW_INFO_TRACE_THIS("CKwIMConnection::OnDisconnect aTrptId=" << (const void*)aTrptId << ", aReason=" << aReason);
    // The transport goes first, so a sink that calls SendData from its OnDisconnect gets
    // KW_ERROR_NOT_CONNECTED.
    DropTransport();
    if (m_pSink) {
        AddReference();
        m_pSink->OnDisconnect(aReason, this);
        ReleaseReference();
    }
}
