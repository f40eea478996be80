// Join time (JoinConference to OnJoinConferenceConfirm: ping, connect, join, enrol) and the round trip of a
// conference message through the server to the all-users channel, for 1 and 50 clients, all on the loopback
// conference server in this process (one thread: clients, server and provider share it, as in the tests).
// References in the same run, over plain blocking sockets between two threads:
//   BM_PlainConnectExchange  connect, one request and its answer, close (what a join needs at least, once);
//   BM_PlainEchoFanOut       one message to a thread that writes it back on N sockets, read on all N.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "IConference.h"
#include "IConnProvider.h"
#include "KwBenchConfServer.h"
#include "KwConfServer.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"

namespace {

// Conference clients are timed against a server living on the same thread, so nothing moves unless
// the message pump runs. This sink turns the callbacks into two plain numbers, the join result and
// a count of received data, and the benchmarks pump until those numbers change. JoinAll opens a
// meeting and LeaveAll takes it down, in an order that keeps each sink alive while its conference
// may still call it. The socket references instead use a second thread as the server and blocking
// calls, and end that thread by closing or shutting down sockets.
class CSink : public IConferenceSink
{
public:
    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo&, const CQuenSID&, const CQuenSID&, DWORD) override
    {
        m_nJoin = aResult;
    }
    void OnLeaveConferenceConfirm() override {}
    void OnLeaveConference(int, const CQuenSID&) override {}
    void OnSubConferenceUpdate(WORD, CUpdateSubConference*) override {}
    void OnConferenceRoster(WORD, CUpdateRoster*) override {}
    void OnConferenceResourceUpdate(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserRole(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnUserPriviledge(const CQuenSID&, WORD, CUpdatePriviledge*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnConferenceStatus(const CQuenSID&, CONF_STATUS_TYPE) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD, DWORD, const char*) override
    {
        // Counts data from any sender on any channel without looking at it, so a measurement needs
        // the meeting to be otherwise quiet.
        ++m_nData;
    }
    void OnSessionCreateConfirm(int, const CSessionKey&, const CKwString&, ISessionClient*) override {}
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey&, const CKwString&, ISessionClient*) override {}
    void OnSessionClose(int, const CSessionKey&, const CQuenSID&) override {}
    void OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString&, int) override {}
    void OnDelayTimeIndication(DWORD, DWORD) override {}

    // -1 means that no confirmation has come yet; 0 is a successful join.
    int m_nJoin = -1;
    int m_nData = 0;
};

// Entry i of one vector belongs to entry i of the other. Sinks are held by pointer because each
// conference is given its sink's address, which must not move when the vector grows.
struct CMeeting
{
    std::vector<std::unique_ptr<CSink>> sinks;
    std::vector<IConference*> confs;
};

CKwConfServer& Server()
{
    return KwBenchConfServer();
}

// Starts aCount joins of one meeting and waits for every confirmation; false when one failed.
bool JoinAll(CMeeting& aMeeting, int aCount, int aFirstUser, const char* aConfID)
{
    // The port is asked from the running server rather than fixed.
    const CKwString controllers[1] = {"127.0.0.1:" + std::to_string(Server().GetPort())};
    // All joins are started before any is waited for, so they overlap. User numbers are
    // consecutive: with a first user of 1000 and a count of 50, they run from 1000 to 1049.
    for (int i = 0; i < aCount; ++i) {
        aMeeting.sinks.emplace_back(new CSink);
        IConference* conf = nullptr;
        IConference::CreateInstance(aConfID, CCmUserID(1, aFirstUser + i), aMeeting.sinks.back().get(), conf);
        aMeeting.confs.push_back(conf);
        CConfDetailInfo info;
        info.m_confID = aConfID;
        CQuenRosterInfo roster;
        roster.SetImUserId(CCmUserID(1, aFirstUser + i));
        conf->JoinConference(info, roster, 1, controllers, FALSE, 0);
    }
    // Waiting has to go through the pump, since clients and server both make progress only on this
    // thread. If the 30 seconds run out, a sink still at -1 is caught by the check that follows,
    // which accepts only 0.
    KwPlatformPumpUntil(
        [&] {
            for (auto& s : aMeeting.sinks) {
                if (s->m_nJoin == -1) {
                    return false;
                }
            }
            return true;
        },
        30000);
    for (auto& s : aMeeting.sinks) {
        if (s->m_nJoin != 0) {
            return false;
        }
    }
    return true;
}

