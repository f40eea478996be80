#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "KwTestLogProbe.h"
#include "QDXTestSupport.h"
#include "records/QDXBitmap.h"
#include "records/QDXBitmapBlt.h"
#include "records/QDXBrush.h"
#include "records/QDXClip.h"
#include "records/QDXCreateObject.h"
#include "records/QDXFont.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXGlyphOutline.h"
#include "records/QDXPath.h"
#include "records/QDXPathCodec.h"
#include "records/QDXPattern.h"
#include "records/QDXPen.h"
#include "records/QDXRawData.h"
#include "records/QDXRegion.h"
#include "records/QDXRegionDraw.h"
#include "records/QDXStringObject.h"
#include "util/QDXUtil.h"

namespace {
std::vector<unsigned char> Serialise(CQDXIDObject& aRecord)
{
    CQDXMemArchive archive;
    aRecord.SerializeToArchive(archive);
    return QDXArchiveBytes(archive);
}

// Reads the bytes back through the factory and writes the result again.
std::vector<unsigned char> RoundTrip(const std::vector<unsigned char>& aBytes)
{
    CQDXMemArchive in(aBytes.data(), DWORD(aBytes.size()), false);
    std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(in.ReadObject(nullptr)));
    if (!object || !object->SerializeFromArchive(in))
        return {};
    return Serialise(*object);
}

CQDXPen* MakePen(BYTE aStyle, BYTE aCount)
{
    QDXPenHeader header{};
    header.style = aStyle;
    header.width = 3;
    header.color = 0x01332211;
    header.count = aCount;
    CQDXPen* pen = new CQDXPen;
    pen->SetData(header);
    return pen;
}
} // namespace

TEST(QDXRecordsTest, EachRecordWritesItsLengthAndReadsBackTheSameBytes)
{
    struct Case
    {
        const char* name;
        std::function<CQDXIDObject*()> make;
        size_t length;
    };
    const Case cases[] = {
        {"pen", [] { return MakePen(0, 0); }, 17},
        {"pen style 7",
         [] {
             CQDXPen* pen = MakePen(7, 2);
             DWORD* dashes = static_cast<DWORD*>(QDXAlloc(8));
             dashes[0] = 5;
             dashes[1] = 9;
             pen->SetStyleData(reinterpret_cast<BYTE*>(dashes), 8);
             return pen;
         },
         25},
        {"brush solid", [] { return new CQDXBrush(0x00FF8040); }, 14},
        {"brush hatched",
         [] {
             QDXBrushHeader header{};
             header.head.kind = 33;
             header.style = 2;
             header.extra[0] = 1;
             CQDXBrush* brush = new CQDXBrush;
             brush->SetData(header);
             return brush;
         },
         17},
        {"brush pattern",
         [] {
             QDXBrushHeader header{};
             header.head.kind = 33;
             header.style = 3;
             CQDXBrush* brush = new CQDXBrush;
             brush->SetData(header);
             return brush;
         },
         15},
        {"brush bitmap",
         [] {
             QDXBrushHeader header{};
             header.head.kind = 33;
             header.style = 5;
             header.bitmapId = 0x00C00007;
             CQDXBrush* brush = new CQDXBrush;
             brush->SetData(header);
             return brush;
         },
         18},
        {"region empty", [] { return new CQDXRegion; }, 11},
        {"region two",
         [] {
             QDXRegionHeader header{};
             header.count = 2;
             CQDXRegion* region = new CQDXRegion;
             region->SetData(header);
             int32_t* rects = static_cast<int32_t*>(QDXAlloc(32));
             for (int i = 0; i < 8; ++i)
                 rects[i] = i * 10 - 20;
             region->SetRegionData(reinterpret_cast<BYTE*>(rects), 32);
             return region;
         },
         43},
        {"string empty", [] { return new CQDXStringObject; }, 14},
        {"string narrow",
         [] {
             CQDXStringObject* s = new CQDXStringObject;
             s->SetString("Arial", false, 5);
             return s;
         },
         20},
        {"string wide",
         [] {
             CQDXStringObject* s = new CQDXStringObject;
             s->SetString(u"\u5b8b\u4f53", true, 2);
             return s;
         },
         20},
        {"raw data",
         [] {
             CQDXRawData* raw = new CQDXRawData;
             raw->SetRawData("\x89PNG", 4);
             return raw;
         },
         17},
        {"bitmap",
         [] {
             QDXBitmapHeader header{};
             header.width = 2;
             header.height = 2;
             header.bitsPerPixel = 24;
             header.compression = 3;
             CQDXBitmap* bitmap = new CQDXBitmap;
             bitmap->SetData(header);
             bitmap->SetBitmapData(nullptr, 0, "pixels", 6, "hdr", 3);
             return bitmap;
         },
         42},
        {"font descriptor",
         [] {
             QDXFontDescriptorHeader header{};
             header.escapement = 900;
             header.dwords[0] = 0x00C00001;
             header.bytes[3] = 134;
             CQDXFontDescriptor* font = new CQDXFontDescriptor;
             font->SetData(header);
             return font;
         },
         63},
        {"font",
         [] {
             CQDXFont* font = new CQDXFont;
             font->SetFontData("ttf", 3, 7);
             return font;
         },
         20},
        {"glyph outline",
         [] {
             CQDXGlyphOutline* glyph = new CQDXGlyphOutline;
             glyph->SetOutline(1, 2, "a", 1, "bb", 2, "ccc", 3);
             return glyph;
         },
         31},
        {"pattern",
         [] {
             QDXPatternHeader header{};
             header.width = 100;
             header.ropIndex = 0xF0;
             header.brushId = 0xFE0000FF;
             CQDXPattern* pattern = new CQDXPattern;
             pattern->SetData(header);
             return pattern;
         },
         30},
        {"bit-blt",
         [] {
             QDXBitmapBltHeader header{};
             header.rect[2] = -5;
             header.bitmapId = 0xFFFFFFFF;
             CQDXBitmapBlt* blt = new CQDXBitmapBlt;
             blt->SetData(header);
             return blt;
         },
         50},
        {"region draw",
         [] {
             QDXRegionDrawHeader header{};
             header.operation = 1;
             header.frameWidth = 2;
             CQDXRegionDraw* draw = new CQDXRegionDraw;
             draw->SetData(header);
             return draw;
         },
         23},
        {"clip", [] { return new CQDXClip; }, 14},
        {"drawing glyph", [] { return static_cast<CQDXIDObject*>(CreateObject(7, 255, 255, 0)); }, 27},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CQDXIDObject> record(c.make());
        std::vector<unsigned char> first = Serialise(*record);
        ASSERT_EQ(first.size(), c.length) << c.name;
        DWORD length = 0;
        std::memcpy(&length, first.data() + 1, 4);
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(Serialise(*record), first) << c.name << ": a second write differs";
        EXPECT_EQ(RoundTrip(first), first) << c.name << ": read back and written again differs";
    }
}

