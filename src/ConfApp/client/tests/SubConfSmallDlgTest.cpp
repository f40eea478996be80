// The sub-conference frame's two dialogs, driven by script: the settings dialog's starting state and results with
// the guarded limit field, and the invitation dialog's rows, chosen ids and limit check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "ConfManagers.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwPlatformMessageBox.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"
#include "SubConfInviteDlg.h"
#include "SubConfTimeDlg.h"

using namespace MeetCoreWindowKit;

namespace {

// Puts a zero byte after each character, which is UTF-16LE for ASCII input: "Ann" becomes the six
// bytes A,0,n,0,n,0. No terminator is added, so the string's size is the byte length of the name.
std::string Utf16(const std::string& aAscii)
{
    std::string bytes;
    for (char ch : aAscii) {
        bytes.push_back(ch);
        bytes.push_back('\0');
    }
    return bytes;
}

// Reads at most 63 characters and cuts off the rest. The buffer starts empty, so a control that
// yields nothing reads as "".
std::string Text(HWND aDialog, int aId)
{
    char text[64] = "";
    GetDlgItemTextA(aDialog, aId, text, sizeof(text));
    return text;
}

// Holds a main controller and a sub-conference controller that share one frame window and are
// linked as the dialogs expect. The tests open their dialogs on m_Sub and put the data to be found
// into m_Main's lists.
class SubConfSmallDlgTest : public ::testing::Test
{
protected:
    SubConfSmallDlgTest()
    {
        m_Main.m_bMainConf = 1;
        m_Main.SetMainWnd(m_Frame.m_hWnd);
        m_Sub.SetMainWnd(m_Frame.m_hWnd);
        // A plain pointer to a sibling member. m_Main is declared before m_Sub, so it is destroyed
        // after it and the link holds for m_Sub's whole life.
        m_Sub.m_pMainConf = &m_Main;
        // Listed() gives its record the same id, which is how the entry in the main controller's
        // list can be matched to m_Sub.
        m_Sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID = "sub-1";
        // The local user is (1, 100), the same id the invitation test gives to "Me".
        m_Sub.m_ConfCreateInfo.m_UserInfo.SetImUserId(CCmUserID(1, 100));
        Clear();
    }
    ~SubConfSmallDlgTest() override
    {
        // The body runs before any member is destroyed, so the lists are emptied while the frame,
        // the resources and the held clock still exist.
        Clear();
        m_Main.m_SubConfList.RemoveAll();
        m_Main.m_ConfVLManage.RemoveAll();
        m_Sub.m_ConfVLManage.RemoveAll();
    }

    // Dialog steps, message box answers and box records are kept outside the fixture. Without
    // clearing them, one test or table row would leave its script and records to the next.
    static void Clear()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }

    // The sub-conference in the main controller's list.
    void Listed(WORD aMax, DWORD aOpenEntry)
    {
        // Emptied first, so that repeated calls leave one record instead of several with the same
        // id.
        m_Main.m_SubConfList.RemoveAll();
        CQuenSubConference record;
        record.m_ConfInfo.m_confID = "sub-1";
        record.m_ConfInfo.m_strConfName = Utf16("Team A");
        record.m_ConfInfo.m_wMaxAttendee = aMax;
        // Nonzero means open entry: the settings test expects the box ticked for 1 and clear for
        // 0.
        record.m_dwWord2 = aOpenEntry;
        m_Main.m_SubConfList.Add(record);
    }

    // The node identifies the connection and is what the invitation returns as a chosen id; the
    // user number identifies the person. Adding the same pair to both models, as done for "Me",
    // puts one attendee into both conferences.
    static void Attendee(CConfVLManage& aModel, DWORD aNode, DWORD aUser, const char* aName, DWORD aRole = 0,
                         DWORD aStatus = 0)
    {
        CQuenRosterInfo info;
        info.SetUserId(CQuenSID(aNode));
        info.SetImUserId(CCmUserID(1, aUser));
        info.SetImUserName(Utf16(aName));
        info.SetRole(aRole);
        info.SetStatus(aStatus);
        aModel.AddVisitorList(info, nullptr);
    }

    // aSteps, then aButton; a dialog that stays is cancelled when aThenCancel.
    INT_PTR Run(const std::function<INT_PTR()>& aModal, const std::function<void(HWND)>& aSteps, int aButton,
                bool aThenCancel = false)
    {
        // The script has to be queued before aModal runs, because DoModal does not return until
        // the dialog is closed.
        KwPlatformDialogSteps step;
        step.m_Ready = [aSteps] {
            HWND dialog = KwPlatformModalDialog();
            // Reports not ready while no modal dialog is up, so aSteps is not handed a null
            // window.
            if (dialog == nullptr) {
                return false;
            }
            aSteps(dialog);
            return true;
        };
        step.m_Button = aButton;
        KwPlatformDialogPushSteps(step);
        // A dialog that refuses its button would keep DoModal from returning, so a second step
        // without actions of its own cancels it.
        if (aThenCancel) {
            KwPlatformDialogSteps cancel;
            cancel.m_Button = IDCANCEL;
            KwPlatformDialogPushSteps(cancel);
        }
        const INT_PTR result = aModal();
        // Catches a script that did not play out. If a dialog closes on the first button although
        // a refusal was expected, the cancel step is still queued here.
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        return result;
    }

