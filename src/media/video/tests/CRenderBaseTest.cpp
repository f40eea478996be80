// The GDI renderer and its banner against a view double: resampling choices, the banner's band, alpha, key colour
// and ticker, measured on the images themselves.
#include <gtest/gtest.h>

#include <cstring>

#include "CRenderBase.h"
#include "KwTestClockHeld.h"
#include "ZrPixmapAccess.h"
#include "ZrTestLogCapture.h"

namespace {

// A view without a window whose display rectangle equals its buffer. Tests write the public fields
// directly, and must set m_banner before they construct the renderer, which makes its banner from
// it.
class CTestRenderView : public IRenderView
{
public:
    CTestRenderView(int aWidth, int aHeight) : m_buffer{aWidth, aHeight}, m_display{0, 0, aWidth, aHeight} {}
    HWND GetRenderWindow() const override { return nullptr; }
    RECT GetDisplayRect() const override { return m_display; }
    SIZE GetBufferSize() const override { return m_buffer; }
    HRGN GetMarginRegion() const override { return nullptr; }
    COLORREF GetBackgroundColor() const override { return 0; }
    const VDTextAttributes& GetTextItems() const override { return m_items; }
    const tagBannerProperty& GetBannerProperty() const override { return m_banner; }
    void SetScreenCovered(BOOL) override {}

    SIZE m_buffer;
    RECT m_display;
    VDTextAttributes m_items;
    tagBannerProperty m_banner{};
};

// Builds an enabled, left-aligned banner a quarter of the picture high with a 100 ms step time.
// aMove goes into bVertical; the ticker test passes 2 there. strText only borrows aText, so the
// text must outlive the property, as the literals used here do.
tagBannerProperty Banner(const char* aText, int aPos, int aTrans, COLORREF aText_ = RGB(255, 255, 0), int aMove = 0)
{
    tagBannerProperty p{};
    p.nBgPosPercent = aPos;
    p.nBgHeightPercent = 25;
    p.nBgTransPercent = aTrans;
    p.dwBgColor = RGB(0, 0, 200);
    p.eAlign = AF_LEFT;
    p.lfFont.lfHeight = -16;
    std::strcpy(p.lfFont.lfFaceName, "Arial");
    p.dwTextColor = aText_;
    p.strText = aText;
    p.nMilliSeconds = 100;
    p.bVertical = aMove;
    p.bEnable = TRUE;
    return p;
}

// Rows are reached through the pitch, which may exceed 4 * width. Works for 4-byte pixels only;
// the memcpy avoids any demand on alignment.
void Fill(ZrPixmap* aPx, uint32_t aPixel)
{
    for (int y = 0; y < aPx->height; ++y)
        for (int x = 0; x < aPx->width; ++x)
            std::memcpy(aPx->data + y * aPx->pitch + 4 * x, &aPixel, 4);
}

// The top byte of an XRGB pixel carries no colour, so it is masked off before comparing.
uint32_t Pixel(const ZrPixmap* aPx, int aX, int aY)
{
    uint32_t v;
    std::memcpy(&v, aPx->data + aY * aPx->pitch + 4 * aX, 4);
    return v & 0xFFFFFF;
}

} // namespace

TEST(CRenderBaseTest, TargetAtTheBufferSizeDropsTheResampledImage)
{
    CTestRenderView view(320, 240);
    CRenderBase render(view);
    ASSERT_TRUE(render.IsValid());
    // A target unlike the 320x240 buffer needs a second, scaled image, and the display image is
    // then that one. Returning to 320x240 must free it together with its resampler, leaving the
    // buffer itself on display.
    render.TargetRectChanged(640, 480);
    ASSERT_TRUE(render.HasResampleImage());
    EXPECT_EQ(render.GetDisplayImage()->width, 640);
    render.TargetRectChanged(320, 240);
    EXPECT_FALSE(render.HasResampleImage());
    EXPECT_EQ(render.Resampler(), nullptr);
    EXPECT_EQ(render.GetDisplayImage()->width, 320);
}

