/*
 * Hands handle events, timers and posted events to their handlers on one owner thread. Open ties
 * the reactor to the calling thread and must come before handlers or timers are registered. Handle
 * events go from ProcessHandleEvent to the handler found in m_EhRepository. Posted events wait in
 * m_EventQueue until a ProcessHandleEvent call on KW_INVALID_HANDLE runs a batch of them.
 * ProcessTimerTick drives the timer queue, and ProcessPendingEventsOnTick picks up events whose
 * notification failed.
 */
#include "KwReactorBase.h"

#include <new>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwTimerQueueOrderedList.h"

namespace {
// Caps a batch, so that a long event queue does not hold up handles and timers until it is empty.
const DWORD kMaxEventsPerNotification = 5;

// KW_INVALID_HANDLE also stands for the event queue in ProcessHandleEvent, so it must not get into
// the repository.
inline bool IsVaildHandle(KW_HANDLE aFd)
{
    return aFd != KW_INVALID_HANDLE;
}
} // namespace

CKwEventHandlerRepository::CKwEventHandlerRepository() {}

CKwEventHandlerRepository::~CKwEventHandlerRepository()
{
    KW_INFO_TRACE_THIS("CKwEventHandlerRepository::~CKwEventHandlerRepository");
    m_Handlers.clear();
}

int CKwEventHandlerRepository::Open()
{
    KW_ASSERTE_RETURN(m_Handlers.empty(), KW_ERROR_ALREADY_INITIALIZED);
    return KW_OK;
}

// Entries are dropped without OnClose being called on their handlers.
int CKwEventHandlerRepository::Close()
{
    m_Handlers.clear();
    return KW_OK;
}

int CKwEventHandlerRepository::Find(KW_HANDLE aFd, CElement& aElement) const
{
    auto it = m_Handlers.find(aFd);
    if (it == m_Handlers.end() || it->second.IsCleared())
        return KW_ERROR_NOT_FOUND;
    // A copy, so the caller can still use it after the entry is changed or erased.
    aElement = it->second;
    return KW_OK;
}

int CKwEventHandlerRepository::Bind(KW_HANDLE aFd, const CElement& aElement)
{
    auto it = m_Handlers.find(aFd);
    if (it == m_Handlers.end()) {
        m_Handlers.emplace(aFd, aElement);
        return KW_OK;
    }
    BOOL hadHandler = !it->second.IsCleared();
    it->second = aElement;
    // KW_ERROR_FOUND tells that a live entry was replaced; the new one is in place all the same.
    return hadHandler ? KW_ERROR_FOUND : KW_OK;
}

int CKwEventHandlerRepository::UnBind(KW_HANDLE aFd)
{
    return m_Handlers.erase(aFd) ? KW_OK : KW_ERROR_NOT_FOUND;
}

CKwReactorBase::CKwReactorBase() : m_pTimerQueue(NULL), m_bDispatching(FALSE), m_bNotifyAgain(FALSE) {}

CKwReactorBase::~CKwReactorBase()
{
    m_EhRepository.Close();
    delete m_pTimerQueue;
    m_pTimerQueue = NULL;
}

int CKwReactorBase::PostEvent(IKwEvent* aEvent, EPriority aPriority)
{
    DWORD oldSize = 0;
    // Only the post that finds the queue empty notifies, so three quick posts cost one
    // notification. While events remain, the batch in ProcessHandleEvent asks for the next one
    // itself.
    int rv = m_EventQueue.PostEventWithOldSize(aEvent, aPriority, &oldSize);
    // A failed notification leaves the event queued; the periodic tick runs it.
    if (KW_SUCCEEDED(rv) && oldSize == 0)
        NotifyHandler(NULL, IKwEventHandler::EVENTQUEUE_MASK);
    return rv;
}

int CKwReactorBase::SendEvent(IKwEvent* aEvent)
{
    return m_EventQueue.SendEventThrough(aEvent, this);
}

