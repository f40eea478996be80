// The co-browsing component in one process: its contract, its layout at width 400, the tab protocol between a
// presenter and an attendee as a table, and the receive rules (presenter's messages only, allowed addresses only,
// no message box for a peer's add at the limit, the named tab navigated).
#include <gtest/gtest.h>

#include "CoBrowseTestKit.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMessageBox.h"
#include "QuenChannel.h"
#include "UpdateChannel.h"

namespace {

class CoBrowseTabsTest : public ::testing::Test
{
protected:
    void Notify(CCoBrowseTestParticipant& aWho, UINT aCode, int aIndex)
    {
        CCoBrowseTab* tab = aWho.Comp().TabAt(aIndex);
        NMHDR header{aWho.Comp().TabStrip()->m_hWnd, IDC_CB_TABS, aCode};
        ::SendMessageW(aWho.Comp().m_hWnd, WM_NOTIFY, tab != nullptr ? tab->m_dwItemData : 0,
                       reinterpret_cast<LPARAM>(&header));
        m_bus.Pump();
        KwControlsTestKit::Pump();
    }
    static std::string Ids(const std::vector<CCoBrowseMessage>& aSent)
    {
        std::string out;
        for (const CCoBrowseMessage& m : aSent)
            out += std::to_string(m.m_type) + ":" + m.m_id + (m.m_url.empty() ? "" : "=" + m.m_url) + " ";
        return out;
    }
    static std::string Tabs(CCoBrowseTestParticipant& aWho)
    {
        std::string out;
        for (int i = 0; i < aWho.Comp().TabCount(); ++i) {
            CCoBrowseTab* tab = aWho.Comp().TabAt(i);
            out += (tab == aWho.Comp().ActiveTab() ? "*" : "") + tab->m_id + " ";
        }
        return out;
    }
    // A message as if the server brought it from aFrom.
    void Receive(CCoBrowseTestParticipant& aTo, DWORD aFrom, const CCoBrowseMessage& aMessage)
    {
        const CKwString bytes = CoBrowseEncode(aMessage);
        aTo.m_member.m_sink->OnReceiveData(CQuenSID(aFrom), CQuenSID(CKwTestSessionBus::kChannelAll),
                                           DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(bytes.size()), bytes.data());
        KwControlsTestKit::Pump();
    }

    CCoBrowseTestRegistry m_registry;
    CKwTestSessionBus m_bus;
    CCoBrowseTestHost m_host;
};

} // namespace

TEST_F(CoBrowseTabsTest, ContractAndChannels)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
    struct CCase
    {
        int m_id;
        void* m_expected;
    } cases[] = {{KW_IID_COMPONENT_BASE, static_cast<IComponentBase*>(&p.Comp())},
                 {KW_IID_COMPONENT_CB, static_cast<IComponentCB*>(&p.Comp())},
                 {KW_IID_COMPONENT_CHAT, nullptr}};
    for (const CCase& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(0, p.Base().QueryInterface(c.m_id, &out));
        EXPECT_EQ(c.m_expected, out);
    }
    EXPECT_EQ(KW_ERROR_FAILURE, p.Base().Attach(nullptr));
    EXPECT_EQ(32u, p.m_member.m_enrollFlag);
    EXPECT_EQ(CKwTestSessionBus::kChannelAll, p.Comp().AllChannel().GetBuffer());
    EXPECT_EQ(CKwTestSessionBus::kChannelAllUser, p.Comp().AllUserChannel().GetBuffer());
    // The first tab is not announced (everyone has it); its about:blank page, once loaded, is.
    EXPECT_EQ("*DefaultTab ", Tabs(p));
    EXPECT_EQ("10004:DefaultTab=about:blank ", Ids(p.Sent()));
    // A later channel list without "def_channel_all" leaves the destination alone.
    CQuenChannel other(CQuenSID(0x999), CQuenSID(0), 30, CKwString("other"), 0);
    CUpdateChannel update[] = {CUpdateChannel(other, UPDATE_TYPE_ADD)};
    p.m_member.m_sink->OnChannelUpdate(1, update);
    EXPECT_EQ(CKwTestSessionBus::kChannelAll, p.Comp().AllChannel().GetBuffer());
}

