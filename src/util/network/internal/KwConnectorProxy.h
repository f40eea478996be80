#pragma once
// The connector of lower type 0x8000: TCP to the destination through the browser's proxy.
//
// CKwConnectorProxyT asks the proxy manager for the proxy to use and reaches the destination through it: an HTTP
// or HTTPS proxy with a CONNECT tunnel over the HTTP client channel (which answers the proxy's challenges), a
// SOCKS 4 or 5 proxy with the SOCKS handshake over a TCP connection of its own. Once the tunnel is up its socket
// moves into a fresh CKwTransportTcp whose peer address is the destination, and that transport goes to the
// wrapper as a direct connection would. A proxy that fails at once is replaced by the manager's next one; one
// that fails later is reported (20001, 20007, 20008, 10001 or the channel's code) and the manager moves on unless
// the proxy refused with 20008, so that the user's next attempt gets the next proxy.
//
// Thread: network thread only (the manager's download notice comes on the network thread too).
#include "http/KwChannelHttpInterface.h"
#include "internal/KwConnectorTcpT.h"
#include "transport/KwConnectorWrapper.h"
#include "KwDnsManager.h"
#include "KwInetAddr.h"
#include "KwNetworkInterface.h"
#include "KwTimerWrapper.h"

class CKwChannelHttpClient;
class CKwConnectorProxyT;
class CKwHttpProxyInfo;
class CKwHttpProxyManager;

// A CONNECT tunnel through an HTTP proxy. The channel passes bytes behind the 200 head as a receive of their
// own right after it: the tunnel is handed over from a zero timer, with every byte that came until then.
class CKwConnectorHttpProxyT : public IKwConnectorInternal, public IKwChannelSink, public CKwTimerWrapperSink
{
public:
    // aFactory builds the connection to the proxy.
    CKwConnectorHttpProxyT(IKwReactor* aReactor, CKwConnectorProxyT& aOwner, IKwConnectionFactory& aFactory);
    ~CKwConnectorHttpProxyT() override;

    // Holds aPi (one reference) in place of the previous description.
    void SetProxyInfo(CKwHttpProxyInfo* aPi);

    // IKwConnectorInternal. 0 when the channel is opening, -1 on failure.
    int Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal = NULL) override;
    int Close() override;

    // IKwChannelSink
    void OnConnect(int aReason, IKwChannel* aChannelId) override;
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;

    // The tunnel request's URL text for a destination: "https://" and the display text for port 443, else
    // "http://", the IP text, ":" and the port.
    static CKwString MakeUrlText(const CKwInetAddr& aAddrPeer);

private:
    // CKwTimerWrapperSink: hands the established tunnel over.
    void OnTimer(CKwTimerWrapper* aId) override;

    IKwReactor* m_pReactor;
    CKwConnectorProxyT& m_Owner;
    IKwConnectionFactory* m_pFactory;
    CKwInetAddr m_addrPeer;
    CKwChannelHttpClient* m_pChannel;
    CKwHttpProxyInfo* m_pProxyInfo;
    BOOL m_bEstablished; // the 200 came; m_strAhead gathers the destination's bytes until the hand-over
    CKwString m_strAhead;
    CKwTimerWrapper m_HandOverTimer;
};

// The SOCKS 4 or 5 handshake (no authentication, IPv4 destination) over a TCP connection to the proxy. Replies
// are gathered across receives; what follows the grant is the destination's and goes on with the connection.
class CKwConnectorSocksProxyT : public IKwConnectorInternal, public IKwTransportSink
{
public:
    enum
    {
        STATE_IDLE = 0,
        STATE_GREETING_SENT = 1,
        STATE_REQUEST_SENT = 2,
        STATE_GRANTED = 3
    };

    CKwConnectorSocksProxyT(IKwReactor* aReactor, CKwConnectorProxyT& aOwner);
    ~CKwConnectorSocksProxyT() override;

    void SetProxyInfo(CKwHttpProxyInfo* aPi);

    // IKwConnectorInternal. The result of connecting to the proxy.
    int Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal = NULL) override;
    int Close() override;

    // Sends the next message of the handshake: 0, 10006 in a state that has none, or the send's code.
    int StartNewRequest();

    // From the TCP connector to the proxy (aTrpt carries no reference).
    int OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwConnectorInternal* aId);

    // IKwTransportSink, from the connection to the proxy.
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;

    int GetState() const { return m_nState; }

private:
    void Fail(int aReason);
    // Judges the gathered reply bytes: 1 when a reply is complete (its bytes taken off), 0 when more are needed,
    // -1 on a refusal or a malformed reply (logged).
    int TakeGreetingReply();
    int TakeRequestReply(BOOL aSocks4);

    IKwReactor* m_pReactor;
    CKwConnectorProxyT& m_Owner;
    CKwConnectorTcpT<CKwConnectorSocksProxyT> m_TcpConnector;
    IKwTransport* m_pTransport;
    int m_nState;
    CKwString m_strReply; // reply bytes received and not yet judged
    CKwHttpProxyInfo* m_pProxyInfo;
    BYTE m_abyAddr[4]; // as in the socket address: network order
    BYTE m_abyPort[2];
};

class CKwConnectorProxyT : public IKwConnectorInternal, public IKwObserver
{
public:
    CKwConnectorProxyT(IKwReactor* aReactor, CKwConnectorWrapper& aOwner, IKwConnectionFactory& aFactory);
    ~CKwConnectorProxyT() override;

    // IKwConnectorInternal. 0 when an attempt or a proxy look-up is under way; -1 when no proxy can be used.
    int Connect(const CKwInetAddr& aAddrPeer, CKwInetAddr* aAddrLocal = NULL) override;
    int Close() override;

    // IKwObserver: the proxy manager's script download ended.
    void OnObserve(const char* aTopic, void* aData = NULL) override;

    // From a tunnel connector: 0 with the tunnel's transport (no reference) hands its socket over, with the
    // destination's bytes that came behind the proxy's reply (aAhead, may be NULL); any other code is the
    // attempt's failure.
    int OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwConnectorInternal* aId,
                            const CKwString* aAhead = NULL);

    // Asks the manager to move on from the current proxy for the destination (result ignored).
    void RestartProxy();

private:
    void HandOver(IKwTransport* aTrpt, const CKwString* aAhead);

    IKwReactor* m_pReactor;
    CKwConnectorWrapper& m_Owner;
    CKwConnectorHttpProxyT m_HttpConnector;
    CKwConnectorSocksProxyT m_SocksConnector;
    CKwHttpProxyInfo* m_pProxyInfo;
    CKwInetAddr m_addrPeer;
    CKwHttpProxyManager* m_pManager;
    // Registered with the manager: only then does Close reach it (a closed connector never touches it again).
    BOOL m_bObserving;
};
