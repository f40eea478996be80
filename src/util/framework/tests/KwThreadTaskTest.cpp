// Task threads: timers between batches of events, waking for timers without events, sleeping when idle.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "KwError.h"
#include "KwEventQueue.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwThread.h"
#include "KwTestThreads.h"
#include "KwThreadManager.h"
#include "KwTimerQueue.h"

namespace {

struct CTrace
{
    std::mutex m_Mutex;
    std::vector<std::string> m_Items;
    void Add(const std::string& aItem)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Items.push_back(aItem);
    }
    std::vector<std::string> Items()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Items;
    }
};

struct CTimerMark : public IKwTimerHandler
{
    CTrace* m_pTrace;
    std::atomic<int> m_nFired{0};
    void OnTimeout(const CKwTimeValue&, void*) override
    {
        ++m_nFired;
        if (m_pTrace)
            m_pTrace->Add("T");
    }
};

// The scheduler's state letter of one of this process's threads ('S': asleep in a wait), 0 when unreadable.
char KernelThreadState(DWORD aTid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(aTid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t nEnd = line.rfind(')');
    return nEnd != std::string::npos && nEnd + 2 < line.size() ? line[nEnd + 2] : 0;
}

class CTaskFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pManager = CKwThreadManager::Instance();
        ASSERT_NE(nullptr, m_pManager);
        ASSERT_EQ(KW_OK, m_pManager->CreateUserTaskThread(m_pThread, CKwThreadManager::TF_JOINABLE, TRUE));
    }
    void TearDown() override
    {
        if (!m_pThread)
            return;
        m_pThread->Stop(NULL);
        EXPECT_EQ(KW_OK, m_pThread->Join(5000));
        m_pThread->Destory(0);
    }
    CKwThreadManager* m_pManager = NULL;
    CKwThread* m_pThread = NULL;
};

TEST_F(CTaskFixture, DueTimersFireBetweenBatchesOfFiveEvents)
{
    CTrace trace;
    CTimerMark timer;
    timer.m_pTrace = &trace;
    IKwEventQueue* pQueue = m_pThread->GetEventQueue();
    IKwTimerQueue* pTimers = m_pThread->GetTimerQueue();
    ASSERT_NE(nullptr, pTimers);

    // Hold the worker in an event that schedules a 1 s periodic timer, while 12 events queue up behind it.
    HANDLE gate = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::atomic<bool> held{false};
    ASSERT_EQ(KW_OK, pQueue->PostEvent(new CKwTestCallEvent([&] {
        pTimers->ScheduleTimer(&timer, NULL, CKwTimeValue(1, 0), 0);
        held = true;
        WaitForSingleObject(gate, INFINITE);
        return KW_OK;
    })));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return held.load(); }, 10000));
    for (int i = 1; i <= 12; ++i) {
        ASSERT_EQ(KW_OK, pQueue->PostEvent(new CKwTestCallEvent([&trace, i] {
            trace.Add("E" + std::to_string(i));
            KwPlatformClockAdvance(200); // five events make the timer due again
            return KW_OK;
        })));
    }
    KwPlatformClockAdvance(1000);
    SetEvent(gate);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return trace.Items().size() >= 15; }, 10000));

    std::vector<std::string> items = trace.Items();
    items.resize(15);
    EXPECT_EQ((std::vector<std::string>{"T", "E1", "E2", "E3", "E4", "E5", "T", "E6", "E7", "E8", "E9", "E10", "T",
                                        "E11", "E12"}),
              items);
    ASSERT_EQ(KW_OK, pQueue->SendEvent(new CKwTestCallEvent([&] { return pTimers->CancelTimer(&timer); })));
    CloseHandle(gate);
}

TEST_F(CTaskFixture, IdleThreadWakesForItsTimer)
{
    CTimerMark timer;
    timer.m_pTrace = NULL;
    IKwTimerQueue* pTimers = m_pThread->GetTimerQueue();
    ASSERT_EQ(KW_OK, m_pThread->GetEventQueue()->SendEvent(new CKwTestCallEvent(
                         [&] { return pTimers->ScheduleTimer(&timer, NULL, CKwTimeValue(0, 50000), 0); })));
    for (int i = 1; i <= 3; ++i) {
        KwPlatformClockAdvance(50);
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return timer.m_nFired.load() >= i; }, 10000)) << i;
    }
    ASSERT_EQ(KW_OK, m_pThread->GetEventQueue()->SendEvent(
                         new CKwTestCallEvent([&] { return pTimers->CancelTimer(&timer); })));
}

// A worker with nothing to run goes to sleep rather than polling its empty queue for ever: after one event, and
// after a run of events that came one at a time (each one sent when the last had run).
TEST_F(CTaskFixture, IdleThreadSleepsAfterItsEvents)
{
    IKwEventQueue* pQueue = m_pThread->GetEventQueue();
    for (int nEvents : {1, 200}) {
        for (int i = 0; i < nEvents; ++i)
            ASSERT_EQ(KW_OK, pQueue->SendEvent(new CKwTestCallEvent([] { return KW_OK; })));
        EXPECT_TRUE(KwPlatformPumpUntil([&] { return KernelThreadState(m_pThread->GetThreadId()) == 'S'; }, 10000))
            << nEvents << " events";
    }
}

} // namespace
