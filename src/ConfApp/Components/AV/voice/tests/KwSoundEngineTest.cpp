// The audio engine's back end over the real engine, loaded by the toolkit with no sound devices: what reaches the
// transport, the pause matrix of the PCM blocks, settings, the PCM file and the host window's notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "DravoToolkit.h"
#include "ISoundEngine.h"
#include "KwError.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformProfile.h"
#include "KwSoundBackend.h"
#include "KwSoundEngine.h"
#include "KwSoundMixerModel.h"
#include "KwSoundTestDevices.h"
#include "KwTestTempDir.h"
#include "KwVoiceEngineManager.h"
#include "KwVoiceReceiveStats.h"
#include "KwVoipTestKit.h"

namespace {

// Runs during static initialisation, before main and so before a test can touch the sound layer.
// The last argument of setenv replaces a value inherited from the shell. setenv answers 0 on
// success, and SetUp asserts the result.
const bool g_noDevices = setenv("KW_SOUND_BACKEND", "none", 1) == 0;

// gtest builds a new fixture object for each test, so the manager and the transport start fresh
// every time. Environment variables and the sound back end belong to the process and outlive a
// test, so whatever changes them has to put them back. The transport is declared before the
// manager and is therefore destroyed after it, which keeps the pointer given to SetTransport valid
// for the manager's whole life.
class VoipSoundEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_noDevices);
        m_folder = KwTestMakeTempDir("voip-sound");
        m_settings = m_folder + "/quenav.ini";
        // Has to be set before Init, because the engine reads its settings while it initialises.
        // The file does not exist yet; a test that needs a setting writes it first.
        setenv("KW_QUENAV_INI", m_settings.c_str(), 1);
        m_manager.SetTransport(&m_transport);
    }
    void TearDown() override
    {
        // The engine ends while its settings path and folder still exist. Some tests have already
        // terminated the manager by now, so this may be a second call and its result is not
        // checked.
        m_manager.IVETerminate();
        unsetenv("KW_QUENAV_INI");
        KwTestRemoveTree(m_folder);
    }
    // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. A test
    // may call it again on the running manager to have the settings read anew.
    CKwSoundEngine& Init(void* aWindow = nullptr)
    {
        EXPECT_EQ(0, m_manager.IVEInit(CODEC_ENGINE_VXWC, aWindow));
        return *m_manager.SoundEngine();
    }
    // A play channel playing: the engine plays only with a playback device.
    void StartPlaying(int& aChannel)
    {
        // The test back end and its speaker have to be in place before Init. This function returns
        // void so that ASSERT can be used, but a failed ASSERT leaves only this function; callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        KwSoundUseTestDevices();
        KwSoundTestDevice speaker;
        speaker.m_name = "speaker";
        speaker.m_capture = false;
        ASSERT_TRUE(KwSoundTestPlug(speaker));
        Init();
        aChannel = m_manager.IVECreatePlayChannel();
        ASSERT_GT(aChannel, 0);
        ASSERT_EQ(0, m_manager.IVEStartPlayout(aChannel));
        // In both status calls 1 means paused and 0 means running.
        ASSERT_EQ(0, m_manager.IVESetPlayStatus(0));
    }
    // The toolkit's own engine beneath the manager. Reading it directly shows that a setting got
    // through and was not merely remembered on the way.
    static ISoundEngine* Engine() { return static_cast<ISoundEngine*>(GetDravoToolkit()->GetEngine(0)); }
    // The default of 160 samples of 16 bits makes the 320 bytes that the tests expect in each PCM
    // block sent.
    static std::vector<int16_t> Block(int16_t aValue, int aCount = 160) { return std::vector<int16_t>(aCount, aValue); }
    // One sample is enough to identify a block, since Block fills all of it with the same value.
    // The data must hold at least two bytes.
    static int16_t First(const CKwVoipTestTransport::Sent& aSent)
    {
        return reinterpret_cast<const int16_t*>(aSent.m_data.data())[0];
    }
    std::string m_folder;
    std::string m_settings;
    CKwVoipTestTransport m_transport;
    CKwVoiceEngineManager m_manager;
};

