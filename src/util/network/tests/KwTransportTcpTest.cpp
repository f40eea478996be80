#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "../../framework/tests/KwTestHome.h"
#include "KwNetworkError.h"
#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "KwTestLogProbe.h"
#include "transport/KwTransportBase.h"
#include "transport/KwTransportTcp.h"
#include "KwTestClockHeld.h"
#include "KwTestSettle.h"
#include "KwTransportTestUtil.h"

using namespace kwtrtest;

namespace {

std::atomic<int> s_nTcpDeleted{0};

// Counts its deletion, which the transport defers to a zero-delay timer of the network thread.
class CCountedTcp : public CKwTransportTcp
{
public:
    CCountedTcp() : CKwTransportTcp(NetworkReactor()) {}

protected:
    ~CCountedTcp() override { ++s_nTcpDeleted; }
};

// A transport over one end of a loopback connection; the other end is a blocking socket of the test thread.
class CKwTransportTcpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, CKwThreadManager::Instance());
        CPlainSocket listener(SOCK_STREAM);
        ASSERT_EQ(0, listener.BindLoopback());
        ASSERT_EQ(0, listen(listener.Get(), 4));
        ASSERT_EQ(0, m_Peer.Connect(LocalPort(listener.Get())));
        SOCKET sAccepted = accept(listener.Get(), NULL, NULL);
        ASSERT_NE(INVALID_SOCKET, sAccepted);
        OnNetworkVoid([&] {
            m_pTrpt = new CCountedTcp;
            m_pTrpt->AddReference();
            m_pTrpt->GetSocket().SetHandle((KW_HANDLE)sAccepted);
            m_pTrpt->GetSocket().Enable(KW_IPC_SAP::NON_BLOCK);
        });
    }
    void TearDown() override
    {
        if (!m_pTrpt)
            return;
        int nBefore = s_nTcpDeleted;
        OnNetworkVoid([&] {
            m_pTrpt->Disconnect(1);
            m_pTrpt->ReleaseReference();
        });
        EXPECT_TRUE(WaitOnNetwork([&] { return s_nTcpDeleted > nBefore; }));
    }
    int Open(IKwTransportSink* aSink)
    {
        return OnNetwork([&] { return m_pTrpt->Open(aSink); });
    }
    // Sends aText from the network thread; aLimit 0 sends without a parameter record.
    int Send(const std::string& aText, DWORD aLimit, DWORD* aTaken = NULL, DWORD* aLeft = NULL)
    {
        return OnNetwork([&] {
            COwnedBlock mb(aText);
            CKwTransportParameter para(aLimit);
            int rv = m_pTrpt->SendData(mb.Get(), aLimit ? &para : NULL);
            if (aTaken)
                *aTaken = para.m_dwHaveSent;
            if (aLeft)
                *aLeft = mb.Get().GetChainedLength();
            return rv;
        });
    }

    bool m_bStarted = CKwThreadManager::Instance() != NULL; // sockets need the started network side
    CPlainSocket m_Peer{SOCK_STREAM};
    CCountedTcp* m_pTrpt = NULL;
    CRecordingSink m_Sink;
};

} // namespace

TEST_F(CKwTransportTcpTest, BytesFlowBothWaysAndTheLimitCapsASend)
{
    ASSERT_EQ(KW_OK, Open(&m_Sink));

    ASSERT_TRUE(m_Peer.SendAll("hello over tcp"));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_strData == "hello over tcp"; }));
    OnNetworkVoid([&] {
        // The received block lends the process-wide buffer and is not writable.
        EXPECT_TRUE(m_Sink.m_dwLastFlags & CKwMessageBlock::DONT_DELETE);
        EXPECT_EQ(m_pTrpt, m_Sink.m_pLastTrpt);
        EXPECT_FALSE(m_Sink.m_bParaSeen);
    });

    // A limit of 10 on 30 bytes: 10 go out, 20 stay readable in the caller's chain, result 0.
    std::string text30 = Pattern(30);
    DWORD dwTaken = 0, dwLeft = 0;
    EXPECT_EQ(KW_OK, Send(text30, 10, &dwTaken, &dwLeft));
    EXPECT_EQ(10u, dwTaken);
    EXPECT_EQ(20u, dwLeft);
    EXPECT_EQ(text30.substr(0, 10), m_Peer.RecvExactly(10));

    // Without a record everything goes.
    EXPECT_EQ(KW_OK, Send(text30, 0, NULL, &dwLeft));
    EXPECT_EQ(0u, dwLeft);
    EXPECT_EQ(text30, m_Peer.RecvExactly(30));

    // The four-integer send is a plain send.
    EXPECT_EQ(KW_OK, OnNetwork([&] {
                  COwnedBlock mb("abc");
                  return m_pTrpt->SendData(mb.Get(), 4, -1, 2, 0);
              }));
    EXPECT_EQ("abc", m_Peer.RecvExactly(3));
    OnNetworkVoid([&] { EXPECT_EQ(0, m_Sink.m_nOnSend); });
}

