#pragma once
// WinSock 2.2 with its Win32 names over the system's BSD sockets, window-message socket selection into the
// message queue (KwPlatformMsgQueue.h), asynchronous host look-up, the WinSock error codes and their texts.
//
// This header brings its own socket vocabulary (sockaddr_in, hostent, the constants with their WinSock values), so
// it cannot share a source file with the system's socket headers; above src/platform nobody includes those.
//
// Handles: a SOCKET is a small id from a counter (never the file descriptor), not handed out again for a long time,
// so a notification still queued for a closed socket can never be taken for a new socket.
//
// Errors: every call that fails gives SOCKET_ERROR (or INVALID_SOCKET / NULL) and sets the calling thread's
// WSAGetLastError (which is GetLastError) to a WSAE* code mapped from the system's error.
//
// Threads: a socket may be used from any thread, one call at a time. Notifications of WSAAsyncSelect are posted to
// the window and found by the window's owner thread while it waits in its message loop. All calls may block only
// as a blocking socket would; a socket under WSAAsyncSelect is always non-blocking.
#include "KwPlatformFormatMessage.h" // the error codes' texts come with the sockets, as with WinSock's header
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTypes.h"

#if defined(_SYS_SOCKET_H) || defined(_NETINET_IN_H) || defined(_ARPA_INET_H) || defined(_NETDB_H) || \
    defined(_SYS_IOCTL_H)
#error "KwPlatformWinsock.h cannot be mixed with the system socket headers"
#endif

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

// --- Families, types, protocols, addresses (WinSock values) ---------------------------------------------------------
#define AF_UNSPEC 0
#define AF_UNIX 1
#define AF_INET 2
#define AF_INET6 23
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3
#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY 0x00000000u
#define INADDR_LOOPBACK 0x7f000001u
#define INADDR_BROADCAST 0xffffffffu
#define INADDR_NONE 0xffffffffu

// --- Socket options (WinSock values; mapped to the system's on the way through) -------------------------------------
#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_DONTLINGER (static_cast<int>(~SO_LINGER))
#define SO_EXCLUSIVEADDRUSE (static_cast<int>(~SO_REUSEADDR))
#define SO_SNDBUF 0x1001 // the system doubles the value it reports back: do not expect equality
#define SO_RCVBUF 0x1002
#define SO_SNDLOWAT 0x1003
#define SO_RCVLOWAT 0x1004
#define SO_SNDTIMEO 0x1005 // DWORD milliseconds
#define SO_RCVTIMEO 0x1006 // DWORD milliseconds
#define SO_ERROR 0x1007 // the pending error as a WSAE* code, cleared by the read
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001
#define IP_OPTIONS 1
#define IP_TOS 3
#define IP_TTL 4
#define IP_MULTICAST_IF 9
#define IP_MULTICAST_TTL 10
#define IP_MULTICAST_LOOP 11
#define SOMAXCONN 0x7fffffff

// send/recv flags (WinSock values). MSG_NOSIGNAL is not needed: no call here ever raises SIGPIPE.
#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4
#define MSG_WAITALL 0x8
#define MSG_PARTIAL 0x8000

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

// ioctlsocket commands; the argument is a ULONG (32 bits, as WinSock's u_long).
#define FIONREAD (static_cast<LONG>(0x4004667F))
#define FIONBIO (static_cast<LONG>(0x8004667E))
#define SIOCATMARK (static_cast<LONG>(0x40047307))

// --- Window-message selection ---------------------------------------------------------------------------------------
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define FD_ALL_EVENTS 0x3f
#define WSAMAKESELECTREPLY(event, error) (static_cast<LPARAM>(MAKELONG(event, error)))
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)
#define WSAMAKEASYNCREPLY(buflen, error) (static_cast<LPARAM>(MAKELONG(buflen, error)))
#define WSAGETASYNCBUFLEN(lParam) LOWORD(lParam)
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)
#define MAXGETHOSTSTRUCT 1024

