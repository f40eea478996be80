#include "internal/KwPlatformWinsockNative.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "KwPlatformDebug.h"
#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformMsgQueueInternal.h"
#include "KwPlatformThreads.h"

namespace {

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
};

void RegisterWindowObserver();

CKwSocketTable& Table()
{
    // Never destroyed: used up to the very end of the process.
    static CKwSocketTable* table = [] {
        RegisterWindowObserver();
        return new CKwSocketTable;
    }();
    return *table;
}

std::shared_ptr<CKwSocketEntry> FindLocked(uintptr_t aSocket)
{
    auto& sockets = Table().m_Sockets;
    auto it = sockets.find(aSocket);
    return it == sockets.end() ? nullptr : it->second;
}

void LogErrno(const char* aWhat, int aErrno)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s (errno %d)\n", aWhat, aErrno);
    OutputDebugStringA(line);
}

// Called with the table locked after the entry's state changed: its owner's epoll set works it out again.
void MarkLocked(CKwSocketEntry& aEntry)
{
    if (aEntry.m_Events == 0 || aEntry.m_Dirty) {
        return;
    }
    auto mine = Table().m_ByOwner.find(aEntry.m_OwnerThread);
    if (mine == Table().m_ByOwner.end() || mine->second.m_Epoll < 0) {
        return;
    }
    aEntry.m_Dirty = true;
    mine->second.m_Dirty.push_back(aEntry.m_Id);
}

std::shared_ptr<CKwSocketEntry> Find(uintptr_t aSocket)
{
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    std::shared_ptr<CKwSocketEntry> entry = FindLocked(aSocket);
    if (!entry) {
        SetLastError(WSAENOTSOCK);
    }
    return entry;
}

int Fail(int aWsaError)
{
    SetLastError(static_cast<DWORD>(aWsaError));
    return -1;
}

int FailErrno()
{
    return Fail(KwNativeWsaFromErrno(errno));
}

LPARAM SelectReply(LONG aEvent, int aError)
{
    return static_cast<LPARAM>(MAKELONG(aEvent, aError));
}

void Post(std::vector<CKwPost>& aPosts, const CKwSocketEntry& aEntry, LONG aEvent, int aError)
{
    aPosts.push_back(
        CKwPost{aEntry.m_Hwnd, aEntry.m_Message, static_cast<WPARAM>(aEntry.m_Id), SelectReply(aEvent, aError)});
}

void Deliver(const std::vector<CKwPost>& aPosts)
{
    for (const CKwPost& post : aPosts) {
        PostMessageA(post.m_Hwnd, post.m_Message, post.m_WParam, post.m_LParam);
    }
}

// Re-enables selected events; a selection owned by another thread is told to look again.
void Rearm(const std::shared_ptr<CKwSocketEntry>& aEntry, LONG aEvents)
{
    DWORD wake = 0;
    {
        std::lock_guard<std::mutex> lock(Table().m_Mutex);
        LONG bits = aEvents & aEntry->m_Events;
        if ((aEvents & kFdRead) != 0) {
            aEntry->m_ErrorMuted = false;
        }
        MarkLocked(*aEntry);
        if (bits != 0 && (aEntry->m_Armed & bits) != bits) {
            aEntry->m_Armed |= bits;
            wake = aEntry->m_OwnerThread;
        }
    }
    if (wake != 0 && wake != GetCurrentThreadId()) {
        KwPlatformWakeThread(wake);
    }
}

int PendingBytes(int aFd)
{
    int count = 0;
    if (ioctl(aFd, FIONREAD, &count) != 0) {
        return 0;
    }
    return count;
}

int SocketError(int aFd)
{
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(aFd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
        return errno;
    }
    return error;
}

int CloseErrorFromErrno(int aErrno)
{
    return aErrno == ECONNRESET || aErrno == EPIPE ? WSAECONNRESET : WSAECONNABORTED;
}

bool ToNativeAddr(const void* aAddr, int aLen, sockaddr_in* aOut)
{
    if (aAddr == nullptr || aLen < static_cast<int>(sizeof(sockaddr_in))) {
        SetLastError(WSAEFAULT);
        return false;
    }
    uint16_t family;
    std::memcpy(&family, aAddr, sizeof family);
    if (family != kWsaAfInet) {
        SetLastError(WSAEAFNOSUPPORT);
        return false;
    }
    std::memcpy(aOut, aAddr, sizeof(sockaddr_in));
    aOut->sin_family = AF_INET;
    return true;
}

// The WinSock record has the same 16-byte layout; only the family value is written explicitly.
void FromNativeAddr(const sockaddr_in& aAddr, void* aOut, int* aOutLen)
{
    if (aOut == nullptr || aOutLen == nullptr || *aOutLen < static_cast<int>(sizeof(sockaddr_in))) {
        return;
    }
    sockaddr_in copy = aAddr;
    std::memset(copy.sin_zero, 0, sizeof copy.sin_zero);
    std::memcpy(aOut, &copy, sizeof copy);
    uint16_t family = kWsaAfInet;
    std::memcpy(aOut, &family, sizeof family);
    *aOutLen = static_cast<int>(sizeof(sockaddr_in));
}

int MapFlags(int aWsaFlags, bool* aOk)
{
    int flags = 0;
    *aOk = (aWsaFlags & ~(kWsaMsgOob | kWsaMsgPeek | kWsaMsgDontRoute | kWsaMsgWaitAll)) == 0;
    if ((aWsaFlags & kWsaMsgOob) != 0) {
        flags |= MSG_OOB;
    }
    if ((aWsaFlags & kWsaMsgPeek) != 0) {
        flags |= MSG_PEEK;
    }
    if ((aWsaFlags & kWsaMsgDontRoute) != 0) {
        flags |= MSG_DONTROUTE;
    }
    if ((aWsaFlags & kWsaMsgWaitAll) != 0) {
        flags |= MSG_WAITALL;
    }
    return flags;
}

// A port-unreachable (or other ICMP) report for an earlier datagram, as WinSock shows it: a failed receive that
// names the peer. Returns false when no report waits.
// The errors a datagram socket raises for an earlier datagram's ICMP report.
bool IsUnreachable(int aErrno)
{
    return aErrno == ECONNREFUSED || aErrno == EHOSTUNREACH || aErrno == ENETUNREACH;
}

