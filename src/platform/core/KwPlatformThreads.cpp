#include "KwPlatformThreads.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "KwPlatformCrash.h"
#include "KwPlatformClock.h"
#include "internal/KwPlatformNamedLock.h"
#include "internal/KwPlatformWakeWord.h"

namespace {

enum class EKwObjectKind
{
    Event,
    Semaphore,
    Thread,
    Mutex,
    External
};

struct CKwWaiter;

// A waiter's place in the list of one of its objects. Left unset until the waiter registers: a wait's record has
// room for every object it may name, and clearing all of it would cost more than the rest of a short wait.
struct CKwWaitLink
{
    CKwWaitLink* m_prev;
    CKwWaitLink* m_next;
    CKwWaiter* m_waiter; // null: not listed (the object came earlier in the same call)
};

// A waitable object. Every field is guarded by the module lock.
struct CKwObject
{
    explicit CKwObject(EKwObjectKind aKind) : m_kind(aKind) {}

    EKwObjectKind m_kind;
    // Event
    bool m_manualReset = false;
    bool m_signalled = false;
    // Semaphore
    LONG m_count = 0;
    LONG m_maximum = 0;
    // Thread
    bool m_finished = false;
    bool m_started = false;
    DWORD m_exitCode = STILL_ACTIVE;
    DWORD m_threadId = 0;
    DWORD m_suspendCount = 0;
    int m_priority = THREAD_PRIORITY_NORMAL;
    // Mutex
    DWORD m_owner = 0;
    DWORD m_recursion = 0;
    bool m_abandoned = false;
    std::unique_ptr<CKwNamedLock> m_share; // a named one: this process's share of the name
    // External (another module's object)
    std::shared_ptr<void> m_external;
    int m_externalKind = 0;

    // First come first served; the links live in the waiters.
    CKwWaitLink* m_firstWaiter = nullptr;
    CKwWaitLink* m_lastWaiter = nullptr;

    void Link(CKwWaitLink* aLink)
    {
        aLink->m_prev = m_lastWaiter;
        aLink->m_next = nullptr;
        (m_lastWaiter != nullptr ? m_lastWaiter->m_next : m_firstWaiter) = aLink;
        m_lastWaiter = aLink;
    }
    void Unlink(CKwWaitLink* aLink)
    {
        (aLink->m_prev != nullptr ? aLink->m_prev->m_next : m_firstWaiter) = aLink->m_next;
        (aLink->m_next != nullptr ? aLink->m_next->m_prev : m_lastWaiter) = aLink->m_prev;
        aLink->m_prev = aLink->m_next = nullptr;
    }
};

// A thread's means of waking: a word to sleep on, and a descriptor for the waits that poll another one beside it.
// It goes when its last holder lets go: a release that wakes a waiter after the module lock holds it, so the
// descriptor's number cannot become another file's, nor the word freed, before the wake.
struct CKwWakeFd
{
    explicit CKwWakeFd(int aFd) : m_fd(aFd) {}
    ~CKwWakeFd() { close(m_fd); }
    CKwWakeFd(const CKwWakeFd&) = delete;
    CKwWakeFd& operator=(const CKwWakeFd&) = delete;
    const int m_fd;
    CKwWakeWord m_word;
};

// One blocked call, on its caller's stack; registered with its objects while it sleeps. Nothing here is allocated:
// the lists of the objects and of the sleepers link through it.
struct CKwWaiter
{
    CKwObject* m_objects[MAXIMUM_WAIT_OBJECTS]; // in the caller's order (duplicates kept for the index)
    CKwWaitLink m_links[MAXIMUM_WAIT_OBJECTS]; // m_links[i] in m_objects[i]'s list
    DWORD m_count = 0;
    bool m_waitAll = false;
    DWORD m_threadId = 0;
    bool m_done = false;
    DWORD m_result = WAIT_TIMEOUT;
    bool m_onWord = false; // sleeps on m_wake's word, not its descriptor
    bool m_asleep = false; // in the module's list of sleepers
    CKwWaiter* m_prevSleeper = nullptr;
    CKwWaiter* m_nextSleeper = nullptr;
    CKwWakeFd* m_wake = nullptr;
    const std::shared_ptr<CKwWakeFd>* m_wakeHolder = nullptr; // for a wake written after the lock
};

std::shared_ptr<CKwWakeFd> NewWakeFd()
{
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd >= 0 ? std::make_shared<CKwWakeFd>(fd) : nullptr;
}

// Each thread's wake-up descriptor, made on its first blocking wait and let go when the thread ends.
struct CKwThreadWake
{
    ~CKwThreadWake()
    {
        // A wait later in the thread's end (a destructor that sleeps) must not poll the closed descriptor, which
        // returns at once (or is another file's by then): it brings its own.
        m_wake.reset();
        m_gone = true;
    }
    std::shared_ptr<CKwWakeFd> m_wake;
    bool m_gone = false;
    // Null once the thread's end has let it go.
    std::shared_ptr<CKwWakeFd>* Holder()
    {
        if (m_gone) {
            return nullptr;
        }
        if (!m_wake) {
            m_wake = NewWakeFd();
        }
        return &m_wake;
    }
};
thread_local CKwThreadWake t_wake;
// Read at every critical section's lock: the library loads with the program, so the static TLS block holds it.
thread_local DWORD t_threadId __attribute__((tls_model("initial-exec"))) = 0;
thread_local DWORD t_exitCode = 0; // given to ExitThread

constexpr uintptr_t kPseudoProcess = static_cast<uintptr_t>(-1);
constexpr uintptr_t kPseudoThread = static_cast<uintptr_t>(-2);

struct CKwModule;
void FinishThread(CKwObject* aObject, DWORD aExitCode);

// The calling thread's own object: set for threads started here, made on demand for the others, which are marked
// ended when their thread-local storage goes.
struct CKwSelfThread
{
    std::shared_ptr<CKwObject> m_object;
    bool m_foreign = false;

