// The two-namespace path of the reliable-UDP benchmark and the kernel's TCP on it.
#include "network_rudp_netns.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <random>
#include <vector>

namespace kwrudpbench {

namespace {

constexpr unsigned short kTcpPort = 47911;

// Reads errno, so it must run before another call can overwrite the failed call's value.
std::string Failed(const char* aWhat)
{
    return std::string(aWhat) + ": " + strerror(errno);
}

// Fills a local sockaddr_in and copies its bytes, so the generic sockaddr inside an ifreq is never
// accessed through a pointer of another type. The port stays 0, as interface addresses have none.
void SetAddress(sockaddr* aAddr, const char* aIp)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    inet_pton(AF_INET, aIp, &in.sin_addr);
    memcpy(aAddr, &in, sizeof(in));
}

// On a thread of its own (the namespace is the thread's): a new namespace with a TUN device up at aLocal whose
// peer is aPeer. The namespace lives on through its descriptor once the thread is gone.
std::string MakeNamespace(const char* aLocal, const char* aPeer, int* aNs, int* aTun)
{
    std::string strError;
    // unshare moves only the calling thread, so the caller keeps its own namespace. The join makes
    // the call synchronous, which is what lets the lambda capture locals by reference.
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            strError = Failed("unshare(CLONE_NEWNET)");
            return;
        }
        *aNs = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        *aTun = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (*aNs < 0 || *aTun < 0) {
            strError = Failed("open namespace or /dev/net/tun");
            return;
        }
        ifreq ifr{};
        // IFF_NO_PI leaves out the header in front of each packet, so what is read from one device
        // is a bare IP packet.
        ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
        strncpy(ifr.ifr_name, "kwpath0", IFNAMSIZ - 1);
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        bool bOk = ioctl(*aTun, TUNSETIFF, &ifr) == 0 && s >= 0;
        // The address, peer address and flags of an ifreq share one union, so each request is
        // filled just before its ioctl. SIOCGIFFLAGS then reloads the flags, which the addresses
        // have overwritten, before the up bits are added.
        SetAddress(&ifr.ifr_addr, aLocal);
        bOk = bOk && ioctl(s, SIOCSIFADDR, &ifr) == 0;
        SetAddress(&ifr.ifr_dstaddr, aPeer);
        bOk = bOk && ioctl(s, SIOCSIFDSTADDR, &ifr) == 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        bOk = bOk && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
        if (!bOk)
            strError = Failed("set up the TUN device");
        if (s >= 0)
            close(s);
    }).join();
    return strError;
}

} // namespace

CNetnsPath::CNetnsPath()
{
    // Index 0 is the client's side and 1 the server's, with the two addresses mirrored. Each later
    // step runs only while the error text is empty, so the first failure is the one kept and the
    // relay thread starts only with all five descriptors open.
    m_strError = MakeNamespace("10.53.0.1", ServerAddress(), &m_anNs[0], &m_anTun[0]);
    if (m_strError.empty())
        m_strError = MakeNamespace(ServerAddress(), "10.53.0.1", &m_anNs[1], &m_anTun[1]);
    if (m_strError.empty() && (m_nStop = eventfd(0, EFD_CLOEXEC)) < 0)
        m_strError = Failed("eventfd");
    if (m_strError.empty())
        m_Relay = std::thread([this] { Relay(); });
}

CNetnsPath::~CNetnsPath()
{
    if (m_Relay.joinable()) {
        const uint64_t one = 1;
        // The eventfd wakes ppoll even when no packet is held. Without this write the join could
        // wait forever, hence the abort.
        if (write(m_nStop, &one, sizeof(one)) != (ssize_t)sizeof(one))
            abort();
        // The thread has to be gone before the descriptors it polls are closed.
        m_Relay.join();
    }
    for (int fd : {m_anNs[0], m_anNs[1], m_anTun[0], m_anTun[1], m_nStop})
        if (fd >= 0)
            close(fd);
}

// Opens the thread's present namespace first as the way back. Failing to enter gives -1 without
// running aWork, the same value aWork itself may return.
int CNetnsPath::In(int aNs, const std::function<int()>& aWork)
{
    const int nOwn = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (nOwn < 0 || setns(aNs, CLONE_NEWNET) != 0) {
        if (nOwn >= 0)
            close(nOwn);
        return -1;
    }
    const int rv = aWork();
    const bool bBack = setns(nOwn, CLONE_NEWNET) == 0;
    close(nOwn);
    if (!bBack)
        abort(); // a thread left in the wrong namespace would make every later socket there
    return rv;
}

