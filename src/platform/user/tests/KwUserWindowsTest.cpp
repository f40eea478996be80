/*
 * Checks window behaviour: message order at creation and destruction, geometry, Z order,
 * ownership, activation, text, subclassing, hooks, hit testing, monitors and regions. The tests
 * build small window trees with MakeWindow, whose class notes its messages in one shared log, then
 * act and compare handles, rectangles or logged messages with exact values. The log and its react
 * callback outlive a test, so a test clears the log just before the act it checks and sets the
 * callback back to null when done. Destroying a top window also ends its children.
 */
#include <gtest/gtest.h>

#include <thread>

#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwTestWindowLog.h"
#include "KwUserHooks.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace KwUserWindowsCases {

CKwTestWindowLog& Log()
{
    return CKwTestWindowLog::Instance();
}

// aId goes into the menu argument, which for a WS_CHILD window is its control id. The default
// rectangle gives a 200 by 150 window at (10, 20). A failed creation comes back as null, which the
// refusal tests rely on.
HWND MakeWindow(DWORD aStyle, HWND aParent = nullptr, int aId = 0, RECT aRect = RECT{10, 20, 210, 170},
                DWORD aExStyle = 0)
{
    const char* cls = CKwTestWindowLog::RegisterClass();
    return CreateWindowExA(aExStyle, cls, "w", aStyle, aRect.left, aRect.top, aRect.right - aRect.left,
                           aRect.bottom - aRect.top, aParent, reinterpret_cast<HMENU>(static_cast<intptr_t>(aId)),
                           nullptr, nullptr);
}

RECT WindowRect(HWND aWindow)
{
    RECT r{};
    GetWindowRect(aWindow, &r);
    return r;
}

// The client rectangle starts at (0, 0), so its right and bottom are the width and height.
RECT ClientRect(HWND aWindow)
{
    RECT r{};
    GetClientRect(aWindow, &r);
    return r;
}

// Used inside EXPECT_TRUE because the templates behind EXPECT_EQ would not find it:
// argument-dependent lookup does not search this namespace for RECT.
bool operator==(const RECT& aA, const RECT& aB)
{
    return aA.left == aB.left && aA.top == aB.top && aA.right == aB.right && aA.bottom == aB.bottom;
}

// The filter for the creation test. A message outside this list may come and go unnoticed, but one
// of these in the wrong place, or one too many, fails the comparison.
const std::vector<UINT> kLifeMessages = {WM_NCCREATE,     WM_NCCALCSIZE,    WM_CREATE,   WM_SIZE,
                                         WM_MOVE,         WM_SHOWWINDOW,    WM_DESTROY,  WM_NCDESTROY,
                                         WM_PARENTNOTIFY, WM_GETMINMAXINFO, WM_ACTIVATE, WM_SETFOCUS};

