// The voice component: its life with the client core, its session resources, voice traffic through the session
// (encrypted behind the 16-byte head) and the units it answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AVTestKit.h"
#include "KwTestEnrolledVoice.h"
#include "KwSoundTestDevices.h"
#include "KwTestLogProbe.h"
#include "QuenAVCPdu.h"

namespace {

// Drives the voice component through fake sessions, containers and a voice engine, then checks
// what it sends, plays and reports. Units and voice go in as received data, roster, channel or
// resource updates, or direct calls, and the results are read back from what the fakes recorded.
// In these tests flag 1 carries encoded units and flag 3 carries voice packets. Recorded lists
// grow during a test, so counts and indexes depend on the order of steps, and engine calls are
// cleared where only later packets matter. A component has to be made, and for most tests
// enrolled, before anything is fed to it.
constexpr DWORD kCommandChannel = 0x01200777;

class AVComponentVoip : public AVVoiceFixture
{
public:
    void SetUp() override
    {
        AVVoiceFixture::SetUp();
        AVPlugTestDevices();
    }
    // Dereferences m_component, so Make or Enrolled must come first. Whether a unit follows
    // depends on the meeting: the embedded one passes the microphone to itself, an ordinary
    // enrolled attendee sends nothing.
    void AddCommandChannel()
    {
        CUpdateChannel channel(CQuenChannel(CQuenSID(kCommandChannel), CQuenSID(kAVHostUser), 4, "voip", 0),
                               UPDATE_TYPE_ADD);
        m_component->OnChannelUpdate(1, &channel);
    }
    // The units 18 the session was asked to send, decoded.
    std::vector<CQuenAVCPduPassOrBackMicro> Passes()
    {
        // Rebuilt on every call from all that the session has recorded, so a second call in the
        // same test also returns the earlier units.
        std::vector<CQuenAVCPduPassOrBackMicro> passes;
        AVForSentUnits<CQuenAVCPduPassOrBackMicro>(
            m_session, QUEN_AVC_PASS_OR_BACK_MICRO,
            [&](DWORD, const CQuenAVCPduPassOrBackMicro& aPdu) { passes.push_back(aPdu); });
        return passes;
    }
    // Returns copies in the order they were sent, so a test can index them: element 1 is the
    // second send with that flag.
    std::vector<CKwTestSessionClient::Sent> SentOfFlag(DWORD aFlag)
    {
        std::vector<CKwTestSessionClient::Sent> out;
        for (const CKwTestSessionClient::Sent& sent : m_session.SentData()) {
            if (sent.m_flag == aFlag) {
                out.push_back(sent);
            }
        }
        return out;
    }
    // gtest leaves TestBody pure virtual. This empty body makes the fixture a concrete class, so
    // that the table tests can create one as a local object for each case.
    void TestBody() override {}
};

TEST_F(AVComponentVoip, HardwareCodecSettingMapsToTheGatewaysCodec)
{
    // Settings 0, 8 and 18 are translated to 46, 45 and 40, while 1 and 97 pass through unchanged.
    const std::pair<const char*, int> cases[] = {{"0", 46}, {"8", 45}, {"18", 40}, {"1", 1}, {"97", 97}, {"", 1}};
    for (const auto& [setting, codec] : cases) {
        SCOPED_TRACE(setting);
        // A null value deletes the key, so a setting without characters tests an absent key rather
        // than a blank one.
        WritePrivateProfileStringA("AVsetting", "hardwareaudiocodec", *setting ? setting : nullptr, m_settings.c_str());
        CVoipComponent& component = Make();
        ASSERT_EQ(component.Initialize(&m_container, 4), 0);
        EXPECT_EQ(KwVoipHardwareAudioCodec(), codec);
        component.Release();
    }
}

TEST_F(AVComponentVoip, EmbeddedMeetingsMakeTheChannelLaterAndPassTheMicrophoneToThemselves)
{
    CVoipComponent& component = Make(0, KW_MEETING_EMBEDDED);
    ASSERT_EQ(component.Initialize(&m_container, 4), 0);
    // Initialize succeeds without a channel here; the enroll confirmation below creates it.
    EXPECT_EQ(component.GetVoipChannel(), nullptr);
    ASSERT_EQ(component.Attach(&m_session), 0);
    // The client core answers the join notice with the meeting's voice maximum.
    int maxVoices = 9;
    // Must be set before OnEnrollConfirm, because the join notice goes out during that call. The 9
    // handed over here has to arrive in time to become the value of the type 5 resource checked
    // below.
    m_container.m_onJoined = [&] {
        component.HandleAVCmd(KW_AV_CMD_VOIP_MAX, reinterpret_cast<DWORD_PTR>(&maxVoices));
    };
    component.OnEnrollConfirm(0, CQuenSID(kAVLocalUser), CQuenSID(1), CQuenSID(2));
    ASSERT_NE(component.GetVoipChannel(), nullptr);
    ASSERT_EQ(m_container.m_joined.size(), 1u);
    EXPECT_EQ(m_container.m_joined[0].m_state, 1u);
    ASSERT_EQ(m_session.m_resources.size(), 1u);
    EXPECT_EQ(m_session.m_resources[0].m_Resource.GetType(), 5u);
    EXPECT_EQ(m_session.m_resources[0].m_Resource.GetValue(), 9u);
    EXPECT_EQ(m_session.m_resources[0].m_UpdateType, UPDATE_TYPE_ADD);
    std::vector<CKwTestAVContainer::Command> status = m_container.CommandsOf(KW_AV_CMD_DEVICE_STATUS);
    ASSERT_FALSE(status.empty());
    // The words are the user, its status bits and 0x00600300, the same id that voice packets are
    // sent to.
    EXPECT_EQ(status.back().m_words, (std::vector<DWORD>{kAVLocalUser, KW_VOIP_STATUS_DEVICE, 0x00600300u}));

    AddCommandChannel();
    std::vector<CQuenAVCPduPassOrBackMicro> passes = Passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].GetDstId().GetBuffer(), kAVLocalUser);
    EXPECT_EQ(passes[0].IsPassMicro(), 1);
}

