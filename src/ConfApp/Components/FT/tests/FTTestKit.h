#pragma once
// Participants of a file transfer in one process: each a component on a member of the session bus, with a host
// container and a notification sink that record what reaches them. The pumps are ticked by the test (one send
// and one retrieve task per tick, as the 200 ms timers would), and the bus delivers between ticks.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CFTComponent.h"
#include "CFTContainer.h"
#include "ComponentFeatures.h"
#include "FTPduAll.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwTestSessionBus.h"
#include "KwTestTempDir.h"

class CFTTestNotify : public CFTContainer
{
public:
    struct Status
    {
        DWORD m_file;
        DWORD m_status;
        DWORD m_percent;
    };
    void OnShareAdded(const std::u16string& aPath, const std::u16string&, DWORD aFileHandle, uint64_t) override
    {
        m_shared.push_back({aPath, aFileHandle});
    }
    void OnFileOffered(const CQuenSID& aSharer, const std::u16string& aFileName, const std::u16string& aDescription,
                       uint64_t aSize) override
    {
        m_offers.push_back({aSharer.GetBuffer(), aFileName, aDescription, aSize});
    }
    void OnFileWithdrawn(DWORD aSharer, const std::u16string& aFileName) override
    {
        m_withdrawn.push_back({aSharer, aFileName});
    }
    void OnFileAnswered(DWORD aReceiver, const std::u16string&, DWORD aAccepted, DWORD) override
    {
        m_answers.push_back({aReceiver, aAccepted});
    }
    void OnTransferStatus(DWORD aFileHandle, DWORD aStatus, DWORD aPercent) override
    {
        m_statuses.push_back({aFileHandle, aStatus, aPercent});
    }
    // The last status of the file, or -1.
    int Last(DWORD aFile) const
    {
        for (auto it = m_statuses.rbegin(); it != m_statuses.rend(); ++it)
            if (it->m_file == aFile)
                return static_cast<int>(it->m_status);
        return -1;
    }

    struct Offer
    {
        DWORD m_sharer;
        std::u16string m_name;
        std::u16string m_description;
        uint64_t m_size;
    };
    std::vector<std::pair<std::u16string, DWORD>> m_shared;
    std::vector<Offer> m_offers;
    std::vector<std::pair<DWORD, std::u16string>> m_withdrawn;
    std::vector<std::pair<DWORD, DWORD>> m_answers;
    std::vector<Status> m_statuses;
};

class CFTTestHost : public IContainerBase, public IContainerFT
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = aId == KW_IID_CONTAINER_BASE            ? static_cast<void*>(static_cast<IContainerBase*>(this))
                : aId == KW_IID_CONTAINER_FT && m_hasFT ? static_cast<void*>(static_cast<IContainerFT*>(this))
                                                        : nullptr;
        return 0;
    }
    void Reserved(DWORD aReason) override { m_detaches.push_back(aReason); }
    int GetUserInfo(DWORD, CQuenRosterInfo&) override { return -1; }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = 0;
        return 0;
    }
    int OnComponentNotify(int aKind, void*) override
    {
        m_attention += aKind == 1 ? 1 : 0;
        return 0;
    }
    bool m_hasFT = true;
    std::vector<DWORD> m_detaches;
    int m_attention = 0;
};

inline CKwString FTTestUtf16(const std::u16string& aText)
{
    return CKwString(reinterpret_cast<const char*>(aText.data()), aText.size() * 2);
}

struct CFTTestParticipant
{
    CFTTestParticipant(CKwTestSessionBus& aBus, DWORD aUserID, const std::u16string& aName)
        : m_member(aBus.Join(aUserID)), m_userID(aUserID), m_name(aName)
    {
        m_component.SetNotify(&m_notify);
    }
    // SetUserInfo, Initialize and Attach as the host makes them; the bus answers the enrolment when pumped.
    void Join()
    {
        CQuenRosterInfo own(CQuenSID(m_userID), CCmUserID(), FTTestUtf16(m_name), ROLE_ATTENDEE, 0, CKwString());
        m_component.SetUserInfo(&own);
        ASSERT_EQ(0, m_component.Initialize(&m_host, KW_COMPONENT_TYPE_FT));
        ASSERT_EQ(0, m_component.Attach(&m_member));
    }
    void Tick()
    {
        m_component.OnTimer(&m_component.SendPump());
        m_component.OnTimer(&m_component.RetrievePump());
    }
    // The units this member sent, decoded, of one type.
    std::vector<std::unique_ptr<CFTPdu>> Sent(WORD aType) const
    {
        std::vector<std::unique_ptr<CFTPdu>> out;
        for (const auto& sent : m_member.SentData()) {
            CKwMessageBlock block(static_cast<DWORD>(sent.m_bytes.size()), sent.m_bytes.data(),
                                  CKwMessageBlock::DONT_DELETE, static_cast<DWORD>(sent.m_bytes.size()));
            std::unique_ptr<CFTPdu> pdu(CFTPdu::StreamFrom(block));
            if (pdu != nullptr && pdu->GetPduType() == aType)
                out.push_back(std::move(pdu));
        }
        return out;
    }

    CKwTestSessionBus::CMember& m_member;
    DWORD m_userID;
    std::u16string m_name;
    CFTTestHost m_host;
    CFTTestNotify m_notify;
    CFTComponent m_component;
};

// A scratch folder with files of given sizes; paths in Windows form for the component.
class CFTTestFiles
{
public:
    CFTTestFiles() : m_folder(KwTestMakeTempDir("kwft")) {}
    ~CFTTestFiles() { KwTestRemoveTree(m_folder); }
    bool Ok() const { return KwTestIsScratchFolder(m_folder); }
    // Random bytes (seeded) or repeated text.
    std::string Make(const std::string& aName, size_t aSize, bool aRandom = true, unsigned aSeed = 1)
    {
        std::string bytes(aSize, '\0');
        std::mt19937 generator(aSeed);
        const std::string text = "Shared files travel block by block.\r\n";
        for (size_t i = 0; i < aSize; ++i)
            bytes[i] = aRandom ? static_cast<char>(generator()) : text[i % text.size()];
        std::ofstream(Native(aName), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return bytes;
    }
    std::string Native(const std::string& aName) const { return m_folder + "/" + aName; }
    std::u16string Windows(const std::string& aName) const
    {
        return KwUtf8ToUtf16(KwPlatformFromNativePath(Native(aName).c_str()));
    }
    std::string m_folder;
};

// Ticks every participant and delivers what the bus holds until aDone or aMost ticks; the (manual) clock moves one
// pump period a tick. The ticks it took, or -1.
template <class Done>
int FTTestRun(CKwTestSessionBus& aBus, const std::vector<CFTTestParticipant*>& aAll, Done aDone, int aMost = 4000)
{
    aBus.Pump();
    for (int tick = 0; tick < aMost; ++tick) {
        if (aDone())
            return tick;
        KwPlatformClockAdvance(kFTPumpMs);
        for (CFTTestParticipant* one : aAll)
            one->Tick();
        aBus.Pump();
    }
    return aDone() ? aMost : -1;
}
