#include "KwPlatformMsgQueue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformMsgQueueInternal.h"
#include "KwPlatformThreads.h"

namespace {

// Win32 refuses posts beyond this many queued messages; so do we, so that a runaway poster shows up as a failure.
constexpr size_t kPostedLimit = 10000;
// Window extra bytes are kept in whole pointer-sized slots: records that keep a pointer at index 0 fit even when
// their class asks for 4 bytes.
constexpr int kSlot = static_cast<int>(sizeof(LONG_PTR));
constexpr uintptr_t kFirstWindowId = 0x00010010u;
constexpr uintptr_t kLastWindowId = 0x7FFFFFF0u;
constexpr UINT_PTR kFirstThreadTimerId = 0x00007FF0u;
constexpr ATOM kFirstAtom = 0xC000u;
// While sockets are watched, a wait for handles and messages looks at them at least this often (real ms).
constexpr DWORD kSocketSliceRealMs = 10;

class CKwMsgQueue;

struct CKwWndClass
{
    std::string m_Name; // lower case
    ATOM m_Atom = 0;
    WNDCLASSA m_Class{};
    std::string m_OriginalName;
    int m_Windows = 0;
};

struct CKwWindow
{
    uintptr_t m_Id = 0;
    DWORD m_ThreadId = 0;
    std::shared_ptr<CKwMsgQueue> m_Queue;
    std::shared_ptr<CKwWndClass> m_Class;
    WNDPROC m_Proc = nullptr;
    HINSTANCE m_Instance = nullptr;
    LONG_PTR m_UserData = 0;
    LONG_PTR m_CtrlId = 0;
    std::vector<unsigned char> m_Extra;
    bool m_Destroying = false;
};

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
    std::shared_ptr<CKwMsgQueue> m_Sender;
};

struct CKwTimer
{
    HWND m_Hwnd = nullptr;
    UINT_PTR m_Id = 0;
    DWORD m_Period = 0; // virtual ms
    ULONGLONG m_Due = 0;
    TIMERPROC m_Proc = nullptr;
};

class CKwMsgQueue
{
public:
    explicit CKwMsgQueue(DWORD aThreadId) : m_ThreadId(aThreadId)
    {
        m_EventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~CKwMsgQueue()
    {
        if (m_EventFd >= 0) {
            close(m_EventFd);
        }
    }
    CKwMsgQueue(const CKwMsgQueue&) = delete;
    CKwMsgQueue& operator=(const CKwMsgQueue&) = delete;

    // Called with m_Mutex held.
    void WakeLocked()
    {
        if (m_Sleeping && m_EventFd >= 0) {
            uint64_t one = 1;
            ssize_t n = write(m_EventFd, &one, sizeof one);
            (void)n;
        }
    }
    void Drain()
    {
        uint64_t value = 0;
        ssize_t n = read(m_EventFd, &value, sizeof value);
        (void)n;
    }

    const DWORD m_ThreadId;
    int m_EventFd = -1;

    std::mutex m_Mutex;
    std::deque<MSG> m_Posted;
    std::deque<std::shared_ptr<CKwSentMessage>> m_Incoming;
    std::vector<HWND> m_PaintPending;
    bool m_QuitPending = false;
    int m_QuitCode = 0;
    bool m_Sleeping = false;
    bool m_Gone = false;

    // Owner thread only.
    std::vector<CKwTimer> m_Timers;
    int m_InSend = 0;
    int m_ModalDepth = 0;
};

// Process-wide tables. Never destroyed: threads may still post while static destructors run at exit.
struct CKwRegistry
{
    std::mutex m_Mutex;
    std::unordered_map<DWORD, std::shared_ptr<CKwMsgQueue>> m_Queues;
    std::unordered_map<uintptr_t, std::shared_ptr<CKwWindow>> m_Windows;
    std::unordered_map<std::string, std::shared_ptr<CKwWndClass>> m_Classes;
    std::unordered_map<ATOM, std::shared_ptr<CKwWndClass>> m_Atoms;
    uintptr_t m_NextWindowId = kFirstWindowId;
    UINT_PTR m_NextThreadTimerId = kFirstThreadTimerId;
    ATOM m_NextAtom = kFirstAtom;
};

CKwRegistry& Registry()
{
    static CKwRegistry* registry = new CKwRegistry;
    return *registry;
}

void WakeAllQueues(void*)
{
    CKwRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.m_Mutex);
    for (auto& entry : reg.m_Queues) {
        std::lock_guard<std::mutex> qlock(entry.second->m_Mutex);
        entry.second->WakeLocked();
    }
}

void ThreadQueueEnded(const std::shared_ptr<CKwMsgQueue>& aQueue);

// The calling thread's queue, made on first use; its end runs when the thread ends.
struct CKwQueueHolder
{
    std::shared_ptr<CKwMsgQueue> m_Queue;
    ~CKwQueueHolder()
    {
        if (m_Queue) {
            ThreadQueueEnded(m_Queue);
        }
    }
};
thread_local CKwQueueHolder t_Holder;
thread_local bool t_QueueEnded = false;

