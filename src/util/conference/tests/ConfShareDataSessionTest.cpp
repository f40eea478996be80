// A shared-data session of a joined conference against the loopback server that serves the meeting's group: the
// reset of the conference answers every retrieve still pending, once each, with a failure (no bytes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ConfSessTestUtil.h"
#include "IFileStore.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"

using namespace kwconftest;

namespace {

const CSessionKey kDocuments(0x100, 0);

class CConfShareDataSessionTest : public CConfSessionLoopbackTest
{
protected:
    void SetUp() override
    {
        // The block store takes its folder once: a scratch cache drive of this test.
        m_Drive = KwTestMakeTempDir("kwconfsd");
        ASSERT_FALSE(m_Drive.empty());
        setenv("KW_CACHE_DRIVES", m_Drive.c_str(), 1);
        ASSERT_EQ(IFileStore::Instance()->Initialize("", 1, FALSE), 0);
        CConfSessionLoopbackTest::SetUp();
        m_Server.ServeSharedData();
    }
    void TearDown() override
    {
        CConfSessionLoopbackTest::TearDown();
        IFileStore::Instance()->UnInitialize();
        KwTestRemoveTree(m_Drive);
    }

    // Joined without a peer listener (blocks go through the server), the session opened and enrolled.
    ISessionClient* EnrolledSession(CClient& aClient, CSessionSink& aSink)
    {
        int off = 0;
        EXPECT_EQ(aClient.conf->SetOption(CONF_OPT_P2P, &off), 0);
        JoinHere(aClient);
        ISessionClient* pSession = Create(aClient, kDocuments);
        if (!pSession) {
            return nullptr;
        }
        EXPECT_EQ(pSession->OpenWith(&aSink), 0);
        EXPECT_EQ(pSession->OpenWithShareSink(&aSink), 0);
        EXPECT_EQ(pSession->Enroll(0, nullptr, CSessRosterInfo(CQuenSID(), 0, "me"), 0), 0);
        EXPECT_TRUE(PumpUntil([&] { return aSink.CountOf("Enroll") == 1; }));
        EXPECT_EQ(aSink.Calls("Enroll").back().result, 0);
        return pSession;
    }

    std::string m_Drive;
};

TEST_F(CConfShareDataSessionTest, AResetAnswersEveryPendingRetrieveOnceWithAFailure)
{
    CClient& c = NewClient(1);
    CSessionSink& sink = NewSink();
    sink.m_pOrder = &m_Order;
    ISessionClient* pSession = EnrolledSession(c, sink);
    ASSERT_NE(pSession, nullptr);
    // Blocks nobody has: the retrieves stay pending.
    DWORD file = 0;
    ASSERT_EQ(pSession->AllocFileHandle(file), 0);
    ASSERT_EQ(pSession->RetrieveShareData(file, 1, 3, CQuenSID()), 0);
    Advance(500);
    ASSERT_EQ(sink.CountOf("Retrieved"), 0u);

    CKwTestLogProbe log;
    IConference::DestoryInstance(c.conf);
    c.conf = nullptr;
    KwTestRunDeferredDeletions();
    Advance(500);
    const std::vector<CSessionSink::CCall> answers = sink.Calls("Retrieved");
    std::multiset<DWORD> blocks;
    for (const CSessionSink::CCall& answer : answers) {
        blocks.insert(answer.flag);
        EXPECT_TRUE(answer.bytes.empty()) << "a failure carries no bytes, block " << answer.flag;
    }
    EXPECT_EQ(blocks, (std::multiset<DWORD>{1, 2, 3})) << "each block answered once";
    EXPECT_EQ(log.CountContaining("Assert failed"), 0u);
    // The component hears the answers before its detach, and nothing after it.
    ASSERT_GE(m_Order.size(), 4u);
    const std::vector<std::string> tail(m_Order.end() - 4, m_Order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Retrieved", "Retrieved", "Retrieved", "Detach"}));
}

} // namespace
