// The client channel against a canned peer on the test thread: the request bytes direct and through a proxy,
// response delivery on a kept-alive connection, CONNECT and the bytes behind its answer, and the answers to 401
// and 407 challenges (credentials known, typed in, typed in later, refused; a peer that closes after its
// challenge; schemes the channel cannot answer).
#include <gtest/gtest.h>

#include <string>

#include "KwChannelHttpClient.h"
#include "KwChannelManager.h"
#include "KwConnectorTestUtil.h"
#include "KwHttpProxyInfo.h"
#include "KwHttpTestUtil.h"
#include "KwHttpUrl.h"

using namespace kwhttptest;

namespace {

// A client channel made, used and released on the network thread.
class CClient
{
public:
    explicit CClient(const std::string& aUrl, CKwHttpProxyInfo* aProxy = NULL)
    {
        CKwThreadManager::Instance();
        OnNetworkVoid([&] {
            CKwHttpUrl* pUrl = NULL;
            ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateUrl(pUrl, aUrl));
            ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateChannelHttpClientWithProxy(m_pChannel, pUrl, aProxy));
            pUrl->ReleaseReference();
        });
    }
    ~CClient()
    {
        OnNetworkVoid([&] {
            if (m_pChannel) {
                m_pChannel->Disconnect(0);
                m_pChannel->ReleaseReference();
            }
        });
    }
    int Open()
    {
        return OnNetwork([&] { return m_pChannel->AsyncOpen(&m_Sink); });
    }
    // Waits until the sink holds aCount bodies (or any disconnect).
    bool WaitBodies(size_t aCount)
    {
        return WaitOnNetwork([&] { return m_Sink.m_vBodies.size() >= aCount || !m_Sink.m_vDisconnects.empty(); });
    }
    bool WaitDisconnect()
    {
        return WaitOnNetwork([&] { return !m_Sink.m_vDisconnects.empty(); });
    }
    template <class Fn>
    void Net(Fn aFn)
    {
        OnNetworkVoid([&] { aFn(m_pChannel); });
    }

    IKwChannelHttpClient* m_pChannel = NULL;
    CChannelSink m_Sink;
};

CKwHttpProxyInfo* MakeProxy(WORD aPort, const char* aUser = "", const char* aPassword = "")
{
    CKwHttpProxyInfo* pProxy = new CKwHttpProxyInfo();
    pProxy->AddReference();
    pProxy->Init("127.0.0.1", aPort, CKwHttpProxyInfo::HTTP_PROXY);
    pProxy->SetUserName(aUser);
    pProxy->SetPasswd(aPassword);
    return pProxy;
}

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
        CKwChannelHttpClient* pBare = new CKwChannelHttpClient(NULL, (DWORD)0);
        pBare->AddReference();
        CKwHttpUrl* pUrl = NULL;
        EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pBare->GetUrl(pUrl));
        pBare->ReleaseReference();
    });
}

TEST(CKwChannelHttpClientTest, KnownProxyCredentialsAnswerTheChallengeAndAreRemembered)
{
    CCannedHttpPeer proxyPeer;
    CKwHttpProxyInfo* pProxy = MakeProxy(proxyPeer.Port(), "u", "p");
    {
        CClient client("http://server/x", pProxy);
        ASSERT_EQ(KW_OK, client.Open());
        auto conn = proxyPeer.Accept();
        std::string first = conn->ReadRequest();
        EXPECT_EQ(std::string::npos, first.find("Proxy-Authorization"));
        conn->Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Negotiate\r\nProxy-Authenticate: "
                   "Basic realm=\"r\"\r\nContent-Length: 6\r\n\r\ndenied");
        std::string second = conn->ReadRequest();
        EXPECT_NE(std::string::npos, second.find("\r\nProxy-Authorization: Basic dTpw\r\n")) << second;
        conn->Send(kOk);
        ASSERT_TRUE(client.WaitBodies(1));
        client.Net([&](IKwChannelHttpClient*) {
            EXPECT_EQ(std::vector<std::string>({"ok"}), client.m_Sink.m_vBodies); // the challenge's body is not
        });
    }
    EXPECT_EQ("Basic", pProxy->GetAuthScheme());
    {
        // A later channel through the same proxy sends the credentials with its first request.
        CClient client("http://server/y", pProxy);
        ASSERT_EQ(KW_OK, client.Open());
        auto conn = proxyPeer.Accept();
        EXPECT_EQ("GET http://server/y HTTP/1.1\r\nHost: server\r\nAccept: */*\r\nUser-Agent: vantorel "
                  "httpclient\r\nProxy-Authorization: Basic dTpw\r\nProxy-Connection: keep-alive\r\n\r\n",
                  conn->ReadRequest());
    }
    pProxy->ReleaseReference();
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
    CCannedHttpPeer proxyPeer;
    CKwHttpProxyInfo* pProxy = MakeProxy(proxyPeer.Port());
    CClient client("http://server/d", pProxy);
    ASSERT_EQ(KW_OK, client.Open());
    auto conn = proxyPeer.Accept();
    conn->ReadRequest();
    conn->Send("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n"
               "Content-Length: 0\r\n\r\n");
    ASSERT_TRUE(WaitOnNetwork([&] { return source.m_pObserver != NULL; }));
    client.Net([&](IKwChannelHttpClient*) {
        CKwHttpAuthInfoNotify notify{1, "u", "p"};
        source.m_pObserver->OnObserve("AuthInfoGetter", &notify);
    });
    std::string second = conn->ReadRequest();
    EXPECT_NE(std::string::npos,
              second.find("Proxy-Authorization: Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/d\""))
        << second;
    EXPECT_EQ("u", pProxy->GetUserNameA());
    conn->Send(kOk);
    ASSERT_TRUE(client.WaitBodies(1));
    pProxy->ReleaseReference();
}