CKwMsgQueue* CurrentQueue()
{
    if (t_QueueEnded) {
        return nullptr; // the thread is ending: its queue is gone (or going) for good
    }
    if (t_Holder.m_Queue) {
        return t_Holder.m_Queue.get();
    }
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] { KwPlatformClockAddHook(&WakeAllQueues, nullptr); });
    auto queue = std::make_shared<CKwMsgQueue>(GetCurrentThreadId());
    {
        CKwRegistry& reg = Registry();
        std::lock_guard<std::mutex> lock(reg.m_Mutex);
        reg.m_Queues[queue->m_ThreadId] = queue;
    }
    t_Holder.m_Queue = queue;
    return queue.get();
}

std::shared_ptr<CKwMsgQueue> CurrentQueueShared()
{
    if (CurrentQueue() == nullptr) {
        return nullptr;
    }
    return t_Holder.m_Queue;
}

void CompleteSent(const std::shared_ptr<CKwSentMessage>& aSent, LRESULT aResult, bool aFailed)
{
    std::shared_ptr<CKwMsgQueue> sender = aSent->m_Sender;
    std::lock_guard<std::mutex> lock(sender->m_Mutex);
    aSent->m_Result = aResult;
    aSent->m_Failed = aFailed;
    aSent->m_Done = true;
    sender->WakeLocked();
}

