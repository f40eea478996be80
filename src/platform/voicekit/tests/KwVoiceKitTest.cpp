// The voice kit's calls, channels, codecs and hooks, driven by hand (no device loop) unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"
#include "KwTestSox.h"
#include "KwTestTempDir.h"
#include "KwVoiceKit.h"
#include "KwVoiceKitCodec.h"
#include "KwVoiceKitControl.h"

namespace {

// Keeps what a channel sends; with a peer channel, feeds it there too (unless the drop rule says no).
class CRecordingTransport : public GIPSVE_Transport
{
public:
    // The packet is stored before the peer gets it, so m_packets also holds packets that the peer
    // refuses. The result of feeding is ignored here; tests read the peer's counters instead.
    void SendPacket(int aChannel, const void* aData, int aLength) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const uint8_t* bytes = static_cast<const uint8_t*>(aData);
        m_channels.push_back(aChannel);
        m_packets.emplace_back(bytes, bytes + aLength);
        size_t index = m_packets.size() - 1;
        if (m_peer >= 0 && !(m_dropEvery && index % m_dropEvery == m_dropEvery - 1))
            (void)CKwVoiceKit::Instance().GIPSVE_ReceivedRTPPacket(m_peer, aData, aLength);
    }
    // Needed by the device loop test, which polls m_packets while the loop is sending. The tests
    // that step by hand read the vectors without it.
    std::mutex m_lock;
    std::vector<int> m_channels;
    std::vector<std::vector<uint8_t>> m_packets;
    // Below 0 there is no peer and packets are only recorded.
    int m_peer = -1;
    size_t m_dropEvery = 0;
};

// Notes the arguments and the first sample of each call and leaves the samples as they are, so a
// hooked channel sounds the same as one without a hook. It reads aSamples[0], so aCount must be at
// least 1.
class CRecordingProcess : public GIPSVE_MediaProcess
{
public:
    void process(int aChannel, short* aSamples, int aCount, int aRate) override
    {
        m_calls.push_back({aChannel, aCount, aRate, aSamples[0]});
    }
    struct Call
    {
        int m_channel, m_count, m_rate;
        short m_first;
    };
    std::vector<Call> m_calls;
};

// All tests share the one kit instance. Several leave channels behind while others expect numbers
// from 0, so they count on each pair of Terminate and Init giving an empty kit.
class VoiceKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set ahead of any StartSend or StartPlayout, so that these open no sound device and
        // KwVoiceKitStep moves the audio.
        KwVoiceKitUseDevices(false);
        ASSERT_EQ(0, m_kit.GIPSVE_Init());
    }
    void TearDown() override
    {
        // Injected failures are kept outside the channels and would otherwise hit the calls of the
        // next test.
        KwVoiceKitClearFailures();
        (void)m_kit.GIPSVE_Terminate();
    }
    // aStart is the index of the first sample within an endless tone. Frames made one by one with
    // aStart 0, 160, 320 join without a jump in phase, which a codec would turn into audible
    // clicks and which would spoil the correlation.
    static std::vector<int16_t> Tone(size_t aSamples, double aFrequency, double aAmplitude, size_t aStart = 0)
    {
        std::vector<int16_t> samples(aSamples);
        for (size_t i = 0; i < aSamples; ++i)
            samples[i] = static_cast<int16_t>(aAmplitude * std::sin(2 * M_PI * aFrequency * (aStart + i) / 16000));
        return samples;
    }
    // Steps a sending channel into a playing one for aSteps frames of a tone; the played sound comes back.
    std::vector<int16_t> Run(int aSteps)
    {
        // A step gives 160 samples whether or not a packet was due, so the result has aSteps * 160
        // samples, including the silence before the first packet plays.
        std::vector<int16_t> played;
        for (int step = 0; step < aSteps; ++step) {
            std::vector<int16_t> frame = Tone(160, 440, 8000, static_cast<size_t>(step) * 160);
            int16_t out[160];
            KwVoiceKitStep(frame.data(), out);
            played.insert(played.end(), out, out + 160);
        }
        return played;
    }
    // The delay through codec and buffer is not known, so a range of lags is tried: a period of
    // 440 Hz at 16 kHz is 36.4 samples, which 40 lags cover. Dividing by both energies makes the
    // result independent of loudness: 1 is a pure tone of that frequency, and sound unlike it
    // comes out near 0. aFrom leaves out the start-up.
    static double Correlation(const std::vector<int16_t>& aPlayed, size_t aFrom, double aFrequency)
    {
        // The played sound's best normalised match with the tone at any lag of one period.
        double best = 0;
        for (int lag = 0; lag < 40; ++lag) {
            double dot = 0, energyA = 0, energyB = 0;
            for (size_t i = aFrom; i < aPlayed.size(); ++i) {
                double reference = std::sin(2 * M_PI * aFrequency * (static_cast<double>(i) + lag) / 16000);
                dot += aPlayed[i] * reference;
                energyA += static_cast<double>(aPlayed[i]) * aPlayed[i];
                energyB += reference * reference;
            }
            // Pure silence has no energy to divide by; it keeps the result at 0 and so fails any
            // threshold above that.
            if (energyA > 0)
                best = std::max(best, dot / std::sqrt(energyA * energyB));
        }
        return best;
    }
    CKwVoiceKit& m_kit = CKwVoiceKit::Instance();
};

