/*
 * Runs a reactor on the messages of a hidden window. Open creates the window and stores the
 * object's pointer in it; the window procedure reads the pointer back and turns each message into
 * calls of CKwReactorBase. Queue notifications carry a handle and a mask in the message
 * parameters, socket messages are translated into the same pair, and both end in
 * ProcessHandleEvent followed by a timer check. CKwReactorWin32AsyncSelect adds only the selection
 * of sockets onto that window, so it needs a successful Open before a handler is registered. Close
 * undoes Open in reverse and may run on a half-opened reactor.
 */
#include "KwReactorWin32Message.h"

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformModules.h"
#include "KwPlatformWinsock.h"
#include "KwTimerQueueOrderedList.h"

ATOM g_atomRegisterClass = 0;
HINSTANCE g_pReactorWin3Instance = NULL;
const char* const g_szKwSocketNotificationClass = "KwWin32SocketNotification";

namespace {
const UINT_PTR kTickTimerId = 123;
const UINT kTickPeriodMs = 30;
const UINT_PTR kClockCheckId = 124; // a WM_TIMER posted by OnClockMoved
const int kReasonClosed = 20003; // the peer closed the connection
const int kReasonFailed = 20001; // the socket library reported an error
} // namespace

CKwReactorWin32Message::CKwReactorWin32Message()
    : m_hwndNotify(NULL), m_dwTimerId(0), m_nClockHook(0), m_bCheckPosted(false)
{}

// A reactor that is still open must be destroyed on the thread that opened it, because
// DestroyWindow fails for a window of another thread. Inside a destructor the Close call binds to
// this class's version, also when the object was a CKwReactorWin32AsyncSelect.
CKwReactorWin32Message::~CKwReactorWin32Message()
{
    KW_INFO_TRACE_THIS("CKwReactorWin32Message::~CKwReactorWin32Message m_hwndNotify=" << (const void*)m_hwndNotify);
    Close();
}

int CKwReactorWin32Message::Open()
{
    g_pReactorWin3Instance = (HINSTANCE)GetModuleHandleA(NULL);
    // Tested before anything is changed: a second Open returns here without reaching one of the
    // Close calls below, which would tear down the running reactor.
    KW_ASSERTE_RETURN(!m_hwndNotify, KW_ERROR_ALREADY_INITIALIZED);

    int rv = CKwReactorBase::Open();
    if (KW_FAILED(rv)) {
        Close();
        return rv;
    }

    if (!g_atomRegisterClass) {
        WNDCLASSA wc;
        wc.style = 0;
        wc.lpfnWndProc = Win32SocketWndProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 4;
        wc.hInstance = g_pReactorWin3Instance;
        wc.hIcon = NULL;
        wc.hCursor = NULL;
        wc.hbrBackground = NULL;
        wc.lpszMenuName = NULL;
        wc.lpszClassName = g_szKwSocketNotificationClass;
        g_atomRegisterClass = RegisterClassA(&wc);
        if (!g_atomRegisterClass) {
            KW_ERROR_TRACE_THIS(
                "CKwReactorWin32Message::Open, RegisterClass() failed! err=" << (unsigned)GetLastError());
            Close();
            return KW_ERROR_FAILURE;
        }
    }

    m_hwndNotify = CreateWindowExA(0, g_szKwSocketNotificationClass, NULL, 0, 0, 0, 0, 0, NULL, NULL,
                                   g_pReactorWin3Instance, NULL);
    if (!m_hwndNotify) {
        KW_ERROR_TRACE_THIS("CKwReactorWin32Message::Open, CreateWindow() failed! err=" << (unsigned)GetLastError());
        Close();
        return KW_ERROR_FAILURE;
    }

    // SetWindowLongPtrA returns the previous value, which is 0 for a new window even on success.
    // Only a last error that was cleared beforehand tells that 0 from a failure.
    SetLastError(0);
    if (SetWindowLongPtrA(m_hwndNotify, 0, (LONG_PTR)this) == 0 && GetLastError() != 0) {
        KW_ERROR_TRACE_THIS("CKwReactorWin32Message::Open, SetWindowLong() failed! err=" << (unsigned)GetLastError());
        Close();
        return KW_ERROR_FAILURE;
    }

    // With no callback given, the ticks arrive as WM_TIMER in Win32SocketWndProc.
    m_dwTimerId = SetTimer(m_hwndNotify, kTickTimerId, kTickPeriodMs, NULL);
    if (!m_dwTimerId) {
        KW_ERROR_TRACE_THIS("CKwReactorWin32Message::Open, SetTimer() failed! err=" << (unsigned)GetLastError());
        Close();
        return KW_ERROR_FAILURE;
    }
    // The tick only polls the timer queue, which tells the clock's controller its own due times.
    KwPlatformClockMarkPollTimer(m_hwndNotify, m_dwTimerId);
    m_nClockHook = KwPlatformClockAddHook(&OnClockMoved, this);

    // Set last, after every step that can fail, so a failed Open never marks the reactor as
    // started.
    m_StopFlag.SetStartFlag();
    KW_INFO_TRACE_THIS("CKwReactorWin32Message::Open, m_hwndNotify=" << (const void*)m_hwndNotify);
    return KW_OK;
}

