// The enhanced-metafile converter over sequences written with libUEMF: context and object table, record
// builders, reading and dispatch, drawing, clipping, bitmaps and text, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

#include "KwUserMessageBox.h"
#include "QDXEmfSequence.h"
#include "QDXTestPage.h"
#include "import/emf/QDXEmfConvert.h"
#include "import/emf/QDXGraphicContext.h"
#include "import/emf/QDXMetaRecords.h"
#include "records/QDXBitmapBlt.h"
#include "records/QDXBrush.h"
#include "records/QDXClip.h"
#include "records/QDXPath.h"
#include "records/QDXPattern.h"
#include "records/QDXRegion.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"

namespace {
// A page that receives one converted metafile.
class CQDXEmfPage
{
public:
    // The converter gets a bare pointer into aBytes, and several tests pass a temporary vector.
    // Whatever a test reads after the call must therefore come from the converter's own state or
    // from the page and shape, not from the file bytes. The result is 1 for a finished conversion
    // and 0 for a damaged file.
    int Convert(const std::vector<unsigned char>& aBytes)
    {
        m_convert.reset(new CQDXEmfConvert(aBytes.data(), DWORD(aBytes.size()), &m_page.Document(), &m_shape));
        return m_convert->Convert();
    }
    // Call this after Convert(): until then m_convert is null and the dereference is undefined.
    CQDXEmfConvert& Converter() { return *m_convert; }
    // Records of the shape of one type, in drawing order.
    std::vector<CQDXIDObject*> Drawn(BYTE aType) const
    {
        // The type filter is what makes the static_casts in the tests valid: type 1 is cast to
        // CQDXPath, 3 to CQDXBitmapBlt, 5 to CQDXText and 6 to CQDXClip. The returned pointers are
        // borrowed, so they must not be used once this page is gone.
        std::vector<CQDXIDObject*> out;
        for (CQDXIDObject* record : m_shape.GetRecords()) {
            if (record->GetType() == aType)
                out.push_back(record);
        }
        return out;
    }
    size_t DrawnCount() const { return m_shape.GetRecords().size(); }
    // Attribute records of the page of one type.
    size_t Attributes(BYTE aType)
    {
        // Page objects sit in a map from id to object, so the whole map is walked. The tests ask
        // for 34, bitmaps, and 36, font descriptors.
        size_t n = 0;
        for (const auto& entry : m_page.Page().GetObjects()) {
            if (entry.second->GetType() == aType)
                ++n;
        }
        return n;
    }
    // Follows an id stored in a drawn record's header, such as a text's stringId, to the object on
    // the page.
    CQDXIDObject* Object(DWORD aId) { return m_page.Page().GetObjectByID(aId); }
    CQDXTestPage& TestPage() { return m_page; }
    CQDXShapeGeneral& Shape() { return m_shape; }

private:
    // Members are destroyed in reverse order, so the converter goes before the shape and the
    // document it was given pointers to. Keep m_convert last.
    CQDXTestPage m_page;
    CQDXShapeGeneral m_shape;
    std::unique_ptr<CQDXEmfConvert> m_convert;
};

// Copies the type bytes so that a whole figure can be compared at once. The values are the GDI
// point types: 6 starts a figure, 2 is a line, and 3 is a line (2) with the close flag (1), so a
// closed triangle reads 6, 2, 3.
std::vector<BYTE> Types(const CQDXPath* aPath)
{
    return std::vector<BYTE>(aPath->GetTypes(), aPath->GetTypes() + aPath->GetHeader().count);
}

// Builds a raw record for cases libUEMF would not write: type, size in bytes, then the words. The
// size covers the 8 leading bytes, so three words give 8 + 4 * 3 = 20.
std::vector<unsigned char> Record(uint32_t aType, std::vector<uint32_t> aWords)
{
    std::vector<unsigned char> out(8 + 4 * aWords.size());
    uint32_t size = uint32_t(out.size());
    std::memcpy(out.data(), &aType, 4);
    std::memcpy(out.data() + 4, &size, 4);
    // An empty vector may return a null data(), and memcpy must not be given null even for a
    // length of 0.
    if (!aWords.empty())
        std::memcpy(out.data() + 8, aWords.data(), 4 * aWords.size());
    return out;
}

// A unit device: one reference pixel per 0.01 inch maps logical units 1:1 to... twips at 14.4 per pixel.
CQDXEmfSequence UnitPage()
{
    // The frame is 2540 hundredths of a millimetre, one inch, on each side. The device has 100
    // pixels over 25 mm, so a pixel is 0.25 mm, or 0.25 / 25.4 * 1440 = 14.173 twips. The expected
    // coordinates in the converter tests rest on this factor.
    return CQDXEmfSequence(2540, 2540, 100, 100, 25, 25);
}
} // namespace

