// The attendee choice dialog over a small attendee model: who is listed and under which name, the marks by mode
// and open video, and what a click on a mark asks of the attendee list window in each mode.
#include "UserChoiceDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwTestClockHeld.h"
#include "KwTestGolden.h"
#include "KwTestLogProbe.h"
#include "MeetCoreWindowKit.h"
#include "RosterTestRecords.h"

using namespace MeetCoreWindowKit;

namespace {

// The node number also serves as the user number, so a second call with the same node builds a
// record with equal ids. The tests rely on that to name a parent or to remove an attendee without
// keeping the first record.
CQuenRosterInfo ChoiceRec(DWORD aNode, const char* aName, DWORD aStatus = 0)
{
    CQuenRosterInfo info(CQuenSID(CQuenSID::SID_TYPE_2, 1, aNode, 0, 0), CCmUserID(7, aNode),
                         rostertest::Utf16Name(aName), KW_ROLE_ATTENDEE, 0, "");
    info.SetStatus(aStatus);
    return info;
}

// The camera bit gets a child row listed; the new-video bit on top of it marks that camera's video
// as open.
constexpr DWORD kChoiceCam = KW_STATE_CAMERA;
constexpr DWORD kChoiceOpen = KW_STATE_CAMERA | KW_STATE_NEW_VIDEO;

class UserChoiceDlgTest : public ::testing::Test
{
protected:
    UserChoiceDlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        CConfVLManage& model = m_Manage.m_ConfVLManage;
        // Ann has one camera, Bob two (the second open), Cy a child without the camera bit, Dee none.
        model.AddVisitorList(ChoiceRec(11, "Ann"), nullptr);
        // The parent is found by the id of a throwaway record, so the attendee must have been
        // added before the child.
        model.AddChildVisitor(ChoiceRec(11, "Ann").GetUserId(), ChoiceRec(21, "Ann cam", kChoiceCam));
        model.AddVisitorList(ChoiceRec(12, "Bob"), nullptr);
        model.AddChildVisitor(ChoiceRec(12, "Bob").GetUserId(), ChoiceRec(22, "Bob front", kChoiceCam));
        model.AddChildVisitor(ChoiceRec(12, "Bob").GetUserId(), ChoiceRec(23, "Bob desk", kChoiceOpen));
        model.AddVisitorList(ChoiceRec(13, "Cy"), nullptr);
        model.AddChildVisitor(ChoiceRec(13, "Cy").GetUserId(), ChoiceRec(24, "Cy cam", 0));
        // Here the camera bit sits on the attendee and not on a child, which must not be enough
        // for a row.
        model.AddVisitorList(ChoiceRec(14, "Dee", kChoiceCam), nullptr);
    }

    // Sets the mode before the window opens, so that the first fill already marks the rows for it:
    // 1 is multiple choice, 0 single choice. A failed ASSERT_TRUE leaves only this helper; the
    // calling test goes on.
    void Open(int aMode)
    {
        m_Dialog.SetChoiceMode(aMode);
        m_Dialog.Open(m_Frame.m_hWnd);
        Pump();
        ASSERT_TRUE(m_Dialog.IsWindow());
    }

    std::u16string Name(int aRow)
    {
        WCHAR text[64] = {};
        m_Dialog.GetList().Items().GetItemText(aRow, 1, text, 64);
        return std::u16string(reinterpret_cast<const char16_t*>(text));
    }

    // The numbers depend on the mode. In mode 1 an open row has 0 and a closed one 1; in mode 0
    // the chosen row has 3 and the others 4.
    std::vector<int> Marks()
    {
        std::vector<int> out;
        for (int r = 0; r < m_Dialog.GetRowCount(); ++r) {
            out.push_back(m_Dialog.GetRowMark(r));
        }
        return out;
    }

    // The video requests the attendee list window logged since aProbe began.
    static std::pair<size_t, size_t> Requests(const CKwTestLogProbe& aProbe, const char* aName)
    {
        // Counts open requests first, cancel requests second, by searching the log text. The name
        // is matched from its start, so "Bob" would count both of his cameras; callers pass the
        // camera's full name, which for Ann is "Ann cam" although her row reads "Ann".
        const std::string name(aName);
        return {aProbe.CountContaining("IDM_POP_VIEW_VIDEO KW_STATE_NEW_VIDEO_RQ " + name),
                aProbe.CountContaining("IDM_POP_VIDEO_CANCEL KW_STATE_NEW_VIDEO " + name)};
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CConfManage m_Manage;
    // Declared last, so the dialog is destroyed before the controller it points to and the frame
    // it opens on.
    CUserChoiceDlg m_Dialog{&m_Manage};
};

} // namespace