// A pen of another style holding dash data wrote it although readers skip it, putting them out of step.
TEST(QDXRecordsTest, PenWritesDashDataOnlyForTheUserStyle)
{
    std::unique_ptr<CQDXPen> pen(MakePen(2, 1));
    pen->SetStyleData(static_cast<BYTE*>(QDXAlloc(4)), 4);
    EXPECT_EQ(Serialise(*pen).size(), 17u);
    EXPECT_EQ(pen->GetDataLength(), 24u);
}

TEST(QDXRecordsTest, EqualAttributeRecordsCompareEqual)
{
    std::unique_ptr<CQDXPen> a(MakePen(0, 0)), b(MakePen(0, 0)), c(MakePen(1, 0));
    EXPECT_TRUE(a->IsEqual(b.get()));
    EXPECT_FALSE(a->IsEqual(c.get()));
    CQDXBrush brush(0x123456);
    EXPECT_FALSE(a->IsEqual(&brush));
    CQDXStringObject s1, s2, s3;
    s1.SetString("Arial", false, 5);
    s2.SetString("Arial", false, 5);
    s3.SetString("Arian", false, 5);
    EXPECT_TRUE(s1.IsEqual(&s2));
    EXPECT_FALSE(s1.IsEqual(&s3));
}

TEST(QDXRecordsTest, DamagedLengthsFailTheReadWithoutAllocating)
{
    const struct
    {
        const char* name;
        const char* hex;
    } cases[] = {
        {"raw data claiming 4 GiB", "10 11000000 00000000 ffffffff 00"},
        {"region claiming 65535 rectangles", "23 0b000000 00000000 ffff"},
        {"string claiming 2^32-1 wide characters", "30 0e000000 00000000 01 ffffffff"},
        {"pen dashes past the end", "20 11000000 00000000 07 0100 00000000 ff"},
        {"bitmap pixels past the end",
         "22 21000000 00000000 0100 0100 18 00 00 00000000 00000000 03 00001000 00000000"},
        {"glyph outline past the end", "27 19000000 00000000 0000 0000 ffffff00 00000000 00000000"},
        {"font past the end", "25 11000000 00000000 ffffff7f 00000000"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = QDXHex(c.hex);
        CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
        std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(CreateObject(bytes[0], 255, 255, 0)));
        ASSERT_TRUE(object) << c.name;
        EXPECT_FALSE(object->SerializeFromArchive(in)) << c.name;
    }
}

