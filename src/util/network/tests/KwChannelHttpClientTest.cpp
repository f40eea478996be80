// The client channel against a canned peer on the test thread: the request bytes direct and through a proxy,
// response delivery on a kept-alive connection, CONNECT and the bytes behind its answer, and the answers to 401
// and 407 challenges (credentials known, typed in, typed in later, refused; a peer that closes after its
// challenge; schemes the channel cannot answer).
#include <gtest/gtest.h>

#include <string>

#include "http/KwChannelHttpClient.h"
#include "http/KwChannelManager.h"
#include "KwConnectionFactory.h"
#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "proxy/KwHttpProxyInfo.h"
#include "KwHttpProxyTestUtil.h"
#include "KwHttpTestUtil.h"
#include "KwTestSettle.h"
#include "KwUserDialogs.h"
#include "http/KwHttpUrl.h"

using namespace kwcntest;
using namespace kwhttptest;

namespace {

typedef CTestClient CClient;

// A channel through a canned proxy, opened, with its first request read off the accepted connection.
class CThroughCannedProxy
{
public:
    explicit CThroughCannedProxy(const char* aUrl, const char* aUser = "", const char* aPassword = "")
        : m_pProxy(MakeProxy(m_Peer.Port(), aUser, aPassword)), m_Client(aUrl, m_pProxy)
    {
        EXPECT_EQ(KW_OK, m_Client.Open());
        m_pConn = m_Peer.Accept();
        m_strFirst = m_pConn->ReadRequest();
    }
    ~CThroughCannedProxy() { m_pProxy->ReleaseReference(); }
    // A 407 with the given header lines and no body.
    void Challenge(const std::string& aHeaders)
    {
        m_pConn->Send("HTTP/1.1 407 Proxy Authentication Required\r\n" + aHeaders + "Content-Length: 0\r\n\r\n");
    }

    CCannedHttpPeer m_Peer;
    CKwHttpProxyInfo* m_pProxy;
    CClient m_Client;
    std::unique_ptr<CPeerConnection> m_pConn;
    std::string m_strFirst;
};

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

} // namespace

TEST(CKwChannelHttpClientTest, RequestBytesDirectAndResponsesOnOneConnection)
{
    CCannedHttpPeer peer;
    const std::string strPort = std::to_string(peer.Port());
    CClient client("http://127.0.0.1:" + strPort + "/a/b#frag");
    ASSERT_EQ(KW_OK, client.Open());
    auto conn = peer.Accept();
    ASSERT_TRUE(conn->IsOpen());
    EXPECT_EQ("GET /a/b HTTP/1.1\r\nHost: 127.0.0.1:" + strPort +
                  "\r\nAccept: */*\r\nUser-Agent: vantorel httpclient\r\nConnection: keep-alive\r\n\r\n",
              conn->ReadRequest());
    // The body arrives in two pieces and is delivered once, whole.
    conn->Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel");
    conn->Send("lo");
    ASSERT_TRUE(client.WaitBodies(1));

    // The next request goes on the same connection; its answer is delivered whatever its status.
    client.Net([&](IKwChannelHttpClient* pChannel) {
        int nStatus = 0;
        EXPECT_EQ(KW_OK, pChannel->GetResponseStatus(nStatus));
        EXPECT_EQ(200, nStatus);
        EXPECT_EQ(KW_OK, pChannel->SetRequestMethod("post"));
        EXPECT_EQ(KW_OK, pChannel->SetRequestHeader("X-Trace", "t1"));
        CKwMessageBlock mb(5, "12345", CKwMessageBlock::DONT_DELETE, 5);
        EXPECT_EQ(KW_OK, pChannel->SendData(mb));
    });
    EXPECT_EQ("POST /a/b HTTP/1.1\r\nHost: 127.0.0.1:" + strPort +
                  "\r\nAccept: */*\r\nUser-Agent: vantorel httpclient\r\nConnection: keep-alive\r\nX-Trace: "
                  "t1\r\nContent-Length: 5\r\n\r\n12345",
              conn->ReadRequest());
    conn->Send("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nX-Answer: a\r\n\r\nnf");
    ASSERT_TRUE(client.WaitBodies(2));
    client.Net([&](IKwChannelHttpClient* pChannel) {
        EXPECT_EQ(std::vector<std::string>({"hello", "nf"}), client.m_Sink.m_vBodies);
        int nStatus = 0;
        pChannel->GetResponseStatus(nStatus);
        EXPECT_EQ(404, nStatus);
        CKwString value;
        EXPECT_EQ(KW_OK, pChannel->GetResponseHeader("x-answer", value));
        EXPECT_EQ("a", value);
        EXPECT_EQ(KW_ERROR_FAILURE, pChannel->GetResponseHeader("X-Missing", value));
        EXPECT_TRUE(client.m_Sink.m_vDisconnects.empty());
    });
}

