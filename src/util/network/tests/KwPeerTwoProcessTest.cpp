// Two processes on 127.0.0.1: a kwpeer child listens through the connection manager and echoes; this process
// connects through the manager, on the network thread (direct stacks) and from the main thread (thread proxies,
// whose callbacks arrive on the main thread), and gets every byte back over TCP and UDP.
#include <fstream>
#include <sstream>

#include "KwCnTestUtil.h"
#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "KwTestTempDir.h"
#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "KwThread.h"
#include "KwTimeValue.h"

using namespace kwcntest;

namespace {

// Counts what comes back (on whichever thread the transport calls it).
class CEchoSink : public IKwTransportSink
{
public:
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aTrptId;
        (void)aPara;
        m_ullBytes += aData.GetChainedLength();
        m_dwThread = CKwThreadManager::GetThreadSelfId();
    }
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aTrptId;
        (void)aPara;
        ++m_nOnSend;
    }
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        (void)aTrptId;
        m_nReason = aReason;
    }
    std::atomic<unsigned long long> m_ullBytes{0};
    std::atomic<DWORD> m_dwThread{0};
    std::atomic<int> m_nOnSend{0};
    std::atomic<int> m_nReason{0};
};

struct CPeerCase
{
    const char* m_szName;
    DWORD m_dwType;
    bool m_bUserThread;
    size_t m_nMessages;
    size_t m_nSize;
};

// Sends the messages, waiting for OnSend where the stack asks for it.
void SendAll(IKwTransport* aTrpt, CEchoSink& aSink, const CPeerCase& aCase)
{
    const std::string text = Pattern(aCase.m_nSize);
    for (size_t i = 0; i < aCase.m_nMessages; ++i) {
        COwnedBlock mb(text);
        int rv = aTrpt->SendData(mb.Get());
        if (rv == KW_ERROR_PARTIAL_DATA && aCase.m_dwType == 1) {
            int before = aSink.m_nOnSend;
            EXPECT_TRUE(KwPlatformPumpUntil([&] { return aSink.m_nOnSend > before; }, 5000));
            rv = mb.Get().GetChainedLength() == 0 ? KW_OK : aTrpt->SendData(mb.Get());
        }
        EXPECT_EQ(KW_OK, rv) << "message " << i;
    }
}

// Bytes waiting in the receive queue of the UDP socket bound to 127.0.0.1:aPort, from /proc/net/udp.
long UdpReceiveQueueOf(WORD aPort)
{
    char want[32];
    snprintf(want, sizeof(want), "0100007F:%04X", (unsigned)aPort);
    std::ifstream in("/proc/net/udp");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local == want && queues.find(':') != std::string::npos)
            return strtol(queues.c_str() + queues.find(':') + 1, NULL, 16);
    }
    return 0;
}

} // namespace

TEST(CKwPeerTwoProcessTest, EchoThroughTheConnectionManager)
{
    StartFramework();
    const CPeerCase cases[] = {
        {"TCP on the network thread", 0x1, false, 64, 1024},
        {"UDP on the network thread", 0x2, false, 16, 512},
        {"TCP through thread proxies", 0x1, true, 64, 1024},
        {"UDP through thread proxies", 0x2, true, 16, 512},
    };
    DWORD dwMain = CKwThreadManager::GetThreadSelfId();
    DWORD dwNetwork = CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK)->GetThreadId();
    for (const CPeerCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKwPeerProcess peer;
        char word[16];
        snprintf(word, sizeof(word), "%x", (unsigned)c.m_dwType);
        ASSERT_TRUE(peer.Start({"--listen", word, "127.0.0.1:0", "--mode", "echo"}));
        WORD wPort = peer.ReadListenPort();
        ASSERT_NE(0, wPort);

        CConnectSink connectSink;
        CEchoSink echo;
        IKwConnector* pConnector = NULL;
        IKwTransport* pTrpt = NULL;
        auto onPeerThread = [&](std::function<void()> aFn) {
            if (c.m_bUserThread)
                aFn();
            else
                OnNetworkVoid(aFn);
        };
        onPeerThread([&] {
            ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(c.m_dwType, pConnector));
            CKwTimeValue timeout(5L);
            EXPECT_EQ(KW_OK, pConnector->AsycConnect(&connectSink, Loopback(wPort), &timeout, NULL));
        });
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return connectSink.Count() > 0; }, 10000));
        CIndication ind = connectSink.At(0);
        ASSERT_EQ(KW_OK, ind.m_nReason);
        EXPECT_EQ(c.m_bUserThread ? dwMain : dwNetwork, ind.m_dwThread);
        EXPECT_EQ(c.m_dwType, ind.m_dwType & 0xFFFF);
        pTrpt = ind.m_pTrpt;
        onPeerThread([&] {
            ASSERT_EQ(KW_OK, pTrpt->Open(&echo));
            SendAll(pTrpt, echo, c);
        });
        const unsigned long long ullTotal = c.m_nMessages * c.m_nSize;
        EXPECT_TRUE(KwPlatformPumpUntil([&] { return echo.m_ullBytes >= ullTotal; }, 10000));
        EXPECT_EQ(ullTotal, echo.m_ullBytes.load());
        EXPECT_EQ(c.m_bUserThread ? dwMain : dwNetwork, echo.m_dwThread.load());
        onPeerThread([&] {
            connectSink.ReleaseAll();
            pConnector->ReleaseReference();
        });
        KwPlatformPumpFor(50);
        std::string counters = peer.Finish();
        EXPECT_NE(std::string::npos, counters.find("rx_bytes=" + std::to_string(ullTotal))) << counters;
    }
}

