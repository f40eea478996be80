#include "ZrPxResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPxFilterKernel.h"
#include "ZrPxRuleStage.h"

namespace {

// Reverses each row: the resampling stages only step forwards, so a mirrored axis is resampled left to right and
// then turned round, which makes it the exact mirror image of the unmirrored result.
template <int32_t Bytes>
void MirrorRow(uint8_t* aOut, int32_t, const uint8_t* const* aIn, int32_t aCount, int32_t)
{
    const uint8_t* in = aIn[0];
    for (int32_t i = 0; i < aCount; ++i) {
        std::memcpy(aOut + int64_t{i} * Bytes, in + int64_t{aCount - 1 - i} * Bytes, Bytes);
    }
}

constexpr ZrPxStageRule kMirrorBytes{&MirrorRow<1>, nullptr, 0, 1, 1, -1, -1, 1};
constexpr ZrPxStageRule kMirrorPixels{&MirrorRow<4>, nullptr, 0, 1, 1, -1, -1, 4};

class CMirrorStage final : public ZrPxRuleStage
{
public:
    explicit CMirrorStage(const ZrPxStageRule& aRule) : ZrPxRuleStage(aRule, ZR_PX_STAGE_FORM_PLAIN) {}
};

bool Supported(int32_t aFormat)
{
    switch (aFormat) {
    case ZR_PIXMAP_XRGB8888:
    case ZR_PIXMAP_Y8:
    case ZR_PIXMAP_YUV444:
    case ZR_PIXMAP_YUV422:
    case ZR_PIXMAP_YUV420:
    case ZR_PIXMAP_YUV411:
    case ZR_PIXMAP_YUV410:
        return true;
    default:
        return false;
    }
}

// The chroma siting: chroma sample positions relative to the luma grid divided by the subsampling.
double ChromaOffsetX(int32_t aFormat)
{
    switch (aFormat) {
    case ZR_PIXMAP_YUV422:
    case ZR_PIXMAP_YUV420:
        return 0.25;
    case ZR_PIXMAP_YUV411:
        return 0.375;
    default:
        return 0.0;
    }
}

// One axis in destination pixels after mirroring and clipping.
struct Axis
{
    float dst1, dst2; // destination edges, dst1 < dst2
    float src1; // source position of dst1
    float scale; // source pixels per destination pixel; negative when mirrored
};

// Steps 3 to 5 of the geometry for one axis: false for an empty or non-finite rectangle, or one that misses the
// destination.
bool ReadAxis(float aDst1, float aDst2, float aSrc1, float aSrc2, int32_t aSize, Axis& aAxis)
{
    if (!std::isfinite(aDst1) || !std::isfinite(aDst2) || !std::isfinite(aSrc1) || !std::isfinite(aSrc2)) {
        return false;
    }
    if (aDst1 > aDst2) {
        std::swap(aDst1, aDst2);
        std::swap(aSrc1, aSrc2);
    }
    aAxis.scale = (aSrc2 - aSrc1) / (aDst2 - aDst1);
    if (!std::isfinite(aAxis.scale) || aAxis.scale == 0.0f) {
        return false;
    }
    if (aDst1 < 0.0f) {
        aSrc1 += -aDst1 * aAxis.scale;
        aDst1 = 0.0f;
    }
    if (aDst2 > static_cast<float>(aSize)) {
        aDst2 = static_cast<float>(aSize);
    }
    aAxis.dst1 = aDst1;
    aAxis.dst2 = aDst2;
    aAxis.src1 = aSrc1;
    return aDst1 < aDst2 && std::isfinite(aSrc1);
}

// The pixels whose centres lie from aV1 to below aV2.
void PixelSpan(double aV1, double aV2, int32_t& aP1, int32_t& aP2)
{
    aP1 = static_cast<int32_t>(std::ceil(aV1 - 0.5));
    aP2 = static_cast<int32_t>(std::ceil(aV2 - 0.5));
}

// The source position of the centre of output pixel aP1 (edge aDst1 maps to aSrc1).
float Start(int32_t aP1, double aDst1, double aSrc1, float aScale)
{
    return static_cast<float>((aP1 + 0.5 - aDst1) * aScale + aSrc1);
}

struct Filters
{
    int32_t horz, vert, unwidened;
    float sharpness;
};

// The kind parameters the graph builder takes for a mode.
void KindParams(int32_t aMode, const Filters& aF, float& aA, float& aB)
{
    aA = aB = 0.0f;
    if (aMode == ZR_PX_FILTER_LINEAR) {
        aA = aF.unwidened ? 1.0f : 0.0f;
    } else if (aMode == ZR_PX_FILTER_CUBIC) {
        aA = aF.sharpness;
        aB = aF.unwidened ? 1.0f : 0.0f;
    }
}

// Source plane, horizontal, vertical (and the mirror of a mirrored row) on aBuilder. A mirrored axis runs forwards
// from the position of the last output.
void PushChain(ZrPxGraphBuilder& aBuilder, int32_t aSrcWidth, int32_t aSrcHeight, ZrPxCode aCode, int32_t aBytes,
               const int32_t* aRect, float aXStart, float aYStart, float aScaleX, float aScaleY, const Filters& aF)
{
    const int32_t w = aRect[2] - aRect[0], h = aRect[3] - aRect[1];
    aBuilder.PushPlaneSource(0, aSrcWidth, aSrcHeight, aCode, aSrcWidth * aBytes);
    float a = 0.0f, b = 0.0f;
    KindParams(aF.horz, aF, a, b);
    if (aScaleX < 0.0f) {
        aBuilder.ResampleH(aXStart + static_cast<float>(w - 1) * aScaleX, -aScaleX, w, aF.horz, a, b);
    } else {
        aBuilder.ResampleH(aXStart, aScaleX, w, aF.horz, a, b);
    }
    KindParams(aF.vert, aF, a, b);
    if (aScaleY < 0.0f) {
        aBuilder.ResampleV(aYStart + static_cast<float>(h - 1) * aScaleY, -aScaleY, h, aF.vert, a, b);
    } else {
        aBuilder.ResampleV(aYStart, aScaleY, h, aF.vert, a, b);
    }
    if (aScaleX < 0.0f) {
        aBuilder.Unary(ZrPxNode_New<CMirrorStage>(aBytes == 4 ? kMirrorPixels : kMirrorBytes));
    }
}

bool Build(ZrPxResampler& aR, const float* aDstRect, const float* aSrcRect)
{
    Axis x{}, y{};
    if (!ReadAxis(aDstRect[0], aDstRect[2], aSrcRect[0], aSrcRect[2], aR.dstWidth, x) ||
        !ReadAxis(aDstRect[1], aDstRect[3], aSrcRect[1], aSrcRect[3], aR.dstHeight, y)) {
        return false;
    }
    aR.scaleX = x.scale;
    aR.scaleY = y.scale;
    aR.mirrorX = x.scale < 0.0f;
    aR.mirrorY = y.scale < 0.0f;
    int32_t* const m = aR.mainRect;
    PixelSpan(x.dst1, x.dst2, m[0], m[2]);
    PixelSpan(y.dst1, y.dst2, m[1], m[3]);
    if (m[0] >= m[2] || m[1] >= m[3]) {
        return false;
    }
    aR.xStart = Start(m[0], x.dst1, x.src1, x.scale);
    aR.yStart = Start(m[1], y.dst1, y.src1, y.scale);
    const Filters filters{aR.horzMode, aR.vertMode, aR.unwidened, aR.sharpness};

    const bool pixels = aR.format == ZR_PIXMAP_XRGB8888;
    ZrPxGraphBuilder main;
    PushChain(main, aR.srcWidth, aR.srcHeight,
              pixels ? ZrPxCode_Make(ZR_PX_LAYOUT_32, 1, ZR_PX_SPACE_RGB) : ZrPxCode{4}, pixels ? 4 : 1, m, aR.xStart,
              aR.yStart, x.scale, y.scale, filters);

    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aR.format));
    if (info.chromaPlanes == 2) {
        const double dx = double(1 << info.chromaShiftX), dy = double(1 << info.chromaShiftY);
        const double off = ChromaOffsetX(aR.format);
        const double cx1 = x.dst1 / dx + off, cx2 = x.dst2 / dx + off, csx1 = x.src1 / dx + off;
        const double cy1 = y.dst1 / dy, cy2 = y.dst2 / dy, csy1 = y.src1 / dy;
        int32_t* const c = aR.chromaRect;
        PixelSpan(cx1, cx2, c[0], c[2]);
        PixelSpan(cy1, cy2, c[1], c[3]);
        // The last chroma sample of a size that does not divide has its centre on or past the picture's edge, yet
        // its luma pixels are inside: a rectangle that reaches the edge writes it, or it would keep stale colour.
        if (m[2] == aR.dstWidth) {
            c[2] = std::max(c[2], static_cast<int32_t>(ZrPxGeometry::ChromaSamples(info, aR.dstWidth)));
        }
        if (m[3] == aR.dstHeight) {
            c[3] = std::max(c[3], static_cast<int32_t>(ZrPxGeometry::ChromaRows(info, aR.dstHeight)));
        }
        if (c[0] >= c[2] || c[1] >= c[3]) {
            return false;
        }
        aR.chromaXStart = Start(c[0], cx1, csx1, x.scale);
        aR.chromaYStart = Start(c[1], cy1, csy1, y.scale);
        ZrPxGraphBuilder chroma;
        PushChain(chroma, static_cast<int32_t>(ZrPxGeometry::ChromaSamples(info, aR.srcWidth)),
                  static_cast<int32_t>(ZrPxGeometry::ChromaRows(info, aR.srcHeight)), ZrPxCode{4}, 1, c,
                  aR.chromaXStart, aR.chromaYStart, x.scale, y.scale, filters);
        aR.chromaConverter = chroma.Compile();
        if (aR.chromaConverter == nullptr) {
            return false;
        }
    }
    aR.mainConverter = main.Compile();
    return aR.mainConverter != nullptr;
}

