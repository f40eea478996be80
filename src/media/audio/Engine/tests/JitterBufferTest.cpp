/*
 * Feeds hand-built RTP packets to a jitter buffer and checks what it stores, refuses and plays. In
 * wraps a payload in a header and passes it to JbRecIn, Out takes one block from JbRecOut, and
 * Stats reads the counters that tell which mode the buffer chose. A packet holds 160 samples and a
 * block 80, so two calls of Out use up one packet. A refused call returns -1 and leaves its reason
 * in JbGetLastError. PlayoutLevels builds a longer run on the same fixture to see when time is
 * taken out.
 */
#include "JitterBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "AudioDecoder.h"
#include "G711.h"

namespace {

constexpr int kFrame = 160; // 20 ms at 8 kHz
constexpr int kBlock = 80;

std::vector<uint8_t> RtpPacket(int aType, uint16_t aSequence, uint32_t aTimestamp, const std::vector<uint8_t>& aPayload,
                               uint32_t aSsrc = 0x11223344)
{
    // Fields are in network byte order. 0x80 is RTP version 2 with no padding, extension or CSRC
    // list; tests that need one of these set its bits in byte 0 afterwards.
    std::vector<uint8_t> packet = {0x80,
                                   static_cast<uint8_t>(aType),
                                   static_cast<uint8_t>(aSequence >> 8),
                                   static_cast<uint8_t>(aSequence),
                                   static_cast<uint8_t>(aTimestamp >> 24),
                                   static_cast<uint8_t>(aTimestamp >> 16),
                                   static_cast<uint8_t>(aTimestamp >> 8),
                                   static_cast<uint8_t>(aTimestamp),
                                   static_cast<uint8_t>(aSsrc >> 24),
                                   static_cast<uint8_t>(aSsrc >> 16),
                                   static_cast<uint8_t>(aSsrc >> 8),
                                   static_cast<uint8_t>(aSsrc)};
    packet.insert(packet.end(), aPayload.begin(), aPayload.end());
    return packet;
}

// 200 Hz: a period of 40 samples, continuous across packets by timestamp.
std::vector<uint8_t> TonePayload(uint32_t aTimestamp, int aSamples = kFrame, bool aALaw = false)
{
    std::vector<int16_t> pcm(static_cast<size_t>(aSamples));
    for (int i = 0; i < aSamples; ++i)
        pcm[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * 3.14159265358979 * (aTimestamp + i) / 40.0)));
    // G.711 codes one sample in one byte, so payload bytes and samples have the same count.
    std::vector<uint8_t> bytes(static_cast<size_t>(aSamples));
    if (aALaw)
        G711_EncodeALaw(bytes.data(), pcm.data(), aSamples);
    else
        G711_EncodeULaw(bytes.data(), pcm.data(), aSamples);
    return bytes;
}

std::vector<uint8_t> NoisePayload(unsigned* aSeed)
{
    std::vector<int16_t> pcm(kFrame);
    // The remainder is 0 to 16000, so samples lie between -8000 and 8000. The caller's seed moves
    // on with each draw: packets differ from one another, yet a run can be repeated.
    for (int16_t& v : pcm)
        v = static_cast<int16_t>(static_cast<int>(rand_r(aSeed) % 16001) - 8000);
    std::vector<uint8_t> bytes(kFrame);
    G711_EncodeULaw(bytes.data(), pcm.data(), kFrame);
    return bytes;
}

// G.711 loses precision, so the tests compare played sound with the decoded payload and not with
// the tone it was made from. That lets them ask for exact equality.
std::vector<int16_t> Decoded(const std::vector<uint8_t>& aPayload, bool aALaw = false)
{
    std::vector<int16_t> pcm(aPayload.size());
    if (aALaw)
        G711_DecodeALaw(pcm.data(), aPayload.data(), static_cast<int>(aPayload.size()));
    else
        G711_DecodeULaw(pcm.data(), aPayload.data(), static_cast<int>(aPayload.size()));
    return pcm;
}

class JitterBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, JbCreate(&m_jb));
        ASSERT_EQ(0, JbInitCodec(m_jb, &m_ulaw, 8000, 0));
    }
    void TearDown() override { JbFree(m_jb); }

    int In(int aType, uint16_t aSequence, uint32_t aTimestamp, const std::vector<uint8_t>& aPayload)
    {
        const std::vector<uint8_t> packet = RtpPacket(aType, aSequence, aTimestamp, aPayload);
        // Arrival time moves by the same step for each packet, whatever its timestamp, so a test
        // that wants a jump adds to m_arrival itself.
        m_arrival += 320;
        return JbRecIn(m_jb, packet.data(), static_cast<int>(packet.size()), m_arrival);
    }
    std::vector<int16_t> Out()
    {
        // The odd fill value and the length of -1 make it show if JbRecOut returns 0 without
        // writing its results.
        std::vector<int16_t> block(320, 0x5555);
        int length = -1;
        uint32_t ssrc = 0;
        EXPECT_EQ(0, JbRecOut(m_jb, block.data(), &length, &ssrc));
        EXPECT_EQ(kBlock, length);
        block.resize(static_cast<size_t>(kBlock));
        return block;
    }
    JbStatistics Stats() const
    {
        JbStatistics stats{};
        EXPECT_EQ(0, JbGetStatistics(m_jb, &stats));
        return stats;
    }

    JbInstance* m_jb = nullptr;
    JbDecoder m_ulaw{&g_ULawDecoderPlugin, ULawDecoder_Instance()};
    JbDecoder m_alaw{&g_ALawDecoderPlugin, ALawDecoder_Instance()};
    uint32_t m_arrival = 0;
};

TEST_F(JitterBufferTest, RegistrationCodes)
{
    struct Case
    {
        const char* name;
        int rate;
        int type;
        int error; // 0 registered
    };
    // The rows build on each other, as each sees what the earlier ones registered. Type 97 is
    // taken when it comes again in other letters, type 0 is taken by SetUp, and 98 belongs to VX30
    // by the last row.
    const Case cases[] = {
        {"IPCMWB", 16000, 97, 0},  {"ipcmwb", 16000, 97, 1040}, {"G711a", 8000, 50, 1050}, {"G711a", 8000, 0, 1040},
        {"G711a", 16000, 8, 1100}, {"opus", 8000, 111, 1100},   {"G711A", 8000, 8, 0},     {"g729", 8000, 18, 0},
        {"VX30", 16000, 98, 0},    {"G729", 8000, 98, 1040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.type));
        // The same decoder serves every row, since nothing is decoded here.
        EXPECT_EQ(c.error == 0 ? 0 : -1, JbRegisterCodec(m_jb, c.name, c.rate, c.type, &m_alaw));
        // A success also has to clear the code: G711A expects 0 right after opus left 1100.
        EXPECT_EQ(c.error, JbGetLastError(m_jb));
    }
    EXPECT_EQ(-1, JbInitCodec(m_jb, &m_ulaw, 32000, 0));
    EXPECT_EQ(1030, JbGetLastError(m_jb));
    EXPECT_EQ(-1, JbInitCodec(m_jb, &m_ulaw, 8000, 50));
    EXPECT_EQ(1050, JbGetLastError(m_jb));
}

