/*
 * Checks the audio encoders and decoders by return values, byte counts and decoded samples, with
 * sox and ffmpeg as independent references for G.711 and G.729. Tests that need a tool run on the
 * CodecFiles fixture: they write raw data into a scratch folder, run the tool on it and read its
 * output back. Encoder tests feed 20 ms units and expect 0 until a packet is full. Wide-band tests
 * take packets from Speex or from literal bytes, so the frame walker meets both whole and broken
 * streams. Voice supplies the signal, and Correlation compares lossy output, where exact equality
 * cannot be expected.
 */
#include "AudioEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AudioCodecTable.h"
#include "AudioDecoder.h"
#include "G711.h"
#include "KwPlatformDebug.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "SoundEngineResults.h"

extern "C" {
#include <speex/speex.h>
}

namespace {

// Gives each test a folder of its own, made in SetUp and removed with its contents in TearDown.
// Tests use short file names; Write, Read and the tool command lines all resolve them through
// Path, so they meet at the same file.
class CodecFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwaudiocodec");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
    }
    void TearDown() override { KwTestRemoveTree(m_dir); }
    std::string Path(const char* aName) const { return m_dir + "/" + aName; }
    template <class T>
    void Write(const char* aName, const std::vector<T>& aData) const
    {
        // The data goes out headerless in the host's byte order, so a tool reading it must be told
        // rate, width and channels. The stream is flushed and closed when it goes out of scope at
        // the end of Write, before the caller starts the tool.
        std::ofstream out(Path(aName), std::ios::binary);
        out.write(reinterpret_cast<const char*>(aData.data()), static_cast<std::streamsize>(aData.size() * sizeof(T)));
    }
    template <class T>
    std::vector<T> Read(const char* aName) const
    {
        std::string bytes = KwTestReadFile(Path(aName));
        // Counts whole elements only: 5 bytes read as int16_t give 2 samples and the odd byte is
        // dropped.
        std::vector<T> data(bytes.size() / sizeof(T));
        std::memcpy(data.data(), bytes.data(), data.size() * sizeof(T));
        return data;
    }
    // sox with dither off, so its conversion is the plain law.
    bool Sox(const std::vector<std::string>& aArgs) const
    {
        std::vector<std::string> argv = {"sox", "-D"};
        argv.insert(argv.end(), aArgs.begin(), aArgs.end());
        return KwTestRunCommand(argv).status == 0;
    }

    std::string m_dir;
};

// Speech-like test signal: two tones with a slow swell, at 8 or 16 kHz.
std::vector<int16_t> Voice(int aSamples, int aRate, double aLevel = 9000)
{
    std::vector<int16_t> samples(static_cast<size_t>(aSamples));
    for (int i = 0; i < aSamples; ++i) {
        double t = static_cast<double>(i) / aRate;
        // The swell runs between 0.2 and 1.0 three times a second, so the level keeps changing but
        // does not fall to silence.
        double swell = 0.6 + 0.4 * std::sin(2 * M_PI * 3 * t);
        // The two tones sum to at most 1.5, which the division takes back to 1. The peak therefore
        // stays within aLevel, and the default of 9000 fits 16 bits with room to spare.
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(
            aLevel * swell * (std::sin(2 * M_PI * 330 * t) + 0.5 * std::sin(2 * M_PI * 1170 * t)) / 1.5);
    }
    return samples;
}

