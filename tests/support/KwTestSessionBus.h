#pragma once
// Several participants of one shared-data session in one process: each member is a session double joined to a
// bus that posts what one member sends to the others and keeps the server's side, a block store per file
// handle and the units sent to the server. Nothing is delivered inside the call that sent it: deliveries wait
// in one queue until the test pumps it, as the session's network thread would hand them over later.
// Retrieves can be answered at once, late (after everything queued before them), empty, or never; user
// identifiers are answered late.
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KwTestSessionClient.h"
#include "QuenChannel.h"

class CKwTestSessionBus
{
public:
    static constexpr DWORD kServerID = 0x01000001;
    static constexpr DWORD kChannelAll = 0x01600001;
    static constexpr DWORD kChannelAllUser = 0x01600002;
    // What a cipher block may add to the plain length, as the conference's cipher pads.
    static constexpr DWORD kCipherBlock = 16;

    enum ERetrieve
    {
        kAnswer, // queued like any delivery
        kEmpty, // answered with no bytes
        kNever // asked and never answered
    };

    class CMember : public CKwTestSessionClient
    {
    public:
        CMember(CKwTestSessionBus& aBus, DWORD aUserID) : m_bus(aBus), m_userID(aUserID) { m_options[4354] = 0; }

        int Enroll(WORD aCount, CQuenResource* aResources, const CSessRosterInfo& aRoster, DWORD aFlag) override
        {
            int rv = CKwTestSessionClient::Enroll(aCount, aResources, aRoster, aFlag);
            m_bus.Post([this] {
                if (m_sink == nullptr)
                    return;
                CQuenChannel all(CQuenSID(kChannelAll), CQuenSID(kServerID), 30, CKwString("def_channel_all"), 0);
                CQuenChannel users(CQuenSID(kChannelAllUser), CQuenSID(kServerID), 30, CKwString("def_channel_alluser"),
                                   0);
                CUpdateChannel channels[] = {CUpdateChannel(all, UPDATE_TYPE_ADD),
                                             CUpdateChannel(users, UPDATE_TYPE_ADD)};
                m_sink->OnChannelUpdate(2, channels);
                int result = Result("EnrollConfirm");
                m_enrolledNow = result == 0;
                m_sink->OnEnrollConfirm(result, CQuenSID(m_userID), CQuenSID(kServerID), CQuenSID(kServerID));
                if (result == 0 && m_bus.m_onEnrolled)
                    m_bus.m_onEnrolled(*this);
            });
            return rv;
        }
        int SendData(const CQuenSID& aDst, DATA_Priority aPriority, DWORD aFlag, DWORD aLength,
                     const char* aData) override
        {
            int rv = CKwTestSessionClient::SendData(aDst, aPriority, aFlag, aLength, aData);
            if (rv == 0)
                m_bus.Route(*this, aDst.GetBuffer(), std::string(aData, aLength));
            return rv;
        }
        int QueryUserID(const CQuenSID& aUser) override
        {
            m_calls.push_back("QueryUserID " + std::to_string(aUser.GetBuffer()));
            const DWORD node = aUser.GetBuffer();
            m_bus.Post([this, node] {
                CMember* target = m_bus.Find(node);
                if (target == nullptr || m_sink == nullptr)
                    return;
                CQuenSID full(target->m_userID);
                full.SetVirtualIP(0x7F000001);
                m_sink->OnQueryUserID(CQuenSID(node), full);
            });
            return Result("QueryUserID");
        }
        int EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override
        {
            ++m_encrypts;
            return Crypt(aIn, aInLength, aOut, aOutLength, m_encryptResult);
        }
        int DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override
        {
            ++m_decrypts;
            return Crypt(aIn, aInLength, aOut, aOutLength, m_decryptResult);
        }

        int OpenWithShareSink(IShareDataSink* aSink) override
        {
            m_shareSink = aSink;
            return 0;
        }
        int AllocFileHandle(DWORD& aHandle) override
        {
            if (!m_enrolledNow)
                return 10015;
            aHandle = ++m_bus.m_lastFileHandle;
            return 0;
        }
        int SendShareData(DWORD aFile, DWORD aBlock, const char* aData, DWORD aLength, BOOL aForce) override
        {
            m_calls.push_back("SendShareData " + std::to_string(aFile) + " " + std::to_string(aBlock) + " " +
                              std::to_string(aForce));
            int rv = !m_enrolledNow ? 10015 : Result("SendShareData");
            if (rv == 0)
                m_bus.m_store[{aFile, aBlock}] = Stored(std::string(aData, aLength));
            return rv;
        }
        int SetFirstShareData(DWORD aFile, DWORD aBlock) override
        {
            m_calls.push_back("SetFirstShareData " + std::to_string(aFile) + " " + std::to_string(aBlock));
            return 0;
        }
        int CancelAllShareData(DWORD aFile) override
        {
            m_calls.push_back("CancelAllShareData " + std::to_string(aFile));
            return 0;
        }
        int CancelRetriveData(DWORD aFile, DWORD aBlock, DWORD aCount) override
        {
            m_calls.push_back("CancelRetriveData " + std::to_string(aFile) + " " + std::to_string(aBlock) + " " +
                              std::to_string(aCount));
            return 0;
        }
        int CancelAllRetriveData(DWORD aFile, BOOL aRemove) override
        {
            m_calls.push_back("CancelAllRetriveData " + std::to_string(aFile) + " " + std::to_string(aRemove));
            return 0;
        }
        int RetrieveShareData(DWORD aFile, DWORD aBlock, DWORD aCount, const CQuenSID& aPriority) override
        {
            m_retrieves.push_back({aFile, aBlock, aCount, aPriority.GetBuffer()});
            int rv = !m_enrolledNow ? 10015 : Result("RetrieveShareData");
            if (rv != 0 || m_retrieveMode == kNever)
                return rv;
            const ERetrieve mode = m_retrieveMode;
            m_bus.Post([this, aFile, aBlock, mode] {
                if (m_shareSink == nullptr)
                    return;
                auto it = m_bus.m_store.find({aFile, aBlock});
                if (mode == kEmpty || it == m_bus.m_store.end()) {
                    m_shareSink->OnRetrieveShareDataConfirm(aFile, aBlock, 0, nullptr);
                    return;
                }
                std::string bytes = Retrieved(it->second);
                m_shareSink->OnRetrieveShareDataConfirm(aFile, aBlock, static_cast<DWORD>(bytes.size()), bytes.data());
            });
            return 0;
        }

