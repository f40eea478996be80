/*
 * Runs UDP sockets on the network thread and splits their datagrams into one transport per peer.
 * The manager finds an endpoint by its bound local address; the endpoint owns the socket and finds
 * a transport by peer and local address. The reactor calls OnInput, which reads the socket, finds
 * or creates the sender's transport and hands it the bytes. Both tables hold one reference per
 * entry and use the bound address in their keys, so Open must settle that address first. An
 * endpoint that loses its acceptor and its last transport closes and leaves the manager.
 */
#include "transport/KwUdpEndpoint.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "KwConfigInitFile.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwThreadManager.h"
#include "transport/KwTransportUdp.h"
#include "KwUtils.h"

namespace {

// 16384 bytes, the largest datagram OnInput can deliver; a larger one is dropped there.
constexpr DWORD kUdpRecvBufferSize = 0x4000;
constexpr int kUdpSocketBufferSize = 0x40000;
constexpr int kDefaultPeerMax = 10000;
constexpr int kDefaultPeerIdleSeconds = 120;

// A setting of 0 or below gives the default, so neither the peer limit nor the idle limit can be
// switched off by setting it to 0.
int SettingOr(const char* aKey, int aDefault)
{
    int n = ::get_int_param("NETWORK", aKey);
    return n > 0 ? n : aDefault;
}

// Shared by every endpoint: all of them run on the network thread, one notification at a time.
char s_szUdpRecvBuffer[kUdpRecvBufferSize];

// Read from any thread (a program waiting for the network thread to finish).
std::atomic<size_t> s_nLiveUdpObjects{0};

// Must stay in ascending order, because KwHashNextPrime takes the first entry that is large
// enough. Each prime is about twice the one before.
const unsigned long s_aPrimes[] = {53ul,        97ul,         193ul,        389ul,       769ul,       1543ul,
                                   3079ul,      6151ul,       12289ul,      24593ul,     49157ul,     98317ul,
                                   196613ul,    393241ul,     786433ul,     1572869ul,   3145739ul,   6291469ul,
                                   12582917ul,  25165843ul,   50331653ul,   100663319ul, 201326611ul, 402653189ul,
                                   805306457ul, 1610612741ul, 3221225473ul, 4294967291ul};

} // namespace

// Gives the smallest listed prime not below aCount: 53 gives 53, 100 gives 193. A count above the
// last entry gets the last entry, so the result can be smaller than aCount.
unsigned long KwHashNextPrime(unsigned long aCount)
{
    for (unsigned long p : s_aPrimes) {
        if (p >= aCount)
            return p;
    }
    return s_aPrimes[sizeof(s_aPrimes) / sizeof(s_aPrimes[0]) - 1];
}

// Address and port are kept in network byte order, as sockaddr_in holds them; any other code that
// builds a key must do the same or lookups miss.
CKwUdpEndpointKey CKwUdpEndpointKey::From(const CKwInetAddr& aAddr)
{
    return CKwUdpEndpointKey{aAddr.GetPtr()->sin_addr.s_addr, aAddr.GetPtr()->sin_port};
}

unsigned long CKwUdpEndpointHash::operator()(const CKwUdpEndpointKey& aKey) const
{
    // The factor 65537 copies the port into both 16-bit halves: port 5000 (0x1388) becomes
    // 0x13881388. The largest port gives 65535 * 65537 = 0xFFFFFFFF, so the product still fits in
    // 32 bits.
    DWORD dwPort = ntohs(aKey.m_wPort);
    return (DWORD)(aKey.m_dwIp ^ (dwPort * 65537u));
}

CKwUdpTransportKey CKwUdpTransportKey::From(const CKwInetAddr& aPeer, const CKwInetAddr& aLocal)
{
    return CKwUdpTransportKey{aPeer.GetPtr()->sin_addr.s_addr, aPeer.GetPtr()->sin_port,
                              aLocal.GetPtr()->sin_addr.s_addr, aLocal.GetPtr()->sin_port};
}

