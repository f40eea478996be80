/*
 * Gives conference tests sinks and a connection that write down what they are told, and a fixture
 * that runs a real conference server inside the test process. A test creates clients, starts a
 * join or a session, and then pumps until the wanted call appears in a client's sink. The records
 * only grow, so helpers note a count first and wait for one more. Time is held still and moves
 * only through the fixture's pumping and advancing. Conferences have to be destroyed while their
 * sinks and the server still exist, which the teardown order ensures.
 */
#pragma once
// Helpers of the conference tests: a sink that records every call in order, and a connection double.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "IConference.h"
#include "IConnProvider.h"
#include "KwNetworkInterface.h"
#include "KwThreadManager.h"

namespace kwconftest {

// Records without a lock, unlike CSessionSink, so the calls must arrive on the thread that reads
// them. Each entry notes its thread, which lets a test check that.
class CRecordingSink : public IConferenceSink
{
public:
    // One flat record serves every call. Which fields are filled depends on the name, and the rest
    // keep their defaults, so a 0 may simply mean that the call has no such value.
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
        // Borrowed: recording takes no reference, so the entry does not keep the session alive.
        ISessionClient* session = nullptr;
        CSessionKey key;
    };

    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID& aServerID,
                                 const CQuenSID& aTopServerID, DWORD aEnrollFlag) override
    {
        CCall c = Make("JoinConfirm");
        c.result = aResult;
        c.id = aServerID;
        c.id2 = aTopServerID;
        c.word = aEnrollFlag;
        // Stored before Push so that m_OnCall already sees the new value. It is taken from failed
        // confirmations too, so check the result before relying on it.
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
        // Entries pile up over calls: an update of two followed by one of one leaves three. This
        // is the history of updates, not the present roster.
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
            // Joins the names with commas, so channels a and b give "a,b". No channels give an
            // empty text and a word of 0.
            c.text += (i ? "," : "") + std::string(aChannels[i].m_Channel.GetName());
        }
        Push(c);
    }
    void OnUserRole(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOld, DWORD aNew) override
    {
        // For role and status changes word holds the old value and word2 the new one.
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
        // This interface passes the destination first, but the record keeps the source in id and
        // the destination in id2, as CSessionSink does. The priority goes to word2.
        CCall c = Values("Data", aSrcID, aDstID, aDataFlag, static_cast<DWORD>(aPriority));
        // Assigned with its length, so zero bytes inside the data are kept.
        c.text.assign(aData, aLength);
        Push(c);
    }
    void OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString& aText,
                                ISessionClient* aSession) override
    {
        CCall c = Make("SessionConfirm");
        c.result = aResult;
        c.key = aKey;
        c.text = aText;
        c.session = aSession;
        Push(c);
    }
    void OnSessionCreateIndication(const CQuenSID& aCreator, const CSessionKey& aKey, const CKwString& aText,
                                   ISessionClient* aSession) override
    {
        CCall c = Make("SessionIndication");
        c.id = aCreator;
        c.key = aKey;
        c.text = aText;
        c.session = aSession;
        Push(c);
    }
    void OnSessionClose(int aReason, const CSessionKey& aKey, const CQuenSID& aSrcID) override
    {
        CCall c = Make("SessionClose");
        c.result = aReason;
        c.key = aKey;
        c.id = aSrcID;
        Push(c);
        // Only the close is entered in the shared order. It follows Push, so whatever m_OnCall
        // does in response is entered ahead of it.
        if (m_pOrder) {
            m_pOrder->push_back("SessionClose");
        }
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

    // Counts since the sink was made. To wait for a further call, take the count first and wait
    // for one more, as JoinHere does.
    size_t CountOf(const std::string& aName) const
    {
        size_t n = 0;
        for (const CCall& c : m_Calls) {
            n += c.name == aName ? 1 : 0;
        }
        return n;
    }
    // Searches from the newest call back and returns null when there is none. The pointer leads
    // into m_Calls, so the next recorded call may invalidate it; copy the entry if it is needed
    // for longer.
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
    // Shared with session sinks to see the order of calls across sinks.
    std::vector<std::string>* m_pOrder = nullptr;

private:
    CCall Make(const char* aName)
    {
        CCall c;
        c.name = aName;
        // Taken while the call is running, so it names the thread that delivered it.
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
            // Receives the caller's own record and not a reference into m_Calls: a hook that sets
            // off another sink call makes the vector grow, and such a reference could then dangle.
            m_OnCall(aCall);
        }
    }
};

