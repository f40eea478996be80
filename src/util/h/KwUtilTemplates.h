#pragma once
// Deferred deletion and the lazy process-wide singleton.
//
// CKwEventDeleteT deletes an object later on a chosen thread: Launch posts the event to that thread's queue and
// the object is deleted there, after every event queued before it. The object is deleted exactly once: by
// OnEventFire, or by the event's destructor when the queue throws the event away unrun (a stopped queue does
// that inside PostEvent, so the object is then deleted on the calling thread before Launch returns).
//
// CKwTimerDeleteT deletes its owner later on the calling thread, from a zero-delay timer: at the thread's next
// timer check, after the current message or event has been handled, never inside the call that launched it, or
// when the thread's timer queue closes first.
//
// Both are launched at most once.
#include <atomic>
#include <new>

#include "KwDebug.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwLog.h"
#include "KwReferenceControl.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "KwTimerQueue.h"
#include "KwUtilClasses.h"

template <class DeleteType>
class CKwEventDeleteT : public IKwEvent
{
public:
    explicit CKwEventDeleteT(DeleteType* aDelete) : m_pDelete(aDelete), m_bDeleted(FALSE), m_bHaveLaunched(FALSE) {}

    // Posts this event to aThread's queue. From then on the event belongs to the queue. Without a queue the
    // event and its object stay (10005); launching twice posts nothing.
    int Launch(CKwThread* aThread)
    {
        KW_ASSERTE_RETURN(aThread, KW_ERROR_INVALID_ARG);
        KW_ASSERTE_RETURN(!m_bHaveLaunched, KW_ERROR_ALREADY_INITIALIZED);
        m_bHaveLaunched = TRUE;
        IKwEventQueue* pQueue = aThread->GetEventQueue();
        int rv = pQueue ? pQueue->PostEvent(this, IKwEventQueue::EPRIORITY_NORMAL) : KW_ERROR_NULL_POINTER;
        if (KW_FAILED(rv))
            KW_ERROR_TRACE("CKwEventDeleteT::Launch, PostEvent() failed! rv=" << rv);
        return rv;
    }

    int OnEventFire() override
    {
        m_bDeleted = TRUE;
        delete m_pDelete;
        return KW_OK;
    }

protected:
    ~CKwEventDeleteT() override
    {
        // Thrown away unrun: the object still goes, exactly once.
        if (!m_bDeleted) {
            m_bDeleted = TRUE;
            delete m_pDelete;
        }
    }

private:
    DeleteType* m_pDelete;
    BOOL m_bDeleted;
    BOOL m_bHaveLaunched;
};

template <class DeleteType>
class CKwTimerDeleteT : public IKwTimerHandler
{
public:
    explicit CKwTimerDeleteT(DeleteType* aOwner) : m_pOwner(aOwner), m_bHaveLaunched(FALSE) {}
    ~CKwTimerDeleteT() override {}

    // Schedules the deletion on the calling thread's timer queue. 0; 10003 when launched before; 10005 when
    // the thread has no timer queue; the queue's failure otherwise (the owner then stays undeleted).
    int Launch()
    {
        KW_ASSERTE_RETURN(!m_bHaveLaunched, KW_ERROR_ALREADY_INITIALIZED);
        m_bHaveLaunched = TRUE;
        CKwThreadManager* pManager = CKwThreadManager::Instance();
        IKwTimerQueue* pQueue = pManager ? pManager->GetThreadTimerQueue(CKwThreadManager::TT_CURRENT) : NULL;
        if (!pQueue) {
            KW_ERROR_TRACE("CKwTimerDeleteT::Launch, no timer queue on this thread. owner=" << (const void*)m_pOwner);
            return KW_ERROR_NULL_POINTER;
        }
        int rv = pQueue->ScheduleTimer(this, KwTimerRunAtCloseArg(), CKwTimeValue::s_tvZero, 1);
        if (rv == KW_OK || rv == KW_ERROR_FOUND)
            return KW_OK;
        KW_ERROR_TRACE("CKwTimerDeleteT::Launch, ScheduleTimer() failde! rv=" << rv);
        return rv;
    }

    void OnTimeout(const CKwTimeValue&, void*) override { delete m_pOwner; }

private:
    DeleteType* m_pOwner;
    BOOL m_bHaveLaunched;
};

// Single-thread reference count whose last release deletes the object from a zero-delay timer of the
// releasing thread: an object released inside one of its own callbacks is still alive when the callback
// returns. Used by objects of one thread (the network library's transports and channels). A thread without a
// timer queue (one whose loop has ended, at shutdown) deletes at once: nothing would ever run the timer.
class CKwReferenceControlSingleThread : public CKwReferenceControlT<CKwMutexNullSingleThread>,
                                        public CKwTimerDeleteT<CKwReferenceControlSingleThread>
{
public:
    CKwReferenceControlSingleThread() : CKwTimerDeleteT<CKwReferenceControlSingleThread>(this) {}
    ~CKwReferenceControlSingleThread() override {}

protected:
    void OnReferenceDestroy() override
    {
        if (KW_FAILED(CKwTimerDeleteT<CKwReferenceControlSingleThread>::Launch()))
            delete this;
    }
};

// Lazy process-wide object: CKwSingletonT<Type>::Instance() creates a holder on first use under the thread
// manager's singleton mutex (which is recursive, so Type's constructor may create other singletons). The holder
// is an item of the clean-up chain: the shutdown deletes it and with it the object, newest first; no Instance
// call may follow the shutdown.
//
// Call Instance only from Type's own library (Type::Instance() in its .cpp forwards to it): the static pointer
// is a template static, and each library that instantiates it would hold its own.
template <class Type>
class CKwSingletonT : public CKwCleanUpBase
{
public:
    static Type* Instance()
    {
        CKwSingletonT* pHolder = s_pInstance.load(std::memory_order_acquire);
        if (pHolder)
            return &pHolder->m_Instance;

        CKwMutexThreadRecursive* pMutex = NULL;
        CKwThreadManager* pManager = CKwThreadManager::Instance();
        if (pManager)
            pManager->GetSingletonMutex(pMutex);
        KW_ASSERTE_RETURN(pMutex, NULL);
        CKwMutexGuard theGuard(*pMutex);
        if (!s_pInstance.load(std::memory_order_relaxed))
            s_pInstance.store(new (std::nothrow) CKwSingletonT, std::memory_order_release);
        KW_ASSERTE_RETURN(s_pInstance, NULL);
        return &s_pInstance.load(std::memory_order_relaxed)->m_Instance;
    }

protected:
    CKwSingletonT() {}
    ~CKwSingletonT() override {}

private:
    Type m_Instance;
    static std::atomic<CKwSingletonT*> s_pInstance;
};

template <class Type>
std::atomic<CKwSingletonT<Type>*> CKwSingletonT<Type>::s_pInstance{NULL};