TEST_F(AVComponentVoip, CommandChannelOfANonHostIsKeptAndNothingSent)
{
    Enrolled();
    AddCommandChannel();
    // The id is kept for later: PassMicro and PassBackMicro send to this channel once it is known,
    // and to 0 before that.
    EXPECT_EQ(m_component->GetVoipCmdChannel().GetChannelId().GetBuffer(), kCommandChannel);
    EXPECT_TRUE(Passes().empty());
}

TEST_F(AVComponentVoip, GatewayCodecResourceSetsTheChannelsCodec)
{
    CVoipComponent& component = Enrolled();
    auto update = [&](DWORD aType, DWORD aValue, CUpdateType aKind) {
        CUpdateResource resource(CQuenResource(static_cast<RESOURCE_TYPE>(aType), "", aValue), aKind);
        component.OnUpdateResource(1, &resource);
    };
    CKwTestLogProbe probe;
    update(27, 18, UPDATE_TYPE_MODIFY); // nothing to modify yet
    EXPECT_TRUE(AVLogged(probe, "CVoipComponent::OnUpdateResource, failed. rv: 10005"));
    update(26, 18, UPDATE_TYPE_ADD); // not the voice's
    // 42 is the codec in force before any gateway resource. Neither the failed modify nor the type
    // 26 add has touched it.
    EXPECT_EQ(component.GetVoipChannel()->GetCodec().codecType, 42);
    update(27, 18, UPDATE_TYPE_ADD);
    EXPECT_EQ(component.GetVoipChannel()->GetCodec().codecType, 18);
    // Only the low part of the value selects the codec: 0x108 gives 8. The stored resource still
    // keeps the whole 0x108, as checked below.
    update(27, 0x108, UPDATE_TYPE_MODIFY);
    EXPECT_EQ(component.GetVoipChannel()->GetCodec().codecType, 8);
    // A remove neither forgets the stored resource nor restores the earlier codec. The 18 it
    // carries is ignored too, so 0x108 and codec 8 remain.
    update(27, 18, UPDATE_TYPE_REMOVE);
    ASSERT_NE(component.GetCodecResource(), nullptr);
    EXPECT_EQ(component.GetCodecResource()->GetValue(), 0x108u);
    EXPECT_EQ(component.GetVoipChannel()->GetCodec().codecType, 8);
}

