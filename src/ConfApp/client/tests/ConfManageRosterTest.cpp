// Three participants of one meeting through the loopback server: roster, role, privilege and status changes and
// ejections reach every participant's attendee model and the local user's own record.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ComponentContainer.h"
#include "KwTestMeetingHost.h"
#include "KwUserMenus.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

// Returns a reference into the controller's own user record, not a copy, so it follows later
// changes of that record and lives as long as the controller.
const CQuenSID& IdOf(const CParticipant& aWho)
{
    return aWho.m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId();
}

// Looks up aWho's row in the model of aIn; the order of the arguments matters. The result is null
// when the row is missing and points into the list, so it is fetched again after pumping rather
// than kept.
const VistorList* NodeOf(const CParticipant& aIn, const CParticipant& aWho)
{
    return aIn.m_pManage->m_ConfVLManage.FindVisitorList(IdOf(aWho));
}

// The user ids from the head of the list to its end, so that the tests can compare the sort order
// and not just who is present.
std::vector<DWORD> Order(const CParticipant& aIn)
{
    std::vector<DWORD> ids;
    for (const VistorList* node = aIn.m_pManage->m_ConfVLManage.GetHead(); node; node = node->pNext) {
        ids.push_back(node->userInfo.GetUserId().GetBuffer());
    }
    return ids;
}

// Every test starts with a chair and two attendees joined to one meeting. The pointers are kept
// while more participants are added, which relies on the host leaving the existing ones where they
// are.
class ConfManageRosterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Host.IsReady());
        CKwTestMeetingKeys hostKeys = m_Host.MeetingKeys(70);
        KwTestSetMeetingKey(hostKeys, "UserRole", "Host");
        m_pChair = &m_Host.AddParticipant(hostKeys);
        m_pAnn = &m_Host.AddParticipant(m_Host.MeetingKeys(71));
        m_pBob = &m_Host.AddParticipant(m_Host.MeetingKeys(72));
        for (CParticipant* who : All()) {
            ASSERT_EQ(m_Host.Join(*who), 0);
        }
        // A successful join says nothing about the rosters: the first to join learns of the other
        // two only as they arrive. All three lists have to be full before a test changes anything.
        ASSERT_TRUE(m_Host.PumpUntil(
            [&] {
                for (CParticipant* who : All()) {
                    if (who->m_pManage->m_ConfVLManage.GetCount() != 3) {
                        return false;
                    }
                }
                return true;
            },
            "three rosters"));
    }

    std::vector<CParticipant*> All() { return {m_pChair, m_pAnn, m_pBob}; }

    // Waits until every participant's node of aWho satisfies aTest.
    bool EverywhereSoon(const CParticipant& aWho, const std::function<bool(const CQuenRosterInfo&)>& aTest,
                        const char* aWhat)
    {
        // The row is looked up anew on each round, and a missing row counts as not yet. This can
        // therefore wait for a change of a row but not for its removal, which the ejection test
        // polls for itself.
        return m_Host.PumpUntil(
            [&] {
                for (CParticipant* in : All()) {
                    const VistorList* node = NodeOf(*in, aWho);
                    if (!node || !aTest(node->userInfo)) {
                        return false;
                    }
                }
                return true;
            },
            aWhat);
    }

    CKwTestMeetingHost m_Host;
    CParticipant* m_pChair = nullptr;
    CParticipant* m_pAnn = nullptr;
    CParticipant* m_pBob = nullptr;
};

TEST_F(ConfManageRosterTest, EveryModelHoldsAllThreeWithItsOwnUserAsItsOwnNode)
{
    for (CParticipant* in : All()) {
        const CConfVLManage& model = in->m_pManage->m_ConfVLManage;
        ASSERT_NE(model.GetSelfNode(), nullptr);
        EXPECT_EQ(model.GetSelfNode()->userInfo.GetUserId(), IdOf(*in));
        // The host stands first, then the list's own user, then the others.
        EXPECT_EQ(Order(*in).front(), IdOf(*m_pChair).GetBuffer());
        // The flag is expected in all three controllers, the chair's own included, so seeing
        // oneself as host counts too.
        EXPECT_TRUE(in->m_pManage->m_bHostSeen);
        EXPECT_TRUE(model.GetGroupMode());
    }
    // Ann joined before Bob, yet Bob's list puts Bob ahead of her: the own user's place comes from
    // the sort rule, not from the order of arrival.
    EXPECT_EQ(Order(*m_pBob), (std::vector<DWORD>{IdOf(*m_pChair), IdOf(*m_pBob), IdOf(*m_pAnn)}));
}

