#include "ZrPxDirect.h"

#include <cstring>

#include "ZrPxTables.h"
#include "internal/ZrPxBytes.h"

namespace {

using ZrPxTables::Chroma;
using ZrPxTables::kTerms;

using namespace ZrPxBytes;

// 0x00RRGGBB from the 16-bit formats: each field widened by repeating its top bits.
inline uint32_t Widen1555(uint32_t aP)
{
    const uint32_t r = (aP >> 10) & 31, g = (aP >> 5) & 31, b = aP & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
}
inline uint32_t Widen565(uint32_t aP)
{
    const uint32_t r = aP >> 11, g = (aP >> 5) & 63, b = aP & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}
inline uint32_t Narrow555(uint32_t aRgb)
{
    return ((aRgb >> 3) & 0x1F) | ((aRgb >> 6) & 0x3E0) | ((aRgb >> 9) & 0x7C00);
}
inline uint32_t Narrow565(uint32_t aRgb)
{
    return ((aRgb >> 3) & 0x1F) | ((aRgb >> 5) & 0x7E0) | ((aRgb >> 8) & 0xF800);
}

// A pixel-by-pixel row routine from a reader of the source and a writer of the destination.
template <int SrcBytes, int DstBytes, class Convert>
inline void PerPixel(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                     int32_t aRows, Convert aConvert)
{
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        for (int32_t x = 0; x < aWidth; ++x) {
            uint32_t v;
            if constexpr (SrcBytes == 1) {
                v = s[x];
            } else if constexpr (SrcBytes == 2) {
                v = Load16(s + 2 * x);
            } else if constexpr (SrcBytes == 3) {
                v = Load24(s + 3 * x);
            } else {
                v = Load32(s + 4 * x);
            }
            const uint32_t out = aConvert(v);
            if constexpr (DstBytes == 1) {
                d[x] = static_cast<uint8_t>(out);
            } else if constexpr (DstBytes == 2) {
                Store16(d + 2 * x, out);
            } else if constexpr (DstBytes == 3) {
                Store24(d + 3 * x, out);
            } else {
                Store32(d + 4 * x, out);
            }
        }
    });
}

inline uint32_t Xvyu(ZrPxTables::Ycc aC)
{
    return uint32_t{aC.cr} << 16 | uint32_t{aC.y} << 8 | aC.cb;
}
inline uint32_t Rgb8(uint32_t aRgb, bool aLuma)
{
    const ZrPxTables::Ycc c = ZrPxTables::FromRgb((aRgb >> 16) & 0xFF, (aRgb >> 8) & 0xFF, aRgb & 0xFF);
    return aLuma ? c.y : Xvyu(c);
}

// UYVY (aY0 = 1, aCb = 0) or YUYV (aY0 = 0, aCb = 1) to RGB: the odd pixel of a pair averages the colour terms of its
// pair and the next one (its own when the next lies beyond the width).
template <int Y0, int Cb, class Write>
inline void PackedToRgb(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                        int32_t aRows, Write aWrite)
{
    constexpr int Cr = Cb + 2;
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        const int32_t pairs = (aWidth + 1) / 2;
        for (int32_t k = 0; k < pairs; ++k) {
            const uint8_t* g = s + 4 * k;
            const Chroma c = ZrPxTables::ChromaTerms(g[Cb], g[Cr]);
            aWrite(d, 2 * k, kTerms.y[g[Y0]], c);
            if (2 * k + 1 < aWidth) {
                Chroma odd = c;
                if (2 * k + 2 < aWidth) {
                    const Chroma n = ZrPxTables::ChromaTerms(g[4 + Cb], g[4 + Cr]);
                    odd = {(c.r + n.r + 1) >> 1, (c.g + n.g + 1) >> 1, (c.b + n.b + 1) >> 1};
                }
                aWrite(d, 2 * k + 1, kTerms.y[g[Y0 + 2]], odd);
            }
        }
    });
}

