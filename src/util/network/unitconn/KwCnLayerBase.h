#pragma once
// The common base of every connection layer that wraps a lower transport (package connections, reliable TCP,
// the pass-through sender, the length-package connection, reliable UDP).
//
// Towards its user a layer is one IKwTransport; towards the transport below it is the IKwTransportSink, and
// towards the connector or acceptor below it the IKwAcceptorConnectorSink that receives the raw transport. It
// holds one reference on the lower transport and none on its upper sink.
//
// Status words of the layers: 1 not connected, 2 connecting (transport up, handshake pending), 3 connected,
// 4 waiting to reconnect; every change keeps the old value as the previous status.
//
// Thread: the network thread that owns the lower transport; not locked (the mutex serves the one layer that
// guards its lower transport pointer). The last ReleaseReference deletes the object from a zero-delay timer,
// never inside the call, so a layer may drop its last reference inside one of its own callbacks.
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwTimerWrapper.h"
#include "KwUtilTemplates.h"

class CConnConnector;
class CConnAcceptor;
class CKwCnServerList;

// Status values of the layers.
constexpr WORD KW_CN_STATUS_NOT_CONNECTED = 1;
constexpr WORD KW_CN_STATUS_CONNECTING = 2;
constexpr WORD KW_CN_STATUS_CONNECTED = 3;
constexpr WORD KW_CN_STATUS_RECONNECTING = 4;

// Own type words of the layers (their bits of the connection-type word).
constexpr DWORD KW_CN_TYPE_PKG_SENDER = 0x100000;
constexpr DWORD KW_CN_TYPE_LEN_PKG = 0x8000000;
constexpr DWORD KW_CN_TYPE_PKG = 0x10000000;
constexpr DWORD KW_CN_TYPE_KEEPALIVE = 0x20000000;
constexpr DWORD KW_CN_TYPE_RLB_TCP = 0x74000000;

// Options of the package layer.
constexpr DWORD KW_OPT_CN_KEEPALIVE = 131; // BOOL: keep-alive enabled (package connections)
constexpr DWORD KW_OPT_CN_PKG_NEED_BUF = 133; // BOOL: package connections send through the send buffer
constexpr DWORD KW_OPT_CN_STORED_VALUE = 135; // DWORD: stored and returned
constexpr DWORD KW_OPT_CN_BANDWIDTH = 142; // DWORD: bytes per second, 0 unlimited, at least 1000

class KW_NETWORK_EXPORT CKwCnLayerBase : public IKwTransport,
                                         public IKwTransportSink,
                                         public IKwAcceptorConnectorSink,
                                         public CKwTimerWrapperSink,
                                         public CKwReferenceControlSingleThread
{
public:
    CKwCnLayerBase();

    // IKwReferenceControl
    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    // IKwTransport: stores the sink (10008 for none); the first Open starts nothing, the layer runs already.
    [[nodiscard]] int Open(IKwTransportSink* aSink) override;
    IKwTransportSink* GetSink() override;
    // Performs SendData(aData, NULL).
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                               int aChannel) override;
    using IKwTransport::SendData;

    // What the layered connector and acceptor give a connection object; a layer ignores what it does not use.
    virtual void SetKeepAlive(BOOL aKeepAlive) { (void)aKeepAlive; }
    // The connector whose user gets the first connect result (no reference; cleared by the connector when it
    // goes away or gives the attempt up).
    virtual void SetConnector(CConnConnector* aConnector) { (void)aConnector; }
    // The acceptor whose user gets the accepted connection (a reference).
    virtual void SetAcceptor(CConnAcceptor* aAcceptor) { (void)aAcceptor; }
    virtual void SetServerList(CKwCnServerList* aList) { (void)aList; }
    // The user gave an unfinished client handshake up: nothing may be reported any more.
    virtual void CancelHandShake() {}
    // The connect timeout of an attempt, for layers that time their handshake themselves.
    virtual void StartConnectTimer(const CKwTimeValue& aTimeout) { (void)aTimeout; }

    WORD GetStatus() const { return m_wStatus; }
    WORD GetPrevStatus() const { return m_wPrevStatus; }
    WORD GetChannel() const { return m_wChannel; }
    IKwTransport* GetLowerTransport() const { return m_pITransport; }

protected:
    ~CKwCnLayerBase() override;

    void SetStatus(WORD aStatus)
    {
        m_wPrevStatus = m_wStatus;
        m_wStatus = aStatus;
    }
    // Takes a reference on aTrpt as the lower transport (releasing one held before) and reads its type word.
    void AttachLower_i(IKwTransport* aTrpt);
    // Opens the attached lower transport with this layer as its sink: 0, or its code, logged with aWho (10002
    // without one).
    [[nodiscard]] int OpenLower_i(const char* aWho);
    // Disconnects the lower transport with aReason (nothing when there is none); keeps the reference.
    void DisconnectLower_i(int aReason);
    // Drops the reference on the lower transport without disconnecting it.
    void ReleaseLower_i();

    IKwTransportSink* m_pITransportSink;
    IKwTransport* m_pITransport;
    CKwTimerWrapper m_Timer;
    CKwTimerWrapper m_Timer2;
    WORD m_wPrevStatus;
    WORD m_wStatus;
    WORD m_wChannel;
    BYTE m_byConnType;
    DWORD m_dwType;
    DWORD m_dwLowerType;
    BOOL m_bNeedACK;
    CKwMutexThreadRecursive m_Mutex;
};
