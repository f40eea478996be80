// The voice kit's back end: its calls into the kit, two frames joined into one packet and split again, the media
// hook's PCM and levels. The kit runs without devices; its scripted sender and the hook are driven by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KwError.h"
#include "KwGipsEngine.h"
#include "KwTestPcap.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwVoiceEngineManager.h"
#include "KwVoiceKitControl.h"
#include "KwVoipTestKit.h"
#include "QuenGIPSMediaProcess.h"

namespace {

constexpr uint32_t kUserId = 0x11223344;

class GipsEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwVoiceKitUseDevices(false);
        m_manager.SetTransport(&m_transport);
        ASSERT_EQ(0, m_manager.IVEInit(CODEC_ENGINE_GIPS, nullptr));
        m_gips = m_manager.GipsEngine();
        m_hook = CKwGipsEngine::MediaProcess();
        ASSERT_NE(nullptr, m_hook);
    }
    void TearDown() override { KwVoiceKitClearFailures(); }
    // A sending channel and one playing channel, both started.
    void StartCall()
    {
        ASSERT_EQ(0, m_manager.IVESetSSRCId(kUserId));
        m_send = m_manager.IVECreateRecordChannel();
        ASSERT_EQ(0, m_send);
        m_play = m_manager.IVECreatePlayChannel();
        ASSERT_EQ(1, m_play);
        ASSERT_EQ(0, m_manager.IVEStartSend(m_send));
        ASSERT_EQ(0, m_manager.IVEStartPlayout(m_play));
        m_transport.Taken();
    }
    // aFrames captured frames of a constant value stored in the hook, as the kit would hand them.
    void Capture(int aFrames, int16_t aValue)
    {
        std::vector<short> frame(160, aValue);
        for (int i = 0; i < aFrames; ++i)
            m_hook->process(m_send, frame.data(), 160, 16000);
    }
    static uint16_t LevelOf(int aFrames, int16_t aValue)
    {
        return static_cast<uint16_t>(0.05 * std::sqrt(double(aFrames) * 160 * aValue * aValue));
    }
    CKwVoipTestTransport m_transport;
    CKwVoiceEngineManager m_manager;
    CKwGipsEngine* m_gips = nullptr;
    CQuenGIPS_media_process* m_hook = nullptr;
    int m_send = -1;
    int m_play = -1;
};

TEST_F(GipsEngine, TwoSpeechFramesGoAsOneJoinedPacket)
{
    StartCall();
    Capture(3, 1000);
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30}));
    Capture(3, 2000);
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {32}, 31));
    std::vector<CKwVoipTestTransport::Sent> sent = m_transport.RtpOnly();
    ASSERT_EQ(1u, sent.size());
    const std::vector<uint8_t>& packet = sent[0].m_data;
    ASSERT_EQ(12u + 4 + 62, packet.size());
    EXPECT_EQ(m_send, sent[0].m_channel);
    EXPECT_EQ(0x90, packet[0]) << "X set";
    EXPECT_EQ(103, packet[1]);
    EXPECT_EQ(kUserId, KwVoipRead32(packet, 8));
    uint16_t level = static_cast<uint16_t>(LevelOf(3, 1000) + LevelOf(3, 2000));
    EXPECT_EQ(30u * 65536 + level, KwVoipRead32(packet, 12));
    EXPECT_EQ(level / 2u, sent[0].m_level);
    for (size_t i = 0; i < 62; ++i)
        ASSERT_EQ(static_cast<uint8_t>(1 + i), packet[16 + i]) << i;
    EXPECT_EQ(0, m_hook->StoredCount());
}

TEST_F(GipsEngine, SilenceThenSpeechCarriesTheSecondFramesNumbersAndPlaysOnlyTheSpeech)
{
    StartCall();
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {13, 40}));
    std::vector<CKwVoipTestTransport::Sent> sent = m_transport.RtpOnly();
    ASSERT_EQ(1u, sent.size());
    std::vector<uint8_t> packet = sent[0].m_data;
    EXPECT_EQ(13u, KwVoipRead16(packet, 12));
    // The kit numbered the silence frame n and the speech frame n + 1.
    std::vector<std::vector<uint8_t>> kit = KwVoiceKitReceived(m_play);
    ASSERT_TRUE(kit.empty());
    ASSERT_EQ(0, m_manager.IVEReceivedRTPPacket(m_play, packet.data(), static_cast<int>(packet.size())));
    kit = KwVoiceKitReceived(m_play);
    ASSERT_EQ(1u, kit.size());
    ASSERT_EQ(12u + 40, kit[0].size());
    EXPECT_EQ(0x80, kit[0][0]) << "X cleared";
    EXPECT_EQ(KwVoipRead16(packet, 2), KwVoipRead16(kit[0], 2));
    EXPECT_EQ(KwVoipRead32(packet, 4), KwVoipRead32(kit[0], 4));
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 16 + 13, packet.end()),
              std::vector<uint8_t>(kit[0].begin() + 12, kit[0].end()));
}