TEST_F(VoiceKit, CodecListIsReadByIndexInTheRecordLayout)
{
    struct Row
    {
        int m_payloadType, m_frequency, m_samples, m_silence;
    };
    // In the order of the codec table, since the index is what the kit's callers go by. The last
    // column is the silence length, 0 for the two logarithmic codecs.
    const Row rows[] = {{103, 16000, 320, 13}, {18, 8000, 160, 2}, {0, 8000, 160, 0}, {8, 8000, 160, 0}};
    ASSERT_EQ(4, m_kit.GIPSVE_GetNofCodecs());
    for (int i = 0; i < 4; ++i) {
        KwVoiceKitCodec codec{};
        ASSERT_EQ(0, m_kit.GIPSVE_GetCodec(i, codec));
        EXPECT_EQ(rows[i].m_payloadType, codec.pltype) << i;
        EXPECT_EQ(rows[i].m_frequency, codec.plfreq) << i;
        EXPECT_EQ(rows[i].m_samples, codec.pacsize) << i;
        EXPECT_EQ(1, codec.channels) << i;
        EXPECT_GT(std::strlen(codec.plname), 0u) << i;
        EXPECT_EQ(rows[i].m_silence, CKwVoiceKitCodec::SilenceBytes(codec.pltype)) << i;
    }
    KwVoiceKitCodec codec{};
    // The nearest indexes on either side of the valid 0 to 3.
    for (int index : {-1, 4}) {
        EXPECT_EQ(-1, m_kit.GIPSVE_GetCodec(index, codec)) << index;
        EXPECT_EQ(KW_VOICEKIT_ERR_ARGUMENT, m_kit.GIPSVE_GetLastError());
    }
}