TEST_F(VoipSoundEngine, RtpGoesOnChannelZeroOnceTheRecordChannelStarted)
{
    CKwSoundEngine& sound = Init();
    // A 12-byte RTP header with payload type 42, sequence number 1 and SSRC 9, followed by four
    // payload bytes.
    const uint8_t packet[] = {0x80, 42, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 1, 2, 3, 4};
    sound.OnRecordedDataIndicate(packet, sizeof(packet), 55);
    EXPECT_TRUE(m_transport.Taken().empty()) << "sending starts paused";
    // The start of the record channel is what lifts the pause on sending: the same packet that was
    // dropped above now goes out, unchanged and with its level of 55.
    sound.OnChannelStarted(0);
    sound.OnRecordedDataIndicate(packet, sizeof(packet), 55);
    std::vector<CKwVoipTestTransport::Sent> sent = m_transport.Taken();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, sent[0].m_channel);
    EXPECT_EQ(55u, sent[0].m_level);
    EXPECT_EQ(std::vector<uint8_t>(packet, packet + sizeof(packet)), sent[0].m_data);
    // No record channel exists: the engine's error comes back, and sending is paused all the same.
    EXPECT_EQ(8208, m_manager.IVEStopSend(0));
    EXPECT_TRUE(sound.SendPaused());
}

TEST_F(VoipSoundEngine, PcmBlocksFollowThePauseMatrix)
{
    CKwSoundEngine& sound = Init();
    // The channel number tells what a block is: 0 is recorded sound, -2 the mixed playback, -1 the
    // whole conversation. The blocks are fed in the order listed, and that order matters because
    // recorded blocks wait for a playback block.
    struct Row
    {
        const char* m_what;
        bool m_sendPaused, m_playPaused;
        std::vector<std::pair<int, int16_t>> m_blocks; // channel, value
        std::vector<int16_t> m_sent; // first samples of the PCM blocks sent
        size_t m_waiting; // recorded blocks left
    };
    // In the third row 30000 + 5000 = 35000 is clipped to 32767; that uses up the one recorded
    // block, so the next playback block passes as 7. In the last row the recorded 9 is dropped
    // while sending is paused, so playback leaves as 10 and not as 19.
    const Row rows[] = {
        {"sending, play paused: each recorded block at once", false, true, {{0, 100}, {0, 200}}, {100, 200}, 0},
        {"both paused: silence per mixed block, list emptied", true, true, {{-2, 300}, {-2, 300}}, {0, 0}, 0},
        {"both running: recorded mixed into playback", false, false, {{0, 30000}, {-2, 5000}, {-2, 7}}, {32767, 7}, 0},
        {"both running: blocks wait for playback", false, false, {{0, 1}, {0, 2}}, {}, 2},
        {"the whole conversation as it is", true, false, {{-1, 42}}, {42}, 0},
        {"send paused: recorded blocks are not kept", true, false, {{0, 9}, {-2, 10}}, {10}, 0},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty list. With both sides paused a mixed block clears what the
        // row before left, such as the two waiting blocks of the fourth row, and Taken then throws
        // away the silence this sent. The row's own pauses are set only after that.
        ASSERT_EQ(0, m_manager.IVESetRecordStatus(1));
        ASSERT_EQ(0, m_manager.IVESetPlayStatus(1));
        sound.OnRawDataForChannel(-2, Block(0).data(), 160); // empties the list
        m_transport.Taken();
        ASSERT_EQ(0, m_manager.IVESetRecordStatus(row.m_sendPaused));
        ASSERT_EQ(0, m_manager.IVESetPlayStatus(row.m_playPaused));
        for (const auto& [channel, value] : row.m_blocks)
            sound.OnRawDataForChannel(channel, Block(value).data(), 160);
        std::vector<CKwVoipTestTransport::Sent> sent = m_transport.Taken();
        // Fatal, because the loop below indexes m_sent by the position of the sent block.
        ASSERT_EQ(row.m_sent.size(), sent.size()) << row.m_what;
        for (size_t i = 0; i < sent.size(); ++i) {
            // PCM blocks leave on channel -1, which keeps them apart from the RTP packets on
            // channel 0.
            EXPECT_EQ(-1, sent[i].m_channel) << row.m_what;
            EXPECT_EQ(320u, sent[i].m_data.size()) << row.m_what;
            EXPECT_EQ(row.m_sent[i], First(sent[i])) << row.m_what << " block " << i;
        }
        EXPECT_EQ(row.m_waiting, sound.RecordedBlocks()) << row.m_what;
    }
    // Blocks of another size are ignored.
    ASSERT_EQ(0, m_manager.IVESetRecordStatus(0));
    // With these pauses a recorded block of 160 samples would be sent at once, as in the first
    // row, so only the size of 80 can be why nothing comes out.
    ASSERT_EQ(0, m_manager.IVESetPlayStatus(1));
    sound.OnRawDataForChannel(0, Block(5, 80).data(), 80);
    EXPECT_TRUE(m_transport.Taken().empty());
}

