/*
 * Resolves host names to IPv4 addresses, shares the answers in a short-lived cache and tells
 * waiting observers. A look-up goes from the pending list (StartLookup_l, BeginResolve_l) through
 * a system call to Resolved_l, which moves the record to the cache and informs the observers.
 * Normally a window on the network thread receives the answers and StartPending_l starts the next
 * request; in thread mode a worker drains the list with blocking calls. Lists, cache and window
 * state are guarded by m_Mutex. Methods ending in _l expect it held, but Resolved_l and
 * DoGetHostByName_l may give it up for a while.
 */
#include "KwDnsManager.h"

#include <cstring>
#include <new>
#include <vector>

#include "KwConfigInitFile.h"
#include "KwLog.h"
#include "KwPlatformModules.h"
#include "KwPlatformTypes.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwThreadReactor.h"
#include "KwUtilTemplates.h"

namespace {

const char* const kDnsWindowClass = "KwWin32DNSNotification";
const char* const kDnsTopic = "DnsManager";
// The network library's code for a failed blocking look-up; the framework does not include its header.
constexpr int kNetworkConnectError = 20007;
// OnTimer compares this with the time since the answer: an age of exactly 3000 stays, 3001 goes.
constexpr int64_t kCacheLifeMsec = 3000;
// Names from outside (servers, proxies) must not grow the queue of look-ups without bound.
constexpr size_t kDefaultPendingMax = 256;

// A look-up was refused; logged once until one is taken again (under the manager's mutex).
bool g_bPendingFull = false;

// An absent, unreadable, zero or negative setting gives 256, so the limit cannot be switched off.
// The settings file is read on each call, so a changed value takes effect with the next look-up
// that asks.
size_t PendingMax()
{
    int n = ::get_int_param("NETWORK", "DNS_PENDING_MAX");
    return n > 0 ? (size_t)n : kDefaultPendingMax;
}

} // namespace

// ---- CKwDnsRecord -------------------------------------------------------------------------------------------

CKwDnsRecord::CKwDnsRecord(const CKwString& aHostName, BOOL aThreadMode)
    : m_strHostName(aHostName), m_State(STATE_IDLE), m_tvTime(CKwTimeValue::GetMonotonicTime()), m_hAsyncRequest(NULL),
      m_bThreadMode(aThreadMode)
{
    std::memset(m_HostEntry, 0, sizeof(m_HostEntry));
}

// A request still running would write its answer into m_HostEntry after the memory is gone, so it
// has to be cancelled here. Blocking look-ups leave no handle and need nothing.
CKwDnsRecord::~CKwDnsRecord()
{
    if (m_State == STATE_RESOLVING && !m_bThreadMode && m_hAsyncRequest) {
        // After the cancel nothing writes into m_HostEntry any more; an answer already given is ignored.
        WSACancelAsyncRequest(m_hAsyncRequest);
        m_hAsyncRequest = NULL;
    }
}

// The entry and the data it points to lie inside the record, so the pointer is good only while the
// caller holds a reference on it.
const hostent* CKwDnsRecord::GetHostEntry() const
{
    if (m_State != STATE_RESOLVED)
        return NULL;
    return reinterpret_cast<const hostent*>(m_HostEntry);
}

DWORD CKwDnsRecord::GetFirstIpAddr() const
{
    const hostent* pEntry = GetHostEntry();
    if (!pEntry || !pEntry->h_addr_list || !pEntry->h_addr_list[0] || pEntry->h_length != 4)
        return INADDR_NONE;
    DWORD dwAddr;
    std::memcpy(&dwAddr, pEntry->h_addr_list[0], sizeof(dwAddr));
    return dwAddr;
}

// ---- CKwDnsManager ------------------------------------------------------------------------------------------

CKwDnsManager* CKwDnsManager::Instance()
{
    return CKwSingletonT<CKwDnsManager>::Instance();
}

