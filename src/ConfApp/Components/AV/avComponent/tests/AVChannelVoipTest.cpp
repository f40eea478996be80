// The voice channel between the voice component and the voice engine (the recording engine here): settings,
// device choice, sending, muting and what it lets through to the engine.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "AVTestKit.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformModules.h"
#include "KwSoundTestDevices.h"
#include "KwTestLogProbe.h"
#include "KwTestTool.h"

namespace {

// ASSERT_TRUE leaves only this helper when a device is refused: the failure is recorded, but the
// calling test goes on and would then fail on its device checks as well.
void Plug(const std::string& aName, bool aCapture)
{
    KwSoundTestDevice device;
    device.m_name = aName;
    device.m_capture = aCapture;
    ASSERT_TRUE(KwSoundTestPlug(device));
}

class AVChannelVoip : public AVVoiceFixture
{
public:
    void SetUp() override
    {
        AVVoiceFixture::SetUp();
        KwSoundUseTestDevices();
        Plug("Speakers", false);
        Plug("Microphone", true);
        KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
    }
    // A channel of a component that is not enrolled, with its devices open.
    CVoIPChannel& Channel()
    {
        // The checks in here are EXPECT, not ASSERT, because a function that returns a reference
        // cannot use the bare return inside ASSERT. A failed step is therefore reported and the
        // caller still gets a channel.
        Make();
        m_channel = std::make_unique<CVoIPChannel>();
        EXPECT_EQ(m_channel->Initlize(m_component.get(), nullptr), 0);
        const DWORD id = kAVLocalUser;
        m_channel->SetLocalUserId(&id);
        // The return values run opposite ways: Initlize gives 0 for success, while OpenMediaDevice
        // gives 1 for success and 0 for failure.
        EXPECT_EQ(m_channel->OpenMediaDevice(), 1);
        return *m_channel;
    }
    void TearDown() override
    {
        // The channel was given the component as a raw pointer, so it has to go before the base
        // fixture takes down what it owns.
        m_channel.reset();
        AVVoiceFixture::TearDown();
    }
    std::unique_ptr<CVoIPChannel> m_channel;
};

TEST_F(AVChannelVoip, SettingsAreReadAppliedAndWritten)
{
    // These values have to be in the file before Channel() runs, because the quality is expected
    // to be 2 even before Start.
    Write("Voip_SetVAD", "0");
    Write("Voip_SetEC", "0");
    Write("audioquality", "2");
    CVoIPChannel& channel = Channel();
    EXPECT_EQ(channel.GetSetting(KW_VOIP_QUALITY), 2);
    Engine().ClearCalls();
    ASSERT_EQ(channel.Start(), 1);
    // The file's values win over the engine's current ones (0 in the recording engine), in this order.
    std::vector<std::string> applied;
    for (const std::string& call : Engine().Calls()) {
        // rfind with position 0 is a test for a prefix. Calls such as "IVESetQuality 2" pass it
        // but lack "Status", so just the on/off switches are left for the comparison of order.
        if (call.rfind("IVESet", 0) == 0 && call.find("Status") != std::string::npos) {
            applied.push_back(call);
        }
    }
    EXPECT_EQ(applied, (std::vector<std::string>{"IVESetVADStatus 0", "IVESetECStatus 0", "IVESetNRStatus 0",
                                                 "IVESetAGCStatus 0", "IVESetRecordStatus 0"}));
    EXPECT_EQ(Engine().CallsOf("IVESetQuality").back(), "IVESetQuality 2");

    channel.SetParam(KW_VOIP_VOLUME_OUT, 77);
    channel.SetParam(KW_VOIP_AGC, 0);
    channel.SetParam(9, 5); // beyond the settings: nothing
    EXPECT_EQ(Engine().CallsOf("IVESetVolume").back(), "IVESetVolume 77 0");
    int value = -1;
    channel.GetParam(KW_VOIP_VOLUME_OUT, &value);
    EXPECT_EQ(value, 77);

    KW_TEST_REQUIRE_TOOL("crudini");
    // An outside program reads the file here, so the check does not depend on the reader that
    // belongs to the tested code. Its output ends in a line break, hence the "\n" in each expected
    // value.
    auto get = [&](const char* aKey) {
        KwTestCommandResult result = KwTestRunCommand({"crudini", "--get", m_settings, "AVsetting", aKey});
        EXPECT_EQ(result.status, 0) << aKey;
        return result.output;
    };
    EXPECT_EQ(get("Voip_VolumeOut"), "77\n");
    EXPECT_EQ(get("Voip_SetAGC"), "0\n");
    EXPECT_EQ(get("UseEngineType"), "1\n");
    // The test never sets this name itself. It is the output plugged in by SetUp, stored as a
    // result of using the channel, and index 0 below is the single microphone.
    EXPECT_EQ(get("CurrentWaveOutName"), "Speakers\n");
    EXPECT_EQ(get("CurrentWaveInIndex"), "0\n");
}

// When the engine refuses the chosen devices, the channel looks for an input whose name equals the
// output's with OUTPUT turned into INPUT, or waveout into wavein. "USB Audio OUTPUT" gives "USB
// Audio INPUT", which is input 1. A name that begins with OUTPUT is compared unchanged, so "OUTPUT
// Box" finds the input "OUTPUT Box". Without a match the channel takes input 0 and logs that it
// did.
TEST_F(AVChannelVoip, RefusedDevicesFallBackToTheMicrophoneNamedLikeTheSpeaker)
{
    struct Case
    {
        const char* m_name;
        std::vector<std::string> m_outputs;
        std::vector<std::string> m_inputs;
        int m_waveIn;
        bool m_fallbackLines;
    };
    const Case cases[] = {
        {"OUTPUT/INPUT", {"USB Audio OUTPUT"}, {"Line In", "USB Audio INPUT"}, 1, false},
        {"WAVEOUT/WAVEIN", {"Card waveout"}, {"Mic", "Card wavein"}, 1, false},
        {"leading OUTPUT keeps its word", {"OUTPUT Box"}, {"Line In", "OUTPUT Box"}, 1, false},
        {"no match", {"Speakers X"}, {"Line In", "USB Audio INPUT"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // The list has to start empty for each case: an expected index of 1 means the second input
        // of this row, so the microphone from SetUp or inputs of an earlier row would shift it.
        KwSoundUseTestDevices();
        for (const std::string& name : c.m_outputs) {
            Plug(name, false);
        }
        for (const std::string& name : c.m_inputs) {
            Plug(name, true);
        }
        // The fallback stores its choice, so the case before may have left 1 in the file. Each
        // case must begin from 0 for the move to input 1 to show.
        Write("CurrentWaveInIndex", "0");
        Engine().Reset();
        // The count has to be in place before Channel(), which opens the devices. Reset comes
        // first so that it cannot disturb the count.
        Engine().m_soundDeviceRefusals = 1; // the user's choice is refused once
        CKwTestLogProbe probe;
        CVoIPChannel& channel = Channel();
        EXPECT_EQ(channel.GetWaveInIndex(), c.m_waveIn);
        // The last call is the second attempt, the one the engine accepted. Its first number is
        // the input index.
        EXPECT_EQ(Engine().CallsOf("IVESetSoundDevices").back(),
                  "IVESetSoundDevices " + std::to_string(c.m_waveIn) + " 0");
        EXPECT_EQ(Read("CurrentWaveInIndex"), c.m_waveIn);
        EXPECT_EQ(AVLogged(probe, "VoipLog_There is no wavein device with the same name as waveout dev can work. so "
                                  "select index 0."),
                  c.m_fallbackLines);
        EXPECT_TRUE(channel.IsAudioDeviceNormal());
        m_channel.reset();
    }
}

// Two refusals use up both the user's choice and the fallback. The opening then stops before a
// play channel is created. The test builds its own channel because Channel() expects the opening
// to succeed.
TEST_F(AVChannelVoip, DevicesTheEngineRefusesTwiceAreReportedAsFailure)
{
    Engine().m_soundDeviceRefusals = 2;
    Make();
    CVoIPChannel channel;
    ASSERT_EQ(channel.Initlize(m_component.get(), nullptr), 0);
    EXPECT_EQ(channel.OpenMediaDevice(), 0);
    EXPECT_FALSE(channel.IsAudioDeviceNormal());
    EXPECT_FALSE(channel.IsDeviceOpened());
    EXPECT_TRUE(Engine().CallsOf("IVECreatePlayChannel").empty());
}

// WizardClose leaves the channel in the wizard state when either device name marks a digital
// device and the system's major version is 6. The same output under version 5 lets it leave. The
// name is read through the ANSI code page, so identical bytes count as digital under 936 and not
// under 1252.
TEST_F(AVChannelVoip, DigitalDevicesKeepTheWizardOpenFromVersionSix)
{
    struct Case
    {
        const char* m_name;
        std::string m_output;
        std::string m_input;
        UINT m_codePage;
        DWORD m_major;
        bool m_staysInWizard;
    };
    const std::string digitalGbk = "HDMI \xca\xfd\xd7\xd6"; // the Chinese word for digital in code page 936
    const Case cases[] = {
        {"Digital output, version 6", "Realtek Digital Output", "Microphone", 1252, 6, true},
        {"Digital output, version 5", "Realtek Digital Output", "Microphone", 1252, 5, false},
        {"SPDIF input", "Speakers", "SPDIF In", 1252, 6, true},
        {"the Chinese word under 936", digitalGbk, "Microphone", 936, 6, true},
        {"the same bytes under 1252", digitalGbk, "Microphone", 1252, 6, false},
        {"plain devices", "Speakers", "Microphone", 1252, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        KwSoundUseTestDevices();
        Plug(c.m_output, false);
        Plug(c.m_input, true);
        // Code page and version are set anew in every turn, since both outlast a case: the row
        // with version 5 is followed by one that needs 6.
        ASSERT_TRUE(KwPlatformSetAnsiCodePage(c.m_codePage));
        KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, c.m_major, 1, 7601, "");
        CVoIPChannel& channel = Channel();
        channel.WizardOpen();
        ASSERT_TRUE(channel.IsInWizard());
        channel.WizardClose();
        // Comparing with FALSE turns the BOOL into a bool, so any non-zero value counts as true.
        EXPECT_EQ(channel.IsInWizard() != FALSE, c.m_staysInWizard);
        m_channel.reset();
    }
}

TEST_F(AVChannelVoip, StartSendsOnceAndTheWizardStateHoldsStartAndStop)
{
    CVoIPChannel& channel = Channel();
    ASSERT_EQ(channel.Start(), 1);
    // A repeated Start still reports success. The single IVEStartSend and the single IVESetSSRCId
    // below show that it does not reach the engine again.
    ASSERT_EQ(channel.Start(), 1);
    EXPECT_EQ(Engine().CallsOf("IVEStartSend").size(), 1u);
    EXPECT_EQ(Engine().CallsOf("IVESetSSRCId"),
              std::vector<std::string>{"IVESetSSRCId " + std::to_string(kAVLocalUser + 5)});

    channel.Stop();
    EXPECT_EQ(Engine().CallsOf("IVEStopSend").size(), 1u);
    // The wizard starts sending, then holds the channel as it is.
    EXPECT_EQ(channel.WizardOpen(), 1);
    EXPECT_TRUE(channel.IsSending());
    Engine().ClearCalls();
    EXPECT_EQ(channel.Start(), 1);
    channel.Stop();
    // Start returned 1 and Stop returned normally, yet neither made an engine call. A caller in
    // the wizard state cannot tell from Start's result that nothing was done.
    EXPECT_TRUE(Engine().Calls().empty());
    EXPECT_TRUE(channel.IsSending());
}

TEST_F(AVChannelVoip, SetCodecReopensOnlyForAnotherType)
{
    CVoIPChannel& channel = Channel();
    ASSERT_EQ(channel.Start(), 1);
    Engine().ClearCalls();
    EXPECT_EQ(channel.SetCodec(42), 1);
    EXPECT_TRUE(Engine().Calls().empty());
    // Only the low byte is kept as the type: 0x112 becomes 0x12, which is the 18 in the engine
    // calls below. The change deletes one record channel and three play channels, and sending has
    // to be on again afterwards.
    EXPECT_EQ(channel.SetCodec(0x112), 1);
    EXPECT_EQ(channel.GetCodec().codecType, 0x12);
    EXPECT_EQ(Engine().CallsOf("IVEDeleteRecordChannel").size(), 1u);
    EXPECT_EQ(Engine().CallsOf("IVEDeletePlayChannel").size(), 3u);
    EXPECT_EQ(Engine().CallsOf("IVESetPlayCodec").back(), "IVESetPlayCodec 5 18");
    EXPECT_EQ(Engine().CallsOf("IVESetSendCodec"), std::vector<std::string>{"IVESetSendCodec 1 18"});
    EXPECT_TRUE(channel.IsSending());
}

TEST_F(AVChannelVoip, SentPacketsCarryTheUsersIdAndTheMuteNoticeItsWords)
{
    Enrolled();
    CVoIPChannel* channel = m_component->GetVoipChannel();
    ASSERT_NE(channel, nullptr);
    IVETransport* transport = Engine().Transport();
    ASSERT_EQ(transport, channel);

    // The packet starts with a foreign id, so finding kAVLocalUser in the sent bytes proves that
    // the channel replaced it.
    std::string packet = AVRtp(0x01020304);
    transport->SendPacket(0, packet.data(), static_cast<int>(packet.size()), 0);
    std::string raw(320, '\x22');
    transport->SendPacket(-1, raw.data(), static_cast<int>(raw.size()), 0);
    ASSERT_EQ(channel->Start(), 1); // the notice names the record channel
    channel->MuteMicrophone(1, 1);

    std::vector<CKwTestSessionClient::Sent> sent = m_session.SentData();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_flag, 3u);
    EXPECT_EQ(sent[0].m_dst, 0x00600300u);
    EXPECT_EQ(sent[0].m_bytes, AVRtp(kAVLocalUser));
    // The raw block went to the recorder, untouched.
    std::vector<CKwTestAVContainer::Command> recorded = m_container.CommandsOf(13);
    ASSERT_EQ(recorded.size(), 1u);
    // The address is compared, not just the content: the recorder is handed the caller's own
    // block, without a copy.
    EXPECT_EQ(recorded[0].m_address, raw.data());
    EXPECT_EQ(raw, std::string(320, '\x22'));
    // The length must be given because the notice begins with zero bytes; built from the literal
    // alone, the string would be empty.
    const std::string notice("\0\0\0\0\0\0\0\0\x01\x20\x01\x05\x05\x01\x20\x01\x01\0\0\0", 20);
    EXPECT_EQ(sent[1].m_bytes, notice);
    EXPECT_EQ(Engine().CallsOf("IVESetRecordStatus").back(), "IVESetRecordStatus 1");

    Engine().ClearCalls();
    // The first argument picks the side: 1 acted on recording above, 0 acts on receiving and stops
    // the three playouts.
    channel->MuteMicrophone(0, 1);
    EXPECT_EQ(Engine().CallsOf("IVEStopPlayout").size(), 3u);
    EXPECT_TRUE(channel->IsRecvMuted());
}

TEST_F(AVChannelVoip, ReceivedPacketsOfOwnIdShortOrWhileMutedDoNotReachTheEngine)
{
    CVoIPChannel& channel = Channel();
    Engine().ClearCalls();
    channel.OnRecvData(AVRtp(kAVOtherUser));
    channel.OnRecvData(AVRtp(kAVLocalUser));
    // An RTP header has at least 12 bytes, so 11 is the longest input that is still too short.
    channel.OnRecvData(AVRtp(kAVOtherUser).substr(0, 11));
    channel.OnRecvData(std::string("\x80\x12\x00", 3));
    channel.OnRecvData(AVRtp(kAVOtherUser, 3000));
    EXPECT_EQ(Engine().Packets(), std::vector<std::string>{AVRtp(kAVOtherUser)});
    channel.MuteMicrophone(0, 1);
    channel.OnRecvData(AVRtp(kAVOtherUser));
    // The same packet passed before the mute, so a count that stays at 1 shows that the mute alone
    // held it back.
    EXPECT_EQ(Engine().Packets().size(), 1u);
}

TEST_F(AVChannelVoip, EveryFifteenHundredthPacketWritesOneLine)
{
    CVoIPChannel& channel = Channel();
    CKwTestLogProbe probe;
    const std::string packet = AVRtp(kAVOtherUser);
    int lines = 0;
    for (int i = 0; i < 3000; ++i) {
        channel.OnRecvData(packet);
    }
    for (const std::string& line : probe.Lines()) {
        lines += line.find("recv voip data 1500 packet from userid: ") != std::string::npos ? 1 : 0;
    }
    // 3000 packets hold two full runs of 1500, so a counter that did not carry on after its first
    // line would give 1 here.
    EXPECT_EQ(lines, 2);
}

} // namespace
