// Two kwcomphost processes with the video component meet on the loopback conference server with the real video
// engine: the host's synthetic camera starts when the guest views its channel, and the guest's play window shows
// the camera's pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AVCallKit.h"
#include "KwCameraFormat.h"
#include "KwCameraPattern.h"
#include "KwTestCapture.h"
#include "KwTestChild.h"
#include "KwTestFfmpegRtp.h"
#include "KwTestPcap.h"
#include "KwTestTapFile.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

using namespace avcall;

// The size the camera channel captures at by default.
constexpr int kCaptureWidth = 320;
constexpr int kCaptureHeight = 240;

// An RGB picture, top row first.
struct CPicture
{
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_rgb;
};

bool ReadPpm(const std::string& aFile, CPicture& aPicture)
{
    std::ifstream in(aFile, std::ios::binary);
    std::string magic;
    int depth = 0;
    in >> magic >> aPicture.m_width >> aPicture.m_height >> depth;
    in.get();
    if (!in || magic != "P6" || depth != 255 || aPicture.m_width <= 0 || aPicture.m_height <= 0) {
        return false;
    }
    aPicture.m_rgb.resize(static_cast<size_t>(aPicture.m_width) * aPicture.m_height * 3);
    in.read(reinterpret_cast<char*>(aPicture.m_rgb.data()), static_cast<std::streamsize>(aPicture.m_rgb.size()));
    return static_cast<bool>(in);
}

// The camera's frame number as the picture carries it.
int PatternNumber(const CPicture& aPicture)
{
    // As a bottom-up BGR bitmap.
    const int stride = KwCameraRowBytes(KwCameraPixel::Rgb24, aPicture.m_width);
    std::vector<uint8_t> bgr(static_cast<size_t>(stride) * aPicture.m_height);
    for (int y = 0; y < aPicture.m_height; ++y) {
        const uint8_t* from = &aPicture.m_rgb[static_cast<size_t>(y) * aPicture.m_width * 3];
        uint8_t* to = &bgr[static_cast<size_t>(aPicture.m_height - 1 - y) * stride];
        for (int x = 0; x < aPicture.m_width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    KwCameraFrame frame;
    frame.m_format = {KwCameraPixel::Rgb24, aPicture.m_width, aPicture.m_height, 666666};
    frame.m_data = bgr.data();
    frame.m_size = bgr.size();
    frame.m_stride = stride;
    return KwCameraPatternNumber(frame);
}

// PSNR of the shown picture against the camera's frame of that number, scaled to the window as the view does.
double PatternPsnr(const CPicture& aPicture, int aNumber)
{
    double squares = 0;
    for (int y = 0; y < aPicture.m_height; ++y) {
        for (int x = 0; x < aPicture.m_width; ++x) {
            const KwCameraRgb want =
                KwCameraPatternPixel(static_cast<uint64_t>(aNumber), x * kCaptureWidth / aPicture.m_width,
                                     y * kCaptureHeight / aPicture.m_height, kCaptureWidth, kCaptureHeight);
            const uint8_t* got = &aPicture.m_rgb[(static_cast<size_t>(y) * aPicture.m_width + x) * 3];
            for (const auto& [a, b] : {std::pair{got[0], want.m_r}, {got[1], want.m_g}, {got[2], want.m_b}}) {
                squares += (static_cast<double>(a) - b) * (static_cast<double>(a) - b);
            }
        }
    }
    const double mse = squares / (static_cast<double>(aPicture.m_rgb.size()));
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class AVVideoCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwav-video");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        std::string said;
        m_port = KwTestStartConfServer(m_server, {"--video-tap", m_folder + "/video.tap"}, &said);
        ASSERT_FALSE(m_port.empty()) << said;
    }
    void TearDown() override
    {
        for (CHostEnd* end : {&m_host, &m_guest}) {
            if (end->m_process.IsRunning()) {
                end->m_process.Finish();
            }
        }
        m_server.Finish();
        KwTestRemoveTree(m_folder);
    }

    void StartHost(CHostEnd& aEnd, const std::string& aName, int aUser, const std::vector<std::string>& aMore)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwcomphost"),
                                         "--library",
                                         KwTestBuildProgram("libkwav.so"),
                                         "--session",
                                         "0x20",
                                         "--component",
                                         "5",
                                         "--size",
                                         "352x288",
                                         "--popup",
                                         "--roles",
                                         "--controller",
                                         "127.0.0.1:" + m_port,
                                         "--conf",
                                         "video-meeting",
                                         "--user",
                                         std::to_string(aUser),
                                         "--name",
                                         aName,
                                         "--settings",
                                         m_folder + "/" + aName + "-quenav.ini"};
        args.insert(args.end(), aMore.begin(), aMore.end());
        ASSERT_TRUE(aEnd.m_process.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT |
                                                   CKwTestProcess::INHERIT_ERROR));
        ASSERT_TRUE(aEnd.UntilPrefix("READY ")) << aName;
        EXPECT_EQ(0, Field(aEnd.m_lines.back(), "result"));
    }

    // The host with the camera and the guest, who views its channel and looks at the play window until it shows
    // the camera's pattern (or twelve looks passed); the channel id is kept.
    void ViewAndLook()
    {
        StartHost(m_host, "host", 1, {"--host", "--camera", "Synthetic Cam"});
        EXPECT_EQ(1, Field(m_host.m_lines.back(), "state")) << "the host has a camera";
        StartHost(m_guest, "guest", 2, {});
        EXPECT_EQ(0, Field(m_guest.m_lines.back(), "state")) << "the guest has none";
        ASSERT_TRUE(m_guest.Until([](const std::string& aLine) { return aLine.rfind("CAMERA kind=0 ", 0) == 0; }));
        const std::string camera = m_guest.m_lines.back();
        m_channel = static_cast<uint32_t>(Field(camera, "channel"));
        m_guest.m_process.WriteLine("view " + std::to_string(Field(camera, "owner")) + " " + std::to_string(m_channel));
        ASSERT_TRUE(m_guest.UntilPrefix("DONE view"));
        // The play window is black until the first pictures are decoded; each look is one snapshot.
        const std::string file = m_folder + "/shown.ppm";
        for (int look = 0; look < 12 && m_psnr < 24; ++look) {
            m_guest.m_process.WriteLine("snap " + file + " ~3");
            ASSERT_TRUE(m_guest.Until([](const std::string& aLine) {
                return aLine.rfind("DONE snap", 0) == 0 || aLine.rfind("FAILED snap", 0) == 0;
            }));
            // The play window takes its place once the panel arranges it.
            if (m_guest.m_lines.back().rfind("DONE", 0) == 0) {
                ASSERT_TRUE(ReadPpm(file, m_shown));
                m_number = PatternNumber(m_shown);
                m_psnr = m_number > 0 ? PatternPsnr(m_shown, m_number) : 0;
            }
            if (m_psnr < 24) {
                // Until the next second of the guest's.
                ASSERT_TRUE(m_guest.UntilPrefix("TICK "));
            }
        }
    }
    void Leave()
    {
        for (CHostEnd* end : {&m_guest, &m_host}) {
            end->m_process.WriteLine("quit");
            EXPECT_TRUE(end->UntilPrefix("LEFT"));
        }
    }

    std::string m_folder;
    std::string m_port;
    CKwTestProcess m_server;
    CHostEnd m_host;
    CHostEnd m_guest;
    uint32_t m_channel = 0;
    CPicture m_shown;
    int m_number = -1;
    double m_psnr = 0;
};

