// The sending and receiving halves of a reliable-UDP connection, driven datagram by datagram with the time given
// by the test: splitting, datagram filling, acknowledgement ranges, duplicates, ordering and sequencing rules,
// reassembly, retransmission and give-up, the round-trip estimate, and clearing.
#include <gtest/gtest.h>

#include <functional>

#include "rudp/KwRudpFlowControl.h"
#include "KwRudpTestUtil.h"
#include "KwTestLogProbe.h"

using namespace kwrudptest;
using kwtrtest::CRecordingSink;

namespace {

constexpr LONGLONG kT0 = 1000000000; // µs

// Runs aBody on the network thread with a fresh connected connection whose sink records what arrives.
void WithConn(std::function<void(CTestConn&, CRecordingSink&)> aBody)
{
    OnNetworkVoid([&] {
        CTestConn* pConn = new CTestConn();
        CRecordingSink sink;
        EXPECT_EQ(KW_OK, pConn->Open(&sink));
        aBody(*pConn, sink);
        pConn->Release();
    });
}

int QueueText(CTestConn& aConn, const std::string& aText, int aReliability = KW_RUDP_RELIABLE_ORDERED,
              int aPriority = 2, int aChannel = 0, int aBudget = -1)
{
    return aConn.QueuePacket(KW_RUDP_PDU_DATA, KwRudpCopyBytes(aText.data(), (DWORD)aText.size()), aReliability,
                             aPriority, aChannel, aBudget, false);
}

// A reliable ordered message "o<id>" on channel 0 with packet number aNo.
CPacketSpec Ordered(WORD aId, WORD aNo)
{
    CPacketSpec p;
    p.m_wOrderingID = aId;
    p.m_wPacketNo = aNo;
    p.m_strData = "o" + std::to_string(aId);
    return p;
}

// A reliable (unordered) message aText with packet number aNo.
CPacketSpec Reliable(WORD aNo, const char* aText)
{
    CPacketSpec p;
    p.m_nReliability = KW_RUDP_RELIABLE;
    p.m_wPacketNo = aNo;
    p.m_strData = aText;
    return p;
}

} // namespace

TEST(CKwRudpSendTest, SplitsAtTheMtuBoundaries)
{
    struct
    {
        int reliability;
        size_t length;
        size_t pieces;
    } cases[] = {
        {KW_RUDP_UNRELIABLE, 1168, 1},       {KW_RUDP_UNRELIABLE, 1169, 2},       {KW_RUDP_RELIABLE_ORDERED, 1163, 1},
        {KW_RUDP_RELIABLE_ORDERED, 1164, 2}, {KW_RUDP_RELIABLE_ORDERED, 3000, 3},
    };
    for (const auto& c : cases) {
        WithConn([&](CTestConn& conn, CRecordingSink&) {
            ASSERT_EQ(KW_OK, QueueText(conn, kwtrtest::Pattern(c.length), c.reliability));
            ASSERT_EQ(KW_OK, conn.UpdateSending(kT0, true));
            std::vector<CPacketSpec> packets;
            for (const std::string& d : conn.m_Lower.Take()) {
                EXPECT_LE(d.size(), 1172u); // MTU 1200 less 28 bytes of IP and UDP
                for (const CPacketSpec& p : Parse(d).m_vPackets)
                    packets.push_back(p);
            }
            ASSERT_EQ(c.pieces, packets.size()) << c.length;
            if (c.length == 3000) {
                EXPECT_EQ(1157u, packets[0].m_strData.size());
                EXPECT_EQ(1157u, packets[1].m_strData.size());
                EXPECT_EQ(686u, packets[2].m_strData.size());
                for (WORD i = 0; i < 3; ++i) {
                    EXPECT_EQ(3, packets[i].m_wSplitCount);
                    EXPECT_EQ(i, packets[i].m_wSplitIndex);
                    EXPECT_EQ(packets[0].m_wSplitId, packets[i].m_wSplitId);
                    EXPECT_EQ(packets[0].m_wOrderingID, packets[i].m_wOrderingID);
                    EXPECT_EQ(i, packets[i].m_wPacketNo); // a number of its own each
                }
            }
        });
    }
}

