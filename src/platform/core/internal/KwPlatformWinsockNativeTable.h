#pragma once
// What the system side of the WinSock stand-in shares between its files (inside kwplatform, not exported): the
// socket table and its entries, the helpers on them, and what the queue's poll watches. Includes system headers.
#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "internal/KwPlatformWinsockNative.h"

namespace KwWinsockNative {

// WinSock values this side maps (the header with their names cannot be included next to the system's).
constexpr int kWsaAfUnix = 1;
constexpr int kWsaAfInet = 2;
constexpr int kWsaSockStream = 1;
constexpr int kWsaSockDgram = 2;
constexpr int kWsaSockRaw = 3;
constexpr int kWsaMsgOob = 0x1;
constexpr int kWsaMsgPeek = 0x2;
constexpr int kWsaMsgDontRoute = 0x4;
constexpr int kWsaMsgWaitAll = 0x8;
constexpr int kWsaSolSocket = 0xffff;
constexpr int kWsaIpProtoIp = 0;
constexpr int kWsaIpProtoTcp = 6;
constexpr int kWsaSoLinger = 0x0080;
constexpr int kWsaSoDontLinger = ~0x0080;
constexpr int kWsaSoExclusiveAddrUse = ~0x0004;
constexpr int kWsaSoSndTimeo = 0x1005;
constexpr int kWsaSoRcvTimeo = 0x1006;
constexpr int kWsaSoError = 0x1007;
constexpr int kWsaSoType = 0x1008;
constexpr LONG kWsaFionRead = static_cast<LONG>(0x4004667F);
constexpr LONG kWsaFionBio = static_cast<LONG>(0x8004667E);
constexpr LONG kWsaSiocAtMark = static_cast<LONG>(0x40047307);
constexpr int kWsaSdReceive = 0;
constexpr int kWsaSdSend = 1;
constexpr int kWsaSdBoth = 2;
constexpr LONG kFdRead = 0x01;
constexpr LONG kFdWrite = 0x02;
constexpr LONG kFdAccept = 0x08;
constexpr LONG kFdConnect = 0x10;
constexpr LONG kFdClose = 0x20;
constexpr LONG kFdAll = 0x3f;

// Handles come from a counter: a closed handle is not given out again until the counter wraps.
constexpr uintptr_t kFirstSocket = 0x1000;
constexpr uintptr_t kLastSocket = 0x7FFFFFF0;

enum class EKwState
{
    Fresh,
    Connecting,
    Connected,
    Listening
};

struct CKwSocketEntry
{
    uintptr_t m_Id = 0;
    int m_Fd = -1;
    bool m_Stream = true;
    EKwState m_State = EKwState::Fresh;
    bool m_NonBlocking = false;
    bool m_ShutSend = false;

    // Window-message selection.
    HWND m_Hwnd = nullptr;
    UINT m_Message = 0;
    LONG m_Events = 0;
    DWORD m_OwnerThread = 0;
    LONG m_Armed = 0; // selected events that may be posted now (the re-enabling state)
    bool m_ConnectReported = false;
    bool m_CloseReported = false;
    bool m_PeerClosed = false; // the peer's FIN was seen
    bool m_Dead = false; // reset, failed or fully closed: nothing more to watch
    int m_CloseError = 0; // WinSock code for FD_CLOSE
    bool m_ErrorMuted = false; // datagram: an error report waits for the next receive

