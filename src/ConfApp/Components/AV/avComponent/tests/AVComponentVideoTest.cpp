// The video component over the recording engine: its start-up, the channel records and cameras of the session,
// viewing with its limits and the host's rules, subscriptions to local cameras, and the units it receives.
#include <arpa/inet.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "AVVideoKit.h"
#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwMeetCtlResources.h"
#include "KwTestClockHeld.h"
#include "KwUserMessageBox.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "MeetCtlTestKit.h"
#include "QuenAVCPdu.h"
#include "ZrPixmapAccess.h"
#include "avComponentVideo.h"

// Declared by hand and used by the settings dialog's test, which passes the instance to
// KwMeetCtlSetResourceModule before PopUpSetWindow makes the dialog and looks up its controls.
HINSTANCE KwAVResourceInstance();

namespace {

using KwControlsTestKit::ClickAt;
using KwControlsTestKit::Pump;

// Kinds 3 and 4 run in both directions. The component sends them to the session when it opens or
// closes another participant's video, and the tests feed them in to play a remote viewer who
// starts or stops watching the local camera. In ChannelUpdates they appear as the leading "3" and
// "4".
constexpr CUpdateType kSubscribe = static_cast<CUpdateType>(3);
constexpr CUpdateType kUnsubscribe = static_cast<CUpdateType>(4);
// Viewers are made by adding multiples of 0x100, which changes the part of the id above its low
// byte. The first is 0x01200800 and the second 0x01200900, so each counts as a node of its own.
// Adding 1 instead would give another id on the same node.
constexpr DWORD kViewerBase = 0x01200700;

// Gives the component a hidden popup of 640 by 480 to live on. The tests find windows by handle
// and send them messages directly, so the parent need not be visible. The caller owns the window
// and destroys it in TearDown.
HWND MakeParent()
{
    static const char* kClass = "AVVideoTestParent";
    // A static initialiser runs once per process, while MakeParent runs for every test.
    // Registering the same class name a second time would fail, so the registration must stay
    // inside this initialiser.
    static bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kClass;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

// A channel record as the server hands it out.
CQuenChannel VideoRecord(DWORD aChannel, DWORD aOwner, const std::string& aData = std::string("\x01", 1),
                         DWORD aFlags = 0, BYTE aType = KW_VIDEO_CHANNEL_TYPE)
{
    // The first byte of the data is the encode slot plus one, and the rest is the camera's name in
    // UTF-16. The default "\x01" therefore describes slot 0 without a name, and "\x02" followed by
    // a name describes slot 1.
    return CQuenChannel(CQuenSID(aChannel), CQuenSID(aOwner), aType, CKwString(aData), aFlags);
}

// Holds a component together with the recording session and container it reports to. The usual
// course is Enrolled, then Update or Receive to play the session, then a look at what the
// recorders hold. The component gets plain pointers to the session and container, so both must
// outlive it.
class AVVideoComponent : public AVVideoTest
{
public:
    void SetUp() override
    {
        AVVideoTest::SetUp();
        m_session.m_references = 1;
        m_parent = MakeParent();
        // The time of the last camera start belongs to the class and not to one component, so a
        // value left by an earlier test would reach the next. Setting it to the present puts each
        // test at the start of the restart pause.
        CVideoComponent::SetLastCameraStart(timeGetTime());
    }
    void TearDown() override
    {
        // The component goes first, while the parent window, the session and the container it was
        // given still exist. Destroying the window before it would pull the panel's windows away
        // under a living component.
        m_component.reset();
        if (m_parent != nullptr) {
            DestroyWindow(m_parent);
        }
        AVVideoTest::TearDown();
    }
    // The order matters: the engine gets its device list before the component is made, and the
    // role and meeting type are set before Initialize, which decides by the meeting type whether a
    // panel and a channel are made. A second call replaces the component, so a reference from an
    // earlier call must not be used afterwards.
    CVideoComponent& Make(std::vector<std::string> aDevices, DWORD aRole = 0, DWORD aMeetingType = 0)
    {
        Engine().Reset(std::move(aDevices));
        // The new component is built before the assignment destroys the old one, so for a moment
        // both exist on the same parent window. This happens in tests that loop over roles or
        // rows.
        m_component = std::make_unique<CVideoComponent>(m_parent);
        CQuenRosterInfo me = AVRoster(kAVLocalUser, aRole);
        m_component->SetUserInfo(&me);
        m_component->SetMeetingType(aMeetingType);
        // A helper that returns a value cannot use the ASSERT macros, because they leave the
        // function with a plain return. A failure here is recorded and the test goes on.
        EXPECT_EQ(m_component->Initialize(&m_container, KW_COMPONENT_TYPE_VIDEO), 0);
        return *m_component;
    }
    // Made, attached and enrolled; the host is kAVHostUser unless the local user is.
    CVideoComponent& Enrolled(std::vector<std::string> aDevices, DWORD aRole = 0)
    {
        // The session's and the container's records are not cleared here, so a second enrolment in
        // one test adds to what the first one left. Tests that count updates call ClearRecords
        // after this.
        CVideoComponent& component = Make(std::move(aDevices), aRole);
        EXPECT_EQ(component.Attach(&m_session), 0);
        // Result 0 accepts the enrolment. This call makes the component announce its cameras,
        // start its statistics timer and, as host, withdraw the view resources, so a test that
        // wants a refused enrolment has to use Make and confirm it itself.
        component.OnEnrollConfirm(0, CQuenSID(kAVLocalUser), CQuenSID(0x01000000), CQuenSID(0x01000001));
        CUpdateSessRoster roster[] = {AVSessRoster(kAVLocalUser, UPDATE_TYPE_ADD),
                                      AVSessRoster(kAVHostUser, UPDATE_TYPE_ADD),
                                      AVSessRoster(kAVOtherUser, UPDATE_TYPE_ADD)};
        component.OnRosterUpdateIndication(3, roster);
        // Exactly one user is named host, with 0 as the former role. The roster has been delivered
        // before, so the user named here is one the component has already heard of. With ROLE_HOST
        // in aRole it is the local user, otherwise kAVHostUser.
        component.SetUserRole((aRole & ROLE_HOST) != 0 ? kAVLocalUser : kAVHostUser, 0, ROLE_HOST);
        return component;
    }
    // Plays one channel update from the session. aCause ends up in m_Id, which for a subscription
    // is the viewer; for additions, changes and removals the default 0 is enough. The record is
    // passed by address and lives only until the call returns.
    void Update(const CQuenChannel& aChannel, CUpdateType aKind, DWORD aCause = 0)
    {
        CUpdateChannel update(aChannel, aKind);
        update.m_Id = CQuenSID(aCause);
        m_component->OnChannelUpdate(1, &update);
    }
    // Delivers one unit as if aSource had sent it to the local user. The first byte of aBytes is
    // the unit's type, for instance 0x0e for video data. The length travels separately, so zero
    // bytes inside the unit are kept.
    void Receive(DWORD aSource, const std::string& aBytes)
    {
        m_component->OnReceiveData(CQuenSID(aSource), CQuenSID(kAVLocalUser), DATA_PRIORITY_HIGH, 1,
                                   static_cast<DWORD>(aBytes.size()), aBytes.data());
    }
    // Forgets what the session was asked and sent, and nothing else. The container's commands and
    // cameras and the engine's calls stay, so a test that counts those must clear them separately.
    void ClearRecords()
    {
        m_session.m_channels.clear();
        m_session.m_resources.clear();
        m_session.ClearSent();
    }
    // The channel updates the component asked the session for, as "kind id".
    std::vector<std::string> ChannelUpdates()
    {
        std::vector<std::string> out;
        for (const CUpdateChannel& update : m_session.m_channels) {
            // The leading number is the update kind as the enumeration has it. The expectations
            // below use 0 for an addition, 1 for a removal, 2 for a change, 3 for a subscription
            // and 4 for its end. The order of the list is the order of the requests.
            out.push_back(std::to_string(static_cast<int>(update.m_UpdateType)) + " " +
                          std::to_string(update.m_Channel.GetChannelId().GetBuffer()));
        }
        return out;
    }

    // The resource updates the component asked the session for, as "kind type=value".
    std::vector<std::string> ResourceUpdates()
    {
        std::vector<std::string> out;
        for (const CUpdateResource& update : m_session.m_resources) {
            // The types that occur in the expectations are 22 for the gateway's channel, 23 for
            // the loop's count, 24 for the synchronised view and 25 for the layout. "2 24=40" is
            // thus a change of the synchronised view to the value 40.
            out.push_back(std::to_string(static_cast<int>(update.m_UpdateType)) + " " +
                          std::to_string(static_cast<int>(update.m_Resource.GetType())) + "=" +
                          std::to_string(update.m_Resource.GetValue()));
        }
        return out;
    }

    HWND m_parent = nullptr;
    CKwTestSessionClient m_session;
    CKwTestAVContainer m_container;
    // Declared last, so it is destroyed before the session and the container it points to, even if
    // TearDown has not reset it.
    std::unique_ptr<CVideoComponent> m_component;
};

// A normal meeting gets its panel and video channel in Initialize. An embedded one gets neither:
// its windows are handed in by SetVideoWnd, and the channel is made later, when CheckDevice first
// needs one.
TEST_F(AVVideoComponent, InitializeMakesThePanelAndTheChannelUnlessEmbedded)
{
    CVideoComponent& normal = Make({"Cam A"});
    ASSERT_NE(normal.GetPanel(), nullptr);
    EXPECT_NE(normal.GetPanel()->GetHwnd(), nullptr);
    EXPECT_NE(normal.GetVideoChannel(), nullptr);
    EXPECT_EQ(Read("UsingSignleCamera"), 1);
    EXPECT_EQ(Read("MultiCameraEnable"), 0);

    // Written before Make, because Initialize turns this value into the MultiCameraEnable setting
    // that is read back below. Without it the same setting came out as 0 for the first component.
    Write("IntergrateValue", "32");
    CVideoComponent& embedded = Make({"Cam A"}, 0, KW_VIDEO_MEETING_EMBEDDED);
    EXPECT_EQ(embedded.GetPanel(), nullptr);
    EXPECT_EQ(embedded.GetVideoChannel(), nullptr);
    EXPECT_EQ(Read("cloudEnable"), 0);
    EXPECT_EQ(Read("MultiCameraEnable"), 1) << "several cameras allowed by IntergrateValue";

    YPPlayWnd windows[3] = {{m_parent, kAVHostUser}, {m_parent, kAVOtherUser}, {m_parent, kAVLocalUser}};
    // The parameter is typed as a list of window handles, but what it points to are YPPlayWnd
    // records, each a window with its user. The count is one of records, so 3 here means three
    // pairs.
    embedded.SetVideoWnd(reinterpret_cast<HWND*>(windows), 3);
    EXPECT_EQ(embedded.YPWnds().size(), 3u);
    embedded.SetVideoWnd(reinterpret_cast<HWND*>(windows), 0);
    EXPECT_EQ(embedded.YPWnds().size(), 3u) << "a count of 0 keeps the windows";
    // Starts at a value that one camera cannot produce, so the check below shows that the call
    // really wrote the device count.
    DWORD devices = 9;
    EXPECT_EQ(embedded.CheckDevice(0, &devices), 1) << "the first device check makes the channel";
    EXPECT_EQ(devices, 1u);
}

TEST_F(AVVideoComponent, JoiningAnnouncesEachLocalCameraAndStartsTheStatistics)
{
    // Two things are needed before a second camera is announced: IntergrateValue has to allow
    // several cameras, and UsingSignleCamera has to be 0. Each camera must also be enabled under
    // its own name. All of it is written before Enrolled, since the component reads it while
    // starting.
    Write("IntergrateValue", "32");
    Write("UsingSignleCamera", "0");
    WriteIn("Cam A", "cameraEnable", "1");
    WriteIn("Cam B", "cameraEnable", "1");
    CVideoComponent& component = Enrolled({"Cam A", "Cam B"});
    ASSERT_EQ(m_container.m_joined.size(), 1u);
    EXPECT_EQ(m_container.m_joined[0].m_state, 2u);
    EXPECT_TRUE(component.IsStatTimerScheduled());

    const std::vector<CUpdateChannel> adds = m_session.m_channels;
    ASSERT_EQ(adds.size(), 2u);
    for (size_t p = 0; p < adds.size(); ++p) {
        const CQuenChannel& channel = adds[p].m_Channel;
        EXPECT_EQ(adds[p].m_UpdateType, UPDATE_TYPE_ADD);
        EXPECT_EQ(channel.GetOwnerId().GetBuffer(), kAVLocalUser);
        // The component asks for a channel with id 0 and the server chooses the real id. Until the
        // server's record comes back through OnChannelUpdate, the camera has no channel that could
        // be viewed.
        EXPECT_EQ(channel.GetChannelId().GetBuffer(), 0u);
        EXPECT_EQ(channel.GetChannelType(), KW_VIDEO_CHANNEL_TYPE);
        // The data has the same layout that the readers of the camera's name and slot expect. For
        // the second camera, p is 1, which gives the byte 2 followed by "_2" in UTF-16.
        EXPECT_EQ(channel.GetName(), std::string(1, static_cast<char>(p + 1)) + AVUtf16("_" + std::to_string(p + 1)));
    }
    EXPECT_TRUE(m_session.m_resources.empty()) << "only a host withdraws the view resources";
}

// Joining depends on the role. An audience member has a camera but asks for no channel. A host
// takes back the synchronised view and the loop count, both with value 0, so that a new session
// does not go on with old settings.
TEST_F(AVVideoComponent, AnAudienceAnnouncesNothingAndAHostWithdrawsTheViewResources)
{
    Enrolled({"Cam A"}, KW_VIDEO_ROLE_AUDIENCE);
    EXPECT_TRUE(m_session.m_channels.empty());

    // The session's records still come from the audience member's join, which left both lists
    // empty. The two resources found here are therefore the host's alone.
    Enrolled({"Cam A"}, ROLE_HOST);
    const std::vector<CUpdateResource> resources = m_session.m_resources;
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].m_Resource.GetType(), KW_VIDEO_RES_SYNC);
    EXPECT_EQ(resources[1].m_Resource.GetType(), KW_VIDEO_RES_LOOP_NUM);
    for (const CUpdateResource& resource : resources) {
        EXPECT_EQ(resource.m_UpdateType, UPDATE_TYPE_REMOVE);
        EXPECT_EQ(resource.m_Resource.GetValue(), 0u);
    }

