// Connections of lower type 0x8000 against canned proxies on the test thread: the SOCKS 4 and 5 handshakes byte
// for byte and their refusals, the CONNECT tunnel's request and its answers, the socket moved into a transport
// whose peer is the destination, the proxy manager moved on or not, and a connect that waits for the manager's
// script download.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwConnectionManager.h"
#include "internal/KwConnectorProxy.h"
#include "KwConnectorTestUtil.h"
#include "KwHttpProxyTestUtil.h"
#include "KwHttpTestUtil.h"
#include "KwNetworkError.h"
#include "KwPlatformTestPump.h"
#include "KwTestHex.h"
#include "KwTestLogProbe.h"
#include "KwTimeValue.h"

using namespace kwcntest;
using namespace kwhttptest;

namespace {

// One attempt of a 0x8000 connector, made and released on the network thread; delivered transports are opened
// with a recording sink.
class CProxyAttempt
{
public:
    explicit CProxyAttempt(const CKwInetAddr& aDest)
    {
        m_Sink.m_pOpenWith = &m_Data;
        OnNetworkVoid([&] {
            ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(KW_CONN_TCP_PROXY, m_pConnector));
            CKwTimeValue timeout(20L);
            EXPECT_EQ(KW_OK, m_pConnector->AsycConnect(&m_Sink, aDest, &timeout, NULL));
        });
    }
    ~CProxyAttempt()
    {
        OnNetworkVoid([&] {
            m_Sink.ReleaseAll();
            if (m_pConnector)
                m_pConnector->ReleaseReference();
        });
    }
    // The one outcome's code (-1 when none came in time); a second outcome fails the test.
    int Result(DWORD aTimeoutMs = 15000)
    {
        if (!KwPlatformPumpUntil([&] { return m_Sink.Count() > 0; }, aTimeoutMs))
            return -1;
        KwPlatformPumpFor(30);
        EXPECT_EQ(1u, m_Sink.Count());
        return m_Sink.At(0).m_nReason;
    }
    IKwTransport* Transport() { return m_Sink.At(0).m_pTrpt; }
    CKwInetAddr PeerOfTransport()
    {
        CKwInetAddr addr;
        OnNetworkVoid([&] { EXPECT_EQ(KW_OK, Transport()->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr)); });
        return addr;
    }
    void Send(const std::string& aText)
    {
        OnNetworkVoid([&] {
            COwnedBlock mb(aText);
            EXPECT_EQ(KW_OK, Transport()->SendData(mb.Get()));
        });
    }
    bool WaitData(const std::string& aText)
    {
        return WaitOnNetwork([&] { return m_Data.m_strData == aText; });
    }
    // The delivered transport names the destination 10.1.2.3 and carries bytes both ways over the connection that
    // reached the proxy.
    void ExpectTunnel(CPeerConnection& aProxySide, WORD aDestPort)
    {
        EXPECT_EQ("10.1.2.3", PeerOfTransport().GetIpDisplayName());
        EXPECT_EQ(aDestPort, PeerOfTransport().GetPort());
        Send("ping");
        EXPECT_EQ("ping", aProxySide.ReadBytes(4));
        aProxySide.Send("pong");
        EXPECT_TRUE(WaitData("pong"));
    }

    CConnectSink m_Sink;
    CRecordingSink m_Data;
    IKwConnector* m_pConnector = NULL;
};

std::string Manual(const char* aKind, WORD aPort)
{
    return std::string(aKind) + "=127.0.0.1:" + std::to_string(aPort);
}

// The destination the tests ask for: 10.1.2.3 port 4567 (0x11d7).
CKwInetAddr Destination()
{
    return CKwInetAddr("10.1.2.3", 4567);
}

struct CSocksCase
{
    const char* m_szName;
    const char* m_szKind; // the manual setting's key
    const char* m_szRequest1; // hex
    const char* m_szReply1;
    const char* m_szRequest2; // NULL: no second message
    const char* m_szReply2;
    int m_nResult;
    const char* m_szLog; // the refusal's line, NULL when granted
};

} // namespace

