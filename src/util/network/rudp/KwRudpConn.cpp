/*
 * Runs the life of a reliable connection over UDP and its user's side. A send is duplicated into a
 * locked hand-off queue, moved on the network thread into the packet queues and sent from there;
 * delivered packets are dispatched by type to the handshake slots, the sink or the closing path.
 * Events posted to the network thread hold a reference, so the connection outlives them. In the
 * closed state sends are refused and late events or timer ticks send nothing. Disconnect frees the
 * queued records at once, while a lost connection keeps them until its destructor.
 */
#include "rudp/KwRudpConn.h"

#include <new>

#include "KwDebug.h"
#include "KwEventQueue.h"
#include "KwLog.h"
#include "KwNetworkError.h"
#include "rudp/KwRudpFlowControl.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"

#define RUDP_TRACE(level, str) KW_LOG_TRACE(level, 0, "[RUDP] " << str << " this=" << (const void*)this)

namespace {

constexpr LONGLONG kSilenceTimeoutUs = 180000000; // 180 s
constexpr int kDefaultMtu = 1200;
constexpr DWORD kDefaultMaxSendBuffer = 0x20000;
constexpr size_t kHandOffBurst = 100;

} // namespace

// Carries the user's packets of another thread to the network thread.
namespace {
// An event of a connection holds a reference to it from the post until the event is gone.
class CKwRudpConnEvent : public IKwEvent
{
public:
    explicit CKwRudpConnEvent(CKwRudpConn* aConn) : m_pConn(aConn) { m_pConn->AddReference(); }
    void OnDestorySelf() override
    {
        // The last reference may go here; the connection deletes itself later on the network thread.
        m_pConn->ReleaseReference();
        delete this;
    }

protected:
    CKwRudpConn* m_pConn;
};
} // namespace

class CKwRudpConn::CHandOffEvent : public CKwRudpConnEvent
{
public:
    using CKwRudpConnEvent::CKwRudpConnEvent;
    int OnEventFire() override
    {
        if (m_pConn->GetState() == KW_RUDP_STATE_CONNECTED && m_pConn->TakeHandOff_i())
            m_pConn->UpdateSending(m_pConn->m_llLastKnownTime, false);
        return KW_OK;
    }
};

// Answers the datagrams that one read of the socket brought, once they are all handled.
class CKwRudpConn::CAnswerEvent : public CKwRudpConnEvent
{
public:
    using CKwRudpConnEvent::CKwRudpConnEvent;
    int OnEventFire() override
    {
        // Cleared first, so that a datagram handled from now on can post its own answer and a
        // closed connection leaves no flag set.
        m_pConn->m_bAnswerPending = false;
        if (m_pConn->GetState() == KW_RUDP_STATE_CONNECTED) {
            const LONGLONG llNow = Now();
            m_pConn->UpdateSending(llNow > m_pConn->m_llLastKnownTime ? llNow : m_pConn->m_llLastKnownTime, true);
        }
        return KW_OK;
    }
};

// Merges the answers to several datagrams: the first posts an event, the others find the flag set.
// If five are handled before the event fires, UpdateSending runs once for all five.
void CKwRudpConn::PostAnswer_i()
{
    if (m_bAnswerPending)
        return;
    IKwEventQueue* pQueue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_NETWORK);
    if (!pQueue) {
        UpdateSending(m_llLastKnownTime, true);
        return;
    }
    m_bAnswerPending = true;
    // A refused post must clear the flag again, or every later call would return early and no
    // answer would be posted.
    if (pQueue->PostEvent(new CAnswerEvent(this), IKwEventQueue::EPRIORITY_NORMAL) != KW_OK)
        m_bAnswerPending = false;
}

LONGLONG CKwRudpConn::Now()
{
    CKwTimeValue tv = CKwTimeValue::GetMonotonicTime();
    return (LONGLONG)tv.GetSec() * 1000000 + tv.GetUsec();
}