// One converter into aRect of aDst; a mirrored vertical axis writes the rectangle's rows from the bottom up.
void Run(const ZrPxResampler& aR, ZrPxConverter* aConverter, ZrPixmap aDst, const int32_t* aRect, const ZrPixmap& aSrc)
{
    if (!aR.mirrorY) {
        aConverter->Convert(&aDst, aRect, &aSrc);
        return;
    }
    if (aDst.data) {
        aDst.data += int64_t{aRect[3] - 1} * aDst.pitch;
    }
    aDst.pitch = -aDst.pitch;
    aDst.height = aRect[3] - aRect[1];
    const int32_t rect[4] = {aRect[0], 0, aRect[2], aRect[3] - aRect[1]};
    aConverter->Convert(&aDst, rect, &aSrc);
}

// A Y8 descriptor of one chroma plane of a planar pixmap.
ZrPixmap ChromaPlane(const ZrPixmap& aPixmap, const ZrPixmapFormatInfo& aInfo, bool aCr)
{
    ZrPixmap plane{};
    plane.width = static_cast<int32_t>(ZrPxGeometry::ChromaSamples(aInfo, aPixmap.width));
    plane.height = static_cast<int32_t>(ZrPxGeometry::ChromaRows(aInfo, aPixmap.height));
    plane.format = ZR_PIXMAP_Y8;
    plane.data = aCr ? aPixmap.data3 : aPixmap.data2;
    plane.pitch = aCr ? aPixmap.pitch3 : aPixmap.pitch2;
    return plane;
}

} // namespace