TEST_F(JitterBufferTest, MalformedAndForeignPacketsAreRefused)
{
    // One byte short of the 12-byte RTP header.
    const std::vector<uint8_t> shortPacket(11, 0x80);
    EXPECT_EQ(-1, JbRecIn(m_jb, shortPacket.data(), 11, 0));
    EXPECT_EQ(1070, JbGetLastError(m_jb));
    EXPECT_EQ(-1, In(0, 1, 0, {}));
    EXPECT_EQ(1070, JbGetLastError(m_jb));
    // Padding that eats the whole payload.
    std::vector<uint8_t> padded = RtpPacket(0, 1, 0, {1, 2, 3});
    // With the padding bit set, the last byte gives the padding length: 3, which is all of the
    // payload.
    padded[0] |= 0x20;
    EXPECT_EQ(-1, JbRecIn(m_jb, padded.data(), static_cast<int>(padded.size()), 0));
    EXPECT_EQ(1070, JbGetLastError(m_jb));
    // A CSRC count longer than the packet.
    std::vector<uint8_t> csrc = RtpPacket(0, 1, 0, {1, 2, 3});
    // Fifteen sources of 4 bytes would need 60 bytes after the header, and only 3 are there.
    csrc[0] |= 0x0F;
    EXPECT_EQ(-1, JbRecIn(m_jb, csrc.data(), static_cast<int>(csrc.size()), 0));
    // SetUp gives the buffer type 0 alone, so type 8 is unknown here and gives 1090.
    EXPECT_EQ(-1, In(8, 1, 0, TonePayload(0)));
    EXPECT_EQ(1090, JbGetLastError(m_jb));
    // 808 bytes is the longest payload taken; one more gives 1010.
    EXPECT_EQ(-1, In(0, 1, 0, std::vector<uint8_t>(809, 0xFF)));
    EXPECT_EQ(1010, JbGetLastError(m_jb));
    EXPECT_EQ(0, In(0, 2, 0, std::vector<uint8_t>(808, 0xFF)));
    // Only the last packet got in; the refused ones left nothing in the store.
    EXPECT_EQ(1, Stats().storedPackets);
}

TEST_F(JitterBufferTest, HeaderExtensionIsNotDecodedAsSound)
{
    const std::vector<uint8_t> payload = TonePayload(0);
    // Two words of extension ahead of the payload, loud if decoded.
    std::vector<uint8_t> extended = {0xBE, 0xDE, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80};
    extended.insert(extended.end(), payload.begin(), payload.end());
    std::vector<uint8_t> packet = RtpPacket(0, 1, 0, extended);
    // The extension bit. The length field says 2 words, so the sound starts at 12 + 4 + 8 = byte
    // 24.
    packet[0] |= 0x10;
    ASSERT_EQ(0, JbRecIn(m_jb, packet.data(), static_cast<int>(packet.size()), 0));
    std::vector<int16_t> played = Out();
    const std::vector<int16_t> second = Out();
    played.insert(played.end(), second.begin(), second.end());
    EXPECT_EQ(Decoded(payload), played);
    // An extension longer than the packet leaves no payload.
    packet[15] = 0x7F;
    EXPECT_EQ(-1, JbRecIn(m_jb, packet.data(), static_cast<int>(packet.size()), 0));
    EXPECT_EQ(1070, JbGetLastError(m_jb));
}

TEST_F(JitterBufferTest, TimestampJumpsDoNotOverflowTheJitter)
{
    const uint32_t stamps[] = {0, 0x7FFFFFF0, 0x10, 0x80000000, 0xFFFFFF00, 0x7FFFFFF0};
    uint16_t sequence = 0;
    for (uint32_t ts : stamps) {
        // A quarter of the 32-bit range per packet, so the arrival time wraps round as well at the
        // fourth packet.
        m_arrival += 0x40000000;
        EXPECT_EQ(0, In(0, sequence++, ts, TonePayload(0)));
    }
    // A difference that overflowed could turn the estimate negative.
    EXPECT_GE(Stats().jitter, 0);
}

TEST_F(JitterBufferTest, StoreKeepsOneOfEachTimestampAndDropsComfortNoiseForSpeech)
{
    ASSERT_EQ(0, In(0, 1, 0, TonePayload(0)));
    // A repeated packet is not an error: the call returns 0 and the count stays at 1.
    ASSERT_EQ(0, In(0, 1, 0, TonePayload(0)));
    EXPECT_EQ(1, Stats().storedPackets);
    ASSERT_EQ(0, In(13, 2, 160, {40}));
    ASSERT_EQ(0, In(13, 3, 320, {40}));
    EXPECT_EQ(3, Stats().storedPackets);
    ASSERT_EQ(0, In(0, 4, 480, TonePayload(480)));
    // Both comfort noise packets went when speech arrived, which leaves timestamps 0 and 480.
    EXPECT_EQ(2, Stats().storedPackets);
}

