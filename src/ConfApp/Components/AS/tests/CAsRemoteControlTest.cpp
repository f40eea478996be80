// Remote control between a presenter and a viewer on the session double: the negotiation of units 107, the
// viewer's pipe, and the presenter's replay of the records into a window of its own through the input injection,
// with what it refuses (other senders, non-finite positions, system shortcuts, a window not shared in front, more
// than a unit's share of records).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "AsInputRecords.h"
#include "AsTestPeers.h"
#include "KwPlatformTestPump.h"
#include "KwTestSettle.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr DWORD kRcPresenter = 0x01000100;
constexpr DWORD kRcViewer = 0x01000200;
constexpr DWORD kRcThird = 0x01000300;

// The presenter's engine as far as the replay asks it: one shared window and a shared rectangle.
class CFakeShare : public IVideoEngineShare
{
public:
    int Start(int) override { return 0; }
    int Begin(int, IVideoEngineShareSink*, BYTE, int) override { return 0; }
    void Stop() override {}
    int AddProcess(DWORD) override { return 0; }
    int RemoveProcess(DWORD) override { return 0; }
    int IsPointShared(const int32_t* aPoint) override
    {
        return aPoint[0] >= m_Area.left && aPoint[0] < m_Area.right && aPoint[1] >= m_Area.top &&
               aPoint[1] < m_Area.bottom;
    }
    int IsWindowShared(HWND aWindow) override { return aWindow != nullptr && aWindow == m_Shared; }
    void MakeKeyFrame() override {}

    HWND m_Shared = nullptr;
    RECT m_Area{0, 0, 0, 0};
};

std::vector<UINT>& Seen()
{
    static std::vector<UINT> seen;
    return seen;
}

LRESULT CALLBACK Record(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if ((aMessage >= WM_KEYFIRST && aMessage <= WM_KEYLAST && aMessage != WM_CHAR) ||
        (aMessage >= WM_LBUTTONDOWN && aMessage <= WM_MOUSEWHEEL))
        Seen().push_back(aMessage <= WM_KEYLAST ? aMessage * 1000 + static_cast<UINT>(aWParam) : aMessage);
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

class CTestMgr : public CAsMgr
{
public:
    IVideoEngineShare* ShareEngine() override { return &m_Fake; }
    CFakeShare m_Fake;
};

class CAsRemoteControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Roles = {{kRcPresenter, AS_ROLE_PRESENTER}, {kRcViewer, 0}, {kRcThird, 0}};
        m_Presenter = std::make_unique<CAsTestPeer>(m_Bus, kRcPresenter, m_Roles);
        m_Viewer = std::make_unique<CAsTestPeer>(m_Bus, kRcViewer, m_Roles);
        m_Bus.Pump();
        m_Presenter->Receive(CKwTestSessionBus::kServerID, AsTestUnit(AS_UNIT_SHARE, AS_SHARE_GRANTED));
        m_Presenter->m_Mgr.PauseShare();
        m_Bus.Pump();
        ASSERT_EQ(AS_MODE_BROWSE, m_Viewer->m_Mgr.GetWorkMode());
    }
    void TearDown() override
    {
        m_Viewer.reset();
        m_Presenter.reset();
    }
    BYTE LastControl(CAsTestPeer& aPeer)
    {
        const auto sent = aPeer.Sent(AS_UNIT_CONTROL);
        return sent.empty() ? 0 : sent.back().second.m_Subtype;
    }

    CKwTestSessionBus m_Bus;
    std::map<DWORD, DWORD> m_Roles;
    std::unique_ptr<CAsTestPeer> m_Presenter;
    std::unique_ptr<CAsTestPeer> m_Viewer;
};

