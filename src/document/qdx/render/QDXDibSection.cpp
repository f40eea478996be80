/*
 * Builds a 32-bit off-screen canvas on a memory DC and changes its pixels both through drawing
 * calls and directly through the bitmap's memory. A DC has to be attached and a bitmap created
 * before the pixel operations do any work; until then they return early. Path operations share one
 * pattern: compute the box the path can cover, paint the path on a reusable scratch mask, then
 * walk the box and change the canvas pixels whose mask alpha became 0. The two rescaled blend
 * forms, the premultiplying pass and the region conversion work on finished canvases. One
 * processor flag, read at construction, selects the rounding wherever colours are multiplied by
 * alpha.
 */
#include "render/QDXDibSection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwPlatformErrors.h"
#include "util/QDXCanvasRegion.h"
#include "util/QDXColorHsl.h"
#include "util/QDXCpuInfo.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// The side limit alone would still allow 10,000,000,000 pixels, so the pixel limit is what bounds
// memory: 100,000,000 pixels make 400,000,000 bytes, which fits the DWORD biSizeImage.
constexpr int kMaxSide = 100000;
constexpr long long kMaxPixels = 100000000;

struct Extents
{
    SIZE window;
    SIZE viewport;
    int mapMode;
};

// The window extents serve as divisors later, so a zero, also the one left by a failed query,
// becomes 1. Viewport extents are only multiplied and may stay 0.
Extents ExtentsOf(HDC aDc)
{
    Extents e{};
    GetWindowExtEx(aDc, &e.window);
    GetViewportExtEx(aDc, &e.viewport);
    e.mapMode = GetMapMode(aDc);
    if (e.window.cx == 0)
        e.window.cx = 1;
    if (e.window.cy == 0)
        e.window.cy = 1;
    return e;
}

// The order matters: setting the map mode resets the extents, and in isotropic mode the window
// extent has to be set before the viewport extent. Origins are not carried over.
void TakeMapping(HDC aDc, const Extents& aExtents)
{
    SetMapMode(aDc, aExtents.mapMode);
    SetWindowExtEx(aDc, aExtents.window.cx, aExtents.window.cy, nullptr);
    SetViewportExtEx(aDc, aExtents.viewport.cx, aExtents.viewport.cy, nullptr);
}

// Leaves the finished path in the DC for the FillPath that follows, which uses it up; a second
// fill needs another replay.
void ReplayPath(HDC aDc, const POINT* aPoints, const BYTE* aTypes, int aCount)
{
    BeginPath(aDc);
    PolyDraw(aDc, aPoints, aTypes, aCount);
    EndPath(aDc);
}

} // namespace

// Unpacks the word from its lowest byte up: operation, flags, constant alpha, alpha format.
// 0x01FF0000 gives 0, 0, 255, 1.
BLENDFUNCTION QDXBlendFunction(DWORD aBlendWord)
{
    return BLENDFUNCTION{BYTE(aBlendWord & 0xFF), BYTE((aBlendWord >> 8) & 0xFF), BYTE((aBlendWord >> 16) & 0xFF),
                         BYTE((aBlendWord >> 24) & 0xFF)};
}

// The division truncates before the subtraction, so 50 gives 255 - 127 = 128, while 0 gives 255
// and 100 gives 0. Expects 0 to 100, as the result is cut to a byte.
BYTE QDXTransparencyToAlpha(int aPercent)
{
    return BYTE(255 - aPercent * 255 / 100);
}

// Prepares the DC only; there are no pixels until QDXCreateDibSection. With a null aDc the canvas
// has no DC either, and QDXCreateDibSection then throws.
CQDXDibSection::CQDXDibSection(HDC aDc)
{
    m_bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_bmi.bmiHeader.biPlanes = 1;
    m_bmi.bmiHeader.biBitCount = 32;
    m_bmi.bmiHeader.biCompression = 0;
    QDXCpuDescription cpu;
    m_bMmx = (QDXDetectCpuFeatures(&cpu) & kQDXCpuMmx) != 0 ? 1 : 0;
    QDXAttachDC(aDc);
}

CQDXDibSection::~CQDXDibSection()
{
    m_pScratch.reset();
    // Drawing calls can be batched, so pending ones are finished before the bitmap they write to
    // is deleted.
    GdiFlush();
    if (m_hDC != nullptr) {
        // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back
        // first.
        SelectObject(m_hDC, m_hPrevBitmap);
        if (m_hBitmap != nullptr && !DeleteObject(m_hBitmap))
            QDXTrace("CQDXDibSection::~CQDXDibSection.Delete m_hBitmap error:%ul", unsigned(GetLastError()));
        if (!DeleteDC(m_hDC))
            QDXTrace("CQDXDibSection::~CQDXDibSection.Delete m_hDC error:%ul", unsigned(GetLastError()));
        m_hDC = nullptr;
        m_hBitmap = nullptr;
        m_hPrevBitmap = nullptr;
    }
    QDXTrace("CQDXDibSection::~CQDXDibSection");
}

