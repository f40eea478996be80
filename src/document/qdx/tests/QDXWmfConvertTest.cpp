// The Windows-metafile converter over metafiles written with libUEMF: frame and scale, objects in the lowest free
// slot, saved contexts, lines, clip runs, regions, text in its font's code page, PickTextInfo and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "QDXTestPage.h"
#include "QDXWmfSequence.h"
#include "import/emf/QDXMetaRecords.h"
#include "import/wmf/QDXWmfConvert.h"
#include "records/QDXClip.h"
#include "records/QDXPath.h"
#include "records/QDXRegion.h"
#include "records/QDXRegionDraw.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"

namespace {
// Holds what one conversion needs. The converter gets bare pointers to the bytes, the document and
// the shape, so the bytes are copied into a member, and the converter is declared last to be
// destroyed first. Drawn records collect in the shape, so the tests use a new object for each
// file.
class CQDXWmfPage
{
public:
    int Run(const std::vector<unsigned char>& aBytes, bool aClipRunLimit = false)
    {
        m_bytes = aBytes;
        m_convert.reset(new CQDXWmfConvert(m_bytes.data(), DWORD(m_bytes.size()), &m_page.Document(), &m_shape));
        if (aClipRunLimit)
            m_convert->EnableClipRunLimit();
        return m_convert->Run();
    }
    CQDXWmfConvert& Converter() { return *m_convert; }
    // Keeps the order of the shape's records and hands out the shape's own pointers, which must
    // not outlive this object. The types asked for below are 1 for paths, 4 for region fills, 5
    // for texts and 6 for clips.
    std::vector<CQDXIDObject*> Drawn(BYTE aType) const
    {
        std::vector<CQDXIDObject*> out;
        for (CQDXIDObject* record : m_shape.GetRecords()) {
            if (record->GetType() == aType)
                out.push_back(record);
        }
        return out;
    }
    CQDXIDObject* Object(DWORD aId) { return m_page.Page().GetObjectByID(aId); }

private:
    std::vector<unsigned char> m_bytes;
    CQDXTestPage m_page;
    CQDXShapeGeneral m_shape;
    std::unique_ptr<CQDXWmfConvert> m_convert;
};

// A text record names its string by id, which is looked up on the page. The header's count is in
// 16-bit characters, not bytes, and a missing string gives an empty result.
std::u16string StringOf(CQDXWmfPage& aPage, const CQDXText* aText)
{
    auto* string = static_cast<CQDXStringObject*>(aPage.Object(aText->GetHeader().stringId));
    if (string == nullptr)
        return {};
    const char16_t* chars = reinterpret_cast<const char16_t*>(string->GetText().m_pData);
    return std::u16string(chars, chars + string->GetHeader().count);
}

// META_CREATEREGION of one scan (one rectangle), laid out as the published format has it (libUEMF's own writer
// gives the object count two bytes instead of four).
std::vector<unsigned char> RegionRecord(int aL, int aT, int aR, int aB)
{
    // Next in chain, type 6, object count (4 bytes), region size, one scan, largest scan, bounds, then the scan:
    // its count, top, bottom, left, right and count again.
    const int16_t words[] = {
        0,           6, 0,           0,           22 + 12,     1,           2, int16_t(aL), int16_t(aT), int16_t(aR),
        int16_t(aB), 2, int16_t(aT), int16_t(aB), int16_t(aL), int16_t(aR), 2};
    // A metafile record starts with its size in 16-bit words, four bytes, and then its function
    // number, two bytes. Here 6 + 34 bytes make 40, so the size is 20. The region's own size field
    // is in bytes: 22 for the fixed part and 12 for the scan.
    std::vector<unsigned char> out(6 + sizeof(words));
    const uint32_t size = uint32_t(out.size() / 2);
    const uint16_t function = 0x06FF;
    std::memcpy(out.data(), &size, 4);
    std::memcpy(out.data() + 4, &function, 2);
    std::memcpy(out.data() + 6, words, sizeof(words));
    return out;
}
} // namespace

