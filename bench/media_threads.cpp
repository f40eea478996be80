// The base library's thread with an event queue beside the framework's task thread: post-to-run round trip (post
// there, signal back through an eventfd), SendEvent round trip, and a burst of posts whose last one signals back.
//   media_threads --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "KwBenchEventFd.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "ZrThreadWithEventQueue.h"

namespace {

class ZrBenchEvent : public IZrEvent
{
public:
    explicit ZrBenchEvent(int aFd) : m_fd(aFd) {}
    HRESULT Execute() override
    {
        if (m_fd >= 0)
            SignalFd(m_fd);
        return 0;
    }

private:
    int m_fd;
};

class CKwBenchEvent : public IKwEvent
{
public:
    explicit CKwBenchEvent(int aFd) : m_fd(aFd) {}
    int OnEventFire() override
    {
        if (m_fd >= 0)
            SignalFd(m_fd);
        return KW_OK;
    }

private:
    int m_fd;
};

// One queue of each kind for the whole run.
ZrThreadWithEventQueue* ZrQueue()
{
    static ZrThreadWithEventQueue* s_queue = ZrThreadWithEventQueue::Start();
    return s_queue;
}

IKwEventQueue* KwQueue()
{
    static CKwThread* s_task = nullptr;
    if (s_task == nullptr)
        CKwThreadManager::Instance()->CreateUserTaskThread(s_task, CKwThreadManager::TF_JOINABLE, TRUE);
    return s_task->GetEventQueue();
}

constexpr int kBurst = 10000;

void BM_ZrPostRoundTrip(benchmark::State& aState)
{
    CBackSignal back;
    for (auto _ : aState) {
        (void)ZrQueue()->PostEvent(new ZrBenchEvent(back.m_Fd)); // a refused post would hang the wait
        WaitFd(back.m_Fd);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_ZrPostRoundTrip)->UseRealTime();

void BM_KwPostRoundTrip(benchmark::State& aState)
{
    CBackSignal back;
    for (auto _ : aState) {
        KwQueue()->PostEvent(new CKwBenchEvent(back.m_Fd));
        WaitFd(back.m_Fd);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_KwPostRoundTrip)->UseRealTime();

void BM_ZrSendEvent(benchmark::State& aState)
{
    for (auto _ : aState)
        (void)ZrQueue()->SendEvent(new ZrBenchEvent(-1), INFINITE); // the queue runs for the whole benchmark
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_ZrSendEvent)->UseRealTime();

void BM_KwSendEvent(benchmark::State& aState)
{
    for (auto _ : aState)
        KwQueue()->SendEvent(new CKwBenchEvent(-1));
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_KwSendEvent)->UseRealTime();

void BM_ZrPostThroughput(benchmark::State& aState)
{
    CBackSignal back;
    for (auto _ : aState) {
        for (int i = 0; i < kBurst - 1; ++i)
            (void)ZrQueue()->PostEvent(new ZrBenchEvent(-1));
        (void)ZrQueue()->PostEvent(new ZrBenchEvent(back.m_Fd)); // a refused post would hang the wait
        WaitFd(back.m_Fd);
    }
    aState.SetItemsProcessed(aState.iterations() * kBurst);
}
BENCHMARK(BM_ZrPostThroughput)->UseRealTime();

void BM_KwPostThroughput(benchmark::State& aState)
{
    CBackSignal back;
    for (auto _ : aState) {
        for (int i = 0; i < kBurst - 1; ++i)
            KwQueue()->PostEvent(new CKwBenchEvent(-1));
        KwQueue()->PostEvent(new CKwBenchEvent(back.m_Fd));
        WaitFd(back.m_Fd);
    }
    aState.SetItemsProcessed(aState.iterations() * kBurst);
}
BENCHMARK(BM_KwPostThroughput)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!CKwThreadManager::Instance() || ZrQueue() == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ZrThreadWithEventQueue* queue = ZrQueue();
    ZrThreadWithEventQueue::Stop(queue, 5000);
    return 0;
}