// Chooses between the window and the worker thread, then has the window made on the network
// thread, because the system delivers a window's messages to the thread that created it. The
// worker thread is not started here but by the first look-up that needs it.
CKwDnsManager::CKwDnsManager()
    : m_hwndDsnWindow(NULL), m_WindowState(WINDOW_NONE), m_bThreadMode(FALSE), m_pThreadDNS(NULL),
      m_pThreadNetwork(NULL)
{
    CKwThreadManager* pThreadManager = CKwThreadManager::Instance();
    if (pThreadManager)
        m_pThreadNetwork = pThreadManager->GetThread(CKwThreadManager::TT_NETWORK);

    OSVERSIONINFOEXA verEx;
    std::memset(&verEx, 0, sizeof(verEx));
    verEx.dwOSVersionInfoSize = sizeof(verEx);
    DWORD dwPlatform = 0, dwMajor = 0, dwMinor = 0;
    BOOL bGotVersion = FALSE;
    // The extended structure is tried first; a system that knows only the short one refuses its
    // size, so the second call asks again with that. If both fail, m_bThreadMode stays FALSE and
    // the window is used.
    if (GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&verEx))) {
        dwPlatform = verEx.dwPlatformId;
        dwMajor = verEx.dwMajorVersion;
        dwMinor = verEx.dwMinorVersion;
        bGotVersion = TRUE;
    } else {
        KW_WARNING_TRACE_THIS("CKwDnsManager::CKwDnsManager() GetVersionEx failed, err = " << (DWORD)GetLastError());
        OSVERSIONINFOA ver;
        std::memset(&ver, 0, sizeof(ver));
        ver.dwOSVersionInfoSize = sizeof(ver);
        if (GetVersionExA(&ver)) {
            dwPlatform = ver.dwPlatformId;
            dwMajor = ver.dwMajorVersion;
            dwMinor = ver.dwMinorVersion;
            bGotVersion = TRUE;
        } else {
            KW_WARNING_TRACE_THIS(
                "CKwDnsManager::CKwDnsManager() GetVersionEx failed, err = " << (DWORD)GetLastError());
        }
    }
    if (bGotVersion && dwPlatform == VER_PLATFORM_WIN32_WINDOWS && dwMajor == 4 && dwMinor <= 10) {
        KW_INFO_TRACE_THIS("CKwDnsManager::CKwDnsManager() is win98 or lower!");
        m_bThreadMode = TRUE;
    }

    if (!m_bThreadMode) {
        if (CKwThreadManager::IsEqualCurrentThread(CKwThreadManager::TT_NETWORK)) {
            CKwMutexGuard guard(m_Mutex);
            CreateDnsWindow();
        } else {
            // Posted, not sent: the constructor runs under the process-wide singleton mutex, and waiting here for
            // the network thread would deadlock as soon as that thread needs any other singleton. Look-ups asked
            // for before the window exists wait in the pending list and start when it is made.
            IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
            {
                CKwMutexGuard guard(m_Mutex);
                // Set before the post: the network thread may make the window at once, and a later
                // store would turn WINDOW_READY back into WINDOW_POSTED and leave the look-ups
                // waiting.
                m_WindowState = WINDOW_POSTED;
            }
            int rv = pQueue ? pQueue->PostEvent(this) : KW_ERROR_NULL_POINTER;
            if (KW_FAILED(rv)) {
                KW_ERROR_TRACE_THIS("CKwDnsManager::CKwDnsManager, can't post window creation to the network "
                                    "thread. rv="
                                    << rv);
                CKwMutexGuard guard(m_Mutex);
                // From here on a look-up fails for want of a window instead of waiting for one
                // that will not be made.
                m_WindowState = WINDOW_FAILED;
            }
        }
    }

    KW_INFO_TRACE("CKwDnsManager::CKwDnsManager"
                  << " this=" << (const void*)this);

    int rv = m_TimerExpired.Schedule(this, CKwTimeValue(3), 0);
    if (KW_FAILED(rv))
        KW_WARNING_TRACE_THIS("CKwDnsManager::CKwDnsManager, no cache expiry on this thread. rv=" << rv);
}

CKwDnsManager::~CKwDnsManager()
{
    KW_INFO_TRACE_THIS("CKwDnsManager::~CKwDnsManager");
    Shutdown();
    m_TimerExpired.Cancel();

    CKwMutexGuard guard(m_Mutex);
    // Thread mode keeps its lists through Shutdown; the worker has stopped by now.
    m_Observers.clear();
    for (CKwDnsRecord* pRecord : m_PendingRecords)
        pRecord->ReleaseReference();
    m_PendingRecords.clear();
    for (auto& entry : m_CacheRecords)
        entry.second->ReleaseReference();
    m_CacheRecords.clear();
    if (m_hwndDsnWindow) {
        // The network thread did not destroy the window: make its procedure ignore this object from now on.
        SetWindowLongPtrA(m_hwndDsnWindow, 0, 0);
        m_hwndDsnWindow = NULL;
    }
}

// The manager is its own event, with two meanings. In thread mode it runs on the worker and drains
// the pending list; otherwise it runs on the network thread and makes the window. The thread-mode
// branch takes no lock here because ResolvePendingInThread takes it itself.
int CKwDnsManager::OnEventFire()
{
    if (m_bThreadMode) {
        ResolvePendingInThread();
        return KW_OK;
    }
    CKwMutexGuard guard(m_Mutex);
    if (m_hwndDsnWindow)
        return KW_OK;
    int rv = CreateDnsWindow();
    // Start (or, without a window, fail) what was asked for before.
    StartPending_l();
    return rv;
}

