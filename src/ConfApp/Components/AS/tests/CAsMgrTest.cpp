// The sharing manager of two and three participants on the session double: who may open and close the viewers,
// who may grant a start, what a late joiner is told, the sub-conference states, and what is dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "AsTestPeers.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestPump.h"

namespace {

constexpr DWORD kPresenter = 0x01000100;
constexpr DWORD kViewer = 0x01000200;
constexpr DWORD kThird = 0x01000300;
constexpr DWORD kAudience = 0x01000400;
constexpr DWORD kServer = CKwTestSessionBus::kServerID;
constexpr DWORD kAll = CKwTestSessionBus::kChannelAll;

class CAsMgrTest : public ::testing::Test
{
protected:
    std::unique_ptr<CAsTestPeer> Peer(DWORD aId)
    {
        auto peer = std::make_unique<CAsTestPeer>(m_Bus, aId, m_Roles);
        m_Bus.Pump();
        return peer;
    }
    // The presenter sharing the desktop with its viewers told; its capture paused, so nothing more is sent.
    void Share(CAsTestPeer& aPeer)
    {
        aPeer.Receive(kServer, AsTestUnit(AS_UNIT_SHARE, AS_SHARE_GRANTED));
        ASSERT_EQ(AS_MODE_SHARE, aPeer.m_Mgr.GetWorkMode());
        aPeer.m_Mgr.PauseShare();
        ASSERT_TRUE(aPeer.m_Mgr.IsSharingOn());
    }

