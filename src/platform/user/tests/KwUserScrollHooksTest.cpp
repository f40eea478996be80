// Keyboard hooks of a thread, called as key messages leave the queue, and ScrollWindowEx over the window surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserHooks.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace KwUserScrollHooksCases {

// One call of a hook procedure: 1 stands for FirstHook and 2 for SecondHook, and m_released is bit
// 31 of the key data.
struct CKeySeen
{
    int m_hook;
    WPARAM m_key;
    bool m_released;
};
std::vector<CKeySeen> g_Seen;
// The handles are globals because each procedure hands its own to CallNextHookEx, and the test
// later picks one of them for removal.
HHOOK g_First = nullptr;
HHOOK g_Second = nullptr;
// Keys that got past the hooks to the window, with one entry for the press and one for the
// release.
std::vector<WPARAM> g_Delivered;

// The call is noted before the key is judged, so a swallowed Escape still shows in g_Seen.
// Returning 1 without CallNextHookEx ends the chain there.
LRESULT CALLBACK FirstHook(int aCode, WPARAM aKey, LPARAM aData)
{
    g_Seen.push_back({1, aKey, (static_cast<unsigned long>(aData) & 0x80000000u) != 0});
    // Escape goes no further.
    if (aKey == VK_ESCAPE)
        return 1;
    return CallNextHookEx(g_First, aCode, aKey, aData);
}

// Passes on whatever the rest of the chain answers, so FirstHook's 1 for Escape travels back
// through here and still discards the key.
LRESULT CALLBACK SecondHook(int aCode, WPARAM aKey, LPARAM aData)
{
    g_Seen.push_back({2, aKey, (static_cast<unsigned long>(aData) & 0x80000000u) != 0});
    return CallNextHookEx(g_Second, aCode, aKey, aData);
}

LRESULT CALLBACK KeyWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_KEYDOWN || aMessage == WM_KEYUP)
        g_Delivered.push_back(aWParam);
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// Registers the class on first use; a later call with the same name keeps the first procedure,
// whatever aProc says. aRect holds edges, not sizes: {10, 50, 30, 70} makes a 20 by 20 window at
// (10, 50).
HWND MakeWindow(const char* aClass, WNDPROC aProc, DWORD aStyle, HWND aParent, RECT aRect)
{
    WNDCLASSA windowClass{};
    if (!GetClassInfoA(nullptr, aClass, &windowClass)) {
        windowClass.lpfnWndProc = aProc;
        windowClass.lpszClassName = aClass;
        RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, aClass, "", aStyle, aRect.left, aRect.top, aRect.right - aRect.left,
                           aRect.bottom - aRect.top, aParent, nullptr, nullptr, nullptr);
}

// The queue emptied as a program's loop would, through the wide calls.
void Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Press and release are both queued before the loop runs, and the hooks run inside Drain. When
// this returns, g_Seen and g_Delivered are complete for the key.
void Tap(UINT aKey)
{
    KwPlatformInjectKey(aKey, true);
    KwPlatformInjectKey(aKey, false);
    Drain();
}

} // namespace KwUserScrollHooksCases

using namespace KwUserScrollHooksCases;

TEST(KwUserScrollHooksTest, KeyboardHooksRunAsKeysLeaveTheQueueAndUnhookInEitherOrder)
{
    HWND window = MakeWindow("KwTestKeys", &KeyWindowProc, WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 50, 50});
    // Keys go to the focus window, so without this g_Delivered would stay empty. The drain clears
    // what creation and focus left in the queue.
    SetFocus(window);
    Drain();
    // Round 0 removes the older hook first and round 1 the newer, so the chain is cut once at each
    // end.
    for (int order = 0; order < 2; ++order) {
        g_Seen.clear();
        g_Delivered.clear();
        g_First = SetWindowsHookExW(WH_KEYBOARD, &FirstHook, nullptr, GetCurrentThreadId());
        g_Second = SetWindowsHookExW(WH_KEYBOARD, &SecondHook, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_First, nullptr);
        ASSERT_NE(g_Second, nullptr);
        Tap(VK_TAB);
        // The newest first, each handing on; bit 31 marks the release.
        ASSERT_EQ(g_Seen.size(), 4u);
        // The four entries are press at hook 2, press at hook 1, release at hook 2, release at
        // hook 1. Index 2 is therefore the first release.
        EXPECT_EQ(g_Seen[0].m_hook, 2);
        EXPECT_EQ(g_Seen[1].m_hook, 1);
        EXPECT_FALSE(g_Seen[0].m_released);
        EXPECT_TRUE(g_Seen[2].m_released);
        EXPECT_EQ(g_Seen[3].m_key, static_cast<WPARAM>(VK_TAB));
        EXPECT_EQ(g_Delivered, (std::vector<WPARAM>{VK_TAB, VK_TAB}));
        g_Delivered.clear();
        Tap(VK_ESCAPE);
        EXPECT_TRUE(g_Delivered.empty()) << "a hook that answers non-zero discards the key";
        // Either hook goes first; the other still runs alone.
        ASSERT_TRUE(UnhookWindowsHookEx(order == 0 ? g_First : g_Second));
        g_Seen.clear();
        Tap('A');
        // One press and one release through the single hook left.
        ASSERT_EQ(g_Seen.size(), 2u);
        EXPECT_EQ(g_Seen[0].m_hook, order == 0 ? 2 : 1);
        ASSERT_TRUE(UnhookWindowsHookEx(order == 0 ? g_Second : g_First));
        // g_First is already removed in both rounds, so a second removal of the same handle has to
        // fail.
        EXPECT_FALSE(UnhookWindowsHookEx(g_First));
        g_Seen.clear();
        Tap('B');
        EXPECT_TRUE(g_Seen.empty());
    }
    // Another thread's hooks never see this thread's keys.
    DWORD otherThread = GetCurrentThreadId() + 1000;
    HHOOK foreign = SetWindowsHookExW(WH_KEYBOARD, &FirstHook, nullptr, otherThread);
    g_Seen.clear();
    Tap('C');
    EXPECT_TRUE(g_Seen.empty());
    UnhookWindowsHookEx(foreign);
    DestroyWindow(window);
}

