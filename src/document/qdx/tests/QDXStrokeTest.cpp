/*
 * Strokes and fills paths on a 32-bit canvas and checks the pixels that come out: compound lines,
 * offsets, transparency, line ends and the kinds of fill. Each check sets up a canvas, white
 * unless told otherwise, draws with a pen, brush or fill description, then probes chosen pixels as
 * 0xAARRGGBB values. Pens and brushes are plain GDI handles, so each test deletes the ones it
 * creates. The last test puts many strokes on one canvas and compares the whole of it with a
 * stored image.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "records/QDXBitmap.h"
#include "render/QDXDibSection.h"
#include "render/QDXFillDesc.h"
#include "render/QDXWidePathBuilder.h"
#include "util/QDXDib.h"

namespace {

// Comparisons use all four bytes, so a pixel that loses only its alpha no longer counts as white.
constexpr DWORD kWhite = 0xFFFFFFFFu;

struct StrokeCanvas
{
    HDC screen = CreateCompatibleDC(nullptr);
    std::unique_ptr<CQDXDibSection> canvas;
    int width;
    StrokeCanvas(int aWidth, int aHeight, DWORD aFill = kWhite) : width(aWidth)
    {
        canvas = std::make_unique<CQDXDibSection>(screen);
        canvas->QDXCreateDibSection(aWidth, aHeight);
        // The fill takes red, green, blue, alpha, so 0xFF000000 is passed as 0, 0, 0, 255.
        canvas->QDXFill(BYTE(aFill >> 16), BYTE(aFill >> 8), BYTE(aFill), BYTE(aFill >> 24));
    }
    ~StrokeCanvas()
    {
        // The canvas was built on this DC. Members are destroyed only after the destructor body,
        // so without the explicit reset the DC would be deleted first.
        canvas.reset();
        DeleteDC(screen);
    }
    // Row 0 is the top row and rows have no padding. Nothing checks the range, so callers must
    // keep both coordinates inside the canvas.
    DWORD At(int aX, int aY) const { return canvas->GetBits()[aY * width + aX]; }
    std::vector<DWORD> Pixels() const
    {
        // A copy, so later drawing leaves the snapshot as it was.
        return std::vector<DWORD>(canvas->GetBits(), canvas->GetBits() + canvas->GetPixelCount());
    }
    // Runs of painted pixels down one column.
    int Bands(int aX, int aTop, int aBottom) const
    {
        int bands = 0;
        bool inside = false;
        for (int y = aTop; y < aBottom; ++y) {
            const bool painted = At(aX, y) != kWhite;
            // Counts only the step from white to painted: white, black, black, white, black gives
            // 2. Paint already present at aTop counts as a band, and bands that touch count as
            // one.
            bands += painted && !inside ? 1 : 0;
            inside = painted;
        }
        return bands;
    }
};

HPEN Pen(int aWidth, COLORREF aColor, DWORD aJoin = PS_JOIN_MITER)
{
    // Flat caps end the stroke at its end points, so probes beyond them see only line ends or
    // background. The caller deletes the pen.
    LOGBRUSH brush{BS_SOLID, aColor, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | aJoin, DWORD(aWidth), &brush, 0, nullptr);
}

const BYTE kTwo[] = {PT_MOVETO, PT_LINETO};

// A 32-bit bitmap record of 4 x 4 pixels in four colour quarters.
std::unique_ptr<CQDXBitmap> Picture()
{
    std::vector<BYTE> header(40, 0);
    // The positive height makes this a bottom-up bitmap: the first two rows filled below are the
    // lower half of the picture.
    const QDXBitmapInfoHeader info{40, 4, 4, 1, 32, 0, 0, 0, 0, 0, 0};
    std::memcpy(header.data(), &info, 40);
    std::vector<DWORD> rows(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rows[y * 4 + x] = y < 2 ? (x < 2 ? 0x00C03020u : 0x0020A040u) : (x < 2 ? 0x002050C0u : 0x00E0C020u);
    auto bitmap = std::make_unique<CQDXBitmap>();
    bitmap->SetBitmapData(nullptr, 0, rows.data(), 64, header.data(), 40);
    return bitmap;
}

} // namespace

TEST(QDXStrokeTest, CompoundLinesCutTheStrokeIntoBands)
{
    const POINT line[] = {{10, 30}, {90, 30}};
    // Types 2, 3 and 4 all leave two bands at width 12, so the count cannot tell them apart; the
    // row lists further down do that.
    const struct
    {
        int width, compound, bands;
    } cases[] = {
        {12, 1, 1}, {12, 2, 2}, {12, 3, 2},
        {12, 4, 2}, {12, 5, 3}, {12, 9, 1}, // unknown types draw one line in the grown box
        {1, 5, 1}, // too thin: single
        {2, 3, 1},
    };
    for (const auto& c : cases) {
        StrokeCanvas s(100, 60);
        HPEN pen = Pen(c.width, RGB(0, 0, 0));
        EXPECT_TRUE(s.canvas->QDXStrokePath(line, kTwo, 2, pen, 0, c.compound, nullptr));
        EXPECT_EQ(s.Bands(50, 0, 60), c.bands) << c.width << " " << c.compound;
        DeleteObject(pen);
    }
    // Thick-thin and thin-thick are mirror images; a triple of width 4 is drawn as thin-thick.
    auto drawn = [&](int aWidth, int aCompound) {
        // Returns the painted rows of column 50 relative to the line at y = 30, so row 30 is 0 and
        // the row above it is -1.
        StrokeCanvas s(100, 60);
        HPEN pen = Pen(aWidth, RGB(0, 0, 0));
        s.canvas->QDXStrokePath(line, kTwo, 2, pen, 0, aCompound, nullptr);
        DeleteObject(pen);
        std::vector<int> painted;
        for (int y = 0; y < 60; ++y)
            if (s.At(50, y) != kWhite)
                painted.push_back(y - 30);
        return painted;
    };
    const std::vector<int> thickThin = drawn(12, 3), thinThick = drawn(12, 4);
    ASSERT_FALSE(thickThin.empty());
    // Row y covers y to y + 1, so its mirror image about the line is row -y - 1. Inserting at the
    // front keeps the list ascending: {-6, -5} becomes {4, 5}.
    std::vector<int> mirrored;
    for (int y : thickThin)
        mirrored.insert(mirrored.begin(), -y - 1);
    EXPECT_NE(thickThin, thinThick);
    EXPECT_LE(std::abs(int(mirrored.size()) - int(thinThick.size())), 1);
    // These three pin down how a triple falls back: like type 4 at width 4, its own pattern at
    // width 6, a single line at width 1.
    EXPECT_EQ(drawn(4, 5), drawn(4, 4));
    EXPECT_NE(drawn(6, 5), drawn(6, 4));
    EXPECT_EQ(drawn(1, 5), drawn(1, 1));
}

TEST(QDXStrokeTest, OffsetFormsAndTheirRefusals)
{
    // Both points lie off the 100 x 60 canvas until the offset is subtracted: (110, 130) less
    // (100, 100) is (10, 30).
    const POINT line[] = {{110, 130}, {190, 130}};
    StrokeCanvas s(100, 60);
    HPEN pen = Pen(4, RGB(0, 0, 255));
    const std::vector<DWORD> before = s.Pixels();
    EXPECT_TRUE(s.canvas->QDXStrokePathAt(100, 100, line, kTwo, 2, pen, 0, 0, nullptr)) << "type 0: nothing";
    EXPECT_EQ(s.Pixels(), before);
    // Null points, a null pen, or neither pen nor brush make the call return false, unlike type 0,
    // which succeeds without drawing.
    EXPECT_FALSE(s.canvas->QDXStrokePathAt(100, 100, nullptr, kTwo, 2, pen, 0, 1, nullptr));
    EXPECT_FALSE(s.canvas->QDXStrokePath(line, kTwo, 2, nullptr, 0, 1, nullptr));
    EXPECT_FALSE(s.canvas->QDXStrokeAndFillPathAt(0, 0, line, kTwo, 2, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(s.canvas->QDXStrokePathAt(100, 100, line, kTwo, 2, pen, 0, 1, nullptr));
    EXPECT_EQ(s.At(50, 30), 0xFF0000FFu) << "drawn 100 up and left";
    // A line whose two x are the most negative value stands at x = 0.
    const POINT marked[] = {{INT_MIN, 10}, {INT_MIN, 50}};
    EXPECT_TRUE(s.canvas->QDXStrokePath(marked, kTwo, 2, pen, 0, 1, nullptr));
    // The pen of 4 is centred on x = 0, so only its right half is on the canvas and x = 5 is clear
    // of it.
    EXPECT_EQ(s.At(0, 30), 0xFF0000FFu);
    EXPECT_EQ(s.At(5, 30), kWhite);
    DeleteObject(pen);
}

TEST(QDXStrokeTest, TransparencyBlendsWhatThePenPainted)
{
    const POINT line[] = {{0, 10}, {40, 10}};
    const struct
    {
        DWORD canvas;
        COLORREF pen;
        int transparency;
        DWORD expected;
    } cases[] = {
        {kWhite, RGB(0, 0, 0), 0, 0xFF000000u},
        {kWhite, RGB(0, 0, 0), 100, kWhite}, // constant alpha 0: unchanged
        {kWhite, RGB(0, 0, 0), 50, 0xFF808080u},
        {0xFF000000u, RGB(255, 255, 255), 0, kWhite}, // a white outline is still painted
    };
    for (const auto& c : cases) {
        StrokeCanvas s(40, 20, c.canvas);
        HPEN pen = Pen(6, c.pen);
        ASSERT_TRUE(s.canvas->QDXStrokePath(line, kTwo, 2, pen, c.transparency, 1, nullptr));
        const DWORD got = s.At(20, 10);
        // Compares blue, green and red, not alpha. The slack of 1 covers rounding: half of 255 is
        // 127.5, and the table expects 128.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1)
                << c.transparency << " " << std::hex << got;
        // Row 2 is 8 pixels from the line's centre, while a pen of 6 reaches 3.
        EXPECT_EQ(s.At(20, 2), c.canvas) << "away from the line";
        DeleteObject(pen);
    }
}

TEST(QDXStrokeTest, ArrowheadsAreFilledAndTheLineStopsInside)
{
    const POINT line[] = {{20, 30}, {150, 30}};
    // The first three bytes belong to the line's first point and the last three to its last: the
    // oval shows at x = 20, the triangle at x = 150.
    const BYTE heads[6] = {CQDXWidePathBuilder::kEndOval, 2, 2, CQDXWidePathBuilder::kEndTriangle, 3, 3};
    StrokeCanvas s(180, 60);
    HPEN pen = Pen(3, RGB(200, 0, 0));
    ASSERT_TRUE(s.canvas->QDXStrokePath(line, kTwo, 2, pen, 0, 1, heads));
    DeleteObject(pen);
    const DWORD red = 0xFFC80000u;
    EXPECT_EQ(s.At(148, 30), red) << "near the tip";
    // A pen of 3 centred on y = 30 does not reach row 34, so red here can only come from the head.
    // The same row is white at x = 80.
    EXPECT_EQ(s.At(140, 34), red) << "the head is wider than the line";
    EXPECT_EQ(s.At(153, 30), kWhite) << "nothing beyond the tip";
    EXPECT_EQ(s.At(20, 33), red) << "the oval at the begin";
    EXPECT_EQ(s.At(80, 34), kWhite) << "the line keeps its width";
}

TEST(QDXStrokeTest, StrokeAndFill)
{
    const POINT box[] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    StrokeCanvas s(60, 50);
    HPEN pen = Pen(4, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    // The offset is subtracted, so -2 moves the box right and down by 2. Its right edge goes from
    // 50 to 52, where the outline is probed.
    ASSERT_TRUE(s.canvas->QDXStrokeAndFillPathAt(-2, -2, box, types, 4, pen, brush, 0, 1));
    EXPECT_EQ(s.At(30, 25), 0xFFFF0000u);
    EXPECT_EQ(s.At(52, 25), 0xFF0000FFu) << "the outline, moved by the offset";
    EXPECT_EQ(s.At(5, 5), kWhite);
    StrokeCanvas none(60, 50);
    ASSERT_TRUE(none.canvas->QDXStrokeAndFillPath(box, types, 4, pen, brush, 100, 1));
    // Transparency applies to the brush as well as the pen: at 100 the interior stays white.
    EXPECT_EQ(none.At(30, 25), kWhite);
    DeleteObject(brush);
    DeleteObject(pen);
}

TEST(QDXStrokeTest, FillsByFormat)
{
    const POINT box[] = {{20, 20}, {60, 20}, {60, 60}, {20, 60}};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    // Kinds 4 and 6 share this bitmap through a bare pointer, so it has to outlive the fills.
    const std::unique_ptr<CQDXBitmap> picture = Picture();
    // Fills the box, moved to 10..50 by the offset, on a fresh canvas and hands the canvas back
    // for probing. The description comes by value, so callers can alter theirs between calls.
    auto fill = [&](QDXFillDesc aFill, int aTransparency, bool aResult = true) {
        auto s = std::make_unique<StrokeCanvas>(80, 80);
        EXPECT_EQ(s->canvas->QDXFillPathByFormat(10, 10, box, types, 4, aTransparency, &aFill, false), aResult)
            << aFill.kind;
        EXPECT_EQ(s->At(5, 5), kWhite) << aFill.kind << ": outside";
        return s;
    };
    QDXFillDesc solid;
    solid.kind = 1, solid.solidColor = RGB(10, 200, 30);
    EXPECT_EQ(fill(solid, 0)->At(30, 30), 0xFF0AC81Eu);
    // Unlike a pen at transparency 100, which leaves the pixel alone, a solid fill still writes
    // its colour bytes.
    EXPECT_EQ(fill(solid, 100)->At(30, 30), 0x000AC81Eu) << "drawn, its alpha left at 0";

    QDXFillDesc pattern;
    pattern.kind = 2, pattern.patternIndex = 0;
    EXPECT_EQ(fill(pattern, 0)->At(30, 30), kWhite) << "no such pattern: nothing";
    pattern.patternIndex = 5, pattern.foreColor = RGB(255, 0, 0), pattern.backColor = RGB(0, 0, 255);
    const auto patterned = fill(pattern, 0);
    int fore = 0, back = 0;
    // Counting exact colours over a 30 x 30 window inside the box avoids relying on which pixel of
    // the pattern is fore or back.
    for (int y = 15; y < 45; ++y)
        for (int x = 15; x < 45; ++x) {
            fore += patterned->At(x, y) == 0xFFFF0000u ? 1 : 0;
            back += patterned->At(x, y) == 0xFF0000FFu ? 1 : 0;
        }
    EXPECT_GT(fore, 0);
    EXPECT_GT(back, 0);

    QDXFillDesc gradient;
    gradient.kind = 3;
    gradient.gradient.stops = {{0, 255, 0, 0, 255}, {100, 0, 0, 255, 255}};
    const auto graded = fill(gradient, 0);
    // Both probes are on one row near opposite sides of the box, so the colour has to change
    // horizontally.
    EXPECT_NE(graded->At(12, 30), graded->At(48, 30));

    QDXFillDesc texture;
    texture.kind = 4, texture.texture = picture.get();
    const auto textured = fill(texture, 0);
    EXPECT_NE(textured->At(30, 30), kWhite);
    texture.texture = nullptr;
    fill(texture, 0, false);

    QDXFillDesc under;
    // Kind 5 is refused with false, whereas the unknown kind 9 further down returns true and
    // paints nothing.
    under.kind = 5;
    fill(under, 0, false);

    QDXFillDesc pictured;
    pictured.kind = 6, pictured.picture = picture.get();
    const auto opaque = fill(pictured, 0);
    // Stretched over the 40 x 40 box (10..50 after the offset), the four quarters stay apart.
    EXPECT_EQ(opaque->At(15, 15), 0xFF2050C0u) << "top-left quarter: the bitmap's top rows";
    // Bottom right comes from the right half of the first rows in memory. Their top byte is 0, yet
    // the canvas gets alpha 255.
    EXPECT_EQ(opaque->At(45, 45), 0xFF20A040u);
    EXPECT_EQ(opaque->At(55, 30), kWhite) << "outside the path";
    const auto faded = fill(pictured, 50);
    // Half picture, half white in the blue byte: (192 + 255) / 2 = 223, give or take 2.
    EXPECT_NEAR(int(faded->At(15, 15) & 0xFF), (0xC0 + 0xFF) / 2, 2);
    pictured.picture = nullptr;
    fill(pictured, 0, false);

    QDXFillDesc odd;
    odd.kind = 9;
    EXPECT_EQ(fill(odd, 0)->At(30, 30), kWhite);
    StrokeCanvas s(10, 10);
    EXPECT_FALSE(s.canvas->QDXFillPathByFormat(0, 0, box, types, 4, 0, nullptr, false));
}

TEST(QDXStrokeTest, StrokesGolden)
{
    StrokeCanvas s(420, 260);
    // Compound lines 1 to 5, then the same as a closed frame.
    for (int c = 1; c <= 5; ++c) {
        // The lines lie 24 apart, from y = 44 to y = 140, so pens of 14 leave 10 clear rows
        // between neighbours.
        const POINT line[] = {{20, 20 + c * 24}, {180, 20 + c * 24}};
        HPEN pen = Pen(14, RGB(30, 60, 160));
        s.canvas->QDXStrokePath(line, kTwo, 2, pen, 0, c, nullptr);
        DeleteObject(pen);
    }
    const POINT frame[] = {{30, 170}, {170, 170}, {170, 240}, {30, 240}};
    const BYTE frameTypes[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    HPEN framePen = Pen(15, RGB(120, 40, 20));
    HBRUSH fillBrush = CreateSolidBrush(RGB(250, 220, 120));
    s.canvas->QDXStrokeAndFillPath(frame, frameTypes, 4, framePen, fillBrush, 0, 5);
    DeleteObject(fillBrush);
    DeleteObject(framePen);
    // Every line end on both sides of a line, and a translucent zig-zag over them.
    const BYTE styles[] = {2, 3, 4, 5, 6, 17, 18, 0};
    for (int i = 0; i < 8; ++i) {
        const POINT line[] = {{230, 30 + i * 26}, {390, 30 + i * 26}};
        // Both ends share a style but differ in the other two bytes, so each line shows the style
        // in two settings.
        const BYTE ends[6] = {styles[i], 2, 2, styles[i], 3, 3};
        HPEN pen = Pen(4, RGB(20, 120, 60));
        s.canvas->QDXStrokePath(line, kTwo, 2, pen, 0, 1, ends);
        DeleteObject(pen);
    }
    const POINT zig[] = {{210, 20}, {260, 240}, {310, 40}, {360, 230}, {410, 30}};
    const BYTE zigTypes[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO, PT_LINETO};
    HPEN wide = Pen(18, RGB(200, 0, 120), PS_JOIN_ROUND);
    // Has to come after the other strokes: at transparency 60 it blends with what is already on
    // the canvas.
    s.canvas->QDXStrokePath(zig, zigTypes, 5, wide, 60, 1, nullptr);
    DeleteObject(wide);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-strokes.png", s.canvas->GetDC()));
}
