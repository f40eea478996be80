// The video view on windows of the window layer: geometry by display mode, buffers, the view list, full screen
// across views and threads, and pictures of the painted window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "CVideoViewBase.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwGdiDc.h"
#include "KwTestPump.h"
#include "KwTestWindowGolden.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "ZrPixmapAccess.h"
#include "ZrTestLogCapture.h"

namespace {

// Registers the class on each call and ignores the result: once the name is taken the registration
// fails and the existing class is used. A child is placed at (10, 10) of its parent, a popup at
// (10, 10) of the screen.
HWND MakeWindow(int aWidth, int aHeight, HWND aParent = nullptr)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &DefWindowProcA;
    cls.lpszClassName = "KwVideoViewHost";
    RegisterClassA(&cls);
    DWORD style = aParent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    return CreateWindowExA(0, "KwVideoViewHost", "", style, 10, 10, aWidth, aHeight, aParent, nullptr, nullptr,
                           nullptr);
}

// A view that is attached and entered in the view list.
CVideoViewBase* AttachedView(HWND aWindow, int aWidth, int aHeight, int aMode)
{
    auto* view = static_cast<CVideoViewBase*>(CreateVideoView());
    // Read before Attach, because the view could enter the list during that call. The entry may
    // also need messages to be handled, hence the pump.
    size_t before = VD_ListedViews();
    EXPECT_TRUE(view->Attach(aWindow, aWidth, aHeight, aMode, nullptr));
    KwTestPumpUntil([&] { return VD_ListedViews() > before; }, "the view entered the list");
    return view;
}

void Settle(HWND aWindow)
{
    // An empty update region means no paint is pending; FALSE asks without erasing the background.
    KwTestPumpUntil([&] { return !GetUpdateRect(aWindow, nullptr, FALSE); }, "the window painted");
}

// Three bands from the top: red, green, blue, the middle one aMiddle rows high.
ZrPixmap* Bands(int aWidth, int aHeight, int aMiddle)
{
    ZrPixmap* px = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, aWidth, aHeight, 4);
    // For 480 rows with 360 in the middle this is 60, so rows 60 to 419 are green.
    const int top = (aHeight - aMiddle) / 2;
    for (int y = 0; y < aHeight; ++y) {
        uint32_t c = y < top ? 0x00C03030u : (y < top + aMiddle ? 0x0030A040u : 0x003040C0u);
        for (int x = 0; x < aWidth; ++x)
            std::memcpy(px->data + y * px->pitch + 4 * x, &c, 4);
    }
    return px;
}

} // namespace

TEST(CVideoViewBaseTest, AttachRefusesEmptySizesAndReModesTheSameWindow)
{
    HWND window = MakeWindow(400, 300);
    VideoView* view = CreateVideoView();
    auto* base = static_cast<CVideoViewBase*>(view);
    EXPECT_FALSE(view->Attach(window, 0, 240, 1, nullptr));
    EXPECT_FALSE(view->Attach(window, 320, -1, 1, nullptr));
    // A refused Attach must leave the view as it was, with neither window nor renderer.
    EXPECT_EQ(base->GetRenderWindow(), nullptr);
    EXPECT_EQ(base->Render(), nullptr);
    // A handle that belongs to no window is refused as well.
    EXPECT_FALSE(view->Attach(reinterpret_cast<HWND>(0x7777), 320, 240, 1, nullptr));

    ASSERT_TRUE(view->Attach(window, 320, 240, 1, nullptr));
    CRenderBase* render = base->Render();
    ASSERT_NE(render, nullptr);
    // Attaching again to the same window with the same size only changes the mode. Mode 2 fills
    // the whole 400x300 client area, which the rectangle below shows.
    ASSERT_TRUE(view->Attach(window, 320, 240, 2, nullptr));
    EXPECT_EQ(base->DisplayMode(), 2);
    EXPECT_EQ(base->Render(), render) << "the same size keeps the renderer";
    RECT d = base->GetDisplayRect();
    EXPECT_EQ(d.right, 400);
    EXPECT_EQ(d.bottom, 300);
    view->Detach();
    view->Destroy();
    DestroyWindow(window);
}