// --- Records (WinSock layouts) --------------------------------------------------------------------------------------
struct in_addr
{
    ULONG s_addr; // network byte order
};
typedef in_addr IN_ADDR;

struct sockaddr
{
    USHORT sa_family;
    CHAR sa_data[14];
};
typedef sockaddr SOCKADDR;

struct sockaddr_in
{
    SHORT sin_family;
    USHORT sin_port; // network byte order
    in_addr sin_addr;
    CHAR sin_zero[8];
};
typedef sockaddr_in SOCKADDR_IN;
static_assert(sizeof(sockaddr_in) == 16, "WinSock IPv4 address record is 16 bytes");

// h_addr_list entries point at 4-byte IPv4 addresses in network byte order.
struct hostent
{
    CHAR* h_name;
    CHAR** h_aliases;
    SHORT h_addrtype;
    SHORT h_length;
    CHAR** h_addr_list;
};
typedef hostent HOSTENT;
#define h_addr h_addr_list[0]

struct linger
{
    USHORT l_onoff;
    USHORT l_linger;
};

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSADATA
{
    WORD wVersion; // the version granted
    WORD wHighVersion; // the highest version this library serves (2.2)
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    CHAR* lpVendorInfo;
    CHAR szDescription[WSADESCRIPTION_LEN + 1];
    CHAR szSystemStatus[WSASYS_STATUS_LEN + 1];
};
typedef WSADATA* LPWSADATA;

// WinSock's buffer descriptor for the gather and scatter calls: 32-bit length first, then the pointer (the other
// field order than the system's own record; the calls convert).
struct WSABUF
{
    ULONG len;
    CHAR* buf;
};
typedef WSABUF* LPWSABUF;

// Overlapped I/O is not served: the gather/scatter calls refuse a non-null overlapped record with WSAEINVAL.
struct WSAOVERLAPPED;
typedef WSAOVERLAPPED* LPWSAOVERLAPPED;
typedef void(CALLBACK* LPWSAOVERLAPPED_COMPLETION_ROUTINE)(DWORD aError, DWORD aTransferred,
                                                           LPWSAOVERLAPPED aOverlapped, DWORD aFlags);

// --- Calls ---------------------------------------------------------------------------------------------------------
// Counted: each successful WSAStartup needs one WSACleanup. Versions from 1.0 up are served; the granted version is
// the lower of the asked one and 2.2 (a test may change it, or make the start-up fail, below). socket() and the
// host look-ups fail with WSANOTINITIALISED while the count is 0.
KW_PLATFORM_EXPORT int WSAStartup(WORD aVersionRequested, LPWSADATA aData);
KW_PLATFORM_EXPORT int WSACleanup(); // the last one leaves open sockets open (their owners close them)
KW_PLATFORM_EXPORT int WSAGetLastError();
KW_PLATFORM_EXPORT void WSASetLastError(int aError);

KW_PLATFORM_EXPORT SOCKET socket(int aFamily, int aType, int aProtocol); // AF_INET only (and AF_UNIX streams)
KW_PLATFORM_EXPORT int closesocket(SOCKET aSocket); // also drops its notifications not yet handed out
KW_PLATFORM_EXPORT int bind(SOCKET aSocket, const sockaddr* aName, int aNameLen);
KW_PLATFORM_EXPORT int listen(SOCKET aSocket, int aBacklog);
// The new socket keeps the listener's blocking mode but not its WSAAsyncSelect: its owner selects it itself.
KW_PLATFORM_EXPORT SOCKET accept(SOCKET aSocket, sockaddr* aAddr, int* aAddrLen);
// Non-blocking: SOCKET_ERROR with WSAEWOULDBLOCK while the connection is made; the outcome arrives as FD_CONNECT.
KW_PLATFORM_EXPORT int connect(SOCKET aSocket, const sockaddr* aName, int aNameLen);
KW_PLATFORM_EXPORT int send(SOCKET aSocket, const char* aBuf, int aLen, int aFlags);
KW_PLATFORM_EXPORT int recv(SOCKET aSocket, char* aBuf, int aLen, int aFlags);
KW_PLATFORM_EXPORT int sendto(SOCKET aSocket, const char* aBuf, int aLen, int aFlags, const sockaddr* aTo, int aToLen);
// Datagram sockets: a datagram larger than the buffer gives SOCKET_ERROR with WSAEMSGSIZE (the buffer holds its
// start); a port-unreachable report for an earlier datagram gives SOCKET_ERROR with WSAECONNRESET and aFrom set to
// the peer that was unreachable.
KW_PLATFORM_EXPORT int recvfrom(SOCKET aSocket, char* aBuf, int aLen, int aFlags, sockaddr* aFrom, int* aFromLen);
KW_PLATFORM_EXPORT int WSASend(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesSent, DWORD aFlags,
                               LPWSAOVERLAPPED aOverlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion);
