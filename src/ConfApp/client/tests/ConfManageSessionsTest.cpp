// Sessions to components: what the controller asks the loopback server for, and what becomes of each session the
// server creates, announces or closes, with fake component libraries standing for the features.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ComponentContainer.h"
#include "FakeComponentCalls.h"
#include "MeetCoreCapture.h"
#include "KwTestMeetingHost.h"
#include "KwTestTool.h"
#include "MainFrame.h"
#include "QuenSvrSessionCreateRqstPdu.h"
#include "QuenSvrUpdateConfResourcePdu.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

constexpr DWORD kChatOnly = 1u << 30;
constexpr DWORD kChatQAPolling = (1u << 30) | (1u << 26) | (1u << 25);

CKwMessageBlock Block(const std::string& aBytes)
{
    return CKwMessageBlock(static_cast<DWORD>(aBytes.size()), aBytes.data(), CKwMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(aBytes.size()));
}

// The four words of the entry of a session type, or "none".
std::string Entry(const CConfManage& aManage, DWORD aType)
{
    for (const CConfSessionRequest& r : aManage.m_ConfCreateInfo.m_SessionRequests) {
        if (r.m_dwSessionType == aType) {
            return std::to_string(r.m_dwWords[0]) + std::to_string(r.m_dwWords[1]) + std::to_string(r.m_dwWords[2]);
        }
    }
    return "none";
}

class ConfManageSessionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Host.IsReady());
        m_Log = m_Host.Folder() + "/calls.txt";
        setenv("KW_FAKE_COMPONENT_LOG", m_Log.c_str(), 1);
        CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
    }
    void TearDown() override
    {
        for (auto& who : m_Host.Participants()) {
            who->m_pManage->RemoveAllModules();
        }
        CComponentContainer::SetFolder("");
        unsetenv("KW_FAKE_COMPONENT_LOG");
        unlink(m_Log.c_str());
    }

    // The fakes' calls since the last look.
    std::vector<std::string> TakeCalls() { return TakeFakeComponentCalls(m_Log); }
    static bool Has(const std::vector<std::string>& aCalls, const std::string& aCall)
    {
        for (const std::string& line : aCalls) {
            if (line == aCall) {
                return true;
            }
        }
        return false;
    }

    CParticipant& Open(DWORD aUser, DWORD aSessionLoad, bool aHost)
    {
        CKwTestMeetingKeys keys = m_Host.MeetingKeys(aUser);
        KwTestSetMeetingKey(keys, "SessionLoad", std::to_string(aSessionLoad));
        if (aHost) {
            KwTestSetMeetingKey(keys, "UserRole", "Host");
        }
        return m_Host.AddParticipant(keys);
    }

    CKwTestMeetingHost m_Host;
    std::string m_Log;
};

// A meeting that allows only chat asks for that one session; asking again asks for nothing until it has closed.
// A participant who comes later asks for it too and is given the one that exists.
TEST_F(ConfManageSessionsTest, OnlyAllowedSessionsAreAskedForAndAgainOnlyOnceClosed)
{
    m_Host.Server().SetEnrollFlag(1);
    CParticipant& chair = Open(90, kChatOnly, true);
    CConfManage& m = *chair.m_pManage;
    ASSERT_EQ(m_Host.Join(chair), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return Entry(m, 0x4) == "111"; }, "the chat session created"));
    EXPECT_EQ(m_Host.Server().CountOf(QUEN_PDU_SESSION_CREATE_RQST), 1u);
    for (const CConfSessionRequest& r : m.m_ConfCreateInfo.m_SessionRequests) {
        EXPECT_TRUE(r.m_dwSessionType == 0 || r.m_dwSessionType == 0x4) << r.m_dwSessionType;
    }
    EXPECT_TRUE(m.m_ChatManage.HasComponent());
    EXPECT_TRUE(Has(TakeCalls(), "kwchat Attach session"));
    EXPECT_EQ(m.m_nLastError, 0);

    EXPECT_EQ(m.CreateAllSessions(), 2);
    m_Host.Settle();
    EXPECT_EQ(m_Host.Server().CountOf(QUEN_PDU_SESSION_CREATE_RQST), 1u);

    CParticipant& late = Open(91, kChatOnly, false);
    ASSERT_EQ(m_Host.Join(late), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return Entry(*late.m_pManage, 0x4) == "111"; }, "the late joiner's chat"));
    EXPECT_EQ(m_Host.Server().CountOf(QUEN_PDU_SESSION_CREATE_RQST), 2u);
    EXPECT_EQ(m_Host.Server().SessionCount(m.m_ConfCreateInfo.m_strConfID), 1u);
    EXPECT_TRUE(late.m_pManage->m_ChatManage.HasComponent());

    const CSessionKey key = *m.m_ChatManage.GetSessionKey();
    ASSERT_EQ(key.nSessionType, 0x4);
    ASSERT_EQ(m.GetConference()->CloseSession(key, 0), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return Entry(m, 0x4) == "000" && Entry(*late.m_pManage, 0x4) == "000"; },
                                 "the closed session forgotten"));
    EXPECT_FALSE(m.m_ChatManage.HasComponent());
    EXPECT_FALSE(late.m_pManage->m_ChatManage.HasComponent());
    EXPECT_EQ(m.CreateAllSessions(), 2);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return Entry(m, 0x4) == "111"; }, "the chat session again"));
    EXPECT_EQ(m_Host.Server().CountOf(QUEN_PDU_SESSION_CREATE_RQST), 3u);
}

