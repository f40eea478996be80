/*
 * Checks matrix products, inverses and scaling about a point, the bounds of a rotated rectangle,
 * and colour changes through HSL against known values.
 */
#include <gtest/gtest.h>

#include "util/QDXColorHsl.h"
#include "util/QDXMatrix.h"

TEST(QDXMatrixTest, ProductsInversesAndSingularMatrices)
{
    CQDXMatrix m;
    m.Translate(10, 20);
    CQDXMatrix scale(2, 0, 0, 3, 0, 0);
    ASSERT_EQ(m.Multiply(scale), 1);
    int x = 0, y = 0;
    m.TransformPoint(1, 1, &x, &y);
    EXPECT_EQ(x, 22); // translated first, then scaled
    EXPECT_EQ(y, 63);
    CQDXMatrix before = m;
    // The determinant is 1 * 4 - 2 * 2 = 0, so the product is refused and m must stay as it was.
    EXPECT_EQ(m.Multiply(CQDXMatrix(1, 2, 2, 4, 0, 0)), 0);
    EXPECT_EQ(m.m11, before.m11);
    EXPECT_EQ(m.dx, before.dx);
    CQDXMatrix inverse = m;
    ASSERT_EQ(inverse.Invert(), 1);
    float fx = 0, fy = 0;
    m.TransformPoint(5.0f, 7.0f, &fx, &fy);
    // The same variables are input and output, so both inputs must be read before either result is
    // written.
    inverse.TransformPoint(fx, fy, &fx, &fy);
    EXPECT_NEAR(fx, 5.0f, 1e-4);
    EXPECT_NEAR(fy, 7.0f, 1e-4);
    CQDXMatrix singular(1, 2, 2, 4, 0, 0);
    EXPECT_EQ(singular.Invert(), 0);
    CQDXMatrix keep;
    EXPECT_EQ(keep.SetIfInvertible(singular), 0);
    EXPECT_EQ(keep.m12, 0.0f);
    EXPECT_EQ(keep.ScaleAbout(0, 1, 0, 0), 0);
}

TEST(QDXMatrixTest, ScalingAndRotatingAboutAPoint)
{
    CQDXMatrix m;
    m.ScaleAbout(2, 2, 10, 10);
    int x = 0, y = 0;
    m.TransformPoint(10, 10, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    // The distance from (10, 10) doubles: 10 + 1 * 2 = 12 and 10 + 2 * 2 = 14.
    m.TransformPoint(11, 12, &x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 14);
    QDXRect bounds{};
    QDXGetRotatedRectBounds(QDXRect{0, 0, 100, 50}, &bounds, 3.14159265f / 2);
    // A quarter turn about the centre (50, 25) swaps the half sizes 50 and 25: x is 50 ± 25, y is
    // 25 ± 50.
    EXPECT_NEAR(bounds.left, 25, 1);
    EXPECT_NEAR(bounds.top, -25, 1);
    EXPECT_NEAR(bounds.right, 75, 1);
    EXPECT_NEAR(bounds.bottom, 75, 1);
}

TEST(QDXColorHslTest, RedAndTheRoundTrip)
{
    EXPECT_EQ(QDXRgbToHsl(0x0000FF), 255u | (255u << 8) | (127u << 16));
    // Without saturation all three channels equal the lightness, 200 or 0xC8.
    EXPECT_EQ(QDXHslBytesToRgb(0 | (0 << 8) | (200u << 16)), 0xC8C8C8u);
    for (DWORD color : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0x808080u, 0x336699u}) {
        DWORD back = QDXAdjustColorHsl(color, 0, 0);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((back >> shift) & 0xFF), int((color >> shift) & 0xFF), 3) << std::hex << color;
    }
    EXPECT_EQ(QDXAdjustColorHsl(0x336699, 0, 100), 0xFFFFFFu);
}
