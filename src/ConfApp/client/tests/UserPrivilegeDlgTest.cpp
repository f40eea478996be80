// The attendee rights dialog: the fifteen rights against the privilege word's bits (two pairs crossed), which
// rights the meeting lets a host change, and the boxes driven by script: their starting states, clicks, the
// reset button and what OK hands back.
#include "UserPrivilegeDlg.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ConfManage.h"
#include "KwControlsStandard.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

using CStates = std::array<int, CUserPrivilegeDlg::kRights>;
// The tests use a value-initialised CStates{} to mean all rights clear, so kClear has to remain 0.
constexpr int kClear = CUserPrivilegeDlg::kClear;
constexpr int kSet = CUserPrivilegeDlg::kSet;
constexpr int kMixed = CUserPrivilegeDlg::kMixed;

// Every session-load bit that enables a right, bit 22 (recording) left out.
constexpr DWORD kLoadWithoutRecording = 0xFC000000u;

// Sets up a main meeting in which rights 0 to 12 can be changed. Right 13 is off because the load
// lacks bit 22, and right 14 because it needs a sub-conference.
class UserPrivilegeDlgTest : public ::testing::Test
{
protected:
    UserPrivilegeDlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        m_Manage.m_ConfCreateInfo.m_dwSessionLoad = kLoadWithoutRecording;
        m_Manage.m_bMainConf = 1;
        // The step queue is kept outside the fixture, so it is emptied on both sides of a test; a
        // leftover step would otherwise drive the next dialog.
        KwPlatformDialogClearSteps();
    }
    ~UserPrivilegeDlgTest() override { KwPlatformDialogClearSteps(); }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CConfManage m_Manage;
};

// Takes the index of a right, the same one used in CStates, and not a control id.
HWND Box(HWND aDialog, int aIndex)
{
    return GetDlgItem(aDialog, CUserPrivilegeDlg::kBoxIds[aIndex]);
}

CStates Shown(HWND aDialog)
{
    CStates states{};
    for (int i = 0; i < CUserPrivilegeDlg::kRights; ++i) {
        const LRESULT check = SendMessageW(Box(aDialog, i), BM_GETCHECK, 0, 0);
        // Whatever is neither checked nor indeterminate counts as clear.
        states[i] = check == BST_CHECKED ? kSet : check == BST_INDETERMINATE ? kMixed : kClear;
    }
    return states;
}

// Covers the three states, with rights 2, 4 and 12 mixed. Right 13 is set although its box will be
// disabled, which lets a test see that a click leaves it alone.
const CStates kPreset = {kSet, kClear, kMixed, kSet,   kMixed, kClear, kSet,  kClear,
                         kSet, kClear, kSet,   kClear, kMixed, kSet,   kClear};

} // namespace

TEST(UserPrivilegeStatesTest, RightsAndWordsRoundTripWithTheCrossedPairs)
{
    // One right at a time: the index that holds each bit.
    const struct
    {
        // Mostly the index is 31 minus the bit, as in bit 25 at index 6. The crossed pairs break
        // that rule: bit 26 is at 4 and bit 27 at 5, bit 18 at 12 and bit 19 at 13.
        int m_nBit;
        int m_nIndex;
    } kBits[] = {{31, 0}, {30, 1}, {29, 2},  {28, 3},  {26, 4},  {27, 5},  {25, 6}, {24, 7},
                 {23, 8}, {22, 9}, {21, 10}, {20, 11}, {18, 12}, {19, 13}, {17, 14}};
    for (const auto& c : kBits) {
        SCOPED_TRACE(c.m_nBit);
        const DWORD word = 1u << c.m_nBit;
        CStates expected{};
        expected[c.m_nIndex] = kSet;
        EXPECT_EQ(CUserPrivilegeDlg::StatesOfWord(word), expected);
        EXPECT_EQ(CUserPrivilegeDlg::WordOfStates(expected), word);
    }
    // Bits without a box: ignored, dropped from one attendee's new word, kept for everybody's.
    EXPECT_EQ(CUserPrivilegeDlg::StatesOfWord(0x0001FFFFu), CStates{});
    CStates all{};
    all.fill(kSet);
    // The fifteen boxes cover bits 31 to 17, which is 0xFFFE0000; the lower seventeen bits are
    // lost on the way through the states.
    EXPECT_EQ(CUserPrivilegeDlg::WordOfStates(CUserPrivilegeDlg::StatesOfWord(0xFFFFFFFFu)), 0xFFFE0000u);
    // Bits 16 and 0 have no box and stay as they were, while the fifteen set rights add
    // 0xFFFE0000.
    EXPECT_EQ(CUserPrivilegeDlg::ApplyStates(0x00010001u, all), 0xFFFF0001u);
    // A mixed right keeps each attendee's own bit; set and clear ones decide.
    CStates mixed{};
    mixed.fill(kMixed);
    mixed[4] = kSet; // bit 26
    mixed[13] = kClear; // bit 19
    // The word starts with bits 31 and 19. Bit 31 is mixed and stays, bit 19 is cleared and bit 26
    // is set, giving 0x84000000.
    EXPECT_EQ(CUserPrivilegeDlg::ApplyStates(0x80080000u, mixed), 0x84000000u);
    EXPECT_EQ(CUserPrivilegeDlg::ApplyStates(0x00000000u, mixed), 0x04000000u);
}

