// The server ends a participation or the connection to it is lost: each reason closes (with its box or without)
// or reconnects on the retry timer, spread over 30 s in steps of 30 ms; an ejection closes on the close timer; the
// leave answer closes the window after dropping only that window's queued messages.
#include <gtest/gtest.h>

#include "ConfWindowQueue.h"
#include "KwPlatformClock.h"
#include "KwPlatformShell.h"
#include "KwTestLogProbe.h"
#include "KwTestMeetingHost.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "QuenSvrJoinConfRqstPdu.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

// The raw number of the participant's own user id, in the form EndParticipation takes. The test of
// a foreign ejection adds 1000 to it to get an id that is not the local user's.
DWORD LocalNodeId(const CParticipant& aWho)
{
    return aWho.m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer();
}

// The join words (description flags) of the join requests the server got, in order.
std::vector<DWORD> JoinWords(const CKwConfServer& aServer)
{
    std::vector<DWORD> out;
    for (const CKwConfServer::CRecord& r : aServer.Records()) {
        if (r.type != QUEN_PDU_JOIN_CONF_RQST) {
            continue;
        }
        // The block is laid over the record's bytes with DONT_DELETE and so does not own them; the
        // record has to stay alive until the unit is decoded.
        CKwMessageBlock block(static_cast<DWORD>(r.bytes.size()), r.bytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(r.bytes.size()));
        CQuenSvrPduBase* pdu = nullptr;
        // ASSERT macros need a function that returns void, so a failed decoding is reported with
        // EXPECT, and the null check below keeps the loop going.
        EXPECT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
        if (pdu != nullptr) {
            // The downcast holds because records of other types were skipped above. The flags are
            // copied out before the reference is given back, since the unit may be gone after
            // that.
            out.push_back(static_cast<CQuenSvrJoinConfRqstPdu*>(pdu)->GetConfDetailInfo().m_dwFlags);
            pdu->ReleaseReference();
        }
    }
    return out;
}

// The tick at which the frame's timer fired first, or 0.
ULONGLONG FiredAt(const CParticipant& aWho, UINT_PTR aTimer)
{
    // The scan stops at the first match, so later firings of the same timer do not matter. As 0
    // means the timer did not fire, callers check for it before they subtract ticks.
    for (const CKwTestMeetingHost::CFrameEvent& e : aWho.m_FrameEvents) {
        if (e.m_nMessage == WM_TIMER && e.m_wParam == aTimer) {
            return e.m_nTick;
        }
    }
    return 0;
}

