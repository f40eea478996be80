#include "ZrThreadWithEventQueue.h"

#include <new>

#include "ZrBaseLog.h"
#include "ZrMempool.h"
#include "ZrResults.h"
#include "ZrString.h"

namespace {

constexpr int kQueueLogError = 1;
constexpr DWORD kStopGraceMs = 100;
constexpr int kStopGraceRounds = 4;

void QueueLog(const char* aText)
{
    ZR_LOG_WRITE_STRING(kQueueLogError, ZrStringA(aText));
}

// A queue that does not run releases what it is given, and says so.
HRESULT Refuse(IZrEvent* aEvent, const char* aText)
{
    aEvent->Release();
    QueueLog(aText);
    return E_FAIL;
}

// Objects of the queue live in the default pool.
template <typename T, typename... A>
T* PoolNew(A&&... aArgs)
{
    void* block = Zr_MempoolAlloc(nullptr, sizeof(T));
    return block != nullptr ? ::new (block) T(static_cast<A&&>(aArgs)...) : nullptr;
}

template <typename T>
void PoolDelete(T* aObject)
{
    if (aObject != nullptr) {
        aObject->~T();
        Zr_MempoolFree(nullptr, aObject);
    }
}

struct ZrEventNode
{
    ZrEventNode* m_pPrev;
    ZrEventNode* m_pNext;
    IZrEvent* m_pEvent;
};

// A circular list with a head node of its own.
struct ZrEventList
{
    ZrEventNode m_head{&m_head, &m_head, nullptr};

    bool Empty() const { return m_head.m_pNext == &m_head; }
    void Append(ZrEventNode* aNode)
    {
        aNode->m_pPrev = m_head.m_pPrev;
        aNode->m_pNext = &m_head;
        m_head.m_pPrev->m_pNext = aNode;
        m_head.m_pPrev = aNode;
    }
    // Moves every node, in order, to the end of aTarget.
    void MoveTo(ZrEventList& aTarget)
    {
        while (!Empty()) {
            ZrEventNode* node = m_head.m_pNext;
            m_head.m_pNext = node->m_pNext;
            node->m_pNext->m_pPrev = &m_head;
            aTarget.Append(node);
        }
    }
    ZrEventNode* PopFront()
    {
        if (Empty())
            return nullptr;
        ZrEventNode* node = m_head.m_pNext;
        m_head.m_pNext = node->m_pNext;
        node->m_pNext->m_pPrev = &m_head;
        return node;
    }
};

// Carries a sent event's result back to its sender. Two parties hold it, the sender and the queue; the last one to
// let it go deletes it, so a sender that stopped waiting leaves nothing behind once the event has run.
class ZrEventSync : public IZrEvent
{
public:
    ZrEventSync(IZrEvent* aEvent, ZrEventQueue* aQueue) : m_pEvent(aEvent), m_pQueue(aQueue) {}

    HRESULT Execute() override
    {
        if (__atomic_load_n(&m_bDone, __ATOMIC_SEQ_CST) != 0)
            return 0;
        m_result = m_pEvent != nullptr ? m_pEvent->Execute() : E_POINTER;
        m_resultEvent.Signal();
        return m_result;
    }

    // The queue's release: after the run, or without it when the queue drains. Either way the sender wakes, with
    // E_FAIL in the second case.
    void Release() override
    {
        IZrEvent* event = m_pEvent;
        m_pEvent = nullptr;
        __atomic_store_n(&m_bDone, 1, __ATOMIC_SEQ_CST);
        if (event != nullptr)
            event->Release();
        m_resultEvent.Signal();
        Drop();
    }

    HRESULT WaitResultAndDeleteThis(DWORD aTimeout)
    {
        HRESULT hr = m_resultEvent.Wait(aTimeout);
        if (hr != 0) {
            QueueLog("ZrEventSync::WaitResultAndDeleteThis, WaitForSync failed!");
            Drop();
            return hr;
        }
        HRESULT result = m_result;
        Drop();
        return result;
    }

    // Both parties' shares when the wrapper was never queued.
    void Discard()
    {
        Drop();
        Drop();
    }

private:
    void Drop()
    {
        if (__atomic_sub_fetch(&m_nRefs, 1, __ATOMIC_SEQ_CST) == 0)
            PoolDelete(this);
    }

    IZrEvent* m_pEvent;
    ZrEventQueue* m_pQueue;
    HRESULT m_result = E_FAIL;
    LONG m_bDone = 0;
    ZrThreadEvent m_resultEvent{1, 0, nullptr};
    LONG m_nRefs = 2;
};

class ZrStopEvent : public IZrEvent
{
public:
    explicit ZrStopEvent(ZrThreadWithEventQueue* aQueue) : m_pQueue(aQueue) {}
    HRESULT Execute() override
    {
        m_pQueue->SetStopFlag();
        return 0;
    }
    void Release() override { PoolDelete(this); }

private:
    ZrThreadWithEventQueue* m_pQueue;
};

} // namespace