TEST(CKwRudpSendTest, DatagramsFillByPriorityAndSmallPacketsFillTheRest)
{
    WithConn([&](CTestConn& conn, CRecordingSink&) {
        // 1000 bytes at priority 3 first, then 300 at priority 0 and 100 at priority 3.
        QueueText(conn, std::string(1000, 'a'), KW_RUDP_UNRELIABLE, 3);
        QueueText(conn, std::string(300, 'b'), KW_RUDP_UNRELIABLE, 0);
        QueueText(conn, std::string(100, 'c'), KW_RUDP_UNRELIABLE, 3);
        conn.UpdateSending(kT0, true);
        std::vector<std::string> sent = conn.m_Lower.Take();
        ASSERT_EQ(2u, sent.size());
        CParsed first = Parse(sent[0]);
        ASSERT_EQ(1u, first.m_vPackets.size()); // 300 first; the 1000 does not fit behind it
        EXPECT_EQ('b', first.m_vPackets[0].m_strData[0]);
        CParsed second = Parse(sent[1]);
        ASSERT_EQ(2u, second.m_vPackets.size());
        EXPECT_EQ('a', second.m_vPackets[0].m_strData[0]);
        EXPECT_EQ('c', second.m_vPackets[1].m_strData[0]);

        // A priority-0 packet too large for the rest does not keep a small priority-3 one out.
        QueueText(conn, std::string(800, 'd'), KW_RUDP_UNRELIABLE, 2);
        QueueText(conn, std::string(800, 'e'), KW_RUDP_UNRELIABLE, 0);
        QueueText(conn, std::string(50, 'f'), KW_RUDP_UNRELIABLE, 3);
        conn.UpdateSending(kT0, true);
        sent = conn.m_Lower.Take();
        ASSERT_EQ(2u, sent.size());
        CParsed d1 = Parse(sent[0]);
        ASSERT_EQ(2u, d1.m_vPackets.size());
        EXPECT_EQ('e', d1.m_vPackets[0].m_strData[0]);
        EXPECT_EQ('f', d1.m_vPackets[1].m_strData[0]);
    });
}

TEST(CKwRudpReceiveTest, ReliablePacketsAreDeliveredAtOnceAndAcknowledgedAsOneRange)
{
    WithConn([&](CTestConn& conn, CRecordingSink& sink) {
        // Numbers 0..4 first, so that 5..7 arrive in the window.
        for (WORD n = 0; n < 5; ++n)
            conn.Feed(Datagram({Reliable(n, "x")}), kT0);
        conn.UpdateSending(kT0, false);
        conn.m_Lower.Take();
        sink.m_vDatagrams.clear();
        conn.Feed(Datagram({Reliable(7, "7")}), kT0);
        conn.Feed(Datagram({Reliable(5, "5")}), kT0);
        conn.Feed(Datagram({Reliable(6, "6")}), kT0);
        conn.Feed(Datagram({Reliable(6, "6")}), kT0); // twice: delivered once, acknowledged again
        EXPECT_EQ((std::vector<std::string>{"7", "5", "6"}), sink.m_vDatagrams);
        conn.UpdateSending(kT0, false);
        std::vector<std::string> sent = conn.m_Lower.Take();
        ASSERT_EQ(1u, sent.size());
        CParsed acks = Parse(sent[0]);
        ASSERT_EQ(1u, acks.m_vAcks.size());
        EXPECT_EQ(5, acks.m_vAcks[0].m_wMin);
        EXPECT_EQ(7, acks.m_vAcks[0].m_wMax);
        EXPECT_TRUE(acks.m_vPackets.empty());
    });
}

TEST(CKwRudpReceiveTest, OrderedAndSequencedDeliveryRules)
{
    WithConn([&](CTestConn& conn, CRecordingSink& sink) {
        WORD no = 0;
        auto ordered = [&](WORD id, BYTE ch) {
            CPacketSpec p;
            p.m_nReliability = KW_RUDP_RELIABLE_ORDERED;
            p.m_byChannel = ch;
            p.m_wOrderingID = id;
            p.m_wPacketNo = no++;
            p.m_strData = std::to_string(ch) + ":" + std::to_string(id);
            return p;
        };
        conn.Feed(Datagram({ordered(0, 1), ordered(2, 1)}), kT0);
        EXPECT_EQ((std::vector<std::string>{"1:0"}), sink.m_vDatagrams);
        conn.Feed(Datagram({ordered(0, 2)}), kT0); // channels are independent
        conn.Feed(Datagram({ordered(1, 1)}), kT0);
        EXPECT_EQ((std::vector<std::string>{"1:0", "2:0", "1:1", "1:2"}), sink.m_vDatagrams);

        sink.m_vDatagrams.clear();
        auto sequenced = [&](WORD id, int rel) {
            CPacketSpec p;
            p.m_nReliability = rel;
            p.m_byChannel = 3;
            p.m_wOrderingID = id;
            p.m_wPacketNo = no++;
            p.m_strData = "s" + std::to_string(id);
            return p;
        };
        conn.Feed(Datagram({sequenced(5, KW_RUDP_RELIABLE_SEQUENCED)}), kT0);
        conn.Feed(Datagram({sequenced(4, KW_RUDP_RELIABLE_SEQUENCED)}), kT0); // older than one delivered: dropped
        conn.Feed(Datagram({sequenced(6, KW_RUDP_RELIABLE_SEQUENCED)}), kT0);
        conn.Feed(Datagram({sequenced(6, KW_RUDP_UNRELIABLE_SEQUENCED)}), kT0); // shares the counter: 6 < 7
        conn.Feed(Datagram({sequenced(9, KW_RUDP_UNRELIABLE_SEQUENCED)}), kT0);
        EXPECT_EQ((std::vector<std::string>{"s5", "s6", "s9"}), sink.m_vDatagrams);
    });
}