// m_llLastKnownTime copies m_llLastReceiveTime, which works because that member is declared
// earlier and so initialised first. Both start at the construction time, so the silence check in
// OnTimer begins at zero.
CKwRudpConn::CKwRudpConn()
    : m_nState(KW_RUDP_STATE_NEW), m_bClient(false), m_bOwnReference(true), m_nMtuSize(kDefaultMtu),
      m_dwMaxSendBufferSize(kDefaultMaxSendBuffer), m_llLastReceiveTime(Now()), m_llSilenceTimeout(kSilenceTimeoutUs),
      m_bKeepAliveEnabled(TRUE), m_bSentSinceTick(false), m_dwBytesQueued(0), m_dwBytesAcknowledged(0),
      m_bSendBlocked(false), m_wReceivedDropCount(0), m_wSendDropPacketCount(0), m_wResendIncrement(0),
      m_wNextPacketNo(0), m_wNextSplitPacketId(0), m_DatagramStream(1472), m_llLastKnownTime(m_llLastReceiveTime),
      m_llLastAckProgressTime(0), m_llRttEstimate(100), m_llResendTimeout(240000), m_dBitsPerUpdate(104857600.0),
      m_dAvailableBits(0), m_wWaitingPacketId(0), m_nEarlyCount(0), m_nEarlyBytes(0), m_dwEarlyRefusedCount(0),
      m_nSplitBytes(0), m_nHandOffWritten(0), m_nHandOffTaken(0)
{
    m_wStatus = KW_RUDP_STATE_NEW;
    m_wPrevStatus = KW_RUDP_STATE_NEW;
    for (int i = 0; i < KW_RUDP_CHANNELS; ++i) {
        m_awNextOrderedId[i] = m_awNextSequencedId[i] = 0;
        m_awWaitingOrderId[i] = m_awWaitingSequencedId[i] = 0;
    }
    CKwRudpFlowControl::Instance();
    AddReference(); // the connection's own, given up on entering state 1
}

DWORD CKwRudpConn::AddReference()
{
    std::lock_guard<std::recursive_mutex> lock(m_ReferenceMutex);
    return CKwCnLayerBase::AddReference();
}

DWORD CKwRudpConn::ReleaseReference()
{
    // The guard unlocks this member mutex after the base call has returned, which relies on the
    // base putting off the deletion instead of destroying the object inside the call.
    std::lock_guard<std::recursive_mutex> lock(m_ReferenceMutex);
    return CKwCnLayerBase::ReleaseReference();
}

CKwRudpConn::~CKwRudpConn()
{
    ClearAll_i();
}

CKwRudpPacketPool& CKwRudpConn::Pool_i()
{
    return CKwRudpFlowControl::Instance()->GetPool();
}

// Keeps the base class status and the atomic state in step. GetState reads the atomic, also on the
// user's thread in SendBuffered.
void CKwRudpConn::SetState_i(WORD aState)
{
    SetStatus(aState);
    m_nState.store(aState);
}

void CKwRudpConn::ReleaseOwnReference_i()
{
    if (!m_bOwnReference)
        return;
    // The flag makes this release happen once however the connection ends. It is cleared before
    // the call because that may drop the last reference.
    m_bOwnReference = false;
    ReleaseReference();
}

void CKwRudpConn::EnterClosed_i()
{
    SetState_i(KW_RUDP_STATE_CLOSED);
    m_Timer.Cancel();
    m_Timer2.Cancel();
    DisconnectLower_i(0);
    m_pITransportSink = NULL;
}

void CKwRudpConn::LoseConnection_i(int aReason, IKwTransport* aTrptId)
{
    const WORD wState = GetState();
    RUDP_TRACE(2, SideName_i() << "::OnDisconnect, state=" << wState << " reason=" << aReason
                               << " aTrptId=" << (const void*)aTrptId);
    if (wState == KW_RUDP_STATE_CLOSED)
        return;
    // Closed before the sink hears of it: a Disconnect called from inside the report then returns
    // at once instead of starting a second teardown within this one. wState keeps the old state
    // for the choice below.
    SetState_i(KW_RUDP_STATE_CLOSED);
    // Held across the reports: a sink may release its reference inside them.
    AddReference();
    if (wState == KW_RUDP_STATE_CONNECTED) {
        IKwTransportSink* pSink = m_pITransportSink;
        m_pITransportSink = NULL;
        if (pSink)
            pSink->OnDisconnect(aReason, this);
    } else {
        OnHandshakeFailed_i(aReason);
    }
    EnterClosed_i();
    ReleaseOwnReference_i();
    ReleaseReference();
}

