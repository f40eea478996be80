// The video panel: its caption bar and client area, the arrangement of the play windows, the hit-test zones of the
// floating panel, floating and docking again, and how it looks with four videos.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AVVideoKit.h"
#include "KwGdiDc.h"
#include "KwGdiTypes.h"
#include "KwTestLogProbe.h"
#include "KwMeetCtlResources.h"
#include "KwUserDialogs.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserSystem.h"
#include "MeetCtlTestKit.h"
#include "avComponentVideo.h"
#include "avVideoCloudCtrlToolBar.h"
#include "avVideoPresentWnd.h"

using namespace MeetCtlTestKit;

// Gives the module that holds the panel's pictures. The fixture and the four-video test both pass
// it to KwMeetCtlSetResourceModule before they create a panel.
HINSTANCE KwAVResourceInstance();

namespace {

// One case for KwVideoArrange: the client area's size, the two layout switches, the number of
// windows and the cell expected for each. m_cells must hold m_windows entries, because the test
// compares the two lists index by index.
struct ArrangeRow
{
    const char* m_name;
    int m_width;
    int m_height;
    bool m_flat;
    bool m_43;
    int m_windows;
    std::vector<KwVideoCell> m_cells; // in display order
};

// GoogleTest finds this overload by the argument's type and uses it in its output, so a failing
// row appears under its name instead of as a dump of the struct's bytes.
void PrintTo(const ArrangeRow& aRow, std::ostream* aOut)
{
    *aOut << aRow.m_name;
}

// Builds the expected cell of a window that is placed. In the table the first cell starts at 1,1
// and neighbours lie two pixels apart: a cell 192 wide at x = 1 puts the next at 1 + 192 + 2 =
// 195, and one 94 high at y = 1 puts the next at 97. A new row should keep to this spacing.
KwVideoCell Cell(int aX, int aY, int aWidth, int aHeight)
{
    return {aX, aY, aWidth, aHeight, true};
}

// A panel of 390 x 302 has a client area of 388 x 279.
const ArrangeRow kArrangeRows[] = {
    {"Flat43One", 388, 279, true, true, 1, {Cell(1, 1, 370, 276)}},
    {"Flat43Two", 388, 279, true, true, 2, {Cell(1, 1, 192, 142), Cell(195, 1, 192, 142)}},
    {"Flat43Three", 388, 279, true, true, 3, {Cell(1, 1, 182, 136), Cell(185, 1, 182, 136), Cell(1, 139, 182, 136)}},
    {"Flat43Four",
     388,
     279,
     true,
     true,
     4,
     {Cell(1, 1, 182, 136), Cell(185, 1, 182, 136), Cell(1, 139, 182, 136), Cell(185, 139, 182, 136)}},
    {"Flat43FiveFillsTheFirstRowFirst",
     388,
     279,
     true,
     true,
     5,
     {Cell(1, 1, 126, 94), Cell(129, 1, 126, 94), Cell(1, 97, 126, 94), Cell(129, 97, 126, 94), Cell(257, 1, 126, 94)}},
    {"Flat169One", 388, 279, true, false, 1, {Cell(1, 1, 386, 216)}},
    {"Flat169Two", 388, 279, true, false, 2, {Cell(1, 1, 244, 136), Cell(1, 139, 244, 136)}},
    {"Flat169Three", 388, 279, true, false, 3, {Cell(1, 1, 192, 106), Cell(1, 109, 192, 106), Cell(195, 1, 192, 106)}},
    {"Primary43One", 388, 279, false, true, 1, {Cell(1, 1, 366, 274)}},
    {"Primary43Two", 388, 279, false, true, 2, {Cell(1, 1, 254, 190), Cell(257, 1, 126, 94)}},
    {"Primary43Three", 388, 279, false, true, 3, {Cell(1, 1, 254, 190), Cell(257, 1, 126, 94), Cell(257, 97, 126, 94)}},
    {"Primary169One", 388, 279, false, false, 1, {Cell(1, 1, 386, 214)}},
    {"Primary169Two", 388, 279, false, false, 2, {Cell(1, 1, 326, 182), Cell(1, 185, 162, 90)}},
    {"Flat169OneWide", 400, 300, true, false, 1, {Cell(1, 1, 398, 222)}},
    {"Flat43TwoInOneRow", 640, 240, true, true, 2, {Cell(1, 1, 318, 238), Cell(321, 1, 318, 238)}},
    {"Primary43ThreeWide",
     600,
     300,
     false,
     true,
     3,
     {Cell(1, 1, 398, 298), Cell(401, 1, 198, 148), Cell(401, 151, 198, 148)}},
};

// The fixture holds no state. It gives the parameterised test its name and its parameter type.
class AVVideoArrange : public ::testing::TestWithParam<ArrangeRow>
{};

TEST_P(AVVideoArrange, PlacesEachWindowInItsCell)
{
    const ArrangeRow& row = GetParam();
    // The vector of flags has one entry per window telling whether it is in full screen. Here all
    // are FALSE, so each window has to receive a cell.
    const std::vector<KwVideoCell> cells = KwVideoArrange(
        row.m_width, row.m_height, std::vector<BOOL>(static_cast<size_t>(row.m_windows), FALSE), row.m_flat, row.m_43);
    // This has to stop the test on a mismatch, since the loop below indexes both lists with one
    // counter and would otherwise read past the shorter one.
    ASSERT_EQ(cells.size(), row.m_cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        EXPECT_TRUE(cells[i].m_placed);
        // The position is checked per index, so the filling order counts as well as the set of
        // cells. With five flat 4:3 windows the first four form two rows of two, and the fifth
        // goes to 257,1, the third column of the first row, not to a third row.
        EXPECT_EQ(cells[i].m_x, row.m_cells[i].m_x);
        EXPECT_EQ(cells[i].m_y, row.m_cells[i].m_y);
        EXPECT_EQ(cells[i].m_width, row.m_cells[i].m_width);
        EXPECT_EQ(cells[i].m_height, row.m_cells[i].m_height);
    }
}

// A TEST_P body runs only through an instantiation. Each row of the table becomes a test of its
// own, so a new layout case needs just a new row.
INSTANTIATE_TEST_SUITE_P(Rows, AVVideoArrange, ::testing::ValuesIn(kArrangeRows));

TEST(AVVideoArrangeFullScreen, WindowsInFullScreenKeepTheirPlace)
{
    // The second of three in full screen: the others share the grid as two would.
    const std::vector<KwVideoCell> cells = KwVideoArrange(388, 279, {FALSE, TRUE, FALSE}, TRUE, TRUE);
    // The result keeps one entry per window, also for one in full screen, so indices still match
    // the play windows. That entry is marked as not placed.
    EXPECT_FALSE(cells[1].m_placed);
    // The third window takes the second cell of the row Flat43Two, x = 195 and width 192. The
    // window in full screen leaves no gap in the grid.
    EXPECT_EQ(cells[2].m_x, 195);
    EXPECT_EQ(cells[2].m_width, 192);
    // With each window in full screen there is nothing to arrange. Both arrangements have to cope
    // with that and place none.
    for (BOOL flat : {TRUE, FALSE}) {
        for (const KwVideoCell& cell : KwVideoArrange(388, 279, {TRUE, TRUE}, flat, TRUE)) {
            EXPECT_FALSE(cell.m_placed);
        }
    }
}

// The component's side of the panel: it answers the queries and keeps the commands.
class CPanelSink : public tagIVideoPresentWndSink
{
public:
    // Sorts a command by its code into three kinds: one that carries a plain value, a query
    // answered through the caller's record, and a command that is noted with the first word of its
    // record. Queries are not noted, so m_commands can be compared with exactly the commands a
    // test expects.
    int VideoWndCallBack(VideoWndCmd* aCmd) override
    {
        const DWORD code = aCmd->m_dwCmd;
        // These carry a value; the others the address of a record.
        if (code == KW_VIDEO_WND_SETTINGS || code == KW_VIDEO_WND_SEND_TO_323 || code == KW_VIDEO_WND_TURN_OFF ||
            code == KW_VIDEO_WND_CORE_REQUEST || code == KW_VIDEO_WND_FOLLOW_HOST_PIP || code == 7 || code < 3 ||
            code > 83 || (code >= 11 && code <= 20)) {
            // The parameter is kept as it is and not followed. A command that passes a plain value
            // must be listed in the condition above, or the code below would take that value for
            // an address and read from it.
            m_commands.push_back({code, static_cast<DWORD>(aCmd->m_dwParam)});
            return 1;
        }
        // The record's first word serves both ways: it brings the question in and takes the answer
        // out, so the caller's own memory is changed here.
        DWORD* value = reinterpret_cast<DWORD*>(aCmd->m_dwParam);
        // The word comes in as a mask and goes back as 1 or 0. With m_privileges = 2 | 8, asking
        // for 2 gives 1 and asking for 4 gives 0. A mask of several bits is granted as soon as one
        // of them is held.
        if (code == KW_VIDEO_QUERY_PRIVILEGE) {
            *value = (*value & m_privileges) != 0 ? 1 : 0;
        } else if (code >= 61 && code <= 72) {
            // Looked up with find rather than the index operator, so an unlisted query reads as 0
            // without adding an entry to the test's map.
            auto it = m_answers.find(code);
            *value = it != m_answers.end() ? it->second : 0;
        } else {
            // A command may arrive with no record at all. It is then noted with 0 instead of being
            // read through a null pointer.
            m_commands.push_back({code, value != nullptr ? *value : 0});
        }
        return 1;
    }

