// The chooser's combo box: the version codes of the operating system profile, the swallowed clicks of an empty box
// on Windows XP, the hover tracker's repaint and leave, the drop button's colours and the lists opening upwards.
#include <gtest/gtest.h>

#include "CHoverComboBox.h"
#include "KwControlsStandard.h"
#include "KwGdiDraw.h"
#include "KwPlatformModules.h"
#include "KwTestClockHeld.h"
#include "KwTestSettle.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// Below the hover box: counts the presses that reach the standard combo box.
WNDPROC g_pStandard = nullptr;
int g_nPresses = 0;

LRESULT CALLBACK CountPresses(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // A second press soon after is a double click.
    if (aMessage == WM_LBUTTONDOWN || aMessage == WM_LBUTTONDBLCLK)
        ++g_nPresses;
    return CallWindowProcW(g_pStandard, aWindow, aMessage, aWParam, aLParam);
}

// The profile the tests change, restored afterwards.
class CAsVersionProfile
{
public:
    ~CAsVersionProfile()
    {
        KwPlatformSetVersionFails(true, false);
        KwPlatformSetVersionFails(false, false);
        KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
    }
};

TEST(AsOSVersionCodeTest, NamesTheOldSystemsAndNothingLater)
{
    CAsVersionProfile restore;
    struct Row
    {
        DWORD m_platform, m_major, m_minor;
        bool m_extendedFails;
        int m_code;
    };
    const Row rows[] = {
        {VER_PLATFORM_WIN32_NT, 4, 0, false, 2},       {VER_PLATFORM_WIN32_NT, 3, 51, false, 2},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, 3},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, 4},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, 5}, {VER_PLATFORM_WIN32_WINDOWS, 4, 3, false, 0},
        {VER_PLATFORM_WIN32_NT, 5, 0, false, 6},       {VER_PLATFORM_WIN32_NT, 5, 1, false, 7},
        {VER_PLATFORM_WIN32_NT, 5, 1, true, 0}, // XP only when the extended query answers
        {VER_PLATFORM_WIN32_NT, 5, 2, false, 8},       {VER_PLATFORM_WIN32_NT, 6, 1, false, 0},
        {VER_PLATFORM_WIN32_NT, 10, 0, false, 0},
    };
    for (const Row& r : rows) {
        KwPlatformSetVersionProfile(r.m_platform, r.m_major, r.m_minor, 1000, "");
        KwPlatformSetVersionFails(true, r.m_extendedFails);
        EXPECT_EQ(r.m_code, GetOSVersionCode()) << r.m_platform << " " << r.m_major << "." << r.m_minor;
    }
    KwPlatformSetVersionFails(true, true);
    KwPlatformSetVersionFails(false, true);
    EXPECT_EQ(0, GetOSVersionCode()) << "both queries refused";
}

class CHoverComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Parent = ::CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, 100, 300, 300, 200, nullptr, nullptr,
                                     nullptr, nullptr);
        m_Combo = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 50, 120, 200,
                                    m_Parent, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_Combo);
        g_nPresses = 0;
        g_pStandard = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_Combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountPresses)));
        ASSERT_TRUE(m_Box.Attach(m_Combo));
        KwTestSettle();
    }
    void TearDown() override
    {
        m_Box.Detach();
        ::DestroyWindow(m_Parent);
    }
    POINT OnCombo(int aX, int aY)
    {
        POINT point{aX, aY};
        ::ClientToScreen(m_Combo, &point);
        return point;
    }
    COLORREF ButtonColour()
    {
        ::RedrawWindow(m_Combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT client{};
        ::GetClientRect(m_Combo, &client);
        HDC dc = ::GetDC(m_Combo);
        const COLORREF c = GetPixel(dc, client.right - 3, client.bottom - 3);
        ::ReleaseDC(m_Combo, dc);
        return c;
    }

    CAsVersionProfile m_Restore;
    HWND m_Parent = nullptr;
    HWND m_Combo = nullptr;
    CHoverComboBox m_Box;
};

TEST_F(CHoverComboBoxTest, AnEmptyBoxIgnoresTheMouseOnlyOnWindowsXP)
{
    for (int code : {7, 0}) {
        if (code == 7)
            KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3");
        else
            KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
        ::SendMessageW(m_Combo, CB_SHOWDROPDOWN, FALSE, 0);
        const POINT at = OnCombo(20, 8);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, at.x, at.y);
        KwTestSettle();
        EXPECT_EQ(code == 7 ? 0 : 1, g_nPresses) << code;
        g_nPresses = 0;
    }
    // With an item it opens on XP too.
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3");
    ::SendMessageW(m_Combo, CB_SHOWDROPDOWN, FALSE, 0);
    ::SendMessageA(m_Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("15 FPS"));
    const POINT at = OnCombo(20, 8);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, at.x, at.y);
    KwTestSettle();
    EXPECT_EQ(1, g_nPresses);
}

TEST_F(CHoverComboBoxTest, HoveringLightsTheDropButtonAndLeavingRestoresIt)
{
    EXPECT_EQ(RGB(212, 226, 240), ButtonColour());
    const POINT at = OnCombo(30, 8);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwTestSettle();
    EXPECT_TRUE(m_Box.IsHovering());
    EXPECT_EQ(RGB(187, 208, 232), ButtonColour());
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y + 300);
    KwTestSettle();
    EXPECT_FALSE(m_Box.IsHovering());
    EXPECT_EQ(RGB(212, 226, 240), ButtonColour());
}

TEST_F(CHoverComboBoxTest, OpenListsOfTheProcessMoveAboveTheBox)
{
    ::SendMessageA(m_Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Best"));
    ::SendMessageW(m_Combo, CB_SHOWDROPDOWN, TRUE, 0);
    KwTestSettle();
    HWND list = ::FindWindowA("ComboLBox", nullptr);
    ASSERT_NE(nullptr, list);
    RECT before{};
    ::GetWindowRect(list, &before);
    m_Box.PlaceDropLists();
    RECT combo{};
    ::GetWindowRect(m_Combo, &combo);
    RECT after{};
    ::GetWindowRect(list, &after);
    EXPECT_EQ(combo.top, after.bottom) << "its bottom on the box's top";
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.right - before.left, after.right - after.left);
    EXPECT_NE(0, ::GetWindowLongW(list, GWL_STYLE) & WS_CHILD);
}

} // namespace