inline void Write8888(uint8_t* aD, int32_t aX, int aY, Chroma aC)
{
    Store32(aD + 4 * aX, ZrPxTables::To8888(aY, aC));
}
inline void Write888(uint8_t* aD, int32_t aX, int aY, Chroma aC)
{
    Store24(aD + 3 * aX, ZrPxTables::To8888(aY, aC));
}
inline void Write1555(uint8_t* aD, int32_t aX, int aY, Chroma aC)
{
    Store16(aD + 2 * aX, ZrPxTables::To1555(aY, aC));
}
inline void Write565(uint8_t* aD, int32_t aX, int aY, Chroma aC)
{
    Store16(aD + 2 * aX, ZrPxTables::To565(aY, aC));
}

// Y8 to 4:2:2 groups with neutral chroma; aY0 is the offset of the first luma in a group.
template <int Y0>
inline void GreyTo422(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                      int32_t aRows)
{
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        for (int32_t k = 0; k < (aWidth + 1) / 2; ++k) {
            const uint8_t y0 = s[2 * k];
            const uint8_t y1 = 2 * k + 1 < aWidth ? s[2 * k + 1] : y0;
            uint8_t* g = d + 4 * k;
            g[Y0] = y0;
            g[Y0 + 2] = y1;
            g[1 - Y0] = 128;
            g[3 - Y0] = 128;
        }
    });
}

// XVYU to 4:2:2: pair k's chroma is a(c[2k], a(c[2k-1], c[2k+1])) with c[-1] = c[0]; an odd last pixel keeps its
// own chroma and repeats its luma in the padding position.
template <int Y0>
inline void XvyuTo422(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                      int32_t aRows)
{
    constexpr int Cb = 1 - Y0;
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        auto avg = [](int p, int q) { return (p + q + 1) >> 1; };
        for (int32_t k = 0; k < (aWidth + 1) / 2; ++k) {
            const int32_t x = 2 * k;
            const uint8_t* p = s + 4 * x;
            uint8_t* g = d + 4 * k;
            g[Y0] = p[1];
            if (x + 1 < aWidth) {
                const uint8_t* prev = x > 0 ? p - 4 : p;
                g[Y0 + 2] = p[5];
                g[Cb] = static_cast<uint8_t>(avg(p[0], avg(prev[0], p[4])));
                g[Cb + 2] = static_cast<uint8_t>(avg(p[2], avg(prev[2], p[6])));
            } else {
                g[Y0 + 2] = p[1];
                g[Cb] = p[0];
                g[Cb + 2] = p[2];
            }
        }
    });
}

// The word routines' body: four pixels (12 bytes) read as three 32-bit words.
template <class Narrow>
inline void Word888(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aWidth,
                    int32_t aRows, Narrow aNarrow)
{
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        int32_t x = 0;
        for (; x + 4 <= aWidth; x += 4) {
            const uint32_t w0 = Load32(s + 3 * x), w1 = Load32(s + 3 * x + 4), w2 = Load32(s + 3 * x + 8);
            Store16(d + 2 * x, aNarrow(w0 & 0xFFFFFF));
            Store16(d + 2 * x + 2, aNarrow((w0 >> 24) | ((w1 & 0xFFFF) << 8)));
            Store16(d + 2 * x + 4, aNarrow((w1 >> 16) | ((w2 & 0xFF) << 16)));
            Store16(d + 2 * x + 6, aNarrow(w2 >> 8));
        }
        for (; x < aWidth; ++x) {
            Store16(d + 2 * x, aNarrow(Load24(s + 3 * x)));
        }
    });
}

} // namespace

#define ZR_PX_ROW_ARGS \
    uint8_t *aDst, int32_t aDstPitch, const uint8_t *aSrc, int32_t aSrcPitch, int32_t aWidth, int32_t aRows
#define ZR_PX_ROW_PASS aDst, aDstPitch, aSrc, aSrcPitch, aWidth, aRows

