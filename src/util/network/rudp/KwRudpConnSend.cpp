// The sending half of a reliable-UDP connection: queues, splitting, datagram building, retransmission and the
// round-trip estimate.
#include "KwLog.h"
#include "KwNetworkError.h"
#include "rudp/KwRudpConn.h"
#include "rudp/KwRudpPacketPool.h"

// Takes messages from QueuePacket to the transport: they wait in four priority queues,
// BuildDatagram_i packs them behind acknowledgements and due resends, and SendStream_i passes the
// finished datagram on. Reliable packets then stay both in m_InFlightQueue, ordered by latest
// send, and in m_InFlightIndex, keyed by packet number. An acknowledgement removes the index entry
// at once but leaves the packet queued with a send time of 0 until it reaches the front.
// RunSendCycle drives this and ends connections that have gone silent. Clock values and resend
// timeouts are in microseconds, the round-trip estimate in milliseconds.
#define RUDP_TRACE(level, str) KW_LOG_TRACE(level, 0, "[RUDP] " << str << " this=" << (const void*)this)

namespace {

constexpr LONGLONG kStallUs = 4500000; // no acknowledgement progress for this long stretches the resend timeout
constexpr LONGLONG kMaxResendTimeoutUs = 10000000;

int MaxPayload(int aMtu, const KwRudpPacket& aPacket)
{
    // Header bits are rounded up to whole bytes, so 50 bits take 7. The result can be zero or
    // negative for a tiny MTU, which callers must allow for.
    return aMtu - (GetHeaderBitLength(aPacket) + 7) / 8 - KW_RUDP_UDP_IP_HEADER;
}

} // namespace

// With aDuplicate false the block is taken over, even when the call fails; with true the caller
// keeps it and a duplicate is queued. aPriority must be 0 to 3, 0 going first, and aChannel must
// be a valid index into the numbering arrays. An aResendBudget of -1 sets no limit on resends.
int CKwRudpConn::QueuePacket(BYTE aPduType, CKwMessageBlock* aData, int aReliability, int aPriority, int aChannel,
                             int aResendBudget, bool aDuplicate)
{
    if (GetState() == KW_RUDP_STATE_CLOSED) {
        if (!aDuplicate && aData)
            aData->DestroyChained();
        return KW_ERROR_NETWORK_TRANSPORT_CLOSED;
    }
    KwRudpPacket* pPacket = Pool_i().Get();
    if (!pPacket) {
        if (!aDuplicate && aData)
            aData->DestroyChained();
        return KW_ERROR_OUT_OF_MEMORY;
    }
    pPacket->m_pData = (aDuplicate && aData) ? aData->DuplicateChained() : aData;
    pPacket->m_byPduType = aPduType;
    pPacket->m_nPriority = aPriority;
    pPacket->m_nReliability = aReliability;
    pPacket->m_nResendBudget = aResendBudget;
    pPacket->m_llLastSendTime = 0;
    pPacket->m_wSplitPacketCount = 0;
    // Sequenced and ordered messages count separately on each channel, matching the two separate
    // expectations the receiver keeps. Other kinds carry no ordering number.
    if (aReliability == KW_RUDP_UNRELIABLE_SEQUENCED || aReliability == KW_RUDP_RELIABLE_SEQUENCED) {
        pPacket->m_byChannelID = (BYTE)aChannel;
        pPacket->m_wOrderingID = m_awNextSequencedId[aChannel]++;
    } else if (aReliability == KW_RUDP_RELIABLE_ORDERED) {
        pPacket->m_byChannelID = (BYTE)aChannel;
        pPacket->m_wOrderingID = m_awNextOrderedId[aChannel]++;
    }
    // Compared as signed numbers, because a negative payload limit would look huge in an unsigned
    // comparison.
    if ((long long)pPacket->GetDataLength() > MaxPayload(m_nMtuSize.load(), *pPacket))
        return Split_i(pPacket);
    m_aPriorityQueue[aPriority].push_back(pPacket);
    return KW_OK;
}