TEST_F(CKwTransportTcpTest, ASendThatWouldBlockKeepsTheRestAndOnSendFollowsOnce)
{
    ASSERT_EQ(KW_OK, Open(&m_Sink));
    DWORD dwSmall = 8192;
    OnNetworkVoid([&] { m_pTrpt->SetOption(KW_OPT_TRANSPORT_SND_BUF_LEN, &dwSmall); });
    int nRcvBuf = 8192; // a small, fixed receive window fills sooner
    setsockopt(m_Peer.Get(), SOL_SOCKET, SO_RCVBUF, (const char*)&nRcvBuf, sizeof(nRcvBuf));

    // The peer reads nothing. A partial send does not yet mean the socket stays full: bytes still in flight or a
    // growing receive window can free room without a read, and then one OnSend comes rightly. So each round sends
    // until a send is partial, waits until the peer's queue stops growing, and goes on while that freed room.
    std::string block = Pattern(65536, 3);
    std::string expected;
    int nOnSend = 0;
    bool bFull = false;
    for (int round = 0; round < 50 && !bFull; ++round) {
        int rv = KW_OK;
        for (int i = 0; i < 2000 && rv == KW_OK; ++i) {
            DWORD dwTaken = 0, dwLeft = 0;
            rv = OnNetwork([&] {
                COwnedBlock mb(block);
                CKwTransportParameter para(0);
                int r = m_pTrpt->SendData(mb.Get(), &para);
                dwTaken = para.m_dwHaveSent;
                dwLeft = mb.Get().GetChainedLength();
                // Exactly the bytes not taken are still readable, and they are the tail of the block.
                if (r == KW_ERROR_PARTIAL_DATA) {
                    EXPECT_EQ(block.substr(dwTaken), mb.Get().FlattenChained());
                }
                // The send itself never reports OnSend.
                EXPECT_EQ(nOnSend, m_Sink.m_nOnSend);
                return r;
            });
            EXPECT_EQ(block.size(), (size_t)dwTaken + dwLeft);
            expected += block.substr(0, dwTaken);
        }
        ASSERT_EQ(KW_ERROR_PARTIAL_DATA, rv);

        ULONG queued = 0, before = 1;
        for (int look = 0; look < 200 && queued != before; ++look) {
            before = queued;
            KwPlatformPumpFor(20);
            ASSERT_EQ(0, ioctlsocket(m_Peer.Get(), FIONREAD, &queued));
        }
        KwTestSettle();
        int nNow = OnNetwork([&] { return m_Sink.m_nOnSend; });
        ASSERT_LE(nNow, nOnSend + 1) << "one partial send, one OnSend at most";
        bFull = nNow == nOnSend;
        nOnSend = nNow;
    }
    ASSERT_TRUE(bFull) << "the socket never stayed full";

    // Once the peer reads, the transport can take more: one OnSend for the last partial send.
    EXPECT_EQ(expected, m_Peer.RecvExactly(expected.size()));
    EXPECT_TRUE(WaitOnNetwork([&] { return m_Sink.m_nOnSend == nOnSend + 1; }));

    // A send after OnSend goes through again, and the bytes arrive in order.
    EXPECT_EQ(KW_OK, Send("tail", 0));
    EXPECT_EQ("tail", m_Peer.RecvExactly(4));
    KwTestSettle();
    OnNetworkVoid([&] { EXPECT_EQ(nOnSend + 1, m_Sink.m_nOnSend); });
}

