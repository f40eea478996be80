/*
 * Carries the socket calls down to Linux descriptors, translating families, options, flags,
 * records and errors both ways between WinSock values and the system's. A socket id leads through
 * a shared table to an entry that holds the descriptor, the blocking mode, the connection state
 * and the window selection. The table's mutex guards the look-ups and the selection fields, while
 * the system calls that move data run outside it. Calls that can change which notifications are
 * due update the entry first and then wake the window's owner thread if that is another thread.
 * Receives and accepts re-enable their event before they touch the descriptor, sends after they
 * would have blocked. Failures come back as -1, or 0 where an id is expected, except in the
 * resolver, which returns the error code itself.
 */
#include "internal/KwPlatformWinsockNative.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformThreads.h"
#include "internal/KwPlatformMsgQueueInternal.h"
#include "internal/KwPlatformWinsockNativeTable.h"

using namespace KwWinsockNative;

// --- calls ---------------------------------------------------------------------------------------------------------

int KwNativeWsaFromErrno(int aErrno)
{
    // EAGAIN has no case of its own because on Linux it is the same number as EWOULDBLOCK, and a
    // second label would not compile.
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
    // A connect under way counts as "would block", which is what WinSock callers test for after a
    // non-blocking connect.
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
    // KwNativeSend sorts out EPIPE itself before it comes here, since there the right code depends
    // on the socket's state.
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
    // An unlisted error still becomes a failure code, so 0 comes out for errno 0 alone and no
    // failure can look like success.
    default:
        return WSAEINVAL;
    }
}

// Checks family and type before anything is opened, so a refused combination leaves nothing to
// clean up. Raw sockets are accepted for AF_INET, while AF_UNIX takes streams and datagrams. The
// result is the table's id, never the descriptor, and 0 means failure with the thread's last error
// set.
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
    // Protocol numbers such as TCP's 6 mean nothing to a local socket and the system would refuse
    // them, so the default protocol is used.
    if (family == AF_UNIX) {
        aProtocol = 0;
    }
    // Close-on-exec is set in the same call, so a child process started by another thread at this
    // moment cannot inherit the descriptor.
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

// Takes the id out of the table first, so that from then on other calls fail to find it and a
// second close gives WSAENOTSOCK. The shared pointer keeps the entry alive until this call is
// done, also for a thread that looked it up earlier.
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
        // Window, message and owner are copied out under the lock because they are needed after it
        // is released, when the entry no longer carries a selection.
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
        // Notifications already posted for this id are removed here, after the selection is gone
        // from the entry. In the reverse order a new one could be posted between the two steps and
        // reach the window for a closed socket.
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

// Streams only. The entry turns to Listening after the system has accepted the call, so a failed
// listen leaves the recorded state as it was.
int KwNativeListen(uintptr_t aSocket, int aBacklog)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    if (!entry->m_Stream) {
        return Fail(10045);
    }
    // The header's SOMAXCONN is 0x7fffffff and is cut to the system's own limit here, while zero
    // or a negative backlog becomes 1.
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
    // An owner of 0 means that no window is selected. The owner's own thread needs no wake-up, as
    // it is the one running this code.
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
    // The address is optional, but if it is wanted the room is checked before accepting. Failing
    // afterwards would lose a connection already taken from the queue.
    if (aAddr != nullptr && (aAddrLen == nullptr || *aAddrLen < static_cast<int>(sizeof(sockaddr_in)))) {
        SetLastError(WSAEFAULT);
        return 0;
    }
    // Re-enabling comes before the accept and happens even if that fails. A connection arriving
    // just after the attempt then still finds FD_ACCEPT enabled; done afterwards, it could slip
    // through unannounced.
    Rearm(entry, kFdAccept);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // accept4 does not pass on the listener's O_NONBLOCK by itself on Linux, so the mode is given
    // explicitly and stored below in the new entry to match.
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