unsigned long CKwUdpTransportHash::operator()(const CKwUdpTransportKey& aKey) const
{
    // The two shifts fold the high bits into the low ones, which matter most when a table takes
    // the hash modulo its size. 0x12345678 becomes 0x1234444C after the first and 0x12267008 after
    // the second. XOR ignores order, so swapping the two ports gives the same hash and the key
    // comparison has to tell them apart.
    int h = (int)(aKey.m_dwPeerIp ^ (DWORD)aKey.m_wPeerPort ^ aKey.m_dwLocalIp ^ (DWORD)aKey.m_wLocalPort);
    h ^= h >> 16;
    h ^= h >> 8;
    // Going through DWORD keeps a negative h from being sign-extended where unsigned long has 64
    // bits.
    return (DWORD)h;
}

// ---- CKwUdpEndpoint

CKwUdpEndpoint::CKwUdpEndpoint(CKwUdpEndpointManager* aManager)
    : m_pManager(aManager), m_pReactor(NULL), m_pAcceptor(NULL), m_pSink(NULL), m_bInManager(FALSE),
      m_nPeerMax((size_t)SettingOr("UDP_PEER_MAX", kDefaultPeerMax)),
      m_llPeerIdleMs(1000LL * SettingOr("UDP_PEER_IDLE_SECONDS", kDefaultPeerIdleSeconds)), m_llNextRoomTick(0),
      m_bPeersFull(FALSE)
{
    CKwThreadManager* pThreadManager = CKwThreadManager::Instance();
    // Without a thread manager the reactor stays NULL; construction still succeeds and Open then
    // fails with KW_ERROR_NULL_POINTER.
    if (pThreadManager)
        m_pReactor = pThreadManager->GetThreadReactor(CKwThreadManager::TT_NETWORK);
    KW_ASSERTE(m_pReactor);
    CKwUdpEndpointManager::CountLive(1);
    KW_INFO_TRACE_THIS("CKwUdpEndpoint::CKwUdpEndpoint");
}

CKwUdpEndpoint::~CKwUdpEndpoint()
{
    KW_INFO_TRACE_THIS("CKwUdpEndpoint::~CKwUdpEndpoint");
    Close_i();
    CKwUdpEndpointManager::CountLive(-1);
}

void CKwUdpEndpoint::OnReferenceDestroy()
{
    // Off the owner thread the object is deleted on the spot instead of through the base class.
    if (!m_Est.IsOwnerThread()) {
        delete this;
        return;
    }
    CKwReferenceControlSingleThread::OnReferenceDestroy();
}

KW_HANDLE CKwUdpEndpoint::GetHandle() const
{
    return m_Socket.GetHandle();
}

// Binds the socket, reads back the address it really got and registers for reading. Any failure
// after the bind ends at the bottom, where the handler is removed and the socket closed, so a
// later call finds an invalid handle and can open again.
int CKwUdpEndpoint::Open(const CKwInetAddr& aLocal)
{
    m_addrLocal = aLocal;
    if (m_Socket.Open(m_addrLocal) == -1) {
        KW_ERROR_TRACE_THIS("CKwUdpEndpoint::Open, socket Open failed! addr=" << m_addrLocal.GetIpDisplayName()
                                                                              << " port=" << m_addrLocal.GetPort()
                                                                              << " err=" << KwSystemErrorText(errno));
        return KW_ERROR_NETWORK_SOCKET_ERROR;
    }
    int rv = KW_OK;
    // With port 0 the system picks the port. The real one has to be in m_addrLocal before a
    // transport or the manager builds a key from it.
    if (m_Socket.GetLocalAddr(m_addrLocal) == -1) {
        KW_ERROR_TRACE_THIS("CKwUdpEndpoint::Open, GetLocalAddr failed! err=" << KwSystemErrorText(errno));
        rv = KW_ERROR_NETWORK_SOCKET_ERROR;
    }
    if (KW_SUCCEEDED(rv)) {
        // OnInput reads until the socket would block; on a blocking socket that last read would
        // hang the network thread.
        m_Socket.Enable(KW_IPC_SAP::NON_BLOCK);
        int nSize = kUdpSocketBufferSize;
        // The results are not checked: a system that grants smaller buffers does not make Open
        // fail.
        m_Socket.SetOption(SOL_SOCKET, SO_SNDBUF, &nSize, sizeof(nSize));
        m_Socket.SetOption(SOL_SOCKET, SO_RCVBUF, &nSize, sizeof(nSize));
        rv = m_pReactor ? m_pReactor->RegisterHandler(this, IKwEventHandler::READ_MASK) : KW_ERROR_NULL_POINTER;
        if (KW_SUCCEEDED(rv)) {
            KW_INFO_TRACE_THIS("CKwUdpEndpoint::Open, ip=" << m_addrLocal.GetIpDisplayName()
                                                           << " port=" << m_addrLocal.GetPort()
                                                           << " fd=" << (long)m_Socket.GetHandle());
            return KW_OK;
        }
        KW_WARNING_TRACE_THIS("CKwUdpEndpoint::Open, RegisterHandler failed! rv=" << rv);
    }
    if (m_pReactor)
        m_pReactor->RemoveHandler(this, IKwEventHandler::ALL_EVENTS_MASK);
    m_Socket.Close(0);
    return rv;
}

