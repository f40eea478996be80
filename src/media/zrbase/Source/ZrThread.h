#pragma once
// A thread that runs a delegate, with an optional stack size, priority and processor affinity. An exception that
// escapes the procedure goes to the exception handler (when one is set) and ends the procedure, not the process.
//
// Ownership: the object must outlive its thread. The thread keeps its handle until the object is destroyed, so any
// thread may wait on it or test it while the thread ends; when it ends the thread only clears its id. Owners delete
// an object after WaitForExit gave 1. A thread is never killed: Terminate logs and lets it run on.
//
// Threads: Start, StartThread, Terminate and the destructor are the owner's; IsThreadActive, WaitForExit and
// GetThreadId may be called from any thread.
#include "KwPlatformThreads.h"
#include "ZrFastDelegate.h"
#include "ZrbaseExport.h"

class ZRBASE_EXPORT ZrThread
{
public:
    ZrThread();
    virtual ~ZrThread();
    ZrThread(const ZrThread&) = delete;
    ZrThread& operator=(const ZrThread&) = delete;

    // Objects live in the default memory pool.
    static void* operator new(size_t aSize);
    static void operator delete(void* aBlock);

    // A new running thread, or null (empty procedure, no memory, or a start step failed: logged).
    static ZrThread* Start(FastDelegate0 aProc, unsigned aStackSize = 0, int aPriority = 0, DWORD_PTR aAffinity = 0);

    void SetExceptHandler(FastDelegate0 aHandler);
    int IsThreadActive();
    // 1 when the thread has ended (or there is none), 0 when the time ran out first.
    int WaitForExit(DWORD aMilliseconds);
    // Logs the warning; the platform kills no thread, so the thread runs on and the object keeps its handle.
    void Terminate();
    DWORD GetThreadId() const;

    // The entry given to the system: runs the procedure on the new thread.
    static unsigned __stdcall InternalThreadEntryPoinit(void* aThread);

protected:
    // 1 when the thread runs, else 0; uses the procedure already stored.
    int StartThread(unsigned aStackSize, int aPriority, DWORD_PTR aAffinity);
    void SetThreadProc(FastDelegate0 aProc);

    HANDLE m_hThread;
    DWORD m_dwThreadId; // atomic: the thread clears it when it ends
    FastDelegate0 m_threadProc;
    FastDelegate0 m_exceptHandler;

private:
    enum class EStart
    {
        Running,
        Failed, // the thread was created; it must be let go before the object goes
        NotCreated
    };
    EStart CreateAndRun(unsigned aStackSize, int aPriority, DWORD_PTR aAffinity);

    int m_bAbandoned; // set before a thread whose start failed is resumed: it returns without running the procedure
};
