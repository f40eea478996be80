/*
 * Converts pixmaps between formats through a table of routines indexed by source and destination,
 * and copies the planes when the formats are equal. ZrPx_FillBltMatrix must run before the first
 * conversion: until then the table is all null and only equal formats are served. ZrPixmap_BltEz
 * reduces both sizes to the common one, checks the formats and calls the pair's routine; the
 * routines here rely on those checks. The table is shared, has no lock and is emptied at the start
 * of a fill, so no conversion may run meanwhile.
 */
#include "ZrPxBlit.h"

#include <cstring>

#include "DrMemory.h"
#include "ZrMempool.h"
#include "ZrPxDirect.h"
#include "ZrPxKernels.h"
#include "ZrPxPlanar.h"

// The generic converter belongs to the conversion planner. Until that is linked into the library its cells convert
// nothing and say so.
extern "C" int ZrPx_BltGeneric(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
    __attribute__((weak));

namespace {

constexpr int kFormats = static_cast<int>(ZR_PIXMAP_FORMAT_COUNT);

// A null pfn means that the pair has no direct routine. A set pfn does not promise success: the
// generic cell returns 0 when its converter is not linked in.
struct BltCell
{
    ZrPixmapBltFunc pfn;
    const char* name;
};
// One row of cells per source format: XRGB8888 (8) to RGB565 (6) is cell 8 * 24 + 6 = 198.
BltCell g_bltMatrix[kFormats * kFormats];

// Gives a row kernel the signature of a cell. The kernel is a template argument, so each one
// yields a function of its own. It receives no format or palette and its result, if any, is not
// looked at, hence the fixed 1.
template <ZrPxRowKernel Kernel>
int BltRows(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    Kernel(aDst->data, aDst->pitch, aSrc->data, aSrc->pitch, aWidth, aHeight);
    return 1;
}

int BltGenericCell(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    // A weak symbol that nothing defines has a null address, so it must be tested before the call.
    return ZrPx_BltGeneric != nullptr ? ZrPx_BltGeneric(aDst, aSrc, aWidth, aHeight) : 0;
}

// Does no range check: both codes must lie in 0 to 23, which the public functions test before they
// get here.
const BltCell& Cell(int32_t aSrc, int32_t aDst)
{
    return g_bltMatrix[aSrc * kFormats + aDst];
}

// Each destination pixel is the table entry of its index. The table is the palette itself for XRGB8888, else the
// palette converted once into the destination format.
int BltPalette(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    if (aSrc->palette == nullptr)
        return 0;
    const ZrPixmapFormatInfo& src = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aSrc->format));
    // Bytes per block equal bytes per pixel only because the destinations registered for this
    // routine hold one pixel per block.
    const int32_t bpp = ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aDst->format))->bytesPerBlock;
    const int32_t entries = src.paletteSize;
    // Room for the largest palette, 256 entries, at up to 4 bytes each.
    uint8_t local[256 * 4];
    const uint8_t* table = reinterpret_cast<const uint8_t*>(aSrc->palette);
    if (aDst->format != ZR_PIXMAP_XRGB8888) {
        // The palette is treated as a picture one row high, so the ordinary XRGB8888 routine can
        // convert it: a Pal4 palette going to RGB565 becomes 16 pixels, 32 bytes of local. There
        // is no second row, so the pitch can be 0.
        ZrPixmap palette{
            entries, 1,       0, ZR_PIXMAP_XRGB8888, reinterpret_cast<uint8_t*>(aSrc->palette), nullptr, nullptr,
            0,       nullptr, 0};
        ZrPixmap converted{entries, 1, 0, aDst->format, local, nullptr, nullptr, 0, nullptr, 0};
        const BltCell& c = Cell(ZR_PIXMAP_XRGB8888, aDst->format);
        if (c.pfn == nullptr || c.pfn(&converted, &palette, entries, 1) == 0)
            return 0;
        table = local;
    }
    // Bits per index: 1 for Pal1, 2 for Pal2, 4 for Pal4 and 8 for Pal8. An index therefore stays
    // below the palette size, 2 to the power of bits.
    const int bits = 8 / src.blockWidth;
    const unsigned mask = (1u << bits) - 1;
    const uint8_t* srcRow = aSrc->data;
    uint8_t* dstRow = aDst->data;
    for (int32_t y = 0; y < aHeight; ++y) {
        if (bits == 8) {
            for (int32_t x = 0; x < aWidth; ++x)
                std::memcpy(dstRow + x * bpp, table + srcRow[x] * bpp, static_cast<size_t>(bpp));
        } else {
            // Indices from the most significant bits of each byte first.
            for (int32_t x = aWidth - 1; x >= 0; --x) {
                const int64_t bit = static_cast<int64_t>(x) * bits;
                // Pal2 with x = 5: bit 10 lies in byte 1, and the shift is 8 - 2 - 2 = 4, which
                // selects bits 5 and 4 of that byte.
                const unsigned index = (srcRow[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
                std::memcpy(dstRow + x * bpp, table + index * bpp, static_cast<size_t>(bpp));
            }
        }
        srcRow += aSrc->pitch;
        dstRow += aDst->pitch;
    }
    return 1;
}

// Equal formats: the Cr plane, the Cb or interleaved chroma plane, then the primary plane. The palette stays.
void CopyPlanes(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aSrc->format));
    if (info.chromaPlanes >= 1) {
        const auto bytes = static_cast<uint32_t>(ZrPxGeometry::ChromaRowBytes(info, aWidth));
        const auto rows = static_cast<uint32_t>(ZrPxGeometry::ChromaRows(info, aHeight));
        if (info.chromaPlanes == 2)
            Zr_MemcpyRect(aDst->data3, aDst->pitch3, aSrc->data3, aSrc->pitch3, bytes, rows);
        Zr_MemcpyRect(aDst->data2, aDst->pitch2, aSrc->data2, aSrc->pitch2, bytes, rows);
    }
    // Partial blocks are copied whole: 5 pixels of UYVY take 12 bytes, so a sixth pixel is written
    // too.
    Zr_MemcpyRect(aDst->data, aDst->pitch, aSrc->data, aSrc->pitch,
                  static_cast<uint32_t>(ZrPxGeometry::PrimaryRowBytes(info, aWidth)),
                  static_cast<uint32_t>(ZrPxGeometry::PrimaryRows(info, aHeight)));
}

