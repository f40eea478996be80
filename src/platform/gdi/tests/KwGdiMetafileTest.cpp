// Enhanced and Windows metafiles from their bytes: headers, frames, playing at several zooms, clipping, bitmaps,
// objects, and what is done with bytes that do not hold together.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "KwGdiMetafile.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwGdiTestSurface.h"
#include "KwGdiText.h"
#include "KwPlatformDebug.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"

namespace {

// Writes an enhanced metafile: the header (a reference device of one pixel per millimetre, so the frame's
// 0.01 mm are 100 to the pixel), the records, the end record.
class CEmfWriter
{
public:
    CEmfWriter(LONG aFramePxW, LONG aFramePxH, WORD aHandles = 4) : m_Handles(aHandles)
    {
        m_Frame = RECT{0, 0, aFramePxW * 100, aFramePxH * 100};
    }
    CEmfWriter& Rec(uint32_t aType, std::vector<uint32_t> aWords)
    {
        m_Records.push_back(aType);
        m_Records.push_back(static_cast<uint32_t>(8 + aWords.size() * 4));
        m_Records.insert(m_Records.end(), aWords.begin(), aWords.end());
        ++m_Count;
        return *this;
    }
    std::vector<BYTE> Bytes() const
    {
        std::vector<uint32_t> all(27, 0);
        all[0] = EMR_HEADER;
        all[1] = 108;
        std::memcpy(&all[6], &m_Frame, 16);
        all[10] = ENHMETA_SIGNATURE;
        all[11] = 0x10000;
        all.insert(all.end(), m_Records.begin(), m_Records.end());
        all.insert(all.end(), {EMR_EOF, 20, 0, 0, 20});
        all[12] = static_cast<uint32_t>(all.size() * 4);
        all[13] = m_Count + 2;
        all[14] = m_Handles;
        all[18] = all[19] = all[20] = all[21] = 1000; // 1000 pixels on 1000 mm
        std::vector<BYTE> bytes(all.size() * 4);
        std::memcpy(bytes.data(), all.data(), bytes.size());
        return bytes;
    }

private:
    RECT m_Frame;
    WORD m_Handles;
    std::vector<uint32_t> m_Records;
    uint32_t m_Count = 0;
};

constexpr uint32_t kPolygon16 = 86;
constexpr uint32_t kSetMapMode = 17;
constexpr uint32_t kSetWindowExt = 9;
constexpr uint32_t kSetViewportExt = 11;
constexpr uint32_t kIntersectClip = 30;
constexpr uint32_t kExtSelectClipRgn = 75;
constexpr uint32_t kSelectObject = 37;
constexpr uint32_t kCreateBrush = 39;
constexpr uint32_t kDeleteObject = 40;
constexpr uint32_t kBitBlt = 76;
constexpr uint32_t kStretchDiBits = 81;
constexpr uint32_t kStock = 0x80000000u;

// A BitBlt record without a bitmap: the brush fills x, y, w, h exactly.
std::vector<uint32_t> Fill(LONG aX, LONG aY, LONG aW, LONG aH)
{
    std::vector<uint32_t> w(23, 0);
    w[4] = static_cast<uint32_t>(aX);
    w[5] = static_cast<uint32_t>(aY);
    w[6] = static_cast<uint32_t>(aW);
    w[7] = static_cast<uint32_t>(aH);
    w[8] = PATCOPY;
    w[11] = 0x3F800000; // the source transform's unit scale, unused
    w[14] = 0x3F800000;
    return w;
}

std::vector<uint32_t> Brush(uint32_t aIndex, COLORREF aColour)
{
    return {aIndex, BS_SOLID, aColour, 0};
}

// A 24-bit bitmap of two pixels, red then blue, stretched into x, y, w, h; aPatch may spoil the header.
std::vector<uint32_t> TwoPixels(LONG aX, LONG aY, LONG aW, LONG aH, uint32_t aClrUsed = 0, uint32_t aBitsSize = 8)
{
    std::vector<uint32_t> w(18, 0);
    w[4] = static_cast<uint32_t>(aX);
    w[5] = static_cast<uint32_t>(aY);
    w[8] = 2; // source width
    w[9] = 1;
    w[10] = 80; // header offset
    w[11] = 40;
    w[12] = 120; // bits offset
    w[13] = aBitsSize;
    w[14] = DIB_RGB_COLORS;
    w[15] = SRCCOPY;
    w[16] = static_cast<uint32_t>(aW);
    w[17] = static_cast<uint32_t>(aH);
    std::vector<uint32_t> header{40, 2, 1, (24u << 16) | 1u, 0, 0, 0, 0, aClrUsed, 0};
    w.insert(w.end(), header.begin(), header.end());
    w.push_back(0xFFFF0000); // red as blue, green, red bytes, then blue's first byte
    w.push_back(0x00000000); // the rest of blue, the row's padding
    return w;
}

HENHMETAFILE Make(const std::vector<BYTE>& aBytes)
{
    return SetEnhMetaFileBits(static_cast<UINT>(aBytes.size()), aBytes.data());
}

const std::map<COLORREF, char> kLegend{{RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}, {RGB(0, 128, 0), 'g'}};

} // namespace

