// The file transfer window: the tab of the role, notices turned into rows, names proposed for saving, notices left
// queued when the window goes, and a whole transfer driven through its buttons, dialog and pickers, with golden
// pictures of both panels.
#include <gtest/gtest.h>

#include <filesystem>

#include "CFTMainWnd.h"
#include "FTTestKit.h"
#include "KwControlsTestKit.h"
#include "KwTestClockHeld.h"
#include "KwTestWindowGolden.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"

namespace {

// Like CFTTestParticipant, but the component is the one inside a real main window. The members go
// in reverse order, so the window and its component are gone before the host that the component
// was given.
struct CFTWindowParticipant
{
    // The default privilege is 0x01000000 and 0x00800000 together. Taken singly in the rights test
    // below, the first turns on sharing and the second browsing, so a participant has both unless
    // told otherwise.
    CFTWindowParticipant(CKwTestSessionBus& aBus, HWND aParent, DWORD aUser, DWORD aRole,
                         DWORD aPrivilege = 0x01800000u)
        : m_member(aBus.Join(aUser)), m_user(aUser)
    {
        m_window.Create(aParent);
        CFTComponent& ft = *m_window.Holder().Component();
        // The window's own pumps are stopped, so blocks move only when a test calls Tick and the
        // number of steps does not depend on real time.
        ft.StopPumps();
        CQuenRosterInfo own(CQuenSID(aUser), CCmUserID(), FTTestUtf16(u"user"), aRole, aPrivilege, CKwString());
        // The user's role and privilege are given before Initialize and Attach, the same order as
        // CFTTestParticipant::Join. The enrolment is answered only when the bus is pumped.
        ft.SetUserInfo(&own);
        ft.Initialize(&m_host, KW_COMPONENT_TYPE_FT);
        ft.Attach(&m_member);
    }
    // A test may have destroyed the window itself; the handle is then null and must not be
    // destroyed a second time.
    ~CFTWindowParticipant()
    {
        if (m_window.m_hWnd != nullptr)
            m_window.DestroyWindow();
    }
    void Tick()
    {
        CFTComponent& ft = *m_window.Holder().Component();
        ft.OnTimer(&ft.SendPump());
        ft.OnTimer(&ft.RetrievePump());
    }
    CKwTestSessionBus::CMember& m_member;
    DWORD m_user;
    CFTTestHost m_host;
    CFTMainWnd m_window;
};

} // namespace

TEST(FTWindowTest, TheTabInFrontFollowsTheRole)
{
    KwControlsTestKit::CKwParent parent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant one(bus, parent.Window(), 0x01000100, ROLE_ATTENDEE);
    IComponentBase* base = one.m_window.Holder().GetComponentBase();
    ASSERT_NE(nullptr, base);
    struct Case
    {
        DWORD m_role;
        int m_tab;
        bool m_visible;
    };
    // Tab 0 is Browse Share and tab 1 is My Share. Role 0 hides the window, so its tab number is
    // not checked. The attendee role comes again after it to show that a role also works once the
    // window was hidden.
    const Case cases[] = {
        {ROLE_HOST, 1, true}, {ROLE_ATTENDEE, 0, true}, {ROLE_PRESENTOR, 1, true}, {ROLE_ASSISTANT, 1, true},
        {0, 1, false},        {ROLE_ATTENDEE, 0, true}};
    for (const Case& c : cases) {
        // Shown before each role, so a hidden window afterwards is the work of SetUserRole and not
        // left over from the case before.
        one.m_window.ShowWindow(SW_SHOW);
        base->SetUserRole(0x01000100, 0, c.m_role);
        EXPECT_EQ(c.m_visible, ::IsWindowVisible(one.m_window.m_hWnd) != FALSE) << std::hex << c.m_role;
        if (c.m_visible)
            EXPECT_EQ(c.m_tab, one.m_window.CurrentTab()) << std::hex << c.m_role;
    }
    // A host whose privilege changes is brought back to My Share.
    base->SetUserRole(0x01000100, 0, ROLE_HOST);
    // Moves away from tab 1 first; otherwise the check after the privilege change would pass
    // without anything having happened.
    one.m_window.SelectTab(0);
    base->SetUserPrivilege(0x01000100, 0, 0x01000000);
    EXPECT_EQ(1, one.m_window.CurrentTab());
    // Closing hides; the component goes on.
    ::SendMessageW(one.m_window.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(one.m_window.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(one.m_window.m_hWnd));
}

TEST(FTWindowTest, ProposedSaveNamesNeverLeaveTheChosenFolder)
{
    // The last part after either kind of slash is kept, then colons and control characters are
    // dropped: a\b/c:d gives c:d and then cd. An empty result, one dot or two dots become
    // "download". The escape \x01 ends before the n of name because n is not a hex digit.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\Users\\a\\report.pdf", u"report.pdf"},
        {u"/home/a/notes.txt", u"notes.txt"},
        {u"C:\\x\\..", u"download"},
        {u"C:\\x\\.", u"download"},
        {u"", u"download"},
        {u"C:evil\x01name.bin", u"Cevilname.bin"},
        {u"a\\b/c:d", u"cd"},
        {u"plain", u"plain"},
    };
    for (const auto& [remote, proposed] : cases)
        EXPECT_EQ(proposed, CFTMainWnd::ProposedName(remote));
}