TEST(CVideoViewBaseTest, CroppingModesAndTheUnchangedSize)
{
    ZrTestLogCapture log;
    HWND window = MakeWindow(640, 360);
    auto* view = static_cast<CVideoViewBase*>(CreateVideoView());
    // Mode 5 crops to 16:9: a width of 640 leaves 640 * 9 / 16 = 360 rows. The window has that
    // very size, so the display image is unscaled and single pixels can be compared.
    ASSERT_TRUE(view->Attach(window, 640, 480, 5, nullptr));
    EXPECT_EQ(view->GetBufferSize().cx, 640);
    EXPECT_EQ(view->GetBufferSize().cy, 360);
    EXPECT_EQ(view->GetBackgroundColor(), 0u) << "black margins while cropping";
    // The green band is exactly as high as the crop, so being one row off would bring red into the
    // first row or blue into the last.
    ZrPixmap* picture = Bands(640, 480, 360);
    view->Blt(picture);
    ZrPixmap* shown = view->GetDisplayImage();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->height, 360);
    uint32_t top, bottom;
    std::memcpy(&top, shown->data, 4);
    std::memcpy(&bottom, shown->data + 359 * shown->pitch + 4 * 639, 4);
    EXPECT_EQ(top & 0xFFFFFF, 0x30A040u) << "the centred 16:9 part";
    EXPECT_EQ(bottom & 0xFFFFFF, 0x30A040u);

    // The same request crops to the same buffers: nothing happens.
    CRenderBase* render = view->Render();
    // Only messages from the request below may count.
    log.Clear();
    EXPECT_TRUE(view->ResizeBuffer(640, 480, nullptr));
    EXPECT_EQ(view->Render(), render);
    EXPECT_EQ(log.Count("VideoView::ResizeBuffer: HWND"), 0u);

    // Mode 4 crops to 4:3, so 720 rows keep 720 * 4 / 3 = 960 columns.
    view->SetDisplayMode(4);
    EXPECT_TRUE(view->ResizeBuffer(1280, 720, nullptr));
    EXPECT_EQ(view->GetBufferSize().cx, 960);
    EXPECT_EQ(view->GetBufferSize().cy, 720);
    // The mode change alone brings the buffer back to the uncropped width; no ResizeBuffer call
    // follows it.
    view->SetDisplayMode(1);
    EXPECT_EQ(view->GetBufferSize().cx, 1280);
    EXPECT_NE(view->GetBackgroundColor(), 0u) << "the saved colour is back";
    EXPECT_FALSE(view->ResizeBuffer(0, 10, nullptr));
    EXPECT_EQ(log.Count("Invalid parameters"), 1u);
    ZrPixmap_DestroyLinear(picture);
    // The view is destroyed before its window, because a window being destroyed takes its attached
    // view along.
    view->Destroy();
    DestroyWindow(window);
}

TEST(CVideoViewBaseTest, DisplayRectanglesByMode)
{
    // Mode 1 fits the picture in proportion: 320x240 in 400x200 becomes 266x200, starting at (400
    // - 266) / 2 = 67. Mode 0 keeps the picture's size and shrinks only what does not fit, as
    // 640x480 in 400x400 shows. Mode 5 crops first: 640x360 becomes 400x225, starting at 175 / 2 =
    // 87.
    struct Case
    {
        int mode, w, h, cx, cy;
        RECT want;
    } cases[] = {
        {1, 320, 240, 400, 400, {0, 50, 400, 350}},  {1, 320, 240, 400, 200, {67, 0, 333, 200}},
        {0, 320, 240, 400, 400, {40, 80, 360, 320}}, {0, 640, 480, 400, 400, {0, 50, 400, 350}},
        {2, 320, 240, 400, 200, {0, 0, 400, 200}},   {3, 320, 240, 400, 200, {40, 0, 360, 200}},
        {5, 640, 480, 400, 400, {0, 87, 400, 312}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.mode << " " << c.w << "x" << c.h << " in " << c.cx << "x" << c.cy);
        HWND window = MakeWindow(c.cx, c.cy);
        auto* view = static_cast<CVideoViewBase*>(CreateVideoView());
        ASSERT_TRUE(view->Attach(window, c.w, c.h, c.mode, nullptr));
        RECT d = view->GetDisplayRect();
        EXPECT_EQ(d.left, c.want.left);
        EXPECT_EQ(d.top, c.want.top);
        EXPECT_EQ(d.right, c.want.right);
        EXPECT_EQ(d.bottom, c.want.bottom);
        HRGN margin = view->GetMarginRegion();
        // Mode 2 covers the client area, so there is no margin and no region.
        if (c.mode == 2) {
            EXPECT_EQ(margin, nullptr);
        } else {
            ASSERT_NE(margin, nullptr);
            EXPECT_FALSE(PtInRegion(margin, (d.left + d.right) / 2, (d.top + d.bottom) / 2));
            // A rectangle's bottom is exclusive, so row d.bottom already belongs to the lower
            // margin, just as d.top - 1 is the last row of the upper one.
            if (d.top > 0) {
                EXPECT_TRUE(PtInRegion(margin, c.cx / 2, d.top - 1));
                EXPECT_TRUE(PtInRegion(margin, c.cx / 2, d.bottom));
            }
        }
        view->Destroy();
        DestroyWindow(window);
    }
}

