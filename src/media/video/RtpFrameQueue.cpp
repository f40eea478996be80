/*
 * Holds received payloads of one SSRC in a doubly linked list sorted by extended sequence number,
 * their bytes spread over blocks of a pool sized once at construction. Insert reserves blocks,
 * fills them and links the node; ReadySize reports the size at the low end, and Take copies that
 * node out and gives its blocks back. The first insert fixes the SSRC, which then stays until
 * Clear. Locks are taken in the order queue, pool, node, and new code must keep that order to
 * avoid deadlock.
 */
#include "RtpFrameQueue.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "ZrMempool.h"

namespace {
constexpr uint16_t kInUse = 1;
constexpr uint32_t kBlock = CRTPBlockPool::BlockBytes;
uint32_t StoredLength(const CRTPBlock* b)
{
    // The low bit is the in-use flag. A full block stores 1022 * 2 + 1 = 2045, well within 16
    // bits.
    return b->word >> 1;
}
} // namespace

CRTPBlockPool::CRTPBlockPool(int aMode, int aUnits)
{
    uint32_t n = static_cast<uint32_t>(aUnits > 0 ? aUnits : 0) * (aMode != 0 ? 384u : 5u);
    if (n == 0)
        return;
    // The blocks have to start zeroed, because a clear flag in word marks a free block. On failure
    // m_count stays 0 and the pool behaves as if full.
    m_blocks = static_cast<CRTPBlock*>(Zr_MempoolCalloc(nullptr, n, sizeof(CRTPBlock)));
    if (m_blocks != nullptr)
        m_count = n;
}

CRTPBlockPool::~CRTPBlockPool()
{
    Zr_MempoolFree(nullptr, m_blocks);
}

uint32_t CRTPBlockPool::FreeBytes()
{
    CRTPScopedLock hold(m_lock);
    return (m_count - m_inUse) * BlockBytes;
}

uint32_t CRTPBlockPool::InUse()
{
    CRTPScopedLock hold(m_lock);
    return m_inUse;
}

bool CRTPBlockPool::Allocate(CRTPFrameNode* aNode, uint32_t aBytes)
{
    // Rounds up: 1022 bytes take one block, 1023 take two, and 0 take none and still succeed.
    uint32_t wanted = (aBytes + BlockBytes - 1) / BlockBytes;
    CRTPScopedLock hold(m_lock);
    CRTPScopedLock chain(aNode->lock);
    uint32_t taken = 0;
    for (uint32_t i = 0; i < m_count && taken < wanted; ++i) {
        CRTPBlock* b = &m_blocks[i];
        if ((b->word & kInUse) != 0)
            continue;
        // Taken with length 0, so DataLength counts nothing for this block until Write stores a
        // length.
        b->word = kInUse;
        b->next = nullptr;
        if (aNode->tail != nullptr)
            aNode->tail->next = b;
        else
            aNode->head = b;
        aNode->tail = b;
        ++aNode->blockCount;
        ++m_inUse;
        ++taken;
    }
    if (wanted > 0 && taken == 0)
        std::printf("@@@@@@@@@@@@@@@@@@mem_alloc packet lost \n");
    return taken == wanted;
}

void CRTPBlockPool::Release(CRTPFrameNode* aNode)
{
    CRTPScopedLock hold(m_lock);
    CRTPScopedLock chain(aNode->lock);
    for (CRTPBlock* b = aNode->head; b != nullptr;) {
        // The link is read before it is cleared; otherwise the rest of the chain would be lost and
        // stay counted in m_inUse.
        CRTPBlock* next = b->next;
        b->next = nullptr;
        b->word = 0;
        --m_inUse;
        b = next;
    }
    aNode->head = aNode->tail = nullptr;
    aNode->blockCount = 0;
}

uint32_t CRTPBlockPool::Write(CRTPFrameNode* aNode, const uint8_t* aBytes, uint32_t aCount)
{
    CRTPScopedLock chain(aNode->lock);
    uint32_t done = 0;
    for (CRTPBlock* b = aNode->head; b != nullptr && done < aCount; b = b->next) {
        uint32_t n = aCount - done < kBlock ? aCount - done : kBlock;
        std::memcpy(b->data, aBytes + done, n);
        // The flag is stored again with the length; without it Allocate could hand out a block
        // that is still in this chain.
        b->word = static_cast<uint16_t>(n << 1 | kInUse);
        done += n;
    }
    return done;
}

uint32_t CRTPBlockPool::Read(CRTPFrameNode* aNode, uint8_t* aBuffer, uint32_t aSize)
{
    CRTPScopedLock chain(aNode->lock);
    uint32_t done = 0;
    for (CRTPBlock* b = aNode->head; b != nullptr && done < aSize; b = b->next) {
        uint32_t n = StoredLength(b);
        if (n > aSize - done)
            n = aSize - done;
        std::memcpy(aBuffer + done, b->data, n);
        done += n;
    }
    return done;
}

uint32_t CRTPBlockPool::DataLength(CRTPFrameNode* aNode)
{
    CRTPScopedLock chain(aNode->lock);
    uint32_t total = 0;
    for (CRTPBlock* b = aNode->head; b != nullptr; b = b->next)
        total += StoredLength(b);
    return total;
}

// Three units give 15 blocks (15330 bytes) in mode 0 and 1152 blocks in other modes.
CRTPFrameQueue::CRTPFrameQueue(int aMode) : m_pool(aMode, 3), m_mode(aMode) {}

