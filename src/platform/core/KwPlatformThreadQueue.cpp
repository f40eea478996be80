#include "internal/KwPlatformThreadQueue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWindowLayer.h"
#include "KwPlatformWindowRecord.h"
#include "internal/KwPlatformMsgQueueInternal.h"

namespace {

// Win32 refuses posts beyond this many queued messages; so do we, so that a runaway poster shows up as a failure.
constexpr size_t kPostedLimit = 10000;

// Never destroyed: threads may still post while static destructors run at exit.
struct CKwQueueTable
{
    std::mutex m_Mutex;
    std::unordered_map<DWORD, std::shared_ptr<CKwMsgQueue>> m_Queues;
};

CKwQueueTable& Queues()
{
    static CKwQueueTable* table = new CKwQueueTable;
    return *table;
}

void WakeAllQueues(void*)
{
    CKwQueueTable& table = Queues();
    std::lock_guard lock(table.m_Mutex);
    for (auto& entry : table.m_Queues) {
        std::lock_guard qlock(entry.second->m_Mutex);
        entry.second->WakeLocked();
    }
}

// The clock's controller asks for the window timers of every thread.
ULONGLONG EarliestWindowTimer(void*, ULONGLONG aAfter)
{
    CKwQueueTable& table = Queues();
    std::lock_guard lock(table.m_Mutex);
    ULONGLONG best = KW_CLOCK_NOTHING_DUE;
    for (auto& entry : table.m_Queues) {
        ULONGLONG due = entry.second->m_Timers.EarliestDue();
        if (due > aAfter && due < best) {
            best = due;
        }
    }
    return best;
}

void ThreadQueueEnded(const std::shared_ptr<CKwMsgQueue>& aQueue);

// The calling thread's queue; its end runs when the thread ends.
struct CKwQueueHolder
{
    std::shared_ptr<CKwMsgQueue> m_Queue;
    ~CKwQueueHolder()
    {
        if (m_Queue) {
            ThreadQueueEnded(m_Queue);
        }
    }
};
// Static TLS: every message call of a thread reads them, and kwplatform is loaded with the program.
thread_local CKwQueueHolder t_Holder __attribute__((tls_model("initial-exec")));
thread_local CKwMsgQueue* t_Queue __attribute__((tls_model("initial-exec"))) = nullptr; // t_Holder's queue
thread_local bool t_QueueEnded __attribute__((tls_model("initial-exec"))) = false;

void CompleteSent(const std::shared_ptr<CKwSentMessage>& aSent, LRESULT aResult, bool aFailed)
{
    std::shared_ptr<CKwMsgQueue> sender = aSent->m_Sender;
    std::lock_guard lock(sender->m_Mutex);
    aSent->m_Result = aResult;
    aSent->m_Failed = aFailed;
    aSent->m_Done = true;
    sender->WakeLocked();
}

void ThreadQueueEnded(const std::shared_ptr<CKwMsgQueue>& aQueue)
{
    t_QueueEnded = true;
    t_Queue = nullptr;
    {
        CKwQueueTable& table = Queues();
        std::lock_guard lock(table.m_Mutex);
        table.m_Queues.erase(aQueue->m_ThreadId);
    }
    for (HWND hwnd : KwWindowTakeThreadWindows(aQueue->m_ThreadId)) {
        KwWindowGone(hwnd);
    }
    std::deque<std::shared_ptr<CKwSentMessage>> incoming;
    {
        std::lock_guard lock(aQueue->m_Mutex);
        aQueue->m_Gone = true;
        aQueue->m_Sources.clear();
        aQueue->m_HasSources.store(false, std::memory_order_release);
        aQueue->m_Posted.clear();
        aQueue->m_HasKept = false;
        aQueue->m_Input.clear();
        aQueue->m_PaintPending.clear();
        incoming.swap(aQueue->m_Incoming);
        aQueue->m_HasIncoming.store(false, std::memory_order_release);
    }
    aQueue->m_Timers.Clear();
    for (auto& sent : incoming) {
        CompleteSent(sent, 0, true);
    }
}

bool PostedMatchLocked(CKwMsgQueue* aQueue, const CKwFilter& aFilter)
{
    auto matches = [&](const MSG& aMsg) { return aFilter.Matches(aMsg.hwnd, aMsg.message); };
    if (aQueue->m_HasKept && matches(aQueue->m_Kept)) {
        return true;
    }
    // A queue about to sleep is nearly always empty: that answer needs no walk.
    if (aQueue->m_Posted.empty() && aQueue->m_Input.empty()) {
        return false;
    }
    return std::any_of(aQueue->m_Posted.begin(), aQueue->m_Posted.end(), matches) ||
           std::any_of(aQueue->m_Input.begin(), aQueue->m_Input.end(), matches);
}

// Takes (or looks at) the first message of aList that passes the filter.
bool TakeFirstLocked(std::deque<MSG>& aList, const CKwFilter& aFilter, bool aRemove, MSG* aMsg)
{
    if (aList.empty()) {
        return false;
    }
    for (auto it = aList.begin(); it != aList.end(); ++it) {
        if (aFilter.Matches(it->hwnd, it->message)) {
            *aMsg = *it;
            if (aRemove && it == aList.begin()) {
                aList.pop_front();
            } else if (aRemove) {
                aList.erase(it);
            }
            return true;
        }
    }
    return false;
}

std::atomic<uint64_t> g_CursorStamp{0};

bool PaintMatchLocked(CKwMsgQueue* aQueue, const CKwFilter& aFilter, HWND* aWindow)
{
    if (!aFilter.MatchesRange(WM_PAINT)) {
        return false;
    }
    for (HWND hwnd : aQueue->m_PaintPending) {
        if (aFilter.MatchesWindow(hwnd)) {
            if (aWindow != nullptr) {
                *aWindow = hwnd;
            }
            return true;
        }
    }
    return false;
}

} // namespace