// Expects m_Mutex held and must run on the network thread. When a system call fails the state
// becomes WINDOW_FAILED, which lets StartPending_l run and fail the waiting look-ups rather than
// leave them queued.
int CKwDnsManager::CreateDnsWindow()
{
    KW_ASSERTE_RETURN(!m_hwndDsnWindow, KW_ERROR_ALREADY_INITIALIZED);

    HINSTANCE hInstance = (HINSTANCE)GetModuleHandleA(NULL);
    WNDCLASSA wc;
    // The class stays registered for the process, and registering the same name again would fail,
    // so an existing one is reused. Its extra bytes hold the manager's pointer at offset 0, where
    // DnsEventWndProc reads it.
    if (!GetClassInfoA(hInstance, kDnsWindowClass, &wc)) {
        std::memset(&wc, 0, sizeof(wc));
        wc.lpfnWndProc = DnsEventWndProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = hInstance;
        wc.lpszClassName = kDnsWindowClass;
        if (!RegisterClassA(&wc)) {
            KW_ERROR_TRACE_THIS(
                "CKwDnsManager::CreateDnsWindow, RegisterClass() failed! err=" << (DWORD)GetLastError());
            m_WindowState = WINDOW_FAILED;
            return KW_ERROR_UNEXPECTED;
        }
    }

    HWND hwnd = CreateWindowA(kDnsWindowClass, NULL, 0, 0, 0, 0, 0, NULL, NULL, hInstance, NULL);
    if (!hwnd) {
        KW_ERROR_TRACE_THIS("CKwDnsManager::CreateDnsWindow, CreateWindow() failed! err=" << (DWORD)GetLastError());
        m_WindowState = WINDOW_FAILED;
        return KW_ERROR_UNEXPECTED;
    }
    // SetWindowLongPtr returns the previous value, which is 0 for a new window even on success.
    // Only an error code set after this reset tells a failure apart.
    SetLastError(0);
    if (SetWindowLongPtrA(hwnd, 0, (LONG_PTR)this) == 0 && GetLastError() != 0) {
        KW_ERROR_TRACE_THIS("CKwDnsManager::CreateDnsWindow, SetWindowLong() failed! err=" << (DWORD)GetLastError());
        DestroyWindow(hwnd);
        m_WindowState = WINDOW_FAILED;
        return KW_ERROR_UNEXPECTED;
    }
    m_hwndDsnWindow = hwnd;
    m_WindowState = WINDOW_READY;

    CKwThreadReactor* pNetwork = dynamic_cast<CKwThreadReactor*>(m_pThreadNetwork);
    if (pNetwork)
        pNetwork->SetDnsManager(this);
    return KW_OK;
}

void CKwDnsManager::DestroyDnsWindow()
{
    CKwMutexGuard guard(m_Mutex);
    if (!m_hwndDsnWindow)
        return;
    // The pointer is cleared first, so an answer that still reaches the window procedure returns
    // without touching this object. DestroyWindow works only on the thread that created the
    // window.
    SetWindowLongPtrA(m_hwndDsnWindow, 0, 0);
    DestroyWindow(m_hwndDsnWindow);
    m_hwndDsnWindow = NULL;
    // No window any more: later look-ups fail at once instead of waiting for an answer that cannot come.
    m_WindowState = WINDOW_FAILED;
    KW_INFO_TRACE_THIS("CKwDnsManager::DestroyDnsWindow");
}

// KW_OK gives aRecord a reference that the caller must release, and the observer is not called.
// KW_ERROR_WOULD_BLOCK leaves aRecord untouched and the answer comes through the observer. With
// any other result the observer was not registered. A cached failure does not end the call: it
// starts a new look-up.
int CKwDnsManager::AsyncResolve(CKwDnsRecord*& aRecord, const CKwString& aHostName, IKwObserver* aObserver,
                                int aBypassCache, CKwThread* aThreadListener)
{
    KW_INFO_TRACE_THIS("CKwDnsManager::AsyncResolve, aHostName="
                       << aHostName << " aObserver=" << (const void*)aObserver << " aBypassCache=" << aBypassCache
                       << " aThreadListener=" << (const void*)aThreadListener);
    CKwMutexGuard guard(m_Mutex);

    if (!aBypassCache) {
        CKwDnsRecord* pCached = NULL;
        if (FindInCache_l(pCached, aHostName) == KW_OK) {
            aRecord = pCached;
            return KW_OK;
        }
    }

    int rv = StartLookup_l(aHostName);
    if (rv != KW_OK)
        return rv;
    // Added under the same lock that started the look-up, so the answer cannot be handled before
    // the observer is on the list. Without an observer the look-up still runs and fills the cache.
    TryAddObserver_l(aObserver, aThreadListener, aHostName);
    return KW_ERROR_WOULD_BLOCK;
}

// Besides serving callers, this is how a delivery claims its observer: whoever removes the entry
// may make the call, so an answer and a cancel cannot both win. One match is enough because
// TryAddObserver_l refuses an observer that is already listed.
int CKwDnsManager::CancelResolve(IKwObserver* aObserver)
{
    CKwMutexGuard guard(m_Mutex);
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it) {
        if (it->m_pObserver == aObserver) {
            m_Observers.erase(it);
            return KW_OK;
        }
    }
    return KW_ERROR_NOT_FOUND;
}

