// The bars, the restore window, the control popup and the user selection dialog of a presenter and a viewer on
// the session double: the buttons and their states by role and mode, the share bar's slide on the manual clock,
// docking and floating, the restore window's corner, the popup's kinds and answers, and the choice of a user.
#include <gtest/gtest.h>

#include <memory>

#include "AsLibrary.h"
#include "AsTestPeers.h"
#include "AsTestWindows.h"
#include "CAsDlgUsers.h"
#include "KwControlsListView.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwTestWindowGolden.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// Runs whole managers against each other in one process. A test presses a button by sending its
// window message or calls a manager directly; the manager changes its own windows and sends units,
// and the other participant sees them once the bus is pumped. Receive skips the bus and hands a
// unit straight to one manager. So a check on the far side needs a Pump first, while a check on
// what was sent does not. Slides, timers and delayed steps are driven by a held clock that the
// tests advance.
constexpr DWORD kBarPresenter = 0x01000100;
constexpr DWORD kBarViewer = 0x01000200;
constexpr DWORD kBarThird = 0x01000300;
constexpr DWORD kBarAudience = 0x01000400;

// Sends the parent the notice a pressed button would send. The command id is 0, so the handler can
// tell the buttons apart only by the window in lParam. The call is synchronous, so its local
// effects are there on return, and it does not look at whether the button is enabled.
void Click(CAsButtonRow& aRow, size_t aIndex)
{
    ::SendMessageW(::GetParent(aRow.Window(aIndex)), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                   reinterpret_cast<LPARAM>(aRow.Window(aIndex)));
}

// Unlike the rows of buttons, the popup gets a real control id, IDOK or IDCANCEL. The popup can be
// gone when this returns, so fetch NotifyDialog() again instead of keeping the reference.
void Press(CAsDlgNotify& aPopup, int aId)
{
    ::SendMessageW(aPopup.m_hWnd, WM_COMMAND, MAKEWPARAM(aId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(aPopup.m_hWnd, aId)));
}

// Has to build the same name as CAsTestContainer::GetUserInfo, from the low 16 bits in decimal:
// 0x01000200 gives 0x0200, which is "user512".
std::u16string Name(DWORD aId)
{
    const std::string ascii = "user" + std::to_string(aId & 0xFFFF);
    return std::u16string(ascii.begin(), ascii.end());
}

// The bus is declared before the peers and so outlives them, which they need because each holds a
// reference to its member of the bus. The third and the audience ids have roles from the start,
// but only the tests that use them create their peers.
class CAsBarsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Presenter = std::make_unique<CAsTestPeer>(m_Bus, kBarPresenter, m_Roles);
        m_Viewer = std::make_unique<CAsTestPeer>(m_Bus, kBarViewer, m_Roles);
        m_Bus.Pump();
        // The server's grant is what starts the share. It is handed to the presenter directly,
        // since no server takes part here.
        m_Presenter->Receive(CKwTestSessionBus::kServerID, AsTestUnit(AS_UNIT_SHARE, AS_SHARE_GRANTED));
        // Every test therefore begins with a paused share; one that needs it running presses the
        // pause button first.
        m_Presenter->m_Mgr.PauseShare();
        // Brings the presenter's news to the viewer, which only then is in browse mode.
        m_Bus.Pump();
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // ShareBar() and BrowseBar() without a check of their own.
        ASSERT_EQ(AS_MODE_SHARE, m_Presenter->m_Mgr.GetWorkMode());
        ASSERT_EQ(AS_MODE_BROWSE, m_Viewer->m_Mgr.GetWorkMode());
        ASSERT_NE(nullptr, P().ShareBar());
        ASSERT_NE(nullptr, V().BrowseBar());
    }
    // Each peer detaches its manager as it is destroyed, so both go while the bus still exists. A
    // test may have reset a peer already; a second reset does nothing.
    void TearDown() override
    {
        m_Viewer.reset();
        m_Presenter.reset();
    }
    CAsMgr& P() { return m_Presenter->m_Mgr; }
    CAsMgr& V() { return m_Viewer->m_Mgr; }
    // The subtype of the newest control unit the peer has sent, delivered or not; 0 if it has sent
    // none.
    int LastControl(CAsTestPeer& aPeer)
    {
        const auto sent = aPeer.Sent(AS_UNIT_CONTROL);
        return sent.empty() ? 0 : sent.back().second.m_Subtype;
    }

    CKwTestSessionBus m_Bus;
    std::map<DWORD, DWORD> m_Roles = {
        {kBarPresenter, AS_ROLE_PRESENTER}, {kBarViewer, 0}, {kBarThird, 0}, {kBarAudience, AS_ROLE_AUDIENCE}};
    std::unique_ptr<CAsTestPeer> m_Presenter;
    std::unique_ptr<CAsTestPeer> m_Viewer;
};