CKwMsgQueue::CKwMsgQueue(DWORD aThreadId) : m_ThreadId(aThreadId)
{
    m_EventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CKwMsgQueue::~CKwMsgQueue()
{
    if (m_EventFd >= 0) {
        close(m_EventFd);
    }
}

void CKwMsgQueue::WakeLocked()
{
    WriteWake(TakeWakeLocked());
}

CKwMsgQueue::EWake CKwMsgQueue::TakeWakeLocked()
{
    if (!m_Sleeping) {
        // The owner may be between its look at the wait sources and its sleep: it must look again.
        m_Woken.store(true, std::memory_order_relaxed);
        return EWake::None;
    }
    if (m_WakeTaken) {
        return EWake::None;
    }
    m_WakeTaken = true;
    return m_SleepOnWord ? EWake::Word : EWake::Fd;
}

void CKwMsgQueue::WriteWake(EWake aWake)
{
    if (aWake == EWake::Word) {
        m_WakeWord.Wake();
    } else if (aWake == EWake::Fd && m_EventFd >= 0) {
        uint64_t one = 1;
        ssize_t n = write(m_EventFd, &one, sizeof one);
        (void)n;
    }
}

void CKwMsgQueue::BeginSleepLocked(const pollfd* aFds, size_t aCount)
{
    m_Sleeping = true;
    m_SleepOnWord = false;
    m_WakeTaken = false;
    ++m_Sleeps;
    m_SleepFds.assign(aFds, aFds + aCount);
}

void CKwMsgQueue::BeginWordSleepLocked()
{
    m_Sleeping = true;
    m_SleepOnWord = true;
    m_WakeTaken = false;
    ++m_Sleeps;
    m_SleepFds.clear();
    m_WakeWord.Arm();
}

void CKwMsgQueue::Drain()
{
    uint64_t value = 0;
    ssize_t n = read(m_EventFd, &value, sizeof value);
    (void)n;
}

namespace {

// The thread's first call, or one while it ends.
__attribute__((noinline)) CKwMsgQueue* MakeCurrentQueue()
{
    if (t_QueueEnded) {
        return nullptr; // the thread is ending: its queue is gone (or going) for good
    }
    if (t_Holder.m_Queue) {
        return t_Holder.m_Queue.get();
    }
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] {
        KwPlatformClockAddHook(&WakeAllQueues, nullptr);
        KwPlatformClockAddDueSource(&EarliestWindowTimer, nullptr);
    });
    auto queue = std::make_shared<CKwMsgQueue>(GetCurrentThreadId());
    {
        CKwQueueTable& table = Queues();
        std::lock_guard lock(table.m_Mutex);
        table.m_Queues[queue->m_ThreadId] = queue;
    }
    t_Holder.m_Queue = queue;
    t_Queue = queue.get();
    return t_Queue;
}

} // namespace

