// Three participants in three kwcomphost processes on the loopback conference server, with pages from nginx: the
// presenter opens pages in two tabs, switches between them, scrolls and presses Sync; both attendees' tabs, pages,
// titles and scroll positions follow, read through their browser controls. An attendee's forged navigation is
// ignored by the others, and a file: address typed by the presenter is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KwTestChild.h"
#include "KwTestComponentHost.h"
#include "KwTestDaemons.h"
#include "KwTestTempDir.h"

using namespace kwtestdaemon;

namespace {

class CoBrowsePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwcb-peer-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_folder));
        if (!StartNginx(m_nginx, m_folder, false)) {
            if (std::getenv("CI") != nullptr)
                FAIL() << "nginx is needed under CI";
            GTEST_SKIP() << "nginx is not installed";
        }
        std::string lines;
        for (int i = 0; i < 200; ++i)
            lines += "<p>Line " + std::to_string(i) + " of the second page.</p>\n";
        WriteWholeFile(m_folder + "/files/alpha.html",
                       "<html><head><title>Alpha</title></head><body><p>The first page.</p></body></html>");
        WriteWholeFile(m_folder + "/files/beta.html",
                       "<!DOCTYPE html><html><head><title>Beta</title></head><body>" + lines + "</body></html>");
        m_base = "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/files/";
        m_server.SetEnv("HOME", m_folder);
        std::string said;
        m_port = KwTestStartConfServer(m_server, {}, &said);
        ASSERT_FALSE(m_port.empty()) << said;
    }
    void TearDown() override
    {
        for (CKwTestComponentHost* host : {&m_p, &m_a, &m_b})
            if (host->m_Process.IsRunning())
                host->m_Process.Finish();
        m_server.Finish();
        m_nginx.Stop();
        KwTestRemoveTree(m_folder);
    }
    std::string Start(CKwTestComponentHost& aHost, int aUser, bool aPresenter)
    {
        CKwTestComponentHost::CStart start;
        start.m_Library = "libkwcb.so";
        start.m_Session = "0x4000";
        start.m_Component = 11;
        start.m_Port = m_port;
        start.m_User = aUser;
        start.m_Name = "user" + std::to_string(aUser);
        start.m_Presenter = aPresenter;
        start.m_Home = m_folder + "/home" + std::to_string(aUser);
        std::filesystem::create_directories(start.m_Home);
        EXPECT_TRUE(aHost.Start(start));
        EXPECT_TRUE(aHost.Until("JOINED"));
        const std::string node = aHost.m_Lines.back().substr(aHost.m_Lines.back().find('=') + 1);
        EXPECT_TRUE(aHost.Until("ATTACHED"));
        EXPECT_TRUE(aHost.Act("log CCoBrowseComp::OnEnrollConfirm"));
        return node;
    }
    // The presenter types an address into the box and presses Enter.
    bool Go(const std::string& aUrl) { return m_p.Act("settext #1 " + aUrl) && m_p.Act("key 13"); }
    // The "WEB" lines of a host, after its "web" step.
    std::vector<std::string> Web(CKwTestComponentHost& aHost)
    {
        const size_t from = aHost.m_Lines.size();
        EXPECT_TRUE(aHost.Act("web"));
        std::vector<std::string> lines;
        for (size_t i = from; i < aHost.m_Lines.size(); ++i)
            if (aHost.m_Lines[i].rfind("WEB ", 0) == 0)
                lines.push_back(aHost.m_Lines[i]);
        return lines;
    }

    std::string m_folder;
    std::string m_base;
    std::string m_port;
    CKwHttpDaemon m_nginx;
    CKwTestProcess m_server;
    CKwTestComponentHost m_p;
    CKwTestComponentHost m_a;
    CKwTestComponentHost m_b;
};

} // namespace