// May run twice, as when the destructor follows Disconnect: the containers are emptied once their
// records are freed, so the second pass finds nothing.
void CKwRudpConn::ClearAll_i()
{
    m_Timer.Cancel();
    m_Timer2.Cancel();
    DisconnectLower_i(0);
    m_pITransportSink = NULL;
    {
        std::lock_guard<std::mutex> lock(m_HandOffMutex);
        for (CHandOffNode& node : m_HandOff) {
            if (node.m_pData)
                node.m_pData->DestroyChained();
        }
        m_HandOff.clear();
        // Discarded nodes count as taken, so the pending number computed in SendBuffered does not
        // include them.
        m_nHandOffTaken.store(m_nHandOffWritten.load());
    }
    CKwRudpFlowControl* pFlow = CKwRudpFlowControl::Instance();
    if (!pFlow) {
        // Process clean-up already took the pool: free the records directly.
        auto drop = [](KwRudpPacket* p) { delete p; };
        for (auto& buf : m_SplitBuffers)
            for (auto& piece : buf.second.m_Pieces)
                drop(piece.second);
        for (auto& list : m_EarlyPackets)
            for (auto& early : list)
                drop(early.second);
        for (KwRudpPacket* p : m_InFlightQueue)
            drop(p);
        for (auto& q : m_aPriorityQueue)
            for (KwRudpPacket* p : q)
                drop(p);
    } else {
        CKwRudpPacketPool& pool = pFlow->GetPool();
        for (auto& buf : m_SplitBuffers)
            for (auto& piece : buf.second.m_Pieces)
                pool.Put(piece.second);
        for (auto& list : m_EarlyPackets)
            for (auto& early : list)
                pool.Put(early.second);
        // Records in flight are freed through this queue alone. m_InFlightIndex is just cleared
        // below, so a record must not be left in the index only.
        for (KwRudpPacket* p : m_InFlightQueue)
            pool.Put(p);
        for (auto& q : m_aPriorityQueue)
            for (KwRudpPacket* p : q)
                pool.Put(p);
    }
    m_SplitBuffers.clear();
    m_nSplitBytes = 0;
    m_EarlyPackets.clear();
    m_nEarlyCount = 0;
    m_nEarlyBytes = 0;
    m_GivenUp.clear();
    m_InFlightQueue.clear();
    m_InFlightIndex.clear();
    for (auto& q : m_aPriorityQueue)
        q.clear();
    m_AckList.Clear();
    if (pFlow)
        pFlow->GetPool().Shrink(128);
}

void CKwRudpConn::FetchAddresses_i()
{
    if (!m_pITransport)
        return;
    m_pITransport->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &m_addrLocal);
    m_pITransport->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &m_addrPeer);
}

int CKwRudpConn::SendRaw_i(BYTE aFirst)
{
    if (!m_pITransport)
        return KW_ERROR_NULL_POINTER;
    char abyPdu[2] = {(char)aFirst, (char)0xFF};
    // The block wraps an array on the stack, so its bytes are valid only until this function
    // returns.
    CKwMessageBlock mb(2, abyPdu, CKwMessageBlock::DONT_DELETE, 2);
    return m_pITransport->SendData(mb);
}

void CKwRudpConn::RegisterWithFlowControl_i()
{
    CKwRudpFlowControl* pFlow = CKwRudpFlowControl::Instance();
    if (pFlow)
        pFlow->InsertConn(this);
}

// ---- Transport face -----------------------------------------------------------------------------------------

int CKwRudpConn::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    (void)aPara;
    // The defaults of a plain send: ordered on channel 0 with priority 2. A resend budget of -1 is
    // a marker that SendBuffered passes on unchanged.
    return SendBuffered(KW_RUDP_PDU_DATA, aData, KW_RUDP_RELIABLE_ORDERED, 2, 0, -1);
}

int CKwRudpConn::SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority, int aChannel)
{
    // The argument order changes here: the resend budget is second in this interface and last in
    // SendBuffered. All four are int, so the compiler would not notice a swap.
    return SendBuffered(KW_RUDP_PDU_DATA, aData, aReliability, aPriority, aChannel, aResendBudget);
}

int CKwRudpConn::SetOption(DWORD aCommand, LPVOID aArg)
{
    switch (aCommand) {
    case KW_OPT_TRANSPORT_MTU:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        // aArg must point to a DWORD. The member is atomic because the user's thread may set it
        // while the network thread is running.
        m_nMtuSize.store((int)*static_cast<DWORD*>(aArg));
        RUDP_TRACE(2, "CKwRudpConn::SetOption, mtuSize = " << m_nMtuSize.load());
        return KW_OK;
    case KW_OPT_TRANSPORT_MAX_BUFF_LEN:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        m_dwMaxSendBufferSize.store(*static_cast<DWORD*>(aArg));
        RUDP_TRACE(2, "CKwRudpConn::SetOption, maxSendBufferSize = " << m_dwMaxSendBufferSize.load());
        return KW_OK;
    default:
        return m_pITransport ? m_pITransport->SetOption(aCommand, aArg) : KW_ERROR_NOT_AVAILABLE;
    }
}

