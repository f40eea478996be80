/*
 * Hides lost audio frames by repeating the last pitch period of the signal heard before the loss.
 * Each good frame goes through AddToHistory and each missing one through Conceal; both store their
 * frame in the same history and hand back audio delayed by m_maxOverlap samples. The first loss
 * freezes the history into the pitch buffer, and the following ones loop over it with falling
 * gain. m_erased counts the losses in a row and selects the step; the next good frame is blended
 * in and resets it. Init has to succeed first.
 */
#include "PlcState.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Floor for the energy in the pitch search, so that silence neither divides by zero nor inflates a
// weak match.
constexpr float kMinCorrelationPower = 250.0f;
constexpr float kAttenuationPerFrame = 0.2f;

// Keeps a sum within the 16-bit range, so the conversion to int16_t that follows is well defined.
float Clip(float aValue)
{
    if (aValue > 32767.0f)
        return 32767.0f;
    if (aValue < -32768.0f)
        return -32768.0f;
    return aValue;
}

// Linear cross-fade from aLeft into aRight.
void OverlapAdd(const float* aLeft, const float* aRight, float* aOut, int aCount)
{
    // aCount must not be 0. For 4 samples the right weights are 0.25, 0.5, 0.75 and 1, so the last
    // sample is purely aRight.
    const float step = 1.0f / static_cast<float>(aCount);
    float leftWeight = 1.0f - step;
    float rightWeight = step;
    for (int i = 0; i < aCount; ++i) {
        aOut[i] = Clip(leftWeight * aLeft[i] + rightWeight * aRight[i]);
        leftWeight -= step;
        rightWeight += step;
    }
}

void OverlapAdd(const int16_t* aLeft, const int16_t* aRight, int16_t* aOut, int aCount)
{
    const float step = 1.0f / static_cast<float>(aCount);
    float leftWeight = 1.0f - step;
    float rightWeight = step;
    for (int i = 0; i < aCount; ++i) {
        aOut[i] = static_cast<int16_t>(Clip(leftWeight * aLeft[i] + rightWeight * aRight[i]));
        leftWeight -= step;
        rightWeight += step;
    }
}

} // namespace

PlcState::~PlcState()
{
    Release();
}

void PlcState::Release()
{
    delete[] m_history;
    delete[] m_pitchBuffer;
    delete[] m_lastQuarter;
    m_history = nullptr;
    m_pitchBuffer = nullptr;
    m_lastQuarter = nullptr;
}

bool PlcState::Init(int aRate)
{
    if (aRate == 8000 || aRate == 16000) {
        // Doubles each length at 16 kHz so that durations stay equal. The fixed local arrays of
        // 160 and 60 samples are the frame and largest overlap at that rate, so a higher rate
        // would need larger ones.
        const int s = aRate == 16000 ? 2 : 1;
        m_minPitch = 40 * s;
        m_maxPitch = 120 * s;
        m_pitchRange = m_maxPitch - m_minPitch;
        m_maxOverlap = m_maxPitch / 4;
        // Exactly enough for three of the longest periods plus the quarter before them, the
        // furthest back Conceal reads: 3 * 120 + 30 = 390 at 8 kHz.
        m_historyLength = 3 * m_maxPitch + m_maxOverlap;
        m_corrLength = 160 * s;
        m_corrBufferLength = m_corrLength + m_maxPitch;
        m_overlapGrowth = 32 * s;
        m_frame = 80 * s;
        m_attenuationStep = kAttenuationPerFrame / static_cast<float>(m_frame);
    }
    Release();
    m_history = new (std::nothrow) int16_t[static_cast<size_t>(m_historyLength)]();
    m_pitchBuffer = new (std::nothrow) float[static_cast<size_t>(m_historyLength)]();
    m_lastQuarter = new (std::nothrow) float[static_cast<size_t>(m_maxOverlap)]();
    m_erased = 0;
    if (!m_history || !m_pitchBuffer || !m_lastQuarter) {
        Release();
        return false;
    }
    return true;
}