void ThreadQueueEnded(const std::shared_ptr<CKwMsgQueue>& aQueue)
{
    t_QueueEnded = true;
    std::vector<HWND> windows;
    {
        CKwRegistry& reg = Registry();
        std::lock_guard<std::mutex> lock(reg.m_Mutex);
        reg.m_Queues.erase(aQueue->m_ThreadId);
        for (auto it = reg.m_Windows.begin(); it != reg.m_Windows.end();) {
            if (it->second->m_ThreadId == aQueue->m_ThreadId) {
                windows.push_back(reinterpret_cast<HWND>(it->first));
                it->second->m_Class->m_Windows--;
                it = reg.m_Windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (HWND hwnd : windows) {
        KwPlatformSocketsWindowGone(hwnd);
        KwPlatformLookupsWindowGone(hwnd);
    }
    std::deque<std::shared_ptr<CKwSentMessage>> incoming;
    {
        std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
        aQueue->m_Gone = true;
        aQueue->m_Posted.clear();
        aQueue->m_PaintPending.clear();
        incoming.swap(aQueue->m_Incoming);
    }
    aQueue->m_Timers.clear();
    for (auto& sent : incoming) {
        CompleteSent(sent, 0, true);
    }
}

std::shared_ptr<CKwWindow> FindWindowLocked(HWND aWindow)
{
    CKwRegistry& reg = Registry();
    auto it = reg.m_Windows.find(reinterpret_cast<uintptr_t>(aWindow));
    if (it == reg.m_Windows.end()) {
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<CKwWindow> FindWindow(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(Registry().m_Mutex);
    return FindWindowLocked(aWindow);
}

std::string LowerName(LPCSTR aName)
{
    std::string name(aName);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

bool IsAtomName(LPCSTR aName)
{
    return (reinterpret_cast<uintptr_t>(aName) >> 16) == 0;
}

std::shared_ptr<CKwWndClass> FindClassLocked(LPCSTR aName)
{
    CKwRegistry& reg = Registry();
    if (aName == nullptr) {
        return nullptr;
    }
    if (IsAtomName(aName)) {
        auto it = reg.m_Atoms.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(aName)));
        return it == reg.m_Atoms.end() ? nullptr : it->second;
    }
    auto it = reg.m_Classes.find(LowerName(aName));
    return it == reg.m_Classes.end() ? nullptr : it->second;
}

bool MatchesWindow(HWND aMsgWindow, HWND aFilter)
{
    if (aFilter == nullptr) {
        return true;
    }
    if (aFilter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        return aMsgWindow == nullptr;
    }
    return aMsgWindow == aFilter;
}

bool MatchesRange(UINT aMessage, UINT aMin, UINT aMax)
{
    if (aMin == 0 && aMax == 0) {
        return true;
    }
    return aMessage >= aMin && aMessage <= aMax;
}

MSG MakeMsg(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    MSG msg{};
    msg.hwnd = aWindow;
    msg.message = aMessage;
    msg.wParam = aWParam;
    msg.lParam = aLParam;
    msg.time = GetTickCount();
    return msg;
}

bool PostToQueue(const std::shared_ptr<CKwMsgQueue>& aQueue, const MSG& aMsg)
{
    std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
    if (aQueue->m_Gone) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    if (aQueue->m_Posted.size() >= kPostedLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    aQueue->m_Posted.push_back(aMsg);
    aQueue->WakeLocked();
    return true;
}

LRESULT CallProc(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aProc == nullptr) {
        return 0;
    }
    return aProc(aWindow, aMessage, aWParam, aLParam);
}

// Runs the window procedure of a window of the calling thread; false when the window is gone or not ours.
bool CallWindowOfThread(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
    if (!wnd || wnd->m_ThreadId != GetCurrentThreadId()) {
        return false;
    }
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(Registry().m_Mutex);
        proc = wnd->m_Proc;
    }
    *aResult = CallProc(proc, aWindow, aMessage, aWParam, aLParam);
    return true;
}

// Runs every message sent to this thread from other threads. Returns true when one ran.
bool ServeIncoming(CKwMsgQueue* aQueue)
{
    bool served = false;
    for (;;) {
        std::shared_ptr<CKwSentMessage> sent;
        {
            std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
            if (aQueue->m_Incoming.empty()) {
                return served;
            }
            sent = aQueue->m_Incoming.front();
            aQueue->m_Incoming.pop_front();
        }
        served = true;
        LRESULT result = 0;
        aQueue->m_InSend++;
        bool ok = CallWindowOfThread(sent->m_Hwnd, sent->m_Message, sent->m_WParam, sent->m_LParam, &result);
        aQueue->m_InSend--;
        CompleteSent(sent, ok ? result : 0, !ok);
    }
}

struct CKwFilter
{
    HWND m_Window = nullptr;
    UINT m_Min = 0;
    UINT m_Max = 0;
};

bool PostedMatchLocked(CKwMsgQueue* aQueue, const CKwFilter& aFilter)
{
    for (const MSG& msg : aQueue->m_Posted) {
        if (msg.message == WM_QUIT ||
            (MatchesWindow(msg.hwnd, aFilter.m_Window) && MatchesRange(msg.message, aFilter.m_Min, aFilter.m_Max))) {
            return true;
        }
    }
    return false;
}

bool PaintMatchLocked(CKwMsgQueue* aQueue, const CKwFilter& aFilter)
{
    if (!MatchesRange(WM_PAINT, aFilter.m_Min, aFilter.m_Max)) {
        return false;
    }
    for (HWND hwnd : aQueue->m_PaintPending) {
        if (MatchesWindow(hwnd, aFilter.m_Window)) {
            return true;
        }
    }
    return false;
}

// Virtual ms until the first matching timer is due (0 when one is due), INFINITE when none.
DWORD NextTimerWait(CKwMsgQueue* aQueue, const CKwFilter& aFilter)
{
    if (!MatchesRange(WM_TIMER, aFilter.m_Min, aFilter.m_Max)) {
        return INFINITE;
    }
    ULONGLONG now = GetTickCount64();
    ULONGLONG best = ~0ull;
    for (const CKwTimer& timer : aQueue->m_Timers) {
        if (!MatchesWindow(timer.m_Hwnd, aFilter.m_Window)) {
            continue;
        }
        ULONGLONG wait = timer.m_Due > now ? timer.m_Due - now : 0;
        best = std::min(best, wait);
    }
    if (best == ~0ull) {
        return INFINITE;
    }
    return static_cast<DWORD>(std::min<ULONGLONG>(best, 0x7FFFFFFFull));
}

// One retrieval in Win32 order. Sent messages must have been served before.
bool Retrieve(CKwMsgQueue* aQueue, MSG* aMsg, const CKwFilter& aFilter, bool aRemove)
{
    {
        std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
        for (auto it = aQueue->m_Posted.begin(); it != aQueue->m_Posted.end(); ++it) {
            if (it->message == WM_QUIT || (MatchesWindow(it->hwnd, aFilter.m_Window) &&
                                           MatchesRange(it->message, aFilter.m_Min, aFilter.m_Max))) {
                *aMsg = *it;
                if (aRemove) {
                    aQueue->m_Posted.erase(it);
                }
                return true;
            }
        }
        if (PaintMatchLocked(aQueue, aFilter)) {
            for (HWND hwnd : aQueue->m_PaintPending) {
                if (MatchesWindow(hwnd, aFilter.m_Window)) {
                    *aMsg = MakeMsg(hwnd, WM_PAINT, 0, 0);
                    return true;
                }
            }
        }
    }
    if (MatchesRange(WM_TIMER, aFilter.m_Min, aFilter.m_Max)) {
        ULONGLONG now = GetTickCount64();
        CKwTimer* due = nullptr;
        for (CKwTimer& timer : aQueue->m_Timers) {
            if (timer.m_Due <= now && MatchesWindow(timer.m_Hwnd, aFilter.m_Window) &&
                (due == nullptr || timer.m_Due < due->m_Due)) {
                due = &timer;
            }
        }
        if (due != nullptr) {
            *aMsg = MakeMsg(due->m_Hwnd, WM_TIMER, due->m_Id, reinterpret_cast<LPARAM>(due->m_Proc));
            if (aRemove) {
                // However many periods passed, one WM_TIMER: the next period starts now.
                due->m_Due = now + due->m_Period;
            }
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
    if (aQueue->m_QuitPending) {
        *aMsg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(aQueue->m_QuitCode), 0);
        if (aRemove) {
            aQueue->m_QuitPending = false;
        }
        return true;
    }
    return false;
}

// Waits until something may be there for the filter, the real time-out passed (-1 for ever, 0 only looks), or
// the wake-up descriptor fired; socket readiness found on the way becomes posted messages.
void WaitForWork(CKwMsgQueue* aQueue, const CKwFilter& aFilter, int aRealTimeoutMs)
{
    std::vector<pollfd> fds;
    std::vector<uintptr_t> sockets;
    fds.push_back(pollfd{aQueue->m_EventFd, POLLIN, 0});
    KwPlatformSocketsCollect(aQueue->m_ThreadId, fds, sockets);
    int timeout = aRealTimeoutMs;
    {
        std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
        bool work = !aQueue->m_Incoming.empty() || aQueue->m_QuitPending || PostedMatchLocked(aQueue, aFilter) ||
                    PaintMatchLocked(aQueue, aFilter);
        if (work) {
            timeout = 0;
        }
        if (timeout != 0) {
            aQueue->m_Sleeping = true;
        }
    }
    if (timeout == 0 && sockets.empty()) {
        return;
    }
    int n = poll(fds.data(), fds.size(), timeout);
    if (timeout != 0) {
        std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
        aQueue->m_Sleeping = false;
    }
    if (n > 0) {
        if (fds[0].revents != 0) {
            aQueue->Drain();
        }
        if (!sockets.empty()) {
            KwPlatformSocketsDispatch(fds.data() + 1, sockets.data(), sockets.size());
        }
    }
}

int RealWait(DWORD aVirtualMs)
{
    if (aVirtualMs == INFINITE) {
        return -1;
    }
    DWORD real = KwPlatformScaleWait(aVirtualMs);
    return static_cast<int>(std::min<DWORD>(real, 0x7FFFFFFFu));
}

bool ValidFilterWindow(HWND aWindow)
{
    if (aWindow == nullptr || aWindow == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        return true;
    }
    std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
    return wnd && wnd->m_ThreadId == GetCurrentThreadId();
}

void DropWindowFromQueue(CKwMsgQueue* aQueue, HWND aWindow)
{
    {
        std::lock_guard<std::mutex> lock(aQueue->m_Mutex);
        auto& posted = aQueue->m_Posted;
        posted.erase(
            std::remove_if(posted.begin(), posted.end(), [aWindow](const MSG& aMsg) { return aMsg.hwnd == aWindow; }),
            posted.end());
        auto& paint = aQueue->m_PaintPending;
        paint.erase(std::remove(paint.begin(), paint.end(), aWindow), paint.end());
    }
    auto& timers = aQueue->m_Timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [aWindow](const CKwTimer& aTimer) { return aTimer.m_Hwnd == aWindow; }),
                 timers.end());
}

bool SetPaint(HWND aWindow, bool aPending)
{
    std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    std::lock_guard<std::mutex> lock(wnd->m_Queue->m_Mutex);
    auto& paint = wnd->m_Queue->m_PaintPending;
    auto it = std::find(paint.begin(), paint.end(), aWindow);
    if (aPending && it == paint.end()) {
        paint.push_back(aWindow);
        wnd->m_Queue->WakeLocked();
    } else if (!aPending && it != paint.end()) {
        paint.erase(it);
    }
    return true;
}

} // namespace

// --- seams for the socket side -----------------------------------------------------------------------------------

void KwPlatformWakeThread(DWORD aThreadId)
{
    std::shared_ptr<CKwMsgQueue> queue;
    {
        CKwRegistry& reg = Registry();
        std::lock_guard<std::mutex> lock(reg.m_Mutex);
        auto it = reg.m_Queues.find(aThreadId);
        if (it == reg.m_Queues.end()) {
            return;
        }
        queue = it->second;
    }
    std::lock_guard<std::mutex> lock(queue->m_Mutex);
    queue->WakeLocked();
}

void KwPlatformDropPosted(HWND aWindow, UINT aMessage, WPARAM aWParam)
{
    std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
    if (!wnd) {
        return;
    }
    std::lock_guard<std::mutex> lock(wnd->m_Queue->m_Mutex);
    auto& posted = wnd->m_Queue->m_Posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const MSG& aMsg) {
                                    return aMsg.hwnd == aWindow && aMsg.message == aMessage && aMsg.wParam == aWParam;
                                }),
                 posted.end());
}