// The order must stay: conferences are destroyed first, then the pump runs for 20 ms so that
// events still queued are handled, and only then are the sinks freed. Freeing them earlier could
// leave a late callback with a dangling sink.
void LeaveAll(CMeeting& aMeeting)
{
    for (IConference* conf : aMeeting.confs) {
        IConference::DestoryInstance(conf);
    }
    aMeeting.confs.clear();
    KwPlatformPumpFor(20);
    aMeeting.sinks.clear();
}

void BM_ConfJoin(benchmark::State& aState)
{
    const int count = static_cast<int>(aState.range(0));
    // Moves on by the number of clients after each iteration, so a join never reuses a user number
    // of the meeting just closed: with 50 clients the second iteration starts at 1050.
    int user = 1000;
    for (auto _ : aState) {
        CMeeting meeting;
        const bool ok = JoinAll(meeting, count, user, "bench-join");
        // Leaving is kept out of the measured time; it includes a fixed 20 ms of pumping, which
        // would distort a single join.
        aState.PauseTiming();
        user += count;
        LeaveAll(meeting);
        aState.ResumeTiming();
        if (!ok) {
            aState.SkipWithError("a join failed");
            break;
        }
    }
    // The counter is multiplied by the iterations and divided by the time: 50 joins in each of 10
    // iterations over 2 seconds give 250 per second.
    aState.counters["joins/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConfJoin)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ConfMessageRoundTrip(benchmark::State& aState)
{
    const int count = static_cast<int>(aState.range(0));
    CMeeting meeting;
    // User numbers from 100000 keep these clients apart from those of the join benchmark. A failed
    // join still goes through LeaveAll, because some of the clients may have connected.
    if (!JoinAll(meeting, count, 100000, "bench-message")) {
        aState.SkipWithError("join failed");
        LeaveAll(meeting);
        return;
    }
    // Lets traffic left over from joining arrive before the first count is taken; otherwise it
    // could be mistaken for the measured message.
    KwPlatformPumpFor(50);
    const CQuenSID allUsers(KW_CONF_SERVER_ALLUSER_CHANNEL);
    // The text has 63 characters, and its terminating zero fills the array exactly, so sizeof
    // sends 64 bytes, as much as the socket references exchange.
    const char payload[64] = "a conference message of sixty-four bytes, padded to its length.";
    for (auto _ : aState) {
        // The sinks' counts are never reset, so each round remembers where they stood and waits
        // for every one to move on.
        std::vector<int> before;
        for (auto& s : meeting.sinks) {
            before.push_back(s->m_nData);
        }
        meeting.confs[0]->SendData(allUsers, DATA_PRIORITY_HIGH, 1, sizeof(payload), payload);
        // The round trip ends when the message reached every participant, the sender included.
        KwPlatformPumpUntil(
            [&] {
                for (size_t i = 0; i < meeting.sinks.size(); ++i) {
                    if (meeting.sinks[i]->m_nData == before[i]) {
                        return false;
                    }
                }
                return true;
            },
            10000);
    }
    LeaveAll(meeting);
}
BENCHMARK(BM_ConfMessageRoundTrip)
    ->Arg(1)
    ->Arg(2)
    ->Arg(50)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// ---- references over plain sockets

int Listener(sockaddr_in& aAddr)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    aAddr = {};
    // The port stays 0 from the clearing above, which lets the system choose a free one.
    // getsockname then writes the chosen port back into aAddr, so it must follow bind, and callers
    // connect with the address as it is returned.
    aAddr.sin_family = AF_INET;
    aAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&aAddr), sizeof(aAddr));
    socklen_t len = sizeof(aAddr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&aAddr), &len);
    // BM_PlainEchoFanOut makes up to 50 connections before it accepts the first, so the backlog
    // has to hold them all.
    listen(fd, 128);
    return fd;
}