TEST(KwUserWindowsTest, CreationSendsItsMessagesInWin32Order)
{
    struct CKwCase
    {
        const char* m_Name;
        DWORD m_Style;
        // True when the case needs a parent, which the loop then makes first.
        bool m_Child;
        std::vector<UINT> m_Expected;
    };
    // WM_SHOWWINDOW comes only with WS_VISIBLE. The child gets neither WM_GETMINMAXINFO nor the
    // activation and focus that a visible top-level window gets.
    const std::vector<CKwCase> cases = {
        {"hidden top-level",
         WS_OVERLAPPEDWINDOW,
         false,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
        {"visible top-level",
         WS_OVERLAPPEDWINDOW | WS_VISIBLE,
         false,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE,
          WM_SETFOCUS}},
        {"visible child",
         WS_CHILD | WS_VISIBLE,
         true,
         {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        HWND parent = c.m_Child ? MakeWindow(WS_OVERLAPPED) : nullptr;
        // Cleared after the parent is made, so the parent's own WM_CREATE cannot slip into the
        // pairs compared below.
        Log().Clear();
        HWND wnd = MakeWindow(c.m_Style, parent, 7);
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(Log().Messages(wnd, kLifeMessages), c.m_Expected);
        if (c.m_Child) {
            // The parent hears of the child once the child's WM_CREATE ran.
            EXPECT_EQ(Log().Pairs({WM_CREATE, WM_PARENTNOTIFY}),
                      (std::vector<std::pair<HWND, UINT>>{{wnd, WM_CREATE}, {parent, WM_PARENTNOTIFY}}));
        }
        // Destroying the parent takes the child along, so one call cleans up in both cases.
        DestroyWindow(parent != nullptr ? parent : wnd);
    }
}

TEST(KwUserWindowsTest, DestructionReachesParentsFirstAndFreesChildrenFirst)
{
    HWND top = MakeWindow(WS_OVERLAPPED);
    HWND a = MakeWindow(WS_CHILD, top, 1);
    HWND a1 = MakeWindow(WS_CHILD, a, 11);
    HWND b = MakeWindow(WS_CHILD, top, 2);
    Log().Clear();
    ASSERT_TRUE(DestroyWindow(top));
    // WM_DESTROY runs down the tree, each parent before its children and siblings in creation
    // order. WM_NCDESTROY then runs back up: a1 before a, and top after all of them.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_DESTROY},  {a, WM_DESTROY},   {a1, WM_DESTROY},  {b, WM_DESTROY},
        {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    EXPECT_EQ(Log().Pairs({WM_DESTROY, WM_NCDESTROY}), expected);
    // This looks at the unfiltered log, so no message of any kind may follow the top window's
    // WM_NCDESTROY.
    EXPECT_EQ(Log().All().back().m_Message, WM_NCDESTROY);
    EXPECT_EQ(Log().All().back().m_Window, top);
    for (HWND h : {top, a, a1, b}) {
        EXPECT_FALSE(IsWindow(h));
    }
}

TEST(KwUserWindowsTest, ChildDestroyedAloneTellsItsParentAndLeavesTheSiblings)
{
    HWND top = MakeWindow(WS_OVERLAPPED);
    HWND a = MakeWindow(WS_CHILD, top, 1);
    HWND b = MakeWindow(WS_CHILD, top, 2);
    Log().Clear();
    ASSERT_TRUE(DestroyWindow(a));
    // The parent is told first, while the child has not yet had its WM_DESTROY.
    EXPECT_EQ(Log().Pairs({WM_PARENTNOTIFY, WM_DESTROY, WM_NCDESTROY}),
              (std::vector<std::pair<HWND, UINT>>{{top, WM_PARENTNOTIFY}, {a, WM_DESTROY}, {a, WM_NCDESTROY}}));
    // With a unlinked, b is both the first child and the last.
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    DestroyWindow(top);
}

TEST(KwUserWindowsTest, RefusalsMakeNoWindow)
{
    CKwTestWindowLog::RegisterClass();
    struct CKwCase
    {
        const char* m_Name;
        UINT m_Refused;
        LRESULT m_Answer;
    };
    for (const CKwCase& c :
         {CKwCase{"WM_NCCREATE FALSE", WM_NCCREATE, FALSE}, CKwCase{"WM_CREATE -1", WM_CREATE, -1}}) {
        SCOPED_TRACE(c.m_Name);
        // The callback returns true when it has answered the message through aResult, and false to
        // leave it to the usual handling.
        Log().SetReact([&](HWND, UINT aMessage, WPARAM, LPARAM, LRESULT* aResult) {
            if (aMessage != c.m_Refused) {
                return false;
            }
            *aResult = c.m_Answer;
            return true;
        });
        Log().Clear();
        HWND wnd = MakeWindow(WS_OVERLAPPED);
        EXPECT_EQ(wnd, nullptr);
        // The handle is not known, since creation returned null, so the log is asked without one.
        // The refused message must be the last of the two: after a refused WM_NCCREATE no
        // WM_CREATE may follow.
        EXPECT_EQ(Log().Messages({}, {WM_NCCREATE, WM_CREATE}).back(), c.m_Refused);
    }
    // The callback refers to a case of the finished loop, so it has to go before another window is
    // made.
    Log().SetReact(nullptr);
    // A child needs a parent.
    SetLastError(0);
    // The error was zeroed first, so a code left over from an earlier call cannot pass for this
    // one.
    EXPECT_EQ(MakeWindow(WS_CHILD, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST(KwUserWindowsTest, ClientAreaIsTheWindowLessWhatItsStylesImply)
{
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int dlg = GetSystemMetrics(SM_CXDLGFRAME);
    const int border = GetSystemMetrics(SM_CXBORDER);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    struct CKwCase
    {
        const char* m_Name;
        DWORD m_Style;
        DWORD m_ExStyle;
        // How far the client area lies inside the window on each side.
        RECT m_Insets; // left, top, right, bottom
    };
    // The insets are built from system metrics, so they hold for whatever sizes those report. A
    // caption adds to the top alone, and scroll bars take from the right and bottom. The raw row
    // expects the small caption height where the dialog frame row expects the normal one.
    const std::vector<CKwCase> cases = {
        {"plain popup", WS_POPUP, 0, {0, 0, 0, 0}},
        {"overlapped window", WS_OVERLAPPEDWINDOW, 0, {frame, frame + caption, frame, frame}},
        {"dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, {dlg, dlg + caption, dlg, dlg}},
        {"border and client edge",
         WS_POPUP | WS_BORDER,
         WS_EX_CLIENTEDGE,
         {border + edge, border + edge, border + edge, border + edge}},
        {"raw 0x94C80000 ex 0x88", 0x94C80000u, 0x88u, {dlg, dlg + GetSystemMetrics(SM_CYSMCAPTION), dlg, dlg}},
        {"scroll bars", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, scroll, scroll}},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // WS_VISIBLE is masked out so that no case shows or activates a window. The rectangle is
        // 300 wide and 250 high, the numbers the insets are taken from below.
        HWND wnd = MakeWindow(c.m_Style & ~WS_VISIBLE, nullptr, 0, RECT{100, 50, 400, 300}, c.m_ExStyle);
        ASSERT_NE(wnd, nullptr);
        RECT client = ClientRect(wnd);
        EXPECT_EQ(client.right, 300 - c.m_Insets.left - c.m_Insets.right);
        EXPECT_EQ(client.bottom, 250 - c.m_Insets.top - c.m_Insets.bottom);
        POINT origin{0, 0};
        // The client corner in screen coordinates moves by the left and top insets alone, so this
        // tells a misplaced client area from one of the wrong size.
        ClientToScreen(wnd, &origin);
        EXPECT_EQ(origin.x, 100 + c.m_Insets.left);
        EXPECT_EQ(origin.y, 50 + c.m_Insets.top);
        // AdjustWindowRectEx gives the window back from the client (scroll bars are client area to it).
        RECT adjusted{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        AdjustWindowRectEx(&adjusted, c.m_Style, FALSE, c.m_ExStyle);
        if ((c.m_Style & (WS_VSCROLL | WS_HSCROLL)) == 0) {
            EXPECT_TRUE(adjusted == WindowRect(wnd));
        }
        DestroyWindow(wnd);
    }
}

TEST(KwUserWindowsTest, ChildGeometryFollowsItsParentAndMapsPoints)
{
    HWND top = MakeWindow(WS_POPUP | WS_BORDER, nullptr, 0, RECT{100, 100, 500, 400});
    HWND child = MakeWindow(WS_CHILD, top, 5, RECT{10, 20, 110, 70});
    // The parent's one-pixel border puts its client corner at (101, 101). Adding the child's (10,
    // 20) gives (111, 121), and its size of 100 by 50 gives the far corner.
    EXPECT_TRUE(WindowRect(child) == (RECT{111, 121, 211, 171}));
    POINT pt{0, 0};
    // Both windows are named, so the result is in the parent's client coordinates and the border
    // plays no part.
    MapWindowPoints(child, top, &pt, 1);
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 20);
    ASSERT_TRUE(MoveWindow(top, 0, 0, 400, 300, TRUE));
    // The child was not moved itself; its screen place follows from the parent's new corner: 0 + 1
    // + 10 and 0 + 1 + 20.
    EXPECT_TRUE(WindowRect(child) == (RECT{11, 21, 111, 71}));
    Log().Clear();
    // The two flags make the zero position and the null insert-after handle count for nothing, so
    // just the 50 by 40 takes effect.
    ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER));
    // Only the size changed: WM_SIZE with the new client size, no WM_MOVE.
    EXPECT_EQ(Log().Messages(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}));
    EXPECT_EQ(Log().All().back().m_Message, WM_SIZE);
    // The child has no border, so its client size equals its window size; the width is in the low
    // word.
    EXPECT_EQ(Log().All().back().m_LParam, MAKELPARAM(50, 40));
    EXPECT_EQ(GetDlgCtrlID(child), 5);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsChild(top, child));
    DestroyWindow(top);
}

TEST(KwUserWindowsTest, MinMaxInfoBoundsAResizableWindow)
{
    CKwTestWindowLog::RegisterClass();
    // Answers WM_GETMINMAXINFO with limits of its own and leaves other messages alone.
    Log().SetReact([](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult) {
        if (aMessage != WM_GETMINMAXINFO) {
            return false;
        }
        auto* info = reinterpret_cast<MINMAXINFO*>(aLParam);
        info->ptMinTrackSize = POINT{300, 300};
        info->ptMaxTrackSize = POINT{800, 600};
        *aResult = 0;
        return true;
    });
    HWND wnd = MakeWindow(WS_OVERLAPPEDWINDOW, nullptr, 0, RECT{0, 0, 100, 100});
    // The window asked for 100 by 100, so the lower limit already applies during creation. The
    // later request for 2000 by 2000 is cut to the upper limit.
    EXPECT_TRUE(WindowRect(wnd) == (RECT{0, 0, 300, 300}));
    SetWindowPos(wnd, nullptr, 0, 0, 2000, 2000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WindowRect(wnd) == (RECT{0, 0, 800, 600}));
    Log().SetReact(nullptr);
    DestroyWindow(wnd);
}

TEST(KwUserWindowsTest, ZOrderKeepsCreationOrderForChildrenAndTopmostAbove)
{
    HWND top = MakeWindow(WS_OVERLAPPED);
    HWND a = MakeWindow(WS_CHILD, top, 1);
    HWND b = MakeWindow(WS_CHILD, top, 2);
    HWND c = MakeWindow(WS_CHILD, top, 3);
    // Walks from the top child downwards, so the front of the vector is the top of the Z order.
    auto order = [&]() {
        std::vector<HWND> out;
        for (HWND h = GetWindow(top, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
            out.push_back(h);
        }
        return out;
    };
    // A new child goes below its siblings, so the first one made stays on top. Top-level windows
    // behave the other way round, as shown further down.
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
    SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); // directly behind a
    EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));

    HWND low = MakeWindow(WS_POPUP);
    HWND high = MakeWindow(WS_POPUP, nullptr, 0, RECT{0, 0, 10, 10}, WS_EX_TOPMOST);
    HWND later = MakeWindow(WS_POPUP);
    // A new top-level window goes to the top of the non-topmost band, below every topmost one.
    EXPECT_EQ(GetTopWindow(nullptr), high);
    EXPECT_EQ(GetWindow(high, GW_HWNDNEXT), later);
    // The two windows trade bands. The extended style must follow, so WS_EX_TOPMOST is checked on
    // both afterwards.
    SetWindowPos(high, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(low, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), low);
    EXPECT_NE(GetWindowLongA(low, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindowLongA(high, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    for (HWND h : {top, low, high, later}) {
        DestroyWindow(h);
    }
}

TEST(KwUserWindowsTest, OwnerAndParentAreKeptApart)
{
    HWND frame = MakeWindow(WS_OVERLAPPEDWINDOW);
    HWND child = MakeWindow(WS_CHILD, frame, 1);
    HWND popup = MakeWindow(WS_POPUP, child); // owned by the child's top-level window
    EXPECT_EQ(GetWindow(popup, GW_OWNER), frame);
    // For an owned popup GetParent answers with the owner, although the popup is no child of it,
    // as IsChild shows below.
    EXPECT_EQ(GetParent(popup), frame);
    EXPECT_EQ(GetAncestor(child, GA_ROOT), frame);
    EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), frame);
    EXPECT_FALSE(IsChild(frame, popup));
    // Reparenting moves the child with its numbers; the old parent comes back.
    HWND other = MakeWindow(WS_POPUP, nullptr, 0, RECT{300, 300, 500, 500});
    // From here on the child belongs to other, which decides what survives when frame is
    // destroyed.
    EXPECT_EQ(SetParent(child, other), frame);
    EXPECT_EQ(GetParent(child), other);
    // Allowing this would close a loop in the tree, since child already sits below other.
    EXPECT_EQ(SetParent(other, child), nullptr); // its own descendant
    // Owned windows go with their owner.
    DestroyWindow(frame);
    // The popup goes because frame owns it, while the child stays because it was moved away in
    // time.
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_TRUE(IsWindow(child));
    DestroyWindow(other);
}

TEST(KwUserWindowsTest, ShowAndEnableReportTheirPreviousState)
{
    HWND top = MakeWindow(WS_OVERLAPPED);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, top, 1);
    EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
    Log().Clear();
    // The return value is the earlier visibility and not success, so the first showing answers
    // FALSE.
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNA));
    // The child had WS_VISIBLE all along; it counts as visible only once its parent is shown too.
    EXPECT_TRUE(IsWindowVisible(child));
    // SW_SHOWNA shows without activating, so WM_ACTIVATE must be missing.
    EXPECT_EQ(Log().Messages(top, {WM_SHOWWINDOW, WM_ACTIVATE}), std::vector<UINT>{WM_SHOWWINDOW});
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(ShowWindow(child, SW_HIDE));

    // The return value says whether the window was disabled before: FALSE at first, then TRUE when
    // it is enabled again.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE));
    // One WM_ENABLE for each of the two changes.
    EXPECT_EQ(Log().Messages(child, {WM_ENABLE}), (std::vector<UINT>{WM_ENABLE, WM_ENABLE}));

    ShowWindow(top, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(top));
    EXPECT_EQ(ClientRect(top).right, GetSystemMetrics(SM_CXSCREEN));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(top));
    // The rectangle from creation comes back, so maximizing must have kept it aside.
    EXPECT_TRUE(WindowRect(top) == (RECT{10, 20, 210, 170}));
    DestroyWindow(top);
}

