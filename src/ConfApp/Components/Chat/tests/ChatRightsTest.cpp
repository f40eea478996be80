// Who may chat, and the component's answers to the host: the rights by role and privilege, QueryInterface and
// Initialize, and updates that name another node.
#include <gtest/gtest.h>

#include "ChatTestKit.h"

// Each row runs ChatHasRight twice, once for the public and once for the private right, and prints
// role and privilege in hex when a row fails.
TEST(ChatRightsTest, ManagingRolesChatFreelyOthersAsTheirPrivilegeSays)
{
    struct Case
    {
        DWORD m_role;
        DWORD m_privilege;
        bool m_public;
        bool m_private;
    };
    // In the last row 0xFFFFFFFF & ~0x600000 sets all privilege bits but the two chat bits, and
    // role 0x08000000 lies outside the 0xE0000000 mask, so neither right may come out.
    const Case cases[] = {
        {ROLE_ATTENDEE, 0, false, false},
        {ROLE_ATTENDEE, 0x400000, true, false},
        {ROLE_ATTENDEE, 0x200000, false, true},
        {ROLE_ATTENDEE, 0x600000, true, true},
        {ROLE_PRESENTOR, 0, true, true},
        {ROLE_ASSISTANT, 0, true, true},
        {ROLE_HOST, 0, true, true},
        {0, 0x400000, true, false},
        {0x08000000, 0xFFFFFFFF & ~0x600000u, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m_public, ChatHasRight(c.m_role, c.m_privilege, true))
            << std::hex << c.m_role << " " << c.m_privilege;
        EXPECT_EQ(c.m_private, ChatHasRight(c.m_role, c.m_privilege, false))
            << std::hex << c.m_role << " " << c.m_privilege;
    }
}

TEST(ChatRightsTest, QueryInterfaceInitializeAndUpdatesOfOtherNodes)
{
    KwControlsTestKit::CKwParent parent(800, 600);
    CKwTestSessionBus bus;
    CChatTestHost host;
    CChatTestParticipant me(bus, host, 0x01000100, u"Me", ROLE_ATTENDEE, 0x400000, parent.Window());
    IComponentBase& base = me.Base();
    void* out = reinterpret_cast<void*>(0x1234);
    struct Case
    {
        int m_id;
        int m_result;
        bool m_set;
    };
    // The marker 0x1234 is put back before each id, so a pointer left by an earlier id cannot pass
    // for an answer. A refused id must give 1 and leave the marker as it was.
    for (const Case& c : {Case{20, 0, true}, Case{24, 0, true}, Case{29, 1, false}, Case{22, 1, false}}) {
        out = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(c.m_result, base.QueryInterface(c.m_id, &out)) << c.m_id;
        EXPECT_EQ(c.m_set, out != reinterpret_cast<void*>(0x1234)) << c.m_id;
    }
    EXPECT_EQ(1, base.QueryInterface(20, nullptr));
    EXPECT_EQ(1, base.Initialize(nullptr, KW_COMPONENT_TYPE_CHAT));
    EXPECT_EQ(0, base.QueryState(0));
    CKwString title;
    CKwString text;
    EXPECT_EQ(1, base.CheckFailure(title, text));

    // A role or privilege for another node changes nothing; the answer is the local public right.
    EXPECT_EQ(1, base.SetUserRole(0x01000200, 0, 0));
    EXPECT_TRUE(me.m_dialog->Session().HasChatRight(true));
    base.SetUserPrivilege(0x01000200, 0, 0);
    EXPECT_TRUE(me.m_dialog->Session().HasChatRight(true));
    // Now the node is the own one. The new privilege replaces the old: 0x400000 gives way to
    // 0x200000, so the public right goes and the private one comes.
    EXPECT_EQ(1, base.SetUserRole(0x01000100, 0, ROLE_ATTENDEE));
    base.SetUserPrivilege(0x01000100, 0, 0x200000);
    EXPECT_FALSE(me.m_dialog->Session().HasChatRight(true));
    EXPECT_TRUE(me.m_dialog->Session().HasChatRight(false));
    // Node 0 stands for the local user. With privilege 0x200000 alone the answer would be 0; the 1
    // comes from the presenter role.
    EXPECT_EQ(1, base.SetUserRole(0, 0, ROLE_PRESENTOR));
}