TEST_F(AVComponentVoip, APresenterPassesTheMicrophoneToJoiningGatewayUsers)
{
    struct Case
    {
        const char* m_name;
        DWORD m_localRole;
        bool m_passed;
    };
    for (const Case& c : {Case{"presenter", ROLE_PRESENTOR, true}, Case{"attendee", 0, false}}) {
        SCOPED_TRACE(c.m_name);
        // A new fixture for each case starts with empty records, so the counts below belong to one
        // role only. gtest does not manage this object, hence the explicit SetUp and TearDown.
        AVComponentVoip t;
        t.SetUp();
        // The roster holds 0x01200900 while the update below names 0x01200901. They match because
        // the low byte is not part of the roster key: 0x01200901 & 0xFFFFFF00 is 0x01200900.
        t.m_container.m_roster[0x01200900] = AVRoster(0x01200900, KW_AV_ROLE_H323_TERMINAL);
        CVoipComponent& component = t.Enrolled(c.m_localRole);
        t.AddCommandChannel();
        CUpdateSessRoster gateway = AVSessRoster(0x01200901, UPDATE_TYPE_ADD, 0x1234);
        component.OnRosterUpdateIndication(1, &gateway);
        std::vector<CQuenAVCPduPassOrBackMicro> passes = t.Passes();
        size_t resources = 0;
        for (const CUpdateResource& resource : t.m_session.m_resources) {
            // The list can hold resources of other types, such as the type 5 one from enrolling,
            // so only type 27 is counted.
            if (resource.m_Resource.GetType() == 27) {
                ++resources;
                EXPECT_EQ(resource.m_Resource.GetValue(), static_cast<DWORD>(KwVoipHardwareAudioCodec()));
                EXPECT_EQ(resource.m_Resource.GetParam1(), kAVLocalUser);
            }
        }
        EXPECT_EQ(resources, c.m_passed ? 1u : 0u);
        ASSERT_EQ(passes.size(), c.m_passed ? 1u : 0u);
        if (c.m_passed) {
            EXPECT_EQ(passes[0].GetDstId().GetBuffer(), 0x01200901u);
        }
        std::vector<CKwTestAVContainer::Command> status = t.m_container.CommandsOf(KW_AV_CMD_DEVICE_STATUS);
        // Checked for both roles: the joining user's status 0x1234 is passed on to the container
        // even when no microphone is passed.
        EXPECT_EQ(status.back().m_words, (std::vector<DWORD>{0x01200901u, 0x1234u, 0x00600300u}));
        t.TearDown();
    }
}

TEST_F(AVComponentVoip, VoicePacketsAreEncryptedFromByteSixteenBothWays)
{
    // Set before enrolling, since packets on media threads are handled without asking the session
    // for its options.
    m_session.m_options[4354] = 1;
    CVoipComponent& component = Enrolled();
    IVETransport* transport = Engine().Transport();
    ASSERT_NE(transport, nullptr);
    const std::string packet = AVRtp(0);
    // The engine's channel number does not change the route: packets from 0 and 2 go to the same
    // destination with the same bytes.
    for (int channel : {0, 2}) {
        std::string buffer = packet;
        transport->SendPacket(channel, buffer.data(), static_cast<int>(buffer.size()), 0);
    }
    // Exactly the head and no payload: there is nothing to encrypt, but the packet is still
    // stamped and sent.
    std::string tiny = AVRtp(0, 16);
    transport->SendPacket(0, tiny.data(), 16, 0);
    std::vector<CKwTestSessionClient::Sent> sent = SentOfFlag(3);
    ASSERT_EQ(sent.size(), 3u);
    // The packet was built with user 0 and has to leave as if built with the local user's id. The
    // head stays readable and encryption starts at byte 16.
    const std::string stamped = AVRtp(kAVLocalUser);
    const std::string expected = stamped.substr(0, 16) + CKwTestSessionClient::Xor(stamped.substr(16));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].m_dst, 0x00600300u);
        EXPECT_EQ(sent[i].m_bytes, expected);
    }
    EXPECT_EQ(sent[2].m_bytes, AVRtp(kAVLocalUser, 16));

    // What a peer sent comes back in clear to the engine.
    const std::string peer = AVRtp(kAVOtherUser);
    Engine().ClearCalls();
    // The component has to undo the cipher on the payload alone and hand the engine the peer's
    // packet unchanged, head included. The 16-byte packet after it has no payload and arrives as
    // it was sent.
    Receive(kAVOtherUser, 3, peer.substr(0, 16) + CKwTestSessionClient::Xor(peer.substr(16)));
    Receive(kAVOtherUser, 3, AVRtp(kAVOtherUser, 16));
    EXPECT_EQ(Engine().Packets(), (std::vector<std::string>{peer, AVRtp(kAVOtherUser, 16)}));
    (void)component;
}