// A child's flash is its top-level window's; TRUE turns the look over each time and keeps the request, FALSE or an
// activation ends both; a destroyed window leaves nothing behind for a later one.
TEST(KwUserWindowsTest, FlashWindowAsksForAttentionUntilRestoredOrActivated)
{
    HWND top = MakeWindow(WS_OVERLAPPED | WS_VISIBLE);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, top, 1);
    HWND other = MakeWindow(WS_OVERLAPPED | WS_VISIBLE);
    // top must not be the active window while the steps run, because activating it ends a request.
    SetActiveWindow(other);
    // One FlashWindow call and what follows: m_WasActive is its return value, and the last two
    // fields are read from top even when the call named the child.
    struct CStep
    {
        HWND m_Window;
        BOOL m_Invert;
        BOOL m_WasActive;
        bool m_Attention;
        bool m_Flashed;
    };
    // State carries over from step to step, so the order matters. Three TRUE calls leave the look
    // on, off, on while the request stays. FALSE through the child ends both, and a second FALSE
    // changes nothing.
    const CStep steps[] = {
        {child, TRUE, FALSE, true, true},    {top, TRUE, FALSE, true, false},   {top, TRUE, FALSE, true, true},
        {child, FALSE, FALSE, false, false}, {top, FALSE, FALSE, false, false},
    };
    for (const CStep& step : steps) {
        EXPECT_EQ(FlashWindow(step.m_Window, step.m_Invert), step.m_WasActive);
        EXPECT_EQ(KwPlatformWindowAttention(top), step.m_Attention);
        EXPECT_EQ(KwPlatformWindowFlashed(top), step.m_Flashed);
        EXPECT_FALSE(KwPlatformWindowAttention(child)); // only top-level windows ask
    }
    FlashWindow(top, TRUE);
    SetActiveWindow(top);
    // The activation alone ended the request and reset the look; FlashWindow was not called with
    // FALSE.
    EXPECT_FALSE(KwPlatformWindowAttention(top));
    EXPECT_FALSE(KwPlatformWindowFlashed(top));
    EXPECT_TRUE(FlashWindow(top, TRUE)); // active: still asks, as on the desktop it came from
    EXPECT_TRUE(KwPlatformWindowAttention(top));

    FlashWindow(other, TRUE);
    DestroyWindow(other);
    EXPECT_FALSE(KwPlatformWindowAttention(other));
    // The handle is dead, so the call fails, and the query after it shows that the failed call
    // left no request under the old handle.
    EXPECT_FALSE(FlashWindow(other, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(KwPlatformWindowAttention(other));
    DestroyWindow(top);
}

TEST(KwUserWindowsTest, PropertiesAndTextInBothForms)
{
    HWND wnd = MakeWindow(WS_OVERLAPPED);
    int data = 0;
    // Three spellings that differ in case, through both the A and the W calls, have to reach the
    // same property.
    EXPECT_TRUE(SetPropA(wnd, "PELLAM_UI_POPU_MENU_PROC", &data));
    EXPECT_EQ(GetPropW(wnd, u"pellam_ui_popu_menu_proc"), &data);
    EXPECT_EQ(RemovePropA(wnd, "Pellam_UI_Popu_Menu_Proc"), &data);
    // Removal returned the stored pointer above, and the name is now unknown.
    EXPECT_EQ(GetPropA(wnd, "PELLAM_UI_POPU_MENU_PROC"), nullptr);

    // An ANSI window keeps W text through the ANSI code page.
    EXPECT_TRUE(SetWindowTextW(wnd, u"caf\u00e9 \u20ac"));
    char ansi[16];
    // The count leaves out the NUL. Each of the six characters fits in one byte of the code page,
    // with e9 for the accented letter and 80 for the euro sign.
    EXPECT_EQ(GetWindowTextA(wnd, ansi, sizeof ansi), 6);
    EXPECT_STREQ(ansi, "caf\xe9 \x80");
    WCHAR wide[4];
    EXPECT_EQ(GetWindowTextW(wnd, wide, 4), 3); // cut to the buffer, with its NUL
    EXPECT_EQ(std::u16string(wide), u"caf");
    // The length is that of the whole text and does not depend on the short read before it.
    EXPECT_EQ(GetWindowTextLengthW(wnd), 6);
    DestroyWindow(wnd);

    // A window of a W class gets UTF-16 in its text messages.
    WNDCLASSW cls{};
    // The class is registered by hand because it has to go through RegisterClassW, but it uses the
    // same logging procedure, so the react callback still works.
    cls.lpfnWndProc = &CKwTestWindowLog::Proc;
    cls.lpszClassName = u"KwWideClass";
    ASSERT_NE(RegisterClassW(&cls), 0);
    HWND wideWnd =
        CreateWindowExW(0, u"KwWideClass", u"\u4e2d\u6587", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wideWnd, nullptr);
    std::u16string seen;
    // Copies the text while the message is being handled, and returns false so that the text is
    // still set in the usual way.
    Log().SetReact([&](HWND, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT*) {
        if (aMessage == WM_SETTEXT) {
            seen = reinterpret_cast<LPCWSTR>(aLParam);
        }
        return false;
    });
    // The A call is given narrow text, so reading it as UTF-16 in the callback works only if it
    // was widened on the way.
    SetWindowTextA(wideWnd, "plain");
    Log().SetReact(nullptr);
    EXPECT_EQ(seen, u"plain");
    char cls8[32];
    EXPECT_EQ(GetClassNameA(wideWnd, cls8, sizeof cls8), 11);
    DestroyWindow(wideWnd);
}

// Subclass procedures that note their name and hand on to the procedure they replaced.
std::vector<std::string> g_Chain;
// Each holds the procedure that the subclass of the same name replaced: g_First the class
// procedure, g_Second what stood there when SecondSubclass was set.
WNDPROC g_First = nullptr;
WNDPROC g_Second = nullptr;
LRESULT CALLBACK FirstSubclass(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_USER) {
        g_Chain.push_back("first");
    }
    // CallWindowProc is used rather than a direct call, because a value from SetWindowLongPtr may
    // be a handle that only this call can resolve.
    return CallWindowProcA(g_First, aWindow, aMessage, aWParam, aLParam);
}
LRESULT CALLBACK SecondSubclass(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_USER) {
        g_Chain.push_back("second");
    }
    return CallWindowProcW(g_Second, aWindow, aMessage, aWParam, aLParam);
}

