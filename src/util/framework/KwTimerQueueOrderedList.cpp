#include "KwTimerQueueOrderedList.h"

#include "KwDebug.h"

CKwTimerQueueOrderedList::CKwTimerQueueOrderedList() : m_dwCount(0) {}

CKwTimerQueueOrderedList::~CKwTimerQueueOrderedList()
{
    // Nodes still queued are dropped without a call.
    m_Nodes.clear();
    m_dwCount = 0;
}

void CKwTimerQueueOrderedList::Insert_i(const CNode& aNode)
{
    // Before the first node due at the same time or later: among equal expiries the newest fires first.
    auto it = m_Nodes.begin();
    while (it != m_Nodes.end() && it->m_tvExpired < aNode.m_tvExpired)
        ++it;
    m_Nodes.insert(it, aNode);
    ++m_dwCount;
}

int CKwTimerQueueOrderedList::PushNode(const CNode& aNode)
{
    int removed = EraseNode(aNode.m_pEh) == 0 ? 1 : 0;
    Insert_i(aNode);
    return removed;
}

int CKwTimerQueueOrderedList::EraseNode(IKwTimerHandler* aEh)
{
    for (auto it = m_Nodes.begin(); it != m_Nodes.end(); ++it) {
        if (it->m_pEh == aEh) {
            m_Nodes.erase(it);
            --m_dwCount;
            return 0;
        }
    }
    return 1;
}

int CKwTimerQueueOrderedList::RePushNode(const CNode& aNode)
{
    Insert_i(aNode);
    return 0;
}

int CKwTimerQueueOrderedList::PopFirstNode(CNode& aNode)
{
    KW_ASSERTE_RETURN(!m_Nodes.empty(), -1);
    aNode = m_Nodes.front();
    m_Nodes.pop_front();
    --m_dwCount;
    return 0;
}

int CKwTimerQueueOrderedList::GetEarliestTime(CKwTimeValue& aEarliest) const
{
    if (m_Nodes.empty())
        return -1;
    aEarliest = m_Nodes.front().m_tvExpired;
    return 0;
}
