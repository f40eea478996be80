// The sub-conference document dialog over a recording stand-in of the document-sharing component: its list and
// buttons, and what OK hands to the main conference.
#include "SubConfDocDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "IComponentDV.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// The component's list as given, and each hand-over it is asked for.
class CDocumentsDouble : public IComponentDV
{
public:
    // One recorded call, with the ids and keys copied by value, so the checks can read it after
    // the dialog and the arguments of the call are gone. A conference is kept by its id alone.
    struct CTransfer
    {
        std::vector<DWORD> m_Ids;
        std::string m_MainConf;
        CSessionKey m_MainKey;
        std::string m_SubConf;
        CSessionKey m_SubKey;
    };

    // Reads the field on each call, so a test that changes m_Documents or empties it changes what
    // the dialog finds the next time it asks.
    void GetDocumentList(std::vector<CDVDocumentRecord>& aDocuments) override { aDocuments = m_Documents; }
    void TransferDocuments(const std::vector<DWORD>& aDocIDs, const _TConInfo& aMainConf, const CSessionKey& aMainKey,
                           const _TConInfo& aSubConf, const CSessionKey& aSubKey) override
    {
        // Appends instead of overwriting, so a hand-over made twice shows as a count of 2 and
        // fails the size check.
        m_Transfers.push_back(CTransfer{aDocIDs, aMainConf.m_strConfID, aMainKey, aSubConf.m_strConfID, aSubKey});
    }

    std::vector<CDVDocumentRecord> m_Documents;
    std::vector<CTransfer> m_Transfers;
};

// The ids are kept apart from the row numbers: row 0 is document 11 and row 3 is document 14, so
// code that mixed up rows and ids would be caught. Row 1 has an empty name, to show that a
// nameless document is still listed and can be ticked.
std::vector<CDVDocumentRecord> FourDocuments()
{
    std::vector<CDVDocumentRecord> documents(4);
    const DWORD ids[4] = {11, 12, 13, 14};
    const char* names[4] = {"Agenda", "", "Slides", "Notes"};
    for (int i = 0; i < 4; ++i) {
        documents[static_cast<size_t>(i)].m_dwDocID = ids[i];
        documents[static_cast<size_t>(i)].m_dwKind = 1;
        documents[static_cast<size_t>(i)].m_strName = names[i];
    }
    return documents;
}

// Reads the first column of a row and narrows each character with a plain cast, which holds only
// for ASCII names. The buffer takes 63 characters and the closing zero, so a longer name would
// come back cut.
std::string RowText(HWND aList, int aRow)
{
    WCHAR text[64] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = aRow;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(aList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    std::string out;
    for (const WCHAR* p = text; *p != 0; ++p) {
        out.push_back(static_cast<char>(*p));
    }
    return out;
}

// Sets the check box as a click would leave it. In a list view with check boxes, state image 1 is
// the empty box and 2 the ticked one. The mask limits the change to the image bits, so selection
// and focus stay as they were.
void Tick(HWND aList, int aRow)
{
    LVITEMW item{};
    item.state = INDEXTOSTATEIMAGEMASK(2);
    item.stateMask = LVIS_STATEIMAGEMASK;
    SendMessageW(aList, LVM_SETITEMSTATE, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&item));
}

