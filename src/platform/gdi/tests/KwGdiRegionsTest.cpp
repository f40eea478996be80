// Region arithmetic, region records and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "KwGdiObjects.h"
#include "KwGdiRegions.h"

namespace {

// Pixels of a region inside a small box as text rows.
std::vector<std::string> Pixels(HRGN aRegion, int aWidth, int aHeight)
{
    std::vector<std::string> rows;
    for (int y = 0; y < aHeight; ++y) {
        std::string row;
        for (int x = 0; x < aWidth; ++x)
            row += PtInRegion(aRegion, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Whether the pixel's centre is inside the polygon by the fill mode, counted edge by edge: an edge counts for
// the rows whose centre line lies in [top, bottom) where it crosses that line at or left of the centre.
bool InsideAtCentre(const std::vector<POINT>& aPolygon, int aFillMode, int aX, int aY)
{
    const double cx = aX + 0.5, cy = aY + 0.5;
    int winding = 0;
    for (size_t i = 0; i < aPolygon.size(); ++i) {
        POINT a = aPolygon[i], b = aPolygon[(i + 1) % aPolygon.size()];
        int dir = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        if (!(a.y <= cy && cy < b.y))
            continue;
        const double x = a.x + (cy - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
        if (x <= cx)
            winding += aFillMode == WINDING ? dir : 1;
    }
    return aFillMode == WINDING ? winding != 0 : (winding & 1) != 0;
}

} // namespace

TEST(KwGdiRegionsTest, PolygonRegionsHoldThePixelsWhoseCentresTheFillModeCounts)
{
    std::vector<std::vector<POINT>> polygons;
    // A comb drawn from the right: every tooth's two edges start on the top row together, right to left.
    std::vector<POINT> comb{{61, 60}};
    for (int t = 59; t >= 0; --t) {
        comb.push_back(POINT{t + 1, 0});
        comb.push_back(POINT{t, 50 - t % 7});
    }
    comb.push_back(POINT{0, 60});
    polygons.push_back(comb);
    polygons.push_back({{10, 0}, {40, 60}, {0, 20}, {60, 20}, {20, 60}}); // a star, crossing itself
    std::mt19937 random(77);
    for (int k = 0; k < 40; ++k) {
        std::vector<POINT> p(3 + random() % 40);
        for (POINT& pt : p)
            pt = POINT{static_cast<LONG>(random() % 64), static_cast<LONG>(random() % 64)};
        polygons.push_back(p);
    }
    for (size_t k = 0; k < polygons.size(); ++k)
        for (int mode : {ALTERNATE, WINDING}) {
            SCOPED_TRACE(testing::Message() << "polygon " << k << " mode " << mode);
            HRGN r = CreatePolygonRgn(polygons[k].data(), static_cast<int>(polygons[k].size()), mode);
            ASSERT_NE(r, nullptr);
            int wrong = 0;
            for (int y = -1; y < 66; ++y)
                for (int x = -1; x < 66; ++x)
                    wrong += (PtInRegion(r, x, y) != FALSE) != InsideAtCentre(polygons[k], mode, x, y);
            EXPECT_EQ(wrong, 0);
            DeleteObject(r);
        }
}

TEST(KwGdiRegionsTest, CombinationsOfTwoOverlappingRectangles)
{
    struct Case
    {
        int mode;
        int complexity;
        std::vector<std::string> pixels;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {"......", "..#...", "......"}},
        {RGN_OR, COMPLEXREGION, {"###...", "####..", "..##.."}},
        {RGN_XOR, COMPLEXREGION, {"###...", "##.#..", "..##.."}},
        {RGN_DIFF, COMPLEXREGION, {"###...", "##....", "......"}},
        {RGN_COPY, SIMPLEREGION, {"###...", "###...", "......"}},
    };
    HRGN a = CreateRectRgn(0, 0, 3, 2);
    HRGN b = CreateRectRgn(2, 1, 4, 3);
    for (const Case& c : cases) {
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.complexity) << c.mode;
        EXPECT_EQ(Pixels(out, 6, 3), c.pixels) << c.mode;
        DeleteObject(out);
    }
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(out, a, b, 99), ERROR);
    DeleteObject(out);
    DeleteObject(a);
    DeleteObject(b);
}

TEST(KwGdiRegionsTest, RegionDataRoundTripsAndDamagedRecordsAreRefused)
{
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    HRGN hole = CreateRectRgn(1, 1, 3, 3);
    CombineRgn(a, a, hole, RGN_DIFF);
    DWORD size = GetRegionData(a, 0, nullptr);
    ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT)) << "a ring is four bands' rectangles";
    std::vector<BYTE> data(size);
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    ASSERT_EQ(GetRegionData(a, size, rd), size);
    EXPECT_EQ(rd->rdh.rcBound.right, 4);
    HRGN copy = ExtCreateRegion(nullptr, size, rd);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(EqualRgn(a, copy));
    // A count larger than the rectangles the record holds.
    rd->rdh.nCount = 1000;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, rd), nullptr);
    rd->rdh.nCount = 4;
    rd->rdh.iType = 7;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, rd), nullptr);
    EXPECT_EQ(ExtCreateRegion(nullptr, 4, rd), nullptr);
    DeleteObject(a);
    DeleteObject(hole);
    DeleteObject(copy);
}