bool TakeErrorReport(int aFd, void* aFrom, int* aFromLen, int* aWsaError)
{
    sockaddr_in name{};
    char data[64];
    iovec iov{data, sizeof data};
    alignas(cmsghdr) char control[512];
    msghdr msg{};
    msg.msg_name = &name;
    msg.msg_namelen = sizeof name;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (recvmsg(aFd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
        return false;
    }
    int error = ECONNREFUSED;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) {
            sock_extended_err ee;
            std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
            error = static_cast<int>(ee.ee_errno);
        }
    }
    *aWsaError = error == ECONNREFUSED ? WSAECONNRESET : KwNativeWsaFromErrno(error);
    if (msg.msg_namelen >= sizeof(sockaddr_in)) {
        FromNativeAddr(name, aFrom, aFromLen);
    }
    return true;
}

uintptr_t AddEntry(const std::shared_ptr<CKwSocketEntry>& aEntry)
{
    CKwSocketTable& table = Table();
    std::lock_guard<std::mutex> lock(table.m_Mutex);
    for (;;) {
        uintptr_t id = table.m_Next;
        table.m_Next = table.m_Next >= kLastSocket ? kFirstSocket : table.m_Next + 1;
        if (table.m_Sockets.count(id) == 0) {
            aEntry->m_Id = id;
            table.m_Sockets[id] = aEntry;
            return id;
        }
    }
}

// --- what the message queue's poll watches -------------------------------------------------------------------------

// Called with the table locked: the poll events to ask for, posting what is already known to hold.
short WatchLocked(CKwSocketEntry& aEntry, std::vector<CKwPost>& aPosts)
{
    LONG armed = aEntry.m_Armed & aEntry.m_Events;
    short events = 0;
    if (!aEntry.m_Stream) {
        if (aEntry.m_ErrorMuted) {
            return 0; // an error report waits for the receive: polling would only see it again and again
        }
        if ((armed & kFdRead) != 0) {
            events |= POLLIN;
        }
        if ((armed & kFdWrite) != 0) {
            events |= POLLOUT;
        }
        return events;
    }
    switch (aEntry.m_State) {
    case EKwState::Fresh:
        return 0;
    case EKwState::Connecting:
        return aEntry.m_Dead ? 0 : POLLOUT;
    case EKwState::Listening:
        return (armed & kFdAccept) != 0 ? POLLIN : 0;
    case EKwState::Connected:
        break;
    }
    if (aEntry.m_PeerClosed || aEntry.m_Dead) {
        // No new bytes can come: what is left is known without a poll.
        if ((armed & kFdRead) != 0 && PendingBytes(aEntry.m_Fd) > 0) {
            Post(aPosts, aEntry, kFdRead, 0);
            aEntry.m_Armed &= ~kFdRead;
        }
        if ((aEntry.m_Events & kFdClose) != 0 && !aEntry.m_CloseReported) {
            Post(aPosts, aEntry, kFdClose, aEntry.m_CloseError);
            aEntry.m_CloseReported = true;
        }
        if (!aEntry.m_Dead && (armed & kFdWrite) != 0) {
            events |= POLLOUT;
        }
        return events;
    }
    if ((armed & kFdRead) != 0) {
        events |= POLLIN;
    }
    if ((armed & kFdWrite) != 0) {
        events |= POLLOUT;
    }
    if ((aEntry.m_Events & kFdClose) != 0 && !aEntry.m_CloseReported) {
        events |= POLLRDHUP;
    }
    return events;
}

