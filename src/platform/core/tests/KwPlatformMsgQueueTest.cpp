#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformDebug.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWindowLayer.h"
#include "KwTestClockHeld.h"
#include "KwTestPump.h"

namespace {

constexpr UINT kMsgA = WM_USER + 1;
constexpr UINT kMsgB = WM_USER + 2;
constexpr UINT kMsgC = WM_USER + 3;

struct CKwSeen
{
    HWND m_Hwnd;
    UINT m_Message;
    WPARAM m_WParam;
    DWORD m_Thread;
};

// What the recording window procedure saw, from every thread, and an optional reaction per message.
struct CKwRecorder
{
    std::mutex m_Mutex;
    std::vector<CKwSeen> m_Seen;
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> m_React;

    std::vector<UINT> Messages(UINT aFrom = WM_USER)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<UINT> out;
        for (const CKwSeen& seen : m_Seen) {
            if (seen.m_Message >= aFrom) {
                out.push_back(seen.m_Message);
            }
        }
        return out;
    }
    std::vector<UINT> All()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<UINT> out;
        for (const CKwSeen& seen : m_Seen) {
            out.push_back(seen.m_Message);
        }
        return out;
    }
};
CKwRecorder g_Recorder;

LRESULT CALLBACK RecordingProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    {
        std::lock_guard<std::mutex> lock(g_Recorder.m_Mutex);
        g_Recorder.m_Seen.push_back(CKwSeen{aWindow, aMessage, aWParam, GetCurrentThreadId()});
    }
    LRESULT result = 0;
    if (g_Recorder.m_React && g_Recorder.m_React(aWindow, aMessage, aWParam, aLParam, &result)) {
        return result;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

constexpr const char* kClass = "KwPlatformTestWindow";

void RegisterTestClass()
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &RecordingProc;
    cls.cbWndExtra = 4; // as the reactors ask: the slot still holds a pointer
    cls.lpszClassName = kClass;
    RegisterClassA(&cls); // already there when the whole program runs in one process
}

HWND MakeWindow()
{
    RegisterTestClass();
    return CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

class CKwMsgQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(g_Recorder.m_Mutex);
            g_Recorder.m_Seen.clear();
            g_Recorder.m_React = nullptr;
        }
        m_Hwnd = MakeWindow();
        ASSERT_NE(m_Hwnd, nullptr);
        // Start from an empty queue (a previous case in the same process may have left something).
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override
    {
        g_Recorder.m_React = nullptr;
        if (IsWindow(m_Hwnd)) {
            DestroyWindow(m_Hwnd);
        }
    }

    HWND m_Hwnd = nullptr;
};

std::vector<UINT> TakeAll(HWND aWindow = nullptr)
{
    std::vector<UINT> out;
    MSG msg;
    while (PeekMessageA(&msg, aWindow, 0, 0, PM_REMOVE)) {
        out.push_back(msg.message);
        if (msg.message == WM_PAINT) {
            KwPlatformValidateWindow(msg.hwnd);
        }
    }
    return out;
}

// --- classes and windows ----------------------------------------------------------------------------------------

