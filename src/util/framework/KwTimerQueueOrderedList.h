#pragma once
// A timer queue kept ordered by expiry, earliest first; among equal expiries the node queued last comes first.
// The order is a four-ary heap of (expiry, queue sequence) over node slots that are reused, with an open-addressing
// index by handler: once the queue has held as many timers as it holds now, scheduling, cancelling and firing
// allocate nothing. Owner thread only (see CKwTimerQueueBase).
#include <cstdint>
#include <vector>

#include "KwTimerQueueBase.h"

class KW_FRAMEWORK_EXPORT CKwTimerQueueOrderedList : public CKwTimerQueueBase
{
public:
    CKwTimerQueueOrderedList();
    virtual ~CKwTimerQueueOrderedList();

    DWORD GetCount() const { return m_dwCount; }

protected:
    virtual int PushNode(const CNode& aNode) override;
    virtual int EraseNode(IKwTimerHandler* aEh) override;
    virtual int RePushNode(const CNode& aNode) override;
    virtual int PopFirstNode(CNode& aNode) override;
    virtual int GetEarliestTime(CKwTimeValue& aEarliest) const override;

private:
    struct CHeapEntry
    {
        int64_t m_llKey; // expiry in microseconds
        uint64_t m_llSequence; // later queued sorts first among equal keys
        uint32_t m_nSlot;
    };
    // A bucket of the index by handler: the handler's hash beside its slot, so probes and moves read the index
    // alone and a node is read only to confirm a match.
    struct CIndexEntry
    {
        uint32_t m_nHash; // its low bits are the home bucket
        uint32_t m_nSlot; // kNone: empty bucket
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    static bool Before(const CHeapEntry& aFirst, const CHeapEntry& aSecond)
    {
        return aFirst.m_llKey < aSecond.m_llKey ||
               (aFirst.m_llKey == aSecond.m_llKey && aFirst.m_llSequence > aSecond.m_llSequence);
    }
    void Insert_i(const CNode& aNode);
    void Requeue_i(uint32_t aSlot, const CNode& aNode);
    void Remove_i(uint32_t aSlot, size_t aBucket);
    void SiftUp(uint32_t aPos, const CHeapEntry& aEntry);
    void SiftDown(uint32_t aPos, const CHeapEntry& aEntry);
    void Fix(uint32_t aPos, const CHeapEntry& aEntry);
    void FillHole(uint32_t aPos, const CHeapEntry& aLast);

    static constexpr size_t kNoBucket = ~(size_t)0;
    // The handler's bucket in the index, or kNoBucket.
    size_t FindBucket(IKwTimerHandler* aEh) const;
    uint32_t Find(IKwTimerHandler* aEh) const;
    void IndexInsert(IKwTimerHandler* aEh, uint32_t aSlot);
    void IndexEraseAt(size_t aBucket);
    void IndexGrow();
    static uint32_t HashOf(IKwTimerHandler* aEh);

    std::vector<CHeapEntry> m_Heap;
    std::vector<CNode> m_Nodes; // by slot
    std::vector<uint32_t> m_HeapPos; // by slot: the slot's place in m_Heap, kNone when free
    std::vector<uint32_t> m_FreeSlots;
    std::vector<CIndexEntry> m_Index; // a power of two in size, at most half full
    uint64_t m_llSequence;
    DWORD m_dwCount;
};