    // A refused enrolment starts nothing but the host still takes its resources back.
    ClearRecords();
    CVideoComponent& refused = Make({"Cam A"}, ROLE_HOST);
    // Make is used in place of Enrolled, because Enrolled would confirm the enrolment with 0 and
    // deliver a roster. Any role step it takes would also add to the records counted below.
    refused.Attach(&m_session);
    refused.OnEnrollConfirm(10015, CQuenSID(kAVLocalUser), CQuenSID(), CQuenSID());
    EXPECT_FALSE(refused.IsStatTimerScheduled());
    EXPECT_TRUE(m_session.m_channels.empty());
    EXPECT_EQ(m_session.m_resources.size(), 2u);
}

// Follows one remote camera through addition, change and removal, and checks that the channel map,
// the user's camera list, the loop's list and the container's notices stay in step. A change that
// updated only some of them would leave stale entries behind.
TEST_F(AVVideoComponent, ChannelUpdatesKeepTheRecordsAndTheCameraList)
{
    CVideoComponent& component = Enrolled({});
    const std::string named = std::string("\x02", 1) + AVUtf16("Desk");
    // The first entry is a video channel and is kept. The second has channel type 4 and is passed
    // over. The third has the unknown kind 7, which ends the whole batch, so the fourth is not
    // stored although it is a valid addition. One record remains.
    CUpdateChannel batch[] = {
        CUpdateChannel(VideoRecord(kAVRemoteCamera, kAVOtherUser, named), UPDATE_TYPE_ADD),
        CUpdateChannel(VideoRecord(0x01200306, kAVOtherUser, std::string("\x01", 1), 0, 4), UPDATE_TYPE_ADD),
        CUpdateChannel(VideoRecord(0x01200307, kAVOtherUser), static_cast<CUpdateType>(7)),
        CUpdateChannel(VideoRecord(0x01200308, kAVOtherUser), UPDATE_TYPE_ADD),
    };
    component.OnChannelUpdate(4, batch);
    EXPECT_EQ(component.Channels().size(), 1u) << "other types are not kept, and kind 7 ends the batch";
    // Channel id 0 asks for the user's camera without naming one. The data "\x02" plus "Desk"
    // yields the name "Desk" and encode id 2 - 1 = 1.
    CCameraChannelInfo* camera = component.FindCamChannel(CQuenSID(kAVOtherUser), CQuenSID(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->cameraName, AVUtf16("Desk"));
    EXPECT_EQ(camera->encodeId, 1);
    ASSERT_EQ(m_container.m_cameras.size(), 1u);
    // The container's notice has its own kinds: 0 for a new camera, 1 for one that went and 2 for
    // one that changed. These differ from the session's update kinds, where 2 is a change but 3
    // and 4 concern viewers.
    EXPECT_EQ(m_container.m_cameras[0].m_kind, 0);
    EXPECT_EQ(m_container.m_cameras[0].m_channel, kAVRemoteCamera);
    EXPECT_EQ(m_container.m_cameras[0].m_name, AVUtf16("Desk"));

    // A second addition of a known channel changes it: one record and one camera stay, the rotation's list too.
    for (const auto& change : {std::pair<CUpdateType, const char*>{UPDATE_TYPE_MODIFY, "Door"},
                               std::pair<CUpdateType, const char*>{UPDATE_TYPE_ADD, "Gate"}}) {
        SCOPED_TRACE(change.second);
        m_container.m_cameras.clear();
        Update(VideoRecord(kAVRemoteCamera, kAVOtherUser, std::string("\x02", 1) + AVUtf16(change.second)),
               change.first);
        ASSERT_EQ(m_container.m_cameras.size(), 1u);
        EXPECT_EQ(m_container.m_cameras[0].m_kind, 2);
        EXPECT_EQ(m_container.m_cameras[0].m_name, AVUtf16(change.second));
        EXPECT_EQ(component.VideoUsers().at(CQuenSID(kAVOtherUser)).size(), 1u);
        ASSERT_EQ(component.LoopChannels().size(), 1u);
        // The loop's list holds pointers to the same records as the channel map. If a repeated
        // addition made a new record without replacing the pointer, the loop would go on with a
        // record the map no longer has.
        EXPECT_EQ(component.LoopChannels()[0], component.FindChannel(CQuenSID(kAVRemoteCamera)));
    }
    m_container.m_cameras.clear();
    Update(VideoRecord(kAVRemoteCamera, kAVOtherUser), UPDATE_TYPE_REMOVE);
    EXPECT_TRUE(component.Channels().empty());
    ASSERT_EQ(m_container.m_cameras.size(), 1u);
    EXPECT_EQ(m_container.m_cameras[0].m_kind, 1);
    // The camera is looked up again rather than through the pointer from above, since the removal
    // ended the entry that pointer referred to.
    EXPECT_EQ(component.FindCamChannel(CQuenSID(kAVOtherUser), CQuenSID(0)), nullptr);
    EXPECT_EQ(component.VideoUsers().count(CQuenSID(kAVOtherUser)), 1u) << "the user's list stays, empty";
}

// Both readers take their answer from the data alone and need no component. The encode id is the
// first byte minus one, so 3 gives 2, and both a 0 byte and empty data give -1. The name ends at a
// UTF-16 zero, as with "Camera" before "rest", and an odd last byte is dropped, as after "AB".
TEST_F(AVVideoComponent, CameraNamesAndSlotsAreReadFromTheChannelData)
{
    const struct
    {
        std::string data;
        std::string name;
        int encodeId;
    } rows[] = {
        {"", "", -1},
        {std::string("\x01", 1), "", 0},
        {std::string("\x00", 1) + AVUtf16("A"), AVUtf16("A"), -1},
        {std::string("\x03", 1) + AVUtf16("Camera") + std::string("\x00\x00", 2) + AVUtf16("rest"), AVUtf16("Camera"),
         2},
        {std::string("\x01", 1) + AVUtf16("AB") + "x", AVUtf16("AB"), 0},
    };
    for (const auto& row : rows) {
        const CQuenChannel channel = VideoRecord(kAVRemoteCamera, kAVOtherUser, row.data);
        EXPECT_EQ(CVideoComponent::GetCameraNameFromData(channel), row.name);
        EXPECT_EQ(CVideoComponent::GetEncodeIdFromData(channel), row.encodeId);
    }
}

// Fills the component with a local and a remote channel and the synchronised view, then detaches.
// Both records go from the map, but the session gets just one update, because the remote channel
// belongs to its owner and is merely forgotten here.
TEST_F(AVVideoComponent, DetachingEmptiesEverything)
{
    CVideoComponent& component = Enrolled({"Cam A"});
    Update(VideoRecord(kAVLocalCamera, kAVLocalUser), UPDATE_TYPE_ADD);
    Update(VideoRecord(kAVRemoteCamera, kAVOtherUser), UPDATE_TYPE_ADD);
    CUpdateResource sync(CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SYNC), CKwString(), 8), UPDATE_TYPE_ADD);
    component.OnUpdateResource(1, &sync);
    EXPECT_TRUE(component.IsSyncVideo());
    // Clears the records directly before OnDetach, so that the list compared below holds what
    // detaching sends and not the announcement made when joining.
    ClearRecords();
    component.OnDetach(0);
    EXPECT_TRUE(component.Channels().empty());
    EXPECT_TRUE(component.VideoUsers().empty());
    EXPECT_FALSE(component.IsSyncVideo());
    EXPECT_FALSE(component.IsStatTimerScheduled());
    EXPECT_EQ(ChannelUpdates(), std::vector<std::string>{"1 " + std::to_string(kAVLocalCamera)})
        << "only the local camera's channel is withdrawn";
}

// The limit counts the viewed channels, one's own camera included. With a limit of 2, the local
// and the first remote camera fill it, and the next request fails with a log line. A channel the
// host makes must-view is viewed as the third nevertheless.
TEST_F(AVVideoComponent, ViewingIsLimitedForTheUserButNotForTheHostsRule)
{
    CVideoComponent& component = Enrolled({"Cam A"});
    DWORD limit = 2;
    // Command 19 sets the limit for attendees, which is what the local user is here; command 20
    // would set the host's. The parameter is the address of the number and not the number itself.
    component.HandleAVCmd(19, reinterpret_cast<DWORD_PTR>(&limit));
    Update(VideoRecord(kAVLocalCamera, kAVLocalUser), UPDATE_TYPE_ADD);
    for (DWORD i = 0; i < 3; ++i) {
        // Owner and channel both move by 0x100 per step, so each of the three cameras belongs to a
        // different node.
        Update(VideoRecord(kAVRemoteCamera + 0x100 * i, kAVOtherUser + 0x100 * i), UPDATE_TYPE_ADD);
    }
    EXPECT_EQ(component.OpenUserVideo(kAVLocalUser, kAVLocalCamera), 0);
    EXPECT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
    CKwTestLogProbe probe;
    EXPECT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera + 0x100), KW_ERROR_FAILURE);
    EXPECT_TRUE(AVLogged(probe, "already end to max video num"));
    EXPECT_EQ(component.OpenUserVideo(kAVOtherUser, 0x01200999), KW_ERROR_FAILURE) << "no such channel";

    // The host's must-view channel is viewed past the limit.
    Update(VideoRecord(kAVRemoteCamera + 0x200, kAVOtherUser + 0x200, std::string("\x01", 1),
                       av_Channel_mustsub | av_Channel_subed),
           UPDATE_TYPE_MODIFY);
    EXPECT_NE(component.FindChannel(CQuenSID(kAVRemoteCamera + 0x200))->GetChannelWord() & av_Channel_subed, 0u);
    ASSERT_NE(component.GetPanel(), nullptr);
    // Three windows are open, for the local camera, the first remote one and the must-view one.
    // The engine has only two play channels, since one's own picture is not received over the
    // session.
    EXPECT_EQ(component.GetPanel()->PlayWndCount(), 3u);
    EXPECT_EQ(Engine().PlayChannels().size(), 2u) << "one play channel per viewed remote camera";

    // Viewing publishes a subscription; opening again sends nothing.
    const size_t before = m_session.m_channels.size();
    // The video is already viewed, so the call succeeds without a second subscription. Sending one
    // again would have the owner handle the same viewer twice.
    EXPECT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
    EXPECT_EQ(m_session.m_channels.size(), before);
    EXPECT_EQ(component.CloseUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
    EXPECT_EQ(ChannelUpdates().back(), "4 " + std::to_string(kAVRemoteCamera));
    EXPECT_EQ(component.GetPanel()->PlayWndCount(), 2u);
}

// With the must-view bit set, the viewing bit is the host's order in both directions: set, the
// video is opened, and clear, it is closed. Once the must-view bit is gone the participant decides
// again.
TEST_F(AVVideoComponent, TheHostsMustViewRulesBindAndReleaseTheParticipant)
{
    CVideoComponent& component = Enrolled({});
    Update(VideoRecord(kAVRemoteCamera, kAVOtherUser, std::string("\x01", 1), av_Channel_mustsub | av_Channel_subed),
           UPDATE_TYPE_ADD);
    EXPECT_NE(component.FindChannel(CQuenSID(kAVRemoteCamera))->GetChannelWord() & av_Channel_subed, 0u);
    ASSERT_FALSE(m_container.CommandsOf(KW_VIDEO_CMD_SYNC).empty());
    // The sync command tells the container whether the participant is bound. A single must-view
    // channel is enough for the word 1, and releasing the last one while the view is not
    // synchronised gives 0.
    EXPECT_EQ(m_container.CommandsOf(KW_VIDEO_CMD_SYNC).back().m_words, std::vector<DWORD>{1});

    // Must-view with the viewing bit clear switches the channel off.
    Update(VideoRecord(kAVRemoteCamera, kAVOtherUser, std::string("\x01", 1), av_Channel_mustsub), UPDATE_TYPE_MODIFY);
    EXPECT_EQ(component.FindChannel(CQuenSID(kAVRemoteCamera))->GetChannelWord() & av_Channel_subed, 0u);

    // The host releases the last must-view channel, the view not synchronised: the participant is free.
    Update(VideoRecord(kAVRemoteCamera, kAVOtherUser, std::string("\x01", 1), 0), UPDATE_TYPE_MODIFY);
    EXPECT_EQ(m_container.CommandsOf(KW_VIDEO_CMD_SYNC).back().m_words, std::vector<DWORD>{0});
    EXPECT_EQ(component.FindChannel(CQuenSID(kAVRemoteCamera))->GetChannelWord() & av_Channel_mustsub, 0u);
}