// Blocks the calling thread for the whole look-up, with m_Mutex released meanwhile. On KW_OK the
// caller owns a reference on aRecord; on failure aRecord is left as it was.
int CKwDnsManager::SyncResolve(CKwDnsRecord*& aRecord, const CKwString& aHostName, int aBypassCache)
{
    KW_INFO_TRACE_THIS("CKwDnsManager::SyncResolve, aHostName=" << aHostName << " aBypassCache=" << aBypassCache);
    CKwMutexGuard guard(m_Mutex);

    if (!aBypassCache) {
        CKwDnsRecord* pCached = NULL;
        if (FindInCache_l(pCached, aHostName) == KW_OK) {
            aRecord = pCached;
            return KW_OK;
        }
    }

    CKwDnsRecord* pRecord = NULL; // holds our reference
    for (auto it = m_PendingRecords.begin(); it != m_PendingRecords.end(); ++it) {
        if ((*it)->m_strHostName == aHostName) {
            KW_WARNING_TRACE_THIS("CKwDnsManager::SyncResolve, remove pending for hostname=" << aHostName);
            pRecord = *it; // the list's reference becomes ours
            m_PendingRecords.erase(it);
            break;
        }
    }
    if (pRecord) {
        if (pRecord->m_hAsyncRequest) {
            // Its asynchronous look-up must not write into the area the blocking one fills; an answer already on
            // its way no longer matches any record and is dropped.
            WSACancelAsyncRequest(pRecord->m_hAsyncRequest);
            pRecord->m_hAsyncRequest = NULL;
        }
    } else {
        pRecord = new (std::nothrow) CKwDnsRecord(aHostName, m_bThreadMode);
        KW_ASSERTE_RETURN(pRecord, kNetworkConnectError);
        pRecord->AddReference();
    }
    // Two references are now held, ours and the pending list's. Resolved_l adds one for the cache
    // and drops the list's; ours then goes to the caller on success or is released below on
    // failure.
    pRecord->AddReference();
    // While it is listed, an asynchronous request for the same name joins this look-up instead of
    // starting another. At the front and marked as resolving, it also keeps StartPending_l from
    // starting a request behind it.
    m_PendingRecords.push_front(pRecord);

    int nError = DoGetHostByName_l(pRecord);
    // Observers that joined this name (before or during the blocking look-up) are told too; always through
    // their queues, so none of them is called inside this call.
    Resolved_l(pRecord, nError, TRUE, TRUE);
    // This call may have cancelled the request that was running, or held the front while others
    // queued up. No window message would then start the next one, so it is started here.
    StartPending_l();

    if (nError == 0) {
        aRecord = pRecord;
        return KW_OK;
    }
    pRecord->ReleaseReference();
    return kNetworkConnectError;
}

int CKwDnsManager::RefreshHost(const CKwString& aHostName)
{
    KW_INFO_TRACE_THIS("CKwDnsManager::RefreshHost, aHostName=" << aHostName);
    CKwMutexGuard guard(m_Mutex);

    auto it = m_CacheRecords.find(aHostName);
    if (it != m_CacheRecords.end()) {
        // A fresh record rather than the cached one set back to idle: holders of the cached record may still be
        // reading its addresses while the new answer is written.
        it->second->ReleaseReference();
        m_CacheRecords.erase(it);
    }
    // No observer is registered: the new answer just goes to the cache, and an AsyncResolve for
    // the name joins the look-up while it is pending. Success is reported as KW_ERROR_WOULD_BLOCK,
    // since there is no answer yet.
    int rv = StartLookup_l(aHostName);
    return rv == KW_OK ? KW_ERROR_WOULD_BLOCK : rv;
}

int CKwDnsManager::GetLocalIps(CKwDnsRecord*& aRecord)
{
    char szHostName[512 + 1];
    std::memset(szHostName, 0, sizeof(szHostName));
    if (gethostname(szHostName, 512) != 0) {
        KW_ERROR_TRACE_THIS("CKwDnsManager::GetLocalIps, gethostname() failed! err=" << WSAGetLastError());
        return KW_ERROR_FAILURE;
    }
    szHostName[512] = '\0';
    return SyncResolve(aRecord, CKwString(szHostName), 0);
}

// Observers are dropped without a call. An answer already posted to one finds it missing from the
// list and does nothing. Records that a caller still holds stay valid through the caller's own
// reference.
int CKwDnsManager::Shutdown()
{
    if (m_bThreadMode)
        return KW_OK;
    CKwMutexGuard guard(m_Mutex);
    m_Observers.clear();
    for (CKwDnsRecord* pRecord : m_PendingRecords)
        pRecord->ReleaseReference();
    m_PendingRecords.clear();
    for (auto& entry : m_CacheRecords)
        entry.second->ReleaseReference();
    m_CacheRecords.clear();
    return KW_OK;
}

void CKwDnsManager::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    CKwMutexGuard guard(m_Mutex);
    if (m_CacheRecords.empty())
        return;
    int64_t llNow = CKwTimeValue::GetMonotonicTime().GetTotalInMsec();
    for (auto it = m_CacheRecords.begin(); it != m_CacheRecords.end();) {
        CKwDnsRecord* pRecord = it->second;
        // The age counts from m_tvTime, which Resolved_l sets again when the answer arrives, so a
        // slow look-up does not shorten the life of its result. Failures expire by the same rule.
        BOOL bDone = pRecord->m_State == CKwDnsRecord::STATE_RESOLVED || pRecord->m_State == CKwDnsRecord::STATE_FAILED;
        if (bDone && llNow - pRecord->m_tvTime.GetTotalInMsec() > kCacheLifeMsec) {
            pRecord->ReleaseReference();
            it = m_CacheRecords.erase(it);
        } else {
            ++it;
        }
    }
}

