#include "internal/KwPlatformWinsockNativeTable.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "KwPlatformDebug.h"
#include "KwPlatformErrors.h"
#include "KwPlatformThreads.h"
#include "internal/KwPlatformMsgQueueInternal.h"

namespace KwWinsockNative {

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

} // namespace KwWinsockNative
