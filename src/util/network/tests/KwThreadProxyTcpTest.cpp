// Through the connection manager with real sockets: a caller on the main thread gets thread proxies, talks to a
// plain blocking socket, fills the socket buffers until the proxy answers 10013, and hears one OnSend once the
// peer has read; the peer's close arrives once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "KwConnectionManager.h"
#include "KwInetAddr.h"
#include "KwPlatformTestPump.h"
#include "KwThreadProxyTestUtil.h"
#include "KwTransportTestUtil.h"

namespace {

using namespace kwpxtest;

// Keeps the transport below a thread proxy alive and tells when the proxy let it go (its deletion ran).
class CLowerWatch
{
public:
    // The pointer comes from KW_OPT_TRANSPORT_LOWER, so the proxy must still be alive here. Build
    // the watch before the test drops its references to the proxy.
    explicit CLowerWatch(IKwTransport* aProxy)
    {
        aProxy->GetOption(KW_OPT_TRANSPORT_LOWER, &m_pLower);
        // The count is changed on the network thread, the thread on which the proxy's deletion
        // drops its own reference.
        OnNetworkVoid([&] { m_pLower->AddReference(); });
    }
    ~CLowerWatch()
    {
        OnNetworkVoid([&] { m_pLower->ReleaseReference(); });
        KwTestSettle();
    }
    // The count is read by adding a reference and looking at what the release returns. While the
    // proxy still holds the transport it goes 2, 3, 2 and the wait continues; after the proxy's
    // deletion it goes 1, 2, 1, and the 1 left is the watch's own.
    bool WaitProxyGone()
    {
        return PumpUntil([&] {
            return OnNetwork([&] {
                       m_pLower->AddReference();
                       return (int)m_pLower->ReleaseReference();
                   }) == 1;
        });
    }

private:
    IKwTransport* m_pLower = NULL;
};

TEST(CThreadProxyTcpTest, ConnectorProxyOverRealTcp)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    kwtrtest::CPlainSocket listener(SOCK_STREAM);
    ASSERT_EQ(0, listener.BindLoopback(0));
    // Once the socket listens, the system completes the handshake by itself, so the connect can
    // succeed below although accept is called much later.
    ASSERT_EQ(0, listen(listener.Get(), 4));
    WORD wPort = kwtrtest::LocalPort(listener.Get());