// Width, height and the bitmap header keep their old values; m_pBits being null is what makes
// HasPixels false and GetPixelCount 0.
void CQDXDibSection::Release()
{
    if (m_hDC != nullptr) {
        if (m_hPrevBitmap != nullptr)
            SelectObject(m_hDC, m_hPrevBitmap);
        if (m_hBitmap != nullptr)
            DeleteObject(m_hBitmap);
        DeleteDC(m_hDC);
    }
    m_pScratch.reset();
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hPrevBitmap = nullptr;
    m_pBits = nullptr;
}

// A null aDc leaves the present canvas as it is. Otherwise the old bitmap and the scratch mask are
// dropped, and QDXCreateDibSection must run again before there are pixels.
bool CQDXDibSection::QDXAttachDC(HDC aDc)
{
    if (aDc == nullptr)
        return false;
    Release();
    m_hDC = CreateCompatibleDC(aDc);
    return m_hDC != nullptr;
}

bool CQDXDibSection::QDXCreateDibSection(int aWidth, int aHeight)
{
    m_nWidth = aWidth;
    m_nHeight = aHeight;
    QDXTrace("CQDXDibSection::QDXCreateDibSection.Width:%ld,Height:%ld.", long(aWidth), long(aHeight));
    // The product is taken in 64 bits because two sides that each pass the limit can overflow an
    // int.
    if (m_hDC == nullptr || aWidth <= 0 || aWidth > kMaxSide || aHeight <= 0 || aHeight > kMaxSide ||
        static_cast<long long>(aWidth) * aHeight > kMaxPixels) {
        QDXTrace("CQDXDibSection::QDXCreateDibSection.paramenters error");
        throw kQDXCanvasError;
    }
    // The DC is reused, so its mapping and modes survive a change of size; only the bitmap is
    // exchanged, deselected before it is deleted.
    if (m_hPrevBitmap != nullptr)
        SelectObject(m_hDC, m_hPrevBitmap);
    if (m_hBitmap != nullptr)
        DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_hPrevBitmap = nullptr;
    m_pBits = nullptr;
    BITMAPINFOHEADER& h = m_bmi.bmiHeader;
    h.biWidth = aWidth;
    // A negative height stores the top row first, so pixel (x, y) is m_pBits[y * width + x], as
    // the direct pixel loops assume.
    h.biHeight = -aHeight;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = 0;
    // GetPixelCount is derived from this value, so it must match the real size of the bitmap.
    h.biSizeImage = DWORD(aWidth) * DWORD(aHeight) * 4u;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    void* bits = nullptr;
    m_hBitmap = CreateDIBSection(m_hDC, &m_bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_hBitmap == nullptr || bits == nullptr) {
        QDXTrace("CQDXDibSection::QDXCreateDibSection.CreateDIBSection error");
        if (m_hBitmap != nullptr)
            DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
        throw kQDXCanvasError;
    }
    // The memory belongs to the bitmap: the pointer dies with m_hBitmap and is never freed by
    // itself.
    m_pBits = static_cast<DWORD*>(bits);
    m_hPrevBitmap = SelectObject(m_hDC, m_hBitmap);
    QDXTrace("CQDXDibSection::QDXCreateDibSection.Width:%ld,Height:%ld.end", long(aWidth), long(aHeight));
    return true;
}

