/*
 * Builds pixmap records and plane layouts, and re-addresses or checks existing ones; no function
 * here writes a pixel. Both linear creators run the same size calculation, and the bitmap layout
 * starts from the linear one and then corrects row direction or chroma order. The format's
 * descriptor decides which planes exist; a code outside the table gets the null descriptor, whose
 * zero bytes per block give empty planes. A plane is its top row plus a signed pitch, so bottom-up
 * planes need a case of their own only where a lowest or highest address is wanted.
 */
#include "ZrPixmapAccess.h"

#include <cstdlib>

#include "ZrLog.h"
#include "ZrMempool.h"
#include "internal/DrReadRegion.h"

namespace {

using namespace ZrPxGeometry;

// Pitches are stored as int32_t, so this bound applies to each pitch as well as to the whole
// block.
constexpr int64_t kMaxPlaneBytes = INT32_MAX;

// Result of ComputeSizes, kept in 64 bits until its limit check has passed; only then does a
// creator narrow the values to the 32-bit fields of a record.
struct Sizes
{
    int64_t pitch;
    int64_t rows;
    int64_t chromaPitch;
    int64_t chromaRows;
    int64_t primaryBytes;
    int64_t chromaBytes; // one chroma plane
    int64_t total; // primary and chroma planes
};

// Works only for a power of two, which ComputeSizes checks first: 15 with alignment 4 gives 18 &
// ~3 = 16, and 16 stays 16.
int64_t RoundUp(int64_t aValue, int64_t aAlignment)
{
    return (aValue + aAlignment - 1) & ~(aAlignment - 1);
}

void LogRefused(const char* aWhat, int32_t aFormat, int32_t aWidth, int32_t aHeight, int32_t aAlignment)
{
    ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPixmap: %s refused: format=%s, dimensions=%dx%d, alignment=%d\n", aWhat,
                   ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aFormat))->name, aWidth, aHeight, aAlignment);
}

// False (and a log line) for sizes the record cannot describe.
bool ComputeSizes(const char* aWhat, const ZrPixmapFormatInfo& aInfo, int32_t aFormat, int32_t aWidth, int32_t aHeight,
                  int32_t aAlignment, Sizes& aOut)
{
    if (aWidth < 0 || aHeight < 0 || aAlignment <= 0 || (aAlignment & (aAlignment - 1)) != 0) {
        LogRefused(aWhat, aFormat, aWidth, aHeight, aAlignment);
        return false;
    }
    // Example, YUV420 of 5x3 with alignment 4: the primary pitch is 8 over 3 rows, 24 bytes; a
    // chroma plane has 3 samples padded to 4 over 2 rows, 8 bytes; the total is 24 + 2 * 8 = 40.
    aOut.pitch = RoundUp(PrimaryRowBytes(aInfo, aWidth), aAlignment);
    aOut.rows = PrimaryRows(aInfo, aHeight);
    // Formats without chroma planes get zeros here, so the sums below need no case for them.
    aOut.chromaPitch = aInfo.chromaPlanes ? RoundUp(ChromaRowBytes(aInfo, aWidth), aAlignment) : 0;
    aOut.chromaRows = aInfo.chromaPlanes ? ChromaRows(aInfo, aHeight) : 0;
    aOut.primaryBytes = aOut.pitch * aOut.rows;
    aOut.chromaBytes = aOut.chromaPitch * aOut.chromaRows;
    aOut.total = aOut.primaryBytes + aInfo.chromaPlanes * aOut.chromaBytes;
    // Header and palette count towards the limit even for a bare layout, which contains neither,
    // so both creators accept and refuse the same sizes.
    if (aOut.pitch > kMaxPlaneBytes || aOut.chromaPitch > kMaxPlaneBytes ||
        aOut.total + kZrPixmapLinearHeader + 4 * aInfo.paletteSize > kMaxPlaneBytes) {
        LogRefused(aWhat, aFormat, aWidth, aHeight, aAlignment);
        return false;
    }
    return true;
}