TEST(QDXRecordsTest, FactoryMakesEachTypeAndLogsUnknownOnes)
{
    const BYTE known[] = {1, 2, 3, 4, 6, 7, 16, 32, 33, 34, 35, 36, 37, 39, 48};
    for (BYTE type : known) {
        std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(CreateObject(type, 255, 255, 0)));
        ASSERT_TRUE(object) << int(type);
        EXPECT_EQ(object->GetType(), type);
    }
    std::unique_ptr<CQDXIDObject> pen(static_cast<CQDXIDObject*>(CreateObject(0x120, 255, 255, 0)));
    ASSERT_TRUE(pen);
    EXPECT_EQ(pen->GetType(), 32); // only the low byte counts
    CKwTestLogProbe log;
    EXPECT_EQ(CreateObject(38, 255, 255, 0), nullptr);
    KwLogWaitWrittenForTest();
    EXPECT_EQ(log.CountContaining("QDX Unknow ObjectType = 26"), 1u);
}

TEST(QDXRecordsTest, AttributeRecordsAreThePensToStrings)
{
    std::unique_ptr<CQDXPen> pen(MakePen(0, 0));
    CQDXStringObject text;
    CQDXPath path;
    EXPECT_TRUE(QDXIsAttributeObject(pen.get()));
    EXPECT_TRUE(QDXIsAttributeObject(&text));
    EXPECT_FALSE(QDXIsAttributeObject(&path));
}

TEST(QDXObjectIdTest, IdsCarrySharedBitTableAndSerial)
{
    DWORD id = 0x80000000u | (49u << 18) | 5u;
    EXPECT_EQ(QDXObjectIdTable(id), 49u);
    EXPECT_EQ(QDXObjectIdSerial(id), 5u);
    EXPECT_TRUE(QDXIsSharedObjectId(id));
    CQDXPen a, b;
    DWORD shared = a.GenerateObjectId(3, true);
    DWORD page = b.GenerateObjectId(3, false);
    EXPECT_EQ(shared, 0x80000000u | (3u << 18) | 1u);
    EXPECT_EQ(page, (3u << 18) | 1u);
}

// Past 2^18 - 1 page objects the serial spilled into the page bits, and the page refused its own objects.
TEST(QDXObjectIdTest, SerialsWrapWithinTheirBitsInsteadOfSpillingIntoThePage)
{
    QDXResetObjectSerialsForTesting(kQDXSerialMask - 1, 0);
    CQDXPen a, b;
    EXPECT_EQ(QDXObjectIdSerial(a.GenerateObjectId(7, false)), kQDXSerialMask);
    DWORD wrapped = b.GenerateObjectId(7, false);
    EXPECT_EQ(QDXObjectIdTable(wrapped), 7u);
    EXPECT_EQ(QDXObjectIdSerial(wrapped), 1u);
}

namespace {
std::vector<BYTE> MarkedTypes(const QDXPathCode& aCode)
{
    std::vector<BYTE> types;
    for (size_t i = 0; i < aCode.m_runs.size(); i += 2)
        types.insert(types.end(), aCode.m_runs[i], aCode.m_runs[i + 1]);
    return types;
}
} // namespace

TEST(QDXPathCodecTest, SmallStepsTakeOneByteEach)
{
    std::vector<QDXPoint> points;
    for (int i = 0; i < 10; ++i)
        points.push_back(QDXPoint{1000 + 3 * i, 500 - 2 * i});
    std::vector<BYTE> types(points.size(), 2);
    QDXPathCode code;
    QDXEncodePathPoints(points.data(), types.data(), int(points.size()), &code);
    EXPECT_EQ(code.m_coordinates.size(), 4u + 9u);
    std::vector<BYTE> marked = MarkedTypes(code);
    for (size_t i = 1; i < marked.size(); ++i)
        EXPECT_EQ(marked[i] & 0xF0, 0xF0);
}

TEST(QDXPathCodecTest, EncodingsFollowTheRanges)
{
    const struct
    {
        int prevX, x;
        BYTE xBits;
        size_t xBytes;
    } cases[] = {
        {300, -5, 0x10, 1}, // absolute byte 0xFB
        {1000, 1200, 0x00, 2}, // neither rule: a word
        {1000, 1100, 0x20, 1}, // the difference as a byte
    };
    for (const auto& c : cases) {
        QDXPoint points[2] = {{c.prevX, 1000}, {c.x, 1000 + 500}};
        BYTE types[2] = {6, 2};
        QDXPathCode code;
        QDXEncodePathPoints(points, types, 2, &code);
        std::vector<BYTE> marked = MarkedTypes(code);
        ASSERT_EQ(marked.size(), 2u);
        EXPECT_EQ(marked[1] & 0x30, c.xBits) << c.x;
        EXPECT_EQ(code.m_coordinates.size(), 4 + c.xBytes + 2) << c.x;
        if (c.x == -5) {
            EXPECT_EQ(code.m_coordinates[4], 0xFB);
        }
        QDXPoint back[2];
        BYTE backTypes[2];
        ASSERT_TRUE(QDXDecodePathPoints(code.m_runs.data(), DWORD(code.m_runs.size()), code.m_coordinates.data(),
                                        DWORD(code.m_coordinates.size()), 2, back, backTypes, nullptr));
        EXPECT_EQ(back[1].x, c.x);
        EXPECT_EQ(back[1].y, 1500);
        EXPECT_EQ(backTypes[1], 2);
    }
}

