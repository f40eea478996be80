// The skinned popup menus over a known background: the frame's pixels, the shadow's darkening, the system shadow,
// the animation setting, the versions the skin applies to. These tests carry their own copy of the skin's sources.
#include <gtest/gtest.h>

#include "CUDibWnd.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "UNMenuSkinForTesting.h"
#include "UNMenuSkinTestKit.h"
#include "UNTrackPopupMenu.h"

// The file's tests and helpers keep to a namespace of their own: the unity build batches test files together.
namespace UNTrackPopupMenuTests {

using namespace UNMenuSkinTestKit;

namespace {

constexpr int kMenuX = 100;
constexpr int kMenuY = 80;

struct CUMenuSeen
{
    HWND m_Menu = nullptr;
    RECT m_Rect{};
    int m_Shadows = 0;
    HHOOK m_Hook = nullptr;
    BOOL m_Animation = TRUE;
};

CUMenuSeen SeeTheMenu()
{
    CUMenuSeen seen;
    seen.m_Menu = FindWindowA("#32768", nullptr);
    GetWindowRect(seen.m_Menu, &seen.m_Rect);
    for (HWND w = FindWindowA("WTL_MenuShadow", nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(w, name, sizeof(name));
        if (std::string(name) == "WTL_MenuShadow" && IsWindowVisible(w)) {
            seen.m_Shadows++;
        }
    }
    seen.m_Hook = UNMenuSkinHook();
    SystemParametersInfoA(SPI_GETMENUANIMATION, 0, &seen.m_Animation, 0);
    return seen;
}

} // namespace

TEST(UNTrackPopupMenuTest, OnWindowsXpTheMenuHasAFlatFrameAndAShadowDarkenedFromTheScreen)
{
    UseWindowsXp();
    CUBackground background;
    HMENU menu = MakeMenu();
    CUMenuSeen seen;
    COLORREF left[4] = {}, top[3] = {}, right = 0, bottom = 0;
    COLORREF shadowRight[5][6] = {}; // [x][k]: k 0-4 the five top rows (from the top row down), 5 a middle row
    COLORREF shadowBottom[3][5] = {}; // [first pixel, a middle pixel, past the end][row k from the bottom]
    WhileTheMenuIsUp(
        [&] {
            seen = SeeTheMenu();
            const RECT& m = seen.m_Rect;
            int midY = (m.top + m.bottom) / 2;
            for (int i = 0; i < 4; ++i) {
                left[i] = ScreenPixel(m.left + i, midY);
            }
            for (int i = 0; i < 3; ++i) {
                top[i] = ScreenPixel((m.left + m.right) / 2, m.top + i);
            }
            right = ScreenPixel(m.right - 1, midY);
            bottom = ScreenPixel((m.left + m.right) / 2, m.bottom - 1);
            for (int x = 0; x < 5; ++x) {
                for (int k = 0; k < 5; ++k) {
                    shadowRight[x][k] = ScreenPixel(m.right + x, m.top + 5 + (4 - k));
                }
                shadowRight[x][5] = ScreenPixel(m.right + x, midY);
            }
            for (int k = 0; k < 5; ++k) {
                int y = m.bottom + 4 - k;
                shadowBottom[0][k] = ScreenPixel(m.left + 10, y); // pixel 5 of the bottom shadow
                shadowBottom[1][k] = ScreenPixel((m.left + m.right) / 2, y);
                shadowBottom[2][k] = ScreenPixel(m.right + 4, y);
            }
        },
        0xE125);
    EXPECT_EQ(UNTrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, kMenuX, kMenuY, background.Window(), nullptr),
              0xE125);
    ASSERT_NE(seen.m_Menu, nullptr);
    EXPECT_NE(seen.m_Hook, nullptr);
    EXPECT_EQ(seen.m_Rect.left, kMenuX);
    EXPECT_EQ(seen.m_Rect.top, kMenuY);
    // One pixel of the frame colour, then the white band (the pen is 5 wide about the edge: 3 inside).
    EXPECT_EQ(left[0], kFrame);
    EXPECT_EQ(left[1], RGB(255, 255, 255));
    EXPECT_EQ(left[2], RGB(255, 255, 255));
    EXPECT_NE(left[3], RGB(255, 255, 255));
    EXPECT_EQ(top[0], kFrame);
    EXPECT_EQ(top[1], RGB(255, 255, 255));
    EXPECT_EQ(right, kFrame);
    EXPECT_EQ(bottom, kFrame);
    EXPECT_EQ(seen.m_Shadows, 2);
    for (int x = 0; x < 5; ++x) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(shadowRight[x][k], Darkened(kBackground, (10 - 2 * x) / (k + 1) + 16)) << x << " " << k;
        }
        EXPECT_EQ(shadowRight[x][5], Darkened(kBackground, 26 - 2 * x)) << x;
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(shadowBottom[0][k], Darkened(kBackground, 16 + 2 * k)) << k; // pixel 5: the first middle one
        EXPECT_EQ(shadowBottom[1][k], Darkened(kBackground, 16 + 2 * k)) << k;
        EXPECT_EQ(shadowBottom[2][k], kBackground) << k; // the last pixel keeps the screen's colour
    }
    // The menu went with its shadows; the hook went too.
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
    EXPECT_EQ(FindWindowA("WTL_MenuShadow", nullptr), nullptr);
    EXPECT_EQ(UNMenuSkinHook(), nullptr);
    EXPECT_EQ(UNMenuSkinFrameColor(), kFrame);
    DestroyMenu(menu);
}

