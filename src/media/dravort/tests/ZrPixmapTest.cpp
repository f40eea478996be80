/*
 * Checks the pixmap format table and the functions that lay out, move, flip and validate pixmaps.
 * A format code selects a descriptor with block size, chroma shifts and palette size, and the byte
 * counts and plane positions expected in the case tables follow from it. Moving, flipping and
 * taking a field are judged by pointers, pitches and heights, so some pixmaps here use invented
 * addresses. Refused sizes and invalid planes are also checked through the captured debugger
 * output, and CGuardPage supplies memory whose end is known to the byte.
 */
#include "ZrPixmap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformDebug.h"
#include "ZrMempool.h"
#include "ZrPixmapAccess.h"

namespace {

// One expected descriptor; v holds its columns in the order given above the table.
struct Row
{
    uint32_t code;
    const char* name;
    int32_t v[11];
};

TEST(ZrPixmapFormatTest, DescriptorTableHoldsEveryFormat)
{
    // packed, blockWidth, blockHeight, blockWidthShift, blockHeightShift, bytesPerBlock, chromaPlanes, chromaShiftX,
    // chromaShiftY, chromaBytes, paletteSize
    const Row rows[] = {
        {0, "null", {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},        {1, "Pal1", {1, 8, 1, 3, 0, 1, 0, 0, 0, 0, 2}},
        {2, "Pal2", {1, 4, 1, 2, 0, 1, 0, 0, 0, 0, 4}},        {3, "Pal4", {1, 2, 1, 1, 0, 1, 0, 0, 0, 0, 16}},
        {4, "Pal8", {0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 256}},      {5, "XRGB1555", {0, 1, 1, 0, 0, 2, 0, 0, 0, 0, 0}},
        {6, "RGB565", {0, 1, 1, 0, 0, 2, 0, 0, 0, 0, 0}},      {7, "RGB888", {0, 1, 1, 0, 0, 3, 0, 0, 0, 0, 0}},
        {8, "XRGB8888", {0, 1, 1, 0, 0, 4, 0, 0, 0, 0, 0}},    {9, "Y8", {0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
        {10, "UYVY", {1, 2, 1, 1, 0, 4, 0, 0, 0, 0, 0}},       {11, "YUYV", {1, 2, 1, 1, 0, 4, 0, 0, 0, 0, 0}},
        {12, "XVYU", {0, 1, 1, 0, 0, 4, 0, 0, 0, 0, 0}},       {13, "YUV444", {0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 0}},
        {14, "YUV422", {0, 1, 1, 0, 0, 1, 2, 1, 0, 1, 0}},     {15, "YUV420", {0, 1, 1, 0, 0, 1, 2, 1, 1, 1, 0}},
        {16, "YUV411", {0, 1, 1, 0, 0, 1, 2, 2, 0, 1, 0}},     {17, "YUV410", {0, 1, 1, 0, 0, 1, 2, 2, 2, 1, 0}},
        {18, "YUV422C", {0, 1, 1, 0, 0, 1, 2, 1, 0, 1, 0}},    {19, "YUV420C", {0, 1, 1, 0, 0, 1, 2, 1, 1, 1, 0}},
        {20, "YUV422_16F", {0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 0}}, {21, "v210", {1, 24, 1, 2, 0, 64, 0, 0, 0, 1, 0}},
        {22, "UYVY-709", {1, 2, 1, 1, 0, 4, 0, 0, 0, 0, 0}},   {23, "NV12", {0, 1, 1, 0, 0, 1, 1, 1, 1, 2, 0}},
    };
    // Compares with the format count, so a new format without a row here fails at once instead of
    // going unchecked.
    ASSERT_EQ(std::size(rows), ZR_PIXMAP_FORMAT_COUNT);
    for (const Row& r : rows) {
        const ZrPixmapFormatInfo* i = ZrPixmap_GetFormatInfo(r.code);
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(i->name, r.name);
        const int32_t got[11] = {i->packed,           i->blockWidth,    i->blockHeight,  i->blockWidthShift,
                                 i->blockHeightShift, i->bytesPerBlock, i->chromaPlanes, i->chromaShiftX,
                                 i->chromaShiftY,     i->chromaBytes,   i->paletteSize};
        for (int k = 0; k < 11; ++k) {
            // Code and name are columns 0 and 1, so v starts at column 2.
            EXPECT_EQ(got[k], r.v[k]) << "column " << k + 2;
        }
        EXPECT_EQ(i->reserved, 0);
    }
    // 24 is the first code past the table. Unknown codes give the very entry of format 0, not a
    // null pointer, so callers can read the result.
    for (uint32_t code : {24u, 255u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ZrPixmap_GetFormatInfo(code), ZrPixmap_GetFormatInfo(0)) << code;
    }
}

// Two pages, the second without access: a plane that reaches into it is unreadable.
class CGuardPage
{
public:
    // Maps both pages in one piece so that they are adjacent, then takes the access away. A read
    // even one byte past the first page faults.
    CGuardPage()
    {
        m_nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_pBase = static_cast<uint8_t*>(
            mmap(nullptr, 2 * m_nPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_pBase + m_nPage, m_nPage, PROT_NONE);
    }
    ~CGuardPage() { munmap(m_pBase, 2 * m_nPage); }
    // aBytes readable bytes end exactly at the guard.
    uint8_t* EndingAtGuard(size_t aBytes) { return m_pBase + m_nPage - aBytes; }

private:
    size_t m_nPage;
    uint8_t* m_pBase;
};

TEST(ZrPixmapAccessTest, CreateLinearLaysOutPlanesAndPalette)
{
    // Sizes round up at each step. YUV420 at 5x3 has rows of 5 bytes padded to 8, and chroma of
    // 3x2 with rows padded to 4: 24 + 8 + 8. UYVY at width 5 takes 3 blocks of 4 bytes, 12, padded
    // to 16. V210 at width 25 takes two blocks of 64 bytes.
    struct Case
    {
        int32_t format, width, height, alignment;
        // pitch2 is 0 without chroma. NV12 has Cb and Cr together in one plane, so 5 pixels give 3
        // pairs, or 6 bytes, in 3 rows.
        int32_t pitch, pitch2;
        uint32_t planeBytes; // primary and chroma planes
        bool palette;
    } cases[] = {
        {ZR_PIXMAP_YUV420, 5, 3, 4, 8, 4, 24 + 8 + 8, false},
        {ZR_PIXMAP_PAL8, 3, 2, 1, 3, 0, 6, true},
        {ZR_PIXMAP_PAL1, 10, 1, 1, 2, 0, 2, true}, // 10 pixels in 2 bytes
        {ZR_PIXMAP_UYVY, 5, 2, 16, 16, 0, 32, false},
        {ZR_PIXMAP_V210, 25, 1, 1, 128, 0, 128, false},
        {ZR_PIXMAP_NV12, 5, 5, 1, 5, 6, 25 + 18, false},
        {ZR_PIXMAP_YUV410, 5, 5, 1, 5, 2, 25 + 4 + 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZrPixmap_GetFormatInfo(c.format)->name);
        ZrPixmap* p = ZrPixmap_CreateLinear(c.format, c.width, c.height, c.alignment);
        ASSERT_NE(p, nullptr);
        const auto* block = reinterpret_cast<uint8_t*>(p);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        EXPECT_EQ(p->format, c.format);
        EXPECT_EQ(p->pitch, c.pitch);
        EXPECT_EQ(p->data, block + kZrPixmapLinearHeader);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p->data) % 16, 0u);
        EXPECT_EQ(p->pitch2, c.pitch2);
        const ZrPixmapFormatInfo* info = ZrPixmap_GetFormatInfo(c.format);
        if (info->chromaPlanes >= 1) {
            EXPECT_EQ(p->data2, p->data + int64_t{p->pitch} * ZrPxGeometry::PrimaryRows(*info, c.height));
        } else {
            EXPECT_EQ(p->data2, nullptr);
        }
        if (info->chromaPlanes == 2) {
            EXPECT_EQ(p->pitch3, p->pitch2);
            EXPECT_EQ(p->data3, p->data2 + int64_t{p->pitch2} * ZrPxGeometry::ChromaRows(*info, c.height));
        } else {
            EXPECT_EQ(p->data3, nullptr);
        }
        if (c.palette) {
            // The palette lies behind the last plane; its entries take 4 bytes each, 1024 in all
            // for Pal8.
            EXPECT_EQ(reinterpret_cast<uint8_t*>(p->palette), p->data + c.planeBytes);
            std::memset(p->palette, 0xA5, 4 * size_t(info->paletteSize)); // the whole palette is ours
        } else {
            EXPECT_EQ(p->palette, nullptr);
        }
        // The layout call has to agree with the created pixmap, but gives distances from the first
        // plane in place of pointers. The size it returns leaves the palette out, and a plane the
        // format lacks has offset 0.
        ZrPixmapLayout layout;
        EXPECT_EQ(ZrPixmap_CreateLinearLayout(&layout, c.format, c.width, c.height, c.alignment), c.planeBytes);
        EXPECT_EQ(layout.data, 0);
        EXPECT_EQ(layout.data2, p->data2 ? p->data2 - p->data : 0);
        EXPECT_EQ(layout.data3, p->data3 ? p->data3 - p->data : 0);
        EXPECT_EQ(layout.pitch, p->pitch);
        EXPECT_EQ(layout.palette, nullptr);
        ZrPixmap_DestroyLinear(p);
    }
}

TEST(ZrPixmapAccessTest, SizesTheRecordCannotHoldAreRefusedWithALogLine)
{
    KwPlatformDebugCaptureStart();
    struct Case
    {
        // 65536 x 65536 x 4 bytes is 2^34, and a width of 0x7FFFFFFF with 4 bytes per pixel makes
        // the pitch overflow 32 bits. Negative sizes and alignments that are not a power of two
        // are refused too.
        int32_t format, width, height, alignment;
    } cases[] = {
        {ZR_PIXMAP_XRGB8888, 65536, 65536, 1}, // 16 GiB
        {ZR_PIXMAP_XRGB8888, 0x7FFFFFFF, 1, 1},
        {ZR_PIXMAP_YUV420, -2, 4, 1},
        {ZR_PIXMAP_YUV420, 4, -2, 1},
        {ZR_PIXMAP_Y8, 4, 4, 3},
        {ZR_PIXMAP_Y8, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " align " << c.alignment);
        EXPECT_EQ(ZrPixmap_CreateLinear(c.format, c.width, c.height, c.alignment), nullptr);
        ZrPixmapLayout layout;
        // A marker value: a refused layout must be cleared, not left as it was.
        layout.pitch = 77;
        EXPECT_EQ(ZrPixmap_CreateLinearLayout(&layout, c.format, c.width, c.height, c.alignment), 0u);
        EXPECT_EQ(layout.pitch, 0);
    }
    const std::string log = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    EXPECT_NE(log.find("Error: ZrPixmap: Linear pixmap refused: format=XRGB8888, dimensions=65536x65536"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ZrPixmap: Pixmap layout refused: format=Y8, dimensions=4x4, alignment=3"), std::string::npos);
}

TEST(ZrPixmapAccessTest, UnknownFormatsAreLaidOutEmptyAndKeepTheirCode)
{
    ZrPixmap* p = ZrPixmap_CreateLinear(99, 16, 16, 4);
    ASSERT_NE(p, nullptr);
    // Code 99 is laid out with the entry of format 0, which has 0 bytes per block, hence the pitch
    // of 0. The caller's code is stored unchanged.
    EXPECT_EQ(p->format, 99);
    EXPECT_EQ(p->pitch, 0);
    ZrPixmap_DestroyLinear(p);
}

TEST(ZrPixmapAccessTest, OffsetMovesEveryPlaneByItsOwnGeometry)
{
    // An invented address is enough, as the checks compare pointers and read no pixels.
    uint8_t* base = reinterpret_cast<uint8_t*>(0x100000);
    struct Case
    {
        int32_t format, x, y;
        // For YUV420 at 3,3 the primary plane moves by 3 * 100 + 3. Chroma moves by 3 >> 1 = 1 in
        // both directions, which is 50 + 1 and 40 + 1.
        int64_t data, data2, data3; // moves; pitches 100, 50, 40
        // Rounding up gives (3 + 1) >> 1 = 2, so 100 + 2 and 80 + 2. At -3 the plain shift goes
        // down to -2 and the rounded one to -1.
        int64_t upData, upData2, upData3; // the same with every division rounding up
    } cases[] = {
        {ZR_PIXMAP_UYVY, 3, 1, 100 + 8, 0, 0, 100 + 8, 0, 0}, // x = 3 is two blocks
        {ZR_PIXMAP_V210, 25, 2, 200 + 128, 0, 0, 200 + 128, 0, 0},
        {ZR_PIXMAP_YUV420, 3, 3, 300 + 3, 50 + 1, 40 + 1, 303, 100 + 2, 80 + 2},
        {ZR_PIXMAP_YUV410, 5, 5, 505, 50 + 1, 40 + 1, 505, 100 + 2, 80 + 2},
        {ZR_PIXMAP_NV12, 3, 1, 103, 0 + 2, 0, 103, 50 + 4, 0},
        {ZR_PIXMAP_YUV420, -3, -3, -303, -100 - 2, -80 - 2, -303, -50 - 1, -40 - 1}, // arithmetic shifts
        {ZR_PIXMAP_XRGB8888, 2, 3, 308, 0, 0, 308, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ZrPixmap_GetFormatInfo(c.format)->name << " " << c.x << "," << c.y);
        ZrPixmap src{7, 9, 100, c.format, base, reinterpret_cast<uint32_t*>(base), base, 50, base, 40};
        ZrPixmap dst;
        EXPECT_EQ(ZrPixmap_Offset(&dst, &src, c.x, c.y), &dst);
        EXPECT_EQ(dst.data - base, c.data);
        EXPECT_EQ(dst.data2 - base, c.data2);
        EXPECT_EQ(dst.data3 - base, c.data3);
        EXPECT_EQ(dst.width, 7);
        EXPECT_EQ(dst.palette, src.palette);
        ZrPixmap_OffsetRoundUp(&dst, &src, c.x, c.y);
        EXPECT_EQ(dst.data - base, c.upData);
        EXPECT_EQ(dst.data2 - base, c.upData2);
        EXPECT_EQ(dst.data3 - base, c.upData3);
    }
}

TEST(ZrPixmapAccessTest, FlipFieldAndMemoryEnd)
{
    // 6x5 gives rows of 6 bytes and chroma planes of 3x3, as 5 rows halve up to 3.
    ZrPixmap* p = ZrPixmap_CreateLinear(ZR_PIXMAP_YUV420, 6, 5, 1);
    ASSERT_NE(p, nullptr);
    const ZrPixmap top = *p;
    ZrPixmap_FlipV(p);
    // The flip points at the last row, 4 rows down, and turns the pitch negative, so row 0 is now
    // the bottom one.
    EXPECT_EQ(p->data, top.data + 6 * 4);
    EXPECT_EQ(p->pitch, -6);
    EXPECT_EQ(p->data2, top.data2 + 3 * 2);
    EXPECT_EQ(p->pitch3, -3);
    // The top row of a bottom-up plane lies highest.
    EXPECT_EQ(ZrPixmap_GetMemoryEnd(p), top.data3 + 3 * 3);
    // Described the other way up, the end is the same: Cr is the last plane, with 3 rows of 3
    // bytes.
    EXPECT_EQ(ZrPixmap_GetMemoryEnd(&top), top.data3 + 3 * 3);
    ZrPixmap_FlipV(p);
    EXPECT_EQ(std::memcmp(p, &top, sizeof(ZrPixmap)), 0);

    ZrPixmap field;
    for (int bottom : {0, 1}) {
        ZrPixmap_GetField(&field, &top, bottom);
        // A field has every second row: 5 rows give 2, the pitch doubles, and the bottom field
        // starts one row down.
        EXPECT_EQ(field.height, 2);
        EXPECT_EQ(field.pitch, 12);
        EXPECT_EQ(field.pitch2, 6);
        EXPECT_EQ(field.data, top.data + (bottom ? 6 : 0));
        EXPECT_EQ(field.data2, top.data2); // vertically subsampled chroma is shared
    }
    ZrPixmap_DestroyLinear(p);

    // YUV422 halves chroma in width alone, so there is a chroma row for each picture row, and the
    // bottom field moves down one there too, by 2 bytes.
    ZrPixmap yuv422{4,
                    4,
                    4,
                    ZR_PIXMAP_YUV422,
                    reinterpret_cast<uint8_t*>(0x1000),
                    nullptr,
                    reinterpret_cast<uint8_t*>(0x2000),
                    2,
                    reinterpret_cast<uint8_t*>(0x3000),
                    2};
    ZrPixmap_GetField(&field, &yuv422, 1);
    EXPECT_EQ(field.data2, yuv422.data2 + 2);
    EXPECT_EQ(field.data3, yuv422.data3 + 2);
    ZrPixmap rgb{4, 4, 16, ZR_PIXMAP_XRGB8888, reinterpret_cast<uint8_t*>(0x1000), nullptr, nullptr, 0, nullptr, 0};
    ZrPixmap_GetField(&field, &rgb, 1);
    EXPECT_EQ(field.data2, nullptr); // planes the format lacks stay untouched
}

// Fills in the fields the tests vary and leaves width, height and the rest 0; the format lookup
// has to manage with these.
BITMAPINFOHEADER Header(DWORD aCompression, WORD aBits, WORD aPlanes = 1)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biPlanes = aPlanes;
    h.biBitCount = aBits;
    h.biCompression = aCompression;
    return h;
}

TEST(ZrPixmapAccessTest, BitmapHeadersNameTheirFormat)
{
    struct Case
    {
        DWORD compression;
        WORD bits, planes;
        int32_t format;
        // Tells apart codes that share a format: YV12 gives 1, I420 2 and IYUV 3. The other cases
        // give 1, those without a format included.
        int variant;
    } cases[] = {
        {BI_RGB, 1, 1, ZR_PIXMAP_PAL1, 1},
        {BI_RGB, 2, 1, ZR_PIXMAP_PAL2, 1},
        {BI_RGB, 4, 1, ZR_PIXMAP_PAL4, 1},
        {BI_RGB, 8, 1, ZR_PIXMAP_PAL8, 1},
        {BI_RGB, 16, 1, ZR_PIXMAP_XRGB1555, 1},
        {BI_RGB, 24, 1, ZR_PIXMAP_RGB888, 1},
        {BI_RGB, 32, 1, ZR_PIXMAP_XRGB8888, 1},
        {BI_RGB, 16, 2, ZR_PIXMAP_NULL, 1},
        {BI_RGB, 15, 1, ZR_PIXMAP_NULL, 1},
        {KwMakeFourCC('Y', '8', '0', '0'), 8, 1, ZR_PIXMAP_Y8, 1},
        {KwMakeFourCC('Y', '8', ' ', ' '), 8, 1, ZR_PIXMAP_Y8, 1},
        {KwMakeFourCC('v', '2', '1', '0'), 0, 1, ZR_PIXMAP_V210, 1},
        {KwMakeFourCC('Y', 'V', '1', '2'), 12, 1, ZR_PIXMAP_YUV420, 1},
        {KwMakeFourCC('I', '4', '2', '0'), 12, 1, ZR_PIXMAP_YUV420, 2},
        {KwMakeFourCC('I', 'Y', 'U', 'V'), 12, 1, ZR_PIXMAP_YUV420, 3},
        {KwMakeFourCC('N', 'V', '1', '2'), 12, 1, ZR_PIXMAP_NV12, 1},
        {KwMakeFourCC('Y', 'U', 'Y', '2'), 16, 1, ZR_PIXMAP_YUYV, 1},
        {KwMakeFourCC('Y', 'U', 'Y', 'V'), 16, 1, ZR_PIXMAP_YUYV, 1},
        {KwMakeFourCC('U', 'Y', 'V', 'Y'), 16, 1, ZR_PIXMAP_UYVY, 1},
        {KwMakeFourCC('H', 'D', 'Y', 'C'), 16, 1, ZR_PIXMAP_UYVY709, 1},
        {KwMakeFourCC('Y', 'V', '2', '4'), 24, 1, ZR_PIXMAP_YUV444, 1},
        {KwMakeFourCC('Y', 'V', '1', '6'), 16, 1, ZR_PIXMAP_YUV422, 1},
        {KwMakeFourCC('Y', 'V', 'U', '9'), 9, 1, ZR_PIXMAP_YUV410, 1},
        {KwMakeFourCC('M', 'J', 'P', 'G'), 24, 1, ZR_PIXMAP_NULL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.compression << " bits " << std::dec << c.bits);
        BITMAPINFOHEADER h = Header(c.compression, c.bits, c.planes);
        int variant = 77;
        EXPECT_EQ(ZrPixmap_GetFormatFromBitmapInfo(&h, &variant), c.format);
        EXPECT_EQ(variant, c.variant);
    }
    // With BI_BITFIELDS the three colour masks follow the header directly in memory, which this
    // struct reproduces.
    struct Masked
    {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    };
    // The masks have to match in order and depth: red and blue swapped, or 24 bits, give no
    // format.
    struct MaskCase
    {
        WORD bits;
        DWORD r, g, b;
        int32_t format;
    } masks[] = {
        {16, 0x7C00, 0x3E0, 0x1F, ZR_PIXMAP_XRGB1555},    {16, 0xF800, 0x7E0, 0x1F, ZR_PIXMAP_RGB565},
        {32, 0xFF0000, 0xFF00, 0xFF, ZR_PIXMAP_XRGB8888}, {32, 0xFF, 0xFF00, 0xFF0000, ZR_PIXMAP_NULL},
        {24, 0xFF0000, 0xFF00, 0xFF, ZR_PIXMAP_NULL},
    };
    for (const MaskCase& m : masks) {
        Masked h{Header(BI_BITFIELDS, m.bits), {m.r, m.g, m.b}};
        int variant = 0;
        EXPECT_EQ(ZrPixmap_GetFormatFromBitmapInfo(&h.h, &variant), m.format) << std::hex << m.r;
    }
    int variant = 77;
    // A null header gives the null format and leaves the variant as it was.
    EXPECT_EQ(ZrPixmap_GetFormatFromBitmapInfo(nullptr, &variant), ZR_PIXMAP_NULL);
    EXPECT_EQ(variant, 77);
}

TEST(ZrPixmapAccessTest, BitmapLayoutsRunRgbBottomUpAndPutYv12CrFirst)
{
    ZrPixmapLayout l;
    // A positive height means bottom-up, as in Windows bitmaps: rows of 40 bytes, the top one at 3
    // * 40 = 120, and a negative pitch.
    EXPECT_EQ(ZrPixmap_CreateBitmapLayout(&l, 10, 4, ZR_PIXMAP_XRGB8888, 1, nullptr), 160u);
    EXPECT_EQ(l.pitch, -40);
    EXPECT_EQ(l.data, 120);
    // A negative height means top-down; the layout itself gets the positive row count.
    EXPECT_EQ(ZrPixmap_CreateBitmapLayout(&l, 10, -4, ZR_PIXMAP_XRGB8888, 1, nullptr), 160u);
    EXPECT_EQ(l.pitch, 40);
    EXPECT_EQ(l.data, 0);
    EXPECT_EQ(l.height, 4);
    // RGB888 rows padded to 4 bytes.
    EXPECT_EQ(ZrPixmap_CreateBitmapLayout(&l, 3, 2, ZR_PIXMAP_RGB888, 1, nullptr), 24u);
    // 3 pixels take 9 bytes, padded to 12, and two rows make the 24.
    EXPECT_EQ(l.pitch, -12);

    uint32_t palette[256];
    ZrPixmap_CreateBitmapLayout(&l, 3, 2, ZR_PIXMAP_PAL8, 1, palette);
    EXPECT_EQ(l.palette, palette);
    EXPECT_EQ(l.pitch, -4);
    // Pal4 gets neither the palette nor the bottom-up order, unlike Pal8. 10 pixels take 5 bytes,
    // padded to 8.
    ZrPixmap_CreateBitmapLayout(&l, 10, 2, ZR_PIXMAP_PAL4, 1, palette);
    EXPECT_EQ(l.palette, nullptr);
    EXPECT_EQ(l.pitch, 8);

    // YUV420 8x4: Y 32 bytes, chroma 4x2 each, unpadded.
    struct Case
    {
        int32_t format;
        // Decides which chroma plane comes first. For YV12 that is Cr: data3 is at 32 and data2
        // follows 8 bytes later at 40. YUV422 puts Cb first although its variant is 1 as well.
        int variant;
        intptr_t data2, data3;
    } cases[] = {
        {ZR_PIXMAP_YUV420, 1, 40, 32}, // YV12
        {ZR_PIXMAP_YUV420, 2, 32, 40}, // I420
        {ZR_PIXMAP_YUV420, 3, 32, 40}, // IYUV
        {ZR_PIXMAP_YUV410, 1, 34, 32}, // YVU9: chroma 2x1
        {ZR_PIXMAP_YUV422, 1, 32, 48},
    };
    for (const Case& c : cases) {
        ZrPixmap_CreateBitmapLayout(&l, 8, 4, c.format, c.variant, nullptr);
        EXPECT_EQ(l.data2, c.data2) << c.format << "/" << c.variant;
        EXPECT_EQ(l.data3, c.data3) << c.format << "/" << c.variant;
        EXPECT_GT(l.pitch, 0);
    }
    // 16 bytes of luma, then 2 chroma rows of 2 pairs, 4 bytes each: 24. There is no third plane,
    // so its offset is 0.
    EXPECT_EQ(ZrPixmap_CreateLinearLayout(&l, ZR_PIXMAP_NV12, 4, 4, 1), 24u);
    EXPECT_EQ(l.data2, 16);
    EXPECT_EQ(l.pitch2, 4);
    EXPECT_EQ(l.data3, 0);
}

TEST(ZrPixmapAccessTest, AssertValidNamesTheFirstUnreadablePlane)
{
    CGuardPage guard;
    static uint8_t readable[4096];
    struct Case
    {
        const char* name;
        // Built in the order width, height, pitch, format, data, palette, data2, pitch2, data3,
        // pitch3, where data2 is Cb and data3 is Cr.
        ZrPixmap pixmap;
        int valid;
        const char* text; // expected in the log, or null for no line
    };
    uint8_t* y = guard.EndingAtGuard(16); // exactly a 4x4 plane
    static uint32_t palette[256];
    // With pitch 4 the last row of a plane 5 wide starts at 12 and ends at 17, one byte over the
    // guard. A chroma plane of YUV420 at 4x4 needs 2 x 2 = 4 bytes, so 3 before the guard are too
    // few. The null format has no bytes to read, so null pointers pass.
    Case cases[] = {
        {"fits the guard", {4, 4, 4, ZR_PIXMAP_Y8, y, nullptr, nullptr, 0, nullptr, 0}, 1, nullptr},
        {"a byte too many", {5, 4, 4, ZR_PIXMAP_Y8, y, nullptr, nullptr, 0, nullptr, 0}, 0, "Invalid primary plane"},
        {"bottom-up fits", {4, 4, -4, ZR_PIXMAP_Y8, y + 12, nullptr, nullptr, 0, nullptr, 0}, 1, nullptr},
        {"bottom-up reaches past", {4, 5, -4, ZR_PIXMAP_Y8, y + 12, nullptr, nullptr, 0, nullptr, 0}, 1, nullptr},
        {"null plane", {4, 4, 4, ZR_PIXMAP_Y8, nullptr, nullptr, nullptr, 0, nullptr, 0}, 0, "Invalid primary plane"},
        {"null Cr",
         {4, 4, 4, ZR_PIXMAP_YUV420, readable, nullptr, readable, 2, nullptr, 2},
         0,
         "ZrPixmap: Invalid Cr plane detected in pixmap.\n        Pixmap info: format=YUV420, dimensions=4x4"},
        {"Cb past the guard",
         {4, 4, 4, ZR_PIXMAP_YUV420, readable, nullptr, guard.EndingAtGuard(3), 2, readable, 2},
         0,
         "Invalid Cb plane"},
        {"null palette",
         {4, 4, 4, ZR_PIXMAP_PAL8, readable, nullptr, nullptr, 0, nullptr, 0},
         0,
         "ZrPixmap:  Invalid palette detected in pixmap.\n        Pixmap info: format=Pal8, dimensions=4x4"},
        {"palette", {4, 4, 4, ZR_PIXMAP_PAL8, readable, palette, nullptr, 0, nullptr, 0}, 1, nullptr},
        {"null format", {4, 4, 4, ZR_PIXMAP_NULL, nullptr, nullptr, nullptr, 0, nullptr, 0}, 1, nullptr},
    };
    // The bottom-up pixmap of 5 rows starts one row above y, still inside the readable page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture starts anew for each case, so the log holds that case's output alone.
        KwPlatformDebugCaptureStart();
        EXPECT_EQ(ZrPixmap_AssertValid(&c.pixmap), c.valid);
        const std::string log = KwPlatformDebugCaptureTake();
        KwPlatformDebugCaptureStop();
        // A valid pixmap must log nothing at all, not just lack the error.
        if (c.text == nullptr) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find(c.text), std::string::npos) << log;
        }
    }
    KwPlatformDebugCaptureStart();
    // Index 1 is the case "a byte too many", so its place in the table matters. It runs again
    // because the full message holds the plane's address, which is known at run time and cannot
    // stand in the table.
    EXPECT_EQ(ZrPixmap_AssertValid(&cases[1].pixmap), 0);
    const std::string log = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    char base[64];
    std::snprintf(base, sizeof(base), "Base=0x%08llx, pitch=4, size=5x4 (bytes)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(y)));
    EXPECT_NE(log.find(std::string("Error: ZrPixmap: Invalid pixmap plane detected.\n        ") + base),
              std::string::npos)
        << log;
    EXPECT_EQ(ZrPixmap_AssertValid(nullptr), 0);
}

} // namespace