TEST(CRenderBaseTest, FilterChoiceFollowsSizeAndStretchQuality)
{
    // Targets for a 352x288 buffer. At each size tested with both qualities, quality 1 gives a
    // type one higher than quality 0: 3 against 2 at 800x600, 1 against 0 at 1600x1200. The
    // sharpness depends on the direction alone: -0.75 when both sides shrink to 176x144, -0.6
    // otherwise.
    struct Case
    {
        int cx, cy, quality, type;
        float sharpness;
    } cases[] = {
        {1600, 1200, 1, 1, -0.6f}, {1600, 1200, 0, 0, -0.6f}, {800, 600, 1, 3, -0.6f}, {800, 600, 0, 2, -0.6f},
        {176, 144, 1, 2, -0.75f},  {176, 144, 0, 1, -0.75f},  {352, 300, 1, 3, -0.6f}, // one direction enlarged counts as enlarging
    };
    CTestRenderView view(352, 288);
    CRenderBase render(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cx << "x" << c.cy << " q" << c.quality);
        // Set before TargetRectChanged, so that the filter chosen for this target reflects it.
        VDStretchQuality() = c.quality;
        render.TargetRectChanged(c.cx, c.cy);
        ASSERT_NE(render.Resampler(), nullptr);
        EXPECT_EQ(render.Resampler()->horzMode, c.type);
        EXPECT_EQ(render.Resampler()->vertMode, c.type);
        EXPECT_FLOAT_EQ(render.Resampler()->sharpness, c.sharpness);
    }
    // The setting is reached through a free function and outlives this renderer, so it is left at
    // 1 whatever case the table ends with.
    VDStretchQuality() = 1;
}

TEST(CRenderBaseTest, PicturesReachTheDisplayImage)
{
    CTestRenderView view(4, 4);
    CRenderBase render(view);
    // Twice the 4x4 buffer, so the pictures below pass through the resampler. They have a single
    // colour, which scaling must leave unchanged, and that allows exact comparison.
    render.TargetRectChanged(8, 8);
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 4, 4, 4);
    ASSERT_NE(picture, nullptr);
    Fill(picture, 0x00336699);
    render.Blt(picture);
    EXPECT_EQ(Pixel(render.GetDisplayImage(), 5, 5), 0x336699u);
    // Any size through the nearest stretch, into both images.
    ZrPixmap* big = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 13, 3, 4);
    Fill(big, 0x00102030);
    render.StretchBlt(big);
    EXPECT_EQ(Pixel(render.GetDisplayImage(), 7, 0), 0x102030u);
    // The buffers follow a new size and keep the picture.
    ASSERT_TRUE(render.ResizeBuffer(2, 2, nullptr));
    // Row 3 does not exist in a 2x2 buffer, so this relies on the scaled image still being the
    // display image.
    EXPECT_EQ(Pixel(render.GetDisplayImage(), 3, 3), 0x102030u);
    ZrPixmap_DestroyLinear(big);
    ZrPixmap_DestroyLinear(picture);
}

TEST(CRenderBaseTest, BannerBandPlaceAndAlpha)
{
    // The position counts upwards from the bottom: top = 288 * (100 - pos) / 100, so 50 gives 144,
    // and 0 puts the band at row 288, just below the picture. Alpha runs against transparency: 50
    // percent of 255 is 127.5, expected as 128.
    struct Case
    {
        int pos, trans, top, alpha;
    } cases[] = {{100, 0, 0, 255}, {0, 100, 288, 0}, {50, 50, 144, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " trans " << c.trans);
        CTestRenderView view(352, 288);
        view.m_banner = Banner("Hi", c.pos, c.trans);
        CRenderBase render(view);
        ASSERT_NE(render.Banner(), nullptr);
        render.TargetRectChanged(352, 288);
        EXPECT_EQ(render.Banner()->BandY(), c.top);
        EXPECT_EQ(render.Banner()->BandAlpha(), c.alpha);
        // Yellow text does not collide with black, so black can stay the key colour; the test with
        // black text covers the other choice.
        EXPECT_EQ(render.Banner()->KeyColor(), 0u);
    }
    // On a grey picture: band colour over the picture by the band's alpha, text on top, nothing elsewhere.
    CTestRenderView view(352, 288);
    view.m_banner = Banner("Hi", 100, 50);
    CRenderBase render(view);
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 352, 288, 4);
    Fill(picture, 0x00808080);
    render.Blt(picture);
    const ZrPixmap* shown = render.GetDisplayImage();
    const int band = render.Banner()->BandHeight();
    ASSERT_GT(band, 0);
    // Two rows below the band the picture must be untouched.
    EXPECT_EQ(Pixel(shown, 350, band + 2), 0x808080u);
    // Column 340 is far to the right of the short left-aligned text, so only the band over the
    // picture is measured here.
    uint32_t bandPixel = Pixel(shown, 340, band / 2);
    // Alpha 128 weights the band and 127 the picture. Blue: (200 * 128 + 128 * 127) / 255 = 164.
    // Red has nothing from the band: 128 * 127 / 255 = 63. The tolerance of 2 leaves room for
    // rounding.
    EXPECT_NEAR(static_cast<int>(bandPixel & 0xFF), (200 * 128 + 128 * 127) / 255, 2);
    EXPECT_NEAR(static_cast<int>((bandPixel >> 16) & 0xFF), 128 * 127 / 255, 2);
    int yellow = 0;
    // The mask accepts a pixel with red and green of at least 224 and blue below 32, so
    // near-yellow edge pixels count but band and picture colours do not.
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < 100; ++x)
            yellow += (Pixel(shown, x, y) & 0xE0E0E0) == 0xE0E000u ? 1 : 0; // scaling softens the edges
    EXPECT_GT(yellow, 20) << "the text is drawn in its colour";
    ZrPixmap_DestroyLinear(picture);
}