TEST(QDXGraphicContextTest, DefaultsScalesAndExtents)
{
    CQDXGraphicContext c;
    // Stock objects are named by the high bit plus their stock number: 7 is the black pen, 0 the
    // white brush and 13 (0x0D) the system font. A fresh context has these selected before any
    // record is read, with opaque background (2) and the copy-pen mix mode (13).
    EXPECT_EQ(c.GetPen(), 0x80000007u);
    EXPECT_EQ(c.GetBrush(), 0x80000000u);
    EXPECT_EQ(c.GetFont(), 0x8000000Du);
    EXPECT_EQ(c.GetBkMode(), 2);
    EXPECT_EQ(c.GetROP2(), 13);
    c.SetWindowExt(50, 50); // text mode: no effect
    c.SetMapMode(1);
    EXPECT_FLOAT_EQ(c.GetScaleX(), 1.0f);
    c.SetMapMode(8);
    c.SetViewportExt(400, 300);
    c.SetWindowExt(200, 100);
    // In mode 8, anisotropic, each axis has its own scale, viewport over window: 400 / 200 = 2 and
    // 300 / 100 = 3.
    EXPECT_FLOAT_EQ(c.GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(c.GetScaleY(), 3.0f);
    c.SetMapMode(7);
    c.SetWindowExt(1000, 1000);
    c.SetViewportExt(500, -250);
    // In mode 7, isotropic, both axes share one scale. The two ratios are 500 / 1000 = 0.5 and
    // -250 / 1000 = -0.25, and -0.25 is expected on both.
    EXPECT_FLOAT_EQ(c.GetScaleX(), -0.25f);
    EXPECT_FLOAT_EQ(c.GetScaleY(), -0.25f);
    // A zero window extent leaves the scales as they were rather than dividing by zero.
    c.SetWindowExt(0, 0);
    EXPECT_FLOAT_EQ(c.GetScaleX(), -0.25f);
}

TEST(QDXGraphicContextTest, ClipRegionOperations)
{
    CQDXGraphicContext c;
    // A null region means that nothing is clipped, which differs from a region without rectangles.
    // The first intersection below therefore yields the rectangle itself.
    EXPECT_EQ(c.GetClipRegion(), nullptr);
    ASSERT_EQ(c.IntersectClipRect(100, 100, 200, 200), 1);
    ASSERT_EQ(QDXRegionDataRects(c.GetClipRegion(), c.GetClipRegionSize()), 1);
    int32_t rect[4];
    // Region data starts with a 32-byte header, and the rectangles follow as four 32-bit values
    // each: left, top, right, bottom.
    std::memcpy(rect, c.GetClipRegion() + 32, 16);
    EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{100, 100, 200, 200}));
    ASSERT_EQ(c.OffsetClipRegion(10, -10), 1);
    std::memcpy(rect, c.GetClipRegion() + 32, 16);
    EXPECT_EQ((std::vector<int32_t>(rect, rect + 4)), (std::vector<int32_t>{110, 90, 210, 190}));
    // Region data without rectangles stands for (0, 0, 1, 1): a union adds that one pixel.
    DWORD size = 0;
    // The region is made with one rectangle, then its rectangle count at offset 8 is overwritten
    // with 0. The buffer keeps its size, so the count alone says that it is empty.
    BYTE* empty = QDXRectRegionData(0, 0, 0, 0, &size);
    DWORD none = 0;
    std::memcpy(empty + 8, &none, 4);
    // Mode 2 is a union and mode 1, used at the end of the test, an intersection, as in GDI.
    ASSERT_EQ(c.CombineClipRegion(2, empty, size), 1);
    EXPECT_EQ(QDXRegionDataRects(c.GetClipRegion(), c.GetClipRegionSize()), 2);
    // The caller frees the buffer while the context's region is still cloned and compared below,
    // so the context must hold its own copy of what it was given.
    QDXFree(empty);
    std::unique_ptr<CQDXGraphicContext> copy(c.Clone());
    ASSERT_NE(copy, nullptr);
    // A clone needs its own region buffer with equal bytes. With a shared pointer, a change to one
    // context would reach the other.
    EXPECT_NE(copy->GetClipRegion(), c.GetClipRegion());
    EXPECT_EQ(0, std::memcmp(copy->GetClipRegion(), c.GetClipRegion(), c.GetClipRegionSize()));
    // Combining with a null region removes the clip instead of leaving an empty one.
    c.CombineClipRegion(1, nullptr, 0);
    EXPECT_EQ(c.GetClipRegion(), nullptr);
}

TEST(QDXGraphicContextTest, ObjectTableCreateRule)
{
    CQDXMetaObjectTable table;
    // Slot 0 exists from the start, because handle 0 stands for the metafile itself. Created
    // objects begin at index 1.
    EXPECT_EQ(table.GetCount(), 1u);
    ASSERT_TRUE(table.CreateAt(1, kQDXObjPen, static_cast<BYTE*>(QDXAlloc(16)), 16));
    // Index 5 skips 2, 3 and 4. The table grows to index + 1 = 6 slots and marks the gap as empty,
    // so a later select of such a handle finds no object.
    ASSERT_TRUE(table.CreateAt(5, kQDXObjBrush, static_cast<BYTE*>(QDXAlloc(12)), 12));
    ASSERT_EQ(table.GetCount(), 6u);
    for (size_t i : {2u, 3u, 4u})
        EXPECT_EQ(table.GetKind(i), kQDXObjEmpty);
    // Creating at an index in use replaces the object there, kind included, and does not grow the
    // table.
    ASSERT_TRUE(table.CreateAt(5, kQDXObjFont, static_cast<BYTE*>(QDXAlloc(92)), 92));
    EXPECT_EQ(table.GetKind(5), kQDXObjFont);
    EXPECT_EQ(table.GetCount(), 6u);
    // An index no metafile handle count can reach is refused.
    EXPECT_FALSE(table.CreateAt(0x7FFFFFFF, kQDXObjPen, static_cast<BYTE*>(QDXAlloc(16)), 16));
}

