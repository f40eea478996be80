// The whole road of a camera's pictures: the synthetic camera, the capture channel and its encoder, RTP over
// loopback UDP into a play channel, and the pictures it shows, compared with the ones captured; what was sent is
// read back by ffprobe, ffmpeg and tshark.
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CKwSyntheticCamera.h"
#include "KwCameraRegistry.h"
#include "KwPlatformClock.h"
#include "KwTestChild.h"
#include "KwTestFfprobe.h"
#include "KwTestFields.h"
#include "KwTestGolden.h"
#include "KwTestPcap.h"
#include "KwTestRfc2190.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestUdp.h"
#include "VDCaptureTestKit.h"
#include "VideoEngine.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"

namespace road {
namespace {

// Pictures carry their frame number drawn into them, and that number ties the two ends of the road
// together. RoadPreview files each captured picture under its number, RoadSink records and sends
// the packets, a receiving thread feeds them to the play channel, and RoadSink files what comes
// out under the same kind of number. The platform clock is set by hand, so the test decides when a
// frame falls due and then waits for its effects. The sinks are called while the test reads them,
// so their containers are reached through locked methods that return copies. Sockets come before
// the engine and go after it.
constexpr int kWidth = 352;
constexpr int kHeight = 288;
// Clock steps in the capture loop, not a promise of pictures: the driver may pass over a frame, so
// the checks ask for half, 12.
constexpr int kFrames = 24;

// A picture as 0x00RRGGBB pixels, top row first.
struct RgbPicture
{
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;

    uint32_t At(int aX, int aY) const { return m_pixels[size_t(aY) * m_width + aX]; }
    // The frame number the pattern draws along the top: 16 blocks, each w/20 wide rounded down, most significant
    // first. Read at exact twentieths, the low bits drift onto their neighbours and two frames share a number.
    int Number() const
    {
        // At 352x288 a block is 17 wide: the first bit is read at x = 2 * 17 + 8 = 42, the last at
        // 17 * 17 + 8 = 297, both in row 9, the middle of blocks and strip.
        const int block = m_width / 20;
        int number = 0;
        for (int bit = 0; bit < 16; ++bit) {
            const uint32_t p = At((2 + bit) * block + block / 2, m_height / 16 / 2);
            // Mean of the three channels against the middle of the range, so a block softened by
            // lossy coding still reads as the same bit.
            const int luma = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
            number = number << 1 | (luma > 128 ? 1 : 0);
        }
        return number;
    }
};

// Brings whatever pixel format the callback hands over to one form, as a copy of its own, so the
// result can be kept after the callback has returned.
RgbPicture ToRgb(const ZrPixmap* aPicture)
{
    RgbPicture out;
    ZrPixmap* rgb = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, aPicture->width, aPicture->height, 4);
    if (rgb == nullptr)
        return out;
    ZrPixmap_BltEz(rgb, aPicture);
    out.m_width = aPicture->width;
    out.m_height = aPicture->height;
    out.m_pixels.resize(size_t(out.m_width) * out.m_height);
    for (int y = 0; y < out.m_height; ++y) {
        // The pitch counts bytes and may be larger than width * 4, so each row is found in bytes
        // before the cast to pixels.
        const auto* source = reinterpret_cast<const uint32_t*>(rgb->data + ptrdiff_t(rgb->pitch) * y);
        // The top byte carries no colour and is cleared, so it cannot reach a later comparison.
        for (int x = 0; x < out.m_width; ++x)
            out.m_pixels[size_t(y) * out.m_width + x] = source[x] & 0xFFFFFF;
    }
    ZrPixmap_DestroyLinear(rgb);
    return out;
}

// Peak signal-to-noise ratio in decibels, higher meaning closer. The loop runs over the first
// picture's pixels, so both must have the same size.
double Psnr(const RgbPicture& aA, const RgbPicture& aB)
{
    double sum = 0;
    for (size_t i = 0; i < aA.m_pixels.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            // Shifts 0, 8 and 16 pick blue, green and red. The samples become doubles before the
            // subtraction, because an unsigned difference would wrap below zero.
            const double d = double(aA.m_pixels[i] >> shift & 0xFF) - double(aB.m_pixels[i] >> shift & 0xFF);
            sum += d * d;
        }
    const double mse = sum / (aA.m_pixels.size() * 3.0);
    // Identical pictures have no error to divide by and get 99. A mean squared error of 100 gives
    // 10 * log10(650.25), about 28.1 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Sends the capture channel's packets over loopback UDP and keeps each picture the play channel shows.
class RoadSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t* aData, int aLength, int) override
    {
        // The lock spans both the record and the send, so m_sent holds the packets in the order
        // they went out; ElementaryStream and the sequence number check rely on that.
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.emplace_back(aData, aData + aLength);
        sendto(m_socket, aData, size_t(aLength), 0, reinterpret_cast<const sockaddr*>(&m_to), sizeof(m_to));
    }
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int, ZrPixmap* aPicture, float, uint32_t) override
    {
        // Converted before the lock is taken, so ShownCount and the other readers are not held up
        // by the blit.
        RgbPicture shown = ToRgb(aPicture);
        std::lock_guard<std::mutex> guard(m_lock);
        // std::move is only a cast here, so Number() still reads the full picture. A number shown
        // twice replaces its entry, which makes the map's size a count of distinct pictures.
        m_shown[shown.Number()] = std::move(shown);
    }
    size_t ShownCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_shown.size();
    }
    std::map<int, RgbPicture> Shown()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_shown;
    }
    std::vector<std::vector<uint8_t>> Sent()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }

    // Filled in by the fixture's SetUp before the engine gets this sink; the send callback reads
    // both without setting them up itself.
    int m_socket = -1;
    sockaddr_in m_to{};