TEST(CKwChannelHttpClientTest, RequestBytesThroughAProxyAndConnect)
{
    CCannedHttpPeer proxyPeer;
    CKwHttpProxyInfo* pProxy = MakeProxy(proxyPeer.Port());
    {
        CClient client("http://server:8080/a/b#frag", pProxy);
        ASSERT_EQ(KW_OK, client.Open());
        auto conn = proxyPeer.Accept();
        EXPECT_EQ("GET http://server:8080/a/b HTTP/1.1\r\nHost: server:8080\r\nAccept: */*\r\nUser-Agent: vantorel "
                  "httpclient\r\nProxy-Connection: keep-alive\r\n\r\n",
                  conn->ReadRequest());
    }
    {
        // CONNECT names host and port; the bytes that follow the proxy's 200 are the tunnel's, not a body.
        CClient client("http://server:8080/a/b", pProxy);
        client.Net([&](IKwChannelHttpClient* pChannel) { EXPECT_EQ(KW_OK, pChannel->SetRequestMethod("connect")); });
        ASSERT_EQ(KW_OK, client.Open());
        auto conn = proxyPeer.Accept();
        EXPECT_EQ("CONNECT server:8080 HTTP/1.1\r\nHost: server:8080\r\nAccept: */*\r\nUser-Agent: vantorel "
                  "httpclient\r\nProxy-Connection: keep-alive\r\n\r\n",
                  conn->ReadRequest());
        conn->Send(std::string("HTTP/1.1 200 Connection established\r\n\r\n\x01\x02", 41));
        ASSERT_TRUE(client.WaitBodies(2));
        client.Net([&](IKwChannelHttpClient*) {
            EXPECT_EQ(std::vector<std::string>({"", "\x01\x02"}), client.m_Sink.m_vBodies);
        });
    }
    pProxy->ReleaseReference();
}

// Flags bit 1 on an http URL: the first attempt goes direct, the next ones to the proxies of the browser's
// settings in turn (with the whole URL as request URI); the sink hears one outcome, 10011 when every way failed.
TEST(CKwChannelHttpClientTest, BrowserProxyChannelTriesDirectThenTheProxies)
{
    StartFramework();
    struct CCase
    {
        const char* m_szName;
        bool m_bDirectUp;
        bool m_bProxyUp;
        int m_nConnect;
    } cases[] = {
        {"direct", true, true, KW_OK},
        {"through the proxy", false, true, KW_OK},
        {"no way", false, false, KW_ERROR_NOT_FOUND},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CCannedHttpPeer direct;
        CRefusedPort refused;
        CCannedHttpPeer proxy;
        CRefusedPort refusedProxy;
        const std::string strPort = std::to_string(c.m_bDirectUp ? direct.Port() : refused.Port());
        CInstalledProxyManager manager("http=127.0.0.1:" +
                                       std::to_string(c.m_bProxyUp ? proxy.Port() : refusedProxy.Port()));
        CClient client("http://127.0.0.1:" + strPort + "/x", CClient::CFlags{2});
        client.Net([&](IKwChannelHttpClient* pChannel) {
            EXPECT_NE(nullptr, dynamic_cast<CKwChannelHttpClientWithBrowerProxy*>(pChannel));
        });
        ASSERT_EQ(KW_OK, client.Open());
        ASSERT_TRUE(WaitOnNetwork([&] { return !client.m_Sink.m_vConnects.empty(); }, 15000));
        KwPlatformPumpFor(50);
        client.Net(
            [&](IKwChannelHttpClient*) { EXPECT_EQ(std::vector<int>({c.m_nConnect}), client.m_Sink.m_vConnects); });
        if (c.m_nConnect != KW_OK)
            continue;
        auto conn = c.m_bDirectUp ? direct.Accept() : proxy.Accept();
        EXPECT_EQ(c.m_bDirectUp ? "GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + strPort +
                                      "\r\nAccept: */*\r\nUser-Agent: vantorel httpclient\r\nConnection: "
                                      "keep-alive\r\n\r\n"
                                : "GET http://127.0.0.1:" + strPort + "/x HTTP/1.1\r\nHost: 127.0.0.1:" + strPort +
                                      "\r\nAccept: */*\r\nUser-Agent: vantorel httpclient\r\nProxy-Connection: "
                                      "keep-alive\r\n\r\n",
                  conn->ReadRequest());
        conn->Send(kOk);
        ASSERT_TRUE(client.WaitBodies(1));
        EXPECT_EQ("ok", client.Body(0));
    }
    // Any other URL gets the plain channel, flags and all.
    CClient plain("https://127.0.0.1:1/x", CClient::CFlags{2});
    plain.Net([&](IKwChannelHttpClient* pChannel) {
        EXPECT_EQ(nullptr, dynamic_cast<CKwChannelHttpClientWithBrowerProxy*>(pChannel));
    });
}

