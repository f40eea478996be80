#include "RtpSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KwTestTempDir.h"
#include "RtpWire.h"

namespace {
using Bytes = std::vector<uint8_t>;

struct RecordingSink : IRTPSessionSink
{
    struct Rtcp
    {
        Bytes bytes;
        int type;
        uint32_t ssrc;
    };
    std::vector<Rtcp> rtcp;
    std::vector<Bytes> rtp;
    std::vector<uint32_t> tags;
    std::vector<Bytes> received;
    std::vector<std::pair<RtcpReport, uint32_t>> reports;
    std::vector<uint32_t> appValues;

    void OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int aType, uint32_t aSsrc) override
    {
        rtcp.push_back({Bytes(aBytes, aBytes + aLength), aType, aSsrc});
    }
    void OnSendRtpPacket(CRTPPacket* aPacket) override
    {
        rtp.emplace_back(aPacket->GetBuffer(), aPacket->GetBuffer() + aPacket->GetTotalLength());
        tags.push_back(aPacket->m_tag);
    }
    void OnRTPFrameRecvIndicate(const uint8_t* aPacket, uint32_t aLength, int) override
    {
        received.emplace_back(aPacket, aPacket + aLength);
    }
    void OnRtcpReportBlock(const RtcpReport& aReport, uint32_t aReporter) override
    {
        reports.emplace_back(aReport, aReporter);
    }
    void OnAppValue(uint32_t aValue) override { appValues.push_back(aValue); }
};

Bytes RtpPacketBytes(uint16_t aSeq, uint32_t aSsrc, uint32_t aTimestamp = 0, size_t aPayload = 20)
{
    Bytes b(12 + aPayload, 0x11);
    b[0] = 0x80;
    b[1] = 96;
    RtpWire::Put16(b.data() + 2, aSeq);
    RtpWire::Put32(b.data() + 4, aTimestamp);
    RtpWire::Put32(b.data() + 8, aSsrc);
    return b;
}

// An RR from aReporter with one block about aAbout.
Bytes ReceiverReport(uint32_t aReporter, const RtpWire::ReportBlock& aBlock)
{
    Bytes b(32);
    b[0] = 0x81;
    b[1] = RtpWire::kRr;
    RtpWire::Put16(b.data() + 2, 7);
    RtpWire::Put32(b.data() + 4, aReporter);
    RtpWire::WriteReportBlock(b.data() + 8, aBlock);
    return b;
}

struct Session
{
    RecordingSink sink;
    CRTPSession* s = nullptr;
    explicit Session(uint32_t aSsrc = 0x5000, bool aDirect = true, const char* aConfig = "RtpConfig.ini")
    {
        CreateRTPSession(&sink, 1, &s, aSsrc, aDirect, 0, false, aConfig);
        s->Start();
    }
    ~Session() { DestroyRTPSession(s); }
    void Receive(const Bytes& b)
    {
        EXPECT_EQ(s->InputReceivedRtpData(b.data(), static_cast<uint32_t>(b.size()), 0), 0);
    }
};
} // namespace