private:
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_sent;
    std::map<int, RgbPicture> m_shown;
};

class RoadPreview : public ZrCaptureDataSink
{
public:
    void OnCapturePicForLocalDisplay(int, ZrPixmap* aPicture) override
    {
        RgbPicture captured = ToRgb(aPicture);
        std::lock_guard<std::mutex> guard(m_lock);
        // The list keeps repeats, which the map below would swallow; Count() and the ordering
        // check need them.
        m_order.push_back(captured.Number());
        m_captured[captured.Number()] = std::move(captured);
    }
    std::map<int, RgbPicture> Captured()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_captured;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_order.size();
    }
    // The frame numbers in the order the pictures came.
    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_order;
    }

private:
    std::mutex m_lock;
    std::map<int, RgbPicture> m_captured;
    std::vector<int> m_order;
};

// The coded stream in the RTP packets: H.264 NAL units with start codes (parity packets left out), or the H.263
// bits of the RFC 2190 payloads.
std::vector<uint8_t> ElementaryStream(const std::vector<std::vector<uint8_t>>& aPackets, int aCodec)
{
    std::vector<uint8_t> out;
    KwTestH263Stream h263;
    for (const std::vector<uint8_t>& packet : aPackets) {
        // Twelve bytes of fixed RTP header and two of payload are the least worth parsing.
        if (packet.size() < 14)
            continue;
        // The low four bits of the first byte count the CSRC entries of four bytes each: 0x80
        // gives a header of 12 bytes, 0x82 one of 20.
        const size_t header = 12 + 4 * size_t(packet[0] & 0x0F);
        const uint8_t* payload = packet.data() + header;
        const size_t size = packet.size() - header;
        if (aCodec == 1) {
            // RFC 2190 payloads may begin or end inside a byte, so they are joined bit by bit in
            // the helper rather than appended.
            h263.AddPayload(payload, int(size));
            continue;
        }
        const int type = payload[0] & 0x1F;
        static const uint8_t kStart[] = {0, 0, 0, 1};
        // Types 1 to 23 are whole NAL units and need just a start code. Type 28 is a fragment
        // (FU-A), and other types are dropped.
        if (type >= 1 && type <= 23) {
            out.insert(out.end(), kStart, kStart + 4);
            out.insert(out.end(), payload, payload + size);
        } else if (type == 28 && size > 2) {
            // The top bit of the second byte marks a unit's first fragment. Later ones add neither
            // start code nor header, so fragments must come in sending order.
            if (payload[1] & 0x80) {
                out.insert(out.end(), kStart, kStart + 4);
                // The unit's own header is rebuilt from the upper bits of one byte and the type in
                // the other: 0x7C and 0x85 give 0x60 | 0x05 = 0x65, an IDR slice.
                out.push_back(uint8_t((payload[0] & 0xE0) | (payload[1] & 0x1F)));
            }
            out.insert(out.end(), payload + 2, payload + size);
        }
    }
    return aCodec == 1 ? h263.Bytes() : out;
}

