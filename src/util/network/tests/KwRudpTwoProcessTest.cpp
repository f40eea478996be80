// Reliable UDP between two processes, this one and a kwpeer child, through a kwfaultrelay child that loses,
// reorders and duplicates datagrams with a fixed seed. Real time runs: the layer's 30-ms cycle does the work.
#include <map>
#include <set>

#include "KwCnPeerUtil.h"
#include "KwCnTestUtil.h"
#include "rudp/KwRudpConn.h"

using namespace kwcntest;

namespace {

// Records every message of mode classes ("<kind>:<seq>:" and padding) by the channel it came on.
class CClassesSink : public IKwTransportSink
{
public:
    // Checks a message's form before counting it, so a cut or mixed message adds to m_nMalformed
    // and never reaches the sequence lists.
    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*) override
    {
        const std::string text = aData.FlattenChained();
        // If the first colon is missing, a + 1 wraps to 0 and the second search fails as well, so
        // the test below catches both cases.
        const size_t a = text.find(':'), b = text.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) {
            ++m_nMalformed;
            return;
        }
        const int nKind = atoi(text.c_str());
        // atoi stops at the first character that is not a digit: "4:19:" gives kind 4 here and
        // sequence 19.
        const unsigned nSeq = (unsigned)atoi(text.c_str() + a + 1);
        // The padding tells a message that arrived whole.
        const size_t nExpected = nKind == 4 && nSeq % 10 == 9 ? 3000 : 64;
        // The size counts the prefix too: kind 4 with sequence 19 must be 3000 bytes long, with
        // sequence 18 only 64. The padding is one letter chosen by the sequence, 'd' for 29 (29 %
        // 26 = 3), so bytes of another message show up. The range check on the kind also guards
        // the index into m_Seqs below.
        if (nKind < 0 || nKind > 4 || text.size() != nExpected ||
            text.find_first_not_of((char)('a' + nSeq % 26), b + 1) != std::string::npos) {
            ++m_nMalformed;
            return;
        }
        m_Seqs[nKind].push_back(nSeq);
    }
    void OnSend(IKwTransport*, CKwTransportParameter*) override {}
    void OnDisconnect(int aReason, IKwTransport*) override { m_nReason = aReason; }

    // Sequence numbers in order of arrival, indexed by kind: 1 is unreliable sequenced, 2
    // reliable, 3 reliable sequenced, 4 reliable ordered.
    std::vector<unsigned> m_Seqs[5];
    int m_nMalformed = 0;
    int m_nReason = 0;
};

// An empty or one-element list passes. Equal neighbours fail, so a duplicate is caught as well as
// a step back: 3, 5, 9 passes and 3, 5, 5 does not.
bool StrictlyIncreasing(const std::vector<unsigned>& aSeqs)
{
    for (size_t i = 1; i < aSeqs.size(); ++i)
        if (aSeqs[i] <= aSeqs[i - 1])
            return false;
    return true;
}

void StartLossyRelay(CRelay& aRelay, WORD aTarget, int aLossPercent)
{
    ASSERT_TRUE(aRelay.Start(aTarget, "", 7, true));
    EXPECT_EQ("OK loss", aRelay.Command("loss both " + std::to_string(aLossPercent)));
    EXPECT_EQ("OK reorder", aRelay.Command("reorder both 10 20"));
    EXPECT_EQ("OK dup", aRelay.Command("dup both 5"));
}

} // namespace

