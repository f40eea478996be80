#include "KwTimerQueueOrderedList.h"

#include "KwDebug.h"

namespace {

inline int64_t KeyOf(const CKwTimeValue& aTime)
{
    return aTime.GetTotalInUsec();
}

} // namespace

CKwTimerQueueOrderedList::CKwTimerQueueOrderedList() : m_Index(16, CIndexEntry{0, kNone}), m_llSequence(0), m_dwCount(0)
{}

// Nodes still queued are dropped without a call.
CKwTimerQueueOrderedList::~CKwTimerQueueOrderedList() {}

// The helpers are inline: this file's own, so the hot paths make no calls between them.
inline uint32_t CKwTimerQueueOrderedList::HashOf(IKwTimerHandler* aEh)
{
    return (uint32_t)(((uint64_t)(uintptr_t)aEh * 0x9E3779B97F4A7C15ULL) >> 32);
}

inline size_t CKwTimerQueueOrderedList::FindBucket(IKwTimerHandler* aEh) const
{
    const uint32_t hash = HashOf(aEh);
    const size_t mask = m_Index.size() - 1;
    const CIndexEntry* index = m_Index.data();
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t slot = index[i].m_nSlot;
        if (slot == kNone)
            return kNoBucket;
        if (index[i].m_nHash == hash && m_Nodes[slot].m_pEh == aEh)
            return i;
    }
}

inline uint32_t CKwTimerQueueOrderedList::Find(IKwTimerHandler* aEh) const
{
    const size_t bucket = FindBucket(aEh);
    return bucket == kNoBucket ? kNone : m_Index[bucket].m_nSlot;
}

inline void CKwTimerQueueOrderedList::IndexInsert(IKwTimerHandler* aEh, uint32_t aSlot)
{
    // At most half full, so probes stay short and a free bucket always exists.
    if ((size_t)(m_dwCount + 1) * 2 > m_Index.size())
        IndexGrow();
    const uint32_t hash = HashOf(aEh);
    const size_t mask = m_Index.size() - 1;
    size_t i = hash & mask;
    while (m_Index[i].m_nSlot != kNone)
        i = (i + 1) & mask;
    m_Index[i] = CIndexEntry{hash, aSlot};
}

inline void CKwTimerQueueOrderedList::IndexEraseAt(size_t aBucket)
{
    const size_t mask = m_Index.size() - 1;
    CIndexEntry* index = m_Index.data();
    const size_t i = aBucket;
    // Backward shift: entries behind the hole that may live in it move up, so lookups never meet a gap.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask; index[j].m_nSlot != kNone; j = (j + 1) & mask) {
        size_t home = index[j].m_nHash & mask;
        bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            index[hole] = index[j];
            hole = j;
        }
    }
    index[hole] = CIndexEntry{0, kNone};
}

void CKwTimerQueueOrderedList::IndexGrow()
{
    std::vector<CIndexEntry> old;
    old.swap(m_Index);
    m_Index.assign(old.size() * 2, CIndexEntry{0, kNone});
    const size_t mask = m_Index.size() - 1;
    for (const CIndexEntry& entry : old) {
        if (entry.m_nSlot == kNone)
            continue;
        size_t i = entry.m_nHash & mask;
        while (m_Index[i].m_nSlot != kNone)
            i = (i + 1) & mask;
        m_Index[i] = entry;
    }
}

// Four children a node: half the depth of a binary heap, and a node's children side by side in memory.
static const uint32_t kArity = 4;

// Moves the hole at aPos up until aEntry fits there.
inline void CKwTimerQueueOrderedList::SiftUp(uint32_t aPos, const CHeapEntry& aEntry)
{
    CHeapEntry* heap = m_Heap.data();
    uint32_t* place = m_HeapPos.data();
    while (aPos > 0) {
        uint32_t parent = (aPos - 1) / kArity;
        if (!Before(aEntry, heap[parent]))
            break;
        heap[aPos] = heap[parent];
        place[heap[aPos].m_nSlot] = aPos;
        aPos = parent;
    }
    heap[aPos] = aEntry;
    place[aEntry.m_nSlot] = aPos;
}

namespace {

// The order of Before as one unsigned number (expiry with its sign bit flipped, then the sequence inverted), so
// that picking the earliest of siblings compiles to conditional moves instead of unpredictable branches.
template <typename TEntry>
inline unsigned __int128 RankOf(const TEntry& aEntry)
{
    return ((unsigned __int128)((uint64_t)aEntry.m_llKey ^ 0x8000000000000000ULL) << 64) | ~aEntry.m_llSequence;
}

// The earliest child of aPos, or aCount when aPos has none.
template <typename TEntry>
inline uint32_t EarliestChild(const TEntry* aHeap, uint32_t aCount, uint32_t aPos)
{
    uint32_t first = aPos * kArity + 1;
    if (first >= aCount)
        return aCount;
    uint32_t end = first + kArity < aCount ? first + kArity : aCount;
    uint32_t best = first;
    unsigned __int128 bestRank = RankOf(aHeap[first]);
    for (uint32_t c = first + 1; c < end; ++c) {
        unsigned __int128 rank = RankOf(aHeap[c]);
        bool earlier = rank < bestRank;
        best = earlier ? c : best;
        bestRank = earlier ? rank : bestRank;
    }
    return best;
}

} // namespace