// One run of the road. m_codec is 0 for H.264 and 1 for H.263; m_ffmpegFormat serves both as file
// extension and as the format named to ffmpeg; m_name becomes part of the test's name, where
// GoogleTest takes letters, digits and underscores.
struct RoadCase
{
    const char* m_name;
    KwCameraPixel m_pixel;
    int m_codec;
    const char* m_ffmpegFormat;
    const char* m_codecName;
};

class VideoCaptureRoadTest : public ::testing::TestWithParam<RoadCase>
{
protected:
    void SetUp() override
    {
        KwPlatformClockSetManual(true);
        m_dir = KwTestMakeTempDir("kwroad");
        m_receiver = KwTestBindLoopbackUdp(0);
        ASSERT_GE(m_receiver, 0);
        // The sink sends to wherever the receiver was bound, so the address is read back from the
        // socket.
        socklen_t length = sizeof(m_sink.m_to);
        getsockname(m_receiver, reinterpret_cast<sockaddr*>(&m_sink.m_to), &length);
        m_sink.m_socket = socket(AF_INET, SOCK_DGRAM, 0);
    }
    void TearDown() override
    {
        // The receiving thread calls into the engine, so it is stopped and joined before the
        // engine is destroyed.
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_engine != nullptr) {
            m_engine->SetCaptureDataSink(-1, nullptr);
            while (m_engine->Destroy() > 0) {
            }
        }
        KwCameraUnplugAll();
        // Closed after the engine is gone, since the sink sends through its socket for as long as
        // the engine hands it packets.
        close(m_receiver);
        close(m_sink.m_socket);
        KwPlatformClockSetManual(false);
        KwTestRemoveTree(m_dir);
    }
    void Receive(int aChannel)
    {
        m_thread = std::thread([this, aChannel] {
            std::vector<uint8_t> buffer(4096);
            while (!m_quit) {
                // The 10 ms limit lets the loop look at m_quit again when no packet comes; without
                // it the join in TearDown could hang.
                pollfd wait{m_receiver, POLLIN, 0};
                if (poll(&wait, 1, 10) <= 0)
                    continue;
                const ssize_t n = recv(m_receiver, buffer.data(), buffer.size(), 0);
                if (n > 0)
                    m_engine->ReceiveData(aChannel, buffer.data(), int(n));
            }
        });
    }

    std::string m_dir;
    int m_receiver = -1;
    RoadSink m_sink;
    RoadPreview m_preview;
    VideoEngine* m_engine = nullptr;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