TEST(CKwRudpReceiveTest, SplitPacketsReassembleAndBadPiecesAreRefused)
{
    WithConn([&](CTestConn& conn, CRecordingSink& sink) {
        WORD no = 0;
        auto piece = [&](WORD id, WORD index, WORD count, int rel, const std::string& data) {
            CPacketSpec p;
            p.m_nReliability = rel;
            p.m_wPacketNo = KwRudpIsReliable(rel) ? no++ : 0;
            p.m_wSplitId = id;
            p.m_wSplitIndex = index;
            p.m_wSplitCount = count;
            p.m_strData = data;
            return p;
        };
        conn.Feed(Datagram({piece(1, 2, 3, KW_RUDP_RELIABLE, "CC")}), kT0);
        conn.Feed(Datagram({piece(1, 0, 3, KW_RUDP_RELIABLE, "AA")}), kT0);
        EXPECT_TRUE(sink.m_vDatagrams.empty());
        conn.Feed(Datagram({piece(1, 1, 3, KW_RUDP_RELIABLE, "BB")}), kT0);
        EXPECT_EQ((std::vector<std::string>{"AABBCC"}), sink.m_vDatagrams);

        // An index beyond the count, or a count that disagrees with the first piece, never completes a packet.
        sink.m_vDatagrams.clear();
        conn.Feed(Datagram({piece(2, 0, 2, KW_RUDP_UNRELIABLE, "x")}), kT0);
        conn.Feed(Datagram({piece(2, 5, 2, KW_RUDP_UNRELIABLE, "y")}), kT0);
        conn.Feed(Datagram({piece(2, 1, 1, KW_RUDP_UNRELIABLE, "y")}), kT0);
        EXPECT_TRUE(sink.m_vDatagrams.empty());

        // An unreliable split missing a piece is dropped once another split piece comes more than 10 s later.
        conn.Feed(Datagram({piece(3, 0, 2, KW_RUDP_UNRELIABLE, "u")}), kT0 + 20000000);
        conn.Feed(Datagram({piece(2, 1, 2, KW_RUDP_UNRELIABLE, "late")}), kT0 + 20000000);
        EXPECT_TRUE(sink.m_vDatagrams.empty()); // id 2's first piece went with its buffer
        // A reliable split waits as long as it takes.
        conn.Feed(Datagram({piece(4, 0, 2, KW_RUDP_RELIABLE, "R")}), kT0 + 20000000);
        conn.Feed(Datagram({piece(5, 0, 2, KW_RUDP_UNRELIABLE, "z")}), kT0 + 40000000);
        conn.Feed(Datagram({piece(4, 1, 2, KW_RUDP_RELIABLE, "S")}), kT0 + 40000000);
        EXPECT_EQ((std::vector<std::string>{"RS"}), sink.m_vDatagrams);
    });
}

TEST(CKwRudpReceiveTest, MissingNumberIsGivenUpAfterTenSecondsAndItsLateCopyStillUnblocksTheChannel)
{
    WithConn([&](CTestConn& conn, CRecordingSink& sink) {
        conn.Feed(Datagram({Ordered(1, 1)}), kT0); // 0 is missing
        EXPECT_EQ(0, conn.m_wWaitingPacketId);
        conn.Feed(Datagram({Ordered(2, 2)}), kT0 + 11000000);
        EXPECT_EQ(3, conn.m_wWaitingPacketId); // 0 given up, counted once
        EXPECT_EQ(1, conn.GetReceivedDropCount());
        EXPECT_TRUE(sink.m_vDatagrams.empty());
        // The resend of number 0 is older than the window now, but the channel waits for it.
        conn.Feed(Datagram({Ordered(0, 0)}), kT0 + 12000000);
        EXPECT_EQ((std::vector<std::string>{"o0", "o1", "o2"}), sink.m_vDatagrams);
        conn.Feed(Datagram({Ordered(0, 0)}), kT0 + 12000000); // a further copy is a duplicate
        EXPECT_EQ(3u, sink.m_vDatagrams.size());
        EXPECT_EQ(1, conn.GetReceivedDropCount());
    });
}