TEST_F(CoBrowsePeerTest, AttendeesFollowThePresentersTabsPagesAndSync)
{
    const std::string p = Start(m_p, 1, true);
    const std::string a = Start(m_a, 2, false);
    const std::string b = Start(m_b, 3, false);
    ASSERT_FALSE(b.empty());
    ASSERT_TRUE(m_p.Act("wait 300"));
    // The first page in the first tab.
    ASSERT_TRUE(Go(m_base + "alpha.html"));
    for (CKwTestComponentHost* host : {&m_p, &m_a, &m_b})
        ASSERT_TRUE(host->Act("webwait " + m_base + "alpha.html"));
    // A second tab (the strip's add-new button, right of the one tab) with the second page.
    ASSERT_TRUE(m_p.Act("pressat #1020 109 8"));
    ASSERT_TRUE(m_p.Act("log CCoBrowseComp::Send SendAddNewTab."));
    ASSERT_TRUE(Go(m_base + "beta.html"));
    for (CKwTestComponentHost* host : {&m_p, &m_a, &m_b})
        ASSERT_TRUE(host->Act("webwait " + m_base + "beta.html"));
    for (CKwTestComponentHost* host : {&m_a, &m_b}) {
        const std::vector<std::string> web = Web(*host);
        ASSERT_EQ(2u, web.size());
        EXPECT_NE(std::string::npos,
                  web[0].find("shown=0 busy=0 top=0 left=0 url=" + m_base + "alpha.html title=Alpha"));
        EXPECT_NE(std::string::npos, web[1].find("shown=1 busy=0 top=0 left=0 url=" + m_base + "beta.html title=Beta"));
    }
    // Back to the first tab, then to the second again: the attendees switch with the presenter.
    ASSERT_TRUE(m_p.Act("pressat #1020 49 12"));
    for (CKwTestComponentHost* host : {&m_a, &m_b})
        ASSERT_TRUE(host->Act("webwait " + m_base + "alpha.html"));
    ASSERT_TRUE(m_p.Act("pressat #1020 132 12"));
    for (CKwTestComponentHost* host : {&m_a, &m_b})
        ASSERT_TRUE(host->Act("webwait " + m_base + "beta.html"));
    // Scrolling alone sends nothing; Sync sends the address and the position.
    ASSERT_TRUE(m_p.Act("webscroll 600 0"));
    ASSERT_TRUE(m_p.Act("click 1102"));
    ASSERT_TRUE(m_p.Act("log CCoBrowseComp::SendScrollPosToAllAudience"));
    for (CKwTestComponentHost* host : {&m_a, &m_b})
        ASSERT_TRUE(host->Act("webwait " + m_base + "beta.html 600"));

    // An attendee whose client believes itself a presenter sends a navigation: the others ignore it.
    ASSERT_TRUE(m_a.Act("role 0x40000000"));
    ASSERT_TRUE(m_a.Act("settext #1 " + m_base + "alpha.html"));
    ASSERT_TRUE(m_a.Act("key 13"));
    ASSERT_TRUE(m_a.Act("log CCoBrowseComp::SendURL SendNavgiteTab."));
    ASSERT_TRUE(m_b.Act("log CCoBrowseComp::OnReceiveData, ignored type 10004"));
    ASSERT_TRUE(m_p.Act("log CCoBrowseComp::OnReceiveData, ignored type 10004"));
    ASSERT_TRUE(m_b.Act("webwait " + m_base + "beta.html 600"));
    // A file: address typed by the presenter is refused: nothing loads, nothing is sent.
    ASSERT_TRUE(Go("file:///etc/passwd"));
    ASSERT_TRUE(m_p.Act("log CCoBrowseComp::OnNavigate, refused URL file:///etc/passwd"));
    ASSERT_TRUE(m_p.Act("webwait " + m_base + "beta.html 600"));
    for (CKwTestComponentHost* host : {&m_p, &m_a, &m_b})
        EXPECT_TRUE(host->Quit());
}
