// The session handler and the component's operations: the channel and enrolment edge cases, the roster list, the
// cipher's buffer, units that are not commands, the interface ids and the node ids the operations compare.
#include <gtest/gtest.h>

#include "QATestKit.h"
#include "QuenChannel.h"
#include "UpdateChannel.h"

namespace {

constexpr DWORD kNode = 0x01000100;

class QASessionTest : public ::testing::Test
{
protected:
    KwControlsTestKit::CKwParent m_parent{400, 300};
    CKwTestSessionBus m_bus;
    CQATestHost m_host;
    CQATestParticipant m_me{m_bus, m_host, kNode, 11, u"Ann", kQATestAttendee, 0x00100000, m_parent.Window()};
    CQASession& Session() { return m_me.m_dialog->Session(); }
};

// The model as the history stream writes it.
std::string ModelBytes(CQATestParticipant& aWho)
{
    CKwMessageBlock block(aWho.Model().GetLength());
    aWho.Model().WriteAllQAInfoToStream(block);
    return block.FlattenChained();
}

CUpdateChannel Channel(DWORD aId, BYTE aType, const char* aName)
{
    return CUpdateChannel(CQuenChannel(CQuenSID(aId), CQuenSID(1), aType, CKwString(aName), 0), UPDATE_TYPE_ADD);
}

} // namespace

TEST_F(QASessionTest, DefaultChannelEnrolmentAndWithoutASession)
{
    // Without a session every session operation answers 123 and sends nothing.
    EXPECT_EQ(kQANoSession, Session().DetachSession(0));
    CKwMessageBlock block(4);
    block.Write("abcd", 4);
    EXPECT_EQ(kQANoSession, Session().SendData(4, &block, 0));
    EXPECT_EQ(kQANoSession, Session().SendAutoPublicData(4, &block));
    EXPECT_EQ(kQANoSession, Session().InitSession(nullptr));
    EXPECT_EQ(static_cast<int>(kQANoSession), m_me.Base().Attach(nullptr));

    // Before a channel update names "def_channel_all" a send to all goes to the zero identifier.
    ASSERT_EQ(0u, Session().InitSession(&m_me.m_member));
    EXPECT_EQ(0u, Session().SendData(4, &block, 0));
    ASSERT_EQ(1u, m_me.m_member.SentData().size());
    EXPECT_EQ(0u, m_me.m_member.SentData()[0].m_dst);
    EXPECT_EQ(kQANoSession, Session().SendData(0, &block, 0));
    // Only a channel of type 30 with that name counts, the last one wins; an update without one keeps it.
    CUpdateChannel first[] = {Channel(0x500, 30, "def_channel_all"), Channel(0x501, 4, "def_channel_all"),
                              Channel(0x502, 30, "def_channel_all"), Channel(0x503, 30, "")};
    Session().OnChannelUpdate(4, first);
    EXPECT_EQ(0x502u, Session().DefaultChannel().GetBuffer());
    CUpdateChannel other[] = {Channel(0x600, 30, "def_channel_alluser")};
    Session().OnChannelUpdate(1, other);
    EXPECT_EQ(0x502u, Session().DefaultChannel().GetBuffer());

    // A refused enrolment leaves the flag and the identifiers as they were.
    m_me.m_member.m_options[kQAOptSecure] = 1;
    Session().OnEnrollConfirm(5, CQuenSID(0x777), CQuenSID(), CQuenSID(0x888));
    EXPECT_EQ(0u, Session().SecurityFlag());
    EXPECT_EQ(0u, Session().GetUserSID().GetBuffer());
    EXPECT_EQ(0u, Session().TopSID().GetBuffer());
    Session().OnEnrollConfirm(0, CQuenSID(0x777), CQuenSID(0x999), CQuenSID(0x888));
    EXPECT_EQ(1u, Session().SecurityFlag());
    EXPECT_EQ(0x777u, Session().GetUserSID().GetBuffer());
    EXPECT_EQ(0x888u, Session().TopSID().GetBuffer());
    // Encrypting zero bytes with no buffer yet makes one and gives an empty result.
    const char* out = nullptr;
    DWORD length = 9;
    EXPECT_EQ(0u, Session().EncryptData("", 0, &out, &length));
    EXPECT_NE(nullptr, out);
    EXPECT_EQ(0u, length);
    // The session's detach drops it; the component's detach then has nothing to detach.
    Session().OnDetach(3);
    EXPECT_FALSE(Session().HasSession());
    EXPECT_EQ(static_cast<int>(kQANoSession), m_me.Base().Detach(0));
}