// The host's settings as session resources, as the host and as an attendee apply them: the loop windows, the
// synchronised view with AV command 17, a change of a type never added refused, the gateway's new channel put on
// before the old one is taken off, and types and kinds that are not the video's passed over.
TEST_F(AVVideoComponent, TheVideoResourcesApplyTheHostsSettings)
{
    constexpr DWORD kCamA = kAVLocalCamera;
    constexpr DWORD kCamB = kAVLocalCamera + 1;
    const std::string a = std::to_string(kCamA);
    const std::string b = std::to_string(kCamB);
    // The steps run in this order on one component, and each builds on the state the former one
    // left. "gateway from A to B" works because the gateway already has A, and "sync removed"
    // sends no unsubscription because "sync off" has closed the videos. Moving or removing a row
    // changes what later rows should expect.
    const struct
    {
        const char* m_name;
        CUpdateType m_kind;
        DWORD m_type;
        DWORD m_value;
        // Switching the view on makes the host republish both camera records, hence 2 in that row.
        // In the other rows the host sends no channel update.
        int m_hostUpdates; // channel records the host republishes
        int m_attendeeUpdates; // the attendee's unsubscriptions
        int m_sync; // AV command 17's word, -1: none
        int m_mirrored; // the attendee's caption shows the synchronised view, -1: not looked at
        int m_loopWnds; // -1: not looked at
        std::vector<std::string> m_logged; // in this order
        std::vector<std::string> m_notLogged;
    } steps[] = {
        {"three loop windows", UPDATE_TYPE_ADD, KW_VIDEO_RES_LOOP_NUM, 3, 0, 0, -1, -1, 3, {}, {}},
        {"no loop", UPDATE_TYPE_MODIFY, KW_VIDEO_RES_LOOP_NUM, 0, 0, 0, -1, -1, 0, {}, {}},
        {"sync on", UPDATE_TYPE_ADD, KW_VIDEO_RES_SYNC, 8, 2, 0, 8, 1, -1, {}, {}},
        {"sync off", UPDATE_TYPE_MODIFY, KW_VIDEO_RES_SYNC, 0, 0, 2, 0, 0, -1, {}, {}},
        {"sync removed", UPDATE_TYPE_REMOVE, KW_VIDEO_RES_SYNC, 0, 0, 0, 0, 0, -1, {}, {}},
        {"a layout never added",
         UPDATE_TYPE_MODIFY,
         KW_VIDEO_RES_LAYOUT,
         kCamA,
         0,
         0,
         -1,
         -1,
         -1,
         {"OnUpdateResource, modify res failed."},
         {}},
        {"gateway on A",
         UPDATE_TYPE_ADD,
         KW_VIDEO_RES_SEND_TO_323,
         kCamA,
         0,
         0,
         -1,
         -1,
         -1,
         {"SyncVideoCodec4Send323 channelid: " + a + " | 1"},
         {}},
        {"gateway from A to B",
         UPDATE_TYPE_MODIFY,
         KW_VIDEO_RES_SEND_TO_323,
         kCamB,
         0,
         0,
         -1,
         -1,
         -1,
         {"SyncVideoCodec4Send323 channelid: " + b + " | 1", "SyncVideoCodec4Send323 channelid: " + a + " | 0"},
         {}},
        {"gateway on B again",
         UPDATE_TYPE_MODIFY,
         KW_VIDEO_RES_SEND_TO_323,
         kCamB,
         0,
         0,
         -1,
         -1,
         -1,
         {},
         {"SyncVideoCodec4Send323"}},
        {"gateway removed",
         UPDATE_TYPE_REMOVE,
         KW_VIDEO_RES_SEND_TO_323,
         kCamB,
         0,
         0,
         -1,
         -1,
         -1,
         {},
         {"SyncVideoCodec4Send323"}},
        {"another type", UPDATE_TYPE_ADD, 30, 1, 0, 0, -1, -1, -1, {"AddResource no use or not support now."}, {}},
        {"another kind", static_cast<CUpdateType>(5), KW_VIDEO_RES_SYNC, 8, 0, 0, -1, -1, -1, {}, {"Resource, value"}},
    };
    // Both roles go through the same steps, each with a fresh component. Only the columns that
    // depend on the role differ: who sends channel updates and whose caption shows the mirrored
    // view.
    for (const DWORD role : {DWORD{0}, ROLE_HOST}) {
        const bool host = role != 0;
        SCOPED_TRACE(host ? "host" : "attendee");
        CVideoComponent& component = Enrolled({"Cam A"}, role);
        Update(VideoRecord(kCamA, kAVLocalUser), UPDATE_TYPE_ADD);
        // The data "\x02" puts the second camera in encode slot 1, beside the first one in slot 0.
        // Both belong to the local user, so the gateway can be moved between two own cameras.
        Update(VideoRecord(kCamB, kAVLocalUser, std::string("\x02", 1)), UPDATE_TYPE_ADD);
        CVideoPresentWnd& panel = *component.GetPanel();
        for (const auto& step : steps) {
            SCOPED_TRACE(step.m_name);
            ClearRecords();
            m_container.m_commands.clear();
            CKwTestLogProbe probe;
            CUpdateResource update(CQuenResource(static_cast<RESOURCE_TYPE>(step.m_type), CKwString(), step.m_value),
                                   step.m_kind);
            component.OnUpdateResource(1, &update);
            // Only the number of updates is compared here. Their kinds and ids are looked at in
            // the tests on viewing and on the synchronised view.
            EXPECT_EQ(ChannelUpdates().size(), static_cast<size_t>(host ? step.m_hostUpdates : step.m_attendeeUpdates));
            const auto sync = m_container.CommandsOf(KW_VIDEO_CMD_SYNC);
            if (step.m_sync < 0) {
                EXPECT_TRUE(sync.empty());
            } else {
                ASSERT_EQ(sync.size(), 1u);
                EXPECT_EQ(sync[0].m_words, std::vector<DWORD>{static_cast<DWORD>(step.m_sync)});
            }
            if (step.m_mirrored >= 0) {
                // A host leads the view and does not mirror it, so its caption must say no in
                // every step that is looked at, whatever the row expects of the attendee.
                EXPECT_EQ(panel.GetCaptionWnd().IsSync() != 0, !host && step.m_mirrored != 0);
            }
            if (step.m_loopWnds >= 0) {
                EXPECT_EQ(panel.PlayWndCount(), static_cast<size_t>(step.m_loopWnds));
            }
            // The expected texts must be found in their order: after a hit, the search goes on
            // from the line behind it. For the move from A to B this proves that B is put on
            // before A is taken off. After a miss the position stays, so the next text is still
            // looked for.
            size_t from = 0;
            const std::vector<std::string> lines = probe.Lines();
            for (const std::string& text : step.m_logged) {
                auto it = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                                       [&](const std::string& aLine) { return aLine.find(text) != std::string::npos; });
                EXPECT_NE(it, lines.end()) << text;
                from = it != lines.end() ? static_cast<size_t>(it - lines.begin()) + 1 : from;
            }
            for (const std::string& text : step.m_notLogged) {
                EXPECT_FALSE(AVLogged(probe, text)) << text;
            }
        }
    }
}

// Goes through the whole exchange with the gateway. A terminal's channel arrives, the presenter
// proposes its first camera as a resource, the session echoes the resource, and the echo switches
// the codec. The proposal by itself changes nothing in the camera.
TEST_F(AVVideoComponent, AnH323TerminalIsSentThePresentersCameraInTheGatewaysCodec)
{
    CVideoComponent& component = Enrolled({"Cam A"}, ROLE_PRESENTOR);
    Update(VideoRecord(kAVLocalCamera, kAVLocalUser), UPDATE_TYPE_ADD);
    ClearRecords();
    constexpr DWORD kTerminal = kAVRemoteCamera + 0x100;
    // The av_Channel_263video bit in the channel's flags is what marks a terminal. Its owner and
    // channel are both 0x100 above the other participant's, so it counts as a separate node.
    Update(VideoRecord(kTerminal, kAVOtherUser + 0x100, std::string("\x01", 1), av_Channel_263video), UPDATE_TYPE_ADD);
    EXPECT_EQ(component.GetPanel()->GetInfoFromSession(66, 0), 1u);
    EXPECT_EQ(component.FindChannel(CQuenSID(kTerminal))->GetChannelWord(), av_Channel_263video);
    EXPECT_EQ(ResourceUpdates(), std::vector<std::string>{"0 22=" + std::to_string(kAVLocalCamera)})
        << "the presenter's first camera goes to the gateway";
    Update(VideoRecord(kTerminal + 0x100, kAVOtherUser + 0x200, std::string("\x01", 1), av_Channel_263video),
           UPDATE_TYPE_ADD);
    EXPECT_EQ(ResourceUpdates().size(), 1u) << "only the first terminal chooses";

    // The session's echo switches the camera to the gateway's codec and tells everybody its parameters.
    ClearRecords();
    Engine().ClearRecords();
    CUpdateResource echo(
        m_session.m_resources.empty()
            ? CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SEND_TO_323), CKwString(), kAVLocalCamera)
            : m_session.m_resources[0].m_Resource,
        UPDATE_TYPE_ADD);
    // The camera is switched here, when the resource comes back from the session. Query 65 then
    // names the camera's channel, where it gave 0 as long as no echo had arrived.
    component.OnUpdateResource(1, &echo);
    EXPECT_EQ(component.GetPanel()->GetInfoFromSession(65, 0), kAVLocalCamera);
    VideoCaptureParam param{};
    component.GetVideoChannel()->GetCaptureParam(&param, kAVLocalCamera);
    EXPECT_EQ(param.nCodecType, 1) << "the gateway's H.263";
    std::vector<WORD> codecs;
    // Type 25 is the unit with a camera's parameters. It goes to the channel that reaches
    // everybody, and the camera it concerns is named inside the unit. The list of codecs must hold
    // one entry, so the unit is sent once and not per participant.
    AVForSentUnits<CQuenAVCPduVideoParam>(m_session, 25, [&](DWORD aDst, const CQuenAVCPduVideoParam& aUnit) {
        EXPECT_EQ(aDst, component.GetChannelAll().GetChannelId().GetBuffer());
        EXPECT_EQ(aUnit.GetDestId().GetBuffer(), kAVLocalCamera);
        codecs.push_back(aUnit.GetCodec());
    });
    EXPECT_EQ(codecs, std::vector<WORD>{1});

    // Taking it off the gateway (channel 0) returns the camera to H.264 before the record goes out.
    ClearRecords();
    component.SetSend323sChannel(0);
    component.GetVideoChannel()->GetCaptureParam(&param, kAVLocalCamera);
    EXPECT_EQ(param.nCodecType, 0);
    // The kind is 2, a change, because the echo has made the resource known to the component.
    // Channel 0 is the value for none, so the resource is kept and not removed.
    EXPECT_EQ(ResourceUpdates(), std::vector<std::string>{"2 22=0"});
}

// The local camera kAVLocalCamera, announced and stored; returns the component.
class AVVideoSubscriptions : public AVVideoComponent
{
public:
    CVideoComponent& WithLocalCamera(DWORD aFlags = 0)
    {
        CVideoComponent& component = Enrolled({"Cam A"});
        Update(VideoRecord(kAVLocalCamera, kAVLocalUser, std::string("\x01", 1), aFlags), UPDATE_TYPE_ADD);
        // Drops the channel request made when joining, so the tests count subscriptions, settings
        // and packets from zero.
        ClearRecords();
        return component;
    }
    // Plays a viewer of the local camera: the update names the camera's channel, and aViewer goes
    // into the update's id. The record in it has no flags, so a test that needs a paused camera
    // sets the flag in WithLocalCamera and not here.
    void Subscribe(DWORD aViewer, CUpdateType aKind = kSubscribe)
    {
        Update(VideoRecord(kAVLocalCamera, kAVLocalUser), aKind, aViewer);
    }
    // The engine records its calls as text, and the number after "Start" is the camera's slot. The
    // count covers the starts of slot 0 since the engine's records were last cleared, which
    // WithLocalCamera does not do.
    size_t Starts() { return Engine().Calls("Start 0").size(); }
};

// Every new viewer makes the camera start again while there are at most five. From the sixth on, a
// start happens only when the pause since the last one is over, so a crowd joining at once does
// not restart the camera for each member.
TEST_F(AVVideoSubscriptions, ACameraStartsForItsViewersWithAPauseForLargeAudiences)
{
    // The pause is measured on the platform's clock, which only the test moves here.
    CKwTestClockHeld held;
    // SetUp stored a time from the running clock. With the clock now held, the time is stored
    // again so that the elapsed time is exactly 0 for all viewers that follow.
    CVideoComponent::SetLastCameraStart(timeGetTime());
    WithLocalCamera();
    Subscribe(kAVLocalUser + 1);
    EXPECT_EQ(Starts(), 0u) << "a subscription from the local node is not a viewer";
    // The clock stands still during the loop, so the five starts all fall on the same instant.
    // This shows that the pause is not applied to the first five viewers at all.
    for (DWORD i = 1; i <= 5; ++i) {
        Subscribe(kViewerBase + 0x100 * i);
    }
    EXPECT_EQ(Starts(), 5u);
    Subscribe(kViewerBase + 0x600);
    EXPECT_EQ(Starts(), 5u) << "the sixth viewer within 10 s starts nothing";

    // Moves the last start back by exactly one pause while the clock stands. The elapsed time
    // equals the limit, and the seventh viewer still starts the camera, so the limit itself counts
    // as over. That start stores the present time again, and the eighth viewer therefore starts
    // nothing.
    CVideoComponent::SetLastCameraStart(timeGetTime() - KW_VIDEO_RESTART_PAUSE_MS);
    Subscribe(kViewerBase + 0x700);
    EXPECT_EQ(Starts(), 6u) << "the seventh viewer after 10 s starts the camera again";
    Subscribe(kViewerBase + 0x800);
    EXPECT_EQ(Starts(), 6u) << "and the time starts again";

    // Every viewer gets the camera's settings.
    size_t inits = 0;
    AVForSentUnits<CQuenAVCPduVideoParamInit>(m_session, QUEN_AVC_VIDEO_PARAM_INIT,
                                              [&](DWORD, const CQuenAVCPduVideoParamInit& aUnit) {
                                                  EXPECT_EQ(aUnit.GetDestId().GetBuffer(), kAVLocalCamera);
                                                  EXPECT_EQ(aUnit.GetSrcId().GetBuffer(), kAVLocalUser);
                                                  ++inits;
                                              });
    // Eight remote viewers subscribed: five in the loop and then three more. Each got its settings
    // unit, also the sixth and the eighth, for whom the camera did not start. The subscription
    // from the local node got none.
    EXPECT_EQ(inits, 8u);
}

// Pausing and viewing are kept apart. The viewer is entered in the camera's list and gets the
// settings, although no start follows, so the list is complete for the time when the camera runs
// again.
TEST_F(AVVideoSubscriptions, APausedCameraRecordsItsViewerButStaysPaused)
{
    CVideoComponent& component = WithLocalCamera(av_Channel_pause);
    Subscribe(kAVOtherUser);
    EXPECT_EQ(Starts(), 0u);
    CCameraChannelInfo* camera = component.FindCamChannel(CQuenSID(kAVLocalUser), CQuenSID(kAVLocalCamera));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->subscribers.count(CQuenSID(kAVOtherUser)), 1u);
    EXPECT_EQ(m_session.SentData().size(), 1u) << "the settings went to the viewer";
}

// The camera runs as long as its set of viewers is not empty. The first leaver finds the host
// still in the set and nothing is stopped; the second empties it, which stops slot 0 and clears
// its sending mark.
TEST_F(AVVideoSubscriptions, TheLastViewerLeavingStopsTheCamera)
{
    WithLocalCamera();
    Subscribe(kAVOtherUser);
    Subscribe(kAVHostUser);
    Subscribe(kAVOtherUser, kUnsubscribe);
    EXPECT_TRUE(Engine().Calls("Stop").empty());
    Subscribe(kAVHostUser, kUnsubscribe);
    EXPECT_EQ(Engine().Calls("Stop"), std::vector<std::string>{"Stop 0 0"});
    EXPECT_FALSE(m_component->GetVideoChannel()->Slot(0).m_bsendind);
}

TEST_F(AVVideoSubscriptions, VideoPacketsLeaveToTheChannelAndAreCounted)
{
    CVideoComponent& component = WithLocalCamera();
    Subscribe(kAVOtherUser);
    CVideoChannel* channel = component.GetVideoChannel();
    const std::string packet = AVRtp(0, 100);
    channel->OnSendDataIndication(0, reinterpret_cast<const uint8_t*>(packet.data()), 100, 1);
    std::vector<CKwTestSessionClient::Sent> sent = m_session.SentData();
    // The first unit sent is the settings unit that the subscription caused. The packet follows as
    // the second.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].m_flag, 4u);
    EXPECT_EQ(sent[1].m_dst, kAVLocalCamera);
    // The count is 101 for a packet of 100 bytes, since one type byte is put before it and counted
    // along. In the receiving direction the type byte is not counted: there a packet of 80 bytes
    // adds 80.
    EXPECT_EQ(component.RecvBytes(kAVLocalCamera), 101u);
    // An unsupported type returns 0 just like a successful send, so the result does not show that
    // nothing went out. Only the unchanged number of units does.
    EXPECT_EQ(component.SendComponentData(CQuenSID(kAVLocalCamera), "x", 1, DATA_PRIORITY_HIGH, 9), 0);
    EXPECT_EQ(m_session.SentData().size(), 2u) << "type 9 is not video";
}

