#pragma once
// Pictures and a PSNR for the H.264 codec tests.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "IVideoEncoder.h"

namespace h264test {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr size_t kLuma = static_cast<size_t>(kWidth) * kHeight;

// A moving diagonal pattern in Y, V, U order (the capture channel's layout), with a red square at (48, 48)
// (BT.601 red: Y 81, U 90, V 240).
inline std::vector<uint8_t> Picture(int aIndex)
{
    std::vector<uint8_t> p(kLuma * 3 / 2, 128);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            p[y * kWidth + x] = static_cast<uint8_t>(40 + ((x + y + 3 * aIndex) & 63) * 2);
    for (int y = 48; y < 80; ++y)
        for (int x = 48; x < 80; ++x)
            p[y * kWidth + x] = 81;
    uint8_t* v = p.data() + kLuma;
    uint8_t* u = v + kLuma / 4;
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) {
            v[y * (kWidth / 2) + x] = 240;
            u[y * (kWidth / 2) + x] = 90;
        }
    return p;
}

// The encoder set-up of the stream tests: one reference, no key picture but the first, every picture coded.
inline VideoEncoderInitParam StreamParams(int aQp)
{
    VideoEncoderInitParam p{};
    p.nWidth = kWidth;
    p.nHeight = kHeight;
    p.nKeyFrameInterval = 300;
    p.nReferenceFrames = 1;
    p.nFrameRate = 15;
    p.nInputFormat = 24;
    p.nQp = aQp;
    p.nFramePeriod = 1;
    return p;
}

inline double Psnr(const uint8_t* aA, const uint8_t* aB, size_t aCount)
{
    double sum = 0;
    for (size_t i = 0; i < aCount; ++i) {
        const double d = static_cast<double>(aA[i]) - aB[i];
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * aCount / sum);
}

} // namespace h264test