TEST(QDXWmfConvertTest, FrameAndDeviceScale)
{
    // The scale is the number of twips in one metafile unit, so 1440 / 720 = 2. For 0 it is 2.5,
    // the factor that also turns 100 into 250 in the tests below.
    const struct
    {
        int unitsPerInch;
        float scale;
    } cases[] = {{0, 2.5f}, {1440, 1.0f}, {720, 2.0f}};
    for (const auto& c : cases) {
        CQDXWmfPage page;
        ASSERT_EQ(page.Run(CQDXWmfSequence(c.unitsPerInch).Bytes()), 1);
        EXPECT_FLOAT_EQ(page.Converter().GetDeviceScale(), c.scale) << c.unitsPerInch;
    }
}

TEST(QDXWmfConvertTest, ObjectsTakeTheLowestFreeSlot)
{
    CQDXWmfSequence wmf;
    wmf.Add(CQDXWmfSequence::Pen(0, 1, colorref3_set(0, 0, 0)));
    wmf.Add(CQDXWmfSequence::Brush(0, colorref3_set(255, 0, 0)));
    wmf.Add(U_WMRDELETEOBJECT_set(0));
    wmf.Add(CQDXWmfSequence::Font("Arial", -12));
    CQDXWmfPage page;
    ASSERT_EQ(page.Run(wmf.Bytes()), 1);
    // The pen had slot 0 and the brush slot 1. Deleting 0 frees the lower one, so the font goes
    // there and the brush keeps its number.
    EXPECT_EQ(page.Converter().GetObjects().GetKind(0), kQDXObjFont);
    EXPECT_EQ(page.Converter().GetObjects().GetKind(1), kQDXObjBrush);
}

TEST(QDXWmfConvertTest, RestoreDCPicksItsContext)
{
    // The two saves hold background mode 2 and then 1, and the mode is 2 again before the restore.
    // So -1 brings back the last save, mode 1, and leaves one. The value 1 picks the first save by
    // number; its mode equals the current one, so only the count shows that a restore happened.
    // Neither 3 nor -3 names a save, so both saves are kept and the mode stays.
    const struct
    {
        int16_t n;
        size_t left;
        int bkMode;
    } cases[] = {{-1, 1, 1}, {1, 1, 2}, {3, 2, 2}, {-3, 2, 2}};
    for (const auto& c : cases) {
        CQDXWmfSequence wmf;
        wmf.Add(U_WMRSETBKMODE_set(2)).Add(U_WMRSAVEDC_set()).Add(U_WMRSETBKMODE_set(1)).Add(U_WMRSAVEDC_set());
        wmf.Add(U_WMRSETBKMODE_set(2)).Add(U_WMRRESTOREDC_set(c.n));
        CQDXWmfPage page;
        ASSERT_EQ(page.Run(wmf.Bytes()), 1);
        EXPECT_EQ(page.Converter().GetSavedCount(), c.left) << c.n;
        EXPECT_EQ(page.Converter().GetContext()->GetBkMode(), c.bkMode) << c.n;
    }
}

TEST(QDXWmfConvertTest, LinesOutsideThePageAreDroppedButMove)
{
    CQDXWmfSequence wmf;
    wmf.Add(U_WMRMOVETO_set(point16_set(0, 0)));
    wmf.Add(U_WMRLINETO_set(point16_set(100, 100)));
    wmf.Add(U_WMRLINETO_set(point16_set(16000, 100))); // 40000 twips
    CQDXWmfPage page;
    ASSERT_EQ(page.Run(wmf.Bytes()), 1);
    auto lines = page.Drawn(1);
    ASSERT_EQ(lines.size(), 1u);
    // At 2.5 twips a unit, 100 becomes 250. The position below is kept in metafile units and moves
    // even for the dropped line, so a following line would start from 16000.
    EXPECT_EQ(static_cast<CQDXPath*>(lines[0])->GetPoints()[1].x, 250);
    EXPECT_EQ(page.Converter().GetContext()->GetCurrentPosition().x, 16000);
}

TEST(QDXWmfConvertTest, ClipRunLimit)
{
    CQDXWmfSequence wmf;
    wmf.Raw(RegionRecord(0, 0, 100, 100));
    wmf.Add(U_WMRSELECTCLIPREGION_set(0));
    wmf.Add(U_WMRINTERSECTCLIPRECT_set(CQDXWmfSequence::Rect(0, 0, 50, 50)));
    for (int i = 0; i < 25; ++i)
        wmf.Add(U_WMREXCLUDECLIPRECT_set(CQDXWmfSequence::Rect(i, i, i + 1, i + 1)));
    // The same bytes run without and with the limit. The one intersection survives either way,
    // while the 25 exclusions are cut to 20.
    for (bool limit : {false, true}) {
        CQDXWmfPage page;
        ASSERT_EQ(page.Run(wmf.Bytes(), limit), 1);
        size_t intersect = 0, exclude = 0;
        for (CQDXIDObject* clip : page.Drawn(6)) {
            BYTE mode = static_cast<CQDXClip*>(clip)->GetHeader().mode;
            intersect += mode == 3, exclude += mode == 1;
        }
        EXPECT_EQ(intersect, 1u);
        EXPECT_EQ(exclude, limit ? 20u : 25u);
    }
}

