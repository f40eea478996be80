// The queue's registration points: wait sources asked per queue, window-gone observers told once per window.
#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformThreads.h"

namespace {

constexpr UINT kHookReadyMsg = WM_APP + 0x31;
constexpr uintptr_t kHookCookie = 0x5eed;

// A descriptor of the test's own, watched as a socket would be: readiness becomes a posted thread message.
class CKwFakeWaitSource : public IKwWaitSource
{
public:
    CKwFakeWaitSource() : m_Fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~CKwFakeWaitSource() override { close(m_Fd); }

    void Signal()
    {
        uint64_t one = 1;
        EXPECT_EQ(write(m_Fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    void Collect(DWORD aThreadId, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aCookies) override
    {
        m_Collects++;
        m_Threads.push_back(aThreadId);
        aFds.push_back(pollfd{m_Fd, POLLIN, 0});
        aCookies.push_back(kHookCookie);
    }
    void Dispatch(const pollfd* aFds, const uintptr_t* aCookies, size_t aCount) override
    {
        for (size_t i = 0; i < aCount; ++i) {
            EXPECT_EQ(aCookies[i], kHookCookie);
            if ((aFds[i].revents & POLLIN) != 0) {
                uint64_t value = 0;
                EXPECT_EQ(read(m_Fd, &value, sizeof value), static_cast<ssize_t>(sizeof value));
                PostThreadMessageA(GetCurrentThreadId(), kHookReadyMsg, 0, 0);
            }
        }
    }

    const int m_Fd;
    std::atomic<int> m_Collects{0};
    std::vector<DWORD> m_Threads; // only the owner thread writes it
};

// Drains what is there without waiting; gives the messages of kind aMessage.
int TakeHookReady()
{
    int count = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        count += msg.message == kHookReadyMsg ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(CKwMsgQueueHooksTest, WaitSourceReadinessBecomesAPostedMessageOnlyWhileAdded)
{
    CKwFakeWaitSource source;
    TakeHookReady(); // makes the queue
    ASSERT_TRUE(KwPlatformAddWaitSource(GetCurrentThreadId(), &source));
    ASSERT_TRUE(KwPlatformAddWaitSource(GetCurrentThreadId(), &source)); // once, however often
    EXPECT_EQ(TakeHookReady(), 0);
    source.Signal();
    EXPECT_EQ(TakeHookReady(), 1);
    ASSERT_FALSE(source.m_Threads.empty());
    EXPECT_EQ(source.m_Threads.back(), GetCurrentThreadId());

    ASSERT_TRUE(KwPlatformRemoveWaitSource(GetCurrentThreadId(), &source));
    const int collects = source.m_Collects;
    source.Signal();
    EXPECT_EQ(TakeHookReady(), 0);
    EXPECT_EQ(source.m_Collects, collects);
}

TEST(CKwMsgQueueHooksTest, WaitSourceAddedFromAnotherThreadWakesAWaitingQueue)
{
    CKwFakeWaitSource source;
    source.Signal(); // ready before anyone watches it
    std::promise<DWORD> started;
    std::atomic<UINT> got{0};
    std::thread waiter([&] {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        started.set_value(GetCurrentThreadId());
        if (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            got = msg.message;
        }
        KwPlatformRemoveWaitSource(GetCurrentThreadId(), &source);
    });
    DWORD thread = started.get_future().get();
    ASSERT_TRUE(KwPlatformAddWaitSource(thread, &source));
    waiter.join();
    EXPECT_EQ(got, kHookReadyMsg);
}

namespace {

// Adds aLate to the asking thread from another thread during the first Collect after Arm(): a wake that comes after
// the queue's look at its sources and before its sleep.
class CKwAddingSource : public IKwWaitSource
{
public:
    explicit CKwAddingSource(IKwWaitSource* aLate) : m_Late(aLate) {}

    void Arm() { m_Armed = true; }
    void Collect(DWORD aThreadId, std::vector<pollfd>&, std::vector<uintptr_t>&) override
    {
        if (m_Armed.exchange(false)) {
            std::thread([&] { m_Added = KwPlatformAddWaitSource(aThreadId, m_Late) != FALSE; }).join();
        }
    }
    void Dispatch(const pollfd*, const uintptr_t*, size_t) override {}

    IKwWaitSource* const m_Late;
    std::atomic<bool> m_Armed{false};
    std::atomic<bool> m_Added{false};
};

} // namespace

TEST(CKwMsgQueueHooksTest, WakeBetweenTheLookAndTheSleepIsNotLost)
{
    constexpr UINT kWatchdogMsg = WM_APP + 0x32;
    CKwFakeWaitSource late;
    late.Signal(); // ready from the start: only a queue that never looks at it can miss it
    CKwAddingSource adding(&late);
    std::promise<DWORD> started;
    std::promise<UINT> first;
    std::thread waiter([&] {
        KwPlatformAddWaitSource(GetCurrentThreadId(), &adding);
        TakeHookReady(); // makes the queue and settles the wake of that add
        started.set_value(GetCurrentThreadId());
        adding.Arm();
        WaitMessage(); // its first look at the sources is the one before its sleep
        MSG msg;
        first.set_value(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) ? msg.message : 0);
        TakeHookReady();
        KwPlatformRemoveWaitSource(GetCurrentThreadId(), &adding);
        KwPlatformRemoveWaitSource(GetCurrentThreadId(), &late);
    });
    const DWORD thread = started.get_future().get();
    std::future<UINT> result = first.get_future();
    bool watchdog = false;
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        watchdog = true;
        PostThreadMessageA(thread, kWatchdogMsg, 0, 0); // a sleeping queue still hears a post
    }
    const UINT message = result.get();
    waiter.join();
    EXPECT_TRUE(adding.m_Added);
    EXPECT_FALSE(watchdog) << "the queue slept without watching the source added before its sleep";
    EXPECT_EQ(message, kHookReadyMsg);
}

TEST(CKwMsgQueueHooksTest, OnlyTheQueuesASourceWasAddedToAskIt)
{
    CKwFakeWaitSource source;
    std::promise<DWORD> started;
    std::promise<void> done;
    std::thread other([&] {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        started.set_value(GetCurrentThreadId());
        done.get_future().wait();
        KwPlatformRemoveWaitSource(GetCurrentThreadId(), &source);
    });
    ASSERT_TRUE(KwPlatformAddWaitSource(started.get_future().get(), &source));
    const uint64_t before = KwPlatformWaitSourceCollects();
    for (int i = 0; i < 100; ++i) {
        TakeHookReady();
    }
    EXPECT_EQ(KwPlatformWaitSourceCollects(), before);
    EXPECT_EQ(source.m_Collects, 0);
    done.set_value();
    other.join();
}

TEST(CKwMsgQueueHooksTest, AddingToAThreadWithoutAQueueFails)
{
    CKwFakeWaitSource source;
    DWORD ended = 0;
    std::thread([&] { ended = GetCurrentThreadId(); }).join(); // never made a queue
    SetLastError(0);
    EXPECT_FALSE(KwPlatformAddWaitSource(ended, &source));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    EXPECT_FALSE(KwPlatformAddWaitSource(GetCurrentThreadId(), nullptr));
}

namespace {

LRESULT CALLBACK HookWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

HWND MakeHookWindow()
{
    static const ATOM atom = [] {
        WNDCLASSA cls{};
        cls.lpfnWndProc = &HookWindowProc;
        cls.lpszClassName = "KwPlatformTestHookWindow";
        return RegisterClassA(&cls);
    }();
    return CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Records each window it is told of, with whether the window still answered then and on which thread.
class CKwGoneRecorder : public IKwWindowGoneObserver
{
public:
    struct CKwGone
    {
        HWND m_Window;
        bool m_StillThere;
        DWORD m_Thread;
    };
    void OnWindowGone(HWND aWindow) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Gone.push_back(CKwGone{aWindow, IsWindow(aWindow) != FALSE, GetCurrentThreadId()});
    }
    std::vector<CKwGone> Gone(HWND aWindow)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<CKwGone> out;
        for (const CKwGone& gone : m_Gone) {
            if (gone.m_Window == aWindow) {
                out.push_back(gone);
            }
        }
        return out;
    }

    std::mutex m_Mutex;
    std::vector<CKwGone> m_Gone;
};

} // namespace

TEST(CKwMsgQueueHooksTest, WindowGoneObserverHearsOfEachWindowOnceAfterItLeft)
{
    static CKwGoneRecorder recorder; // outlives windows other tests may still destroy
    KwPlatformAddWindowGoneObserver(&recorder);

    HWND destroyed = MakeHookWindow();
    ASSERT_NE(destroyed, nullptr);
    ASSERT_TRUE(DestroyWindow(destroyed));
    EXPECT_FALSE(DestroyWindow(destroyed));

    HWND first = nullptr;
    HWND second = nullptr;
    DWORD ending = 0;
    std::thread([&] {
        ending = GetCurrentThreadId();
        first = MakeHookWindow();
        second = MakeHookWindow();
    }).join(); // its windows go with it

    KwPlatformRemoveWindowGoneObserver(&recorder);
    HWND unwatched = MakeHookWindow();
    ASSERT_TRUE(DestroyWindow(unwatched));

    struct CKwCase
    {
        HWND m_Window;
        size_t m_Calls;
        DWORD m_Thread;
    };
    const CKwCase cases[] = {
        {destroyed, 1, GetCurrentThreadId()},
        {first, 1, ending},
        {second, 1, ending},
        {unwatched, 0, 0},
    };
    for (const CKwCase& c : cases) {
        std::vector<CKwGoneRecorder::CKwGone> gone = recorder.Gone(c.m_Window);
        ASSERT_EQ(gone.size(), c.m_Calls);
        for (const auto& g : gone) {
            EXPECT_FALSE(g.m_StillThere);
            EXPECT_EQ(g.m_Thread, c.m_Thread);
        }
    }
}

TEST(CKwMsgQueueHooksTest, ABusyQueueLooksAtAReadySourceEveryFewMessagesNotBeforeEach)
{
    // A source that stays ready: every look that polls it is one Dispatch.
    class CKwAlwaysReady : public IKwWaitSource
    {
    public:
        CKwAlwaysReady()
        {
            EXPECT_EQ(pipe(m_Pipe), 0);
            EXPECT_EQ(write(m_Pipe[1], "x", 1), 1);
        }
        ~CKwAlwaysReady() override
        {
            close(m_Pipe[0]);
            close(m_Pipe[1]);
        }
        void Collect(DWORD, std::vector<pollfd>& aFds, std::vector<uintptr_t>& aCookies) override
        {
            aFds.push_back(pollfd{m_Pipe[0], POLLIN, 0});
            aCookies.push_back(kHookCookie);
        }
        void Dispatch(const pollfd*, const uintptr_t*, size_t) override { m_nDispatches++; }
        int m_Pipe[2] = {-1, -1};
        int m_nDispatches = 0;
    };
    constexpr UINT kWork = WM_APP + 0x32;
    constexpr int kMessages = 40;
    CKwAlwaysReady source;
    TakeHookReady();
    ASSERT_TRUE(KwPlatformAddWaitSource(GetCurrentThreadId(), &source));
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), kWork, 0, 0));
    }
    MSG msg;
    int got = 0;
    while (got < kMessages && PeekMessageA(&msg, nullptr, kWork, kWork, PM_REMOVE)) {
        ++got;
    }
    EXPECT_EQ(got, kMessages);
    // Polled on the first look and then on every ninth: never starved, and not a system call per message.
    EXPECT_GE(source.m_nDispatches, kMessages / 9);
    EXPECT_LE(source.m_nDispatches, kMessages / 9 + 1);
    // With no message waiting every look polls.
    const int before = source.m_nDispatches;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, kWork, kWork, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, kWork, kWork, PM_REMOVE));
    EXPECT_EQ(source.m_nDispatches, before + 2);
    ASSERT_TRUE(KwPlatformRemoveWaitSource(GetCurrentThreadId(), &source));
}
