#pragma once
// Threads, waitable objects (threads, events, semaphores, mutexes), critical sections, interlocked operations and
// thread-local slots with their Win32 names.
//
// Handles: every HANDLE handed out here is a small id (below 2^31) from a counter; a closed id is not handed out
// again until the counter wraps, so a stale handle fails with ERROR_INVALID_HANDLE instead of reaching a new object.
// An object lives until its last handle is closed and no wait uses it any more.
//
// Waits: every time-out is virtual milliseconds of the platform clock (KwPlatformClock.h): it is scaled by the speed
// factor, and a test's KwPlatformClockAdvance ends waits whose time has come. All calls may come from any thread.
//
// A thread cannot be killed: TerminateThread always fails. A caller whose join times out logs it and lets the thread
// go (CloseHandle on a running thread is fine; the thread runs on and cleans up after itself).
#include <memory>
#include <string>

#include "KwPlatformTypes.h"

#define STILL_ACTIVE 259u
#define WAIT_ABANDONED_0 WAIT_ABANDONED
#define CREATE_SUSPENDED 0x00000004u
#define MAXIMUM_WAIT_OBJECTS 64u
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID aParameter);
typedef unsigned(__stdcall* KwBeginThreadProc)(void* aParameter);

// Recursive lock. The storage holds the lock itself; the struct must not be copied or moved once initialised.
struct CRITICAL_SECTION
{
    alignas(16) unsigned char m_storage[64];
    DWORD OwningThread; // thread id of the owner, 0 when free (atomic; tells a Leave by another thread)
    LONG RecursionCount;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
typedef CRITICAL_SECTION* PCRITICAL_SECTION;

extern "C" {
// Thread start. The start routine runs on a new thread; its return value becomes the exit code and the thread
// handle becomes signalled when it has returned. _beginthreadex returns 0 and sets errno on failure; CreateThread
// returns NULL and sets the last error. The id written back is the new thread's GetCurrentThreadId. Security and
// stack-size arguments are accepted and ignored (0 = default stack). CREATE_SUSPENDED holds the thread until
// ResumeThread.
KW_PLATFORM_EXPORT uintptr_t _beginthreadex(void* aSecurity, unsigned aStackSize, KwBeginThreadProc aStart,
                                            void* aArgument, unsigned aInitFlag, unsigned* aThreadId);
KW_PLATFORM_EXPORT HANDLE CreateThread(LPSECURITY_ATTRIBUTES aSecurity, SIZE_T aStackSize,
                                       LPTHREAD_START_ROUTINE aStart, LPVOID aParameter, DWORD aFlags,
                                       LPDWORD aThreadId);
KW_PLATFORM_EXPORT DWORD ResumeThread(HANDLE aThread); // previous suspend count, (DWORD)-1 on failure
// Always FALSE with ERROR_NOT_SUPPORTED: no thread is killed in this system.
KW_PLATFORM_EXPORT BOOL TerminateThread(HANDLE aThread, DWORD aExitCode);
// STILL_ACTIVE while the thread runs, then the start routine's return value.
KW_PLATFORM_EXPORT BOOL GetExitCodeThread(HANDLE aThread, LPDWORD aExitCode);
KW_PLATFORM_EXPORT DWORD GetThreadId(HANDLE aThread);
// Kept and reported back only: a normal user cannot raise priorities on Linux, and nothing here depends on them.
KW_PLATFORM_EXPORT BOOL SetThreadPriority(HANDLE aThread, int aPriority);
KW_PLATFORM_EXPORT int GetThreadPriority(HANDLE aThread);
KW_PLATFORM_EXPORT DWORD GetCurrentThreadId(); // the kernel thread id (gettid)
// Ends the calling thread with that exit code (its handle becomes signalled); C++ objects on its stack are
// destroyed on the way, as at a return.
KW_PLATFORM_EXPORT void ExitThread(DWORD aExitCode);
KW_PLATFORM_EXPORT void _endthreadex(unsigned aExitCode);
// Pseudo handles as on Win32: (HANDLE)-1 is this process, (HANDLE)-2 the calling thread wherever it is used.
// They need no CloseHandle; DuplicateHandle turns the thread one into a real handle (any thread, also threads
// not started here, whose handle becomes signalled when they end).
KW_PLATFORM_EXPORT HANDLE GetCurrentProcess();
KW_PLATFORM_EXPORT HANDLE GetCurrentThread();
// Within this process only (both process handles GetCurrentProcess()): a new handle to the same object.
KW_PLATFORM_EXPORT BOOL DuplicateHandle(HANDLE aSourceProcess, HANDLE aSource, HANDLE aTargetProcess, HANDLE* aTarget,
                                        DWORD aDesiredAccess, BOOL aInheritHandle, DWORD aOptions);
KW_PLATFORM_EXPORT DWORD GetCurrentProcessId();

// Closes any handle of this module (thread, event, semaphore, mutex) and handles other modules put in its table
// (files). FALSE with ERROR_INVALID_HANDLE for an unknown one.
KW_PLATFORM_EXPORT BOOL CloseHandle(HANDLE aObject);

// WAIT_OBJECT_0 (+ index) when signalled, WAIT_TIMEOUT, or WAIT_FAILED with the last error (bad handle, count 0 or
// above MAXIMUM_WAIT_OBJECTS). A wait that succeeds takes what it waited for: one count of a semaphore, the signal
// of an auto-reset event. With aWaitAll every object is taken at once or none. Waiters are served first come first.
KW_PLATFORM_EXPORT DWORD WaitForSingleObject(HANDLE aObject, DWORD aMilliseconds);
KW_PLATFORM_EXPORT DWORD WaitForMultipleObjects(DWORD aCount, const HANDLE* aObjects, BOOL aWaitAll,
                                                DWORD aMilliseconds);

// Sleep(0) and SwitchToThread yield. Sleep never ends early; a clock advance ends it once its virtual time passed.
KW_PLATFORM_EXPORT void Sleep(DWORD aMilliseconds);
KW_PLATFORM_EXPORT BOOL SwitchToThread();

// Names (events, semaphores, mutexes): a name seen before in this process gives a new handle to the same object
// and sets ERROR_ALREADY_EXISTS (the last error is ERROR_SUCCESS otherwise); a name used by another kind of object
// fails with ERROR_INVALID_HANDLE. Names of events and semaphores are not shared with other processes.
//
// Events. Manual reset: stays signalled until ResetEvent and releases every waiter. Auto reset: releases one waiter
// and falls back to non-signalled. PulseEvent releases the threads waiting at that moment (all of them for manual
// reset, one for auto reset) and leaves the event non-signalled; nobody waiting means nothing happens.
KW_PLATFORM_EXPORT HANDLE CreateEventA(LPSECURITY_ATTRIBUTES aSecurity, BOOL aManualReset, BOOL aInitialState,
                                       LPCSTR aName);
KW_PLATFORM_EXPORT BOOL SetEvent(HANDLE aEvent);
KW_PLATFORM_EXPORT BOOL ResetEvent(HANDLE aEvent);
KW_PLATFORM_EXPORT BOOL PulseEvent(HANDLE aEvent);

// Semaphores: 0 <= initial <= maximum, maximum > 0, else NULL with ERROR_INVALID_PARAMETER. A release that would
// pass the maximum fails with ERROR_TOO_MANY_POSTS and changes nothing.
KW_PLATFORM_EXPORT HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES aSecurity, LONG aInitialCount, LONG aMaximumCount,
                                           LPCSTR aName);
KW_PLATFORM_EXPORT BOOL ReleaseSemaphore(HANDLE aSemaphore, LONG aReleaseCount, LONG* aPreviousCount);

// Mutexes: owned by the thread whose wait took them, recursive for it. A mutex whose owner thread (one started
// here) ends without releasing it goes to the next waiter with WAIT_ABANDONED (+ index). ReleaseMutex by a thread
// that does not own it fails with ERROR_NOT_OWNER.
// A mutex's name, unlike the other kinds', is shared by the processes of one login: CreateMutexA sets
// ERROR_ALREADY_EXISTS (and takes nothing) while any process holds a handle to that name, and the name is free
// again once every such handle is closed or its process has ended in any way. The processes share the name only:
// ownership and waits stay within each process. "Global\" and "Local\" in front name the same. The name's lock
// file is KwPlatformNamedMutexFile; NULL with the last error when it cannot be used.
KW_PLATFORM_EXPORT HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES aSecurity, BOOL aInitialOwner, LPCSTR aName);
KW_PLATFORM_EXPORT BOOL ReleaseMutex(HANDLE aMutex);