TEST(QDXWmfConvertTest, RegionsStayInMetafileUnits)
{
    CQDXWmfSequence wmf;
    wmf.Raw(RegionRecord(10, 10, 20, 20));
    wmf.Add(CQDXWmfSequence::Brush(0, colorref3_set(0, 0, 255)));
    wmf.Add(U_WMRFILLREGION_set(0, 1));
    // Repeating the fill shows that the region object is not scaled in place: 10 to 20 maps to 25
    // to 50, and scaling that again would give 62.5 to 125 and a different record.
    wmf.Add(U_WMRFILLREGION_set(0, 1));
    CQDXWmfPage page;
    ASSERT_EQ(page.Run(wmf.Bytes()), 1);
    auto fills = page.Drawn(4);
    ASSERT_EQ(fills.size(), 2u);
    // Both fills name the same mapped region record (shared by equality).
    auto* first = static_cast<CQDXRegionDraw*>(fills[0]);
    auto* second = static_cast<CQDXRegionDraw*>(fills[1]);
    EXPECT_EQ(first->GetHeader().regionId, second->GetHeader().regionId);
    auto* region = static_cast<CQDXRegion*>(page.Object(first->GetHeader().regionId));
    ASSERT_NE(region, nullptr);
    int32_t rect[4];
    std::memcpy(rect, region->GetRects().m_pData, 16);
    EXPECT_EQ(rect[0], 25);
    EXPECT_EQ(rect[2], 50);
}

TEST(QDXWmfConvertTest, TextRecords)
{
    int16_t dx[4] = {10, 20, 30, 40};
    CQDXWmfSequence wmf;
    wmf.Add(U_WMRTEXTOUT_set(point16_set(5, 5), const_cast<char*>("stock"))); // no font object: nothing
    wmf.Add(CQDXWmfSequence::Font("SimSun", -12, 134));
    wmf.Add(U_WMRSELECTOBJECT_set(0));
    // Four advances go with four bytes, but the bytes form two characters. Each character takes
    // the advance at its lead byte, so 10 and 30 become 25 and 75 after scaling, and 20 and 40
    // have no effect.
    wmf.Add(U_WMREXTTEXTOUT_set(point16_set(10, 10), 4, 0x0004, "\xc4\xe3\xba\xc3", dx,
                                CQDXWmfSequence::Rect(0, 0, 100, 20)));
    wmf.Add(U_WMREXTTEXTOUT_set(point16_set(10, 30), 2, 0x0010, "ab", nullptr, CQDXWmfSequence::Rect(0, 0, 0, 0)));
    wmf.Add(U_WMRMOVETO_set(point16_set(200, 300)));
    // Alignment 1 is TA_UPDATECP: the text goes to the current position, so (200, 300) gives (500,
    // 750) and the record's own (5, 5) is ignored.
    wmf.Add(U_WMRSETTEXTALIGN_set(1));
    wmf.Add(U_WMRTEXTOUT_set(point16_set(5, 5), const_cast<char*>("cp")));
    CQDXWmfPage page;
    ASSERT_EQ(page.Run(wmf.Bytes()), 1);
    auto texts = page.Drawn(5);
    ASSERT_EQ(texts.size(), 3u);
    auto* chinese = static_cast<CQDXText*>(texts[0]);
    EXPECT_EQ(StringOf(page, chinese), u"\u4f60\u597d"); // GB2312 through code page 936
    ASSERT_EQ(chinese->GetAdvances().m_nLength, 8u);
    DWORD widths[2];
    std::memcpy(widths, chinese->GetAdvances().m_pData, 8);
    EXPECT_EQ(widths[0], 25u);
    EXPECT_EQ(widths[1], 75u);
    EXPECT_EQ(StringOf(page, static_cast<CQDXText*>(texts[1])), u"ab");
    auto* placed = static_cast<CQDXText*>(texts[2]);
    EXPECT_EQ(placed->GetHeader().x, 500);
    EXPECT_EQ(placed->GetHeader().y, 750);
}

