// Socket wrappers on real loopback sockets: open, bind, close (with and without the send shutdown), gather and
// scatter, datagrams, and the -1 plus errno failure convention.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "KwInetAddr.h"
#include "KwPlatformWinsock.h"
#include "KwSocket.h"
#include "KwTestHome.h"
#include "KwTestLogProbe.h"

namespace {

class CKwSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(0x0202, &data));
    }
    void TearDown() override { WSACleanup(); }

    // A listening stream socket on 127.0.0.1 with a free port; its address in aAddr.
    void Listen(CKwSocketStream& aListener, CKwInetAddr& aAddr)
    {
        // Port 0 lets the system pick a free port, so runs side by side do not collide. The number
        // exists only after the bind, which is why GetLocalAddr follows.
        ASSERT_EQ(0, aListener.Open(TRUE, CKwInetAddr("127.0.0.1", 0)));
        ASSERT_EQ(0, listen((SOCKET)aListener.GetHandle(), 4));
        ASSERT_EQ(0, aListener.GetLocalAddr(aAddr));
        ASSERT_NE(0, aAddr.GetPort());
    }
    // A connected pair over loopback (both blocking).
    void Connect(CKwSocketStream& aClient, CKwSocketStream& aServer)
    {
        CKwSocketStream listener;
        CKwInetAddr addr;
        // A failed ASSERT inside a helper returns from that helper only, so after a failure in
        // Listen this function still runs on and the next asserts report too.
        Listen(listener, addr);
        ASSERT_EQ(0, aClient.Open(FALSE));
        // The kernel completes the handshake for a listening socket by itself, so a blocking
        // connect returns before accept is called and one thread can play both ends.
        ASSERT_EQ(0, connect((SOCKET)aClient.GetHandle(), reinterpret_cast<const sockaddr*>(addr.GetPtr()),
                             (int)addr.GetSize()));
        SOCKET accepted = accept((SOCKET)listener.GetHandle(), NULL, NULL);
        ASSERT_NE(INVALID_SOCKET, accepted);
        aServer.SetHandle((KW_HANDLE)accepted);
    }
    static int ReuseAddr(const CKwSocketBase& aSocket)
    {
        // Stays -1 unless the option is read, so a check for 0 cannot pass on a failed read.
        int nValue = -1;
        int nLen = sizeof(nValue);
        if (aSocket.GetOption(SOL_SOCKET, SO_REUSEADDR, &nValue, &nLen) != 0)
            return -1;
        return nValue;
    }
};

// Opens the base class directly (its constructor is protected).
class CTestSocket : public CKwSocketBase
{};

} // namespace

