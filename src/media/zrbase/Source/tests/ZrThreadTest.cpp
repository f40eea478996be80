/*
 * Checks what a thread start gives back, when the id and the active flag change, where an escaping
 * exception goes, and when a processor mask can stop a start. The tests share a procedure that
 * waits on an event: a test that resets this event before the start can look at a thread that is
 * certainly still running. It then signals the event and joins with WaitForExit(INFINITE) before
 * it reads the counters. The affinity rows also change the platform layer's version profile, which
 * their fixture puts back.
 */
#include "ZrThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "KwPlatformModules.h"
#include "ZrSyncObject.h"
#include "ZrTestLogCapture.h"

namespace {

// A procedure and a handler for the threads under test, recording where and how often they ran.
struct ZrTestWork
{
    std::atomic<int> m_runs{0};
    std::atomic<int> m_handled{0};
    std::atomic<DWORD> m_procThread{0};
    std::atomic<DWORD> m_handlerThread{0};
    bool m_throw = false;
    ZrThreadEvent m_release{1, 1, nullptr}; // the procedure waits for it; signalled unless a test holds it

    DWORD Proc()
    {
        // Stored before the wait while m_runs is raised after it, so a run count of 0 can still go
        // with a known thread.
        m_procThread = GetCurrentThreadId();
        m_release.Wait(INFINITE);
        ++m_runs;
        if (m_throw)
            throw std::runtime_error("procedure failed");
        return 7;
    }
    DWORD Handler()
    {
        m_handlerThread = GetCurrentThreadId();
        ++m_handled;
        // An int, so a catch of std::exception alone would let it escape from the thread.
        throw 3; // swallowed as well
    }
};

TEST(ZrThreadTest, StartWithAnEmptyProcedureMakesNoThread)
{
    size_t handles = KwPlatformLiveHandleCount();
    EXPECT_EQ(ZrThread::Start(FastDelegate0()), nullptr);
    EXPECT_EQ(KwPlatformLiveHandleCount(), handles);
}

TEST(ZrThreadTest, ObjectWithoutThreadHasEndedAlready)
{
    ZrThread thread;
    EXPECT_EQ(thread.WaitForExit(0), 1);
    EXPECT_EQ(thread.IsThreadActive(), 0);
    EXPECT_EQ(thread.GetThreadId(), 0u);
    ZrTestLogCapture log;
    // With no thread there is only the warning; the second line, about a failed TerminateThread,
    // comes when a thread is running.
    thread.Terminate();
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Warning: !!!ZrThread::Terminate: Thread will be killed by force!!!"});
}

TEST(ZrThreadTest, ThreadRunsItsProcedureAndClearsItsIdAtTheEnd)
{
    ZrTestWork work;
    // Must come before Start: the new thread may run at once, pass the signalled event and end
    // before the checks below.
    work.m_release.Reset();
    ZrThread* thread = ZrThread::Start(MakeDelegate(&work, &ZrTestWork::Proc), 0, THREAD_PRIORITY_HIGHEST);
    ASSERT_NE(thread, nullptr);
    DWORD id = thread->GetThreadId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(thread->IsThreadActive(), 1);
    EXPECT_EQ(thread->WaitForExit(0), 0);
    work.m_release.Signal();
    EXPECT_EQ(thread->WaitForExit(INFINITE), 1);
    EXPECT_EQ(work.m_procThread.load(), id);
    EXPECT_EQ(work.m_runs.load(), 1);
    EXPECT_EQ(thread->GetThreadId(), 0u);
    EXPECT_EQ(thread->IsThreadActive(), 0);
    delete thread;
}

TEST(ZrThreadTest, AnEscapingExceptionReachesTheHandlerOnceOnTheThread)
{
    for (bool withHandler : {true, false}) {
        ZrTestWork work;
        work.m_throw = true;
        // Holds back the throw until the handler is set, since a handler can be given only after
        // Start has returned the object.
        work.m_release.Reset();
        ZrThread* thread = ZrThread::Start(MakeDelegate(&work, &ZrTestWork::Proc));
        ASSERT_NE(thread, nullptr);
        if (withHandler)
            thread->SetExceptHandler(MakeDelegate(&work, &ZrTestWork::Handler));
        // Read while the procedure is held, because the id is 0 once the thread has ended.
        DWORD id = thread->GetThreadId();
        work.m_release.Signal();
        EXPECT_EQ(thread->WaitForExit(INFINITE), 1);
        EXPECT_EQ(thread->GetThreadId(), 0u);
        EXPECT_EQ(work.m_handled.load(), withHandler ? 1 : 0);
        if (withHandler) {
            EXPECT_EQ(work.m_handlerThread.load(), id);
        }
        delete thread;
    }
}

TEST(ZrThreadTest, TerminateLetsARunningThreadGoOn)
{
    ZrTestWork work;
    work.m_release.Reset();
    ZrThread* thread = ZrThread::Start(MakeDelegate(&work, &ZrTestWork::Proc));
    ASSERT_NE(thread, nullptr);
    ZrTestLogCapture log;
    // Terminate logs two lines and changes nothing: the procedure still runs to its end after the
    // signal.
    thread->Terminate();
    EXPECT_EQ(log.Count("Warning: !!!ZrThread::Terminate: Thread will be killed by force!!!"), 1u);
    EXPECT_EQ(log.Count("'!!!ZrThread::Terminate: TerminateThread' failed"), 1u);
    EXPECT_EQ(thread->IsThreadActive(), 1) << "no thread is killed";
    work.m_release.Signal();
    EXPECT_EQ(thread->WaitForExit(INFINITE), 1);
    EXPECT_EQ(work.m_runs.load(), 1);
    delete thread;
}

// One row: the reported platform, whether the version query fails, which mask is asked for, and
// whether Start should give a thread.
struct AffinityCase
{
    const char* m_name;
    DWORD m_platform;
    bool m_versionFails;
    bool m_validMask;
    bool m_starts;
};

class ZrThreadAffinityTest : public ::testing::TestWithParam<AffinityCase>
{
protected:
    void TearDown() override
    {
        // The profile and both failure switches outlive a test, so they are set back even after a
        // failed assertion.
        KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
        KwPlatformSetVersionFails(true, false);
        KwPlatformSetVersionFails(false, false);
    }
};

TEST_P(ZrThreadAffinityTest, MaskIsAppliedOnlyOnTheNtFamily)
{
    const AffinityCase& row = GetParam();
    KwPlatformSetVersionProfile(row.m_platform, row.m_platform == VER_PLATFORM_WIN32_NT ? 6 : 4, 1, 1000, "");
    KwPlatformSetVersionFails(true, row.m_versionFails);
    KwPlatformSetVersionFails(false, row.m_versionFails);
    // Processor 63 is no processor of this machine: the system refuses a mask of it alone.
    DWORD_PTR mask = row.m_validMask ? 1 : DWORD_PTR(1) << 63;
    ZrTestWork work;
    ZrTestLogCapture log;
    // Taken after work has made its event, so the later comparison sees only handles that Start
    // left open.
    size_t handles = KwPlatformLiveHandleCount();
    ZrThread* thread = ZrThread::Start(MakeDelegate(&work, &ZrTestWork::Proc), 0, 0, mask);
    if (row.m_starts) {
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(thread->WaitForExit(INFINITE), 1);
        EXPECT_EQ(work.m_runs.load(), 1);
        delete thread;
        EXPECT_EQ(log.Count("SetThreadAffinityMask"), 0u);
    } else {
        EXPECT_EQ(thread, nullptr);
        EXPECT_EQ(log.Count("'ERROR: ZrThread::StartThread: SetThreadAffinityMask' failed with error 0x80070057"), 1u);
        EXPECT_EQ(work.m_runs.load(), 0) << "a thread whose start failed ran its procedure";
        EXPECT_EQ(KwPlatformLiveHandleCount(), handles) << "the suspended thread was left behind";
    }
}

// In the last row the platform is NT but the query for it fails, so the refused mask is never
// applied and the thread starts.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZrThreadAffinityTest,
    ::testing::Values(AffinityCase{"NtValidMask", VER_PLATFORM_WIN32_NT, false, true, true},
                      AffinityCase{"NtRefusedMask", VER_PLATFORM_WIN32_NT, false, false, false},
                      AffinityCase{"NineXIgnoresMask", VER_PLATFORM_WIN32_WINDOWS, false, false, true},
                      AffinityCase{"UnknownVersionIgnoresMask", VER_PLATFORM_WIN32_NT, true, false, true}),
    [](const ::testing::TestParamInfo<AffinityCase>& aInfo) { return std::string(aInfo.param.m_name); });

// A class that runs its own member as its thread, as the queue and the timer do.
class ZrTestOwnThread : public ZrThread
{
public:
    // The delegate keeps a pointer to this object, so the object must stay in place and outlive
    // its thread.
    ZrTestOwnThread() { SetThreadProc(MakeDelegate(this, &ZrTestOwnThread::Run)); }
    int Begin() { return StartThread(0, 0, 0); }
    int Begin(FastDelegate0 aProc)
    {
        SetThreadProc(aProc);
        return StartThread(0, 0, 0);
    }
    std::atomic<int> m_runs{0};

private:
    DWORD Run()
    {
        ++m_runs;
        return 0;
    }
};

TEST(ZrThreadTest, DerivedClassesStartTheirStoredProcedure)
{
    ZrTestOwnThread thread;
    ASSERT_EQ(thread.Begin(), 1);
    EXPECT_EQ(thread.WaitForExit(INFINITE), 1);
    EXPECT_EQ(thread.m_runs.load(), 1);
    // The empty delegate replaces the stored Run, and StartThread answers 0 for it.
    EXPECT_EQ(thread.Begin(FastDelegate0()), 0);
}

} // namespace
