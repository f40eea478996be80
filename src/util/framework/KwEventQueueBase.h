#pragma once
// Event queue implementations.
//
// CKwEventQueueBase is an unlocked FIFO: it is used by one thread, or under a lock its subclass or owner takes.
// CKwEventQueueUsingMutex takes posts from any thread without a lock (events run outside any lock). The owner
// thread pops and runs the events.
//
// A sent event that is thrown away unrun (the queue stopped or closed before its turn) still completes its
// sender, with 10009; the sender is never left waiting.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "KwError.h"
#include "KwEventQueue.h"
#include "KwFrameworkExport.h"
#include "KwLightMutex.h"
#include "KwUtilClasses.h"

// First in, first out over a ring whose size is a power of two and doubles when full: once it has held as many
// events as are queued, a post allocates nothing.
class KW_FRAMEWORK_EXPORT CKwEventRing
{
public:
    bool empty() const { return m_nCount == 0; }
    size_t size() const { return m_nCount; }
    void push_back(IKwEvent* aEvent)
    {
        if (m_nCount == m_Items.size())
            Grow();
        m_Items[(m_nHead + m_nCount) & (m_Items.size() - 1)] = aEvent;
        ++m_nCount;
    }
    IKwEvent* pop_front()
    {
        IKwEvent* pEvent = m_Items[m_nHead];
        m_nHead = (m_nHead + 1) & (m_Items.size() - 1);
        --m_nCount;
        return pEvent;
    }
    void swap(CKwEventRing& aOther)
    {
        m_Items.swap(aOther.m_Items);
        std::swap(m_nHead, aOther.m_nHead);
        std::swap(m_nCount, aOther.m_nCount);
    }

private:
    void Grow();

    std::vector<IKwEvent*> m_Items;
    size_t m_nHead = 0;
    size_t m_nCount = 0;
};

class KW_FRAMEWORK_EXPORT CKwEventQueueBase : public IKwEventQueue
{
public:
    // A batch taken from the queue; a consumer that keeps its batch keeps its capacity too.
    typedef std::vector<IKwEvent*> EventsType;

    CKwEventQueueBase();
    // Disposes of the events still queued, unrun.
    virtual ~CKwEventQueueBase();

    // 0, 10008 (NULL event) or 10002 (stopped; the event is disposed at once).
    [[nodiscard]] virtual int PostEvent(IKwEvent* aEvent, EPriority aPriority = EPRIORITY_NORMAL) override;
    // From the owner thread: runs the event at once (nothing queued, earlier posts not run first). From another
    // thread: posts a carrier through this queue's own PostEvent and blocks until the owner ran the event.
    [[nodiscard]] virtual int SendEvent(IKwEvent* aEvent) override;
    // SendEvent whose cross-thread carrier is posted (twice: to run, then to be freed) through aPostTarget, so that
    // an owner such as a reactor is notified as for any post.
    [[nodiscard]] int SendEventThrough(IKwEvent* aEvent, IKwEventQueue* aPostTarget);
    // Read without a lock.
    virtual DWORD GetPendingEventsCount() override { return m_dwSize.load(std::memory_order_relaxed); }

    // Owner thread: runs every event of the list in order (OnEventFire, then OnDestorySelf).
    int ProcessEvents(EventsType& aEvents);
    int ProcessOneEvent(IKwEvent* aEvent);
    // Disposes of every queued event unrun and empties the queue.
    void DestoryPendingEvents();
    // Later posts and sends are refused with 10002; queued events stay.
    void Stop() { m_bIsStopped.store(TRUE, std::memory_order_release); }
    BOOL IsStopped() const { return m_bIsStopped.load(std::memory_order_acquire); }
    // Makes the calling thread the owner.
    void Reset2CurrentThreadId() { m_Tid.store(GetCurrentThreadId(), std::memory_order_release); }
    DWORD GetOwnerThreadId() const { return m_Tid.load(std::memory_order_acquire); }

protected:
    // The refusal of a post to a stopped queue: the line, then the event disposed of (call it with no lock held, as
    // its OnDestorySelf may post again); 10002. Out of line, so the posts' common path keeps a small frame.
    __attribute__((noinline, cold)) static int RefusePost(IKwEvent* aEvent);
    // Moves up to aMaxCount events from the front to the end of aEvents: 0, or 10011 when empty.
    int PopPendingEvents(EventsType& aEvents, DWORD aMaxCount = (DWORD)-1, DWORD* aRemainCount = NULL);
    int PopOnePendingEvent(IKwEvent*& aEvent, DWORD* aRemainCount = NULL);
    // DestoryPendingEvents for a subclass whose list aMutex guards: the list is emptied under aMutex (with aStop
    // the queue is stopped under the same hold, so no later post slips in) and the events are disposed of after
    // it is let go.
    void DestoryPendingEventsUnder(std::mutex& aMutex, BOOL aStop = FALSE);

    CKwEventRing m_Events;
    std::atomic<DWORD> m_dwSize;
    std::atomic<DWORD> m_Tid;
    std::atomic<BOOL> m_bIsStopped;
};

