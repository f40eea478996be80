/*
 * Drives the AAC and AC-3 decoders with tones that ffmpeg codes, and judges the sound by its
 * length, pitch and peak. The fixture holds a scratch folder; MakeTone writes a coded file there
 * and returns its bytes. AdtsFrames cuts AAC into single frames, while DecodeAc3 feeds AC-3 in
 * pieces of a chosen size. Channel and Frequency then take the decoded 16-bit stereo apart and
 * measure it. The last test needs neither folder nor ffmpeg, as it feeds noise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CAACDecoder.h"
#include "CAC3Decoder.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// A 440 Hz tone coded by ffmpeg: the file's bytes.
std::string MakeTone(const std::string& aFolder, const std::string& aName, const std::vector<std::string>& aCodec)
{
    const std::string path = aFolder + "/" + aName;
    std::vector<std::string> argv = {
        "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
    // The codec options have to stand after the input and before the output path, or ffmpeg would
    // not apply them to the output.
    argv.insert(argv.end(), aCodec.begin(), aCodec.end());
    argv.push_back(path);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a failed
    // run is reported and the caller goes on with whatever was read.
    EXPECT_EQ(0, KwTestRunCommand(argv).status);
    return KwTestReadFile(path);
}

// Expects interleaved 16-bit stereo: channel 0 takes samples 0, 2, 4 and so on, channel 1 takes 1,
// 3, 5.
std::vector<int16_t> Channel(const std::vector<BYTE>& aPcm, int aChannel)
{
    std::vector<int16_t> samples(aPcm.size() / 2);
    std::memcpy(samples.data(), aPcm.data(), samples.size() * 2);
    std::vector<int16_t> out;
    for (size_t i = static_cast<size_t>(aChannel); i < samples.size(); i += 2)
        out.push_back(samples[i]);
    return out;
}

// Upward zero crossings a second over the middle of the signal, and its peak there.
double Frequency(const std::vector<int16_t>& aSamples, int aRate, int* aPeak)
{
    // The outer quarters are left out, so the decoder's delay and the signal's edges do not
    // disturb the measure.
    const size_t from = aSamples.size() / 4;
    const size_t to = aSamples.size() * 3 / 4;
    int crossings = 0;
    *aPeak = 0;
    // Starts one later because each step looks back at the sample before. Only the step from below
    // zero to zero or above counts, which happens once a cycle.
    for (size_t i = from + 1; i < to; ++i) {
        crossings += aSamples[i - 1] < 0 && aSamples[i] >= 0;
        *aPeak = std::max(*aPeak, std::abs(static_cast<int>(aSamples[i])));
    }
    // For 48,000 samples at 48 kHz the middle is 24,000 long; 220 crossings there give 220 *
    // 48,000 / 24,000 = 440.
    return crossings * static_cast<double>(aRate) / static_cast<double>(to - from);
}

class DemuxAudioDecoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwmpaudio");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
    }
    void TearDown() override { KwTestRemoveTree(m_folder); }
    std::string m_folder;
};

// ADTS frames: the 13-bit length in each header.
std::vector<std::string> AdtsFrames(const std::string& aFile)
{
    std::vector<std::string> frames;
    size_t at = 0;
    while (at + 7 <= aFile.size()) {
        const auto* b = reinterpret_cast<const uint8_t*>(aFile.data() + at);
        EXPECT_EQ(0xFF, b[0]);
        // The length is spread over the low two bits of b[3], all of b[4] and the top three bits
        // of b[5], and includes the header. With parts 0, 46 and 5 it is 46 * 8 + 5 = 373 bytes.
        const size_t length = (static_cast<size_t>(b[3] & 3) << 11) | (static_cast<size_t>(b[4]) << 3) | (b[5] >> 5);
        // A length of 0 would keep the loop in place for ever, and one past the end means a cut
        // frame. Either ends the walk with the frames found so far.
        if (length < 7 || at + length > aFile.size())
            break;
        frames.push_back(aFile.substr(at, length));
        at += length;
    }
    return frames;
}

TEST_F(DemuxAudioDecoderTest, AacWithAndWithoutCodecDataDecodesFrameByFrameToTheTone)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string file = MakeTone(m_folder, "tone.aac", {"-ac", "2", "-c:a", "aac", "-b:a", "128k", "-f", "adts"});
    const std::vector<std::string> frames = AdtsFrames(file);
    ASSERT_GT(frames.size(), 40u);
    const auto* header = reinterpret_cast<const uint8_t*>(frames[0].data());
    // The AudioSpecificConfig the ADTS header stands for: object type, rate index, channels.
    const int objectType = (header[2] >> 6) + 1;
    const int rateIndex = (header[2] >> 2) & 15;
    const int channels = ((header[2] & 1) << 2) | (header[3] >> 6);
    // Five bits of object type, four of rate index, four of channels, packed from the top. Type 2,
    // index 3 (48 kHz) and two channels give 2 << 3 | 1 = 0x11 and 1 << 7 | 2 << 3 = 0x90.
    const BYTE config[2] = {static_cast<BYTE>(objectType << 3 | rateIndex >> 1),
                            static_cast<BYTE>((rateIndex & 1) << 7 | channels << 3)};
    struct Case
    {
        const char* m_what;
        bool m_codecData;
    };
    for (const Case& c :
         {Case{"frames with their headers, no codec data", false}, Case{"raw frames, codec data", true}}) {
        SCOPED_TRACE(c.m_what);
        // A new decoder for each case, so that each one shows the delay of its first frame again.
        CAACDecoder decoder;
        ASSERT_TRUE(decoder.Init(c.m_codecData ? config : nullptr, c.m_codecData ? 2 : 0));
        std::vector<BYTE> pcm;
        int empty = 0;
        for (const std::string& frame : frames) {
            // Raw frames go without their 7-byte header.
            const size_t skip = c.m_codecData ? 7 : 0;
            std::vector<BYTE> out(65536);
            // In, the room at out; back, the bytes written. It must be set again before each call,
            // or the last result would pass for the room.
            int length = static_cast<int>(out.size());
            ASSERT_TRUE(decoder.Decode(reinterpret_cast<const BYTE*>(frame.data()) + skip,
                                       static_cast<int>(frame.size() - skip), out.data(), &length));
            empty += length == 0;
            pcm.insert(pcm.end(), out.begin(), out.begin() + length);
        }
        // The decoder's delay: the first frame gives no sound, every later one 1,024 stereo samples.
        EXPECT_EQ(1, empty);
        // Four bytes make one stereo sample of 16 bits, so 45 frames would give 44 * 4,096 =
        // 180,224 bytes.
        EXPECT_EQ((frames.size() - 1) * 1024 * 4, pcm.size());
        for (int channel = 0; channel < 2; ++channel) {
            int peak = 0;
            EXPECT_NEAR(440, Frequency(Channel(pcm, channel), 48000, &peak), 4);
            // ffmpeg's sine source is at 1/8 of full scale, spread over two sides at -3 dB.
            EXPECT_NEAR(2896, peak, 150);
        }
    }
}

TEST_F(DemuxAudioDecoderTest, AnAacFrameThatDoesNotDecodeGivesNoSoundAndTheNextOneDoes)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::vector<std::string> frames =
        AdtsFrames(MakeTone(m_folder, "tone.aac", {"-ac", "1", "-c:a", "aac", "-f", "adts"}));
    ASSERT_GT(frames.size(), 3u);
    CAACDecoder decoder;
    ASSERT_TRUE(decoder.Init(nullptr, 0));
    std::vector<BYTE> out(65536);
    int length = static_cast<int>(out.size());
    ASSERT_TRUE(decoder.Decode(reinterpret_cast<const BYTE*>(frames[0].data()), static_cast<int>(frames[0].size()),
                               out.data(), &length));
    std::string damaged = frames[1];
    // A header that says the frame is of another stream kind entirely.
    damaged[1] = '\x00';
    CKwTestLogProbe log;
    length = static_cast<int>(out.size());
    // A frame that cannot be decoded still returns true, with a length of 0 and a line in the log.
    // False is what too little room gives, at the end of this test.
    EXPECT_TRUE(decoder.Decode(reinterpret_cast<const BYTE*>(damaged.data()), static_cast<int>(damaged.size()),
                               out.data(), &length));
    EXPECT_EQ(0, length);
    EXPECT_EQ(1u, log.Count("info: MediaPlayer::CAACDecoder::Decode Error."));
    length = static_cast<int>(out.size());
    // The same decoder goes on without another Init: one bad frame must not end the stream.
    EXPECT_TRUE(decoder.Decode(reinterpret_cast<const BYTE*>(frames[2].data()), static_cast<int>(frames[2].size()),
                               out.data(), &length));
    EXPECT_GT(length, 0);
    // Too little room is refused, not overrun.
    length = 100;
    EXPECT_FALSE(decoder.Decode(reinterpret_cast<const BYTE*>(frames[3].data()), static_cast<int>(frames[3].size()),
                                out.data(), &length));
}

// Decodes aFile in pieces of aPiece bytes (0: whole), collecting the sound.
std::vector<BYTE> DecodeAc3(const std::string& aFile, size_t aPiece, int* aCalls = nullptr)
{
    // One decoder takes all the pieces, since a frame cut between two of them has to be put
    // together from both.
    CAC3Decoder decoder;
    EXPECT_TRUE(decoder.IsOpen());
    std::vector<BYTE> pcm;
    std::vector<BYTE> out(204800);
    const size_t piece = aPiece == 0 ? aFile.size() : aPiece;
    int withSound = 0;
    for (size_t at = 0; at < aFile.size(); at += piece) {
        const size_t size = std::min(piece, aFile.size() - at);
        int length = static_cast<int>(out.size());
        // False is no failure here: a piece that completes no frame has no sound to give, and must
        // then report a length of 0.
        if (decoder.Decode(reinterpret_cast<const BYTE*>(aFile.data() + at), static_cast<int>(size), out.data(),
                           &length)) {
            ++withSound;
            pcm.insert(pcm.end(), out.begin(), out.begin() + length);
        } else {
            EXPECT_EQ(0, length);
        }
    }
    if (aCalls != nullptr)
        *aCalls = withSound;
    return pcm;
}

TEST_F(DemuxAudioDecoderTest, Ac3CutAnywhereComesOutAsWhenWhole)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    // 192 kbit/s at 48 kHz: frames of 768 bytes.
    const std::string file = MakeTone(m_folder, "tone.ac3", {"-ac", "2", "-c:a", "ac3", "-b:a", "192k", "-f", "ac3"});
    // A frame holds 1,536 samples, 32 ms at 48 kHz; at 24,000 bytes a second that is 768 bytes. An
    // even division confirms the frame count used below.
    ASSERT_EQ(0u, file.size() % 768);
    const size_t frames = file.size() / 768;
    const std::vector<BYTE> whole = DecodeAc3(file, 0);
    // Six blocks of 256 stereo samples a frame.
    EXPECT_EQ(frames * 6 * 1024, whole.size());
    // 1,000 bytes hold more than a frame, 384 exactly half of one, 7 cut through the headers
    // themselves, and 769 move the cut on by one byte in every frame.
    for (size_t piece : {1000, 384, 7, 769}) {
        SCOPED_TRACE(piece);
        int calls = 0;
        EXPECT_EQ(whole, DecodeAc3(file, piece, &calls));
        // Pieces smaller than a frame cannot each complete one, so fewer calls than pieces give
        // sound. Larger pieces allow no such claim.
        if (piece < 768) {
            EXPECT_LT(calls, static_cast<int>(file.size() / piece));
        }
    }
    // Bytes before the first frame are skipped.
    EXPECT_EQ(whole, DecodeAc3(std::string(300, '\x5A') + file, 0));
    for (int channel = 0; channel < 2; ++channel) {
        int peak = 0;
        EXPECT_NEAR(440, Frequency(Channel(whole, channel), 48000, &peak), 4);
        EXPECT_GT(peak, 1000);
    }
}

TEST_F(DemuxAudioDecoderTest, Ac3OfSixChannelsOrOneComesOutAsStereo)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    struct Case
    {
        const char* m_channels;
        bool m_sidesEqual;
    };
    for (const Case& c : {Case{"6", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.m_channels);
        const std::string file = MakeTone(m_folder, std::string("tone") + c.m_channels + ".ac3",
                                          {"-ac", c.m_channels, "-c:a", "ac3", "-f", "ac3"});
        const std::vector<BYTE> pcm = DecodeAc3(file, 0);
        // At least half a second: 48,000 samples of 4 bytes, halved, is 96,000 bytes.
        ASSERT_GT(pcm.size(), 48000u * 4 / 2);
        const std::vector<int16_t> left = Channel(pcm, 0);
        const std::vector<int16_t> right = Channel(pcm, 1);
        int peak = 0;
        EXPECT_NEAR(440, Frequency(left, 48000, &peak), 4);
        EXPECT_GT(peak, 500);
        EXPECT_NEAR(440, Frequency(right, 48000, &peak), 4);
        EXPECT_GT(peak, 500);
        // A single coded channel has to reach both sides sample for sample; for six channels only
        // pitch and level are checked.
        if (c.m_sidesEqual) {
            EXPECT_EQ(left, right);
        }
    }
}

TEST(CAC3DecoderTest, InputBeyondWhatIsHeldIsRefusedAndDecodingGoesOn)
{
    CAC3Decoder decoder;
    ASSERT_TRUE(decoder.IsOpen());
    // One byte more than the next call passes. A run of 0x11 never contains the AC-3 sync word
    // 0x0B77, so no call in this test can give sound.
    std::vector<BYTE> noise(102401, 0x11);
    std::vector<BYTE> out(204800);
    int length = static_cast<int>(out.size());
    EXPECT_FALSE(decoder.Decode(noise.data(), static_cast<int>(noise.size()), out.data(), &length));
    EXPECT_EQ(0, length);
    length = static_cast<int>(out.size());
    EXPECT_FALSE(decoder.Decode(noise.data(), 102400, out.data(), &length));
    // The noise is walked through and dropped but for a few bytes, so more fits.
    length = static_cast<int>(out.size());
    EXPECT_FALSE(decoder.Decode(noise.data(), 90000, out.data(), &length));
}

} // namespace
