// Two kwcomphost processes with the voice component, a host and a guest, meet on the loopback conference server
// with the real voice engine and hear each other: the listener's speaker file is set against what the talker's
// microphone played, the microphone's state is followed in the device status both see, and the server's tap of the
// relayed packets is read by tshark.
#include <gtest/gtest.h>
#include <speex/speex.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AVCallKit.h"
#include "KwTestChild.h"
#include "KwTestPcap.h"
#include "KwTestSox.h"
#include "KwTestSpeech.h"
#include "KwTestSpeechQuality.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestVoiceServer.h"

namespace {

using namespace avcall;

constexpr long kRate = 16000;
constexpr size_t kSegment = 320; // 20 ms

double Rms(const std::vector<int16_t>& aSamples, size_t aFrom, size_t aTo)
{
    aTo = std::min(aTo, aSamples.size());
    double sum = 0;
    for (size_t i = aFrom; i < aTo; ++i) {
        sum += static_cast<double>(aSamples[i]) * aSamples[i];
    }
    return aTo > aFrom ? std::sqrt(sum / static_cast<double>(aTo - aFrom)) : 0;
}

struct CallRow
{
    const char* m_name;
    bool m_guestTalks; // the host passes the microphone to the guest, who talks; else the host talks
    const char* m_action; // after two seconds of talk: "" (none), "mute" (the talker), "back" (the host)
    bool m_encrypt;
    bool m_relayed; // the server sends its members through a relay that delays their links and stalls them
};

void PrintTo(const CallRow& aRow, std::ostream* aOut)
{
    *aOut << aRow.m_name;
}

// Each row is a call of its own in real time, so the rows run side by side as test cases of their own.
const CallRow kCallRows[] = {{"HostSpeechReachesTheGuest", false, "", true, false},
                             {"SpeechReachesTheGuestOverDelayedStallingLinks", false, "", true, true},
                             {"MuteSilencesTheListener", false, "mute", false, false},
                             {"PassedMicrophoneTalksUntilTakenBack", true, "back", true, false}};

class AVVoiceCall : public ::testing::TestWithParam<CallRow>
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwav-call");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        ASSERT_TRUE(m_voice.Start(m_folder + "/voice.tap", GetParam().m_relayed));
        m_port = m_voice.m_port;
    }
    void TearDown() override
    {
        m_voice.Finish();
        KwTestRemoveTree(m_folder);
    }

    void StartHost(CHostEnd& aEnd, const std::string& aName, int aUser, bool aHost,
                   const std::vector<std::string>& aDevices)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwcomphost"),
                                         "--library",
                                         KwTestBuildProgram("libkwav.so"),
                                         "--session",
                                         "0x10",
                                         "--component",
                                         "4",
                                         "--size",
                                         "320x120",
                                         "--popup",
                                         "--roles",
                                         "--controller",
                                         "127.0.0.1:" + m_port,
                                         "--conf",
                                         "voice-meeting",
                                         "--user",
                                         std::to_string(aUser),
                                         "--name",
                                         aName,
                                         "--settings",
                                         m_folder + "/" + aName + "-quenav.ini"};
        if (aHost) {
            args.push_back("--host");
        }
        if (GetParam().m_encrypt) {
            args.insert(args.end(), {"--key", "voice-word"});
        }
        args.insert(args.end(), aDevices.begin(), aDevices.end());
        ASSERT_TRUE(aEnd.m_process.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT |
                                                   CKwTestProcess::INHERIT_ERROR));
        ASSERT_TRUE(aEnd.UntilPrefix("JOINED ")) << aName;
        aEnd.m_node = static_cast<uint32_t>(Field(aEnd.m_lines.back(), "node"));
    }

    static void Ready(CHostEnd& aEnd)
    {
        ASSERT_TRUE(aEnd.UntilPrefix("READY ")) << aEnd.m_lines.size();
        EXPECT_EQ(0, Field(aEnd.m_lines.back(), "result"));
        EXPECT_EQ(1, Field(aEnd.m_lines.back(), "state")) << "the devices are usable";
        aEnd.m_id = static_cast<uint32_t>(Field(aEnd.m_lines.back(), "user"));
    }

    // The listener's ticks go on for aSeconds more: its speaker plays what its jitter buffer holds.
    static bool Listen(CHostEnd& aListener, int aSeconds)
    {
        const std::string tick = aListener.Last("TICK ");
        const long long from = tick.empty() ? 0 : std::atoll(tick.c_str() + 5);
        return aListener.Until([&](const std::string& aLine) {
            return aLine.rfind("TICK ", 0) == 0 && std::atoll(aLine.c_str() + 5) >= from + aSeconds;
        });
    }

    std::vector<std::vector<uint8_t>> ReadTap() const { return m_voice.ReadTap(); }

    // The talker's packets relayed so far and the samples of sound they span, by their RTP timestamps.
    std::pair<size_t, long> Relayed(uint32_t aSsrc) const
    {
        size_t count = 0;
        uint32_t first = 0, span = 0;
        for (const std::vector<uint8_t>& packet : ReadTap()) {
            if (packet.size() < 12 ||
                (uint32_t{packet[8]} << 24 | packet[9] << 16 | packet[10] << 8 | packet[11]) != aSsrc) {
                continue;
            }
            const uint32_t stamp = uint32_t{packet[4]} << 24 | packet[5] << 16 | packet[6] << 8 | packet[7];
            first = count++ == 0 ? stamp : first;
            span = std::max(span, stamp - first);
        }
        return {count, static_cast<long>(span)};
    }

    // Waits on the packets, not the time: until the server relayed aSamples of the talker's sound (at its 16-kHz RTP
    // clock), reading the listener's lines meanwhile.
    bool UntilRelayed(CHostEnd& aListener, const CHostEnd& aTalker, long aSamples) const
    {
        while (Relayed(aTalker.m_id).second < aSamples) {
            if (!aListener.Poll(50)) {
                return false;
            }
        }
        return true;
    }

    // Until a second of the listener's passed with nothing more relayed from the talker.
    bool UntilTalkerStops(CHostEnd& aListener, const CHostEnd& aTalker) const
    {
        for (size_t before = Relayed(aTalker.m_id).first;;) {
            if (!Listen(aListener, 1)) {
                return false;
            }
            const size_t now = Relayed(aTalker.m_id).first;
            if (now == before) {
                return true;
            }
            before = now;
        }
    }

    // The meeting's key stream, worked out by openssl alone: AES-256 in output feedback from the meeting's fixed
    // vector, under the MD5 of its word followed by the MD5 of its identifier and password (none here).
    std::vector<uint8_t> KeyStream(const std::string& aWord, const std::string& aConf, size_t aBytes) const
    {
        auto md5 = [&](const std::string& aText) {
            const std::string file = m_folder + "/md5-input";
            std::ofstream(file, std::ios::binary) << aText;
            const KwTestCommandResult digest = KwTestRunCommand({"openssl", "dgst", "-md5", "-r", file});
            return digest.status == 0 ? digest.output.substr(0, 32) : std::string();
        };
        const std::string key = md5(aWord) + md5(aConf);
        const std::string zeros = m_folder + "/zeros", stream = m_folder + "/stream";
        std::ofstream(zeros, std::ios::binary) << std::string(aBytes, '\0');
        if (key.size() != 64 || KwTestRunCommand({"openssl", "enc", "-aes-256-ofb", "-K", key, "-iv",
                                                  "56544F52454C2D49562D30315A33871C", "-in", zeros, "-out", stream})
                                        .status != 0) {
            return {};
        }
        std::ifstream in(stream, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The talker's relayed speech decoded by libspeex at its RTP timestamps, each packet's bytes from 16 on first
    // XORed with aKeyStream (none: as they travel). A frame the decoder refuses stays silent.
    std::vector<int16_t> DecodeRelayed(uint32_t aSsrc, const std::vector<uint8_t>& aKeyStream) const
    {
        constexpr size_t kClearHead = 16, kFrame = 320;
        std::vector<int16_t> out;
        void* decoder = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
        SpeexBits bits;
        speex_bits_init(&bits);
        bool first = true;
        uint32_t start = 0;
        for (const std::vector<uint8_t>& packet : ReadTap()) {
            if (packet.size() <= kClearHead ||
                (uint32_t{packet[8]} << 24 | packet[9] << 16 | packet[10] << 8 | packet[11]) != aSsrc) {
                continue;
            }
            const uint32_t stamp = uint32_t{packet[4]} << 24 | packet[5] << 16 | packet[6] << 8 | packet[7];
            start = first ? stamp : start;
            first = false;
            const size_t length = (packet[12] << 8 | packet[13]) & 0x0FFF;
            if (length == 0 || kClearHead + length > packet.size()) {
                continue; // comfort noise
            }
            std::vector<char> frames(length);
            for (size_t i = 0; i < length; ++i) {
                frames[i] = static_cast<char>(packet[kClearHead + i] ^ (i < aKeyStream.size() ? aKeyStream[i] : 0));
            }
            speex_bits_read_from(&bits, frames.data(), static_cast<int>(length));
            size_t at = stamp - start;
            for (int frame = 0; frame < 4 && speex_bits_remaining(&bits) >= 8; ++frame, at += kFrame) {
                out.resize(std::max(out.size(), at + kFrame));
                if (speex_decode_int(decoder, &bits, out.data() + at) != 0) {
                    std::fill(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + kFrame), 0);
                    break;
                }
            }
        }
        speex_bits_destroy(&bits);
        speex_decoder_destroy(decoder);
        return out;
    }

    // The tap as UDP datagrams to port 5004, 20 ms apart.
    bool TapToPcap(const std::string& aPcap) const
    {
        KwTestPcap out;
        if (!out.Open(aPcap)) {
            return false;
        }
        uint64_t at = 0;
        for (const std::vector<uint8_t>& packet : ReadTap()) {
            out.Add(40000, 5004, packet.data(), packet.size(), at);
            at += 20000;
        }
        return true;
    }

    static void Quit(CHostEnd& aEnd)
    {
        aEnd.m_process.WriteLine("quit");
        EXPECT_TRUE(aEnd.UntilPrefix("LEFT")) << aEnd.m_lines.size();
        EXPECT_TRUE(aEnd.m_process.Wait(30000));
        EXPECT_EQ(0, aEnd.m_process.ExitCode());
    }

    std::string m_folder;
    std::string m_port;
    CKwTestVoiceServer m_voice;
};

