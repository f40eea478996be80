#pragma once
// A channel's worker thread: it runs events posted from any thread in posting order and, while the task is
// enabled, one round of the channel's work after each batch.
//
// Ownership: an accepted event is disposed of exactly once, after it ran or when the thread ends with it pending;
// a refused one (not running, stopping) is disposed of by the refusing call.
//
// Threads: PostEvent from any thread; Start, Stop and deletion by the channel's owner, never on the worker.
#include <vector>

#include "ZrSyncObject.h"
#include "ZrThread.h"
#include "ZrThreadWithEventQueue.h"

class VDChannelBase;

class VDThreadTask : public ZrThread
{
public:
    VDThreadTask(VDChannelBase* aChannel, const char* aName);
    ~VDThreadTask() override;

    bool Start(int aEnableTask);
    // True when the thread ended (or never ran); false when it was still running after the waits.
    bool Stop();
    [[nodiscard]] HRESULT PostEvent(IZrEvent* aEvent);

    void SetEnableTask(int aEnable) { __atomic_store_n(&m_bEnableTask, aEnable, __ATOMIC_SEQ_CST); }
    int IsTaskEnabled() const { return __atomic_load_n(&m_bEnableTask, __ATOMIC_SEQ_CST); }
    int IsRunning() const { return __atomic_load_n(&m_bIsRunning, __ATOMIC_SEQ_CST); }
    // Past this many pending events the oldest is dropped for a new one.
    void SetEventLimit(unsigned aLimit);
    // Called on the worker when an exception ended it, after the pending events were disposed of.
    void SetExceptCallback(FastDelegate0 aCallback) { m_exceptCallback = aCallback; }
    const char* GetName() const { return m_name; }
    unsigned GetPendingCount();

private:
    class StopEvent;

    DWORD Run();
    DWORD OnThreadException();
    void ClearRunning();
    void DisposePending();

    int m_bIsRunning;
    int m_bEnableTask;
    unsigned m_nEventLimit;
    unsigned m_nPending;
    ZrCriticalSection m_lock;
    ZrThreadCondition m_condition;
    std::vector<IZrEvent*> m_pending;
    std::vector<IZrEvent*> m_taken; // the worker's batch in progress
    VDChannelBase* m_pChannel;
    char m_name[64];
    int m_bStopPosted; // nothing is queued behind the stop event
    FastDelegate0 m_exceptCallback;
};
