// Two libraries that each carry the skinned menus' sources, beside this program's own copy: each copy has its own
// hook, and the shadow windows of every copy paint, whichever copy registered their class first.
#include <gtest/gtest.h>

#include "UNMenuSkinForTesting.h"
#include "UNMenuSkinTestKit.h"
#include "UNTrackPopupMenu.h"

// The file's tests and helpers keep to a namespace of their own: the unity build batches test files together.
namespace UNMenuSkinCopiesTests {

using namespace UNMenuSkinTestKit;

extern "C" int UNMenuSkinCopyA_Track(HMENU aMenu, int aX, int aY, HWND aOwner);
extern "C" HHOOK UNMenuSkinCopyA_Hook();
extern "C" int UNMenuSkinCopyB_Track(HMENU aMenu, int aX, int aY, HWND aOwner);
extern "C" HHOOK UNMenuSkinCopyB_Hook();

TEST(UNMenuSkinCopiesTest, EachCopyKeepsItsOwnHookAndItsShadowsPaint)
{
    UseWindowsXp();
    CUBackground background;
    HMENU menu = MakeMenu();
    using CUTrack = int (*)(HMENU, int, int, HWND);
    struct CUCopy
    {
        const char* m_Name;
        CUTrack m_Track;
    } copies[] = {
        {"A", &UNMenuSkinCopyA_Track},
        {"B", &UNMenuSkinCopyB_Track},
        {"own", [](HMENU aMenu, int aX, int aY,
                   HWND aOwner) { return UNTrackPopupMenu(aMenu, TPM_RETURNCMD, aX, aY, aOwner, nullptr); }},
    };
    for (const CUCopy& copy : copies) {
        SCOPED_TRACE(copy.m_Name);
        HHOOK hooks[3] = {};
        COLORREF shadow = 0;
        COLORREF edge = 0;
        WhileTheMenuIsUp([&] {
            hooks[0] = UNMenuSkinCopyA_Hook();
            hooks[1] = UNMenuSkinCopyB_Hook();
            hooks[2] = UNMenuSkinHook();
            RECT m{};
            GetWindowRect(FindWindowA("#32768", nullptr), &m);
            edge = ScreenPixel(m.left, (m.top + m.bottom) / 2);
            shadow = ScreenPixel(m.right + 2, (m.top + m.bottom) / 2);
        });
        copy.m_Track(menu, 100, 80, background.Window());
        std::string name = copy.m_Name;
        EXPECT_EQ(hooks[0] != nullptr, name == "A");
        EXPECT_EQ(hooks[1] != nullptr, name == "B");
        EXPECT_EQ(hooks[2] != nullptr, name == "own");
        EXPECT_EQ(edge, kFrame);
        EXPECT_EQ(shadow, Darkened(kBackground, 26 - 4));
    }
    EXPECT_EQ(UNMenuSkinCopyA_Hook(), nullptr);
    EXPECT_EQ(UNMenuSkinCopyB_Hook(), nullptr);
    DestroyMenu(menu);
}

} // namespace UNMenuSkinCopiesTests
