/*
 * Drives popup menus and menu bars without a user: a test queues an answer, then calls the
 * blocking track function, which consumes the answer while its menu window is up. What happened is
 * read back from the call's result, the owner's message log, the menu records, or a creation hook
 * that catches the popup's window. The queueing must come before the track call, and hooks go in
 * after the owner exists so that its creation is not caught. Two hook procedures and the
 * unscripted handler pass their findings through globals; the remaining tests work on menu handles
 * alone.
 */
#include <gtest/gtest.h>

#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwTestWindowLog.h"
#include "KwUserHooks.h"
#include "KwUserMenus.h"
#include "KwUserOwnerDraw.h"
#include "KwGdiDraw.h"
#include "KwUserPaint.h"
#include "KwUserScript.h"
#include "KwUserWindows.h"

namespace KwUserMenusCases {

CKwTestWindowLog& Log()
{
    return CKwTestWindowLog::Instance();
}

// The class comes from the log, so messages to this window can be read back through Log(). The
// caller destroys the window.
HWND MakeOwner()
{
    const char* cls = CKwTestWindowLog::RegisterClass();
    return CreateWindowExA(0, cls, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                           nullptr);
}

// Four items, with the separator counting as one: positions 0 to 3 hold ids 10, separator, 11 and
// 12. Tests rely on this order and on 11 starting out grayed. The caller destroys the menu.
HMENU MakeMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 10, u"&Mute");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 11, "&Record");
    AppendMenuA(menu, MF_STRING, 12, "&Leave");
    return menu;
}

std::vector<std::string> g_Created;
// For HCBT_CREATEWND, lParam leads to the creation parameters, from which the class name is kept.
// The result of the next hook is passed on because a nonzero return would stop the window from
// being created.
LRESULT CALLBACK CbtHook(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    if (aCode == HCBT_CREATEWND) {
        auto* create = reinterpret_cast<CBT_CREATEWNDA*>(aLParam);
        g_Created.push_back(create->lpcs->lpszClass);
    }
    return CallNextHookEx(nullptr, aCode, aWParam, aLParam);
}

TEST(KwUserMenusTest, PopupReturnsTheScriptedCommandThroughItsOwnWindow)
{
    HWND owner = MakeOwner();
    HMENU menu = MakeMenu();
    HHOOK hook = SetWindowsHookExA(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId());
    // Drops the messages from the owner's own creation, so the sequence checked below belongs to
    // the menu loop.
    Log().Clear();
    KwPlatformMenuPushCommand(12);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 50, owner, nullptr), 12);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_Created, std::vector<std::string>{"#32768"}); // the hook saw the menu window made
    // The filter leaves other messages out, but the four named ones must appear once each and in
    // this order.
    EXPECT_EQ(Log().Messages(owner, {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP}),
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP}));
    EXPECT_EQ(GetActiveWindow(), owner); // the menu never took the activation
    std::vector<KwPlatformMenuRecord> records = KwPlatformMenuRecords();
    // An assertion, not an expectation: indexing the records below needs exactly one to exist.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_Owner, owner);
    EXPECT_EQ(records[0].m_Command, 12u);
    EXPECT_EQ(records[0].m_Point.x, 40);
    ASSERT_EQ(records[0].m_Items.size(), 4u);
    // The text is recorded with its ampersand, though the item was appended as UTF-16 and is
    // compared here as a narrow string.
    EXPECT_EQ(records[0].m_Items[0].m_Text, "&Mute");
    EXPECT_EQ(records[0].m_Items[2].m_State, MF_GRAYED);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

HWND g_Popup = nullptr;
// Here wParam is the new window's handle. Each creation overwrites the last, so g_Popup names the
// popup only if no other window is created after it while the hook is in place.
LRESULT CALLBACK PopupHook(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    if (aCode == HCBT_CREATEWND) {
        g_Popup = reinterpret_cast<HWND>(aWParam);
    }
    return CallNextHookEx(nullptr, aCode, aWParam, aLParam);
}

