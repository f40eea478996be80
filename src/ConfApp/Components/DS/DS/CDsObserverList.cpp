#include "CDsObserverList.h"

#include <algorithm>

void CDsObserverList::Notify()
{
    // A copy: an observer may change the registry while it is told.
    std::vector<IDsObserver*> observers = m_Observers;
    for (IDsObserver* observer : observers)
        if (observer != nullptr)
            observer->Notify(this);
}

void CDsObserverList::Add(IDsObserver* aObserver)
{
    m_Observers.push_back(aObserver);
}

int CDsObserverList::Remove(IDsObserver* aObserver)
{
    auto it = std::find(m_Observers.begin(), m_Observers.end(), aObserver);
    if (it == m_Observers.end())
        return 0;
    m_Observers.erase(it);
    return 1;
}
