// The local server on loopback: where it listens, its refusals, temporary users until they authenticate or time
// out, and the peer-user cap.
#include <gtest/gtest.h>

#include "KwConnectionManager.h"
#include "KwInetAddr.h"
#include "KwPlatformClock.h"
#include "KwPlatformWinsock.h"
#include "KwTestClockHeld.h"
#include "KwTestDeferredDeletions.h"
#include "KwPlatformTestPump.h"
#include "NodeCapability.h"
#include "SharedClientTestUtil.h"

namespace {

// A TCP socket bound and listening on aIP:aPort, or -1 when the port cannot be had.
long long Occupy(const char* aIP, WORD aPort)
{
    SOCKET fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd == INVALID_SOCKET)
        return -1;
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(aPort);
    sa.sin_addr.s_addr = inet_addr(aIP);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd, 1) != 0) {
        closesocket(fd);
        return -1;
    }
    return (long long)fd;
}

class CSockets
{
public:
    ~CSockets()
    {
        for (long long fd : m_fds)
            closesocket((SOCKET)fd);
    }
    // True when the port is taken now (by this test or by someone else).
    bool Take(const char* aIP, WORD aPort)
    {
        long long fd = Occupy(aIP, aPort);
        if (fd >= 0)
            m_fds.push_back(fd);
        return true;
    }
    std::vector<long long> m_fds;
};

std::vector<WORD> PortOrder()
{
    std::vector<WORD> order = {443, 80};
    for (WORD p = 1024; p <= 1499; ++p)
        order.push_back(p);
    return order;
}

// The first port of the order that this process could bind on aIP now.
WORD FirstFree(const char* aIP)
{
    for (WORD p : PortOrder()) {
        long long fd = Occupy(aIP, p);
        if (fd >= 0) {
            closesocket((SOCKET)fd);
            return p;
        }
    }
    return 0;
}

TEST(CSDServerTest, ListensAtTheFirstFreePortOf443Then80Then1024Upwards)
{
    // A loopback address of its own, so that other tests' ports do not interfere.
    const char* ip = "127.0.0.77";
    struct Case
    {
        std::vector<WORD> m_taken;
    } cases[] = {{{}}, {{443}}, {{443, 80}}, {{443, 80, 1024, 1025}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_taken.size());
        CSockets sockets;
        for (WORD p : c.m_taken)
            sockets.Take(ip, p);
        const WORD expected = FirstFree(ip);
        ASSERT_NE(expected, 0);
        CScServer server;
        ASSERT_EQ(server.Start(TransportAddress(ip, 9, 0)), 0);
        EXPECT_TRUE(server.IsStarted());
        EXPECT_EQ(server.GetListenAddress().nPort, expected);
        EXPECT_EQ(server.GetListenAddress().strIP, ip);
        EXPECT_EQ(server.GetListenAddress().nTransportType, TRANSPORT_TYPE_TCP);
        EXPECT_NE(server.GetNodeCapability(), nullptr);
        // The port is really held by the server now.
        EXPECT_LT(Occupy(ip, expected), 0);
        server.StopAll();
        EXPECT_FALSE(server.IsStarted());
        EXPECT_EQ(server.GetNodeCapability(), nullptr);
        // The listener closes on the network thread: the port comes back shortly.
        EXPECT_TRUE(KwPlatformPumpUntil(
            [&] {
                long long fd = Occupy(ip, expected);
                if (fd >= 0)
                    closesocket((SOCKET)fd);
                return fd >= 0;
            },
            10000));
    }
}

TEST(CSDServerTest, WithEveryPortTakenStartFailsButCountsAsStarted)
{
    const char* ip = "127.0.0.78";
    CSockets sockets;
    for (WORD p : PortOrder())
        sockets.Take(ip, p);
    CScServer server;
    EXPECT_EQ(server.Start(TransportAddress(ip, 9, 0)), KW_ERROR_FAILURE);
    EXPECT_TRUE(server.IsStarted());
    server.StopAll();
}

TEST(CSDServerTest, RefusalsChangeNothing)
{
    CScServer server;
    ASSERT_EQ(server.Start(TransportAddress("127.0.0.79", 9, 0)), 0);
    const TransportAddress before = server.GetListenAddress();
    EXPECT_EQ(server.Start(TransportAddress("127.0.0.79", 0, 0)), KW_ERROR_INVALID_ARG);
    EXPECT_EQ(server.Start(TransportAddress("", 9, 0)), KW_ERROR_INVALID_ARG);
    EXPECT_TRUE(server.IsStarted());
    EXPECT_EQ(server.GetListenAddress().nPort, before.nPort);
    EXPECT_LT(Occupy("127.0.0.79", before.nPort), 0);

    CKwAutoPtr<CScGroup> group(new CScGroup("g", CQuenSID(1u)));
    EXPECT_EQ(server.AddGroup(group.Get()), 0);
    EXPECT_EQ(server.AddGroup(group.Get()), KW_ERROR_FOUND);
    EXPECT_EQ(server.AddGroup(nullptr), KW_ERROR_INVALID_ARG);
    EXPECT_EQ(server.GetGroupCount(), 1u);
    CKwAutoPtr<CSDUser> stranger(new CSDUser());
    EXPECT_EQ(server.RemoveTmpUser(stranger.Get()), KW_ERROR_NOT_FOUND);
    EXPECT_EQ(server.RemoveTmpUser(nullptr), KW_ERROR_INVALID_ARG);
    server.Stopp();
    EXPECT_EQ(server.RemoveTmpUser(stranger.Get()), 0); // stopped: nothing is searched
    EXPECT_EQ(server.GetGroupCount(), 1u);
    server.StopAll();
    EXPECT_EQ(server.GetGroupCount(), 0u);
}