// Called with the table locked: turns one poll result into notifications, in WinSock's order.
void ReadyLocked(CKwSocketEntry& aEntry, short aRevents, std::vector<CKwPost>& aPosts)
{
    LONG armed = aEntry.m_Armed & aEntry.m_Events;
    if (!aEntry.m_Stream) {
        if ((aRevents & (POLLIN | POLLERR)) != 0 && (armed & kFdRead) != 0) {
            Post(aPosts, aEntry, kFdRead, 0);
            aEntry.m_Armed &= ~kFdRead;
        } else if ((aRevents & POLLERR) != 0) {
            aEntry.m_ErrorMuted = true; // the report waits for the receive that FD_READ already asked for
        }
        if ((aRevents & POLLOUT) != 0 && (armed & kFdWrite) != 0) {
            Post(aPosts, aEntry, kFdWrite, 0);
            aEntry.m_Armed &= ~kFdWrite;
        }
        return;
    }
    switch (aEntry.m_State) {
    case EKwState::Fresh:
        return;
    case EKwState::Listening:
        if ((aRevents & POLLIN) != 0 && (armed & kFdAccept) != 0) {
            Post(aPosts, aEntry, kFdAccept, 0);
            aEntry.m_Armed &= ~kFdAccept;
        }
        return;
    case EKwState::Connecting: {
        if ((aRevents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
            return;
        }
        int error = SocketError(aEntry.m_Fd);
        if (error == 0 && (aRevents & POLLOUT) != 0 && (aRevents & POLLERR) == 0) {
            aEntry.m_State = EKwState::Connected;
            if ((aEntry.m_Events & kFdConnect) != 0 && !aEntry.m_ConnectReported) {
                Post(aPosts, aEntry, kFdConnect, 0);
                aEntry.m_ConnectReported = true;
            }
            if ((armed & kFdWrite) != 0) {
                Post(aPosts, aEntry, kFdWrite, 0);
                aEntry.m_Armed &= ~kFdWrite;
            }
            return;
        }
        if (error == 0) {
            error = ECONNREFUSED;
        }
        aEntry.m_Dead = true;
        if ((aEntry.m_Events & kFdConnect) != 0 && !aEntry.m_ConnectReported) {
            Post(aPosts, aEntry, kFdConnect, KwNativeWsaFromErrno(error));
            aEntry.m_ConnectReported = true;
        }
        return;
    }
    case EKwState::Connected:
        break;
    }
    const bool failed = (aRevents & POLLERR) != 0;
    const bool hangup = (aRevents & (POLLRDHUP | POLLHUP)) != 0;
    int error = failed ? SocketError(aEntry.m_Fd) : 0;
    if ((aRevents & POLLIN) != 0 && (armed & kFdRead) != 0) {
        // At the end of the stream only bytes still unread make a read notification; the end itself is FD_CLOSE.
        if ((!hangup && !failed) || PendingBytes(aEntry.m_Fd) > 0) {
            Post(aPosts, aEntry, kFdRead, 0);
            aEntry.m_Armed &= ~kFdRead;
        }
    }
    if ((aRevents & POLLOUT) != 0 && (armed & kFdWrite) != 0 && !failed) {
        Post(aPosts, aEntry, kFdWrite, 0);
        aEntry.m_Armed &= ~kFdWrite;
    }
    if (failed || (aRevents & POLLHUP) != 0) {
        aEntry.m_Dead = true;
        aEntry.m_CloseError = error != 0 ? CloseErrorFromErrno(error) : 0;
    } else if (hangup) {
        aEntry.m_PeerClosed = true;
    }
    if ((failed || hangup) && (aEntry.m_Events & kFdClose) != 0 && !aEntry.m_CloseReported) {
        Post(aPosts, aEntry, kFdClose, aEntry.m_CloseError);
        aEntry.m_CloseReported = true;
    }
}

// A stream whose connect finished unwatched (no FD_CONNECT selected) is known connected once bytes moved.
void NoteMoved(const std::shared_ptr<CKwSocketEntry>& aEntry)
{
    if (!aEntry->m_Stream) {
        return;
    }
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    if (aEntry->m_State == EKwState::Connecting && (aEntry->m_Events & kFdConnect) == 0) {
        aEntry->m_State = EKwState::Connected;
        MarkLocked(*aEntry);
    }
}

int DescriptorFor(const std::shared_ptr<CKwSocketEntry>& aEntry)
{
    return aEntry ? aEntry->m_Fd : -1;
}

// --- the queue's wait source and window observer -------------------------------------------------------------------

// Polls the sockets selected to windows of the asking thread.
class CKwSocketWaitSource : public IKwWaitSource
{
public:
    void Collect(DWORD aThreadId, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aCookies) override
    {
        CKwSocketTable& table = Table();
        std::vector<CKwPost> posts;
        {
            std::lock_guard<std::mutex> lock(table.m_Mutex);
            auto mine = table.m_ByOwner.find(aThreadId);
            if (mine == table.m_ByOwner.end()) {
                return;
            }
            CKwOwnerSockets& owner = mine->second;
            if (owner.m_Epoll >= 0) {
                CollectEpollLocked(owner, aFds, aCookies, posts);
            } else {
                table.m_Examined.fetch_add(owner.m_Sockets.size(), std::memory_order_relaxed);
                for (auto& item : owner.m_Sockets) {
                    CKwSocketEntry& entry = *item.second;
                    short events = WatchLocked(entry, posts);
                    if (events != 0) {
                        aFds.push_back(pollfd{entry.m_Fd, events, 0});
                        aCookies.push_back(entry.m_Id);
                    }
                }
            }
        }
        Deliver(posts);
    }

    void Dispatch(const pollfd* aFds, const uintptr_t* aSockets, size_t aCount) override
    {
        std::vector<CKwPost> posts;
        {
            std::lock_guard<std::mutex> lock(Table().m_Mutex);
            for (size_t i = 0; i < aCount; ++i) {
                if (aFds[i].revents == 0 || (aFds[i].revents & POLLNVAL) != 0) {
                    continue;
                }
                if (aSockets[i] == kEpollCookie) {
                    DispatchEpollLocked(aFds[i].fd, posts);
                    continue;
                }
                std::shared_ptr<CKwSocketEntry> entry = FindLocked(aSockets[i]);
                if (!entry || entry->m_Fd != aFds[i].fd || entry->m_Events == 0) {
                    continue; // closed or deselected while the poll ran
                }
                ReadyLocked(*entry, aFds[i].revents, posts);
            }
        }
        Deliver(posts);
    }

private:
    // Socket handles start above it.
    static constexpr uintptr_t kEpollCookie = 0;

    // Brings the registrations of the changed sockets up to date; the queue then polls the epoll descriptor alone.
    static void CollectEpollLocked(CKwOwnerSockets& aOwner, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aCookies,
                                   std::vector<CKwPost>& aPosts)
    {
        Table().m_Examined.fetch_add(aOwner.m_Dirty.size(), std::memory_order_relaxed);
        std::vector<uintptr_t> dirty;
        dirty.swap(aOwner.m_Dirty);
        for (uintptr_t id : dirty) {
            auto it = aOwner.m_Sockets.find(id);
            if (it == aOwner.m_Sockets.end() || !it->second->m_Dirty) {
                continue; // deselected since, or already worked out
            }
            CKwSocketEntry& entry = *it->second;
            entry.m_Dirty = false;
            WatchEpollLocked(aOwner, entry, WatchLocked(entry, aPosts));
        }
        if (aOwner.m_WatchedCount != 0) {
            aFds.push_back(pollfd{aOwner.m_Epoll, POLLIN, 0});
            aCookies.push_back(kEpollCookie);
        }
    }

    // Level-triggered with the same events the plain form would poll for, so both see the same readiness.
    static void WatchEpollLocked(CKwOwnerSockets& aOwner, CKwSocketEntry& aEntry, short aEvents)
    {
        if (aEvents == aEntry.m_Watched) {
            return;
        }
        epoll_event ev{};
        ev.events = static_cast<uint32_t>(static_cast<unsigned short>(aEvents));
        ev.data.u64 = aEntry.m_Id;
        int op = aEvents == 0 ? EPOLL_CTL_DEL : aEntry.m_Watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (epoll_ctl(aOwner.m_Epoll, op, aEntry.m_Fd, &ev) != 0 && op != EPOLL_CTL_DEL) {
            LogErrno("winsock: epoll_ctl failed for a selected socket", errno);
            aEvents = 0;
            if (aEntry.m_Watched != 0) {
                epoll_ctl(aOwner.m_Epoll, EPOLL_CTL_DEL, aEntry.m_Fd, &ev);
            }
        }
        if (aEntry.m_Watched == 0 && aEvents != 0) {
            aOwner.m_WatchedCount++;
        } else if (aEntry.m_Watched != 0 && aEvents == 0) {
            aOwner.m_WatchedCount--;
        }
        aEntry.m_Watched = aEvents;
    }

    // On the owner's thread, after its poll saw the epoll descriptor ready.
    static void DispatchEpollLocked(int aEpoll, std::vector<CKwPost>& aPosts)
    {
        auto mine = Table().m_ByOwner.find(GetCurrentThreadId());
        if (mine == Table().m_ByOwner.end() || mine->second.m_Epoll != aEpoll) {
            return; // the owner's last selection ended while the poll ran
        }
        CKwOwnerSockets& owner = mine->second;
        constexpr int kBatch = 256;
        epoll_event ready[kBatch];
        int n = epoll_wait(owner.m_Epoll, ready, kBatch, 0);
        for (int i = 0; i < n; ++i) {
            auto it = owner.m_Sockets.find(static_cast<uintptr_t>(ready[i].data.u64));
            if (it == owner.m_Sockets.end() || it->second->m_Watched == 0) {
                continue;
            }
            CKwSocketEntry& entry = *it->second;
            ReadyLocked(entry, static_cast<short>(ready[i].events & 0xFFFFu), aPosts);
            MarkLocked(entry);
        }
    }
};

CKwSocketWaitSource& WaitSource()
{
    static CKwSocketWaitSource* source = new CKwSocketWaitSource;
    return *source;
}

// Called with the table locked: a new selection joins its owner's sockets (the first one adds the wait source).
void ListLocked(const std::shared_ptr<CKwSocketEntry>& aEntry)
{
    CKwOwnerSockets& mine = Table().m_ByOwner[aEntry->m_OwnerThread];
    const bool first = mine.m_Sockets.empty();
    if (first && Table().m_UseEpoll) {
        mine.m_Epoll = epoll_create1(EPOLL_CLOEXEC);
        if (mine.m_Epoll < 0) {
            LogErrno("winsock: no epoll set, the owner's sockets are polled one by one", errno);
        }
    }
    mine.m_Sockets[aEntry->m_Id] = aEntry;
    aEntry->m_Watched = 0;
    aEntry->m_Dirty = false;
    MarkLocked(*aEntry);
    if (first) {
        KwPlatformAddWaitSource(aEntry->m_OwnerThread, &WaitSource());
    }
}

// Called with the table locked: the selection ends (the owner's last one removes the wait source).
void UnlistLocked(CKwSocketEntry& aEntry)
{
    if (aEntry.m_Events == 0) {
        return;
    }
    auto& byOwner = Table().m_ByOwner;
    auto mine = byOwner.find(aEntry.m_OwnerThread);
    if (mine == byOwner.end()) {
        return;
    }
    CKwOwnerSockets& owner = mine->second;
    if (owner.m_Sockets.erase(aEntry.m_Id) != 0 && aEntry.m_Watched != 0) {
        // Before the descriptor may be closed: a registration would outlive it while the file is shared.
        epoll_ctl(owner.m_Epoll, EPOLL_CTL_DEL, aEntry.m_Fd, nullptr);
        owner.m_WatchedCount--;
    }
    aEntry.m_Watched = 0;
    aEntry.m_Dirty = false;
    if (owner.m_Sockets.empty()) {
        if (owner.m_Epoll >= 0) {
            ::close(owner.m_Epoll); // a poll in progress keeps its own reference to the file
        }
        byOwner.erase(mine);
        KwPlatformRemoveWaitSource(aEntry.m_OwnerThread, &WaitSource());
    }
}

// Selections to a window that is gone end without further messages.
class CKwSocketWindowObserver : public IKwWindowGoneObserver
{
public:
    void OnWindowGone(HWND aWindow) override
    {
        CKwSocketTable& table = Table();
        std::lock_guard<std::mutex> lock(table.m_Mutex);
        std::vector<std::shared_ptr<CKwSocketEntry>> gone;
        for (auto& owner : table.m_ByOwner) {
            for (auto& item : owner.second.m_Sockets) {
                if (item.second->m_Hwnd == aWindow) {
                    gone.push_back(item.second);
                }
            }
        }
        for (auto& entry : gone) {
            UnlistLocked(*entry);
            entry->m_Events = 0;
            entry->m_Armed = 0;
            entry->m_Hwnd = nullptr;
            entry->m_OwnerThread = 0;
        }
    }
};

void RegisterWindowObserver()
{
    KwPlatformAddWindowGoneObserver(new CKwSocketWindowObserver);
}

} // namespace