// Each handshake byte for byte; a grant hands over the proxy connection as the destination's, a refusal gives
// 20001 with its log line.
TEST(CKwConnectorProxyTest, SocksHandshakesAndRefusals)
{
    StartFramework();
    const char* kSocks4Request = "04 01 11 d7 0a 01 02 03 7a 76 71 00";
    const char* kGreeting = "05 01 00";
    const char* kSocks5Request = "05 01 00 01 0a 01 02 03 11 d7";
    const CSocksCase cases[] = {
        {"socks 4 granted", "socks", kSocks4Request, "00 5a 11 d7 0a 01 02 03", NULL, NULL, KW_OK, NULL},
        {"socks 4 rejected", "socks", kSocks4Request, "00 5b 00 00 00 00 00 00", NULL, NULL,
         KW_ERROR_NETWORK_SOCKET_ERROR, "CKwConnectorSocksProxyT::OnReceive, fail2, len=8 buf[0]=0 buf[1]=91"},
        {"socks 5 granted", "socks5", kGreeting, "05 00", kSocks5Request, "05 00 00 01 7f 00 00 01 30 39", KW_OK, NULL},
        {"socks 5 insists on authentication", "socks5", kGreeting, "05 ff", NULL, NULL, KW_ERROR_NETWORK_SOCKET_ERROR,
         "CKwConnectorSocksProxyT::OnReceive, fail1, len=2 buf[0]=5 buf[1]=255"},
        {"socks 5 connect refused", "socks5", kGreeting, "05 00", kSocks5Request, "05 05 00 01 00 00 00 00 00 00",
         KW_ERROR_NETWORK_SOCKET_ERROR, "CKwConnectorSocksProxyT::OnReceive, fail3, len=10 buf[0]=5 buf[1]=5"},
    };
    for (const CSocksCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CCannedHttpPeer proxy;
        CInstalledProxyManager manager(Manual(c.m_szKind, proxy.Port()));
        CKwTestLogProbe log;
        CProxyAttempt attempt(Destination());
        auto conn = proxy.Accept();
        ASSERT_TRUE(conn->IsOpen());
        std::string strRequest1 = KwTestBytes(c.m_szRequest1);
        EXPECT_EQ(c.m_szRequest1, KwTestHex(conn->ReadBytes(strRequest1.size())));
        conn->Send(KwTestBytes(c.m_szReply1));
        if (c.m_szRequest2) {
            std::string strRequest2 = KwTestBytes(c.m_szRequest2);
            EXPECT_EQ(c.m_szRequest2, KwTestHex(conn->ReadBytes(strRequest2.size())));
            conn->Send(KwTestBytes(c.m_szReply2));
        }
        ASSERT_EQ(c.m_nResult, attempt.Result());
        if (c.m_szLog) {
            EXPECT_EQ(1u, log.CountContaining(c.m_szLog));
            EXPECT_TRUE(conn->WaitClosed());
            continue;
        }
        attempt.ExpectTunnel(*conn, 4567);
    }
}