    ~CKwSelfThread()
    {
        if (m_foreign && m_object) {
            FinishThread(m_object.get(), t_exitCode);
        }
    }
};
thread_local CKwSelfThread t_self;

void Wake(int aFd)
{
    if (aFd >= 0) {
        uint64_t one = 1;
        ssize_t n = write(aFd, &one, sizeof(one));
        (void)n; // a full counter still wakes the reader
    }
}

void Drain(int aFd)
{
    uint64_t value = 0;
    ssize_t n = read(aFd, &value, sizeof(value));
    (void)n;
}

constexpr uint32_t kMaxHandleId = 0x7FFFFFFF;

struct CKwModule
{
    std::mutex m_lock;
    std::unordered_map<uint32_t, std::shared_ptr<CKwObject>> m_handles;
    CKwWaiter* m_sleepers = nullptr; // every blocked call, woken when the clock is advanced
    std::unordered_map<std::string, std::weak_ptr<CKwObject>> m_names;
    uint32_t m_nextId = 1;
    std::condition_variable m_threadState; // thread start and resume
    int m_hookId = 0;

    HANDLE Insert(const std::shared_ptr<CKwObject>& aObject)
    {
        // Ids come from a counter so a closed id is not seen again soon; skip ids still in use after a wrap.
        for (;;) {
            uint32_t id = m_nextId;
            m_nextId = m_nextId >= kMaxHandleId ? 1 : m_nextId + 1;
            if (m_handles.find(id) == m_handles.end()) {
                m_handles.emplace(id, aObject);
                return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
            }
        }
    }

    // The holder of the handle's object, or null; valid while the lock is held.
    const std::shared_ptr<CKwObject>* FindHolder(HANDLE aHandle)
    {
        uintptr_t value = reinterpret_cast<uintptr_t>(aHandle);
        if (value == kPseudoThread) {
            if (!t_self.m_object) {
                auto object = std::make_shared<CKwObject>(EKwObjectKind::Thread);
                object->m_started = true;
                object->m_threadId = static_cast<DWORD>(syscall(SYS_gettid));
                t_self.m_object = object;
                t_self.m_foreign = true;
            }
            return &t_self.m_object;
        }
        if (value == 0 || value > kMaxHandleId) {
            return nullptr;
        }
        auto it = m_handles.find(static_cast<uint32_t>(value));
        return it == m_handles.end() ? nullptr : &it->second;
    }

