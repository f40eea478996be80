/*
 * Carries a byte stream over one connected socket, between the reactor's notifications and the
 * sink. Open_t registers the transport for input and output; OnInput then hands arriving bytes up,
 * and SendData writes the caller's chain straight to the socket. When the socket takes only part
 * of a send, m_bNeedOnSend is set, and the next output notification turns into a single OnSend,
 * after which the caller offers the rest. Received bytes and send descriptors pass through static
 * buffers shared by all instances, so they are valid only during the current call. Close_t undoes
 * the registration before the socket goes.
 */
#include "transport/KwTransportTcp.h"

#include <cerrno>
#include <cstddef>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformWinsock.h"

static_assert(sizeof(KwIovec) == sizeof(WSABUF) && offsetof(KwIovec, iov_len) == offsetof(WSABUF, len) &&
                  offsetof(KwIovec, iov_base) == offsetof(WSABUF, buf),
              "message-block descriptors go to the gather calls unconverted");

namespace {

// Upper bound of one Recv, 131072 bytes; a longer backlog stays in the socket for a later read.
constexpr DWORD kTcpRecvBufferSize = 0x20000;
// Descriptors per WSASend. A chain that needs 1500 goes out in two rounds of SendData's loop, 1024
// and then 476, if the socket takes everything.
constexpr DWORD kTcpIovMax = 1024;
constexpr DWORD kTcpSocketBufferSize = 65535;

// Shared by every TCP transport: all of them run on the network thread, one notification at a time.
char s_szTcpRecvBuffer[kTcpRecvBufferSize];
// Refilled before each WSASend, so no entry is relied on after its round.
KwIovec s_TcpIov[kTcpIovMax];

} // namespace

CKwTransportTcp::CKwTransportTcp(IKwReactor* aReactor) : CKwTransportBase(aReactor), m_bNeedOnSend(FALSE) {}

// Close_t has to run here: once the base destructor starts, a virtual call no longer reaches this
// class.
CKwTransportTcp::~CKwTransportTcp()
{
    Close_t(0);
}

KW_HANDLE CKwTransportTcp::GetHandle() const
{
    return m_SocketStream.GetHandle();
}

int CKwTransportTcp::Open_t()
{
    // The results of both buffer requests are dropped: a socket that refuses them still opens,
    // with the sizes it had.
    DWORD dwSize = kTcpSocketBufferSize;
    SetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &dwSize);
    dwSize = kTcpSocketBufferSize;
    SetOption(KW_OPT_TRANSPORT_SND_BUF_LEN, &dwSize);
    // Switches off Nagle's algorithm, so a small send does not wait for the acknowledgement of the
    // one before. A failure costs only latency and is logged, not returned.
    int nNoDelay = 1;
    if (m_SocketStream.SetOption(IPPROTO_TCP, TCP_NODELAY, &nNoDelay, sizeof(nNoDelay)) == -1) {
        KW_ERROR_TRACE_THIS("CKwTransportTcp::Open_t, SetOption(TCP_NODELAY) failed! err=" << errno);
    }
    // A missing reactor fails the open with KW_ERROR_NULL_POINTER, which is why the success branch
    // can use m_pReactor unchecked. KW_ERROR_FOUND counts as success too.
    int rv = m_pReactor ? m_pReactor->RegisterHandler(this, IKwEventHandler::READ_MASK | IKwEventHandler::WRITE_MASK)
                        : KW_ERROR_NULL_POINTER;
    if (rv == KW_OK || rv == KW_ERROR_FOUND) {
        // The socket may stay quiet: an input notification delivers what was read ahead, after Open returns.
        if (!m_strAhead.empty() && m_pReactor->NotifyHandler(this, IKwEventHandler::READ_MASK) != KW_OK)
            KW_ERROR_TRACE_THIS("CKwTransportTcp::Open_t, NotifyHandler() failed! ahead=" << m_strAhead.size());
        return KW_OK;
    }
    KW_ERROR_TRACE_THIS("CKwTransportTcp::Open_t, RegisterHandler(READ_MASK|WRITE_MASK) failed!");
    return rv;
}