TEST(FTWindowTest, NoticesLeftQueuedAreFreedWhenTheWindowGoes)
{
    KwControlsTestKit::CKwParent parent(600, 400);
    CKwTestSessionBus bus;
    CFTTestFiles files;
    ASSERT_TRUE(files.Ok());
    files.Make("queued.bin", 10);
    // Held by pointer so that the participant can be destroyed at a chosen point, after its window
    // has gone and the queue has been run.
    auto one = std::make_unique<CFTWindowParticipant>(bus, parent.Window(), 0x01000100, ROLE_ATTENDEE);
    bus.Pump();
    // The share notice is posted, and the window goes before its queue is run: the sanitizer build's leak check
    // finds the record if the window did not free it.
    ASSERT_EQ(0, one->m_window.Holder().ShareFile(files.Windows("queued.bin"), u""));
    one->m_window.DestroyWindow();
    // Runs the queue with the window already gone, so a notice still in it would have no one to
    // take it.
    KwControlsTestKit::Pump();
    one.reset();
}

TEST(FTWindowTest, ATransferThroughTheButtonsAndPickers)
{
    // The clock stands still unless the loop below advances it, so timings do not depend on the
    // speed of the machine.
    CKwTestClockHeld clock;
    KwControlsTestKit::CKwParent sharerParent(600, 400);
    KwControlsTestKit::CKwParent receiverParent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant sharer(bus, sharerParent.Window(), 0x01000100, ROLE_PRESENTOR);
    CFTWindowParticipant receiver(bus, receiverParent.Window(), 0x01000200, ROLE_ATTENDEE);
    bus.Pump();
    CFTTestFiles files;
    ASSERT_TRUE(files.Ok());
    // Three full blocks and one of 77 bytes, so the last block is a short one. The text is
    // repeated, which lets the blocks be packed on their way.
    const std::string bytes = files.Make("minutes.txt", 3 * kFTBlockSize + 77, false);

    // New share: the dialog takes the path and a description.
    KwPlatformDialogSteps steps;
    // Control 8314 takes the path and 8316 the description. The steps are queued before the click
    // because the dialog is modal: SendMessageW returns only when it has closed.
    steps.m_Typed[8314] = files.Windows("minutes.txt");
    steps.m_Typed[8316] = u"Minutes of Monday";
    steps.m_Button = IDOK;
    KwPlatformDialogPushSteps(steps);
    ::SendMessageW(sharer.m_window.MyShare().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FT_SHARE, BN_CLICKED), 0);
    // Two pumps in this order: the bus carries the offer to the receiver, then the window queues
    // turn the posted notices into rows. The other way round the receiver's row would not be there
    // yet.
    bus.Pump();
    KwControlsTestKit::Pump();
    ASSERT_EQ(1, sharer.m_window.MyShare().RowCount());
    EXPECT_EQ(u"Minutes of Monday", sharer.m_window.MyShare().Cell(0, 3));
    CFTBrowsePanel& browse = receiver.m_window.Browse();
    ASSERT_EQ(1, browse.RowCount());
    EXPECT_EQ(u"minutes.txt", browse.Cell(0, 0));
    EXPECT_EQ(kFTRowReady, browse.Item(0)->m_state);

    // Saved beside the scratch folder's files by a name of its own, so that the picture shows the same path on every
    // machine.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory is shared by the whole process, so the old one is kept in before. The
    // relative copy.txt chosen in the picker is resolved against the scratch folder.
    std::filesystem::current_path(files.m_folder);
    KwPlatformPickerAnswer save;
    save.m_Kind = KW_PICKER_SAVE;
    save.m_Paths = {"copy.txt"};
    // The answer has to be waiting before Accept is clicked, as the picker opens and closes inside
    // that message.
    KwPlatformPickerPushAnswer(save);
    // Accept works on the selected row, so the row is selected before the button message is sent.
    browse.Select(0);
    ::SendMessageW(browse.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FT_ACCEPT, BN_CLICKED), 0);
    const auto records = KwPlatformPickerRecords();
    ASSERT_FALSE(records.empty());
    // The picker is offered the bare file name, though the sharer gave a whole path.
    EXPECT_EQ("minutes.txt", records.back().m_InitialFile);
    // The row is receiving as soon as the click returns, before a single block has moved, and the
    // two buttons have changed places.
    EXPECT_EQ(kFTRowReceiving, browse.Item(0)->m_state);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(browse.m_hWnd, IDC_FT_ACCEPT)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(browse.m_hWnd, IDC_FT_CANCEL_DOWNLOAD)));
    // Each round moves the clock by one pump period, lets both sides send and retrieve, delivers
    // the units and then runs the window queues that update the row. The limit of 100 rounds makes
    // a stuck transfer fail in the check below instead of hanging.
    for (int i = 0; i < 100 && browse.Cell(0, 3) != u"100%"; ++i) {
        KwPlatformClockAdvance(kFTPumpMs);
        sharer.Tick();
        receiver.Tick();
        bus.Pump();
        KwControlsTestKit::Pump();
    }
    EXPECT_EQ(u"100%", browse.Cell(0, 3));
    EXPECT_EQ(kFTRowReady, browse.Item(0)->m_state);
    EXPECT_EQ(bytes, KwTestReadFile(files.Native("copy.txt")));
    EXPECT_EQ(u"copy.txt", browse.Cell(0, 4));
    std::filesystem::current_path(before);
    EXPECT_TRUE(KwTestWindowMatchesGolden(receiver.m_window.m_hWnd, "ft-browse-done"));
    EXPECT_TRUE(KwTestWindowMatchesGolden(sharer.m_window.m_hWnd, "ft-myshare-done"));
}

