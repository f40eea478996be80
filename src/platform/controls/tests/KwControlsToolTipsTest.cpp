// "tooltips_class32" on the platform clock: a tip shows after the initial delay over a tool, asks for callback
// texts just before, pops after the auto-pop delay, on a press or when the pointer leaves, and stays hidden while
// deactivated.
#include <gtest/gtest.h>

#include <cstring>

#include "KwControlsTestKit.h"
#include "KwControlsToolTips.h"
#include "KwGdiDc.h"
#include "KwGdiText.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"

using namespace KwControlsTestKit;

namespace {

bool TipTake(const NMHDR* aHeader, UINT& aRow)
{
    aRow = aHeader->code;
    return aHeader->code == TTN_SHOW || aHeader->code == TTN_POP;
}

void TipWait(int aMs)
{
    KwPlatformClockAdvance(aMs);
    Pump();
}

} // namespace

TEST(KwControlsToolTipsTest, AWindowToolShowsAfterTheInitialDelayAndPopsLater)
{
    CKwTestClockHeld clock;
    CKwParent parent;
    HWND tool = parent.Make(WC_BUTTONA, u"tool", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, 5);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent.Window(),
                               nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), static_cast<LRESULT>(GetDoubleClickTime()));
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), static_cast<LRESULT>(GetDoubleClickTime()) * 10);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 300);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000);
    TOOLINFOW info = KwSubclassedTool(parent.Window(), tool, u"Says hello");
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

    CKwNotes<UINT> rec(parent.Window(), TipTake);
    MouseAt(tool, KW_MOUSE_MOVE, 20, 10);
    EXPECT_FALSE(KwPlatformToolTipShown(tip));
    TipWait(200);
    EXPECT_FALSE(KwPlatformToolTipShown(tip)) << "not before the initial delay";
    TipWait(150);
    std::u16string shown;
    EXPECT_TRUE(KwPlatformToolTipShown(tip, &shown));
    EXPECT_EQ(shown, u"Says hello");
    EXPECT_TRUE(IsWindowVisible(tip));
    TipWait(2100);
    EXPECT_FALSE(KwPlatformToolTipShown(tip)) << "the auto-pop delay ended it";
    EXPECT_EQ(rec.Rows(), (std::vector<UINT>{TTN_SHOW, TTN_POP}));

    // Leaving the tool and coming back shows it again; a press hides it.
    MouseAt(parent.Window(), KW_MOUSE_MOVE, 200, 150);
    MouseAt(tool, KW_MOUSE_MOVE, 30, 12);
    TipWait(350);
    EXPECT_TRUE(KwPlatformToolTipShown(tip));
    MouseAt(tool, KW_MOUSE_LEFT_DOWN, 30, 12);
    MouseAt(tool, KW_MOUSE_LEFT_UP, 30, 12);
    EXPECT_FALSE(KwPlatformToolTipShown(tip));

    // Deactivated, the pointer's rest shows nothing.
    SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    MouseAt(parent.Window(), KW_MOUSE_MOVE, 200, 150);
    MouseAt(tool, KW_MOUSE_MOVE, 25, 12);
    TipWait(1000);
    EXPECT_FALSE(KwPlatformToolTipShown(tip));
    DestroyWindow(tip);
}

TEST(KwControlsToolTipsTest, ARectangleToolAsksItsWindowForTheTextThroughRelayedMessages)
{
    CKwTestClockHeld clock;
    CKwParent parent;
    HWND tip =
        CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent.Window(), nullptr, nullptr, nullptr);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 100);
    TOOLINFOA info{};
    info.cbSize = sizeof(info);
    info.hwnd = parent.Window();
    info.uId = 9;
    info.rect = RECT{100, 100, 150, 130};
    info.lpszText = LPSTR_TEXTCALLBACKA;
    info.lParam = 77;
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
    LPARAM asked = 0;
    CKwNotes<UINT> rec(parent.Window(), [](const NMHDR*, UINT&) { return false; });
    rec.Answer([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT*) {
        if (aMessage == WM_NOTIFY && reinterpret_cast<NMHDR*>(aLParam)->code == TTN_GETDISPINFOA) {
            auto* disp = reinterpret_cast<NMTTDISPINFOA*>(aLParam);
            asked = disp->lParam;
            std::strcpy(disp->szText, "From the owner");
        }
        return false;
    });
    auto relay = [&](int aX, int aY) {
        MouseAt(parent.Window(), KW_MOUSE_MOVE, aX, aY);
        MSG msg{parent.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(aX, aY), 0, {}};
        SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    };
    relay(20, 20);
    TipWait(500);
    EXPECT_FALSE(KwPlatformToolTipShown(tip)) << "outside the rectangle";
    relay(120, 110);
    TipWait(100);
    std::u16string shown;
    EXPECT_TRUE(KwPlatformToolTipShown(tip, &shown));
    EXPECT_EQ(shown, u"From the owner");
    EXPECT_EQ(asked, 77);
    relay(20, 20);
    EXPECT_FALSE(KwPlatformToolTipShown(tip)) << "leaving the tool hides the tip";

    // The text changes, the rectangle moves, and the tool goes.
    info.lpszText = const_cast<char*>("Fixed");
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
    char16_t buffer[80] = {};
    TOOLINFOW query{};
    query.cbSize = sizeof(query);
    query.hwnd = parent.Window();
    query.uId = 9;
    query.lpszText = reinterpret_cast<LPWSTR>(buffer);
    SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&query));
    EXPECT_EQ(std::u16string(buffer), u"Fixed");
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    DestroyWindow(tip);
}

TEST(KwControlsToolTipsTest, AMaximumWidthWrapsTheTextIntoLines)
{
    CKwTestClockHeld clock;
    CKwParent parent;
    HWND tool = parent.Make(WC_BUTTONA, u"tool", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, 5);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                               parent.Window(), nullptr, nullptr, nullptr);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 100);
    TOOLINFOW info = KwSubclassedTool(parent.Window(), tool, u"one two three four five six");
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    HDC dc = CreateCompatibleDC(nullptr);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(tip, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The tip's size, shown over the tool and put away again.
    auto shownSize = [&] {
        MouseAt(tool, KW_MOUSE_MOVE, 20, 10);
        KwPlatformClockAdvance(150);
        Pump();
        EXPECT_TRUE(KwPlatformToolTipShown(tip));
        RECT r{};
        GetWindowRect(tip, &r);
        MouseAt(parent.Window(), KW_MOUSE_MOVE, 200, 150);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), -1) << "no maximum at first";
    SIZE wide = shownSize();
    EXPECT_EQ(wide.cy, tm.tmHeight + 4) << "one line";
    EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 60), -1) << "the old maximum";
    SIZE narrow = shownSize();
    EXPECT_LE(narrow.cx, 60 + 8);
    EXPECT_GE(narrow.cy, 3 * tm.tmHeight + 4) << "the words wrapped";
    DestroyWindow(tip);
}
