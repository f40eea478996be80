// The layered connectors of the connection manager (pass-through sender, length package, package connection,
// reliable TCP) and the proxy connector keep the connector rule of the plain TCP connector: one outcome per attempt,
// always after AsycConnect returned, from the connector itself, and none at all after CancelConnect.
#include "KwCnTestUtil.h"
#include "KwHttpPeers.h"
#include "KwHttpProxyTestUtil.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

using namespace kwcntest;

namespace {

enum EOutcome
{
    CONNECTED,
    REFUSED,
    CANCELLED,
    REFUSED_CANCELLED
};

const char* Name(EOutcome aOutcome)
{
    switch (aOutcome) {
    case CONNECTED:
        return "connected";
    case REFUSED:
        return "refused";
    case CANCELLED:
        return "cancelled at once";
    default:
        return "refused, cancelled at once";
    }
}

// One word through every outcome: connected (a transport of type aDelivered), refused (aRefused), cancelled at
// once with either destination (nothing at all).
void CheckOneOutcomePerAttempt(DWORD aClient, DWORD aServer, int aRefused, DWORD aDelivered)
{
    CRefusedPort refused;
    CCnListener lis(aServer);
    for (EOutcome outcome : {CONNECTED, REFUSED, CANCELLED, REFUSED_CANCELLED}) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << aClient << ", " << Name(outcome));
        const bool bRefused = outcome == REFUSED || outcome == REFUSED_CANCELLED;
        const bool bCancel = outcome == CANCELLED || outcome == REFUSED_CANCELLED;
        IKwConnector* pConnector = NULL;
        CConnectSink sink;
        OnNetworkVoid([&] {
            ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(aClient, pConnector));
            InStartingCall() = true;
            EXPECT_EQ(KW_OK,
                      pConnector->AsycConnect(&sink, Loopback(bRefused ? refused.Port() : lis.Port()), NULL, NULL));
            if (bCancel)
                pConnector->CancelConnect();
            InStartingCall() = false;
        });
        ASSERT_TRUE(pConnector);
        if (!bCancel) {
            EXPECT_TRUE(WaitFor([&] { return sink.Count() > 0; }));
        }
        LetLayersRun();
        ASSERT_EQ(bCancel ? 0u : 1u, sink.Count());
        if (!bCancel) {
            CIndication ind = sink.At(0);
            EXPECT_EQ(bRefused ? aRefused : KW_OK, ind.m_nReason);
            EXPECT_EQ(bRefused, ind.m_pTrpt == NULL);
            EXPECT_FALSE(ind.m_bInsideCall);
            EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pConnector), ind.m_pSource);
            if (!bRefused) {
                EXPECT_EQ(aDelivered, ind.m_dwType);
            }
        }
        OnNetworkVoid([&] {
            sink.ReleaseAll();
            pConnector->ReleaseReference();
        });
        SettleTimers();
    }
}

} // namespace

TEST(CKwCnConnectorTest, EveryLayerReportsOnceAfterTheCallUnlessCancelled)
{
    CCnClockHeld held;
    const struct
    {
        DWORD m_dwClient;
        DWORD m_dwServer;
    } words[] = {
        {0x1, 0x1}, // the plain connector they all stand on
        {0x100001, 0x100001}, {0x8000001, 0x8000001}, {0x30000001, 0x32000001}, {0x74000001, 0x74000001},
    };
    for (const auto& w : words)
        CheckOneOutcomePerAttempt(w.m_dwClient, w.m_dwServer, KW_ERROR_NETWORK_SOCKET_ERROR, w.m_dwClient);
}

// The proxy connector keeps the rule through a real SOCKS and HTTP proxy, alone and below a layer. A refused
// destination is the proxy's refusal: 20001 from the SOCKS proxy, 20008 from the HTTP proxy's 5xx answer.
TEST(CKwCnConnectorTest, ProxyConnectorsReportOnceAfterTheCallUnlessCancelled)
{
    KW_TEST_REQUIRE_TOOL("danted");
    KW_TEST_REQUIRE_TOOL("tinyproxy");
    CCnClockHeld held;
    const struct
    {
        const char* m_szKey;
        DWORD m_dwClient;
        DWORD m_dwServer;
        int m_nRefused;
        DWORD m_dwDelivered;
    } words[] = {
        {"socks", 0x8000, 0x1, KW_ERROR_NETWORK_SOCKET_ERROR, 0x1},
        {"http", 0x8000, 0x1, KW_ERROR_NETWORK_PROXY_REFUSED, 0x1},
        {"socks", 0x30008000, 0x32000001, KW_ERROR_NETWORK_SOCKET_ERROR, 0x30000001}, // the layer over a TCP transport
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.m_szKey);
        std::string strFolder = KwTestMakeTempDir("kwcnproxy-");
        ASSERT_FALSE(strFolder.empty());
        {
            kwhttptest::CKwHttpDaemon proxy;
            bool bSocks = std::string(w.m_szKey) == "socks";
            ASSERT_TRUE(bSocks ? kwhttptest::StartDanted(proxy, strFolder)
                               : kwhttptest::StartTinyproxy(proxy, strFolder));
            kwhttptest::CInstalledProxyManager manager(std::string(w.m_szKey) +
                                                       "=127.0.0.1:" + std::to_string(proxy.Port()));
            CheckOneOutcomePerAttempt(w.m_dwClient, w.m_dwServer, w.m_nRefused, w.m_dwDelivered);
            proxy.Stop();
        }
        KwTestRemoveTree(strFolder);
    }
}
