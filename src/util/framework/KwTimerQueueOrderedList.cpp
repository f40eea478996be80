#include "KwTimerQueueOrderedList.h"

#include <algorithm>
#include <new>

#include "KwDebug.h"

namespace {

const std::align_val_t kLineAlign = std::align_val_t(64);
// A free slot's leaf: later than any node.
const unsigned __int128 kFree = ~(unsigned __int128)0;
const uint32_t kFirstLeaves = 16;
// The bits of a slot number that move to the bottom of its leaf number.
const uint32_t kLowBits = 2;
const uint32_t kBlindSteps = 2;
static_assert(kFirstLeaves >> kBlindSteps >= 2, "the unchecked steps stay below the top");

unsigned __int128* NewTree(uint32_t aLeaves)
{
    return static_cast<unsigned __int128*>(::operator new(2 * (size_t)aLeaves * sizeof(unsigned __int128), kLineAlign));
}

} // namespace

CKwTimerQueueOrderedList::CKwTimerQueueOrderedList()
    : m_pTree(NewTree(kFirstLeaves)), m_nLeaves(kFirstLeaves), m_nTopShift(__builtin_ctz(kFirstLeaves) - kLowBits),
      m_nFresh(0), m_Index(16, CIndexEntry{0, kNone}), m_nIndexGone(0), m_nSequence(0), m_dwCount(0)
{
    std::fill(m_pTree, m_pTree + 2 * m_nLeaves, kFree);
}

// Nodes still queued are dropped without a call.
CKwTimerQueueOrderedList::~CKwTimerQueueOrderedList()
{
    ::operator delete(m_pTree, kLineAlign);
}

// The helpers are inline: this file's own, so the hot paths make no calls between them.
inline CKwTimerQueueOrderedList::Rank CKwTimerQueueOrderedList::MakeRank(const CKwTimeValue& aExpiry,
                                                                         uint32_t aSequence, uint32_t aSlot)
{
    const uint64_t key = (uint64_t)aExpiry.GetTotalInUsec() ^ 0x8000000000000000ULL;
    return ((Rank)key << 64) | ((uint64_t)(uint32_t)~aSequence << 32) | aSlot;
}

inline uint32_t CKwTimerQueueOrderedList::NextSequence()
{
    if (m_nSequence == 0xFFFFFFFFu)
        Renumber();
    return ++m_nSequence;
}

// The sequence ran out: number the queued nodes anew from 1, their order kept.
void CKwTimerQueueOrderedList::Renumber()
{
    Rank* leaves = m_pTree + m_nLeaves;
    std::vector<Rank> ranks;
    ranks.reserve(m_dwCount);
    for (uint32_t slot = 0; slot < (uint32_t)m_Slots.size(); ++slot) {
        if (leaves[LeafOf(slot)] != kFree)
            ranks.push_back(leaves[LeafOf(slot)]);
    }
    std::sort(ranks.begin(), ranks.end());
    const uint32_t count = (uint32_t)ranks.size();
    for (uint32_t i = 0; i < count; ++i) {
        // Earliest first, so the sequences fall along the order and equal expiries keep theirs.
        const uint32_t sequence = count - i;
        leaves[LeafOf(SlotOf(ranks[i]))] =
            (ranks[i] >> 64 << 64) | ((uint64_t)(uint32_t)~sequence << 32) | SlotOf(ranks[i]);
    }
    TreeRebuild();
    m_nSequence = count;
}

inline uint32_t CKwTimerQueueOrderedList::HashOf(IKwTimerHandler* aEh)
{
    return (uint32_t)(((uint64_t)(uintptr_t)aEh * 0x9E3779B97F4A7C15ULL) >> 32);
}

[[gnu::always_inline]] inline size_t CKwTimerQueueOrderedList::FindBucket(IKwTimerHandler* aEh, size_t* aVacant) const
{
    const uint32_t hash = HashOf(aEh);
    const size_t mask = m_Index.size() - 1;
    const CIndexEntry* index = m_Index.data();
    size_t vacant = kNoBucket;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t slot = index[i].m_nSlot;
        if (slot == kNone) {
            *aVacant = vacant == kNoBucket ? i : vacant;
            return kNoBucket;
        }
        if (slot == kGone) {
            vacant = vacant == kNoBucket ? i : vacant;
            continue;
        }
        if (index[i].m_nHash == hash && m_Slots[slot].m_Node.m_pEh == aEh)
            return i;
    }
}

[[gnu::always_inline]] inline uint32_t CKwTimerQueueOrderedList::Find(IKwTimerHandler* aEh, size_t* aVacant) const
{
    const size_t bucket = FindBucket(aEh, aVacant);
    return bucket == kNoBucket ? kNone : m_Index[bucket].m_nSlot;
}

