/*
 * Checks CVideoCodec in its encoding and decoding modes, first against fake libraries and then
 * against the real ones. The fixture registers functions that create and destroy a fake encoder
 * and decoder; these take their answers from the FakeLibrary behind g_fake and write there what
 * they were handed. A test sets fields of m_fake, drives a codec, and compares its results, the
 * recorded values and the log. The codecs are locals of the test bodies, so they are gone before
 * TearDown clears g_fake, which the destroy functions still need. The last test does without the
 * fixture and sends pictures through a real encode and decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "CH264CodecForTesting.h"
#include "CVideoCodec.h"
#include "KwTestLogProbe.h"
#include "ZrH264Decoder.h"
#include "ZrH264Encoder.h"

namespace {

// The outside encoder and decoder as a test sets them up: what they were handed, and what they answer.
struct FakeLibrary
{
    // Returned by the create functions; 0 also makes them hand back a null object.
    int m_create = 1;
    int m_init = 0;
    // Read on every Encode and Decode, so a test can change the answer while a codec stays open.
    int m_result = 1;
    bool m_throw = false;
    std::vector<int32_t> m_record;
    std::vector<int> m_modes;
    // Kept for comparing addresses: it equals the caller's buffer when the codec passed the
    // picture on without scaling.
    const uint8_t* m_picture = nullptr;
    // A copy taken during Encode, so the pixels can be examined after the call whatever becomes of
    // the buffer they came from.
    std::vector<uint8_t> m_pictureBytes;
    int m_resets = 0;
    int m_destroyed = 0;
    uint8_t m_out[4] = {0, 0, 1, 0x65};
};
// The create and destroy functions are plain functions with no context argument, so they reach the
// running test's FakeLibrary through this pointer. It must be set for as long as a fake object is
// in use.
FakeLibrary* g_fake = nullptr;

class CFakeEncoder final : public IZrH264Encoder
{
public:
    int Init(const int32_t* aParam, int aMode) override
    {
        // Reads kZrH264ParamWords words, so the caller's record must be at least that long. Encode
        // later takes the picture's size from this copy, which is why Init has to come first.
        g_fake->m_record.assign(aParam, aParam + kZrH264ParamWords);
        g_fake->m_modes.push_back(aMode);
        return g_fake->m_init;
    }
    int Reserved1() override { return -1; }
    int Reserved2() override { return -1; }
    int Encode(const uint8_t* aPicture, uint8_t** aOut, int* aOutLength, uint8_t*) override
    {
        // Throws before anything is recorded or any output is written.
        if (g_fake->m_throw)
            throw std::runtime_error("encoder");
        g_fake->m_picture = aPicture;
        const int width = g_fake->m_record[kZrH264ParamWidth];
        const int height = g_fake->m_record[kZrH264ParamHeight];
        // Takes 3 bytes a pixel with no padding between rows. The recorded height must be positive
        // for this, also when the codec was opened with a negative one.
        g_fake->m_pictureBytes.assign(aPicture, aPicture + width * height * 3);
        *aOut = g_fake->m_out;
        *aOutLength = sizeof(g_fake->m_out);
        return g_fake->m_result;
    }
    int Reserved4() override { return -1; }
    // Counts the calls, so a test can tell whether CVideoCodec::Reset reached the library.
    int Reset() override { return ++g_fake->m_resets; }
};

class CFakeDecoder final : public IZrH264Decoder
{
public:
    int Init(int aMode) override
    {
        g_fake->m_modes.push_back(aMode);
        return g_fake->m_init;
    }
    int Reserved1() override { return -1; }
    int Reserved2() override { return -1; }
    // Ignores the data and reports a picture of 2 by 1. The result is narrowed to a byte, so
    // m_result should stay within 0 to 255 here.
    uint8_t Decode(const uint8_t*, const int*, uint8_t** aOut, int* aOutLength, int* aWidth, int* aHeight,
                   uint8_t*) override
    {
        if (g_fake->m_throw)
            throw std::runtime_error("decoder");
        *aOut = g_fake->m_out;
        *aOutLength = sizeof(g_fake->m_out);
        *aWidth = 2;
        *aHeight = 1;
        return static_cast<uint8_t>(g_fake->m_result);
    }
};

int CreateFakeEncoder(IZrH264Encoder** aEncoder)
{
    *aEncoder = g_fake->m_create != 0 ? new CFakeEncoder : nullptr;
    return g_fake->m_create;
}
// Counts the release and deletes through the concrete type, matching the new in CreateFakeEncoder.
void DestroyFakeEncoder(IZrH264Encoder* aEncoder)
{
    ++g_fake->m_destroyed;
    delete static_cast<CFakeEncoder*>(aEncoder);
}
int CreateFakeDecoder(IZrH264Decoder** aDecoder)
{
    *aDecoder = g_fake->m_create != 0 ? new CFakeDecoder : nullptr;
    return g_fake->m_create;
}
void DestroyFakeDecoder(IZrH264Decoder* aDecoder)
{
    ++g_fake->m_destroyed;
    delete static_cast<CFakeDecoder*>(aDecoder);
}

// g_fake is set before the fakes are registered and cleared after they are withdrawn, so no
// registered function finds it null. As a member, m_fake starts from its defaults in every test.
class VideoCodecFakeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_fake = &m_fake;
        KwH264SetEncoderLibraryForTest(CreateFakeEncoder, DestroyFakeEncoder);
        KwH264SetDecoderLibraryForTest(CreateFakeDecoder, DestroyFakeDecoder);
    }
    void TearDown() override
    {
        KwH264SetEncoderLibraryForTest(nullptr, nullptr);
        KwH264SetDecoderLibraryForTest(nullptr, nullptr);
        g_fake = nullptr;
    }
    FakeLibrary m_fake;
    CKwTestLogProbe m_log;
};

// Builds tightly packed 24-bit pixels whose values depend on column, row and channel, modulo 256:
// column 10, row 4, channel 2 gives 70 + 12 + 100 = 182. Neighbouring pixels differ, so a shifted
// or skewed copy shows up in an exact comparison.
std::vector<uint8_t> Picture(int aWidth, int aHeight)
{
    std::vector<uint8_t> picture(static_cast<size_t>(aWidth) * aHeight * 3);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            for (int c = 0; c < 3; ++c)
                picture[(static_cast<size_t>(y) * aWidth + x) * 3 + c] = static_cast<uint8_t>(x * 7 + y * 3 + c * 50);
    return picture;
}

TEST_F(VideoCodecFakeTest, OpenHandsTheRecordOverAndLogsTheSizes)
{
    CVideoCodec codec(true);
    ASSERT_TRUE(codec.Open(320, -240, 160, 120, 15, 300000));
    // The record holds the destination size, height before width, then the frame rate 15 in the
    // fifth word and the bit rate 300000 in the ninth. The source size does not appear in it.
    EXPECT_EQ((std::vector<int32_t>{120, 160, 60, 1, 15, 1, 1, 0, 300000, 0, 0, 0, 0, 0}), m_fake.m_record);
    EXPECT_EQ((std::vector<int>{1}), m_fake.m_modes);
    EXPECT_EQ(1u, m_log.Count(
                      "info: MediaPlayer::CVideoCodec::Open, Original BMP W = 320 H = -240, Dest BMP W = 160 H = 120"));
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CH264Encoder::Open Success. W = 160 H = 120 B = 300000 FPS = 15"));
    // An open codec refuses a second Open and logs it; after Close has destroyed the encoder, the
    // same object can be opened again.
    EXPECT_FALSE(codec.Open(320, 240, 160, 120, 15, 300000));
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CVideoCodec::Encoder Already Exist."));
    codec.Close();
    EXPECT_EQ(1, m_fake.m_destroyed);
    EXPECT_TRUE(codec.Open(320, 240, 320, 240, 15, 300000));
}

TEST_F(VideoCodecFakeTest, EqualSizesGoUnchangedAndOtherSizesAreScaledByNearestNeighbour)
{
    struct Case
    {
        int m_srcWidth, m_srcHeight, m_dstWidth, m_dstHeight;
        bool m_scaled;
    };
    // A top-down source compares by its absolute height; a width that is no multiple of 4 keeps tight rows.
    const Case cases[] = {{64, 48, 64, 48, false},
                          {64, -48, 64, 48, false},
                          {64, 48, 64, -48, false},
                          {64, -48, 32, 24, true},
                          {64, 48, 98, 70, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_srcWidth) + "x" + std::to_string(c.m_srcHeight) + " -> " +
                     std::to_string(c.m_dstWidth) + "x" + std::to_string(c.m_dstHeight));
        CVideoCodec codec(true);
        ASSERT_TRUE(codec.Open(c.m_srcWidth, c.m_srcHeight, c.m_dstWidth, c.m_dstHeight, 25, 500000));
        const int srcHeight = std::abs(c.m_srcHeight);
        const int dstHeight = std::abs(c.m_dstHeight);
        const std::vector<uint8_t> source = Picture(c.m_srcWidth, srcHeight);
        BYTE* out = nullptr;
        int length = 0;
        BYTE key = 9;
        ASSERT_TRUE(codec.Encode(source.data(), static_cast<int>(source.size()), &out, &length, &key));
        // Without scaling the library must get the caller's own buffer, and with scaling a
        // different one.
        EXPECT_EQ(c.m_scaled, m_fake.m_picture != source.data());
        // Every pixel from a source pixel next to the one under its centre (the runtime's stepping rounds its own
        // way); rows padded or skewed would miss by far more.
        int wrong = 0;
        // A row 98 pixels wide is 294 bytes. Were it padded to 296, the comparison would drift two
        // bytes further with every row, and the count of wrong pixels would soar.
        for (int y = 0; y < dstHeight; ++y) {
            for (int x = 0; x < c.m_dstWidth; ++x) {
                // The source column under the centre of x, in whole numbers: from 64 to 32
                // columns, x = 5 gives 11 * 64 / 64 = 11; from 64 to 98, the last column 97 gives
                // 195 * 64 / 196 = 63, still inside the source.
                const int cx = (2 * x + 1) * c.m_srcWidth / (2 * c.m_dstWidth);
                const int cy = (2 * y + 1) * srcHeight / (2 * dstHeight);
                bool near = false;
                // Searches the centre pixel and its eight neighbours, cut off at the picture's
                // edges, for an exact match of all three bytes.
                for (int sy = std::max(0, cy - 1); sy <= std::min(srcHeight - 1, cy + 1); ++sy)
                    for (int sx = std::max(0, cx - 1); sx <= std::min(c.m_srcWidth - 1, cx + 1); ++sx)
                        near =
                            near || std::memcmp(&m_fake.m_pictureBytes[(static_cast<size_t>(y) * c.m_dstWidth + x) * 3],
                                                &source[(static_cast<size_t>(sy) * c.m_srcWidth + sx) * 3], 3) == 0;
                wrong += near ? 0 : 1;
            }
        }
        EXPECT_EQ(0, wrong);
    }
}

TEST_F(VideoCodecFakeTest, EncodeResultsGiveTheKeyFlagOrAFailure)
{
    // Results 1 and 2 mean a key picture, other non-zero results an ordinary one; 0 and an
    // exception are failures. The 9 expected on failure is the value key starts with, so a failed
    // Encode must leave it untouched.
    struct Case
    {
        int m_result;
        bool m_throw;
        bool m_ok;
        BYTE m_key;
        // Null in the successful rows, where it is never read; the failure branch below makes a
        // std::string of it and needs real text.
        const char* m_line;
    };
    const Case cases[] = {
        {1, false, true, 1, nullptr},
        {2, false, true, 1, nullptr},
        {3, false, true, 0, nullptr},
        {7, false, true, 0, nullptr},
        {0, false, false, 9, "ERROR: MediaPlayer::CH264Encoder::Encode Failed."},
        {1, true, false, 9, "WARN: MediaPlayer::CH264Encoder::Encoder Catch failed."},
    };
    CVideoCodec codec(true);
    ASSERT_TRUE(codec.Open(64, 48, 64, 48, 25, 500000));
    const std::vector<uint8_t> source = Picture(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_result);
        m_fake.m_result = c.m_result;
        m_fake.m_throw = c.m_throw;
        CKwTestLogProbe log;
        // Starts non-null, and length at -1, to prove that a failed Encode resets both rather than
        // leaving them alone.
        BYTE* out = reinterpret_cast<BYTE*>(1);
        int length = -1;
        BYTE key = 9;
        EXPECT_EQ(c.m_ok, codec.Encode(source.data(), static_cast<int>(source.size()), &out, &length, &key));
        EXPECT_EQ(c.m_key, key);
        if (c.m_ok) {
            EXPECT_EQ(m_fake.m_out, out);
            EXPECT_EQ(4, length);
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_EQ(nullptr, out);
            EXPECT_EQ(0, length);
            // Compares the whole list, so the failure must log this one line and nothing else.
            EXPECT_EQ((std::vector<std::string>{c.m_line}), log.Lines());
        }
    }
}

TEST_F(VideoCodecFakeTest, FailuresOfTheOutsideLibrariesAreLoggedAndReported)
{
    // First stage: the libraries create nothing, so Open must fail in both modes, each with its
    // own log line.
    m_fake.m_create = 0;
    {
        CVideoCodec encoder(true);
        EXPECT_FALSE(encoder.Open(64, 48, 64, 48, 25, 500000));
        CVideoCodec decoder(false);
        EXPECT_FALSE(decoder.Open(0, 0, 0, 0, 0, 0));
    }
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CH264Encoder::Create Encoder Failed."));
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CH264Decoder::Create Decoder Failed."));
    m_fake.m_create = 1;
    // Second stage: an encoder is created but its Init answers -1. Open fails, yet the object
    // exists, so m_destroyed stays 0 until Close.
    m_fake.m_init = -1;
    CVideoCodec encoder(true);
    EXPECT_FALSE(encoder.Open(64, 48, 64, 48, 25, 500000));
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CH264Encoder::Init Encoder Failed."));
    // The half-opened encoder is kept until Close.
    EXPECT_EQ(0, m_fake.m_destroyed);
    EXPECT_FALSE(encoder.Open(64, 48, 64, 48, 25, 500000));
    encoder.Close();
    EXPECT_EQ(1, m_fake.m_destroyed);

    CVideoCodec decoder(false);
    // m_init is still -1 at this point, so the decoder's Open is expected to succeed whatever its
    // Init answers, unlike the encoder's.
    ASSERT_TRUE(decoder.Open(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CH264Decoder::Open Success."));
    const BYTE data[8] = {};
    BYTE* out = nullptr;
    int length = 0, width = 0, height = 0;
    m_fake.m_result = 1;
    EXPECT_TRUE(decoder.Decode(data, 8, &out, &length, &width, &height));
    EXPECT_EQ(2, width);
    // Third stage: a result of 0 and an exception both make Decode return false, but with
    // different log lines; the exception must not get out of the codec.
    m_fake.m_result = 0;
    EXPECT_FALSE(decoder.Decode(data, 8, &out, &length, &width, &height));
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CH264Decoder::Decode Failed."));
    m_fake.m_throw = true;
    EXPECT_FALSE(decoder.Decode(data, 8, &out, &length, &width, &height));
    EXPECT_EQ(1u, m_log.Count("WARN: MediaPlayer::CH264Decoder::Decoder Catch failed."));
    // Refused as already open, which shows that the two failed Decode calls did not close the
    // decoder.
    EXPECT_FALSE(decoder.Open(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(1u, m_log.Count("info: MediaPlayer::CVideoCodec::Decoder Already Exist."));
}

TEST_F(VideoCodecFakeTest, UnopenedCodecsRefuseAndResetReachesOnlyAnEncoder)
{
    CVideoCodec encoder(true);
    CVideoCodec decoder(false);
    BYTE* out = nullptr;
    int length = 0, width = 0, height = 0;
    BYTE key = 0;
    const BYTE data[8] = {};
    // The four refusals log two lines for each half: one from the codec of that mode before Open,
    // one from the codec of the other mode.
    EXPECT_FALSE(encoder.Encode(data, 8, &out, &length, &key));
    EXPECT_FALSE(decoder.Decode(data, 8, &out, &length, &width, &height));
    // Each mode has only its own half.
    EXPECT_FALSE(decoder.Encode(data, 8, &out, &length, &key));
    EXPECT_FALSE(encoder.Decode(data, 8, &out, &length, &width, &height));
    EXPECT_EQ(2u, m_log.Count("info: MediaPlayer::CVideoCodec::Encoder Not Initialized."));
    EXPECT_EQ(2u, m_log.Count("info: MediaPlayer::CVideoCodec::Decoder Not Initialized."));
    // Reset on an encoder not yet opened must do no harm, and on an open decoder it must not reach
    // the library; m_resets is therefore still 0 until the encoder is open.
    encoder.Reset();
    ASSERT_TRUE(encoder.Open(64, 48, 64, 48, 25, 500000));
    ASSERT_TRUE(decoder.Open(0, 0, 0, 0, 0, 0));
    decoder.Reset();
    EXPECT_EQ(0, m_fake.m_resets);
    encoder.Reset();
    EXPECT_EQ(1, m_fake.m_resets);
}

// The real libraries: the owner's pictures scaled, coded, decoded, at the meeting's size with their row order.
TEST(VideoCodecTest, ScaledPicturesComeBackThroughTheRealCodecs)
{
    CVideoCodec encoder(true);
    CVideoCodec decoder(false);
    ASSERT_TRUE(encoder.Open(320, -240, 160, 120, 25, 1000000));
    ASSERT_TRUE(decoder.Open(0, 0, 0, 0, 0, 0));
    // A vertical ramp: channel 0 falls from 230 in row 0 to 230 - 179 = 51 in row 239, and the
    // other channels lie 5 and 10 above it. The values stay between 51 and 240, so none wraps, and
    // the bright end tells which way up the picture is.
    std::vector<uint8_t> source(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c)
                source[(static_cast<size_t>(y) * 320 + x) * 3 + c] = static_cast<uint8_t>(230 - y * 3 / 4 + c * 5);
    for (int frame = 0; frame < 3; ++frame) {
        BYTE* coded = nullptr;
        int codedLength = 0;
        BYTE key = 9;
        ASSERT_TRUE(encoder.Encode(source.data(), static_cast<int>(source.size()), &coded, &codedLength, &key));
        // The first picture after Open must be a key picture and the next two must not, so
        // decoding them relies on the same decoder having seen the earlier ones.
        EXPECT_EQ(frame == 0 ? 1 : 0, key);
        // The decoder is fed from a copy, apart from the buffer the encoder handed out.
        const std::vector<uint8_t> frameBytes(coded, coded + codedLength);
        BYTE* picture = nullptr;
        int length = 0, width = 0, height = 0;
        ASSERT_TRUE(decoder.Decode(frameBytes.data(), codedLength, &picture, &length, &width, &height));
        EXPECT_EQ(160, width);
        EXPECT_EQ(120, height);
        // An ASSERT, as the checks below index into the picture: 160 * 120 * 3 = 57600 bytes.
        ASSERT_EQ(160 * 120 * 3, length);
        // First row bright, last row dark, as given; a few levels of coding error.
        EXPECT_NEAR(230, picture[0], 6);
        // Halving the height puts source row 238 or 239 into row 119. Row 238 gives 230 - 178 = 52
        // and row 239 gives 51, so the 6 allowed covers either choice as well as the coding error.
        EXPECT_NEAR(230 - 238 * 3 / 4, picture[(119 * 160) * 3], 6);
    }
}

} // namespace