void ZrPx_Repack555To565(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 2>(ZR_PX_ROW_PASS, [](uint32_t p) {
        return ((p & 0x7C00) << 1) | ((p & 0x3E0) << 1) | ((p >> 4) & 0x20) | (p & 0x1F);
    });
}
void ZrPx_Repack555To888(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 3>(ZR_PX_ROW_PASS, Widen1555);
}
void ZrPx_Repack555To8888(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 4>(ZR_PX_ROW_PASS, Widen1555);
}
void ZrPx_Repack565To555(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 2>(ZR_PX_ROW_PASS, [](uint32_t p) { return ((p >> 1) & 0x7FE0) | (p & 0x1F); });
}
void ZrPx_Repack565To888(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 3>(ZR_PX_ROW_PASS, Widen565);
}
void ZrPx_Repack565To8888(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 4>(ZR_PX_ROW_PASS, Widen565);
}
void ZrPx_Repack888To555(ZR_PX_ROW_ARGS)
{
    PerPixel<3, 2>(ZR_PX_ROW_PASS, Narrow555);
}
void ZrPx_Repack888To565(ZR_PX_ROW_ARGS)
{
    PerPixel<3, 2>(ZR_PX_ROW_PASS, Narrow565);
}
void ZrPx_Repack888To8888(ZR_PX_ROW_ARGS)
{
    PerPixel<3, 4>(ZR_PX_ROW_PASS, [](uint32_t p) { return p; });
}
void ZrPx_Repack8888To555(ZR_PX_ROW_ARGS)
{
    PerPixel<4, 2>(ZR_PX_ROW_PASS, Narrow555);
}
void ZrPx_Repack8888To565(ZR_PX_ROW_ARGS)
{
    PerPixel<4, 2>(ZR_PX_ROW_PASS, Narrow565);
}
void ZrPx_Repack8888To888(ZR_PX_ROW_ARGS)
{
    PerPixel<4, 3>(ZR_PX_ROW_PASS, [](uint32_t p) { return p; });
}
void ZrPx_Word888To555(ZR_PX_ROW_ARGS)
{
    Word888(ZR_PX_ROW_PASS, Narrow555);
}
void ZrPx_Word888To565(ZR_PX_ROW_ARGS)
{
    Word888(ZR_PX_ROW_PASS, Narrow565);
}

void ZrPx_1555ToY8(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 1>(ZR_PX_ROW_PASS, [](uint32_t p) { return uint32_t{ZrPxTables::From1555(uint16_t(p)).y}; });
}
void ZrPx_565ToY8(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 1>(ZR_PX_ROW_PASS, [](uint32_t p) { return uint32_t{ZrPxTables::From565(uint16_t(p)).y}; });
}
void ZrPx_888ToY8(ZR_PX_ROW_ARGS)
{
    PerPixel<3, 1>(ZR_PX_ROW_PASS, [](uint32_t p) { return Rgb8(p, true); });
}
void ZrPx_8888ToY8(ZR_PX_ROW_ARGS)
{
    PerPixel<4, 1>(ZR_PX_ROW_PASS, [](uint32_t p) { return Rgb8(p, true); });
}
void ZrPx_1555ToXvyu(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 4>(ZR_PX_ROW_PASS, [](uint32_t p) { return Xvyu(ZrPxTables::From1555(uint16_t(p))); });
}
void ZrPx_565ToXvyu(ZR_PX_ROW_ARGS)
{
    PerPixel<2, 4>(ZR_PX_ROW_PASS, [](uint32_t p) { return Xvyu(ZrPxTables::From565(uint16_t(p))); });
}
void ZrPx_888ToXvyu(ZR_PX_ROW_ARGS)
{
    PerPixel<3, 4>(ZR_PX_ROW_PASS, [](uint32_t p) { return Rgb8(p, false); });
}
void ZrPx_8888ToXvyu(ZR_PX_ROW_ARGS)
{
    PerPixel<4, 4>(ZR_PX_ROW_PASS, [](uint32_t p) { return Rgb8(p, false); });
}