TEST(CVideoViewBaseTest, EmptyTextItemsAreSkipped)
{
    ZrTestLogCapture log;
    auto* view = static_cast<CVideoViewBase*>(CreateVideoView());
    VDTextAttributes items = {
        {1, 2, nullptr, 0, "one", TRUE}, {3, 4, nullptr, 0, nullptr, TRUE}, {5, 6, nullptr, 0, "three", FALSE}};
    EXPECT_TRUE(view->SetTextAttributes(&items));
    // The item without text is dropped and the one after it moves up to index 1. An item whose
    // last field is FALSE is still kept.
    ASSERT_EQ(view->GetTextItems().size(), 2u);
    EXPECT_STREQ(view->GetTextItems()[1].strText, "three");
    EXPECT_NE(view->GetTextItems()[0].strText, items[0].strText) << "the view keeps its own copy";
    EXPECT_EQ(log.Count("CVideoViewBase::SetTextAttributes: strText is NULL!"), 1u);
    view->Destroy();
}

TEST(CVideoViewBaseTest, OneFullScreenViewAndTheOthersResumeAfterIt)
{
    HWND parent = MakeWindow(500, 400);
    HWND child = MakeWindow(200, 150, parent);
    HWND other = MakeWindow(300, 200);
    CVideoViewBase* full = AttachedView(child, 320, 240, 1);
    CVideoViewBase* second = AttachedView(other, 320, 240, 1);
    // The view sits in a child window, so its ancestor has to be enlarged with it. Meanwhile the
    // mode becomes 2, to be put back to 1 on leaving, and the other listed view is suspended.
    EXPECT_TRUE(full->SetFullScreen(TRUE));
    EXPECT_TRUE(VD_ScreenCovered());
    EXPECT_EQ(full->DisplayMode(), 2);
    EXPECT_TRUE(second->IsSuspended());
    RECT r{};
    GetWindowRect(parent, &r);
    // The child lies at (10, 10) in its parent, so for the child to reach the screen's edge the
    // parent must start left of 0.
    EXPECT_LT(r.left, 0) << "the ancestor covers the screen";
    EXPECT_TRUE(full->SetFullScreen(TRUE)) << "already full screen";
    // While one view holds the screen, another can neither take it nor give it up.
    EXPECT_FALSE(second->SetFullScreen(TRUE));
    EXPECT_FALSE(second->SetFullScreen(FALSE));

    EXPECT_TRUE(full->SetFullScreen(FALSE));
    EXPECT_FALSE(VD_ScreenCovered());
    EXPECT_EQ(full->DisplayMode(), 1);
    // The other view is resumed through messages, not within the call, so the test has to pump.
    KwTestPumpUntil([&] { return !second->IsSuspended(); }, "the other view resumed");
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 200);
    // Leaving twice is refused, unlike entering twice, which succeeds.
    EXPECT_FALSE(full->SetFullScreen(FALSE));
    full->Destroy();
    second->Destroy();
    // The parent takes its child window with it, so child is not destroyed separately.
    DestroyWindow(parent);
    DestroyWindow(other);
}

TEST(CVideoViewBaseTest, FullScreenFromAnotherThreadGoesThroughTheWindow)
{
    HWND window = MakeWindow(300, 200);
    CVideoViewBase* view = AttachedView(window, 320, 240, 1);
    // Neither TRUE nor FALSE, so it means that the call has not returned yet.
    std::atomic<int> result{-1};
    std::thread caller([&] { result = view->SetFullScreen(TRUE); });
    // The call on the other thread is answered by this one, which owns the window. Joining before
    // pumping would leave both threads waiting for each other.
    KwTestPumpUntil([&] { return result.load() != -1; }, "the switch answered");
    caller.join();
    EXPECT_EQ(result.load(), TRUE);
    EXPECT_TRUE(VD_ScreenCovered());
    std::thread back([&] { result = view->SetFullScreen(FALSE); });
    // result still holds TRUE from the first switch, so the wait really turns on the screen no
    // longer being covered.
    KwTestPumpUntil([&] { return result.load() == TRUE && !VD_ScreenCovered(); }, "the view left full screen");
    back.join();
    view->Destroy();
    DestroyWindow(window);
}

