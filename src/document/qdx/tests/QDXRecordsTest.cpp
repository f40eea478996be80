/*
 * Checks that QDX records survive a trip through a memory archive byte for byte, and that damaged
 * input is met without trusting its counts. Small builder functions make filled records, Serialise
 * turns one into bytes, and RoundTrip sends those bytes through the factory and writes the result
 * again, so most checks come down to comparing two byte vectors. The remaining tests call the
 * parts directly: object ids, the path point codec, annotation geometry and picking, and text
 * measurement. The builders return raw pointers that the calling test must own. Object ids draw on
 * serial counters that outlive a single record, so the id tests depend on the state those counters
 * are in when they start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "KwTestLogProbe.h"
#include "QDXTestSupport.h"
#include "records/QDXAnnotPointList.h"
#include "records/QDXAnnotText.h"
#include "records/QDXAnnotTwoPoint.h"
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
#include "records/QDXText.h"
#include "util/QDXUtil.h"

namespace {
// Takes a non-const record because the write goes through SerializeToArchive; the table test below
// writes the same record twice to make sure that the first write changed nothing that gets stored.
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
    // ReadObject chooses the class and SerializeFromArchive then fills the object. The latter
    // reads a complete record, type byte and length included, as the tests that call it on a fresh
    // archive without ReadObject show.
    std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(in.ReadObject(nullptr)));
    // Both failures end in an empty vector. A written record has at least its type, length and id,
    // so the comparison with the original bytes cannot pass by accident.
    if (!object || !object->SerializeFromArchive(in))
        return {};
    return Serialise(*object);
}

// Builds a pen without dash data. A caller that gives aCount for a style 7 pen must follow with
// SetStyleData holding aCount values of four bytes, because the count goes into the record and
// tells a reader how much to expect. The caller owns the pen.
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
// A run of aCount characters holding aCount advances of 10, 20, 30 ...
CQDXText* MakeText(BYTE aOptions, DWORD aCount)
{
    QDXTextHeader header{};
    header.head.kind = 9; // the record keeps its own type
    header.x = -7, header.y = 900;
    header.text[0] = 0xCC;
    header.options = aOptions;
    header.count = aCount;
    header.stringId = 0x80000001;
    header.fontId = 0x80000002;
    header.effectsId = kQDXTextNoEffects;
    header.alignment = 0x40 | 0x02;
    header.clip = {1, 2, 3, 4};
    header.outputOptions = 0x10;
    // SetData comes with the count already in the header, and the advances follow with the
    // matching byte size, aCount * 4. The vector dies when this function returns, yet later tests
    // still sum the advances, so SetAdvances has to keep its own copy.
    CQDXText* text = new CQDXText;
    text->SetData(header);
    std::vector<int32_t> advances;
    for (DWORD i = 0; i < aCount; ++i)
        advances.push_back(int32_t(10 * (i + 1)));
    text->SetAdvances(reinterpret_cast<const BYTE*>(advances.data()), DWORD(advances.size() * 4));
    return text;
}
} // namespace

// Drives one table of records through three checks: the exact size, the same bytes on a second
// write, and the same bytes after a read through the factory. A new record type belongs in this
// table. The expected sizes are part of the stored format, so changing one means that existing
// data no longer matches.
TEST(QDXRecordsTest, EachRecordWritesItsLengthAndReadsBackTheSameBytes)
{
    struct Case
    {
        const char* name;
        // A maker instead of a finished object, since the loop takes ownership of what it gets and
        // deletes it at the end of its turn. The std::function also lets lambdas returning
        // different record classes share one column.
        std::function<CQDXIDObject*()> make;
        size_t length;
    };
    // The common head takes 9 bytes: one for the type, four for the length and four for the object
    // id. A plain pen adds style 1, width 2, colour 4 and count 1, which gives 17.
    const Case cases[] = {
        {"pen", [] { return MakePen(0, 0); }, 17},
        {"pen style 7",
         [] {
             CQDXPen* pen = MakePen(7, 2);
             // Buffers from QDXAlloc are handed to the record and not freed here. Two dashes of
             // four bytes add 8 to the plain 17, giving 25; the count of 2 passed to MakePen must
             // agree with them.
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
             // The style decides what follows the common part of a brush, so the sizes differ: 14
             // for the solid one, 17 for style 2, 15 for style 3 and 18 for style 5. The kind of
             // 33 is the brush's own type number.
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
             // The count is two bytes wide, so an empty region takes 9 + 2 = 11. Each rectangle is
             // four 32-bit values, hence 11 + 2 * 16 = 43, and the buffer passed below must be
             // exactly count * 16 bytes.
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
             // The last argument counts characters, not bytes. An empty string record takes 14
             // bytes; five narrow characters bring it to 20 and two wide ones also to 20, which is
             // the text plus one more character in either width: 14 + 6 * 1 and 14 + 3 * 2. The
             // literal cannot be taken over by the record, unlike a QDXAlloc buffer.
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
             // The head of a bitmap is 33 bytes, and the two non-empty blocks add 6 and 3 to reach
             // 42. The first block is null with length 0 and must add nothing.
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
             // Three blocks of 1, 2 and 3 bytes follow a 25-byte head, giving 31. Their different
             // lengths would expose a reader that mixed up the order of the sizes.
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
        {"text with three advances", [] { return MakeText(kQDXTextAdvances | kQDXTextWide, 3); }, 63 + 12},
        {"text whose advances are not flagged", [] { return MakeText(kQDXTextWide, 3); }, 63},
        {"drawing glyph", [] { return static_cast<CQDXIDObject*>(CreateObject(7, 255, 255, 0)); }, 27},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CQDXIDObject> record(c.make());
        std::vector<unsigned char> first = Serialise(*record);
        // An assertion and not an expectation, so that a record which came out too short stops the
        // test before four bytes are copied from offset 1. That offset is unaligned, which is why
        // memcpy is used for the length.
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
    // Style 2 with one dash held is the case where memory and archive differ. The pen is written
    // as the plain 17 bytes, while GetDataLength answers 24, so that method must not be used to
    // predict the written size.
    std::unique_ptr<CQDXPen> pen(MakePen(2, 1));
    pen->SetStyleData(static_cast<BYTE*>(QDXAlloc(4)), 4);
    EXPECT_EQ(Serialise(*pen).size(), 17u);
    EXPECT_EQ(pen->GetDataLength(), 24u);
}

// Equality goes by content and by class: a pen differs from a pen of another style and from any
// brush, and two strings that differ in their last letter, Arial and Arian, are not equal.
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

// Feeds records whose counts promise more than the bytes hold, and expects each read to return
// false. The type byte picks the class through CreateObject, and the same archive is then read
// from its start.
TEST(QDXRecordsTest, DamagedLengthsFailTheReadWithoutAllocating)
{
    const struct
    {
        // In the region row the stored length of 11 is correct; the count of 0xffff is what asks
        // for 65535 * 16 bytes that are not there. Checking the length alone is therefore not
        // enough. The counts of 2^32-1 also matter because the multiplied size does not fit 32
        // bits: times 8 bytes per point it wraps to 0xFFFFFFF8.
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
        {"stroke claiming 2^32-1 points", "45 13000000 00000000 00 0200 ff0000 ffffffff"},
        {"annotation text face past the end",
         "47 2f000000 00000000 00 ff0000 00000000 00000000 000000000000 00 0000000000000000 00 0000 ffffff00"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = QDXHex(c.hex);
        CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
        std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(CreateObject(bytes[0], 255, 255, 0)));
        ASSERT_TRUE(object) << c.name;
        EXPECT_FALSE(object->SerializeFromArchive(in)) << c.name;
    }
}

// Every listed number must give an object that reports the same number back, which ties the
// factory's table to each class's own type. A type added to the factory should be added to this
// list too.
TEST(QDXRecordsTest, FactoryMakesEachTypeAndLogsUnknownOnes)
{
    const BYTE known[] = {1,  2,  3,  4,  5,  6,  7,  16, 32, 33, 34, 35, 36,
                          37, 39, 48, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73};
    for (BYTE type : known) {
        std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(CreateObject(type, 255, 255, 0)));
        ASSERT_TRUE(object) << int(type);
        EXPECT_EQ(object->GetType(), type);
    }
    // 0x120 is 0x20 in its low byte, thus a pen, and 0x140 below is 0x40, thus a line annotation.
    std::unique_ptr<CQDXIDObject> pen(static_cast<CQDXIDObject*>(CreateObject(0x120, 255, 255, 0)));
    ASSERT_TRUE(pen);
    EXPECT_EQ(pen->GetType(), 32); // only the low byte counts
    std::unique_ptr<CQDXObject> line(CreateObject(0x140, 255, 255, 0));
    EXPECT_NE(dynamic_cast<CQDXAnnotLine*>(line.get()), nullptr);
    std::unique_ptr<CQDXObject> pointer(CreateObject(72, 255, 255, 0));
    EXPECT_NE(dynamic_cast<CQDXPointer*>(pointer.get()), nullptr);
    std::unique_ptr<CQDXObject> polygon(CreateObject(73, 255, 255, 0));
    EXPECT_NE(dynamic_cast<CQDXAnnotPolygon*>(polygon.get()), nullptr);
    // The probe has to exist before the call whose message it counts, and the wait stands between
    // the call and the count so that the message has been written. The type appears in hexadecimal
    // there: 38 is shown as 26.
    CKwTestLogProbe log;
    EXPECT_EQ(CreateObject(38, 255, 255, 0), nullptr);
    KwLogWaitWrittenForTest();
    EXPECT_EQ(log.CountContaining("QDX Unknow ObjectType = 26"), 1u);
}

// Pens and strings count as attribute objects, while a path, which draws something and refers to a
// pen and a brush by id, does not.
TEST(QDXRecordsTest, AttributeRecordsAreThePensToStrings)
{
    std::unique_ptr<CQDXPen> pen(MakePen(0, 0));
    CQDXStringObject text;
    CQDXPath path;
    EXPECT_TRUE(QDXIsAttributeObject(pen.get()));
    EXPECT_TRUE(QDXIsAttributeObject(&text));
    EXPECT_FALSE(QDXIsAttributeObject(&path));
}

// An id packs three parts: the top bit for shared, the table or page number from bit 18 upwards,
// and the serial in the low 18 bits. Table 49 with serial 5 is thus 49 * 262144 + 5 below the
// shared bit.
TEST(QDXObjectIdTest, IdsCarrySharedBitTableAndSerial)
{
    DWORD id = 0x80000000u | (49u << 18) | 5u;
    EXPECT_EQ(QDXObjectIdTable(id), 49u);
    EXPECT_EQ(QDXObjectIdSerial(id), 5u);
    EXPECT_TRUE(QDXIsSharedObjectId(id));
    CQDXPen a, b;
    // Shared and page ids are numbered from separate counters, so both calls yield serial 1
    // although one follows the other. This expects that no id was generated earlier in the same
    // process.
    DWORD shared = a.GenerateObjectId(3, true);
    DWORD page = b.GenerateObjectId(3, false);
    EXPECT_EQ(shared, 0x80000000u | (3u << 18) | 1u);
    EXPECT_EQ(page, (3u << 18) | 1u);
}

// Past 2^18 - 1 page objects the serial spilled into the page bits, and the page refused its own objects.
TEST(QDXObjectIdTest, SerialsWrapWithinTheirBitsInsteadOfSpillingIntoThePage)
{
    // Leaves the page counter one short of its last value, 262143. The counter advances before
    // use, so the first id gets that last value and the next has to start over at 1, skipping 0.
    // Without the wrap, adding one more to page 7 would carry into bit 18 and read as page 8.
    QDXResetObjectSerialsForTesting(kQDXSerialMask - 1, 0);
    CQDXPen a, b;
    EXPECT_EQ(QDXObjectIdSerial(a.GenerateObjectId(7, false)), kQDXSerialMask);
    DWORD wrapped = b.GenerateObjectId(7, false);
    EXPECT_EQ(QDXObjectIdTable(wrapped), 7u);
    EXPECT_EQ(QDXObjectIdSerial(wrapped), 1u);
}

namespace {
// Undoes the run-length packing: m_runs holds pairs of a repeat count and a marked byte. The low
// four bits of a marked byte are the point type and the high four say how its coordinates are
// stored, so the result has one marked byte for each point.
std::vector<BYTE> MarkedTypes(const QDXPathCode& aCode)
{
    std::vector<BYTE> types;
    for (size_t i = 0; i < aCode.m_runs.size(); i += 2)
        types.insert(types.end(), aCode.m_runs[i], aCode.m_runs[i + 1]);
    return types;
}
} // namespace

// Steps of +3 and -2 are small enough for both axes to share one byte. The first point has no
// predecessor and takes two 16-bit words, so ten points need 4 + 9 = 13 bytes instead of 40.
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
    // Starts at 1 because the first point carries no encoding bits. All four high bits set means
    // that both axes are stored as small steps.
    for (size_t i = 1; i < marked.size(); ++i)
        EXPECT_EQ(marked[i] & 0xF0, 0xF0);
}

// Pins which form is chosen for x, seen in the bits 0x30. From 300 to -5 the difference of -305 is
// too big for a signed byte but the value itself fits. From 1000 to 1200 neither 200 nor 1200
// fits, so a word is used. From 1000 to 1100 the difference of 100 fits.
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
        // The y values go from 1000 to 1500, which fits neither byte form, so y takes a word in
        // all the cases and only x varies. That is the fixed 2 in the expected size, after the 4
        // bytes of the first point.
        QDXPoint points[2] = {{c.prevX, 1000}, {c.x, 1000 + 500}};
        BYTE types[2] = {6, 2};
        QDXPathCode code;
        QDXEncodePathPoints(points, types, 2, &code);
        std::vector<BYTE> marked = MarkedTypes(code);
        ASSERT_EQ(marked.size(), 2u);
        EXPECT_EQ(marked[1] & 0x30, c.xBits) << c.x;
        EXPECT_EQ(code.m_coordinates.size(), 4 + c.xBytes + 2) << c.x;
        if (c.x == -5) {
            // Offset 4 is the first byte after the starting point, which shows that x is stored
            // before y.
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

// A repeat count is a single byte, so a longer run has to be split. Here 300 equal points become
// runs of 1, 255 and 44; the last two carry the same marked byte.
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

// The fixed seed makes a failing round repeatable. Besides the points and types, the number of
// coordinate bytes consumed must match, since a record reader could otherwise lose its place
// behind the points.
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
            // The four ranges aim at the different encodings: offsets of -8 to 7 for shared bytes,
            // -128 to 127 for a one-byte difference, and two larger ones that mostly need words.
            // Mixing them within a path makes the encoder switch forms between neighbours.
            int range = step == 0 ? 8 : step == 1 ? 128 : step == 2 ? 3000 : 32767;
            // Clamped to 16 bits, the widest form the codec stores; a value outside could not come
            // back exactly. Types stay below 16 for a like reason, as the high four bits of the
            // marked byte belong to the encoding.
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
    // Both arrays come from QDXAlloc and go over to the path, with the point count in the header
    // set beforehand to match them.
    path.SetPathData(types, points);
    std::vector<unsigned char> bytes = Serialise(path);
    EXPECT_EQ(RoundTrip(bytes), bytes);
    // The head is 9 + 3 + 4 + 4 + 4 = 24 bytes. No two neighbouring marked bytes are equal, so
    // there are three runs of two bytes. The coordinates take 4 for the first point, 1 for the
    // step of (3, -2) and 4 for the far third point, for a total of 39.
    EXPECT_EQ(bytes.size(), size_t(9 + 3 + 4 + 4 + 4) + 6 + 4 + 1 + 4);

    std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 3);
    // Lowers the stored length from 39 to 36 so that it agrees with the shortened data, and only
    // the points are damaged. One byte is enough because the length is below 256. Unlike a text
    // run with missing advances, such a path still reads successfully, but with a count of 0 and
    // no points.
    cut[1] = BYTE(cut.size());
    CQDXMemArchive in(cut.data(), DWORD(cut.size()), false);
    CQDXPath back;
    EXPECT_TRUE(back.SerializeFromArchive(in));
    EXPECT_EQ(back.GetHeader().count, 0);
    EXPECT_EQ(back.GetPoints(), nullptr);
}

namespace {
// Copies into QDXAlloc memory because the setters it feeds are handed the buffer. The terminating
// zero is not part of the length passed along with it.
char16_t* Chars(const std::u16string& aText)
{
    auto* chars = static_cast<char16_t*>(QDXAlloc((aText.size() + 1) * sizeof(char16_t)));
    std::copy(aText.begin(), aText.end(), chars);
    chars[aText.size()] = 0;
    return chars;
}

// Fills the record the caller created and returns it under its base type, so that table rows can
// create and fill in one expression. Ownership stays with the caller.
CQDXAnnotObj* MakeTwoPoint(CQDXAnnotTwoPoint* aRecord, int aX1, int aY1, int aX2, int aY2, int aWidth)
{
    tagQDXAnnotTwoPoint data{};
    data.type = 99; // the class keeps its own type
    data.arrows = 2;
    data.x1 = aX1, data.y1 = aY1, data.x2 = aX2, data.y2 = aY2;
    data.width = int16_t(aWidth);
    data.red = 0x11, data.green = 0x22, data.blue = 0x33;
    aRecord->SetData(&data);
    return aRecord;
}

CQDXAnnotPointList* MakeStroke(CQDXAnnotPointList* aRecord, std::vector<QDXPoint> aPoints, int aWidth)
{
    tagQDXAnnotPointList data{};
    data.flag = 1;
    data.width = int16_t(aWidth);
    data.red = 0xFF;
    // Set from the same list that fills the array below. Add is called with false so that repeated
    // points are kept; dropping one would leave the array shorter than this count.
    data.count = DWORD(aPoints.size());
    aRecord->SetData(&data);
    CQDXPointArray points;
    for (const QDXPoint& p : aPoints)
        points.Add(p.x, p.y, false);
    // The local array is destroyed on return, so the record must hold its own points after this
    // call.
    aRecord->SetPoints(points);
    return aRecord;
}

CQDXAnnotText* MakeText(const std::u16string& aFace, const std::u16string& aText)
{
    tagQDXAnnotText data{};
    data.red = 1, data.green = 2, data.blue = 3;
    data.x = -40, data.y = 70000;
    data.reserved4 = 9, data.reserved10 = 0xBEEF;
    data.font.height = -24;
    data.font.weight = 700;
    auto* text = new CQDXAnnotText;
    text->SetData(&data);
    // An empty string is passed as null with length 0, which exercises a record with neither face
    // nor text instead of one holding an empty buffer.
    text->SetFaceName(aFace.empty() ? nullptr : Chars(aFace), DWORD(aFace.size()));
    text->SetText(aText.empty() ? nullptr : Chars(aText), DWORD(aText.size()));
    return text;
}

CQDXPointer* MakePointer(const std::u16string& aLabel)
{
    tagQDXAnnotPointer data{};
    data.x = 300, data.y = 400;
    auto* pointer = new CQDXPointer;
    pointer->SetData(&data);
    pointer->SetColor(0x00112233);
    if (!aLabel.empty())
        pointer->SetText(Chars(aLabel), DWORD(aLabel.size()));
    return pointer;
}
} // namespace

// Every annotation type: the stored length, the head's length and the same bytes after a read through the factory.
TEST(QDXAnnotationRecordsTest, EachWritesItsLengthAndReadsBackTheSameBytes)
{
    // The expected sizes are written as head plus data. Two-point marks have a fixed 31 bytes;
    // strokes have 19 plus 8 for each point, so three points give 19 + 24; text has 47 plus two
    // bytes per character of face and text; a pointer has 21 plus two bytes per label character.
    const struct
    {
        const char* name;
        std::function<CQDXAnnotObj*()> make;
        BYTE type;
        size_t length;
    } cases[] = {
        {"line", [] { return MakeTwoPoint(new CQDXAnnotLine, 1, 2, -300, 40000, 4); }, 64, 31},
        {"rectangle", [] { return MakeTwoPoint(new CQDXAnnotRect, 0, 0, 10, 10, 0); }, 65, 31},
        {"ellipse", [] { return MakeTwoPoint(new CQDXAnnotEllipse, 5, 5, 1, 1, 1); }, 66, 31},
        {"check mark", [] { return MakeTwoPoint(new CQDXAnnotCheckMark, 0, 0, 9, 9, 2); }, 67, 31},
        {"cross mark", [] { return MakeTwoPoint(new CQDXAnnotXCheckMark, 0, 0, 9, 9, 2); }, 68, 31},
        {"free hand of 3 points",
         [] {
             return MakeStroke(new CQDXAnnotFreeHand, {{0, 0}, {5, -5}, {9, 1}}, 2);
         },
         69, 19 + 24},
        {"highlighter of 2 points",
         [] {
             return MakeStroke(new CQDXAnnotHilight, {{0, 0}, {1000, 0}}, 3);
         },
         70, 19 + 16},
        {"polygon of 9 points",
         [] {
             std::vector<QDXPoint> points;
             for (int i = 0; i < 9; ++i)
                 points.push_back({i * 10, i * i});
             return MakeStroke(new CQDXAnnotPolygon, points, 1);
         },
         73, 19 + 72},
        {"stroke without points", [] { return MakeStroke(new CQDXAnnotFreeHand, {}, 1); }, 69, 19},
        {"text", [] { return MakeText(u"Arial", u"ab\rc\u00e9"); }, 71, 47 + 10 + 10},
        {"text without face or text", [] { return MakeText(u"", u""); }, 71, 47},
        {"pointer with a label", [] { return MakePointer(u"Ann"); }, 72, 21 + 6},
        {"pointer without a label", [] { return MakePointer(u""); }, 72, 21},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CQDXAnnotObj> record(c.make());
        EXPECT_EQ(record->GetType(), c.type) << c.name;
        std::vector<unsigned char> bytes = Serialise(*record);
        ASSERT_EQ(bytes.size(), c.length) << c.name;
        EXPECT_EQ(bytes[0], c.type) << c.name;
        // GetLength is asked after the write, and has to agree with the number of bytes that
        // really came out.
        EXPECT_EQ(record->GetLength(), c.length) << c.name;
        EXPECT_EQ(RoundTrip(bytes), bytes) << c.name;
    }
}

// Position, colour and the reserved fields come back, and a face name of forty characters is not
// shortened. The font height of -24 and weight of 700 set by MakeText read back as 0, so code
// using a loaded text annotation cannot rely on them.
TEST(QDXAnnotationRecordsTest, ReadingKeepsTheFieldsButNotTheTextsFontAttributes)
{
    std::unique_ptr<CQDXAnnotText> text(MakeText(u"A face name of forty characters, exactly", u"one\rtwo"));
    std::vector<unsigned char> bytes = Serialise(*text);
    CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
    CQDXAnnotText back;
    ASSERT_TRUE(back.SerializeFromArchive(in));
    EXPECT_EQ(std::u16string(back.GetFaceName(), back.GetFaceNameLength()),
              u"A face name of forty characters, exactly");
    EXPECT_EQ(std::u16string(back.GetText(), back.GetTextLength()), u"one\rtwo");
    EXPECT_EQ(back.GetData().x, -40);
    EXPECT_EQ(back.GetData().y, 70000);
    EXPECT_EQ(back.GetData().blue, 3);
    EXPECT_EQ(back.GetData().reserved10, 0xBEEF);
    EXPECT_EQ(back.GetData().font.height, 0);
    EXPECT_EQ(back.GetData().font.weight, 0);

    // A label of an odd remaining byte count reads as whole characters only.
    std::vector<unsigned char> odd = QDXHex("48 1a000000 07000000 112233 2c010000 90010000 00 410042 00");
    CQDXMemArchive oddIn(odd.data(), DWORD(odd.size()), false);
    CQDXPointer pointer;
    ASSERT_TRUE(pointer.SerializeFromArchive(oddIn));
    EXPECT_EQ(std::u16string(pointer.GetLabel(), pointer.GetLabelLength()), u"AB");
    EXPECT_EQ(pointer.GetData().x, 300);
    EXPECT_EQ(pointer.GetObjectId(), 7u);
}

TEST(QDXAnnotationRecordsTest, TransformMapsPointsAndWidthsAndNarrowsTwoPointCoordinates)
{
    std::unique_ptr<CQDXAnnotLine> line(
        static_cast<CQDXAnnotLine*>(MakeTwoPoint(new CQDXAnnotLine, 30, 50, 10, 80010, 6)));
    // Each coordinate has the offset taken off and is then divided by the scale: x1 becomes (30 -
    // 10) / 2 = 10. For y2 the result of (80010 - 10) / 2 = 40000 does not fit 16 bits and becomes
    // 40000 - 65536 = -25536. The width is scaled without the offset, 6 / 2 = 3.
    line->Transform(2, 2, 10, 10, 1, 1);
    EXPECT_EQ(line->GetData().x1, 10);
    EXPECT_EQ(line->GetData().y1, 20);
    EXPECT_EQ(line->GetData().x2, 0);
    EXPECT_EQ(line->GetData().y2, -25536); // 40000 in 16 bits
    EXPECT_EQ(line->GetData().width, 3);
    EXPECT_FLOAT_EQ(line->GetHeadLength(), 4.0f);

    std::unique_ptr<CQDXAnnotHilight> stroke(
        static_cast<CQDXAnnotHilight*>(MakeStroke(new CQDXAnnotHilight, {{10, 20}, {100, 40}}, 6)));
    stroke->Transform(2, 2, 0, 0, 1, 1);
    CQDXPointArray points;
    stroke->GetPoints(&points);
    ASSERT_EQ(points.GetCount(), 2);
    EXPECT_EQ(points.GetData()[1].x, 50);
    EXPECT_EQ(points.GetData()[1].y, 20);
    EXPECT_EQ(stroke->GetHeader()->width, 3);
    EXPECT_EQ(stroke->GetStrokeWidth(), 5);
    // The bounds follow the transformed points (5, 10) and (50, 20) themselves, without room for
    // the stroke's width.
    EXPECT_EQ(stroke->GetBounds().left, 5);
    EXPECT_EQ(stroke->GetBounds().bottom, 20);
}

// A mark is hit on its outline and not inside it, so the centres of the rectangle and the ellipse
// miss. The last polygon row lies on the line from (100, 100) back to (0, 0): that closing edge
// does not count for picking. A stroke of one point has no segment and misses even at that point.
TEST(QDXAnnotationRecordsTest, PickingFollowsTheOutlineOfEachMark)
{
    std::unique_ptr<CQDXAnnotObj> rect(MakeTwoPoint(new CQDXAnnotRect, 0, 0, 1000, 1000, 2));
    std::unique_ptr<CQDXAnnotObj> ellipse(MakeTwoPoint(new CQDXAnnotEllipse, 0, 0, 1000, 1000, 2));
    std::unique_ptr<CQDXAnnotPointList> polygon(MakeStroke(new CQDXAnnotPolygon, {{0, 0}, {100, 0}, {100, 100}}, 2));
    std::unique_ptr<CQDXAnnotPointList> single(MakeStroke(new CQDXAnnotFreeHand, {{5, 5}}, 2));
    const struct
    {
        const char* name;
        CQDXObject* record;
        int x, y;
        bool hit;
    } cases[] = {
        {"rectangle centre", rect.get(), 500, 500, false},
        {"rectangle top edge", rect.get(), 500, 0, true},
        {"rectangle left edge", rect.get(), 0, 500, true},
        {"ellipse centre", ellipse.get(), 500, 500, false},
        {"ellipse outline", ellipse.get(), 500, 2, true},
        {"ellipse corner outside the ring", ellipse.get(), 5, 5, false},
        {"polygon edge", polygon.get(), 50, 0, true},
        {"polygon closing edge only", polygon.get(), 50, 50, false},
        {"one-point stroke", single.get(), 5, 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.record->HitTest(c.x, c.y, 0), c.hit) << c.name;

    // Starts from a zeroed rectangle on purpose. As the point adds nothing, the 2 on the right is
    // just the margin around 0, not something taken from (5, 5).
    QDXRect bounds{};
    single->GetRect(&bounds);
    EXPECT_EQ(bounds.right, 2); // a single point leaves the bounds as they were
    QDXRect lineBounds{};
    // The end points are given in reverse, so the bounds must sort them first. The range of 0 to
    // 10 then grows by 15 on each side, giving -15 on the left and 25 at the bottom.
    std::unique_ptr<CQDXAnnotObj> line(MakeTwoPoint(new CQDXAnnotLine, 10, 10, 0, 0, 3));
    line->GetRect(&lineBounds);
    EXPECT_EQ(lineBounds.left, -15);
    EXPECT_EQ(lineBounds.bottom, 25);
}

TEST(QDXAnnotationRecordsTest, PointArrayGrowsByEightAndRefusesRepeatsWhenAskedTo)
{
    CQDXPointArray points;
    // Nine additions, so that the array has to grow past its first eight places while keeping what
    // it holds. Add returns 1 when the point was stored and 0 when it was refused as a repeat; the
    // refusal leaves the count alone.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(points.Add(i, -i, true), 1);
    EXPECT_EQ(points.GetCount(), 9);
    EXPECT_EQ(points.Add(3, -3, true), 0);
    EXPECT_EQ(points.GetCount(), 9);
    EXPECT_EQ(points.Add(3, -3, false), 1);
    EXPECT_EQ(points.Find({8, -8}), 8);
    CQDXPointArray copy(points);
    EXPECT_EQ(copy.GetCount(), 10);
    EXPECT_EQ(copy.GetData()[9].x, 3);
}

// Covers a text run's fields, its optional advances and its behaviour on damaged data. The
// advances are written just when the option flag is set; without it the reader holds none, even
// though the count still says 3.
TEST(QDXRecordsTest, TextRunsKeepTheirFieldsAndFlaggedAdvances)
{
    std::unique_ptr<CQDXText> text(MakeText(kQDXTextAdvances, 3));
    EXPECT_EQ(text->GetType(), 5);
    EXPECT_EQ(text->SumAdvances(2), 30);
    EXPECT_EQ(text->SumAdvances(99), 60); // no further than the advances held
    // As with the pen, this is not the size of the written record, which has 12 bytes of advances
    // at its end.
    EXPECT_EQ(text->GetDataLength(), 84u);
    std::vector<unsigned char> bytes = Serialise(*text);
    CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
    CQDXText back;
    ASSERT_TRUE(back.SerializeFromArchive(in));
    const QDXTextHeader& h = back.GetHeader();
    EXPECT_EQ(h.x, -7);
    EXPECT_EQ(h.y, 900);
    EXPECT_EQ(h.text[0], 0xCC);
    EXPECT_EQ(h.stringId, 0x80000001u);
    EXPECT_EQ(h.fontId, 0x80000002u);
    EXPECT_EQ(h.effectsId, kQDXTextNoEffects);
    EXPECT_EQ(h.alignment, 0x42);
    EXPECT_EQ(h.clip.bottom, 4);
    EXPECT_EQ(h.outputOptions, 0x10u);
    EXPECT_EQ(back.SumAdvances(3), 60);

    std::unique_ptr<CQDXText> plain(MakeText(0, 3));
    std::vector<unsigned char> plainBytes = Serialise(*plain);
    CQDXMemArchive plainIn(plainBytes.data(), DWORD(plainBytes.size()), false);
    CQDXText plainBack;
    ASSERT_TRUE(plainBack.SerializeFromArchive(plainIn));
    EXPECT_EQ(plainBack.GetAdvances().m_nLength, 0u);

    // Advances the record's bytes cannot hold fail the read.
    std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 5);
    CQDXMemArchive cutIn(cut.data(), DWORD(cut.size()), false);
    CQDXText damaged;
    EXPECT_FALSE(damaged.SerializeFromArchive(cutIn));
    // Kept by its page and written again, it is a whole record without advances, not a count's worth of padding.
    EXPECT_EQ(Serialise(damaged).size(), plainBytes.size());
    std::vector<unsigned char> huge = bytes;
    // Finds the count by walking back from the end over the three advances, the clip rectangle and
    // the smaller fields behind the count. The assertion on the low byte makes sure that the place
    // is right before the high byte is altered; a field added after the count would need adding
    // here.
    const size_t countAt = bytes.size() - 3 * 4 - 4 * 4 - 4 - 1 - 4 - 4 - 4 - 4;
    ASSERT_EQ(huge[countAt], 3);
    // The claimed size is 0x40000003 * 4, which in 32 bits wraps round to 12, exactly the number
    // of bytes present. The reader therefore has to compare the count without such a wrap to
    // refuse this record.
    huge[countAt + 3] = 0x40; // 0x40000003 advances claimed
    CQDXMemArchive hugeIn(huge.data(), DWORD(huge.size()), false);
    CQDXText claimed;
    EXPECT_FALSE(claimed.SerializeFromArchive(hugeIn));
    EXPECT_EQ(Serialise(claimed).size(), plainBytes.size());

    BYTE red[3] = {0xFF, 0, 0};
    text->OverrideTextColor(red);
    text->OverrideTextColor(red); // a second override keeps the first saved colour
    text->RestoreTextColor();
    EXPECT_EQ(text->GetHeader().text[0], 0xCC);
}

// x = 100, y = 200; advances 50 + 51; ascent 16, descent 4, height 20.
TEST(QDXRecordsTest, TextBoundsFollowAlignmentEscapementAndItalic)
{
    // The low half of the alignment byte is 1 for top, 2 for baseline and 4 for bottom; the high
    // half is 1 for left, 2 for right and 4 for centre. No flags act like top left. The escapement
    // is in tenths of a degree, so 900 runs upwards and 2700 downwards.
    const struct
    {
        const char* name;
        BYTE alignment;
        WORD escapement;
        BYTE italic;
        // Baseline centre traced: the width is 101, so x runs from 49.5 to 150.5 and is widened to
        // 49 and 151, while y starts at 200 - 16 = 184 and ends at 204. With the text running up
        // from the left baseline, the ascent lies to the left, 100 - 16 = 84, and the run spans y
        // from 200 - 101 = 99 to 200.
        QDXRect bounds;
    } cases[] = {
        {"top left", 0x11, 0, 0, {100, 200, 201, 220}},
        {"baseline centre", 0x42, 0, 0, {49, 184, 151, 204}},
        {"bottom right", 0x24, 0, 0, {-1, 180, 100, 200}},
        {"no flags", 0x00, 0, 0, {100, 200, 201, 220}},
        {"italic top left", 0x11, 0, 1, {100, 200, 205, 220}},
        {"up, baseline left", 0x12, 900, 0, {84, 99, 104, 200}},
        {"up, top right", 0x21, 900, 0, {100, 200, 120, 301}},
        {"down, bottom left", 0x14, 2700, 0, {100, 200, 120, 301}},
        {"down, baseline centre", 0x42, 2700, 0, {96, 149, 116, 251}},
    };
    for (const auto& c : cases) {
        QDXTextHeader header{};
        header.x = 100, header.y = 200;
        header.count = 2;
        header.options = kQDXTextAdvances;
        header.alignment = c.alignment;
        CQDXText text;
        text.SetData(header);
        const int32_t advances[2] = {50, 51};
        text.SetAdvances(reinterpret_cast<const BYTE*>(advances), sizeof(advances));
        QDXFontDescriptorHeader fontHeader{};
        fontHeader.metrics[0] = 16, fontHeader.metrics[1] = 4;
        // The height is held as a negative number in an unsigned field and still has to act as 20.
        // It also equals ascent plus descent, 16 + 4, so changing one of the three means changing
        // the others and the expected rectangles.
        fontHeader.dwords[2] = DWORD(-20);
        fontHeader.escapement = c.escapement;
        fontHeader.bytes[0] = c.italic;
        CQDXFontDescriptor font;
        font.SetData(fontHeader);
        QDXRect r{};
        text.ComputeTextBounds(&font, &r);
        EXPECT_EQ(r.left, c.bounds.left) << c.name;
        EXPECT_EQ(r.top, c.bounds.top) << c.name;
        EXPECT_EQ(r.right, c.bounds.right) << c.name;
        EXPECT_EQ(r.bottom, c.bounds.bottom) << c.name;
    }
    // A run that was never filled, measured with a null font, must be handled without either.
    // Right and bottom come out as 1, so the box does not collapse to nothing.
    CQDXText lone;
    QDXRect r{};
    lone.ComputeTextBounds(nullptr, &r);
    EXPECT_EQ(r.right, 1);
    EXPECT_EQ(r.bottom, 1);
}
