#pragma once
// The process-wide name resolver: host names to IPv4 addresses without blocking the threads that ask.
//
// One asynchronous look-up runs at a time, answered as a window message on a hidden window of the network thread
// (class "KwWin32DNSNotification", message 0x485); a second request for a name already pending joins it. Answers
// stay cached for 3 to 6 seconds (a 3 s timer on the thread that made the manager). Each waiting observer is
// called once, in its own thread (posted to that thread's event queue when the answer arrives elsewhere), unless
// it cancelled first. On the Windows 95 family (4.10 and lower) a worker thread resolves with blocking look-ups
// instead of the window (thread mode).
//
// Threads: every public call may come from any thread; all state is under the manager's mutex, which is released
// while observers are called and while a blocking look-up runs, so OnObserve may call CancelResolve or
// AsyncResolve.
#include <list>
#include <map>

#include "KwDebug.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwFrameworkExport.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTypes.h"
#include "KwPlatformWinsock.h"
#include "KwReferenceControl.h"
#include "KwString.h"
#include "KwTimeValue.h"
#include "KwTimerWrapper.h"
#include "KwUtilClasses.h"

class CKwThread;
template <class Type>
class CKwSingletonT;

#ifndef KW_OBSERVER_DEFINED
#define KW_OBSERVER_DEFINED
// A party told when a job it waits for has finished. The resolver calls it with the topic "DnsManager" and aData
// pointing at an int: 0 when the name was resolved, else the look-up's WinSock error code.
class KW_FRAMEWORK_EXPORT IKwObserver
{
public:
    virtual void OnObserve(const char* aTopic, void* aData = NULL) = 0;

protected:
    IKwObserver() {}
    virtual ~IKwObserver() {}
};
#endif

// One name and its answer. Shared between threads (interlocked count; the last release deletes it). Users read
// only the state and the addresses.
class KW_FRAMEWORK_EXPORT CKwDnsRecord : public CKwReferenceControlT<CKwMutexThread>
{
public:
    enum
    {
        STATE_IDLE = 0, // made, not started
        STATE_RESOLVING = 1,
        STATE_RESOLVED = 2,
        STATE_FAILED = 3
    };
    enum
    {
        HOST_ENTRY_SIZE = MAXGETHOSTSTRUCT
    }; // 1024: WinSock's maximum for an asynchronous host entry

    CKwDnsRecord(const CKwString& aHostName, BOOL aThreadMode);

    int GetState() const { return m_State; }
    const CKwString& GetHostName() const { return m_strHostName; }
    // The host entry when the state is STATE_RESOLVED (its address list in network order, ended by NULL), else
    // NULL.
    const hostent* GetHostEntry() const;
    // The first IPv4 address (network order), or INADDR_NONE when the record is not resolved or has none.
    DWORD GetFirstIpAddr() const;

protected:
    // Cancels a still outstanding asynchronous request, so nothing writes into the area afterwards.
    ~CKwDnsRecord() override;

private:
    friend class CKwDnsManager;
    CKwDnsRecord(const CKwDnsRecord&) = delete;
    CKwDnsRecord& operator=(const CKwDnsRecord&) = delete;

    CKwString m_strHostName;
    int m_State;
    CKwTimeValue m_tvTime; // monotonic; set at creation and when the answer is recorded
    HANDLE m_hAsyncRequest;
    BOOL m_bThreadMode;
    alignas(8) char m_HostEntry[HOST_ENTRY_SIZE];
};

class KW_FRAMEWORK_EXPORT CKwDnsManager : public IKwEvent, public CKwTimerWrapperSink
{
public:
    enum
    {
        WM_KW_DNS_NOTIFY = 0x485
    };

    // The process-wide manager, made on first use (NULL when the thread manager cannot be made). The framework's
    // shutdown destroys it; no call may follow.
    static CKwDnsManager* Instance();