// Moves the hole at aPos down until aEntry fits there.
inline void CKwTimerQueueOrderedList::SiftDown(uint32_t aPos, const CHeapEntry& aEntry)
{
    CHeapEntry* heap = m_Heap.data();
    uint32_t* place = m_HeapPos.data();
    const uint32_t n = (uint32_t)m_Heap.size();
    for (;;) {
        uint32_t child = EarliestChild(heap, n, aPos);
        if (child >= n || !Before(heap[child], aEntry))
            break;
        heap[aPos] = heap[child];
        place[heap[aPos].m_nSlot] = aPos;
        aPos = child;
    }
    heap[aPos] = aEntry;
    place[aEntry.m_nSlot] = aPos;
}

inline void CKwTimerQueueOrderedList::Fix(uint32_t aPos, const CHeapEntry& aEntry)
{
    if (aPos > 0 && Before(aEntry, m_Heap[(aPos - 1) / kArity]))
        SiftUp(aPos, aEntry);
    else
        SiftDown(aPos, aEntry);
}

// Fills the hole at aPos with the heap's last entry (aLast, already taken off the end). The last entry belongs near
// the bottom, so the hole first goes down along the earliest children to a leaf, and the entry then rises from
// there, never above aPos.
inline void CKwTimerQueueOrderedList::FillHole(uint32_t aPos, const CHeapEntry& aLast)
{
    if (aPos > 0 && Before(aLast, m_Heap[(aPos - 1) / kArity])) {
        SiftUp(aPos, aLast);
        return;
    }
    CHeapEntry* heap = m_Heap.data();
    uint32_t* place = m_HeapPos.data();
    const uint32_t n = (uint32_t)m_Heap.size();
    const uint32_t top = aPos;
    for (;;) {
        uint32_t child = EarliestChild(heap, n, aPos);
        if (child >= n)
            break;
        heap[aPos] = heap[child];
        place[heap[aPos].m_nSlot] = aPos;
        aPos = child;
    }
    while (aPos > top) {
        uint32_t parent = (aPos - 1) / kArity;
        if (!Before(aLast, heap[parent]))
            break;
        heap[aPos] = heap[parent];
        place[heap[aPos].m_nSlot] = aPos;
        aPos = parent;
    }
    heap[aPos] = aLast;
    place[aLast.m_nSlot] = aPos;
}

inline void CKwTimerQueueOrderedList::Insert_i(const CNode& aNode)
{
    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = (uint32_t)m_Nodes.size();
        m_Nodes.emplace_back();
        m_HeapPos.push_back(kNone);
    }
    m_Nodes[slot] = aNode;
    IndexInsert(aNode.m_pEh, slot);
    m_Heap.emplace_back();
    SiftUp((uint32_t)m_Heap.size() - 1, CHeapEntry{KeyOf(aNode.m_tvExpired), ++m_llSequence, slot});
    ++m_dwCount;
}

// The handler's node takes the new values and a new place, as if removed and queued anew.
inline void CKwTimerQueueOrderedList::Requeue_i(uint32_t aSlot, const CNode& aNode)
{
    m_Nodes[aSlot] = aNode;
    Fix(m_HeapPos[aSlot], CHeapEntry{KeyOf(aNode.m_tvExpired), ++m_llSequence, aSlot});
}

inline void CKwTimerQueueOrderedList::Remove_i(uint32_t aSlot, size_t aBucket)
{
    IndexEraseAt(aBucket);
    uint32_t pos = m_HeapPos[aSlot];
    uint32_t last = (uint32_t)m_Heap.size() - 1;
    CHeapEntry moved = m_Heap[last];
    m_Heap.pop_back();
    if (pos != last)
        FillHole(pos, moved);
    m_HeapPos[aSlot] = kNone;
    m_FreeSlots.push_back(aSlot);
    --m_dwCount;
}

int CKwTimerQueueOrderedList::PushNode(const CNode& aNode)
{
    uint32_t slot = Find(aNode.m_pEh);
    if (slot != kNone) {
        Requeue_i(slot, aNode);
        return 1;
    }
    Insert_i(aNode);
    return 0;
}

int CKwTimerQueueOrderedList::EraseNode(IKwTimerHandler* aEh)
{
    const size_t bucket = FindBucket(aEh);
    if (bucket == kNoBucket)
        return 1;
    Remove_i(m_Index[bucket].m_nSlot, bucket);
    return 0;
}

int CKwTimerQueueOrderedList::RePushNode(const CNode& aNode)
{
    KW_ASSERTE(Find(aNode.m_pEh) == kNone);
    Insert_i(aNode);
    return 0;
}

int CKwTimerQueueOrderedList::PopFirstNode(CNode& aNode)
{
    KW_ASSERTE_RETURN(!m_Heap.empty(), -1);
    uint32_t slot = m_Heap[0].m_nSlot;
    aNode = m_Nodes[slot];
    Remove_i(slot, FindBucket(aNode.m_pEh));
    return 0;
}

int CKwTimerQueueOrderedList::GetEarliestTime(CKwTimeValue& aEarliest) const
{
    if (m_Heap.empty())
        return -1;
    aEarliest = m_Nodes[m_Heap[0].m_nSlot].m_tvExpired;
    return 0;
}
