#pragma once
// The one IConnProvider of the process (see IConnProvider.h): attempts in progress, the listeners, incoming
// connections that have not yet sent their selector, and the local IP learnt from the first TCP connection.
//
// Thread: the thread that first called IConnProvider::Instance; every call and callback comes there. The
// framework's clean-up deletes it at process end.
#include <list>

#include "IConnProvider.h"
#include "transport/KwDetectionConnector.h"
#include "KwInetAddr.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"
#include "KwTimerWrapper.h"

class CKwIMConnector;
class CKwIMConnection;

// Connection-type words of the provider's stacks.
constexpr DWORD KW_IM_WORD_PKG_UDP = 0x30000002;
constexpr DWORD KW_IM_WORD_PKG_TCP = 0x30000001;
constexpr DWORD KW_IM_WORD_PKG_PROXY = 0x30008000;
constexpr DWORD KW_IM_WORD_RLB_TCP = 0x74000001;
constexpr DWORD KW_IM_WORD_RLB_PROXY = 0x74008000;
constexpr DWORD KW_IM_WORD_RUDP = 0x4000002;
constexpr DWORD KW_IM_WORD_PKG_LISTEN = 0x32000001;

class CKwIMConnProvider : public IConnProvider,
                          public IKwAcceptorConnectorSink,
                          public CKwReferenceControlT<CKwMutexNullSingleThread>,
                          public IConnectionSink,
                          public CKwTimerWrapperSink
{
public:
    CKwIMConnProvider();
    ~CKwIMConnProvider() override;

    // IConnProvider
    int StartCheckTimer() override;
    int Destroy() override;
    int Listen(TransportAddress& aAddr) override;
    int ListenData(TransportAddress& aAddr) override;
    int SetOption(DWORD aType, DWORD_PTR aValue) override;
    int GetOption(BOOL aMain, TransportAddress& aAddr) override;
    int Connect(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType,
                CKwTimeValue* aTimeout, BOOL aAllAtOnce) override;
    int Connect(IConnProviderSink* aSink, CKwInetAddr& aAddr, int aEventType, CKwTimeValue* aTimeout) override;
    int Connect(IConnProviderSink* aSink, TransportAddress& aAddr, int aEventType, CKwTimeValue* aTimeout) override;
    int ConnectRudp(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, void* aUnused) override;
    int ConnectData(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType) override;
    int CancelConnect(CKwInetAddr& aAddr, IConnProviderSink* aSink, BOOL aByIPText) override;
    int CancelAllConnect(IConnProviderSink* aSink) override;

    // IKwAcceptorConnectorSink: the listeners' accepted connections.
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    // IConnectionSink: a pending incoming connection's first data (its selector) or its loss.
    void OnReceiveData(CKwMessageBlock& aData, IConnection* aConn) override;
    void OnDisconnect(int aReason, IConnection* aConn) override;
    void OnSend(IConnection* aConn) override;

    // The check timer.
    void OnTimer(CKwTimerWrapper* aId) override;

    // For the connectors.
    BOOL IsLocalIPKnown() const { return m_bLocalIPKnown; }
    const CKwString& GetLocalIP() const { return m_strLocalIP; }
    void SetLocalIP(const CKwString& aIP);
    // Takes the attempt off the list and releases the list's reference; nothing when it is not there.
    void RemoveConnector(CKwIMConnector* aConnector);

    size_t GetConnectorCount() const { return m_Connectors.size(); }
    size_t GetPendingCount() const { return m_Pending.size(); }

protected:
    // Owned by the process-wide holder, never by its count.
    void OnReferenceDestroy() override {}

private:
    struct CPending
    {
        CKwIMConnection* m_pConn;
        LONGLONG m_llCreated;
    };

    // The connect algorithm; aReliable picks reliable TCP by event type (not for data connections).
    int Connect_i(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType,
                  CKwTimeValue* aTimeout, BOOL aAllAtOnce, BOOL aReliable);
    // Listens on aIP at the ports aFirst to aLast in rising order until one works; the last failure else.
    int ListenOnPorts(IKwAcceptor* aAcceptor, const CKwString& aIP, WORD aFirst, WORD aLast, CKwInetAddr& aBound);
    int CreateListener(DWORD aWord, IKwAcceptor*& aAcceptor);
    void StopListener(IKwAcceptor*& aAcceptor, const char* aText);
    void ReleasePending(std::list<CPending>::iterator aIt);

    std::list<CKwIMConnector*> m_Connectors;
    CKwInetAddr m_MainListenAddr;
    CKwInetAddr m_DataListenAddr;
    IConnProviderSink* m_pOptionSinks[3];
    IKwAcceptor* m_pMainListener;
    IKwAcceptor* m_p443Listener;
    IKwAcceptor* m_p80Listener;
    IKwAcceptor* m_pDataTcpListener;
    IKwAcceptor* m_pDataUdpListener;
    IKwAcceptor* m_pDataRudpListener;
    std::list<CPending> m_Pending;
    CKwTimerWrapper m_CheckTimer;
    CKwString m_strLocalIP;
    BOOL m_bLocalIPKnown;
};