TEST(QDXEmfConvertTest, MappingAndPenScaling)
{
    CQDXEmfPage page;
    // 100 pixels over 25 mm: 14.17 twips a pixel.
    ASSERT_EQ(page.Convert(UnitPage().Bytes()), 1);
    CQDXEmfConvert& c = page.Converter();
    EXPECT_NEAR(c.GetDeviceScaleX(), 25.0f * 1440.0f / 100.0f / 25.4f, 1e-3);
    QDXPoint p = c.LogicalToPage(100, 50);
    // Page coordinates are rounded to the nearest twip: 100 * 14.173 = 1417.3 gives 1417 and 50 *
    // 14.173 = 708.66 gives 709. Cutting the fraction would give 708.
    EXPECT_EQ(p.x, 1417);
    EXPECT_EQ(p.y, 709);
    c.GetContext()->SetMapMode(8);
    c.GetContext()->SetViewportExt(3, 3);
    c.GetContext()->SetWindowExt(10, 10);
    EXPECT_EQ(c.ScaleLength(1), 14); // 0.3 reference pixels become one pixel
    // The one-pixel minimum is for lengths that are not zero. A length of 0 stays 0.
    EXPECT_EQ(c.ScaleLength(0), 0);
    // A device length skips the window and viewport scale of 0.3: 2 * 14.173 = 28.35 gives 28.
    EXPECT_EQ(c.ScaleDeviceLength(2), 28);
}

TEST(QDXEmfConvertTest, AttributeBuilders)
{
    CQDXTestPage page;
    CQDXDocument& doc = page.Document();
    const QDXLogBrush solid{0, 0x00336699, 0};
    // A solid brush needs no page object. Its id carries the colour itself under a top byte of
    // 0xFE, so 0x00336699 becomes 0xFE336699 and the object count below stays 0.
    EXPECT_EQ(QDXAddBrush(reinterpret_cast<const BYTE*>(&solid), &doc), 0xFE336699u);
    EXPECT_EQ(page.Page().GetObjectCount(), 0u);
    const QDXLogBrush hatched{2, 0xFF, 6};
    // The standard hatches are numbered 0 to 5, so 6 is refused and no id comes back.
    EXPECT_EQ(QDXAddBrush(reinterpret_cast<const BYTE*>(&hatched), &doc), kQDXNoObject);
    const QDXLogPen pen{0, 20, 0, 0xFF};
    DWORD first = QDXAddPen(reinterpret_cast<const BYTE*>(&pen), &doc);
    DWORD second = QDXAddPen(reinterpret_cast<const BYTE*>(&pen), &doc);
    EXPECT_NE(first, kQDXNoObject);
    // An equal pen is found again instead of being stored twice. The count of 1 that follows also
    // shows that the refused hatch left nothing on the page.
    EXPECT_EQ(first, second);
    EXPECT_EQ(page.Page().GetObjectCount(), 1u);
    const DWORD extPen[6] = {0x10300u, 40, 0, 0, 0, 0}; // end cap 0x300
    EXPECT_EQ(QDXAddExtPen(reinterpret_cast<const BYTE*>(extPen), &doc), kQDXNoObject);
    DWORD size = 0;
    BYTE* region = QDXRectRegionData(0, 0, 10, 10, &size);
    DWORD type2 = 2;
    // The region type is the second word of the header, at offset 4. Type 1, a list of rectangles,
    // is the one GDI defines.
    std::memcpy(region + 4, &type2, 4);
    EXPECT_EQ(QDXAddRegion(region, size, &doc), kQDXNoObject);
    QDXFree(region);
}

TEST(QDXEmfConvertTest, PathBuilderPointTypesAndFlags)
{
    CQDXTestPage page;
    CQDXShapeGeneral shape;
    const QDXLogPen pen{0, 1, 0, 0};
    const QDXLogBrush brush{0, 0xFF, 0};
    // The style holds the pen and brush as pointers to raw bytes, so both locals must outlive each
    // call that uses it.
    QDXPathStyle style{
        1, reinterpret_cast<const BYTE*>(&pen), 3, reinterpret_cast<const BYTE*>(&brush), 0xFFFFFF, 0, 13, 1, 2};
    const QDXPoint box[2] = {{10, 10}, {50, 30}};
    ASSERT_EQ(QDXAddPathRecord(1, box, nullptr, 2, 3, true, style, &page.Document(), &shape), 1);
    auto* ellipse = static_cast<CQDXPath*>(shape.GetRecords()[0]);
    EXPECT_EQ(ellipse->GetHeader().shape, 1);
    // An ellipse is stored as the two corners of its box, not as an outline. Without a type array
    // both corners get type 6, and the shape number 1 tells how to read them.
    EXPECT_EQ(Types(ellipse), (std::vector<BYTE>{6, 6}));
    EXPECT_EQ(ellipse->GetHeader().mode, 0x31); // winding, transparent, stroke and fill
    EXPECT_EQ(ellipse->GetHeader().brushId, 0xFE0000FFu);
    const DWORD counts[2] = {3, 4};
    BYTE types[7];
    // Each count opens a figure with 6 and ends it with 3 because closing is asked for. Counts 3
    // and 4 split the seven points into 6, 2, 3 and 6, 2, 2, 3.
    ASSERT_TRUE(QDXPolyTypes(counts, 2, 7, true, types));
    EXPECT_EQ(std::vector<BYTE>(types, types + 7), (std::vector<BYTE>{6, 2, 3, 6, 2, 2, 3}));
    // The counts add up to 7, not 8. The refusal must come before an eighth type is written, since
    // the array has seven places.
    EXPECT_FALSE(QDXPolyTypes(counts, 2, 8, true, types));
    // A figure past the record's 16-bit count is refused, never cut.
    std::vector<QDXPoint> many(70000);
    EXPECT_EQ(QDXAddPathRecord(9, many.data(), nullptr, many.size(), 1, false, style, &page.Document(), &shape), 0);
}