TEST_F(VoipSoundEngine, RecordedBlocksAreCappedWhenNoPlaybackTakesThem)
{
    CKwSoundEngine& sound = Init();
    // With both sides running, recorded blocks wait for a playback block, and none comes during
    // the loop. Each block carries its own index as its value, so what is left can be recognised.
    ASSERT_EQ(0, m_manager.IVESetRecordStatus(0));
    ASSERT_EQ(0, m_manager.IVESetPlayStatus(0));
    // Ten seconds of capture and no mixed playback: the list keeps only the newest blocks.
    for (int16_t i = 0; i < 1000; ++i)
        sound.OnRawDataForChannel(0, Block(i).data(), 160);
    EXPECT_EQ(CKwSoundEngine::kMaxRecordedBlocks, sound.RecordedBlocks());
    // A silent playback block adds nothing, so the block sent shows the oldest recorded one still
    // in the list. With a cap of 50, for example, blocks 950 to 999 would remain and the first
    // sample would be 1000 - 50 = 950.
    sound.OnRawDataForChannel(-2, Block(0).data(), 160);
    std::vector<CKwVoipTestTransport::Sent> sent = m_transport.Taken();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(1000 - static_cast<int>(CKwSoundEngine::kMaxRecordedBlocks), First(sent[0]));
}

TEST_F(VoipSoundEngine, QualityAndCodecReachTheEngine)
{
    Init();
    // Quality goes through the manager and is checked as a bit rate on the toolkit's engine: 2
    // gives 42000 and 0 gives 16000. An unknown value also answers 0, so only the unchanged bit
    // rate shows that it was ignored.
    EXPECT_EQ(0, m_manager.IVESetQuality(2));
    EXPECT_EQ(42000, Engine()->GetBitRate()) << "inside codec 42's limits, taken unchanged";
    EXPECT_EQ(2, m_manager.IVEGetQuality());
    EXPECT_EQ(0, m_manager.IVESetQuality(0));
    EXPECT_EQ(16000, Engine()->GetBitRate());
    EXPECT_EQ(0, m_manager.IVESetQuality(7)) << "other values change nothing";
    EXPECT_EQ(16000, Engine()->GetBitRate());
    // The G.711 frames per packet come from the settings file, read at Initialize.
    ASSERT_TRUE(WritePrivateProfileStringA("AVsetting", "PacketPFrame", "2", m_settings.c_str()));
    // The second Init makes the running engine read the value just written; without it the file
    // would have no effect on the codec set below.
    Init();
    // Only the codec type is filled in, so the two frames per packet seen on the engine come from
    // the settings file.
    VoiceCodecDesc codec{};
    codec.codecType = 46;
    EXPECT_EQ(0, m_manager.IVESetSendCodec(0, codec));
    EXPECT_EQ(46, Engine()->GetCodecType());
    EXPECT_EQ(2, Engine()->GetFramesPerPacket());
    VoiceCodecDesc read{};
    EXPECT_EQ(0, m_manager.IVEGetRecCodec(0, &read));
    EXPECT_EQ(46, read.codecType);
    // Setting the codec must leave the stored value as it was, so the file is read back at the
    // end.
    char value[16] = {};
    GetPrivateProfileStringA("AVsetting", "PacketPFrame", "", value, sizeof(value), m_settings.c_str());
    EXPECT_STREQ("2", value);
}