// Also turns an endpoint that was opened by Connect into a listening one. Its socket is open
// already, so aLocal is not used then. One endpoint takes one acceptor at a time.
int CKwUdpEndpoint::StartListen(IKwAcceptor* aAcceptor, IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aLocal)
{
    if (m_pAcceptor) {
        KW_WARNING_TRACE_THIS("CKwUdpEndpoint::StartListen, already listen!");
        return KW_ERROR_ALREADY_INITIALIZED;
    }
    if (m_Socket.GetHandle() == KW_INVALID_HANDLE) {
        int rv = Open(aLocal);
        if (KW_FAILED(rv))
            return rv;
    }
    m_pAcceptor = aAcceptor;
    m_pSink = aSink;
    // Half the idle limit, split into seconds and microseconds. The default of 120000 ms gives 60
    // s and 0 us; 125000 ms would give 62 s and 500000 us.
    m_IdleTimer.Schedule(this, CKwTimeValue((long)(m_llPeerIdleMs / 2000), (long)(m_llPeerIdleMs / 2 % 1000) * 1000L));
    return KW_OK;
}

int CKwUdpEndpoint::StopListen()
{
    KW_INFO_TRACE_THIS("CKwUdpEndpoint::StopListen, m_pAcceptor=" << (const void*)m_pAcceptor);
    if (!m_pAcceptor)
        return KW_OK;
    // Kept alive until the end of the call: the last transport's removal may take the endpoint out of the
    // manager.
    AddReference();
    // Cleared before the transports go, so that RemoveTransport, on taking out the last one, sees
    // no acceptor and shuts the endpoint down itself.
    m_pAcceptor = NULL;
    m_pSink = NULL;
    m_IdleTimer.Cancel();
    // Transports made by Connect are spared, and while one of them remains the endpoint keeps its
    // socket.
    for (CKwTransportUdp* pTrans : m_Transports.Values()) {
        if (pTrans->IsCreatedByAcceptor())
            pTrans->Disconnect(0);
    }
    // For a listener that had no transports to remove. If the loop above already took the endpoint
    // out of the manager, m_bInManager is FALSE and nothing is done twice.
    if (m_Transports.Size() == 0 && m_bInManager) {
        KW_INFO_TRACE_THIS("CKwUdpEndpoint::StopListen, trpt empty.");
        Close_i();
        RemoveFromManager_i();
    }
    ReleaseReference();
    return KW_OK;
}

// Sends nothing to the peer: connecting means opening the socket if needed and entering a
// transport in the table. A second transport for the same peer is refused with KW_ERROR_FOUND. The
// peer limit is not applied here, it holds for peers arriving in OnInput.
int CKwUdpEndpoint::Connect(const CKwInetAddr& aPeer, const CKwInetAddr* aLocal, CKwTransportUdp*& aTrpt)
{
    aTrpt = NULL;
    if (m_Socket.GetHandle() == KW_INVALID_HANDLE) {
        int rv = Open(aLocal ? *aLocal : CKwInetAddr());
        if (KW_FAILED(rv))
            return rv;
    }
    CKwUdpTransportKey key = CKwUdpTransportKey::From(aPeer, m_addrLocal);
    if (m_Transports.Find(key)) {
        KW_WARNING_TRACE_THIS("CKwUdpEndpoint::Connect, transport found!");
        ::SetLastError(KW_ERROR_FOUND);
        return KW_ERROR_FOUND;
    }
    CKwTransportUdp* pTrans = new CKwTransportUdp(m_pReactor, this, aPeer, FALSE);
    // This reference belongs to the table. The caller gets a bare pointer in aTrpt and must take
    // its own reference to keep the transport.
    pTrans->AddReference();
    m_Transports.Insert(key, pTrans);
    aTrpt = pTrans;
    KW_INFO_TRACE_THIS("CKwUdpEndpoint::Connect, connect() successful. localip="
                       << m_addrLocal.GetIpDisplayName() << " port=" << m_addrLocal.GetPort()
                       << " peerip=" << aPeer.GetIpDisplayName() << " port=" << aPeer.GetPort()
                       << " fd=" << (long)m_Socket.GetHandle());
    return KW_OK;
}

