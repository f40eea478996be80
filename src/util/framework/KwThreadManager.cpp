/*
 * Keeps the table of framework threads and carries the process through their start-up and
 * shutdown. The first Instance call builds the manager, starts WinSock, adopts the calling thread
 * as main, starts the network thread and installs an exit handler. Threads enter and leave the
 * table through CKwThread, and look-ups scan it under the registry mutex. Shutdown has a fixed
 * order: stop, join, clean-up chain, thread objects, window classes, WinSock, mutexes. If a join
 * times out, a process-wide flag makes the shutdown leave everything after the join in place.
 */
#include "KwThreadManager.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformThreads.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformWinsock.h"
#include "KwReactorWin32Message.h"
#include "KwThread.h"
#include "KwThreadReactor.h"
#include "KwThreadTask.h"
#include "KwTimeValue.h"
#include "KwUtilClasses.h"

CKwThreadManager* CKwThreadManager::s_pInstance = NULL;
// Marks a manager made by Instance; CleanupOnlyOne stops and deletes the manager only while this
// is set.
BOOL CKwThreadManager::s_bCreatedByInstance = FALSE;
int CKwThreadManager::s_bSocketInited = FALSE;

namespace {
// Applied to one thread after another, so three threads that do not end hold up the shutdown for
// about 1500 ms.
const DWORD kJoinTimeoutMs = 500;
// A join timed out (main thread only): that thread runs on detached and may still use what the shutdown would free.
bool g_bThreadLeftRunning = false;
const char* const kDnsNotificationClass = "KwWin32DNSNotification";

// The library's load and unload lines; loading also makes the log object.
struct CKwFrameworkModuleEntry
{
    CKwFrameworkModuleEntry() { KW_INFO_TRACE("kwframework version: CRATE 4110, 1215, 0, 0"); }
    ~CKwFrameworkModuleEntry() { KW_INFO_TRACE("kwframework DLL_PROCESS_DETACH"); }
} s_kwFrameworkModuleEntry;
} // namespace

DWORD KwGetCurrentThreadId()
{
    return GetCurrentThreadId();
}

CKwThreadManager::CKwThreadManager()
    : m_pSingletonMutex(new CKwMutexThreadRecursive()), m_pReferenceControlMutex(new CKwMutexThread()),
      m_pRegistryMutex(new CKwMutexThread()), m_nUserType(TT_USER_DEFINE_BASE), m_pNetworkThread(NULL)
{
    // Published already here, before InitMainThread runs, because CKwThread::Create calls Instance
    // to register the main and network threads. It must find this manager and not start building a
    // second one.
    s_pInstance = this;
}

CKwThreadManager::~CKwThreadManager()
{
    KW_INFO_TRACE_THIS("CKwThreadManager::~CKwThreadManager");

    // Threads first: objects that live on the network thread (and on task threads) are destroyed only after
    // their thread stopped, so nothing runs inside them while the clean-up chain deletes them. A send to a
    // stopped thread is refused at once, so no clean-up item can wait for ever on it.
    StopAllThreads_i(NULL);
    // After CleanupOnlyOne the threads were joined already and their handles are gone, so this
    // pass returns quickly. It does the real work when the manager is deleted directly, as
    // Instance does after a failed set-up.
    JoinAllThreads_i();
    if (g_bThreadLeftRunning) {
        // Rule of the shutdown: nothing a running thread may still use is freed under it.
        KW_WARNING_TRACE_THIS("CKwThreadManager::~CKwThreadManager, a thread is still running: the clean-up "
                              "chain, the thread objects and the socket layer are left as they are");
        s_pInstance = NULL;
        return;
    }

    CKwCleanUpBase::CleanupAll();

    std::vector<CKwThread*> threads;
    {
        // The table is emptied under the lock but the threads are destroyed outside it, because
        // Destory calls UnregisterThread, which takes the same mutex. That call then finds no
        // entry, and Destory merely logs the result.
        CKwMutexGuard guard(*m_pRegistryMutex);
        threads.swap(m_Threads);
    }
    for (CKwThread* pThread : threads)
        pThread->Destory(0);

    // Windows refuses to unregister a class while a window of it exists, so this waits until the
    // thread objects are gone.
    if (g_atomRegisterClass) {
        BOOL rv = UnregisterClassA(g_szKwSocketNotificationClass, g_pReactorWin3Instance);
        KW_INFO_TRACE_THIS("CKwThreadManager::~CKwThreadManager, UnregisterClass KwWin32SocketNotification rv=" << rv);
        g_atomRegisterClass = 0;
    }
    WNDCLASSA dnsClass;
    HINSTANCE hInstance = (HINSTANCE)GetModuleHandleA(NULL);
    // The class is looked up by name first, as it may not have been registered in this process.
    if (GetClassInfoA(hInstance, kDnsNotificationClass, &dnsClass)) {
        BOOL rv = UnregisterClassA(kDnsNotificationClass, dnsClass.hInstance);
        KW_INFO_TRACE_THIS("CKwThreadManager::~CKwThreadManager, UnregisterClass KwWin32DNSNotification rv=" << rv);
    }

    SocketCleanup();

    // Cleared only now: the Destory calls above go through Instance, which would create a new
    // manager if it found NULL. The registry mutex has to outlive those calls for the same reason.
    s_pInstance = NULL;
    m_pNetworkThread = NULL;
    delete m_pRegistryMutex;
    delete m_pReferenceControlMutex;
    delete m_pSingletonMutex;
    KW_INFO_TRACE_THIS("CKwThreadManager::~CKwThreadManager end");
}

