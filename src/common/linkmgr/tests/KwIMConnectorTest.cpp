// A connection attempt's outcome, driven with a transport double: the selector goes out before the sink hears of
// the connection, the local IP is learnt once from TCP, and failures and cancels report as they should.
#include "KwIMConnector.h"

#include <gtest/gtest.h>

#include "../../QuenSessionCommon/tests/QscTestLog.h"
#include "KwConnectionManager.h"
#include "KwIMConnProvider.h"
#include "LinkMgrTestUtil.h"

using namespace kwlmtest;

namespace {

// A sink that notes what the transport had been sent when it heard of the connection.
class CSeeingSink : public CReadySink
{
public:
    explicit CSeeingSink(CFakeTransport* aTransport) : m_pTransport(aTransport) {}
    void OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* aPeer) override
    {
        // The count is taken inside the callback, so a selector sent only afterwards would not be
        // included. With no transport to look at, it is -1.
        m_nSentBefore = m_pTransport ? (int)m_pTransport->m_Sent.size() : -1;
        CReadySink::OnConnectionReady(aResult, aConn, aPeer);
    }
    CFakeTransport* m_pTransport;
    // Before any callback the value is -1, which keeps "not called" apart from "called with
    // nothing sent", which is 0.
    int m_nSentBefore = -1;
};

// An attempt of aProvider for aSink, listed in the provider's connectors as Connect leaves it.
CKwIMConnector* Attempt(CKwIMConnProvider& aProvider, IConnProviderSink* aSink, int aEventType)
{
    IKwDetectionConnector* pDetection = NULL;
    EXPECT_EQ(CKwConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection), 0);
    // No connection is started here. The tests call OnConnectIndication themselves and so choose
    // the result and the transport that the attempt ends with.
    CKwIMConnector* pConnector =
        new CKwIMConnector(&aProvider, pDetection, aSink, aEventType, CKwInetAddr("127.0.0.2", 5000));
    // The reference from the create call is given back once the connector is built; from here on
    // the test holds only the connector.
    pDetection->ReleaseReference();
    pConnector->AddReference();
    return pConnector;
}

} // namespace

TEST(CKwIMConnectorTest, SelectorGoesFirstForEventTypesOneToThreeOverTcp)
{
    // Event type and transport both decide. Type 2 sends the three fixed bytes and a 2 over
    // 0x74000001, but nothing over the UDP word 0x30000002; type 0 sends nothing even over TCP.
    const struct
    {
        int eventType;
        DWORD word;
        const char* selector; // null: none
    } cases[] = {{0, 0x74000001, nullptr},
                 {1, 0x74000001, "\xFF\xFE\xFD\x01"},
                 {2, 0x74000001, "\xFF\xFE\xFD\x02"},
                 {3, 0x30000001, "\xFF\xFE\xFD\x03"},
                 {2, 0x30000002, nullptr},
                 {4, 0x4000002, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eventType);
        CKwIMConnProvider provider;
        CFakeTransport transport(c.word, "10.0.0.1:4000", "127.0.0.2:5000");
        CSeeingSink sink(&transport);
        CKwIMConnector* pConnector = Attempt(provider, &sink, c.eventType);
        pConnector->OnConnectIndication(0, &transport, NULL);
        ASSERT_EQ(sink.m_Ready.size(), 1u);
        EXPECT_EQ(sink.m_Ready[0].result, 0);
        EXPECT_NE(sink.m_Ready[0].conn, nullptr);
        EXPECT_TRUE(sink.m_Ready[0].hadPeer);
        EXPECT_EQ(sink.m_Ready[0].peer, CKwInetAddr("127.0.0.2", 5000));
        if (c.selector) {
            // Exactly one send must have happened before the sink was called. The fatal assert
            // also guards the access to m_Sent[0] on the next line.
            ASSERT_EQ(sink.m_nSentBefore, 1);
            EXPECT_EQ(transport.m_Sent[0].bytes, std::string(c.selector, 4));
            // The selector goes out by the plain send, not by the one with reliability and
            // priority that a connection's SendData uses.
            EXPECT_FALSE(transport.m_Sent[0].parameterised);
        } else {
            EXPECT_EQ(sink.m_nSentBefore, 0);
        }
        EXPECT_TRUE(pConnector->IsIndicated());
        pConnector->ReleaseReference();
        // The sink still holds the connection it was handed. Only when that is released too does
        // the transport's count reach 0, as it must before the transport goes out of scope at the
        // end of this turn.
        sink.ReleaseAll();
        EXPECT_EQ(transport.m_nRef, 0);
        KwTestRunDeferredDeletions();
    }
}

