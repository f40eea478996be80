// Objects of one thread check the thread of their callers where the build asks for it (the sanitizer builds).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "KwReactorBase.h"
#include "KwReferenceControl.h"
#include "KwTestHome.h"
#include "KwTestLogProbe.h"
#include "KwTimerQueueOrderedList.h"

namespace {

// Runs the same operations first on the thread that made the objects and then on a second one,
// counting assert lines in the log after each. The reactor, timer handler and counted class are
// stubs with empty hooks, so what is tested is the thread check in the base classes and the timer
// queue.
class CNoSocketReactor : public CKwReactorBase
{
public:
    int NotifyHandler(IKwEventHandler*, IKwEventHandler::MASK) override { return KW_OK; }
    int RunEventLoop() override { return KW_OK; }
    int StopEventLoop() override { return KW_OK; }

protected:
    void OnHandleRemoved(KW_HANDLE) override {}
    int OnHandleRegister(KW_HANDLE, IKwEventHandler::MASK, IKwEventHandler*) override { return KW_OK; }
};

class CTimer : public IKwTimerHandler
{
public:
    void OnTimeout(const CKwTimeValue&, void*) override {}
};

// The test holds its instance as a local variable, so the destroy hook deletes nothing.
class CCounted : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
protected:
    void OnReferenceDestroy() override {}
};

#ifdef KW_THREAD_CHECKS
// Compared for equality: a foreign call that logs two asserts fails the test just like one that
// logs none.
const size_t kAssertsPerForeignCall = 1;
#else
const size_t kAssertsPerForeignCall = 0;
#endif

} // namespace

TEST(CKwThreadCheckTest, ForeignCallsAreAssertedOnlyWhereChecksAreOn)
{
    // Declared first and so destroyed last: the folder with the log files outlives the objects
    // that may write to the log.
    CKwTestHome home;
    home.RestartLog();
    CNoSocketReactor reactor;
    ASSERT_EQ(KW_OK, reactor.Open());
    CKwTimerQueueOrderedList queue;
    CCounted counted;
    CTimer timer;

    struct
    {
        const char* m_szWhat;
        std::function<void()> m_Call;
    } cases[] = {
        {"reactor timer", [&] { reactor.ScheduleTimer(&timer, NULL, CKwTimeValue(1, 0), 1); }},
        {"reactor tick", [&] { reactor.ProcessTimerTick(); }},
        {"timer queue", [&] { queue.CancelTimer(&timer); }},
        {"timer check", [&] { queue.CheckExpire(); }},
        {"reference", [&] { counted.AddReference(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        // One probe spans both calls of a case. The owner's call must add nothing, so the second
        // count comes from the foreign call alone.
        CKwTestLogProbe probe;
        c.m_Call();
        EXPECT_EQ(0u, probe.CountContaining("Assert failed: ")) << "the owner's own call";
        // Joining at once means the call has finished before the count is read, and the two
        // threads never use the unlocked objects at the same time.
        std::thread(c.m_Call).join();
        EXPECT_EQ(kAssertsPerForeignCall, probe.CountContaining(" Assert failed: (m_Est).IsOwnerThread()"));
    }
    reactor.Close();
}
