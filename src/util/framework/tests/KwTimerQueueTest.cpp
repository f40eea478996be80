// Time values, the ordered-list timer queue and the timer wrapper. Time moves only through the platform clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "KwError.h"
#include "KwEventQueue.h"
#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "KwTimerQueueOrderedList.h"
#include "KwTimerWrapper.h"

namespace {

struct TimeValueCase
{
    const char* name;
    CKwTimeValue value;
    long sec;
    long usec;
};

TEST(CKwTimeValueTest, NormalisesAndConverts)
{
    timeval tv;
    tv.tv_sec = 3;
    tv.tv_usec = 1500000;
    const TimeValueCase cases[] = {
        {"one second minus one microsecond", CKwTimeValue(1, -1), 0, 999999},
        {"minus one second plus one microsecond", CKwTimeValue(-1, 1), 0, -999999},
        {"microseconds carry into seconds", CKwTimeValue(0, 2500000), 2, 500000},
        {"negative microseconds borrow", CKwTimeValue(0, -2500000), -2, -500000},
        {"sign follows the seconds", CKwTimeValue(2, -500000), 1, 500000},
        {"negative seconds, positive microseconds", CKwTimeValue(-2, 500000), -1, -500000},
        {"double", CKwTimeValue(1.25), 1, 250000},
        {"negative double", CKwTimeValue(-1.25), -1, -250000},
        {"timeval", CKwTimeValue(tv), 4, 500000},
        {"seconds only are not normalised", CKwTimeValue(7L), 7, 0},
        {"an int is seconds", CKwTimeValue(3), 3, 0},
        {"sum carries", CKwTimeValue(1, 600000) + CKwTimeValue(0, 600000), 2, 200000},
        {"difference borrows", CKwTimeValue(2, 100000) - CKwTimeValue(0, 200000), 1, 900000},
        {"difference goes negative", CKwTimeValue(1, 0) - CKwTimeValue(2, 500000), -1, -500000},
    };
    for (const TimeValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sec, c.value.GetSec());
        EXPECT_EQ(c.usec, c.value.GetUsec());
    }

    EXPECT_EQ(2345, CKwTimeValue(2, 345678).GetTotalInMsec());
    EXPECT_EQ(2345678, CKwTimeValue(2, 345678).GetTotalInUsec());
    EXPECT_EQ(2147483647L, CKwTimeValue::s_tvMax.GetSec());
    EXPECT_EQ(999999L, CKwTimeValue::s_tvMax.GetUsec());

    struct MsecCase
    {
        long ms;
        long sec;
        long usec;
    };
    const MsecCase msecCases[] = {{2345, 2, 345000}, {-1500, -1, -500000}, {999, 0, 999000}, {0, 0, 0}};
    for (const MsecCase& c : msecCases) {
        CKwTimeValue value;
        value.SetByTotalMsec(c.ms);
        EXPECT_EQ(c.sec, value.GetSec()) << c.ms;
        EXPECT_EQ(c.usec, value.GetUsec()) << c.ms;
    }

    // Seconds are compared first, then microseconds.
    EXPECT_LT(CKwTimeValue(1, 999999), CKwTimeValue(2, 0));
    EXPECT_GT(CKwTimeValue(0, -1), CKwTimeValue(-1, 0));
    EXPECT_LE(CKwTimeValue(3, 5), CKwTimeValue(3, 5));
    EXPECT_NE(CKwTimeValue(3, 5), CKwTimeValue(3, 6));
}

TEST(CKwTimeValueTest, TimeOfDayIsTheWallClockAndTimersUseTheMonotonicOne)
{
    CKwTimeValue wallBefore = CKwTimeValue::GetTimeOfDay();
    CKwTimeValue monoBefore = CKwTimeValue::GetMonotonicTime();
    EXPECT_GT(wallBefore.GetSec(), 1600000000L); // after 2020: seconds since 1970, not since 1601
    KwPlatformWallClockShift(-3600 * 1000LL);
    CKwTimeValue wallAfter = CKwTimeValue::GetTimeOfDay();
    CKwTimeValue monoAfter = CKwTimeValue::GetMonotonicTime();
    EXPECT_LT(wallAfter, wallBefore);
    EXPECT_GE(monoAfter, monoBefore);
}