CKwMsgQueue* KwQueueCurrent()
{
    // Every post, retrieval and dispatch asks: the common answer takes no frame.
    CKwMsgQueue* queue = t_Queue;
    return queue != nullptr ? queue : MakeCurrentQueue();
}

std::shared_ptr<CKwMsgQueue> KwQueueCurrentShared()
{
    if (KwQueueCurrent() == nullptr) {
        return nullptr;
    }
    return t_Holder.m_Queue;
}

std::shared_ptr<CKwMsgQueue> KwQueueOfThread(DWORD aThreadId)
{
    if (aThreadId == GetCurrentThreadId()) {
        return KwQueueCurrentShared();
    }
    CKwQueueTable& table = Queues();
    std::lock_guard lock(table.m_Mutex);
    auto it = table.m_Queues.find(aThreadId);
    return it == table.m_Queues.end() ? nullptr : it->second;
}

MSG KwMakeMsg(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    MSG msg{};
    msg.hwnd = aWindow;
    msg.message = aMessage;
    msg.wParam = aWParam;
    msg.lParam = aLParam;
    msg.time = KwPlatformCoarseTickCount();
    uint64_t stamp = g_CursorStamp.load(std::memory_order_relaxed);
    msg.pt.x = static_cast<LONG>(static_cast<uint32_t>(stamp >> 32));
    msg.pt.y = static_cast<LONG>(static_cast<uint32_t>(stamp));
    return msg;
}

void KwPlatformSetCursorStamp(LONG aX, LONG aY)
{
    g_CursorStamp.store((static_cast<uint64_t>(static_cast<uint32_t>(aX)) << 32) | static_cast<uint32_t>(aY),
                        std::memory_order_relaxed);
}

BOOL KwPlatformQueueInput(const MSG& aMsg)
{
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aMsg.hwnd);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(wnd->m_Queue->m_Mutex);
    if (wnd->m_Queue->m_Gone) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    wnd->m_Queue->m_Input.push_back(aMsg);
    wnd->m_Queue->WakeLocked();
    return TRUE;
}

bool KwPlatformInputWaiting()
{
    std::shared_ptr<CKwMsgQueue> queue = KwQueueOfThread(GetCurrentThreadId());
    if (!queue) {
        return false;
    }
    std::lock_guard lock(queue->m_Mutex);
    return !queue->m_Input.empty() || !queue->m_Posted.empty() || queue->m_HasKept;
}

bool KwQueuePost(const std::shared_ptr<CKwMsgQueue>& aQueue, const MSG& aMsg)
{
    return KwQueuePost(*aQueue, aMsg);
}