TEST_F(CAsBarsTest, TheShareBarHasItsButtonsAtTheTopCentreOfTheScreen)
{
    CAsDlgShareBar& bar = *P().ShareBar();
    EXPECT_TRUE(::IsWindowVisible(bar.m_hWnd)) << "shown once the share started";
    RECT place{};
    ::GetWindowRect(bar.m_hWnd, &place);
    EXPECT_EQ(740, place.right - place.left);
    // Centred by the screen's width: on a screen 1024 wide the left edge is at 142.
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 740) / 2, place.left);
    // One pixel row lies above the screen's edge; this is also the resting place to which the
    // slide returns.
    EXPECT_EQ(-1, place.top);
    EXPECT_NE(0, ::GetWindowLongW(bar.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // In the bar's client points. Buttons touch within a group, and 3 pixels separate the groups,
    // at 236, 395 and 669. Most are 78 wide; the seventh is 115 and the last 60.
    const RECT expected[] = {{2, 2, 80, 26},    {80, 2, 158, 26},  {158, 2, 236, 26},
                             {239, 2, 317, 26}, {317, 2, 395, 26}, {398, 2, 476, 26},
                             {476, 2, 591, 26}, {591, 2, 669, 26}, {672, 2, 732, 26}};
    // The loop indexes the table by Size(), so a wrong count has to stop the test before that.
    ASSERT_EQ(static_cast<size_t>(CAsDlgShareBar::kButtons), bar.Buttons().Size());
    for (size_t i = 0; i < bar.Buttons().Size(); ++i)
        EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(bar.Buttons().Window(i)), expected[i])) << "button " << i;
    ::RedrawWindow(bar.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    KwTestSettle();
    EXPECT_TRUE(KwTestWindowMatchesGolden(bar.m_hWnd, "as-share-bar"));
}

TEST_F(CAsBarsTest, EachShareBarButtonDoesItsCommandAndLogsIt)
{
    CAsDlgShareBar& bar = *P().ShareBar();
    CKwTestLogProbe probe;
    ASSERT_TRUE(P().IsPaused());
    Click(bar.Buttons(), CAsDlgShareBar::kSharePause);
    EXPECT_FALSE(P().IsPaused());
    EXPECT_TRUE(bar.Buttons().IsEnabled(CAsDlgShareBar::kComment));
    Click(bar.Buttons(), CAsDlgShareBar::kSharePause);
    EXPECT_TRUE(P().IsPaused());
    EXPECT_FALSE(bar.Buttons().IsEnabled(CAsDlgShareBar::kComment)) << "no comment while paused";
    EXPECT_EQ(2u, probe.CountContaining("AS.CAsDlgShareBar::OnBtn m_btnSharePause."));

    Click(bar.Buttons(), CAsDlgShareBar::kAudio);
    // The container records the argument of every call, so a single 1 shows that one press asked
    // once for audio on, which was off before.
    EXPECT_EQ((std::vector<DWORD>{1}), m_Presenter->m_Container.m_Toggles);
    EXPECT_EQ(1u, probe.CountContaining("AS.CAsDlgShareBar::OnBtn m_btnAudioCtrl."));

    Click(bar.Buttons(), CAsDlgShareBar::kCommentForOther);
    EXPECT_EQ(1, P().IsCommentGranted());
    // The search text starts at the colon to prove that nothing stands between it and the class
    // name; the next check confirms that the prefixed form is absent.
    EXPECT_EQ(1u, probe.CountContaining(": CAsDlgShareBar::OnBtn m_btnCommentForOther."))
        << "this one line lacks the prefix";
    EXPECT_EQ(0u, probe.CountContaining("AS.CAsDlgShareBar::OnBtn m_btnCommentForOther."));
    Click(bar.Buttons(), CAsDlgShareBar::kCommentForOther);
    EXPECT_EQ(0, P().IsCommentGranted());

    Click(bar.Buttons(), CAsDlgShareBar::kExit);
    EXPECT_TRUE(P().IsSuspended());
    EXPECT_FALSE(::IsWindowVisible(bar.m_hWnd));
    P().Resume();
    EXPECT_TRUE(::IsWindowVisible(bar.m_hWnd));

    // Comes last because it ends the share, and the presses above need one.
    Click(bar.Buttons(), CAsDlgShareBar::kShareOff);
    EXPECT_EQ(AS_MODE_NONE, P().GetWorkMode());
    EXPECT_FALSE(::IsWindowVisible(bar.m_hWnd));
    EXPECT_EQ(1u, probe.CountContaining("AS.CAsDlgShareBar::OnBtn m_btnShareOff."));
}

