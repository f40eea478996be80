#pragma once
// Test pictures for the H.264 libraries: RGB24 rows (blue first), a smooth background with a square that moves
// with the frame number, the first rows bright and the last ones dark so a picture turned over shows; and the PSNR
// of one against another.
#include <cmath>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> KwAvcTestPicture(int aWidth, int aHeight, int aFrame)
{
    std::vector<uint8_t> picture(static_cast<size_t>(aWidth) * aHeight * 3);
    const int side = aWidth / 4;
    const int left = (aFrame * 2) % (aWidth - side);
    const int top = (aFrame * 2) % (aHeight - side);
    for (int y = 0; y < aHeight; ++y) {
        for (int x = 0; x < aWidth; ++x) {
            uint8_t* pixel = &picture[(static_cast<size_t>(y) * aWidth + x) * 3];
            const bool square = x >= left && x < left + side && y >= top && y < top + side;
            const int light = 220 - 180 * y / aHeight;
            pixel[0] = static_cast<uint8_t>(square ? 40 : light);
            pixel[1] = static_cast<uint8_t>(square ? 200 : light * 3 / 4 + x * 50 / aWidth);
            pixel[2] = static_cast<uint8_t>(square ? 60 : light / 2 + 30);
        }
    }
    return picture;
}

inline double KwAvcPsnr(const uint8_t* aA, const uint8_t* aB, size_t aLength)
{
    double error = 0;
    for (size_t i = 0; i < aLength; ++i) {
        const double d = static_cast<double>(aA[i]) - aB[i];
        error += d * d;
    }
    if (error == 0)
        return 100;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(aLength) / error);
}
