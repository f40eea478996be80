// The receiving half of a reliable-UDP connection: acknowledgements, the duplicate window, reassembly and the
// sequenced and ordered delivery rules.
#include "KwLog.h"
#include "KwNetworkError.h"
#include "KwRudpConn.h"
#include "KwRudpPacketPool.h"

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
        for (const KwRudpRange& r : ranges) {
            // Only numbers in flight within the range are visited, not every number of it.
            auto it = m_InFlightIndex.lower_bound(r.m_wMin);
            while (it != m_InFlightIndex.end() && it->first <= r.m_wMax) {
                const WORD wNo = it->first;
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
        CheckSendBlocked_i();
    }
    while (GetState() != KW_RUDP_STATE_CLOSED) {
        KwRudpPacket* p = CreateInternalPacketFromBitStream(stream, m_llLastKnownTime);
        if (!p)
            break;
        HandlePacket_i(p);
    }
}

bool CKwRudpConn::CheckDuplicate_i(KwRudpPacket* aPacket)
{
    const WORD wGap = (WORD)(aPacket->m_wPacketNo - m_wWaitingPacketId);
    if (wGap == 0) {
        if (!m_ReceiveWindow.empty())
            m_ReceiveWindow.pop_front();
        ++m_wWaitingPacketId;
    } else if (wGap > 0x7FFF) {
        // Older than the window: a duplicate, unless it is the late copy of a number given up while an ordered
        // channel still waits for it (or a piece its split buffer still lacks).
        bool bLate = false;
        if (aPacket->m_wSplitPacketCount > 0) {
            auto it = m_SplitBuffers.find(aPacket->m_wSplitPacketID);
            bLate = it != m_SplitBuffers.end() && !it->second.m_Pieces.count(aPacket->m_wSplitPacketIndex);
        } else if (aPacket->m_nReliability == KW_RUDP_RELIABLE_ORDERED) {
            bLate = aPacket->m_wOrderingID == m_awWaitingOrderId[aPacket->m_byChannelID];
        }
        if (!bLate) {
            Pool_i().Put(aPacket);
            return false;
        }
        return true;
    } else if (wGap < m_ReceiveWindow.size()) {
        if (m_ReceiveWindow[wGap] == 0) {
            Pool_i().Put(aPacket);
            return false;
        }
        m_ReceiveWindow[wGap] = 0;
    } else {
        while (m_ReceiveWindow.size() < wGap)
            m_ReceiveWindow.push_back(m_llLastKnownTime + kGiveUpUs);
        m_ReceiveWindow.push_back(0);
    }
    while (!m_ReceiveWindow.empty() && m_ReceiveWindow.front() < m_llLastKnownTime) {
        if (m_ReceiveWindow.front() != 0)
            ++m_wReceivedDropCount;
        m_ReceiveWindow.pop_front();
        ++m_wWaitingPacketId;
    }
    return true;
}

void CKwRudpConn::HandlePacket_i(KwRudpPacket* aPacket)
{
    const int nRel = aPacket->m_nReliability;
    if (KwRudpIsReliable(nRel)) {
        m_AckList.Insert(aPacket->m_wPacketNo);
        if (!CheckDuplicate_i(aPacket))
            return;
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
        if (IsOlder(aPacket->m_wOrderingID, m_awWaitingOrderId[byChannel]))
            RUDP_TRACE(0, "CKwRudpConn::OnReceive_i, waitingOrderId "
                              << m_awWaitingOrderId[byChannel] << " while getting " << aPacket->m_wOrderingID
                              << " waitingPacketId " << m_wWaitingPacketId << " and getting " << aPacket->m_wPacketNo);
        m_EarlyPackets[byChannel].push_back(aPacket);
        return;
    }
    ++m_awWaitingOrderId[byChannel];
    Deliver_i(aPacket);
    bool bDelivered = true;
    while (bDelivered && GetState() != KW_RUDP_STATE_CLOSED && byChannel < m_EarlyPackets.size()) {
        bDelivered = false;
        std::vector<KwRudpPacket*>& early = m_EarlyPackets[byChannel];
        for (size_t i = 0; i < early.size(); ++i) {
            if (early[i]->m_wOrderingID != m_awWaitingOrderId[byChannel])
                continue;
            KwRudpPacket* p = early[i];
            early.erase(early.begin() + (long)i);
            ++m_awWaitingOrderId[byChannel];
            Deliver_i(p);
            bDelivered = true;
            break; // the list may have changed inside the delivery
        }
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