    CKwTestSessionBus m_Bus;
    std::map<DWORD, DWORD> m_Roles = {{kPresenter, AS_ROLE_PRESENTER},
                                      {kViewer, 0x10000000u},
                                      {kThird, AS_ROLE_PRESENTER},
                                      {kAudience, AS_ROLE_AUDIENCE}};
};

TEST_F(CAsMgrTest, EnrolmentAndChannelsGiveTheDestinations)
{
    auto viewer = Peer(kViewer);
    EXPECT_EQ(1, viewer->m_Mgr.IsEnrolled());
    EXPECT_EQ(kViewer, viewer->m_Mgr.GetOwnSid().GetBuffer());
    EXPECT_EQ(kServer, viewer->m_Mgr.GetServerSid().GetBuffer());
    EXPECT_EQ(kAll, viewer->m_Mgr.GetDefaultChannelSid().GetBuffer());

    // Another type-30 channel leaves the default one; a type-13 channel is the sharing channel.
    CQuenChannel other(CQuenSID(0x01600009), CQuenSID(kServer), 30, CKwString("def_channel_other"), 0);
    CQuenChannel sharing(CQuenSID(0x01600013), CQuenSID(kServer), 13, CKwString("as"), 0);
    CUpdateChannel updates[] = {CUpdateChannel(other, UPDATE_TYPE_ADD), CUpdateChannel(sharing, UPDATE_TYPE_ADD)};
    viewer->m_Mgr.OnChannelUpdate(2, updates);
    EXPECT_EQ(kAll, viewer->m_Mgr.GetDefaultChannelSid().GetBuffer());
    EXPECT_EQ(0x01600013u, viewer->m_Mgr.GetShareChannelSid().GetBuffer());
}

TEST_F(CAsMgrTest, OnlyAPresenterOpensTheViewersAndOnlyTheSharerClosesThem)
{
    auto viewer = Peer(kViewer);
    struct Step
    {
        const char* m_what;
        DWORD m_from;
        BYTE m_state;
        int m_mode; // afterwards
        size_t m_joins; // 109 join units sent so far
    };
    const Step steps[] = {
        {"an open order from a participant without the presenter's role", kAudience, AS_NOTIFY_OPEN, AS_MODE_NONE, 0},
        {"an open order from a presenter", kPresenter, AS_NOTIFY_OPEN, AS_MODE_BROWSE, 1},
        {"a second open order while viewing", kPresenter, AS_NOTIFY_OPEN, AS_MODE_BROWSE, 1},
        {"a close order from another presenter", kThird, AS_NOTIFY_CLOSE, AS_MODE_BROWSE, 1},
        {"a close order from the sharer", kPresenter, AS_NOTIFY_CLOSE, AS_MODE_NONE, 1},
        {"a close order once nobody shares", kPresenter, AS_NOTIFY_CLOSE, AS_MODE_NONE, 1},
    };
    for (const Step& step : steps) {
        viewer->Receive(step.m_from, AsTestUnit(AS_UNIT_NOTIFY, step.m_state));
        EXPECT_EQ(step.m_mode, viewer->m_Mgr.GetWorkMode()) << step.m_what;
        const auto joins = viewer->Sent(AS_UNIT_CHANNEL);
        EXPECT_EQ(step.m_joins,
                  static_cast<size_t>(std::count_if(joins.begin(), joins.end(),
                                                    [](const auto& aSent) { return aSent.second.m_State == 1; })))
            << step.m_what;
    }
    // Joining and leaving the sharing channel go to the server with the own SID.
    const auto channel = viewer->Sent(AS_UNIT_CHANNEL);
    ASSERT_EQ(2u, channel.size());
    EXPECT_EQ(kServer, channel[0].first);
    EXPECT_EQ(kViewer, channel[0].second.m_Sid.GetBuffer());
    EXPECT_EQ(0, channel[1].second.m_State);
}

TEST_F(CAsMgrTest, OnlyTheServerGrantsOrRefusesAStart)
{
    auto presenter = Peer(kPresenter);
    presenter->m_Mgr.LaunchAppShare(0);
    const auto asked = presenter->Sent(AS_UNIT_SHARE);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(kAll, asked[0].first);
    EXPECT_EQ(AS_SHARE_START, asked[0].second.m_State);
    EXPECT_EQ(kPresenter, asked[0].second.m_Id);
    EXPECT_EQ(DATA_PRIORITY_LOW, presenter->m_Member.SentData().back().m_priority);
    EXPECT_EQ(2u, presenter->m_Member.SentData().back().m_flag);

    presenter->Receive(kViewer, AsTestUnit(AS_UNIT_SHARE, AS_SHARE_GRANTED));
    EXPECT_EQ(AS_MODE_NONE, presenter->m_Mgr.GetWorkMode()) << "a participant's grant is no grant";
    presenter->Receive(kServer, AsTestUnit(AS_UNIT_SHARE, AS_SHARE_GRANTED));
    EXPECT_EQ(AS_MODE_SHARE, presenter->m_Mgr.GetWorkMode());
    EXPECT_FALSE(presenter->m_Container.m_Shows.empty());
    EXPECT_EQ(0, presenter->m_Container.m_Shows.back()) << "the conference window hides while sharing";

    presenter->m_Mgr.PauseShare();
    ASSERT_TRUE(presenter->m_Mgr.IsSharingOn());
    CKwTestLogProbe probe;
    presenter->m_Mgr.LaunchAppShare(0);
    EXPECT_EQ(1u, probe.CountContaining("AS.Aleady Running."));
    EXPECT_EQ(1u, presenter->Sent(AS_UNIT_SHARE).size()) << "no second request";

    presenter->m_Mgr.StopAppShare();
    EXPECT_EQ(AS_MODE_NONE, presenter->m_Mgr.GetWorkMode());
    const auto share = presenter->Sent(AS_UNIT_SHARE);
    ASSERT_EQ(2u, share.size());
    EXPECT_EQ(AS_SHARE_STOP, share[1].second.m_State);
    const auto notify = presenter->Sent(AS_UNIT_NOTIFY);
    ASSERT_EQ(2u, notify.size());
    EXPECT_EQ(AS_NOTIFY_OPEN, notify[0].second.m_State);
    EXPECT_EQ(AS_NOTIFY_CLOSE, notify[1].second.m_State);
    EXPECT_EQ(kAll, notify[1].first);
}

TEST_F(CAsMgrTest, AnOpenOrderWhileSharingEndsTheOwnShareFirst)
{
    auto presenter = Peer(kPresenter);
    ASSERT_NO_FATAL_FAILURE(Share(*presenter));
    presenter->Receive(kThird, AsTestUnit(AS_UNIT_NOTIFY, AS_NOTIFY_OPEN));
    EXPECT_EQ(AS_MODE_BROWSE, presenter->m_Mgr.GetWorkMode());
    const auto share = presenter->Sent(AS_UNIT_SHARE);
    ASSERT_FALSE(share.empty());
    EXPECT_EQ(AS_SHARE_STOP, share.back().second.m_State) << "the server hears the share ended";
    const auto notify = presenter->Sent(AS_UNIT_NOTIFY);
    ASSERT_EQ(2u, notify.size());
    EXPECT_EQ(AS_NOTIFY_CLOSE, notify[1].second.m_State) << "the own viewers close";
}

TEST_F(CAsMgrTest, LateJoinersAreToldToOpenTheirViewerButNeverTheAudience)
{
    auto presenter = Peer(kPresenter);
    ASSERT_NO_FATAL_FAILURE(Share(*presenter));
    presenter->m_Mgr.Grant(0);
    ASSERT_EQ(1, presenter->m_Mgr.IsCommentGranted());
    const size_t before = presenter->m_Member.SentData().size();

    presenter->Roster(kPresenter, UPDATE_TYPE_ADD);
    presenter->Roster(kAudience, UPDATE_TYPE_ADD);
    presenter->Roster(kViewer, UPDATE_TYPE_ADD);
    presenter->Roster(kViewer, UPDATE_TYPE_ADD);
    EXPECT_EQ(1u, presenter->m_Mgr.GetUsers().size()) << "neither the own user nor the audience, and one entry";

    std::vector<std::pair<DWORD, CAsUnit>> told;
    const auto sentData = presenter->m_Member.SentData();
    for (size_t i = before; i < sentData.size(); ++i) {
        const auto& sent = sentData[i];
        CAsUnit unit;
        ASSERT_EQ(0, AsReadUnit(sent.m_bytes.data(), static_cast<DWORD>(sent.m_bytes.size()), unit));
        told.emplace_back(sent.m_dst, unit);
    }
    // Each join of the viewer (the second is dropped from the roster but still told) gets 108 open and the
    // comment right.
    ASSERT_EQ(4u, told.size());
    for (const auto& unit : told)
        EXPECT_EQ(kViewer, unit.first);
    EXPECT_EQ(AS_UNIT_NOTIFY, told[0].second.m_Type);
    EXPECT_EQ(AS_NOTIFY_OPEN, told[0].second.m_State);
    EXPECT_EQ(AS_UNIT_CONTROL, told[1].second.m_Type);
    EXPECT_EQ(11, told[1].second.m_Subtype);

    presenter->Roster(kViewer, UPDATE_TYPE_REMOVE);
    EXPECT_TRUE(presenter->m_Mgr.GetUsers().empty());
}

TEST_F(CAsMgrTest, TheSharersLeavingClosesTheViewer)
{
    auto viewer = Peer(kViewer);
    viewer->Roster(kPresenter, UPDATE_TYPE_ADD);
    viewer->Receive(kPresenter, AsTestUnit(AS_UNIT_NOTIFY, AS_NOTIFY_OPEN));
    ASSERT_EQ(AS_MODE_BROWSE, viewer->m_Mgr.GetWorkMode());
    viewer->Roster(kPresenter, UPDATE_TYPE_REMOVE);
    EXPECT_EQ(AS_MODE_NONE, viewer->m_Mgr.GetWorkMode());
    EXPECT_EQ(0u, viewer->m_Mgr.GetPartnerSid().GetBuffer());
}

TEST_F(CAsMgrTest, AnOpenOrderInTheSubConferenceWaitsForItsEnd)
{
    auto viewer = Peer(kViewer);
    viewer->m_Mgr.ChangeSubState(2);
    viewer->Receive(kPresenter, AsTestUnit(AS_UNIT_NOTIFY, AS_NOTIFY_OPEN));
    EXPECT_EQ(AS_MODE_NONE, viewer->m_Mgr.GetWorkMode());
    EXPECT_TRUE(viewer->m_Mgr.IsBrowseDeferred());
    EXPECT_TRUE(viewer->Sent(AS_UNIT_CHANNEL).empty());
    viewer->m_Mgr.ChangeSubState(3);
    EXPECT_EQ(AS_MODE_BROWSE, viewer->m_Mgr.GetWorkMode());
    EXPECT_FALSE(viewer->m_Mgr.IsBrowseDeferred());
    EXPECT_EQ(1u, viewer->Sent(AS_UNIT_CHANNEL).size());

    // Called away while viewing: suspended, the channel left, the conference window shown.
    viewer->m_Mgr.ChangeSubState(1);
    EXPECT_TRUE(viewer->m_Mgr.IsSuspended());
    EXPECT_EQ(2u, viewer->Sent(AS_UNIT_CHANNEL).size());
    EXPECT_EQ(1, viewer->m_Container.m_Shows.back());
    // Back: the viewer shows again and joins the channel 100 ms later.
    CKwTestClockHeld clock;
    viewer->m_Mgr.Resume();
    EXPECT_FALSE(viewer->m_Mgr.IsSuspended());
    EXPECT_TRUE(::IsWindowVisible(viewer->m_Mgr.Browser()->m_hWnd));
    EXPECT_EQ(2u, viewer->Sent(AS_UNIT_CHANNEL).size());
    KwPlatformClockAdvance(100);
    KwTestPumpUntil([&] { return viewer->Sent(AS_UNIT_CHANNEL).size() == 3u; }, "the join after a resume");
}

TEST_F(CAsMgrTest, OwnUnknownAndShortUnitsAreDropped)
{
    auto viewer = Peer(kViewer);
    CKwTestLogProbe probe;
    viewer->Receive(kViewer, AsTestUnit(AS_UNIT_NOTIFY, AS_NOTIFY_OPEN));
    EXPECT_EQ(1u, probe.CountContaining("CAsMgrData::ProcReceiveData >> Ignore date from self"));
    const char shortUnit[] = {108, 0, 0};
    viewer->m_Mgr.ProcReceiveData(CQuenSID(kPresenter), 0, 3, shortUnit);
    const char unknown[] = {99, 0, 0, 0};
    viewer->m_Mgr.ProcReceiveData(CQuenSID(kPresenter), 0, 4, unknown);
    EXPECT_EQ(2u, probe.CountContaining("AS/CAsMgrData::OnReceiveData() Unkown Data Type"));
    const char truncated[] = {108, 0, 0, 0};
    viewer->m_Mgr.ProcReceiveData(CQuenSID(kPresenter), 0, 4, truncated);
    EXPECT_EQ(AS_MODE_NONE, viewer->m_Mgr.GetWorkMode());
    EXPECT_TRUE(viewer->m_Member.SentData().empty());
}

TEST_F(CAsMgrTest, TwoViewersFollowOnePresenterOverTheBus)
{
    auto presenter = Peer(kPresenter);
    auto viewer = Peer(kViewer);
    auto third = Peer(kThird);
    ASSERT_NO_FATAL_FAILURE(Share(*presenter));
    m_Bus.Pump();
    EXPECT_EQ(AS_MODE_BROWSE, viewer->m_Mgr.GetWorkMode());
    EXPECT_EQ(AS_MODE_BROWSE, third->m_Mgr.GetWorkMode());
    presenter->m_Mgr.StopAppShare();
    m_Bus.Pump();
    EXPECT_EQ(AS_MODE_NONE, viewer->m_Mgr.GetWorkMode());
    EXPECT_EQ(AS_MODE_NONE, third->m_Mgr.GetWorkMode());
    EXPECT_EQ(AS_MODE_NONE, presenter->m_Mgr.GetWorkMode());
}

} // namespace
