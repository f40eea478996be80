// The flat combo box under the mouse: hot while the pointer is over it or its edit field, its dropped list lifted
// above it while it paints hot, and that list still choosing.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "CZMComboBox.h"
#include "DsControlsTestKit.h"
#include "KwControlsStandard.h"
#include "KwUserInput.h"

using namespace DsControlsTestKit;

namespace {

BOOL CALLBACK FindList(HWND aWindow, LPARAM aParam)
{
    WCHAR name[16] = {};
    GetClassNameW(aWindow, name, 16);
    if (std::u16string_view(reinterpret_cast<const char16_t*>(name)) == u"ComboLBox") {
        *reinterpret_cast<HWND*>(aParam) = aWindow;
        return FALSE;
    }
    return TRUE;
}

HWND DroppedList()
{
    HWND list = nullptr;
    EnumWindows(&FindList, reinterpret_cast<LPARAM>(&list));
    return list;
}

RECT ScreenRect(HWND aWindow)
{
    RECT rect{};
    GetWindowRect(aWindow, &rect);
    return rect;
}

} // namespace

TEST(DsComboBoxTest, TheMouseMakesItHotAndItsListOpensAboveIt)
{
    MouseToScreen(0, 0);
    CDsTestParent parent(240, 120);
    CZMComboBox combo;
    // The height past the field is the dropped list's.
    HWND box = combo.CreateCombo(parent.m_hWnd, RECT{20, 70, 140, 70 + 90},
                                 WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_HASSTRINGS, 0, 120);
    ASSERT_NE(box, nullptr);
    // More rows than fit: the list is as high as the box was made to drop.
    for (const char16_t* text : {u"25%", u"50%", u"75%", u"100%", u"150%", u"200%", u"300%", u"400%"}) {
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    Pump();
    const RECT field = ScreenRect(box);
    const int button = field.right - field.left - 6; // inside the drop button
    struct CStep
    {
        const char* m_Name;
        std::function<void()> m_Do;
        bool m_Hot;
        bool m_Dropped;
    };
    const CStep steps[] = {
        {"over the box", [&] { MouseAt(box, KW_MOUSE_MOVE, 5, 5); }, true, false},
        {"on into its edit field", [&] { MouseAt(combo.GetEditWindow(), KW_MOUSE_MOVE, 10, 4); }, true, false},
        {"off it", [&] { MouseToScreen(0, 0); }, false, false},
        {"over it again", [&] { MouseAt(box, KW_MOUSE_MOVE, button, 5); }, true, false},
        {"press the drop button", [&] { ClickAt(box, button, 5); }, true, true},
    };
    for (const CStep& step : steps) {
        SCOPED_TRACE(step.m_Name);
        step.m_Do();
        Pump();
        EXPECT_EQ(combo.IsHot() != FALSE, step.m_Hot);
        EXPECT_EQ(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) != 0, step.m_Dropped);
    }
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    // Its bottom on the box's top edge, its width and left the box's, its height what the box was made with.
    const RECT lifted = ScreenRect(list);
    EXPECT_EQ(lifted.bottom, field.top);
    EXPECT_EQ(lifted.left, field.left);
    EXPECT_EQ(lifted.right - lifted.left, field.right - field.left);
    EXPECT_EQ(lifted.bottom - lifted.top, 90 - (field.bottom - field.top));
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & WS_CHILD, 0);
    EXPECT_TRUE(MatchesGolden(list, "ds-combo-lifted-list"));
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "ds-combo-hot"));
    // The lifted list still chooses: its second row.
    parent.m_Commands.clear();
    const int row = static_cast<int>(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0));
    ClickAt(list, 20, row + row / 2);
    Pump();
    EXPECT_EQ(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 1);
    bool changed = false;
    for (const auto& [id, code] : parent.m_Commands) {
        changed = changed || (id == 120 && code == CBN_SELCHANGE);
    }
    EXPECT_TRUE(changed);
}

TEST(DsComboBoxTest, ABoxDestroyedLiftsTheListsStillDropped)
{
    MouseToScreen(0, 0);
    CDsTestParent parent(240, 120);
    CZMComboBox dropping;
    HWND first = dropping.CreateCombo(parent.m_hWnd, RECT{20, 10, 100, 10 + 80},
                                      WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 120);
    SendMessageW(first, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"One"));
    auto* going = new CZMComboBox;
    HWND second = going->CreateCombo(parent.m_hWnd, RECT{120, 80, 200, 80 + 80},
                                     WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 121);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(dropping.GetEditWindow(), nullptr); // a drop-down list has no edit field
    SendMessageW(first, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    const RECT below = ScreenRect(list);
    EXPECT_EQ(below.top, ScreenRect(first).bottom); // not hot: where the system put it
    const RECT place = ScreenRect(second);
    delete going;
    Pump();
    const RECT lifted = ScreenRect(list);
    EXPECT_EQ(lifted.bottom, place.top);
    EXPECT_EQ(lifted.left, below.left);
    EXPECT_EQ(lifted.bottom - lifted.top, below.bottom - below.top);
    SendMessageW(first, CB_SHOWDROPDOWN, FALSE, 0);
}