TEST(FTWindowTest, SizeFreeSpaceFontAndMessageTexts)
{
    // The unit is chosen by the exact size and the number is rounded after that. 1048575 is still
    // under 1 MB, so it stays in KB, and 1023.999 rounds to 1024.0. 1572864 / 1048576 is 1.5.
    const std::pair<uint64_t, std::u16string> sizes[] = {{0, u"0 B"},          {1023, u"1023 B"},
                                                         {1024, u"1.0 KB"},    {1048575, u"1024.0 KB"},
                                                         {1048576, u"1.0 MB"}, {1572864, u"1.5 MB"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(text, FTSizeText(size)) << size;
    // Free space is cut down, not rounded: 5000 / 1024 is 4.88 and shows as 4 KB, and one byte
    // under 1 MB shows as 1023 KB. MB is the largest unit, so 3 GB reads 3072 MB.
    const std::pair<uint64_t, std::u16string> free[] = {
        {1023, u"1023 B"}, {5000, u"4 KB"}, {3ull << 30, u"3072 MB"}, {(1ull << 20) - 1, u"1023 KB"}};
    for (const auto& [bytes, text] : free)
        EXPECT_EQ(text, FTFreeSpaceText(bytes)) << bytes;
    // Heights are negative, which in a Windows font description asks for the character height and
    // not the cell height. Zero points stay zero, which leaves the height to the system.
    const std::pair<int, int> heights[] = {{9, -10}, {10, -12}, {12, -14}, {0, 0}};
    for (const auto& [points, height] : heights)
        EXPECT_EQ(height, FTFontHeight(points)) << points;
    // The low ten bits of a language id are the primary language. 1028 is 0x404 and 2052 is 0x804,
    // both primary language 4, yet their charsets are 136 and 134, so the primary language alone
    // does not decide. 1042 and 2066 share a charset, and the last two ids get the default, 1.
    const std::pair<LANGID, BYTE> charsets[] = {{1041, 128}, {1028, 136}, {2052, 134}, {3076, 134}, {4100, 134},
                                                {5124, 134}, {1042, 130}, {2066, 130}, {1033, 1},   {1031, 1}};
    for (const auto& [language, charset] : charsets)
        EXPECT_EQ(charset, FTCharsetOf(language)) << language;
    // Each message takes exactly the texts it is given: a conversion more would read what was never passed.
    const std::pair<UINT, int> formats[] = {{8002, 0}, {8003, 1}, {8004, 0}, {8005, 0}, {8007, 0}, {8008, 0},
                                            {8009, 0}, {8010, 0}, {8011, 0}, {8012, 0}, {8013, 0}, {8014, 0},
                                            {8015, 0}, {8016, 1}, {8017, 1}, {8018, 1}, {8019, 2}, {8020, 3}};
    for (const auto& [id, count] : formats) {
        const std::u16string text = FTString(id);
        EXPECT_FALSE(text.empty()) << id;
        EXPECT_EQ(count, FTCountTextConversions(text)) << id;
    }
    // %% comes out as one percent sign and takes no text, so the second %s still gets b.
    EXPECT_EQ(u"a 50% b", FTFormat(u"%s 50%% %s", {u"a", u"b"}));
    EXPECT_EQ(u"a %d  ", FTFormat(u"%s %d %s %s", {u"a"})) << "conversions without texts read nothing";
    // -1 marks a format with a conversion other than %s, which a count of texts could not
    // describe.
    EXPECT_EQ(-1, FTCountTextConversions(u"%d files"));
}

// Browse Share rows through their states: an offer with an engine entry is ready, progress texts change at most
// every 2000 ms, a finished download can be taken again, a withdrawal removes a ready row and marks a receiving
// one stopped for good.
TEST(FTWindowTest, BrowseRowsFollowTheirStatesAndThrottleProgress)
{
    CKwTestClockHeld clock;
    KwPlatformClockAdvance(10000);
    KwControlsTestKit::CKwParent sharerParent(600, 400);
    KwControlsTestKit::CKwParent receiverParent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant sharer(bus, sharerParent.Window(), 0x01000100, ROLE_PRESENTOR);
    CFTWindowParticipant receiver(bus, receiverParent.Window(), 0x01000200, ROLE_ATTENDEE);
    bus.Pump();
    CFTTestFiles files;
    ASSERT_TRUE(files.Ok());
    // 1572864 bytes are exactly 1.5 MB, the figure expected in both panels. The second file has no
    // extension, for the check of the type column.
    files.Make("plan.doc", 1572864);
    files.Make("notes", 2000);
    ASSERT_EQ(0, sharer.m_window.Holder().ShareFile(files.Windows("plan.doc"), u"the plan"));
    ASSERT_EQ(0, sharer.m_window.Holder().ShareFile(files.Windows("notes"), u""));
    bus.Pump();
    KwControlsTestKit::Pump();
    CFTBrowsePanel& browse = receiver.m_window.Browse();
    ASSERT_EQ(2, browse.RowCount());
    EXPECT_EQ(u"plan.doc", browse.Cell(0, 0));
    EXPECT_EQ(u"1.5 MB", browse.Cell(0, 1));
    EXPECT_EQ(u"the plan", browse.Cell(0, 5));
    EXPECT_EQ(FTTypeText(u"x"), browse.Cell(1, 2)) << "a name without a full stop gets the generic type";
    // FileStatus finds its row by this handle, so both are read while the rows are known to be in
    // the order of sharing.
    const DWORD plan = browse.Item(0)->m_fileHandle;
    const DWORD notes = browse.Item(1)->m_fileHandle;
    ASSERT_NE(0u, plan);
    for (int row : {0, 1})
        EXPECT_EQ(kFTRowReady, browse.Item(row)->m_state);

    // Upload progress shows in the sharer's Size column, throttled the same way.
    CFTMySharePanel& mine = sharer.m_window.MyShare();
    ASSERT_EQ(2, mine.RowCount());
    // The handle is read from the sharer's own row; the receiver's row for the same file has its
    // handle in plan.
    const DWORD up = mine.Item(0)->m_fileHandle;
    mine.FileStatus(up, kFTRunning, 40);
    EXPECT_EQ(u"1.5 MB(40%)", mine.Cell(0, 1));

    struct CStep
    {
        ULONGLONG m_after;
        DWORD m_status;
        DWORD m_percent;
        std::u16string m_text;
        DWORD m_state;
    };
    // The 2000 ms count from the last text shown, not from the last status. 5% appears at 0, 20%
    // at 1500 is held back, and 30% at 2500 appears though only 1000 ms passed since the status
    // before. Finishing shows 100% at once, after 10 ms, and makes the row ready. The failure
    // after it finds no running download and changes nothing.
    const CStep steps[] = {
        {0, kFTRunning, 5, u"5%", kFTRowReceiving},      {1500, kFTRunning, 20, u"5%", kFTRowReceiving},
        {1000, kFTRunning, 30, u"30%", kFTRowReceiving}, {2500, kFTRunning, 60, u"60%", kFTRowReceiving},
        {10, kFTFinished, 100, u"100%", kFTRowReady},    {10, kFTFailed, 0, u"100%", kFTRowReady},
    };
    for (const CStep& step : steps) {
        // m_after is the time since the step before, not since the start.
        KwPlatformClockAdvance(step.m_after);
        browse.FileStatus(plan, step.m_status, step.m_percent);
        EXPECT_EQ(step.m_text, browse.Cell(0, 3)) << step.m_after << " " << step.m_status;
        EXPECT_EQ(step.m_state, browse.Item(0)->m_state);
    }
    // Receiving, then withdrawn: stopped, kept, and nothing moves it any more.
    browse.FileStatus(plan, kFTRunning, 70);
    browse.FileStatus(plan, kFTWithdrawn, 0);
    ASSERT_EQ(2, browse.RowCount());
    EXPECT_EQ(kFTRowStopped, browse.Item(0)->m_state);
    EXPECT_EQ(FTString(8015), browse.Cell(0, 4));
    // Even a finish that arrives late leaves the row stopped.
    browse.FileStatus(plan, kFTFinished, 100);
    EXPECT_EQ(kFTRowStopped, browse.Item(0)->m_state);
    // Ready, then withdrawn: the row goes.
    browse.FileStatus(notes, kFTWithdrawn, 0);
    EXPECT_EQ(1, browse.RowCount());
    // A status for a handle no row knows changes nothing.
    browse.FileStatus(0x7777, kFTRunning, 1);
    EXPECT_EQ(1, browse.RowCount());
    KwControlsTestKit::Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(receiver.m_window.m_hWnd, "ft-browse-stopped"));
}

TEST(FTWindowTest, WithoutTheRightTheButtonsStayOffAndTheListIsGrey)
{
    KwControlsTestKit::CKwParent parent(600, 400);
    CKwTestSessionBus bus;
    struct CCase
    {
        DWORD m_role;
        DWORD m_privilege;
        bool m_browse;
        // Each right comes from its own bit: 0x00800000 for browsing and 0x01000000 for sharing. A
        // host has both with no bit set, so the role is looked at as well as the privilege.
        bool m_share;
    } cases[] = {{ROLE_ATTENDEE, 0, false, false},
                 {ROLE_ATTENDEE, 0x00800000u, true, false},
                 {ROLE_ATTENDEE, 0x01000000u, false, true},
                 {ROLE_HOST, 0, true, true}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_privilege);
        // Built anew in each round and destroyed at its end, so the same user number can join the
        // bus again for the next case.
        CFTWindowParticipant one(bus, parent.Window(), 0x01000100, c.m_role, c.m_privilege);
        CFTBrowsePanel& browse = one.m_window.Browse();
        CFTMySharePanel& mine = one.m_window.MyShare();
        EXPECT_EQ(c.m_browse ? ::GetSysColor(COLOR_BTNTEXT) : COLORREF(0xC0C0C0), browse.ListTextColor());
        EXPECT_EQ(c.m_share ? ::GetSysColor(COLOR_BTNTEXT) : COLORREF(0xC0C0C0), mine.ListTextColor());
        // Off in all four cases, even with the right, because there is no row to accept or cancel.
        // Stop Share stays off for the same reason, while New Share needs only the right.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(browse.m_hWnd, IDC_FT_ACCEPT)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(browse.m_hWnd, IDC_FT_CANCEL_DOWNLOAD)));
        EXPECT_EQ(c.m_share, ::IsWindowEnabled(::GetDlgItem(mine.m_hWnd, IDC_FT_SHARE)) != FALSE);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(mine.m_hWnd, IDC_FT_STOP_SHARE)));
    }
}