    IKwConnector* pConnector = NULL;
    ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(KW_CONN_TCP, pConnector));
    // KW_CONN_TCP was passed without KW_CONN_THREAD_PROXY, so the manager chose the proxy because
    // of the calling thread.
    ASSERT_NE(nullptr, dynamic_cast<CKwConnectorThreadProxy*>(pConnector)); // off the network thread
    CRecordingConnectSink connectSink;
    connectSink.m_dwExpectTid = KwGetCurrentThreadId();
    CKwInetAddr peer("127.0.0.1", wPort);
    ASSERT_EQ(KW_OK, pConnector->AsycConnect(&connectSink, peer));
    // The result must not be reported from inside AsycConnect; it arrives only when this thread
    // pumps.
    EXPECT_TRUE(connectSink.m_Reasons.empty());
    ASSERT_TRUE(PumpUntil([&] { return !connectSink.m_Reasons.empty(); }));
    // Comparing the whole vector checks both that the reason is 0 and that there was just one
    // indication.
    ASSERT_EQ(std::vector<int>{0}, connectSink.m_Reasons);
    IKwTransport* pTrpt = connectSink.m_Transports[0];
    ASSERT_NE(nullptr, dynamic_cast<CKwTransportThreadProxy*>(pTrpt));
    CLowerWatch watch(pTrpt);
    DWORD dwType = 0;
    EXPECT_EQ(KW_OK, pTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
    EXPECT_EQ(1u, dwType); // no marker bit was asked for

    SOCKET s = accept(listener.Get(), NULL, NULL);
    ASSERT_NE(INVALID_SOCKET, s);

    CRecordingTransportSink sink;
    sink.m_dwExpectTid = KwGetCurrentThreadId();
    sink.m_pExpectTrpt = pTrpt;
    ASSERT_EQ(KW_OK, pTrpt->Open(&sink));
    std::string hello = "hello";
    CKwMessageBlock mb(5, hello.data(), CKwMessageBlock::DONT_DELETE, 5);
    ASSERT_EQ(KW_OK, pTrpt->SendData(mb));
    char buf[16] = {0};
    // Blocking the main thread here is fine: the bytes leave on the network thread, which needs no
    // pumping from this one.
    ASSERT_EQ(5, recv(s, buf, 5, MSG_WAITALL));
    EXPECT_EQ("hello", std::string(buf, 5));
    ASSERT_EQ(5, send(s, "world", 5, 0));
    ASSERT_TRUE(PumpUntil([&] { return sink.m_strReceived == "world"; }));

    // Fill the path until the proxy refuses; the peer is not reading.
    std::string chunk(64 * 1024, 'x');
    size_t nTaken = 0;
    int rv = KW_OK;
    // The bound is 4096 chunks of 64 KB, 256 MB in all, so a proxy that takes everything ends the
    // loop and fails the check of rv below.
    for (int i = 0; i < 4096 && rv == KW_OK; ++i) {
        CKwMessageBlock data((DWORD)chunk.size(), chunk.data(), CKwMessageBlock::DONT_DELETE, (DWORD)chunk.size());
        rv = pTrpt->SendData(data);
        if (rv == KW_OK)
            nTaken += chunk.size();
        else
            EXPECT_EQ(chunk.size(), data.GetChainedLength()); // refused bytes stay the caller's
        // After every 16 chunks (i = 15, 31, ...), 1 MB, the main thread pumps briefly, which also
        // gives the network thread time to run into the full socket.
        if (i % 16 == 15)
            KwPlatformPumpFor(1);
    }
    ASSERT_EQ(KW_ERROR_PARTIAL_DATA, rv);
    EXPECT_EQ(0, sink.m_nOnSend.load());
    // The peer reads everything the proxy took: nothing lost, and one OnSend.
    std::string got;
    got.reserve(nTaken);
    std::vector<char> rbuf(256 * 1024);
    // Each pass of the predicate reads once and then returns to the pump. Both are needed: reading
    // makes room for the network side, and pumping delivers OnSend to this thread.
    bool bOk = PumpUntil(
        [&] {
            DWORD dwWait = 1;
            // Without a timeout recv would block as soon as the socket is empty, and the main
            // thread could no longer pump the OnSend it waits for.
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwWait, sizeof(dwWait));
            int n = recv(s, rbuf.data(), (int)rbuf.size(), 0);
            // A timeout gives a negative n and a closed connection gives 0; neither adds anything
            // to got.
            if (n > 0)
                got.append(rbuf.data(), n);
            return got.size() >= nTaken && sink.m_nOnSend.load() >= 1;
        },
        30000);
    ASSERT_TRUE(bOk);
    // The wait accepts nTaken or more, so this exact comparison is what catches bytes sent twice.
    EXPECT_EQ(nTaken, got.size());
    EXPECT_EQ(std::string::npos, got.find_first_not_of('x'));
    // The wait ends at the first OnSend; settling before the count is checked again lets a surplus
    // one show up.
    KwTestSettle();
    EXPECT_EQ(1, sink.m_nOnSend.load());

    closesocket(s);
    ASSERT_TRUE(PumpUntil([&] { return !sink.m_Disconnects.empty(); }));
    KwTestSettle();
    EXPECT_EQ(1u, sink.m_Disconnects.size());
    EXPECT_EQ(0, sink.m_nWrongThread.load());
    EXPECT_EQ(0, connectSink.m_nWrongThread.load());
    // The references must go before WaitProxyGone, since a proxy that is still referenced keeps
    // its hold on the lower transport and the wait would fail.
    connectSink.ReleaseAll();
    pConnector->ReleaseReference();
    EXPECT_TRUE(watch.WaitProxyGone());
}

// The connect indication's handler may be answered from what the proxy kept; once the indication has been
// delivered the real transport answers again.
TEST(CThreadProxyTcpTest, AddressesAfterTheIndicationComeFromTheTransportAgain)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    kwtrtest::CPlainSocket listener(SOCK_STREAM);
    ASSERT_EQ(0, listener.BindLoopback(0));
    ASSERT_EQ(0, listen(listener.Get(), 4));
    WORD wPort = kwtrtest::LocalPort(listener.Get());

    IKwConnector* pConnector = NULL;
    ASSERT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(KW_CONN_TCP, pConnector));
    CRecordingConnectSink connectSink;
    connectSink.m_dwExpectTid = KwGetCurrentThreadId();
    std::vector<WORD> seen;
    auto peerPort = [](IKwTransport* aTrpt) {
        CKwInetAddr addr;
        EXPECT_EQ(KW_OK, aTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addr));
        return addr.GetPort();
    };
    // Runs inside the indication and asks twice, so a repeated question is covered as well as the
    // first.
    connectSink.m_OnIndication = [&](int aReason, IKwTransport* aTrpt) {
        if (aReason == 0 && aTrpt) {
            seen.push_back(peerPort(aTrpt));
            seen.push_back(peerPort(aTrpt));
        }
    };
    CKwInetAddr peer("127.0.0.1", wPort);
    ASSERT_EQ(KW_OK, pConnector->AsycConnect(&connectSink, peer));
    ASSERT_TRUE(PumpUntil([&] { return !connectSink.m_Reasons.empty(); }));
    ASSERT_EQ(std::vector<int>{0}, connectSink.m_Reasons);
    EXPECT_EQ((std::vector<WORD>{wPort, wPort}), seen);
    IKwTransport* pTrpt = connectSink.m_Transports[0];
    CLowerWatch watch(pTrpt);
    // No reference is taken through this pointer; the watch's own keeps the transport alive while
    // it is used.
    IKwTransport* pLower = NULL;
    ASSERT_EQ(KW_OK, pTrpt->GetOption(KW_OPT_TRANSPORT_LOWER, &pLower));
    // Flipping the lowest bit gives a port that surely differs: 5000 becomes 5001, and 5001
    // becomes 5000.
    CKwInetAddr moved("127.0.0.1", (WORD)(wPort ^ 1));
    // The address is changed directly on the real transport, behind the proxy's back. Setting it
    // through the proxy could itself discard the kept answers and hide a stale one.
    ASSERT_EQ(KW_OK, OnNetwork([&] { return pLower->SetOption(KW_OPT_TRANSPORT_PEER_ADDR, &moved); }));
    EXPECT_EQ((WORD)(wPort ^ 1), peerPort(pTrpt));

    SOCKET s = accept(listener.Get(), NULL, NULL);
    ASSERT_NE(INVALID_SOCKET, s);
    closesocket(s);
    connectSink.ReleaseAll();
    pConnector->ReleaseReference();
    EXPECT_TRUE(watch.WaitProxyGone());
}

