#include "KwPlatformTestPump.h"

#include <chrono>
#include <string>

#include "KwPlatformDebug.h"
#include "KwPlatformThreadQueue.h"

namespace {

// Longest idle sleep between two looks at the condition: short enough that a flag set by another thread is seen
// at once, long enough that an idle pump costs nothing.
constexpr long long kIdleSliceMs = 5;

void ReportTimeOut(const char* aWhat, DWORD aRealMs)
{
    std::string text =
        std::string("KwPlatformPumpUntil: ") + aWhat + " did not happen within " + std::to_string(aRealMs) + " ms\n";
    OutputDebugStringA(text.c_str());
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
        bool any = false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (msg.message != WM_QUIT) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (aDone && aDone()) {
                return true;
            }
        }
        if (rest <= 0) {
            bool done = aDone && aDone();
            if (!done && aWhat != nullptr) {
                ReportTimeOut(aWhat, aRealMs);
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
