// Two kwvoicecall processes carry a spoken call over UDP through kwfaultrelay, which drops, reorders and delays
// the datagrams of one direction, or meet on the conference server, whose members' links the relay may delay and
// stall: the speech that comes out of the far end is aligned with what went in and measured (delay mouth to ear,
// SNR, segmental SNR), its concealed frames set against the relay's drops, and the relay's capture read by tshark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestSox.h"
#include "KwTestSpeech.h"
#include "KwTestSpeechQuality.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestVoiceServer.h"

namespace {

long long Field(const std::string& aLine, const std::string& aName)
{
    size_t at = aLine.find(aName + "=");
    return at == std::string::npos ? -1 : std::atoll(aLine.c_str() + at + aName.size() + 1);
}

std::string LastLine(CKwTestProcess& aChild, const std::string& aPrefix, std::string* aStart = nullptr)
{
    std::string line, last;
    while (aChild.ReadLine(line, 30000)) {
        if (aStart && line.rfind("START ", 0) == 0)
            *aStart = line.substr(6);
        if (line.rfind(aPrefix, 0) == 0)
            last = line;
    }
    return last;
}

struct CallRow
{
    int m_engine;
    int m_loss;
    double m_minSnr, m_minSegmental, m_maxDelayMs;
};

// Bounds set from a first run (the closing note has its figures). The audio engine's noise suppression and gain
// control reshape the waveform, so its SNR stays lower however clean the path (4.8 dB, where one lag for the whole
// output gave 0.3 before its jitter buffer's stretches were followed). Each row is a call of its own in real time,
// so the rows run side by side as test cases of their own.
const CallRow kCallRows[] = {
    {0, 0, 5.0, 3.0, 300}, {0, 1, 5.0, 3.0, 300}, {0, 5, 4.5, 3.0, 300}, {0, 10, 3.5, 2.5, 300}, {1, 5, 2.0, 1.5, 450}};

void PrintTo(const CallRow& aRow, std::ostream* aOut)
{
    *aOut << "back end " << aRow.m_engine << ", loss " << aRow.m_loss << " %";
}

class VoiceCall : public ::testing::TestWithParam<CallRow>
{};

TEST_P(VoiceCall, SpeechOverUdpThroughLossReorderingAndJitter)
{
    const CallRow& row = GetParam();
    std::string folder = KwTestMakeTempDir("voice-call");
    std::string speech = folder + "/speech.wav";
    ASSERT_TRUE(KwTestSpeech(
        speech, {"The quick brown fox jumps over the lazy dog.", "Voice over the network, measured at both ends."}));
    std::vector<int16_t> sent = KwTestSoxSamples(speech);
    ASSERT_GT(sent.size(), 16000u * 3);
    ASSERT_TRUE(KwTestUseTool("tshark"));
    const int seconds = static_cast<int>(sent.size() / 16000) + 2;
    {
        std::string name = std::to_string(row.m_engine) + "-" + std::to_string(row.m_loss);
        SCOPED_TRACE("back end " + std::to_string(row.m_engine) + ", loss " + std::to_string(row.m_loss) + " %");
        std::string out = folder + "/heard" + name + ".wav";
        std::string tap = folder + "/tap" + name;
        ASSERT_EQ(0, KwTestRunCommand({"mkdir", "-p", tap}).status);
        CKwTestProcess listener, relay, speaker;
        ASSERT_TRUE(
            listener.Start({KwTestBuildProgram("kwvoicecall"), "--engine", std::to_string(row.m_engine), "--listen",
                            "0", "--peer", "127.0.0.1:9", "--out", out, "--seconds", std::to_string(seconds + 1)},
                           CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
        std::string line = listener.ReadLine();
        ASSERT_EQ(0u, line.rfind("LISTEN ", 0)) << line;
        std::string listenerPort = line.substr(7);
        ASSERT_TRUE(
            relay.Start({KwTestBuildProgram("kwfaultrelay"), "--udp", "--listen", "127.0.0.1:0", "--target",
                         "127.0.0.1:" + listenerPort, "--seed", "7", "--tap", tap},
                        CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
        line = relay.ReadLine();
        ASSERT_EQ(0u, line.rfind("LISTEN ", 0)) << line;
        std::string relayPort = line.substr(7);
        relay.ReadLine(); // SEED
        EXPECT_EQ(0u, relay.Command("loss up " + std::to_string(row.m_loss)).rfind("OK", 0));
        EXPECT_EQ(0u, relay.Command("reorder up 5 15").rfind("OK", 0));
        EXPECT_EQ(0u, relay.Command("delay up 20").rfind("OK", 0));
        ASSERT_TRUE(
            speaker.Start({KwTestBuildProgram("kwvoicecall"), "--engine", std::to_string(row.m_engine), "--listen", "0",
                           "--peer", "127.0.0.1:" + relayPort, "--in", speech, "--seconds", std::to_string(seconds)},
                          CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
        std::string speakerStart, listenerStart;
        std::string speakerDone = LastLine(speaker, "DONE", &speakerStart);
        std::string listenerDone = LastLine(listener, "DONE", &listenerStart);
        std::string stats = relay.Command("stats");
        relay.Finish();
        ASSERT_FALSE(speakerDone.empty());
        ASSERT_FALSE(listenerDone.empty());
        long long dropped = Field(stats, "dropped");
        long long upward = Field(stats, "up");
        long long concealed = Field(listenerDone, "concealed");
        long long late = Field(listenerDone, "late");
        EXPECT_EQ(Field(speakerDone, "sent"), upward) << stats;

        std::vector<int16_t> heard = KwTestSoxSamples(out);
        ASSERT_GT(heard.size(), sent.size());
        long lag = KwTestBestLag(sent, heard, 16000);
        double startGapMs =
            (std::stod(listenerStart) - std::stod(speakerStart)) / 1e6; // the listener started first: negative
        double delayMs = startGapMs + lag / 16.0;
        // Under load the jitter buffer stretches and shrinks what it plays: the speech is followed along the output.
        KwTestSpeechQuality quality = KwTestMeasureSpeech(sent, KwTestTrackSpeech(sent, heard), 0);

        // The tap holds what the relay let through: its sequence numbers miss the relay's drops. The kit's joined
        // packets carry their first frame's length where RFC 3550 has a profile word, so tshark reads the pair level
        // as an extension length and marks them malformed past the fixed header; the audio engine's are plain RTP.
        std::string pcap = tap + "/udp.pcap";
        std::string decode = "udp.port==" + listenerPort + ",rtp";
        KwTestCommandResult fields =
            KwTestRunCommand({"tshark", "-r", pcap, "-d", decode, "-T", "fields", "-e", "rtp.seq"});
        ASSERT_EQ(0, fields.status) << fields.output;
        std::set<long> sequences;
        std::istringstream seqs(fields.output);
        long first = -1, previous = -1, unwrapped = 0;
        for (std::string seq; std::getline(seqs, seq);) {
            if (seq.empty())
                continue;
            long value = std::atol(seq.c_str());
            if (first < 0)
                first = unwrapped = value;
            else
                unwrapped += static_cast<int16_t>(value - previous);
            previous = value;
            sequences.insert(unwrapped);
        }
        ASSERT_FALSE(sequences.empty());
        // A joined packet is numbered as its first frame: the kit's numbers go up by two a packet.
        long step = row.m_engine == 0 ? 2 : 1;
        // The relay's drops as the tap shows them: gaps in the numbers, and any drops past the last packet through.
        long long tsharkGaps =
            (*sequences.rbegin() - *sequences.begin()) / step + 1 - static_cast<long long>(sequences.size());
        long long tsharkLost = upward - static_cast<long long>(sequences.size());
        KwTestCommandResult malformed = KwTestRunCommand(
            {"tshark", "-r", pcap, "-d", decode, "-Y", "_ws.malformed", "-T", "fields", "-e", "frame.number"});
        long long malformedCount = std::count(malformed.output.begin(), malformed.output.end(), '\n');
        if (row.m_engine == 1) {
            EXPECT_EQ(0, malformedCount) << malformed.output;
            KwTestCommandResult streams =
                KwTestRunCommand({"tshark", "-r", pcap, "-d", decode, "-q", "-z", "rtp,streams"});
            ASSERT_EQ(0, streams.status);
            EXPECT_NE(std::string::npos, streams.output.find(" " + std::to_string(dropped) + " (")) << streams.output;
        }
        printf("VOICECALL engine=%d loss=%d%% dropped=%lld/%lld concealed=%lld late=%lld tshark_lost=%lld "
               "malformed=%lld delay_ms=%.1f snr_db=%.2f segsnr_db=%.2f\n",
               row.m_engine, row.m_loss, dropped, upward, concealed, late, tsharkLost, malformedCount, delayMs,
               quality.m_snr, quality.m_segmentalSnr);
        EXPECT_EQ(dropped, tsharkLost);
        EXPECT_LE(tsharkGaps, tsharkLost);
        // Each packet carries two frames; a lost one is stood in for, and so is one that came after its turn
        // (and with the kit a few while the stream starts and ends).
        EXPECT_GE(concealed, 2 * dropped);
        EXPECT_LE(concealed, 2 * dropped + 2 * late + 16);
        EXPECT_GT(delayMs, 20.0);
        EXPECT_LT(delayMs, row.m_maxDelayMs);
        EXPECT_GT(quality.m_snr, row.m_minSnr);
        EXPECT_GT(quality.m_segmentalSnr, row.m_minSegmental);
    }
    KwTestRemoveTree(folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, VoiceCall, ::testing::ValuesIn(kCallRows),
                         [](const ::testing::TestParamInfo<CallRow>& aInfo) {
                             return "Engine" + std::to_string(aInfo.param.m_engine) + "Loss" +
                                    std::to_string(aInfo.param.m_loss);
                         });

// --- calls through the conference server ------------------------------------------------------------------------

struct MeetingRow
{
    const char* m_name;
    int m_engine;
    bool m_relayed; // both members reach the server through a relay that delays their links and stalls them
    double m_minSnr, m_minSegmental, m_maxDelayMs;
};

void PrintTo(const MeetingRow& aRow, std::ostream* aOut)
{
    *aOut << aRow.m_name;
}

// Bounds set from a first run (the closing note has its figures).
// The audio engine's noise suppression and gain control reshape the waveform (6.6 dB through the server quiet,
// where the kit gave 7.7). Over the stalling links its jitter buffer stands in for what came late, and how much
// depends on where the stalls fall: 1.2 to 5.6 dB (segmental 0.35 to 3.3), the low figures with the whole test
// suite beside. Unrelated sound tracked and measured this way gives about 0.1 dB. The kit's jitter buffer jumps by
// a whole stall where the speech is followed in 40-ms steps: its figures over those links (7.1 down to 0.04 dB)
// say more of the measure than of the call, so the kit meets the server over direct links only.
const MeetingRow kMeetingRows[] = {{"AudioEngineThroughTheServer", 1, false, 2.0, 1.0, 450},
                                   {"AudioEngineOverDelayedStallingLinks", 1, true, 0.5, 0.1, 1200},
                                   {"VoiceKitThroughTheServer", 0, false, 4.5, 2.5, 300}};

// One kwvoicecall in the meeting and what it said so far.
struct CMeetingEnd
{
    CKwTestProcess m_process;
    std::string m_joined; // its JOINED line
    std::string m_start; // its START clock
    std::string m_last; // its last SECOND or DONE line

    // Reads lines until aDone holds for one; false at the end of its output.
    template <class Done>
    bool Until(Done aDone)
    {
        std::string line;
        while (m_process.ReadLine(line, 30000)) {
            if (line.rfind("JOINED ", 0) == 0)
                m_joined = line;
            if (line.rfind("START ", 0) == 0)
                m_start = line.substr(6);
            if (line.rfind("SECOND ", 0) == 0 || line.rfind("DONE ", 0) == 0)
                m_last = line;
            if (aDone(line))
                return true;
        }
        return false;
    }
    bool UntilPrefix(const std::string& aPrefix)
    {
        return Until([&](const std::string& aLine) { return aLine.rfind(aPrefix, 0) == 0; });
    }
    // Until aField of a second's line reached aValue.
    bool UntilCount(const std::string& aField, long long aValue)
    {
        return Until(
            [&](const std::string& aLine) { return aLine.rfind("SECOND ", 0) == 0 && Field(aLine, aField) >= aValue; });
    }
    bool Quit()
    {
        return m_process.WriteLine("quit") && UntilPrefix("DONE ") && m_process.Wait(30000) &&
               m_process.ExitCode() == 0;
    }
};

class VoiceMeetingCall : public ::testing::TestWithParam<MeetingRow>
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("voice-meeting");
        ASSERT_TRUE(m_voice.Start(m_folder + "/voice.tap", GetParam().m_relayed));
        m_port = m_voice.m_port;
    }
    void TearDown() override
    {
        m_voice.Finish();
        KwTestRemoveTree(m_folder);
    }

    void Join(CMeetingEnd& aEnd, int aUser, const std::vector<std::string>& aDevices)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwvoicecall"),
                                         "--engine",
                                         std::to_string(GetParam().m_engine),
                                         "--controller",
                                         "127.0.0.1:" + m_port,
                                         "--conf",
                                         "voice-meeting",
                                         "--user",
                                         std::to_string(aUser)};
        args.insert(args.end(), aDevices.begin(), aDevices.end());
        aEnd.m_process.SetEnv("KW_QUENAV_INI", m_folder + "/quenav-" + std::to_string(aUser) + ".ini");
        ASSERT_TRUE(aEnd.m_process.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT |
                                                   CKwTestProcess::INHERIT_ERROR));
        ASSERT_TRUE(aEnd.UntilPrefix("START ")) << aUser;
    }

    // The packets the server relayed from aSsrc, from its tap.
    size_t Relayed(uint32_t aSsrc) const
    {
        size_t count = 0;
        for (const std::vector<uint8_t>& packet : m_voice.ReadTap()) {
            count += packet.size() >= 12 &&
                     (uint32_t{packet[8]} << 24 | packet[9] << 16 | packet[10] << 8 | packet[11]) == aSsrc;
        }
        return count;
    }

    std::string m_folder, m_port;
    CKwTestVoiceServer m_voice;
};

TEST_P(VoiceMeetingCall, SpeechThroughTheConferenceServer)
{
    const MeetingRow& row = GetParam();
    const std::string speech = m_folder + "/speech.wav";
    ASSERT_TRUE(KwTestSpeech(speech, {"The quick brown fox jumps over the lazy dog."}));
    const std::vector<int16_t> sent = KwTestSoxSamples(speech);
    ASSERT_GT(sent.size(), 16000u);
    const std::string heard = m_folder + "/heard.wav";

    // The listener is in the meeting first; the talker's microphone plays the speech, then silence.
    CMeetingEnd listener, talker;
    Join(listener, 12, {"--out", heard});
    Join(talker, 11, {"--in", speech});
    // Progress, not time: the talker's microphone gave the speech and half a second more, then every packet it
    // sent reached the listener (TCP loses none), whose speaker then played what its buffer held.
    ASSERT_TRUE(talker.UntilCount("captured", static_cast<long long>(sent.size()) + 8000));
    ASSERT_TRUE(talker.Quit());
    const long long talkerSent = Field(talker.m_last, "sent");
    ASSERT_GT(talkerSent, static_cast<long long>(sent.size() / 640));
    ASSERT_TRUE(listener.UntilCount("received", talkerSent));
    const long long played = Field(listener.m_last, "played");
    ASSERT_TRUE(listener.UntilCount("played", played + 16000));
    ASSERT_TRUE(listener.Quit());
    const long long received = Field(listener.m_last, "received");
    const long long concealed = Field(listener.m_last, "concealed");
    const long long late = Field(listener.m_last, "late");
    long long stalls = 0;
    if (row.m_relayed) {
        const std::string stats = m_voice.m_relay.Command("stats");
        stalls = Field(stats, "stalls");
        EXPECT_GT(stalls, 0) << stats;
    }
    m_voice.Finish();

    const std::vector<int16_t> out = KwTestSoxSamples(heard);
    ASSERT_GT(out.size(), sent.size());
    // The listener started first (the gap is negative): its output is looked into from the talker's start on.
    const double gapMs = (std::stod(listener.m_start) - std::stod(talker.m_start)) / 1e6;
    const size_t skip = std::min(out.size(), static_cast<size_t>(std::max(0.0, -gapMs * 16)));
    const long lag = KwTestBestLag(sent, std::vector<int16_t>(out.begin() + static_cast<long>(skip), out.end()), 16000);
    const double delayMs = gapMs + static_cast<double>(skip + static_cast<size_t>(lag)) / 16.0;
    const KwTestSpeechQuality quality = KwTestMeasureSpeech(sent, KwTestTrackSpeech(sent, out), 0);
    printf("VOICEMEETING %s sent=%lld received=%lld concealed=%lld late=%lld stalls=%lld delay_ms=%.1f "
           "snr_db=%.2f segsnr_db=%.2f\n",
           row.m_name, talkerSent, received, concealed, late, stalls, delayMs, quality.m_snr, quality.m_segmentalSnr);
    // The server relayed every packet once, and all of them came through.
    EXPECT_EQ(talkerSent, received);
    // The talker's voice identifier is its SSRC: the tap is read after the server ended.
    EXPECT_EQ(static_cast<size_t>(talkerSent), Relayed(static_cast<uint32_t>(Field(talker.m_joined, "voice"))));
    if (!row.m_relayed) {
        // Nothing is lost on the way: only a few frames while the stream starts and ends are stood in for.
        EXPECT_LE(concealed, 2 * late + 16);
    }
    EXPECT_GT(delayMs, 20.0);
    EXPECT_LT(delayMs, row.m_maxDelayMs);
    EXPECT_GT(quality.m_snr, row.m_minSnr);
    EXPECT_GT(quality.m_segmentalSnr, row.m_minSegmental);
}

INSTANTIATE_TEST_SUITE_P(Rows, VoiceMeetingCall, ::testing::ValuesIn(kMeetingRows),
                         [](const ::testing::TestParamInfo<MeetingRow>& aInfo) { return aInfo.param.m_name; });

// --- the system's devices through ALSA ----------------------------------------------------------------------------

// With --alsa both ends open ALSA's default device, here ALSA's file plug-in over its null one in a configuration of
// the test's own (nothing else listed): the talker's capture reads the speech from a file, the listener's playback
// writes what it played to one. The null plug-in takes and gives sound as fast as asked, so the call runs many times
// faster than real time and --seconds bounds it; what is measured is that the sound went the whole way.
class VoiceCallAlsa : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("voice-alsa");
        ASSERT_EQ(0, KwTestRunCommand({"mkdir", "-p", m_folder + "/snd"}).status);
    }
    void TearDown() override { KwTestRemoveTree(m_folder); }

    // The end's configuration, read by ALSA through the environment of its process.
    void Configure(CKwTestProcess& aEnd, const std::string& aName)
    {
        const std::string config = m_folder + "/" + aName + ".conf";
        const std::string base = m_folder + "/" + aName;
        // Apart, as the file plug-in also writes what a stream captures to its output file.
        std::ofstream(config) << "pcm.kwplay {\n type file\n slave.pcm { type null }\n file \"" << base
                              << ".out.raw\"\n format \"raw\"\n}\n"
                              << "pcm.kwrec {\n type file\n slave.pcm { type null }\n file \"/dev/null\"\n infile \""
                              << base << ".in.raw\"\n format \"raw\"\n}\n"
                              << "pcm.!default {\n type asym\n playback.pcm \"kwplay\"\n capture.pcm \"kwrec\"\n"
                              << " hint { show on description \"File\" }\n}\n";
        aEnd.SetEnv("ALSA_CONFIG_PATH", config);
        aEnd.SetEnv("KW_SOUND_DEVICE_FOLDER", m_folder + "/snd");
        aEnd.SetEnv("KW_QUENAV_INI", m_folder + "/" + aName + "-quenav.ini");
    }

    // The loudest sample of a raw 16-bit file, read in pieces (the unpaced devices write minutes of sound); -1 when
    // it is missing or empty.
    long Loudest(const std::string& aName) const
    {
        std::ifstream in(m_folder + "/" + aName + ".out.raw", std::ios::binary);
        std::vector<int16_t> piece(16384);
        long loudest = -1;
        while (in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size() * 2)) ||
               in.gcount() > 0) {
            const size_t count = static_cast<size_t>(in.gcount()) / 2;
            for (size_t i = 0; i < count; ++i)
                loudest = std::max(loudest, std::labs(static_cast<long>(piece[i])));
            if (!in)
                break;
        }
        return loudest;
    }

    std::string m_folder;
};

