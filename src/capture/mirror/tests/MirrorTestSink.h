#pragma once
// A recording sink and the manual-clock helpers of the capture tests.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "IMirrorDriver.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "SimpleUpdateTracker.h"

class CKwTestMirrorSink : public IMirrorDriverSink
{
public:
    explicit CKwTestMirrorSink(int aPriority = 0) : m_Priority(aPriority) {}
    ~CKwTestMirrorSink() override = default;

    void OnMirrorError(int, const char*) override {}
    void OnScreenUpdate(CSimpleUpdateTracker* aUpdate) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Changed.push_back(*aUpdate->GetChangedRegion());
        m_CopiedEmpty = m_CopiedEmpty && aUpdate->GetCopiedRegion()->IsEmpty();
        m_Events.push_back("update");
        m_Wake.notify_all();
    }
    void OnScreenInfo(BYTE* aFrameBuffer, MirrorScreenInfo* aInfo, int aDriverFlag) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Buffer = aFrameBuffer;
        m_Info = *aInfo;
        m_DriverFlag = aDriverFlag;
        m_Events.push_back("info " + std::to_string(aInfo->width) + "x" + std::to_string(aInfo->height));
        m_Wake.notify_all();
    }
    int OnGetPriority() override { return m_Priority; }
    void OnClientOperation1() override {}
    void OnClientOperation2() override {}
    void OnClientOperation3() override {}
    void OnClientOperation4() override {}
    void SetMirrorDriver(HMODULE, int) override {}
    void OnAppListOrDeskFlagChanged() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_AppListCalls;
    }
    void OnUpdatePauseFlag(int aPaused) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back("pause " + std::to_string(aPaused));
        m_Wake.notify_all();
    }

    // The changed regions delivered so far united.
    CRegion AllChanged()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        CRegion all;
        for (const CRegion& r : m_Changed)
            all.UnionWith(r);
        return all;
    }
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Changed.clear();
        m_Events.clear();
    }
    size_t Updates()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Changed.size();
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    int AppListCalls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_AppListCalls;
    }
    MirrorScreenInfo Info()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Info;
    }
    BYTE* Buffer()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Buffer;
    }
    // Moves the manual clock by aStepMs at a time (pumping the calling thread's windows) until aDone holds; false
    // when it did not within aSteps steps. Waits on the sink's progress between steps.
    bool AdvanceUntil(const std::function<bool()>& aDone, int aStepMs = 33, int aSteps = 600)
    {
        for (int i = 0; i < aSteps; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            if (aDone())
                return true;
            KwPlatformClockAdvance(aStepMs);
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Wake.wait_for(lock, std::chrono::milliseconds(20));
        }
        return aDone();
    }

    bool m_CopiedEmpty = true;

private:
    int m_Priority;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::vector<CRegion> m_Changed;
    std::vector<std::string> m_Events;
    int m_AppListCalls = 0;
    MirrorScreenInfo m_Info{};
    BYTE* m_Buffer = nullptr;
    int m_DriverFlag = 0;
};

// Whether aRegion holds all of aRect.
inline bool RegionCovers(const CRegion& aRegion, const RECT& aRect)
{
    return CRegion(aRect).Subtract(aRegion).IsEmpty();
}
