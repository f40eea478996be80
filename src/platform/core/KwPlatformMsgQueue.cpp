/*
 * Posts, sends, hands out, dispatches and waits for messages, on top of one CKwMsgQueue per thread
 * and the window table. Posts and sends try the calling thread's cached own window first, then a
 * locked look-up, then the owning thread's queue. A send to another thread puts a shared record on
 * the owner's incoming list and sleeps on the sender's queue until it is answered. GetMessageA and
 * PeekMessageA collect source readiness, run incoming sends, then take a message. The sleeps
 * written out here check the lists and announce themselves under m_Mutex, then wait on m_EventFd
 * unlocked and Drain it after a wake.
 */
#include "KwPlatformMsgQueue.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "KwPlatformClock.h"
#include "KwPlatformCopyData.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWindowLayer.h"
#include "KwPlatformWindowRecord.h"
#include "internal/KwPlatformThreadQueue.h"

namespace {

// While wait sources have descriptors, a wait for handles and messages looks at them at least this often (real ms).
constexpr DWORD kSourceSliceRealMs = 10;

} // namespace

// --- posting and sending -----------------------------------------------------------------------------------------

BOOL PostMessageA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // A loaded window layer takes over the whole post; KwPlatformPostRaw is the path used without
    // one.
    if (IKwWindowLayer* layer = KwWindowLayer()) {
        return layer->PostA(aWindow, aMessage, aWParam, aLParam);
    }
    return KwPlatformPostRaw(aWindow, aMessage, aWParam, aLParam);
}

namespace {

// A post to a window of another thread, or to none.
__attribute__((noinline)) BOOL PostToOther(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aWindow == nullptr) {
        return PostThreadMessageA(GetCurrentThreadId(), aMessage, aWParam, aLParam);
    }
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!KwQueuePost(wnd->m_Queue, KwMakeMsg(aWindow, aMessage, aWParam, aLParam))) {
        // The caller named a window, not a thread, so a queue that no longer takes posts is
        // reported as an invalid window.
        if (GetLastError() == ERROR_INVALID_THREAD_ID) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        }
        return FALSE;
    }
    return TRUE;
}

// Reached when the cached own window did not match. A window that the locked look-up finds to be
// this thread's still goes straight to aOwn; everything else, a NULL window included, goes on to
// PostToOther.
__attribute__((noinline)) BOOL PostLookingUp(CKwMsgQueue* aOwn, HWND aWindow, UINT aMessage, WPARAM aWParam,
                                             LPARAM aLParam)
{
    if (aOwn != nullptr && KwWindowOwnProcLocked(aWindow, g_KwOwnProcCacheOn.load(std::memory_order_relaxed)).m_Own) {
        return KwQueuePost(*aOwn, KwMakeMsg(aWindow, aMessage, aWParam, aLParam)) ? TRUE : FALSE;
    }
    return PostToOther(aWindow, aMessage, aWParam, aLParam);
}

} // namespace

BOOL KwPlatformPostRaw(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // A NULL window leaves own null, which skips both own-window shortcuts and ends in
    // PostThreadMessageA for the calling thread.
    CKwMsgQueue* own = aWindow != nullptr ? KwQueueCurrent() : nullptr;
    WNDPROC proc;
    if (own != nullptr && KwWindowCachedOwnProc(aWindow, proc)) {
        // A window of this thread: its queue is this thread's, no look into the table needed.
        return KwQueuePost(*own, KwMakeMsg(aWindow, aMessage, aWParam, aLParam)) ? TRUE : FALSE;
    }
    return PostLookingUp(own, aWindow, aMessage, aWParam, aLParam);
}

