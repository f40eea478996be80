// The headless screen source: formats of the depth profiles, copies with the caller's stride, change notices,
// display devices; and registered messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiObjects.h"
#include "KwUserDisplayDevices.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserRegisteredMessages.h"
#include "KwUserScreenSource.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace KwUserScreenSourceCases {

// Empties the calling thread's queue so that pending paints happen before the checks. The limit of
// 1000 keeps a message that keeps coming back from hanging the test.
void Pump()
{
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageA(&m);
}

// A shown pop-up of one solid colour (no frame, so its whole surface is the colour).
HWND SolidWindow(COLORREF aColour, RECT aRect)
{
    // The brush must outlive this call, because the window class goes on using it for its
    // background. For the same reason an earlier colour's brush is not deleted when a new one is
    // made.
    static HBRUSH brush = nullptr;
    static COLORREF made = CLR_INVALID;
    if (made != aColour) {
        brush = CreateSolidBrush(aColour);
        made = aColour;
    }
    // The colour is part of the class name, so each colour has a class with its own brush. Asking
    // for the same colour again fails to register, and the window then uses the class already
    // there.
    const std::string name = "KwScreenSolid" + std::to_string(aColour);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = brush;
    wc.lpszClassName = name.c_str();
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, name.c_str(), "", WS_POPUP | WS_VISIBLE, aRect.left, aRect.top,
                             aRect.right - aRect.left, aRect.bottom - aRect.top, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(w);
    Pump();
    return w;
}

// Collects what a watcher is told. Its address is the context given to m_Watch, so the watcher has
// to be removed before the log goes out of scope.
struct CKwNoticeLog
{
    std::vector<RECT> m_Rects;
    std::vector<HCURSOR> m_Cursors;
    static void Notice(void* aContext, const RECT* aRect, HCURSOR aCursor)
    {
        CKwNoticeLog* log = static_cast<CKwNoticeLog*>(aContext);
        // A notice with a rectangle is about changed pixels; one without is about the cursor.
        if (aRect != nullptr)
            log->m_Rects.push_back(*aRect);
        else
            log->m_Cursors.push_back(aCursor);
    }
};

// True when a single rectangle contains the whole of aWant. Several that cover it just between
// them do not count.
bool Covers(const std::vector<RECT>& aRects, const RECT& aWant)
{
    for (const RECT& r : aRects) {
        if (r.left <= aWant.left && r.top <= aWant.top && r.right >= aWant.right && r.bottom >= aWant.bottom)
            return true;
    }
    return false;
}