TEST_F(CKwMsgQueueTest, ClassRegistrationRules)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &RecordingProc;
    cls.lpszClassName = "kwplatformtestwindow"; // names compare without case
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&cls), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    cls.lpfnWndProc = nullptr;
    cls.lpszClassName = "KwNoProc";
    EXPECT_EQ(RegisterClassA(&cls), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A class with a live window stays; it goes once the window is gone.
    EXPECT_FALSE(UnregisterClassA(kClass, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    ASSERT_TRUE(DestroyWindow(m_Hwnd));
    EXPECT_TRUE(UnregisterClassA(kClass, nullptr));
    EXPECT_FALSE(UnregisterClassA(kClass, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_EQ(CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    // The atom names the class as well as its name does.
    cls.lpfnWndProc = &RecordingProc;
    cls.cbWndExtra = 4;
    cls.lpszClassName = kClass;
    ATOM atom = RegisterClassA(&cls);
    ASSERT_NE(atom, 0);
    HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(byAtom, nullptr);
    DestroyWindow(byAtom);
}

TEST_F(CKwMsgQueueTest, WindowLongsHoldPointersAndReportBadIndexes)
{
    // Index 0 of a class with 4 extra bytes holds a whole pointer; success leaves the last error alone, so a
    // caller that cleared it can tell a previous value of 0 from a failure.
    int object = 0;
    LONG_PTR pointer = reinterpret_cast<LONG_PTR>(&object);
    SetLastError(0);
    EXPECT_EQ(SetWindowLongPtrA(m_Hwnd, 0, pointer), 0);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(GetWindowLongPtrA(m_Hwnd, 0), pointer);
    EXPECT_EQ(SetWindowLongPtrA(m_Hwnd, 0, 5), pointer);

    struct CKwCase
    {
        HWND m_Window;
        int m_Index;
        DWORD m_Error;
    };
    const CKwCase cases[] = {
        {m_Hwnd, 1, ERROR_INVALID_INDEX}, // the slot would run past the extra bytes
        {m_Hwnd, 8, ERROR_INVALID_INDEX},
        {m_Hwnd, -100, ERROR_INVALID_INDEX},
        {reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFFFFE)), 0, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const CKwCase& c : cases) {
        SetLastError(0);
        EXPECT_EQ(SetWindowLongPtrA(c.m_Window, c.m_Index, 1), 0) << c.m_Index;
        EXPECT_EQ(GetLastError(), c.m_Error) << c.m_Index;
        SetLastError(0);
        EXPECT_EQ(GetWindowLongPtrA(c.m_Window, c.m_Index), 0) << c.m_Index;
        EXPECT_EQ(GetLastError(), c.m_Error) << c.m_Index;
    }

    EXPECT_EQ(SetWindowLongPtrA(m_Hwnd, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtrA(m_Hwnd, GWLP_USERDATA), 77);
    EXPECT_EQ(SetWindowLongA(m_Hwnd, 4, 9), 0);
    EXPECT_EQ(GetWindowLongA(m_Hwnd, 4), 9);
}

TEST_F(CKwMsgQueueTest, CreateAndDestroyCallTheProcedureInOrder)
{
    std::vector<UINT> created = g_Recorder.All();
    EXPECT_EQ(created, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));

    // A window whose WM_CREATE answers -1 is not made; it is destroyed again at once.
    g_Recorder.m_React = [](HWND, UINT aMessage, WPARAM, LPARAM, LRESULT* aResult) {
        if (aMessage == WM_CREATE) {
            *aResult = -1;
            return true;
        }
        return false;
    };
    EXPECT_EQ(MakeWindow(), nullptr);
    g_Recorder.m_React = nullptr;

    std::lock_guard<std::mutex> guard(g_Recorder.m_Mutex);
    g_Recorder.m_Seen.clear();
}

TEST_F(CKwMsgQueueTest, DestroyedWindowIsGoneForEveryone)
{
    ASSERT_TRUE(PostMessageA(m_Hwnd, kMsgA, 0, 0));
    ASSERT_NE(SetTimer(m_Hwnd, 1, 10, nullptr), 0u);
    HWND old = m_Hwnd;

    std::atomic<DWORD> otherError{0};
    std::thread other([&] {
        SetLastError(0);
        if (!DestroyWindow(old)) {
            otherError = GetLastError();
        }
    });
    other.join();
    EXPECT_EQ(otherError.load(), static_cast<DWORD>(ERROR_ACCESS_DENIED)); // only its owner destroys it

    ASSERT_TRUE(DestroyWindow(old));
    std::vector<UINT> seen = g_Recorder.All();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], WM_DESTROY);
    EXPECT_EQ(seen.back(), WM_NCDESTROY);

    EXPECT_FALSE(IsWindow(old));
    EXPECT_FALSE(PostMessageA(old, kMsgB, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(DestroyWindow(old));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    // Its queued message and its timer went with it.
    KwPlatformClockAdvance(100);
    EXPECT_TRUE(TakeAll().empty());

    // A new window never gets the old handle.
    m_Hwnd = MakeWindow();
    EXPECT_NE(m_Hwnd, old);
    EXPECT_TRUE(IsWindow(m_Hwnd));
}

// --- order ------------------------------------------------------------------------------------------------------

TEST_F(CKwMsgQueueTest, HandsOutPostedThenPaintThenTimerThenQuit)
{
    ASSERT_NE(SetTimer(m_Hwnd, 5, 100, nullptr), 0u);
    KwPlatformClockAdvance(150);
    PostQuitMessage(3);
    KwPlatformInvalidateWindow(m_Hwnd);
    PostMessageA(m_Hwnd, kMsgA, 1, 0);
    PostThreadMessageA(GetCurrentThreadId(), kMsgB, 2, 0);
    PostMessageA(m_Hwnd, kMsgC, 3, 0);

    std::vector<UINT> seen;
    MSG msg{};
    for (int i = 0; i < 6; ++i) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        seen.push_back(msg.message);
        if (msg.message == WM_PAINT) {
            DispatchMessageA(&msg); // the default procedure validates the window
        }
        if (got == FALSE) {
            EXPECT_EQ(msg.wParam, 3u);
            break;
        }
    }
    EXPECT_EQ(seen, (std::vector<UINT>{kMsgA, kMsgB, kMsgC, WM_PAINT, WM_TIMER, WM_QUIT}));
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(CKwMsgQueueTest, TimerWaitsWhileAnythingIsPostedAndIsCoalesced)
{
    CKwTestClockHeld held; // due times move only with the advances below
    ASSERT_NE(SetTimer(m_Hwnd, 9, 100, nullptr), 0u);
    KwPlatformClockAdvance(1000); // ten periods passed

    // A message posted while the timer is due still goes first, even after an earlier retrieval.
    PostMessageA(m_Hwnd, kMsgA, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kMsgA);
    PostMessageA(m_Hwnd, kMsgB, 0, 0);
    EXPECT_EQ(TakeAll(), (std::vector<UINT>{kMsgB, WM_TIMER})); // one WM_TIMER for the ten periods

    KwPlatformClockAdvance(99);
    EXPECT_TRUE(TakeAll().empty());
    KwPlatformClockAdvance(1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_EQ(msg.hwnd, m_Hwnd);

    ASSERT_TRUE(KillTimer(m_Hwnd, 9));
    KwPlatformClockAdvance(1000);
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_FALSE(KillTimer(m_Hwnd, 9));
}

TEST_F(CKwMsgQueueTest, FiltersAndNoRemove)
{
    PostMessageA(m_Hwnd, kMsgA, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), kMsgB, 0, 0);
    PostMessageA(m_Hwnd, kMsgC, 0, 0);
    PostQuitMessage(0);

    MSG msg;
    struct CKwCase
    {
        HWND m_Window;
        UINT m_Min;
        UINT m_Max;
        UINT m_Expected;
    };
    const CKwCase cases[] = {
        {reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, kMsgB}, // thread messages only
        {m_Hwnd, kMsgC, kMsgC, kMsgC}, // range
        {m_Hwnd, 0, 0, kMsgA}, // the window's own
    };
    for (const CKwCase& c : cases) {
        ASSERT_TRUE(PeekMessageA(&msg, c.m_Window, c.m_Min, c.m_Max, PM_NOREMOVE));
        EXPECT_EQ(msg.message, c.m_Expected);
        ASSERT_TRUE(PeekMessageA(&msg, c.m_Window, c.m_Min, c.m_Max, PM_REMOVE)); // still there to take
        EXPECT_EQ(msg.message, c.m_Expected);
    }
    // WM_QUIT passes any filter.
    ASSERT_TRUE(PeekMessageA(&msg, m_Hwnd, kMsgA, kMsgA, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);

    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFFFFE)), 0, 0), -1);
}

TEST_F(CKwMsgQueueTest, FloodOfPostsIsRefusedNotLost)
{
    int accepted = 0;
    while (PostMessageA(m_Hwnd, kMsgA, static_cast<WPARAM>(accepted), 0) && accepted < 20000) {
        ++accepted;
    }
    EXPECT_EQ(accepted, 10000);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    MSG msg;
    for (int i = 0; i < accepted; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.wParam, static_cast<WPARAM>(i)); // first in, first out, none lost
    }
    EXPECT_TRUE(PostMessageA(m_Hwnd, kMsgA, 0, 0));
}