// Called by a transport that closes. An unknown peer is ignored, which covers calls made after
// Close_i has emptied the table.
void CKwUdpEndpoint::RemoveTransport(const CKwInetAddr& aPeer)
{
    CKwUdpTransportKey key = CKwUdpTransportKey::From(aPeer, m_addrLocal);
    CKwTransportUdp** ppTrans = m_Transports.Find(key);
    if (!ppTrans)
        return;
    // Copied out first, since ppTrans points into the table and is no longer valid after Erase.
    CKwTransportUdp* pTrans = *ppTrans;
    m_Transports.Erase(key);
    pTrans->ReleaseReference();
    if (!m_pAcceptor && m_Transports.Size() == 0) {
        KW_INFO_TRACE_THIS("CKwUdpEndpoint::RemoveTransport, trpt & acceptor empty.");
        // RemoveFromManager_i drops the manager's reference, which may be the last; this one keeps
        // the endpoint alive until the method is done.
        AddReference();
        Close_i();
        RemoveFromManager_i();
        ReleaseReference();
    }
}

// The manager finds the entry by m_addrLocal, so that address must not change while the endpoint
// is registered. The caller must hold a reference of its own, because the manager's is released in
// here.
void CKwUdpEndpoint::RemoveFromManager_i()
{
    if (m_bInManager && m_pManager) {
        m_bInManager = FALSE;
        m_pManager->RemoveEndpoint(m_addrLocal);
    }
}

// Shuts everything down without telling the transports' sinks. It can run repeatedly, for instance
// once on the last removal and again in the destructor: the second time the handle is invalid and
// the table empty.
void CKwUdpEndpoint::Close_i()
{
    m_pAcceptor = NULL;
    m_pSink = NULL;
    m_IdleTimer.Cancel();
    if (m_Socket.GetHandle() != KW_INVALID_HANDLE) {
        // Removed while the handle is still valid; after Close the reactor could no longer match
        // this handler to its descriptor.
        if (m_pReactor)
            m_pReactor->RemoveHandler(this, IKwEventHandler::ALL_EVENTS_MASK);
        m_Socket.Close(0);
    }
    // The table is emptied before any transport is released, so code that runs during a release
    // finds no half-dismantled entries.
    std::vector<CKwTransportUdp*> vTrans = m_Transports.Values();
    m_Transports.Clear();
    for (CKwTransportUdp* pTrans : vTrans) {
        // A transport the user still holds must not reach this endpoint any more.
        pTrans->DetachEndpoint();
        pTrans->ReleaseReference();
    }
}