// Critical sections: recursive; Leave by a thread that does not own it is a caller bug (logged, ignored).
KW_PLATFORM_EXPORT void InitializeCriticalSection(LPCRITICAL_SECTION aSection);
KW_PLATFORM_EXPORT BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION aSection, DWORD aSpinCount);
KW_PLATFORM_EXPORT void EnterCriticalSection(LPCRITICAL_SECTION aSection);
KW_PLATFORM_EXPORT BOOL TryEnterCriticalSection(LPCRITICAL_SECTION aSection);
KW_PLATFORM_EXPORT void LeaveCriticalSection(LPCRITICAL_SECTION aSection);
KW_PLATFORM_EXPORT void DeleteCriticalSection(LPCRITICAL_SECTION aSection);

// Thread-local slots (no destructor runs at thread exit, as on Win32). TlsGetValue of a slot never set is NULL.
KW_PLATFORM_EXPORT DWORD TlsAlloc();
KW_PLATFORM_EXPORT LPVOID TlsGetValue(DWORD aIndex);
KW_PLATFORM_EXPORT BOOL TlsSetValue(DWORD aIndex, LPVOID aValue);
KW_PLATFORM_EXPORT BOOL TlsFree(DWORD aIndex);
}

// Waits for the objects like WaitForMultipleObjects and, in the same wait, for a file descriptor to become ready
// for aFdEvents (poll events). Returns WAIT_OBJECT_0 + aCount when the descriptor is ready first. For the message
// queue's MsgWaitForMultipleObjects; aFd < 0 means no descriptor.
KW_PLATFORM_EXPORT DWORD KwPlatformWaitObjectsOrFd(DWORD aCount, const HANDLE* aObjects, BOOL aWaitAll,
                                                   DWORD aMilliseconds, int aFd, short aFdEvents);

