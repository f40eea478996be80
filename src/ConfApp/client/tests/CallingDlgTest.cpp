// The roll call's two dialogs over a recording conference, on the manual clock: who the host calls, what start,
// stop and answer send, the count-downs and how each window ends, and the export's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CallingAttendeeDlg.h"
#include "CallingHostDlg.h"
#include "ConfManage.h"
#include "KwPlatformFiles.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestWindowGolden.h"
#include "MeetCoreWindowKit.h"
#include "QuenRosterInfo.h"
#include "KwUserPickers.h"
#include "RecordingConference.h"

using namespace MeetCoreWindowKit;

namespace {

// The fixture makes this node our own user id and the tests add it to the roster, so the host has
// to leave it out of the call.
constexpr DWORD kSelf = 5;

// A zero byte follows each character, which gives UTF-16 little-endian for ASCII only: "Al"
// becomes 41 00 6C 00. No byte-order mark and no terminator are added.
std::string Utf16(const std::string& aAscii)
{
    std::string bytes;
    for (char ch : aAscii) {
        bytes.push_back(ch);
        bytes.push_back('\0');
    }
    return bytes;
}

// The zeroed buffer makes a control without text read as "". Text beyond 63 characters would be
// cut.
std::string Label(HWND aDialog, int aId)
{
    char text[64] = {};
    GetDlgItemTextA(aDialog, aId, text, sizeof(text));
    return text;
}

// Both dialogs work on one manager, whose conference records what would be sent. Members are built
// in declaration order, so the clock, the frame and the manager exist before the dialogs and
// outlive them.
class CallingDlgTest : public ::testing::Test
{
protected:
    CallingDlgTest() : m_Host(&m_Manage), m_Attendee(&m_Manage)
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        m_Manage.SetConference(&m_Conference);
        // Data for the whole meeting goes to this channel, which is how a test tells it from data
        // for a single node.
        m_Manage.m_AllUserChannelID = CQuenSID(kRecordedAllUsers);
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetUserId(CQuenSID(kSelf));
    }
    ~CallingDlgTest() override
    {
        // A test may end with either window still open. They are destroyed here, while the manager
        // and the frame they use are still alive.
        for (HWND window : {m_Host.m_hWnd, m_Attendee.m_hWnd}) {
            if (window != nullptr) {
                DestroyWindow(window);
            }
        }
        m_Manage.SetConference(nullptr);
    }

    // Names enter the roster as UTF-16 bytes, so expected names have to go through Utf16 as well.
    void AddUser(DWORD aNode, const char* aName, DWORD aRole)
    {
        CQuenRosterInfo info;
        info.SetUserId(CQuenSID(aNode));
        info.SetRole(aRole);
        info.SetImUserName(Utf16(aName));
        m_Manage.m_ConfVLManage.AddVisitorList(info, nullptr);
    }

    // The meeting: ourselves, another host, one of the audience and two attendees (a presenter among them).
    void Meeting()
    {
        AddUser(kSelf, "Me", 0);
        // Roles 0x1 and 0x2 keep a user out of the call, while 0 and 0x10000000 do not. That
        // leaves Bo (7) and Al (3).
        AddUser(9, "Chair", 0x1);
        AddUser(8, "Viewer", 0x2);
        AddUser(7, "Bo", 0x10000000);
        AddUser(3, "Al", 0);
    }

    void OpenHost()
    {
        // A fatal assertion in a helper returns from the helper only, so the test itself would
        // carry on.
        ASSERT_NE(m_Host.Create(m_Frame.m_hWnd), nullptr);
        Pump();
    }

    // SendMessage returns after the dialog has handled the command, so a test can check the
    // results on the next line. The command goes to the dialog directly and not through the
    // button.
    void Press(HWND aDialog, int aId) { SendMessageA(aDialog, WM_COMMAND, MAKEWPARAM(aId, BN_CLICKED), 0); }

    // The data sent so far, as (to, bytes).
    std::vector<std::pair<DWORD, std::string>> Sent() const
    {
        std::vector<std::pair<DWORD, std::string>> out;
        for (const auto& sent : m_Conference.m_Data) {
            out.emplace_back(sent.m_dwTo, sent.m_strBytes);
        }
        return out;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CRecordingConference m_Conference;
    CConfManage m_Manage;
    CCallingHostDlg m_Host;
    CCallingAttendeeDlg m_Attendee;
};

} // namespace