TEST_F(CAsRemoteControlTest, OffersRequestsAnswersAndStopsAsANegotiationTable)
{
    CAsMgr& p = m_Presenter->m_Mgr;
    CAsMgr& v = m_Viewer->m_Mgr;
    struct Step
    {
        const char* m_what;
        std::function<void()> m_act;
        bool m_pActive, m_vActive;
        int m_pNotify, m_vNotify;
    };
    const std::vector<Step> steps = {
        {"the presenter offers", [&] { p.OfferControl(CQuenSID(kRcViewer)); }, false, false, AS_NOTIFY_OFFERING,
         AS_NOTIFY_OFFERED},
        {"the viewer refuses", [&] { v.AnswerNotify(false); }, false, false, 0, 0},
        {"the viewer asks", [&] { v.RequestControl(); }, false, false, AS_NOTIFY_REQUESTED, AS_NOTIFY_REQUESTING},
        {"the viewer cancels its request", [&] { v.AnswerNotify(false); }, false, false, 0, 0},
        {"the viewer asks again", [&] { v.RequestControl(); }, false, false, AS_NOTIFY_REQUESTED, AS_NOTIFY_REQUESTING},
        {"the presenter grants", [&] { p.AnswerNotify(true); }, true, true, 0, 0},
        {"the viewer stops", [&] { v.StopControl(); }, false, false, 0, 0},
        {"the presenter offers again", [&] { p.OfferControl(CQuenSID(kRcViewer)); }, false, false, AS_NOTIFY_OFFERING,
         AS_NOTIFY_OFFERED},
        {"the viewer accepts", [&] { v.AnswerNotify(true); }, true, true, 0, 0},
        {"the presenter stops", [&] { p.StopControl(); }, false, false, 0, 0},
    };
    for (const Step& step : steps) {
        step.m_act();
        m_Bus.Pump();
        EXPECT_EQ(step.m_pActive, p.IsControlActive()) << step.m_what;
        EXPECT_EQ(step.m_vActive, v.IsControlActive()) << step.m_what;
        EXPECT_EQ(step.m_pNotify, p.GetNotifyType()) << step.m_what;
        EXPECT_EQ(step.m_vNotify, v.GetNotifyType()) << step.m_what;
        EXPECT_EQ(v.IsControlActive(), v.Pipe().IsRunning()) << step.m_what << ": the viewer's pipe";
    }
    // Each stop was acknowledged by the other side.
    EXPECT_EQ(9, LastControl(*m_Viewer));
}

TEST_F(CAsRemoteControlTest, AnAnswerNobodyAskedForGivesNoControl)
{
    CAsUnit accept = AsTestUnit(AS_UNIT_CONTROL, 3);
    accept.m_Flag = 1;
    m_Presenter->Receive(kRcViewer, accept);
    accept.m_Subtype = 6;
    m_Presenter->Receive(kRcViewer, accept);
    EXPECT_FALSE(m_Presenter->m_Mgr.IsControlActive());
    m_Viewer->Receive(kRcPresenter, accept);
    EXPECT_FALSE(m_Viewer->m_Mgr.IsControlActive());
    EXPECT_FALSE(m_Viewer->m_Mgr.Pipe().IsRunning());
}

TEST_F(CAsRemoteControlTest, EscapeOnTheViewerEndsControlOnBothSides)
{
    m_Presenter->m_Mgr.OfferControl(CQuenSID(kRcViewer));
    m_Bus.Pump();
    m_Viewer->m_Mgr.AnswerNotify(true);
    m_Bus.Pump();
    ASSERT_TRUE(m_Presenter->m_Mgr.IsControlActive());
    ASSERT_TRUE(m_Viewer->m_Mgr.IsHookInstalled());
    KwPlatformInjectKey(0x1B, true);
    KwPlatformInjectKey(0x1B, false);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return !m_Viewer->m_Mgr.IsControlActive(); }, 10000));
    m_Bus.Pump();
    EXPECT_FALSE(m_Presenter->m_Mgr.IsControlActive());
    EXPECT_EQ(9, LastControl(*m_Presenter)) << "the presenter acknowledged the stop";
}