// aX and aY in blocks and primary rows, the chroma position in chroma samples and rows.
ZrPixmap* Move(ZrPixmap* aDst, const ZrPixmap* aSrc, int64_t aX, int64_t aY, int64_t aChromaX, int64_t aChromaY)
{
    *aDst = *aSrc;
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aSrc->format));
    // aDst may be aSrc, because the pitches read here are not changed by the copy. The product is
    // signed, so in a bottom-up plane a positive row steps to lower addresses.
    aDst->data += static_cast<int64_t>(aSrc->pitch) * aY + aX * info.bytesPerBlock;
    // The pointers of planes the format does not have stay as copied; an offset added to a null
    // one would no longer test as null.
    if (info.chromaPlanes >= 1) {
        aDst->data2 += static_cast<int64_t>(aSrc->pitch2) * aChromaY + aChromaX * info.chromaBytes;
    }
    if (info.chromaPlanes == 2) {
        aDst->data3 += static_cast<int64_t>(aSrc->pitch3) * aChromaY + aChromaX * info.chromaBytes;
    }
    return aDst;
}

// Start and length of a plane's bytes: rows spaced by |pitch| whichever way they run.
struct Span
{
    const uint8_t* start;
    int64_t size;
};

// Lowest address and length of a plane. With pitch -16, 3 rows of 15 bytes start 32 bytes below
// the base and span 2 * 16 + 15 = 47 bytes. The last row counts without its padding, as a buffer
// may end right after the last pixel.
Span PlaneSpan(const uint8_t* aBase, int32_t aPitch, int64_t aRowBytes, int64_t aRows)
{
    // Size 0 makes PlaneReadable accept an empty plane whatever its base is, null included.
    if (aRows <= 0 || aRowBytes <= 0) {
        return {aBase, 0};
    }
    // Widened before the negation, since negating INT32_MIN as int32_t would overflow.
    const int64_t step = aPitch < 0 ? -static_cast<int64_t>(aPitch) : aPitch;
    const uint8_t* start = aPitch >= 0 ? aBase : aBase + (aRows - 1) * static_cast<int64_t>(aPitch);
    return {start, (aRows - 1) * step + aRowBytes};
}

// A failure writes two log entries, first the raw plane and then the pixmap it belongs to; aPlane
// serves only as the plane's name in the second.
bool PlaneReadable(const uint8_t* aBase, int32_t aPitch, int64_t aRowBytes, int64_t aRows, const char* aPlane,
                   const ZrPixmap& aPixmap, const ZrPixmapFormatInfo& aInfo)
{
    const Span span = PlaneSpan(aBase, aPitch, aRowBytes, aRows);
    if (span.size == 0 || (span.start != nullptr && Zr_IsValidReadRegion(span.start, static_cast<size_t>(span.size)))) {
        return true;
    }
    ZR_LOG_WRITE_A(ZrLogLevelError,
                   "ZrPixmap: Invalid pixmap plane detected.\n        Base=0x%08I64x, pitch=%d, size=%dx%d (bytes)\n",
                   static_cast<uint64_t>(reinterpret_cast<uintptr_t>(aBase)), aPitch, static_cast<int>(aRowBytes),
                   static_cast<int>(aRows));
    ZR_LOG_WRITE_A(ZrLogLevelError,
                   "ZrPixmap: Invalid %s plane detected in pixmap.\n        Pixmap info: format=%s, dimensions=%dx%d\n",
                   aPlane, aInfo.name, aPixmap.width, aPixmap.height);
    return false;
}

// Address just past the highest row, padding included. With a negative pitch the top row is the
// highest, so one |pitch| past the base is enough: 3 rows of pitch -16 with their base at offset
// 32 end at 48, as do 3 rows of pitch 16 from offset 0.
uint8_t* PlaneEnd(uint8_t* aBase, int32_t aPitch, int64_t aRows)
{
    return aPitch >= 0 ? aBase + static_cast<int64_t>(aPitch) * aRows : aBase - static_cast<int64_t>(aPitch);
}

} // namespace

// Chroma positions round down to the sample that covers the pixel: x = 3 in YUV420 gives chroma
// column 1. A packed x = 3 in UYVY gives block 2, which is 8 bytes in. The position is not checked
// against the picture size, and a caller that goes on using the record's width and height must
// reduce them itself.
ZrPixmap* ZrPixmap_Offset(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aX, int32_t aY)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aSrc->format));
    int64_t x = aX;
    int64_t y = aY;
    if (info.packed) {
        x = CeilDiv(x, info.blockWidth);
        y >>= info.blockHeightShift;
    }
    return Move(aDst, aSrc, x, y, static_cast<int64_t>(aX) >> info.chromaShiftX,
                static_cast<int64_t>(aY) >> info.chromaShiftY);
}

