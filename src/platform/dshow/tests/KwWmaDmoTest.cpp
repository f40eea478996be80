/*
 * Checks the Windows Media audio encoder and decoder through their public interfaces, with ffmpeg
 * as the independent other side. The encoder's stream goes through a WAVE file to ffmpeg, and
 * ffmpeg's stream comes back the same way to the decoder; both results are judged by length and by
 * signal to noise. The order of type setting matters and differs: the encoder needs its output
 * type first, the decoder its input type. Further tests cover the types offered and refused and
 * the media buffer's limits and references.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KwDmoTestKit.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// Each test gets its own fixture object and so its own folder, which holds the WAVE files
// exchanged with ffmpeg and is removed afterwards.
class KwWmaDmoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwwmadmo");
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
    }
    void TearDown() override { KwTestRemoveTree(m_dir); }

    // The encoder set up as its users do: the first output type of the rate and channels, then the first input.
    IMediaObject* OpenEncoder(WORD aChannels, DWORD aRate, DMO_MEDIA_TYPE* aChosen)
    {
        IMediaObject* encoder = KwDmoMake(CLSID_CWMAEncMediaObject);
        if (encoder == nullptr)
            return nullptr;
        DMO_MEDIA_TYPE type{};
        // Every type returned with S_OK owns a format block, so it is freed both on a match and on
        // the way to the next index.
        for (DWORD i = 0; encoder->GetOutputType(0, i, &type) == S_OK; ++i) {
            auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
            if (format->nChannels == aChannels && format->nSamplesPerSec == aRate && format->wBitsPerSample == 16) {
                EXPECT_EQ(S_OK, encoder->SetOutputType(0, &type, 0));
                // aChosen gets a format block of its own, which outlives the one freed next. The
                // caller frees it.
                EXPECT_EQ(S_OK, MoCopyMediaType(aChosen, &type));
                MoFreeMediaType(&type);
                break;
            }
            MoFreeMediaType(&type);
        }
        // The encoder derives its input type from the output type set above; asked earlier, it
        // would answer DMO_E_TYPE_NOT_SET.
        EXPECT_EQ(S_OK, encoder->GetInputType(0, 0, &type));
        EXPECT_EQ(MEDIASUBTYPE_PCM, type.subtype);
        EXPECT_EQ(S_OK, encoder->SetInputType(0, &type, 0));
        MoFreeMediaType(&type);
        return encoder;
    }

    std::string m_dir;
};

// Samples are interleaved, with the same value in each channel. The peak of 12000 stays well
// inside the 16-bit range, and 3 seconds at 16000 Hz give 48000 samples a channel.
std::vector<int16_t> Sine(DWORD aRate, double aSeconds, double aFrequency, WORD aChannels = 1)
{
    std::vector<int16_t> samples;
    for (size_t i = 0; i < static_cast<size_t>(aRate * aSeconds); ++i) {
        for (WORD c = 0; c < aChannels; ++c) {
            samples.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * aFrequency * i / aRate)));
        }
    }
    return samples;
}

} // namespace

TEST_F(KwWmaDmoTest, TheEncoderOffersEveryRateMonoAndStereoAsWma2WithItsCodecData)
{
    IMediaObject* encoder = KwDmoMake(CLSID_CWMAEncMediaObject);
    ASSERT_NE(nullptr, encoder);
    DMO_MEDIA_TYPE type{};
    EXPECT_EQ(DMO_E_TYPE_NOT_SET, encoder->GetInputType(0, 0, &type)); // the output comes first
    DWORD count = 0;
    bool unusual = false;
    for (; encoder->GetOutputType(0, count, &type) == S_OK; ++count) {
        auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        EXPECT_EQ(MEDIASUBTYPE_WMAUDIO2, type.subtype);
        EXPECT_EQ(WAVE_FORMAT_WMAUDIO2, format->wFormatTag);
        EXPECT_EQ(16, format->wBitsPerSample);
        EXPECT_EQ(10, format->cbSize);
        EXPECT_GE(format->nAvgBytesPerSec * 8, 24000u);
        EXPECT_GT(format->nBlockAlign, 0);
        // Remembers whether any type had a rate that is not a standard one; the list must be
        // fixed, not made up on request.
        unusual |= format->nSamplesPerSec == 12345;
        MoFreeMediaType(&type);
    }
    // Seven rates, each in mono and stereo at two bit rates: 7 * 2 * 2 = 28. A rate added to the
    // encoder's list changes this number.
    EXPECT_EQ(28u, count);
    EXPECT_FALSE(unusual);
    // After the loop count is the first index past the end. The null type shows that the index
    // alone decides the answer here.
    EXPECT_EQ(DMO_E_NO_MORE_ITEMS, encoder->GetOutputType(0, count, nullptr));
    EXPECT_EQ(DMO_E_INVALIDSTREAMINDEX, encoder->GetOutputType(1, 0, nullptr));

    // Nothing goes in before both types are set.
    IMediaBuffer* buffer = nullptr;
    ASSERT_EQ(S_OK, CMediaBuffer::Create(64, &buffer));
    EXPECT_EQ(DMO_E_TYPE_NOT_SET, encoder->ProcessInput(0, buffer, 0, 0, 0));
    buffer->Release();

    // An input that does not match the output is refused.
    ASSERT_EQ(S_OK, encoder->GetOutputType(0, 0, &type));
    // The refusal below relies on the first offered type not being stereo at 8000 Hz, so
    // reordering the encoder's list can affect this check.
    ASSERT_EQ(S_OK, encoder->SetOutputType(0, &type, 0));
    MoFreeMediaType(&type);
    DMO_MEDIA_TYPE other = KwDmoWaveType(MEDIASUBTYPE_PCM, KwDmoPcm(2, 8000));
    EXPECT_EQ(DMO_E_TYPE_NOT_ACCEPTED, encoder->SetInputType(0, &other, 0));
    MoFreeMediaType(&other);
    encoder->Release();

    // The screen encoder does not exist here.
    void* screen = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_CWMVXEncMediaObject, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaObject, &screen));
}

// The comparison is loose because the codec is lossy and delays the sound: the lengths may differ
// by two blocks of 2048 samples, and the best lag up to 4096 samples has to reach 12 dB, a signal
// with about 16 times the energy of the noise.
TEST_F(KwWmaDmoTest, OurWma2StreamDecodesInFfmpegToTheToneThatWentIn)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const DWORD rate = 16000;
    DMO_MEDIA_TYPE chosen{};
    IMediaObject* encoder = OpenEncoder(1, rate, &chosen);
    ASSERT_NE(nullptr, encoder);
    // Read now, since chosen is freed before the stream is decoded.
    const WORD blockAlign = reinterpret_cast<const WAVEFORMATEX*>(chosen.pbFormat)->nBlockAlign;
    std::vector<int16_t> tone = Sine(rate, 3.0, 440.0);
    std::vector<BYTE> stream;
    // Starts below zero so that a first block stamped 0 still counts as later.
    REFERENCE_TIME last = -1;
    // 125 ms blocks, as the recorder hands them over.
    const size_t block = rate / 8;
    // 48000 samples in steps of 2000 make 24 rounds with nothing left over.
    for (size_t at = 0; at + block <= tone.size(); at += block) {
        // Times are in units of 100 ns: sample 2000 at 16000 Hz is 1250000, or 125 ms. The cast
        // comes first so that the product is computed in 64 bits.
        REFERENCE_TIME time = static_cast<REFERENCE_TIME>(at) * 10000000 / rate;
        // The length is in bytes, two a sample. An input need not give exactly one output, because
        // the encoder holds samples back until it has a whole frame.
        for (const KwDmoOutput& out : KwDmoRun(encoder, reinterpret_cast<const BYTE*>(&tone[at]), block * 2,
                                               DMO_INPUT_DATA_BUFFERF_TIME, time)) {
            // Every output must be exactly one block: the WAVE file has no packet boundaries, and
            // a reader splits the data by nBlockAlign alone.
            EXPECT_EQ(blockAlign, out.m_bytes.size());
            EXPECT_TRUE(out.m_status & DMO_OUTPUT_DATA_BUFFERF_TIME);
            EXPECT_GT(out.m_time, last);
            last = out.m_time;
            stream.insert(stream.end(), out.m_bytes.begin(), out.m_bytes.end());
        }
    }
    ASSERT_GT(stream.size(), 10u * blockAlign);
    std::string wave = m_dir + "/ours.wav";
    KwDmoWriteWave(wave, chosen, stream);
    MoFreeMediaType(&chosen);
    encoder->Release();
    // With -xerror a decoding error makes ffmpeg fail, so the status check also covers damaged
    // blocks. The last "-" sends the raw samples to standard output.
    KwTestCommandResult decoded =
        KwTestRunCommand({"ffmpeg", "-v", "error", "-xerror", "-i", wave, "-f", "s16le", "-ac", "1", "-"});
    ASSERT_EQ(0, decoded.status);
    std::vector<int16_t> samples = KwDmoSamples(decoded.output);
    EXPECT_NEAR(static_cast<double>(tone.size()), static_cast<double>(samples.size()), 2.0 * 2048);
    EXPECT_GT(KwDmoBestSnr(tone, samples, 4096), 12.0);
}

// Both sides decode the same lossy stream, so the encoding loss cancels out and the limit can be
// far stricter than for our own encoder: 60 dB, noise at a millionth of the signal's energy.
TEST_F(KwWmaDmoTest, FfmpegsWma2StreamDecodesHereAsFfmpegDecodesIt)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    std::string wave = m_dir + "/theirs.wav";
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:sample_rate=22050", "-t",
                                   "2", "-ac", "2", "-c:a", "wmav2", "-b:a", "64k", wave})
                     .status);
    std::vector<BYTE> formatBytes;
    std::vector<BYTE> data;
    ASSERT_TRUE(KwDmoReadWave(wave, &formatBytes, &data));
    ASSERT_GE(formatBytes.size(), sizeof(WAVEFORMATEX));
    WAVEFORMATEX format;
    std::memcpy(&format, formatBytes.data(), sizeof(format));
    ASSERT_EQ(WAVE_FORMAT_WMAUDIO2, format.wFormatTag);
    // The codec data follows the 18-byte structure, and cbSize says how long it is. The decoder
    // needs it to open the stream.
    std::vector<BYTE> extra(formatBytes.begin() + sizeof(WAVEFORMATEX),
                            formatBytes.begin() + sizeof(WAVEFORMATEX) + format.cbSize);

    IMediaObject* decoder = KwDmoMake(CLSID_CWMADecMediaObject);
    ASSERT_NE(nullptr, decoder);
    DMO_MEDIA_TYPE type{};
    // The decoder's output type follows from its input type, so there is none to offer yet.
    EXPECT_EQ(DMO_E_TYPE_NOT_SET, decoder->GetOutputType(0, 0, &type));
    ASSERT_EQ(S_OK, decoder->GetInputType(0, 0, &type));
    EXPECT_EQ(MEDIASUBTYPE_WMAUDIO2, type.subtype);
    MoFreeMediaType(&type);
    // The type offered above is checked for its subtype only; the one set is built from the file's
    // own format and codec data.
    DMO_MEDIA_TYPE input = KwDmoWaveType(MEDIASUBTYPE_WMAUDIO2, format, extra);
    ASSERT_EQ(S_OK, decoder->SetInputType(0, &input, 0));
    MoFreeMediaType(&input);
    ASSERT_EQ(S_OK, decoder->GetOutputType(0, 0, &type));
    EXPECT_EQ(MEDIASUBTYPE_PCM, type.subtype);
    ASSERT_EQ(S_OK, decoder->SetOutputType(0, &type, 0));
    MoFreeMediaType(&type);

    std::vector<BYTE> pcm;
    // The decoder is fed one whole compressed block at a time; an incomplete block at the end of
    // the data is left out.
    for (size_t at = 0; at + format.nBlockAlign <= data.size(); at += format.nBlockAlign) {
        // A small output buffer: the rest of each block comes with the following calls.
        for (const KwDmoOutput& out : KwDmoRun(decoder, &data[at], format.nBlockAlign, 0, 0, 1000)) {
            // A buffer of 1000 bytes holds 250 stereo sample pairs, so a decoded block is spread
            // over several outputs, which must be joined in the order they came.
            pcm.insert(pcm.end(), out.m_bytes.begin(), out.m_bytes.end());
        }
    }
    decoder->Release();
    // No channel count is given, so ffmpeg keeps both channels and its samples interleave as ours
    // do.
    KwTestCommandResult reference = KwTestRunCommand({"ffmpeg", "-v", "error", "-i", wave, "-f", "s16le", "-"});
    ASSERT_EQ(0, reference.status);
    std::vector<int16_t> theirs = KwDmoSamples(reference.output);
    std::vector<int16_t> ours = KwDmoSamples(pcm);
    // The sizes count both channels, so the tolerance of 8192 values is 4096 samples a channel.
    EXPECT_NEAR(static_cast<double>(theirs.size()), static_cast<double>(ours.size()), 2.0 * 2048 * 2);
    // A lag here counts interleaved values: 8 is four samples a channel.
    EXPECT_GT(KwDmoBestSnr(theirs, ours, 8), 60.0);
}

TEST_F(KwWmaDmoTest, TheDecoderTakesWma2AndWmaProOnly)
{
    struct Case
    {
        GUID m_subtype;
        WORD m_tag;
        std::vector<BYTE> m_extra;
        HRESULT m_result;
    };
    // WMA Pro codec data: bits, channel mask, reserved, decode flags.
    const std::vector<BYTE> pro = {16, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0, 0, 0};
    // Each refused case breaks one rule: codec data missing, tag and subtype in disagreement, or a
    // format that is neither WMA 2 nor WMA Pro.
    const Case cases[] = {
        {MEDIASUBTYPE_WMAUDIO2, WAVE_FORMAT_WMAUDIO2, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, S_OK},
        {MEDIASUBTYPE_WMAUDIO3, WAVE_FORMAT_WMAUDIO3, pro, S_OK},
        {MEDIASUBTYPE_WMAUDIO3, WAVE_FORMAT_WMAUDIO3, {}, DMO_E_TYPE_NOT_ACCEPTED}, // Pro needs its codec data
        {MEDIASUBTYPE_WMAUDIO2, WAVE_FORMAT_WMAUDIO3, pro, DMO_E_TYPE_NOT_ACCEPTED}, // tag and subtype differ
        {MEDIASUBTYPE_PCM, WAVE_FORMAT_PCM, {}, DMO_E_TYPE_NOT_ACCEPTED},
        {MEDIASUBTYPE_WMAUDIO2, 0x0160, {}, DMO_E_TYPE_NOT_ACCEPTED}, // WMA 1
    };
    IMediaObject* decoder = KwDmoMake(CLSID_CWMADecMediaObject);
    ASSERT_NE(nullptr, decoder);
    // One decoder takes all cases in turn, so the second replaces a type already set and the later
    // ones are refused while a type is in place.
    for (const Case& c : cases) {
        // These fields are alike for all cases, so the result depends on the subtype, the tag and
        // the codec data. KwDmoWaveType fills in cbSize.
        WAVEFORMATEX format{};
        format.wFormatTag = c.m_tag;
        format.nChannels = 1;
        format.nSamplesPerSec = 16000;
        format.nAvgBytesPerSec = 4000;
        format.nBlockAlign = 256;
        format.wBitsPerSample = 16;
        DMO_MEDIA_TYPE type = KwDmoWaveType(c.m_subtype, format, c.m_extra);
        // The tag is printed in decimal on a failure: 0x161 shows as 353.
        EXPECT_EQ(c.m_result, decoder->SetInputType(0, &type, 0)) << c.m_tag << " " << c.m_extra.size();
        MoFreeMediaType(&type);
    }
    // A format block shorter than its extra bytes say is refused too.
    DMO_MEDIA_TYPE type = KwDmoWaveType(MEDIASUBTYPE_WMAUDIO2, KwDmoPcm(1, 16000), {1, 2});
    reinterpret_cast<WAVEFORMATEX*>(type.pbFormat)->wFormatTag = WAVE_FORMAT_WMAUDIO2;
    // The block was 18 + 2 = 20 bytes. Now cbFormat says 19 while cbSize still says 2, one byte
    // more than fits.
    type.cbFormat -= 1;
    EXPECT_EQ(DMO_E_TYPE_NOT_ACCEPTED, decoder->SetInputType(0, &type, 0));
    // cbFormat describes the whole allocated block again before it is freed.
    type.cbFormat += 1;
    MoFreeMediaType(&type);
    decoder->Release();
}

TEST(KwMediaBufferTest, KeepsItsLengthWithinItsMaximum)
{
    IMediaBuffer* buffer = nullptr;
    EXPECT_EQ(E_POINTER, CMediaBuffer::Create(16, nullptr));
    ASSERT_EQ(S_OK, CMediaBuffer::Create(16, &buffer));
    EXPECT_EQ(S_OK, buffer->SetLength(16));
    // One past the maximum is refused and changes nothing: the length read below is still 16.
    EXPECT_EQ(E_INVALIDARG, buffer->SetLength(17));
    DWORD length = 0;
    BYTE* data = nullptr;
    EXPECT_EQ(S_OK, buffer->GetBufferAndLength(&data, &length));
    EXPECT_EQ(16u, length);
    EXPECT_EQ(E_POINTER, buffer->GetBufferAndLength(nullptr, &length));
    EXPECT_EQ(E_POINTER, buffer->GetMaxLength(nullptr));
    void* same = nullptr;
    // Success adds a reference to the same buffer, which makes two. The first Release therefore
    // returns 1 and the second 0, after which neither pointer may be used.
    EXPECT_EQ(S_OK, buffer->QueryInterface(IID_IMediaBuffer, &same));
    EXPECT_EQ(1u, buffer->Release());
    EXPECT_EQ(0u, buffer->Release());
}