// Returns false only for a missing source, a canvas without pixels or an unknown rop; an area that
// clips to nothing counts as success.
bool CQDXDibSection::QDXBitBlt(int aX, int aY, int aWidth, int aHeight, CQDXDibSection* aSource, int aSrcX, int aSrcY,
                               int aRop)
{
    QDXTrace("CQDXDibSection::QDXBitBlt.(x,y,w,h,fromX,fromY):%ld,%ld,%ld,%ld,%ld,%ld,dwRop:%ld", long(aX), long(aY),
             long(aWidth), long(aHeight), long(aSrcX), long(aSrcY), long(aRop));
    if (aSource == nullptr || !HasPixels() || !aSource->HasPixels() || (aRop != 0 && aRop != 1))
        return false;
    // Two equal canvases copied whole need no clipping and go over as one block.
    if (aRop == 0 && aX == 0 && aY == 0 && aSrcX == 0 && aSrcY == 0 && aWidth == m_nWidth && aHeight == m_nHeight &&
        aSource->m_nWidth == m_nWidth && aSource->m_nHeight == m_nHeight) {
        std::memmove(m_pBits, aSource->m_pBits, size_t(m_nWidth) * size_t(m_nHeight) * 4u);
        return true;
    }
    // 64-bit so that clipping far-off origins cannot overflow.
    long long x = aX, y = aY, w = aWidth, h = aHeight, sx = aSrcX, sy = aSrcY;
    // A negative origin is moved to 0, the other origin moves along and the length shrinks by the
    // same amount. With aX = -5, aSrcX = 0 and aWidth = 20, the result is x = 0, sx = 5, w = 15.
    auto clip = [](long long& aFirst, long long& aOther, long long& aLength) {
        if (aFirst < 0) {
            aLength += aFirst;
            aOther -= aFirst;
            aFirst = 0;
        }
    };
    // Clipping only ever raises the other origin, so after the target pass and the source pass
    // neither origin is negative.
    clip(x, sx, w);
    clip(y, sy, h);
    clip(sx, x, w);
    clip(sy, y, h);
    if (x >= m_nWidth || y >= m_nHeight || sx >= aSource->m_nWidth || sy >= aSource->m_nHeight)
        return true;
    w = std::min({w, m_nWidth - x, aSource->m_nWidth - sx});
    h = std::min({h, m_nHeight - y, aSource->m_nHeight - sy});
    if (w <= 0 || h <= 0)
        return true;
    if (aRop == 1) {
        // The blend goes through both DCs, so their mapping and clipping apply and the source must
        // be premultiplied; the plain copy below writes pixels directly and ignores DC state.
        AlphaBlend(m_hDC, int(x), int(y), int(w), int(h), aSource->m_hDC, int(sx), int(sy), int(w), int(h),
                   QDXBlendFunction(kQDXBlendOpaque));
    } else {
        // Rows may overlap when a canvas copies onto itself.
        for (long long r = 0; r < h; ++r)
            std::memmove(m_pBits + (y + r) * m_nWidth + x, aSource->m_pBits + (sy + r) * aSource->m_nWidth + sx,
                         size_t(w) * 4u);
    }
    QDXTrace("CQDXDibSection::QDXBitBlt.end");
    return true;
}

bool CQDXDibSection::QDXAlphaBlend(int aX, int aY, int aWidth, int aHeight, CQDXDibSection* aSource, int aSrcX,
                                   int aSrcY, int aSrcWidth, int aSrcHeight, DWORD aBlendWord)
{
    QDXTrace("CQDXDibSection::QDXAlphaBlend");
    if (aSource == nullptr || !HasPixels() || !aSource->HasPixels())
        return false;
    return QDXAlphaBlend(m_hDC, aX, aY, aWidth, aHeight, aSource, aSrcX, aSrcY, aSrcWidth, aSrcHeight, aBlendWord);
}