// The conference's session answers options on its own thread only.
struct CThreadBoundSession : CKwTestSessionClient
{
    // Counts calls from any thread but the owner and still answers them, so a stray query shows up
    // as a count and not as a changed result.
    int GetOpt(DWORD aType, void* aValue) override
    {
        m_offThread += std::this_thread::get_id() != m_owner ? 1 : 0;
        return CKwTestSessionClient::GetOpt(aType, aValue);
    }
    // Taken when the object is constructed, so the thread that creates the session counts as its
    // owner.
    std::thread::id m_owner = std::this_thread::get_id();
    // Atomic because a media thread may increment it while the test's thread owns the object.
    std::atomic<int> m_offThread{0};
};

TEST_F(AVComponentVoip, VoiceOnMediaThreadsDoesNotAskTheSessionForItsOptions)
{
    // Constructed on the test's thread, so options read while enrolling are counted as the
    // owner's.
    CKwTestEnrolledVoice<CThreadBoundSession> voice(true);
    ASSERT_NE(Engine().Transport(), nullptr);
    const std::string peer = AVRtp(CKwTestEnrolledVoice<>::kOther);
    std::thread media([&] {
        std::string packet = AVRtp(0);
        Engine().Transport()->SendPacket(0, packet.data(), static_cast<int>(packet.size()), 0);
        const std::string ciphered = peer.substr(0, 16) + CKwTestSessionClient::Xor(peer.substr(16));
        voice.m_component->OnReceiveData(CQuenSID(CKwTestEnrolledVoice<>::kOther), KwVoipDataSid(), DATA_PRIORITY_HIGH,
                                         3, static_cast<DWORD>(ciphered.size()), ciphered.data());
    });
    // Joined before any check, so both packets are fully handled and the locals captured by
    // reference outlive the thread.
    media.join();
    EXPECT_EQ(voice.m_session.m_offThread.load(), 0);
    // Both ways still ciphered behind the head, as the session said on its own thread.
    ASSERT_FALSE(voice.m_session.SentData().empty());
    const std::string sent = voice.m_session.SentData().back().m_bytes;
    EXPECT_EQ(sent.substr(16), CKwTestSessionClient::Xor(AVRtp(CKwTestEnrolledVoice<>::kLocal).substr(16)));
    ASSERT_FALSE(Engine().Packets().empty());
    EXPECT_EQ(Engine().Packets().back(), peer);
}

TEST_F(AVComponentVoip, VoicePayloadsBeyondTheCipherBufferAreDropped)
{
    m_session.m_options[4354] = 1;
    Enrolled();
    Engine().ClearCalls();
    // The limit applies to the payload without the head: 16 + 1024 = 1040 bytes pass and 1041 are
    // dropped. Sending below follows the same limit.
    std::string big = AVRtp(kAVOtherUser, 16 + 1025);
    Receive(kAVOtherUser, 3, big);
    Receive(kAVOtherUser, 3, AVRtp(kAVOtherUser, 16 + 1024));
    ASSERT_EQ(Engine().Packets().size(), 1u);
    EXPECT_EQ(Engine().Packets()[0].size(), 16u + 1024u);
    std::string out = AVRtp(0, 16 + 1025);
    Engine().Transport()->SendPacket(0, out.data(), static_cast<int>(out.size()), 0);
    EXPECT_TRUE(SentOfFlag(3).empty());
}

TEST_F(AVComponentVoip, DecryptionFailuresDropThePacket)
{
    m_session.m_options[4354] = 1;
    // Makes the session's decryption fail with 10001. The packet must then be dropped, or
    // undecoded bytes would be played as voice.
    m_session.m_decryptResult = 10001;
    Enrolled();
    Engine().ClearCalls();
    Receive(kAVOtherUser, 3, AVRtp(kAVOtherUser));
    EXPECT_TRUE(Engine().Packets().empty());
}