TEST_F(VoipSoundEngine, PcmFilePlaysItsLengthInBlocks)
{
    Init();
    std::string file = m_folder + "/RecDate.dat";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    // 32000 bytes are 16000 samples of 16 bits, which is 100 blocks of 160.
    std::vector<char> bytes(32000, 3);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVEPlayPCMFile(""));
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVEPlayPCMFile((m_folder + "/missing").c_str()));
    // Success answers the length of the file in bytes, not 0 as most operations here do.
    ASSERT_EQ(32000, m_manager.IVEPlayPCMFile(file.c_str()));
    int blocks = 0;
    int16_t buffer[160];
    // The callback answers the number of samples it delivered. Any answer other than a full 160
    // ends the loop, so the count covers whole blocks only.
    while (CKwSoundEngine::RetriveRawdataCallback(m_manager.SoundEngine(), buffer, 160) == 160)
        ++blocks;
    EXPECT_EQ(100, blocks);
    // The callback is static and gets the engine as its first argument; a null engine is an error
    // and not a crash.
    EXPECT_EQ(KW_ERROR_FAILURE, CKwSoundEngine::RetriveRawdataCallback(nullptr, buffer, 160));
    EXPECT_EQ(0, m_manager.IVEStopPlayPCM(1));
}

TEST_F(VoipSoundEngine, PcmCallbackAndClosingTheFileDoNotRace)
{
    Init();
    std::string file = m_folder + "/wave.dll";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    // 3200 bytes hold only ten blocks, so the mixing thread can run into the end of the file as
    // well as into its closing.
    std::vector<char> bytes(3200, 1);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    std::atomic<bool> stop{false};
    CKwSoundEngine* sound = m_manager.SoundEngine();
    // The thread captures by reference, so the flag and the engine pointer have to outlive it. It
    // ignores the callback's answer, because at any moment the file may be open, finished or
    // closed.
    std::thread mixing([&] {
        int16_t buffer[160];
        while (!stop.load())
            (void)CKwSoundEngine::RetriveRawdataCallback(sound, buffer, 160);
    });
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(3200, m_manager.IVEPlayPCMFile(file.c_str()));
        ASSERT_EQ(0, m_manager.IVEStopPlayPCM(0));
    }
    // The thread is joined before the test ends, since TearDown terminates the engine that the
    // callback uses.
    stop = true;
    mixing.join();
}

TEST_F(VoipSoundEngine, MicrophoneFileGetsEveryRecordedBlock)
{
    CKwSoundEngine& sound = Init();
    std::string file = m_folder + "/RecDate.dat";
    // The two errors differ: a null name is an invalid argument, while a path whose folder does
    // not exist is a failure to open.
    EXPECT_EQ(KW_ERROR_INVALID_ARG, m_manager.IVEStartRecordMicrophone(nullptr));
    EXPECT_EQ(KW_ERROR_FAILURE, m_manager.IVEStartRecordMicrophone((m_folder + "/no/such/file").c_str()));
    ASSERT_EQ(0, m_manager.IVEStartRecordMicrophone(file.c_str()));
    // Sending starts paused after Init, so it is switched on before the blocks are fed.
    ASSERT_EQ(0, m_manager.IVESetRecordStatus(0));
    for (int i = 0; i < 5; ++i)
        sound.OnRawDataForChannel(0, Block(static_cast<int16_t>(i)).data(), 160);
    // Recording stops before the file is read, so that all of it has been written. The size is
    // exactly 5 x 320 = 1600 bytes: raw samples with no header.
    ASSERT_EQ(0, m_manager.IVEStopRecordMicrophone());
    EXPECT_EQ(5u * 320, KwTestReadFile(file).size());
}

