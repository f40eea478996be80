/*
 * Exercises WinSock calls over loopback sockets and checks their results, error codes and window
 * messages. The fixture starts WinSock and makes a window whose procedure stores socket and
 * look-up messages in one shared list; the helpers pump messages and read that list to wait for an
 * event or to count it. To show that a notification does not come, a test first calls Settle, then
 * looks at the list once. Tests of the selection rules run twice, with epoll and with plain poll,
 * and expect the same sequences from both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWinsock.h"

// The system's own option call, to look below the mapping (the system headers cannot come in beside WinSock's).
namespace sys {
// C linkage binds this to the C library's function in spite of the namespace. The namespace keeps
// it apart from the unqualified getsockopt, which is the WinSock form with other constants.
extern "C" int getsockopt(int aFd, int aLevel, int aName, void* aValue, unsigned* aLength);
}

namespace {

// The two numbers must differ, since socket and look-up messages land in the same list and are
// told apart by them.
constexpr UINT kSocketMsg = WM_USER + 0x21;
constexpr UINT kLookupMsg = WM_USER + 0x85;

// One message as it arrived. For a socket message the first parameter is the socket, and the
// second holds the event in its low word and the error in its high word. For a look-up the first
// is the request handle, and the second holds a buffer length and the error.
struct CKwNote
{
    UINT m_Message;
    WPARAM m_WParam;
    LPARAM m_LParam;
};

// Guards the list below. One test creates a window of the same class on another thread, so the
// window procedure is not tied to the main thread.
std::mutex g_NotesMutex;
std::vector<CKwNote> g_Notes;

// Stores the two messages under test and passes the rest on. Creation messages have to reach the
// default procedure, or the window would not come into being.
LRESULT CALLBACK NoteProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kSocketMsg || aMessage == kLookupMsg) {
        std::lock_guard<std::mutex> lock(g_NotesMutex);
        g_Notes.push_back(CKwNote{aMessage, aWParam, aLParam});
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// Port and address go in network byte order. Port 0 makes bind choose a free port, which PortOf
// then reads back, so the tests need no fixed port.
sockaddr_in Loopback(USHORT aPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(aPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Gives the port in host order, ready to be passed to Loopback again. 0 means failure, as a bound
// socket does not have port 0.
USHORT PortOf(SOCKET aSocket)
{
    sockaddr_in addr{};
    int len = sizeof addr;
    if (getsockname(aSocket, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return 0;
    }
    return ntohs(addr.sin_port);
}

// Gives each test a started WinSock, a window and an empty note list, and closes the sockets that
// were registered with Keep.
class CKwWinsockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the start-up, so that a start-up behaviour set by an earlier test cannot
        // make this one fail.
        KwPlatformWsaTestReset();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        WNDCLASSA cls{};
        cls.lpfnWndProc = &NoteProc;
        cls.lpszClassName = "KwPlatformTestSocketWindow";
        // The result is not checked: the class is not unregistered, so it may already exist from
        // an earlier test. If it were missing, creating the window would fail and the check below
        // would catch it.
        RegisterClassA(&cls);
        m_Hwnd = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_Hwnd, nullptr);
        std::lock_guard<std::mutex> lock(g_NotesMutex);
        g_Notes.clear();
    }
    void TearDown() override
    {
        // Sockets are closed while WinSock is still started, since the socket calls need that. The
        // window comes next, if the test has not already destroyed it.
        for (SOCKET s : m_Sockets) {
            closesocket(s);
        }
        if (IsWindow(m_Hwnd)) {
            DestroyWindow(m_Hwnd);
        }
        KwPlatformFakeHostClear();
        // A test may leave several start-ups or none, so the count is run down to 0 and the next
        // test begins from the same state.
        while (KwPlatformWsaStartupCount() > 0) {
            WSACleanup();
        }
    }

    // Hands its argument back so that it can wrap the call that creates the socket. From here on
    // TearDown closes it.
    SOCKET Keep(SOCKET aSocket)
    {
        m_Sockets.push_back(aSocket);
        return aSocket;
    }
    // To be called when a test closes a kept socket itself, so that TearDown does not close the
    // same handle a second time.
    void Forget(SOCKET aSocket)
    {
        m_Sockets.erase(std::remove(m_Sockets.begin(), m_Sockets.end(), aSocket), m_Sockets.end());
    }

    // Binds to port 0 and reports the port the system chose through aPort. The checks are the
    // non-fatal kind because fatal ones cannot be used in a function that returns a value.
    SOCKET Listener(USHORT* aPort)
    {
        SOCKET s = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in addr = Loopback(0);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(s, SOMAXCONN), 0);
        *aPort = PortOf(s);
        return s;
    }

    // A connected pair: aClient connected blocking, aServer accepted.
    void Pair(SOCKET* aClient, SOCKET* aServer)
    {
        USHORT port = 0;
        SOCKET listener = Listener(&port);
        *aClient = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in addr = Loopback(port);
        // The system completes the handshake for a listening socket before accept is called. That
        // is why one thread can do a blocking connect first and the accept after it without
        // locking up.
        ASSERT_EQ(connect(*aClient, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        *aServer = Keep(accept(listener, nullptr, nullptr));
        ASSERT_NE(*aServer, INVALID_SOCKET);
    }

    // A port nobody listens on (bound, read and released again).
    USHORT ClosedPort(int aType)
    {
        // The type matters because stream and datagram ports are counted separately. Nothing holds
        // the port after the close, so callers use the number straight away.
        SOCKET s = socket(AF_INET, aType, 0);
        sockaddr_in addr = Loopback(0);
        bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        USHORT port = PortOf(s);
        closesocket(s);
        return port;
    }

    // Copies the socket's notes under the lock, in the order they arrived, so callers can walk the
    // result without holding it. Look-up notes are left out by their message number.
    static std::vector<CKwNote> Notes(SOCKET aSocket)
    {
        std::lock_guard<std::mutex> lock(g_NotesMutex);
        std::vector<CKwNote> out;
        for (const CKwNote& note : g_Notes) {
            if (note.m_Message == kSocketMsg && note.m_WParam == aSocket) {
                out.push_back(note);
            }
        }
        return out;
    }
    static std::vector<WORD> Events(SOCKET aSocket)
    {
        std::vector<WORD> out;
        for (const CKwNote& note : Notes(aSocket)) {
            out.push_back(WSAGETSELECTEVENT(note.m_LParam));
        }
        return out;
    }
    // Counts over the whole test so far, not since the last call. Tests therefore expect running
    // totals, such as 2 for the second read notification.
    static size_t Count(SOCKET aSocket, WORD aEvent)
    {
        std::vector<WORD> events = Events(aSocket);
        return static_cast<size_t>(std::count(events.begin(), events.end(), aEvent));
    }
    // Lets every notification owed so far arrive: bytes go to a witness socket of this thread, and once its FD_READ
    // came (the socket layer has looked at every selected socket since), what else is queued is pumped too. After
    // it, a test looks once and asserts: a notification missing then is not coming.
    void Settle()
    {
        // A new pair each time gives the witness its own handle, so its notes do not enter the
        // counts of the sockets under test.
        SOCKET client = INVALID_SOCKET;
        SOCKET server = INVALID_SOCKET;
        Pair(&client, &server);
        ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, kSocketMsg, FD_READ), 0);
        ASSERT_EQ(send(client, "w", 1, 0), 1);
        ASSERT_TRUE(PumpFor(server, FD_READ));
        KwPlatformPumpUntil([] { return false; }, 0);
        // The witness stays open until TearDown, so its selection is withdrawn here. Otherwise it
        // would go on being watched and would add to what later looks examine.
        ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, 0, 0), 0);
    }
    // Waits until aSocket holds aBytes unread bytes.
    static bool BytesThere(SOCKET aSocket, ULONG aBytes)
    {
        // FIONREAD reports the unread bytes without taking them, and the tests rely on it not
        // counting as a receive that would bring another FD_READ. More bytes than asked for also
        // satisfy the wait.
        return KwPlatformPumpUntil(
            [&] {
                ULONG pending = 0;
                return ioctlsocket(aSocket, FIONREAD, &pending) == 0 && pending >= aBytes;
            },
            10000);
    }
    // Pumps until aSocket has had aCount notifications aEvent.
    static bool PumpFor(SOCKET aSocket, WORD aEvent, size_t aCount = 1)
    {
        // The count asked for is the total since the test began. If that many notes are already in
        // the list, the condition holds without a new message.
        return KwPlatformPumpUntil([&] { return Count(aSocket, aEvent) >= aCount; }, 10000);
    }
    // Gives the error of the first note with this event. With no such note the result is 0xFFFF,
    // so a missing event cannot pass for one that arrived with error 0.
    static WORD ErrorOf(SOCKET aSocket, WORD aEvent)
    {
        for (const CKwNote& note : Notes(aSocket)) {
            if (WSAGETSELECTEVENT(note.m_LParam) == aEvent) {
                return WSAGETSELECTERROR(note.m_LParam);
            }
        }
        return 0xFFFF;
    }

    HWND m_Hwnd = nullptr;
    std::vector<SOCKET> m_Sockets;
};

// The notification sequences hold the same for both ways of watching the selected sockets: the epoll set (TRUE) and
// the plain poll over all of them at every look.
class CKwWinsockFormTest : public CKwWinsockTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The way of watching is chosen before the base class starts WinSock and before the test
        // selects a socket.
        KwPlatformUseSocketEpoll(GetParam());
        CKwWinsockTest::SetUp();
    }
    void TearDown() override
    {
        // The base class closes the sockets first, while the form they were selected under is
        // still set. Only then is epoll put back, which the tests without a parameter run with.
        CKwWinsockTest::TearDown();
        KwPlatformUseSocketEpoll(true);
    }
};

// Both values are run, and the name generator turns them into readable test names ending in Poll
// or Epoll.
INSTANTIATE_TEST_SUITE_P(Forms, CKwWinsockFormTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& aInfo) { return aInfo.param ? "Epoll" : "Poll"; });

// --- start-up, handles, errors ----------------------------------------------------------------------------------

TEST_F(CKwWinsockTest, StartupIsCountedAndGrantsAtMostTwoTwo)
{
    struct CKwCase
    {
        WORD m_Asked;
        int m_Result;
        WORD m_Granted;
    };
    // A version up to 2.2 is granted as asked, and a higher one is lowered to 2.2: both 3.0 and
    // 2.5 come out as 2.2. A major version of 0 is refused and must leave the count alone.
    const CKwCase cases[] = {
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},     {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},     {MAKEWORD(2, 5), 0, MAKEWORD(2, 2)},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
    };
    int count = KwPlatformWsaStartupCount();
    for (const CKwCase& c : cases) {
        WSADATA data{};
        EXPECT_EQ(WSAStartup(c.m_Asked, &data), c.m_Result) << c.m_Asked;
        if (c.m_Result == 0) {
            EXPECT_EQ(data.wVersion, c.m_Granted) << c.m_Asked;
            EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
            ++count;
        }
        EXPECT_EQ(KwPlatformWsaStartupCount(), count);
    }

    // The test knobs: a start-up that fails (and is not counted), and one that grants another version.
    WSADATA data{};
    // The first argument is the result the next start-ups give, the second the version they grant.
    // An error result leaves the count unchanged even though the version asked for is a good one.
    KwPlatformWsaSetStartupBehaviour(WSASYSNOTREADY, 0);
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), WSASYSNOTREADY);
    EXPECT_EQ(KwPlatformWsaStartupCount(), count);
    KwPlatformWsaSetStartupBehaviour(0, MAKEWORD(1, 1));
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    KwPlatformWsaTestReset();
    // The start-up with the lowered version did succeed, so it counts. With one from SetUp and
    // four granted rows, that makes six clean-ups to do.
    ++count;

    while (count > 0) {
        EXPECT_EQ(WSACleanup(), 0);
        --count;
    }
    // One clean-up beyond the start-ups fails, and a socket can no longer be created. TearDown
    // then finds a count of 0 and has nothing left to undo.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(CKwWinsockTest, SocketHandlesAreNotReusedAfterClose)
{
    std::vector<SOCKET> seen;
    for (int i = 0; i < 5; ++i) {
        SOCKET s = socket(AF_INET, i % 2 == 0 ? SOCK_STREAM : SOCK_DGRAM, 0);
        ASSERT_NE(s, INVALID_SOCKET);
        EXPECT_LT(s, static_cast<SOCKET>(0x80000000u)); // fits 32 bits
        // A handle must not simply be the descriptor. The system gives a freed descriptor number
        // out again, and an old handle equal to it would then reach a different socket.
        EXPECT_NE(static_cast<int>(s), KwPlatformWsaNativeHandle(s));
        EXPECT_EQ(std::find(seen.begin(), seen.end(), s), seen.end());
        seen.push_back(s);
        ASSERT_EQ(closesocket(s), 0); // the descriptor is free again at once; the handle is not
    }
    char byte = 0;
    // The first handle has been closed and several sockets have been opened since. Using it must
    // fail as no socket, both for a send and for a second close.
    EXPECT_EQ(send(seen[0], &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(seen[0]), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(CKwWinsockTest, FailuresMapToWinsockCodes)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    USHORT listenPort = 0;
    SOCKET listener = Listener(&listenPort);
    (void)listener;

    struct CKwCase
    {
        const char* m_What;
        std::function<int()> m_Call;
        int m_Error;
    };
    // The rows run in this order on one shared connection. The last row shuts the client's sending
    // side, which would change the outcome of a later row that sent on it.
    const CKwCase cases[] = {
        {"connect refused",
         [&] {
             SOCKET s = Keep(socket(AF_INET, SOCK_STREAM, 0));
             sockaddr_in addr = Loopback(ClosedPort(SOCK_STREAM));
             return connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         },
         WSAECONNREFUSED},
        {"bind in use",
         [&] {
             SOCKET s = Keep(socket(AF_INET, SOCK_STREAM, 0));
             sockaddr_in addr = Loopback(listenPort);
             return bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         },
         WSAEADDRINUSE},
        {"non-blocking recv with nothing there",
         [&] {
             // Nothing has been sent to this socket, so without the non-blocking mode the receive
             // below would wait for ever.
             ULONG on = 1;
             ioctlsocket(server, FIONBIO, &on);
             char buf[4];
             return recv(server, buf, sizeof buf, 0);
         },
         WSAEWOULDBLOCK},
        {"non-blocking connect under way",
         [&] {
             SOCKET s = Keep(socket(AF_INET, SOCK_STREAM, 0));
             ULONG on = 1;
             ioctlsocket(s, FIONBIO, &on);
             // Somebody listens on this port, so the connect is not going to be refused. The error
             // says only that it did not finish within the call.
             sockaddr_in addr = Loopback(listenPort);
             return connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         },
         WSAEWOULDBLOCK},
        {"send unconnected",
         [&] {
             SOCKET s = Keep(socket(AF_INET, SOCK_STREAM, 0));
             return send(s, "x", 1, 0);
         },
         WSAENOTCONN},
        {"listen on a datagram socket", [&] { return listen(Keep(socket(AF_INET, SOCK_DGRAM, 0)), 5); }, WSAEOPNOTSUPP},
        {"unknown option",
         [&] {
             // The level is valid and just the option number is unknown, so the code must be the
             // one for an unknown option.
             int value = 0;
             int len = sizeof value;
             return getsockopt(client, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&value), &len);
         },
         WSAENOPROTOOPT},
        {"bad shutdown direction", [&] { return shutdown(client, 7); }, WSAEINVAL},
        {"address too short",
         [&] {
             // The address itself is good. The length of 8 given with it is half the 16 bytes of
             // an IPv4 socket address, and that alone has to be refused.
             sockaddr_in addr = Loopback(0);
             return bind(Keep(socket(AF_INET, SOCK_DGRAM, 0)), reinterpret_cast<sockaddr*>(&addr), 8);
         },
         WSAEFAULT},
        {"IPv6 family", [&] { return socket(AF_INET6, SOCK_STREAM, 0) == INVALID_SOCKET ? -1 : 0; }, WSAEAFNOSUPPORT},
        {"send after own shutdown",
         [&] {
             shutdown(client, SD_SEND);
             return send(client, "x", 1, 0);
         },
         WSAESHUTDOWN},
    };
    for (const CKwCase& c : cases) {
        // Cleared so that a code left by the row before cannot pass for this row's own.
        WSASetLastError(0);
        EXPECT_EQ(c.m_Call(), SOCKET_ERROR) << c.m_What;
        EXPECT_EQ(WSAGetLastError(), c.m_Error) << c.m_What;
    }
}

TEST_F(CKwWinsockTest, OptionsReachTheSystemUnderItsOwnNumbers)
{
    SOCKET tcp = Keep(socket(AF_INET, SOCK_STREAM, 0));
    SOCKET udp = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    struct CKwCase
    {
        SOCKET m_Socket;
        int m_Level;
        int m_Name;
        int m_Value;
        int m_SysLevel; // the system's numbers (IPPROTO_IP 0, SOL_SOCKET 1, IPPROTO_TCP 6)
        int m_SysName;
    };
    // WinSock and the system number many of these differently: SOL_SOCKET is 0xFFFF in WinSock and
    // 1 in the system, SO_KEEPALIVE is 8 there and 9 here. A number passed on untranslated would
    // set another option or fail.
    const CKwCase cases[] = {
        {tcp, IPPROTO_IP, IP_TOS, 0x10, 0, 1},    {udp, IPPROTO_IP, IP_TOS, 0xB8, 0, 1},
        {udp, IPPROTO_IP, IP_TTL, 33, 0, 2},      {tcp, SOL_SOCKET, SO_REUSEADDR, 1, 1, 2},
        {tcp, SOL_SOCKET, SO_KEEPALIVE, 1, 1, 9}, {udp, SOL_SOCKET, SO_BROADCAST, 1, 1, 6},
        {tcp, IPPROTO_TCP, TCP_NODELAY, 1, 6, 1},
    };
    for (const CKwCase& c : cases) {
        ASSERT_EQ(
            setsockopt(c.m_Socket, c.m_Level, c.m_Name, reinterpret_cast<const char*>(&c.m_Value), sizeof c.m_Value), 0)
            << c.m_Name;
        int value = -1;
        unsigned len = sizeof value;
        // Reads the option from the native descriptor with the system's own numbers. This shows
        // that the value arrived at the right option; reading back through WinSock alone could
        // hide a wrong number used in both directions.
        ASSERT_EQ(sys::getsockopt(KwPlatformWsaNativeHandle(c.m_Socket), c.m_SysLevel, c.m_SysName, &value, &len), 0);
        EXPECT_EQ(value, c.m_Value) << c.m_Name;
        // Overwritten so that the WinSock read below has to supply the value itself.
        value = -1;
        int wlen = sizeof value;
        ASSERT_EQ(getsockopt(c.m_Socket, c.m_Level, c.m_Name, reinterpret_cast<char*>(&value), &wlen), 0);
        EXPECT_EQ(value, c.m_Value) << c.m_Name;
    }
    // Buffer sizes: the system doubles what it was given; never less than asked.
    int size = 65535;
    ASSERT_EQ(setsockopt(tcp, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size), 0);
    int got = 0;
    int len = sizeof got;
    ASSERT_EQ(getsockopt(tcp, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&got), &len), 0);
    EXPECT_GE(got, size);
    int type = 0;
    len = sizeof type;
    ASSERT_EQ(getsockopt(udp, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len), 0);
    EXPECT_EQ(type, SOCK_DGRAM);
}

TEST_F(CKwWinsockTest, SendToAResetPeerFailsWithoutASignal)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    // Lingering switched on with a time of 0 makes the close abort the connection with a reset
    // instead of ending it in the orderly way.
    linger abort{1, 0};
    ASSERT_EQ(setsockopt(server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort), 0);
    closesocket(server); // reset
    Forget(server);
    int rc = 0;
    char data[1024] = {};
    // The first sends may still succeed if the reset has not been noticed yet, so the loop goes on
    // until one fails. The limit of 100 keeps a missing error from looping for ever.
    for (int i = 0; i < 100 && rc != SOCKET_ERROR; ++i) {
        rc = send(client, data, sizeof data, 0); // a raised SIGPIPE would end the test program here
    }
    EXPECT_EQ(rc, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

// --- window-message selection -----------------------------------------------------------------------------------

TEST_P(CKwWinsockFormTest, ConnectThenWriteOnceUntilASendWouldBlock)
{
    USHORT port = 0;
    SOCKET listener = Listener(&port);
    SOCKET client = Keep(socket(AF_INET, SOCK_STREAM, 0));
    // Selecting a socket also makes it non-blocking. The connect below therefore reports
    // WSAEWOULDBLOCK though somebody listens, and its real outcome arrives as FD_CONNECT.
    ASSERT_EQ(WSAAsyncSelect(client, m_Hwnd, kSocketMsg, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
    sockaddr_in addr = Loopback(port);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpFor(client, FD_WRITE));
    // The wait ended at FD_WRITE, so this also checks the order: the connect must have been
    // announced first, and nothing else with it.
    EXPECT_EQ(Events(client), (std::vector<WORD>{FD_CONNECT, FD_WRITE}));
    EXPECT_EQ(ErrorOf(client, FD_CONNECT), 0);
    SOCKET server = Keep(accept(listener, nullptr, nullptr));
    ASSERT_NE(server, INVALID_SOCKET);
    // The listener is not selected, so the accepted socket blocks by default. It has to be
    // non-blocking, or the drain loop below would hang once the socket is empty.
    ULONG on = 1;
    ASSERT_EQ(ioctlsocket(server, FIONBIO, &on), 0);

    // Sends that go through do not bring FD_WRITE again.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(send(client, "abc", 3, 0), 3);
    }
    Settle();
    EXPECT_EQ(Count(client, FD_WRITE), 1u);

    // Fill the socket until a send would block; once the peer drained it, exactly one FD_WRITE follows.
    std::vector<char> chunk(65536, 'x');
    // The server reads nothing during this loop, so the buffers at both ends fill up until a send
    // fails. A partial send is not an error and the loop goes on after it.
    int rc = 0;
    for (int i = 0; i < 10000 && rc != SOCKET_ERROR; ++i) {
        rc = send(client, chunk.data(), static_cast<int>(chunk.size()), 0);
    }
    ASSERT_EQ(rc, SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    std::vector<char> sink(1 << 20);
    bool drained = false;
    // One drain may not be enough: bytes held back at the client flow in as the server makes room.
    // Each round therefore empties the server, then pumps briefly to see whether FD_WRITE has
    // come.
    for (int round = 0; round < 1000 && !drained; ++round) {
        while (recv(server, sink.data(), static_cast<int>(sink.size()), 0) > 0) {
        }
        drained = KwPlatformPumpUntil([&] { return Count(client, FD_WRITE) >= 2; }, 10);
    }
    ASSERT_TRUE(drained);
    // One from the connect and one from the drain. The wait accepts two or more, so the exact
    // number is checked here.
    EXPECT_EQ(Count(client, FD_WRITE), 2u);
}

TEST_P(CKwWinsockFormTest, ReadIsReEnabledByRecvOnly)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, kSocketMsg, FD_READ | FD_CLOSE), 0);
    ASSERT_EQ(send(client, "0123456789", 10, 0), 10);
    ASSERT_TRUE(PumpFor(server, FD_READ));
    ASSERT_EQ(send(client, "more", 4, 0), 4);
    // All 14 bytes, 10 and then 4, must have arrived before silence proves anything. Otherwise the
    // second notification could be missing just because its bytes were still on the way.
    ASSERT_TRUE(BytesThere(server, 14));
    Settle();
    EXPECT_EQ(Count(server, FD_READ), 1u); // no second one before the receive

    // A receive that leaves bytes behind re-enables it, and the rest is announced.
    ULONG pending = 0;
    char buf[4];
    // Takes 4 of the 14 bytes. The 10 that remain must bring a second FD_READ although nothing new
    // is sent.
    ASSERT_EQ(recv(server, buf, sizeof buf, 0), 4);
    ASSERT_TRUE(PumpFor(server, FD_READ, 2));
    ASSERT_EQ(ioctlsocket(server, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 10u);
    unsigned long wide = 0; // the system's own u_long is 64 bits wide
    // The same count is asked for through a 64-bit variable and must come out as the same number.
    ASSERT_EQ(ioctlsocket(server, FIONREAD, &wide), 0);
    EXPECT_EQ(wide, 10u);

    // A selection may not be turned back to blocking; cancelling it leaves the socket non-blocking.
    ULONG off = 0;
    EXPECT_EQ(ioctlsocket(server, FIONBIO, &off), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // An event mask of 0 ends the selection. The two receives below then show the mode that is
    // left: the first takes the 10 bytes, the second fails at once where a blocking socket would
    // wait.
    ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, 0, 0), 0);
    char rest[64];
    ASSERT_EQ(recv(server, rest, sizeof rest, 0), 10);
    EXPECT_EQ(recv(server, rest, sizeof rest, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_EQ(send(client, "x", 1, 0), 1);
    // Waits for the byte without relying on a notification, as none is expected any more. Only
    // then does an unchanged count show that the cancelling worked.
    ASSERT_TRUE(BytesThere(server, 1));
    Settle();
    EXPECT_EQ(Count(server, FD_READ), 2u); // cancelled: nothing more
}

TEST_P(CKwWinsockFormTest, EachRequestOfAnExchangeGetsOneReadAndLeavesTheEpollSetAlone)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, kSocketMsg, FD_READ | FD_WRITE | FD_CLOSE), 0);
    // The notification that comes with the selection is taken first, so that the change counter
    // read next starts after the socket's set-up.
    ASSERT_TRUE(PumpFor(server, FD_WRITE));
    const uint64_t changes = KwPlatformWsaEpollChanges();
    // Request and answer, as a server on a kept-alive connection sees them. Each receive empties the socket, and
    // each request after it is announced once: by a new edge, not by a changed registration.
    constexpr size_t kRounds = 20;
    char buf[64];
    for (size_t i = 1; i <= kRounds; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(send(client, "ping", 4, 0), 4);
        // The total must reach the number of the round, so each request has to bring its own
        // notification. An announcement left out in one round would stop the test there.
        ASSERT_TRUE(PumpFor(server, FD_READ, i));
        KwPlatformPumpUntil([] { return false; }, 0); // the queue looks again before the read is handled
        ASSERT_EQ(recv(server, buf, sizeof buf, 0), 4);
        ASSERT_EQ(send(server, "pong", 4, 0), 4);
        // The client is not selected and blocks. Waiting for all 4 bytes lets the receive below
        // take the whole answer in one call, leaving nothing over for the next round.
        ASSERT_TRUE(BytesThere(client, 4));
        ASSERT_EQ(recv(client, buf, sizeof buf, 0), 4);
    }
    // Two requests at once, read in two parts: the part left behind is announced again after the first receive.
    ASSERT_EQ(send(client, "abcdefgh", 8, 0), 8);
    ASSERT_TRUE(PumpFor(server, FD_READ, kRounds + 1));
    // Both halves must be there before the first receive. It then leaves exactly 4 bytes behind,
    // and these have to be announced again.
    ASSERT_TRUE(BytesThere(server, 8));
    ASSERT_EQ(recv(server, buf, 4, 0), 4);
    ASSERT_TRUE(PumpFor(server, FD_READ, kRounds + 2));
    ASSERT_EQ(recv(server, buf, sizeof buf, 0), 4);
    Settle();
    // Twenty rounds give 20, the double request one more, and the part left behind another: 22 in
    // all. The sends of the server went through, so FD_WRITE stays at the one from the selection.
    EXPECT_EQ(Count(server, FD_READ), kRounds + 2);
    EXPECT_EQ(Count(server, FD_WRITE), 1u);
    if (GetParam()) {
        // At most the settling witness's own: none for the exchange itself.
        EXPECT_LE(KwPlatformWsaEpollChanges() - changes, 4u);
    }
    // The peer's end still comes: bytes first, then FD_CLOSE.
    ASSERT_EQ(send(client, "z", 1, 0), 1);
    ASSERT_EQ(shutdown(client, SD_SEND), 0);
    ASSERT_TRUE(PumpFor(server, FD_CLOSE));
    // The last byte was announced as the 23rd read, before the close.
    EXPECT_EQ(Count(server, FD_READ), kRounds + 3);
    // The byte can still be received after FD_CLOSE has arrived: a close notification does not
    // throw unread data away.
    EXPECT_EQ(recv(server, buf, sizeof buf, 0), 1);
}

TEST_P(CKwWinsockFormTest, AcceptIsReEnabledByAccept)
{
    USHORT port = 0;
    SOCKET listener = Listener(&port);
    // Read and write too: an accepted socket that took this selection would hear FD_WRITE at once.
    ASSERT_EQ(WSAAsyncSelect(listener, m_Hwnd, kSocketMsg, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE), 0);
    sockaddr_in addr = Loopback(port);
    // Both connects finish although nobody has accepted yet, because the connections wait in the
    // listener's queue. So two are pending when the first notification is looked for.
    for (int i = 0; i < 2; ++i) {
        SOCKET c = Keep(socket(AF_INET, SOCK_STREAM, 0));
        ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ASSERT_TRUE(PumpFor(listener, FD_ACCEPT));
    Settle();
    EXPECT_EQ(Count(listener, FD_ACCEPT), 1u); // two waiting, one notification until accept

    sockaddr_in peer{};
    int len = sizeof peer;
    // Taking one connection re-enables the notification. The other is still waiting, so a second
    // FD_ACCEPT follows without a new connect.
    SOCKET first = Keep(accept(listener, reinterpret_cast<sockaddr*>(&peer), &len));
    ASSERT_NE(first, INVALID_SOCKET);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(len, static_cast<int>(sizeof peer));
    ASSERT_TRUE(PumpFor(listener, FD_ACCEPT, 2));
    Settle();
    // The accepted socket took the listener's non-blocking mode but not its selection.
    char buf[1];
    // Nothing was sent to this socket, so a blocking one would hang here. Failing with
    // WSAEWOULDBLOCK shows the mode it took over.
    EXPECT_EQ(recv(first, buf, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_TRUE(Notes(first).empty());
}

TEST_P(CKwWinsockFormTest, RefusedConnectGivesConnectWithTheError)
{
    SOCKET client = Keep(socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(WSAAsyncSelect(client, m_Hwnd, kSocketMsg, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
    sockaddr_in addr = Loopback(ClosedPort(SOCK_STREAM));
    int rc = connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // On loopback the refusal can be known almost at once, but the call must still report
    // WSAEWOULDBLOCK. The refusal belongs in the high word of the FD_CONNECT message.
    ASSERT_EQ(rc, SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpFor(client, FD_CONNECT));
    EXPECT_EQ(ErrorOf(client, FD_CONNECT), WSAECONNREFUSED);
    Settle();
    EXPECT_EQ(Events(client), (std::vector<WORD>{FD_CONNECT})); // no FD_WRITE, no FD_CLOSE after a failure
}

TEST_P(CKwWinsockFormTest, PeerCloseWithUnreadBytesGivesReadBeforeClose)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    ASSERT_EQ(send(client, "0123456789", 10, 0), 10);
    ASSERT_EQ(closesocket(client), 0);
    Forget(client);
    // The selection comes after the peer has sent and closed. What is already true at that moment
    // has to be announced, not only what happens later.
    ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, kSocketMsg, FD_READ | FD_WRITE | FD_CLOSE), 0);
    ASSERT_TRUE(PumpFor(server, FD_CLOSE));
    std::vector<WORD> events = Events(server);
    auto read = std::find(events.begin(), events.end(), FD_READ);
    auto close = std::find(events.begin(), events.end(), FD_CLOSE);
    ASSERT_NE(read, events.end());
    // The wait above made sure that FD_CLOSE is in the list, so this compares two real positions.
    EXPECT_LT(read, close);
    EXPECT_EQ(ErrorOf(server, FD_CLOSE), 0); // an orderly close
    ULONG pending = 0;
    ASSERT_EQ(ioctlsocket(server, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 10u);

    char buf[32];
    EXPECT_EQ(recv(server, buf, sizeof buf, 0), 10);
    // A result of 0 marks the orderly end of the stream, once the 10 bytes have been taken.
    // Neither receive may bring another FD_READ or FD_CLOSE, which the counts below check.
    EXPECT_EQ(recv(server, buf, sizeof buf, 0), 0);
    Settle();
    EXPECT_EQ(Count(server, FD_CLOSE), 1u);
    EXPECT_EQ(Count(server, FD_READ), 1u);
}

TEST_P(CKwWinsockFormTest, ResetPeerGivesCloseWithReset)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, kSocketMsg, FD_READ | FD_WRITE | FD_CLOSE), 0);
    // Takes the notification of the selection first, so the reset hits a connection that is
    // already being watched.
    ASSERT_TRUE(PumpFor(server, FD_WRITE));
    linger abort{1, 0};
    ASSERT_EQ(setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort), 0);
    closesocket(client);
    Forget(client);
    ASSERT_TRUE(PumpFor(server, FD_CLOSE));
    // The same event also announces an orderly close, where the error is 0. The error word is what
    // tells the two apart.
    EXPECT_EQ(ErrorOf(server, FD_CLOSE), WSAECONNRESET);
    Settle();
    EXPECT_EQ(Count(server, FD_CLOSE), 1u);
}

TEST_P(CKwWinsockFormTest, CloseSocketDropsNotificationsNotYetHandedOut)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    ASSERT_EQ(send(client, "ping", 4, 0), 4);
    ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, kSocketMsg, FD_READ | FD_WRITE), 0);
    // Let the queue find the conditions (FD_WRITE and FD_READ get queued) without handing anything out.
    MSG msg;
    // The first peek asks for a message that is not expected, which makes the queue look at its
    // sockets without handing anything out. The second checks whether a socket message is queued
    // and leaves it there. A byte may take a moment to arrive, hence the repeats.
    for (int i = 0; i < 100; ++i) {
        PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE);
        if (PeekMessageA(&msg, m_Hwnd, kSocketMsg, kSocketMsg, PM_NOREMOVE)) {
            break;
        }
    }
    ASSERT_TRUE(PeekMessageA(&msg, m_Hwnd, kSocketMsg, kSocketMsg, PM_NOREMOVE));
    ASSERT_EQ(closesocket(server), 0);
    Forget(server);
    // At least one message was in the queue before the close, as the check above showed. It must
    // be gone now, because it would name a socket that no longer exists.
    EXPECT_FALSE(PeekMessageA(&msg, m_Hwnd, kSocketMsg, kSocketMsg, PM_REMOVE));
}

TEST_P(CKwWinsockFormTest, SelectionEndsWithItsWindow)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    // Of the same class as the fixture's window, so a message that still reached it would be noted
    // and seen by the check below.
    HWND second =
        CreateWindowExA(0, "KwPlatformTestSocketWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(WSAAsyncSelect(server, second, kSocketMsg, FD_READ), 0);
    // The window goes before any byte is sent. The socket itself stays open and keeps receiving,
    // so only the selection has ended with it.
    ASSERT_TRUE(DestroyWindow(second));
    ASSERT_EQ(send(client, "late", 4, 0), 4);
    ASSERT_TRUE(BytesThere(server, 4));
    Settle();
    EXPECT_TRUE(Notes(server).empty());
    // A window that is gone cannot be selected; a live one can, and hears of the bytes already there.
    EXPECT_EQ(WSAAsyncSelect(server, second, kSocketMsg, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // The 4 bytes sent earlier are still unread, so the new selection must announce them without
    // any further traffic.
    ASSERT_EQ(WSAAsyncSelect(server, m_Hwnd, kSocketMsg, FD_READ), 0);
    ASSERT_TRUE(PumpFor(server, FD_READ));
}

TEST_P(CKwWinsockFormTest, SelectionFromAnotherThreadWakesTheOwner)
{
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    Pair(&client, &server);
    HWND hwnd = m_Hwnd;
    // The selection is made by a thread that does not own the window. The notification has to go
    // to the queue of the owning thread, which may already be asleep in GetMessageA and must be
    // woken.
    std::thread selector([&] {
        WSAAsyncSelect(server, hwnd, kSocketMsg, FD_READ);
        send(client, "x", 1, 0);
    });
    MSG msg;
    // Taken straight from the queue and not dispatched, so the window procedure does not see it
    // and the message is checked here instead of in the notes.
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0)); // blocked before the selection existed
    EXPECT_EQ(msg.message, kSocketMsg);
    EXPECT_EQ(msg.wParam, server);
    EXPECT_EQ(WSAGETSELECTEVENT(msg.lParam), FD_READ);
    selector.join();
}

TEST_P(CKwWinsockFormTest, AQueueLooksOnlyAtTheSocketsOfItsOwnThread)
{
    // Many sockets selected to a window of another thread, which does not pump meanwhile.
    std::promise<void> selected;
    // One promise tells the main thread that all 50 sockets are selected; the other keeps the
    // second thread, its window and its sockets in place until the measuring is done.
    std::promise<void> finished;
    std::thread other([&] {
        HWND hwnd =
            CreateWindowExA(0, "KwPlatformTestSocketWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        std::vector<SOCKET> sockets;
        for (int i = 0; i < 50; ++i) {
            SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            sockaddr_in addr = Loopback(0);
            EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            EXPECT_EQ(WSAAsyncSelect(s, hwnd, kSocketMsg, FD_READ), 0);
            sockets.push_back(s);
        }
        selected.set_value();
        // The thread waits here without touching its message queue, so any look at sockets during
        // the measurement is made by the main thread.
        finished.get_future().wait();
        for (SOCKET s : sockets) {
            closesocket(s);
        }
        DestroyWindow(hwnd);
    });
    selected.get_future().wait();

    struct CKwStep
    {
        const char* m_What;
        LONG m_MyEvents; // selection of this thread's one socket before the looks; -1 leaves it unselected
        uint64_t m_ExaminedPerLook;
        bool m_SourceAsked;
    };
    // The steps build on each other: nothing selected, then one socket selected, then the same
    // socket taken out again. The last step shows that the cost disappears with the selection.
    const CKwStep steps[] = {
        {"no socket of this thread", -1, 0, false},
        {"one socket of this thread", FD_READ, 1, true},
        {"that socket deselected", 0, 0, false},
    };
    SOCKET mine = Keep(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    sockaddr_in addr = Loopback(0);
    ASSERT_EQ(bind(mine, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const CKwStep& step : steps) {
        SCOPED_TRACE(step.m_What);
        // -1 leaves the socket as it is, while 0 is a real call that ends the selection and so
        // also passes message 0.
        if (step.m_MyEvents >= 0) {
            ASSERT_EQ(WSAAsyncSelect(mine, m_Hwnd, step.m_MyEvents == 0 ? 0 : kSocketMsg, step.m_MyEvents), 0);
        }
        constexpr int kLooks = 100;
        // Both counters only serve as starting points; the checks use the difference, so what
        // earlier tests added does not matter.
        const uint64_t examined = KwPlatformWsaSocketsExamined();
        const uint64_t collects = KwPlatformWaitSourceCollects();
        MSG msg;
        for (int i = 0; i < kLooks; ++i) {
            PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        }
        if (GetParam()) {
            // The epoll set works out again only what changed: the selection, once.
            EXPECT_LE(KwPlatformWsaSocketsExamined() - examined, step.m_ExaminedPerLook);
        } else {
            // Plain poll examines this thread's socket at every look: 100 looks give 100. If the
            // other thread's 50 sockets were included, the number would be 5100.
            EXPECT_EQ(KwPlatformWsaSocketsExamined() - examined, step.m_ExaminedPerLook * kLooks);
        }
        // With a socket selected, the queue asks the socket layer once per look, 100 times in all.
        // Without one it must not ask at all.
        EXPECT_EQ(KwPlatformWaitSourceCollects() - collects, step.m_SourceAsked ? uint64_t{kLooks} : 0u);
    }
    finished.set_value();
    other.join();
}

// --- datagrams --------------------------------------------------------------------------------------------------

TEST_P(CKwWinsockFormTest, UnreachablePeerShowsAsResetWithItsAddress)
{
    SOCKET udp = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in local = Loopback(0);
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(WSAAsyncSelect(udp, m_Hwnd, kSocketMsg, FD_READ), 0);
    USHORT gone = ClosedPort(SOCK_DGRAM);
    sockaddr_in peer = Loopback(gone);
    // The send succeeds although nobody is there, because the report that the port is unreachable
    // comes back only afterwards. That report makes the socket readable and so brings FD_READ.
    ASSERT_EQ(sendto(udp, "hello", 5, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 5);
    ASSERT_TRUE(PumpFor(udp, FD_READ));

    char buf[64];
    sockaddr_in from{};
    int fromLen = sizeof from;
    // The receive fails, yet it still fills in the address. A program with many peers on one
    // socket learns from it which of them has gone.
    EXPECT_EQ(recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(ntohs(from.sin_port), gone);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    // The report came once; sending goes on working (the system would fail the next send with it).
    EXPECT_EQ(recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_EQ(sendto(udp, "again", 5, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 5);
    // The second send got its own report, hence a second notification. It is left unread on
    // purpose: the send below must work with a report still waiting.
    ASSERT_TRUE(PumpFor(udp, FD_READ, 2));
    ASSERT_EQ(sendto(udp, "third", 5, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 5);
}

// A peer's last datagram, queued before the report of another peer that has gone, is read before that report.
TEST_P(CKwWinsockFormTest, DatagramQueuedBeforeAnUnreachableReportIsReadFirst)
{
    SOCKET udp = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    SOCKET other = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in local = Loopback(0);
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    // The address still has port 0, as bind does not change it, so the second socket gets a port
    // of its own.
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(WSAAsyncSelect(udp, m_Hwnd, kSocketMsg, FD_READ), 0);
    sockaddr_in toUdp = Loopback(PortOf(udp));
    // This datagram is sent before the one that causes the report, so it is the older of the two
    // things waiting on the socket.
    ASSERT_EQ(sendto(other, "bye", 3, 0, reinterpret_cast<sockaddr*>(&toUdp), sizeof toUdp), 3);
    USHORT gone = ClosedPort(SOCK_DGRAM);
    sockaddr_in peer = Loopback(gone);
    ASSERT_EQ(sendto(udp, "hello", 5, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 5);
    ASSERT_TRUE(PumpFor(udp, FD_READ));

    char buf[64];
    sockaddr_in from{};
    int fromLen = sizeof from;
    ASSERT_EQ(recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), 3);
    EXPECT_EQ(std::string(buf, 3), "bye");
    EXPECT_EQ(ntohs(from.sin_port), PortOf(other));
    // The length is both input and output, so it is set back to the full size before the next
    // call.
    fromLen = sizeof from;
    EXPECT_EQ(recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(ntohs(from.sin_port), gone);
    // The report was used up by the receive before, so now there is nothing left and the call
    // would block.
    EXPECT_EQ(recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(CKwWinsockTest, DatagramsGatherScatterAndTruncate)
{
    SOCKET a = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    SOCKET b = Keep(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in local = Loopback(0);
    ASSERT_EQ(bind(a, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(bind(b, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in toB = Loopback(PortOf(b));

    // Three buffers leave as one datagram.
    char p1[] = "ab";
    char p2[] = "cde";
    char p3[] = "fghij";
    // The lengths leave out the closing zeros of the strings: 2, 3 and 5 bytes make one datagram
    // of 10.
    WSABUF buffers[3] = {{2, p1}, {3, p2}, {5, p3}};
    DWORD sent = 0;
    ASSERT_EQ(WSASendTo(a, buffers, 3, &sent, 0, reinterpret_cast<sockaddr*>(&toB), sizeof toB, nullptr, nullptr), 0);
    EXPECT_EQ(sent, 10u);
    char r1[4] = {};
    char r2[16] = {};
    // The buffers are filled in order. The first takes 4 of the 10 bytes and the second the
    // remaining 6, so neither has to match the way the sender split them.
    WSABUF into[2] = {{4, r1}, {16, r2}};
    DWORD got = 0;
    DWORD flags = 0;
    ASSERT_EQ(WSARecv(b, into, 2, &got, &flags, nullptr, nullptr), 0);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(r1, 4), "abcd");
    EXPECT_EQ(std::string(r2, 6), "efghij");

    // A datagram larger than the buffer: the start of it, WSAEMSGSIZE, and the sender named.
    ASSERT_EQ(sendto(a, "0123456789ABCDEF", 16, 0, reinterpret_cast<sockaddr*>(&toB), sizeof toB), 16);
    char small[10] = {};
    sockaddr_in from{};
    int fromLen = sizeof from;
    // 16 bytes meet a buffer of 10. The first 10 are delivered and the rest is dropped, so the
    // call fails although data did arrive.
    EXPECT_EQ(recvfrom(b, small, sizeof small, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(small, 10), "0123456789");
    EXPECT_EQ(ntohs(from.sin_port), PortOf(a));

    ASSERT_EQ(sendto(a, "0123456789ABCDEF", 16, 0, reinterpret_cast<sockaddr*>(&toB), sizeof toB), 16);
    WSABUF one{10, small};
    // The flags are input as well as output, so they are cleared before they can carry the mark
    // for a partial message back.
    flags = 0;
    // The sender's address is not asked for here. Truncation is reported all the same, with 10
    // bytes counted and the partial flag set.
    EXPECT_EQ(WSARecvFrom(b, &one, 1, &got, &flags, nullptr, nullptr, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(flags, static_cast<DWORD>(MSG_PARTIAL));

    // Overlapped calls are not served.
    EXPECT_EQ(WSASend(a, buffers, 1, &sent, 0, reinterpret_cast<LPWSAOVERLAPPED>(buffers), nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// --- names ------------------------------------------------------------------------------------------------------

TEST_F(CKwWinsockTest, AsyncLookupAnswersFromTheFakeTable)
{
    const ULONG addrs[] = {inet_addr("10.1.2.3"), inet_addr("10.4.5.6")};
    KwPlatformFakeHostSet("conf.example.test", addrs, 2, 0, 0);
    KwPlatformFakeHostSet("missing.example.test", nullptr, 0, WSAHOST_NOT_FOUND, 0);
    // Clears the counter so that the totals further down cover just the look-ups of this test.
    KwPlatformHostLookupCountReset();

    // The area is later read as a hostent, which holds pointers, so it must be aligned for them.
    // Each request has its own area, as both can be under way together.
    alignas(8) char area[MAXGETHOSTSTRUCT];
    alignas(8) char area2[MAXGETHOSTSTRUCT];
    HANDLE ok = WSAAsyncGetHostByName(m_Hwnd, kLookupMsg, "conf.example.test", area, sizeof area);
    HANDLE bad = WSAAsyncGetHostByName(m_Hwnd, kLookupMsg, "missing.example.test", area2, sizeof area2);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(bad, nullptr);
    ASSERT_NE(ok, bad);
    auto answers = [] {
        std::lock_guard<std::mutex> lock(g_NotesMutex);
        std::vector<CKwNote> out;
        for (const CKwNote& note : g_Notes) {
            if (note.m_Message == kLookupMsg) {
                out.push_back(note);
            }
        }
        return out;
    };
    // Waits for both answers and not just the first, so that their order can be compared with the
    // order of the requests.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return answers().size() == 2; }, 10000));
    std::vector<CKwNote> got = answers();
    ASSERT_EQ(got[0].m_WParam, reinterpret_cast<WPARAM>(ok)); // answered in request order
    ASSERT_EQ(got[1].m_WParam, reinterpret_cast<WPARAM>(bad));
    EXPECT_EQ(WSAGETASYNCERROR(got[0].m_LParam), 0);
    // On success this is the length of the entry, which cannot exceed the area it was written to.
    EXPECT_LE(WSAGETASYNCBUFLEN(got[0].m_LParam), sizeof area);
    EXPECT_EQ(WSAGETASYNCERROR(got[1].m_LParam), WSAHOST_NOT_FOUND);

    const hostent* entry = reinterpret_cast<const hostent*>(area);
    EXPECT_STREQ(entry->h_name, "conf.example.test");
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    ASSERT_NE(entry->h_addr_list[1], nullptr);
    EXPECT_EQ(entry->h_addr_list[2], nullptr);
    ULONG first = 0;
    // The list entries point to raw address bytes in network order, the same form in which
    // inet_addr gave them. Copying them out makes no assumption about alignment.
    std::memcpy(&first, entry->h_addr_list[0], 4);
    EXPECT_EQ(first, addrs[0]);
    EXPECT_EQ(entry->h_aliases[0], nullptr);
    // Everything it points to lies inside the caller's area.
    EXPECT_GE(entry->h_addr_list[1], area);
    EXPECT_LT(entry->h_addr_list[1], area + sizeof area);
    EXPECT_EQ(KwPlatformHostLookupCount(), 2);

    // The blocking look-up reads the same table.
    hostent* blocking = gethostbyname("conf.example.test");
    ASSERT_NE(blocking, nullptr);
    std::memcpy(&first, blocking->h_addr_list[0], 4);
    EXPECT_EQ(first, addrs[0]);
    // Set before a name is asked for that was not entered in the table; that name must come back
    // as not found.
    KwPlatformFakeHostOnly(TRUE);
    EXPECT_EQ(gethostbyname("nowhere.example.test"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    // Two requests by message and two blocking calls. The one that failed counts as well.
    EXPECT_EQ(KwPlatformHostLookupCount(), 4);
}

TEST_F(CKwWinsockTest, CancelledOrUndeliverableLookupPostsNothing)
{
    const ULONG addr = inet_addr("10.9.9.9");
    // The last argument delays the answer by 60000, which leaves time to cancel the request before
    // it is due.
    KwPlatformFakeHostSet("slow.example.test", &addr, 1, 0, 60000);
    alignas(8) char area[MAXGETHOSTSTRUCT];
    // A known filling makes any later write to the area visible.
    std::memset(area, 0x5A, sizeof area);
    HANDLE slow = WSAAsyncGetHostByName(m_Hwnd, kLookupMsg, "slow.example.test", area, sizeof area);
    ASSERT_NE(slow, nullptr);
    ASSERT_EQ(WSACancelAsyncRequest(slow), 0);
    // The first cancel removed the request, so its handle no longer names anything.
    EXPECT_EQ(WSACancelAsyncRequest(slow), SOCKET_ERROR);
    // Moves the clock beyond the delay of 60000. Had the request still been pending, its answer
    // would be due now, without the test having to wait in real time.
    KwPlatformClockAdvance(61000);

    // A small area: the answer says how much is needed.
    KwPlatformFakeHostSet("fast.example.test", &addr, 1, 0, 0);
    // 16 bytes cannot hold the entry together with the name and address list it points to.
    char tiny[16];
    HANDLE fast = WSAAsyncGetHostByName(m_Hwnd, kLookupMsg, "fast.example.test", tiny, sizeof tiny);
    ASSERT_NE(fast, nullptr);
    auto answered = [] {
        std::lock_guard<std::mutex> lock(g_NotesMutex);
        return std::count_if(g_Notes.begin(), g_Notes.end(),
                             [](const CKwNote& aNote) { return aNote.m_Message == kLookupMsg; });
    };
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return answered() == 1; }, 10000));
    CKwNote note;
    {
        std::lock_guard<std::mutex> lock(g_NotesMutex);
        note = g_Notes.back();
    }
    EXPECT_EQ(note.m_WParam, reinterpret_cast<WPARAM>(fast)); // the cancelled one never answered
    // The answer fails for lack of room, and the length word then carries the size needed, so a
    // caller could ask again with a larger area.
    EXPECT_EQ(WSAGETASYNCERROR(note.m_LParam), WSAENOBUFS);
    EXPECT_GT(WSAGETASYNCBUFLEN(note.m_LParam), sizeof tiny);
    for (char c : area) {
        ASSERT_EQ(c, 0x5A); // a cancelled request's area is never written
    }

    // A window that goes takes its pending look-ups with it.
    HANDLE orphan = WSAAsyncGetHostByName(m_Hwnd, kLookupMsg, "slow.example.test", area, sizeof area);
    ASSERT_NE(orphan, nullptr);
    // The area is a local of this test, so the pending request must not outlive it. The failing
    // cancel shows that the request went with the window.
    ASSERT_TRUE(DestroyWindow(m_Hwnd));
    EXPECT_EQ(WSACancelAsyncRequest(orphan), SOCKET_ERROR);
}

TEST_F(CKwWinsockTest, AddressTextConversions)
{
    struct CKwCase
    {
        const char* m_Text;
        ULONG m_HostOrder;
    };
    // The last part fills all bytes that are left: in "1.2.3" the 3 takes two bytes and gives 01
    // 02 00 03, in "1.65535" the last part takes three. A leading 0x means hexadecimal and a
    // leading 0 octal, so "010" is 8 and "09" is invalid. 0xFFFFFFFF is the failure value, though
    // "4294967295" reaches it as a valid number.
    const CKwCase cases[] = {
        {"127.0.0.1", 0x7F000001u}, {"10.1.2.3", 0x0A010203u},  {"1.2.3", 0x01020003u},      {"1.65535", 0x0100FFFFu},
        {"0x7f.1", 0x7F000001u},    {"010.0.0.1", 0x08000001u}, {"4294967295", 0xFFFFFFFFu}, {"256.1.1.1", 0xFFFFFFFFu},
        {"1.2.3.4.5", 0xFFFFFFFFu}, {"", 0xFFFFFFFFu},          {"abc", 0xFFFFFFFFu},        {"1..2", 0xFFFFFFFFu},
        {"1.2.3.4x", 0xFFFFFFFFu},  {"09.1.1.1", 0xFFFFFFFFu},  {"1.2.3.-4", 0xFFFFFFFFu},
    };
    for (const CKwCase& c : cases) {
        // inet_addr answers in network order, so it is turned round before it is compared with the
        // host-order column.
        EXPECT_EQ(ntohl(inet_addr(c.m_Text)), c.m_HostOrder) << c.m_Text;
    }
    in_addr addr;
    addr.s_addr = inet_addr("192.168.10.254");
    EXPECT_STREQ(inet_ntoa(addr), "192.168.10.254");
    // Swapped bytes are what a little-endian machine must give.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohl(htonl(0x01020304u)), 0x01020304u);

    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // One byte has room for the closing zero alone, so no name fits and the call must fail.
    char small[1];
    EXPECT_EQ(gethostname(small, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(CKwWinsockTest, ErrorTextsForTheCodes)
{
    const DWORD codes[] = {WSAEWOULDBLOCK,
                           WSAEADDRINUSE,
                           WSAECONNABORTED,
                           WSAECONNRESET,
                           WSAENOTCONN,
                           WSAETIMEDOUT,
                           WSAECONNREFUSED,
                           WSAEHOSTUNREACH,
                           WSAENETUNREACH,
                           WSAEMSGSIZE,
                           WSAHOST_NOT_FOUND,
                           WSANO_DATA,
                           ERROR_INVALID_WINDOW_HANDLE,
                           0};
    for (DWORD code : codes) {
        char text[1024];
        DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
        ASSERT_GT(len, 0u) << code;
        EXPECT_EQ(len, std::strlen(text));
        // The text must not end in a line break, which callers would otherwise have to strip. The
        // returned length counts the characters without the closing zero.
        EXPECT_NE(text[len - 1], '\n') << code;
    }
    // Eight bytes are too few for this text. The call must return 0 and say so in the error, not
    // hand out a shortened text.
    char text[8];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, WSAECONNRESET, 0, text, sizeof text, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char big[256];
    // A number without a text is reported as not found; no general text takes its place.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 424242, 0, big, sizeof big, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

} // namespace
