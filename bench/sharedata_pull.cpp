// A block of 16 MiB (less one byte: the largest a block may be) pulled by one participant from another on
// loopback: the time from RetrieveBlock to the confirm, through the server's redirect, the peer connection and the
// pieces, with both participants in their own processes (sdpeer) and sdprobe's server double; beside iperf3 moving
// bytes over the same loopback in the same run. Also the latency of one 4 KiB block from a holder.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KwTestTempDir.h"
#include "SDProbeCommon.h"
#include "SDTestNode.h"
#include "network_plain_socket.h"

namespace {

constexpr unsigned kBigBlock = 16777215;
constexpr unsigned kSmallBlock = 4096;

// The server double and two participants, set up once for the run.
struct CSet
{
    std::string m_dir;
    CSDTestNode m_server, m_holder, m_puller;
    std::string m_handle;
    int m_nextBlock = 1;
    bool m_ok = false;

    CSet()
    {
        m_dir = KwTestMakeTempDir("kwsdbench");
        const std::string listen = Start(m_server, {"serve", "127.0.0.1"}, "server", "sdprobe", "LISTEN ");
        if (listen.empty())
            return;
        const std::string port = listen.substr(listen.rfind(' ') + 1);
        if (Start(m_holder, {"127.0.0.11", "11", "127.0.0.1", port}, "p11", "sdpeer", "SERVER_CONN 0").empty() ||
            Start(m_puller, {"127.0.0.12", "12", "127.0.0.1", port}, "p12", "sdpeer", "SERVER_CONN 0").empty())
            return;
        m_holder.Say("newfile");
        const std::string file = m_holder.WaitFor("FILE ");
        m_handle = file.substr(5);
        if (m_handle.empty() || m_handle == "0" || m_server.WaitFor("FILES ").empty())
            return;
        // The puller's retrieves are refused until the server's file list reached it.
        m_puller.Say("known " + m_handle);
        m_ok = m_puller.WaitFor("KNOWN ") == "KNOWN " + m_handle + " 1";
    }
    ~CSet()
    {
        m_puller.Quit();
        m_holder.Quit();
        m_server.Quit();
        KwTestRemoveTree(m_dir);
    }
    std::string Start(CSDTestNode& aNode, std::vector<std::string> aArgs, const std::string& aDrive,
                      const char* aProgram, const std::string& aReady)
    {
        aArgs.insert(aArgs.begin(), KwTestBuildProgram(aProgram));
        if (!aNode.Start(aArgs, m_dir + "/" + aDrive))
            return std::string();
        return aNode.WaitFor(aReady, 20000);
    }
    // A new block the holder announces; its number.
    int Offer(unsigned aLength)
    {
        const int block = m_nextBlock++;
        m_holder.Say("share " + m_handle + " " + std::to_string(block) + " " + std::to_string(aLength) + " " +
                     std::to_string(block) + " 0");
        m_holder.WaitFor("SEND_CONFIRM ");
        m_server.WaitFor("OWN 11 ");
        return block;
    }
    // Pulls it; true when the bytes arrived intact.
    bool Pull(int aBlock, unsigned aLength)
    {
        m_puller.Say("retrieve " + m_handle + " " + std::to_string(aBlock) + " 2");
        const std::string got = m_puller.WaitFor("RETRIEVED ");
        return got == "RETRIEVED " + m_handle + " " + std::to_string(aBlock) + " " + std::to_string(aLength) + " " +
                          SdProbeSha256Hex(SdProbePattern(aLength, (unsigned)aBlock));
    }
};

CSet& Set()
{
    static CSet set;
    return set;
}

void PullBlocks(benchmark::State& aState, unsigned aLength)
{
    CSet& set = Set();
    if (!set.m_ok) {
        aState.SkipWithError("the participants did not start");
        return;
    }
    // The first pull also connects the two participants; it is not measured.
    if (!set.Pull(set.Offer(aLength), aLength)) {
        aState.SkipWithError("the first pull failed");
        return;
    }
    for (auto _ : aState) {
        aState.PauseTiming();
        const int block = set.Offer(aLength);
        aState.ResumeTiming();
        if (!set.Pull(block, aLength)) {
            aState.SkipWithError("a pull failed");
            return;
        }
    }
    aState.SetBytesProcessed((int64_t)aState.iterations() * aLength);
}

void BM_PeerPull16MiB(benchmark::State& aState)
{
    PullBlocks(aState, kBigBlock);
}

void BM_PeerPull4KiB(benchmark::State& aState)
{
    PullBlocks(aState, kSmallBlock);
}

// The reference: iperf3 over 127.0.0.1 with 4096-byte writes (the pieces' size), for one second per iteration.
void BM_Iperf3Loopback(benchmark::State& aState)
{
    double bytes = 0, seconds = 0;
    for (auto _ : aState) {
        CIperfResult result;
        if (!RunIperf3(kSmallBlock, 1, &result)) {
            aState.SkipWithError("iperf3 did not run");
            return;
        }
        bytes += result.m_dBytes;
        seconds += result.m_dSeconds;
        aState.SetIterationTime(result.m_dSeconds);
    }
    aState.counters["MB/s"] = seconds > 0 ? bytes / seconds / 1e6 : 0;
    aState.SetBytesProcessed((int64_t)bytes);
}

} // namespace

BENCHMARK(BM_PeerPull16MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PeerPull4KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Iperf3Loopback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

BENCHMARK_MAIN();
