#include "KwTimerQueueOrderedList.h"

#include "KwDebug.h"

CKwTimerQueueOrderedList::CKwTimerQueueOrderedList() : m_dwCount(0) {}

CKwTimerQueueOrderedList::~CKwTimerQueueOrderedList()
{
    // Nodes still queued are dropped without a call.
    m_Index.clear();
    m_Nodes.clear();
    m_dwCount = 0;
}

void CKwTimerQueueOrderedList::Insert_i(const CNode& aNode)
{
    // Just before the first node due at the same time or later: among equal expiries the newest fires first.
    NodesType::iterator it = m_Nodes.emplace_hint(m_Nodes.lower_bound(aNode.m_tvExpired), aNode.m_tvExpired, aNode);
    m_Index[aNode.m_pEh] = it;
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
    auto found = m_Index.find(aEh);
    if (found == m_Index.end())
        return 1;
    m_Nodes.erase(found->second);
    m_Index.erase(found);
    --m_dwCount;
    return 0;
}

int CKwTimerQueueOrderedList::RePushNode(const CNode& aNode)
{
    KW_ASSERTE(m_Index.find(aNode.m_pEh) == m_Index.end());
    Insert_i(aNode);
    return 0;
}

int CKwTimerQueueOrderedList::PopFirstNode(CNode& aNode)
{
    KW_ASSERTE_RETURN(!m_Nodes.empty(), -1);
    NodesType::iterator first = m_Nodes.begin();
    aNode = first->second;
    m_Index.erase(aNode.m_pEh);
    m_Nodes.erase(first);
    --m_dwCount;
    return 0;
}

int CKwTimerQueueOrderedList::GetEarliestTime(CKwTimeValue& aEarliest) const
{
    if (m_Nodes.empty())
        return -1;
    aEarliest = m_Nodes.begin()->first;
    return 0;
}