TEST_F(QASessionTest, RosterListAndUnitsThatAreNoCommands)
{
    CUpdateSessRoster updates[] = {
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(0x200), 0, CKwString("a"))),
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(0x200), 0, CKwString("again"))),
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(0x300), 0, CKwString("b"))),
        CUpdateSessRoster(CUpdateType(2), CSessRosterInfo(CQuenSID(0x300), 0, CKwString("b2"))),
        CUpdateSessRoster(CUpdateType(1), CSessRosterInfo(CQuenSID(0x200), 0, CKwString())),
        CUpdateSessRoster(CUpdateType(1), CSessRosterInfo(CQuenSID(0x999), 0, CKwString())),
        CUpdateSessRoster(CUpdateType(3), CSessRosterInfo(CQuenSID(0x400), 0, CKwString())),
    };
    Session().OnRosterUpdateIndication(7, updates);
    Session().OnRosterUpdateIndication(0, updates);
    ASSERT_EQ(1u, Session().Roster().Entries().size());
    EXPECT_EQ(0x300u, Session().Roster().Entries()[0].GetUserId().GetBuffer());

    // A unit of type 2001, a unit that does not decode and an unknown command word change nothing.
    ASSERT_EQ(0, m_me.Base().Attach(&m_me.m_member));
    m_bus.Pump();
    m_me.Model().AddQANode([] {
        QANode node;
        node.m_NodeId = CQuenSID(0x101);
        node.m_QuestionId = CQuenSID(0x101);
        node.m_UserId = CQuenSID(11);
        return node;
    }());
    const std::string before = ModelBytes(m_me);
    const std::string units[] = {std::string("\xd1\x07\x00\x00", 4), std::string("\xd2", 1),
                                 CQATestServer::Unit("Unknown", std::string(60, '\0')),
                                 CQATestServer::Unit("AddNode", std::string(10, '\0'))};
    for (const std::string& unit : units) {
        m_me.m_member.m_sink->OnReceiveData(CQuenSID(CKwTestSessionBus::kServerID), CQuenSID(kNode), DATA_Priority(2),
                                            2, static_cast<DWORD>(unit.size()), unit.data());
        EXPECT_EQ(before, ModelBytes(m_me));
    }
}

TEST_F(QASessionTest, InterfaceIdsAndTheNodeIdsTheOperationsCompare)
{
    IComponentBase& base = m_me.Base();
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(1, base.QueryInterface(21, &out));
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), out);
    EXPECT_EQ(static_cast<int>(kQABadArgument), base.QueryInterface(20, nullptr));
    ASSERT_EQ(0, base.QueryInterface(KW_IID_COMPONENT_QA, &out));
    EXPECT_NE(0u, static_cast<IComponentQA*>(out)->GetQAWindow());
    // Initialize asks the container for id 5 only for type 7.
    CQATestHost other;
    EXPECT_EQ(0, base.Initialize(&other, 3));
    EXPECT_TRUE(other.m_asked.empty());
    EXPECT_EQ(0, base.Initialize(&other, 7));
    EXPECT_EQ((std::vector<int>{5}), other.m_asked);
    EXPECT_EQ(static_cast<int>(kQABadArgument), base.Initialize(nullptr, 7));
    EXPECT_EQ(1, base.QueryState(0));
    EXPECT_EQ(0, base.QueryState(1));

    // Without a session role and privilege stay; with one the privilege applies only for the local node.
    EXPECT_EQ(static_cast<int>(kQANoSession), base.SetUserRole(kNode, 0, kQATestPresenter));
    EXPECT_EQ(kQATestAttendee, Session().LocalRoster().GetRole());
    ASSERT_EQ(0, base.Attach(&m_me.m_member));
    EXPECT_EQ(static_cast<int>(kQANoSession), base.SetUserRole(0x01000900, 0, kQATestPresenter));
    EXPECT_EQ(kQATestPresenter, Session().LocalRoster().GetRole());
    base.SetUserPrivilege(0x01000900, 0, 0);
    EXPECT_EQ(0x00100000u, Session().LocalRoster().GetPri());
    base.SetUserPrivilege(kNode, 0x00100000, 0);
    EXPECT_EQ(0u, Session().LocalRoster().GetPri());
    base.UpdateUserName(0x01000900, QATestBytes(u"Other"));
    EXPECT_EQ(QATestBytes(u"Ann"), Session().LocalRoster().GetImUserName());
    base.UpdateUserName(kNode, QATestBytes(u"Anna"));
    EXPECT_EQ(QATestBytes(u"Anna"), Session().LocalRoster().GetImUserName());
}
