#pragma once
// Reactor interfaces: a reactor is the event queue of a reactor thread plus handler registration and the loop.
// Everything but PostEvent, SendEvent, GetPendingEventsCount, NotifyHandler and StopEventLoop belongs to the
// reactor's own thread.
#include "KwEventQueue.h"
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"

typedef LONG_PTR KW_HANDLE;
#define KW_INVALID_HANDLE ((KW_HANDLE)-1)

class KW_FRAMEWORK_EXPORT IKwEventHandler
{
public:
    typedef long MASK;
    enum
    {
        NULL_MASK = 0,
        ACCEPT_MASK = (1 << 0),
        CONNECT_MASK = (1 << 1),
        READ_MASK = (1 << 2),
        WRITE_MASK = (1 << 3),
        EXCEPT_MASK = (1 << 4),
        TIMER_MASK = (1 << 5),
        ALL_EVENTS_MASK = 0x3F, // the registration bits
        SHOULD_CALL = (1 << 6), // in a removal: call OnClose after removing
        CLOSE_MASK = (1 << 7), // in a notification: the handle was closed or failed
        EVENTQUEUE_MASK = (1 << 8)
    };

    // OnInput/OnOutput: 0 handled, -2 would block, anything else ends the registration and brings OnClose.
    virtual KW_HANDLE GetHandle() const { return KW_INVALID_HANDLE; }
    virtual int OnInput(KW_HANDLE aFd = KW_INVALID_HANDLE)
    {
        (void)aFd;
        return -1;
    }
    virtual int OnOutput(KW_HANDLE aFd = KW_INVALID_HANDLE)
    {
        (void)aFd;
        return -1;
    }
    virtual int OnException(KW_HANDLE aFd = KW_INVALID_HANDLE)
    {
        (void)aFd;
        return -1;
    }
    // The handler has been removed because its handle closed or failed; aMask is the registered mask.
    virtual int OnClose(KW_HANDLE aFd, MASK aMask)
    {
        (void)aFd;
        (void)aMask;
        return -1;
    }
    virtual ~IKwEventHandler() {}
};

class KW_FRAMEWORK_EXPORT IKwReactor : public IKwEventQueue
{
public:
    // Opens the reactor in the thread that will run it.
    [[nodiscard]] virtual int Open() = 0;
    // 0 new, 10012 handle known (handler and mask replaced), 10008 bad argument.
    virtual int RegisterHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask) = 0;
    // 0 removed, 10012 mask reduced, 10011 not registered, 10008 bad argument; never calls OnClose.
    virtual int RemoveHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask = IKwEventHandler::ALL_EVENTS_MASK) = 0;
    // Asks the reactor thread to process aMask for aEh (NULL: the event queue); callable from any thread.
    virtual int NotifyHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask) = 0;
    virtual int RunEventLoop() = 0;
    // Callable from any thread; the loop ends after its next message and the queue refuses new events.
    virtual int StopEventLoop() = 0;
    virtual int Close() = 0;
};
