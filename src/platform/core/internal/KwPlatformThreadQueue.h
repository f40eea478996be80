#pragma once
// The per-thread queue inside kwplatform (not exported): posted and sent messages, the paint list, the quit flag,
// the thread's timers and its wake-up descriptor. Each queue has its own lock; the table of queues has another.
#include <poll.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "KwPlatformMsgQueueHooks.h"
#include "internal/KwPlatformMsgFilter.h"
#include "internal/KwPlatformQueueLock.h"
#include "internal/KwPlatformWakeWord.h"
#include "internal/KwPlatformWindowTimers.h"

class CKwMsgQueue;

// A SendMessageA from another thread, waiting in the owner's queue until the owner ran it.
struct CKwSentMessage
{
    HWND m_Hwnd = nullptr;
    UINT m_Message = 0;
    WPARAM m_WParam = 0;
    LPARAM m_LParam = 0;
    LRESULT m_Result = 0;
    bool m_Done = false; // guarded by the sender queue's mutex
    bool m_Failed = false; // the window was gone, or its thread ended
    bool m_Replied = false; // ReplyMessage answered it early (the receiving thread's own field)
    std::shared_ptr<CKwMsgQueue> m_Sender;
};

class CKwMsgQueue
{
public:
    explicit CKwMsgQueue(DWORD aThreadId);
    ~CKwMsgQueue();
    CKwMsgQueue(const CKwMsgQueue&) = delete;
    CKwMsgQueue& operator=(const CKwMsgQueue&) = delete;

    // How a waker is to wake the owner: not at all (it is awake, or another wake is on its way), on the word or on
    // the descriptor it sleeps on.
    enum class EWake
    {
        None,
        Word,
        Fd
    };
    // Called with m_Mutex held: wakes the owner when it sleeps.
    void WakeLocked();
    // WakeLocked in two halves: the decision under m_Mutex, and the wake, which may come after the lock is let go.
    EWake TakeWakeLocked();
    void WriteWake(EWake aWake);
    // Called by the owner with m_Mutex held just before it sleeps on these descriptors (the wake-up one among them),
    // so that a settling test can tell a queue that sleeps with nothing ready from one about to run.
    void BeginSleepLocked(const pollfd* aFds, size_t aCount);
    // The same for a sleep on m_WakeWord, when nothing else is watched.
    void BeginWordSleepLocked();
    void Drain();
    // Drains a wake-up the owner's last wait woke to and left for later (owner thread, before it waits again).
    void DrainPending()
    {
        if (m_WakePending) {
            m_WakePending = false;
            Drain();
        }
    }

    const DWORD m_ThreadId;
    int m_EventFd = -1;

    CKwQueueLock m_Mutex;
    std::deque<MSG> m_Posted;
    // Set with every post (under m_Mutex); cleared by the owner when it finds m_Posted empty, so while it is clear the
    // owner knows without the lock that nothing another thread posted waits. A stale set only costs a look under it.
    std::atomic<bool> m_MayHavePosted{false};
    // A message the owner posted to a window of its own while nothing else was posted, kept out of m_Posted so that
    // it costs no lock (KwPlatformPostToOwnWindow): it stands before everything in m_Posted. Owner thread only.
    bool m_HasKept = false;
    MSG m_Kept{};
    // The window the owner last posted to with KwPlatformPostToOwnWindow and found its own; forgotten when the window
    // goes (handles are never reused). Owner thread only.
    HWND m_OwnWindow = nullptr;
    std::deque<MSG> m_Input; // mouse and key messages of the window layer, after the posted ones
    std::deque<std::shared_ptr<CKwSentMessage>> m_Incoming;
    // Whether m_Incoming holds anything: changed with it under m_Mutex, read without it by the owner's first look.
    std::atomic<bool> m_HasIncoming{false};
    std::vector<HWND> m_PaintPending;
    bool m_QuitPending = false;
    int m_QuitCode = 0;
    bool m_Sleeping = false;
    bool m_SleepOnWord = false; // the present sleep is on m_WakeWord
    bool m_WakeTaken = false; // a waker has taken the present sleep's wake: later ones need not write again
    unsigned long long m_Sleeps = 0; // counts the owner's sleeps: unchanged between two looks, it did not run
    std::vector<pollfd> m_SleepFds; // what the owner sleeps on; read only while m_Sleeping
    // A wake came while the owner was not asleep: its next sleep is only a look. Changed under m_Mutex; the owner's
    // zero-time look reads it without the lock (a wake missed there still makes the next sleep a look).
    std::atomic<bool> m_Woken{false};
    CKwWakeWord m_WakeWord;
    bool m_Gone = false;
    std::vector<IKwWaitSource*> m_Sources;
    // Whether m_Sources holds anything: changed with it under m_Mutex, read without it by the owner.
    std::atomic<bool> m_HasSources{false};