// For a datagram socket this just sets the default peer, so it returns at once and leaves the
// connection state alone. For a stream it starts a new connection round: the flags of the previous
// one are reset under the lock before the owner thread looks at the entry again.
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
    // Any error but EINPROGRESS leaves the entry untouched. A repeated connect during a pending
    // one gives WSAEALREADY this way, without disturbing the attempt already running.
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
        // Enables connect and write only as far as the window selected them; with no selection
        // m_Events is 0 and nothing is added.
        entry->m_Armed |= entry->m_Events & (kFdConnect | kFdWrite);
        MarkLocked(*entry);
        wake = entry->m_OwnerThread;
    }
    if (wake != 0 && wake != GetCurrentThreadId()) {
        KwPlatformWakeThread(wake);
    }
    return pending ? Fail(WSAEWOULDBLOCK) : 0;
}

// Gathers the buffers into one system call and returns the bytes taken, which for a stream may be
// fewer than offered. MSG_NOSIGNAL is added to each send so that a broken connection comes back as
// an error and does not raise SIGPIPE.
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
    // A destination given for a stream is ignored, since its peer was fixed by the connection.
    if (aTo != nullptr && !entry->m_Stream) {
        if (!ToNativeAddr(aTo, aToLen, &to)) {
            return -1;
        }
        msg.msg_name = &to;
        msg.msg_namelen = sizeof to;
    }
    // The system takes at most IOV_MAX pieces per call. With more, a stream sends the first
    // IOV_MAX and the caller sees a short count.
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
        // The failed send has cleared the pending error, so the second attempt normally goes out.
        // The limit of one retry keeps a stream of fresh reports from holding the caller in this
        // loop.
        if (!entry->m_Stream && error == ECONNREFUSED && attempt == 0) {
            // The system hands an earlier datagram's unreachable report to the next send too; WinSock keeps it
            // for the receive only, and the report stays queued for recvfrom.
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // FD_WRITE is re-enabled only once the system has refused data, which gives one
            // notification per full buffer and not one per send.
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
                // The state is written under the table's mutex by connect and listen, possibly
                // from another thread, so it is read under it too.
                std::lock_guard<std::mutex> lock(Table().m_Mutex);
                connected = entry->m_State == EKwState::Connected;
            }
            return Fail(entry->m_Stream && !connected ? 10057 : WSAECONNRESET);
        }
        return Fail(KwNativeWsaFromErrno(error));
    }
}

// Streams and peeks take a single recvmsg. Other datagram receives go through an ordered sequence:
// queued datagrams, then a waiting unreachable report, then a real wait if the socket is blocking.
// A result of 0 is the peer's orderly close on a stream, but may be an empty datagram otherwise.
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
    // As in KwNativeAccept, the event is enabled before the read, so data arriving right after it
    // is still announced.
    Rearm(entry, kFdRead);
    size_t count = std::min<size_t>(aCount, IOV_MAX);
    std::vector<iovec> iov(count);
    // Total room in the buffers really passed on. It is compared later with the bytes received to
    // tell whether a stream was emptied.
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
            // recvmsg may overwrite the name length, so it is restored before the message record
            // is used again.
            msg.msg_namelen = sizeof from;
            n = ::recvmsg(entry->m_Fd, &msg, flags | MSG_DONTWAIT); // the raised error is taken, the report stays
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || IsUnreachable(errno))) {
            const int error = errno;
            int report = 0;
            // Reached when no datagram could be read. A report that is found ends the call with
            // its own error code, and the peer's address goes to aFrom.
            if (TakeErrorReport(entry->m_Fd, aFrom, aFromLen, &report)) {
                return Fail(report);
            }
            // The look into the error queue can change errno, while the code below still decides
            // by the result of the receive.
            errno = error;
            // The real descriptor is asked whether it may block. Example: a blocking socket with
            // nothing queued gets EAGAIN above, finds no report, has no O_NONBLOCK in fl and so
            // waits in the third recvmsg. A non-blocking one has the flag, skips that and ends
            // with WSAEWOULDBLOCK.
            const int fl = (flags & MSG_DONTWAIT) == 0 && !IsUnreachable(error) ? fcntl(entry->m_Fd, F_GETFL) : -1;
            if (fl >= 0 && (fl & O_NONBLOCK) == 0) {
                msg.msg_namelen = sizeof from;
                n = ::recvmsg(entry->m_Fd, &msg, flags); // a blocking socket waits, as before
            }
        }
    }
    // A stream read that came back short, or would block, emptied the socket: the next bytes bring a new edge.
    const bool plainRead = entry->m_Stream && (flags & (MSG_PEEK | MSG_OOB)) == 0;
    if (n < 0) {
        int error = errno;
        if (plainRead && (error == EAGAIN || error == EWOULDBLOCK)) {
            NoteReceived(entry, false, true);
        }
        // A report can also arrive while the blocking receive above is waiting, so the queue is
        // asked once more before the plain error is used.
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
    // The sender's address is filled in before the truncation test, so the caller learns it for a
    // cut datagram too. With a 100-byte buffer and a 150-byte datagram the first 100 bytes are
    // delivered, aTruncatedBytes becomes 100 and the call fails with WSAEMSGSIZE.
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
    if (plainRead) {
        // With room for 4096 bytes, a read of 1000 proves the socket was emptied. A read of
        // exactly 4096 does not, as more may be waiting.
        NoteReceived(entry, n > 0, static_cast<size_t>(n) < capacity);
    } else if (n > 0) {
        NoteMoved(entry);
    }
    // The byte count is capped at the largest int, so a huge transfer cannot turn into a negative
    // result that looks like failure.
    return static_cast<int>(std::min<ssize_t>(n, 0x7FFFFFFF));
}