// The message carries the handle and the mask, not the handler pointer; GetHandle therefore runs
// on the calling thread, before the post. A handler that keeps the default GetHandle yields
// KW_INVALID_HANDLE, and its notification then means the same as a NULL aEh: run a batch of queued
// events.
int CKwReactorWin32Message::NotifyHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask)
{
    KW_HANDLE fd = aEh ? aEh->GetHandle() : KW_INVALID_HANDLE;
    // The owner's own notifications (the rest of a batch, posts from its events) skip the queue's lock.
    BOOL posted = FALSE;
    // Read once: the owner's Close may clear it meanwhile, and a post to the window it destroyed fails.
    const HWND notify = m_hwndNotify.load(std::memory_order_acquire);
    if (notify && m_EventQueue.GetOwnerThreadId() == GetCurrentThreadId())
        posted = KwPlatformPostToOwnWindow(notify, WM_KW_NOTIFY_HANDLER, (WPARAM)fd, (LPARAM)aMask);
    // Without a window (not open yet, or closed) a NULL target would post to the calling thread instead.
    else if (notify)
        posted = PostMessageA(notify, WM_KW_NOTIFY_HANDLER, (WPARAM)fd, (LPARAM)aMask);
    if (!posted) {
        KW_ERROR_TRACE_THIS("CKwReactorWin32Message::NotifyHandler, PostMessage() failed! err="
                            << (unsigned)GetLastError() << " m_hwndNotify=" << (const void*)notify);
        return KW_ERROR_UNEXPECTED;
    }
    return KW_OK;
}