TEST_P(VoiceCallAlsa, SpeechFromOneFileDeviceIsPlayedToTheOther)
{
    const int engine = GetParam();
    const std::string speech = m_folder + "/speech.wav";
    ASSERT_TRUE(KwTestSpeech(speech, {"The quick brown fox jumps over the lazy dog."}));
    const std::string samples = KwTestSoxRawSamples(speech);
    ASSERT_GT(samples.size(), 32000u);
    std::ofstream(m_folder + "/talker.in.raw", std::ios::binary) << samples;
    std::ofstream(m_folder + "/listener.in.raw", std::ios::binary) << std::string(); // silence
    CKwTestProcess listener, talker;
    Configure(listener, "listener");
    Configure(talker, "talker");
    ASSERT_TRUE(listener.Start({KwTestBuildProgram("kwvoicecall"), "--engine", std::to_string(engine), "--alsa",
                                "--listen", "0", "--peer", "127.0.0.1:9", "--seconds", "2"},
                               CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
    const std::string line = listener.ReadLine();
    ASSERT_EQ(0u, line.rfind("LISTEN ", 0)) << line;
    ASSERT_TRUE(talker.Start({KwTestBuildProgram("kwvoicecall"), "--engine", std::to_string(engine), "--alsa",
                              "--listen", "0", "--peer", "127.0.0.1:" + line.substr(7), "--seconds", "1"},
                             CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR));
    const std::string talkerDone = LastLine(talker, "DONE");
    const std::string listenerDone = LastLine(listener, "DONE");
    ASSERT_TRUE(talker.Wait(30000));
    ASSERT_TRUE(listener.Wait(30000));
    EXPECT_EQ(0, talker.ExitCode());
    EXPECT_EQ(0, listener.ExitCode());
    const long long sent = Field(talkerDone, "sent");
    printf("VOICEALSA engine=%d talker: %s; listener: %s; loudest heard=%ld, by the talker=%ld\n", engine,
           talkerDone.c_str(), listenerDone.c_str(), Loudest("listener"), Loudest("talker"));
    EXPECT_GT(sent, 50);
    // A burst this fast may overrun the socket's buffer now and then.
    EXPECT_GT(Field(listenerDone, "received"), sent / 2);
    // The speech (peaks near 0.4 to 0.8 of full scale) was captured and played; the talker, to whom nothing was
    // sent, played silence into its file.
    EXPECT_GT(Loudest("listener"), 3000);
    EXPECT_EQ(0, Loudest("talker"));
}

INSTANTIATE_TEST_SUITE_P(Engines, VoiceCallAlsa, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& aInfo) {
                             return aInfo.param == 0 ? std::string("VoiceKit") : std::string("AudioEngine");
                         });

} // namespace