// A component's sink of one session: every call recorded under a lock (voice arrives on the network thread).
class CSessionSink : public ISessionClientSink, public IShareDataSink
{
public:
    // Here flag takes whatever number the call carries: a count, a new status, the data flags or a
    // block handle.
    struct CCall
    {
        std::string name;
        int result = 0;
        CQuenSID id;
        CQuenSID id2;
        DWORD flag = 0;
        std::string bytes;
        DWORD thread = 0;
    };

    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override
    {
        // Keeps the user and the top server; the plain server ID is dropped, so a test cannot
        // check it here.
        CCall c = Make("Enroll");
        c.result = aResult;
        c.id = aUserID;
        c.id2 = aTopServerID;
        (void)aServerID;
        Push(c);
    }
    void OnDetach(int aReason) override
    {
        CCall c = Make("Detach");
        c.result = aReason;
        Push(c);
    }
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster*) override { Push(Count("Roster", aCount)); }
    void OnUpdateResource(WORD aCount, CUpdateResource*) override { Push(Count("Resource", aCount)); }
    void OnChannelUpdate(WORD aCount, CUpdateChannel*) override { Push(Count("Channel", aCount)); }
    void OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD, DWORD aNew) override
    {
        CCall c = Make("Status");
        c.id = aSrcID;
        c.id2 = aUpdatedID;
        // Only the new status is kept, whereas CRecordingSink keeps the old one as well.
        c.flag = aNew;
        Push(c);
    }
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority, DWORD aDataFlag, DWORD aLength,
                       const char* aData) override
    {
        CCall c = Make("Data");
        c.id = aSrcID;
        c.id2 = aDstID;
        c.flag = aDataFlag;
        c.bytes.assign(aData, aLength);
        Push(c);
    }
    void OnQueryUserID(const CQuenSID& aNodeID, const CQuenSID& aQueriedID) override
    {
        CCall c = Make("Query");
        c.id = aNodeID;
        c.id2 = aQueriedID;
        Push(c);
    }
    void OnSendShareDataConfirm(DWORD, DWORD aBlockHandle, int aResult) override
    {
        CCall c = Make("ShareConfirm");
        c.flag = aBlockHandle;
        c.result = aResult;
        Push(c);
    }
    void OnRetrieveShareDataConfirm(DWORD, DWORD aBlockHandle, DWORD aLength, const char* aData) override
    {
        CCall c = Make("Retrieved");
        c.flag = aBlockHandle;
        // Null data is recorded as empty bytes whatever length came with it, because building a
        // string from a null pointer is undefined. A null with length 100 therefore gives "", the
        // same as a block of length 0.
        c.bytes.assign(aData ? aData : "", aData ? aLength : 0);
        Push(c);
    }

    size_t CountOf(const std::string& aName)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        size_t n = 0;
        for (const CCall& c : m_Calls) {
            n += c.name == aName ? 1 : 0;
        }
        return n;
    }
    // A copy of the calls of that name, in order.
    std::vector<CCall> Calls(const std::string& aName)
    {
        // The copies are made under the lock because another thread may be appending. A pointer
        // such as CRecordingSink::Last returns could go stale as soon as the lock was released.
        std::lock_guard<std::mutex> lock(m_Lock);
        std::vector<CCall> out;
        for (const CCall& c : m_Calls) {
            if (c.name == aName) {
                out.push_back(c);
            }
        }
        return out;
    }

    // Borrowed and optional. Each entry is m_Name followed by the call's name, so a sink named "a"
    // adds "aDetach", which tells several sinks apart in one list.
    std::vector<std::string>* m_pOrder = nullptr;
    std::string m_Name;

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
        c.flag = aCount;
        return c;
    }
    void Push(const CCall& aCall)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Calls.push_back(aCall);
        if (m_pOrder) {
            m_pOrder->push_back(m_Name + aCall.name);
        }
    }

    std::mutex m_Lock;
    std::vector<CCall> m_Calls;
};