TEST_F(CAsBarsTest, TheShareBarSlidesUpASecondAfterThePointerLeavesAndBackWhenItTouches)
{
    // Time moves only in KwTestAdvance, which lets the checks below tell 900 ms from 1100 ms.
    CKwTestClockHeld clock;
    CAsDlgShareBar& bar = *P().ShareBar();
    RECT place{};
    ::GetWindowRect(bar.m_hWnd, &place);
    const int height = place.bottom - place.top;
    const int cx = (place.left + place.right) / 2;
    // The pointer is put on the bar before ShowBar, so the wait for it to leave cannot begin
    // early.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, cx, 10);
    bar.ShowBar(true);
    KwTestAdvance(3000);
    EXPECT_EQ(-1, bar.GetY()) << "stays while the pointer is on it";

    KwPlatformInjectMouse(KW_MOUSE_MOVE, cx, 400);
    KwTestAdvance(900);
    EXPECT_EQ(-1, bar.GetY()) << "still there within the second";
    // 900 and 200 make 1100 ms since the pointer left, just past the second. Only the direction is
    // checked, not how far the bar has come.
    KwTestAdvance(200);
    EXPECT_LT(bar.GetY(), -1) << "sliding after a second";
    KwTestAdvance(10000);
    // GetY is the top edge, so the bottom is GetY plus the height: a bar 30 high would stop at -25
    // with its bottom at 5.
    EXPECT_EQ(5 - height, bar.GetY()) << "its bottom 5 pixels stay on the screen";
    ::GetWindowRect(bar.m_hWnd, &place);
    EXPECT_EQ(5, place.bottom);

    // The very top row counts as touching it.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, cx, 0);
    KwTestAdvance(100);
    // 5 pixels further down than the hidden place, so the slide back has started without the
    // one-second wait.
    EXPECT_EQ(10 - height, bar.GetY());
    // Far longer than the slide takes, which also shows that it stops at -1 and does not run on.
    KwTestAdvance(10000);
    EXPECT_EQ(-1, bar.GetY());
}

TEST_F(CAsBarsTest, ButtonStatesFollowControlRoleAndCommenting)
{
    CAsButtonRow& share = P().ShareBar()->Buttons();
    CAsButtonRow& browse = V().BrowseBar()->Buttons();
    // One moment as both sides should show it: the first two flags are buttons on the presenter's
    // bar, the other three on the viewer's.
    struct Row
    {
        const char* m_what;
        bool m_control, m_controlOff, m_request, m_endControl, m_restoreApp;
    };
    // Looks at both participants at once, so the bus must be pumped before each call or the two
    // sides are compared at different moments.
    auto check = [&](const Row& aRow) {
        EXPECT_EQ(aRow.m_control, share.IsEnabled(CAsDlgShareBar::kControl)) << aRow.m_what;
        EXPECT_EQ(aRow.m_controlOff, share.IsEnabled(CAsDlgShareBar::kControlOff)) << aRow.m_what;
        EXPECT_EQ(aRow.m_request, browse.IsEnabled(CAsDlgBrowseBar::kRequest)) << aRow.m_what;
        EXPECT_EQ(aRow.m_endControl, browse.IsEnabled(CAsDlgBrowseBar::kEndControl)) << aRow.m_what;
        EXPECT_EQ(aRow.m_restoreApp, browse.IsEnabled(CAsDlgBrowseBar::kRestoreApp)) << aRow.m_what;
    };
    check({"no control", true, false, true, false, false});
    P().OfferControl(CQuenSID(kBarViewer));
    m_Bus.Pump();
    // The open popup takes the request button from the viewer, while the presenter's control
    // button stays enabled until the offer is accepted.
    check({"an offer open on the viewer", true, false, false, false, false});
    Press(*V().NotifyDialog(), IDOK);
    m_Bus.Pump();
    check({"control given", false, true, false, true, true});
    V().StopControl();
    m_Bus.Pump();
    check({"control ended", true, false, true, false, false});

    // Audio pictures follow the conference's state; a user who may not speak cannot press them.
    m_Presenter->m_Container.m_bCanSpeak = false;
    // The container only holds the flags and tells nobody when they change; the bar picks up the
    // new values on a refresh.
    P().RefreshButtons();
    EXPECT_FALSE(share.IsEnabled(CAsDlgShareBar::kAudio));
    EXPECT_EQ(14073u, share.At(CAsDlgShareBar::kAudio).GetNormalId());
    m_Presenter->m_Container.m_bCanSpeak = true;
    m_Presenter->m_Container.m_bAudioOn = true;
    P().RefreshButtons();
    EXPECT_TRUE(share.IsEnabled(CAsDlgShareBar::kAudio));
    EXPECT_EQ(14070u, share.At(CAsDlgShareBar::kAudio).GetNormalId());

    // Commenting: only the comment right stays, even without control.
    CKwTestClockHeld clock;
    // Ends the pause left by SetUp. The comment button is disabled while paused, and the last
    // checks need a share that was running before the comment.
    Click(share, CAsDlgShareBar::kSharePause);
    Click(share, CAsDlgShareBar::kComment);
    EXPECT_TRUE(P().IsPaused()) << "the picture freezes for commenting";
    EXPECT_FALSE(::IsWindowVisible(P().ShareBar()->m_hWnd)) << "the bar is out of the frozen picture";
    // Commenting does not begin inside the click: the bar is hidden first, and the mode starts and
    // the bar returns after a short delay on the clock.
    KwTestAdvance(200);
    ASSERT_TRUE(P().ShareBar()->IsCommenting());
    EXPECT_TRUE(::IsWindowVisible(P().ShareBar()->m_hWnd));
    // Two of the nine buttons are left out: the comment right, checked below, and the comment
    // button itself, which ends the mode.
    for (size_t b :
         {CAsDlgShareBar::kShare, CAsDlgShareBar::kShareOff, CAsDlgShareBar::kSharePause, CAsDlgShareBar::kControl,
          CAsDlgShareBar::kControlOff, CAsDlgShareBar::kAudio, CAsDlgShareBar::kExit})
        EXPECT_FALSE(share.IsEnabled(b)) << b;
    EXPECT_TRUE(share.IsEnabled(CAsDlgShareBar::kCommentForOther));
    Click(share, CAsDlgShareBar::kComment);
    EXPECT_FALSE(P().ShareBar()->IsCommenting());
    EXPECT_FALSE(P().IsPaused()) << "it ran before the comment, so it runs again";
    EXPECT_TRUE(share.IsEnabled(CAsDlgShareBar::kControl));
}