// Blends directly when the sizes nearly match or the areas are large, otherwise through a filtered
// copy. A temporary canvas that cannot be created, for instance because a side scales to 0, makes
// kQDXCanvasError leave this method.
bool CQDXDibSection::QDXAlphaBlend(HDC aTarget, int aX, int aY, int aWidth, int aHeight, CQDXDibSection* aSource,
                                   int aSrcX, int aSrcY, int aSrcWidth, int aSrcHeight, DWORD aBlendWord)
{
    if (aTarget == nullptr || aSource == nullptr || !aSource->HasPixels())
        return false;
    const bool ontoThis = aTarget == m_hDC;
    const BLENDFUNCTION blend = QDXBlendFunction(aBlendWord);
    auto direct = [&](HDC aSrcDc, int aSx, int aSy, int aSw, int aSh) {
        BOOL ok = AlphaBlend(aTarget, aX, aY, aWidth, aHeight, aSrcDc, aSx, aSy, aSw, aSh, blend);
        if (!ok && ontoThis)
            QDXTrace("CQDXDibSection::QDXAlphaBlend.error:0x%08lx", static_cast<unsigned long>(GetLastError()));
        return ok != 0;
    };
    // A difference of up to two units on each axis is not worth filtering: 100 to 102 blends
    // directly, 100 to 103 does not.
    if (std::abs(aSrcWidth - aWidth) <= 2 && std::abs(aSrcHeight - aHeight) <= 2)
        return direct(aSource->m_hDC, aSrcX, aSrcY, aSrcWidth, aSrcHeight);

    const Extents source = ExtentsOf(aSource->m_hDC);
    const Extents target = ExtentsOf(aTarget);
    // Only the horizontal extents are used, for heights as well, so the mapping has to scale both
    // axes alike.
    const long long vpS = source.viewport.cx, winS = source.window.cx;
    const long long vpT = target.viewport.cx, winT = target.window.cx;
    if (!ontoThis) {
        // Large rescalings go straight to the blend; the two-pass filter pays off only on small ones.
        const long long srcArea = (aSrcWidth * vpS / winS) * vpS * aSrcHeight / winS;
        const long long dstArea = (aWidth * vpT / winT) * vpT * aHeight / winT;
        if (srcArea > 250000 && dstArea > 250000)
            return direct(aSource->m_hDC, aSrcX, aSrcY, aSrcWidth, aSrcHeight);
    }

    // Colour and alpha scaled apart by the halftone filter, then joined again.
    CQDXDibSection copy(aTarget);
    copy.QDXCreateDibSection(int(aSrcWidth * vpS / winS), int(aSrcHeight * vpS / winS));
    TakeMapping(copy.m_hDC, source);
    // The source rectangle is first isolated in a copy, because the alpha pass below overwrites
    // the pixels it scales. The source canvas stays untouched.
    AlphaBlend(copy.m_hDC, 0, 0, aSrcWidth, aSrcHeight, aSource->m_hDC, aSrcX, aSrcY, aSrcWidth, aSrcHeight,
               QDXBlendFunction(kQDXBlendOpaque));
    const int dw = QDXSaturateInt(double(aWidth) * double(vpT) / double(winT) + 0.99);
    const int dh = QDXSaturateInt(double(aHeight) * double(vpT) / double(winT) + 0.99);
    CQDXDibSection colour(aTarget);
    CQDXDibSection alpha(aTarget);
    colour.QDXCreateDibSection(dw, dh);
    alpha.QDXCreateDibSection(dw, dh);
    for (CQDXDibSection* canvas : {&colour, &alpha}) {
        TakeMapping(canvas->m_hDC, target);
        // StretchBlt takes its filter from the destination DC, so the mode is set on both targets.
        SetStretchBltMode(canvas->m_hDC, HALFTONE);
    }
    StretchBlt(colour.m_hDC, 0, 0, aWidth, aHeight, copy.m_hDC, 0, 0, aSrcWidth, aSrcHeight, SRCCOPY);
    const size_t copyCount = copy.GetPixelCount();
    // Moves alpha into the blue byte so that the next stretch filters it like a colour: 0x80402010
    // becomes 0x00000080. This destroys the copy's colours, so the colour stretch has to come
    // first.
    for (size_t i = 0; i < copyCount; ++i)
        copy.m_pBits[i] >>= 24;
    StretchBlt(alpha.m_hDC, 0, 0, aWidth, aHeight, copy.m_hDC, 0, 0, aSrcWidth, aSrcHeight, SRCCOPY);
    const size_t count = colour.GetPixelCount();
    // Colour and alpha went through the same filter, so the colours remain premultiplied by the
    // alpha joined to them here.
    for (size_t i = 0; i < count; ++i)
        colour.m_pBits[i] = (colour.m_pBits[i] & 0x00FFFFFFu) | (alpha.m_pBits[i] << 24);
    BOOL ok = AlphaBlend(aTarget, aX, aY, aWidth, aHeight, colour.m_hDC, 0, 0, aWidth, aHeight, blend);
    if (!ok && ontoThis)
        QDXTrace("CQDXDibSection::QDXAlphaBlend.error:0x%08lx", static_cast<unsigned long>(GetLastError()));
    return ok != 0;
}