TEST(CKwRudpReceiveTest, LateCopiesOfGivenUpNumbersInAnyOrderAreDeliveredInOrder)
{
    // The first numbers miss their 10 s and are given up; their copies come back later, in the order of a case.
    // Whole messages o<id>; the split message (three pieces, ordering number 0) reads "AABBCC".
    struct
    {
        const char* name;
        bool split;
        std::vector<WORD> late; // packet numbers, in arrival order
        std::vector<std::string> delivered;
    } cases[] = {
        {"ordered, reversed", false, {1, 0}, {"o0", "o1", "o2", "o3"}},
        {"ordered, in order", false, {0, 1}, {"o0", "o1", "o2", "o3"}},
        {"split, reversed", true, {2, 1, 0}, {"AABBCC", "o1", "o2"}},
        {"split, first piece last", true, {1, 2, 0}, {"AABBCC", "o1", "o2"}},
        {"split, first piece first", true, {0, 2, 1}, {"AABBCC", "o1", "o2"}},
    };
    for (const auto& c : cases) {
        WithConn([&](CTestConn& conn, CRecordingSink& sink) {
            auto piece = [](WORD index) {
                CPacketSpec p;
                p.m_wOrderingID = 0;
                p.m_wPacketNo = index;
                p.m_wSplitId = 7;
                p.m_wSplitIndex = index;
                p.m_wSplitCount = 3;
                p.m_strData = std::string(2, (char)('A' + index));
                return p;
            };
            const WORD wFirstOnTime = c.split ? 3 : 2; // the numbers before it are lost
            const WORD wFirstId = c.split ? 1 : 2;
            conn.Feed(Datagram({Ordered(wFirstId, wFirstOnTime)}), kT0);
            conn.Feed(Datagram({Ordered((WORD)(wFirstId + 1), (WORD)(wFirstOnTime + 1))}), kT0 + 11000000);
            EXPECT_EQ(wFirstOnTime, conn.GetReceivedDropCount()) << c.name;
            EXPECT_EQ(wFirstOnTime + 2, conn.m_wWaitingPacketId) << c.name;
            conn.UpdateSending(kT0 + 11000000, false); // the acknowledgements so far leave
            conn.m_Lower.Take();
            for (WORD no : c.late)
                conn.Feed(Datagram({c.split ? piece(no) : Ordered(no, no)}), kT0 + 12000000);
            EXPECT_EQ(c.delivered, sink.m_vDatagrams) << c.name;
            // Every late copy was taken, so every one is acknowledged.
            ASSERT_EQ(1u, conn.m_AckList.GetRanges().size()) << c.name;
            EXPECT_EQ(0, conn.m_AckList.GetRanges()[0].m_wMin) << c.name;
            EXPECT_EQ(wFirstOnTime - 1, conn.m_AckList.GetRanges()[0].m_wMax) << c.name;
            // Further copies are duplicates: acknowledged again, never delivered again.
            for (WORD no : c.late)
                conn.Feed(Datagram({c.split ? piece(no) : Ordered(no, no)}), kT0 + 13000000);
            EXPECT_EQ(c.delivered.size(), sink.m_vDatagrams.size()) << c.name;
            EXPECT_EQ(0u, conn.GetEarlyPacketCount()) << c.name;
        });
    }
}

