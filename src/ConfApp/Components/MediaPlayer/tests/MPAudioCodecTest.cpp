/*
 * Takes a tone through the Windows Media audio encoder and back through the decoder, and checks
 * which formats Open refuses. The encoder hands its compressed blocks to a sink, and its Open
 * fills in the format and codec data that the decoder has to be opened with. A lossy codec returns
 * neither the same samples nor the same position, so the result is judged by its signal-to-noise
 * ratio after a search for the delay.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "IMPAudioCodec.h"

namespace {

// Copies the bytes during the callback, so the tests do not depend on how long aData stays valid.
struct CollectingSink : IAudioEncoderSink
{
    void OnEncodedAudio(const BYTE* aData, DWORD aLength, LONGLONG aTime) override
    {
        m_blocks.emplace_back(aData, aData + aLength);
        m_times.push_back(aTime);
    }
    std::vector<std::vector<BYTE>> m_blocks;
    std::vector<LONGLONG> m_times;
};

// Open takes the fields by address and the encoder writes its chosen output type into them, so the
// object is both request and answer. Tag 0 leaves the choice to the encoder.
struct Format
{
    WORD m_tag = 0;
    WORD m_channels = 1;
    WORD m_bits = 16;
    DWORD m_rate = 16000;
    WORD m_blockAlign = 0;
    DWORD m_avgBytes = 0;
    BYTE* m_codecData = nullptr;
    DWORD m_codecDataLength = 0;

    bool OpenOn(IMPAudioCodec* aCodec)
    {
        return aCodec->Open(&m_tag, &m_channels, &m_bits, &m_rate, &m_blockAlign, &m_avgBytes, &m_codecData,
                            &m_codecDataLength);
    }
};

// The SNR of aTest against aReference over the whole length, at the lag (up to aMaxLag samples) that fits best
// over a short stretch: the full-length SNR at any one lag is never above its best, so this is not a looser test,
// and it spares a full-length pass for every lag.
double SnrAtBestLag(const std::vector<int16_t>& aReference, const std::vector<int16_t>& aTest, int aMaxLag)
{
    const size_t from = 2048;
    const size_t stretch = 4096;
    // Compares reference[i] with test[i + aLag] and returns the summed squared error, with the
    // reference's energy in aSignal. It checks no bounds: aTo has to come from end().
    auto noiseAt = [&](size_t aLag, size_t aTo, double* aSignal) {
        const int16_t* reference = aReference.data();
        const int16_t* test = aTest.data() + aLag;
        double signal = 0;
        double noise = 0;
        for (size_t i = from; i < aTo; ++i) {
            const double d = test[i] - reference[i];
            signal += static_cast<double>(reference[i]) * reference[i];
            noise += d * d;
        }
        *aSignal = signal;
        return noise;
    };
    // The last index each lag may use: inside both signals.
    auto end = [&](size_t aLag) {
        const size_t test = aTest.size() > aLag ? aTest.size() - aLag : 0;
        const size_t reference = aReference.size() > from ? aReference.size() - from : 0;
        // A signal that is too short gives an empty range instead of a wrapped size_t. With 3000
        // test samples and a lag of 1000, 2000 are left, the end becomes 2048, and nothing is
        // summed.
        return std::max(from, std::min(test, reference));
    };
    size_t best = 0;
    double bestNoise = -1;
    for (size_t lag = 0; lag <= static_cast<size_t>(aMaxLag); ++lag) {
        double signal = 0;
        const double noise = noiseAt(lag, std::min(end(lag), from + stretch), &signal);
        // A negative bestNoise means no lag was accepted yet. Empty or silent stretches are
        // skipped, since their zero noise would win over a real match.
        if (signal > 0 && (bestNoise < 0 || noise < bestNoise)) {
            best = lag;
            bestNoise = noise;
        }
    }
    double signal = 0;
    const double noise = noiseAt(best, end(best), &signal);
    if (signal <= 0)
        return -100;
    // Without any noise the division has no result, so 200 stands for a perfect match.
    return noise > 0 ? 10 * std::log10(signal / noise) : 200;
}

} // namespace

TEST(MPAudioCodecTest, WhatTheEncoderMakesTheDecoderTurnsBackIntoTheTone)
{
    CollectingSink sink;
    IMPAudioCodec* encoder = CreateAudioCodec(1, &sink);
    ASSERT_NE(nullptr, encoder);
    Format format;
    format.m_rate = 22050;
    format.m_channels = 2;
    ASSERT_TRUE(format.OpenOn(encoder));
    EXPECT_EQ(0x161, format.m_tag);
    EXPECT_EQ(10u, format.m_codecDataLength);
    EXPECT_FALSE(format.OpenOn(encoder)); // already open
    std::vector<int16_t> tone;
    for (int i = 0; i < 22050 * 2; ++i) {
        int16_t v = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440.0 * i / 22050));
        tone.push_back(v);
        tone.push_back(v);
    }
    // 2205 frames of two channels are 4410 samples or 8820 bytes. In the time, at / 2 turns
    // samples into frames: 4410 gives 2205 frames, or 1000000 units of 100 ns.
    const size_t block = 2205 * 2; // 100 ms
    for (size_t at = 0; at + block <= tone.size(); at += block)
        encoder->Encode(reinterpret_cast<const BYTE*>(&tone[at]), static_cast<DWORD>(block * 2),
                        static_cast<LONGLONG>(at / 2) * 10000000 / 22050);
    ASSERT_GT(sink.m_blocks.size(), 10u);
    // Values that are neither null nor zero show that Decode on an encoder reports success but
    // leaves both outputs as they were.
    BYTE* none = reinterpret_cast<BYTE*>(1);
    DWORD noneLength = 9;
    EXPECT_TRUE(encoder->Decode(sink.m_blocks[0].data(), 1, &none, &noneLength)); // not a decoder: nothing
    EXPECT_EQ(reinterpret_cast<BYTE*>(1), none);
    EXPECT_EQ(9u, noneLength);

    IMPAudioCodec* decoder = CreateAudioCodec(0, nullptr);
    ASSERT_NE(nullptr, decoder);
    // The decoder gets the format the encoder settled on, with the codec data moved to a buffer
    // this test owns.
    Format in = format;
    std::vector<BYTE> codecData(format.m_codecData, format.m_codecData + format.m_codecDataLength);
    in.m_codecData = codecData.data();
    ASSERT_TRUE(in.OpenOn(decoder));
    EXPECT_TRUE(decoder->Encode(sink.m_blocks[0].data(), 1, 0)); // not an encoder: nothing
    std::vector<int16_t> decoded;
    for (const std::vector<BYTE>& compressed : sink.m_blocks) {
        BYTE* out = nullptr;
        DWORD length = 0;
        ASSERT_TRUE(decoder->Decode(compressed.data(), static_cast<DWORD>(compressed.size()), &out, &length));
        const int16_t* samples = reinterpret_cast<const int16_t*>(out);
        // The length is in bytes, so half of it is the number of samples. They are copied before
        // the next Decode.
        decoded.insert(decoded.end(), samples, samples + length / 2);
    }
    // The samples are interleaved, so 8192 of them allow a delay of 4096 frames. At 12 dB the tone
    // has about 16 times the energy of the error.
    EXPECT_GT(SnrAtBestLag(tone, decoded, 2 * 4096), 12.0);
    // More than the decoder's buffer holds is refused.
    std::vector<BYTE> huge(1000001);
    BYTE* out = nullptr;
    DWORD length = 0;
    EXPECT_FALSE(decoder->Decode(huge.data(), static_cast<DWORD>(huge.size()), &out, &length));
    decoder->Close();
    delete decoder;
    encoder->Close();
    delete encoder;
}

TEST(MPAudioCodecTest, OpenFailsForFormatsTheObjectsDoNotTake)
{
    struct Case
    {
        int m_encode;
        WORD m_tag;
        DWORD m_rate;
        WORD m_bits;
    };
    const Case cases[] = {
        {1, 0, 12345, 16}, // no output type at this rate
        {1, 0, 16000, 8}, // the encoder's types are 16-bit
        {0, 0x0160, 16000, 16}, // WMA 1 is neither 353 nor 354
        {0, 1, 16000, 16},
    };
    std::vector<BYTE> codecData(10, 0);
    for (const Case& c : cases) {
        CollectingSink sink;
        IMPAudioCodec* codec = CreateAudioCodec(c.m_encode, &sink);
        ASSERT_NE(nullptr, codec);
        Format format;
        format.m_tag = c.m_tag;
        format.m_rate = c.m_rate;
        format.m_bits = c.m_bits;
        format.m_blockAlign = 256;
        format.m_avgBytes = 4000;
        format.m_codecData = codecData.data();
        format.m_codecDataLength = 10;
        EXPECT_FALSE(format.OpenOn(codec)) << c.m_encode << " " << c.m_tag << " " << c.m_rate;
        BYTE* out = nullptr;
        DWORD length = 0;
        // After a failed Open the codec's own direction fails too, unlike the wrong direction on
        // an open codec, which returns true. Close is still called before the delete.
        EXPECT_FALSE(c.m_encode ? codec->Encode(codecData.data(), 10, 0)
                                : codec->Decode(codecData.data(), 10, &out, &length));
        codec->Close();
        delete codec;
    }
}