TEST_F(AVComponentVoip, SpeakerNoticesOfOneToSixSpeakers)
{
    Enrolled();
    auto notice = [](int aCount) {
        // Sized once and never grown, because the list holds pointers to its elements until the
        // unit is encoded.
        std::vector<MICROPHONE_PRIVILEGE_INFO> infos(static_cast<size_t>(aCount));
        MicrophonePrivilegeList list;
        for (int i = 0; i < aCount; ++i) {
            infos[static_cast<size_t>(i)].dwUserId = 0x01200100u + 0x100u * static_cast<DWORD>(i);
            infos[static_cast<size_t>(i)].byPrivilege = static_cast<BYTE>(i % 2);
            list.push_back(&infos[static_cast<size_t>(i)]);
        }
        return AVEncode(CQuenAVCPduSpeakerActiveNotify(CQuenSID(1), CQuenSID(2), list));
    };
    // Six comes last so that its entries are still there for the checks after the loop. Counts of
    // 0 and 7 are outside the range and report nobody.
    for (int count : {0, 7, 6}) {
        SCOPED_TRACE(count);
        m_container.m_speakers.clear();
        Receive(kAVHostUser, 1, notice(count));
        EXPECT_EQ(m_container.m_speakers.size(), count == 6 ? 6u : 0u);
    }
    // Entry 1 is 0x01200100 + 0x100 = 0x01200200 with privilege 1 % 2 = 1, so it is speaking;
    // entry 2 has 0 and is not.
    EXPECT_EQ(m_container.m_speakers[1].m_user, 0x01200200u);
    EXPECT_EQ(m_container.m_speakers[1].m_speaking, 1);
    EXPECT_EQ(m_container.m_speakers[2].m_speaking, 0);
}

TEST_F(AVComponentVoip, MicrophonePassesComeOnlyFromTheHostPresenterOrTheUserForItsOwnNode)
{
    struct Case
    {
        const char* m_name;
        DWORD m_source;
        // The id written inside the unit, while m_source is the one delivered with it. In the
        // third case they differ, and naming the host inside does not help a unit that came from
        // another attendee.
        DWORD m_requester;
        DWORD m_destination;
        int m_pass;
        bool m_sending;
    };
    const Case cases[] = {
        {"host passes", kAVHostUser, kAVHostUser, kAVLocalUser, 1, true},
        {"another attendee passes", kAVOtherUser, kAVOtherUser, kAVLocalUser, 1, false},
        {"forged requester", kAVOtherUser, kAVHostUser, kAVLocalUser, 1, false},
        {"pass for another node", kAVHostUser, kAVHostUser, kAVOtherUser, 1, false},
        {"the user itself", kAVLocalUser, kAVLocalUser, kAVLocalUser, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        AVComponentVoip t;
        t.SetUp();
        t.Enrolled();
        t.Receive(c.m_source, 1,
                  AVEncode(CQuenAVCPduPassOrBackMicro(CQuenSID(c.m_requester), CQuenSID(c.m_destination), c.m_pass)));
        EXPECT_EQ(t.m_component->GetVoipChannel()->IsSending() != FALSE, c.m_sending);
        EXPECT_EQ(t.m_component->HasMicro() != FALSE, c.m_sending);
        // An accepted pass starts sending, takes the microphone and sets one new status; a refused
        // one does none of these. Counted before the host takes the microphone back below.
        EXPECT_EQ(t.m_session.m_statuses.size(), c.m_sending ? 1u : 0u);
        if (c.m_sending) {
            EXPECT_EQ(t.m_session.m_statuses[0].m_new & KW_VOIP_STATUS_MICRO, KW_VOIP_STATUS_MICRO);
            t.Receive(kAVHostUser, 1,
                      AVEncode(CQuenAVCPduPassOrBackMicro(CQuenSID(kAVHostUser), CQuenSID(kAVLocalUser), 0)));
            EXPECT_FALSE(t.m_component->GetVoipChannel()->IsSending());
            EXPECT_FALSE(t.m_component->HasMicro());
        }
        t.TearDown();
    }
}

TEST_F(AVComponentVoip, PassWithoutAChannelChangesNoStatus)
{
    CVoipComponent& component = Enrolled();
    component.UnloadDevice();
    std::vector<CKwTestAVContainer::Command> status = m_container.CommandsOf(KW_AV_CMD_DEVICE_STATUS);
    EXPECT_EQ(status.back().m_words[1] & (KW_VOIP_STATUS_DEVICE | KW_VOIP_STATUS_MICRO), 0u);
    CQuenAVCPduPassOrBackMicro pass(CQuenSID(kAVHostUser), CQuenSID(kAVLocalUser), 1);
    // Called directly to see the result code. With no channel the pass fails with 10002 before any
    // status is set, so the user is never shown holding a microphone that cannot send.
    EXPECT_EQ(component.HandlePassOrBackMicro(&pass, CQuenSID(kAVHostUser)), 10002);
    EXPECT_TRUE(m_session.m_statuses.empty());
}

TEST_F(AVComponentVoip, PassMicroSendsForRosterUsersOnly)
{
    CVoipComponent& component = Enrolled();
    // This user is not in the roster, so no unit is sent.
    component.PassMicro(0x01200a00);
    EXPECT_TRUE(Passes().empty());
    // Before a command channel came, the unit goes to channel 0.
    component.PassMicro(kAVOtherUser & 0xFFFFFF00u);
    std::vector<CKwTestSessionClient::Sent> units = SentOfFlag(1);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].m_dst, 0u);
    AddCommandChannel();
    component.PassBackMicro(kAVOtherUser & 0xFFFFFF00u);
    std::vector<CQuenAVCPduPassOrBackMicro> passes = Passes();
    // The command channel itself added no unit for this attendee, so the two are the pass and the
    // pass back.
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(SentOfFlag(1)[1].m_dst, kCommandChannel);
    EXPECT_EQ(passes[1].IsPassMicro(), 0);
    EXPECT_EQ(passes[1].GetRqstId().GetBuffer(), kAVLocalUser);
}