// --- calls ---------------------------------------------------------------------------------------------------------

int KwNativeWsaFromErrno(int aErrno)
{
    switch (aErrno) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EWOULDBLOCK:
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
        return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETOOMANYREFS:
        return WSAETOOMANYREFS;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ELOOP:
        return WSAELOOP;
    case ENAMETOOLONG:
        return WSAENAMETOOLONG;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

uintptr_t KwNativeSocket(int aFamily, int aType, int aProtocol)
{
    int family;
    if (aFamily == kWsaAfInet) {
        family = AF_INET;
    } else if (aFamily == kWsaAfUnix) {
        family = AF_UNIX;
    } else {
        SetLastError(WSAEAFNOSUPPORT);
        return 0;
    }
    int type;
    if (aType == kWsaSockStream) {
        type = SOCK_STREAM;
    } else if (aType == kWsaSockDgram) {
        type = SOCK_DGRAM;
    } else if (aType == kWsaSockRaw && family == AF_INET) {
        type = SOCK_RAW;
    } else {
        SetLastError(WSAESOCKTNOSUPPORT);
        return 0;
    }
    if (family == AF_UNIX) {
        aProtocol = 0;
    }
    int fd = ::socket(family, type | SOCK_CLOEXEC, aProtocol);
    if (fd < 0) {
        FailErrno();
        return 0;
    }
    if (family == AF_INET && type == SOCK_DGRAM) {
        // Port-unreachable reports of earlier datagrams come back to recvfrom, as WinSock gives them.
        int on = 1;
        setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    }
    auto entry = std::make_shared<CKwSocketEntry>();
    entry->m_Fd = fd;
    entry->m_Stream = type == SOCK_STREAM;
    return AddEntry(entry);
}

int KwNativeCloseSocket(uintptr_t aSocket)
{
    std::shared_ptr<CKwSocketEntry> entry;
    HWND hwnd = nullptr;
    UINT message = 0;
    DWORD owner = 0;
    {
        CKwSocketTable& table = Table();
        std::lock_guard<std::mutex> lock(table.m_Mutex);
        auto it = table.m_Sockets.find(aSocket);
        if (it == table.m_Sockets.end()) {
            return Fail(WSAENOTSOCK);
        }
        entry = it->second;
        table.m_Sockets.erase(it);
        if (entry->m_Events != 0) {
            hwnd = entry->m_Hwnd;
            message = entry->m_Message;
            owner = entry->m_OwnerThread;
            UnlistLocked(*entry);
            entry->m_Events = 0;
        }
    }
    int rc = ::close(entry->m_Fd);
    if (hwnd != nullptr) {
        KwPlatformDropPosted(hwnd, message, static_cast<WPARAM>(aSocket));
        if (owner != GetCurrentThreadId()) {
            KwPlatformWakeThread(owner);
        }
    }
    return rc == 0 || errno == EINTR ? 0 : FailErrno();
}

int KwNativeBind(uintptr_t aSocket, const void* aAddr, int aAddrLen)
{
    int fd = DescriptorFor(Find(aSocket));
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr;
    if (!ToNativeAddr(aAddr, aAddrLen, &addr)) {
        return -1;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        return FailErrno();
    }
    return 0;
}

int KwNativeListen(uintptr_t aSocket, int aBacklog)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    if (!entry->m_Stream) {
        return Fail(10045);
    }
    if (::listen(entry->m_Fd, std::clamp(aBacklog, 1, SOMAXCONN)) != 0) {
        return FailErrno();
    }
    DWORD wake = 0;
    {
        std::lock_guard<std::mutex> lock(Table().m_Mutex);
        entry->m_State = EKwState::Listening;
        MarkLocked(*entry);
        wake = entry->m_OwnerThread;
    }
    if (wake != 0 && wake != GetCurrentThreadId()) {
        KwPlatformWakeThread(wake);
    }
    return 0;
}