TEST_F(CoBrowseTabsTest, LayoutAtWidth400)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole, 400, 300);
    struct CCase
    {
        HWND m_window;
        RECT m_rect;
    } cases[] = {
        {p.Comp().Button(IDC_CB_BACK), {2, 1, 25, 23}},          {p.Comp().Button(IDC_CB_FORWARD), {26, 1, 49, 23}},
        {p.Comp().Button(IDC_CB_REFRESH), {50, 1, 73, 23}},      {p.Comp().AddressBox(), {104, 1, 254, 22}},
        {p.Comp().Button(IDC_CB_BLANK), {254, 1, 274, 22}},      {p.Comp().Button(IDC_CB_SYNC), {278, 0, 337, 19}},
        {p.Comp().Button(IDC_CB_FULLSCREEN), {341, 0, 400, 19}}, {p.Comp().TabStrip()->m_hWnd, {1, 25, 399, 50}},
        {p.Comp().ActiveBrowser()->Window(), {1, 51, 399, 299}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, cases[i].m_window);
        RECT r{};
        ::GetWindowRect(cases[i].m_window, &r);
        POINT origin{0, 0};
        ::ClientToScreen(p.Comp().m_hWnd, &origin);
        EXPECT_EQ(cases[i].m_rect.left, r.left - origin.x);
        EXPECT_EQ(cases[i].m_rect.top, r.top - origin.y);
        EXPECT_EQ(cases[i].m_rect.right, r.right - origin.x);
        EXPECT_EQ(cases[i].m_rect.bottom, r.bottom - origin.y);
    }
}

TEST_F(CoBrowseTabsTest, TabProtocolBetweenPresenterAndAttendee)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
    CCoBrowseTestParticipant a(m_bus, m_host, kCbAttendeeNode, kCbAttendeeRole);
    p.Sent();
    // Add-new: a GUID id (registry form, upper case) announced, then activated.
    Notify(p, UN_TABN_ADDNEW, 0);
    const std::string second = p.Comp().ActiveTab()->m_id;
    ASSERT_EQ(38u, second.size());
    EXPECT_EQ('{', second.front());
    EXPECT_EQ(std::string::npos, second.find_first_of("abcdef"));
    EXPECT_EQ("10001:" + second + "=about:blank 10003:" + second + " ", Ids(p.Sent()));
    EXPECT_EQ("DefaultTab *" + second + " ", Tabs(a));
    Notify(p, UN_TABN_ADDNEW, 0);
    const std::string third = p.Comp().ActiveTab()->m_id;
    p.Sent();
    struct CStep
    {
        UINT m_code;
        int m_index;
        std::string m_sent;
        std::string m_tabs;
    } steps[] = {
        // Select the first tab.
        {UN_TABN_ACTIVATED, 0, "10003:DefaultTab ", "*DefaultTab " + second + " " + third + " "},
        // Close the middle one: the tab before it is activated first.
        {UN_TABN_CLOSE, 1, "10003:DefaultTab 10002:" + second + " ", "*DefaultTab " + third + " "},
        // Close the first: the one after it.
        {UN_TABN_CLOSE, 0, "10003:" + third + " 10002:DefaultTab ", "*" + third + " "},
        // Close the last: it stays and shows about:blank again (the reload's completion says so once more).
        {UN_TABN_CLOSE, 0, "10004:" + third + "=about:blank 10004:" + third + "=about:blank ", "*" + third + " "},
    };
    for (const CStep& s : steps) {
        SCOPED_TRACE(s.m_sent);
        Notify(p, s.m_code, s.m_index);
        EXPECT_EQ(s.m_sent, Ids(p.Sent()));
        EXPECT_EQ(s.m_tabs, Tabs(p));
        EXPECT_EQ(s.m_tabs, Tabs(a));
    }
    // An attendee's strip does nothing: no add, no close, nothing sent.
    Notify(a, UN_TABN_ADDNEW, 0);
    Notify(a, UN_TABN_CLOSE, 0);
    EXPECT_TRUE(a.Sent().empty());
    EXPECT_EQ("*" + third + " ", Tabs(a));
}

