// The component base as the client core and the conference drive it, through the voice component.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AVTestKit.h"
#include "KwTestLogProbe.h"

namespace {

class AVComponentBase : public AVVoiceFixture
{
public:
    // The base class of GoogleTest leaves TestBody pure virtual. This empty body makes the fixture
    // a concrete class, so that LifecycleScenarios can create it by hand; TEST_F still supplies
    // its own body in a derived class.
    void TestBody() override {}
};

// The suite has a name of its own because GoogleTest wants all tests of one suite to share a
// fixture class, and this one uses plain TEST. An ASSERT inside a scenario returns from its lambda
// only, so the fixture is still torn down and the remaining scenarios still run.
TEST(AVComponentBaseScenarios, LifecycleScenarios)
{
    struct Scenario
    {
        const char* m_name;
        std::function<void(AVComponentBase&)> m_run;
    };
    const Scenario scenarios[] = {
        {"interfaces 20, 23 and 21",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             void* out = &t;
             EXPECT_EQ(c.QueryInterface(20, &out), 0);
             // The casts matter: a class with several bases can hold each at a different address,
             // and the pointer handed out must be that of the interface asked for.
             EXPECT_EQ(out, static_cast<IComponentBase*>(&c));
             EXPECT_EQ(c.QueryInterface(23, &out), 0);
             EXPECT_EQ(out, static_cast<IComponentAV*>(&c));
             EXPECT_EQ(c.QueryInterface(21, &out), 0);
             // For 21 the call reports success and writes null over the earlier pointer, so a
             // caller has to check the pointer and not just the result.
             EXPECT_EQ(out, nullptr);
         }},
        {"attach before initialise",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             EXPECT_EQ(c.Attach(&t.m_session), 10002);
             // The refusal comes before the session is touched at all.
             EXPECT_TRUE(t.m_session.m_calls.empty());
         }},
        {"container without its audio/video side",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             t.m_container.m_withAV = false;
             // A container that lacks the audio/video side is answered with the same code as a
             // null container.
             EXPECT_EQ(c.Initialize(&t.m_container, 4), 10005);
             EXPECT_FALSE(c.IsInitialized());
             EXPECT_EQ(c.Initialize(nullptr, 4), 10005);
         }},
        {"second attach while enrolling and after",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             ASSERT_EQ(c.Initialize(&t.m_container, 4), 0);
             ASSERT_EQ(c.Attach(&t.m_session), 0);
             EXPECT_EQ(t.m_session.m_enrollFlag, 0x21u);
             EXPECT_EQ(t.m_session.m_enrolled.GetUserId().GetBuffer(), kAVLocalUser);
             CKwTestSessionClient other;
             EXPECT_EQ(c.Attach(&other), 10008);
             c.OnEnrollConfirm(0, CQuenSID(kAVLocalUser), CQuenSID(1), CQuenSID(2));
             EXPECT_EQ(c.Attach(&other), 10008);
             EXPECT_EQ(c.GetSessionClient(), &t.m_session);
             // The refused session must not be held: its count stays at 0, while the first session
             // keeps 2, one of them the component's, which Detach gives back.
             EXPECT_EQ(other.m_references, 0);
             EXPECT_EQ(t.m_session.m_references, 2);
         }},
        {"detach without a session, then release",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             CKwTestLogProbe probe;
             // Code 10008 stands for both a detach with no session and an attach when there
             // already is one, so it has to be read together with the call made.
             EXPECT_EQ(c.Detach(0), 10008);
             EXPECT_TRUE(AVLogged(probe, "CAVComponentBase::Detach. m_pSessionClient is NULL."));
             ASSERT_EQ(c.Initialize(&t.m_container, 4), 0);
             EXPECT_EQ(c.Release(), 0);
             EXPECT_FALSE(c.IsInitialized());
         }},
        {"refused confirmation, then attach again",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             ASSERT_EQ(c.Initialize(&t.m_container, 4), 0);
             ASSERT_EQ(c.Attach(&t.m_session), 0);
             // A non-zero result takes the status from 1 (enrolling) back to 0 and is passed on to
             // the container unchanged. Status 0 is what allows the next Attach, even with the
             // same session.
             c.OnEnrollConfirm(10015, CQuenSID(kAVLocalUser), CQuenSID(1), CQuenSID(2));
             EXPECT_EQ(c.GetEnrollStatus(), 0);
             ASSERT_EQ(t.m_container.m_joined.size(), 1u);
             EXPECT_EQ(t.m_container.m_joined[0].m_result, 10015u);
             EXPECT_EQ(c.Attach(&t.m_session), 0);
             EXPECT_EQ(c.GetEnrollStatus(), 1);
         }},
        {"roster kinds 0, 1 and 7; one record per node",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             CKwTestLogProbe probe;
             // Records are kept per node, that is, by the id with its low byte cleared. The last
             // two entries differ in that byte alone, so three additions give two records.
             CUpdateSessRoster first[] = {AVSessRoster(kAVHostUser, UPDATE_TYPE_ADD),
                                          AVSessRoster(kAVOtherUser & 0xFFFFFF00u, UPDATE_TYPE_ADD),
                                          AVSessRoster(kAVOtherUser | 0x7F, UPDATE_TYPE_ADD)};
             c.OnRosterUpdateIndication(3, first);
             EXPECT_EQ(c.GetRosterCount(), 2u);
             // From two records, the addition makes three and the removal of the host's node makes
             // two again. The entry of kind 7 is logged and skipped without stopping the update or
             // adding a record.
             CUpdateSessRoster second[] = {AVSessRoster(0x01200400, UPDATE_TYPE_ADD),
                                           AVSessRoster(kAVHostUser & 0xFFFFFF00u, UPDATE_TYPE_REMOVE),
                                           AVSessRoster(0x01200500, static_cast<CUpdateType>(7))};
             c.OnRosterUpdateIndication(3, second);
             EXPECT_EQ(c.GetRosterCount(), 2u);
             EXPECT_NE(c.FindSessRoster(CQuenSID(0x01200400)), nullptr);
             EXPECT_EQ(c.FindSessRoster(CQuenSID(kAVHostUser & 0xFFFFFF00u)), nullptr);
             EXPECT_EQ(c.FindSessRoster(CQuenSID(0x01200500)), nullptr);
             EXPECT_TRUE(AVLogged(probe, "CAVComponentBase::OnRosterUpdate, can not support type. 7"));
             // A removal names the user by its full id; the record is the node's.
             CUpdateSessRoster third[] = {AVSessRoster(kAVOtherUser, UPDATE_TYPE_REMOVE)};
             c.OnRosterUpdateIndication(1, third);
             EXPECT_EQ(c.FindSessRoster(CQuenSID(kAVOtherUser & 0xFFFFFF00u)), nullptr);
             EXPECT_EQ(c.GetRosterCount(), 1u);
         }},
        {"def_channel_all and a longer name",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             // The name must match in full and the entry must be an addition. 0x888 fails on one
             // extra letter, and the removal of 0x999 neither replaces nor clears the channel
             // already taken, so 0x777 stays.
             CUpdateChannel channels[] = {
                 CUpdateChannel(CQuenChannel(CQuenSID(0x777), CQuenSID(kAVHostUser), 1, "def_channel_all", 0),
                                UPDATE_TYPE_ADD),
                 CUpdateChannel(CQuenChannel(CQuenSID(0x888), CQuenSID(kAVHostUser), 1, "def_channel_allx", 0),
                                UPDATE_TYPE_ADD),
                 CUpdateChannel(CQuenChannel(CQuenSID(0x999), CQuenSID(kAVHostUser), 1, "def_channel_all", 0),
                                UPDATE_TYPE_REMOVE)};
             c.OnChannelUpdate(3, channels);
             EXPECT_EQ(c.GetChannelAll().GetChannelId().GetBuffer(), 0x777u);
         }},
        {"roles of another user and of the local one before enrolment",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Enrolled();
             // Role values are bits, and one call may set several: here the same user becomes host
             // and presenter, while the local user's own role stays 0.
             c.SetUserRole(kAVOtherUser, 0, ROLE_HOST | ROLE_PRESENTOR);
             EXPECT_EQ(c.GetHostSID().GetBuffer(), kAVOtherUser);
             EXPECT_EQ(c.GetPresenterSID().GetBuffer(), kAVOtherUser);
             EXPECT_EQ(c.GetMyRosterInfo().GetRole(), 0u);
             // The local user is recognised by its node, so an id with the low byte cleared is
             // enough to change its own role.
             c.SetUserRole(kAVLocalUser & 0xFFFFFF00u, 0, ROLE_PRESENTOR);
             EXPECT_EQ(c.GetMyRosterInfo().GetRole(), ROLE_PRESENTOR);
             CVoipComponent fresh(AVTestParent());
             CQuenRosterInfo me = AVRoster(kAVLocalUser);
             fresh.SetUserInfo(&me);
             CKwTestLogProbe probe;
             // Before enrolment the assistant's id is still recorded, but the local roster entry
             // keeps role 0 and a line is logged.
             fresh.SetUserRole(kAVLocalUser, 0, ROLE_ASSISTANT);
             EXPECT_EQ(fresh.GetAssistantSID().GetBuffer(), kAVLocalUser);
             EXPECT_EQ(fresh.GetMyRosterInfo().GetRole(), 0u);
             EXPECT_TRUE(AVLogged(probe, "CAVComponentBase::SetUserRole, not enrolled yet."));
         }},
        {"sending before and after the confirmation",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             ASSERT_EQ(c.Initialize(&t.m_container, 4), 0);
             ASSERT_EQ(c.Attach(&t.m_session), 0);
             EXPECT_EQ(c.SendData(CQuenSID(0x55), "ab", 2, DATA_PRIORITY_HIGH, 1), 10009);
             c.OnEnrollConfirm(0, CQuenSID(kAVLocalUser), CQuenSID(1), CQuenSID(2));
             EXPECT_EQ(c.SendData(CQuenSID(0x55), "ab", 2, DATA_PRIORITY_HIGH, 1), 0);
             std::vector<CKwTestSessionClient::Sent> sent = t.m_session.SentData();
             // One packet after two calls shows that the refused one was dropped, not kept for
             // sending once the confirmation arrived.
             ASSERT_EQ(sent.size(), 1u);
             EXPECT_EQ(sent[0].m_dst, 0x55u);
             EXPECT_EQ(sent[0].m_flag, 1u);
             EXPECT_EQ(sent[0].m_bytes, "ab");
         }},
        {"a status that does not change sends nothing",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Enrolled();
             // The old and new values are both 5, so nothing goes out; going from 5 to 6 sends
             // exactly one status.
             c.UpdateUserStatus(CQuenSID(kAVLocalUser), 5, 5);
             EXPECT_TRUE(t.m_session.m_statuses.empty());
             c.UpdateUserStatus(CQuenSID(kAVLocalUser), 5, 6);
             EXPECT_EQ(t.m_session.m_statuses.size(), 1u);
         }},
        {"privilege of the local node",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Make();
             // A privilege given to another user must not change the local one. The second call
             // uses the local node's id without its low byte and does take effect.
             c.SetUserPrivilege(kAVOtherUser, 0, 0x44);
             EXPECT_EQ(c.GetPrivilege(), 0u);
             c.SetUserPrivilege(kAVLocalUser & 0xFFFFFF00u, 0, 0x44);
             EXPECT_EQ(c.GetPrivilege(), 0x44u);
         }},
        {"detach releases the session and the roster",
         [](AVComponentBase& t) {
             CVoipComponent& c = t.Enrolled();
             EXPECT_EQ(c.Detach(0), 0);
             EXPECT_EQ(c.GetEnrollStatus(), 0);
             EXPECT_EQ(c.GetRosterCount(), 0u);
             EXPECT_EQ(c.GetSessionClient(), nullptr);
             // The count falls from 2 to 1: the component gives back the reference it took and
             // leaves the owner's. Its last call on the session opens it with null.
             EXPECT_EQ(t.m_session.m_references, 1);
             EXPECT_EQ(t.m_session.m_calls.back(), "OpenWith null");
         }},
    };
    // Each scenario on a component, a session and a container of its own.
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.m_name);
        // GoogleTest runs SetUp and TearDown only for the fixtures it creates, so both are called
        // by hand here.
        AVComponentBase fresh;
        fresh.SetUp();
        scenario.m_run(fresh);
        fresh.TearDown();
    }
}

