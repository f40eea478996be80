#pragma once
// Synthetic planar 4:2:0 pictures for video encoder tests and benchmarks, and PSNR between pictures. A picture is
// Y, then the plane coded as Cr, then the one coded as Cb (the H.263 encoder's frame layout); I420 (Y, Cb, Cr)
// is what outside tools read and write.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// A textured scene moving by (aDx, aDy) luma samples per picture, with a few sharp-edged blocks.
inline std::vector<uint8_t> KwTestMovingPicture(int aWidth, int aHeight, int aIndex, int aDx = 2, int aDy = 1)
{
    std::vector<uint8_t> out(static_cast<size_t>(aWidth) * aHeight * 3 / 2);
    auto texture = [](int x, int y) {
        uint32_t h = static_cast<uint32_t>(x / 4) * 73856093u ^ static_cast<uint32_t>(y / 4) * 19349663u;
        return static_cast<int>((h >> 13) % 24) - 12;
    };
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x) {
            int sx = x + aDx * aIndex, sy = y + aDy * aIndex;
            double v = 128 + 70 * std::sin(sx / 23.0) * std::cos(sy / 17.0) + texture(sx, sy);
            if (((sx / 48) + (sy / 40)) % 5 == 0)
                v = 40 + ((sx / 48) * 37) % 180;
            out[static_cast<size_t>(y) * aWidth + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    uint8_t* cr = out.data() + static_cast<size_t>(aWidth) * aHeight;
    uint8_t* cb = cr + static_cast<size_t>(aWidth) * aHeight / 4;
    for (int y = 0; y < aHeight / 2; ++y)
        for (int x = 0; x < aWidth / 2; ++x) {
            int sx = 2 * x + aDx * aIndex, sy = 2 * y + aDy * aIndex;
            cr[y * (aWidth / 2) + x] = static_cast<uint8_t>(128 + 40 * std::sin(sx / 31.0 + sy / 43.0));
            cb[y * (aWidth / 2) + x] = static_cast<uint8_t>(128 + 40 * std::cos(sx / 29.0 - sy / 37.0));
        }
    return out;
}

// Swaps the two chroma planes: the encoder's layout to I420 and back.
inline std::vector<uint8_t> KwTestSwapChroma(const uint8_t* aPicture, int aWidth, int aHeight)
{
    size_t luma = static_cast<size_t>(aWidth) * aHeight, chroma = luma / 4;
    std::vector<uint8_t> out(luma + 2 * chroma);
    std::memcpy(out.data(), aPicture, luma);
    std::memcpy(out.data() + luma, aPicture + luma + chroma, chroma);
    std::memcpy(out.data() + luma + chroma, aPicture + luma, chroma);
    return out;
}

// PSNR in dB over aBytes bytes (99 for identical data).
inline double KwTestPsnr(const uint8_t* aA, const uint8_t* aB, size_t aBytes)
{
    double sum = 0;
    for (size_t i = 0; i < aBytes; ++i) {
        double d = static_cast<double>(aA[i]) - aB[i];
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(aBytes) / sum);
}
