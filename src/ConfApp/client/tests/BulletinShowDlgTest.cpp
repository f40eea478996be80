// The bulletin strip on the manual clock: how fast the text moves, how passes are counted and how the strip closes
// itself (and when it must not), and what a user sees.
#include "BulletinShowDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "ConfManage.h"
#include "KwTestClockHeld.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

std::string Utf16(const std::u16string& aText)
{
    std::string bytes;
    for (char16_t ch : aText) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

CBulletinMsg Bulletin(const std::u16string& aText, int aFont, int aShowTime, COLORREF aColor = RGB(255, 0, 0))
{
    CBulletinMsg msg;
    msg.SetId("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    msg.SetText(Utf16(aText));
    msg.m_nFontSize = aFont;
    msg.m_nShowTime = aShowTime;
    msg.m_crColor = aColor;
    return msg;
}

class BulletinShowDlgTest : public ::testing::Test
{
protected:
    BulletinShowDlgTest() : m_Strip(&m_Manage) {}
    ~BulletinShowDlgTest() override
    {
        if (m_Strip.m_hWnd != nullptr) {
            m_Strip.DestroyWindow();
        }
    }

    void Make(int aHeight)
    {
        m_Strip.Create(m_Frame.m_hWnd, RECT{40, 0, 760, aHeight}, WS_CHILD | WS_VISIBLE, "BULLET_WINDOW");
        ASSERT_NE(m_Strip.m_hWnd, nullptr);
        Pump();
    }

    size_t FinishedCount() const
    {
        size_t count = 0;
        for (const auto& p : m_Frame.m_Private) {
            count += p.m_nMessage == CBulletinShowDlg::kFinished ? 1 : 0;
        }
        return count;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{800, 120};
    CConfManage m_Manage;
    CBulletinShowDlg m_Strip;
};

} // namespace

TEST_F(BulletinShowDlgTest, SmallTextMovesTenPixelsASecondAndLargeThirty)
{
    const struct
    {
        int m_nFont;
        int m_nHeight;
        int m_nMoved;
    } kCases[] = {{CBulletinMsg::kSmallFont, 22, 10}, {CBulletinMsg::kLargeFont, 52, 30}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nFont);
        Make(c.m_nHeight);
        m_Strip.SetMsg(Bulletin(u"Welcome", c.m_nFont, 3));
        EXPECT_EQ(m_Strip.GetScrollPos(), 720 - CBulletinShowDlg::kIconSize) << "starts at the strip's right edge";
        EXPECT_GT(m_Strip.GetTextWidth(), 0);
        Advance(1000);
        EXPECT_EQ(m_Strip.GetScrollPos(), 702 - c.m_nMoved);
        EXPECT_EQ(m_Strip.GetPassesLeft(), 3);
        m_Strip.DestroyWindow();
    }
}

TEST_F(BulletinShowDlgTest, PassesCountDownThenTheStripHidesAndTellsItsParentOnce)
{
    Make(52);
    m_Strip.SetMsg(Bulletin(u"Hi", CBulletinMsg::kLargeFont, 2));
    const int width = m_Strip.GetTextWidth();
    int ticks = 0;
    int scrollAfterFirstPass = 0;
    while (m_Strip.GetState() != CBulletinShowDlg::kStateFinished && ticks < 2000) {
        const int before = m_Strip.GetPassesLeft();
        Advance(100, 100);
        ++ticks;
        if (before == 2 && m_Strip.GetPassesLeft() == 1) {
            scrollAfterFirstPass = m_Strip.GetScrollPos();
        }
    }
    ASSERT_EQ(m_Strip.GetState(), CBulletinShowDlg::kStateFinished);
    EXPECT_EQ(scrollAfterFirstPass, 720 - 3) << "a new pass starts at the client's right edge";
    // Each pass ends at the tick after the text has left; one tick more closes.
    EXPECT_EQ(ticks, (702 + width + 2) / 3 + (720 + width + 2) / 3 + 2);
    EXPECT_FALSE(m_Strip.IsWindowVisible());
    EXPECT_EQ(FinishedCount(), 1u);
    const int scroll = m_Strip.GetScrollPos();
    Advance(1000);
    EXPECT_EQ(m_Strip.GetScrollPos(), scroll) << "the timer stopped";
    EXPECT_EQ(FinishedCount(), 1u);

    // A new bulletin starts again from a finished strip.
    m_Strip.ShowWindow(SW_SHOW);
    m_Strip.SetMsg(Bulletin(u"Again", CBulletinMsg::kSmallFont, 1));
    EXPECT_NE(m_Strip.GetState(), CBulletinShowDlg::kStateFinished);
    Advance(100, 100);
    EXPECT_EQ(m_Strip.GetScrollPos(), 701);
}

TEST_F(BulletinShowDlgTest, NoPassesClosesAtTheFirstTickItIsSeen)
{
    const struct
    {
        int m_nShowTime;
        bool m_bHidden;
    } kCases[] = {{0, false}, {-5, false}, {0, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nShowTime);
        m_Frame.m_Private.clear();
        Make(22);
        m_Strip.SetMsg(Bulletin(u"Nothing to show", CBulletinMsg::kSmallFont, c.m_nShowTime));
        if (c.m_bHidden) {
            // Hidden by someone else: the strip waits for being shown again.
            m_Strip.ShowWindow(SW_HIDE);
            Advance(500, 100);
            EXPECT_NE(m_Strip.GetState(), CBulletinShowDlg::kStateFinished);
            EXPECT_EQ(FinishedCount(), 0u);
            m_Strip.ShowWindow(SW_SHOW);
        }
        Advance(100, 100);
        EXPECT_EQ(m_Strip.GetState(), CBulletinShowDlg::kStateFinished);
        EXPECT_EQ(FinishedCount(), 1u);
        m_Strip.DestroyWindow();
    }
}

TEST_F(BulletinShowDlgTest, ShowsTheTextInItsColourBesideTheIcon)
{
    const struct
    {
        const char* m_pszGolden;
        int m_nFont;
        int m_nHeight;
    } kCases[] = {{"meetcore-bulletin-large", CBulletinMsg::kLargeFont, 52},
                  {"meetcore-bulletin-small", CBulletinMsg::kSmallFont, 22}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszGolden);
        Make(c.m_nHeight);
        m_Strip.SetMsg(Bulletin(u"Back at 14:00 \u2014 see you", c.m_nFont, 2, RGB(0, 0, 255)));
        // Until the whole text is inside the strip.
        for (int tick = 0; tick < 1000 && m_Strip.GetScrollPos() > 40; ++tick) {
            Advance(100, 100);
        }
        ASSERT_LE(m_Strip.GetScrollPos(), 40);
        ASSERT_LT(m_Strip.GetScrollPos() + m_Strip.GetTextWidth(), 700);
        EXPECT_EQ(KwTestWindowPixel(m_Strip.m_hWnd, 719, 1), CBulletinShowDlg::kBack);
        EXPECT_TRUE(KwTestWindowMatchesGolden(m_Strip.m_hWnd, c.m_pszGolden));
        m_Strip.DestroyWindow();
    }
}

