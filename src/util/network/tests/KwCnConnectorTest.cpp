// The layered connectors of the connection manager (pass-through sender, length package, package connection,
// reliable TCP) keep the connector rule of the plain TCP connector they stand on: one outcome per attempt, always
// after AsycConnect returned, from the connector itself, and none at all after CancelConnect.
#include "KwCnTestUtil.h"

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

} // namespace

TEST(CKwCnConnectorTest, EveryLayerReportsOnceAfterTheCallUnlessCancelled)
{
    CCnClockHeld held;
    CRefusedPort refused;
    const struct
    {
        DWORD m_dwClient;
        DWORD m_dwServer;
    } words[] = {
        {0x1, 0x1}, // the plain connector they all stand on
        {0x100001, 0x100001}, {0x8000001, 0x8000001}, {0x30000001, 0x32000001}, {0x74000001, 0x74000001},
    };
    for (const auto& w : words) {
        CCnListener lis(w.m_dwServer);
        for (EOutcome outcome : {CONNECTED, REFUSED, CANCELLED, REFUSED_CANCELLED}) {
            SCOPED_TRACE(testing::Message() << std::hex << "0x" << w.m_dwClient << ", " << Name(outcome));
            const bool bRefused = outcome == REFUSED || outcome == REFUSED_CANCELLED;
            const bool bCancel = outcome == CANCELLED || outcome == REFUSED_CANCELLED;
            IKwConnector* pConnector = NULL;
            CConnectSink sink;
            OnNetworkVoid([&] {
                ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(w.m_dwClient, pConnector));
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
                EXPECT_EQ(bRefused ? KW_ERROR_NETWORK_SOCKET_ERROR : KW_OK, ind.m_nReason);
                EXPECT_EQ(bRefused, ind.m_pTrpt == NULL);
                EXPECT_FALSE(ind.m_bInsideCall);
                EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pConnector), ind.m_pSource);
                if (!bRefused) {
                    EXPECT_EQ(w.m_dwClient, ind.m_dwType);
                }
            }
            OnNetworkVoid([&] {
                sink.ReleaseAll();
                pConnector->ReleaseReference();
            });
            SettleTimers();
        }
    }
}
