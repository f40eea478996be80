#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "QDXTestPage.h"
#include "records/QDXFormats.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXShapeKinds.h"
#include "render/QDXDibSection.h"
#include "shapes/GeometryTable.h"
#include "shapes/ShapeShadow.h"
#include "util/QDXUtil.h"

namespace {

// A shape box of (100, 99.5) to (200, 150.5) with a pen of 1: the shadow box runs from (99, 99) to (201, 151).
TEST(QDXShapeShadowTest, TheShadowBoxIsTheTurnedShapeBoxWidenedByHalfThePen)
{
    const QDXShadowBox box = QDXShadowBoxOf(0, 100, 100, 200, 150, 1);
    EXPECT_EQ(box.minX, 99);
    EXPECT_EQ(box.maxX, 201);
    EXPECT_EQ(box.minY, 99);
    EXPECT_EQ(box.maxY, 151);
    EXPECT_EQ(box.height, 52);
    EXPECT_EQ(box.centreX, 150);
    // A quarter turn stands the box on its side about its centre.
    const QDXShadowBox turned = QDXShadowBoxOf(1.5707963f, 100, 100, 200, 150, 1);
    EXPECT_NEAR(turned.minX, 124, 1);
    EXPECT_NEAR(turned.maxX, 176, 1);
    EXPECT_EQ(QDXShadowPenWidth(0), 1);
    EXPECT_EQ(QDXShadowPenWidth(19), 1);
    EXPECT_EQ(QDXShadowPenWidth(60), 3);
}

// Every type's rule on one point, offsets (10.6, 5.4): plain offsets keep their fractions, leaning ones truncate
// them first; type 20 mirrors about the box's bottom and sits a pen width lower.
TEST(QDXShapeShadowTest, EachTypeMovesAPointByItsRule)
{
    const QDXShadowBox box = QDXShadowBoxOf(0, 100, 100, 200, 150, 1);
    const struct
    {
        int type;
        POINT expected;
    } cases[] = {
        {1, {130, 135}},  {6, {130, 135}},  {17, {130, 135}}, {18, {130, 135}}, {2, {109, 124}},
        {5, {109, 124}},  {3, {112, 145}},  {4, {148, 145}},  {7, {112, 167}},  {8, {148, 167}},
        {9, {125, 127}},  {10, {110, 130}}, {11, {121, 148}}, {12, {150, 148}}, {13, {125, 132}},
        {14, {125, 132}}, {15, {121, 163}}, {16, {150, 163}}, {19, {136, 148}}, {20, {130, 178}},
    };
    for (const auto& c : cases) {
        const POINT p = QDXShadowPoint(c.type, POINT{120, 130}, 10.6f, 5.4f, box, 1);
        EXPECT_EQ(p.x, c.expected.x) << c.type;
        EXPECT_EQ(p.y, c.expected.y) << c.type;
    }
    // Type 20: one pixel below the mirror of the shape plus the offset.
    const POINT bottom = QDXShadowPoint(20, POINT{150, 151}, 0, 4, box, 1);
    EXPECT_EQ(bottom.y, 151 + 4 + 1);
}

// Shapes with shadows drawn by their groups on a white page.
struct ShadowPage
{
    CQDXTestPage page;
    HDC screen = CreateCompatibleDC(nullptr);
    std::unique_ptr<CQDXDibSection> canvas = std::make_unique<CQDXDibSection>(screen);
    int width;

