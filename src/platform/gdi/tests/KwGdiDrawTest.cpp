// Pixels of the drawing calls on small surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "KwGdiRegions.h"
#include "KwGdiTestSurface.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"

// Checks the drawing calls by their pixels: each test makes its own small surface, draws through
// its DC and compares the result with a text picture or with single colours. A picture has one
// string per row, '#' for black and '.' for white, and a legend gives letters to further colours.
// A surface starts out white, so what a call leaves alone shows as '.'. For long and wide lines
// the expected pixels come from a plain walk written out in the test instead of a fixed picture.
// Pens and brushes that a test creates are taken out of the DC before or soon after they are
// deleted, because the DC draws with the selected object.
TEST(KwGdiDrawTest, FillAndFrameCoverTheRectangleWithoutItsRightAndBottomEdges)
{
    CKwTestSurface s(6, 5);
    RECT fill{1, 1, 4, 3};
    FillRect(s.Dc(), &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(s.Art(), (KwArt{"......", ".###..", ".###..", "......", "......"}));
    s.Fill(RGB(255, 255, 255));
    RECT frame{0, 0, 5, 5};
    FrameRect(s.Dc(), &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(s.Art(), (KwArt{"#####.", "#...#.", "#...#.", "#...#.", "#####."}));
}

TEST(KwGdiDrawTest, LinesLeaveOutTheirEndPoint)
{
    // Right to left, the start pixel is still the one painted: from (4,4) to (0,4) columns 4 to 1
    // are black and column 0 stays white. A line whose start is its end paints nothing at all, yet
    // it still has to set the current position.
    struct Case
    {
        POINT from, to;
        KwArt art;
    } cases[] = {
        {{0, 0}, {4, 0}, {"####.", ".....", ".....", ".....", "....."}},
        {{4, 4}, {0, 4}, {".....", ".....", ".....", ".....", ".####"}},
        {{0, 0}, {4, 4}, {"#....", ".#...", "..#..", "...#.", "....."}},
        {{1, 0}, {1, 3}, {".#...", ".#...", ".#...", ".....", "....."}},
        {{2, 2}, {2, 2}, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        CKwTestSurface s(5, 5);
        MoveToEx(s.Dc(), c.from.x, c.from.y, nullptr);
        LineTo(s.Dc(), c.to.x, c.to.y);
        EXPECT_EQ(s.Art(), c.art) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        // LineTo leaves the position on the end point although that pixel was not painted, so a
        // following LineTo starts there and a chain of lines has no gap.
        POINT pos{};
        GetCurrentPositionEx(s.Dc(), &pos);
        EXPECT_EQ(pos.x, c.to.x);
    }
}

// Lines that run far outside the surface draw exactly the pixels a whole walk of their steps would, and a pen as
// wide as a record may ask covers only the rows the surface has.
TEST(KwGdiDrawTest, LinesFarOutsideTheSurfaceDrawWhatTheirWholeWalkWould)
{
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    // The lines cross the surface, with ends up to two million pixels away, in both directions and
    // with either axis as the longer one. Clipping must keep the rounding of the full line:
    // starting afresh at the surface's edge would put the steps of the shorter axis in other
    // places.
    struct Case
    {
        POINT from, to;
        int width;
    } cases[] = {
        {{-1000000, 3}, {1000000, 27}, 1}, {{1000000, 29}, {-1000000, -1}, 1},
        {{17, -900000}, {23, 900000}, 1},  {{-700001, -500003}, {700033, 500019}, 1},
        {{-1000000, 3}, {1000000, 27}, 3}, {{5, 2000000}, {35, -2000000}, 4},
        {{-3, -3}, {44, 33}, 3},
    };
    for (const Case& c : cases) {
        CKwTestSurface s(kWidth, kHeight);
        HPEN pen = CreatePen(PS_SOLID, c.width, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(s.Dc(), pen);
        MoveToEx(s.Dc(), c.from.x, c.from.y, nullptr);
        LineTo(s.Dc(), c.to.x, c.to.y);
        SelectObject(s.Dc(), old);
        DeleteObject(pen);

        // The whole walk, every step, with the pen's square dot.
        std::vector<std::string> want(kHeight, std::string(kWidth, '.'));
        // The coordinates are widened before the subtraction, so the difference is taken in 64
        // bits whatever the end points are.
        const int64_t dx = std::abs(int64_t{c.to.x} - c.from.x);
        const int64_t dy = std::abs(int64_t{c.to.y} - c.from.y);
        const int64_t sx = c.from.x < c.to.x ? 1 : -1;
        const int64_t sy = c.from.y < c.to.y ? 1 : -1;
        // A one-pixel pen leaves out the end point, a wider one paints a dot there too. From
        // (-3,-3) to (44,33) with width 3, dx is 47 and dy 36, so the walk has 48 dots; with width
        // 1 it would have 47.
        const int64_t steps = std::max(dx, dy) + (c.width > 1 ? 1 : 0);
        // The dot reaches half pixels up and left of the point, and the rest down and right. Width
        // 3 gives half 1 and covers -1 to +1; width 4 also gives half 1 and covers -1 to +2, so an
        // even pen leans to the right and the bottom.
        const int64_t half = (c.width - 1) / 2;
        int64_t x = c.from.x;
        int64_t y = c.from.y;
        // The error starts at half the longer side, which centres the steps of the shorter axis.
        // For dx 47 and dy 36 it is 23; the first step makes it -13, so y moves as well and the
        // error becomes 34.
        int64_t err = (dx >= dy ? dx : dy) / 2;
        for (int64_t i = 0; i < steps; ++i) {
            for (int64_t py = y - half; py < y - half + c.width; ++py)
                for (int64_t px = x - half; px < x - half + c.width; ++px)
                    if (px >= 0 && px < kWidth && py >= 0 && py < kHeight)
                        want[static_cast<size_t>(py)][static_cast<size_t>(px)] = '#';
            // Equal sides count as x being the longer axis. The choice must match the drawing
            // code's, as must the rounding above, for the pictures to be equal.
            if (dx >= dy) {
                x += sx;
                err -= dy;
                if (err < 0) {
                    y += sy;
                    err += dx;
                }
            } else {
                y += sy;
                err -= dx;
                if (err < 0) {
                    x += sx;
                    err += dy;
                }
            }
        }
        EXPECT_EQ(s.Art(), want) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y << " width "
                                 << c.width;
    }

    // With width 200 the dot reaches 99 rows up and 100 down from row 15, that is rows -84 to 115,
    // so all 30 rows must be black.
    CKwTestSurface s(kWidth, kHeight);
    HPEN pen = CreatePen(PS_SOLID, 200, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(s.Dc(), pen);
    MoveToEx(s.Dc(), -1000000, 15, nullptr);
    LineTo(s.Dc(), 1000000, 15);
    SelectObject(s.Dc(), old);
    DeleteObject(pen);
    EXPECT_EQ(s.Art(), std::vector<std::string>(kHeight, std::string(kWidth, '#')));
}

// A wide pen paints each pixel as often as its dots cover it: once for copying, in turn for operations where that
// differs (an exclusive or undoes an even count; "pen or not destination" gives another colour the second time).
TEST(KwGdiDrawTest, WideLinesPaintEachPixelAsOftenAsTheirDotsCoverIt)
{
    constexpr int kWidth = 24;
    constexpr int kHeight = 20;
    struct Line
    {
        // The list has odd and even widths, both longer axes, a line of no length, which is a
        // single dot, and ends far outside the surface. Every width is above 1, so the end dot
        // belongs to each of these lines.
        POINT from, to;
        int width;
    } lines[] = {
        {{2, 3}, {21, 9}, 3},
        {{4, 18}, {9, 1}, 2},
        {{1, 1}, {1, 1}, 5},
        {{20, 2}, {3, 17}, 4},
        {{-400000, 5}, {400000, 14}, 3},
        {{12, 900000}, {8, -900000}, 6},
        {{0, 10}, {23, 10}, 7},
    };
    const COLORREF penColour = RGB(200, 40, 90);
    struct Op
    {
        // apply gives the colour after one more dot, from the pen's colour and what is there
        // already. On white, the exclusive or returns to white after every second dot; "pen or not
        // destination" gives the pen's colour first, then white, and so on in turn.
        int rop2;
        uint32_t (*apply)(uint32_t aPen, uint32_t aDest);
    } ops[] = {
        {R2_COPYPEN, [](uint32_t aPen, uint32_t) { return aPen; }},
        {R2_XORPEN, [](uint32_t aPen, uint32_t aDest) { return aPen ^ aDest; }},
        {R2_MERGEPENNOT, [](uint32_t aPen, uint32_t aDest) { return (aPen | ~aDest) & 0xFFFFFFu; }},
    };
    for (const Op& op : ops) {
        for (const Line& c : lines) {
            CKwTestSurface s(kWidth, kHeight);
            // The operation belongs to the DC, not to the pen, and must be set before the line is
            // drawn.
            SetROP2(s.Dc(), op.rop2);
            HPEN pen = CreatePen(PS_SOLID, c.width, penColour);
            HGDIOBJ old = SelectObject(s.Dc(), pen);
            MoveToEx(s.Dc(), c.from.x, c.from.y, nullptr);
            LineTo(s.Dc(), c.to.x, c.to.y);
            SelectObject(s.Dc(), old);
            DeleteObject(pen);

            // Every step's dot counted where it lands.
            std::vector<int> covered(kWidth * kHeight, 0);
            const int64_t dx = std::abs(int64_t{c.to.x} - c.from.x);
            const int64_t dy = std::abs(int64_t{c.to.y} - c.from.y);
            const int64_t sx = c.from.x < c.to.x ? 1 : -1;
            const int64_t sy = c.from.y < c.to.y ? 1 : -1;
            const int64_t half = (c.width - 1) / 2;
            int64_t x = c.from.x;
            int64_t y = c.from.y;
            int64_t err = std::max(dx, dy) / 2;
            // The bound is inclusive because wide lines paint the end dot. For the line from (1,1)
            // to itself the longer side is 0, so the loop runs once and counts one 5x5 dot, of
            // which the 4x4 pixels on the surface remain.
            for (int64_t i = 0; i <= std::max(dx, dy); ++i) {
                // The dot is cut to the surface before it is counted, which keeps the index inside
                // the vector. A dot wholly outside gives an empty range.
                for (int64_t py = std::max<int64_t>(y - half, 0); py < std::min<int64_t>(y - half + c.width, kHeight);
                     ++py)
                    for (int64_t px = std::max<int64_t>(x - half, 0);
                         px < std::min<int64_t>(x - half + c.width, kWidth); ++px)
                        ++covered[static_cast<size_t>(py * kWidth + px)];
                // References let one step serve both directions: the longer axis moves every time,
                // the shorter one only when the error falls below zero. From (2,3) to (21,9) the
                // error goes 9, 3, -3, so y first moves on the second step and the error becomes
                // 16.
                int64_t& major = dx >= dy ? x : y;
                int64_t& minor = dx >= dy ? y : x;
                major += dx >= dy ? sx : sy;
                err -= std::min(dx, dy);
                if (err < 0) {
                    minor += dx >= dy ? sy : sx;
                    err += std::max(dx, dy);
                }
            }
            const uint32_t penBits = static_cast<uint32_t>(penColour);
            // The differing pixels are counted so that a bad line gives one message instead of up
            // to 480.
            int wrong = 0;
            for (int py = 0; py < kHeight; ++py) {
                for (int px = 0; px < kWidth; ++px) {
                    // The surface starts white, and the operation is applied once for each dot
                    // that covers the pixel; a pixel that no dot covers must still be white.
                    uint32_t want = 0xFFFFFFu;
                    for (int n = 0; n < covered[static_cast<size_t>(py * kWidth + px)]; ++n)
                        want = op.apply(penBits, want);
                    wrong += GetPixel(s.Dc(), px, py) == static_cast<COLORREF>(want) ? 0 : 1;
                }
            }
            EXPECT_EQ(wrong, 0) << "rop " << op.rop2 << ": " << c.from.x << "," << c.from.y << " -> " << c.to.x << ","
                                << c.to.y << " width " << c.width;
        }
    }
}

// A polygon billions of rows tall is filled over the rows the surface has, not walked and kept row by row.
TEST(KwGdiDrawTest, APolygonFarTallerThanTheSurfaceFillsOnlyItsRows)
{
    CKwTestSurface s(40, 30);
    SelectObject(s.Dc(), GetStockObject(BLACK_BRUSH));
    // Without a pen only the filling is tested, no outline.
    SelectObject(s.Dc(), GetStockObject(NULL_PEN));
    // The sides span 4,000,000,000 units, more than a signed 32-bit difference can hold. Between
    // columns 0 and 39 the two slanting edges are about a billion rows above and below the
    // surface, so every pixel lies inside.
    const POINT far[] = {{-2000000000, 15}, {2000000000, -2000000000}, {2000000000, 2000000000}};
    EXPECT_TRUE(Polygon(s.Dc(), far, 3));
    EXPECT_EQ(s.Art(), std::vector<std::string>(30, std::string(40, '#')));
}

TEST(KwGdiDrawTest, RectangleDrawsThePenOutlineAndTheBrushInside)
{
    CKwTestSurface s(6, 5);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    SelectObject(s.Dc(), grey);
    // The right and bottom edges are left out, so the outline runs over columns 0 to 4 and rows 0
    // to 3, and the brush gets the 3x2 pixels within.
    Rectangle(s.Dc(), 0, 0, 5, 4);
    std::map<COLORREF, char> legend{{RGB(128, 128, 128), 'g'}};
    EXPECT_EQ(s.Art(legend), (KwArt{"#####.", "#ggg#.", "#ggg#.", "#####.", "......"}));
    // Without a pen the system fills one pixel less to the right and the bottom.
    s.Fill(RGB(255, 255, 255));
    SelectObject(s.Dc(), GetStockObject(NULL_PEN));
    Rectangle(s.Dc(), 0, 0, 5, 4);
    EXPECT_EQ(s.Art(legend), (KwArt{"gggg..", "gggg..", "gggg..", "......", "......"}));
    // The brush is replaced in the DC first, so that it is no longer selected when it is deleted.
    SelectObject(s.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(grey);
}

TEST(KwGdiDrawTest, PolygonFillModesDifferInTheStarsMiddle)
{
    // A five-pointed star drawn as one self-crossing outline: the middle is inside by winding, outside by
    // alternation; the points are inside in both.
    const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    // The surfaces are returned, not only their pictures, because the pixels of both are read
    // further down. The brush and pen are stock objects, so there is nothing to delete.
    auto draw = [&](int aMode) {
        auto s = std::make_unique<CKwTestSurface>(21, 20);
        SelectObject(s->Dc(), GetStockObject(NULL_PEN));
        SelectObject(s->Dc(), GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(s->Dc(), aMode);
        Polygon(s->Dc(), star, 5);
        return s;
    };
    auto winding = draw(WINDING);
    auto alternate = draw(ALTERNATE);
    // Going right from (10,10), two edges are crossed, near x = 13 and x = 16, and both run
    // downwards. The winding number is therefore 2, which is inside, while an even count of
    // crossings is outside by alternation.
    EXPECT_EQ(GetPixel(winding->Dc(), 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(alternate->Dc(), 10, 10), RGB(255, 255, 255));
    for (POINT tip : {POINT{10, 3}, POINT{3, 8}, POINT{17, 8}}) {
        EXPECT_EQ(GetPixel(winding->Dc(), tip.x, tip.y), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(alternate->Dc(), tip.x, tip.y), RGB(0, 0, 0));
    }
    // The region of the same outline holds the same pixels as the fill.
    HRGN region = CreatePolygonRgn(star, 5, WINDING);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE, GetPixel(winding->Dc(), x, y) == RGB(0, 0, 0))
                << x << "," << y;
    DeleteObject(region);
}

TEST(KwGdiDrawTest, PatternBrushTakesTheDcColoursForItsBitsAndFollowsTheBrushOrigin)
{
    // 8x8 monochrome checker: 0 bits paint the text colour, 1 bits the background colour.
    const BYTE rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    // CreateBitmap takes rows of whole 16-bit words, hence one byte of pixels and one of padding
    // for each of the 8 rows. The highest bit is the leftmost pixel: 0xAA begins with a 1, so the
    // first pixel gets the background's blue.
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    CKwTestSurface s(4, 2);
    SetTextColor(s.Dc(), RGB(255, 0, 0));
    SetBkColor(s.Dc(), RGB(0, 0, 255));
    RECT all{0, 0, 4, 2};
    FillRect(s.Dc(), &all, brush);
    std::map<COLORREF, char> legend{{RGB(255, 0, 0), 'r'}, {RGB(0, 0, 255), 'b'}};
    EXPECT_EQ(s.Art(legend), (KwArt{"brbr", "rbrb"}));
    // The pattern moves one pixel to the right: column 0 now shows the pattern's column 7, a 0 bit
    // in the first row, so red comes first.
    SetBrushOrgEx(s.Dc(), 1, 0, nullptr);
    FillRect(s.Dc(), &all, brush);
    EXPECT_EQ(s.Art(legend), (KwArt{"rbrb", "brbr"}));
    DeleteObject(brush);
    DeleteObject(pattern);
}

TEST(KwGdiDrawTest, FocusRectangleInvertsEveryOtherEdgePixelAndUndoesItself)
{
    CKwTestSurface s(6, 4);
    RECT r{0, 0, 6, 4};
    DrawFocusRect(s.Dc(), &r);
    // The pixels whose x + y is even are inverted, all the way round the edge: (4,0) is, (5,0) is
    // not, (5,1) is again. Inverting the same pixels a second time restores them.
    EXPECT_EQ(s.Art(), (KwArt{"#.#.#.", ".....#", "#.....", ".#.#.#"}));
    DrawFocusRect(s.Dc(), &r);
    EXPECT_EQ(s.Art(), (KwArt{"......", "......", "......", "......"}));
}

TEST(KwGdiDrawTest, ClippingKeepsDrawingInsideAndSaveRestoreBringsTheOldClipBack)
{
    CKwTestSurface s(6, 3);
    int saved = SaveDC(s.Dc());
    // Cutting out columns 2 and 3 leaves two separate parts, which is why the clip box is reported
    // as complex although it still spans the full width.
    ExcludeClipRect(s.Dc(), 2, 0, 4, 3);
    RECT all{0, 0, 6, 3};
    FillRect(s.Dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(s.Art(), (KwArt{"##..##", "##..##", "##..##"}));
    RECT box{};
    EXPECT_EQ(GetClipBox(s.Dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 6);
    // Changed after the save, so that the restore is seen to bring back the DC's other settings
    // along with the clip.
    SetTextColor(s.Dc(), RGB(1, 2, 3));
    ASSERT_TRUE(RestoreDC(s.Dc(), saved));
    EXPECT_EQ(GetTextColor(s.Dc()), RGB(0, 0, 0));
    FillRect(s.Dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(s.Art(), (KwArt{"######", "######", "######"}));
    // A clip region is in device units: the viewport origin moves drawing, not the clip.
    s.Fill(RGB(255, 255, 255));
    HRGN left = CreateRectRgn(0, 0, 3, 3);
    SelectClipRgn(s.Dc(), left);
    // The fill now covers device columns 2 to 7 and the clip still allows 0 to 2, so only column 2
    // is painted.
    SetViewportOrgEx(s.Dc(), 2, 0, nullptr);
    FillRect(s.Dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(s.Art(), (KwArt{"..#...", "..#...", "..#..."}));
    DeleteObject(left);
    // The one saved state was taken off by the restore above, so level 1 no longer exists.
    EXPECT_FALSE(RestoreDC(s.Dc(), 1)) << "the save stack is empty again";
}

TEST(KwGdiDrawTest, SystemColourIndexBrushesPaintTheSystemColour)
{
    // FillRect also takes a system colour's index plus one in place of a brush handle; the one is
    // added so that index 0 differs from a null handle. No brush is created, so none is deleted.
    CKwTestSurface s(2, 1);
    RECT r{0, 0, 2, 1};
    // COLOR_BTNFACE + 1, as a window class gives its background.
    FillRect(s.Dc(), &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(15 + 1)));
    EXPECT_EQ(GetPixel(s.Dc(), 0, 0), RGB(212, 208, 200));
}

TEST(KwGdiDrawTest, DeletingSelectedObjectsFollowsTheSystemRules)
{
    CKwTestSurface s(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(s.Dc(), pen);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen)) << "a selected pen is deleted once its DC lets it go";
    // The deleted pen must go on drawing while it is selected; its handle becomes invalid only
    // when the old pen is put back.
    MoveToEx(s.Dc(), 0, 0, nullptr);
    LineTo(s.Dc(), 2, 0);
    EXPECT_EQ(GetPixel(s.Dc(), 0, 0), RGB(255, 0, 0));
    SelectObject(s.Dc(), old);
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_FALSE(DeleteObject(s.Bitmap())) << "a selected bitmap stays";
    // Deleting a stock object reports success but does nothing: the brush must still be there
    // afterwards.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, s.Bitmap()), nullptr) << "a bitmap is in one DC at a time";
    DeleteDC(other);
}

TEST(KwGdiDrawTest, AnisotropicMappingScalesCoordinates)
{
    CKwTestSurface s(8, 4);
    // The mode comes first, as the extents can be set freely only in a mapping mode that allows
    // it.
    SetMapMode(s.Dc(), MM_ANISOTROPIC);
    SetWindowExtEx(s.Dc(), 4, 2, nullptr);
    SetViewportExtEx(s.Dc(), 8, 4, nullptr);
    // Window 4x2 on viewport 8x4 doubles both axes: columns 1 to 3 become 2 to 6 and rows 0 to 1
    // become 0 to 2. DPtoLP goes the other way, so (4,2) gives (2,1).
    RECT r{1, 0, 3, 1};
    FillRect(s.Dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(s.Art(), (KwArt{"..####..", "..####..", "........", "........"}));
    POINT p{4, 2};
    DPtoLP(s.Dc(), &p, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 1);
}

TEST(KwGdiDrawTest, ASceneMatchesItsGoldenPicture)
{
    CKwTestSurface s(48, 32);
    RECT back{0, 0, 48, 32};
    FillRect(s.Dc(), &back, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(15 + 1)));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 192));
    HPEN red = CreatePen(PS_SOLID, 2, RGB(200, 0, 0));
    SelectObject(s.Dc(), blue);
    SelectObject(s.Dc(), red);
    Rectangle(s.Dc(), 4, 4, 24, 20);
    // This also takes the red pen out of the DC, as selecting the hatch brush does with the blue
    // one, so both can be deleted at the end.
    SelectObject(s.Dc(), GetStockObject(BLACK_PEN));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
    SelectObject(s.Dc(), hatch);
    const POINT arrow[] = {{28, 6}, {44, 14}, {28, 22}};
    Polygon(s.Dc(), arrow, 3);
    MoveToEx(s.Dc(), 2, 28, nullptr);
    LineTo(s.Dc(), 46, 24);
    RECT focus{4, 22, 24, 30};
    // The focus rectangle inverts what is already there, so its place in the order of calls is
    // part of the expected picture.
    DrawFocusRect(s.Dc(), &focus);
    SelectObject(s.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
    DeleteObject(red);
    DeleteObject(hatch);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/scene.png", s.Bitmap()));
}