// blockHeightShift is 0 for every format in the table, so the result differs from ZrPixmap_Offset
// only in the chroma planes: x = 3 in YUV420 gives chroma column 2 here and 1 there.
ZrPixmap* ZrPixmap_OffsetRoundUp(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aX, int32_t aY)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aSrc->format));
    int64_t x = aX;
    int64_t y = aY;
    if (info.packed) {
        x = CeilDiv(x, info.blockWidth);
        y = CeilShift(y, info.blockHeightShift);
    }
    return Move(aDst, aSrc, x, y, CeilShift(aX, info.chromaShiftX), CeilShift(aY, info.chromaShiftY));
}

// The block holds, in this order, the record, the primary plane, Cb or interleaved chroma, Cr and
// the palette. The record's pointers lead into its own block, so a copy of the record is usable
// only as long as the block lives.
ZrPixmap* ZrPixmap_CreateLinear(int32_t aFormat, int32_t aWidth, int32_t aHeight, int32_t aAlignment)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aFormat));
    Sizes s;
    if (!ComputeSizes("Linear pixmap", info, aFormat, aWidth, aHeight, aAlignment, s)) {
        return nullptr;
    }
    // The same three terms that ComputeSizes holds to its limit; a part added to the block must be
    // added there too.
    const uint32_t size = static_cast<uint32_t>(kZrPixmapLinearHeader + s.total + 4 * info.paletteSize);
    auto* block = static_cast<uint8_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, size));
    if (block == nullptr) {
        return nullptr;
    }
    auto* pixmap = reinterpret_cast<ZrPixmap*>(block);
    *pixmap = ZrPixmap{};
    pixmap->width = aWidth;
    pixmap->height = aHeight;
    pixmap->format = aFormat;
    pixmap->pitch = static_cast<int32_t>(s.pitch);
    pixmap->data = block + kZrPixmapLinearHeader;
    // Walks through the block plane by plane and, after the last one, stands where the palette
    // begins.
    uint8_t* next = pixmap->data + s.primaryBytes;
    if (info.chromaPlanes >= 1) {
        pixmap->data2 = next;
        pixmap->pitch2 = static_cast<int32_t>(s.chromaPitch);
        next += s.chromaBytes;
    }
    if (info.chromaPlanes == 2) {
        pixmap->data3 = next;
        pixmap->pitch3 = static_cast<int32_t>(s.chromaPitch);
        next += s.chromaBytes;
    }
    if (info.paletteSize != 0) {
        pixmap->palette = reinterpret_cast<uint32_t*>(next);
    }
    return pixmap;
}

// aLayout is cleared before the sizes are checked, so a refused layout has format 0.
// ZrPixmap_CreateBitmapLayout relies on that, because a returned 0 may also be the size of an
// empty picture.
uint32_t ZrPixmap_CreateLinearLayout(ZrPixmapLayout* aLayout, int32_t aFormat, int32_t aWidth, int32_t aHeight,
                                     int32_t aAlignment)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aFormat));
    *aLayout = ZrPixmapLayout{};
    Sizes s;
    if (!ComputeSizes("Pixmap layout", info, aFormat, aWidth, aHeight, aAlignment, s)) {
        return 0;
    }
    aLayout->width = aWidth;
    aLayout->height = aHeight;
    aLayout->format = aFormat;
    aLayout->pitch = static_cast<int32_t>(s.pitch);
    // The primary plane keeps offset 0 from the clearing above. For YUV420 of 5x3 with alignment
    // 4, data2 becomes 24 and data3 becomes 32.
    if (info.chromaPlanes >= 1) {
        aLayout->data2 = static_cast<intptr_t>(s.primaryBytes);
        aLayout->pitch2 = static_cast<int32_t>(s.chromaPitch);
    }
    if (info.chromaPlanes == 2) {
        aLayout->data3 = static_cast<intptr_t>(s.primaryBytes + s.chromaBytes);
        aLayout->pitch3 = static_cast<int32_t>(s.chromaPitch);
    }
    return static_cast<uint32_t>(s.total);
}

