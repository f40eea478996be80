// Window messages through the window layer, each beside the plain mechanism it stands on: a same-thread
// SendMessage beside a direct call of the procedure; PostMessage + GetMessage / DispatchMessage beside a locked
// deque; a cross-thread SendMessage (a round trip) and a cross-thread PostMessage (the window signals back) beside
// an eventfd ping-pong; 1,000 child windows made and destroyed beside 1,000 records in a hash map.
#include <benchmark/benchmark.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "KwBenchEventFd.h"
#include "KwUserWindows.h"

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kStop = WM_USER + 2;
// Atomic because the procedure runs on the benchmark thread and on a peer's thread. Relaxed order
// is enough, as no other data is handed over through this count.
std::atomic<long> g_Count{0};
// Plain int: it is set before the peer thread starts, and starting the thread makes the value
// visible there.
int g_BackFd = -1;

LRESULT CALLBACK CountingProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kPing) {
        g_Count.fetch_add(1, std::memory_order_relaxed);
        // Only the posted cross-thread ping passes 1. The other pings pass 0, so their timings
        // hold no eventfd write and the descriptor need not exist.
        if (aWParam == 1) {
            SignalFd(g_BackFd);
        }
        return 1;
    }
    if (aMessage == kStop) {
        // The quit message goes to the queue of the thread running this procedure, which is why a
        // peer is stopped through its window and not by a call from outside.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

HWND MakeWindow(HWND aParent = nullptr)
{
    static std::once_flag once;
    // Windows are made on the benchmark thread and on peer threads, while the class is registered
    // once for the process.
    std::call_once(once, [] {
        WNDCLASSW cls{};
        cls.lpfnWndProc = &CountingProc;
        cls.lpszClassName = u"KwBenchWindow";
        RegisterClassW(&cls);
    });
    return CreateWindowExW(0, u"KwBenchWindow", u"", aParent != nullptr ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, aParent,
                           nullptr, nullptr, nullptr);
}

// A window on a thread of its own, served by that thread's message loop.
struct CKwPeer
{
    // Returns only once the window exists, so a benchmark can send at once. The window must be
    // created on the new thread, because messages are handled by the thread that created their
    // window.
    CKwPeer()
    {
        // A local the thread captures by reference. The thread does not touch it after the store,
        // and the constructor cannot leave before it has seen that store.
        std::atomic<HWND> made{nullptr};
        m_Thread = std::thread([&] {
            HWND wnd = MakeWindow();
            made.store(wnd);
            MSG msg;
            // Ends on 0 (quit) and also on -1 (error), which a plain truth test would take for a
            // message.
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                DispatchMessageA(&msg);
            }
            // A window can be destroyed only by its own thread, so this follows the loop here and
            // not in the destructor.
            DestroyWindow(wnd);
        });
        while (made.load() == nullptr) {
            std::this_thread::yield();
        }
        m_Window = made.load();
    }
    ~CKwPeer()
    {
        PostMessageA(m_Window, kStop, 0, 0);
        m_Thread.join();
    }
    HWND m_Window = nullptr;
    std::thread m_Thread;
};

void BM_DirectCall(benchmark::State& aState)
{
    // The volatile pointer is read anew for each call, which keeps the compiler from inlining the
    // procedure.
    WNDPROC volatile proc = &CountingProc;
    // A made-up handle will do: kPing returns before the window is used.
    HWND wnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
    for (auto _ : aState) {
        benchmark::DoNotOptimize(proc(wnd, kPing, 0, 0));
    }
}
BENCHMARK(BM_DirectCall);

void BM_SendMessageSameThread(benchmark::State& aState)
{
    HWND wnd = MakeWindow();
    for (auto _ : aState) {
        benchmark::DoNotOptimize(SendMessageW(wnd, kPing, 0, 0));
    }
    DestroyWindow(wnd);
}
BENCHMARK(BM_SendMessageSameThread);

