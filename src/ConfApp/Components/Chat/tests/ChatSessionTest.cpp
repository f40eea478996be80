// The chat session on the session bus: attaching, enrolling, where public and private units go, the member list,
// and units from a sender the attendee list holds without the right of their kind, which are dropped.
#include <gtest/gtest.h>

#include "ChatTestKit.h"

namespace {

constexpr DWORD kA = 0x01000100;
constexpr DWORD kB = 0x01000200;
constexpr DWORD kC = 0x01000300;

class ChatSessionTest : public ::testing::Test
{
protected:
    void Enrol(CChatTestParticipant& aWho)
    {
        ASSERT_EQ(0, aWho.Base().Attach(&aWho.m_member));
        m_bus.Pump();
    }
    // Everybody sees everybody else join.
    void Rosters()
    {
        for (CChatTestParticipant* one : {&m_a, &m_b, &m_c}) {
            std::vector<CUpdateSessRoster> entries;
            for (CChatTestParticipant* other : {&m_a, &m_b, &m_c})
                if (other != one)
                    entries.emplace_back(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(other->m_userID), 0, CKwString()));
            one->m_dialog->Session().OnRosterUpdateIndication(WORD(entries.size()), entries.data());
        }
    }

    CChatTestTime m_time;
    KwControlsTestKit::CKwParent m_parent{800, 600};
    CKwTestSessionBus m_bus;
    CChatTestHost m_host;
    CChatTestParticipant m_a{m_bus, m_host, kA, u"Anna", ROLE_PRESENTOR, 0, m_parent.Window()};
    CChatTestParticipant m_b{m_bus, m_host, kB, u"Ben", ROLE_ATTENDEE, 0x600000, m_parent.Window()};
    CChatTestParticipant m_c{m_bus, m_host, kC, u"Cleo", ROLE_ATTENDEE, 0, m_parent.Window()};
};

} // namespace

TEST_F(ChatSessionTest, AttachEnrolsOnceWithFlag17AndTurnsEncryptionOn)
{
    m_a.m_member.m_options[0x1102] = 7;
    EXPECT_EQ(kChatNoSession, m_a.Base().Detach(0));
    EXPECT_EQ(kChatNoSession, m_a.m_dialog->Session().SendData(1, "x"));
    EXPECT_EQ(kChatNoSession, m_a.Base().Attach(nullptr));
    Enrol(m_a);
    EXPECT_EQ(kChatAttachedAlready, m_a.Base().Attach(&m_b.m_member));
    EXPECT_EQ(kChatEnrollFlag, m_a.m_member.m_enrollFlag);
    EXPECT_EQ(7u, m_a.m_member.m_options[0x1103]);
    EXPECT_EQ(CKwTestSessionBus::kChannelAllUser, m_a.m_dialog->Session().AllUserChannel().GetBuffer());
    EXPECT_EQ(0, m_a.Base().Detach(3));
    EXPECT_FALSE(m_a.m_dialog->Session().HasSession());
}

TEST_F(ChatSessionTest, PublicGoesToTheAllUsersChannelPrivateToTheMember)
{
    for (CChatTestParticipant* one : {&m_a, &m_b, &m_c})
        Enrol(*one);
    Rosters();
    CChatSession& a = m_a.m_dialog->Session();
    ASSERT_EQ(2u, a.Members().size());
    m_a.m_member.ClearSent();
    m_a.Say("hello all");
    ASSERT_EQ(1u, m_a.m_member.SentData().size());
    EXPECT_EQ(CKwTestSessionBus::kChannelAllUser, m_a.m_member.SentData()[0].m_dst);
    EXPECT_EQ(DATA_PRIORITY_HIGH, m_a.m_member.SentData()[0].m_priority);
    EXPECT_EQ(2u, m_a.m_member.SentData()[0].m_flag);
    m_bus.Pump();
    KwControlsTestKit::Pump();
    EXPECT_NE(std::u16string::npos, m_b.History(true).find(u"Anna (10:20:30)\r\nhello all"));
    EXPECT_NE(std::u16string::npos, m_c.History(true).find(u"hello all"));
    EXPECT_NE(std::u16string::npos, m_a.History(true).find(u"Anna (10:20:30)\r\nhello all"));
    // One attention call from each receiver (the host is shared here).
    EXPECT_EQ((std::vector<DWORD>{kA, kA}), m_b.m_host.m_attention);

    // Private, to Ben: only Ben's private history shows it, with the sender's private header.
    m_a.Base().QueryInterface(KW_IID_COMPONENT_CHAT, nullptr);
    void* chat = nullptr;
    m_a.Base().QueryInterface(KW_IID_COMPONENT_CHAT, &chat);
    static_cast<IComponentChat*>(chat)->StartPrivateChat(kB, "Ben");
    EXPECT_EQ(0, m_a.m_dialog->Mode());
    EXPECT_EQ(kB, m_a.m_dialog->TargetId());
    m_a.m_member.ClearSent();
    m_a.Say("just you");
    ASSERT_EQ(1u, m_a.m_member.SentData().size());
    EXPECT_EQ(kB, m_a.m_member.SentData()[0].m_dst);
    m_bus.Pump();
    KwControlsTestKit::Pump();
    EXPECT_NE(std::u16string::npos, m_b.History(false).find(u"Anna (private) (10:20:30)\r\njust you"));
    EXPECT_EQ(std::u16string::npos, m_c.History(false).find(u"just you"));
    EXPECT_NE(std::u16string::npos, m_a.History(false).find(u"To Ben (10:20:30)"));
    // Ben was in public mode: the private tab shows unread and Anna became his target.
    EXPECT_EQ(kChatTabUnread, m_b.m_dialog->TabState(IDC_CHAT_TAB_PRIVATE));
    EXPECT_EQ(kA, m_b.m_dialog->TargetId());

    // A target that left: nothing sent, -1.
    CUpdateSessRoster gone(CUpdateType(1), CSessRosterInfo(CQuenSID(kB + 1), 0, CKwString()));
    a.OnRosterUpdateIndication(1, &gone);
    EXPECT_EQ(1u, a.Members().size());
    m_a.m_member.ClearSent();
    const CQuenSID target(kB);
    EXPECT_EQ(-1, a.SendData(3, "abc", &target));
    EXPECT_TRUE(m_a.m_member.SentData().empty());
}

