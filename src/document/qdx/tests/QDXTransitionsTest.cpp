/*
 * Plays page transitions between two plain-coloured bitmaps and counts how many pixels have turned
 * to the new page's colour. QDXPlayTransition draws into the old page, so that bitmap is both the
 * start and the result. Codes that work with random cells need a list from
 * QDXPrepareTransitionCells first, and the same list has to serve the whole transition. The last
 * test compares a sheet of half-way pictures with a stored image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "animation/QDXAnimationClock.h"
#include "animation/QDXTransitions.h"
#include "render/QDXDibSection.h"

namespace {

// Written as 0xRRGGBB, as the low three bytes of a pixel. The two differ in every channel, so an
// untouched pixel is never taken for a new one.
constexpr DWORD kOld = 0x2040A0u, kNew = 0x30C050u;

// A new page and an old one of 600 x 450 pixels in plain colours: what a transition covers is what turned new.
class QDXTransitionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDXSetRandomSeed(5);
        m_screen = CreateCompatibleDC(nullptr);
    }
    void TearDown() override
    {
        // Both bitmaps were made from m_screen and go before it.
        m_old.reset();
        m_new.reset();
        DeleteDC(m_screen);
        QDXSetRandomSeed(-1);
    }
    std::unique_ptr<CQDXDibSection> Page(int aWidth, int aHeight, DWORD aColour)
    {
        auto page = std::make_unique<CQDXDibSection>(m_screen);
        page->QDXCreateDibSection(aWidth, aHeight);
        page->QDXFill(BYTE(aColour >> 16), BYTE(aColour >> 8), BYTE(aColour), 255);
        return page;
    }
    // The number of new pixels after the transition at aPercent.
    int64_t Covered(WORD aCode, unsigned aPercent, const std::vector<RECT>& aCells = {})
    {
        // Both pages are made anew, so no call sees what an earlier one drew. m_old keeps the
        // result afterwards, and some tests call this only to read its pixels.
        m_new = Page(600, 450, kNew);
        m_old = Page(600, 450, kOld);
        QDXPlayTransition(aCode, m_new->GetDC(), m_old->GetDC(), 0, 0, 600, 450, aPercent, aCells);
        int64_t n = 0;
        // Only exact matches count; the top byte is masked off. A pixel blended from both pages is
        // not counted.
        for (size_t i = 0; i < m_old->GetPixelCount(); ++i)
            n += (m_old->GetBits()[i] & 0xFFFFFFu) == kNew ? 1 : 0;
        return n;
    }

    HDC m_screen = nullptr;
    std::unique_ptr<CQDXDibSection> m_new, m_old;
};

constexpr int64_t kAll = 600 * 450, kHalf = kAll / 2;

} // namespace

// Every code at 0, 50 and 100 percent: the area the Part gives exactly where it is a union of rectangles, a
// share of the page where a figure's edge is rasterised.
TEST_F(QDXTransitionsTest, EachTransitionCoversItsArea)
{
    // The products show the figures. 769 has six bands of 450 / 6 = 75 rows, each half open at 37.
    // 3073 is a box of 300 by 224, because half of 450 is taken as two equal halves of 112. 3074
    // is a frame: two full-width bands of 112 rows and two sides 150 wide over the 226 rows
    // between them. The areas of 2561 and 2563 add up to the whole page.
    const struct
    {
        WORD code;
        int64_t at0, at50, at100; // -1: only checked against the share below
        // Bounds as shares of the page, read only when at50 is -1; the other rows leave them 0.
        double low50, high50;
    } cases[] = {
        {257, kAll, kAll, kAll, 0, 0},        {769, 0, 6 * 37 * 600, kAll, 0, 0},
        {770, 0, 6 * 50 * 450, kAll, 0, 0},   {1025, 0, -1, -1, 0.4, 0.6},
        {1026, 0, -1, -1, 0.4, 0.6},          {1281, 0, kHalf, kAll, 0, 0},
        {1282, 0, kHalf, kAll, 0, 0},         {1283, 0, kHalf, kAll, 0, 0},
        {1284, 0, kHalf, kAll, 0, 0},         {1285, 0, kAll / 4, kAll, 0, 0},
        {1286, 0, kAll / 4, kAll, 0, 0},      {1287, 0, kAll / 4, kAll, 0, 0},
        {1288, 0, kAll / 4, kAll, 0, 0},      {1537, kAll, kAll, kAll, 0, 0}, // without cells: the whole page at once
        {2049, 0, kHalf, kAll, 0, 0},         {2050, 0, kHalf, kAll, 0, 0},
        {2051, 0, kHalf, kAll, 0, 0},         {2052, 0, kHalf, kAll, 0, 0},
        {2053, 0, kAll - 300 * 225, 0, 0, 0}, {2054, 0, kAll - 300 * 225, 0, 0, 0},
        {2055, 0, kAll - 300 * 225, 0, 0, 0}, {2056, 0, kAll - 300 * 225, 0, 0, 0},
        {2561, 0, 128250, kAll, 0, 0},        {2562, 0, 128250, kAll, 0, 0},
        {2563, 0, 141750, kAll, 0, 0},        {2564, 0, 141750, kAll, 0, 0},
        {2817, 0, kHalf, kAll, 0, 0},         {2818, 0, kHalf, kAll, 0, 0},
        {2819, 0, kHalf, kAll, 0, 0},         {2820, 0, kHalf, kAll, 0, 0},
        {3073, 0, 300 * 224, kAll, 0, 0},     {3074, 0, 2 * 112 * 600 + 2 * 150 * 226, kAll, 0, 0},
        {3585, 0, 224 * 600, kAll, 0, 0},     {3586, 0, 224 * 600, kAll, 0, 0},
        {3587, 0, 300 * 450, kAll, 0, 0},     {3588, 0, 300 * 450, kAll, 0, 0},
        {3845, 0, -1, -1, 0.38, 0.41},        {3846, 0, -1, -1, 0.49, 0.51},
        {3847, 0, kHalf, kAll, 0, 0},         {3848, 0, kHalf, kAll, 0, 0},
        {3850, 0, -1, -1, 0.24, 0.26},        {3851, 0, 225 * 600 + 2 * 300 * 112, kAll, 0, 0},
        {3852, 0, kHalf, kAll, 0, 0},         {3853, 0, kHalf, kAll, 0, 0},
        {3854, 0, kHalf, kAll, 0, 0},         {3855, 0, kHalf, kAll, 0, 0},
        {3856, 0, -1, -1, 0.49, 0.51},        {3857, 0, -1, -1, 0.49, 0.51},
        {3858, 0, -1, -1, 0.49, 0.51},        {3859, 0, -1, -1, 0.3, 0.7},
        {3860, 0, -1, -1, 0.3, 0.7},          {3861, 0, -1, -1, 0.3, 0.7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Covered(c.code, 0), c.at0) << c.code;
        const int64_t half = Covered(c.code, 50);
        if (c.at50 >= 0)
            EXPECT_EQ(half, c.at50) << c.code;
        else
            EXPECT_TRUE(half >= c.low50 * kAll && half <= c.high50 * kAll) << c.code << ": " << half;
        // Rasterised edges may leave a few old pixels at the end, so a -1 here asks for nine
        // tenths of the page, 243,000 of 270,000 pixels.
        const int64_t end = Covered(c.code, 100);
        if (c.at100 >= 0)
            EXPECT_EQ(end, c.at100) << c.code;
        else
            EXPECT_GE(end, kAll * 9 / 10) << c.code;
    }
}

// Cut through black is black until 40 percent; fades blend by the progress.
TEST_F(QDXTransitionsTest, BlackAndFades)
{
    // Called for what it leaves in m_old. Pixel 1000 is column 400 of row 1; any other would do,
    // since these codes change the whole page evenly.
    Covered(258, 39);
    EXPECT_EQ(m_old->GetBits()[1000] & 0xFFFFFFu, 0u);
    EXPECT_EQ(Covered(258, 40), kAll);
    Covered(1793, 50);
    const DWORD faded = m_old->GetBits()[1000] & 0xFFFFFFu;
    // 50 percent becomes a weight of 127 out of 255, so green falls from 192 to about 95. The
    // tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(int((faded >> 8) & 0xFF), 0xC0 * 127 / 255, 2) << "half the new page over black";
    Covered(3849, 50);
    const DWORD mixed = m_old->GetBits()[1000] & 0xFFFFFFu;
    // Blue runs from 160 on the old page to 80 on the new one, so the middle is 120.
    EXPECT_NEAR(int(mixed & 0xFF), (0xA0 + 0x50) / 2, 2) << "half the new page over the old one";
    EXPECT_EQ(Covered(1793, 100), kAll);
}

// Dissolve and random bars copy their share of the random cells, the same ones under one seed; the strips' second
// codes are the first ones.
TEST_F(QDXTransitionsTest, CellsAndRepeatedCodes)
{
    const RECT page{0, 0, 600, 450};
    for (WORD code : {WORD(1537), WORD(2305), WORD(2306)}) {
        QDXSetRandomSeed(5);
        std::vector<RECT> cells;
        QDXPrepareTransitionCells(code, page, cells);
        // 1537 has a grid of 67 by 50 cells, 3350 in all; 2305 has as many cells as the page has
        // rows, 2306 as many as it has columns.
        const size_t n = code == 1537 ? size_t(67 * 50) : code == 2305 ? 450u : 600u;
        // Has to stop the test on failure, because the loop further down reads the first half of n
        // cells by index.
        ASSERT_EQ(cells.size(), n) << code;
        int64_t area = 0, expected = 0;
        for (const RECT& c : cells)
            area += int64_t(c.right - c.left) * (c.bottom - c.top);
        // The sum alone would allow an overlap that makes up for a gap; together with the full
        // coverage at 100 percent below it rules out both.
        EXPECT_EQ(area, kAll) << code << ": the cells tile the page";
        // The transition takes cells from the front of the list: at 50 percent the first 1675 of
        // 3350. Their areas are added up because cells need not be equal in size.
        for (size_t i = 0; i < n * 50 / 100; ++i)
            expected += int64_t(cells[i].right - cells[i].left) * (cells[i].bottom - cells[i].top);
        EXPECT_EQ(Covered(code, 50, cells), expected) << code;
        EXPECT_EQ(Covered(code, 100, cells), kAll) << code;
        // The seed is set back right before the second list, so it must match in order as well as
        // in content.
        QDXSetRandomSeed(5);
        std::vector<RECT> again;
        QDXPrepareTransitionCells(code, page, again);
        EXPECT_TRUE(std::equal(cells.begin(), cells.end(), again.begin(), [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        })) << code;
    }
    for (WORD code = 2565; code <= 2568; ++code)
        for (unsigned p : {20u, 50u, 80u}) {
            Covered(WORD(code - 4), p);
            // A copy, since the next Covered replaces m_old and its pixels with it.
            const std::vector<DWORD> first(m_old->GetBits(), m_old->GetBits() + m_old->GetPixelCount());
            Covered(code, p);
            EXPECT_EQ(std::vector<DWORD>(m_old->GetBits(), m_old->GetBits() + m_old->GetPixelCount()), first) << code;
        }
    // A page of no width draws nothing.
    m_new = Page(10, 10, kNew);
    // The area passed below has left and right both at 5. The pages are not renewed between codes,
    // so a stray pixel from any one of them is still there for the check at the end.
    m_old = Page(10, 10, kOld);
    for (WORD code : kQDXTransitionCodes)
        QDXPlayTransition(code, m_new->GetDC(), m_old->GetDC(), 5, 0, 5, 10, 50, {});
    for (size_t i = 0; i < m_old->GetPixelCount(); ++i)
        ASSERT_EQ(m_old->GetBits()[i] & 0xFFFFFFu, kOld);
}

// Half-way through a few transitions, the new page (a grid of bands) over the old one (grey), for the eye.
TEST_F(QDXTransitionsTest, HalfWayPictures)
{
    const WORD codes[6] = {1025, 2561, 3845, 3846, 3856, 3859};
    // Six pictures of 120 by 90, each with 10 pixels of white around it, make the sheet 790 by
    // 110.
    auto sheet = Page(6 * 130 + 10, 110, 0xFFFFFFu);
    for (int i = 0; i < 6; ++i) {
        m_new = Page(120, 90, 0xE0E0E0u);
        // Six bands of 20 pixels fill the 120. Red rises from 0 to 200 and green falls from 200 to
        // 50, so the bands can be told apart.
        for (int band = 0; band < 6; ++band) {
            HBRUSH brush = CreateSolidBrush(RGB(40 * band, 200 - 30 * band, 120));
            const RECT r{band * 20, 0, band * 20 + 20, 90};
            FillRect(m_new->GetDC(), &r, brush);
            // The brush belongs to this loop; without the delete each band would leave a GDI
            // object behind.
            DeleteObject(brush);
        }
        m_old = Page(120, 90, 0x808080u);
        QDXPlayTransition(codes[i], m_new->GetDC(), m_old->GetDC(), 0, 0, 120, 90, 50, {});
        BitBlt(sheet->GetDC(), 10 + i * 130, 10, 120, 90, m_old->GetDC(), 0, 0, SRCCOPY);
    }
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/qdx-transitions-half.png", sheet->GetDC()));
}