// Takes the pointer that ZrPixmap_CreateLinear returned: the record is the start of the block, so
// planes and palette go with it. A copy of the record, as ZrPixmap_Offset makes, is not such a
// pointer.
void ZrPixmap_DestroyLinear(ZrPixmap* aPixmap)
{
    Zr_MempoolFree(nullptr, aPixmap);
}

// Checks the primary plane, the palette and then the chroma planes, and stops at the first that
// fails, so one call reports one bad part. A null pixmap gives 0 without a log line; the null
// format gives 1 without a look at its pointers.
int ZrPixmap_AssertValid(const ZrPixmap* aPixmap)
{
    if (aPixmap == nullptr) {
        return 0;
    }
    if (aPixmap->format == ZR_PIXMAP_NULL) {
        return 1;
    }
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aPixmap->format));
    const int64_t rows = PrimaryRows(info, aPixmap->height);
    const int64_t rowBytes = static_cast<int64_t>(aPixmap->width) / info.blockWidth * info.bytesPerBlock;
    if (!PlaneReadable(aPixmap->data, aPixmap->pitch, rowBytes, rows, "primary", *aPixmap, info)) {
        return 0;
    }
    // The full table must be readable, 1024 bytes for Pal8, since any index may occur in the
    // pixels.
    if (info.paletteSize != 0 &&
        (aPixmap->palette == nullptr || !Zr_IsValidReadRegion(aPixmap->palette, 4 * size_t(info.paletteSize)))) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "ZrPixmap:  Invalid palette detected in pixmap.\n        Pixmap info: format=%s, "
                       "dimensions=%dx%d\n",
                       info.name, aPixmap->width, aPixmap->height);
        return 0;
    }
    if (info.chromaPlanes == 0) {
        return 1;
    }
    const int64_t chromaRows = ChromaRows(info, aPixmap->height);
    const int64_t chromaBytes = ChromaRowBytes(info, aPixmap->width);
    if (!PlaneReadable(aPixmap->data2, aPixmap->pitch2, chromaBytes, chromaRows, "Cb", *aPixmap, info)) {
        return 0;
    }
    if (info.chromaPlanes == 2 &&
        !PlaneReadable(aPixmap->data3, aPixmap->pitch3, chromaBytes, chromaRows, "Cr", *aPixmap, info)) {
        return 0;
    }
    return 1;
}

// Each plane's pointer moves to its last row and its pitch changes sign, so a second call restores
// the record: with pitch 16 and 3 rows, data goes up by 32 and then back by 2 * 16. The height
// must be at least 1, as rows - 1 serves as the index of the last row.
ZrPixmap* ZrPixmap_FlipV(ZrPixmap* aPixmap)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aPixmap->format));
    const int64_t rows = PrimaryRows(info, aPixmap->height);
    // The pointer has to move before the pitch is negated; in the other order it would step out of
    // the plane.
    aPixmap->data += static_cast<int64_t>(aPixmap->pitch) * (rows - 1);
    aPixmap->pitch = -aPixmap->pitch;
    // Chroma has its own row count: a YUV420 picture 5 rows high has 3 chroma rows, so the last is
    // row 2.
    const int64_t chromaRows = ChromaRows(info, aPixmap->height);
    if (info.chromaPlanes >= 1) {
        aPixmap->data2 += static_cast<int64_t>(aPixmap->pitch2) * (chromaRows - 1);
        aPixmap->pitch2 = -aPixmap->pitch2;
    }
    if (info.chromaPlanes == 2) {
        aPixmap->data3 += static_cast<int64_t>(aPixmap->pitch3) * (chromaRows - 1);
        aPixmap->pitch3 = -aPixmap->pitch3;
    }
    return aPixmap;
}

// Takes the maximum over the planes, because they may lie in any order or in separate buffers. The
// palette is not counted.
uint8_t* ZrPixmap_GetMemoryEnd(const ZrPixmap* aPixmap)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aPixmap->format));
    uintptr_t end =
        reinterpret_cast<uintptr_t>(PlaneEnd(aPixmap->data, aPixmap->pitch, PrimaryRows(info, aPixmap->height)));
    const int64_t chromaRows = ChromaRows(info, aPixmap->height);
    if (info.chromaPlanes >= 1) {
        // Compared as integers, since the language gives no fixed order to pointers into different
        // buffers.
        const uintptr_t e = reinterpret_cast<uintptr_t>(PlaneEnd(aPixmap->data2, aPixmap->pitch2, chromaRows));
        end = e > end ? e : end;
    }
    if (info.chromaPlanes == 2) {
        const uintptr_t e = reinterpret_cast<uintptr_t>(PlaneEnd(aPixmap->data3, aPixmap->pitch3, chromaRows));
        end = e > end ? e : end;
    }
    return reinterpret_cast<uint8_t*>(end);
}

