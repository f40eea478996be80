#pragma once
// A timer queue kept ordered by expiry, earliest first, with an index by handler so that schedule, cancel and
// re-queue cost a logarithmic step instead of a walk. Among equal expiries the node queued last comes first.
// Owner thread only (see CKwTimerQueueBase).
#include <map>
#include <unordered_map>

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
    typedef std::multimap<CKwTimeValue, CNode> NodesType;

    void Insert_i(const CNode& aNode);

    NodesType m_Nodes;
    std::unordered_map<IKwTimerHandler*, NodesType::iterator> m_Index;
    DWORD m_dwCount;
};
