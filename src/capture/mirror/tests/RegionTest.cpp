#include <gtest/gtest.h>

#include "MirrorTestRects.h"

#include <cstdint>
#include <vector>

#include "Region.h"

namespace {

std::vector<RECT> Rects(const CRegion& aRegion, BOOL aLeftToRight = TRUE, BOOL aTopDown = TRUE)
{
    std::vector<RECT> list;
    aRegion.GetRects(list, aLeftToRight, aTopDown);
    return list;
}

void ExpectRects(const std::vector<RECT>& aGot, const std::vector<RECT>& aWant)
{
    ASSERT_EQ(aGot.size(), aWant.size());
    for (size_t i = 0; i < aWant.size(); ++i) {
        EXPECT_TRUE(SameRect(aGot[i], aWant[i])) << "rect " << i << ": " << aGot[i].left << "," << aGot[i].top << ","
                                                 << aGot[i].right << "," << aGot[i].bottom;
    }
}

} // namespace

TEST(CRegionTest, EmptyRectanglesLeaveARegionUnchanged)
{
    const RECT cases[] = {{10, 10, 10, 50}, {10, 10, 50, 10}, {50, 10, 10, 20}, {0, 0, 0, 0}};
    for (const RECT& r : cases) {
        CRegion region(RECT{0, 0, 5, 5});
        region.AddRect(r);
        EXPECT_EQ(region.GetRectCount(), 1);
        EXPECT_TRUE(SameRect(region.GetBoundingRect(), RECT{0, 0, 5, 5}));
        EXPECT_TRUE(CRegion(r).IsEmpty());
    }
}

TEST(CRegionTest, OverlappingRectanglesListInBandsInEveryOrder)
{
    // Two overlapping squares: bands (0..10: one box), (10..20: one merged box), (20..30: one box); and a band
    // with two boxes to see the order inside a band.
    CRegion region(RECT{0, 0, 20, 20});
    region.AddRect(RECT{10, 10, 30, 30});
    ExpectRects(Rects(region), {{0, 0, 20, 10}, {0, 10, 30, 20}, {10, 20, 30, 30}});

    CRegion two(RECT{0, 0, 10, 10});
    two.AddRect(RECT{20, 0, 30, 10});
    two.AddRect(RECT{0, 20, 5, 30});
    two.AddRect(RECT{8, 20, 9, 30});
    struct Case
    {
        BOOL m_LeftToRight;
        BOOL m_TopDown;
        std::vector<RECT> m_Want;
    };
    const Case cases[] = {
        {TRUE, TRUE, {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 5, 30}, {8, 20, 9, 30}}},
        {FALSE, FALSE, {{8, 20, 9, 30}, {0, 20, 5, 30}, {20, 0, 30, 10}, {0, 0, 10, 10}}},
        {TRUE, FALSE, {{0, 20, 5, 30}, {8, 20, 9, 30}, {0, 0, 10, 10}, {20, 0, 30, 10}}},
        {FALSE, TRUE, {{20, 0, 30, 10}, {0, 0, 10, 10}, {8, 20, 9, 30}, {0, 20, 5, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.m_LeftToRight << c.m_TopDown);
        ExpectRects(Rects(two, c.m_LeftToRight, c.m_TopDown), c.m_Want);
    }
}

TEST(CRegionTest, AnEmptyRegionListsNothing)
{
    CRegion region;
    std::vector<RECT> list{{1, 2, 3, 4}};
    EXPECT_FALSE(region.GetRects(list, TRUE, TRUE));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(region.IsEmpty());
}

TEST(CRegionTest, ClearedRegionReportsNoBoundingBox)
{
    CRegion region(RECT{10, 10, 150, 80});
    region.Clear();
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region.GetRectCount(), 0);
    EXPECT_TRUE(SameRect(region.GetBoundingRect(), RECT{0, 0, 0, 0}));
    // A rectangle added after the clear is the whole region.
    region.AddRect(RECT{200, 200, 210, 220});
    EXPECT_TRUE(SameRect(region.GetBoundingRect(), RECT{200, 200, 210, 220}));
}

TEST(CRegionTest, RectanglesBeyondSixteenBitsAreClampedNotWrapped)
{
    CRegion region(RECT{30000, 0, 35000, 10});
    EXPECT_TRUE(SameRect(region.GetBoundingRect(), RECT{30000, 0, 32767, 10}));
    CRegion below(RECT{-40000, -40000, -30000, 5});
    EXPECT_TRUE(SameRect(below.GetBoundingRect(), RECT{-32768, -32768, -30000, 5}));
    // Wholly beyond: nothing.
    EXPECT_TRUE(CRegion(RECT{40000, 0, 50000, 10}).IsEmpty());
}