// The box script and records are global to the process, so both are cleared on entry and on exit.
// The tests declare this object before the host; it is therefore destroyed after it, and boxes
// recorded while the host goes down are cleared as well.
class CBoxes
{
public:
    CBoxes()
    {
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
    ~CBoxes()
    {
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
    std::vector<KwPlatformMessageBoxRecord> Shown() const { return KwPlatformMessageBoxRecords(); }
};

} // namespace

TEST(ConfManageReconnectTest, EachReasonClosesOrReconnects)
{
    // The message is the resource id of the box's text. For the four reasons with a box it is the
    // code less 30, for example 40300 gives 40270 and 40304 gives 40274.
    struct CCase
    {
        int code;
        const char* role;
        UINT message; // 0: no box
        bool reconnect;
        bool sub; // the controller of a sub-conference
    } const cases[] = {
        {40300, "Attendee", 40270, false, false}, {40301, "Attendee", 40271, false, false},
        {40303, "Attendee", 40273, false, false}, {40304, "Attendee", 40274, false, false},
        {40501, "Attendee", 0, false, false},     {40502, "Host", 0, false, false},
        {40100, "Attendee", 0, true, false},      {40205, "Attendee", 0, true, false},
        {40205, "Host", 0, true, false},          {40302, "Attendee", 0, true, false},
        {40399, "Attendee", 0, true, false},      {40599, "Attendee", 0, true, false},
        {41234, "Attendee", 0, true, false}, // unknown: reconnect
        {40300, "Attendee", 0, false, true}, // a sub-conference closes silently
        {40205, "Attendee", 0, false, true}, // and never reconnects by itself
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.code) + " " + k.role + (k.sub ? " sub-conference" : ""));
        CBoxes boxes;
        // A new host for every case: the closing cases end with the window destroyed and the
        // conference gone, so nothing could be carried over to the next one.
        CKwTestMeetingHost host;
        ASSERT_TRUE(host.IsReady());
        CKwTestMeetingKeys keys = host.MeetingKeys(50);
        KwTestSetMeetingKey(keys, "UserRole", k.role);
        CParticipant& p = host.AddParticipant(keys);
        CConfManage& m = *p.m_pManage;
        ASSERT_EQ(host.Join(p), 0);
        ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
        if (k.sub) {
            // Cleared only after the join, so the join itself runs as for a main conference and
            // just the handling of the end sees a sub-conference.
            m.m_bMainConf = 0;
        }
        ShowWindow(p.m_hFrame, SW_SHOW);
        // One dialled entry is planted so that the empty list checked on the reconnect path shows
        // that the end cleared it.
        m.m_DialledList.push_back("10.0.0.9");
        CKwTestLogProbe log;
        ASSERT_TRUE(host.Server().EndParticipation("M1", LocalNodeId(p), k.code));
        ASSERT_TRUE(host.PumpUntil([&] { return m.m_nLastError == k.code; }, "the end"));
        // Read after the pump has returned, so this is an upper bound: the end arrived at this
        // tick or somewhat earlier. The search for the retry's delay below depends on that.
        const ULONGLONG ended = GetTickCount64();
        EXPECT_EQ(m.m_bConnect, 0u);
        EXPECT_EQ(m.m_bLeftByServer, 1u);
        host.Settle();
        const std::vector<KwPlatformMessageBoxRecord> shown = boxes.Shown();
        if (k.message != 0) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].m_owner, p.m_hFrame);
            EXPECT_EQ(shown[0].m_type, static_cast<UINT>(MB_ICONHAND));
            // Without this check, a resource module that failed to load would give two empty
            // strings, and the comparison of the texts would pass.
            EXPECT_FALSE(shown[0].m_text.empty()) << "the text is in the resource module";
            EXPECT_EQ(shown[0].m_text, CConfManage::LoadResString(k.message));
            EXPECT_EQ(shown[0].m_caption, CConfManage::LoadResString(28));
        } else {
            EXPECT_TRUE(shown.empty());
        }
        if (!k.reconnect) {
            EXPECT_EQ(m.GetConference(), nullptr);
            EXPECT_EQ(m.m_bClosing, 1u);
            EXPECT_EQ(m.m_bLeaving, 1u);
            EXPECT_FALSE(IsWindow(p.m_hFrame)) << "closed";
            EXPECT_EQ(m.m_bReconnectTimerSet, 0u);
            if (k.code == 40502) {
                EXPECT_EQ(m.m_ConfCreateInfo.m_UserInfo.GetRole(), 0x10000000u) << "the host's role is gone";
            }
            // Nothing more: no retry, and a later end changes nothing.
            m.OnLeaveConference(40205, CQuenSID());
            // 31 s is longer than the longest possible delay of 29970 ms, so a retry armed by the
            // extra call would have fired by now and been counted.
            host.Advance(31000);
            EXPECT_EQ(p.TimerCount(0x5000), 0u);
            continue;
        }
        EXPECT_NE(m.GetConference(), nullptr) << "kept for the rejoin";
        EXPECT_EQ(m.m_bClosing, 0u);
        EXPECT_TRUE(IsWindow(p.m_hFrame));
        EXPECT_EQ(m.m_StatusBar.GetStatusText(), CConfManage::LoadResString(36));
        EXPECT_FALSE(m.m_StatusBar.GetStatusText().empty());
        EXPECT_TRUE(m.m_DialledList.empty());
        EXPECT_EQ(m.m_bReconnectTimerSet, 1u);
        EXPECT_EQ(m.m_bReconnectNotify, 1u);
        EXPECT_EQ(m.m_dwJoinTick, 0u);
        // The longest delay is 999 x 30 = 29970 ms, so 30 s cover the retry wherever in its second
        // the end arrived.
        host.Advance(30000);
        const ULONGLONG fired = FiredAt(p, 0x5000);
        ASSERT_NE(fired, 0u) << "the retry within 30 s";
        if (std::string(k.role) == "Host") {
            EXPECT_LE(fired - ended, 10u) << "a host comes back at once (the platform's least period)";
            EXPECT_EQ(log.CountContaining("reconnect in 0 ms"), 1u);
        } else {
            // The delay is (tick modulo 1000) x 30 ms of the tick the end arrived at, at or before `ended`.
            bool found = false;
            // Tries the ticks at which the end may have arrived. An end at tick 5000400 waits 400
            // x 30 = 12000 ms and fires at 5012400. As 31 and 1000 have no common factor, a firing
            // tick fits a single arrival tick, so at most one log line is checked. The minimum
            // keeps the unsigned subtraction from wrapping when the clock is still below 29970.
            for (ULONGLONG at = fired - std::min<ULONGLONG>(fired, 29970); at <= ended; ++at) {
                if (at + (at % 1000) * 30 == fired) {
                    found = true;
                    EXPECT_EQ(log.CountContaining("reconnect in " + std::to_string((at % 1000) * 30) + " ms"), 1u);
                }
            }
            EXPECT_TRUE(found) << "fired " << fired - ended << " ms after the end";
        }
    }
}