void ZrPx_Y8To1555(ZR_PX_ROW_ARGS)
{
    PerPixel<1, 2>(ZR_PX_ROW_PASS,
                   [](uint32_t v) { return uint32_t{kTerms.pack1555[kTerms.y[v] + ZrPxTables::kClampLow]} & 0x7FFF; });
}
void ZrPx_Y8To565(ZR_PX_ROW_ARGS)
{
    PerPixel<1, 2>(ZR_PX_ROW_PASS,
                   [](uint32_t v) { return uint32_t{kTerms.pack565[kTerms.y[v] + ZrPxTables::kClampLow]}; });
}
void ZrPx_Y8To888(ZR_PX_ROW_ARGS)
{
    PerPixel<1, 3>(ZR_PX_ROW_PASS, [](uint32_t v) { return ZrPxTables::Clamp(kTerms.y[v]) * 0x010101u; });
}
void ZrPx_Y8To8888(ZR_PX_ROW_ARGS)
{
    PerPixel<1, 4>(ZR_PX_ROW_PASS, [](uint32_t v) { return ZrPxTables::Clamp(kTerms.y[v]) * 0x010101u; });
}
void ZrPx_Y8ToUyvy(ZR_PX_ROW_ARGS)
{
    GreyTo422<1>(ZR_PX_ROW_PASS);
}
void ZrPx_Y8ToYuyv(ZR_PX_ROW_ARGS)
{
    GreyTo422<0>(ZR_PX_ROW_PASS);
}
void ZrPx_UyvyToY8(ZR_PX_ROW_ARGS)
{
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        for (int32_t x = 0; x < aWidth; ++x) {
            d[x] = s[2 * x + 1];
        }
    });
}
void ZrPx_YuyvToY8(ZR_PX_ROW_ARGS)
{
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        for (int32_t x = 0; x < aWidth; ++x) {
            d[x] = s[2 * x];
        }
    });
}
void ZrPx_SwapBytePairs(ZR_PX_ROW_ARGS)
{
    ZrPxRows::Each(aDst, aDstPitch, aSrc, aSrcPitch, aRows, [&](uint8_t* d, const uint8_t* s) {
        for (int32_t k = 0; k < (aWidth + 1) / 2; ++k) {
            const uint32_t g = Load32(s + 4 * k);
            Store32(d + 4 * k, ((g & 0x00FF00FFu) << 8) | ((g >> 8) & 0x00FF00FFu));
        }
    });
}
void ZrPx_XvyuToUyvy(ZR_PX_ROW_ARGS)
{
    XvyuTo422<1>(ZR_PX_ROW_PASS);
}
void ZrPx_XvyuToYuyv(ZR_PX_ROW_ARGS)
{
    XvyuTo422<0>(ZR_PX_ROW_PASS);
}

void ZrPx_UyvyTo1555(ZR_PX_ROW_ARGS)
{
    PackedToRgb<1, 0>(ZR_PX_ROW_PASS, Write1555);
}
void ZrPx_UyvyTo565(ZR_PX_ROW_ARGS)
{
    PackedToRgb<1, 0>(ZR_PX_ROW_PASS, Write565);
}
void ZrPx_UyvyTo888(ZR_PX_ROW_ARGS)
{
    PackedToRgb<1, 0>(ZR_PX_ROW_PASS, Write888);
}
void ZrPx_UyvyTo8888(ZR_PX_ROW_ARGS)
{
    PackedToRgb<1, 0>(ZR_PX_ROW_PASS, Write8888);
}
void ZrPx_YuyvTo1555(ZR_PX_ROW_ARGS)
{
    PackedToRgb<0, 1>(ZR_PX_ROW_PASS, Write1555);
}
void ZrPx_YuyvTo565(ZR_PX_ROW_ARGS)
{
    PackedToRgb<0, 1>(ZR_PX_ROW_PASS, Write565);
}
void ZrPx_YuyvTo888(ZR_PX_ROW_ARGS)
{
    PackedToRgb<0, 1>(ZR_PX_ROW_PASS, Write888);
}
void ZrPx_YuyvTo8888(ZR_PX_ROW_ARGS)
{
    PackedToRgb<0, 1>(ZR_PX_ROW_PASS, Write8888);
}