    std::shared_ptr<CKwObject> Find(HANDLE aHandle)
    {
        const std::shared_ptr<CKwObject>* holder = FindHolder(aHandle);
        return holder != nullptr ? *holder : nullptr;
    }
};

void OnClockMoved(void* aContext);

CKwModule& Module()
{
    // Never destroyed: detached threads may still finish while the process exits.
    static CKwModule* s_module = [] {
        CKwModule* module = new CKwModule();
        module->m_hookId = KwPlatformClockAddHook(&OnClockMoved, module);
        return module;
    }();
    return *s_module;
}

// A waiter sleeps on its word or its descriptor, as it chose under the module lock.
void Wake(CKwWakeFd& aWake, bool aOnWord)
{
    if (aOnWord) {
        aWake.m_word.Wake();
    } else {
        Wake(aWake.m_fd);
    }
}

void OnClockMoved(void* aContext)
{
    CKwModule* module = static_cast<CKwModule*>(aContext);
    std::lock_guard<std::mutex> guard(module->m_lock);
    for (CKwWaiter* waiter = module->m_sleepers; waiter != nullptr; waiter = waiter->m_nextSleeper) {
        Wake(*waiter->m_wake, waiter->m_onWord);
    }
}

// Whether the thread could take the object now (0: any thread).
bool IsSignalled(const CKwObject* aObject, DWORD aThreadId = 0)
{
    switch (aObject->m_kind) {
    case EKwObjectKind::Mutex:
        return aObject->m_owner == 0 || (aThreadId != 0 && aObject->m_owner == aThreadId);
    case EKwObjectKind::External:
        return false;
    case EKwObjectKind::Event:
        return aObject->m_signalled;
    case EKwObjectKind::Semaphore:
        return aObject->m_count > 0;
    case EKwObjectKind::Thread:
        return aObject->m_finished;
    }
    return false;
}

// Takes what a successful wait takes; true when that was an abandoned mutex.
bool Take(CKwObject* aObject, DWORD aThreadId)
{
    if (aObject->m_kind == EKwObjectKind::Event && !aObject->m_manualReset) {
        aObject->m_signalled = false;
    } else if (aObject->m_kind == EKwObjectKind::Semaphore) {
        --aObject->m_count;
    } else if (aObject->m_kind == EKwObjectKind::Mutex) {
        aObject->m_owner = aThreadId;
        ++aObject->m_recursion;
        bool abandoned = aObject->m_abandoned;
        aObject->m_abandoned = false;
        return abandoned;
    }
    return false;
}

// Satisfies the waiter now if it can be, taking what it waits for. Module lock held.
bool TryGrant(CKwWaiter* aWaiter)
{
    if (aWaiter->m_count == 0) {
        return false; // a sleep
    }
    DWORD thread = aWaiter->m_threadId;
    if (aWaiter->m_waitAll) {
        for (DWORD i = 0; i < aWaiter->m_count; ++i) {
            if (!IsSignalled(aWaiter->m_objects[i], thread)) {
                return false;
            }
        }
        aWaiter->m_result = WAIT_OBJECT_0;
        for (DWORD i = 0; i < aWaiter->m_count; ++i) {
            if (Take(aWaiter->m_objects[i], thread) && aWaiter->m_result == WAIT_OBJECT_0) {
                aWaiter->m_result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
            }
        }
        return true;
    }
    for (DWORD i = 0; i < aWaiter->m_count; ++i) {
        if (IsSignalled(aWaiter->m_objects[i], thread)) {
            bool abandoned = Take(aWaiter->m_objects[i], thread);
            aWaiter->m_result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

// Lists the waiter with each of its objects (once each) and among the sleepers. Module lock held.
void Register(CKwModule& aModule, CKwWaiter* aWaiter)
{
    // m_objects keeps the caller's order for the result index; each object lists the waiter once.
    for (DWORD i = 0; i < aWaiter->m_count; ++i) {
        CKwObject* object = aWaiter->m_objects[i];
        CKwWaitLink& link = aWaiter->m_links[i];
        link.m_prev = link.m_next = nullptr;
        link.m_waiter = nullptr;
        if (std::find(aWaiter->m_objects, aWaiter->m_objects + i, object) == aWaiter->m_objects + i) {
            link.m_waiter = aWaiter;
            object->Link(&link);
        }
    }
    aWaiter->m_prevSleeper = nullptr;
    aWaiter->m_nextSleeper = aModule.m_sleepers;
    if (aModule.m_sleepers != nullptr) {
        aModule.m_sleepers->m_prevSleeper = aWaiter;
    }
    aModule.m_sleepers = aWaiter;
    aWaiter->m_asleep = true;
}

void Unregister(CKwModule& aModule, CKwWaiter* aWaiter)
{
    if (!aWaiter->m_asleep) {
        return;
    }
    for (DWORD i = 0; i < aWaiter->m_count; ++i) {
        if (aWaiter->m_links[i].m_waiter != nullptr) {
            aWaiter->m_objects[i]->Unlink(&aWaiter->m_links[i]);
        }
    }
    (aWaiter->m_prevSleeper != nullptr ? aWaiter->m_prevSleeper->m_nextSleeper : aModule.m_sleepers) =
        aWaiter->m_nextSleeper;
    if (aWaiter->m_nextSleeper != nullptr) {
        aWaiter->m_nextSleeper->m_prevSleeper = aWaiter->m_prevSleeper;
    }
    aWaiter->m_asleep = false;
}

// Wake-ups gathered under the module lock and written once it is let go (declared before the lock's guard), so that
// a woken waiter does not run into the lock still held for the write. A few fit without an allocation.
class CKwLaterWakes
{
public:
    CKwLaterWakes() = default;
    CKwLaterWakes(const CKwLaterWakes&) = delete;
    CKwLaterWakes& operator=(const CKwLaterWakes&) = delete;
    ~CKwLaterWakes()
    {
        for (size_t i = 0; i < m_count; ++i) {
            Wake(*m_first[i].m_wake, m_first[i].m_onWord);
        }
        for (CKwLaterWake& later : m_more) {
            Wake(*later.m_wake, later.m_onWord);
        }
    }
    void Add(const CKwWaiter& aWaiter)
    {
        CKwLaterWake later{*aWaiter.m_wakeHolder, aWaiter.m_onWord};
        if (m_count < kInline) {
            m_first[m_count++] = std::move(later);
        } else {
            m_more.push_back(std::move(later));
        }
    }

private:
    struct CKwLaterWake
    {
        std::shared_ptr<CKwWakeFd> m_wake;
        bool m_onWord = false;
    };
    static constexpr size_t kInline = 4;
    CKwLaterWake m_first[kInline];
    size_t m_count = 0;
    std::vector<CKwLaterWake> m_more;
};

// The object may have become signalled: serve its waiters in order while it stays signalled. Module lock held. With
// aLater the wake-ups wait for the lock to be let go.
void Serve(CKwModule& aModule, CKwObject* aObject, CKwLaterWakes* aLater = nullptr)
{
    bool progress = true;
    while (progress && IsSignalled(aObject)) {
        progress = false;
        for (CKwWaitLink* link = aObject->m_firstWaiter; link != nullptr; link = link->m_next) {
            CKwWaiter* waiter = link->m_waiter;
            if (TryGrant(waiter)) {
                waiter->m_done = true;
                Unregister(aModule, waiter);
                if (aLater != nullptr) {
                    aLater->Add(*waiter);
                } else {
                    Wake(*waiter->m_wake, waiter->m_onWord);
                }
                progress = true;
                break; // the list changed
            }
        }
    }
}

// The objects a wait holds so that they outlive it; a few fit without an allocation.
class CKwWaitKeep
{
public:
    void Add(std::shared_ptr<CKwObject> aObject)
    {
        if (m_count < kInline) {
            m_first[m_count++] = std::move(aObject);
        } else {
            m_more.push_back(std::move(aObject));
        }
    }

private:
    static constexpr size_t kInline = 4;
    std::shared_ptr<CKwObject> m_first[kInline];
    size_t m_count = 0;
    std::vector<std::shared_ptr<CKwObject>> m_more;
};

// The common wait: objects (maybe none: a sleep), a virtual time-out, and an optional outside descriptor.
DWORD WaitCommon(DWORD aCount, const HANDLE* aHandles, BOOL aWaitAll, DWORD aMilliseconds, int aFd, short aFdEvents,
                 bool aSleep)
{
    CKwModule& module = Module();
    if (!aSleep && aFd < 0 && (aCount == 0 || aHandles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (aCount > MAXIMUM_WAIT_OBJECTS || (aCount > 0 && aHandles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    CKwWaitKeep keep; // the objects live at least as long as the wait
    CKwWaiter waiter;
    waiter.m_waitAll = aWaitAll != FALSE;
    waiter.m_threadId = GetCurrentThreadId();
    ULONGLONG start = aMilliseconds != INFINITE ? GetTickCount64() : 0;
    std::unique_lock<std::mutex> lock(module.m_lock);
    for (DWORD i = 0; i < aCount; ++i) {
        std::shared_ptr<CKwObject> object = module.Find(aHandles[i]);
        if (!object || object->m_kind == EKwObjectKind::External) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (waiter.m_waitAll && std::find(waiter.m_objects, waiter.m_objects + waiter.m_count, object.get()) !=
                                    waiter.m_objects + waiter.m_count) {
            SetLastError(ERROR_INVALID_PARAMETER); // the same object twice cannot be taken at once
            return WAIT_FAILED;
        }
        waiter.m_objects[waiter.m_count++] = object.get();
        keep.Add(std::move(object));
    }
    if (TryGrant(&waiter)) {
        return waiter.m_result;
    }
    if (aMilliseconds == 0 && !aSleep) {
        if (aFd >= 0) {
            pollfd probe{aFd, aFdEvents, 0};
            if (poll(&probe, 1, 0) > 0) {
                return WAIT_OBJECT_0 + aCount;
            }
        }
        return WAIT_TIMEOUT;
    }
    std::shared_ptr<CKwWakeFd> own; // a wait after the thread's own descriptor is gone
    waiter.m_wakeHolder = t_wake.Holder();
    if (waiter.m_wakeHolder == nullptr) {
        own = NewWakeFd();
        waiter.m_wakeHolder = &own;
    }
    waiter.m_wake = waiter.m_wakeHolder->get();
    if (waiter.m_wake == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return WAIT_FAILED;
    }
    // Without an outside descriptor the wait sleeps on the word; a late wake of an earlier wait only makes one
    // sleep return early. With one, it polls the descriptor, drained first of such late wakes.
    waiter.m_onWord = aFd < 0;
    if (!waiter.m_onWord) {
        Drain(waiter.m_wake->m_fd);
    }
    Register(module, &waiter);

    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        if (waiter.m_done) {
            result = waiter.m_result;
            break;
        }
        int timeoutMs = -1;
        if (aMilliseconds != INFINITE) {
            ULONGLONG elapsed = GetTickCount64() - start;
            if (elapsed >= aMilliseconds) {
                Unregister(module, &waiter);
                result = WAIT_TIMEOUT;
                break;
            }
            DWORD real = KwPlatformScaleWait(static_cast<DWORD>(aMilliseconds - elapsed));
            timeoutMs = real > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(real);
        }
        if (waiter.m_onWord) {
            waiter.m_wake->m_word.Arm();
            lock.unlock();
            waiter.m_wake->m_word.Sleep(timeoutMs);
            lock.lock();
            continue;
        }
        lock.unlock();
        pollfd fds[2] = {{waiter.m_wake->m_fd, POLLIN, 0}, {aFd, aFdEvents, 0}};
        int ready = poll(fds, 2, timeoutMs);
        lock.lock();
        // A granted wait returns at once: its wake-up is drained when the thread waits again.
        if (waiter.m_done) {
            result = waiter.m_result;
            break;
        }
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            Drain(waiter.m_wake->m_fd);
        }
        if (ready > 0 && fds[1].revents != 0) {
            Unregister(module, &waiter);
            result = WAIT_OBJECT_0 + aCount;
            break;
        }
    }
    return result;
}

struct CKwThreadStart
{
    std::shared_ptr<CKwObject> m_object;
    KwBeginThreadProc m_crtStart = nullptr;
    LPTHREAD_START_ROUTINE m_winStart = nullptr;
    void* m_argument = nullptr;
};

// The end of a thread: its mutexes are abandoned, its handle signalled.
void FinishThread(CKwObject* aObject, DWORD aExitCode)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    // Mutexes this thread still owns go to their next waiter as abandoned.
    DWORD self = aObject->m_threadId;
    for (auto& [id, candidate] : module.m_handles) {
        if (candidate->m_kind == EKwObjectKind::Mutex && candidate->m_owner == self) {
            candidate->m_owner = 0;
            candidate->m_recursion = 0;
            candidate->m_abandoned = true;
            Serve(module, candidate.get());
        }
    }
    aObject->m_exitCode = aExitCode;
    aObject->m_finished = true;
    Serve(module, aObject);
}

// Finishes the thread at a return and when ExitThread unwinds its stack.
struct CKwThreadEnd
{
    CKwObject* m_object;
    bool m_returned = false;
    DWORD m_code = 0;
    ~CKwThreadEnd() { FinishThread(m_object, m_returned ? m_code : t_exitCode); }
};

void* ThreadMain(void* aStart)
{
    std::unique_ptr<CKwThreadStart> start(static_cast<CKwThreadStart*>(aStart));
    CKwModule& module = Module();
    CKwObject* object = start->m_object.get();
    t_self.m_object = start->m_object;
    KwPlatformCrashThreadStart();
    {
        std::unique_lock<std::mutex> lock(module.m_lock);
        object->m_threadId = GetCurrentThreadId();
        object->m_started = true;
        module.m_threadState.notify_all();
        module.m_threadState.wait(lock, [object] { return object->m_suspendCount == 0; });
    }
    CKwThreadEnd end{object};
    end.m_code =
        start->m_crtStart != nullptr ? start->m_crtStart(start->m_argument) : start->m_winStart(start->m_argument);
    end.m_returned = true;
    return nullptr;
}

// Starts the thread; 0 on failure with errno set. The handle is ready when it returns.
HANDLE StartThread(KwBeginThreadProc aCrtStart, LPTHREAD_START_ROUTINE aWinStart, void* aArgument, bool aSuspended,
                   DWORD* aThreadId)
{
    CKwModule& module = Module();
    auto object = std::make_shared<CKwObject>(EKwObjectKind::Thread);
    object->m_suspendCount = aSuspended ? 1 : 0;
    auto start = std::make_unique<CKwThreadStart>();
    start->m_object = object;
    start->m_crtStart = aCrtStart;
    start->m_winStart = aWinStart;
    start->m_argument = aArgument;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    HANDLE handle = nullptr;
    {
        std::unique_lock<std::mutex> lock(module.m_lock);
        handle = module.Insert(object);
        int rc = pthread_create(&thread, &attr, &ThreadMain, start.get());
        if (rc != 0) {
            module.m_handles.erase(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
            pthread_attr_destroy(&attr);
            errno = rc;
            return nullptr;
        }
        start.release();
        module.m_threadState.wait(lock, [&object] { return object->m_started; });
        if (aThreadId != nullptr) {
            *aThreadId = object->m_threadId;
        }
    }
    pthread_attr_destroy(&attr);
    return handle;
}

// A new handle for a new object, or for the object already known by that name. Module lock held.
HANDLE InsertNamed(CKwModule& aModule, const std::shared_ptr<CKwObject>& aObject, LPCSTR aName)
{
    if (aName == nullptr || *aName == '\0') {
        SetLastError(ERROR_SUCCESS);
        return aModule.Insert(aObject);
    }
    auto it = aModule.m_names.find(aName);
    if (it != aModule.m_names.end()) {
        std::shared_ptr<CKwObject> existing = it->second.lock();
        if (existing) {
            if (existing->m_kind != aObject->m_kind) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            HANDLE handle = aModule.Insert(existing);
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    aModule.m_names[aName] = aObject;
    SetLastError(ERROR_SUCCESS);
    return aModule.Insert(aObject);
}

// The object of that kind, or null; module lock held, and the object lives while it is.
CKwObject* FindKind(HANDLE aHandle, EKwObjectKind aKind)
{
    const std::shared_ptr<CKwObject>* holder = Module().FindHolder(aHandle);
    if (holder == nullptr || (*holder)->m_kind != aKind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return holder->get();
}

enum class EKwEventChange
{
    Set,
    Reset,
    Pulse
};

// Set and Pulse wake the waiters the signal satisfies now; Pulse then clears it, so whoever waits later finds it
// reset.
BOOL ChangeEvent(HANDLE aEvent, EKwEventChange aChange)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aEvent, EKwObjectKind::Event);
    if (!object) {
        return FALSE;
    }
    object->m_signalled = aChange != EKwEventChange::Reset;
    if (object->m_signalled) {
        Serve(module, object);
    }
    if (aChange == EKwEventChange::Pulse) {
        object->m_signalled = false;
    }
    return TRUE;
}

std::recursive_mutex* SectionLock(LPCRITICAL_SECTION aSection)
{
    return std::launder(reinterpret_cast<std::recursive_mutex*>(aSection->m_storage));
}

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::m_storage));
static_assert(alignof(std::recursive_mutex) <= 16);

constexpr DWORD kMaxTlsSlots = 1024;
std::atomic<bool> g_tlsAllocated[kMaxTlsSlots];

} // namespace

extern "C" {

uintptr_t _beginthreadex(void* aSecurity, unsigned aStackSize, KwBeginThreadProc aStart, void* aArgument,
                         unsigned aInitFlag, unsigned* aThreadId)
{
    (void)aSecurity;
    (void)aStackSize;
    if (aStart == nullptr) {
        errno = EINVAL;
        return 0;
    }
    DWORD id = 0;
    HANDLE handle = StartThread(aStart, nullptr, aArgument, (aInitFlag & CREATE_SUSPENDED) != 0, &id);
    if (handle == nullptr) {
        return 0;
    }
    if (aThreadId != nullptr) {
        *aThreadId = id;
    }
    return reinterpret_cast<uintptr_t>(handle);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES aSecurity, SIZE_T aStackSize, LPTHREAD_START_ROUTINE aStart,
                    LPVOID aParameter, DWORD aFlags, LPDWORD aThreadId)
{
    (void)aSecurity;
    (void)aStackSize;
    if (aStart == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = StartThread(nullptr, aStart, aParameter, (aFlags & CREATE_SUSPENDED) != 0, aThreadId);
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return handle;
}

DWORD ResumeThread(HANDLE aThread)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aThread, EKwObjectKind::Thread);
    if (!object) {
        return static_cast<DWORD>(-1);
    }
    DWORD previous = object->m_suspendCount;
    if (previous > 0 && --object->m_suspendCount == 0) {
        module.m_threadState.notify_all();
    }
    return previous;
}

BOOL TerminateThread(HANDLE aThread, DWORD aExitCode)
{
    (void)aThread;
    (void)aExitCode;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL GetExitCodeThread(HANDLE aThread, LPDWORD aExitCode)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aThread, EKwObjectKind::Thread);
    if (!object || aExitCode == nullptr) {
        if (object) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return FALSE;
    }
    *aExitCode = object->m_finished ? object->m_exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetThreadId(HANDLE aThread)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aThread, EKwObjectKind::Thread);
    return object ? object->m_threadId : 0;
}

BOOL SetThreadPriority(HANDLE aThread, int aPriority)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aThread, EKwObjectKind::Thread);
    if (!object) {
        return FALSE;
    }
    if (aPriority < THREAD_PRIORITY_IDLE || aPriority > THREAD_PRIORITY_TIME_CRITICAL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    object->m_priority = aPriority;
    return TRUE;
}

int GetThreadPriority(HANDLE aThread)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aThread, EKwObjectKind::Thread);
    return object ? object->m_priority : THREAD_PRIORITY_ERROR_RETURN;
}

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0) {
        t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
    }
    return t_threadId;
}