// The header's own size larger than the record: the rectangles would be read from past its end. A record of no
// rectangles is an empty region, both ways.
TEST(KwGdiRegionsTest, AHeaderLargerThanItsRecordIsRefused)
{
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + sizeof(RECT));
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh = RGNDATAHEADER{0x10000000u, RDH_RECTANGLES, 1, 0, RECT{0, 0, 0, 0}};
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd), nullptr);
    rd->rdh.dwSize = sizeof(RGNDATAHEADER);
    rd->rdh.nCount = 0;
    HRGN empty = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd);
    ASSERT_NE(empty, nullptr);
    RECT box{};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    RGNDATAHEADER header{};
    EXPECT_EQ(GetRegionData(empty, sizeof(header), reinterpret_cast<RGNDATA*>(&header)), sizeof(header));
    EXPECT_EQ(header.nCount, 0u);
    DeleteObject(empty);
}

TEST(KwGdiRegionsTest, EmptyRegionDataIsTheHeaderAloneWithoutANullCopy)
{
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    RGNDATAHEADER head{};
    ASSERT_EQ(GetRegionData(empty, sizeof(head), reinterpret_cast<RGNDATA*>(&head)), sizeof(head));
    EXPECT_EQ(head.nCount, 0u);
    DeleteObject(empty);
}

TEST(KwGdiRegionsTest, RecordsAlreadyInBandsGiveTheSameRegionAsAnyOrder)
{
    // Rows of runs as a skin gives them, and the same rectangles backwards.
    std::vector<RECT> rows{{0, 0, 2, 1}, {3, 0, 5, 1}, {5, 0, 6, 1}, {0, 1, 2, 2}, {3, 1, 6, 2}, {1, 3, 2, 4}};
    auto make = [](const std::vector<RECT>& aRects) {
        std::vector<BYTE> data(sizeof(RGNDATAHEADER) + aRects.size() * sizeof(RECT));
        RGNDATAHEADER head{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(aRects.size()), 0, RECT{0, 0, 0, 0}};
        std::memcpy(data.data(), &head, sizeof(head));
        std::memcpy(data.data() + sizeof(head), aRects.data(), aRects.size() * sizeof(RECT));
        return ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    };
    HRGN banded = make(rows);
    HRGN backwards = make(std::vector<RECT>(rows.rbegin(), rows.rend()));
    EXPECT_TRUE(EqualRgn(banded, backwards));
    // The two rows that are alike join into one band of two runs.
    EXPECT_EQ(GetRegionData(banded, 0, nullptr), sizeof(RGNDATAHEADER) + 3 * sizeof(RECT));
    DeleteObject(banded);
    DeleteObject(backwards);
}

TEST(KwGdiRegionsTest, OverlappingRectanglesOfARecordMerge)
{
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 2, 0, RECT{0, 0, 0, 0}};
    const RECT rects[2] = {{0, 0, 3, 3}, {1, 1, 4, 4}};
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects, sizeof(rects));
    HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Pixels(r, 4, 4), (std::vector<std::string>{"###.", "####", "####", ".###"}));
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_EQ(OffsetRgn(r, 10, 0), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(r, 10, 0));
    DeleteObject(r);
}

// A damaged metafile makes regions that reach the ends of the range; moving them saturates there.
TEST(KwGdiRegionsTest, OffsetSaturatesAtTheEndsOfTheRange)
{
    HRGN r = CreateRectRgn(0, 0, INT32_MAX, INT32_MAX);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(OffsetRgn(r, 13606, 13606), ERROR);
    RECT box{};
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 13606);
    EXPECT_EQ(box.right, INT32_MAX);
    EXPECT_EQ(box.bottom, INT32_MAX);
    EXPECT_NE(OffsetRgn(r, INT32_MIN, 0), ERROR);
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, INT32_MIN + 13606);
    EXPECT_EQ(box.right, -1);
    EXPECT_NE(OffsetRgn(r, INT32_MIN, 0), ERROR);
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, INT32_MIN);
    DeleteObject(r);
}

TEST(KwGdiRegionsTest, PolygonRegionKeepsPixelsWhoseCentresAreInside)
{
    // A right triangle whose slope crosses each row's centre line at a whole x: the pixels left of it are in.
    const POINT tri[] = {{0, 0}, {8, 4}, {0, 4}};
    HRGN r = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_EQ(Pixels(r, 8, 5), (std::vector<std::string>{"#.......", "###.....", "#####...", "#######.", "........"}));
    DeleteObject(r);
    EXPECT_EQ(CreatePolygonRgn(tri, 1, ALTERNATE), nullptr);
    EXPECT_EQ(CreatePolygonRgn(tri, 3, 7), nullptr);
}
