// The provider's own refusals and bookkeeping, which need no connection to be made.
#include "KwIMConnProvider.h"

#include <gtest/gtest.h>

#include "../../QuenSessionCommon/tests/QscTestLog.h"
#include "KwPlatformMsgQueue.h"
#include "LinkMgrTestUtil.h"

using namespace kwlmtest;

// The two results are compared as pointers, so an Instance that built a new object for each call
// would fail here.
TEST(CKwIMConnProviderTest, InstanceIsOneObject)
{
    IConnProvider* pProvider = IConnProvider::Instance();
    ASSERT_NE(pProvider, nullptr);
    EXPECT_EQ(IConnProvider::Instance(), pProvider);
}

TEST(CKwIMConnProviderTest, RefusedCallsReturnTheirCodesAndReportNothing)
{
    CKwIMConnProvider provider;
    CReadySink sink;
    CQscLogProbe log;
    TransportAddress tcp("127.0.0.1", 9, TRANSPORT_TYPE_TCP);
    CKwInetAddr addr("127.0.0.1", 9);

    // The entry is a plain TCP one; the count of 0 alone makes these three calls fail. Each adds
    // one assert line to the log, hence the 3 below.
    EXPECT_EQ(provider.Connect(&sink, 0, &tcp, 2, NULL, TRUE), 10008);
    EXPECT_EQ(provider.ConnectRudp(&sink, 0, &tcp, NULL), 10008);
    EXPECT_EQ(provider.ConnectData(&sink, 0, &tcp, 2), 10008);
    EXPECT_EQ(log.CountContaining("Assert failed: 0 != dwNumber"), 3u);
    EXPECT_EQ(provider.Connect(&sink, addr, EVENT_TYPE_RUDP, NULL), 10004);
    EXPECT_EQ(provider.Connect(&sink, tcp, EVENT_TYPE_RUDP, NULL), 10004);
    // The count is 1 here, so the 10004 comes from the event type and not from the zero count
    // refused above with 10008.
    EXPECT_EQ(provider.ConnectData(&sink, 1, &tcp, EVENT_TYPE_RUDP), 10004);
    EXPECT_EQ(log.CountContaining("Assert failed: EVENT_TYPE_RUDP != nEventType"), 3u);

    // No entry of a usable transport type: the caller hears it now, or it would wait for ever.
    TransportAddress unusable[2] = {{"127.0.0.1", 9, TRANSPORT_TYPE_HTTP}, {"127.0.0.1", 9, TRANSPORT_TYPE_SSL}};
    EXPECT_EQ(provider.Connect(&sink, 2, unusable, 2, NULL, TRUE), 10008);
    EXPECT_EQ(log.CountContaining("CKwIMConnProvider::Connect, WRONG CONNECTION type"), 2u);
    EXPECT_EQ(provider.GetConnectorCount(), 0u);

    // Deferred deletions run before the sink is looked at, so a report made during that late
    // cleanup would be caught too.
    KwTestRunDeferredDeletions();
    EXPECT_TRUE(sink.m_Ready.empty());
}

TEST(CKwIMConnProviderTest, OptionsAndListenAddresses)
{
    CKwIMConnProvider provider;
    CReadySink one, two, three;
    // Options 1 to 3 are taken; 0 and 4 lie just outside that range at either end.
    EXPECT_EQ(provider.SetOption(0, 0), 10004);
    EXPECT_EQ(provider.SetOption(4, reinterpret_cast<DWORD_PTR>(&one)), 10004);
    EXPECT_EQ(provider.SetOption(1, reinterpret_cast<DWORD_PTR>(&one)), 0);
    EXPECT_EQ(provider.SetOption(2, reinterpret_cast<DWORD_PTR>(&two)), 0);
    EXPECT_EQ(provider.SetOption(3, reinterpret_cast<DWORD_PTR>(&three)), 0);

    TransportAddress main, data;
    // TRUE asks for the main address and FALSE for the data one. Nothing was configured, so these
    // are the defaults: TCP with port 0, and UDP.
    EXPECT_EQ(provider.GetOption(TRUE, main), 0);
    EXPECT_EQ(provider.GetOption(FALSE, data), 0);
    EXPECT_EQ(main.nTransportType, TRANSPORT_TYPE_TCP);
    EXPECT_EQ(data.nTransportType, TRANSPORT_TYPE_UDP);
    EXPECT_EQ(main.nPort, 0);

    // Without an IP text the defaults need the local IP, which a new provider has not learnt.
    TransportAddress none("", 0, TRANSPORT_TYPE_TCP);
    EXPECT_EQ(provider.Listen(none), 10015);
    // Data listeners for TCP and reliable UDP need an address.
    EXPECT_EQ(provider.ListenData(none), 10008);
    TransportAddress rudp("", 0, TRANSPORT_TYPE_RUDP);
    EXPECT_EQ(provider.ListenData(rudp), 10008);
}

TEST(CKwIMConnProviderTest, CancelWithoutAMatchIsLogged)
{
    CKwIMConnProvider provider;
    CReadySink sink;
    CQscLogProbe log;
    CKwInetAddr addr("127.0.0.1", 9);
    // No attempt was started, so both values of the last flag end in 10011 and a warning that
    // gives the connector count. CancelAllConnect, in contrast, returns 0 when it finds nothing to
    // cancel.
    EXPECT_EQ(provider.CancelConnect(addr, &sink, FALSE), 10011);
    EXPECT_EQ(provider.CancelConnect(addr, &sink, TRUE), 10011);
    EXPECT_EQ(log.CountContaining("WARN: CKwIMConnProvider::CancelConnect, ADDR=127.0.0.1,pSink="), 2u);
    EXPECT_EQ(log.CountContaining(",connectors=0"), 2u);
    EXPECT_EQ(provider.CancelAllConnect(&sink), 0);
}

TEST(CKwIMConnProviderTest, ConnectRudpMakesEveryEntryReliableUdp)
{
    CKwIMConnProvider provider;
    CReadySink sink;
    TransportAddress addrs[3] = {{"127.0.0.1", 9, TRANSPORT_TYPE_TCP},
                                 {"127.0.0.1", 10, TRANSPORT_TYPE_UDP},
                                 {"127.0.0.1", 11, TRANSPORT_TYPE_NONE}};
    // The types are rewritten in the caller's own array, which is why the entries can be read back
    // afterwards. Even TRANSPORT_TYPE_NONE, which names no transport, becomes reliable UDP.
    provider.ConnectRudp(&sink, 3, addrs, NULL);
    for (const TransportAddress& a : addrs)
        EXPECT_EQ(a.nTransportType, TRANSPORT_TYPE_RUDP);
    // Attempts that are still pending would report to a sink that is a local of this test, so they
    // are cancelled before it goes out of scope.
    provider.CancelAllConnect(&sink);
    KwTestRunDeferredDeletions();
}