CRTPFrameQueue::~CRTPFrameQueue()
{
    CRTPScopedLock hold(m_lock);
    while (m_low != nullptr) {
        CRTPFrameNode* n = m_low;
        Unlink(n);
        m_pool.Release(n);
        delete n;
    }
}

// The caller must hold m_lock and still owns the node afterwards: its blocks need Release before
// the node is deleted.
void CRTPFrameQueue::Unlink(CRTPFrameNode* aNode)
{
    if (aNode->prev != nullptr)
        aNode->prev->next = aNode->next;
    else
        m_low = aNode->next;
    if (aNode->next != nullptr)
        aNode->next->prev = aNode->prev;
    else
        m_high = aNode->prev;
    aNode->prev = aNode->next = nullptr;
    --m_count;
}

bool CRTPFrameQueue::Insert(const uint8_t* aBytes, uint32_t aLength, uint32_t aSsrc, uint8_t aPayloadType,
                            uint32_t aTimestamp, uint32_t aExtendedSeq, uint32_t aExtension, uint8_t aFragmentIndex,
                            uint8_t aFragmentCount)
{
    CRTPScopedLock hold(m_lock);
    if ((aBytes == nullptr && aLength > 0) || m_pool.FreeBytes() < aLength)
        return false;
    // 0xFFFFFFFF means that no SSRC has been adopted yet; once one is, packets of other sources
    // are refused.
    if (m_ssrc != 0xFFFFFFFF && m_ssrc != aSsrc)
        return false;
    auto* node = new (std::nothrow) CRTPFrameNode;
    if (node == nullptr)
        return false;
    if (!m_pool.Allocate(node, aLength)) {
        // Fewer blocks than the payload needs would cut the packet: it is refused whole.
        m_pool.Release(node);
        delete node;
        return false;
    }
    m_pool.Write(node, aBytes, aLength);
    if (m_ssrc == 0xFFFFFFFF)
        m_ssrc = aSsrc;
    node->timestamp = aTimestamp;
    node->payloadType = aPayloadType;
    node->extendedSeq = aExtendedSeq;
    node->firstFragment = aFragmentIndex;
    node->lastFragment = aFragmentIndex;
    node->fragmentCount = aFragmentCount;
    node->extension = aExtension;
    // From the high end down while the new number is smaller; an equal number goes on the high side.
    CRTPFrameNode* after = m_high;
    // With 10 and 12 queued, 11 passes 12 and stops at 10. A number below all others leaves after
    // null, and the node becomes m_low.
    while (after != nullptr && aExtendedSeq < after->extendedSeq)
        after = after->prev;
    node->prev = after;
    node->next = after != nullptr ? after->next : m_low;
    if (node->next != nullptr)
        node->next->prev = node;
    else
        m_high = node;
    if (after != nullptr)
        after->next = node;
    else
        m_low = node;
    ++m_count;
    return true;
}

// Nodes without bytes are removed on the way, so asking for the size can shorten the queue. Zero
// means that no payload is waiting for this SSRC.
uint32_t CRTPFrameQueue::ReadySize(uint32_t aSsrc)
{
    CRTPScopedLock hold(m_lock);
    if (aSsrc != m_ssrc)
        return 0;
    while (m_low != nullptr) {
        uint32_t size = m_pool.DataLength(m_low);
        if (size > 0)
            return size;
        CRTPFrameNode* empty = m_low;
        Unlink(empty);
        m_pool.Release(empty);
        delete empty;
    }
    return 0;
}

// aLength holds the buffer size on entry and the number of bytes copied on return. The node is
// removed even if the buffer was too short, and its remaining bytes go with it; a null buffer
// drops the payload and reports length 0.
bool CRTPFrameQueue::Take(uint32_t aSsrc, uint8_t* aBuffer, uint32_t* aLength, uint8_t* aPayloadType, uint32_t* aSeq,
                          uint32_t* aTimestamp, uint32_t* aExtension, uint8_t* aMarker)
{
    CRTPScopedLock hold(m_lock);
    if (aSsrc != m_ssrc || m_low == nullptr || aLength == nullptr)
        return false;
    CRTPFrameNode* n = m_low;
    *aLength = aBuffer != nullptr ? m_pool.Read(n, aBuffer, *aLength) : 0;
    if (aPayloadType != nullptr)
        *aPayloadType = n->payloadType;
    if (aSeq != nullptr)
        *aSeq = n->extendedSeq;
    if (aTimestamp != nullptr)
        *aTimestamp = n->timestamp;
    if (aExtension != nullptr)
        *aExtension = n->extension;
    if (aMarker != nullptr)
        *aMarker = n->marker;
    Unlink(n);
    m_pool.Release(n);
    delete n;
    return true;
}

void CRTPFrameQueue::Clear(uint32_t aSsrc)
{
    CRTPScopedLock hold(m_lock);
    if (aSsrc != m_ssrc)
        return;
    while (m_low != nullptr) {
        CRTPFrameNode* n = m_low;
        Unlink(n);
        m_pool.Release(n);
        delete n;
    }
    // Lets the next Insert bring another SSRC; emptying the queue through Take does not.
    m_ssrc = 0xFFFFFFFF;
}

void CRTPFrameQueue::SetTimestampRate(double aRate)
{
    // A rate closer to zero than 0.00001 becomes 1.0; larger negative rates are kept as given.
    m_rate = std::fabs(aRate) < 0.00001 ? 1.0 : aRate;
}

uint32_t CRTPFrameQueue::Count()
{
    CRTPScopedLock hold(m_lock);
    return m_count;
}