TEST_F(CKwSocketTest, StreamMovesGatheredBytesAndKnowsBothEnds)
{
    CKwSocketStream client, server;
    Connect(client, server);

    char a[] = "ab", b[] = "cde", c[] = "f";
    KwIovec out[] = {{2, a}, {3, b}, {1, c}};
    // 2 + 3 + 1 bytes leave in one call; the plain Send adds 3, so the server has 9 bytes to
    // collect.
    EXPECT_EQ(6, client.SendV(out, 3));
    EXPECT_EQ(3, client.Send("ghi", 3));

    char first[2], second[16];
    // Zeroed because the text is later read as a C string: 7 of the 16 bytes get filled and the
    // next one must end it.
    std::memset(second, 0, sizeof(second));
    KwIovec in[] = {{2, first}, {sizeof(second), second}};
    int nGot = 0;
    // A stream keeps no message boundaries, so the 9 bytes may come as 6 and 3 or in other pieces;
    // the loop counts bytes, not calls.
    while (nGot < 9) {
        KwIovec rest[2];
        // Continue the scatter where the last receive stopped.
        int k = 0;
        // With nGot = 1 the list is one byte at first + 1 and then all of second. With nGot = 6
        // first is full, so the list is just second + 4 with 12 bytes of room.
        if (nGot < 2)
            rest[k++] = {(DWORD)(2 - nGot), first + nGot};
        rest[k++] = {(DWORD)(sizeof(second) - (nGot > 2 ? nGot - 2 : 0)), second + (nGot > 2 ? nGot - 2 : 0)};
        int n = server.RecvV(nGot == 0 ? in : rest, nGot == 0 ? 2 : (DWORD)k);
        // Zero would mean the peer ended the stream; stopping here keeps the loop from spinning
        // for ever.
        ASSERT_GT(n, 0);
        nGot += n;
    }
    EXPECT_EQ("ab", std::string(first, 2));
    EXPECT_EQ("cdefghi", std::string(second));

    // The start value of 99 proves that Control wrote the result: nothing is pending once all 9
    // bytes are read.
    ULONG nPending = 99;
    EXPECT_EQ(0, server.Control(FIONREAD, &nPending));
    EXPECT_EQ(0u, nPending);
    EXPECT_EQ(4, server.Send("pong", 4));
    char reply[8];
    EXPECT_EQ(4, client.Recv(reply, sizeof(reply)));

    CKwInetAddr clientLocal, clientPeer, serverLocal, serverPeer("named-peer", 1);
    EXPECT_EQ(0, client.GetLocalAddr(clientLocal));
    EXPECT_EQ(0, client.GetRemoteAddr(clientPeer));
    EXPECT_EQ(0, server.GetLocalAddr(serverLocal));
    EXPECT_EQ(0, server.GetRemoteAddr(serverPeer));
    EXPECT_TRUE(clientPeer == serverLocal);
    EXPECT_TRUE(serverPeer == clientLocal);
    EXPECT_EQ("127.0.0.1", clientPeer.GetIpDisplayName());
    EXPECT_EQ("named-peer", serverPeer.GetHostName()) << "only the socket-address part is written";
}

TEST_F(CKwSocketTest, CloseWithReasonZeroShutsDownSendingFirst)
{
    {
        CKwSocketStream client, server;
        Connect(client, server);
        EXPECT_EQ(0, client.Close(0));
        EXPECT_EQ(KW_INVALID_HANDLE, client.GetHandle());
        char buf[4];
        // The receive blocks until the end of the stream arrives, so no delay is needed after the
        // client's close.
        EXPECT_EQ(0, server.Recv(buf, sizeof(buf))) << "orderly end";
        EXPECT_EQ(0, client.Close(0)) << "second close does nothing";
    }
    // On a socket that never connected the send shutdown fails; only errno tells, the close still succeeds.
    struct Case
    {
        int reason;
        int errnoAfter;
    } cases[] = {{0, WSAENOTCONN}, {1, 0}, {-5, 0}};
    // Only reason 0 tries the send shutdown, which leaves WSAENOTCONN in errno here. Reasons 1 and
    // -5 skip it, so errno keeps the 0 set before the call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CKwSocketStream unconnected;
        ASSERT_EQ(0, unconnected.Open(FALSE));
        errno = 0;
        EXPECT_EQ(0, unconnected.Close(c.reason));
        EXPECT_EQ(c.errnoAfter, errno);
        EXPECT_EQ(KW_INVALID_HANDLE, unconnected.GetHandle());
    }
}

TEST_F(CKwSocketTest, OpenSetsAddressReuseOnlyWhenAsked)
{
    CKwSocketStream reuse, plain;
    ASSERT_EQ(0, reuse.Open(TRUE));
    ASSERT_EQ(0, plain.Open(FALSE));
    EXPECT_NE(0, ReuseAddr(reuse));
    EXPECT_EQ(0, ReuseAddr(plain));

    CTestSocket local;
    // Reuse is asked for with TRUE, yet the option must still read 0 for this address family.
    ASSERT_EQ(0, local.Open(AF_UNIX, SOCK_STREAM, 0, TRUE));
    EXPECT_EQ(0, ReuseAddr(local)) << "never on AF_UNIX";

    // Opening again closes the held socket first.
    KW_HANDLE old = reuse.GetHandle();
    ASSERT_EQ(0, reuse.Open(FALSE));
    EXPECT_NE(old, reuse.GetHandle());
    // The option belongs to the socket, not to the wrapper: the one opened with FALSE does not
    // inherit the setting of the one it replaced.
    EXPECT_EQ(0, ReuseAddr(reuse));
    local.Close(0);
}