TEST(CKwChannelHttpClientTest, UnsafeHeaderAndPathTextIsRefused)
{
    CClient client("http://server/");
    client.Net([&](IKwChannelHttpClient* pChannel) {
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->SetRequestHeader("X-A", "v\r\nX-Injected: 1"));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->SetRequestHeader("X-A\nB", "v"));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->SetRequestPath("/a b"));
        EXPECT_EQ(KW_ERROR_NOT_FOUND, pChannel->SetRequestPath(""));
        EXPECT_EQ(KW_ERROR_NOT_FOUND, pChannel->SetRequestHeader("  ", "v"));
        EXPECT_EQ(KW_ERROR_NOT_FOUND, pChannel->SetRequestMethod("FETCH"));
        EXPECT_EQ(KW_ERROR_FAILURE, pChannel->SetRequestMethod("Host")); // a known name, not a method
        int nStatus = 0;
        EXPECT_EQ(KW_ERROR_FAILURE, pChannel->GetResponseStatus(nStatus));
        CKwMessageBlock mb(1, "x", CKwMessageBlock::DONT_DELETE, 1);
        EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pChannel->SendData(mb)); // not connected
        EXPECT_EQ(KW_ERROR_UNEXPECTED, pChannel->Open(NULL));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->AsyncOpen(NULL));
        DWORD dwType = 0;
        EXPECT_EQ(KW_OK, pChannel->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
        EXPECT_EQ(48u, dwType);
    });
    CClient secure("https://server/");
    secure.Net([&](IKwChannelHttpClient* pChannel) {
        DWORD dwType = 0;
        EXPECT_EQ(KW_OK, pChannel->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
        EXPECT_EQ(192u, dwType);
        // This library speaks no TLS: the connector for type 4 is refused.
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->AsyncOpen(&secure.m_Sink));
    });
    OnNetworkVoid([&] {
        CKwChannelHttpClient* pBare = new CKwChannelHttpClient(NULL, (DWORD)0, *CKwConnectionManager::Instance());
        pBare->AddReference();
        CKwHttpUrl* pUrl = NULL;
        EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pBare->GetUrl(pUrl));
        pBare->ReleaseReference();
    });
}

// A connector that refuses the attempt at once owes no outcome, so the refusal is AsyncOpen's result. It used to
// be dropped: AsyncOpen said 0 and the sink waited for an OnConnect that never came.
TEST(CKwChannelHttpClientTest, ConnectRefusedAtOnceIsTheResultOfAsyncOpen)
{
    struct CRefusingConnector : public IKwConnector
    {
        DWORD AddReference() override { return (DWORD)++m_nRefs; }
        DWORD ReleaseReference() override { return (DWORD)--m_nRefs; }
        BOOL IsConnector() override { return TRUE; }
        int AsycConnect(IKwAcceptorConnectorSink*, const CKwInetAddr&, CKwTimeValue*, CKwInetAddr*) override
        {
            return KW_ERROR_NOT_AVAILABLE;
        }
        int CancelConnect() override { return KW_OK; }
        int m_nRefs = 0;
    };
    struct CFactory : public IKwConnectionFactory
    {
        int CreateConnectionClient(DWORD, IKwConnector*& aConnector) override
        {
            aConnector = &m_Connector;
            aConnector->AddReference();
            return KW_OK;
        }
        int CreateConnectionServer(DWORD, IKwAcceptor*& aAcceptor) override
        {
            aAcceptor = NULL;
            return KW_ERROR_NOT_AVAILABLE;
        }
        CRefusingConnector m_Connector;
    } factory;
    CChannelSink sink;
    OnNetworkVoid([&] {
        CKwHttpUrl* pUrl = new CKwHttpUrl();
        pUrl->AddReference();
        ASSERT_TRUE(pUrl->Init("http://127.0.0.1:9/"));
        CKwChannelHttpClient* pChannel = new CKwChannelHttpClient(pUrl, (DWORD)0, factory);
        pChannel->AddReference();
        EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, pChannel->AsyncOpen(&sink));
        EXPECT_EQ(0, factory.m_Connector.m_nRefs) << "the refused connector is let go";
        pChannel->ReleaseReference();
        pUrl->ReleaseReference();
    });
    KwTestSettle();
    EXPECT_TRUE(OnNetwork([&] { return sink.m_vConnects.empty(); }));
}

