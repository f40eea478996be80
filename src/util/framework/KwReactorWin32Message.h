#pragma once
// The two window-message reactors. Each drives CKwReactorBase with the messages of a hidden window that belongs
// to the thread that opened the reactor: queue notifications (posted by NotifyHandler from any thread), a 30 ms
// tick that examines the timers, and, for the network thread's CKwReactorWin32AsyncSelect, socket readiness
// through the socket library's window-message selection.
//
// CKwReactorWin32Message is the main thread's reactor (the host's message loop dispatches its window; it serves
// no sockets). CKwReactorWin32AsyncSelect is the network thread's and runs its own loop. Open, RunEventLoop and
// Close belong to the owner thread; NotifyHandler and StopEventLoop may come from any thread.
#include <atomic>

#include "KwPlatformMsgQueue.h"
#include "KwReactorBase.h"

#define WM_KW_SOCKET_NOTIFY (WM_USER + 0x21)
#define WM_KW_NOTIFY_HANDLER (WM_USER + 0x22)

// The window class, registered once per process by the first Open, unregistered by the thread manager's
// shutdown.
extern ATOM g_atomRegisterClass;
extern HINSTANCE g_pReactorWin3Instance;
extern const char* const g_szKwSocketNotificationClass;

class KW_FRAMEWORK_EXPORT CKwReactorWin32Message : public CKwReactorBase
{
public:
    CKwReactorWin32Message();
    virtual ~CKwReactorWin32Message();

    // Creates the window and the tick timer in the calling thread: 0, 10003 when open, 10001 when a window call
    // failed (the reactor is closed again).
    [[nodiscard]] virtual int Open() override;
    // Posts the notification (aEh NULL: the event queue). 0, or 10006 when the post fails. On the owner thread with
    // nothing else posted it is kept aside, and the own loop takes it back without a round trip through the queue.
    virtual int NotifyHandler(IKwEventHandler* aEh, IKwEventHandler::MASK aMask) override;
    // The thread's message loop, until the stop flag is set (tested between messages) or WM_QUIT.
    virtual int RunEventLoop() override;
    // Sets the stop flag and stops the event queue; does not wake the loop (the next tick does).
    virtual int StopEventLoop() override;
    virtual int Close() override;

    HWND GetNotifyWindow() const { return m_hwndNotify; }

    static LRESULT CALLBACK Win32SocketWndProc(HWND aHwnd, UINT aMsg, WPARAM aWParam, LPARAM aLParam);

protected:
    // The main thread's reactor serves no sockets: refused with 10006.
    virtual int OnHandleRegister(KW_HANDLE aFd, IKwEventHandler::MASK aMask, IKwEventHandler* aEh) override;
    virtual void OnHandleRemoved(KW_HANDLE aFd) override;

    // Read by threads that post to it (and by the clock's hook) while Close on the owner clears it.
    std::atomic<HWND> m_hwndNotify;
    UINT_PTR m_dwTimerId;

private:
    // WM_KW_NOTIFY_HANDLER, from the window procedure or taken back by the own loop.
    void OnNotifyMessage(WPARAM aWParam, LPARAM aLParam);
    // A test's clock advance that made a timer due between two ticks: the timers are checked at once, at the time
    // they are due, instead of on the next tick.
    static void OnClockMoved(void* aReactor);

    int m_nClockHook;
    std::atomic<bool> m_bCheckPosted; // a WM_TIMER of OnClockMoved is on its way
};

class KW_FRAMEWORK_EXPORT CKwReactorWin32AsyncSelect : public CKwReactorWin32Message
{
public:
    CKwReactorWin32AsyncSelect();
    virtual ~CKwReactorWin32AsyncSelect();

protected:
    // Selects every socket event whatever mask is asked for; the base's mask test filters what the handler gets.
    virtual int OnHandleRegister(KW_HANDLE aFd, IKwEventHandler::MASK aMask, IKwEventHandler* aEh) override;
    virtual void OnHandleRemoved(KW_HANDLE aFd) override;

    int DoAsyncSelect_i(KW_HANDLE aFd, IKwEventHandler::MASK aMask);
};
