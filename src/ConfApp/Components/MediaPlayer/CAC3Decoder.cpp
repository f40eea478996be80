#include "CAC3Decoder.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <a52dec/a52.h>
}

namespace {

constexpr int kAc3InputSize = 102400;
constexpr int kAc3OutputSize = 204800;
constexpr int kBlocksPerFrame = 6;
constexpr int kSamplesPerBlock = 256;
constexpr int kBlockBytes = kSamplesPerBlock * 2 * 2;
// The shortest input that holds a frame's synchronisation information.
constexpr int kSyncBytes = 8;
constexpr sample_t kLevel = 67108864.0f;
constexpr sample_t kBias = 384;
constexpr float kScale = 0.0002f;

int16_t ToSample(sample_t aValue)
{
    const float scaled = aValue * kScale;
    // Damaged frames can decode to anything; what a 16-bit sample cannot hold is clipped.
    if (!(scaled > -32768.0f))
        return std::isnan(scaled) ? 0 : -32768;
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(scaled);
}

a52_state_t* State(void* aState)
{
    return static_cast<a52_state_t*>(aState);
}

} // namespace

CAC3Decoder::CAC3Decoder()
{
    a52_state_t* state = a52_init(0);
    if (state == nullptr)
        return;
    m_state = state;
    m_samples = a52_samples(state);
    m_input.resize(kAc3InputSize);
    m_output.resize(kAc3OutputSize);
}

CAC3Decoder::~CAC3Decoder()
{
    if (m_state != nullptr)
        a52_free(State(m_state));
}

bool CAC3Decoder::DecodeBlocks()
{
    while (m_blocks < kBlocksPerFrame) {
        if (a52_block(State(m_state)) != 0) {
            m_blocks = kBlocksPerFrame;
            return true;
        }
        // The frame's room was kept before it was started.
        auto* out = reinterpret_cast<int16_t*>(m_output.data() + m_outputFill);
        // Asked for stereo, liba52 mixes every layout (mono included) to channels 0 and 1.
        const float* right = m_samples + kSamplesPerBlock;
        for (int i = 0; i < kSamplesPerBlock; ++i) {
            out[2 * i] = ToSample(m_samples[i]);
            out[2 * i + 1] = ToSample(right[i]);
        }
        m_outputFill += kBlockBytes;
        ++m_blocks;
    }
    return true;
}

bool CAC3Decoder::Decode(const BYTE* aData, int aSize, BYTE* aOut, int* aOutLength)
{
    if (m_state == nullptr || aOutLength == nullptr)
        return false;
    const int room = *aOutLength;
    *aOutLength = 0;
    if (aSize < 0 || (aSize > 0 && aData == nullptr) || aSize > kAc3InputSize - m_inputFill)
        return false;
    if (aSize > 0)
        std::memcpy(m_input.data() + m_inputFill, aData, static_cast<size_t>(aSize));
    m_inputFill += aSize;
    int at = 0;
    for (;;) {
        DecodeBlocks();
        const int left = m_inputFill - at;
        if (left < kSyncBytes)
            break;
        // A frame is only started with room for all its blocks: its blocks are read from the held input, which
        // moves between calls.
        if (kAc3OutputSize - m_outputFill < kBlocksPerFrame * kBlockBytes)
            break;
        int flags = 0;
        int rate = 0;
        int bitRate = 0;
        const int length = a52_syncinfo(m_input.data() + at, &flags, &rate, &bitRate);
        if (length == 0) {
            ++at;
            continue;
        }
        if (length > left)
            break;
        flags = A52_STEREO;
        sample_t level = kLevel;
        if (a52_frame(State(m_state), m_input.data() + at, &flags, &level, kBias) == 0)
            m_blocks = 0;
        at += length;
        DecodeBlocks();
    }
    // What is left (a frame's start or less) waits for the next call.
    std::memmove(m_input.data(), m_input.data() + at, static_cast<size_t>(m_inputFill - at));
    m_inputFill -= at;
    if (m_outputFill == 0)
        return false;
    if (m_outputFill > room || aOut == nullptr)
        return false;
    std::memcpy(aOut, m_output.data(), static_cast<size_t>(m_outputFill));
    *aOutLength = m_outputFill;
    m_outputFill = 0;
    return true;
}
