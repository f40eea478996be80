#pragma once
// Helpers of the conference tests: a sink that records every call in order.
#include <functional>
#include <string>
#include <vector>

#include "IConference.h"
#include "KwThreadManager.h"

namespace kwconftest {

class CRecordingSink : public IConferenceSink
{
public:
    struct CCall
    {
        std::string name;
        int result = 0;
        CQuenSID id;
        CQuenSID id2;
        DWORD word = 0;
        DWORD word2 = 0;
        std::string text;
        DWORD thread = 0;
    };

    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID& aServerID,
                                 const CQuenSID& aTopServerID, DWORD aEnrollFlag) override
    {
        CCall c = Make("JoinConfirm");
        c.result = aResult;
        c.id = aServerID;
        c.id2 = aTopServerID;
        c.word = aEnrollFlag;
        m_NodeID = aUserInfo.GetUserId();
        Push(c);
    }
    void OnLeaveConferenceConfirm() override { Push(Make("LeaveConfirm")); }
    void OnLeaveConference(int aReason, const CQuenSID& aRequestID) override
    {
        CCall c = Make("Leave");
        c.result = aReason;
        c.id = aRequestID;
        Push(c);
    }
    void OnSubConferenceUpdate(WORD aCount, CUpdateSubConference*) override { Push(Count("SubConf", aCount)); }
    void OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster) override
    {
        for (WORD i = 0; i < aCount; ++i) {
            m_Roster.push_back(aRoster[i]);
        }
        Push(Count("Roster", aCount));
    }
    void OnConferenceResourceUpdate(WORD aCount, CUpdateResource*) override { Push(Count("Resource", aCount)); }
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override
    {
        CCall c = Count("Channel", aCount);
        for (WORD i = 0; i < aCount; ++i) {
            c.text += (i ? "," : "") + std::string(aChannels[i].m_Channel.GetName());
        }
        Push(c);
    }
    void OnUserRole(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOld, DWORD aNew) override
    {
        Push(Values("Role", aSrcID, aUpdatedID, aOld, aNew));
    }
    void OnUserPriviledge(const CQuenSID& aSrcID, WORD aCount, CUpdatePriviledge*) override
    {
        CCall c = Count("Priviledge", aCount);
        c.id = aSrcID;
        Push(c);
    }
    void OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOld, DWORD aNew) override
    {
        Push(Values("Status", aSrcID, aUpdatedID, aOld, aNew));
    }
    void OnConferenceStatus(const CQuenSID& aSrcID, CONF_STATUS_TYPE aStatus) override
    {
        Push(Values("ConfStatus", aSrcID, CQuenSID(), aStatus, 0));
    }
    void OnReceiveData(const CQuenSID& aDstID, const CQuenSID& aSrcID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override
    {
        CCall c = Values("Data", aSrcID, aDstID, aDataFlag, static_cast<DWORD>(aPriority));
        c.text.assign(aData, aLength);
        Push(c);
    }
    void OnSessionCreateConfirm(int aResult, const CSessionKey&, const CKwString&, ISessionClient*) override
    {
        CCall c = Make("SessionConfirm");
        c.result = aResult;
        Push(c);
    }
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey&, const CKwString&, ISessionClient*) override
    {
        Push(Make("SessionIndication"));
    }
    void OnSessionClose(int aReason, const CSessionKey&, const CQuenSID&) override
    {
        CCall c = Make("SessionClose");
        c.result = aReason;
        Push(c);
    }
    void OnInviteH323UserRspn(const CQuenSID& aFirst, const CQuenSID& aSecond, const CKwString& aName,
                              int aResult) override
    {
        CCall c = Values("H323", aFirst, aSecond, 0, 0);
        c.result = aResult;
        c.text = aName;
        Push(c);
    }
    void OnDelayTimeIndication(DWORD aDelayCount, DWORD aDelaySecond) override
    {
        Push(Values("Delay", CQuenSID(), CQuenSID(), aDelayCount, aDelaySecond));
    }

    size_t CountOf(const std::string& aName) const
    {
        size_t n = 0;
        for (const CCall& c : m_Calls) {
            n += c.name == aName ? 1 : 0;
        }
        return n;
    }
    const CCall* Last(const std::string& aName) const
    {
        for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it) {
            if (it->name == aName) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::vector<CCall> m_Calls;
    std::vector<CUpdateRoster> m_Roster;
    CQuenSID m_NodeID;
    // Run after each recorded call (for tests that act from inside a sink call).
    std::function<void(const CCall&)> m_OnCall;

private:
    CCall Make(const char* aName)
    {
        CCall c;
        c.name = aName;
        c.thread = CKwThreadManager::GetThreadSelfId();
        return c;
    }
    CCall Count(const char* aName, WORD aCount)
    {
        CCall c = Make(aName);
        c.word = aCount;
        return c;
    }
    CCall Values(const char* aName, const CQuenSID& aID, const CQuenSID& aID2, DWORD aWord, DWORD aWord2)
    {
        CCall c = Make(aName);
        c.id = aID;
        c.id2 = aID2;
        c.word = aWord;
        c.word2 = aWord2;
        return c;
    }
    void Push(const CCall& aCall)
    {
        m_Calls.push_back(aCall);
        if (m_OnCall) {
            m_OnCall(aCall);
        }
    }
};

} // namespace kwconftest