// The colour is stored as given, without premultiplying; for a translucent fill the caller passes
// premultiplied values or runs QDXRGBForAlphaBlend afterwards.
void CQDXDibSection::QDXFill(BYTE aRed, BYTE aGreen, BYTE aBlue, BYTE aAlpha)
{
    if (m_pBits == nullptr)
        return;
    const DWORD word = DWORD(aAlpha) << 24 | DWORD(aRed) << 16 | DWORD(aGreen) << 8 | aBlue;
    const size_t count = GetPixelCount();
    // Four equal bytes, such as the 0xFFFFFFFF of a mask, can be set bytewise.
    if (aRed == aAlpha && aGreen == aAlpha && aBlue == aAlpha) {
        std::memset(m_pBits, aAlpha, count * 4u);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        m_pBits[i] = word;
}

// Alpha stays and the colour is stored unmultiplied. Further calls do nothing, even with another
// colour, until ClearRecolored.
void CQDXDibSection::QDXRecolor(COLORREF aColor)
{
    if (m_pBits == nullptr || m_bRecolored != 0)
        return;
    m_bRecolored = 1;
    // A COLORREF has red in its lowest byte and a pixel has blue there, so the channels are
    // reordered: RGB(0x11, 0x22, 0x33) becomes 0x112233.
    const DWORD colour = DWORD(GetRValue(aColor)) << 16 | DWORD(GetGValue(aColor)) << 8 | GetBValue(aColor);
    const size_t count = GetPixelCount();
    for (size_t i = 0; i < count; ++i)
        if ((m_pBits[i] & 0xFF000000u) != 0)
            m_pBits[i] = (m_pBits[i] & 0xFF000000u) | colour;
}

// Gives aAlpha to the pixels the mask marks as painted and leaves the rest. Their previous alpha
// is ignored, so their colours must not be premultiplied yet. Both canvases need the same size.
bool CQDXDibSection::QDXApplyMaskAlpha(const CQDXDibSection& aMask, int aAlpha)
{
    if (aMask.m_nWidth != m_nWidth || aMask.m_nHeight != m_nHeight || m_pBits == nullptr || aMask.m_pBits == nullptr)
        return false;
    const size_t count = GetPixelCount();
    for (size_t i = 0; i < count; ++i) {
        if ((aMask.m_pBits[i] & 0xFF000000u) != 0)
            continue;
        // 255 is handled apart because both roundings turn 255 * 255 into 254, which would darken
        // opaque colours. With alpha 128, 0x00FF8040 becomes 0x807F4020.
        m_pBits[i] = aAlpha == 255 ? (m_pBits[i] | 0xFF000000u) : QDXPremultiply(m_pBits[i], aAlpha);
    }
    return true;
}

// The result is in device pixels with right and bottom exclusive; it is empty for a path that lies
// off the canvas or has no points.
RECT CQDXDibSection::MaskBox(const POINT* aPoints, int aCount) const
{
    if (aPoints == nullptr || aCount <= 0)
        return RECT{0, 0, 0, 0};
    XFORM world{1, 0, 0, 1, 0, 0};
    GetWorldTransform(m_hDC, &world);
    double left = aPoints[0].x, top = aPoints[0].y, right = left, bottom = top;
    for (int i = 1; i < aCount; ++i) {
        left = std::min(left, double(aPoints[i].x)), right = std::max(right, double(aPoints[i].x));
        top = std::min(top, double(aPoints[i].y)), bottom = std::max(bottom, double(aPoints[i].y));
    }
    // A curve stays inside its control points' box; the corners go through the world transform.
    double deviceLeft = 1e300, deviceTop = 1e300, deviceRight = -1e300, deviceBottom = -1e300;
    // Under rotation any corner can become an extreme, so all four are transformed. A quarter turn
    // with eM12 = 1 and eM21 = -1 takes a 10 x 4 box at the origin to x from -4 to 0 and y from 0
    // to 10.
    for (double x : {left, right})
        for (double y : {top, bottom}) {
            const double dx = x * world.eM11 + y * world.eM21 + world.eDx;
            const double dy = x * world.eM12 + y * world.eM22 + world.eDy;
            deviceLeft = std::min(deviceLeft, dx), deviceRight = std::max(deviceRight, dx);
            deviceTop = std::min(deviceTop, dy), deviceBottom = std::max(deviceBottom, dy);
        }
    // Clamps while the value is still a double, so far-off coordinates cannot overflow the int.
    auto clamp = [](double aValue, int aHigh) { return int(std::clamp(aValue, 0.0, double(aHigh))); };
    return RECT{clamp(std::floor(deviceLeft) - 2, m_nWidth), clamp(std::floor(deviceTop) - 2, m_nHeight),
                clamp(std::ceil(deviceRight) + 2, m_nWidth), clamp(std::ceil(deviceBottom) + 2, m_nHeight)};
}

// The mask is overwritten by the next call and may be replaced by a larger one, so the reference
// is good only until then. Pixels outside the requested corner can hold older paint.
CQDXDibSection& CQDXDibSection::ScratchMask(int aWidth, int aHeight)
{
    if (m_pScratch == nullptr || m_pScratch->m_nWidth < aWidth || m_pScratch->m_nHeight < aHeight) {
        // Each side keeps its maximum, so alternating shapes do not reallocate each time: 200 x 50
        // followed by 100 x 80 gives 200 x 80.
        const int width = m_pScratch != nullptr ? std::max(m_pScratch->m_nWidth, aWidth) : aWidth;
        const int height = m_pScratch != nullptr ? std::max(m_pScratch->m_nHeight, aHeight) : aHeight;
        m_pScratch.reset();
        // Built in a local first: if creating the bitmap throws, m_pScratch stays null instead of
        // holding a canvas without pixels.
        auto scratch = std::make_unique<CQDXDibSection>(m_hDC);
        scratch->QDXCreateDibSection(width, height);
        // World transforms, which FillMask sets, work only in the advanced graphics mode.
        SetGraphicsMode(scratch->m_hDC, GM_ADVANCED);
        m_pScratch = std::move(scratch);
    }
    CQDXDibSection& mask = *m_pScratch;
    for (int y = 0; y < aHeight; ++y)
        std::memset(mask.m_pBits + size_t(y) * size_t(mask.m_nWidth), 0xFF, size_t(aWidth) * 4u);
    return mask;
}

CQDXDibSection& CQDXDibSection::FillMask(const RECT& aBox, const POINT* aPoints, const BYTE* aTypes, int aCount,
                                         HBRUSH aBrush, int aFillMode)
{
    CQDXDibSection& mask = ScratchMask(aBox.right - aBox.left, aBox.bottom - aBox.top);
    SetPolyFillMode(mask.m_hDC, aFillMode);
    XFORM world{1, 0, 0, 1, 0, 0};
    GetWorldTransform(m_hDC, &world);
    // The translation applies after the matrix, in device pixels, so subtracting the box corner
    // puts canvas pixel (left, top) at mask pixel (0, 0). With eDx = 10 and left = 40 it becomes
    // -30.
    world.eDx -= float(aBox.left);
    world.eDy -= float(aBox.top);
    SetWorldTransform(mask.m_hDC, &world);
    HGDIOBJ old = SelectObject(mask.m_hDC, aBrush);
    ReplayPath(mask.m_hDC, aPoints, aTypes, aCount);
    FillPath(mask.m_hDC);
    // Deselecting the brush lets the caller delete it as soon as this returns.
    SelectObject(mask.m_hDC, old);
    return mask;
}

// The DC_BRUSH is ruled out because its colour comes from the DC it is selected into, and other
// raster operations because they mix with what lies beneath, which on the mask is white.
bool CQDXDibSection::PaintsLikeMask(HBRUSH aBrush) const
{
    LOGBRUSH brush{};
    return aBrush != GetStockObject(DC_BRUSH) && GetObject(aBrush, sizeof(brush), &brush) == int(sizeof(brush)) &&
           brush.lbStyle == BS_SOLID && GetROP2(m_hDC) == R2_COPYPEN && PlainTarget();
}

bool CQDXDibSection::PlainTarget() const
{
    POINT viewport{}, window{};
    if (m_pBits == nullptr || GetMapMode(m_hDC) != MM_TEXT || !GetViewportOrgEx(m_hDC, &viewport) || viewport.x != 0 ||
        viewport.y != 0 || !GetWindowOrgEx(m_hDC, &window) || window.x != 0 || window.y != 0)
        return false;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 only when no clip region is set; an error gives -1 and counts as
    // clipped, which merely selects the slower way of painting.
    const bool unclipped = clip != nullptr && GetClipRgn(m_hDC, clip) == 0;
    if (clip != nullptr)
        DeleteObject(clip);
    return unclipped;
}

bool CQDXDibSection::QDXFillPath(const POINT* aPoints, const BYTE* aTypes, int aCount, HBRUSH aBrush, int aTransparency)
{
    if (m_hDC == nullptr || m_hBitmap == nullptr || aBrush == nullptr)
        return false;
    // A solid brush on a plain canvas is painted once, on the mask, and copied with its alpha; anything else
    // paints the canvas and takes its alpha from a mask.
    const bool direct = aTransparency != 100 && m_pBits != nullptr && PaintsLikeMask(aBrush);
    if (!direct) {
        HGDIOBJ old = SelectObject(m_hDC, aBrush);
        ReplayPath(m_hDC, aPoints, aTypes, aCount);
        FillPath(m_hDC);
        SelectObject(m_hDC, old);
    }
    // At 100 the path has been painted on the canvas and its alpha is left alone, which is how a
    // canvas is itself painted as a mask.
    if (aTransparency == 100)
        return true;
    const RECT box = MaskBox(aPoints, aCount);
    if (box.right <= box.left || box.bottom <= box.top)
        return true;
    // In the direct case the mask's colours are copied, so it needs the real brush and the
    // canvas's fill mode. In the other case only its alpha is read and the brush colour does not
    // matter.
    const CQDXDibSection& mask =
        direct ? FillMask(box, aPoints, aTypes, aCount, aBrush, GetPolyFillMode(m_hDC))
               : FillMask(box, aPoints, aTypes, aCount, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)), ALTERNATE);
    const int alpha = QDXTransparencyToAlpha(aTransparency);
    const int boxWidth = box.right - box.left;
    for (int y = box.top; y < box.bottom; ++y) {
        // The mask may be wider than the box, so its rows advance by its own width while the
        // canvas row starts at the box's left edge.
        const DWORD* m = mask.m_pBits + size_t(y - box.top) * size_t(mask.m_nWidth);
        DWORD* row = m_pBits + size_t(y) * size_t(m_nWidth) + size_t(box.left);
        for (int x = 0; x < boxWidth; ++x) {
            if ((m[x] & 0xFF000000u) != 0)
                continue;
            const DWORD pixel = direct ? m[x] : row[x];
            row[x] = alpha == 255 ? (pixel | 0xFF000000u) : QDXPremultiply(pixel, alpha);
        }
    }
    return true;
}