TEST_F(ConfManageRosterTest, RolePrivilegeAndStatusChangesReachEveryModelAndTheOwnRecord)
{
    const DWORD annRole = m_pAnn->m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole();
    // Roles are bits. The presenter keeps the attendee bit, so the comparisons below are against
    // the combined value.
    const DWORD presenter = ROLE_PRESENTOR | ROLE_ATTENDEE;
    ASSERT_EQ(m_pChair->m_pManage->GetConference()->SetUserRole(annRole, presenter, IdOf(*m_pAnn), 0), 0);
    ASSERT_TRUE(EverywhereSoon(
        *m_pAnn, [&](const CQuenRosterInfo& aInfo) { return aInfo.GetRole() == presenter; }, "the role"));
    // The wait covered the rows of the models; the controller's own user record is a second copy
    // of the role and is checked separately. Bob's record must not have changed.
    EXPECT_EQ(m_pAnn->m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole(), presenter);
    EXPECT_EQ(m_pBob->m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole(), ROLE_ATTENDEE);
    // A presenter goes above the list's own plain user.
    EXPECT_EQ(Order(*m_pBob), (std::vector<DWORD>{IdOf(*m_pChair), IdOf(*m_pAnn), IdOf(*m_pBob)}));

    CUpdatePriviledge right;
    right.m_UserId = IdOf(*m_pBob);
    // The request carries the old value beside the new one, so it is read from the current record
    // instead of being assumed.
    right.m_dwOldPriviledge = m_pBob->m_pManage->m_ConfCreateInfo.m_UserInfo.GetPri();
    right.m_dwNewPriviledge = 0x00040000;
    ASSERT_EQ(m_pChair->m_pManage->GetConference()->SetUserPriviledge(1, &right), 0);
    ASSERT_TRUE(EverywhereSoon(
        *m_pBob, [](const CQuenRosterInfo& aInfo) { return aInfo.GetPri() == 0x00040000; }, "the privilege"));
    EXPECT_EQ(m_pBob->m_pManage->m_ConfCreateInfo.m_UserInfo.GetPri(), 0x00040000u);

    // Ann changes her own status here, whereas the role and the privilege were changed by the
    // chair.
    ASSERT_EQ(m_pAnn->m_pManage->GetConference()->SetUserStatus(0, 0x08000000, IdOf(*m_pAnn)), 0);
    ASSERT_TRUE(EverywhereSoon(
        *m_pAnn, [](const CQuenRosterInfo& aInfo) { return aInfo.GetStatus() == 0x08000000; }, "the status"));
    EXPECT_EQ(m_pAnn->m_pManage->m_ConfCreateInfo.m_UserInfo.GetStatus(), 0x08000000u);

    // A newcomer's roster carries what changed.
    CParticipant& late = m_Host.AddParticipant(m_Host.MeetingKeys(73));
    // The newcomer joins after all the changes, so it has not seen the single notices; the values
    // it shows came with the roster it got on joining.
    ASSERT_EQ(m_Host.Join(late), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return late.m_pManage->m_ConfVLManage.GetCount() == 4; }, "the late roster"));
    ASSERT_NE(NodeOf(late, *m_pAnn), nullptr);
    EXPECT_EQ(NodeOf(late, *m_pAnn)->userInfo.GetRole(), presenter);
    EXPECT_EQ(NodeOf(late, *m_pAnn)->userInfo.GetStatus(), 0x08000000u);
    EXPECT_EQ(NodeOf(late, *m_pBob)->userInfo.GetPri(), 0x00040000u);
}

TEST_F(ConfManageRosterTest, RepeatedOrUnknownRolesChangeNothing)
{
    CConfManage& bob = *m_pBob->m_pManage;
    // The update counter of the list window is the measure here: a handler that redraws for
    // nothing raises it even when the data ends up the same.
    const int before = bob.m_VLWindow.GetVisitorUpdateCount();
    const DWORD annRole = NodeOf(*m_pBob, *m_pAnn)->userInfo.GetRole();
    // Old and new role are equal to what the row already holds, so there is nothing to apply.
    bob.OnUserRole(IdOf(*m_pChair), IdOf(*m_pAnn), annRole, annRole);
    bob.OnUserRole(IdOf(*m_pChair), CQuenSID(CQuenSID::SID_TYPE_2, 1, 0x999, 0, 0), ROLE_ATTENDEE, ROLE_HOST);
    bob.OnUserStatus(IdOf(*m_pChair), CQuenSID(CQuenSID::SID_TYPE_2, 1, 0x999, 0, 0), 0, 0x08000000);
    // The handlers were called directly, so their effect is there without pumping. The unknown id
    // 0x999 must neither add a row nor touch an existing one, hence the count of 3 below.
    EXPECT_EQ(bob.m_VLWindow.GetVisitorUpdateCount(), before);
    EXPECT_EQ(NodeOf(*m_pBob, *m_pAnn)->userInfo.GetRole(), annRole);
    EXPECT_EQ(bob.m_ConfVLManage.GetCount(), 3);
}