TEST_F(AVVideoCall, TheGuestSeesTheHostsCameraOnceItViewsIt)
{
    ViewAndLook();
    EXPECT_GT(m_number, 0) << "the camera's frame number is read from the shown picture";
    EXPECT_GE(m_psnr, 24) << "the shown picture is the camera's, upright, at " << m_shown.m_width << "x"
                          << m_shown.m_height;
    Leave();
}

// What the server relays to the guest, as tshark captured it: RTP packets (behind the unit's type byte 14) whose
// synchronisation source is the camera's channel id.
TEST_F(AVVideoCall, TheRelayedPacketsCarryTheChannelIdAsTheirSource)
{
    KW_TEST_REQUIRE_TOOL("tshark");
    CKwTestCapture capture;
    std::string why = capture.Start(m_folder, "tcp port " + m_port);
    if (why.empty()) {
        why = capture.WaitCapturing();
    }
    if (!why.empty()) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "no capture: " << why;
        }
        GTEST_SKIP() << "no capture: " << why;
    }
    ViewAndLook();
    ASSERT_GE(m_psnr, 24);
    // Two seconds more of pictures.
    for (int tick = 0; tick < 2; ++tick) {
        ASSERT_TRUE(m_guest.UntilPrefix("TICK "));
    }
    Leave();
    ASSERT_TRUE(capture.Stop());
    size_t ours = 0;
    for (const KwTestTcpFlow& flow : capture.TcpFlows()) {
        if (flow.srcPort != std::stoi(m_port)) {
            continue;
        }
        const std::string source = {static_cast<char>(m_channel >> 24), static_cast<char>(m_channel >> 16),
                                    static_cast<char>(m_channel >> 8), static_cast<char>(m_channel)};
        // The source sits at bytes 8 to 11 of the packet, which follows the type byte.
        for (size_t at = flow.bytes.find(source); at != std::string::npos; at = flow.bytes.find(source, at + 1)) {
            if (at >= 9 && flow.bytes[at - 9] == 14 && (static_cast<uint8_t>(flow.bytes[at - 8]) & 0xC0) == 0x80) {
                ++ours;
            }
        }
    }
    EXPECT_GE(ours, 10u) << "packets of channel " << m_channel << " on the wire";
}