// Normalised correlation: 1 for the same shape at any positive gain, near 0 for unrelated signals.
// Both blocks must hold aCount samples. An all-zero block, or a count of 0, gives 0 instead of a
// division by zero.
double Correlation(const int16_t* aA, const int16_t* aB, size_t aCount)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < aCount; ++i) {
        ab += static_cast<double>(aA[i]) * aB[i];
        aa += static_cast<double>(aA[i]) * aA[i];
        bb += static_cast<double>(aB[i]) * aB[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

using G711Test = CodecFiles;

// sox rounds to the law's resolution where our tables truncate: on the values the laws resolve exactly (every 4th
// sample for µ-law, every 8th for A-law) both must give the standard's codes, and every code must decode alike.
TEST_F(G711Test, TablesAreByteIdenticalToSoxBothWays)
{
    KW_TEST_REQUIRE_TOOL("sox");
    // Pairs sox's name for each law with our two functions and the sample step at which both sides
    // must agree, so one loop body covers both laws.
    struct Law
    {
        const char* name;
        int step;
        void (*encode)(uint8_t*, const int16_t*, int);
        void (*decode)(int16_t*, const uint8_t*, int);
    } laws[] = {{"a-law", 8, G711_EncodeALaw, G711_DecodeALaw}, {"u-law", 4, G711_EncodeULaw, G711_DecodeULaw}};
    for (const Law& law : laws) {
        SCOPED_TRACE(law.name);
        std::vector<int16_t> linear;
        // The counter is an int because an int16_t could not pass 32767 to end the loop. A step of
        // 8 gives 8192 samples, a step of 4 gives 16384.
        for (int s = -32768; s <= 32767; s += law.step)
            linear.push_back(static_cast<int16_t>(s));
        Write("linear.raw", linear);
        ASSERT_TRUE(Sox({"-t", "raw", "-r", "8000", "-e", "signed", "-b", "16", "-c", "1", Path("linear.raw"), "-t",
                         "raw", "-e", law.name, Path("coded.raw")}));
        std::vector<uint8_t> expected = Read<uint8_t>("coded.raw");
        std::vector<uint8_t> ours(linear.size());
        law.encode(ours.data(), linear.data(), static_cast<int>(linear.size()));
        // The sizes are asserted first, since memcmp below reads ours.size() bytes from both
        // buffers.
        ASSERT_EQ(expected.size(), ours.size());
        EXPECT_EQ(std::memcmp(expected.data(), ours.data(), ours.size()), 0);

        // A code is one byte, so 256 entries cover the whole decoding table and the results can be
        // compared for exact equality, without a step.
        std::vector<uint8_t> codes(256);
        for (int i = 0; i < 256; ++i)
            codes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        Write("codes.raw", codes);
        ASSERT_TRUE(Sox({"-t", "raw", "-r", "8000", "-e", law.name, "-b", "8", "-c", "1", Path("codes.raw"), "-t",
                         "raw", "-e", "signed", "-b", "16", Path("decoded.raw")}));
        std::vector<int16_t> decodedBySox = Read<int16_t>("decoded.raw");
        std::vector<int16_t> decoded(256);
        law.decode(decoded.data(), codes.data(), 256);
        EXPECT_EQ(decodedBySox, decoded);
    }
}

TEST(AudioEncoderTest, GatheringEncodersWaitForTheWholePacket)
{
    // The expected results are listed per call: 0 while units are gathered, then the size of the
    // whole packet. For µ-law with 3 frames, that is 0, 0, 480 and the same again, which shows
    // that gathering restarts after a packet.
    struct Case
    {
        int type;
        int frames;
        std::vector<int> results;
    } cases[] = {
        {SE_CODEC_PCMA, 1, {160, 160}}, {SE_CODEC_PCMU, 3, {0, 0, 480, 0, 0, 480}},
        {SE_CODEC_G729, 1, {20, 20}},   {SE_CODEC_G729, 3, {0, 0, 60}},
        {SE_CODEC_G729, 2, {0, 40}},
    };
    // One unit is 160 samples, 20 ms at 8 kHz: 160 bytes in G.711 and 20 bytes in G.729, so three
    // G.729 units make the 60 above.
    std::vector<int16_t> unit = Voice(160, 8000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << AudioCodec_GetName(c.type) << " × " << c.frames);
        AudioEncoderSettings settings{c.frames, 8000};
        AudioEncoder* encoder = CreateAudioEncoder(c.type, &settings);
        ASSERT_NE(encoder, nullptr);
        uint8_t out[kAudioEncoderMaxPacket];
        for (int expected : c.results)
            EXPECT_EQ(encoder->Encode(unit.data(), out), expected);
        // A reset rereads the frames and drops what was gathered.
        EXPECT_EQ(encoder->Encode(unit.data(), out), c.frames == 1 ? c.results[0] : 0);
        // The encoder got a pointer to settings, and the reset is expected to pick up this change
        // through it, so settings has to outlive the encoder. Cases with more than one frame still
        // hold the unit from the call above; a result of exactly one unit afterwards (20 or 160)
        // proves that it was dropped.
        settings.framesPerPacket = 1;
        EXPECT_EQ(encoder->Control(SE_CODEC_CTL_RESET, nullptr), 0);
        EXPECT_EQ(encoder->Encode(unit.data(), out), c.type == SE_CODEC_G729 ? 20 : 160);
        DestroyAudioEncoder(encoder);
    }
}

TEST(AudioEncoderTest, NoEncoderForTypesWhoseUnitsTheCodecCannotTake)
{
    // Creation has to report an unsupported type by returning null, so callers must check the
    // result before the first Encode.
    AudioEncoderSettings settings;
    for (int type : {SE_CODEC_VXWC_8K, SE_CODEC_VXWC_16K_30MS, SE_CODEC_VXWC_32K_20MS, 39, 47}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CreateAudioEncoder(type, &settings), nullptr);
    }
}

