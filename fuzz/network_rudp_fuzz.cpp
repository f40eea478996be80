// Fuzz target: one reliable-UDP datagram as a peer sends it, read as the connection reads it: the acknowledgement
// block, then internal packets until the reader stops. No record may claim more payload than the datagram holds
// or than the format allows, the ranges are well formed, and every record goes back to the pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rudp/KwBitStream.h"
#include "KwFuzzCheck.h"
#include "rudp/KwRudpPacket.h"
#include "rudp/KwRudpPacketPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // A UDP datagram is never larger.
    if (aSize < 3 || aSize > 65507)
        return 0;
    static CKwRudpPacketPool s_pool(64);
    CKwBitStream stream(aData, (int)aSize, false);
    bool bAck = false;
    KwFuzzCheck(stream.GetBit(bAck));
    if (bAck) {
        std::vector<KwRudpRange> ranges;
        if (!KwRudpReadAckBlock(stream, ranges))
            return 0;
        KwFuzzCheck(ranges.size() * 17 <= aSize * 8);
        for (const KwRudpRange& r : ranges)
            KwFuzzCheck(r.m_wMin <= r.m_wMax);
    }
    size_t nPayload = 0;
    std::vector<KwRudpPacket*> packets;
    while (KwRudpPacket* p = KwRudpReadInternalPacket(stream, 1, s_pool, NULL)) {
        const DWORD dwLen = p->GetDataLength();
        KwFuzzCheck(dwLen <= (DWORD)KW_RUDP_MAX_PACKET_BYTES);
        KwFuzzCheck(p->m_nReliability >= 0 && p->m_nReliability <= 7);
        KwFuzzCheck(p->m_byChannelID < KW_RUDP_CHANNELS);
        nPayload += dwLen;
        packets.push_back(p);
    }
    KwFuzzCheck(nPayload <= aSize);
    KwFuzzCheck(packets.size() <= aSize);
    for (KwRudpPacket* p : packets)
        s_pool.Put(p);
    // The pool keeps what was returned; bound it as a connection's clearing does.
    s_pool.Shrink(128);
    KwFuzzCheck(s_pool.GetFreeCount() <= 128);
    return 0;
}
