// The receiving half of a reliable-UDP connection: acknowledgements, the duplicate window, reassembly and the
// sequenced and ordered delivery rules.
#include <algorithm>

#include "KwLog.h"
#include "KwNetworkError.h"
#include "rudp/KwRudpConn.h"
#include "rudp/KwRudpPacketPool.h"

#define RUDP_TRACE(level, str) KW_LOG_TRACE(level, 0, "[RUDP] " << str << " this=" << (const void*)this)

namespace {

constexpr LONGLONG kGiveUpUs = 10000000; // a missing reliable number is given up after 10 s

// b is older than a.
bool IsOlder(WORD b, WORD a)
{
    const WORD d = (WORD)(a - b);
    return d >= 1 && d <= 0x7FFF;
}

} // namespace

KwRudpPacket* CKwRudpConn::CreateInternalPacketFromBitStream(CKwBitStream& aStream, LONGLONG aTime)
{
    return KwRudpReadInternalPacket(aStream, aTime, Pool_i(), this);
}

void CKwRudpConn::OnReceive_i(CKwMessageBlock& aData)
{
    const DWORD dwTotal = aData.GetChainedLength();
    const DWORD dwTop = aData.GetTopLevelLength();
    if (dwTotal != dwTop) {
        RUDP_TRACE(0, "CKwRudpConn::OnReceive_i, unexpected! chainlen=" << dwTotal << " topLen=" << dwTop);
        return;
    }
    m_llLastReceiveTime = m_llLastKnownTime;
    CKwBitStream stream(reinterpret_cast<const BYTE*>(aData.GetTopLevelReadPtr()), (int)dwTop, false);
    bool bAck = false;
    if (!stream.GetBit(bAck))
        return;
    if (bAck) {
        std::vector<KwRudpRange> ranges;
        if (!KwRudpReadAckBlock(stream, ranges))
            return;
        LONGLONG llSum = m_llRttEstimate;
        int nCount = 1;
        LONGLONG llNewestAckedSend = 0;
        for (const KwRudpRange& r : ranges) {
            // Only numbers in flight within the range are visited, not every number of it.
            auto it = m_InFlightIndex.lower_bound(r.m_wMin);
            while (it != m_InFlightIndex.end() && it->first <= r.m_wMax) {
                const WORD wNo = it->first;
                if (it->second->m_llLastSendTime > llNewestAckedSend)
                    llNewestAckedSend = it->second->m_llLastSendTime;
                ++it;
                const LONGLONG llSample = AcknowledgePacketNo(wNo, m_llLastKnownTime);
                if (llSample > 0 && llSample < 3 * m_llRttEstimate) {
                    llSum += llSample;
                    ++nCount;
                }
            }
            m_llLastAckProgressTime = m_InFlightIndex.empty() ? 0 : m_llLastKnownTime;
        }
        FinishRttEstimate_i(llSum, nCount);
        MarkLostBefore_i(llNewestAckedSend);
        CheckSendBlocked_i();
    }
    while (GetState() != KW_RUDP_STATE_CLOSED) {
        KwRudpPacket* p = CreateInternalPacketFromBitStream(stream, m_llLastKnownTime);
        if (!p)
            break;
        HandlePacket_i(p);
    }
}

void CKwRudpConn::OnDatagram_i(CKwMessageBlock& aData)
{
    // Left to the next tick, an acknowledgement would wait up to 30 ms: a longer round trip, a later resend and a
    // send buffer that frees later.
    const LONGLONG llNow = Now();
    if (llNow > m_llLastKnownTime)
        m_llLastKnownTime = llNow;
    OnReceive_i(aData);
    if (GetState() == KW_RUDP_STATE_CONNECTED)
        PostAnswer_i();
}

