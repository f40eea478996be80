// The share panel in the component's area: its buttons' column, enabled by the share right as the privilege
// notices come, and what it looks like.
#include <gtest/gtest.h>

#include "CDsApplication.h"
#include "CDsSharePanel.h"
#include "CDsWbView.h"
#include "ComponentContract.h"
#include "KwTestWindowGolden.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

// Hosts a real component instance on a plain parent window and drives its panel through calls and
// messages. CPanelHost creates the instance with the entry points declared here and takes it down
// again; Be gives the user a role and a privilege, and Place reads back where a button landed. The
// tests then change the rights, send clicks as WM_COMMAND or compare the painted panel with a
// stored picture.
KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int aType);
KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance);

namespace {

struct CPanelHost
{
    explicit CPanelHost(int aWidth = 400, int aHeight = 300)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DsSharePanelTestParent";
        // A test may build several hosts, so from the second one on this fails because the class
        // exists. The result is ignored, since the class is then there to use.
        RegisterClassExA(&wc);
        m_hParent = CreateWindowExA(0, "DsSharePanelTestParent", "host", WS_POPUP | WS_VISIBLE, 0, 0, aWidth, aHeight,
                                    nullptr, nullptr, nullptr, nullptr);
        m_nInstance = VTNewInstance(m_hParent, 1);
        // The instance value is the application object's address, so a failed creation leaves this
        // null for a test to check.
        m_pApp = reinterpret_cast<CDsApplication*>(m_nInstance);
    }
    ~CPanelHost()
    {
        if (m_nInstance != 0) {
            // Release goes through the object and so must come before the entry point that deletes
            // it. The parent goes last, since DestroyWindow takes child windows down with it.
            m_pApp->Release();
            VTDeleteInstance(m_nInstance);
        }
        DestroyWindow(m_hParent);
    }
    void Be(DWORD aRole, DWORD aPrivilege)
    {
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(0x01200105));
        me.SetRole(aRole);
        me.SetPriviledge(aPrivilege);
        m_pApp->SetUserInfo(me);
    }
    RECT Place(UINT aId) const
    {
        RECT r{};
        HWND button = m_pApp->GetSharePanel()->ButtonWindow(aId);
        GetWindowRect(button, &r);
        // Passing 2 points converts both corners from screen to panel coordinates, so the results
        // do not depend on where the parent sits.
        MapWindowPoints(nullptr, m_pApp->GetSharePanel()->m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
        return r;
    }

    HWND m_hParent = nullptr;
    DWORD_PTR m_nInstance = 0;
    CDsApplication* m_pApp = nullptr;
};

void Settle()
{
    MSG message{};
    // PeekMessageA returns at once on an empty queue, so this ends instead of waiting for another
    // message.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

} // namespace

TEST(DsSharePanelTest, TheShareRightEnablesShareAndBoardAtOnce)
{
    CPanelHost host;
    ASSERT_NE(host.m_pApp, nullptr);
    CDsSharePanel* panel = host.m_pApp->GetSharePanel();
    host.Be(0x10000000u, 0);
    EXPECT_FALSE(IsWindowEnabled(panel->ButtonWindow(kDsPanelShare)));
    EXPECT_FALSE(IsWindowEnabled(panel->ButtonWindow(kDsPanelBoard)));
    // The movie button does not hang on the share right: it is enabled while the other two are
    // not.
    EXPECT_TRUE(IsWindowEnabled(panel->ButtonWindow(kDsPanelMovie)));
    // A click without the right does nothing.
    SendMessageW(panel->m_hWnd, WM_COMMAND, MAKEWPARAM(kDsPanelBoard, BN_CLICKED),
                 reinterpret_cast<LPARAM>(panel->ButtonWindow(kDsPanelBoard)));
    EXPECT_EQ(host.m_pApp->m_DocMgr.GetCount(), 0u);
    // The same number passed as a role above gave nothing; as the privilege argument it carries
    // the share right.
    host.m_pApp->SetUserPrivilege(0, 0, 0x10000000u);
    EXPECT_TRUE(IsWindowEnabled(panel->ButtonWindow(kDsPanelShare)));
    EXPECT_TRUE(IsWindowEnabled(panel->ButtonWindow(kDsPanelBoard)));
    // The presenter's role gives the right as well.
    host.m_pApp->SetUserPrivilege(0, 0, 0);
    host.m_pApp->SetUserRole(0, 0, 0x40000000u);
    EXPECT_TRUE(IsWindowEnabled(panel->ButtonWindow(kDsPanelBoard)));
    // With it the board button shares a whiteboard, which brings the frame forward.
    SendMessageW(panel->m_hWnd, WM_COMMAND, MAKEWPARAM(kDsPanelBoard, BN_CLICKED),
                 reinterpret_cast<LPARAM>(panel->ButtonWindow(kDsPanelBoard)));
    EXPECT_EQ(host.m_pApp->m_DocMgr.GetCount(), 1u);
    EXPECT_FALSE(IsWindowVisible(panel->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(host.m_pApp->GetFrame()->m_hWnd));
}

TEST(DsSharePanelTest, ButtonsAreACentredColumnAndAtLeastTenPointsIn)
{
    // Never measured: it is here so that the next host's panel is a later one, and must be built
    // before it.
    CPanelHost first(400, 300);
    CPanelHost second(400, 300);
    CPanelHost small(100, 60);
    ASSERT_NE(second.m_pApp, nullptr);
    // Pictures are 160 x 40, 25 points apart; a later panel has no movie picture and centres two.
    const RECT share = second.Place(kDsPanelShare);
    const RECT board = second.Place(kDsPanelBoard);
    EXPECT_EQ(share.left, (400 - 160) / 2);
    // The gap below the last picture counts too: 2 * 65 = 130 puts the top at 85 and the board at
    // 150.
    EXPECT_EQ(share.top, (300 - 2 * 65) / 2);
    EXPECT_EQ(board.top, share.top + 65);
    EXPECT_EQ(board.right - board.left, 160);
    const RECT movie = second.Place(kDsPanelMovie);
    EXPECT_EQ(movie.right - movie.left, 0);
    // Centring would go negative here, (100 - 160) / 2 = -30 and (60 - 130) / 2 = -35, so the
    // margin of 10 decides both.
    const RECT cramped = small.Place(kDsPanelShare);
    EXPECT_EQ(cramped.left, 10);
    EXPECT_EQ(cramped.top, 10);
}

TEST(DsSharePanelTest, ThePanelLooksAsDesigned)
{
    CPanelHost host(400, 240);
    host.Be(0x10000000u, 0);
    host.m_pApp->SetUserPrivilege(0, 0, 0x10000000u);
    // Board without the right: drawn with its disabled picture.
    EnableWindow(host.m_pApp->GetSharePanel()->ButtonWindow(kDsPanelBoard), FALSE);
    InvalidateRect(host.m_hParent, nullptr, TRUE);
    UpdateWindow(host.m_hParent);
    // The buttons are windows of their own, so RDW_ALLCHILDREN is needed to have them repainted
    // before the comparison.
    RedrawWindow(host.m_pApp->GetSharePanel()->m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Settle();
    EXPECT_TRUE(KwTestWindowMatchesGolden(host.m_pApp->GetSharePanel()->m_hWnd, "ds-share-panel"));
}
