/*
 * Exercises CQDXDibSection, a canvas of 32-bit pixels, by drawing or writing pixels and reading
 * them back straight from its bits. The Canvas helper constructs a canvas on the fixture's memory
 * DC, creates the bitmap and then fills it, in that order because there are no pixels before
 * creation. Pixels read as 0xAARRGGBB, and alpha carries much of the meaning: masks and regions
 * are taken from it, and blending expects colours already multiplied by it. Several tests run
 * tables of cases whose expected pixels are worked out by hand or by a second formula.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "render/QDXDibSection.h"
#include "util/QDXCanvasRegion.h"

namespace {

class QDXDibSectionTest : public ::testing::Test
{
protected:
    void SetUp() override { m_screen = CreateCompatibleDC(nullptr); }
    void TearDown() override { DeleteDC(m_screen); }

    // Splits aFill into its channels, so 0x80FF0000 is passed on as red 255, green 0, blue 0 and
    // alpha 128. The canvases are locals of the test body and so are destroyed before TearDown
    // deletes m_screen.
    std::unique_ptr<CQDXDibSection> Canvas(int aWidth, int aHeight, DWORD aFill = 0)
    {
        auto canvas = std::make_unique<CQDXDibSection>(m_screen);
        canvas->QDXCreateDibSection(aWidth, aHeight);
        canvas->QDXFill(BYTE(aFill >> 16), BYTE(aFill >> 8), BYTE(aFill), BYTE(aFill >> 24));
        return canvas;
    }
    // Rows follow each other from the top without padding, so pixel (x, y) sits at y * width + x.
    // Nothing checks the bounds; the coordinates must lie on the canvas.
    static DWORD At(const CQDXDibSection& aCanvas, int aX, int aY)
    {
        return aCanvas.GetBits()[aY * aCanvas.GetWidth() + aX];
    }

    HDC m_screen = nullptr;
};

// Filled, this covers pixels 2 to 7 on both axes, since the right and bottom edges are left out.
// PT_CLOSEFIGURE on the last point draws the side back to the first.
const POINT kSquare[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
const BYTE kSquareTypes[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};

} // namespace

TEST_F(QDXDibSectionTest, CreationKeepsToItsLimits)
{
    // 100000 by 1000 is 100 million pixels and is allowed; 20000 by 20000 is 400 million and is
    // not. 65536 by 65536 wraps to 0 in 32 bits, so a limit tested on a 32-bit product would let
    // it through.
    const struct
    {
        int width, height;
        bool made;
    } cases[] = {{100000, 1000, true}, {1, 1, true},          {100001, 1, false},   {0, 5, false},
                 {5, -1, false},       {20000, 20000, false}, {65536, 65536, false}};
    for (const auto& c : cases) {
        CQDXDibSection canvas(m_screen);
        if (c.made) {
            EXPECT_TRUE(canvas.QDXCreateDibSection(c.width, c.height));
            EXPECT_EQ(canvas.GetPixelCount(), size_t(c.width) * size_t(c.height));
            EXPECT_EQ(canvas.GetBits()[canvas.GetPixelCount() - 1], 0u) << "a new canvas is zero";
        } else {
            EXPECT_THROW(canvas.QDXCreateDibSection(c.width, c.height), int) << c.width << "x" << c.height;
        }
    }
    // Constructing with a null DC does not throw; the failure shows up when the bitmap is created.
    CQDXDibSection noDc(nullptr);
    EXPECT_EQ(noDc.GetDC(), nullptr);
    EXPECT_THROW(noDc.QDXCreateDibSection(4, 4), int);
    // A canvas may be resized; the old bitmap goes first.
    CQDXDibSection resized(m_screen);
    resized.QDXCreateDibSection(4, 4);
    resized.QDXCreateDibSection(8, 2);
    EXPECT_EQ(resized.GetPixelCount(), 16u);
}

TEST_F(QDXDibSectionTest, BitBltClipsBothCanvasesAndRefusesOtherOperations)
{
    auto source = Canvas(4, 4);
    // Each pixel carries its own index, so an expected value names its source position: 9 is 2 * 4
    // + 1, the pixel at (1, 2).
    for (int i = 0; i < 16; ++i)
        source->GetBits()[i] = 0xFF000000u | DWORD(i);
    // With the destination at (-1, -2), pixel (0, 0) takes source (1, 2), value 9, and (3, 1)
    // stays 0 because it would need source column 4. A negative source start clips the same way:
    // with x 1 and sx -1, column 2 is the first to receive a pixel, from source column 0.
    const struct
    {
        int x, y, w, h, sx, sy;
        std::vector<std::pair<POINT, DWORD>> expect; // destination pixel, value (0: untouched)
    } cases[] = {
        {0, 0, 4, 4, 0, 0, {{{3, 3}, 0xFF00000Fu}}},
        {-1, -2, 4, 4, 0, 0, {{{0, 0}, 0xFF000009u}, {{2, 1}, 0xFF00000Fu}, {{3, 1}, 0}, {{0, 2}, 0}}},
        {1, 1, 4, 4, -1, 0, {{{1, 1}, 0}, {{2, 1}, 0xFF000000u}, {{3, 3}, 0xFF000009u}}},
        {3, 3, 9, 9, 2, 2, {{{3, 3}, 0xFF00000Au}, {{2, 2}, 0}}},
        {4, 0, 2, 2, 0, 0, {{{3, 0}, 0}}}, // at the edge: nothing, but true
        {0, 0, 2, 2, 4, 0, {{{0, 0}, 0}}},
    };
    for (const auto& c : cases) {
        auto dest = Canvas(4, 4);
        EXPECT_TRUE(dest->QDXBitBlt(c.x, c.y, c.w, c.h, source.get(), c.sx, c.sy, 0));
        for (const auto& [p, value] : c.expect)
            EXPECT_EQ(At(*dest, p.x, p.y), value) << c.x << "," << c.y << " at " << p.x << "," << p.y;
    }
    auto dest = Canvas(4, 4);
    // A refused operation must also leave the destination alone; a copy would have put 0xFF000000
    // at (0, 0).
    EXPECT_FALSE(dest->QDXBitBlt(0, 0, 4, 4, source.get(), 0, 0, 2));
    EXPECT_EQ(At(*dest, 0, 0), 0u);
    CQDXDibSection empty(m_screen);
    EXPECT_FALSE(dest->QDXBitBlt(0, 0, 4, 4, &empty, 0, 0, 0));
    // Copying a canvas onto itself overlapping keeps every row whole.
    EXPECT_TRUE(source->QDXBitBlt(1, 0, 3, 4, source.get(), 0, 0, 0));
    // Row 1 held 4, 5, 6, 7, and column 3 must get the old column 2. Copying pixel by pixel from
    // the left would drag the 4 along the row and leave 4 here.
    EXPECT_EQ(At(*source, 3, 1), 0xFF000006u);
    // rop 1 blends: premultiplied half-transparent white over opaque black.
    auto veil = Canvas(2, 2, 0x80808080u);
    auto black = Canvas(2, 2, 0xFF000000u);
    EXPECT_TRUE(black->QDXBitBlt(0, 0, 2, 2, veil.get(), 0, 0, 1));
    // The veil's 0x80 is added as it stands to black. Multiplying it by its alpha a second time
    // would give about 0x40.
    EXPECT_EQ(At(*black, 1, 1) & 0xFFu, 0x80u);
}

TEST_F(QDXDibSectionTest, PremultiplyRoundsByTheMmxFlag)
{
    CQDXDibSection canvas(m_screen);
    canvas.SetMmxFlagForTesting(true);
    // 7 * 73 is 511. The MMX form takes 511 >> 8 = 1; the plain form first adds that 1, and 512 >>
    // 8 = 2. The pixel's own alpha 0x12 plays no part and is replaced by 73, which is 0x49.
    EXPECT_EQ(canvas.QDXPremultiply(0x12070707u, 73), 0x49010101u);
    canvas.SetMmxFlagForTesting(false);
    EXPECT_EQ(canvas.QDXPremultiply(0x12070707u, 73), 0x49020202u);
    // Every channel by its formula; the forms differ on about a quarter of all pairs.
    int differ = 0;
    for (DWORD c = 0; c < 256; ++c)
        for (DWORD a = 0; a < 256; ++a) {
            // The three channels are different one-to-one functions of c, so each meets all 256
            // values with each alpha, and swapped channels would show. The 0x5A on top has to be
            // replaced by a.
            const DWORD pixel = 0x5A000000u | c << 16 | (255 - c) << 8 | (c ^ 0x55);
            canvas.SetMmxFlagForTesting(true);
            const DWORD mmx = canvas.QDXPremultiply(pixel, int(a));
            canvas.SetMmxFlagForTesting(false);
            const DWORD plain = canvas.QDXPremultiply(pixel, int(a));
            for (int shift = 0; shift < 24; shift += 8) {
                const DWORD x = ((pixel >> shift) & 0xFF) * a;
                // The two forms part where the low and high bytes of the product add up to 256 or
                // more, as 255 + 1 does for 511.
                ASSERT_EQ((mmx >> shift) & 0xFF, x >> 8) << c << "," << a;
                ASSERT_EQ((plain >> shift) & 0xFF, (x + (x >> 8)) >> 8) << c << "," << a;
            }
            ASSERT_EQ(mmx >> 24, a);
            ASSERT_EQ(plain >> 24, a);
            // Counted on red alone, which is c itself, so each of the 65536 pairs counts once.
            differ += (mmx >> 16 & 0xFF) != (plain >> 16 & 0xFF);
        }
    EXPECT_NEAR(differ / 65536.0, 0.23, 0.03);
}

TEST_F(QDXDibSectionTest, BlendPathFollowsTheScale)
{
    // A one-pixel checkerboard of opaque white and black: a direct blend picks pixels, the two-pass one averages.
    auto source = Canvas(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            source->GetBits()[y * 100 + x] = ((x + y) & 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u;
    // 101 by 99 grows on one axis and shrinks slightly on the other, and must still blend
    // directly. The averaged cases shrink both axes to 60 percent or less.
    const struct
    {
        int w, h;
        bool averaged;
    } cases[] = {{101, 99, false}, {100, 100, false}, {50, 50, true}, {60, 40, true}};
    for (const auto& c : cases) {
        auto dest = Canvas(120, 120, 0xFF0000FFu);
        ASSERT_TRUE(dest->QDXAlphaBlend(0, 0, c.w, c.h, source.get(), 0, 0, 100, 100, kQDXBlendOpaque));
        // The source is opaque, so the destination's colour does not mix in: a picked pixel is
        // exactly 0 or 255, while averaging equal shares of both comes close to 128.
        const DWORD middle = At(*dest, c.w / 2, c.h / 2);
        const int blue = int(middle & 0xFF);
        if (c.averaged)
            EXPECT_NEAR(blue, 128, 20) << c.w << "x" << c.h;
        else
            EXPECT_TRUE(blue == 0 || blue == 255) << c.w << "x" << c.h << " " << blue;
        EXPECT_EQ(At(*dest, 110, 110), 0xFF0000FFu) << "outside the destination";
    }
    CQDXDibSection empty(m_screen);
    auto dest = Canvas(4, 4);
    EXPECT_FALSE(dest->QDXAlphaBlend(0, 0, 4, 4, &empty, 0, 0, 4, 4, kQDXBlendOpaque));
}

TEST_F(QDXDibSectionTest, RecolourMaskAlphaAndPremultiplyTheCanvas)
{
    auto canvas = Canvas(2, 1);
    canvas->GetBits()[0] = 0x80112233u;
    // A COLORREF keeps red in its low byte, a pixel keeps it in bits 16 to 23, so red and blue
    // have to change places on the way. The second colour must then have no effect.
    canvas->QDXRecolor(RGB(0xAA, 0xBB, 0xCC));
    canvas->QDXRecolor(RGB(1, 2, 3));
    EXPECT_EQ(At(*canvas, 0, 0), 0x80AABBCCu) << "recoloured once, alpha kept";
    EXPECT_EQ(At(*canvas, 1, 0), 0u) << "transparent pixels keep their colour";

    auto mask = Canvas(2, 1, 0xFFFFFFFFu);
    mask->GetBits()[0] = 0x00000000u; // painted
    auto target = Canvas(2, 1, 0x10FF8040u);
    EXPECT_TRUE(target->QDXApplyMaskAlpha(*mask, 255));
    EXPECT_EQ(At(*target, 0, 0), 0xFFFF8040u);
    EXPECT_EQ(At(*target, 1, 0), 0x10FF8040u);
    // With alpha 0 the colour has to go as well as the alpha, since a premultiplied pixel cannot
    // hold colour without alpha.
    EXPECT_TRUE(target->QDXApplyMaskAlpha(*mask, 0));
    EXPECT_EQ(At(*target, 0, 0), 0u);
    auto other = Canvas(3, 1);
    // A mask of another width is refused, not clipped to the part that fits.
    EXPECT_FALSE(target->QDXApplyMaskAlpha(*other, 255));

    auto straight = Canvas(2, 1, 0x80FF0000u);
    straight->GetBits()[1] = 0xFF123456u;
    straight->SetMmxFlagForTesting(false);
    EXPECT_TRUE(straight->QDXRGBForAlphaBlend());
    // 255 * 128 is 0x7F80; adding its high byte 0x7F gives 0x7FFF, and the shift by 8 leaves 0x7F.
    // The opaque pixel beside it must come through unchanged.
    EXPECT_EQ(At(*straight, 0, 0), 0x807F0000u);
    EXPECT_EQ(At(*straight, 1, 0), 0xFF123456u);
}

TEST_F(QDXDibSectionTest, FillPathAppliesItsTransparency)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Transparency is a percentage: 0 gives alpha 255 and 50 gives 0x80, with red multiplied down
    // to 0x7F. At 100 the alpha is 0 but red stays 0xFF, so the pixel is not plain zero.
    const struct
    {
        int transparency;
        DWORD inside;
    } cases[] = {{0, 0xFFFF0000u}, {100, 0x00FF0000u}, {50, 0x807F0000u}};
    for (const auto& c : cases) {
        auto canvas = Canvas(10, 10);
        canvas->SetMmxFlagForTesting(false);
        EXPECT_TRUE(canvas->QDXFillPath(kSquare, kSquareTypes, 4, red, c.transparency));
        EXPECT_EQ(At(*canvas, 4, 4), c.inside) << c.transparency;
        EXPECT_EQ(At(*canvas, 9, 9), 0u) << c.transparency;
    }
    auto canvas = Canvas(10, 10);
    EXPECT_FALSE(canvas->QDXFillPath(kSquare, kSquareTypes, 4, nullptr, 0));
    DeleteObject(red);
}

TEST_F(QDXDibSectionTest, LightenPathChangesOnlyThePixelsInside)
{
    auto canvas = Canvas(10, 10, 0xFF404040u);
    EXPECT_TRUE(canvas->QDXLightenPathAt(0, 0, kSquare, kSquareTypes, 4, 100)) << "100 changes nothing";
    EXPECT_EQ(At(*canvas, 4, 4), 0xFF404040u);
    // The offset is subtracted from the path, so the square now runs from 1 to 7 and pixel (3, 3)
    // is still inside.
    EXPECT_TRUE(canvas->QDXLightenPathAt(1, 1, kSquare, kSquareTypes, 4, 150));
    EXPECT_GT(At(*canvas, 3, 3) & 0xFF, 0x40u) << "lighter inside";
    EXPECT_EQ(At(*canvas, 8, 8), 0xFF404040u) << "the path moved up and left by one";
    // Pixel (7, 7) lay outside the moved square, so it still holds 0x40 when the path in its own
    // place darkens it.
    EXPECT_TRUE(canvas->QDXLightenPath(kSquare, kSquareTypes, 4, 50));
    EXPECT_LT(At(*canvas, 7, 7) & 0xFF, 0x40u) << "darker";
    EXPECT_EQ(At(*canvas, 7, 7) >> 24, 0xFFu);
}

// Every drawing-layer call but the alpha blend and the plain copy leaves alpha 0 on what it paints; the masks
// depend on it. A plain copy between canvases keeps the source's alpha.
TEST_F(QDXDibSectionTest, DrawingCallsLeaveAlphaZeroOnWhatTheyTouch)
{
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 10, 30));
    // This source is opaque on purpose: for SRCAND, ANDing 0xFF with 0xFF would keep 0xFF, so a
    // zero alpha shows that the byte is cleared and not combined.
    auto source = Canvas(10, 10, 0xFF336699u);
    const struct
    {
        const char* family;
        std::function<void(HDC)> draw;
        POINT touched;
    } cases[] = {
        {"FillRect",
         [&](HDC d) {
             RECT r{2, 2, 8, 8};
             FillRect(d, &r, brush);
         },
         {4, 4}},
        {"PatBlt",
         [&](HDC d) {
             SelectObject(d, brush);
             PatBlt(d, 2, 2, 6, 6, PATCOPY);
         },
         {4, 4}},
        {"Pen line",
         [&](HDC d) {
             SelectObject(d, pen);
             MoveToEx(d, 0, 5, nullptr);
             LineTo(d, 10, 5);
         },
         {4, 5}},
        {"Polygon",
         [&](HDC d) {
             SelectObject(d, brush);
             Polygon(d, kSquare, 4);
         },
         {4, 4}},
        {"Ellipse",
         [&](HDC d) {
             SelectObject(d, brush);
             Ellipse(d, 1, 1, 9, 9);
         },
         {5, 5}},
        {"FillPath",
         [&](HDC d) {
             SelectObject(d, brush);
             BeginPath(d);
             Polygon(d, kSquare, 4);
             EndPath(d);
             FillPath(d);
         },
         {4, 4}},
        {"StrokePath",
         [&](HDC d) {
             // A stroke paints just the outline, so the pixel examined is (2, 4) on the left side
             // and not one in the middle.
             SelectObject(d, pen);
             BeginPath(d);
             Polygon(d, kSquare, 4);
             EndPath(d);
             StrokePath(d);
         },
         {2, 4}},
        {"FillRgn",
         [&](HDC d) {
             HRGN r = CreateRectRgn(2, 2, 8, 8);
             FillRgn(d, r, brush);
             DeleteObject(r);
         },
         {4, 4}},
        {"InvertRgn",
         [&](HDC d) {
             HRGN r = CreateRectRgn(2, 2, 8, 8);
             InvertRgn(d, r);
             DeleteObject(r);
         },
         {4, 4}},
        {"BitBlt SRCAND", [&](HDC d) { BitBlt(d, 2, 2, 4, 4, source->GetDC(), 0, 0, SRCAND); }, {3, 3}},
        {"StretchBlt", [&](HDC d) { StretchBlt(d, 0, 0, 10, 10, source->GetDC(), 0, 0, 5, 5, SRCCOPY); }, {7, 7}},
        {"StretchBlt halftone",
         [&](HDC d) {
             SetStretchBltMode(d, HALFTONE);
             StretchBlt(d, 0, 0, 5, 5, source->GetDC(), 0, 0, 10, 10, SRCCOPY);
         },
         {2, 2}},
        {"SetPixel", [&](HDC d) { SetPixel(d, 4, 4, RGB(1, 2, 3)); }, {4, 4}},
        {"Opaque text",
         [&](HDC d) {
             // Opaque mode paints the whole text cell, so (1, 1) is touched whether or not the
             // letter covers it.
             SetBkMode(d, OPAQUE);
             TextOutA(d, 0, 0, "W", 1);
         },
         {1, 1}},
    };
    for (const auto& c : cases) {
        auto canvas = Canvas(40, 40, 0xFFFFFFFFu);
        c.draw(canvas->GetDC());
        // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
        // read directly.
        GdiFlush();
        // The brush and pen are shared by the cases and deleted at the end, and GDI objects must
        // not be deleted while selected into a DC. The stock objects take their place before this
        // canvas goes.
        SelectObject(canvas->GetDC(), GetStockObject(WHITE_BRUSH));
        SelectObject(canvas->GetDC(), GetStockObject(BLACK_PEN));
        EXPECT_EQ(At(*canvas, c.touched.x, c.touched.y) >> 24, 0u) << c.family;
        EXPECT_EQ(At(*canvas, 39, 39) >> 24, 0xFFu) << c.family << ": an untouched pixel stays";
    }
    auto copy = Canvas(10, 10, 0xFFFFFFFFu);
    auto faint = Canvas(10, 10, 0x20336699u);
    BitBlt(copy->GetDC(), 0, 0, 4, 4, faint->GetDC(), 0, 0, SRCCOPY);
    EXPECT_EQ(At(*copy, 3, 3), 0x20336699u);
    // The blend computes the destination's alpha.
    auto canvas = Canvas(10, 10, 0x00000000u);
    auto half = Canvas(10, 10, 0x80404040u);
    EXPECT_TRUE(canvas->QDXAlphaBlend(0, 0, 10, 10, half.get(), 0, 0, 10, 10, kQDXBlendOpaque));
    // Over a fully transparent destination the result has just the source's alpha, 0x80.
    EXPECT_EQ(At(*canvas, 4, 4) >> 24, 0x80u);
    DeleteObject(brush);
    DeleteObject(pen);
}

TEST_F(QDXDibSectionTest, AlphaRegionHoldsExactlyThePixelsWithAlpha)
{
    // A fixed seed repeats the same canvases on each run, so a failing round can be reproduced.
    std::mt19937 random(1977);
    for (int round = 0; round < 6; ++round) {
        auto canvas = Canvas(37, 23);
        std::set<std::pair<int, int>> expected;
        // Besides the random third, columns 31 to 36 of row 5 are always set, giving a run that
        // reaches the right edge with no clear pixel to end it.
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                if (random() % 3 == 0 || (y == 5 && x > 30)) {
                    // The alpha lies between 1 and 255. A 0 here would put a pixel into the
                    // expected set that the region rightly leaves out.
                    canvas->GetBits()[y * 37 + x] = (DWORD(1 + random() % 255) << 24) | 0x123456u;
                    expected.insert({x, y});
                }
        QDXRegion region;
        EXPECT_EQ(canvas->QDXAlphaToRegion(region), 1);
        std::set<std::pair<int, int>> got;
        for (int i = 0; i < region.GetBoxCount(); ++i) {
            // Boxes are half open: right and bottom lie one past the last pixel.
            const QDXRegionRect b = region.GetBox(i);
            for (int y = b.top; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x)
                    got.insert({x, y});
        }
        EXPECT_EQ(got, expected) << "round " << round;

        HRGN hrgn = nullptr;
        EXPECT_TRUE(canvas->QDXRegionToHrgn(region, &hrgn));
        ASSERT_NE(hrgn, nullptr);
        // The handle is tested at each pixel of the canvas, so both a lost and an extra pixel
        // fail.
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                EXPECT_EQ(PtInRegion(hrgn, x, y) != 0, expected.count({x, y}) == 1) << x << "," << y;
        DeleteObject(hrgn);
    }
}

TEST_F(QDXDibSectionTest, AlphaRegionEdges)
{
    auto clear = Canvas(8, 4);
    QDXRegion none;
    clear->QDXAlphaToRegion(none);
    EXPECT_TRUE(none.IsEmpty());
    HRGN hrgn = nullptr;
    EXPECT_TRUE(clear->QDXRegionToHrgn(none, &hrgn));
    EXPECT_EQ(hrgn, nullptr) << "an empty region leaves the handle alone";

    // Two rows with the same run at the row's end coalesce into one box reaching the width.
    auto rows = Canvas(8, 4);
    // Alpha 1 is the smallest that counts as present. Columns 5 to 7 of rows 1 and 2 give the box
    // {5, 1, 8, 3}, whose right side equals the canvas width.
    for (int y = 1; y < 3; ++y)
        for (int x = 5; x < 8; ++x)
            rows->GetBits()[y * 8 + x] = 0x01000000u;
    QDXRegion region;
    rows->QDXAlphaToRegion(region);
    std::vector<QDXRegionRect> boxes;
    QDXRectListOffsetSweep(region, boxes, true, true);
    EXPECT_EQ(boxes, (std::vector<QDXRegionRect>{{5, 1, 8, 3}}));
}

// The canvas-wide premultiply, four pixels at a time and the rest one by one, rounds as QDXPremultiply does
// under either flag, and leaves opaque pixels as they are.
TEST_F(QDXDibSectionTest, CanvasPremultiplyMatchesThePixelRule)
{
    for (bool mmx : {false, true}) {
        // 37 * 7 is 259 pixels, 64 groups of four and 3 left over, so both the grouped and the
        // single-pixel steps run.
        auto canvas = Canvas(37, 7);
        canvas->SetMmxFlagForTesting(mmx);
        std::vector<DWORD> original(canvas->GetPixelCount());
        DWORD seed = 12345;
        for (DWORD& p : original) {
            seed = seed * 1103515245u + 12345u;
            p = seed;
        }
        // One opaque and one fully clear pixel are forced in, since the generator need not produce
        // either. The opaque one shares its group of four with pixels that do change; the clear
        // one must become 0.
        original[3] |= 0xFF000000u;
        original[10] &= 0x00FFFFFFu;
        std::copy(original.begin(), original.end(), canvas->GetBits());
        ASSERT_TRUE(canvas->QDXRGBForAlphaBlend());
        for (size_t i = 0; i < original.size(); ++i) {
            const DWORD a = original[i] >> 24;
            const DWORD expected = a < 255 ? canvas->QDXPremultiply(original[i], int(a)) : original[i];
            ASSERT_EQ(canvas->GetBits()[i], expected) << mmx << " " << i;
        }
    }
}
