#pragma once
// A connector that races several (connection-type word, address) attempts and hands its user the first
// connection that succeeds; the other attempts are then cancelled. Only when every attempt has failed does the
// user hear of a failure, once, with the code of the attempt that failed last. Attempts start all at once
// (mode 0) or one now and one more every second (mode 1).
//
// Thread: the thread that created it (any framework thread with a timer queue). Each attempt's connector comes
// from the connection manager on that thread, so on a user thread every attempt is a connector thread proxy and
// every outcome and the stagger timer arrive on this same thread, one at a time. The last release gives the
// connect up at once (nothing is reported after it) and deletes the object from a zero-delay timer, so the user
// may release it inside its OnConnectIndication.
#include <list>

#include "transport/KwConnectIndicationHelper.h"
#include "KwInetAddr.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "KwTimeValue.h"
#include "KwTimerWrapper.h"
#include "KwUtilTemplates.h"

class IKwDetectionConnector : public IKwConnector
{
public:
    // Appends an attempt whose connector is built now for aType; 0, or the manager's code with nothing added.
    // aTimeout is not used: every attempt runs with the time-out of the connect call.
    virtual int AddConnection(DWORD aType, const CKwInetAddr& aAddrPeer, CKwTimeValue* aTimeout = NULL) = 0;
    // Starts every attempt at its own address. aTimeout / aAddrLocal NULL keep the stored ones (none at first).
    // Mode 1: one attempt now and one more every second; any other mode: all now.
    virtual void AsycConnectAll(IKwAcceptorConnectorSink* aSink, CKwTimeValue* aTimeout = NULL, int aMode = 1,
                                CKwInetAddr* aAddrLocal = NULL) = 0;

protected:
    virtual ~IKwDetectionConnector() {}
};

class CKwDetectionConnector;
class IKwConnectionFactory;

// One attempt: its connector reports to it. Single-thread count; the last release deletes it at once.
class CKwDetectionItem : public IKwAcceptorConnectorSink, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // Takes over the caller's reference to aConnector.
    CKwDetectionItem(IKwConnector* aConnector, DWORD aType, const CKwInetAddr& aAddr, CKwDetectionConnector* aOwner);
    ~CKwDetectionItem() override;

    DWORD AddReference() { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    // Starts the attempt: 0, or the connector's code when it did not take the attempt (no outcome follows).
    int Start(CKwTimeValue* aTimeout, CKwInetAddr* aAddrLocal);
    // Releases a delivered transport and gives the attempt up; nothing is reported.
    void Cancel();

private:
    friend class CKwDetectionConnector;
    CKwDetectionItem(const CKwDetectionItem&) = delete;
    CKwDetectionItem& operator=(const CKwDetectionItem&) = delete;

    IKwConnector* m_pConnector;
    int m_nResult;
    IKwTransport* m_pTransport;
    DWORD m_dwType;
    CKwInetAddr m_addrPeer;
    CKwDetectionConnector* m_pOwner;
    BOOL m_bStarted;
};

class CKwDetectionConnector : public IKwDetectionConnector,
                              public CKwReferenceControlSingleThread,
                              public CKwTimerWrapperSink
{
public:
    // aFactory builds every attempt's connector and outlives the detection connector.
    explicit CKwDetectionConnector(IKwConnectionFactory& aFactory);

    // IKwReferenceControl
    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    // IKwAcceptorConnectorId
    BOOL IsConnector() override { return TRUE; }
    // IKwConnector: every attempt gets this one address, then AsycConnectAll in mode 1. 0.
    [[nodiscard]] int AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                  CKwTimeValue* aTimeout = NULL, CKwInetAddr* aAddrLocal = NULL) override;
    // Stops the stagger timer and cancels every attempt; nothing is reported.
    int CancelConnect() override;
    // IKwDetectionConnector
    int AddConnection(DWORD aType, const CKwInetAddr& aAddrPeer, CKwTimeValue* aTimeout = NULL) override;
    void AsycConnectAll(IKwAcceptorConnectorSink* aSink, CKwTimeValue* aTimeout = NULL, int aMode = 1,
                        CKwInetAddr* aAddrLocal = NULL) override;
    // Stops the stagger timer and cancels every attempt but aItem (the winner).
    virtual void CancelOthers(CKwDetectionItem* aItem);

    // The stagger timer: starts the next attempt not started yet.
    void OnTimer(CKwTimerWrapper* aId) override;

    size_t GetAttemptCount() const { return m_Items.size(); }

protected:
    ~CKwDetectionConnector() override;
    void OnReferenceDestroy() override;

private:
    friend class CKwDetectionItem;
    typedef std::list<CKwDetectionItem*> ItemsType;

    void OnItemFailed(CKwDetectionItem* aItem, int aReason);
    void OnItemSucceeded(CKwDetectionItem* aItem, IKwTransport* aTrpt);
    void StartItem_i(CKwDetectionItem* aItem);
    void CancelAll_i();
    CKwTimeValue* GetTimeout_i() { return m_tvTimeout == CKwTimeValue::s_tvZero ? NULL : &m_tvTimeout; }
    CKwInetAddr* GetLocal_i() { return m_addrLocal.GetIpAddrIn4Bytes() == 0 ? NULL : &m_addrLocal; }

    ItemsType m_Items;
    IKwConnectionFactory* m_pFactory;
    CKwConnectIndicationHelper m_Indication; // holds the user's sink while an outcome is owed
    int m_nFailed;
    int m_nExpected;
    CKwTimerWrapper m_TimerStagger;
    CKwTimeValue m_tvTimeout;
    CKwInetAddr m_addrLocal;
    int m_nLastAddError; // reported when a connect is started with no attempt at all
};
