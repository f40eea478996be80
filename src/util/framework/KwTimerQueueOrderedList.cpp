#include "KwTimerQueueOrderedList.h"

#include "KwDebug.h"

namespace {

int64_t KeyOf(const CKwTimeValue& aTime)
{
    return aTime.GetTotalInUsec();
}

} // namespace

CKwTimerQueueOrderedList::CKwTimerQueueOrderedList() : m_Index(16, kNone), m_llSequence(0), m_dwCount(0) {}

// Nodes still queued are dropped without a call.
CKwTimerQueueOrderedList::~CKwTimerQueueOrderedList() {}

size_t CKwTimerQueueOrderedList::Home(IKwTimerHandler* aEh) const
{
    uint64_t h = (uint64_t)(uintptr_t)aEh * 0x9E3779B97F4A7C15ULL;
    return (size_t)(h >> 32) & (m_Index.size() - 1);
}

uint32_t CKwTimerQueueOrderedList::Find(IKwTimerHandler* aEh) const
{
    const size_t mask = m_Index.size() - 1;
    for (size_t i = Home(aEh);; i = (i + 1) & mask) {
        uint32_t slot = m_Index[i];
        if (slot == kNone)
            return kNone;
        if (m_Slots[slot].m_Node.m_pEh == aEh)
            return slot;
    }
}

void CKwTimerQueueOrderedList::IndexInsert(IKwTimerHandler* aEh, uint32_t aSlot)
{
    // At most half full, so probes stay short and a free bucket always exists.
    if ((size_t)(m_dwCount + 1) * 2 > m_Index.size())
        IndexGrow();
    const size_t mask = m_Index.size() - 1;
    size_t i = Home(aEh);
    while (m_Index[i] != kNone)
        i = (i + 1) & mask;
    m_Index[i] = aSlot;
}

void CKwTimerQueueOrderedList::IndexErase(IKwTimerHandler* aEh)
{
    const size_t mask = m_Index.size() - 1;
    size_t i = Home(aEh);
    while (m_Index[i] != kNone && m_Slots[m_Index[i]].m_Node.m_pEh != aEh)
        i = (i + 1) & mask;
    if (m_Index[i] == kNone)
        return;
    // Backward shift: entries behind the hole that may live in it move up, so lookups never meet a gap.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask; m_Index[j] != kNone; j = (j + 1) & mask) {
        size_t home = Home(m_Slots[m_Index[j]].m_Node.m_pEh);
        bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            m_Index[hole] = m_Index[j];
            hole = j;
        }
    }
    m_Index[hole] = kNone;
}

void CKwTimerQueueOrderedList::IndexGrow()
{
    std::vector<uint32_t> old;
    old.swap(m_Index);
    m_Index.assign(old.size() * 2, kNone);
    const size_t mask = m_Index.size() - 1;
    for (uint32_t slot : old) {
        if (slot == kNone)
            continue;
        size_t i = Home(m_Slots[slot].m_Node.m_pEh);
        while (m_Index[i] != kNone)
            i = (i + 1) & mask;
        m_Index[i] = slot;
    }
}

void CKwTimerQueueOrderedList::Place(uint32_t aPos, const CHeapEntry& aEntry)
{
    m_Heap[aPos] = aEntry;
    m_Slots[aEntry.m_nSlot].m_nHeapPos = aPos;
}

void CKwTimerQueueOrderedList::SiftUp(uint32_t aPos)
{
    CHeapEntry entry = m_Heap[aPos];
    while (aPos > 0) {
        uint32_t parent = (aPos - 1) / 2;
        if (!Before(entry, m_Heap[parent]))
            break;
        Place(aPos, m_Heap[parent]);
        aPos = parent;
    }
    Place(aPos, entry);
}

void CKwTimerQueueOrderedList::SiftDown(uint32_t aPos)
{
    const uint32_t n = (uint32_t)m_Heap.size();
    CHeapEntry entry = m_Heap[aPos];
    for (;;) {
        uint32_t child = aPos * 2 + 1;
        if (child >= n)
            break;
        if (child + 1 < n && Before(m_Heap[child + 1], m_Heap[child]))
            ++child;
        if (!Before(m_Heap[child], entry))
            break;
        Place(aPos, m_Heap[child]);
        aPos = child;
    }
    Place(aPos, entry);
}

void CKwTimerQueueOrderedList::Fix(uint32_t aPos)
{
    if (aPos > 0 && Before(m_Heap[aPos], m_Heap[(aPos - 1) / 2]))
        SiftUp(aPos);
    else
        SiftDown(aPos);
}

void CKwTimerQueueOrderedList::Insert_i(const CNode& aNode)
{
    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = (uint32_t)m_Slots.size();
        m_Slots.emplace_back();
    }
    m_Slots[slot].m_Node = aNode;
    IndexInsert(aNode.m_pEh, slot);
    m_Heap.push_back(CHeapEntry{KeyOf(aNode.m_tvExpired), ++m_llSequence, slot});
    m_Slots[slot].m_nHeapPos = (uint32_t)m_Heap.size() - 1;
    SiftUp((uint32_t)m_Heap.size() - 1);
    ++m_dwCount;
}

// The handler's node takes the new values and a new place, as if removed and queued anew.
void CKwTimerQueueOrderedList::Requeue_i(uint32_t aSlot, const CNode& aNode)
{
    m_Slots[aSlot].m_Node = aNode;
    uint32_t pos = m_Slots[aSlot].m_nHeapPos;
    m_Heap[pos].m_llKey = KeyOf(aNode.m_tvExpired);
    m_Heap[pos].m_llSequence = ++m_llSequence;
    Fix(pos);
}

void CKwTimerQueueOrderedList::Remove_i(uint32_t aSlot)
{
    IndexErase(m_Slots[aSlot].m_Node.m_pEh);
    uint32_t pos = m_Slots[aSlot].m_nHeapPos;
    uint32_t last = (uint32_t)m_Heap.size() - 1;
    if (pos != last) {
        Place(pos, m_Heap[last]);
        m_Heap.pop_back();
        Fix(pos);
    } else {
        m_Heap.pop_back();
    }
    m_Slots[aSlot].m_Node = CNode();
    m_Slots[aSlot].m_nHeapPos = kNone;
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
    uint32_t slot = Find(aEh);
    if (slot == kNone)
        return 1;
    Remove_i(slot);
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
    aNode = m_Slots[slot].m_Node;
    Remove_i(slot);
    return 0;
}

int CKwTimerQueueOrderedList::GetEarliestTime(CKwTimeValue& aEarliest) const
{
    if (m_Heap.empty())
        return -1;
    aEarliest = m_Slots[m_Heap[0].m_nSlot].m_Node.m_tvExpired;
    return 0;
}