// The failure codes a user sees through the manager on its own thread: refused 20001, silent 20006 once the
// (virtual) clock passed the connect time-out; one outcome each.
TEST(CKwPeerTwoProcessTest, RefusedAndSilentPeersThroughThreadProxies)
{
    CRefusedPort refused;
    CSilentPort silent;
    struct CCase
    {
        WORD m_wPort;
        int m_nExpected;
    } cases[] = {{refused.Port(), KW_ERROR_NETWORK_SOCKET_ERROR}, {silent.Port(), KW_ERROR_NETWORK_CONNECT_TIMEOUT}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_nExpected);
        IKwConnector* pConnector = NULL;
        ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(0x1, pConnector));
        CConnectSink sink;
        CKwTimeValue timeout(3L);
        ASSERT_EQ(KW_OK, pConnector->AsycConnect(&sink, Loopback(c.m_wPort), &timeout, NULL));
        KwPlatformPumpFor(100);
        if (c.m_nExpected == KW_ERROR_NETWORK_CONNECT_TIMEOUT) {
            EXPECT_EQ(0u, sink.Count());
            KwPlatformClockAdvance(4000);
        }
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return sink.Count() > 0; }, 10000));
        KwPlatformPumpFor(100);
        ASSERT_EQ(1u, sink.Count());
        EXPECT_EQ(c.m_nExpected, sink.At(0).m_nReason);
        EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pConnector), sink.At(0).m_pSource);
        EXPECT_EQ(CKwThreadManager::GetThreadSelfId(), sink.At(0).m_dwThread);
        pConnector->ReleaseReference();
    }
    KwPlatformPumpFor(50);
}

// A UDP sink that served 20,000 sources of one datagram each, keeping every peer it could: told to stop, it lets
// the network thread delete every transport before it ends, so even a sanitizer build exits with 0 and nothing on
// its standard error.
TEST(CKwPeerTwoProcessTest, AUdpSinkThatServedTwentyThousandSourcesExitsCleanly)
{
    StartFramework();
    const std::string dir = KwTestMakeTempDir("kwpeer-exit-");
    ASSERT_FALSE(dir.empty());
    const std::string errors = dir + "/stderr";
    CKwTestProcess peer;
    ASSERT_TRUE(peer.Start({KwTestBuildProgram("kwpeer"), "--listen", "2", "127.0.0.1:0", "--mode", "sink"},
                           CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT, errors));
    const std::string first = peer.ReadLine();
    ASSERT_EQ(0u, first.rfind("LISTEN ", 0)) << first;
    const WORD wPort = (WORD)atoi(first.c_str() + 7);

    sockaddr_in to = LoopbackSin(wPort);
    int nSent = 0;
    for (int nPort = 20000; nPort < 40000; ++nPort) {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_NE(INVALID_SOCKET, s);
        sockaddr_in from = LoopbackSin((WORD)nPort);
        from.sin_addr.s_addr = inet_addr("127.0.0.2");
        if (bind(s, (sockaddr*)&from, sizeof(from)) == 0 && sendto(s, "one", 3, 0, (sockaddr*)&to, sizeof(to)) == 3)
            ++nSent;
        closesocket(s);
        // Paced by the listener's queue, so that the datagrams arrive rather than overflow it.
        for (int i = 0; nSent % 100 == 0 && i < 5000 && UdpReceiveQueueOf(wPort) > 64 * 1024; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(19000, nSent);
    const std::string out = peer.Finish(60000);
    EXPECT_LE(2000, atoi(CounterOf(out, "accepted").c_str())) << out;
    EXPECT_EQ(0, peer.ExitCode()) << "the reason is on its standard error";
    EXPECT_EQ("", KwTestReadFile(errors));
    KwTestRemoveTree(dir);
}
