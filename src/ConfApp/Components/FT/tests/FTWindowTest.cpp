// The file transfer window: the tab of the role, notices turned into rows, names proposed for saving, notices left
// queued when the window goes, and a whole transfer driven through its buttons and pickers, with a golden picture
// of the receiver's list.
#include <gtest/gtest.h>

#include "CFTMainWnd.h"
#include "FTTestKit.h"
#include "KwControlsTestKit.h"
#include "KwTestClockHeld.h"
#include "KwTestWindowGolden.h"
#include "KwUserPickers.h"

namespace {

struct CFTWindowParticipant
{
    CFTWindowParticipant(CKwTestSessionBus& aBus, HWND aParent, DWORD aUser, DWORD aRole)
        : m_member(aBus.Join(aUser)), m_user(aUser)
    {
        m_window.Create(aParent);
        CFTComponent& ft = *m_window.Holder().Component();
        ft.StopPumps();
        CQuenRosterInfo own(CQuenSID(aUser), CCmUserID(), FTTestUtf16(u"user"), aRole, 0, CKwString());
        ft.SetUserInfo(&own);
        ft.Initialize(&m_host, KW_COMPONENT_TYPE_FT);
        ft.Attach(&m_member);
    }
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
    const Case cases[] = {
        {ROLE_HOST, 1, true}, {ROLE_ATTENDEE, 0, true}, {ROLE_PRESENTOR, 1, true}, {ROLE_ASSISTANT, 1, true},
        {0, 1, false},        {ROLE_ATTENDEE, 0, true}};
    for (const Case& c : cases) {
        one.m_window.ShowWindow(SW_SHOW);
        base->SetUserRole(0x01000100, 0, c.m_role);
        EXPECT_EQ(c.m_visible, ::IsWindowVisible(one.m_window.m_hWnd) != FALSE) << std::hex << c.m_role;
        if (c.m_visible)
            EXPECT_EQ(c.m_tab, one.m_window.CurrentTab()) << std::hex << c.m_role;
    }
    // A host whose privilege changes is brought back to My Share.
    base->SetUserRole(0x01000100, 0, ROLE_HOST);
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
    auto one = std::make_unique<CFTWindowParticipant>(bus, parent.Window(), 0x01000100, ROLE_ATTENDEE);
    bus.Pump();
    // The share notice is posted, and the window goes before its queue is run: the sanitizer build's leak check
    // finds the record if the window did not free it.
    ASSERT_EQ(0, one->m_window.Holder().ShareNewFile(files.Windows("queued.bin"), u""));
    one->m_window.DestroyWindow();
    KwControlsTestKit::Pump();
    EXPECT_TRUE(one->m_window.Shares().empty());
    one.reset();
}

TEST(FTWindowTest, ATransferThroughTheButtonsAndPickers)
{
    CKwTestClockHeld clock;
    KwControlsTestKit::CKwParent sharerParent(600, 400);
    KwControlsTestKit::CKwParent receiverParent(600, 400);
    CKwTestSessionBus bus;
    CFTWindowParticipant sharer(bus, sharerParent.Window(), 0x01000100, ROLE_PRESENTOR);
    CFTWindowParticipant receiver(bus, receiverParent.Window(), 0x01000200, ROLE_ATTENDEE);
    bus.Pump();
    CFTTestFiles files;
    ASSERT_TRUE(files.Ok());
    const std::string bytes = files.Make("minutes.txt", 3 * kFTBlockSize + 77, false);

    KwPlatformPickerAnswer open;
    open.m_Kind = KW_PICKER_OPEN;
    open.m_Paths = {KwUtf16ToUtf8(files.Windows("minutes.txt").data(), files.Windows("minutes.txt").size())};
    KwPlatformPickerPushAnswer(open);
    ::SendMessageW(sharer.m_window.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FT_SHARE, BN_CLICKED), 0);
    bus.Pump();
    KwControlsTestKit::Pump();
    ASSERT_EQ(1u, sharer.m_window.Shares().size());
    ASSERT_EQ(1u, receiver.m_window.Offers().size());

    KwPlatformPickerAnswer save;
    save.m_Kind = KW_PICKER_SAVE;
    save.m_Paths = {KwUtf16ToUtf8(files.Windows("copy.txt").data(), files.Windows("copy.txt").size())};
    KwPlatformPickerPushAnswer(save);
    ::SendMessageW(receiver.m_window.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FT_ACCEPT, BN_CLICKED), 0);
    const auto records = KwPlatformPickerRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ("minutes.txt", records.back().m_InitialFile);
    for (int i = 0; i < 100 && receiver.m_window.Offers()[0].m_status != u"Done"; ++i) {
        KwPlatformClockAdvance(kFTPumpMs);
        sharer.Tick();
        receiver.Tick();
        bus.Pump();
        KwControlsTestKit::Pump();
    }
    EXPECT_EQ(u"Done", receiver.m_window.Offers()[0].m_status);
    EXPECT_EQ(u"Done", sharer.m_window.Shares()[0].m_status);
    EXPECT_EQ(bytes, KwTestReadFile(files.Native("copy.txt")));
    EXPECT_TRUE(KwTestWindowMatchesGolden(receiver.m_window.m_hWnd, "ft-browse-done"));
}