TEST_F(CAsRemoteControlTest, CtrlAltDelInFrontOfTheViewerReleasesCtrlAndAltOnThePresenter)
{
    m_Presenter->m_Mgr.OfferControl(CQuenSID(kRcViewer));
    m_Bus.Pump();
    m_Viewer->m_Mgr.AnswerNotify(true);
    m_Bus.Pump();
    ASSERT_TRUE(m_Viewer->m_Mgr.Pipe().IsRunning());
    ASSERT_NE(nullptr, m_Viewer->m_Mgr.Browser());
    ::SetForegroundWindow(m_Viewer->m_Mgr.Browser()->m_hWnd);
    auto press = [] {
        KwPlatformInjectKey(VK_CONTROL, true);
        KwPlatformInjectKey(VK_MENU, true);
        KwPlatformInjectKey(0x2E, true);
        KwPlatformInjectKey(0x2E, false);
        KwPlatformInjectKey(VK_MENU, false);
        KwPlatformInjectKey(VK_CONTROL, false);
        KwTestSettle();
    };
    press();
    const std::string& pending = m_Viewer->m_Mgr.Pipe().Pending();
    ASSERT_EQ(2 * AS_RECORD_SIZE, pending.size());
    EXPECT_EQ(AS_MSG_KEYUP, AsRecordAt(pending, 0).m_Message);
    EXPECT_EQ(static_cast<uint32_t>(VK_MENU), AsRecordAt(pending, 0).m_First);
    EXPECT_EQ(AS_MSG_KEYUP, AsRecordAt(pending, 1).m_Message);
    EXPECT_EQ(static_cast<uint32_t>(VK_CONTROL), AsRecordAt(pending, 1).m_First);

    // Not in front: nothing is added.
    HWND other = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                   nullptr);
    ::SetForegroundWindow(other);
    press();
    EXPECT_EQ(2 * AS_RECORD_SIZE, pending.size());
    ::DestroyWindow(other);
}

TEST_F(CAsRemoteControlTest, BusyAnswersAThirdPartyAndRequestsThatCannotBeServed)
{
    CAsMgr& p = m_Presenter->m_Mgr;
    p.OfferControl(CQuenSID(kRcViewer));
    m_Bus.Pump();
    m_Viewer->m_Mgr.AnswerNotify(true);
    m_Bus.Pump();
    ASSERT_TRUE(p.IsControlActive());
    m_Presenter->Receive(kRcThird, AsTestUnit(AS_UNIT_CONTROL, 5));
    EXPECT_EQ(1, LastControl(*m_Presenter)) << "busy to the third party";
    EXPECT_EQ(kRcThird, m_Presenter->Sent(AS_UNIT_CONTROL).back().first);
    EXPECT_TRUE(p.IsControlActive());
    EXPECT_EQ(0, p.GetNotifyType());

    // While the client's own window is shared a request is busy; in a sub-conference an offer is.
    p.StopControl();
    m_Bus.Pump();
    p.SetShareType(AS_SHARE_TYPE_OWN);
    m_Presenter->Receive(kRcViewer, AsTestUnit(AS_UNIT_CONTROL, 5));
    EXPECT_EQ(1, LastControl(*m_Presenter));
    EXPECT_EQ(0, p.GetNotifyType());
    m_Viewer->m_Mgr.ChangeSubState(2);
    m_Viewer->Receive(kRcPresenter, AsTestUnit(AS_UNIT_CONTROL, 2));
    EXPECT_EQ(1, LastControl(*m_Viewer));
    EXPECT_EQ(0, m_Viewer->m_Mgr.GetNotifyType());
}

TEST(CAsInputRecordsTest, RunsOfMovesBecomeTheirLast)
{
    std::string in;
    for (int i = 0; i < 5; ++i)
        in += AsRecordBytes(AsMouseRecord(AS_MSG_MOVE, 0.1f * i, 0.1f));
    in += AsRecordBytes(AsMouseRecord(AS_MSG_LDOWN, 0.4f, 0.1f));
    for (int i = 0; i < 3; ++i)
        in += AsRecordBytes(AsMouseRecord(AS_MSG_MOVE, 0.5f + 0.1f * i, 0.2f));
    in += AsRecordBytes(AsMouseRecord(AS_MSG_LUP, 0.7f, 0.2f));
    in += "tail";
    const std::string out = AsCollapseMoves(in);
    ASSERT_EQ(4 * AS_RECORD_SIZE, out.size()) << "the incomplete tail goes too";
    const WORD expected[] = {AS_MSG_MOVE, AS_MSG_LDOWN, AS_MSG_MOVE, AS_MSG_LUP};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], AsRecordAt(out, i).m_Message) << i;
    EXPECT_EQ(AsRecordBytes(AsMouseRecord(AS_MSG_MOVE, 0.4f, 0.1f)), out.substr(0, AS_RECORD_SIZE));
    EXPECT_EQ(AsRecordBytes(AsMouseRecord(AS_MSG_MOVE, 0.7f, 0.2f)), out.substr(2 * AS_RECORD_SIZE, AS_RECORD_SIZE));
}