TEST_F(ChatSessionTest, MemberListRules)
{
    Enrol(m_a);
    CChatSession& a = m_a.m_dialog->Session();
    // Only the local user joining: nothing changes, the placeholder stays.
    CUpdateSessRoster self(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kA), 0, CKwString()));
    a.OnRosterUpdateIndication(1, &self);
    EXPECT_TRUE(a.Members().empty());
    EXPECT_EQ(0u, m_a.m_dialog->TargetId());
    // A member the attendee list knows without any role is not taken; one it does not know is.
    m_host.Add(0x01000400, u"Nobody", 0, 0);
    CUpdateSessRoster entries[] = {
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(0x01000400), 0, CKwString())),
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(0x01000500), 0, CKwString())),
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kB), 0, CKwString())),
        CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kB), 0, CKwString())),
    };
    a.OnRosterUpdateIndication(4, entries);
    ASSERT_EQ(2u, a.Members().size());
    // Removal matches the node: a changed sequence byte still removes.
    CUpdateSessRoster removed[] = {
        CUpdateSessRoster(CUpdateType(1), CSessRosterInfo(CQuenSID(0x01000507), 0, CKwString())),
        CUpdateSessRoster(CUpdateType(1), CSessRosterInfo(CQuenSID(kB + 3), 0, CKwString())),
    };
    a.OnRosterUpdateIndication(2, removed);
    EXPECT_TRUE(a.Members().empty());
    // The last member gone: the placeholder again, and in private mode no input.
    m_a.m_dialog->SetMode(0);
    EXPECT_EQ(0u, m_a.m_dialog->TargetId());
    EXPECT_FALSE(m_a.m_dialog->InputEnabled());
}

TEST_F(ChatSessionTest, UnitsWithoutTheSendersRightAreDroppedUntilItIsGiven)
{
    for (CChatTestParticipant* one : {&m_a, &m_b, &m_c})
        Enrol(*one);
    Rosters();
    // Cleo has no public right: her window does not send.
    EXPECT_FALSE(m_c.m_dialog->InputEnabled());
    m_c.m_member.ClearSent();
    m_c.Say("let me in");
    EXPECT_TRUE(m_c.m_member.SentData().empty());

    // A forged unit in her name, public and private, is dropped by both receivers.
    for (BOOL isPublic : {TRUE, FALSE}) {
        CChatDataPdu pdu;
        pdu.m_bPublic = isPublic;
        pdu.m_strSender = ChatTestBytes(u"Cleo");
        pdu.m_strText = ChatTestBytes(u"forged");
        CKwMessageBlock block(pdu.GetLength());
        ASSERT_EQ(0, pdu.Encode(block));
        const CKwString bytes = block.FlattenChained();
        for (CChatTestParticipant* to : {&m_a, &m_b})
            to->m_dialog->Session().OnReceiveData(CQuenSID(kC), CQuenSID(kA), DATA_Priority(1), 2, DWORD(bytes.size()),
                                                  bytes.data());
    }
    KwControlsTestKit::Pump();
    for (CChatTestParticipant* to : {&m_a, &m_b}) {
        EXPECT_EQ(std::u16string::npos, to->History(true).find(u"forged"));
        EXPECT_EQ(std::u16string::npos, to->History(false).find(u"forged"));
    }
    // Given the right she sends; her own unit shows once in her history, as she sent it.
    m_c.m_host.Add(kC, u"Cleo", ROLE_ATTENDEE, 0x400000);
    m_c.Base().SetUserPrivilege(kC, 0, 0x400000);
    EXPECT_TRUE(m_c.m_dialog->InputEnabled());
    // What she typed while she could not send is still in the box; she starts again.
    EXPECT_EQ(u"let me in", KwControlsTestKit::TextOf(m_c.Item(IDC_CHAT_INPUT)));
    ::SetWindowTextW(m_c.Item(IDC_CHAT_INPUT), u"");
    m_c.m_member.ClearSent();
    m_c.Say("now i may");
    EXPECT_EQ(1u, m_c.m_member.SentData().size());
    m_bus.Pump();
    KwControlsTestKit::Pump();
    EXPECT_NE(std::u16string::npos, m_a.History(true).find(u"Cleo (10:20:30)\r\nnow i may"));
    EXPECT_NE(std::u16string::npos, m_b.History(true).find(u"now i may"));
    const std::u16string own = m_c.History(true);
    EXPECT_EQ(own.find(u"now i may"), own.rfind(u"now i may"));
}
