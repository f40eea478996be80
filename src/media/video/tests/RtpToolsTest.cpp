// Our RTP stack against real RTP tools: tshark dissects what we send, ffmpeg sends what we receive.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestFields.h"
#include "KwTestPcap.h"
#include "KwTestPorts.h"
#include "KwTestUdp.h"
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
    // The test must set pcap and clock before a session sends, as both are used unchecked; only
    // peer may stay null.
    KwTestPcap* pcap = nullptr;
    CRTPSession* peer = nullptr;
    // Shared by both sinks, so the capture's time stamps keep rising across both directions: 33000
    // per RTP packet and 1 per RTCP packet.
    uint64_t* clock = nullptr;
    std::vector<std::vector<uint8_t>> rtcp;
    void OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int, uint32_t) override
    {
        // The bytes are copied because the test parses them after the sending call has returned.
        // RTCP goes to the capture but not to the peer session, so neither session sees the
        // other's reports.
        rtcp.emplace_back(aBytes, aBytes + aLength);
        pcap->Add(kRtcpPort, kRtcpPort, aBytes, aLength, ++*clock);
    }
    void OnSendRtpPacket(CRTPPacket* aPacket) override
    {
        // The clock advances before its value is passed on, and the packet is written before the
        // peer sees it. A report that the peer sends from inside InputReceivedRtpData therefore
        // lands behind the RTP packet that caused it, one tick later.
        pcap->Add(kRtpPort, kRtpPort, aPacket->GetBuffer(), aPacket->GetTotalLength(), *clock += 33000);
        if (peer != nullptr)
            peer->InputReceivedRtpData(aPacket->GetBuffer(), aPacket->GetTotalLength(), 0);
    }
    void OnRTPFrameRecvIndicate(const uint8_t*, uint32_t, int) override {}
    void OnRtcpReportBlock(const RtcpReport&, uint32_t) override {}
    void OnAppValue(uint32_t) override {}
};

} // namespace