int CKwTransportTcp::Close_t(int aReason)
{
    // An invalid handle means there is nothing to undo. This also covers a socket detached through
    // SetOption(KW_OPT_TRANSPORT_FD), which must not be closed here.
    if (m_SocketStream.GetHandle() != KW_INVALID_HANDLE) {
        // The handler is removed while GetHandle still returns the registered handle; after the
        // close the system may give the same value to another socket.
        if (m_pReactor)
            m_pReactor->RemoveHandler(this, IKwEventHandler::ALL_EVENTS_MASK);
        m_SocketStream.Close(aReason);
    }
    return KW_OK;
}

int CKwTransportTcp::OnInput(KW_HANDLE aFd)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    (void)aFd;
    if (!m_strAhead.empty()) {
        // The swap empties m_strAhead before the sink runs, so the bytes are delivered once even
        // if the callback leads back here, and the local string keeps them alive during the call.
        CKwString strAhead;
        strAhead.swap(m_strAhead);
        // The block only borrows the string's memory, hence DONT_DELETE; the bytes end with this
        // scope.
        CKwMessageBlock mbAhead((DWORD)strAhead.size(), strAhead.data(),
                                CKwMessageBlock::DONT_DELETE | CKwMessageBlock::WRITE_LOCKED, (DWORD)strAhead.size());
        if (m_pSink)
            m_pSink->OnReceive(mbAhead, this, NULL);
        // The sink may have disconnected (deletion waits for a timer, so this object is still here).
        if (m_SocketStream.GetHandle() == KW_INVALID_HANDLE)
            return 0;
    }
    return Recv_i();
}

// Does one read and returns 0 after data, -2 when the socket has nothing to give, and -1 at end of
// stream or on an error.
int CKwTransportTcp::Recv_i()
{
    int nRecv = m_SocketStream.Recv(s_szTcpRecvBuffer, kTcpRecvBufferSize, 0);
    if (nRecv > 0) {
        AddRecvBytes((DWORD)nRecv);
        CKwMessageBlock mbOn((DWORD)nRecv, s_szTcpRecvBuffer,
                             CKwMessageBlock::DONT_DELETE | CKwMessageBlock::WRITE_LOCKED, (DWORD)nRecv);
        if (m_pSink)
            m_pSink->OnReceive(mbOn, this, NULL);
        // No member is touched after the callback, since the sink may have disconnected in it.
        return 0;
    }
    // Zero bytes means the peer has finished sending, not that the socket is merely quiet.
    if (nRecv == 0) {
        KW_WARNING_TRACE_THIS("CKwTransportTcp::Recv_i, recv() 0! fd=" << (long)GetHandle());
        return -1;
    }
    // Saved at once because the trace and the text lookup may change the thread's error code; it
    // is put back before the return.
    int nErr = errno;
    if (nErr == WSAEWOULDBLOCK)
        return -2;
    KW_WARNING_TRACE_THIS("CKwTransportTcp::Recv_i, recv() failed! fd=" << (long)GetHandle()
                                                                        << " err=" << KwSystemErrorText(nErr));
    ::SetLastError((DWORD)nErr);
    return -1;
}