// Each round runs a whole roll call in the same window, so the second one also shows that a
// stopped dialog can start afresh.
TEST_F(CallingDlgTest, HostCallsOnlyOthersWhoAreNeitherHostNorAudience)
{
    Meeting();
    OpenHost();
    // The text is two ten-digit numbers: 1 for start, then the limit in seconds. Entry 0 of the
    // list gives 30 and entry 2 gives 60.
    const std::vector<std::pair<int, const char*>> kLimits = {{0, "00000000010000000030"}, {2, "00000000010000000060"}};
    for (const auto& [index, text] : kLimits) {
        SCOPED_TRACE(index);
        // The counts below are per round: one message after the start, two after the stop.
        m_Conference.m_Data.clear();
        // CB_SETCURSEL sends the dialog no selection notice, so the choice has to be read from the
        // list when start is pressed.
        SendDlgItemMessageA(m_Host.m_hWnd, CCallingHostDlg::kTimeListId, CB_SETCURSEL, index, 0);
        Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
        ASSERT_TRUE(m_Host.IsCalling());
        // The map is ordered by node, so Al (3) comes before Bo (7) although Bo joined the roster
        // first.
        EXPECT_EQ(m_Host.GetCalled(), (std::map<DWORD, CKwString>{{3, Utf16("Al")}, {7, Utf16("Bo")}}));
        EXPECT_EQ(Sent(), (std::vector<std::pair<DWORD, std::string>>{{kRecordedAllUsers, EncodedConfMsg(10, text)}}));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_Host.m_hWnd, CCallingHostDlg::kTimeListId)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_Host.m_hWnd, CCallingHostDlg::kExportId)));
        SendMessageA(m_Host.m_hWnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(m_Host.IsWindow()) << "a running roll call keeps its window";
        Advance(1000);
        m_Host.AddResponse(7);
        Advance(1000);
        // Answered over called: Bo has answered, out of Bo and Al.
        EXPECT_EQ(Label(m_Host.m_hWnd, CCallingHostDlg::kAnswersId), "1/2");
        // The remaining time is taken from the dialog, and both the label and the stop message are
        // then compared with it.
        const int left = m_Host.GetSecondsLeft();
        EXPECT_EQ(Label(m_Host.m_hWnd, CCallingHostDlg::kCountId), std::to_string(left));
        // The start button also stops: a press during a roll call ends it.
        Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
        EXPECT_FALSE(m_Host.IsCalling());
        char stop[32];
        // With 28 seconds left this gives 0000000000 followed by 0000000028. The 20 digits and the
        // terminator fit the 32 bytes.
        snprintf(stop, sizeof(stop), "%010d%010d", 0, left);
        ASSERT_EQ(m_Conference.m_Data.size(), 2u);
        EXPECT_EQ(Sent()[1].second, EncodedConfMsg(10, stop)) << "the stop carries the seconds left";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m_Host.m_hWnd, CCallingHostDlg::kExportId)));
        // A stop by hand empties the count, whereas a time-out leaves "0" there.
        EXPECT_EQ(Label(m_Host.m_hWnd, CCallingHostDlg::kCountId), "");
    }
    // With no roll call running, the same message that was refused above now closes the window.
    SendMessageA(m_Host.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(m_Host.IsWindow());
}

TEST_F(CallingDlgTest, HostWithNobodyToCallSendsNothingAndTimeOutSendsNoStop)
{
    AddUser(kSelf, "Me", 0);
    AddUser(8, "Viewer", 0x2);
    OpenHost();
    Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
    EXPECT_FALSE(m_Host.IsCalling());
    EXPECT_TRUE(m_Conference.m_Data.empty());

    // Al joins after the window was opened and is still called, so the roster is read at each
    // start.
    AddUser(3, "Al", 0);
    Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
    ASSERT_TRUE(m_Host.IsCalling());
    // No limit was chosen, and the default is 30 seconds: after 29 of them the count shows 1 and
    // the call still runs.
    Advance(29000, 100);
    EXPECT_TRUE(m_Host.IsCalling());
    EXPECT_EQ(Label(m_Host.m_hWnd, CCallingHostDlg::kCountId), "1");
    Advance(1000, 100);
    EXPECT_FALSE(m_Host.IsCalling());
    EXPECT_EQ(Label(m_Host.m_hWnd, CCallingHostDlg::kCountId), "0");
    // The one message is the start.
    EXPECT_EQ(m_Conference.m_Data.size(), 1u) << "each attendee's window ends on its own clock";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m_Host.m_hWnd, CCallingHostDlg::kTimeListId)));
}