TEST(CKwIMConnectorTest, LocalIpIsLearntOnceFromTheFirstTcpConnection)
{
    CKwIMConnProvider provider;
    CReadySink sink;
    CFakeTransport udp(0x30000002, "10.9.9.9:1", "127.0.0.2:5000");
    CKwIMConnector* pFirst = Attempt(provider, &sink, 2);
    pFirst->OnConnectIndication(0, &udp, NULL);
    EXPECT_FALSE(provider.IsLocalIPKnown()) << "not from UDP";

    CFakeTransport loopback(0x74000001, "127.0.0.1:4000", "127.0.0.2:5000");
    CKwIMConnector* pSecond = Attempt(provider, &sink, 2);
    pSecond->OnConnectIndication(0, &loopback, NULL);
    ASSERT_TRUE(provider.IsLocalIPKnown());
    // A loopback answer gives way to the host's first other address, when it has one.
    const CKwString host = KwIMHostAddressNotLoopback();
    // The expected value depends on the machine: a host with nothing but loopback keeps 127.0.0.1.
    EXPECT_EQ(provider.GetLocalIP(), host.empty() ? CKwString("127.0.0.1") : host);
    EXPECT_NE(host, "127.0.0.1");

    CFakeTransport later(0x74000001, "10.1.1.1:4000", "127.0.0.2:5000");
    CKwIMConnector* pThird = Attempt(provider, &sink, 2);
    pThird->OnConnectIndication(0, &later, NULL);
    EXPECT_EQ(provider.GetLocalIP(), host.empty() ? CKwString("127.0.0.1") : host) << "a later one changes nothing";
    for (CKwIMConnector* p : {pFirst, pSecond, pThird})
        p->ReleaseReference();
    sink.ReleaseAll();
    KwTestRunDeferredDeletions();
}

TEST(CKwIMConnectorTest, AnUnreadableLocalAddressIsLoggedAndLearntEmpty)
{
    CKwIMConnProvider provider;
    CReadySink sink;
    CQscLogProbe log;
    CFakeTransport transport(0x74000001, "10.0.0.7:4000", "127.0.0.2:5000");
    transport.m_nLocalResult = 10006;
    CKwIMConnector* pConnector = Attempt(provider, &sink, 0);
    pConnector->OnConnectIndication(0, &transport, NULL);
    EXPECT_EQ(log.CountContaining("WARN: CKwIMConnector::OnConnectIndication, localaddr="), 1u);
    EXPECT_EQ(log.CountContaining(", GetOption ret=10006"), 1u);
    // The flag is set even though reading failed. It says that learning has taken place, not that
    // the provider holds a usable address.
    EXPECT_TRUE(provider.IsLocalIPKnown());
    // The learnt text is that of a default-constructed address, so the test compares with that and
    // does not assume how it is spelled.
    EXPECT_EQ(provider.GetLocalIP(), CKwInetAddr().GetIpDisplayName());
    pConnector->ReleaseReference();
    sink.ReleaseAll();
    KwTestRunDeferredDeletions();
}

TEST(CKwIMConnectorTest, AFailureReachesTheSinkWithItsCodeAndAnEmptyPeer)
{
    CKwIMConnProvider provider;
    CReadySink sink;
    CKwIMConnector* pConnector = Attempt(provider, &sink, 2);
    pConnector->OnConnectIndication(20007, NULL, NULL);
    ASSERT_EQ(sink.m_Ready.size(), 1u);
    EXPECT_EQ(sink.m_Ready[0].result, 20007);
    EXPECT_EQ(sink.m_Ready[0].conn, nullptr);
    EXPECT_TRUE(sink.m_Ready[0].hadPeer);
    EXPECT_EQ(sink.m_Ready[0].peer.GetIpAddrIn4Bytes(), 0u);
    EXPECT_EQ(sink.m_Ready[0].peer.GetPort(), 0);
    EXPECT_FALSE(provider.IsLocalIPKnown());
    pConnector->ReleaseReference();
    KwTestRunDeferredDeletions();
}

TEST(CKwIMConnectorTest, ACancelledAttemptReportsNothing)
{
    CKwIMConnProvider provider;
    CReadySink sink;
    CFakeTransport transport;
    CKwIMConnector* pConnector = Attempt(provider, &sink, 2);
    // Cancel drops the sink but not the object, which the test's reference keeps alive for the
    // indication that arrives late.
    pConnector->Cancel();
    EXPECT_EQ(pConnector->GetSink(), nullptr);
    // Even a successful result is ignored now: no selector is sent, and the open count of 0 shows
    // that no connection was put around the transport.
    pConnector->OnConnectIndication(0, &transport, NULL);
    EXPECT_TRUE(sink.m_Ready.empty());
    EXPECT_TRUE(transport.m_Sent.empty());
    EXPECT_EQ(transport.m_nOpen, 0);
    pConnector->ReleaseReference();
    KwTestRunDeferredDeletions();
}
