// One rule for every connector the system makes: an attempt has exactly one outcome, never inside the call that
// started it, from the connector itself; none once CancelConnect was called, and none once the last reference went.
// Each connector is one row; a row is driven on the thread it belongs to.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KwCnTestUtil.h"
#include "KwConnectionManager.h"
#include "internal/KwConnectorThreadProxy.h"
#include "transport/KwConnectorWrapper.h"
#include "transport/KwDetectionConnector.h"
#include "KwHttpPeers.h"
#include "KwHttpProxyTestUtil.h"
#include "KwTestClockHeld.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

using namespace kwcntest;

namespace {

enum EAttempt
{
    CONNECTED,
    FAILED_AT_ONCE, // the local address cannot be bound: the failure is known inside the call
    REFUSED,
    CANCELLED,
    RELEASED // the last reference goes right after the call
};

const char* Name(EAttempt aAttempt)
{
    switch (aAttempt) {
    case CONNECTED:
        return "connected";
    case FAILED_AT_ONCE:
        return "failed at once";
    case REFUSED:
        return "refused";
    case CANCELLED:
        return "cancelled at once";
    default:
        return "released at once";
    }
}

struct CConnectorRow
{
    const char* m_szName;
    bool m_bOnMain; // made and called on the test thread (a thread proxy); else on the network thread
    DWORD m_dwServerWord; // 0: a plain listener; else a listener of the connection manager with this word
    bool m_bDatagram; // connects without a peer: never refused
    // Not yet kept by the thread proxy: its queued attempt holds a reference of its own, so the outcome still
    // reaches the user after the user's last release.
    bool m_bOutcomeAfterLastRelease;
    // On the connector's thread: a new connector with one reference.
    std::function<IKwConnector*()> m_Make;
    // On the connector's thread: starts the attempt.
    std::function<int(IKwConnector*, IKwAcceptorConnectorSink*, const CKwInetAddr&, CKwInetAddr*)> m_Start;
    // Reaches its peer through a proxy, which it connects to without the local address: never fails at once.
    bool m_bIgnoresLocalAddress = false;
};

IKwConnector* Wrapper(DWORD aType)
{
    CKwConnectorWrapper* pWrapper = new CKwConnectorWrapper(*CKwConnectionManager::Instance());
    pWrapper->AddReference();
    EXPECT_EQ(KW_OK, pWrapper->Init(aType));
    return pWrapper;
}

IKwConnector* FromManager(DWORD aType)
{
    IKwConnector* pConnector = NULL;
    EXPECT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(aType, pConnector));
    return pConnector;
}

int Connect(IKwConnector* aConnector, IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aPeer, CKwInetAddr* aLocal)
{
    return aConnector->AsycConnect(aSink, aPeer, NULL, aLocal);
}

// Two direct attempts at the same peer, all at once: the first that connects is the outcome.
IKwConnector* Detection()
{
    IKwDetectionConnector* pDetection = NULL;
    EXPECT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection));
    return pDetection;
}

int ConnectAll(IKwConnector* aConnector, IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aPeer, CKwInetAddr* aLocal)
{
    IKwDetectionConnector* pDetection = static_cast<IKwDetectionConnector*>(aConnector);
    for (int i = 0; i < 2; ++i) {
        int rv = pDetection->AddConnection(KW_CONN_TCP, aPeer);
        if (rv != KW_OK)
            return rv;
    }
    pDetection->AsycConnectAll(aSink, NULL, 0, aLocal);
    return KW_OK;
}

std::vector<CConnectorRow> Rows()
{
    auto layered = [](const char* aName, DWORD aClient, DWORD aServer) {
        return CConnectorRow{aName, false, aServer, false, false, [aClient] { return FromManager(aClient); }, Connect};
    };
    return {
        {"TCP wrapper", false, 0, false, false, [] { return Wrapper(KW_CONN_TCP); }, Connect},
        {"UDP wrapper", false, 0, true, false, [] { return Wrapper(KW_CONN_UDP); }, Connect},
        {"connector thread proxy (TCP)", true, 0, false, true, [] { return FromManager(KW_CONN_TCP); }, Connect},
        {"detection connector", false, 0, false, false, Detection, ConnectAll},
        layered("pass-through sender", KW_CONN_PKG_SENDER | KW_CONN_TCP, KW_CONN_PKG_SENDER | KW_CONN_TCP),
        layered("length package", KW_CONN_LEN_PKG | KW_CONN_TCP, KW_CONN_LEN_PKG | KW_CONN_TCP),
        layered("package connection", 0x30000001, 0x32000001),
        layered("reliable TCP", 0x74000001, 0x74000001),
        // A datagram peer that is absent never refuses: the syncs go on until a connect timeout.
        {"reliable UDP", false, 0x4000002, true, false, [] { return FromManager(0x4000002); }, Connect},
    };
}

// One attempt of a row with its own sink; everything of it runs on the row's thread.
class CAttempt
{
public:
    explicit CAttempt(const CConnectorRow& aRow) : m_Row(aRow) {}
    ~CAttempt()
    {
        OnSide([&] {
            m_Sink.ReleaseAll();
            if (m_pConnector)
                m_pConnector->ReleaseReference();
            m_pConnector = NULL;
            return 0;
        });
    }

