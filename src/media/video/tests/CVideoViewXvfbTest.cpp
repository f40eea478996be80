// A painted view shown on an X display by the window layer's presenter: the screen shows what the surface holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CVideoViewBase.h"
#include "KwPlatformTestPump.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestXvfb.h"
#include "KwUserPaint.h"
#include "KwUserPresenter.h"
#include "KwUserWindows.h"
#include "ZrPixmapAccess.h"

TEST(CVideoViewXvfbTest, ScreenShowsTheViewsSurface)
{
    for (const char* tool : {"Xvfb", "import", "compare"})
        KW_TEST_REQUIRE_TOOL(tool);
    CKwTestXvfb xvfb;
    ASSERT_TRUE(xvfb.Start(800, 600)) << "Xvfb did not start";
    xvfb.Use(true);
    const std::string dir = KwTestMakeTempDir("videoxvfb");
    ASSERT_TRUE(KwTestIsScratchFolder(dir));

    WNDCLASSA cls{};
    cls.lpfnWndProc = &DefWindowProcA;
    cls.lpszClassName = "KwVideoViewXHost";
    RegisterClassA(&cls);
    const int x = 40, y = 30, cx = 480, cy = 320;
    HWND window = CreateWindowExA(0, "KwVideoViewXHost", "", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto* view = static_cast<CVideoViewBase*>(CreateVideoView());
    view->SetBackgroundColor(RGB(90, 90, 90));
    ASSERT_TRUE(view->Attach(window, 400, 240, 1, nullptr));
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 400, 240, 4);
    for (int r = 0; r < 240; ++r)
        for (int c = 0; c < 400; ++c) {
            // The ramp adds at most 59 to green, and 0xA0 + 59 still fits the byte, so it never
            // carries into red.
            uint32_t v = ((c / 40 + r / 40) % 2 ? 0x00406080u : 0x00C0A050u) + ((c * 60 / 400) << 8);
            std::memcpy(picture->data + r * picture->pitch + 4 * c, &v, 4);
        }
    view->Blt(picture);
    KwPlatformSettle({}, 5000);
    ASSERT_NE(KwPlatformPresenterOn(), nullptr) << "the presenter did not come up";
    const std::string own = dir + "/surface.png", shown = dir + "/screen.png";
    // Saved once, after the window has settled; only the screenshot is repeated below.
    ASSERT_TRUE(KwPlatformSaveWindowPng(window, own.c_str()));
    // The presenter copies the surface after the paint; wait for the screen to catch up.
    long differ = -1;
    // ImageMagick geometry, here 480x320+40+30: the part of the root window that the popup covers.
    const std::string crop =
        std::to_string(cx) + "x" + std::to_string(cy) + "+" + std::to_string(x) + "+" + std::to_string(y);
    KwPlatformPumpUntil(
        [&] {
            // A crop keeps its old offset on the virtual canvas; +repage drops it so that both
            // images line up from their first pixel.
            KwTestCommandResult shot = xvfb.Run({"import", "-window", "root", "-crop", crop, "+repage", shown});
            if (shot.status != 0)
                return false;
            // compare writes the count of differing pixels to stderr, so the shell redirects it to
            // where the output is read; null: discards the difference image.
            KwTestCommandResult r =
                xvfb.Run({"sh", "-c", "compare -metric AE '" + shown + "' '" + own + "' null: 2>&1"});
            // compare exits with 0 for similar and 1 for different images, and both come with a
            // count. Any other status means that no comparison took place; -1 then keeps the poll
            // going.
            differ = (r.status == 0 || r.status == 1) ? std::stol(r.output) : -1;
            return differ >= 0 && differ <= 16;
        },
        20000);
    // Checked on its own because -1, no comparison at all, would pass the upper limit.
    EXPECT_GE(differ, 0);
    EXPECT_LE(differ, 16) << "pixels of the screen that differ from the surface";
    ZrPixmap_DestroyLinear(picture);
    view->Destroy();
    DestroyWindow(window);
    KwTestRemoveTree(dir);
}