// The handler has no bucket yet; aVacant is the one a lookup found for it, or kNoBucket.
[[gnu::always_inline]] inline void CKwTimerQueueOrderedList::IndexInsert(IKwTimerHandler* aEh, uint32_t aSlot,
                                                                         size_t aVacant)
{
    const uint32_t hash = HashOf(aEh);
    size_t i = aVacant;
    // Used and emptied buckets together at most half, so probes stay short and a free bucket always exists.
    if ((size_t)(m_dwCount + 1 + m_nIndexGone) * 2 > m_Index.size()) {
        IndexRebuild((size_t)(m_dwCount + 1) * 4 > m_Index.size() ? m_Index.size() * 2 : m_Index.size());
        i = kNoBucket;
    }
    if (i == kNoBucket) {
        const size_t mask = m_Index.size() - 1;
        i = hash & mask;
        while (m_Index[i].m_nSlot < kGone)
            i = (i + 1) & mask;
    }
    if (m_Index[i].m_nSlot == kGone)
        --m_nIndexGone;
    m_Index[i] = CIndexEntry{hash, aSlot};
    m_Slots[aSlot].m_nBucket = (uint32_t)i;
}

// One store: the bucket is marked emptied, or empty when the probe chain ends behind it.
[[gnu::always_inline]] inline void CKwTimerQueueOrderedList::IndexEraseAt(size_t aBucket)
{
    CIndexEntry* index = m_Index.data();
    if (index[(aBucket + 1) & (m_Index.size() - 1)].m_nSlot == kNone) {
        index[aBucket].m_nSlot = kNone;
    } else {
        index[aBucket].m_nSlot = kGone;
        ++m_nIndexGone;
    }
}

void CKwTimerQueueOrderedList::IndexRebuild(size_t aSize)
{
    std::vector<CIndexEntry> old;
    old.swap(m_Index);
    m_Index.assign(aSize, CIndexEntry{0, kNone});
    m_nIndexGone = 0;
    const size_t mask = m_Index.size() - 1;
    for (const CIndexEntry& entry : old) {
        if (entry.m_nSlot >= kGone)
            continue;
        size_t i = entry.m_nHash & mask;
        while (m_Index[i].m_nSlot != kNone)
            i = (i + 1) & mask;
        m_Index[i] = entry;
        m_Slots[entry.m_nSlot].m_nBucket = (uint32_t)i;
    }
}

// Every inner entry from the leaves up.
void CKwTimerQueueOrderedList::TreeRebuild()
{
    Rank* tree = m_pTree;
    for (uint32_t i = m_nLeaves - 1; i >= 1; --i)
        tree[i] = std::min(tree[2 * i], tree[2 * i + 1]);
}

// A slot's leaf is its number with the top two bits moved to the bottom. Slots are handed out from the first, so
// the leaves of slots made one after another lie in consecutive lines, while the four slots that differ in the top
// bits alone sit side by side: with the tree at least half full, a slot meets a free sibling on the lowest step at
// most, and a change stops after a step or two instead of first walking through a free part of the tree.
static inline uint32_t LeafIn(uint32_t aSlot, uint32_t aTopShift, uint32_t aLeaves)
{
    return ((aSlot << kLowBits) | (aSlot >> aTopShift)) & (aLeaves - 1);
}

inline uint32_t CKwTimerQueueOrderedList::LeafOf(uint32_t aSlot) const
{
    return LeafIn(aSlot, m_nTopShift, m_nLeaves);
}

void CKwTimerQueueOrderedList::TreeGrow()
{
    const uint32_t leaves = m_nLeaves * 2;
    Rank* tree = NewTree(leaves);
    std::fill(tree + leaves, tree + 2 * leaves, kFree);
    const Rank* old = m_pTree + m_nLeaves;
    for (uint32_t slot = 0; slot < (uint32_t)m_Slots.size(); ++slot)
        tree[leaves + LeafIn(slot, m_nTopShift + 1, leaves)] = old[m_Slots[slot].m_nLeaf];
    ::operator delete(m_pTree, kLineAlign);
    m_pTree = tree;
    m_nLeaves = leaves;
    ++m_nTopShift;
    for (uint32_t slot = 0; slot < (uint32_t)m_Slots.size(); ++slot)
        m_Slots[slot].m_nLeaf = LeafOf(slot);
    TreeRebuild();
}

