#pragma once
// The reliable packet numbers received and not yet acknowledged, as sorted, disjoint, non-touching ranges. Numbers
// are plain 16-bit values here: after a wrap 0 sorts before 65535.
//
// Thread: the owning connection's (network) thread.
#include <vector>

#include "rudp/KwBitStream.h"
#include "KwNetworkExport.h"
#include "rudp/KwRudpPacket.h"

class KW_NETWORK_EXPORT CKwRudpAckList
{
public:
    void Insert(WORD aNumber);
    // Writes the block (count, then ranges) while the ranges fit aBudgetBits; with aClear the written ranges leave
    // the list. The bits written, count included.
    int Write(CKwBitStream& aStream, int aBudgetBits, bool aClear);
    bool IsEmpty() const { return m_Ranges.empty(); }
    void Clear() { m_Ranges.clear(); }
    const std::vector<KwRudpRange>& GetRanges() const { return m_Ranges; }

private:
    std::vector<KwRudpRange> m_Ranges;
};