TEST_F(ConfManageRosterTest, AnEjectedParticipantLeavesTheOthersModels)
{
    ASSERT_EQ(m_pChair->m_pManage->GetConference()->EjectUser(IdOf(*m_pBob)), 0);
    ASSERT_TRUE(m_Host.PumpUntil(
        [&] {
            // Both the missing row and the count of 2 are needed: together they show that Bob's
            // row went and that no other went with it.
            return !NodeOf(*m_pChair, *m_pBob) && !NodeOf(*m_pAnn, *m_pBob) &&
                   m_pChair->m_pManage->m_ConfVLManage.GetCount() == 2 &&
                   m_pAnn->m_pManage->m_ConfVLManage.GetCount() == 2;
        },
        "the ejection"));
}

TEST_F(ConfManageRosterTest, EjectingTheLocalUserEmptiesItsRowAndMarksTheController)
{
    CConfManage& ann = *m_pAnn->m_pManage;
    // Calls the handler directly with another user first: the row goes, 3 becomes 2, but the flag
    // stays clear. The same call with the own id sets the flag and removes the own row.
    ann.OnEjectUser(IdOf(*m_pBob));
    EXPECT_FALSE(ann.m_bEjected);
    EXPECT_EQ(ann.m_ConfVLManage.GetCount(), 2);
    ann.OnEjectUser(IdOf(*m_pAnn));
    EXPECT_TRUE(ann.m_bEjected);
    EXPECT_EQ(ann.m_ConfVLManage.FindVisitorList(IdOf(*m_pAnn)), nullptr);
}

TEST_F(ConfManageRosterTest, ComponentsHearTheLocalRoleAndTheManagementPrivilege)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/kwrostercomponentXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string log = std::string(folder) + "/calls.txt";
    // Both the log's name and the folder are set before the component is created, since the calls
    // to be counted are read from this file.
    setenv("KW_FAKE_COMPONENT_LOG", log.c_str(), 1);
    CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
    CConfManage& bob = *m_pBob->m_pManage;
    const CSessionKey key(0x4, 1);
    // Gives the component an address to hold as its session. There is no real object behind the
    // cast, so nothing may be called through it.
    int session = 0;
    const CQuenSID self = IdOf(*m_pBob);
    // A result of 0 means that no component was made, and the later counts would then stay at 0
    // for the wrong reason, so the test stops here.
    ASSERT_NE(bob.m_ChatManage.CreateComponent(KW_IID_COMPONENT_CHAT, 6, nullptr, &key,
                                               reinterpret_cast<ISessionClient*>(&session),
                                               &bob.m_ConfCreateInfo.m_UserInfo, 0, &self, &self),
              0u);
    // Reads the whole log again on each call and counts lines that match exactly. A file that does
    // not exist yet gives 0, so it can be polled while pumping.
    auto count = [&](const std::string& aLine) {
        std::ifstream in(log);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            n += line == aLine ? 1 : 0;
        }
        return n;
    };
    const std::string node = std::to_string(self.GetBuffer());
    // A plain attendee's own privilege passes as the server sent it.
    CUpdatePriviledge right;
    right.m_UserId = self;
    right.m_dwOldPriviledge = bob.m_ConfCreateInfo.m_UserInfo.GetPri();
    right.m_dwNewPriviledge = 0x00040000;
    ASSERT_EQ(m_pChair->m_pManage->GetConference()->SetUserPriviledge(1, &right), 0);
    // The log holds decimal numbers: 0x00040000 is written as 262144.
    ASSERT_TRUE(m_Host.PumpUntil([&] { return count("kwchat SetUserPrivilege " + node + " 262144") == 1; },
                                 "the plain privilege"));
    // As presenter it gets the management privilege, whatever the server sent; the role itself once.
    const DWORD presenter = ROLE_PRESENTOR | ROLE_ATTENDEE;
    ASSERT_EQ(m_pChair->m_pManage->GetConference()->SetUserRole(ROLE_ATTENDEE, presenter, self, 0), 0);
    ASSERT_TRUE(m_Host.PumpUntil(
        [&] { return count("kwchat SetUserPrivilege " + node + " " + std::to_string(0xFFFA0000u)) == 1; },
        "the management privilege"));
    // An exact count of 1, not merely a match, so a role passed on twice would be noticed.
    EXPECT_EQ(count("kwchat SetUserRole " + node + " " + std::to_string(presenter)), 1);
    // Somebody else's role does not reach the chat component.
    const DWORD annRole = NodeOf(*m_pBob, *m_pAnn)->userInfo.GetRole();
    bob.OnUserRole(IdOf(*m_pChair), IdOf(*m_pAnn), annRole, ROLE_ASSISTANT);
    EXPECT_EQ(
        count("kwchat SetUserRole " + std::to_string(IdOf(*m_pAnn).GetBuffer()) + " " + std::to_string(ROLE_ASSISTANT)),
        0);
    // The component is removed while its log and folder are still there. The file is deleted
    // before the folder because rmdir takes only an empty one.
    bob.m_ChatManage.RemoveComponentBase(0);
    CComponentContainer::SetFolder("");
    unsetenv("KW_FAKE_COMPONENT_LOG");
    unlink(log.c_str());
    rmdir(folder);
}

