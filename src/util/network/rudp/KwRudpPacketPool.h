#pragma once
// The free list of reliable-UDP packet records every connection takes its records from: a FIFO ring that doubles
// when full, so records returned are handed out again oldest first.
//
// Thread: the network thread only; no lock.
#include <vector>

#include "KwNetworkExport.h"
#include "rudp/KwRudpPacket.h"

class KW_NETWORK_EXPORT CKwRudpPacketPool
{
public:
    // aInitial fresh records.
    explicit CKwRudpPacketPool(size_t aInitial = 64);
    ~CKwRudpPacketPool();
    CKwRudpPacketPool(const CKwRudpPacketPool&) = delete;
    CKwRudpPacketPool& operator=(const CKwRudpPacketPool&) = delete;

    // The oldest free record, or a new reset one when none is free (NULL only when memory runs out).
    KwRudpPacket* Get();
    // Resets aPacket (its data released) and keeps it.
    void Put(KwRudpPacket* aPacket);
    // Frees records beyond aMax.
    void Shrink(size_t aMax);
    size_t GetFreeCount() const { return m_nCount; }

private:
    void Grow_i();

    std::vector<KwRudpPacket*> m_Ring;
    size_t m_nHead;
    size_t m_nCount;
};