// Reads datagrams until the socket would block and routes each by its sender. Sink callbacks run
// inside the loop and may close the endpoint, hence the reference held throughout and the handle
// check before each read.
int CKwUdpEndpoint::OnInput(KW_HANDLE aFd)
{
    (void)aFd;
    AddReference();
    CKwInetAddr addrFrom;
    int nErr = 0;
    while (m_Socket.GetHandle() != KW_INVALID_HANDLE) {
        int nRecv = m_Socket.RecvFrom(s_szUdpRecvBuffer, kUdpRecvBufferSize, addrFrom, 0);
        if (nRecv < 0) {
            nErr = errno;
            if (nErr == WSAEMSGSIZE) {
                // Larger than the receive buffer: the datagram cannot be delivered whole. It is dropped; the
                // peer's transport stays.
                KW_WARNING_TRACE_THIS("CKwUdpEndpoint::OnInput, datagram too large, dropped. ip="
                                      << addrFrom.GetIpDisplayName() << " port=" << addrFrom.GetPort() << " size>"
                                      << kUdpRecvBufferSize);
                // Reset so that the dropped datagram is not handled as a socket error after the
                // loop.
                nErr = 0;
                continue;
            }
            break;
        }
        if (nRecv == 0)
            break;

        CKwUdpTransportKey key = CKwUdpTransportKey::From(addrFrom, m_addrLocal);
        CKwTransportUdp** ppTrans = m_Transports.Find(key);
        CKwTransportUdp* pTrans = ppTrans ? *ppTrans : NULL;
        if (!pTrans) {
            // An endpoint that does not listen accepts datagrams from the peers it connected to
            // and drops the rest.
            if (!m_pAcceptor)
                continue;
            if (m_Transports.Size() >= m_nPeerMax && !MakeRoom_i()) {
                // The flag limits the warning to one per full period; without it each dropped
                // datagram would write a line.
                if (!m_bPeersFull) {
                    KW_WARNING_TRACE_THIS("CKwUdpEndpoint::OnInput, peer limit reached, datagrams from new peers "
                                          "dropped. max="
                                          << m_nPeerMax << " ip=" << addrFrom.GetIpDisplayName()
                                          << " port=" << addrFrom.GetPort());
                    m_bPeersFull = TRUE;
                }
                continue;
            }
            if (m_bPeersFull) {
                KW_INFO_TRACE_THIS("CKwUdpEndpoint::OnInput, room for new peers again. peers=" << m_Transports.Size());
                m_bPeersFull = FALSE;
            }
            pTrans = new CKwTransportUdp(m_pReactor, this, addrFrom, TRUE);
            // The table's reference. The one taken after the insert belongs to this pass of the
            // loop and is given back at its end.
            pTrans->AddReference();
            m_Transports.Insert(key, pTrans);
            // Kept alive across the calls whatever the sink does with it.
            pTrans->AddReference();
            // The indication comes before the first datagram, which follows in the same pass. A
            // transport that has no sink by then loses that datagram.
            if (m_pSink)
                m_pSink->OnConnectIndication(KW_OK, pTrans, m_pAcceptor);
        } else {
            pTrans->AddReference();
        }
        pTrans->AddRecvBytes((DWORD)nRecv);
        // Wraps the shared receive buffer without copying. The next RecvFrom overwrites it, so the
        // bytes are good only during the call and a sink that keeps them needs its own copy.
        CKwMessageBlock mbOn((DWORD)nRecv, s_szUdpRecvBuffer,
                             CKwMessageBlock::DONT_DELETE | CKwMessageBlock::WRITE_LOCKED, (DWORD)nRecv);
        pTrans->OnReceiveDatagram(mbOn);
        pTrans->ReleaseReference();
    }
    if (nErr != 0 && nErr != WSAEWOULDBLOCK) {
        KW_WARNING_TRACE("CKwUdpEndpoint::OnInput, RecvFrom() failed! ip=" << addrFrom.GetIpDisplayName() << " port="
                                                                           << addrFrom.GetPort() << " nRecv=" << -1
                                                                           << " err=" << KwSystemErrorText(nErr));
        CKwTransportUdp** ppTrans = m_Transports.Find(CKwUdpTransportKey::From(addrFrom, m_addrLocal));
        if (ppTrans) {
            CKwTransportUdp* pTrans = *ppTrans;
            pTrans->AddReference();
            pTrans->OnClose(m_Socket.GetHandle(), IKwEventHandler::READ_MASK);
            pTrans->ReleaseReference();
        }
    }
    ReleaseReference();
    return 0;
}

// Passes the close on to the transports. The references on endpoint and transport cover the case
// that a transport removes itself, and with it perhaps the endpoint, during the call.
int CKwUdpEndpoint::OnClose(KW_HANDLE aFd, MASK aMask)
{
    KW_INFO_TRACE_THIS("CKwUdpEndpoint::OnClose, aFd=" << (long)aFd << " aMask=" << aMask);
    AddReference();
    for (CKwTransportUdp* pTrans : m_Transports.Values()) {
        pTrans->AddReference();
        pTrans->OnClose(aFd, aMask);
        pTrans->ReleaseReference();
    }
    ReleaseReference();
    return 0;
}

void CKwUdpEndpoint::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    // The periodic check spares peers that a user still holds; those are closed only when
    // MakeRoom_i needs their place.
    size_t nClosed = CloseIdle_i(FALSE, NULL);
    if (nClosed > 0)
        KW_INFO_TRACE_THIS("CKwUdpEndpoint::OnTimer, idle peers closed=" << nClosed << " left=" << m_Transports.Size());
}