// --- the same-thread procedure cache ----------------------------------------------------------------------------

struct CKwProcCall
{
    int m_Proc;
    UINT m_Message;
    WPARAM m_WParam;
    bool operator==(const CKwProcCall&) const = default;
};
std::vector<CKwProcCall> g_ProcCalls;

LRESULT CALLBACK FirstTaggedProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage < WM_USER) {
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
    g_ProcCalls.push_back(CKwProcCall{1, aMessage, aWParam});
    if (aMessage == kMsgB) {
        // Re-entered: a send to another window inside this one's handler.
        return SendMessageA(reinterpret_cast<HWND>(aLParam), kMsgA, aWParam + 1, 0) + 100;
    }
    return 10 + static_cast<LRESULT>(aWParam);
}

LRESULT CALLBACK SecondTaggedProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage < WM_USER) {
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
    g_ProcCalls.push_back(CKwProcCall{2, aMessage, aWParam});
    return 20 + static_cast<LRESULT>(aWParam);
}

struct CKwSendOutcome
{
    LRESULT m_Result;
    DWORD m_Error;
    bool operator==(const CKwSendOutcome&) const = default;
};

// Sends, posts and dispatches on one thread while procedures change (here and from another thread) and windows go.
std::vector<CKwSendOutcome> RunProcChanges()
{
    g_ProcCalls.clear();
    std::vector<CKwSendOutcome> out;
    auto send = [&](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam = 0) {
        SetLastError(ERROR_SUCCESS);
        LRESULT result = SendMessageA(aWindow, aMessage, aWParam, aLParam);
        out.push_back(CKwSendOutcome{result, GetLastError()});
    };
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    SetWindowLongPtrA(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FirstTaggedProc));
    SetWindowLongPtrA(second, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SecondTaggedProc));
    send(first, kMsgA, 1);
    send(first, kMsgA, 2);
    send(second, kMsgA, 3);
    send(first, kMsgB, 4, reinterpret_cast<LPARAM>(second));
    send(first, kMsgA, 6);
    SetWindowLongPtrA(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SecondTaggedProc));
    send(first, kMsgA, 7);
    std::thread([first] {
        SetWindowLongPtrA(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FirstTaggedProc));
    }).join();
    send(first, kMsgA, 8);
    PostMessageA(first, kMsgA, 9, 0);
    MSG msg{};
    GetMessageA(&msg, nullptr, 0, 0);
    out.push_back(CKwSendOutcome{DispatchMessageA(&msg), 0});
    DestroyWindow(second);
    send(second, kMsgA, 10);
    SetLastError(ERROR_SUCCESS);
    out.push_back(CKwSendOutcome{PostMessageA(second, kMsgA, 11, 0), GetLastError()});
    send(first, kMsgA, 12);
    DestroyWindow(first);
    send(first, kMsgA, 13);
    return out;
}

TEST_F(CKwMsgQueueTest, SameThreadCallsAgreeWithAndWithoutTheProcCache)
{
    KwPlatformUseOwnProcCache(false);
    std::vector<CKwSendOutcome> plain = RunProcChanges();
    std::vector<CKwProcCall> plainCalls = g_ProcCalls;
    KwPlatformUseOwnProcCache(true);
    std::vector<CKwSendOutcome> cached = RunProcChanges();
    EXPECT_EQ(cached, plain);
    EXPECT_EQ(g_ProcCalls, plainCalls);

    const std::vector<CKwSendOutcome> expected = {{11, 0},
                                                  {12, 0},
                                                  {23, 0},
                                                  {125, 0},
                                                  {16, 0},
                                                  {27, 0},
                                                  {18, 0},
                                                  {19, 0},
                                                  {0, ERROR_INVALID_WINDOW_HANDLE},
                                                  {FALSE, ERROR_INVALID_WINDOW_HANDLE},
                                                  {22, 0},
                                                  {0, ERROR_INVALID_WINDOW_HANDLE}};
    EXPECT_EQ(cached, expected);
    const std::vector<CKwProcCall> calls = {{1, kMsgA, 1}, {1, kMsgA, 2}, {2, kMsgA, 3}, {1, kMsgB, 4}, {2, kMsgA, 5},
                                            {1, kMsgA, 6}, {2, kMsgA, 7}, {1, kMsgA, 8}, {1, kMsgA, 9}, {1, kMsgA, 12}};
    EXPECT_EQ(g_ProcCalls, calls);
}

// --- timers -----------------------------------------------------------------------------------------------------

int g_TimerProcCalls = 0;
void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_TimerProcCalls;
}

