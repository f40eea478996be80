// Two participants of one meeting, each in the client core's own main frame, in this one process.
#include <gtest/gtest.h>

#include "KwTestMeetingHost.h"
#include "KwUserWindows.h"
#include "MainFrame.h"

// Both frames are opened before any pumping, so the two joins run side by side against one server.
// Each frame is checked twice, hidden before the pump and visible and maximized after it, so a
// frame shown too early fails just as one that stays hidden does.
TEST(ConfManageFrameTest, TwoFramesJoinTheMeetingAndShowTheirWindows)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestMeetingKeys hostKeys = host.MeetingKeys(80);
    KwTestSetMeetingKey(hostKeys, "UserRole", "Host");
    CKwTestMeetingHost::CParticipant& first = host.OpenInFrame(hostKeys, RECT{0, 0, 1024, 768});
    CKwTestMeetingHost::CParticipant& second = host.OpenInFrame(host.MeetingKeys(81), RECT{0, 0, 1024, 768});
    for (CKwTestMeetingHost::CParticipant* p : {&first, &second}) {
        ASSERT_NE(p->m_hFrame, nullptr);
        EXPECT_EQ(p->m_pManage->m_hMainWnd, p->m_hFrame);
        EXPECT_FALSE(IsWindowVisible(p->m_hFrame)) << "hidden until the meeting is entered";
    }
    ASSERT_TRUE(host.PumpUntil(
        [&] {
            return first.m_pManage->m_nConfState == KW_CONF_STATE_SESSIONS_REQUESTED &&
                   second.m_pManage->m_nConfState == KW_CONF_STATE_SESSIONS_REQUESTED;
        },
        "both joins"));
    // Reaching the state is not enough for the checks below: a frame is shown on the state report,
    // and Settle lets that report arrive first.
    host.Settle();
    EXPECT_EQ(host.Server().RosterSize("M1"), 2u);
    for (CKwTestMeetingHost::CParticipant* p : {&first, &second}) {
        EXPECT_TRUE(IsWindowVisible(p->m_hFrame)) << "shown on the state report";
        EXPECT_TRUE(IsZoomed(p->m_hFrame));
        EXPECT_TRUE(IsWindowEnabled(p->m_pManage->m_hClientWnd));
    }
    EXPECT_FALSE(host.SavePicture(first, "meeting-host-frame").empty());
    EXPECT_FALSE(host.SavePicture(second, "meeting-attendee-frame").empty());
}