DWORD CKwReactorBase::GetPendingEventsCount()
{
    return m_EventQueue.GetPendingEventsCount();
}

int CKwReactorBase::Open()
{
    // The calling thread becomes the owner for the KW_ASSERT_OWNER_THREAD checks, so Open belongs
    // on the thread that will run the reactor.
    m_Est.Reset2CurrentThreadId();
    m_EventQueue.Reset2CurrentThreadId();
    m_StopFlag.m_Est.Reset2CurrentThreadId();
    if (!m_pTimerQueue) {
        m_pTimerQueue = new (std::nothrow) CKwTimerQueueOrderedList();
        if (!m_pTimerQueue)
            return KW_ERROR_OUT_OF_MEMORY;
    }
    return m_EhRepository.Open();
}

// The mask replaces the old one and is not merged: WRITE_MASK on a handle that had READ_MASK
// leaves only WRITE_MASK. KW_ERROR_FOUND reports such a replacement, which has taken effect.
int CKwReactorBase::RegisterHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_ASSERTE_RETURN(aEh, KW_ERROR_INVALID_ARG);
    IKwEventHandler::MASK mask = aMask & IKwEventHandler::ALL_EVENTS_MASK;
    if (mask == IKwEventHandler::NULL_MASK) {
        KW_WARNING_TRACE_THIS("CKwReactorBase::RegisterHandler, NULL_MASK. aMask=" << aMask);
        return KW_ERROR_INVALID_ARG;
    }
    KW_HANDLE aFd = aEh->GetHandle();
    KW_ASSERTE_RETURN(IsVaildHandle(aFd), KW_ERROR_INVALID_ARG);
    KW_HANDLE fd = aFd;

    CKwEventHandlerRepository::CElement element;
    BOOL known = KW_SUCCEEDED(m_EhRepository.Find(fd, element));
    if (known && element.m_pEh == aEh && element.m_Mask == mask)
        return KW_OK;
    if (!known) {
        // Comes before Bind, so that a failure leaves no entry behind. A known handle does not go
        // through it again.
        int rv = OnHandleRegister(fd, mask, aEh);
        if (KW_FAILED(rv))
            return rv;
    }
    int rv = m_EhRepository.Bind(fd, CKwEventHandlerRepository::CElement(aEh, mask));
    return rv == KW_ERROR_FOUND ? KW_ERROR_FOUND : KW_OK;
}

int CKwReactorBase::RemoveHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_ASSERTE_RETURN(aEh, KW_ERROR_INVALID_ARG);
    IKwEventHandler::MASK mask = aMask & IKwEventHandler::ALL_EVENTS_MASK;
    if (mask == IKwEventHandler::NULL_MASK) {
        KW_WARNING_TRACE_THIS("CKwReactorBase::RemoveHandler, NULL_MASK. aMask=" << aMask);
        return KW_ERROR_INVALID_ARG;
    }
    KW_HANDLE aFd = aEh->GetHandle();
    KW_ASSERTE_RETURN(IsVaildHandle(aFd), KW_ERROR_INVALID_ARG);
    KW_HANDLE fd = aFd;

    CKwEventHandlerRepository::CElement element;
    if (KW_FAILED(m_EhRepository.Find(fd, element)))
        return KW_ERROR_NOT_FOUND;
    return RemoveHandleWithoutFinding_i(fd, element, mask);
}