TEST_F(CKwSocketTest, FailedBindLeavesNoHandleAndTheBindError)
{
    CKwSocketDgram taken;
    ASSERT_EQ(0, taken.Open(CKwInetAddr("127.0.0.1", 0)));
    CKwInetAddr addr;
    ASSERT_EQ(0, taken.GetLocalAddr(addr));
    // Datagram and stream ports are separate number spaces, so each kind needs its own socket to
    // occupy a port.
    CKwSocketStream takenStream;
    ASSERT_EQ(0, takenStream.Open(FALSE, CKwInetAddr("127.0.0.1", 0)));
    CKwInetAddr streamAddr;
    ASSERT_EQ(0, takenStream.GetLocalAddr(streamAddr));

    CKwSocketDgram dgram;
    errno = 0;
    // The socket already exists when the bind fails, so the wrapper has to give it up and still
    // report the bind's own error in errno.
    EXPECT_EQ(-1, dgram.Open(addr));
    EXPECT_EQ(WSAEADDRINUSE, errno);
    EXPECT_EQ(KW_INVALID_HANDLE, dgram.GetHandle());
    EXPECT_EQ(0, dgram.Open(CKwInetAddr("127.0.0.1", 0))) << "can be opened again";

    CKwSocketStream stream;
    errno = 0;
    // The other socket is bound but not listening; with reuse off on both, that is enough to make
    // the address taken.
    EXPECT_EQ(-1, stream.Open(FALSE, streamAddr));
    EXPECT_EQ(WSAEADDRINUSE, errno);
    EXPECT_EQ(KW_INVALID_HANDLE, stream.GetHandle());

    errno = 0;
    // This address lies in a range reserved for documentation, so no local interface should have
    // it. Port 0 rules out a port conflict as the cause.
    EXPECT_EQ(-1, stream.Open(FALSE, CKwInetAddr("203.0.113.1", 0))) << "not a local address";
    EXPECT_EQ(WSAEADDRNOTAVAIL, errno);
    EXPECT_EQ(KW_INVALID_HANDLE, stream.GetHandle());
}