// Two sessions run in one process, joined by the sinks, and everything they send is written to a
// capture file. tshark then decodes that file, and its fields are compared both with fixed values
// and with what our own reader finds in the same report.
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
    // One capture and one clock serve both sinks, so the packets of both sessions form a single
    // ordered file.
    senderSink.pcap = receiverSink.pcap = &pcap;
    senderSink.clock = receiverSink.clock = &clock;
    CRTPSession* sender = nullptr;
    CRTPSession* receiver = nullptr;
    CreateRTPSession(&senderSink, 1, &sender, 0x1111, true, 0, false);
    CreateRTPSession(&receiverSink, 1, &receiver, 0x2222, true, 0, false);
    sender->Start();
    receiver->Start();
    // The link is made after both sessions have started and before the first packet goes out. It
    // runs one way: the receiver's sink keeps a null peer.
    senderSink.peer = receiver;

    // 150 packets with 5 numbers skipped: the receiver reports after 101 numbers.
    std::vector<uint8_t> payload(600, 0x33);
    // Sequence numbers 1000 to 1154 are 155 values; leaving out 1050 to 1054 gives the 150 packets
    // expected from tshark.
    for (uint16_t seq = 1000; seq < 1155; ++seq) {
        // The gap lies within the first 101 numbers, so the one receiver report already counts
        // these 5 as lost.
        if (seq >= 1050 && seq < 1055)
            continue;
        // Timestamp and marker follow from the sequence number, which makes a row's values
        // predictable: 1000 gives 1000 * 3000 = 3000000 with the marker set, 1001 gives 3003000
        // without it.
        EXPECT_EQ(
            0, sender->SendDataEx(payload.data(), 600, 0, 98, seq * 3000u, seq, nullptr, 0, 0, seq % 10 == 0, 0x1111));
    }
    receiver->SendAppValue(0x0A0B0C0D);
    // The file is closed before tshark opens it, so that the last packets are not still held in a
    // buffer.
    pcap.Close();
    // A fatal check, because the next lines index the first stored packet.
    ASSERT_EQ(receiverSink.rtcp.size(), 2u) << "one receiver report and the APP";
    RtpWire::ReportBlock ours;
    // A receiver report has a 4-byte header and the 4-byte SSRC of the reporter, so its first
    // report block starts at offset 8.
    RtpWire::ReadReportBlock(receiverSink.rtcp[0].data() + 8, ours);

    // The -d option binds port 5004 to the RTP dissector, so the result does not hang on tshark's
    // own choice of protocol. The order of the -e options fixes the column order: version is
    // column 0, sequence number 1, and so on to the SSRC in column 5.
    KwTestCommandResult rtp = KwTestRunCommand(
        {"tshark",      "-r", file,      "-d", "udp.port==5004,rtp", "-Y", "rtp",        "-T", "fields",     "-e",
         "rtp.version", "-e", "rtp.seq", "-e", "rtp.timestamp",      "-e", "rtp.marker", "-e", "rtp.p_type", "-e",
         "rtp.ssrc"});
    ASSERT_EQ(rtp.status, 0) << rtp.output;
    auto rows = KwTestSplitRows(rtp.output);
    ASSERT_EQ(rows.size(), 150u);
    // Checked before the columns are indexed; a tshark that prints other columns fails here with
    // its output.
    ASSERT_EQ(rows[0].size(), 6u) << rtp.output.substr(0, 200);
    EXPECT_EQ(rows[0][0], "2");
    EXPECT_EQ(rows[0][1], "1000");
    EXPECT_EQ(rows[0][2], "3000000");
    EXPECT_EQ(rows[0][3], "1");
    EXPECT_EQ(rows[0][4], "98");
    EXPECT_EQ(rows[0][5], "0x00001111");
    EXPECT_EQ(rows[1][3], "0");
    // Row 50 would hold 1050 if nothing had been skipped. After 1000 to 1049 in rows 0 to 49, the
    // next number sent is 1055.
    EXPECT_EQ(rows[50][1], "1055");

    // Columns 0 and 1 are common to both packets, 2 to 7 belong to the report block, and 8 and 9
    // to the APP packet. Adding or moving an -e option shifts the indexes used below.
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
    rows = KwTestSplitRows(rtcp.output);
    // The two rows are the report and the APP, in the order sent. The count also shows that the
    // sender put no RTCP of its own into the capture.
    ASSERT_EQ(rows.size(), 2u) << rtcp.output;
    // Eight columns are enough for the report, whose APP columns are empty.
    ASSERT_GE(rows[0].size(), 8u) << rtcp.output;
    // 201 is the RTCP packet type of a receiver report.
    EXPECT_EQ(rows[0][0], "201");
    EXPECT_EQ(rows[0][1], "1") << "length check OK";
    // The block names the source reported on, which is the sender's 0x1111 and not the receiver's
    // own 0x2222.
    EXPECT_EQ(rows[0][2], "0x00001111");
    // From here tshark's reading is compared with ReadReportBlock on the same bytes, so a field
    // that writer and reader both misplace in the same way still shows up.
    EXPECT_EQ(rows[0][3], std::to_string(ours.fractionLost));
    EXPECT_EQ(rows[0][4], std::to_string(ours.cumulativeLost));
    EXPECT_EQ(rows[0][4], "5");
    EXPECT_EQ(rows[0][5], std::to_string(ours.extendedHighest));
    EXPECT_EQ(rows[0][6], std::to_string(ours.jitter));
    // The last-SR field is zero because the receiver got no sender report; the sinks pass on RTP
    // only.
    EXPECT_EQ(rows[0][7], "0");
    // The APP values sit in columns 8 and 9 behind the empty report columns, so the row splitter
    // must keep empty fields.
    ASSERT_GE(rows[1].size(), 10u) << rtcp.output;
    // 204 is the RTCP packet type of an APP packet.
    EXPECT_EQ(rows[1][0], "204");
    EXPECT_EQ(rows[1][1], "1");
    EXPECT_EQ(rows[1][8], "QUEN");
    EXPECT_EQ(rows[1][9], "0d0c0b0a") << "the value little-endian";
    DestroyRTPSession(sender);
    DestroyRTPSession(receiver);
    std::filesystem::remove_all(dir);
}

namespace {
// Counts the frames the session hands up, to be compared with the datagrams read from the socket.
// RTCP that the session wants to send is only stored, so ffmpeg gets no receiver reports.
struct CountingSink : IRTPSessionSink
{
    uint32_t delivered = 0;
    std::vector<std::vector<uint8_t>> rtcp;
    void OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int, uint32_t) override
    {
        rtcp.emplace_back(aBytes, aBytes + aLength);
    }
    void OnSendRtpPacket(CRTPPacket*) override {}
    void OnRTPFrameRecvIndicate(const uint8_t*, uint32_t, int) override { ++delivered; }
    void OnRtcpReportBlock(const RtcpReport&, uint32_t) override {}
    void OnAppValue(uint32_t) override {}
};

} // namespace