int CKwReactorWin32Message::RunEventLoop()
{
    KW_ASSERT_OWNER_THREAD(m_Est);
    KW_INFO_TRACE_THIS("CKwReactorWin32Message::RunEventLoop");
    MSG msg;
    while (!m_StopFlag.IsFlagStopped()) {
        // A notification this thread made while nothing else waited is still the next message: handled here as
        // the window procedure would, without retrieving and dispatching it.
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        if (KwPlatformTakeOwnMessage(m_hwndNotify, WM_KW_NOTIFY_HANDLER, &wParam, &lParam)) {
            OnNotifyMessage(wParam, lParam);
            // Goes back to the stop flag first, so a stop requested by an event of this batch ends
            // the loop before GetMessageA can block.
            continue;
        }
        // The NULL window filter takes messages for any window of this thread as well as WM_QUIT.
        // 0 stands for WM_QUIT and -1 for an error; both end the loop.
        if (GetMessageA(&msg, NULL, 0, 0) <= 0)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return KW_OK;
}

int CKwReactorWin32Message::StopEventLoop()
{
    KW_INFO_TRACE_THIS("CKwReactorWin32Message::StopEventLoop");
    m_StopFlag.SetStopFlag();
    m_EventQueue.Stop();
    return KW_OK;
}

// The order matters. The clock hook goes first because it reads m_pTimerQueue and posts to the
// window, which the later steps take away. The timer is killed while its window still exists, and
// the base is closed last. Each field is tested and then cleared, so a second call, or one from a
// failed Open, skips what is not there.
int CKwReactorWin32Message::Close()
{
    KW_INFO_TRACE_THIS("CKwReactorWin32Message::Close, m_hwndNotify=" << (const void*)m_hwndNotify);
    if (m_nClockHook) {
        KwPlatformClockRemoveHook(m_nClockHook);
        m_nClockHook = 0;
    }
    if (m_hwndNotify) {
        if (m_dwTimerId) {
            BOOL rvKill = KillTimer(m_hwndNotify, m_dwTimerId);
            KW_INFO_TRACE_THIS("CKwReactorWin32Message::Close, KillTimer rv=" << rvKill);
            m_dwTimerId = 0;
        }
        // Sends WM_DESTROY to Win32SocketWndProc before it returns, while m_hwndNotify still holds
        // the handle.
        BOOL rvDestroy = DestroyWindow(m_hwndNotify);
        KW_INFO_TRACE_THIS("CKwReactorWin32Message::Close, DestroyWindow rv=" << rvDestroy);
        m_hwndNotify = NULL;
    }
    return CKwReactorBase::Close();
}

int CKwReactorWin32Message::OnHandleRegister(KW_HANDLE aFd, IKwEventHandler::MASK aMask, IKwEventHandler* aEh)
{
    (void)aEh;
    KW_ERROR_TRACE_THIS("CKwReactorWin32Message::OnHandleRegister, aFd=" << (long)aFd << " aMask=" << aMask);
    return KW_ERROR_UNEXPECTED;
}

void CKwReactorWin32Message::OnHandleRemoved(KW_HANDLE aFd)
{
    // OnHandleRegister of this class refuses every handle, so there is no selection to undo here
    // and the call is only logged.
    KW_ERROR_TRACE_THIS("CKwReactorWin32Message::OnHandleRemoved, aFd=" << (long)aFd);
}

LRESULT CALLBACK CKwReactorWin32Message::Win32SocketWndProc(HWND aHwnd, UINT aMsg, WPARAM aWParam, LPARAM aLParam)
{
    CKwReactorWin32Message* pReactor = NULL;
    // The stored pointer is fetched only for the messages that use it. Creating the window already
    // sends messages here before Open has stored the pointer; until then the slot reads 0, hence
    // the NULL tests below.
    if (aMsg == WM_KW_SOCKET_NOTIFY || aMsg == WM_KW_NOTIFY_HANDLER || aMsg == WM_TIMER)
        pReactor = reinterpret_cast<CKwReactorWin32Message*>(GetWindowLongPtrA(aHwnd, 0));

    switch (aMsg) {
    case WM_KW_SOCKET_NOTIFY: {
        if (!pReactor)
            return 0;
        KW_HANDLE fd = (KW_HANDLE)aWParam;
        // The low word of lParam is the event, the high word the error. For example 0x274D0010 is
        // FD_CONNECT (0x10) with error 10061, connection refused.
        WORD event = WSAGETSELECTEVENT(aLParam);
        WORD error = WSAGETSELECTERROR(aLParam);
        IKwEventHandler::MASK mask = IKwEventHandler::NULL_MASK;
        int reason = 0;
        BOOL known = TRUE;
        switch (event) {
        case FD_READ:
            mask = IKwEventHandler::READ_MASK;
            break;
        case FD_WRITE:
            mask = IKwEventHandler::WRITE_MASK;
            break;
        case FD_ACCEPT:
            mask = IKwEventHandler::ACCEPT_MASK;
            break;
        case FD_CONNECT:
            mask = IKwEventHandler::CONNECT_MASK;
            break;
        case FD_CLOSE:
            mask = IKwEventHandler::CLOSE_MASK;
            reason = kReasonClosed;
            break;
        default:
            known = FALSE;
            break;
        }
        if (!known) {
            KW_WARNING_TRACE("CKwReactorWin32Message::Win32SocketWndProc, unknown SELECTEVENT wParam="
                             << (long)fd << " lParam=" << (long)aLParam);
        } else {
            // Only an orderly close is checked for unread bytes. The read notification must come
            // before the close notification, which ends the registration; a close with an error
            // skips this step.
            if (event == FD_CLOSE && error == 0) {
                // Bytes the peer sent before closing are read first.
                ULONG remain = 0;
                if (ioctlsocket((SOCKET)fd, FIONREAD, &remain) == 0 && remain != 0) {
                    KW_WARNING_TRACE("CKwReactorWin32Message::Win32SocketWndProc, data remained in the handle when "
                                     "closing, recv it. dwRemain="
                                     << (unsigned)remain);
                    pReactor->ProcessHandleEvent(fd, IKwEventHandler::READ_MASK, 0, FALSE);
                }
            }
            // An error on any event counts as a close. A refused connect arrives with CONNECT_MASK
            // (2), gets CLOSE_MASK (128) added, and is passed on as mask 130 with reason 20001.
            // FD_CLOSE keeps reason 20003 even when it carries an error.
            if (event == FD_CLOSE || error != 0) {
                if (error != 0 && event != FD_CLOSE)
                    reason = kReasonFailed;
                KW_INFO_TRACE("CKwReactorWin32Message::Win32SocketWndProc, handle is closed. fd="
                              << (long)fd << " mask=" << mask << " nErrorCode=" << (unsigned)error
                              << " lParam=" << (long)aLParam << " rvError=" << reason);
                mask |= IKwEventHandler::CLOSE_MASK;
            }
            pReactor->ProcessHandleEvent(fd, mask, reason, FALSE);
        }
        // Win32 generates WM_TIMER only when no other message waits, so steady socket traffic
        // could hold the tick back. Checking the timers after each socket message keeps them
        // running under load.
        pReactor->ProcessTimerTick();
        return 0;
    }
    case WM_KW_NOTIFY_HANDLER:
        if (pReactor)
            pReactor->OnNotifyMessage(aWParam, aLParam);
        return 0;
    case WM_TIMER:
        if (pReactor) {
            // Cleared before the timers run, so a clock move during their callbacks can post
            // another check.
            if (aWParam == kClockCheckId)
                pReactor->m_bCheckPosted = false;
            pReactor->ProcessTimerTick();
            pReactor->ProcessPendingEventsOnTick();
        }
        return DefWindowProcA(aHwnd, aMsg, aWParam, aLParam);
    // PostQuitMessage makes the next GetMessageA that finds no other posted message return 0,
    // which ends a loop still running on this thread.
    case WM_DESTROY:
        KW_INFO_TRACE("CKwReactorWin32Message::Win32SocketWndProc, WM_DESTROY");
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(aHwnd, aMsg, aWParam, aLParam);
    }
}

// Both parameters are as wide as a pointer, so the handle survives the trip: KW_INVALID_HANDLE
// (-1) travels as all one bits and is -1 again after the cast. The timers are checked here for the
// same reason as after a socket message.
void CKwReactorWin32Message::OnNotifyMessage(WPARAM aWParam, LPARAM aLParam)
{
    ProcessHandleEvent((KW_HANDLE)aWParam, (IKwEventHandler::MASK)aLParam, 0, TRUE);
    ProcessTimerTick();
}

// Posts only when the earliest timer is already due. With a due time of 5000, a clock at 4990
// returns and leaves the timer to a later tick, while 5000 posts the check.
void CKwReactorWin32Message::OnClockMoved(void* aReactor)
{
    CKwReactorWin32Message* pReactor = static_cast<CKwReactorWin32Message*>(aReactor);
    if (!pReactor->m_pTimerQueue || pReactor->m_pTimerQueue->GetDueMs() > GetTickCount64())
        return;
    // The exchange lets one caller through, so several clock moves before the window handles the
    // check produce a single message.
    if (!pReactor->m_bCheckPosted.exchange(true))
        PostMessageA(pReactor->m_hwndNotify, WM_TIMER, kClockCheckId, 0);
}

CKwReactorWin32AsyncSelect::CKwReactorWin32AsyncSelect() {}

CKwReactorWin32AsyncSelect::~CKwReactorWin32AsyncSelect() {}

int CKwReactorWin32AsyncSelect::OnHandleRegister(KW_HANDLE aFd, IKwEventHandler::MASK aMask, IKwEventHandler* aEh)
{
    (void)aMask;
    (void)aEh;
    return DoAsyncSelect_i(aFd, IKwEventHandler::ALL_EVENTS_MASK);
}

// Selecting no events cancels the selection, but messages already in the queue still arrive, so a
// notification for aFd can follow its removal. A failure is logged and not reported to the caller.
void CKwReactorWin32AsyncSelect::OnHandleRemoved(KW_HANDLE aFd)
{
    DoAsyncSelect_i(aFd, IKwEventHandler::NULL_MASK);
}

// Each WSAAsyncSelect call replaces the socket's earlier selection and makes the socket
// non-blocking. EXCEPT_MASK and TIMER_MASK have no socket event here and are ignored.
int CKwReactorWin32AsyncSelect::DoAsyncSelect_i(KW_HANDLE aFd, IKwEventHandler::MASK aMask)
{
    LONG events = 0;
    if (aMask & IKwEventHandler::ACCEPT_MASK)
        events |= FD_ACCEPT;
    if (aMask & IKwEventHandler::CONNECT_MASK)
        events |= FD_CONNECT;
    if (aMask & IKwEventHandler::READ_MASK)
        events |= FD_READ;
    if (aMask & IKwEventHandler::WRITE_MASK)
        events |= FD_WRITE;
    // FD_CLOSE joins only a non-empty selection, because events must stay 0 to cancel.
    // ALL_EVENTS_MASK gives 0x1B from the four tests and 0x3B with FD_CLOSE.
    if (events)
        events |= FD_CLOSE;
    if (WSAAsyncSelect((SOCKET)aFd, m_hwndNotify, WM_KW_SOCKET_NOTIFY, events) != 0) {
        KW_ERROR_TRACE_THIS("CKwReactorWin32AsyncSelect::DoAsyncSelect_i, WSAAsyncSelect() failed! aFd="
                            << (long)aFd << " err=" << WSAGetLastError());
        return KW_ERROR_UNEXPECTED;
    }
    return KW_OK;
}
