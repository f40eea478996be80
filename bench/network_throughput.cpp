// Loopback throughput of the TCP transport (MB/s, messages/s and process CPU per MB at 64 B, 1 KiB and 64 KiB
// messages), beside a plain blocking-socket loop between two threads and iperf3, all in one run.
//
// The transport runs on the network thread as in the product; its far end is a blocking socket served by a
// thread of the benchmark, so each case measures one direction of the transport:
//   BM_TcpTransportSend  messages sent with SendData (driven by OnSend when the socket is full), read by a thread;
//   BM_TcpTransportRecv  a thread writes the messages, the transport delivers them to its sink with OnReceive;
//   BM_PlainBlockingLoop the same transfer with plain blocking send/recv between two threads, with the system's
//                        socket buffers (second argument 0) and with the 65535-byte buffers the transport sets on
//                        its own socket (1), which hold about one wake-up's worth of loopback traffic;
//   BM_Iperf3            iperf3 -c 127.0.0.1 with the message size as its write length.
// BM_LayerPair sends from a connector of the connection manager to its acceptor, both on the network thread, for
// the plain TCP word (the reference) and the layers on it: package connection and reliable TCP.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "KwConnectionManager.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"
#include "KwPlatformWinsock.h"
#include "KwThread.h"
#include "KwTestThreads.h"
#include "KwThreadManager.h"
#include "transport/KwTransportThreadProxy.h"
#include "transport/KwTransportTcp.h"
#include "network_plain_socket.h"