    ShadowPage(int aWidth, int aHeight) : width(aWidth)
    {
        canvas->QDXCreateDibSection(aWidth, aHeight);
        canvas->QDXFill(255, 255, 255, 255);
    }
    ~ShadowPage()
    {
        canvas.reset();
        DeleteDC(screen);
    }
    DWORD Fill(COLORREF aColor)
    {
        auto* fill = new CQDXFillFormat();
        QDXFillFormatBlock block{};
        block.kind = 1;
        block.color[0] = GetRValue(aColor), block.color[1] = GetGValue(aColor), block.color[2] = GetBValue(aColor);
        fill->SetData(block);
        return page.Add(fill);
    }
    DWORD Line(COLORREF aColor, WORD aWidth)
    {
        auto* line = new CQDXStrokeLineFormat();
        QDXLineFormatBlock block{};
        block.kind = 1, block.width = aWidth, block.value2 = 1;
        block.color[0] = GetRValue(aColor), block.color[1] = GetGValue(aColor), block.color[2] = GetBValue(aColor);
        line->SetData(block);
        return page.Add(line);
    }
    CQDXShape* Shape(BYTE aType, int aX, int aY, int aW, int aH, COLORREF aFill, BYTE aShadowType, int16_t aDx,
                     int16_t aDy, COLORREF aShadowColour, DWORD aLine = kQDXNoId)
    {
        int adjusts[8] = {};
        const int count = QDXAutoShapeDefaultAdjusts(aType, adjusts, 8);
        CQDXShapeAutoBoxedShape* shape = nullptr;
        if (count > 0) {
            auto* adjusted = new CQDXShapeAutoShape();
            auto* bytes = static_cast<BYTE*>(QDXAlloc(DWORD(count * 4)));
            std::memcpy(bytes, adjusts, size_t(count) * 4);
            adjusted->SetAdjustValues(bytes, DWORD(count * 4));
            shape = adjusted;
        } else {
            shape = new CQDXShapeAutoBoxedShape();
        }
        const BYTE pair[2] = {aType, BYTE(count)};
        shape->SetAutoShapeType(pair);
        shape->SetFillFormatId(Fill(aFill));
        CQDXShapeGroup* group = page.Group(shape, aX, aY, aW, aH);
        shape->SetLineFormatId(aLine);
        auto* shadow = new CQDXShadowFormat();
        QDXShadowFormatBlock b{};
        b.type = aShadowType, b.offsetX = aDx, b.offsetY = aDy;
        b.color[0] = GetRValue(aShadowColour), b.color[1] = GetGValue(aShadowColour),
        b.color[2] = GetBValue(aShadowColour);
        shadow->SetData(b);
        shape->SetShadowFormatId(page.Add(shadow));
        shape->SetShapeFlags(BYTE(shape->GetShapeFlags() | kQDXShapeHasShadow));
        // The group's cache takes in the shadow.
        shape->ResetBounds();
        CQDXTestPage::Place(group);
        groups.push_back(group);
        return shape;
    }
    void Draw()
    {
        HDC dc = canvas->GetDC();
        for (CQDXShapeGroup* group : groups)
            group->Draw(&dc);
    }
    DWORD At(int aX, int aY) const { return canvas->GetBits()[aY * width + aX] & 0xFFFFFFu; }

    std::vector<CQDXShapeGroup*> groups;
};

// The shadow lies under the shape at its offset; the embossed types draw the lightened shadow at the full offset
// and the shadow colour at half of it; an extra-property record leaves the shadow out.
TEST(QDXShapeShadowTest, ShadowsPaintUnderTheShapeAtTheirOffsets)
{
    ShadowPage s(300, 120);
    s.Shape(1, 20, 20, 60, 40, RGB(40, 80, 200), 1, 8, 6, RGB(90, 90, 90));
    s.Shape(1, 120, 20, 60, 40, RGB(40, 80, 200), 13, 8, 6, RGB(100, 50, 0));
    CQDXShape* plain = s.Shape(1, 220, 20, 60, 40, RGB(40, 80, 200), 1, 8, 6, RGB(90, 90, 90));
    plain->SetPptxPropertyEx(s.page.Add(new CQDXPptxPropertyEx()));
    s.Draw();
    EXPECT_EQ(s.At(50, 40), 0x2850C8u) << "the shape over its shadow";
    EXPECT_EQ(s.At(84, 63), 0x5A5A5Au) << "the shadow past the shape's corner";
    EXPECT_EQ(s.At(84, 23), 0xFFFFFFu) << "nothing above the offset";
    EXPECT_EQ(s.At(186, 50), 0xE0D6CCu) << "lightened 80 % at the full offset";
    EXPECT_EQ(s.At(182, 50), 0x643200u) << "the shadow colour at half the offset";
    EXPECT_EQ(s.At(284, 63), 0xFFFFFFu) << "an extra-property record draws no preset shadow";
}

// Every subpath of a shape moves by the same offset: the can's top ellipse shadow keeps its place under the body's.
TEST(QDXShapeShadowTest, AllSubpathsShareOneOffset)
{
    ShadowPage s(120, 140);
    s.Shape(13, 20, 20, 60, 90, RGB(220, 120, 40), 1, 12, 10, RGB(0, 0, 0), s.Line(RGB(0, 0, 0), 2));
    s.Draw();
    // The body's shadow to the right of the can, at the height of the body's middle.
    EXPECT_EQ(s.At(88, 70), 0u);
    // Nothing left of the shape: the second subpath moved the same way.
    EXPECT_EQ(s.At(18, 70), 0xFFFFFFu);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-shape-shadow-can.png", s.canvas->GetDC()));
}

// The twenty types on one page, each a rectangle with its shadow.
TEST(QDXShapeShadowTest, ContactSheetGolden)
{
    ShadowPage s(500, 400);
    for (int type = 1; type <= 20; ++type) {
        const int col = (type - 1) % 5, row = (type - 1) / 5;
        s.Shape(type % 2 == 0   ? 4
                : type % 3 == 0 ? 13
                                : 1,
                30 + col * 95, 20 + row * 95, 45, 35, RGB(60, 110, 200), BYTE(type), 6, 5, RGB(80, 80, 80),
                s.Line(RGB(20, 20, 40), 2));
    }
    s.Draw();
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-shape-shadows.png", s.canvas->GetDC()));
}

} // namespace