// The sink's bookkeeping without a server: refused requests, refused and failed creations, and the network report
// an indication gives, which chat leaves to the bottom splitter.
TEST_F(ConfManageSessionsTest, RefusalsAndFailuresLeaveTheirMarks)
{
    CParticipant& p = Open(92, kChatQAPolling, false);
    CConfManage& m = *p.m_pManage;
    IConference* conference = m.GetConference();
    m.SetConference(nullptr);
    // Every entry is asked for although each request is refused.
    EXPECT_EQ(m.CreateAllSessions(), 2);
    EXPECT_EQ(Entry(m, 0x4), "100");
    EXPECT_EQ(Entry(m, 0x400), "100");
    EXPECT_EQ(Entry(m, 0x1000), "100");
    EXPECT_EQ(m.m_nLastError, KW_CONF_CREATE_NO_CONFERENCE);
    m.SetConference(conference);

    // The server refused the chat session: nothing is made, the entry stays as it was.
    m.OnSessionCreateConfirm(10001, CSessionKey(0x4, 7), "chat", nullptr);
    EXPECT_EQ(Entry(m, 0x4), "100");
    EXPECT_EQ(m.m_nLastError, 10001);
    EXPECT_FALSE(m.m_ChatManage.HasComponent());
    EXPECT_TRUE(TakeCalls().empty());

    const CQuenSID creator(0x7700);
    int session = 0;
    auto* client = reinterpret_cast<ISessionClient*>(&session);
    struct CCase
    {
        const char* m_Name;
        WORD m_Type;
        const char* m_Entry;
        bool m_Reported; // the network report posted
        LPARAM m_Report;
    } const cases[] = {
        // Chat shows the bottom splitter instead of the report.
        {"chat", 0x4, "111", false, 0},
        // No polling library among the fakes: answered, not created, and the report says a session is missing.
        {"polling without its library", 0x1000, "110", true, KW_CONF_CREATE_NORMAL},
        // A type no entry names is served all the same; the report still comes.
        {"application sharing, no entry", 0x800, "none", true, KW_CONF_CREATE_NORMAL},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.m_Name);
        m.m_SplitterB.SetState(FALSE);
        m.m_nConfState = KW_CONF_STATE_ENROLLED;
        const size_t before = p.m_FrameEvents.size();
        m.OnSessionCreateIndication(creator, CSessionKey(k.m_Type, 3), "text", client);
        m_Host.Settle();
        EXPECT_EQ(Entry(m, k.m_Type), k.m_Entry);
        EXPECT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
        size_t reports = 0;
        for (size_t i = before; i < p.m_FrameEvents.size(); ++i) {
            reports += p.m_FrameEvents[i].m_nMessage == KW_MSG_CONF_CREATE_STATE ? 1 : 0;
        }
        EXPECT_EQ(reports, k.m_Reported ? 1u : 0u);
        if (k.m_Reported) {
            EXPECT_EQ(p.LastParam(KW_MSG_CONF_CREATE_STATE), k.m_Report);
        }
        EXPECT_EQ(m.m_SplitterB.GetState() != FALSE, k.m_Type == 0x4);
    }
    // Closing forgets the entry and lets the component go with the session's reason.
    TakeCalls();
    m.OnSessionClose(40300, CSessionKey(0x4, 3), creator);
    EXPECT_EQ(Entry(m, 0x4), "000");
    EXPECT_EQ(m.m_nLastError, 40300);
    EXPECT_FALSE(m.m_ChatManage.HasComponent());
    EXPECT_TRUE(Has(TakeCalls(), "kwchat Detach 40300"));
}