struct CKwTimerCall
{
    HWND m_Hwnd;
    UINT m_Message;
    UINT_PTR m_Id;
    DWORD m_Time;
};
std::vector<CKwTimerCall> g_TimerCalls;
void CALLBACK RecordingTimerProc(HWND aWindow, UINT aMessage, UINT_PTR aId, DWORD aTime)
{
    g_TimerCalls.push_back(CKwTimerCall{aWindow, aMessage, aId, aTime});
}

TEST_F(CKwMsgQueueTest, TimerProcRunsOnlyForALiveTimer)
{
    g_TimerProcCalls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 50, &CountingTimerProc);
    ASSERT_NE(id, 0u);
    KwPlatformClockAdvance(50);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, nullptr);
    // A thread timer has no window: dispatching its message calls its procedure.
    DispatchMessageA(&msg);
    EXPECT_EQ(g_TimerProcCalls, 1);
    KillTimer(nullptr, id);

    HWND hwnd = m_Hwnd;
    ASSERT_EQ(SetTimer(hwnd, 4, 50, &CountingTimerProc), 4u);
    KwPlatformClockAdvance(50);
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(g_TimerProcCalls, 2);

    // A posted WM_TIMER cannot make DispatchMessage call an address of its choosing.
    PostMessageA(hwnd, WM_TIMER, 4, reinterpret_cast<LPARAM>(&RecordingProc));
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    DispatchMessageA(&msg);
    KillTimer(hwnd, 4);
    PostMessageA(hwnd, WM_TIMER, 4, reinterpret_cast<LPARAM>(&CountingTimerProc));
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(g_TimerProcCalls, 2);
    // Nor a thread WM_TIMER naming a killed timer, or a live timer with another procedure.
    PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, id, reinterpret_cast<LPARAM>(&CountingTimerProc));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    DispatchMessageA(&msg);
    UINT_PTR live = SetTimer(nullptr, 0, 50, &CountingTimerProc);
    PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, live, reinterpret_cast<LPARAM>(&RecordingTimerProc));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    DispatchMessageA(&msg);
    KillTimer(nullptr, live);
    EXPECT_EQ(g_TimerProcCalls, 2);

    // Another thread's window takes no timer.
    std::atomic<UINT_PTR> result{1};
    std::thread other([&] { result = SetTimer(hwnd, 5, 10, nullptr); });
    other.join();
    EXPECT_EQ(result.load(), 0u);
}

TEST_F(CKwMsgQueueTest, ThreadTimerProcFiresThroughGetMessageAndDispatch)
{
    CKwTestClockHeld held; // the procedure's time is compared with the clock's after it
    g_TimerCalls.clear();
    UINT_PTR id = SetTimer(nullptr, 0, 50, &RecordingTimerProc);
    ASSERT_NE(id, 0u);
    for (int round = 0; round < 2; ++round) {
        KwPlatformClockAdvance(50);
        MSG msg;
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        ASSERT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(DispatchMessageA(&msg), 0);
        ASSERT_EQ(g_TimerCalls.size(), static_cast<size_t>(round + 1));
        const CKwTimerCall& call = g_TimerCalls.back();
        EXPECT_EQ(call.m_Hwnd, nullptr);
        EXPECT_EQ(call.m_Message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(call.m_Id, id);
        EXPECT_EQ(call.m_Time, GetTickCount());
    }
    KillTimer(nullptr, id);
}

TEST_F(CKwMsgQueueTest, ClockAdvanceWakesABlockedWaitForItsTimer)
{
    ASSERT_NE(SetTimer(m_Hwnd, 2, 60000, nullptr), 0u);
    std::thread advancer([] { KwPlatformClockAdvance(60000); });
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0)); // would wait a real minute without the wake
    EXPECT_EQ(msg.message, WM_TIMER);
    advancer.join();
}

TEST_F(CKwMsgQueueTest, TimerPeriodsRunOnTheVirtualClock)
{
    // Two virtual minutes at a thousand times the speed: an unscaled wait would outlast the test's time limit.
    KwPlatformClockSetSpeed(1000.0);
    ASSERT_NE(SetTimer(m_Hwnd, 3, 120000, nullptr), 0u);
    ULONGLONG start = GetTickCount64();
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_GE(GetTickCount64() - start, 120000u);
    KillTimer(m_Hwnd, 3);
    KwPlatformClockSetSpeed(1.0);
}

// A posted message carries the tick count of its post: exactly on the manual clock and on a fast one, within the
// kernel tick's resolution at real speed (a few ms; a second allowed for a stalled machine); the virtual clock's
// lead over real time is part of it in every mode.
TEST_F(CKwMsgQueueTest, PostedMessageCarriesTheTickCountOfItsPost)
{
    struct CCase
    {
        const char* m_Name;
        bool m_Manual;
        double m_Speed;
        int32_t m_Slack; // how far behind the count before the post the time may lie
    } cases[] = {
        {"manual", true, 1.0, 0},
        {"real speed", false, 1.0, 1000},
        {"fast", false, 1000.0, 0},
    };
    {
        // Virtual time well ahead of the real monotonic clock, so a raw reading of it shows.
        CKwTestClockHeld held;
        KwPlatformClockAdvance(3600000);
        KwPlatformWallClockShift(-3600000); // the wall clock stays true for the cases after this one
    }
    for (const CCase& c : cases) {
        KwPlatformClockSetManual(c.m_Manual);
        KwPlatformClockSetSpeed(c.m_Speed);
        for (bool toThread : {false, true}) {
            const DWORD before = GetTickCount();
            ASSERT_TRUE(toThread ? PostThreadMessageA(GetCurrentThreadId(), kMsgA, 0, 0)
                                 : PostMessageA(m_Hwnd, kMsgA, 0, 0));
            const DWORD after = GetTickCount();
            MSG msg{};
            ASSERT_TRUE(PeekMessageA(&msg, nullptr, kMsgA, kMsgA, PM_REMOVE)) << c.m_Name;
            const char* to = toThread ? " to the thread" : " to a window";
            EXPECT_LE(static_cast<int32_t>(before - msg.time), c.m_Slack) << c.m_Name << to;
            EXPECT_LE(static_cast<int32_t>(msg.time - after), 0) << c.m_Name << to;
            if (c.m_Manual)
                EXPECT_EQ(msg.time, before) << c.m_Name << to;
        }
    }
    KwPlatformClockSetSpeed(1.0);
    KwPlatformClockSetManual(false);
}

