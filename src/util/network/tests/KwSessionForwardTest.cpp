// Forwarding sessions: one message to many network-thread transports, from the network thread or from another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/KwSessionManager.h"
#include "KwThreadProxyTestUtil.h"
#include "KwUtilClasses.h"

namespace {

using namespace kwpxtest;

typedef CKwThreadManager TM;

// Gives each test a session and three fake transports on which the test holds one reference each.
// Any count above one is therefore a reference held by the session.
class CSessionForwardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, TM::Instance());
        ASSERT_EQ(KW_OK, CKwSessionManager::Instance()->CreateSessionForward(m_pSession));
        ASSERT_NE(nullptr, m_pSession);
        EXPECT_EQ(&CKwSessionManager::s_kwSessionManagerSingleton, CKwSessionManager::Instance());
        // The fakes are made, read and released on the network thread; TearDown checks that
        // nothing else touched them from another thread.
        OnNetworkVoid([&] {
            for (int i = 0; i < 3; ++i) {
                CFakeTransport* p = new CFakeTransport;
                p->AddReference();
                m_Trpts.push_back(p);
            }
        });
    }
    // The session goes first and the queues are run before the counts are read, since its
    // references may be dropped by work still queued. The null check covers a SetUp that failed
    // before a session was created.
    void TearDown() override
    {
        if (m_pSession)
            m_pSession->ReleaseReference();
        KwTestSettle();
        OnNetworkVoid([&] {
            for (CFakeTransport* p : m_Trpts) {
                EXPECT_EQ(1, p->Refs()); // the session let every entry go
                EXPECT_TRUE(p->OnlyNetworkThread());
                p->ReleaseReference();
            }
        });
    }
    // Reads the texts on the network thread. Tests that send from the user thread rely on this
    // read running behind the sends already queued there.
    std::vector<std::string> SentByAll()
    {
        std::vector<std::string> sent;
        OnNetworkVoid([&] {
            for (CFakeTransport* p : m_Trpts)
                sent.push_back(p->Sent());
        });
        return sent;
    }

    IKwSessionOneForwardMany* m_pSession = NULL;
    std::vector<CFakeTransport*> m_Trpts;
};

TEST_F(CSessionForwardTest, EveryEntryButTheExcludedGetsTheWholeMessage)
{
    // An entry is one addition, not one transport: 0, 2, 0 makes transport 0 receive "msgmsg",
    // while transport 1, never added, stays empty. Excluding a transport skips all its entries, as
    // the last case shows with 0 added twice.
    struct
    {
        const char* pszName;
        std::vector<int> entries; // indexes into m_Trpts, in order of addition
        int nExclude; // -1: none
        std::vector<std::string> expect;
    } cases[] = {
        {"all", {0, 1, 2}, -1, {"msg", "msg", "msg"}},
        {"excluded", {0, 1, 2}, 1, {"msg", "", "msg"}},
        {"added twice", {0, 2, 0}, -1, {"msgmsg", "", "msg"}},
        {"excluded twice", {0, 0, 1}, 0, {"", "msg", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The test framework has already run SetUp once, so each case first takes down the set
        // before it; the last set is left to the framework's own TearDown. The list must be
        // cleared in between, because SetUp appends and the indexes would otherwise reach released
        // fakes.
        TearDown();
        m_Trpts.clear();
        SetUp();
        for (int i : c.entries)
            ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[i]));
        IKwTransport* pExclude = c.nExclude < 0 ? NULL : m_Trpts[c.nExclude];
        OnNetworkVoid([&] {
            // On the network thread: forwarded at once, and the caller's chain ends past its bytes.
            CKwMessageBlock mb(3, "msg", CKwMessageBlock::DONT_DELETE, 3);
            CKwTransportParameter para;
            EXPECT_EQ(KW_OK, m_pSession->SendDataToAll(mb, &para, pExclude));
            EXPECT_EQ(0u, mb.GetChainedLength());
            // The count is the length of the message, not the sum over the transports that
            // received it.
            EXPECT_EQ(3u, para.m_dwHaveSent);
        });
        EXPECT_EQ(c.expect, SentByAll());
    }
}

TEST_F(CSessionForwardTest, FromAUserThreadTheChainIsTakenBeforeAnyTransportSent)
{
    for (CFakeTransport* p : m_Trpts)
        ASSERT_EQ(KW_OK, m_pSession->AddTransport(p));
    // Hold the network thread so that nothing can be sent yet.
    CKwEventThread gate(TRUE, FALSE);
    // Blocks the network thread inside an event until the gate is signalled, so whatever is posted
    // later stays queued behind it.
    struct CHold : public IKwEvent
    {
        CKwEventThread* m_pGate;
        int OnEventFire() override { return m_pGate->Wait(); }
    };
    CHold* pHold = new CHold;
    pHold->m_pGate = &gate;
    ASSERT_EQ(KW_OK, Thread(TM::TT_NETWORK)->GetEventQueue()->PostEvent(pHold));

    char szBytes[] = "two-part message";
    CKwMessageBlock head(4, szBytes, CKwMessageBlock::DONT_DELETE, 4);
    // The tail has memory of its own, the head points into szBytes: 4 + 12 = 16 bytes in two
    // blocks, so the session has to take the whole chain and not just its first block.
    CKwMessageBlock* pTail = new CKwMessageBlock(12, NULL, 0, 0);
    pTail->Write(szBytes + 4, 12);
    head.Append(pTail);
    CKwTransportParameter para(0, 5);
    EXPECT_EQ(KW_OK, m_pSession->SendDataToAll(head, &para, m_Trpts[2]));
    EXPECT_EQ(0u, head.GetChainedLength());
    EXPECT_EQ(16u, para.m_dwHaveSent);
    // The caller's memory is its own again at once; the session sent a copy.
    std::fill(szBytes, szBytes + sizeof(szBytes) - 1, '#');
    // Both sources of the message are now gone, the head's bytes overwritten and the tail deleted,
    // while the network thread is still held. Only a copy taken during the call can give the right
    // text later.
    delete pTail;
    // Has to be checked before the signal; afterwards the sends may run at any moment.
    EXPECT_EQ(0, m_Trpts[0]->m_nSends.load());

    gate.Signal();
    EXPECT_EQ((std::vector<std::string>{"two-part message", "two-part message", ""}), SentByAll());
}