TEST(KwUserScreenSourceTest, ProfilesGiveTheirFormatAndCopiesKeepTheStride)
{
    const KwPlatformScreenSource* source = KwPlatformScreen();
    ASSERT_STREQ(source->m_Name, "headless");
    char why[64] = "x";
    ASSERT_TRUE(source->m_Open(why, sizeof(why)));
    EXPECT_STREQ(why, "");
    SolidWindow(RGB(200, 100, 50), RECT{10, 20, 50, 40});

    struct Case
    {
        int m_Bits;
        // Bytes per pixel in the copied rows, which is not the profile's depth divided by 8: 24
        // bits are copied as 4 bytes and 4 bits as 1.
        int m_CopyBytes;
        DWORD m_Masks[3];
        BOOL m_TrueColour;
    };
    const Case cases[] = {
        {32, 4, {0xFF0000, 0xFF00, 0xFF}, TRUE},
        {24, 4, {0xFF0000, 0xFF00, 0xFF}, TRUE},
        {16, 2, {0xF800, 0x07E0, 0x001F}, TRUE},
        {8, 1, {0, 0, 0}, FALSE},
        {4, 1, {0, 0, 0}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Bits);
        ASSERT_TRUE(KwPlatformSetScreenProfile(c.m_Bits));
        CKwScreenFormat format;
        ASSERT_TRUE(source->m_Format(format));
        EXPECT_EQ(format.m_Width, 1024);
        EXPECT_EQ(format.m_Height, 768);
        EXPECT_EQ(format.m_BitsPerPixel, c.m_Bits);
        EXPECT_EQ(format.m_TrueColour, c.m_TrueColour);
        EXPECT_EQ(format.m_RedMask, c.m_Masks[0]);
        EXPECT_EQ(format.m_GreenMask, c.m_Masks[1]);
        EXPECT_EQ(format.m_BlueMask, c.m_Masks[2]);

        // Rows padded by 12 bytes: the padding and everything outside the rectangle stay as they were.
        const int stride = 1024 * c.m_CopyBytes + 12;
        std::vector<BYTE> bits(static_cast<size_t>(stride) * 768, 0xEE);
        // The rectangle overlaps the window's top left corner at 10,20, so the copy holds both
        // window and desktop pixels.
        ASSERT_TRUE(source->m_Copy(RECT{5, 15, 30, 25}, bits.data(), stride));
        // Pixels sit in the buffer at their screen position, not relative to the rectangle's
        // corner. Column 12 of row 22 lies in the window, and column 4 is one to the left of the
        // rectangle.
        const BYTE* inside = bits.data() + 22 * stride + 12 * c.m_CopyBytes;
        const BYTE* outside = bits.data() + 22 * stride + 4 * c.m_CopyBytes;
        EXPECT_EQ(outside[0], 0xEE);
        EXPECT_EQ(bits[static_cast<size_t>(22) * stride + 1024 * c.m_CopyBytes], 0xEE);
        if (c.m_CopyBytes == 4) {
            // The bytes run blue, green, red and a zero, so RGB(200, 100, 50) reads 50, 100, 200,
            // 0.
            EXPECT_EQ(inside[0], 50);
            EXPECT_EQ(inside[1], 100);
            EXPECT_EQ(inside[2], 200);
            EXPECT_EQ(inside[3], 0);
        } else if (c.m_CopyBytes == 2) {
            uint16_t p;
            std::memcpy(&p, inside, 2);
            // Five, six and five bits: 200 >> 3 is 25, 100 >> 2 is 25 and 50 >> 3 is 6, giving
            // 51200 + 800 + 6 = 52006.
            EXPECT_EQ(p, ((200 >> 3) << 11) | ((100 >> 2) << 5) | (50 >> 3));
        } else {
            RGBQUAD palette[256];
            ASSERT_EQ(source->m_Palette(palette, 256), 256u);
            // The index of the palette colour nearest to the window's, and the desktop's differs from it.
            int best = 0;
            int bestDistance = 1 << 30;
            for (int i = 0; i < 256; ++i) {
                const int dr = 200 - palette[i].rgbRed, dg = 100 - palette[i].rgbGreen, db = 50 - palette[i].rgbBlue;
                // The strict comparison keeps the lowest index when two colours are equally near.
                if (dr * dr + dg * dg + db * db < bestDistance) {
                    bestDistance = dr * dr + dg * dg + db * db;
                    best = i;
                }
            }
            EXPECT_EQ(inside[0], best);
            // Column 6 of row 16 is inside the copied rectangle but outside the window, so it
            // shows the desktop.
            EXPECT_NE(bits[static_cast<size_t>(16) * stride + 6], best);
        }
        if (!c.m_TrueColour) {
            RGBQUAD palette[256];
            EXPECT_EQ(source->m_Palette(palette, 256), 256u);
        } else {
            RGBQUAD palette[4];
            EXPECT_EQ(source->m_Palette(palette, 4), 0u);
        }
    }
    EXPECT_FALSE(KwPlatformSetScreenProfile(15));
    // The profile holds for the whole process, so it is set back to 32 bits after the loop.
    KwPlatformSetScreenProfile(32);
}