bool KwQueuePost(CKwMsgQueue& aQueue, const MSG& aMsg)
{
    CKwMsgQueue::EWake wake = CKwMsgQueue::EWake::None;
    {
        std::lock_guard lock(aQueue.m_Mutex);
        if (aQueue.m_Gone) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return false;
        }
        if (aQueue.m_Posted.size() >= kPostedLimit) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return false;
        }
        aQueue.m_Posted.push_back(aMsg);
        aQueue.m_MayHavePosted.store(true, std::memory_order_release);
        // The owner posting to its own queue is not between a look and a sleep: its next look finds the message,
        // so no wake is taken (and that look needs no lock).
        if (&aQueue != t_Queue || aQueue.m_Sleeping) {
            wake = aQueue.TakeWakeLocked();
        }
    }
    // Woken once the lock is let go, so that the owner, woken, does not run into it and sleep again; the queue
    // (its word and its descriptor) lives while the caller holds it.
    aQueue.WriteWake(wake);
    return true;
}

bool KwQueueKeepOwn(CKwMsgQueue* aQueue, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aQueue->m_HasKept) {
        return false;
    }
    // A post that comes after this look stands behind the kept message, as if it came after it.
    if (aQueue->m_MayHavePosted.load(std::memory_order_acquire)) {
        std::lock_guard lock(aQueue->m_Mutex);
        if (!aQueue->m_Posted.empty()) {
            return false;
        }
        aQueue->m_MayHavePosted.store(false, std::memory_order_relaxed);
    }
    // The time and cursor stamp are made when the message is handed out.
    aQueue->m_Kept.hwnd = aWindow;
    aQueue->m_Kept.message = aMessage;
    aQueue->m_Kept.wParam = aWParam;
    aQueue->m_Kept.lParam = aLParam;
    aQueue->m_HasKept = true;
    return true;
}

bool KwQueueTakeKept(CKwMsgQueue* aQueue, HWND aWindow, UINT aMessage, WPARAM* aWParam, LPARAM* aLParam)
{
    if (!aQueue->m_HasKept || aQueue->m_Kept.hwnd != aWindow || aQueue->m_Kept.message != aMessage) {
        return false;
    }
    // What a retrieval does first; a message sent meanwhile may pump the queue and take the kept one itself. A
    // queue without wait sources has nothing to look at.
    if (aQueue->m_HasSources.load(std::memory_order_acquire)) {
        KwQueueWaitForWork(aQueue, CKwFilter{}, 0);
    }
    if (aQueue->m_HasIncoming.load(std::memory_order_acquire)) {
        KwQueueServeIncoming(aQueue);
    }
    if (!aQueue->m_HasKept || aQueue->m_Kept.hwnd != aWindow || aQueue->m_Kept.message != aMessage) {
        return false;
    }
    *aWParam = aQueue->m_Kept.wParam;
    *aLParam = aQueue->m_Kept.lParam;
    aQueue->m_HasKept = false;
    return true;
}

namespace {

__attribute__((noinline)) bool ServeIncomingSlow(CKwMsgQueue* aQueue)
{
    bool served = false;
    for (;;) {
        std::shared_ptr<CKwSentMessage> sent;
        // A send that comes just after this look is seen by the wait that follows, under the lock.
        if (!aQueue->m_HasIncoming.load(std::memory_order_acquire)) {
            return served;
        }
        {
            std::lock_guard lock(aQueue->m_Mutex);
            if (aQueue->m_Incoming.empty()) {
                return served;
            }
            sent = std::move(aQueue->m_Incoming.front());
            aQueue->m_Incoming.pop_front();
            aQueue->m_HasIncoming.store(!aQueue->m_Incoming.empty(), std::memory_order_release);
        }
        served = true;
        LRESULT result = 0;
        aQueue->m_InSend++;
        std::shared_ptr<CKwSentMessage> outer = std::move(aQueue->m_Serving);
        aQueue->m_Serving = sent;
        bool ok = KwWindowCallOwn(sent->m_Hwnd, sent->m_Message, sent->m_WParam, sent->m_LParam, &result);
        aQueue->m_Serving = std::move(outer);
        aQueue->m_InSend--;
        if (!sent->m_Replied) {
            CompleteSent(sent, ok ? result : 0, !ok);
        }
    }
}

} // namespace