TEST_F(GipsEngine, AfterASilentPairSilenceSendsNothingUntilAnotherSize)
{
    StartCall();
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {13, 13}));
    EXPECT_EQ(1u, m_transport.RtpOnly().size()) << "the silent pair itself";
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {13, 13, 13, 13, 13}));
    EXPECT_TRUE(m_transport.RtpOnly().empty());
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {40, 13}));
    EXPECT_EQ(1u, m_transport.RtpOnly().size());
}

TEST_F(GipsEngine, SplitPacketsFeedTheKitWithTheCodecsFrameStep)
{
    StartCall();
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30, 32}));
    std::vector<uint8_t> packet = m_transport.RtpOnly().at(0).m_data;
    ASSERT_EQ(0, m_manager.IVEReceivedRTPPacket(m_play, packet.data(), static_cast<int>(packet.size())));
    std::vector<std::vector<uint8_t>> kit = KwVoiceKitReceived(m_play);
    ASSERT_EQ(2u, kit.size());
    EXPECT_EQ(12u + 30, kit[0].size());
    EXPECT_EQ(12u + 32, kit[1].size());
    EXPECT_EQ(static_cast<uint16_t>(KwVoipRead16(packet, 2) + 1), KwVoipRead16(kit[1], 2));
    // The second frame starts one frame of the codec later: 320 samples here, not a fixed 480.
    EXPECT_EQ(KwVoipRead32(packet, 4) + 320, KwVoipRead32(kit[1], 4));
    EXPECT_EQ(KwVoipRead32(packet, 4), KwVoipRead32(kit[0], 4));
    // Both are the kit's own frames again: it takes them.
    EXPECT_EQ(2u, KwVoiceKitStats(m_play).m_received);
}

TEST_F(GipsEngine, JoinedPacketsOutsideTheFormatAreRefused)
{
    StartCall();
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30, 32}));
    const std::vector<uint8_t> good = m_transport.RtpOnly().at(0).m_data;
    struct Row
    {
        const char* m_what;
        std::vector<uint8_t> m_packet;
    };
    auto withFirst = [&](uint16_t aFirst) {
        std::vector<uint8_t> packet = good;
        packet[12] = static_cast<uint8_t>(aFirst >> 8);
        packet[13] = static_cast<uint8_t>(aFirst);
        return packet;
    };
    std::vector<uint8_t> otherType = good;
    otherType[1] = 18;
    std::vector<uint8_t> noExtension = good;
    noExtension[0] = 0x80;
    std::vector<uint8_t> longSecond = good;
    longSecond.resize(16 + 30 + 129, 0);
    const Row rows[] = {
        {"another payload type", otherType},
        {"first length 0", withFirst(0)},
        {"no extension", noExtension},
        {"first length 129", withFirst(129)},
        {"second length 0", withFirst(62)},
        {"second longer than 128", longSecond},
        {"first past the packet", withFirst(70)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KW_ERROR_FAILURE,
                  m_manager.IVEReceivedRTPPacket(m_play, row.m_packet.data(), static_cast<int>(row.m_packet.size())))
            << row.m_what;
    }
    EXPECT_TRUE(KwVoiceKitReceived(m_play).empty());
    // Paused, nothing is fed and nothing refused.
    ASSERT_EQ(0, m_manager.IVESetPlayStatus(1));
    EXPECT_EQ(0, m_manager.IVEReceivedRTPPacket(m_play, otherType.data(), static_cast<int>(otherType.size())));
    EXPECT_EQ(0, m_manager.IVEReceivedRTPPacket(m_play, good.data(), static_cast<int>(good.size())));
    EXPECT_TRUE(KwVoiceKitReceived(m_play).empty());
}

TEST_F(GipsEngine, FramesTooLargeToJoinGoAlone)
{
    StartCall();
    // A 30-byte frame waits for its pair; a 160-byte frame cannot join it: both go alone, in order.
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30, 160, 20, 22}));
    std::vector<CKwVoipTestTransport::Sent> sent = m_transport.RtpOnly();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(12u + 30, sent[0].m_data.size());
    EXPECT_EQ(0x80, sent[0].m_data[0]);
    EXPECT_EQ(12u + 160, sent[1].m_data.size());
    EXPECT_EQ(0x80, sent[1].m_data[0]);
    EXPECT_EQ(kUserId, KwVoipRead32(sent[1].m_data, 8));
    EXPECT_EQ(12u + 4 + 42, sent[2].m_data.size()) << "joining goes on after them";
    EXPECT_EQ(static_cast<uint16_t>(KwVoipRead16(sent[0].m_data, 2) + 1), KwVoipRead16(sent[1].m_data, 2));
}