TEST(KwUserWindowsTest, SubclassChainsCallInOrderAndRestoreOnRemoval)
{
    HWND wnd = MakeWindow(WS_OVERLAPPED);
    g_First =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FirstSubclass)));
    // Set through the W call while the first went through the A call, so the chain crosses between
    // the two forms.
    g_Second =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SecondSubclass)));
    EXPECT_EQ(g_First, &CKwTestWindowLog::Proc);
    Log().Clear();
    SendMessageA(wnd, WM_USER, 0, 0);
    // The procedure set last runs first, and each hands on to the one it replaced.
    EXPECT_EQ(g_Chain, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(Log().Messages(wnd, {WM_USER}).size(), 1u); // the class procedure last
    // Removal in reverse order restores each previous procedure.
    EXPECT_EQ(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_Second)),
              reinterpret_cast<LONG_PTR>(&SecondSubclass));
    // g_Second was put back, so FirstSubclass is in front again and the second name must not
    // appear.
    g_Chain.clear();
    SendMessageA(wnd, WM_USER, 0, 0);
    EXPECT_EQ(g_Chain, std::vector<std::string>{"first"});
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_First));
    g_Chain.clear();
    SendMessageA(wnd, WM_USER, 0, 0);
    EXPECT_TRUE(g_Chain.empty());
    // The log was cleared once, before the first of three sends, so one entry for each shows that
    // the class procedure was reached with two, one and no subclasses in place.
    EXPECT_EQ(Log().Messages(wnd, {WM_USER}).size(), 3u);
    DestroyWindow(wnd);
}