// Takes aMask away from the handle's mask. KW_ERROR_FOUND means other events remain registered,
// for example when READ_MASK goes and WRITE_MASK stays; KW_OK means the handle is gone or nothing
// changed. aElement must be a copy, not a reference into the repository, because it is read after
// UnBind.
int CKwReactorBase::RemoveHandleWithoutFinding_i(KW_HANDLE aFd, const CKwEventHandlerRepository::CElement& aElement,
                                                 IKwEventHandler::MASK aMask)
{
    IKwEventHandler::MASK newMask = aElement.m_Mask & ~(aMask & IKwEventHandler::ALL_EVENTS_MASK);
    if (newMask == aElement.m_Mask) {
        KW_WARNING_TRACE_THIS("CKwReactorBase::RemoveHandleWithoutFinding_i, mask is equal. aMask=" << aMask);
        return KW_OK;
    }
    if (newMask == IKwEventHandler::NULL_MASK) {
        m_EhRepository.UnBind(aFd);
        OnHandleRemoved(aFd);
        // OnClose comes last, when the handle is already out of the repository, and nothing here
        // touches the handler afterwards.
        if (aMask & IKwEventHandler::SHOULD_CALL)
            aElement.m_pEh->OnClose(aFd, aElement.m_Mask);
        return KW_OK;
    }
    m_EhRepository.Bind(aFd, CKwEventHandlerRepository::CElement(aElement.m_pEh, newMask));
    return KW_ERROR_FOUND;
}

int CKwReactorBase::Close()
{
    KW_INFO_TRACE_THIS("CKwReactorBase::Close m_pTimerQueue=" << (const void*)m_pTimerQueue);
    // Detached first: what the deferred deletions release finds no queue and is deleted at once.
    CKwTimerQueueOrderedList* pQueue = m_pTimerQueue;
    m_pTimerQueue = NULL;
    if (pQueue) {
        pQueue->RunAtClose();
        delete pQueue;
    }
    m_EhRepository.Close();
    KW_INFO_TRACE_THIS("CKwReactorBase::Close after m_EhRepository.Close");
    // Comes last, so that events posted while the timer queue closes are covered as well.
    m_EventQueue.DestoryPendingEventsWithLock();
    KW_INFO_TRACE_THIS("CKwReactorBase::Close after DestoryPendingEvents");
    return KW_OK;
}

