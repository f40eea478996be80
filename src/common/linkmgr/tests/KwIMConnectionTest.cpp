// The provider's connection over a transport double on the test thread: what it passes down and up, what it
// answers after a disconnect, and the process-wide counts and bandwidth.
#include "KwIMConnection.h"

#include <gtest/gtest.h>

#include "../../QuenSessionCommon/tests/QscTestLog.h"
#include "KwIMConnStatistics.h"
#include "KwPlatformClock.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "LinkMgrTestUtil.h"

using namespace kwlmtest;

namespace {

// A connection holding one reference for the test.
CKwIMConnection* Wrap(CFakeTransport& aTransport)
{
    // The connection lives on the heap and goes away with its last reference, so tests end with
    // ReleaseReference and not with delete. The transport is a local of the test and has to
    // outlive it.
    CKwIMConnection* pConn = new CKwIMConnection(&aTransport);
    pConn->AddReference();
    return pConn;
}

DWORD Bandwidth(IConnection* aConn, DWORD aOption)
{
    // A start value that no test expects: a GetOption that returned 0 without writing a figure
    // would show up as 12345 and not pass as a bandwidth of 0.
    DWORD value = 12345;
    EXPECT_EQ(aConn->GetOption(aOption, &value), 0);
    return value;
}

void Send(IConnection* aConn, size_t aBytes)
{
    std::string data(aBytes, 'd');
    // The block only borrows the bytes (DONT_DELETE), so the string has to live until SendData has
    // returned.
    CKwMessageBlock block((DWORD)aBytes, data.data(), CKwMessageBlock::DONT_DELETE, (DWORD)aBytes);
    // A fatal assert in a helper ends only the helper. The calling test goes on, already marked as
    // failed.
    ASSERT_EQ(aConn->SendData(block, 0, 0, 0), 0);
}

} // namespace

TEST(CKwIMConnectionTest, OpensTheTransportAndPassesTrafficBothWays)
{
    CFakeTransport transport;
    CKwIMConnection* pConn = Wrap(transport);
    // Nothing but construction and one AddReference has happened so far, so the constructor itself
    // opens the transport and takes a reference on it.
    EXPECT_EQ(transport.m_nOpen, 1);
    EXPECT_EQ(transport.m_nRef, 1);
    CConnSink sink;
    EXPECT_EQ(pConn->SetSink(&sink), 0);

    CKwMessageBlock block(5, "hello", CKwMessageBlock::DONT_DELETE, 5);
    // Three different numbers make a mix-up visible. The last two change places on the way down: 8
    // arrives as the flag and 9 as the value, while the priority is fixed at 2 and not the
    // caller's choice.
    ASSERT_EQ(pConn->SendData(block, 7, 8, 9), 0);
    ASSERT_EQ(transport.m_Sent.size(), 1u);
    const CFakeTransport::CSend& sent = transport.m_Sent[0];
    EXPECT_EQ(sent.bytes, "hello");
    EXPECT_TRUE(sent.parameterised);
    // (block, reliability, value, priority 2, flag)
    EXPECT_EQ(sent.reliability, 7);
    EXPECT_EQ(sent.value, 9);
    EXPECT_EQ(sent.priority, 2);
    EXPECT_EQ(sent.flag, 8);

    transport.Receive("world");
    ASSERT_EQ(sink.m_Received.size(), 1u);
    EXPECT_EQ(sink.m_Received[0], "world");
    // The sink is handed the connection, not the transport below it.
    EXPECT_EQ(sink.m_pLast, pConn);

    EXPECT_EQ(pConn->SetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, 4096), 0);
    ASSERT_EQ(transport.m_Options.size(), 1u);
    EXPECT_EQ(transport.m_Options[0], std::make_pair(KW_OPT_TRANSPORT_RCV_BUF_LEN, DWORD(4096)));
    DWORD size = 0;
    // The answer is 65536 and not the 4096 just set, so the connection does not echo a value it
    // remembered from SetOption.
    EXPECT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, &size), 0);
    EXPECT_EQ(size, 65536u);

    pConn->ReleaseReference();
    // Letting the last reference go disconnects the transport with reason 0, without an explicit
    // Disconnect, and gives back the reference taken at construction.
    EXPECT_EQ(transport.m_Disconnects, std::vector<int>{0});
    EXPECT_EQ(transport.m_nRef, 0);
}