TEST_P(VideoCaptureRoadTest, CapturedPicturesArriveCodedSentAndShown)
{
    const RoadCase& c = GetParam();
    KwPacedCameraSetup setup;
    setup.m_identity.m_friendlyName = "Road";
    setup.m_identity.m_displayName = VDUsbDisplay(825);
    // The period is in units of 100 ns: 666666 is 66.67 ms, 15 pictures a second.
    setup.m_formats = {{c.m_pixel, kWidth, kHeight, 666666}};
    const auto camera = std::make_shared<CKwSyntheticCamera>(setup);
    // Plugged in before Initialize, which is when the engine lists its cameras; no arrival is
    // announced.
    KwCameraPlug(camera, false);
    m_engine = new VideoEngine();
    ASSERT_EQ(VE_OK, m_engine->Initialize(&m_sink));
    int capture = -1;
    ASSERT_EQ(VE_OK, m_engine->CreateCaptureChannel(&capture, 0x4B570001));
    ASSERT_EQ(VE_OK, m_engine->SetCaptureDevice(capture, 0));
    VIDEO_PARAMETER_SETTING p{};
    p.codec = c.m_codec;
    p.width = kWidth;
    p.height = kHeight;
    p.fps = 15;
    p.keyFrameInterval = 300;
    p.refeFrame = 1;
    p.bitrate = 768000;
    p.iFramePeriod = 1;
    ASSERT_EQ(VE_OK, m_engine->SetCaptureParameter(capture, 0x4B570001, &p));
    ASSERT_EQ(VE_OK, m_engine->SetCaptureDataSink(capture, &m_preview));
    int code = 0;
    const int play = m_engine->CreatePlayChannel(&code);
    ASSERT_EQ(VE_OK, code);
    // The play side runs before the capture channel starts, so the opening packets, on which later
    // pictures build, find a channel to decode them.
    ASSERT_EQ(VE_OK, m_engine->Start(play));
    Receive(play);
    ASSERT_EQ(VE_OK, m_engine->Start(capture));

    // A camera period a step: 67 ms against 66.67, so exactly one frame falls due at each of the first 200 steps.
    // Each frame is delivered, and one the driver passes on is coded and sent, before the clock moves again; on a
    // loaded machine the road only takes longer.
    const auto waitFor = [](const std::function<bool()>& aDone) {
        return KwTestWaitWhileProgressing(
            aDone, [] { return 0LL; }, 30000);
    };
    ASSERT_TRUE(waitFor([&] { return camera->Delivered() > 0; }));
    for (int frame = 0; frame < kFrames; ++frame) {
        // The three counts are taken before the clock moves; taken after, a quick delivery would
        // already be included and the wait would look for one more.
        const uint64_t delivered = camera->Delivered();
        const size_t captured = m_preview.Count();
        const size_t sent = m_sink.Sent().size();
        // The surplus of a third of a millisecond a step adds up to 8 ms over 24 steps, well short
        // of a camera period.
        KwPlatformClockAdvance(67);
        ASSERT_TRUE(waitFor([&] { return camera->Delivered() > delivered; })) << frame;
        if (m_preview.Count() > captured)
            ASSERT_TRUE(waitFor([&] { return m_sink.Sent().size() > sent; })) << frame;
    }
    // The play side shows what came, a display tick at a time, for as long as pictures keep coming out. The newest
    // one stays behind until the next one's first packet; the ticks let the camera deliver a few more, which are
    // shown or not.
    const size_t expected = m_preview.Count() - 1;
    KwTestWaitWhileProgressing(
        [&] {
            KwPlatformClockAdvance(30);
            // Moving the clock takes no real time, so the threads that receive and decode are
            // given some here.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return m_sink.ShownCount() >= expected;
        },
        [&] { return static_cast<long long>(m_sink.ShownCount()); }, 10000);
    const std::vector<int> order = m_preview.Order();
    // is_sorted lets equal neighbours pass and adjacent_find rules them out: 3, 4, 4 passes the
    // first and fails the second.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) &&
                std::adjacent_find(order.begin(), order.end()) == order.end())
        << "captured frame numbers out of order or repeated";
    const std::map<int, RgbPicture> captured = m_preview.Captured();
    const std::map<int, RgbPicture> shown = m_sink.Shown();
    ASSERT_GE(captured.size(), size_t(kFrames / 2));
    EXPECT_GE(shown.size(), expected);
    ASSERT_FALSE(shown.empty());
    double worst = 99;
    for (const auto& [number, picture] : shown) {
        // Matched by the drawn number, not by position, so a picture lost on the way does not
        // shift the comparison of those after it.
        auto at = captured.find(number);
        ASSERT_NE(captured.end(), at) << "shown picture " << number << " was never captured";
        ASSERT_EQ(kWidth, picture.m_width);
        worst = std::min(worst, Psnr(at->second, picture));
    }
    // 28 dB is a mean squared error of about 103, roughly ten levels out of 255 per sample.
    EXPECT_GT(worst, 28.0) << c.m_name;
    RecordProperty("worst_psnr_db", std::to_string(worst));
    // Upright and in its colours: the red patch is at the top left.
    const RgbPicture& last = shown.rbegin()->second;
    const uint32_t red = last.At(kWidth / 4, kHeight / 4);
    EXPECT_GT(int(red >> 16 & 0xFF), 180) << std::hex << red;
    EXPECT_LT(int(red >> 8 & 0xFF), 80) << std::hex << red;
    EXPECT_LT(int(red & 0xFF), 80) << std::hex << red;

    // What a user sees of it, and what outside tools read of the stream.
    const std::vector<uint8_t> stream = ElementaryStream(m_sink.Sent(), c.m_codec);
    const std::string es = m_dir + "/sent." + c.m_ffmpegFormat;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a tool reads it.
    std::ofstream(es, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    // Without the tools the test ends here with the picture checks already made.
    if (!KwTestUseTool("ffmpeg") || !KwTestUseTool("ffprobe"))
        return;
    const std::string rgb = m_dir + "/shown.rgb";
    {
        std::ofstream out(rgb, std::ios::binary);
        for (uint32_t pixel : last.m_pixels) {
            const char bytes[3] = {char(pixel >> 16), char(pixel >> 8), char(pixel)};
            out.write(bytes, 3);
        }
    }
    // Written outside m_dir, which TearDown removes, so the picture remains to be looked at.
    const std::string png = KwTestPictureDir() + "/capture-road-" + c.m_name + ".png";
    EXPECT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                                   std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i", rgb, png})
                     .status);
    std::map<std::string, std::string> probe =
        KwTestFfprobe({"-f", c.m_ffmpegFormat, "-show_entries", "stream=codec_name,width,height", es});
    EXPECT_EQ(c.m_codecName, probe["streams.stream.0.codec_name"]);
    EXPECT_EQ(std::to_string(kWidth), probe["streams.stream.0.width"]);
    EXPECT_EQ(std::to_string(kHeight), probe["streams.stream.0.height"]);
    const std::string decoded = m_dir + "/decoded.yuv";
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-y", "-f", c.m_ffmpegFormat, "-i", es, "-f", "rawvideo",
                                   "-pix_fmt", "yuv420p", decoded})
                     .status);
    const size_t bytes = KwTestReadFile(decoded).size();
    // Planar 4:2:0 takes one and a half bytes a pixel: 352 * 288 * 3 / 2 = 152064. A remainder
    // would mean pictures of another size or a cut one.
    const size_t pictureBytes = size_t(kWidth) * kHeight * 3 / 2;
    EXPECT_EQ(0u, bytes % pictureBytes);
    EXPECT_GE(bytes / pictureBytes, size_t(kFrames / 2));

    // The RTP headers as an outside dissector reads them: one sequence, the channel's SSRC, the 90 kHz clock at 15
    // pictures a second, the marker on each picture's last packet.
    if (!KwTestUseTool("tshark"))
        return;
    const std::vector<std::vector<uint8_t>> sentPackets = m_sink.Sent();
    const std::string pcapFile = m_dir + "/sent.pcap";
    {
        KwTestPcap pcap;
        ASSERT_TRUE(pcap.Open(pcapFile));
        // Made-up capture times a millisecond apart, in microseconds; the checks read RTP fields
        // and not these.
        uint64_t clock = 1700000000ull * 1000000;
        for (const std::vector<uint8_t>& packet : sentPackets)
            pcap.Add(5004, 5004, packet.data(), packet.size(), clock += 1000);
        pcap.Close();
    }
    KwTestCommandResult fields =
        KwTestRunCommand({"tshark", "-r", pcapFile, "-d", "udp.port==5004,rtp", "-T", "fields", "-e", "rtp.seq", "-e",
                          "rtp.timestamp", "-e", "rtp.ssrc", "-e", "rtp.marker", "-e", "rtp.p_type"});
    ASSERT_EQ(0, fields.status);
    const std::vector<std::vector<std::string>> rows = KwTestSplitRows(fields.output);
    ASSERT_EQ(sentPackets.size(), rows.size());
    // 34 is the static RTP payload type of H.263; 98 lies in the dynamic range.
    const std::string payloadType = c.m_codec == 0 ? "98" : "34";
    std::map<long long, int> markers;
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(5u, rows[i].size()) << i;
        // Numbering starts at 1000, rises by one a packet and wraps after 65535.
        EXPECT_EQ(std::to_string((1000 + i) % 65536), rows[i][0]) << i;
        EXPECT_EQ("0x4b570001", rows[i][2]) << i;
        EXPECT_EQ(payloadType, rows[i][4]) << i;
        const long long stamp = std::stoll(rows[i][1]);
        if (i == 0)
            EXPECT_EQ(1000, stamp);
        // Adding zero still creates the entry, so a picture whose packets all lack the marker is
        // counted as 0 and fails below.
        markers[stamp] += rows[i][3] == "1" ? 1 : 0;
        // 90000 / 15 = 6000 ticks a picture. Packets of one picture differ by 0, and a passed-over
        // frame leaves 12000, still a multiple.
        if (i > 0)
            EXPECT_EQ(0, (stamp - std::stoll(rows[i - 1][1])) % 6000) << i;
    }
    for (const auto& [stamp, count] : markers)
        EXPECT_EQ(1, count) << stamp;
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoCaptureRoadTest,
                         ::testing::Values(RoadCase{"Rgb24H264", KwCameraPixel::Rgb24, 0, "h264", "h264"},
                                           RoadCase{"Yuy2H263", KwCameraPixel::Yuy2, 1, "h263", "h263"}),
                         [](const ::testing::TestParamInfo<RoadCase>& aInfo) {
                             return std::string(aInfo.param.m_name);
                         });

} // namespace
} // namespace road
