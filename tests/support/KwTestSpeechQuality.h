#pragma once
// What came out of a voice path set against what went in: the samples of a sound file, the lag that aligns the
// two, and the signal-to-noise ratios after that alignment.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KwTestSox.h"

// The 16-bit samples of a sound file (interleaved), empty on failure.
inline std::vector<int16_t> KwTestSoxSamples(const std::string& aPath)
{
    const std::string raw = KwTestSoxRawSamples(aPath);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// The lag of aOut behind aIn with the largest correlation, coarse on 4-sample sums, then exact around it.
inline long KwTestBestLag(const std::vector<int16_t>& aIn, const std::vector<int16_t>& aOut, long aMaxLag)
{
    auto correlate = [&](long aLag, size_t aStep) {
        double sum = 0;
        for (size_t i = 0; i + static_cast<size_t>(aLag) < aOut.size() && i < aIn.size(); i += aStep)
            sum += static_cast<double>(aIn[i]) * aOut[i + static_cast<size_t>(aLag)];
        return sum;
    };
    long best = 0;
    double bestValue = -1e300;
    for (long lag = 0; lag < aMaxLag; lag += 4) {
        const double value = correlate(lag, 4);
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    const long coarse = best;
    bestValue = -1e300;
    for (long lag = std::max(0L, coarse - 8); lag <= coarse + 8; ++lag) {
        const double value = correlate(lag, 1);
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

// aOut cut to aIn's length and timing where a jitter buffer stretched or shrank it (concealment, acceleration)
// and its playback began at any point: the start is found on 10-ms loudness envelopes over all of aOut, then each
// 100 ms of speech takes the lag within 40 ms of the last one that correlates best, where it beats the last one by
// 5 %. Quiet stretches keep the lag before them. Samples past aOut's end are 0.
inline std::vector<int16_t> KwTestTrackSpeech(const std::vector<int16_t>& aIn, const std::vector<int16_t>& aOut)
{
    constexpr size_t kBlock = 160, kChunk = 1600;
    constexpr long kWindow = 640;
    auto envelope = [&](const std::vector<int16_t>& aSamples) {
        std::vector<double> levels(aSamples.size() / kBlock);
        for (size_t b = 0; b < levels.size(); ++b) {
            double sum = 0;
            for (size_t i = b * kBlock; i < (b + 1) * kBlock; ++i)
                sum += static_cast<double>(aSamples[i]) * aSamples[i];
            levels[b] = std::sqrt(sum / kBlock);
        }
        return levels;
    };
    const std::vector<double> in = envelope(aIn), out = envelope(aOut);
    long lag = 0;
    double best = -1;
    for (size_t start = 0; start < out.size(); ++start) {
        double sum = 0;
        for (size_t b = 0; b < in.size() && start + b < out.size(); ++b)
            sum += in[b] * out[start + b];
        if (sum > best) {
            best = sum;
            lag = static_cast<long>(start * kBlock);
        }
    }
    auto at = [&](size_t aIndex, long aLag) {
        const long index = static_cast<long>(aIndex) + aLag;
        return index >= 0 && index < static_cast<long>(aOut.size()) ? aOut[static_cast<size_t>(index)] : int16_t(0);
    };
    std::vector<int16_t> aligned(aIn.size());
    for (size_t from = 0; from < aIn.size(); from += kChunk) {
        const size_t to = std::min(aIn.size(), from + kChunk);
        double energy = 0;
        for (size_t i = from; i < to; ++i)
            energy += static_cast<double>(aIn[i]) * aIn[i];
        if (energy / static_cast<double>(to - from) > 1e5) {
            // Normalised by the output's energy there: a louder stretch of output does not win for being loud.
            auto correlate = [&](long aLag) {
                double sum = 0, energy = 1;
                for (size_t i = from; i < to; ++i) {
                    const double sample = at(i, aLag);
                    sum += aIn[i] * sample;
                    energy += sample * sample;
                }
                return sum / std::sqrt(energy);
            };
            auto search = [&](long aFrom, long aTo, long aStep) {
                long found = aFrom;
                double value = -1e300;
                for (long candidate = aFrom; candidate <= aTo; candidate += aStep) {
                    const double sum = correlate(candidate);
                    if (sum > value) {
                        value = sum;
                        found = candidate;
                    }
                }
                return found;
            };
            const long coarse = search(lag - kWindow, lag + kWindow, 2);
            const long found = search(coarse - 2, coarse + 2, 1);
            // A lag moves only for a clearly better fit: where nothing stretched, the chunks keep one alignment.
            const double kept = correlate(lag);
            if (kept <= 0 || correlate(found) > 1.05 * kept) {
                lag = found;
            }
        }
        for (size_t i = from; i < to; ++i)
            aligned[i] = at(i, lag);
    }
    return aligned;
}

struct KwTestSpeechQuality
{
    double m_snr;
    double m_segmentalSnr;
};

// With the output scaled to the input by least squares: SNR over the speech, and the mean over the 20-ms segments
// (at 16 kHz) that hold speech of each one's SNR (limited to -10 .. 35 dB). The fitted gain keeps the SNR at 0 dB or
// more whatever the output.
inline KwTestSpeechQuality KwTestMeasureSpeech(const std::vector<int16_t>& aIn, const std::vector<int16_t>& aOut,
                                               long aLag)
{
    const size_t count = std::min(aIn.size(), aOut.size() - static_cast<size_t>(aLag));
    double dot = 0, outEnergy = 0;
    for (size_t i = 0; i < count; ++i) {
        dot += static_cast<double>(aIn[i]) * aOut[i + aLag];
        outEnergy += static_cast<double>(aOut[i + aLag]) * aOut[i + aLag];
    }
    const double gain = outEnergy > 0 ? dot / outEnergy : 0;
    double signal = 0, noise = 0, segments = 0, segmentSum = 0;
    for (size_t start = 0; start + 320 <= count; start += 320) {
        double s = 0, n = 0;
        for (size_t i = start; i < start + 320; ++i) {
            const double error = aIn[i] - gain * aOut[i + aLag];
            s += static_cast<double>(aIn[i]) * aIn[i];
            n += error * error;
        }
        signal += s;
        noise += n;
        if (s / 320 > 1e4) {
            segmentSum += std::clamp(10 * std::log10(s / std::max(n, 1.0)), -10.0, 35.0);
            ++segments;
        }
    }
    return {10 * std::log10(signal / std::max(noise, 1.0)), segments > 0 ? segmentSum / segments : 0};
}