CKwRudpConn::ENumber CKwRudpConn::ClassifyNumber_i(WORD aPacketNo) const
{
    const WORD wGap = (WORD)(aPacketNo - m_wWaitingPacketId);
    if (wGap <= 0x7FFF)
        return wGap < m_ReceiveWindow.size() && m_ReceiveWindow[wGap] == 0 ? ENumber::Duplicate : ENumber::New;
    // Older than the window: taken before, unless it was given up. m_GivenUp grows with the distance behind the
    // window falling, so a binary search on that distance finds it.
    const WORD wBehind = (WORD)(m_wWaitingPacketId - aPacketNo);
    auto it = std::lower_bound(m_GivenUp.begin(), m_GivenUp.end(), wBehind,
                               [&](WORD aNo, WORD aBehind) { return (WORD)(m_wWaitingPacketId - aNo) > aBehind; });
    return it != m_GivenUp.end() && *it == aPacketNo ? ENumber::Late : ENumber::Duplicate;
}

void CKwRudpConn::TakeNumber_i(WORD aPacketNo, ENumber aClass)
{
    if (aClass == ENumber::Late) {
        m_GivenUp.erase(std::find(m_GivenUp.begin(), m_GivenUp.end(), aPacketNo));
        return;
    }
    const WORD wGap = (WORD)(aPacketNo - m_wWaitingPacketId);
    if (wGap < m_ReceiveWindow.size()) {
        m_ReceiveWindow[wGap] = 0;
    } else {
        while (m_ReceiveWindow.size() < wGap)
            m_ReceiveWindow.push_back(m_llLastKnownTime + kGiveUpUs);
        m_ReceiveWindow.push_back(0);
    }
    // The window moves past every number received, and past every missing one whose 10 s ran out; those are
    // remembered, so that their late copies are still taken.
    while (!m_ReceiveWindow.empty() && m_ReceiveWindow.front() < m_llLastKnownTime) {
        if (m_ReceiveWindow.front() != 0) {
            ++m_wReceivedDropCount;
            m_GivenUp.push_back(m_wWaitingPacketId);
        }
        m_ReceiveWindow.pop_front();
        ++m_wWaitingPacketId;
    }
    // Half the number space behind, a number would read as new again; no honest peer resends one that old.
    while (!m_GivenUp.empty() && (WORD)(m_wWaitingPacketId - m_GivenUp.front()) >= 0x8000)
        m_GivenUp.pop_front();
}

bool CKwRudpConn::CanHoldOrdered_i(const KwRudpPacket& aPacket) const
{
    const WORD wAhead = (WORD)(aPacket.m_wOrderingID - m_awWaitingOrderId[aPacket.m_byChannelID]);
    if (wAhead == 0 || wAhead > 0x7FFF)
        return true; // its turn, or stale (dropped once taken)
    return wAhead < KW_RUDP_MAX_EARLY_PACKETS && m_nEarlyCount < KW_RUDP_MAX_EARLY_PACKETS &&
           m_nEarlyBytes < KW_RUDP_MAX_EARLY_BYTES;
}

