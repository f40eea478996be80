#pragma once
// The connector of the plain lower types: 1 (TCP), 2 (UDP) and 0x8000 (TCP through the browser's proxy).
//
// It owns one inner connector that does the socket work and adds what every user relies on: the connect
// time-out (20006), an immediate failure reported later from a zero-delay timer (20005) and never as the result
// of AsycConnect, and exactly one OnConnectIndication per attempt, none after CancelConnect.
//
// Thread: network thread only (operations, reactor callbacks, resolver notices, timers). Users on other threads
// reach it through the connector thread proxy. The single-thread reference count's last release gives the
// attempt up at once (nothing is reported after it) and deletes the wrapper, with its inner connector, from a
// zero-delay timer, so a sink may release it inside its OnConnectIndication.
#include "transport/KwConnectIndicationHelper.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "KwReactorInterface.h"
#include "KwTimerQueue.h"
#include "KwUtilTemplates.h"

class CKwInetAddr;
class IKwConnectionFactory;

// The socket work below a connector. Connect: -1 when it failed at once; any other value (0 as a rule) means it
// is under way and its outcome arrives as exactly one call of the owner's OnConnectIndication, never inside
// Connect. Close: stops the attempt and frees what it holds; no outcome follows; 0.
class IKwConnectorInternal
{
public:
    virtual int Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal = NULL) = 0;
    virtual int Close() = 0;
    virtual ~IKwConnectorInternal() {}
};

class CKwConnectorWrapper : public IKwConnector,
                            public IKwTimerHandler,
                            public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // aFactory builds the connections of a connector through a proxy and outlives the wrapper.
    explicit CKwConnectorWrapper(IKwConnectionFactory& aFactory);

    // Builds the inner connector for a lower type: 0; 10003 when built already; 10002 without a network
    // reactor; 10008 for a type this library does not build (logged); 10007 when out of memory.
    [[nodiscard]] int Init(DWORD aType);

    // IKwReferenceControl
    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }
    // IKwAcceptorConnectorId
    BOOL IsConnector() override { return TRUE; }
    // IKwConnector. The outcome arrives as one OnConnectIndication on the network thread; 0 (the result of
    // arming a timer) whenever the attempt was taken, 10008 for a null sink. A call while an attempt runs gives
    // that attempt up first.
    [[nodiscard]] int AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                  CKwTimeValue* aTimeout = NULL, CKwInetAddr* aAddrLocal = NULL) override;
    int CancelConnect() override;

    // IKwTimerHandler: the time-out (20006) or the deferred failure report (20005).
    void OnTimeout(const CKwTimeValue& aCurTime, void* aArg) override;

    // From the inner connector: the attempt's one outcome (aTrpt carries no reference).
    int OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwConnectorInternal* aId);

protected:
    ~CKwConnectorWrapper() override;
    // Nobody holds the connector any more: nothing may be reported from here on.
    void OnReferenceDestroy() override;

private:
    friend class CKwTimerDeleteT<CKwConnectorWrapper>;
    void Close();

    CKwTimerDeleteT<CKwConnectorWrapper> m_Deleter;
    IKwConnectionFactory* m_pFactory;
    IKwReactor* m_pReactor;
    CKwConnectIndicationHelper m_Indication; // holds the user's sink while an outcome is owed
    IKwConnectorInternal* m_pConnector;
    BOOL m_bClosed;
};