void CNetnsPath::Relay()
{
    struct CHeld
    {
        long long m_llDueNs;
        std::vector<char> m_vBytes;
    };
    // The delay is the same for every packet, so the front of a queue is the next one due.
    std::deque<CHeld> held[2]; // [i]: read from device i, to be written to the other
    std::mt19937 rng(11);
    std::vector<char> buf(65536);
    for (;;) {
        // Time until the earliest held packet is due, or -1 when both queues are empty and ppoll
        // may sleep without limit. Fronts due in 7 ms and 3 ms give 3 ms; an overdue one gives 0.
        long long llWait = -1;
        const long long llNow = NowNs();
        for (const auto& q : held)
            if (!q.empty()) {
                const long long d = q.front().m_llDueNs - llNow;
                llWait = llWait < 0 || d < llWait ? (d > 0 ? d : 0) : llWait;
            }
        pollfd fds[3] = {{m_anTun[0], POLLIN, 0}, {m_anTun[1], POLLIN, 0}, {m_nStop, POLLIN, 0}};
        timespec ts{(time_t)(llWait / 1000000000), (long)(llWait % 1000000000)};
        if (ppoll(fds, 3, llWait < 0 ? nullptr : &ts, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[2].revents)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            // The cap keeps a busy device from holding up the other one and the packets already
            // due. The devices are non-blocking, so an empty one ends the loop early.
            for (int n = 0; n < 256; ++n) {
                const ssize_t len = read(m_anTun[i], buf.data(), buf.size());
                if (len <= 0)
                    break;
                // At 5 percent, remainders 0 to 4 of 0 to 99 are lost. Both directions draw from
                // one generator, so the order of arrival decides which packets go.
                if (rng() % 100 < (unsigned)kLossPercent)
                    continue;
                held[i].push_back({NowNs() + kDelayMs * 1000000LL, std::vector<char>(buf.data(), buf.data() + len)});
            }
        }
        const long long llAfter = NowNs();
        for (int i = 0; i < 2; ++i) {
            while (!held[i].empty() && held[i].front().m_llDueNs <= llAfter) {
                const std::vector<char>& v = held[i].front().m_vBytes;
                // On EAGAIN the packet is still popped, which makes it one more loss instead of
                // stalling the queue.
                if (write(m_anTun[1 - i], v.data(), v.size()) < 0 && errno != EAGAIN)
                    return;
                held[i].pop_front();
            }
        }
    }
}

// Sends from the calling thread while a second thread receives.
double CNetnsPath::LinuxTcp(CReceived* aReceived, size_t aBulkBytes)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kTcpPort);
    inet_pton(AF_INET, ServerAddress(), &addr.sin_addr);
    int nListen = -1, nClient = -1;
    InServer([&] {
        nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(nListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        return nListen >= 0 && bind(nListen, (sockaddr*)&addr, sizeof(addr)) == 0 && listen(nListen, 1) == 0 ? 0 : -1;
    });
    InClient([&] {
        nClient = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return connect(nClient, (sockaddr*)&addr, sizeof(addr));
    });
    // Needs no namespace switch: a socket stays in the namespace it was made in, and the accepted
    // one belongs to the listener's.
    const int nServer = nListen >= 0 ? accept4(nListen, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    double dSeconds = -1;
    if (nServer >= 0 && nClient >= 0) {
        const int one = 1;
        // Otherwise Nagle's algorithm could hold a small message until earlier data is
        // acknowledged, adding to its latency.
        if (!aBulkBytes)
            setsockopt(nClient, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::thread reader([&] {
            std::vector<char> in(65536);
            // Counted in bytes because TCP may merge or split messages.
            const size_t nWant = aBulkBytes ? aBulkBytes : kMessage * kLatencyMessages;
            for (size_t nGot = 0; nGot < nWant;) {
                const ssize_t len = recv(nServer, in.data(), in.size(), 0);
                if (len <= 0)
                    break;
                aReceived->Add(in.data(), (size_t)len);
                nGot += (size_t)len;
            }
            // Also reached when the stream ends early, so a waiter is released.
            aReceived->m_Done.Set();
        });
        std::vector<char> out(aBulkBytes ? kBulkChunk : kMessage, 'b');
        const auto start = CClock::now();
        bool bOk = true;
        for (size_t nSent = 0, nMessages = 0; bOk && (aBulkBytes ? nSent < aBulkBytes : nMessages < kLatencyMessages);
             ++nMessages) {
            if (!aBulkBytes) {
                // Stamped before send, so time spent in the socket's send buffer counts as
                // latency.
                const long long llNow = NowNs();
                memcpy(out.data(), &llNow, 8);
            }
            for (size_t nOff = 0; bOk && nOff < out.size();) {
                const ssize_t len = send(nClient, out.data() + nOff, out.size() - nOff, MSG_NOSIGNAL);
                bOk = len > 0;
                nOff += len > 0 ? (size_t)len : 0;
            }
            nSent += out.size();
            if (!aBulkBytes)
                std::this_thread::sleep_for(std::chrono::milliseconds(kLatencyGapMs));
        }
        if (!bOk)
            shutdown(nServer, SHUT_RDWR); // the reader would wait for bytes that never come
        // Joining before the clock is read makes the bulk time run until the last byte is
        // received, not merely until it is handed to the kernel.
        reader.join();
        if (bOk)
            dSeconds = aBulkBytes ? std::chrono::duration<double>(CClock::now() - start).count() : 0;
    }
    for (int fd : {nListen, nClient, nServer})
        if (fd >= 0)
            close(fd);
    return dSeconds;
}

} // namespace kwrudpbench