// The session's option decides alone: with 1 the data is encrypted whatever the setting says, with
// 0 it is not. A setting of 16 changes the result in no row; together with option 1 it just adds a
// warning.
TEST_F(AVComponentBase, EncryptionStaysOnWhileTheConferenceAsksForIt)
{
    struct Case
    {
        const char* m_setting;
        DWORD m_option;
        BOOL m_encrypt;
        bool m_warned;
    };
    const Case cases[] = {
        {"0", 0, FALSE, false}, {"0", 1, TRUE, false}, {"16", 0, FALSE, false}, {"16", 1, TRUE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_setting) + " / " + std::to_string(c.m_option));
        Write("IntergrateValue", c.m_setting);
        // Session and container are declared before the component, so they are destroyed after it
        // and outlive the pointers it was given.
        CKwTestSessionClient session;
        session.m_options[4354] = c.m_option;
        CKwTestAVContainer container;
        CVoipComponent component(AVTestParent());
        ASSERT_EQ(component.Initialize(&container, 4), 0);
        ASSERT_EQ(component.Attach(&session), 0);
        // The probe is created right before the call under test, to look at what NeedEncryptData
        // logs and not at the steps of initialising and attaching.
        CKwTestLogProbe probe;
        EXPECT_EQ(component.NeedEncryptData(), c.m_encrypt);
        bool warned = false;
        for (const CKwTestLogProbe::Entry& entry : probe.Entries()) {
            // Both conditions must hold for the same line: it starts with WARN and contains the
            // text. The same words logged at another level would not count.
            warned = warned || (entry.m_line.rfind("WARN", 0) == 0 &&
                                entry.m_line.find("the data stays encrypted") != std::string::npos);
        }
        EXPECT_EQ(warned, c.m_warned);
        component.Release();
    }
}

} // namespace