namespace {

double ProcessCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

unsigned long long TotalBytesFor(size_t aMessageSize)
{
    return aMessageSize <= 64 ? (8ull << 20) : aMessageSize <= 1024 ? (64ull << 20) : (512ull << 20);
}

// One finished flag that a worker sets and the benchmark thread waits for.
class CDone
{
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bDone = true;
        m_Cond.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cond.wait(lock, [&] { return m_bDone; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bDone = false;
};

// A loopback connection: a CKwTransportTcp on the network thread and a blocking socket for a benchmark thread.
struct CTransportPair
{
    CTransportPair()
    {
        CKwThreadManager::Instance();
        SOCKET sListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin;
        std::memset(&sin, 0, sizeof(sin));
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sListen, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
        listen(sListen, 4);
        int nLen = sizeof(sin);
        getsockname(sListen, reinterpret_cast<sockaddr*>(&sin), &nLen);
        m_sPeer = socket(AF_INET, SOCK_STREAM, 0);
        connect(m_sPeer, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
        int nOne = 1;
        setsockopt(m_sPeer, IPPROTO_TCP, TCP_NODELAY, (const char*)&nOne, sizeof(nOne));
        SOCKET sAccepted = accept(sListen, NULL, NULL);
        closesocket(sListen);
        OnNetwork([&] {
            m_pTrpt = new CKwTransportTcp(CKwThreadManager::Instance()->GetThreadReactor(CKwThreadManager::TT_NETWORK));
            m_pTrpt->AddReference();
            m_pTrpt->GetSocket().SetHandle((KW_HANDLE)sAccepted);
            return m_pTrpt->GetSocket().Enable(KW_IPC_SAP::NON_BLOCK);
        });
    }
    ~CTransportPair()
    {
        OnNetwork([&] {
            m_pTrpt->Disconnect(1);
            m_pTrpt->ReleaseReference();
            return 0;
        });
        closesocket(m_sPeer);
    }

    // What the benchmark's sinks open, the thread they live on, and the far end.
    IKwTransport* User() const { return m_pTrpt; }
    CKwThread* UserThread() const { return CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK); }
    SOCKET Peer() const { return m_sPeer; }

    CKwTransportTcp* m_pTrpt = NULL;
    SOCKET m_sPeer = INVALID_SOCKET;
};

// Sends a number of messages, one SendData each, continuing on OnSend (network thread).
class CPumpSink : public IKwTransportSink
{
public:
    CPumpSink(IKwTransport* aTrpt, const std::vector<char>& aPayload, unsigned long long aMessages)
        : m_pTrpt(aTrpt),
          m_Mb((DWORD)aPayload.size(), aPayload.data(), CKwMessageBlock::DONT_DELETE, (DWORD)aPayload.size()),
          m_ullLeft(aMessages)
    {
        m_Mb.SaveChainedReadPtr();
    }
    void Pump()
    {
        for (;;) {
            if (!m_bPending) {
                if (m_ullLeft == 0)
                    return;
                m_Mb.RewindChained(TRUE);
                --m_ullLeft;
                m_bPending = true;
            }
            int rv = m_pTrpt->SendData(m_Mb);
            if (rv == KW_ERROR_PARTIAL_DATA)
                return; // the rest stays in m_Mb; OnSend continues
            if (rv != KW_OK) {
                m_bFailed = true;
                return;
            }
            m_bPending = false;
        }
    }
    void OnReceive(CKwMessageBlock&, IKwTransport*, CKwTransportParameter*) override {}
    void OnSend(IKwTransport*, CKwTransportParameter*) override { Pump(); }
    void OnDisconnect(int, IKwTransport*) override { m_bFailed = true; }

    bool m_bFailed = false;

private:
    IKwTransport* m_pTrpt;
    CKwMessageBlock m_Mb;
    unsigned long long m_ullLeft;
    bool m_bPending = false;
};

// Counts what arrives (network thread) and says when all is there.
class CCountSink : public IKwTransportSink
{
public:
    CCountSink(unsigned long long aTotal, CDone* aDone) : m_ullTotal(aTotal), m_pDone(aDone) {}
    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*) override
    {
        m_ullGot += aData.GetChainedLength();
        if (m_ullGot >= m_ullTotal && !m_bSignalled) {
            m_bSignalled = true;
            m_pDone->Set();
        }
    }
    void OnSend(IKwTransport*, CKwTransportParameter*) override {}
    void OnDisconnect(int, IKwTransport*) override {}

private:
    unsigned long long m_ullTotal;
    unsigned long long m_ullGot = 0;
    bool m_bSignalled = false;
    CDone* m_pDone;
};

void Report(benchmark::State& aState, size_t aMessageSize, unsigned long long aBytes, double aCpuSeconds)
{
    aState.SetBytesProcessed((int64_t)aBytes);
    aState.SetItemsProcessed((int64_t)(aBytes / aMessageSize));
    aState.counters["cpu_ms_per_MB"] = aCpuSeconds * 1000.0 / ((double)aBytes / 1e6);
}

// Messages sent through the pair's user transport (pumped on its thread), read from the far end by a thread.
template <class Pair>
void SendThrough(benchmark::State& aState)
{
    const size_t nSize = (size_t)aState.range(0);
    const unsigned long long ullTotal = TotalBytesFor(nSize);
    std::vector<char> payload(nSize, 's');
    unsigned long long ullBytes = 0;
    double dCpu = 0;
    for (auto _ : aState) {
        Pair pair;
        CPumpSink sink(pair.User(), payload, ullTotal / nSize);
        CDone done;
        double dStart = ProcessCpuSeconds();
        std::thread reader([&] {
            std::vector<char> buf(0x20000);
            unsigned long long got = 0;
            while (got < ullTotal) {
                int n = recv(pair.Peer(), buf.data(), (int)buf.size(), 0);
                if (n <= 0)
                    break;
                got += (unsigned long long)n;
            }
            ullBytes += got;
            done.Set();
        });
        KwTestRunOn(pair.UserThread(), [&] {
            pair.User()->Open(&sink);
            sink.Pump();
            return 0;
        });
        done.Wait();
        reader.join();
        dCpu += ProcessCpuSeconds() - dStart;
        if (sink.m_bFailed)
            aState.SkipWithError("send failed");
    }
    Report(aState, nSize, ullBytes, dCpu);
}

// Messages written to the far end by a thread, counted as the pair's user transport delivers them.
template <class Pair>
void ReceiveThrough(benchmark::State& aState)
{
    const size_t nSize = (size_t)aState.range(0);
    const unsigned long long ullTotal = TotalBytesFor(nSize);
    std::vector<char> payload(nSize, 'r');
    unsigned long long ullBytes = 0;
    double dCpu = 0;
    for (auto _ : aState) {
        Pair pair;
        CDone done;
        CCountSink sink(ullTotal, &done);
        KwTestRunOn(pair.UserThread(), [&] { return pair.User()->Open(&sink); });
        double dStart = ProcessCpuSeconds();
        std::thread writer([&] {
            for (unsigned long long sent = 0; sent < ullTotal;) {
                int n = send(pair.Peer(), payload.data(), (int)nSize, 0);
                if (n <= 0)
                    break;
                sent += (unsigned long long)n;
            }
        });
        done.Wait();
        writer.join();
        dCpu += ProcessCpuSeconds() - dStart;
        ullBytes += ullTotal;
    }
    Report(aState, nSize, ullBytes, dCpu);
}

void BM_TcpTransportSend(benchmark::State& aState)
{
    SendThrough<CTransportPair>(aState);
}

void BM_TcpTransportRecv(benchmark::State& aState)
{
    ReceiveThrough<CTransportPair>(aState);
}

void BM_PlainBlockingLoop(benchmark::State& aState)
{
    const size_t nSize = (size_t)aState.range(0);
    const unsigned long long ullTotal = TotalBytesFor(nSize);
    unsigned long long ullBytes = 0;
    double dCpu = 0;
    const int nBuffer = aState.range(1) != 0 ? 65535 : 0;
    for (auto _ : aState) {
        double dStart = ProcessCpuSeconds();
        ullBytes += PlainSocketTransfer(nSize, ullTotal, nBuffer);
        dCpu += ProcessCpuSeconds() - dStart;
    }
    Report(aState, nSize, ullBytes, dCpu);
}

void BM_Iperf3(benchmark::State& aState)
{
    const size_t nSize = (size_t)aState.range(0);
    CIperfResult result;
    for (auto _ : aState) {
        if (!RunIperf3(nSize, 2, &result)) {
            aState.SkipWithError("iperf3 did not run");
            return;
        }
        aState.SetIterationTime(result.m_dSeconds);
    }
    aState.SetBytesProcessed((int64_t)result.m_dBytes * (int64_t)aState.iterations());
    aState.SetItemsProcessed((int64_t)(result.m_dBytes / nSize) * (int64_t)aState.iterations());
    // CPU of client and server: percent of one CPU over the test time.
    aState.counters["cpu_ms_per_MB"] =
        result.m_dCpuPercent / 100.0 * result.m_dSeconds * 1000.0 / (result.m_dBytes / 1e6);
}

} // namespace

BENCHMARK(BM_TcpTransportSend)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(65536)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpTransportRecv)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(65536)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- Through the transport thread proxy (a user thread sends and receives through CKwTransportThreadProxy).
// The transport is the same CKwTransportTcp on the network thread; the user side runs on a task thread, so every
// send crosses as an event with a copy of the message, and every received chunk comes back as one.