BOOL PostThreadMessageA(DWORD aThreadId, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The shared pointer keeps the queue object alive during the post even if its thread ends
    // meanwhile.
    std::shared_ptr<CKwMsgQueue> queue = KwQueueOfThread(aThreadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return KwQueuePost(queue, KwMakeMsg(nullptr, aMessage, aWParam, aLParam)) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The remote test comes first: such a window must reach neither the layer nor the local window
    // table.
    if (KwPlatformIsRemoteWindow(aWindow)) {
        return KwPlatformSendRemote(aWindow, aMessage, aWParam, aLParam);
    }
    if (IKwWindowLayer* layer = KwWindowLayer()) {
        return layer->SendA(aWindow, aMessage, aWParam, aLParam);
    }
    return KwPlatformSendRaw(aWindow, aMessage, aWParam, aLParam);
}

namespace {

// A send to a window that is not one of this thread's (or not known from the thread's last one).
__attribute__((noinline)) LRESULT SendToOther(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The window can still be this thread's own here. It is then called directly: queueing the
    // call and waiting for this same thread to run it is not needed. A false from KwWindowCallOwn
    // gives 0 with the invalid-window error.
    if (wnd->m_ThreadId == GetCurrentThreadId()) {
        LRESULT result = 0;
        if (!KwWindowCallOwn(aWindow, aMessage, aWParam, aLParam, &result)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        }
        return result;
    }
    std::shared_ptr<CKwMsgQueue> self = KwQueueCurrentShared();
    if (!self) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    // Sender and receiver share this record: the owner's list holds one reference and this call
    // another, so it stays valid whichever side finishes first.
    auto sent = std::make_shared<CKwSentMessage>();
    sent->m_Hwnd = aWindow;
    sent->m_Message = aMessage;
    sent->m_WParam = aWParam;
    sent->m_LParam = aLParam;
    sent->m_Sender = self;
    {
        std::lock_guard lock(wnd->m_Queue->m_Mutex);
        // Tested under the same lock as the push. A record added to a queue whose thread has ended
        // would find nobody to answer it, and the loop below waits without a time limit.
        if (wnd->m_Queue->m_Gone) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        wnd->m_Queue->m_Incoming.push_back(sent);
        wnd->m_Queue->m_HasIncoming.store(true, std::memory_order_release);
        wnd->m_Queue->WakeLocked();
    }
    // Wait for the answer; messages sent to this thread meanwhile are served, so mutual sends cannot deadlock.
    for (;;) {
        {
            // m_Done is read under the sender's own queue mutex, not that of the window's owner.
            std::lock_guard lock(self->m_Mutex);
            if (sent->m_Done) {
                break;
            }
        }
        // Runs without the lock, since the procedures called here may post or send themselves.
        // After serving, the answer is looked for again before any sleep.
        if (KwQueueServeIncoming(self.get())) {
            continue;
        }
        // Both conditions are checked again under the lock that also covers BeginSleepLocked.
        // Without this, an answer or a send arriving after the checks above could go unnoticed and
        // the poll would never end.
        std::unique_lock lock(self->m_Mutex);
        if (sent->m_Done) {
            break;
        }
        if (!self->m_Incoming.empty()) {
            continue;
        }
        pollfd fd{self->m_EventFd, POLLIN, 0};
        self->BeginSleepLocked(&fd, 1);
        lock.unlock();
        // Polled with the lock released, so that other threads can queue or answer. The result of
        // poll is not needed: after an interrupted or early wake the loop just checks everything
        // again.
        poll(&fd, 1, -1);
        lock.lock();
        self->m_Sleeping = false;
        lock.unlock();
        self->Drain();
    }
    if (sent->m_Failed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    // The receiver may still hold the record for a while; dropping m_Sender keeps it from holding
    // this thread's queue alive as well.
    sent->m_Sender.reset();
    return sent->m_Result;
}

} // namespace

namespace {

// Second step of a send, after the cached window did not match. The procedure pointer is copied
// out by the look-up and called afterwards; an own window without a procedure answers 0.
__attribute__((noinline)) LRESULT SendLookingUp(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    const CKwOwnProc own = KwWindowOwnProcLocked(aWindow, g_KwOwnProcCacheOn.load(std::memory_order_relaxed));
    if (own.m_Own) {
        return own.m_Proc != nullptr ? own.m_Proc(aWindow, aMessage, aWParam, aLParam) : 0;
    }
    return SendToOther(aWindow, aMessage, aWParam, aLParam);
}

} // namespace

LRESULT KwPlatformSendRaw(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The thread's last own window: its procedure is called straight away, the call being the last thing done.
    WNDPROC proc;
    if (KwWindowCachedOwnProc(aWindow, proc)) {
        return proc != nullptr ? proc(aWindow, aMessage, aWParam, aLParam) : 0;
    }
    return SendLookingUp(aWindow, aMessage, aWParam, aLParam);
}

BOOL KwPlatformPostToOwnWindow(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // m_OwnWindow remembers the last window that passed KwWindowIsOwn, so repeated posts to the
    // same window skip that check.
    if (queue->m_OwnWindow != aWindow) {
        if (!KwWindowIsOwn(aWindow)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue->m_OwnWindow = aWindow;
    }
    // When the message cannot be kept aside, it takes the ordinary path to the posted messages, so
    // the caller sees TRUE or FALSE the same way in both cases.
    if (KwQueueKeepOwn(queue, aWindow, aMessage, aWParam, aLParam)) {
        return TRUE;
    }
    return KwPlatformPostRaw(aWindow, aMessage, aWParam, aLParam);
}

BOOL KwPlatformTakeOwnMessage(HWND aWindow, UINT aMessage, WPARAM* aWParam, LPARAM* aLParam)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr || aWParam == nullptr || aLParam == nullptr) {
        return FALSE;
    }
    return KwQueueTakeKept(queue, aWindow, aMessage, aWParam, aLParam) ? TRUE : FALSE;
}

BOOL InSendMessage()
{
    CKwMsgQueue* queue = KwQueueCurrent();
    return queue != nullptr && queue->m_InSend > 0 ? TRUE : FALSE;
}

BOOL ReplyMessage(LRESULT aResult)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    return queue != nullptr && KwQueueReply(queue, aResult) ? TRUE : FALSE;
}

