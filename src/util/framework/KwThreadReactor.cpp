/*
 * Binds a reactor to a framework thread and drives its life through the thread's callbacks. Init
 * must come before Create, since opening, running and stopping all go through the stored pointer.
 * A main-type thread opens the reactor inside Create, so the caller receives a failure code; other
 * types open it in OnThreadInit, where a failure is only logged. OnThreadRun stays in the event
 * loop until it ends, then closes the reactor.
 */
#include "KwThreadReactor.h"

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwReactorInterface.h"
#include "KwTimerQueue.h"
#if __has_include("KwDnsManager.h")
#include "KwDnsManager.h"
#define KW_HAVE_DNS_MANAGER 1
#endif

namespace {
#ifdef KW_HAVE_DNS_MANAGER
// The resolver's window lives on this thread and is destroyed here, when the loop has ended.
template <typename TDnsManager>
void DestroyDnsWindowOf(TDnsManager* aDnsManager)
{
    // Tested on the template parameter, so a manager type without this method yields an empty
    // function rather than a compile error.
    if constexpr (requires { aDnsManager->DestroyDnsWindow(); })
        aDnsManager->DestroyDnsWindow();
}
#endif
} // namespace

CKwThreadReactor::CKwThreadReactor() : m_pReactor(NULL), m_pDnsManager(NULL) {}

CKwThreadReactor::~CKwThreadReactor()
{
    delete m_pReactor; // a reactor's destructor closes it
    m_pReactor = NULL;
}

int CKwThreadReactor::Init(IKwReactor* aReactor)
{
    KW_ASSERTE_RETURN(!m_pReactor, KW_ERROR_ALREADY_INITIALIZED);
    if (!aReactor)
        return KW_ERROR_INVALID_ARG;
    // Ownership passes only here; after either early return the caller still owns aReactor.
    m_pReactor = aReactor;
    return KW_OK;
}

int CKwThreadReactor::Create(int aType, CKwThreadManager::TFlag aFlag)
{
    int rv = CKwThread::Create(aType, aFlag);
    if (KW_SUCCEEDED(rv) && aType == CKwThreadManager::TT_MAIN) {
        KW_ASSERTE_RETURN(m_pReactor, KW_ERROR_NULL_POINTER);
        rv = m_pReactor->Open();
        if (KW_FAILED(rv))
            KW_ERROR_TRACE_THIS("CKwThreadReactor::Create, m_pReactor->Open() failed! rv=" << rv);
    }
    return rv;
}

int CKwThreadReactor::Stop(CKwTimeValue* aTimeout)
{
    (void)aTimeout;
    KW_ASSERTE_RETURN(m_pReactor, KW_ERROR_NOT_INITIALIZED);
    return m_pReactor->StopEventLoop();
}

void CKwThreadReactor::OnThreadInit()
{
    KW_ASSERTE_RETURN_VOID(m_pReactor);
    if (m_Type == CKwThreadManager::TT_MAIN)
        return; // opened in Create
    int rv = m_pReactor->Open();
    if (KW_FAILED(rv))
        KW_ERROR_TRACE_THIS("CKwThreadReactor::OnThreadInit, m_pReactor->Open() failed! rv=" << rv);
}

void CKwThreadReactor::OnThreadRun()
{
    KW_ASSERTE_RETURN_VOID(m_pReactor);
    KW_INFO_TRACE_THIS("CKwThreadReactor::OnThreadRun, Begin.");
    m_pReactor->RunEventLoop();
    // Closes but does not delete: GetReactor keeps returning the object until the destructor.
    m_pReactor->Close();
    if (m_pDnsManager) {
#ifdef KW_HAVE_DNS_MANAGER
        DestroyDnsWindowOf(m_pDnsManager);
#endif
        // The manager is borrowed, so the pointer is dropped without a delete.
        m_pDnsManager = NULL;
    }
    KW_INFO_TRACE_THIS("CKwThreadReactor::OnThreadRun, End.");
}

IKwReactor* CKwThreadReactor::GetReactor()
{
    return m_pReactor;
}

IKwEventQueue* CKwThreadReactor::GetEventQueue()
{
    return m_pReactor;
}

IKwTimerQueue* CKwThreadReactor::GetTimerQueue()
{
    // NULL when no reactor is set or its class does not implement the timer interface.
    return dynamic_cast<IKwTimerQueue*>(m_pReactor);
}