bool KwQueueServeIncoming(CKwMsgQueue* aQueue)
{
    // Looked at before every retrieval: with nothing sent, no frame is made.
    if (!aQueue->m_HasIncoming.load(std::memory_order_acquire)) {
        return false;
    }
    return ServeIncomingSlow(aQueue);
}

bool KwQueueReply(CKwMsgQueue* aQueue, LRESULT aResult)
{
    std::shared_ptr<CKwSentMessage> sent = aQueue->m_Serving;
    if (!sent || sent->m_Replied) {
        return false;
    }
    sent->m_Replied = true;
    CompleteSent(sent, aResult, false);
    return true;
}

bool KwQueueSetPaint(HWND aWindow, bool aPending)
{
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    std::lock_guard lock(wnd->m_Queue->m_Mutex);
    auto& paint = wnd->m_Queue->m_PaintPending;
    auto it = std::find(paint.begin(), paint.end(), aWindow);
    if (aPending && it == paint.end()) {
        paint.push_back(aWindow);
        wnd->m_Queue->WakeLocked();
    } else if (!aPending && it != paint.end()) {
        paint.erase(it);
    }
    return true;
}

void KwQueueDropWindow(CKwMsgQueue* aQueue, HWND aWindow)
{
    {
        std::lock_guard lock(aQueue->m_Mutex);
        if (aQueue->m_ThreadId == GetCurrentThreadId()) {
            if (aQueue->m_HasKept && aQueue->m_Kept.hwnd == aWindow) {
                aQueue->m_HasKept = false;
            }
            if (aQueue->m_OwnWindow == aWindow) {
                aQueue->m_OwnWindow = nullptr;
            }
        }
        for (std::deque<MSG>* list : {&aQueue->m_Posted, &aQueue->m_Input}) {
            list->erase(
                std::remove_if(list->begin(), list->end(), [aWindow](const MSG& aMsg) { return aMsg.hwnd == aWindow; }),
                list->end());
        }
        auto& paint = aQueue->m_PaintPending;
        paint.erase(std::remove(paint.begin(), paint.end(), aWindow), paint.end());
    }
    aQueue->m_Timers.DropWindow(aWindow);
}

bool KwQueueRetrieve(CKwMsgQueue* aQueue, MSG* aMsg, const CKwFilter& aFilter, bool aRemove, DWORD* aTimerWait)
{
    if (aTimerWait != nullptr) {
        *aTimerWait = INFINITE;
    }
    bool quit = false;
    {
        std::lock_guard lock(aQueue->m_Mutex);
        if (aQueue->m_HasKept && aFilter.Matches(aQueue->m_Kept.hwnd, aQueue->m_Kept.message)) {
            // Handed out as it is taken, like a message made when asked for.
            *aMsg =
                KwMakeMsg(aQueue->m_Kept.hwnd, aQueue->m_Kept.message, aQueue->m_Kept.wParam, aQueue->m_Kept.lParam);
            if (aRemove) {
                aQueue->m_HasKept = false;
            }
            return true;
        }
        if (TakeFirstLocked(aQueue->m_Posted, aFilter, aRemove, aMsg) ||
            TakeFirstLocked(aQueue->m_Input, aFilter, aRemove, aMsg)) {
            return true;
        }
        HWND paint = nullptr;
        if (PaintMatchLocked(aQueue, aFilter, &paint)) {
            *aMsg = KwMakeMsg(paint, WM_PAINT, 0, 0);
            return true;
        }
        quit = aQueue->m_QuitPending; // only the owner sets it
    }
    if (aQueue->m_Timers.TakeDue(aFilter, aRemove, aMsg, aTimerWait)) {
        return true;
    }
    if (!quit) {
        return false;
    }
    std::lock_guard lock(aQueue->m_Mutex);
    if (aQueue->m_QuitPending) {
        *aMsg = KwMakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(aQueue->m_QuitCode), 0);
        if (aRemove) {
            aQueue->m_QuitPending = false;
        }
        return true;
    }
    return false;
}