TEST(CKwIMConnectionTest, AddressesAndTransportTypes)
{
    // Different words may give the same type: 0x74000001 and 0x30000001 are both TCP. Of the two
    // UDP words, only 0x4000002 counts as reliable; 0x30000002 is plain UDP.
    const struct
    {
        DWORD word;
        DWORD type;
    } cases[] = {{0x74000001, TRANSPORT_TYPE_TCP}, {0x30000001, TRANSPORT_TYPE_TCP}, {0x4000002, TRANSPORT_TYPE_RUDP},
                 {0x30000002, TRANSPORT_TYPE_UDP}, {0x10, TRANSPORT_TYPE_HTTP},      {0x20, TRANSPORT_TYPE_HTTP},
                 {0x8000, TRANSPORT_TYPE_NONE},    {0, TRANSPORT_TYPE_NONE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(KwIMTransportTypeOf(c.word), c.type);
        CFakeTransport transport(c.word, "10.0.0.1:4000", "192.0.2.9:443");
        CKwIMConnection* pConn = Wrap(transport);
        EXPECT_EQ(pConn->IsReliableUdp(), c.word == 0x4000002);
        TransportAddress local, peer;
        ASSERT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &local), 0);
        ASSERT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer), 0);
        // The "ip:port" text is split into its two parts, while the type comes from the word.
        // Local and peer address therefore carry the same type.
        EXPECT_EQ(local.strIP, "10.0.0.1");
        EXPECT_EQ(local.nPort, 4000);
        EXPECT_EQ(local.nTransportType, c.type);
        EXPECT_EQ(peer.strIP, "192.0.2.9");
        EXPECT_EQ(peer.nPort, 443);
        pConn->ReleaseReference();
    }

    // A type word that cannot be read leaves the address typeless; a failed address option is passed on.
    CFakeTransport transport;
    CKwIMConnection* pConn = Wrap(transport);
    transport.m_nTypeResult = KW_ERROR_FAILURE;
    TransportAddress addr;
    ASSERT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr), 0);
    EXPECT_EQ(addr.nTransportType, TRANSPORT_TYPE_NONE);
    transport.m_nLocalResult = 10006;
    EXPECT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addr), 10006);
    // The transport would still fail with 10006 here. Getting 10008 shows that the null pointer is
    // refused before the transport's result counts.
    EXPECT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, nullptr), 10008);
    pConn->ReleaseReference();
}

TEST(CKwIMConnectionTest, AfterADisconnectOnlyTheCachedLocalAddressAnswers)
{
    CFakeTransport transport(0x74000001, "10.0.0.1:4000", "192.0.2.9:443");
    CKwIMConnection* pConn = Wrap(transport);
    CConnSink sink;
    pConn->SetSink(&sink);
    EXPECT_EQ(pConn->Disconnect(20001), 0);
    // The caller's reason reaches the transport unchanged, and the transport is let go at once.
    // The connection object itself lives on through the test's reference.
    EXPECT_EQ(transport.m_Disconnects, std::vector<int>{20001});
    EXPECT_EQ(transport.m_nRef, 0);

    TransportAddress local;
    // This is the first time the test asks for the local address, and the transport is already
    // gone. The connection must therefore have stored address and type earlier without being
    // asked.
    ASSERT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &local), 0);
    EXPECT_EQ(local.strIP, "10.0.0.1");
    EXPECT_EQ(local.nTransportType, TRANSPORT_TYPE_TCP);
    TransportAddress peer;
    EXPECT_EQ(pConn->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &peer), 10004);
    DWORD value = 0;
    for (DWORD option : {KW_OPT_TRANSPORT_RCV_BUF_LEN, CONN_OPT_SEND_BANDWIDTH, CONN_OPT_RECV_BANDWIDTH})
        EXPECT_EQ(pConn->GetOption(option, &value), 10004) << option;
    // SetOption still answers 0 although there is no transport left to pass the option to, so a 0
    // from it does not prove that the option took effect.
    EXPECT_EQ(pConn->SetOption(KW_OPT_TRANSPORT_RCV_BUF_LEN, 1), 0);
    CKwMessageBlock block(1, "x", CKwMessageBlock::DONT_DELETE, 1);
    EXPECT_EQ(pConn->SendData(block, 0, 0, 0), 10015);
    // Disconnecting twice is allowed: the second call returns 0 as well.
    EXPECT_EQ(pConn->Disconnect(0), 0);
    EXPECT_TRUE(sink.m_Disconnects.empty()) << "a disconnect the user asked for is not reported";
    pConn->ReleaseReference();
}

