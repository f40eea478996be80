// The connection-type word: which words build, which are refused with which code and line, and which thread
// gets a thread proxy.
#include "internal/KwAcceptorThreadProxy.h"
#include "unitconn/KwCnConnector.h"
#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "internal/KwConnectorThreadProxy.h"
#include "transport/KwConnectorWrapper.h"
#include "transport/KwDetectionConnector.h"
#include "KwPlatformTestPump.h"
#include "KwTestDeferredDeletions.h"

using namespace kwcntest;

namespace {

struct CWordCase
{
    DWORD m_dwType;
    bool m_bAcceptor;
    int m_nExpected;
    const char* m_szLine; // a line the refusal logs, "" for none expected
};

} // namespace

// Built on the network thread (no proxy): results, the object's side, and the refusal lines.
TEST(CKwConnectionManagerTest, TypeWordTable)
{
    StartFramework();
    const std::string kClientWrong = "CKwConnectionManager::CreateConnectionClient_i, wrong type=";
    const std::string kServerWrong = "CKwConnectionManager::CreateConnectionServer, wrong type=";
    const CWordCase cases[] = {
        {0x1, false, KW_OK, ""},
        {0x2, false, KW_OK, ""},
        {0x10001, false, KW_OK, ""}, // bit 16 is removed before the build
        {0x1, true, KW_OK, ""},
        {0x2, true, KW_OK, ""},
        {0x0, false, KW_ERROR_INVALID_ARG, "CKwConnectionManager::CreateConnectionClient_i, wrong type=0\r\n"},
        {0x0, true, KW_ERROR_INVALID_ARG, "CKwConnectionManager::CreateConnectionServer, wrong type=0\r\n"},
        {0x40001, false, KW_ERROR_INVALID_ARG, "wrong type=262145\r\n"}, // bit 18 in a plain word
        {0x10005, false, KW_ERROR_INVALID_ARG, "wrong type=65541\r\n"}, // the word as received
        {0x8001, true, KW_ERROR_INVALID_ARG, "CKwConnectionManager::CreateConnectionServer, wrong type=32769\r\n"},
        {0x4, false, KW_ERROR_INVALID_ARG, "CKwConnectorWrapper::Init, error type=4 this="},
        {0xC, false, KW_ERROR_INVALID_ARG, "CKwConnectorWrapper::Init, error type=12 this="},
        {0x4, true, KW_ERROR_INVALID_ARG, "CKwConnectionManager::CreateConnectionServer, wrong type=4\r\n"},
        // Through the browser's proxy, and the detection word that tries it beside a direct connection.
        {0x8000, false, KW_OK, ""},
        {0x8001, false, KW_OK, ""},
        // Layered words: no known combination (silent), a bad lower type (its own line with bits 0-15 only),
        // and the layers this library builds.
        {0x200001, false, KW_ERROR_FAILURE, ""},
        {0x12000000, true, KW_ERROR_INVALID_ARG, "CKwConnectionManager::CreateConnectionServer, wrong type=0\r\n"},
        {0x4000003, false, KW_ERROR_INVALID_ARG, "CKwConnectionManager::CreateConnectionClient_i, wrong type=3\r\n"},
        {0x10000005, false, KW_ERROR_INVALID_ARG, "CKwConnectionManager::CreateConnectionClient_i, wrong type=5\r\n"},
        {0x30000001, false, KW_OK, ""},
        {0x32000001, false, KW_OK, ""}, // bit 28 is set; bit 25 is not read on the connector side
        {0x74000001, false, KW_OK, ""},
        {0x100001, false, KW_OK, ""},
        {0x8000001, false, KW_OK, ""},
        {0x30000002, false, KW_OK, ""},
        {0x32000001, true, KW_OK, ""},
        {0x02000001, true, KW_OK, ""}, // bit 25 alone selects the package server
        {0x74000001, true, KW_OK, ""},
        {0x30000002, true, KW_OK, ""},
        {0x8000001, true, KW_OK, ""},
        {0x30008000, false, KW_OK, ""},
        {0x4000002, false, KW_OK, ""}, // reliable UDP
        {0x4000002, true, KW_OK, ""},
    };
    CKwConnectionManager* pManager = CKwConnectionManager::Instance();
    ASSERT_EQ(pManager, CKwConnectionManager::Instance());
    for (const CWordCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.m_dwType
                                        << (c.m_bAcceptor ? " acceptor" : " connector"));
        size_t before = LogText().size();
        OnNetworkVoid([&] {
            if (c.m_bAcceptor) {
                IKwAcceptor* pAcceptor = reinterpret_cast<IKwAcceptor*>(0x1);
                EXPECT_EQ(c.m_nExpected, pManager->CreateConnectionServer(c.m_dwType, pAcceptor));
                if (c.m_nExpected == KW_OK) {
                    ASSERT_NE(nullptr, pAcceptor);
                    EXPECT_FALSE(pAcceptor->IsConnector());
                    EXPECT_EQ((c.m_dwType & 0xFFF00000u) != 0, dynamic_cast<CConnAcceptor*>(pAcceptor) != nullptr);
                    pAcceptor->ReleaseReference();
                } else {
                    EXPECT_EQ(nullptr, pAcceptor);
                }
            } else {
                IKwConnector* pConnector = reinterpret_cast<IKwConnector*>(0x1);
                EXPECT_EQ(c.m_nExpected, pManager->CreateConnectionClient(c.m_dwType, pConnector));
                if (c.m_nExpected == KW_OK) {
                    ASSERT_NE(nullptr, pConnector);
                    EXPECT_TRUE(pConnector->IsConnector());
                    if (c.m_dwType & 0xFFF00000u) {
                        EXPECT_NE(nullptr, dynamic_cast<CConnConnector*>(pConnector));
                    } else if (c.m_dwType == KW_CONN_TCP_AUTO) {
                        EXPECT_NE(nullptr, dynamic_cast<CKwDetectionConnector*>(pConnector));
                    } else {
                        EXPECT_NE(nullptr, dynamic_cast<CKwConnectorWrapper*>(pConnector));
                    }
                    pConnector->ReleaseReference();
                } else {
                    EXPECT_EQ(nullptr, pConnector);
                }
            }
        });
        std::string added = LogText().substr(before);
        if (*c.m_szLine) {
            EXPECT_NE(std::string::npos, added.find(c.m_szLine)) << added;
        }
        if (c.m_nExpected == KW_OK || c.m_dwType == 0x200001) {
            EXPECT_EQ(std::string::npos, added.find("wrong type=")) << added;
        }
    }
}