TEST_F(JitterBufferTest, FullStoreOfTwentyMillisecondPacketsIsCutToFive)
{
    uint16_t sequence = 0;
    int stored = 0;
    // The store's size is not assumed: packets go in until the count stops keeping up, and stored
    // is then the number held before the cut. Had that been 50, 45 * 160 = 7200 samples would be
    // discarded.
    for (; stored < 200; ++stored) {
        ASSERT_EQ(0, In(0, sequence, sequence * kFrame, TonePayload(sequence * kFrame)));
        ++sequence;
        if (Stats().storedPackets < stored + 1)
            break;
    }
    const JbStatistics stats = Stats();
    // The cut leaves 5 and the new packet goes in behind them.
    EXPECT_EQ(6, stats.storedPackets);
    EXPECT_EQ((stored - 5) * kFrame, stats.discardedSamples);
}

TEST_F(JitterBufferTest, FirstPacketOfEachCodecPlaysAtOnceAtFullLevel)
{
    ASSERT_EQ(0, JbRegisterCodec(m_jb, "G711a", 8000, 8, &m_alaw));
    // Silence while nothing has come yet must not fade the first packet in.
    for (int16_t v : Out())
        EXPECT_EQ(0, v);
    const std::vector<uint8_t> ulaw = TonePayload(1000);
    // Playout has to start at the first packet's own timestamp, here 1000, and not at 0.
    ASSERT_EQ(0, In(0, 7, 1000, ulaw));
    const std::vector<int16_t> expected = Decoded(ulaw);
    std::vector<int16_t> played = Out();
    const std::vector<int16_t> second = Out();
    played.insert(played.end(), second.begin(), second.end());
    EXPECT_EQ(expected, played);
    EXPECT_EQ(0, JbGetOutputType(m_jb));

    const std::vector<uint8_t> alaw = TonePayload(90000, kFrame, true);
    // Codec and timestamp both change while the sequence number just goes on. The new packet has
    // to play from its first sample, with no concealment or merge in front.
    ASSERT_EQ(0, In(8, 8, 90000, alaw));
    const std::vector<int16_t> expectedA = Decoded(alaw, true);
    EXPECT_EQ(std::vector<int16_t>(expectedA.begin(), expectedA.begin() + kBlock), Out());
    EXPECT_EQ(0, Stats().mode);
}

TEST_F(JitterBufferTest, LongLossTurnsQuietAndTheNextPacketMerges)
{
    ASSERT_EQ(0, In(0, 1, 0, TonePayload(0)));
    // Two blocks play the only packet to its end, so the loop below starts with an empty buffer.
    Out();
    Out();
    int lastType = 0;
    int calls = 0;
    while (JbGetOutputType(m_jb) != 2 && calls < 50) {
        // Read before Out, so after the loop it holds the type of the call before the change:
        // sound goes from 0 through 1 to 2 and does not skip 1.
        lastType = JbGetOutputType(m_jb);
        const int before = Stats().expansions;
        Out();
        ++calls;
        if (JbGetOutputType(m_jb) == 1) {
            // Up to 12 expansions in a row still count as type 1; the 13th brings type 2.
            EXPECT_LE(Stats().expansions, 12);
        }
        EXPECT_GT(Stats().expansions, before);
    }
    ASSERT_EQ(2, JbGetOutputType(m_jb));
    EXPECT_EQ(1, lastType);
    EXPECT_GE(Stats().expansions, 13);
    // Faded out by then.
    for (int16_t v : Out())
        EXPECT_EQ(0, v);

    // The tone goes on at timestamp 6400, after a gap. Mode 2 is the merge into it, and it sets
    // the count of expansions back to 0.
    ASSERT_EQ(0, In(0, 40, 40 * kFrame, TonePayload(40 * kFrame)));
    Out();
    EXPECT_EQ(2, Stats().mode);
    EXPECT_EQ(0, JbGetOutputType(m_jb));
    EXPECT_EQ(0, Stats().expansions);
}

