/*
 * Joins chat windows to one bus, so that a test can type in one and read what the others show. A
 * participant creates its window, enters its user in the shared host table and hands over user
 * info and container, but leaves attaching to the test. It keeps references to the bus member and
 * the host, so bus, host and parent window must be declared before it.
 */
#pragma once
// Chat participants in one process: each a chat window on a member of the session bus, made as a child of an
// 800 x 600 parent, with a host container that answers roster look-ups from a table and records the attention
// calls. The clock is held, at 10:20:30 local time, so headers read the same in every run.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "CChatDlg.h"
#include "ChatDataPdu.h"
#include "ComponentFeatures.h"
#include "KwControlsTestKit.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwTestSessionBus.h"

// The length is in bytes, two for each UTF-16 unit, without a terminator: u"Ben" gives 6 bytes.
inline CKwString ChatTestBytes(const std::u16string& aText)
{
    return CKwString(reinterpret_cast<const char*>(aText.data()), aText.size() * 2);
}

class CChatTestHost : public IContainerBase, public IContainerChat
{
public:
    // Each interface is cast to its own base before it becomes void*, because the two bases lie at
    // different addresses. An unknown id yields null, still with result 0.
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = aId == KW_IID_CONTAINER_BASE   ? static_cast<void*>(static_cast<IContainerBase*>(this))
                : aId == KW_IID_CONTAINER_CHAT ? static_cast<void*>(static_cast<IContainerChat*>(this))
                                               : nullptr;
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        // The low byte is ignored, so 0x01000207 finds the entry of 0x01000200. Add stores the
        // node as given, so only nodes whose low byte is zero can be found.
        auto it = m_roster.find(aNode & 0xFFFFFF00u);
        if (it == m_roster.end())
            return -1;
        aInfo = it->second;
        return 0;
    }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = int(m_roster.size());
        return 0;
    }
    int OnComponentNotify(int aKind, void* aData) override
    {
        // Only calls that carry a node are recorded; a notification with null data leaves no
        // trace.
        if (aKind == 1 && aData != nullptr)
            m_attention.push_back(*static_cast<DWORD*>(aData));
        return 0;
    }
    int ShowModule(int aId) override
    {
        m_shown.push_back(aId);
        return 0;
    }
    int GetConferenceName(CKwString& aName) override
    {
        aName = ChatTestBytes(m_conference);
        return 0;
    }
    void Add(DWORD aNode, const std::u16string& aName, DWORD aRole, DWORD aPrivilege)
    {
        // A second Add for a node replaces its entry, which is how a test changes a role or
        // privilege later.
        m_roster[aNode] =
            CQuenRosterInfo(CQuenSID(aNode), CCmUserID(), ChatTestBytes(aName), aRole, aPrivilege, CKwString());
    }
    std::map<DWORD, CQuenRosterInfo> m_roster;
    std::vector<DWORD> m_attention;
    std::vector<int> m_shown;
    std::u16string m_conference = u"Weekly meeting";
};

// The clock held at 10:20:30.000 local time.
class CChatTestTime
{
public:
    CChatTestTime()
    {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // Milliseconds since midnight. The target 10:20:30 is 37,230,000; at 09:00:00 the clock
        // reads 32,400,000 and is shifted by 4,830,000. Later in the day the shift is negative.
        const LONGLONG at = ((LONGLONG(now.wHour) * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
        KwPlatformWallClockShift(((10LL * 60 + 20) * 60 + 30) * 1000 - at);
    }

private:
    // Built before the constructor body runs, so the clock is already held when it is read and
    // shifted.
    CKwTestClockHeld m_held;
};

struct CChatTestParticipant
{
    CChatTestParticipant(CKwTestSessionBus& aBus, CChatTestHost& aHost, DWORD aUserID, const std::u16string& aName,
                         DWORD aRole, DWORD aPrivilege, HWND aParent)
        : m_member(aBus.Join(aUserID)), m_host(aHost), m_userID(aUserID)
    {
        m_dialog = std::make_unique<CChatDlg>();
        m_dialog->Create(aParent);
        // The table entry must exist before Initialize hands the host over, so that a look-up from
        // then on finds this user.
        aHost.Add(aUserID, aName, aRole, aPrivilege);
        CQuenRosterInfo own(CQuenSID(aUserID), CCmUserID(), ChatTestBytes(aName), aRole, aPrivilege, CKwString());
        Base().SetUserInfo(&own);
        Base().Initialize(&aHost, KW_COMPONENT_TYPE_CHAT);
        Base().Show(1);
        KwControlsTestKit::Pump();
    }
    ~CChatTestParticipant()
    {
        // The window goes while the dialog object behind it still exists; m_dialog is freed only
        // after this body.
        if (m_dialog->m_hWnd != nullptr)
            ::DestroyWindow(m_dialog->m_hWnd);
    }
    IComponentBase& Base() { return m_dialog->Component(); }
    HWND Item(int aId) const { return ::GetDlgItem(m_dialog->m_hWnd, aId); }
    std::u16string History(bool aPublic) const
    {
        return KwControlsTestKit::TextOf(Item(aPublic ? IDC_CHAT_PUBLIC : IDC_CHAT_PRIVATE));
    }
    // Types aText into the input box and presses Enter.
    void Say(const char* aText)
    {
        ::SetFocus(Item(IDC_CHAT_INPUT));
        KwControlsTestKit::Type(aText);
        KwControlsTestKit::Key(VK_RETURN);
        KwControlsTestKit::Pump();
    }

    CKwTestSessionBus::CMember& m_member;
    CChatTestHost& m_host;
    DWORD m_userID;
    std::unique_ptr<CChatDlg> m_dialog;
};