int CKwRudpConn::Split_i(KwRudpPacket* aPacket)
{
    const DWORD dwLength = aPacket->GetDataLength();
    aPacket->m_wSplitPacketCount = 1; // the header now counts the split fields
    const int nPieceSize = MaxPayload(m_nMtuSize.load(), *aPacket);
    // Rounds up: 3000 bytes in pieces of 1300 give 2999 / 1300 + 1 = 3, and 2600 bytes give
    // exactly 2. The count has to fit the 16-bit split fields.
    const long long llCount = nPieceSize > 0 ? ((long long)dwLength - 1) / nPieceSize + 1 : 0;
    if (nPieceSize <= 0 || llCount > 0xFFFF) {
        // An MTU too small for one payload byte, or a message beyond 65535 pieces: it cannot be sent.
        RUDP_TRACE(0,
                   "CKwRudpConn::QueuePacket, cannot split! length=" << dwLength << " mtuSize=" << m_nMtuSize.load());
        Pool_i().Put(aPacket);
        return KW_ERROR_INVALID_ARG;
    }
    aPacket->m_wSplitPacketCount = (WORD)llCount;
    aPacket->m_wSplitPacketID = m_wNextSplitPacketId++;
    aPacket->m_wSplitPacketIndex = 0;
    std::deque<KwRudpPacket*>& queue = m_aPriorityQueue[aPacket->m_nPriority];
    // The original packet becomes piece 0, and the others follow in the same queue, so pieces
    // leave in index order.
    queue.push_back(aPacket);
    KwRudpPacket* pPrev = aPacket;
    for (WORD i = 1; i < aPacket->m_wSplitPacketCount; ++i) {
        KwRudpPacket* pPiece = Pool_i().Get();
        if (!pPiece)
            break;
        pPiece->m_byPduType = aPacket->m_byPduType;
        pPiece->m_nPriority = aPacket->m_nPriority;
        pPiece->m_nReliability = aPacket->m_nReliability;
        pPiece->m_byChannelID = aPacket->m_byChannelID;
        // All pieces share the ordering and split numbers, but each gets its own packet number
        // when sent, so a lost piece is resent alone.
        pPiece->m_wOrderingID = aPacket->m_wOrderingID;
        pPiece->m_wSplitPacketID = aPacket->m_wSplitPacketID;
        pPiece->m_wSplitPacketCount = aPacket->m_wSplitPacketCount;
        pPiece->m_nResendBudget = aPacket->m_nResendBudget;
        pPiece->m_wSplitPacketIndex = i;
        // Each cut leaves nPieceSize bytes in the previous piece and gives the rest to this one:
        // 3000 becomes 1300 and 1700, then 1300 and 400.
        pPiece->m_pData = pPrev->m_pData ? pPrev->m_pData->Disjoint((DWORD)nPieceSize) : NULL;
        queue.push_back(pPiece);
        pPrev = pPiece;
    }
    return KW_OK;
}

bool CKwRudpConn::Fits_i(const KwRudpPacket& aPacket, const CKwBitStream& aStream, int aBudget) const
{
    // Everything is counted in bits, in 64-bit arithmetic so that a long message cannot overflow
    // the sum.
    return (long long)GetHeaderBitLength(aPacket) + (long long)aPacket.GetDataLength() * 8 + aStream.GetBitLength() <=
           aBudget;
}

// The caller has already taken the packet off m_InFlightQueue. The index entry must go before the
// packet returns to the pool, or it would point at a reused packet. Data bytes count as
// acknowledged although they were not, since they are no longer held for sending.
void CKwRudpConn::GiveUp_i(KwRudpPacket* aPacket)
{
    ++m_wSendDropPacketCount;
    if (aPacket->m_byPduType == KW_RUDP_PDU_DATA)
        m_dwBytesAcknowledged.fetch_add(aPacket->GetDataLength());
    m_InFlightIndex.erase(aPacket->m_wPacketNo);
    Pool_i().Put(aPacket);
}