// The darkening rules on an image of one known colour, with the sizes of the worked example: a menu 100 pixels wide.
TEST(UNTrackPopupMenuTest, ShadowImagesAreDarkenedByTheirRules)
{
    CUBackground background;
    CUDibWnd bottom;
    ASSERT_TRUE(bottom.Capture(RECT{10, 10, 110, 15}));
    bottom.DarkenBottom();
    ASSERT_EQ(bottom.Width(), 100);
    auto at = [](CUDibWnd& aImage, int aX, int aRow) {
        BYTE* p = aImage.Pixel(aX, aRow);
        return RGB(p[2], p[1], p[0]);
    };
    for (int x = 5; x <= 93; ++x) {
        EXPECT_EQ(at(bottom, x, 4), Darkened(kBackground, 24)) << x; // the top row: 16/24
    }
    EXPECT_EQ(at(bottom, 99, 4), kBackground);
    EXPECT_EQ(at(bottom, 99, 0), kBackground);
    struct CUCase
    {
        int m_X, m_Row, m_Divisor;
    } cases[] = {
        {0, 0, 16},           {0, 4, 16 + 16 / 6},  {4, 4, 16 + 16 / 2}, {4, 3, 16 + 12 / 2}, {5, 0, 16},
        {94, 4, 16 + 15 / 3}, {98, 4, 16 + 15 / 7}, {98, 0, 16 + 3 / 7}, {94, 0, 16 + 3 / 3},
    };
    for (const CUCase& c : cases) {
        EXPECT_EQ(at(bottom, c.m_X, c.m_Row), Darkened(kBackground, c.m_Divisor)) << c.m_X << " " << c.m_Row;
    }
    CUDibWnd right;
    ASSERT_TRUE(right.Capture(RECT{10, 10, 15, 40}));
    right.DarkenRight();
    EXPECT_EQ(at(right, 0, 29), Darkened(kBackground, 18)); // top row, k = 4: 10 / 5 + 16
    EXPECT_EQ(at(right, 4, 25), Darkened(kBackground, 18)); // row H - 5, k = 0: 2 / 1 + 16
    EXPECT_EQ(at(right, 0, 24), Darkened(kBackground, 26));
    EXPECT_EQ(at(right, 3, 0), Darkened(kBackground, 20));
}

TEST(UNTrackPopupMenuTest, MenusOfAClassWithTheSystemShadowGetTheFrameOnly)
{
    UseWindowsXp();
    CUBackground background;
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETDROPSHADOW, 0, reinterpret_cast<LPVOID>(TRUE), 0));
    HMENU menu = MakeMenu();
    CUMenuSeen seen;
    COLORREF edge = 0;
    WhileTheMenuIsUp([&] {
        seen = SeeTheMenu();
        edge = ScreenPixel(seen.m_Rect.left, (seen.m_Rect.top + seen.m_Rect.bottom) / 2);
    });
    UNTrackPopupMenu(menu, TPM_RETURNCMD, kMenuX, kMenuY, background.Window(), nullptr);
    EXPECT_EQ(edge, kFrame);
    EXPECT_EQ(seen.m_Shadows, 0);
    SystemParametersInfoA(SPI_SETDROPSHADOW, 0, nullptr, 0);
    DestroyMenu(menu);
}