// The camera's packets the server relayed, mirrored to UDP as they came: tshark reads the channel id as the source
// of every one, and ffmpeg decodes 25 pictures of the camera's pattern from them.
TEST_F(AVVideoCall, TheRelayedVideoMirroredToUdpDecodesInFfmpeg)
{
    ASSERT_TRUE(KwTestUseTool("ffmpeg"));
    ASSERT_TRUE(KwTestUseTool("tshark"));
    constexpr int kPictures = 25;
    const std::string tap = m_folder + "/video.tap";
    // A picture ends at the packet with the marker bit.
    auto pictures = [](const std::vector<std::vector<uint8_t>>& aPackets) {
        return std::count_if(aPackets.begin(), aPackets.end(),
                             [](const std::vector<uint8_t>& p) { return p.size() > 12 && (p[1] & 0x80) != 0; });
    };
    ViewAndLook();
    ASSERT_GE(m_psnr, 24);
    while (pictures(KwTestReadTapFile(tap)) < kPictures + 2) {
        ASSERT_TRUE(m_guest.UntilPrefix("TICK ")) << pictures(KwTestReadTapFile(tap)) << " pictures relayed";
    }
    Leave();
    const std::vector<std::vector<uint8_t>> packets = KwTestReadTapFile(tap);
    ASSERT_FALSE(packets.empty());

    const std::string pcap = m_folder + "/video.pcap";
    {
        KwTestPcap out;
        ASSERT_TRUE(out.Open(pcap));
        uint64_t at = 0;
        for (const std::vector<uint8_t>& packet : packets) {
            out.Add(40000, 5004, packet.data(), packet.size(), at += 1000);
        }
    }
    KwTestCommandResult sources =
        KwTestRunCommand({"tshark", "-r", pcap, "-d", "udp.port==5004,rtp", "-T", "fields", "-e", "rtp.ssrc"});
    ASSERT_EQ(0, sources.status) << sources.output;
    std::istringstream lines(sources.output);
    size_t read = 0;
    for (std::string line; std::getline(lines, line); ++read) {
        ASSERT_EQ(m_channel, std::stoul(line, nullptr, 16)) << "packet " << read;
    }
    EXPECT_EQ(packets.size(), read);

    const int type = packets.front()[1] & 0x7F;
    ASSERT_TRUE(type == 98 || type == 34) << type;
    const std::string media =
        type == 98 ? "98\na=rtpmap:98 H264/90000\na=fmtp:98 packetization-mode=1\n" : "34\na=rtpmap:34 H263/90000\n";
    const std::string folder = m_folder + "/decoded";
    std::filesystem::create_directory(folder);
    auto decoded = [&] {
        return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    };
    CKwTestFfmpegRtp ffmpeg;
    ASSERT_TRUE(ffmpeg.Start(m_folder, media, kPictures, {"-f", "image2", folder + "/%03d.ppm"}, 30000));
    // A few pictures ahead of what ffmpeg decoded, so that its socket never overflows.
    long sent = 0;
    for (const std::vector<uint8_t>& packet : packets) {
        ffmpeg.Send(packet.data(), packet.size());
        if (packet.size() > 12 && (packet[1] & 0x80) != 0 && ++sent % 4 == 0) {
            KwPlatformPumpUntil([&] { return decoded() >= sent - 4 || !ffmpeg.m_process.IsRunning(); }, 30000);
        }
    }
    ASSERT_TRUE(ffmpeg.m_process.Wait(30000)) << decoded() << " pictures decoded";
    EXPECT_EQ(0, ffmpeg.m_process.ExitCode());
    std::ifstream log(m_folder + "/ffmpeg.log");
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ("", said) << "ffmpeg decodes without errors";
    ASSERT_EQ(kPictures, decoded());
    int previous = 0;
    for (int i = 1; i <= kPictures; ++i) {
        CPicture picture;
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.ppm", i);
        ASSERT_TRUE(ReadPpm(folder + name, picture)) << name;
        const int number = PatternNumber(picture);
        EXPECT_GT(number, previous) << "picture " << i << " is a later frame of the camera's";
        EXPECT_GE(PatternPsnr(picture, number), 24)
            << "picture " << i << " at " << picture.m_width << "x" << picture.m_height;
        previous = number;
    }
}

} // namespace