TEST(CKwChannelHttpClientTest, KnownProxyCredentialsAnswerTheChallengeAndAreRemembered)
{
    CThroughCannedProxy through("http://server/x", "u", "p");
    EXPECT_EQ(std::string::npos, through.m_strFirst.find("Proxy-Authorization"));
    through.m_pConn->Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Negotiate\r\n"
                          "Proxy-Authenticate: Basic realm=\"r\"\r\nContent-Length: 6\r\n\r\ndenied");
    std::string second = through.m_pConn->ReadRequest();
    EXPECT_NE(std::string::npos, second.find("\r\nProxy-Authorization: Basic dTpw\r\n")) << second;
    through.m_pConn->Send(kOk);
    ASSERT_TRUE(through.m_Client.WaitBodies(1));
    EXPECT_EQ("ok", through.m_Client.Body(0)); // the challenge's body is not the caller's
    EXPECT_EQ("Basic", through.m_pProxy->GetAuthScheme());

    // A later channel through the same proxy sends the credentials with its first request.
    CClient later("http://server/y", through.m_pProxy);
    ASSERT_EQ(KW_OK, later.Open());
    auto conn = through.m_Peer.Accept();
    EXPECT_EQ("GET http://server/y HTTP/1.1\r\nHost: server\r\nAccept: */*\r\nUser-Agent: vantorel "
              "httpclient\r\nProxy-Authorization: Basic dTpw\r\nProxy-Connection: keep-alive\r\n\r\n",
              conn->ReadRequest());
}

TEST(CKwChannelHttpClientTest, ServerChallengeAsksForCredentialsOfThatServer)
{
    CScriptedAuthSource source;
    source.m_strUserName = "alice";
    source.m_strPassword = "secret";
    CCannedHttpPeer server;
    const std::string strPort = std::to_string(server.Port());
    CClient client("http://127.0.0.1:" + strPort + "/private");
    client.m_Sink.m_strRequestBody = "body";
    ASSERT_EQ(KW_OK, client.Open());
    auto conn = server.Accept();
    EXPECT_NE(std::string::npos, conn->ReadRequest().find("\r\n\r\nbody"));
    conn->Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"srv\"\r\nContent-Length: 0\r\n\r\n");
    std::string second = conn->ReadRequest();
    EXPECT_NE(std::string::npos, second.find("\r\nAuthorization: Basic YWxpY2U6c2VjcmV0\r\n")) << second;
    EXPECT_EQ(std::string::npos, second.find("Proxy-Authorization"));
    EXPECT_NE(std::string::npos, second.find("\r\n\r\nbody")); // the first body, sent again
    conn->Send(kOk);
    ASSERT_TRUE(client.WaitBodies(1));
    client.Net([&](IKwChannelHttpClient*) {
        EXPECT_EQ(std::vector<std::string>({"Basic realm=\"srv\""}), source.m_vChallenges);
        EXPECT_EQ(std::vector<std::string>({"127.0.0.1:" + strPort}), source.m_vAskedFor);
        EXPECT_EQ(std::vector<std::string>({"ok"}), client.m_Sink.m_vBodies);
    });
}