int CKwRudpConn::GetOption(DWORD aCommand, LPVOID aArg)
{
    switch (aCommand) {
    case KW_OPT_TRANSPORT_TYPE:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = KW_CN_TYPE_RUDP;
        return KW_OK;
    case KW_OPT_TRANSPORT_MTU:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = (DWORD)m_nMtuSize.load();
        return KW_OK;
    case KW_OPT_TRANSPORT_MAX_BUFF_LEN:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = m_dwMaxSendBufferSize.load();
        return KW_OK;
    default:
        return m_pITransport ? m_pITransport->GetOption(aCommand, aArg) : KW_ERROR_NOT_AVAILABLE;
    }
}

int CKwRudpConn::Disconnect(int aReason)
{
    const WORD wState = GetState();
    if (wState == KW_RUDP_STATE_CLOSED)
        return KW_OK;
    RUDP_TRACE(2, "CKwRudpConn::Disconnect, aReason=" << aReason << " state=" << wState);
    // The user asked for the end, so nothing that follows may report it back through the sink.
    m_pITransportSink = NULL;
    if (wState == KW_RUDP_STATE_SYNC_SENT)
        m_Timer2.Cancel();
    if (wState == KW_RUDP_STATE_CONNECTED) {
        // Messages already accepted from the user are queued ahead of the shutdown packet.
        // UpdateSending then gets one pass; what it leaves unsent, or what is lost on the way, is
        // not repeated, because ClearAll_i empties the queues.
        TakeHandOff_i();
        QueuePacket(KW_RUDP_PDU_SHUTDOWN, NULL, KW_RUDP_UNRELIABLE, 3, 0, 0, false);
        UpdateSending(Now(), true);
    }
    SetState_i(KW_RUDP_STATE_CLOSED);
    ClearAll_i();
    ReleaseOwnReference_i();
    return KW_OK;
}

void CKwRudpConn::OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara)
{
    (void)aTrptId;
    (void)aPara;
    RUDP_TRACE(2, "CKwRudpConn::OnSend");
}

int CKwRudpConn::SendBuffered(BYTE aPduType, CKwMessageBlock& aData, int aReliability, int aPriority, int aChannel,
                              int aResendBudget)
{
    if (GetState() != KW_RUDP_STATE_CONNECTED)
        return KW_ERROR_NOT_AVAILABLE;
    const DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0 && aPduType == KW_RUDP_PDU_DATA) {
        RUDP_TRACE(0, "CKwConnRudp::SendBuffered, dataLen should not be 0!");
        return KW_OK;
    }
    if (aPduType == KW_RUDP_PDU_DATA) {
        // The limit is checked before the new message is added, so one message may overshoot it:
        // with 131072 allowed and 131000 buffered, 5000 more bytes are taken and the next send is
        // refused. From then on the flag alone refuses data, even with the count back below the
        // limit, until it is reset.
        if (m_bSendBlocked.load() || GetBufferedBytes() >= m_dwMaxSendBufferSize.load()) {
            m_bSendBlocked.store(true);
            return KW_ERROR_PARTIAL_DATA;
        }
    }
    // Values out of range are replaced, not refused. Priority and channel select one of four
    // queues and a slot in the per-channel arrays, so they must be in range from here on.
    if (aReliability < 0 || aReliability > 4)
        aReliability = KW_RUDP_RELIABLE_ORDERED;
    if (aPriority < 0 || aPriority > 3)
        aPriority = 2;
    if (aChannel < 0 || aChannel >= KW_RUDP_CHANNELS)
        aChannel = 0;
    // OnTimer raises the increment after many drops, so a budget of 3 becomes 5 at increment 2.
    // The marker -1 must stay as it is.
    if (aResendBudget != -1)
        aResendBudget += m_wResendIncrement;
    // The caller keeps aData; the duplicate belongs to the hand-off node and later to the packet
    // record. If this fails, nothing has been counted or queued yet.
    CKwMessageBlock* pCopy = dwLen ? aData.DuplicateChained() : NULL;
    if (dwLen && !pCopy)
        return KW_ERROR_OUT_OF_MEMORY;
    // Counted before the node becomes visible. If the network thread could count the
    // acknowledgement first, the unsigned difference in GetBufferedBytes would wrap to a huge
    // value and block sending.
    if (aPduType == KW_RUDP_PDU_DATA)
        m_dwBytesQueued.fetch_add(dwLen);
    {
        std::lock_guard<std::mutex> lock(m_HandOffMutex);
        m_HandOff.push_back({aPduType, pCopy, aPriority, aReliability, aChannel, aResendBudget});
    }
    const unsigned nWritten = m_nHandOffWritten.fetch_add(1) + 1;
    // On the network thread no event is needed. Nodes left by another thread are taken along in
    // queue order, so this message does not overtake them.
    if (CKwThreadManager::IsEqualCurrentThread(CKwThreadManager::TT_NETWORK)) {
        if (TakeHandOff_i())
            UpdateSending(m_llLastKnownTime, false);
        return KW_OK;
    }
    // Unsigned arithmetic keeps the difference right when the counters wrap. At 1 this node is the
    // first since the last take and needs an event; 2 to 100 rely on the one already posted; above
    // 100 each send posts another.
    const unsigned nPending = nWritten - m_nHandOffTaken.load();
    if (nPending >= 2 && nPending <= kHandOffBurst)
        return KW_OK; // an event is on its way
    if (nPending > kHandOffBurst)
        RUDP_TRACE(0, "CKwRudpConn::SendBuffered, pduBufferSize=" << nPending);
    IKwEventQueue* pQueue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_NETWORK);
    // Refused only while the network thread stops, which ends this connection too.
    if (pQueue)
        (void)pQueue->PostEvent(new CHandOffEvent(this), IKwEventQueue::EPRIORITY_NORMAL);
    return KW_OK;
}