// Writes acknowledgements first, then due resends, then new packets, and returns whether anything
// was written. The first bit tells the receiver whether an acknowledgement block leads.
bool CKwRudpConn::BuildDatagram_i(CKwBitStream& aStream, LONGLONG aNow, bool aResends)
{
    const int nMtu = m_nMtuSize.load();
    // In bits: an MTU of 1400 gives 11200 - 224 = 10976.
    const int nBudget = nMtu * 8 - 224;
    bool bAckLead = false;
    if (!m_AckList.IsEmpty()) {
        aStream.PutOneBit();
        // One bit less than nBudget, for the lead bit just written.
        m_AckList.Write(aStream, nMtu * 8 - 225, true);
        bAckLead = true;
    }
    bool bAny = bAckLead;
    // The zero bit is delayed until a packet is certain to follow, so an empty datagram stays
    // empty. Until then the Fits_i calls set one bit aside for it.
    auto lead = [&]() {
        if (!bAny) {
            aStream.PutZeroBit();
            bAny = true;
        }
    };

    if (aResends) {
        while (!m_InFlightQueue.empty()) {
            KwRudpPacket* p = m_InFlightQueue.front();
            // Acknowledged earlier by AcknowledgePacketNo, which already removed it from the
            // index; only the packet itself is left to return.
            if (p->m_llLastSendTime == 0) {
                m_InFlightQueue.pop_front();
                Pool_i().Put(p);
                continue;
            }
            // The queue is in order of latest send and MarkLostBefore_i marks from the front, so
            // nothing behind the first packet that is not due can be due.
            if (!p->m_bResendNow && p->m_llLastSendTime + m_llResendTimeout > aNow)
                break;
            if (p->m_nResendBudget != -1) {
                // A budget of 2 allows two resends (2 to 1, 1 to 0); when the packet falls due a
                // third time it is given up. With 0 it is sent just once.
                const int nBefore = p->m_nResendBudget--;
                if (nBefore <= 0) {
                    m_InFlightQueue.pop_front();
                    GiveUp_i(p);
                    continue;
                }
            }
            if (!Fits_i(*p, aStream, nBudget - (bAny ? 0 : 1))) {
                if (p->m_nResendBudget != -1)
                    ++p->m_nResendBudget; // not resent after all
                // Ends the datagram here, so that new packets do not take the room ahead of a due
                // resend.
                return bAny;
            }
            m_InFlightQueue.pop_front();
            lead();
            WriteInternalPacketToBitStream(aStream, *p);
            p->m_llLastSendTime = aNow;
            p->m_bResendNow = false;
            // Moving it to the back keeps the order by latest send. The packet number and
            // m_llCreationTime stay as they were, so its age still counts from the first send.
            m_InFlightQueue.push_back(p);
        }
    }

    // The numbers in flight span less than the window, so that none is taken for an old one and the oldest is found.
    const KwRudpPacket* pOldest = OldestInFlight_i();
    // Looked up after the resends, which may have given up the oldest. With nothing in flight the
    // distance starts at 0; across the wrap it still holds, as 5 - 65530 is 11 in 16 bits.
    const WORD wOldestNo = pOldest ? pOldest->m_wPacketNo : m_wNextPacketNo;
    for (int nPriority = 0; nPriority < 4; ++nPriority) {
        std::deque<KwRudpPacket*>& queue = m_aPriorityQueue[nPriority];
        // Leaving this loop ends one priority only: a smaller packet of a lower priority may still
        // fill the datagram.
        while (!queue.empty()) {
            KwRudpPacket* p = queue.front();
            const bool bReliable = KwRudpIsReliable(p->m_nReliability);
            if (bReliable && (WORD)(m_wNextPacketNo - wOldestNo) >= KW_RUDP_MAX_IN_FLIGHT)
                break; // wait for acknowledgements before numbers could be mistaken for old ones
            if (!Fits_i(*p, aStream, nBudget - (bAny ? 0 : 1))) {
                if (!bAny && aStream.GetBitLength() == 0) {
                    // Larger than any datagram (the MTU was lowered after it was queued).
                    RUDP_TRACE(0, "CKwRudpConn::BuildDatagram, packet larger than the MTU dropped! len="
                                      << p->GetDataLength() << " mtuSize=" << nMtu);
                    queue.pop_front();
                    if (p->m_byPduType == KW_RUDP_PDU_DATA)
                        m_dwBytesAcknowledged.fetch_add(p->GetDataLength());
                    Pool_i().Put(p);
                    continue;
                }
                break;
            }
            queue.pop_front();
            lead();
            if (bReliable) {
                // Numbered at sending and not at queueing, so numbers follow the sending order
                // across priorities, which OldestInFlight_i relies on.
                p->m_wPacketNo = m_wNextPacketNo++;
                WriteInternalPacketToBitStream(aStream, *p);
                p->m_llCreationTime = p->m_llLastSendTime = aNow;
                m_InFlightIndex[p->m_wPacketNo] = p;
                m_InFlightQueue.push_back(p);
                // Zero means nothing was awaiting acknowledgement; the stall clock of RunSendCycle
                // starts with this packet.
                if (m_llLastAckProgressTime == 0)
                    m_llLastAckProgressTime = aNow;
            } else {
                WriteInternalPacketToBitStream(aStream, *p);
                // No acknowledgement will come for an unreliable packet, so its bytes are settled
                // as soon as it is written.
                if (p->m_byPduType == KW_RUDP_PDU_DATA)
                    m_dwBytesAcknowledged.fetch_add(p->GetDataLength());
                Pool_i().Put(p);
            }
        }
    }
    return bAny;
}

