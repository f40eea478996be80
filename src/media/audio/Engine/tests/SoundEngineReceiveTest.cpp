// Received voice through the whole engine on the manual clock, heard in the WAVE file the speaker writes: a real
// G.711 sender over loopback UDP, and the record channel's own packets through the seeded network models.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "JitterTraceModels.h"
#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "KwTestSox.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "MixingChannel.h"
#include "RecordChannel.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "SoundEngineTestKit.h"

namespace {

constexpr int kDeviceBlock = 160; // 10 ms at the speaker's 16 kHz

// The RMS of each 10 ms block.
std::vector<double> BlockLevels(const std::vector<int16_t>& aSamples)
{
    std::vector<double> levels;
    for (size_t at = 0; at + kDeviceBlock <= aSamples.size(); at += kDeviceBlock) {
        double sum = 0;
        for (size_t i = at; i < at + kDeviceBlock; ++i)
            sum += static_cast<double>(aSamples[i]) * aSamples[i];
        levels.push_back(std::sqrt(sum / kDeviceBlock));
    }
    return levels;
}

// A value of sox's "stat" report ("RMS     amplitude", "Rough   frequency") for aSeconds of aPath from aStart.
double SoxStat(const std::string& aPath, double aStart, double aSeconds, const std::string& aName)
{
    const std::string command =
        "sox '" + aPath + "' -n trim " + std::to_string(aStart) + " " + std::to_string(aSeconds) + " stat 2>&1";
    const KwTestCommandResult result = KwTestRunCommand({"sh", "-c", command});
    const size_t at = result.output.find(aName + ":");
    return result.status == 0 && at != std::string::npos ? std::atof(result.output.c_str() + at + aName.size() + 1)
                                                         : -1;
}

// A UDP socket on 127.0.0.1, port chosen by the system.
class LoopbackUdp
{
public:
    LoopbackUdp()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackUdp()
    {
        if (m_socket >= 0)
            close(m_socket);
    }
    LoopbackUdp(const LoopbackUdp&) = delete;
    LoopbackUdp& operator=(const LoopbackUdp&) = delete;
    int Port() const { return m_port; }
    // Every datagram waiting, without blocking.
    std::vector<std::vector<uint8_t>> Drain()
    {
        std::vector<std::vector<uint8_t>> datagrams;
        std::vector<uint8_t> buffer(2048);
        for (ssize_t n; (n = recv(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;)
            datagrams.emplace_back(buffer.begin(), buffer.begin() + n);
        return datagrams;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// An engine on the test devices whose speaker writes what it played to a WAVE file.
class ReceiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwreceive");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        KwSoundUseTestDevices();
        SoundEngine_SetSystemFlagsForTesting(1, 1);
        KwSoundTestDevice speaker;
        speaker.m_name = "speaker";
        speaker.m_capture = false;
        speaker.m_file = HeardPath();
        ASSERT_TRUE(KwSoundTestPlug(speaker));
    }
    void TearDown() override
    {
        if (m_engine && SoundEngine_GetInstance())
            m_engine->Destroy();
        KwSoundSetBackend(nullptr);
        KwTestRemoveTree(m_dir);
    }
    void Make(int aCodec)
    {
        m_engine = static_cast<ISoundEngine*>(GetISoundEngine());
        ASSERT_NE(m_engine, nullptr);
        ASSERT_EQ(m_engine->Initialize({&m_sink, aCodec, 1, 0}), 0);
    }
    SoundEngine* Engine() { return static_cast<SoundEngine*>(m_engine); }
    std::string HeardPath() const { return m_dir + "/heard.wav"; }
    // One period of the speaker once its worker waits, with the mixing thread caught up.
    void Play()
    {
        MixingChannel* mixing = Engine()->Mixing();
        HANDLE event = mixing->Playback()->DataEvent();
        ASSERT_TRUE(KwTestPumpUntil([&] { return KwPlatformWaiterCount(event) > 0; }, "the playback's wait"));
        const uint64_t played = mixing->BlocksPlayed();
        KwPlatformClockAdvance(10);
        ASSERT_TRUE(KwTestPumpUntil([&] { return mixing->BlocksPlayed() > played; }, "a block played"));
        mixing->Sync();
    }
    // Once the speaker's start has filled its ring and waits, with the mixes that asked for caught up: only then
    // do packets come, so none is played before its time.
    void Settle()
    {
        MixingChannel* mixing = Engine()->Mixing();
        HANDLE event = mixing->Playback()->DataEvent();
        ASSERT_TRUE(KwTestPumpUntil([&] { return KwPlatformWaiterCount(event) > 0; }, "the playback's wait"));
        mixing->Sync();
    }
    // One block of the microphone once the capture waits, coded before the next.
    void Capture()
    {
        RecordChannel* record = Engine()->Record();
        HANDLE event = record->Capture()->DataEvent();
        ASSERT_TRUE(KwTestPumpUntil([&] { return KwPlatformWaiterCount(event) > 0; }, "the capture's wait"));
        const uint64_t done = record->BlocksDone();
        KwPlatformClockAdvance(10);
        ASSERT_TRUE(KwTestPumpUntil([&] { return record->BlocksDone() > done; }, "the block coded"));
    }
    // What the speaker played, once the engine is gone and the file finished.
    std::vector<int16_t> Heard()
    {
        m_engine->Destroy();
        m_engine = nullptr;
        return SamplesOfRaw(KwTestSoxRawSamples(HeardPath()));
    }

    CKwTestClockHeld m_clock;
    std::string m_dir;
    ISoundEngine* m_engine = nullptr;
    RecordingSink m_sink;
};

struct G711Sender
{
    const char* name;
    int codec;
};

class G711SenderTest : public ReceiveFixture, public ::testing::WithParamInterface<G711Sender>
{};

// ffmpeg sends a second of a 440 Hz tone as RTP (its own sequence, timestamps and source) to a socket of the test,
// which hands each datagram to the engine every 20 ms of the manual clock: the tone comes out at its level.
TEST_P(G711SenderTest, RtpFromFfmpegOverLoopbackUdpIsHeard)
{
    KW_TEST_REQUIRE_TOOL("sox");
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const G711Sender& sender = GetParam();
    const std::string tone = m_dir + "/tone.wav";
    ASSERT_TRUE(KwTestSoxTone(tone, 8000, 1.0, 440, 0.5));
    LoopbackUdp rtp;
    LoopbackUdp rtcp;
    ASSERT_GT(rtp.Port(), 0);
    ASSERT_GT(rtcp.Port(), 0);
    const std::string url =
        "rtp://127.0.0.1:" + std::to_string(rtp.Port()) + "?rtcpport=" + std::to_string(rtcp.Port());
    ASSERT_EQ(KwTestRunCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", tone, "-c:a",
                                sender.name, "-ar", "8000", "-ac", "1", "-packetsize", "172", "-f", "rtp", url})
                  .status,
              0);
    const std::vector<std::vector<uint8_t>> packets = rtp.Drain();
    ASSERT_GE(packets.size(), 50u) << "20 ms packets";