TEST_F(GipsEngine, LoudFramesGiveTheirTrueLevel)
{
    StartCall();
    // 100 frames at 3000: the sum of squares (1.44e11) is far past 32 bits.
    Capture(100, 3000);
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30, 30}));
    std::vector<CKwVoipTestTransport::Sent> sent = m_transport.RtpOnly();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(LevelOf(100, 3000), KwVoipRead16(sent[0].m_data, 14));
    EXPECT_EQ(18973, LevelOf(100, 3000));
}

TEST_F(GipsEngine, PausedSendingSendsNothingAndForgetsTheCapture)
{
    StartCall();
    Capture(5, 1000);
    ASSERT_EQ(0, m_manager.IVESetRecordStatus(1));
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30, 30}));
    EXPECT_TRUE(m_transport.RtpOnly().empty());
    EXPECT_EQ(0, m_hook->StoredCount());
    EXPECT_EQ(0, m_manager.IVEGetLevel(1)) << "paused: nothing read";
    ASSERT_EQ(0, m_manager.IVESetRecordStatus(0));
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30, 30}));
    EXPECT_EQ(1u, m_transport.RtpOnly().size());
}

TEST_F(GipsEngine, HookMixesCaptureWithPlayedFramesAsPcm)
{
    StartCall();
    std::vector<short> played(160, 300);
    std::vector<short> captured(160, 1000);
    // Wrong counts change nothing.
    m_hook->process(m_send, captured.data(), 80, 16000);
    m_hook->process(-1, played.data(), 320, 16000);
    EXPECT_EQ(0, m_hook->StoredCount());
    EXPECT_TRUE(m_transport.Taken().empty());

    m_hook->process(-1, played.data(), 160, 16000);
    m_hook->process(m_send, captured.data(), 160, 16000);
    std::vector<CKwVoipTestTransport::Sent> sent = m_transport.Taken();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(-1, sent[0].m_channel);
    ASSERT_EQ(320u, sent[0].m_data.size());
    EXPECT_EQ(1300, reinterpret_cast<const int16_t*>(sent[0].m_data.data())[0]);
    EXPECT_EQ(0u, sent[0].m_level);

    // Only playing: each played frame goes out as it is.
    ASSERT_EQ(0, m_manager.IVESetRecordStatus(1));
    m_hook->process(-1, played.data(), 160, 16000);
    sent = m_transport.Taken();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(300, reinterpret_cast<const int16_t*>(sent[0].m_data.data())[5]);

    // Neither: silence for every captured frame, and the played queue ends empty.
    ASSERT_EQ(0, m_manager.IVESetPlayStatus(1));
    m_hook->process(-1, played.data(), 160, 16000);
    m_hook->process(m_send, captured.data(), 160, 16000);
    m_hook->process(m_send, captured.data(), 160, 16000);
    sent = m_transport.Taken();
    ASSERT_EQ(2u, sent.size());
    for (const CKwVoipTestTransport::Sent& pcm : sent)
        EXPECT_EQ(std::vector<uint8_t>(320, 0), pcm.m_data);
    EXPECT_EQ(0u, m_hook->PlayedQueued());
}

TEST_F(GipsEngine, CodecAndChannelCallsAsTheKitAnswers)
{
    CKwTestLogProbe log;
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, m_manager.IVEStartSend(0));
    EXPECT_TRUE(KwVoipLogged(log, "CKwGipsEngine::StartRecord(), Error channel id not initialized"));
    VoiceCodecDesc codec{};
    codec.codecType = 18;
    // Before the channel only the current codec changes.
    ASSERT_EQ(0, m_manager.IVESetSendCodec(0, codec));
    EXPECT_EQ(2, m_gips->SilenceFrameSize());
    VoiceCodecDesc read{};
    ASSERT_EQ(0, m_manager.IVEGetRecCodec(0, &read));
    EXPECT_EQ(18, read.codecType);
    EXPECT_EQ(8000, read.frequency);
    codec.codecType = 4;
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVESetSendCodec(0, codec));
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVESetPlayCodec(1, codec));
    // The channel is made with the wide-band codec at 15000 bit/s.
    ASSERT_EQ(0, m_manager.IVECreateRecordChannel());
    ASSERT_EQ(0, m_manager.IVEGetPlayCodec(3, &read));
    EXPECT_EQ(103, read.codecType);
    EXPECT_EQ(15000, read.rate);
    EXPECT_EQ(13, m_gips->SilenceFrameSize());
    KwVoiceKitFail("GIPSVE_SetSendCodec");
    codec.codecType = 0;
    EXPECT_EQ(-1, m_manager.IVESetSendCodec(0, codec));
    // Starting fails where the kit does, and stops what it began.
    KwVoiceKitFail("GIPSVE_SetSendTransport");
    EXPECT_EQ(-1, m_manager.IVEStartSend(0));
    KwVoiceKitFail("GIPSVE_StartSend");
    EXPECT_EQ(-1, m_manager.IVEStartSend(0));
    KwVoiceKitFail("GIPSVE_StartPlayout");
    EXPECT_EQ(-1, m_manager.IVEStartPlayout(1));
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, m_manager.IVEStartPlayout(-1));
    EXPECT_EQ(0, m_manager.IVEStopPlayout(-1));
    EXPECT_TRUE(KwVoipLogged(log, "CKwGipsEngine::StopPlay, iChannel: -1"));
    KwVoiceKitFail("GIPSVE_StopSend", 2);
    EXPECT_EQ(-1, m_manager.IVEStopSend(0));
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVEDeletePlayChannel(-1));
    EXPECT_EQ(0, m_manager.IVEDeleteRecordChannel(0));
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVEDeleteRecordChannel(0)) << "no channel left";
}

