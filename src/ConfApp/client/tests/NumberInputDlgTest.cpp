// The video loop's number dialog driven by script: its starting texts, the numbers it refuses with their messages
// and the numbers the caller reads after OK.
#include "NumberInputDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwPlatformMessageBox.h"
#include "KwControlsStandard.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// Four video channels are the upper bound for the count in these tests: 4 is accepted and 5 is
// refused.
class NumberInputDlgTest : public ::testing::Test
{
protected:
    NumberInputDlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        m_Manage.m_ConfCreateInfo.m_dwVideoChannels = 4;
        Clear();
    }
    ~NumberInputDlgTest() override { Clear(); }

    // Dialog steps, message box answers and box records are kept outside the fixture. They are
    // cleared before and after each test, and between table cases, so that leftovers cannot answer
    // or be counted in a later dialog.
    static void Clear()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CConfManage m_Manage;
};

// Makes one scripted step: once a modal dialog is up, both texts are entered by control id and
// aButton is pressed. The step does nothing until it is pushed.
KwPlatformDialogSteps Typed(const char16_t* aInterval, const char16_t* aCount, int aButton)
{
    KwPlatformDialogSteps steps;
    steps.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
    steps.m_Typed[CNumberInputDlg::kIntervalId] = aInterval;
    steps.m_Typed[CNumberInputDlg::kCountId] = aCount;
    steps.m_Button = aButton;
    return steps;
}

} // namespace

TEST_F(NumberInputDlgTest, StartsWithThirtySecondsAndOneWindowSelected)
{
    KwPlatformDialogSteps steps;
    steps.m_Ready = [] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        // EM_GETSEL packs the start of the selection in the low word and its end in the high word.
        // For the text "30" a full selection is 0 to 2.
        const LRESULT sel = SendDlgItemMessageW(dialog, CNumberInputDlg::kIntervalId, EM_GETSEL, 0, 0);
        EXPECT_EQ(LOWORD(sel), 0);
        EXPECT_EQ(HIWORD(sel), 2) << "the whole text selected";
        return true;
    };
    steps.m_Button = IDOK;
    KwPlatformDialogPushSteps(steps);
    CNumberInputDlg dialog(&m_Manage);
    EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDOK);
    EXPECT_EQ(dialog.m_nInterval, 30);
    EXPECT_EQ(dialog.m_nCount, 1);
    const std::vector<KwPlatformDialogBoxRecord> records = KwPlatformDialogBoxRecords();
    // An assertion and not an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().m_Template, 8510u);
    EXPECT_EQ(records.back().m_Texts.at(CNumberInputDlg::kIntervalId), "30");
    EXPECT_EQ(records.back().m_Texts.at(CNumberInputDlg::kCountId), "1");
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
}

TEST_F(NumberInputDlgTest, RefusesAShortIntervalOrACountOutsideTheVideoChannels)
{
    const std::string kInterval = CConfManage::LoadResString(8617);
    const std::string kCount = CConfManage::LoadResString(8618);
    // An empty text would make the later message comparison pass for an empty box, so the test
    // stops here if a string is missing.
    ASSERT_FALSE(kInterval.empty());
    ASSERT_FALSE(kCount.empty());
    // The interval must be at least 30 and the count from 1 to 4. Text without a number is refused
    // like a short interval. An oversized number becomes 2147483647, which passes as an interval
    // because that has no smaller upper limit, but fails as a count because it is above 4.
    struct
    {
        const char16_t* m_pszInterval;
        const char16_t* m_pszCount;
        const std::string* m_pMessage; // null: accepted
        int m_nInterval;
        int m_nCount;
    } const kCases[] = {
        {u"29", u"1", &kInterval, 0, 0},
        {u"30", u"4", nullptr, 30, 4}, // the count equal to the meeting's video windows
        {u"30", u"5", &kCount, 0, 0},
        {u"30", u"0", &kCount, 0, 0},
        {u"120", u"-1", &kCount, 0, 0},
        {u"", u"1", &kInterval, 0, 0},
        {u"abc", u"1", &kInterval, 0, 0},
        {u"99999999999999999999", u"2", nullptr, 2147483647, 2}, // too long for an int: its bound
        {u"45", u"99999999999999999999", &kCount, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(
            std::string(c.m_pszInterval, c.m_pszInterval + std::char_traits<char16_t>::length(c.m_pszInterval)) +
            " / " + std::string(c.m_pszCount, c.m_pszCount + std::char_traits<char16_t>::length(c.m_pszCount)));
        Clear();
        // Everything is queued before DoModal, which does not return while the dialog is open. A
        // refused case needs three things in turn: the OK step, an answer for the message box, and
        // a second step that cancels.
        KwPlatformDialogPushSteps(Typed(c.m_pszInterval, c.m_pszCount, IDOK));
        if (c.m_pMessage != nullptr) {
            // Refused: the dialog stays, the next step cancels it.
            KwPlatformMessageBoxPushAnswer(IDOK);
            KwPlatformDialogPushSteps(Typed(u"30", u"1", IDCANCEL));
        }
        CNumberInputDlg dialog(&m_Manage);
        const INT_PTR result = dialog.DoModal(m_Frame.m_hWnd);
        // Zero pending steps proves the refusal kept the dialog open: had the first OK closed it,
        // the cancelling step would still be waiting.
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        if (c.m_pMessage == nullptr) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(dialog.m_nInterval, c.m_nInterval);
            EXPECT_EQ(dialog.m_nCount, c.m_nCount);
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].m_text, *c.m_pMessage);
        EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(8616));
        // The mask keeps the icon bits of the box type and drops the button bits, so only the icon
        // is checked.
        EXPECT_EQ(boxes[0].m_type & 0xF0u, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_EQ(dialog.m_nInterval, 30) << "the defaults stay until a pair is accepted";
        EXPECT_EQ(dialog.m_nCount, 1);
    }
}
