#pragma once
// The process-wide registry of framework threads.
//
// The first call of Instance() turns the calling thread into the main thread (TT_MAIN) and starts the network
// thread (TT_NETWORK); that first call must come from the main thread before any other framework thread exists,
// which is why Instance() takes no lock. Every other operation may be called from any thread unless its comment
// says otherwise. The singleton mutex is recursive and guards the lazy creation of every library's process-wide
// objects and the clean-up chain.
#include <vector>

#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"

class CKwThread;
class CKwMutexThread;
class CKwMutexThreadRecursive;
class CKwTimeValue;
class IKwReactor;
class IKwEventQueue;
class IKwTimerQueue;

class KW_FRAMEWORK_EXPORT CKwThreadManager
{
public:
    // Thread types (int). Two registered threads never share a type; type 2 is never used.
    enum
    {
        TT_UNKNOWN = -1, // a thread object that has not been created
        TT_MAIN = 0, // the thread that made the first Instance() call; no OS thread is started for it
        TT_NETWORK = 1, // the network thread; owns every socket of the process
        TT_CURRENT = 3, // look-ups only: the registered thread of the calling thread
        TT_USER_DEFINE_BASE = 1000 // user task threads get 1001, 1002, ...
    };

    // Creation flag; only bit 0 is tested (0 is taken as TF_JOINABLE).
    enum TFlag
    {
        TF_NONE = 0,
        TF_JOINABLE = 1, // Destory deletes the object at once; the owner stops and joins the thread first
        TF_DETACHED = 2 // whichever comes second deletes it: Destory or the end of the thread procedure
    };

    // Threading model of the network side; only the model with a separate network thread exists.
    enum TModule
    {
        TM_SINGLE_MAIN = 0,
        TM_MULTI_ONE_DEDICATED = 1
    };

    // The manager, created and set up on the first call; NULL when the set-up failed (the next call tries again).
    static CKwThreadManager* Instance();
    // Exit handler (registered with atexit by Instance); libraries may call it to shut down earlier.
    static void CleanupOnlyOne();

    // Sets up the main and network threads; both arguments are ignored. 10003 once threads exist.
    int InitMainThread(int aArgc, char** aArgv);

    // A new socket reactor for a network thread; NULL when out of memory. The caller owns it.
    static IKwReactor* CreateNetworkReactor();

    // Starts a user task thread (with its own timer queue when aWithTimerQueue is true). The caller owns the
    // thread: it stops, joins and destroys it, or leaves that to the shutdown.
    int CreateUserTaskThread(CKwThread*& aThread, TFlag aFlag = TF_JOINABLE, BOOL aWithTimerQueue = TRUE);
    // The next user type (1001, 1002, ...).
    int GetAndIncreamUserType();
    // Wraps aReactor in a reactor thread of type aType and creates it. The thread owns the reactor from this call
    // on, also when the call fails.
    int CreateReactorThread(int aType, IKwReactor* aReactor, CKwThread*& aThread);

    // Registry maintenance, called by CKwThread.
    int RegisterThread(CKwThread* aThread);
    int UnregisterThread(CKwThread* aThread);

    // Look-ups by type (TT_CURRENT for the calling thread); NULL when there is no such thread or queue.
    CKwThread* GetThread(int aType);
    IKwReactor* GetThreadReactor(int aType);
    IKwEventQueue* GetThreadEventQueue(int aType);
    IKwTimerQueue* GetThreadTimerQueue(int aType);

    // The process-wide recursive singleton mutex and the reference-control mutex; both live as long as the manager.
    int GetSingletonMutex(CKwMutexThreadRecursive*& aMutex);
    int GetReferenceControlMutex(CKwMutexThread*& aMutex);

    // Stop or join (500 ms each) every thread but the main one. Main thread only once a main thread exists
    // (10001 otherwise, nothing done).
    int StopAllThreads(CKwTimeValue* aTimeout);
    int JoinAllThreads();

    // True when the calling thread is the registered thread of aType (creates the manager if needed).
    static BOOL IsEqualCurrentThread(int aType);
    // True when aThreadId is the calling thread's id.
    static BOOL IsEqualCurrentThread(DWORD aThreadId);
    static BOOL IsThreadEqual(DWORD aId1, DWORD aId2);
    static DWORD GetThreadSelfId();
    static void SleepMs(DWORD aMsec);

    static int SocketStartup();
    static int SocketCleanup();
    static TModule GetNetworkThreadModule();

    ~CKwThreadManager();

private:
    CKwThreadManager();
    CKwThreadManager(const CKwThreadManager&) = delete;
    CKwThreadManager& operator=(const CKwThreadManager&) = delete;

    int CreateNetworkThread_i();
    int StopAllThreads_i(CKwTimeValue* aTimeout);
    int JoinAllThreads_i();
    std::vector<CKwThread*> CopyRegistry_i();

    CKwMutexThreadRecursive* m_pSingletonMutex;
    CKwMutexThread* m_pReferenceControlMutex;
    std::vector<CKwThread*> m_Threads; // registration order
    CKwMutexThread* m_pRegistryMutex; // also guards m_nUserType
    int m_nUserType;
    CKwThread* m_pNetworkThread;

    static CKwThreadManager* s_pInstance;
    static BOOL s_bCreatedByInstance;
    static int s_bSocketInited;
};

// The calling thread's id, as CKwThreadManager::GetThreadSelfId.
KW_FRAMEWORK_EXPORT DWORD KwGetCurrentThreadId();