// Chat and Q&A are linked by whichever comes second; a re-attach links nothing.
TEST_F(ConfManageSessionsTest, ChatAndQuestionsAreLinkedOnNewCreationOnly)
{
    const std::string link = "kwchat SetQAWindow " + std::to_string(0x5150);
    for (bool chatFirst : {true, false}) {
        SCOPED_TRACE(chatFirst ? "chat first" : "questions first");
        CParticipant& p = Open(chatFirst ? 93 : 94, kChatQAPolling, false);
        CConfManage& m = *p.m_pManage;
        m.m_bHostSeen = 1; // both components count as ready once made
        int session = 0;
        auto* client = reinterpret_cast<ISessionClient*>(&session);
        const CQuenSID creator(0x7700);
        const WORD first = chatFirst ? 0x4 : 0x400;
        const WORD second = chatFirst ? 0x400 : 0x4;
        TakeCalls();
        m.OnSessionCreateIndication(creator, CSessionKey(first, 1), "", client);
        EXPECT_FALSE(Has(TakeCalls(), link));
        m.OnSessionCreateIndication(creator, CSessionKey(second, 2), "", client);
        EXPECT_TRUE(Has(TakeCalls(), link));
        for (WORD again : {first, second}) {
            m.OnSessionCreateIndication(creator, CSessionKey(again, 3), "", client);
            const std::vector<std::string> calls = TakeCalls();
            EXPECT_FALSE(Has(calls, link)) << again;
            EXPECT_FALSE(Has(calls, std::string(again == 0x4 ? "kwchat" : "kwqa") + " instance new")) << again;
        }
        m.RemoveAllModules();
    }
}

// The follow-ups of the other kinds: the limits of files and videos once ready, the video's quality, full-screen
// flag and show, the voice's show; both on a creation and on a re-attach.
TEST_F(ConfManageSessionsTest, EachKindGetsItsFollowUpsAfterCreationAndReattach)
{
    CParticipant& p = Open(95, kChatOnly, false);
    CConfManage& m = *p.m_pManage;
    m.m_bHostSeen = 1;
    m.m_ConfCreateInfo.m_dwUploadFileMaxSize = 1234;
    m.m_ConfCreateInfo.m_dwVideoFileMaxSize = 5678;
    m.m_ConfCreateInfo.m_dwVideoQuality = 3;
    m.m_ConfCreateInfo.m_dwVideoFullScreenFlag = 1;
    int session = 0;
    auto* client = reinterpret_cast<ISessionClient*>(&session);
    struct CCase
    {
        WORD m_Type;
        std::vector<std::string> m_Calls; // in this order among the calls
    } const cases[] = {
        {0x8, {"kwft Attach session", "kwft SetMaxUploadSize 1234"}},
        {0x200, {"kwmp Attach session", "kwmp SetMaxVideoFileSize 5678"}},
        {0x20, {"kwav Attach session", "kwav SetVideoQuality 3", "kwav HandleAVCmd 1", "kwav Show 1"}},
        {0x10, {"kwav Attach session", "kwav Show 1"}},
    };
    for (bool again : {false, true}) {
        for (const CCase& k : cases) {
            SCOPED_TRACE(std::to_string(k.m_Type) + (again ? " re-attached" : " created"));
            TakeCalls();
            m.OnSessionCreateIndication(CQuenSID(0x7700), CSessionKey(k.m_Type, 1), "", client);
            const std::vector<std::string> calls = TakeCalls();
            size_t at = 0;
            for (const std::string& want : k.m_Calls) {
                while (at < calls.size() && calls[at] != want) {
                    ++at;
                }
                EXPECT_LT(at, calls.size()) << want;
            }
            EXPECT_EQ(Has(calls, k.m_Calls[0].substr(0, 4) + " instance new"), !again);
            EXPECT_EQ(Entry(m, k.m_Type), "none");
        }
    }
    EXPECT_TRUE(m.m_VideoManage.HasComponent());
    EXPECT_TRUE(m.m_VoiceManage.HasComponent());
}