// The argument is both input and output: FIONBIO reads it, the two queries write it. Unknown
// commands fail with WSAEINVAL and leave it unchanged.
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
        // The other descriptor flags are read first and kept, because F_SETFL replaces the whole
        // set.
        int fl = fcntl(entry->m_Fd, F_GETFL);
        if (fl < 0 || fcntl(entry->m_Fd, F_SETFL, nonBlocking ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK)) != 0) {
            return FailErrno();
        }
        // Recorded after the system has agreed. Connect and accept go by this copy, so it has to
        // match the descriptor.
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
    // Linger and the two time-outs are missing from this list because their values need
    // converting, not just their names. Both option calls deal with them before they come here.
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
    // These numbers must not be passed through as they are: 4 is IP_TTL in WinSock but IP_OPTIONS
    // on Linux.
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

// Accepts values shorter than an int, as some callers pass a single byte for a flag. Such a value
// counts by its first byte, unsigned, so 0xFF gives 255. Longer ones are copied bytewise because
// the caller's buffer need not be aligned.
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

// Options whose records differ from the system's are converted one by one; the rest are read as an
// int. In each case the caller's buffer must have at least 4 bytes, and aLength is set to the size
// written, on success only.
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
        // WinSock's record is two 16-bit fields, 4 bytes in all, while the system's holds two
        // ints, so it cannot be copied over directly.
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
        // The system keeps seconds and microseconds: 2 s and 500000 us become 2500 ms. Zero,
        // meaning no time-out, stays zero in both forms.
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
    // These two answers are themselves system numbers and are mapped back, so the caller can
    // compare them with the WSAE* and SOCK_* values it knows.
    if (level == SOL_SOCKET && name == SO_ERROR) {
        value = KwNativeWsaFromErrno(value);
    } else if (level == SOL_SOCKET && name == SO_TYPE) {
        value = value == SOCK_STREAM ? kWsaSockStream : value == SOCK_DGRAM ? kWsaSockDgram : kWsaSockRaw;
    }
    std::memcpy(aValue, &value, sizeof value);
    *aLength = sizeof value;
    return 0;
}