// Off the network thread, and on it with bit 0x20000, the caller gets a thread proxy at once with 0, whatever the
// word (it is checked where the real object is built).
TEST(CKwConnectionManagerTest, ThreadProxyForOtherThreadsAndForcedWords)
{
    StartFramework();
    CKwConnectionManager* pManager = CKwConnectionManager::Instance();
    IKwConnector* pConnector = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateConnectionClient(0x30000001, pConnector));
    EXPECT_NE(nullptr, dynamic_cast<CKwConnectorThreadProxy*>(pConnector));
    pConnector->ReleaseReference();
    IKwAcceptor* pAcceptor = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateConnectionServer(0x1, pAcceptor));
    EXPECT_NE(nullptr, dynamic_cast<CKwAcceptorThreadProxy*>(pAcceptor));
    pAcceptor->ReleaseReference();

    OnNetworkVoid([&] {
        IKwConnector* pForced = NULL;
        ASSERT_EQ(KW_OK, pManager->CreateConnectionClient(0x20001, pForced));
        EXPECT_NE(nullptr, dynamic_cast<CKwConnectorThreadProxy*>(pForced));
        pForced->ReleaseReference();
        IKwAcceptor* pForcedAcceptor = NULL;
        ASSERT_EQ(KW_OK, pManager->CreateConnectionServer(0x20002, pForcedAcceptor));
        EXPECT_NE(nullptr, dynamic_cast<CKwAcceptorThreadProxy*>(pForcedAcceptor));
        pForcedAcceptor->ReleaseReference();
    });
    KwTestRunDeferredDeletions();
}

// The detection connector comes empty, on the calling thread, with one reference.
TEST(CKwConnectionManagerTest, DetectionConnectorStartsEmpty)
{
    StartFramework();
    IKwDetectionConnector* pDetection = NULL;
    ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection));
    ASSERT_NE(nullptr, pDetection);
    EXPECT_TRUE(pDetection->IsConnector());
    EXPECT_EQ(0u, static_cast<CKwDetectionConnector*>(pDetection)->GetAttemptCount());
    EXPECT_EQ(1u, pDetection->ReleaseReference() + 1);
    KwTestRunDeferredDeletions();
}

// A word this library refuses, asked for from a user thread: the proxy is handed out, and the refusal comes
// back once through the sink, on the user thread, after AsycConnect returned.
TEST(CKwConnectionManagerTest, RefusedWordsReachAUserThreadSinkOnce)
{
    StartFramework();
    const struct
    {
        DWORD m_dwType;
        int m_nExpected;
    } cases[] = {{0x200001, KW_ERROR_FAILURE}, {0x4, KW_ERROR_INVALID_ARG}, {0x0, KW_ERROR_INVALID_ARG}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.m_dwType);
        IKwConnector* pConnector = NULL;
        ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(c.m_dwType, pConnector));
        CConnectSink sink;
        InStartingCall() = true;
        EXPECT_EQ(KW_OK, pConnector->AsycConnect(&sink, Loopback(9), NULL, NULL));
        InStartingCall() = false;
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return sink.Count() > 0; }, 10000));
        KwTestAdvance(2 * kKwTestTickMs); // a second report would come by then
        ASSERT_EQ(1u, sink.Count());
        EXPECT_EQ(c.m_nExpected, sink.At(0).m_nReason);
        EXPECT_EQ(NULL, sink.At(0).m_pTrpt);
        EXPECT_FALSE(sink.At(0).m_bInsideCall);
        EXPECT_EQ(CKwThreadManager::GetThreadSelfId(), sink.At(0).m_dwThread);
        pConnector->ReleaseReference();
    }
    KwTestRunDeferredDeletions();
}
