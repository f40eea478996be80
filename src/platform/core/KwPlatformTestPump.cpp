#include "KwPlatformTestPump.h"

#include <chrono>

#include "KwPlatformClock.h"
#include "KwPlatformThreadQueue.h"

bool KwPlatformPumpUntil(std::function<bool()> aDone, DWORD aTimeoutMs)
{
    CKwMsgQueue* queue = KwQueueCurrent();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(KwPlatformScaleWait(aTimeoutMs));
    CKwFilter filter;
    for (;;) {
        if (aDone && aDone()) {
            return true;
        }
        if (queue == nullptr) {
            return false;
        }
        MSG msg;
        bool any = false;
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
        long long rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (rest <= 0) {
            return aDone ? aDone() : false;
        }
        if (any) {
            continue;
        }
        int timerWait = KwQueueRealWait(queue->m_Timers.NextWait(filter));
        if (timerWait >= 0 && timerWait < rest) {
            rest = timerWait;
        }
        KwQueueWaitForWork(queue, filter, static_cast<int>(rest));
    }
}

void KwPlatformPumpFor(DWORD aMs)
{
    KwPlatformPumpUntil(nullptr, aMs);
}