// One hook call. m_Class stays empty for codes other than HCBT_CREATEWND, and when the class was
// given as an atom.
struct CKwCbtSeen
{
    int m_Code;
    WPARAM m_WParam;
    std::string m_Class;
};
std::vector<CKwCbtSeen> g_Cbt;
HHOOK g_Hook = nullptr;
bool g_RefuseCreate = false;

// Notes the call before deciding, so a refused creation is recorded too. Returning 1 for
// HCBT_CREATEWND without calling the next hook is the refusal.
LRESULT CALLBACK CbtHook(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    std::string cls;
    if (aCode == HCBT_CREATEWND) {
        auto* create = reinterpret_cast<CBT_CREATEWNDA*>(aLParam);
        // The class may be an atom, which fits in the low 16 bits, instead of a pointer. Reading
        // an atom as a string would touch an invalid address.
        if ((reinterpret_cast<uintptr_t>(create->lpcs->lpszClass) >> 16) != 0) {
            cls = create->lpcs->lpszClass;
        }
    }
    g_Cbt.push_back(CKwCbtSeen{aCode, aWParam, cls});
    if (aCode == HCBT_CREATEWND && g_RefuseCreate) {
        return 1;
    }
    return CallNextHookEx(g_Hook, aCode, aWParam, aLParam);
}