TEST(RtpSessionTest, SendPathBuildsHeadersAndEnforcesThePayloadLimit)
{
    Session a;
    Bytes payload(1800, 0x42);
    ASSERT_EQ(a.s->SendDataEx(payload.data(), 1800, 0, 97, 9000, 77, nullptr, 0, 3, 1, 0x5000), 0);
    ASSERT_EQ(a.s->SendDataEx(payload.data(), 1801, 0, 97, 9000, 78, nullptr, 0, 3, 1, 0x5000), 0);
    ASSERT_EQ(a.s->SendDataEx(payload.data(), 0, 0, 97, 9000, 79, nullptr, 0, 3, 1, 0x5000), 0);
    EXPECT_EQ(a.s->SendDataEx(nullptr, 10, 0, 97, 9000, 79, nullptr, 0, 3, 1, 0x5000), kRtpNullArgument);
    ASSERT_EQ(a.sink.rtp.size(), 1u) << "1801 bytes and 0 bytes send nothing";
    const Bytes& p = a.sink.rtp[0];
    ASSERT_EQ(p.size(), 1812u);
    uint32_t header = 0, len = 0;
    ASSERT_EQ(RtpWire::CheckRtp(p.data(), 1812, &header, &len), RtpWire::RtpCheck::Ok);
    EXPECT_EQ(p[1], 0x80 | 97) << "marker and payload type";
    EXPECT_EQ(RtpWire::Get16(p.data() + 2), 77);
    EXPECT_EQ(RtpWire::Get32(p.data() + 4), 9000u);
    EXPECT_EQ(RtpWire::Get32(p.data() + 8), 0x5000u);
    EXPECT_EQ(a.sink.tags[0], 3u);
    EXPECT_EQ(a.s->State().localSource->packetCount, 1u);
    EXPECT_EQ(a.s->State().localSource->octetCount, 1800u);
    EXPECT_EQ(a.s->State().weSent, 1);

    const uint8_t ext[2] = {0xAB, 0xCD};
    ASSERT_EQ(a.s->SendData(payload.data(), 10, 0, 96, ext, 2), 0);
    const Bytes& e = a.sink.rtp[1];
    ASSERT_EQ(e.size(), 12u + 8 + 10);
    EXPECT_EQ(e[0] & 0x10, 0x10);
    EXPECT_EQ(RtpWire::Get32(e.data() + 16), 0xABCD0001u) << "bytes 0 and 1, fragment 0 of 1";
    EXPECT_EQ(a.sink.tags[1], 1u);
}

TEST(RtpSessionTest, ReceivePathTracksSequenceAndSendsImmediateReceiverReports)
{
    Session a;
    a.Receive(RtpPacketBytes(65535, 0x77));
    a.Receive(RtpPacketBytes(0, 0x77));
    CRTPSource* remote = a.s->State().sources.Find(0x77);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->cycles, 65536u);
    EXPECT_EQ(a.sink.received.size(), 2u);
    for (uint16_t seq = 1; seq <= 99; ++seq)
        a.Receive(RtpPacketBytes(seq, 0x77));
    EXPECT_TRUE(a.sink.rtcp.empty()) << "100 numbers above the first";
    a.Receive(RtpPacketBytes(100, 0x77));
    ASSERT_EQ(a.sink.rtcp.size(), 1u) << "101 above the first";
    const auto& rr = a.sink.rtcp[0];
    EXPECT_EQ(rr.type, 201);
    EXPECT_EQ(rr.ssrc, 0x5000u);
    ASSERT_EQ(rr.bytes.size(), 32u);
    ASSERT_TRUE(RtpWire::CheckCompound(rr.bytes.data(), 32));
    RtpWire::ReportBlock b;
    RtpWire::ReadReportBlock(rr.bytes.data() + 8, b);
    EXPECT_EQ(b.ssrc, 0x77u);
    EXPECT_EQ(b.extendedHighest, 65536u + 100);
    EXPECT_EQ(b.cumulativeLost, 0u);
    EXPECT_EQ(b.lsr, 0u);
    for (uint16_t seq = 101; seq <= 201; ++seq)
        a.Receive(RtpPacketBytes(seq, 0x77));
    EXPECT_EQ(a.sink.rtcp.size(), 2u) << "the next one 101 numbers later";

    // A jump beyond the dropout limit is dropped once, then restarts the state.
    size_t before = a.sink.received.size();
    a.Receive(RtpPacketBytes(9000, 0x77));
    EXPECT_EQ(a.sink.received.size(), before);
    a.Receive(RtpPacketBytes(9001, 0x77));
    EXPECT_EQ(a.sink.received.size(), before + 1);
    EXPECT_EQ(remote->baseSeq, 9001u);

    // A second sender replaces the first; reports go on for the new one.
    a.Receive(RtpPacketBytes(500, 0x88));
    EXPECT_EQ(a.s->State().sources.Find(0x77), nullptr);
    EXPECT_EQ(a.s->State().remoteSsrc, 0x88u);
    for (uint16_t seq = 501; seq <= 601; ++seq)
        a.Receive(RtpPacketBytes(seq, 0x88));
    ASSERT_EQ(a.sink.rtcp.size(), 3u);
    RtpWire::ReadReportBlock(a.sink.rtcp.back().bytes.data() + 8, b);
    EXPECT_EQ(b.ssrc, 0x88u);

    Bytes bad = RtpPacketBytes(602, 0x88);
    bad[0] = 0x40;
    a.Receive(bad);
    EXPECT_EQ(a.s->State().invalidRtp, 1u);
}