// A user task thread for one benchmark, with a thread proxy over a CTransportPair's transport.
struct CProxyPair
{
    CProxyPair()
    {
        CKwThreadManager::Instance()->CreateUserTaskThread(m_pTask, CKwThreadManager::TF_JOINABLE, TRUE);
        OnNetwork([&] {
            CKwThreadManager* pManager = CKwThreadManager::Instance();
            m_pProxy = new CKwTransportThreadProxy(m_Pair.m_pTrpt, pManager->GetThread(CKwThreadManager::TT_NETWORK),
                                                   m_pTask, 0x10001);
            m_pProxy->AddReference();
            return m_Pair.m_pTrpt->Open(m_pProxy);
        });
    }
    ~CProxyPair()
    {
        KwTestRunOn(m_pTask, [&] {
            m_pProxy->Disconnect(0);
            m_pProxy->ReleaseReference();
            return 0;
        });
        // The proxy names the task thread until its deferred deletion has run on the network thread, which then
        // lets go of the real transport; until then a write-ready callback of the transport still posts to the task
        // thread, so the thread may not go before.
        for (int i = 0; i < 5000 && OnNetwork([&] { return (int)m_Pair.m_pTrpt->GetReference(); }) > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_pTask->Stop(NULL);
        m_pTask->Join(5000);
        m_pTask->Destory(0);
        OnNetwork([] { return 0; });
    }

    IKwTransport* User() const { return m_pProxy; }
    CKwThread* UserThread() const { return m_pTask; }
    SOCKET Peer() const { return m_Pair.m_sPeer; }

    CTransportPair m_Pair;
    CKwThread* m_pTask = NULL;
    CKwTransportThreadProxy* m_pProxy = NULL;
};

void BM_TcpTransportProxySend(benchmark::State& aState)
{
    SendThrough<CProxyPair>(aState);
}

void BM_TcpTransportProxyRecv(benchmark::State& aState)
{
    ReceiveThrough<CProxyPair>(aState);
}

BENCHMARK(BM_TcpTransportProxySend)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(65536)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpTransportProxyRecv)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(65536)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- Connection layers: a connector of the connection manager sends to the acceptor of the matching word.

