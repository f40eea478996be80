// The attendee list window over the controller's model: roster batches as rows, caption and model; pictures by
// status and privilege; the freeze while rejoining and the rebuild a minute later; the search box's cue and
// filter; the selection across refills, moves and removal; the layout at two sizes.
#include "CVLWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwControls.h"
#include "KwControlsListView.h"
#include "KwTestClockHeld.h"
#include "KwTestWindowGolden.h"
#include "MeetCoreWindowKit.h"
#include "RosterTestRecords.h"
#include "UpdateRoster.h"

using namespace MeetCoreWindowKit;

namespace {

using rostertest::Rec;
using rostertest::Utf16Name;

struct Entry
{
    CUpdateType m_Type;
    CQuenRosterInfo m_Info;
};

class VLWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manage.m_ConfCreateInfo.m_UserInfo = Rec(10, "Me");
        ASSERT_NE(m_Window.Create(m_Parent.m_hWnd, RECT{0, 0, 232, 400}, WS_CHILD | WS_VISIBLE), nullptr);
        Pump();
    }
    void Roster(std::vector<Entry> aEntries)
    {
        std::vector<CUpdateRoster> batch(aEntries.size());
        for (size_t i = 0; i < aEntries.size(); ++i) {
            batch[i].m_UpdateType = aEntries[i].m_Type;
            batch[i].m_RosterInfo = aEntries[i].m_Info;
        }
        m_Window.OnConferenceRoster(static_cast<WORD>(batch.size()), batch.data());
        Pump();
    }
    HWND List() { return m_Window.GetList().m_hWnd; }
    int Count() { return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
    std::string Name(int aRow)
    {
        WCHAR text[64] = {};
        int n = m_Window.GetList().Items().GetItemText(aRow, CVLWindow::COLUMN_NAME, text, 64);
        std::string out;
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<char>(text[i]));
        }
        return out;
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Count(); ++i) {
            out.push_back(Name(i));
        }
        return out;
    }
    // The model's shown order, for rows that must follow it.
    std::vector<std::string> ModelOrder()
    {
        std::vector<std::string> out;
        for (VistorList* node = m_Manage.m_ConfVLManage.GetHead(); node != nullptr; node = node->pNext) {
            if (m_Manage.m_ConfVLManage.IsMatchFilter(node)) {
                std::string name;
                const CKwString& bytes = node->userInfo.GetImUserName();
                for (size_t i = 0; i < bytes.size(); i += 2) {
                    name.push_back(bytes[i]);
                }
                out.push_back(name);
            }
        }
        return out;
    }
    int Picture(int aRow, int aColumn)
    {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = aRow;
        item.iSubItem = aColumn;
        SendMessageW(List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    int RowOf(const std::string& aName)
    {
        for (int i = 0; i < Count(); ++i) {
            if (Name(i) == aName) {
                return i;
            }
        }
        return -1;
    }
    void Select(int aRow)
    {
        LVITEMW state{};
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&state));
        Pump();
    }
    int Selected()
    {
        return static_cast<int>(SendMessageW(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    void Type(const char* aText)
    {
        SetFocus(m_Window.GetSearchBox());
        SetWindowTextA(m_Window.GetSearchBox(), aText);
        Pump();
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{400, 500};
    CConfManage m_Manage;
    CVLWindow& m_Window = m_Manage.m_VLWindow;
};

TEST_F(VLWindowTest, RosterBatchesBecomeRowsInTheModelsOrderWithTheCaption)
{
    const struct
    {
        const char* m_pszWhat;
        std::vector<Entry> m_Batch;
        int m_nRows;
        const char* m_pszTitle;
    } steps[] = {
        {"three join",
         {{UPDATE_TYPE_ADD, Rec(11, "Helen", ROLE_HOST)},
          {UPDATE_TYPE_ADD, Rec(12, "Ann")},
          {UPDATE_TYPE_ADD, Rec(13, "Bob")}},
         4,
         "Attendees (4)"},
        {"an audience member is counted apart, never a row",
         {{UPDATE_TYPE_ADD, Rec(14, "Viewer", VL_ROLE_AUDIENCE)}},
         4,
         "Attendees (4)"},
        {"a removal takes its row", {{UPDATE_TYPE_REMOVE, Rec(13, "Bob")}}, 3, "Attendees (3)"},
        {"a modify changes the row in place", {{UPDATE_TYPE_MODIFY, Rec(12, "Annie")}}, 3, "Attendees (3)"},
        {"an empty batch changes nothing", {}, 3, "Attendees (3)"},
        {"a removal of a node never listed", {{UPDATE_TYPE_REMOVE, Rec(99, "Ghost")}}, 3, "Attendees (3)"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.m_pszWhat);
        Roster(s.m_Batch);
        EXPECT_EQ(Count(), s.m_nRows);
        EXPECT_EQ(Rows(), ModelOrder());
        EXPECT_EQ(m_Window.GetTitle(), s.m_pszTitle);
    }
    EXPECT_EQ(m_Manage.m_ConfVLManage.GetAudienceCount(), 1);
    EXPECT_NE(RowOf("Annie"), -1);
    EXPECT_EQ(RowOf("Bob"), -1);
    // The first batch with a host turned group mode on, once.
    EXPECT_TRUE(m_Manage.m_ConfVLManage.GetGroupMode());
    EXPECT_EQ(m_Manage.m_bHostSeen, 1u);
}

TEST_F(VLWindowTest, PicturesFollowStatusPrivilegeAndRole)
{
    const struct
    {
        DWORD m_dwRole;
        DWORD m_dwStatus;
        DWORD m_dwPri;
        int m_nTalk;
        int m_nBoard;
        int m_nHand;
    } cases[] = {
        {ROLE_ATTENDEE, 0, 0, -1, -1, -1},
        {ROLE_ATTENDEE, KW_STATE_NEW_AUDIO, 0, 0, -1, -1},
        {ROLE_ATTENDEE, KW_STATE_NEW_AUDIO | KW_STATE_NEW_AUDIO_MUTE, 0, 8, -1, -1},
        {ROLE_ATTENDEE, KW_STATE_NEW_AUDIO_MUTE, 0, -1, -1, -1}, // muted without open audio shows nothing
        {ROLE_ATTENDEE, KW_STATE_HAND, KW_PRI_SPEAK, -1, 2, 6},
        {ROLE_ATTENDEE, KW_STATE_HAND | KW_STATE_NEW_SUB, KW_PRI_SPEAK | KW_PRI_ANNOTATE, -1, 3, 10},
        {ROLE_PRESENTOR, 0, 0, -1, 3, -1},
        // Without a ready video component no camera shows, whatever the status says.
        {ROLE_ATTENDEE, KW_STATE_CAMERA | KW_STATE_NEW_VIDEO, 0, -1, -1, -1},
    };
    Roster({{UPDATE_TYPE_ADD, Rec(20, "Pat")}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_dwStatus) + "/" + std::to_string(c.m_dwPri));
        Roster({{UPDATE_TYPE_MODIFY, Rec(20, "Pat", c.m_dwRole, c.m_dwStatus, c.m_dwPri)}});
        int row = RowOf("Pat");
        ASSERT_GE(row, 0);
        EXPECT_EQ(Picture(row, CVLWindow::COLUMN_TALK), c.m_nTalk);
        EXPECT_EQ(Picture(row, CVLWindow::COLUMN_WHITEBOARD), c.m_nBoard);
        EXPECT_EQ(Picture(row, CVLWindow::COLUMN_HAND), c.m_nHand);
        EXPECT_EQ(Picture(row, CVLWindow::COLUMN_ICON), -1);
    }
}

TEST_F(VLWindowTest, WhileRejoiningRowsFreezeAndAMinuteLaterTheyAreRebuiltFromTheModel)
{
    Roster({{UPDATE_TYPE_ADD, Rec(11, "Helen", ROLE_HOST)}, {UPDATE_TYPE_ADD, Rec(12, "Ann")}});
    ASSERT_EQ(Count(), 3);
    Type("ann"); // the rebuild ignores the filter
    const std::vector<std::string> before = Rows();
    m_Manage.m_bReconnectNotify = 1;
    Roster({{UPDATE_TYPE_ADD, Rec(13, "Bob")}, {UPDATE_TYPE_REMOVE, Rec(12, "Ann")}});
    EXPECT_EQ(m_Manage.m_ConfVLManage.GetCount(), 3);
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(m_Window.GetTitle(), "Attendees (3)");
    EXPECT_TRUE(m_Window.IsRefillTimerSet());
    Advance(30000, 1000);
    Roster({{UPDATE_TYPE_ADD, Rec(14, "Carl")}}); // a later batch does not restart the minute
    Advance(29000, 1000);
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(m_Manage.m_bReconnectNotify, 1u);
    Advance(1000, 1000);
    EXPECT_EQ(m_Manage.m_bReconnectNotify, 0u);
    EXPECT_FALSE(m_Window.IsRefillTimerSet());
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(RowOf("Ann"), -1);
    EXPECT_NE(RowOf("Bob"), -1);
    EXPECT_NE(RowOf("Carl"), -1);
    EXPECT_EQ(m_Window.GetTitle(), "Attendees (4)");
}

TEST_F(VLWindowTest, SearchBoxShowsItsCueAndFiltersButManagersAndSelfStay)
{
    Roster({{UPDATE_TYPE_ADD, Rec(11, "Helen", ROLE_HOST)},
            {UPDATE_TYPE_ADD, Rec(12, "Ann")},
            {UPDATE_TYPE_ADD, Rec(13, "Bob")},
            {UPDATE_TYPE_ADD, Rec(15, "Joanna")}});
    char text[64] = {};
    GetWindowTextA(m_Window.GetSearchBox(), text, 64);
    EXPECT_EQ(std::string(text), "Search attendees");
    EXPECT_EQ(Count(), 5);

    const struct
    {
        const char* m_pszTyped;
        std::vector<const char*> m_Shown;
    } cases[] = {
        {"ann", {"Me", "Helen", "Ann", "Joanna"}},
        {"BOB", {"Me", "Helen", "Bob"}},
        {"zz", {"Me", "Helen"}},
        {"", {"Me", "Helen", "Ann", "Bob", "Joanna"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszTyped);
        Type(c.m_pszTyped);
        EXPECT_EQ(Count(), static_cast<int>(c.m_Shown.size()));
        for (const char* name : c.m_Shown) {
            EXPECT_NE(RowOf(name), -1) << name;
        }
        EXPECT_EQ(Rows(), ModelOrder());
    }
    // Leaving the empty box puts the cue back, and the cue filters nothing.
    SetFocus(m_Parent.m_hWnd);
    Pump();
    GetWindowTextA(m_Window.GetSearchBox(), text, 64);
    EXPECT_EQ(std::string(text), "Search attendees");
    EXPECT_EQ(Count(), 5);
}

TEST_F(VLWindowTest, TheSelectedAttendeeStaysSelectedAcrossRefillsAndMovesUntilRemoved)
{
    Roster({{UPDATE_TYPE_ADD, Rec(11, "Helen", ROLE_HOST)},
            {UPDATE_TYPE_ADD, Rec(12, "Ann")},
            {UPDATE_TYPE_ADD, Rec(13, "Bob")}});
    Select(RowOf("Bob"));
    ASSERT_NE(m_Window.GetSelectedNode(), nullptr);
    m_Window.Refill(TRUE);
    EXPECT_EQ(Selected(), RowOf("Bob"));
    // Bob becomes presenter: the model moves his node, his row follows and stays selected.
    Roster({{UPDATE_TYPE_MODIFY, Rec(13, "Bob", ROLE_PRESENTOR)}});
    EXPECT_EQ(Rows(), ModelOrder());
    EXPECT_EQ(Selected(), RowOf("Bob"));
    Type("ann");
    EXPECT_EQ(Selected(), RowOf("Bob")); // a presenter stays visible
    Roster({{UPDATE_TYPE_REMOVE, Rec(13, "Bob")}});
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(m_Window.GetSelectedNode(), nullptr);
}

TEST_F(VLWindowTest, ControlsArePlacedForTheWindowSize)
{
    auto Where = [&](HWND aChild) {
        RECT r{};
        GetWindowRect(aChild, &r);
        MapWindowPoints(nullptr, m_Window.m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
               std::to_string(r.bottom - r.top);
    };
    const struct
    {
        int m_nWidth;
        int m_nHeight;
        const char* m_pszList;
        const char* m_pszBox;
    } sizes[] = {{232, 400, "0,41 232x315", "0,24 212x16"}, {300, 600, "0,41 300x515", "0,24 280x16"}};
    for (const auto& s : sizes) {
        m_Window.SetWindowPos(nullptr, 0, 0, s.m_nWidth, s.m_nHeight, SWP_NOZORDER);
        Pump();
        EXPECT_EQ(Where(List()), s.m_pszList);
        EXPECT_EQ(Where(m_Window.GetSearchBox()), s.m_pszBox);
        EXPECT_EQ(SendMessageW(List(), LVM_GETCOLUMNWIDTH, CVLWindow::COLUMN_NAME, 0), CVLWindow::kNameWidth);
    }
}

TEST_F(VLWindowTest, TheListLooksAsAUserSeesIt)
{
    Roster({{UPDATE_TYPE_ADD, Rec(11, "Helen Host", ROLE_HOST, KW_STATE_NEW_AUDIO)},
            {UPDATE_TYPE_ADD, Rec(12, "Pete Presenter", ROLE_PRESENTOR, KW_STATE_NEW_AUDIO | KW_STATE_NEW_AUDIO_MUTE)},
            {UPDATE_TYPE_ADD, Rec(13, "Bea Assistant", ROLE_ASSISTANT)},
            {UPDATE_TYPE_ADD, Rec(14, "Ann Attendee", ROLE_ATTENDEE, KW_STATE_HAND, KW_PRI_SPEAK)},
            {UPDATE_TYPE_ADD, Rec(15, "Carl in a sub-conference", ROLE_ATTENDEE, KW_STATE_NEW_SUB)},
            {UPDATE_TYPE_ADD,
             Rec(16, "Dora with a rather long name that does not fit", ROLE_ATTENDEE, KW_STATE_NEW_AUDIO)}});
    Select(RowOf("Ann Attendee"));
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Window.m_hWnd, "meetcore-attendees"));
}

} // namespace