TEST_F(CAsRemoteControlTest, TheViewersPipeSendsOneCollapsedUnit)
{
    m_Presenter->m_Mgr.OfferControl(CQuenSID(kRcViewer));
    m_Bus.Pump();
    m_Viewer->m_Mgr.AnswerNotify(true);
    CAsDataPipe& pipe = m_Viewer->m_Mgr.Pipe();
    ASSERT_TRUE(pipe.IsRunning());
    for (int i = 0; i < 3; ++i)
        pipe.Append(AsRecordBytes(AsMouseRecord(AS_MSG_MOVE, 0.1f * i, 0.5f)));
    pipe.Append(AsRecordBytes(AsKeyRecord(AS_MSG_KEYDOWN, 'A')));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return !m_Viewer->Sent(AS_UNIT_INPUT).empty(); }, 10000));
    const auto sent = m_Viewer->Sent(AS_UNIT_INPUT);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(CKwTestSessionBus::kChannelAll, sent[0].first);
    EXPECT_EQ(2 * AS_RECORD_SIZE, sent[0].second.m_Bytes.size());
    EXPECT_TRUE(pipe.Pending().empty());
}

class CAsReplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Record;
        wc.lpszClassName = "AsReplayTarget";
        RegisterClassExA(&wc);
        m_Width = GetSystemMetrics(SM_CXSCREEN);
        m_Height = GetSystemMetrics(SM_CYSCREEN);
        m_Window = CreateWindowExA(0, "AsReplayTarget", "target", WS_POPUP | WS_VISIBLE, 0, 0, m_Width, m_Height,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_Window);
        SetForegroundWindow(m_Window);
        SetFocus(m_Window);
        m_Mgr = std::make_unique<CTestMgr>();
        m_Mgr->m_Fake.m_Shared = m_Window;
        m_Mgr->m_Fake.m_Area = RECT{0, 0, m_Width / 2, m_Height};
        m_Session = std::make_unique<CKwTestSessionClient>();
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(kRcPresenter));
        m_Mgr->SetUserInfo(&me);
        m_Mgr->Initialize(nullptr, &m_Container, 9);
        m_Mgr->Attach(m_Session.get());
        m_Mgr->OnEnrollConfirm(0, CQuenSID(kRcPresenter), CQuenSID(CKwTestSessionBus::kServerID), CQuenSID());
        m_Mgr->ProcReceiveData(CQuenSID(CKwTestSessionBus::kServerID), 0, 9, Unit(AsTestUnit(AS_UNIT_SHARE, 2)).data());
        ASSERT_EQ(AS_MODE_SHARE, m_Mgr->GetWorkMode());
        m_Mgr->OfferControl(CQuenSID(kRcViewer));
        CAsUnit yes = AsTestUnit(AS_UNIT_CONTROL, 3);
        yes.m_Flag = 1;
        Send(kRcViewer, yes);
        ASSERT_TRUE(m_Mgr->IsControlActive());
        // The offer's popup took the activation; the shared window is in front again.
        SetForegroundWindow(m_Window);
        SetFocus(m_Window);
        Seen().clear();
    }
    void TearDown() override
    {
        m_Mgr.reset();
        DestroyWindow(m_Window);
    }
    static std::string Unit(const CAsUnit& aUnit)
    {
        std::string bytes;
        AsWriteUnit(aUnit, bytes);
        return bytes;
    }
    void Send(DWORD aFrom, const CAsUnit& aUnit)
    {
        const std::string bytes = Unit(aUnit);
        m_Mgr->ProcReceiveData(CQuenSID(aFrom), 0, static_cast<DWORD>(bytes.size()), bytes.data());
    }
    // The records as one unit 104 from aFrom, replayed to the end.
    void Replay(DWORD aFrom, const std::vector<CAsInputRecord>& aRecords)
    {
        CAsUnit unit;
        unit.m_Type = AS_UNIT_INPUT;
        for (const CAsInputRecord& r : aRecords)
            unit.m_Bytes += AsRecordBytes(r);
        Send(aFrom, unit);
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return m_Mgr->Replay().Queued() == 0; }, 20000));
        KwPlatformPumpFor(20);
    }
    POINT Cursor()
    {
        POINT p{};
        GetCursorPos(&p);
        return p;
    }

    int m_Width = 0;
    int m_Height = 0;
    HWND m_Window = nullptr;
    CAsTestContainer m_Container;
    std::unique_ptr<CKwTestSessionClient> m_Session;
    std::unique_ptr<CTestMgr> m_Mgr;
};