TEST(QDXEmfConvertTest, TextAndPatternBuilders)
{
    CQDXTestPage page;
    CQDXShapeGeneral shape;
    // The text needs a writable buffer of its own: the builder replaces the bullet U+2022 with
    // U+00B7 in place, as the check on bullet[0] shows. A string literal must not be passed here.
    std::u16string bullet = u"\u2022 item";
    QDXTextArgs text{};
    text.fontId = 7;
    text.chars = bullet.c_str();
    text.count = DWORD(bullet.size());
    text.options = 4; // clipped, but the rectangle is empty
    text.bkMode = 1;
    ASSERT_EQ(QDXAddText(text, &page.Document(), &shape), 1);
    // Clipping to an empty rectangle would hide the text. The text record is made alone, with no
    // clip record beside it.
    EXPECT_EQ(shape.GetRecords().size(), 1u);
    EXPECT_EQ(bullet[0], u'\u00B7');
    QDXTextArgs empty{};
    // Option 2 asks for an opaque rectangle. Without characters the builder still returns 0 and
    // adds no record, although the rectangle is not empty.
    empty.options = 2;
    empty.rect = QDXRect{0, 0, 100, 100};
    EXPECT_EQ(QDXAddText(empty, &page.Document(), &shape), 0);
    EXPECT_EQ(shape.GetRecords().size(), 1u);
    QDXBltArgs blt{};
    blt.rop3 = 0x00F00021; // pattern copy
    const QDXLogBrush brush{0, 0x00FF00, 0};
    blt.brushKind = 3;
    blt.brush = reinterpret_cast<const BYTE*>(&brush);
    ASSERT_EQ(QDXAddBitmapOperation(blt, 0, &page.Document(), &shape), 1);
    EXPECT_EQ(shape.GetRecords().back()->GetType(), 2);
}

TEST(QDXEmfConvertTest, ReadingHeaderAndRecordLoop)
{
    CQDXEmfPage page;
    CQDXEmfSequence emf;
    // The EOF record stands before the polygon on purpose, and Bytes(false) adds no second one.
    // The loop follows the header's record count, so the polygon after the EOF is still read and
    // drawn: header, EOF and polygon make 3.
    emf.Raw(CQDXEmfSequence::Eof());
    emf.Add(CQDXEmfSequence::Polygon({{0, 0}, {100, 0}, {100, 100}}));
    std::vector<unsigned char> bytes = emf.Bytes(false);
    ASSERT_EQ(page.Convert(bytes), 1);
    EXPECT_EQ(page.Converter().GetRecordsRead(), 3u);
    EXPECT_EQ(page.Drawn(1).size(), 1u);
    // The page size is cut, not rounded: 210 mm / 25.4 * 1440 = 11905.5 gives 11905, and 297 mm
    // gives 16837.8, kept as 16837.
    EXPECT_EQ(page.TestPage().Page().GetWidth(), 11905);
    EXPECT_EQ(page.TestPage().Page().GetHeight(), 16837);
}

TEST(QDXEmfConvertTest, DamagedFilesEndTheConversion)
{
    std::vector<unsigned char> good = UnitPage().Add(CQDXEmfSequence::Polygon({{0, 0}, {10, 0}, {10, 10}})).Bytes();
    // Returns a copy of the good file with one record's size field changed. That field is 4 bytes
    // into the record starting at aAt.
    auto withSize = [&](size_t aAt, uint32_t aSize) {
        std::vector<unsigned char> b = good;
        std::memcpy(b.data() + aAt + 4, &aSize, 4);
        return b;
    };
    size_t header = 0;
    uint32_t headerSize;
    // The size of the header record is read from the file instead of assumed, as it depends on
    // what libUEMF writes. The polygon record starts right after it.
    std::memcpy(&headerSize, good.data() + 4, 4);
    size_t second = header + headerSize;
    const char* const fileWarning = "unable to read enhanced meta file";
    const char* const headerWarning = "unable to read enhanced meta file header";
    const char* const recordWarning = "unable to read enhanced meta file record";
    // The size cases fail for different reasons. Size 0 would leave the loop in place, 6 is below
    // the 8 bytes of type and size, and 30 is no multiple of 4. 0x7FFFFFF0 is whole words but runs
    // past the data. Cutting the last 20 bytes removes the EOF record while the header still
    // counts it.
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int result;
        const char* warning; // the one box shown, or none
    } cases[] = {
        {"empty", {}, 0, fileWarning},
        {"short", std::vector<unsigned char>(good.begin(), good.begin() + 6), 0, fileWarning},
        {"not a header", Record(3, {0, 0, 0, 0}), 0, headerWarning},
        {"header past the end", withSize(0, 4096), 0, headerWarning},
        {"record of size 0", withSize(second, 0), 0, recordWarning},
        {"record of size 6", withSize(second, 6), 0, recordWarning},
        {"record size not whole words", withSize(second, 30), 0, recordWarning},
        {"record past the end", withSize(second, 0x7FFFFFF0u), 0, recordWarning},
        {"fewer records than counted", std::vector<unsigned char>(good.begin(), good.end() - 20), 0, recordWarning},
        {"intact", good, 1, nullptr},
    };
    // Each warning is a box with the warning icon and an OK button, no owner and no caption of its own, answered
    // from the script: nothing waits for a person.
    for (const auto& c : cases) {
        // The script and the list of shown boxes outlive a page, so both are cleared for each
        // case. Otherwise boxes[0] could come from the case before.
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        KwPlatformMessageBoxPushAnswer(IDOK);
        CQDXEmfPage page;
        EXPECT_EQ(page.Convert(c.bytes), c.result) << c.name;
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        // This has to be an ASSERT, because the checks below index boxes[0].
        ASSERT_EQ(boxes.size(), c.warning != nullptr ? 1u : 0u) << c.name;
        if (c.warning == nullptr)
            continue;
        EXPECT_EQ(boxes[0].m_text, c.warning) << c.name;
        EXPECT_EQ(boxes[0].m_owner, nullptr) << c.name;
        EXPECT_EQ(boxes[0].m_type, UINT(MB_OK | MB_ICONWARNING)) << c.name;
        EXPECT_EQ(boxes[0].m_caption, "Error") << c.name; // the system's caption for none
        EXPECT_EQ(boxes[0].m_answer, IDOK) << c.name;
        EXPECT_TRUE(boxes[0].m_bScripted) << c.name;
    }
    // The intact case shows no box, so the answer pushed for it is still waiting. It is dropped
    // here so that the threaded part starts with exactly one.
    KwPlatformMessageBoxClearScript();

    // On an import thread of its own the warning is answered there, and the conversion ends.
    KwPlatformMessageBoxClearRecords();
    KwPlatformMessageBoxPushAnswer(IDOK);
    // A value the converter does not return here, so a thread that never stored its result cannot
    // pass for a conversion that ended with 0.
    int threaded = -1;
    std::thread importer([&] {
        CQDXEmfPage page;
        threaded = page.Convert(withSize(second, 6));
    });
    // The lambda writes threaded by reference. Joining first makes that write visible here and
    // keeps the captured locals alive while the thread runs.
    importer.join();
    EXPECT_EQ(threaded, 0);
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, recordWarning);
    EXPECT_TRUE(boxes[0].m_bScripted);
    KwPlatformMessageBoxClearRecords();
    // A record shorter than its handler's fields is dropped; the records after it still convert.
    CQDXEmfSequence emf = UnitPage();
    // Type 76 is a bit block transfer, whose fixed fields need far more than 20 bytes. The size is
    // whole words and inside the file, so the record loop accepts it and the handler has to turn
    // it away.
    emf.Raw(Record(76, {1, 2, 3})); // a BITBLT of 20 bytes
    emf.Add(CQDXEmfSequence::Polygon({{0, 0}, {10, 0}, {10, 10}}));
    CQDXEmfPage page;
    EXPECT_EQ(page.Convert(emf.Bytes()), 1);
    EXPECT_EQ(page.DrawnCount(), 1u);
}

