// The component as the client core holds it: kwcomphost loads libkwds.so by its entry points and joins two
// participants on the loopback conference server; what the presenter shares reaches the other through the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestTempDir.h"

namespace {

class DsHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwds-host-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        m_Server.SetEnv("HOME", m_Folder);
        std::string said;
        m_Port = KwTestStartConfServer(m_Server, {}, &said);
        ASSERT_FALSE(m_Port.empty()) << said;
    }
    void TearDown() override
    {
        for (CKwTestComponentHost* host : {&m_A, &m_B})
            if (host->m_Process.IsRunning())
                host->m_Process.Finish();
        m_Server.Finish();
        KwTestRemoveTree(m_Folder);
    }
    void Start(CKwTestComponentHost& aHost, int aUser, bool aPresenter)
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwds.so";
        start.m_Session = "0x100";
        start.m_Component = 1;
        start.m_Port = m_Port;
        start.m_Conf = "docs";
        start.m_User = aUser;
        start.m_Name = "user" + std::to_string(aUser);
        start.m_Presenter = aPresenter;
        start.m_Home = m_Folder + "/home" + std::to_string(aUser);
        std::filesystem::create_directories(start.m_Home);
        ASSERT_TRUE(aHost.Start(start));
        ASSERT_TRUE(aHost.Until("JOINED"));
        ASSERT_TRUE(aHost.Until("ATTACHED"));
        // Enrolled: the remote view has its link.
        ASSERT_TRUE(aHost.Act("log CDsRemoteView::CDsSessionSink::OnEnrollConfirm. nResult = 0"));
    }
    // The "DOC" lines of one "docs".
    static std::vector<std::string> Docs(CKwTestComponentHost& aHost)
    {
        const size_t from = aHost.m_Lines.size();
        EXPECT_TRUE(aHost.Act("docs"));
        std::vector<std::string> docs;
        for (size_t i = from; i < aHost.m_Lines.size(); ++i)
            if (aHost.m_Lines[i].rfind("DOC ", 0) == 0)
                docs.push_back(aHost.m_Lines[i]);
        return docs;
    }

    std::string m_Folder;
    std::string m_Port;
    CKwTestProcess m_Server;
    CKwTestComponentHost m_A, m_B;
};

} // namespace

TEST_F(DsHostTest, TheHostLoadsTheComponentAndAWhiteboardReachesTheOther)
{
    Start(m_A, 1, true);
    Start(m_B, 2, false);
    ASSERT_TRUE(m_A.Act("log DS Begin:  VTNewInstance(). hWndParent = "));
    ASSERT_TRUE(m_A.Act("board"));
    const std::vector<std::string> shared = Docs(m_A);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_NE(shared[0].find(" kind=5 "), std::string::npos) << shared[0];
    EXPECT_NE(shared[0].find(" name=Whiteboard 1"), std::string::npos) << shared[0];
    // The other learns it through the session: the same identifier and kind.
    std::vector<std::string> seen;
    ASSERT_TRUE(m_B.WaitFor([&] {
        seen = Docs(m_B);
        return !seen.empty();
    }));
    const std::string id = shared[0].substr(0, shared[0].find(" kind="));
    EXPECT_EQ(seen[0].substr(0, seen[0].find(" kind=")), id);
    EXPECT_NE(seen[0].find(" kind=5 "), std::string::npos) << seen[0];
    ASSERT_TRUE(m_A.Quit());
    ASSERT_TRUE(m_B.Quit());
}