TEST_F(CAsReplayTest, PointerLandsAtTheFractionOfTheScreen)
{
    const struct
    {
        float m_x, m_y;
        LONG m_px, m_py;
    } cases[] = {
        {0.25f, 0.5f, static_cast<LONG>(0.25f * m_Width), static_cast<LONG>(0.5f * m_Height)},
        {0.0f, 0.0f, 0, 0},
        {5.0f, -3.0f, m_Width - 1, 0}, // clamped
        {0.1f, 1.0f, static_cast<LONG>(0.1f * m_Width), m_Height - 1},
    };
    for (const auto& c : cases) {
        Replay(kRcViewer, {AsMouseRecord(AS_MSG_MOVE, c.m_x, c.m_y)});
        EXPECT_EQ(c.m_px, Cursor().x) << c.m_x;
        EXPECT_EQ(c.m_py, Cursor().y) << c.m_y;
    }
    // Not a number, or infinite: dropped, the pointer stays.
    const POINT before = Cursor();
    Replay(kRcViewer, {AsMouseRecord(AS_MSG_MOVE, std::numeric_limits<float>::quiet_NaN(), 0.5f),
                       AsMouseRecord(AS_MSG_MOVE, 0.5f, std::numeric_limits<float>::infinity())});
    EXPECT_EQ(before.x, Cursor().x);
    EXPECT_EQ(before.y, Cursor().y);
}

TEST_F(CAsReplayTest, ClicksInsideTheSharedAreaAndADragOutOfItReachTheWindow)
{
    Replay(kRcViewer, {AsMouseRecord(AS_MSG_MOVE, 0.2f, 0.5f), AsMouseRecord(AS_MSG_LDOWN, 0.2f, 0.5f),
                       AsMouseRecord(AS_MSG_LUP, 0.2f, 0.5f)});
    EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}), Seen());
    Seen().clear();
    // Pressed inside, released after moves outside: released too.
    Replay(kRcViewer, {AsMouseRecord(AS_MSG_MOVE, 0.2f, 0.5f), AsMouseRecord(AS_MSG_LDOWN, 0.2f, 0.5f),
                       AsMouseRecord(AS_MSG_MOVE, 0.8f, 0.5f), AsMouseRecord(AS_MSG_LUP, 0.8f, 0.5f)});
    EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}), Seen());
    Seen().clear();
    // Outside the area nothing is pressed, and a release without its press is dropped.
    Replay(kRcViewer, {AsMouseRecord(AS_MSG_MOVE, 0.8f, 0.5f), AsMouseRecord(AS_MSG_LDOWN, 0.8f, 0.5f),
                       AsMouseRecord(AS_MSG_LUP, 0.8f, 0.5f)});
    EXPECT_TRUE(Seen().empty());
    // From anyone but the partner, nothing.
    Replay(kRcThird, {AsMouseRecord(AS_MSG_MOVE, 0.2f, 0.5f), AsMouseRecord(AS_MSG_LDOWN, 0.2f, 0.5f),
                      AsMouseRecord(AS_MSG_LUP, 0.2f, 0.5f)});
    EXPECT_TRUE(Seen().empty());
}