TEST(QDXEmfConvertTest, SavedContexts)
{
    const struct
    {
        int relative;
        size_t left;
        int bkMode;
    } cases[] = {
        {-1, 1, 1}, // the second saved context comes back, the first stays
        {-2, 1, 2}, {-3, 2, 1}, // ignored
        {0, 1, 2},  {2, 2, 1}, // past the top of the stack: ignored
    };
    for (const auto& c : cases) {
        CQDXEmfSequence emf = UnitPage();
        // The first saved context has mode 2, the second mode 1, and the current mode is set back
        // to 2 before the restore. For -1 a final mode of 1 can therefore only come from the
        // second saved context.
        emf.Add(U_EMRSETBKMODE_set(2)).Add(U_EMRSAVEDC_set()).Add(U_EMRSETBKMODE_set(1)).Add(U_EMRSAVEDC_set());
        emf.Add(U_EMRSETBKMODE_set(2)).Add(U_EMRRESTOREDC_set(c.relative));
        // In the ignored cases one more mode record follows the restore. The expected mode 1 shows
        // that conversion goes on, and the count of 2 that both saved contexts are still there.
        if (c.relative == -3 || c.relative == 2)
            emf.Add(U_EMRSETBKMODE_set(1));
        CQDXEmfPage page;
        ASSERT_EQ(page.Convert(emf.Bytes()), 1);
        EXPECT_EQ(page.Converter().GetSavedCount(), c.left) << c.relative;
        EXPECT_EQ(page.Converter().GetContext()->GetBkMode(), c.bkMode) << c.relative;
    }
}

TEST(QDXEmfConvertTest, StateAndObjectRecords)
{
    CQDXEmfSequence emf = UnitPage();
    emf.Add(U_EMRSETBKMODE_set(3)); // not a mode: unchanged
    emf.Add(CQDXEmfSequence::Pen(3, U_PS_SOLID, 5, colorref3_set(255, 0, 0)));
    emf.Add(CQDXEmfSequence::Brush(3, U_BS_SOLID, colorref3_set(0, 255, 0))); // replaces the pen
    emf.Add(U_EMRDELETEOBJECT_set(3)); // no effect
    // Selecting goes by what the slot holds now. Index 3 was created as a pen and then replaced by
    // a brush, and the delete changed nothing, so the brush changes and the pen stays the stock
    // one.
    emf.Add(U_EMRSELECTOBJECT_set(3));
    emf.Add(U_EMRSELECTOBJECT_set(0x80000009u)); // stock 9: nothing
    emf.Add(U_EMRSETTEXTCOLOR_set(colorref3_set(1, 2, 3)));
    emf.Add(U_EMRSETBKCOLOR_set(colorref3_set(4, 5, 6)));
    // A monochrome brush of 8 x 8 with usage 2 gets the text and background colours as its table.
    // libUEMF copies the two table entries a 1-bit header implies.
    struct
    {
        U_BITMAPINFOHEADER header;
        U_RGBQUAD colors[2];
    } bmi{};
    // Bitmap rows are padded to 4 bytes, so 8 pixels of 1 bit take 4 bytes a row and 8 rows take
    // 32.
    bmi.header = bitmapinfoheader_set(8, 8, 1, 1, 0, 32, 0, 0, 0, 0);
    std::vector<char> bits(32, char(0xAA));
    char* mono =
        U_EMRCREATEMONOBRUSH_set(4, 2, reinterpret_cast<PU_BITMAPINFO>(&bmi), uint32_t(bits.size()), bits.data());
    uint32_t cb = 40;
    // Offset 20 of this record is the size of the bitmap info, and 40 is the bare header. The bits
    // are found through an offset of their own, so they stay valid.
    std::memcpy(mono + 20, &cb, 4); // the header alone, without a colour table
    emf.Add(mono);
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    const CQDXGraphicContext& c = *page.Converter().GetContext();
    EXPECT_EQ(c.GetBkMode(), 2);
    EXPECT_EQ(c.GetBrush(), 3u);
    EXPECT_EQ(c.GetPen(), 0x80000007u);
    EXPECT_EQ(page.Converter().GetObjects().GetKind(3), kQDXObjBrush);
    ASSERT_EQ(page.Converter().GetObjects().GetKind(4), kQDXObjMonoBrush);
    // The colour table follows the 40-byte header. Its entries are blue, green, red, 0, so text
    // colour (1, 2, 3) is stored as 3, 2, 1, 0 and background (4, 5, 6) as 6, 5, 4, 0.
    const BYTE* table = page.Converter().GetObjects().GetData(4) + 40;
    EXPECT_EQ(std::vector<BYTE>(table, table + 8), (std::vector<BYTE>{3, 2, 1, 0, 6, 5, 4, 0}));
}