TEST(ConfManageReconnectTest, ALostConnectionRejoinsWithTheRejoinBitAndTwoLossesArmOneTimer)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CParticipant& p = host.AddParticipant(host.MeetingKeys(51));
    CConfManage& m = *p.m_pManage;
    ASSERT_EQ(host.Join(p), 0);
    ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    CKwTestLogProbe log;
    host.Server().CutMeeting("M1");
    ASSERT_TRUE(host.PumpUntil([&] { return m.m_nLastError == 40100; }, "the loss"));
    EXPECT_EQ(m.m_bReconnectTimerSet, 1u);
    // A second reason while the retry waits arms nothing more.
    m.m_bConnect = 1;
    // The connected flag is raised by hand before this call and dropped after it, so that the
    // second reason meets a controller that looks connected and has a retry pending.
    m.OnLeaveConference(40205, CQuenSID());
    EXPECT_EQ(log.CountContaining("CConfManage::OnLeaveConference, reconnect in"), 1u);
    // Back to the state the loss left, so that the retry starts from a lost connection and the
    // flag checked after the enrolment was set by the rejoin.
    m.m_bConnect = 0;
    host.Advance(30000);
    EXPECT_EQ(p.TimerCount(0x5000), 1u);
    ASSERT_TRUE(host.WaitEnrolled(p));
    EXPECT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    EXPECT_EQ(m.m_bConnect, 1u);
    EXPECT_EQ(m.m_bReconnectTimerSet, 0u) << "cleared by the enrol";
    const std::vector<DWORD> words = JoinWords(host.Server());
    // The first join and the retry's join, in the order the server got them. Just the second may
    // carry 0x40000000.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0] & 0x40000000u, 0u);
    EXPECT_EQ(words[1] & 0x40000000u, 0x40000000u) << "a rejoin";
}