// The monotonic time is the platform's tick of the moment: never behind a tick read before it, never ahead of one
// read after it, on several threads at once, at the normal speed and at a faster one; and a clock advance is seen by
// the next read.
TEST(CKwTimeValueTest, MonotonicTimeIsThePlatformTickOfTheMoment)
{
    auto readAround = [](std::atomic<int>* aWrong) {
        ULONGLONG last = GetTickCount64();
        int changes = 0;
        for (int i = 0; i < 2000000 && changes < 20; ++i) {
            const ULONGLONG before = GetTickCount64();
            const int64_t ours = CKwTimeValue::GetMonotonicTime().GetTotalInMsec();
            const ULONGLONG after = GetTickCount64();
            if (ours < (int64_t)before || ours > (int64_t)after)
                ++*aWrong;
            if (after != last) {
                ++changes;
                last = after;
            }
        }
    };
    for (const double speed : {1.0, 37.0}) {
        SCOPED_TRACE(speed);
        KwPlatformClockSetSpeed(speed);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(readAround, &wrong);
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(0, wrong.load());
    }
    KwPlatformClockSetSpeed(1.0);

    int64_t before = 0;
    for (int i = 0; i < 1000; ++i)
        before = CKwTimeValue::GetMonotonicTime().GetTotalInMsec();
    KwPlatformClockAdvance(5000);
    EXPECT_GE(CKwTimeValue::GetMonotonicTime().GetTotalInMsec(), before + 5000);
}

// Records each expiry; can reschedule or cancel itself from inside OnTimeout.
class CRecordingHandler : public IKwTimerHandler
{
public:
    CRecordingHandler(std::vector<std::string>* aLog, const char* aName) : m_pLog(aLog), m_Name(aName) {}
    void OnTimeout(const CKwTimeValue& aCurTime, void* aArg) override
    {
        m_Fired.push_back(aCurTime);
        m_pArgs.push_back(aArg);
        if (m_pLog)
            m_pLog->push_back(m_Name);
        if (m_pQueueToCancel)
            m_pQueueToCancel->CancelTimer(this);
        if (m_pQueueToReschedule) {
            CKwTimerQueueOrderedList* q = m_pQueueToReschedule;
            m_pQueueToReschedule = NULL;
            m_RescheduleResult = q->ScheduleTimer(this, aArg, m_Reschedule, 1);
        }
    }
    std::vector<CKwTimeValue> m_Fired;
    std::vector<void*> m_pArgs;
    std::vector<std::string>* m_pLog;
    std::string m_Name;
    CKwTimerQueueOrderedList* m_pQueueToCancel = NULL;
    CKwTimerQueueOrderedList* m_pQueueToReschedule = NULL;
    CKwTimeValue m_Reschedule;
    int m_RescheduleResult = -1;
};

TEST(CKwTimerQueueTest, CountsRunOutAndZeroMeansForEver)
{
    struct Case
    {
        DWORD count;
        int steps;
        size_t expectedFires;
    };
    const Case cases[] = {{1, 5, 1}, {3, 6, 3}, {0, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CKwTimerQueueOrderedList queue;
        CRecordingHandler handler(NULL, "t");
        int arg = 0;
        ASSERT_EQ(KW_OK, queue.ScheduleTimer(&handler, &arg, CKwTimeValue(0, 100000), c.count));
        int expiredTotal = 0;
        for (int i = 0; i < c.steps; ++i) {
            KwPlatformClockAdvance(100);
            expiredTotal += queue.CheckExpire(NULL);
        }
        EXPECT_EQ(c.expectedFires, handler.m_Fired.size());
        EXPECT_EQ((int)c.expectedFires, expiredTotal);
        ASSERT_FALSE(handler.m_pArgs.empty());
        EXPECT_EQ(&arg, handler.m_pArgs.front());
        // A counted timer is gone after its last expiry.
        EXPECT_EQ(c.count == 0 ? KW_OK : KW_ERROR_NOT_FOUND, queue.CancelTimer(&handler));
    }
}

TEST(CKwTimerQueueTest, MissedPeriodsAreSkippedNotMadeUp)
{
    CKwTimerQueueOrderedList queue;
    CRecordingHandler handler(NULL, "t");
    CKwTimeValue start = CKwTimerQueueBase::GetNow();
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&handler, NULL, CKwTimeValue(0, 100000), 0));

    KwPlatformClockAdvance(450); // the thread was busy through the expiries at 100..400 ms
    CKwTimeValue remain;
    EXPECT_EQ(1, queue.CheckExpire(&remain));
    ASSERT_EQ(1u, handler.m_Fired.size());
    // The next expiry is at 500 ms: at most 50 ms from now (less whatever real time passed meanwhile).
    EXPECT_LE(remain.GetTotalInMsec(), 50);
    EXPECT_GT(remain.GetTotalInUsec(), 0);

    KwPlatformClockAdvance(50);
    EXPECT_EQ(1, queue.CheckExpire(NULL));
    ASSERT_EQ(2u, handler.m_Fired.size());
    EXPECT_GE((handler.m_Fired[1] - start).GetTotalInMsec(), 500);
}