uintptr_t KwNativeAccept(uintptr_t aSocket, void* aAddr, int* aAddrLen)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return 0;
    }
    if (aAddr != nullptr && (aAddrLen == nullptr || *aAddrLen < static_cast<int>(sizeof(sockaddr_in)))) {
        SetLastError(WSAEFAULT);
        return 0;
    }
    Rearm(entry, kFdAccept);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int flags = SOCK_CLOEXEC | (entry->m_NonBlocking ? SOCK_NONBLOCK : 0);
    int fd = ::accept4(entry->m_Fd, reinterpret_cast<sockaddr*>(&peer), &len, flags);
    if (fd < 0) {
        FailErrno();
        return 0;
    }
    // The new socket takes the listener's blocking mode but not its selection: its owner selects it itself.
    auto accepted = std::make_shared<CKwSocketEntry>();
    accepted->m_Fd = fd;
    accepted->m_Stream = true;
    accepted->m_State = EKwState::Connected;
    accepted->m_NonBlocking = entry->m_NonBlocking;
    uintptr_t id = AddEntry(accepted);
    FromNativeAddr(peer, aAddr, aAddrLen);
    return id;
}

int KwNativeConnect(uintptr_t aSocket, const void* aAddr, int aAddrLen)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    sockaddr_in addr;
    if (!ToNativeAddr(aAddr, aAddrLen, &addr)) {
        return -1;
    }
    int rc = ::connect(entry->m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int error = rc == 0 ? 0 : errno;
    if (!entry->m_Stream) {
        return rc == 0 ? 0 : Fail(KwNativeWsaFromErrno(error));
    }
    if (rc != 0 && error != EINPROGRESS) {
        return Fail(KwNativeWsaFromErrno(error));
    }
    DWORD wake = 0;
    bool pending;
    {
        std::lock_guard<std::mutex> lock(Table().m_Mutex);
        // A non-blocking connect always completes through FD_CONNECT, as on WinSock, even when it was immediate.
        pending = rc != 0 || entry->m_NonBlocking;
        entry->m_State = pending ? EKwState::Connecting : EKwState::Connected;
        entry->m_ConnectReported = false;
        entry->m_CloseReported = false;
        entry->m_PeerClosed = false;
        entry->m_Dead = false;
        entry->m_CloseError = 0;
        entry->m_Armed |= entry->m_Events & (kFdConnect | kFdWrite);
        MarkLocked(*entry);
        wake = entry->m_OwnerThread;
    }
    if (wake != 0 && wake != GetCurrentThreadId()) {
        KwPlatformWakeThread(wake);
    }
    return pending ? Fail(WSAEWOULDBLOCK) : 0;
}