class SubConfDocDlgTest : public ::testing::Test
{
protected:
    // The two keys share their first argument and differ in the second, 1 for the main conference
    // and 9 for the sub-conference, so a swap of the two in the hand-over is noticed. Only m_Sub
    // gets the component, so a hand-over recorded here went through the sub-conference.
    SubConfDocDlgTest()
    {
        m_Main.m_bMainConf = 1;
        m_Main.m_ConfInfo.m_strConfID = "main-1";
        m_Main.m_DVManage.SetSessionKey(CSessionKey(5, 1));
        m_Sub.m_ConfInfo.m_strConfID = "sub-7";
        m_Sub.m_DVManage.SetSessionKey(CSessionKey(5, 9));
        m_Sub.m_pMainConf = &m_Main;
        m_Sub.m_DVManage.SetComponent(&m_Documents);
        m_Sub.SetMainWnd(m_Frame.m_hWnd);
        m_Documents.m_Documents = FourDocuments();
        // The queued steps live outside the fixture. Clearing them here and in the destructor
        // keeps steps left by a failed test from driving the next test's dialog.
        KwPlatformDialogClearSteps();
    }
    ~SubConfDocDlgTest() override
    {
        KwPlatformDialogClearSteps();
        // This runs before the members are destroyed, so m_Sub goes through its own destruction
        // without a link to m_Main.
        m_Sub.m_pMainConf = nullptr;
    }

    // The order of these members matters, as they are destroyed from the last to the first: m_Sub
    // goes before m_Main, the component and the frame it refers to, and the held clock goes last.
    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CDocumentsDouble m_Documents;
    CConfManage m_Main;
    CConfManage m_Sub;
};

} // namespace

TEST_F(SubConfDocDlgTest, OkHandsOverExactlyTheTickedDocumentsOfAMainConference)
{
    struct
    {
        const char* m_pszName;
        std::vector<int> m_Ticked;
        bool m_bMain;
        int m_nButton;
        std::vector<DWORD> m_Handed; // empty: no hand-over
    } const kCases[] = {
        {"two ticked", {0, 2}, true, IDOK, {11, 13}}, {"the row without a name", {1}, true, IDOK, {12}},
        {"none ticked", {}, true, IDOK, {}},          {"no main conference", {1, 3}, false, IDOK, {}},
        {"cancelled", {1, 3}, true, IDCANCEL, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        // The cases share one component, so a hand-over of the case before would otherwise be
        // counted again.
        m_Documents.m_Transfers.clear();
        m_Sub.m_pMainConf = c.m_bMain ? &m_Main : nullptr;
        KwPlatformDialogSteps steps;
        // DoModal does not return until the dialog closes, so the ticks have to be set from this
        // callback. It answers false while there is no dialog window yet. Capturing c by reference
        // is enough because DoModal ends within the same turn of the loop.
        steps.m_Ready = [&c] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            for (int row : c.m_Ticked) {
                Tick(GetDlgItem(dialog, CSubConfDocDlg::kListId), row);
            }
            return true;
        };
        steps.m_Button = c.m_nButton;
        KwPlatformDialogPushSteps(steps);
        // A new dialog for each case, made after m_pMainConf is set, so neither ticks nor the main
        // conference carry over from the case before.
        CSubConfDocDlg dialog(&m_Sub);
        EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), c.m_nButton);
        if (c.m_Handed.empty()) {
            EXPECT_TRUE(m_Documents.m_Transfers.empty());
            continue;
        }
        // Stops the test here on a wrong count, since the next line reads element 0.
        ASSERT_EQ(m_Documents.m_Transfers.size(), 1u);
        const CDocumentsDouble::CTransfer& t = m_Documents.m_Transfers[0];
        EXPECT_EQ(t.m_Ids, c.m_Handed);
        EXPECT_EQ(t.m_MainConf, "main-1");
        EXPECT_EQ(t.m_MainKey, CSessionKey(5, 1));
        EXPECT_EQ(t.m_SubConf, "sub-7");
        EXPECT_EQ(t.m_SubKey, CSessionKey(5, 9));
    }
}

