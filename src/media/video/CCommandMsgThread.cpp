/*
 * Runs one worker thread over a locked list of heap-allocated messages. Posting appends under the
 * lock and releases the semaphore only when the worker has counted itself as waiting. The worker
 * removes the oldest message, copies it out and calls the virtual handler outside the lock.
 * Messages posted before the thread starts stay queued until it does. A nonzero handler result or
 * the destructor's quit flag ends the loop.
 */
#include "CCommandMsgThread.h"

#include <new>

#include "KwPlatformCom.h"
#include "ZrLog.h"

namespace {
constexpr DWORD kExitWaitMs = 1000;
constexpr LONG kSemaphoreMax = 0x7FFFFFFF;
} // namespace

CCommandMsgThread::CCommandMsgThread()
    : m_nThreadId(0), m_hThread(nullptr), m_pSemaphore(nullptr), m_nWaiting(0), m_bQuit(0)
{
    m_messages.d = &ZrListData::sharedNull;
    Zr_InitializeCriticalSection(&m_lock);
}

CCommandMsgThread::~CCommandMsgThread()
{
    if (m_hThread != nullptr) {
        // The loop ends after its current message; the thread must be gone before its lock and list are.
        EnterCriticalSection(&m_lock);
        m_bQuit = 1;
        LONG waiting = m_nWaiting;
        m_nWaiting = 0;
        LeaveCriticalSection(&m_lock);
        if (waiting > 0)
            m_pSemaphore->PostN(waiting);
        // The limit only decides when to log; the second wait has none, because the running thread
        // still uses this object.
        if (WaitForSingleObject(m_hThread, kExitWaitMs) != WAIT_OBJECT_0) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "CCommandMsgThread::~CCommandMsgThread: thread %u still busy",
                           m_nThreadId);
            WaitForSingleObject(m_hThread, INFINITE);
        }
        CloseHandle(m_hThread);
    }
    delete m_pSemaphore;
    DeleteCriticalSection(&m_lock);
    // Messages the loop never took still belong to the list; with the thread gone they are freed
    // without the lock.
    for (void** slot = m_messages.begin(); slot != m_messages.end(); ++slot)
        delete static_cast<Message*>(*slot);
    ZrListData::dispose(m_messages.d);
}

bool CCommandMsgThread::StartThread()
{
    if (m_hThread != nullptr) {
        // A zero timeout polls: a thread handle is signalled once its thread has ended.
        if (WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0)
            return true;
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        m_nThreadId = 0;
    }
    if (m_pSemaphore == nullptr) {
        m_pSemaphore = new (std::nothrow) ZrThreadSemaphore(0, kSemaphoreMax, nullptr);
        if (m_pSemaphore == nullptr)
            return false;
    }
    // The waiters of an ended thread are gone; counting them again would lose the new thread's wake-ups.
    EnterCriticalSection(&m_lock);
    m_nWaiting = 0;
    LeaveCriticalSection(&m_lock);
    unsigned id = 0;
    uintptr_t thread = _beginthreadex(nullptr, 0, &CCommandMsgThread::ThreadEntry, this, 0, &id);
    if (thread == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "CCommandMsgThread::StartThread: failed to create thread");
        return false;
    }
    m_hThread = reinterpret_cast<HANDLE>(thread);
    m_nThreadId = id;
    return true;
}

bool CCommandMsgThread::PostMsg(uint32_t aId, uint32_t aWParam, uint32_t aLParam, uint32_t aExtra)
{
    Message* message = new (std::nothrow) Message{aId, aWParam, aLParam, aExtra};
    if (message == nullptr)
        return false;
    EnterCriticalSection(&m_lock);
    if (m_messages.d != &ZrListData::sharedNull && m_messages.d->ref != 1) {
        ZrListData::Data* shared = m_messages.detach();
        --shared->ref;
    }
    *m_messages.append() = message;
    // Reading and zeroing the count in one locked step gives each wait one release. With one
    // waiter, two quick posts call PostN(1) once, and the worker finds both messages before it
    // sleeps again.
    LONG waiting = m_nWaiting;
    m_nWaiting = 0;
    LeaveCriticalSection(&m_lock);
    if (waiting > 0 && m_pSemaphore != nullptr)
        m_pSemaphore->PostN(waiting);
    return true;
}

int CCommandMsgThread::WaitForExit(DWORD aMilliseconds)
{
    if (m_hThread == nullptr)
        return 1;
    return WaitForSingleObject(m_hThread, aMilliseconds) == WAIT_OBJECT_0 ? 1 : 0;
}

int CCommandMsgThread::ThreadMessageProc(uint32_t aId, uint32_t, uint32_t, uint32_t)
{
    ZR_LOG_WRITE_A(ZrLogLevelWarning, "CCommandMsgThread::ThreadMessageProc: unknown message %u", aId);
    return 1;
}

unsigned __stdcall CCommandMsgThread::ThreadEntry(void* aThis)
{
    return static_cast<CCommandMsgThread*>(aThis)->ThreadProc();
}

bool CCommandMsgThread::TakeMessage(Message& aMessage)
{
    for (;;) {
        EnterCriticalSection(&m_lock);
        if (m_bQuit) {
            LeaveCriticalSection(&m_lock);
            return false;
        }
        if (!m_messages.isEmpty()) {
            Message* first = static_cast<Message*>(*m_messages.at(0));
            m_messages.remove(0);
            LeaveCriticalSection(&m_lock);
            aMessage = *first;
            delete first;
            return true;
        }
        // Counted before the lock is released, so a post that lands before the Lock call already
        // sees the waiter and its release is not lost. After waking, the loop checks the quit flag
        // and the list again.
        ++m_nWaiting;
        LeaveCriticalSection(&m_lock);
        m_pSemaphore->Lock(INFINITE);
    }
}

unsigned CCommandMsgThread::ThreadProc()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    unsigned result = 0;
    Message message{};
    while (TakeMessage(message)) {
        int stop = ThreadMessageProc(message.id, message.wParam, message.lParam, message.extra);
        // The handler's nonzero value becomes the thread's exit code; ending through the quit flag
        // leaves it 0.
        if (stop != 0) {
            result = static_cast<unsigned>(stop);
            break;
        }
    }
    CoUninitialize();
    return result;
}