// The local user's role changes: each new role runs its step, the stored role follows, a host's own rotation ends
// without a word when the host bit goes, and a user who becomes host while rotating only ends the rotation.
TEST_F(AVVideoComponent, ARoleChangeRunsItsStepAndKeepsTheNewRole)
{
    // m_stored is the role the component joins with, while m_old and m_new are what the role
    // change reports. The logs show which step ran, with "enter" and "leave" apart, so a step that
    // returns early can be told from one that ran through.
    const struct
    {
        const char* m_name;
        DWORD m_stored;
        bool m_looping;
        DWORD m_old;
        DWORD m_new;
        std::vector<const char*> m_logged;
        std::vector<const char*> m_notLogged;
        std::vector<std::string> m_resources;
        DWORD m_after;
    } rows[] = {
        {"equal roles",
         ROLE_ATTENDEE,
         false,
         ROLE_ATTENDEE,
         ROLE_ATTENDEE,
         {"RoleChange, role is same."},
         {},
         {},
         ROLE_ATTENDEE},
        {"attendee to host",
         ROLE_ATTENDEE,
         false,
         ROLE_ATTENDEE,
         ROLE_HOST,
         {"RoleChangeToHost enter.", "RoleChangeToHost leave."},
         {"RoleReduceToAttendee"},
         {"0 23=0"},
         ROLE_HOST},
        {"a rotating attendee to host",
         ROLE_ATTENDEE,
         true,
         ROLE_ATTENDEE,
         ROLE_HOST,
         {"RoleChangeToHost enter."},
         {"RoleChangeToHost leave."},
         {},
         ROLE_HOST},
        {"host to presenter",
         ROLE_HOST,
         true,
         ROLE_HOST,
         ROLE_PRESENTOR,
         {"RoleChangeToPresentor enter."},
         {},
         {},
         ROLE_PRESENTOR},
        {"bits 29 and 28",
         ROLE_ATTENDEE,
         false,
         ROLE_ATTENDEE,
         ROLE_ASSISTANT | ROLE_ATTENDEE,
         {"RoleChangeToAssistant enter."},
         {"RoleReduceToAttendee"},
         {},
         ROLE_ASSISTANT | ROLE_ATTENDEE},
        {"presenter to attendee",
         ROLE_PRESENTOR,
         false,
         ROLE_PRESENTOR,
         ROLE_ATTENDEE,
         {"RoleReduceToAttendee enter."},
         {"RoleChangeToAssistant"},
         {},
         ROLE_ATTENDEE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_name);
        CVideoComponent& component = Enrolled({}, row.m_stored);
        // Five remote videos give a loop of two per step something to turn through. Without
        // channels the rows with rotation could not start it.
        for (DWORD k = 0; k < 5; ++k) {
            Update(VideoRecord(kAVRemoteCamera + k * 0x100, kAVOtherUser + k * 0x100), UPDATE_TYPE_ADD);
        }
        if (row.m_looping) {
            DWORD loop[2] = {30, 2};
            component.GetPanel()->SendCommand(6, reinterpret_cast<DWORD_PTR>(loop));
            ASSERT_TRUE(component.IsLoopRunning());
        }
        // Cleared after the loop has started, so the resources and message boxes compared below
        // come from the role change alone.
        ClearRecords();
        KwPlatformMessageBoxClearRecords();
        CKwTestLogProbe probe;
        component.SetUserRole(kAVLocalUser, row.m_old, row.m_new);
        for (const char* line : row.m_logged) {
            EXPECT_TRUE(AVLogged(probe, line)) << line;
        }
        for (const char* line : row.m_notLogged) {
            EXPECT_FALSE(AVLogged(probe, line)) << line;
        }
        EXPECT_FALSE(component.IsLoopRunning());
        EXPECT_TRUE(KwPlatformMessageBoxRecords().empty()) << "the rotation ends without a word";
        EXPECT_EQ(ResourceUpdates(), row.m_resources);
        EXPECT_EQ(component.GetMyRosterInfo().GetRole(), row.m_after);
    }
}

// A user who leaves takes every channel of its node along (two cameras side by side in the map) and stops being a
// viewer of the local camera, which stops with its last viewer.
TEST_F(AVVideoSubscriptions, AUserWhoLeavesTakesItsChannelsAndItsViewsAlong)
{
    CVideoComponent& component = WithLocalCamera();
    // One above the first camera's id, so it is the same node and the next key in the map. The
    // third channel belongs to another node and has to survive.
    constexpr DWORD kSecond = kAVRemoteCamera + 1;
    constexpr DWORD kThird = 0x01200405;
    Update(VideoRecord(kAVRemoteCamera, kAVOtherUser), UPDATE_TYPE_ADD);
    Update(VideoRecord(kSecond, kAVOtherUser, std::string("\x02", 1)), UPDATE_TYPE_ADD);
    Update(VideoRecord(kThird, 0x01200402), UPDATE_TYPE_ADD);
    // The second camera is viewed, so that the departure also has a play window to remove.
    ASSERT_EQ(component.OpenUserVideo(kAVOtherUser, kSecond), 0);
    Subscribe(kAVOtherUser);
    Subscribe(kAVHostUser);
    Engine().ClearRecords();

    CUpdateSessRoster leave[] = {AVSessRoster(kAVOtherUser, UPDATE_TYPE_REMOVE)};
    component.OnRosterUpdateIndication(1, leave);
    std::vector<DWORD> left;
    for (const auto& entry : component.Channels()) {
        left.push_back(entry.first.GetBuffer());
    }
    // The ids are listed in the order of the map's keys and not in the order in which the channels
    // arrived.
    EXPECT_EQ(left, (std::vector<DWORD>{kThird, kAVLocalCamera}));
    auto user = component.VideoUsers().find(CQuenSID(kAVOtherUser));
    EXPECT_TRUE(user == component.VideoUsers().end() || user->second.empty());
    EXPECT_EQ(component.GetPanel()->FindPlayWnd(kSecond), nullptr);
    // The roster is searched by node, which is the id with its low byte cleared. An id 0x01200405,
    // for example, belongs to the node 0x01200400.
    EXPECT_EQ(component.FindSessRoster(CQuenSID(kAVOtherUser & 0xFFFFFF00u)), nullptr);
    const CCameraChannelInfo* camera = component.FindCamChannel(CQuenSID(kAVLocalUser), CQuenSID(kAVLocalCamera));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->subscribers, std::set<CQuenSID>{CQuenSID(kAVHostUser)});
    EXPECT_TRUE(Engine().Calls("Stop 0").empty()) << "the host still watches the camera in slot 0";

    CUpdateSessRoster hostLeaves[] = {AVSessRoster(kAVHostUser, UPDATE_TYPE_REMOVE)};
    component.OnRosterUpdateIndication(1, hostLeaves);
    EXPECT_EQ(Engine().Calls("Stop 0"), std::vector<std::string>{"Stop 0 0"});
    // The host owned no channel, so its departure stops the camera but leaves the two records as
    // they were.
    EXPECT_EQ(component.Channels().size(), 2u);
}

class AVVideoUnits : public AVVideoComponent
{
public:
    // Opening the remote video is needed for the receiving tests, since it creates the play
    // channel that packets are handed to. The local camera is announced but has no viewer, so it
    // is not sending.
    CVideoComponent& Ready()
    {
        CVideoComponent& component = Enrolled({"Cam A"});
        Update(VideoRecord(kAVLocalCamera, kAVLocalUser), UPDATE_TYPE_ADD);
        Update(VideoRecord(kAVRemoteCamera, kAVOtherUser), UPDATE_TYPE_ADD);
        EXPECT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
        return component;
    }
    // A video unit is the type byte 0x0e followed directly by the RTP packet.
    std::string VideoUnit(const std::string& aPacket) { return std::string(1, '\x0e') + aPacket; }
};

// The packet's SSRC carries the channel id, and that, not the sender, selects the play channel.
// The engine records a received packet as the play channel's number, a space and the packet
// without its type byte.
TEST_F(AVVideoUnits, VideoDataReachesThePlayChannelOfItsSsrc)
{
    CVideoComponent& component = Ready();
    const std::string packet = AVRtp(kAVRemoteCamera, 80);
    Receive(kAVOtherUser, VideoUnit(packet));
    ASSERT_EQ(Engine().Received().size(), 1u);
    EXPECT_EQ(Engine().Received()[0], std::to_string(*Engine().PlayChannels().begin()) + " " + packet);
    EXPECT_EQ(component.RecvBytes(kAVRemoteCamera), 80u);

    // A channel never seen gets its count; a packet without an RTP head is refused before its SSRC is read.
    Receive(kAVOtherUser, VideoUnit(AVRtp(0x01200999, 20)));
    EXPECT_EQ(component.RecvBytes(0x01200999), 20u);
    CKwTestLogProbe probe;
    // An RTP head has at least 12 bytes, so 11 are one too few. Had the SSRC been read anyway, the
    // filler would have given 0x7f7f7f7f, which is why the count for that id is checked to be 0.
    Receive(kAVOtherUser, VideoUnit(std::string(11, '\x7f')));
    EXPECT_TRUE(AVLogged(probe, "Error to get video data."));
    EXPECT_EQ(Engine().Received().size(), 1u);
    EXPECT_EQ(component.RecvBytes(0x7f7f7f7f), 0u);

    // The statistics timer shows each viewed video's bit rate since its last tick, and the counts start again.
    CKwTestClockHeld held;
    KwPlatformClockAdvance(1);
    // This first tick takes the 80 bytes received before out of the count and sets the time from
    // which the next rate is measured.
    component.OnTimer(component.StatTimer());
    Receive(kAVOtherUser, VideoUnit(AVRtp(kAVRemoteCamera, 500)));
    KwPlatformClockAdvance(2000);
    component.OnTimer(component.StatTimer());
    // 500 bytes are 4000 bits, spread over 2000 ms, which makes 2000 bits per second or "2 kbps".
    // With the 80 earlier bytes still in the count, or with a count that was not restarted, later
    // rates would be too high.
    EXPECT_EQ(component.GetPanel()->FindPlayWnd(kAVRemoteCamera)->GetStatText(), "2 kbps");
    EXPECT_EQ(component.RecvBytes(kAVRemoteCamera), 0u);
}

// The first refresh of the bit rates counts from the statistics timer's start, not from the machine's.
TEST_F(AVVideoUnits, TheFirstBitRateCountsFromTheTimersStart)
{
    // The clock must be held before Ready, because the enrolment inside it starts the statistics
    // timer. The first tick is then exactly 2000 ms later, and 500 bytes again give 2 kbps.
    // Measured from the clock's zero, the same bytes would give a much lower rate.
    CKwTestClockHeld held;
    CVideoComponent& component = Ready();
    Receive(kAVOtherUser, VideoUnit(AVRtp(kAVRemoteCamera, 500)));
    KwPlatformClockAdvance(2000);
    component.OnTimer(component.StatTimer());
    EXPECT_EQ(component.GetPanel()->FindPlayWnd(kAVRemoteCamera)->GetStatText(), "2 kbps");
}

TEST_F(AVVideoUnits, OnlyTheHostChangesALocalCameraAndNeverUnpausesIt)
{
    Ready();
    const CQuenSID camera(kAVLocalCamera);
    // A set request for the size code 4, which makes the camera 640 wide. The code is saved as 3
    // in the camera's "resolution" setting, one less than in the unit.
    const std::string set =
        AVEncode(CQuenAVCPduVideoParam(CQuenSID(kAVLocalUser), camera, 1, 0, 4, 393216, 10, 1, KW_VIDEO_CODEC_H264));
    Receive(kAVOtherUser, set);
    EXPECT_EQ(m_component->GetVideoChannel()->Slot(0).m_videoParam.width, 320) << "a participant's change is refused";

    // Resetting with the same camera drops the calls recorded so far while the device stays
    // present, so that any start found below was caused by the host's request.
    Engine().Reset({"Cam A"});
    Receive(kAVHostUser, set);
    EXPECT_EQ(m_component->GetVideoChannel()->Slot(0).m_videoParam.width, 640);
    EXPECT_TRUE(Engine().Calls("Start ").empty()) << "the camera was not sending and stays so";
    EXPECT_EQ(ReadIn("Cam A", "resolution"), 3);

    const std::string filter = AVEncode(CQuenAVCPduVideoFilterParam(CQuenSID(kAVLocalUser), camera, 0, 1, 1, -30));
    Receive(kAVOtherUser, filter);
    EXPECT_TRUE(Engine().Calls("SetCaptureProperty").empty());
    Receive(kAVHostUser, filter);
    // The recorded call names slot 0, property 1 and the value -30. The same unit sent by the
    // participant reached no camera, so the sender's role is checked before the property is
    // applied.
    EXPECT_EQ(Engine().Calls("SetCaptureProperty"), std::vector<std::string>{"SetCaptureProperty 0 1 -30 1"});
}