TEST(RtpSessionTest, QueuedDeliveryDrainsInSequenceOrder)
{
    Session a(0x5000, false);
    for (uint16_t seq : {12, 10, 11})
        a.Receive(RtpPacketBytes(seq, 0x66, seq * 3000u, seq));
    EXPECT_TRUE(a.sink.received.empty());
    a.s->OnTimerMode0();
    EXPECT_TRUE(a.sink.received.empty()) << "a mode 1 session runs only its own timer";
    std::vector<uint16_t> order;
    a.s->OnTimerMode1();
    ASSERT_EQ(a.sink.received.size(), 1u);
    order.push_back(RtpWire::Get16(a.sink.received.back().data() + 2));
    while (a.s->DrainReceiveQueue() == 1) {
        const Bytes& p = a.sink.received.back();
        order.push_back(RtpWire::Get16(p.data() + 2));
        EXPECT_EQ(p.size(), 12u + order.back()) << "payload length kept";
        EXPECT_EQ(RtpWire::Get32(p.data() + 4), order.back() * 3000u);
    }
    EXPECT_EQ(order, (std::vector<uint16_t>{10, 11, 12}));
}

TEST(RtpSessionTest, RtcpReportsGiveLossJitterAndNoRoundTripWithoutSr)
{
    Session a;
    RtpWire::ReportBlock b;
    b.ssrc = 0x5000;
    b.extendedHighest = 1000;
    b.cumulativeLost = 10;
    b.jitter = 12;
    Bytes first = ReceiverReport(0x99, b);
    a.Receive(first);
    b.extendedHighest = 1100;
    b.cumulativeLost = 15;
    b.fractionLost = 12;
    Bytes second = ReceiverReport(0x99, b);
    ASSERT_EQ(a.s->InputRtcpData(second.data(), 32), 0);
    ASSERT_EQ(a.sink.reports.size(), 2u);
    EXPECT_EQ(a.sink.reports[1].second, 0x99u);
    EXPECT_DOUBLE_EQ(a.sink.reports[1].first.lossRate, 0.05);
    EXPECT_DOUBLE_EQ(a.sink.reports[1].first.jitter, 12.0);
    EXPECT_EQ(a.sink.reports[1].first.roundTripMs, 0u) << "LSR 0: no round-trip time";
    EXPECT_NEAR(a.s->State().avgRtcpSize, 60.0, 1e-9) << "(32 + 28) both times";

    RtpSessionStatistics st;
    a.s->GetStatistics(&st);
    EXPECT_EQ(st.cumulativeLost, 15u);
    EXPECT_EQ(st.lostSinceLastReport, 5u);
    EXPECT_DOUBLE_EQ(st.fractionLost, 12.0 / 256);

    // An LSR we sent a moment ago with DLSR 0 gives a small round-trip time.
    uint32_t sec, frac;
    RtpNtpNow(sec, frac);
    b.lsr = sec << 16 | frac >> 16;
    b.dlsr = 0;
    Bytes third = ReceiverReport(0x99, b);
    a.Receive(third);
    EXPECT_LT(a.sink.reports.back().first.roundTripMs, 1000u);

    // A packet with type byte 201 is RTCP, whatever else it could be.
    Bytes looksRtp = RtpPacketBytes(1, 0x33);
    looksRtp[1] = 201;
    a.Receive(looksRtp);
    EXPECT_EQ(a.s->State().invalidRtcp, 1u) << "its lengths do not add up";
    EXPECT_EQ(a.s->State().invalidRtp, 0u);
}