void KwQueueCollect(CKwMsgQueue* aQueue, CKwWaitSet& aSet)
{
    aSet.m_Base = aSet.m_Fds.size();
    {
        std::lock_guard lock(aQueue->m_Mutex);
        if (aQueue->m_Sources.empty()) {
            return;
        }
        aSet.m_Sources = aQueue->m_Sources;
    }
    for (IKwWaitSource* source : aSet.m_Sources) {
        aQueue->m_SourceCollects++;
        source->Collect(aQueue->m_ThreadId, aSet.m_Fds, aSet.m_Cookies);
        // Keeps the cookies beside the descriptors even if a source gave one without the other.
        aSet.m_Cookies.resize(aSet.m_Fds.size() - aSet.m_Base, 0);
        aSet.m_Ends.push_back(aSet.m_Cookies.size());
    }
}

void KwQueueDispatch(const CKwWaitSet& aSet)
{
    size_t begin = 0;
    for (size_t i = 0; i < aSet.m_Sources.size(); ++i) {
        size_t end = aSet.m_Ends[i];
        if (end > begin) {
            aSet.m_Sources[i]->Dispatch(aSet.m_Fds.data() + aSet.m_Base + begin, aSet.m_Cookies.data() + begin,
                                        end - begin);
        }
        begin = end;
    }
}

namespace {

__attribute__((noinline)) void WaitForWorkSlow(CKwMsgQueue* aQueue, const CKwFilter& aFilter, int aRealTimeoutMs)
{
    CKwWaitSet set;
    int timeout = aRealTimeoutMs;
    // With no source to watch the owner sleeps on the word: one system call to sleep, none to drain.
    bool onWord = true;
    // Under m_Mutex: anything to do makes the sleep only a look; otherwise the sleep starts here, before the lock goes.
    bool work = false;
    auto decideLocked = [&] {
        work = !aQueue->m_Incoming.empty() || aQueue->m_QuitPending || PostedMatchLocked(aQueue, aFilter) ||
               PaintMatchLocked(aQueue, aFilter, nullptr);
        if (work || aQueue->m_Woken.load(std::memory_order_relaxed)) {
            timeout = 0;
        }
        aQueue->m_Woken.store(false, std::memory_order_relaxed);
        if (timeout != 0 && onWord) {
            aQueue->BeginWordSleepLocked();
        } else if (timeout != 0) {
            aQueue->BeginSleepLocked(set.m_Fds.data(), set.m_Fds.size());
        }
    };
    bool sources = false;
    {
        std::lock_guard lock(aQueue->m_Mutex);
        sources = !aQueue->m_Sources.empty();
        if (!sources && aRealTimeoutMs == 0) {
            aQueue->m_Woken.store(false, std::memory_order_relaxed); // this look is the one a wake asked for
            return;
        }
        if (!sources) {
            decideLocked();
        }
    }
    if (sources) {
        set.m_Fds.push_back(pollfd{aQueue->m_EventFd, POLLIN, 0});
        KwQueueCollect(aQueue, set);
        onWord = !set.HasSourceFds();
        std::lock_guard lock(aQueue->m_Mutex);
        decideLocked();
    }
    if (timeout == 0 && onWord) {
        return;
    }
    if (onWord) {
        aQueue->m_WakeWord.Sleep(timeout);
        std::lock_guard lock(aQueue->m_Mutex);
        aQueue->m_Sleeping = false;
        return;
    }
    // A look while messages wait keeps a busy queue from starving its sources. Right after a poll that found one
    // ready, the next few such looks go without a poll: what it found is still being handled, and a poll for each
    // message it brought would cost a system call each. Sources were still collected above.
    constexpr int kLooksSkipped = 8;
    if (timeout == 0 && work && aQueue->m_LooksToSkip > 0) {
        aQueue->m_LooksToSkip--;
        return;
    }
    int n = poll(set.m_Fds.data(), set.m_Fds.size(), timeout);
    if (timeout != 0) {
        std::lock_guard lock(aQueue->m_Mutex);
        aQueue->m_Sleeping = false;
    }
    aQueue->m_LooksToSkip = 0;
    if (n > 0) {
        // Drained at the next wait, so that what woke this one runs first.
        if (set.m_Fds[0].revents != 0) {
            aQueue->m_WakePending = true;
        }
        if (n > (set.m_Fds[0].revents != 0 ? 1 : 0)) {
            aQueue->m_LooksToSkip = kLooksSkipped;
        }
        KwQueueDispatch(set);
    }
}

} // namespace