TEST(KwUserWindowsTest, CbtHookSeesCreationBeforeAnyMessageAndMayRefuse)
{
    CKwTestWindowLog::RegisterClass();
    g_Hook = SetWindowsHookExA(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_Hook, nullptr);
    Log().Clear();
    HWND wnd = MakeWindow(WS_POPUP);
    ASSERT_FALSE(g_Cbt.empty());
    EXPECT_EQ(g_Cbt[0].m_Code, HCBT_CREATEWND);
    // The hook already gets the handle that the creator receives later, so the window exists
    // before its first message.
    EXPECT_EQ(g_Cbt[0].m_WParam, reinterpret_cast<WPARAM>(wnd));
    EXPECT_EQ(g_Cbt[0].m_Class, "KwTestLogged");
    g_RefuseCreate = true;
    Log().Clear();
    EXPECT_EQ(MakeWindow(WS_POPUP), nullptr);
    EXPECT_TRUE(Log().All().empty()); // refused before its first message
    // Switched off again at once, as the hook is still set and would refuse the windows made
    // below.
    g_RefuseCreate = false;
    g_Cbt.clear();
    DestroyWindow(wnd);
    // The vector was emptied just before, so destroying the window makes exactly one hook call.
    ASSERT_EQ(g_Cbt.size(), 1u);
    EXPECT_EQ(g_Cbt[0].m_Code, HCBT_DESTROYWND);
    EXPECT_TRUE(UnhookWindowsHookEx(g_Hook));
    g_Cbt.clear();
    DestroyWindow(MakeWindow(WS_POPUP));
    EXPECT_TRUE(g_Cbt.empty());
    // Another thread's hook does not see this thread's windows.
    std::thread other([] { g_Hook = SetWindowsHookExA(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId()); });
    // The join makes sure that the other thread has set its hook before the window is made;
    // otherwise an empty record would prove nothing.
    other.join();
    DestroyWindow(MakeWindow(WS_POPUP));
    EXPECT_TRUE(g_Cbt.empty());
}