TEST(CKwRudpReceiveTest, EarlyPacketsAreBoundedAndWhatIsRefusedIsNeitherAcknowledgedNorLost)
{
    // Ordering number 0 of each channel is missing (its packet number is given up after 10 s), so everything behind
    // it waits; a packet the list cannot take is not acknowledged, so its sender sends it again, and then it is
    // taken.
    const size_t kByBytes = KW_RUDP_MAX_EARLY_BYTES / 1400 + 50;
    struct
    {
        const char* name;
        int channels;
        size_t perChannel;
        size_t payload;
    } cases[] = {
        {"beyond the ordering window", 1, KW_RUDP_MAX_EARLY_PACKETS + 50, 1},
        {"beyond the count", 2, KW_RUDP_MAX_EARLY_PACKETS * 3 / 4, 1},
        {"beyond the bytes", 1, kByBytes, 1400},
    };
    for (const auto& c : cases) {
        WithConn([&](CTestConn& conn, CRecordingSink& sink) {
            CKwTestLogProbe probe;
            WORD no = (WORD)c.channels; // the first numbers carry ordering number 0 of each channel, later
            auto ordered = [&](BYTE ch, WORD id, WORD packetNo) {
                CPacketSpec p;
                p.m_byChannel = ch;
                p.m_wOrderingID = id;
                p.m_wPacketNo = packetNo;
                p.m_strData = std::to_string(ch) + ":" + std::to_string(id);
                p.m_strData.resize(std::max(c.payload, p.m_strData.size()), '.');
                return p;
            };
            std::vector<std::pair<BYTE, WORD>> sent; // channel and ordering number, from packet number c.channels on
            for (size_t i = 1; i <= c.perChannel; ++i) {
                for (int ch = 0; ch < c.channels; ++ch) {
                    sent.push_back({(BYTE)ch, (WORD)i});
                    conn.Feed(Datagram({ordered((BYTE)ch, (WORD)i, no++)}), sent.size() == 1 ? kT0 : kT0 + 11000000);
                }
            }
            EXPECT_EQ(c.channels, conn.GetReceivedDropCount()) << c.name;
            EXPECT_TRUE(sink.m_vDatagrams.empty());
            EXPECT_LE(conn.GetEarlyPacketCount(), KW_RUDP_MAX_EARLY_PACKETS) << c.name;
            EXPECT_LE(conn.GetEarlyPacketBytes(), KW_RUDP_MAX_EARLY_BYTES + 1500) << c.name;
            const size_t nKept = conn.GetEarlyPacketCount();
            ASSERT_LT(nKept, sent.size()) << c.name;
            // Only what was kept is acknowledged.
            size_t nAcked = 0;
            for (const KwRudpRange& r : conn.m_AckList.GetRanges())
                nAcked += (size_t)(r.m_wMax - r.m_wMin) + 1;
            EXPECT_EQ(nKept, nAcked) << c.name;
            conn.OnTimer(NULL);
            EXPECT_EQ(1u, probe.CountContaining("CKwRudpConn::OnTimer, out-of-order packets refused! count=" +
                                                std::to_string(sent.size() - nKept)))
                << c.name;

            // The missing first messages come; then every refused packet comes again, as its sender resends it.
            for (int ch = 0; ch < c.channels; ++ch)
                conn.Feed(Datagram({ordered((BYTE)ch, 0, (WORD)ch)}), kT0 + 12000000);
            for (size_t i = nKept; i < sent.size(); ++i)
                conn.Feed(Datagram({ordered(sent[i].first, sent[i].second, (WORD)(c.channels + i))}), kT0 + 13000000);
            EXPECT_EQ(0u, conn.GetEarlyPacketCount()) << c.name;
            EXPECT_EQ(0u, conn.GetEarlyPacketBytes()) << c.name;
            // Each channel's messages arrived once each and in order.
            std::vector<WORD> next(c.channels, 0);
            ASSERT_EQ(sent.size() + c.channels, sink.m_vDatagrams.size()) << c.name;
            for (const std::string& d : sink.m_vDatagrams) {
                const int ch = atoi(d.c_str());
                ASSERT_LT(ch, c.channels);
                ASSERT_EQ((WORD)atoi(d.c_str() + d.find(':') + 1), next[ch]) << c.name;
                ++next[ch];
            }
            // A new number that carries an ordering number already delivered is not kept either.
            conn.Feed(Datagram({ordered(0, 1, (WORD)(c.channels + sent.size()))}), kT0 + 14000000);
            EXPECT_EQ(0u, conn.GetEarlyPacketCount()) << c.name;
            EXPECT_EQ(sent.size() + c.channels, sink.m_vDatagrams.size()) << c.name;
        });
    }
}

TEST(CKwRudpSendTest, ResendsWhenDueAndGivesUpABudgetOfZeroAtItsFirstDueTime)
{
    WithConn([&](CTestConn& conn, CRecordingSink&) {
        conn.SetLastKnownTimeForTest(kT0);
        kwtrtest::COwnedBlock keep("keep"), once("once");
        ASSERT_EQ(KW_OK, conn.SendData(keep.Get(), KW_RUDP_RELIABLE, -1, 2, 0));
        ASSERT_EQ(KW_OK, conn.SendData(once.Get(), KW_RUDP_RELIABLE, 0, 2, 0));
        ASSERT_EQ(2u, conn.m_Lower.Take().size()); // each left at once (sent from the network thread)
        EXPECT_EQ(8u, conn.GetBufferedBytes());
        EXPECT_EQ(2u, conn.GetInFlightCount());
        EXPECT_EQ(240000, conn.GetResendTimeout());
        conn.UpdateSending(kT0 + 239000, true); // not due yet
        EXPECT_TRUE(conn.m_Lower.Take().empty());
        conn.UpdateSending(kT0 + 240000, true);
        std::vector<std::string> sent = conn.m_Lower.Take();
        ASSERT_EQ(1u, sent.size());
        CParsed resent = Parse(sent[0]);
        ASSERT_EQ(1u, resent.m_vPackets.size()); // the budget-0 packet was given up
        EXPECT_EQ("keep", resent.m_vPackets[0].m_strData);
        EXPECT_EQ(0, resent.m_vPackets[0].m_wPacketNo); // a resend keeps its number
        EXPECT_EQ(1u, conn.GetInFlightCount());
        EXPECT_EQ(1, conn.GetSendDropPacketCount());
        EXPECT_EQ(4u, conn.GetBufferedBytes()); // the given-up bytes count as finished

        // The acknowledgement ends the resends; one for a number not in flight changes nothing.
        conn.Feed(Datagram({}, {{0, 0}, {40, 41}}), kT0 + 300000);
        EXPECT_EQ(0u, conn.GetInFlightCount());
        EXPECT_EQ(0u, conn.GetBufferedBytes());
        conn.UpdateSending(kT0 + 2000000, true);
        EXPECT_TRUE(conn.m_Lower.Take().empty());
    });
}