ZrPxResampler* ZrPixmap_CreateResampler(const float* aDstRect, int32_t aDstWidth, int32_t aDstHeight,
                                        int32_t aDstFormat, const float* aSrcRect, int32_t aSrcWidth,
                                        int32_t aSrcHeight, int32_t aSrcFormat, int32_t aHorzMode, int32_t aVertMode,
                                        int32_t aUnwidened, float aSharpness)
{
    void* block = Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(sizeof(ZrPxResampler)));
    if (block == nullptr) {
        return nullptr;
    }
    auto* r = new (block) ZrPxResampler{};
    r->horzMode = aHorzMode;
    r->vertMode = aVertMode;
    r->unwidened = aUnwidened;
    r->sharpness = aSharpness;
    r->format = aDstFormat;
    r->dstWidth = aDstWidth;
    r->dstHeight = aDstHeight;
    r->srcWidth = aSrcWidth;
    r->srcHeight = aSrcHeight;
    const auto mode = [](int32_t aMode) { return aMode >= ZR_PX_FILTER_POINT && aMode <= ZR_PX_FILTER_LANCZOS3; };
    // Row bytes of the widest plane stay within 32 bits.
    constexpr int32_t kMaxSize = std::numeric_limits<int32_t>::max() / 4;
    const bool valid = aDstFormat == aSrcFormat && Supported(aDstFormat) && aDstRect && aSrcRect && aDstWidth > 0 &&
                       aDstHeight > 0 && aSrcWidth > 0 && aSrcHeight > 0 && aDstWidth <= kMaxSize &&
                       aSrcWidth <= kMaxSize && mode(aHorzMode) && mode(aVertMode);
    if (!valid || !Build(*r, aDstRect, aSrcRect)) {
        ZrPixmap_DestroyResampler(r);
        return nullptr;
    }
    return r;
}