    // Declaration order matters: clock, resources and frame are built before the controllers that
    // use the frame's window, and are destroyed after them.
    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CConfManage m_Main;
    CConfManage m_Sub;
};

} // namespace

TEST_F(SubConfSmallDlgTest, SettingsStartFromTheListedSubConference)
{
    // A maximum of 21, one above the largest limit the field takes, stands for no limit. The last
    // row's 8 and 1 are not put into the list, so the dialog must fall back to a clear box, a 5 in
    // the field and no open entry.
    const struct
    {
        const char* m_pszName;
        bool m_bListed;
        WORD m_wMax;
        DWORD m_dwOpen;
        bool m_bLimited;
        const char* m_pszLimit;
    } kCases[] = {
        {"a limit of 8, open entry", true, 8, 1, true, "8"},
        {"no limit", true, 21, 0, false, "5"},
        {"not listed", false, 8, 1, false, "5"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        Clear();
        m_Main.m_SubConfList.RemoveAll();
        if (c.m_bListed) {
            Listed(c.m_wMax, c.m_dwOpen);
        }
        // Both start as the opposite of what is expected, so a callback that did not run fails the
        // checks instead of passing by luck.
        bool limited = !c.m_bLimited;
        bool fieldEnabled = !c.m_bLimited;
        bool open = false;
        std::string limit;
        CSubConfTimeDlg dialog(&m_Sub);
        const INT_PTR result =
            Run([&] { return dialog.DoModal(m_Frame.m_hWnd); },
                [&](HWND aDialog) {
                    // The controls are read inside the script, since they are gone once DoModal
                    // has returned.
                    limited = IsDlgButtonChecked(aDialog, CSubConfTimeDlg::kLimitBoxId) == BST_CHECKED;
                    fieldEnabled = IsWindowEnabled(GetDlgItem(aDialog, CSubConfTimeDlg::kLimitId)) != FALSE;
                    open = IsDlgButtonChecked(aDialog, CSubConfTimeDlg::kOpenEntryId) == BST_CHECKED;
                    limit = Text(aDialog, CSubConfTimeDlg::kLimitId);
                },
                IDOK);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(limited, c.m_bLimited);
        EXPECT_EQ(fieldEnabled, c.m_bLimited);
        EXPECT_EQ(limit, c.m_pszLimit);
        EXPECT_EQ(open, c.m_bListed && c.m_dwOpen != 0);
        // With 8 listed the result is 8. With the box clear it is 21, although the field still
        // shows 5.
        EXPECT_EQ(dialog.m_nLimit, c.m_bLimited ? static_cast<int>(c.m_wMax) : 21) << "a clear box is no limit";
        EXPECT_EQ(dialog.m_nOpenEntry, c.m_bListed ? static_cast<int>(c.m_dwOpen) : 0);
    }
}

// The rows of the table build on each other, so their order counts: 7 is taken, then 0, 21 and the
// empty text each bring back 7; 20 is taken and the overlong number brings back 20; the final 1 is
// what OK returns.
TEST_F(SubConfSmallDlgTest, LimitFieldTakesOneToTwentyAndPutsTheLastValidBack)
{
    Listed(21, 0);
    const struct
    {
        const char16_t* m_pszTyped;
        const char* m_pszShown;
        bool m_bPutBack;
    } kCases[] = {
        {u"7", "7", false},           {u"0", "7", true},  {u"21", "7", true}, {u"", "7", true}, {u"20", "20", false},
        {u"99999999999", "20", true}, {u"1", "1", false},
    };
    std::vector<std::string> shown;
    std::vector<bool> selected;
    CSubConfTimeDlg dialog(&m_Sub);
    const INT_PTR result =
        Run([&] { return dialog.DoModal(m_Frame.m_hWnd); },
            [&](HWND aDialog) {
                // Listed(21, 0) opens the dialog with the box clear and the field disabled, so
                // this click turns the limit on. Without it the result would be 21 whatever was
                // typed.
                SendDlgItemMessageW(aDialog, CSubConfTimeDlg::kLimitBoxId, BM_CLICK, 0, 0);
                for (const auto& c : kCases) {
                    SetDlgItemTextW(aDialog, CSubConfTimeDlg::kLimitId, reinterpret_cast<LPCWSTR>(c.m_pszTyped));
                    // Read back with no message pumping in between, so the correction must already
                    // be done when SetDlgItemTextW returns.
                    shown.push_back(Text(aDialog, CSubConfTimeDlg::kLimitId));
                    const LRESULT sel = SendDlgItemMessageW(aDialog, CSubConfTimeDlg::kLimitId, EM_GETSEL, 0, 0);
                    // EM_GETSEL packs the start into the low word and the end into the high word.
                    // A put-back "20" selected whole gives 0 and 2.
                    selected.push_back(LOWORD(sel) == 0 && HIWORD(sel) == shown.back().size());
                }
                SendDlgItemMessageW(aDialog, CSubConfTimeDlg::kOpenEntryId, BM_CLICK, 0, 0);
            },
            IDOK);
    EXPECT_EQ(result, IDOK);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        EXPECT_EQ(shown[i], kCases[i].m_pszShown) << i;
        if (kCases[i].m_bPutBack) {
            EXPECT_TRUE(selected[i]) << i << ": a value put back is selected whole";
        }
    }
    EXPECT_EQ(dialog.m_nLimit, 1);
    EXPECT_EQ(dialog.m_nOpenEntry, 1);
}