// --- retrieval ---------------------------------------------------------------------------------------------------

BOOL GetMessageA(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    // A null aMsg decides the error code even if the queue or window is wrong too; a missing queue
    // is reported as an invalid window. The result -1 is not zero, so a loop that only tests for
    // nonzero takes it for a message.
    if (queue == nullptr || aMsg == nullptr || !KwWindowValidFilter(aWindow)) {
        SetLastError(aMsg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    CKwFilter filter{aWindow, aMin, aMax};
    // Look at the sockets first even when messages wait, so a busy queue does not starve them.
    KwQueueWaitForWork(queue, filter, 0);
    for (;;) {
        KwQueueServeIncoming(queue);
        // When nothing matches, KwQueueRetrieve reports through timerWait how long the next timer
        // still needs, in virtual ms. KwQueueRealWait turns that into the real ms of the sleep;
        // INFINITE means that no timer limits it.
        DWORD timerWait = INFINITE;
        if (KwQueueRetrieve(queue, aMsg, filter, true, &timerWait)) {
            // aMsg is filled for WM_QUIT too, with the exit code in wParam, although the result is
            // FALSE.
            return aMsg->message == WM_QUIT ? FALSE : TRUE;
        }
        KwQueueWaitForWork(queue, filter, KwQueueRealWait(timerWait));
    }
}

BOOL PeekMessageA(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax, UINT aRemove)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr || aMsg == nullptr || !KwWindowValidFilter(aWindow)) {
        SetLastError(aMsg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    CKwFilter filter{aWindow, aMin, aMax};
    // A wait of 0 only collects what is ready, so this call does not sleep. Sent messages are run
    // even when no message is returned.
    KwQueueWaitForWork(queue, filter, 0);
    KwQueueServeIncoming(queue);
    return KwQueueRetrieve(queue, aMsg, filter, (aRemove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        return FALSE;
    }
    CKwFilter filter;
    MSG msg;
    for (;;) {
        DWORD timerWait = INFINITE;
        // The false makes the retrieval a look only, so the message stays for the caller's next
        // GetMessageA. Having run a sent message also ends the wait, so TRUE does not promise that
        // a message is left to take.
        if (KwQueueServeIncoming(queue) || KwQueueRetrieve(queue, &msg, filter, false, &timerWait)) {
            return TRUE;
        }
        KwQueueWaitForWork(queue, filter, KwQueueRealWait(timerWait));
    }
}

BOOL TranslateMessage(const MSG* aMsg)
{
    return KwPlatformTranslateByLayer(aMsg);
}

namespace {

// A thread timer's WM_TIMER has no window: its procedure is all there is to call. Only a TIMERPROC of a live timer
// of this thread is called: a posted WM_TIMER cannot name any address.
__attribute__((noinline)) LRESULT DispatchTimerProc(const MSG* aMsg)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        return 0;
    }
    // A timer killed after its WM_TIMER was queued is no longer found, and the message is then
    // dropped with 0.
    TIMERPROC proc = queue->m_Timers.FindProc(aMsg->hwnd, aMsg->wParam, aMsg->lParam);
    if (proc != nullptr) {
        proc(aMsg->hwnd, WM_TIMER, aMsg->wParam, GetTickCount());
    }
    return 0;
}

__attribute__((noinline)) LRESULT DispatchLookingUp(const MSG* aMsg)
{
    const CKwOwnProc own = KwWindowOwnProcLocked(aMsg->hwnd, g_KwOwnProcCacheOn.load(std::memory_order_relaxed));
    // A window of another thread is treated like one that is gone: its procedure must not run on
    // this thread.
    if (!own.m_Own) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return own.m_Proc != nullptr ? own.m_Proc(aMsg->hwnd, aMsg->message, aMsg->wParam, aMsg->lParam) : 0;
}

} // namespace

LRESULT DispatchMessageA(const MSG* aMsg)
{
    if (aMsg == nullptr) {
        return 0;
    }
    // Must come before the test for a null hwnd, because a thread timer's message has no window. A
    // WM_TIMER with lParam 0 goes to the window procedure like any other message.
    if (aMsg->message == WM_TIMER && aMsg->lParam != 0) {
        return DispatchTimerProc(aMsg);
    }
    if (aMsg->hwnd == nullptr) {
        return 0;
    }
    WNDPROC proc;
    if (KwWindowCachedOwnProc(aMsg->hwnd, proc)) {
        return proc != nullptr ? proc(aMsg->hwnd, aMsg->message, aMsg->wParam, aMsg->lParam) : 0;
    }
    return DispatchLookingUp(aMsg);
}

void PostQuitMessage(int aExitCode)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        return;
    }
    // Sets the flag without a wake: the queue belongs to the calling thread, which is awake. A
    // second call before the quit is handed out replaces the exit code.
    std::lock_guard lock(queue->m_Mutex);
    queue->m_QuitPending = true;
    queue->m_QuitCode = aExitCode;
}