// Two routines of the matrix through one row of XVYU or XRGB8888. The matrix leaves no pair for it to serve;
// it stays for pairs a later fill may open.
int BltTwoStep(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    const ZrPixmapFormatInfo& src = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aSrc->format));
    const ZrPixmapFormatInfo& dst = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aDst->format));
    // The loop below advances only data, one row at a time, so chroma planes or blocks of several
    // rows could not be followed.
    if (src.chromaPlanes != 0 || src.paletteSize != 0 || src.blockHeight > 1 || dst.chromaPlanes != 0)
        return 0;
    int32_t middle = ZR_PIXMAP_NULL;
    // XVYU is tried first and wins when both would do.
    for (int32_t candidate : {ZR_PIXMAP_XVYU, ZR_PIXMAP_XRGB8888}) {
        if (Cell(aSrc->format, candidate).pfn != nullptr && Cell(candidate, aDst->format).pfn != nullptr) {
            middle = candidate;
            break;
        }
    }
    if (middle == ZR_PIXMAP_NULL)
        return 0;
    // Both middle formats take 4 bytes per pixel. The product is formed in 64 bits because a large
    // width times 4 exceeds the 32-bit size of the allocator.
    const uint64_t bufferBytes = static_cast<uint64_t>(aWidth) * 4 + 4;
    if (bufferBytes > UINT32_MAX)
        return 0;
    auto* buffer = static_cast<uint8_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(bufferBytes)));
    if (buffer == nullptr)
        return 0;
    ZrPixmap row{aWidth, 1, 0, middle, buffer, nullptr, nullptr, 0, nullptr, 0};
    ZrPixmap srcRow = *aSrc;
    ZrPixmap dstRow = *aDst;
    const ZrPixmapBltFunc first = Cell(aSrc->format, middle).pfn;
    const ZrPixmapBltFunc second = Cell(middle, aDst->format).pfn;
    int result = 1;
    // A failing step ends the loop but still reaches the free below; rows already written stay in
    // the destination.
    for (int32_t y = 0; y < aHeight && result != 0; ++y) {
        result = first(&row, &srcRow, aWidth, 1) != 0 && second(&dstRow, &row, aWidth, 1) != 0;
        srcRow.data += aSrc->pitch;
        dstRow.data += aDst->pitch;
    }
    Zr_MempoolAlignedFree(nullptr, buffer);
    return result;
}