// ffmpeg streams to a pair of loopback sockets, and the test reads them and feeds each datagram to
// a session. The session's statistics are then checked against numbers taken directly from the
// datagrams.
TEST(RtpToolsTest, FfmpegStreamIsReceivedWithoutLossAndLowJitter)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    int rtpFd = -1, rtcpFd = -1;
    // RTP takes an even port and RTCP the odd one after it, so both must be free together. An
    // offered 40001 becomes 40000 for RTP and 40001 for RTCP.
    unsigned short port = KwTestListenOnSomePort([&](unsigned short p) {
        p &= 0xFFFE;
        rtpFd = KwTestBindLoopbackUdp(p);
        rtcpFd = rtpFd >= 0 ? KwTestBindLoopbackUdp(static_cast<unsigned short>(p + 1)) : -1;
        // Half a pair is given back before the next port is tried; otherwise the RTP socket would
        // stay open and its descriptor be overwritten.
        if (rtcpFd < 0 && rtpFd >= 0) {
            close(rtpFd);
            rtpFd = -1;
        }
        return rtcpFd >= 0;
    });
    ASSERT_NE(port, 0);
    // The lambda rounds down its own copy of the port, so the returned value needs the same
    // rounding before it goes into ffmpeg's URL.
    port &= 0xFFFE;
    // Asks for 4 MiB of receive buffer, so that a stalled test process does not lose datagrams and
    // report them as stream loss. The kernel may grant less, and the result is not checked.
    int size = 1 << 22;
    setsockopt(rtpFd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

    // Declared before the session's owner, so it is destroyed after it and the session has a valid
    // sink until its end.
    CountingSink sink;
    CRTPSession* session = nullptr;
    CreateRTPSession(&sink, 1, &session, 0, true, 0, false);
    // Destroyed on every way out, so a failed assertion reports itself and not a leak.
    std::unique_ptr<CRTPSession, void (*)(CRTPSession*)> owner(session, [](CRTPSession* s) { DestroyRTPSession(s); });
    session->Start();
    // The rate is in ticks per millisecond. One frame at 25 frames/s is 3600 ticks, or 40 ms.
    session->SetTimestampRate(90.0); // 90 kHz video clock

    // Four seconds of 25 frames/s in real time; ffmpeg's RTCP sender reports go to the next port.
    CKwTestProcess ffmpeg;
    // The -re option paces the stream in real time, without which the jitter check would mean
    // nothing. The SSRC 4660 is the key for the source lookup below, and pkt_size=1200 keeps
    // packets well inside the 2048-byte buffer.
    ASSERT_TRUE(ffmpeg.Start({"ffmpeg",
                              "-hide_banner",
                              "-loglevel",
                              "error",
                              "-re",
                              "-f",
                              "lavfi",
                              "-i",
                              "testsrc=size=176x144:rate=25",
                              "-t",
                              "4",
                              "-c:v",
                              "mpeg4",
                              "-b:v",
                              "300k",
                              "-f",
                              "rtp",
                              "-payload_type",
                              "96",
                              "-ssrc",
                              "4660",
                              "rtp://127.0.0.1:" + std::to_string(port) + "?pkt_size=1200"}));
    uint32_t packets = 0, reports = 0;
    uint16_t firstSeq = 0, lastSeq = 0;
    std::vector<uint8_t> buffer(2048);
    for (;;) {
        pollfd fds[2] = {{rtpFd, POLLIN, 0}, {rtcpFd, POLLIN, 0}};
        // ffmpeg may take long to start on a loaded machine; once it sends, a 3 s gap is the end of its stream.
        if (poll(fds, 2, packets == 0 ? 30000 : 3000) <= 0)
            break;
        // Both sockets may be ready after one poll, so both are looked at; index 0 is RTP and
        // index 1 is RTCP.
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & POLLIN) == 0)
                continue;
            ssize_t n = recv(fds[i].fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                continue;
            if (i == 0) {
                // The sequence number is in bytes 2 and 3 of the RTP header. It is taken from the
                // datagram itself so that the later check does not lean on the session's own
                // counting.
                lastSeq = RtpWire::Get16(buffer.data() + 2);
                if (packets++ == 0)
                    firstSeq = lastSeq;
            } else {
                ++reports;
            }
            // RTP and RTCP go in through the same call without a hint which it is; the session has
            // to tell them apart from the bytes.
            session->InputReceivedRtpData(buffer.data(), static_cast<uint32_t>(n), 0);
        }
    }
    ffmpeg.Stop();
    close(rtpFd);
    close(rtcpFd);

    // Four seconds at 25 frames/s give 100 frames of at least one packet each, so 90 leaves some
    // room.
    ASSERT_GT(packets, 90u);
    EXPECT_EQ(sink.delivered, packets);
    EXPECT_EQ(session->State().invalidRtp, 0u);
    EXPECT_EQ(session->State().invalidRtcp, 0u);
    CRTPSource* remote = session->State().sources.Find(4660);
    ASSERT_NE(remote, nullptr);
    // The cycles term adds 65536 for each wrap of the sequence number. With baseSeq 65530, a
    // highest number of 4 and one wrap: 65536 + 4 - 65530 + 1 = 11 packets.
    uint32_t expected = remote->cycles + (remote->maxSeq & 0xFFFF) - remote->baseSeq + 1;
    EXPECT_EQ(expected, remote->received) << "no loss";
    // The cast to 16 bits takes care of a wrap: first 65530 and last 4 give 4 - 65530 + 1, which
    // is 11 modulo 65536.
    EXPECT_EQ(static_cast<uint16_t>(lastSeq - firstSeq + 1), packets);
    // Jitter in ms x 16: a paced sender on loopback stays well below 40 ms (one frame).
    EXPECT_LT(remote->jitter / 16, 40u) << "jitter " << remote->jitter / 16.0 << " ms";
    // A sender report is not required to arrive; its content is checked only when the RTCP socket
    // delivered something.
    if (reports > 0) {
        EXPECT_NE(remote->ntpSeconds, 0u) << "ffmpeg's sender report was read";
    }
}
