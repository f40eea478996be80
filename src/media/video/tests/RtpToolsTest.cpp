// Our sender's and receiver's packets as a loopback capture, dissected by tshark.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestPcap.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "RtpSession.h"
#include "RtpWire.h"

namespace {
constexpr uint16_t kRtpPort = 5004;
constexpr uint16_t kRtcpPort = 5005;

// Forwards each outgoing packet to the capture and (for RTP) to the peer session.
struct CaptureSink : IRTPSessionSink
{
    KwTestPcap* pcap = nullptr;
    CRTPSession* peer = nullptr;
    uint64_t* clock = nullptr;
    std::vector<std::vector<uint8_t>> rtcp;
    void OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int, uint32_t) override
    {
        rtcp.emplace_back(aBytes, aBytes + aLength);
        pcap->Add(kRtcpPort, kRtcpPort, aBytes, aLength, ++*clock);
    }
    void OnSendRtpPacket(CRTPPacket* aPacket) override
    {
        pcap->Add(kRtpPort, kRtpPort, aPacket->GetBuffer(), aPacket->GetTotalLength(), *clock += 33000);
        if (peer != nullptr)
            peer->InputReceivedRtpData(aPacket->GetBuffer(), aPacket->GetTotalLength(), 0);
    }
    void OnRTPFrameRecvIndicate(const uint8_t*, uint32_t, int) override {}
    void OnRtcpReportBlock(const RtcpReport&, uint32_t) override {}
    void OnAppValue(uint32_t) override {}
};

std::vector<std::vector<std::string>> Rows(const std::string& aOutput)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(aOutput);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}
} // namespace

TEST(RtpToolsTest, TsharkDissectsOurRtpAndRtcp)
{
    KW_TEST_REQUIRE_TOOL("tshark");
    std::string dir = KwTestMakeTempDir("rtptshark");
    ASSERT_FALSE(dir.empty());
    std::string file = dir + "/c.pcap";
    KwTestPcap pcap;
    ASSERT_TRUE(pcap.Open(file));
    uint64_t clock = 1700000000ull * 1000000;
    CaptureSink senderSink, receiverSink;
    senderSink.pcap = receiverSink.pcap = &pcap;
    senderSink.clock = receiverSink.clock = &clock;
    CRTPSession* sender = nullptr;
    CRTPSession* receiver = nullptr;
    CreateRTPSession(&senderSink, 1, &sender, 0x1111, true, 0, false);
    CreateRTPSession(&receiverSink, 1, &receiver, 0x2222, true, 0, false);
    sender->Start();
    receiver->Start();
    senderSink.peer = receiver;

    // 150 packets with 5 numbers skipped: the receiver reports after 101 numbers.
    std::vector<uint8_t> payload(600, 0x33);
    for (uint16_t seq = 1000; seq < 1155; ++seq) {
        if (seq >= 1050 && seq < 1055)
            continue;
        sender->SendDataEx(payload.data(), 600, 0, 98, seq * 3000u, seq, nullptr, 0, 0, seq % 10 == 0, 0x1111);
    }
    receiver->SendAppValue(0x0A0B0C0D);
    pcap.Close();
    ASSERT_EQ(receiverSink.rtcp.size(), 2u) << "one receiver report and the APP";
    RtpWire::ReportBlock ours;
    RtpWire::ReadReportBlock(receiverSink.rtcp[0].data() + 8, ours);

    KwTestCommandResult rtp = KwTestRunCommand(
        {"tshark",      "-r", file,      "-d", "udp.port==5004,rtp", "-Y", "rtp",        "-T", "fields",     "-e",
         "rtp.version", "-e", "rtp.seq", "-e", "rtp.timestamp",      "-e", "rtp.marker", "-e", "rtp.p_type", "-e",
         "rtp.ssrc"});
    ASSERT_EQ(rtp.status, 0) << rtp.output;
    auto rows = Rows(rtp.output);
    ASSERT_EQ(rows.size(), 150u);
    ASSERT_EQ(rows[0].size(), 6u) << rtp.output.substr(0, 200);
    EXPECT_EQ(rows[0][0], "2");
    EXPECT_EQ(rows[0][1], "1000");
    EXPECT_EQ(rows[0][2], "3000000");
    EXPECT_EQ(rows[0][3], "1");
    EXPECT_EQ(rows[0][4], "98");
    EXPECT_EQ(rows[0][5], "0x00001111");
    EXPECT_EQ(rows[1][3], "0");
    EXPECT_EQ(rows[50][1], "1055");

    KwTestCommandResult rtcp = KwTestRunCommand({"tshark",
                                                 "-r",
                                                 file,
                                                 "-d",
                                                 "udp.port==5005,rtcp",
                                                 "-Y",
                                                 "rtcp",
                                                 "-T",
                                                 "fields",
                                                 "-e",
                                                 "rtcp.pt",
                                                 "-e",
                                                 "rtcp.length_check",
                                                 "-e",
                                                 "rtcp.ssrc.identifier",
                                                 "-e",
                                                 "rtcp.ssrc.fraction",
                                                 "-e",
                                                 "rtcp.ssrc.cum_nr",
                                                 "-e",
                                                 "rtcp.ssrc.high_seq",
                                                 "-e",
                                                 "rtcp.ssrc.jitter",
                                                 "-e",
                                                 "rtcp.ssrc.lsr",
                                                 "-e",
                                                 "rtcp.app.name",
                                                 "-e",
                                                 "rtcp.app.data"});
    ASSERT_EQ(rtcp.status, 0) << rtcp.output;
    rows = Rows(rtcp.output);
    ASSERT_EQ(rows.size(), 2u) << rtcp.output;
    ASSERT_GE(rows[0].size(), 8u) << rtcp.output;
    EXPECT_EQ(rows[0][0], "201");
    EXPECT_EQ(rows[0][1], "1") << "length check OK";
    EXPECT_EQ(rows[0][2], "0x00001111");
    EXPECT_EQ(rows[0][3], std::to_string(ours.fractionLost));
    EXPECT_EQ(rows[0][4], std::to_string(ours.cumulativeLost));
    EXPECT_EQ(rows[0][4], "5");
    EXPECT_EQ(rows[0][5], std::to_string(ours.extendedHighest));
    EXPECT_EQ(rows[0][6], std::to_string(ours.jitter));
    EXPECT_EQ(rows[0][7], "0");
    ASSERT_GE(rows[1].size(), 10u) << rtcp.output;
    EXPECT_EQ(rows[1][0], "204");
    EXPECT_EQ(rows[1][1], "1");
    EXPECT_EQ(rows[1][8], "QUEN");
    EXPECT_EQ(rows[1][9], "0d0c0b0a") << "the value little-endian";
    DestroyRTPSession(sender);
    DestroyRTPSession(receiver);
    std::filesystem::remove_all(dir);
}
