#include "KwPlatformTestPump.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "KwPlatformDebug.h"
#include "KwPlatformThreads.h"
#include "internal/KwPlatformThreadQueue.h"

namespace {

// Longest idle sleep between two looks at the condition: short enough that a flag set by another thread is seen
// at once, long enough that an idle pump costs nothing.
constexpr long long kIdleSliceMs = 5;

void Report(const char* aWho, const char* aWhat, const char* aFailed, DWORD aRealMs)
{
    std::string text =
        std::string(aWho) + ": " + aWhat + " " + aFailed + " within " + std::to_string(aRealMs) + " ms\n";
    OutputDebugStringA(text.c_str());
}

// Runs the messages of the calling thread's queue that are ready now, stopping early once aDone (when given)
// holds; true when there was one. A WM_QUIT is dropped: a test's pump is not the program's loop. A queue kept full
// (a stream's messages) is left at aDeadline, but never before kDrainMs of running: a pump of 0 ms still runs out
// what is ready now, however slow the machine.
constexpr auto kDrainMs = std::chrono::milliseconds(2000);

bool RunReady(const std::function<bool()>& aDone, std::chrono::steady_clock::time_point aDeadline)
{
    bool any = false;
    MSG msg;
    const auto until = std::max(aDeadline, std::chrono::steady_clock::now() + kDrainMs);
    while (!(aDone && aDone()) && !(any && std::chrono::steady_clock::now() >= until) &&
           PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (msg.message != WM_QUIT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return any;
}

struct CKwQueueLook
{
    bool m_Settled = true;
    unsigned long long m_Sleeps = 0;
};

CKwQueueLook LookAtQueue(DWORD aThread)
{
    CKwQueueLook look;
    std::shared_ptr<CKwMsgQueue> queue = KwQueueOfThread(aThread);
    if (!queue) {
        return look; // no queue, nothing to run there
    }
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(queue->m_Mutex);
        if (queue->m_Gone) {
            return look;
        }
        look.m_Sleeps = queue->m_Sleeps;
        // A sleeping owner found nothing for it; anything since then took its wake.
        if (!queue->m_Sleeping || queue->m_WakeTaken || !queue->m_Incoming.empty()) {
            look.m_Settled = false;
            return look;
        }
        fds = queue->m_SleepFds;
    }
    for (pollfd& fd : fds) {
        fd.revents = 0;
    }
    look.m_Settled = poll(fds.data(), fds.size(), 0) == 0;
    return look;
}

} // namespace

bool KwPlatformPumpUntil(std::function<bool()> aDone, DWORD aRealMs, const char* aWhat)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(aRealMs);
    CKwFilter filter;
    for (;;) {
        if (aDone && aDone()) {
            return true;
        }
        if (queue == nullptr) {
            return false; // the thread is ending: nothing will come
        }
        // Rounded up, so the pump never ends before its deadline.
        long long rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        bool any = RunReady(aDone, deadline);
        if (aDone && aDone()) {
            return true;
        }
        if (rest <= 0) {
            bool done = aDone && aDone();
            if (!done && aWhat != nullptr) {
                Report("KwPlatformPumpUntil", aWhat, "did not happen", aRealMs);
            }
            return done;
        }
        if (any) {
            continue;
        }
        long long wait = rest < kIdleSliceMs ? rest : kIdleSliceMs;
        // Without a condition nothing needs looking at: sleep up to the next timer or the deadline.
        if (!aDone) {
            wait = rest;
        }
        int timerWait = KwQueueRealWait(queue->m_Timers.NextWait(filter));
        if (timerWait >= 0 && timerWait < wait) {
            wait = timerWait;
        }
        KwQueueWaitForWork(queue, filter, static_cast<int>(wait));
    }
}

void KwPlatformPumpFor(DWORD aRealMs)
{
    KwPlatformPumpUntil(nullptr, aRealMs);
}

bool KwPlatformSettle(const std::vector<DWORD>& aThreads, DWORD aRealMs, const char* aWhat)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(aRealMs);
    CKwMsgQueue* queue = KwQueueCurrent();
    const DWORD self = GetCurrentThreadId();
    CKwFilter filter;
    bool lastSettled = false;
    std::vector<unsigned long long> lastSleeps(aThreads.size(), 0);
    for (;;) {
        bool settled = queue == nullptr || !RunReady(nullptr, deadline);
        std::vector<unsigned long long> sleeps(aThreads.size(), 0);
        for (size_t i = 0; i < aThreads.size(); ++i) {
            if (aThreads[i] == self) {
                continue;
            }
            CKwQueueLook look = LookAtQueue(aThreads[i]);
            settled = settled && look.m_Settled;
            sleeps[i] = look.m_Sleeps;
        }
        if (settled && lastSettled && sleeps == lastSleeps) {
            return true;
        }
        lastSettled = settled;
        lastSleeps.swap(sleeps);
        if (Clock::now() >= deadline) {
            if (aWhat != nullptr) {
                Report("KwPlatformSettle", aWhat, "did not settle", aRealMs);
            }
            return false;
        }
        if (!lastSettled && queue != nullptr) {
            // Another thread is still at work: wait a moment, but wake for anything sent our way.
            KwQueueWaitForWork(queue, filter, 1);
        }
    }
}