// The pops, and DestoryPendingEventsWithLock, belong to the owner thread. A post takes no lock: one atomic add on a
// word that holds the ticket (high half) and the pending count (low half) claims the post's place and gives the count
// before it. Ticket t's event goes into slot t of a fixed ring, which is free whenever fewer events than the ring
// holds were pending; past that it goes, with its ticket, into an overflow list under a lock. The owner takes the
// tickets in order (waiting for a place claimed and not written yet) and lowers the count once per batch, after it
// cleared the batch's slots: the count is exact, so a post finds 0 exactly when everything before it was taken.
class KW_FRAMEWORK_EXPORT CKwEventQueueUsingMutex : public CKwEventQueueBase
{
public:
    // The slots of the ring (rounded up to a power of two): bursts up to this size never take a lock.
    static constexpr DWORD kDefaultRingSize = 16384;

    explicit CKwEventQueueUsingMutex(DWORD aRingSize = kDefaultRingSize);
    virtual ~CKwEventQueueUsingMutex();

    [[nodiscard]] virtual int PostEvent(IKwEvent* aEvent, EPriority aPriority = EPRIORITY_NORMAL) override;
    // As PostEvent, and reports the pending count just before the event was added.
    [[nodiscard]] int PostEventWithOldSize(IKwEvent* aEvent, EPriority aPriority, DWORD* aOldSize)
    {
        (void)aPriority;
        if (!aEvent || IsStopped())
            return RefusePostWithOldSize(aEvent, aOldSize);
        const uint64_t state = m_State.fetch_add(kOnePost, std::memory_order_acq_rel);
        const DWORD ticket = (DWORD)(state >> 32);
        const DWORD old = (DWORD)state;
        // Fewer pending than the ring holds: the owner has cleared this ticket's slot and lowered the count since.
        if (old <= m_dwRingMask)
            m_pRing[ticket & m_dwRingMask].store(aEvent, std::memory_order_release);
        else
            PostToOverflow(ticket, aEvent);
        if (aOldSize)
            *aOldSize = old;
        return KW_OK;
    }
    int PopPendingEventsWithoutWait(EventsType& aEvents, DWORD aMaxCount = (DWORD)-1, DWORD* aRemainCount = NULL);
    int PopOnePendingEventWithoutWait(IKwEvent*& aEvent, DWORD* aRemainCount = NULL);
    // DestoryPendingEvents while posts may still come from other threads.
    void DestoryPendingEventsWithLock();
    // Read without a lock.
    virtual DWORD GetPendingEventsCount() override { return (DWORD)m_State.load(std::memory_order_relaxed); }

private:
    static constexpr uint64_t kOnePost = ((uint64_t)1 << 32) | 1;

    // Owner thread: takes up to aWanted events in ticket order to the end of aEvents, or the one event to *aOne, and
    // gives what is left pending; false when nothing was pending.
    bool TakeBatch(size_t aWanted, EventsType* aEvents, IKwEvent** aOne, DWORD* aRemain);
    // Owner thread: ticket aTicket's event once its poster has put it in, when it was not in its slot at first.
    IKwEvent* WaitForTicket(DWORD aTicket);
    IKwEvent* TakeFromOverflow(DWORD aTicket);
    void PostToOverflow(DWORD aTicket, IKwEvent* aEvent);
    // A NULL event (assertion, 10008) or a stopped queue (10002, the event disposed of).
    __attribute__((noinline, cold)) int RefusePostWithOldSize(IKwEvent* aEvent, DWORD* aOldSize);

    // What posters touch, on a line of its own: the word, and where the ring is.
    alignas(64) std::atomic<uint64_t> m_State;
    std::unique_ptr<std::atomic<IKwEvent*>[]> m_pRing;
    DWORD m_dwRingMask;
    alignas(64) DWORD m_dwNextTicket; // owner thread only
    std::atomic<DWORD> m_dwOverflowCount; // changed under m_OverflowMutex
    CKwLightMutex m_OverflowMutex;
    std::deque<std::pair<DWORD, IKwEvent*>> m_Overflow; // ticket order
};

// Carrier of a cross-thread SendEvent. Made by the sender, run by the owner thread, freed exactly once: by the
// owner after the sender took the result (the sender posts it back once more), by the sender when the owner threw
// it away unrun, or by the refusal of that second post when the queue stopped meanwhile.
class KW_FRAMEWORK_EXPORT CKwEventSync : public IKwEvent
{
public:
    CKwEventSync(IKwEvent* aEventPost, IKwEventQueue* aEventQueue);

    virtual int OnEventFire() override;
    virtual void OnDestorySelf() override;
    // Sender only: waits for the owner and returns the event's result (10009 when it was thrown away unrun).
    int WaitResultAndDeleteThis();

protected:
    virtual ~CKwEventSync();

private:
    IKwEvent* m_pEventPost;
    int m_Result;
    IKwEventQueue* m_pEventQueue;
    LONG m_lHasDestoryed; // OnDestorySelf calls so far; the second one frees (owner and sender may race)
    BOOL m_bRan; // OnEventFire ran the carried event
    BOOL m_bSenderDeletes; // thrown away unrun: the sender frees the carrier
    CKwEventThread m_SendEvent;
};
