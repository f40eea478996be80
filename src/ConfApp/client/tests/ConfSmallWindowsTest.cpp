// The controller's two small pop-ups: the network warning that goes when the cursor has left it, and the layout bar
// whose pictures send the frame its layout commands.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "ConfManage.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwTestClockHeld.h"
#include "KwUserResources.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// The tests compare pixels for exact equality, so these values must match the painted fills and
// pictures to the last digit.
constexpr COLORREF kLight = RGB(224, 232, 243);
constexpr COLORREF kDark = RGB(68, 107, 156);
// The layout pictures' panes and hover rim (the resource library's sketches).
constexpr COLORREF kDocs = RGB(255, 255, 255);
constexpr COLORREF kVideo = RGB(40, 48, 60);
constexpr COLORREF kList = RGB(201, 215, 235);
constexpr COLORREF kRim = RGB(240, 140, 40);
constexpr COLORREF kIcon = RGB(230, 120, 20);

// A stand-in for the main frame: keeps the commands it is sent.
class CFrameDouble
{
public:
    // Creates a hidden pop-up window whose user data points back at this object, which is how the
    // static window procedure reaches m_Commands.
    CFrameDouble()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "SmallWindowsFrameDouble";
        RegisterClassA(&wc); // a second registration fails harmlessly
        m_hWnd = CreateWindowExA(0, "SmallWindowsFrameDouble", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        // Set only after creation, so messages that arrive during CreateWindowExA find a null
        // pointer and take the default path in Proc.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CFrameDouble() { DestroyWindow(m_hWnd); }
    // Not copyable: the window keeps the address of this one object, and a copy would destroy the
    // same window a second time.
    CFrameDouble(const CFrameDouble&) = delete;
    CFrameDouble& operator=(const CFrameDouble&) = delete;

    HWND m_hWnd = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> m_Commands;

private:
    // Records WM_COMMAND and answers it with 0; all other messages, and those that come before the
    // user data is set, go to DefWindowProcA.
    static LRESULT CALLBACK Proc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        auto* self = reinterpret_cast<CFrameDouble*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA));
        if (self != nullptr && aMessage == WM_COMMAND) {
            self->m_Commands.emplace_back(aWParam, aLParam);
            return 0;
        }
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
};