TEST(CRenderBaseTest, BlackTextGetsTheNearBlackKeyAndStaysOpaque)
{
    CTestRenderView view(176, 144);
    // Full transparency gives band alpha 0, and the picture below is light grey, so any black
    // pixel found must come from the text. With key colour 0 the black text would be keyed out
    // along with its background; the key therefore moves to RGB(1, 1, 1).
    view.m_banner = Banner("MMMM", 100, 100, RGB(0, 0, 0));
    CRenderBase render(view);
    ASSERT_EQ(render.Banner()->KeyColor(), RGB(1, 1, 1));
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 176, 144, 4);
    Fill(picture, 0x00F0F0F0);
    render.Blt(picture);
    int black = 0;
    const ZrPixmap* shown = render.GetDisplayImage();
    for (int y = 0; y < render.Banner()->BandHeight(); ++y)
        for (int x = 0; x < 176; ++x)
            black += Pixel(shown, x, y) == 0 ? 1 : 0;
    EXPECT_GT(black, 20);
    ZrPixmap_DestroyLinear(picture);
}

TEST(CRenderBaseTest, TickerWrapsAtTheRightEdgeLessTheMargin)
{
    // Time stands still unless the test advances it, so the number of ticker steps does not depend
    // on how fast the machine draws.
    CKwTestClockHeld clock;
    CTestRenderView view(176, 144);
    view.m_banner = Banner("Ticker", 100, 0, RGB(255, 255, 255), 2);
    CRenderBase render(view);
    CBanner* banner = render.Banner();
    ASSERT_NE(banner, nullptr);
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 176, 144, 4);
    Fill(picture, 0);
    render.Blt(picture); // the first draw
    const int margin = banner->Margin(), width = banner->TextWidth();
    ASSERT_GT(width, 0);
    int x = banner->TickerX();
    EXPECT_EQ(x, margin);
    render.Blt(picture); // too early: no step
    EXPECT_EQ(banner->TickerX(), x);
    bool wrapped = false;
    // At 3 pixels a step, 200 steps cover 600 pixels, which bounds the loop if the text never
    // wraps.
    for (int step = 0; step < 200 && !wrapped; ++step) {
        // Exactly the banner's nMilliSeconds, so one draw makes one step.
        KwPlatformClockAdvance(100);
        render.Blt(picture);
        int now = banner->TickerX();
        // A position that grows means the text has jumped back to the right. The position before
        // it must have the whole text left of the margin. The jump and the step fall into the same
        // draw: with a margin of 5 the new position would be 176 - 5 - 3 = 168.
        if (now > x) {
            EXPECT_LE(x, margin - width) << "wrapped only once the text had left";
            EXPECT_EQ(now, 176 - margin - 3);
            wrapped = true;
        } else {
            EXPECT_EQ(now, x - 3);
        }
        x = now;
    }
    EXPECT_TRUE(wrapped);
    ZrPixmap_DestroyLinear(picture);
}

