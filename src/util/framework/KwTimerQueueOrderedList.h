#pragma once
// A timer queue kept ordered by expiry, earliest first; among equal expiries the node queued last comes first.
// The order is a tournament tree of (expiry, queue sequence) over node slots that are reused, with an
// open-addressing index by handler; a slot keeps its bucket, so taking the first node probes nothing. Once the
// queue has held as many timers as it holds now, scheduling, cancelling and firing allocate nothing. Owner thread
// only (see CKwTimerQueueBase).
#include <cstdint>
#include <vector>

#include "KwTimerQueueBase.h"

class KW_FRAMEWORK_EXPORT CKwTimerQueueOrderedList : public CKwTimerQueueBase
{
public:
    CKwTimerQueueOrderedList();
    virtual ~CKwTimerQueueOrderedList();
    CKwTimerQueueOrderedList(const CKwTimerQueueOrderedList&) = delete;
    CKwTimerQueueOrderedList& operator=(const CKwTimerQueueOrderedList&) = delete;

    DWORD GetCount() const { return m_dwCount; }

protected:
    virtual int PushNode(const CNode& aNode) override;
    virtual int EraseNode(IKwTimerHandler* aEh) override;
    virtual int RePushNode(const CNode& aNode) override;
    virtual int PopFirstNode(CNode& aNode) override;
    virtual int GetEarliestTime(CKwTimeValue& aEarliest) const override;

    // The sequence the next queued node follows. The sequence is 32 bits wide and renumbered, order kept, when it
    // runs out; a subclass can start it near the end to reach that.
    void SetSequence(uint32_t aSequence) { m_nSequence = aSequence; }

private:
    // A rank is an entry's whole order: the expiry in microseconds with its sign bit flipped in the high half, then
    // the sequence inverted (later queued sorts first among equal expiries), then the slot. Ordering entries is one
    // unsigned 128-bit compare.
    typedef unsigned __int128 Rank;
    // A node with its bucket in the index and its leaf in the tree, one cache line.
    struct alignas(64) CSlot
    {
        CNode m_Node;
        uint32_t m_nBucket;
        uint32_t m_nLeaf; // LeafOf the slot
    };
    // A bucket of the index by handler: the handler's hash beside its slot, so probes read the index alone and a
    // node is read only to confirm a match.
    struct CIndexEntry
    {
        uint32_t m_nHash; // its low bits are the home bucket
        uint32_t m_nSlot; // kNone: empty bucket; kGone: emptied, lookups go on past it
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kGone = 0xFFFFFFFEu;

    static Rank MakeRank(const CKwTimeValue& aExpiry, uint32_t aSequence, uint32_t aSlot);
    static uint32_t SlotOf(Rank aRank) { return (uint32_t)aRank; }
    uint32_t NextSequence();
    void Renumber();

    void Insert_i(const CNode& aNode, size_t aVacant);
    void Requeue_i(uint32_t aSlot, const CNode& aNode);
    void Remove_i(uint32_t aSlot, bool aFirst);
    uint32_t LeafOf(uint32_t aSlot) const;
    void SetLeaf(uint32_t aSlot, Rank aRank, bool aWholePath);
    void TreeGrow();
    void TreeRebuild();

    static constexpr size_t kNoBucket = ~(size_t)0;
    // The handler's bucket in the index, or kNoBucket; then aVacant receives the bucket a new entry for the
    // handler takes: the first emptied one on the way, else the empty one that ended the walk.
    size_t FindBucket(IKwTimerHandler* aEh, size_t* aVacant) const;
    uint32_t Find(IKwTimerHandler* aEh, size_t* aVacant) const;
    void IndexInsert(IKwTimerHandler* aEh, uint32_t aSlot, size_t aVacant);
    void IndexEraseAt(size_t aBucket);
    void IndexRebuild(size_t aSize);
    static uint32_t HashOf(IKwTimerHandler* aEh);

    // A tournament over the slots: m_pTree[m_nLeaves + LeafOf(slot)] is the slot's rank (all ones when free) and every
    // inner entry the earlier of its two below, so m_pTree[1] is the first node. A change walks one path up with
    // the sibling at each step at an address known beforehand.
    Rank* m_pTree;
    uint32_t m_nLeaves; // a power of two, at least the slots made
    uint32_t m_nTopShift; // the bits of a leaf number less the two LeafOf moves
    uint32_t m_nFresh; // slots from here on are free and off m_FreeSlots
    std::vector<CSlot> m_Slots;
    std::vector<uint32_t> m_FreeSlots; // freed below m_nFresh, the last freed first
    std::vector<CIndexEntry> m_Index; // a power of two in size, at most half full or emptied
    uint32_t m_nIndexGone; // emptied buckets in m_Index
    uint32_t m_nSequence;
    DWORD m_dwCount;
};