TEST_F(UserPrivilegeDlgTest, RightsTheMeetingLeavesOutCannotBeChanged)
{
    // Stands in for the main meeting's controller in the rows that link one.
    CConfManage main;
    const struct
    {
        const char* m_pszName;
        DWORD m_dwLoad;
        DWORD m_dwMainLoad; // of a linked main-meeting controller; 0: none linked
        bool m_bSubConf;
        // Session-load bits are numbered differently from privilege bits: load bit 29 opens right
        // 0, whose privilege bit is 31. Right 12 can be changed in each row, right 14 only in a
        // sub-conference. Right 13 needs bit 22 in the meeting's own load or in the linked main
        // meeting's, but other bits of the main meeting open nothing.
        std::array<bool, CUserPrivilegeDlg::kRights> m_Enabled;
    } kCases[] = {
        {"nothing", 0, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"bit 29", 1u << 29, 0, false, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"bit 28", 1u << 28, 0, false, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"bit 31", 1u << 31, 0, false, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"bit 27", 1u << 27, 0, false, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0}},
        {"bit 30", 1u << 30, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0}},
        {"bit 26", 1u << 26, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"bit 22", 1u << 22, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"bit 22 of the main meeting", 0, 1u << 22, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"the main meeting without it", 0, 1u << 31, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"a sub-conference", 0, 0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        m_Manage.m_ConfCreateInfo.m_dwSessionLoad = c.m_dwLoad;
        main.m_ConfCreateInfo.m_dwSessionLoad = c.m_dwMainLoad;
        m_Manage.m_pMainConf = c.m_dwMainLoad != 0 ? &main : nullptr;
        m_Manage.m_bMainConf = c.m_bSubConf ? 0u : 1u; // the main controller is marked 1
        CUserPrivilegeDlg dialog(&m_Manage);
        for (int i = 0; i < CUserPrivilegeDlg::kRights; ++i) {
            EXPECT_EQ(dialog.IsRightEnabled(i) != FALSE, c.m_Enabled[i]) << i;
        }
    }
    // The fixture's controller outlives the local main, so the link is cut before main goes out of
    // scope.
    m_Manage.m_pMainConf = nullptr;
}