// Adds a reference for the caller only when it returns KW_OK. The age is not looked at here; a
// record is served until OnTimer, RefreshHost or a newer answer removes it.
int CKwDnsManager::FindInCache_l(CKwDnsRecord*& aRecord, const CKwString& aHostName)
{
    auto it = m_CacheRecords.find(aHostName);
    if (it == m_CacheRecords.end())
        return KW_ERROR_NOT_FOUND;
    CKwDnsRecord* pRecord = it->second;
    switch (pRecord->m_State) {
    case CKwDnsRecord::STATE_RESOLVED:
        pRecord->AddReference();
        aRecord = pRecord;
        return KW_OK;
    case CKwDnsRecord::STATE_FAILED:
        return kNetworkConnectError;
    default:
        KW_ERROR_TRACE_THIS("CKwDnsManager::FindInCache_l, error state in m_CacheRecords aHostName="
                            << aHostName << " aRecord=" << (const void*)pRecord << " state=" << pRecord->m_State);
        return KW_ERROR_UNEXPECTED;
    }
}

// A new record for the name, queued for look-up or joined to a pending one of the same name (the list then holds
// it). A look-up that cannot start is reported as failed and cached. Called under the lock.
// 10009 (nothing cached, nobody called) when other names already fill the queue of waiting look-ups (setting
// NETWORK DNS_PENDING_MAX); a name already waiting always joins its look-up.
int CKwDnsManager::StartLookup_l(const CKwString& aHostName)
{
    BOOL bPending = FALSE;
    for (CKwDnsRecord* pPending : m_PendingRecords)
        bPending = bPending || pPending->m_strHostName == aHostName;
    // With an empty queue the limit is not consulted, which also spares reading the settings file.
    // With a limit of 1 and one name waiting, a second name is refused while the first can still
    // be joined.
    if (!bPending && !m_PendingRecords.empty()) {
        const size_t nMax = PendingMax();
        if (m_PendingRecords.size() >= nMax) {
            if (!g_bPendingFull) {
                KW_WARNING_TRACE_THIS("CKwDnsManager::StartLookup_l, too many look-ups waiting, refused. max="
                                      << nMax << " aHostName=" << aHostName);
                g_bPendingFull = true;
            }
            return KW_ERROR_NOT_AVAILABLE;
        }
    }
    g_bPendingFull = false;
    CKwDnsRecord* pRecord = new (std::nothrow) CKwDnsRecord(aHostName, m_bThreadMode);
    KW_ASSERTE_RETURN(pRecord, KW_ERROR_FAILURE);
    pRecord->AddReference();
    // BeginResolve_l may already have put the record on the pending list when it fails; Resolved_l
    // takes it off again and caches the failure. Observers are not called for it, because the
    // caller gets the error directly.
    int rv = BeginResolve_l(pRecord);
    if (rv != KW_OK)
        Resolved_l(pRecord, rv, FALSE);
    pRecord->ReleaseReference();
    return rv == KW_OK ? KW_OK : KW_ERROR_FAILURE;
}

// Returns 0 when the look-up has started, is queued or has joined one of the same name; any other
// value means it could not start. A record that joins is not listed, so it vanishes when
// StartLookup_l releases it.
int CKwDnsManager::BeginResolve_l(CKwDnsRecord* aRecord)
{
    KW_ASSERTE_RETURN(aRecord, -999);

    for (CKwDnsRecord* pPending : m_PendingRecords) {
        if (pPending->m_strHostName == aRecord->m_strHostName)
            return KW_OK; // its caller waits for the pending one
    }
    BOOL bWasEmpty = m_PendingRecords.empty();
    aRecord->AddReference();
    m_PendingRecords.push_back(aRecord);

    if (m_bThreadMode) {
        if (!m_pThreadDNS && KW_FAILED(SpawnDnsThread_l()))
            return -1;
        // One event is posted for each queued record, but the first to run may drain the whole
        // list; the later ones then find it empty and return.
        IKwEventQueue* pQueue = m_pThreadDNS->GetEventQueue();
        if (!pQueue || KW_FAILED(pQueue->PostEvent(this)))
            return -1;
        return KW_OK;
    }

    if (!bWasEmpty)
        return KW_OK; // starts when the ones before it are done
    if (m_WindowState == WINDOW_POSTED)
        return KW_OK; // starts when the window is made
    return DoAsyncHostByName_l(aRecord);
}