TEST(CRegionTest, SetOperationsAndCopiesAreIndependent)
{
    const CRegion a(RECT{0, 0, 100, 100});
    const CRegion b(RECT{50, 50, 150, 150});
    EXPECT_TRUE(SameRect(a.Intersect(b).GetBoundingRect(), RECT{50, 50, 100, 100}));
    EXPECT_TRUE(SameRect(a.Union(b).GetBoundingRect(), RECT{0, 0, 150, 150}));
    ExpectRects(Rects(a.Subtract(b)), {{0, 0, 100, 50}, {0, 50, 50, 100}});

    CRegion copy(a);
    copy.Translate(10, -5);
    EXPECT_TRUE(SameRect(copy.GetBoundingRect(), RECT{10, -5, 110, 95}));
    EXPECT_TRUE(SameRect(a.GetBoundingRect(), RECT{0, 0, 100, 100}));
    CRegion assigned;
    assigned = b;
    assigned.SubtractWith(a);
    EXPECT_EQ(b.GetRectCount(), 1);
    EXPECT_EQ(assigned.GetRectCount(), 2);
    assigned.Reset(RECT{1, 1, 2, 2});
    ExpectRects(Rects(assigned), {{1, 1, 2, 2}});
}

TEST(CRegionTest, SetRectsGivesWhatUnitingOneAtATimeGives)
{
    // Each list against the same rectangles united one by one: the same bands, merged and coalesced alike.
    const std::vector<std::vector<RECT>> lists = {
        {},
        {{5, 5, 5, 9}, {0, 0, 0, 0}},
        // A region's own order: two bands of two, touching spans merged, identical bands one under the other.
        {{0, 0, 10, 5}, {20, 0, 30, 5}, {0, 5, 10, 9}, {20, 5, 30, 9}, {0, 9, 4, 12}, {4, 9, 8, 12}},
        // Bands apart, and a band of the same spans after a gap (not coalesced).
        {{0, 0, 10, 5}, {0, 7, 10, 9}, {3, 9, 6, 10}},
        // Out of order: overlapping, bottom-up, a band's rectangles right to left.
        {{0, 0, 20, 20}, {10, 10, 30, 30}},
        {{0, 20, 5, 30}, {0, 0, 10, 10}},
        {{20, 0, 30, 10}, {0, 0, 10, 10}},
        // Clamping makes two bands one, overlapping.
        {{0, 40000, 10, 50000}, {5, 60000, 20, 70000}},
    };
    for (const std::vector<RECT>& list : lists) {
        SCOPED_TRACE(testing::Message() << list.size() << " rectangles, first top "
                                        << (list.empty() ? 0 : list[0].top));
        CRegion one;
        for (const RECT& r : list)
            one.AddRect(r);
        CRegion set(RECT{100, 100, 200, 200});
        set.SetRects(list.data(), list.size());
        ExpectRects(Rects(set), Rects(one));
        EXPECT_TRUE(SameRect(set.GetBoundingRect(), one.GetBoundingRect()));
        EXPECT_TRUE(set.Subtract(one).IsEmpty() && one.Subtract(set).IsEmpty());
    }
    // The rectangles of regions made of random ones: one pass gives the same region back.
    uint32_t seed = 11;
    auto next = [&seed](int aRange) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(aRange));
    };
    for (int round = 0; round < 20; ++round) {
        CRegion made;
        for (int i = 0; i < 30; ++i) {
            const int x = next(200), y = next(200);
            made.AddRect(RECT{x, y, x + 1 + next(40), y + 1 + next(40)});
        }
        const std::vector<RECT> own = Rects(made);
        CRegion set;
        set.SetRects(own.data(), own.size());
        ExpectRects(Rects(set), own);
    }
}