// Replies are gathered across receives, and the destination's bytes that share a segment with the SOCKS grant or
// the 200 head come in the delivered transport's first receive, though the proxy sends nothing more; a reply cut
// short by the proxy's close gives 20001.
TEST(CKwConnectorProxyTest, RepliesInPiecesAndTheBytesBehindThem)
{
    StartFramework();
    const char* kSocks4Request = "04 01 11 d7 0a 01 02 03 7a 76 71 00";
    const char* kGreeting = "05 01 00";
    const char* kSocks5Request = "05 01 00 01 0a 01 02 03 11 d7";
    const char* kIpv6Bound = "05 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 30 39";
    struct CCase
    {
        const char* m_szName;
        const char* m_szKind;
        const char* m_szRequest1; // hex; the proxy's answers are hex pieces, sent apart
        std::vector<std::string> m_vReply1;
        const char* m_szRequest2; // NULL: no second message
        std::vector<std::string> m_vReply2;
        bool m_bCloseAfter; // the proxy closes after its pieces
        std::string m_strAhead; // what the first receive must carry
    } cases[] = {
        {"socks 4 grant in two pieces",
         "socks",
         kSocks4Request,
         {"00 5a 11", "d7 0a 01 02 03 68 65 6c 6c 6f"},
         NULL,
         {},
         false,
         "hello"},
        {"socks 5 byte by byte",
         "socks5",
         kGreeting,
         {"05", "00"},
         kSocks5Request,
         {"05", "00 00", "01 7f 00", "00 01 30 39 68 69"},
         false,
         "hi"},
        {"socks 5 bound by name",
         "socks5",
         kGreeting,
         {"05 00"},
         kSocks5Request,
         {"05 00 00 03 04 61 62 63 64 30 39 68 69"},
         false,
         "hi"},
        {"socks 5 bound to IPv6", "socks5", kGreeting, {"05 00"}, kSocks5Request, {kIpv6Bound}, false, ""},
        {"socks 4 reply cut short", "socks", kSocks4Request, {"00 5a 11 d7"}, NULL, {}, true, ""},
        {"socks 5 reply cut short", "socks5", kGreeting, {"05 00"}, kSocks5Request, {"05 00 00 03 09 61"}, true, ""},
    };
    auto sendPieces = [](CPeerConnection& aConn, const std::vector<std::string>& aPieces) {
        for (const std::string& strPiece : aPieces) {
            aConn.Send(KwTestBytes(strPiece.c_str()));
            KwPlatformPumpFor(30); // apart, so that each piece is a receive of its own
        }
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CCannedHttpPeer proxy;
        CInstalledProxyManager manager(Manual(c.m_szKind, proxy.Port()));
        CProxyAttempt attempt(Destination());
        auto conn = proxy.Accept();
        ASSERT_TRUE(conn->IsOpen());
        EXPECT_EQ(c.m_szRequest1, KwTestHex(conn->ReadBytes(KwTestBytes(c.m_szRequest1).size())));
        sendPieces(*conn, c.m_vReply1);
        if (c.m_szRequest2) {
            EXPECT_EQ(c.m_szRequest2, KwTestHex(conn->ReadBytes(KwTestBytes(c.m_szRequest2).size())));
            sendPieces(*conn, c.m_vReply2);
        }
        if (c.m_bCloseAfter) {
            conn->Close();
            EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, attempt.Result());
            continue;
        }
        ASSERT_EQ(KW_OK, attempt.Result());
        if (!c.m_strAhead.empty()) {
            EXPECT_TRUE(attempt.WaitData(c.m_strAhead));
            OnNetworkVoid([&] { EXPECT_EQ(c.m_strAhead, attempt.m_Data.m_vDatagrams.front()); });
        }
        attempt.Send("ping");
        EXPECT_EQ("ping", conn->ReadBytes(4));
        conn->Send("pong");
        EXPECT_TRUE(attempt.WaitData(c.m_strAhead + "pong"));
    }

    // The tunnel: a 200 head in two pieces, then the head with the destination's first bytes behind it.
    struct CTunnelCase
    {
        const char* m_szName;
        std::vector<std::string> m_vAnswer;
        std::string m_strAhead;
    } tunnels[] = {
        {"head in pieces", {"HTTP/1.1 200 Connection est", "ablished\r\n\r\n"}, ""},
        {"bytes behind the head", {"HTTP/1.1 200 Connection established\r\n\r\nhello"}, "hello"},
    };
    for (const CTunnelCase& c : tunnels) {
        SCOPED_TRACE(c.m_szName);
        CCannedHttpPeer proxy;
        CInstalledProxyManager manager(Manual("http", proxy.Port()));
        CProxyAttempt attempt(Destination());
        auto conn = proxy.Accept();
        ASSERT_TRUE(conn->IsOpen());
        conn->ReadRequest();
        for (const std::string& strPiece : c.m_vAnswer) {
            conn->Send(strPiece);
            KwPlatformPumpFor(30);
        }
        ASSERT_EQ(KW_OK, attempt.Result());
        if (!c.m_strAhead.empty()) {
            EXPECT_TRUE(attempt.WaitData(c.m_strAhead));
            OnNetworkVoid([&] { EXPECT_EQ(c.m_strAhead, attempt.m_Data.m_vDatagrams.front()); });
        }
        attempt.Send("ping");
        EXPECT_EQ("ping", conn->ReadBytes(4));
        conn->Send("pong");
        EXPECT_TRUE(attempt.WaitData(c.m_strAhead + "pong"));
    }
}