bool CKwRudpConn::TakeHandOff_i()
{
    std::deque<CHandOffNode> nodes;
    {
        std::lock_guard<std::mutex> lock(m_HandOffMutex);
        // The swap keeps the lock short: QueuePacket runs without it, so the user's thread can add
        // nodes meanwhile. The nodes are counted as taken under the same lock, so a message pushed
        // afterwards starts a new count and posts its own event.
        nodes.swap(m_HandOff);
        m_nHandOffTaken.fetch_add((unsigned)nodes.size());
    }
    for (CHandOffNode& node : nodes) {
        // The final false hands the node's block over to the packet record, so it is not destroyed
        // here.
        QueuePacket(node.m_byPduType, node.m_pData, node.m_nReliability, node.m_nPriority, node.m_nChannel,
                    node.m_nResendBudget, false);
        m_bSentSinceTick = true;
    }
    return !nodes.empty();
}

// ---- Timer --------------------------------------------------------------------------------------------------

void CKwRudpConn::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    const WORD wState = GetState();
    if (wState == KW_RUDP_STATE_CLOSED)
        return;
    // Before state 5 a tick means that the handshake has run out of time; once connected, the same
    // handler does the periodic upkeep below.
    if (wState != KW_RUDP_STATE_CONNECTED) {
        RUDP_TRACE(1, "CKwRudpConn::OnTimer, connection handshake timeout! state=" << wState);
        OnDisconnect(KW_ERROR_NETWORK_CONNECT_TIMEOUT, m_pITransport);
        return;
    }
    // Measured against the last time this layer was given, not a fresh clock reading. Exactly 180
    // s of silence still passes; one microsecond more ends the connection.
    if (m_llLastKnownTime - m_llLastReceiveTime > m_llSilenceTimeout) {
        RUDP_TRACE(1, "CKwRudpConn::OnTimer, connection lost! Long time no packet!");
        OnDisconnect(KW_ERROR_NETWORK_RUDP_LOST, m_pITransport);
        return;
    }
    const DWORD dwBuffered = GetBufferedBytes();
    if (dwBuffered > 3072)
        RUDP_TRACE(1, "CKwRudpConn::OnTimer, BuffSize=" << dwBuffered);
    if (m_wReceivedDropCount != 0) {
        RUDP_TRACE(1, "Received DropPackets! count=" << m_wReceivedDropCount);
        m_wReceivedDropCount = 0;
    }
    for (size_t ch = 0; ch < m_EarlyPackets.size(); ++ch) {
        if (m_EarlyPackets[ch].size() > 33)
            RUDP_TRACE(1, "CKwRudpConn::OnTimer, too many out-of-ordered packets! channel="
                              << (unsigned long)ch << " size=" << (unsigned long)m_EarlyPackets[ch].size());
    }
    if (m_dwEarlyRefusedCount != 0) {
        RUDP_TRACE(1, "CKwRudpConn::OnTimer, out-of-order packets refused! count="
                          << m_dwEarlyRefusedCount << " held=" << (unsigned long)m_nEarlyCount
                          << " bytes=" << (unsigned long)m_nEarlyBytes);
        m_dwEarlyRefusedCount = 0;
    }
    if (m_bKeepAliveEnabled) {
        // A tick queues a keep-alive only if no user data was queued since the one before. It is
        // reliable, so the peer has to acknowledge it, which keeps datagrams coming in on an idle
        // link.
        if (!m_bSentSinceTick)
            QueuePacket(KW_RUDP_PDU_KEEPALIVE, NULL, KW_RUDP_RELIABLE, 3, 0, -1, false);
        else
            m_bSentSinceTick = false;
    }
    if (m_wSendDropPacketCount != 0) {
        // Drops since the last tick steer the increment: 25 or more raise it, up to 2; 1 to 24
        // leave it; none lowers it while it is above 1. From 0, ticks with 30, 40, 5 and 0 drops
        // give 1, 2, 2 and 1.
        if (m_wSendDropPacketCount >= 25 && m_wResendIncrement < 2) {
            RUDP_TRACE(2, "CKwRudpConn::OnTimer, increase resend time, increment="
                              << m_wResendIncrement << " sendDropPacketCount=" << m_wSendDropPacketCount
                              << " threshold=" << 25);
            ++m_wResendIncrement;
        }
        m_wSendDropPacketCount = 0;
    } else if (m_wResendIncrement > 1) {
        RUDP_TRACE(2, "CKwRudpConn::OnTimer, decrease resend time, increment=" << m_wResendIncrement);
        --m_wResendIncrement;
    }
}