TEST_F(VoiceKit, CallsFailBeforeInitAndWhereTheTestAsks)
{
    // Undoes the fixture's Init, so that the next calls meet a kit that is not initialised; Init
    // is then repeated for the rest of the test.
    ASSERT_EQ(0, m_kit.GIPSVE_Terminate());
    EXPECT_EQ(-1, m_kit.GIPSVE_CreateChannel());
    EXPECT_EQ(KW_VOICEKIT_ERR_NOT_INITED, m_kit.GIPSVE_GetLastError());
    EXPECT_EQ(-1, m_kit.GIPSVE_GetNofCodecs());
    ASSERT_EQ(0, m_kit.GIPSVE_Init());

    int channel = m_kit.GIPSVE_CreateChannel();
    ASSERT_EQ(0, channel);
    CRecordingTransport transport;
    CRecordingProcess hook;
    // Shared by reference with the rows below: the GIPSVE_GetCodec row overwrites it with record
    // 0, and the GIPSVE_SetSendCodec row then passes that one on.
    KwVoiceKitCodec codec = CKwVoiceKitCodec::At(1);
    struct Row
    {
        const char* m_call;
        std::function<int()> m_run;
    };
    // The order matters because each row also has to succeed once. The transport is set before
    // sending starts, as sending without one is refused, and each stop follows its start. The
    // channel creation maps its number to 0 and adds a second channel that nothing else here uses.
    const Row rows[] = {
        {"GIPSVE_SetNetworkStatus", [&] { return m_kit.GIPSVE_SetNetworkStatus(0); }},
        {"GIPSVE_GetNofCodecs", [&] { return m_kit.GIPSVE_GetNofCodecs(); }},
        {"GIPSVE_GetCodec", [&] { return m_kit.GIPSVE_GetCodec(0, codec); }},
        {"GIPSVE_SetSendCodec", [&] { return m_kit.GIPSVE_SetSendCodec(channel, codec); }},
        {"GIPSVE_SetNRStatus", [&] { return m_kit.GIPSVE_SetNRStatus(true); }},
        {"GIPSVE_SetECStatus", [&] { return m_kit.GIPSVE_SetECStatus(true); }},
        {"GIPSVE_SetVADStatus", [&] { return m_kit.GIPSVE_SetVADStatus(false); }},
        {"GIPSVE_SetAGCStatus", [&] { return m_kit.GIPSVE_SetAGCStatus(true); }},
        {"GIPSVE_SetSoundDevices", [&] { return m_kit.GIPSVE_SetSoundDevices(0, 0); }},
        {"GIPSVE_CheckIfAudioIsAvailable", [&] { return m_kit.GIPSVE_CheckIfAudioIsAvailable(1, 1); }},
        {"GIPSVE_GetMicVolume", [&] { return m_kit.GIPSVE_GetMicVolume(); }},
        {"GIPSVE_SetMicVolume", [&] { return m_kit.GIPSVE_SetMicVolume(100); }},
        {"GIPSVE_GetSpeakerVolume", [&] { return m_kit.GIPSVE_GetSpeakerVolume(); }},
        {"GIPSVE_SetSpeakerVolume", [&] { return m_kit.GIPSVE_SetSpeakerVolume(100); }},
        {"GIPSVE_GetInputLevel", [&] { return m_kit.GIPSVE_GetInputLevel(); }},
        {"GIPSVE_GetOutputLevel", [&] { return m_kit.GIPSVE_GetOutputLevel(); }},
        {"GIPSVE_SetSendTransport", [&] { return m_kit.GIPSVE_SetSendTransport(channel, &transport); }},
        {"GIPSVE_StartSend", [&] { return m_kit.GIPSVE_StartSend(channel); }},
        {"GIPSVE_StopSend", [&] { return m_kit.GIPSVE_StopSend(channel); }},
        {"GIPSVE_StartPlayout", [&] { return m_kit.GIPSVE_StartPlayout(channel); }},
        {"GIPSVE_StopPlayout", [&] { return m_kit.GIPSVE_StopPlayout(channel); }},
        {"GIPSVE_EnableExternalMediaProcessing",
         [&] { return m_kit.GIPSVE_EnableExternalMediaProcessing(true, KW_VOICEKIT_PROCESS_PLAY, channel, &hook); }},
        {"GIPSVE_CreateChannel", [&] { return m_kit.GIPSVE_CreateChannel() >= 0 ? 0 : -1; }},
    };
    // Each row runs twice. The first run uses up the single injected failure; the second shows
    // that the count ended there and that the failed call did not block a later one. The second
    // check is for 0 or more, because the getters return counts, volumes and levels.
    for (const Row& row : rows) {
        KwVoiceKitFail(row.m_call);
        EXPECT_EQ(-1, row.m_run()) << row.m_call;
        EXPECT_EQ(KW_VOICEKIT_ERR_INJECTED, m_kit.GIPSVE_GetLastError()) << row.m_call;
        EXPECT_GE(row.m_run(), 0) << row.m_call << " after its one failure";
    }
    // A negative count does not run out, so two calls in a row fail. The delete that works after
    // clearing shows that the failed ones left the channel in place.
    KwVoiceKitFail("GIPSVE_DeleteChannel", -1);
    EXPECT_EQ(-1, m_kit.GIPSVE_DeleteChannel(channel));
    EXPECT_EQ(-1, m_kit.GIPSVE_DeleteChannel(channel));
    KwVoiceKitClearFailures();
    EXPECT_EQ(0, m_kit.GIPSVE_DeleteChannel(channel));
    // TearDown clears this injection if the call should not use it up.
    KwVoiceKitFail("GIPSVE_Init");
    EXPECT_EQ(-1, m_kit.GIPSVE_Init());
}

TEST_F(VoiceKit, ChannelsAreNumberedFromZeroAndReused)
{
    EXPECT_EQ(0, m_kit.GIPSVE_CreateChannel());
    EXPECT_EQ(1, m_kit.GIPSVE_CreateChannel());
    EXPECT_EQ(2, m_kit.GIPSVE_CreateChannel());
    // Leaves a gap between 0 and 2. The next channel must fill it as number 1 rather than become
    // 3, and the total is then 3 again.
    EXPECT_EQ(0, m_kit.GIPSVE_DeleteChannel(1));
    EXPECT_EQ(1, m_kit.GIPSVE_CreateChannel());
    EXPECT_EQ(3, KwVoiceKitState().m_channels);
    struct Row
    {
        const char* m_what;
        std::function<int()> m_run;
    };
    CRecordingTransport transport;
    // Neither 7 nor -1 is a channel here. The receive row passes a single byte, which is no RTP
    // packet either, yet the channel error is expected: the channel is checked before the packet.
    const Row rows[] = {
        {"delete", [&] { return m_kit.GIPSVE_DeleteChannel(7); }},
        {"transport", [&] { return m_kit.GIPSVE_SetSendTransport(7, &transport); }},
        {"start send", [&] { return m_kit.GIPSVE_StartSend(7); }},
        {"stop playout", [&] { return m_kit.GIPSVE_StopPlayout(-1); }},
        {"codec", [&] { return m_kit.GIPSVE_SetSendCodec(7, CKwVoiceKitCodec::At(0)); }},
        {"receive", [&] { return m_kit.GIPSVE_ReceivedRTPPacket(7, "x", 1); }},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(-1, row.m_run()) << row.m_what;
        EXPECT_EQ(KW_VOICEKIT_ERR_CHANNEL, m_kit.GIPSVE_GetLastError()) << row.m_what;
    }
    // Sending needs a transport; an unknown codec is refused.
    EXPECT_EQ(-1, m_kit.GIPSVE_StartSend(0));
    // Channel 0 exists, so the error must name the missing transport as a wrong state and not as a
    // wrong channel.
    EXPECT_EQ(KW_VOICEKIT_ERR_STATE, m_kit.GIPSVE_GetLastError());
    KwVoiceKitCodec unknown = CKwVoiceKitCodec::At(0);
    // A valid record in every other field; 4 is none of the four listed payload types (103, 18, 0
    // and 8).
    unknown.pltype = 4;
    EXPECT_EQ(-1, m_kit.GIPSVE_SetSendCodec(0, unknown));
    EXPECT_EQ(KW_VOICEKIT_ERR_CODEC, m_kit.GIPSVE_GetLastError());
}

