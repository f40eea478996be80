// The Q&A window and its controls: the layout by role and detail pane, the tool buttons' pictures, region and
// tooltips, the tree's colours, the detail pane's menu and format, the save path's rule, and golden pictures of
// the window, the input dialog and the publish dialog in a scenario of injected input.
#include <gtest/gtest.h>

#include "CQARichEditCtrl.h"
#include "CQAToolButton.h"
#include "CQATreeCtrl.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"
#include "KwTestWindowGolden.h"
#include "KwUserClipboard.h"
#include "KwUserMenus.h"
#include "KwUserPickers.h"
#include "QAResources.h"
#include "QATestKit.h"

namespace {

// Both nodes have a zero low byte, as the host's masked roster look-up needs.
constexpr DWORD kWindowTeacher = 0x01000100;
constexpr DWORD kWindowStudent = 0x01000200;

// GetWindowRect gives screen coordinates; mapping both corners makes them relative to aParent's
// client area, so the expected numbers do not depend on where the window stands.
RECT ChildRect(HWND aParent, HWND aChild)
{
    RECT r{};
    ::GetWindowRect(aChild, &r);
    ::MapWindowPoints(nullptr, aParent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A node whose question id is its own id is a question. Fill turns one into an answer by pointing
// the question id and the parent id at another node.
QANode Question(DWORD aId, const std::u16string& aName, const std::u16string& aText, DWORD aUser, DWORD aPublic)
{
    QANode node;
    node.m_NodeId = CQuenSID(aId);
    node.m_QuestionId = CQuenSID(aId);
    node.m_strUserName = QATestBytes(aName);
    node.m_strText = QATestBytes(aText);
    node.m_UserId = CQuenSID(aUser);
    node.m_dwRole = kQATestAttendee;
    node.m_bPublic = aPublic;
    return node;
}

// The teacher is declared last because members are built in this order and destroyed in reverse:
// its window needs the parent, the bus and the host. It is never attached to a session here; the
// tests fill its model directly.
class QAWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These scripts and records live outside the fixture, so steps left by an earlier test
        // would otherwise answer this test's dialogs.
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
    void Fill(CQATestParticipant& aWho)
    {
        CQAManagerSink& model = aWho.Model();
        // The question goes in before the answer that names it as parent. The tree then holds
        // Ann's question with Tom's answer below it, and Ben's question, which is locked and not
        // public.
        model.AddQANode(Question(0x101, u"Ann", u"How are the slides shared?", 20, 1));
        QANode answer = Question(0x102, u"Tom", u"With the share button.", 10, 1);
        answer.m_QuestionId = CQuenSID(0x101);
        answer.m_dwParentId = 0x101;
        answer.m_dwRole = kQATestPresenter;
        model.AddQANode(answer);
        QANode locked = Question(0x103, u"Ben", u"Can I record?", 30, 0);
        model.AddQANode(locked);
        locked.m_wState = kQAStateLocked;
        // The state is changed on a node the model already holds, found by the ids in the same
        // QANode.
        model.SetQANodeState(locked);
    }

    KwControlsTestKit::CKwParent m_parent{600, 300};
    CKwTestSessionBus m_bus;
    CQATestHost m_host;
    CQATestParticipant m_teacher{m_bus, m_host, kWindowTeacher, 10, u"Tom", kQATestPresenter, 0, m_parent.Window()};
};

} // namespace

TEST_F(QAWindowTest, TheLayoutByRoleAndDetailPane)
{
    CQATestParticipant student{m_bus,  m_host,          kWindowStudent, 20,
                               u"Ann", kQATestAttendee, 0x00100000,     m_parent.Window()};
    // From the delete button on, the student's controls stand 48 further left: the lock button's
    // width of 45 and the gap of 3 are missing, so 213 becomes 165.
    struct Row
    {
        int m_id;
        int m_teacherX;
        int m_studentX;
        int m_width;
    } rows[] = {
        {IDC_QA_BTN_NEW, 10, 10, 45},       {IDC_QA_BTN_ANSWER, 58, 58, 45},      {IDC_QA_BTN_EDIT, 117, 117, 45},
        {IDC_QA_BTN_DELETE, 213, 165, 45},  {IDC_QA_BTN_SAVE, 272, 224, 45},      {IDC_QA_BTN_DETAIL, 320, 272, 45},
        {IDC_QA_BTN_PUBLISH, 368, 320, 62}, {IDC_QA_AUTO_PUBLISH, 440, 392, 150},
    };
    for (const Row& row : rows) {
        const RECT teacher = ChildRect(m_teacher.m_dialog->m_hWnd, m_teacher.Item(row.m_id));
        const RECT other = ChildRect(student.m_dialog->m_hWnd, student.Item(row.m_id));
        EXPECT_EQ(row.m_teacherX, teacher.left) << row.m_id;
        EXPECT_EQ(row.m_studentX, other.left) << row.m_id;
        EXPECT_EQ(row.m_width, teacher.right - teacher.left) << row.m_id;
        EXPECT_EQ(3, teacher.top) << row.m_id;
        EXPECT_EQ(18, teacher.bottom - teacher.top) << row.m_id;
    }
    // The teacher's lock button at 165; the student's has no size at all, and no publish button shows.
    EXPECT_EQ(165, ChildRect(m_teacher.m_dialog->m_hWnd, m_teacher.Item(IDC_QA_BTN_LOCK)).left);
    const RECT lock = ChildRect(student.m_dialog->m_hWnd, student.Item(IDC_QA_BTN_LOCK));
    EXPECT_EQ(0, lock.right - lock.left);
    EXPECT_EQ(0, lock.bottom - lock.top);
    EXPECT_FALSE(::IsWindowVisible(student.Item(IDC_QA_BTN_PUBLISH)));
    // Without the detail pane the tree takes the width; with it, at a width of 300, the tree is 199 wide and the pane
    // starts at 201.
    RECT tree = ChildRect(m_teacher.m_dialog->m_hWnd, m_teacher.Tree());
    // The parent is 600 by 300. One pixel stays free on each side, so the right edge is at 599,
    // and 21 at the foot for the bottom strip, so the lower edge is at 279.
    EXPECT_EQ(1, tree.left);
    EXPECT_EQ(24, tree.top);
    EXPECT_EQ(599, tree.right);
    EXPECT_EQ(279, tree.bottom);
    ::MoveWindow(m_parent.Window(), 0, 0, 300, 200, TRUE);
    // The parent is made smaller first, so the numbers below show the layout for 300 by 200.
    m_teacher.Click(IDC_QA_BTN_DETAIL);
    tree = ChildRect(m_teacher.m_dialog->m_hWnd, m_teacher.Tree());
    EXPECT_EQ(199, tree.right - tree.left);
    const RECT pane = ChildRect(m_teacher.m_dialog->m_hWnd, m_teacher.Item(IDC_QA_DETAIL));
    EXPECT_EQ(201, pane.left);
    EXPECT_EQ(25, pane.top);
    // The pane ends 2 short of the right edge, which makes it 97 wide.
    EXPECT_EQ(300 - 2 - 201, pane.right - pane.left);
    // The bottom strip runs along the foot, and the component hands it out.
    void* qa = nullptr;
    m_teacher.Base().QueryInterface(KW_IID_COMPONENT_QA, &qa);
    // The void pointer is cast to the same interface the id asked for, and GetQAWindow hands the
    // window handle out as a number.
    HWND bar = reinterpret_cast<HWND>(static_cast<IComponentQA*>(qa)->GetQAWindow());
    const RECT strip = ChildRect(m_teacher.m_dialog->m_hWnd, bar);
    EXPECT_EQ(1, strip.left);
    // 200 less the strip's 21, the same height that the tree left free at 300.
    EXPECT_EQ(179, strip.top);
    EXPECT_EQ(299, strip.right);
    EXPECT_EQ(200, strip.bottom);
}

TEST_F(QAWindowTest, ToolButtonsPicturesRegionAndTooltips)
{
    CQAToolButton& answer = m_teacher.m_dialog->ToolButton(IDC_QA_BTN_ANSWER);
    EXPECT_EQ(4, answer.m_nStyle);
    // A window region means the button is clipped to a shape of its own instead of its full
    // rectangle.
    EXPECT_NE(nullptr, KwPlatformWindowRegion(answer.m_hWnd));
    EXPECT_EQ("Answer", answer.ToolTipText());
    // Which picture for which state, by table.
    struct Row
    {
        // Pressed wins over hover, as the last row shows; hover alone gives the hot picture.
        UINT m_state;
        int m_hover;
        int m_expected;
    } rows[] = {
        {0, 0, CQAToolButton::kNormal},
        {ODS_SELECTED, 0, CQAToolButton::kPressed},
        {ODS_DISABLED, 0, CQAToolButton::kDisabled},
        {0, 1, CQAToolButton::kHot},
        {ODS_SELECTED, 1, CQAToolButton::kPressed},
    };
    for (const Row& row : rows) {
        // The hover flag is set by hand, so the choice is tested without mouse messages or
        // painting.
        answer.m_nHover = row.m_hover;
        EXPECT_EQ(answer.m_hBitmaps[row.m_expected], answer.Choose(row.m_state)) << row.m_state << " " << row.m_hover;
    }
    answer.m_nHover = 0;
    // A button without hot or disabled pictures keeps its normal one.
    CQAToolButton bare;
    // A plain button window, which the bare object takes over by subclassing; it gets none of the
    // set-up the dialog gives its own buttons.
    HWND window = ::CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 0, 0, 45, 18, m_parent.Window(), nullptr,
                                    nullptr, nullptr);
    bare.SubclassWindow(window);
    bare.m_nStyle = 4;
    // The test owns this bitmap and deletes it only after the window that draws with it is
    // destroyed.
    HBITMAP normal = ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(10018));
    bare.SetBitmapNormal(normal);
    bare.m_nHover = 1;
    EXPECT_EQ(normal, bare.Choose(0));
    EXPECT_EQ(normal, bare.Choose(ODS_DISABLED));
    // Never given a tooltip text: nothing shows on hover.
    ::SendMessageW(window, WM_MOUSEHOVER, 0, 0);
    // The hover message is sent directly, so there is no hover time to wait for. The tooltip
    // object exists even without a text and just stays hidden.
    EXPECT_FALSE(bare.ToolTip()->IsShown());
    EXPECT_FALSE(bare.HasToolTipText());
    ::DestroyWindow(window);
    ::DeleteObject(normal);
}

