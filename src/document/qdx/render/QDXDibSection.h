#pragma once
// The renderer's off-screen surface: a 32-bit top-down DIB section in its own memory DC, pixels 0xAARRGGBB,
// premultiplied where they are composed with per-pixel alpha. Drawing-layer calls leave alpha 0 on what they
// touch, so a mask canvas filled with 0xFFFFFFFF tells painted pixels (alpha 0) from untouched ones.
#include <memory>

#include "KwGdiBlit.h"
#include "KwGdiTypes.h"

class CQDXBitmap;
class QDXRegion;
struct QDXFillDesc;
struct QDXGradientDesc;

// Thrown by QDXCreateDibSection; page drawing catches it.
constexpr int kQDXCanvasError = 1;
// Source over, constant alpha 255, per-pixel alpha.
constexpr DWORD kQDXBlendOpaque = 0x01FF0000u;

BLENDFUNCTION QDXBlendFunction(DWORD aBlendWord);
// 255 - t * 255 / 100 for a transparency percentage.
BYTE QDXTransparencyToAlpha(int aPercent);

class CQDXDibSection
{
public:
    explicit CQDXDibSection(HDC aDc);
    ~CQDXDibSection();
    CQDXDibSection(const CQDXDibSection&) = delete;
    CQDXDibSection& operator=(const CQDXDibSection&) = delete;