int KwNativeSend(uintptr_t aSocket, const CKwNativeBuffer* aBuffers, size_t aCount, int aFlags, const void* aTo,
                 int aToLen)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    bool flagsOk;
    int flags = MapFlags(aFlags, &flagsOk) | MSG_NOSIGNAL;
    if (!flagsOk) {
        return Fail(10045);
    }
    sockaddr_in to;
    msghdr msg{};
    if (aTo != nullptr && !entry->m_Stream) {
        if (!ToNativeAddr(aTo, aToLen, &to)) {
            return -1;
        }
        msg.msg_name = &to;
        msg.msg_namelen = sizeof to;
    }
    size_t count = std::min<size_t>(aCount, IOV_MAX);
    if (count < aCount && !entry->m_Stream) {
        return Fail(WSAENOBUFS); // a datagram cannot be cut
    }
    std::vector<iovec> iov(count);
    for (size_t i = 0; i < count; ++i) {
        iov[i].iov_base = aBuffers[i].m_Data;
        iov[i].iov_len = aBuffers[i].m_Length;
    }
    msg.msg_iov = iov.data();
    msg.msg_iovlen = count;
    for (int attempt = 0;; ++attempt) {
        ssize_t n = ::sendmsg(entry->m_Fd, &msg, flags);
        if (n >= 0) {
            NoteMoved(entry);
            return static_cast<int>(std::min<ssize_t>(n, 0x7FFFFFFF));
        }
        int error = errno;
        if (!entry->m_Stream && error == ECONNREFUSED && attempt == 0) {
            // The system hands an earlier datagram's unreachable report to the next send too; WinSock keeps it
            // for the receive only, and the report stays queued for recvfrom.
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            Rearm(entry, kFdWrite);
            return Fail(WSAEWOULDBLOCK);
        }
        if (error == EPIPE) {
            // The system says EPIPE for a stream that never connected as well as for one that broke.
            if (entry->m_ShutSend) {
                return Fail(WSAESHUTDOWN);
            }
            bool connected;
            {
                std::lock_guard<std::mutex> lock(Table().m_Mutex);
                connected = entry->m_State == EKwState::Connected;
            }
            return Fail(entry->m_Stream && !connected ? 10057 : WSAECONNRESET);
        }
        return Fail(KwNativeWsaFromErrno(error));
    }
}

int KwNativeRecv(uintptr_t aSocket, const CKwNativeBuffer* aBuffers, size_t aCount, int aFlags, void* aFrom,
                 int* aFromLen, size_t* aTruncatedBytes)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    bool flagsOk;
    int flags = MapFlags(aFlags, &flagsOk);
    if (!flagsOk || (aFlags & kWsaMsgDontRoute) != 0) {
        return Fail(10045);
    }
    if (aFrom != nullptr && !entry->m_Stream &&
        (aFromLen == nullptr || *aFromLen < static_cast<int>(sizeof(sockaddr_in)))) {
        return Fail(WSAEFAULT);
    }
    Rearm(entry, kFdRead);
    size_t count = std::min<size_t>(aCount, IOV_MAX);
    std::vector<iovec> iov(count);
    size_t capacity = 0;
    for (size_t i = 0; i < count; ++i) {
        iov[i].iov_base = aBuffers[i].m_Data;
        iov[i].iov_len = aBuffers[i].m_Length;
        capacity += aBuffers[i].m_Length;
    }
    sockaddr_in from{};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = iov.data();
    msg.msg_iovlen = count;
    ssize_t n;
    if (entry->m_Stream || (flags & MSG_PEEK) != 0) {
        n = ::recvmsg(entry->m_Fd, &msg, flags);
    } else {
        // What is queued goes before an unreachable report: the system raises a report ahead of datagrams that
        // came in before it, and a peer's last datagram (its goodbye) would be lost behind the report.
        n = ::recvmsg(entry->m_Fd, &msg, flags | MSG_DONTWAIT);
        if (n < 0 && IsUnreachable(errno)) {
            msg.msg_namelen = sizeof from;
            n = ::recvmsg(entry->m_Fd, &msg, flags | MSG_DONTWAIT); // the raised error is taken, the report stays
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || IsUnreachable(errno))) {
            const int error = errno;
            int report = 0;
            if (TakeErrorReport(entry->m_Fd, aFrom, aFromLen, &report)) {
                return Fail(report);
            }
            errno = error;
            const int fl = (flags & MSG_DONTWAIT) == 0 && !IsUnreachable(error) ? fcntl(entry->m_Fd, F_GETFL) : -1;
            if (fl >= 0 && (fl & O_NONBLOCK) == 0) {
                msg.msg_namelen = sizeof from;
                n = ::recvmsg(entry->m_Fd, &msg, flags); // a blocking socket waits, as before
            }
        }
    }
    if (n < 0) {
        int error = errno;
        if (!entry->m_Stream && IsUnreachable(error)) {
            int report = 0;
            if (TakeErrorReport(entry->m_Fd, aFrom, aFromLen, &report)) {
                return Fail(report);
            }
            return Fail(error == ECONNREFUSED ? WSAECONNRESET : KwNativeWsaFromErrno(error));
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            return Fail(WSAEWOULDBLOCK);
        }
        return Fail(KwNativeWsaFromErrno(error));
    }
    if (!entry->m_Stream) {
        if (msg.msg_namelen >= sizeof(sockaddr_in)) {
            FromNativeAddr(from, aFrom, aFromLen);
        }
        if ((msg.msg_flags & MSG_TRUNC) != 0) {
            if (aTruncatedBytes != nullptr) {
                *aTruncatedBytes = capacity;
            }
            return Fail(WSAEMSGSIZE);
        }
    }
    if (n > 0) {
        NoteMoved(entry);
    }
    return static_cast<int>(std::min<ssize_t>(n, 0x7FFFFFFF));
}

int KwNativeIoctl(uintptr_t aSocket, LONG aCommand, ULONG* aArg)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    if (aArg == nullptr) {
        return Fail(WSAEFAULT);
    }
    if (aCommand == kWsaFionBio) {
        bool nonBlocking = *aArg != 0;
        {
            std::lock_guard<std::mutex> lock(Table().m_Mutex);
            if (!nonBlocking && entry->m_Events != 0) {
                return Fail(WSAEINVAL); // a selected socket stays non-blocking
            }
        }
        int fl = fcntl(entry->m_Fd, F_GETFL);
        if (fl < 0 || fcntl(entry->m_Fd, F_SETFL, nonBlocking ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK)) != 0) {
            return FailErrno();
        }
        entry->m_NonBlocking = nonBlocking;
        return 0;
    }
    if (aCommand == kWsaFionRead) {
        int count = 0;
        if (ioctl(entry->m_Fd, FIONREAD, &count) != 0) {
            return FailErrno();
        }
        *aArg = static_cast<ULONG>(std::max(count, 0));
        return 0;
    }
    if (aCommand == kWsaSiocAtMark) {
        *aArg = 1; // urgent data is never used here: "no urgent data waits"
        return 0;
    }
    return Fail(WSAEINVAL);
}