TEST_F(SubConfDocDlgTest, ListsTheComponentsDocumentsWithCheckBoxesOverTheBitmapButtons)
{
    CSubConfDocDlg dialog(&m_Sub);
    EXPECT_TRUE(dialog.HasDocuments());
    ASSERT_NE(dialog.Create(m_Frame.m_hWnd), nullptr);
    dialog.ShowWindow(SW_SHOW);
    // Lets the waiting messages run, so the window is laid out and painted before sizes and pixels
    // are read.
    Pump();

    HWND list = dialog.GetDlgItem(CSubConfDocDlg::kListId);
    ASSERT_NE(list, nullptr);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE));
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_NE(style & LVS_NOCOLUMNHEADER, 0u);
    EXPECT_NE(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES, 0);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), client.right - 20);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
    const char* kNames[4] = {"Agenda", "", "Slides", "Notes"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(RowText(list, row), kNames[row]) << row;
    }
    EXPECT_TRUE(dialog.GetCheckedDocuments().empty());
    // Ticked from the bottom up, 3 before 0, so the expected {11, 14} can only come from walking
    // the rows and not from the order of the ticks.
    Tick(list, 3);
    Tick(list, 0);
    EXPECT_EQ(dialog.GetCheckedDocuments(), (std::vector<DWORD>{11, 14})) << "in row order";

    // Centred over the main frame.
    RECT frame{};
    RECT own{};
    GetWindowRect(m_Frame.m_hWnd, &frame);
    GetWindowRect(dialog.m_hWnd, &own);
    // Compares left plus right, which is twice the centre, and so avoids halves. A difference of 1
    // is half a pixel, which arises when one width is odd and the other even.
    EXPECT_LE(std::abs((own.left + own.right) - (frame.left + frame.right)), 1);
    EXPECT_LE(std::abs((own.top + own.bottom) - (frame.top + frame.bottom)), 1);

    // The buttons: 55 x 20 owner-drawn pictures, OK blue and Cancel grey.
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = dialog.GetDlgItem(id);
        RECT r{};
        GetWindowRect(button, &r);
        EXPECT_EQ(r.right - r.left, 55) << id;
        EXPECT_EQ(r.bottom - r.top, 20) << id;
        // The low four bits of a button's style hold its type as one number, so they are compared
        // as a whole and not tested as flags.
        EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & 0x0F, BS_OWNERDRAW) << id;
    }
    EXPECT_EQ(KwTestWindowPixel(dialog.GetDlgItem(IDOK), 3, 3), RGB(86, 128, 188));
    EXPECT_EQ(KwTestWindowPixel(dialog.GetDlgItem(IDCANCEL), 3, 3), RGB(190, 196, 206));
    // The picture is compared with rows 0 and 3 ticked, so a change to the ticks above also
    // changes what is compared here.
    EXPECT_TRUE(KwTestWindowMatchesGolden(dialog.m_hWnd, "meetcore-subconf-documents"));
    dialog.DestroyWindow();
    Pump();
}

TEST_F(SubConfDocDlgTest, HasDocumentsOnlyWithAComponentThatHoldsOne)
{
    CSubConfDocDlg dialog(&m_Sub);
    // One dialog object is asked three times while the component changes beneath it, so the answer
    // has to be worked out anew on each call.
    EXPECT_TRUE(dialog.HasDocuments());
    m_Documents.m_Documents.clear();
    EXPECT_FALSE(dialog.HasDocuments());
    // The list is filled again first, so the next false can come only from the missing component
    // and not from an empty list.
    m_Documents.m_Documents = FourDocuments();
    m_Sub.m_DVManage.SetComponent(nullptr);
    EXPECT_FALSE(dialog.HasDocuments());

    // Without the component the list stays empty and OK only closes.
    KwPlatformDialogSteps steps;
    steps.m_Ready = [] {
        HWND dialog = KwPlatformModalDialog();
        return dialog != nullptr &&
               SendMessageW(GetDlgItem(dialog, CSubConfDocDlg::kListId), LVM_GETITEMCOUNT, 0, 0) == 0;
    };
    steps.m_Button = IDOK;
    KwPlatformDialogPushSteps(steps);
    EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDOK);
    // No step left over means that the callback found the dialog with an empty list and that OK
    // was then pressed.
    EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
    EXPECT_TRUE(m_Documents.m_Transfers.empty());
}