TEST(CKwIMConnectionTest, ALostTransportIsReportedOnceAndTheSinkStays)
{
    CFakeTransport transport;
    CKwIMConnection* pConn = Wrap(transport);
    CConnSink sink;
    pConn->SetSink(&sink);
    transport.Lost(20001);
    // The whole list is compared, so a second report would fail the test as surely as a missing
    // one.
    EXPECT_EQ(sink.m_Disconnects, std::vector<int>{20001});
    EXPECT_EQ(sink.m_pLast, pConn);
    // The sink is told the reason of the loss, 20001, but the connection closes its own side of
    // the transport with 0. After that it behaves as after a requested disconnect: no transport,
    // and sends answer 10015.
    EXPECT_EQ(transport.m_Disconnects, std::vector<int>{0});
    EXPECT_EQ(transport.m_nRef, 0);
    EXPECT_EQ(pConn->GetTransport(), nullptr);
    CKwMessageBlock block(1, "x", CKwMessageBlock::DONT_DELETE, 1);
    EXPECT_EQ(pConn->SendData(block, 0, 0, 0), 10015);
    pConn->ReleaseReference();
}

// A sink that lets the connection go inside its own callback.
TEST(CKwIMConnectionTest, ASinkMayReleaseTheLastReferenceInsideACallback)
{
    struct CDropSink : public CConnSink
    {
        IConnection* m_pHeld = NULL;
        void OnReceiveData(CKwMessageBlock& aData, IConnection* aConn) override
        {
            // The base class records the data first, because the release that follows gives up the
            // only reference the test holds on aConn.
            CConnSink::OnReceiveData(aData, aConn);
            m_pHeld->ReleaseReference();
            m_pHeld = NULL;
        }
    } sink;
    CFakeTransport transport;
    CKwIMConnection* pConn = Wrap(transport);
    pConn->SetSink(&sink);
    // The test's reference passes to the sink. That is why this test has no ReleaseReference of
    // its own at the end; a second release would touch a deleted object.
    sink.m_pHeld = pConn;
    // The reference goes while the connection's own receive code is still on the stack, so the
    // connection has to keep itself alive until the sink returns. The transport count of 0 shows
    // that it is deleted after that.
    transport.Receive("bye");
    EXPECT_EQ(sink.m_Received.size(), 1u);
    EXPECT_EQ(transport.m_nRef, 0) << "deleted once the callback returned";
}

TEST(CKwIMConnectionTest, ARefusedSendIsNotCountedAndOnSendIsPassedUp)
{
    CFakeTransport transport;
    CKwIMConnection* pConn = Wrap(transport);
    CConnSink sink;
    pConn->SetSink(&sink);
    transport.m_nSendResult = KW_ERROR_PARTIAL_DATA;
    CKwMessageBlock block(3, "abc", CKwMessageBlock::DONT_DELETE, 3);
    EXPECT_EQ(pConn->SendData(block, 0, 0, 0), KW_ERROR_PARTIAL_DATA);
    transport.m_nSendResult = KW_OK;
    transport.CanSendAgain();
    EXPECT_EQ(sink.m_nOnSend, 1);
    CKwString text = CKwIMConnStatistics::BuildText();
    // Had the three refused bytes been counted, this connection would show s:3 in both figures.
    EXPECT_NE(std::string(text).find("cur r:0 s:0; all r:0 s:0 \n"), std::string::npos) << text;
    pConn->ReleaseReference();
}

TEST(CKwIMConnStatisticsTest, TextCountsPerConnectionAndRestartsTheCurrentFigures)
{
    CFakeTransport a(0x74000001, "10.0.0.1:4000", "192.0.2.9:443");
    CFakeTransport b(0x30000002, "10.0.0.1:4001", "192.0.2.10:80");
    CKwIMConnection* pA = Wrap(a);
    CKwIMConnection* pB = Wrap(b);
    // The text is thrown away; the call is made for its side effect. Building it restarts the
    // current figures, so traffic from earlier tests cannot get into the "cur" sums checked below.
    CKwIMConnStatistics::BuildText();
    // Connection A sends 100 + 20 = 120 bytes and receives 7, B receives 3. The line for all
    // connections must then read r:10 s:120.
    Send(pA, 100);
    Send(pA, 20);
    a.Receive(std::string(7, 'r'));
    b.Receive(std::string(3, 'r'));

    // A connection is named in the text by its own address in hex, so the expected prefixes can
    // only be built at run time.
    char expectA[128], expectB[128];
    std::snprintf(expectA, sizeof(expectA),
                  "\t[conn 0x%llx loc:10.0.0.1:4000 peer:192.0.2.9:443]: ", (unsigned long long)(uintptr_t)pA);
    std::snprintf(expectB, sizeof(expectB),
                  "\t[conn 0x%llx loc:10.0.0.1:4001 peer:192.0.2.10:80]: ", (unsigned long long)(uintptr_t)pB);
    const std::string first = CKwIMConnStatistics::BuildText();
    EXPECT_EQ(first.rfind("CONN MGT[all connection info]: time=", 0), 0u) << first;
    // The totals since loading include earlier tests of the process.
    EXPECT_NE(first.find("  cur r:10 s:120; all r:"), std::string::npos) << first;
    EXPECT_NE(first.find(std::string(expectA) + "cur r:7 s:120; all r:7 s:120 \n"), std::string::npos) << first;
    EXPECT_NE(first.find(std::string(expectB) + "cur r:3 s:0; all r:3 s:0 \n"), std::string::npos) << first;
    EXPECT_LT(first.find(expectA), first.find(expectB)) << "in order of registration";

    const std::string second = CKwIMConnStatistics::BuildText();
    // The first text has restarted the current figures, so they are back at 0 while the totals
    // stay at 7 and 120.
    EXPECT_NE(second.find(std::string(expectA) + "cur r:0 s:0; all r:7 s:120 \n"), std::string::npos) << second;
    pA->ReleaseReference();
    const std::string third = CKwIMConnStatistics::BuildText();
    EXPECT_EQ(third.find(expectA), std::string::npos) << "gone with its connection";
    pB->ReleaseReference();
}

