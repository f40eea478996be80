#pragma once
// The HTTP client channel: requests to one URL, directly or through an HTTP proxy, and the response bodies.
//
// It connects with a connector of the connection manager, writes the request head before each body (once only
// with option 313), parses each response and hands its complete body to the sink in one OnReceive. It answers
// 401 and 407 challenges itself with the Basic and Digest authenticators, using the credentials of its proxy
// description (for a server challenge, a description of the server it makes itself) or asking the installed
// credentials source (KwHttpAuthInfoSource.h), and sends the first body again; a connection the peer closed is
// opened anew and the sink gets OnConnect again, on which it sends its request again. After the third set of
// refused credentials it gives up with "exceed auth times." and 10001.
//
// Thread: the network thread (operations, connector and transport callbacks, the posted reopen, the credentials
// source's answer). The last release deletes the channel from a zero-delay timer, so a sink may release it
// inside one of its callbacks.
#include "http/KwChannelHttpBase.h"
#include "http/KwChannelHttpInterface.h"
#include "KwDnsManager.h"
#include "http/KwHttpHeadParser.h"
#include "KwNetworkExport.h"
#include "KwUtilTemplates.h"

class CKwHttpProxyInfo;
class CKwHttpUrl;
class IKwConnectionFactory;
class IKwHttpAuthenticator;

class CKwChannelHttpClient : public IKwChannelHttpClient,
                             public CKwChannelHttpBase,
                             public IKwAcceptorConnectorSink,
                             public IKwObserver,
                             public CKwReferenceControlSingleThread
{
public:
    // Both take a reference on the URL and on the proxy description (null: direct). aFactory builds the
    // connections and outlives the channel.
    CKwChannelHttpClient(CKwHttpUrl* aURL, CKwHttpProxyInfo* aPi, IKwConnectionFactory& aFactory);
    CKwChannelHttpClient(CKwHttpUrl* aURL, DWORD aFlag, IKwConnectionFactory& aFactory);

    // IKwReferenceControl
    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    // IKwTransport
    [[nodiscard]] int Open(IKwTransportSink* aSink) override;
    IKwTransportSink* GetSink() override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                               int aChannel) override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;
    // IKwChannel
    [[nodiscard]] int AsyncOpen(IKwChannelSink* aSink) override;
    int GetUrl(CKwHttpUrl*& aUrl) override;
    // IKwChannelHttpClient
    int SetRequestHeader(const CKwString& aHeader, const CKwString& aValue) override;
    int SetRequestMethod(const CKwString& aMethod) override;
    int SetRequestPath(const CKwString& aPath) override;
    int GetRequestMethod(CKwString& aMethod) override;
    int GetResponseStatus(int& aStatus) override;
    int GetResponseHeader(const CKwString& aHeader, CKwString& aValue) override;

    // Hands the connection below to the caller with a reference and forgets it (a later Disconnect leaves it
    // open); 10002 without one.
    int GetTransport(IKwTransport*& aTransport);

    // IKwAcceptorConnectorSink
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    // IKwObserver: the credentials source's answer, topic "AuthInfoGetter" (CKwHttpAuthInfoNotify).
    void OnObserve(const char* aTopic, void* aData = NULL) override;
    // IKwTransportSink, from the connection below.
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;

    // The sink given to the last AsyncOpen (the reopen event opens with it).
    IKwChannelSink* GetSavedSink() const { return m_pSavedSink; }

protected:
    ~CKwChannelHttpClient() override;

    [[nodiscard]] int ParserHttpProtocol_t(CKwMessageBlock& aData) override;
    int Disconnect_i(int aReason) override;

    // The challenge in the response head; 0 when the authorization header is set for it.
    int ProcessAuthorization();
    // Sends the first body again, on this connection or, when it is gone, on a new one.
    int DoAuthorizationOpen_i();
    // Sets Authorization or Proxy-Authorization for the challenge line. 0, 10011 without an authenticator for
    // it, 10001 when no credentials could be made.
    int SetAuthorizationHeader(const CKwString& aChallenge);
    // Opens a connected transport with this channel as its sink and keeps it; 0 or the transport's code.
    int TakeTransport_i(IKwTransport* aTrpt);
    // The request URI of the method for this URL (through a proxy: the whole URL; CONNECT: host and port).
    CKwString MakeRequestURI(const CKwHttpAtom& aMethod);
    void CancelConnector();

private:
    void Construct();
    const CKwHttpAtom& AuthorizationHeader() const;

protected:
    CKwHttpProxyInfo* m_pProxyInfo;
    CKwHttpUrl* m_pUrl;
    IKwConnectionFactory* m_pFactory;
    IKwConnector* m_pConnector;
    CKwHttpParserT<CKwHttpResponseHead> m_Parser;
    IKwChannelSink* m_pSavedSink;
    IKwHttpAuthenticator* m_pAuthenticator;
    int m_nAuthTries;
    int m_bIsAuthing;
    DWORD m_dwFlags;
    CKwString m_strSavedBody;
    CKwString m_strAuthScheme;
    int m_bFirstTryWithoutUserName;

private:
    int m_bServerAuth;
    // The challenge line being answered, so that credentials typed in later answer the real challenge.
    CKwString m_strChallenge;
};

class CKwHttpProxyManager;

// The client channel that tries the URL directly first and then, one after the other, the proxies of the
// browser's settings as the proxy manager hands them out (flags bit 1 on an http URL). The first outcome is the
// sink's OnConnect; a later connection (after a reopen) gets the saved body again, or its failure is the sink's
// OnDisconnect.
class KW_NETWORK_EXPORT CKwChannelHttpClientWithBrowerProxy : public CKwChannelHttpClient
{
public:
    CKwChannelHttpClientWithBrowerProxy(CKwHttpUrl* aURL, DWORD aFlag, IKwConnectionFactory& aFactory);

    // IKwChannel. The first attempt is direct; every later one asks the proxy manager. 0, 10008 without a sink,
    // 10001 when the manager has no proxy to offer, or the client's code.
    [[nodiscard]] int AsyncOpen(IKwChannelSink* aSink) override;
    // IKwAcceptorConnectorSink
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;
    // IKwObserver: the manager's script download ended ("HttpProxyManager"); other topics go to the client.
    void OnObserve(const char* aTopic, void* aData = NULL) override;

protected:
    ~CKwChannelHttpClientWithBrowerProxy() override;
    int Disconnect_i(int aReason) override;

private:
    CKwHttpProxyManager* m_pManager;
    IKwChannelSink* m_pBrowserSink;
    int m_nAttempts;
    int m_bConnectedOnce;
    int m_bObserving; // registered with the manager, so that Disconnect_i leaves it
};