        struct Retrieve
        {
            DWORD m_file;
            DWORD m_block;
            DWORD m_count;
            DWORD m_priority;
        };

        // Shared-data blocks go through the cipher while the component has asked for it (option 4356).
        std::string Stored(const std::string& aBytes) const
        {
            auto it = m_options.find(4356);
            return it != m_options.end() && it->second != 0 ? Xor(aBytes, m_key) : aBytes;
        }
        std::string Retrieved(const std::string& aBytes) const { return Stored(aBytes); }

        CKwTestSessionBus& m_bus;
        DWORD m_userID;
        IShareDataSink* m_shareSink = nullptr;
        bool m_enrolledNow = false;
        bool m_left = false;
        ERetrieve m_retrieveMode = kAnswer;
        std::vector<Retrieve> m_retrieves;
        int m_encrypts = 0;
        int m_decrypts = 0;

    private:
        // The output must fit the capacity the caller hands in aOutLength.
        int Crypt(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength, int aResult) const
        {
            if (aResult != 0)
                return aResult;
            if (aInLength > aOutLength)
                return 10006;
            std::string out = Xor(std::string(aIn, aInLength), m_key);
            memcpy(aOut, out.data(), out.size());
            aOutLength = aInLength;
            return 0;
        }
    };

    // A new member; the bus keeps it.
    CMember& Join(DWORD aUserID)
    {
        m_members.push_back(std::make_unique<CMember>(*this, aUserID));
        m_members.back()->m_references = 1;
        return *m_members.back();
    }
    // The member's component is gone: nothing reaches it any more (the bus keeps the member for what is queued).
    void Leave(CMember& aMember)
    {
        aMember.m_sink = nullptr;
        aMember.m_shareSink = nullptr;
        aMember.m_left = true;
    }
    CMember* Find(DWORD aUserID) const
    {
        for (const auto& member : m_members)
            if (!member->m_left && member->m_userID == aUserID)
                return member.get();
        return nullptr;
    }
    void Post(std::function<void()> aDelivery) { m_queue.push_back(std::move(aDelivery)); }
    // Delivers until nothing is queued (deliveries may queue more); the count delivered.
    size_t Pump(size_t aMost = 100000)
    {
        size_t count = 0;
        while (!m_queue.empty() && count < aMost) {
            std::function<void()> next = std::move(m_queue.front());
            m_queue.pop_front();
            next();
            ++count;
        }
        return count;
    }
    size_t Queued() const { return m_queue.size(); }
    // Units a member sends to a channel reach every other member whose sink is open; to the server they are kept;
    // to a user identifier they reach that member alone.
    void Route(CMember& aFrom, DWORD aDst, const std::string& aBytes)
    {
        if (aDst == kServerID) {
            m_toServer.push_back({aFrom.m_userID, aBytes});
            return;
        }
        for (const auto& member : m_members) {
            CMember* to = member.get();
            if (to == &aFrom || to->m_left || (aDst != kChannelAll && aDst != kChannelAllUser && aDst != to->m_userID))
                continue;
            const DWORD from = aFrom.m_userID;
            Post([to, from, aDst, aBytes] {
                if (to->m_sink != nullptr)
                    to->m_sink->OnReceiveData(CQuenSID(from), CQuenSID(aDst), DATA_Priority(0), 1,
                                              static_cast<DWORD>(aBytes.size()), aBytes.data());
            });
        }
    }
    // Hands aBytes to aTo as if the server sent them.
    void FromServer(CMember& aTo, const std::string& aBytes)
    {
        Post([&aTo, aBytes] {
            if (aTo.m_sink != nullptr)
                aTo.m_sink->OnReceiveData(CQuenSID(kServerID), CQuenSID(aTo.m_userID), DATA_Priority(0), 1,
                                          static_cast<DWORD>(aBytes.size()), aBytes.data());
        });
    }

    std::map<std::pair<DWORD, DWORD>, std::string> m_store;
    std::vector<std::pair<DWORD, std::string>> m_toServer;
    DWORD m_lastFileHandle = 0;
    // Run after a member's enrolment was confirmed (the server's enrol information goes here).
    std::function<void(CMember&)> m_onEnrolled;

private:
    std::vector<std::unique_ptr<CMember>> m_members;
    std::deque<std::function<void()>> m_queue;
};