// What stands between an offer and its download: the save target's extension, an existing file, a leftover
// temporary file and the free space; and between a file and its offer: a second share and the size limit.
TEST(FTWindowTest, AcceptAndShareChecks)
{
    KwControlsTestKit::CKwParent sharerParent(600, 400);
    KwControlsTestKit::CKwParent receiverParent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant sharer(bus, sharerParent.Window(), 0x01000100, ROLE_PRESENTOR);
    CFTWindowParticipant receiver(bus, receiverParent.Window(), 0x01000200, ROLE_ATTENDEE);
    bus.Pump();
    CFTTestFiles files;
    ASSERT_TRUE(files.Ok());
    files.Make("report.doc", 3000);
    CFTComponentHolder& share = sharer.m_window.Holder();
    ASSERT_EQ(0, share.ShareFile(files.Windows("report.doc"), u""));
    bus.Pump();
    KwControlsTestKit::Pump();
    CFTComponentHolder& take = receiver.m_window.Holder();
    const CQuenSID from(0x01000100);
    // An offer is named by its sharer and the full path on the sharer's side, so this path, and
    // not the bare file name, goes to AcceptInto.
    const std::u16string offered = files.Windows("report.doc");
    KwPlatformMessageBoxClearRecords();

    struct CCase
    {
        const char* m_name;
        std::string m_chosen; // in the scratch folder
        std::vector<std::string> m_present; // files there first
        std::vector<int> m_answers; // message boxes, in turn
        int m_result;
        std::string m_taken;
        std::vector<UINT> m_asked; // the texts shown
    } cases[] = {
        {"another extension is added", "mine.txt", {}, {}, 0, "mine.txt.doc", {}},
        {"the same in other letters stays", "MINE.DOC", {}, {}, 0, "MINE.DOC", {}},
        {"an existing file, not replaced", "old.doc", {"old.doc"}, {IDNO}, kFTAgain, "old.doc", {8018}},
        {"an existing file, replaced", "old2.doc", {"old2.doc"}, {IDYES}, 0, "old2.doc", {8018}},
        {"a leftover temporary file",
         "half.doc",
         {"half.doc", "half.doc.ft"},
         {IDYES},
         kFTAgain,
         "half.doc",
         {8018, 8017}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        for (const std::string& name : c.m_present)
            files.Make(name, 10);
        for (int answer : c.m_answers)
            KwPlatformMessageBoxPushAnswer(answer);
        // Empties the list of boxes shown, so each case counts only its own. The answers were
        // queued just before and have to survive this.
        KwPlatformMessageBoxClearRecords();
        // Passed by reference: AcceptInto writes the final path back, with the extension added
        // where one was missing.
        std::u16string target = files.Windows(c.m_chosen);
        EXPECT_EQ(c.m_result, take.AcceptInto(from, offered, target));
        EXPECT_EQ(files.Windows(c.m_taken), target);
        const auto shown = KwPlatformMessageBoxRecords();
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(c.m_asked.size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            const std::u16string expected = FTFormat(FTString(c.m_asked[i]), {files.Windows(c.m_taken)});
            EXPECT_EQ(KwUtf16ToUtf8(expected.data(), expected.size()), shown[i].m_text);
            EXPECT_EQ("Browse Share", shown[i].m_caption);
        }
        // A result of 0 means the download has started. It is cancelled so that the next case can
        // accept the same offer again.
        if (c.m_result == 0)
            take.CancelDownload(receiver.m_window.Browse().Item(0)->m_fileHandle);
    }

    // Exactly as many free bytes as the file holds: the question comes, and No refuses.
    KwPlatformSetDiskFreeSpace("C:", 3000);
    KwPlatformMessageBoxClearRecords();
    KwPlatformMessageBoxPushAnswer(IDNO);
    std::u16string target = files.Windows("room.doc");
    // The file is 3000 bytes and 3000 are free, which is not enough: there has to be more room
    // than the file takes. In the message 3000 / 1024 is cut down to 2 KB.
    EXPECT_EQ(kFTAgain, take.AcceptInto(from, offered, target));
    auto shown = KwPlatformMessageBoxRecords();
    ASSERT_EQ(1u, shown.size());
    const std::u16string space = FTFormat(FTString(8019), {u"C:", u"2 KB"});
    EXPECT_EQ(KwUtf16ToUtf8(space.data(), space.size()), shown[0].m_text);
    KwPlatformSetDiskFreeSpace("C:", 3001);
    KwPlatformMessageBoxClearRecords();
    // With one byte more, 3001, the download starts and no box is shown.
    EXPECT_EQ(0, take.AcceptInto(from, offered, target));
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
    KwPlatformSetDiskFreeSpace("C:", -1);

    // Sharing the same path again, in other letters: refused with its text.
    KwPlatformMessageBoxClearRecords();
    // The whole path is raised, drive and folders included, and only the letters a to z, so it
    // names the same file under Windows rules but differs as a string.
    std::u16string upper = offered;
    for (char16_t& c : upper)
        c = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
    EXPECT_EQ(kFTAgain, share.ShareFile(upper, u""));
    shown = KwPlatformMessageBoxRecords();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("My Share", shown[0].m_caption);
    // Over the limit: 12.5 MB against 10 MB.
    files.Make("big.bin", 13107200);
    // The first number counts megabytes: 10 shows as 10.0 MB in the message. 13107200 / 1048576 is
    // 12.5, so the file is over it.
    share.Component()->SetMaxUploadSize(10, 0);
    KwPlatformMessageBoxClearRecords();
    EXPECT_EQ(kFTTooLarge, share.ShareFile(files.Windows("big.bin"), u""));
    shown = KwPlatformMessageBoxRecords();
    ASSERT_EQ(1u, shown.size());
    const std::u16string large = FTFormat(FTString(8020), {files.Windows("big.bin"), u"12.5 MB", u"10.0 MB"});
    EXPECT_EQ(KwUtf16ToUtf8(large.data(), large.size()), shown[0].m_text);
    // Zero takes the limit off, and the very file that was just refused is shared.
    share.Component()->SetMaxUploadSize(0, 0);
    EXPECT_EQ(0, share.ShareFile(files.Windows("big.bin"), u""));
    // Cancelled dialogs change nothing.
    KwPlatformDialogSteps cancel;
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    std::u16string path;
    std::u16string description;
    // A cancelled dialog gives kFTNoSession as well, so this result does not tell a cancel from a
    // missing session.
    EXPECT_EQ(kFTNoSession, share.ShareNewFile(path, description));
    EXPECT_TRUE(path.empty());
    KwPlatformPickerAnswer none;
    none.m_Kind = KW_PICKER_SAVE;
    none.m_Ok = false;
    KwPlatformPickerPushAnswer(none);
    std::u16string saved;
    EXPECT_EQ(kFTNoSession, take.AcceptOffer(from, offered, saved));
}

// The tab strip: keys move the current tab within bounds, the current tab is drawn last and 2 pixels wider on each
// side, a click right of the last tab changes nothing.
TEST(FTWindowTest, TabStripKeysClicksAndDrawOrder)
{
    KwControlsTestKit::CKwParent parent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant one(bus, parent.Window(), 0x01000100, ROLE_ATTENDEE);
    CFTTabCtrl& tabs = one.m_window.Tabs();
    ASSERT_EQ(2, tabs.ItemCount());
    struct CKey
    {
        UINT m_key;
        int m_tab;
    } keys[] = {{VK_END, 1}, {VK_RIGHT, 1}, {VK_HOME, 0}, {VK_LEFT, 0}, {VK_RIGHT, 1}, {VK_LEFT, 0}};
    for (const CKey& k : keys) {
        ::SendMessageW(tabs.m_hWnd, WM_KEYDOWN, k.m_key, 0);
        EXPECT_EQ(k.m_tab, tabs.GetCurSel()) << k.m_key;
        EXPECT_EQ(k.m_tab, one.m_window.Pages().ActivePage());
        // Drawn last means drawn on top, which the current tab needs because it reaches over its
        // neighbour.
        EXPECT_EQ(k.m_tab, tabs.DrawOrder().back());
    }
    const RECT current = tabs.ItemRect(0);
    const RECT other = tabs.ItemRect(1);
    // Both rectangles are read while tab 0 is current, so its right edge lies 2 pixels inside the
    // neighbour.
    EXPECT_EQ(current.right, other.left + 2) << "the current tab overlaps its neighbour";
    const RECT beyond = tabs.ItemRect(1);
    ::SendMessageW(tabs.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(beyond.right + 20, 10));
    EXPECT_EQ(0, tabs.GetCurSel());
    ::SendMessageW(tabs.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(other.left + 5, 10));
    // The click was 5 pixels into the second tab, past the 2 pixels that the current tab covers,
    // so it belongs to the second tab.
    EXPECT_EQ(1, tabs.GetCurSel());
    EXPECT_EQ(1, one.m_window.Pages().ActivePage());
}

// The New Share dialog: a path that cannot be read is said (8003) and the dialog stays; a readable one with its
// description is shared. The picture shows the dialog as filled in.
TEST(FTWindowTest, TheNewShareDialogRefusesAnUnreadablePathAndSharesAReadableOne)
{
    KwControlsTestKit::CKwParent parent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant one(bus, parent.Window(), 0x01000100, ROLE_PRESENTOR);
    bus.Pump();
    CFTTestFiles files;
    ASSERT_TRUE(files.Ok());
    files.Make("agenda.txt", 5000, false);
    KwPlatformMessageBoxClearRecords();
    // Answers the box about the unreadable path. It is queued first because the whole exchange
    // runs inside the one ShareNewFile call further down.
    KwPlatformMessageBoxPushAnswer(IDOK);
    KwPlatformDialogSteps missing;
    missing.m_Typed[8314] = u"C:\\nowhere\\agenda.txt";
    missing.m_Button = IDOK;
    KwPlatformDialogPushSteps(missing);
    // These steps name no button: they only fill in the fields for the picture. C:\agenda.txt is
    // replaced before OK is pressed, so it need not exist.
    KwPlatformDialogSteps filled;
    filled.m_Typed[8314] = u"C:\\agenda.txt";
    filled.m_Typed[8316] = u"For Monday";
    KwPlatformDialogPushSteps(filled);
    ::testing::AssertionResult picture = ::testing::AssertionFailure() << "no dialog";
    KwPlatformDialogSteps look;
    // Returning false means not ready yet. The function refers to picture and files by reference,
    // so both have to live until ShareNewFile returns.
    look.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr)
            return false;
        // The picture shows a short path of its own (the scratch folder's name changes); the readable one is put
        // back before OK.
        ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // Compared right after the forced redraw, so the picture holds the texts just typed in,
        // and before the path is changed.
        picture = KwTestWindowMatchesGolden(dialog, "ft-new-share");
        ::SetDlgItemTextW(dialog, 8314, files.Windows("agenda.txt").c_str());
        return true;
    };
    look.m_Button = IDOK;
    KwPlatformDialogPushSteps(look);
    std::u16string path;
    std::u16string description;
    // The three sets of steps are used up in turn within this one call: the bad path, the filling
    // in, then the picture and OK.
    EXPECT_EQ(0, one.m_window.Holder().ShareNewFile(path, description));
    EXPECT_TRUE(picture);
    EXPECT_EQ(files.Windows("agenda.txt"), path);
    EXPECT_EQ(u"For Monday", description);
    const auto shown = KwPlatformMessageBoxRecords();
    // Exactly one box: the bad path is reported and the good one goes through without a word.
    ASSERT_EQ(1u, shown.size());
    const std::u16string said = FTFormat(FTString(8003), {u"C:\\nowhere\\agenda.txt"});
    EXPECT_EQ(KwUtf16ToUtf8(said.data(), said.size()), shown[0].m_text);
    EXPECT_EQ("New Share", shown[0].m_caption);
    bus.Pump();
    KwControlsTestKit::Pump();
    EXPECT_EQ(1, one.m_window.MyShare().RowCount());
}