    bool QDXAttachDC(HDC aDc);
    // Throws kQDXCanvasError for a size outside 1..100000 each, more than 100000000 pixels, or no bitmap.
    bool QDXCreateDibSection(int aWidth, int aHeight);
    // rop 0 copies, 1 blends; clipped to both canvases.
    bool QDXBitBlt(int aX, int aY, int aWidth, int aHeight, CQDXDibSection* aSource, int aSrcX, int aSrcY, int aRop);
    bool QDXAlphaBlend(int aX, int aY, int aWidth, int aHeight, CQDXDibSection* aSource, int aSrcX, int aSrcY,
                       int aSrcWidth, int aSrcHeight, DWORD aBlendWord);
    bool QDXAlphaBlend(HDC aTarget, int aX, int aY, int aWidth, int aHeight, CQDXDibSection* aSource, int aSrcX,
                       int aSrcY, int aSrcWidth, int aSrcHeight, DWORD aBlendWord);
    // Red and blue in one multiplication (their products cannot meet), green in another.
    DWORD QDXPremultiply(DWORD aPixel, int aAlpha) const
    {
        const DWORD a = DWORD(aAlpha) & 0xFFu;
        DWORD rb = (aPixel & 0x00FF00FFu) * a;
        DWORD g = (aPixel & 0x0000FF00u) * a;
        if (m_bMmx == 0) {
            rb += (rb >> 8) & 0x00FF00FFu;
            g += (g >> 8) & 0x0000FF00u;
        }
        return a << 24 | ((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u);
    }
    void QDXFill(BYTE aRed, BYTE aGreen, BYTE aBlue, BYTE aAlpha);
    // Once per canvas.
    void QDXRecolor(COLORREF aColor);
    bool QDXApplyMaskAlpha(const CQDXDibSection& aMask, int aAlpha);
    bool QDXFillPath(const POINT* aPoints, const BYTE* aTypes, int aCount, HBRUSH aBrush, int aTransparency);
    bool QDXLightenPath(const POINT* aPoints, const BYTE* aTypes, int aCount, int aPercent);
    bool QDXLightenPathAt(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount, int aPercent);
    bool QDXRGBForAlphaBlend();
    // A 3 x 3 blur of the pixels the mask selects (alpha 0, green byte at most aSpan); blue 0 clears them.
    bool QDXGaussMix(const CQDXDibSection& aMask, unsigned aSpan);
    // Fades what is drawn towards its outline over aWidth pixels.
    bool QDXSoftEdge(int aWidth);
    // A halo of aWidth pixels around what is drawn, its grey falling towards the outer edge.
    bool QDXGlow(int aWidth, COLORREF aColor, int aTransparency);
    // Fills the path with a linear, radial, rectangular or outline gradient drawn as stepped lines, arcs, frames or
    // strokes on masks; with aMaskMode the painted pixels keep alpha 0. The result of the final blend when a stop
    // is not opaque, else false.
    bool QDXGradientFillPath(const POINT* aPoints, const BYTE* aTypes, int aCount, const QDXGradientDesc* aGradient,
                             bool aMaskMode);
    // The same inside a region (device units, the caller's); false only without one.
    bool QDXGradientFillRegion(HRGN aRegion, const QDXGradientDesc* aGradient);
    bool QDXGradientFill(const POINT* aPoints, const BYTE* aTypes, int aCount, const QDXFillDesc* aFill,
                         bool aMaskMode);
    // Outline (and fill) drawn on a mask, then blended with the transparency's constant alpha. Compound types:
    // 0 none (the offset form draws nothing), 1 single, 2 double, 3 thick-thin, 4 thin-thick, 5 triple, others
    // single. aLineEnds: the six bytes of the begin and end arrowheads, or null.
    bool QDXStrokePath(const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen, int aTransparency,
                       int aCompound, const BYTE* aLineEnds);
    bool QDXStrokePathAt(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen,
                         int aTransparency, int aCompound, const BYTE* aLineEnds);
    bool QDXStrokeAndFillPath(const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen, HBRUSH aBrush,
                              int aTransparency, int aCompound);
    bool QDXStrokeAndFillPathAt(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen,
                                HBRUSH aBrush, int aTransparency, int aCompound);
    // The path less the offset filled by the fill's kind; aGradientMask as for QDXGradientFillPath.
    bool QDXFillPathByFormat(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount, int aTransparency,
                             const QDXFillDesc* aFill, bool aGradientMask);
    // Every run of pixels with alpha not 0 joins the region.
    int QDXAlphaToRegion(QDXRegion& aRegion) const;
    // The region, taken over, as one drawing-layer region; an empty one leaves *aRegion as it was.
    bool QDXRegionToHrgn(QDXRegion aRegion, HRGN* aOut) const;

    HDC GetDC() const { return m_hDC; }
    DWORD* GetBits() const { return m_pBits; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    size_t GetPixelCount() const { return m_pBits != nullptr ? m_bmi.bmiHeader.biSizeImage / 4u : 0u; }
    bool HasPixels() const { return m_pBits != nullptr && m_nWidth > 0 && m_nHeight > 0; }
    bool GetMmxFlag() const { return m_bMmx != 0; }
    // Whether QDXRecolor has run since the mark was last cleared.
    bool IsRecolored() const { return m_bRecolored != 0; }
    void ClearRecolored() { m_bRecolored = 0; }
    // Both roundings of the premultiplication run in tests whatever the processor.
    void SetMmxFlagForTesting(bool aOn) { m_bMmx = aOn ? 1 : 0; }

private:
    void Release();
    // A mask of at least aWidth x aHeight kept for the next one, its top-left aWidth x aHeight filled with
    // 0xFFFFFFFF; its rows are its own width apart.
    CQDXDibSection& ScratchMask(int aWidth, int aHeight);
    // The canvas pixels a path can cover under the DC's world transform, with a margin of two, inside the canvas.
    RECT MaskBox(const POINT* aPoints, int aCount) const;
    // The scratch mask of aBox's size, the path filled on it with aBrush where the canvas would have it.
    CQDXDibSection& FillMask(const RECT& aBox, const POINT* aPoints, const BYTE* aTypes, int aCount, HBRUSH aBrush,
                             int aFillMode);
    // Whether aBrush paints a mask's pixels exactly as it would this canvas's: solid, copied, no mapping or clip.
    bool PaintsLikeMask(HBRUSH aBrush) const;
    // Pixels at their device places: MM_TEXT, zero origins, no clip region.
    bool PlainTarget() const;

    // Without points the region form: box and clip in device units.
    bool GradientFill(HRGN aClip, RECT aBox, const QDXGradientDesc* aGradient, bool aMaskMode, const POINT* aPoints,
                      const BYTE* aTypes, int aCount);
    bool StrokeMasked(const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen, HBRUSH aBrush, int aTransparency,
                      int aCompound, const BYTE* aLineEnds);
    bool FillPicture(const POINT* aPoints, const BYTE* aTypes, int aCount, const RECT& aBox, int aTransparency,
                     const CQDXBitmap* aPicture);

    HDC m_hDC = nullptr;
    DWORD* m_pBits = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hPrevBitmap = nullptr;
    BITMAPINFO m_bmi{};
    int m_nWidth = 0;
    int m_nHeight = 0;
    BYTE m_bMmx = 0;
    BYTE m_bRecolored = 0;
    std::unique_ptr<CQDXDibSection> m_pScratch;
};
