#pragma once
// Internal: the owned pointer vectors of the poll model (a paper's questions, a question's choices, an
// answer's keys): freed with their owner, and copied object by object so that two owners never share.
#include <new>
#include <vector>

template <class T>
void PollFreeAll(std::vector<T*>& aList)
{
    for (T* p : aList) {
        delete p;
    }
    aList.clear();
}

// aTo becomes copies of aFrom's objects (aTo's own objects freed first).
template <class T>
void PollCopyAll(std::vector<T*>& aTo, const std::vector<T*>& aFrom)
{
    if (&aTo == &aFrom) {
        return;
    }
    PollFreeAll(aTo);
    aTo.reserve(aFrom.size());
    for (const T* p : aFrom) {
        aTo.push_back(new T(*p));
    }
}

// A new default object appended to aList, which owns it; NULL without memory (aList unchanged).
template <class T>
T* PollAppendNew(std::vector<T*>& aList)
{
    T* p = new (std::nothrow) T();
    if (p == NULL) {
        return NULL;
    }
    try {
        aList.push_back(p);
    } catch (...) {
        delete p;
        return NULL;
    }
    return p;
}