void Set(int32_t aSrc, int32_t aDst, ZrPixmapBltFunc aPfn, const char* aName)
{
    g_bltMatrix[aSrc * kFormats + aDst] = {aPfn, aName};
}

// The kernel's own identifier becomes the name that ZrPx_GetBltRoutineName reports.
#define ZR_PX_ROWS(src, dst, kernel) Set(src, dst, BltRows<kernel>, #kernel)

} // namespace

// Later Set calls overwrite earlier ones, so the order counts: the generic converter goes in first
// as the fallback, and the Mmx and Word kernels go in last. Running it again rebuilds the same
// table, as it starts by emptying it.
void ZrPx_FillBltMatrix()
{
    for (BltCell& c : g_bltMatrix)
        c = {nullptr, nullptr};
    // Leaves cells null from or to the null format, to the four indexed formats, and for equal
    // formats, which ZrPixmap_BltEz copies without the table.
    for (int32_t s = 1; s < kFormats; ++s)
        for (int32_t d = ZR_PIXMAP_XRGB1555; d < kFormats; ++d)
            if (s != d)
                Set(s, d, BltGenericCell, "ZrPx_BltGeneric");

    // Other destinations of an indexed source, UYVY for example, stay with the generic converter.
    for (int32_t s = ZR_PIXMAP_PAL1; s <= ZR_PIXMAP_PAL8; ++s)
        for (int32_t d : {ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888, ZR_PIXMAP_XRGB8888, ZR_PIXMAP_Y8})
            Set(s, d, BltPalette, "palette expansion");
    ZR_PX_ROWS(ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB565, ZrPx_Repack555To565);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB888, ZrPx_Repack555To888);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB1555, ZR_PIXMAP_XRGB8888, ZrPx_Repack555To8888);
    ZR_PX_ROWS(ZR_PIXMAP_RGB565, ZR_PIXMAP_XRGB1555, ZrPx_Repack565To555);
    ZR_PX_ROWS(ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888, ZrPx_Repack565To888);
    ZR_PX_ROWS(ZR_PIXMAP_RGB565, ZR_PIXMAP_XRGB8888, ZrPx_Repack565To8888);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_XRGB1555, ZrPx_Repack888To555);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_RGB565, ZrPx_Repack888To565);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_XRGB8888, ZrPx_Repack888To8888);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_XRGB1555, ZrPx_Repack8888To555);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_RGB565, ZrPx_Repack8888To565);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_RGB888, ZrPx_Repack8888To888);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB1555, ZR_PIXMAP_Y8, ZrPx_1555ToY8);
    ZR_PX_ROWS(ZR_PIXMAP_RGB565, ZR_PIXMAP_Y8, ZrPx_565ToY8);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_Y8, ZrPx_888ToY8);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_Y8, ZrPx_8888ToY8);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB1555, ZR_PIXMAP_XVYU, ZrPx_1555ToXvyu);
    ZR_PX_ROWS(ZR_PIXMAP_RGB565, ZR_PIXMAP_XVYU, ZrPx_565ToXvyu);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_XVYU, ZrPx_888ToXvyu);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_XVYU, ZrPx_8888ToXvyu);
    ZR_PX_ROWS(ZR_PIXMAP_Y8, ZR_PIXMAP_XRGB1555, ZrPx_Y8To1555);
    ZR_PX_ROWS(ZR_PIXMAP_Y8, ZR_PIXMAP_RGB565, ZrPx_Y8To565);
    ZR_PX_ROWS(ZR_PIXMAP_Y8, ZR_PIXMAP_RGB888, ZrPx_Y8To888);
    ZR_PX_ROWS(ZR_PIXMAP_Y8, ZR_PIXMAP_XRGB8888, ZrPx_Y8To8888);
    ZR_PX_ROWS(ZR_PIXMAP_Y8, ZR_PIXMAP_UYVY, ZrPx_Y8ToUyvy);
    ZR_PX_ROWS(ZR_PIXMAP_Y8, ZR_PIXMAP_YUYV, ZrPx_Y8ToYuyv);
    ZR_PX_ROWS(ZR_PIXMAP_UYVY, ZR_PIXMAP_Y8, ZrPx_UyvyToY8);
    ZR_PX_ROWS(ZR_PIXMAP_YUYV, ZR_PIXMAP_Y8, ZrPx_YuyvToY8);
    ZR_PX_ROWS(ZR_PIXMAP_UYVY, ZR_PIXMAP_XRGB1555, ZrPx_UyvyTo1555);
    ZR_PX_ROWS(ZR_PIXMAP_UYVY, ZR_PIXMAP_RGB565, ZrPx_UyvyTo565);
    ZR_PX_ROWS(ZR_PIXMAP_UYVY, ZR_PIXMAP_RGB888, ZrPx_UyvyTo888);
    ZR_PX_ROWS(ZR_PIXMAP_UYVY, ZR_PIXMAP_XRGB8888, ZrPx_UyvyTo8888);
    ZR_PX_ROWS(ZR_PIXMAP_YUYV, ZR_PIXMAP_XRGB1555, ZrPx_YuyvTo1555);
    ZR_PX_ROWS(ZR_PIXMAP_YUYV, ZR_PIXMAP_RGB565, ZrPx_YuyvTo565);
    ZR_PX_ROWS(ZR_PIXMAP_YUYV, ZR_PIXMAP_RGB888, ZrPx_YuyvTo888);
    ZR_PX_ROWS(ZR_PIXMAP_YUYV, ZR_PIXMAP_XRGB8888, ZrPx_YuyvTo8888);
    ZR_PX_ROWS(ZR_PIXMAP_UYVY, ZR_PIXMAP_YUYV, ZrPx_SwapBytePairs);
    ZR_PX_ROWS(ZR_PIXMAP_YUYV, ZR_PIXMAP_UYVY, ZrPx_SwapBytePairs);
    ZR_PX_ROWS(ZR_PIXMAP_XVYU, ZR_PIXMAP_UYVY, ZrPx_XvyuToUyvy);
    ZR_PX_ROWS(ZR_PIXMAP_XVYU, ZR_PIXMAP_YUYV, ZrPx_XvyuToYuyv);

    constexpr int32_t kPlanar[] = {ZR_PIXMAP_YUV444, ZR_PIXMAP_YUV422,  ZR_PIXMAP_YUV420, ZR_PIXMAP_YUV411,
                                   ZR_PIXMAP_YUV410, ZR_PIXMAP_YUV422C, ZR_PIXMAP_YUV420C};
    constexpr int32_t kPacked[] = {ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB565, ZR_PIXMAP_RGB888,
                                   ZR_PIXMAP_XRGB8888, ZR_PIXMAP_UYVY,   ZR_PIXMAP_YUYV};
    for (int32_t s : kPlanar)
        for (int32_t d : kPacked)
            Set(s, d, ZrPx_BltPlanarToPacked, "ZrPx_BltPlanarToPacked");
    // Runs over codes 13 to 19, so the planar codes must stay contiguous in ZrPixmapFormat.
    for (int32_t s : kPacked)
        for (int32_t d = ZR_PIXMAP_YUV444; d <= ZR_PIXMAP_YUV420C; ++d)
            Set(s, d, ZrPx_BltPackedToPlanar, "ZrPx_BltPackedToPlanar");
    constexpr int32_t kPlanarAndY8[] = {ZR_PIXMAP_YUV444, ZR_PIXMAP_YUV422, ZR_PIXMAP_YUV420,  ZR_PIXMAP_YUV411,
                                        ZR_PIXMAP_YUV410, ZR_PIXMAP_Y8,     ZR_PIXMAP_YUV422C, ZR_PIXMAP_YUV420C};
    // Y8 takes part as a planar picture that has no chroma planes.
    for (int32_t s : kPlanarAndY8)
        for (int32_t d : kPlanarAndY8)
            if (s != d)
                Set(s, d, ZrPx_BltPlanarToPlanar, "ZrPx_BltPlanarToPlanar");

    // These replace ten of the cells set above. XRGB1555 to RGB888 and RGB565 to RGB888 are not
    // among them and keep their Repack kernels.
    ZR_PX_ROWS(ZR_PIXMAP_XRGB1555, ZR_PIXMAP_RGB565, ZrPx_Mmx555To565);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB1555, ZR_PIXMAP_XRGB8888, ZrPx_Mmx555To8888);
    ZR_PX_ROWS(ZR_PIXMAP_RGB565, ZR_PIXMAP_XRGB1555, ZrPx_Mmx565To555);
    ZR_PX_ROWS(ZR_PIXMAP_RGB565, ZR_PIXMAP_XRGB8888, ZrPx_Mmx565To8888);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_XRGB1555, ZrPx_Word888To555);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_RGB565, ZrPx_Word888To565);
    ZR_PX_ROWS(ZR_PIXMAP_RGB888, ZR_PIXMAP_XRGB8888, ZrPx_Mmx888To8888);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_XRGB1555, ZrPx_Mmx8888To555);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_RGB565, ZrPx_Mmx8888To565);
    ZR_PX_ROWS(ZR_PIXMAP_XRGB8888, ZR_PIXMAP_RGB888, ZrPx_Mmx8888To888);
}