void ExitThread(DWORD aExitCode)
{
    t_exitCode = aExitCode;
    pthread_exit(nullptr);
}

void _endthreadex(unsigned aExitCode)
{
    ExitThread(aExitCode);
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(kPseudoProcess);
}

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(kPseudoThread);
}

BOOL DuplicateHandle(HANDLE aSourceProcess, HANDLE aSource, HANDLE aTargetProcess, HANDLE* aTarget,
                     DWORD aDesiredAccess, BOOL aInheritHandle, DWORD aOptions)
{
    (void)aDesiredAccess;
    (void)aInheritHandle;
    if (reinterpret_cast<uintptr_t>(aSourceProcess) != kPseudoProcess ||
        reinterpret_cast<uintptr_t>(aTargetProcess) != kPseudoProcess) {
        SetLastError(ERROR_INVALID_HANDLE); // no other process is reachable
        return FALSE;
    }
    if (aTarget == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwModule& module = Module();
    std::shared_ptr<CKwObject> released; // a closed source goes after the lock
    std::lock_guard<std::mutex> guard(module.m_lock);
    std::shared_ptr<CKwObject> object = module.Find(aSource);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *aTarget = module.Insert(object);
    uintptr_t source = reinterpret_cast<uintptr_t>(aSource);
    if ((aOptions & DUPLICATE_CLOSE_SOURCE) != 0 && source <= kMaxHandleId) {
        auto it = module.m_handles.find(static_cast<uint32_t>(source));
        released = std::move(it->second);
        module.m_handles.erase(it);
    }
    return TRUE;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

BOOL CloseHandle(HANDLE aObject)
{
    CKwModule& module = Module();
    std::shared_ptr<CKwObject> last; // released after the lock
    std::lock_guard<std::mutex> guard(module.m_lock);
    uintptr_t value = reinterpret_cast<uintptr_t>(aObject);
    if (value == kPseudoThread) {
        return TRUE; // nothing to close
    }
    auto it = value == 0 || value > kMaxHandleId ? module.m_handles.end()
                                                 : module.m_handles.find(static_cast<uint32_t>(value));
    if (it == module.m_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    last = std::move(it->second);
    module.m_handles.erase(it);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE aObject, DWORD aMilliseconds)
{
    return WaitCommon(1, &aObject, FALSE, aMilliseconds, -1, 0, false);
}

DWORD WaitForMultipleObjects(DWORD aCount, const HANDLE* aObjects, BOOL aWaitAll, DWORD aMilliseconds)
{
    return WaitCommon(aCount, aObjects, aWaitAll, aMilliseconds, -1, 0, false);
}

void Sleep(DWORD aMilliseconds)
{
    if (aMilliseconds == 0) {
        sched_yield();
        return;
    }
    WaitCommon(0, nullptr, FALSE, aMilliseconds, -1, 0, true);
}

BOOL SwitchToThread()
{
    sched_yield();
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES aSecurity, BOOL aManualReset, BOOL aInitialState, LPCSTR aName)
{
    (void)aSecurity;
    auto object = std::make_shared<CKwObject>(EKwObjectKind::Event);
    object->m_manualReset = aManualReset != FALSE;
    object->m_signalled = aInitialState != FALSE;
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    return InsertNamed(module, object, aName);
}

BOOL SetEvent(HANDLE aEvent)
{
    return ChangeEvent(aEvent, EKwEventChange::Set);
}

BOOL ResetEvent(HANDLE aEvent)
{
    return ChangeEvent(aEvent, EKwEventChange::Reset);
}

BOOL PulseEvent(HANDLE aEvent)
{
    return ChangeEvent(aEvent, EKwEventChange::Pulse);
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES aSecurity, LONG aInitialCount, LONG aMaximumCount, LPCSTR aName)
{
    (void)aSecurity;
    if (aMaximumCount <= 0 || aInitialCount < 0 || aInitialCount > aMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<CKwObject>(EKwObjectKind::Semaphore);
    object->m_count = aInitialCount;
    object->m_maximum = aMaximumCount;
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    return InsertNamed(module, object, aName);
}

BOOL ReleaseSemaphore(HANDLE aSemaphore, LONG aReleaseCount, LONG* aPreviousCount)
{
    CKwModule& module = Module();
    CKwLaterWakes later; // written after the guard lets go
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aSemaphore, EKwObjectKind::Semaphore);
    if (!object) {
        return FALSE;
    }
    if (aReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (static_cast<LONGLONG>(object->m_count) + aReleaseCount > object->m_maximum) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (aPreviousCount != nullptr) {
        *aPreviousCount = object->m_count;
    }
    object->m_count += aReleaseCount;
    Serve(module, object, &later);
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES aSecurity, BOOL aInitialOwner, LPCSTR aName)
{
    (void)aSecurity;
    auto object = std::make_shared<CKwObject>(EKwObjectKind::Mutex);
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    HANDLE handle = InsertNamed(module, object, aName);
    DWORD error = GetLastError();
    if (handle != nullptr && error == ERROR_SUCCESS && aName != nullptr && *aName != '\0') {
        // New in this process: the other processes of the login tell whether the name exists.
        bool existed = false;
        object->m_share = CKwNamedLock::Open(aName, existed);
        if (!object->m_share) {
            error = GetLastError();
            module.m_handles.erase(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
            module.m_names.erase(aName);
            SetLastError(error);
            return nullptr;
        }
        if (existed) {
            error = ERROR_ALREADY_EXISTS;
        }
    }
    // An existing named mutex is not taken (as on Win32); a new one is when asked.
    if (handle != nullptr && error == ERROR_SUCCESS && aInitialOwner) {
        Take(object.get(), GetCurrentThreadId());
    }
    SetLastError(error);
    return handle;
}

BOOL ReleaseMutex(HANDLE aMutex)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    CKwObject* object = FindKind(aMutex, EKwObjectKind::Mutex);
    if (!object) {
        return FALSE;
    }
    if (object->m_owner != GetCurrentThreadId() || object->m_recursion == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--object->m_recursion == 0) {
        object->m_owner = 0;
        Serve(module, object);
    }
    return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION aSection)
{
    if (aSection == nullptr) {
        return;
    }
    new (aSection->m_storage) std::recursive_mutex();
    aSection->OwningThread = 0;
    aSection->RecursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION aSection, DWORD aSpinCount)
{
    (void)aSpinCount;
    if (aSection == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InitializeCriticalSection(aSection);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION aSection)
{
    SectionLock(aSection)->lock();
    __atomic_store_n(&aSection->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++aSection->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION aSection)
{
    if (!SectionLock(aSection)->try_lock()) {
        return FALSE;
    }
    __atomic_store_n(&aSection->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++aSection->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION aSection)
{
    if (__atomic_load_n(&aSection->OwningThread, __ATOMIC_RELAXED) != GetCurrentThreadId() ||
        aSection->RecursionCount <= 0) {
        fprintf(stderr, "KwPlatform: LeaveCriticalSection by a thread that does not own it (tid %u)\n",
                GetCurrentThreadId());
        return;
    }
    if (--aSection->RecursionCount == 0) {
        __atomic_store_n(&aSection->OwningThread, 0u, __ATOMIC_RELAXED);
    }
    SectionLock(aSection)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION aSection)
{
    if (aSection == nullptr) {
        return;
    }
    SectionLock(aSection)->~recursive_mutex();
    aSection->OwningThread = 0;
    aSection->RecursionCount = 0;
}

DWORD TlsAlloc()
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return TLS_OUT_OF_INDEXES;
    }
    if (key >= kMaxTlsSlots) {
        pthread_key_delete(key);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return TLS_OUT_OF_INDEXES;
    }
    g_tlsAllocated[key].store(true);
    return static_cast<DWORD>(key);
}

LPVOID TlsGetValue(DWORD aIndex)
{
    if (aIndex >= kMaxTlsSlots || !g_tlsAllocated[aIndex].load(std::memory_order_relaxed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS); // so a stored NULL can be told from a failure
    return pthread_getspecific(static_cast<pthread_key_t>(aIndex));
}

BOOL TlsSetValue(DWORD aIndex, LPVOID aValue)
{
    if (aIndex >= kMaxTlsSlots || !g_tlsAllocated[aIndex].load(std::memory_order_relaxed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return pthread_setspecific(static_cast<pthread_key_t>(aIndex), aValue) == 0 ? TRUE : FALSE;
}

BOOL TlsFree(DWORD aIndex)
{
    if (aIndex >= kMaxTlsSlots || !g_tlsAllocated[aIndex].exchange(false)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pthread_key_delete(static_cast<pthread_key_t>(aIndex));
    return TRUE;
}

} // extern "C"

DWORD KwPlatformWaitObjectsOrFd(DWORD aCount, const HANDLE* aObjects, BOOL aWaitAll, DWORD aMilliseconds, int aFd,
                                short aFdEvents)
{
    return WaitCommon(aCount, aObjects, aWaitAll, aMilliseconds, aFd, aFdEvents, false);
}

std::string KwPlatformNamedMutexFile(LPCSTR aName)
{
    return aName == nullptr || *aName == '\0' ? std::string() : CKwNamedLock::FileOf(aName);
}

size_t KwPlatformLiveHandleCount()
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    return module.m_handles.size();
}

DWORD KwPlatformWaiterCount(HANDLE aObject)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    std::shared_ptr<CKwObject> object = module.Find(aObject);
    DWORD count = 0;
    for (CKwWaitLink* link = object ? object->m_firstWaiter : nullptr; link != nullptr; link = link->m_next) {
        ++count;
    }
    return count;
}

HANDLE KwPlatformHandleInsert(std::shared_ptr<void> aObject, int aKind)
{
    if (!aObject) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<CKwObject>(EKwObjectKind::External);
    object->m_external = std::move(aObject);
    object->m_externalKind = aKind;
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    return module.Insert(object);
}

std::shared_ptr<void> KwPlatformHandleLookup(HANDLE aHandle, int aKind)
{
    CKwModule& module = Module();
    std::lock_guard<std::mutex> guard(module.m_lock);
    std::shared_ptr<CKwObject> object = module.Find(aHandle);
    if (!object || object->m_kind != EKwObjectKind::External || object->m_externalKind != aKind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object->m_external;
}