TEST(CThreadProxyTcpTest, AcceptorProxyOverRealTcp)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    IKwAcceptor* pAcceptor = NULL;
    ASSERT_EQ(KW_OK,
              CKwConnectionManager::Instance()->CreateConnectionServer(KW_CONN_TCP | KW_CONN_THREAD_PROXY, pAcceptor));
    ASSERT_NE(nullptr, dynamic_cast<CKwAcceptorThreadProxy*>(pAcceptor));
    CRecordingConnectSink acceptSink;
    acceptSink.m_dwExpectTid = KwGetCurrentThreadId();
    CRecordingTransportSink sink;
    sink.m_dwExpectTid = KwGetCurrentThreadId();
    // The sink is opened within the indication, so it is in place when the greeting is delivered.
    // A NULL transport is skipped.
    acceptSink.m_OnIndication = [&](int, IKwTransport* aTrpt) {
        if (aTrpt) {
            EXPECT_EQ(KW_OK, aTrpt->Open(&sink));
        }
    };
    // A port that was free a moment ago (the acceptor proxy does not tell its port); another test may take it
    // meanwhile, so a few are tried.
    WORD wPort = 0;
    int rvListen = KW_ERROR_FAILURE;
    for (int i = 0; i < 5 && rvListen != KW_OK; ++i) {
        kwtrtest::CPlainSocket probe(SOCK_STREAM);
        probe.BindLoopback(0);
        wPort = kwtrtest::LocalPort(probe.Get());
        // The probe has to give up the port before StartListen can bind it.
        probe.Close();
        rvListen = pAcceptor->StartListen(&acceptSink, CKwInetAddr("127.0.0.1", wPort));
    }
    ASSERT_EQ(KW_OK, rvListen);
    CKwInetAddr addr("127.0.0.1", wPort);
    // The refused second call must leave the first listen working: the client below connects to
    // the same port.
    EXPECT_EQ(KW_ERROR_ALREADY_INITIALIZED, pAcceptor->StartListen(&acceptSink, addr));

    kwtrtest::CPlainSocket client(SOCK_STREAM);
    ASSERT_EQ(0, client.Connect(wPort));
    ASSERT_TRUE(client.SendAll("greeting"));
    ASSERT_TRUE(PumpUntil([&] { return sink.m_strReceived == "greeting"; }));
    ASSERT_EQ(1u, acceptSink.m_Reasons.size());
    // The source reported to the sink must be the proxy the caller holds, not the real acceptor.
    // The cast makes both pointers the same base type for the comparison.
    EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(pAcceptor), acceptSink.m_Sources[0]);
    DWORD dwType = 0;
    EXPECT_EQ(KW_OK, acceptSink.m_Transports[0]->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType));
    // The real transport's type is 1, and the proxy adds the marker 0x10000 that
    // KW_CONN_THREAD_PROXY asked for.
    EXPECT_EQ(0x10001u, dwType);
    CLowerWatch watch(acceptSink.m_Transports[0]);
    CKwMessageBlock mb(3, "ack", CKwMessageBlock::DONT_DELETE, 3);
    ASSERT_EQ(KW_OK, acceptSink.m_Transports[0]->SendData(mb));
    EXPECT_EQ("ack", client.RecvExactly(3));

    // A user disconnect closes the socket and is not reported back.
    acceptSink.m_Transports[0]->Disconnect(0);
    // One byte is asked for and none comes, because the connection was closed.
    EXPECT_EQ("", client.RecvExactly(1));
    KwTestSettle();
    EXPECT_TRUE(sink.m_Disconnects.empty());
    EXPECT_EQ(KW_OK, pAcceptor->StopListen(0));
    acceptSink.ReleaseAll();
    pAcceptor->ReleaseReference();
    EXPECT_TRUE(watch.WaitProxyGone());
    // The thread counters are read last so that callbacks during the shutdown are counted too.
    EXPECT_EQ(0, sink.m_nWrongThread.load());
    EXPECT_EQ(0, acceptSink.m_nWrongThread.load());
}

} // namespace