TEST(QDXWmfConvertTest, PickTextInfoCountsExtTextOutRecords)
{
    CQDXWmfSequence wmf;
    wmf.Add(U_WMREXTTEXTOUT_set(point16_set(0, 0), 2, 0, "hi", nullptr, CQDXWmfSequence::Rect(0, 0, 0, 0)));
    wmf.Add(U_WMREXTTEXTOUT_set(point16_set(0, 0), 3, 0, "abc", nullptr, CQDXWmfSequence::Rect(0, 0, 0, 0)));
    wmf.Add(U_WMRTEXTOUT_set(point16_set(0, 0), const_cast<char*>("not counted")));
    wmf.Add(CQDXWmfSequence::Font("SimSun", -12, 134));
    wmf.Add(
        U_WMREXTTEXTOUT_set(point16_set(0, 0), 4, 0, "\xc4\xe3\xba\xc3", nullptr, CQDXWmfSequence::Rect(0, 0, 0, 0)));
    std::vector<unsigned char> bytes = wmf.Bytes();
    CQDXWmfConvert convert(bytes.data(), DWORD(bytes.size()), nullptr, nullptr);
    ASSERT_EQ(convert.PickTextInfo(nullptr, nullptr), 3);
    // Each font takes 60 bytes, the size of a LOGFONTA. The filler 0xEE exposes bytes left
    // unwritten, since the two texts before the font must come back as 120 zero bytes. Byte 23 of
    // the third entry is lfCharSet, and that text's four bytes count as 2 characters.
    std::vector<BYTE> fonts(3 * 60, 0xEE);
    std::vector<DWORD> lengths(3);
    ASSERT_EQ(convert.PickTextInfo(fonts.data(), lengths.data(), 3), 3);
    EXPECT_EQ(std::vector<BYTE>(fonts.begin(), fonts.begin() + 120), std::vector<BYTE>(120, 0));
    EXPECT_EQ(lengths, (std::vector<DWORD>{2, 3, 2}));
    EXPECT_EQ(fonts[120 + 23], 134);
}

TEST(QDXWmfConvertTest, DamagedFiles)
{
    std::vector<unsigned char> good =
        CQDXWmfSequence().Add(U_WMRRECTANGLE_set(CQDXWmfSequence::Rect(0, 0, 10, 10))).Bytes();
    // Offset 6 is the file size in the header; offset 18, right after the header, is the size of
    // the first record. Both are in 16-bit words.
    auto withWords = [&](size_t aAt, uint32_t aWords) {
        std::vector<unsigned char> b = good;
        std::memcpy(b.data() + aAt, &aWords, 4);
        return b;
    };
    // A record needs three words for its size and function number, so sizes 0 and 1 are too small,
    // and 0 would not even move the reader on. A wrong file size in the header is tolerated when
    // the records themselves fit.
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int result;
    } cases[] = {
        {"empty", {}, 0},
        {"short header", std::vector<unsigned char>(good.begin(), good.begin() + 10), 0},
        {"placeable key alone", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, 0},
        {"record of size 0", withWords(18, 0), 0},
        {"record of one word", withWords(18, 1), 0},
        {"record past the bytes", withWords(18, 0x100000), 0},
        {"declared size past the bytes", withWords(6, 0x7FFFFFFF), 1},
        {"intact", good, 1},
    };
    for (const auto& c : cases) {
        CQDXWmfPage page;
        EXPECT_EQ(page.Run(c.bytes), c.result) << c.name;
    }
    // A polygon whose count names more points than the record holds is dropped.
    std::vector<U_POINT16> points = {{0, 0}, {10, 0}, {10, 10}};
    char* polygon = U_WMRPOLYGON_set(3, points.data());
    uint16_t many = 500;
    // The point count follows the six bytes of size and function number. The record's own size
    // stays correct, so the run still returns 1 and just the polygon is missing.
    std::memcpy(polygon + 6, &many, 2);
    CQDXWmfPage page;
    ASSERT_EQ(page.Run(CQDXWmfSequence().Add(polygon).Bytes()), 1);
    EXPECT_TRUE(page.Drawn(1).empty());
}
