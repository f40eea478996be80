/*
 * Draws annotation records into small in-memory bitmaps and checks what lands there. The outlines
 * of the mark types are compared together with a golden image, while colour, pen and raster rules
 * are read back from single pixels. Two helpers fill a zeroed data block, hand it to a new mark
 * and return the mark. The canvas passes its device context to the record's own Draw, so each
 * check sees what the real drawing code produced. The pointer test also computes bounds before it
 * draws, since its pixel range is taken from them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "records/QDXAnnotPointList.h"
#include "records/QDXAnnotText.h"
#include "records/QDXAnnotTwoPoint.h"

namespace {
// A memory canvas of one colour that the records draw on.
class CQDXCanvas
{
public:
    // The bitmap is made directly at 32 bits per pixel. A new memory DC holds a one-pixel
    // monochrome bitmap, so a bitmap compatible with it would lose the colours the tests read
    // back.
    CQDXCanvas(int aWidth, int aHeight, COLORREF aColor)
        : m_dc(CreateCompatibleDC(nullptr)), m_bitmap(CreateBitmap(aWidth, aHeight, 1, 32, nullptr))
    {
        // The DC's first bitmap is kept because the destructor has to select it back in.
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(aColor);
        // FillRect leaves out the right and bottom edges, so a rectangle up to width and height
        // covers exactly the whole bitmap.
        RECT all{0, 0, aWidth, aHeight};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~CQDXCanvas()
    {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    void Draw(CQDXObject& aRecord) { aRecord.Draw(&m_dc); }
    COLORREF At(int aX, int aY) const { return GetPixel(m_dc, aX, aY); }
    HDC Dc() const { return m_dc; }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

template <typename Mark>
std::unique_ptr<Mark> TwoPoint(BYTE aArrows, int aX1, int aY1, int aX2, int aY2, int aWidth, COLORREF aColor)
{
    tagQDXAnnotTwoPoint data{};
    data.arrows = aArrows;
    data.x1 = aX1, data.y1 = aY1, data.x2 = aX2, data.y2 = aY2;
    data.width = int16_t(aWidth);
    data.red = GetRValue(aColor), data.green = GetGValue(aColor), data.blue = GetBValue(aColor);
    auto mark = std::make_unique<Mark>();
    mark->SetData(&data);
    return mark;
}

template <typename Mark>
std::unique_ptr<Mark> Stroke(std::vector<QDXPoint> aPoints, int aWidth, COLORREF aColor, BYTE aFlag = 0)
{
    tagQDXAnnotPointList data{};
    data.flag = aFlag;
    data.width = int16_t(aWidth);
    data.red = GetRValue(aColor), data.green = GetGValue(aColor), data.blue = GetBValue(aColor);
    // The count in the block and the point array below both come from aPoints, so they agree.
    data.count = DWORD(aPoints.size());
    auto mark = std::make_unique<Mark>();
    mark->SetData(&data);
    CQDXPointArray points;
    for (const QDXPoint& p : aPoints)
        points.Add(p.x, p.y, false);
    mark->SetPoints(points);
    return mark;
}
} // namespace

TEST(QDXDrawTest, AnnotationMarksDrawTheirOutlines)
{
    CQDXCanvas canvas(160, 100, RGB(255, 255, 255));
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200), green = RGB(0, 140, 0);
    canvas.Draw(*TwoPoint<CQDXAnnotLine>(2, 10, 10, 70, 10, 1, red));
    canvas.Draw(*TwoPoint<CQDXAnnotLine>(1, 10, 25, 70, 40, 2, blue));
    canvas.Draw(*TwoPoint<CQDXAnnotRect>(0, 85, 10, 150, 40, 1, green));
    canvas.Draw(*TwoPoint<CQDXAnnotEllipse>(0, 90, 14, 145, 36, 2, red));
    canvas.Draw(*TwoPoint<CQDXAnnotCheckMark>(0, 10, 55, 40, 90, 3, green));
    canvas.Draw(*TwoPoint<CQDXAnnotXCheckMark>(0, 50, 55, 75, 90, 1, blue));
    canvas.Draw(*Stroke<CQDXAnnotFreeHand>({{85, 60}, {100, 80}, {115, 58}, {120, 90}}, 1, red));
    canvas.Draw(*Stroke<CQDXAnnotPolygon>({{125, 60}, {155, 60}, {140, 92}}, 1, blue));
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/annotations.png", canvas.Dc()));
}

TEST(QDXDrawTest, MarksTakeTheirColourPenAndRasterRules)
{
    CQDXCanvas canvas(40, 40, RGB(0, 255, 255));
    // Selected marks draw in the selection colour.
    auto rect = TwoPoint<CQDXAnnotRect>(0, 2, 2, 20, 20, 1, RGB(255, 0, 0));
    rect->SetSelected(1);
    canvas.Draw(*rect);
    // The mark's own colour is red, so yellow on the left edge, x = 2, can only be the selection
    // colour.
    EXPECT_EQ(canvas.At(2, 10), RGB(255, 255, 0));
    EXPECT_EQ(canvas.At(10, 10), RGB(0, 255, 255)) << "the null brush leaves the inside";
    // A transparent highlighter masks what lies under it; an opaque one covers it; both with the stroke width.
    CQDXCanvas under(40, 40, RGB(0, 255, 255));
    under.Draw(*Stroke<CQDXAnnotHilight>({{0, 10}, {39, 10}}, 1, RGB(255, 255, 0), 0));
    under.Draw(*Stroke<CQDXAnnotHilight>({{0, 30}, {39, 30}}, 1, RGB(255, 255, 0), 1));
    // Masking ANDs the channels: cyan (0, 255, 255) with yellow (255, 255, 0) leaves (0, 255, 0).
    EXPECT_EQ(under.At(20, 10), RGB(0, 255, 0));
    // Two rows below the centre line is still covered although the record asks for width 1, so the
    // highlighter does not use that width as its pixel width.
    EXPECT_EQ(under.At(20, 12), RGB(0, 255, 0));
    EXPECT_EQ(under.At(20, 30), RGB(255, 255, 0));
    EXPECT_EQ(under.At(20, 20), RGB(0, 255, 255));
    // A line of coinciding ends draws no head; fewer than two points draw nothing.
    CQDXCanvas still(20, 20, RGB(255, 255, 255));
    still.Draw(*TwoPoint<CQDXAnnotLine>(2, 10, 10, 10, 10, 0, RGB(0, 0, 0)));
    still.Draw(*Stroke<CQDXAnnotFreeHand>({{3, 3}}, 5, RGB(0, 0, 0)));
    int dark = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            dark += still.At(x, y) != RGB(255, 255, 255);
    }
    // One pixel is allowed because a line of no length may or may not set its single point.
    EXPECT_LE(dark, 1);
}

TEST(QDXDrawTest, APointerIsAnArrowBoxWideEnoughForItsLabel)
{
    tagQDXAnnotPointer data{};
    data.red = 200;
    data.x = 10, data.y = 20;
    CQDXPointer bare;
    bare.SetData(&data);
    bare.ComputeBounds();
    // The bare arrow is 36 x 25 from its position (10, 20); GetRect below gives the same box grown
    // by one on each side.
    EXPECT_EQ(bare.GetBounds(), (QDXRect{10, 20, 46, 45}));
    QDXRect r{};
    bare.GetRect(&r);
    EXPECT_EQ(r, (QDXRect{9, 19, 47, 46}));
    CQDXCanvas canvas(120, 60, RGB(255, 255, 255));
    bare.SetSelected(1); // a pointer keeps its own colour
    canvas.Draw(bare);
    // x = 45 is the last column inside the bounds, whose right edge is 46.
    EXPECT_EQ(canvas.At(10 + 35, 20 + 12), RGB(200, 0, 0)) << "the tip";
    EXPECT_EQ(canvas.At(10 + 5, 20 + 12), RGB(200, 0, 0)) << "the filled shaft";
    EXPECT_EQ(canvas.At(10 + 5, 20 + 2), RGB(255, 255, 255)) << "above the shaft";

    CQDXPointer labelled;
    labelled.SetData(&data);
    // Four 16-bit units without a terminator, so the length is passed along with the buffer.
    auto* label = static_cast<char16_t*>(QDXAlloc(2 * 4));
    std::copy_n(u"Anna", 4, label);
    labelled.SetText(label, 4);
    labelled.ComputeBounds();
    const QDXRect& b = labelled.GetBounds();
    EXPECT_GT(b.right - b.left, 40) << "the label's width and 40";
    EXPECT_GE(b.bottom - b.top, 25);
    CQDXCanvas text(120, 60, RGB(255, 255, 255));
    // Black text differs from the arrow's (200, 0, 0), so it can be counted, and the transparent
    // mode keeps a background box from painting over the arrow.
    SetTextColor(text.Dc(), RGB(0, 0, 0));
    SetBkMode(text.Dc(), TRANSPARENT);
    text.Draw(labelled);
    int black = 0;
    for (int y = b.top; y < b.bottom; ++y) {
        // Only the middle of the box is counted. With a width of at least 41, leaving out 13
        // columns on the left and 14 on the right still leaves 14 or more.
        for (int x = b.left + 13; x < b.right - 14; ++x)
            black += text.At(x, y) == RGB(0, 0, 0);
    }
    EXPECT_GT(black, 10) << "the label is drawn over the arrow";
}
