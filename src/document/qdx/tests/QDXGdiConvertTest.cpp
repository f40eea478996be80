/*
 * Checks how record data becomes GDI structures (pens, brushes, region data, packed bitmaps) and
 * how lengths and points are mapped to a device. A test fills a record header by hand, passes the
 * record to a converter and compares the returned fields with worked values. The converters hand
 * back blocks that the caller releases with QDXFree; a null record gives a null pointer, and codes
 * out of range give null or a fallback style. The length tests need a DC, which MappedDc supplies
 * with a chosen scale.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "records/QDXBitmap.h"
#include "records/QDXBrush.h"
#include "records/QDXPen.h"
#include "records/QDXRegion.h"
#include "render/QDXGdiConvert.h"
#include "util/QDXDib.h"
#include "util/QDXUtil.h"

namespace {

// A memory DC with an anisotropic mapping of the given extents and origins.
struct MappedDc
{
    MappedDc(int aWindowExt, int aViewportExt, POINT aWindowOrg = {0, 0}, POINT aViewportOrg = {0, 0})
        : dc(CreateCompatibleDC(nullptr))
    {
        // The mode comes first because GDI ignores SetWindowExtEx and SetViewportExtEx while a
        // fixed mapping mode such as MM_TEXT is in force.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, aWindowExt, aWindowExt, nullptr);
        SetViewportExtEx(dc, aViewportExt, aViewportExt, nullptr);
        SetWindowOrgEx(dc, aWindowOrg.x, aWindowOrg.y, nullptr);
        SetViewportOrgEx(dc, aViewportOrg.x, aViewportOrg.y, nullptr);
    }
    ~MappedDc() { DeleteDC(dc); }
    HDC dc;
};

// Builds a pen record in memory. Entries take 4 bytes each, so three of them give a 12-byte block
// and a count of 3; the count is one byte, so a list can hold at most 255. Without entries no
// style data is set. The QDXAlloc block is not released here once SetStyleData has it.
std::unique_ptr<CQDXPen> MakePen(BYTE aStyle, WORD aWidth, DWORD aColor, std::vector<DWORD> aEntries = {})
{
    auto pen = std::make_unique<CQDXPen>();
    QDXPenHeader h{};
    h.style = aStyle;
    h.width = aWidth;
    h.color = aColor;
    h.count = BYTE(aEntries.size());
    pen->SetData(h);
    if (!aEntries.empty()) {
        BYTE* data = static_cast<BYTE*>(QDXAlloc(aEntries.size() * 4));
        std::memcpy(data, aEntries.data(), aEntries.size() * 4);
        pen->SetStyleData(data, DWORD(aEntries.size() * 4));
    }
    return pen;
}

} // namespace

TEST(QDXGdiConvertTest, LengthsAndPointsFollowTheMapping)
{
    const struct
    {
        // A length is multiplied by viewportExt / windowExt and rounded to the nearest integer,
        // halves away from zero: 1 x 3 / 2 = 1.5 gives 2, -1.5 gives -2, and 1 / 3 gives 0.
        int windowExt, viewportExt, length, dev;
    } lengths[] = {{1, 2, -1, -2}, {3, 1, 1, 0}, {2, 3, 1, 2}, {2, 3, -1, -2}, {1440, 96, 720, 48}};
    for (const auto& c : lengths) {
        MappedDc m(c.windowExt, c.viewportExt);
        EXPECT_EQ(QDXLogToDevX(m.dc, c.length), c.dev) << c.windowExt << "/" << c.viewportExt << " " << c.length;
    }
    MappedDc inch(1440, 96);
    // One pixel spans 1440 / 96 = 15 logical units, so a length of 1 is raised to 15, while 20 is
    // already longer than a pixel and stays.
    EXPECT_EQ(QDXMinDevLength(&inch.dc, 1), 15) << "one pixel in logical units";
    EXPECT_EQ(QDXMinDevLength(&inch.dc, 20), 20);
    const SIZE size = QDXLogToDevSize(inch.dc, SIZE{1440, -30});
    EXPECT_EQ(size.cx, 96);
    EXPECT_EQ(size.cy, -2);

    MappedDc shifted(2, 1, {10, 0}, {100, 50});
    // The expected numbers take half of each coordinate before the mapping, so 40 enters as 20 and
    // 8 as 4. With the rounding half included, 100 + 5.5 is cut to 105 and 100 - 5.5 = 94.5 to 94.
    const POINT in[] = {{40, 8}, {0, -8}};
    POINT out[2] = {{-1, -1}, {-1, -1}};
    // (20 - 10) / 2 = 5, (4 - 0) / 2 = 2, (0 - 10) / 2 = -5, -4 / 2 = -2: each rounded away from zero by a
    // half before the viewport origin is added, so the negative ones land a pixel further.
    QDXLogToDevPoint(shifted.dc, in, 2, out, 2);
    EXPECT_EQ(out[0].x, 105);
    EXPECT_EQ(out[0].y, 52);
    EXPECT_EQ(out[1].x, 94);
    EXPECT_EQ(out[1].y, 47);
    QDXLogToDevPoint(shifted.dc, in, 0, out, 1);
    EXPECT_EQ(out[0].x, 105) << "no points, nothing written";

    // Half a turn is 3.141594 here, not 3.1415927. EXPECT_FLOAT_EQ tolerates 4 units in the last
    // place and the closer value of pi falls outside that, so changing the constant fails the
    // test.
    EXPECT_FLOAT_EQ(QDXTenthDegreeToRadian(900), 1.570797f);
    EXPECT_EQ(QDXTenthDegreeToRadian(0), 0.0f);
    EXPECT_FLOAT_EQ(QDXTenthDegreeToRadian(-1800), -3.141594f);
}

TEST(QDXGdiConvertTest, PensBecomeLogicalOrExtendedByStyleJoinAndCap)
{
    const struct
    {
        BYTE style;
        // For these styles the top byte picks the kind: zero gives a LOGPEN, otherwise its low
        // nibble is the join and its high nibble the cap. 0x12 means join 2 (miter) and cap 1
        // (square).
        DWORD color;
        int kind;
        DWORD styleWord; // logical style, or the extended pen style word
    } cases[] = {
        {0, 0x0000FF, kQDXPenLogical, PS_SOLID},
        {2, 0x00FF00, kQDXPenLogical, PS_DOT},
        {6, 0, kQDXPenLogical, PS_INSIDEFRAME},
        {0, 0x01FF0000, kQDXPenExtended, 0x11000}, // bevel join
        {1, 0x12000000, kQDXPenExtended, PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER | 1},
        {0, 0x20000000, kQDXPenExtended, PS_GEOMETRIC | PS_ENDCAP_FLAT},
    };
    for (const auto& c : cases) {
        auto pen = MakePen(c.style, 0xFFFE, c.color);
        int kind = -1;
        void* made = QDXNewRecordPen(pen.get(), &kind);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(kind, c.kind);
        if (kind == kQDXPenLogical) {
            const LOGPEN* p = static_cast<LOGPEN*>(made);
            EXPECT_EQ(p->lopnStyle, c.styleWord);
            EXPECT_EQ(p->lopnWidth.x, -2) << "the width is signed";
            EXPECT_EQ(p->lopnColor, c.color);
        } else {
            const EXTLOGPEN* p = static_cast<EXTLOGPEN*>(made);
            EXPECT_EQ(p->elpPenStyle, c.styleWord) << std::hex << c.color;
            // The same 16 bits count as unsigned here, 65534, where LOGPEN reads them as -2.
            EXPECT_EQ(p->elpWidth, 0xFFFEu);
            EXPECT_EQ(p->elpColor, c.color & 0xFFFFFFu);
            EXPECT_EQ(p->elpBrushStyle, UINT(BS_SOLID));
        }
        QDXFree(made);
    }
    int kind = -1;
    EXPECT_EQ(QDXNewRecordPen(nullptr, &kind), nullptr);
    // kind is written even when there is no record, so a caller can switch on it without testing
    // the pointer first.
    EXPECT_EQ(kind, kQDXPenNone);
    auto badStyle = MakePen(8, 1, 0);
    EXPECT_EQ(QDXNewLogPen(badStyle.get()), nullptr);
    // Join and cap codes run from 0 to 2 in the table above; 3 in either nibble is refused.
    auto badJoin = MakePen(0, 1, 0x03000000);
    EXPECT_EQ(QDXNewExtLogPen(badJoin.get()), nullptr);
    auto badCap = MakePen(0, 1, 0x30000000);
    EXPECT_EQ(QDXNewExtLogPen(badCap.get()), nullptr);
}

TEST(QDXGdiConvertTest, UserStylePensCarryTheirEntries)
{
    // The colour's top byte is zero, so it is style 7 alone that makes this pen extended.
    auto user = MakePen(7, 3, 0x123456, {4, 2, 1});
    int kind = 0;
    EXTLOGPEN* pen = static_cast<EXTLOGPEN*>(QDXNewRecordPen(user.get(), &kind));
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(kind, kQDXPenExtended);
    EXPECT_EQ(pen->elpPenStyle, DWORD(PS_GEOMETRIC | PS_USERSTYLE));
    ASSERT_EQ(pen->elpNumEntries, 3u);
    EXPECT_EQ(pen->elpStyleEntry[0], 4u);
    EXPECT_EQ(pen->elpStyleEntry[2], 1u);
    QDXFree(pen);
    // A dash record of another style keeps its count but not its entries.
    auto dashed = MakePen(1, 3, 0x01000000, {9, 9});
    pen = QDXNewExtLogPen(dashed.get());
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->elpNumEntries, 2u);
    EXPECT_EQ(pen->elpStyleEntry[0], 0u);
    QDXFree(pen);
}

TEST(QDXGdiConvertTest, BrushesByStyleAndHatch)
{
    const struct
    {
        // Styles 0, 3 and 5 become solid and drop the hatch; style 2 keeps hatches up to 5 and
        // turns into a null brush at 6; styles 1, 4 and 128 are null brushes.
        BYTE style;
        BYTE hatch;
        UINT lbStyle;
        ULONG_PTR lbHatch;
    } cases[] = {{0, 3, BS_SOLID, 0}, {1, 0, BS_NULL, 0},  {2, 5, BS_HATCHED, 5}, {2, 6, BS_NULL, 0},
                 {3, 1, BS_SOLID, 0}, {5, 0, BS_SOLID, 0}, {4, 0, BS_NULL, 0},    {128, 0, BS_NULL, 0}};
    for (const auto& c : cases) {
        CQDXBrush record;
        QDXBrushHeader h{};
        h.style = c.style;
        h.red = 0x11;
        h.green = 0x22;
        h.blue = 0x33;
        h.hatch = c.hatch;
        record.SetData(h);
        LOGBRUSH* brush = QDXNewLogBrush(&record);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->lbStyle, c.lbStyle) << int(c.style) << "/" << int(c.hatch);
        EXPECT_EQ(brush->lbHatch, c.lbHatch);
        // COLORREF keeps red in the lowest byte, so 0x11, 0x22, 0x33 reads as 0x332211.
        EXPECT_EQ(brush->lbColor, 0x332211u);
        QDXFree(brush);
    }
    EXPECT_EQ(QDXNewLogBrush(nullptr), nullptr);
}

TEST(QDXGdiConvertTest, RegionDataCountsWholeRectanglesAndBoundsThem)
{
    const struct
    {
        // A rectangle is 16 bytes, so 32 + 8 bytes hold two whole ones. The bound starts at 10000,
        // 10000, 0, 0 and is only widened: a left of 10001 still gives 10000, and a right of -1
        // gives 0.
        std::vector<int32_t> values; // whole rectangles, then stray bytes as a partial one
        DWORD extraBytes;
        DWORD count;
        RECT bound;
    } cases[] = {
        {{5, 6, 20, 30, 1, 2, 3, 4}, 8, 2, {1, 2, 20, 30}},
        {{10001, 20000, 10050, 20010}, 0, 1, {10000, 10000, 10050, 20010}},
        {{-5, -6, -1, -2}, 0, 1, {-5, -6, 0, 0}},
        {{}, 0, 0, {10000, 10000, 0, 0}},
    };
    for (const auto& c : cases) {
        const DWORD length = DWORD(c.values.size() * 4 + c.extraBytes);
        BYTE* rects = static_cast<BYTE*>(QDXAlloc(length));
        std::memset(rects, 0x7F, length);
        // An empty vector may return a null data pointer, which memcpy must not be given.
        if (!c.values.empty())
            std::memcpy(rects, c.values.data(), c.values.size() * 4);
        CQDXRegion record;
        record.SetRegionData(rects, length);
        RGNDATA* data = QDXNewRegionData(&record);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->rdh.dwSize, 32u);
        EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
        EXPECT_EQ(data->rdh.nCount, c.count);
        EXPECT_EQ(data->rdh.nRgnSize, c.count * 16);
        EXPECT_EQ(data->rdh.rcBound.left, c.bound.left);
        EXPECT_EQ(data->rdh.rcBound.top, c.bound.top);
        EXPECT_EQ(data->rdh.rcBound.right, c.bound.right);
        EXPECT_EQ(data->rdh.rcBound.bottom, c.bound.bottom);
        QDXFree(data);
    }
    EXPECT_EQ(QDXNewRegionData(nullptr), nullptr);
}

TEST(QDXGdiConvertTest, PackedBitmapsJoinHeaderTableAndBits)
{
    // A 3 x 2 palette bitmap of 8 bits: rows of 4 bytes, a used-colour count of 0 gives the full table.
    std::vector<BYTE> header(40 + 256 * 4, 0);
    // The negative height marks a top-down bitmap and counts as 2 rows. A row of 3 bytes is padded
    // to 4, so the bits take 8 bytes.
    QDXBitmapInfoHeader info{40, 3, -2, 1, 8, 0, 0, 0, 0, 0, 0};
    std::memcpy(header.data(), &info, 40);
    header[40] = 0xAB;
    const BYTE pixels[6] = {1, 2, 3, 4, 5, 6}; // shorter than the 8 the rows take
    CQDXBitmap record;
    ASSERT_TRUE(record.SetBitmapData(nullptr, 0, pixels, 6, header.data(), DWORD(header.size())));
    DWORD length = 0;
    BYTE* packed = QDXNewPackedDib(&record, &length);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(length, 40u + 1024u + 8u);
    EXPECT_EQ(packed[40], 0xAB);
    EXPECT_EQ(packed[40 + 1024 + 5], 6);
    EXPECT_EQ(packed[40 + 1024 + 7], 0) << "bits the record lacks are zero";
    QDXFree(packed);

    CQDXBrush patternRecord;
    LOGBRUSH* brush = QDXNewDibPatternBrush(&patternRecord, &record);
    ASSERT_NE(brush, nullptr);
    // 6 is BS_DIBPATTERNPT, for which lbHatch holds a pointer to the packed bitmap and lbColor
    // tells how to read its colour table.
    EXPECT_EQ(brush->lbStyle, 6u);
    EXPECT_EQ(brush->lbColor, DIB_RGB_COLORS);
    EXPECT_EQ(reinterpret_cast<BYTE*>(brush->lbHatch)[40], 0xAB);
    // Two blocks are owned by the caller. The bitmap goes first, since its address is stored in
    // the brush.
    QDXFree(reinterpret_cast<void*>(brush->lbHatch));
    QDXFree(brush);

    // A header that claims a picture far beyond what memory should hold is refused.
    QDXBitmapInfoHeader huge{40, 100000, 100000, 1, 32, 0, 0, 0, 0, 0, 0};
    CQDXBitmap hugeRecord;
    ASSERT_TRUE(hugeRecord.SetBitmapData(nullptr, 0, pixels, 6, &huge, 40));
    EXPECT_EQ(QDXNewPackedDib(&hugeRecord), nullptr);
    EXPECT_EQ(QDXNewPackedDib(nullptr), nullptr);
}

TEST(QDXGdiConvertTest, CompressedBitmapsAreRestoredAndSplit)
{
    struct
    {
        QDXBitmapInfoHeader header;
        RGBQUAD table[16];
    } dib{};
    // A row of 8 pixels at 4 bits is 4 bytes, so 8 rows give the 32 bytes of pixel data.
    dib.header = QDXBitmapInfoHeader{40, 8, 8, 1, 4, 0, 32, 0, 0, 0, 0};
    dib.table[3] = RGBQUAD{1, 2, 3, 0};
    std::vector<BYTE> pixels(32, 0x33);
    WORD kind = 0;
    BYTE* packed = nullptr;
    DWORD packedLength = 0;
    ASSERT_TRUE(QDXCompressDib(&dib.header, pixels.data(), DWORD(pixels.size()), 30, &kind, &packed, &packedLength));
    ASSERT_EQ(kind, kQDXDibPacked);

    QDXDibParts parts;
    // The kind reported by QDXCompressDib must travel with the bytes, because the splitter uses it
    // to choose how to read them.
    ASSERT_TRUE(QDXSplitDib(packed, packedLength, kind, &parts));
    EXPECT_TRUE(parts.owned);
    EXPECT_EQ(parts.headerLength, 40u + 16u * 4u);
    EXPECT_EQ(parts.bitsLength, 32u);
    // Entry 3 starts at 40 + 12 and its third byte is red, stored as 3.
    EXPECT_EQ(parts.header[40 + 3 * 4 + 2], 3);
    EXPECT_EQ(parts.bits[31], 0x33);
    QDXFreeDibParts(&parts);
    EXPECT_FALSE(QDXSplitDib(pixels.data(), 32, kQDXDibJpeg, &parts)) << "not a JPEG";
    QDXFree(packed);
}

TEST(QDXGdiConvertTest, PathFlagsUnpack)
{
    int paint = -1, fill = -1, bk = -1;
    // 0xB6 is 1011 0110: the high nibble is paint 11, the lowest two bits 10 are fill 2, and the
    // two above them 01 are bk 1.
    QDXUnpackPathFlags(0xB6, &paint, &fill, &bk);
    EXPECT_EQ(paint, 11);
    EXPECT_EQ(fill, 2);
    EXPECT_EQ(bk, 1);
}