TEST(KwUserWindowsTest, WindowFromPointFindsTheDeepestVisibleWindow)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{100, 100, 300, 300});
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 60, 60});
    // Child rectangles are relative to the parent at (100, 100). This one covers 200 to 250 on the
    // screen and contains (210, 210); the visible child covers 110 to 160 and contains (120, 120).
    HWND hidden = MakeWindow(WS_CHILD, top, 2, RECT{100, 100, 150, 150});
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), child);
    EXPECT_EQ(WindowFromPoint(POINT{210, 210}), top); // the hidden child lets it through
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), nullptr);
    (void)hidden;
    // HTTRANSPARENT hands the point to what lies below.
    Log().SetReact([child](HWND aWindow, UINT aMessage, WPARAM, LPARAM, LRESULT* aResult) {
        // Only the child lets the point through, so the search can still end at the parent.
        if (aWindow == child && aMessage == WM_NCHITTEST) {
            *aResult = HTTRANSPARENT;
            return true;
        }
        return false;
    });
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), top);
    Log().SetReact(nullptr);
    DestroyWindow(top);
}

TEST(KwUserWindowsTest, WindowFromPointPassesOverADisabledChild)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{100, 100, 300, 300});
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 60, 60});
    EnableWindow(child, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), top);
    // This call takes client coordinates: (20, 20) in the parent is the screen point (120, 120)
    // used above.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), child); // the unrestricted search still finds it
    EnableWindow(child, TRUE);
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), child);
    EnableWindow(top, FALSE); // a disabled top-level window is still the one under the point
    // The child is enabled again by now, but the search stops at its disabled parent and does not
    // go down to it.
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), top);
    DestroyWindow(top);
}