    // The privilege bits held by the local user. They start at 0, so a test has to grant what it
    // needs, and call UpdateButtonState when the caption bar's buttons are to follow.
    DWORD m_privileges = 0;
    std::map<DWORD, DWORD> m_answers; // queries other than privileges; 0 when not listed
    std::vector<std::pair<DWORD, DWORD>> m_commands; // code, first word of the record
};

// Each test starts with a live panel docked in a parent of 600 x 400, whose queries and commands
// go to m_sink. Tests play the component by setting the sink's privileges and answers, act on the
// panel or its windows, and then compare the commands noted.
class AVVideoPanel : public ::testing::Test
{
protected:
    AVVideoPanel() : m_parent(600, 400), m_panel(&m_sink)
    {
        // The pictures come from the component's resources, as the library's load sets them.
        KwMeetCtlSetResourceModule(KwAVResourceInstance());
        // An EXPECT, since GoogleTest's ASSERT macros return from the function they stand in and
        // cannot be used in a constructor.
        EXPECT_NE(m_panel.Create(m_parent.m_hWnd), nullptr);
        Pump();
    }

    // A window's rectangle in its parent's client coordinates. Only the top-left corner is
    // converted; the size is added to it, so right and bottom are exclusive: a panel at 0,0 that
    // is 601 wide gives right = 601. It is meant for child windows. For the floating panel the
    // tests read the screen rectangle instead.
    static RECT Placed(HWND aWnd)
    {
        RECT rect{};
        GetWindowRect(aWnd, &rect);
        POINT at{rect.left, rect.top};
        ScreenToClient(GetParent(aWnd), &at);
        return RECT{at.x, at.y, at.x + rect.right - rect.left, at.y + rect.bottom - rect.top};
    }
    // The panel's point in screen coordinates, as WM_NCHITTEST carries it.
    LRESULT HitAt(int aX, int aY)
    {
        POINT point{aX, aY};
        ClientToScreen(m_panel.m_hWnd, &point);
        // Sent straight to the panel, so the answer does not depend on where the mouse pointer is
        // or on a child window lying above the point.
        return m_panel.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    }
    // Without privileges, so that the panel stays where it is; the commands so far are dropped.
    void FullScreen(CVideoPlayWnd* aWnd)
    {
        // A test may have granted privileges before it calls this, as the floating test does with
        // 2. They are set aside for the one call and put back afterwards, so that the helper
        // changes nothing but the full-screen state and the list of commands.
        const DWORD privileges = m_sink.m_privileges;
        m_sink.m_privileges = 0;
        aWnd->SetFullScreen(TRUE);
        EXPECT_TRUE(m_panel.GetClientWnd().m_bInFullScreen);
        m_sink.m_privileges = privileges;
        m_sink.m_commands.clear();
    }

