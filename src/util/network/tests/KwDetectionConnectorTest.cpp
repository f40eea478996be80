// The detection connector on the network thread (its attempts are direct connectors there): the first success
// wins and the others are cancelled, mode 1 starts one attempt per second of the (virtual) clock, and only the
// last failure is reported, once. The clock is held: the test moves it tick by tick, so the stagger cannot race a
// slow machine.
#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "transport/KwDetectionConnector.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwTestSettle.h"

using namespace kwcntest;

namespace {

// A loopback listener that counts the connections the kernel completed for it.
class CCountingListener
{
public:
    CCountingListener() : m_Socket((StartFramework(), SOCK_STREAM))
    {
        m_Socket.BindLoopback(0);
        listen(m_Socket.Get(), 16);
        ULONG ulOn = 1;
        ioctlsocket(m_Socket.Get(), FIONBIO, &ulOn);
    }
    WORD Port() const { return LocalPort(m_Socket.Get()); }
    // Accepts what is queued (non-blocking) and gives the total so far.
    int Accepted()
    {
        for (SOCKET s; (s = accept(m_Socket.Get(), NULL, NULL)) != INVALID_SOCKET;) {
            closesocket(s);
            ++m_nAccepted;
        }
        return m_nAccepted;
    }

private:
    CPlainSocket m_Socket;
    int m_nAccepted = 0;
};

CKwDetectionConnector* NewDetection(const std::vector<std::pair<DWORD, CKwInetAddr>>& aAttempts)
{
    CKwDetectionConnector* pDetection = NULL;
    OnNetworkVoid([&] {
        IKwDetectionConnector* p = NULL;
        EXPECT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateDetectionConnectionClient(p));
        pDetection = static_cast<CKwDetectionConnector*>(p);
        for (const auto& a : aAttempts)
            EXPECT_EQ(KW_OK, pDetection->AddConnection(a.first, a.second, NULL));
    });
    return pDetection;
}

void StartAll(CKwDetectionConnector* aDetection, CConnectSink& aSink, int aMode)
{
    OnNetworkVoid([&] {
        InStartingCall() = true;
        aDetection->AsycConnectAll(&aSink, NULL, aMode, NULL);
        InStartingCall() = false;
    });
}

void Release(CKwDetectionConnector* aDetection, CConnectSink& aSink)
{
    OnNetworkVoid([&] {
        aSink.ReleaseAll();
        aDetection->ReleaseReference();
    });
    KwTestAdvance(2 * kKwTestTickMs);
}

} // namespace

// Mode 1, three attempts that would all connect: the first wins within its second, the stagger timer stops, and
// the other two never start, however far the clock moves.
TEST(CKwDetectionConnectorTest, FirstSuccessStopsTheStagger)
{
    CKwTestClockHeld held;
    CCountingListener a, b, c;
    CKwDetectionConnector* pDetection =
        NewDetection({{1, Loopback(a.Port())}, {1, Loopback(b.Port())}, {1, Loopback(c.Port())}});
    CConnectSink sink;
    StartAll(pDetection, sink, 1);
    ASSERT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
    KwTestAdvance(3500);
    ASSERT_EQ(1u, sink.Count());
    EXPECT_EQ(KW_OK, sink.At(0).m_nReason);
    EXPECT_NE(nullptr, sink.At(0).m_pTrpt);
    EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pDetection), sink.At(0).m_pSource);
    EXPECT_FALSE(sink.At(0).m_bInsideCall);
    EXPECT_EQ(1, a.Accepted());
    EXPECT_EQ(0, b.Accepted() + c.Accepted()) << "cancelled before they were started";
    Release(pDetection, sink);
}

// Mode 1, every attempt fails: each later attempt waits for its tick of the clock, nothing is reported until the
// last one failed, then exactly once with that last attempt's code (here an immediate failure, 20005).
TEST(CKwDetectionConnectorTest, LastFailureIsReportedOnceAfterTheStagger)
{
    CKwTestClockHeld held;
    CRefusedPort r1, r2;
    CKwDetectionConnector* pDetection =
        NewDetection({{1, Loopback(r1.Port())}, {1, Loopback(r2.Port())}, {1, CKwInetAddr("255.255.255.255", 9)}});
    CConnectSink sink;
    StartAll(pDetection, sink, 1);
    KwTestAdvance(1000 - kKwTestTickMs);
    EXPECT_EQ(0u, sink.Count()) << "the second attempt waits for its second";
    KwTestAdvance(1000);
    EXPECT_EQ(0u, sink.Count()) << "the third attempt waits for its second";
    KwTestAdvance(2 * kKwTestTickMs);
    ASSERT_EQ(1u, sink.Count()) << "the third attempt failed at once, on its tick";
    KwTestAdvance(2000);
    ASSERT_EQ(1u, sink.Count());
    EXPECT_EQ(KW_ERROR_NETWORK_ABORTED, sink.At(0).m_nReason);
    EXPECT_EQ(NULL, sink.At(0).m_pTrpt);
    Release(pDetection, sink);
}