TEST(QDXEmfConvertTest, FiguresAndCurrentPosition)
{
    std::vector<U_POINTL> four = {{0, 0}, {10, 10}, {20, 10}, {30, 0}};
    std::vector<U_POINTL> three = {{0, 0}, {10, 10}, {20, 10}};
    std::vector<U_POINTL> two = {{50, 50}, {60, 70}};
    CQDXEmfSequence emf = UnitPage();
    emf.Add(U_EMRPOLYBEZIER_set(CQDXEmfSequence::Rect(0, 0, 0, 0), 4, four.data()));
    // A Bezier curve takes one start point and three more for each segment, so 4 points are the
    // smallest figure and 3 are dropped.
    emf.Add(U_EMRPOLYBEZIER_set(CQDXEmfSequence::Rect(0, 0, 0, 0), 3, three.data())); // too few
    emf.Add(U_EMRMOVETOEX_set(pointl_set(5, 5)));
    emf.Add(U_EMRPOLYLINETO_set(CQDXEmfSequence::Rect(0, 0, 0, 0), 2, two.data()));
    emf.Add(U_EMRLINETO_set(pointl_set(60, 70))); // to the current position: nothing
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    auto paths = page.Drawn(1);
    ASSERT_EQ(paths.size(), 2u);
    auto* bezier = static_cast<CQDXPath*>(paths[0]);
    EXPECT_EQ(bezier->GetHeader().shape, 13);
    EXPECT_EQ(bezier->GetHeader().count, 4);
    auto* polyline = static_cast<CQDXPath*>(paths[1]);
    EXPECT_EQ(polyline->GetHeader().shape, 9);
    // The current position (5, 5) becomes the first point, ahead of the record's two.
    ASSERT_EQ(polyline->GetHeader().count, 3);
    EXPECT_EQ(polyline->GetPoints()[0].x, page.Converter().LogicalToPage(5, 5).x);
    QDXPoint at = page.Converter().GetContext()->GetCurrentPosition();
    // The position moves to the last point drawn and is kept in logical units, not in twips.
    EXPECT_EQ(at.x, 60);
    EXPECT_EQ(at.y, 70);
}

TEST(QDXEmfConvertTest, RectanglesWithStockPensAndBrushes)
{
    const struct
    {
        uint32_t pen, brush;
        size_t records;
    } cases[] = {
        {0x80000008u, 0x80000005u, 0}, // null pen and hollow brush draw nothing
        {0x80000008u, 0x80000000u, 1},
        {0x80000007u, 0x80000005u, 1},
    };
    for (const auto& c : cases) {
        CQDXEmfSequence emf = UnitPage();
        emf.Add(U_EMRSELECTOBJECT_set(c.pen)).Add(U_EMRSELECTOBJECT_set(c.brush));
        emf.Add(U_EMRRECTANGLE_set(CQDXEmfSequence::Rect(10, 10, 50, 40)));
        // Left equals right, so this rectangle has no width and must add nothing. The counts in
        // the table come from the first rectangle alone.
        emf.Add(U_EMRRECTANGLE_set(CQDXEmfSequence::Rect(10, 10, 10, 40))); // empty
        CQDXEmfPage page;
        ASSERT_EQ(page.Convert(emf.Bytes()), 1);
        ASSERT_EQ(page.Drawn(1).size(), c.records) << std::hex << c.pen << " " << c.brush;
        if (c.records != 0 && c.brush == 0x80000000u) {
            auto* rect = static_cast<CQDXPath*>(page.Drawn(1)[0]);
            EXPECT_EQ(rect->GetHeader().shape, 5);
            // The stock white brush follows the solid-colour rule: 0xFFFFFF under a top byte of
            // 0xFE.
            EXPECT_EQ(rect->GetHeader().brushId, 0xFEFFFFFFu);
            // The null pen is selected in this case, and the record still carries a pen id.
            EXPECT_NE(rect->GetHeader().penId, kQDXNoObject);
        }
    }
}