TEST(CVideoViewBaseTest, DestroyedWindowTakesItsViewAlong)
{
    HWND window = MakeWindow(100, 100);
    size_t before = VD_ListedViews();
    // The returned pointer is dropped on purpose: no Destroy follows, since the window's end is
    // what must remove the view.
    AttachedView(window, 64, 48, 2);
    EXPECT_EQ(VD_ListedViews(), before + 1);
    DestroyWindow(window);
    EXPECT_EQ(VD_ListedViews(), before);
}

TEST(CVideoViewBaseTest, PaintedViewsInFourModes)
{
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    ASSERT_NE(font, nullptr);
    // A 5:3 picture in a 3:2 window: every mode gives another rectangle.
    const int w = 400, h = 240, cx = 480, cy = 320;
    // In the 480x320 window, mode 0 shows the picture at 400x240, mode 1 at 480x288, mode 4 crops
    // it to 320x240 and shows about 426x320, and mode 5 crops it to 400x225 and shows 480x270.
    for (int mode : {0, 1, 4, 5}) {
        SCOPED_TRACE(mode);
        HWND window = MakeWindow(cx, cy);
        auto* view = static_cast<CVideoViewBase*>(CreateVideoView());
        view->SetBackgroundColor(RGB(90, 90, 90)); // modes 4 and 5 keep black margins
        size_t listed = VD_ListedViews();
        ASSERT_TRUE(view->Attach(window, w, h, mode, nullptr));
        KwTestPumpUntil([&] { return VD_ListedViews() > listed; }, "the view entered the list");
        // Overlays inside the picture's corners, placed by the face's own extent and height.
        const RECT d = view->GetDisplayRect();
        // The text is measured with the same font that will draw it, so the right-aligned and
        // bottom-aligned items stay inside the picture. The old font is selected back before the
        // DC is released.
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE extent{};
        GetTextExtentPoint32A(dc, "Camera 1", 8, &extent);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        const std::string label = "mode " + std::to_string(mode);
        // The third item is switched off and must not appear in the painted window.
        VDTextAttributes items = {{d.right - extent.cx - 6, d.top + 4, font, RGB(255, 255, 255), "Camera 1", TRUE},
                                  {d.left + 6, d.bottom - tm.tmHeight - 4, font, RGB(255, 220, 0), label.c_str(), TRUE},
                                  {d.left + 6, d.top + 4, font, RGB(255, 0, 0), "hidden", FALSE}};
        view->SetTextAttributes(&items);
        tagBannerProperty banner{};
        banner.nBgPosPercent = 30;
        banner.nBgHeightPercent = 20;
        banner.nBgTransPercent = 40;
        banner.dwBgColor = RGB(20, 40, 120);
        banner.eAlign = AF_CENTER;
        banner.lfFont.lfHeight = -14;
        std::strcpy(banner.lfFont.lfFaceName, "Arial");
        banner.dwTextColor = RGB(255, 255, 255);
        banner.strText = "Weekly meeting";
        banner.nMilliSeconds = 500;
        banner.bEnable = TRUE;
        ASSERT_TRUE(view->SetBannerProperty(&banner));
        ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, w, h, 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Cells of 40 pixels with a red ramp from left to right. The ramp adds at most 59,
                // and 0x80 + 59 is below 256, so red never overflows its byte.
                uint32_t c = ((x / 40 + y / 40) % 2 ? 0x00406080u : 0x0080A0C0u) + ((x * 60 / w) << 16);
                // The border is 4 pixels wide. Mode 5 cuts 7 rows from the top and more than 4
                // from the bottom, and mode 4 cuts 40 columns from each side, so the border
                // disappears on the cropped sides only.
                if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4)
                    c = 0x00E0E0E0u; // the picture's own edge shows what a crop leaves
                std::memcpy(picture->data + y * picture->pitch + 4 * x, &c, 4);
            }
        view->Blt(picture);
        // The comparison needs a finished paint; Blt alone does not guarantee that the window
        // shows the picture.
        Settle(window);
        EXPECT_TRUE(KwTestWindowMatchesGolden(window, "video-view-mode" + std::to_string(mode)));
        ZrPixmap_DestroyLinear(picture);
        view->Destroy();
        DestroyWindow(window);
    }
    // The text items of all four views refer to this font, so it is deleted after the last of them
    // is gone.
    DeleteObject(font);
}
