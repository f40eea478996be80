// The input and publish dialogs: what the editor keeps and what closes the dialog, Enter and Ctrl+Enter, a long
// paste, the rights while it is open, the publish dialog's choice, the bitmap buttons under a dragged pointer and
// the dialogs' font rule.
#include <gtest/gtest.h>

#include "KwPlatformLocale.h"
#include "QAFont.h"
#include "QATestKit.h"

namespace {

class QADialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
    }
    // Opens the input dialog for a new question; aInside runs in it; the dialog's result.
    INT_PTR Ask(const std::function<void(HWND)>& aInside)
    {
        KwPlatformDialogSteps steps;
        steps.m_Ready = [&] {
            aInside(KwPlatformModalDialog());
            return true;
        };
        KwPlatformDialogPushSteps(steps);
        CQAInputDlg& dialog = m_me.m_dialog->InputDialog();
        dialog.m_strTitle = u"Ask";
        dialog.m_strText.clear();
        return dialog.DoModal(m_me.m_dialog->m_hWnd);
    }

    KwControlsTestKit::CKwParent m_parent{500, 300};
    CKwTestSessionBus m_bus;
    CQATestHost m_host;
    CQATestParticipant m_me{m_bus, m_host, 0x01000100, 11, u"Ann", kQATestAttendee, 0x00100000, m_parent.Window()};
};

} // namespace

TEST_F(QADialogTest, BlanksKeepItOpenEnterAcceptsCtrlEnterBreaksTheLine)
{
    bool stayed = false;
    std::u16string line;
    const INT_PTR result = Ask([&](HWND aDialog) {
        HWND edit = ::GetDlgItem(aDialog, IDC_QA_INPUT_TEXT);
        // Only blanks and line breaks: OK keeps the dialog open with an empty editor.
        ::SetWindowTextW(edit, u"  \r\n ");
        ::SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(IDC_QA_INPUT_OK, BN_CLICKED), 0);
        KwControlsTestKit::Pump();
        stayed = ::IsWindow(aDialog) && KwControlsTestKit::TextOf(edit).empty();
        // Ctrl+Enter adds a line; Enter then accepts.
        ::SetFocus(edit);
        KwControlsTestKit::Type("one");
        KwPlatformInjectKey(VK_CONTROL, true);
        KwControlsTestKit::Key(VK_RETURN);
        KwPlatformInjectKey(VK_CONTROL, false);
        KwControlsTestKit::Type("two");
        line = KwControlsTestKit::TextOf(edit);
        KwControlsTestKit::Key(VK_RETURN);
        KwControlsTestKit::Pump();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(u"one\r\ntwo", line);
    EXPECT_EQ(1, result);
    EXPECT_EQ(QATestBytes(u"one\r\ntwo"), m_me.m_dialog->InputDialog().m_strText);
}

TEST_F(QADialogTest, ALongPasteIsCutTo200AndTheFocusMovesToOk)
{
    bool focused = false;
    size_t kept = 0;
    const INT_PTR result = Ask([&](HWND aDialog) {
        HWND edit = ::GetDlgItem(aDialog, IDC_QA_INPUT_TEXT);
        ::SetFocus(edit);
        ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::u16string(250, u'x').c_str()));
        KwControlsTestKit::Pump();
        kept = KwControlsTestKit::TextOf(edit).size();
        focused = ::GetFocus() == ::GetDlgItem(aDialog, IDC_QA_INPUT_OK);
        ::SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(200u, kept);
    EXPECT_TRUE(focused);
    // Cancel empties the text.
    EXPECT_EQ(0, result);
    EXPECT_TRUE(m_me.m_dialog->InputDialog().m_strText.empty());
}

TEST_F(QADialogTest, RightsLostWhileItIsOpenDisableItAndAnotherTitleSaysSo)
{
    std::u16string title;
    bool editEnabled = true;
    bool okEnabled = true;
    std::u16string again;
    Ask([&](HWND aDialog) {
        m_me.m_dialog->Session().InitSession(&m_me.m_member);
        m_me.Base().SetUserPrivilege(0x01000100, 0x00100000, 0);
        // The window's refresh does it: a new question wants the right.
        m_me.m_dialog->UpdateButtons();
        title = KwControlsTestKit::TextOf(aDialog);
        editEnabled = ::IsWindowEnabled(::GetDlgItem(aDialog, IDC_QA_INPUT_TEXT)) != FALSE;
        okEnabled = ::IsWindowEnabled(::GetDlgItem(aDialog, IDC_QA_INPUT_OK)) != FALSE;
        m_me.m_dialog->InputDialog().EnableInput(TRUE);
        again = KwControlsTestKit::TextOf(aDialog);
        ::SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(u"You may not ask or answer now", title);
    EXPECT_FALSE(editEnabled);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(u"Ask", again);
}

TEST_F(QADialogTest, ThePublishDialogsChoiceAndEnter)
{
    CQAPublishDlg& dialog = m_me.m_dialog->PublishDialog();
    struct Row
    {
        bool m_tick;
        int m_button;
        INT_PTR m_result;
        DWORD m_choice;
        DWORD m_confirmed;
    } rows[] = {
        {false, IDC_QA_PUBLISH_OK, 1, 0, 1},
        {true, IDC_QA_PUBLISH_OK, 1, 1, 1},
        {true, IDCANCEL, 0, 0, 0},
    };
    for (const Row& row : rows) {
        KwPlatformDialogSteps steps;
        bool open = false;
        steps.m_Ready = [&] {
            HWND box = KwPlatformModalDialog();
            // Enter (the dialog's own OK) confirms without closing.
            ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            open = ::IsWindow(box) && dialog.m_dwResult == 1;
            if (row.m_tick)
                ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_QA_PUBLISH_LOCK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(box, IDC_QA_PUBLISH_LOCK)));
            return true;
        };
        steps.m_Button = row.m_button;
        KwPlatformDialogPushSteps(steps);
        EXPECT_EQ(row.m_result, dialog.DoModal(m_me.m_dialog->m_hWnd));
        EXPECT_TRUE(open);
        EXPECT_EQ(row.m_choice, dialog.m_dwChoice);
        EXPECT_EQ(row.m_confirmed, dialog.m_dwResult);
    }
}

TEST_F(QADialogTest, TheFontRuleAndItsCharacterSets)
{
    // The resource module names Tahoma at 9 points: -(9 x 1.2) = -10 pixels, proof quality, Swiss.
    const LOGFONTW font = QAFontDescription();
    EXPECT_EQ(std::u16string(u"Tahoma"), std::u16string(font.lfFaceName));
    EXPECT_EQ(-10, font.lfHeight);
    EXPECT_EQ(400, font.lfWeight);
    EXPECT_EQ(2, font.lfQuality);
    EXPECT_EQ(0x12, font.lfPitchAndFamily);
    struct Row
    {
        LANGID m_language;
        BYTE m_charset;
    } rows[] = {{1041, 128}, {1028, 136}, {2052, 134}, {3076, 134}, {4100, 134},
                {5124, 134}, {1042, 130}, {2066, 130}, {1033, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(row.m_charset, QACharsetOf(row.m_language)) << row.m_language;
}