TEST_F(VoiceKit, ScriptedSenderHandsItsSizesToTheTransportAsRtp)
{
    int channel = m_kit.GIPSVE_CreateChannel();
    CRecordingTransport transport;
    ASSERT_EQ(-1, KwVoiceKitScriptSend(channel, {30}));
    ASSERT_EQ(0, m_kit.GIPSVE_SetSendTransport(channel, &transport));
    KwVoiceKitCodec narrow = CKwVoiceKitCodec::At(1);
    ASSERT_EQ(0, m_kit.GIPSVE_SetSendCodec(channel, narrow));
    // The payloads need not be valid for the codec: its decoder would refuse 32 bytes, as that is
    // no whole number of 10-byte frames. The scripted sender passes them on as they are.
    ASSERT_EQ(0, KwVoiceKitScriptSend(channel, {30, 32, 2}, 0x40));
    ASSERT_EQ(3u, transport.m_packets.size());
    const size_t sizes[] = {30, 32, 2};
    // Runs on across the packets: the first payload starts at 0x40, the second at 0x40 + 30 = 0x5E
    // and the third at 0x5E + 32 = 0x7E.
    uint8_t fill = 0x40;
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<uint8_t>& packet = transport.m_packets[i];
        // 12 bytes of plain RTP header come first, so the packets are 42, 44 and 14 bytes long.
        ASSERT_EQ(12 + sizes[i], packet.size());
        EXPECT_EQ(channel, transport.m_channels[i]);
        // 0x80 is RTP version 2 with no padding, no extension and no CSRC entries. The next byte
        // is the payload type alone, so the marker bit is clear.
        EXPECT_EQ(0x80, packet[0]);
        EXPECT_EQ(18, packet[1]);
        uint16_t sequence = static_cast<uint16_t>((packet[2] << 8) | packet[3]);
        uint32_t timestamp = (uint32_t(packet[4]) << 24) | (packet[5] << 16) | (packet[6] << 8) | packet[7];
        // The channel chooses its own starting values, so the checks are relative to the first
        // packet. The cast lets a sequence number that passes 65535 go on from 0.
        uint16_t firstSequence = static_cast<uint16_t>((transport.m_packets[0][2] << 8) | transport.m_packets[0][3]);
        uint32_t firstTimestamp = (uint32_t(transport.m_packets[0][4]) << 24) | (transport.m_packets[0][5] << 16) |
                                  (transport.m_packets[0][6] << 8) | transport.m_packets[0][7];
        EXPECT_EQ(static_cast<uint16_t>(firstSequence + i), sequence);
        // Each packet moves the timestamp by the codec's 160 samples, whatever its payload length.
        EXPECT_EQ(firstTimestamp + 160 * i, timestamp);
        for (size_t b = 0; b < sizes[i]; ++b)
            ASSERT_EQ(fill++, packet[12 + b]);
    }
}

