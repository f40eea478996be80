// kwfaultrelay: a relay on 127.0.0.1 that forwards connections to a target and, on command, breaks them the way
// a network does: cuts every connection, refuses new ones for a while, delays, or splits writes at chosen
// offsets. Random choices come from a seeded generator, so a failing case replays with the same seed.
//
//   kwfaultrelay --listen ADDR --target ADDR [--seed N] [--tap DIR]
// ADDR is IP:PORT (port 0 on --listen: a free port). Prints "LISTEN <port>" and "SEED <n>", then reads commands
// from standard input, one a line, and answers each with "OK <command>" or "ERR <text>":
//   cut                   resets every relayed connection at once (both sides; unsent bytes are lost)
//   cut-at up|down BYTES [refuse]  the same, once that direction has relayed BYTES in all since the command
//                         (and from then on refuses, as "refuse" does); prints "CUT" when it happens
//   refuse [SECONDS]      stops listening: new connections are refused, for SECONDS or until "accept"
//   accept                listens again on the same port
//   delay MS              holds every piece MS before it is forwarded (0: none)
//   stall PERCENT [MS]    each 1448-byte segment of a piece is taken as lost with that chance: the piece, and
//                         the stream behind it, waits MS more (default 200, the shortest retransmission timeout)
//   split OFFSET...       writes of each direction of each new connection end at these stream offsets
//   split-random MAX [GAP_MS]  every write is cut into random pieces of 1 to MAX bytes (0: off), GAP_MS apart
//                         (default 2), so that the far side reads them one by one
//   target ADDR           new connections go there
//   source IP             new connections to the target leave from this local address
//   stats                 "STATS accepted=N open=N up=N down=N stalls=N"
//   quit
// With --tap DIR the bytes of connection n are written to DIR/conn<n>.up (client to target) and .down as they
// are forwarded. The end of standard input ends the relay, as "quit" does.
//
//   kwfaultrelay --udp --listen ADDR --target ADDR [--seed N] [--tap DIR]
// relays datagrams instead: every client address gets a socket of its own towards the target, so the target sees
// one peer per client. With --tap DIR every datagram it forwards goes into DIR/udp.pcap (IPv4 on raw links, from the
// client's port to the target's port and back), as it leaves. Commands take a direction, up (client to target), down or both:
//   loss DIR PERCENT       drops that share of datagrams
//   dup DIR PERCENT        sends that share twice
//   reorder DIR PERCENT [MS]  holds that share MS longer (default 30), so later ones overtake them
//   delay DIR MS           holds every datagram MS before it is forwarded
//   mtu DIR BYTES          drops datagrams whose size with 28 bytes of IP and UDP headers exceeds BYTES (0: off)
//   stats                  "STATS up=N down=N dropped=N duplicated=N reordered=N flows=N"
//   quit
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::chrono::steady_clock CClock;

constexpr size_t kReadChunk = 65536;
constexpr size_t kQueueLimit = 1u << 20; // stop reading a side while this much waits for the other
constexpr size_t kSegment = 1448; // TCP payload of one segment on a 1500-byte path

bool ParseAddr(const std::string& aText, sockaddr_in& aAddr)
{
    size_t colon = aText.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::memset(&aAddr, 0, sizeof(aAddr));
    aAddr.sin_family = AF_INET;
    aAddr.sin_port = htons((uint16_t)atoi(aText.c_str() + colon + 1));
    return inet_pton(AF_INET, aText.substr(0, colon).c_str(), &aAddr.sin_addr) == 1;
}

void SetNonBlocking(int aFd)
{
    fcntl(aFd, F_SETFL, fcntl(aFd, F_GETFL, 0) | O_NONBLOCK);
}

// A non-blocking socket of aType bound to aAddr (port 0: a free one, written back), listening for TCP; -1 on
// failure.
int BindLocal(int aType, sockaddr_in& aAddr)
{
    int fd = socket(AF_INET, aType, 0);
    int one = 1;
    if (aType == SOCK_STREAM)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (bind(fd, reinterpret_cast<sockaddr*>(&aAddr), sizeof(aAddr)) != 0 ||
        (aType == SOCK_STREAM && listen(fd, 128) != 0)) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof(aAddr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&aAddr), &len);
    SetNonBlocking(fd);
    return fd;
}