    // 0: the cache holds the name resolved; aRecord gets one reference that the caller releases.
    // 10010: a look-up was started or joined; aObserver (if any) is called once later, in aThreadListener (NULL:
    //        the calling framework thread).
    // 10001: the look-up failed to start; the name is cached as failed and nobody is called.
    // aBypassCache non-zero ignores a cached answer. aThreadListener needs an event queue (else the observer is
    // never called). An observer that goes away first calls CancelResolve; an answer already posted to its
    // thread is then dropped.
    int AsyncResolve(CKwDnsRecord*& aRecord, const CKwString& aHostName, IKwObserver* aObserver = NULL,
                     int aBypassCache = 0, CKwThread* aThreadListener = NULL);
    // Removes aObserver's waiting entry: 0; 10011 when it has none.
    int CancelResolve(IKwObserver* aObserver);
    // Blocking look-up: 0 with the record (one reference), else 20007 (the name is cached as failed).
    int SyncResolve(CKwDnsRecord*& aRecord, const CKwString& aHostName, int aBypassCache = 0);
    // Drops the name's cached answer and starts a new look-up without observers: 10010, or 10001.
    int RefreshHost(const CKwString& aHostName);
    // This machine's own addresses (SyncResolve of its host name); 10001 when the host name cannot be read.
    int GetLocalIps(CKwDnsRecord*& aRecord);
    // Drops all observers, pending and cached records: 0. Does nothing in thread mode.
    int Shutdown();
    // Destroys the notification window; called by the network thread when its loop ends.
    void DestroyDnsWindow();

    BOOL IsThreadMode() const { return m_bThreadMode; }

    // Event: in window mode it creates the window on the network thread; in thread mode it resolves the pending
    // records on the worker.
    int OnEventFire() override;
    // The manager is never deleted as an event.
    void OnDestorySelf() override {}
    // Cache expiry, every 3 seconds on the thread that made the manager.
    void OnTimer(CKwTimerWrapper* aId) override;

    static LRESULT CALLBACK DnsEventWndProc(HWND aHwnd, UINT aMsg, WPARAM aWParam, LPARAM aLParam);

    ~CKwDnsManager() override;

private:
    friend class CKwSingletonT<CKwDnsManager>;
    CKwDnsManager();
    CKwDnsManager(const CKwDnsManager&) = delete;
    CKwDnsManager& operator=(const CKwDnsManager&) = delete;

    // One waiting party; a copy carrying the result is posted to the party's thread.
    class CObserverBuffer : public IKwEvent
    {
    public:
        CObserverBuffer(CKwDnsManager* aManager, IKwObserver* aObserver, CKwThread* aThread, int aResult,
                        const CKwString& aHostName)
            : m_pManager(aManager), m_pObserver(aObserver), m_pThread(aThread), m_nResult(aResult),
              m_strHostName(aHostName)
        {}
        // On the observer's thread: calls it unless it cancelled meanwhile.
        int OnEventFire() override;

        CKwDnsManager* m_pManager;
        IKwObserver* m_pObserver;
        CKwThread* m_pThread;
        int m_nResult;
        CKwString m_strHostName;
    };
    typedef std::list<CObserverBuffer> ObserversType;
    typedef std::map<CKwString, CKwDnsRecord*> CacheRecordsType;
    typedef std::list<CKwDnsRecord*> PendingRecordsType;

    enum WindowState
    {
        WINDOW_NONE = 0, // thread mode, or not asked for yet
        WINDOW_POSTED = 1, // creation posted to the network thread; look-ups wait for it
        WINDOW_READY = 2,
        WINDOW_FAILED = 3
    };

    int CreateDnsWindow();
    int FindInCache_l(CKwDnsRecord*& aRecord, const CKwString& aHostName);
    int StartLookup_l(const CKwString& aHostName);
    int BeginResolve_l(CKwDnsRecord* aRecord);
    int DoAsyncHostByName_l(CKwDnsRecord* aRecord);
    int DoGetHostByName_l(CKwDnsRecord* aRecord);
    static int CopyHostent_i(char* aArea, size_t aAreaLen, const hostent* aSource);
    int TryAddObserver_l(IKwObserver* aObserver, CKwThread* aThreadListener, const CKwString& aHostName);
    // aPostAll: every observer is called through its thread's queue, never inside the current call.
    void Resolved_l(CKwDnsRecord* aRecord, int aError, BOOL aCallback, BOOL aPostAll = FALSE);
    void DoCallback_l(int aError, const CKwString& aHostName, BOOL aPostAll);
    int SpawnDnsThread_l();
    // Window mode: starts the first pending record unless it is already resolving; a start that fails is
    // recorded (with callbacks) and the next one tried.
    void StartPending_l();
    void ResolvePendingInThread();

    CacheRecordsType m_CacheRecords;
    PendingRecordsType m_PendingRecords;
    ObserversType m_Observers;
    CKwMutexThread m_Mutex;
    HWND m_hwndDsnWindow;
    WindowState m_WindowState;
    BOOL m_bThreadMode;
    CKwThread* m_pThreadDNS;
    CKwThread* m_pThreadNetwork;
    CKwTimerWrapper m_TimerExpired;
};
