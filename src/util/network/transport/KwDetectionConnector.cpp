/*
 * Runs several connect attempts against each other, each wrapped in an item that owns a connector
 * and acts as its sink. Items pass their outcomes to the owner, which counts failures against the
 * number expected and holds the user's sink in m_Indication. The first success goes to the user
 * and the rest are cancelled; a failure goes out only when the count reaches the total. Attempts
 * have to be added before the connect starts, because the total is taken at that moment. Items
 * stay in the list afterwards and can be started again.
 */
#include "transport/KwDetectionConnector.h"

#include <new>

#include "KwConnectionFactory.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwNetworkError.h"

// ---- CKwDetectionItem -------------------------------------------------------------------------------------------

CKwDetectionItem::CKwDetectionItem(IKwConnector* aConnector, DWORD aType, const CKwInetAddr& aAddr,
                                   CKwDetectionConnector* aOwner)
    : m_pConnector(aConnector), m_nResult(KW_OK), m_pTransport(NULL), m_dwType(aType), m_addrPeer(aAddr),
      m_pOwner(aOwner), m_bStarted(FALSE)
{}

// Cancelling comes before the release because the connector may outlive this reference and must
// not report to a deleted item.
CKwDetectionItem::~CKwDetectionItem()
{
    Cancel();
    if (m_pConnector) {
        m_pConnector->ReleaseReference();
        m_pConnector = NULL;
    }
}

int CKwDetectionItem::Start(CKwTimeValue* aTimeout, CKwInetAddr* aAddrLocal)
{
    // Set even if the connector then refuses, so the stagger timer does not pick this item again
    // during the same run.
    m_bStarted = TRUE;
    m_nResult = KW_OK;
    KW_ASSERTE_RETURN(m_pConnector, KW_ERROR_NULL_POINTER);
    return m_pConnector->AsycConnect(this, m_addrPeer, aTimeout, aAddrLocal);
}

void CKwDetectionItem::Cancel()
{
    if (m_pTransport) {
        m_pTransport->ReleaseReference();
        m_pTransport = NULL;
    }
    if (m_pConnector)
        m_pConnector->CancelConnect();
    // The connector is kept and the item counts as not started, so a later connect can use it
    // again.
    m_bStarted = FALSE;
}

void CKwDetectionItem::OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    m_nResult = aReason;
    // The new reference is taken before the old one is dropped; if both are the same transport,
    // its count cannot reach zero in between.
    if (aTrpt)
        aTrpt->AddReference();
    if (m_pTransport)
        m_pTransport->ReleaseReference();
    // The item holds the transport until Cancel or its destructor, so a user who wants it for
    // longer needs a reference of their own.
    m_pTransport = aTrpt;
    if (aReason != KW_OK)
        m_pOwner->OnItemFailed(this, aReason);
    else
        m_pOwner->OnItemSucceeded(this, aTrpt);
}

// ---- CKwDetectionConnector --------------------------------------------------------------------------------------

CKwDetectionConnector::CKwDetectionConnector(IKwConnectionFactory& aFactory)
    : m_pFactory(&aFactory), m_Indication(this), m_nFailed(0), m_nExpected(0), m_nLastAddError(KW_ERROR_FAILURE)
{}

CKwDetectionConnector::~CKwDetectionConnector()
{
    CancelConnect();
    for (CKwDetectionItem* pItem : m_Items)
        pItem->ReleaseReference();
    m_Items.clear();
}

DWORD CKwDetectionConnector::AddReference()
{
    return CKwReferenceControlSingleThread::AddReference();
}

DWORD CKwDetectionConnector::ReleaseReference()
{
    return CKwReferenceControlSingleThread::ReleaseReference();
}

void CKwDetectionConnector::OnReferenceDestroy()
{
    // Nobody holds the connector any more: nothing may be reported from here on.
    CancelConnect();
    CKwReferenceControlSingleThread::OnReferenceDestroy();
}

int CKwDetectionConnector::AddConnection(DWORD aType, const CKwInetAddr& aAddrPeer, CKwTimeValue* aTimeout)
{
    (void)aTimeout;
    IKwConnector* pConnector = NULL;
    int rv = m_pFactory->CreateConnectionClient(aType, pConnector);
    if (KW_FAILED(rv)) {
        KW_WARNING_TRACE_THIS("CKwDetectionConnector::AddConnection, create connector failed. type="
                              << (unsigned long)aType << " rv=" << rv);
        // Remembered because a refused attempt leaves no item behind. If every add fails, the
        // connect call has only this code to report.
        m_nLastAddError = rv;
        return rv;
    }
    CKwDetectionItem* pItem = new (std::nothrow) CKwDetectionItem(pConnector, aType, aAddrPeer, this);
    if (!pItem) {
        // The item would have taken over this reference; without an item it has to be dropped
        // here.
        pConnector->ReleaseReference();
        m_nLastAddError = KW_ERROR_OUT_OF_MEMORY;
        return KW_ERROR_OUT_OF_MEMORY;
    }
    // This is the list's own reference, given back in the destructor.
    pItem->AddReference();
    m_Items.push_back(pItem);
    return KW_OK;
}