int CKwTransportTcp::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    if (m_SocketStream.GetHandle() == KW_INVALID_HANDLE)
        return KW_ERROR_NOT_INITIALIZED;
    // An input of 0 means no limit. With 3000 on input and 1000 bytes taken in the first round,
    // the next FillIov may gather 2000. As the same field returns the count, a caller reusing the
    // record has to reset it, as the thread proxy does before each send.
    DWORD dwLimit = 0xFFFFFFFFu;
    if (aPara && aPara->m_dwHaveSent != 0)
        dwLimit = aPara->m_dwHaveSent;

    DWORD dwTotal = 0;
    // The socket layer re-arms the write notification only after a send that would block, so a partial send is
    // followed by another attempt: either it takes the rest or it blocks, and then OnOutput is sure to come.
    for (;;) {
        DWORD dwFill = aData.FillIov(s_TcpIov, kTcpIovMax, dwLimit - dwTotal);
        if (dwFill == 0) {
            if (dwTotal == 0)
                KW_ASSERTE(dwFill > 0);
            break;
        }
        // The size of this round is summed from the descriptors, because the limit or the
        // descriptor maximum can make it smaller than the chain.
        DWORD dwWant = 0;
        for (DWORD i = 0; i < dwFill; ++i)
            dwWant += s_TcpIov[i].iov_len;
        DWORD dwSent = 0;
        // Without an OVERLAPPED structure the call finishes before it returns, so dwSent is final
        // here. The cast relies on the layout assertion at the top.
        int rv = ::WSASend((SOCKET)m_SocketStream.GetHandle(), reinterpret_cast<LPWSABUF>(s_TcpIov), dwFill, &dwSent, 0,
                           NULL, NULL);
        if (rv == SOCKET_ERROR) {
            int nErr = ::WSAGetLastError();
            if (dwTotal > 0) {
                // Part of the chain went out. Would-block: the write notification is armed again; another error
                // shows again on the next send or through the reactor.
                break;
            }
            if (nErr == WSAEWOULDBLOCK) {
                // A sender that keeps offering data to a full socket would write the line on every call: it marks
                // the start of the wait only.
                if (!m_bNeedOnSend)
                    KW_WARNING_TRACE_THIS("CKwTransportTcp::SendData, sendv() failed! err=" << KwSystemErrorText(nErr));
                m_bNeedOnSend = TRUE;
                return KW_ERROR_PARTIAL_DATA;
            }
            KW_WARNING_TRACE_THIS("CKwTransportTcp::SendData, sendv() failed! err=" << KwSystemErrorText(nErr));
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        AddSentBytes(dwSent);
        dwTotal += dwSent;
        // Advancing right away makes the next FillIov start at the first byte not taken, and lets
        // the caller offer the same chain again without repeating data.
        aData.AdvanceChainedReadPtr(dwSent);
        if (dwSent < dwWant)
            continue; // partial: try once more so that a would-block re-arms the notification
        if (dwTotal >= dwLimit || aData.GetChainedLength() == 0)
            break;
        // More than 1024 pieces: go on with the next ones.
    }
    if (aPara)
        aPara->m_dwHaveSent = dwTotal;
    // Reaching the limit is a complete send even if the chain has more: a limit of 3000 on a chain
    // of 5000 returns KW_OK with 2000 bytes still readable.
    if (dwTotal >= dwLimit || aData.GetChainedLength() == 0)
        return KW_OK;
    m_bNeedOnSend = TRUE;
    return KW_ERROR_PARTIAL_DATA;
}

int CKwTransportTcp::OnOutput(KW_HANDLE aFd)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    (void)aFd;
    // Output notifications also come when no sender is waiting; those are not passed on.
    if (!m_bNeedOnSend)
        return 0;
    // Cleared before the callback, because a send made inside OnSend may fill the socket again and
    // set it anew; clearing afterwards would lose that wait.
    m_bNeedOnSend = FALSE;
    KW_INFO_TRACE_THIS("CKwTransportTcp::OnOutput, fd=" << (long)GetHandle());
    if (m_pSink)
        m_pSink->OnSend(this, NULL);
    return 0;
}