// The settings dialog's changes: an own camera takes them (restarting only when what it sends changes, and only if
// it was sending), another's owner is asked; either way everybody is told, once.
TEST_F(AVVideoUnits, TheSettingsDialogsChangesReachTheCameraItsOwnerAndEverybody)
{
    CVideoComponent& component = Ready();
    const DWORD all = component.GetChannelAll().GetChannelId().GetBuffer();
    VideoCaptureParam base{};
    component.GetVideoChannel()->GetCaptureParam(&base, kAVLocalCamera);
    // Makes sure the parameters really came from a camera. With all zeros the rows below would
    // compare empty settings and prove nothing.
    ASSERT_NE(base.nWidth, 0);
    // The camera sends: somebody watches it.
    Update(VideoRecord(kAVLocalCamera, kAVLocalUser), kSubscribe, kAVOtherUser);
    ASSERT_TRUE(component.GetVideoChannel()->Slot(0).m_bsendind);
    // Each unit sent, as "type destination set".
    auto sent = [&] {
        // The parameter units are collected before the property units, so the list is ordered by
        // type first and by time only within a type. Every unit is also checked for the bit rate
        // or the value that the rows use.
        std::vector<std::string> out;
        AVForSentUnits<CQuenAVCPduVideoParam>(
            m_session, QUEN_AVC_VIDEO_PARAM, [&](DWORD aDst, const CQuenAVCPduVideoParam& aUnit) {
                EXPECT_EQ(aUnit.GetBitType(), 393216u);
                out.push_back("25 " + std::to_string(aDst) + " " + std::to_string(aUnit.IsSet()));
            });
        AVForSentUnits<CQuenAVCPduVideoFilterParam>(
            m_session, QUEN_AVC_VIDEO_FILTER_PARAM, [&](DWORD aDst, const CQuenAVCPduVideoFilterParam& aUnit) {
                EXPECT_EQ(aUnit.GetValue(), 20);
                out.push_back("26 " + std::to_string(aDst) + " " + std::to_string(aUnit.IsSet()));
            });
        return out;
    };
    // The trailing number is the unit's set mark: 1 asks the owner to change its camera, 0 tells a
    // receiver what the values are now.
    const std::string toAll = std::to_string(all) + " 0";
    const std::string toOwner = std::to_string(kAVOtherUser) + " 1";

    // The bit rate is put into the camera first, so that "unchanged" matches what the camera has.
    // Otherwise the first row would carry a real change and restart the sending camera.
    VideoCaptureParam unchanged = base;
    unchanged.nBitRate = 393216;
    component.GetVideoChannel()->SetCaptureParam(&unchanged, kAVLocalCamera);
    VideoCaptureParam sizeCode = unchanged;
    // Only the code differs, while width and height stay as they were. What the encoder produces
    // is the same, so no restart is expected, in contrast to the new frame rate below.
    sizeCode.nResolution += 1;
    VideoCaptureParam faster = unchanged;
    faster.nFps += 5;
    const struct
    {
        const char* m_name;
        const VideoCaptureParam* m_param;
        DWORD m_channel;
        bool m_restart;
        std::vector<std::string> m_sent;
    } rows[] = {{"own, unchanged", &unchanged, kAVLocalCamera, false, {"25 " + toAll}},
                {"own, the size code alone", &sizeCode, kAVLocalCamera, false, {"25 " + toAll}},
                {"own, a new frame rate", &faster, kAVLocalCamera, true, {"25 " + toAll}},
                {"another's camera", &faster, kAVRemoteCamera, false, {"25 " + toOwner, "25 " + toAll}},
                {"an unknown channel", &faster, 0x01200999, false, {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_name);
        ClearRecords();
        Engine().ClearRecords();
        // The rows share one component. After the third row the own camera keeps the higher frame
        // rate, which the last part of the test relies on.
        component.OnSetVideoParam(row.m_param, row.m_channel);
        EXPECT_EQ(sent(), row.m_sent);
        EXPECT_EQ(!Engine().Calls("Stop").empty(), row.m_restart);
        // The restart is a stop followed by a start, and the two are expected together or not at
        // all. A stop alone would leave the viewers without a picture.
        EXPECT_EQ(!Engine().Calls("Start ").empty(), row.m_restart);
    }
    VideoCaptureParam copy{};
    component.GetVideoChannel()->GetCaptureParam(&copy, kAVRemoteCamera);
    EXPECT_EQ(copy.nFps, faster.nFps) << "the local copy of another's camera";

    // A property: another's camera sends exactly two units, one's own one.
    ClearRecords();
    // For another's camera the request goes to the owner and the notice to everybody. The dialog's
    // call must produce exactly one of each, without a repeat when the local copy is changed.
    component.OnSetVideoFilterParam(1, 20, kAVRemoteCamera);
    EXPECT_EQ(sent(), (std::vector<std::string>{"26 " + toOwner, "26 " + toAll}));
    ClearRecords();
    Engine().ClearRecords();
    component.OnSetVideoFilterParam(1, 20, kAVLocalCamera);
    EXPECT_EQ(sent(), (std::vector<std::string>{"26 " + toAll}));
    EXPECT_EQ(Engine().Calls("SetCaptureProperty").size(), 1u);

    // A paused camera takes new values and stays paused.
    Update(VideoRecord(kAVLocalCamera, kAVLocalUser), kUnsubscribe, kAVOtherUser);
    ASSERT_FALSE(component.GetVideoChannel()->Slot(0).m_bsendind);
    Engine().ClearRecords();
    // The camera still had the frame rate of the "faster" row, so these values are a real change.
    // They are stored without a start because the last viewer has just left.
    component.OnSetVideoParam(&unchanged, kAVLocalCamera);
    EXPECT_TRUE(Engine().Calls("Start ").empty());
    EXPECT_EQ(component.GetVideoChannel()->Slot(0).m_videoParam.fps, unchanged.nFps);
}

// The settings dialog over the component: filled from the video channel, the camera's paused window running
// again, the user's changes reaching the owner and everybody, others' notices refreshing it, the gateway's channel
// locked, and the dialog over the panel when the panel lies on the monitor right of the primary one.
TEST_F(AVVideoUnits, TheSettingsDialogShowsTheCameraAndSitsOverThePanelOnAFurtherMonitor)
{
    CKwTestClockHeld held;
    CVideoComponent& component = Ready();
    // The dialog is built from resources of the component's module, so the module has to be known
    // before the window is first opened.
    KwMeetCtlSetResourceModule(KwAVResourceInstance());
    const VideoCaptureParam camera{20, 0, 4, 640, 480, 393216, 0, 0, 1};
    // The values are put into the local copy of the other participant's camera. The dialog reads
    // its fields from this copy, so opening it needs no question to the owner.
    component.GetVideoChannel()->SetCaptureParam(&camera, kAVRemoteCamera);
    component.GetVideoChannel()->SetCaptureProperty(1, 40, kAVRemoteCamera);
    CVideoPlayWnd* wnd = component.GetPanel()->FindPlayWnd(kAVRemoteCamera);
    ASSERT_NE(wnd, nullptr);
    // The window is paused by hand, so that the check after PopUpSetWindow can show that opening
    // the settings lifts the pause.
    wnd->SetPause(TRUE);
    ClearRecords();

    component.PopUpSetWindow(kAVRemoteCamera);
    CSetVideoPanel& dialog = component.GetSetVideoPanel();
    HWND shown = dialog.m_hWnd;
    ASSERT_TRUE(::IsWindowVisible(shown));
    EXPECT_FALSE(wnd->IsPause()) << "opening the settings lets the video run";
    EXPECT_NE(::GetWindowLongW(shown, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(dialog.GetChannelId(), kAVRemoteCamera);
    EXPECT_EQ(::SendDlgItemMessageW(shown, CSetVideoPanel::kBitRate, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(::SendDlgItemMessageW(shown, CSetVideoPanel::kFps, CB_GETCURSEL, 0, 0), 3);
    // The track bar has no negative positions, so it shows the value plus 255. The property's
    // value 40 appears as 295, and the owner's later notice of -20 as 235.
    EXPECT_EQ(::SendDlgItemMessageW(shown, 3814, TBM_GETPOS, 0, 0), 295);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(shown, CSetVideoPanel::kSize)));
    // On the primary monitor: centred on the work area, as large as it was made.
    RECT client{};
    ::GetClientRect(shown, &client);
    RECT placed{};
    ::GetWindowRect(shown, &placed);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Comparing left + right with the work area's sum compares the two centres without a division.
    // The difference of 1 is allowed because an odd remainder cannot be split evenly.
    EXPECT_LE(std::abs((placed.left + placed.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((placed.top + placed.bottom) - (work.top + work.bottom)), 1);

    // The user's choice: a set request to the owner and a notice to everybody.
    const DWORD all = component.GetChannelAll().GetChannelId().GetBuffer();
    auto properties = [&] {
        std::vector<std::string> out;
        AVForSentUnits<CQuenAVCPduVideoFilterParam>(
            m_session, QUEN_AVC_VIDEO_FILTER_PARAM, [&](DWORD aDst, const CQuenAVCPduVideoFilterParam& aUnit) {
                out.push_back(std::to_string(aDst) + " set " + std::to_string(aUnit.IsSet()) + " " +
                              std::to_string(aUnit.GetType()) + "=" + std::to_string(aUnit.GetValue()));
            });
        return out;
    };
    // A click into the noise box changes property 0. The value is sent as 16, to the owner as a
    // request with mark 1 and then to everybody as a notice with mark 0.
    ClickAt(::GetDlgItem(shown, CSetVideoPanel::kNoise), 4, 4);
    EXPECT_EQ(properties(), (std::vector<std::string>{std::to_string(kAVOtherUser) + " set 1 0=16",
                                                      std::to_string(all) + " set 0 0=16"}));
    // The owner's notice of a new brightness moves the open dialog's track bar; one of another channel does not.
    Receive(kAVOtherUser,
            AVEncode(CQuenAVCPduVideoFilterParam(CQuenSID(kAVOtherUser), CQuenSID(kAVRemoteCamera), 0, 0, 1, -20)));
    EXPECT_EQ(::SendDlgItemMessageW(shown, 3814, TBM_GETPOS, 0, 0), 235);
    Receive(kAVOtherUser,
            AVEncode(CQuenAVCPduVideoFilterParam(CQuenSID(kAVOtherUser), CQuenSID(0x01200399), 0, 0, 1, 90)));
    // The dialog belongs to one channel. A notice for another one must leave its controls alone,
    // so the position is still that of the former notice.
    EXPECT_EQ(::SendDlgItemMessageW(shown, 3814, TBM_GETPOS, 0, 0), 235);
    Receive(kAVOtherUser, AVEncode(CQuenAVCPduVideoParam(CQuenSID(kAVOtherUser), CQuenSID(kAVRemoteCamera), 0, 0, 4,
                                                         2097152, 30, 0, KW_VIDEO_CODEC_H264)));
    EXPECT_EQ(::SendDlgItemMessageW(shown, CSetVideoPanel::kBitRate, CB_GETCURSEL, 0, 0), 10);
    EXPECT_EQ(::SendDlgItemMessageW(shown, CSetVideoPanel::kFps, CB_GETCURSEL, 0, 0), 5);

    // The channel the gateway sends: shown again over the panel on the right-hand monitor, without size and rate.
    CUpdateResource gateway(
        CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SEND_TO_323), CKwString(), kAVRemoteCamera),
        UPDATE_TYPE_ADD);
    // The channel is now the gateway's, and the gateway decides on its size and rate. The lock is
    // seen when the dialog is opened again further down.
    component.OnUpdateResource(1, &gateway);
    const RECT monitors[2] = {{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
    // The second monitor begins at x = 1024. The parent is moved to 1300, so the panel lies
    // entirely in that monitor's range, and a dialog placed by the primary monitor's work area
    // would show up on the wrong side.
    ASSERT_TRUE(KwPlatformSetMonitors(monitors, 2));
    ::SetWindowPos(m_parent, nullptr, 1300, 100, 640, 480, SWP_NOZORDER);
    component.PositionChanged(nullptr, nullptr);
    // Lets the messages that follow from the move be handled, so the panel has its final place
    // before the dialog is laid over it.
    Pump();
    ::DestroyWindow(shown);
    component.PopUpSetWindow(kAVRemoteCamera);
    // The dialog object is the same but has a new window since the old one was destroyed, so the
    // handle must be fetched again.
    shown = dialog.m_hWnd;
    ASSERT_TRUE(::IsWindowVisible(shown));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(shown, CSetVideoPanel::kSize)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(shown, CSetVideoPanel::kBitRate)));
    RECT panel{};
    ::GetClientRect(component.GetPanel()->GetHwnd(), &panel);
    ::MapWindowPoints(component.GetPanel()->GetHwnd(), nullptr, reinterpret_cast<POINT*>(&panel), 2);
    ASSERT_GE(panel.left, 1024);
    ::GetWindowRect(shown, &placed);
    // The place is worked out from the dialog's client size taken at the first opening: half the
    // difference to the panel's width is left free on each side. The window itself is 4 wider and
    // 22 higher than its client area, which is why it is not centred exactly by its outer edges.
    EXPECT_EQ(placed.left, panel.left + (panel.right - panel.left - client.right) / 2);
    EXPECT_EQ(placed.top, panel.top + (panel.bottom - panel.top - client.bottom) / 2);
    EXPECT_EQ(placed.right - placed.left, client.right + 4);
    EXPECT_EQ(placed.bottom - placed.top, client.bottom + 22);
    const RECT one[1] = {{0, 0, 1024, 768}};
    // The monitors belong to the platform and not to the fixture, so the single monitor is put
    // back for the tests that follow.
    KwPlatformSetMonitors(one, 1);
}

// Two conditions must hold together: the sender is the host, and the channel is one's own. The
// first unit fails the second condition, the next one fails the first. The refused units have to
// come before the accepted one, because the probe keeps all lines it has seen.
TEST_F(AVVideoUnits, CameraControlIsTakenFromTheHostForOwnChannelsOnly)
{
    Ready();
    CKwTestLogProbe probe;
    Receive(kAVHostUser, AVEncode(CQuenAVCPduVideoCtrlIndication(CQuenSID(kAVRemoteCamera), 5)));
    EXPECT_FALSE(AVLogged(probe, "CloudCtrlCamera, action"));
    Receive(kAVOtherUser, AVEncode(CQuenAVCPduVideoCtrlIndication(CQuenSID(kAVLocalCamera), 5)));
    EXPECT_FALSE(AVLogged(probe, "CloudCtrlCamera, action"));
    Receive(kAVHostUser, AVEncode(CQuenAVCPduVideoCtrlIndication(CQuenSID(kAVLocalCamera), 5)));
    EXPECT_TRUE(AVLogged(probe, "CloudCtrlCamera, action: 5"));
}

TEST_F(AVVideoUnits, OtherTypesAreDroppedWithAWarningOrSilently)
{
    Ready();
    CKwTestLogProbe probe;
    Receive(kAVOtherUser, AVEncode(CQuenAVCPduVoipParam(CQuenSID(kAVOtherUser), CQuenSID(kAVLocalUser), 0, 1, 0, 5)));
    EXPECT_TRUE(AVLogged(probe, "CVideoComponent::OnReceiveData, type(29) not support."));
    Receive(kAVOtherUser, std::string("\x14", 1));
    EXPECT_TRUE(AVLogged(probe, "CVideoComponent::OnReceiveData, type(0) not support."));
    // Type 25 is supported, but the unit breaks off after one more byte. It therefore passes the
    // check of the type and fails in the decoder, with a different log line.
    Receive(kAVOtherUser, std::string("\x19\x01", 2));
    EXPECT_TRUE(AVLogged(probe, "DecodePDU() fail"));
}

// Three threads count sent bytes while the test's own thread receives packets for 300 channels not
// seen before. The new entries grow the store of counts during the additions, so a missing lock
// would show as lost bytes or a crash.
TEST_F(AVVideoUnits, ByteCountsStayWholeAcrossTheEncodingThreads)
{
    CVideoComponent& component = Ready();
    constexpr int kPackets = 3000;
    std::vector<std::thread> senders;
    for (DWORD t = 0; t < 3; ++t) {
        // Each sender has a channel id of its own, and t is captured by value since the loop
        // changes it while the thread is running.
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPackets; ++i) {
                (void)component.SendComponentData(CQuenSID(0x01200a00 + t), "abcd", 4, DATA_PRIORITY_HIGH, 5);
            }
        });
    }
    for (DWORD i = 0; i < 300; ++i) {
        Receive(kAVOtherUser, VideoUnit(AVRtp(0x01300000 + i, 12)));
    }
    // The threads are joined before any count is read, so the expected 4 * 3000 = 12000 bytes per
    // channel are complete.
    for (std::thread& sender : senders) {
        sender.join();
    }
    for (DWORD t = 0; t < 3; ++t) {
        EXPECT_EQ(component.RecvBytes(0x01200a00 + t), 4u * kPackets);
    }
    EXPECT_EQ(component.RecvBytes(0x01300000 + 299), 12u);
}

