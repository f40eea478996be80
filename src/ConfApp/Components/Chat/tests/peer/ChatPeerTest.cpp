// Three participants in three kwcomphost processes on the loopback conference server: a public message reaches
// both others, a private one only its target, and an attendee without the public right cannot send.
#include <gtest/gtest.h>

#include <string>

#include "KwTestHostMeeting.h"

namespace {

class ChatPeerTest : public KwTestHostMeeting
{
protected:
    // Joined and attached; its node id.
    std::string Start(CKwTestComponentHost& aHost, int aUser, bool aPresenter, unsigned aPrivilege)
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwchat.so";
        start.m_Session = "0x4";
        start.m_Component = 6;
        start.m_User = aUser;
        start.m_Presenter = aPresenter;
        start.m_Privilege = aPrivilege;
        const std::string node = Join(aHost, start);
        EXPECT_FALSE(node.empty());
        // The public tab: the input follows the rights.
        EXPECT_TRUE(aHost.Act("click 206"));
        return node;
    }
    static bool Say(CKwTestComponentHost& aHost, const std::string& aText)
    {
        return aHost.Act("type #202 " + aText) && aHost.Act("key 13");
    }
};

} // namespace

TEST_F(ChatPeerTest, PublicReachesBothPrivateOnlyItsTargetAndNoRightNoSend)
{
    const std::string a = Start(m_a, 1, true, 0);
    const std::string b = Start(m_b, 2, false, 0x600000);
    const std::string c = Start(m_c, 3, false, 0);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(m_a.Act("wait 500"));

    ASSERT_TRUE(Say(m_a, "hello"));
    EXPECT_TRUE(m_b.Act("log Chat, OnChatData, from: " + a + ", public: 1"));
    EXPECT_TRUE(m_c.Act("log Chat, OnChatData, from: " + a + ", public: 1"));

    // Private to B (chosen in A's private target list).
    ASSERT_TRUE(m_a.Act("click 207"));
    ASSERT_TRUE(m_a.Act("log Chat AddUser"));
    ASSERT_TRUE(Say(m_a, "psst"));
    ASSERT_TRUE(m_a.Act("log Chat, SendChat, private to: "));
    // What must not arrive is looked for once A's next public message has reached both: one sender's units keep their
    // order through the server.
    const std::string fromA = "Chat, OnChatData, from: " + a + ", public: ";
    ASSERT_TRUE(m_a.Act("click 206"));
    ASSERT_TRUE(Say(m_a, "after"));
    for (CKwTestComponentHost* host : {&m_b, &m_c})
        ASSERT_TRUE(host->Act("logs 2 " + fromA + "1"));
    const bool toB = m_b.Act("logged " + fromA + "0");
    const bool toC = m_c.Act("logged " + fromA + "0");
    EXPECT_NE(toB, toC);

    // C has no public right: nothing leaves its window (looked for once A's next message has reached B).
    ASSERT_TRUE(Say(m_c, "forbidden"));
    EXPECT_TRUE(m_c.Act("log Chat, SendChat, not allowed"));
    ASSERT_TRUE(Say(m_a, "last"));
    ASSERT_TRUE(m_b.Act("logs 3 " + fromA + "1"));
    EXPECT_FALSE(m_b.Act("logged Chat, OnChatData, from: " + c));
    for (CKwTestComponentHost* host : {&m_a, &m_b, &m_c})
        EXPECT_TRUE(host->Quit());
}