TEST(KwUserMenusTest, PopupClassFollowsTheDropShadowSettingAndTheWindowDrawsItsItems)
{
    HWND owner = MakeOwner();
    HMENU menu = MakeMenu();
    HHOOK hook = SetWindowsHookExA(WH_CBT, &PopupHook, nullptr, GetCurrentThreadId());
    for (BOOL shadow : {TRUE, FALSE}) {
        SCOPED_TRACE(shadow);
        // This setting takes its value in the pointer argument itself, not through an address,
        // hence the casts. The matching get call below does write through a pointer.
        ASSERT_TRUE(
            SystemParametersInfoA(SPI_SETDROPSHADOW, 0, reinterpret_cast<LPVOID>(static_cast<intptr_t>(shadow)), 0));
        // Starts as the opposite of the expected value, so a get call that writes nothing fails
        // the comparison.
        BOOL read = !shadow;
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETDROPSHADOW, 0, &read, 0));
        EXPECT_EQ(read, shadow);
        DWORD style = 0;
        int inked = 0;
        KwPlatformMenuAnswer answer;
        // Runs inside TrackPopupMenuEx, the only time the popup can be inspected, since this
        // thread is blocked in that call. It captures locals by reference, and they outlive the
        // call.
        answer.m_Ready = [&] {
            style = GetClassLongA(g_Popup, GCL_STYLE);
            HDC dc = GetDC(g_Popup);
            int row = GetSystemMetrics(SM_CYMENU);
            // Samples the first row, which starts 2 pixels below the top of the client area, and
            // counts pixels that differ from the menu background. A popup that painted only its
            // background would leave the count at zero.
            for (int x = 0; x < 100; ++x) {
                for (int y = 2; y < 2 + row; ++y) {
                    inked += GetPixel(dc, x, y) != GetSysColor(COLOR_MENU) ? 1 : 0; // "&Mute" in the first row
                }
            }
            ReleaseDC(g_Popup, dc);
            return true;
        };
        KwPlatformMenuPushAnswer(answer);
        TrackPopupMenuEx(menu, TPM_RETURNCMD, 40, 50, owner, nullptr);
        EXPECT_EQ((style & CS_DROPSHADOW) != 0, shadow != FALSE);
        EXPECT_NE(style & CS_SAVEBITS, 0u);
        EXPECT_GT(inked, 10);
    }
    UnhookWindowsHookEx(hook);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

// Owner-drawn items: the owner sizes each row and draws it, with the item's data, state and the popup's width.
TEST(KwUserMenusTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
    HWND owner = MakeOwner();
    // The addresses of these two, not their values, serve as item data: an owner-drawn item
    // carries the pointer given to AppendMenu as its itemData.
    static const int kFirst = 1;
    static const int kSecond = 2;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_OWNERDRAW | MF_CHECKED, 21, reinterpret_cast<LPCSTR>(&kFirst));
    AppendMenuA(menu, MF_STRING, 22, "&Plain");
    AppendMenuA(menu, MF_OWNERDRAW | MF_GRAYED, 23, reinterpret_cast<LPCSTR>(&kSecond));
    struct CKwDrawn
    {
        UINT m_Id;
        UINT m_State;
        RECT m_Rect;
        ULONG_PTR m_Data;
    };
    std::vector<UINT> measured;
    std::vector<CKwDrawn> drawn;
    // Returning true marks the message as handled with *aResult; false leaves it to the normal
    // path. The lambda refers to locals of this test, so it is removed again before they go out of
    // scope.
    Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aWindow != owner) {
            return false;
        }
        if (aMessage == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(aLParam);
            EXPECT_EQ(m->CtlType, ODT_MENU);
            measured.push_back(m->itemID);
            // The two items ask for different sizes, 220 by 30 and 40 by 12, so the checks can
            // tell that the widest item sets the width while each keeps its own height.
            m->itemWidth = m->itemData == reinterpret_cast<ULONG_PTR>(&kFirst) ? 220 : 40;
            m->itemHeight = m->itemData == reinterpret_cast<ULONG_PTR>(&kFirst) ? 30 : 12;
            *aResult = TRUE;
            return true;
        }
        if (aMessage == WM_DRAWITEM) {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(aLParam);
            EXPECT_EQ(d->hwndItem, reinterpret_cast<HWND>(menu));
            drawn.push_back(CKwDrawn{d->itemID, d->itemState, d->rcItem, d->itemData});
            *aResult = TRUE;
            return true;
        }
        return false;
    });
    RECT window{};
    KwPlatformMenuAnswer answer;
    answer.m_Ready = [&] {
        GetWindowRect(g_Popup, &window);
        // Reports ready only once an item has been drawn, so the menu is not answered before its
        // painting has reached the owner. The rectangle is read anew on each call.
        return !drawn.empty();
    };
    HHOOK hook = SetWindowsHookExA(WH_CBT, &PopupHook, nullptr, GetCurrentThreadId());
    KwPlatformMenuPushAnswer(answer);
    TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr);
    UnhookWindowsHookEx(hook);
    Log().SetReact(nullptr);
    // Item 22 is a plain string, so the owner is not asked about it.
    EXPECT_EQ(measured, (std::vector<UINT>{21, 23}));
    int row = GetSystemMetrics(SM_CYMENU);
    EXPECT_GE(window.right - window.left, 222); // as wide as the widest item
    EXPECT_GE(window.bottom - window.top, 30 + row + 12 + 6);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].m_Id, 21u);
    EXPECT_EQ(drawn[0].m_State, ODS_CHECKED);
    EXPECT_EQ(drawn[0].m_Data, reinterpret_cast<ULONG_PTR>(&kFirst));
    EXPECT_EQ(drawn[0].m_Rect.top, 2);
    EXPECT_EQ(drawn[0].m_Rect.bottom, 32);
    EXPECT_EQ(drawn[1].m_State, ODS_GRAYED);
    // Rows stack from 2: the first ends at 2 + 30 = 32, the plain one adds the system menu height,
    // and the third begins there.
    EXPECT_EQ(drawn[1].m_Rect.top, 32 + row); // below the plain row
    EXPECT_EQ(drawn[1].m_Rect.bottom - drawn[1].m_Rect.top, 12);
    // The second drawn item asked for a width of 40 but gets the same row width as the one that
    // asked for 220.
    EXPECT_EQ(drawn[1].m_Rect.right - drawn[1].m_Rect.left, drawn[0].m_Rect.right - drawn[0].m_Rect.left);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST(KwUserMenusTest, CommandsThatCannotBeChosenDismissTheMenu)
{
    HWND owner = MakeOwner();
    HMENU menu = MakeMenu();
    struct CKwCase
    {
        const char* m_Name;
        UINT m_Scripted;
        UINT m_Flags;
        BOOL m_Result;
        bool m_Posted;
    };
    // Without TPM_RETURNCMD the result is only success or failure and the command goes to the
    // owner as WM_COMMAND. With the flag, a result of 0 means nothing was chosen.
    const std::vector<CKwCase> cases = {
        {"grayed item", 11, TPM_RETURNCMD, 0, false},
        {"no such item", 99, TPM_RETURNCMD, 0, false},
        {"dismissed", 0, TPM_RETURNCMD, 0, false},
        {"posted to the owner", 10, 0, TRUE, true},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        KwPlatformMenuPushCommand(c.m_Scripted);
        EXPECT_EQ(TrackPopupMenu(menu, c.m_Flags, 0, 0, 0, owner, nullptr), c.m_Result);
        // Cleared after the menu has closed but before messages are pumped. A posted WM_COMMAND is
        // still in the queue and gets logged below, while one sent directly during the call would
        // be erased and fail the last case.
        Log().Clear();
        KwPlatformSettle({}, 2000);
        std::vector<CKwLogged> commands;
        for (const CKwLogged& e : Log().All()) {
            if (e.m_Message == WM_COMMAND) {
                commands.push_back(e);
            }
        }
        ASSERT_EQ(commands.size(), c.m_Posted ? 1u : 0u);
        if (c.m_Posted) {
            EXPECT_EQ(commands[0].m_WParam, 10u);
        }
    }
    DestroyMenu(menu);
    DestroyWindow(owner);
}

