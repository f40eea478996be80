#pragma once
// What the media player's tests share: wide paths and the distance of a picture from ffmpeg's.
#include <cmath>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"

inline std::u16string Wide(const std::string& aText)
{
    return std::u16string(aText.begin(), aText.end());
}

// 100 for equal pictures, 0 for pictures of different sizes.
inline double Psnr(const std::string& aA, const std::vector<BYTE>& aB)
{
    if (aA.size() != aB.size())
        return 0;
    double error = 0;
    for (size_t i = 0; i < aA.size(); ++i) {
        const double d = static_cast<double>(static_cast<uint8_t>(aA[i])) - aB[i];
        error += d * d;
    }
    return error == 0 ? 100 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(aA.size()) / error);
}