TEST_F(ConfManageRosterTest, AFreeSharingResourceGoesToThePresenterAndReachesEveryList)
{
    // The holder of a resource is written as the IM user id, not as the node id that IdOf gives;
    // comparing with the wrong one would never match.
    const DWORD chairUser = m_pChair->m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId().m_dwUserId;
    // Bob adds the resource with the value 0, which names no holder. Nobody in the test claims it
    // explicitly, so the chair's id appearing in all three lists comes from the chair's controller
    // reacting to the update.
    CUpdateResource free(CQuenResource(static_cast<RESOURCE_TYPE>(8), "", 0), UPDATE_TYPE_ADD);
    ASSERT_EQ(m_pBob->m_pManage->SetConferenceResource(&free, 1), 0);
    ASSERT_TRUE(m_Host.PumpUntil(
        [&] {
            for (CParticipant* in : All()) {
                const CQuenResource* sharing = in->m_pManage->FindResource(8);
                if (!sharing || sharing->GetValue() != chairUser) {
                    return false;
                }
            }
            return true;
        },
        "the claim"));
    // The maximum of audio channels and the host key reach the settings record.
    CQuenResource key(static_cast<RESOURCE_TYPE>(3), "", 0);
    key.SetText("4321", 4);
    // Two updates in one call: a number, 7, and a text, "4321". Both have to arrive in the
    // settings record of every participant, the sender included.
    CUpdateResource updates[2] = {CUpdateResource(CQuenResource(static_cast<RESOURCE_TYPE>(5), "", 7), UPDATE_TYPE_ADD),
                                  CUpdateResource(key, UPDATE_TYPE_ADD)};
    ASSERT_EQ(m_pChair->m_pManage->SetConferenceResource(updates, 2), 0);
    ASSERT_TRUE(m_Host.PumpUntil(
        [&] {
            for (CParticipant* in : All()) {
                if (in->m_pManage->m_ConfCreateInfo.m_dwAudioChannels != 7 ||
                    in->m_pManage->m_ConfCreateInfo.m_strHostKey != "4321") {
                    return false;
                }
            }
            return true;
        },
        "the channels and the key"));
}

