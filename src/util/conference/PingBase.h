#pragma once
// Walks a list of global controllers: connects to one after another, sends one request on each connection,
// waits 8 s for the answer, pauses 2 s after a pass and 10 s after two connect failures in a row, and after two
// passes gives up with OnPingFailed.
//
// Thread: the conference thread (its timers, the provider's and the connection's callbacks). Single-thread count,
// created at 0; it holds a reference to itself while it handles an answer.
#include <vector>

#include "ConfSessExport.h"
#include "GcClientPdu.h"
#include "IConnProvider.h"
#include "KwInetAddr.h"
#include "KwReferenceControl.h"
#include "KwTimerWrapper.h"

enum PING_STATUS
{
    PING_STATUS_IDLE = 0,
    PING_STATUS_CONNECTING = 1,
    PING_STATUS_REQUESTING = 2,
    PING_STATUS_STOPPED = 3
};

class KW_CONFSESS_EXPORT CPingBase : public IConnProviderSink,
                                     public IConnectionSink,
                                     public CKwTimerWrapperSink,
                                     public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // Empty texts are skipped; a "tcp://" prefix is dropped.
    CPingBase(const CKwString& aClusterID, WORD aNumber, const CKwString* aControllers);
    ~CPingBase() override;

    void OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* aPeer) override;
    void OnReceiveData(CKwMessageBlock& aData, IConnection* aConn) override;
    void OnDisconnect(int aReason, IConnection* aConn) override;
    void OnSend(IConnection* aConn) override;
    void OnTimer(CKwTimerWrapper* aId) override;

    // 10001 for an empty list.
    int StartPing();

    int GetStatus() const { return m_PingStatus; }
    const std::vector<CKwInetAddr>& GetServerList() const { return m_serverlists; }
    // The controller being tried (or the last one tried).
    const CKwInetAddr& GetCurrentAddr() const { return m_curAddr; }

protected:
    virtual void OnReceiveData(CGcClientPduBase* aPdu) = 0;
    virtual int PingRequest() = 0;
    virtual void OnPingFailed() = 0;

    int Ping();
    void DropConnection();

    CKwString m_clusterID;
    std::vector<CKwInetAddr> m_serverlists;
    WORD m_index;
    CKwInetAddr m_curAddr;
    CKwAutoPtr<IConnection> m_pingConn;
    int m_PingStatus;
    int m_rounds;
    int m_connFailures;
    int m_kwPing;
    CKwTimerWrapper m_pingTimer;
    CKwTimerWrapper m_requestTimer;
};
