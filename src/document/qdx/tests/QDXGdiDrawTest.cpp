/*
 * Draws records onto a 32-bit memory canvas and judges the result by single pixels, by counts of
 * exact colours or by comparison with stored pictures. A record's pens, brushes, fonts and strings
 * are added to the document first, because its header names them by the ids that Add returns. The
 * canvas must exist before anything is drawn, and a new one replaces the old along with its DC.
 * Text drawing remembers its last point between calls, so the text tests reset it before they
 * draw. QDXTextBitmapTest builds on the basic fixture with runs that are rendered into bitmaps of
 * their own, alone or inside a paragraph, text box and shape.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXBitmap.h"
#include "records/QDXBitmapBlt.h"
#include "records/QDXBrush.h"
#include "records/QDXClip.h"
#include "records/QDXPath.h"
#include "records/QDXPattern.h"
#include "records/QDXPen.h"
#include "records/QDXPptxEffects.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXRegion.h"
#include "records/QDXRegionDraw.h"
#include "records/QDXShapeKinds.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiDraw.h"
#include "util/QDXDib.h"
#include "util/QDXUtil.h"

namespace {

// A white canvas and a page whose pens, brushes, regions and bitmaps the records name by id.
class QDXGdiDrawTest : public ::testing::Test
{
protected:
    // The page is made current before any record is added; what Add stores can then be looked up
    // through m_page by its id.
    void SetUp() override
    {
        m_screen = CreateCompatibleDC(nullptr);
        m_page = m_document.NewPage(1);
        m_document.SetCurrentPage(m_page);
    }
    void TearDown() override
    {
        // The canvas was created from m_screen, so it is released before that DC.
        m_canvas.reset();
        DeleteDC(m_screen);
    }

    // Replaces the canvas with a white one. References, pixel pointers and DCs taken from the
    // previous canvas are dead after this call, so a test that still needs its pixels must copy
    // them first.
    CQDXDibSection& Canvas(int aWidth, int aHeight)
    {
        m_canvas = std::make_unique<CQDXDibSection>(m_screen);
        m_canvas->QDXCreateDibSection(aWidth, aHeight);
        // Alpha is 0, so an untouched pixel is 0x00FFFFFF. At drops the top byte and sees white;
        // tests that compare whole pixels fill again with alpha 255.
        m_canvas->QDXFill(255, 255, 255, 0);
        return *m_canvas;
    }
    // Needs a canvas, and gives the record its document first so that the ids in its header can be
    // resolved. m_targetDc is left on the canvas DC, which later direct calls rely on.
    void Draw(CQDXIDObject& aRecord)
    {
        aRecord.SetDocument(&m_document);
        m_targetDc = m_canvas->GetDC();
        aRecord.Draw(&m_targetDc);
    }
    // Takes records made with new, and nothing in these tests deletes them afterwards. The
    // returned id is what other headers store.
    DWORD Add(CQDXIDObject* aRecord) { return m_document.AddObject(aRecord, 2, 0, nullptr); }
    // A font-descriptor record of a face (none for null), pixel height and weight, drawn without smoothing.
    CQDXFontDescriptor* Font(const char* aFace, DWORD aHeight, DWORD aWeight, DWORD* aId = nullptr, int aAscent = 0,
                             int aDescent = 0)
    {
        QDXFontDescriptorHeader fh{};
        if (aFace != nullptr) {
            auto* face = new CQDXStringObject();
            face->SetString(aFace, false, DWORD(std::strlen(aFace)));
            // The face is a record of its own and must be added before the descriptor, whose
            // header carries its id. Without a face the field stays 0.
            fh.dwords[0] = Add(face);
        }
        fh.metrics[0] = aAscent, fh.metrics[1] = aDescent;
        fh.dwords[2] = aHeight;
        fh.dwords[6] = aWeight;
        // Smoothing would blend the glyph edges into in-between colours. Without it the glyph
        // pixels have the exact text colour, and tests can count them by equality.
        fh.bytes[6] = 3;
        auto* font = new CQDXFontDescriptor();
        font->SetData(fh);
        const DWORD id = Add(font);
        if (aId != nullptr)
            *aId = id;
        return font;
    }
    // Stores width and colour as given. A colour with a nonzero top byte would ask for an extended
    // pen; the RGB values passed here leave that byte zero.
    DWORD Pen(BYTE aStyle, WORD aWidth, DWORD aColor)
    {
        auto* pen = new CQDXPen();
        QDXPenHeader h{};
        h.style = aStyle, h.width = aWidth, h.color = aColor;
        pen->SetData(h);
        return Add(pen);
    }
    DWORD Brush(BYTE aStyle, COLORREF aColor, BYTE aHatch = 0, DWORD aBitmapId = 0)
    {
        auto* brush = new CQDXBrush();
        QDXBrushHeader h{};
        h.head.kind = 33;
        // The header keeps the three colour channels as separate bytes, so the COLORREF is taken
        // apart here.
        h.style = aStyle, h.red = GetRValue(aColor), h.green = GetGValue(aColor), h.blue = GetBValue(aColor);
        h.hatch = aHatch, h.bitmapId = aBitmapId;
        brush->SetData(h);
        return Add(brush);
    }
    // The count goes into the header and the rectangles into a separate block of 16 bytes apiece,
    // so two rectangles give 32 bytes. Both must describe the same list.
    DWORD Region(const std::vector<RECT>& aRects)
    {
        auto* region = new CQDXRegion();
        QDXRegionHeader h{};
        h.count = WORD(aRects.size());
        region->SetData(h);
        BYTE* data = static_cast<BYTE*>(QDXAlloc(aRects.size() * 16));
        std::memcpy(data, aRects.data(), aRects.size() * 16);
        region->SetRegionData(data, DWORD(aRects.size() * 16));
        return Add(region);
    }
    // A bitmap record of 32-bit (or 1-bit) rows, bottom-up as packed bitmaps store them.
    DWORD Bitmap(int aWidth, int aHeight, int aBits, const std::vector<BYTE>& aRows)
    {
        // A 1-bit bitmap carries a table of two 4-byte entries behind the 40-byte header, 48 bytes
        // in all; a 32-bit one has no table.
        std::vector<BYTE> header(40 + (aBits == 1 ? 8 : 0), 0);
        QDXBitmapInfoHeader info{40, aWidth, aHeight, 1, WORD(aBits), 0, 0, 0, 0, aBits == 1 ? 2u : 0u, 0};
        std::memcpy(header.data(), &info, 40);
        // Entry 1 occupies bytes 44 to 47; three bytes set its colour to white and the reserved
        // fourth stays 0.
        if (aBits == 1)
            std::memset(header.data() + 44, 0xFF, 3); // entry 0 black, entry 1 white
        auto* bitmap = new CQDXBitmap();
        bitmap->SetBitmapData(nullptr, 0, aRows.data(), DWORD(aRows.size()), header.data(), DWORD(header.size()));
        return Add(bitmap);
    }
    std::unique_ptr<CQDXPath> Path(BYTE aShape, BYTE aMode, std::vector<QDXPoint> aPoints, std::vector<BYTE> aTypes,
                                   DWORD aPen, DWORD aBrush)
    {
        auto path = std::make_unique<CQDXPath>();
        QDXPathHeader h{};
        h.shape = aShape, h.mode = aMode, h.rop2 = R2_COPYPEN, h.penId = aPen, h.brushId = aBrush;
        h.count = WORD(aPoints.size());
        path->SetData(h);
        // Shapes given without types get a line type for each point, so the type block is as long
        // as the point block. A longer type list would be cut to the number of points.
        aTypes.resize(aPoints.size(), PT_LINETO);
        BYTE* types = static_cast<BYTE*>(QDXAlloc(aTypes.size()));
        std::memcpy(types, aTypes.data(), aTypes.size());
        auto* points = static_cast<QDXPoint*>(QDXAlloc(aPoints.size() * sizeof(QDXPoint)));
        std::memcpy(points, aPoints.data(), aPoints.size() * sizeof(QDXPoint));
        path->SetPathData(types, points);
        return path;
    }
    // Reads one pixel without a range check, so the coordinates must lie on the canvas. The stored
    // order is 0xAARRGGBB and COLORREF puts red lowest: 0x00C80000 comes back as RGB(200, 0, 0).
    COLORREF At(int aX, int aY) const
    {
        const DWORD p = m_canvas->GetBits()[aY * m_canvas->GetWidth() + aX];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    static std::string Golden(const char* aName) { return KwTestSourceDir() + "/golden/" + aName + ".png"; }

    HDC m_screen = nullptr;
    // Holds the DC of the canvas last drawn on. After a new Canvas call it is stale until Draw or
    // the test sets it again.
    HDC m_targetDc = nullptr;
    CQDXDocument m_document;
    CQDXPage* m_page = nullptr;
    std::unique_ptr<CQDXDibSection> m_canvas;
};

// Works on a copy, so the shared shape tables keep their original coordinates from one cell to the
// next.
std::vector<QDXPoint> Moved(std::vector<QDXPoint> aPoints, int aDx, int aDy)
{
    for (QDXPoint& p : aPoints)
        p.x += aDx, p.y += aDy;
    return aPoints;
}

// C is a flag and not a point type: it is combined with the type of a figure's last point, as in L
// | C.
constexpr BYTE M = PT_MOVETO, L = PT_LINETO, B = PT_BEZIERTO, C = PT_CLOSEFIGURE;

} // namespace

// Every primitive code in a column, every paint kind in a row (fill mode alternate on even rows, winding on odd).
TEST_F(QDXGdiDrawTest, PathRecordsDrawEveryPrimitiveInEveryPaintKind)
{
    // Indexed directly by the primitive code. Codes start at 1, so entry 0 is an empty filler that
    // the loops skip.
    const struct
    {
        std::vector<QDXPoint> points;
        std::vector<BYTE> types;
    } shapes[16] = {
        {},
        {{{4, 6}, {26, 22}}, {}},
        {{{3, 3}, {27, 27}, {27, 15}, {15, 3}}, {}},
        {{{3, 3}, {27, 27}, {27, 15}, {15, 3}}, {}},
        {{{3, 3}, {27, 27}, {27, 15}, {15, 3}}, {}},
        {{{4, 4}, {8, 8}}, {}},
        {{{3, 3}, {27, 27}, {10, 10}}, {}},
        {{{3, 3}, {27, 27}}, {}},
        {{{3, 4}, {26, 25}}, {}},
        {{{3, 26}, {10, 4}, {18, 26}, {26, 4}}, {}},
        {{{4, 24}, {4, 6}, {14, 2}, {26, 10}, {26, 24}}, {M, L, B, B, B | C}},
        {{{15, 3}, {27, 27}, {3, 27}}, {}},
        {{{15, 2}, {22, 27}, {3, 11}, {27, 11}, {8, 27}}, {M, L, L, L, L | C}},
        {{{3, 26}, {8, 0}, {22, 30}, {27, 4}}, {}},
        {{{3, 3}, {27, 3}, {27, 20}, {15, 30}, {3, 20}}, {M, L, B, B, B}},
        {{{3, 3}, {27, 3}, {27, 27}, {3, 27}}, {M, L, L, L | C}},
    };
    // Fifteen columns and four rows of 30-pixel cells. Shape 5 still fits its cell although it
    // extends 18 units past its second point: 8 + 18 = 26.
    CQDXDibSection& canvas = Canvas(15 * 30, 4 * 30);
    const DWORD pen = Pen(0, 2, RGB(200, 0, 0));
    const DWORD brush = Brush(0, RGB(80, 140, 230));
    for (int kind = 0; kind < 4; ++kind)
        for (int shape = 1; shape <= 15; ++shape) {
            // The high nibble is the paint kind and the lowest bit the fill mode: kind 2 gives
            // 0x20 and kind 3 gives 0x31.
            const BYTE mode = BYTE(kind << 4 | (kind & 1));
            auto path = Path(BYTE(shape), mode, Moved(shapes[shape].points, (shape - 1) * 30, kind * 30),
                             shapes[shape].types, pen, brush);
            Draw(*path);
        }
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-paths"), canvas.GetDC()));
}

TEST_F(QDXGdiDrawTest, PathEdgeCases)
{
    Canvas(60, 40);
    const DWORD pen = Pen(0, 1, RGB(0, 0, 0));
    const DWORD brush = Brush(0, RGB(0, 0, 255));
    // A zero-width ellipse still draws two pixels wide.
    Draw(*Path(1, 0, {{5, 5}, {5, 25}}, {}, pen, brush));
    // Both points have x 5, and the ink covers columns 5 and 6 while column 7 stays white.
    EXPECT_NE(At(5, 15), RGB(255, 255, 255));
    EXPECT_NE(At(6, 15), RGB(255, 255, 255));
    EXPECT_EQ(At(7, 15), RGB(255, 255, 255));
    // A rectangle reaches 18 units past its corner.
    Draw(*Path(5, 0, {{20, 2}, {22, 4}}, {}, pen, brush));
    // The corner at 22, 4 moves to 40, 22. GDI leaves out the right and bottom edge, so the last
    // painted pixel is 39, 21.
    EXPECT_EQ(At(39, 21), RGB(0, 0, 0));
    EXPECT_EQ(At(40, 21), RGB(255, 255, 255));
    // A path thinner than a pixel is widened to one when stroked and filled, not when only stroked: 15 logical
    // units to the pixel, a band from y 150 to 155 falls on one device row.
    CQDXDibSection& mapped = Canvas(60, 40);
    SetMapMode(mapped.GetDC(), MM_ANISOTROPIC);
    SetWindowExtEx(mapped.GetDC(), 15, 15, nullptr);
    SetViewportExtEx(mapped.GetDC(), 1, 1, nullptr);
    // Style 5 is PS_NULL, so no outline can hide whether the fill reached the device row.
    const DWORD nullPen = Pen(5, 1, 0);
    // In device pixels the band runs from 75 / 15 = 5 to 750 / 15 = 50 across, and from 10 to
    // 10.33 down, which is less than one row high.
    const std::vector<QDXPoint> band = {{75, 150}, {750, 150}, {750, 155}, {75, 155}};
    Draw(*Path(10, 0x20, band, {M, L, L, L | C}, nullPen, brush));
    EXPECT_EQ(At(20, 10), RGB(0, 0, 255));
    // Moved 150 units down, which is 10 pixels, so this attempt is checked on row 20 and cannot be
    // confused with the band on row 10.
    Draw(*Path(10, 0x00, Moved(band, 0, 150), {M, L, L, L | C}, nullPen, brush));
    EXPECT_EQ(At(20, 20), RGB(255, 255, 255));
    // Back to one unit per pixel, or the points of the next two paths would be divided by 15.
    SetMapMode(mapped.GetDC(), MM_TEXT);
    // Points the primitive needs but the record lacks draw nothing.
    Draw(*Path(2, 0, {{1, 1}, {30, 30}}, {}, pen, brush));
    // A Bezier segment needs three PT_BEZIERTO points after the starting point, and this list has
    // two.
    Draw(*Path(14, 0, {{1, 1}, {30, 30}, {5, 5}}, {M, B, B}, pen, brush));
    EXPECT_EQ(At(10, 30), RGB(255, 255, 255));
}

TEST_F(QDXGdiDrawTest, PatternAndRegionRecords)
{
    CQDXDibSection& canvas = Canvas(200, 70);
    const struct
    {
        BYTE style;
        BYTE hatch;
        // These are the operation bytes of the ternary raster operations: 0xF0 copies the brush,
        // 0x5A combines it with the destination by exclusive or, and 0x55 inverts the destination
        // without using the brush.
        BYTE rop;
    } patterns[] = {{0, 0, 0xF0}, {2, 2, 0xF0}, {2, 5, 0xF0}, {0, 0, 0x5A}, {0, 0, 0x55}};
    // A grey band underneath shows what the inverting operations do.
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    RECT band{0, 10, 200, 20};
    FillRect(canvas.GetDC(), &band, grey);
    DeleteObject(grey);
    for (int i = 0; i < 5; ++i) {
        CQDXPattern pattern;
        QDXPatternHeader h{};
        // Cells are 38 apart and 32 wide, so the fifth ends at 5 + 4 x 38 + 32 = 189, inside the
        // 200 columns.
        h.left = 5 + i * 38, h.top = 2, h.width = 32, h.height = 28;
        h.text[0] = 255, h.ropIndex = patterns[i].rop;
        h.brushId = Brush(patterns[i].style, RGB(0, 120, 0), patterns[i].hatch);
        pattern.SetData(h);
        Draw(pattern);
    }
    const DWORD region = Region({{5, 40, 30, 65}, {15, 50, 40, 60}});
    for (int op = 0; op < 4; ++op) {
        CQDXRegionDraw draw;
        QDXRegionDrawHeader h{};
        h.operation = BYTE(op), h.frameWidth = 3, h.frameHeight = 2, h.rop2 = R2_COPYPEN;
        // The last of the four operations gets a hatched brush, the others a solid one.
        h.brushId = Brush(op == 3 ? 2 : 0, RGB(160, 0, 160), 4);
        // Two overlapping rectangles form a stepped outline, moved 48 units per operation; the
        // last one ends at 44 + 144 = 188.
        h.regionId = Region({{5 + op * 48, 38, 30 + op * 48, 66}, {20 + op * 48, 48, 44 + op * 48, 58}});
        draw.SetData(h);
        Draw(draw);
    }
    (void)region;
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-patterns-regions"), canvas.GetDC()));

    // A brush whose hatch the layer does not know makes the pattern fail and draw nothing.
    Canvas(20, 20);
    CQDXPattern bad;
    QDXPatternHeader h{};
    h.width = 20, h.height = 20, h.ropIndex = 0xF0, h.brushId = Brush(2, RGB(0, 0, 0), 7);
    bad.SetData(h);
    bad.SetDocument(&m_document);
    // Looks the brush up by the id that Add returned, because the call below takes the record
    // itself and not its id.
    const CQDXBrush* brush = static_cast<CQDXBrush*>(m_page->GetObjectByID(h.brushId));
    m_targetDc = m_canvas->GetDC();
    // Called directly so that the result can be checked: 0 reports the failure, which the
    // fixture's Draw does not pass on.
    EXPECT_EQ(QDXDrawPattern(&m_targetDc, POINT{0, 0}, SIZE{20, 20}, 0, 0, 0xF0, brush, &m_document), 0);
    EXPECT_EQ(At(10, 10), RGB(255, 255, 255));
    RGNDATA data{};
    EXPECT_EQ(QDXDrawRegionRecord(&m_targetDc, 4, 1, 1, 0, 0, R2_COPYPEN, nullptr, &data), 0);
}

// Each mode combines a clip rectangle with the clip that was there (the left half), then a fill shows the clip.
TEST_F(QDXGdiDrawTest, ClipRecordsCombineByTheirMode)
{
    CQDXDibSection& canvas = Canvas(6 * 44, 44);
    const int modes[] = {0, 1, 2, 3, 4, 8};
    HBRUSH fill = CreateSolidBrush(RGB(0, 90, 200));
    for (int i = 0; i < 6; ++i) {
        const int x = i * 44;
        // The base covers columns 2 to 21 of the cell and the record's rectangle columns 12 to 39.
        // Both share columns 12 to 21, so the picture tells apart what belongs to one, the other
        // or both.
        HRGN base = CreateRectRgn(x + 2, 2, x + 22, 42);
        SelectClipRgn(canvas.GetDC(), base);
        // SelectClipRgn copies the region into the DC, so the handle can be deleted at once.
        DeleteObject(base);
        CQDXClip clip;
        QDXClipHeader h{};
        h.mode = BYTE(modes[i]);
        h.regionId = modes[i] == 8 ? Region({{10, 0, 0, 0}}) : Region({{x + 12, 12, x + 40, 32}});
        clip.SetData(h);
        Draw(clip);
        RECT all{x, 0, x + 44, 44};
        FillRect(canvas.GetDC(), &all, fill);
        // Lifts the clip again, so that nothing after this cell is cut by it.
        SelectClipRgn(canvas.GetDC(), nullptr);
    }
    DeleteObject(fill);
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-clips"), canvas.GetDC()));

    // Without a region, mode 0 removes the clip and any other mode is refused.
    m_targetDc = canvas.GetDC();
    // Puts a small clip in place first. Only with one present does the full box width of 6 x 44 =
    // 264 below prove that mode 0 removed it.
    IntersectClipRect(m_targetDc, 0, 0, 5, 5);
    EXPECT_EQ(QDXSelectClipRegion(&m_targetDc, 3, nullptr), 0);
    EXPECT_EQ(QDXSelectClipRegion(&m_targetDc, 0, nullptr), 1);
    RECT box{};
    GetClipBox(m_targetDc, &box);
    EXPECT_EQ(box.right, 6 * 44);
    RGNDATA data{};
    EXPECT_EQ(QDXSelectClipRegion(&m_targetDc, 5, &data), 0);
}

TEST_F(QDXGdiDrawTest, BitBltRecordsStretchPicturesAndKeepMasksPure)
{
    CQDXDibSection& canvas = Canvas(120, 50);
    // A 4 x 4 picture of four colour quarters (32-bit, bottom-up), stretched to 40 x 40.
    std::vector<BYTE> rows;
    // The loop starts with the bottom row because a positive height means bottom-up storage. The
    // four bytes of a pixel are blue, green, red and an unused one.
    for (int y = 3; y >= 0; --y)
        for (int x = 0; x < 4; ++x) {
            const COLORREF c =
                y < 2 ? (x < 2 ? RGB(220, 0, 0) : RGB(0, 160, 0)) : (x < 2 ? RGB(0, 0, 220) : RGB(240, 200, 0));
            rows.insert(rows.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
        }
    CQDXBitmapBlt picture;
    QDXBitmapBltHeader h{};
    // The first four values are the target position and size, the last four the source position
    // and size, so 4 x 4 pixels are stretched to 40 x 40.
    const int32_t rect[8] = {5, 5, 40, 40, 0, 0, 4, 4};
    std::memcpy(h.rect, rect, sizeof(rect));
    // 0xCC copies the source. The id 0xFFFFFFFF stands for no brush; the same value in bitmapId
    // further down stands for no bitmap.
    h.ropIndex = 0xCC, h.brushId = 0xFFFFFFFF, h.bitmapId = Bitmap(4, 4, 32, rows);
    picture.SetData(h);
    Draw(picture);
    // A 1-bit checkerboard mask of 5 x 5, ANDed at 40 x 40 over a grey field: only black or the grey remains.
    HBRUSH grey = CreateSolidBrush(RGB(150, 150, 150));
    RECT field{60, 5, 110, 45};
    FillRect(canvas.GetDC(), &field, grey);
    DeleteObject(grey);
    std::vector<BYTE> mask;
    // The five leading bits are the pixels: 0xA8 begins 10101 and 0x50 begins 01010. Each row is
    // padded to 4 bytes.
    for (int y = 0; y < 5; ++y)
        mask.insert(mask.end(), {BYTE(y % 2 == 0 ? 0xA8 : 0x50), 0, 0, 0});
    CQDXBitmapBlt masked;
    const int32_t maskRect[8] = {65, 5, 40, 40, 0, 0, 5, 5};
    std::memcpy(h.rect, maskRect, sizeof(maskRect));
    // 0x88 combines source and destination by AND: white keeps the grey field and black clears it.
    // The header is reused, so its brushId still names no brush.
    h.ropIndex = 0x88, h.bitmapId = Bitmap(5, 5, 1, mask);
    masked.SetData(h);
    Draw(masked);
    std::set<COLORREF> colours;
    for (int y = 5; y < 45; ++y)
        for (int x = 65; x < 105; ++x)
            colours.insert(At(x, y));
    // A stretch that averaged neighbouring mask pixels would add in-between greys to this set.
    EXPECT_EQ(colours, (std::set<COLORREF>{RGB(0, 0, 0), RGB(150, 150, 150)}));
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-bitblt"), canvas.GetDC()));

    // A pattern-only transfer, and a bitmap whose rows are missing draws zeros rather than reading past them.
    CQDXBitmapBlt patternOnly;
    const int32_t small[8] = {110, 0, 10, 10, 0, 0, 10, 10};
    std::memcpy(h.rect, small, sizeof(small));
    h.ropIndex = 0x00, h.bitmapId = 0xFFFFFFFF; // BLACKNESS
    patternOnly.SetData(h);
    Draw(patternOnly);
    EXPECT_EQ(At(115, 5), RGB(0, 0, 0));
    CQDXBitmapBlt shortRows;
    // 64 x 64 pixels of 4 bytes need 16384 bytes and the record has 16, enough for four pixels.
    // Column 30 lies beyond those four and must come out as zeros, which is black.
    h.ropIndex = 0xCC, h.bitmapId = Bitmap(64, 64, 32, std::vector<BYTE>(16, 0xFF));
    const int32_t big[8] = {0, 45, 64, 5, 0, 0, 64, 5};
    std::memcpy(h.rect, big, sizeof(big));
    shortRows.SetData(h);
    Draw(shortRows);
    EXPECT_EQ(At(30, 47), RGB(0, 0, 0));
}

// Alignment flags against a cross at each reference point, a clipped run, and a run that goes on where the DC's
// current position is.
TEST_F(QDXGdiDrawTest, TextRecordsAlignClipAndContinue)
{
    CQDXDibSection& canvas = Canvas(300, 120);
    auto* face = new CQDXStringObject();
    face->SetString("Arial", false, 5);
    auto* font = new CQDXFontDescriptor();
    QDXFontDescriptorHeader fh{};
    fh.dwords[0] = Add(face);
    fh.dwords[2] = 16;
    fh.dwords[6] = 400;
    fh.bytes[6] = 3; // no smoothing
    font->SetData(fh);
    Add(font);
    CQDXStringObject text;
    text.SetString("Ag", false, 2);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(180, 180, 180));
    HGDIOBJ oldPen = SelectObject(canvas.GetDC(), grey);
    m_targetDc = canvas.GetDC();
    // The remembered text point outlives a test, so a point left by an earlier one could change
    // where a run starts.
    QDXResetLastTextPointForTesting();
    const struct
    {
        POINT at;
        BYTE alignment;
    } runs[] = {{{30, 20}, 0x10 | 0x01}, {{100, 20}, 0x40 | 0x02}, {{170, 20}, 0x20 | 0x04},
                {{30, 60}, 0x00},        {{100, 60}, 0x40 | 0x01}, {{170, 60}, 0x20 | 0x02}};
    for (const auto& r : runs) {
        // LineTo leaves out its end pixel, so going from -4 to +5 draws 9 pixels centred on the
        // reference point.
        MoveToEx(m_targetDc, r.at.x - 4, r.at.y, nullptr);
        LineTo(m_targetDc, r.at.x + 5, r.at.y);
        MoveToEx(m_targetDc, r.at.x, r.at.y - 4, nullptr);
        LineTo(m_targetDc, r.at.x, r.at.y + 5);
        // The return value 1 means success; the empty rectangle leaves these runs without a clip
        // or background box.
        EXPECT_EQ(QDXDrawText(nullptr, &m_targetDc, 0, QDXRect{0, 0, 0, 0}, r.at, RGB(255, 255, 0), RGB(0, 0, 160), 0,
                              2, r.alignment, &text, font, nullptr, &m_document),
                  1);
    }
    // A pen must not be deleted while it is selected into a DC, so the old one goes back in first.
    SelectObject(canvas.GetDC(), oldPen);
    DeleteObject(grey);
    // Opaque and clipped to the left half of its box.
    QDXDrawText(nullptr, &m_targetDc, ETO_CLIPPED | ETO_OPAQUE, QDXRect{230, 10, 245, 40}, POINT{230, 12},
                RGB(255, 220, 220), RGB(160, 0, 0), 0x01, 2, 0x11, &text, font, nullptr, &m_document);
    // The second of two runs at one point with the continue flag starts at the current position.
    QDXDrawText(nullptr, &m_targetDc, 0, QDXRect{0, 0, 0, 0}, POINT{230, 100}, 0, RGB(0, 120, 0), 0, 2, 0x80 | 0x12,
                &text, font, nullptr, &m_document);
    // The current position is set 30 units to the right of the run's own point, 260 against 230,
    // so the picture shows which of the two the second run used.
    MoveToEx(m_targetDc, 260, 100, nullptr);
    QDXDrawText(nullptr, &m_targetDc, 0, QDXRect{0, 0, 0, 0}, POINT{230, 100}, 0, RGB(0, 120, 0), 0, 2, 0x80 | 0x12,
                &text, font, nullptr, &m_document);
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-text"), canvas.GetDC()));

    // No characters: nothing drawn and the DC as it was.
    SetTextColor(m_targetDc, RGB(1, 2, 3));
    POINT origin{0, 0};
    // The count of 0 matters, not the string \"x\". The call still reports success, and the text
    // colour 9, 9, 9 must not replace the 1, 2, 3 set above.
    EXPECT_EQ(QDXDrawTextRecord(nullptr, &m_targetDc, 0, QDXRect{}, &origin, 0, RGB(9, 9, 9), 0, 0, 0, "x", nullptr,
                                font, nullptr),
              1);
    EXPECT_EQ(GetTextColor(m_targetDc), RGB(1, 2, 3));
}

TEST_F(QDXGdiDrawTest, PatternBrushesTakeTheirBitsFromTheTable)
{
    // Pattern numbers run from 1 to 48; the neighbours 0 and 49 give no brush.
    EXPECT_EQ(QDXCreatePatternBrush(0), nullptr);
    EXPECT_EQ(QDXCreatePatternBrush(49), nullptr);
    const struct
    {
        int pattern;
        BYTE row0, row4;
    } cases[] = {{1, 0x7F, 0xF7}, {13, 0x00, 0x00}, {30, 0x00, 0x00}, {48, 0xF3, 0xF3}, {36, 0x0F, 0xF0}};
    for (const auto& c : cases) {
        CQDXDibSection& canvas = Canvas(8, 8);
        HBRUSH brush = QDXCreatePatternBrush(c.pattern);
        ASSERT_NE(brush, nullptr) << c.pattern;
        // GDI paints the 0 bits of a monochrome pattern in the text colour and the 1 bits in the
        // background colour, so red marks a 0 and blue a 1.
        SetTextColor(canvas.GetDC(), RGB(255, 0, 0));
        SetBkColor(canvas.GetDC(), RGB(0, 0, 255));
        RECT all{0, 0, 8, 8};
        FillRect(canvas.GetDC(), &all, brush);
        DeleteObject(brush);
        for (int x = 0; x < 8; ++x) {
            // Bit 7 is the leftmost pixel. For pattern 1, row 0 is 0x7F, so only x 0 is red; row 4
            // is 0xF7, so only x 4 is.
            const bool one0 = (c.row0 >> (7 - x)) & 1, one4 = (c.row4 >> (7 - x)) & 1;
            EXPECT_EQ(At(x, 0), one0 ? RGB(0, 0, 255) : RGB(255, 0, 0)) << c.pattern << " x " << x;
            EXPECT_EQ(At(x, 4), one4 ? RGB(0, 0, 255) : RGB(255, 0, 0)) << c.pattern << " x " << x;
        }
    }
}

// A run whose clip is empty draws clipped to its bounds; a stored clip cuts it.
TEST_F(QDXGdiDrawTest, TextRunsDrawDirectlyWithTheirClipOrBounds)
{
    auto* face = new CQDXStringObject();
    face->SetString("Arial", false, 5);
    auto* font = new CQDXFontDescriptor();
    QDXFontDescriptorHeader fh{};
    fh.dwords[0] = Add(face);
    fh.metrics[0] = 15, fh.metrics[1] = 4;
    fh.dwords[2] = 16;
    fh.dwords[6] = 400;
    fh.bytes[6] = 3;
    font->SetData(fh);
    const DWORD fontId = Add(font);
    auto* chars = new CQDXStringObject();
    chars->SetString("WWW", false, 3);
    const DWORD stringId = Add(chars);
    const DWORD advances[3] = {12, 12, 12};
    // Builds a fresh run for a given clip. The string and font ids are shared, so the clip is the
    // one thing that differs between the two runs below.
    auto run = [&](QDXRect aClip) {
        auto text = std::make_unique<CQDXText>();
        QDXTextHeader h{};
        h.x = 10, h.y = 20, h.options = 0x40, h.count = 3, h.stringId = stringId, h.fontId = fontId;
        h.effectsId = 0xFFFFFFFF, h.alignment = 0x12, h.clip = aClip, h.outputOptions = ETO_CLIPPED;
        h.text[2] = 200;
        text->SetData(h);
        // The advances are passed as raw bytes: three 4-byte values, one per character.
        text->SetAdvances(reinterpret_cast<const BYTE*>(advances), sizeof(advances));
        text->SetDocument(&m_document);
        return text;
    };
    // Counts the pixels that are not white in the columns from aLeft up to but not including
    // aRight.
    auto inked = [&](int aLeft, int aRight) {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = aLeft; x < aRight; ++x)
                n += At(x, y) != RGB(255, 255, 255);
        return n;
    };
    Canvas(80, 40);
    m_targetDc = m_canvas->GetDC();
    QDXResetLastTextPointForTesting();
    // The stored clip is empty, so the limit comes from the advances: 10 + 3 x 12 = 46.
    run(QDXRect{0, 0, 0, 0})->DrawDirectly(&m_targetDc);
    EXPECT_GT(inked(10, 46), 0) << "the bounds, 36 units of advances from x 10";
    EXPECT_EQ(inked(46, 80), 0);
    Canvas(80, 40);
    m_targetDc = m_canvas->GetDC();
    // The clip ends at 22, exactly after the first advance, so two of the three letters fall
    // outside it.
    run(QDXRect{0, 0, 22, 40})->DrawDirectly(&m_targetDc);
    EXPECT_GT(inked(10, 22), 0);
    EXPECT_EQ(inked(22, 80), 0) << "cut at the stored clip";
}

// A paragraph's own size, weight, slant, underline and face override the run's font; without its flags nothing.
TEST_F(QDXGdiDrawTest, ParagraphFormatOverridesTheRunsFont)
{
    CQDXFontDescriptor* font = Font(nullptr, 16, 400);
    CQDXStringObject text;
    text.SetString("HHHH", false, 4);
    // Painted pixels of the run and the rows they take.
    auto draw = [&](const QDXDrawState* aFormat, int* aRows) {
        CQDXDibSection& canvas = Canvas(200, 80);
        m_targetDc = canvas.GetDC();
        QDXResetLastTextPointForTesting();
        QDXDrawText(nullptr, &m_targetDc, 0, QDXRect{0, 0, 0, 0}, POINT{10, 10}, 0, RGB(0, 0, 0), 0, 4, 0x11, &text,
                    font, nullptr, &m_document, aFormat);
        int painted = 0, top = 80, bottom = -1;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 200; ++x)
                if (At(x, y) != RGB(255, 255, 255)) {
                    ++painted;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        *aRows = bottom - top + 1;
        return painted;
    };
    int plainRows = 0, rows = 0;
    const int plain = draw(nullptr, &plainRows);
    ASSERT_GT(plain, 0);
    QDXDrawState format{};
    // The scale is filled in but its flag is not, so the state must have no effect. From here on
    // flags is overwritten, not added to, so one override is tested at a time.
    format.textScale = 2.0f;
    EXPECT_EQ(draw(&format, &rows), plain) << "no flags: the run's own font";
    format.flags = 0x100;
    draw(&format, &rows);
    // Two rows of tolerance leave room for the rounding of glyph heights at the two sizes.
    EXPECT_GE(rows, plainRows * 2 - 2) << "twice the height";
    format.flags = 0x200;
    EXPECT_GT(draw(&format, &rows), plain) << "bold";
    format.flags = 0x800;
    draw(&format, &rows);
    // The letters H end on the baseline, so an underline below them adds rows.
    EXPECT_GT(rows, plainRows) << "underlined";
    format.flags = 0x80;
    std::strcpy(format.fontName, "Courier New");
    EXPECT_NE(draw(&format, &rows), plain) << "another face";
}

// A run rendered into its own canvas: the glyphs opaque on transparency, an outline and fill from its effects,
// strike-out bars; the page is drawn on only through a paragraph.
TEST_F(QDXGdiDrawTest, TextBitmapsCarryTheRunWithItsEffects)
{
    DWORD fontId = 0;
    Font("Arial", 38, 700, &fontId, 30, 8);
    auto* chars = new CQDXStringObject();
    chars->SetString("Qx", false, 2);
    const DWORD stringId = Add(chars);
    const DWORD advances[2] = {30, 22};
    // Fills a new effects record through the callback, adds it to the document and returns its id
    // for the header's effectsId.
    auto effects = [&](auto aSet) {
        auto* record = new CQDXPptxPropertyEx();
        aSet(*record);
        return Add(record);
    };
    const DWORD none = 0xFFFFFFFFu;
    const DWORD outlined = effects([](CQDXPptxPropertyEx& r) {
        QDXPptxTextEffect line{};
        // 635 width units make one page unit, so this outline is 2 units wide.
        line.width = 635 * 2;
        line.color = QDXPptxColor{200, 0, 0, 255};
        r.SetTextEffect(&line);
        const QDXPptxColor fill{250, 210, 40, 255};
        r.SetSolidColor(&fill);
    });
    const DWORD struck = effects([](CQDXPptxPropertyEx& r) {
        QDXPptxBlock1025 block{};
        block.last = 2;
        r.SetBlock1025(&block);
    });
    const DWORD graded = effects([](CQDXPptxPropertyEx& r) {
        QDXPptxGradient g{};
        g.word0 = 0, g.first = 0; // linear at 0 degrees: left to right
        g.stops = {{0, {230, 40, 40, 255}}, {100, {40, 60, 220, 255}}};
        r.SetGradientFill(&g);
        QDXPptxTextEffect line{};
        line.width = 635;
        line.color = QDXPptxColor{20, 20, 20, 255};
        r.SetTextEffect(&line);
        const QDXPptxGlow halo{5, {40, 200, 90, 255}};
        r.SetGlow(&halo);
    });
    CQDXDibSection& page = Canvas(240, 60);
    HDC pageDc = page.GetDC();
    // Renders one run for the given effects. Its document is set before ComputeDeviceRect, since
    // the string and font are known by id alone, and the device box is computed before the bitmap
    // is created.
    auto run = [&](DWORD aEffects) {
        auto text = std::make_unique<CQDXText>();
        QDXTextHeader h{};
        h.x = 10, h.y = 10, h.options = 0x40, h.count = 2, h.stringId = stringId, h.fontId = fontId;
        h.effectsId = aEffects, h.alignment = 0x11;
        h.text[0] = 20, h.text[1] = 60, h.text[2] = 160;
        text->SetData(h);
        text->SetAdvances(reinterpret_cast<const BYTE*>(advances), sizeof(advances));
        text->SetDocument(&m_document);
        QDXResetLastTextPointForTesting();
        text->ComputeDeviceRect(pageDc);
        text->CreateTextBitmap(&page);
        return text;
    };
    // A copy of the page from before the rendering; the same copy also serves the comparison after
    // Draw further down.
    const std::vector<DWORD> before(page.GetBits(), page.GetBits() + page.GetPixelCount());
    std::unique_ptr<CQDXText> runs[4] = {run(none), run(outlined), run(struck), run(graded)};
    EXPECT_EQ(std::vector<DWORD>(page.GetBits(), page.GetBits() + page.GetPixelCount()), before)
        << "capturing the outline paints nothing on the target";
    for (auto& r : runs)
        ASSERT_NE(r->GetTextBitmap(), nullptr);
    const CQDXDibSection& plain = *runs[0]->GetTextBitmap();
    QDXRect bounds{};
    runs[0]->GetBoundRect(&bounds);
    // Without effects the bitmap is exactly as large as the run's bounds, with no margin around
    // it.
    EXPECT_EQ(plain.GetWidth(), bounds.right - bounds.left);
    EXPECT_EQ(plain.GetHeight(), bounds.bottom - bounds.top);
    int opaque = 0, clear = 0, other = 0;
    for (size_t i = 0; i < plain.GetPixelCount(); ++i) {
        const DWORD p = plain.GetBits()[i];
        // 0xFF143CA0 is the header's colour 20, 60, 160 with full alpha. Together the three
        // counters cover all pixels, so other being 0 means there are no half-covered edges.
        opaque += p == 0xFF143CA0u ? 1 : 0;
        clear += p == 0 ? 1 : 0;
        other += p != 0xFF143CA0u && p != 0 ? 1 : 0;
    }
    EXPECT_GT(opaque, 50) << "the glyphs in the text colour";
    EXPECT_GT(clear, opaque) << "the rest transparent";
    EXPECT_EQ(other, 0);
    // Outline and fill of the effects.
    const CQDXDibSection& fancy = *runs[1]->GetTextBitmap();
    int red = 0, yellow = 0;
    for (size_t i = 0; i < fancy.GetPixelCount(); ++i) {
        // The outline 200, 0, 0 reads as 0xFFC80000 and the fill 250, 210, 40 as 0xFFFAD228.
        red += fancy.GetBits()[i] == 0xFFC80000u ? 1 : 0;
        yellow += fancy.GetBits()[i] == 0xFFFAD228u ? 1 : 0;
    }
    EXPECT_GT(red, 30);
    EXPECT_GT(yellow, 10);

    // A gradient across the glyphs, outlined.
    const CQDXDibSection& shaded = *runs[3]->GetTextBitmap();
    // Collects the distinct opaque colours but leaves out 0xFF141414, the outline, which is not
    // part of the gradient.
    std::set<DWORD> colours;
    for (size_t i = 0; i < shaded.GetPixelCount(); ++i)
        if (shaded.GetBits()[i] >> 24 == 255 && shaded.GetBits()[i] != 0xFF141414u)
            colours.insert(shaded.GetBits()[i]);
    EXPECT_GT(colours.size(), 8u) << "many steps of the gradient";
    int halo = 0;
    for (size_t i = 0; i < shaded.GetPixelCount(); ++i) {
        // The halo lies where alpha is partial and green outweighs red, as it does in the glow
        // colour 40, 200, 90.
        const DWORD p = shaded.GetBits()[i], a = p >> 24;
        // Premultiplied green of the glow, fading outwards.
        halo += a > 0 && a < 255 && ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) ? 1 : 0;
    }
    EXPECT_GT(halo, 50) << "a glow around the glyphs";

    // Drawn without a paragraph, nothing reaches the page.
    runs[0]->Draw(&pageDc);
    EXPECT_EQ(std::vector<DWORD>(page.GetBits(), page.GetBits() + page.GetPixelCount()), before);

    // The bitmaps side by side for the eye.
    Canvas(300, 60);
    int x = 4;
    for (auto& r : runs) {
        CQDXDibSection* b = const_cast<CQDXDibSection*>(r->GetTextBitmap());
        // The bitmap's DC still places the run's box; blended as pixels, as the page draw does.
        const XFORM identity{1, 0, 0, 1, 0, 0};
        SetWorldTransform(b->GetDC(), &identity);
        m_canvas->QDXAlphaBlend(x, 4, b->GetWidth(), b->GetHeight(), b, 0, 0, b->GetWidth(), b->GetHeight(),
                                kQDXBlendOpaque);
        x += b->GetWidth() + 12;
    }
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-text-bitmap"), m_canvas->GetDC()));
}

namespace {

// A run of a paragraph in a text box of a shape, as a page holds it: the text bitmap placed by the paragraph's
// state and turned with its shape.
struct QDXShapedRun
{
    // All three pointers are borrowed: the objects were added to the document, and a test must not
    // delete them.
    CQDXText* text = nullptr;
    CQDXParagraph* paragraph = nullptr;
    CQDXShape* shape = nullptr;
};

// Runs of "Hx" in bold Arial (no glyph reaches past the run's box), their effects set by a callback.
class QDXTextBitmapTest : public QDXGdiDrawTest
{
protected:
    void SetUp() override
    {
        // The base sets up the document's page, which the font and string added next depend on.
        QDXGdiDrawTest::SetUp();
        Font("Arial", 38, 700, &m_fontId, 30, 8);
        auto* chars = new CQDXStringObject();
        chars->SetString("Hx", false, 2);
        m_stringId = Add(chars);
    }
    DWORD Effects(const std::function<void(CQDXPptxPropertyEx&)>& aSet)
    {
        auto* record = new CQDXPptxPropertyEx();
        aSet(*record);
        return Add(record);
    }
    // Header for a run of two characters. The ids of font and string come from SetUp, so the runs
    // differ in position and effects alone.
    QDXTextHeader Header(int aX, int aY, DWORD aEffects) const
    {
        QDXTextHeader h{};
        h.x = aX, h.y = aY, h.options = 0x40, h.count = 2, h.stringId = m_stringId, h.fontId = m_fontId;
        h.effectsId = aEffects, h.alignment = 0x11;
        h.text[0] = 20, h.text[1] = 60, h.text[2] = 160;
        return h;
    }
    // Returns a run that nobody owns yet. The caller either puts it into a unique_ptr or hands it
    // to Add, as Shaped does, but must not do both.
    CQDXText* NewRun(int aX, int aY, DWORD aEffects)
    {
        auto* text = new CQDXText();
        text->SetData(Header(aX, aY, aEffects));
        const DWORD advances[2] = {30, 22};
        text->SetAdvances(reinterpret_cast<const BYTE*>(advances), sizeof(advances));
        text->SetDocument(&m_document);
        return text;
    }
    // The run inside a shape of (aLeft, aTop, aSize, aSize); the paragraph's state places it where it was laid out.
    QDXShapedRun Shaped(int aX, int aY, DWORD aEffects, int aLeft, int aTop, int aSize, WORD aRotation, BYTE aFlags)
    {
        // Built from the inside out, because a container stores the ids of its parts: the run's id
        // goes into the paragraph, the paragraph's into the text box, and the box's into the
        // shape.
        QDXShapedRun s;
        s.text = NewRun(aX, aY, aEffects);
        const DWORD textId = Add(s.text);
        const std::vector<QDXParagraphRun> runs = {{0, 2, {}, 0, textId, 0}};
        QDXParagraphBlock block{};
        block.characterCount = 2, block.runCount = 1;
        s.paragraph = new CQDXParagraph();
        s.paragraph->SetData(block);
        auto* runBytes = static_cast<BYTE*>(QDXAlloc(sizeof(QDXParagraphRun)));
        std::memcpy(runBytes, runs.data(), sizeof(QDXParagraphRun));
        auto* characters = static_cast<BYTE*>(QDXAlloc(4));
        // Two UTF-16 characters take 4 bytes; the terminator is left out.
        std::memcpy(characters, u"Hx", 4);
        s.paragraph->SetText(runBytes, sizeof(QDXParagraphRun), characters, 4);
        const DWORD paragraphId = Add(s.paragraph);
        QDXTextBoxBlock boxBlock{};
        boxBlock.paragraphCount = 1;
        auto* box = new CQDXTextBox();
        box->SetData(boxBlock);
        auto* ids = static_cast<BYTE*>(QDXAlloc(4));
        std::memcpy(ids, &paragraphId, 4);
        box->SetParagraphIds(ids, 4);
        const DWORD boxId = Add(box);
        auto* shape = new CQDXShapeAutoBoxedShape();
        shape->SetSize(aSize, aSize);
        // The shape has no fill, line, shadow or effects of its own, so what appears on the page
        // is the text.
        shape->SetFillFormatId(kQDXNoId), shape->SetLineFormatId(kQDXNoId), shape->SetShadowFormatId(kQDXNoId);
        shape->SetPptxPropertyEx(kQDXNoId);
        shape->SetTextBoxId(boxId);
        shape->SetRotation(aRotation);
        shape->SetShapeFlags(aFlags);
        Add(shape);
        shape->SetPosition(aLeft, aTop);
        s.shape = shape;
        // Confirms that the shape finds its text box through the id, without which the run would
        // not turn with it.
        EXPECT_EQ(shape->GetTextBox(), box);
        QDXRect q{};
        s.paragraph->GetBounds(&q);
        QDXDrawState state{};
        // The state repeats the paragraph's own bounds, which means no movement and no change of
        // size. The reference point is the middle of that box.
        state.left = q.left, state.top = q.top, state.width = q.right - q.left, state.height = q.bottom - q.top;
        state.refX = state.width / 2, state.refY = state.height / 2;
        s.paragraph->SetDrawState(state);
        return s;
    }
    // Keeps the three steps in order: forget the last text point, compute the device box for the
    // target, then create the bitmap. Tests read the bitmap through GetTextBitmap, which can be
    // null.
    void Render(CQDXText& aText, CQDXDibSection& aTarget)
    {
        QDXResetLastTextPointForTesting();
        aText.ComputeDeviceRect(aTarget.GetDC());
        aText.CreateTextBitmap(&aTarget);
    }
    // Returns a copy, so the pixels stay usable after the canvas has been replaced.
    static std::vector<DWORD> Pixels(const CQDXDibSection& aCanvas)
    {
        return std::vector<DWORD>(aCanvas.GetBits(), aCanvas.GetBits() + aCanvas.GetPixelCount());
    }
    // The box of the pixels unlike aBackground.
    static RECT Painted(const CQDXDibSection& aCanvas, DWORD aBackground)
    {
        // Starts inverted, so that the first differing pixel sets all four sides. Right and bottom
        // are exclusive. If no pixel differs, left stays greater than right, and a caller can test
        // for that.
        RECT r{aCanvas.GetWidth(), aCanvas.GetHeight(), 0, 0};
        for (int y = 0; y < aCanvas.GetHeight(); ++y)
            for (int x = 0; x < aCanvas.GetWidth(); ++x)
                if (aCanvas.GetBits()[size_t(y) * size_t(aCanvas.GetWidth()) + size_t(x)] != aBackground)
                    r = RECT{std::min(r.left, LONG(x)), std::min(r.top, LONG(y)), std::max(r.right, LONG(x + 1)),
                             std::max(r.bottom, LONG(y + 1))};
        return r;
    }

    DWORD m_fontId = 0;
    DWORD m_stringId = 0;
};

} // namespace

TEST_F(QDXTextBitmapTest, EffectLengthsAreScaledToTheTargetsPixels)
{
    // 2.5 pixels a logical unit; each length rounded half away from zero first.
    CQDXDibSection& target = Canvas(20, 20);
    HDC dc = target.GetDC();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 10, 10, nullptr);
    SetViewportExtEx(dc, 25, 25, nullptr);
    CQDXPptxPropertyEx record;
    const QDXPptxGlow glow{2.4f, {1, 2, 3, 4}};
    const float softEdge = 1.0f;
    QDXPptxOuterShadow shadow{};
    shadow.value = 3.5f, shadow.distance = -1.5f, shadow.direction = 45, shadow.scaleX = 90;
    QDXPptxReflection reflection{};
    reflection.values[1] = 4.0f, reflection.values[7] = 50.0f;
    QDXPptxTextEffect line{};
    // 1670 / 635 is 2.63, rounded to 3, and 3 x 2.5 = 7.5 becomes 8 pixels. Without the first
    // rounding it would be 6.57 and end as 7.
    line.width = 635 * 2 + 400; // 2.63 page units
    record.SetGlow(&glow), record.SetSoftEdge(&softEdge), record.SetOuterShadow(&shadow);
    record.SetReflection(&reflection), record.SetTextEffect(&line);
    // The record is changed in place, so the values below are read from the same object; angles,
    // scales and positions in percent are left alone.
    QDXScaleShapeFormatsToDC(dc, &record);
    const QDXPptxPropertySet& s = *record.GetPropertySet();
    const struct
    {
        const char* what;
        double got, want;
    } cases[] = {
        {"glow radius 2.4 -> 2", s.glow->radius, 5},
        {"soft edge 1 -> 2.5, half away", *s.softEdge, 3},
        {"shadow blur 3.5 -> 4", s.outerShadow->value, 10},
        {"shadow distance -1.5 -> -2", s.outerShadow->distance, -5},
        {"shadow direction kept", s.outerShadow->direction, 45},
        {"shadow scale kept", s.outerShadow->scaleX, 90},
        {"reflection distance", s.reflection->values[1], 10},
        {"reflection end position kept", s.reflection->values[7], 50},
        {"outline width in pixels", double(s.textEffect->width), 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // A null record is accepted and the call simply returns.
    QDXScaleShapeFormatsToDC(dc, nullptr);
}

// A line-colour animation alone fills the outlined glyphs with its colour instead of the run's fill.
TEST_F(QDXTextBitmapTest, ALineColourAnimationFillsTheGlyphs)
{
    const DWORD outlined = Effects([](CQDXPptxPropertyEx& r) {
        QDXPptxTextEffect line{};
        line.width = 635;
        line.color = QDXPptxColor{200, 0, 0, 255};
        r.SetTextEffect(&line);
        const QDXPptxColor fill{250, 210, 40, 255};
        r.SetSolidColor(&fill);
    });
    CQDXDibSection& page = Canvas(200, 200);
    auto count = [](const CQDXDibSection& aBitmap, DWORD aPixel) {
        return std::count(aBitmap.GetBits(), aBitmap.GetBits() + aBitmap.GetPixelCount(), aPixel);
    };
    // 0x20 is the line colour alone, 0x60 adds a second flag to it, and 0 has none. Only the first
    // may replace the fill.
    for (const DWORD flags : {0x20u, 0x60u, 0x0u}) {
        QDXShapedRun s = Shaped(60, 80, outlined, 36, 50, 100, 0, 0);
        QDXDrawState state = s.paragraph->GetDrawState();
        state.flags = flags;
        // The animated green 0, 160, 0 appears as 0xFF00A000, a colour that neither the outline
        // nor the effects' fill contains.
        state.lineColor[0] = 0, state.lineColor[1] = 160, state.lineColor[2] = 0;
        state.fillColor[0] = 0, state.fillColor[1] = 0, state.fillColor[2] = 200;
        s.paragraph->SetDrawState(state);
        Render(*s.text, page);
        ASSERT_NE(s.text->GetTextBitmap(), nullptr);
        const CQDXDibSection& b = *s.text->GetTextBitmap();
        const bool animated = flags == 0x20;
        // Compares two booleans, so the green must be present in the animated case and absent in
        // the other two; the next check is the reverse for the run's own fill.
        EXPECT_EQ(count(b, 0xFF00A000u) > 10, animated) << std::hex << flags;
        EXPECT_EQ(count(b, 0xFFFAD228u) > 10, !animated) << std::hex << flags;
        EXPECT_GT(count(b, 0xFFC80000u), 30) << "the outline keeps its colour";
    }
}

// The bitmap is turned with its shape about the shape's centre; a vertically flipped shape turns it half round.
TEST_F(QDXTextBitmapTest, TextTurnsWithItsShape)
{
    struct Case
    {
        WORD rotation;
        BYTE flags;
    };
    std::vector<std::vector<DWORD>> drawn;
    std::vector<RECT> boxes;
    // Rotations are in tenths of a degree and 0x08 is the vertical flip. The order matters,
    // because the checks below address the results by index: 3 is compared with 2, and 4 with 5.
    for (const Case c : {Case{0, 0}, Case{900, 0}, Case{1800, 0}, Case{0, 0x08}, Case{900, 0x08}, Case{2700, 0}}) {
        CQDXDibSection& page = Canvas(200, 200);
        // Filled again with full alpha, so the background is 0xFFFFFFFF, the value that Painted is
        // given below.
        page.QDXFill(255, 255, 255, 255);
        HDC dc = page.GetDC();
        QDXShapedRun s = Shaped(60, 80, 0, 36, 50, 100, c.rotation, c.flags);
        Render(*s.text, page);
        s.text->Draw(&dc);
        drawn.push_back(Pixels(page));
        boxes.push_back(Painted(page, 0xFFFFFFFFu));
    }
    const RECT upright = boxes[0], quarter = boxes[1];
    ASSERT_LT(upright.left, upright.right);
    EXPECT_GT(upright.right - upright.left, upright.bottom - upright.top) << "a line of text lies flat";
    EXPECT_LT(quarter.right - quarter.left, quarter.bottom - quarter.top) << "a quarter turn stands it up";
    // About the shape's centre (86, 100): the turned box keeps its centre within a pixel or two.
    const int cx = (upright.left + upright.right) / 2, cy = (upright.top + upright.bottom) / 2;
    const int qx = (quarter.left + quarter.right) / 2, qy = (quarter.top + quarter.bottom) / 2;
    // The centre is 36 + 50 = 86 across and 50 + 50 = 100 down. With y pointing down, a clockwise
    // quarter turn takes an offset dx, dy to -dy, dx; an offset of 10, -4 would become 4, 10.
    EXPECT_NEAR(qx - 86, -(cy - 100), 3);
    EXPECT_NEAR(qy - 100, cx - 86, 3);
    EXPECT_NE(drawn[2], drawn[0]);
    EXPECT_EQ(drawn[3], drawn[2]) << "flipped: half a turn";
    EXPECT_EQ(drawn[4], drawn[5]) << "flipped and a quarter: three quarters";
}

// An outer shadow behind the glyphs and a reflection below them, inside the run's widened bitmap.
TEST_F(QDXTextBitmapTest, ShadowsAndReflectionsAreDrawnAroundTheGlyphs)
{
    const DWORD shadowed = Effects([](CQDXPptxPropertyEx& r) {
        QDXPptxOuterShadow shadow{};
        shadow.distance = 6, shadow.direction = 45, shadow.scaleX = 100, shadow.scaleY = 100, shadow.alignment = 0;
        shadow.color = QDXPptxColor{0, 0, 0, 128};
        r.SetOuterShadow(&shadow);
    });
    const DWORD reflected = Effects([](CQDXPptxPropertyEx& r) {
        QDXPptxReflection reflection{};
        reflection.values[1] = 3; // distance
        reflection.values[4] = 60, reflection.values[5] = 0; // start alpha and position
        reflection.values[6] = 0, reflection.values[7] = 60; // end alpha and position
        r.SetReflection(&reflection);
    });
    CQDXDibSection& page = Canvas(240, 120);
    // These runs are not added to the document, so the test owns them.
    std::unique_ptr<CQDXText> plain(NewRun(10, 10, kQDXTextNoEffects)), shadow(NewRun(10, 10, shadowed)),
        mirror(NewRun(10, 10, reflected));
    for (CQDXText* t : {plain.get(), shadow.get(), mirror.get()}) {
        Render(*t, page);
        ASSERT_NE(t->GetTextBitmap(), nullptr);
    }
    auto opaque = [](const CQDXDibSection& aBitmap) {
        return std::count_if(aBitmap.GetBits(), aBitmap.GetBits() + aBitmap.GetPixelCount(),
                             [](DWORD p) { return p >> 24 == 255; });
    };
    const CQDXDibSection& p = *plain->GetTextBitmap();
    const CQDXDibSection& s = *shadow->GetTextBitmap();
    const CQDXDibSection& m = *mirror->GetTextBitmap();

    // The shadow: half-transparent black (premultiplied 0x80000000) down and to the right, the glyphs over it.
    EXPECT_EQ(opaque(s), opaque(p)) << "the glyphs are written back whole";
    // The glyph box of the plain run is the measure for both effects. It can be compared directly
    // because the bitmaps share the same left and top.
    const RECT glyphs = Painted(p, 0);
    int behind = 0;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            behind += s.GetBits()[size_t(y) * size_t(s.GetWidth()) + size_t(x)] == 0x80000000u ? 1 : 0;
    EXPECT_GT(behind, 50);
    const RECT all = Painted(s, 0);
    EXPECT_EQ(all.left, glyphs.left);
    EXPECT_EQ(all.top, glyphs.top);
    // 6 x 0.707 = 4.24 is cut to 4 in both directions, so the box grows by 4 to the right and 4
    // downwards.
    EXPECT_EQ(all.right, glyphs.right + 4) << "cos 45 x 6, truncated";
    EXPECT_EQ(all.bottom, glyphs.bottom + 4);

    // The reflection: the glyphs as they were, a gap of 3 rows, then the glyphs' last row first, fading.
    const int w = m.GetWidth();
    const RECT body = Painted(m, 0);
    // The bitmap must reach past the glyphs and the gap, otherwise the rows read below would lie
    // outside it.
    ASSERT_GT(m.GetHeight(), glyphs.bottom + 3);
    EXPECT_EQ(opaque(m), opaque(p)) << "no glyph row lost";
    for (int y = glyphs.bottom; y < glyphs.bottom + 3; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(m.GetBits()[size_t(y * w + x)], 0u) << "the gap at row " << y;
    // last is the bottom row of the glyphs and first the top row of the reflection, so the two
    // must have ink in the same columns.
    const int last = glyphs.bottom - 1, first = glyphs.bottom + 3;
    int mirrored = 0;
    for (int x = 0; x < w; ++x) {
        // The plain bitmap is indexed with the width of the mirrored one, which is right as long
        // as a reflection adds rows but no columns.
        const bool ink = p.GetBits()[size_t(last * w + x)] != 0;
        const DWORD a = m.GetBits()[size_t(first * w + x)] >> 24;
        EXPECT_EQ(a != 0, ink) << "column " << x;
        // The reflection starts at 60 percent alpha, so even its strongest row is not opaque.
        EXPECT_LT(a, 255u);
        mirrored += ink ? 1 : 0;
    }
    EXPECT_GT(mirrored, 0);
    EXPECT_GT(body.bottom, first + 10) << "the reflection runs on below";
    EXPECT_LT(m.GetBits()[size_t((body.bottom - 1) * w + (glyphs.left + glyphs.right) / 2)] >> 24, 128u);

    // The bitmaps for the eye, each over a grey square so the transparency shows.
    CQDXDibSection& sheet = Canvas(230, 76);
    sheet.QDXFill(255, 255, 255, 255);
    int x = 6;
    for (CQDXText* t : {plain.get(), shadow.get(), mirror.get()}) {
        auto* b = const_cast<CQDXDibSection*>(t->GetTextBitmap());
        const XFORM identity{1, 0, 0, 1, 0, 0};
        // Set back to identity for the same reason as in the picture of the plain fixture: the
        // blend must address pixels, not the run's box.
        SetWorldTransform(b->GetDC(), &identity);
        HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
        const RECT under{x, 6, x + b->GetWidth(), 6 + b->GetHeight()};
        FillRect(sheet.GetDC(), &under, grey);
        DeleteObject(grey);
        sheet.QDXAlphaBlend(x, 6, b->GetWidth(), b->GetHeight(), b, 0, 0, b->GetWidth(), b->GetHeight(),
                            kQDXBlendOpaque);
        x += b->GetWidth() + 16;
    }
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-text-effects"), sheet.GetDC()));
}

// A leaning shadow widens to the side it leans to, a negative height hangs it turned over below the glyphs, and
// records whose shadow could not fit a canvas leave the glyphs alone.
TEST_F(QDXTextBitmapTest, ShadowsLeanTurnOverOrStayAway)
{
    struct Case
    {
        const char* what;
        float skew, scaleY, distance, scaleX;
    };
    // The columns are skew, vertical scale, distance and horizontal scale, with 100 as natural
    // size. The last three cases explode in size: the tangent of 89.99999 degrees runs into the
    // millions, and 1e12 does not fit a 32-bit integer.
    const Case cases[] = {
        {"leaning", 20, 100, 0, 100},     {"turned over", 0, -100, 0, 100},  {"a right angle", 89.99999f, 100, 4, 100},
        {"far away", 0, 100, 1e12f, 100}, {"ever so wide", 0, 100, 2, 1e9f},
    };
    CQDXDibSection& page = Canvas(240, 160);
    std::unique_ptr<CQDXText> plain(NewRun(10, 10, kQDXTextNoEffects));
    Render(*plain, page);
    const RECT glyphs = Painted(*plain->GetTextBitmap(), 0);
    for (const Case& c : cases) {
        const DWORD id = Effects([&](CQDXPptxPropertyEx& r) {
            QDXPptxOuterShadow shadow{};
            shadow.distance = c.distance, shadow.direction = 0, shadow.scaleX = c.scaleX, shadow.scaleY = c.scaleY;
            shadow.skewX = c.skew, shadow.alignment = 0;
            shadow.color = QDXPptxColor{0, 0, 0, 128};
            r.SetOuterShadow(&shadow);
        });
        std::unique_ptr<CQDXText> run(NewRun(10, 10, id));
        Render(*run, page);
        // Only the first two cases may show a shadow; for the rest a missing bitmap is accepted as
        // well as one without shadow.
        const bool drawn = std::strcmp(c.what, "leaning") == 0 || std::strcmp(c.what, "turned over") == 0;
        if (run->GetTextBitmap() == nullptr) {
            // A box widened past what a canvas holds: the run is not drawn at all.
            EXPECT_FALSE(drawn) << c.what;
            continue;
        }
        const CQDXDibSection& b = *run->GetTextBitmap();
        int glyph = 0, shade = 0, shadeBelow = 0;
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x) {
                const DWORD p = b.GetBits()[size_t(y) * size_t(b.GetWidth()) + size_t(x)];
                glyph += p >> 24 == 255 ? 1 : 0;
                const bool dark = p == 0x80000000u;
                shade += dark ? 1 : 0;
                // Rows from glyphs.bottom on lie under the letters, where only a shadow hanging
                // downwards can put dark pixels.
                shadeBelow += dark && y >= glyphs.bottom ? 1 : 0;
            }
        // Whatever happens to the shadow, a bitmap that exists must contain the glyphs.
        EXPECT_GT(glyph, 100) << c.what;
        if (std::strcmp(c.what, "leaning") == 0) {
            EXPECT_GT(shade, 20) << c.what;
        } else if (std::strcmp(c.what, "turned over") == 0) {
            EXPECT_GT(shadeBelow, 20) << c.what << ": hangs from the bottom edge";
        } else {
            EXPECT_EQ(shade, 0) << c.what;
        }
    }
    // Straight onto a canvas: a shadow no canvas could hold is not drawn and leaves the pixels as they were.
    CQDXDibSection& square = Canvas(40, 40);
    square.QDXFill(0, 0, 0, 0);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            square.GetBits()[y * 40 + x] = 0xFF336699u;
    const std::vector<DWORD> before = Pixels(square);
    for (const Case& c : cases) {
        // The two shadows that can be drawn are left out, as they would rightly change the canvas.
        if (std::strcmp(c.what, "leaning") == 0 || std::strcmp(c.what, "turned over") == 0)
            continue;
        QDXPptxOuterShadow shadow{};
        shadow.distance = c.distance, shadow.scaleX = c.scaleX, shadow.scaleY = c.scaleY, shadow.skewX = c.skew;
        shadow.color = QDXPptxColor{0, 0, 0, 128};
        // The call may widen these bounds for a shadow it draws. On refusal it returns false and
        // they must stay as passed in.
        QDXRect bounds{10, 10, 20, 20};
        EXPECT_FALSE(QDXRenderPptxOuterShadow(&square, 10, 10, 20, 20, &shadow, &bounds)) << c.what;
        EXPECT_EQ(Pixels(square), before) << c.what;
        EXPECT_EQ(bounds, (QDXRect{10, 10, 20, 20})) << c.what;
    }
}

// A gradient fill with no outline: the glyphs take the gradient and nothing is stroked.
TEST_F(QDXTextBitmapTest, AGradientFillNeedsNoOutline)
{
    const DWORD graded = Effects([](CQDXPptxPropertyEx& r) {
        QDXPptxGradient g{};
        g.word0 = 0, g.first = 0;
        g.stops = {{0, {230, 40, 40, 255}}, {100, {40, 60, 220, 255}}};
        r.SetGradientFill(&g);
    });
    CQDXDibSection& page = Canvas(200, 80);
    // There is no outline to leave out here, so all opaque pixels count as steps of the gradient.
    std::unique_ptr<CQDXText> run(NewRun(10, 10, graded));
    Render(*run, page);
    ASSERT_NE(run->GetTextBitmap(), nullptr);
    const CQDXDibSection& b = *run->GetTextBitmap();
    std::set<DWORD> colours;
    for (size_t i = 0; i < b.GetPixelCount(); ++i)
        if (b.GetBits()[i] >> 24 == 255)
            colours.insert(b.GetBits()[i]);
    EXPECT_GT(colours.size(), 8u) << "many steps of the gradient";
}

TEST_F(QDXTextBitmapTest, TheTextColourIsTheEffectsFillWhenTheyHaveOne)
{
    struct Row
    {
        const char* name;
        std::function<void(CQDXPptxPropertyEx&)> set;
        std::array<BYTE, 3> colour;
    };
    // The last row shows the fallback: a gradient without stops has no first colour to offer, so
    // the header's 20, 60, 160 is returned, as with no fill at all.
    const std::vector<Row> rows = {
        {"no fill", [](CQDXPptxPropertyEx&) {}, {20, 60, 160}},
        {"solid fill",
         [](CQDXPptxPropertyEx& r) {
             const QDXPptxColor fill{250, 210, 40, 255};
             r.SetSolidColor(&fill);
         },
         {250, 210, 40}},
        {"gradient fill: its first stop",
         [](CQDXPptxPropertyEx& r) {
             QDXPptxGradient g{};
             g.stops = {{0, {230, 40, 40, 255}}, {100, {40, 60, 220, 255}}};
             r.SetGradientFill(&g);
         },
         {230, 40, 40}},
        {"gradient without stops",
         [](CQDXPptxPropertyEx& r) {
             const QDXPptxGradient g{};
             r.SetGradientFill(&g);
         },
         {20, 60, 160}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CQDXText> run(NewRun(10, 10, Effects(row.set)));
        std::array<BYTE, 3> colour{};
        // The colour comes from the header and the effects record alone; no canvas is created in
        // this test and nothing is rendered.
        run->GetTextColor(colour.data());
        EXPECT_EQ(colour, row.colour) << row.name;
    }
    // The id 0xFFFFFFFF names no record, unlike the first row above, where an effects record
    // exists but is empty. Both must give the header's colour.
    std::unique_ptr<CQDXText> plain(NewRun(10, 10, 0xFFFFFFFFu));
    std::array<BYTE, 3> colour{};
    plain->GetTextColor(colour.data());
    EXPECT_EQ(colour, (std::array<BYTE, 3>{20, 60, 160})) << "no effects record";
}