int Connect(const sockaddr_in& aAddr)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    // Turns off Nagle's algorithm, so that a small write is not held back to wait for an
    // acknowledgement.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    connect(fd, reinterpret_cast<const sockaddr*>(&aAddr), sizeof(aAddr));
    return fd;
}

// TCP may deliver a message in pieces, for instance 40 bytes and then 24 of a 64-byte one, so
// reading goes on until the length is complete. An error or a closed connection gives false, and
// the bytes read so far remain in the buffer.
bool ReadAll(int aFd, char* aBuf, size_t aLen)
{
    size_t got = 0;
    while (got < aLen) {
        ssize_t n = read(aFd, aBuf + got, aLen - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

void BM_PlainConnectExchange(benchmark::State& aState)
{
    const int count = static_cast<int>(aState.range(0));
    sockaddr_in addr;
    const int lfd = Listener(addr);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        char buf[64];
        // Connections are served one at a time, which suffices because the client below finishes
        // each exchange before opening the next.
        while (!stop) {
            int fd = accept(lfd, nullptr, nullptr);
            if (fd < 0) {
                break;
            }
            if (ReadAll(fd, buf, sizeof(buf))) {
                (void)!write(fd, buf, sizeof(buf));
            }
            close(fd);
        }
    });
    char buf[64] = {};
    for (auto _ : aState) {
        for (int i = 0; i < count; ++i) {
            int fd = Connect(addr);
            (void)!write(fd, buf, sizeof(buf));
            ReadAll(fd, buf, sizeof(buf));
            close(fd);
        }
    }
    // The flag is set before the listener is shut down. The shutdown wakes a thread blocked in
    // accept, whose failure ends the loop; without it, join would wait forever.
    stop = true;
    shutdown(lfd, SHUT_RDWR);
    close(lfd);
    server.join();
}
BENCHMARK(BM_PlainConnectExchange)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainEchoFanOut(benchmark::State& aState)
{
    const int count = static_cast<int>(aState.range(0));
    sockaddr_in addr;
    const int lfd = Listener(addr);
    std::vector<int> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(Connect(addr));
    }
    std::vector<int> served;
    for (int i = 0; i < count; ++i) {
        // The connections already wait in the backlog, so one thread can do both halves. As the
        // clients connected one after another, served[0] is the peer of clients[0].
        served.push_back(accept(lfd, nullptr, nullptr));
    }
    std::thread server([&] {
        char buf[64];
        // Only the first connection is read, matching the single client that writes; the answer
        // goes out on all of them. The loop ends when that client closes.
        while (ReadAll(served[0], buf, sizeof(buf))) {
            for (int fd : served) {
                (void)!write(fd, buf, sizeof(buf));
            }
        }
    });
    char buf[64] = {};
    for (auto _ : aState) {
        (void)!write(clients[0], buf, sizeof(buf));
        // Reading the sockets in turn is enough, since the round ends only when the last has its
        // copy, whatever the order of arrival.
        for (int fd : clients) {
            ReadAll(fd, buf, sizeof(buf));
        }
    }
    // The clients must close before join, because that is what ends the server's read. The
    // server's own sockets are closed after join, when its thread no longer uses them.
    for (int fd : clients) {
        close(fd);
    }
    server.join();
    for (int fd : served) {
        close(fd);
    }
    close(lfd);
}
BENCHMARK(BM_PlainEchoFanOut)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