TEST_F(CAsBarsTest, AnAudienceMemberNeverGetsTheRequestButton)
{
    auto audience = std::make_unique<CAsTestPeer>(m_Bus, kBarAudience, m_Roles);
    m_Bus.Pump();
    // Joining late does not make a member a viewer; the presenter's open notice does.
    audience->Receive(kBarPresenter, AsTestUnit(AS_UNIT_NOTIFY, AS_NOTIFY_OPEN));
    ASSERT_EQ(AS_MODE_BROWSE, audience->m_Mgr.GetWorkMode());
    audience->m_Mgr.RefreshButtons();
    // An ordinary viewer has this button enabled in the same situation, with nobody in control, so
    // it is the role that disables it.
    EXPECT_FALSE(audience->m_Mgr.BrowseBar()->Buttons().IsEnabled(CAsDlgBrowseBar::kRequest));
}

TEST_F(CAsBarsTest, TheViewerToolbarFloatsOverTheFullScreenAndDocksInTheWindow)
{
    CKwTestClockHeld clock;
    CAsDlgBrowseBar& bar = *V().BrowseBar();
    CAsBrowser& frame = *V().Browser();
    ASSERT_TRUE(frame.IsFullScreen());
    EXPECT_FALSE(bar.IsDocked());
    RECT place{};
    ::GetWindowRect(bar.m_hWnd, &place);
    // The toolbar floats as a window of its own, so this is a place on the screen; once docked,
    // its place is measured in the viewer window.
    EXPECT_EQ(50, place.left);
    EXPECT_EQ(50, place.top);
    RECT client{};
    ::GetClientRect(bar.m_hWnd, &client);
    EXPECT_EQ(CAsDlgBrowseBar::kClientWidth, client.right);
    EXPECT_EQ(14034u, bar.Buttons().At(CAsDlgBrowseBar::kFullScreen).GetNormalId());
    KwTestSettle();
    RECT view{};
    ::GetWindowRect(frame.View().m_hWnd, &view);
    RECT screen{};
    ::GetWindowRect(::GetDesktopWindow(), &screen);
    EXPECT_EQ(screen.top, view.top) << "floating, the view takes the whole client area";

    // Kept topmost every 1.5 seconds while floating.
    ::SetWindowPos(bar.m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The line above takes the topmost style away, so finding it again proves that the timer put
    // it back.
    KwTestAdvance(1500);
    EXPECT_NE(0, ::GetWindowLongW(bar.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    Click(bar.Buttons(), CAsDlgBrowseBar::kFullScreen);
    KwTestSettle();
    EXPECT_FALSE(frame.IsFullScreen());
    EXPECT_TRUE(bar.IsDocked());
    // Docking makes the toolbar a child of the viewer window, which is why the places below are in
    // the frame's client points.
    EXPECT_EQ(frame.m_hWnd, ::GetParent(bar.m_hWnd));
    EXPECT_EQ(14027u, bar.Buttons().At(CAsDlgBrowseBar::kFullScreen).GetNormalId());
    ::GetClientRect(frame.m_hWnd, &client);
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(bar.m_hWnd), RECT{0, 0, client.right, 32}));
    // The view starts at 32, where the toolbar ends, and fills the rest: no gap, no overlap.
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(frame.View().m_hWnd), RECT{0, 32, client.right, client.bottom}));
    EXPECT_TRUE(KwTestWindowMatchesGolden(frame.m_hWnd, "as-viewer-docked"));

    // The same button leads back, so neither state is a dead end.
    Click(bar.Buttons(), CAsDlgBrowseBar::kFullScreen);
    KwTestSettle();
    EXPECT_TRUE(frame.IsFullScreen());
    EXPECT_FALSE(bar.IsDocked());
}