// A proxy that goes away during the handshake, and one that is not there: 20001 both.
TEST(CKwConnectorProxyTest, SocksProxyLostOrRefusingGives20001)
{
    StartFramework();
    {
        CCannedHttpPeer proxy;
        CInstalledProxyManager manager(Manual("socks5", proxy.Port()));
        CProxyAttempt attempt(Destination());
        auto conn = proxy.Accept();
        EXPECT_EQ("05 01 00", KwTestHex(conn->ReadBytes(3)));
        conn->Close();
        EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, attempt.Result());
    }
    {
        CRefusedPort refused;
        CInstalledProxyManager manager(Manual("socks", refused.Port()));
        CProxyAttempt attempt(Destination());
        EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, attempt.Result());
    }
}

// The CONNECT request names the destination with its port (443 too); 200 hands the proxy connection over as the
// destination's; 5xx gives 20008 and keeps the proxy for the next attempt; any other answer gives 10001 and moves
// the manager on to its next proxy.
TEST(CKwConnectorProxyTest, HttpTunnelAnswers)
{
    StartFramework();
    struct CCase
    {
        const char* m_szName;
        WORD m_wDestPort;
        const char* m_szAnswer;
        int m_nResult;
        bool m_bMovesOn;
    } cases[] = {
        {"established", 4567, "HTTP/1.1 200 Connection established\r\n\r\n", KW_OK, false},
        {"established on 443", 443, "HTTP/1.0 200 OK\r\n\r\n", KW_OK, false},
        {"service unavailable", 4567, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy",
         KW_ERROR_NETWORK_PROXY_REFUSED, false},
        {"bad gateway", 4567, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", KW_ERROR_NETWORK_PROXY_REFUSED,
         false},
        {"not found", 4567, "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nnf", KW_ERROR_FAILURE, true},
        {"forbidden", 4567, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", KW_ERROR_FAILURE, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CCannedHttpPeer proxy;
        CCannedHttpPeer second;
        CInstalledProxyManager manager(Manual("http", proxy.Port()) + ";" + Manual("socks", second.Port()));
        CKwInetAddr dest("10.1.2.3", c.m_wDestPort);
        CProxyAttempt attempt(dest);
        auto conn = proxy.Accept();
        ASSERT_TRUE(conn->IsOpen());
        std::string strTarget = "10.1.2.3:" + std::to_string(c.m_wDestPort);
        // The Host header leaves out the https default port; the request line always names it.
        std::string strHost = c.m_wDestPort == 443 ? "10.1.2.3" : strTarget;
        EXPECT_EQ("CONNECT " + strTarget + " HTTP/1.1\r\nHost: " + strHost +
                      "\r\nAccept: */*\r\nUser-Agent: vantorel httpclient\r\nProxy-Connection: keep-alive\r\n\r\n",
                  conn->ReadRequest());
        conn->Send(c.m_szAnswer);
        ASSERT_EQ(c.m_nResult, attempt.Result());
        EXPECT_EQ("127.0.0.1:" + std::to_string(c.m_bMovesOn ? second.Port() : proxy.Port()), manager.Current());
        if (c.m_nResult != KW_OK)
            continue;
        attempt.ExpectTunnel(*conn, c.m_wDestPort);
    }
}

// A proxy that closes without answering the CONNECT: 20001.
TEST(CKwConnectorProxyTest, HttpProxyClosingGives20001)
{
    StartFramework();
    CCannedHttpPeer proxy;
    CInstalledProxyManager manager(Manual("http", proxy.Port()));
    CProxyAttempt attempt(Destination());
    auto conn = proxy.Accept();
    conn->ReadRequest();
    conn->Close();
    EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, attempt.Result());
}

// Without a proxy, or with the manager's answer a direct connection, the connector cannot work: 20005 later.
TEST(CKwConnectorProxyTest, NoProxyOrDirectGives20005)
{
    StartFramework();
    for (const char* szManual : {"", "http=127.0.0.1:1"}) {
        SCOPED_TRACE(szManual);
        CKwTestLogProbe log;
        // The one proxy is bypassed for the destination: the manager answers direct.
        CInstalledProxyManager manager(szManual, "", "10.1.2.3");
        CProxyAttempt attempt(Destination());
        EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, attempt.Result());
        EXPECT_EQ(1u, log.CountContaining(*szManual ? "we don't support \"DIRECT\"!" : "GetProxyInfo() none."));
    }
}