// Exposes the node operations, so that equal expiries can be set exactly.
class CNodeQueue : public CKwTimerQueueOrderedList
{
public:
    using CKwTimerQueueOrderedList::EraseNode;
    using CKwTimerQueueOrderedList::GetEarliestTime;
    using CKwTimerQueueOrderedList::PopFirstNode;
    using CKwTimerQueueOrderedList::PushNode;
    using CKwTimerQueueOrderedList::RePushNode;
    using CKwTimerQueueOrderedList::SetSequence;
};

TEST(CKwTimerQueueTest, OrderAndReplacement)
{
    std::vector<std::string> log;
    CKwTimerQueueOrderedList queue;
    CRecordingHandler early(&log, "early"), middle(&log, "middle"), late(&log, "late");
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&late, NULL, CKwTimeValue(0, 300000), 1));
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&middle, NULL, CKwTimeValue(0, 200000), 1));
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&early, NULL, CKwTimeValue(0, 500000), 1));
    // Scheduling a handler again replaces its timer.
    EXPECT_EQ(KW_ERROR_FOUND, queue.ScheduleTimer(&early, NULL, CKwTimeValue(0, 100000), 1));
    EXPECT_EQ(3u, queue.GetCount());
    KwPlatformClockAdvance(1000);
    EXPECT_EQ(3, queue.CheckExpire(NULL));
    EXPECT_EQ((std::vector<std::string>{"early", "middle", "late"}), log);
    EXPECT_EQ(0u, queue.GetCount());

    // Equal expiries: the node queued last comes first, whether pushed new or re-pushed.
    CNodeQueue nodes;
    CRecordingHandler a(NULL, "a"), b(NULL, "b"), c(NULL, "c"), d(NULL, "d");
    auto node = [](IKwTimerHandler* aEh, long aSec) {
        CKwTimerQueueBase::CNode n;
        n.m_pEh = aEh;
        n.m_tvExpired = CKwTimeValue(aSec, 0);
        n.m_dwCount = 1;
        return n;
    };
    EXPECT_EQ(0, nodes.PushNode(node(&a, 5)));
    EXPECT_EQ(0, nodes.PushNode(node(&b, 5)));
    EXPECT_EQ(0, nodes.PushNode(node(&c, 9)));
    EXPECT_EQ(0, nodes.RePushNode(node(&d, 5)));
    EXPECT_EQ(1, nodes.PushNode(node(&a, 5))); // replaced: now the newest of the three at 5 s
    std::vector<IKwTimerHandler*> order;
    CKwTimerQueueBase::CNode out;
    while (nodes.GetCount() > 0 && nodes.PopFirstNode(out) == 0)
        order.push_back(out.m_pEh);
    EXPECT_EQ((std::vector<IKwTimerHandler*>{&a, &d, &b, &c}), order);
}