struct ZrEventQueue
{
    ZrThreadWithEventQueue* m_pOwner = nullptr;
    ZrThreadCondition* m_pCondition = nullptr;
    ZrCriticalSection m_lock;
    ZrEventList m_pending;
};

ZrThreadWithEventQueue::ZrThreadWithEventQueue() : m_bRunning(1), m_pQueue(nullptr)
{
    ZrEventQueue* queue = PoolNew<ZrEventQueue>();
    if (queue != nullptr) {
        queue->m_pOwner = this;
        try {
            Zr_InitializeCriticalSection(&queue->m_lock);
        } catch (const ZrException&) {
            PoolDelete(queue);
            queue = nullptr;
        }
    }
    if (queue != nullptr) {
        void* block = Zr_MempoolAlloc(nullptr, sizeof(ZrThreadCondition));
        if (block != nullptr)
            queue->m_pCondition = ::new (block) ZrThreadCondition(&queue->m_lock);
        if (queue->m_pCondition == nullptr) {
            DeleteCriticalSection(&queue->m_lock);
            PoolDelete(queue);
            queue = nullptr;
        }
    }
    m_pQueue = queue;
    if (m_pQueue == nullptr)
        m_bRunning = 0;
    SetThreadProc(MakeDelegate(this, &ZrThreadWithEventQueue::Run));
}

ZrThreadWithEventQueue::~ZrThreadWithEventQueue()
{
    if (m_pQueue != nullptr) {
        PoolDelete(m_pQueue->m_pCondition);
        DeleteCriticalSection(&m_pQueue->m_lock);
        PoolDelete(m_pQueue);
    }
}

ZrThreadWithEventQueue* ZrThreadWithEventQueue::Start(unsigned aStackSize, int aPriority, DWORD_PTR aAffinity)
{
    void* block = Zr_MempoolAlloc(nullptr, sizeof(ZrThreadWithEventQueue));
    if (block == nullptr)
        return nullptr;
    ZrThreadWithEventQueue* queue = ::new (block) ZrThreadWithEventQueue;
    if (queue->m_pQueue != nullptr && queue->StartThread(aStackSize, aPriority, aAffinity))
        return queue;
    if (queue->m_hThread != nullptr && queue->IsThreadActive()) {
        // A suspended thread that could not be let go still points at the object: it is left, not freed.
        return nullptr;
    }
    delete queue;
    return nullptr;
}

void ZrThreadWithEventQueue::ClearRunning()
{
    if (m_pQueue == nullptr) {
        __atomic_store_n(&m_bRunning, 0, __ATOMIC_SEQ_CST);
        return;
    }
    EnterCriticalSection(&m_pQueue->m_lock);
    __atomic_store_n(&m_bRunning, 0, __ATOMIC_SEQ_CST);
    LeaveCriticalSection(&m_pQueue->m_lock);
    m_pQueue->m_pCondition->Signal();
}

DWORD ZrThreadWithEventQueue::Run()
{
    ZrEventQueue* queue = m_pQueue;
    while (IsRunning()) {
        ZrEventList batch;
        EnterCriticalSection(&queue->m_lock);
        // The flag is looked at under the lock: a stop that clears it afterwards also signals this wait.
        if (queue->m_pending.Empty() && IsRunning() && queue->m_pCondition->Wait(INFINITE) != 0)
            QueueLog("ZrEventQueue::PopOrWaitPendingEvents: Wait pending events failed");
        queue->m_pending.MoveTo(batch);
        LeaveCriticalSection(&queue->m_lock);
        // The flag is tested only between batches: every event of a batch runs.
        while (ZrEventNode* node = batch.PopFront()) {
            node->m_pEvent->Execute();
            node->m_pEvent->Release();
            Zr_MempoolFree(nullptr, node);
        }
    }
    ZrEventList rest;
    EnterCriticalSection(&queue->m_lock);
    queue->m_pending.MoveTo(rest);
    LeaveCriticalSection(&queue->m_lock);
    while (ZrEventNode* node = rest.PopFront()) {
        node->m_pEvent->Release();
        Zr_MempoolFree(nullptr, node);
    }
    return 0;
}

// Queues one event. The running flag is tested again under the lock, so that nothing is appended after the drain.
HRESULT ZrThreadWithEventQueue::Append(IZrEvent* aEvent, bool aTestRunning, const char* aRefusedText)
{
    EnterCriticalSection(&m_pQueue->m_lock);
    if (aTestRunning && !IsRunning()) {
        LeaveCriticalSection(&m_pQueue->m_lock);
        return Refuse(aEvent, aRefusedText);
    }
    ZrEventNode* node = static_cast<ZrEventNode*>(Zr_MempoolAlloc(nullptr, sizeof(ZrEventNode)));
    if (node == nullptr) {
        LeaveCriticalSection(&m_pQueue->m_lock);
        return E_OUTOFMEMORY;
    }
    node->m_pEvent = aEvent;
    m_pQueue->m_pending.Append(node);
    LeaveCriticalSection(&m_pQueue->m_lock);
    m_pQueue->m_pCondition->Signal();
    return 0;
}