// An id may name a user or a channel. For a channel, the command to the container carries the
// owner, the status word and the channel's id, in this order. An id found neither in the roster
// nor among the channels leads to no command.
TEST_F(AVVideoUnits, DeviceStatusIsReportedOnlyForKnownUsersAndChannels)
{
    CVideoComponent& component = Ready();
    m_container.m_commands.clear();
    component.UpdateDeviceStatus(0x01200e01, 0);
    component.UpdateDeviceStatus(0x01200999, 1);
    EXPECT_TRUE(m_container.CommandsOf(KW_VIDEO_CMD_DEVICE_STATUS).empty());
    component.UpdateDeviceStatus(kAVRemoteCamera, 1);
    component.UpdateDeviceStatus(kAVLocalUser, 0);
    const auto commands = m_container.CommandsOf(KW_VIDEO_CMD_DEVICE_STATUS);
    // An ASSERT, because the two entries are indexed right after it.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].m_words, (std::vector<DWORD>{kAVOtherUser, 0xA0000000u, kAVRemoteCamera}));
    EXPECT_EQ(commands[1].m_words[0], kAVLocalUser);
    EXPECT_NE(commands[1].m_words[1] & KW_VIDEO_STATUS_DEVICE, 0u);
}

// The panel's windows ask the real component: a play window of another participant's video, as a role and the
// session's view state make the privileges.
class AVVideoWindowCommands : public AVVideoComponent
{
public:
    // Opens the remote camera under the given role, view and flags, and returns its window or
    // null. The synchronised view is switched on before the channel arrives. With the viewing bit
    // in aFlags the record itself opens the video, so it is not opened a second time here.
    CVideoPlayWnd* Viewed(DWORD aRole, bool aSync, DWORD aFlags)
    {
        CVideoComponent& component = Enrolled({}, aRole);
        if (aSync) {
            CUpdateResource sync(CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SYNC), CKwString(), 8),
                                 UPDATE_TYPE_ADD);
            component.OnUpdateResource(1, &sync);
        }
        Update(VideoRecord(kAVRemoteCamera, kAVOtherUser, std::string("\x01", 1), aFlags), UPDATE_TYPE_ADD);
        if ((aFlags & av_Channel_subed) == 0) {
            EXPECT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
        }
        CVideoPlayWnd* wnd =
            component.GetPanel() != nullptr ? component.GetPanel()->FindPlayWnd(kAVRemoteCamera) : nullptr;
        if (wnd != nullptr) {
            // Placed as the posted arrangement would, without running the message loop.
            SetWindowPos(wnd->GetHwnd(), nullptr, 1, 1, 176, 144, SWP_NOZORDER);
        }
        // What was needed to get the video open is dropped, so the tests see only what their own
        // clicks and commands cause.
        ClearRecords();
        Engine().ClearRecords();
        return wnd;
    }
    // Reads the current flags of the remote camera. The record must exist, which it does after
    // Viewed.
    DWORD Word() { return m_component->FindChannel(CQuenSID(kAVRemoteCamera))->GetChannelWord(); }
};

// The same video is tried under nine combinations. A host keeps every right, even with a must-see
// video or a synchronised view. An attendee loses full screen as soon as either applies. A
// presenter may turn videos off, but not beside a must-see one.
TEST_F(AVVideoWindowCommands, ADoubleClickAndTheMenuFollowTheComponentsPrivileges)
{
    const DWORD kMust = av_Channel_mustsub | av_Channel_subed;
    const struct
    {
        const char* m_name;
        DWORD m_role;
        bool m_sync;
        DWORD m_flags;
        bool m_full; // a double click goes full screen
        bool m_turnOff; // 13027 enabled, and choosing it turns the video off
        bool m_mustSee; // 13042 enabled
    } rows[] = {{"host", ROLE_HOST, false, 0, true, true, true},
                {"host, must see", ROLE_HOST, false, kMust, true, true, true},
                {"host, synchronised", ROLE_HOST, true, 0, true, true, true},
                {"attendee", 0, false, 0, true, false, false},
                {"attendee, must see", 0, false, kMust, false, false, false},
                {"attendee, synchronised", 0, true, 0, false, false, false},
                {"presenter", ROLE_PRESENTOR, false, 0, true, true, false},
                {"presenter beside a must-see video", ROLE_PRESENTOR, false, kMust, false, false, false},
                {"audience", KW_VIDEO_ROLE_AUDIENCE, false, 0, false, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_name);
        CVideoPlayWnd* wnd = Viewed(row.m_role, row.m_sync, row.m_flags);
        ASSERT_NE(wnd, nullptr);
        SendMessageW(wnd->GetHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(wnd->IsFullScreen() != 0, row.m_full);
        const bool host = (row.m_role & ROLE_HOST) != 0;
        EXPECT_EQ((Word() & av_Channel_fullscreen) != 0, row.m_full && host) << "only the host's record changes";
        EXPECT_EQ(Engine().Calls("SetDisplayMode").size(), row.m_full ? 1u : 0u) << "the view is told";
        if (wnd->IsFullScreen()) {
            // A second double click brings the window back. The menu part below must start from
            // the normal state in every row.
            SendMessageW(wnd->GetHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
            ASSERT_FALSE(wnd->IsFullScreen());
            m_component->GetPanel()->SetWndPosTop(FALSE);
        }

        KwPlatformMenuClearRecords();
        // The choice is queued before the right click, because the menu runs inside that message
        // and takes its answer from the queue. The records show which entries were greyed at that
        // time.
        KwPlatformMenuPushCommand(13027);
        SendMessageW(wnd->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
        const std::vector<KwPlatformMenuRecord> shown = KwPlatformMenuRecords();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ((AVShownState(shown[0], 13027) & MF_GRAYED) == 0, row.m_turnOff);
        EXPECT_EQ((AVShownState(shown[0], 13042) & MF_GRAYED) == 0, row.m_mustSee);
        // The same entry is chosen in every row. Where it was greyed, the choice must have no
        // effect, so the viewing bit and the window stay.
        EXPECT_EQ((Word() & av_Channel_subed) == 0, row.m_turnOff) << "the choice reached the component";
        EXPECT_EQ(m_component->GetPanel()->PlayWndCount(), row.m_turnOff ? 0u : 1u);
    }
}

TEST_F(AVVideoWindowCommands, ThePanelsQueriesAndCommandsAnswerFromTheSession)
{
    constexpr DWORD kUnviewed = kAVRemoteCamera + 0x100;
    for (const DWORD role : {DWORD{0}, ROLE_HOST}) {
        const bool host = role != 0;
        SCOPED_TRACE(host ? "host" : "attendee");
        CVideoComponent& component = Enrolled({"Cam A"}, role);
        Update(VideoRecord(kAVLocalCamera, kAVLocalUser), UPDATE_TYPE_ADD);
        Update(VideoRecord(kAVRemoteCamera, kAVOtherUser), UPDATE_TYPE_ADD);
        Update(VideoRecord(kUnviewed, kAVOtherUser + 0x100), UPDATE_TYPE_ADD);
        ASSERT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
        // The synchronised view is on from here, which gives the attendee fewer rights than the
        // host. Several of the answers and commands below differ between the two for this reason.
        CUpdateResource sync(CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SYNC), CKwString(), 8),
                             UPDATE_TYPE_ADD);
        component.OnUpdateResource(1, &sync);
        CVideoPresentWnd& panel = *component.GetPanel();
        ClearRecords();

        const struct
        {
            DWORD m_code;
            DWORD m_in;
            DWORD m_answer;
        } queries[] = {{61, kAVLocalCamera, 1},
                       {61, kAVRemoteCamera, 0},
                       {64, 0, 3},
                       {69, 0, host ? 0u : 1u},
                       {72, 0, 0},
                       {68, 2, host ? 1u : 0u},
                       {68, 128, host ? 1u : 0u},
                       {70, 0, 0},
                       {66, 0, 0}};
        for (const auto& query : queries) {
            EXPECT_EQ(panel.GetInfoFromSession(query.m_code, query.m_in), query.m_answer)
                << query.m_code << " " << query.m_in;
        }

        // Codes out of range and a missing record are dropped before anything is read.
        EXPECT_EQ(component.VideoWndCallBack(nullptr), 0);
        for (DWORD code : {2u, 84u}) {
            // The parameter 0x10 is not a readable address, so following it for a code outside the
            // range would crash the test.
            VideoWndCmd cmd{code, 0x10};
            EXPECT_EQ(component.VideoWndCallBack(&cmd), 1);
        }
        EXPECT_TRUE(ChannelUpdates().empty());

        // Pausing a viewed video unsubscribes it and keeps it viewed; an unviewed one sends nothing.
        DWORD pause[2] = {kAVRemoteCamera, 1};
        // The two words are the channel and the new state. Pausing sends "4" and resuming "3", so
        // the owner sees a viewer leave and return, while the viewing bit stays set all the time.
        panel.SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(pause));
        EXPECT_EQ(Word() & (av_Channel_pause | av_Channel_subed), av_Channel_pause | av_Channel_subed);
        pause[1] = 0;
        panel.SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(pause));
        EXPECT_EQ(Word() & av_Channel_pause, 0u);
        DWORD unviewed[2] = {kUnviewed, 1};
        panel.SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(unviewed));
        EXPECT_EQ(ChannelUpdates(), (std::vector<std::string>{"4 " + std::to_string(kAVRemoteCamera),
                                                              "3 " + std::to_string(kAVRemoteCamera)}));

        // A pan button on another participant's video sends one camera unit to everybody; on one's own camera
        // nothing leaves.
        panel.SendCommand(11, kAVRemoteCamera);
        panel.SendCommand(19, kAVLocalCamera);
        const auto sent = m_session.SentData();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].m_dst, component.GetChannelAll().GetChannelId().GetBuffer());
        // Command 11 on the panel becomes action 1 in the unit. The channel travels inside the
        // unit, since the unit itself is addressed to everybody.
        EXPECT_EQ(sent[0].m_bytes, AVEncode(CQuenAVCPduVideoCtrlIndication(CQuenSID(kAVRemoteCamera), 1)));

        // In the synchronised view the client core cannot pause one's own camera; its play window can.
        const auto localPaused = [&] {
            return (component.FindChannel(CQuenSID(kAVLocalCamera))->GetChannelWord() & av_Channel_pause) != 0;
        };
        // The call returns 0 although nothing was paused, so the result does not tell a refusal
        // from a success. The flag has to be read.
        EXPECT_EQ(component.PauseVideo(kAVLocalCamera, 1), 0);
        EXPECT_FALSE(localPaused());
        DWORD own[2] = {kAVLocalCamera, 1};
        panel.SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(own));
        EXPECT_TRUE(localPaused());
        own[1] = 0;
        panel.SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(own));
        EXPECT_FALSE(localPaused());

        // Only the host makes the picture in picture everybody's.
        DWORD pip[2] = {1, 1};
        // Both words set give 0x300, made up of 0x200 for the view and 0x100 for the
        // synchronisation. Clearing the view later leaves 0x300 - 0x200 = 0x100.
        panel.SendCommand(KW_VIDEO_WND_PIP_SYNC, reinterpret_cast<DWORD_PTR>(pip));
        ASSERT_EQ(m_session.m_resources.size(), host ? 1u : 0u);
        if (host) {
            EXPECT_EQ(m_session.m_resources[0].m_UpdateType, UPDATE_TYPE_ADD);
            EXPECT_EQ(m_session.m_resources[0].m_Resource.GetValue(), 0x300u);
            EXPECT_EQ(m_session.m_resources[0].m_Resource.GetParam1(), kAVLocalUser) << "the owner's id";
            EXPECT_EQ(panel.GetInfoFromSession(70, 0), 0x100u);
            // The view bit alone changes; the synchronisation bit stays.
            DWORD view[1] = {0};
            panel.SendCommand(KW_VIDEO_WND_PIP_VIEW, reinterpret_cast<DWORD_PTR>(view));
            ASSERT_EQ(m_session.m_resources.size(), 2u);
            // No echo came between the two publications, yet the second is a change and not an
            // addition. The host remembers its own resource when sending it, unlike the gateway's
            // channel, which waits for the session.
            EXPECT_EQ(m_session.m_resources[1].m_UpdateType, UPDATE_TYPE_MODIFY);
            EXPECT_EQ(m_session.m_resources[1].m_Resource.GetValue(), 0x100u);
        }

        // The host publishes its view from the caption bar's commands; a participant only switches the
        // synchronised view, which its bar offers only to the host. The participant mirrors 16:9 (bit 0x20 clear).
        const std::string r = std::to_string(kAVRemoteCamera);
        DWORD syncOn[2] = {1, 0};
        DWORD syncOff[2] = {0, 0};
        // The value of type 24 is a sum of bits: 8 for the synchronised view and 32 for 4:3 cells.
        // The host in 4:3 sends 8 + 32 = 40, and 32 when it switches off; the attendee in 16:9
        // sends 8 and 0. The rows depend on their order: after "sync off", command 4 publishes
        // nothing any more.
        const struct
        {
            BOOL m_flat;
            DWORD m_code;
            DWORD_PTR m_param;
            std::vector<std::string> m_host;
            std::vector<std::string> m_attendee;
        } commands[] = {{FALSE, 4, 0, {"0 25=" + r}, {}},
                        {TRUE, 3, 0, {"2 25=0"}, {}},
                        {TRUE, 8, 0, {"2 24=40"}, {}},
                        {TRUE, 54, kAVRemoteCamera, {"0 22=" + r}, {"0 22=" + r}},
                        {TRUE, 5, reinterpret_cast<DWORD_PTR>(syncOn), {"2 24=40", "2 25=0"}, {"2 24=8"}},
                        {TRUE, 5, reinterpret_cast<DWORD_PTR>(syncOff), {"2 24=32"}, {"2 24=0"}},
                        {TRUE, 4, 0, {}, {}}};
        for (const auto& command : commands) {
            SCOPED_TRACE(command.m_code);
            m_session.m_resources.clear();
            // The layout is set on the caption before the command, because the publication reads
            // it from there. In the flat layout there is no first user and the value is 0,
            // otherwise it is the first video's channel.
            panel.GetCaptionWnd().SetFlatStatus(command.m_flat, FALSE);
            panel.SendCommand(command.m_code, command.m_param);
            EXPECT_EQ(ResourceUpdates(), host ? command.m_host : command.m_attendee);
            for (const CUpdateResource& update : m_session.m_resources) {
                EXPECT_EQ(update.m_Resource.GetParam1(), kAVLocalUser) << "the owner's id";
            }
        }
        EXPECT_EQ(panel.GetInfoFromSession(65, 0), 0u) << "the gateway's channel changes with the session's echo";

        // Must see: the record goes out, then every other record, not viewed, so that everybody follows; the
        // must-see record is not sent a second time.
        ClearRecords();
        DWORD must[2] = {1, kAVRemoteCamera};
        // Command 5 has two uses, told apart by the second word. With 0 it switches the
        // synchronised view, as in the rows above; with a channel id it makes that video must-see.
        panel.SendCommand(5, reinterpret_cast<DWORD_PTR>(must));
        EXPECT_NE(Word() & av_Channel_mustsub, 0u);
        const std::vector<std::string> updates = ChannelUpdates();
        // Three channels are stored, so three updates are right: the must-see record first, then
        // the two others once each.
        ASSERT_EQ(updates.size(), 3u);
        EXPECT_EQ(updates[0], "2 " + r);
        for (size_t i = 0; i < m_session.m_channels.size(); ++i) {
            const CQuenChannel& sent = m_session.m_channels[i].m_Channel;
            EXPECT_EQ(sent.GetChannelId().GetBuffer() == kAVRemoteCamera, i == 0);
            EXPECT_EQ((sent.GetChannelWord() & av_Channel_subed) != 0, i == 0) << sent.GetChannelId().GetBuffer();
        }
    }
}