TEST_F(CoBrowseTabsTest, OnlyThePresentersMessagesSteerAndOnlyAllowedAddresses)
{
    CCoBrowseTestParticipant a(m_bus, m_host, kCbAttendeeNode, kCbAttendeeRole);
    m_host.Add(kCbPresenterNode, kCbPresenterRole);
    m_host.Add(kCbOtherNode, kCbAttendeeRole);
    // An attendee's or an unknown node's unit, and one's own, change nothing.
    Receive(a, kCbOtherNode, {CB_ADD_NEW_TAB, "forged", "about:blank", 0, 0});
    Receive(a, 0x700, {CB_ADD_NEW_TAB, "unknown", "about:blank", 0, 0});
    Receive(a, kCbAttendeeNode, {CB_ADD_NEW_TAB, "own", "about:blank", 0, 0});
    EXPECT_EQ(1, a.Comp().TabCount());
    // The presenter's add of a file: address gives a tab that stays blank; a file: navigation is refused.
    Receive(a, kCbPresenterNode, {CB_ADD_NEW_TAB, "T2", "file:///etc/passwd", 0, 0});
    ASSERT_EQ(2, a.Comp().TabCount());
    ASSERT_TRUE(CoBrowseSettle(m_bus, [&] { return a.Location() == "about:blank"; }));
    Receive(a, kCbPresenterNode, {CB_NAVIGATE_TAB, "T2", "file:///etc/passwd", 0, 0});
    Receive(a, kCbPresenterNode, {CB_NAVIGATE_TAB, "T2", "javascript:alert(1)", 0, 0});
    KwPlatformPumpUntil([] { return false; }, 30);
    EXPECT_EQ("about:blank", a.Comp().FindTabById("T2")->m_strCurrentUrl);
    EXPECT_EQ("about:blank", a.Location());
    // An add for an id that exists neither adds nor reloads.
    Receive(a, kCbPresenterNode, {CB_ADD_NEW_TAB, "T2", "about:blank", 0, 0});
    EXPECT_EQ(2, a.Comp().TabCount());
    // At ten tabs a peer's add is refused without a message box (an unanswered box would fail the test).
    for (int i = 3; i <= 10; ++i)
        Receive(a, kCbPresenterNode, {CB_ADD_NEW_TAB, "T" + std::to_string(i), "", 0, 0});
    EXPECT_EQ(10, a.Comp().TabCount());
    Receive(a, kCbPresenterNode, {CB_ADD_NEW_TAB, "T11", "", 0, 0});
    EXPECT_EQ(10, a.Comp().TabCount());
    EXPECT_EQ(nullptr, a.Comp().FindTabById("T11"));
    // The named tab's own browser loads a navigation, though another tab is active.
    Receive(a, kCbPresenterNode, {CB_ACTIVE_TAB, "T5", "", 0, 0});
    EXPECT_EQ("T5", a.Comp().ActiveTab()->m_id);
    Receive(a, kCbPresenterNode, {CB_NAVIGATE_TAB, "T2", "http://127.0.0.1:9/moved", 0, 0});
    EXPECT_EQ("http://127.0.0.1:9/moved", a.Comp().FindTabById("T2")->m_strCurrentUrl);
    EXPECT_EQ("about:blank", a.Comp().FindTabById("T5")->m_strCurrentUrl);
    // Removal and activation of an id no tab has do nothing.
    Receive(a, kCbPresenterNode, {CB_REMOVE_TAB, "nope", "", 0, 0});
    Receive(a, kCbPresenterNode, {CB_ACTIVE_TAB, "nope", "", 0, 0});
    EXPECT_EQ(10, a.Comp().TabCount());
    EXPECT_EQ("T5", a.Comp().ActiveTab()->m_id);
}

TEST_F(CoBrowseTabsTest, PresentersEleventhTabShowsTheLimitBox)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
    for (int i = 1; i < kCoBrowseMaxTabs; ++i)
        Notify(p, UN_TABN_ADDNEW, 0);
    EXPECT_EQ(kCoBrowseMaxTabs, p.Comp().TabCount());
    p.Sent();
    KwPlatformMessageBoxPushAnswer(IDOK);
    EXPECT_EQ(-1, p.Comp().AddTabItem(TRUE, nullptr, CKwString(), CKwString()));
    EXPECT_EQ(kCoBrowseMaxTabs, p.Comp().TabCount());
    EXPECT_TRUE(p.Sent().empty());
}

TEST_F(CoBrowseTabsTest, RoleChangeSwitchesTheAddressBoxAndTheStrip)
{
    CCoBrowseTestParticipant p(m_bus, m_host, kCbPresenterNode, kCbPresenterRole);
    EXPECT_TRUE(::IsWindowEnabled(p.Comp().AddressBox()));
    EXPECT_TRUE(p.Comp().ActiveBrowser()->Presenter());
    p.Base().SetUserRole(kCbPresenterNode, kCbPresenterRole, kCbAttendeeRole);
    EXPECT_FALSE(::IsWindowEnabled(p.Comp().AddressBox()));
    EXPECT_FALSE(p.Comp().ActiveBrowser()->Presenter());
    EXPECT_FALSE(p.Comp().IsPresenter());
    // Another participant's role does not change this one's.
    p.Base().SetUserRole(kCbAttendeeNode, 0, kCbPresenterRole);
    EXPECT_FALSE(p.Comp().IsPresenter());
    p.Base().SetUserRole(kCbPresenterNode, kCbAttendeeRole, kCbPresenterRole);
    EXPECT_TRUE(::IsWindowEnabled(p.Comp().AddressBox()));
}