    // Starts it; aCancel / aRelease give it up inside the same turn of its thread, right after the call.
    void Start(const CKwInetAddr& aPeer, CKwInetAddr* aLocal, bool aCancel, bool aRelease)
    {
        int rv = OnSide([&] {
            m_pConnector = m_Row.m_Make();
            if (!m_pConnector)
                return -1;
            m_pSource = m_pConnector;
            InStartingCall() = true;
            int r = m_Row.m_Start(m_pConnector, &m_Sink, aPeer, aLocal);
            if (aCancel)
                m_pConnector->CancelConnect();
            InStartingCall() = false;
            if (aRelease) {
                m_pConnector->ReleaseReference();
                m_pConnector = NULL;
            }
            return r;
        });
        EXPECT_EQ(KW_OK, rv);
    }
    bool WaitOutcome()
    {
        return KwTestAdvanceUntil([&] { return m_Sink.Count() > 0; }, "the outcome");
    }
    CConnectSink& Sink() { return m_Sink; }
    IKwAcceptorConnectorId* Source() const { return m_pSource; }

private:
    int OnSide(std::function<int()> aWork) { return m_Row.m_bOnMain ? aWork() : OnNetwork(std::move(aWork)); }

    const CConnectorRow& m_Row;
    IKwConnector* m_pConnector = NULL;
    IKwAcceptorConnectorId* m_pSource = NULL;
    CConnectSink m_Sink;
};

// Every attempt kind for every row.
void CheckRows(const std::vector<CConnectorRow>& aRows)
{
    // Held, so that the reports put on zero-delay timers come on the ticks given here and a late one would show.
    CKwTestClockHeld held;
    CRefusedPort refused;
    CKwInetAddr unbindable("203.0.113.7", 0);
    const DWORD dwMain = CKwThreadManager::GetThreadSelfId();
    const DWORD dwNetwork = CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK)->GetThreadId();
    for (const CConnectorRow& row : aRows) {
        std::unique_ptr<CCnListener> cnListener;
        if (row.m_dwServerWord != 0)
            cnListener.reset(new CCnListener(row.m_dwServerWord));
        for (EAttempt attempt : {CONNECTED, FAILED_AT_ONCE, REFUSED, CANCELLED, RELEASED}) {
            if ((attempt == REFUSED && row.m_bDatagram) || (attempt == RELEASED && row.m_bOutcomeAfterLastRelease) ||
                (attempt == FAILED_AT_ONCE && row.m_bIgnoresLocalAddress))
                continue;
            SCOPED_TRACE(testing::Message() << row.m_szName << ", " << Name(attempt));
            // A plain listener per attempt: nobody accepts there, so its backlog only has to hold this attempt's.
            CRawListener rawListener;
            const WORD wPort = cnListener ? cnListener->Port() : rawListener.Port();
            const bool bGivenUp = attempt == CANCELLED || attempt == RELEASED;
            CAttempt first(row);
            first.Start(Loopback(attempt == REFUSED ? refused.Port() : wPort),
                        attempt == FAILED_AT_ONCE ? &unbindable : NULL, attempt == CANCELLED, attempt == RELEASED);
            if (bGivenUp) {
                // A second attempt at the same peer, started later on the same thread: once it has its outcome,
                // the first one's would have come before it.
                CAttempt witness(row);
                witness.Start(Loopback(wPort), NULL, false, false);
                ASSERT_TRUE(witness.WaitOutcome());
                KwTestAdvance(2 * kKwTestTickMs);
                EXPECT_EQ(1u, witness.Sink().Count());
                EXPECT_EQ(0u, first.Sink().Count()) << "an outcome after the attempt was given up";
                continue;
            }
            ASSERT_TRUE(first.WaitOutcome());
            KwTestAdvance(2 * kKwTestTickMs);
            ASSERT_EQ(1u, first.Sink().Count());
            const CIndication ind = first.Sink().At(0);
            EXPECT_FALSE(ind.m_bInsideCall);
            EXPECT_EQ(first.Source(), ind.m_pSource);
            EXPECT_EQ(row.m_bOnMain ? dwMain : dwNetwork, ind.m_dwThread);
            if (attempt == CONNECTED) {
                EXPECT_EQ(KW_OK, ind.m_nReason);
                EXPECT_NE(nullptr, ind.m_pTrpt);
            } else {
                EXPECT_NE(KW_OK, ind.m_nReason);
                EXPECT_EQ(nullptr, ind.m_pTrpt);
            }
        }
    }
}

} // namespace

TEST(CKwConnectorRuleTest, EveryConnectorReportsOnceAfterTheCallAndNeverAfterCancelOrRelease)
{
    StartFramework();
    CheckRows(Rows());
}

// The proxy connector (alone and below the package connection) through a real SOCKS and HTTP proxy.
TEST(CKwConnectorRuleTest, ProxyConnectorsKeepTheRule)
{
    StartFramework();
    KW_TEST_REQUIRE_TOOL("danted");
    KW_TEST_REQUIRE_TOOL("tinyproxy");
    for (const char* szKey : {"socks", "http"}) {
        SCOPED_TRACE(szKey);
        std::string strFolder = KwTestMakeTempDir("kwruleproxy-");
        ASSERT_FALSE(strFolder.empty());
        {
            kwhttptest::CKwHttpDaemon proxy;
            const bool bSocks = std::string(szKey) == "socks";
            ASSERT_TRUE(bSocks ? kwhttptest::StartDanted(proxy, strFolder)
                               : kwhttptest::StartTinyproxy(proxy, strFolder));
            kwhttptest::CInstalledProxyManager manager(std::string(szKey) +
                                                       "=127.0.0.1:" + std::to_string(proxy.Port()));
            auto through = [](const char* aName, DWORD aClient, DWORD aServer) {
                CConnectorRow row{aName,  false, aServer, false, false, [aClient] { return FromManager(aClient); },
                                  Connect};
                row.m_bIgnoresLocalAddress = true;
                return row;
            };
            CheckRows({through("proxy connector", KW_CONN_TCP_PROXY, 0),
                       through("package connection over the proxy connector", 0x30008000, 0x32000001)});
            proxy.Stop();
        }
        KwTestRemoveTree(strFolder);
    }
}
