#pragma once
// What every reactor shares, whatever brings its notifications: the handler repository, the dispatch of one
// notification to a handler, the draining of the event queue in batches of at most five, the timer tick, opening
// and closing. A reactor is also its thread's timer queue.
//
// Thread: everything but PostEvent, SendEvent and GetPendingEventsCount (and the concrete reactor's
// NotifyHandler and StopEventLoop) belongs to the reactor's own thread, the one that called Open; none of it
// takes a lock. Handler callbacks and events run on that thread, outside the queue's lock.
#include <map>

#include "KwEventQueueBase.h"
#include "KwReactorInterface.h"
#include "KwTimerQueue.h"
#include "KwUtilClasses.h"

class CKwTimerQueueOrderedList;

class KW_FRAMEWORK_EXPORT CKwEventHandlerRepository
{
public:
    struct CElement
    {
        CElement(IKwEventHandler* aEh = NULL, IKwEventHandler::MASK aMask = IKwEventHandler::NULL_MASK)
            : m_pEh(aEh), m_Mask(aMask)
        {}
        BOOL IsCleared() const { return m_pEh == NULL; }
        IKwEventHandler* m_pEh;
        IKwEventHandler::MASK m_Mask;
    };

    CKwEventHandlerRepository();
    ~CKwEventHandlerRepository();

    // 10003 while handlers are registered.
    [[nodiscard]] int Open();
    int Close();
    // 0 and the element, or 10011.
    int Find(KW_HANDLE aFd, CElement& aElement) const;
    // Inserts or overwrites: 10012 when the handle had a handler, else 0.
    int Bind(KW_HANDLE aFd, const CElement& aElement);
    int UnBind(KW_HANDLE aFd);
    size_t GetCount() const { return m_Handlers.size(); }

private:
    std::map<KW_HANDLE, CElement> m_Handlers;
};

class KW_FRAMEWORK_EXPORT CKwReactorBase : public IKwReactor, public IKwTimerQueue
{
public:
    CKwReactorBase();
    virtual ~CKwReactorBase();

    // Any thread. When the queue was empty, also asks for a queue notification (one outstanding per non-empty
    // queue; the batch that finds more re-notifies).
    [[nodiscard]] virtual int PostEvent(IKwEvent* aEvent, EPriority aPriority = EPRIORITY_NORMAL) override;
    [[nodiscard]] virtual int SendEvent(IKwEvent* aEvent) override;
    virtual DWORD GetPendingEventsCount() override;

    [[nodiscard]] virtual int Open() override;
    virtual int RegisterHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask) override;
    virtual int RemoveHandler(IKwEventHandler* aEh,
                              IKwEventHandler::MASK aMask = IKwEventHandler::ALL_EVENTS_MASK) override;
    // Drops timers, registrations (without OnClose) and pending events (unrun; senders released with 10009).
    virtual int Close() override;

    // 10002 when there is no timer queue (not opened, or closed).
    virtual int ScheduleTimer(IKwTimerHandler* aEh, void* aArg, const CKwTimeValue& aInterval, DWORD aCount) override;
    virtual int CancelTimer(IKwTimerHandler* aEh) override;

    // One notification for aFd (KW_INVALID_HANDLE: run one batch of queued events). aReason is for logs only;
    // aIsNotify marks a NotifyHandler request.
    int ProcessHandleEvent(KW_HANDLE aFd, IKwEventHandler::MASK aMask, int aReason, BOOL aIsNotify);
    int ProcessTimerTick();
    // For the periodic tick: runs one batch when events wait and no batch is running (a lost notification
    // never strands them).
    void ProcessPendingEventsOnTick();

    // Owner thread: the registered mask of aFd, or NULL_MASK.
    IKwEventHandler::MASK GetRegisteredMask(KW_HANDLE aFd) const;
    size_t GetHandlerCount() const { return m_EhRepository.GetCount(); }
    BOOL IsStopped() const { return m_StopFlag.IsFlagStopped(); }

protected:
    virtual void OnHandleRemoved(KW_HANDLE aFd) = 0;
    virtual int OnHandleRegister(KW_HANDLE aFd, IKwEventHandler::MASK aMask, IKwEventHandler* aEh) = 0;

    int RemoveHandleWithoutFinding_i(KW_HANDLE aFd, const CKwEventHandlerRepository::CElement& aElement,
                                     IKwEventHandler::MASK aMask);

    CKwEventQueueUsingMutex m_EventQueue;
    CKwEventQueueBase::EventsType m_Batch; // the events of the notification being handled
    CKwStopFlag m_StopFlag;
    CKwEnsureSingleThread m_Est;
    CKwTimerQueueOrderedList* m_pTimerQueue;
    CKwEventHandlerRepository m_EhRepository;
    BOOL m_bDispatching;
    BOOL m_bNotifyAgain;
};