TEST_F(CKwSocketTest, CallsWithoutHandleGiveMinusOneAndErrno)
{
    CKwSocketStream stream;
    CKwSocketDgram dgram;
    CKwInetAddr addr("127.0.0.1", 9);
    char buf[4] = {0};
    KwIovec iov[] = {{4, buf}};
    int nOne = 1, nLen = sizeof(nOne);
    ULONG nArg = 0;
    // Wrapping the calls in lambdas lets methods with different parameters share one check. They
    // capture the locals above by reference.
    struct Case
    {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"Send", [&] { return stream.Send(buf, 4); }},
        {"Recv", [&] { return stream.Recv(buf, 4); }},
        {"SendV", [&] { return stream.SendV(iov, 1); }},
        {"RecvV", [&] { return stream.RecvV(iov, 1); }},
        {"SetOption", [&] { return stream.SetOption(SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne)); }},
        {"GetOption", [&] { return stream.GetOption(SOL_SOCKET, SO_REUSEADDR, &nOne, &nLen); }},
        {"GetLocalAddr", [&] { return stream.GetLocalAddr(addr); }},
        {"GetRemoteAddr", [&] { return stream.GetRemoteAddr(addr); }},
        {"Control", [&] { return stream.Control(FIONREAD, &nArg); }},
        {"Enable", [&] { return stream.Enable(KW_IPC_SAP::NON_BLOCK); }},
        {"CloseReader", [&] { return stream.CloseReader(); }},
        {"SendTo", [&] { return dgram.SendTo(buf, 4, addr); }},
        {"SendVTo", [&] { return dgram.SendVTo(iov, 1, addr); }},
        {"RecvFrom", [&] { return dgram.RecvFrom(buf, 4, addr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the WSAENOTSOCK of the case before could hide a call that sets
        // no error.
        errno = 0;
        EXPECT_EQ(-1, c.call());
        EXPECT_EQ(WSAENOTSOCK, errno);
    }
    EXPECT_EQ(0, stream.Close(0)) << "nothing held";
}

TEST_F(CKwSocketTest, BlockingModeSwitchesOnlyForNonBlock)
{
    CKwTestHome home;
    home.RestartLog();
    CKwSocketDgram dgram;
    ASSERT_EQ(0, dgram.Open(CKwInetAddr("127.0.0.1", 0)));
    char buf[8];
    CKwInetAddr from;

    ASSERT_EQ(0, dgram.Enable(KW_IPC_SAP::NON_BLOCK));
    errno = 0;
    // Nobody sends to this socket, so a blocking receive would hang the test; the immediate -1
    // shows that the mode was switched.
    EXPECT_EQ(-1, dgram.RecvFrom(buf, sizeof(buf), from));
    EXPECT_EQ(WSAEWOULDBLOCK, errno);

    // The value 1 is not NON_BLOCK, so both calls are refused and logged. The receive below shows
    // that the refused Disable left the mode alone.
    EXPECT_EQ(-1, dgram.Disable(1));
    EXPECT_EQ(-1, dgram.Enable(1));
    errno = 0;
    EXPECT_EQ(-1, dgram.RecvFrom(buf, sizeof(buf), from)) << "still non-blocking";
    EXPECT_EQ(WSAEWOULDBLOCK, errno);

    std::string log = g_KwTestProcessLog.Text();
    EXPECT_NE(std::string::npos, log.find("KW_IPC_SAP::Disable, aValue=1")) << log;
    EXPECT_NE(std::string::npos, log.find("KW_IPC_SAP::Enable, aValue=1")) << log;
    EXPECT_EQ(0, dgram.Disable(KW_IPC_SAP::NON_BLOCK));
}

TEST_F(CKwSocketTest, DatagramsCarryTheSenderAddress)
{
    CKwSocketDgram a, b;
    ASSERT_EQ(0, a.Open(CKwInetAddr("127.0.0.1", 0)));
    ASSERT_EQ(0, b.Open(CKwInetAddr("127.0.0.1", 0)));
    CKwInetAddr aAddr, bAddr;
    ASSERT_EQ(0, a.GetLocalAddr(aAddr));
    ASSERT_EQ(0, b.GetLocalAddr(bAddr));
    EXPECT_EQ(0, ReuseAddr(a)) << "datagram sockets open without reuse";

    // Both datagrams are sent before the first receive; the kernel queues them on b, so one thread
    // is enough.
    EXPECT_EQ(5, a.SendTo("hello", 5, bAddr));
    char one[] = "gat", two[] = "her";
    KwIovec iov[] = {{3, one}, {3, two}};
    EXPECT_EQ(6, a.SendVTo(iov, 2, bAddr));

    char buf[32];
    CKwInetAddr from;
    // The buffer has room for all 11 bytes, yet each receive returns one datagram: 5 bytes, then
    // the 3 + 3 gathered ones as 6.
    EXPECT_EQ(5, b.RecvFrom(buf, sizeof(buf), from));
    EXPECT_EQ("hello", std::string(buf, 5));
    EXPECT_TRUE(from == aAddr);
    EXPECT_EQ(6, b.RecvFrom(buf, sizeof(buf), from));
    EXPECT_EQ("gather", std::string(buf, 6)) << "one datagram";
}