void CKwRudpConn::HandlePacket_i(KwRudpPacket* aPacket)
{
    const int nRel = aPacket->m_nReliability;
    if (KwRudpIsReliable(nRel)) {
        const ENumber eNumber = ClassifyNumber_i(aPacket->m_wPacketNo);
        if (eNumber == ENumber::Duplicate) {
            m_AckList.Insert(aPacket->m_wPacketNo); // the peer may have missed the acknowledgement
            Pool_i().Put(aPacket);
            return;
        }
        if (nRel == KW_RUDP_RELIABLE_ORDERED && !CanHoldOrdered_i(*aPacket)) {
            // Not taken, so not acknowledged: the peer sends it again, when there may be room.
            ++m_dwEarlyRefusedCount;
            Pool_i().Put(aPacket);
            return;
        }
        TakeNumber_i(aPacket->m_wPacketNo, eNumber);
        m_AckList.Insert(aPacket->m_wPacketNo);
    }
    const BYTE byChannel = aPacket->m_byChannelID;
    if (aPacket->m_wSplitPacketCount > 0)
        DropStaleSplits_i();
    if (nRel == KW_RUDP_UNRELIABLE_SEQUENCED || nRel == KW_RUDP_RELIABLE_SEQUENCED) {
        if (IsOlder(aPacket->m_wOrderingID, m_awWaitingSequencedId[byChannel])) {
            Pool_i().Put(aPacket);
            return;
        }
        if (aPacket->m_wSplitPacketCount > 0) {
            aPacket = InsertSplitPiece_i(aPacket);
            if (!aPacket)
                return;
        }
        m_awWaitingSequencedId[byChannel] = (WORD)(aPacket->m_wOrderingID + 1);
        Deliver_i(aPacket);
        return;
    }
    if (aPacket->m_wSplitPacketCount > 0) {
        aPacket = InsertSplitPiece_i(aPacket);
        if (!aPacket)
            return;
    }
    if (nRel == KW_RUDP_RELIABLE_ORDERED) {
        DeliverOrdered_i(aPacket);
        return;
    }
    Deliver_i(aPacket);
}

void CKwRudpConn::DeliverOrdered_i(KwRudpPacket* aPacket)
{
    const BYTE byChannel = aPacket->m_byChannelID;
    if (m_EarlyPackets.size() <= byChannel)
        m_EarlyPackets.resize((size_t)byChannel + 1);
    if (aPacket->m_wOrderingID != m_awWaitingOrderId[byChannel]) {
        if (IsOlder(aPacket->m_wOrderingID, m_awWaitingOrderId[byChannel])) {
            // Its turn is over: kept, it would wait for ever.
            RUDP_TRACE(0, "CKwRudpConn::OnReceive_i, waitingOrderId "
                              << m_awWaitingOrderId[byChannel] << " while getting " << aPacket->m_wOrderingID
                              << " waitingPacketId " << m_wWaitingPacketId << " and getting " << aPacket->m_wPacketNo);
            Pool_i().Put(aPacket);
            return;
        }
        const DWORD dwBytes = aPacket->GetDataLength();
        if (!m_EarlyPackets[byChannel].emplace(aPacket->m_wOrderingID, aPacket).second) {
            RUDP_TRACE(1, "CKwRudpConn::OnReceive_i, ordering number held twice! channel="
                              << (int)byChannel << " orderingID=" << aPacket->m_wOrderingID);
            Pool_i().Put(aPacket);
            return;
        }
        ++m_nEarlyCount;
        m_nEarlyBytes += dwBytes;
        return;
    }
    ++m_awWaitingOrderId[byChannel];
    Deliver_i(aPacket);
    while (GetState() != KW_RUDP_STATE_CLOSED && byChannel < m_EarlyPackets.size()) {
        std::map<WORD, KwRudpPacket*>& early = m_EarlyPackets[byChannel];
        auto it = early.find(m_awWaitingOrderId[byChannel]);
        if (it == early.end())
            break;
        KwRudpPacket* p = it->second;
        early.erase(it);
        --m_nEarlyCount;
        m_nEarlyBytes -= p->GetDataLength();
        ++m_awWaitingOrderId[byChannel];
        Deliver_i(p); // may change the lists: looked up afresh each time
    }
}

void CKwRudpConn::Deliver_i(KwRudpPacket* aPacket)
{
    HandleReceivedPacket(aPacket);
    Pool_i().Put(aPacket);
}

void CKwRudpConn::DropStaleSplits_i()
{
    for (auto it = m_SplitBuffers.begin(); it != m_SplitBuffers.end();) {
        CSplitBuffer& buf = it->second;
        const KwRudpPacket* pFirst = buf.m_Pieces.empty() ? NULL : buf.m_Pieces.begin()->second;
        const bool bUnreliable = pFirst && (pFirst->m_nReliability == KW_RUDP_UNRELIABLE ||
                                            pFirst->m_nReliability == KW_RUDP_UNRELIABLE_SEQUENCED);
        if (bUnreliable && m_llLastKnownTime - buf.m_llLastUpdateTime > kGiveUpUs) {
            for (auto& piece : buf.m_Pieces)
                Pool_i().Put(piece.second);
            m_nSplitBytes -= buf.m_dwBytes;
            it = m_SplitBuffers.erase(it);
        } else {
            ++it;
        }
    }
}