TEST(CKwRudpSendTest, PacketSentBeforeAnAcknowledgedOneGoesAgainWithoutWaitingForItsTimeout)
{
    struct
    {
        const char* name;
        LONGLONG gapUs; // between the sends of number 0 and number 1
        bool ackBoth;
        bool resent;
    } cases[] = {
        {"sent 10 ms before the acknowledged one", 10000, false, true},
        {"same burst", 0, false, false},
        {"within the slack of a sixteenth round trip", 3000, false, false},
        {"acknowledged as well", 10000, true, false},
    };
    for (const auto& c : cases) {
        WithConn([&](CTestConn& conn, CRecordingSink&) {
            QueueText(conn, "lost", KW_RUDP_RELIABLE);
            conn.UpdateSending(kT0, false);
            QueueText(conn, "arrived", KW_RUDP_RELIABLE);
            conn.UpdateSending(kT0 + c.gapUs, false);
            ASSERT_EQ(2u, conn.m_Lower.Take().size()) << c.name;
            std::vector<KwRudpRange> acks = {{1, 1}};
            if (c.ackBoth)
                acks = {{0, 1}};
            conn.Feed(Datagram({}, acks), kT0 + 60000); // long before the 240-ms timeout
            conn.UpdateSending(kT0 + 60000, true);
            std::vector<std::string> sent = conn.m_Lower.Take();
            ASSERT_EQ(c.resent ? 1u : 0u, sent.size()) << c.name;
            if (c.resent) {
                CParsed resent = Parse(sent[0]);
                ASSERT_EQ(1u, resent.m_vPackets.size());
                EXPECT_EQ("lost", resent.m_vPackets[0].m_strData);
                EXPECT_EQ(0, resent.m_vPackets[0].m_wPacketNo);
                // Sent again, it waits for its timeout or for a later acknowledgement once more.
                conn.UpdateSending(kT0 + 70000, true);
                EXPECT_TRUE(conn.m_Lower.Take().empty());
            }
        });
    }
}

TEST(CKwRudpReceiveTest, DatagramsOfOneReadAreAcknowledgedTogetherRightAfterItNotAtTheNextTick)
{
    // The answer follows on the network thread's queue, after the read that brought the datagrams.
    CTestConn* pConn = NULL;
    CRecordingSink sink;
    OnNetworkVoid([&] {
        pConn = new CTestConn();
        EXPECT_EQ(KW_OK, pConn->Open(&sink));
        pConn->FeedFromTransport(Datagram({Reliable(0, "x")}));
        pConn->FeedFromTransport(Datagram({Reliable(1, "y")}));
        EXPECT_TRUE(pConn->m_Lower.Take().empty());
    });
    OnNetworkVoid([&] {
        EXPECT_EQ((std::vector<std::string>{"x", "y"}), sink.m_vDatagrams);
        std::vector<std::string> sent = pConn->m_Lower.Take();
        ASSERT_EQ(1u, sent.size());
        CParsed acks = Parse(sent[0]);
        ASSERT_EQ(1u, acks.m_vAcks.size());
        EXPECT_EQ(0, acks.m_vAcks[0].m_wMin);
        EXPECT_EQ(1, acks.m_vAcks[0].m_wMax);
        // An acknowledgement alone asks for no answer.
        pConn->FeedFromTransport(Datagram({}, {{7, 7}}));
    });
    OnNetworkVoid([&] {
        EXPECT_TRUE(pConn->m_Lower.Take().empty());
        pConn->Release();
    });
}

TEST(CKwRudpSendTest, StalledAcknowledgementsStretchTheTimeoutAndEndTheConnectionAfter180Seconds)
{
    struct
    {
        LONGLONG silentUs;
        int result;
        LONGLONG timeout; // resend timeout after the cycle
        bool closed;
    } cases[] = {
        {4000000, KW_OK, 240000, false}, // below 4.5 s: nothing changes
        {6000000, KW_OK, 6000000, false}, // the timeout follows the stall
        {60000000, KW_OK, 10000000, false}, // at most 10 s
        {181000000, KW_ERROR_NETWORK_RUDP_LOST, 10000000, true},
    };
    for (const auto& c : cases) {
        WithConn([&](CTestConn& conn, CRecordingSink& sink) {
            QueueText(conn, "unanswered", KW_RUDP_RELIABLE);
            conn.UpdateSending(kT0, true);
            EXPECT_EQ(c.result, conn.RunSendCycle(kT0 + c.silentUs)) << c.silentUs;
            EXPECT_EQ(c.timeout, conn.GetResendTimeout()) << c.silentUs;
            EXPECT_EQ(c.closed, conn.IsClosed()) << c.silentUs;
            EXPECT_EQ(c.closed ? 1 : 0, sink.m_nDisconnect);
            if (c.closed) {
                EXPECT_EQ(KW_ERROR_NETWORK_RUDP_LOST, sink.m_nReason);
            }
        });
    }
}

