// The co-browsing component with pages from nginx on 127.0.0.1: a presenter's typed address and Sync reach the
// attendee (address, title, scroll position read through the control), the attendee's Sync follows once, titles are
// cut on the tab, and new windows open as tabs only after the presenter's click. The window's pictures are goldens.
#include <gtest/gtest.h>

#include "CoBrowseTestKit.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwTestDaemons.h"
#include "KwTestWindowGolden.h"
#include "KwUserInput.h"

using namespace kwtestdaemon;

namespace {

class CoBrowseBrowsingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwcb-pages");
        ASSERT_FALSE(m_folder.empty());
        if (!StartNginx(m_nginx, m_folder, false)) {
            if (std::getenv("CI") != nullptr)
                FAIL() << "nginx is needed under CI";
            GTEST_SKIP() << "nginx is not installed";
        }
        std::string lines;
        for (int i = 0; i < 200; ++i)
            lines += "<p>Line " + std::to_string(i) + " of the long page.</p>\n";
        Page("long.html",
             "<!DOCTYPE html><html><head><title>Long page</title></head><body>" + lines + "</body></html>");
        Page("short.html", "<html><head><title>Short</title></head><body><p>Short page.</p></body></html>");
        // "中文标题页" in GBK.
        Page("gbk.html", "<html><head><meta charset=\"gbk\"><title>\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2\xD2\xB3</title>"
                         "</head><body><p>GBK</p></body></html>");
        Page("opener.html", "<html><head><title>Opener</title></head><body onload=\"window.open('short.html')\">"
                            "<p>Opens a window</p></body></html>");
        Page("framed.html", "<html><head><title>Framed</title></head><body><p>Outer</p>"
                            "<iframe src=\"short.html\"></iframe></body></html>");
        Page("quirks.html", "<html><head><title>Quirks</title></head><body>" + lines + "</body></html>");
        Page("links.html", "<html><head><title>Links</title></head><body><p><a href=\"short.html\" target=\"_blank\">"
                           "New window</a></p></body></html>");
        m_base = "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/files/";
    }
    void TearDown() override
    {
        m_nginx.Stop();
        KwTestRemoveTree(m_folder);
    }
    void Page(const std::string& aName, const std::string& aText)
    {
        WriteWholeFile(m_folder + "/files/" + aName, aText);
    }
    // Types the address and presses Enter in the presenter's box.
    void Type(CCoBrowseTestParticipant& aWho, const std::string& aUrl)
    {
        ::SetWindowTextA(aWho.Comp().AddressBox(), aUrl.c_str());
        ::SetFocus(aWho.Comp().AddressBox());
        KwControlsTestKit::Key(VK_RETURN);
        KwControlsTestKit::Pump();
    }
    void Click(CCoBrowseTestParticipant& aWho, int aButton)
    {
        HWND button = aWho.Comp().Button(aButton);
        ::SendMessageW(aWho.Comp().m_hWnd, WM_COMMAND, MAKEWPARAM(aButton, 0), reinterpret_cast<LPARAM>(button));
        KwControlsTestKit::Pump();
    }
    IKwWebView* View(CCoBrowseTestParticipant& aWho)
    {
        IKwWebView* view = nullptr;
        aWho.Comp().ActiveBrowser()->Browser()->QueryInterface(IID_IKwWebView, reinterpret_cast<void**>(&view));
        return view;
    }
    int ScrollTop(CCoBrowseTestParticipant& aWho)
    {
        int top = -1, left = -1, width = 0, height = 0;
        aWho.Comp().ActiveBrowser()->GetScrollPos(top, left, width, height);
        return top;
    }
    bool Loaded(CCoBrowseTestParticipant& aWho, const std::string& aUrl)
    {
        return CoBrowseSettle(m_bus, [&] { return aWho.Location() == aUrl && !aWho.Busy(); });
    }

    CCoBrowseTestRegistry m_registry;
    std::string m_folder;
    std::string m_base;
    CKwHttpDaemon m_nginx;
    CKwTestSessionBus m_bus;
    CCoBrowseTestHost m_host;
};

} // namespace