TEST_F(CKwTransportTcpTest, PeerCloseDeliversUnreadBytesBeforeTheDisconnect)
{
    ASSERT_EQ(KW_OK, Open(&m_Sink));
    std::string text = Pattern(200000, 5);
    ASSERT_TRUE(m_Peer.SendAll(text));
    m_Peer.Close();

    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_nDisconnect == 1; }));
    OnNetworkVoid([&] {
        EXPECT_EQ(text.size(), m_Sink.m_strData.size());
        EXPECT_TRUE(m_Sink.m_strData == text);
        EXPECT_EQ("D", m_Sink.m_vEvents.back());
        EXPECT_EQ(KW_ERROR_NETWORK_SOCKET_ERROR, m_Sink.m_nReason);
        EXPECT_TRUE(m_Sink.m_bSinkClearedAtDisconnect);
        // The socket is gone: sends and the alive option report it.
        COwnedBlock mb("x");
        EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, m_pTrpt->SendData(mb.Get()));
        BOOL bAlive = TRUE;
        EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, m_pTrpt->GetOption(KW_OPT_TRANSPORT_ALIVE, &bAlive));
        EXPECT_FALSE(bAlive);
    });
}

TEST_F(CKwTransportTcpTest, UserDisconnectClosesGracefullyWithoutCallback)
{
    ASSERT_EQ(KW_OK, Open(&m_Sink));
    ASSERT_EQ(KW_OK, Send("last words", 0));
    OnNetworkVoid([&] {
        EXPECT_EQ(KW_OK, m_pTrpt->Disconnect(0));
        EXPECT_EQ(nullptr, m_pTrpt->GetSink());
    });
    // The bytes sent before arrive, then the orderly end.
    EXPECT_EQ("last words", m_Peer.RecvExactly(100));
    m_Peer.SendAll("ignored");
    OnNetworkVoid([] {});
    OnNetworkVoid([&] {
        EXPECT_EQ(0, m_Sink.m_nDisconnect);
        EXPECT_TRUE(m_Sink.m_strData.empty());
    });
}

TEST_F(CKwTransportTcpTest, OpenRefusesANullSinkAndASecondOpenOnlySwapsTheSink)
{
    EXPECT_EQ(KW_ERROR_INVALID_ARG, Open(NULL));
    OnNetworkVoid([&] { EXPECT_EQ(nullptr, m_pTrpt->GetSink()); });
    ASSERT_EQ(KW_OK, Open(&m_Sink));
    CRecordingSink second;
    ASSERT_EQ(KW_OK, Open(&second));
    OnNetworkVoid([&] { EXPECT_EQ(&second, m_pTrpt->GetSink()); });
    ASSERT_TRUE(m_Peer.SendAll("to the second"));
    ASSERT_TRUE(WaitOnNetwork([&] { return second.m_strData == "to the second"; }));
    OnNetworkVoid([&] { EXPECT_TRUE(m_Sink.m_strData.empty()); });
}

