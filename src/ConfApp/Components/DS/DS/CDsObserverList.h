#pragma once
// The observer registry of the component's application object: observers in the order they came, told in that
// order.
#include <cstddef>
#include <vector>

class CDsObserverList;

class IDsObserver
{
public:
    virtual ~IDsObserver() = default;
    virtual void Notify(CDsObserverList* aList) = 0;
};

class CDsObserverList
{
public:
    virtual ~CDsObserverList() = default;
    virtual void Notify();
    void Add(IDsObserver* aObserver);
    // 1 when it was there (the first equal entry goes), 0 otherwise.
    int Remove(IDsObserver* aObserver);
    size_t Count() const { return m_Observers.size(); }

private:
    std::vector<IDsObserver*> m_Observers;
};
