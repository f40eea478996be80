// The module toolbar: pictures by the meeting's state, the components, the role and the rights; alerts that a click
// clears; the selected module; the row, the lock and the exit button laid out by width.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "ConfToolBar.h"
#include "KwTestClockHeld.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace conftoolbar {

using B = CConfToolBar;

class ConfToolBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Bar.m_IsReady = [this](const CComponentManage& aManage) { return m_Ready.count(&aManage) != 0; };
        m_Manage.SetMainWnd(m_Parent.m_hWnd);
        m_Manage.m_bConnect = 1;
        m_Manage.m_ConfCreateInfo.m_dwSubConfNumber = 2;
        Ready({&m_Manage.m_DVManage, &m_Manage.m_FTManage, &m_Manage.m_PollingManage, &m_Manage.m_MPManage,
               &m_Manage.m_ASManage});
        // As the frame makes it.
        ASSERT_NE(m_Bar.Create(m_Parent.m_hWnd, RECT{0, 0, 1000, 32},
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
                  nullptr);
        Pump();
    }
    void Ready(std::set<const CComponentManage*> aReady) { m_Ready = std::move(aReady); }
    void Me(DWORD aRole, DWORD aPri = 0)
    {
        m_Manage.m_ConfCreateInfo.m_UserInfo = CQuenRosterInfo(CQuenSID(CQuenSID::SID_TYPE_2, 1, 10, 0, 0),
                                                               CCmUserID(7, 10), CKwString(), aRole, aPri, "");
    }
    UINT Picture(B::Button aButton) { return m_Bar.GetButtonPicture(aButton); }
    bool Enabled(B::Button aButton) { return IsWindowEnabled(m_Bar.GetButton(aButton)) != FALSE; }
    bool Shown(B::Button aButton) { return IsWindowVisible(m_Bar.GetButton(aButton)) != FALSE; }
    RECT Place(B::Button aButton)
    {
        RECT r{};
        GetWindowRect(m_Bar.GetButton(aButton), &r);
        MapWindowPoints(nullptr, m_Bar.m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
        return r;
    }
    void Layout(int aWidth)
    {
        m_Bar.MoveWindow(0, 0, aWidth, 32);
        m_Bar.SendMessage(WM_SIZE, 0, 0);
        Pump();
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{1010, 60};
    CConfManage m_Manage;
    CConfToolBar& m_Bar = m_Manage.m_ToolBar;
    std::set<const CComponentManage*> m_Ready;
};

TEST_F(ConfToolBarTest, PicturesFollowJoiningRoleRightsAndComponents)
{
    const struct
    {
        const char* m_pszWhat;
        bool m_bJoined;
        DWORD m_dwRole;
        DWORD m_dwPri;
        DWORD m_dwSharer; // user id of resource 8, 0 for none
        UINT m_nDocuments, m_nSharing, m_nFiles, m_nSub, m_nEnd;
    } cases[] = {
        {"before joining everything is idle", false, ROLE_HOST, 0, 10, 192, 195, 197, 220, 232},
        {"a host", true, ROLE_HOST, 0, 0, 133, 195, 143, 221, 232},
        {"the sharer", true, ROLE_PRESENTOR, 0, 10, 133, 180, 143, 221, 252},
        {"an attendee without the document right", true, ROLE_ATTENDEE, 0, 11, 192, 195, 143, 221, 252},
        {"an attendee with it", true, ROLE_ATTENDEE, 0x10000000u, 0, 133, 195, 143, 221, 252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        m_Manage.m_bConnect = c.m_bJoined ? 1 : 0;
        Me(c.m_dwRole, c.m_dwPri);
        m_Manage.m_ResourceList.RemoveAll();
        if (c.m_dwSharer != 0) {
            m_Manage.m_ResourceList.Add(CQuenResource(static_cast<RESOURCE_TYPE>(8), "", c.m_dwSharer));
        }
        m_Bar.UpdateButtons();
        EXPECT_EQ(Picture(B::TB_DVDOC), c.m_nDocuments);
        EXPECT_EQ(Picture(B::TB_DVWHITE), c.m_nDocuments == 133 ? 136u : 193u);
        EXPECT_EQ(Enabled(B::TB_DVDOC), c.m_nDocuments == 133);
        EXPECT_EQ(Picture(B::TB_AS), c.m_nSharing);
        EXPECT_EQ(Picture(B::TB_FT), c.m_nFiles);
        EXPECT_EQ(Enabled(B::TB_FT), c.m_nFiles == 143);
        EXPECT_EQ(Picture(B::TB_SUB), c.m_nSub);
        EXPECT_EQ(Picture(B::TB_SUB_TERM), c.m_nEnd);
    }
    // A module without its component stays idle.
    Ready({&m_Manage.m_DVManage});
    m_Bar.UpdateButtons();
    EXPECT_EQ(Picture(B::TB_FT), 197u);
    EXPECT_FALSE(Enabled(B::TB_FT));
}

TEST_F(ConfToolBarTest, AlertsLastUntilTheirButtonIsClicked)
{
    Me(ROLE_HOST);
    m_Bar.UpdateButtons();
    m_Bar.SelectCommand(40247);
    m_Bar.SetModuleAlert(40247);
    EXPECT_EQ(m_Bar.GetAlertWord(), 0u) << "the module in front has no news to show";
    m_Bar.SetModuleAlert(40245);
    m_Bar.SetModuleAlert(40248);
    EXPECT_EQ(m_Bar.GetAlertWord(), 0x20000000u) << "sharing has no alert";
    EXPECT_EQ(Picture(B::TB_FT), 212u);
    m_Bar.UpdateButtons();
    EXPECT_EQ(Picture(B::TB_FT), 212u) << "an update keeps the alert";
    m_Parent.m_Commands.clear();
    SendMessageW(m_Bar.m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(m_Bar.GetButton(B::TB_FT)));
    EXPECT_EQ(m_Parent.m_Commands, std::vector<WPARAM>{40245});
    EXPECT_EQ(m_Bar.GetAlertWord(), 0u);
    m_Bar.UpdateButtons();
    EXPECT_EQ(Picture(B::TB_FT), 143u);
    // The lock only shows; leaving is a command.
    m_Parent.m_Commands.clear();
    SendMessageW(m_Bar.m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(m_Bar.GetButton(B::TB_LOCK)));
    SendMessageW(m_Bar.m_hWnd, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(m_Bar.GetButton(B::TB_SUB_TERM)));
    EXPECT_EQ(m_Parent.m_Commands, std::vector<WPARAM>{40053});
    // Leaving the meeting drops every alert.
    m_Bar.SetModuleAlert(40249);
    m_Manage.m_bConnect = 0;
    m_Bar.UpdateButtons();
    EXPECT_EQ(m_Bar.GetAlertWord(), 0u);
    EXPECT_EQ(Picture(B::TB_PLAYER), 194u);
}

TEST_F(ConfToolBarTest, SelectionMovesTheSelectedPictures)
{
    Me(ROLE_HOST);
    m_Bar.UpdateButtons();
    m_Bar.SelectCommand(40245);
    EXPECT_EQ(Picture(B::TB_FT), 144u);
    m_Bar.SelectCommand(40247);
    EXPECT_EQ(Picture(B::TB_FT), 143u);
    EXPECT_EQ(Picture(B::TB_POLL), 163u);
    EXPECT_EQ(m_Bar.GetSelectedCommand(), 40247u);
    m_Bar.UpdateButtons();
    EXPECT_EQ(Picture(B::TB_POLL), 163u) << "an update keeps the selection";
    m_Bar.SelectCommand(40002); // documents have no selected look
    EXPECT_EQ(Picture(B::TB_POLL), 162u);
    EXPECT_EQ(Picture(B::TB_DVDOC), 133u);
}

TEST_F(ConfToolBarTest, RowLockAndExitAreLaidOutByWidth)
{
    Me(ROLE_HOST);
    Layout(1000);
    // The row from the left, each button as wide as its picture, 4 pixels apart; the web pages button is hidden.
    std::vector<std::string> row;
    for (B::Button b :
         {B::TB_DVDOC, B::TB_DVWHITE, B::TB_AS, B::TB_PLAYER, B::TB_FT, B::TB_POLL, B::TB_SUB, B::TB_DV}) {
        const RECT r = Place(b);
        row.push_back(std::to_string(r.left) + "+" + std::to_string(r.right - r.left));
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.bottom - r.top, 22);
    }
    EXPECT_EQ(row,
              (std::vector<std::string>{"4+78", "86+84", "174+70", "248+62", "314+56", "374+56", "434+100", "538+90"}));
    EXPECT_FALSE(Shown(B::TB_CB));
    EXPECT_FALSE(Shown(B::TB_LOCK));
    EXPECT_FALSE(Shown(B::TB_AWARD));
    EXPECT_EQ(Place(B::TB_SUB_TERM).right, 1000 - 4) << "no lock: the exit button at the right edge";
    // Locked: the lock at the right edge and the exit button left of it; too narrow, the lock follows the row.
    m_Manage.m_bLocked = 1;
    Layout(1000);
    EXPECT_EQ(Place(B::TB_LOCK).left, 1000 - 4 - 22);
    EXPECT_EQ(Place(B::TB_SUB_TERM).right, 1000 - 4 - 22 - 4);
    Layout(640);
    EXPECT_EQ(Place(B::TB_LOCK).left, 538 + 90 + 4);
    EXPECT_EQ(Place(B::TB_SUB_TERM).right, 538 + 90);
    // The web pages button takes its width from picture 196 when its component is ready.
    Ready({&m_Manage.m_DVManage, &m_Manage.m_CBManage});
    m_Manage.m_bLocked = 0;
    Layout(1000);
    EXPECT_TRUE(Shown(B::TB_CB));
    EXPECT_EQ(Place(B::TB_CB).right - Place(B::TB_CB).left, 84);
    EXPECT_TRUE(m_Bar.IsWhiteboardPlaced());
}

TEST_F(ConfToolBarTest, ToolbarLooksAsAUserSeesIt)
{
    Me(ROLE_HOST);
    m_Manage.m_bLocked = 1;
    m_Bar.UpdateButtons();
    m_Bar.SelectCommand(40244);
    m_Bar.SetModuleAlert(40245);
    Layout(1000);
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Bar.m_hWnd, "meetcore-toolbar"));
}

} // namespace conftoolbar