CKwThreadManager* CKwThreadManager::Instance()
{
    if (s_pInstance)
        return s_pInstance;

    KW_INFO_TRACE("CKwThreadManager::Instance, new CKwThreadManager.");
    CKwThreadManager* pManager = new (std::nothrow) CKwThreadManager();
    if (!pManager)
        return NULL;
    s_bCreatedByInstance = TRUE;
    int rv = pManager->InitMainThread(0, NULL);
    // Deleting the manager also undoes the parts of the set-up that did succeed, such as the
    // WinSock start.
    if (KW_FAILED(rv)) {
        KW_ERROR_TRACE("CKwThreadManager::Instance, InitMainThread() failed! rv=" << rv);
        delete pManager;
        s_pInstance = NULL;
        s_bCreatedByInstance = FALSE;
        return NULL;
    }
    // Reached only after a successful set-up. If the registration fails, the manager is still
    // returned and works, but no clean-up runs at exit unless CleanupOnlyOne is called.
    if (atexit(CleanupOnlyOne) != 0)
        KW_ERROR_TRACE("CKwThreadManager::Instance, atexit() failed. err=" << errno);
    return s_pInstance;
}

void CKwThreadManager::CleanupOnlyOne()
{
    KW_INFO_TRACE("CKwThreadManager::CleanupOnlyOne");
    if (s_bCreatedByInstance && s_pInstance) {
        // Cleared before the work, so that the exit handler does not stop and delete a second time
        // after a library has already called this.
        s_bCreatedByInstance = FALSE;
        CKwThreadManager* pManager = s_pInstance;
        // Stopping and joining happens here, ahead of the delete, because the choice to keep the
        // manager can no longer be made once its destructor runs.
        pManager->StopAllThreads_i(NULL);
        pManager->JoinAllThreads_i();
        if (g_bThreadLeftRunning) {
            // A thread that did not end in time may still use the manager, the singletons of the clean-up
            // chain and the sockets: all stay, and Instance keeps answering with this manager, so the late
            // thread never makes a second one.
            KW_WARNING_TRACE("CKwThreadManager::CleanupOnlyOne, a thread did not end in time: the manager and "
                             "the clean-up chain are kept for it");
            return;
        }
        delete pManager;
    }
    s_pInstance = NULL;
    KW_INFO_TRACE("CKwThreadManager::CleanupOnlyOne, end");
}