    // Owner thread only.
    bool m_WakePending = false; // the descriptor woke the last wait and is still to be drained
    // Looks made while messages wait that may go without polling the sources: set after a poll found a source
    // ready, since what it found is still being handled.
    int m_LooksToSkip = 0;
    CKwWindowTimers m_Timers;
    int m_InSend = 0;
    std::shared_ptr<CKwSentMessage> m_Serving; // the sent message being answered now, for ReplyMessage
    int m_ModalDepth = 0;
    uint64_t m_SourceCollects = 0;
};

// What one look at the thread's wait sources asked to poll: m_Fds may start with descriptors of the queue's own
// (m_Base of them); the rest came from the sources, m_Cookies beside them, m_Ends[i] one past source i's last one.
struct CKwWaitSet
{
    std::vector<pollfd> m_Fds;
    size_t m_Base = 0;
    std::vector<uintptr_t> m_Cookies;
    std::vector<IKwWaitSource*> m_Sources;
    std::vector<size_t> m_Ends;

    bool HasSourceFds() const { return m_Fds.size() > m_Base; }
};

// The calling thread's queue, made on first use; NULL once the thread is ending.
CKwMsgQueue* KwQueueCurrent();
std::shared_ptr<CKwMsgQueue> KwQueueCurrentShared();
// Another thread's queue, or NULL when it has none.
std::shared_ptr<CKwMsgQueue> KwQueueOfThread(DWORD aThreadId);

// Appends a posted message and wakes the owner; false with ERROR_INVALID_THREAD_ID or ERROR_NOT_ENOUGH_QUOTA.
bool KwQueuePost(const std::shared_ptr<CKwMsgQueue>& aQueue, const MSG& aMsg);
bool KwQueuePost(CKwMsgQueue& aQueue, const MSG& aMsg);
// Owner thread: keeps the message aside as the first posted one when nothing is posted; false when something is.
bool KwQueueKeepOwn(CKwMsgQueue* aQueue, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
// Owner thread: when the kept message is aWindow's aMessage and still the next one after what a retrieval does first
// (sent messages run, wait sources looked at), takes it and gives its parameters.
bool KwQueueTakeKept(CKwMsgQueue* aQueue, HWND aWindow, UINT aMessage, WPARAM* aWParam, LPARAM* aLParam);
// Runs every message sent to this thread from other threads; true when one ran.
bool KwQueueServeIncoming(CKwMsgQueue* aQueue);
// ReplyMessage: answers the message from another thread now being served; false when none is or it was answered.
bool KwQueueReply(CKwMsgQueue* aQueue, LRESULT aResult);
// Marks a window as needing WM_PAINT (or not); false with ERROR_INVALID_WINDOW_HANDLE.
bool KwQueueSetPaint(HWND aWindow, bool aPending);
// Forgets the window's queued messages, paint flag and timers.
void KwQueueDropWindow(CKwMsgQueue* aQueue, HWND aWindow);

// Asks the queue's wait sources for their descriptors, after those already in aSet.m_Fds.
void KwQueueCollect(CKwMsgQueue* aQueue, CKwWaitSet& aSet);
// Hands what the poll found in aSet.m_Fds to the sources that asked for it.
void KwQueueDispatch(const CKwWaitSet& aSet);

// One retrieval in message order (sent messages must have been served before). When nothing is there, aTimerWait (if
// given) receives the timers' NextWait as of the clock read that found none due.
bool KwQueueRetrieve(CKwMsgQueue* aQueue, MSG* aMsg, const CKwFilter& aFilter, bool aRemove,
                     DWORD* aTimerWait = nullptr);
// Waits until something may be there for the filter, the real time-out passed (-1 for ever, 0 only looks), or the
// wake-up descriptor fired; readiness of the thread's wait sources found on the way becomes posted messages.
void KwQueueWaitForWork(CKwMsgQueue* aQueue, const CKwFilter& aFilter, int aRealTimeoutMs);
// Virtual ms to real ms for a poll (-1 for INFINITE).
int KwQueueRealWait(DWORD aVirtualMs);
