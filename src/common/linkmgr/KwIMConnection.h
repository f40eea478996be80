#pragma once
// The IConnection that the provider hands out: one network transport, its data and events passed on to the
// connection's sink, the local and peer addresses read at creation, and the traffic counted for the process-wide
// statistics and bandwidth.
//
// Thread: made, used and called back on one thread (the provider's). References are interlocked and may be
// dropped anywhere; a last release on another thread has the object deleted on its own thread.
#include "IConnProvider.h"
#include "KwIMConnStatistics.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "KwUtilClasses.h"

class CKwThread;
template <class>
class CKwEventDeleteT;

class CKwIMConnection : public IKwTransportSink, public IConnection, public CKwReferenceControlT<CKwMutexThread>
{
public:
    // Takes a reference on aTransport and opens it with this object as its sink.
    explicit CKwIMConnection(IKwTransport* aTransport);

    // IKwTransportSink
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    // The transport, null after a disconnect.
    virtual IKwTransport* GetTransport() const { return m_pTransport; }

    // IConnection
    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    int SetSink(IConnectionSink* aSink) override;
    int SendData(CKwMessageBlock& aData, DWORD aReliability, DWORD aFlag, DWORD aValue) override;
    int Disconnect(int aReason) override;
    int GetOption(DWORD aType, void* aValue) override;
    int SetOption(DWORD aType, DWORD aValue) override;

    LONGLONG GetCreatedTime() const { return m_llCreated; }
    BOOL IsReliableUdp() const { return m_bReliableUdp; }

protected:
    ~CKwIMConnection() override;
    void OnReferenceDestroy() override;

private:
    template <class>
    friend class CKwEventDeleteT;
    CKwIMConnection(const CKwIMConnection&) = delete;
    CKwIMConnection& operator=(const CKwIMConnection&) = delete;

    // The transport's address option (104 or 105) as a TransportAddress.
    int TransportAddressOf(DWORD aOption, TransportAddress& aAddr);
    void DropTransport();

    IKwTransport* m_pTransport;
    IConnectionSink* m_pSink;
    BOOL m_bSendable;
    LONGLONG m_llCreated;
    BOOL m_bReliableUdp;
    TransportAddress m_LocalAddr;
    TransportAddress m_PeerAddr;
    CKwIMConnStatRecord m_Statistics;
    CKwThread* m_pThread;
};

// The transport type of a TransportAddress from a transport's type word (TRANSPORT_TYPE_*).
KW_LINKMGR_EXPORT DWORD KwIMTransportTypeOf(DWORD aTypeWord);
