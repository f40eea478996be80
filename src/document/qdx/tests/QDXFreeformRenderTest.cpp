/*
 * Draws freeform and polyline shapes through their groups onto a white 200 x 120 canvas and probes
 * single pixels, plus one golden image, to check mirroring, per-subpath paint and open lines. A
 * test first files fill and line records on the page, then builds shapes that refer to them by id,
 * and calls Draw before it reads a pixel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiPaths.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "QDXTestPage.h"
#include "records/QDXFormats.h"
#include "records/QDXShapeKinds.h"
#include "render/QDXDibSection.h"
#include "shapes/GeometryRenderer.h"
#include "util/QDXUtil.h"

namespace {

// Freeforms and polylines drawn by their groups on a white page of page units as pixels.
struct LinePage
{
    CQDXTestPage page;
    // Declared before the canvas because members are initialised in this order and the canvas is
    // created from this device context.
    HDC screen = CreateCompatibleDC(nullptr);
    std::unique_ptr<CQDXDibSection> canvas = std::make_unique<CQDXDibSection>(screen);
    std::vector<CQDXShapeGroup*> groups;

    LinePage()
    {
        canvas->QDXCreateDibSection(200, 120);
        canvas->QDXFill(255, 255, 255, 255);
    }
    // The canvas goes first, while the device context it was made from still exists.
    ~LinePage()
    {
        canvas.reset();
        DeleteDC(screen);
    }
    // Files a solid fill (kind 1) on the page and returns its id; the rest of the block stays
    // zero.
    DWORD Fill(COLORREF aColor)
    {
        auto* fill = new CQDXFillFormat();
        QDXFillFormatBlock block{};
        block.kind = 1;
        block.color[0] = GetRValue(aColor), block.color[1] = GetGValue(aColor), block.color[2] = GetBValue(aColor);
        fill->SetData(block);
        return page.Add(fill);
    }
    // aWidth goes into the block as it is, without the factor of 20 that QDXMakeLineFormat applies
    // to a weight in points.
    DWORD Line(COLORREF aColor, WORD aWidth)
    {
        auto* line = new CQDXStrokeLineFormat();
        QDXLineFormatBlock block{};
        block.kind = 1, block.width = aWidth, block.value2 = 1;
        block.color[0] = GetRValue(aColor), block.color[1] = GetGValue(aColor), block.color[2] = GetBValue(aColor);
        line->SetData(block);
        return page.Add(line);
    }
    // Packs points as pairs of 32-bit integers, 8 bytes each, whatever the size of the members of
    // POINT. The buffer comes from QDXAlloc and is handed on to the shape; nothing here frees it.
    static BYTE* Points(const std::vector<POINT>& aPoints)
    {
        auto* bytes = static_cast<BYTE*>(QDXAlloc(DWORD(aPoints.size() * 8)));
        for (size_t i = 0; i < aPoints.size(); ++i) {
            const int32_t p[2] = {int32_t(aPoints[i].x), int32_t(aPoints[i].y)};
            std::memcpy(bytes + i * 8, p, 8);
        }
        return bytes;
    }
    // Needs one type byte per node, and the lengths passed on are in bytes: 4 nodes give 32 and 4.
    // The line format is set after the shape has joined its group, then the bounds are reset, and
    // the group is placed last.
    CQDXShapeAutoFreeform* Freeform(const std::vector<POINT>& aNodes, const std::vector<BYTE>& aTypes, int aX, int aY,
                                    int aW, int aH, DWORD aFill, DWORD aLine, BYTE aFlags = 0)
    {
        auto* shape = new CQDXShapeAutoFreeform();
        shape->SetPathCount(QDXPathCountBlock{202, 0, WORD(aNodes.size())});
        auto* types = static_cast<BYTE*>(QDXAlloc(DWORD(aTypes.size())));
        std::memcpy(types, aTypes.data(), aTypes.size());
        shape->SetPathData(Points(aNodes), DWORD(aNodes.size() * 8), types, DWORD(aTypes.size()));
        shape->SetShapeFlags(aFlags);
        shape->SetFillFormatId(aFill);
        groups.push_back(page.Group(shape, aX, aY, aW, aH));
        shape->SetLineFormatId(aLine);
        shape->ResetBounds();
        CQDXTestPage::Place(groups.back());
        return shape;
    }
    // Unlike a freeform, a polyline takes its points through the adjust values, has no type bytes
    // and gets no fill format.
    CQDXShapeAutoPolyline* Polyline(const std::vector<POINT>& aPoints, int aX, int aY, int aW, int aH, DWORD aLine)
    {
        auto* shape = new CQDXShapeAutoPolyline();
        shape->SetPathCount(QDXPathCountBlock{201, 0, WORD(aPoints.size())});
        shape->SetAdjustValues(Points(aPoints), DWORD(aPoints.size() * 8));
        groups.push_back(page.Group(shape, aX, aY, aW, aH));
        shape->SetLineFormatId(aLine);
        shape->ResetBounds();
        CQDXTestPage::Place(groups.back());
        return shape;
    }
    // Groups are drawn in the order they were added, so a later one covers an earlier one where
    // they overlap.
    void Draw()
    {
        HDC dc = canvas->GetDC();
        for (CQDXShapeGroup* group : groups)
            group->Draw(&dc);
    }
    // Returns 0xRRGGBB, so RGB(200, 40, 40) reads 0xC82828. The 200 is the canvas width, and
    // coordinates are not checked: x must stay below 200 and y below 120.
    DWORD At(int aX, int aY) const { return canvas->GetBits()[aY * 200 + aX] & 0xFFFFFFu; }
};

// A closed freeform of four nodes, plain and flipped horizontally in a box at left 10, width 100: a node at x 30
// lands at 2 * 10 + 100 - 30 = 90 on the page, 80 in the box.
TEST(QDXFreeformRenderTest, AFlippedFreeformMirrorsItsNodesInItsBox)
{
    const std::vector<POINT> nodes = {{30, 20}, {50, 20}, {50, 60}, {30, 60}};
    const std::vector<BYTE> types = {0, 0, 0, 0 | 0x08};
    for (bool flipped : {false, true}) {
        LinePage s;
        s.Freeform(nodes, types, 10, 10, 100, 80, s.Fill(RGB(200, 40, 40)), kQDXNoId, flipped ? kQDXShapeFlipH : 0);
        s.Draw();
        // The plain shape spans x 30 to 50 and the mirrored one 70 to 90, so each probe lies
        // inside one and outside the other. The third lies below both, which end at y 60.
        EXPECT_EQ(s.At(40, 40), flipped ? 0xFFFFFFu : 0xC82828u) << flipped;
        EXPECT_EQ(s.At(80, 40), flipped ? 0xC82828u : 0xFFFFFFu) << flipped;
        EXPECT_EQ(s.At(75, 70), 0xFFFFFFu) << flipped;
    }
}

// A subpath ended by node 16 carries its paint in the node: f = y / 20, s = x / 20; f = 0 strokes only. The
// next subpath opens with a move (type 3): a later node of type 0 is a line.
TEST(QDXFreeformRenderTest, SubpathEndsCarryTheirPaint)
{
    LinePage s;
    const std::vector<POINT> nodes = {{20, 20}, {60, 20},  {60, 60},  {20, 60}, {20, 0},
                                      {80, 20}, {120, 20}, {120, 60}, {80, 60}, {20, 60}};
    // The nodes of type 16 are not corners: (20, 0) gives f = 0, s = 1 for the first square and
    // (20, 60) gives f = 3, s = 1 for the second. The 0x08 on the node before each closes the
    // square.
    const std::vector<BYTE> types = {0, 0, 0, 0 | 0x08, 16, 3, 0, 0, 0 | 0x08, 16};
    s.Freeform(nodes, types, 10, 10, 130, 70, s.Fill(RGB(40, 160, 80)), s.Line(RGB(0, 0, 0), 4));
    s.Draw();
    EXPECT_EQ(s.At(40, 40), 0xFFFFFFu) << "f = 0: outline only";
    EXPECT_EQ(s.At(20, 40), 0u) << "its outline";
    EXPECT_EQ(s.At(100, 40), 0x28A050u) << "f = 3, shade 100: filled as it is";
    EXPECT_EQ(s.At(80, 40), 0u);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-freeform-paint.png", s.canvas->GetDC()));
}

// A polyline's line shows once its group's canvas is blended; one point draws nothing.
TEST(QDXFreeformRenderTest, PolylinesShowTheirLineAndNeedTwoPoints)
{
    LinePage s;
    s.Polyline({{20, 30}, {120, 30}, {120, 90}}, 20, 30, 100, 60, s.Line(RGB(0, 0, 200), 40));
    s.Polyline({{160, 30}}, 160, 30, 20, 20, s.Line(RGB(0, 0, 200), 40));
    s.Draw();
    EXPECT_EQ(s.At(70, 30), 0x0000C8u);
    EXPECT_EQ(s.At(120, 60), 0x0000C8u);
    // (70, 60) is the midpoint between the last point and the first, so white here also shows that
    // the line is not closed back to its start.
    EXPECT_EQ(s.At(70, 60), 0xFFFFFFu) << "a polyline is not filled";
    // Scans the single point's 20 x 20 box with a margin of 10 pixels on each side, so a dot from
    // the wide pen would be caught as well.
    for (int y = 20; y < 60; ++y)
        for (int x = 150; x < 190; ++x)
            ASSERT_EQ(s.At(x, y), 0xFFFFFFu) << x << "," << y;
}

} // namespace