// Receives the outcome of a connect or an accept (network thread).
class CIndicationSink : public IKwAcceptorConnectorSink
{
public:
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId*) override
    {
        if (aReason == KW_OK && aTrpt && !m_pTrpt) {
            m_pTrpt = aTrpt;
            m_pTrpt->AddReference();
        }
        m_Done.Set();
    }
    IKwTransport* m_pTrpt = NULL;
    CDone m_Done;
};

// A connected client and server of one connection word on 127.0.0.1.
struct CLayerPair
{
    CLayerPair(DWORD aClientWord, DWORD aServerWord)
    {
        CKwThreadManager::Instance();
        OnNetwork([&] {
            CKwConnectionManager* pManager = CKwConnectionManager::Instance();
            if (pManager->CreateConnectionServer(aServerWord, m_pAcceptor) != KW_OK ||
                pManager->CreateConnectionClient(aClientWord, m_pConnector) != KW_OK)
                return -1;
            for (WORD wPort = 47311; wPort < 47411; ++wPort) {
                CKwInetAddr addr("127.0.0.1", wPort);
                if (m_pAcceptor->StartListen(&m_Accepted, addr) == KW_OK)
                    return m_pConnector->AsycConnect(&m_Connected, addr, NULL, NULL);
            }
            return -1;
        });
        m_Connected.m_Done.Wait();
        m_Accepted.m_Done.Wait();
    }
    ~CLayerPair()
    {
        OnNetwork([&] {
            for (IKwTransport* pTrpt : {m_Connected.m_pTrpt, m_Accepted.m_pTrpt}) {
                if (pTrpt) {
                    pTrpt->Disconnect(0);
                    pTrpt->ReleaseReference();
                }
            }
            if (m_pConnector)
                m_pConnector->ReleaseReference();
            if (m_pAcceptor) {
                m_pAcceptor->StopListen(0);
                m_pAcceptor->ReleaseReference();
            }
            return 0;
        });
        // Deferred deletions run from zero-delay timers.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        OnNetwork([] { return 0; });
    }
    bool Ok() const { return m_Connected.m_pTrpt && m_Accepted.m_pTrpt; }

    IKwAcceptor* m_pAcceptor = NULL;
    IKwConnector* m_pConnector = NULL;
    CIndicationSink m_Accepted;
    CIndicationSink m_Connected;
};

// range(0): message size; range(1): client word; range(2): server word.
void BM_LayerPair(benchmark::State& aState)
{
    const size_t nSize = (size_t)aState.range(0);
    const unsigned long long ullTotal = TotalBytesFor(nSize) / 2;
    std::vector<char> payload(nSize, 'l');
    unsigned long long ullBytes = 0;
    double dCpu = 0;
    for (auto _ : aState) {
        CLayerPair pair((DWORD)aState.range(1), (DWORD)aState.range(2));
        if (!pair.Ok()) {
            aState.SkipWithError("no connection");
            return;
        }
        CDone done;
        CCountSink counter(ullTotal, &done);
        CPumpSink pump(pair.m_Connected.m_pTrpt, payload, ullTotal / nSize);
        // Only the transfer is timed: connecting and the deferred deletions at the end are not.
        const auto start = std::chrono::steady_clock::now();
        double dStart = ProcessCpuSeconds();
        OnNetwork([&] {
            pair.m_Accepted.m_pTrpt->Open(&counter);
            pair.m_Connected.m_pTrpt->Open(&pump);
            pump.Pump();
            return 0;
        });
        done.Wait();
        dCpu += ProcessCpuSeconds() - dStart;
        aState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ullBytes += ullTotal;
        if (pump.m_bFailed)
            aState.SkipWithError("send failed");
    }
    Report(aState, nSize, ullBytes, dCpu);
}

void LayerWords(benchmark::internal::Benchmark* aBench)
{
    aBench->ArgNames({"size", "client", "server"});
    for (long word : {0x1L, 0x30000001L, 0x74000001L}) {
        for (long size : {64L, 1024L, 65536L})
            aBench->Args({size, word, word == 0x30000001L ? 0x32000001L : word});
    }
}

BENCHMARK(BM_LayerPair)->Apply(LayerWords)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PlainBlockingLoop)
    ->ArgsProduct({{64, 1024, 65536}, {0, 1}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iperf3)->Arg(64)->Arg(1024)->Arg(65536)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