// Threads blocked on the object now (0 for an unknown handle); tests use it to know a thread is waiting.
KW_PLATFORM_EXPORT DWORD KwPlatformWaiterCount(HANDLE aObject);

// Handles for objects of the stand-in's other modules (a file, ...): the table shares ownership of the object;
// CloseHandle drops the handle's share, and the object goes when its last user lets it go. Waiting on such a handle
// fails with ERROR_INVALID_HANDLE. Lookup gives null (and sets ERROR_INVALID_HANDLE) for another kind or an unknown
// handle. Kinds: KwPlatformHandleKindFile, or 100 and above for modules that come later.
constexpr int KwPlatformHandleKindFile = 1;
KW_PLATFORM_EXPORT HANDLE KwPlatformHandleInsert(std::shared_ptr<void> aObject, int aKind);
KW_PLATFORM_EXPORT std::shared_ptr<void> KwPlatformHandleLookup(HANDLE aHandle, int aKind);

// The lock file that stands for a mutex name among the login's processes (a Linux path; "" when the runtime
// folder cannot be used): every process holding the name keeps a shared flock on it.
KW_PLATFORM_EXPORT std::string KwPlatformNamedMutexFile(LPCSTR aName);

// Number of live handles of this module (threads, events, semaphores); tests use it to find leaks.
KW_PLATFORM_EXPORT size_t KwPlatformLiveHandleCount();

// Interlocked operations: full barriers, on 32-bit LONG (and pointer) cells. Return values as on Win32:
// Increment/Decrement give the new value, Exchange/CompareExchange/ExchangeAdd the old one.
namespace KwPlatformDetail {
// Gives the value the cell held before; it took aExchange only when that value was aComparand.
template <typename T>
inline T CompareExchange(T volatile* aTarget, T aExchange, T aComparand)
{
    T expected = aComparand;
    __atomic_compare_exchange_n(aTarget, &expected, aExchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}
} // namespace KwPlatformDetail
inline LONG InterlockedIncrement(LONG volatile* aTarget)
{
    return __atomic_add_fetch(aTarget, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* aTarget)
{
    return __atomic_sub_fetch(aTarget, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* aTarget, LONG aValue)
{
    return __atomic_exchange_n(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* aTarget, LONG aValue)
{
    return __atomic_fetch_add(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* aTarget, LONG aExchange, LONG aComparand)
{
    return KwPlatformDetail::CompareExchange(aTarget, aExchange, aComparand);
}
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* aTarget)
{
    return __atomic_add_fetch(aTarget, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* aTarget)
{
    return __atomic_sub_fetch(aTarget, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchange64(LONGLONG volatile* aTarget, LONGLONG aValue)
{
    return __atomic_exchange_n(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* aTarget, LONGLONG aValue)
{
    return __atomic_fetch_add(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(LONGLONG volatile* aTarget, LONGLONG aExchange, LONGLONG aComparand)
{
    return KwPlatformDetail::CompareExchange(aTarget, aExchange, aComparand);
}
inline void* InterlockedExchangePointer(void* volatile* aTarget, void* aValue)
{
    return __atomic_exchange_n(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* aTarget, void* aExchange, void* aComparand)
{
    return KwPlatformDetail::CompareExchange(aTarget, aExchange, aComparand);
}

// Unsuffixed names as the ANSI build spells them.
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES aSecurity, BOOL aManualReset, BOOL aInitialState, LPCSTR aName)
{
    return CreateEventA(aSecurity, aManualReset, aInitialState, aName);
}
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES aSecurity, BOOL aInitialOwner, LPCSTR aName)
{
    return CreateMutexA(aSecurity, aInitialOwner, aName);
}
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES aSecurity, LONG aInitialCount, LONG aMaximumCount, LPCSTR aName)
{
    return CreateSemaphoreA(aSecurity, aInitialCount, aMaximumCount, aName);
}