// The first child of aParent in class aClass.
HWND FindChild(HWND aParent, const char* aClass)
{
    struct CSearch
    {
        const char* m_pszClass;
        HWND m_hFound;
    } search{aClass, nullptr};
    // EnumChildWindows also visits the children of children, so a match may sit deeper than the
    // first level. Its result is ignored, because it is FALSE as well when the callback stops at a
    // match.
    EnumChildWindows(
        aParent,
        [](HWND aWindow, LPARAM aParam) -> BOOL {
            auto* s = reinterpret_cast<CSearch*>(aParam);
            char name[64] = "";
            GetClassNameA(aWindow, name, sizeof(name));
            // TRUE continues the enumeration and FALSE ends it, so the first window with the class
            // name is kept. With no match m_hFound stays null, which the tests check for.
            if (std::strcmp(name, s->m_pszClass) != 0) {
                return TRUE;
            }
            s->m_hFound = aWindow;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.m_hFound;
}

// GetWindowRect gives screen coordinates; mapping the rectangle as two points turns them into the
// parent's client coordinates, so the expected places do not depend on where the parent stands.
RECT ChildRect(HWND aParent, HWND aChild)
{
    RECT r{};
    GetWindowRect(aChild, &r);
    MapWindowPoints(nullptr, aParent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

::testing::AssertionResult SameRect(const RECT& aGot, const RECT& aWant)
{
    if (EqualRect(&aGot, &aWant)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << aGot.left << "," << aGot.top << ")-(" << aGot.right << ","
                                         << aGot.bottom << ") instead of (" << aWant.left << "," << aWant.top << ")-("
                                         << aWant.right << "," << aWant.bottom << ")";
}

// The order of the members matters: the held clock, the resources and the parent window are there
// before the controller, and as members are destroyed in reverse they also outlast it.
class ConfSmallWindowsTest : public ::testing::Test
{
protected:
    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{600, 400};
    CConfManage m_Manage;
    CFrameDouble m_Frame;
};

} // namespace

TEST_F(ConfSmallWindowsTest, NetWarningShowsItsIconAndTextAndClosesOnlyWhenTheCursorIsAwayAtATick)
{
    // A negative height asks for characters 12 pixels high. The font belongs to this test, which
    // deletes it at the end, after the window that uses it has gone.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CNetWarningWnd& warning = m_Manage.m_NetWarningWnd;
    warning.SetFont(font);
    ASSERT_NE(warning.Create(m_Parent.m_hWnd, RECT{100, 50, 400, 130}, WS_CHILD | WS_VISIBLE), nullptr);
    Pump();

    HWND icon = FindChild(warning.m_hWnd, "ICON_BTN");
    HWND text = FindChild(warning.m_hWnd, "STATIC_NET_WARNING");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(SameRect(ChildRect(warning.m_hWnd, icon), RECT{20, 30, 31, 41}));
    // The window is 300 wide, so the label runs from 37 to 294 and leaves 6 pixels at the right
    // edge: 43 is 37 + 6.
    EXPECT_TRUE(SameRect(ChildRect(warning.m_hWnd, text), RECT{37, 29, 37 + 300 - 43, 46}));
    EXPECT_EQ(KwTestWindowPixel(warning.m_hWnd, 5, 5), kLight);
    EXPECT_EQ(KwTestWindowPixel(warning.m_hWnd, 20 + 2, 30 + 5), kIcon) << "picture 265 in the icon button";
    // The label writes string 97 in the given font over the light fill.
    char expected[128] = "";
    // Makes sure that string 97 exists; the text itself is used only in the failure message below.
    ASSERT_GT(LoadStringA(m_Resources.m_hRes, 97, expected, sizeof(expected)), 0);
    bool inked = false;
    for (int x = 37; x < 200 && !inked; ++x) {
        for (int y = 29; y < 46 && !inked; ++y) {
            // One fully black pixel in the label's area is enough. The search does not read the
            // text, it only shows that something was written; the golden picture covers the rest.
            inked = KwTestWindowPixel(warning.m_hWnd, x, y) == RGB(0, 0, 0);
        }
    }
    EXPECT_TRUE(inked) << "no text of \"" << expected << "\"";
    EXPECT_TRUE(KwTestWindowMatchesGolden(warning.m_hWnd, "meetcore-net-warning"));

    // The cursor rests on it through three ticks; it leaves between ticks and the window goes at the next one.
    MouseAt(warning.m_hWnd, KW_MOUSE_MOVE, 150, 40);
    // Three ticks in 30000 milliseconds put them 10000 apart, and the clock moves in steps of 500.
    Advance(30000, 500);
    ASSERT_TRUE(IsWindow(warning.m_hWnd)) << "closed under the cursor";
    MouseToScreen(KW_MOUSE_MOVE, 5, 5);
    // This brings the time to 39500, just short of the tick at 40000. The cursor has already left,
    // so a window that closed at once instead of at the tick would fail here.
    Advance(9500, 500);
    EXPECT_TRUE(IsWindow(warning.m_hWnd)) << "closed before the tick";
    // Reaches 40000, the first tick that finds the cursor away.
    Advance(500, 500);
    EXPECT_FALSE(IsWindow(warning.m_hWnd)) << "still there at the tick with the cursor away";
    EXPECT_FALSE(IsWindow(icon));
    EXPECT_FALSE(IsWindow(text));
    Advance(20000, 1000); // a gone window ignores later ticks
    DeleteObject(font);
}

TEST_F(ConfSmallWindowsTest, PositionBarButtonsSitInTwoColumnsAndEachSendsItsLayoutAndHidesTheBar)
{
    // The bar's commands go to the controller's main window, so the double has to be set there for
    // the clicks to be recorded.
    m_Manage.SetMainWnd(m_Frame.m_hWnd);
    CWindowPositionBar& bar = m_Manage.m_PositionBar;
    // The bar is 222 by 250 and the pictures are 101 by 72. The columns are 7 + 101 + 6 + 101 + 7
    // = 222. From the bottom, 250 - 7 = 243 and 243 - 72 = 171, then 164 and 92, then 85 and 13,
    // so the top is left with a margin of 13.
    ASSERT_NE(bar.Create(m_Parent.m_hWnd, RECT{20, 20, 242, 270}, WS_CHILD | WS_VISIBLE), nullptr);
    bar.SetHandCursors();
    Pump();
    EXPECT_EQ(KwTestWindowPixel(bar.m_hWnd, 3, 3), kDark) << "the second background brush";
    EXPECT_TRUE(KwTestWindowMatchesGolden(bar.m_hWnd, "meetcore-position-bar"));

    // Per button: its class, its place (bottom row 7 above the bottom edge, rows 7 apart) and what its picture
    // shows at three points (documents pane, right-hand pane, left pane).
    struct
    {
        const char* m_pszClass;
        RECT m_Rect;
        COLORREF m_Points[3];
    } const kButtons[] = {
        {"WINDOWS_POSITION1", {7, 13, 108, 85}, {kDocs, kDocs, kList}},
        {"WINDOWS_POSITION2", {114, 13, 215, 85}, {kDocs, kList, kDocs}},
        {"WINDOWS_POSITION3", {7, 92, 108, 164}, {kVideo, kDocs, kDocs}},
        {"WINDOWS_POSITION4", {114, 92, 215, 164}, {kVideo, kDocs, kVideo}},
        {"WINDOWS_POSITION5", {7, 171, 108, 243}, {kDocs, kDocs, kDocs}},
        {"WINDOWS_POSITION6", {114, 171, 215, 243}, {kVideo, kVideo, kVideo}},
    };
    // In the button's own coordinates, in the order of m_Points. For the first button (50,20) and
    // (80,50) hit documents and (20,40) hits the list.
    const POINT kProbes[3] = {{50, 20}, {80, 50}, {20, 40}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kButtons[i].m_pszClass);
        HWND button = FindChild(bar.m_hWnd, kButtons[i].m_pszClass);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button, bar.GetButton(i));
        EXPECT_TRUE(SameRect(ChildRect(bar.m_hWnd, button), kButtons[i].m_Rect));
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(KwTestWindowPixel(button, kProbes[p].x, kProbes[p].y), kButtons[i].m_Points[p]) << p;
        }
        // The corner shows the rim only in the hover picture, so it is read once before the cursor
        // enters and once after.
        EXPECT_NE(KwTestWindowPixel(button, 0, 0), kRim);
        MouseAt(button, KW_MOUSE_MOVE, 50, 36);
        EXPECT_EQ(KwPlatformCursorId(GetCursor()), KwPlatformCursorId(LoadCursorA(nullptr, IDC_HAND)));
        EXPECT_EQ(KwTestWindowPixel(button, 0, 0), kRim) << "the hover picture";

        // Emptied for each button, so the count of one below belongs to this click alone.
        m_Frame.m_Commands.clear();
        MouseAt(button, KW_MOUSE_LEFT_DOWN, 50, 36);
        MouseAt(button, KW_MOUSE_LEFT_UP, 50, 36);
        ASSERT_EQ(m_Frame.m_Commands.size(), 1u);
        // Button i sends 40088 + i, so the six send 40088 to 40093 in the order of GetButton.
        EXPECT_EQ(m_Frame.m_Commands[0].first, static_cast<WPARAM>(40088 + i));
        // The second parameter is 0, whereas a control's own notification would carry its window
        // handle there.
        EXPECT_EQ(m_Frame.m_Commands[0].second, 0);
        EXPECT_FALSE(IsWindowVisible(bar.m_hWnd)) << "the bar stays after its click";
        EXPECT_TRUE(IsWindow(bar.m_hWnd)) << "hidden, not destroyed";
        // The click has hidden the bar, so it is shown again for the next button, and the cursor
        // is taken off so that the next one starts without its hover picture.
        bar.ShowWindow(SW_SHOW);
        MouseToScreen(KW_MOUSE_MOVE, 590, 5);
        Pump();
    }
}

TEST_F(ConfSmallWindowsTest, PositionBarHidesOnLosingFocusExceptToTheAttendeeListsLayoutButton)
{
    m_Manage.SetMainWnd(m_Frame.m_hWnd);
    CWindowPositionBar& bar = m_Manage.m_PositionBar;
    ASSERT_NE(bar.Create(m_Parent.m_hWnd, RECT{20, 20, 242, 270}, WS_CHILD | WS_VISIBLE), nullptr);
    ASSERT_NE(m_Manage.m_VLWindow.Create(m_Parent.m_hWnd, RECT{300, 20, 500, 300}, WS_CHILD | WS_VISIBLE), nullptr);
    // Two buttons with the same parent, of which only this one is entered as m_hLayoutButton. That
    // shows the exception is tied to that handle and not to the attendee list as a whole.
    HWND layoutButton = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20,
                                        m_Manage.m_VLWindow.m_hWnd, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 40, 10, 20, 20, m_Manage.m_VLWindow.m_hWnd,
                                 nullptr, nullptr, nullptr);
    m_Manage.m_VLWindow.m_hLayoutButton = layoutButton;
    Pump();

    // The bar needs the focus first, because hiding is its reaction to losing it; the same goes
    // for the second round below.
    bar.SetFocus();
    SetFocus(layoutButton);
    Pump();
    EXPECT_TRUE(IsWindowVisible(bar.m_hWnd)) << "hidden before the layout button could toggle it";
    bar.SetFocus();
    SetFocus(other);
    Pump();
    EXPECT_FALSE(IsWindowVisible(bar.m_hWnd));
    // Hiding through loss of focus chooses no layout, so the frame must not have received a
    // command.
    EXPECT_TRUE(m_Frame.m_Commands.empty());
}