// Reads what standard input has and runs each whole line; false at its end or when a command says so.
template <class OnLine>
bool ReadCommands(std::string& aInput, OnLine aOnLine)
{
    char buf[4096];
    ssize_t n = read(0, buf, sizeof(buf));
    if (n <= 0)
        return false;
    aInput.append(buf, (size_t)n);
    size_t nl;
    while ((nl = aInput.find('\n')) != std::string::npos) {
        std::string line = aInput.substr(0, nl);
        aInput.erase(0, nl + 1);
        if (!aOnLine(line))
            return false;
    }
    return true;
}

// Closes with a reset: what was not sent is dropped, as a broken network drops it.
void Reset(int& aFd)
{
    if (aFd < 0)
        return;
    linger lg = {1, 0};
    setsockopt(aFd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
    close(aFd);
    aFd = -1;
}

void Say(const std::string& aLine)
{
    fprintf(stdout, "%s\n", aLine.c_str());
    fflush(stdout);
}

// One direction of one relayed connection.
struct CFlow
{
    struct CPiece
    {
        std::string m_strData;
        size_t m_nDone = 0;
        CClock::time_point m_Due;
    };
    std::deque<CPiece> m_Queue;
    size_t m_nQueued = 0;
    unsigned long long m_ullForwarded = 0;
    std::vector<unsigned long long> m_vSplits; // stream offsets where a write must end
    size_t m_nNextSplit = 0;
    CClock::time_point m_NotBefore;
    bool m_bEof = false; // the source side ended; shut the sink side down once the queue is empty
    bool m_bShut = false;
    FILE* m_pTap = NULL;
};

struct CConn
{
    int m_nClient = -1;
    int m_nTarget = -1;
    bool m_bConnected = false;
    CFlow m_Up; // client to target
    CFlow m_Down; // target to client
    unsigned m_nId = 0;

    ~CConn()
    {
        Reset(m_nClient);
        Reset(m_nTarget);
        if (m_Up.m_pTap)
            fclose(m_Up.m_pTap);
        if (m_Down.m_pTap)
            fclose(m_Down.m_pTap);
    }
};

class CTcpRelay
{
public:
    CTcpRelay(const sockaddr_in& aListen, const sockaddr_in& aTarget, unsigned aSeed, const std::string& aTap)
        : m_addrListen(aListen), m_addrTarget(aTarget), m_Random(aSeed), m_strTap(aTap)
    {
        std::memset(&m_addrSource, 0, sizeof(m_addrSource));
    }

    bool Listen()
    {
        m_nListen = BindLocal(SOCK_STREAM, m_addrListen);
        return m_nListen >= 0;
    }
    unsigned short Port() const { return ntohs(m_addrListen.sin_port); }

    int Run()
    {
        std::string strInput;
        for (;;) {
            if (m_bRefusing && m_bRefuseTimed && CClock::now() >= m_RefuseUntil)
                StartListening_i();
            std::vector<pollfd> fds;
            fds.push_back({0, POLLIN, 0});
            const bool bListenPolled = m_nListen >= 0;
            if (bListenPolled)
                fds.push_back({m_nListen, POLLIN, 0});
            const size_t nConnsPolled = m_Conns.size();
            const CClock::time_point now = CClock::now();
            for (auto& pConn : m_Conns) {
                short evClient = 0, evTarget = 0;
                if (pConn->m_bConnected) {
                    if (!pConn->m_Up.m_bEof && pConn->m_Up.m_nQueued < kQueueLimit)
                        evClient |= POLLIN;
                    if (!pConn->m_Down.m_bEof && pConn->m_Down.m_nQueued < kQueueLimit)
                        evTarget |= POLLIN;
                    if (WantsWrite_i(pConn->m_Down, now))
                        evClient |= POLLOUT;
                    if (WantsWrite_i(pConn->m_Up, now))
                        evTarget |= POLLOUT;
                } else {
                    evTarget = POLLOUT;
                }
                fds.push_back({pConn->m_nClient, evClient, 0});
                fds.push_back({pConn->m_nTarget, evTarget, 0});
            }
            int nTimeout = NextTimeoutMs_i();
            if (poll(fds.data(), fds.size(), nTimeout) < 0 && errno != EINTR)
                return 1;

            size_t i = 1;
            if (bListenPolled) {
                if (fds[i].revents & POLLIN)
                    Accept_i();
                ++i;
            }
            // Connections accepted just now are behind the polled ones.
            for (size_t c = 0; c < nConnsPolled; ++c, i += 2)
                Serve_i(*m_Conns[c], fds[i].revents, fds[i + 1].revents);
            for (size_t c = 0; c < m_Conns.size();) {
                if (m_Conns[c]->m_nClient < 0 && m_Conns[c]->m_nTarget < 0)
                    m_Conns.erase(m_Conns.begin() + (long)c);
                else
                    ++c;
            }
            CheckCutAt_i();
            // Commands last: they may close the listener or the connections polled above.
            if ((fds[0].revents & (POLLIN | POLLHUP)) &&
                !ReadCommands(strInput, [&](const std::string& aLine) { return Command_i(aLine); }))
                return 0;
            CheckCutAt_i();
        }
    }

private:
    // Something of aFlow can be written now (what is delayed waits for the poll's time-out instead).
    bool WantsWrite_i(const CFlow& aFlow, CClock::time_point aNow) const
    {
        if (aFlow.m_Queue.empty())
            return aFlow.m_bEof && !aFlow.m_bShut;
        return aFlow.m_Queue.front().m_Due <= aNow && aFlow.m_NotBefore <= aNow;
    }

    int NextTimeoutMs_i() const
    {
        CClock::time_point now = CClock::now();
        CClock::time_point next = now + std::chrono::seconds(1);
        auto consider = [&](const CFlow& aFlow) {
            if (aFlow.m_Queue.empty())
                return;
            CClock::time_point due = std::max(aFlow.m_Queue.front().m_Due, aFlow.m_NotBefore);
            if (due < next)
                next = due;
        };
        for (const auto& pConn : m_Conns) {
            consider(pConn->m_Up);
            consider(pConn->m_Down);
        }
        if (m_bRefusing && m_bRefuseTimed && m_RefuseUntil < next)
            next = m_RefuseUntil;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        return ms < 0 ? 0 : (int)ms + 1;
    }

    void StartListening_i()
    {
        m_bRefusing = false;
        if (m_nListen < 0 && !Listen())
            Say("ERR cannot listen again on port " + std::to_string(Port()));
    }

    void Accept_i()
    {
        for (;;) {
            int nClient = accept(m_nListen, NULL, NULL);
            if (nClient < 0)
                return;
            SetNonBlocking(nClient);
            int one = 1;
            setsockopt(nClient, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            int nTarget = socket(AF_INET, SOCK_STREAM, 0);
            SetNonBlocking(nTarget);
            setsockopt(nTarget, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            if (m_addrSource.sin_family == AF_INET)
                bind(nTarget, reinterpret_cast<sockaddr*>(&m_addrSource), sizeof(m_addrSource));
            auto pConn = std::make_unique<CConn>();
            pConn->m_nClient = nClient;
            pConn->m_nTarget = nTarget;
            pConn->m_nId = ++m_nAccepted;
            pConn->m_Up.m_vSplits = m_vSplits;
            pConn->m_Down.m_vSplits = m_vSplits;
            if (!m_strTap.empty()) {
                std::string base = m_strTap + "/conn" + std::to_string(pConn->m_nId);
                pConn->m_Up.m_pTap = fopen((base + ".up").c_str(), "wb");
                pConn->m_Down.m_pTap = fopen((base + ".down").c_str(), "wb");
            }
            if (connect(nTarget, reinterpret_cast<sockaddr*>(&m_addrTarget), sizeof(m_addrTarget)) == 0)
                pConn->m_bConnected = true;
            else if (errno != EINPROGRESS)
                Reset(pConn->m_nClient), Reset(pConn->m_nTarget);
            m_Conns.push_back(std::move(pConn));
        }
    }

    void Serve_i(CConn& aConn, short aClientEv, short aTargetEv)
    {
        if (!aConn.m_bConnected) {
            if (aConn.m_nTarget < 0)
                return;
            if (!(aTargetEv & (POLLOUT | POLLERR | POLLHUP)))
                return;
            int err = 0;
            socklen_t len = sizeof(err);
            getsockopt(aConn.m_nTarget, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                // The target refuses: so does the relay.
                Reset(aConn.m_nClient);
                Reset(aConn.m_nTarget);
                return;
            }
            aConn.m_bConnected = true;
            return;
        }
        if (!Pass_i(aConn, aConn.m_nClient, aClientEv, aConn.m_Up, m_ullUp) ||
            !Pass_i(aConn, aConn.m_nTarget, aTargetEv, aConn.m_Down, m_ullDown)) {
            Reset(aConn.m_nClient);
            Reset(aConn.m_nTarget);
            return;
        }
        if (!Flush_i(aConn.m_nTarget, aTargetEv, aConn.m_Up) || !Flush_i(aConn.m_nClient, aClientEv, aConn.m_Down)) {
            Reset(aConn.m_nClient);
            Reset(aConn.m_nTarget);
            return;
        }
        if (aConn.m_Up.m_bShut && aConn.m_Down.m_bShut) {
            close(aConn.m_nClient);
            close(aConn.m_nTarget);
            aConn.m_nClient = aConn.m_nTarget = -1;
        }
    }

    // Reads what aFrom has into aFlow's queue; false when the connection broke.
    bool Pass_i(CConn& aConn, int aFrom, short aEv, CFlow& aFlow, unsigned long long& aCounter)
    {
        (void)aConn;
        if (aFrom < 0 || aFlow.m_bEof || !(aEv & (POLLIN | POLLHUP | POLLERR)))
            return true;
        char buf[kReadChunk];
        ssize_t n = recv(aFrom, buf, sizeof(buf), 0);
        if (n == 0) {
            aFlow.m_bEof = true;
            return true;
        }
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        CFlow::CPiece piece;
        piece.m_strData.assign(buf, (size_t)n);
        piece.m_Due = CClock::now() + std::chrono::milliseconds(m_nDelayMs);
        if (m_dStallPercent > 0) {
            // As if one of the piece's segments were lost: the stream behind it waits for the retransmission.
            const double dSegments = (double)((n + kSegment - 1) / kSegment);
            std::uniform_real_distribution<double> pick(0.0, 1.0);
            if (pick(m_Random) < 1.0 - std::pow(1.0 - m_dStallPercent / 100.0, dSegments)) {
                piece.m_Due += std::chrono::milliseconds(m_nStallMs);
                ++m_ullStalls;
            }
        }
        aFlow.m_nQueued += (size_t)n;
        aFlow.m_Queue.push_back(std::move(piece));
        aCounter += (unsigned long long)n;
        return true;
    }

    // Writes what is due of aFlow to aTo, ending writes at the split offsets; false when the connection broke.
    bool Flush_i(int aTo, short aEv, CFlow& aFlow)
    {
        if (aTo < 0)
            return true;
        if (aEv & (POLLERR | POLLHUP)) {
            if (!aFlow.m_Queue.empty() || !(aEv & POLLOUT))
                return false;
        }
        CClock::time_point now = CClock::now();
        while (!aFlow.m_Queue.empty()) {
            CFlow::CPiece& piece = aFlow.m_Queue.front();
            if (piece.m_Due > now || aFlow.m_NotBefore > now)
                return true;
            size_t nWant = piece.m_strData.size() - piece.m_nDone;
            bool bSplit = false;
            while (aFlow.m_nNextSplit < aFlow.m_vSplits.size() &&
                   aFlow.m_vSplits[aFlow.m_nNextSplit] <= aFlow.m_ullForwarded)
                ++aFlow.m_nNextSplit;
            if (aFlow.m_nNextSplit < aFlow.m_vSplits.size()) {
                unsigned long long ullToSplit = aFlow.m_vSplits[aFlow.m_nNextSplit] - aFlow.m_ullForwarded;
                if (ullToSplit <= nWant) {
                    nWant = (size_t)ullToSplit;
                    bSplit = true;
                }
            }
            if (m_nSplitRandom > 0) {
                std::uniform_int_distribution<size_t> pick(1, m_nSplitRandom);
                size_t nPiece = pick(m_Random);
                if (nPiece < nWant) {
                    nWant = nPiece;
                    bSplit = true;
                }
            }
            ssize_t n = send(aTo, piece.m_strData.data() + piece.m_nDone, nWant, MSG_NOSIGNAL);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            if (aFlow.m_pTap) {
                fwrite(piece.m_strData.data() + piece.m_nDone, 1, (size_t)n, aFlow.m_pTap);
                fflush(aFlow.m_pTap);
            }
            piece.m_nDone += (size_t)n;
            aFlow.m_nQueued -= (size_t)n;
            aFlow.m_ullForwarded += (unsigned long long)n;
            if (piece.m_nDone == piece.m_strData.size())
                aFlow.m_Queue.pop_front();
            if ((size_t)n < nWant)
                return true;
            if (bSplit) {
                aFlow.m_NotBefore = now + m_SplitGap;
                return true;
            }
        }
        if (aFlow.m_bEof && !aFlow.m_bShut) {
            shutdown(aTo, SHUT_WR);
            aFlow.m_bShut = true;
        }
        return true;
    }

    // Stops listening, for aSeconds when above 0, else until "accept".
    void Refuse_i(double aSeconds)
    {
        m_bRefuseTimed = aSeconds > 0;
        if (m_bRefuseTimed)
            m_RefuseUntil = CClock::now() + std::chrono::milliseconds((long long)(aSeconds * 1000));
        m_bRefusing = true;
        if (m_nListen >= 0)
            close(m_nListen);
        m_nListen = -1;
    }

    void CutAll_i()
    {
        for (auto& pConn : m_Conns) {
            Reset(pConn->m_nClient);
            Reset(pConn->m_nTarget);
        }
        m_Conns.clear();
    }

    void CheckCutAt_i()
    {
        if (m_nCutAtDir == 0)
            return;
        unsigned long long ullNow = (m_nCutAtDir == 1 ? m_ullUp : m_ullDown) - m_ullCutAtBase;
        if (ullNow < m_ullCutAt)
            return;
        m_nCutAtDir = 0;
        CutAll_i();
        if (m_bCutAtRefuse)
            Refuse_i(0);
        Say("CUT");
    }

    bool Command_i(const std::string& aLine)
    {
        std::istringstream in(aLine);
        std::string cmd;
        in >> cmd;
        if (cmd.empty())
            return true;
        if (cmd == "quit")
            return false;
        if (cmd == "cut") {
            CutAll_i();
        } else if (cmd == "cut-at") {
            std::string dir;
            unsigned long long ullBytes = 0;
            in >> dir >> ullBytes;
            if (dir != "up" && dir != "down") {
                Say("ERR cut-at up|down BYTES");
                return true;
            }
            std::string then;
            in >> then;
            m_bCutAtRefuse = then == "refuse";
            m_nCutAtDir = dir == "up" ? 1 : 2;
            m_ullCutAtBase = m_nCutAtDir == 1 ? m_ullUp : m_ullDown;
            m_ullCutAt = ullBytes;
        } else if (cmd == "refuse") {
            double dSeconds = 0;
            in >> dSeconds;
            Refuse_i(dSeconds);
        } else if (cmd == "accept") {
            StartListening_i();
        } else if (cmd == "delay") {
            in >> m_nDelayMs;
        } else if (cmd == "stall") {
            m_nStallMs = 200;
            in >> m_dStallPercent >> m_nStallMs;
        } else if (cmd == "split") {
            m_vSplits.clear();
            unsigned long long ullAt;
            while (in >> ullAt)
                m_vSplits.push_back(ullAt);
        } else if (cmd == "split-random") {
            in >> m_nSplitRandom;
            int nGapMs = 2;
            in >> nGapMs;
            m_SplitGap = std::chrono::milliseconds(nGapMs < 0 ? 0 : nGapMs);
        } else if (cmd == "target") {
            std::string addr;
            in >> addr;
            if (!ParseAddr(addr, m_addrTarget)) {
                Say("ERR bad address " + addr);
                return true;
            }
        } else if (cmd == "source") {
            std::string ip;
            in >> ip;
            if (!ParseAddr(ip + ":0", m_addrSource)) {
                Say("ERR bad address " + ip);
                return true;
            }
        } else if (cmd == "stats") {
            size_t nOpen = m_Conns.size();
            Say("STATS accepted=" + std::to_string(m_nAccepted) + " open=" + std::to_string(nOpen) +
                " up=" + std::to_string(m_ullUp) + " down=" + std::to_string(m_ullDown) +
                " stalls=" + std::to_string(m_ullStalls));
            return true;
        } else {
            Say("ERR unknown command " + cmd);
            return true;
        }
        Say("OK " + cmd);
        return true;
    }

    sockaddr_in m_addrListen;
    sockaddr_in m_addrTarget;
    sockaddr_in m_addrSource;
    std::mt19937 m_Random;
    std::string m_strTap;
    int m_nListen = -1;
    bool m_bRefusing = false;
    bool m_bRefuseTimed = false;
    CClock::time_point m_RefuseUntil;
    int m_nDelayMs = 0;
    double m_dStallPercent = 0;
    int m_nStallMs = 200;
    unsigned long long m_ullStalls = 0;
    std::vector<unsigned long long> m_vSplits;
    size_t m_nSplitRandom = 0;
    // Between split pieces: lets the far side read each on its own.
    std::chrono::milliseconds m_SplitGap = std::chrono::milliseconds(2);
    int m_nCutAtDir = 0;
    bool m_bCutAtRefuse = false;
    unsigned long long m_ullCutAt = 0;
    unsigned long long m_ullCutAtBase = 0;
    unsigned long long m_ullUp = 0;
    unsigned long long m_ullDown = 0;
    unsigned m_nAccepted = 0;
    std::vector<std::unique_ptr<CConn>> m_Conns;
};

// ---- Datagram mode -----------------------------------------------------------------------------------------

struct CUdpFaults
{
    double m_dLoss = 0;
    double m_dDup = 0;
    double m_dReorder = 0;
    int m_nReorderMs = 30;
    int m_nDelayMs = 0;
    int m_nMtu = 0;
};

struct CUdpFlow
{
    sockaddr_in m_addrClient;
    int m_nSocket = -1; // towards the target
    ~CUdpFlow()
    {
        if (m_nSocket >= 0)
            close(m_nSocket);
    }
};

struct CUdpPending
{
    CClock::time_point m_Due;
    unsigned long long m_ullSeq; // keeps equal due times in arrival order
    bool m_bUp;
    size_t m_nFlow;
    std::string m_strData;
    bool operator>(const CUdpPending& aOther) const
    {
        return m_Due != aOther.m_Due ? m_Due > aOther.m_Due : m_ullSeq > aOther.m_ullSeq;
    }
};

// A classic pcap file of the forwarded datagrams (no checksums: tshark does not check them by default).
class CUdpTap
{
public:
    ~CUdpTap()
    {
        if (m_pFile)
            fclose(m_pFile);
    }
    bool Open(const std::string& aPath)
    {
        m_pFile = fopen(aPath.c_str(), "wb");
        if (!m_pFile)
            return false;
        const uint32_t head[] = {0xA1B2C3D4, 0x00040002, 0, 0, 65535, 101};
        fwrite(head, sizeof(head), 1, m_pFile);
        return true;
    }
    void Add(const sockaddr_in& aFrom, const sockaddr_in& aTo, const std::string& aData)
    {
        if (!m_pFile)
            return;
        auto now = std::chrono::duration_cast<std::chrono::microseconds>(CClock::now().time_since_epoch()).count();
        uint32_t length = static_cast<uint32_t>(28 + aData.size());
        const uint32_t record[] = {static_cast<uint32_t>(now / 1000000), static_cast<uint32_t>(now % 1000000), length,
                                   length};
        fwrite(record, sizeof(record), 1, m_pFile);
        uint8_t header[28] = {0x45, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0, 0, 0x40, 0,
                              64,   17};
        std::memcpy(header + 12, &aFrom.sin_addr, 4);
        std::memcpy(header + 16, &aTo.sin_addr, 4);
        std::memcpy(header + 20, &aFrom.sin_port, 2);
        std::memcpy(header + 22, &aTo.sin_port, 2);
        uint16_t udp = htons(static_cast<uint16_t>(8 + aData.size()));
        std::memcpy(header + 24, &udp, 2);
        fwrite(header, sizeof(header), 1, m_pFile);
        fwrite(aData.data(), 1, aData.size(), m_pFile);
        fflush(m_pFile);
    }

private:
    FILE* m_pFile = nullptr;
};

class CUdpRelay
{
public:
    CUdpRelay(const sockaddr_in& aListen, const sockaddr_in& aTarget, unsigned aSeed)
        : m_addrListen(aListen), m_addrTarget(aTarget), m_Random(aSeed)
    {}
    bool Tap(const std::string& aFolder) { return m_Tap.Open(aFolder + "/udp.pcap"); }

    bool Listen()
    {
        m_nListen = BindLocal(SOCK_DGRAM, m_addrListen);
        if (m_nListen < 0)
            return false;
        Enlarge(m_nListen);
        return true;
    }
    unsigned short Port() const { return ntohs(m_addrListen.sin_port); }

    int Run()
    {
        std::string strInput;
        for (;;) {
            std::vector<pollfd> fds;
            fds.push_back({0, POLLIN, 0});
            fds.push_back({m_nListen, POLLIN, 0});
            for (auto& pFlow : m_Flows)
                fds.push_back({pFlow->m_nSocket, POLLIN, 0});
            int nTimeout = 1000;
            if (!m_Pending.empty()) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_Pending.top().m_Due - CClock::now())
                              .count();
                nTimeout = ms < 0 ? 0 : (int)ms + 1;
            }
            if (poll(fds.data(), fds.size(), nTimeout) < 0 && errno != EINTR)
                return 1;
            if (fds[1].revents & POLLIN)
                ReadClients_i();
            for (size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents & POLLIN)
                    ReadTarget_i(i - 2);
            }
            Flush_i();
            if ((fds[0].revents & (POLLIN | POLLHUP)) &&
                !ReadCommands(strInput, [&](const std::string& aLine) { return Command_i(aLine); }))
                return 0;
        }
    }

private:
    static void Enlarge(int aFd)
    {
        int size = 4 << 20;
        setsockopt(aFd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        setsockopt(aFd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    }

    bool Chance(double aPercent)
    {
        if (aPercent <= 0)
            return false;
        std::uniform_real_distribution<double> pick(0.0, 100.0);
        return pick(m_Random) < aPercent;
    }

    size_t FlowOf_i(const sockaddr_in& aFrom)
    {
        for (size_t i = 0; i < m_Flows.size(); ++i) {
            const sockaddr_in& a = m_Flows[i]->m_addrClient;
            if (a.sin_addr.s_addr == aFrom.sin_addr.s_addr && a.sin_port == aFrom.sin_port)
                return i;
        }
        auto pFlow = std::make_unique<CUdpFlow>();
        pFlow->m_addrClient = aFrom;
        pFlow->m_nSocket = socket(AF_INET, SOCK_DGRAM, 0);
        SetNonBlocking(pFlow->m_nSocket);
        Enlarge(pFlow->m_nSocket);
        connect(pFlow->m_nSocket, reinterpret_cast<const sockaddr*>(&m_addrTarget), sizeof(m_addrTarget));
        m_Flows.push_back(std::move(pFlow));
        return m_Flows.size() - 1;
    }

    // Applies the faults of one direction to one datagram.
    void Admit_i(bool aUp, size_t aFlow, const char* aData, size_t aLen)
    {
        const CUdpFaults& f = aUp ? m_Up : m_Down;
        (aUp ? m_ullUp : m_ullDown) += 1;
        if ((f.m_nMtu > 0 && (int)aLen + 28 > f.m_nMtu) || Chance(f.m_dLoss)) {
            ++m_ullDropped;
            return;
        }
        int nCopies = Chance(f.m_dDup) ? 2 : 1;
        if (nCopies == 2)
            ++m_ullDuplicated;
        for (int i = 0; i < nCopies; ++i) {
            int nMs = f.m_nDelayMs;
            if (Chance(f.m_dReorder)) {
                nMs += f.m_nReorderMs;
                ++m_ullReordered;
            }
            m_Pending.push(
                {CClock::now() + std::chrono::milliseconds(nMs), m_ullSeq++, aUp, aFlow, std::string(aData, aLen)});
        }
    }

    void ReadClients_i()
    {
        char buf[65536];
        for (;;) {
            sockaddr_in from;
            socklen_t len = sizeof(from);
            ssize_t n = recvfrom(m_nListen, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                return;
            Admit_i(true, FlowOf_i(from), buf, (size_t)n);
        }
    }

    void ReadTarget_i(size_t aFlow)
    {
        char buf[65536];
        for (;;) {
            ssize_t n = recv(m_Flows[aFlow]->m_nSocket, buf, sizeof(buf), 0);
            if (n < 0)
                return;
            Admit_i(false, aFlow, buf, (size_t)n);
        }
    }

    void Flush_i()
    {
        const CClock::time_point now = CClock::now();
        while (!m_Pending.empty() && m_Pending.top().m_Due <= now) {
            const CUdpPending& p = m_Pending.top();
            if (p.m_nFlow < m_Flows.size()) {
                const sockaddr_in& client = m_Flows[p.m_nFlow]->m_addrClient;
                if (p.m_bUp) {
                    send(m_Flows[p.m_nFlow]->m_nSocket, p.m_strData.data(), p.m_strData.size(), 0);
                    m_Tap.Add(client, m_addrTarget, p.m_strData);
                } else {
                    sendto(m_nListen, p.m_strData.data(), p.m_strData.size(), 0,
                           reinterpret_cast<const sockaddr*>(&client), sizeof(sockaddr_in));
                    m_Tap.Add(m_addrTarget, client, p.m_strData);
                }
            }
            m_Pending.pop();
        }
    }

    bool Command_i(const std::string& aLine)
    {
        std::istringstream in(aLine);
        std::string cmd;
        in >> cmd;
        if (cmd.empty())
            return true;
        if (cmd == "quit")
            return false;
        if (cmd == "stats") {
            Say("STATS up=" + std::to_string(m_ullUp) + " down=" + std::to_string(m_ullDown) +
                " dropped=" + std::to_string(m_ullDropped) + " duplicated=" + std::to_string(m_ullDuplicated) +
                " reordered=" + std::to_string(m_ullReordered) + " flows=" + std::to_string(m_Flows.size()));
            return true;
        }
        std::string dir;
        in >> dir;
        std::vector<CUdpFaults*> targets;
        if (dir == "up" || dir == "both")
            targets.push_back(&m_Up);
        if (dir == "down" || dir == "both")
            targets.push_back(&m_Down);
        if (targets.empty()) {
            Say("ERR " + cmd + " up|down|both VALUE");
            return true;
        }
        double dValue = 0;
        in >> dValue;
        int nExtra = -1;
        in >> nExtra;
        for (CUdpFaults* f : targets) {
            if (cmd == "loss")
                f->m_dLoss = dValue;
            else if (cmd == "dup")
                f->m_dDup = dValue;
            else if (cmd == "reorder") {
                f->m_dReorder = dValue;
                if (nExtra >= 0)
                    f->m_nReorderMs = nExtra;
            } else if (cmd == "delay")
                f->m_nDelayMs = (int)dValue;
            else if (cmd == "mtu")
                f->m_nMtu = (int)dValue;
            else {
                Say("ERR unknown command " + cmd);
                return true;
            }
        }
        Say("OK " + cmd);
        return true;
    }

    sockaddr_in m_addrListen;
    sockaddr_in m_addrTarget;
    std::mt19937 m_Random;
    int m_nListen = -1;
    CUdpFaults m_Up, m_Down;
    CUdpTap m_Tap;
    std::vector<std::unique_ptr<CUdpFlow>> m_Flows;
    std::priority_queue<CUdpPending, std::vector<CUdpPending>, std::greater<CUdpPending>> m_Pending;
    unsigned long long m_ullSeq = 0;
    unsigned long long m_ullUp = 0, m_ullDown = 0, m_ullDropped = 0, m_ullDuplicated = 0, m_ullReordered = 0;
};

void Usage()
{
    fprintf(stderr, "usage: kwfaultrelay [--udp] --listen IP:PORT --target IP:PORT [--seed N] [--tap DIR]\n");
}

int RunTcp(const sockaddr_in& aListen, const sockaddr_in& aTarget, unsigned aSeed, const std::string& aTap)
{
    CTcpRelay relay(aListen, aTarget, aSeed, aTap);
    if (!relay.Listen()) {
        Say("LISTEN FAILED");
        return 2;
    }
    Say("LISTEN " + std::to_string(relay.Port()));
    Say("SEED " + std::to_string(aSeed));
    return relay.Run();
}

int RunUdp(const sockaddr_in& aListen, const sockaddr_in& aTarget, unsigned aSeed, const std::string& aTap)
{
    CUdpRelay relay(aListen, aTarget, aSeed);
    if (!aTap.empty() && !relay.Tap(aTap)) {
        Say("TAP FAILED");
        return 2;
    }
    if (!relay.Listen()) {
        Say("LISTEN FAILED");
        return 2;
    }
    Say("LISTEN " + std::to_string(relay.Port()));
    Say("SEED " + std::to_string(aSeed));
    return relay.Run();
}

} // namespace

int main(int argc, char** argv)
{
    // A child of a test ends with its parent.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGPIPE, SIG_IGN);
    sockaddr_in addrListen, addrTarget;
    bool bListen = false, bTarget = false;
    unsigned nSeed = (unsigned)std::random_device{}();
    std::string strTap;
    bool bUdp = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* pNext = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--listen") {
            bListen = ParseAddr(pNext, addrListen);
            ++i;
        } else if (arg == "--target") {
            bTarget = ParseAddr(pNext, addrTarget);
            ++i;
        } else if (arg == "--seed") {
            nSeed = (unsigned)strtoul(pNext, NULL, 10);
            ++i;
        } else if (arg == "--udp") {
            bUdp = true;
        } else if (arg == "--tap") {
            strTap = pNext;
            ++i;
        } else {
            Usage();
            return 1;
        }
    }
    if (!bListen || !bTarget) {
        Usage();
        return 1;
    }
    if (bUdp)
        return RunUdp(addrListen, addrTarget, nSeed, strTap);
    return RunTcp(addrListen, addrTarget, nSeed, strTap);
}