// aWhich only labels the trace: 1 for a datagram left from an earlier call, 2 for a new one.
int CKwRudpConn::SendStream_i(int aWhich)
{
    int rv = KW_ERROR_NULL_POINTER;
    if (m_pITransport) {
        // The block only borrows the stream's buffer, so the stream must stay unchanged until
        // SendData returns.
        CKwMessageBlock mb((DWORD)m_DatagramStream.GetByteLength(),
                           reinterpret_cast<const char*>(m_DatagramStream.GetData()), CKwMessageBlock::DONT_DELETE,
                           (DWORD)m_DatagramStream.GetByteLength());
        rv = m_pITransport->SendData(mb);
    }
    if (rv != KW_OK) {
        RUDP_TRACE(1, "CKwRudpConn::UpdateSending " << aWhich << ", SendBitStream fail! rv=" << rv);
        // The stream is not reset on failure, so the next UpdateSending sends the same datagram
        // first.
        return rv;
    }
    m_DatagramStream.Reset();
    return KW_OK;
}

int CKwRudpConn::UpdateSending(LONGLONG aNow, bool aResends)
{
    m_llLastKnownTime = aNow;
    m_dAvailableBits = m_dBitsPerUpdate;
    const int nMtu = m_nMtuSize.load();
    const double dThreshold = (double)nMtu * 8 < m_dBitsPerUpdate ? (double)nMtu * 8 : m_dBitsPerUpdate;
    if (m_DatagramStream.GetBitLength() > 0) {
        int rv = SendStream_i(1);
        if (rv != KW_OK)
            return rv;
    }
    // With an MTU of 1400 and 50000 bits per update, full datagrams cost 11200 each: the allowance
    // falls to 38800, 27600, 16400 and 5200, so four are sent.
    while (m_dAvailableBits > dThreshold) {
        if (GetState() == KW_RUDP_STATE_CLOSED && !m_pITransport)
            return KW_OK;
        if (!BuildDatagram_i(m_DatagramStream, aNow, aResends)) {
            m_DatagramStream.Reset();
            return KW_OK;
        }
        // Charged before sending, because SendStream_i resets the stream and its length would read
        // 0.
        m_dAvailableBits -= m_DatagramStream.GetBitLength() + 224;
        int rv = SendStream_i(2);
        if (rv != KW_OK)
            return rv;
    }
    return KW_OK;
}

const KwRudpPacket* CKwRudpConn::OldestInFlight_i() const
{
    // Numbers are given in sending order; from half the number space behind the next one, the first in flight is
    // the oldest.
    if (m_InFlightIndex.empty())
        return NULL;
    // The map sorts by number, not by age. With 10 next and 65530 to 9 in flight, the search
    // starts at 32778 and finds 65530, where begin() would give 0. With only 3 to 9 in flight it
    // reaches the end, and begin() gives 3.
    auto it = m_InFlightIndex.lower_bound((WORD)(m_wNextPacketNo - 0x8000));
    if (it == m_InFlightIndex.end())
        it = m_InFlightIndex.begin();
    return it->second;
}

int CKwRudpConn::RunSendCycle(LONGLONG aNow)
{
    // Without progress for 6 s the resend timeout becomes 6 s, up to the cap of 10 s, so a stalled
    // path is not flooded with resends. FinishRttEstimate_i shortens it again once usable samples
    // arrive.
    if (!m_InFlightIndex.empty() && m_llLastAckProgressTime != 0) {
        const LONGLONG d = aNow - m_llLastAckProgressTime;
        if (d > kStallUs) {
            m_llResendTimeout = d < kMaxResendTimeoutUs ? d : kMaxResendTimeoutUs;
            if (d > m_llSilenceTimeout) {
                RUDP_TRACE(1, "CKwRudpConn::RunSendCycle, connection lost! Long time no ack!");
                OnDisconnect(KW_ERROR_NETWORK_RUDP_LOST, m_pITransport);
                return KW_ERROR_NETWORK_RUDP_LOST;
            }
        }
    }
    // Acknowledgements of other packets (keep-alives among them) do not help one that never gets through, as on a
    // path that drops datagrams above some size: the same limit holds for each packet since its first send.
    const KwRudpPacket* pOldest = OldestInFlight_i();
    if (pOldest && aNow - pOldest->m_llCreationTime > m_llSilenceTimeout) {
        RUDP_TRACE(1, "CKwRudpConn::RunSendCycle, connection lost! Packet never acknowledged! packetNo="
                          << pOldest->m_wPacketNo << " len=" << pOldest->GetDataLength()
                          << " splitPacketCount=" << pOldest->m_wSplitPacketCount << " mtuSize=" << m_nMtuSize.load()
                          << " age=" << (aNow - pOldest->m_llCreationTime) / 1000 << "ms");
        OnDisconnect(KW_ERROR_NETWORK_RUDP_LOST, m_pITransport);
        return KW_ERROR_NETWORK_RUDP_LOST;
    }
    int rv = UpdateSending(aNow, true);
    if (rv == KW_OK) {
        // Unreliable and given-up packets free buffer space without an acknowledgement, so a
        // blocked sender is checked for here too.
        CheckSendBlocked_i();
        return KW_OK;
    }
    // Not fatal: the unsent datagram stays in m_DatagramStream and leads the next cycle.
    if (rv == KW_ERROR_PARTIAL_DATA)
        return rv;
    RUDP_TRACE(1, "CKwRudpConn::RunSendCycle, UpdateSending failed! rv=" << rv);
    OnDisconnect(rv, m_pITransport);
    return rv;
}

