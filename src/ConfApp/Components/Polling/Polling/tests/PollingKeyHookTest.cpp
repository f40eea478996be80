// The Tab key through the thread's keyboard hook: it reaches the main window that holds the focus, for any number
// of windows closed in either order. (A table of five slots indexed by the live-window count used to call a closed
// window or skip a live one.)
#include <gtest/gtest.h>

#include <vector>

#include "KwUserInput.h"
#include "KwUserWindows.h"
#include "PollingKeyHook.h"

namespace {

struct CTarget : IPollingTabTarget
{
    void OnTabReleased() override { ++m_tabs; }
    int m_tabs = 0;
};

HWND MakeWindow(HWND aParent, DWORD aStyle)
{
    WNDCLASSA windowClass{};
    if (!GetClassInfoA(nullptr, "KwPollTestKeys", &windowClass)) {
        windowClass.lpfnWndProc = &DefWindowProcA;
        windowClass.lpszClassName = "KwPollTestKeys";
        RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, "KwPollTestKeys", "", aStyle, 0, 0, 100, 100, aParent, nullptr, nullptr, nullptr);
}

void Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Tab()
{
    KwPlatformInjectKey(VK_TAB, true);
    KwPlatformInjectKey(VK_TAB, false);
    Drain();
}

} // namespace

TEST(PollingKeyHookTest, TabReachesTheFocusedWindowWithWindowsClosedInEitherOrder)
{
    for (int order = 0; order < 2; ++order) {
        HWND top = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
        HWND first = MakeWindow(top, WS_CHILD | WS_VISIBLE);
        HWND second = MakeWindow(top, WS_CHILD | WS_VISIBLE);
        HWND field = MakeWindow(second, WS_CHILD | WS_VISIBLE);
        CTarget a;
        CTarget b;
        ASSERT_TRUE(PollingKeyHookAdd(first, &a));
        ASSERT_TRUE(PollingKeyHookAdd(second, &b));
        SetFocus(field);
        Drain();
        Tab();
        EXPECT_EQ(a.m_tabs, 0);
        EXPECT_EQ(b.m_tabs, 1) << "the window holding the focus, not the newest or the oldest";
        SetFocus(first);
        Tab();
        EXPECT_EQ(a.m_tabs, 1);
        // Close one; the other still gets its Tab, the closed one never again.
        HWND gone = order == 0 ? first : second;
        HWND kept = order == 0 ? second : first;
        CTarget& keptTarget = order == 0 ? b : a;
        PollingKeyHookRemove(gone);
        DestroyWindow(gone);
        SetFocus(kept);
        const int before = keptTarget.m_tabs;
        Tab();
        EXPECT_EQ(keptTarget.m_tabs, before + 1);
        EXPECT_TRUE(PollingKeyHookInstalled());
        PollingKeyHookRemove(kept);
        EXPECT_FALSE(PollingKeyHookInstalled()) << "the hook goes with the last window";
        Tab();
        EXPECT_EQ(keptTarget.m_tabs, before + 1);
        DestroyWindow(top);
    }
    EXPECT_FALSE(PollingKeyHookAdd(nullptr, nullptr));
}