// --- waits and loops ---------------------------------------------------------------------------------------------

DWORD MsgWaitForMultipleObjects(DWORD aCount, const HANDLE* aHandles, BOOL aWaitAll, DWORD aMilliseconds, DWORD)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return WAIT_FAILED;
    }
    using Clock = std::chrono::steady_clock;
    // For INFINITE the deadline is just the current time and is not used; the tests below look at
    // forever first.
    const bool forever = aMilliseconds == INFINITE;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(forever ? 0 : KwPlatformScaleWait(aMilliseconds));
    CKwFilter filter;
    for (;;) {
        KwQueueWaitForWork(queue, filter, 0);
        MSG msg;
        bool sent;
        {
            std::lock_guard lock(queue->m_Mutex);
            // Sent messages are only reported here, not run; the caller's next GetMessageA or
            // PeekMessageA runs them. Pending messages also win over handles that are already
            // signalled, as the handles have not been looked at yet.
            sent = !queue->m_Incoming.empty();
        }
        if (sent || KwQueueRetrieve(queue, &msg, filter, false)) {
            return WAIT_OBJECT_0 + aCount;
        }
        // Real ms this round may wait: the caller's rest, the next timer, and a slice while sockets are watched.
        long long rest = -1;
        if (!forever) {
            rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // With handles, a used-up time still leads to one wait of 0, so a call with
            // aMilliseconds 0 tests the handles once. Without handles there is nothing left to
            // test.
            if (rest <= 0) {
                if (aCount == 0) {
                    return WAIT_TIMEOUT;
                }
                rest = 0;
            }
        }
        int timerWait = KwQueueRealWait(queue->m_Timers.NextWait(filter));
        if (timerWait >= 0 && (rest < 0 || timerWait < rest)) {
            rest = timerWait;
        }
        // The handle wait cannot poll the sources' descriptors: it waits in slices while any are watched.
        CKwWaitSet set;
        KwQueueCollect(queue, set);
        // The shortest limit wins. With 250 ms left for the caller, a timer due in 40 ms and a
        // watched source, rest goes from 250 to 40 and then to 10.
        if (set.HasSourceFds() && (rest < 0 || rest > static_cast<long long>(kSourceSliceRealMs))) {
            rest = kSourceSliceRealMs;
        }
        if (aCount == 0) {
            KwQueueWaitForWork(queue, filter, static_cast<int>(rest));
            continue;
        }
        {
            std::lock_guard lock(queue->m_Mutex);
            pollfd wake{queue->m_EventFd, POLLIN, 0};
            queue->BeginSleepLocked(&wake, 1); // the handles cannot be looked at from outside
            // Catches what arrived after the check at the top of the loop: the wait becomes a mere
            // look at the handles instead of sleeping past a message. m_Woken is cleared under the
            // same lock, so one early wake shortens only one round.
            if (!queue->m_Incoming.empty() || !queue->m_Posted.empty() || queue->m_HasKept || !queue->m_Input.empty() ||
                queue->m_QuitPending || queue->m_Woken.load(std::memory_order_relaxed)) {
                rest = 0;
            }
            queue->m_Woken.store(false, std::memory_order_relaxed);
        }
        // The handle wait takes virtual ms: turn the real slice back with the speed factor.
        DWORD virtualWait = INFINITE;
        if (rest >= 0) {
            double speed = KwPlatformClockSpeed();
            // At speed 4, a rest of 10 real ms becomes 40 virtual ms. The cap keeps the cast in
            // range and the result distinct from INFINITE.
            virtualWait = static_cast<DWORD>(std::min<double>(static_cast<double>(rest) * speed, 0x7FFFFFFF));
        }
        DWORD result = KwPlatformWaitObjectsOrFd(aCount, aHandles, aWaitAll, virtualWait, queue->m_EventFd, POLLIN);
        {
            std::lock_guard lock(queue->m_Mutex);
            queue->m_Sleeping = false;
        }
        // The queue's descriptor counts as one more object after the handles. It must be drained
        // before the next round, or it would stay readable and end every later wait at once.
        if (result == WAIT_OBJECT_0 + aCount) {
            queue->Drain();
            continue;
        }
        if (result == WAIT_TIMEOUT) {
            // A time-out may only be the end of a slice or a timer falling due; it counts for the
            // caller once the real deadline has passed. One last collection then lets a message
            // that has just come in win over WAIT_TIMEOUT.
            if (!forever && Clock::now() >= deadline) {
                KwQueueWaitForWork(queue, filter, 0);
                std::lock_guard lock(queue->m_Mutex);
                if (!queue->m_Incoming.empty() || !queue->m_Posted.empty() || queue->m_HasKept ||
                    !queue->m_Input.empty()) {
                    return WAIT_OBJECT_0 + aCount;
                }
                return WAIT_TIMEOUT;
            }
            continue;
        }
        return result;
    }
}