// Removing all components lets each go in its order with the local reason and leaves the entries alone.
TEST_F(ConfManageSessionsTest, RemovingAllModulesDetachesEachLocally)
{
    CParticipant& p = Open(96, kChatQAPolling, false);
    CConfManage& m = *p.m_pManage;
    int session = 0;
    auto* client = reinterpret_cast<ISessionClient*>(&session);
    for (WORD type : {WORD(0x4), WORD(0x400), WORD(0x8), WORD(0x10)}) {
        m.OnSessionCreateIndication(CQuenSID(0x7700), CSessionKey(type, 1), "", client);
    }
    TakeCalls();
    m.RemoveAllModules();
    std::vector<std::string> detached;
    for (const std::string& line : TakeCalls()) {
        if (line.ends_with(" Detach 40398")) {
            detached.push_back(line.substr(0, line.find(' ')));
        }
    }
    EXPECT_EQ(detached, (std::vector<std::string>{"kwft", "kwchat", "kwqa", "kwav"}));
    EXPECT_EQ(Entry(m, 0x4), "111");
    EXPECT_FALSE(m.m_ChatManage.HasComponent());
}

// tshark on a host's join: the default resources go out first, then the session requests in the entries' order.
TEST_F(ConfManageSessionsTest, CapturedHostJoinSendsTheDefaultsThenTheSessionRequests)
{
    m_Host.Server().SetEnrollFlag(1);
    CKwTestCapture capture;
    int port = 0;
    KW_MEETCORE_REQUIRE_CAPTURE(m_Host, capture, port);
    CParticipant& chair = Open(97, kChatQAPolling, true);
    ASSERT_EQ(m_Host.Join(chair), 0);
    ASSERT_TRUE(m_Host.PumpUntil([&] { return m_Host.Server().CountOf(QUEN_PDU_SESSION_CREATE_RQST) == 3; },
                                 "three session requests"));
    m_Host.Settle();
    ASSERT_TRUE(capture.Stop());

    // What went to the server after the enrolment, read back from the wire, as resource types and session types.
    const std::vector<KwTestTcpFlow> flows = capture.TcpFlows();
    std::vector<std::string> seen;
    size_t flow = 0;
    size_t at = 0;
    for (const CKwConfServer::CRecord& r : m_Host.Server().Records()) {
        if (r.type != QUEN_PDU_UPDATE_CONF_RESOURCE && r.type != QUEN_PDU_SESSION_CREATE_RQST) {
            continue;
        }
        bool found = false;
        for (; flow < flows.size() && !found; ++flow, at = 0) {
            if (flows[flow].dstPort != port) {
                continue;
            }
            const size_t hit = flows[flow].bytes.find(r.bytes, at);
            if (hit != std::string::npos) {
                at = hit + r.bytes.size();
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found) << "unit " << r.type << " on the wire in order";
        CKwMessageBlock block = Block(r.bytes);
        CQuenSvrPduBase* pdu = nullptr;
        ASSERT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
        if (r.type == QUEN_PDU_UPDATE_CONF_RESOURCE) {
            auto* update = static_cast<CQuenSvrUpdateConfResourcePdu*>(pdu);
            seen.push_back("resource " + std::to_string(update->GetUpdateResources()[0].m_Resource.GetType()));
        } else {
            auto* request = static_cast<CQuenSvrSessionCreateRqstPdu*>(pdu);
            seen.push_back("session " + std::to_string(request->GetSessionKey().nSessionType));
        }
        pdu->ReleaseReference();
    }
    // The host's claims of the free resources may follow; nothing else is asked for.
    const std::vector<std::string> expected = {"resource 15", "resource 6", "resource 5",   "resource 3",  "resource 8",
                                               "resource 9",  "session 4",  "session 1024", "session 4096"};
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + expected.size()), expected);
    for (size_t i = expected.size(); i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].rfind("resource ", 0), 0u) << seen[i];
    }
}

} // namespace