// The system writes the answer straight into the record's own area, so the record must outlive the
// request; the pending list's reference sees to that. On failure the record stays listed, and the
// caller must pass it to Resolved_l.
int CKwDnsManager::DoAsyncHostByName_l(CKwDnsRecord* aRecord)
{
    aRecord->m_State = CKwDnsRecord::STATE_RESOLVING;
    KW_ASSERTE_RETURN(m_hwndDsnWindow, KW_ERROR_NOT_INITIALIZED);

    HANDLE hRequest = WSAAsyncGetHostByName(m_hwndDsnWindow, WM_KW_DNS_NOTIFY, aRecord->m_strHostName.c_str(),
                                            aRecord->m_HostEntry, (int)sizeof(aRecord->m_HostEntry));
    if (!hRequest) {
        int nError = WSAGetLastError();
        KW_ERROR_TRACE_THIS("CKwDnsManager::DoAsyncHostByName_l, WSAAsyncGetHostByName() failed. err=" << nError);
        return nError ? nError : KW_ERROR_FAILURE;
    }
    // The answer cannot overtake this: its window procedure needs the mutex we hold.
    aRecord->m_hAsyncRequest = hRequest;
    return KW_OK;
}

// Gives m_Mutex up during the system call, which can take long. The caller must hold its own
// reference on the record and must treat iterators and conclusions about the lists as stale
// afterwards. Returns 0 or a socket error, and leaves setting the final state to Resolved_l.
int CKwDnsManager::DoGetHostByName_l(CKwDnsRecord* aRecord)
{
    aRecord->m_State = CKwDnsRecord::STATE_RESOLVING;
    std::memset(aRecord->m_HostEntry, 0, sizeof(aRecord->m_HostEntry));
    CKwString strHostName = aRecord->m_strHostName;

    m_Mutex.UnLock();
    hostent* pEntry = gethostbyname(strHostName.c_str());
    int nError = 0;
    if (!pEntry) {
        nError = WSAGetLastError();
        if (nError == 0)
            nError = WSAEADDRNOTAVAIL;
    }
    m_Mutex.Lock();

    // The look-up's result lives in this thread's own area until its next call: copy it now, under the mutex.
    if (pEntry)
        nError = CopyHostent_i(aRecord->m_HostEntry, sizeof(aRecord->m_HostEntry), pEntry);
    if (nError != 0) {
        KW_ERROR_TRACE_THIS("CKwDnsManager::DoGetHostByName_l, gethostbyname() failed. host=" << strHostName
                                                                                              << " err=" << nError);
    }
    return nError;
}

// Makes a self-contained copy: every pointer in the result leads into aArea, so it stays good
// after the system reuses its own buffer. Returns WSANO_DATA when there is no IPv4 address and
// WSAENOBUFS when not even the name and one address fit.
int CKwDnsManager::CopyHostent_i(char* aArea, size_t aAreaLen, const hostent* aSource)
{
    if (!aSource || aSource->h_addrtype != AF_INET || aSource->h_length != 4 || !aSource->h_addr_list ||
        !aSource->h_addr_list[0])
        return WSANO_DATA;

    const size_t nPtr = sizeof(char*);
    const char* pName = aSource->h_name ? aSource->h_name : "";
    const size_t nNameLen = std::strlen(pName) + 1;

    // What must fit: the entry, both list terminators, the name and one address. Then, while they fit, the
    // further addresses (what users read), then the aliases; the rest is dropped.
    size_t nNeed = sizeof(hostent) + 2 * nPtr + nNameLen + nPtr + 4;
    if (nNeed > aAreaLen)
        return WSAENOBUFS;
    size_t nAddrs = 1;
    BOOL bTruncated = FALSE;
    for (; aSource->h_addr_list[nAddrs]; ++nAddrs) {
        if (nNeed + nPtr + 4 > aAreaLen) {
            bTruncated = TRUE;
            break;
        }
        nNeed += nPtr + 4;
    }
    size_t nAliases = 0;
    for (; aSource->h_aliases && aSource->h_aliases[nAliases]; ++nAliases) {
        size_t nLen = std::strlen(aSource->h_aliases[nAliases]) + 1;
        if (nNeed + nPtr + nLen > aAreaLen) {
            bTruncated = TRUE;
            break;
        }
        nNeed += nPtr + nLen;
    }
    if (bTruncated) {
        KW_WARNING_TRACE("CKwDnsManager::CopyHostent_i, host entry cut to fit. host="
                         << pName << " addresses=" << (unsigned)nAddrs << " aliases=" << (unsigned)nAliases);
    }

    // Layout: entry, alias pointers, address pointers, addresses, name, alias texts.
    std::memset(aArea, 0, aAreaLen);
    hostent* pEntry = reinterpret_cast<hostent*>(aArea);
    // With those sizes, two addresses and the alias "www", the alias pointers start at 32, the
    // address pointers at 48, the addresses at 72, the name at 80 and the alias text at 90. The
    // end at 94 equals nNeed. The pointer lists come first so that they stay aligned; the texts
    // need no alignment.
    char** ppAliases = reinterpret_cast<char**>(aArea + sizeof(hostent));
    char** ppAddrs = ppAliases + nAliases + 1;
    char* pAddrBytes = reinterpret_cast<char*>(ppAddrs + nAddrs + 1);
    char* pText = pAddrBytes + 4 * nAddrs;

    pEntry->h_addrtype = AF_INET;
    pEntry->h_length = 4;
    pEntry->h_aliases = ppAliases;
    pEntry->h_addr_list = ppAddrs;
    for (size_t i = 0; i < nAddrs; ++i) {
        std::memcpy(pAddrBytes + 4 * i, aSource->h_addr_list[i], 4);
        ppAddrs[i] = pAddrBytes + 4 * i;
    }
    ppAddrs[nAddrs] = NULL;
    std::memcpy(pText, pName, nNameLen);
    pEntry->h_name = pText;
    pText += nNameLen;
    for (size_t i = 0; i < nAliases; ++i) {
        size_t nLen = std::strlen(aSource->h_aliases[i]) + 1;
        std::memcpy(pText, aSource->h_aliases[i], nLen);
        ppAliases[i] = pText;
        pText += nLen;
    }
    ppAliases[nAliases] = NULL;
    KW_ASSERTE((size_t)(pText - aArea) <= aAreaLen);
    return 0;
}