int CKwThreadManager::InitMainThread(int aArgc, char** aArgv)
{
    (void)aArgc;
    (void)aArgv;
    {
        // The guard ends with this block; RegisterThread takes the same mutex when the threads are
        // created below.
        CKwMutexGuard guard(*m_pRegistryMutex);
        if (!m_Threads.empty()) {
            KW_ERROR_TRACE("CKwThreadManager::InitMainThread, You should InitMainThread before creating other thread!");
            return KW_ERROR_ALREADY_INITIALIZED;
        }
    }

    int rv = SocketStartup();
    if (KW_FAILED(rv))
        return rv;

    CKwThread* pMain = NULL;
    IKwReactor* pReactor = new (std::nothrow) CKwReactorWin32Message();
    if (pReactor) {
        // For TT_MAIN, Create starts no OS thread; it records the calling thread's id and
        // registers the object.
        rv = CreateReactorThread(TT_MAIN, pReactor, pMain);
        if (KW_FAILED(rv))
            return rv; // the failed thread object is gone already, with its reactor
    } else {
        // Without memory for the message reactor, the main thread falls back to a plain task
        // thread.
        CKwThreadTask* pTask = new (std::nothrow) CKwThreadTask();
        if (!pTask)
            return KW_ERROR_OUT_OF_MEMORY;
        rv = pTask->Create(TT_MAIN, TF_JOINABLE);
        if (KW_FAILED(rv)) {
            pTask->Destory(rv);
            return rv;
        }
        pMain = pTask;
    }

    // The main thread object is unregistered and deleted, and every cause is reported as
    // KW_ERROR_UNEXPECTED. WinSock stays started here; the manager's destructor shuts it down.
    if (KW_FAILED(CreateNetworkThread_i())) {
        pMain->Destory(0);
        return KW_ERROR_UNEXPECTED;
    }

    // ThreadProc never runs for the main thread, so its initialisation is called by hand. The
    // network thread is registered by now and can be looked up from there.
    pMain->OnThreadInit();
    return KW_OK;
}

int CKwThreadManager::CreateNetworkThread_i()
{
    if (m_pNetworkThread)
        return KW_OK;
    CKwThread* pThread = NULL;
    // If the reactor could not be allocated, CreateReactorThread receives NULL and answers
    // KW_ERROR_INVALID_ARG.
    int rv = CreateReactorThread(TT_NETWORK, CreateNetworkReactor(), pThread);
    if (KW_FAILED(rv))
        return rv;
    m_pNetworkThread = pThread;
    return KW_OK;
}

IKwReactor* CKwThreadManager::CreateNetworkReactor()
{
    return new (std::nothrow) CKwReactorWin32AsyncSelect();
}

int CKwThreadManager::CreateUserTaskThread(CKwThread*& aThread, TFlag aFlag, BOOL aWithTimerQueue)
{
    // The casts give both branches the common base type that the conditional operator needs.
    CKwThread* pThread = aWithTimerQueue
                             ? static_cast<CKwThread*>(new (std::nothrow) CKwThreadTask())
                             : static_cast<CKwThread*>(new (std::nothrow) CKwThreadTaskWithEventQueueOnly());
    KW_ASSERTE_RETURN(pThread, KW_ERROR_OUT_OF_MEMORY);
    // The type number is used up even when Create fails: if 1001 fails, the next attempt gets
    // 1002. aThread is written only on success.
    int rv = pThread->Create(GetAndIncreamUserType(), aFlag);
    if (KW_FAILED(rv)) {
        pThread->Destory(rv);
        return rv;
    }
    aThread = pThread;
    return KW_OK;
}

int CKwThreadManager::GetAndIncreamUserType()
{
    CKwMutexGuard guard(*m_pRegistryMutex);
    // Incremented under the lock, so two threads asking at once get different types; the first
    // caller gets 1001 from the base of 1000.
    return ++m_nUserType;
}

int CKwThreadManager::CreateReactorThread(int aType, IKwReactor* aReactor, CKwThread*& aThread)
{
    KW_ASSERTE_RETURN(aReactor, KW_ERROR_INVALID_ARG);
    CKwThreadReactor* pThread = new (std::nothrow) CKwThreadReactor();
    if (!pThread) {
        // No thread object exists to own the reactor, so it is deleted here to keep the promise
        // that the caller never has to.
        delete aReactor;
        return KW_ERROR_OUT_OF_MEMORY;
    }
    pThread->Init(aReactor);
    int rv = pThread->Create(aType, TF_JOINABLE);
    if (KW_FAILED(rv)) {
        // A direct delete is enough: the thread is joinable, so ThreadProc does not delete the
        // object itself, and a failed Create has already stopped and joined any thread it started.
        delete pThread; // deletes the reactor too
        return rv;
    }
    aThread = pThread;
    return KW_OK;
}