TEST(QDXPathCodecTest, RunsStopAt255)
{
    std::vector<QDXPoint> points(300, QDXPoint{5, 5});
    std::vector<BYTE> types(300, 2);
    types[0] = 2;
    points[0] = QDXPoint{5, 5};
    QDXPathCode code;
    QDXEncodePathPoints(points.data(), types.data(), 300, &code);
    // Point 0 has its own marked byte (no encoding bits); the other 299 are equal.
    ASSERT_EQ(code.m_runs.size(), 6u);
    EXPECT_EQ(code.m_runs[0], 1);
    EXPECT_EQ(code.m_runs[2], 255);
    EXPECT_EQ(code.m_runs[4], 44);
    EXPECT_EQ(code.m_runs[3], code.m_runs[5]);
}

TEST(QDXPathCodecTest, RandomPathsComeBackExactly)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        int n = int(random() % 200) + 1;
        std::vector<QDXPoint> points(static_cast<size_t>(n));
        std::vector<BYTE> types(static_cast<size_t>(n));
        int x = 0, y = 0;
        for (int i = 0; i < n; ++i) {
            int step = int(random() % 4);
            int range = step == 0 ? 8 : step == 1 ? 128 : step == 2 ? 3000 : 32767;
            x = std::max(-32768, std::min(32767, x + int(random() % (2 * range)) - range));
            y = std::max(-32768, std::min(32767, y + int(random() % (2 * range)) - range));
            points[size_t(i)] = QDXPoint{x, y};
            types[size_t(i)] = BYTE(random() % 16);
        }
        QDXPathCode code;
        QDXEncodePathPoints(points.data(), types.data(), n, &code);
        std::vector<QDXPoint> back(static_cast<size_t>(n));
        std::vector<BYTE> backTypes(static_cast<size_t>(n));
        DWORD used = 0;
        ASSERT_TRUE(QDXDecodePathPoints(code.m_runs.data(), DWORD(code.m_runs.size()), code.m_coordinates.data(),
                                        DWORD(code.m_coordinates.size()), n, back.data(), backTypes.data(), &used));
        EXPECT_EQ(used, code.m_coordinates.size());
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(back[size_t(i)].x, points[size_t(i)].x) << round << " " << i;
            ASSERT_EQ(back[size_t(i)].y, points[size_t(i)].y) << round << " " << i;
            ASSERT_EQ(backTypes[size_t(i)], types[size_t(i)]);
        }
    }
}

TEST(QDXPathCodecTest, PathRecordsRoundTripAndDamagedPointDataLeavesNoPoints)
{
    QDXPathHeader header{};
    header.shape = 14;
    header.mode = 0x21;
    header.penId = 0x00C00002;
    header.brushId = 0xFE00FF00;
    header.count = 3;
    QDXPoint* points = static_cast<QDXPoint*>(QDXAlloc(3 * sizeof(QDXPoint)));
    points[0] = QDXPoint{10, 10};
    points[1] = QDXPoint{13, 8};
    points[2] = QDXPoint{-400, 9000};
    BYTE* types = static_cast<BYTE*>(QDXAlloc(3));
    types[0] = 6;
    types[1] = 2;
    types[2] = 3;
    CQDXPath path;
    path.SetData(header);
    path.SetPathData(types, points);
    std::vector<unsigned char> bytes = Serialise(path);
    EXPECT_EQ(RoundTrip(bytes), bytes);
    EXPECT_EQ(bytes.size(), size_t(9 + 3 + 4 + 4 + 4) + 6 + 4 + 1 + 4);

    std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 3);
    cut[1] = BYTE(cut.size());
    CQDXMemArchive in(cut.data(), DWORD(cut.size()), false);
    CQDXPath back;
    EXPECT_TRUE(back.SerializeFromArchive(in));
    EXPECT_EQ(back.GetHeader().count, 0);
    EXPECT_EQ(back.GetPoints(), nullptr);
}