using G729Test = CodecFiles;

// Our packets are a valid G.729 stream: an independent decoder reads them as ours does.
TEST_F(G729Test, PacketsOfOneAndThreeFramesDecodeWithFfmpeg)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    std::vector<int16_t> input = Voice(8000, 8000);
    for (int frames : {1, 3}) {
        SCOPED_TRACE(frames);
        AudioEncoderSettings settings{frames, 8000};
        AudioEncoder* encoder = CreateAudioEncoder(SE_CODEC_G729, &settings);
        ASSERT_NE(encoder, nullptr);
        std::vector<uint8_t> stream;
        // Encode returns 0 while it gathers, and the insert then adds nothing. With 3 frames per
        // packet the last 2 of the 50 units stay in the encoder and are lost when it is destroyed.
        for (size_t at = 0; at + 160 <= input.size(); at += 160) {
            uint8_t out[kAudioEncoderMaxPacket];
            int length = encoder->Encode(input.data() + at, out);
            stream.insert(stream.end(), out, out + length);
        }
        DestroyAudioEncoder(encoder);
        // 50 units of 20 ms: 10 bytes per 10 ms frame whatever the packet size (48 of 50 units in whole packets of 3).
        EXPECT_EQ(stream.size(), frames == 1 ? 1000u : 960u);
        Write("voice.g729", stream);
        ASSERT_EQ(KwTestRunCommand({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "g729", "-i",
                                    Path("voice.g729"), "-f", "s16le", "-ar", "8000", Path("ffmpeg.raw")})
                      .status,
                  0);
        std::vector<int16_t> theirs = Read<int16_t>("ffmpeg.raw");

        void* decoder = nullptr;
        ASSERT_EQ(G729Decoder_Create(&decoder), 0);
        // A G.729 frame turns 10 bytes into 80 samples, so each byte stands for 8 samples. The
        // same factor turns the byte offset at into a sample offset below: the second 60-byte
        // packet starts at byte 60 and writes from sample 480.
        std::vector<int16_t> ours(stream.size() * 8);
        const int packet = frames * 20;
        for (size_t at = 0; at < stream.size(); at += static_cast<size_t>(packet)) {
            int16_t type = 0;
            ASSERT_EQ(g_G729DecoderPlugin.decode(decoder, stream.data() + at, packet, ours.data() + at * 8, &type),
                      packet * 8);
        }
        G729Decoder_Destroy(decoder);

        // ffmpeg may return up to one frame (80 samples) less than our decoder, so only the common
        // length is compared. The assertion also keeps an empty or badly truncated output from
        // reaching the correlation.
        ASSERT_GE(theirs.size(), ours.size() - 80);
        size_t common = std::min(theirs.size(), ours.size());
        EXPECT_GT(Correlation(theirs.data(), ours.data(), common), 0.95);
        // The coded voice follows the input (the codec's own delay is under one frame).
        double best = 0;
        // Tries each shift from 0 to 79 samples, because the decoded voice lags the input by an
        // amount the test does not fix. The window shrinks by lag so that the shifted read stays
        // inside ours.
        for (size_t lag = 0; lag < 80; ++lag)
            best = std::max(best, Correlation(input.data(), ours.data() + lag, common - lag));
        EXPECT_GT(best, 0.8);
    }
}