TEST(ConfManageReconnectTest, AnEjectedParticipantIsToldOnceAndItsWindowCloses)
{
    CBoxes boxes;
    // Recording has to be on before the ejection, since the end page is checked through the
    // recorded shell calls; it is switched off again at the end of the test.
    KwPlatformShellRecord(true);
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestMeetingKeys chairKeys = host.MeetingKeys(52);
    KwTestSetMeetingKey(chairKeys, "UserRole", "Host");
    CParticipant& chair = host.AddParticipant(chairKeys);
    CKwTestMeetingKeys annKeys = host.MeetingKeys(53);
    // Only this participant gets a survey address, so the single shell call expected later can be
    // told to be its end page.
    KwTestSetMeetingKey(annKeys, "ConferenceSurveyUrl", "https://survey.example/s");
    CParticipant& ann = host.AddParticipant(annKeys);
    for (CParticipant* who : {&chair, &ann}) {
        ASSERT_EQ(host.Join(*who), 0);
    }
    // Both rosters have to be complete before the ejection; otherwise the chair's count of 1 at
    // the end would not show that a row was removed.
    ASSERT_TRUE(host.PumpUntil(
        [&] {
            return chair.m_pManage->m_ConfVLManage.GetCount() == 2 && ann.m_pManage->m_ConfVLManage.GetCount() == 2;
        },
        "two rosters"));
    ShowWindow(ann.m_hFrame, SW_SHOW);
    CConfManage& a = *ann.m_pManage;
    // The ejection takes the whole way from the chair through the server to the other client,
    // unlike the next test, which calls the handler directly.
    ASSERT_EQ(chair.m_pManage->GetConference()->EjectUser(a.m_ConfCreateInfo.m_UserInfo.GetUserId()), 0);
    ASSERT_TRUE(host.PumpUntil([&] { return a.m_nLastError == 40500; }, "the ejection"));
    const ULONGLONG ejected = GetTickCount64();
    host.Settle();
    EXPECT_EQ(a.m_bEjected, 1u);
    EXPECT_EQ(a.m_bConnect, 0u);
    EXPECT_EQ(a.m_bLeftByServer, 1u);
    EXPECT_EQ(a.m_bClosing, 1u);
    // At this point the window is merely hidden. It is destroyed later, by the leave's answer or
    // by the close timer.
    EXPECT_FALSE(IsWindowVisible(ann.m_hFrame));
    const std::vector<KwPlatformMessageBoxRecord> shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_text, CConfManage::LoadResString(63));
    EXPECT_EQ(shown[0].m_caption, CConfManage::LoadResString(62));
    EXPECT_EQ(shown[0].m_type, static_cast<UINT>(MB_ICONEXCLAMATION));
    const std::vector<CKwShellCall> calls = KwPlatformShellCalls();
    ASSERT_EQ(calls.size(), 1u) << "the end page";
    EXPECT_EQ(calls[0].m_File, "https://survey.example/s");
    // The leave's answer closes the window, at the latest the close timer 5 s on; the answer does not tell again.
    host.Advance(6000);
    EXPECT_FALSE(IsWindow(ann.m_hFrame));
    // Either order is accepted: 0 when the leave's answer closed the window first, or exactly 5000
    // ms after the ejection, for example tick 205000 for an ejection at 200000.
    const ULONGLONG closeTimer = FiredAt(ann, 0x3000);
    EXPECT_TRUE(closeTimer == 0 || closeTimer == ejected + 5000) << closeTimer - ejected;
    EXPECT_EQ(a.GetConference(), nullptr);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "told once";
    // The others stay in the meeting without the ejected one.
    CConfManage& c = *chair.m_pManage;
    EXPECT_EQ(c.m_bConnect, 1u);
    EXPECT_EQ(c.m_ConfVLManage.GetCount(), 1);
    EXPECT_EQ(c.m_bClosing, 0u);
    KwPlatformShellRecord(false);
}