// The period whose repetition best matches the newest correlation length of history.
int PlcState::FindPitch() const
{
    const float* end = m_pitchBuffer + m_historyLength;
    // l stays on the newest samples while r slides forward from the longest lag, so offset j
    // stands for a period of m_maxPitch - j.
    const float* l = end - m_corrLength;
    const float* r = end - m_corrBufferLength;

    // Coarse search on every second sample.
    float energy = 0.0f;
    float corr = 0.0f;
    for (int i = 0; i < m_corrLength; i += 2) {
        energy += r[i] * r[i];
        corr += r[i] * l[i];
    }
    float scale = energy < kMinCorrelationPower ? kMinCorrelationPower : energy;
    float best = corr / std::sqrt(scale);
    int bestMatch = 0;
    for (int j = 2; j <= m_pitchRange; j += 2) {
        // Slides the energy window instead of summing it again: the oldest sample leaves and the
        // next one enters. Both must be read before r moves.
        energy -= r[0] * r[0];
        energy += r[m_corrLength] * r[m_corrLength];
        r += 2;
        corr = 0.0f;
        for (int i = 0; i < m_corrLength; i += 2)
            corr += r[i] * l[i];
        scale = energy < kMinCorrelationPower ? kMinCorrelationPower : energy;
        corr /= std::sqrt(scale);
        // On a tie the later offset, and so the shorter period, wins.
        if (corr >= best) {
            best = corr;
            bestMatch = j;
        }
    }

    // Fine search around it.
    int j = bestMatch - 1 < 0 ? 0 : bestMatch - 1;
    // A coarse result of 40 tries offsets 39 to 41, clamped to the search range; at 8 kHz these
    // are periods 81 to 79.
    const int k = bestMatch + 1 > m_pitchRange ? m_pitchRange : bestMatch + 1;
    r = end - m_corrBufferLength + j;
    energy = 0.0f;
    corr = 0.0f;
    for (int i = 0; i < m_corrLength; ++i) {
        energy += r[i] * r[i];
        corr += r[i] * l[i];
    }
    scale = energy < kMinCorrelationPower ? kMinCorrelationPower : energy;
    best = corr / std::sqrt(scale);
    bestMatch = j;
    for (++j; j <= k; ++j) {
        energy -= r[0] * r[0];
        energy += r[m_corrLength] * r[m_corrLength];
        ++r;
        corr = 0.0f;
        for (int i = 0; i < m_corrLength; ++i)
            corr += r[i] * l[i];
        scale = energy < kMinCorrelationPower ? kMinCorrelationPower : energy;
        corr /= std::sqrt(scale);
        if (corr > best) {
            best = corr;
            bestMatch = j;
        }
    }
    return m_maxPitch - bestMatch;
}

// Reads the last m_pitchBufferLength samples as a loop. m_offset survives between calls, so frames
// join without a jump: a period of 50 and a frame of 80 copy 50, then 30, and leave the offset at
// 30.
void PlcState::Synthesize(int16_t* aOut, int aCount)
{
    const float* start = m_pitchBuffer + m_historyLength - m_pitchBufferLength;
    while (aCount > 0) {
        int count = m_pitchBufferLength - m_offset;
        if (count > aCount)
            count = aCount;
        for (int i = 0; i < count; ++i)
            aOut[i] = static_cast<int16_t>(start[m_offset + i]);
        m_offset += count;
        if (m_offset == m_pitchBufferLength)
            m_offset = 0;
        aOut += count;
        aCount -= count;
    }
}

void PlcState::ScaleSpeech(int16_t* aOut) const
{
    // Conceal calls this before raising m_erased, so the second lost frame falls from 1.0 to 0.8
    // and the sixth from 0.2 to 0.
    float gain = 1.0f - static_cast<float>(m_erased - 1) * kAttenuationPerFrame;
    for (int i = 0; i < m_frame; ++i) {
        aOut[i] = static_cast<int16_t>(static_cast<float>(aOut[i]) * gain);
        gain -= m_attenuationStep;
    }
}

void PlcState::SaveSpeech(int16_t* aFrame)
{
    std::memmove(m_history, m_history + m_frame, static_cast<size_t>(m_historyLength - m_frame) * sizeof(int16_t));
    std::memcpy(m_history + m_historyLength - m_frame, aFrame, static_cast<size_t>(m_frame) * sizeof(int16_t));
    // Overwrites the frame with audio m_maxOverlap samples older, 3.75 ms. That held-back tail is
    // what lets Conceal still alter the newest samples at the first loss. The frame must be in the
    // history before this.
    std::memcpy(aFrame, m_history + m_historyLength - m_frame - m_maxOverlap,
                static_cast<size_t>(m_frame) * sizeof(int16_t));
}

