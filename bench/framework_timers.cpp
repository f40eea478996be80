// Timer queues: the cost of scheduling and cancelling one timer in a queue that already holds N, and of firing N
// due timers, for the framework's ordered-list queue beside libevent's timers (a min-heap).
#include <benchmark/benchmark.h>

#include <event2/event.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwTimerQueueOrderedList.h"

namespace {

struct CNopHandler : public IKwTimerHandler
{
    void OnTimeout(const CKwTimeValue&, void*) override { ++m_nFired; }
    long m_nFired = 0;
};

// Expiries spread over 10 s, as the connections' keep-alive and time-out timers are.
CKwTimeValue RandomInterval(std::mt19937& aRng)
{
    long usec = std::uniform_int_distribution<long>(1000, 10000000)(aRng);
    return CKwTimeValue(usec / 1000000, usec % 1000000);
}

void BM_KwScheduleCancel(benchmark::State& aState)
{
    const int n = (int)aState.range(0);
    std::mt19937 rng(1);
    CKwTimerQueueOrderedList queue;
    std::vector<CNopHandler> resident(n);
    for (CNopHandler& h : resident)
        queue.ScheduleTimer(&h, NULL, RandomInterval(rng), 1);
    CNopHandler probe;
    for (auto _ : aState) {
        queue.ScheduleTimer(&probe, NULL, RandomInterval(rng), 1);
        queue.CancelTimer(&probe);
    }
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_KwScheduleCancel)->RangeMultiplier(10)->Range(10, 10000);

void BM_LibeventScheduleCancel(benchmark::State& aState)
{
    const int n = (int)aState.range(0);
    std::mt19937 rng(1);
    event_base* base = event_base_new();
    std::vector<event*> resident;
    for (int i = 0; i < n; ++i) {
        event* ev = evtimer_new(
            base, [](evutil_socket_t, short, void*) {}, NULL);
        CKwTimeValue tv = RandomInterval(rng);
        timeval t = {tv.GetSec(), tv.GetUsec()};
        evtimer_add(ev, &t);
        resident.push_back(ev);
    }
    event* probe = evtimer_new(
        base, [](evutil_socket_t, short, void*) {}, NULL);
    for (auto _ : aState) {
        CKwTimeValue tv = RandomInterval(rng);
        timeval t = {tv.GetSec(), tv.GetUsec()};
        evtimer_add(probe, &t);
        evtimer_del(probe);
    }
    event_free(probe);
    for (event* ev : resident)
        event_free(ev);
    event_base_free(base);
    aState.SetItemsProcessed(aState.iterations());
}
BENCHMARK(BM_LibeventScheduleCancel)->RangeMultiplier(10)->Range(10, 10000);

// Fill N timers due within 1 ms, let them come due, then fire them all: per-timer cost of expiry (schedule
// cost measured separately in the fill figure).
void BM_KwFillAndExpire(benchmark::State& aState)
{
    const int n = (int)aState.range(0);
    std::mt19937 rng(2);
    std::vector<CNopHandler> handlers(n);
    // One queue for every round, as libevent's case keeps one event base.
    CKwTimerQueueOrderedList queue;
    double fillNs = 0;
    int rounds = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (CNopHandler& h : handlers)
            queue.ScheduleTimer(&h, NULL, CKwTimeValue(0, std::uniform_int_distribution<long>(0, 1000)(rng)), 1);
        fillNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        ++rounds;
        KwPlatformClockAdvance(2);
        aState.ResumeTiming();
        benchmark::DoNotOptimize(queue.CheckExpire(NULL));
    }
    aState.counters["fill_ns_per_timer"] = fillNs / rounds / n;
    aState.SetItemsProcessed(aState.iterations() * n);
}
// Fixed rounds: libevent's case sleeps 1.5 ms a round outside the measured part, and left to pick its own count from
// the measured microseconds it ran hundreds of thousands of rounds (minutes a case). Both cases run the same rounds.
BENCHMARK(BM_KwFillAndExpire)->RangeMultiplier(10)->Range(10, 10000)->Iterations(500);

void BM_LibeventFillAndExpire(benchmark::State& aState)
{
    const int n = (int)aState.range(0);
    std::mt19937 rng(2);
    event_base* base = event_base_new();
    std::vector<event*> events;
    long fired = 0;
    for (int i = 0; i < n; ++i)
        events.push_back(evtimer_new(
            base, [](evutil_socket_t, short, void* aArg) { ++*(long*)aArg; }, &fired));
    double fillNs = 0;
    int rounds = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (event* ev : events) {
            timeval t = {0, std::uniform_int_distribution<long>(0, 1000)(rng)};
            evtimer_add(ev, &t);
        }
        fillNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        ++rounds;
        // libevent reads the real clock: wait until every timer is due (outside the measured part).
        std::this_thread::sleep_for(std::chrono::microseconds(1500));
        aState.ResumeTiming();
        event_base_loop(base, EVLOOP_NONBLOCK);
    }
    aState.counters["fill_ns_per_timer"] = fillNs / rounds / n;
    for (event* ev : events)
        event_free(ev);
    event_base_free(base);
    aState.SetItemsProcessed(aState.iterations() * n);
}
BENCHMARK(BM_LibeventFillAndExpire)->RangeMultiplier(10)->Range(10, 10000)->Iterations(500);

} // namespace

BENCHMARK_MAIN();