TEST(CKwChannelHttpClientTest, DisconnectWhilePromptIsOpenIsNotReported)
{
    CScriptedAuthSource source;
    source.m_nAnswer = 5;
    CCannedHttpPeer proxyPeer;
    CKwHttpProxyInfo* pProxy = MakeProxy(proxyPeer.Port());
    CClient client("http://server/d", pProxy);
    ASSERT_EQ(KW_OK, client.Open());
    auto conn = proxyPeer.Accept();
    conn->ReadRequest();
    conn->Send("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(WaitOnNetwork([&] { return source.m_pObserver != NULL; }));
    conn->Close();
    // The connection is dropped without a word to the caller.
    ASSERT_TRUE(WaitOnNetwork([&] {
        BOOL bAlive = FALSE;
        return client.m_pChannel->GetOption(KW_OPT_TRANSPORT_ALIVE, &bAlive) == KW_ERROR_NULL_POINTER;
    }));
    client.Net([&](IKwChannelHttpClient*) { EXPECT_TRUE(client.m_Sink.m_vDisconnects.empty()); });
    // Closing the channel closes its prompt.
    client.Net([&](IKwChannelHttpClient* pChannel) { pChannel->Disconnect(0); });
    EXPECT_EQ(1, source.m_nInterrupts);
    pProxy->ReleaseReference();
}

TEST(CKwChannelHttpClientTest, ChallengeOnAClosingConnectionIsAnsweredOnANewOne)
{
    CCannedHttpPeer proxyPeer;
    CKwHttpProxyInfo* pProxy = MakeProxy(proxyPeer.Port(), "u", "p");
    CClient client("http://server/c", pProxy);
    ASSERT_EQ(KW_OK, client.Open());
    auto first = proxyPeer.Accept();
    first->ReadRequest();
    first->Send("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=\"r\"\r\nProxy-Connection: close\r\n"
                "Content-Length: 0\r\n\r\n");
    first->Close();
    auto second = proxyPeer.Accept();
    ASSERT_TRUE(second->IsOpen());
    EXPECT_NE(std::string::npos, second->ReadRequest().find("Proxy-Authorization: Basic dTpw"));
    second->Send(kOk);
    ASSERT_TRUE(client.WaitBodies(1));
    client.Net([&](IKwChannelHttpClient*) {
        EXPECT_EQ(std::vector<int>({KW_OK, KW_OK}), client.m_Sink.m_vConnects);
        EXPECT_TRUE(client.m_Sink.m_vDisconnects.empty());
    });
    pProxy->ReleaseReference();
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
        {"no credentials, no source", "Proxy-Authenticate: Basic realm=\"r\"\r\n", 0, KW_ERROR_FAILURE},
        {"the user gives up", "Proxy-Authenticate: Basic realm=\"r\"\r\n", 2, KW_ERROR_NETWORK_PROXY_REFUSED},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::unique_ptr<CScriptedAuthSource> pSource;
        if (c.m_nSourceAnswer) {
            pSource = std::make_unique<CScriptedAuthSource>();
            pSource->m_nAnswer = c.m_nSourceAnswer;
        }
        CCannedHttpPeer proxyPeer;
        CKwHttpProxyInfo* pProxy = MakeProxy(proxyPeer.Port());
        {
            CClient client("http://server/", pProxy);
            ASSERT_EQ(KW_OK, client.Open());
            auto conn = proxyPeer.Accept();
            conn->ReadRequest();
            conn->Send(std::string("HTTP/1.1 407 Auth\r\n") + c.m_szChallenges + "Content-Length: 0\r\n\r\n");
            ASSERT_TRUE(client.WaitDisconnect());
            client.Net([&](IKwChannelHttpClient*) {
                EXPECT_EQ(std::vector<int>({c.m_nReason}), client.m_Sink.m_vDisconnects);
                EXPECT_TRUE(client.m_Sink.m_vBodies.empty());
            });
        }
        pProxy->ReleaseReference();
    }
}