// Closes accepted peers from which nothing was received for the idle limit; connected ones are
// skipped. Held peers are closed only with aHeldToo. aOldest, when given, is lowered to the
// earliest receive tick among the accepted peers that stay. Returns how many were closed.
size_t CKwUdpEndpoint::CloseIdle_i(BOOL aHeldToo, LONGLONG* aOldest)
{
    const LONGLONG llNow = GetTickCountEx();
    size_t nClosed = 0;
    AddReference();
    for (CKwTransportUdp* pTrans : m_Transports.Values()) {
        if (!pTrans->IsCreatedByAcceptor())
            continue;
        // Only the table's reference: no user holds it, so nobody can notice it go.
        const BOOL bHeld = pTrans->GetReference() != 1;
        const LONGLONG llLast = pTrans->GetLastReceiveTick();
        // With a limit of 120000 ms, a peer last heard 90000 ms ago stays in either case; one last
        // heard 130000 ms ago stays only if it is held and aHeldToo is FALSE.
        if (llNow - llLast < m_llPeerIdleMs || (bHeld && !aHeldToo)) {
            if (aOldest && llLast < *aOldest)
                *aOldest = llLast;
            continue;
        }
        // Taken after the count was compared with 1; taken earlier, it would make every peer look
        // held.
        pTrans->AddReference();
        if (bHeld) {
            KW_INFO_TRACE_THIS("CKwUdpEndpoint::CloseIdle_i, idle peer closed for new ones. ip="
                               << pTrans->GetPeerAddr().GetIpDisplayName()
                               << " port=" << pTrans->GetPeerAddr().GetPort() << " idle_ms=" << llNow - llLast);
            // A holder has to learn that its transport is gone, so this path reports an error; an
            // unheld peer is just disconnected.
            pTrans->CloseAndTell(KW_ERROR_NETWORK_ABORTED);
        } else {
            pTrans->Disconnect(0);
        }
        pTrans->ReleaseReference();
        ++nClosed;
    }
    ReleaseReference();
    return nClosed;
}

// Called for a new peer when the table is full. A scan that frees nothing sets the earliest time
// at which another can succeed, so a flood of new senders does not cost a walk over the whole
// table per datagram.
BOOL CKwUdpEndpoint::MakeRoom_i()
{
    const LONGLONG llNow = GetTickCountEx();
    if (llNow < m_llNextRoomTick)
        return FALSE;
    LONGLONG llOldest = llNow;
    const size_t nClosed = CloseIdle_i(TRUE, &llOldest);
    if (nClosed > 0)
        KW_WARNING_TRACE_THIS("CKwUdpEndpoint::MakeRoom_i, peer table full, idle peers closed=" << nClosed << " left="
                                                                                                << m_Transports.Size());
    // Decided by the actual size, not by nClosed, since the table must really have a free place.
    if (m_Transports.Size() < m_nPeerMax) {
        m_llNextRoomTick = 0;
        return TRUE;
    }
    // Nobody was idle long enough: no one can be before the quietest peer left reaches the limit.
    m_llNextRoomTick = llOldest + m_llPeerIdleMs;
    return FALSE;
}

// ---- CKwUdpEndpointManager

CKwUdpEndpointManager* CKwUdpEndpointManager::Instance()
{
    return CKwSingletonT<CKwUdpEndpointManager>::Instance();
}

CKwUdpEndpointManager::CKwUdpEndpointManager()
{
    KW_INFO_TRACE_THIS("CKwUdpEndpointManager::CKwUdpEndpointManager");
}

CKwUdpEndpointManager::~CKwUdpEndpointManager()
{
    std::vector<CKwUdpEndpoint*> vEndpoints = m_Endpoints.Values();
    // Emptied before the releases, so a RemoveEndpoint call made during one of them finds nothing
    // to release again.
    m_Endpoints.Clear();
    for (CKwUdpEndpoint* pEndpoint : vEndpoints)
        pEndpoint->ReleaseReference();
}

size_t CKwUdpEndpointManager::GetLiveCount()
{
    return s_nLiveUdpObjects.load();
}

void CKwUdpEndpointManager::CountLive(int aDelta)
{
    // A delta of -1 becomes the largest size_t and the unsigned addition wraps: 3 plus that value
    // is 2. Endpoints and transports share this one count.
    s_nLiveUdpObjects += (size_t)aDelta;
}