// Linger comes first because its value is a record; everything after it goes through
// ReadOptionInt. So a missing value fails with WSAEFAULT even for an option that is then ignored
// or unknown.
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
    // The meaning is inverted: a non-zero value switches lingering off.
    if (aLevel == kWsaSolSocket && aName == kWsaSoDontLinger) {
        linger l{value != 0 ? 0 : 1, 0};
        return setsockopt(entry->m_Fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : FailErrno();
    }
    if (aLevel == kWsaSolSocket && aName == kWsaSoExclusiveAddrUse) {
        return 0; // binding here is exclusive anyway
    }
    if (aLevel == kWsaSolSocket && (aName == kWsaSoRcvTimeo || aName == kWsaSoSndTimeo)) {
        DWORD ms = static_cast<DWORD>(value);
        // 1500 ms is split into 1 s and 500000 us, which keeps the microseconds below one million
        // as the system demands. Going through DWORD makes -1 a very long time-out, not a negative
        // one.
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
    // Large enough for an address of any family. A local socket's name therefore fits and is then
    // refused by its family, and is not misread as an IPv4 address.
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

// Translates the direction and remembers a closed sending side. KwNativeSend needs that memory to
// answer WSAESHUTDOWN, since the system's EPIPE alone does not tell a local shutdown from a lost
// peer.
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

// Replaces the whole selection; event masks from separate calls do not add up. With aEvents 0 the
// window is not looked at and the selection is cleared, yet the descriptor still becomes
// non-blocking.
int KwNativeAsyncSelect(uintptr_t aSocket, HWND aWindow, UINT aMessage, LONG aEvents)
{
    std::shared_ptr<CKwSocketEntry> entry = Find(aSocket);
    if (!entry) {
        return -1;
    }
    DWORD owner = 0;
    if (aEvents != 0) {
        // The window is checked before anything changes, so a call with a bad window leaves the
        // earlier selection working.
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
        // The old listing is removed before the fields are overwritten, the same order as in
        // KwNativeCloseSocket.
        UnlistLocked(*entry);
        // Unknown bits are dropped. If none are left the result equals a cancel, which is why the
        // lines below test m_Events and not aEvents.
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
    // When the selection moves to another thread or ends, the former owner is woken as well, since
    // it may be waiting with the old selection in view.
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
    // One byte more than the system may fill, and zeroed, so the text is terminated even if the
    // system cuts a long name without ending it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return FailErrno();
    }
    size_t len = std::strlen(name);
    // The terminator needs room too: a name of 6 characters takes 7 bytes. A name that does not
    // fit is refused whole, not cut.
    if (len + 1 > static_cast<size_t>(aLength)) {
        return Fail(WSAEFAULT);
    }
    std::memcpy(aName, name, len + 1);
    return 0;
}

// Looks a name up through the system and may block for as long as the resolver does. The outcome
// is the return value, 0 or a WSA* code; the thread's last error is not set here. Both outputs are
// emptied first, so no earlier result survives a failure.
int KwNativeResolve(const char* aName, std::vector<ULONG>& aAddrs, std::string& aCanonicalName)
{
    aAddrs.clear();
    aCanonicalName.clear();
    if (aName == nullptr || aName[0] == '\0') {
        return WSAHOST_NOT_FOUND;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver would list each address once per type.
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
        // Everything else, such as a system error inside the resolver, counts as not recoverable.
        default:
            return WSANO_RECOVERY;
        }
    }
    for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) {
            continue;
        }
        // The resolver puts the canonical name in the first record only, so the first one found is
        // kept.
        if (aCanonicalName.empty() && ai->ai_canonname != nullptr) {
            aCanonicalName = ai->ai_canonname;
        }
        ULONG addr = reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        // Addresses keep the resolver's order, which callers may take as preference; a repeated
        // one is dropped.
        if (std::find(aAddrs.begin(), aAddrs.end(), addr) == aAddrs.end()) {
            aAddrs.push_back(addr);
        }
    }
    freeaddrinfo(result);
    if (aCanonicalName.empty()) {
        aCanonicalName = aName;
    }
    // A look-up that succeeded but left no usable IPv4 address is still a failure, so 0 guarantees
    // at least one entry in aAddrs.
    return aAddrs.empty() ? WSANO_DATA : 0;
}

void KwPlatformUseSocketEpoll(bool aOn)
{
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    Table().m_UseEpoll = aOn;
}

uint64_t KwPlatformWsaSocketsExamined()
{
    // The counter is atomic and read without the mutex. Relaxed order gives a valid number but
    // says nothing about the state of other fields.
    return Table().m_Examined.load(std::memory_order_relaxed);
}

uint64_t KwPlatformWsaEpollChanges()
{
    return Table().m_Registrations.load(std::memory_order_relaxed);
}

// Counts table entries. A socket leaves the table before its descriptor is closed, so during a
// close the number can already be lower.
size_t KwNativeOpenSocketCount()
{
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    return Table().m_Sockets.size();
}

int KwNativeDescriptor(uintptr_t aSocket)
{
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    // The look-up is done under the lock, but the number returned is not protected afterwards:
    // once the socket is closed, the system may give the same descriptor to something else.
    return DescriptorFor(FindLocked(aSocket));
}