#undef ZR_PX_ROWS

// Null for equal formats too, although ZrPixmap_BltEz serves them, so null does not mean that the
// pair cannot be copied.
ZrPixmapBltFunc ZrPx_GetBltRoutine(int32_t aSrcFormat, int32_t aDstFormat)
{
    if (aSrcFormat < 0 || aSrcFormat >= kFormats || aDstFormat < 0 || aDstFormat >= kFormats)
        return nullptr;
    return Cell(aSrcFormat, aDstFormat).pfn;
}

// Reports the generic converter's name for its cells whether or not that converter is linked in.
const char* ZrPx_GetBltRoutineName(int32_t aSrcFormat, int32_t aDstFormat)
{
    if (aSrcFormat < 0 || aSrcFormat >= kFormats || aDstFormat < 0 || aDstFormat >= kFormats)
        return nullptr;
    return Cell(aSrcFormat, aDstFormat).name;
}

// Works on the smaller width and the smaller height, counted from the top row: 640x480 into
// 320x600 converts 320x480. An empty common area gives 0, like a failure.
int ZrPixmap_BltEz(ZrPixmap* aDst, const ZrPixmap* aSrc)
{
    if (aDst == nullptr || aSrc == nullptr)
        return 0;
    const int32_t width = aDst->width < aSrc->width ? aDst->width : aSrc->width;
    const int32_t height = aDst->height < aSrc->height ? aDst->height : aSrc->height;
    if (width <= 0 || height <= 0)
        return 0;
    const int32_t src = aSrc->format;
    const int32_t dst = aDst->format;
    // "null" has no pixels: even null to null converts nothing.
    if (src <= ZR_PIXMAP_NULL || src >= kFormats || dst <= ZR_PIXMAP_NULL || dst >= kFormats)
        return 0;
    // Has to come before the lookup: the cells of equal formats are null, so such a pair would
    // otherwise fall through to BltTwoStep.
    if (src == dst) {
        CopyPlanes(aDst, aSrc, width, height);
        return 1;
    }
    // A routine's 0 is final; BltTwoStep is tried only when the cell is null.
    if (ZrPixmapBltFunc pfn = Cell(src, dst).pfn)
        return pfn(aDst, aSrc, width, height) != 0 ? 1 : 0;
    return BltTwoStep(aDst, aSrc, width, height);
}
