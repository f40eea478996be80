#include "ZrThread.h"

#include <cxxabi.h>

#include <new>

#include "KwPlatformAffinity.h"
#include "KwPlatformModules.h"
#include "ZrBaseLog.h"
#include "ZrResults.h"
#include "ZrMempool.h"

namespace {

constexpr int kLevelError = 1;
constexpr int kLevelWarning = 2;

// Runs a delegate; true when an exception escaped it. A thread's forced unwind (ExitThread) is not an exception of
// the procedure: it goes on.
bool RunGuarded(const FastDelegate0& aDelegate)
{
    try {
        aDelegate();
        return false;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return true;
    }
}

bool IsNtFamily()
{
    OSVERSIONINFOEXA extended = {};
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)))
        return extended.dwPlatformId == VER_PLATFORM_WIN32_NT;
    OSVERSIONINFOA basic = {};
    basic.dwOSVersionInfoSize = sizeof(basic);
    return GetVersionExA(&basic) && basic.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// The end of the thread, also when ExitThread unwinds it: the id goes, the pool cache goes back.
struct ZrThreadExit
{
    DWORD* m_pThreadId;
    ~ZrThreadExit()
    {
        __atomic_store_n(m_pThreadId, 0, __ATOMIC_SEQ_CST);
        try {
            Zr_MempoolDisableThreadCache(nullptr);
        } catch (...) {
        }
    }
};

} // namespace

ZrThread::ZrThread() : m_hThread(nullptr), m_dwThreadId(0), m_bAbandoned(0) {}

ZrThread::~ZrThread()
{
    if (m_hThread != nullptr)
        CloseHandle(m_hThread);
}

void* ZrThread::operator new(size_t aSize)
{
    void* block = Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void ZrThread::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

ZrThread* ZrThread::Start(FastDelegate0 aProc, unsigned aStackSize, int aPriority, DWORD_PTR aAffinity)
{
    if (aProc.empty())
        return nullptr;
    void* block = Zr_MempoolAlloc(nullptr, sizeof(ZrThread));
    if (block == nullptr)
        return nullptr;
    ZrThread* thread = ::new (block) ZrThread;
    thread->m_threadProc = aProc;
    if (thread->CreateAndRun(aStackSize, aPriority, aAffinity) == EStart::Running)
        return thread;
    if (thread->m_hThread != nullptr) {
        // A suspended thread that could not be let go still points at the object: it is left, not freed.
        return nullptr;
    }
    delete thread;
    return nullptr;
}

int ZrThread::StartThread(unsigned aStackSize, int aPriority, DWORD_PTR aAffinity)
{
    if (m_threadProc.empty())
        return 0;
    return CreateAndRun(aStackSize, aPriority, aAffinity) == EStart::Running ? 1 : 0;
}

ZrThread::EStart ZrThread::CreateAndRun(unsigned aStackSize, int aPriority, DWORD_PTR aAffinity)
{
    __atomic_store_n(&m_bAbandoned, 0, __ATOMIC_SEQ_CST);
    if (m_hThread != nullptr) {
        // The handle of an earlier run, kept for its waiters until now.
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    unsigned threadId = 0;
    uintptr_t handle =
        _beginthreadex(nullptr, aStackSize, &ZrThread::InternalThreadEntryPoinit, this, CREATE_SUSPENDED, &threadId);
    if (handle == 0) {
        ZR_LOG_WRITE_A(kLevelError, "ERROR: ZrThread::StartThread: Failed to create thread");
        return EStart::NotCreated;
    }
    m_hThread = reinterpret_cast<HANDLE>(handle);
    __atomic_store_n(&m_dwThreadId, static_cast<DWORD>(threadId), __ATOMIC_SEQ_CST);
    if (aPriority != 0)
        SetThreadPriority(m_hThread, aPriority);

    bool started = true;
    if (aAffinity != 0 && IsNtFamily() && SetThreadAffinityMask(m_hThread, aAffinity) == 0) {
        ZR_DBGLOG_WRITE_API_ERROR_IMPL("ZrThread", __LINE__, "ERROR: ZrThread::StartThread: SetThreadAffinityMask",
                                       static_cast<DWORD>(Zr_HresultFromError(GetLastError())));
        started = false;
    }
    if (started && ResumeThread(m_hThread) != 0xFFFFFFFFu)
        return EStart::Running;
    if (started) {
        ZR_LOG_WRITE_A(kLevelError, "ERROR: ZrThread::StartThread: Failed to resume thread %d", threadId);
        return EStart::Failed;
    }
    // The thread waits suspended: let it go without running the procedure, so nothing is left behind.
    __atomic_store_n(&m_bAbandoned, 1, __ATOMIC_SEQ_CST);
    if (ResumeThread(m_hThread) == 0xFFFFFFFFu)
        return EStart::Failed;
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    __atomic_store_n(&m_dwThreadId, 0, __ATOMIC_SEQ_CST);
    return EStart::NotCreated;
}

void ZrThread::SetThreadProc(FastDelegate0 aProc)
{
    m_threadProc = aProc;
}

void ZrThread::SetExceptHandler(FastDelegate0 aHandler)
{
    m_exceptHandler = aHandler;
}

int ZrThread::IsThreadActive()
{
    return m_hThread != nullptr && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT ? 1 : 0;
}

int ZrThread::WaitForExit(DWORD aMilliseconds)
{
    return m_hThread == nullptr || WaitForSingleObject(m_hThread, aMilliseconds) == WAIT_OBJECT_0 ? 1 : 0;
}

void ZrThread::Terminate()
{
    ZR_LOG_WRITE_A(kLevelWarning, "!!!ZrThread::Terminate: Thread will be killed by force!!!");
    if (m_hThread == nullptr)
        return;
    // The platform refuses to kill a thread (it would leave every lock it holds taken): the thread is let go.
    if (!TerminateThread(m_hThread, 0xFFFFFFFFu)) {
        ZR_DBGLOG_WRITE_API_ERROR_IMPL("ZrThread", __LINE__, "!!!ZrThread::Terminate: TerminateThread",
                                       static_cast<DWORD>(Zr_HresultFromError(GetLastError())));
        return;
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    __atomic_store_n(&m_dwThreadId, 0, __ATOMIC_SEQ_CST);
}

DWORD ZrThread::GetThreadId() const
{
    return __atomic_load_n(&m_dwThreadId, __ATOMIC_SEQ_CST);
}

unsigned __stdcall ZrThread::InternalThreadEntryPoinit(void* aThread)
{
    ZrThread* self = static_cast<ZrThread*>(aThread);
    ZrThreadExit exit{&self->m_dwThreadId};
    if (__atomic_load_n(&self->m_bAbandoned, __ATOMIC_SEQ_CST) != 0)
        return 0;
    if (RunGuarded(self->m_threadProc) && !self->m_exceptHandler.empty())
        RunGuarded(self->m_exceptHandler);
    return 0;
}