DWORD KwPlatformWaitServingSends(HANDLE aHandle, DWORD aMilliseconds)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        return WaitForSingleObject(aHandle, aMilliseconds);
    }
    // Measured on the virtual clock, so time spent inside served procedures counts against the
    // limit. With a limit of 500 and 120 spent, 380 remain; with 600 spent the wait is 0 instead
    // of wrapping around.
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        while (KwQueueServeIncoming(queue)) {
        }
        DWORD wait = INFINITE;
        if (aMilliseconds != INFINITE) {
            ULONGLONG spent = GetTickCount64() - start;
            wait = spent >= aMilliseconds ? 0 : static_cast<DWORD>(aMilliseconds - spent);
        }
        {
            std::lock_guard lock(queue->m_Mutex);
            pollfd wake{queue->m_EventFd, POLLIN, 0};
            queue->BeginSleepLocked(&wake, 1);
            // Only sent messages cut the wait short; posted ones are left out of the test because
            // they stay queued for the caller's loop.
            if (!queue->m_Incoming.empty()) {
                wait = 0;
            }
            queue->m_Woken.store(false, std::memory_order_relaxed);
        }
        DWORD result = KwPlatformWaitObjectsOrFd(1, &aHandle, FALSE, wait, queue->m_EventFd, POLLIN);
        {
            std::lock_guard lock(queue->m_Mutex);
            queue->m_Sleeping = false;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            // Posted messages stay queued for the loop; only sent ones are served here.
            queue->Drain();
            continue;
        }
        if (result == WAIT_TIMEOUT) {
            bool incoming;
            {
                std::lock_guard lock(queue->m_Mutex);
                incoming = !queue->m_Incoming.empty();
            }
            // A send that came in just as the time ran out is still served, and the handle gets
            // one more look with a wait of 0 before WAIT_TIMEOUT is returned.
            if (incoming || (aMilliseconds != INFINITE && GetTickCount64() - start < aMilliseconds)) {
                continue;
            }
            return WAIT_TIMEOUT;
        }
        return result;
    }
}

BOOL KwPlatformRunModalLoopWith(bool (*aDone)(void*), void* aContext)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    if (queue == nullptr) {
        return FALSE;
    }
    queue->m_ModalDepth++;
    BOOL result = TRUE;
    // aDone is tested only between messages, and GetMessageA sleeps while there are none. Whatever
    // makes aDone true from another thread must therefore also send or post something to this one.
    while (!aDone(aContext)) {
        MSG msg;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Hand the quit back to the loop that encloses this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            result = FALSE;
            break;
        }
        // After -1 msg was not filled, so it must not be dispatched. Leaving by break, like the
        // quit case, still passes the line that lowers m_ModalDepth.
        if (got == -1) {
            result = FALSE;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    queue->m_ModalDepth--;
    return result;
}

int KwPlatformMessageLoopDepth()
{
    CKwMsgQueue* queue = KwQueueCurrent();
    return queue == nullptr ? 0 : queue->m_ModalDepth;
}