int CKwThreadManager::RegisterThread(CKwThread* aThread)
{
    KW_ASSERTE_RETURN(aThread, KW_ERROR_INVALID_ARG);
    CKwMutexGuard guard(*m_pRegistryMutex);
    for (CKwThread* pThread : m_Threads) {
        // Refusing a second thread of the same type keeps look-ups by type unambiguous. A second
        // TT_NETWORK thread, for example, gets KW_ERROR_FOUND, and its Create then ends it again.
        if (pThread == aThread || pThread->GetThreadType() == aThread->GetThreadType()) {
            KW_ERROR_TRACE("CKwThreadManager::RegisterThread, have registered. aThread="
                           << (const void*)aThread << " tid=" << (unsigned)aThread->GetThreadId()
                           << " type=" << aThread->GetThreadType());
            return KW_ERROR_FOUND;
        }
    }
    m_Threads.push_back(aThread);
    return KW_OK;
}

int CKwThreadManager::UnregisterThread(CKwThread* aThread)
{
    KW_ASSERTE_RETURN(aThread, KW_ERROR_INVALID_ARG);
    CKwMutexGuard guard(*m_pRegistryMutex);
    KW_INFO_TRACE("CKwThreadManager::UnregisterThread, thread=" << (const void*)aThread);
    for (auto it = m_Threads.begin(); it != m_Threads.end(); ++it) {
        // Uses the same match as RegisterThread, so at most one entry can fit. Returning right
        // after the erase also avoids using the invalidated iterator.
        if (*it == aThread || (*it)->GetThreadType() == aThread->GetThreadType()) {
            m_Threads.erase(it);
            return KW_OK;
        }
    }
    return KW_ERROR_NOT_FOUND;
}

CKwThread* CKwThreadManager::GetThread(int aType)
{
    // The lock covers the search, not the use of the result: the caller must make sure that the
    // thread is not destroyed while it holds the pointer.
    CKwMutexGuard guard(*m_pRegistryMutex);
    DWORD self = GetCurrentThreadId();
    for (CKwThread* pThread : m_Threads) {
        // TT_CURRENT is matched by OS thread id, not by type, so a thread that was never
        // registered gets NULL.
        if (aType == TT_CURRENT ? pThread->GetThreadId() == self : pThread->GetThreadType() == aType)
            return pThread;
    }
    return NULL;
}

IKwReactor* CKwThreadManager::GetThreadReactor(int aType)
{
    CKwThread* pThread = GetThread(aType);
    return pThread ? pThread->GetReactor() : NULL;
}

IKwEventQueue* CKwThreadManager::GetThreadEventQueue(int aType)
{
    CKwThread* pThread = GetThread(aType);
    return pThread ? pThread->GetEventQueue() : NULL;
}

IKwTimerQueue* CKwThreadManager::GetThreadTimerQueue(int aType)
{
    CKwThread* pThread = GetThread(aType);
    return pThread ? pThread->GetTimerQueue() : NULL;
}

int CKwThreadManager::GetSingletonMutex(CKwMutexThreadRecursive*& aMutex)
{
    aMutex = m_pSingletonMutex;
    return KW_OK;
}

int CKwThreadManager::GetReferenceControlMutex(CKwMutexThread*& aMutex)
{
    aMutex = m_pReferenceControlMutex;
    return KW_OK;
}

std::vector<CKwThread*> CKwThreadManager::CopyRegistry_i()
{
    // Callers stop and join on a copy, with the mutex free. A thread that is winding down may
    // still need the registry, and would be blocked if the joining side held the lock while
    // waiting for it.
    CKwMutexGuard guard(*m_pRegistryMutex);
    return m_Threads;
}

int CKwThreadManager::StopAllThreads(CKwTimeValue* aTimeout)
{
    CKwThread* pMain = GetThread(TT_MAIN);
    // With no main thread registered the check passes. The shutdown code calls the _i variants
    // directly and skips it.
    if (pMain && pMain->GetThreadId() != GetCurrentThreadId()) {
        KW_ASSERTE(!"StopAllThreads from the main thread only");
        return KW_ERROR_FAILURE;
    }
    return StopAllThreads_i(aTimeout);
}