    // Owner's epoll set: the events registered now, and whether the state changed since they were worked out.
    short m_Watched = 0;
    bool m_Dirty = false;
    // A connected stream stays registered edge-triggered for its bytes, so a receive changes no registration.
    bool m_WatchedEdge = false;
    // Edge-triggered: an edge came since the owner's last receive that emptied the socket, so bytes may wait.
    bool m_ReadReady = false;
};

struct CKwPost
{
    HWND m_Hwnd;
    UINT m_Message;
    WPARAM m_WParam;
    LPARAM m_LParam;
};

// One owner thread's selected sockets. With an epoll set the registrations stay between looks, and a look works out
// again only the sockets whose state changed, so a wake-up costs what changed or became ready, not every socket.
struct CKwOwnerSockets
{
    std::unordered_map<uintptr_t, std::shared_ptr<CKwSocketEntry>> m_Sockets;
    int m_Epoll = -1; // -1: the plain form, every look polls every socket
    std::vector<uintptr_t> m_Dirty;
    size_t m_WatchedCount = 0;
};

struct CKwSocketTable
{
    std::mutex m_Mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<CKwSocketEntry>> m_Sockets;
    uintptr_t m_Next = kFirstSocket;
    // Selected sockets by the thread that owns their window: a queue looks at its own sockets only.
    std::unordered_map<DWORD, CKwOwnerSockets> m_ByOwner;
    bool m_UseEpoll = true; // for owners that select their first socket from now on
    std::atomic<uint64_t> m_Examined{0}; // selected sockets the queues' polls looked at
    std::atomic<uint64_t> m_Registrations{0}; // changes made to the owners' epoll sets
};

// --- the table and its helpers (KwPlatformWinsockNativeTable.cpp) ---------------------------------------------------

CKwSocketTable& Table();
std::shared_ptr<CKwSocketEntry> FindLocked(uintptr_t aSocket);
void LogErrno(const char* aWhat, int aErrno);
// Called with the table locked after the entry's state changed: its owner's epoll set works it out again.
void MarkLocked(CKwSocketEntry& aEntry);
// Sets WSAENOTSOCK when the handle is unknown.
std::shared_ptr<CKwSocketEntry> Find(uintptr_t aSocket);
// -1 with the WinSock code set.
int Fail(int aWsaError);
int FailErrno();
LPARAM SelectReply(LONG aEvent, int aError);
void Post(std::vector<CKwPost>& aPosts, const CKwSocketEntry& aEntry, LONG aEvent, int aError);
void Deliver(const std::vector<CKwPost>& aPosts);
// Re-enables selected events; a selection owned by another thread is told to look again.
void Rearm(const std::shared_ptr<CKwSocketEntry>& aEntry, LONG aEvents);
int PendingBytes(int aFd);
int SocketError(int aFd);
int CloseErrorFromErrno(int aErrno);
bool ToNativeAddr(const void* aAddr, int aLen, sockaddr_in* aOut);
void FromNativeAddr(const sockaddr_in& aAddr, void* aOut, int* aOutLen);
int MapFlags(int aWsaFlags, bool* aOk);
bool IsUnreachable(int aErrno);
bool TakeErrorReport(int aFd, void* aFrom, int* aFromLen, int* aWsaError);
uintptr_t AddEntry(const std::shared_ptr<CKwSocketEntry>& aEntry);

// --- what the queue's poll watches (KwPlatformWinsockNativeWatch.cpp) -----------------------------------------------

// Called with the table locked: the poll events to ask for, posting what is already known to hold.
short WatchLocked(CKwSocketEntry& aEntry, std::vector<CKwPost>& aPosts);
// Called with the table locked: turns one poll result into notifications, in WinSock's order.
void ReadyLocked(CKwSocketEntry& aEntry, short aRevents, std::vector<CKwPost>& aPosts);
void NoteMoved(const std::shared_ptr<CKwSocketEntry>& aEntry);
// After a receive: aMoved, bytes came; aDrained, the receive emptied the stream (a short read or would-block).
void NoteReceived(const std::shared_ptr<CKwSocketEntry>& aEntry, bool aMoved, bool aDrained);
int DescriptorFor(const std::shared_ptr<CKwSocketEntry>& aEntry);
// Called with the table locked: a new selection joins its owner's sockets, or the selection ends.
void ListLocked(const std::shared_ptr<CKwSocketEntry>& aEntry);
void UnlistLocked(CKwSocketEntry& aEntry);
void RegisterWindowObserver();

} // namespace KwWinsockNative