KwRudpPacket* CKwRudpConn::InsertSplitPiece_i(KwRudpPacket* aPiece)
{
    // A piece must lie inside its packet, and all pieces of one id must agree on the count.
    if (aPiece->m_wSplitPacketIndex >= aPiece->m_wSplitPacketCount) {
        RUDP_TRACE(1, "CKwRudpConn::OnReceive_i, split index out of range! index="
                          << aPiece->m_wSplitPacketIndex << " count=" << aPiece->m_wSplitPacketCount);
        Pool_i().Put(aPiece);
        return NULL;
    }
    auto it = m_SplitBuffers.find(aPiece->m_wSplitPacketID);
    if (it == m_SplitBuffers.end()) {
        it = m_SplitBuffers.emplace(aPiece->m_wSplitPacketID, CSplitBuffer()).first;
        it->second.m_wCount = aPiece->m_wSplitPacketCount;
    }
    CSplitBuffer& buf = it->second;
    if (buf.m_wCount != aPiece->m_wSplitPacketCount) {
        RUDP_TRACE(1, "CKwRudpConn::OnReceive_i, split count differs! id=" << aPiece->m_wSplitPacketID
                                                                           << " count=" << aPiece->m_wSplitPacketCount
                                                                           << " expected=" << buf.m_wCount);
        Pool_i().Put(aPiece);
        return NULL;
    }
    if (!buf.m_Pieces.emplace(aPiece->m_wSplitPacketIndex, aPiece).second) {
        Pool_i().Put(aPiece);
        return NULL;
    }
    buf.m_llLastUpdateTime = m_llLastKnownTime;
    buf.m_dwBytes += aPiece->GetDataLength();
    m_nSplitBytes += aPiece->GetDataLength();
    if (buf.m_Pieces.size() < buf.m_wCount) {
        if (m_nSplitBytes > KW_RUDP_MAX_SPLIT_BYTES) {
            // The peer keeps more unfinished messages than any honest sender needs: the oldest goes.
            auto oldest = m_SplitBuffers.begin();
            for (auto b = m_SplitBuffers.begin(); b != m_SplitBuffers.end(); ++b)
                if (b->second.m_llLastUpdateTime < oldest->second.m_llLastUpdateTime)
                    oldest = b;
            RUDP_TRACE(0, "CKwRudpConn::OnReceive_i, reassembly memory exceeded! bytes="
                              << (unsigned long)m_nSplitBytes << " dropped id=" << oldest->first);
            for (auto& piece : oldest->second.m_Pieces)
                Pool_i().Put(piece.second);
            m_nSplitBytes -= oldest->second.m_dwBytes;
            m_SplitBuffers.erase(oldest);
        }
        return NULL;
    }
    KwRudpPacket* pWhole = buf.m_Pieces.begin()->second;
    for (auto p = std::next(buf.m_Pieces.begin()); p != buf.m_Pieces.end(); ++p) {
        if (p->second->m_pData) {
            if (pWhole->m_pData)
                pWhole->m_pData->Append(p->second->m_pData);
            else
                pWhole->m_pData = p->second->m_pData;
            p->second->m_pData = NULL;
        }
        Pool_i().Put(p->second);
    }
    pWhole->m_llCreationTime = m_llLastKnownTime;
    pWhole->m_llLastSendTime = 0;
    pWhole->m_wSplitPacketCount = 0;
    m_nSplitBytes -= buf.m_dwBytes;
    m_SplitBuffers.erase(it);
    return pWhole;
}