TEST_F(CallingDlgTest, ExportWritesAnsweredBesideNotAnsweredAsUtf16)
{
    Meeting();
    AddUser(11, "Cy", 0);
    OpenHost();
    Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
    ASSERT_TRUE(m_Host.IsCalling());
    m_Host.AddResponse(7);
    m_Host.AddResponse(42); // not called: an empty name
    // The export follows the stop, so the answers have to outlive the roll call.
    Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
    const std::string dir = KwTestMakeTempDir("kwrollcall");
    // KwTestRemoveTree deletes this folder with all it holds, so the test goes no further unless
    // it is a scratch folder.
    ASSERT_TRUE(KwTestIsScratchFolder(dir));
    const std::string path = dir + "/calls.csv";
    ASSERT_TRUE(m_Host.ExportTo(path));
    // Binary mode keeps the CR and zero bytes exactly as written.
    std::ifstream file(path, std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    // The lengths are given because these literals hold zero bytes. Without them the string would
    // end at the first zero.
    const std::string tab("\t\0", 2);
    const std::string end("\r\0\n\0", 4);
    // Each column follows node order: Al (3) and Cy (11) did not answer. Row two has an empty
    // answered cell but keeps its tab, so Cy stays in the second column.
    EXPECT_EQ(read.str(), std::string("\xFF\xFE", 2) + Utf16("Answered\tNot answered\r\n") + Utf16("Bo") + tab +
                              Utf16("Al") + end + tab + Utf16("Cy") + end);
    // The export does not create a missing folder. It reports failure.
    EXPECT_FALSE(m_Host.ExportTo(dir + "/missing/calls.csv"));
    KwTestRemoveTree(dir);

    m_Manage.m_ConfCreateInfo.m_strConfName = Utf16("Q3: plan/\"go\"?");
    // The characters : / " and ? are dropped, not replaced, so "plan/" and "go" run together,
    // while the space stays. The UTF-16 name comes back as plain text.
    EXPECT_EQ(m_Host.DefaultFileName(), "Q3 plango-Roll call");
}

namespace {

// What an outside program prints for aArgs.
std::string ToolOutput(const std::vector<std::string>& aArgs)
{
    CKwTestProcess tool;
    // A tool that does not start yields an empty string, which then fails the caller's comparison.
    if (!tool.Start(aArgs, CKwTestProcess::PIPE_OUTPUT))
        return "";
    // Read before waiting: a tool that fills the pipe would block until someone reads, and so
    // never exit.
    std::string out = tool.ReadAll();
    tool.Wait(30000);
    return out;
}

} // namespace

TEST_F(CallingDlgTest, ExportAsksWhereAndWritesUtf16TextThatToolsRead)
{
    Meeting();
    AddUser(11, "Cy", 0);
    m_Manage.m_ConfCreateInfo.m_strConfName = Utf16("Weekly");
    OpenHost();
    Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
    m_Host.AddResponse(7);
    Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
    const std::string dir = KwTestMakeTempDir("kwrollcallsave");
    ASSERT_TRUE(KwTestIsScratchFolder(dir));
    const std::string file = dir + "/calls.csv";
    KwPlatformPickerClearScript();
    // The cancelled round has to come first, because the accepted one leaves the file behind.
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen);
        KwPlatformPickerClearRecords();
        KwPlatformPickerAnswer answer;
        answer.m_Kind = KW_PICKER_SAVE;
        answer.m_Ok = chosen;
        answer.m_Paths = {KwPlatformFromNativePath((dir + "/calls").c_str())}; // the default extension follows
        // The answer is queued before the press, since the picker is asked while the press is
        // being handled.
        KwPlatformPickerPushAnswer(answer);
        Press(m_Host.m_hWnd, CCallingHostDlg::kExportId);
        const std::vector<KwPlatformPickerRecord> pickers = KwPlatformPickerRecords();
        ASSERT_EQ(pickers.size(), 1u);
        EXPECT_EQ(pickers[0].m_Kind, static_cast<UINT>(KW_PICKER_SAVE));
        EXPECT_EQ(pickers[0].m_Filter, "Text Files (*.csv)|*.csv");
        EXPECT_EQ(pickers[0].m_InitialFile, "Weekly-Roll call");
        // The mask picks out the two flags that matter here, so further flags do not fail the
        // test.
        EXPECT_EQ(pickers[0].m_Flags & (OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST),
                  static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST));
        EXPECT_EQ(std::filesystem::exists(file), chosen) << "a cancelled save writes nothing";
    }
    // Read back as a person's tools see it: UTF-16 with its mark, tab columns and CR LF rows.
    if (KwTestUseTool("file")) {
        EXPECT_NE(ToolOutput({"file", "-b", file}).find("UTF-16, little-endian text"), std::string::npos);
    }
    // With the byte order named, iconv treats the mark as an ordinary character, so it comes out
    // as EF BB BF in UTF-8.
    if (KwTestUseTool("iconv")) {
        EXPECT_EQ(ToolOutput({"iconv", "-f", "UTF-16LE", "-t", "UTF-8", file}),
                  "\xEF\xBB\xBF"
                  "Answered\tNot answered\r\nBo\tAl\r\n\tCy\r\n");
    }
    if (KwTestUseTool("xxd")) {
        // Six bytes are the mark FF FE, then "A" and "n" with their zero bytes.
        EXPECT_EQ(ToolOutput({"xxd", "-p", "-l", "6", file}), "fffe41006e00\n");
    }
    KwTestRemoveTree(dir);
}