TEST(KwGdiMetafileTest, HeadersThatDoNotDescribeTheirBytesAreRefused)
{
    const std::vector<BYTE> good = CEmfWriter(8, 4).Bytes();
    struct Case
    {
        const char* m_Name;
        size_t m_Offset;
        uint32_t m_Value;
        size_t m_Size;
    };
    const Case cases[] = {
        {"a record other than the header first", 0, 2, good.size()},
        {"no signature", 40, 0x20464D45, good.size()},
        {"a total one byte longer than the data", 48, static_cast<uint32_t>(good.size() + 1), good.size()},
        {"a header shorter than its fields", 4, 80, good.size()},
        {"a total shorter than the header", 48, 100, good.size()},
        {"fewer bytes than a header", 0, 1, 60},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = good;
        std::memcpy(bytes.data() + c.m_Offset, &c.m_Value, 4);
        EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(c.m_Size), bytes.data()), nullptr) << c.m_Name;
    }
    EXPECT_EQ(SetEnhMetaFileBits(100, nullptr), nullptr);

    // The good one: its header and bytes come back as given, and a deleted handle is no longer one.
    HENHMETAFILE emf = Make(good);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), sizeof(ENHMETAHEADER));
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof(h), &h), sizeof(h));
    EXPECT_EQ(h.rclFrame.right, 800);
    EXPECT_EQ(h.rclFrame.bottom, 400);
    EXPECT_EQ(h.nBytes, good.size());
    std::vector<BYTE> back(GetEnhMetaFileBits(emf, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<UINT>(back.size()), back.data()), good.size());
    EXPECT_EQ(back, good);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
    CKwTestSurface s(4, 4);
    RECT r{0, 0, 4, 4};
    EXPECT_FALSE(PlayEnhMetaFile(s.Dc(), emf, &r));
}

