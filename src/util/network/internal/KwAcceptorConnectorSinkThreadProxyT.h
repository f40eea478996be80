#pragma once
// The sink part of the acceptor and connector thread proxies: the real acceptor or connector (network thread)
// reports to it, and it turns every indication into an event for the owner's user thread. A new connection is
// wrapped in a CKwTransportThreadProxy and the real transport opened with that proxy as its sink before the
// event leaves, so nothing the real transport reports is missed.
//
// OwnerType provides (network thread): GetNetworkThread, GetUserThread, GetConnType, IsConnector,
// TryAddReference, ReleaseReference, GetIndicationTag_i; (user thread) DeliverIndication_i(reason, transport
// proxy or NULL, tag), which decides whether the user hears of it.
#include <new>

#include "internal/KwEventPostOrDestroy.h"
#include "KwLog.h"
#include "KwNetworkInterface.h"
#include "KwThread.h"
#include "transport/KwTransportThreadProxy.h"

template <class OwnerType>
class CKwAcceptorConnectorSinkThreadProxyT : public IKwAcceptorConnectorSink
{
public:
    explicit CKwAcceptorConnectorSinkThreadProxyT(OwnerType* aOwner) : m_pSink(NULL), m_pOwnerThreadProxy(aOwner) {}
    ~CKwAcceptorConnectorSinkThreadProxyT() override {}

    // Network thread.
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    // Carries one outcome to the user thread. Holds a reference to the owner and to the transport proxy (its
    // only one until the user's sink takes its own) for its life.
    class CEventOnConnectIndication : public IKwEvent
    {
    public:
        CEventOnConnectIndication(int aReason, CKwTransportThreadProxy* aTrpt, OwnerType* aOwner, DWORD aTag)
            : m_nReason(aReason), m_pTrpt(aTrpt), m_pOwner(aOwner), m_dwTag(aTag)
        {
            if (m_pTrpt)
                m_pTrpt->AddReference();
        }
        int OnEventFire() override
        {
            int rv = m_pOwner->DeliverIndication_i(m_nReason, m_pTrpt, m_dwTag);
            if (m_pTrpt)
                m_pTrpt->CloseOptionWindow();
            return rv;
        }

    protected:
        ~CEventOnConnectIndication() override
        {
            if (m_pTrpt)
                m_pTrpt->ReleaseReference();
            m_pOwner->ReleaseReference();
        }

    private:
        int m_nReason;
        CKwTransportThreadProxy* m_pTrpt;
        OwnerType* m_pOwner; // the reference was taken by the poster
        DWORD m_dwTag;
    };

protected:
    IKwAcceptorConnectorSink* m_pSink; // the user's sink (user thread)
    OwnerType* m_pOwnerThreadProxy;
};

template <class OwnerType>
void CKwAcceptorConnectorSinkThreadProxyT<OwnerType>::OnConnectIndication(int aReason, IKwTransport* aTrpt,
                                                                          IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    OwnerType* pOwner = m_pOwnerThreadProxy;
    if (!pOwner->TryAddReference()) {
        // The user let the proxy go; the connection has nobody to go to.
        KW_WARNING_TRACE(
            "CKwAcceptorConnectorSinkThreadProxyT::OnConnectIndication, owner released. m_pOwnerThreadProxy="
            << (const void*)pOwner);
        if (aReason == 0 && aTrpt)
            aTrpt->Disconnect(KW_ERROR_NOT_INITIALIZED);
        return;
    }

    CKwTransportThreadProxy* pProxy = NULL;
    if (aReason == 0) {
        int rv = KW_ERROR_NULL_POINTER;
        if (aTrpt) {
            pProxy = new (std::nothrow) CKwTransportThreadProxy(aTrpt, pOwner->GetNetworkThread(),
                                                                pOwner->GetUserThread(), pOwner->GetConnType());
            rv = pProxy ? KW_OK : KW_ERROR_OUT_OF_MEMORY;
        }
        if (pProxy) {
            pProxy->AddReference();
            rv = aTrpt->Open(pProxy);
            if (rv != KW_OK) {
                pProxy->ReleaseReference(); // deleted later on this thread
                pProxy = NULL;
            } else {
                pProxy->OpenOptionWindow_i();
            }
        }
        if (rv != KW_OK) {
            if (!pOwner->IsConnector()) {
                KW_WARNING_TRACE(
                    "CKwAcceptorConnectorSinkThreadProxyT::OnConnectIndication, It's acceptor, don't callback.");
                pOwner->ReleaseReference();
                return;
            }
            aReason = rv;
        }
    }

    CEventOnConnectIndication* pEvent =
        new (std::nothrow) CEventOnConnectIndication(aReason, pProxy, pOwner, pOwner->GetIndicationTag_i());
    if (pProxy)
        pProxy->ReleaseReference(); // the event holds it now (or nothing does)
    if (!pEvent) {
        KW_ERROR_TRACE("CKwAcceptorConnectorSinkThreadProxyT::OnConnectIndication, out of memory. m_pOwnerThreadProxy="
                       << (const void*)pOwner);
        pOwner->ReleaseReference();
        return;
    }
    CKwThread* pUser = pOwner->GetUserThread();
    IKwEventQueue* pQueue = pUser ? pUser->GetEventQueue() : NULL;
    int rv = KwPostEventOrDestroy(pQueue, pEvent);
    if (rv != KW_OK)
        KW_ERROR_TRACE("CKwAcceptorConnectorSinkThreadProxyT::OnConnectIndication, PostEvent() failed! rv="
                       << rv << " m_pOwnerThreadProxy=" << (const void*)pOwner);
}