TEST(CKwRudpTwoProcessTest, EveryDeliveryKindKeepsItsRuleThroughALossyRelay)
{
    const unsigned kMessages = 200;
    // Each loss rate gets its own peer, relay and sink, so sequences and relay counters start
    // afresh.
    for (int nLoss : {1, 5, 20}) {
        SCOPED_TRACE(testing::Message() << nLoss << " % loss");
        CPeerServer server;
        // The peer's calls come from its user thread, through its thread proxies.
        ASSERT_TRUE(server.Start("4000002", {"--mode", "classes", "--messages", std::to_string(kMessages)}));
        CRelay relay;
        StartLossyRelay(relay, server.port, nLoss);
        CClassesSink sink;
        CKwTimeValue timeout(30, 0);
        CCnConnector conn(KW_CN_TYPE_RUDP, relay.Port(), &timeout, &sink);
        IKwTransport* pTrpt = conn.Wait(KW_OK);
        ASSERT_TRUE(pTrpt);
        // Only what is bound to arrive is waited for. Kinds 0 and 1 may lose messages and are left
        // out. Kind 3 may skip some, so its last sequence, 199, stands for the end of the run.
        // Kind 2 is compared with >=, so that a duplicate ends the wait and is then reported by
        // the exact comparison below.
        ASSERT_TRUE(WaitFor(
            [&] {
                return sink.m_Seqs[4].size() == kMessages && sink.m_Seqs[2].size() >= kMessages &&
                       !sink.m_Seqs[3].empty() && sink.m_Seqs[3].back() == kMessages - 1;
            },
            60000));
        OnNetworkVoid([&] {
            EXPECT_EQ(0, sink.m_nMalformed) << "a message arrived cut or mixed";
            // Unreliable messages may be lost, repeated or out of order, so only the range of
            // their numbers can be checked.
            for (unsigned seq : sink.m_Seqs[0])
                EXPECT_LT(seq, kMessages);
            EXPECT_TRUE(StrictlyIncreasing(sink.m_Seqs[1])) << "unreliable sequenced";
            std::vector<unsigned> reliable = sink.m_Seqs[2];
            // Reliable messages without ordering may arrive in any order. Once sorted they must
            // equal 0 to 199, so a missing 7 and a second 7 both make the lists differ.
            std::sort(reliable.begin(), reliable.end());
            std::vector<unsigned> all(kMessages);
            for (unsigned i = 0; i < kMessages; ++i)
                all[i] = i;
            EXPECT_EQ(all, reliable) << "reliable: each exactly once";
            EXPECT_TRUE(StrictlyIncreasing(sink.m_Seqs[3])) << "reliable sequenced";
            EXPECT_EQ(all, sink.m_Seqs[4]) << "reliable ordered: each once, in order";
            EXPECT_EQ(0, sink.m_nReason);
        });
        std::string stats = relay.Command("stats");
        // At 1 % loss a short run may drop nothing by chance, so the drop counter is only required
        // to move from 5 % on.
        if (nLoss >= 5) {
            EXPECT_NE("0", CounterOf(stats, "dropped")) << stats;
        }
        EXPECT_NE("0", CounterOf(stats, "duplicated")) << stats;
    }
}

TEST(CKwRudpTwoProcessTest, TenMegabytesEachWayArriveOnceAndInOrder)
{
    // 10 * 1048576 = 10485760 bytes, which is exactly 160 messages of 65536 bytes.
    const size_t kTotal = 10u << 20;
    CPeerServer server;
    ASSERT_TRUE(server.Start(
        "4000002", {"--mode", "send", "--bytes", std::to_string(kTotal), "--size", "65536", "--thread", "network"}));
    CRelay relay;
    StartLossyRelay(relay, server.port, 5);
    CBulkSink bulk;
    CKwTimeValue timeout(30, 0);
    CCnConnector conn(KW_CN_TYPE_RUDP, relay.Port(), &timeout, &bulk);
    IKwTransport* pTrpt = conn.Wait(KW_OK);
    ASSERT_TRUE(pTrpt);
    OnNetworkVoid([&] { bulk.Start(pTrpt, kTotal, 65536); });
    // Both directions must be finished before the child is asked for its counters. Bytes taken by
    // the connection may still wait there for an acknowledgement, so m_nSent alone would not show
    // that the peer has them.
    ASSERT_TRUE(WaitFor(
        [&] {
            CKwRudpConn* pConn = dynamic_cast<CKwRudpConn*>(pTrpt);
            // Everything sent was acknowledged, so the peer holds it.
            return bulk.m_Rx.Bytes() >= kTotal && bulk.m_nSent == kTotal && pConn->GetBufferedBytes() == 0;
        },
        240000));
    EXPECT_EQ(0, OnNetwork([&] { return bulk.m_nDisconnect + bulk.m_nFailed; }));
    EXPECT_EQ(kTotal, bulk.m_Rx.Bytes());
    std::string counters = server.child.Finish();
    EXPECT_EQ(std::to_string(kTotal), CounterOf(counters, "rx_bytes")) << counters;
    // The hashes are compared crosswise: what this side sent against what the child received, then
    // the reverse. Equal byte counts alone would not reveal swapped or altered data.
    EXPECT_EQ(bulk.m_Tx.Text(), CounterOf(counters, "rx_hash")) << counters;
    EXPECT_EQ(CounterOf(counters, "tx_hash"), bulk.m_Rx.Text()) << counters;
    // The relay duplicates and reorders datagrams from the very start, and still the peer must
    // have accepted just one connection.
    EXPECT_EQ("1", CounterOf(counters, "accepted")) << counters;
    EXPECT_NE("0", CounterOf(relay.Command("stats"), "dropped"));
}