std::vector<std::string> g_Unscripted;

TEST(KwUserMenusTest, UnscriptedPopupFailsTheTest)
{
    HWND owner = MakeOwner();
    HMENU menu = MakeMenu();
    // Catches the report of a popup that had no answer queued. The lambda captures nothing, so the
    // text goes to a global; the handler is reset right after the call so that later tests do not
    // write there.
    KwPlatformSetUnscriptedHandler([](const char* aWhat) { g_Unscripted.push_back(aWhat); });
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 0);
    KwPlatformSetUnscriptedHandler(nullptr);
    ASSERT_EQ(g_Unscripted.size(), 1u);
    EXPECT_NE(g_Unscripted[0].find("popup menu"), std::string::npos);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST(KwUserMenusTest, ItemStatesChangeAndReportThePreviousOne)
{
    HMENU bar = CreateMenu();
    HMENU popup = MakeMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Meeting");
    // MF_BYCOMMAND is zero, so leaving it out searches by id, and that search descends into
    // submenus. The return value is the state before the change.
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_ENABLED), static_cast<BOOL>(MF_GRAYED)); // found inside the popup
    EXPECT_EQ(GetMenuState(popup, 11, MF_BYCOMMAND), 0u);
    EXPECT_EQ(CheckMenuItem(popup, 10, MF_CHECKED), 0u);
    EXPECT_EQ(CheckMenuItem(popup, 10, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(popup, 77, MF_GRAYED), -1);
    // For an item that opens a popup, the low byte holds the flags and the high byte the number of
    // items in the popup, here 4.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (4u << 8));
    EXPECT_EQ(GetMenuItemID(popup, 3), 12u);
    // An item that opens a popup has no command id, which is reported as -1.
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
    EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(popup)); // removed, not destroyed
    EXPECT_TRUE(InsertMenuA(popup, 0, MF_BYPOSITION, 9, "&First"));
    EXPECT_EQ(GetMenuItemID(popup, 0), 9u);
    EXPECT_TRUE(DeleteMenu(popup, 9, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    // The popup was detached from the bar, so destroying the bar would not free it; each needs its
    // own call.
    DestroyMenu(popup);
    DestroyMenu(bar);
    EXPECT_EQ(GetMenuItemCount(bar), -1);
}

TEST(KwUserMenusTest, MenuBarTakesItsHeightFromTheClientArea)
{
    HWND owner = MakeOwner();
    RECT before;
    GetClientRect(owner, &before);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&Go");
    ASSERT_TRUE(SetMenu(owner, bar));
    EXPECT_EQ(GetMenu(owner), bar);
    RECT after;
    GetClientRect(owner, &after);
    // Client rectangles start at zero, so bottom is the height, and the difference is the one row
    // the bar occupies.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    // Detached first because a window destroys the menu still attached to it; afterwards the test
    // owns the bar and frees it itself.
    SetMenu(owner, nullptr);
    DestroyMenu(bar);
    DestroyWindow(owner);
}

} // namespace KwUserMenusCases
