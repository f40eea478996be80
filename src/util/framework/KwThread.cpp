/*
 * Runs one OS thread per object and settles when that object may be deleted. Create starts
 * ThreadProc, waits on an event until OnThreadInit has run, then enters the object in the
 * CKwThreadManager registry; Join waits for the thread's end, and Destory takes the object out of
 * the registry and applies the deletion rule. The owner and the running thread share m_Flag and
 * m_NeedDelete, which are accessed through Interlocked calls after construction because both sides
 * may reach the deletion decision at the same time.
 */
#include "KwThread.h"

#include <cerrno>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformThreads.h"
#include "KwUtilClasses.h"

CKwThread::CKwThread()
    : m_Tid(0), m_Handle(INVALID_HANDLE_VALUE), m_Type(CKwThreadManager::TT_UNKNOWN), m_Flag(CKwThreadManager::TF_NONE),
      m_pEvent4Start(NULL), m_bRegistered(FALSE), m_NeedDelete(0)
{}

CKwThread::~CKwThread()
{
    KW_INFO_TRACE_THIS("CKwThread::~CKwThread m_bRegistered=" << m_bRegistered);
    // Destory clears m_bRegistered before it deletes, so this branch serves only objects that are
    // deleted directly.
    if (m_bRegistered) {
        CKwThreadManager* pManager = CKwThreadManager::Instance();
        if (pManager)
            pManager->UnregisterThread(this);
        m_bRegistered = FALSE;
    }
    if (m_Handle != INVALID_HANDLE_VALUE) {
        // Never joined: let the OS thread go.
        CloseHandle(m_Handle);
        m_Handle = INVALID_HANDLE_VALUE;
    }
}

int CKwThread::Create(int aType, CKwThreadManager::TFlag aFlag)
{
    KW_INFO_TRACE_THIS("CKwThread::Create, aType=" << aType << " aFlag=" << (int)aFlag);
    KW_ASSERTE_RETURN(m_Type == CKwThreadManager::TT_UNKNOWN, KW_ERROR_ALREADY_INITIALIZED);
    KW_ASSERTE_RETURN(aType != CKwThreadManager::TT_UNKNOWN, KW_ERROR_INVALID_ARG);

    m_Type = aType;
    InterlockedExchange(&m_Flag, aFlag == CKwThreadManager::TF_NONE ? CKwThreadManager::TF_JOINABLE : aFlag);

    if (m_Type != CKwThreadManager::TT_MAIN) {
        // The event must exist before _beginthreadex, since the new thread may signal it before
        // that call has even returned here.
        m_pEvent4Start = new CKwEventThread(FALSE, FALSE, NULL);
        unsigned tid = 0;
        uintptr_t handle = _beginthreadex(NULL, 0, ThreadProc, this, 0, &tid);
        (void)tid;
        if (handle == 0) {
            KW_ERROR_TRACE_THIS("CKwThread::Create, _beginthreadex() failed! err=" << errno);
            // m_Type keeps its new value, so another Create on this object is refused as already
            // initialized.
            delete m_pEvent4Start;
            m_pEvent4Start = NULL;
            return KW_ERROR_UNEXPECTED;
        }
        m_Handle = reinterpret_cast<HANDLE>(handle);
        // The new thread stores its own id before it runs any code of ours, so that a Join from itself is
        // recognised however early it comes; the start-up event publishes it to us.
        m_pEvent4Start->Wait(NULL);
        delete m_pEvent4Start;
        m_pEvent4Start = NULL;
    } else {
        // The main type takes over the calling thread: its id is stored and m_Handle stays
        // invalid, so there is nothing to wait for or close later.
        m_Tid = GetCurrentThreadId();
    }

    CKwThreadManager* pManager = CKwThreadManager::Instance();
    int rv = pManager ? pManager->RegisterThread(this) : KW_ERROR_NULL_POINTER;
    // The thread is already running here, so it has to end before the caller gets the error and
    // deletes the object. m_bRegistered stays FALSE, which matters because UnregisterThread also
    // matches by type and would otherwise remove the thread that rightly holds this type.
    if (KW_FAILED(rv)) {
        Stop(NULL);
        Join(INFINITE);
        return rv;
    }
    m_bRegistered = TRUE;
    return KW_OK;
}

