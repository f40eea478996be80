#include "session/KwSessionOneForwardMany.h"

#include <new>
#include <vector>

#include "KwDebug.h"
#include "KwEventQueue.h"
#include "internal/KwEventPostOrDestroy.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwThread.h"
#include "KwThreadManager.h"

namespace {

// Carries one message to the network thread.
class CKwEventSendDataToAll : public IKwEvent
{
public:
    CKwEventSendDataToAll(CKwSessionOneForwardMany* aSession, CKwMessageBlock* aData, CKwTransportParameter* aPara,
                          IKwTransport* aExclude)
        : m_pSession(aSession), m_pData(aData), m_pPara(NULL), m_pExclude(aExclude)
    {
        m_pSession->AddReference();
        if (aPara) {
            m_Para = *aPara;
            m_pPara = &m_Para;
        }
        if (m_pExclude)
            m_pExclude->AddReference();
    }
    int OnEventFire() override { return m_pSession->Forward_n(*m_pData, m_pPara, m_pExclude); }

protected:
    ~CKwEventSendDataToAll() override
    {
        m_pData->DestroyChained();
        if (m_pExclude)
            m_pExclude->ReleaseReference();
        m_pSession->ReleaseReference();
    }

private:
    CKwSessionOneForwardMany* m_pSession;
    CKwMessageBlock* m_pData;
    CKwTransportParameter m_Para;
    CKwTransportParameter* m_pPara;
    IKwTransport* m_pExclude;
};

} // namespace

CKwSessionOneForwardMany::CKwSessionOneForwardMany() : m_lReference(0), m_pThreadNetwork(NULL)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (pManager)
        m_pThreadNetwork = pManager->GetThread(CKwThreadManager::TT_NETWORK);
}

CKwSessionOneForwardMany::~CKwSessionOneForwardMany()
{
    RemoveAllTransports();
}

DWORD CKwSessionOneForwardMany::AddReference()
{
    return (DWORD)InterlockedIncrement(&m_lReference);
}

DWORD CKwSessionOneForwardMany::ReleaseReference()
{
    LONG lCount = InterlockedDecrement(&m_lReference);
    if (lCount == 0)
        delete this;
    return (DWORD)(lCount < 0 ? 0 : lCount);
}

int CKwSessionOneForwardMany::AddTransport(IKwTransport* aTrpt)
{
    KW_ASSERTE_RETURN(aTrpt, KW_ERROR_INVALID_ARG);
    CKwMutexGuard theGuard(m_Mutex);
    aTrpt->AddReference();
    m_Transports.push_back(aTrpt);
    return KW_OK;
}

int CKwSessionOneForwardMany::RemoveTransport(IKwTransport* aTrpt)
{
    KW_ASSERTE_RETURN(aTrpt, KW_ERROR_INVALID_ARG);
    IKwTransport* pFound = NULL;
    {
        CKwMutexGuard theGuard(m_Mutex);
        for (auto it = m_Transports.begin(); it != m_Transports.end(); ++it) {
            if (*it == aTrpt) {
                pFound = *it;
                m_Transports.erase(it);
                break;
            }
        }
    }
    if (!pFound)
        return KW_ERROR_NOT_FOUND;
    pFound->ReleaseReference();
    return KW_OK;
}

int CKwSessionOneForwardMany::RemoveAllTransports()
{
    std::list<IKwTransport*> transports;
    {
        CKwMutexGuard theGuard(m_Mutex);
        transports.swap(m_Transports);
    }
    for (IKwTransport* pTrpt : transports)
        pTrpt->ReleaseReference();
    return KW_OK;
}

int CKwSessionOneForwardMany::SendDataToAll(CKwMessageBlock& aData, CKwTransportParameter* aPara,
                                            IKwTransport* aExclude)
{
    DWORD dwLen = aData.GetChainedLength();
    if (aPara)
        aPara->m_dwHaveSent = 0;
    if (m_pThreadNetwork && CKwThreadManager::IsEqualCurrentThread(m_pThreadNetwork->GetThreadId())) {
        Forward_n(aData, aPara, aExclude);
    } else {
        IKwEventQueue* pQueue = m_pThreadNetwork ? m_pThreadNetwork->GetEventQueue() : NULL;
        CKwMessageBlock* pDup = aData.DuplicateChained();
        if (!pDup)
            return KW_ERROR_OUT_OF_MEMORY;
        CKwTransportParameter para;
        CKwEventSendDataToAll* pEvent =
            new (std::nothrow) CKwEventSendDataToAll(this, pDup, aPara ? aPara : &para, aExclude);
        if (!pEvent) {
            pDup->DestroyChained();
            return KW_ERROR_OUT_OF_MEMORY;
        }
        int rv = KwPostEventOrDestroy(pQueue, pEvent);
        if (KW_FAILED(rv)) {
            KW_ERROR_TRACE_THIS("CKwSessionOneForwardMany::SendDataToAll, PostEvent() failed!"
                                << " rv=" << rv);
            return rv;
        }
    }
    int rv = aData.AdvanceChainedReadPtr(dwLen);
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    return rv;
}

int CKwSessionOneForwardMany::Forward_n(CKwMessageBlock& aData, CKwTransportParameter* aPara, IKwTransport* aExclude)
{
    // Sent outside the lock on a counted copy of the list: a transport that reports its end inside SendData may
    // lead its user to change the list, and the lock is re-entrant on this thread.
    std::vector<IKwTransport*> transports;
    {
        CKwMutexGuard theGuard(m_Mutex);
        transports.reserve(m_Transports.size());
        for (IKwTransport* pTrpt : m_Transports) {
            if (pTrpt == aExclude)
                continue;
            pTrpt->AddReference();
            transports.push_back(pTrpt);
        }
    }
    DWORD dwAsked = aPara ? aPara->m_dwHaveSent : 0;
    aData.SaveChainedReadPtr();
    for (IKwTransport* pTrpt : transports) {
        aData.RewindChained(TRUE);
        // The previous transport wrote its count into the record; as input it would cap this send.
        if (aPara)
            aPara->m_dwHaveSent = dwAsked;
        // Each transport reports its own loss; one that refuses does not hold the others back.
        (void)pTrpt->SendData(aData, aPara);
    }
    aData.RewindChained(TRUE);
    if (aPara)
        aPara->m_dwHaveSent = dwAsked;
    for (IKwTransport* pTrpt : transports)
        pTrpt->ReleaseReference();
    return KW_OK;
}