TEST_F(QAWindowTest, TreeColoursBySelectionAndDepth)
{
    CQATreeCtrl& tree = m_teacher.m_dialog->TreeCtrl();
    EXPECT_EQ(1, tree.m_bColoring);
    // A selected root item gets a darker blue than a selected item deeper down; without selection
    // the level makes no difference and the back is white.
    struct Row
    {
        UINT m_state;
        int m_level;
        COLORREF m_back;
    } rows[] = {
        {CDIS_SELECTED, 0, RGB(201, 215, 235)},
        {0, 0, RGB(255, 255, 255)},
        {CDIS_SELECTED, 2, RGB(224, 232, 243)},
        {0, 1, RGB(255, 255, 255)},
    };
    for (const Row& row : rows) {
        NMTVCUSTOMDRAW draw{};
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.uItemState = row.m_state;
        draw.iLevel = row.m_level;
        // A text colour that is not black to begin with, so the check below proves that CustomDraw
        // sets it.
        draw.clrText = RGB(1, 2, 3);
        EXPECT_EQ(LRESULT(CDRF_DODEFAULT), tree.CustomDraw(draw));
        EXPECT_EQ(row.m_back, draw.clrTextBk);
        EXPECT_EQ(RGB(0, 0, 0), draw.clrText);
    }
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    // This answer asks the control for a notification per item. Without it no CDDS_ITEMPREPAINT
    // would come and the colours above would never be applied.
    EXPECT_EQ(LRESULT(CDRF_NOTIFYITEMDRAW), tree.CustomDraw(draw));
    draw.nmcd.dwDrawStage = CDDS_POSTPAINT;
    EXPECT_EQ(0, tree.CustomDraw(draw));
}

