/*
 * Opens, binds and registers a listening socket with the reactor, then wraps accepted connections
 * in transports and shows them to the sink. StartListen leads to OnInput when the socket turns
 * readable; if accept runs short of descriptors or buffers, OnInput takes the listener off the
 * reactor and a timer puts it back through OnTimer. StopListen undoes all of this and also serves
 * failed starts and destruction. The socket handle doubles as the state: an invalid handle means
 * idle.
 */
#include "transport/KwAcceptorTcp.h"

#include <cerrno>
#include <cstring>

#include "KwDebug.h"
#include "KwLog.h"
#include "transport/KwTransportTcp.h"

namespace {

// How long a listener rests when accept has no descriptor or buffer to give.
const long kBackOffMs = 200;

} // namespace

CKwAcceptorTcp::CKwAcceptorTcp() : m_bOutOfResources(FALSE) {}

CKwAcceptorTcp::~CKwAcceptorTcp()
{
    StopListen(0);
}

KW_HANDLE CKwAcceptorTcp::GetHandle() const
{
    return m_Socket.GetHandle();
}

int CKwAcceptorTcp::StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen)
{
    // A second start is refused before m_pSink is touched, so a running listener keeps its sink.
    KW_ASSERTE_RETURN(m_Socket.GetHandle() == KW_INVALID_HANDLE, KW_ERROR_ALREADY_INITIALIZED);
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);

    m_pSink = aSink;
    if (m_Socket.CKwSocketBase::Open(AF_INET, SOCK_STREAM, 0, FALSE) == -1) {
        KW_ERROR_TRACE_THIS("CKwAcceptorTcp::StartListen, Open() failed! addr=" << aAddrListen.GetIpDisplayName()
                                                                                << " port=" << aAddrListen.GetPort()
                                                                                << " err=" << KwSystemErrorText(errno));
        // Clears m_pSink and closes whatever was opened, so a later StartListen passes the handle
        // check again. The error is logged first, while its code is still the one from the failed
        // call.
        StopListen(KW_ERROR_NETWORK_SOCKET_ERROR);
        return KW_ERROR_NETWORK_SOCKET_ERROR;
    }
    SOCKET s = (SOCKET)m_Socket.GetHandle();
    if (::bind(s, reinterpret_cast<const sockaddr*>(aAddrListen.GetPtr()), (int)aAddrListen.GetSize()) ==
        SOCKET_ERROR) {
        KW_ERROR_TRACE_THIS("CKwAcceptorTcp::StartListen, bind() failed! addr="
                            << aAddrListen.GetIpDisplayName() << " port=" << aAddrListen.GetPort()
                            << " err=" << KwSystemErrorText(::WSAGetLastError()));
        StopListen(KW_ERROR_NETWORK_SOCKET_ERROR);
        return KW_ERROR_NETWORK_SOCKET_ERROR;
    }
    if (::listen(s, 1024) == SOCKET_ERROR) {
        KW_ERROR_TRACE_THIS(
            "CKwAcceptorTcp::StartListen, listen() failed! err=" << KwSystemErrorText(::WSAGetLastError()));
        StopListen(KW_ERROR_NETWORK_SOCKET_ERROR);
        return KW_ERROR_NETWORK_SOCKET_ERROR;
    }
    // Registration comes last, so OnInput cannot run on a socket that is not listening yet. A null
    // reactor takes the same failure path as a refused registration.
    int rv = m_pReactor ? m_pReactor->RegisterHandler(this, IKwEventHandler::ACCEPT_MASK) : KW_ERROR_NULL_POINTER;
    if (KW_FAILED(rv)) {
        StopListen(rv);
        return rv;
    }
    KW_INFO_TRACE_THIS("CKwAcceptorTcp::StartListen, addr=" << aAddrListen.GetIpDisplayName() << " port="
                                                            << aAddrListen.GetPort() << " aSink=" << (const void*)aSink
                                                            << " fd=" << (long)m_Socket.GetHandle());
    return KW_OK;
}

int CKwAcceptorTcp::StopListen(int aReason)
{
    // A back-off may still be pending; it must not carry over into the next listen.
    m_BackOffTimer.Cancel();
    m_bOutOfResources = FALSE;
    if (m_Socket.GetHandle() != KW_INVALID_HANDLE) {
        // The handler is removed while GetHandle still returns the open descriptor. Closing first
        // would leave the reactor watching a number the system may give to another socket.
        if (m_pReactor)
            m_pReactor->RemoveHandler(this, IKwEventHandler::ALL_EVENTS_MASK);
        m_Socket.Close(aReason);
    }
    m_pSink = NULL;
    return KW_OK;
}