TEST_F(CKwTransportTcpTest, OptionsAnswerFromTheSocket)
{
    // Bytes waiting before Open are counted by FIONREAD.
    ASSERT_TRUE(m_Peer.SendAll("1234567"));
    EXPECT_TRUE(WaitOnNetwork([&] {
        DWORD dwRead = 0;
        return m_pTrpt->GetOption(KW_OPT_TRANSPORT_FIO_NREAD, &dwRead) == KW_OK && dwRead == 7;
    }));
    WORD wPeerPort = LocalPort(m_Peer.Get());
    OnNetworkVoid([&] {
        KW_HANDLE h = KW_INVALID_HANDLE;
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_FD, &h));
        EXPECT_EQ(m_pTrpt->GetHandle(), h);

        CKwInetAddr addrLocal, addrPeer;
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_LOCAL_ADDR, &addrLocal));
        EXPECT_EQ("127.0.0.1", addrLocal.GetIpDisplayName());
        EXPECT_NE(0, addrLocal.GetPort());
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addrPeer));
        EXPECT_EQ(wPeerPort, addrPeer.GetPort());
        // A stored peer address with a port wins over the socket's.
        CKwInetAddr addrStored("10.1.2.3", 4321);
        EXPECT_EQ(KW_OK, m_pTrpt->SetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addrStored));
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addrPeer));
        EXPECT_TRUE(addrPeer == addrStored);

        BOOL bAlive = FALSE;
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_ALIVE, &bAlive));
        EXPECT_TRUE(bAlive);
        DWORD dwType = 0;
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
        EXPECT_EQ(1u, dwType);

        struct
        {
            DWORD m_dwCode;
            DWORD m_dwValue;
        } sets[] = {{KW_OPT_TRANSPORT_KEEPALIVE, 1},
                    {KW_OPT_TRANSPORT_KEEPALIVE, 0},
                    {KW_OPT_TRANSPORT_RCV_BUF_LEN, 32768},
                    {KW_OPT_TRANSPORT_SND_BUF_LEN, 32768},
                    {KW_OPT_TRANSPORT_TOS, 0x10}};
        for (auto& s : sets)
            EXPECT_EQ(KW_OK, m_pTrpt->SetOption(s.m_dwCode, &s.m_dwValue)) << s.m_dwCode;
        for (DWORD dwCode : {KW_OPT_TRANSPORT_RCV_BUF_LEN, KW_OPT_TRANSPORT_SND_BUF_LEN}) {
            DWORD dwSize = 0;
            EXPECT_EQ(KW_OK, m_pTrpt->GetOption(dwCode, &dwSize));
            EXPECT_GE(dwSize, 32768u) << dwCode; // the system may report more than it was given
        }

        // Refusals: unknown codes (either direction), codes of the other direction, null arguments, and a
        // handle other than the invalid one.
        DWORD dwAny = 0;
        struct
        {
            bool m_bSet;
            DWORD m_dwCode;
            LPVOID m_pArg;
        } refused[] = {{false, 999, &dwAny},
                       {true, 999, &dwAny},
                       {false, KW_OPT_TRANSPORT_KEEPALIVE, &dwAny},
                       {true, KW_OPT_TRANSPORT_TYPE, &dwAny},
                       {false, KW_OPT_TRANSPORT_TYPE, NULL},
                       {true, KW_OPT_TRANSPORT_TOS, NULL},
                       {true, KW_OPT_TRANSPORT_FD, &h}};
        for (auto& r : refused) {
            int rv = r.m_bSet ? m_pTrpt->SetOption(r.m_dwCode, r.m_pArg) : m_pTrpt->GetOption(r.m_dwCode, r.m_pArg);
            EXPECT_EQ(KW_ERROR_INVALID_ARG, rv) << r.m_bSet << " " << r.m_dwCode;
        }
        EXPECT_EQ(h, m_pTrpt->GetHandle());
    });
}

TEST_F(CKwTransportTcpTest, DetachingTheHandleLeavesTheSocketOpen)
{
    ASSERT_EQ(KW_OK, Open(&m_Sink));
    KW_HANDLE hDetached = KW_INVALID_HANDLE;
    OnNetworkVoid([&] {
        hDetached = m_pTrpt->GetHandle();
        KW_HANDLE hNone = KW_INVALID_HANDLE;
        EXPECT_EQ(KW_OK, m_pTrpt->SetOption(KW_OPT_TRANSPORT_FD, &hNone));
        EXPECT_EQ(KW_INVALID_HANDLE, m_pTrpt->GetHandle());
        COwnedBlock mb("x");
        EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, m_pTrpt->SendData(mb.Get()));
    });
    // The socket still works for whoever took it, and the transport no longer reads from it.
    ASSERT_EQ(4, send((SOCKET)hDetached, "mine", 4, 0));
    EXPECT_EQ("mine", m_Peer.RecvExactly(4));
    ASSERT_TRUE(m_Peer.SendAll("for the new owner"));
    std::string got;
    for (int i = 0; i < 200 && got.size() < 17; ++i) {
        char buf[64];
        int n = recv((SOCKET)hDetached, buf, sizeof(buf), 0);
        if (n > 0)
            got.append(buf, n);
        else
            KwPlatformPumpUntil(nullptr, 5);
    }
    EXPECT_EQ("for the new owner", got);
    OnNetworkVoid([&] { EXPECT_TRUE(m_Sink.m_strData.empty()); });
    closesocket((SOCKET)hDetached);
}