// The overlay text is the user's name followed by the camera's name, with "Paused: " in front
// while the video is paused. The user's name belongs to the container and the camera's to the
// channel data, so either can change without the other.
TEST_F(AVVideoWindowCommands, ThePlayWindowShowsTheNameAndStateOverTheVideo)
{
    CVideoComponent& component = Enrolled({});
    const std::u16string ann = u"Ann";
    // Names are kept per node, so the key has the low byte cleared. Three UTF-16 characters take 6
    // bytes, and the length must be given since each of them contains a zero byte.
    m_container.m_names[kAVOtherUser & 0xFFFFFF00u] = CKwString(reinterpret_cast<const char*>(ann.data()), 6);
    const std::u16string cam = u"Cam";
    Update(VideoRecord(kAVRemoteCamera, kAVOtherUser,
                       std::string("\x01", 1) + std::string(reinterpret_cast<const char*>(cam.data()), 6)),
           UPDATE_TYPE_ADD);
    ASSERT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
    CVideoPresentWnd& panel = *component.GetPanel();
    CVideoPlayWnd* wnd = panel.FindPlayWnd(kAVRemoteCamera);
    ASSERT_NE(wnd, nullptr);
    SetWindowPos(wnd->GetHwnd(), nullptr, 1, 1, 176, 144, SWP_NOZORDER);
    // Finds the engine's view by its window handle and copies the texts under the engine's lock,
    // because they are shared with the engine. A window without a view gives an empty list, so a
    // caller must check before taking the first entry.
    auto overlayOf = [&](CVideoPlayWnd* aWnd) {
        for (CAVRecordingView* view : Engine().Views()) {
            if (view->m_hWnd == aWnd->GetHwnd()) {
                std::lock_guard<std::mutex> guard(Engine().Lock());
                return view->m_texts;
            }
        }
        return std::vector<std::pair<std::string, BOOL>>{};
    };
    auto overlay = [&] { return overlayOf(wnd); };
    std::vector<std::pair<std::string, BOOL>> texts = overlay();
    ASSERT_EQ(texts.size(), 2u) << "the name and the statistics";
    EXPECT_EQ(texts[0], (std::pair<std::string, BOOL>{"AnnCam", TRUE}));
    EXPECT_EQ(texts[1].second, FALSE);

    // A new name reaches the window by the client core's command and by the name's update alike.
    auto rename = [&](const std::u16string& aName) {
        m_container.m_names[kAVOtherUser & 0xFFFFFF00u] =
            CKwString(reinterpret_cast<const char*>(aName.data()), aName.size() * 2);
    };
    rename(u"Bob");
    component.HandleAVCmd(25, kAVOtherUser);
    EXPECT_EQ(overlay()[0].first, "BobCam");
    rename(u"Cy");
    // On this path as well the shown name is the container's. The container must therefore have
    // the new name before the component is told of the change.
    component.UpdateUserName(kAVOtherUser, CKwString());
    EXPECT_EQ(overlay()[0].first, "CyCam");
    rename(u"Ann");
    component.HandleAVCmd(25, kAVHostUser);
    // The container already says "Ann", but the command named the host. The window keeps its old
    // text until its own user is named, which happens further down.
    EXPECT_EQ(overlay()[0].first, "CyCam") << "another user's videos only";

    // An H.323 terminal's video shows the user's name alone.
    constexpr DWORD kTerminal = kAVRemoteCamera + 0x100;
    m_container.m_names[(kAVOtherUser + 0x100) & 0xFFFFFF00u] = CKwString("T\0", 2);
    Update(VideoRecord(kTerminal, kAVOtherUser + 0x100,
                       std::string("\x01", 1) + std::string(reinterpret_cast<const char*>(cam.data()), 6),
                       av_Channel_263video),
           UPDATE_TYPE_ADD);
    ASSERT_EQ(component.OpenUserVideo(kAVOtherUser + 0x100, kTerminal), 0);
    CVideoPlayWnd* terminal = panel.FindPlayWnd(kTerminal);
    ASSERT_NE(terminal, nullptr);
    component.HandleAVCmd(25, kAVOtherUser + 0x100);
    ASSERT_FALSE(overlayOf(terminal).empty());
    EXPECT_EQ(overlayOf(terminal)[0].first, "T");
    // Catches up on the last change of name: the window still shows "CyCam" because the command
    // before it named another user. Without this call the paused text below would read "Cy" and
    // not "Ann".
    component.HandleAVCmd(25, kAVOtherUser);

    DWORD pause[2] = {kAVRemoteCamera, 1};
    panel.SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(pause));
    EXPECT_EQ(overlay()[0].first, "Paused: AnnCam");

    // The caption's name button hides the names.
    SendMessageW(panel.GetCaptionWnd().m_hWnd, WM_COMMAND, 0,
                 reinterpret_cast<LPARAM>(panel.GetCaptionWnd().GetButton(CVideoCaptionWnd::kName).m_hWnd));
    EXPECT_FALSE(panel.GetCaptionWnd().IsShowName());
    // The text stays in the overlay and only its visible mark changes, so showing the names again
    // needs no new text.
    EXPECT_EQ(overlay()[0], (std::pair<std::string, BOOL>{"Paused: AnnCam", FALSE}));
}

TEST_F(AVVideoWindowCommands, TheLoopShowsTheUnviewedVideosInTurnAndKeepsTheirLastPictures)
{
    CVideoComponent& component = Enrolled({});
    std::vector<DWORD> ids;
    for (DWORD k = 0; k < 5; ++k) {
        ids.push_back(kAVRemoteCamera + k * 0x100);
        Update(VideoRecord(ids.back(), kAVOtherUser + k * 0x100), UPDATE_TYPE_ADD);
    }
    CVideoPresentWnd& panel = *component.GetPanel();
    ZrPixmap* picture = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, 176, 144, 4);
    ASSERT_NE(picture, nullptr);
    // The engine hands out this picture as the last one a view displayed. It is what the loop
    // finds when it takes a video out of a window.
    Engine().SetDisplayImage(picture);
    // The videos the loop shows.
    auto shown = [&] {
        std::vector<DWORD> out;
        for (const auto& entry : component.Channels()) {
            const DWORD word = entry.second->GetChannelWord();
            // Both bits are needed. A video the user opened has the viewing bit without the loop
            // bit and is not counted as shown by the loop.
            if ((word & (av_Channel_subed | av_Channel_loop)) == (av_Channel_subed | av_Channel_loop)) {
                out.push_back(entry.first.GetBuffer());
            }
        }
        return out;
    };

    // Two videos a step over A B C D E: C D, then E A, then B C; the loop's two windows are all there is.
    DWORD loop[2] = {30, 2};
    panel.SendCommand(6, reinterpret_cast<DWORD_PTR>(loop));
    ASSERT_TRUE(component.IsLoopRunning());
    EXPECT_EQ(shown(), (std::vector<DWORD>{ids[2], ids[3]}));
    EXPECT_EQ(panel.PlayWndCount(), 2u);
    // The step is called directly in place of waiting for the loop's timer, so the test does not
    // depend on time.
    component.LoopingVideoProc();
    // The step brings E and then A, but the list follows the map's keys, so A comes first.
    EXPECT_EQ(shown(), (std::vector<DWORD>{ids[0], ids[4]}));
    EXPECT_EQ(panel.PlayWndCount(), 2u);
    // The window that showed C keeps its picture, and A starts over it.
    for (size_t i = 0; i < panel.PlayWndCount(); ++i) {
        HWND wnd = panel.PlayWnd(i)->GetHwnd();
        const ZrPixmap* kept = component.LoopPicture(wnd);
        ASSERT_NE(kept, nullptr);
        // The component keeps a copy of its own. The picture belongs to the engine's side and may
        // change or go while the copy is still drawn under the next video.
        EXPECT_NE(kept, picture);
        EXPECT_EQ(kept->width, 176);
        bool drawnOver = false;
        for (CAVRecordingView* view : Engine().Views()) {
            // The new view must have the kept picture as its background, so the window shows the
            // former video until the first frame arrives and does not turn black.
            drawnOver = drawnOver || (view->m_hWnd == wnd && view->m_pBackground == kept);
        }
        EXPECT_TRUE(drawnOver);
    }
    component.LoopingVideoProc();
    EXPECT_EQ(shown(), (std::vector<DWORD>{ids[1], ids[2]}));

    // A video the user opens leaves the loop; one the loop shows cannot be closed by the user.
    EXPECT_EQ(component.OpenUserVideo(kAVOtherUser, ids[0]), 0);
    // Five videos less the one the user opened leave four. A video in both places would be
    // switched off by the loop's next step although the user wants to see it.
    EXPECT_EQ(component.LoopChannels().size(), 4u);
    // The request reports success but has no effect, as the video belongs to the loop. Closing it
    // would leave the loop with an empty window until its next step.
    EXPECT_EQ(component.CloseUserVideo(kAVOtherUser, ids[1]), 0);
    EXPECT_NE(component.FindChannel(CQuenSID(ids[1]))->GetChannelWord() & av_Channel_subed, 0u);

    // A video the host makes everybody's ends the loop: its videos go off and its windows away.
    Update(VideoRecord(ids[3], kAVOtherUser + 0x300, std::string("\x01", 1), av_Channel_mustsub | av_Channel_subed),
           UPDATE_TYPE_MODIFY);
    EXPECT_FALSE(component.IsLoopRunning());
    EXPECT_EQ(shown(), std::vector<DWORD>{});
    std::vector<DWORD> windows;
    for (size_t i = 0; i < panel.PlayWndCount(); ++i) {
        windows.push_back(panel.PlayWnd(i)->GetChannelId());
    }
    // What remains is A, which the user opened, and D, which the host made must-see. The two
    // windows of the loop are gone with it.
    EXPECT_EQ(windows, (std::vector<DWORD>{ids[0], ids[3]}));
    // The component goes before the picture is released, because its views were working with the
    // engine's picture.
    m_component.reset();
    ZrPixmap_DestroyLinear(picture);
}

// The loop rotates only when it has more videos than a step shows, leaves a full-screen video alone, and stops on a
// zero interval or a zero count.
TEST_F(AVVideoWindowCommands, TheLoopRotatesOnlyWhatItCanAndStopsOnAZero)
{
    const struct
    {
        const char* m_name;
        DWORD m_channels;
        // An index equal to the number of channels is never reached by the loop that makes them,
        // so no record gets the full-screen flag.
        DWORD m_fullScreen; // index, or m_channels for none
        DWORD m_perStep;
        std::vector<DWORD> m_first;
        std::vector<DWORD> m_second;
    } rows[] = {{"three over two", 2, 2, 3, {0, 1}, {0, 1}},
                {"a full-screen video is left alone", 5, 2, 2, {3}, {0, 4}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_name);
        CVideoComponent& component = Enrolled({});
        std::vector<DWORD> ids;
        for (DWORD k = 0; k < row.m_channels; ++k) {
            ids.push_back(kAVRemoteCamera + k * 0x100);
            Update(VideoRecord(ids.back(), kAVOtherUser + k * 0x100, std::string("\x01", 1),
                               k == row.m_fullScreen ? av_Channel_fullscreen : 0),
                   UPDATE_TYPE_ADD);
        }
        auto shown = [&] {
            std::vector<DWORD> out;
            for (DWORD k = 0; k < row.m_channels; ++k) {
                const DWORD word = component.FindChannel(CQuenSID(ids[k]))->GetChannelWord();
                if ((word & (av_Channel_subed | av_Channel_loop)) == (av_Channel_subed | av_Channel_loop)) {
                    out.push_back(k);
                }
            }
            return out;
        };
        DWORD loop[2] = {30, row.m_perStep};
        component.GetPanel()->SendCommand(6, reinterpret_cast<DWORD_PTR>(loop));
        EXPECT_EQ(shown(), row.m_first);
        component.LoopingVideoProc();
        EXPECT_EQ(shown(), row.m_second);
    }
    // The words are the interval and the number of videos a step. The first pair has a count of 0,
    // the second an interval of 0, and either one is enough to end the loop.
    for (const auto& stop : {std::pair<DWORD, DWORD>{60, 0}, std::pair<DWORD, DWORD>{0, 1}}) {
        SCOPED_TRACE(stop.first);
        CVideoComponent& component = Enrolled({});
        for (DWORD k = 0; k < 3; ++k) {
            Update(VideoRecord(kAVRemoteCamera + k * 0x100, kAVOtherUser + k * 0x100), UPDATE_TYPE_ADD);
        }
        DWORD loop[2] = {30, 1};
        component.GetPanel()->SendCommand(6, reinterpret_cast<DWORD_PTR>(loop));
        ASSERT_TRUE(component.IsLoopRunning());
        DWORD words[2] = {stop.first, stop.second};
        component.GetPanel()->SendCommand(6, reinterpret_cast<DWORD_PTR>(words));
        EXPECT_FALSE(component.IsLoopRunning());
        // The loop takes its windows and its subscriptions along when it ends. Subscriptions left
        // behind would let cameras go on sending to nobody.
        EXPECT_EQ(component.GetPanel()->PlayWndCount(), 0u);
        EXPECT_EQ(component.SubscribedCount(), 0u);
    }
}

