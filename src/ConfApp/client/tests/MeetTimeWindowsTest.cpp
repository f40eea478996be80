// The add-meeting-time dialog and the count-down notice, driven by script and the manual clock.
#include <gtest/gtest.h>

#include "AddConfTime.h"
#include "ConfManage.h"
#include "CountDownWnd.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwUserDialogs.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// The frame is the main window of the manager and the parent of the windows under test, so it is
// declared before the manager and outlives it.
class MeetTimeWindowsTest : public ::testing::Test
{
protected:
    MeetTimeWindowsTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        KwPlatformDialogClearSteps();
    }
    ~MeetTimeWindowsTest() override { KwPlatformDialogClearSteps(); }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CConfManage m_Manage;
};

} // namespace

TEST_F(MeetTimeWindowsTest, AddTimeOffersQuarterHoursAndGrantsTheChosenOne)
{
    // Rows are a quarter of an hour apart, starting at zero: row 2 gives 2 * 15 = 30 minutes and
    // row 4 gives 60. Row 0 accepted with OK and a cancelled dialog both leave 0 minutes, so only
    // the result and the log line tell them apart.
    const struct
    {
        int m_nRow; // -1: cancelled
        INT_PTR m_nResult;
        int m_nMinutes;
    } kCases[] = {{2, IDOK, 30}, {4, IDOK, 60}, {0, IDOK, 0}, {-1, IDCANCEL, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nRow);
        CKwTestLogProbe log;
        LRESULT rows = 0;
        KwPlatformDialogSteps step;
        step.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            // The row count is taken here because the list exists only while the dialog is up; it
            // is checked after DoModal has returned.
            rows = SendDlgItemMessageW(dialog, CAddConfTime::kListId, CB_GETCOUNT, 0, 0);
            if (c.m_nRow >= 0) {
                SendDlgItemMessageW(dialog, CAddConfTime::kListId, CB_SETCURSEL, static_cast<WPARAM>(c.m_nRow), 0);
            }
            return true;
        };
        step.m_Button = c.m_nRow >= 0 ? IDOK : IDCANCEL;
        KwPlatformDialogPushSteps(step);
        CAddConfTime dialog(&m_Manage);
        EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), c.m_nResult);
        EXPECT_EQ(rows, 5);
        EXPECT_EQ(dialog.GetMinutes(), c.m_nMinutes);
        const std::string line = "CAddConfTime::OnOk() Success Addtime:" + std::to_string(c.m_nMinutes) + " min";
        // The grant is logged once for OK, even for 0 minutes, and not at all for a cancelled
        // dialog.
        EXPECT_EQ(log.CountContaining(line), c.m_nResult == IDOK ? 1u : 0u);
    }
}

TEST_F(MeetTimeWindowsTest, CountDownClosesItselfAtZero)
{
    CCountDownWnd window(&m_Manage);
    ASSERT_NE(window.Create(m_Frame.m_hWnd, RECT{10, 10, 110, 40}, WS_CHILD | WS_VISIBLE), nullptr);
    // From 3 the count is 1 after 2000 ms; the window is still there at 2900 ms and gone at 3000
    // ms, when the count reaches 0. The 100 ms steps divide a second evenly, so no step jumps over
    // a due time.
    window.Start(3);
    Advance(2000, 100);
    EXPECT_EQ(window.GetCount(), 1);
    EXPECT_TRUE(window.IsWindow());
    Advance(900, 100);
    EXPECT_TRUE(window.IsWindow()) << "not before the third second";
    Advance(100, 100);
    EXPECT_FALSE(window.IsWindow());
    EXPECT_EQ(window.GetCount(), 0);

    // Nothing to count: closed at once.
    ASSERT_NE(window.Create(m_Frame.m_hWnd, RECT{10, 10, 110, 40}, WS_CHILD | WS_VISIBLE), nullptr);
    // The same object is created again after closing itself. No clock step follows, so the window
    // must be closed before Start returns.
    window.Start(0);
    EXPECT_FALSE(window.IsWindow());
}