KW_PLATFORM_EXPORT int WSASendTo(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesSent,
                                 DWORD aFlags, const sockaddr* aTo, int aToLen, LPWSAOVERLAPPED aOverlapped,
                                 LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion);
KW_PLATFORM_EXPORT int WSARecv(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesReceived,
                               LPDWORD aFlags, LPWSAOVERLAPPED aOverlapped,
                               LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion);
KW_PLATFORM_EXPORT int WSARecvFrom(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesReceived,
                                   LPDWORD aFlags, sockaddr* aFrom, int* aFromLen, LPWSAOVERLAPPED aOverlapped,
                                   LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion);
// FIONBIO (0 is refused with WSAEINVAL while WSAAsyncSelect is active), FIONREAD, SIOCATMARK.
KW_PLATFORM_EXPORT int ioctlsocket(SOCKET aSocket, LONG aCommand, ULONG* aArg);
KW_PLATFORM_EXPORT int getsockopt(SOCKET aSocket, int aLevel, int aOptName, char* aOptVal, int* aOptLen);
KW_PLATFORM_EXPORT int setsockopt(SOCKET aSocket, int aLevel, int aOptName, const char* aOptVal, int aOptLen);
KW_PLATFORM_EXPORT int getsockname(SOCKET aSocket, sockaddr* aName, int* aNameLen);
KW_PLATFORM_EXPORT int getpeername(SOCKET aSocket, sockaddr* aName, int* aNameLen);
KW_PLATFORM_EXPORT int shutdown(SOCKET aSocket, int aHow);

KW_PLATFORM_EXPORT int gethostname(char* aName, int aNameLen);
// Blocking look-up (IPv4). The result lives in a per-thread area until the thread's next call. NULL with
// WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY or WSANO_DATA.
KW_PLATFORM_EXPORT hostent* gethostbyname(const char* aName);
// Dotted IPv4 text (also the short and hex/octal forms) to network order; INADDR_NONE when it is not one.
KW_PLATFORM_EXPORT ULONG inet_addr(const char* aText);
KW_PLATFORM_EXPORT char* inet_ntoa(in_addr aAddr); // per-thread buffer, valid until the thread's next call

// Window-message selection. Makes the socket non-blocking and cancels an earlier selection; aEvents 0 only cancels
// (the socket stays non-blocking; notifications already queued may still arrive). Each selected event is posted as
// aMessage with wParam = the socket and lParam = WSAMAKESELECTREPLY(event, error), once per condition, and again
// only after the re-enabling call: FD_READ after recv/recvfrom/WSARecv, FD_WRITE after a send that failed with
// WSAEWOULDBLOCK (and once when a connect completes), FD_ACCEPT after accept; FD_CONNECT and FD_CLOSE come once.
// Conditions already true at the call are posted too (a connected socket that can send gets FD_WRITE at once).
// A peer that closes with bytes unread gives FD_READ before FD_CLOSE. SOCKET_ERROR with WSAENOTSOCK or WSAEINVAL
// (aEvents not 0 and no such window).
KW_PLATFORM_EXPORT int WSAAsyncSelect(SOCKET aSocket, HWND aWindow, UINT aMessage, LONG aEvents);

