#include "VDThreadTask.h"

#include <cstdio>
#include <new>

#include "VDChannelBase.h"
#include "ZrLog.h"

namespace {
constexpr DWORD kStopWaitMs = 10000;
constexpr DWORD kStopExtraWaitMs = 100;
constexpr int kStopExtraWaits = 4;
} // namespace

// Ends the loop on the worker, after every event posted before it.
class VDThreadTask::StopEvent : public IZrEvent
{
public:
    explicit StopEvent(VDThreadTask* aTask) : m_pTask(aTask) {}
    HRESULT Execute() override
    {
        m_pTask->SetEnableTask(0);
        m_pTask->ClearRunning();
        return 0;
    }

private:
    VDThreadTask* m_pTask;
};

VDThreadTask::VDThreadTask(VDChannelBase* aChannel, const char* aName)
    : m_bIsRunning(0), m_bEnableTask(0), m_nEventLimit(0xFFFFFFFFu), m_nPending(0),
      m_condition((Zr_InitializeCriticalSection(&m_lock), &m_lock)), m_pChannel(aChannel), m_bStopPosted(0)
{
    std::snprintf(m_name, sizeof(m_name), "%s", aName != nullptr ? aName : "");
    SetThreadProc(MakeDelegate(this, &VDThreadTask::Run));
    SetExceptHandler(MakeDelegate(this, &VDThreadTask::OnThreadException));
}

VDThreadTask::~VDThreadTask()
{
    DisposePending();
    DeleteCriticalSection(&m_lock);
}

void VDThreadTask::SetEventLimit(unsigned aLimit)
{
    EnterCriticalSection(&m_lock);
    m_nEventLimit = aLimit;
    LeaveCriticalSection(&m_lock);
}

unsigned VDThreadTask::GetPendingCount()
{
    EnterCriticalSection(&m_lock);
    unsigned count = m_nPending;
    LeaveCriticalSection(&m_lock);
    return count;
}

bool VDThreadTask::Start(int aEnableTask)
{
    EnterCriticalSection(&m_lock);
    __atomic_store_n(&m_bIsRunning, 1, __ATOMIC_SEQ_CST);
    m_bStopPosted = 0;
    LeaveCriticalSection(&m_lock);
    // The flag is set before the thread runs, so that its first round already sees it.
    SetEnableTask(aEnableTask);
    int priority = m_pChannel->KeepsFirstSsrc() ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_HIGHEST;
    if (StartThread(0, priority, 0)) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VDThreadTask::Start: channel' thread task is active. channel ID:%d, thread ID:%d, "
                       "bEnableTask:%d",
                       m_pChannel->GetChannelId(), static_cast<int>(GetThreadId()), aEnableTask);
        return true;
    }
    SetEnableTask(0);
    ClearRunning();
    ZR_LOG_WRITE_A(ZrLogLevelError, "VDThreadTask::Start: Failed to start video thread.");
    return false;
}

bool VDThreadTask::Stop()
{
    if (!IsThreadActive()) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "VDThreadTask::Stop: %s thread is not active", m_name);
        SetEnableTask(0);
        ClearRunning();
        return true;
    }
    // Queued past the limit and last: nothing may push it out or line up behind it.
    StopEvent* stop = new (std::nothrow) StopEvent(this);
    bool queued = false;
    EnterCriticalSection(&m_lock);
    if (stop != nullptr && IsRunning() && !m_bStopPosted) {
        try {
            m_pending.push_back(stop);
            ++m_nPending;
            queued = true;
        } catch (const std::bad_alloc&) {
        }
    }
    m_bStopPosted = 1;
    LeaveCriticalSection(&m_lock);
    if (queued) {
        m_condition.Signal();
    } else {
        delete stop;
        SetEnableTask(0);
        ClearRunning();
    }
    bool ended = WaitForExit(kStopWaitMs) != 0;
    for (int i = 0; !ended && i < kStopExtraWaits; ++i)
        ended = WaitForExit(kStopExtraWaitMs) != 0;
    if (!ended)
        Terminate();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, ended ? "VDThreadTask::Stop: %s success" : "VDThreadTask::Stop: %s failed", m_name);
    return ended;
}

HRESULT VDThreadTask::PostEvent(IZrEvent* aEvent)
{
    if (aEvent == nullptr)
        return E_INVALIDARG;
    EnterCriticalSection(&m_lock);
    // Tested under the lock: the worker clears the flag under it too, so no event slips in after its last drain.
    int running = IsRunning() && !m_bStopPosted;
    if (!running) {
        LeaveCriticalSection(&m_lock);
        aEvent->Release();
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDThreadTask(%d)::PostEvent: error, m_bIsRunning:%d",
                       m_pChannel->GetChannelId(), IsRunning());
        return E_FAIL;
    }
    IZrEvent* dropped = nullptr;
    if (m_nPending > m_nEventLimit && !m_pending.empty()) {
        dropped = m_pending.front();
        m_pending.erase(m_pending.begin());
        --m_nPending;
    }
    try {
        m_pending.push_back(aEvent);
    } catch (const std::bad_alloc&) {
        LeaveCriticalSection(&m_lock);
        if (dropped != nullptr)
            dropped->Release();
        return E_OUTOFMEMORY;
    }
    ++m_nPending;
    LeaveCriticalSection(&m_lock);
    if (dropped != nullptr)
        dropped->Release();
    m_condition.Signal();
    return 0;
}

void VDThreadTask::ClearRunning()
{
    EnterCriticalSection(&m_lock);
    __atomic_store_n(&m_bIsRunning, 0, __ATOMIC_SEQ_CST);
    LeaveCriticalSection(&m_lock);
    // A worker blocked on an empty list must see the flag.
    m_condition.Signal();
}

void VDThreadTask::DisposePending()
{
    std::vector<IZrEvent*> left;
    EnterCriticalSection(&m_lock);
    left.swap(m_pending);
    m_nPending = 0;
    LeaveCriticalSection(&m_lock);
    for (IZrEvent* event : left)
        event->Release();
}

DWORD VDThreadTask::Run()
{
    while (IsRunning()) {
        EnterCriticalSection(&m_lock);
        if (m_pending.empty() && IsRunning() && m_pChannel->CanWaitForEvents()) {
            if (m_condition.Wait(INFINITE) != 0)
                ZR_LOG_WRITE_A(ZrLogLevelError, "VDThreadTask(%d)::PopOrWaitPendingEvents: Wait pending events failed",
                               m_pChannel->GetChannelId());
        }
        m_taken.swap(m_pending);
        m_nPending = 0;
        LeaveCriticalSection(&m_lock);
        // Each slot is cleared once its event is disposed of, so an exception leaves only the rest to dispose.
        for (IZrEvent*& event : m_taken) {
            event->Execute();
            event->Release();
            event = nullptr;
        }
        m_taken.clear();
        if (IsTaskEnabled())
            m_pChannel->DoThreadTask();
    }
    DisposePending();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDThreadTask(%d)::Run: run thread exit", m_pChannel->GetChannelId());
    return 0;
}

DWORD VDThreadTask::OnThreadException()
{
    // The loop is gone: later posts are refused and what waits is disposed of.
    SetEnableTask(0);
    ClearRunning();
    for (IZrEvent* event : m_taken)
        if (event != nullptr)
            event->Release();
    m_taken.clear();
    DisposePending();
    if (m_exceptCallback)
        m_exceptCallback();
    return 0;
}