void KwQueueWaitForWork(CKwMsgQueue* aQueue, const CKwFilter& aFilter, int aRealTimeoutMs)
{
    // Nothing writes the descriptor before this wait's sleep starts, so the last wake-up can be drained here.
    aQueue->DrainPending();
    // A look with nothing to look at and no wake to take needs no lock, nor a wait set made.
    if (aRealTimeoutMs == 0 && !aQueue->m_HasSources.load(std::memory_order_acquire) &&
        !aQueue->m_Woken.load(std::memory_order_relaxed)) {
        return;
    }
    WaitForWorkSlow(aQueue, aFilter, aRealTimeoutMs);
}

int KwQueueRealWait(DWORD aVirtualMs)
{
    if (aVirtualMs == INFINITE) {
        return -1;
    }
    DWORD real = KwPlatformScaleWait(aVirtualMs);
    return static_cast<int>(std::min<DWORD>(real, 0x7FFFFFFFu));
}

// --- seams for the socket side -----------------------------------------------------------------------------------

void KwPlatformWakeThread(DWORD aThreadId)
{
    std::shared_ptr<CKwMsgQueue> queue;
    {
        CKwQueueTable& table = Queues();
        std::lock_guard lock(table.m_Mutex);
        auto it = table.m_Queues.find(aThreadId);
        if (it == table.m_Queues.end()) {
            return;
        }
        queue = it->second;
    }
    std::lock_guard lock(queue->m_Mutex);
    queue->WakeLocked();
}

void KwPlatformDropPosted(HWND aWindow, UINT aMessage, WPARAM aWParam)
{
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
    if (!wnd) {
        return;
    }
    std::lock_guard lock(wnd->m_Queue->m_Mutex);
    auto& posted = wnd->m_Queue->m_Posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const MSG& aMsg) {
                                    return aMsg.hwnd == aWindow && aMsg.message == aMessage && aMsg.wParam == aWParam;
                                }),
                 posted.end());
}

// --- registration points -----------------------------------------------------------------------------------------

BOOL KwPlatformAddWaitSource(DWORD aThreadId, IKwWaitSource* aSource)
{
    std::shared_ptr<CKwMsgQueue> queue = aSource != nullptr ? KwQueueOfThread(aThreadId) : nullptr;
    if (!queue) {
        SetLastError(aSource == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    std::lock_guard lock(queue->m_Mutex);
    if (queue->m_Gone) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    auto& sources = queue->m_Sources;
    if (std::find(sources.begin(), sources.end(), aSource) == sources.end()) {
        sources.push_back(aSource);
    }
    queue->m_HasSources.store(true, std::memory_order_release);
    queue->WakeLocked();
    return TRUE;
}

BOOL KwPlatformRemoveWaitSource(DWORD aThreadId, IKwWaitSource* aSource)
{
    std::shared_ptr<CKwMsgQueue> queue = KwQueueOfThread(aThreadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    std::lock_guard lock(queue->m_Mutex);
    auto& sources = queue->m_Sources;
    sources.erase(std::remove(sources.begin(), sources.end(), aSource), sources.end());
    queue->m_HasSources.store(!sources.empty(), std::memory_order_release);
    queue->WakeLocked();
    return TRUE;
}

uint64_t KwPlatformWaitSourceCollects()
{
    CKwMsgQueue* queue = KwQueueCurrent();
    return queue == nullptr ? 0 : queue->m_SourceCollects;
}