// An observer can wait for one name at a time: a second request from it, even for another name,
// returns KW_ERROR_FOUND and leaves the first entry as it is. Without a given thread, the answer
// is delivered on the calling one.
int CKwDnsManager::TryAddObserver_l(IKwObserver* aObserver, CKwThread* aThreadListener, const CKwString& aHostName)
{
    if (!aObserver)
        return KW_ERROR_INVALID_ARG;
    if (!aThreadListener) {
        CKwThreadManager* pThreadManager = CKwThreadManager::Instance();
        aThreadListener = pThreadManager ? pThreadManager->GetThread(CKwThreadManager::TT_CURRENT) : NULL;
        if (!aThreadListener)
            KW_WARNING_TRACE_THIS("CKwDnsManager::TryAddObserver_l, not a framework thread: the observer cannot be "
                                  "called back. aObserver="
                                  << (const void*)aObserver);
    }
    for (const CObserverBuffer& entry : m_Observers) {
        if (entry.m_pObserver == aObserver) {
            KW_WARNING_TRACE_THIS("CKwDnsManager::TryAddObserver_l, observer already exist. aObserver="
                                  << (const void*)aObserver << " aThreadListener=" << (const void*)aThreadListener);
            return KW_ERROR_FOUND;
        }
    }
    // The 0 is only a placeholder result. DoCallback_l passes the real one directly or puts it
    // into a separate event.
    m_Observers.emplace_back(this, aObserver, aThreadListener, 0, aHostName);
    return KW_OK;
}

// Ends a look-up, successful or not: sets the final state, replaces the cached record of that name
// and takes this one off the pending list. With aCallback it may release m_Mutex, so the caller
// must read the lists afresh afterwards and needs its own reference to go on using aRecord.
void CKwDnsManager::Resolved_l(CKwDnsRecord* aRecord, int aError, BOOL aCallback, BOOL aPostAll)
{
    KW_INFO_TRACE_THIS("CKwDnsManager::Resolved_l, pRecord=" << (const void*)aRecord << " hostname="
                                                             << aRecord->m_strHostName << " aError=" << aError);
    aRecord->m_State = aError != 0 ? CKwDnsRecord::STATE_FAILED : CKwDnsRecord::STATE_RESOLVED;
    aRecord->m_tvTime = CKwTimeValue::GetMonotonicTime();
    CKwString strHostName = aRecord->m_strHostName;

    // The cache's reference first, so dropping the pending one below never deletes the record.
    aRecord->AddReference();
    auto it = m_CacheRecords.find(strHostName);
    if (it != m_CacheRecords.end()) {
        it->second->ReleaseReference();
        it->second = aRecord;
    } else {
        m_CacheRecords[strHostName] = aRecord;
    }

    BOOL bFound = FALSE;
    for (auto itPending = m_PendingRecords.begin(); itPending != m_PendingRecords.end(); ++itPending) {
        if (*itPending == aRecord) {
            m_PendingRecords.erase(itPending);
            aRecord->ReleaseReference();
            bFound = TRUE;
            break;
        }
    }
    if (!bFound) {
        KW_ERROR_TRACE_THIS("CKwDnsManager::Resolved_l, can't find pending. maybe it's removed due to Sync and "
                            "Aysnc resolve the same hostname. hsotname"
                            << strHostName);
    }

    if (aCallback)
        DoCallback_l(aError, strHostName, aPostAll);
}

void CKwDnsManager::DoCallback_l(int aError, const CKwString& aHostName, BOOL aPostAll)
{
    if (m_Observers.empty())
        return;
    // Works on a copy because the list may change while the mutex is free. The mutex is released
    // so that an observer can call AsyncResolve or CancelResolve from inside OnObserve.
    ObserversType observers = m_Observers;
    CKwString strHostName = aHostName;
    m_Mutex.UnLock();

    for (const CObserverBuffer& entry : observers) {
        if (entry.m_strHostName != strHostName)
            continue;
        // An observer of the current thread is called directly unless aPostAll asks for the queue.
        // For the others the entry stays on the list until the posted event runs, so they can
        // still cancel.
        if (!aPostAll && entry.m_pThread && CKwThreadManager::IsEqualCurrentThread(entry.m_pThread->GetThreadId())) {
            if (CancelResolve(entry.m_pObserver) == KW_OK) {
                int nResult = aError;
                entry.m_pObserver->OnObserve(kDnsTopic, &nResult);
            }
            continue;
        }
        IKwEventQueue* pQueue = entry.m_pThread ? entry.m_pThread->GetEventQueue() : NULL;
        if (!pQueue)
            continue;
        CObserverBuffer* pEvent =
            new (std::nothrow) CObserverBuffer(this, entry.m_pObserver, entry.m_pThread, aError, strHostName);
        // A refused post destroys the event: the observer's thread has stopped and is owed nothing.
        if (pEvent)
            (void)pQueue->PostEvent(pEvent);
    }

    m_Mutex.Lock();
}