TEST(CRegionTest, AddingARectangleGivesWhatUnitingItsRegionGives)
{
    // Adding works on the region's bands in place; uniting the rectangle's own region goes through X's union of
    // whole regions. Both must leave the same boxes in the same order, and the same bounding box.
    auto expectSameAdd = [](const CRegion& aStart, const RECT& aRect) {
        CRegion added(aStart);
        added.AddRect(aRect);
        CRegion united(aStart);
        united.UnionWith(CRegion(aRect));
        ExpectRects(Rects(added), Rects(united));
        EXPECT_TRUE(SameRect(added.GetBoundingRect(), united.GetBoundingRect()));
    };
    // Each case: a region made of its rectangles (one at a time), then one more.
    struct Case
    {
        const char* m_Name;
        std::vector<RECT> m_Start;
        RECT m_Add;
    };
    const std::vector<Case> cases = {
        {"into nothing", {}, {3, 4, 9, 12}},
        {"below, touching, the same span", {{0, 0, 10, 5}}, {0, 5, 10, 9}},
        {"below, touching, another span", {{0, 0, 10, 5}}, {0, 5, 11, 9}},
        {"below, touching a band of two", {{0, 0, 4, 5}, {6, 0, 10, 5}}, {0, 5, 4, 9}},
        {"below, apart", {{0, 0, 10, 5}}, {0, 6, 10, 9}},
        {"right of the last band, touching", {{0, 0, 10, 5}}, {10, 0, 20, 5}},
        {"right of the last band, apart", {{0, 0, 10, 5}, {0, 20, 3, 30}}, {5, 20, 8, 30}},
        // The last band grown to the spans of the band above it: the two merge.
        {"right of the last band, then equal to the one above",
         {{0, 0, 4, 5}, {6, 0, 9, 5}, {0, 5, 4, 9}},
         {6, 5, 9, 9}},
        {"inside a span", {{0, 0, 10, 10}}, {2, 2, 8, 8}},
        {"covering everything", {{0, 0, 4, 4}, {6, 6, 9, 9}}, {-5, -5, 20, 20}},
        {"above everything, touching", {{0, 5, 10, 9}}, {0, 0, 10, 5}},
        {"in the gap between bands, merging all three", {{0, 0, 10, 5}, {0, 8, 10, 12}}, {0, 5, 10, 8}},
        {"filling a gap between spans of several bands",
         {{0, 0, 4, 3}, {6, 0, 9, 3}, {0, 3, 4, 6}, {7, 3, 9, 6}},
         {4, 0, 7, 6}},
        {"cutting one tall band into three", {{0, 0, 10, 30}}, {20, 10, 25, 20}},
        {"across bands and gaps", {{0, 0, 5, 2}, {8, 4, 12, 6}, {1, 9, 3, 11}}, {2, 1, 9, 10}},
        {"bridging two spans", {{0, 0, 3, 5}, {7, 0, 9, 5}}, {3, 0, 7, 5}},
        {"overlapping the left span's end", {{0, 0, 3, 5}, {7, 0, 9, 5}}, {2, 2, 5, 4}},
        {"at the edges of the 16-bit range",
         {{-32768, -32768, -32000, -32000}, {32000, 32000, 32767, 32767}},
         {-40000, 32500, 40000, 40000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CRegion start;
        for (const RECT& r : c.m_Start)
            start.AddRect(r);
        CRegion united;
        for (const RECT& r : c.m_Start)
            united.UnionWith(CRegion(r));
        ExpectRects(Rects(start), Rects(united));
        expectSameAdd(start, c.m_Add);
    }

    // Random rectangles on a small field (so they overlap, touch and repeat spans), with the region now and then
    // cut, moved or rebuilt from its own rectangles: each addition against the union of whole regions.
    uint32_t seed = 23;
    auto next = [&seed](int aRange) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(aRange));
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int field = round % 2 == 0 ? 24 : 300;
        CRegion region;
        CRegion united;
        for (int i = 0; i < 150 && !HasFailure(); ++i) {
            const int x = next(field), y = next(field);
            const int w = next(3) == 0 ? field : 1 + next(field / 4);
            const RECT r{x, y, x + w, y + 1 + next(field / 4)};
            expectSameAdd(region, r);
            region.AddRect(r);
            united.UnionWith(CRegion(r));
            switch (next(12)) {
            case 0: {
                const CRegion hole(RECT{next(field), next(field), next(field), next(field) + field / 2});
                region.SubtractWith(hole);
                united.SubtractWith(hole);
                break;
            }
            case 1: {
                const CRegion keep(RECT{next(field / 2), next(field / 2), field, field});
                region.IntersectWith(keep);
                united.IntersectWith(keep);
                break;
            }
            case 2:
                region.Translate(1, -2);
                united.Translate(1, -2);
                break;
            case 3: {
                const std::vector<RECT> own = Rects(region);
                region.SetRects(own.data(), own.size());
                break;
            }
            default:
                break;
            }
            ExpectRects(Rects(region), Rects(united));
        }
    }
}
