#pragma once
// Posting an event to a thread's queue that may be missing (internal, not exported).
// Any thread may call it.

#include "KwError.h"
#include "KwEventQueue.h"

// Posts aEvent at normal priority. Without a queue the event is destroyed here and KW_ERROR_NULL_POINTER comes back, so the
// event is owned by someone on every path.
inline int KwPostEventOrDestroy(IKwEventQueue* aQueue, IKwEvent* aEvent)
{
    if (!aQueue) {
        aEvent->OnDestorySelf();
        return KW_ERROR_NULL_POINTER;
    }
    return aQueue->PostEvent(aEvent, IKwEventQueue::EPRIORITY_NORMAL);
}