TEST_P(AVVoiceCall, TwoHostsOnTheConferenceServer)
{
    const CallRow& row = GetParam();
    ASSERT_TRUE(KwTestUseTool("sox"));
    ASSERT_TRUE(KwTestUseTool("tshark"));
    const bool action = row.m_action[0] != '\0';
    // Speech where it is measured, an endless tone where only its end is.
    const std::string speech = m_folder + "/speech.wav";
    std::vector<int16_t> in;
    if (!action) {
        ASSERT_TRUE(KwTestSpeech(speech, {"The quick brown fox jumps over the lazy dog."}));
        in = KwTestSoxSamples(speech);
        ASSERT_FALSE(in.empty());
    }
    const std::vector<std::string> talks =
        action ? std::vector<std::string>{"--tone", "700"} : std::vector<std::string>{"--in", speech};
    const std::string heard = m_folder + "/heard.wav";
    const std::vector<std::string> hears = {"--out", heard};

    // The guest is in the session before the host comes and opens its microphone.
    CHostEnd host, guest;
    StartHost(guest, "Bob", 12, false, row.m_guestTalks ? talks : hears);
    Ready(guest);
    StartHost(host, "Ada", 11, true, row.m_guestTalks ? hears : talks);
    Ready(host);
    CHostEnd& talker = row.m_guestTalks ? guest : host;
    CHostEnd& listener = row.m_guestTalks ? host : guest;
    // The host opens its own microphone once the command channel is there; both see it.
    ASSERT_TRUE(host.UntilMicro(host.m_node, true));
    ASSERT_TRUE(guest.UntilMicro(host.m_node, true));
    if (row.m_guestTalks) {
        host.m_process.WriteLine("pass " + std::to_string(guest.m_node));
        ASSERT_TRUE(guest.UntilMicro(guest.m_node, true));
        ASSERT_TRUE(host.UntilMicro(guest.m_node, true));
    }
    // Two seconds of the tone, or the whole speech file, reach the server first: on a loaded machine the talker may
    // begin late, and the listener's own seconds say nothing of what was sent.
    ASSERT_TRUE(UntilRelayed(listener, talker, action ? 2 * kRate : static_cast<long>(in.size())));
    if (action) {
        CHostEnd& actor = std::string(row.m_action) == "mute" ? talker : host;
        const std::string verb = row.m_action;
        // Muting is a click on the panel's microphone button.
        const std::string step =
            verb == "back" ? "back " + std::to_string(guest.m_node) : "press #" + std::to_string(kMicrophoneButton);
        actor.m_process.WriteLine(step);
        ASSERT_TRUE(actor.UntilPrefix("DONE " + step.substr(0, step.find(' '))));
        if (verb == "mute") {
            ASSERT_TRUE(talker.UntilPrefix("MUTE "));
            EXPECT_EQ(1, Field(talker.m_lines.back(), "muted")) << "the panel's button is down";
        } else {
            ASSERT_TRUE(guest.UntilMicro(guest.m_node, false));
            ASSERT_TRUE(host.UntilMicro(guest.m_node, false));
        }
        // The talker goes quiet, then what the listener still holds plays out.
        ASSERT_TRUE(UntilTalkerStops(listener, talker));
    }
    ASSERT_TRUE(Listen(listener, 2));
    Quit(talker);
    Quit(listener);
    if (row.m_relayed) {
        const std::string stats = m_voice.m_relay.Command("stats");
        printf("AVCALL relay %s\n", stats.c_str());
        EXPECT_GT(Field(stats, "stalls"), 0) << stats;
    }
    m_voice.Finish();

    const std::vector<int16_t> out = KwTestSoxSamples(heard);
    ASSERT_GT(out.size(), static_cast<size_t>(2 * kRate));
    // The loudest second of what the listener heard, and its last second.
    double loudest = 0;
    for (size_t from = 0; from + kRate <= out.size(); from += kSegment) {
        loudest = std::max(loudest, Rms(out, from, from + kRate));
    }
    const double tail = Rms(out, out.size() - kRate, out.size());
    if (action) {
        printf("AVCALL %s loudest=%.0f tail=%.1f\n", row.m_name, loudest, tail);
        EXPECT_GT(loudest, 500.0) << "the talker was heard";
        EXPECT_LT(tail, loudest / 100) << "and then no more";
    } else {
        // The speaker may play silence for a while before the first packet, and the jitter buffer stretches and
        // shrinks what it plays under load: the speech is followed along the output before it is measured.
        const double snr = KwTestMeasureSpeech(in, KwTestTrackSpeech(in, out), 0).m_snr;
        printf("AVCALL %s loudest=%.0f snr_db=%.2f\n", row.m_name, loudest, snr);
        EXPECT_GT(loudest, 500.0);
        // Runs gave 4 to 6 dB, quiet or with twelve busy processes on two cores: the engine's noise suppression
        // and gain control reshape the waveform. The gain fitted to the input keeps the figure at 0 dB or more for
        // any output (unrelated sound tracked this way gives about 0.1 dB), so the bound stays clear of that. Over the
        // stalling links the jitter buffer stands in for what came late: 2.3 to 3.5 dB.
        EXPECT_GT(snr, row.m_relayed ? 1.0 : 2.0);
    }

    if (!action) {
        // What lies behind the clear head is the speech only for one who holds the meeting's word.
        ASSERT_TRUE(KwTestUseTool("openssl"));
        const std::vector<uint8_t> stream = KeyStream("voice-word", "voice-meeting", 1500);
        ASSERT_EQ(1500u, stream.size());
        const double opened =
            KwTestMeasureSpeech(in, KwTestTrackSpeech(in, DecodeRelayed(talker.m_id, stream)), 0).m_snr;
        const double wire = KwTestMeasureSpeech(in, KwTestTrackSpeech(in, DecodeRelayed(talker.m_id, {})), 0).m_snr;
        printf("AVCALL %s decrypted_snr_db=%.2f wire_snr_db=%.2f\n", row.m_name, opened, wire);
        EXPECT_GT(opened, 2.0);
        EXPECT_LT(wire, 1.0);
    }

    // The relayed packets: RTP from the talker's session identifier with its sequence unbroken, the payload head
    // in clear (encryption begins behind it) and its length word true to the packet.
    const std::string pcap = m_folder + "/voice.pcap";
    ASSERT_TRUE(TapToPcap(pcap));
    KwTestCommandResult fields =
        KwTestRunCommand({"tshark", "-r", pcap, "-d", "udp.port==5004,rtp", "-T", "fields", "-E", "separator=,", "-e",
                          "rtp.ssrc", "-e", "rtp.seq", "-e", "rtp.payload"});
    ASSERT_EQ(0, fields.status) << fields.output;
    std::set<long> sequences;
    size_t packets = 0, heads = 0;
    long previous = -1, unwrapped = 0;
    std::istringstream lines(fields.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> parts;
        std::istringstream split(line);
        for (std::string part; std::getline(split, part, ',');) {
            parts.push_back(part);
        }
        if (parts.size() < 3 || std::stoul(parts[0], nullptr, 16) != talker.m_id) {
            continue;
        }
        ++packets;
        const long sequence = std::atol(parts[1].c_str());
        unwrapped = previous < 0 ? sequence : unwrapped + static_cast<int16_t>(sequence - previous);
        previous = sequence;
        sequences.insert(unwrapped);
        std::string payload = parts[2];
        payload.erase(std::remove(payload.begin(), payload.end(), ':'), payload.end());
        if (payload.size() >= 8) {
            // The server's mixing slot on top, then the frame's length (none in a comfort noise packet).
            const unsigned long word = std::stoul(payload.substr(0, 4), nullptr, 16);
            const unsigned long length = word & 0x0FFF;
            heads += (word >> 12) >= 1 && (word >> 12) <= 3 && (length == 0 || length == payload.size() / 2 - 4);
        }
    }
    ASSERT_GT(packets, 30u) << fields.output.substr(0, 2000);
    EXPECT_EQ(packets, heads);
    EXPECT_EQ(static_cast<long>(packets), *sequences.rbegin() - *sequences.begin() + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, AVVoiceCall, ::testing::ValuesIn(kCallRows),
                         [](const ::testing::TestParamInfo<CallRow>& aInfo) { return aInfo.param.m_name; });

} // namespace