TEST_F(AVComponentVoip, OtherUnitsAreDroppedWithALine)
{
    Enrolled();
    CKwTestLogProbe probe;
    Receive(kAVHostUser, 1, std::string(1, static_cast<char>(QUEN_AVC_AUDIO_CODEC_CHANGE_RQST)));
    Receive(kAVHostUser, 1, AVEncode(CQuenAVCPduVideoData()));
    // 0x12 is 18, the type of the microphone pass, but its body is cut short, so decoding fails.
    // The length is given explicitly as 2 and appears in the logged line.
    Receive(kAVHostUser, 1, std::string("\x12\x01", 2));
    EXPECT_TRUE(AVLogged(probe, "CVoipComponent::OnReceiveData, type(14) not support."));
    EXPECT_TRUE(AVLogged(probe, "CVoipComponent::OnReceiveData, CQuenAVCPduBase::DecodePDU() fail. Len:2. Flag:1"));
}

TEST_F(AVComponentVoip, VoiceParametersAnswerAnyoneButChangeOnlyAtTheHostsWord)
{
    CVoipComponent& component = Enrolled();
    // The two flags tell the kinds apart: get 1 and set 0 is a read, 0 and 1 a write, 0 and 0 an
    // answer.
    auto unit = [](DWORD aSrc, DWORD aDst, int aGet, int aSet, DWORD aIndex, DWORD aValue) {
        return AVEncode(CQuenAVCPduVoipParam(CQuenSID(aSrc), CQuenSID(aDst), aGet, aSet, aIndex, aValue));
    };
    // A read from anyone is answered with the channel's value.
    Receive(kAVOtherUser, 1, unit(kAVOtherUser, kAVLocalUser, 1, 0, KW_VOIP_VOLUME_IN, 0));
    std::vector<CKwTestSessionClient::Sent> answers = SentOfFlag(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].m_dst, kAVOtherUser);
    // The answer swaps source and destination, clears both flags and carries the channel's current
    // value, 60.
    EXPECT_EQ(answers[0].m_bytes, unit(kAVLocalUser, kAVOtherUser, 0, 0, KW_VOIP_VOLUME_IN, 60));
    // Writes: the host's are clamped to the dialog's ranges, anyone else's are refused.
    Receive(kAVHostUser, 1, unit(kAVHostUser, kAVLocalUser, 0, 1, KW_VOIP_VOLUME_OUT, 250));
    Receive(kAVHostUser, 1, unit(kAVHostUser, kAVLocalUser, 0, 1, KW_VOIP_QUALITY, 9));
    Receive(kAVHostUser, 1, unit(kAVHostUser, kAVLocalUser, 0, 1, KW_VOIP_EC, 7));
    Receive(kAVOtherUser, 1, unit(kAVOtherUser, kAVLocalUser, 0, 1, KW_VOIP_AGC, 0));
    Receive(kAVHostUser, 1, unit(kAVHostUser, kAVOtherUser, 0, 1, KW_VOIP_VAD, 0)); // another node's
    CVoIPChannel* channel = component.GetVoipChannel();
    // Out-of-range writes are clamped to the nearest limit, not refused: 250 becomes 100, quality
    // 9 becomes 2 and switch value 7 becomes 1.
    EXPECT_EQ(channel->GetSetting(KW_VOIP_VOLUME_OUT), 100);
    EXPECT_EQ(channel->GetSetting(KW_VOIP_QUALITY), 2);
    EXPECT_EQ(channel->GetSetting(KW_VOIP_EC), 1);
    EXPECT_EQ(channel->GetSetting(KW_VOIP_AGC), 1);
    EXPECT_EQ(channel->GetSetting(KW_VOIP_VAD), 1);
    // The clamped value is also what gets saved in the settings, not the 250 that was received.
    EXPECT_EQ(Read("Voip_VolumeOut"), 100);
    // Answers count only from the user shown.
    component.GetSetVoipPanel().SetUserId(kAVOtherUser & 0xFFFFFF00u);
    Receive(kAVHostUser, 1, unit(kAVHostUser, kAVLocalUser, 0, 0, KW_VOIP_VOLUME_IN, 33));
    EXPECT_EQ(component.GetSetVoipPanel().GetReceived(KW_VOIP_VOLUME_IN), 0);
    Receive(kAVOtherUser, 1, unit(kAVOtherUser, kAVLocalUser, 0, 0, KW_VOIP_VOLUME_IN, 133));
    // Received answers are clamped as well: 133 is shown as 100.
    EXPECT_EQ(component.GetSetVoipPanel().GetReceived(KW_VOIP_VOLUME_IN), 100);
}

