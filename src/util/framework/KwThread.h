#pragma once
// The base class of every framework thread, including threads that other libraries derive from it.
//
// Life: constructed (TT_UNKNOWN) -> Create (OS thread started, OnThreadInit run, registered) -> Stop -> Join ->
// Destory. A thread object is created at most once. Create blocks until the new thread has run OnThreadInit,
// so its queues exist when Create returns. Create, Stop, Join and Destory are called by the owner, never by the
// thread itself (Join from the thread itself is refused).
//
// Deletion: a joinable thread (TF_JOINABLE) is deleted by Destory at once, so its owner stops and joins it
// first. A detached one is deleted by whichever comes second, Destory or the end of the thread procedure. A
// thread whose Join timed out cannot be killed: it is let go and treated as detached from then on, so the
// object is never deleted under a running thread.
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"
#include "KwThreadManager.h"

class CKwEventThread;
class CKwTimeValue;
class IKwReactor;
class IKwEventQueue;
class IKwTimerQueue;

class KW_FRAMEWORK_EXPORT CKwThread
{
public:
    CKwThread();

    // 0; 10003 when created already; 10008 for TT_UNKNOWN; 10006 when the OS thread cannot start; 10012 when the
    // type is taken (the new thread is then stopped and joined).
    virtual int Create(int aType, CKwThreadManager::TFlag aFlag = CKwThreadManager::TF_JOINABLE);
    // Asks the thread to end; never waits. 10004 in the base.
    virtual int Stop(CKwTimeValue* aTimeout = NULL);
    // Runs in the new thread before Create returns (for the main thread: called by the manager's set-up).
    virtual void OnThreadInit();
    // Runs in the new thread; returns when the thread is to end.
    virtual void OnThreadRun() = 0;
    virtual IKwReactor* GetReactor();
    virtual IKwEventQueue* GetEventQueue();
    virtual IKwTimerQueue* GetTimerQueue();
    virtual ~CKwThread();

    // Unregisters the thread and deletes the object by the flag's rule (see above); aReason is logged. 0.
    int Destory(int aReason);
    // Waits up to aMsec for the thread's end. 0 when it ended (or never ran, or was joined already); 10001 from
    // the thread itself or when the wait fails; 10014 when it timed out (the thread is let go).
    int Join(DWORD aMsec = INFINITE);

    DWORD GetThreadId() const { return m_Tid; }
    int GetThreadType() const { return m_Type; }
    HANDLE GetThreadHandle() const { return m_Handle; }

    static unsigned __stdcall ThreadProc(void* aPara);

protected:
    DWORD m_Tid;
    HANDLE m_Handle;
    int m_Type;
    LONG volatile m_Flag; // CKwThreadManager::TFlag; changed to TF_DETACHED when a join times out
    CKwEventThread* m_pEvent4Start;
    BOOL m_bRegistered;
    LONG volatile m_NeedDelete;
};