// While the manager downloads its script the connect waits; when the script names a proxy the connect runs, when
// it answers a direct connection the attempt ends with 20009.
TEST(CKwConnectorProxyTest, ConnectWaitsForTheScriptDownload)
{
    StartFramework();
    struct CCase
    {
        const char* m_szName;
        bool m_bProxy;
        int m_nResult;
    } cases[] = {{"script names a SOCKS proxy", true, KW_OK},
                 {"script answers DIRECT", false, KW_ERROR_NETWORK_PROXY_CONNECT_ERROR}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CCannedHttpPeer scriptServer;
        CCannedHttpPeer socks;
        std::string strAuto = "http://127.0.0.1:" + std::to_string(scriptServer.Port()) + "/proxy.pac";
        std::unique_ptr<CInstalledProxyManager> pManager;
        OnNetworkVoid([&] { pManager = std::make_unique<CInstalledProxyManager>("", strAuto); });
        auto download = scriptServer.Accept();
        ASSERT_TRUE(download->IsOpen());
        download->ReadRequest();
        CProxyAttempt attempt(Destination());
        KwPlatformPumpFor(100);
        EXPECT_EQ(0u, attempt.m_Sink.Count());

        std::string strScript = c.m_bProxy ? "function FindProxyForURL(url, host) { return \"SOCKS 127.0.0.1:" +
                                                 std::to_string(socks.Port()) + "\"; }"
                                           : "function FindProxyForURL(url, host) { return \"DIRECT\"; }";
        download->Send("HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\nContent-Length: " +
                       std::to_string(strScript.size()) + "\r\n\r\n" + strScript);
        if (c.m_bProxy) {
            auto conn = socks.Accept();
            ASSERT_TRUE(conn->IsOpen());
            EXPECT_EQ("04 01 11 d7 0a 01 02 03 7a 76 71 00", KwTestHex(conn->ReadBytes(12)));
            conn->Send(KwTestBytes("00 5a 00 00 00 00 00 00"));
            EXPECT_EQ(c.m_nResult, attempt.Result());
        } else {
            EXPECT_EQ(c.m_nResult, attempt.Result());
        }
        OnNetworkVoid([&] { pManager.reset(); });
    }
}

// A proxy whose connector fails at once is replaced by the manager's next one inside the same attempt: the script
// names a SOCKS proxy first, which cannot carry a destination that is still a name, then an HTTP proxy, which
// gets the name in its CONNECT.
TEST(CKwConnectorProxyTest, ProxyFailingAtOnceGivesWayToTheNext)
{
    StartFramework();
    CCannedHttpPeer scriptServer;
    CCannedHttpPeer proxy;
    std::string strAuto = "http://127.0.0.1:" + std::to_string(scriptServer.Port()) + "/proxy.pac";
    std::unique_ptr<CInstalledProxyManager> pManager;
    OnNetworkVoid([&] { pManager = std::make_unique<CInstalledProxyManager>("", strAuto); });
    auto download = scriptServer.Accept();
    ASSERT_TRUE(download->IsOpen());
    download->ReadRequest();
    std::string strScript = "function FindProxyForURL(url, host) { return \"SOCKS 127.0.0.1:1; PROXY 127.0.0.1:" +
                            std::to_string(proxy.Port()) + "\"; }";
    download->Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(strScript.size()) + "\r\n\r\n" + strScript);
    ASSERT_TRUE(WaitOnNetwork([&] { return pManager->Current("dest.invalid", 4567) == "127.0.0.1:1"; }));
    {
        CKwTestLogProbe log;
        CProxyAttempt attempt(CKwInetAddr("dest.invalid", 4567));
        auto conn = proxy.Accept();
        ASSERT_TRUE(conn->IsOpen());
        EXPECT_EQ(0u, conn->ReadRequest().rfind("CONNECT dest.invalid:4567 HTTP/1.1\r\n", 0));
        conn->Send("HTTP/1.1 200 Connection established\r\n\r\n");
        EXPECT_EQ(KW_OK, attempt.Result());
        EXPECT_EQ(1u, log.CountContaining("CKwConnectorSocksProxyT::Connect, unresolved addr=dest.invalid"));
    }
    OnNetworkVoid([&] { pManager.reset(); });
}