// The command decides what aArg must point to, for example a CKwInetAddr for the addresses and a
// BOOL for KW_OPT_TRANSPORT_ALIVE; nothing checks the type.
int CKwTransportTcp::GetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    switch (aCommand) {
    case KW_OPT_TRANSPORT_FIO_NREAD:
        if (m_SocketStream.Control(FIONREAD, aArg) == -1) {
            KW_WARNING_TRACE_THIS("CKwTransportTcp::GetOption, (KW_OPT_TRANSPORT_FIO_NREAD) failed! err=" << errno);
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        return KW_OK;
    case KW_OPT_TRANSPORT_FD:
        *static_cast<KW_HANDLE*>(aArg) = m_SocketStream.GetHandle();
        return KW_OK;
    case KW_OPT_TRANSPORT_LOCAL_ADDR:
        if (m_SocketStream.GetLocalAddr(*static_cast<CKwInetAddr*>(aArg)) == -1) {
            KW_WARNING_TRACE_THIS("CKwTransportTcp::GetOption, (KW_OPT_TRANSPORT_LOCAL_ADDR) failed! err=" << errno);
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        return KW_OK;
    case KW_OPT_TRANSPORT_PEER_ADDR:
        // An address stored through SetOption wins over the socket's own, which behind a proxy
        // would be the proxy's. Port 0 marks that none was stored.
        if (m_addrPeer.GetPort() != 0) {
            *static_cast<CKwInetAddr*>(aArg) = m_addrPeer;
            return KW_OK;
        }
        if (m_SocketStream.GetRemoteAddr(*static_cast<CKwInetAddr*>(aArg)) == -1) {
            KW_WARNING_TRACE_THIS("CKwTransportTcp::GetOption, (KW_OPT_TRANSPORT_PEER_ADDR) failed! err=" << errno);
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        return KW_OK;
    case KW_OPT_TRANSPORT_ALIVE: {
        if (m_SocketStream.GetHandle() == KW_INVALID_HANDLE) {
            *static_cast<BOOL*>(aArg) = FALSE;
            return KW_ERROR_NOT_INITIALIZED;
        }
        // MSG_PEEK leaves the byte in place for Recv_i. A waiting byte or a would-block counts as
        // alive; 0 (the peer finished) or another error does not.
        char cPeek;
        int nRecv = m_SocketStream.Recv(&cPeek, sizeof(cPeek), MSG_PEEK);
        *static_cast<BOOL*>(aArg) = (nRecv > 0 || (nRecv < 0 && errno == WSAEWOULDBLOCK)) ? TRUE : FALSE;
        return KW_OK;
    }
    case KW_OPT_TRANSPORT_TYPE:
        *static_cast<DWORD*>(aArg) = 1;
        return KW_OK;
    case KW_OPT_TRANSPORT_RCV_BUF_LEN:
    case KW_OPT_TRANSPORT_SND_BUF_LEN: {
        int nLen = sizeof(DWORD);
        int nOpt = aCommand == KW_OPT_TRANSPORT_RCV_BUF_LEN ? SO_RCVBUF : SO_SNDBUF;
        if (m_SocketStream.GetOption(SOL_SOCKET, nOpt, aArg, &nLen) == -1)
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        return KW_OK;
    }
    default:
        return CKwTransportBase::GetOption(aCommand, aArg);
    }
}

int CKwTransportTcp::SetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    switch (aCommand) {
    case KW_OPT_TRANSPORT_FD: {
        // Only KW_INVALID_HANDLE is accepted, so this option can detach a socket but not install
        // one.
        KW_HANDLE hdNew = *static_cast<KW_HANDLE*>(aArg);
        KW_ASSERTE_RETURN(hdNew == KW_INVALID_HANDLE, KW_ERROR_INVALID_ARG);
        // Detach: the socket is handed to someone else and stays open; the reactor forgets this handler.
        if (m_SocketStream.GetHandle() != KW_INVALID_HANDLE && m_pReactor)
            m_pReactor->RemoveHandler(this, IKwEventHandler::ALL_EVENTS_MASK);
        // From here on Close_t, and with it the destructor, finds no handle and leaves the socket
        // to its new holder.
        m_SocketStream.SetHandle(KW_INVALID_HANDLE);
        return KW_OK;
    }
    case KW_OPT_TRANSPORT_PEER_ADDR:
        m_addrPeer = *static_cast<CKwInetAddr*>(aArg);
        return KW_OK;
    case KW_OPT_TRANSPORT_KEEPALIVE: {
        DWORD dwTime = *static_cast<DWORD*>(aArg);
        // Only zero or non-zero matters: 30 turns keep-alive on, 0 turns it off, and the probe
        // timing is left to the system.
        int nOn = dwTime ? 1 : 0;
        if (m_SocketStream.SetOption(SOL_SOCKET, SO_KEEPALIVE, &nOn, sizeof(nOn)) == -1) {
            KW_ERROR_TRACE_THIS(
                "CKwTransportTcp::SetOption, SetOption(SO_KEEPALIVE) failed! dwTime=" << dwTime << " err=" << errno);
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        }
        return KW_OK;
    }
    case KW_OPT_TRANSPORT_RCV_BUF_LEN:
    case KW_OPT_TRANSPORT_SND_BUF_LEN: {
        int nOpt = aCommand == KW_OPT_TRANSPORT_RCV_BUF_LEN ? SO_RCVBUF : SO_SNDBUF;
        if (m_SocketStream.SetOption(SOL_SOCKET, nOpt, aArg, sizeof(DWORD)) == -1)
            return KW_ERROR_NETWORK_SOCKET_ERROR;
        return KW_OK;
    }
    case KW_OPT_TRANSPORT_TOS:
        return SetTos2Socket(m_SocketStream.GetHandle(), *static_cast<DWORD*>(aArg));
    default:
        KW_WARNING_TRACE_THIS("CKwTransportTcp::SetOption, unknow aCommand=" << aCommand << " aArg=" << aArg);
        return KW_ERROR_INVALID_ARG;
    }
}