// Sets the slot's leaf, then each entry on its path up becomes the earlier of its two below. The siblings'
// addresses do not depend on the compares, so their loads overlap; only the running winner is carried from step
// to step, by conditional moves. A change that leaves an entry as it was leaves the rest of the path too, unless
// aWholePath: the first node's slot changes every entry up to the top, and the walk then runs without that test.
// The test is skipped on the lowest steps as well: a random expiry stops there about half the time, a branch no
// predictor learns, and two stores cost less than the missed guess.
[[gnu::always_inline]] inline void CKwTimerQueueOrderedList::SetLeaf(uint32_t aSlot, Rank aRank, bool aWholePath)
{
    Rank* tree = m_pTree;
    uint32_t i = m_nLeaves + m_Slots[aSlot].m_nLeaf;
    Rank winner = aRank;
    tree[i] = winner;
    // The tree is never lower than these steps (kFirstLeaves).
    for (uint32_t step = 0; step < kBlindSteps; ++step) {
        const Rank sibling = tree[i ^ 1];
        winner = sibling < winner ? sibling : winner;
        i >>= 1;
        tree[i] = winner;
    }
    while (i > 1) {
        const Rank sibling = tree[i ^ 1];
        winner = sibling < winner ? sibling : winner;
        i >>= 1;
        // The low half (sequence and slot) alone tells ranks apart.
        if (!aWholePath && (uint64_t)tree[i] == (uint64_t)winner)
            return;
        tree[i] = winner;
    }
}

[[gnu::always_inline]] inline void CKwTimerQueueOrderedList::Insert_i(const CNode& aNode, size_t aVacant)
{
    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = m_nFresh++;
        if (slot == (uint32_t)m_Slots.size()) {
            if (slot == m_nLeaves)
                TreeGrow();
            m_Slots.emplace_back();
            m_Slots[slot].m_nLeaf = LeafOf(slot);
        }
    }
    m_Slots[slot].m_Node = aNode;
    IndexInsert(aNode.m_pEh, slot, aVacant);
    SetLeaf(slot, MakeRank(aNode.m_tvExpired, NextSequence(), slot), false);
    ++m_dwCount;
}

// The handler's node takes the new values and a new place, as if removed and queued anew.
inline void CKwTimerQueueOrderedList::Requeue_i(uint32_t aSlot, const CNode& aNode)
{
    m_Slots[aSlot].m_Node = aNode;
    SetLeaf(aSlot, MakeRank(aNode.m_tvExpired, NextSequence(), aSlot), false);
}

[[gnu::always_inline]] inline void CKwTimerQueueOrderedList::Remove_i(uint32_t aSlot, bool aFirst)
{
    IndexEraseAt(m_Slots[aSlot].m_nBucket);
    SetLeaf(aSlot, kFree, aFirst);
    m_FreeSlots.push_back(aSlot);
    // Drained, the queue hands its slots out again from the first: a new batch then fills neighbouring leaves and
    // slots, not the order the last one left in.
    if (--m_dwCount == 0) {
        m_FreeSlots.clear();
        m_nFresh = 0;
    }
}

int CKwTimerQueueOrderedList::PushNode(const CNode& aNode)
{
    size_t vacant = kNoBucket;
    const uint32_t slot = Find(aNode.m_pEh, &vacant);
    if (slot != kNone) {
        Requeue_i(slot, aNode);
        return 1;
    }
    Insert_i(aNode, vacant);
    return 0;
}

int CKwTimerQueueOrderedList::EraseNode(IKwTimerHandler* aEh)
{
    size_t vacant = kNoBucket;
    const uint32_t slot = Find(aEh, &vacant);
    if (slot == kNone)
        return 1;
    Remove_i(slot, false);
    return 0;
}

int CKwTimerQueueOrderedList::RePushNode(const CNode& aNode)
{
    size_t vacant = kNoBucket;
    const uint32_t slot = Find(aNode.m_pEh, &vacant);
    KW_ASSERTE(slot == kNone);
    if (slot != kNone) {
        // A second node for one handler would outlive the first's cancel: take the old one's place instead.
        Requeue_i(slot, aNode);
        return 0;
    }
    Insert_i(aNode, vacant);
    return 0;
}

int CKwTimerQueueOrderedList::PopFirstNode(CNode& aNode)
{
    KW_ASSERTE_RETURN(m_pTree[1] != kFree, -1);
    const uint32_t slot = SlotOf(m_pTree[1]);
    aNode = m_Slots[slot].m_Node;
    Remove_i(slot, true);
    // The next check reads the new first node: start bringing it in while this one's handler runs.
    if (m_pTree[1] != kFree)
        __builtin_prefetch(&m_Slots[SlotOf(m_pTree[1])]);
    return 0;
}

int CKwTimerQueueOrderedList::GetEarliestTime(CKwTimeValue& aEarliest) const
{
    if (m_pTree[1] == kFree)
        return -1;
    aEarliest = m_Slots[SlotOf(m_pTree[1])].m_Node.m_tvExpired;
    return 0;
}