TEST_F(CallingDlgTest, AttendeeAnswersClosesOrTimesOut)
{
    // This differs from the all-users channel, so the check below proves that the answer goes to
    // the caller alone.
    const CQuenSID caller(0x77);
    enum Ending
    {
        ANSWER,
        CLOSE,
        TIME_OUT
    };
    const struct
    {
        Ending m_eEnding;
        size_t m_nSent;
    } kCases[] = {{ANSWER, 1}, {CLOSE, 0}, {TIME_OUT, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_eEnding);
        m_Conference.m_Data.clear();
        // The limit and the caller are set before Create, because the new window shows the limit
        // at once. One dialog object serves all three windows in turn.
        m_Attendee.SetCallingParam(3, caller);
        ASSERT_NE(m_Attendee.Create(m_Frame.m_hWnd), nullptr);
        Pump();
        EXPECT_EQ(Label(m_Attendee.m_hWnd, CCallingAttendeeDlg::kCountId), "3");
        Advance(1000, 100);
        EXPECT_EQ(Label(m_Attendee.m_hWnd, CCallingAttendeeDlg::kCountId), "2");
        switch (c.m_eEnding) {
        case ANSWER:
            Press(m_Attendee.m_hWnd, CCallingAttendeeDlg::kAnswerId);
            break;
        case CLOSE:
            SendMessageA(m_Attendee.m_hWnd, WM_CLOSE, 0, 0);
            break;
        case TIME_OUT:
            // The count goes from 2 to 1 here and the window stays. The next second brings it to 0
            // and closes it.
            Advance(1000, 100);
            EXPECT_TRUE(m_Attendee.IsWindow()) << "one second left";
            Advance(1000, 100);
            break;
        }
        EXPECT_FALSE(m_Attendee.IsWindow());
        // Closing and timing out both end in silence, so the host cannot tell them apart by a
        // message.
        ASSERT_EQ(m_Conference.m_Data.size(), c.m_nSent);
        if (c.m_nSent == 1) {
            EXPECT_EQ(Sent()[0], std::make_pair(DWORD{0x77}, EncodedConfMsg(11, "")));
        }
    }
}

TEST_F(CallingDlgTest, DialogsLookAsDuringARollCall)
{
    Meeting();
    OpenHost();
    Press(m_Host.m_hWnd, CCallingHostDlg::kStartId);
    m_Host.AddResponse(3);
    Advance(1000, 100);
    // The attendee's window opens one second into the roll call, so the pictures show different
    // counts: 28 at the host and 29 here.
    m_Attendee.SetCallingParam(30, CQuenSID(9));
    ASSERT_NE(m_Attendee.Create(m_Frame.m_hWnd), nullptr);
    Advance(1000, 100);
    const std::pair<HWND, const char*> kLooks[] = {{m_Host.m_hWnd, "meetcore-rollcall-host"},
                                                   {m_Attendee.m_hWnd, "meetcore-rollcall-attendee"}};
    for (const auto& [window, golden] : kLooks) {
        SCOPED_TRACE(golden);
        ShowWindow(window, SW_SHOW);
        // RDW_UPDATENOW paints the window and its controls before the call returns, so the
        // comparison does not meet a half-drawn window.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(KwTestWindowMatchesGolden(window, golden));
    }
}