TEST_F(VoiceKit, MediaHookSeesCapturedFramesByChannelAndThePlayedMixAsMinusOne)
{
    int sender = m_kit.GIPSVE_CreateChannel();
    int player = m_kit.GIPSVE_CreateChannel();
    CRecordingTransport transport;
    CRecordingProcess hook;
    ASSERT_EQ(0, m_kit.GIPSVE_SetSendTransport(sender, &transport));
    // Refused twice: for a kind that is neither recording nor playing, and for switching on
    // without a hook. Neither attempt may leave anything behind, which the step before sending
    // starts would otherwise risk showing.
    EXPECT_EQ(-1, m_kit.GIPSVE_EnableExternalMediaProcessing(true, 3, sender, &hook));
    EXPECT_EQ(-1, m_kit.GIPSVE_EnableExternalMediaProcessing(true, KW_VOICEKIT_PROCESS_RECORD, sender, nullptr));
    ASSERT_EQ(0, m_kit.GIPSVE_EnableExternalMediaProcessing(true, KW_VOICEKIT_PROCESS_RECORD, sender, &hook));
    ASSERT_EQ(0, m_kit.GIPSVE_EnableExternalMediaProcessing(true, KW_VOICEKIT_PROCESS_PLAY, player, &hook));
    std::vector<int16_t> frame(160, 12345);
    KwVoiceKitStep(frame.data(), nullptr);
    EXPECT_TRUE(hook.m_calls.empty()) << "neither sends nor plays yet";
    ASSERT_EQ(0, m_kit.GIPSVE_StartSend(sender));
    ASSERT_EQ(0, m_kit.GIPSVE_StartPlayout(player));
    KwVoiceKitStep(frame.data(), nullptr);
    // One step makes both calls, the recording one first. It carries the sender's number; the
    // playing one sees the mix of all channels and so carries -1 instead of the player's number.
    ASSERT_EQ(2u, hook.m_calls.size());
    EXPECT_EQ(sender, hook.m_calls[0].m_channel);
    EXPECT_EQ(12345, hook.m_calls[0].m_first);
    EXPECT_EQ(-1, hook.m_calls[1].m_channel);
    // The playing hook is called even with nothing to play and gets a whole frame of zeros.
    EXPECT_EQ(0, hook.m_calls[1].m_first) << "nothing received: silence played";
    for (const CRecordingProcess::Call& call : hook.m_calls) {
        EXPECT_EQ(160, call.m_count);
        EXPECT_EQ(16000, call.m_rate);
    }
    // Switched off, the hook is not called again.
    ASSERT_EQ(0, m_kit.GIPSVE_EnableExternalMediaProcessing(false, KW_VOICEKIT_PROCESS_RECORD, sender, nullptr));
    ASSERT_EQ(0, m_kit.GIPSVE_EnableExternalMediaProcessing(false, KW_VOICEKIT_PROCESS_PLAY, player, nullptr));
    KwVoiceKitStep(frame.data(), nullptr);
    // Still the two calls from before, although both channels were running during the last step.
    EXPECT_EQ(2u, hook.m_calls.size());
    // The input level is measured without the hook: the last captured frame was the constant
    // 12345.
    EXPECT_GT(m_kit.GIPSVE_GetInputLevel(), 0);
}

TEST_F(VoiceKit, EachCodecCarriesAToneFromASendingToAPlayingChannel)
{
    for (int index = 0; index < CKwVoiceKitCodec::Count(); ++index) {
        const KwVoiceKitCodec& codec = CKwVoiceKitCodec::At(index);
        SCOPED_TRACE(codec.plname);
        int sender = m_kit.GIPSVE_CreateChannel();
        int player = m_kit.GIPSVE_CreateChannel();
        CRecordingTransport transport;
        // Packets go straight into the player during the step that completes them, so none is lost
        // or reordered on the way and nothing has to be concealed.
        transport.m_peer = player;
        ASSERT_EQ(0, m_kit.GIPSVE_SetSendCodec(sender, codec));
        ASSERT_EQ(0, m_kit.GIPSVE_SetSendTransport(sender, &transport));
        ASSERT_EQ(0, m_kit.GIPSVE_StartSend(sender));
        ASSERT_EQ(0, m_kit.GIPSVE_StartPlayout(player));
        // 100 steps are one second of sound. Every listed codec puts 20 ms in a packet, so the
        // sender completes one on every second step, 50 in all.
        std::vector<int16_t> played = Run(100);
        KwVoiceKitChannelStats stats = KwVoiceKitStats(player);
        EXPECT_EQ(50u, transport.m_packets.size()) << "a packet every 20 ms";
        EXPECT_EQ(transport.m_packets.size(), stats.m_received);
        EXPECT_EQ(0u, stats.m_concealed);
        // Fewer than 50, because the player holds some packets back before it starts and these may
        // still be waiting at the end.
        EXPECT_GT(stats.m_decoded, 40u);
        // The second half is the tone, at most a little changed by the codec.
        EXPECT_GT(Correlation(played, played.size() / 2, 440), 0.9);
        // Read while the player still exists and has just played the tone.
        EXPECT_GT(m_kit.GIPSVE_GetOutputLevel(), 0);
        // The channel keeps a bare pointer to the transport, which ends with this turn of the
        // loop, so the channels have to go first.
        ASSERT_EQ(0, m_kit.GIPSVE_DeleteChannel(sender));
        ASSERT_EQ(0, m_kit.GIPSVE_DeleteChannel(player));
    }
}