// A transport that takes only part of the message advances the chain by that part. The next entry
// must still start at the first byte, and the caller still sees success and a fully consumed
// chain.
TEST_F(CSessionForwardTest, APartialTakerDoesNotShortenTheOthers)
{
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[0]));
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[1]));
    OnNetworkVoid([&] {
        m_Trpts[0]->m_nCapacity = 2; // takes two bytes and keeps the count in the record
        CKwMessageBlock mb(6, "abcdef", CKwMessageBlock::DONT_DELETE, 6);
        CKwTransportParameter para;
        EXPECT_EQ(KW_OK, m_pSession->SendDataToAll(mb, &para));
        EXPECT_EQ(0u, mb.GetChainedLength());
    });
    EXPECT_EQ((std::vector<std::string>{"ab", "abcdef", ""}), SentByAll());
}

TEST_F(CSessionForwardTest, RemovingEntries)
{
    EXPECT_EQ(KW_ERROR_INVALID_ARG, m_pSession->AddTransport(NULL));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, m_pSession->RemoveTransport(NULL));
    EXPECT_EQ(KW_ERROR_NOT_FOUND, m_pSession->RemoveTransport(m_Trpts[0]));
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[0]));
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[0]));
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[1]));
    // One reference of the test and one for each of the two entries.
    EXPECT_EQ(3, OnNetwork([&] { return m_Trpts[0]->Refs(); }));
    EXPECT_EQ(KW_OK, m_pSession->RemoveTransport(m_Trpts[0])); // one of the two entries
    OnNetworkVoid([&] {
        CKwMessageBlock mb(1, "x", CKwMessageBlock::DONT_DELETE, 1);
        EXPECT_EQ(KW_OK, m_pSession->SendDataToAll(mb));
    });
    // One entry of transport 0 is left, so it gets a single "x" and not "xx".
    EXPECT_EQ((std::vector<std::string>{"x", "x", ""}), SentByAll());
    EXPECT_EQ(KW_OK, m_pSession->RemoveAllTransports());
    OnNetworkVoid([&] {
        CKwMessageBlock mb(1, "y", CKwMessageBlock::DONT_DELETE, 1);
        EXPECT_EQ(KW_OK, m_pSession->SendDataToAll(mb));
    });
    // Sending to a session without entries succeeds and reaches nobody: the texts keep their "x"
    // and gain no "y".
    EXPECT_EQ((std::vector<std::string>{"x", "x", ""}), SentByAll());
}

// A transport that reports its end inside SendData, and whose user then takes it out of the session.
class CLeavingTransport : public CFakeTransport
{
public:
    // The removal happens while the session is still inside its own send, so the list of entries
    // changes under the walk. The reference held by the test keeps this object alive until the
    // return.
    int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override
    {
        int rv = CFakeTransport::SendData(aData, aPara);
        if (m_pSession)
            m_pSession->RemoveTransport(this);
        return rv;
    }
    using CFakeTransport::SendData;
    IKwSessionOneForwardMany* m_pSession = NULL;
};

TEST_F(CSessionForwardTest, AnEntryLeavingDuringTheSendDoesNotDisturbTheOthers)
{
    CLeavingTransport* pLeaving = NULL;
    OnNetworkVoid([&] {
        pLeaving = new CLeavingTransport;
        pLeaving->AddReference();
        pLeaving->m_pSession = m_pSession;
    });
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[0]));
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(pLeaving));
    // The leaver sits between two others on purpose: the entry after it is the one that would be
    // skipped if the removal shifted the walk.
    ASSERT_EQ(KW_OK, m_pSession->AddTransport(m_Trpts[1]));
    CKwMessageBlock mb(2, "hi", CKwMessageBlock::DONT_DELETE, 2);
    ASSERT_EQ(KW_OK, m_pSession->SendDataToAll(mb));
    EXPECT_EQ((std::vector<std::string>{"hi", "hi", ""}), SentByAll());
    OnNetworkVoid([&] {
        EXPECT_EQ("hi", pLeaving->Sent());
        // The session's reference is gone, only the test's remains. This fake is not in m_Trpts,
        // so it is released here and not in TearDown.
        EXPECT_EQ(1, pLeaving->Refs());
        pLeaving->ReleaseReference();
    });
}

} // namespace