TEST_F(VoipSoundEngine, VolumeAndMuteChangesReachTheHostWindow)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "KwVoipTestWindow";
    ASSERT_NE(0, RegisterClassA(&windowClass));
    HWND window = CreateWindowExA(0, "KwVoipTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    // The window passed to Init is where the engine posts its notifications, so it has to exist
    // first.
    CKwSoundEngine& sound = Init(window);
    sound.OnSysVolumeChanged(1, 70);
    sound.OnSysVolumeChanged(0, 60);
    sound.OnSysVolumeChanged(5, 1);
    sound.OnSysMute(2, "master", 1);
    sound.OnSysMute(3, "input", 0);
    sound.OnSysMute(0, "wave", 1);
    struct Expected
    {
        UINT m_message;
        WPARAM m_wParam;
        LPARAM m_lParam;
    };
    // Volume changes arrive as 0x662 with the device number and the level. Mute changes arrive as
    // 0x663, where line type 2 becomes 0 and type 3 becomes 1, followed by the mute state. Device
    // 5 and line type 0 have no entry because they post nothing.
    const Expected expected[] = {{0x662, 1, 70}, {0x662, 0, 60}, {0x663, 0, 1}, {0x663, 1, 0}};
    for (const Expected& want : expected) {
        MSG message{};
        // PM_REMOVE takes the messages out in the order they were posted. The range 0x662 to 0x663
        // skips other messages the window may have received.
        ASSERT_TRUE(PeekMessageA(&message, window, 0x662, 0x663, PM_REMOVE));
        EXPECT_EQ(want.m_message, message.message);
        EXPECT_EQ(want.m_wParam, message.wParam);
        EXPECT_EQ(want.m_lParam, message.lParam);
    }
    MSG more{};
    EXPECT_FALSE(PeekMessageA(&more, window, 0x662, 0x663, PM_REMOVE));
    // The engine ends before its window is destroyed, so it has no dead window to notify.
    m_manager.IVETerminate();
    DestroyWindow(window);
}

TEST_F(VoipSoundEngine, EveryReceivedPacketCountsAndThe1501stIsLogged)
{
    // The probe has to exist before the first packet, because the test also checks that the line
    // is absent up to a certain point.
    CKwTestLogProbe log;
    int channel = 0;
    ASSERT_NO_FATAL_FAILURE(StartPlaying(channel));
    std::vector<uint8_t> packet = {0x80, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 1501; ++i) {
        // The sequence number is stored high byte first: packet 1500 becomes 0x05, 0xDC.
        // Consecutive numbers keep the stream free of gaps.
        packet[2] = static_cast<uint8_t>(i >> 8);
        packet[3] = static_cast<uint8_t>(i);
        ASSERT_EQ(0, m_manager.IVEReceivedRTPPacket(-1, packet.data(), static_cast<int>(packet.size()))) << i;
        // Index 1499 is the 1500th packet, and the line is not there yet; it comes with the next
        // one.
        if (i == 1499) {
            ASSERT_FALSE(KwVoipLogged(log, "recv voip data 1500 packet"));
        }
    }
    EXPECT_TRUE(KwVoipLogged(log, "CKwSoundEngine::OnReceivedRTPData, recv voip data 1500 packet"));
    // Paused, packets are dropped without reaching the engine.
    ASSERT_EQ(0, m_manager.IVESetPlayStatus(1));
    // One byte is no RTP packet, so the answer 0 shows that the pause is checked before the data
    // is looked at.
    EXPECT_EQ(0, m_manager.IVEReceivedRTPPacket(-1, "x", 1));
}

