// The link label: made at the static's place exactly as large as its text in the link font, the static hidden; a
// click opens an http or https target through the shell and nothing else.
#include <gtest/gtest.h>

#include <cstring>

#include "CHyperLink.h"
#include "KwGdiText.h"
#include "KwPlatformShell.h"
#include "KwTestClockHeld.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

namespace {

struct CShellRecorded
{
    CShellRecorded() { KwPlatformShellRecord(true); }
    ~CShellRecorded() { KwPlatformShellRecord(false); }
};

} // namespace

TEST(CHyperLinkTest, MadeAtTheStaticsPlaceAsLargeAsItsText)
{
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    HWND statik = parent.Make("STATIC", "Meeting help page", 0, RECT{30, 40, 200, 70}, 1000);
    CHyperLink link;
    ASSERT_TRUE(link.CreateFromStatic(statik));
    EXPECT_FALSE(IsWindowVisible(statik));
    HDC dc = GetDC(link.m_hWnd);
    HGDIOBJ old = SelectObject(dc, link.GetLinkFont());
    SIZE extent{};
    GetTextExtentPoint32A(dc, "Meeting help page", 17, &extent);
    SelectObject(dc, old);
    ReleaseDC(link.m_hWnd, dc);
    RECT r{};
    GetWindowRect(link.m_hWnd, &r);
    const POINT origin = ToScreen(parent.m_hWnd, 30, 40);
    EXPECT_EQ(origin.x, r.left);
    EXPECT_EQ(origin.y, r.top);
    EXPECT_EQ(extent.cx, r.right - r.left);
    EXPECT_EQ(extent.cy, r.bottom - r.top);
    LOGFONTA font{};
    GetObjectA(link.GetLinkFont(), sizeof(font), &font);
    EXPECT_EQ(-11, font.lfHeight);
    EXPECT_EQ(1, font.lfUnderline);
    EXPECT_STREQ("Arial", font.lfFaceName);
    link.DestroyWindow();
}

TEST(CHyperLinkTest, OpensOnlyWebAddressesThroughTheShell)
{
    CKwTestClockHeld clock;
    CShellRecorded shell;
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    HWND statik = parent.Make("STATIC", "Open", 0, RECT{30, 40, 200, 70}, 1000);
    CHyperLink link;
    ASSERT_TRUE(link.CreateFromStatic(statik));
    const struct
    {
        const char* m_Target;
        bool m_Opened;
    } table[] = {{"https://meet.example.com/help", true},
                 {"HTTP://example.com/a b", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"/usr/bin/xterm", false},
                 {"-e sh", false},
                 {"http://example.com/\nx", false},
                 {"", false}};
    size_t opened = 0;
    for (const auto& row : table) {
        link.SetURL(row.m_Target);
        Advance(600); // each click a single one, not the second of a double click
        KwControlsTestKit::ClickAt(link.m_hWnd, 3, 3);
        opened += row.m_Opened ? 1 : 0;
        const std::vector<CKwShellCall> calls = KwPlatformShellCalls();
        ASSERT_EQ(opened, calls.size()) << row.m_Target;
        if (row.m_Opened) {
            EXPECT_EQ("open", calls.back().m_Operation);
            EXPECT_EQ(row.m_Target, calls.back().m_File);
            EXPECT_EQ(SW_SHOW, calls.back().m_ShowCommand);
        }
    }
    std::string longTarget = "https://" + std::string(400, 'a');
    link.SetURL(longTarget.c_str());
    Advance(600);
    KwControlsTestKit::ClickAt(link.m_hWnd, 3, 3);
    ASSERT_EQ(opened + 1, KwPlatformShellCalls().size());
    EXPECT_EQ(259u, KwPlatformShellCalls().back().m_File.size());
    link.DestroyWindow();
}
