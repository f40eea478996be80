/*
 * Carries the traffic of one UDP peer over a socket that belongs to the endpoint. Outgoing data
 * goes from SendData through a shared iovec array to the endpoint's socket, addressed to the peer;
 * incoming data comes from the endpoint through OnReceiveDatagram and goes on to the sink. The tie
 * to the endpoint is m_pEndpoint: Close_t clears it and has the endpoint drop its table entry,
 * while a closing endpoint clears it from its own side. Once it is NULL, sends and options answer
 * KW_ERROR_NETWORK_TRANSPORT_CLOSED.
 */
#include "transport/KwTransportUdp.h"

#include <cerrno>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwUtils.h"
#include "transport/KwUdpEndpoint.h"

namespace {

constexpr DWORD kUdpIovMax = 1024;
// Shared by every UDP transport (network thread only).
KwIovec s_UdpIov[kUdpIovMax];

} // namespace

CKwTransportUdp::CKwTransportUdp(IKwReactor* aReactor, CKwUdpEndpoint* aEndpoint, const CKwInetAddr& aPeer,
                                 BOOL aCreatedByAcceptor)
    : CKwTransportBase(aReactor), m_pEndpoint(aEndpoint), m_addrPeer(aPeer), m_bCreatedByAcceptor(aCreatedByAcceptor),
      m_llLastRecvTick(GetTickCountEx())
{
    CKwUdpEndpointManager::CountLive(1);
}

CKwTransportUdp::~CKwTransportUdp()
{
    // Does nothing when the endpoint was already left or has detached this transport, because
    // m_pEndpoint is NULL then.
    Close_t(0);
    CKwUdpEndpointManager::CountLive(-1);
}

void CKwTransportUdp::OnReferenceDestroy()
{
    if (!m_Est.IsOwnerThread()) {
        delete this;
        return;
    }
    CKwTransportBase::OnReferenceDestroy();
}

int CKwTransportUdp::Open_t()
{
    return KW_OK;
}

int CKwTransportUdp::Close_t(int aReason)
{
    (void)aReason;
    if (m_pEndpoint) {
        CKwUdpEndpoint* pEndpoint = m_pEndpoint;
        // Cleared before the call: RemoveTransport gives up the table's reference, which may be
        // the last, and the destructor runs Close_t again. With the pointer NULL that second run
        // does not enter the endpoint's table a second time. No member is touched after the call
        // for the same reason.
        m_pEndpoint = NULL;
        pEndpoint->RemoveTransport(m_addrPeer);
    }
    return KW_OK;
}

void CKwTransportUdp::OnReceiveDatagram(CKwMessageBlock& aData)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    // The endpoint's idle check reads this tick. Sending does not move it, so a peer that is sent
    // to but never answers still counts as idle.
    m_llLastRecvTick = GetTickCountEx();
    if (m_pSink)
        m_pSink->OnReceive(aData, this, NULL);
}