namespace KwUserScrollHooksCases {

// Claims the background as erased, so that default erasing cannot paint over the bands whose
// pixels the test reads.
LRESULT CALLBACK PlainProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// Ten bands of ten rows, band b in red b * 20.
void PaintBands(HWND aWindow)
{
    HDC dc = GetDC(aWindow);
    for (int band = 0; band < 10; ++band) {
        // Before a scroll, row y has red y / 10 * 20 in whole division: row 20 gives 40 and row 99
        // gives 180. The expected colours below come from this.
        HBRUSH brush = CreateSolidBrush(RGB(band * 20, 0, 0));
        RECT rows{0, band * 10, 100, band * 10 + 10};
        FillRect(dc, &rows, brush);
        DeleteObject(brush);
    }
    ReleaseDC(aWindow, dc);
    // Drawing through GetDC leaves the update region as it was. Validating here makes sure that a
    // later GetUpdateRect shows only what the scroll added.
    ValidateRect(aWindow, nullptr);
}

int RedAt(HWND aWindow, int aX, int aY)
{
    HDC dc = GetDC(aWindow);
    COLORREF colour = GetPixel(dc, aX, aY);
    ReleaseDC(aWindow, dc);
    return GetRValue(colour);
}

} // namespace KwUserScrollHooksCases

TEST(KwUserScrollHooksTest, ScrollWindowExMovesPixelsAndInvalidatesTheUncoveredBand)
{
    HWND window = MakeWindow("KwTestScroll", &PlainProc, WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    // The parent is a borderless popup at (0, 0), so its client and screen coordinates agree and
    // the child's GetWindowRect can be compared with these numbers directly.
    HWND child = MakeWindow("KwTestScrollChild", &PlainProc, WS_CHILD | WS_VISIBLE, window, RECT{10, 50, 30, 70});
    Drain();
    PaintBands(window);
    RECT update{};
    // Rows 20 to 99 move to 0 to 79, which uncovers rows 80 to 99. That is one rectangle, hence
    // SIMPLEREGION.
    EXPECT_EQ(ScrollWindowEx(window, 0, -20, nullptr, nullptr, nullptr, &update, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(RedAt(window, 50, 0), 40) << "row 20 is at the top";
    EXPECT_EQ(RedAt(window, 50, 79), 180) << "row 99 came up to 79";
    EXPECT_EQ(update.top, 80);
    EXPECT_EQ(update.bottom, 100);
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, 100);
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(window, &pending, FALSE));
    EXPECT_EQ(pending.top, 80);
    EXPECT_EQ(pending.bottom, 100);
    RECT place{};
    GetWindowRect(child, &place);
    EXPECT_EQ(place.top, 50) << "children stay without SW_SCROLLCHILDREN";

    // Down by 10 inside a scroll rectangle and a clip: only the clip is drawn, the band is the scroll rectangle's
    // top.
    PaintBands(window);
    RECT scroll{0, 0, 50, 100};
    RECT clip{0, 0, 50, 60};
    // Row y takes its pixels from row y - 10, as long as y is inside the clip. Row 30 gets the 40
    // of row 20, while row 70 is below the clip and keeps its own 140.
    EXPECT_EQ(ScrollWindowEx(window, 0, 10, &scroll, &clip, nullptr, &update, 0), SIMPLEREGION);
    EXPECT_EQ(RedAt(window, 10, 30), 40) << "row 20 moved to 30";
    EXPECT_EQ(RedAt(window, 10, 70), 140) << "outside the clip: untouched";
    EXPECT_EQ(RedAt(window, 80, 30), 60) << "outside the scroll rectangle: untouched";
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.bottom, 10);
    EXPECT_EQ(update.right, 50);
    EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE)) << "nothing invalidated without SW_INVALIDATE";
    // Pixels scrolled into the clip from outside it are drawn: no band.
    RECT inner{0, 20, 50, 60};
    // The uncovered rows 0 to 9 lie above this clip, so nothing is left to repaint. Row 10 has
    // held the red 0 of row 0 since the last scroll, and that now reaches row 20.
    EXPECT_EQ(ScrollWindowEx(window, 0, 10, &scroll, &inner, nullptr, &update, 0), NULLREGION);
    EXPECT_EQ(RedAt(window, 10, 20), 0) << "row 10, moved down twice";

    // Children move with SW_SCROLLCHILDREN; a region receives the band.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // Moving right by 5 and up by 20 uncovers a strip on the left and a band at the bottom.
    // Together they form an L, which no single rectangle can describe.
    EXPECT_EQ(ScrollWindowEx(window, 5, -20, nullptr, nullptr, region, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE),
              COMPLEXREGION);
    GetWindowRect(child, &place);
    // The child was at (10, 50), and 10 + 5 and 50 - 20 give its new corner.
    EXPECT_EQ(place.left, 15);
    EXPECT_EQ(place.top, 30);
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 100);
    DeleteObject(region);
    EXPECT_EQ(ScrollWindowEx(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
    DestroyWindow(window);
}