// Long random runs of queueing, requeueing, cancelling and popping, checked step by step against a plain list kept
// in the same order (earliest first, the newest first among equal expiries). Few distinct expiries, so equal ones
// are common; counts large enough that the queue grows many times over; and runs that start near the end of the
// queue's sequence, so that it is renumbered under them.
TEST(CKwTimerQueueTest, RandomRunsKeepTheOrderOfAPlainList)
{
    struct Case
    {
        const char* name;
        int handlers;
        int steps;
        int expiries; // distinct expiry seconds
        uint32_t startSequence;
        int popWeight; // of 10; the rest is split between queueing and cancelling
    };
    const Case cases[] = {
        {"few handlers, many equal expiries", 8, 4000, 3, 0, 3},
        {"growing past a thousand", 3000, 20000, 50, 0, 1},
        {"steady count, heavy churn", 600, 30000, 20, 0, 4},
        {"sequence runs out early", 200, 6000, 4, 0xFFFFFFFFu - 150, 3},
        {"sequence runs out over a full queue", 1000, 9000, 10, 0xFFFFFFFFu - 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::vector<CRecordingHandler> handlers(c.handlers, CRecordingHandler(NULL, "h"));
        CNodeQueue queue;
        queue.SetSequence(c.startSequence);
        std::vector<CKwTimerQueueBase::CNode> model; // the expected order
        auto erase = [&model](IKwTimerHandler* aEh) {
            for (auto it = model.begin(); it != model.end(); ++it) {
                if (it->m_pEh == aEh) {
                    model.erase(it);
                    return true;
                }
            }
            return false;
        };
        auto insert = [&model](const CKwTimerQueueBase::CNode& aNode) {
            auto it = model.begin();
            while (it != model.end() && it->m_tvExpired < aNode.m_tvExpired)
                ++it;
            model.insert(it, aNode);
        };
        for (int step = 0; step < c.steps; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            IKwTimerHandler* eh = &handlers[std::uniform_int_distribution<int>(0, c.handlers - 1)(rng)];
            if (op < c.popWeight) {
                CKwTimerQueueBase::CNode out;
                if (model.empty()) {
                    ASSERT_EQ(-1, queue.GetEarliestTime(out.m_tvExpired));
                    continue;
                }
                ASSERT_EQ(0, queue.PopFirstNode(out)) << "step " << step;
                ASSERT_EQ(model.front().m_pEh, out.m_pEh) << "step " << step;
                ASSERT_EQ(model.front().m_pArg, out.m_pArg);
                ASSERT_EQ(model.front().m_tvExpired, out.m_tvExpired);
                model.erase(model.begin());
            } else if (op < c.popWeight + (10 - c.popWeight) / 3) {
                const bool had = erase(eh);
                ASSERT_EQ(had ? 0 : 1, queue.EraseNode(eh)) << "step " << step;
            } else {
                CKwTimerQueueBase::CNode node;
                node.m_pEh = eh;
                node.m_pArg = reinterpret_cast<void*>((uintptr_t)step);
                node.m_tvExpired = CKwTimeValue(std::uniform_int_distribution<int>(1, c.expiries)(rng), 0);
                node.m_dwCount = 1;
                const bool had = erase(eh);
                insert(node);
                if (!had && op % 2 == 0)
                    ASSERT_EQ(0, queue.RePushNode(node)) << "step " << step;
                else
                    ASSERT_EQ(had ? 1 : 0, queue.PushNode(node)) << "step " << step;
            }
            ASSERT_EQ(model.size(), (size_t)queue.GetCount()) << "step " << step;
            CKwTimeValue earliest;
            if (!model.empty()) {
                ASSERT_EQ(0, queue.GetEarliestTime(earliest));
                ASSERT_EQ(model.front().m_tvExpired, earliest) << "step " << step;
            }
        }
        // Drained, the whole remaining order matches.
        CKwTimerQueueBase::CNode out;
        for (const CKwTimerQueueBase::CNode& expected : model) {
            ASSERT_EQ(0, queue.PopFirstNode(out));
            ASSERT_EQ(expected.m_pEh, out.m_pEh);
        }
        CKwTimeValue earliest;
        EXPECT_EQ(-1, queue.GetEarliestTime(earliest));
    }
}

TEST(CKwTimerQueueTest, ArgumentErrorsAndRemainingTime)
{
    CKwTimerQueueOrderedList queue;
    CRecordingHandler handler(NULL, "t");
    struct Case
    {
        const char* name;
        IKwTimerHandler* handler;
        CKwTimeValue interval;
        DWORD count;
        int expected;
    };
    const Case cases[] = {
        {"NULL handler", NULL, CKwTimeValue(1, 0), 1, KW_ERROR_INVALID_ARG},
        {"zero interval repeating", &handler, CKwTimeValue::s_tvZero, 0, KW_ERROR_INVALID_ARG},
        {"negative interval counted", &handler, CKwTimeValue(-1, 0), 2, KW_ERROR_INVALID_ARG},
        {"zero interval one shot", &handler, CKwTimeValue::s_tvZero, 1, KW_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, queue.ScheduleTimer(c.handler, NULL, c.interval, c.count));
    }
    EXPECT_EQ(KW_ERROR_INVALID_ARG, queue.CancelTimer(NULL));

    // The zero-interval one-shot fires at the next check, then the queue is empty.
    CKwTimeValue remain;
    EXPECT_EQ(1, queue.CheckExpire(&remain));
    EXPECT_EQ(CKwTimeValue::s_tvMax, remain);
    EXPECT_EQ(KW_ERROR_NOT_FOUND, queue.CancelTimer(&handler));
}

// A queue with no near timer is checked on every pass of its thread's loop: its "remain=" line marks the change
// into that state, once, and again only after a near timer came and went.
TEST(CKwTimerQueueTest, FarRemainingTimeIsLoggedOncePerStretch)
{
    CKwTestLogProbe probe;
    CKwTimerQueueOrderedList queue;
    CRecordingHandler handler(NULL, "t");
    CKwTimeValue remain;
    for (int i = 0; i < 5; ++i)
        queue.CheckExpire(&remain);
    queue.CheckExpire(); // without the argument the state is not judged
    EXPECT_EQ(1u, probe.CountContaining("CheckExpire, remain="));
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&handler, NULL, CKwTimeValue(60, 0), 1));
    queue.CheckExpire(&remain);
    EXPECT_EQ(1u, probe.CountContaining("CheckExpire, remain="));
    ASSERT_EQ(KW_OK, queue.CancelTimer(&handler));
    queue.CheckExpire(&remain);
    queue.CheckExpire(&remain);
    EXPECT_EQ(2u, probe.CountContaining("CheckExpire, remain="));
}