TEST(CKwChannelHttpClientTest, CredentialsTypedLaterAnswerTheDigestChallengeItself)
{
    CScriptedAuthSource source;
    source.m_nAnswer = 5; // the prompt stays open
    CThroughCannedProxy through("http://server/d");
    through.Challenge("Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n");
    ASSERT_TRUE(WaitOnNetwork([&] { return source.m_pObserver != NULL; }));
    through.m_Client.Net([&](IKwChannelHttpClient*) {
        CKwHttpAuthInfoNotify notify{1, "u", "p"};
        source.m_pObserver->OnObserve("AuthInfoGetter", &notify);
    });
    std::string second = through.m_pConn->ReadRequest();
    EXPECT_NE(std::string::npos,
              second.find("Proxy-Authorization: Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/d\""))
        << second;
    EXPECT_EQ("u", through.m_pProxy->GetUserNameA());
    through.m_pConn->Send(kOk);
    ASSERT_TRUE(through.m_Client.WaitBodies(1));
}

TEST(CKwChannelHttpClientTest, DisconnectWhilePromptIsOpenIsNotReported)
{
    CScriptedAuthSource source;
    source.m_nAnswer = 5;
    CThroughCannedProxy through("http://server/d");
    through.Challenge("Proxy-Authenticate: Basic realm=\"r\"\r\n");
    ASSERT_TRUE(WaitOnNetwork([&] { return source.m_pObserver != NULL; }));
    through.m_pConn->Close();
    // The connection is dropped without a word to the caller.
    CClient& client = through.m_Client;
    ASSERT_TRUE(WaitOnNetwork([&] {
        BOOL bAlive = FALSE;
        return client.m_pChannel->GetOption(KW_OPT_TRANSPORT_ALIVE, &bAlive) == KW_ERROR_NULL_POINTER;
    }));
    EXPECT_TRUE(client.Disconnects().empty());
    // Closing the channel closes its prompt.
    client.Net([&](IKwChannelHttpClient* pChannel) { pChannel->Disconnect(0); });
    EXPECT_EQ(1, source.m_nInterrupts);
}

TEST(CKwChannelHttpClientTest, ChallengeOnAClosingConnectionIsAnsweredOnANewOne)
{
    CThroughCannedProxy through("http://server/c", "u", "p");
    through.Challenge("Proxy-Authenticate: Basic realm=\"r\"\r\nProxy-Connection: close\r\n");
    through.m_pConn->Close();
    auto second = through.m_Peer.Accept();
    ASSERT_TRUE(second->IsOpen());
    EXPECT_NE(std::string::npos, second->ReadRequest().find("Proxy-Authorization: Basic dTpw"));
    second->Send(kOk);
    ASSERT_TRUE(through.m_Client.WaitBodies(1));
    through.m_Client.Net([&](IKwChannelHttpClient*) {
        EXPECT_EQ(std::vector<int>({KW_OK, KW_OK}), through.m_Client.m_Sink.m_vConnects);
    });
    EXPECT_TRUE(through.m_Client.Disconnects().empty());
}

TEST(CKwChannelHttpClientTest, ChallengesThatCannotBeAnswered)
{
    struct CCase
    {
        const char* m_szName;
        const char* m_szChallenges;
        int m_nSourceAnswer; // 0: no source
        int m_nReason;
    } cases[] = {
        {"unknown schemes", "Proxy-Authenticate: Negotiate\r\nProxy-Authenticate: Kerberos\r\n", 0, KW_ERROR_NOT_FOUND},
        // Without a source the proxy manager's prompt asks; the script cancels it.
        {"no credentials, the prompt cancelled", "Proxy-Authenticate: Basic realm=\"r\"\r\n", 0,
         KW_ERROR_NETWORK_PROXY_REFUSED},
        {"the user gives up", "Proxy-Authenticate: Basic realm=\"r\"\r\n", 2, KW_ERROR_NETWORK_PROXY_REFUSED},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::unique_ptr<CScriptedAuthSource> pSource;
        if (c.m_nSourceAnswer) {
            pSource = std::make_unique<CScriptedAuthSource>();
            pSource->m_nAnswer = c.m_nSourceAnswer;
        }
        KwPlatformDialogClearSteps();
        KwPlatformDialogSteps cancel;
        cancel.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(cancel);
        CThroughCannedProxy through("http://server/");
        through.Challenge(c.m_szChallenges);
        ASSERT_TRUE(through.m_Client.WaitDisconnect());
        EXPECT_EQ(std::vector<int>({c.m_nReason}), through.m_Client.Disconnects());
        KwPlatformDialogClearSteps();
        through.m_Client.Net([&](IKwChannelHttpClient*) { EXPECT_TRUE(through.m_Client.m_Sink.m_vBodies.empty()); });
    }
}