// The extension a save target takes comes from the sharer's cleaned name: separators in the offered name never
// reach the path.
TEST(FTWindowTest, TheSharersExtensionNeverLeadsOutOfTheChosenFolder)
{
    KwControlsTestKit::CKwParent parent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant one(bus, parent.Window(), 0x01000200, ROLE_ATTENDEE);
    CFTTestFiles files;
    ASSERT_TRUE(files.Ok());
    // In the first path the last full stop belongs to a "..", so taking what follows it from the
    // whole path would add \evil to the target. The cleaned name is evil, which has no extension,
    // and only the full stop is added. In the second the cleaned name is evil.sh and gives .sh.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\a\\report.d\\..\\..\\evil", u"mine.txt."},
        {u"C:\\a\\report.d/../../evil.sh", u"mine.txt.sh"},
        {u"C:\\a\\x.doc", u"mine.txt.doc"},
    };
    for (const auto& [offered, taken] : cases) {
        std::u16string target = files.Windows("mine.txt");
        // Nobody on this bus made the offer, so the result is not looked at; the test is about the
        // path written back to target.
        one.m_window.Holder().AcceptInto(CQuenSID(0x01000100), offered, target);
        // Windows with an empty name gives the scratch folder with its closing separator, so the
        // expected path is that folder and the bare name.
        EXPECT_EQ(files.Windows("") + taken, target) << KwUtf16ToUtf8(offered.data(), offered.size());
    }
}