namespace {

// Maps a WinSock (level, option) to the system's; false when the option is unknown.
bool MapOption(int aLevel, int aName, int* aNativeLevel, int* aNativeName)
{
    if (aLevel == kWsaSolSocket) {
        *aNativeLevel = SOL_SOCKET;
        switch (aName) {
        case 0x0001:
            *aNativeName = SO_DEBUG;
            return true;
        case 0x0002:
            *aNativeName = SO_ACCEPTCONN;
            return true;
        case 0x0004:
            *aNativeName = SO_REUSEADDR;
            return true;
        case 0x0008:
            *aNativeName = SO_KEEPALIVE;
            return true;
        case 0x0010:
            *aNativeName = SO_DONTROUTE;
            return true;
        case 0x0020:
            *aNativeName = SO_BROADCAST;
            return true;
        case 0x0100:
            *aNativeName = SO_OOBINLINE;
            return true;
        case 0x1001:
            *aNativeName = SO_SNDBUF;
            return true;
        case 0x1002:
            *aNativeName = SO_RCVBUF;
            return true;
        case 0x1003:
            *aNativeName = SO_SNDLOWAT;
            return true;
        case 0x1004:
            *aNativeName = SO_RCVLOWAT;
            return true;
        case kWsaSoError:
            *aNativeName = SO_ERROR;
            return true;
        case kWsaSoType:
            *aNativeName = SO_TYPE;
            return true;
        default:
            return false;
        }
    }
    if (aLevel == kWsaIpProtoIp) {
        *aNativeLevel = IPPROTO_IP;
        switch (aName) {
        case 1:
            *aNativeName = IP_OPTIONS;
            return true;
        case 3:
            *aNativeName = IP_TOS;
            return true;
        case 4:
            *aNativeName = IP_TTL;
            return true;
        case 9:
            *aNativeName = IP_MULTICAST_IF;
            return true;
        case 10:
            *aNativeName = IP_MULTICAST_TTL;
            return true;
        case 11:
            *aNativeName = IP_MULTICAST_LOOP;
            return true;
        default:
            return false;
        }
    }
    if (aLevel == kWsaIpProtoTcp) {
        *aNativeLevel = IPPROTO_TCP;
        if (aName == 0x0001) {
            *aNativeName = TCP_NODELAY;
            return true;
        }
        return false;
    }
    return false;
}

int ReadOptionInt(const char* aValue, int aLength, int* aOut)
{
    if (aValue == nullptr || aLength < 1) {
        return Fail(WSAEFAULT);
    }
    if (aLength < static_cast<int>(sizeof(int))) {
        *aOut = static_cast<unsigned char>(aValue[0]); // a one-byte BOOL
    } else {
        std::memcpy(aOut, aValue, sizeof(int));
    }
    return 0;
}

} // namespace

int KwNativeGetOption(uintptr_t aSocket, int aLevel, int aName, char* aValue, int* aLength)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    if (aValue == nullptr || aLength == nullptr) {
        return Fail(WSAEFAULT);
    }
    if (aLevel == kWsaSolSocket && aName == kWsaSoLinger) {
        if (*aLength < 4) {
            return Fail(WSAEFAULT);
        }
        linger l{};
        socklen_t len = sizeof l;
        if (getsockopt(entry->m_Fd, SOL_SOCKET, SO_LINGER, &l, &len) != 0) {
            return FailErrno();
        }
        uint16_t out[2] = {static_cast<uint16_t>(l.l_onoff != 0), static_cast<uint16_t>(l.l_linger)};
        std::memcpy(aValue, out, sizeof out);
        *aLength = sizeof out;
        return 0;
    }
    if (aLevel == kWsaSolSocket && (aName == kWsaSoRcvTimeo || aName == kWsaSoSndTimeo)) {
        if (*aLength < 4) {
            return Fail(WSAEFAULT);
        }
        timeval tv{};
        socklen_t len = sizeof tv;
        if (getsockopt(entry->m_Fd, SOL_SOCKET, aName == kWsaSoRcvTimeo ? SO_RCVTIMEO : SO_SNDTIMEO, &tv, &len) != 0) {
            return FailErrno();
        }
        DWORD ms = static_cast<DWORD>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
        std::memcpy(aValue, &ms, sizeof ms);
        *aLength = sizeof ms;
        return 0;
    }
    int level;
    int name;
    if (!MapOption(aLevel, aName, &level, &name)) {
        return Fail(WSAENOPROTOOPT);
    }
    if (*aLength < static_cast<int>(sizeof(int))) {
        return Fail(WSAEFAULT);
    }
    int value = 0;
    socklen_t len = sizeof value;
    if (getsockopt(entry->m_Fd, level, name, &value, &len) != 0) {
        return FailErrno();
    }
    if (level == SOL_SOCKET && name == SO_ERROR) {
        value = KwNativeWsaFromErrno(value);
    } else if (level == SOL_SOCKET && name == SO_TYPE) {
        value = value == SOCK_STREAM ? kWsaSockStream : value == SOCK_DGRAM ? kWsaSockDgram : kWsaSockRaw;
    }
    std::memcpy(aValue, &value, sizeof value);
    *aLength = sizeof value;
    return 0;
}

