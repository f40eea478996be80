#pragma once
// Sharing managers of several participants in one process, each over a member of the session double's bus, with
// a container that answers roles and records what the manager asks of the conference window.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CAsMgr.h"
#include "KwTestSessionBus.h"

class CAsTestContainer : public IContainerBase, public IContainerAS
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = aId == KW_IID_CONTAINER_AS && m_bHasAS ? static_cast<IContainerAS*>(this) : nullptr;
        return *aOut != nullptr ? 0 : 1;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aId, CQuenRosterInfo& aInfo) override
    {
        auto it = m_Roles.find(aId);
        if (it == m_Roles.end())
            return -1;
        aInfo.SetUserId(CQuenSID(aId));
        aInfo.SetRole(it->second);
        // Names are UTF-16 held as bytes.
        std::string name;
        for (char c : "user" + std::to_string(aId & 0xFFFF)) {
            name.push_back(c);
            name.push_back('\0');
        }
        aInfo.SetImUserName(name);
        return 0;
    }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = static_cast<int>(m_Roles.size());
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }

    int ResumeVideo() override { return 0; }
    int ShowConference(int aShow) override
    {
        m_Shows.push_back(aShow);
        return 0;
    }
    DWORD GetPlayerState() override { return 0; }
    int ToggleLocalAudio(DWORD aOn) override
    {
        m_Toggles.push_back(aOn);
        m_bAudioOn = aOn != 0;
        return 0;
    }
    DWORD IsLocalAudioOn() override { return m_bAudioOn ? 1 : 0; }
    int CanSpeak() override { return m_bCanSpeak ? 1 : 0; }
    HWND GetMainWindow() override { return m_hMain; }
    int GetConferenceName(CKwString& aName) override
    {
        aName = m_Name;
        return 0;
    }

    bool m_bHasAS = true;
    std::map<DWORD, DWORD> m_Roles; // by SID id, shared by every peer of a test
    std::vector<int> m_Shows;
    CKwString m_Name;
    HWND m_hMain = nullptr;
    bool m_bAudioOn = false;
    bool m_bCanSpeak = true;
    std::vector<DWORD> m_Toggles;
};

// One participant: its session member, its container and its manager, attached and enrolled.
struct CAsTestPeer
{
    CAsTestPeer(CKwTestSessionBus& aBus, DWORD aId, const std::map<DWORD, DWORD>& aRoles)
        : m_Member(aBus.Join(aId)), m_Id(aId)
    {
        m_Container.m_Roles = aRoles;
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(aId));
        me.SetRole(aRoles.count(aId) != 0 ? aRoles.at(aId) : 0);
        m_Mgr.SetUserInfo(&me);
        m_Mgr.Initialize(nullptr, &m_Container, 9);
        m_Mgr.Attach(&m_Member);
    }
    ~CAsTestPeer() { m_Mgr.Detach(0); }

    // The units this participant sent of a type, in order, with their destinations.
    std::vector<std::pair<DWORD, CAsUnit>> Sent(DWORD aType) const
    {
        std::vector<std::pair<DWORD, CAsUnit>> units;
        for (const CKwTestSessionClient::Sent& sent : m_Member.SentData()) {
            CAsUnit unit;
            if (AsUnitType(sent.m_bytes.data(), static_cast<DWORD>(sent.m_bytes.size())) == aType &&
                AsReadUnit(sent.m_bytes.data(), static_cast<DWORD>(sent.m_bytes.size()), unit) == 0)
                units.emplace_back(sent.m_dst, unit);
        }
        return units;
    }
    // A unit from aSource, as the session hands it over.
    void Receive(DWORD aSource, const CAsUnit& aUnit)
    {
        std::string bytes;
        ASSERT_EQ(0, AsWriteUnit(aUnit, bytes));
        m_Mgr.ProcReceiveData(CQuenSID(aSource), 0, static_cast<DWORD>(bytes.size()), bytes.data());
    }
    void Roster(DWORD aId, CUpdateType aKind)
    {
        CUpdateSessRoster update(aKind, CSessRosterInfo(CQuenSID(aId), 0, CKwString()));
        m_Mgr.OnRosterUpdateIndication(1, &update);
    }

    CKwTestSessionBus::CMember& m_Member;
    DWORD m_Id;
    CAsTestContainer m_Container;
    CAsMgr m_Mgr;
};

inline CAsUnit AsTestUnit(DWORD aType, BYTE aState)
{
    CAsUnit unit;
    unit.m_Type = aType;
    unit.m_State = aState;
    unit.m_Subtype = aState;
    return unit;
}