TEST_F(VoiceKit, LostPacketsAreConcealedAndReorderedOnesStillPlay)
{
    int sender = m_kit.GIPSVE_CreateChannel();
    int player = m_kit.GIPSVE_CreateChannel();
    CRecordingTransport transport;
    // No peer is set: the packets are only collected here, and the test feeds them to the player
    // itself, in its own order.
    ASSERT_EQ(0, m_kit.GIPSVE_SetSendTransport(sender, &transport));
    ASSERT_EQ(0, m_kit.GIPSVE_StartSend(sender));
    ASSERT_EQ(0, m_kit.GIPSVE_StartPlayout(player));
    // 60 packets, every 10th lost, each pair after the first few swapped.
    std::vector<int16_t> samples = Tone(60 * 320, 440, 8000);
    for (size_t i = 0; i < samples.size(); i += 160)
        KwVoiceKitStep(&samples[i], nullptr);
    ASSERT_EQ(60u, transport.m_packets.size());
    m_kit.GIPSVE_StopSend(sender);
    std::vector<std::vector<uint8_t>> sent = transport.m_packets;
    // Pairs (4, 5), (6, 7) up to (58, 59) change places. The first four stay in order, so the
    // player starts from the true beginning of the stream.
    for (size_t i = 4; i + 1 < sent.size(); i += 2)
        std::swap(sent[i], sent[i + 1]);
    size_t lost = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        // Counts places after the swap, so place 9 drops the packet that was sent as number 8.
        // Places 9, 19, 29, 39, 49 and 59 make 6 losses, and 54 packets arrive.
        if (i % 10 == 9) {
            ++lost;
            continue;
        }
        ASSERT_EQ(0, m_kit.GIPSVE_ReceivedRTPPacket(player, sent[i].data(), static_cast<int>(sent[i].size())));
        // Two steps play the 20 ms of the packet just fed, so on average the player uses up sound
        // as fast as it comes. A lost packet skips its steps along with its delivery.
        KwVoiceKitStep(nullptr, nullptr);
        KwVoiceKitStep(nullptr, nullptr);
    }
    KwVoiceKitChannelStats stats = KwVoiceKitStats(player);
    EXPECT_EQ(sent.size() - lost, stats.m_received);
    // Swapping neighbours must not make a packet miss its turn; the player's buffer has to be deep
    // enough to put them back in order.
    EXPECT_EQ(0u, stats.m_late);
    // Every lost packet but one at the very end is stood in for.
    EXPECT_GE(stats.m_concealed, lost - 1);
    // With 6 losses, from 5 to 11 packets may be concealed. The room above covers moments when the
    // buffer runs dry although nothing was lost.
    EXPECT_LE(stats.m_concealed, lost + 5);
    // A packet that comes after its turn is counted late and not played.
    ASSERT_EQ(0, m_kit.GIPSVE_ReceivedRTPPacket(player, sent[0].data(), static_cast<int>(sent[0].size())));
    // The call itself succeeds: a late packet is well-formed and taken in, and only the counter
    // tells that it was of no use.
    EXPECT_EQ(1u, KwVoiceKitStats(player).m_late);
}

TEST_F(VoiceKit, ReceivedPacketsThatAreNotItsRtpAreRefusedAndLogged)
{
    int player = m_kit.GIPSVE_CreateChannel();
    ASSERT_EQ(0, m_kit.GIPSVE_StartPlayout(player));
    // Version 2, payload type 0, sequence number 1, timestamp 0, SSRC 1 and two payload bytes.
    // Most of the bad packets below are this one with a single thing changed.
    std::vector<uint8_t> good = {0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF};
    struct Row
    {
        const char* m_what;
        std::vector<uint8_t> m_packet;
    };
    std::vector<uint8_t> version1 = good;
    // The version is in the top two bits: 0x40 has 01 there where RTP needs 10.
    version1[0] = 0x40;
    std::vector<uint8_t> unknownType = good;
    // 99 fits the 7-bit field but is not in the codec table, so no decoder could be made for it.
    unknownType[1] = 99;
    std::vector<uint8_t> allCsrc = good;
    // The low four bits count the CSRC entries: 15 of them need 60 bytes after the fixed header,
    // and only 2 follow.
    allCsrc[0] = 0x8F;
    std::vector<uint8_t> allPadding = good;
    // Sets the padding bit. The last byte then tells the padding's length, here 32 bytes where the
    // payload has 2.
    allPadding[0] = 0xA0;
    allPadding.back() = 0x20;
    // 0x90 sets the extension bit. The extension's length field is 0xFFFF words of 4 bytes, or
    // 262140 bytes, while a single byte follows it.
    std::vector<uint8_t> extensionPastEnd = {0x90, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 1};
    const Row rows[] = {
        {"shorter than a header", {0x80, 0, 0}},  {"version 1", version1},
        {"unknown payload type", unknownType},    {"CSRC list past the end", allCsrc},
        {"padding past the payload", allPadding}, {"extension past the end", extensionPastEnd},
    };
    ASSERT_EQ(0, m_kit.GIPSVE_ReceivedRTPPacket(player, good.data(), static_cast<int>(good.size())));
    EXPECT_EQ(-1, m_kit.GIPSVE_ReceivedRTPPacket(player, good.data(), static_cast<int>(good.size()))) << "a duplicate";
    for (const Row& row : rows) {
        EXPECT_EQ(-1,
                  m_kit.GIPSVE_ReceivedRTPPacket(player, row.m_packet.data(), static_cast<int>(row.m_packet.size())))
            << row.m_what;
        EXPECT_EQ(KW_VOICEKIT_ERR_PACKET, m_kit.GIPSVE_GetLastError()) << row.m_what;
    }
    // Null data is a wrong argument rather than a bad packet. It reaches neither the log nor the
    // counters, as the totals below show.
    EXPECT_EQ(-1, m_kit.GIPSVE_ReceivedRTPPacket(player, nullptr, 12));
    EXPECT_EQ(KW_VOICEKIT_ERR_ARGUMENT, m_kit.GIPSVE_GetLastError());
    std::vector<std::vector<uint8_t>> log = KwVoiceKitReceived(player);
    // The log keeps what was fed in, taken or not: the good packet, its duplicate and the six bad
    // ones, 8 in all. Of these, 1 counts as received and 7 as refused.
    ASSERT_EQ(2u + std::size(rows), log.size());
    EXPECT_EQ(good, log[0]);
    EXPECT_EQ(1u, KwVoiceKitStats(player).m_received);
    EXPECT_EQ(1u + std::size(rows), KwVoiceKitStats(player).m_refused);
    KwVoiceKitClearReceived(player);
    EXPECT_TRUE(KwVoiceKitReceived(player).empty());
}