// Refused before Open and after Close, when there is no queue.
int CKwReactorBase::ScheduleTimer(IKwTimerHandler* aEh, void* aArg, const CKwTimeValue& aInterval, DWORD aCount)
{
    // The timer queue checks the thread.
    if (!m_pTimerQueue) {
        KW_WARNING_TRACE_THIS("CKwReactorBase::ScheduleTimer, m_pTimerQueue not inited or closed.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    return m_pTimerQueue->ScheduleTimer(aEh, aArg, aInterval, aCount);
}

int CKwReactorBase::CancelTimer(IKwTimerHandler* aEh)
{
    if (!m_pTimerQueue) {
        KW_WARNING_TRACE_THIS("CKwReactorBase::CancelTimer, m_pTimerQueue not inited or closed.");
        return KW_ERROR_NOT_INITIALIZED;
    }
    return m_pTimerQueue->CancelTimer(aEh);
}

// For a handle, KW_OK means the handler goes on, KW_ERROR_WOULD_BLOCK passes on its -2, and
// KW_ERROR_FAILURE means it was closed or its callback returned another non-zero value.
int CKwReactorBase::ProcessHandleEvent(KW_HANDLE aFd, IKwEventHandler::MASK aMask, int aReason, BOOL aIsNotify)
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    if (aFd == KW_INVALID_HANDLE) {
        if (m_bDispatching) {
            // An event that pumps messages: run the rest after it, never inside the running batch.
            KW_ERROR_TRACE_THIS("CKwReactorBase::ProcessHandleEvent() should not be overlapped here!");
            // Makes the outer call notify again when its batch ends, so the nested notification is
            // not lost.
            m_bNotifyAgain = TRUE;
            return KW_OK;
        }
        m_bDispatching = TRUE;
        // The batch is the reactor's own, so its capacity stays from one notification to the next.
        DWORD remain = 0;
        int rv = m_EventQueue.PopPendingEventsWithoutWait(m_Batch, kMaxEventsPerNotification, &remain);
        if (KW_SUCCEEDED(rv))
            rv = m_EventQueue.ProcessEvents(m_Batch);
        // With 12 events waiting and no new ones, the batches take 5, 5 and 2: remain is 7, then
        // 2, then 0, so the first two ask for another notification.
        if (remain > 0 || m_bNotifyAgain)
            NotifyHandler(NULL, IKwEventHandler::EVENTQUEUE_MASK);
        m_bDispatching = FALSE;
        m_bNotifyAgain = FALSE;
        return rv;
    }

    CKwEventHandlerRepository::CElement element;
    if (KW_FAILED(m_EhRepository.Find(aFd, element))) {
        KW_WARNING_TRACE_THIS("CKwReactorBase::ProcessHandleEvent, handle not registed. aFd="
                              << (long)aFd << " aMask=" << aMask << " aReason=" << aReason
                              << " rv=" << KW_ERROR_NOT_FOUND);
        return KW_ERROR_NOT_FOUND;
    }
    // A close wins over everything else in aMask: OnInput and OnOutput are not called, and the
    // handler gets OnClose with its registered mask.
    if (aMask & IKwEventHandler::CLOSE_MASK) {
        RemoveHandleWithoutFinding_i(aFd, element, IKwEventHandler::ALL_EVENTS_MASK | IKwEventHandler::SHOULD_CALL);
        return KW_ERROR_FAILURE;
    }
    IKwEventHandler::MASK wanted = aMask & element.m_Mask;
    if (wanted == IKwEventHandler::NULL_MASK) {
        if (!aIsNotify) {
            KW_WARNING_TRACE_THIS("CKwReactorBase::ProcessHandleEvent, mask not registed. aFd="
                                  << (long)aFd << " aMask=" << aMask << " m_Mask=" << element.m_Mask
                                  << " aReason=" << aReason);
        }
        return KW_OK;
    }

    int r = 0;
    BOOL skipOutput = FALSE;
    if (wanted & (IKwEventHandler::ACCEPT_MASK | IKwEventHandler::READ_MASK)) {
        r = element.m_pEh->OnInput(aFd);
        // After 0 or -2 output may still run, and its result then replaces r. Any other value
        // means the handler is finished, so OnOutput is not called.
        if (r != 0 && r != -2)
            skipOutput = TRUE;
    }
    if (!skipOutput && (wanted & (IKwEventHandler::CONNECT_MASK | IKwEventHandler::WRITE_MASK)))
        r = element.m_pEh->OnOutput(aFd);

    if (r == 0)
        return KW_OK;
    if (r == -2)
        return KW_ERROR_WOULD_BLOCK;

    // The handler is done with the handle; it may have removed or replaced itself already.
    CKwEventHandlerRepository::CElement now;
    // The removal uses now rather than element, because the callback may have changed the mask.
    // Another handler that has taken over the handle is left alone.
    if (KW_SUCCEEDED(m_EhRepository.Find(aFd, now)) && now.m_pEh == element.m_pEh)
        RemoveHandleWithoutFinding_i(aFd, now, IKwEventHandler::ALL_EVENTS_MASK | IKwEventHandler::SHOULD_CALL);
    return KW_ERROR_FAILURE;
}

int CKwReactorBase::ProcessTimerTick()
{
    KW_ASSERTE_RETURN(m_pTimerQueue, KW_ERROR_NOT_INITIALIZED);
    m_pTimerQueue->CheckExpire(NULL);
    return KW_OK;
}

void CKwReactorBase::ProcessPendingEventsOnTick()
{
    // Skipped inside a running batch, where the nested call would only log an error and ask for
    // another notification.
    if (!m_bDispatching && m_EventQueue.GetPendingEventsCount() > 0)
        ProcessHandleEvent(KW_INVALID_HANDLE, IKwEventHandler::EVENTQUEUE_MASK, 0, TRUE);
}

IKwEventHandler::MASK CKwReactorBase::GetRegisteredMask(KW_HANDLE aFd) const
{
    CKwEventHandlerRepository::CElement element;
    // RegisterHandler refuses NULL_MASK, so this result cannot be mistaken for a registered mask.
    if (KW_FAILED(m_EhRepository.Find(aFd, element)))
        return IKwEventHandler::NULL_MASK;
    return element.m_Mask;
}
