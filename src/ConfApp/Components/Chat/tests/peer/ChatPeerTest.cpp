// Three participants in three kwcomphost processes on the loopback conference server: a public message reaches
// both others, a private one only its target, and an attendee without the public right cannot send.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestTempDir.h"

namespace {

class ChatPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwchat-peer-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        m_server.SetEnv("HOME", m_folder);
        std::string said;
        m_port = KwTestStartConfServer(m_server, {}, &said);
        ASSERT_FALSE(m_port.empty()) << said;
    }
    void TearDown() override
    {
        for (CKwTestComponentHost* host : {&m_a, &m_b, &m_c})
            if (host->m_Process.IsRunning())
                host->m_Process.Finish();
        m_server.Finish();
        KwTestRemoveTree(m_folder);
    }
    // Joined and attached; its node id.
    std::string Start(CKwTestComponentHost& aHost, int aUser, bool aPresenter, unsigned aPrivilege)
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwchat.so";
        start.m_Session = "0x4";
        start.m_Component = 6;
        start.m_Port = m_port;
        start.m_User = aUser;
        start.m_Name = "user" + std::to_string(aUser);
        start.m_Presenter = aPresenter;
        start.m_Privilege = aPrivilege;
        start.m_Home = m_folder + "/home" + std::to_string(aUser);
        std::filesystem::create_directories(start.m_Home);
        EXPECT_TRUE(aHost.Start(start));
        EXPECT_TRUE(aHost.Until("JOINED"));
        const std::string node = aHost.m_Lines.back().substr(aHost.m_Lines.back().find('=') + 1);
        EXPECT_TRUE(aHost.Until("ATTACHED"));
        // The public tab: the input follows the rights.
        EXPECT_TRUE(aHost.Act("click 206"));
        return node;
    }
    static bool Say(CKwTestComponentHost& aHost, const std::string& aText)
    {
        return aHost.Act("type #202 " + aText) && aHost.Act("key 13");
    }

    std::string m_folder;
    std::string m_port;
    CKwTestProcess m_server;
    CKwTestComponentHost m_a;
    CKwTestComponentHost m_b;
    CKwTestComponentHost m_c;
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
    const bool toB = m_b.Act("log Chat, OnChatData, from: " + a + ", public: 0");
    const bool toC = m_c.Act("log Chat, OnChatData, from: " + a + ", public: 0");
    EXPECT_NE(toB, toC);

    // C has no public right: nothing leaves its window.
    ASSERT_TRUE(Say(m_c, "forbidden"));
    EXPECT_TRUE(m_c.Act("log Chat, SendChat, not allowed"));
    EXPECT_FALSE(m_b.Act("log Chat, OnChatData, from: " + c));
    for (CKwTestComponentHost* host : {&m_a, &m_b, &m_c})
        EXPECT_TRUE(host->Quit());
}