// --- classes -----------------------------------------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* aClass)
{
    if (aClass == nullptr || aClass->lpfnWndProc == nullptr || aClass->lpszClassName == nullptr ||
        IsAtomName(aClass->lpszClassName) || aClass->lpszClassName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CKwRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.m_Mutex);
    std::string name = LowerName(aClass->lpszClassName);
    if (reg.m_Classes.count(name) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    if (reg.m_NextAtom == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto cls = std::make_shared<CKwWndClass>();
    cls->m_Name = name;
    cls->m_OriginalName = aClass->lpszClassName;
    cls->m_Class = *aClass;
    cls->m_Class.lpszClassName = nullptr;
    cls->m_Class.lpszMenuName = nullptr;
    cls->m_Atom = reg.m_NextAtom++;
    reg.m_Classes[name] = cls;
    reg.m_Atoms[cls->m_Atom] = cls;
    return cls->m_Atom;
}

BOOL UnregisterClassA(LPCSTR aClassName, HINSTANCE)
{
    CKwRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.m_Mutex);
    std::shared_ptr<CKwWndClass> cls = FindClassLocked(aClassName);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->m_Windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    reg.m_Classes.erase(cls->m_Name);
    reg.m_Atoms.erase(cls->m_Atom);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR aClassName, LPWNDCLASSA aClass)
{
    CKwRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.m_Mutex);
    std::shared_ptr<CKwWndClass> cls = FindClassLocked(aClassName);
    if (!cls || aClass == nullptr) {
        SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *aClass = cls->m_Class;
    aClass->lpszClassName = aClassName;
    return static_cast<BOOL>(cls->m_Atom);
}

// --- windows -----------------------------------------------------------------------------------------------------

HWND CreateWindowExA(DWORD aExStyle, LPCSTR aClassName, LPCSTR aWindowName, DWORD aStyle, int aX, int aY, int aWidth,
                     int aHeight, HWND aParent, HMENU aMenu, HINSTANCE aInstance, LPVOID aParam)
{
    std::shared_ptr<CKwMsgQueue> queue = CurrentQueueShared();
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return nullptr;
    }
    auto wnd = std::make_shared<CKwWindow>();
    HWND hwnd;
    {
        CKwRegistry& reg = Registry();
        std::lock_guard<std::mutex> lock(reg.m_Mutex);
        std::shared_ptr<CKwWndClass> cls = FindClassLocked(aClassName);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (reg.m_NextWindowId > kLastWindowId) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        wnd->m_Id = reg.m_NextWindowId++;
        wnd->m_ThreadId = queue->m_ThreadId;
        wnd->m_Queue = queue;
        wnd->m_Class = cls;
        wnd->m_Proc = cls->m_Class.lpfnWndProc;
        wnd->m_Instance = aInstance;
        int extra = std::max(0, cls->m_Class.cbWndExtra);
        extra = (extra + kSlot - 1) / kSlot * kSlot;
        wnd->m_Extra.assign(static_cast<size_t>(extra), 0);
        cls->m_Windows++;
        reg.m_Windows[wnd->m_Id] = wnd;
        hwnd = reinterpret_cast<HWND>(wnd->m_Id);
    }
    CREATESTRUCTA create{};
    create.lpCreateParams = aParam;
    create.hInstance = aInstance;
    create.hMenu = aMenu;
    create.hwndParent = aParent;
    create.cy = aHeight;
    create.cx = aWidth;
    create.y = aY;
    create.x = aX;
    create.style = static_cast<LONG>(aStyle);
    create.lpszName = aWindowName;
    create.lpszClass = aClassName;
    create.dwExStyle = aExStyle;
    WNDPROC proc = wnd->m_Proc;
    if (!CallProc(proc, hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        {
            CKwRegistry& reg = Registry();
            std::lock_guard<std::mutex> lock(reg.m_Mutex);
            if (reg.m_Windows.erase(wnd->m_Id) != 0) {
                wnd->m_Class->m_Windows--;
            }
        }
        DropWindowFromQueue(queue.get(), hwnd);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(Registry().m_Mutex);
        proc = wnd->m_Proc;
    }
    if (CallProc(proc, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd;
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(Registry().m_Mutex);
        wnd = FindWindowLocked(aWindow);
        if (!wnd) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (wnd->m_ThreadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (wnd->m_Destroying) {
            return TRUE; // DestroyWindow again from inside WM_DESTROY
        }
        wnd->m_Destroying = true;
        proc = wnd->m_Proc;
    }
    CallProc(proc, aWindow, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> lock(Registry().m_Mutex);
        proc = wnd->m_Proc;
    }
    CallProc(proc, aWindow, WM_NCDESTROY, 0, 0);
    {
        CKwRegistry& reg = Registry();
        std::lock_guard<std::mutex> lock(reg.m_Mutex);
        if (reg.m_Windows.erase(wnd->m_Id) != 0) {
            wnd->m_Class->m_Windows--;
        }
    }
    DropWindowFromQueue(wnd->m_Queue.get(), aWindow);
    KwPlatformSocketsWindowGone(aWindow);
    KwPlatformLookupsWindowGone(aWindow);
    return TRUE;
}

BOOL IsWindow(HWND aWindow)
{
    return FindWindow(aWindow) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND aWindow, LPDWORD aProcessId)
{
    std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (aProcessId != nullptr) {
        *aProcessId = GetCurrentProcessId();
    }
    return wnd->m_ThreadId;
}

namespace {

// Reads or writes a window long of aSize bytes; returns false with the last error set.
bool WindowLong(HWND aWindow, int aIndex, size_t aSize, const LONG_PTR* aNew, LONG_PTR* aOld)
{
    CKwRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.m_Mutex);
    std::shared_ptr<CKwWindow> wnd = FindWindowLocked(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (aIndex >= 0) {
        if (static_cast<size_t>(aIndex) + aSize > wnd->m_Extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        unsigned char* slot = wnd->m_Extra.data() + aIndex;
        if (aSize == sizeof(LONG_PTR)) {
            LONG_PTR old;
            std::memcpy(&old, slot, sizeof old);
            *aOld = old;
            if (aNew != nullptr) {
                std::memcpy(slot, aNew, sizeof(LONG_PTR));
            }
        } else {
            LONG old;
            std::memcpy(&old, slot, sizeof old);
            *aOld = old;
            if (aNew != nullptr) {
                LONG value = static_cast<LONG>(*aNew);
                std::memcpy(slot, &value, sizeof value);
            }
        }
        return true;
    }
    LONG_PTR* field = nullptr;
    switch (aIndex) {
    case GWLP_USERDATA:
        field = &wnd->m_UserData;
        break;
    case GWLP_ID:
        field = &wnd->m_CtrlId;
        break;
    case GWLP_WNDPROC:
        if (aSize != sizeof(LONG_PTR)) {
            SetLastError(ERROR_INVALID_INDEX); // a procedure does not fit in 32 bits
            return false;
        }
        *aOld = reinterpret_cast<LONG_PTR>(wnd->m_Proc);
        if (aNew != nullptr) {
            wnd->m_Proc = reinterpret_cast<WNDPROC>(*aNew);
        }
        return true;
    case GWLP_HINSTANCE:
        if (aSize != sizeof(LONG_PTR)) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        *aOld = reinterpret_cast<LONG_PTR>(wnd->m_Instance);
        if (aNew != nullptr) {
            wnd->m_Instance = reinterpret_cast<HINSTANCE>(*aNew);
        }
        return true;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    *aOld = aSize == sizeof(LONG_PTR) ? *field : static_cast<LONG>(*field);
    if (aNew != nullptr) {
        *field = aSize == sizeof(LONG_PTR) ? *aNew : static_cast<LONG>(*aNew);
    }
    return true;
}

} // namespace

LONG_PTR SetWindowLongPtrA(HWND aWindow, int aIndex, LONG_PTR aValue)
{
    LONG_PTR old = 0;
    return WindowLong(aWindow, aIndex, sizeof(LONG_PTR), &aValue, &old) ? old : 0;
}

LONG_PTR GetWindowLongPtrA(HWND aWindow, int aIndex)
{
    LONG_PTR old = 0;
    return WindowLong(aWindow, aIndex, sizeof(LONG_PTR), nullptr, &old) ? old : 0;
}

LONG SetWindowLongA(HWND aWindow, int aIndex, LONG aValue)
{
    LONG_PTR value = aValue;
    LONG_PTR old = 0;
    return WindowLong(aWindow, aIndex, sizeof(LONG), &value, &old) ? static_cast<LONG>(old) : 0;
}

LONG GetWindowLongA(HWND aWindow, int aIndex)
{
    LONG_PTR old = 0;
    return WindowLong(aWindow, aIndex, sizeof(LONG), nullptr, &old) ? static_cast<LONG>(old) : 0;
}

LRESULT DefWindowProcA(HWND aWindow, UINT aMessage, WPARAM, LPARAM)
{
    switch (aMessage) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(aWindow);
        return 0;
    case WM_PAINT:
        SetPaint(aWindow, false);
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC aProc, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return CallProc(aProc, aWindow, aMessage, aWParam, aLParam);
}

BOOL KwPlatformInvalidateWindow(HWND aWindow)
{
    return SetPaint(aWindow, true) ? TRUE : FALSE;
}

BOOL KwPlatformValidateWindow(HWND aWindow)
{
    return SetPaint(aWindow, false) ? TRUE : FALSE;
}

// --- posting and sending -----------------------------------------------------------------------------------------

BOOL PostMessageA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aWindow == nullptr) {
        return PostThreadMessageA(GetCurrentThreadId(), aMessage, aWParam, aLParam);
    }
    std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!PostToQueue(wnd->m_Queue, MakeMsg(aWindow, aMessage, aWParam, aLParam))) {
        if (GetLastError() == ERROR_INVALID_THREAD_ID) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        }
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessageA(DWORD aThreadId, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    std::shared_ptr<CKwMsgQueue> queue;
    if (aThreadId == GetCurrentThreadId()) {
        queue = CurrentQueueShared();
    } else {
        CKwRegistry& reg = Registry();
        std::lock_guard<std::mutex> lock(reg.m_Mutex);
        auto it = reg.m_Queues.find(aThreadId);
        if (it != reg.m_Queues.end()) {
            queue = it->second;
        }
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostToQueue(queue, MakeMsg(nullptr, aMessage, aWParam, aLParam)) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (wnd->m_ThreadId == GetCurrentThreadId()) {
        LRESULT result = 0;
        if (!CallWindowOfThread(aWindow, aMessage, aWParam, aLParam, &result)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        }
        return result;
    }
    std::shared_ptr<CKwMsgQueue> self = CurrentQueueShared();
    if (!self) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    auto sent = std::make_shared<CKwSentMessage>();
    sent->m_Hwnd = aWindow;
    sent->m_Message = aMessage;
    sent->m_WParam = aWParam;
    sent->m_LParam = aLParam;
    sent->m_Sender = self;
    {
        std::lock_guard<std::mutex> lock(wnd->m_Queue->m_Mutex);
        if (wnd->m_Queue->m_Gone) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        wnd->m_Queue->m_Incoming.push_back(sent);
        wnd->m_Queue->WakeLocked();
    }
    // Wait for the answer; messages sent to this thread meanwhile are served, so mutual sends cannot deadlock.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            if (sent->m_Done) {
                break;
            }
        }
        if (ServeIncoming(self.get())) {
            continue;
        }
        std::unique_lock<std::mutex> lock(self->m_Mutex);
        if (sent->m_Done) {
            break;
        }
        if (!self->m_Incoming.empty()) {
            continue;
        }
        self->m_Sleeping = true;
        lock.unlock();
        pollfd fd{self->m_EventFd, POLLIN, 0};
        poll(&fd, 1, -1);
        lock.lock();
        self->m_Sleeping = false;
        lock.unlock();
        self->Drain();
    }
    if (sent->m_Failed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    sent->m_Sender.reset();
    return sent->m_Result;
}

BOOL InSendMessage()
{
    CKwMsgQueue* queue = CurrentQueue();
    return queue != nullptr && queue->m_InSend > 0 ? TRUE : FALSE;
}

// --- retrieval ---------------------------------------------------------------------------------------------------

BOOL GetMessageA(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax)
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr || aMsg == nullptr || !ValidFilterWindow(aWindow)) {
        SetLastError(aMsg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    CKwFilter filter{aWindow, aMin, aMax};
    // Look at the sockets first even when messages wait, so a busy queue does not starve them.
    WaitForWork(queue, filter, 0);
    for (;;) {
        ServeIncoming(queue);
        if (Retrieve(queue, aMsg, filter, true)) {
            return aMsg->message == WM_QUIT ? FALSE : TRUE;
        }
        WaitForWork(queue, filter, RealWait(NextTimerWait(queue, filter)));
    }
}

BOOL PeekMessageA(LPMSG aMsg, HWND aWindow, UINT aMin, UINT aMax, UINT aRemove)
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr || aMsg == nullptr || !ValidFilterWindow(aWindow)) {
        SetLastError(aMsg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    CKwFilter filter{aWindow, aMin, aMax};
    WaitForWork(queue, filter, 0);
    ServeIncoming(queue);
    return Retrieve(queue, aMsg, filter, (aRemove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr) {
        return FALSE;
    }
    CKwFilter filter;
    MSG msg;
    for (;;) {
        if (ServeIncoming(queue) || Retrieve(queue, &msg, filter, false)) {
            return TRUE;
        }
        WaitForWork(queue, filter, RealWait(NextTimerWait(queue, filter)));
    }
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* aMsg)
{
    if (aMsg == nullptr || aMsg->hwnd == nullptr) {
        return 0;
    }
    if (aMsg->message == WM_TIMER && aMsg->lParam != 0) {
        // Only a TIMERPROC of a live timer of this thread is called: a posted WM_TIMER cannot name any address.
        CKwMsgQueue* queue = CurrentQueue();
        if (queue == nullptr) {
            return 0;
        }
        for (const CKwTimer& timer : queue->m_Timers) {
            if (timer.m_Hwnd == aMsg->hwnd && timer.m_Id == aMsg->wParam &&
                reinterpret_cast<LPARAM>(timer.m_Proc) == aMsg->lParam) {
                TIMERPROC proc = timer.m_Proc;
                proc(aMsg->hwnd, WM_TIMER, aMsg->wParam, GetTickCount());
                return 0;
            }
        }
        return 0;
    }
    LRESULT result = 0;
    if (!CallWindowOfThread(aMsg->hwnd, aMsg->message, aMsg->wParam, aMsg->lParam, &result)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return result;
}

void PostQuitMessage(int aExitCode)
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(queue->m_Mutex);
    queue->m_QuitPending = true;
    queue->m_QuitCode = aExitCode;
}

// --- timers ------------------------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND aWindow, UINT_PTR aIdEvent, UINT aElapse, TIMERPROC aTimerFunc)
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    if (aWindow != nullptr) {
        std::shared_ptr<CKwWindow> wnd = FindWindow(aWindow);
        if (!wnd) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (wnd->m_ThreadId != queue->m_ThreadId) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    DWORD period = std::clamp<DWORD>(aElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    ULONGLONG due = GetTickCount64() + period;
    auto found = std::find_if(queue->m_Timers.begin(), queue->m_Timers.end(), [&](const CKwTimer& aTimer) {
        return aTimer.m_Hwnd == aWindow && aTimer.m_Id == aIdEvent && (aWindow != nullptr || aIdEvent != 0);
    });
    if (found != queue->m_Timers.end()) {
        found->m_Period = period;
        found->m_Due = due;
        found->m_Proc = aTimerFunc;
        return aWindow != nullptr && aIdEvent == 0 ? 1 : aIdEvent;
    }
    CKwTimer timer;
    timer.m_Hwnd = aWindow;
    timer.m_Period = period;
    timer.m_Due = due;
    timer.m_Proc = aTimerFunc;
    if (aWindow != nullptr) {
        timer.m_Id = aIdEvent;
    } else {
        CKwRegistry& reg = Registry();
        std::lock_guard<std::mutex> lock(reg.m_Mutex);
        timer.m_Id = reg.m_NextThreadTimerId++;
    }
    queue->m_Timers.push_back(timer);
    return aWindow != nullptr && timer.m_Id == 0 ? 1 : timer.m_Id;
}

BOOL KillTimer(HWND aWindow, UINT_PTR aIdEvent)
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr) {
        return FALSE;
    }
    auto found = std::find_if(queue->m_Timers.begin(), queue->m_Timers.end(), [&](const CKwTimer& aTimer) {
        return aTimer.m_Hwnd == aWindow && aTimer.m_Id == aIdEvent;
    });
    if (found == queue->m_Timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    queue->m_Timers.erase(found);
    return TRUE;
}

// --- waits and loops ---------------------------------------------------------------------------------------------

DWORD MsgWaitForMultipleObjects(DWORD aCount, const HANDLE* aHandles, BOOL aWaitAll, DWORD aMilliseconds, DWORD)
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return WAIT_FAILED;
    }
    using Clock = std::chrono::steady_clock;
    const bool forever = aMilliseconds == INFINITE;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(forever ? 0 : KwPlatformScaleWait(aMilliseconds));
    CKwFilter filter;
    for (;;) {
        WaitForWork(queue, filter, 0);
        MSG msg;
        bool sent;
        {
            std::lock_guard<std::mutex> lock(queue->m_Mutex);
            sent = !queue->m_Incoming.empty();
        }
        if (sent || Retrieve(queue, &msg, filter, false)) {
            return WAIT_OBJECT_0 + aCount;
        }
        // Real ms this round may wait: the caller's rest, the next timer, and a slice while sockets are watched.
        long long rest = -1;
        if (!forever) {
            rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (rest <= 0) {
                if (aCount == 0) {
                    return WAIT_TIMEOUT;
                }
                rest = 0;
            }
        }
        int timerWait = RealWait(NextTimerWait(queue, filter));
        if (timerWait >= 0 && (rest < 0 || timerWait < rest)) {
            rest = timerWait;
        }
        std::vector<pollfd> fds;
        std::vector<uintptr_t> sockets;
        KwPlatformSocketsCollect(queue->m_ThreadId, fds, sockets);
        if (!sockets.empty() && (rest < 0 || rest > static_cast<long long>(kSocketSliceRealMs))) {
            rest = kSocketSliceRealMs;
        }
        if (aCount == 0) {
            WaitForWork(queue, filter, static_cast<int>(rest));
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(queue->m_Mutex);
            queue->m_Sleeping = true;
            if (!queue->m_Incoming.empty() || !queue->m_Posted.empty() || queue->m_QuitPending) {
                rest = 0;
            }
        }
        // The handle wait takes virtual ms: turn the real slice back with the speed factor.
        DWORD virtualWait = INFINITE;
        if (rest >= 0) {
            double speed = KwPlatformClockSpeed();
            virtualWait = static_cast<DWORD>(std::min<double>(static_cast<double>(rest) * speed, 0x7FFFFFFF));
        }
        DWORD result = KwPlatformWaitObjectsOrFd(aCount, aHandles, aWaitAll, virtualWait, queue->m_EventFd, POLLIN);
        {
            std::lock_guard<std::mutex> lock(queue->m_Mutex);
            queue->m_Sleeping = false;
        }
        if (result == WAIT_OBJECT_0 + aCount) {
            queue->Drain();
            continue;
        }
        if (result == WAIT_TIMEOUT) {
            if (!forever && Clock::now() >= deadline) {
                WaitForWork(queue, filter, 0);
                std::lock_guard<std::mutex> lock(queue->m_Mutex);
                if (!queue->m_Incoming.empty() || !queue->m_Posted.empty()) {
                    return WAIT_OBJECT_0 + aCount;
                }
                return WAIT_TIMEOUT;
            }
            continue;
        }
        return result;
    }
}

BOOL KwPlatformRunModalLoop(const std::function<bool()>& aDone)
{
    CKwMsgQueue* queue = CurrentQueue();
    if (queue == nullptr) {
        return FALSE;
    }
    queue->m_ModalDepth++;
    BOOL result = TRUE;
    while (!aDone()) {
        MSG msg;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Hand the quit back to the loop that encloses this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            result = FALSE;
            break;
        }
        if (got == -1) {
            result = FALSE;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    queue->m_ModalDepth--;
    return result;
}

int KwPlatformMessageLoopDepth()
{
    CKwMsgQueue* queue = CurrentQueue();
    return queue == nullptr ? 0 : queue->m_ModalDepth;
}

bool KwPlatformPumpUntil(std::function<bool()> aDone, DWORD aTimeoutMs)
{
    CKwMsgQueue* queue = CurrentQueue();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(KwPlatformScaleWait(aTimeoutMs));
    CKwFilter filter;
    for (;;) {
        if (aDone && aDone()) {
            return true;
        }
        if (queue == nullptr) {
            return false;
        }
        MSG msg;
        bool any = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (msg.message != WM_QUIT) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (aDone && aDone()) {
                return true;
            }
        }
        long long rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (rest <= 0) {
            return aDone ? aDone() : false;
        }
        if (any) {
            continue;
        }
        int timerWait = RealWait(NextTimerWait(queue, filter));
        if (timerWait >= 0 && timerWait < rest) {
            rest = timerWait;
        }
        WaitForWork(queue, filter, static_cast<int>(rest));
    }
}

void KwPlatformPumpFor(DWORD aMs)
{
    KwPlatformPumpUntil(nullptr, aMs);
}