    // Members are destroyed in reverse order, so the panel goes first, while its parent window,
    // its sink and the controller still exist. Keep m_panel last.
    CMeetCtlControllerDouble m_controller;
    CMeetCtlParent m_parent;
    CPanelSink m_sink;
    CVideoPresentWnd m_panel;
};

TEST_F(AVVideoPanel, FillsItsParentWithTheCaptionBarAboveTheClientArea)
{
    const RECT panel = Placed(m_panel.m_hWnd);
    EXPECT_EQ(panel.left, 0);
    EXPECT_EQ(panel.top, 0);
    EXPECT_EQ(panel.right, 601) << "one pixel wider than the parent";
    EXPECT_EQ(panel.bottom, 400);
    const RECT caption = Placed(m_panel.GetCaptionWnd().m_hWnd);
    EXPECT_EQ(caption.left, 0);
    EXPECT_EQ(caption.top, 0);
    EXPECT_EQ(caption.right, 601);
    EXPECT_EQ(caption.bottom, 22);
    const RECT client = Placed(m_panel.GetClientWnd().m_hWnd);
    EXPECT_EQ(client.left, 1);
    EXPECT_EQ(client.top, 22);
    // The client area leaves one pixel free at the left, right and bottom and the caption's 22 at
    // the top: 601 - 2 = 599 and 400 - 22 - 1 = 377. By the same sum a panel of 390 x 302 leaves
    // the 388 x 279 used in the table of arrangements.
    EXPECT_EQ(client.right - client.left, 599);
    EXPECT_EQ(client.bottom - client.top, 377);
    // The parent grows: the panel follows on its next size message.
    SetWindowPos(m_parent.m_hWnd, nullptr, 0, 0, 700, 450, SWP_NOMOVE | SWP_NOZORDER);
    // The message carries zeros, so the new size can only come from the parent: 700 + 1 = 701 for
    // the panel, and 450 - 1 = 449 for the bottom of the client area.
    m_panel.SendMessage(WM_SIZE, 0, 0);
    Pump();
    EXPECT_EQ(Placed(m_panel.m_hWnd).right, 701);
    EXPECT_EQ(Placed(m_panel.GetClientWnd().m_hWnd).bottom, 449);
}

TEST_F(AVVideoPanel, PlayWindowsAreArrangedOnceTheClientAreaTakesThePostedSize)
{
    // The windows are kept in the order of creation, which is also the display order: index 0 is
    // the primary window.
    for (DWORD id : {0x01500011u, 0x01500111u, 0x01500211u}) {
        ASSERT_NE(m_panel.CreateVideoPlayWnd(id), nullptr);
    }
    EXPECT_EQ(m_panel.CreateVideoPlayWnd(0x01500111u), m_panel.PlayWnd(1)) << "one window per id";
    m_panel.RelayoutVideo();
    Pump();
    // The expected cells come from the function under the panel, with its real client size of 599
    // x 377. This checks that the panel applies the arrangement, flat and 4:3 from the start; the
    // numbers themselves are checked by the table of rows.
    const std::vector<KwVideoCell> want = KwVideoArrange(599, 377, {FALSE, FALSE, FALSE}, TRUE, TRUE);
    for (size_t i = 0; i < 3; ++i) {
        const RECT got = Placed(m_panel.PlayWnd(i)->GetHwnd());
        EXPECT_EQ(got.left, want[i].m_x);
        EXPECT_EQ(got.top, want[i].m_y);
        EXPECT_EQ(got.right - got.left, want[i].m_width);
    }
    // No call to RelayoutVideo follows: removing a window has to start the new arrangement by
    // itself.
    m_panel.RemovePlayWnd(0x01500011u);
    Pump();
    ASSERT_EQ(m_panel.PlayWndCount(), 2u);
    EXPECT_EQ(Placed(m_panel.PlayWnd(0)->GetHwnd()).left, 1) << "the rest move up";
    EXPECT_EQ(m_panel.GetPrimaryPlayWnd()->GetChannelId(), 0x01500111u);
    // Rotating by one takes the order 0x01500111, 0x01500211 to 0x01500211, 0x01500111, which
    // changes the primary window.
    EXPECT_TRUE(m_panel.GetClientWnd().RotatePlayWnds(1));
    EXPECT_EQ(m_panel.GetPrimaryPlayWnd()->GetChannelId(), 0x01500211u);
    EXPECT_TRUE(m_panel.GetClientWnd().RotatePlayWnds(2)) << "the window count itself changes nothing";
    // Three steps are more than the two windows there are, so the call is refused and the order
    // stays. Two steps, a full turn, were still accepted.
    EXPECT_FALSE(m_panel.GetClientWnd().RotatePlayWnds(3));
    EXPECT_EQ(m_panel.GetPrimaryPlayWnd()->GetChannelId(), 0x01500211u);
}

TEST_F(AVVideoPanel, EdgesResizeOnlyWhileAVideoIsInFullScreen)
{
    RECT rect{};
    GetClientRect(m_panel.m_hWnd, &rect);
    // The client rectangle's right and bottom are exclusive, so the last pixel inside lies one
    // before them.
    const int right = rect.right - 1;
    const int bottom = rect.bottom - 1;
    EXPECT_EQ(HitAt(2, 200), HTCLIENT) << "docked, the default answer";
    // The helper keeps the panel docked, so the points below still refer to the same place on the
    // screen as the one before.
    FullScreen(m_panel.CreateVideoPlayWnd(0x01500011u));
    // The order of the checks shows where zones overlap. The bottom-right corner wins over both
    // edges, while at 2,2 the left edge wins over the top one, as there is no grip in that corner.
    // The last point, 14 pixels in from the right, is beyond the edge strip, and like the middle
    // it gives HTNOWHERE, not the HTCLIENT of a docked panel.
    const struct
    {
        int m_x;
        int m_y;
        LRESULT m_hit;
    } zones[] = {{right - 12, bottom - 12, HTBOTTOMRIGHT},
                 {right - 12, bottom, HTBOTTOMRIGHT},
                 {2, 200, HTLEFT},
                 {right - 2, 200, HTRIGHT},
                 {300, 2, HTTOP},
                 {300, bottom - 2, HTBOTTOM},
                 {2, 2, HTLEFT},
                 {300, 200, HTNOWHERE},
                 {right - 14, 200, HTNOWHERE}};
    for (const auto& zone : zones) {
        EXPECT_EQ(HitAt(zone.m_x, zone.m_y), zone.m_hit) << zone.m_x << "," << zone.m_y;
    }
}

TEST_F(AVVideoPanel, FloatsInTheScreensCornerOnlyForAFullScreenVideo)
{
    CKwTestLogProbe log;
    m_sink.m_privileges = 2;
    // The privilege is there, but no video is in full screen yet, so the call only logs and the
    // parent stays.
    m_panel.SetWndPosTop(TRUE);
    EXPECT_EQ(log.CountContaining("SetWndPosTop not in screen status."), 1u);
    EXPECT_EQ(GetParent(m_panel.m_hWnd), m_parent.m_hWnd);
    CVideoPlayWnd* wnd = m_panel.CreateVideoPlayWnd(0x01500011u);
    FullScreen(wnd);
    // The reverse case: a video is in full screen, but the privilege is gone. Together the two
    // refusals show that both conditions are needed.
    m_sink.m_privileges = 0;
    m_panel.SetWndPosTop(TRUE);
    EXPECT_EQ(log.CountContaining("SetWndPosTop not need set pip view."), 1u) << "without privilege 2";
    // The flag on the video in full screen stands in for the missing privilege, so the same call
    // now succeeds.
    wnd->SetUserFlags(av_Channel_mustsub);
    m_panel.SetWndPosTop(TRUE);
    Pump();
    // The desktop's child is a top-level window.
    EXPECT_NE(GetParent(m_panel.m_hWnd), m_parent.m_hWnd) << "a must-see video floats without the privilege";
    EXPECT_TRUE(m_panel.GetClientWnd().m_bInPip);
    EXPECT_FALSE(m_panel.GetCaptionWnd().IsPopButtonEnabled());
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    RECT floating{};
    GetWindowRect(m_panel.m_hWnd, &floating);
    // The floating panel measures 320 x 260 and touches the screen's right and bottom edges. On a
    // screen of 1024 x 768 it would start at 704,508.
    EXPECT_EQ(floating.left, width - 320);
    EXPECT_EQ(floating.top, height - 260);
    EXPECT_EQ(floating.right, width);
    EXPECT_EQ(floating.bottom, height);
    EXPECT_TRUE((GetWindowLongW(m_panel.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    // A repeated call leaves the panel where it is and sends no second command, as the list at the
    // end shows.
    m_panel.SetWndPosTop(TRUE);
    EXPECT_EQ(log.CountContaining("SetWndPosTop already in right status."), 1u);
    EXPECT_TRUE(m_panel.GetClientWnd().m_bInPipPrev);

    m_panel.SetWndPosTop(FALSE);
    Pump();
    EXPECT_EQ(GetParent(m_panel.m_hWnd), m_parent.m_hWnd);
    EXPECT_TRUE(m_panel.GetCaptionWnd().IsPopButtonEnabled()) << "the pop button as it was";
    EXPECT_EQ(Placed(m_panel.m_hWnd).right, 601) << "docked, it fills its parent again";
    EXPECT_EQ(Placed(m_panel.m_hWnd).bottom, 400);
    // Just one command for floating and one for docking. The refused calls and the repeated one
    // told the sink nothing, and the full-screen command was dropped by the helper.
    const std::vector<std::pair<DWORD, DWORD>> pip = {{KW_VIDEO_WND_PIP_VIEW, 1}, {KW_VIDEO_WND_PIP_VIEW, 0}};
    EXPECT_EQ(m_sink.m_commands, pip);
}

// The record of a full-screen command as the sink saw it: entering, and the window's id.
std::pair<DWORD, DWORD> FullScreenCmd(DWORD aEntering)
{
    return {KW_VIDEO_WND_FULL_SCREEN, aEntering};
}

TEST_F(AVVideoPanel, ASecondFullScreenVideoTakesTheFirstOutAndEscBringsItBack)
{
    CVideoPlayWnd* first = m_panel.CreateVideoPlayWnd(0x01500011u);
    CVideoPlayWnd* second = m_panel.CreateVideoPlayWnd(0x01500111u);
    HDC screen = GetDC(nullptr);
    const RECT whole{0, 0, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
    ReleaseDC(nullptr, screen);
    // Compares in screen coordinates, because a window in full screen is no longer a child of the
    // client area.
    auto covers = [&](CVideoPlayWnd* aWnd) {
        RECT rect{};
        GetWindowRect(aWnd->GetHwnd(), &rect);
        return EqualRect(&rect, &whole) != 0;
    };
    first->SetFullScreen(TRUE);
    EXPECT_TRUE(first->IsFullScreen());
    EXPECT_NE(GetParent(first->GetHwnd()), m_panel.GetClientWnd().m_hWnd);
    EXPECT_TRUE(covers(first)) << "the parent's client area lies on the primary screen";
    EXPECT_TRUE((GetWindowLongW(first->GetHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    EXPECT_TRUE(m_panel.GetClientWnd().m_bInFullScreen);

    // Drops the first window's own command, so that the list holds what the change from one window
    // to the other sends.
    m_sink.m_commands.clear();
    second->SetFullScreen(TRUE);
    EXPECT_TRUE(second->IsFullScreen());
    EXPECT_TRUE(covers(second));
    EXPECT_FALSE(first->IsFullScreen());
    EXPECT_EQ(GetParent(first->GetHwnd()), m_panel.GetClientWnd().m_hWnd) << "back among the others";
    EXPECT_EQ(m_panel.GetClientWnd().FindFullScreenWnd(), second);
    // The second window reports entering before the first reports leaving. The last command
    // therefore says 0 although a video is still in full screen; whoever handles these must not
    // take that word alone for the state of the panel.
    const std::vector<std::pair<DWORD, DWORD>> swap = {FullScreenCmd(1), FullScreenCmd(0)};
    EXPECT_EQ(m_sink.m_commands, swap);

    // Set up before the first Esc, so both key presses count towards the two log lines expected
    // below.
    CKwTestLogProbe log;
    // 27 is the virtual key code of Esc. The key goes to the video window itself, which leaves
    // full screen and returns to its place in the grid.
    SendMessageW(second->GetHwnd(), WM_KEYDOWN, 27, 0);
    Pump();
    EXPECT_FALSE(second->IsFullScreen());
    EXPECT_FALSE(m_panel.GetClientWnd().m_bInFullScreen);
    EXPECT_EQ(GetParent(second->GetHwnd()), m_panel.GetClientWnd().m_hWnd);
    EXPECT_EQ(Placed(second->GetHwnd()).left, KwVideoArrange(599, 377, {FALSE, FALSE}, TRUE, TRUE)[1].m_x)
        << "arranged again, second in the grid";
    SendMessageW(second->GetHwnd(), WM_KEYDOWN, 27, 0);
    EXPECT_EQ(log.CountContaining("CVideoPlayWnd::OnKeyDown esc"), 2u);
    EXPECT_FALSE(second->IsFullScreen()) << "Esc outside full screen only logs";
}

TEST_F(AVVideoPanel, ADoubleClickGoesFullScreenAsThePrivilegesAllow)
{
    // Privilege 2 lets any normal video go full screen, must-see or not. Privilege 128 does so
    // except for a must-see one. The loop window, with id 10, stays as it is even with privilege
    // 2.
    const struct
    {
        const char* m_name;
        DWORD m_id;
        DWORD m_flags;
        DWORD m_privileges;
        bool m_full;
    } rows[] = {{"host privilege", 0x01500011u, 0, 2, true},
                {"host privilege, must see", 0x01500111u, av_Channel_mustsub, 2, true},
                {"any video privilege", 0x01500211u, 0, 128, true},
                {"any video privilege, must see", 0x01500311u, av_Channel_mustsub, 128, false},
                {"no privilege", 0x01500411u, 0, 0, false},
                {"loop window", 10, 0, 2, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_name);
        CVideoPlayWnd* wnd = m_panel.CreateVideoPlayWnd(row.m_id);
        wnd->SetUserFlags(row.m_flags);
        m_sink.m_privileges = row.m_privileges;
        SendMessageW(wnd->GetHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(wnd->IsFullScreen() != 0, row.m_full);
        // Undoes the row before the next one. With privileges the double click may also have set
        // the panel floating, so the video leaves full screen first and the panel is docked after
        // it.
        m_sink.m_privileges = 0;
        wnd->SetFullScreen(FALSE);
        m_panel.SetWndPosTop(FALSE);
    }
}

TEST_F(AVVideoPanel, TheNameFontFollowsTheWindowHeightAndPausesAreTold)
{
    CVideoPlayWnd* wnd = m_panel.CreateVideoPlayWnd(0x01500011u);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const auto& [height, points] : {std::pair{360, 12}, std::pair{200, 9}, std::pair{600, 20}}) {
        SetWindowPos(wnd->GetHwnd(), nullptr, 0, 0, 300, height, SWP_NOMOVE | SWP_NOZORDER);
        LOGFONTA font{};
        ASSERT_EQ(GetObjectA(wnd->GetNameFont(), sizeof(font), &font), static_cast<int>(sizeof(font)));
        // Points become pixels at the screen's resolution, rounded to the nearest: 12 points at 96
        // dpi give (12 * 96 + 36) / 72 = 16, and 20 points give 27. The sign is negative because
        // LOGFONT then takes the number as the height of the characters, not of the whole cell.
        EXPECT_EQ(font.lfHeight, -(points * dpi + 36) / 72) << height << " pixels high";
    }
    wnd->SetPause(TRUE);
    wnd->SetPause(FALSE);
    // Pausing and resuming look alike here, since the sink notes the first word only and that is
    // the id in both cases.
    const std::vector<std::pair<DWORD, DWORD>> told = {{KW_VIDEO_WND_PAUSE, 0x01500011u},
                                                       {KW_VIDEO_WND_PAUSE, 0x01500011u}};
    EXPECT_EQ(m_sink.m_commands, told) << "each record begins with the window's id";
}

TEST_F(AVVideoPanel, MenuItemsFollowThePrivilegesAndTheChoiceReachesTheSink)
{
    constexpr DWORD kId = 0x01500011u;
    // Each row opens the menu on one window and picks one item. It names the items that must be
    // enabled, those that must be grayed, and the commands that result. A choice of 0 picks
    // nothing, and a grayed choice must leave the list empty.
    const struct
    {
        const char* m_name;
        // The row that takes a video off the gateway uses the id 0x01500015, while query 65
        // answers 0x01500011. The video still counts as the one on the gateway, so the match
        // cannot rest on the whole id.
        DWORD m_id;
        DWORD m_flags;
        DWORD m_privileges;
        std::map<DWORD, DWORD> m_answers;
        std::vector<UINT> m_enabled;
        std::vector<UINT> m_grayed;
        UINT m_choice;
        std::vector<std::pair<DWORD, DWORD>> m_commands;
    } rows[] = {
        {"host turns a video off",
         kId,
         0,
         2 | 8,
         {},
         {13024, 13026, 13027, 13042, 13192},
         {13038, 13041, 13044, 13190},
         13027,
         {{KW_VIDEO_WND_TURN_OFF, kId}}},
        {"an attendee's grayed choice is dismissed",
         kId,
         0,
         0,
         {},
         {13026, 13192},
         {13024, 13027, 13040, 13042},
         13027,
         {}},
        {"the owner opens the settings of its own video",
         kId,
         0,
         0,
         {{61, 1}},
         {13038},
         {13041},
         13038,
         {{KW_VIDEO_WND_SETTINGS, kId}}},
        {"a must-see video is not paused but made free",
         kId,
         av_Channel_mustsub,
         2,
         {},
         {13042},
         {13026},
         13042,
         {{KW_VIDEO_WND_MUST_SEE, 0}}},
        {"to the gateway", kId, 0, 4, {{66, 1}}, {13041}, {}, 13041, {{KW_VIDEO_WND_SEND_TO_323, kId}}},
        {"off the gateway it goes to",
         kId | 0x05,
         0,
         4,
         {{66, 1}, {65, kId}},
         {13041},
         {},
         13041,
         {{KW_VIDEO_WND_SEND_TO_323, 0}}},
        {"a gateway video has no settings", kId, 0x40, 4 | 16 | 32, {{66, 1}}, {}, {13038, 13040, 13041}, 0, {}},
        {"pausing is told", kId, 0, 0, {}, {13026}, {}, 13026, {{KW_VIDEO_WND_PAUSE, kId}}},
        {"a loop window only shows statistics",
         10,
         0,
         2 | 8,
         {},
         {13192},
         {13024, 13026, 13027, 13042, 13044},
         13192,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_name);
        CVideoPlayWnd* wnd = m_panel.CreateVideoPlayWnd(row.m_id);
        m_panel.RelayoutVideo();
        Pump();
        wnd->SetUserFlags(row.m_flags);
        m_sink.m_privileges = row.m_privileges;
        m_sink.m_answers = row.m_answers;
        // Cleared after the window is set up, so that only what the menu sends is left to compare.
        m_sink.m_commands.clear();
        KwPlatformMenuClearRecords();
        // The choice is queued before the click, because the menu runs inside the message sent
        // below and is closed by the time that call returns.
        KwPlatformMenuPushCommand(row.m_choice);
        SendMessageW(wnd->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
        const std::vector<KwPlatformMenuRecord> shown = KwPlatformMenuRecords();
        ASSERT_EQ(shown.size(), 1u);
        for (UINT item : row.m_enabled) {
            EXPECT_EQ(AVShownState(shown[0], item) & MF_GRAYED, 0u) << item << " enabled";
        }
        for (UINT item : row.m_grayed) {
            EXPECT_NE(AVShownState(shown[0], item) & MF_GRAYED, 0u) << item << " grayed";
        }
        EXPECT_EQ(m_sink.m_commands, row.m_commands);
        // Several rows share one id, and creating a window for a known id returns the existing
        // one. Without the removal a pause or a flag from one row would reach the next.
        m_panel.RemovePlayWnd(row.m_id);
    }
    CVideoPlayWnd* loop = m_panel.CreateVideoPlayWnd(10);
    m_panel.RelayoutVideo();
    Pump();
    KwPlatformMenuPushCommand(13192);
    SendMessageW(loop->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(loop->IsShowStat()) << "statistics shown once chosen";
}

TEST_F(AVVideoPanel, CommandsOfTheClientAreaReachTheSink)
{
    // Code 81 takes the sink's path for records, while 2 and 90 are outside its range and are kept
    // as values. All three arrive, so the panel passes codes on without filtering them.
    for (LPARAM code : {81, 2, 90}) {
        m_panel.SendMessage(KW_WM_VIDEO_CMD, 0, code);
    }
    ASSERT_EQ(m_sink.m_commands.size(), 3u) << "the component drops the codes it does not know";
    EXPECT_EQ(m_sink.m_commands[0].first, 81u);
    // A panel without a sink has to answer by itself: queries give 0 and privileges are refused.
    CVideoPresentWnd alone;
    EXPECT_EQ(alone.GetInfoFromSession(63, 0), 0u) << "no sink, no answer";
    EXPECT_FALSE(alone.GetPriviledgeState(2));
}

TEST_F(AVVideoPanel, TheCaptionBarsButtonsSitBesideItsTitleAndEachClickIsReported)
{
    CVideoCaptionWnd& caption = m_panel.GetCaptionWnd();
    using B = CVideoCaptionWnd;
    auto placed = [&](B::Button aButton) { return Placed(caption.GetButton(aButton).m_hWnd); };
    const RECT title = caption.GetTitleRect();
    EXPECT_EQ(title.left, 5);
    EXPECT_GT(title.right, title.left) << "the title is \"" << caption.GetTitle() << "\"";
    // The buttons start 10 pixels after the title and are 22 wide with one pixel between them. If
    // the title ended at 80, they would stand at 90, 113, 136 and so on.
    int x = title.right + 10;
    for (B::Button button : {B::kName, B::kFlat, B::kPrimary, B::kSync, B::kLoop, B::k43}) {
        EXPECT_EQ(placed(button).left, x) << button;
        EXPECT_EQ(placed(button).top, 2);
        EXPECT_EQ(placed(button).right - placed(button).left, 22);
        x += 23;
    }
    EXPECT_EQ(placed(B::kPopButton).left, 601 - 27);
    EXPECT_EQ(placed(B::kHideButton).left, 601 - 54);
    EXPECT_FALSE(IsWindowVisible(caption.GetButton(B::kHideButton).m_hWnd));

    // Without privileges the arrangement, the synchronised view and the rotation are the host's.
    m_panel.UpdateButtonState();
    for (B::Button button : {B::kFlat, B::kPrimary, B::kSync, B::kLoop, B::k43}) {
        EXPECT_FALSE(IsWindowEnabled(caption.GetButton(button).m_hWnd)) << button;
    }
    m_sink.m_privileges = 0xFF;
    // Changing the sink's bits does not reach the buttons by itself; the panel has to ask again.
    m_panel.UpdateButtonState();
    ASSERT_NE(m_panel.CreateVideoPlayWnd(0x01500011), nullptr);
    ASSERT_NE(m_panel.CreateVideoPlayWnd(0x01500111), nullptr);
    m_panel.PlayWnd(1)->SetVideoDispName(u"Second");
    // The rotation's dialog, when the rotation starts, is left as it opens: one video a minute.
    m_sink.m_answers[63] = 9;
    // Six users with two play windows leave four without one, so up to two videos a step are
    // allowed and the dialog's default of one is accepted.
    m_panel.GetClientWnd().SetVideoUserCount(6);
    KwPlatformDialogSteps ok;
    ok.m_Button = IDOK;
    KwPlatformDialogPushSteps(ok);

    // The clicks build on each other and must stay in this order: the second click on the sync or
    // loop button undoes the first, and the hide button is visible only after the pop button was
    // clicked. The lambdas check the caption's state after the command was compared.
    const struct
    {
        B::Button m_button;
        std::vector<std::pair<DWORD, DWORD>> m_commands;
        std::function<bool()> m_state;
    } clicks[] = {
        {B::kName, {{2, 0}}, [&] { return !caption.IsShowName(); }},
        {B::kPrimary, {{4, 0}}, [&] { return !caption.IsFlat() && m_panel.PlayWnd(0)->GetChannelId() == 0x01500111; }},
        {B::kFlat, {{3, 0}}, [&] { return caption.IsFlat() != 0; }},
        {B::kSync, {{5, 1}}, [&] { return caption.IsSync() != 0; }},
        {B::kSync, {{5, 0}}, [&] { return !caption.IsSync(); }},
        {B::kLoop, {{6, 60}}, [&] { return caption.IsLoopOn() != 0; }},
        {B::kLoop, {{6, 0}}, [&] { return !caption.IsLoopOn(); }},
        {B::k43, {{8, 0}}, [&] { return !caption.Is43(); }},
        {B::kPopButton,
         {},
         [&] {
             // Popping out is told to the parent window by a private message, with 1 as its
             // wParam, and not to the sink. Hence the empty list of commands in this row.
             const auto pops = m_parent.Private(WM_USER + 12345);
             return caption.IsPop() && pops.size() == 1 && pops[0].wParam == 1 &&
                    IsWindowVisible(caption.GetButton(B::kHideButton).m_hWnd);
         }},
        {B::kHideButton, {{7, 1}}, [&] { return caption.IsHide() && m_parent.Private(WM_USER + 12346).size() == 1; }},
        {B::kHideButton, {{7, 0}}, [&] { return !caption.IsHide(); }}};
    int side = 0;
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.m_button);
        m_sink.m_commands.clear();
        // The arrangement's menu offers both windows; the second is chosen.
        KwPlatformMenuClearRecords();
        KwPlatformMenuPushCommand(2001);
        // Alternate sides, so that two clicks on one button are no double click.
        side = 1 - side;
        ClickAt(caption.GetButton(click.m_button).m_hWnd, 3 + 14 * side, 5);
        EXPECT_EQ(m_sink.m_commands, click.m_commands);
        EXPECT_TRUE(click.m_state());
    }

    // The rotation ends with a warning only while it runs.
    KwPlatformDialogPushSteps(ok);
    ClickAt(caption.GetButton(B::kLoop).m_hWnd, 10, 12);
    ASSERT_TRUE(caption.IsLoopOn());
    m_sink.m_commands.clear();
    // The answer is queued first, as the warning waits for one.
    KwPlatformMessageBoxPushAnswer(IDOK);
    caption.StopLoop(TRUE);
    caption.StopLoop(TRUE);
    const auto boxes = KwPlatformMessageBoxRecords();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().m_caption, "Video rotation");
    // Both calls send command 6 with 0, although the rotation had already ended before the second.
    EXPECT_EQ(m_sink.m_commands, (std::vector<std::pair<DWORD, DWORD>>{{6, 0}, {6, 0}}));
    EXPECT_FALSE(caption.IsLoopOn());
    EXPECT_EQ(KwPlatformMessageBoxPendingAnswers(), 0u);
}

// The rotation's settings: seconds a step from 30 on, videos a step from 1 to half the users without a play window,
// no more than the meeting allows beside those shown; a refused value keeps the dialog open with a word why.
TEST_F(AVVideoPanel, TheRotationDialogTakesOnlyWhatTheMeetingAllows)
{
    CVideoCaptionWnd& caption = m_panel.GetCaptionWnd();
    m_sink.m_privileges = 0xFF;
    m_panel.UpdateButtonState();
    ASSERT_NE(m_panel.CreateVideoPlayWnd(0x01500011), nullptr);
    ASSERT_NE(m_panel.CreateVideoPlayWnd(0x01500111), nullptr);
    // Two play windows are open, so the most videos a step is the smaller of (users - 2) / 2 and
    // maximum - 2. With 8 users and a maximum of 9 that is min(3, 7) = 3; with 20 and 5 it is
    // min(9, 3) = 3; with 2 users it is 0, which refuses even one. The pairs 3 and 4 videos and 30
    // and 29 seconds test the limits from both sides.
    const struct
    {
        const char* m_name;
        DWORD m_users;
        DWORD m_maxVideo;
        std::u16string m_interval;
        std::u16string m_count;
        const char* m_refusal; // the message box's text, none when taken
        DWORD m_intervalSent; // command 6 after the dialog (0: the rotation stays off)
    } cases[] = {
        {"taken", 8, 9, u"45", u"3", nullptr, 45},
        {"half the users without a window", 8, 9, u"45", u"4", "Each step can change from 1 to 3 videos.", 0},
        {"the meeting's most beside those shown", 20, 5, u"30", u"4", "Each step can change from 1 to 3 videos.", 0},
        {"at the meeting's most", 20, 5, u"30", u"3", nullptr, 30},
        {"too short a step", 8, 9, u"29", u"1", "A rotation step lasts 30 seconds at least.", 0},
        {"no number", 8, 9, u"60", u"one", "Each step can change from 1 to 3 videos.", 0},
        {"no video to rotate", 2, 9, u"60", u"1", "Each step can change from 1 to 0 videos.", 0},
    };
    // Alternate sides, so that two clicks on the button are no double click.
    int side = 0;
    auto clickLoop = [&] {
        side = 1 - side;
        ClickAt(caption.GetButton(CVideoCaptionWnd::kLoop).m_hWnd, 3 + 14 * side, 5);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_sink.m_answers[63] = c.m_maxVideo;
        // Written to the field directly. SetVideoUserCount does more than store the number: it can
        // end a running rotation, as the end of this test shows.
        m_panel.GetClientWnd().m_nVideoUserCount = c.m_users;
        m_sink.m_commands.clear();
        KwPlatformMessageBoxClearRecords();
        std::map<int, std::string> shown;
        KwPlatformDialogSteps typed;
        // Asked whether the dialog is ready for the typed text. Until the dialog is up it answers
        // false; then it reads the fields while they still hold their starting values.
        typed.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            for (int id : {CVideoLoopSet::kIntervalEdit, CVideoLoopSet::kCountEdit}) {
                char text[16] = {};
                GetDlgItemTextA(dialog, id, text, sizeof(text));
                shown[id] = text;
            }
            EXPECT_FALSE(IsWindowEnabled(m_panel.m_hWnd)) << "the panel waits for the dialog";
            // The look is compared in the first case alone, after the mouse pointer has been moved
            // far away, so that no button is drawn as hovered.
            if (&c == &cases[0]) {
                MouseToScreen(2000, 2000);
                RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                EXPECT_TRUE(MatchesGolden(dialog, "video-loop-set"));
            }
            return true;
        };
        typed.m_Typed = {{CVideoLoopSet::kIntervalEdit, c.m_interval}, {CVideoLoopSet::kCountEdit, c.m_count}};
        typed.m_Button = IDOK;
        KwPlatformDialogPushSteps(typed);
        // A refused entry takes two more steps: OK for the message box, then Cancel for the
        // dialog, which is still open. Without the second the dialog would go on waiting.
        if (c.m_refusal != nullptr) {
            KwPlatformMessageBoxPushAnswer(IDOK);
            KwPlatformDialogSteps cancel;
            cancel.m_Button = IDCANCEL;
            KwPlatformDialogPushSteps(cancel);
        }
        // Returns once the dialog is closed, so everything it needs must have been queued by now.
        clickLoop();
        EXPECT_EQ(shown[CVideoLoopSet::kIntervalEdit], "60") << "each run starts from a minute";
        EXPECT_EQ(shown[CVideoLoopSet::kCountEdit], "1");
        EXPECT_TRUE(IsWindowEnabled(m_panel.m_hWnd));
        const auto boxes = KwPlatformMessageBoxRecords();
        if (c.m_refusal != nullptr) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].m_text, c.m_refusal);
            EXPECT_EQ(boxes[0].m_caption, "Video rotation");
            EXPECT_EQ(caption.GetLoopSet().m_nInterval, 0) << "Cancel leaves nothing";
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // One command follows in either case: the interval when the entry was taken, or 0 when the
        // dialog was cancelled.
        ASSERT_EQ(m_sink.m_commands.size(), 1u);
        EXPECT_EQ(m_sink.m_commands[0], (std::pair<DWORD, DWORD>{6, c.m_intervalSent}));
        EXPECT_EQ(caption.IsLoopOn() != 0, c.m_intervalSent != 0);
        // A click on the button of a running rotation stops it instead of opening the dialog, so
        // the next case must start with the rotation off.
        if (caption.IsLoopOn()) {
            caption.StopLoop(FALSE);
        }
    }

    // The host taking the rotation over ends the dialog; the user's own rotation does not start.
    m_panel.GetClientWnd().m_nVideoUserCount = 8;
    m_sink.m_commands.clear();
    KwPlatformDialogSteps host;
    // Answers false throughout, so no button is pressed for the user. The dialog can close only
    // because the host's rotation is set while it is open.
    host.m_Ready = [&] {
        if (KwPlatformModalDialog() == nullptr) {
            return false;
        }
        caption.SetLoopStatus(TRUE, TRUE);
        return false;
    };
    KwPlatformDialogPushSteps(host);
    clickLoop();
    // The step never became ready and may still be queued. It is removed, or it would act on the
    // next dialog.
    KwPlatformDialogClearSteps();
    EXPECT_FALSE(caption.IsLoopOn());
    EXPECT_TRUE(caption.IsAlterByHost());
    EXPECT_EQ(m_sink.m_commands, (std::vector<std::pair<DWORD, DWORD>>{{6, 0}}));
    EXPECT_TRUE(caption.GetButton(CVideoCaptionWnd::kLoop).GetCheck()) << "the host's rotation shows";

    // Fewer users than play windows end the user's rotation without a word.
    caption.SetLoopStatus(FALSE, TRUE);
    KwPlatformDialogSteps ok;
    ok.m_Button = IDOK;
    KwPlatformDialogPushSteps(ok);
    clickLoop();
    ASSERT_TRUE(caption.IsLoopOn());
    m_sink.m_commands.clear();
    KwPlatformMessageBoxClearRecords();
    // Two users for two play windows leave nobody to rotate in, so the rotation stops at this
    // count already. It sends 6 with 0 like StopLoop(TRUE) but shows no message box.
    m_panel.GetClientWnd().SetVideoUserCount(2);
    EXPECT_FALSE(caption.IsLoopOn());
    EXPECT_EQ(m_sink.m_commands, (std::vector<std::pair<DWORD, DWORD>>{{6, 0}}));
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
}

// With the panel on a monitor right of the primary one, the rotation dialog opens over the panel, not over the
// primary screen (the screen's device context spans both monitors here: the primary width decides).
TEST_F(AVVideoPanel, TheRotationDialogOpensOverThePanelOnAFurtherMonitor)
{
    // Two monitors of equal size side by side. The parent is moved to x = 1200, wholly beyond the
    // primary one.
    const RECT monitors[2] = {{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
    ASSERT_TRUE(KwPlatformSetMonitors(monitors, 2));
    SetWindowPos(m_parent.m_hWnd, nullptr, 1200, 100, 600, 400, SWP_NOZORDER);
    Pump();
    m_sink.m_privileges = 0xFF;
    m_panel.UpdateButtonState();
    ASSERT_NE(m_panel.CreateVideoPlayWnd(0x01500011), nullptr);
    m_panel.GetClientWnd().m_nVideoUserCount = 8;
    m_sink.m_answers[63] = 9;
    RECT placed{};
    KwPlatformDialogSteps look;
    // Takes the dialog's rectangle while it is open, since the window is gone after the click
    // returns. The step is ready only when the rectangle was read.
    look.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        return dialog != nullptr && GetWindowRect(dialog, &placed);
    };
    look.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(look);
    ClickAt(m_panel.GetCaptionWnd().GetButton(CVideoCaptionWnd::kLoop).m_hWnd, 3, 5);
    RECT panel{};
    GetClientRect(m_panel.m_hWnd, &panel);
    MapWindowPoints(m_panel.m_hWnd, nullptr, reinterpret_cast<POINT*>(&panel), 2);
    // Makes sure that the panel really is on the second monitor; otherwise the centring below
    // would prove nothing.
    ASSERT_GE(panel.left, 1024);
    // The window takes the dialog's client size plus 4 x 22, centred on the panel's client area.
    const int width = placed.right - placed.left - 4;
    const int height = placed.bottom - placed.top - 22;
    // The frame is left out of the width used for centring. For a panel at 1200 that is 600 wide
    // and a dialog with a client width of 300, the window starts at 1200 + 150 = 1350.
    EXPECT_EQ(placed.left, panel.left + (panel.right - panel.left - width) / 2);
    EXPECT_EQ(placed.top, panel.top + (panel.bottom - panel.top - height) / 2);
    // Sets the platform back to a single monitor, because the setting is not part of the fixture
    // and would carry over to later tests.
    const RECT one[1] = {{0, 0, 1024, 768}};
    KwPlatformSetMonitors(one, 1);
}

// The PTZ tool bar: the play window's camera control shows it in the bottom-right corner, its seven cells sit
// flush right, each held button steers while it is down and stops when it is let go, and Close hides the bar.
TEST_F(AVVideoPanel, ThePtzToolBarSteersWhileAButtonIsHeld)
{
    constexpr DWORD kChannel = 0x01500011;
    m_sink.m_privileges = 0xFF;
    CVideoPlayWnd* wnd = m_panel.CreateVideoPlayWnd(kChannel);
    ASSERT_NE(wnd, nullptr);
    m_panel.RelayoutVideo();
    Pump();
    KwPlatformMenuClearRecords();
    // Item 13040 of the video's menu shows the tool bar, so the bar is opened the way a user does
    // it.
    KwPlatformMenuPushCommand(13040);
    SendMessageW(wnd->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    Pump();
    ASSERT_TRUE(wnd->IsCloudCtrlShown());
    CVideoCloudCtrlToolBar& bar = *wnd->GetCloudCtrlToolBar();
    ASSERT_NE(bar.m_hWnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar.m_hWnd));
    RECT client{};
    GetClientRect(wnd->GetHwnd(), &client);
    RECT placed = Placed(bar.m_hWnd);
    EXPECT_EQ(placed.right, client.right);
    EXPECT_EQ(placed.bottom, client.bottom);
    EXPECT_EQ(placed.right - placed.left, 112) << "118 rounded down to whole cells";
    EXPECT_EQ(placed.bottom - placed.top, 16);
    EXPECT_TRUE(m_sink.m_commands.empty()) << "showing the bar tells the component nothing";

    // At 118 pixels: 16-pixel cells from x = 6, Close at 102.
    bar.MoveWindow(client.right - 118, client.bottom - 16, 118, 16, TRUE);
    Pump();
    using B = CVideoCloudCtrlToolBar;
    // The six directions and zooms press with codes of their own from 11 to 16; letting go sends
    // 19 for a movement and 20 for a zoom. The sink keeps codes 11 to 20 as values, and the value
    // is the channel of the camera to steer. With seven cells of 16 in 118 pixels the first starts
    // at 118 - 112 = 6.
    const struct
    {
        B::Hold m_button;
        int m_left;
        DWORD m_press;
        DWORD m_release;
    } holds[] = {{B::kMoveTop, 6, 13, 19},    {B::kMoveBottom, 22, 14, 19}, {B::kMoveLeft, 38, 11, 19},
                 {B::kMoveRight, 54, 12, 19}, {B::kZoomIn, 70, 16, 20},     {B::kZoomOut, 86, 15, 20}};
    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.m_left);
        HWND button = bar.GetHoldButton(hold.m_button).m_hWnd;
        ASSERT_NE(button, nullptr);
        const RECT cell = Placed(button);
        EXPECT_EQ(cell.left, hold.m_left);
        EXPECT_EQ(cell.right - cell.left, 16);
        EXPECT_EQ(cell.bottom - cell.top, 16);
        m_sink.m_commands.clear();
        // Pressed and released separately, to show that the command goes out on the press and does
        // not wait for the click to be complete.
        MouseAt(button, KW_MOUSE_LEFT_DOWN, 8, 8);
        EXPECT_EQ(m_sink.m_commands, (std::vector<std::pair<DWORD, DWORD>>{{hold.m_press, kChannel}}));
        MouseAt(button, KW_MOUSE_LEFT_UP, 8, 8);
        // The release adds its own command to the list. If it were missing, the camera would get
        // no word to stop.
        EXPECT_EQ(m_sink.m_commands,
                  (std::vector<std::pair<DWORD, DWORD>>{{hold.m_press, kChannel}, {hold.m_release, kChannel}}));
    }
    HWND close = bar.GetCloseButton().m_hWnd;
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(Placed(close).left, 102);
    MouseToScreen(2000, 2000);
    EXPECT_TRUE(MatchesGolden(bar.m_hWnd, "video-ptz-bar"));

    m_sink.m_commands.clear();
    MouseAt(close, KW_MOUSE_LEFT_DOWN, 8, 8);
    MouseAt(close, KW_MOUSE_LEFT_UP, 8, 8);
    EXPECT_FALSE(wnd->IsCloudCtrlShown());
    EXPECT_FALSE(IsWindowVisible(bar.m_hWnd));
    EXPECT_TRUE(m_sink.m_commands.empty()) << "closing sends no command";
}

TEST_F(AVVideoPanel, TheCaptionBarLooksAsItShould)
{
    CVideoCaptionWnd& caption = m_panel.GetCaptionWnd();
    m_sink.m_privileges = 0xFF;
    m_panel.UpdateButtonState();
    // The host's synchronised view in the primary arrangement, the panel floating.
    caption.SetSyncStatus(TRUE);
    caption.SetFlatStatus(FALSE, FALSE);
    caption.SetFlatStatus(FALSE, TRUE);
    caption.SetPopStatus(TRUE);
    caption.SetHideStatus(FALSE, TRUE);
    // Keeps the pointer off the bar, so no button is drawn as hovered in the picture.
    MouseToScreen(2000, 2000);
    Pump();
    EXPECT_TRUE(MatchesGolden(caption.m_hWnd, "video-caption-bar"));
}

TEST(AVVideoPanelLooks, FourVideosInTheirGrid)
{
    CMeetCtlControllerDouble controller;
    KwMeetCtlSetResourceModule(KwAVResourceInstance());
    // The panel makes itself one pixel wider than its parent, so a parent of kWidth - 1 gives a
    // panel of exactly kWidth.
    CMeetCtlParent parent(CVideoPresentWnd::kWidth - 1, CVideoPresentWnd::kHeight);
    // Made without a sink, so its queries are answered with 0 and the picture shows the panel of a
    // user without privileges.
    CVideoPresentWnd panel;
    ASSERT_NE(panel.Create(parent.m_hWnd), nullptr);
    for (DWORD id : {0x01500011u, 0x01500111u, 0x01500211u, 0x01500311u}) {
        ASSERT_NE(panel.CreateVideoPlayWnd(id), nullptr);
    }
    panel.RelayoutVideo();
    Pump();
    // The picture is taken of the parent, which includes the caption bar, the client area and the
    // four play windows together.
    EXPECT_TRUE(MatchesGolden(parent.m_hWnd, "video-panel-four"));
}

} // namespace