TEST_F(GipsEngine, DevicesSwitchesAndVolumes)
{
    EXPECT_EQ(0, m_manager.IVESetSoundDevices(0x10001, 2));
    EXPECT_EQ(1, KwVoiceKitState().m_waveIn) << "the low 16 bits";
    KwVoiceKitFail("GIPSVE_CheckIfAudioIsAvailable");
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, m_manager.IVESetSoundDevices(0, 0));
    KwVoiceKitFail("GIPSVE_SetSoundDevices");
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVESetSoundDevices(0, 0));
    EXPECT_EQ(1, m_manager.IsAudioDeviceNormal());
    for (int flag : {0, 1}) {
        EXPECT_EQ(0, m_manager.IVESetECStatus(flag));
        EXPECT_EQ(flag != 0, KwVoiceKitState().m_ec);
        EXPECT_EQ(0, m_manager.IVESetAGCStatus(flag));
        EXPECT_EQ(flag != 0, KwVoiceKitState().m_agc);
    }
    EXPECT_EQ(1, m_manager.IVEGetECStatus());
    EXPECT_EQ(1, m_manager.IVEGetAGCStatus());
    EXPECT_EQ(1, m_manager.IVEGetVADStatus());
    KwVoiceKitFail("GIPSVE_SetVADStatus");
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVESetVADStatus(1));
    EXPECT_EQ(0, m_manager.IVESetVolume(77, 1));
    EXPECT_EQ(77, m_manager.IVEGetVolume(1));
    EXPECT_EQ(0, m_manager.IVESetVolume(99, 0));
    EXPECT_EQ(99, m_manager.IVEGetVolume(0));
    EXPECT_EQ(0, m_manager.IVEGetLevel(1)) << "not sending";
    EXPECT_EQ(0, m_manager.IVEEnablePlayRTCP(1, 1));
    EXPECT_EQ(0, m_manager.IVEEnableRecordRTCP(1, 1));
    EXPECT_EQ(0, m_manager.IVEGetNoOfMics());
    EXPECT_EQ(0, m_manager.IVEPlayPCMFile("nothing"));
}

TEST_F(GipsEngine, JoinedPacketReadByTshark)
{
    StartCall();
    Capture(2, 4000);
    ASSERT_EQ(0, KwVoiceKitScriptSend(m_send, {30, 32}));
    std::vector<uint8_t> packet = m_transport.RtpOnly().at(0).m_data;
    std::string folder = KwTestMakeTempDir("gips-tshark");
    std::string path = folder + "/joined.pcap";
    {
        KwTestPcap pcap;
        ASSERT_TRUE(pcap.Open(path));
        pcap.Add(5004, 5004, packet.data(), packet.size(), 1000);
    }
    ASSERT_TRUE(KwTestUseTool("tshark"));
    KwTestCommandResult result = KwTestRunCommand({"tshark",
                                                   "-r",
                                                   path,
                                                   "-d",
                                                   "udp.port==5004,rtp",
                                                   "-T",
                                                   "fields",
                                                   "-E",
                                                   "separator=,",
                                                   "-e",
                                                   "rtp.version",
                                                   "-e",
                                                   "rtp.ext",
                                                   "-e",
                                                   "rtp.p_type",
                                                   "-e",
                                                   "rtp.seq",
                                                   "-e",
                                                   "rtp.timestamp",
                                                   "-e",
                                                   "rtp.ssrc",
                                                   "-e",
                                                   "rtp.ext.profile"});
    ASSERT_EQ(0, result.status) << result.output;
    char expected[200];
    snprintf(expected, sizeof(expected), "2,1,103,%u,%u,0x%08x,0x%04x", KwVoipRead16(packet, 2),
             KwVoipRead32(packet, 4), kUserId, 30u);
    EXPECT_NE(std::string::npos, result.output.find(expected)) << result.output << " vs " << expected;
    KwTestRemoveTree(folder);
}

} // namespace
