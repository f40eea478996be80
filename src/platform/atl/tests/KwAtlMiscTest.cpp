// The value classes: a point unpacked from a message's signed words, and rectangle arithmetic.
#include <gtest/gtest.h>

#include "KwAtlMisc.h"
#include "KwUserTypes.h"

TEST(KwAtlMiscTest, PointFromAMessageKeepsNegativeWords)
{
    CPoint p(static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(-5), 7)));
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, 7);
}

TEST(KwAtlMiscTest, RectArithmetic)
{
    CRect r(10, 20, 50, 40);
    EXPECT_EQ(r.Width(), 40);
    EXPECT_EQ(r.Height(), 20);
    r.DeflateRect(1, 0, 1, 0);
    EXPECT_EQ(r, CRect(11, 20, 49, 40));
    r.InflateRect(1, 1);
    EXPECT_EQ(r, CRect(10, 19, 50, 41));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 19)));
    EXPECT_FALSE(r.PtInRect(CPoint(50, 19)));
    CRect none(3, 3, 3, 9);
    EXPECT_TRUE(none.IsRectEmpty());
}