TEST(CKwTimerQueueTest, HandlerMayRescheduleOrCancelItselfInsideOnTimeout)
{
    // "Due again at once" means due at the time the check began: hold the clock still so a slow handler
    // (sanitizer build) cannot push the rescheduled expiry past it.
    CKwTestClockHeld held;
    CKwTimerQueueOrderedList queue;

    CRecordingHandler cancelling(NULL, "c");
    cancelling.m_pQueueToCancel = &queue;
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&cancelling, NULL, CKwTimeValue(0, 100000), 0));

    // Rescheduled inside OnTimeout with an expiry already due: handled within the same check.
    CRecordingHandler rescheduling(NULL, "r");
    rescheduling.m_pQueueToReschedule = &queue;
    rescheduling.m_Reschedule = CKwTimeValue::s_tvZero;
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&rescheduling, NULL, CKwTimeValue(0, 100000), 1));

    KwPlatformClockAdvance(100);
    EXPECT_EQ(3, queue.CheckExpire(NULL));
    EXPECT_EQ(1u, cancelling.m_Fired.size());
    EXPECT_EQ(2u, rescheduling.m_Fired.size());
    EXPECT_EQ(KW_OK, rescheduling.m_RescheduleResult); // its one-shot node was gone before the call
    EXPECT_EQ(0u, queue.GetCount());

    KwPlatformClockAdvance(1000);
    EXPECT_EQ(0, queue.CheckExpire(NULL));
}

TEST(CKwTimerQueueTest, WallClockJumpsNeitherFreezeNorFireTimers)
{
    CKwTimerQueueOrderedList queue;
    CRecordingHandler handler(NULL, "t");
    ASSERT_EQ(KW_OK, queue.ScheduleTimer(&handler, NULL, CKwTimeValue(10, 0), 1));
    queue.CheckExpire(NULL);

    KwPlatformWallClockShift(2 * 3600 * 1000LL); // clock set ahead by two hours
    EXPECT_EQ(0, queue.CheckExpire(NULL));
    KwPlatformWallClockShift(-4 * 3600 * 1000LL); // and back by four
    EXPECT_EQ(0, queue.CheckExpire(NULL));

    KwPlatformClockAdvance(10000); // real time passes: the timer fires on time
    EXPECT_EQ(1, queue.CheckExpire(NULL));
}

// Checks in a tight row, where the wall clock mostly stays in one millisecond, then a shift of the wall clock:
// the very next check logs the change, and only a real change is logged.
TEST(CKwTimerQueueTest, WallClockShiftIsLoggedByTheNextCheck)
{
    struct Case
    {
        const char* name;
        LONGLONG shiftMs;
        size_t fallBack;
        size_t jumpAhead;
    };
    const Case cases[] = {
        {"back a minute", -60 * 1000LL, 1, 0},
        {"back two hours", -2 * 3600 * 1000LL, 1, 0},
        {"ahead two hours", 2 * 3600 * 1000LL, 0, 1},
        {"ahead a millisecond", 1, 0, 0},
    };
    CKwTimerQueueOrderedList queue;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 1000; ++i)
            queue.CheckExpire(NULL);
        CKwTestLogProbe probe;
        for (int i = 0; i < 1000; ++i)
            queue.CheckExpire(NULL);
        EXPECT_EQ(0u, probe.CountContaining("CheckExpire, time fall back!"));
        EXPECT_EQ(0u, probe.CountContaining("CheckExpire, big jump ahead!"));
        KwPlatformWallClockShift(c.shiftMs);
        queue.CheckExpire(NULL);
        EXPECT_EQ(c.fallBack, probe.CountContaining("CheckExpire, time fall back!"));
        EXPECT_EQ(c.jumpAhead, probe.CountContaining("CheckExpire, big jump ahead!"));
    }
}