// ---- Dispatch of delivered packets --------------------------------------------------------------------------

void CKwRudpConn::HandleReceivedPacket(KwRudpPacket* aPacket)
{
    const WORD wState = GetState();
    switch (aPacket->m_byPduType) {
    case KW_RUDP_PDU_CONN_REQ:
        HandleConnReqPdu(aPacket->m_pData);
        break;
    case KW_RUDP_PDU_CONN_RESP:
        HandleConnRespPdu(aPacket->m_pData);
        break;
    case KW_RUDP_PDU_SHUTDOWN:
        RUDP_TRACE(2, "CKwRudpConn::HandleShutdownPdu, state=" << wState);
        // Must come before OnDisconnect, which closes the lower transport: acknowledgements still
        // owed to the peer could not go out afterwards.
        UpdateSending(m_llLastKnownTime, true);
        OnDisconnect(KW_ERROR_NETWORK_RUDP_SHUTDOWN, m_pITransport);
        break;
    case KW_RUDP_PDU_KEEPALIVE:
        UpdateSending(m_llLastKnownTime, true);
        break;
    case KW_RUDP_PDU_DATA:
        // Data can arrive before the handshake is complete. In state 4 it goes to QueueEarlyData,
        // whose base version does nothing, so a side that wants to keep it must override that; in
        // the remaining states it is ignored.
        if (wState == KW_RUDP_STATE_CONNECTED) {
            if (m_pITransportSink && aPacket->m_pData)
                m_pITransportSink->OnReceive(*aPacket->m_pData, this, NULL);
        } else if (wState == KW_RUDP_STATE_REQUEST_SENT) {
            QueueEarlyData(aPacket->m_pData);
        }
        break;
    default:
        RUDP_TRACE(1, "CKwRudpConn::HandleReceivedPacket, unknown pdu! type=" << (int)aPacket->m_byPduType
                                                                              << " state=" << wState);
        // An unknown type ends the connection in states 2 and 3 only; otherwise it is logged and
        // skipped.
        if (wState == KW_RUDP_STATE_SYNC_SENT || wState == KW_RUDP_STATE_SYNC_ANSWERED)
            OnDisconnect(KW_ERROR_NETWORK_RUDP_HANDSHAKE_FAILED, m_pITransport);
        break;
    }
}

void CKwRudpConn::FeedRttSamplesForTest(const std::vector<LONGLONG>& aSamples)
{
    // The old estimate takes part as one sample, so the count is never zero. With an estimate of
    // 100 and samples 50, 150 and 300, the last is left out because it is not below 3 times 100;
    // the sum 300 and the count 3 are passed on.
    LONGLONG llSum = m_llRttEstimate;
    int nCount = 1;
    for (LONGLONG s : aSamples) {
        if (s > 0 && s < 3 * m_llRttEstimate) {
            llSum += s;
            ++nCount;
        }
    }
    FinishRttEstimate_i(llSum, nCount);
}