TEST_F(UserPrivilegeDlgTest, BoxesShowTheStatesAndOkHandsBackTheClicks)
{
    CStates shown{};
    bool threeStateOnlyForMixed = false;
    std::array<bool, CUserPrivilegeDlg::kRights> enabled{};
    KwPlatformDialogSteps click;
    click.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        shown = Shown(dialog);
        // Set to true only once the dialog is up, so a step that did not run fails the check;
        // after that a single wrong box turns it false for good.
        threeStateOnlyForMixed = true;
        for (int i = 0; i < CUserPrivilegeDlg::kRights; ++i) {
            // The low four bits of a button's style hold its type; the rest are flags that would
            // spoil the comparison.
            const LONG_PTR type = GetWindowLongPtrW(Box(dialog, i), GWL_STYLE) & 0x0F;
            threeStateOnlyForMixed &= type == (kPreset[i] == kMixed ? BS_AUTO3STATE : BS_AUTOCHECKBOX);
            enabled[i] = IsWindowEnabled(Box(dialog, i)) != FALSE;
        }
        for (int i : {0, 1, 2, 13}) { // 13 is left out by the meeting: its click does nothing
            SendMessageW(Box(dialog, i), BM_CLICK, 0, 0);
        }
        return true;
    };
    click.m_Button = IDOK;
    KwPlatformDialogPushSteps(click);
    CUserPrivilegeDlg dialog(&m_Manage);
    // The same array carries the states in and out: filled before DoModal, rewritten by OK.
    dialog.m_nCheckState = kPreset;
    ASSERT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDOK);
    EXPECT_EQ(shown, kPreset);
    EXPECT_TRUE(threeStateOnlyForMixed);
    EXPECT_EQ(enabled, (std::array<bool, CUserPrivilegeDlg::kRights>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    // Starts from the preset, so the check also covers the boxes that were not clicked and right
    // 13, which must still be set after the click on its disabled box.
    CStates expected = kPreset;
    expected[0] = kClear;
    expected[1] = kSet;
    expected[2] = kClear; // a mixed box's next click
    EXPECT_EQ(dialog.m_nCheckState, expected);
    // The mixed right left alone (index 4, bit 26) keeps everybody's own bit.
    EXPECT_EQ(CUserPrivilegeDlg::ApplyStates(1u << 26, dialog.m_nCheckState) & (1u << 26), 1u << 26);
    EXPECT_EQ(CUserPrivilegeDlg::ApplyStates(0, dialog.m_nCheckState) & (1u << 26), 0u);
}

TEST_F(UserPrivilegeDlgTest, ResetUndoesTheClicksAndCancelKeepsTheStates)
{
    CStates afterClicks{};
    CStates afterReset{};
    bool mixedAgain = false;
    KwPlatformDialogSteps click;
    click.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        // Covers each kind of start: 0 is set, 5 is clear, and 2, 4 and 12 are mixed.
        for (int i : {0, 2, 4, 5, 12}) {
            SendMessageW(Box(dialog, i), BM_CLICK, 0, 0);
        }
        afterClicks = Shown(dialog);
        return true;
    };
    // Reset leaves the dialog open, so a second step is needed to look at the boxes and close it.
    click.m_Button = CUserPrivilegeDlg::kResetId;
    KwPlatformDialogPushSteps(click);
    KwPlatformDialogSteps cancel;
    cancel.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        afterReset = Shown(dialog);
        // Box 2 must be a three-state button again to take part in the cycle that includes the
        // mixed state.
        mixedAgain = (GetWindowLongPtrW(Box(dialog, 2), GWL_STYLE) & 0x0F) == BS_AUTO3STATE;
        return true;
    };
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    CUserPrivilegeDlg dialog(&m_Manage);
    dialog.m_nCheckState = kPreset;
    EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDCANCEL);
    EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
    // Proves that the clicks changed something; otherwise the comparison after the reset would
    // hold even if reset did nothing.
    EXPECT_NE(afterClicks, kPreset);
    EXPECT_EQ(afterReset, kPreset);
    EXPECT_TRUE(mixedAgain);
    // The clicks and the reset worked on the boxes only, and cancel writes nothing back.
    EXPECT_EQ(dialog.m_nCheckState, kPreset);
}

TEST_F(UserPrivilegeDlgTest, CaptionNamesTheAttendeeAndTheDialogLooksRight)
{
    struct
    {
        std::string m_Name; // UTF-16LE bytes
        const char* m_pszCaption;
        const char* m_pszGolden; // null: not compared
    } const kCases[] = {
        {std::string(), "Attendee rights", nullptr},
        {std::string("A\0n\0n\0a\0", 8), "Attendee rights Anna", "meetcore-rights"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszCaption);
        std::string caption;
        // Counts as matched from the start when there is no image to compare with.
        bool matched = c.m_pszGolden == nullptr;
        KwPlatformDialogSteps look;
        look.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            char text[128] = "";
            GetWindowTextA(dialog, text, sizeof(text));
            caption = text;
            if (c.m_pszGolden != nullptr) {
                // Paints the dialog and its children before the call returns, so the comparison
                // does not see a window with painting still pending.
                RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                matched = KwTestWindowMatchesGolden(dialog, c.m_pszGolden);
            }
            return true;
        };
        look.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(look);
        CUserPrivilegeDlg dialog(&m_Manage);
        dialog.m_nCheckState = kPreset;
        // Without a record the caption must be the bare title, with no trailing space.
        if (!c.m_Name.empty()) {
            CQuenRosterInfo info;
            info.SetImUserName(c.m_Name);
            dialog.SetRosterRecord(info);
        }
        EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDCANCEL);
        EXPECT_EQ(caption, c.m_pszCaption);
        EXPECT_TRUE(matched);
    }
}