int CKwTransportUdp::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    (void)aPara;
    if (!m_pEndpoint)
        return KW_ERROR_NETWORK_TRANSPORT_CLOSED;
    CKwSocketDgram& sock = m_pEndpoint->GetSocket();
    if (sock.GetHandle() == KW_INVALID_HANDLE) {
        KW_WARNING_TRACE_THIS("CKwTransportUdp::SendData, socket is invalid.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    DWORD dwFill = aData.FillIov(s_UdpIov, kUdpIovMax);
    // A chain without bytes asserts and then counts as sent; no empty datagram goes out.
    if (dwFill == 0) {
        KW_ASSERTE(dwFill > 0);
        return KW_OK;
    }
    int nSend = sock.SendVTo(s_UdpIov, dwFill, m_addrPeer);
    if (nSend >= 0) {
        AddSentBytes((DWORD)nSend);
        return KW_OK;
    }
    // Saved at once, since the calls made for the trace below may change errno.
    int nErr = errno;
    if (nErr == WSAEWOULDBLOCK)
        return KW_ERROR_PARTIAL_DATA;
    // A failed send leaves the transport attached; closing it is left to the caller.
    KW_WARNING_TRACE_THIS("CKwTransportUdp::SendData, sendv() failed! nSend="
                          << -1 << " send_len=" << aData.GetChainedLength() << " dwFill=" << dwFill
                          << " addr=" << m_addrPeer.GetIpDisplayName() << " port=" << m_addrPeer.GetPort()
                          << " err=" << KwSystemErrorText(nErr));
    return KW_ERROR_NETWORK_SOCKET_ERROR;
}

int CKwTransportUdp::GetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    if (!m_pEndpoint)
        return KW_ERROR_NETWORK_TRANSPORT_CLOSED;
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    CKwSocketDgram& sock = m_pEndpoint->GetSocket();
    switch (aCommand) {
    case KW_OPT_TRANSPORT_FIO_NREAD:
        // The socket is shared by all peers of the endpoint, so the answer describes the socket's
        // queue and not what this peer has sent.
        if (sock.Control(FIONREAD, aArg) == -1) {
            KW_WARNING_TRACE_THIS("CKwTransportUdp::GetOption, (KW_OPT_TRANSPORT_FIO_NREAD) failed! err=" << errno);
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        return KW_OK;
    case KW_OPT_TRANSPORT_FD:
        *static_cast<KW_HANDLE*>(aArg) = sock.GetHandle();
        return KW_OK;
    case KW_OPT_TRANSPORT_LOCAL_ADDR:
        *static_cast<CKwInetAddr*>(aArg) = m_pEndpoint->GetLocalAddr();
        return KW_OK;
    case KW_OPT_TRANSPORT_PEER_ADDR:
        *static_cast<CKwInetAddr*>(aArg) = m_addrPeer;
        return KW_OK;
    case KW_OPT_TRANSPORT_ALIVE:
        // The answer is written on both paths: FALSE comes with an error code, so a caller may
        // read either one.
        if (sock.GetHandle() == KW_INVALID_HANDLE) {
            *static_cast<BOOL*>(aArg) = FALSE;
            return KW_ERROR_NOT_INITIALIZED;
        }
        *static_cast<BOOL*>(aArg) = TRUE;
        return KW_OK;
    case KW_OPT_TRANSPORT_TYPE:
        *static_cast<DWORD*>(aArg) = 2;
        return KW_OK;
    case KW_OPT_TRANSPORT_RCV_BUF_LEN:
    case KW_OPT_TRANSPORT_SND_BUF_LEN: {
        int nLen = sizeof(DWORD);
        BOOL bRcv = aCommand == KW_OPT_TRANSPORT_RCV_BUF_LEN;
        // The sizes are those of the shared socket. Setting them through one transport changes
        // them for the other peers of the endpoint as well.
        if (sock.GetOption(SOL_SOCKET, bRcv ? SO_RCVBUF : SO_SNDBUF, aArg, &nLen) == -1) {
            KW_ERROR_TRACE_THIS("CKwTransportUdp::GetOption, GetOption(" << (bRcv ? "SO_RCVBUF" : "SO_SNDBUF")
                                                                         << ") failed! fd=" << (long)sock.GetHandle()
                                                                         << " err=" << errno);
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        return KW_OK;
    }
    default:
        return CKwTransportBase::GetOption(aCommand, aArg);
    }
}

int CKwTransportUdp::SetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    if (!m_pEndpoint)
        return KW_ERROR_NETWORK_TRANSPORT_CLOSED;
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    CKwSocketDgram& sock = m_pEndpoint->GetSocket();
    switch (aCommand) {
    case KW_OPT_TRANSPORT_RCV_BUF_LEN:
    case KW_OPT_TRANSPORT_SND_BUF_LEN: {
        BOOL bRcv = aCommand == KW_OPT_TRANSPORT_RCV_BUF_LEN;
        if (sock.SetOption(SOL_SOCKET, bRcv ? SO_RCVBUF : SO_SNDBUF, aArg, sizeof(DWORD)) == -1) {
            KW_ERROR_TRACE_THIS("CKwTransportUdp::SetOption, SetOption(" << (bRcv ? "SO_RCVBUF" : "SO_SNDBUF")
                                                                         << ") failed! err=" << errno);
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        return KW_OK;
    }
    case KW_OPT_TRANSPORT_TOS:
        return SetTos2Socket(sock.GetHandle(), *static_cast<DWORD*>(aArg));
    default:
        // Unlike GetOption, which passes unknown commands on to the base class, this refuses them.
        KW_WARNING_TRACE_THIS("CKwTransportUdp::SetOption, unknow aCommand=" << aCommand << " aArg=" << aArg);
        return KW_ERROR_INVALID_ARG;
    }
}