TEST_F(CKwTransportTcpTest, RatesAreBytesPerSecondSinceTheLastQuery)
{
    // Held: the periods are exactly the advances, however long the sends take in real time.
    CKwTestClockHeld held;
    ASSERT_EQ(KW_OK, Open(&m_Sink));
    // A query more than a second after the construction starts a fresh period.
    DWORD dwSend = 1, dwRecv = 1;
    KwPlatformClockAdvance(2000);
    OnNetworkVoid([&] {
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_SEND_RATE, &dwSend));
        EXPECT_EQ(KW_OK, m_pTrpt->GetOption(KW_OPT_TRANSPORT_RECV_RATE, &dwRecv));
    });
    EXPECT_EQ(0u, dwSend);
    EXPECT_EQ(0u, dwRecv);

    std::string text = Pattern(50000, 9);
    ASSERT_EQ(KW_OK, Send(text, 0));
    EXPECT_EQ(text, m_Peer.RecvExactly(text.size()));
    ASSERT_TRUE(m_Peer.SendAll(text));
    ASSERT_TRUE(WaitOnNetwork([&] { return m_Sink.m_strData.size() == text.size(); }));

    // Within the second: 0, and the counters are kept.
    OnNetworkVoid([&] {
        m_pTrpt->GetOption(KW_OPT_TRANSPORT_SEND_RATE, &dwSend);
        m_pTrpt->GetOption(KW_OPT_TRANSPORT_RECV_RATE, &dwRecv);
    });
    EXPECT_EQ(0u, dwSend);
    EXPECT_EQ(0u, dwRecv);

    KwPlatformClockAdvance(10000);
    OnNetworkVoid([&] {
        m_pTrpt->GetOption(KW_OPT_TRANSPORT_SEND_RATE, &dwSend);
        m_pTrpt->GetOption(KW_OPT_TRANSPORT_RECV_RATE, &dwRecv);
    });
    // 50000 bytes over a little more than 10 s.
    EXPECT_LE(dwSend, 5000u);
    EXPECT_GE(dwSend, 4000u);
    EXPECT_LE(dwRecv, 5000u);
    EXPECT_GE(dwRecv, 4000u);
    DWORD dwFirst = dwSend;

    // The next answer smooths the new rate 9:1 with the previous one.
    ASSERT_EQ(KW_OK, Send(Pattern(25000), 0));
    EXPECT_EQ(25000u, m_Peer.RecvExactly(25000).size());
    KwPlatformClockAdvance(10000);
    OnNetworkVoid([&] { m_pTrpt->GetOption(KW_OPT_TRANSPORT_SEND_RATE, &dwSend); });
    DWORD dwNew = 2500;
    EXPECT_NEAR((double)(dwFirst + 9 * dwNew) / 10, (double)dwSend, 300.0);

    // A busy period does not overflow the arithmetic.
    std::string big = Pattern(6000000, 1);
    ASSERT_EQ(KW_OK, OnNetwork([&] {
                  COwnedBlock mb(big);
                  int rv;
                  // The peer drains between the sends that fill the socket.
                  while ((rv = m_pTrpt->SendData(mb.Get())) == KW_ERROR_PARTIAL_DATA) {
                      char buf[65536];
                      if (recv(m_Peer.Get(), buf, sizeof(buf), 0) <= 0)
                          break;
                  }
                  return rv;
              }));
    // Six million bytes in a little more than ten seconds: about 600000 per second, smoothed to about 540000
    // (a 32-bit product would wrap and give about a third of that).
    KwPlatformClockAdvance(10000);
    OnNetworkVoid([&] { m_pTrpt->GetOption(KW_OPT_TRANSPORT_SEND_RATE, &dwSend); });
    EXPECT_GT(dwSend, 400000u);
    EXPECT_LT(dwSend, 700000u);
}

// The transport belongs to the network thread: a call from another one is the system's assertion where the
// build checks threads, and nothing otherwise.
TEST_F(CKwTransportTcpTest, CallFromAnotherThreadIsAssertedWhereChecksAreOn)
{
#ifdef KW_THREAD_CHECKS
    const size_t nExpected = 1;
#else
    const size_t nExpected = 0;
#endif
    CKwTestLogProbe probe;
    DWORD dwType = 0;
    OnNetworkVoid([&] { m_pTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType); });
    EXPECT_EQ(0u, probe.CountContaining("Assert failed: "));
    m_pTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
    EXPECT_EQ(nExpected, probe.CountContaining("Assert failed: (m_Est).IsOwnerThread()"));
}

TEST(KwSystemErrorTextTest, StartsWithTheCodeAndAddsTheSystemText)
{
    for (int nCode : {WSAECONNREFUSED, WSAEWOULDBLOCK, WSAEADDRINUSE}) {
        CKwString text = KwSystemErrorText(nCode);
        CKwString prefix = std::to_string(nCode) + ":";
        EXPECT_EQ(0u, text.find(prefix)) << text;
        EXPECT_GT(text.size(), prefix.size() + 3) << text;
    }
    // A code without a text keeps its number.
    EXPECT_EQ(0u, KwSystemErrorText(987654).find("987654:"));
}