// Doubles each pitch so that a row step skips the other field's row. aDst must not be aSrc: the
// bottom field's start is moved by aSrc->pitch after aDst->pitch was doubled, so an in-place call
// would land on row 2 instead of row 1.
ZrPixmap* ZrPixmap_GetField(ZrPixmap* aDst, const ZrPixmap* aSrc, int aBottom)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aSrc->format));
    *aDst = *aSrc;
    // Rounds down: of 5 rows each field gets 2, and row 4 belongs to neither.
    aDst->height = aSrc->height >> 1;
    aDst->pitch = aSrc->pitch * 2;
    aDst->pitch2 = aSrc->pitch2 * 2;
    aDst->pitch3 = aSrc->pitch3 * 2;
    if (aBottom != 0 && aSrc->data != nullptr) {
        if (info.blockHeight == 1) {
            aDst->data += aSrc->pitch;
        }
        // Vertically subsampled chroma stays: its rows are shared by both fields. Absent planes stay untouched.
        if (info.chromaShiftY == 0 && info.chromaPlanes >= 1) {
            aDst->data2 += aSrc->pitch2;
        }
        if (info.chromaShiftY == 0 && info.chromaPlanes == 2) {
            aDst->data3 += aSrc->pitch3;
        }
    }
    return aDst;
}

// Returns 0 for a null header before touching aVariant; with any other header aVariant must be a
// valid pointer, as it is written before the format is known.
int32_t ZrPixmap_GetFormatFromBitmapInfo(const BITMAPINFOHEADER* aHeader, int* aVariant)
{
    if (aHeader == nullptr) {
        return ZR_PIXMAP_NULL;
    }
    *aVariant = ZR_BITMAP_VARIANT_YV12;
    const DWORD compression = aHeader->biCompression;
    if (compression == BI_RGB) {
        if (aHeader->biPlanes != 1) {
            return ZR_PIXMAP_NULL;
        }
        switch (aHeader->biBitCount) {
        case 1:
            return ZR_PIXMAP_PAL1;
        case 2:
            return ZR_PIXMAP_PAL2;
        case 4:
            return ZR_PIXMAP_PAL4;
        case 8:
            return ZR_PIXMAP_PAL8;
        // Without masks, 16 bits per pixel mean 5-5-5 by the bitmap convention; 5-6-5 is
        // recognised only through BI_BITFIELDS.
        case 16:
            return ZR_PIXMAP_XRGB1555;
        case 24:
            return ZR_PIXMAP_RGB888;
        case 32:
            return ZR_PIXMAP_XRGB8888;
        default:
            return ZR_PIXMAP_NULL;
        }
    }
    if (compression == BI_BITFIELDS) {
        // The three colour masks follow the header.
        const auto* masks = reinterpret_cast<const DWORD*>(aHeader + 1);
        // Such a header must be followed by 12 readable bytes. Only masks that match a pixmap
        // format exactly are accepted; red and blue swapped, for example, give 0.
        const DWORD r = masks[0], g = masks[1], b = masks[2];
        if (aHeader->biBitCount == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F) {
            return ZR_PIXMAP_XRGB1555;
        }
        if (aHeader->biBitCount == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) {
            return ZR_PIXMAP_RGB565;
        }
        if (aHeader->biBitCount == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
            return ZR_PIXMAP_XRGB8888;
        }
        return ZR_PIXMAP_NULL;
    }
    struct FourCC
    {
        DWORD code;
        int32_t format;
        int variant;
    };
    static const FourCC kCodes[] = {
        {KwMakeFourCC('Y', '8', '0', '0'), ZR_PIXMAP_Y8, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('Y', '8', ' ', ' '), ZR_PIXMAP_Y8, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('v', '2', '1', '0'), ZR_PIXMAP_V210, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('Y', 'V', '1', '2'), ZR_PIXMAP_YUV420, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('I', '4', '2', '0'), ZR_PIXMAP_YUV420, ZR_BITMAP_VARIANT_I420},
        {KwMakeFourCC('I', 'Y', 'U', 'V'), ZR_PIXMAP_YUV420, ZR_BITMAP_VARIANT_IYUV},
        {KwMakeFourCC('N', 'V', '1', '2'), ZR_PIXMAP_NV12, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('Y', 'U', 'Y', '2'), ZR_PIXMAP_YUYV, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('Y', 'U', 'Y', 'V'), ZR_PIXMAP_YUYV, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('U', 'Y', 'V', 'Y'), ZR_PIXMAP_UYVY, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('H', 'D', 'Y', 'C'), ZR_PIXMAP_UYVY709, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('Y', 'V', '2', '4'), ZR_PIXMAP_YUV444, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('Y', 'V', '1', '6'), ZR_PIXMAP_YUV422, ZR_BITMAP_VARIANT_YV12},
        {KwMakeFourCC('Y', 'V', 'U', '9'), ZR_PIXMAP_YUV410, ZR_BITMAP_VARIANT_YV12},
    };
    // All four characters must match, case included: 'v210' is found, 'V210' is not. YV12, I420
    // and IYUV share one format, so only the variant keeps their plane order apart.
    for (const FourCC& c : kCodes) {
        if (c.code == compression) {
            *aVariant = c.variant;
            return c.format;
        }
    }
    return ZR_PIXMAP_NULL;
}