TEST_F(JitterBufferTest, PacketsOneOrTwoFramesLateAreDropped)
{
    uint16_t sequence = 0;
    for (; sequence < 5; ++sequence) {
        ASSERT_EQ(0, In(0, sequence, sequence * kFrame, TonePayload(sequence * kFrame)));
        Out();
        Out();
    }
    // Playout stands at 800: 640 is one frame late, 480 two.
    ASSERT_EQ(0, In(0, 4, 640, TonePayload(640)));
    ASSERT_EQ(0, In(0, 3, 480, TonePayload(480)));
    EXPECT_EQ(1, Stats().storedPackets);
    Out();
    // The next block throws the other one out unplayed and fills in for the missing sound, hence
    // type 1.
    EXPECT_EQ(0, Stats().storedPackets);
    EXPECT_EQ(1, JbGetOutputType(m_jb));
}

// 20 ms packets at the pace they play, aLead packets ahead: the modes seen, every call's block checked, and time
// taken out only above 39.8 ms.
class PlayoutLevels : public JitterBufferTest
{
public:
    std::set<int> Play(int aLead, bool aNoise)
    {
        unsigned seed = 7;
        std::set<int> modes;
        uint16_t sequence = 0;
        int decisions = 0;
        // ASSERT_EQ returns from its function without a value, so it can stand in this lambda but
        // not directly in Play, which returns a set.
        auto send = [&] {
            const uint32_t ts = sequence * kFrame;
            ASSERT_EQ(0, In(0, sequence, ts, aNoise ? NoisePayload(&seed) : TonePayload(ts)));
            ++sequence;
        };
        for (int i = 0; i < aLead; ++i)
            send();
        // 600 blocks of 10 ms are 6 s of sound. A packet goes in before every second block, so the
        // lead given at the start neither grows nor shrinks by itself.
        for (int call = 0; call < 600; ++call) {
            if (call % 2 == 0)
                send();
            Out();
            const JbStatistics stats = Stats();
            // Not every call makes a decision, and the mode then stays as it was. The level is
            // checked only when the counter moved, because it may have dropped since the decision.
            const bool decided = stats.decisions != decisions;
            decisions = stats.decisions;
            modes.insert(stats.mode);
            if (decided && (stats.mode == 3 || stats.mode == 4)) {
                // The level counts ten-thousandths of a millisecond, so 398000 is 39.8 ms.
                EXPECT_GT(stats.minimumLevel, 398000) << "call " << call;
            }
        }
        return modes;
    }
};

TEST_F(PlayoutLevels, AccelerationOnlyAboveTheLevelAndOnlyWhereHalvesMatch)
{
    const std::set<int> tone = Play(8, false);
    EXPECT_TRUE(tone.count(3)) << "a periodic signal loses a period";
    // Taking periods out must not run the buffer dry: no expansion is seen during the whole run.
    EXPECT_FALSE(tone.count(1));
}

TEST_F(PlayoutLevels, NoiseIsNotAccelerated)
{
    const std::set<int> noise = Play(8, true);
    // Mode 4 shows that the level was high enough to try; mode 3 is missing because noise has no
    // matching halves to cut.
    EXPECT_TRUE(noise.count(4));
    EXPECT_FALSE(noise.count(3));
}

TEST_F(PlayoutLevels, ShallowBufferIsNeverAccelerated)
{
    // One packet of lead plus the one just sent: at most two, or 40 ms, wait when a block is
    // taken.
    const std::set<int> modes = Play(1, false);
    EXPECT_FALSE(modes.count(3));
    EXPECT_FALSE(modes.count(4));
}

} // namespace