// Three attendees must be missing from the rows: "Me", who is the local user and already in the
// sub-conference, "Terminal" because of its role bit, and "Away" because of its status.
TEST_F(SubConfSmallDlgTest, InvitationListsOthersAndRefusesMoreThanTheLimit)
{
    Attendee(m_Main.m_ConfVLManage, 0x1100, 100, "Me");
    Attendee(m_Main.m_ConfVLManage, 0x2200, 200, "Ann");
    Attendee(m_Main.m_ConfVLManage, 0x3300, 300, "Bob");
    Attendee(m_Main.m_ConfVLManage, 0x4400, 400, "Terminal", 1); // role bit 0
    Attendee(m_Main.m_ConfVLManage, 0x5500, 500, "Away", 0, CSubConfInviteDlg::kNotInvitable);
    Attendee(m_Main.m_ConfVLManage, 0x6600, 600, "Cy");
    Attendee(m_Sub.m_ConfVLManage, 0x1100, 100, "Me");
    // "Me" already takes one place and two rows get ticked, which makes three attendees: a maximum
    // of 3 lets them in, a maximum of 2 refuses them.
    const struct
    {
        const char* m_pszName;
        WORD m_wMax;
        int m_nButton;
        bool m_bRefused;
    } kCases[] = {
        {"room for two more", 3, IDOK, false},
        {"room for one more", 2, IDOK, true},
        {"cancel rebuilds the ids too", 2, IDCANCEL, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        Clear();
        Listed(c.m_wMax, 0);
        if (c.m_bRefused) {
            // The refusal box opens while DoModal is still running, so its answer has to be queued
            // beforehand.
            KwPlatformMessageBoxPushAnswer(IDOK);
        }
        std::vector<std::string> rows;
        CSubConfInviteDlg dialog(&m_Sub);
        const INT_PTR result =
            Run([&] { return dialog.DoModal(m_Frame.m_hWnd); },
                [&](HWND aDialog) {
                    HWND list = GetDlgItem(aDialog, CSubConfInviteDlg::kListId);
                    const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
                    for (LRESULT i = 0; i < count; ++i) {
                        char16_t text[64] = {};
                        LVITEMW item{};
                        item.iSubItem = 0;
                        item.pszText = reinterpret_cast<LPWSTR>(text);
                        item.cchTextMax = 64;
                        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
                        // Copies each 16-bit unit into one char, which keeps the text intact for
                        // these ASCII names. The zeroed buffer makes an item without text an empty
                        // string.
                        rows.emplace_back(text, text + std::char_traits<char16_t>::length(text));
                    }
                    // Ticked from the bottom up, so that ids collected in click order would fail
                    // the row order check below.
                    for (int i : {2, 0}) { // Cy, then Ann
                        LVITEMW state{};
                        state.stateMask = LVIS_STATEIMAGEMASK;
                        // State image 2 is the ticked checkbox of a list view and 1 the empty one.
                        // The mask limits the change to that image, leaving selection and focus
                        // alone.
                        state.state = INDEXTOSTATEIMAGEMASK(2);
                        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&state));
                    }
                },
                c.m_nButton, c.m_bRefused);
        EXPECT_EQ(rows, (std::vector<std::string>{"Ann", "Bob", "Cy"}));
        // Checked for all three rows of the table, so the ids are filled in after a refusal and
        // after a cancel as well. A caller has to go by DoModal's result, not by whether the list
        // is empty.
        EXPECT_EQ(dialog.m_ChosenNodes, (std::vector<DWORD>{0x2200, 0x6600})) << "in row order";
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        if (c.m_bRefused) {
            // This IDCANCEL comes from the follow-up step, not from the OK that was refused.
            EXPECT_EQ(result, IDCANCEL) << "the dialog stayed";
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(8609));
            EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(8561));
        } else {
            EXPECT_EQ(result, c.m_nButton);
            EXPECT_TRUE(boxes.empty());
        }
    }
}