TEST(QDXEmfConvertTest, PathBracketFillStrokeAndClip)
{
    std::vector<U_POINTL> triangle = {{0, 0}, {100, 0}, {50, 80}};
    CQDXEmfSequence emf = UnitPage();
    emf.Add(U_EMRSELECTCLIPPATH_set(1)); // no path kept yet: dropped
    emf.Add(U_EMRBEGINPATH_set());
    emf.Add(CQDXEmfSequence::Polygon(triangle)); // drawn into the bracket only
    emf.Add(U_EMRENDPATH_set());
    emf.Add(U_EMRSTROKEPATH_set(CQDXEmfSequence::Rect(0, 0, 0, 0)));
    // Stroking uses the path up for a second stroke but not for clipping: the select that follows
    // must still produce a clip record and a clip region.
    emf.Add(U_EMRSTROKEPATH_set(CQDXEmfSequence::Rect(0, 0, 0, 0))); // the path is used up
    emf.Add(U_EMRSELECTCLIPPATH_set(1));
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    auto paths = page.Drawn(1);
    ASSERT_EQ(paths.size(), 1u);
    // Shape 15 is the kept path. It is the one path record, so the polygon inside the bracket made
    // none of its own.
    EXPECT_EQ(static_cast<CQDXPath*>(paths[0])->GetHeader().shape, 15);
    EXPECT_EQ(Types(static_cast<CQDXPath*>(paths[0])), (std::vector<BYTE>{6, 2, 3})); // the last line closes it
    EXPECT_EQ(page.Drawn(6).size(), 1u);
    EXPECT_NE(page.Converter().GetContext()->GetClipRegion(), nullptr);
}

TEST(QDXEmfConvertTest, PolyPolygonCountsMustAddUp)
{
    std::vector<U_POINTL> points = {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}, {20, 30}};
    const uint32_t counts[2] = {3, 4};
    const uint32_t wrong[2] = {3, 5};
    CQDXEmfSequence emf = UnitPage();
    emf.Add(U_EMRPOLYPOLYGON_set(CQDXEmfSequence::Rect(0, 0, 0, 0), 2, counts, 7, points.data()));
    // The counts promise 3 + 5 = 8 points but the record holds 7. The whole record is skipped, not
    // drawn in part, and the conversion still returns 1.
    char* bad = U_EMRPOLYPOLYGON_set(CQDXEmfSequence::Rect(0, 0, 0, 0), 2, wrong, 7, points.data());
    emf.Add(bad);
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    auto paths = page.Drawn(1);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(Types(static_cast<CQDXPath*>(paths[0])), (std::vector<BYTE>{6, 2, 3, 6, 2, 2, 3}));
}

TEST(QDXEmfConvertTest, ClipRecords)
{
    CQDXEmfSequence emf = UnitPage();
    emf.Add(U_EMRINTERSECTCLIPRECT_set(CQDXEmfSequence::Rect(0, 0, 50, 50)));
    emf.Add(U_EMREXCLUDECLIPRECT_set(CQDXEmfSequence::Rect(10, 10, 20, 20)));
    emf.Add(U_EMROFFSETCLIPRGN_set(pointl_set(5, 5)));
    // Region data of type 2 changes neither the context nor the shape.
    U_RECTL r = CQDXEmfSequence::Rect(0, 0, 5, 5);
    PU_RGNDATA data = rgndata_set(rgndataheader_set(1, r), &r);
    char* select = U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, data);
    // The region data starts 16 bytes into the record, after type, size, data size and mode, and
    // its own type field is 4 bytes further on.
    uint32_t two = 2;
    std::memcpy(select + 16 + 4, &two, 4);
    // The record holds its own copy of the region data, so this buffer is freed here. The record
    // itself is freed by Add().
    free(data);
    emf.Add(select);
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    auto clips = page.Drawn(6);
    // One clip record each for intersect, exclude and offset, in file order with modes 3, 1 and 8.
    // A fourth would mean that the type 2 region got through.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(static_cast<CQDXClip*>(clips[0])->GetHeader().mode, 3);
    EXPECT_EQ(static_cast<CQDXClip*>(clips[1])->GetHeader().mode, 1);
    EXPECT_EQ(static_cast<CQDXClip*>(clips[2])->GetHeader().mode, 8);
    EXPECT_EQ(QDXRegionDataRects(page.Converter().GetContext()->GetClipRegion(),
                                 page.Converter().GetContext()->GetClipRegionSize()) > 0,
              true);
}

TEST(QDXEmfConvertTest, BitmapRecords)
{
    // Four pixels of 3 bytes make 12 bytes a row, which needs no padding, so four rows take 48.
    U_BITMAPINFOHEADER bmih = bitmapinfoheader_set(4, 4, 1, 24, 0, 48, 0, 0, 0, 0);
    U_BITMAPINFO bmi{};
    bmi.bmiHeader = bmih;
    std::vector<char> bits(48, char(0x40));
    U_RECTL none = CQDXEmfSequence::Rect(0, 0, 0, 0);
    CQDXEmfSequence emf = UnitPage();
    emf.Add(U_EMRSTRETCHDIBITS_set(none, pointl_set(10, 10), pointl_set(40, 40), pointl_set(0, 0), pointl_set(4, 4), 0,
                                   0x00CC0020, &bmi, uint32_t(bits.size()), bits.data()));
    // A pattern-only operation without a source bitmap makes a pattern record.
    emf.Add(U_EMRBITBLT_set(none, pointl_set(0, 0), pointl_set(20, 20), pointl_set(0, 0), xform_set(1, 0, 0, 1, 0, 0),
                            colorref3_set(0, 0, 0), 0, 0x00F00021, nullptr, 0, nullptr));
    // Bits that run past the record are refused.
    char* bad = U_EMRSTRETCHDIBITS_set(none, pointl_set(10, 10), pointl_set(40, 40), pointl_set(0, 0), pointl_set(4, 4),
                                       0, 0x00CC0020, &bmi, uint32_t(bits.size()), bits.data());
    uint32_t huge = 0x10000000;
    // Offset 60 holds the byte count of the bits. The record's own size is unchanged, so the
    // claimed 0x10000000 bytes reach far beyond its end.
    std::memcpy(bad + 60, &huge, 4);
    emf.Add(bad);
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    ASSERT_EQ(page.Drawn(3).size(), 1u);
    auto* blt = static_cast<CQDXBitmapBlt*>(page.Drawn(3)[0]);
    // The index is the third byte of the raster operation: 0x00CC0020, a plain source copy, gives
    // 0xCC.
    EXPECT_EQ(blt->GetHeader().ropIndex, 0xCC);
    EXPECT_NE(blt->GetHeader().bitmapId, kQDXNoObject);
    // One bitmap on the page shows that the refused record left none behind.
    EXPECT_EQ(page.Attributes(34), 1u);
    EXPECT_EQ(page.Drawn(2).size(), 1u);
}