TEST(RtpSessionTest, MalformedCompoundsAreRefusedWhole)
{
    Session a;
    RtpWire::ReportBlock b;
    b.ssrc = 0x5000;
    Bytes rr = ReceiverReport(0x99, b);
    Bytes lying = rr;
    lying[0] = 0x80 | 31; // count overruns the packet
    Bytes shortLength = rr;
    RtpWire::Put16(shortLength.data() + 2, 6);
    Bytes longLength = rr;
    RtpWire::Put16(longLength.data() + 2, 200);
    int invalid = 0;
    for (const Bytes* c : {&shortLength, &longLength}) {
        a.s->InputRtcpData(c->data(), static_cast<uint32_t>(c->size()));
        EXPECT_EQ(a.s->State().invalidRtcp, static_cast<uint32_t>(++invalid));
    }
    EXPECT_TRUE(a.sink.reports.empty());
    a.s->InputRtcpData(lying.data(), static_cast<uint32_t>(lying.size()));
    EXPECT_EQ(a.sink.reports.size(), 1u) << "only the block the length holds";

    // APP "QUEN" carries its value little-endian.
    Bytes app = {0x80, 204, 0, 3, 0, 0, 0, 0x99, 'Q', 'U', 'E', 'N', 0x78, 0x56, 0x34, 0x12};
    a.Receive(app);
    ASSERT_EQ(a.sink.appValues.size(), 1u);
    EXPECT_EQ(a.sink.appValues[0], 0x12345678u);
}

TEST(RtpSessionTest, ReportsIntervalAndAppSending)
{
    Session a;
    CRTCPHandler* h = a.s->State().rtcp;
    for (int i = 0; i < 200; ++i) {
        double t = h->ComputeInterval();
        ASSERT_GE(t, 0.5 * 0.2 / 1.21828 - 1e-9);
        ASSERT_LE(t, 1.5 * 0.2 / 1.21828 + 1e-9);
    }
    CRTPTime now = CRTPTime::Now();
    h->SendReport(0, now);
    EXPECT_TRUE(a.sink.rtcp.empty()) << "nothing sent, no source with news";

    a.s->SendAppValue(5);
    EXPECT_TRUE(a.sink.rtcp.empty()) << "no remote source yet";
    a.Receive(RtpPacketBytes(1, 0x77));
    a.s->SendAppValue(0x01020304);
    ASSERT_EQ(a.sink.rtcp.size(), 1u);
    const Bytes& app = a.sink.rtcp[0].bytes;
    EXPECT_EQ(a.sink.rtcp[0].type, 204);
    ASSERT_TRUE(RtpWire::CheckCompound(app.data(), static_cast<uint32_t>(app.size())));
    EXPECT_EQ(Bytes(app.begin() + 8, app.end()), (Bytes{'Q', 'U', 'E', 'N', 4, 3, 2, 1}));

    Bytes payload(100, 1);
    EXPECT_EQ(0, a.s->SendDataEx(payload.data(), 100, 0, 96, 1, 1, nullptr, 0, 0, 0, 0x5000));
    h->SendReport(1234, now);
    ASSERT_EQ(a.sink.rtcp.size(), 2u);
    const Bytes& sr = a.sink.rtcp[1].bytes;
    EXPECT_EQ(a.sink.rtcp[1].type, 200);
    ASSERT_EQ(sr.size(), 28u + 24) << "an SR with the remote source's block";
    ASSERT_TRUE(RtpWire::CheckCompound(sr.data(), static_cast<uint32_t>(sr.size())));
    EXPECT_EQ(RtpWire::Get32(sr.data() + 16), 1234u);
    EXPECT_EQ(RtpWire::Get32(sr.data() + 20), 1u);
    EXPECT_EQ(RtpWire::Get32(sr.data() + 24), 100u);
    EXPECT_STREQ(a.s->State().sources.GetSdesItem(0x5000, 1), "root@kwhost");

    a.s->SetBandwidth(100, 200);
    EXPECT_DOUBLE_EQ(a.s->State().sessionBandwidth, 128000);
    EXPECT_DOUBLE_EQ(a.s->State().peakBandwidth, 256000);
    EXPECT_DOUBLE_EQ(a.s->State().rtcpBandwidth, 12800);
}

