#pragma once
// A worker thread with a queue of events. Other threads post events (one or several at a time) or send one and
// wait for its result; the worker takes every pending event at once and runs them in the order they were queued.
//
// Ownership: an accepted event belongs to the queue and is released exactly once, after it ran or, when the queue
// drains at its end, without running. A refused event (the queue is not running) is released by the refusing call;
// one refused for lack of memory stays with the caller. Objects are made by Start and ended by Stop only.
//
// Threads: PostEvent, PostEventArray and SendEvent may be called from any thread, the worker included (SendEvent on
// the worker runs the event at once). Stop belongs to one owner thread, never the worker. A worker that does not
// end within Stop's waits is never killed: Stop logs it and lets the thread and its object go on.
#include "KwPlatformThreads.h"
#include "ZrSyncObject.h"
#include "ZrThread.h"
#include "ZrbaseExport.h"

class ZRBASE_EXPORT IZrEvent
{
public:
    // Runs on the queue's thread; the result goes back to a sender.
    virtual HRESULT Execute() = 0;
    // The queue is done with the event; by default it deletes itself.
    virtual void Release() { delete this; }
    virtual ~IZrEvent() = default;
};

struct ZrEventQueue;

class ZRBASE_EXPORT ZrThreadWithEventQueue : public ZrThread
{
public:
    // A running queue, or null (no memory, or the thread did not start).
    static ZrThreadWithEventQueue* Start(unsigned aStackSize = 0, int aPriority = 0, DWORD_PTR aAffinity = 0);
    // Stops the queue and deletes it; the pointer becomes null. Returns within twice the time-out plus 800 ms; a
    // worker still busy then is left to end on its own (logged), with its object.
    static void Stop(ZrThreadWithEventQueue*& aQueue, DWORD aTimeout);

    // 0, E_INVALIDARG (null event), E_FAIL (not running; the event was released) or E_OUTOFMEMORY (the event stays
    // with the caller).
    [[nodiscard]] HRESULT PostEvent(IZrEvent* aEvent);
    // As PostEvent for each event in order; an event whose node cannot be made is left out, neither queued nor
    // released. E_OUTOFMEMORY only when none was queued.
    [[nodiscard]] HRESULT PostEventArray(IZrEvent** aEvents, int aCount);
    // The event's result, or a failure code: ZR_E_TIMEOUT when the time ran out (the event still runs later, and
    // whatever it touches must stay alive until then), E_FAIL when the queue drained it unrun.
    [[nodiscard]] HRESULT SendEvent(IZrEvent* aEvent, DWORD aTimeout);
    // On the worker: clears the running flag. Elsewhere: changes nothing. 1 when the flag is clear.
    int SetStopFlag();

    int IsRunning() const { return __atomic_load_n(&m_bRunning, __ATOMIC_SEQ_CST); }
    // Events queued and not yet taken by the worker (tests, diagnostics).
    int GetPendingCount();

protected:
    ZrThreadWithEventQueue();
    ~ZrThreadWithEventQueue() override;
    DWORD Run();

private:
    // Clears the running flag under the queue's lock and wakes a worker waiting on an empty queue.
    void ClearRunning();
    HRESULT Append(IZrEvent* aEvent, bool aTestRunning, const char* aRefusedText);

    LONG m_bRunning;
    ZrEventQueue* m_pQueue;
};