// The hook keeps the animation off while the menu is up; afterwards the user's own setting is back, whichever it was.
TEST(UNTrackPopupMenuTest, MenuAnimationIsOffWhileTheMenuIsUpAndTheUsersSettingComesBack)
{
    UseWindowsXp();
    CUBackground background;
    HMENU menu = MakeMenu();
    for (BOOL before : {TRUE, FALSE}) {
        SCOPED_TRACE(before);
        SystemParametersInfoA(SPI_SETMENUANIMATION, 0, reinterpret_cast<LPVOID>(static_cast<intptr_t>(before)), 0);
        CUMenuSeen seen;
        WhileTheMenuIsUp([&] { seen = SeeTheMenu(); });
        UNTrackPopupMenu(menu, TPM_RETURNCMD, kMenuX, kMenuY, background.Window(), nullptr);
        EXPECT_FALSE(seen.m_Animation);
        BOOL after = !before;
        SystemParametersInfoA(SPI_GETMENUANIMATION, 0, &after, 0);
        EXPECT_EQ(after, before);
    }
    DestroyMenu(menu);
}

// Codes 3 to 8 of the version classifier get the skin; every other system the plain menu, its animation untouched.
TEST(UNTrackPopupMenuTest, OnlyTheVersionsOfTheSkinGetIt)
{
    struct CUVersion
    {
        DWORD m_Platform, m_Major, m_Minor;
        bool m_Skinned;
    } versions[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, true},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, true},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, true}, {VER_PLATFORM_WIN32_NT, 5, 0, true},
        {VER_PLATFORM_WIN32_NT, 5, 1, true},       {VER_PLATFORM_WIN32_NT, 5, 2, true},
        {VER_PLATFORM_WIN32_NT, 4, 0, false},      {VER_PLATFORM_WIN32_NT, 6, 0, false},
        {VER_PLATFORM_WIN32_NT, 6, 1, false},
    };
    CUBackground background;
    HMENU menu = MakeMenu();
    for (const CUVersion& v : versions) {
        SCOPED_TRACE(testing::Message() << v.m_Platform << ":" << v.m_Major << "." << v.m_Minor);
        KwPlatformSetVersionProfile(v.m_Platform, v.m_Major, v.m_Minor, 1000, "");
        int sets = KwPlatformMenuAnimationSets();
        CUMenuSeen seen;
        COLORREF edge = 0;
        WhileTheMenuIsUp([&] {
            seen = SeeTheMenu();
            edge = ScreenPixel(seen.m_Rect.left, (seen.m_Rect.top + seen.m_Rect.bottom) / 2);
        });
        UNTrackPopupMenu(menu, TPM_RETURNCMD, kMenuX, kMenuY, background.Window(), nullptr);
        EXPECT_EQ(seen.m_Hook != nullptr, v.m_Skinned);
        EXPECT_EQ(seen.m_Shadows, v.m_Skinned ? 2 : 0);
        EXPECT_EQ(edge, v.m_Skinned ? kFrame : GetSysColor(COLOR_WINDOWFRAME));
        EXPECT_EQ(KwPlatformMenuAnimationSets() == sets, !v.m_Skinned);
    }
    DestroyMenu(menu);
}

// A submenu's window, made while the hook is in place, gets a frame of its own.
TEST(UNTrackPopupMenuTest, EveryMenuWindowMadeWhileTheHookIsInPlaceGetsItsFrame)
{
    UseWindowsXp();
    CUBackground background;
    HMENU menu = MakeMenu();
    COLORREF edge = 0;
    int shadows = 0;
    WhileTheMenuIsUp([&] {
        HWND sub = CreateWindowExA(WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_BORDER, 300, 150, 60, 40,
                                   background.Window(), nullptr, nullptr, nullptr);
        ShowWindow(sub, SW_SHOWNA);
        UpdateWindow(sub);
        edge = ScreenPixel(300, 170);
        shadows = SeeTheMenu().m_Shadows;
        DestroyWindow(sub);
    });
    UNTrackPopupMenu(menu, TPM_RETURNCMD, kMenuX, kMenuY, background.Window(), nullptr);
    EXPECT_EQ(edge, kFrame);
    EXPECT_EQ(shadows, 4);
    DestroyMenu(menu);
}

TEST(UNTrackPopupMenuTest, ASkinnedMenuOverAKnownBackgroundMatchesItsGoldenPicture)
{
    UseWindowsXp();
    CUBackground background;
    HMENU menu = MakeMenu();
    HBITMAP picture = nullptr;
    WhileTheMenuIsUp([&] {
        RECT m{};
        GetWindowRect(FindWindowA("#32768", nullptr), &m);
        int w = m.right - m.left + 20;
        int h = m.bottom - m.top + 20;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        picture = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(memory, 0, 0, w, h, screen, m.left - 10, m.top - 10, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    });
    UNTrackPopupMenu(menu, TPM_RETURNCMD, kMenuX, kMenuY, background.Window(), nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/skinned-menu.png", picture));
    DeleteObject(picture);
    DestroyMenu(menu);
}

} // namespace UNTrackPopupMenuTests