TEST_F(UserChoiceDlgTest, ListsCameraRowsUnderTheirNamesWithTheMarksOfTheMode)
{
    Open(1);
    ASSERT_EQ(m_Dialog.GetRowCount(), 3) << "Cy's child lacks the camera bit; Dee has no camera row";
    EXPECT_EQ(Name(0), u"Ann") << "a single camera goes by its attendee's name";
    EXPECT_EQ(Name(1), u"Bob front");
    EXPECT_EQ(Name(2), u"Bob desk");
    EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(m_Dialog.GetListedUsers().size(), 3u);
    // Multiple choice has no chosen row, even though Bob's second camera is open.
    EXPECT_EQ(m_Dialog.GetChosenRow(), -1);
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Dialog.m_hWnd, "meetcore-user-choice"));

    // Opening again raises the same window.
    HWND first = m_Dialog.m_hWnd;
    m_Dialog.Open(m_Frame.m_hWnd);
    EXPECT_EQ(m_Dialog.m_hWnd, first);
    SendMessageA(m_Dialog.m_hWnd, WM_COMMAND, CUserChoiceDlg::kCloseId, 0);
    // Lets the close finish before the old handle is tested.
    Pump();
    EXPECT_FALSE(IsWindow(first));

    Open(0);
    EXPECT_EQ(Marks(), (std::vector<int>{4, 4, 3}));
    // Single choice starts on the row whose video is already open.
    EXPECT_EQ(m_Dialog.GetChosenRow(), 2);
}

TEST_F(UserChoiceDlgTest, MultipleChoiceOpensOrCancelsTheClickedRowOnly)
{
    Open(1);
    // Started after Open, so nothing logged while the list was filled is counted.
    CKwTestLogProbe log;
    m_Dialog.OnLinkCtrlClick(m_Dialog.GetList(), 0, 0);
    m_Dialog.OnLinkCtrlClick(m_Dialog.GetList(), 2, 0);
    m_Dialog.OnLinkCtrlClick(m_Dialog.GetList(), 1, 1); // a flagged click is no click
    EXPECT_EQ(Requests(log, "Ann cam"), (std::pair<size_t, size_t>{1, 0}));
    EXPECT_EQ(Requests(log, "Bob desk"), (std::pair<size_t, size_t>{0, 1}));
    EXPECT_EQ(Requests(log, "Bob front"), (std::pair<size_t, size_t>{0, 0}));
    // Rows 0 and 2 have swapped from {1, 1, 0}, while the test itself changed nothing in the
    // model: the click alone updates the marks.
    EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 1}));
    // Three calls but two log lines: the flagged click leaves no trace.
    EXPECT_EQ(log.CountContaining("OnLinkCtrlClick"), 2u);
}

TEST_F(UserChoiceDlgTest, SingleChoiceMovesTheChoiceAndIgnoresAnOpenRowOrALeftUser)
{
    Open(0);
    CKwTestLogProbe log;
    // Row 2 is the choice from the start, so clicking it must neither ask for the video again nor
    // cancel it.
    m_Dialog.OnLinkCtrlClick(m_Dialog.GetList(), 2, 0); // already watched
    EXPECT_EQ(Requests(log, "Bob desk"), (std::pair<size_t, size_t>{0, 0}));
    EXPECT_EQ(Marks(), (std::vector<int>{4, 4, 3}));

    m_Dialog.OnLinkCtrlClick(m_Dialog.GetList(), 0, 0);
    // The probe counts from its start, so these totals include the first click, which added
    // nothing.
    EXPECT_EQ(Requests(log, "Ann cam"), (std::pair<size_t, size_t>{1, 0}));
    EXPECT_EQ(Requests(log, "Bob desk"), (std::pair<size_t, size_t>{0, 1})) << "the first choice's view ends";
    EXPECT_EQ(Marks(), (std::vector<int>{3, 4, 4}));
    EXPECT_EQ(m_Dialog.GetChosenRow(), 0);

    // Bob leaves: his rows stay until the next fill, and a click on them asks for nothing.
    m_Manage.m_ConfVLManage.DelVisitorList(ChoiceRec(12, "Bob"));
    // Row 1 still exists in the list but its user is gone from the model. The choice must stay on
    // row 0 rather than move to a row that cannot be opened.
    m_Dialog.OnLinkCtrlClick(m_Dialog.GetList(), 1, 0);
    EXPECT_EQ(Requests(log, "Bob front"), (std::pair<size_t, size_t>{0, 0}));
    EXPECT_EQ(m_Dialog.GetChosenRow(), 0);
}