void ZrPxResampler_SetFilters(ZrPxResampler* aResampler, int32_t aHorzMode, int32_t aVertMode, int32_t aUnwidened)
{
    if (aResampler) {
        aResampler->horzMode = aHorzMode;
        aResampler->vertMode = aVertMode;
        aResampler->unwidened = aUnwidened;
    }
}

void ZrPxResampler_SetSplineFactor(ZrPxResampler* aResampler, float aSharpness)
{
    if (aResampler) {
        aResampler->sharpness = aSharpness;
    }
}

void ZrPxResampler_Process(ZrPxResampler* aResampler, ZrPixmap* aDst, const ZrPixmap* aSrc)
{
    if (aResampler == nullptr || aResampler->mainConverter == nullptr) {
        return;
    }
    const ZrPxResampler& r = *aResampler;
    // The converters read and write the planes by the sizes of creation: a frame of another size would take them
    // past its planes.
    if (aDst == nullptr || aSrc == nullptr || aDst->format != r.format || aSrc->format != r.format ||
        aDst->width < r.dstWidth || aDst->height < r.dstHeight || aSrc->width < r.srcWidth ||
        aSrc->height < r.srcHeight) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "ZrPxResampler_Process: pixmaps (%d x %d, format %d) from (%d x %d, format %d) do not fit a "
                       "resampler from %d x %d to %d x %d, format %d",
                       aDst ? aDst->width : 0, aDst ? aDst->height : 0, aDst ? aDst->format : 0, aSrc ? aSrc->width : 0,
                       aSrc ? aSrc->height : 0, aSrc ? aSrc->format : 0, r.srcWidth, r.srcHeight, r.dstWidth,
                       r.dstHeight, r.format);
        return;
    }
    Run(r, r.mainConverter, *aDst, r.mainRect, *aSrc);
    if (r.chromaConverter) {
        const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(r.format));
        for (bool cr : {false, true}) {
            Run(r, r.chromaConverter, ChromaPlane(*aDst, info, cr), r.chromaRect, ChromaPlane(*aSrc, info, cr));
        }
    }
}

void ZrPixmap_DestroyResampler(ZrPxResampler* aResampler)
{
    if (aResampler == nullptr) {
        return;
    }
    if (aResampler->chromaConverter) {
        aResampler->chromaConverter->Destroy(1);
    }
    if (aResampler->mainConverter) {
        aResampler->mainConverter->Destroy(1);
    }
    aResampler->~ZrPxResampler();
    Zr_MempoolFree(nullptr, aResampler);
}