// In a fresh process: the bandwidth state starts unread.
TEST(CKwIMConnStatisticsTest, DISABLED_BandwidthChild)
{
    // With the clock held, time moves by the amounts given to KwPlatformClockAdvance, which makes
    // the divisions below exact.
    CKwTestClockHeld held;
    CQscLogProbe log;
    CFakeTransport transport;
    CKwIMConnection* pConn = Wrap(transport);
    Send(pConn, 100); // before the first read: not counted
    // The first read has no earlier one to measure from: it gives 0, logs the warning and starts
    // the interval for the next read.
    EXPECT_EQ(Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH), 0u);
    EXPECT_EQ(log.CountContaining("WARN: CKwIMConnection::GetOption, too long after previous get send bandwith. time="),
              1u);
    Send(pConn, 1000);
    // The read after 500 ms repeats the old figure and must not restart the interval. The next one
    // thus measures 500 + 750 = 1250 ms: 1000 bytes * 8000 / 1250 = 6400 bits per second, where
    // 8000 is 8 bits times 1000 ms.
    KwPlatformClockAdvance(500);
    EXPECT_EQ(Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH), 0u) << "within a second the last figure stands";
    KwPlatformClockAdvance(750);
    EXPECT_EQ(Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH), 1000u * 8000 / 1250);
    // Nothing was sent since the last measurement, so a new interval of 1001 ms gives 0. This
    // shows that the byte count restarts with each measured read.
    KwPlatformClockAdvance(1001);
    EXPECT_EQ(Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH), 0u);
    EXPECT_EQ(log.CountContaining("too long after previous get send bandwith"), 1u);
    // A gap of 16000 ms brings the warning back, with the elapsed time in it; the gaps of about a
    // second before did not.
    KwPlatformClockAdvance(16000);
    Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH);
    EXPECT_EQ(log.CountContaining("too long after previous get send bandwith. time=16000"), 1u);

    // Receiving the same way, on its own figures.
    EXPECT_EQ(Bandwidth(pConn, CONN_OPT_RECV_BANDWIDTH), 0u);
    transport.Receive(std::string(3000, 'r'));
    KwPlatformClockAdvance(2000);
    EXPECT_EQ(Bandwidth(pConn, CONN_OPT_RECV_BANDWIDTH), 3000u * 8000 / 2000);
    EXPECT_EQ(log.CountContaining("too long after previous get recv bandwith"), 1u);

    // Every 151st send read logs the statistics text: 5 reads so far.
    for (int read = 6; read <= 150; ++read)
        Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH);
    EXPECT_EQ(log.CountContaining("CONN MGT[all connection info]"), 0u);
    Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH);
    EXPECT_EQ(log.CountContaining("CONN MGT[all connection info]"), 1u);
    for (int read = 1; read <= 150; ++read)
        Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH);
    EXPECT_EQ(log.CountContaining("CONN MGT[all connection info]"), 1u);
    Bandwidth(pConn, CONN_OPT_SEND_BANDWIDTH);
    EXPECT_EQ(log.CountContaining("CONN MGT[all connection info]"), 2u);
    pConn->ReleaseReference();
    // The exit code is the only result the parent test sees, so failures are turned into 1. _exit
    // ends the process at once, without running static destructors.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(CKwIMConnStatisticsTest, BandwidthIsMeasuredOverAtLeastASecond)
{
    // Googletest skips names with the DISABLED_ prefix in an ordinary run, so the measuring test
    // runs only when started from here. It is found by this string, which has to follow any
    // renaming of the test.
    EXPECT_EQ(KwTestRunChild("CKwIMConnStatisticsTest.DISABLED_BandwidthChild", "KW_UNUSED", "1"), 0);
}