class CRecordingSink : public CKwTimerWrapperSink
{
public:
    void OnTimer(CKwTimerWrapper* aId) override
    {
        m_Ids.push_back(aId);
        if (m_bThrow)
            throw 42;
    }
    std::vector<CKwTimerWrapper*> m_Ids;
    bool m_bThrow = false;
};

TEST(CKwTimerWrapperTest, RunsOnTheCallingThreadsQueue)
{
    ASSERT_NE(nullptr, CKwThreadManager::Instance());
    CRecordingSink sink;
    CKwTimerWrapper wrapper;
    EXPECT_EQ(KW_OK, wrapper.Cancel()); // never scheduled

    ASSERT_EQ(KW_OK, wrapper.Schedule(&sink, CKwTimeValue(0, 100000), 3));
    EXPECT_TRUE(wrapper.IsScheduled());
    for (int i = 0; i < 3; ++i) {
        KwPlatformClockAdvance(100);
        size_t expected = (size_t)i + 1;
        EXPECT_TRUE(KwPlatformPumpUntil([&] { return sink.m_Ids.size() >= expected; }, 5000));
    }
    KwTestAdvance(300); // every step makes the tick due: a fourth expiry would run
    ASSERT_EQ(3u, sink.m_Ids.size());
    EXPECT_EQ(&wrapper, sink.m_Ids[0]);
    EXPECT_TRUE(wrapper.IsScheduled()); // stays set after the last expiry
    EXPECT_EQ(KW_ERROR_NOT_FOUND, wrapper.Cancel());
    EXPECT_FALSE(wrapper.IsScheduled());

    // An exception out of the sink is caught; the periodic timer goes on.
    CRecordingSink throwing;
    throwing.m_bThrow = true;
    CKwTimerWrapper periodic;
    ASSERT_EQ(KW_OK, periodic.Schedule(&throwing, CKwTimeValue(0, 50000), 0));
    KwPlatformClockAdvance(50);
    EXPECT_TRUE(KwPlatformPumpUntil([&] { return throwing.m_Ids.size() >= 1; }, 5000));
    KwPlatformClockAdvance(50);
    EXPECT_TRUE(KwPlatformPumpUntil([&] { return throwing.m_Ids.size() >= 2; }, 5000));
    // Rescheduling an active wrapper replaces its timer.
    EXPECT_EQ(KW_OK, periodic.Schedule(&throwing, CKwTimeValue(0, 50000), 1));
    EXPECT_EQ(KW_OK, periodic.Cancel());
}

TEST(CKwTimerWrapperTest, ThreadWithoutTimerQueueIsRefused)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    ASSERT_NE(nullptr, pManager);

    // A thread the framework does not know.
    int rvForeign = -1;
    std::thread foreign([&] {
        CRecordingSink sink;
        CKwTimerWrapper wrapper;
        rvForeign = wrapper.Schedule(&sink, CKwTimeValue(1, 0), 1);
    });
    foreign.join();
    EXPECT_EQ(KW_ERROR_NULL_POINTER, rvForeign);

    // A task thread made without a timer queue.
    CKwThread* pThread = NULL;
    ASSERT_EQ(KW_OK, pManager->CreateUserTaskThread(pThread, CKwThreadManager::TF_JOINABLE, FALSE));
    EXPECT_EQ(nullptr, pManager->GetThreadTimerQueue(pThread->GetThreadType()));
    struct CScheduleEvent : public IKwEvent
    {
        int OnEventFire() override
        {
            CRecordingSink sink;
            CKwTimerWrapper wrapper;
            return wrapper.Schedule(&sink, CKwTimeValue(1, 0), 1);
        }
    };
    EXPECT_EQ(KW_ERROR_NULL_POINTER, pThread->GetEventQueue()->SendEvent(new CScheduleEvent));
    pThread->Stop(NULL);
    EXPECT_EQ(KW_OK, pThread->Join(5000));
    pThread->Destory(0);
}

} // namespace