// A connection double: records what it is given, and refuses the send of one attempt (m_nRefuseAt, counted from 1).
class CFakeConnection : public IConnection
{
public:
    DWORD AddReference() override { return ++m_nRef; }
    // Reaching 0 frees nothing, because the test owns the double. m_nRef can thus be read
    // afterwards to see whether references taken and released balance.
    DWORD ReleaseReference() override { return --m_nRef; }
    int SetSink(IConnectionSink* aSink) override
    {
        m_pSink = aSink;
        return 0;
    }
    int SendData(CKwMessageBlock& aData, DWORD aReliability, DWORD aFlag, DWORD aValue) override
    {
        // Counted before the comparison, so refused attempts count as well. With m_nRefuseAt at 2,
        // the first send passes, the second returns 10015 and the third passes, leaving three
        // attempts and two entries in m_Sent. The default 0 never matches, since the count is at
        // least 1 here.
        ++m_nAttempts;
        if (m_nRefuseAt == m_nAttempts) {
            // Returns before the block is touched, so a refused block keeps its unread data and
            // the sender can offer it again.
            return 10015;
        }
        m_Sent.push_back(aData.FlattenChained());
        m_Params.push_back({aReliability, aFlag, aValue});
        // Marks the whole chain as read, which is how the sender's block differs after an accepted
        // send. It has to follow the flattening, which would otherwise find nothing left to copy.
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return 0;
    }
    int Disconnect(int aReason) override
    {
        m_Disconnects.push_back(aReason);
        return 0;
    }
    int GetOption(DWORD aType, void* aValue) override
    {
        // The one option answered; the caller must pass the address of a DWORD. Any other type
        // gives 10008 and leaves the caller's value as it was.
        if (aType == KW_OPT_TRANSPORT_TYPE) {
            *static_cast<DWORD*>(aValue) = m_dwType;
            return 0;
        }
        return 10008;
    }
    int SetOption(DWORD aType, DWORD aValue) override
    {
        m_Options.push_back({aType, aValue});
        return 0;
    }

    int m_nRef = 0;
    IConnectionSink* m_pSink = nullptr;
    DWORD m_dwType = 0x74000001; // reliable TCP
    int m_nAttempts = 0;
    int m_nRefuseAt = 0;
    std::vector<std::string> m_Sent;
    // Runs parallel to m_Sent: entry i holds the reliability, flag and value of the i-th accepted
    // send.
    std::vector<std::vector<DWORD>> m_Params;
    std::vector<int> m_Disconnects;
    std::vector<std::pair<DWORD, DWORD>> m_Options;
};

} // namespace kwconftest

// ---- the loopback fixture: the conference server in this process, on the provider's listener, and conference
// objects of this (the conference) thread.
#include <gtest/gtest.h>

#include <memory>

#include "../../network/tests/KwConnectorTestUtil.h"
#include "ConfPing.h"
#include "ConfSession.h"
#include "Conference.h"
#include "IConnProvider.h"
#include "KwConfServer.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwTestClockHeld.h"
#include "KwTestDeferredDeletions.h"
#include "KwTestPorts.h"
#include "KwTestSettle.h"