TEST_F(CoBrowseBrowsingTest, PresentersPageAndSyncReachTheAttendee)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
    CCoBrowseTestParticipant a(m_bus, m_host, kCbAttendeeNode, kCbAttendeeRole);
    p.Sent();
    Type(p, m_base + "long.html");
    ASSERT_TRUE(Loaded(p, m_base + "long.html"));
    ASSERT_TRUE(Loaded(a, m_base + "long.html"));
    EXPECT_EQ("Long page", a.Location(true));
    // The presenter scrolls (nothing is sent), then presses Sync: the address, then top and left.
    p.Sent();
    IKwWebView* view = View(p);
    view->UserScrollTo(640, 0);
    view->Release();
    EXPECT_TRUE(p.Sent().empty());
    Click(p, IDC_CB_SYNC);
    const std::vector<CCoBrowseMessage> sent = p.Sent();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(CB_NAVIGATE_TAB, sent[0].m_type);
    EXPECT_EQ(m_base + "long.html", sent[0].m_url);
    EXPECT_EQ(CB_SCROLL_POS, sent[1].m_type);
    EXPECT_EQ(640, sent[1].m_top);
    EXPECT_EQ(0, sent[1].m_left);
    ASSERT_TRUE(CoBrowseSettle(m_bus, [&] { return ScrollTop(a) == 640; }));
    // The attendee wanders off and comes back with Sync, once.
    IKwWebView* own = View(a);
    own->UserScrollTo(0, 0);
    own->Release();
    a.Comp().ActiveBrowser()->Navigate((m_base + "short.html").c_str());
    ASSERT_TRUE(Loaded(a, m_base + "short.html"));
    Click(a, IDC_CB_SYNC);
    ASSERT_TRUE(Loaded(a, m_base + "long.html"));
    ASSERT_TRUE(CoBrowseSettle(m_bus, [&] { return ScrollTop(a) == 640; }));
    EXPECT_TRUE(a.Comp().ActiveTab()->m_strPresenterUrl.empty());
    a.Comp().ActiveBrowser()->Navigate((m_base + "short.html").c_str());
    ASSERT_TRUE(Loaded(a, m_base + "short.html"));
    Click(a, IDC_CB_SYNC);
    KwPlatformPumpUntil([] { return false; }, 50);
    EXPECT_EQ(m_base + "short.html", a.Location());
    EXPECT_TRUE(a.Sent().empty());
    // The presenter's Sync on about:blank sends the address alone; so does the blank-page button.
    Click(p, IDC_CB_BLANK);
    ASSERT_TRUE(Loaded(p, "about:blank"));
    p.Sent();
    Click(p, IDC_CB_SYNC);
    const std::vector<CCoBrowseMessage> blank = p.Sent();
    ASSERT_EQ(1u, blank.size());
    EXPECT_EQ(CB_NAVIGATE_TAB, blank[0].m_type);
    EXPECT_EQ("about:blank", blank[0].m_url);
    // A file: address typed by the presenter is neither shown nor sent.
    Type(p, "file:///etc/passwd");
    KwPlatformPumpUntil([] { return false; }, 50);
    EXPECT_TRUE(p.Sent().empty());
    EXPECT_EQ("about:blank", p.Location());
}

TEST_F(CoBrowseBrowsingTest, TabTitlesAreCutOnACharacterBoundary)
{
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    {
        CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
        Type(p, m_base + "gbk.html");
        ASSERT_TRUE(Loaded(p, m_base + "gbk.html"));
        EXPECT_EQ(u"\u4E2D\u6587\u6807\u9898", p.Caption(0));
        Type(p, m_base + "long.html");
        ASSERT_TRUE(Loaded(p, m_base + "long.html"));
        EXPECT_EQ(u"Long pag", p.Caption(0));
    }
    KwPlatformSetAnsiCodePage(1252);
}

TEST_F(CoBrowseBrowsingTest, NewWindowsOpenAsTabsOnlyAfterThePresentersClick)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
    CCoBrowseTestParticipant a(m_bus, m_host, kCbAttendeeNode, kCbAttendeeRole);
    // The onload's window.open comes without a click: refused for the presenter, opened alone for the attendee.
    Type(p, m_base + "opener.html");
    ASSERT_TRUE(Loaded(p, m_base + "opener.html"));
    ASSERT_TRUE(Loaded(a, m_base + "opener.html"));
    KwPlatformPumpUntil([] { return false; }, 50);
    EXPECT_EQ(1, p.Comp().TabCount());
    EXPECT_EQ(1, a.Comp().TabCount());
    IKwWebView* view = View(a);
    BSTR own = nullptr;
    view->GetOwnWindows(&own);
    EXPECT_EQ(m_base + "short.html", KwUtf16ToUtf8(own, SysStringLen(own)));
    SysFreeString(own);
    view->Release();
    // The module's one component (here two share the process: the presenter's).
    CoBrowseSetModuleOwner(&p.Comp());
    // A click on a link with target=_blank: a new tab shows the page, and the attendee gets the tab and the page.
    Type(p, m_base + "links.html");
    ASSERT_TRUE(Loaded(p, m_base + "links.html"));
    view = View(p);
    RECT link{};
    ASSERT_EQ(S_OK, view->GetLinkRect(0, &link));
    view->Release();
    POINT at{link.left + 3, link.top + 3};
    ::ClientToScreen(p.Comp().ActiveBrowser()->Window(), &at);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, at.x, at.y);
    ASSERT_TRUE(CoBrowseSettle(m_bus, [&] { return p.Comp().TabCount() == 2; }));
    ASSERT_TRUE(Loaded(p, m_base + "short.html"));
    ASSERT_TRUE(CoBrowseSettle(m_bus, [&] { return a.Comp().TabCount() == 2; }));
    ASSERT_TRUE(Loaded(a, m_base + "short.html"));
    EXPECT_EQ(p.Comp().ActiveTab()->m_id, a.Comp().ActiveTab()->m_id);
}