TEST(CRenderBaseTest, BannerOntoAnotherSizeAndBadPropertiesAreRefused)
{
    ZrTestLogCapture log;
    CTestRenderView view(176, 144);
    view.m_banner = Banner("x", 50, 0);
    CRenderBase render(view);
    CRenderImage other;
    ASSERT_TRUE(other.CreateEx(100, 100, 32, BI_RGB, nullptr));
    // The band was made for a display 176 wide and the image is 100 wide, so nothing may be drawn.
    EXPECT_FALSE(render.Banner()->BltBanner(&other, FALSE));
    EXPECT_EQ(log.Count("Banner size error.(m_nDispWidth=176,nActiveWidth=100"), 1u);

    CBanner* before = render.Banner();
    // One property out of range at a time: position above 100, no text, negative transparency. A
    // refused property must not cost the renderer the banner it already has.
    for (tagBannerProperty bad : {Banner("x", 101, 0), Banner(nullptr, 50, 0), Banner("x", 50, -1)}) {
        EXPECT_FALSE(render.SetBannerProperty(&bad));
        EXPECT_EQ(render.Banner(), before) << "the previous banner stays";
    }
    tagBannerProperty still = Banner("x", 50, 0);
    still.nMilliSeconds = 0;
    EXPECT_FALSE(render.SetBannerProperty(&still));
    // Three refusals from the loop and one for the zero step time.
    EXPECT_EQ(log.Count("CRenderBase::SetBannerProperty: parameter is error!"), 4u);
    // A zeroed property has bEnable FALSE and no text, yet it is accepted: switching off removes
    // the banner, and the checks that apply to an enabled one do not stand in the way.
    tagBannerProperty off{};
    EXPECT_TRUE(render.SetBannerProperty(&off));
    EXPECT_EQ(render.Banner(), nullptr);
}

TEST(CRenderImageTest, FormatsFromTheHeaderAndDcsBackToTheCache)
{
    // The drawing layer makes 24- and 32-bit sections; the masks of a 32-bit one must be the XRGB ones.
    const DWORD xrgb[3] = {0xFF0000, 0xFF00, 0xFF}, odd[3] = {0xFF, 0xFF00, 0xFF0000};
    struct Case
    {
        int bits;
        DWORD compression;
        const DWORD* masks;
        int32_t format; // ZR_PIXMAP_NULL: refused
    } cases[] = {{32, BI_RGB, nullptr, ZR_PIXMAP_XRGB8888},    {24, BI_RGB, nullptr, ZR_PIXMAP_RGB888},
                 {32, BI_BITFIELDS, xrgb, ZR_PIXMAP_XRGB8888}, {32, BI_BITFIELDS, odd, ZR_PIXMAP_NULL},
                 {8, BI_RGB, nullptr, ZR_PIXMAP_NULL},         {32, BI_BITFIELDS, nullptr, ZR_PIXMAP_NULL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, compression " << c.compression);
        CRenderImage image;
        // CreateEx must succeed exactly for the rows that name a format.
        EXPECT_EQ(image.CreateEx(5, 3, c.bits, c.compression, c.masks) != FALSE, c.format != ZR_PIXMAP_NULL);
        if (c.format != ZR_PIXMAP_NULL) {
            ASSERT_NE(image.GetPixmap(), nullptr);
            EXPECT_EQ(image.GetPixmap()->format, c.format);
            // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes, giving (120 + 31) / 32
            // * 4 = 16, while 32 bits give 20.
            EXPECT_EQ(image.GetPixmap()->pitch, (5 * c.bits + 31) / 32 * 4);
        } else {
            EXPECT_EQ(image.GetPixmap(), nullptr);
        }
    }
    // The cache is shared by all images, so it is emptied first to make the counts below start at
    // zero.
    CRenderImage::FreeDcCache();
    CRenderImage a, b;
    ASSERT_TRUE(a.CreateEx(2, 2, 32, BI_RGB, nullptr) && b.CreateEx(2, 2, 32, BI_RGB, nullptr));
    HDC first = a.GetDC();
    EXPECT_EQ(a.GetDC(), first) << "a second call counts";
    // GetDC was called twice, so this release only lowers the count; the second one hands the DC
    // to the cache.
    a.ReleaseDC();
    EXPECT_EQ(CRenderImage::CachedDcs(), 0);
    a.ReleaseDC();
    EXPECT_EQ(CRenderImage::CachedDcs(), 1);
    EXPECT_EQ(b.GetDC(), first) << "the cached DC serves the next image";
    b.ReleaseDC();
    CRenderImage::FreeDcCache();
    EXPECT_EQ(CRenderImage::CachedDcs(), 0);
}