TEST(KwUserWindowsTest, SecondMonitorWidensTheVirtualScreen)
{
    // The second monitor is 1280 by 1024 and stands to the right of the first. The virtual screen
    // is therefore 1024 + 1280 = 2304 wide and as high as the taller one, while SM_CXSCREEN stays
    // with the primary.
    RECT two[2] = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
    ASSERT_TRUE(KwPlatformSetMonitors(two, 2));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    HWND onSecond = MakeWindow(WS_POPUP, nullptr, 0, RECT{1100, 10, 1300, 200});
    MONITORINFO info{};
    // GetMonitorInfoA requires the structure's size to be set before the call.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(onSecond, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcMonitor.left, 1024);
    // Without MONITORINFOF_PRIMARY, this is not the primary monitor.
    EXPECT_EQ(info.dwFlags, 0u);
    // The point is outside both rectangles, and this flag asks for null instead of a fallback
    // monitor.
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_FALSE(KwPlatformSetMonitors(two, 3));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    DestroyWindow(onSecond);
}

// A recorder reads other windows' shapes and owners: a copy of the shape, and the owner a test gave the window.
TEST(KwUserWindowsTest, GetWindowRgnCopiesTheShapeAndAWindowMayBeTaggedAsAnotherProcesss)
{
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE);
    // GetWindowRgn fills a region that already exists, so an empty one is made to receive the
    // shape.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(wnd, copy), ERROR) << "no shape set";
    // After SetWindowRgn the region belongs to the window, so the test does not delete it; at the
    // end it frees only its copy.
    SetWindowRgn(wnd, CreateEllipticRgn(0, 0, 40, 30), FALSE);
    EXPECT_EQ(GetWindowRgn(wnd, copy), COMPLEXREGION);
    // The kind alone would not tell one ellipse from another, so the copy is compared with the
    // window's own region.
    EXPECT_TRUE(EqualRgn(copy, KwPlatformWindowRegion(wnd)));
    SetWindowRgn(wnd, CreateRectRgn(0, 0, 5, 5), FALSE);
    EXPECT_EQ(GetWindowRgn(wnd, copy), SIMPLEREGION) << "the copy is the caller's own";
    RECT box{};
    GetRgnBox(copy, &box);
    EXPECT_EQ(box.right, 5);

    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    // Before any tagging the window reports the process it really runs in.
    EXPECT_EQ(owner, GetCurrentProcessId());
    EXPECT_TRUE(KwPlatformSetWindowProcessId(wnd, 4242));
    GetWindowThreadProcessId(wnd, &owner);
    EXPECT_EQ(owner, 4242u);
    DeleteObject(copy);
    DestroyWindow(wnd);
    // A destroyed window can no longer be tagged.
    EXPECT_FALSE(KwPlatformSetWindowProcessId(wnd, 1));
}

} // namespace KwUserWindowsCases
