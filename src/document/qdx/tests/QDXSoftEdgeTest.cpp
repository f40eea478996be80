#include <gtest/gtest.h>

#include <memory>

#include "KwGdiDc.h"
#include "render/QDXDibSection.h"

namespace {

class QDXSoftEdgeTest : public ::testing::Test
{
protected:
    void SetUp() override { m_screen = CreateCompatibleDC(nullptr); }
    void TearDown() override { DeleteDC(m_screen); }

    // A canvas with an opaque square of aColour (premultiplied, alpha 255) on transparent pixels of aBack.
    std::unique_ptr<CQDXDibSection> Square(int aSize, int aLeft, int aSide, DWORD aColour, DWORD aBack = 0)
    {
        auto canvas = std::make_unique<CQDXDibSection>(m_screen);
        canvas->QDXCreateDibSection(aSize, aSize);
        for (int y = 0; y < aSize; ++y)
            for (int x = 0; x < aSize; ++x) {
                const bool in = x >= aLeft && x < aLeft + aSide && y >= aLeft && y < aLeft + aSide;
                canvas->GetBits()[y * aSize + x] = in ? aColour : aBack;
            }
        return canvas;
    }
    static DWORD At(const CQDXDibSection& aCanvas, int aX, int aY)
    {
        return aCanvas.GetBits()[aY * aCanvas.GetWidth() + aX];
    }

    HDC m_screen = nullptr;
};

} // namespace

TEST_F(QDXSoftEdgeTest, GaussMixBlursOnlyWhatTheMaskSelects)
{
    auto canvas = Square(5, 2, 1, 0xFFFFFFFFu);
    CQDXDibSection mask(m_screen);
    mask.QDXCreateDibSection(5, 5);
    mask.QDXFill(255, 255, 255, 255);
    mask.GetBits()[2 * 5 + 2] = 0x00000301u; // band, span key 3, blue 1
    mask.GetBits()[2 * 5 + 1] = 0x00000901u; // key above the span
    mask.GetBits()[1 * 5 + 2] = 0x00000100u; // blue 0
    canvas->GetBits()[1 * 5 + 2] = 0x80808080u;
    canvas->GetBits()[2 * 5 + 1] = 0x80808080u;
    ASSERT_TRUE(canvas->QDXGaussMix(mask, 3));
    // One white pixel among transparent ones (its two lit neighbours read from the copy before the call).
    EXPECT_EQ(At(*canvas, 2, 2), 0x5F5F5F5Fu) << "(255 * 4 + 2 * 128 + 2 * 128) / 16";
    EXPECT_EQ(At(*canvas, 1, 2), 0x80808080u) << "span key too large";
    EXPECT_EQ(At(*canvas, 2, 1), 0u) << "blue 0 clears";

    auto lone = Square(3, 1, 1, 0xFFFFFFFFu);
    CQDXDibSection all(m_screen);
    all.QDXCreateDibSection(3, 3);
    all.QDXFill(0, 0, 1, 0);
    ASSERT_TRUE(lone->QDXGaussMix(all, 0));
    EXPECT_EQ(At(*lone, 1, 1), 0x3F3F3F3Fu) << "63 from one white pixel";
    EXPECT_EQ(At(*lone, 0, 0), 0x0F0F0F0Fu);
    CQDXDibSection other(m_screen);
    other.QDXCreateDibSection(4, 3);
    EXPECT_FALSE(lone->QDXGaussMix(other, 0));
}

TEST_F(QDXSoftEdgeTest, SoftEdgeFadesTowardsTheOutline)
{
    auto empty = Square(10, 0, 0, 0, 0x00112233u);
    EXPECT_FALSE(empty->QDXSoftEdge(4));
    EXPECT_EQ(At(*empty, 5, 5), 0x00112233u) << "unchanged";
    auto square = Square(80, 10, 60, 0xFF2040C0u);
    EXPECT_FALSE(square->QDXSoftEdge(0));

    // Width 16: the outermost ring becomes transparent, opacity rises inwards, the inside keeps its pixels.
    ASSERT_TRUE(square->QDXSoftEdge(16));
    EXPECT_EQ(At(*square, 10, 40) >> 24, 0u);
    EXPECT_EQ(At(*square, 40, 10) >> 24, 0u);
    DWORD last = 0;
    for (int d = 1; d < 16; ++d) {
        const DWORD alpha = At(*square, 10 + d, 40) >> 24;
        EXPECT_GE(alpha, last) << "depth " << d;
        EXPECT_LT(alpha, 255u) << "depth " << d;
        last = alpha;
    }
    EXPECT_EQ(At(*square, 40, 40), 0xFF2040C0u);
    EXPECT_EQ(At(*square, 5, 5), 0u) << "outside stays";

    // Width 1 paints two bands (255 and 191): the ring under the outline keeps some colour.
    auto thin = Square(40, 10, 20, 0xFFFFFFFFu);
    ASSERT_TRUE(thin->QDXSoftEdge(1));
    const DWORD edge = At(*thin, 10, 20) >> 24;
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 191u);
    EXPECT_EQ(At(*thin, 20, 20), 0xFFFFFFFFu);
}

TEST_F(QDXSoftEdgeTest, GlowPaintsAHaloOutsideTheShape)
{
    auto empty = Square(10, 0, 0, 0);
    EXPECT_FALSE(empty->QDXGlow(3, RGB(255, 0, 0), 0));

    // The pens are centred on the outline, so a width of 8 reaches 4 pixels out.
    auto canvas = Square(60, 20, 20, 0xFF00FF00u, 0x00123456u);
    canvas->SetMmxFlagForTesting(false);
    ASSERT_TRUE(canvas->QDXGlow(8, RGB(255, 0, 0), 0));
    EXPECT_EQ(At(*canvas, 30, 30), 0xFF00FF00u) << "the shape itself is not painted";
    // Full strength in the inner half: 255 premultiplied by 255 is 254 in both roundings.
    EXPECT_EQ(At(*canvas, 19, 30), 0xFFFE0000u);
    const DWORD outer = At(*canvas, 16, 30);
    EXPECT_EQ(outer & 0xFFFFu, 0u);
    EXPECT_GT(outer >> 24, 0u);
    EXPECT_LT(outer >> 24, 255u);
    EXPECT_EQ(At(*canvas, 10, 30), 0x00123456u) << "beyond the halo";

    // Transparency 100: grey 0, a fully transparent band.
    auto clear = Square(20, 5, 10, 0xFF00FF00u, 0x00123456u);
    ASSERT_TRUE(clear->QDXGlow(2, RGB(255, 0, 0), 100));
    EXPECT_EQ(At(*clear, 4, 10), 0u);
    EXPECT_EQ(At(*clear, 10, 4), 0u);
    EXPECT_EQ(At(*clear, 1, 10), 0x00123456u);
    EXPECT_EQ(At(*clear, 10, 10), 0xFF00FF00u);
}