namespace kwconftest {

// The conference is given the address of the sink in this object, so a client must not move and
// must outlive its conference. That is why the fixture keeps clients on the heap.
struct CClient
{
    CRecordingSink sink;
    IConference* conf = nullptr;
    // An unchecked downcast, valid because the factory's objects are CConference. It gives null
    // while conf is null.
    CConference* Get() const { return static_cast<CConference*>(conf); }
};

class CConfLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pProvider = IConnProvider::Instance();
        ASSERT_NE(m_pProvider, nullptr);
        // The provider is one shared instance that outlives a test, so it is torn down and its
        // timer started again before this test's server begins to listen.
        m_pProvider->Destroy();
        m_pProvider->StartCheckTimer();
        // The lambda tries one port and reports whether the server could start on it; a final 0
        // means that no port worked, and the test stops here.
        ASSERT_NE(KwTestListenOnSomePort([&](WORD aPort) { return m_Server.Start(aPort) == 0; }), 0);
        m_wPort = m_Server.GetPort();
        // Switched on before any client exists, so that even the first ping is counted.
        m_Server.SetRecording(true);
    }
    void TearDown() override
    {
        for (auto& c : m_Clients) {
            // Null when creation failed, or when a test destroyed the conference itself and
            // cleared the pointer; such a test must clear it, or the object is destroyed twice.
            if (c->conf) {
                IConference::DestoryInstance(c->conf);
                c->conf = nullptr;
            }
        }
        // Runs what destroying the conferences put off while the server and the provider are still
        // there. The second run below does the same for the deletions that stopping those two
        // leaves behind.
        KwTestRunDeferredDeletions();
        m_Server.Stop();
        m_pProvider->Destroy();
        KwTestRunDeferredDeletions();
    }

    // Runs this thread (the server's and the clients') and the network thread until neither has anything ready.
    static void Settle() { KwTestSettle(); }
    // Waits for what the loopback server answers, or what is reported on the next tick.
    static bool PumpUntil(const std::function<bool()>& aDone, DWORD aMs = 10000)
    {
        return KwTestAdvanceUntil(aDone, "the awaited call", 2 * kKwTestTickMs, aMs);
    }
    // Moves the held clock by aMs in steps of 250 ms, settling this thread and the network thread after each.
    static void Advance(LONGLONG aMs)
    {
        // Work that is already waiting runs before time moves, so timers it starts are measured
        // from the current time.
        KwTestSettle();
        for (LONGLONG done = 0; done < aMs; done += 250) {
            // The last step is only what remains, so 600 ms goes as 250, 250 and 100. Small steps
            // let a timer started by another timer begin near its proper time; a single jump would
            // start it only at the end.
            KwPlatformClockAdvance(aMs - done < 250 ? aMs - done : 250);
            KwTestSettle();
        }
    }

    std::string Controller() const { return "127.0.0.1:" + std::to_string(m_wPort); }

    CClient& NewClient(DWORD aUser, const char* aConfID = "C1")
    {
        // The vector holds pointers, so references returned earlier stay valid as more clients are
        // added.
        m_Clients.emplace_back(new CClient);
        CClient& c = *m_Clients.back();
        // The site is always 1, so two living clients of the same conference need different user
        // numbers; a repeated pair gives 10012 and fails here. This check does not stop the test,
        // so conf may be null afterwards.
        EXPECT_EQ(IConference::CreateInstance(aConfID, CCmUserID(1, aUser), &c.sink, c.conf), 0);
        return c;
    }

    static CQuenRosterInfo Roster(const CClient& aClient, DWORD aRole = 0x10000000)
    {
        CQuenRosterInfo r;
        r.SetImUserId(aClient.Get()->GetUserID());
        // The explicit length 2 makes the zero byte part of the name, which the one-argument form
        // would drop.
        r.SetImUserName(CKwString("a\0", 2));
        r.SetRole(aRole);
        r.SetArea("north");
        return r;
    }

    int Join(CClient& aClient, const std::vector<std::string>& aControllers, BOOL aSingle = FALSE,
             DWORD aRole = 0x10000000)
    {
        CConfDetailInfo info;
        info.m_confID = aClient.Get()->GetConfID();
        info.m_strPassword = "secret";
        std::vector<CKwString> list(aControllers.begin(), aControllers.end());
        // The result tells only whether the join was started; its outcome comes later as a
        // JoinConfirm. The address list is a local that ends with this function.
        return aClient.conf->JoinConference(info, Roster(aClient, aRole), static_cast<WORD>(list.size()), list.data(),
                                            aSingle, 0);
    }

    // Joins through this server and waits for the confirmation.
    void JoinHere(CClient& aClient, DWORD aRole = 0x10000000)
    {
        // Lets the same client join again: with one confirmation already recorded, the wait is for
        // the second and is not satisfied by the old one.
        const size_t before = aClient.sink.CountOf("JoinConfirm");
        // A failed ASSERT leaves only this helper and not the calling test, which runs on unless
        // it checks for a fatal failure.
        ASSERT_EQ(Join(aClient, {Controller()}, FALSE, aRole), 0);
        ASSERT_TRUE(PumpUntil([&] { return aClient.sink.CountOf("JoinConfirm") == before + 1; }));
        ASSERT_EQ(aClient.sink.Last("JoinConfirm")->result, 0);
        ASSERT_EQ(aClient.Get()->GetStatus(), CONF_STATUS_ENROLL_SUCCESS);
    }

    // Held for the whole test: only the tests' advances move the server's and the clients' timers.
    CKwTestClockHeld m_Held;
    IConnProvider* m_pProvider = nullptr;
    WORD m_wPort = 0;
    CKwConfServer m_Server;
    // Declared after m_Server and so destroyed before it. By then TearDown has already destroyed
    // the conferences that call these sinks.
    std::vector<std::unique_ptr<CClient>> m_Clients;
};