void BM_LockedDequePushPop(benchmark::State& aState)
{
    std::mutex mutex;
    std::deque<MSG> queue;
    for (auto _ : aState) {
        {
            // Two separate lock scopes, like the two separate calls of posting and fetching; the
            // procedure then runs outside both.
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(MSG{nullptr, kPing, 0, 0, 0, {0, 0}});
        }
        MSG msg;
        {
            std::lock_guard<std::mutex> lock(mutex);
            msg = queue.front();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(CountingProc(msg.hwnd, msg.message, 0, 0));
    }
}
BENCHMARK(BM_LockedDequePushPop);

void BM_PostDispatchSameThread(benchmark::State& aState)
{
    HWND wnd = MakeWindow();
    for (auto _ : aState) {
        PostMessageW(wnd, kPing, 0, 0);
        MSG msg;
        // Does not block, since the ping was posted just before.
        GetMessageW(&msg, nullptr, 0, 0);
        DispatchMessageW(&msg);
    }
    DestroyWindow(wnd);
}
BENCHMARK(BM_PostDispatchSameThread);

void BM_EventfdPingPong(benchmark::State& aState)
{
    int forth = eventfd(0, 0);
    int back = eventfd(0, 0);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        for (;;) {
            WaitFd(forth);
            if (stop.load()) {
                break;
            }
            SignalFd(back);
        }
    });
    for (auto _ : aState) {
        SignalFd(forth);
        WaitFd(back);
    }
    // The flag must be set before the wake-up. The other way round, the peer could wake, still
    // read false, answer and wait again, and join would never return.
    stop.store(true);
    SignalFd(forth);
    peer.join();
    close(forth);
    close(back);
}
BENCHMARK(BM_EventfdPingPong)->UseRealTime();

void BM_SendMessageCrossThread(benchmark::State& aState)
{
    CKwPeer peer;
    for (auto _ : aState) {
        // Returns after the peer's loop has run the procedure, so one pass is one full round trip.
        benchmark::DoNotOptimize(SendMessageW(peer.m_Window, kPing, 0, 0));
    }
}
BENCHMARK(BM_SendMessageCrossThread)->UseRealTime();

void BM_PostMessageCrossThread(benchmark::State& aState)
{
    g_BackFd = eventfd(0, 0);
    CKwPeer peer;
    for (auto _ : aState) {
        PostMessageW(peer.m_Window, kPing, 1, 0);
        // Waiting here keeps at most one ping under way.
        WaitFd(g_BackFd);
    }
    // The peer still runs until the scope ends, but each ping has been answered and kStop does not
    // use the descriptor.
    close(g_BackFd);
}
BENCHMARK(BM_PostMessageCrossThread)->UseRealTime();

struct CKwRecord
{
    uintptr_t m_Id;
    std::vector<HWND> m_Children;
};

void BM_MapInsertErase1000(benchmark::State& aState)
{
    std::unordered_map<uintptr_t, std::shared_ptr<CKwRecord>> map;
    // Never reset, so keys do not repeat: the first pass uses 1 to 1000, the second 1001 to 2000.
    uintptr_t next = 1;
    for (auto _ : aState) {
        for (int i = 0; i < 1000; ++i) {
            auto record = std::make_shared<CKwRecord>();
            record->m_Id = next;
            map[next++] = record;
        }
        // Drops the last reference to each record, so freeing them is timed too.
        map.clear();
    }
    aState.SetItemsProcessed(aState.iterations() * 1000);
}
BENCHMARK(BM_MapInsertErase1000);

void BM_CreateDestroy1000Windows(benchmark::State& aState)
{
    HWND parent = MakeWindow();
    std::vector<HWND> children(1000);
    for (auto _ : aState) {
        for (HWND& child : children) {
            child = MakeWindow(parent);
        }
        for (HWND child : children) {
            DestroyWindow(child);
        }
    }
    // Goes last: destroying a parent also destroys its children, which the loop is meant to do one
    // by one.
    DestroyWindow(parent);
    aState.SetItemsProcessed(aState.iterations() * 1000);
}
BENCHMARK(BM_CreateDestroy1000Windows);

} // namespace

BENCHMARK_MAIN();