TEST_F(AVComponentVoip, RefusedDevicesAreReportedAsNotReady)
{
    // Set before enrolling, because the device state already goes out with the join notice.
    Engine().m_soundDeviceRefusals = 1000;
    CVoipComponent& component = Enrolled();
    ASSERT_EQ(m_container.m_joined.size(), 1u);
    // The join still happens without a device; only the state differs, 0 here against 1 when the
    // devices open.
    EXPECT_EQ(m_container.m_joined[0].m_state, 0u);
    // Starts at 7 so that the 0 below proves the call wrote it. The call itself succeeds even
    // though the device is not ready.
    DWORD state = 7;
    EXPECT_EQ(component.GetDeviceState(0, &state), 0);
    EXPECT_EQ(state, 0u);
    std::vector<CKwTestAVContainer::Command> status = m_container.CommandsOf(KW_AV_CMD_DEVICE_STATUS);
    EXPECT_EQ(status.back().m_words[1] & KW_VOIP_STATUS_DEVICE, 0u);
}

TEST_F(AVComponentVoip, DetachTakesTheMicrophoneBackAndClosesTheDevices)
{
    CVoipComponent& component = Enrolled();
    AddCommandChannel();
    ASSERT_EQ(component.GetVoipChannel()->Start(), 1);
    EXPECT_EQ(component.Detach(0), 0);
    std::vector<CQuenAVCPduPassOrBackMicro> passes = Passes();
    // Adding the command channel sent nothing for this attendee, so the single unit comes from
    // Detach: a pass back addressed to the local user itself.
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].IsPassMicro(), 0);
    EXPECT_EQ(passes[0].GetDstId().GetBuffer(), kAVLocalUser);
    // Detach closes the devices but keeps the channel object, which can still be queried.
    EXPECT_FALSE(component.GetVoipChannel()->IsDeviceOpened());
}

} // namespace
