#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "util/QDXCanvasRegion.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet PixelsOf(const std::vector<QDXRegionRect>& aRects)
{
    PixelSet pixels;
    for (const QDXRegionRect& r : aRects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.insert({x, y});
    return pixels;
}

std::vector<QDXRegionRect> Boxes(const QDXRegion& aRegion, bool aHorizontal = true, bool aVertical = true)
{
    std::vector<QDXRegionRect> out;
    QDXRectListOffsetSweep(aRegion, out, aHorizontal, aVertical);
    return out;
}

} // namespace

TEST(QDXCanvasRegionTest, UnionsOfRandomRectanglesCoverExactlyTheirPixels)
{
    std::mt19937 random(77);
    for (int round = 0; round < 20; ++round) {
        QDXRegion region;
        std::vector<QDXRegionRect> rects;
        for (int i = 0; i < 12; ++i) {
            int l = int(random() % 40), t = int(random() % 40);
            QDXRegionRect r{l, t, l + int(random() % 12), t + int(random() % 12)};
            rects.push_back(r);
            region = region + QDXRegion(r.left, r.top, r.right, r.bottom);
        }
        std::vector<QDXRegionRect> boxes = Boxes(region);
        EXPECT_EQ(PixelsOf(boxes), PixelsOf(rects)) << "round " << round;
        // Banded: boxes neither overlap nor leave a band out of order.
        for (size_t i = 1; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].top > boxes[i - 1].top ||
                        (boxes[i].top == boxes[i - 1].top && boxes[i].left >= boxes[i - 1].right));
    }
}

TEST(QDXCanvasRegionTest, ValueOperationsCopyClearAndMeasure)
{
    QDXRegion empty;
    EXPECT_TRUE(empty.IsEmpty());
    std::vector<QDXRegionRect> none;
    EXPECT_FALSE(QDXRectListOffsetSweep(empty, none, true, true));
    EXPECT_TRUE(QDXRegion(5, 5, 5, 9).IsEmpty()); // no width

    QDXRegion a(0, 0, 10, 4);
    QDXRegion copy(a);
    copy.Union(QDXRegion(20, 10, 30, 12));
    EXPECT_EQ(a.GetBounds(), (QDXRegionRect{0, 0, 10, 4})) << "a copy is its own region";
    EXPECT_EQ(copy.GetBounds(), (QDXRegionRect{0, 0, 30, 12}));
    a = copy;
    EXPECT_EQ(Boxes(a), Boxes(copy));
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    a.SetRect(1, 2, 3, 4);
    EXPECT_EQ(Boxes(a), (std::vector<QDXRegionRect>{{1, 2, 3, 4}}));
}

TEST(QDXCanvasRegionTest, CoordinatesBeyondSixteenBitsAreClampedNotWrapped)
{
    QDXRegion wide(-100000, 10, 100000, 20);
    EXPECT_EQ(wide.GetBounds(), (QDXRegionRect{-32768, 10, 32767, 20}));
    // Wrapped, 70000 would be a small positive coordinate left of the start.
    QDXRegion far(40000, 0, 70000, 5);
    EXPECT_TRUE(far.IsEmpty());
}

TEST(QDXCanvasRegionTest, SweepOrdersBandsAndBoxesByItsFlags)
{
    // Two bands: y 0..2 with boxes at x 0 and x 10, y 5..6 with boxes at x 2 and x 20. Rows 0 and 1 coalesce.
    QDXRegion region;
    for (int y = 0; y < 2; ++y)
        region = region + QDXRegion(0, y, 4, y + 1) + QDXRegion(10, y, 14, y + 1);
    region = region + QDXRegion(2, 5, 3, 6) + QDXRegion(20, 5, 22, 6);
    const QDXRegionRect a{0, 0, 4, 2}, b{10, 0, 14, 2}, c{2, 5, 3, 6}, d{20, 5, 22, 6};
    const struct
    {
        bool horizontal;
        bool vertical;
        std::vector<QDXRegionRect> order;
    } cases[] = {{true, true, {a, b, c, d}},
                 {false, true, {b, a, d, c}},
                 {true, false, {c, d, a, b}},
                 {false, false, {d, c, b, a}}};
    for (const auto& c : cases)
        EXPECT_EQ(Boxes(region, c.horizontal, c.vertical), c.order) << c.horizontal << c.vertical;
    std::vector<QDXRegionRect> appended{{9, 9, 9, 9}};
    QDXRectListOffsetSweep(region, appended, true, true);
    EXPECT_EQ(appended.size(), 5u) << "the listing appends";
}

TEST(QDXCanvasRegionTest, RowsOfRunsGiveTheRegionTheirUnionsGive)
{
    std::mt19937 random(5);
    for (int round = 0; round < 10; ++round) {
        std::vector<QDXRegionRect> runs;
        QDXRegion byUnions;
        for (int y = 0; y < 30; ++y) {
            // Some rows repeat the row above, so bands coalesce.
            if (y > 0 && random() % 3 == 0 && !runs.empty() && runs.back().top == y - 1) {
                std::vector<QDXRegionRect> above;
                for (const QDXRegionRect& r : runs)
                    if (r.top == y - 1)
                        above.push_back(QDXRegionRect{r.left, y, r.right, y + 1});
                for (const QDXRegionRect& r : above) {
                    runs.push_back(r);
                    byUnions.Union(QDXRegion(r.left, r.top, r.right, r.bottom));
                }
                continue;
            }
            for (int x = int(random() % 5); x < 60; x += 2 + int(random() % 6)) {
                const int right = x + 1 + int(random() % 4);
                runs.push_back(QDXRegionRect{x, y, right, y + 1});
                byUnions.Union(QDXRegion(x, y, right, y + 1));
                x = right;
            }
        }
        QDXRegion byRows;
        byRows.SetFromRows(runs);
        EXPECT_EQ(Boxes(byRows), Boxes(byUnions)) << "round " << round;
        EXPECT_EQ(byRows.GetBounds(), byUnions.GetBounds());
    }
    QDXRegion none(1, 1, 5, 5);
    none.SetFromRows({});
    EXPECT_TRUE(none.IsEmpty());
}
