#pragma once
// Events and event queues: work crosses threads only as events.
//
// An event belongs to the queue from the moment PostEvent/SendEvent is called, even when the call fails: the
// queue calls OnDestorySelf exactly once, after OnEventFire, or instead of it when the event is refused or thrown
// away unrun. All queues are strictly first in, first out; the priority is ignored (callers pass 1).
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"

class KW_FRAMEWORK_EXPORT IKwEvent
{
public:
    // Runs the work in the owner thread of the queue.
    virtual int OnEventFire() = 0;
    // Disposes of the event after it ran or when it is thrown away unrun; the default deletes it. Events that
    // are not heap objects of their own override it.
    virtual void OnDestorySelf() { delete this; }

protected:
    virtual ~IKwEvent() {}
};

class KW_FRAMEWORK_EXPORT IKwEventQueue
{
public:
    enum EPriority
    {
        EPRIORITY_HIGH = 0,
        EPRIORITY_NORMAL = 1,
        EPRIORITY_LOW = 2
    };

    // Queues the event and returns at once; callable from any thread.
    [[nodiscard]] virtual int PostEvent(IKwEvent* aEvent, EPriority aPriority = EPRIORITY_NORMAL) = 0;
    // Runs the event in the owner thread and returns its OnEventFire result. From the owner thread it runs at
    // once; from any other thread the caller blocks until the owner ran (or threw away) the event. Never send
    // between two threads in both directions at once.
    [[nodiscard]] virtual int SendEvent(IKwEvent* aEvent) = 0;
    virtual DWORD GetPendingEventsCount() = 0;
    virtual ~IKwEventQueue() {}
};