TEST_F(CoBrowseBrowsingTest, WindowPictures)
{
    struct CScenario
    {
        const char* m_golden;
        DWORD m_role;
        int m_tabs;
        const char* m_page;
    } scenarios[] = {
        {"presenter-two-tabs", kCbPresenterRole, 2, "short.html"},
        {"attendee-one-tab", kCbAttendeeRole, 1, "long.html"},
    };
    for (const CScenario& s : scenarios) {
        SCOPED_TRACE(s.m_golden);
        CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, s.m_role);
        for (int i = 1; i < s.m_tabs; ++i)
            p.Comp().AddTabItem(FALSE, nullptr, "T" + std::to_string(i), CKwString());
        p.Comp().ActiveBrowser()->Navigate((m_base + s.m_page).c_str());
        ASSERT_TRUE(Loaded(p, m_base + s.m_page));
        // The address box shows the address without the server's changing port.
        ::SetWindowTextA(p.Comp().AddressBox(), (std::string("http://pages/") + s.m_page).c_str());
        ::RedrawWindow(p.m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        KwControlsTestKit::Pump();
        EXPECT_TRUE(KwTestWindowMatchesGolden(p.m_window, s.m_golden));
    }
}

TEST_F(CoBrowseBrowsingTest, BrowserTable)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
    p.Sent();
    // A frame's navigation is not passed on: only the page's address is sent (typed, then loaded).
    Type(p, m_base + "framed.html");
    ASSERT_TRUE(Loaded(p, m_base + "framed.html"));
    const std::vector<CCoBrowseMessage> sent = p.Sent();
    ASSERT_EQ(2u, sent.size());
    for (const CCoBrowseMessage& m : sent)
        EXPECT_EQ(m_base + "framed.html", m.m_url);
    // Standards and quirks pages: the position is read from the element that scrolls, and written to both.
    struct CScroll
    {
        const char* m_page;
    } pages[] = {{"long.html"}, {"quirks.html"}};
    for (const CScroll& c : pages) {
        SCOPED_TRACE(c.m_page);
        p.Comp().ActiveBrowser()->Navigate((m_base + c.m_page).c_str());
        ASSERT_TRUE(Loaded(p, m_base + c.m_page));
        EXPECT_EQ(1, p.Comp().ActiveBrowser()->SetScrollPos(300, 0));
        int top = 0, left = 0, width = 0, height = 0;
        EXPECT_EQ(1, p.Comp().ActiveBrowser()->GetScrollPos(top, left, width, height));
        EXPECT_EQ(300, top);
        EXPECT_GT(height, 300 * 2);
    }
    // New windows by role and click: a right press lets the next one open as a tab whatever the time since; a left
    // press a second old does not.
    CoBrowseSetModuleOwner(&p.Comp());
    {
        CKwTestClockHeld held;
        MSG press{p.Comp().ActiveBrowser()->Window(), WM_LBUTTONDOWN, 0, 0, 0, {}};
        p.Comp().OnInputMessage(&press);
        KwPlatformClockAdvance(1500);
    }
    Type(p, m_base + "opener.html");
    ASSERT_TRUE(Loaded(p, m_base + "opener.html"));
    KwPlatformPumpUntil([] { return false; }, 50);
    EXPECT_EQ(1, p.Comp().TabCount());
    {
        CKwTestClockHeld held;
        MSG press{p.Comp().ActiveBrowser()->Window(), WM_RBUTTONDOWN, 0, 0, 0, {}};
        p.Comp().OnInputMessage(&press);
        KwPlatformClockAdvance(5000);
    }
    p.Comp().ActiveBrowser()->Refresh();
    ASSERT_TRUE(CoBrowseSettle(m_bus, [&] { return p.Comp().TabCount() == 2; }));
    ASSERT_TRUE(Loaded(p, m_base + "short.html"));
}
