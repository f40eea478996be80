// The play channel and the packetiser against real tools: ffmpeg sends H.264 RTP that we play, tshark dissects
// the packets we send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "H263Encoder.h"
#include "H264Encoder.h"
#include "H264TestPictures.h"
#include "KwPlatformTestPump.h"
#include "KwTestChild.h"
#include "KwTestFfmpegRtp.h"
#include "KwTestFields.h"
#include "KwTestPcap.h"
#include "KwTestPorts.h"
#include "KwTestUdp.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "RtpWire.h"
#include "VideoEngine.h"
#include "VideoPacketizer.h"

namespace playtools {
namespace {

constexpr DWORD kToolPatienceMs = 30000;
// Has to agree with the size in ffmpeg's testsrc argument; LumaSink leaves out pictures of any
// other size.
constexpr int kSourceWidth = 176;
constexpr int kSourceHeight = 144;
constexpr int kSourcePictures = 30;

// Keeps each shown picture's luma by its RTP timestamp.
class LumaSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override {}
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap* aPicture, float, uint32_t aTimestamp) override
    {
        std::vector<uint8_t> luma;
        for (int y = 0; y < aPicture->height; ++y) {
            const uint8_t* row = aPicture->data + static_cast<ptrdiff_t>(aPicture->pitch) * y;
            luma.insert(luma.end(), row, row + aPicture->width);
        }
        // Taken after the rows are copied, so a polling test is held up only for the move into the
        // map.
        std::lock_guard<std::mutex> hold(m_lock);
        // A second picture with the same timestamp replaces the first, so the map's size counts
        // distinct pictures.
        if (aPicture->width == kSourceWidth && aPicture->height == kSourceHeight)
            m_lumas[aTimestamp] = std::move(luma);
    }
    // Returns a copy of the whole map, so the caller can walk it while further pictures arrive.
    std::map<uint32_t, std::vector<uint8_t>> Lumas()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lumas;
    }

private:
    std::mutex m_lock;
    std::map<uint32_t, std::vector<uint8_t>> m_lumas;
};

class EngineHolder
{
public:
    EngineHolder() : engine(new VideoEngine()) {}
    ~EngineHolder()
    {
        // Calls Destroy again as long as it reports a value above zero, so the engine pointer must
        // not be used after this.
        while (engine->Destroy() > 0) {
        }
    }
    VideoEngine* engine;
};