TEST_F(CAsBarsTest, TheRestoreWindowKeepsToTheConferenceWindowsCorner)
{
    CKwTestClockHeld clock;
    // A bare popup has no border or caption, so its client area is the full 600 by 400 and the
    // expected places can be worked out from the window's size.
    HWND main = ::CreateWindowExA(0, "STATIC", "Conference", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                                  nullptr, nullptr, nullptr);
    // Must be set before the click, because the restore window is placed against the window the
    // container returns.
    m_Presenter->m_Container.m_hMain = main;
    Click(P().ShareBar()->Buttons(), CAsDlgShareBar::kExit);
    CAsDlgRet& ret = *P().RestoreWindow();
    ASSERT_TRUE(::IsWindowVisible(ret.m_hWnd));
    RECT own{};
    ::GetWindowRect(ret.m_hWnd, &own);
    EXPECT_EQ(120, own.right - own.left);
    EXPECT_EQ(25, own.bottom - own.top);
    // Measured from the right edge: 600 - 120 - 5 puts the left side at 475 and the right side at
    // 595, 5 pixels short of the edge.
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(ret.m_hWnd), RECT{600 - 120 - 5, 57, 600 - 5, 57 + 25}));

    // The conference window shrinks: within 300 ms the restore window is back in its corner.
    ::MoveWindow(main, 100, 100, 300, 200, TRUE);
    KwTestAdvance(300);
    // The left side is now 300 - 120 - 5 = 175. The top stays at 57 although the height was
    // halved, so only the width moves it.
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(ret.m_hWnd), RECT{300 - 120 - 5, 57, 300 - 5, 57 + 25}));

    Click(ret.Buttons(), 0);
    EXPECT_FALSE(P().IsSuspended());
    EXPECT_FALSE(::IsWindowVisible(ret.m_hWnd));
    ::DestroyWindow(main);
}

TEST_F(CAsBarsTest, PopupKindsTellWhoAndAnswerAsTheirButtonsSay)
{
    // The presenter offers: it waits (2, no OK); the viewer is offered (3, OK shown).
    P().OfferControl(CQuenSID(kBarViewer));
    // The offer travels over the bus, so the viewer has no popup before this.
    m_Bus.Pump();
    ASSERT_NE(nullptr, P().NotifyDialog());
    ASSERT_NE(nullptr, V().NotifyDialog());
    EXPECT_EQ(AsFormatName(AsLoadString(14305), Name(kBarViewer)), P().NotifyDialog()->GetText());
    EXPECT_FALSE(P().NotifyDialog()->IsOkShown());
    EXPECT_EQ(AsFormatName(AsLoadString(14304), Name(kBarPresenter)), V().NotifyDialog()->GetText());
    EXPECT_TRUE(V().NotifyDialog()->IsOkShown());
    // An owned window stays above its owner, which keeps the popup in front of the floating
    // toolbar.
    EXPECT_EQ(V().BrowseBar()->m_hWnd, ::GetWindow(V().NotifyDialog()->m_hWnd, GW_OWNER));
    HWND popup = V().NotifyDialog()->m_hWnd;
    ::RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    KwTestSettle();
    EXPECT_TRUE(KwTestWindowMatchesGolden(popup, "as-popup-offered"));

    // While a popup is in use the offer is not made again.
    const size_t sent = m_Presenter->Sent(AS_UNIT_CONTROL).size();
    P().OfferControl(CQuenSID(kBarViewer));
    // Needs no pump: a unit counts as sent at once, so a second offer would show here immediately.
    EXPECT_EQ(sent, m_Presenter->Sent(AS_UNIT_CONTROL).size());

    Press(*V().NotifyDialog(), IDOK);
    // Carries the viewer's answer back; until then the presenter is still waiting.
    m_Bus.Pump();
    EXPECT_EQ(nullptr, V().NotifyDialog());
    EXPECT_TRUE(V().IsControlActive());
    EXPECT_TRUE(P().IsControlActive());
    EXPECT_EQ(nullptr, P().NotifyDialog()) << "the answer closed the waiting popup";
    V().StopControl();
    m_Bus.Pump();

    // The viewer asks (5); the presenter is asked (6) and refuses: the viewer hears the refusal (1).
    V().RequestControl();
    m_Bus.Pump();
    ASSERT_NE(nullptr, V().NotifyDialog());
    EXPECT_EQ(5, V().NotifyDialog()->GetKind());
    EXPECT_EQ(AsFormatName(AsLoadString(14303), Name(kBarPresenter)), V().NotifyDialog()->GetText());
    ASSERT_NE(nullptr, P().NotifyDialog());
    EXPECT_EQ(6, P().NotifyDialog()->GetKind());
    EXPECT_EQ(AsFormatName(AsLoadString(14306), Name(kBarViewer)), P().NotifyDialog()->GetText());
    EXPECT_TRUE(P().NotifyDialog()->IsOkShown());
    Press(*P().NotifyDialog(), IDCANCEL);
    // The refusal is an answer of subtype 6 with flag 0, read before the pump because it is
    // recorded when Cancel is pressed.
    EXPECT_EQ(6, LastControl(*m_Presenter));
    EXPECT_EQ(0u, m_Presenter->Sent(AS_UNIT_CONTROL).back().second.m_Flag);
    m_Bus.Pump();
    EXPECT_FALSE(V().IsControlActive());
}

