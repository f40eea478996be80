#pragma once
// Registration points of the message queue for the modules that watch descriptors of their own or keep state per
// window (the sockets, the host look-ups, later the window layer): the queue calls what registered here, never a
// module by name.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwPlatformMsgQueue.h"

// Descriptors that a thread's queue polls together with its wake-up descriptor, whenever GetMessageA,
// PeekMessageA, WaitMessage or MsgWaitForMultipleObjects look for work. Both calls run on the queue's thread with
// no queue lock held.
class KW_PLATFORM_EXPORT IKwWaitSource
{
public:
    // Appends the descriptors to watch for the thread (a cookie for each, given back to Dispatch) and may post what
    // is already known to hold.
    virtual void Collect(DWORD aThreadId, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aCookies) = 0;
    // What the poll reported for the descriptors of the last Collect (entries with revents 0 included); readiness
    // becomes posted messages, so it keeps its order against PostMessageA.
    virtual void Dispatch(const pollfd* aFds, const uintptr_t* aCookies, size_t aCount) = 0;

protected:
    IKwWaitSource() = default;
    virtual ~IKwWaitSource() = default;
};

// Told after a window left the table (DestroyWindow after WM_NCDESTROY, or the end of its thread), on the thread
// that destroyed it, with no lock held: state kept for the window ends without further messages.
class KW_PLATFORM_EXPORT IKwWindowGoneObserver
{
public:
    virtual void OnWindowGone(HWND aWindow) = 0;

protected:
    IKwWindowGoneObserver() = default;
    virtual ~IKwWindowGoneObserver() = default;
};

// A source is asked only by the queues it is added to, so a queue that no source watches does no work for them.
// Any thread; adding twice is adding once. The queue is woken so that a wait in progress looks again. FALSE with
// ERROR_INVALID_THREAD_ID when the thread has no queue (or its queue has ended). A source must outlive its additions
// and any call in progress: the queue calls it without a lock.
KW_PLATFORM_EXPORT BOOL KwPlatformAddWaitSource(DWORD aThreadId, IKwWaitSource* aSource);
KW_PLATFORM_EXPORT BOOL KwPlatformRemoveWaitSource(DWORD aThreadId, IKwWaitSource* aSource);
// Observers are told in the order they were added. Each must outlive its registration and any call in progress.
KW_PLATFORM_EXPORT void KwPlatformAddWindowGoneObserver(IKwWindowGoneObserver* aObserver);
KW_PLATFORM_EXPORT void KwPlatformRemoveWindowGoneObserver(IKwWindowGoneObserver* aObserver);
// Counters for tests. How many times the calling thread's queue asked a wait source to collect (an idle queue asks
// none), and how many selected sockets the socket source's looks went through so far (a queue looks at its own
// thread's only).
KW_PLATFORM_EXPORT uint64_t KwPlatformWaitSourceCollects();
KW_PLATFORM_EXPORT uint64_t KwPlatformWsaSocketsExamined();
// How many changes the socket source made to its epoll sets so far (registrations added, changed or removed).
KW_PLATFORM_EXPORT uint64_t KwPlatformWsaEpollChanges();
// Whether a thread that selects its first socket from now on watches its sockets with one epoll set (the default:
// a look works out only the sockets whose state changed) or polls all of them at every look (FALSE, the plain form).
// Threads that already have selected sockets keep their form until their last selection ends.
KW_PLATFORM_EXPORT void KwPlatformUseSocketEpoll(bool aOn);
