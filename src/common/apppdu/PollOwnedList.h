#pragma once
// The owned lists of the poll model (a paper's questions, a question's choices, an answer's keys, a data
// manager's answers, items and voters): a vector of pointers whose objects the list owns. It frees them with
// itself, and a copy copies them object by object, so that two owners never share one. Used like the
// vector it is; erase and clear drop pointers without freeing, FreeAll frees.
#include <new>
#include <vector>

#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"

template <class T>
class CPollOwnedList : public std::vector<T*>
{
public:
    CPollOwnedList() {}
    CPollOwnedList(const CPollOwnedList& aOther) : std::vector<T*>() { CopyFrom(aOther); }
    CPollOwnedList& operator=(const CPollOwnedList& aOther)
    {
        if (this != &aOther) {
            FreeAll();
            CopyFrom(aOther);
        }
        return *this;
    }
    ~CPollOwnedList() { FreeAll(); }

    void FreeAll()
    {
        for (T* p : *this) {
            delete p;
        }
        this->clear();
    }
    // A new default object appended; NULL without memory (the list unchanged).
    T* AppendNew()
    {
        T* p = new (std::nothrow) T();
        if (p == NULL) {
            return NULL;
        }
        try {
            this->push_back(p);
        } catch (...) {
            delete p;
            return NULL;
        }
        return p;
    }

private:
    void CopyFrom(const CPollOwnedList& aOther)
    {
        this->reserve(aOther.size());
        for (const T* p : aOther) {
            this->push_back(new T(*p));
        }
    }
};

// What every object of the 2.5 model does in its Serialize: write itself with StreamTo through a stream of
// its own over aBlock. 0, or 10001 when a write failed or a text was refused.
template <class T>
int PollSerialize(const T& aObject, CKwMessageBlock& aBlock)
{
    CKwByteStream stream(aBlock);
    aObject.StreamTo(stream);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
