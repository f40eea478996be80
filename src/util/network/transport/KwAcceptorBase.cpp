/*
 * Looks up the network thread and its reactor once, at construction, and forwards reference
 * counting to the single-thread count.
 */
#include "transport/KwAcceptorBase.h"

#include "KwThread.h"
#include "KwThreadManager.h"

CKwAcceptorBase::CKwAcceptorBase() : m_pThreadNetwork(NULL), m_pReactor(NULL), m_pReactorNetwork(NULL), m_pSink(NULL)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (pManager) {
        m_pThreadNetwork = pManager->GetThread(CKwThreadManager::TT_NETWORK);
        m_pReactor = pManager->GetThreadReactor(CKwThreadManager::TT_NETWORK);
    }
    // Both pointers name the same reactor here, so accepted transports run on the reactor that
    // also watches the listener.
    m_pReactorNetwork = m_pReactor;
    KW_ASSERTE(m_pReactor);
}

CKwAcceptorBase::~CKwAcceptorBase() {}

DWORD CKwAcceptorBase::AddReference()
{
    return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference();
}

DWORD CKwAcceptorBase::ReleaseReference()
{
    return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference();
}

BOOL CKwAcceptorBase::IsConnector()
{
    return FALSE;
}