TEST_F(CAsBarsTest, ABusyAnswerReplacesTheWaitingPopupWithoutItsCancel)
{
    // The bus is deliberately not pumped afterwards: the presenter must not see the request, so
    // that the hand-made busy answer below is the only reply.
    V().RequestControl();
    ASSERT_NE(nullptr, V().NotifyDialog());
    ASSERT_EQ(5, V().NotifyDialog()->GetKind());
    // Counted after the request, so the request itself is included and any later unit makes the
    // number differ.
    const size_t sent = m_Viewer->Sent(AS_UNIT_CONTROL).size();
    m_Viewer->Receive(kBarPresenter, AsTestUnit(AS_UNIT_CONTROL, 1));
    ASSERT_NE(nullptr, V().NotifyDialog());
    // The busy answer has subtype 1, and the popup that replaces kind 5 is of kind 1.
    EXPECT_EQ(1, V().NotifyDialog()->GetKind());
    EXPECT_EQ(AsLoadString(14302), V().NotifyDialog()->GetText());
    EXPECT_FALSE(V().NotifyDialog()->IsOkShown());
    EXPECT_EQ(sent, m_Viewer->Sent(AS_UNIT_CONTROL).size()) << "the replaced popup sent no cancel";
    Press(*V().NotifyDialog(), IDCANCEL);
    EXPECT_EQ(nullptr, V().NotifyDialog());
    // This popup only informs, so its Cancel closes it and sends nothing.
    EXPECT_EQ(sent, m_Viewer->Sent(AS_UNIT_CONTROL).size());
}