TEST(G729DecoderTest, WholeFramesOnlyAndConcealment)
{
    void* decoder = nullptr;
    ASSERT_EQ(G729Decoder_Create(&decoder), 0);
    std::vector<uint8_t> bytes(25, 0x55);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    // 25 bytes hold two whole frames, giving 160 samples; the 5 bytes left over are ignored. The
    // null type pointer shows that the caller may leave that output out.
    EXPECT_EQ(g_G729DecoderPlugin.decode(decoder, bytes.data(), 25, out.data(), nullptr), 160);
    // 9 bytes are less than one frame, which is an error and not an empty result.
    EXPECT_EQ(g_G729DecoderPlugin.decode(decoder, bytes.data(), 9, out.data(), nullptr), -1);
    EXPECT_EQ(g_G729DecoderPlugin.decode(nullptr, bytes.data(), 25, out.data(), nullptr), -1);
    EXPECT_EQ(g_G729DecoderPlugin.conceal(decoder, out.data(), 3), 240);
    EXPECT_EQ(g_G729DecoderPlugin.check(1), 0);
    EXPECT_EQ(g_G729DecoderPlugin.check(0), -1);
    G729Decoder_Destroy(decoder);

    // For µ-law an empty packet gives 0 samples, not the -1 that G.729 returns when it has no
    // whole frame.
    EXPECT_EQ(g_ULawDecoderPlugin.decode(ULawDecoder_Instance(), bytes.data(), 0, out.data(), nullptr), 0);
    EXPECT_EQ(g_ALawDecoderPlugin.decode(ALawDecoder_Instance(), bytes.data(), 25, out.data(), nullptr), 25);
    // G.711 conceals 160 samples per lost frame, while the G.729 decoder above conceals 80 (240
    // for 3).
    EXPECT_EQ(g_ALawDecoderPlugin.conceal(ALawDecoder_Instance(), out.data(), 2), 320);
}

// The packet of aFrames wide-band frames as the codec writes them.
std::vector<uint8_t> WideBandPacket(int aFrames, const int16_t* aSamples)
{
    void* codec = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    SpeexBits bits;
    speex_bits_init(&bits);
    // aSamples must hold 640 samples: the frames alternate between its first and second block of
    // 320, so a packet of any length needs no more input. The cast is there because Speex takes a
    // non-const pointer.
    for (int i = 0; i < aFrames; ++i)
        speex_encode_int(codec, const_cast<int16_t*>(aSamples + 320 * (i % 2)), &bits);
    // The size is the bit count rounded up to bytes. speex_bits_write then reports how many bytes
    // it wrote, and the packet is cut to that.
    std::vector<uint8_t> packet(static_cast<size_t>(speex_bits_nbytes(&bits)));
    packet.resize(static_cast<size_t>(
        speex_bits_write(&bits, reinterpret_cast<char*>(packet.data()), static_cast<int>(packet.size()))));
    speex_bits_destroy(&bits);
    speex_encoder_destroy(codec);
    return packet;
}

TEST(WideBandTest, TwoFramePacketDecodesToTwoFramesOfSamples)
{
    std::vector<int16_t> input = Voice(640, 16000);
    AudioEncoderSettings settings{2, 27800};
    AudioEncoder* encoder = CreateAudioEncoder(SE_CODEC_VXWC_16K_20MS, &settings);
    ASSERT_NE(encoder, nullptr);
    uint8_t packet[kAudioEncoderMaxPacket];
    // The first 320 samples (20 ms at 16 kHz) are only gathered; the second call returns the
    // packet holding both frames.
    EXPECT_EQ(encoder->Encode(input.data(), packet), 0);
    int length = encoder->Encode(input.data() + 320, packet);
    ASSERT_GT(length, 0);
    DestroyAudioEncoder(encoder);

    int offsets[kAudioDecoderMaxFrames];
    EXPECT_EQ(WideBand_WalkFrames(packet, length, offsets, kAudioDecoderMaxFrames), 2);
    void* decoder = nullptr;
    ASSERT_EQ(WideBandDecoder_Create(&decoder), 0);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    int16_t type = 0;
    EXPECT_EQ(g_WideBandDecoderPlugin.decode(decoder, packet, length, out.data(), &type), 640);
    EXPECT_EQ(type, 1);
    // No bytes: one concealed frame.
    EXPECT_EQ(g_WideBandDecoderPlugin.decode(decoder, nullptr, 0, out.data(), &type), 320);
    EXPECT_EQ(g_WideBandDecoderPlugin.conceal(decoder, out.data(), 2), 640);
    WideBandDecoder_Destroy(decoder);
}

