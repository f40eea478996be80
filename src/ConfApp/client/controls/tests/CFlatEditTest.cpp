// The flat edit's frame on WM_NCPAINT (border colour outside, an inner ring in the window colour, or in the face
// colour when read-only or disabled), its hover flag, and the frameless edit box's Enter message and no-typing.
#include <gtest/gtest.h>

#include "CFlatEdit.h"
#include "CPellamEditBox.h"
#include "KwControlsStandard.h"
#include "KwTestClockHeld.h"
#include "KwUserSystem.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

TEST(CFlatEditTest, FrameColoursOnNcPaint)
{
    constexpr COLORREF kBorder = RGB(149, 167, 192);
    const struct
    {
        DWORD m_Style;
        bool m_Disabled;
        COLORREF m_Ring;
    } table[] = {{0, false, GetSysColor(COLOR_WINDOW)},
                 {ES_READONLY, false, CFlatEdit::kReadOnlyRing},
                 {0, true, CFlatEdit::kReadOnlyRing}};
    for (const auto& row : table) {
        CMeetCtlControllerDouble controller;
        CMeetCtlParent parent;
        HWND window =
            parent.Make("EDIT", "text", row.m_Style | WS_BORDER, RECT{10, 10, 110, 34}, 400, WS_EX_CLIENTEDGE);
        CFlatEdit edit;
        ASSERT_TRUE(edit.SubclassWindow(window));
        edit.SetBorderColor(kBorder);
        EnableWindow(window, row.m_Disabled ? FALSE : TRUE);
        SendMessageW(window, WM_NCPAINT, 1, 0);
        const int w = 100;
        const int h = 24;
        EXPECT_EQ(kBorder, PixelOf(window, 0, 0));
        EXPECT_EQ(kBorder, PixelOf(window, w - 1, h / 2));
        EXPECT_EQ(kBorder, PixelOf(window, w / 2, h - 1));
        EXPECT_EQ(row.m_Ring, PixelOf(window, 1, h / 2));
        EXPECT_EQ(row.m_Ring, PixelOf(window, w / 2, 1));
        EXPECT_EQ(row.m_Ring, PixelOf(window, w - 2, h / 2));
        EXPECT_EQ(row.m_Ring, PixelOf(window, w / 2, h - 2));
        DestroyWindow(window);
    }
}

TEST(CFlatEditTest, HoverAndLeaveRedrawTheFrame)
{
    CKwTestClockHeld clock;
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    HWND window = parent.Make("EDIT", "", WS_BORDER, RECT{10, 10, 110, 34}, 400);
    CFlatEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(window));
    MouseAt(window, KW_MOUSE_MOVE, 20, 5);
    KwPlatformClockAdvance(10);
    Pump();
    EXPECT_TRUE(edit.IsHover());
    MouseAt(parent.m_hWnd, KW_MOUSE_MOVE, 200, 100);
    EXPECT_FALSE(edit.IsHover());
    DestroyWindow(window);
}

TEST(CPellamEditBoxTest, EnterSendsItsMessageAndNoTypingSwallowsCharacters)
{
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    CPellamEditBox box;
    HWND window = box.Create(parent.m_hWnd, RECT{10, 10, 150, 30}, nullptr, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(window, nullptr);
    char name[32] = {};
    GetClassNameA(window, name, 32);
    EXPECT_STREQ("CPellamEditBox", name);
    SetFocus(window);
    KwControlsTestKit::Type("ab");
    Key(VK_RETURN);
    const std::vector<MSG> enter = parent.Private(CPellamEditBox::kEnterMessage);
    ASSERT_EQ(1u, enter.size());
    EXPECT_EQ(0u, enter[0].wParam);
    EXPECT_EQ(0, enter[0].lParam);
    EXPECT_EQ(u"ab", KwControlsTestKit::TextOf(window));
    box.m_bNoTyping = TRUE;
    KwControlsTestKit::Type("cd");
    EXPECT_EQ(u"ab", KwControlsTestKit::TextOf(window));
    DestroyWindow(window);
}