TEST(CKwRudpSendTest, PacketNeverAcknowledgedEndsTheConnectionWhileOthersAre)
{
    WithConn([&](CTestConn& conn, CRecordingSink& sink) {
        CKwTestLogProbe probe;
        QueueText(conn, std::string(900, 'x'), KW_RUDP_RELIABLE); // number 0: never acknowledged
        conn.UpdateSending(kT0, true);
        // Number n + 1 leaves at n * 10 s and is acknowledged: the peer is there all along.
        for (WORD n = 0; n < 18; ++n) {
            const LONGLONG llNow = kT0 + (LONGLONG)n * 10000000;
            QueueText(conn, "small", KW_RUDP_RELIABLE);
            ASSERT_EQ(KW_OK, conn.RunSendCycle(llNow)) << n;
            conn.Feed(Datagram({}, {{(WORD)(n + 1), (WORD)(n + 1)}}), llNow + 100000);
        }
        EXPECT_EQ(1u, conn.GetInFlightCount());
        EXPECT_EQ(KW_OK, conn.RunSendCycle(kT0 + 180000000));
        EXPECT_EQ(0, sink.m_nDisconnect);
        EXPECT_EQ(KW_ERROR_NETWORK_RUDP_LOST, conn.RunSendCycle(kT0 + 180030000));
        EXPECT_EQ(1, sink.m_nDisconnect);
        EXPECT_EQ(KW_ERROR_NETWORK_RUDP_LOST, sink.m_nReason);
        EXPECT_EQ(1u, probe.CountContaining("CKwRudpConn::RunSendCycle, connection lost! Packet never acknowledged! "
                                            "packetNo=0 len=900 splitPacketCount=0 mtuSize=1200 age=180030ms"));
    });
}

TEST(CKwRudpSendTest, NumbersInFlightSpanLessThanTheWindowSoNoneIsReusedWhileOneIsOutstanding)
{
    WithConn([&](CTestConn& conn, CRecordingSink&) {
        QueueText(conn, "first", KW_RUDP_RELIABLE); // number 0, not acknowledged for now
        conn.UpdateSending(kT0, false);
        ASSERT_EQ(1u, conn.m_Lower.Take().size());
        // Every later packet is acknowledged at once; past the window the sender waits for number 0.
        size_t nSent = 1;
        for (size_t i = 0; i < KW_RUDP_MAX_IN_FLIGHT + 100; ++i) {
            QueueText(conn, "n", KW_RUDP_RELIABLE);
            conn.UpdateSending(kT0, false);
            for (const std::string& d : conn.m_Lower.Take()) {
                for (const CPacketSpec& p : Parse(d).m_vPackets) {
                    ++nSent;
                    conn.Feed(Datagram({}, {{p.m_wPacketNo, p.m_wPacketNo}}), kT0);
                }
            }
        }
        EXPECT_EQ(KW_RUDP_MAX_IN_FLIGHT, nSent);
        EXPECT_EQ(1u, conn.GetInFlightCount());
        // Number 0 acknowledged: the rest leave.
        conn.Feed(Datagram({}, {{0, 0}}), kT0);
        conn.UpdateSending(kT0, false);
        size_t nRest = 0;
        for (const std::string& d : conn.m_Lower.Take())
            nRest += Parse(d).m_vPackets.size();
        EXPECT_EQ(101u, nRest);
    });
}

TEST(CKwRudpSendTest, RoundTripEstimateAndResendTimeoutTable)
{
    struct
    {
        LONGLONG estimate;
        std::vector<LONGLONG> samples;
        LONGLONG rtt;
        LONGLONG timeout;
    } cases[] = {
        {100, {100}, 100, 240000},
        {60, {60}, 60, 180000},
        {200, {200}, 200, 400000},
        {100, std::vector<LONGLONG>(20, 5000), 100, 240000}, // outliers ignored: nothing changes
        {100, {1, 1, 1}, 30, 90000}, // clamped low
        {1400, {4000}, 1500, 3000000}, // clamped high
        {100, {80}, 90, 240000},
        {100, {140}, 120, 240000},
        {100, {160, 170}, 143, 286000},
    };
    for (const auto& c : cases) {
        WithConn([&](CTestConn& conn, CRecordingSink&) {
            conn.SetRttEstimateForTest(c.estimate);
            conn.FeedRttSamplesForTest(c.samples);
            if (c.samples.size() == 20) {
                EXPECT_EQ(c.estimate, conn.GetRttEstimate());
                EXPECT_EQ(240000, conn.GetResendTimeout()); // untouched
                return;
            }
            EXPECT_EQ(c.rtt, conn.GetRttEstimate()) << c.estimate;
            EXPECT_EQ(c.timeout, conn.GetResendTimeout()) << c.estimate;
        });
    }
}

