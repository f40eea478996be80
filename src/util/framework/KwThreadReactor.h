#pragma once
// A framework thread that runs a reactor: the main thread (its reactor is opened in Create, on the main thread,
// and served by the host's message loop) and the network thread (its reactor is opened, run and closed on the
// new thread). The thread owns the reactor. Stop may be called from any thread.
#include "KwThread.h"

class CKwDnsManager;

class KW_FRAMEWORK_EXPORT CKwThreadReactor : public CKwThread
{
public:
    CKwThreadReactor();
    virtual ~CKwThreadReactor();

    // Takes ownership of aReactor. 10003 when a reactor is set already, 10008 for NULL.
    int Init(IKwReactor* aReactor);

    virtual int Create(int aType, CKwThreadManager::TFlag aFlag = CKwThreadManager::TF_JOINABLE) override;
    // The reactor's StopEventLoop; the time-out is ignored (a stop never waits).
    virtual int Stop(CKwTimeValue* aTimeout = NULL) override;
    virtual void OnThreadInit() override;
    virtual void OnThreadRun() override;
    virtual IKwReactor* GetReactor() override;
    virtual IKwEventQueue* GetEventQueue() override;
    virtual IKwTimerQueue* GetTimerQueue() override;

    // The resolver whose notification window lives on this thread; its window is destroyed here when the loop
    // ends. Reactor thread only.
    void SetDnsManager(CKwDnsManager* aDnsManager) { m_pDnsManager = aDnsManager; }
    CKwDnsManager* GetDnsManager() const { return m_pDnsManager; }

private:
    IKwReactor* m_pReactor;
    CKwDnsManager* m_pDnsManager;
};