TEST_F(CAsBarsTest, TheUserDialogOffersControlOnlyWithExactlyOneRow)
{
    auto third = std::make_unique<CAsTestPeer>(m_Bus, kBarThird, m_Roles);
    m_Bus.Pump();
    // The viewer is added before the third user, which decides the rows: 0 is user512 and 1 is
    // user768.
    for (DWORD id : {kBarPresenter, kBarViewer, kBarAudience, kBarThird})
        m_Presenter->Roster(id, UPDATE_TYPE_ADD);
    m_Bus.Pump();
    ASSERT_EQ(2u, P().GetUsers().size()) << "the presenter and the audience are not listed";
    struct Row
    {
        const char* m_what;
        std::vector<int> m_selected;
        int m_button;
        DWORD m_offeredTo; // 0: no offer
    };
    // The row that makes an offer has to be last: its waiting popup stays open, and no further
    // offer is made while a popup is in use.
    const Row rows[] = {
        {"nothing chosen", {}, IDOK, 0},
        {"two chosen", {0, 1}, IDOK, 0},
        {"one chosen, then Cancel", {1}, IDCANCEL, 0},
        {"the second row", {1}, IDOK, kBarThird},
    };
    for (const Row& r : rows) {
        std::vector<std::string> texts;
        // The steps are queued before the click because the dialog is modal: Click does not return
        // until it has closed. The lambda holds references to texts and r, which both live until
        // then.
        KwPlatformDialogSteps steps;
        steps.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            // Not ready until the dialog is up; the button in m_Button is for after the lambda has
            // returned true.
            if (dialog == nullptr)
                return false;
            HWND list = ::GetDlgItem(dialog, CAsDlgUsers::kListId);
            for (int item = 0; item < 2; ++item) {
                for (int sub = 0; sub < 2; ++sub) {
                    char16_t text[64] = {};
                    LVITEMW cell{};
                    cell.iSubItem = sub;
                    cell.pszText = reinterpret_cast<LPWSTR>(text);
                    cell.cchTextMax = 64;
                    ::SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&cell));
                    texts.emplace_back(text, text + std::char_traits<char16_t>::length(text));
                }
            }
            for (int item : r.m_selected) {
                LVITEMW state{};
                // The message changes only the bits named in the mask, so without it the selection
                // would not be set.
                state.stateMask = LVIS_SELECTED;
                state.state = LVIS_SELECTED;
                ::SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&state));
            }
            return true;
        };
        steps.m_Button = r.m_button;
        KwPlatformDialogPushSteps(steps);
        const size_t before = m_Presenter->Sent(AS_UNIT_CONTROL).size();
        Click(P().ShareBar()->Buttons(), CAsDlgShareBar::kControl);
        // No step left over means that the dialog really opened; otherwise the rows without an
        // offer would pass for the wrong reason.
        EXPECT_EQ(0u, KwPlatformDialogPendingSteps()) << r.m_what;
        EXPECT_EQ((std::vector<std::string>{"0", "user512", "1", "user768"}), texts) << r.m_what;
        const auto sent = m_Presenter->Sent(AS_UNIT_CONTROL);
        if (r.m_offeredTo == 0) {
            EXPECT_EQ(before, sent.size()) << r.m_what;
        } else {
            // One unit more and no others, sent to the selected user alone, with subtype 2 for an
            // offer.
            ASSERT_EQ(before + 1, sent.size()) << r.m_what;
            EXPECT_EQ(r.m_offeredTo, sent.back().first);
            EXPECT_EQ(2, sent.back().second.m_Subtype);
        }
    }
    const auto records = KwPlatformDialogBoxRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(14004u, records.back().m_Template);
    EXPECT_EQ(P().ShareBar()->m_hWnd, records.back().m_Owner);
    // Delivers the last row's offer while the third peer still exists.
    m_Bus.Pump();
}

TEST_F(CAsBarsTest, TheCommentRightGivesTheViewerDrawingAndTakingItBackClearsEveryone)
{
    for (DWORD id : {kBarPresenter, kBarViewer})
        m_Presenter->Roster(id, UPDATE_TYPE_ADD);
    CAsBrowseCanvas& canvas = V().Browser()->View().Canvas();
    // Another participant cannot give it.
    {
        CKwTestLogProbe probe;
        // The unit names the viewer as receiver but comes from a user who is not sharing, so it is
        // dropped with a log line and the canvas gets no annotation manager.
        m_Viewer->Receive(kBarThird, AsTestUnit(AS_UNIT_CONTROL, 11));
        EXPECT_EQ(nullptr, canvas.AnnotationMgr());
        EXPECT_EQ(1u, probe.CountContaining("a comment right not from the sharer dropped"));
    }
    // 0 gives the right and 1, further down, takes it back and clears. The viewer can draw only
    // once the unit has arrived, hence the pump.
    P().Grant(0);
    m_Bus.Pump();
    ASSERT_NE(nullptr, canvas.AnnotationMgr());
    // A comment from the viewer reaches the presenter's channel; one from the presenter the viewer's canvas.
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = AS_COMMENT_CLEAR;
    unit.m_Node = kBarPresenter;
    m_Viewer->Receive(kBarPresenter, unit);
    unit.m_Op = AS_COMMENT_ADD;
    unit.m_Object = 4;
    // The explicit length 8 is needed because the literal holds zeros and would otherwise end at
    // the first. With 28 more zeros the record is 36 bytes long.
    unit.m_Bytes = std::string("\xA1\0\0\0\x04\0\0\0", 8) + std::string(28, '\0');
    m_Viewer->Receive(kBarPresenter, unit);
    EXPECT_EQ(1u, canvas.Comments().Objects().size());
    // Taken back with clearing: the viewer stops drawing and every comment goes.
    P().Grant(1);
    m_Bus.Pump();
    EXPECT_EQ(nullptr, canvas.AnnotationMgr());
    EXPECT_TRUE(canvas.Comments().Empty());
}