TEST_F(ConfManageRosterTest, ThePlayerBitFollowsTheHolderOfThePlayerResource)
{
    char folder[] = "/tmp/kwrosterplayerXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string log = std::string(folder) + "/calls.txt";
    setenv("KW_FAKE_COMPONENT_LOG", log.c_str(), 1);
    CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
    CConfManage& bob = *m_pBob->m_pManage;
    const CSessionKey key(0x4, 1);
    int session = 0;
    const CQuenSID self = IdOf(*m_pBob);
    ASSERT_NE(bob.m_ChatManage.CreateComponent(KW_IID_COMPONENT_CHAT, 6, nullptr, &key,
                                               reinterpret_cast<ISessionClient*>(&session),
                                               &bob.m_ConfCreateInfo.m_UserInfo, 0, &self, &self),
              0u);
    // Looks through everything logged so far, not just the latest lines. The two cases therefore
    // expect different values, so that the second cannot be met by a line of the first.
    auto heard = [&](DWORD aPrivilege) {
        std::ifstream in(log);
        const std::string want =
            "kwchat SetUserPrivilege " + std::to_string(self.GetBuffer()) + " " + std::to_string(aPrivilege);
        for (std::string line; std::getline(in, line);) {
            if (line == want) {
                return true;
            }
        }
        return false;
    };
    struct Case
    {
        CParticipant* holder;
        DWORD sent;
        DWORD heard;
        UINT kind;
    };
    // Bob holds the player: bit 0 is set; Ann holds it: cleared although the server set it.
    for (const Case c : {Case{m_pBob, 0x00040000u, 0x00040001u, UPDATE_TYPE_ADD},
                         Case{m_pAnn, 0x00080001u, 0x00080000u, UPDATE_TYPE_MODIFY}}) {
        SCOPED_TRACE(c.sent);
        const DWORD holder = c.holder->m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId().m_dwUserId;
        // The first pass adds the resource; the second changes the holder of the one that now
        // exists, hence the other update type.
        CUpdateResource player(CQuenResource(static_cast<RESOURCE_TYPE>(9), "", holder),
                               static_cast<CUpdateType>(c.kind));
        ASSERT_EQ(m_pChair->m_pManage->SetConferenceResource(&player, 1), 0);
        // Bob has to know the holder before the privilege arrives, because the bit is worked out
        // from the holder at that time.
        ASSERT_TRUE(m_Host.PumpUntil(
            [&] {
                const CQuenResource* found = bob.FindResource(9);
                return found && found->GetValue() == holder;
            },
            "the player resource"));
        CUpdatePriviledge right;
        right.m_UserId = self;
        right.m_dwOldPriviledge = bob.m_ConfCreateInfo.m_UserInfo.GetPri();
        right.m_dwNewPriviledge = c.sent;
        ASSERT_EQ(m_pChair->m_pManage->GetConference()->SetUserPriviledge(1, &right), 0);
        // With Bob as holder, 0x00040000 is passed on as 0x00040001. With Ann as holder, the
        // 0x00080001 sent loses its lowest bit and arrives as 0x00080000.
        EXPECT_TRUE(m_Host.PumpUntil([&] { return heard(c.heard); }, "the privilege"));
    }
    bob.m_ChatManage.RemoveComponentBase(0);
    CComponentContainer::SetFolder("");
    unsetenv("KW_FAKE_COMPONENT_LOG");
    unlink(log.c_str());
    rmdir(folder);
}

// A channel count of 0 takes its stop-all command out of the third popup; resource 29 names the meeting.
TEST(ConfManageResourceTest, EmptyChannelCountsDropTheirStopCommandsAndTheNameFollows)
{
    CConfManage m;
    m.m_bMainConf = 1;
    HMENU menu = CreateMenu();
    HMENU popups[3] = {CreatePopupMenu(), CreatePopupMenu(), CreatePopupMenu()};
    for (HMENU popup : popups) {
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "popup");
    }
    for (UINT command : {40012u, 40013u, 40051u}) {
        AppendMenuA(popups[2], MF_STRING, command, "command");
    }
    m.SetMainMenu(menu);
    // GetMenuState gives -1 for a command the menu does not contain, so this tells a removed
    // command from one that is merely greyed.
    auto has = [&](UINT aCommand) { return GetMenuState(popups[2], aCommand, MF_BYCOMMAND) != static_cast<UINT>(-1); };
    struct CCase
    {
        DWORD m_Type;
        DWORD m_Value;
        const char* m_Name;
        bool m_VideoStop;
        bool m_AudioStop;
    } const cases[] = {
        {5, 3, "", true, true},   {6, 4, "", true, true},         {5, 0, "", true, false},
        {6, 0, "", false, false}, {29, 1, "Board", false, false},
    };
    // The cases run in order on one controller and one menu, and a removed command does not come
    // back. Type 5 with 0 takes out 40013, type 6 with 0 then takes out 40012 too, and the last
    // case still expects both to be missing.
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.m_Type);
        CUpdateResource update(CQuenResource(static_cast<RESOURCE_TYPE>(k.m_Type), k.m_Name, k.m_Value),
                               UPDATE_TYPE_ADD);
        m.OnConferenceResourceUpdate(1, &update);
        EXPECT_EQ(has(40012), k.m_VideoStop);
        EXPECT_EQ(has(40013), k.m_AudioStop);
        EXPECT_TRUE(has(40051));
    }
    EXPECT_EQ(m.m_ConfCreateInfo.m_strConfName, "Board");
    // Destroying the menu destroys the popups attached to it as well, so they are not freed one by
    // one.
    DestroyMenu(menu);
}

} // namespace