// A connection from this process to the server, with a user on its end once it is up.
class CConnectSink : public IKwAcceptorConnectorSink
{
public:
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId*) override
    {
        m_nResult = aReason;
        if (aReason == 0 && aTrpt)
            m_user = new CSDUser(aTrpt);
        m_bDone = true;
    }
    bool Connect(const TransportAddress& aTo)
    {
        IKwConnector* raw = nullptr;
        if (CKwConnectionManager::Instance()->CreateConnectionClient(0x30000001, raw) != 0 || !raw)
            return false;
        m_connector.ParaOut() = raw;
        CKwInetAddr addr(aTo.strIP.c_str(), aTo.nPort);
        if (m_connector->AsycConnect(this, addr, nullptr) != 0)
            return false;
        return KwPlatformPumpUntil([&] { return m_bDone; }, 10000) && m_nResult == 0;
    }
    CKwAutoPtr<IKwConnector> m_connector;
    CKwAutoPtr<CSDUser> m_user;
    bool m_bDone = false;
    int m_nResult = -1;
};

TEST(CSDServerTest, AcceptedPeersStayTemporaryUntilTheyAuthenticateOrTimeOut)
{
    CKwTestClockHeld clock;
    CScServer server;
    ASSERT_EQ(server.Start(TransportAddress("127.0.0.80", 9, 0)), 0);
    CKwAutoPtr<CScGroup> served(new CScGroup("conf-9", CQuenSID(CQuenSID::SID_TYPE_2, 1, 30, 0, 0)));
    ASSERT_EQ(server.AddGroup(served.Get()), 0);

    CConnectSink authed, silent;
    ASSERT_TRUE(authed.Connect(server.GetListenAddress()));
    ASSERT_TRUE(silent.Connect(server.GetListenAddress()));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return server.GetTmpUserCount() == 2; }, 10000));

    CKwAutoPtr<CScGroup> own(new CScGroup("conf-9", CQuenSID(CQuenSID::SID_TYPE_2, 1, 31, 0, 0)));
    authed.m_user->SetGroup(own.Get());
    CSharedClient client(authed.m_user.Get());
    ASSERT_EQ(client.AuthentUser(), 0);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return authed.m_user->IsAuthed(); }, 10000));
    EXPECT_EQ(server.GetTmpUserCount(), 1u);
    EXPECT_EQ(served->GetUserCount(), 1u);

    // The silent one goes once more than 240 s have passed; the authenticated one is the group's now.
    KwPlatformClockAdvance(SD_USER_TIMEOUT_MS);
    server.CheckTmpUserTimeout();
    EXPECT_EQ(server.GetTmpUserCount(), 1u);
    KwPlatformClockAdvance(1);
    server.CheckTmpUserTimeout();
    EXPECT_EQ(server.GetTmpUserCount(), 0u);
    EXPECT_EQ(served->GetUserCount(), 1u);
    // Its connection was closed with it.
    EXPECT_TRUE(KwPlatformPumpUntil([&] { return silent.m_user->GetStatus() == CSDUser::USER_STATUS_INIT; }, 10000));

    authed.m_user->Destory();
    server.StopAll();
    KwTestRunDeferredDeletions();
}

// A transport the server never really talks to: counts its disconnects.
class CIdleTransport : public IKwTransport
{
public:
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; }
    int Open(IKwTransportSink* aSink) override
    {
        m_pSink = aSink;
        return 0;
    }
    IKwTransportSink* GetSink() override { return m_pSink; }
    int SendData(CKwMessageBlock&, int, int, int, int) override { return 0; }
    int SendData(CKwMessageBlock&, CKwTransportParameter*) override { return 0; }
    int SetOption(DWORD, LPVOID) override { return KW_ERROR_INVALID_ARG; }
    int GetOption(DWORD, LPVOID) override { return KW_ERROR_INVALID_ARG; }
    int Disconnect(int) override
    {
        ++m_nDisconnects;
        m_pSink = nullptr;
        return 0;
    }
    IKwTransportSink* m_pSink = nullptr;
    int m_nRefs = 0;
    int m_nDisconnects = 0;
};

TEST(CSDServerTest, AThirtySecondPeerUserIsRefused)
{
    EXPECT_EQ(CSDServer::CheckPeerUserCap(30), 0);
    EXPECT_EQ(CSDServer::CheckPeerUserCap(31), KW_ERROR_NOT_AVAILABLE);

    CScServer server;
    ASSERT_EQ(server.Start(TransportAddress("127.0.0.81", 9, 0)), 0);
    std::vector<std::unique_ptr<CIdleTransport>> transports;
    for (int i = 0; i < 32; ++i) {
        transports.emplace_back(new CIdleTransport());
        server.OnConnectIndication(0, transports.back().get(), nullptr);
    }
    // 30 alive, a 31st still accepted, the 32nd refused and its connection dropped.
    EXPECT_EQ(server.GetTmpUserCount(), 31u);
    EXPECT_EQ(transports[30]->m_nDisconnects, 0);
    EXPECT_EQ(transports[31]->m_nDisconnects, 1);
    // A failed indication is dropped too.
    CIdleTransport failed;
    server.OnConnectIndication(KW_ERROR_FAILURE, &failed, nullptr);
    EXPECT_EQ(failed.m_nDisconnects, 1);
    EXPECT_EQ(server.GetTmpUserCount(), 31u);
    server.StopAll();
    EXPECT_EQ(server.GetTmpUserCount(), 0u);
    server.m_made.clear();
}

} // namespace