TEST(KwUserScreenSourceTest, WatchersHearPaintsMovesAndCursors)
{
    const KwPlatformScreenSource* source = KwPlatformScreen();
    CKwNoticeLog log;
    ASSERT_TRUE(source->m_Watch(&CKwNoticeLog::Notice, &log));
    // The same function with the same context is refused a second time, so one watcher is not told
    // twice.
    EXPECT_FALSE(source->m_Watch(&CKwNoticeLog::Notice, &log));

    HWND w = SolidWindow(RGB(0, 0, 255), RECT{100, 100, 200, 150});
    EXPECT_TRUE(Covers(log.m_Rects, RECT{100, 100, 200, 150}));
    // Cleared between steps so that each check can be met just by the notices of its own step.
    log.m_Rects.clear();

    // A move tells both places: what it uncovered and where it went.
    SetWindowPos(w, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    EXPECT_TRUE(Covers(log.m_Rects, RECT{100, 100, 200, 150}));
    EXPECT_TRUE(Covers(log.m_Rects, RECT{300, 200, 400, 250}));
    log.m_Rects.clear();

    ShowWindow(w, SW_HIDE);
    Pump();
    EXPECT_TRUE(Covers(log.m_Rects, RECT{300, 200, 400, 250}));

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(arrow);
    SetCursor(cross);
    ASSERT_FALSE(log.m_Cursors.empty());
    EXPECT_EQ(log.m_Cursors.back(), cross);

    // A null function removes the watcher with this context. Doing it again finds none and gives
    // FALSE.
    ASSERT_TRUE(source->m_Watch(nullptr, &log));
    EXPECT_FALSE(source->m_Watch(nullptr, &log));
    log.m_Rects.clear();
    ShowWindow(w, SW_SHOW);
    Pump();
    EXPECT_TRUE(log.m_Rects.empty());
    DestroyWindow(w);
}

// A removal returns only after the notices other threads copied have run (the notice's library may be unloaded
// next); a notice may remove its own watcher without waiting for itself.
TEST(KwUserScreenSourceTest, ARemovedWatcherIsNoLongerRunningWhenTheRemovalReturns)
{
    // A notice that stays inside its call until released, so the test can start a removal at a
    // moment when the notice is certainly running.
    struct CBlocking
    {
        std::atomic<bool> m_Entered{false}, m_Release{false}, m_Left{false};
        static void Notice(void* aContext, const RECT*, HCURSOR)
        {
            auto* self = static_cast<CBlocking*>(aContext);
            self->m_Entered = true;
            while (!self->m_Release)
                std::this_thread::yield();
            self->m_Left = true;
        }
    } blocking;
    CKwScreenWatchers watchers;
    ASSERT_TRUE(watchers.Watch(&CBlocking::Notice, &blocking));
    std::thread teller([&] { watchers.Tell(nullptr, nullptr); });
    // The removal must not start before the notice is under way, or there would be nothing for it
    // to wait for.
    while (!blocking.m_Entered)
        std::this_thread::yield();
    std::atomic<bool> removing{false}, removed{false};
    std::thread remover([&] {
        removing = true;
        EXPECT_TRUE(watchers.Watch(nullptr, &blocking));
        removed = true;
    });
    while (!removing)
        std::this_thread::yield();
    // Gives a removal that does not wait plenty of turns to return and be caught. The loop is
    // bounded because the correct outcome is that the flag stays false.
    for (int i = 0; i < 20000 && !removed; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(removed) << "the removal returned while the notice still ran";
    // Must come before the joins: the remover waits for the notice, and the notice waits for this
    // flag.
    blocking.m_Release = true;
    remover.join();
    teller.join();
    EXPECT_TRUE(blocking.m_Left);

    // Removes itself from within its own notice. A removal that waited for all running notices
    // would wait for itself here and never return.
    struct CSelfRemoving
    {
        CKwScreenWatchers* m_Watchers;
        int m_Calls = 0;
        static void Notice(void* aContext, const RECT*, HCURSOR)
        {
            auto* self = static_cast<CSelfRemoving*>(aContext);
            ++self->m_Calls;
            self->m_Watchers->Watch(nullptr, self);
        }
    } self{&watchers};
    ASSERT_TRUE(watchers.Watch(&CSelfRemoving::Notice, &self));
    watchers.Tell(nullptr, nullptr);
    watchers.Tell(nullptr, nullptr);
    // The second Tell finds no watcher left, so the count stays at 1.
    EXPECT_EQ(self.m_Calls, 1);
    EXPECT_TRUE(watchers.Empty());
}

TEST(KwUserScreenSourceTest, DisplayDevicesFollowTheMonitors)
{
    // Right and bottom edges are exclusive: the second monitor is 2304 - 1280 = 1024 wide and
    // starts where the first ends.
    const RECT two[] = {{0, 0, 1280, 1024}, {1280, 0, 2304, 768}};
    ASSERT_TRUE(KwPlatformSetMonitors(two, 2));
    KwPlatformSetScreenProfile(16);
    DISPLAY_DEVICEA device{};
    device.cb = sizeof(device);
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, 0));
    EXPECT_STREQ(device.DeviceName, "\\\\.\\DISPLAY1");
    EXPECT_EQ(device.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 1, &device, 0));
    EXPECT_EQ(device.StateFlags, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
    // Two monitors have the indexes 0 and 1; the failure at 2 is what ends a caller's loop.
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 2, &device, 0));

    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    // A null name means the primary display, and the depth comes from the screen profile set
    // above.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1280u);
    EXPECT_EQ(mode.dmPelsHeight, 1024u);
    EXPECT_EQ(mode.dmBitsPerPel, 16u);
    ASSERT_TRUE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPosition.x, 1280);
    EXPECT_EQ(mode.dmPelsWidth, 1024u);
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY3", ENUM_CURRENT_SETTINGS, &mode));
    // The same call succeeds with ENUM_CURRENT_SETTINGS, but mode index 0 is refused: no list of
    // modes is offered.
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &mode));

    CKwScreenFormat format;
    KwPlatformScreen()->m_Format(format);
    // The screen source reports the primary monitor's size, not the 2304 pixels both span
    // together.
    EXPECT_EQ(format.m_Width, 1280);
    EXPECT_EQ(format.m_Height, 1024);
}

TEST(KwUserScreenSourceTest, RegisteredMessagesAreOnePerName)
{
    const UINT draw = RegisterWindowMessageA("Vantorel.Update.DrawRect");
    // Registered messages lie in the range from 0xC000 up, clear of the system's and the
    // applications' own numbers.
    EXPECT_GE(draw, 0xC000u);
    // Names are compared without regard to case, so both spellings share one number.
    EXPECT_EQ(RegisterWindowMessageA("vantorel.update.drawrect"), draw);
    EXPECT_NE(RegisterWindowMessageA("Vantorel.Update.Mouse"), draw);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

} // namespace KwUserScreenSourceCases