void PlcState::AddToHistory(int16_t* aFrame)
{
    if (!m_history)
        return;
    if (m_erased > 0) {
        // The good frame fades in over the synthetic signal, the longer the loss the longer the fade.
        int16_t synthetic[160];
        // With an overlap of 20 at 8 kHz, two losses give 20 + 32 = 52 samples; three give 84, cut
        // to the frame of 80.
        int length = m_overlap + (m_erased - 1) * m_overlapGrowth;
        if (length > m_frame)
            length = m_frame;
        Synthesize(synthetic, length);
        const float step = 1.0f / static_cast<float>(length);
        // Picks up at the level where ScaleSpeech ended: 0.6 after three losses. From the seventh
        // loss on it would be negative, hence the clamp.
        float gain = 1.0f - static_cast<float>(m_erased - 1) * kAttenuationPerFrame;
        if (gain < 0.0f)
            gain = 0.0f;
        const float gainStep = step * gain;
        float leftWeight = (1.0f - step) * gain;
        float rightWeight = step;
        for (int i = 0; i < length; ++i) {
            aFrame[i] = static_cast<int16_t>(Clip(leftWeight * synthetic[i] + rightWeight * aFrame[i]));
            leftWeight -= gainStep;
            rightWeight += step;
        }
        m_erased = 0;
    }
    SaveSpeech(aFrame);
}

void PlcState::Conceal(int16_t* aOut)
{
    if (!m_history) {
        std::memset(aOut, 0, static_cast<size_t>(m_frame) * sizeof(int16_t));
        return;
    }
    float* end = m_pitchBuffer + m_historyLength;
    if (m_erased == 0) {
        for (int i = 0; i < m_historyLength; ++i)
            m_pitchBuffer[i] = m_history[i];
        m_pitch = FindPitch();
        m_overlap = m_pitch >> 2;
        // Keeps the unblended quarter period, since the blend below overwrites it and the second
        // and third losses need the original again.
        std::memcpy(m_lastQuarter, end - m_overlap, static_cast<size_t>(m_overlap) * sizeof(float));
        m_offset = 0;
        m_pitchBufferLength = m_pitch;
        const float* start = end - m_pitchBufferLength;
        // Fades the end of the loop into the samples just before its start, so that wrapping round
        // is smooth.
        OverlapAdd(m_lastQuarter, start - m_overlap, end - m_overlap, m_overlap);
        // The blended tail also replaces the history's newest samples, which have not been played
        // yet.
        for (int i = 0; i < m_overlap; ++i)
            m_history[m_historyLength - m_overlap + i] = static_cast<int16_t>(end[i - m_overlap]);
        Synthesize(aOut, m_frame);
    } else if (m_erased == 1 || m_erased == 2) {
        int16_t tail[60];
        // Continues the old loop for one overlap before the loop grows, then rewinds, so that the
        // new loop can be faded in from it.
        const int savedOffset = m_offset;
        Synthesize(tail, m_overlap);
        m_offset = savedOffset;
        // Moves the read position back into the first period, keeping its phase: with a period of
        // 60, offset 100 becomes 40.
        while (m_offset > m_pitch)
            m_offset -= m_pitch;
        // Loops over two and then three periods, so the repetition sounds less like a steady tone.
        m_pitchBufferLength += m_pitch;
        const float* start = end - m_pitchBufferLength;
        OverlapAdd(m_lastQuarter, start - m_overlap, end - m_overlap, m_overlap);
        Synthesize(aOut, m_frame);
        OverlapAdd(tail, aOut, aOut, m_overlap);
        ScaleSpeech(aOut);
    } else if (m_erased > 5) {
        std::memset(aOut, 0, static_cast<size_t>(m_frame) * sizeof(int16_t));
    } else {
        Synthesize(aOut, m_frame);
        ScaleSpeech(aOut);
    }
    ++m_erased;
    // Concealed audio enters the history too, which keeps the output delay the same across a loss.
    SaveSpeech(aOut);
}