    Make(sender.codec);
    int result = 0;
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->Start(1), SE_OK);
    ASSERT_NO_FATAL_FAILURE(Settle());
    // One packet ahead of its playing, as a network that delivers every packet in time: the first plays at once,
    // the second is there when the first ends.
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::vector<uint8_t>& packet = packets[i];
        ASSERT_EQ(packet[1] & 0x7F, sender.codec == SE_CODEC_PCMU ? 0 : 8);
        EXPECT_EQ(m_engine->ReceivePacket(1, packet.data(), static_cast<int>(packet.size())), SE_OK);
        if (i == 0)
            continue;
        Play();
        Play();
    }
    for (int i = 0; i < 20; ++i)
        Play();
    const std::vector<double> levels = BlockLevels(Heard());
    // The tone's RMS is 11585; G.711 and the rate change move it by well under 5 %.
    size_t first = levels.size();
    int toneBlocks = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (std::abs(levels[i] - 11585.0) < 580.0) {
            first = std::min(first, i);
            ++toneBlocks;
        }
    EXPECT_GE(toneBlocks, 90) << "of the 100 sent, less the two at its ends";
    ASSERT_LT(first, levels.size());
    const double start = (static_cast<double>(first) + 5) / 100;
    EXPECT_NEAR(SoxStat(HeardPath(), start, 0.8, "RMS     amplitude"), 0.3536, 0.02);
    EXPECT_NEAR(SoxStat(HeardPath(), start, 0.8, "Rough   frequency"), 440, 15);
}

INSTANTIATE_TEST_SUITE_P(Laws, G711SenderTest,
                         ::testing::Values(G711Sender{"pcm_mulaw", SE_CODEC_PCMU},
                                           G711Sender{"pcm_alaw", SE_CODEC_PCMA}),
                         [](const ::testing::TestParamInfo<G711Sender>& aInfo) {
                             return std::string(aInfo.param.name);
                         });

class NetworkModelTest : public ReceiveFixture, public ::testing::WithParamInterface<NetworkModel>
{};

constexpr int kTracePackets = 250;

