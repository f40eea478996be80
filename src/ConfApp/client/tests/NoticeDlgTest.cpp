// The controller's notice over the answer to an H.323 invitation: made centred once, then given the newest text;
// closed by its button or the window's close.
#include "NoticeDlg.h"

#include <gtest/gtest.h>

#include "ConfManage.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

std::string NoticeItemText(HWND aDialog, int aId)
{
    char text[256] = {};
    GetDlgItemTextA(aDialog, aId, text, sizeof(text));
    return text;
}

std::string NoticeTitle(HWND aDialog)
{
    char text[256] = {};
    GetWindowTextA(aDialog, text, sizeof(text));
    return text;
}

} // namespace

TEST(NoticeDlgTest, InvitationAnswersShowInOneNoticeWindow)
{
    CKwTestClockHeld clock;
    CMeetCoreResources resources;
    CMeetCoreParent frame{640, 480};
    CConfManage manage;
    manage.SetMainWnd(frame.m_hWnd);
    const CKwString name("R\0o\0o\0m\0", 8);
    manage.m_strH323Server.clear();
    manage.m_strH323Address.clear();

    manage.OnInviteH323UserRspn(CQuenSID(), CQuenSID(), name, 1);
    Pump();
    CNoticeDlg& notice = manage.m_NoticeDlg;
    ASSERT_TRUE(notice.IsWindow());
    HWND first = notice.m_hWnd;
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(NoticeTitle(first), CConfManage::LoadResString(5587));
    EXPECT_EQ(NoticeItemText(first, CNoticeDlg::kTextId), CConfManage::LoadResString(5586));
    EXPECT_TRUE(KwTestWindowMatchesGolden(first, "meetcore-notice"));

    // The next answer reuses the window.
    manage.OnInviteH323UserRspn(CQuenSID(), CQuenSID(), name, 0);
    Pump();
    EXPECT_EQ(notice.m_hWnd, first);
    EXPECT_EQ(NoticeItemText(first, CNoticeDlg::kTextId), CConfManage::LoadResString(5588));

    SendMessageA(first, WM_COMMAND, CNoticeDlg::kCloseId, 0);
    Pump();
    EXPECT_FALSE(IsWindow(first));
    // Made again, centred over the main window; the window's close ends it too.
    manage.OnInviteH323UserRspn(CQuenSID(), CQuenSID(), name, 1);
    Pump();
    ASSERT_TRUE(notice.IsWindow());
    RECT outer{};
    RECT inner{};
    GetWindowRect(frame.m_hWnd, &outer);
    GetWindowRect(notice.m_hWnd, &inner);
    EXPECT_NEAR((inner.left + inner.right) / 2, (outer.left + outer.right) / 2, 1);
    EXPECT_NEAR((inner.top + inner.bottom) / 2, (outer.top + outer.bottom) / 2, 1);
    SendMessageA(notice.m_hWnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(notice.IsWindow());
}