TEST_F(BulletinShowDlgTest, AHostsPressOnTheIconClosesTheBulletinAndOtherPressesDoNot)
{
    const struct
    {
        DWORD m_dwRole;
        int m_nX;
        bool m_bCloses;
    } kCases[] = {
        {KW_ROLE_HOST, 5, true}, // the icon's column
        {KW_ROLE_HOST, 17, true}, // its last pixel
        {KW_ROLE_HOST, 18, false}, // the text
        {KW_ROLE_HOST, 300, false}, {0, 5, false}, // an attendee only moves the strip
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nX);
        SCOPED_TRACE(c.m_dwRole);
        m_Frame.m_Private.clear();
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetRole(c.m_dwRole);
        Make(22);
        m_Strip.SetMsg(Bulletin(u"Welcome", CBulletinMsg::kSmallFont, 3));
        SendMessageA(m_Strip.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.m_nX, 10));
        Pump();
        EXPECT_EQ(m_Strip.GetState() == CBulletinShowDlg::kStateFinished, c.m_bCloses);
        EXPECT_EQ(m_Strip.IsWindowVisible() == FALSE, c.m_bCloses);
        EXPECT_EQ(FinishedCount(), c.m_bCloses ? 1u : 0u);
        // A closed strip's timer is stopped.
        const int scroll = m_Strip.GetScrollPos();
        Advance(500);
        EXPECT_EQ(m_Strip.GetScrollPos() == scroll, c.m_bCloses);
        m_Strip.DestroyWindow();
    }
}