// The fixture of the session tests: sessions asked for and told of, and component sinks that outlive the
// conferences (the reset detaches every session through its sink).
class CConfSessionLoopbackTest : public CConfLoopbackTest
{
protected:
    // Asks for the session and waits for its confirmation; the session, or null when refused.
    ISessionClient* Create(CClient& aClient, const CSessionKey& aKey, const char* aText = "")
    {
        const size_t before = aClient.sink.CountOf("SessionConfirm");
        // 0 means only that the request was accepted for sending; a refusal shows in the
        // confirmation, whose session is then null.
        EXPECT_EQ(aClient.conf->CreateSession(aKey, 0, nullptr, aText), 0);
        EXPECT_TRUE(PumpUntil([&] { return aClient.sink.CountOf("SessionConfirm") == before + 1; }));
        // Should the wait fail, this may still be an earlier confirmation and return an older
        // session; the failed EXPECT above is what marks the test.
        const CRecordingSink::CCall* c = aClient.sink.Last("SessionConfirm");
        return c ? c->session : nullptr;
    }
    // The session another participant was told of.
    ISessionClient* Indicated(CClient& aClient, const CSessionKey& aKey)
    {
        // Looks only at the latest indication. If sessions A and then B have been indicated,
        // asking for A waits in vain, so call this for each session before the next one is
        // created.
        EXPECT_TRUE(PumpUntil([&] {
            const CRecordingSink::CCall* c = aClient.sink.Last("SessionIndication");
            return c && c->key == aKey;
        }));
        const CRecordingSink::CCall* c = aClient.sink.Last("SessionIndication");
        return c ? c->session : nullptr;
    }
    CSessionSink& NewSink(const char* aName = "")
    {
        m_Sinks.emplace_back(new CSessionSink);
        // The name prefixes this sink's entries in a shared order list, so it should be unique
        // among the sinks that share one.
        m_Sinks.back()->m_Name = aName;
        return *m_Sinks.back();
    }
    static CConfSession* Impl(ISessionClient* aSession) { return static_cast<CConfSession*>(aSession); }

    // TearDown runs before a fixture's members are destroyed, so these sinks still exist when
    // destroying the conferences detaches the sessions.
    std::vector<std::unique_ptr<CSessionSink>> m_Sinks;
    // Sinks write into it up to the reset.
    std::vector<std::string> m_Order;
};

} // namespace kwconftest
