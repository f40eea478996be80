#pragma once
// The YCbCr-to-RGB term tables and the clamping tables that the YUV row routines share, and the integer
// RGB-to-YCbCr rule. The tables are constant (made by the compiler), so they exist before the blit matrix is
// filled and are read from any thread without a lock.
#include <array>
#include <cstdint>

namespace ZrPxTables {

// Sums that index the clamping tables lie in -277..534.
constexpr int kClampLow = 277;
constexpr int kClampSize = 277 + 256 + 279;

struct Terms
{
    std::array<int16_t, 256> y; // 1.164383 (v - 16)
    std::array<int16_t, 256> r; // red from Cr, 1.596027 (v - 128)
    std::array<int16_t, 256> b; // blue from Cb, 2.017232 (v - 128)
    std::array<int16_t, 256> gCr; // green from Cr, -0.812968 (v - 128)
    std::array<int16_t, 256> gCb; // green from Cb, -0.391762 (v - 128)
    std::array<uint8_t, kClampSize> clamp; // 0..255
    std::array<uint16_t, kClampSize> pack1555; // the 5-bit value in all three fields
    std::array<uint16_t, kClampSize> pack565; // 5-bit red and blue, 6-bit green
};

constexpr Terms MakeTerms()
{
    Terms t{};
    for (int v = 0; v < 256; ++v) {
        t.y[v] = static_cast<int16_t>((76309 * v - 1188176) >> 16);
        t.r[v] = static_cast<int16_t>((104597 * v - 13355648) >> 16);
        t.b[v] = static_cast<int16_t>((132201 * v - 16888960) >> 16);
        t.gCr[v] = static_cast<int16_t>((53279 * (128 - v) + 32768) >> 16);
        t.gCb[v] = static_cast<int16_t>((3319040 - 25674 * v) >> 16);
    }
    for (int i = 0; i < kClampSize; ++i) {
        const int s = i - kClampLow;
        if (s < 0) {
            t.clamp[i] = 0;
            t.pack1555[i] = 0;
            t.pack565[i] = 0;
        } else if (s > 255) {
            t.clamp[i] = 255;
            t.pack1555[i] = 0xFFFF;
            t.pack565[i] = 0xFFFF;
        } else {
            t.clamp[i] = static_cast<uint8_t>(s);
            t.pack1555[i] = static_cast<uint16_t>((s >> 3) * 0x421);
            t.pack565[i] = static_cast<uint16_t>(((s >> 2) << 5) | ((s >> 3) * 0x801));
        }
    }
    return t;
}

inline constexpr Terms kTerms = MakeTerms();

inline uint8_t Clamp(int aSum)
{
    return kTerms.clamp[aSum + kClampLow];
}

// Colour terms of one chroma pair; green is the sum of its two terms.
struct Chroma
{
    int r, g, b;
};
inline Chroma ChromaTerms(uint8_t aCb, uint8_t aCr)
{
    return {kTerms.r[aCr], kTerms.gCr[aCr] + kTerms.gCb[aCb], kTerms.b[aCb]};
}

// One pixel from a luma term and chroma terms, by the table rule.
inline uint32_t To8888(int aY, Chroma aC)
{
    return uint32_t{Clamp(aY + aC.b)} | uint32_t{Clamp(aY + aC.g)} << 8 | uint32_t{Clamp(aY + aC.r)} << 16;
}
inline uint16_t To1555(int aY, Chroma aC)
{
    const auto& p = kTerms.pack1555;
    return static_cast<uint16_t>((p[aY + aC.r + kClampLow] & 0x7C00) | (p[aY + aC.g + kClampLow] & 0x3E0) |
                                 (p[aY + aC.b + kClampLow] & 0x1F));
}
inline uint16_t To565(int aY, Chroma aC)
{
    const auto& p = kTerms.pack565;
    return static_cast<uint16_t>((p[aY + aC.r + kClampLow] & 0xF800) | (p[aY + aC.g + kClampLow] & 0x7E0) |
                                 (p[aY + aC.b + kClampLow] & 0x1F));
}

// RGB to studio-range YCbCr, in wrapping unsigned 32-bit arithmetic: Y from c, and Cb, Cr as
// floor(128.5 + (k * B - 2363 c) / 2^24) and floor(128.5 + (k * R - 2987 c) / 2^24).
struct Ycc
{
    uint8_t y, cb, cr;
};
inline Ycc FromLumaSum(uint32_t aC, uint32_t aBlueTerm, uint32_t aRedTerm)
{
    return {static_cast<uint8_t>((aC + 67584u) >> 12),
            static_cast<uint8_t>((aBlueTerm - 2363u * aC + 0x80800000u) >> 24),
            static_cast<uint8_t>((aRedTerm - 2987u * aC + 0x80800000u) >> 24)};
}
inline Ycc FromRgb(uint32_t aR, uint32_t aG, uint32_t aB)
{
    return FromLumaSum(1052u * aR + 2065u * aG + 401u * aB, 8312025u * aB, 10507932u * aR);
}
inline Ycc From1555(uint16_t aPixel)
{
    const uint32_t r = (aPixel >> 10) & 31, g = (aPixel >> 5) & 31, b = aPixel & 31;
    return FromLumaSum(8652u * r + 16986u * g + 3299u * b, 68373108u * b, 86436217u * r);
}
inline Ycc From565(uint16_t aPixel)
{
    const uint32_t r = aPixel >> 11, g = (aPixel >> 5) & 63, b = aPixel & 31;
    return FromLumaSum(8652u * r + 8358u * g + 3299u * b, 68373108u * b, 86436217u * r);
}

} // namespace ZrPxTables