// The record channel's packets of a 400 Hz tone, the head naming source 1, as a remote peer would send them
// through each network model: the speaker plays the tone with silence only where the network lost packets, and no
// later than the buffer's bound after the packets arrived.
TEST_P(NetworkModelTest, RecordedPacketsPlayWithoutGapsAndWithBoundedDelay)
{
    KW_TEST_REQUIRE_TOOL("sox");
    const NetworkModel& model = GetParam();
    KwSoundTestDevice mic;
    mic.m_name = "mic";
    mic.m_source = KwSoundTestDevice::Source::Function;
    mic.m_function = [](uint64_t aFrame, DWORD aRate) {
        return static_cast<int16_t>(8000 * std::sin(2 * M_PI * 400.0 * static_cast<double>(aFrame) / aRate));
    };
    ASSERT_TRUE(KwSoundTestPlug(mic));
    Make(SE_CODEC_PCMA);
    ASSERT_EQ(m_engine->SetDenoiseStatus(0), SE_OK);
    ASSERT_EQ(m_engine->SetAGCStatus(0), SE_OK);
    ASSERT_EQ(m_engine->SetVADStatus(0), SE_OK);
    ASSERT_EQ(m_engine->CreateRecordChannel(0x5150), SE_OK);
    ASSERT_EQ(m_engine->Start(0), SE_OK);
    while (m_sink.packets.size() < static_cast<size_t>(kTracePackets))
        ASSERT_NO_FATAL_FAILURE(Capture());
    ASSERT_EQ(m_engine->Stop(0), SE_OK);
    const std::vector<std::vector<uint8_t>> recorded = m_sink.packets;
    const NetworkTrace trace = MakeNetworkTrace(model, kTracePackets, [&](uint16_t aSequence, uint32_t, std::mt19937&) {
        std::vector<uint8_t> packet = recorded[aSequence];
        packet[12] = static_cast<uint8_t>(packet[12] | 0x10);
        return packet;
    });

    int result = 0;
    ASSERT_EQ(m_engine->CreatePlaybackChannel(&result), 1);
    ASSERT_EQ(m_engine->Start(1), SE_OK);
    ASSERT_NO_FATAL_FAILURE(Settle());
    const int calls = kTracePackets * 2 + 60;
    size_t next = 0;
    double lastArrivalMs = 0;
    for (int call = 0; call < calls; ++call) {
        const double now = call * 10.0;
        for (; next < trace.arrivals.size() && trace.arrivals[next].atMs <= now; ++next) {
            const std::vector<uint8_t>& packet = trace.arrivals[next].packet;
            EXPECT_EQ(m_engine->ReceivePacket(-1, packet.data(), static_cast<int>(packet.size())), SE_OK);
            lastArrivalMs = now;
        }
        ASSERT_NO_FATAL_FAILURE(Play());
    }
    const std::vector<double> levels = BlockLevels(Heard());
    ASSERT_GE(levels.size(), static_cast<size_t>(calls) * 9 / 10) << "a block for every period";
    size_t first = levels.size();
    size_t last = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] > 2828) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, levels.size()) << "the tone was heard";
    // The tone's RMS is 5657: below half of it a block has lost the tone.
    int quiet = 0;
    for (size_t i = first; i <= last; ++i)
        quiet += levels[i] < 2828;
    const double heardMs = 10.0 * static_cast<double>(last - first + 1);
    RecordProperty("lost_packets", trace.lost);
    RecordProperty("quiet_blocks", quiet);
    RecordProperty("heard_ms", static_cast<int>(heardMs));
    // A lost 20 ms leaves at most two blocks without the tone; late arrivals add a few.
    EXPECT_LE(quiet, 2 * trace.lost + 30) << model.name;
    // The tone lasts as long as it was sent, give or take what the buffer stretched or took out.
    EXPECT_GT(heardMs, 20.0 * kTracePackets * 0.8) << model.name;
    EXPECT_LT(heardMs, 20.0 * kTracePackets * 1.2) << model.name;
    // The last packet is heard soon after it came: the jitter buffer and the speaker's ring, no more.
    const double lastDelayMs = 10.0 * static_cast<double>(last) - lastArrivalMs;
    RecordProperty("last_packet_delay_ms", static_cast<int>(lastDelayMs));
    EXPECT_LE(lastDelayMs, 300.0) << model.name;
}

INSTANTIATE_TEST_SUITE_P(Models, NetworkModelTest, ::testing::ValuesIn(kJitterTraceModels),
                         [](const ::testing::TestParamInfo<NetworkModel>& aInfo) { return aInfo.param.name; });

} // namespace