// Asynchronous host look-up on a worker thread. When it ends, aMessage is posted to aWindow with wParam = the
// returned handle and lParam = WSAMAKEASYNCREPLY(bytes needed, error); on success aBuf holds a hostent followed by
// everything it points to. aBuf must stay valid until the message arrives or WSACancelAsyncRequest returned.
// An error of WSAENOBUFS means aBuf was too small (the low word gives the size needed).
KW_PLATFORM_EXPORT HANDLE WSAAsyncGetHostByName(HWND aWindow, UINT aMessage, const char* aName, char* aBuf,
                                                int aBufLen);
// 0, or SOCKET_ERROR with WSAEINVAL (unknown handle) or WSAEALREADY (already answered). After it returns the
// buffer is not written and no message is posted.
KW_PLATFORM_EXPORT int WSACancelAsyncRequest(HANDLE aAsyncTaskHandle);

// For callers that hold the argument in the system's own u_long (64 bits here): same call, value converted.
inline int ioctlsocket(SOCKET aSocket, LONG aCommand, unsigned long* aArg)
{
    if (aArg == nullptr) {
        return ioctlsocket(aSocket, aCommand, static_cast<ULONG*>(nullptr));
    }
    ULONG value = static_cast<ULONG>(*aArg);
    int rc = ioctlsocket(aSocket, aCommand, &value);
    *aArg = value;
    return rc;
}

inline USHORT htons(USHORT aValue)
{
    return __builtin_bswap16(aValue);
}
inline USHORT ntohs(USHORT aValue)
{
    return __builtin_bswap16(aValue);
}
inline ULONG htonl(ULONG aValue)
{
    return __builtin_bswap32(aValue);
}
inline ULONG ntohl(ULONG aValue)
{
    return __builtin_bswap32(aValue);
}

// --- Test hooks ----------------------------------------------------------------------------------------------------
// Start-up: aError not 0 makes every later WSAStartup fail with it (without counting); aGrantedVersion not 0 is the
// version every later successful WSAStartup reports. KwPlatformWsaTestReset restores both to normal.
KW_PLATFORM_EXPORT void KwPlatformWsaSetStartupBehaviour(int aError, WORD aGrantedVersion);
KW_PLATFORM_EXPORT void KwPlatformWsaTestReset();
KW_PLATFORM_EXPORT int KwPlatformWsaStartupCount();
KW_PLATFORM_EXPORT size_t KwPlatformWsaOpenSocketCount();
// The system's descriptor behind a socket (-1 for none), for tests that need to reach below.
KW_PLATFORM_EXPORT int KwPlatformWsaNativeHandle(SOCKET aSocket);

// Fake host table for both look-ups: a name listed here is answered from the table (after aDelayMs virtual ms on
// the worker, for the asynchronous look-up) with the addresses (network byte order) or, when aError is not 0, that
// error. With KwPlatformFakeHostOnly(TRUE) names missing from the table fail with WSAHOST_NOT_FOUND instead of
// going to the system's resolver. KwPlatformFakeHostClear empties the table and turns the only-mode off.
KW_PLATFORM_EXPORT void KwPlatformFakeHostSet(const char* aName, const ULONG* aAddrs, int aAddrCount, int aError,
                                              DWORD aDelayMs);
KW_PLATFORM_EXPORT void KwPlatformFakeHostOnly(BOOL aOnly);
KW_PLATFORM_EXPORT void KwPlatformFakeHostClear();
// Number of look-ups performed (blocking and asynchronous, fake or real) since start or the last reset; a look-up
// cancelled before it ran is not counted.
KW_PLATFORM_EXPORT int KwPlatformHostLookupCount();
KW_PLATFORM_EXPORT void KwPlatformHostLookupCountReset();