TEST_F(VoiceKit, SilentPacketsCarryTheSilenceFrameSizeWithVadOn)
{
    // The two codecs with a silence length, 13 and 2 bytes, and one without, which must go on
    // sending full packets through silence.
    for (int index : {0, 1, 2}) {
        const KwVoiceKitCodec& codec = CKwVoiceKitCodec::At(index);
        SCOPED_TRACE(codec.plname);
        int sender = m_kit.GIPSVE_CreateChannel();
        CRecordingTransport transport;
        ASSERT_EQ(0, m_kit.GIPSVE_SetSendCodec(sender, codec));
        ASSERT_EQ(0, m_kit.GIPSVE_SetSendTransport(sender, &transport));
        ASSERT_EQ(0, m_kit.GIPSVE_StartSend(sender));
        // Voice detection is a switch of the whole kit and not of the channel, so it is turned off
        // again before the next codec has its turn.
        ASSERT_EQ(0, m_kit.GIPSVE_SetVADStatus(true));
        std::vector<int16_t> speech = Tone(640, 300, 8000);
        // Null capture stands for silence: 40 ms of it, then 40 ms of a loud tone.
        for (int i = 0; i < 4; ++i)
            KwVoiceKitStep(nullptr, nullptr);
        for (size_t i = 0; i < speech.size(); i += 160)
            KwVoiceKitStep(&speech[i], nullptr);
        ASSERT_EQ(0, m_kit.GIPSVE_SetVADStatus(false));
        ASSERT_FALSE(transport.m_packets.empty());
        size_t silent = static_cast<size_t>(CKwVoiceKitCodec::SilenceBytes(codec.pltype));
        // Steps that fill a packet. For the narrow codec 160 * 16000 / 8000 / 160 = 2, and for the
        // wide one 320 * 16000 / 16000 / 160 = 2. Multiplying first keeps the integer division
        // exact.
        size_t perPacket = static_cast<size_t>(codec.pacsize * 16000 / codec.plfreq / 160);
        for (size_t i = 0; i < transport.m_packets.size(); ++i) {
            size_t payload = transport.m_packets[i].size() - 12;
            // With 2 steps a packet, packets 0 and 1 hold the silence and must have exactly the
            // silence length; later ones must not, or the receiver would play them as silence. A
            // codec with no silence length is just compared with 1, a length it does not send.
            if (silent && i < 4 / perPacket)
                EXPECT_EQ(silent, payload) << i;
            else
                EXPECT_NE(silent ? silent : 1u, payload) << i;
        }
        ASSERT_EQ(0, m_kit.GIPSVE_DeleteChannel(sender));
    }
}