// --- across threads ---------------------------------------------------------------------------------------------

// A thread with a window that pumps its queue until it gets WM_QUIT.
class CKwPumpThread
{
public:
    CKwPumpThread()
    {
        m_Thread = std::thread([this] {
            m_Hwnd = MakeWindow();
            m_Id = GetCurrentThreadId();
            m_Ready = true;
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                DispatchMessageA(&msg);
            }
            DestroyWindow(m_Hwnd);
        });
        while (!m_Ready) {
            SwitchToThread();
        }
    }
    ~CKwPumpThread()
    {
        PostThreadMessageA(m_Id, WM_QUIT, 0, 0);
        m_Thread.join();
    }
    std::atomic<HWND> m_Hwnd{nullptr};
    std::atomic<DWORD> m_Id{0};

private:
    std::atomic<bool> m_Ready{false};
    std::thread m_Thread;
};

// A post to an own window kept aside while nothing else is posted is still the first posted message, for every
// retrieval; one made while something is posted goes behind it.
TEST_F(CKwMsgQueueTest, OwnWindowPostKeepsItsPlaceAmongPostedMessages)
{
    CKwTestClockHeld held;
    HWND hwnd = m_Hwnd;
    struct CCase
    {
        const char* m_Name;
        std::function<std::vector<UINT>()> m_Run;
        std::vector<UINT> m_Expected;
    } cases[] = {
        {"kept, then posts from this thread and another",
         [&] {
             EXPECT_TRUE(KwPlatformPostToOwnWindow(hwnd, kMsgA, 0, 0));
             PostMessageA(hwnd, kMsgB, 0, 0);
             std::thread([hwnd] { PostMessageA(hwnd, kMsgC, 0, 0); }).join();
             return TakeAll();
         },
         {kMsgA, kMsgB, kMsgC}},
        {"an ordinary post first",
         [&] {
             PostMessageA(hwnd, kMsgB, 0, 0);
             EXPECT_TRUE(KwPlatformPostToOwnWindow(hwnd, kMsgA, 0, 0));
             return TakeAll();
         },
         {kMsgB, kMsgA}},
        {"two own posts",
         [&] {
             EXPECT_TRUE(KwPlatformPostToOwnWindow(hwnd, kMsgA, 0, 0));
             EXPECT_TRUE(KwPlatformPostToOwnWindow(hwnd, kMsgC, 0, 0));
             return TakeAll();
         },
         {kMsgA, kMsgC}},
        {"before paint, timer and quit, through GetMessageA",
         [&] {
             SetTimer(hwnd, 5, 100, nullptr);
             KwPlatformClockAdvance(150);
             PostQuitMessage(0);
             KwPlatformInvalidateWindow(hwnd);
             EXPECT_TRUE(KwPlatformPostToOwnWindow(hwnd, kMsgA, 0, 0));
             std::vector<UINT> seen;
             MSG msg{};
             while (seen.size() < 6) {
                 BOOL got = GetMessageA(&msg, nullptr, 0, 0);
                 seen.push_back(msg.message);
                 if (msg.message == WM_PAINT) {
                     DispatchMessageA(&msg);
                 }
                 if (got == FALSE) {
                     break;
                 }
             }
             KillTimer(hwnd, 5);
             return seen;
         },
         {kMsgA, WM_PAINT, WM_TIMER, WM_QUIT}},
        {"a filter that skips it",
         [&] {
             EXPECT_TRUE(KwPlatformPostToOwnWindow(hwnd, kMsgA, 0, 0));
             PostMessageA(hwnd, kMsgB, 0, 0);
             std::vector<UINT> seen;
             MSG msg{};
             if (PeekMessageA(&msg, nullptr, kMsgB, kMsgC, PM_REMOVE)) {
                 seen.push_back(msg.message);
             }
             for (UINT m : TakeAll()) {
                 seen.push_back(m);
             }
             return seen;
         },
         {kMsgB, kMsgA}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        EXPECT_EQ(c.m_Run(), c.m_Expected);
        EXPECT_TRUE(TakeAll().empty());
    }
}

TEST_F(CKwMsgQueueTest, OwnWindowPostIsTakenBackOnlyWhileItIsTheNextMessage)
{
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Taken back by its window and message only, once, and never dispatched.
    ASSERT_TRUE(KwPlatformPostToOwnWindow(m_Hwnd, kMsgA, 7, 8));
    HWND second = MakeWindow();
    EXPECT_FALSE(KwPlatformTakeOwnMessage(m_Hwnd, kMsgB, &wParam, &lParam));
    EXPECT_FALSE(KwPlatformTakeOwnMessage(second, kMsgA, &wParam, &lParam));
    EXPECT_FALSE(KwPlatformTakeOwnMessage(m_Hwnd, kMsgA, nullptr, &lParam));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, m_Hwnd);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 8);
    ASSERT_TRUE(KwPlatformTakeOwnMessage(m_Hwnd, kMsgA, &wParam, &lParam));
    EXPECT_EQ(wParam, 7u);
    EXPECT_EQ(lParam, 8);
    EXPECT_FALSE(KwPlatformTakeOwnMessage(m_Hwnd, kMsgA, &wParam, &lParam));
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_TRUE(g_Recorder.Messages().empty());

    // Posted behind another message: only a retrieval hands it out.
    PostMessageA(m_Hwnd, kMsgB, 0, 0);
    ASSERT_TRUE(KwPlatformPostToOwnWindow(m_Hwnd, kMsgA, 0, 0));
    EXPECT_FALSE(KwPlatformTakeOwnMessage(m_Hwnd, kMsgA, &wParam, &lParam));
    EXPECT_EQ(TakeAll(), (std::vector<UINT>{kMsgB, kMsgA}));

    // A retrieval took it first.
    ASSERT_TRUE(KwPlatformPostToOwnWindow(m_Hwnd, kMsgA, 0, 0));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kMsgA);
    EXPECT_FALSE(KwPlatformTakeOwnMessage(m_Hwnd, kMsgA, &wParam, &lParam));

    // It goes with its window, and a gone window is refused even right after a post to it.
    ASSERT_TRUE(KwPlatformPostToOwnWindow(second, kMsgA, 0, 0));
    ASSERT_TRUE(DestroyWindow(second));
    EXPECT_FALSE(KwPlatformTakeOwnMessage(second, kMsgA, &wParam, &lParam));
    EXPECT_TRUE(TakeAll().empty());
    SetLastError(0);
    EXPECT_FALSE(KwPlatformPostToOwnWindow(second, kMsgA, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    // Another thread's window is refused.
    CKwPumpThread other;
    SetLastError(0);
    EXPECT_FALSE(KwPlatformPostToOwnWindow(other.m_Hwnd, kMsgA, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(CKwMsgQueueTest, PostFromAnotherThreadWakesGetMessage)
{
    HWND hwnd = m_Hwnd;
    std::thread poster([hwnd] {
        for (WPARAM i = 0; i < 100; ++i) {
            PostMessageA(hwnd, kMsgA, i, 0);
        }
    });
    MSG msg;
    for (WPARAM i = 0; i < 100; ++i) {
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        ASSERT_EQ(msg.wParam, i);
    }
    poster.join();
}

// Four threads post and send to one window at once while its owner posts to it too and takes its messages: the
// queue's lock is fought over from every side, and every message arrives once, each sender's in its order.
TEST_F(CKwMsgQueueTest, PostsAndSendsFromManyThreadsArriveOnceInTheirOrder)
{
    constexpr WPARAM kSenders = 4;
    constexpr WPARAM kEach = 1500;
    HWND hwnd = m_Hwnd;
    std::atomic<int> sentAnswers{0};
    std::vector<std::thread> senders;
    for (WPARAM sender = 1; sender <= kSenders; ++sender) {
        senders.emplace_back([hwnd, sender, &sentAnswers] {
            for (WPARAM i = 0; i < kEach; ++i) {
                while (!PostMessageA(hwnd, kMsgA, sender << 16 | i, 0)) {
                    std::this_thread::yield(); // the queue is full: the owner is behind
                }
                if (i % 100 == 0 && SendMessageA(hwnd, kMsgB, 0, 0) == 0) {
                    sentAnswers.fetch_add(1);
                }
            }
        });
    }
    std::vector<WPARAM> next(kSenders + 1, 0);
    size_t got = 0;
    size_t own = 0;
    MSG msg;
    while (got < kSenders * kEach + own) {
        if (own < kEach && PostMessageA(hwnd, kMsgA, own, 0)) {
            ++own;
        }
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        ASSERT_EQ(msg.message, kMsgA);
        const WPARAM sender = msg.wParam >> 16;
        ASSERT_LE(sender, kSenders);
        ASSERT_EQ(msg.wParam & 0xFFFF, next[sender]) << "sender " << sender;
        ++next[sender];
        ++got;
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(got, kSenders * kEach + kEach);
    EXPECT_EQ(sentAnswers.load(), static_cast<int>(kSenders * kEach / 100));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(CKwMsgQueueTest, SendMessageRunsOnTheOwnerAndWaitsForTheAnswer)
{
    CKwPumpThread owner;
    g_Recorder.m_React = [](HWND, UINT aMessage, WPARAM aWParam, LPARAM, LRESULT* aResult) {
        if (aMessage == kMsgA) {
            *aResult = static_cast<LRESULT>(aWParam * 2 + 1);
            return true;
        }
        return false;
    };
    EXPECT_EQ(SendMessageA(owner.m_Hwnd, kMsgA, 20, 0), 41);
    {
        std::lock_guard<std::mutex> lock(g_Recorder.m_Mutex);
        ASSERT_FALSE(g_Recorder.m_Seen.empty());
        EXPECT_EQ(g_Recorder.m_Seen.back().m_Thread, owner.m_Id.load());
    }
    // On its own thread a send is a direct call.
    EXPECT_EQ(SendMessageA(m_Hwnd, kMsgA, 1, 0), 3);
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFFFFE)), kMsgA, 1, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(CKwMsgQueueTest, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    CKwPumpThread other;
    HWND mine = m_Hwnd;
    // The other thread answers kMsgA by sending kMsgB back here while this thread still waits for kMsgA.
    g_Recorder.m_React = [mine](HWND, UINT aMessage, WPARAM aWParam, LPARAM, LRESULT* aResult) {
        if (aMessage == kMsgA) {
            *aResult = SendMessageA(mine, kMsgB, aWParam + 1, 0) + 100;
            return true;
        }
        if (aMessage == kMsgB) {
            EXPECT_TRUE(InSendMessage());
            *aResult = static_cast<LRESULT>(aWParam * 10);
            return true;
        }
        return false;
    };
    EXPECT_EQ(SendMessageA(other.m_Hwnd, kMsgA, 4, 0), 150);
    std::vector<UINT> seen = g_Recorder.Messages();
    EXPECT_EQ(seen, (std::vector<UINT>{kMsgA, kMsgB}));
}

// Settling runs a chain of posts between two threads out without moving the clock: a timer of the other thread
// stays undue until an advance makes it due, and has run when the next settle returns.
TEST_F(CKwMsgQueueTest, SettleRunsPostsBetweenThreadsOutAndTimersOnlyAfterAnAdvance)
{
    CKwTestClockHeld held;
    std::atomic<int> hops{0};
    std::atomic<int> timers{0};
    CKwPumpThread other;
    HWND mine = m_Hwnd;
    HWND theirs = other.m_Hwnd;
    g_Recorder.m_React = [&](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM, LRESULT*) {
        if (aMessage == kMsgA && aWParam < 40) {
            ++hops;
            PostMessageA(aWindow == mine ? theirs : mine, kMsgA, aWParam + 1, 0);
        } else if (aMessage == kMsgB) {
            SetTimer(aWindow, 5, 100, nullptr);
        } else if (aMessage == kMsgC) {
            KillTimer(aWindow, 5);
        } else if (aMessage == WM_TIMER) {
            ++timers;
        }
        return false;
    };
    SendMessageA(theirs, kMsgB, 0, 0);
    PostMessageA(theirs, kMsgA, 0, 0);
    ASSERT_TRUE(KwPlatformSettle({other.m_Id}, 10000, "the hops"));
    EXPECT_EQ(hops.load(), 40);
    EXPECT_EQ(timers.load(), 0);

    KwPlatformClockAdvance(99);
    ASSERT_TRUE(KwPlatformSettle({other.m_Id}, 10000, "the advance by 99 ms"));
    EXPECT_EQ(timers.load(), 0);
    KwPlatformClockAdvance(1);
    ASSERT_TRUE(KwPlatformSettle({other.m_Id}, 10000, "the advance by 1 ms"));
    EXPECT_EQ(timers.load(), 1);
    SendMessageA(theirs, kMsgC, 0, 0);
}

// A thread that is busy outside its queue never settles: the settle ends on its real deadline and says so.
TEST_F(CKwMsgQueueTest, SettleGivesUpOnAThreadBusyOutsideItsQueue)
{
    std::atomic<bool> release{false};
    CKwPumpThread other;
    g_Recorder.m_React = [&](HWND, UINT aMessage, WPARAM, LPARAM, LRESULT*) {
        while (aMessage == kMsgB && !release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    PostMessageA(other.m_Hwnd, kMsgB, 0, 0);
    KwPlatformDebugCaptureStart();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(KwPlatformSettle({other.m_Id}, 200, "the busy thread"));
    auto waited = std::chrono::steady_clock::now() - start;
    KwPlatformDebugCaptureStop();
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "KwPlatformSettle: the busy thread did not settle within 200 ms\n");
    release = true;
    EXPECT_TRUE(KwPlatformSettle({other.m_Id}, 10000));
}

TEST_F(CKwMsgQueueTest, SenderIsReleasedWhenTheOwnerThreadEnds)
{
    std::atomic<HWND> hwnd{nullptr};
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        hwnd = MakeWindow();
        WaitForSingleObject(release, INFINITE); // never pumps
    });
    while (hwnd.load() == nullptr) {
        SwitchToThread();
    }
    std::atomic<bool> sending{false};
    std::atomic<LRESULT> result{-1};
    std::thread sender([&] {
        sending = true;
        result = SendMessageA(hwnd, kMsgA, 1, 0);
    });
    while (!sending) {
        SwitchToThread();
    }
    SetEvent(release);
    owner.join();
    sender.join(); // hangs for ever if a waiting send is not completed when its target thread ends
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    CloseHandle(release);
}

// --- modal loops --------------------------------------------------------------------------------------------------

TEST_F(CKwMsgQueueTest, NestedLoopKeepsServingMessagesAndTimers)
{
    bool done = false;
    int depthInside = -1;
    HWND hwnd = m_Hwnd;
    g_Recorder.m_React = [&](HWND, UINT aMessage, WPARAM, LPARAM, LRESULT*) {
        if (aMessage == kMsgA) {
            // A dialog-like loop inside a message: posts and a timer still run inside it.
            PostMessageA(hwnd, kMsgB, 0, 0);
            SetTimer(hwnd, 7, 20, nullptr);
            EXPECT_TRUE(KwPlatformRunModalLoop([&] { return done; }));
            KillTimer(hwnd, 7);
            return true;
        }
        if (aMessage == kMsgB) {
            depthInside = KwPlatformMessageLoopDepth();
            KwPlatformClockAdvance(20);
            return true;
        }
        if (aMessage == WM_TIMER) {
            PostMessageA(hwnd, kMsgC, 0, 0);
            return true;
        }
        if (aMessage == kMsgC) {
            done = true;
            return true;
        }
        return false;
    };
    PostMessageA(hwnd, kMsgA, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    DispatchMessageA(&msg);
    EXPECT_EQ(g_Recorder.Messages(WM_TIMER), (std::vector<UINT>{kMsgA, kMsgB, WM_TIMER, kMsgC}));
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(KwPlatformMessageLoopDepth(), 0);
}

TEST_F(CKwMsgQueueTest, QuitInsideANestedLoopIsHandedBack)
{
    HWND hwnd = m_Hwnd;
    BOOL modalResult = TRUE;
    g_Recorder.m_React = [&](HWND, UINT aMessage, WPARAM, LPARAM, LRESULT*) {
        if (aMessage == kMsgA) {
            PostQuitMessage(7);
            PostMessageA(hwnd, kMsgB, 0, 0); // posted after the quit, still served before it
            modalResult = KwPlatformRunModalLoop([] { return false; });
            return true;
        }
        return false;
    };
    PostMessageA(hwnd, kMsgA, 0, 0);
    MSG msg;
    int rounds = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && rounds++ < 10) {
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u); // the outer loop ends with the inner loop's quit
    EXPECT_FALSE(modalResult);
    EXPECT_EQ(g_Recorder.Messages(), (std::vector<UINT>{kMsgA, kMsgB}));
}

// --- waits and the test pump ----------------------------------------------------------------------------------

TEST_F(CKwMsgQueueTest, MsgWaitReturnsForHandleMessageOrTimeout)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);

    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);

    HWND hwnd = m_Hwnd;
    std::thread poster([hwnd] { PostMessageA(hwnd, kMsgA, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    EXPECT_EQ(TakeAll(), (std::vector<UINT>{kMsgA}));

    std::thread setter([event] { SetEvent(event); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();

    // Without handles it waits for the queue alone.
    PostMessageA(hwnd, kMsgA, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(CKwMsgQueueTest, PumpUntilDispatchesDropsQuitAndGivesUp)
{
    HWND hwnd = m_Hwnd;
    std::atomic<bool> seen{false};
    g_Recorder.m_React = [&](HWND, UINT aMessage, WPARAM, LPARAM, LRESULT*) {
        if (aMessage == kMsgA) {
            seen = true;
        }
        return false;
    };
    PostQuitMessage(1);
    KwPlatformPumpFor(20);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)); // the pump dropped the quit

    std::thread poster([hwnd] { PostMessageA(hwnd, kMsgA, 0, 0); });
    EXPECT_TRUE(KwPlatformPumpUntil([&] { return seen.load(); }, 10000));
    poster.join();
    EXPECT_FALSE(KwPlatformPumpUntil([] { return false; }, 20));

    // A queue that is never empty (each message posts the next) still lets the pump go at its deadline.
    std::atomic<int> chained{0};
    g_Recorder.m_React = [&](HWND aWindow, UINT aMessage, WPARAM, LPARAM, LRESULT*) {
        if (aMessage == kMsgA) {
            ++chained;
            PostMessageA(aWindow, kMsgA, 0, 0);
        }
        return false;
    };
    PostMessageA(hwnd, kMsgA, 0, 0);
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 6000 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(returned.load()) << "the pump never gave up a queue kept full";
        if (!returned)
            std::_Exit(1);
    });
    KwPlatformPumpFor(20);
    EXPECT_FALSE(KwPlatformPumpUntil([] { return false; }, 20));
    returned = true;
    watchdog.join();
    EXPECT_GT(chained.load(), 1);
    g_Recorder.m_React = nullptr;
}

// With the clock held a virtual wait never ends, so the pump's deadline must be real time: a pump whose condition
// never comes (its only hope a timer that stays undue) ends on time and says what it waited for.
TEST_F(CKwMsgQueueTest, PumpWhoseConditionNeverComesEndsOnItsRealDeadlineNamingIt)
{
    CKwTestClockHeld held;
    ASSERT_NE(SetTimer(m_Hwnd, 9, 10, nullptr), 0u);
    KwPlatformDebugCaptureStart();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(KwPlatformPumpUntil([] { return false; }, 200, "the reply"));
    auto waited = std::chrono::steady_clock::now() - start;
    KwPlatformDebugCaptureStop();
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(30)); // no hang
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "KwPlatformPumpUntil: the reply did not happen within 200 ms\n");
    std::vector<UINT> all = g_Recorder.All();
    EXPECT_EQ(std::count(all.begin(), all.end(), static_cast<UINT>(WM_TIMER)), 0); // virtual time stood still

    // Without a name it fails quietly; the test's own pump turns the time-out into a failure naming it.
    KwPlatformDebugCaptureStart();
    EXPECT_FALSE(KwPlatformPumpUntil([] { return false; }, 20));
    EXPECT_NONFATAL_FAILURE(KwTestPumpUntil([] { return false; }, "the reply", 20), "but the reply did not happen");
    KwPlatformDebugCaptureStop();
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "KwPlatformPumpUntil: the reply did not happen within 20 ms\n");
    KillTimer(m_Hwnd, 9);
}

// A condition another thread makes true without posting anything is seen long before the deadline.
TEST_F(CKwMsgQueueTest, PumpSeesAConditionSetByAnotherThreadWithoutAPost)
{
    CKwTestClockHeld held;
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag = true;
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(KwTestPumpUntil([&] { return flag.load(); }, "the flag", 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    setter.join();
}

} // namespace

TEST_F(CKwMsgQueueTest, AWaitServingSendsRunsWhatOthersSendAndLeavesThePostedQueued)
{
    constexpr UINT kPosted = WM_USER + 40;
    constexpr UINT kSent = WM_USER + 41;
    PostMessageA(m_Hwnd, kPosted, 0, 0);
    g_Recorder.m_React = [](HWND, UINT aMessage, WPARAM, LPARAM, LRESULT* aResult) {
        if (aMessage != kSent) {
            return false;
        }
        *aResult = 7;
        return true;
    };
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<LRESULT> answer{0};
    HWND window = m_Hwnd;
    std::thread sender([&] {
        answer = SendMessageA(window, kSent, 0, 0);
        SetEvent(done);
    });
    // The sender can only end once its message ran here.
    EXPECT_EQ(KwPlatformWaitServingSends(done, INFINITE), WAIT_OBJECT_0);
    sender.join();
    EXPECT_EQ(answer.load(), 7);
    EXPECT_EQ(g_Recorder.Messages(), (std::vector<UINT>{kSent}));
    EXPECT_EQ(TakeAll(), (std::vector<UINT>{kPosted}));
    ResetEvent(done);
    EXPECT_EQ(KwPlatformWaitServingSends(done, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(done);
}