TEST(RtpSessionTest, ConfigurationFileIsReadOnceWithDefaults)
{
    std::string dir = KwTestMakeTempDir("rtpconfig");
    ASSERT_FALSE(dir.empty());
    std::string file = dir + "/RtpConfig.ini";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("MaxLostRate 0.1 # lossy\n"
               "  minrtcpinterval\t3\n"
               "InitAvgPacketSize= 900\n"
               "# MinRTPCountPerRTCP 7\n"
               "TraceLevel\n"
               "BWIncrease 0.5\nBWIncrease 0.7\n",
               f);
    std::fclose(f);
    EXPECT_EQ(GetRTPConfig(nullptr), nullptr) << "nothing before the first load";
    CRTPConfig* c = GetRTPConfig(file.c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->GetDouble("MaxLostRate", 0), 0.1);
    EXPECT_EQ(c->GetInt("MinRtcpInterval", 0), 3) << "keys match without regard to case";
    EXPECT_EQ(c->GetInt("InitAvgPacketSize", 0), 512) << "an equals sign makes another key";
    EXPECT_NE(c->Find("InitAvgPacketSize="), nullptr);
    EXPECT_EQ(c->GetInt("MinRTPCountPerRTCP", 0), 50);
    EXPECT_EQ(c->GetInt("TraceLevel", -1), 0) << "a key without value is ignored";
    EXPECT_DOUBLE_EQ(c->GetDouble("BWIncrease", 0), 0.7) << "the last occurrence wins";
    EXPECT_DOUBLE_EQ(c->GetDouble("RtcpFirstInterval", 0.2), 0.2);
    EXPECT_DOUBLE_EQ(c->GetDouble("Missing", 1.5), 1.5);
    EXPECT_EQ(GetRTPConfig("/nonexistent/other.ini"), c) << "later names are ignored";
    Session a(0x1, true, "/nonexistent/other.ini");
    EXPECT_EQ(a.s->State().config, c);
    std::filesystem::remove_all(dir);
}

TEST(RtpSessionTest, SdesIsOneChunkOfTheLocalItems)
{
    Session a;
    CRTCPHandler* h = a.s->State().rtcp;
    ASSERT_TRUE(a.s->State().sources.SetSdesItem(0x5000, 7, "note", 4));
    ASSERT_TRUE(a.s->State().sources.SetSdesItem(0x5000, 2, "Ann", 3));
    struct Want
    {
        std::vector<std::string> items;
        uint32_t bytes;
    };
    // CNAME and NOTE each time; every third packet adds the name, and a chunk that ends on a word boundary still
    // gets a whole word of nulls.
    const Want wants[] = {{{"1:root@kwhost", "7:note"}, 28},
                          {{"1:root@kwhost", "7:note"}, 28},
                          {{"1:root@kwhost", "7:note", "2:Ann"}, 36}};
    for (const Want& w : wants) {
        uint8_t buf[1024];
        std::memset(buf, 0xEE, sizeof(buf));
        const uint32_t n = h->BuildSdes(buf, 0x5000);
        ASSERT_EQ(n, w.bytes);
        ASSERT_TRUE(RtpWire::CheckCompound(buf, n));
        EXPECT_EQ(buf[0], 0x80 | w.items.size()) << "the count field holds the items written";
        EXPECT_EQ(buf[1], RtpWire::kSdes);
        EXPECT_EQ(RtpWire::Get16(buf + 2), n / 4 - 1);
        EXPECT_EQ(RtpWire::Get32(buf + 4), 0x5000u);
        std::vector<std::string> items;
        uint32_t at = 8;
        while (at + 2 <= n && buf[at] != 0) {
            items.push_back(std::to_string(buf[at]) + ":" +
                            std::string(reinterpret_cast<char*>(buf + at + 2), buf[at + 1]));
            at += 2 + buf[at + 1];
        }
        EXPECT_EQ(items, w.items);
        for (; at < n; ++at)
            ASSERT_EQ(buf[at], 0) << "null octets to the end";
        EXPECT_EQ(buf[n], 0xEE) << "nothing past the packet";
    }
}