void CKwRudpConn::MarkLostBefore_i(LONGLONG aNewestAckedSend)
{
    // The path keeps the order of datagrams: a packet sent clearly before one that has been acknowledged is lost, and
    // goes again at the next send instead of waiting out its timeout (three round trips at least). The slack lets
    // datagrams of one burst overtake each other a little.
    if (aNewestAckedSend == 0)
        return;
    // The slack is a sixteenth of the round trip, turned into microseconds: an estimate of 160 ms
    // gives 10000, so packets last sent more than 10 ms before the newest acknowledged one are
    // marked.
    const LONGLONG llBefore = aNewestAckedSend - m_llRttEstimate * 1000 / 16;
    for (KwRudpPacket* p : m_InFlightQueue) {
        if (p->m_llLastSendTime == 0)
            continue;
        if (p->m_llLastSendTime >= llBefore)
            break; // the queue is in order of the latest send
        p->m_bResendNow = true;
    }
}

void CKwRudpConn::CheckSendBlocked_i()
{
    if (m_bSendBlocked.load() && GetBufferedBytes() < m_dwMaxSendBufferSize.load() && m_pITransportSink) {
        // Cleared before the callback, because the sink may send and become blocked again inside
        // OnSend, and clearing afterwards would lose that.
        m_bSendBlocked.store(false);
        m_pITransportSink->OnSend(this, NULL);
    }
}

// Returns the round trip in milliseconds since the latest send, or 0 for a number not in flight,
// such as a repeated acknowledgement; the caller leaves 0 out of its average.
LONGLONG CKwRudpConn::AcknowledgePacketNo(WORD aPacketNo, LONGLONG aNow)
{
    auto it = m_InFlightIndex.find(aPacketNo);
    if (it == m_InFlightIndex.end())
        return 0;
    KwRudpPacket* p = it->second;
    m_InFlightIndex.erase(it);
    const LONGLONG llSample = (aNow - p->m_llLastSendTime) / 1000;
    p->m_llLastSendTime = 0; // dropped when it reaches the head of the in-flight queue
    if (p->m_byPduType == KW_RUDP_PDU_DATA)
        m_dwBytesAcknowledged.fetch_add(p->GetDataLength());
    // The payload is freed now, though the packet may wait in the queue; its length had to be read
    // first.
    p->ReleaseData();
    return llSample;
}

void CKwRudpConn::FinishRttEstimate_i(LONGLONG aSum, int aCount)
{
    // The sum starts with the old estimate and the count with 1, so a count of 1 means no usable
    // sample.
    if (aCount <= 1)
        return;
    // An old estimate of 100 with samples 40 and 70 gives 210 / 3 = 70.
    LONGLONG llRtt = aSum / aCount;
    if (llRtt < 30)
        llRtt = 30;
    if (llRtt > 1500)
        llRtt = 1500;
    m_llRttEstimate = llRtt;
    // Three round trips below 80 ms, a flat 240 ms up to 119, and two round trips from 120 on, so
    // the steps join without a drop. The limits above keep the timeout between 90 ms and 3 s.
    if (llRtt < 80)
        m_llResendTimeout = llRtt * 3000;
    else if (llRtt < 120)
        m_llResendTimeout = 240000;
    else
        m_llResendTimeout = llRtt * 2000;
}
