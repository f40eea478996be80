#pragma once
// Co-browsing participants in one process: each a co-browsing window in a host window of its own (400 x 300 by
// default) on a member of the session bus, with a host container that answers roster look-ups from a table. The
// windows stand side by side; the registry lives in the test's own folder (the component writes the browser's script-debugger switches there).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CCoBrowseComp.h"
#include "KwControlsTestKit.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformRegistry.h"
#include "KwPlatformTestPump.h"
#include "KwTestSessionBus.h"
#include "KwTestTempDir.h"
#include "KwUserWindows.h"

constexpr DWORD kCbPresenterRole = 0x40000000u;
constexpr DWORD kCbAttendeeRole = 0x10000000u;
constexpr DWORD kCbPresenterNode = 0x100;
constexpr DWORD kCbAttendeeNode = 0x200;
constexpr DWORD kCbOtherNode = 0x300;

class CCoBrowseTestHost : public IContainerBase
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = aId == KW_IID_CONTAINER_BASE ? static_cast<IContainerBase*>(this) : nullptr;
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        auto it = m_roster.find(aNode & 0xFFFFFF00u);
        if (it == m_roster.end())
            return -1;
        aInfo = it->second;
        return 0;
    }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = static_cast<int>(m_roster.size());
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }
    void Add(DWORD aNode, DWORD aRole)
    {
        m_roster[aNode] = CQuenRosterInfo(CQuenSID(aNode), CCmUserID(), CKwString(), aRole, 0, CKwString());
    }
    std::map<DWORD, CQuenRosterInfo> m_roster;
};

// The registry in a folder of the test's own, for as long as the object lives.
class CCoBrowseTestRegistry
{
public:
    CCoBrowseTestRegistry()
    {
        m_folder = KwTestMakeTempDir("kwcb-registry");
        KwPlatformRegistryUseFile(m_folder + "/registry.txt");
        KwPlatformRegistryClear();
    }
    ~CCoBrowseTestRegistry()
    {
        KwPlatformRegistryClear();
        KwTestRemoveTree(m_folder);
    }
    std::string m_folder;
};

struct CCoBrowseTestParticipant
{
    CCoBrowseTestParticipant(CKwTestSessionBus& aBus, CCoBrowseTestHost& aHost, DWORD aUserID, DWORD aRole,
                             int aWidth = 400, int aHeight = 300)
        : m_member(aBus.Join(aUserID)), m_bus(aBus), m_userID(aUserID)
    {
        // Side by side, so that a pointer injected into one participant's window reaches that window.
        const int x = static_cast<int>((aUserID >> 8) - 1) * (aWidth + 10);
        m_window = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, x, 0, aWidth, aHeight, nullptr,
                                     nullptr, nullptr, nullptr);
        m_component = std::make_unique<CCoBrowseComp>(m_window);
        EXPECT_NE(nullptr, m_component->CreateOver());
        CoBrowseSetModuleOwner(m_component.get());
        aHost.Add(aUserID, aRole);
        CQuenRosterInfo own(CQuenSID(aUserID), CCmUserID(), CKwString(), aRole, 0, CKwString());
        Base().SetUserInfo(&own);
        Base().Initialize(&aHost, KW_COMPONENT_TYPE_CB);
        EXPECT_EQ(0, Base().Attach(&m_member));
        aBus.Pump();
        KwControlsTestKit::Pump();
    }
    ~CCoBrowseTestParticipant()
    {
        m_bus.Leave(m_member);
        CoBrowseSetModuleOwner(nullptr);
        m_component->Destroy();
        m_component.reset();
        ::DestroyWindow(m_window);
    }
    IComponentBase& Base() { return *m_component; }
    CCoBrowseComp& Comp() { return *m_component; }
    // The messages sent since the last call, decoded.
    std::vector<CCoBrowseMessage> Sent()
    {
        std::vector<CCoBrowseMessage> out;
        for (const auto& sent : m_member.SentData()) {
            CCoBrowseMessage m;
            EXPECT_EQ(0, CoBrowseDecode(sent.m_bytes.data(), static_cast<DWORD>(sent.m_bytes.size()), m));
            EXPECT_EQ(CKwTestSessionBus::kChannelAll, sent.m_dst);
            EXPECT_EQ(1u, sent.m_flag);
            EXPECT_EQ(DATA_PRIORITY_HIGH, sent.m_priority);
            out.push_back(m);
        }
        m_member.ClearSent();
        return out;
    }
    // The active tab's browser's address and title, read through the control.
    std::string Location(bool aTitle = false)
    {
        CUIWebCtrl* browser = m_component->ActiveBrowser();
        if (browser == nullptr || browser->Browser() == nullptr)
            return std::string();
        BSTR text = nullptr;
        if (aTitle)
            browser->Browser()->get_LocationName(&text);
        else
            browser->Browser()->get_LocationURL(&text);
        std::string out = KwUtf16ToUtf8(text, SysStringLen(text));
        SysFreeString(text);
        return out;
    }
    bool Busy()
    {
        CUIWebCtrl* browser = m_component->ActiveBrowser();
        VARIANT_BOOL busy = VARIANT_FALSE;
        if (browser != nullptr && browser->Browser() != nullptr)
            browser->Browser()->get_Busy(&busy);
        return busy != VARIANT_FALSE;
    }
    std::u16string Caption(int aIndex)
    {
        CCoBrowseTab* tab = m_component->TabAt(aIndex);
        CUTabItem* item =
            tab != nullptr ? m_component->TabStrip()->GetTabItemInfoByItemUserData(tab->m_dwItemData) : nullptr;
        return item != nullptr && item->m_pName != nullptr ? std::u16string(item->m_pName) : std::u16string();
    }

    CKwTestSessionBus::CMember& m_member;
    CKwTestSessionBus& m_bus;
    DWORD m_userID;
    HWND m_window = nullptr;
    std::unique_ptr<CCoBrowseComp> m_component;
};

// Pumps the bus and the window queue until aDone holds (real time bounded).
inline bool CoBrowseSettle(CKwTestSessionBus& aBus, const std::function<bool()>& aDone, DWORD aMs = 20000)
{
    return KwPlatformPumpUntil(
        [&] {
            aBus.Pump();
            return aDone();
        },
        aMs);
}
