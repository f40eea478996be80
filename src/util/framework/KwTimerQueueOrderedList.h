#pragma once
// A timer queue kept as a list ordered by expiry, earliest first. Owner thread only (see CKwTimerQueueBase).
#include <list>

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
    void Insert_i(const CNode& aNode);

    std::list<CNode> m_Nodes;
    DWORD m_dwCount;
};