// Streams mixed: two lose packets 3, 4 and 7 of their own (7 comes after 9), a third loses 0 across the wrap of
// its numbers. Frames are counted as the engine packs them.
TEST_F(VoipSoundEngine, ConcealedFramesCountThePacketsMissingFromEachStream)
{
    int channel = 0;
    ASSERT_NO_FATAL_FAILURE(StartPlaying(channel));
    const long frames = Engine()->GetFramesPerPacket();
    ASSERT_GT(frames, 0);
    // Builds a packet with the stream's SSRC in the last byte of that field. The lambda returns
    // void, which lets it use ASSERT.
    auto feed = [&](uint8_t aSsrc, uint16_t aSequence) {
        std::vector<uint8_t> packet = {0x80, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, aSsrc, 0, 0, 0, 0, 1, 2, 3, 4};
        packet[2] = static_cast<uint8_t>(aSequence >> 8);
        packet[3] = static_cast<uint8_t>(aSequence);
        ASSERT_EQ(0, m_manager.IVEReceivedRTPPacket(-1, packet.data(), static_cast<int>(packet.size())));
    };
    // Alternating the two streams, with numbers 100 apart, would show large false gaps if they
    // shared one counter. Packet 7 arrives after 9, when it has already been counted as missing.
    for (uint16_t sequence : {0, 1, 2, 5, 6, 8, 9, 7}) {
        feed(7, sequence);
        feed(9, static_cast<uint16_t>(100 + sequence));
    }
    // From 65535 to 1 is a step of 2 in 16-bit arithmetic, so exactly one packet, number 0, is
    // missing.
    for (uint16_t sequence : {65533, 65534, 65535, 1})
        feed(11, sequence);
    KwVoiceReceiveStats stats;
    ASSERT_TRUE(KwVoiceGetReceiveStats(&m_manager, channel, &stats));
    // Received: 2 x 8 + 4 = 20. Late: packet 7 once in each of the first two streams. Concealed: 3
    // + 3 + 1 = 7 packets times the frames in each, so a late arrival does not take back its
    // concealment.
    EXPECT_EQ(20u, stats.m_received);
    EXPECT_EQ(2u, stats.m_late);
    EXPECT_EQ(static_cast<uint64_t>(7 * frames), stats.m_concealed);
}

// The device check over the test devices (one microphone, one speaker): 1 only when both numbers name a device
// the sound layer can describe. The manager takes a number past its list as the default device, so only the
// descriptions tell a missing one.
TEST_F(VoipSoundEngine, DeviceCheckAnswersOnlyForDevicesThere)
{
    struct Row
    {
        const char* m_what;
        int m_in, m_out;
        const char* m_refused; // the description call the driver answers with "no driver"
        int m_answer;
    };
    // 0x10000 has 16 zero bits at the bottom, so it names device 0 and passes, while 1 and 4 are
    // past a list of one device.
    const Row rows[] = {
        {"both in the list", 0, 0, nullptr, 1},
        {"both past the list", 4, 4, nullptr, 0},
        {"the microphone past the list", 1, 0, nullptr, 0},
        {"the speaker past the list", 0, 1, nullptr, 0},
        {"a number past 16 bits is taken as its low 16 bits", 0x10000, 0x10000, nullptr, 1},
        {"the microphone's driver is gone", 0, 0, "waveInGetDevCapsA", 0},
        {"the speaker's driver is gone", 0, 0, "waveOutGetDevCapsA", 0},
    };
    KwSoundUseTestDevices();
    for (bool capture : {true, false}) {
        KwSoundTestDevice device;
        device.m_name = capture ? "mic" : "speaker";
        device.m_capture = capture;
        ASSERT_TRUE(KwSoundTestPlug(device));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_what);
        if (row.m_refused)
            KwSoundInjectFailure(row.m_refused, MMSYSERR_NODRIVER, 1000);
        EXPECT_EQ(row.m_answer, IsVoiceDeviceEqualNormal(row.m_in, row.m_out));
        // Clears the injected failure so that the next row meets working drivers again.
        KwSoundClearFailures();
    }
    // Drops the test devices, so that later tests get the back end named by the environment
    // variable again.
    KwSoundSetBackend(nullptr);
}