TEST(QDXEmfConvertTest, TextRecords)
{
    CQDXEmfSequence emf = UnitPage();
    emf.Add(CQDXEmfSequence::TextW(10, 10, u"A")); // stock font selected: nothing
    emf.Add(CQDXEmfSequence::Font(1, u"Arial", -20));
    emf.Add(U_EMRSELECTOBJECT_set(1));
    emf.Add(CQDXEmfSequence::TextW(10, 10, u" ")); // one space: nothing
    emf.Add(CQDXEmfSequence::TextW(10, 10, u"A"));
    emf.Add(CQDXEmfSequence::TextW(10, 40, u"B"));
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    EXPECT_EQ(page.Drawn(5).size(), 2u);
    EXPECT_EQ(page.Attributes(36), 1u); // one font descriptor for both
    auto* text = static_cast<CQDXText*>(page.Drawn(5)[0]);
    EXPECT_EQ(text->GetHeader().count, 1u);
    // A text record does not hold its characters. They are in a string object on the page, found
    // by id.
    auto* string = static_cast<CQDXStringObject*>(page.Object(text->GetHeader().stringId));
    ASSERT_NE(string, nullptr);
    // The text is kept in 16-bit units, so the first byte is the low byte of the letter.
    EXPECT_EQ(string->GetText().m_pData[0], 'A');
}

TEST(QDXEmfConvertTest, NarrowTextInShiftJis)
{
    // Two Shift-JIS characters (four bytes) with four widths: the first and third widths stay.
    CQDXEmfSequence emf = UnitPage();
    // Charset 128 is Shift-JIS. It tells the converter how to decode the narrow text drawn with
    // this font.
    emf.Add(CQDXEmfSequence::Font(1, u"MS Gothic", -20, 128));
    emf.Add(U_EMRSELECTOBJECT_set(1));
    emf.Add(CQDXEmfSequence::TextA(10, 10, "\x82\xa0\x82\xa2", {10, 20, 30, 40}));
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    auto texts = page.Drawn(5);
    ASSERT_EQ(texts.size(), 1u);
    auto* text = static_cast<CQDXText*>(texts[0]);
    ASSERT_EQ(text->GetHeader().count, 2u);
    auto* string = static_cast<CQDXStringObject*>(page.Object(text->GetHeader().stringId));
    ASSERT_NE(string, nullptr);
    const char16_t* chars = reinterpret_cast<const char16_t*>(string->GetText().m_pData);
    EXPECT_EQ(chars[0], u'\u3042');
    EXPECT_EQ(chars[1], u'\u3044');
    // Two characters with one 32-bit advance each make 8 bytes. Widths come per byte in the
    // record, so the ones for the second byte of each character, 20 and 40, are dropped.
    ASSERT_EQ(text->GetAdvances().m_nLength, 8u);
    DWORD widths[2];
    std::memcpy(widths, text->GetAdvances().m_pData, 8);
    EXPECT_EQ(widths[0], DWORD(page.Converter().LogicalToPageSize(10, 0).x));
    EXPECT_EQ(widths[1], DWORD(page.Converter().LogicalToPageSize(30, 0).x));
}

TEST(QDXEmfConvertTest, SmallTextAndCurrentPositionAlignment)
{
    CQDXEmfSequence emf = UnitPage();
    emf.Add(CQDXEmfSequence::Font(1, u"Arial", -20));
    emf.Add(U_EMRSELECTOBJECT_set(1));
    // 0x300 joins 0x100, no rectangle in the record, and 0x200, one byte per character. Both
    // describe how the record is laid out, so none of it may reach outputOptions.
    emf.Add(U_EMRSMALLTEXTOUT_set(pointl_set(30, 30), 2, 0x300, U_GM_COMPATIBLE, 1.0f, 1.0f,
                                  CQDXEmfSequence::Rect(0, 0, 0, 0), "Hi"));
    emf.Add(U_EMRMOVETOEX_set(pointl_set(70, 80)));
    emf.Add(U_EMRSETTEXTALIGN_set(1)); // update the current position
    emf.Add(CQDXEmfSequence::TextW(10, 10, u"C"));
    CQDXEmfPage page;
    ASSERT_EQ(page.Convert(emf.Bytes()), 1);
    auto texts = page.Drawn(5);
    ASSERT_EQ(texts.size(), 2u);
    auto* small = static_cast<CQDXText*>(texts[0]);
    EXPECT_EQ(small->GetHeader().outputOptions, 0u);
    EXPECT_EQ(small->GetHeader().count, 2u);
    auto* placed = static_cast<CQDXText*>(texts[1]);
    // The text's own point (10, 10) is ignored under this alignment, and it is placed at the
    // position set by the move, (70, 80).
    EXPECT_EQ(placed->GetHeader().x, page.Converter().LogicalToPage(70, 80).x);
    EXPECT_EQ(placed->GetHeader().alignment & 0x80, 0x80);
    QDXPoint at = page.Converter().GetContext()->GetCurrentPosition();
    EXPECT_EQ(at.x, 70);
}