HRESULT ZrThreadWithEventQueue::PostEvent(IZrEvent* aEvent)
{
    static const char kRefused[] = "ZrThreadWithEventQueue::PostEvent, Thread is not actived.";
    if (aEvent == nullptr)
        return E_INVALIDARG;
    if (!IsRunning() || m_pQueue == nullptr)
        return Refuse(aEvent, kRefused);
    return Append(aEvent, true, kRefused);
}

HRESULT ZrThreadWithEventQueue::PostEventArray(IZrEvent** aEvents, int aCount)
{
    static const char kRefused[] = "ZrThreadWithEventQueue::PostEventArray, Thread is not actived.";
    if (aEvents == nullptr || aCount <= 0)
        return E_INVALIDARG;
    bool running = IsRunning() && m_pQueue != nullptr;
    if (running) {
        EnterCriticalSection(&m_pQueue->m_lock);
        running = IsRunning();
        if (!running)
            LeaveCriticalSection(&m_pQueue->m_lock);
    }
    if (!running) {
        for (int i = 0; i < aCount; ++i) {
            if (aEvents[i] != nullptr)
                aEvents[i]->Release();
        }
        QueueLog(kRefused);
        return E_FAIL;
    }
    int appended = 0;
    for (int i = 0; i < aCount; ++i) {
        if (aEvents[i] == nullptr)
            continue;
        ZrEventNode* node = static_cast<ZrEventNode*>(Zr_MempoolAlloc(nullptr, sizeof(ZrEventNode)));
        if (node == nullptr)
            continue;
        node->m_pEvent = aEvents[i];
        m_pQueue->m_pending.Append(node);
        ++appended;
    }
    LeaveCriticalSection(&m_pQueue->m_lock);
    if (appended == 0)
        return E_OUTOFMEMORY;
    m_pQueue->m_pCondition->Signal();
    return 0;
}

HRESULT ZrThreadWithEventQueue::SendEvent(IZrEvent* aEvent, DWORD aTimeout)
{
    static const char kRefused[] = "ZrThreadWithEventQueue::SendEvent, Thread is not actived.";
    if (aEvent == nullptr)
        return E_INVALIDARG;
    if (!IsRunning() || m_pQueue == nullptr)
        return Refuse(aEvent, kRefused);
    if (GetCurrentThreadId() == GetThreadId()) {
        HRESULT result = aEvent->Execute();
        aEvent->Release();
        return result;
    }
    ZrEventSync* sync = PoolNew<ZrEventSync>(aEvent, m_pQueue);
    if (sync == nullptr)
        return E_OUTOFMEMORY;
    // A refusal here releases the wrapper, and with it the event, as a refused post does; the sender wakes at once.
    HRESULT hr = Append(sync, true, kRefused);
    if (hr == E_OUTOFMEMORY) {
        sync->Discard();
        return hr;
    }
    return sync->WaitResultAndDeleteThis(aTimeout);
}

int ZrThreadWithEventQueue::GetPendingCount()
{
    if (m_pQueue == nullptr)
        return 0;
    int count = 0;
    EnterCriticalSection(&m_pQueue->m_lock);
    for (ZrEventNode* node = m_pQueue->m_pending.m_head.m_pNext; node != &m_pQueue->m_pending.m_head;
         node = node->m_pNext)
        ++count;
    LeaveCriticalSection(&m_pQueue->m_lock);
    return count;
}

int ZrThreadWithEventQueue::SetStopFlag()
{
    if (GetCurrentThreadId() == GetThreadId())
        __atomic_store_n(&m_bRunning, 0, __ATOMIC_SEQ_CST);
    return IsRunning() ? 0 : 1;
}

void ZrThreadWithEventQueue::Stop(ZrThreadWithEventQueue*& aQueue, DWORD aTimeout)
{
    ZrThreadWithEventQueue* queue = aQueue;
    if (queue == nullptr)
        return;
    ZrStopEvent* stop = PoolNew<ZrStopEvent>(queue);
    HRESULT posted = stop != nullptr ? queue->PostEvent(stop) : E_OUTOFMEMORY;
    if (posted == E_OUTOFMEMORY && stop != nullptr)
        stop->Release(); // no node for it: it stayed with us
    if (posted != 0)
        queue->ClearRunning();
    bool ended = queue->WaitForExit(aTimeout) != 0;
    for (int round = 0; !ended && round < 2; ++round) {
        if (round == 1)
            ended = queue->WaitForExit(aTimeout) != 0;
        queue->ClearRunning();
        for (int i = 0; !ended && i < kStopGraceRounds; ++i)
            ended = queue->WaitForExit(kStopGraceMs) != 0;
    }
    aQueue = nullptr;
    if (!ended) {
        // Killing it would leave every lock it holds taken; it keeps its object and ends when its event returns.
        ZR_LOG_WRITE_A(kQueueLogError,
                       "ZrThreadWithEventQueue::Stop: thread %u did not stop within %u ms; it is left to end on its "
                       "own",
                       queue->GetThreadId(), 2 * aTimeout + 2 * kStopGraceRounds * kStopGraceMs);
        return;
    }
    delete queue;
}