// Runs on the observer's thread. The entry is removed before the call, so the observer may
// register again from inside OnObserve.
int CKwDnsManager::CObserverBuffer::OnEventFire()
{
    // An observer that cancelled since the answer was posted is not called.
    if (m_pManager->CancelResolve(m_pObserver) == KW_OK) {
        int nResult = m_nResult;
        m_pObserver->OnObserve(kDnsTopic, &nResult);
    }
    return KW_OK;
}

int CKwDnsManager::SpawnDnsThread_l()
{
    CKwThreadManager* pThreadManager = CKwThreadManager::Instance();
    int rv = pThreadManager ? pThreadManager->CreateUserTaskThread(m_pThreadDNS, CKwThreadManager::TF_JOINABLE, FALSE)
                            : KW_ERROR_FAILURE;
    if (KW_SUCCEEDED(rv)) {
        KW_INFO_TRACE_THIS("CKwDnsManager::SpawnDnsThread_l, create DNS thread.");
    } else {
        // Left NULL so that the next look-up tries again to create the thread.
        m_pThreadDNS = NULL;
        KW_ERROR_TRACE_THIS("CKwDnsManager::SpawnDnsThread_l, create DNS thread failed!");
    }
    return rv;
}

// Starts the first waiting look-up unless one is running already. While the window is still to be
// made it does nothing; once that has failed, it fails the waiting look-ups one after another.
void CKwDnsManager::StartPending_l()
{
    if (m_bThreadMode || m_WindowState == WINDOW_POSTED || m_WindowState == WINDOW_NONE)
        return;
    while (!m_PendingRecords.empty()) {
        CKwDnsRecord* pFirst = m_PendingRecords.front();
        if (pFirst->m_State == CKwDnsRecord::STATE_RESOLVING)
            return;
        int rv = DoAsyncHostByName_l(pFirst);
        if (rv == KW_OK)
            return;
        // The failed record leaves the list here, so the loop goes on with the next one. The front
        // is read anew each round because the callbacks run without the mutex.
        Resolved_l(pFirst, rv, TRUE);
    }
}

void CKwDnsManager::ResolvePendingInThread()
{
    CKwMutexGuard guard(m_Mutex);
    while (!m_PendingRecords.empty()) {
        CKwDnsRecord* pRecord = m_PendingRecords.front();
        // Keeps the record alive while the mutex is free, both during the look-up and during the
        // callbacks, when another thread may drop it from the list or the cache.
        pRecord->AddReference();
        int nError = DoGetHostByName_l(pRecord);
        Resolved_l(pRecord, nError, TRUE);
        pRecord->ReleaseReference();
    }
}

// Runs on the thread that made the window. A zero pointer means that the manager has let go of the
// window, and the answer is dropped.
LRESULT CALLBACK CKwDnsManager::DnsEventWndProc(HWND aHwnd, UINT aMsg, WPARAM aWParam, LPARAM aLParam)
{
    if (aMsg != WM_KW_DNS_NOTIFY)
        return DefWindowProcA(aHwnd, aMsg, aWParam, aLParam);
    CKwDnsManager* pDnsManager = reinterpret_cast<CKwDnsManager*>(GetWindowLongPtrA(aHwnd, 0));
    if (!pDnsManager)
        return 0;

    CKwMutexGuard guard(pDnsManager->m_Mutex);
    KW_ASSERTE_RETURN(!pDnsManager->m_PendingRecords.empty(), 0);

    // The answer belongs to the record whose request it names, which is not always the first pending one (a
    // blocking look-up may have taken that one over).
    HANDLE hRequest = reinterpret_cast<HANDLE>(aWParam);
    CKwDnsRecord* pRecord = NULL;
    for (CKwDnsRecord* pPending : pDnsManager->m_PendingRecords) {
        if (pPending->m_hAsyncRequest && pPending->m_hAsyncRequest == hRequest) {
            pRecord = pPending;
            break;
        }
    }
    if (pRecord) {
        // The request is finished, so nothing may cancel it later by this handle. The system has
        // filled m_HostEntry by now, and the error code in aLParam is 0 on success.
        pRecord->m_hAsyncRequest = NULL;
        pDnsManager->Resolved_l(pRecord, WSAGETASYNCERROR(aLParam), TRUE);
    } else {
        KW_WARNING_TRACE(
            "CKwDnsManager::DnsEventWndProc, answer for no pending request. handle=" << (const void*)hRequest);
    }
    // Called even when no record matched, so that a stray answer cannot leave the queue standing
    // still.
    pDnsManager->StartPending_l();
    return 0;
}