// With ALSA as the sound layer's back end and a configuration of the test's own, the device check goes through
// ALSA's list: ALSA's file plug-in over its null one is a device there; a card that does not exist is listed by
// none. The check opens no device (that waits for the next start).
TEST_F(VoipSoundEngine, DeviceCheckAnswersForTheAlsaDeviceThere)
{
    const std::string file = "pcm.!default {\n type file\n slave.pcm { type null }\n file \"" + m_folder +
                             "/out.raw\"\n infile \"" + m_folder +
                             "/in.raw\"\n format \"raw\"\n hint { show on description \"File\" }\n}\n";
    const std::string missingCard = "pcm.!default {\n type hw\n card 7\n}\n";
    // m_config is a reference, so the two configuration strings above have to outlive the table.
    struct Row
    {
        const char* m_what;
        const std::string& m_config;
        UINT m_devices; // each way
        int m_in, m_out;
        int m_answer;
    };
    const Row rows[] = {
        {"the file device", file, 1, 0, 0, 1},
        {"past the list", file, 1, 4, 4, 0},
        {"the speaker past the list", file, 1, 0, 1, 0},
        {"a card that is not there", missingCard, 0, 0, 0, 0},
    };
    // The file plug-in takes its capture data from this file, so it is created before a
    // configuration naming it is loaded.
    std::ofstream(m_folder + "/in.raw", std::ios::binary) << std::string(3200, '\0');
    ASSERT_EQ(0, mkdir((m_folder + "/snd").c_str(), 0700));
    setenv("ALSA_CONFIG_PATH", (m_folder + "/asound.conf").c_str(), 1);
    setenv("KW_SOUND_DEVICE_FOLDER", (m_folder + "/snd").c_str(), 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_what);
        // The temporary stream closes at the end of the statement, so the whole configuration is
        // on disk before ALSA reads it.
        std::ofstream(m_folder + "/asound.conf", std::ios::trunc) << row.m_config;
        setenv("KW_SOUND_BACKEND", "alsa", 1);
        // A null back end makes the layer choose again from the variable just set. Going back to
        // "none" at the end of each row forces a new choice for the next configuration and leaves
        // the process as the other tests expect it.
        KwSoundSetBackend(nullptr);
        EXPECT_EQ(row.m_devices, waveInGetNumDevs());
        EXPECT_EQ(row.m_devices, waveOutGetNumDevs());
        EXPECT_EQ(row.m_answer, IsVoiceDeviceEqualNormal(row.m_in, row.m_out));
        setenv("KW_SOUND_BACKEND", "none", 1);
        KwSoundSetBackend(nullptr);
    }
    unsetenv("ALSA_CONFIG_PATH");
    unsetenv("KW_SOUND_DEVICE_FOLDER");
}

// A card with two microphones on its recording MUX: each is named, and the one the engine selected says so.
TEST_F(VoipSoundEngine, MicrophoneInfoSaysWhichMicrophoneIsSelected)
{
    KwSoundUseTestDevices();
    auto mixer = std::make_shared<CKwSoundMixerModel>("Card");
    const DWORD record =
        mixer->AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording", 2, MIXERLINE_TARGETTYPE_WAVEIN, 0);
    const DWORD front = mixer->AddSource(record, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Front Mic", 1);
    const DWORD rear = mixer->AddSource(record, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Rear Mic", 1);
    // The list starts with the front microphone selected.
    mixer->AddList(record, MIXERCONTROL_CONTROLTYPE_MUX, "Source", {front, rear}, {true, false});
    for (DWORD id : {record, front, rear}) {
        mixer->SetLineFlags(id, MIXERLINE_LINEF_ACTIVE);
    }
    // Both devices share one mixer, as the two directions of a single card do.
    for (bool capture : {true, false}) {
        KwSoundTestDevice device;
        device.m_name = capture ? "mic" : "speaker";
        device.m_capture = capture;
        device.m_mixer = mixer;
        ASSERT_TRUE(KwSoundTestPlug(device));
    }
    Init();
    ASSERT_EQ(m_manager.IVEGetNoOfMics(), 2);
    // Starts with the microphone that is not selected yet and then goes back, so the selection has
    // to move both ways. The infos are cleared on each turn, so no flag is left over from the last
    // one.
    for (int chosen : {1, 0}) {
        SCOPED_TRACE(chosen);
        ASSERT_EQ(m_manager.IVESetMicIndex(chosen), 0);
        KwVoiceMicInfo infos[2] = {};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(m_manager.IVEGetMicInfo(i, &infos[i]), 0);
            EXPECT_EQ(infos[i].m_dwSelected, i == chosen ? 1u : 0u);
        }
        EXPECT_STREQ(infos[0].m_szName, "Front Mic");
        EXPECT_STREQ(infos[1].m_szName, "Rear Mic");
    }
    // The engine ends before the devices it was started on are taken away.
    m_manager.IVETerminate();
    KwSoundSetBackend(nullptr);
}

} // namespace