TEST_F(AVVideoWindowCommands, AParticipantMirrorsTheHostsSynchronisedView)
{
    constexpr DWORD kSecond = kAVRemoteCamera + 0x100;
    for (const DWORD role : {DWORD{0}, ROLE_HOST}) {
        const bool host = role != 0;
        SCOPED_TRACE(host ? "host" : "attendee");
        CVideoComponent& component = Enrolled({}, role);
        Update(VideoRecord(kAVRemoteCamera, kAVOtherUser), UPDATE_TYPE_ADD);
        Update(VideoRecord(kSecond, kAVOtherUser + 0x100), UPDATE_TYPE_ADD);
        ASSERT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
        // The user given is not the owner of this channel, whose id is 0x100 higher, and the call
        // still succeeds. The channel's id decides which video is opened.
        ASSERT_EQ(component.OpenUserVideo(kAVOtherUser, kSecond), 0);
        CVideoPresentWnd& panel = *component.GetPanel();
        CVideoPlayWnd* wnd = panel.FindPlayWnd(kAVRemoteCamera);
        SetWindowPos(wnd->GetHwnd(), nullptr, 1, 1, 176, 144, SWP_NOZORDER);
        // Opens the window's menu with 0 queued as the answer, so nothing is chosen, and tells
        // whether entry 13026 was usable. More or fewer than one menu counts as not enabled.
        auto pauseEnabled = [&] {
            KwPlatformMenuClearRecords();
            KwPlatformMenuPushCommand(0);
            SendMessageW(wnd->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
            const std::vector<KwPlatformMenuRecord> shown = KwPlatformMenuRecords();
            return shown.size() == 1 && (AVShownState(shown[0], 13026) & MF_GRAYED) == 0;
        };

        // In the order the host publishes them: the synchronised view, then its layout.
        CUpdateResource updates[] = {
            {CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SYNC), CKwString(), 8), UPDATE_TYPE_ADD},
            {CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_LAYOUT), CKwString(), kSecond), UPDATE_TYPE_ADD}};
        component.OnUpdateResource(2, updates);
        EXPECT_EQ(panel.GetCaptionWnd().IsSync() != 0, !host);
        EXPECT_EQ(panel.Is43() != 0, host) << "bit 0x20 clear: 16:9";
        EXPECT_EQ(panel.IsFlat() != 0, host);
        // The layout resource names the host's first video. The participant puts that one in
        // front, although it had opened the other one first, while the host's own order stays
        // untouched.
        EXPECT_EQ(panel.PlayWnd(0)->GetChannelId(), host ? kAVRemoteCamera : kSecond) << "the host's first video";
        EXPECT_EQ(pauseEnabled(), host) << "a mirrored view is not paused";

        CUpdateResource off(updates[0].m_Resource, UPDATE_TYPE_REMOVE);
        component.OnUpdateResource(1, &off);
        EXPECT_FALSE(panel.GetCaptionWnd().IsSync());
        // Removing the resource ends the mirroring but leaves the window open, so its menu can
        // still be asked. Changing the value to 0, as done next, also closes the participant's
        // videos.
        EXPECT_TRUE(pauseEnabled());

        // The host switching the synchronised view off closes the participant's videos; the host keeps its own.
        component.OnUpdateResource(1, &updates[0]);
        ClearRecords();
        CUpdateResource cleared(CQuenResource(static_cast<RESOURCE_TYPE>(KW_VIDEO_RES_SYNC), CKwString(), 0),
                                UPDATE_TYPE_MODIFY);
        component.OnUpdateResource(1, &cleared);
        EXPECT_FALSE(panel.GetCaptionWnd().IsSync());
        EXPECT_TRUE(panel.GetCaptionWnd().IsFlatEnabled() && panel.GetCaptionWnd().Is43Enabled());
        // In the attendee's run the window held in wnd has been closed at this point, so neither
        // it nor pauseEnabled may be used from here on.
        EXPECT_EQ(panel.PlayWndCount(), host ? 2u : 0u);
        EXPECT_EQ(ChannelUpdates().size(), host ? 0u : 2u) << "one unsubscription a video";
        const auto sync = m_container.CommandsOf(KW_VIDEO_CMD_SYNC);
        ASSERT_FALSE(sync.empty());
        EXPECT_EQ(sync.back().m_words, std::vector<DWORD>{0});

        // A video everybody must see stays when the synchronised view ends; nothing else is opened.
        ASSERT_EQ(component.OpenUserVideo(kAVOtherUser, kAVRemoteCamera), 0);
        // The first entry of the array is used again, so the view is synchronised with the same
        // value 8 as before.
        component.OnUpdateResource(1, &updates[0]);
        Update(
            VideoRecord(kSecond, kAVOtherUser + 0x100, std::string("\x01", 1), av_Channel_mustsub | av_Channel_subed),
            UPDATE_TYPE_MODIFY);
        component.OnUpdateResource(1, &cleared);
        const DWORD second = component.FindChannel(CQuenSID(kSecond))->GetChannelWord();
        EXPECT_NE(second & av_Channel_subed, 0u) << "the must-see video";
        EXPECT_NE(panel.FindPlayWnd(kSecond), nullptr);
        // The participant's own video is kept as well. With a must-see video present, the end of
        // the synchronised view closes nothing, whereas without one it closed both.
        EXPECT_NE(component.FindChannel(CQuenSID(kAVRemoteCamera))->GetChannelWord() & av_Channel_subed, 0u)
            << "not closed beside a must-see video";
    }
}

} // namespace

namespace {

// The client core's commands: the panel's hide button and pop state follow the conference window's layout, the
// meeting's limits are kept, the viewed channels counted; and the cameras come back from its settings wizard.
// The host's publishers of the synchronised view: the layout and the 4:3 mode go out only from the host while the
// view is synchronised; the loop's count only from the host (or unchecked); the sync switch from anyone who calls.
TEST_F(AVVideoWindowCommands, PublishersSendOnlyAsHostAndTheViewsOnlyInSync)
{
    const struct
    {
        const char* m_name;
        // Each row calls one publisher directly on the component, so what is tested is the
        // publisher's own check of role and view and not the panel's buttons.
        std::function<void(CVideoComponent&)> m_publish;
        std::vector<std::string> m_sent[4]; // host in sync, host alone, attendee in sync, attendee alone
    } rows[] = {
        {"the layout (flat: no first user)",
         [](CVideoComponent& aComponent) { aComponent.NotifyVideoLayout(); },
         {{"0 25=0"}, {}, {}, {}}},
        {"the 4:3 cells",
         [](CVideoComponent& aComponent) { aComponent.NotifyViewSizeChange(); },
         {{"2 24=40"}, {}, {}, {}}},
        {"the loop's count, checked",
         [](CVideoComponent& aComponent) { aComponent.SetVideoLoopNum(3, TRUE); },
         {{"2 23=3"}, {"0 23=3"}, {}, {}}},
        {"the loop's count, unchecked",
         [](CVideoComponent& aComponent) { aComponent.SetVideoLoopNum(2, FALSE); },
         {{"2 23=2"}, {"0 23=2"}, {"0 23=2"}, {"0 23=2"}}},
        // The attendee in sync mirrors the host's 16:9.
        {"synchronising",
         [](CVideoComponent& aComponent) { aComponent.SetSyncVideo(TRUE); },
         {{"2 24=40", "0 25=0"}, {"0 24=40", "0 25=0"}, {"2 24=8"}, {"0 24=40"}}},
    };
    for (const auto& row : rows) {
        // The case number picks the expectation: 0 and 1 are the host, 0 and 2 are in sync. Case 1
        // is thus the host with the view not synchronised. A new component is made each time, so
        // no resource is carried over from the former case.
        for (int c = 0; c < 4; ++c) {
            const bool host = c < 2;
            const bool sync = c % 2 == 0;
            SCOPED_TRACE(std::string(row.m_name) + (host ? ", host" : ", attendee") + (sync ? ", in sync" : ""));
            ASSERT_NE(Viewed(host ? ROLE_HOST : 0, sync, 0), nullptr);
            ClearRecords();
            row.m_publish(*m_component);
            // A leading 2 means the resource was already known, a 0 that it is new. Synchronising
            // in sync therefore changes type 24 but adds the layout, which had not been published
            // yet. The attendee's value 8 lacks the 32 because its cells are 16:9.
            EXPECT_EQ(ResourceUpdates(), row.m_sent[c]);
        }
    }
}

TEST_F(AVVideoWindowCommands, TheClientCoresCommandsReachThePanelAndTheLimits)
{
    CVideoPlayWnd* wnd = Viewed(ROLE_HOST, false, 0);
    ASSERT_NE(wnd, nullptr);
    CVideoComponent& component = *m_component;
    CVideoCaptionWnd& caption = component.GetPanel()->GetCaptionWnd();
    // The command writes its answer through the address it is given. The start value 99 cannot be
    // the number of viewed channels, so an untouched variable would show.
    DWORD viewed = 99;
    component.HandleAVCmd(27, reinterpret_cast<DWORD_PTR>(&viewed));
    EXPECT_EQ(viewed, 1u);
    component.HandleAVCmd(14, 0);
    EXPECT_TRUE(caption.IsHideButtonVisible());
    EXPECT_FALSE(caption.IsHide()) << "a viewed channel keeps the panel open";

    // Puts the window in full screen, so that the first layout command has something to undo.
    wnd->SetFullScreen(TRUE);
    const struct
    {
        DWORD m_mode;
        bool m_hideButton;
        bool m_popEnabled;
    } layouts[] = {{4, true, false}, {2, false, true}, {7, true, false}, {3, false, false}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.m_mode);
        component.HandleAVCmd(KW_AV_VIDEO_LAYOUT, layout.m_mode);
        EXPECT_FALSE(wnd->IsFullScreen());
        EXPECT_FALSE(caption.IsPop());
        EXPECT_EQ(caption.IsHideButtonVisible() != 0, layout.m_hideButton);
        EXPECT_EQ(caption.IsPopButtonEnabled() != 0, layout.m_popEnabled);
        EXPECT_EQ(component.GetPanel()->GetInfoFromSession(67, 0), layout.m_mode) << "the windows' layout is kept";
    }

    const DWORD attendees = 3, hosts = 6;
    component.HandleAVCmd(19, reinterpret_cast<DWORD_PTR>(&attendees));
    component.HandleAVCmd(20, reinterpret_cast<DWORD_PTR>(&hosts));
    // A null parameter is passed over and leaves the limit as it was. The answer is 6 because the
    // local user is host here; for an attendee the 3 would apply.
    component.HandleAVCmd(19, 0);
    EXPECT_EQ(component.GetMaxVideoNum(), 6) << "the host's limit";
    for (DWORD unknown : {3u, 99u}) {
        EXPECT_EQ(component.HandleAVCmd(unknown, 0), 0);
    }
    EXPECT_EQ(component.PositionChanged(nullptr, nullptr), 0);
}

// Command 10 comes before the settings wizard and command 9 after it. The component compares the
// cameras of both moments and asks the session for the difference. Leaving out command 10 would
// leave command 9 without a state to compare with.
TEST_F(AVVideoComponent, TheWizardsCamerasAreAddedRemovedAndRenamed)
{
    WriteIn("Cam A", "cameraEnable", "1");
    CVideoComponent& component = Enrolled({"Cam A"});
    ASSERT_EQ(m_session.m_channels.size(), 1u);
    // The data that the component asked for is kept and returned in the server's record. The slot
    // byte and the name in it connect the channel with the camera.
    const std::string data = m_session.m_channels[0].m_Channel.GetName();
    // The server gives the camera its channel.
    Update(VideoRecord(0x01200111, kAVLocalUser, data), UPDATE_TYPE_ADD);
    ClearRecords();

    // Nothing changed: no update; everybody is told the camera's parameters and its eight properties.
    component.HandleAVCmd(10, 0);
    component.HandleAVCmd(9, 0);
    EXPECT_TRUE(m_session.m_channels.empty()) << ChannelUpdates().size();
    std::vector<BYTE> told;
    for (const CKwTestSessionClient::Sent& sent : m_session.SentData()) {
        EXPECT_EQ(sent.m_dst, component.GetChannelAll().GetChannelId().GetBuffer());
        told.push_back(static_cast<BYTE>(sent.m_bytes.at(0)));
    }
    // Nine units in all: one with the parameters and eight with a property each. Only the type
    // bytes are compared, in the order of sending.
    EXPECT_EQ(told, (std::vector<BYTE>{QUEN_AVC_VIDEO_PARAM, QUEN_AVC_VIDEO_FILTER_PARAM, QUEN_AVC_VIDEO_FILTER_PARAM,
                                       QUEN_AVC_VIDEO_FILTER_PARAM, QUEN_AVC_VIDEO_FILTER_PARAM,
                                       QUEN_AVC_VIDEO_FILTER_PARAM, QUEN_AVC_VIDEO_FILTER_PARAM,
                                       QUEN_AVC_VIDEO_FILTER_PARAM, QUEN_AVC_VIDEO_FILTER_PARAM}));

    // The camera unplugged in the wizard: its channel goes.
    component.HandleAVCmd(10, 0);
    Engine().Reset({});
    component.HandleAVCmd(9, 0);
    EXPECT_EQ(ChannelUpdates(), (std::vector<std::string>{"1 " + std::to_string(0x01200111)}));
    // The removal asked for takes effect when the session reports it. Until then the component's
    // record of the old channel still exists, and it would disturb the next comparison.
    Update(VideoRecord(0x01200111, kAVLocalUser, data), UPDATE_TYPE_REMOVE);
    ClearRecords();

    // A camera plugged in: a channel of its slot and name is asked for.
    WriteIn("Cam B", "cameraEnable", "1");
    component.HandleAVCmd(10, 0);
    Engine().Reset({"Cam B"});
    component.HandleAVCmd(9, 0);
    ASSERT_EQ(m_session.m_channels.size(), 1u);
    const CQuenChannel& added = m_session.m_channels[0].m_Channel;
    EXPECT_EQ(m_session.m_channels[0].m_UpdateType, UPDATE_TYPE_ADD);
    EXPECT_EQ(added.GetChannelId().GetBuffer(), 0u);
    EXPECT_EQ(added.GetOwnerId().GetBuffer(), kAVLocalUser);
    ASSERT_FALSE(added.GetName().empty());
    EXPECT_EQ(added.GetName()[0], 1) << "the slot's encode id + 1";
}

} // namespace