TEST(VideoPlayToolsTest, FfmpegH264RtpIsPlayedBackCloseToItsSource)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    std::string dir = KwTestMakeTempDir("playffmpeg");
    ASSERT_FALSE(dir.empty());
    int fd = -1;
    unsigned short port = KwTestListenOnSomePort([&](unsigned short p) {
        // Clears the lowest bit because RTP conventionally takes an even port and RTCP the odd one
        // above it: an offered 40001 binds 40000.
        fd = KwTestBindLoopbackUdp(static_cast<unsigned short>(p & 0xFFFE));
        return fd >= 0;
    });
    ASSERT_NE(port, 0);
    // The number returned is the one offered, so it needs the same rounding to match the bound
    // socket.
    port &= 0xFFFE;
    // Asks for 4 MiB of receive buffer, which the system may cap, so that bursts from ffmpeg wait
    // in the socket while the loop below is busy.
    int size = 1 << 22;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

    LumaSink sink;
    // Declared after the sink, so the engine that holds the sink's address is torn down first,
    // also when an ASSERT leaves the test early.
    EngineHolder holder;
    ASSERT_EQ(holder.engine->Initialize(&sink), VE_OK);
    int code = 0;
    int id = holder.engine->CreatePlayChannel(&code);
    ASSERT_EQ(holder.engine->Start(id), VE_OK);
    // Start does not have to take effect before it returns, so nothing is sent until the channel
    // reports itself active.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return holder.engine->FindPlayChannel(id)->IsActive() != 0; },
                                    kToolPatienceMs, "channel active"));

    // The same pictures go out as RTP and, as they were before coding, into a file.
    const std::string source = dir + "/source.yuv";
    // With -re the 30 pictures go out at their own pace, over about two seconds. Without B
    // pictures (-bf 0) the sending order is also the display order. Slices of at most 1000 bytes
    // plus the 12-byte RTP header fit the packet size of 1100, so no unit needs splitting.
    CKwTestProcess ffmpeg;
    // Single NAL units only (in its other mode ffmpeg joins the parameter sets into one aggregation packet, which
    // the channel does not take), slices kept within a packet, parameter sets at every IDR picture.
    ASSERT_TRUE(ffmpeg.Start({"ffmpeg",
                              "-hide_banner",
                              "-loglevel",
                              "error",
                              "-re",
                              "-f",
                              "lavfi",
                              "-i",
                              "testsrc=size=176x144:rate=15",
                              "-frames:v",
                              std::to_string(kSourcePictures),
                              "-c:v",
                              "libx264",
                              "-profile:v",
                              "baseline",
                              "-bf",
                              "0",
                              "-g",
                              "10",
                              "-slice-max-size",
                              "1000",
                              "-pix_fmt",
                              "yuv420p",
                              "-f",
                              "rtp",
                              "-rtpflags",
                              "h264_mode0",
                              "-payload_type",
                              "98",
                              "rtp://127.0.0.1:" + std::to_string(port) + "?pkt_size=1100",
                              "-frames:v",
                              std::to_string(kSourcePictures),
                              "-f",
                              "rawvideo",
                              "-pix_fmt",
                              "yuv420p",
                              "-y",
                              source}));
    // Counts media packets only; it also selects the poll timeout, so an early RTCP packet does
    // not shorten the wait for the first picture.
    uint32_t packets = 0;
    // Larger than the 1100-byte packets ffmpeg is told to send, so recv does not cut one short.
    std::vector<uint8_t> buffer(2048);
    for (;;) {
        pollfd poller{fd, POLLIN, 0};
        // ffmpeg may take long to start on a loaded machine; once it sends, a 3 s gap is the end of its stream.
        if (poll(&poller, 1, packets == 0 ? 30000 : 3000) <= 0)
            break;
        ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        // The second byte holds the packet type in RTCP, and the marker and payload type in RTP,
        // so it tells the two apart.
        if (n <= 0 || RtpWire::IsRtcpType(buffer[1]))
            continue;
        ++packets;
        // The next recv overwrites this buffer, so the engine must have taken what it needs when
        // the call returns.
        EXPECT_EQ(holder.engine->ReceiveData(id, buffer.data(), static_cast<int>(n)), VE_OK);
    }
    ffmpeg.Stop();
    close(fd);
    // Each picture takes at least one packet and the parameter sets travel in packets of their
    // own, so a complete stream has more packets than pictures.
    ASSERT_GT(packets, static_cast<uint32_t>(kSourcePictures));

    // Every picture shows but the last, which waits for a next one that never comes.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return sink.Lumas().size() >= kSourcePictures - 1; }, kToolPatienceMs,
                                    "pictures shown"));
    std::ifstream file(source, std::ios::binary);
    std::vector<uint8_t> frames((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A yuv420p frame is a full luma plane and two quarter-size chroma planes: 176 * 144 * 3 / 2 =
    // 38016 bytes.
    const size_t frameBytes = kSourceWidth * kSourceHeight * 3 / 2;
    ASSERT_EQ(frames.size(), frameBytes * kSourcePictures);
    std::map<uint32_t, std::vector<uint8_t>> lumas = sink.Lumas();
    // ffmpeg starts its RTP timestamps at an arbitrary value, so positions are taken relative to
    // the first picture shown. That picture has to be source picture 0, or all the others are
    // compared with the wrong frame.
    uint32_t first = lumas.begin()->first;
    // The worst picture decides and not an average, so a single damaged one fails the test.
    double worst = 99;
    for (const auto& [timestamp, luma] : lumas) {
        // 90 kHz at 15 pictures a second.
        uint32_t index = (timestamp - first) / 6000;
        // A timestamp 18000 after the first gives index 3. The check also keeps the offset below
        // inside the frames that were read.
        ASSERT_LT(index, static_cast<uint32_t>(kSourcePictures));
        // Each frame in the file begins with its luma plane, so the frame's offset is enough and
        // chroma is not compared.
        double psnr = h264test::Psnr(luma.data(), frames.data() + index * frameBytes, kSourceWidth * kSourceHeight);
        worst = std::min(worst, psnr);
    }
    EXPECT_GT(worst, 35.0);
    std::cout << "worst luma PSNR " << worst << " dB over " << lumas.size() << " pictures\n";
}

TEST(VideoPlayToolsTest, TsharkSeesOurSingleAndFragmentedNalUnitsAndABaselineStream)
{
    KW_TEST_REQUIRE_TOOL("tshark");
    std::string dir = KwTestMakeTempDir("playtshark");
    ASSERT_FALSE(dir.empty());
    std::string file = dir + "/h264.pcap";
    KwTestPcap pcap;
    ASSERT_TRUE(pcap.Open(file));
    IVideoEncoder* encoder = nullptr;
    ASSERT_EQ(CreateH264Encoder(&encoder), 1);
    // QP 10 quantises finely, which makes the key picture too large for one packet and so brings
    // out FU-A fragments.
    VideoEncoderInitParam p = h264test::StreamParams(10);
    ASSERT_EQ(encoder->Init(&p, 0), 0);
    CVideoPacketizer packetizer;
    uint16_t sequence = 1000;
    // A fixed start gives the same capture times in each run, and the added 1000 per packet keeps
    // them rising.
    uint64_t clock = 1700000000ull * 1000000;
    int fragmented = 0;
    for (int i = 0; i < 3; ++i) {
        uint8_t* payloads[1000] = {};
        int32_t sizes[1000] = {};
        uint8_t kind = 0;
        std::vector<uint8_t> picture = h264test::Picture(i);
        ASSERT_NE(encoder->Encode(picture.data(), payloads, sizes, &kind), 0);
        packetizer.PacketizeH264(
            payloads, sizes, 1000 + 6000u * i, sequence, [&](const VideoPacketSlot& aSlot, int aType) {
                std::vector<uint8_t> packet(12 + aSlot.nPayloadLength);
                packet[0] = 0x80;
                packet[1] = static_cast<uint8_t>(aType | (aSlot.bMarker ? 0x80 : 0));
                RtpWire::Put16(packet.data() + 2, aSlot.nSequence);
                RtpWire::Put32(packet.data() + 4, aSlot.nTimestamp);
                RtpWire::Put32(packet.data() + 8, 0x5151);
                std::memcpy(packet.data() + 12, aSlot.payload, aSlot.nPayloadLength);
                // Adds 1 for each FU-A packet, type 28 in the low five bits. This is our own
                // count, to be held against tshark's further down.
                fragmented += (aSlot.payload[0] & 0x1F) == 28;
                pcap.Add(5004, 5004, packet.data(), static_cast<uint32_t>(packet.size()), clock += 1000);
            });
    }
    DestroyH264Encoder(encoder);
    // Closed before tshark starts, so the file it reads is complete.
    pcap.Close();
    ASSERT_GT(fragmented, 2) << "the key picture at QP 10 needs fragments";

    // The capture has no SDP, so the two -d options tell tshark that port 5004 is RTP and that
    // payload type 98 is H.264. The order of the -e options sets the columns: 0 sequence, 1 unit
    // type, 2 start bit, 3 end bit, 4 profile, 5 entropy mode.
    KwTestCommandResult nal = KwTestRunCommand({"tshark",
                                                "-r",
                                                file,
                                                "-d",
                                                "udp.port==5004,rtp",
                                                "-d",
                                                "rtp.pt==98,h264",
                                                "-Y",
                                                "h264",
                                                "-T",
                                                "fields",
                                                "-e",
                                                "rtp.seq",
                                                "-e",
                                                "h264.nal_unit_type",
                                                "-e",
                                                "h264.start.bit",
                                                "-e",
                                                "h264.end.bit",
                                                "-e",
                                                "h264.profile_idc",
                                                "-e",
                                                "h264.entropy_coding_mode_flag"});
    ASSERT_EQ(nal.status, 0) << nal.output;
    auto rows = KwTestSplitRows(nal.output);
    ASSERT_GE(rows.size(), 4u) << nal.output.substr(0, 400);
    int starts = 0, ends = 0, middles = 0, singles = 0;
    bool sawProfile = false, sawEntropy = false;
    for (const auto& row : rows) {
        // The first four columns are required; the profile and entropy columns may be absent, so
        // their presence is checked before they are read.
        ASSERT_GE(row.size(), 4u);
        // Only FU-A packets carry the start and end bits.
        if (!row[2].empty()) {
            bool start = row[2] == "1";
            bool end = row[3] == "1";
            starts += start;
            ends += end;
            // A fragment with neither bit lies inside its unit: a unit sent as three fragments
            // adds one start, one middle and one end.
            middles += !start && !end;
        } else {
            ++singles;
        }
        // Only a sequence parameter set has a profile, so on other rows this column is empty.
        if (row.size() > 4 && !row[4].empty()) {
            EXPECT_EQ(row[4], "66") << "baseline";
            sawProfile = true;
        }
        if (row.size() > 5 && !row[5].empty()) {
            EXPECT_EQ(row[5], "0") << "CAVLC";
            sawEntropy = true;
        }
    }
    EXPECT_GT(singles, 2) << "parameter sets and small slices go whole";
    EXPECT_GT(starts, 0);
    EXPECT_EQ(starts, ends) << "every fragmented unit starts and ends once";
    // The sum fits only if no packet has both bits set, since such a packet would be counted
    // twice; it also shows that tshark saw each fragment we wrote.
    EXPECT_EQ(starts + ends + middles, fragmented);
    // The checks in the loop are skipped on empty columns, so these two flags make sure that each
    // ran at least once.
    EXPECT_TRUE(sawProfile);
    EXPECT_TRUE(sawEntropy);
}

// Sends our coded pictures as the capture channel does, as RTP from a UDP socket to aPort: H.264 with its parity
// packets, or H.263 in RFC 2190 payloads.
void SendOurStream(unsigned short aPort, int aPictures, bool aH263)
{
    IVideoEncoder* encoder = nullptr;
    VideoEncoderInitParam p = h264test::StreamParams(6);
    // A failing ASSERT leaves this function only. The calling test runs on and then fails when the
    // pictures do not arrive.
    ASSERT_EQ(aH263 ? CreateH263Encoder(&encoder) : CreateH264Encoder(&encoder), 1);
    ASSERT_EQ(encoder->Init(&p, 0), 0);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Address and port go into the socket address in network byte order, hence htonl and htons.
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(aPort);
    CVideoPacketizer packetizer;
    packetizer.SetFecPercent(50);
    uint16_t sequence = 1000;
    for (int i = 0; i < aPictures; ++i) {
        uint8_t* payloads[1000] = {};
        int32_t sizes[1000] = {};
        uint8_t kind = 0;
        std::vector<uint8_t> picture = h264test::Picture(i);
        ASSERT_NE(encoder->Encode(picture.data(), payloads, sizes, &kind), 0);
        // One sender for both packetising calls: it puts the 12-byte RTP header before the payload
        // and sends each packet as its own datagram.
        auto send = [&](const VideoPacketSlot& aSlot, int aType) {
            std::vector<uint8_t> packet(12 + aSlot.nPayloadLength);
            packet[0] = 0x80;
            packet[1] = static_cast<uint8_t>(aType | (aSlot.bMarker ? 0x80 : 0));
            RtpWire::Put16(packet.data() + 2, aSlot.nSequence);
            RtpWire::Put32(packet.data() + 4, aSlot.nTimestamp);
            RtpWire::Put32(packet.data() + 8, 0x7777);
            std::memcpy(packet.data() + 12, aSlot.payload, aSlot.nPayloadLength);
            sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        };
        // 6000 units of the 90 kHz clock are one picture at 15 a second: picture 2 has timestamp
        // 13000.
        uint32_t timestamp = 1000 + 6000u * i;
        int sent = aH263 ? packetizer.PacketizeH263(payloads, sizes, timestamp, sequence, send)
                         : packetizer.PacketizeH264(payloads, sizes, timestamp, sequence, send);
        // An EXPECT and not an ASSERT, so that the socket and the encoder are still released
        // below.
        EXPECT_GT(sent, 0) << i;
    }
    close(fd);
    // Each encoder goes back to the destroy function that belongs to the call that made it.
    if (aH263)
        DestroyH263Encoder(encoder);
    else
        DestroyH264Encoder(encoder);
}

TEST(VideoPlayToolsTest, FfmpegDecodesOurH264AndH263RtpFromAnSdpFile)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    std::string dir = KwTestMakeTempDir("playsdp");
    ASSERT_FALSE(dir.empty());
    // Two pictures more than wanted, because a receiver can hold back the newest picture until it
    // sees a later one.
    constexpr int kSent = 12;
    constexpr int kWanted = 10;
    // The media text starts with the payload type that ends the SDP media line, followed by the
    // attribute lines. For H.264, packetization-mode=1 announces that FU-A fragments may come.
    struct Row
    {
        bool h263;
        const char* media;
    } rows[] = {{false, "98\na=rtpmap:98 H264/90000\na=fmtp:98 packetization-mode=1\n"},
                {true, "34\na=rtpmap:34 H263/90000\n"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.h263 ? "H.263" : "H.264");
        const std::string out = dir + (row.h263 ? "/h263.yuv" : "/h264.yuv");
        CKwTestFfmpegRtp ffmpeg;
        // The receiver has to be running before the stream is sent: UDP does not resend what
        // arrives while nobody listens.
        ASSERT_TRUE(
            ffmpeg.Start(dir, row.media, kWanted, {"-f", "rawvideo", "-pix_fmt", "yuv420p", out}, kToolPatienceMs));
        SendOurStream(ffmpeg.Port(), kSent, row.h263);
        const size_t frameBytes = kSourceWidth * kSourceHeight * 3 / 2;
        ASSERT_TRUE(KwPlatformPumpUntil(
            [&] {
                // Opened at its end, so tellg gives the size so far. The file may not exist yet,
                // which the stream test covers; the wait ends at 10 * 38016 = 380160 bytes.
                std::ifstream file(out, std::ios::binary | std::ios::ate);
                return file && file.tellg() >= static_cast<std::streamoff>(kWanted * frameBytes);
            },
            kToolPatienceMs, "ffmpeg's pictures"));
        // Stopped before the file is read, so it no longer grows under the reader.
        ffmpeg.m_process.Stop();
        std::ifstream file(out, std::ios::binary);
        std::vector<uint8_t> frames((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GE(frames.size(), frameBytes * kWanted);
        // Each picture ffmpeg gives is one of ours (the parity packets it leaves aside).
        for (int i = 0; i < kWanted; ++i) {
            // Output picture i need not be source picture i, as the receiver may have skipped
            // some, so each is scored against all 12 sources and the best match counts.
            double best = 0;
            for (int k = 0; k < kSent; ++k) {
                std::vector<uint8_t> source = h264test::Picture(k);
                best = std::max(best, h264test::Psnr(frames.data() + i * frameBytes, source.data(), h264test::kLuma));
            }
            EXPECT_GT(best, 30.0) << i;
        }
    }
}

} // namespace
} // namespace playtools
