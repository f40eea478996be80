// The chat window: its layout, the input limit and the send path, headers and colours, the tabs, and a saved
// history, with a golden picture of a conversation.
#include <gtest/gtest.h>

#include <filesystem>

#include "ChatTestKit.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"
#include "KwTestWindowGolden.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"

namespace {

constexpr DWORD kMe = 0x01000100;
constexpr DWORD kHost = 0x01000200;
constexpr DWORD kOther = 0x01000300;

// The child's window rectangle in client coordinates of aParent. MapWindowPoints takes the RECT as
// two points, hence the count of 2.
RECT ChildRect(HWND aParent, HWND aChild)
{
    RECT r{};
    ::GetWindowRect(aChild, &r);
    ::MapWindowPoints(nullptr, aParent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The colour of the first character of aText in the history box.
COLORREF ColourOf(HWND aBox, const std::u16string& aText)
{
    const std::u16string all = KwControlsTestKit::TextOf(aBox);
    const size_t at = all.find(aText);
    // No colour of the form 0x00bbggrr has this value, so a missing text fails the comparison
    // instead of passing as black.
    if (at == std::u16string::npos)
        return 0xFFFFFFFF;
    // Inside the box a line ends in one character.
    LONG position = 0;
    // Leaves out each line feed of the CR LF pairs. In "A\r\nB" the B has index 3 in the text but
    // position 2 in the box.
    for (size_t i = 0; i < at; ++i)
        position += all[i] == u'\n' ? 0 : 1;
    // Selects just the first character, since the format is asked for the selection. This moves
    // the selection in the box.
    CHARRANGE range{position, position + 1};
    ::SendMessageW(aBox, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // The control tells the versions of this structure apart by cbSize, so it must be set before
    // the call.
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    ::SendMessageW(aBox, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format.crTextColor;
}

class ChatWindowTest : public ::testing::Test
{
protected:
    // Attaches all three, then tells each who the host is. Only m_me gets a member list; a test in
    // which another participant writes privately must fill that one's list itself.
    void SetUp() override
    {
        for (CChatTestParticipant* one : {&m_me, &m_host, &m_other}) {
            ASSERT_EQ(0, one->Base().Attach(&one->m_member));
            // Pumped after each Attach, so that one enrolment is through before the next starts.
            m_bus.Pump();
        }
        for (CChatTestParticipant* one : {&m_me, &m_host, &m_other})
            one->Base().SetHostId(kHost);
        std::vector<CUpdateSessRoster> entries;
        for (DWORD id : {kHost, kOther})
            entries.emplace_back(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(id), 0, CKwString()));
        m_me.m_dialog->Session().OnRosterUpdateIndication(WORD(entries.size()), entries.data());
        KwControlsTestKit::Pump();
    }

    // Members are destroyed in reverse order, so the participants go before the container, bus and
    // parent window they use. The clock comes first and is held before any window exists.
    CChatTestTime m_time;
    KwControlsTestKit::CKwParent m_parent{800, 600};
    CKwTestSessionBus m_bus;
    CChatTestHost m_hostContainer;
    // The empty name is deliberate input: it brings out the "Myself" header.
    CChatTestParticipant m_me{m_bus, m_hostContainer, kMe, u"", ROLE_ATTENDEE, 0x600000, m_parent.Window()};
    CChatTestParticipant m_host{m_bus, m_hostContainer, kHost, u"Hilda", ROLE_HOST, 0, m_parent.Window()};
    CChatTestParticipant m_other{m_bus, m_hostContainer, kOther, u"Otto", ROLE_ATTENDEE, 0x600000, m_parent.Window()};
};

} // namespace

// The numbers fit together: the input runs from 486 to 729, the send button starts 8 pixels
// further at 737 and ends at 792. The history ends at 579, one pixel above the tabs.
TEST_F(ChatWindowTest, LayoutOfAnEightHundredBySixHundredPanel)
{
    HWND window = m_me.m_dialog->m_hWnd;
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(800, client.right);
    EXPECT_EQ(600, client.bottom);
    const RECT input = ChildRect(window, m_me.Item(IDC_CHAT_INPUT));
    EXPECT_EQ(486, input.left);
    EXPECT_EQ(243, input.right - input.left);
    EXPECT_EQ(599, input.bottom);
    const RECT send = ChildRect(window, m_me.Item(IDC_CHAT_SEND));
    EXPECT_EQ(737, send.left);
    EXPECT_EQ(552, send.top);
    EXPECT_EQ(55, send.right - send.left);
    const RECT history = ChildRect(window, m_me.Item(IDC_CHAT_PUBLIC));
    EXPECT_EQ(1, history.left);
    EXPECT_EQ(480, history.right);
    EXPECT_EQ(579, history.bottom);
    const RECT targets = ChildRect(window, m_me.Item(IDC_CHAT_PUBLIC_TARGET));
    EXPECT_EQ(485, targets.left);
    EXPECT_EQ(580, ChildRect(window, m_me.Item(IDC_CHAT_TAB_PUBLIC)).top);
}

TEST_F(ChatWindowTest, EnterSendsCtrlEnterDoesNotAndTheInputStopsAt512)
{
    ::SetFocus(m_me.Item(IDC_CHAT_INPUT));
    // The send button waits for text.
    EXPECT_FALSE(::IsWindowEnabled(m_me.Item(IDC_CHAT_SEND)));
    KwControlsTestKit::Type("abc");
    EXPECT_TRUE(::IsWindowEnabled(m_me.Item(IDC_CHAT_SEND)));
    m_me.m_member.ClearSent();
    KwPlatformInjectKey(VK_CONTROL, true);
    KwControlsTestKit::Key(VK_RETURN);
    // Ctrl must be released here, or the Enter further down would count as Ctrl+Enter too.
    KwPlatformInjectKey(VK_CONTROL, false);
    KwControlsTestKit::Pump();
    EXPECT_TRUE(m_me.m_member.SentData().empty());
    ::SetWindowTextW(m_me.Item(IDC_CHAT_INPUT), u"");
    // The box was emptied first, so whatever Ctrl+Enter left there cannot become part of the sent
    // text.
    KwControlsTestKit::Type("abc");
    KwControlsTestKit::Key(VK_RETURN);
    KwControlsTestKit::Pump();
    ASSERT_EQ(1u, m_me.m_member.SentData().size());
    EXPECT_EQ(u"", KwControlsTestKit::TextOf(m_me.Item(IDC_CHAT_INPUT)));
    EXPECT_FALSE(::IsWindowEnabled(m_me.Item(IDC_CHAT_SEND)));
    // No name: the own header says "Myself", in the own colour; the text is black.
    EXPECT_NE(std::u16string::npos, m_me.History(true).find(u"Myself (10:20:30)\r\nabc"));
    EXPECT_EQ(kChatOwnColor, ColourOf(m_me.Item(IDC_CHAT_PUBLIC), u"Myself"));
    EXPECT_EQ(COLORREF(0), ColourOf(m_me.Item(IDC_CHAT_PUBLIC), u"abc"));
    // The sender's history was checked before this pump, so the line there does not depend on the
    // unit coming back over the bus.
    m_bus.Pump();
    KwControlsTestKit::Pump();
    EXPECT_NE(std::u16string::npos, m_other.History(true).find(u"Myself (10:20:30)\r\nabc"));

    // 600 characters typed: 512 stay.
    ::SetFocus(m_me.Item(IDC_CHAT_INPUT));
    // The last 88 keys must have no effect.
    for (int i = 0; i < 600; ++i)
        KwControlsTestKit::Key('X');
    EXPECT_EQ(512, ::GetWindowTextLengthW(m_me.Item(IDC_CHAT_INPUT)));
}

TEST_F(ChatWindowTest, HeadersAreColouredBySenderAndUnreadTabsLight)
{
    // Both units are queued before the bus is pumped, so they arrive in the order host, Otto.
    m_host.Say("from the host");
    m_other.Say("from otto");
    m_bus.Pump();
    KwControlsTestKit::Pump();
    HWND history = m_me.Item(IDC_CHAT_PUBLIC);
    EXPECT_EQ(kChatHostColor, ColourOf(history, u"Hilda (10:20:30)"));
    EXPECT_EQ(kChatOtherColor, ColourOf(history, u"Otto (10:20:30)"));
    EXPECT_EQ(COLORREF(0), ColourOf(history, u"from otto"));
    EXPECT_EQ(kChatTabActive, m_me.m_dialog->TabState(IDC_CHAT_TAB_PUBLIC));
    EXPECT_EQ(kChatTabInactive, m_me.m_dialog->TabState(IDC_CHAT_TAB_PRIVATE));
    // Each unit is reported by both windows that receive it, and the three share one container:
    // two entries for the host, then two for Otto.
    EXPECT_EQ((std::vector<DWORD>{kHost, kHost, kOther, kOther}), m_hostContainer.m_attention);

    // A private message while the public tab is active: the private tab lights, its sender becomes the target.
    void* chat = nullptr;
    m_other.Base().QueryInterface(KW_IID_COMPONENT_CHAT, &chat);
    // Otto's member list is still empty after SetUp. Without this entry the private message would
    // have no target to go to.
    std::vector<CUpdateSessRoster> entries{CUpdateSessRoster(UPDATE_TYPE_ADD, CSessRosterInfo(CQuenSID(kMe), 0, ""))};
    m_other.m_dialog->Session().OnRosterUpdateIndication(1, entries.data());
    static_cast<IComponentChat*>(chat)->StartPrivateChat(kMe, "");
    m_other.Say("psst");
    m_bus.Pump();
    KwControlsTestKit::Pump();
    EXPECT_EQ(kChatTabUnread, m_me.m_dialog->TabState(IDC_CHAT_TAB_PRIVATE));
    EXPECT_EQ(kOther, m_me.m_dialog->TargetId());
    EXPECT_EQ(u"Otto", m_me.m_dialog->TargetName());
    ::SendMessageW(m_me.m_dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHAT_TAB_PRIVATE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(m_me.Item(IDC_CHAT_TAB_PRIVATE)));
    EXPECT_EQ(0, m_me.m_dialog->Mode());
    EXPECT_EQ(kChatTabActive, m_me.m_dialog->TabState(IDC_CHAT_TAB_PRIVATE));
    EXPECT_NE(std::u16string::npos, m_me.History(false).find(u"Otto (private) (10:20:30)\r\npsst"));
    // Lets pending painting finish before the window is compared with the picture.
    KwControlsTestKit::Pump();
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_me.m_dialog->m_hWnd, "chat-private"));
}

TEST_F(ChatWindowTest, ASavedHistoryIsUtf16WithCrLfAndAFailedSaveIsSaid)
{
    m_host.Say("line one");
    m_other.Say("line two");
    m_bus.Pump();
    KwControlsTestKit::Pump();
    const std::string folder = KwTestMakeTempDir("kwchat-save");
    // The folder is deleted with all its contents at the end, so the test stops here unless it
    // really is a scratch folder.
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    // The empty private history offers its save item greyed; the public one not.
    CURichEditMenuItem item{};
    ::SendMessageW(m_me.m_dialog->m_hWnd, UWM_RICHEDIT_MENU_ADD, reinterpret_cast<WPARAM>(m_me.Item(IDC_CHAT_PRIVATE)),
                   reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(IDS_CHAT_SAVE, item.m_nID);
    EXPECT_EQ(UINT(MF_GRAYED), item.m_nFlags);
    ::SendMessageW(m_me.m_dialog->m_hWnd, UWM_RICHEDIT_MENU_ADD, reinterpret_cast<WPARAM>(m_me.Item(IDC_CHAT_PUBLIC)),
                   reinterpret_cast<LPARAM>(&item));
    // The same item is used again, so the window must write the flags in the enabled case too;
    // otherwise MF_GRAYED from the first call would remain.
    EXPECT_EQ(0u, item.m_nFlags);

    KwPlatformPickerAnswer answer;
    answer.m_Kind = KW_PICKER_SAVE;
    answer.m_Paths = {KwPlatformFromNativePath((folder + "/chat.txt").c_str())};
    // Answers are queued in advance, since the save opens the picker inside the SendMessage call
    // and nobody is there to answer it.
    KwPlatformPickerPushAnswer(answer);
    ::SendMessageW(m_me.m_dialog->m_hWnd, UWM_RICHEDIT_MENU_CHOSEN,
                   reinterpret_cast<WPARAM>(m_me.Item(IDC_CHAT_PUBLIC)), IDS_CHAT_SAVE);
    const auto records = KwPlatformPickerRecords();
    ASSERT_FALSE(records.empty());
    // The proposed name is the conference name from the container with .txt added.
    EXPECT_EQ("Weekly meeting.txt", records.back().m_InitialFile);
    const std::string bytes = KwTestReadFile(folder + "/chat.txt");
    std::u16string expected = u"\uFEFFHilda (10:20:30)\r\nline one\r\nOtto (10:20:30)\r\nline two\r\n";
    // Compared byte for byte, so the mark U+FEFF at the start, the byte order and each CR LF
    // count.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2), bytes);

    // A file that cannot be written is said, not dropped unseen.
    KwPlatformMessageBoxClearRecords();
    // The box appears inside SaveChat, so its answer must be waiting before the call.
    KwPlatformMessageBoxPushAnswer(IDOK);
    // The parent folders do not exist, so the file cannot be created.
    answer.m_Paths = {KwPlatformFromNativePath((folder + "/no/such/folder/chat.txt").c_str())};
    KwPlatformPickerPushAnswer(answer);
    EXPECT_FALSE(m_me.m_dialog->SaveChat(true));
    const auto boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("The chat could not be saved to that file.", boxes[0].m_text);
    KwTestRemoveTree(folder);
}