int KwNativeSetOption(uintptr_t aSocket, int aLevel, int aName, const char* aValue, int aLength)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    if (aLevel == kWsaSolSocket && aName == kWsaSoLinger) {
        if (aValue == nullptr || aLength < 4) {
            return Fail(WSAEFAULT);
        }
        uint16_t in[2];
        std::memcpy(in, aValue, sizeof in);
        linger l{in[0] != 0 ? 1 : 0, in[1]};
        return setsockopt(entry->m_Fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : FailErrno();
    }
    int value = 0;
    if (ReadOptionInt(aValue, aLength, &value) != 0) {
        return -1;
    }
    if (aLevel == kWsaSolSocket && aName == kWsaSoDontLinger) {
        linger l{value != 0 ? 0 : 1, 0};
        return setsockopt(entry->m_Fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : FailErrno();
    }
    if (aLevel == kWsaSolSocket && aName == kWsaSoExclusiveAddrUse) {
        return 0; // binding here is exclusive anyway
    }
    if (aLevel == kWsaSolSocket && (aName == kWsaSoRcvTimeo || aName == kWsaSoSndTimeo)) {
        DWORD ms = static_cast<DWORD>(value);
        timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        int name = aName == kWsaSoRcvTimeo ? SO_RCVTIMEO : SO_SNDTIMEO;
        return setsockopt(entry->m_Fd, SOL_SOCKET, name, &tv, sizeof tv) == 0 ? 0 : FailErrno();
    }
    int level;
    int name;
    if (!MapOption(aLevel, aName, &level, &name) ||
        (level == SOL_SOCKET && (name == SO_ERROR || name == SO_TYPE || name == SO_ACCEPTCONN))) {
        return Fail(WSAENOPROTOOPT);
    }
    if (setsockopt(entry->m_Fd, level, name, &value, sizeof value) != 0) {
        return FailErrno();
    }
    return 0;
}

int KwNativeSocketName(uintptr_t aSocket, void* aAddr, int* aAddrLen, bool aPeer)
{
    int fd = DescriptorFor(Find(aSocket));
    if (fd < 0) {
        return -1;
    }
    if (aAddr == nullptr || aAddrLen == nullptr || *aAddrLen < static_cast<int>(sizeof(sockaddr_in))) {
        return Fail(WSAEFAULT);
    }
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    int rc = aPeer ? getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &len)
                   : getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &len);
    if (rc != 0) {
        return FailErrno();
    }
    if (storage.ss_family != AF_INET) {
        return Fail(WSAEAFNOSUPPORT);
    }
    sockaddr_in addr;
    std::memcpy(&addr, &storage, sizeof addr);
    FromNativeAddr(addr, aAddr, aAddrLen);
    return 0;
}

int KwNativeShutdown(uintptr_t aSocket, int aHow)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    int how;
    if (aHow == kWsaSdReceive) {
        how = SHUT_RD;
    } else if (aHow == kWsaSdSend) {
        how = SHUT_WR;
    } else if (aHow == kWsaSdBoth) {
        how = SHUT_RDWR;
    } else {
        return Fail(WSAEINVAL);
    }
    if (::shutdown(entry->m_Fd, how) != 0) {
        return FailErrno();
    }
    if (how != SHUT_RD) {
        entry->m_ShutSend = true;
    }
    return 0;
}

int KwNativeAsyncSelect(uintptr_t aSocket, HWND aWindow, UINT aMessage, LONG aEvents)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    DWORD owner = 0;
    if (aEvents != 0) {
        owner = GetWindowThreadProcessId(aWindow, nullptr);
        if (owner == 0) {
            return Fail(WSAEINVAL);
        }
    }
    int fl = fcntl(entry->m_Fd, F_GETFL);
    if (fl < 0 || fcntl(entry->m_Fd, F_SETFL, fl | O_NONBLOCK) != 0) {
        return FailErrno();
    }
    DWORD oldOwner = 0;
    {
        CKwSocketTable& table = Table();
        std::lock_guard<std::mutex> lock(table.m_Mutex);
        entry->m_NonBlocking = true;
        oldOwner = entry->m_OwnerThread;
        UnlistLocked(*entry);
        entry->m_Events = aEvents & kFdAll;
        entry->m_Hwnd = entry->m_Events != 0 ? aWindow : nullptr;
        entry->m_Message = entry->m_Events != 0 ? aMessage : 0;
        entry->m_OwnerThread = entry->m_Events != 0 ? owner : 0;
        // A new selection re-enables every event: conditions that hold now are posted at the owner's next look.
        entry->m_Armed = entry->m_Events;
        entry->m_CloseReported = false;
        entry->m_ErrorMuted = false;
        if (entry->m_Events != 0) {
            ListLocked(entry);
        }
    }
    DWORD self = GetCurrentThreadId();
    if (owner != 0 && owner != self) {
        KwPlatformWakeThread(owner);
    }
    if (oldOwner != 0 && oldOwner != owner && oldOwner != self) {
        KwPlatformWakeThread(oldOwner);
    }
    return 0;
}

int KwNativeHostName(char* aName, int aLength)
{
    if (aName == nullptr || aLength <= 0) {
        return Fail(WSAEFAULT);
    }
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return FailErrno();
    }
    size_t len = std::strlen(name);
    if (len + 1 > static_cast<size_t>(aLength)) {
        return Fail(WSAEFAULT);
    }
    std::memcpy(aName, name, len + 1);
    return 0;
}

int KwNativeResolve(const char* aName, std::vector<ULONG>& aAddrs, std::string& aCanonicalName)
{
    aAddrs.clear();
    aCanonicalName.clear();
    if (aName == nullptr || aName[0] == '\0') {
        return WSAHOST_NOT_FOUND;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    int rc = getaddrinfo(aName, nullptr, &hints, &result);
    if (rc != 0) {
        switch (rc) {
        case EAI_NONAME:
            return WSAHOST_NOT_FOUND;
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_FAIL:
            return WSANO_RECOVERY;
#ifdef EAI_NODATA
        case EAI_NODATA:
            return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
            return WSANO_DATA;
#endif
        case EAI_MEMORY:
            return WSAENOBUFS;
        default:
            return WSANO_RECOVERY;
        }
    }
    for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) {
            continue;
        }
        if (aCanonicalName.empty() && ai->ai_canonname != nullptr) {
            aCanonicalName = ai->ai_canonname;
        }
        ULONG addr = reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        if (std::find(aAddrs.begin(), aAddrs.end(), addr) == aAddrs.end()) {
            aAddrs.push_back(addr);
        }
    }
    freeaddrinfo(result);
    if (aCanonicalName.empty()) {
        aCanonicalName = aName;
    }
    return aAddrs.empty() ? WSANO_DATA : 0;
}

void KwPlatformUseSocketEpoll(bool aOn)
{
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    Table().m_UseEpoll = aOn;
}

uint64_t KwPlatformWsaSocketsExamined()
{
    return Table().m_Examined.load(std::memory_order_relaxed);
}

size_t KwNativeOpenSocketCount()
{
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    return Table().m_Sockets.size();
}

int KwNativeDescriptor(uintptr_t aSocket)
{
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    return DescriptorFor(FindLocked(aSocket));
}
