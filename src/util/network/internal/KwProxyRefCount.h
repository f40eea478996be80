#pragma once
// Reference counting and thread choice shared by the thread proxies (internal, not exported).
// Any thread may call these; the count itself is the only shared state they touch.

#include <new>

#include "KwPlatformThreads.h"
#include "KwThreadManager.h"
#include "KwPlatformTypes.h"
#include "KwUtilTemplates.h"

class CKwThread;

// Takes a reference only while the object is still alive (count above zero); never revives a dying one.
inline BOOL KwTryAddReferenceAlive(volatile LONG& aRef)
{
    for (;;) {
        LONG lCount = __atomic_load_n(&aRef, __ATOMIC_ACQUIRE); // other threads change it meanwhile
        if (lCount <= 0)
            return FALSE;
        if (InterlockedCompareExchange(&aRef, lCount + 1, lCount) == lCount)
            return TRUE;
    }
}

// Drops one reference; aOnZero runs exactly once, on the call that brings the count to zero.
// Returns the count left, never below zero.
template <class OnZero>
inline DWORD KwReleaseReferenceThen(volatile LONG& aRef, OnZero aOnZero)
{
    LONG lCount = InterlockedDecrement(&aRef);
    if (lCount == 0)
        aOnZero();
    return (DWORD)(lCount < 0 ? 0 : lCount);
}

// Deletes aObj through aThread's queue: behind every event posted for it before, and never inside a callback
// it is running. A refused post deletes it on the calling thread.
template <class DeleteType>
inline void KwDeleteThroughThread(DeleteType* aObj, CKwThread* aThread)
{
    CKwEventDeleteT<DeleteType>* pDelete = new (std::nothrow) CKwEventDeleteT<DeleteType>(aObj);
    if (pDelete)
        pDelete->Launch(aThread);
}

// The given thread, or the thread manager's thread of aType when none is given.
inline CKwThread* KwThreadOrDefault(CKwThread* aThread, int aType)
{
    if (aThread)
        return aThread;
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    return pManager ? pManager->GetThread(aType) : NULL;
}