void CKwDetectionConnector::AsycConnectAll(IKwAcceptorConnectorSink* aSink, CKwTimeValue* aTimeout, int aMode,
                                           CKwInetAddr* aAddrLocal)
{
    // Stored by value because staggered attempts start from the timer, after this call has
    // returned and the caller's objects may be gone.
    if (aTimeout)
        m_tvTimeout = *aTimeout;
    if (aAddrLocal)
        m_addrLocal = *aAddrLocal;
    // A new start gives up whatever an earlier one left running.
    CancelAll_i();

    m_nExpected = (int)m_Items.size();
    m_nFailed = 0;
    m_Indication.Arm(aSink);
    if (m_Items.empty()) {
        // Nothing to try: the user still hears once, after this call, with the code that refused the attempts.
        KW_WARNING_TRACE_THIS("CKwDetectionConnector::AsycConnectAll, no attempt. rv=" << m_nLastAddError);
        m_Indication.DeliverLater(m_nLastAddError);
        return;
    }

    for (CKwDetectionItem* pItem : m_Items) {
        StartItem_i(pItem);
        // A start refused by every attempt has reported already (from a timer) and cancelled the rest.
        if (!m_Indication.IsArmed() || aMode == 1)
            break;
    }
    // The first attempt has just been started, so one tick is needed for each of the others: three
    // attempts give a count of 2, with starts at about 0, 1 and 2 seconds.
    if (aMode == 1 && m_Items.size() >= 2 && m_Indication.IsArmed())
        m_TimerStagger.Schedule(this, CKwTimeValue(1L), (DWORD)(m_Items.size() - 1));
}

int CKwDetectionConnector::AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                       CKwTimeValue* aTimeout, CKwInetAddr* aAddrLocal)
{
    // Replaces the addresses given to AddConnection for good; a later AsycConnectAll uses this one
    // too.
    for (CKwDetectionItem* pItem : m_Items)
        pItem->m_addrPeer = aAddrPeer;
    AsycConnectAll(aSink, aTimeout, 1, aAddrLocal);
    return KW_OK;
}

int CKwDetectionConnector::CancelConnect()
{
    CancelAll_i();
    m_Indication.Disarm();
    return KW_OK;
}

void CKwDetectionConnector::CancelAll_i()
{
    m_TimerStagger.Cancel();
    for (CKwDetectionItem* pItem : m_Items)
        pItem->Cancel();
}

// The winner is left out because Cancel would release its transport and cancel its connector.
void CKwDetectionConnector::CancelOthers(CKwDetectionItem* aItem)
{
    m_TimerStagger.Cancel();
    for (CKwDetectionItem* pItem : m_Items) {
        if (pItem != aItem)
            pItem->Cancel();
    }
}

void CKwDetectionConnector::StartItem_i(CKwDetectionItem* aItem)
{
    int rv = aItem->Start(GetTimeout_i(), GetLocal_i());
    if (KW_SUCCEEDED(rv))
        return;
    // The connector did not take the attempt, so no outcome will come from it: count it as failed now. Its
    // report, when it is the last failure, goes out after the current call.
    KW_WARNING_TRACE_THIS("CKwDetectionConnector::StartItem_i, AsycConnect failed. type="
                          << (unsigned long)aItem->m_dwType << " rv=" << rv);
    aItem->m_nResult = rv;
    if (++m_nFailed == m_nExpected) {
        CancelAll_i();
        m_Indication.DeliverLater(rv);
    }
}

void CKwDetectionConnector::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    // Starts at most one item per tick, in the order they were added. Items that have already
    // failed still count as started and are passed over.
    for (CKwDetectionItem* pItem : m_Items) {
        if (!pItem->m_bStarted) {
            StartItem_i(pItem);
            return;
        }
    }
}

void CKwDetectionConnector::OnItemFailed(CKwDetectionItem* aItem, int aReason)
{
    (void)aItem;
    // With three attempts, the first two failures return here with counts 1 and 2; the third makes
    // 3 and its code is the one reported.
    if (++m_nFailed != m_nExpected)
        return;
    // Done before the delivery, because the sink may start a new connect in its callback and that
    // one must not be cancelled.
    CancelAll_i();
    m_Indication.Deliver(aReason, NULL);
}

void CKwDetectionConnector::OnItemSucceeded(CKwDetectionItem* aItem, IKwTransport* aTrpt)
{
    // Keeps this object alive across the user's call, which may drop the last reference.
    AddReference();
    m_Indication.Deliver(KW_OK, aTrpt);
    CancelOthers(aItem);
    ReleaseReference();
}