int CKwThread::Stop(CKwTimeValue* aTimeout)
{
    (void)aTimeout;
    return KW_ERROR_NOT_IMPLEMENTED;
}

void CKwThread::OnThreadInit() {}

IKwReactor* CKwThread::GetReactor()
{
    return NULL;
}

IKwEventQueue* CKwThread::GetEventQueue()
{
    return NULL;
}

IKwTimerQueue* CKwThread::GetTimerQueue()
{
    return NULL;
}

unsigned __stdcall CKwThread::ThreadProc(void* aPara)
{
    CKwThread* pThread = static_cast<CKwThread*>(aPara);
    KW_INFO_TRACE("CKwThread::ThreadProc, begin this=" << aPara);
    pThread->m_Tid = GetCurrentThreadId();

    pThread->OnThreadInit();
    if (pThread->m_Type != CKwThreadManager::TT_MAIN)
        pThread->m_pEvent4Start->Signal();

    pThread->OnThreadRun();

    // Copied now because the object may be gone by the time of the last trace.
    int type = pThread->m_Type;
    // Exchanging 0 for 0 is an atomic read: it returns the flag and leaves it unchanged.
    if (!(InterlockedCompareExchange(&pThread->m_Flag, 0, 0) & CKwThreadManager::TF_JOINABLE)) {
        // Destory raises the same counter. The side that takes it from 0 to 1 leaves the object
        // alone, and the side that reaches 2 deletes it.
        if (InterlockedIncrement(&pThread->m_NeedDelete) >= 2)
            delete pThread;
    }
    KW_INFO_TRACE("CKwThread::ThreadProc, quit type=" << type << " this=" << aPara);
    return 0;
}

int CKwThread::Destory(int aReason)
{
    KW_INFO_TRACE_THIS("CKwThread::Destory, aReason=" << aReason);
    int rv = KW_OK;
    if (m_bRegistered) {
        CKwThreadManager* pManager = CKwThreadManager::Instance();
        rv = pManager ? pManager->UnregisterThread(this) : KW_ERROR_NULL_POINTER;
        m_bRegistered = FALSE;
    }
    KW_INFO_TRACE_THIS("CKwThread::Destory, after UnregisterThread rv=" << rv);
    // For a joinable thread the first test decides and the counter is not touched, matching
    // ThreadProc, which skips it too.
    if ((InterlockedCompareExchange(&m_Flag, 0, 0) & CKwThreadManager::TF_JOINABLE) ||
        InterlockedIncrement(&m_NeedDelete) >= 2) {
        const void* self = this;
        delete this;
        KW_INFO_TRACE("CKwThread::Destory, after delete this this=" << self);
    }
    return KW_OK;
}

int CKwThread::Join(DWORD aMsec)
{
    // Tested before the wait, because a thread waiting on its own handle could only time out, or
    // hang for ever with INFINITE.
    if (m_Tid == GetCurrentThreadId()) {
        KW_WARNING_TRACE_THIS("CKwThread::Join, join in the same thread!");
        return KW_ERROR_FAILURE;
    }
    if (m_Handle == INVALID_HANDLE_VALUE)
        return KW_OK;

    int rv = KW_OK;
    DWORD wait = WaitForSingleObject(m_Handle, aMsec);
    if (wait == WAIT_TIMEOUT) {
        KW_WARNING_TRACE_THIS("CKwThread::Join, WaitForSingleObject() timeout! tid=" << m_Tid);
        // No thread is killed here: let it run on and make the end of its procedure free the object.
        InterlockedExchange(&m_Flag, CKwThreadManager::TF_DETACHED);
        KW_WARNING_TRACE_THIS("CKwThread::Join, thread not ended, let go as detached. tid=" << m_Tid);
        rv = KW_ERROR_TIMEOUT;
    } else if (wait != WAIT_OBJECT_0) {
        KW_ERROR_TRACE_THIS("CKwThread::Join, WaitForSingleObject() failed! err=" << GetLastError()
                                                                                  << " tid=" << m_Tid);
        rv = KW_ERROR_FAILURE;
    }
    // The handle is given up after every outcome, so a later Join returns KW_OK at once without
    // waiting and the destructor does not close it again.
    CloseHandle(m_Handle);
    m_Handle = INVALID_HANDLE_VALUE;
    return rv;
}