TEST(ConfManageReconnectTest, AnEjectionOfAnotherLeavesTheLocalParticipationAlone)
{
    CBoxes boxes;
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CParticipant& p = host.AddParticipant(host.MeetingKeys(54));
    CConfManage& m = *p.m_pManage;
    ASSERT_EQ(host.Join(p), 0);
    ShowWindow(p.m_hFrame, SW_SHOW);
    // The reason is the one of a real ejection and just the id differs, so the test fails if the
    // handler acts on the code without comparing the id with the local user's.
    CQuenSID other(LocalNodeId(p) + 1000);
    m.OnLeaveConference(40500, other);
    host.Settle();
    EXPECT_EQ(m.m_bConnect, 1u);
    EXPECT_EQ(m.m_bEjected, 0u);
    EXPECT_EQ(m.m_bClosing, 0u);
    EXPECT_TRUE(IsWindowVisible(p.m_hFrame));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_NE(m.GetConference(), nullptr);
}

TEST(ConfManageReconnectTest, TheLeaveAnswerOfARecreationKeepsTheWindow)
{
    for (const bool recreating : {false, true}) {
        SCOPED_TRACE(recreating ? "recreating" : "leaving");
        CKwTestMeetingHost host;
        ASSERT_TRUE(host.IsReady());
        CParticipant& p = host.AddParticipant(host.MeetingKeys(55));
        CConfManage& m = *p.m_pManage;
        ASSERT_EQ(host.Join(p), 0);
        ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
        if (recreating) {
            // The answer to CreateConference's leave arrives after it has returned.
            EXPECT_EQ(m.CreateConference(), 10001);
        } else {
            m.LeaveConference();
        }
        // The host is new in each pass, so the count starts at 0 and this one leave request comes
        // from the call just made.
        ASSERT_TRUE(host.PumpUntil([&] { return host.Server().CountOf(QUEN_PDU_LEAVE_CONF_RQST) == 1; }, "the leave"));
        // 2 s are enough for the answer but less than the 5 s of the close timer, so a window that
        // is gone now was closed by the answer.
        host.Advance(2000);
        EXPECT_EQ(IsWindow(p.m_hFrame) != FALSE, recreating);
        EXPECT_EQ(m.GetConference() != nullptr, recreating);
        if (recreating) {
            // The first call returned 10001 because it had to leave first. With that leave
            // answered, the same call on the kept controller succeeds and enrols again.
            ASSERT_EQ(m.CreateConference(), 0);
            ASSERT_TRUE(host.WaitEnrolled(p));
            EXPECT_TRUE(IsWindow(p.m_hFrame));
        }
    }
}

TEST(ConfManageReconnectTest, FlushDropsOnlyTheClosingWindowsQueuedMessages)
{
    WNDCLASSA kind{};
    kind.lpfnWndProc = DefWindowProcA;
    kind.lpszClassName = "KwFlushTestWindow";
    RegisterClassA(&kind);
    HWND closing = CreateWindowExA(0, kind.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, kind.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(closing, nullptr);
    ASSERT_NE(other, nullptr);
    MSG m{};
    // Empties the thread's queue first, so that messages left by earlier tests or by creating the
    // windows do not show up in the final comparison.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostMessageA(closing, WM_USER + 1, 0, 0);
    PostMessageA(other, WM_USER + 2, 0, 0);
    // A thread message has no window handle, so a flush that took messages without regard to their
    // window would lose it.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 0, 0); // a framework event
    PostMessageA(closing, WM_USER + 4, 0, 0);
    PostMessageA(other, WM_QUIT, 7, 0);
    PostMessageA(closing, WM_USER + 5, 0, 0);
    EXPECT_EQ(PostCloseAndFlush(closing), 1);
    PostMessageA(closing, WM_USER + 6, 0, 0); // after the close: stays
    std::vector<std::pair<HWND, UINT>> left;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        left.emplace_back(m.hwnd, m.message);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 7u);
        }
    }
    // The three messages posted to the closing window before the flush are gone and the rest keep
    // their order. The quit was posted before WM_USER + 6 but comes out after it, without a window
    // and with its 7 intact, as a quit from PostQuitMessage does.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {other, WM_USER + 2}, {nullptr, WM_USER + 3}, {closing, WM_USER + 6}, {nullptr, WM_QUIT}};
    EXPECT_EQ(left, expected);
    DestroyWindow(closing);
    DestroyWindow(other);
}