TEST(WideBandTest, WalkerRefusesBadModesAndMoreThanSixteenFrames)
{
    KwPlatformDebugCaptureStart();
    std::vector<int16_t> input = Voice(640, 16000);
    // The frames field is the walker's expected result: the number of frames found, or -1 when the
    // packet is refused. A lone terminator is valid and counts 0 frames, so 0 and -1 have to be
    // told apart.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int frames;
    } cases[] = {
        {"sixteen frames", WideBandPacket(16, input.data()), 16},
        {"seventeen frames", WideBandPacket(17, input.data()), -1},
        {"narrow-band mode 9", {0x48, 0x00, 0x00}, -1}, // 0 1001
        {"wide-band sub-mode 5", {0xD0, 0x00, 0x00}, -1}, // 1 101
        {"three wide-band layers",
         {0x80, 0x08, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         -1},
        {"a frame cut short", {0x08, 0x00}, -1}, // mode 1 needs 43 bits
        {"silence frame and padding", {0x07}, 1}, // 0 0000, then 111
        {"terminator mode", {0x78}, 0}, // 0 1111
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int offsets[kAudioDecoderMaxFrames];
        EXPECT_EQ(
            WideBand_WalkFrames(c.bytes.data(), static_cast<int>(c.bytes.size()), offsets, kAudioDecoderMaxFrames),
            c.frames);
    }
    // The log is taken once after all cases, so this shows that the warning was written, not which
    // of the refused packets wrote it.
    std::string log = KwPlatformDebugCaptureTake();
    EXPECT_NE(log.find("Warning: SPX_GETNEXT: Invalid mode encountered. The stream is corrupted."), std::string::npos);
    KwPlatformDebugCaptureStop();

    void* decoder = nullptr;
    ASSERT_EQ(WideBandDecoder_Create(&decoder), 0);
    std::vector<int16_t> out(kAudioDecoderMaxSamples);
    // The decoder must apply the same limit as the walker. 17 frames would need 5440 samples, so
    // the packet is refused as a whole instead of being decoded in part.
    std::vector<uint8_t> tooMany = WideBandPacket(17, input.data());
    EXPECT_EQ(
        g_WideBandDecoderPlugin.decode(decoder, tooMany.data(), static_cast<int>(tooMany.size()), out.data(), nullptr),
        -1);
    // Sixteen frames are the largest packet accepted and fill 5120 samples, so the same decoder
    // must still work after the refusal above.
    std::vector<uint8_t> sixteen = WideBandPacket(16, input.data());
    EXPECT_EQ(
        g_WideBandDecoderPlugin.decode(decoder, sixteen.data(), static_cast<int>(sixteen.size()), out.data(), nullptr),
        16 * 320);
    WideBandDecoder_Destroy(decoder);
}

TEST(WideBandTest, LoudFramesAreScaledNotClipped)
{
    std::vector<float> frame(320);
    // A sine with a peak of 40000 and a period of 32 samples, ten periods in all. Scaling by 32767
    // / 40000 brings the peak at i = 8 to 32767 and keeps the shape, so the neighbour at i = 7
    // comes to about 32137.
    for (int i = 0; i < 320; ++i)
        frame[static_cast<size_t>(i)] = 40000.0f * std::sin(2 * static_cast<float>(M_PI) * i / 32);
    int16_t out[320];
    WideBand_FloatsToSamples(frame.data(), out);
    int atTop = 0;
    for (int i = 0; i < 320; ++i) {
        EXPECT_NEAR(out[i], frame[static_cast<size_t>(i)] * 32767.0f / 40000.0f, 1.0f);
        atTop += out[i] == 32767;
    }
    EXPECT_EQ(atTop, 10); // one sample per period reaches the top; a clipped frame would hold it for a third
    frame.assign(320, 0.0f);
    // A peak just one above the 16-bit range must come out as 32767 without disturbing the small
    // samples. Scaling by 32767 / 32768 and rounding to nearest would make 2.5 a 2 and -1.5 a -1;
    // the expected 3 and -2 are the unscaled halves rounded away from zero.
    frame[5] = 32768.0f;
    frame[6] = -1.5f;
    frame[7] = 2.5f;
    WideBand_FloatsToSamples(frame.data(), out);
    EXPECT_EQ(out[5], 32767);
    EXPECT_EQ(out[6], -2);
    EXPECT_EQ(out[7], 3);
}

} // namespace