// Needs no kit and so no fixture: the four companding functions keep no state.
TEST(VoiceKitCompanding, TablesMatchSoxForEverySample)
{
    std::string folder = KwTestMakeTempDir("voicekit-g711");
    std::string linear;
    // The counter is an int because an int16_t could never exceed 32767 and the loop would not
    // end. Sample value v lands at index v + 32768.
    for (int value = -32768; value <= 32767; ++value) {
        int16_t sample = static_cast<int16_t>(value);
        linear.append(reinterpret_cast<const char*>(&sample), 2);
    }
    std::string input = folder + "/linear.raw";
    FILE* file = std::fopen(input.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(linear.data(), 1, linear.size(), file);
    std::fclose(file);
    struct Row
    {
        const char* m_encoding;
        uint8_t (*m_encode)(int16_t);
        int16_t (*m_decode)(uint8_t);
    };
    const Row rows[] = {{"u-law", &KwVoiceKitLinearToMu, &KwVoiceKitMuToLinear},
                        {"a-law", &KwVoiceKitLinearToA, &KwVoiceKitAToLinear}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_encoding);
        std::string coded = folder + "/coded." + row.m_encoding;
        ASSERT_TRUE(KwTestUseTool("sox"));
        // -D switches off dither, which would add noise and make the comparison random. -L states
        // the byte order in which the samples were written. Rate and channel count only describe
        // the raw input; each sample is coded by itself.
        ASSERT_EQ(
            0, KwTestRunCommand({"sox", "-D", "-t",  "raw", "-r",  "8000", "-e",           "signed", "-b", "16", "-c",
                                 "1",   "-L", input, "-t",  "raw", "-e",   row.m_encoding, "-b",     "8",  coded})
                   .status);
        std::string theirs = KwTestReadFile(coded);
        // One byte for each of the 65536 samples; a shorter file would put the reads below out of
        // range.
        ASSERT_EQ(65536u, theirs.size());
        // Counted rather than checked one by one, so that a wrong formula gives one failure and
        // not thousands.
        size_t differ = 0;
        for (int i = 0; i < 65536; ++i) {
            if (row.m_encode(static_cast<int16_t>(i - 32768)) != static_cast<uint8_t>(theirs[i]))
                ++differ;
        }
        EXPECT_EQ(0u, differ);
        // Decoding takes every code to the middle of its step, which codes back to itself.
        for (int code = 0; code < 256; ++code) {
            uint8_t again = row.m_encode(row.m_decode(static_cast<uint8_t>(code)));
            uint8_t expected = static_cast<uint8_t>(code);
            // 0x7F and 0xFF both decode to 0, and 0 codes to 0xFF, so 0x7F cannot come back. The A
            // law has no code for zero: its smallest values are 8 and -8, and all 256 codes return
            // to themselves.
            if (row.m_decode(expected) == 0 && std::string(row.m_encoding) == "u-law")
                continue; // the two zeros of the mu law code to one
            EXPECT_EQ(expected, again) << code;
        }
    }
    KwTestRemoveTree(folder);
}

TEST_F(VoiceKit, DeviceLoopCapturesAToneAndPlaysWhatItReceives)
{
    std::string folder = KwTestMakeTempDir("voicekit-devices");
    // Time stands still unless the test advances it, so the amount of sound does not depend on how
    // fast the machine is.
    CKwTestClockHeld clock;
    KwSoundUseTestDevices();
    KwSoundTestDevice microphone;
    microphone.m_name = "mic";
    microphone.m_source = KwSoundTestDevice::Source::Tone;
    microphone.m_frequency = 440;
    microphone.m_amplitude = 8000;
    ASSERT_TRUE(KwSoundTestPlug(microphone));
    KwSoundTestDevice speaker;
    speaker.m_name = "speaker";
    // Makes this the playing device; what the kit plays ends up in the file, which is read back at
    // the end.
    speaker.m_capture = false;
    speaker.m_file = folder + "/played.wav";
    ASSERT_TRUE(KwSoundTestPlug(speaker));
    // Has to come before sending and playing start, since the fixture turned the devices off.
    KwVoiceKitUseDevices(true);
    ASSERT_EQ(0, m_kit.GIPSVE_CheckIfAudioIsAvailable(1, 1));
    ASSERT_EQ(0, m_kit.GIPSVE_SetSoundDevices(0, 0));
    int sender = m_kit.GIPSVE_CreateChannel();
    int player = m_kit.GIPSVE_CreateChannel();
    CRecordingTransport transport;
    transport.m_peer = player;
    ASSERT_EQ(0, m_kit.GIPSVE_SetSendTransport(sender, &transport));
    ASSERT_EQ(0, m_kit.GIPSVE_StartSend(sender));
    ASSERT_EQ(0, m_kit.GIPSVE_StartPlayout(player));
    // Each turn lets 10 ms pass and waits for the packets due by then: (step + 1) / 2, so none
    // after the first step, 1 after the second and 50 after the last. Waiting each time keeps the
    // clock from running ahead of the audio thread.
    for (int step = 0; step < 100; ++step) {
        KwPlatformClockAdvance(10);
        ASSERT_TRUE(KwTestPumpUntil(
            [&] {
                // The packets arrive on the audio thread, so the vector's size may only be read
                // under the lock.
                std::lock_guard<std::mutex> guard(transport.m_lock);
                return transport.m_packets.size() >= static_cast<size_t>(step + 1) / 2;
            },
            "the kit's packets"));
    }
    // Well below the 50 sent, to leave room for what still waits in the player's buffer.
    EXPECT_GT(KwVoiceKitStats(player).m_decoded, 30u);
    ASSERT_EQ(0, m_kit.GIPSVE_DeleteChannel(sender));
    ASSERT_EQ(0, m_kit.GIPSVE_DeleteChannel(player));
    KwVoiceKitUseDevices(false);
    std::string raw = KwTestSoxRawSamples(speaker.m_file);
    // In bytes: more than 8000 samples of two bytes each, so the half that is compared is long
    // enough to mean something.
    ASSERT_GT(raw.size(), 16000u);
    std::vector<int16_t> played(raw.size() / 2);
    std::memcpy(played.data(), raw.data(), played.size() * 2);
    // The first half is left out because it begins with the queued silent frames and the player's
    // own delay.
    EXPECT_GT(Correlation(played, played.size() / 2, 440), 0.9);
    KwTestRemoveTree(folder);
}

} // namespace