// Adjusts the colour of the pixels under the path and keeps their alpha. Translucent pixels are
// divided by their alpha first and multiplied again afterwards, so they must be premultiplied.
bool CQDXDibSection::QDXLightenPath(const POINT* aPoints, const BYTE* aTypes, int aCount, int aPercent)
{
    if (!HasPixels())
        return false;
    const RECT box = MaskBox(aPoints, aCount);
    if (box.right <= box.left || box.bottom <= box.top)
        return true;
    HBRUSH brush = CreateSolidBrush(0x010101);
    const CQDXDibSection& mask = FillMask(box, aPoints, aTypes, aCount, brush, ALTERNATE);
    DeleteObject(brush);
    const int boxWidth = box.right - box.left;
    // A filled area is mostly one colour: the last pixel's result is kept.
    DWORD lastIn = 0, lastOut = 0;
    // 0 is a possible pixel value, so a separate flag says whether lastIn holds anything yet.
    bool last = false;
    for (int y = box.top; y < box.bottom; ++y) {
        const DWORD* m = mask.m_pBits + size_t(y - box.top) * size_t(mask.m_nWidth);
        DWORD* row = m_pBits + size_t(y) * size_t(m_nWidth) + size_t(box.left);
        for (int x = 0; x < boxWidth; ++x) {
            if ((m[x] & 0xFF000000u) != 0)
                continue;
            const DWORD pixel = row[x];
            if (last && pixel == lastIn) {
                row[x] = lastOut;
                continue;
            }
            const DWORD a = pixel >> 24;
            DWORD r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            // Alpha 0 would divide by zero and 255 changes nothing, so both skip the conversion. A
            // premultiplied channel is at most a, which keeps the quotient within a byte: 64 at
            // alpha 128 gives 127.
            if (a > 0 && a < 255) {
                r = (r * 255 / a) & 0xFF;
                g = (g * 255 / a) & 0xFF;
                b = (b * 255 / a) & 0xFF;
            }
            // The percentage counts from 100: 120 passes 20, 70 passes -30.
            const DWORD adjusted = QDXAdjustColorHsl(RGB(r, g, b), 0, aPercent - 100);
            r = GetRValue(adjusted);
            g = GetGValue(adjusted);
            b = GetBValue(adjusted);
            if (a > 0 && a < 255) {
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            row[x] = a << 24 | r << 16 | g << 8 | b;
            lastIn = pixel, lastOut = row[x], last = true;
        }
    }
    return true;
}

bool CQDXDibSection::QDXLightenPathAt(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount,
                                      int aPercent)
{
    if (aPercent == 100)
        return true;
    // A count of 0 or less cannot form the point copy; QDXLightenPath finds an empty box for it
    // and changes nothing.
    if (aCount <= 0)
        return QDXLightenPath(aPoints, aTypes, aCount, aPercent);
    // Works on a copy, so the caller's points keep their place.
    std::vector<POINT> moved(aPoints, aPoints + aCount);
    for (POINT& p : moved) {
        p.x -= aDx;
        p.y -= aDy;
    }
    return QDXLightenPath(moved.data(), aTypes, aCount, aPercent);
}

// Turns straight colours into premultiplied ones, so it may run only once on the same content:
// 0x80FF0000 becomes 0x807F0000, and a second run would make it 0x803F0000.
bool CQDXDibSection::QDXRGBForAlphaBlend()
{
    QDXTrace("CQDXDibSection::QDXRGBForAlphaBlend.Width:%ld,Height:%ld.", long(m_nWidth), long(m_nHeight));
    if (!HasPixels())
        return false;
    const size_t count = GetPixelCount();
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at once, each channel a 16-bit product: the same roundings as QDXPremultiply.
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i opaque = _mm_set1_epi32(255);
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_pBits + i));
        const __m128i alpha = _mm_srli_epi32(pixels, 24);
        // Puts alpha into both 16-bit halves of each pixel; the unpacking below doubles that, so
        // all four channels of a pixel meet the same factor.
        const __m128i pair = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i c = h == 0 ? _mm_unpacklo_epi8(pixels, zero) : _mm_unpackhi_epi8(pixels, zero);
            const __m128i a = h == 0 ? _mm_unpacklo_epi32(pair, pair) : _mm_unpackhi_epi32(pair, pair);
            // The largest product, 255 * 255 = 65025, fits 16 unsigned bits, and the correction
            // below raises it to at most 65279, so nothing is lost.
            __m128i v = _mm_mullo_epi16(c, a);
            if (m_bMmx == 0)
                v = _mm_add_epi16(v, _mm_srli_epi16(v, 8));
            half[h] = _mm_srli_epi16(v, 8);
        }
        // The alpha channel was multiplied by itself along with the colours, so it is masked off
        // and the original alpha put back.
        const __m128i colour = _mm_and_si128(_mm_packus_epi16(half[0], half[1]), colourMask);
        const __m128i done = _mm_or_si128(colour, _mm_slli_epi32(alpha, 24));
        // Opaque pixels are taken over unchanged, like the a < 255 test in the loop below;
        // multiplying would reduce 255 to 254.
        const __m128i keep = _mm_cmpeq_epi32(alpha, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m_pBits + i),
                         _mm_or_si128(_mm_and_si128(keep, pixels), _mm_andnot_si128(keep, done)));
    }