int CKwAcceptorTcp::OnInput(KW_HANDLE aFd)
{
    (void)aFd;
    sockaddr_in sinPeer;
    ::memset(&sinPeer, 0, sizeof(sinPeer));
    int nLen = sizeof(sinPeer);
    SOCKET sNew = ::accept((SOCKET)m_Socket.GetHandle(), reinterpret_cast<sockaddr*>(&sinPeer), &nLen);
    if (sNew == INVALID_SOCKET) {
        const int nErr = ::WSAGetLastError();
        // Other errors concern this one accept, so the listener stays registered and no timer is
        // started.
        if (nErr != WSAEMFILE && nErr != WSAENOBUFS) {
            KW_ERROR_TRACE_THIS("CKwAcceptorTcp::OnInput, accept() failed! err=" << KwSystemErrorText(nErr));
            return 0;
        }
        if (!m_bOutOfResources) {
            m_bOutOfResources = TRUE;
            KW_ERROR_TRACE_THIS("CKwAcceptorTcp::OnInput, accept() failed! err=" << KwSystemErrorText(nErr)
                                                                                 << " retry in ms=" << kBackOffMs);
        }
        if (m_pReactor)
            m_pReactor->RemoveHandler(this, IKwEventHandler::ACCEPT_MASK);
        // 200 ms times 1000 gives 200000 microseconds. The timer is set for one shot, so each
        // further failed accept schedules it anew.
        m_BackOffTimer.Schedule(this, CKwTimeValue(0L, kBackOffMs * 1000L), 1);
        return 0;
    }
    // The episode ends only with an accept that worked, not in OnTimer: being registered again
    // does not show that descriptors are back.
    if (m_bOutOfResources) {
        m_bOutOfResources = FALSE;
        KW_INFO_TRACE_THIS("CKwAcceptorTcp::OnInput, accepting again. fd=" << (long)m_Socket.GetHandle());
    }
    CKwTransportTcp* pTrans = new CKwTransportTcp(m_pReactorNetwork);
    // From here the transport owns the descriptor, so the paths below only release the transport
    // and never close sNew themselves.
    pTrans->GetSocket().SetHandle((KW_HANDLE)sNew);
    // Held across the indication: a sink that takes no reference leaves the transport to be deleted (and its
    // socket closed) afterwards instead of leaking it.
    pTrans->AddReference();
    if (pTrans->GetSocket().Enable(KW_IPC_SAP::NON_BLOCK) == -1) {
        KW_ERROR_TRACE_THIS("CKwAcceptorTcp::OnInput, Enable(NON_BLOCK) failed! err=" << KwSystemErrorText(errno));
        // This is the only reference, so the release deletes the transport and closes the
        // connection; the sink hears nothing of it.
        pTrans->ReleaseReference();
        return 0;
    }
    CKwInetAddr addrPeer;
    addrPeer.SetIpAddrBy4Bytes(sinPeer.sin_addr.s_addr, TRUE);
    addrPeer.SetPortA(ntohs(sinPeer.sin_port));
    KW_INFO_TRACE_THIS("CKwAcceptorTcp::OnInput, addr=" << addrPeer.GetIpDisplayName() << " port=" << addrPeer.GetPort()
                                                        << " fd=" << (long)sNew << " trpt=" << (const void*)pTrans);
    // Only the local pTrans is used after the call, so a sink that calls StopListen inside it does
    // not disturb the release.
    if (m_pSink)
        m_pSink->OnConnectIndication(KW_OK, pTrans, this);
    pTrans->ReleaseReference();
    return 0;
}

void CKwAcceptorTcp::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    if (m_Socket.GetHandle() == KW_INVALID_HANDLE || !m_pReactor)
        return;
    int rv = m_pReactor->RegisterHandler(this, IKwEventHandler::ACCEPT_MASK);
    // KW_ERROR_FOUND means the handler is already registered, which is the state wanted here.
    if (rv != KW_OK && rv != KW_ERROR_FOUND)
        KW_ERROR_TRACE_THIS("CKwAcceptorTcp::OnTimer, RegisterHandler(ACCEPT_MASK) failed! rv=" << rv);
}

int CKwAcceptorTcp::OnClose(KW_HANDLE aFd, MASK aMask)
{
    KW_ERROR_TRACE_THIS("CKwAcceptorTcp::OnClose, it's impossible! aFd=" << (long)aFd << " aMask=" << aMask);
    return 0;
}