// Lays out the absolute height first, then adapts the result to the bitmap. RGB888 of width 5 has
// pitch 16: height 3 gives data 32 and pitch -16, height -3 leaves data 0 and pitch 16.
uint32_t ZrPixmap_CreateBitmapLayout(ZrPixmapLayout* aLayout, int32_t aWidth, int32_t aHeight, int32_t aFormat,
                                     int aVariant, uint32_t* aPalette)
{
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aFormat));
    // In 64 bits, as the absolute value of INT32_MIN does not fit int32_t; that one height is
    // refused below.
    const int64_t rows = aHeight < 0 ? -static_cast<int64_t>(aHeight) : aHeight;
    if (rows > INT32_MAX) {
        *aLayout = ZrPixmapLayout{};
        LogRefused("Bitmap layout", aFormat, aWidth, aHeight, 1);
        return 0;
    }
    // Bitmap rows are padded to 4 bytes; the rows of three-plane formats follow each other without
    // padding.
    const uint32_t total = ZrPixmap_CreateLinearLayout(aLayout, aFormat, aWidth, static_cast<int32_t>(rows),
                                                       info.chromaPlanes <= 1 ? 4 : 1);
    if (aLayout->format != aFormat) {
        return 0; // refused
    }
    switch (aFormat) {
    case ZR_PIXMAP_PAL8:
    case ZR_PIXMAP_XRGB1555:
    case ZR_PIXMAP_RGB565:
    case ZR_PIXMAP_RGB888:
    case ZR_PIXMAP_XRGB8888:
        if (aFormat == ZR_PIXMAP_PAL8) {
            aLayout->palette = aPalette;
        }
        if (aHeight > 0) {
            // The top row is the last one in the buffer, so data moves there while the pitch is
            // still positive.
            aLayout->data = static_cast<intptr_t>(aLayout->pitch) * (aHeight - 1);
            aLayout->pitch = -aLayout->pitch;
        }
        break;
    case ZR_PIXMAP_YUV420:
    case ZR_PIXMAP_YUV410:
        // Cr is stored before Cb here, while data2 must be Cb. In a 4x4 YV12 picture the offsets
        // 16 and 20 trade places, so data2 becomes 20 and data3 becomes 16.
        if (aFormat == ZR_PIXMAP_YUV410 || aVariant < ZR_BITMAP_VARIANT_I420) {
            const intptr_t data2 = aLayout->data2;
            const int32_t pitch2 = aLayout->pitch2;
            aLayout->data2 = aLayout->data3;
            aLayout->pitch2 = aLayout->pitch3;
            aLayout->data3 = data2;
            aLayout->pitch3 = pitch2;
        }
        break;
    default:
        break;
    }
    return total;
}