TEST_F(CAsBarsTest, CommentsThatCameBeforeTheViewerAreShownWhenItOpens)
{
    // Joined but not yet told that the share is open, so it has no viewer to show comments in.
    auto late = std::make_unique<CAsTestPeer>(m_Bus, kBarThird, m_Roles);
    m_Bus.Pump();
    for (DWORD object : {2u, 1u}) {
        CAsUnit unit;
        unit.m_Type = AS_UNIT_COMMENT;
        unit.m_Op = AS_COMMENT_ADD;
        unit.m_Node = kBarPresenter;
        unit.m_Object = object;
        // 36 bytes again, as 4 + 1 + 31. The fifth byte repeats the object's number, which fits in
        // one char because the numbers are 1 and 2.
        unit.m_Bytes = std::string("\xA1\0\0\0", 4) + std::string(1, static_cast<char>(object)) + std::string(31, '\0');
        late->Receive(kBarPresenter, unit);
    }
    // Without a viewer the comments are held by the manager.
    ASSERT_EQ(2u, late->m_Mgr.GetPendingComments().size());
    late->Receive(kBarPresenter, AsTestUnit(AS_UNIT_NOTIFY, AS_NOTIFY_OPEN));
    ASSERT_EQ(AS_MODE_BROWSE, late->m_Mgr.GetWorkMode());
    // Opening hands the held comments to the canvas and empties the list, so they cannot be added
    // twice.
    EXPECT_TRUE(late->m_Mgr.GetPendingComments().empty());
    EXPECT_EQ(2u, late->m_Mgr.Browser()->View().Canvas().Comments().Objects().size());
}

TEST_F(CAsBarsTest, ThePresentersCommentWindowShowsTheViewersCommentsAndClosingItClearsThemEverywhere)
{
    CKwTestClockHeld clock;
    CAsButtonRow& share = P().ShareBar()->Buttons();
    // Starts the share, which the comment button requires and to which closing the comment window
    // must return.
    Click(share, CAsDlgShareBar::kSharePause);
    ASSERT_FALSE(P().IsPaused());
    Click(share, CAsDlgShareBar::kComment);
    // The comment window is created after a delay, not in the click; before this Comment() has
    // nothing to return.
    KwTestAdvance(200);
    CAsComment* comment = P().ShareBar()->Comment();
    ASSERT_NE(nullptr, comment);
    RECT place{};
    ::GetWindowRect(comment->m_hWnd, &place);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), place.right - place.left) << "over the whole screen";
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), comment->SnapshotSize().cy);
    EXPECT_NE(nullptr, comment->Snapshot());
    EXPECT_NE(nullptr, CAsComment::Manager());

    // A viewer's comment reaches the comment window; one of the presenter's own reaches the viewer's canvas.
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = AS_COMMENT_ADD;
    unit.m_Node = kBarViewer;
    unit.m_Object = 3;
    unit.m_Bytes = std::string("\xA1\0\0\0\x03\0\0\0", 8) + std::string(28, '\0');
    // Sent before the same unit is changed and used again for the presenter's comment, so the
    // viewer's one goes out with its own node and object.
    V().SendComment(unit);
    unit.m_Node = kBarPresenter;
    unit.m_Object = 4;
    P().SendComment(unit);
    m_Bus.Pump();
    // Exactly one on each side: the other participant's comment. Sending does not add a comment to
    // the sender's own window.
    EXPECT_EQ(1u, comment->Comments().Objects().size());
    CAsBrowseCanvas& canvas = V().Browser()->View().Canvas();
    EXPECT_EQ(1u, canvas.Comments().Objects().size());

    // Closed: every viewer's comments go, of all owners; the share runs again as it did before.
    CKwTestLogProbe probe;
    // A second press of the same button closes the window. It is destroyed within the click, so
    // the pointer in comment must not be used from here on.
    Click(share, CAsDlgShareBar::kComment);
    EXPECT_EQ(nullptr, P().ShareBar()->Comment());
    EXPECT_EQ(nullptr, CAsComment::Manager());
    EXPECT_EQ(1u, probe.CountContaining("AS.CAsComment::~CAsComment"));
    // The clearing reaches the viewer as a unit, so its canvas keeps the presenter's comment until
    // this pump.
    m_Bus.Pump();
    EXPECT_TRUE(canvas.Comments().Empty());
    EXPECT_FALSE(P().IsPaused());
}

TEST_F(CAsBarsTest, TeardownLogsEachWindowsLine)
{
    CKwTestLogProbe probe;
    // Only the presenter goes, yet lines of the viewer's windows are expected as well: its manager
    // has them although it never watched a share. TearDown later finds this pointer empty.
    m_Presenter.reset();
    for (const char* line : {"AS.CAsDlgShareBar::~CAsDlgShareBar()", "AS.CAsDlgBrowseBar::~CAsDlgBrowseBar()",
                             "AS.CAsDlgRet::~CAsDlgRet()", "AS.CAsBrowser::~CAsBrowser()"})
        EXPECT_LE(1u, probe.CountContaining(line)) << line;
}

} // namespace