int CKwThreadManager::JoinAllThreads()
{
    CKwThread* pMain = GetThread(TT_MAIN);
    if (pMain && pMain->GetThreadId() != GetCurrentThreadId()) {
        KW_ASSERTE(!"JoinAllThreads from the main thread only");
        return KW_ERROR_FAILURE;
    }
    return JoinAllThreads_i();
}

int CKwThreadManager::StopAllThreads_i(CKwTimeValue* aTimeout)
{
    // Every thread is asked to stop before any is joined, so they wind down side by side during
    // the first waits.
    for (CKwThread* pThread : CopyRegistry_i()) {
        if (pThread->GetThreadType() != TT_MAIN)
            pThread->Stop(aTimeout);
    }
    return KW_OK;
}

int CKwThreadManager::JoinAllThreads_i()
{
    int rv = KW_OK;
    for (CKwThread* pThread : CopyRegistry_i()) {
        if (pThread->GetThreadType() != TT_MAIN && pThread->Join(kJoinTimeoutMs) == KW_ERROR_TIMEOUT) {
            // Nothing resets this flag, so a single timeout, even in an earlier JoinAllThreads
            // call, makes the later shutdown keep the manager.
            g_bThreadLeftRunning = true;
            rv = KW_ERROR_TIMEOUT;
        }
    }
    return rv;
}

BOOL CKwThreadManager::IsEqualCurrentThread(int aType)
{
    // The argument's type picks the overload: an int is taken as a thread type, a DWORD as a
    // thread id. An int 1 asks for the network thread, while a DWORD 1 is compared with the
    // caller's id.
    CKwThreadManager* pManager = Instance();
    CKwThread* pThread = pManager ? pManager->GetThread(aType) : NULL;
    return pThread && pThread->GetThreadId() == GetCurrentThreadId();
}

BOOL CKwThreadManager::IsEqualCurrentThread(DWORD aThreadId)
{
    return aThreadId == GetCurrentThreadId();
}

BOOL CKwThreadManager::IsThreadEqual(DWORD aId1, DWORD aId2)
{
    return aId1 == aId2;
}

DWORD CKwThreadManager::GetThreadSelfId()
{
    return GetCurrentThreadId();
}

void CKwThreadManager::SleepMs(DWORD aMsec)
{
    Sleep(aMsec);
}

int CKwThreadManager::SocketStartup()
{
    if (s_bSocketInited)
        return KW_OK;
    // Set before the start because SocketCleanup does nothing without it, and the version check
    // below relies on that call to undo WSAStartup.
    s_bSocketInited = TRUE;
    WSADATA wsaData;
    if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) {
        KW_ERROR_TRACE("CKwThreadManager::SocketStartup, WSAStartup() failed! err=" << WSAGetLastError());
        s_bSocketInited = FALSE;
        return KW_ERROR_FAILURE;
    }
    // The low byte is the major version and the high byte the minor one, so only 2.2 (0x0202)
    // passes; 2.1 would arrive as 0x0102 and be refused.
    if (LOBYTE(wsaData.wVersion) != 2 || HIBYTE(wsaData.wVersion) != LOBYTE(wsaData.wVersion)) {
        KW_ERROR_TRACE(
            "CKwThreadManager::SocketStartup, version error! wsaData.wVersion=" << (unsigned)wsaData.wVersion);
        SocketCleanup();
        return KW_ERROR_NOT_AVAILABLE;
    }
    return KW_OK;
}

int CKwThreadManager::SocketCleanup()
{
    // Makes repeated calls harmless and pairs each successful WSAStartup with one WSACleanup. The
    // flag is cleared first, so a failed clean-up is not tried again.
    if (!s_bSocketInited)
        return KW_OK;
    s_bSocketInited = FALSE;
    if (WSACleanup() != 0) {
        KW_ERROR_TRACE("CKwThreadManager::SocketCleanup, WSACleanup() failed! err=" << WSAGetLastError());
        return KW_ERROR_UNEXPECTED;
    }
    return KW_OK;
}

CKwThreadManager::TModule CKwThreadManager::GetNetworkThreadModule()
{
    return TM_MULTI_ONE_DEDICATED;
}