// Mode 0 starts everything at once: two attempts that both connect give one indication; a refused one among
// them does not matter. AsycConnect sends every attempt to its one address.
TEST(CKwDetectionConnectorTest, OneIndicationPerConnect)
{
    CKwTestClockHeld held;
    CCountingListener a, b;
    CRefusedPort refused;
    {
        CKwDetectionConnector* pDetection =
            NewDetection({{1, Loopback(refused.Port())}, {1, Loopback(a.Port())}, {2, Loopback(b.Port())}});
        CConnectSink sink;
        StartAll(pDetection, sink, 0);
        ASSERT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
        KwTestAdvance(2 * kKwTestTickMs);
        ASSERT_EQ(1u, sink.Count());
        EXPECT_EQ(KW_OK, sink.At(0).m_nReason);
        Release(pDetection, sink);
    }
    {
        CKwDetectionConnector* pDetection =
            NewDetection({{1, Loopback(refused.Port())}, {1, Loopback(refused.Port())}});
        CConnectSink sink;
        OnNetworkVoid([&] { EXPECT_EQ(KW_OK, pDetection->AsycConnect(&sink, Loopback(b.Port()), NULL, NULL)); });
        ASSERT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
        EXPECT_EQ(KW_OK, sink.At(0).m_nReason);
        Release(pDetection, sink);
        EXPECT_EQ(1, b.Accepted());
    }
}

// Cancelling, releasing, and starting with no attempt at all: a cancel (or the last release) suppresses the
// outcome; a start with nothing to try still reports once, after the call, with the code that refused the
// attempts; a word that cannot be built is refused by AddConnection and leaves the list as it was.
TEST(CKwDetectionConnectorTest, CancelAndEmptyList)
{
    CKwTestClockHeld held;
    CRefusedPort refused;
    CKwDetectionConnector* pDetection = NewDetection({{1, Loopback(refused.Port())}});
    CConnectSink cancelled;
    OnNetworkVoid([&] {
        pDetection->AsycConnectAll(&cancelled, NULL, 0, NULL);
        pDetection->CancelConnect();
    });
    KwTestAdvance(2 * kKwTestTickMs);
    EXPECT_EQ(0u, cancelled.Count());
    Release(pDetection, cancelled);

    CKwDetectionConnector* pEmpty = NewDetection({});
    CConnectSink sink;
    OnNetworkVoid([&] { EXPECT_EQ(KW_ERROR_FAILURE, pEmpty->AddConnection(0x200001, Loopback(1), NULL)); });
    EXPECT_EQ(0u, pEmpty->GetAttemptCount());
    StartAll(pEmpty, sink, 1);
    ASSERT_TRUE(KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the outcome"));
    KwTestAdvance(2 * kKwTestTickMs);
    ASSERT_EQ(1u, sink.Count());
    EXPECT_EQ(KW_ERROR_FAILURE, sink.At(0).m_nReason);
    EXPECT_FALSE(sink.At(0).m_bInsideCall);
    Release(pEmpty, sink);
}

// On a user thread (here the main thread) every attempt is a connector thread proxy: the stagger timer and the
// outcome arrive on that thread, and the winner's transport is a transport thread proxy.
TEST(CKwDetectionConnectorTest, RunsOnTheUserThreadThroughProxies)
{
    CKwTestClockHeld held;
    CRefusedPort refused;
    CCountingListener listener;
    IKwDetectionConnector* pDetection = NULL;
    ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection));
    ASSERT_EQ(KW_OK, pDetection->AddConnection(1, Loopback(refused.Port()), NULL));
    ASSERT_EQ(KW_OK, pDetection->AddConnection(1, Loopback(listener.Port()), NULL));
    CConnectSink sink;
    InStartingCall() = true;
    pDetection->AsycConnectAll(&sink, NULL, 1, NULL);
    InStartingCall() = false;
    KwTestAdvance(1000 - kKwTestTickMs);
    EXPECT_EQ(0u, sink.Count()) << "the refused attempt is not reported, the second waits for its second";
    ASSERT_TRUE(
        KwTestAdvanceUntil([&] { return sink.Count() > 0; }, "the second attempt's success", 3 * kKwTestTickMs));
    KwTestAdvance(2 * kKwTestTickMs);
    ASSERT_EQ(1u, sink.Count());
    CIndication ind = sink.At(0);
    EXPECT_EQ(KW_OK, ind.m_nReason);
    EXPECT_EQ(CKwThreadManager::GetThreadSelfId(), ind.m_dwThread);
    EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pDetection), ind.m_pSource);
    ASSERT_NE(nullptr, ind.m_pTrpt);
    IKwTransport* pLower = NULL;
    EXPECT_EQ(KW_OK, ind.m_pTrpt->GetOption(KW_OPT_TRANSPORT_LOWER, &pLower));
    EXPECT_NE(nullptr, pLower) << "a transport thread proxy";
    sink.ReleaseAll();
    pDetection->ReleaseReference();
    KwTestAdvance(2 * kKwTestTickMs);
}

// Every attempt's connector comes from the factory the detection connector was built with, never from the
// connection manager behind it: its refusal is AddConnection's result, with the word as given.
TEST(CKwDetectionConnectorTest, AttemptsComeFromTheFactoryItWasGiven)
{
    struct CRefusingFactory : public IKwConnectionFactory
    {
        std::vector<DWORD> m_Types;
        int CreateConnectionClient(DWORD aType, IKwConnector*& aConnector) override
        {
            m_Types.push_back(aType);
            aConnector = NULL;
            return KW_ERROR_NOT_AVAILABLE;
        }
        int CreateConnectionServer(DWORD, IKwAcceptor*& aAcceptor) override
        {
            aAcceptor = NULL;
            return KW_ERROR_NOT_AVAILABLE;
        }
    } factory;
    StartFramework();
    OnNetworkVoid([&] {
        CKwDetectionConnector* pDetection = new CKwDetectionConnector(factory);
        pDetection->AddReference();
        EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, pDetection->AddConnection(KW_CONN_TCP_PROXY, Loopback(9), NULL));
        EXPECT_EQ(0u, pDetection->GetAttemptCount());
        pDetection->ReleaseReference();
    });
    EXPECT_EQ(std::vector<DWORD>{KW_CONN_TCP_PROXY}, factory.m_Types);
}