// Returns a pointer without a reference. The match is exact in address and port, so an endpoint
// bound to the wildcard address is not found by a specific one.
CKwUdpEndpoint* CKwUdpEndpointManager::FindEndpoint(const CKwInetAddr& aLocal)
{
    CKwUdpEndpoint** pp = m_Endpoints.Find(CKwUdpEndpointKey::From(aLocal));
    return pp ? *pp : NULL;
}

// The endpoint must be open, as its bound address becomes the key. The manager's reference is
// taken only after the insert succeeded; a duplicate address leaves the endpoint unchanged.
int CKwUdpEndpointManager::AddEndpoint(CKwUdpEndpoint* aEndpoint)
{
    KW_ASSERTE_RETURN(aEndpoint, KW_ERROR_INVALID_ARG);
    if (!m_Endpoints.Insert(CKwUdpEndpointKey::From(aEndpoint->GetLocalAddr()), aEndpoint))
        return KW_ERROR_FOUND;
    aEndpoint->AddReference();
    aEndpoint->m_bInManager = TRUE;
    return KW_OK;
}

int CKwUdpEndpointManager::StartListen(IKwAcceptor* aAcceptor, IKwAcceptorConnectorSink* aSink,
                                       const CKwInetAddr& aLocal, CKwInetAddr* aBound)
{
    CKwUdpEndpoint* pEndpoint = FindEndpoint(aLocal);
    if (pEndpoint) {
        int rv = pEndpoint->StartListen(aAcceptor, aSink, aLocal);
        if (KW_SUCCEEDED(rv) && aBound)
            *aBound = pEndpoint->GetLocalAddr();
        return rv;
    }
    pEndpoint = new CKwUdpEndpoint(this);
    // Held for the length of this call. On success the manager's reference remains after the
    // release below; on failure that release is the last one and the endpoint goes.
    pEndpoint->AddReference();
    int rv = pEndpoint->StartListen(aAcceptor, aSink, aLocal);
    if (KW_SUCCEEDED(rv))
        rv = AddEndpoint(pEndpoint);
    if (KW_SUCCEEDED(rv)) {
        if (aBound)
            *aBound = pEndpoint->GetLocalAddr();
    } else {
        // Also undoes a listen that succeeded when only AddEndpoint failed: the timer, the reactor
        // registration and the socket are given back.
        pEndpoint->Close_i();
    }
    pEndpoint->ReleaseReference();
    return rv;
}

// Expects the bound address, as StartListen returns it in aBound; after listening on port 0 the
// requested address finds nothing. An unknown address counts as success.
int CKwUdpEndpointManager::StopListen(const CKwInetAddr& aLocal)
{
    CKwUdpEndpoint* pEndpoint = FindEndpoint(aLocal);
    return pEndpoint ? pEndpoint->StopListen() : KW_OK;
}

// With a known aLocal the peer joins that endpoint and shares its socket. Without aLocal each call
// creates a new endpoint with a socket of its own.
int CKwUdpEndpointManager::Connect(const CKwInetAddr& aPeer, const CKwInetAddr* aLocal, CKwTransportUdp*& aTrpt)
{
    aTrpt = NULL;
    if (aLocal) {
        CKwUdpEndpoint* pEndpoint = FindEndpoint(*aLocal);
        if (pEndpoint)
            return pEndpoint->Connect(aPeer, aLocal, aTrpt);
    }
    CKwUdpEndpoint* pEndpoint = new CKwUdpEndpoint(this);
    pEndpoint->AddReference();
    int rv = pEndpoint->Connect(aPeer, aLocal, aTrpt);
    if (KW_SUCCEEDED(rv))
        rv = AddEndpoint(pEndpoint);
    if (KW_FAILED(rv)) {
        // Close_i releases the table's reference to the new transport, so the caller must not be
        // left with a pointer to it.
        aTrpt = NULL;
        pEndpoint->Close_i();
    }
    pEndpoint->ReleaseReference();
    return rv;
}

void CKwUdpEndpointManager::RemoveEndpoint(const CKwInetAddr& aBound)
{
    CKwUdpEndpointKey key = CKwUdpEndpointKey::From(aBound);
    CKwUdpEndpoint** pp = m_Endpoints.Find(key);
    if (!pp)
        return;
    CKwUdpEndpoint* pEndpoint = *pp;
    // Erased before the release, which may destroy the endpoint.
    m_Endpoints.Erase(key);
    pEndpoint->ReleaseReference();
}