TEST(CKwRudpSendTest, AcknowledgementsThatFillADatagramPushPacketsIntoTheNext)
{
    WithConn([&](CTestConn& conn, CRecordingSink&) {
        // 700 separate reliable numbers received: 700 single ranges of 17 bits do not fit one datagram.
        for (WORD n = 0; n < 1400; n += 2) {
            CPacketSpec p;
            p.m_nReliability = KW_RUDP_RELIABLE;
            p.m_wPacketNo = n;
            conn.Feed(Datagram({p}), kT0);
        }
        QueueText(conn, "after", KW_RUDP_UNRELIABLE);
        conn.UpdateSending(kT0, false);
        std::vector<std::string> sent = conn.m_Lower.Take();
        ASSERT_GE(sent.size(), 2u);
        size_t nRanges = 0;
        bool bPacketSeen = false;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_LE(sent[i].size(), 1172u);
            CParsed d = Parse(sent[i]);
            ASSERT_TRUE(d.m_bOk);
            nRanges += d.m_vAcks.size();
            if (!d.m_vPackets.empty())
                bPacketSeen = true;
            if (i == 0) {
                EXPECT_TRUE(d.m_vPackets.empty());
            }
        }
        EXPECT_EQ(700u, nRanges);
        EXPECT_TRUE(bPacketSeen);
    });
}

TEST(CKwRudpReceiveTest, MalformedDatagramsAreDroppedWithoutHarm)
{
    WithConn([&](CTestConn& conn, CRecordingSink& sink) {
        QueueText(conn, "inflight", KW_RUDP_RELIABLE);
        conn.UpdateSending(kT0, true);
        conn.m_Lower.Take();
        // An acknowledgement range with max below min discards the whole datagram, packets included.
        CKwBitStream bad;
        bad.PutOneBit();
        bad.PutCompressedU16(1);
        bad.PutZeroBit();
        bad.PutU16(0);
        bad.PutU16(0); // fine so far: [0, 0]
        std::string ok = Datagram({}, {{0, 0}});
        CKwBitStream bad2;
        bad2.PutOneBit();
        bad2.PutCompressedU16(1);
        bad2.PutZeroBit();
        bad2.PutU16(9);
        bad2.PutU16(0);
        CPacketSpec p;
        p.m_nReliability = KW_RUDP_UNRELIABLE;
        p.m_strData = "hidden";
        std::string tail = Datagram({p});
        std::string bytes(reinterpret_cast<const char*>(bad2.GetData()), (size_t)bad2.GetByteLength());
        conn.Feed(bytes + tail.substr(1), kT0);
        EXPECT_EQ(1u, conn.GetInFlightCount());
        EXPECT_TRUE(sink.m_vDatagrams.empty());
        // A packet that fails to parse ends the datagram; those before it stay handled.
        CPacketSpec good;
        good.m_nReliability = KW_RUDP_UNRELIABLE;
        good.m_strData = "first";
        std::string two = Datagram({good, good});
        conn.Feed(two.substr(0, two.size() - 2), kT0);
        EXPECT_EQ((std::vector<std::string>{"first"}), sink.m_vDatagrams);
        (void)ok;
    });
}

TEST(CKwRudpConnTest, ClearingReturnsRecordsAndBoundsThePool)
{
    OnNetworkVoid([&] {
        CKwRudpPacketPool& pool = CKwRudpFlowControl::Instance()->GetPool();
        CTestConn* pConn = new CTestConn();
        // Many records held: queued, in flight and in reassembly.
        for (int i = 0; i < 400; ++i)
            QueueText(*pConn, "q", KW_RUDP_RELIABLE);
        pConn->UpdateSending(kT0, true);
        for (int i = 0; i < 200; ++i)
            QueueText(*pConn, "w", KW_RUDP_RELIABLE);
        for (WORD id = 0; id < 100; ++id) {
            CPacketSpec piece;
            piece.m_nReliability = KW_RUDP_RELIABLE;
            piece.m_wPacketNo = id;
            piece.m_wSplitId = id;
            piece.m_wSplitCount = 2;
            piece.m_strData = "p";
            pConn->Feed(Datagram({piece}), kT0);
        }
        pConn->Release();
        EXPECT_LE(pool.GetFreeCount(), 128u);
    });
}