TEST_F(CAsReplayTest, KeysReachOnlyASharedWindowAndNeverAsSystemShortcuts)
{
    Replay(kRcViewer, {AsKeyRecord(AS_MSG_KEYDOWN, 'A'), AsKeyRecord(AS_MSG_KEYUP, 'A'),
                       AsKeyRecord(AS_MSG_KEYDOWN, 0x5B), AsKeyRecord(AS_MSG_KEYUP, 0x5B)});
    EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN * 1000 + 'A', WM_KEYUP * 1000 + 'A', WM_KEYUP * 1000 + 0x5B}), Seen())
        << "the Windows key is never pressed";
    Seen().clear();
    // Alt+Tab: Alt goes, Tab is refused.
    Replay(kRcViewer, {AsKeyRecord(AS_MSG_SYSKEYDOWN, 0x12), AsKeyRecord(AS_MSG_SYSKEYDOWN, 0x09),
                       AsKeyRecord(AS_MSG_SYSKEYUP, 0x09), AsKeyRecord(AS_MSG_SYSKEYUP, 0x12)});
    for (UINT m : Seen()) {
        EXPECT_NE(WM_KEYDOWN * 1000 + 0x09, m);
        EXPECT_NE(WM_SYSKEYDOWN * 1000 + 0x09, m);
    }
    EXPECT_NE(Seen().end(), std::find(Seen().begin(), Seen().end(), WM_SYSKEYDOWN * 1000 + 0x12)) << "Alt itself goes";
    Seen().clear();
    // Another application in front: skipped.
    m_Mgr->m_Fake.m_Shared = nullptr;
    Replay(kRcViewer, {AsKeyRecord(AS_MSG_KEYDOWN, 'B'), AsKeyRecord(AS_MSG_KEYUP, 'B')});
    EXPECT_TRUE(Seen().empty());
}

TEST_F(CAsReplayTest, AUnitOfThousandsOfRecordsReplaysItsFirst256FromTheTimer)
{
    std::vector<CAsInputRecord> records;
    for (int i = 0; i < 2000; ++i) {
        records.push_back(AsMouseRecord(AS_MSG_MOVE, 0.2f, 0.5f));
        records.push_back(AsMouseRecord(AS_MSG_LDOWN, 0.2f, 0.5f));
        records.push_back(AsMouseRecord(AS_MSG_LUP, 0.2f, 0.5f));
    }
    CAsUnit unit;
    unit.m_Type = AS_UNIT_INPUT;
    for (const CAsInputRecord& r : records)
        unit.m_Bytes += AsRecordBytes(r);
    unit.m_Bytes.resize(0x7FFE / AS_RECORD_SIZE * AS_RECORD_SIZE);
    Send(kRcViewer, unit);
    // Nothing is replayed inside the receive call: the user-interface thread goes on at once.
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(256u, m_Mgr->Replay().Queued());
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return m_Mgr->Replay().Queued() == 0; }, 30000));
    KwPlatformPumpFor(20);
    // 256 records: 85 whole clicks and the move of the 86th.
    EXPECT_EQ(170u, Seen().size());
}

TEST_F(CAsReplayTest, AViewerBringsTheSharedApplicationsToTheFrontOnlyWhileTheyRun)
{
    HWND shared = CreateWindowExA(0, "AsReplayTarget", "shared", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, "AsReplayTarget", "tool", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(KwPlatformSetWindowProcessId(shared, 4242));
    ASSERT_TRUE(KwPlatformSetWindowProcessId(tool, 4242));
    ASSERT_TRUE(KwPlatformSetWindowProcessId(m_Window, 77));
    m_Mgr->AddSharedProcess(4242);
    const CAsUnit front = AsTestUnit(AS_UNIT_CONTROL, 10);

    // The desktop is shared: nothing moves.
    SetForegroundWindow(m_Window);
    Send(kRcViewer, front);
    EXPECT_EQ(m_Window, GetForegroundWindow());
    m_Mgr->SetShareType(AS_SHARE_TYPE_APPS);
    Send(kRcViewer, front);
    EXPECT_EQ(shared, GetForegroundWindow()) << "the shared application's window, not its tool window";
    // Paused: nothing moves.
    SetForegroundWindow(m_Window);
    m_Mgr->PauseShare();
    Send(kRcViewer, front);
    EXPECT_EQ(m_Window, GetForegroundWindow());
    DestroyWindow(tool);
    DestroyWindow(shared);
}

} // namespace
