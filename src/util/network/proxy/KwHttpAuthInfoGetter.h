#pragma once
// The credentials prompt: a modal dialog (26501: user name and password; 26502: with a domain, for NTLM) shown on
// the asking thread, whose messages (and so its reactor) keep running inside the dialog. A request that comes
// while the dialog is open gets 5 and waits; it is told once, through its observer with the topic
// "AuthInfoGetter" (CKwHttpAuthInfoNotify), on its own thread, after the dialog closed.
//
// Secrets: what is typed goes to the caller that opened the dialog and to waiters that asked for the same prompt
// (the same host, port and realm) only; other waiters are told 4 and may ask again. Nothing typed is kept after
// it was handed out, so kind -1 (the remembered credentials) always gives 4. Passwords are never logged.
//
// The dialogs are templates of this library, made and run by the window layer through the platform's dialog calls
// (KwPlatformDialog.h); a test's script types and presses their buttons. Without a window layer the dialog cannot
// open: the prompt gives 4 at once and logs the error.
//
// Thread: GetAuthInfoBlocked on any thread with an event queue (it blocks that thread in the dialog's loop);
// InterruptGetAuthInfoBlocked from the dialog's thread. The waiters are guarded by a lock.
#include <list>

#include "proxy/KwHttpAuthInfoSource.h"
#include "KwNetworkExport.h"
#include "KwPlatformDialog.h"
#include "KwString.h"
#include "KwUtilClasses.h"

class IKwEventQueue;
class IKwObserver;

class KW_NETWORK_EXPORT IKwHttpAuthInfoGetter
{
public:
    // 1 entered (OK), 2 cancelled, 3 interrupted, 4 failure or nothing to give, 5 pending (aObserver is told).
    // aKind: 0 Basic and Digest, 1 NTLM, -1 remembered credentials without a dialog.
    virtual int GetAuthInfoBlocked(const CKwString& aShow, int aKind, CKwString& aUserName, CKwString& aPassword,
                                   IKwObserver* aObserver) = 0;
    // Forgets aObserver as a waiter (NULL: none) and closes an open dialog with 3.
    virtual void InterruptGetAuthInfoBlocked(IKwObserver* aObserver) = 0;
    virtual ~IKwHttpAuthInfoGetter() {}
};

class CKwHttpAuthInfoGetterWin32 : public IKwHttpAuthInfoGetter
{
public:
    // The process-wide prompt, made on first use.
    static CKwHttpAuthInfoGetterWin32* Instance();

    CKwHttpAuthInfoGetterWin32();
    ~CKwHttpAuthInfoGetterWin32() override;

    int GetAuthInfoBlocked(const CKwString& aShow, int aKind, CKwString& aUserName, CKwString& aPassword,
                           IKwObserver* aObserver) override;
    void InterruptGetAuthInfoBlocked(IKwObserver* aObserver) override;

    // How many requests wait for the open dialog.
    size_t GetWaiterCount();

    // The dialog procedure and the waiters' notification (inside the library).
    static INT_PTR CALLBACK DialogProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void Notify(IKwObserver* aObserver, const CKwHttpAuthInfoNotify& aNotify);

private:
    struct CWaiter
    {
        IKwObserver* m_pObserver;
        IKwEventQueue* m_pEventQueue;
        CKwString m_strShow;
    };

    int DoGetAuthInfo_i(const CKwString& aShow, int aKind);
    void PostNotifications(int aResult);

    CKwString m_strUserName; // what was typed, until it is handed out
    CKwString m_strPassword;
    CKwString m_strFirstLine;
    CKwString m_strSecondLine;
    CKwString m_strShow;
    int m_nDialog;
    HWND m_pDlgHwnd;
    CKwMutexThread m_Lock;
    std::list<CWaiter> m_Waiters;
    std::list<IKwObserver*> m_Notifying; // told by a posted event that has not run yet
};