#endif
    // Handles the last one to three pixels, or the whole canvas where SSE2 is not compiled in.
    for (; i < count; ++i) {
        const DWORD a = m_pBits[i] >> 24;
        if (a < 255)
            m_pBits[i] = QDXPremultiply(m_pBits[i], int(a));
    }
    return true;
}

// Adds to what aRegion already holds and returns 1 in every case, so the result does not tell
// whether pixels were found.
int CQDXDibSection::QDXAlphaToRegion(QDXRegion& aRegion) const
{
    if (!HasPixels())
        return 1;
    // Region coordinates are 16-bit: pixels beyond them are left out.
    const int width = std::min(m_nWidth, 32767);
    const int height = std::min(m_nHeight, 32767);
    // The runs are found in row order, so the banded region is built in one pass instead of a union per run,
    // which costs the whole region each time (minutes for a canvas of text).
    std::vector<QDXRegionRect> runs;
    for (int y = 0; y < height; ++y) {
        const DWORD* row = m_pBits + size_t(y) * size_t(m_nWidth);
        int x = 0;
        while (x < width) {
            // Comparing with 0x01000000 tests for alpha 0 without a shift. Alphas 0, 9, 9, 0, 5
            // give the runs 1 to 3 and 4 to 5, right end exclusive.
            while (x < width && row[x] < 0x01000000u)
                ++x;
            if (x == width)
                break;
            const int start = x;
            while (x < width && row[x] >= 0x01000000u)
                ++x;
            runs.push_back(QDXRegionRect{start, y, x, y + 1});
        }
    }
    if (runs.empty())
        return 1;
    QDXRegion rows;
    rows.SetFromRows(runs);
    aRegion.Union(rows);
    return 1;
}

// Returns true in every case, so a caller sees a new region only by *aOut changing; setting it to
// null beforehand makes that visible.
bool CQDXDibSection::QDXRegionToHrgn(QDXRegion aRegion, HRGN* aOut) const
{
    std::vector<QDXRegionRect> boxes;
    QDXRectListOffsetSweep(aRegion, boxes, true, true);
    if (boxes.empty())
        return true;
    // One region from all the boxes at once: OR-ing them in one by one costs the region each time.
    std::vector<BYTE> block(sizeof(RGNDATAHEADER) + boxes.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = DWORD(boxes.size());
    data->rdh.nRgnSize = DWORD(boxes.size() * sizeof(RECT));
    const QDXRegionRect bounds = aRegion.GetBounds();
    data->rdh.rcBound = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    auto* rects = reinterpret_cast<RECT*>(data->Buffer);
    for (size_t i = 0; i < boxes.size(); ++i)
        rects[i] = RECT{boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom};
    HRGN region = ExtCreateRegion(nullptr, DWORD(block.size()), data);
    // The new region belongs to the caller, who deletes it with DeleteObject.
    if (region != nullptr)
        *aOut = region;
    return true;
}