TEST(KwGdiMetafileTest, TheFrameFillsTheRectangleAtEveryZoom)
{
    // Red over the left half of the top row band, blue over the bottom right quarter; the picture's own mapping
    // (a window of 100 by 50 on a viewport of the frame's 8 by 4 pixels) draws the green square.
    CEmfWriter w(8, 4);
    w.Rec(kCreateBrush, Brush(1, RGB(255, 0, 0)))
        .Rec(kSelectObject, {1})
        .Rec(kBitBlt, Fill(0, 0, 4, 2))
        .Rec(kCreateBrush, Brush(2, RGB(0, 0, 255)))
        .Rec(kSelectObject, {2})
        .Rec(kBitBlt, Fill(4, 2, 4, 2))
        .Rec(kSetMapMode, {MM_ANISOTROPIC})
        .Rec(kSetWindowExt, {100, 50})
        .Rec(kSetViewportExt, {8, 4})
        .Rec(kCreateBrush, Brush(3, RGB(0, 128, 0)))
        .Rec(kSelectObject, {3})
        .Rec(kBitBlt, Fill(75, 0, 25, 25));
    HENHMETAFILE emf = Make(w.Bytes());
    ASSERT_NE(emf, nullptr);
    struct Case
    {
        RECT m_Rect;
        int m_W;
        int m_H;
        KwArt m_Art;
    };
    const Case cases[] = {
        {{0, 0, 8, 4}, 8, 4, {"rrrr..gg", "rrrr..gg", "....bbbb", "....bbbb"}},
        {{1, 1, 5, 3}, 6, 4, {"......", ".rr.g.", "...bb.", "......"}},
        {{0, 0, 16, 8},
         16,
         8,
         {"rrrrrrrr....gggg", "rrrrrrrr....gggg", "rrrrrrrr....gggg", "rrrrrrrr....gggg", "........bbbbbbbb",
          "........bbbbbbbb", "........bbbbbbbb", "........bbbbbbbb"}},
    };
    for (const Case& c : cases) {
        CKwTestSurface s(c.m_W, c.m_H);
        EXPECT_TRUE(PlayEnhMetaFile(s.Dc(), emf, &c.m_Rect));
        EXPECT_EQ(s.Art(kLegend), c.m_Art) << c.m_W;
        // The DC's own state comes back.
        EXPECT_EQ(GetGraphicsMode(s.Dc()), GM_COMPATIBLE);
        EXPECT_EQ(GetCurrentObject(s.Dc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    }
    DeleteEnhMetaFile(emf);
}

TEST(KwGdiMetafileTest, ClippingStaysInsideTheClipOfTheDc)
{
    // The picture clips to its right half by a rectangle, then replaces its clip by a region of the whole frame:
    // the DC's own clip (the left five columns) still holds.
    std::vector<uint32_t> region{32, RDH_RECTANGLES, 1, 16, 0, 0, 8, 4, 0, 0, 8, 4};
    CEmfWriter w(8, 4);
    w.Rec(kCreateBrush, Brush(1, RGB(255, 0, 0)))
        .Rec(kSelectObject, {1})
        .Rec(kIntersectClip, {4, 0, 8, 2})
        .Rec(kBitBlt, Fill(0, 0, 8, 4));
    std::vector<uint32_t> copy{static_cast<uint32_t>(region.size() * 4), RGN_COPY};
    copy.insert(copy.end(), region.begin(), region.end());
    w.Rec(kCreateBrush, Brush(2, RGB(0, 0, 255)))
        .Rec(kSelectObject, {2})
        .Rec(kExtSelectClipRgn, copy)
        .Rec(kBitBlt, Fill(0, 3, 8, 1));
    HENHMETAFILE emf = Make(w.Bytes());
    CKwTestSurface s(8, 4);
    IntersectClipRect(s.Dc(), 0, 0, 5, 4);
    RECT r{0, 0, 8, 4};
    EXPECT_TRUE(PlayEnhMetaFile(s.Dc(), emf, &r));
    EXPECT_EQ(s.Art(kLegend), (KwArt{"....r...", "....r...", "........", "bbbbb..."}));
    // The DC's clip is its own again.
    RECT box;
    GetClipBox(s.Dc(), &box);
    EXPECT_EQ(box.right, 5);
    DeleteEnhMetaFile(emf);
}

TEST(KwGdiMetafileTest, BitmapsAreDrawnAndOnesThatOverrunTheirRecordAreNot)
{
    struct Case
    {
        const char* m_Name;
        std::vector<uint32_t> m_Record;
        BOOL m_Played;
        KwArt m_Art;
    };
    const Case cases[] = {
        {"stretched twice", TwoPixels(0, 0, 4, 2), TRUE, {"rrbb", "rrbb"}},
        {"rows shorter than the bitmap", TwoPixels(0, 0, 4, 2, 0, 4), FALSE, {"....", "...."}},
        // A colour count beyond the table: clamped, and the table must still lie in the header's span.
        {"colour count past the bits' reach", TwoPixels(0, 0, 4, 2, 0x7FFFFFFF), TRUE, {"rrbb", "rrbb"}},
    };
    for (const Case& c : cases) {
        CEmfWriter w(4, 2);
        w.Rec(kStretchDiBits, c.m_Record);
        CKwTestSurface s(4, 2);
        RECT r{0, 0, 4, 2};
        HENHMETAFILE emf = Make(w.Bytes());
        EXPECT_EQ(PlayEnhMetaFile(s.Dc(), emf, &r), c.m_Played) << c.m_Name;
        EXPECT_EQ(s.Art(kLegend), c.m_Art) << c.m_Name;
        DeleteEnhMetaFile(emf);
    }
    // An 8-bit bitmap whose header claims 300 colours but whose record holds none: refused.
    std::vector<uint32_t> indexed = TwoPixels(0, 0, 4, 2, 300);
    indexed[18 + 3] = (8u << 16) | 1u;
    CEmfWriter w(4, 2);
    w.Rec(kStretchDiBits, indexed);
    HENHMETAFILE emf = Make(w.Bytes());
    CKwTestSurface s(4, 2);
    RECT r{0, 0, 4, 2};
    EXPECT_FALSE(PlayEnhMetaFile(s.Dc(), emf, &r));
    EXPECT_EQ(s.Art(kLegend), (KwArt{"....", "...."}));
    DeleteEnhMetaFile(emf);
}

TEST(KwGdiMetafileTest, UnknownRecordsAreSkippedWithOneLineAndCutRecordsEndThePlay)
{
    CEmfWriter w(4, 2);
    w.Rec(200, {1, 2}).Rec(200, {3}).Rec(kCreateBrush, Brush(1, RGB(255, 0, 0))).Rec(kSelectObject, {1});
    w.Rec(kBitBlt, Fill(0, 0, 2, 2));
    // A polygon of 1000 points in a record of two.
    w.Rec(kPolygon16, {0, 0, 4, 2, 1000, 0, 0x00010001});
    w.Rec(kBitBlt, Fill(2, 0, 2, 2));
    HENHMETAFILE emf = Make(w.Bytes());
    CKwTestSurface s(4, 2);
    RECT r{0, 0, 4, 2};
    KwPlatformDebugCaptureStart();
    EXPECT_FALSE(PlayEnhMetaFile(s.Dc(), emf, &r));
    std::string log = KwPlatformDebugCaptureTake();
    KwPlatformDebugCaptureStop();
    EXPECT_EQ(log, "PlayEnhMetaFile: skipped EMF record 200\n");
    EXPECT_EQ(s.Art(kLegend), (KwArt{"rr..", "rr.."}));
    DeleteEnhMetaFile(emf);
}

TEST(KwGdiMetafileTest, AHeaderOfFarFetchedSizesPlaysWithoutOverflow)
{
    // Frames from one end of a LONG to the other, on devices of 2^31 pixels a millimetre.
    const RECT frames[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
    for (const RECT& frame : frames) {
        CEmfWriter w(4, 2);
        w.Rec(kCreateBrush, Brush(1, RGB(255, 0, 0))).Rec(kSelectObject, {1}).Rec(kBitBlt, Fill(0, 0, 4, 2));
        std::vector<BYTE> bytes = w.Bytes();
        std::memcpy(&bytes[24], &frame, sizeof frame);
        const uint32_t device[4] = {0x7FFFFFFF, 0x7FFFFFFF, 1, 1};
        std::memcpy(&bytes[72], device, sizeof device);
        HENHMETAFILE emf = Make(bytes);
        CKwTestSurface s(4, 2);
        RECT r{0, 0, 4, 2};
        EXPECT_TRUE(PlayEnhMetaFile(s.Dc(), emf, &r)) << frame.left;
        DeleteEnhMetaFile(emf);
    }
}

TEST(KwGdiMetafileTest, ObjectsOutsideTheTableAndDeletedSelectionsAreHarmless)
{
    CEmfWriter w(4, 2, 2);
    w.Rec(kCreateBrush, Brush(7, RGB(0, 0, 255))) // past the table of two: dropped
        .Rec(kSelectObject, {7})
        .Rec(kCreateBrush, Brush(1, RGB(255, 0, 0)))
        .Rec(kSelectObject, {1})
        .Rec(kBitBlt, Fill(0, 0, 2, 2))
        .Rec(kDeleteObject, {1}) // the DC falls back to the stock white brush
        .Rec(kSelectObject, {1})
        .Rec(kSelectObject, {kStock | BLACK_BRUSH})
        .Rec(kBitBlt, Fill(2, 0, 1, 2))
        .Rec(kDeleteObject, {0xFFFF});
    HENHMETAFILE emf = Make(w.Bytes());
    CKwTestSurface s(4, 2);
    s.Fill(RGB(0, 128, 0));
    RECT r{0, 0, 4, 2};
    EXPECT_TRUE(PlayEnhMetaFile(s.Dc(), emf, &r));
    EXPECT_EQ(s.Art(kLegend), (KwArt{"rr#g", "rr#g"}));
    DeleteEnhMetaFile(emf);
}

TEST(KwGdiMetafileTest, ASceneOfTextCurvesABitmapAndAClipMatchesItsGoldenAtTwoZooms)
{
    // Drawn once into a metafile of our own making, then played at 1x and 2x.
    CEmfWriter w(60, 30);
    w.Rec(kCreateBrush, Brush(1, RGB(230, 240, 255))).Rec(kSelectObject, {1}).Rec(kBitBlt, Fill(0, 0, 60, 30));
    w.Rec(38, {2, PS_SOLID, 2, 0, RGB(0, 0, 160)}).Rec(kSelectObject, {2});
    // A curve: start and two Bézier segments (16-bit points).
    w.Rec(85, {0, 0, 60, 30, 7, (20u << 16) | 4u, (2u << 16) | 14u, (28u << 16) | 24u, (8u << 16) | 34u,
               (0u << 16) | 44u, (26u << 16) | 50u, (12u << 16) | 56u});
    w.Rec(kIntersectClip, {36, 2, 58, 16}).Rec(kCreateBrush, Brush(3, RGB(0, 150, 0))).Rec(kSelectObject, {3});
    w.Rec(42, {30, 4, 64, 26}); // an ellipse cut by the clip
    w.Rec(kExtSelectClipRgn, {0, RGN_COPY});
    w.Rec(kStretchDiBits, TwoPixels(40, 20, 16, 8));
    // Text: a font, transparent background, dark red, "Kw" at 4, 16.
    std::vector<uint32_t> font(1 + 23, 0);
    font[0] = 4;
    font[1] = static_cast<uint32_t>(-12);
    font[5] = 700;
    const char16_t face[] = u"DejaVu Sans";
    std::memcpy(&font[1 + 7], face, sizeof(face));
    w.Rec(82, font).Rec(kSelectObject, {4}).Rec(18, {TRANSPARENT}).Rec(24, {RGB(160, 0, 0)});
    std::vector<uint32_t> text{0, 0, 0, 0, GM_COMPATIBLE, 0, 0, 4, 16, 2, 76, 0, 0, 0, 0, 0, 0};
    text.push_back(('w' << 16) | 'K');
    w.Rec(84, text);
    HENHMETAFILE emf = Make(w.Bytes());
    ASSERT_NE(emf, nullptr);
    for (int zoom : {1, 2}) {
        CKwTestSurface s(60 * zoom, 30 * zoom);
        RECT r{0, 0, 60 * zoom, 30 * zoom};
        EXPECT_TRUE(PlayEnhMetaFile(s.Dc(), emf, &r));
        EXPECT_TRUE(
            KwTestMatchesGolden(KwTestSourceDir() + "/golden/metafile-" + std::to_string(zoom) + "x.png", s.Bitmap()));
    }
    DeleteEnhMetaFile(emf);
}

namespace {

// A Windows metafile: its header, records of 16-bit words, the end record.
std::vector<BYTE> Wmf(const std::vector<std::vector<uint16_t>>& aRecords, uint16_t aObjects, bool aPlaceable = false)
{
    std::vector<uint16_t> words;
    if (aPlaceable)
        words = {0xCDD7, 0x9AC6, 0, 0, 0, 1440, 720, 1440, 0, 0, 0};
    size_t start = words.size();
    words.insert(words.end(), {1, 9, 0x300, 0, 0, aObjects, 0, 0, 0});
    for (const auto& r : aRecords) {
        uint32_t size = static_cast<uint32_t>(r.size() + 2);
        words.push_back(static_cast<uint16_t>(size));
        words.push_back(static_cast<uint16_t>(size >> 16));
        words.insert(words.end(), r.begin(), r.end());
    }
    words.insert(words.end(), {3, 0, 0});
    uint32_t total = static_cast<uint32_t>(words.size() - start);
    words[start + 3] = static_cast<uint16_t>(total);
    words[start + 4] = static_cast<uint16_t>(total >> 16);
    std::vector<BYTE> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

std::vector<uint16_t> WmfBrush(COLORREF aColour)
{
    return {0x02FC, BS_SOLID, static_cast<uint16_t>(aColour), static_cast<uint16_t>(aColour >> 16), 0};
}

// PatBlt: operation, height, width, y, x.
std::vector<uint16_t> WmfFill(int16_t aX, int16_t aY, int16_t aW, int16_t aH)
{
    return {0x061D,
            static_cast<uint16_t>(PATCOPY),
            static_cast<uint16_t>(PATCOPY >> 16),
            static_cast<uint16_t>(aH),
            static_cast<uint16_t>(aW),
            static_cast<uint16_t>(aY),
            static_cast<uint16_t>(aX)};
}

} // namespace

TEST(KwGdiWinMetafileTest, TheFrameComesFromThePictureElseTheWindowElseTheDevice)
{
    const std::vector<BYTE> sized = Wmf({{0x020C, 50, 100}}, 0);
    const std::vector<BYTE> unsized = Wmf({}, 0);
    const METAFILEPICT pict{MM_ANISOTROPIC, 2540, 1270, nullptr};
    const METAFILEPICT noSize{MM_ANISOTROPIC, 0, 0, nullptr};
    struct Case
    {
        const char* m_Name;
        const std::vector<BYTE>* m_Bytes;
        const METAFILEPICT* m_Pict;
        LONG m_Right;
        LONG m_Bottom;
    };
    // The screen stands in for a reference without a size: 1920 by 1080 pixels on 508 by 286 mm.
    const Case cases[] = {
        {"the picture's extents", &sized, &pict, 2540, 1270},
        {"the window's pixels", &sized, &noSize, 100 * 50800 / 1920, 50 * 28600 / 1080},
        {"no picture", &sized, nullptr, 100 * 50800 / 1920, 50 * 28600 / 1080},
        {"the whole device", &unsized, &noSize, 50800, 28600},
    };
    for (const Case& c : cases) {
        HENHMETAFILE emf =
            SetWinMetaFileBits(static_cast<UINT>(c.m_Bytes->size()), c.m_Bytes->data(), nullptr, c.m_Pict);
        ASSERT_NE(emf, nullptr) << c.m_Name;
        ENHMETAHEADER h{};
        GetEnhMetaFileHeader(emf, sizeof(h), &h);
        EXPECT_EQ(h.rclFrame.left, 0) << c.m_Name;
        EXPECT_EQ(h.rclFrame.right, c.m_Right) << c.m_Name;
        EXPECT_EQ(h.rclFrame.bottom, c.m_Bottom) << c.m_Name;
        EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
        EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), 0u);
        DeleteEnhMetaFile(emf);
    }
    std::vector<BYTE> broken = sized;
    broken[2] = 5; // header size other than 9 words
    EXPECT_EQ(SetWinMetaFileBits(static_cast<UINT>(broken.size()), broken.data(), nullptr, &pict), nullptr);
    EXPECT_EQ(SetWinMetaFileBits(10, sized.data(), nullptr, &pict), nullptr);
    EXPECT_EQ(SetWinMetaFileBits(0, nullptr, nullptr, &pict), nullptr);
}

TEST(KwGdiWinMetafileTest, RecordsDrawThroughTheWindowOntoTheFrameWithObjectsInTheLowestFreeSlot)
{
    // Window 100 by 50. Brushes: red in slot 0, blue in slot 1; slot 0 deleted; green takes slot 0.
    const std::vector<BYTE> bytes = Wmf({{0x0103, MM_ANISOTROPIC},
                                         {0x020C, 50, 100},
                                         WmfBrush(RGB(255, 0, 0)),
                                         WmfBrush(RGB(0, 0, 255)),
                                         {0x012D, 0},
                                         WmfFill(0, 0, 50, 25),
                                         {0x01F0, 0},
                                         WmfBrush(RGB(0, 128, 0)),
                                         {0x012D, 0},
                                         WmfFill(50, 25, 50, 25),
                                         {0x012D, 1},
                                         WmfFill(75, 0, 25, 25),
                                         {0x7777, 1}},
                                        2, true);
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data(), nullptr, nullptr);
    ASSERT_NE(emf, nullptr);
    for (int zoom : {1, 2}) {
        CKwTestSurface s(8 * zoom, 4 * zoom);
        RECT r{0, 0, 8 * zoom, 4 * zoom};
        KwPlatformDebugCaptureStart();
        EXPECT_TRUE(PlayEnhMetaFile(s.Dc(), emf, &r));
        std::string log = KwPlatformDebugCaptureTake();
        KwPlatformDebugCaptureStop();
        EXPECT_EQ(log, "PlayEnhMetaFile: skipped WMF record 30583\n");
        KwArt art = s.Art(kLegend);
        KwArt want = {"rrrr..bb", "rrrr..bb", "....gggg", "....gggg"};
        if (zoom == 2) {
            KwArt twice;
            for (const std::string& row : want) {
                std::string wide;
                for (char c : row)
                    wide += std::string(2, c);
                twice.push_back(wide);
                twice.push_back(wide);
            }
            want = twice;
        }
        EXPECT_EQ(art, want) << zoom;
    }
    DeleteEnhMetaFile(emf);

    // A record that says it is longer than the file.
    std::vector<BYTE> cut = Wmf({WmfBrush(RGB(255, 0, 0)), {0x012D, 0}, WmfFill(0, 0, 50, 25)}, 1);
    cut[18] = 0xFF;
    HENHMETAFILE bad = SetWinMetaFileBits(static_cast<UINT>(cut.size()), cut.data(), nullptr, nullptr);
    CKwTestSurface s(8, 4);
    RECT r{0, 0, 8, 4};
    EXPECT_FALSE(PlayEnhMetaFile(s.Dc(), bad, &r));
    DeleteEnhMetaFile(bad);
}

TEST(KwGdiMetafileTest, TheScreenReportsTheMillimetresOfItsProfile)
{
    CKwTestSurface screen(1920, 1080);
    HDC view = KwPlatformCreateViewDc(screen.Bitmap(), POINT{0, 0}, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(view, HORZSIZE), 508);
    EXPECT_EQ(GetDeviceCaps(view, VERTSIZE), 285);
    KwPlatformSetScreenMillimetres(0, 0);
    EXPECT_EQ(GetDeviceCaps(view, HORZSIZE), 0);
    EXPECT_EQ(GetDeviceCaps(view, VERTSIZE), 0);
    EXPECT_EQ(GetDeviceCaps(screen.Dc(), HORZSIZE), 508); // memory DCs keep their bitmap's size
    KwPlatformSetScreenMillimetres(-1, -1);
    EXPECT_EQ(GetDeviceCaps(view, HORZSIZE), 508);
    DeleteDC(view);
}

// Windows metafiles by handle, as clipboard pictures hold them: their bytes come back whole until deleted, and the
// handle is none of an enhanced metafile's.
TEST(KwGdiWinMetafileTest, HandlesKeepTheirBytesUntilDeleted)
{
    const std::vector<BYTE> bytes = Wmf({{0x020C, 50, 100}}, 0);
    HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(wmf, nullptr);
    EXPECT_EQ(GetMetaFileBitsEx(wmf, 0, nullptr), bytes.size());
    std::vector<BYTE> back(bytes.size());
    EXPECT_EQ(GetMetaFileBitsEx(wmf, static_cast<UINT>(back.size() - 1), back.data()), 0u);
    EXPECT_EQ(GetMetaFileBitsEx(wmf, static_cast<UINT>(back.size()), back.data()), bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(GetEnhMetaFileBits(reinterpret_cast<HENHMETAFILE>(wmf), 0, nullptr), 0u);
    EXPECT_TRUE(DeleteMetaFile(wmf));
    EXPECT_FALSE(DeleteMetaFile(wmf));
    EXPECT_EQ(GetMetaFileBitsEx(wmf, 0, nullptr), 0u);
    EXPECT_EQ(SetMetaFileBitsEx(10, bytes.data()), nullptr); // fewer bytes than the header declares
    EXPECT_EQ(SetMetaFileBitsEx(0, nullptr), nullptr);
}

// The picture a shape capture takes in: 1000 x 1000 (0.01 mm) anisotropic extents on the screen's reference.
TEST(KwGdiWinMetafileTest, ThePictureExtentsBecomeTheHeaderFrame)
{
    const std::vector<BYTE> bytes = Wmf({{0x020C, 50, 100}}, 0);
    const METAFILEPICT pict{MM_ANISOTROPIC, 1000, 1000, nullptr};
    HDC screen = CreateCompatibleDC(nullptr);
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data(), screen, &pict);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER header{};
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof(header), &header), sizeof(header));
    EXPECT_EQ(header.rclFrame.right, 1000);
    EXPECT_EQ(header.rclFrame.bottom, 1000);
    EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    DeleteDC(screen);
}
