// Cross-thread events: post-to-run latency (a round trip: post there, signal back) and throughput (a burst of
// posts, the last one signals back), for the network thread's reactor and a task thread, beside an eventfd
// ping-pong between two threads (the floor) and boost::asio::post onto an io_context run by another thread. The
// benchmark thread runs on the first processor given, every thread it hands work to on the second; with one
// processor given they all share it.
#include <benchmark/benchmark.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "KwBenchEventFd.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwThread.h"
#include "KwThreadManager.h"

namespace {

void BM_EventfdPingPong(benchmark::State& aState)
{
    int forth = eventfd(0, 0);
    CBackSignal back;
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        PinToBenchSide(1);
        for (;;) {
            WaitFd(forth);
            if (stop.load(std::memory_order_relaxed))
                break;
            SignalFd(back.m_Fd);
        }
    });
    for (auto _ : aState) {
        SignalFd(forth);
        WaitFd(back.m_Fd);
    }
    stop = true;
    SignalFd(forth);
    peer.join();
    close(forth);
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_EventfdPingPong)->UseRealTime();

class CSignalEvent : public IKwEvent
{
public:
    explicit CSignalEvent(int aFd) : m_Fd(aFd) {}
    int OnEventFire() override
    {
        if (m_Fd >= 0)
            SignalFd(m_Fd);
        return KW_OK;
    }

private:
    int m_Fd;
};

class CPinEvent : public IKwEvent
{
public:
    int OnEventFire() override
    {
        PinToBenchSide(1);
        return KW_OK;
    }
};

IKwEventQueue* TargetQueue(int aWhich)
{
    static CKwThread* s_pTask = NULL;
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (aWhich == 0)
        return pManager->GetThreadEventQueue(CKwThreadManager::TT_NETWORK);
    if (!s_pTask) {
        pManager->CreateUserTaskThread(s_pTask, CKwThreadManager::TF_JOINABLE, TRUE);
        s_pTask->GetEventQueue()->SendEvent(new CPinEvent);
    }
    return s_pTask->GetEventQueue();
}

// aState.range(0): 0 the network thread's reactor, 1 a task thread.
void BM_KwPostRoundTrip(benchmark::State& aState)
{
    IKwEventQueue* pQueue = TargetQueue((int)aState.range(0));
    CBackSignal back;
    for (auto _ : aState) {
        pQueue->PostEvent(new CSignalEvent(back.m_Fd));
        WaitFd(back.m_Fd);
    }
    aState.SetLabel(aState.range(0) == 0 ? "network reactor" : "task thread");
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_KwPostRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

void BM_KwSendEvent(benchmark::State& aState)
{
    IKwEventQueue* pQueue = TargetQueue((int)aState.range(0));
    for (auto _ : aState)
        pQueue->SendEvent(new CSignalEvent(-1));
    aState.SetLabel(aState.range(0) == 0 ? "network reactor" : "task thread");
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_KwSendEvent)->Arg(0)->Arg(1)->UseRealTime();

const int kBurst = 10000;

void BM_KwPostThroughput(benchmark::State& aState)
{
    IKwEventQueue* pQueue = TargetQueue((int)aState.range(0));
    CBackSignal back;
    for (auto _ : aState) {
        for (int i = 0; i < kBurst - 1; ++i)
            pQueue->PostEvent(new CSignalEvent(-1));
        pQueue->PostEvent(new CSignalEvent(back.m_Fd));
        WaitFd(back.m_Fd);
    }
    aState.SetLabel(aState.range(0) == 0 ? "network reactor" : "task thread");
    aState.SetItemsProcessed(aState.iterations() * kBurst);
}
BENCHMARK(BM_KwPostThroughput)->Arg(0)->Arg(1)->UseRealTime();

struct CAsioRunner
{
    CAsioRunner()
        : m_Guard(boost::asio::make_work_guard(m_Io)), m_Thread([this] {
              PinToBenchSide(1);
              m_Io.run();
          })
    {}
    ~CAsioRunner()
    {
        m_Guard.reset();
        m_Io.stop();
        m_Thread.join();
    }
    boost::asio::io_context m_Io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_Guard;
    std::thread m_Thread;
};

void BM_AsioPostRoundTrip(benchmark::State& aState)
{
    CAsioRunner runner;
    CBackSignal back;
    int fd = back.m_Fd;
    for (auto _ : aState) {
        boost::asio::post(runner.m_Io, [fd] { SignalFd(fd); });
        WaitFd(fd);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_AsioPostRoundTrip)->UseRealTime();

void BM_AsioPostThroughput(benchmark::State& aState)
{
    CAsioRunner runner;
    CBackSignal back;
    int fd = back.m_Fd;
    for (auto _ : aState) {
        for (int i = 0; i < kBurst - 1; ++i)
            boost::asio::post(runner.m_Io, [] {});
        boost::asio::post(runner.m_Io, [fd] { SignalFd(fd); });
        WaitFd(fd);
    }
    aState.SetItemsProcessed(aState.iterations() * kBurst);
}
BENCHMARK(BM_AsioPostThroughput)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The framework's main thread is the benchmark's main thread; the contenders run on the network and task
    // threads.
    if (!CKwThreadManager::Instance())
        return 1;
    BenchCores();
    PinToBenchSide(0);
    TargetQueue(0)->SendEvent(new CPinEvent);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
