#include "internal/KwPlatformWinsockNativeTable.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformThreads.h"
#include "internal/KwPlatformMsgQueueInternal.h"

namespace KwWinsockNative {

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

void NoteReceived(const std::shared_ptr<CKwSocketEntry>& aEntry, bool aMoved, bool aDrained)
{
    if (!aEntry->m_Stream) {
        return;
    }
    std::lock_guard<std::mutex> lock(Table().m_Mutex);
    if (aMoved && aEntry->m_State == EKwState::Connecting && (aEntry->m_Events & kFdConnect) == 0) {
        aEntry->m_State = EKwState::Connected;
        MarkLocked(*aEntry);
    }
    // Only on the owner's thread, where edges are taken in: an edge taken in between the system call and this lock
    // on another thread would be lost. Elsewhere the mark stays, and at worst one FD_READ finds nothing to read.
    if (aDrained && aEntry->m_OwnerThread == GetCurrentThreadId()) {
        aEntry->m_ReadReady = false;
    }
}

// The epoll form of WatchLocked. A connected stream that may still get bytes is watched edge-triggered for them
// (*aEdge): its registration stays as it is across FD_READ and the receive that re-enables it, and the read mark
// the edges leave says whether a re-enabled FD_READ is owed at once.
static short WatchEdgeLocked(CKwSocketEntry& aEntry, std::vector<CKwPost>& aPosts, bool* aEdge)
{
    *aEdge = aEntry.m_Stream && aEntry.m_State == EKwState::Connected && !aEntry.m_PeerClosed && !aEntry.m_Dead &&
             (aEntry.m_Events & kFdRead) != 0;
    if (!*aEdge) {
        return WatchLocked(aEntry, aPosts);
    }
    if ((aEntry.m_Armed & kFdRead) != 0 && aEntry.m_ReadReady) {
        Post(aPosts, aEntry, kFdRead, 0);
        aEntry.m_Armed &= ~kFdRead;
    }
    short events = POLLIN;
    if ((aEntry.m_Armed & aEntry.m_Events & kFdWrite) != 0) {
        events |= POLLOUT;
    }
    if ((aEntry.m_Events & kFdClose) != 0 && !aEntry.m_CloseReported) {
        events |= POLLRDHUP;
    }
    return events;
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
            bool edge = false;
            short events = WatchEdgeLocked(entry, aPosts, &edge);
            WatchEpollLocked(aOwner, entry, events, edge);
        }
        if (aOwner.m_WatchedCount != 0) {
            aFds.push_back(pollfd{aOwner.m_Epoll, POLLIN, 0});
            aCookies.push_back(kEpollCookie);
        }
    }

    // Level-triggered with the same events the plain form would poll for, so both see the same readiness; a connected
    // stream's bytes edge-triggered (aEdge). A change re-polls the socket, so no readiness is missed across it.
    static void WatchEpollLocked(CKwOwnerSockets& aOwner, CKwSocketEntry& aEntry, short aEvents, bool aEdge)
    {
        aEdge = aEdge && aEvents != 0;
        if (aEvents == aEntry.m_Watched && aEdge == aEntry.m_WatchedEdge) {
            return;
        }
        epoll_event ev{};
        ev.events = static_cast<uint32_t>(static_cast<unsigned short>(aEvents)) | (aEdge ? EPOLLET : 0u);
        ev.data.u64 = aEntry.m_Id;
        int op = aEvents == 0 ? EPOLL_CTL_DEL : aEntry.m_Watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        Table().m_Registrations.fetch_add(1, std::memory_order_relaxed);
        if (!aEdge) {
            aEntry.m_ReadReady = false;
        }
        if (epoll_ctl(aOwner.m_Epoll, op, aEntry.m_Fd, &ev) != 0 && op != EPOLL_CTL_DEL) {
            LogErrno("winsock: epoll_ctl failed for a selected socket", errno);
            aEvents = 0;
            aEdge = false;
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
        aEntry.m_WatchedEdge = aEdge;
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
            if (entry.m_WatchedEdge && (ready[i].events & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0) {
                entry.m_ReadReady = true;
            }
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
    aEntry->m_WatchedEdge = false;
    aEntry->m_ReadReady = false;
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
    aEntry.m_WatchedEdge = false;
    aEntry.m_ReadReady = false;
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

} // namespace KwWinsockNative
