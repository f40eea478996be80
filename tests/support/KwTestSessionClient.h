/*
 * Stands in for the session at the ISessionClient interface, so a test can set the outcome of a
 * call, run the component, then read back what it asked for. Calls finish at once and none of them
 * calls the sink back, so confirmations and incoming data have to come from the test or a derived
 * class. Only the list of sent units is locked; the other records are plain fields, to be read
 * when no other thread is calling in.
 */
#pragma once
// A session of the conference for components under test: it records what the component asks of it, copies every
// sent buffer (as the real session does for other threads), answers options from a table, and ciphers with a
// keyed XOR that keeps the length. Results of its operations come from a table too.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IConference.h"

class CKwTestSessionClient : public ISessionClient
{
public:
    struct Sent
    {
        DWORD m_dst;
        DATA_Priority m_priority;
        DWORD m_flag;
        std::string m_bytes;
    };
    struct Status
    {
        DWORD m_old;
        DWORD m_new;
        DWORD m_user;
        DWORD m_channel;
    };

    // The cipher: each byte XOR the key's byte at its place.
    static std::string Xor(const std::string& aBytes, const std::string& aKey = "session-key")
    {
        std::string out(aBytes);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<char>(out[i] ^ aKey[i % aKey.size()]);
        }
        return out;
    }

    // Only counts: reaching zero deletes nothing, so whoever created the object still owns it.
    DWORD AddReference() override { return static_cast<DWORD>(++m_references); }
    DWORD ReleaseReference() override { return static_cast<DWORD>(--m_references); }

    int OpenWith(ISessionClientSink* aSink) override
    {
        // The sink is stored before the result is looked up, so it is set even when the table
        // makes this call fail.
        m_sink = aSink;
        m_calls.push_back(aSink != nullptr ? "OpenWith" : "OpenWith null");
        return Result("OpenWith");
    }
    int Enroll(WORD aCount, CQuenResource*, const CSessRosterInfo& aRoster, DWORD aFlag) override
    {
        m_enrolled = aRoster;
        m_enrollFlag = aFlag;
        m_calls.push_back("Enroll " + std::to_string(aCount));
        return Result("Enroll");
    }
    int Detach(int aReason) override
    {
        m_calls.push_back("Detach " + std::to_string(aReason));
        return 0;
    }
    int UpdateResource(WORD aCount, CUpdateResource* aResources) override
    {
        for (WORD i = 0; i < aCount; ++i) {
            m_resources.push_back(aResources[i]);
        }
        return Result("UpdateResource");
    }
    int UpdateChannel(WORD aCount, CUpdateChannel* aChannels) override
    {
        for (WORD i = 0; i < aCount; ++i) {
            m_channels.push_back(aChannels[i]);
        }
        return Result("UpdateChannel");
    }
    int SetUseStatus(DWORD aOld, DWORD aNew, const CQuenSID& aUser, const CQuenSID& aChannel) override
    {
        m_statuses.push_back({aOld, aNew, aUser.GetBuffer(), aChannel.GetBuffer()});
        return Result("SetUseStatus");
    }
    int SendData(const CQuenSID& aDst, DATA_Priority aPriority, DWORD aFlag, DWORD aLength, const char* aData) override
    {
        std::lock_guard<std::mutex> lock(m_sentMutex);
        // The unit is recorded even when m_sendResult reports failure, and the explicit length
        // keeps zero bytes inside it.
        m_sent.push_back({aDst.GetBuffer(), aPriority, aFlag, std::string(aData, aLength)});
        return m_sendResult;
    }
    int SetOpt(DWORD aType, void* aValue) override
    {
        m_options[aType] = *static_cast<DWORD*>(aValue);
        return 0;
    }
    int GetOpt(DWORD aType, void* aValue) override
    {
        auto it = m_options.find(aType);
        *static_cast<DWORD*>(aValue) = it != m_options.end() ? it->second : 0;
        return 0;
    }
    int EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override
    {
        return Cipher(aIn, aInLength, aOut, aOutLength, m_encryptResult);
    }
    int DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength) override
    {
        return Cipher(aIn, aInLength, aOut, aOutLength, m_decryptResult);
    }
    int QueryUserID(const CQuenSID&) override { return 0; }

    // Shared-data calls are refused with 10004 and leave no record; a derived class overrides
    // those it supports.
    int OpenWithShareSink(IShareDataSink*) override { return 10004; }
    int AllocFileHandle(DWORD&) override { return 10004; }
    int SendShareData(DWORD, DWORD, const char*, DWORD, BOOL) override { return 10004; }
    int ResendShareData(DWORD, DWORD) override { return 10004; }
    int SetFirstShareData(DWORD, DWORD) override { return 10004; }
    int CancelShareData(DWORD, DWORD, DWORD) override { return 10004; }
    int CancelAllShareData(DWORD) override { return 10004; }
    int RetrieveShareData(DWORD, DWORD, DWORD, const CQuenSID&) override { return 10004; }
    int CancelRetriveData(DWORD, DWORD, DWORD) override { return 10004; }
    int CancelAllRetriveData(DWORD, BOOL) override { return 10004; }

    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // sending.
    std::vector<Sent> SentData() const
    {
        std::lock_guard<std::mutex> lock(m_sentMutex);
        return m_sent;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(m_sentMutex);
        m_sent.clear();
    }
    // Operations without an entry succeed with 0. SendData and the two cipher calls don't look
    // here; they have result fields of their own.
    int Result(const std::string& aOperation) const
    {
        auto it = m_results.find(aOperation);
        return it != m_results.end() ? it->second : 0;
    }

    ISessionClientSink* m_sink = nullptr;
    int m_references = 0;
    std::vector<std::string> m_calls;
    CSessRosterInfo m_enrolled;
    DWORD m_enrollFlag = 0;
    std::vector<CUpdateResource> m_resources;
    std::vector<CUpdateChannel> m_channels;
    std::vector<Status> m_statuses;
    std::map<DWORD, DWORD> m_options;
    std::map<std::string, int> m_results;
    int m_sendResult = 0;
    int m_encryptResult = 0;
    int m_decryptResult = 0;
    // Sessions with different keys still decrypt each other's data with result 0, but get wrong
    // bytes.
    std::string m_key = "session-key";

private:
    int Cipher(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength, int aResult) const
    {
        // A forced failure returns before aOut or aOutLength is touched.
        if (aResult != 0) {
            return aResult;
        }
        std::string out = Xor(std::string(aIn, aInLength), m_key);
        // aOut needs room for aInLength bytes; the incoming aOutLength isn't read, only
        // overwritten.
        memcpy(aOut, out.data(), out.size());
        aOutLength = aInLength;
        return 0;
    }

    mutable std::mutex m_sentMutex;
    std::vector<Sent> m_sent;
};