TEST_F(QAWindowTest, TheDetailPanesMenuAndFormat)
{
    Fill(m_teacher);
    m_teacher.Select(u"Tom : With");
    HWND pane = m_teacher.Item(IDC_QA_DETAIL);
    // The pane follows the selection although the detail button was not clicked, so its text is
    // current even while it is hidden.
    EXPECT_EQ(u"Tom : With the share button.", KwControlsTestKit::TextOf(pane));
    // Opens the context menu once and returns its items. The selection is set first, characters 0
    // to 3 or none, because it decides what is grey. Command 0 is queued so that the menu closes
    // without a choice. If no menu opened the list is empty, which the size check on the first
    // call catches before any item is read.
    auto menu = [&](bool aSelect) {
        CHARRANGE range{0, aSelect ? 3 : 0};
        ::SendMessageW(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        KwPlatformMenuClearRecords();
        KwPlatformMenuPushCommand(0);
        ::SendMessageW(pane, WM_RBUTTONUP, 0, 0);
        const auto records = KwPlatformMenuRecords();
        return records.empty() ? std::vector<KwPlatformMenuItemRecord>() : records.back().m_Items;
    };
    // Read-only: cut grey always, copy only with a selection; paste grey with nothing to paste.
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    auto items = menu(false);
    ASSERT_EQ(4u, items.size());
    EXPECT_EQ(CQARichEditCtrl::kCut, items[0].m_Id);
    EXPECT_NE(0u, items[0].m_State & MF_GRAYED);
    EXPECT_NE(0u, items[1].m_State & MF_GRAYED);
    EXPECT_NE(0u, items[3].m_State & MF_GRAYED);
    EXPECT_EQ("Cu&t", items[0].m_Text);
    items = menu(true);
    EXPECT_NE(0u, items[0].m_State & MF_GRAYED);
    EXPECT_EQ(0u, items[1].m_State & MF_GRAYED);
    // With something to paste the read-only pane still offers no paste (the layer's rich edit pastes nothing into
    // it); a writable pane pastes, and the whole text gets the default format and the limit.
    KwPlatformMenuPushCommand(CQARichEditCtrl::kCopy);
    ::SendMessageW(pane, WM_RBUTTONUP, 0, 0);
    // The copy just made used the selection left by menu(true), characters 0 to 3, so the
    // clipboard now holds "Tom".
    items = menu(false);
    EXPECT_NE(0u, items[3].m_State & MF_GRAYED);
    ::SendMessageW(pane, EM_SETREADONLY, FALSE, 0);
    items = menu(false);
    EXPECT_EQ(0u, items[3].m_State & MF_GRAYED);
    // The last menu(false) left the caret at 0 with nothing selected, so the paste puts "Tom" in
    // front of the text and replaces nothing.
    KwPlatformMenuPushCommand(CQARichEditCtrl::kPaste);
    ::SendMessageW(pane, WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(u"TomTom : With the share button.", KwControlsTestKit::TextOf(pane));
    CHARFORMAT2W format{};
    // The message tells the versions of this structure apart by its size, so the size has to be
    // set before the call.
    format.cbSize = sizeof(format);
    ::SendMessageW(pane, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(std::u16string(u"Arial"), std::u16string(format.szFaceName));
    // The height is in twips, 20 to a point, so 240 is 12 points.
    EXPECT_EQ(240, format.yHeight);
    EXPECT_EQ(256, ::SendMessageW(pane, EM_GETLIMITTEXT, 0, 0));
}

TEST_F(QAWindowTest, TheSavePathsRule)
{
    Fill(m_teacher);
    const std::string folder = KwTestMakeTempDir("kwqa-save");
    // Checked before anything is written, because the whole folder is removed at the end.
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    // The name is kept if it holds ".txt" in lower case, even in the middle as in "/my.txt.old".
    // Otherwise ".txt" is added, so "/NOTES.TXT" gets a second ending.
    struct Row
    {
        std::string m_chosen;
        std::string m_written;
    } rows[] = {
        {"/notes", "/notes.txt"},
        {"/NOTES.TXT", "/NOTES.TXT.txt"},
        {"/my.txt.old", "/my.txt.old"},
        {"/qa.txt", "/qa.txt"},
    };
    for (const Row& row : rows) {
        KwPlatformPickerAnswer answer;
        answer.m_Kind = KW_PICKER_SAVE;
        answer.m_Paths = {KwPlatformFromNativePath((folder + row.m_chosen).c_str())};
        // The answer has to be queued before the click, which does not return until the save
        // dialog has been answered.
        KwPlatformPickerPushAnswer(answer);
        m_teacher.Click(IDC_QA_BTN_SAVE);
        EXPECT_TRUE(std::filesystem::exists(folder + row.m_written)) << row.m_chosen;
        // Each file starts with the byte order mark.
        EXPECT_EQ("\xff\xfe", KwTestReadFile(folder + row.m_written).substr(0, 2)) << row.m_chosen;
    }
    const auto records = KwPlatformPickerRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ("Text|*.TXT", records.back().m_Filter);
    // An empty tree saves nothing and shows no dialog.
    CQATestParticipant empty{m_bus, m_host, kWindowStudent, 20, u"Ann", kQATestAttendee, 0x00100000, m_parent.Window()};
    // The records still hold the four saves above, so the count is compared with itself and not
    // with zero.
    const size_t before = KwPlatformPickerRecords().size();
    empty.Click(IDC_QA_BTN_SAVE);
    EXPECT_EQ(before, KwPlatformPickerRecords().size());
    KwTestRemoveTree(folder);
}

TEST_F(QAWindowTest, GoldenPicturesOfAScenario)
{
    Fill(m_teacher);
    // Row by row: the input, then the picture a user sees.
    m_teacher.Select(u"Ann : How");
    KwControlsTestKit::Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_teacher.m_dialog->m_hWnd, "qa-question-selected"));
    m_teacher.Select(u"Ben : Can");
    m_teacher.Click(IDC_QA_BTN_DETAIL);
    KwControlsTestKit::Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_teacher.m_dialog->m_hWnd, "qa-locked-with-detail"));
    // The input dialog as it opens for an answer, and the publish dialog.
    m_teacher.Select(u"Tom : With");
    // Starts false and is set only from inside the dialog, so a dialog that never opens fails the
    // test as well as a wrong picture does.
    bool shot = false;
    KwPlatformDialogSteps steps;
    // Runs while the click further down is still waiting for the modal dialog, the only time at
    // which that dialog can be pictured.
    steps.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        ::SetDlgItemTextW(dialog, IDC_QA_INPUT_TEXT, u"Thank you!");
        KwControlsTestKit::Pump();
        shot = KwTestWindowMatchesGolden(dialog, "qa-input-dialog");
        return true;
    };
    // Cancel closes the dialog so that the click can return. The same steps object is used again
    // below, so the publish dialog is cancelled too.
    steps.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(steps);
    m_teacher.Click(IDC_QA_BTN_ANSWER);
    EXPECT_TRUE(shot);
    // Reset, or the publish dialog's check would pass on the result of the input dialog.
    shot = false;
    steps.m_Ready = [&] {
        KwControlsTestKit::Pump();
        shot = KwTestWindowMatchesGolden(KwPlatformModalDialog(), "qa-publish-dialog");
        return true;
    };
    KwPlatformDialogPushSteps(steps);
    // Ben's question is the one that is not public yet. Selecting it opens no dialog, so the
    // queued steps wait for the publish click.
    m_teacher.Select(u"Ben : Can");
    m_teacher.Click(IDC_QA_BTN_PUBLISH);
    EXPECT_TRUE(shot);
}
