// The progress window: what it shows for each step, that every step still reaches the driving program on the
// window's thread, and that closing while a worker waits on the window ends instead of hanging.
#include "MessageWnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ConfSink.h"
#include "FileSink.h"
#include "IDownloadClient.h"
#include "KwControlsProgress.h"
#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwTestWindowGolden.h"
#include "DownloadClientImp.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"

namespace {

struct Seen
{
    int status;
    int value;
    DWORD thread;
};

class CThreadRecorder : public IUpdateStatusSink
{
public:
    void OnUpdateStatus(int aStatus, int aValue, const DownloadResult*) override
    {
        seen.push_back({aStatus, aValue, GetCurrentThreadId()});
    }
    std::vector<Seen> seen;
};

class MessageWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KwPlatformClockSetManual(true);
        ASSERT_TRUE(m_Window.Create(nullptr));
    }
    void TearDown() override
    {
        m_Window.Destroy();
        KwPlatformClockSetManual(false);
    }
    void Report(int aShow, int aStatus, int aValue)
    {
        SendMessageA(m_Window.Window(), kWmUpdateStatus, static_cast<WPARAM>(aShow),
                     reinterpret_cast<LPARAM>(new UpdateStatusMessage{aStatus, aValue, nullptr, &m_Sink}));
        KwPlatformSettle({}, 2000);
    }
    int Pos() { return static_cast<int>(SendMessageA(m_Window.Bar(), PBM_GETPOS, 0, 0)); }
    bool Visible() { return IsWindowVisible(m_Window.Window()) != FALSE; }

    CMessageWnd m_Window;
    CThreadRecorder m_Sink;
};

TEST_F(MessageWndTest, UpdateAt37PercentShowsTheLabelAndTheShareInTwoColours)
{
    EXPECT_FALSE(Visible()) << "made hidden";
    EXPECT_EQ(GetWindowLongA(m_Window.Window(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    m_Window.Skin().SetText("Update");
    Report(1, kUpdateStatusStarted, 0);
    Report(1, kUpdateStatusWorkingSuccess, 37);
    ASSERT_TRUE(Visible());
    EXPECT_EQ(Pos(), 37);
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Window.Window(), "UpdateProgress37"));
    char text[64];
    CProgressSkin::FormatText("", 37, text, sizeof(text));
    EXPECT_STREQ(text, "37%");
}

TEST_F(MessageWndTest, EveryStepReachesTheReceiverWhateverTheWindowShows)
{
    struct Step
    {
        int show;
        int status;
        int value;
        bool visible;
        int pos;
    } steps[] = {
        {1, kUpdateStatusStarted, 0, true, 0},           {1, kUpdateStatusWorkingFailure, 50, true, 50},
        {0, kUpdateStatusWorkingSuccess, 75, false, 50}, // hidden, but the receiver still hears it
        {1, kUpdateStatusWorkingSuccess, 75, true, 75},  {1, 99, 0, false, 75},
    };
    for (const Step& s : steps) {
        Report(s.show, s.status, s.value);
        EXPECT_EQ(Visible(), s.visible) << s.status;
        EXPECT_EQ(Pos(), s.pos) << s.status;
    }
    ASSERT_EQ(m_Sink.seen.size(), 5u);
    for (const Seen& seen : m_Sink.seen) {
        EXPECT_EQ(seen.thread, GetCurrentThreadId());
    }
    EXPECT_EQ(m_Sink.seen[2].status, kUpdateStatusWorkingSuccess);

    // The end: the full bar for a moment, then hidden and back at 0.
    Report(1, kUpdateStatusFinishedSuccess, 100);
    EXPECT_EQ(Pos(), 100);
    KwPlatformClockAdvance(CMessageWnd::kFinishedMs - 1);
    KwPlatformSettle({}, 2000);
    EXPECT_EQ(Pos(), 100);
    KwPlatformClockAdvance(1);
    KwPlatformSettle({}, 2000);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(Pos(), 0);
    EXPECT_EQ(m_Sink.seen.back().status, kUpdateStatusFinishedSuccess);
}

TEST_F(MessageWndTest, EnterAndEscapeLeaveTheWindowAsItIs)
{
    Report(1, kUpdateStatusWorkingSuccess, 40);
    SetFocus(m_Window.Window());
    for (UINT key : {static_cast<UINT>(VK_RETURN), static_cast<UINT>(VK_ESCAPE)}) {
        KwPlatformInjectKey(key, true);
        KwPlatformInjectKey(key, false);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(m_Window.Window(), &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
        KwPlatformSettle({}, 2000);
        EXPECT_TRUE(IsWindow(m_Window.Window())) << key;
        EXPECT_TRUE(Visible()) << key;
        EXPECT_EQ(Pos(), 40) << key;
    }
}

// A download client whose one worker reports a finished file as soon as it is started, and whose StopAll joins it
// the way the real client joins its workers.
struct WorkerFlags
{
    std::atomic<bool> sending{false};
    std::atomic<bool> reported{false};
    bool joined = false;
};

class CJoiningClient : public IDownloadClient
{
public:
    explicit CJoiningClient(WorkerFlags* aFlags) : m_Flags(aFlags) {}
    ~CJoiningClient() override { StopAll(); }
    int AddSource(const char*, int) override { return 0; }
    void StopAll() override
    {
        if (m_Worker.joinable()) {
            m_Flags->joined = CDownloadClientImp::WaitForWorker(m_Ended);
            if (m_Flags->joined) {
                m_Worker.join();
            } else {
                m_Worker.detach();
            }
        }
        if (m_Ended != nullptr) {
            CloseHandle(m_Ended);
            m_Ended = nullptr;
        }
    }
    void SetUrlTestFile(const UpdateFileRecord*) override {}
    int AddDLItem(IDownloadSink* aSink, const UpdateFileRecord* aFile, const char*, const char*) override
    {
        m_Sink = aSink;
        m_File = *aFile;
        return 0;
    }
    int AddDLItem(DownloadTask*) override { return -1; }
    bool CallBackDLItem(DownloadTask*, int, int) override { return true; }
    std::string TempFolder() override { return std::string(); }
    std::string WorkFolder() override { return std::string(); }
    bool IsStopping() const override { return false; }

    // The worker's report, from its own thread; it blocks until the window's thread has handled it.
    void Start(int aCode)
    {
        m_Ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_Worker = std::thread([this, aCode] {
            DownloadResult result;
            MakeDownloadResult(&result, m_File.fileName, "", 0, "HttpSendRequest error");
            m_Flags->sending = true;
            m_Sink->OnDownloadComplete(aCode, &result);
            m_Flags->reported = true;
            SetEvent(m_Ended);
        });
    }

private:
    WorkerFlags* m_Flags;
    IDownloadSink* m_Sink = nullptr;
    UpdateFileRecord m_File{};
    std::thread m_Worker;
    HANDLE m_Ended = nullptr;
};

} // namespace

TEST(ConfSinkWindowTest, AWorkerWaitingOnTheWindowIsServedWhileTheUpdateCloses)
{
    WorkerFlags flags;
    auto* client = new CJoiningClient(&flags);
    auto sink = std::make_unique<CConfSink>(client);
    ASSERT_NE(sink->ProgressWindow(), nullptr);
    CThreadRecorder receiver;
    sink->SetRootWebURL("https://a.example/");
    UpdateFileRecord record;
    memset(&record, 0, sizeof(record));
    record.location = 1;
    snprintf(record.fileName, sizeof(record.fileName), "%s", "a.dll");
    snprintf(record.sha256, sizeof(record.sha256), "%s", std::string(64, 'a').c_str());
    ASSERT_EQ(1, sink->Download1(&receiver, 1, &record, nullptr, nullptr, nullptr));
    // With a window the start reaches the driving program with 0, on this thread.
    ASSERT_EQ(receiver.seen.size(), 1u);
    EXPECT_EQ(receiver.seen[0].status, kUpdateStatusStarted);
    EXPECT_EQ(receiver.seen[0].value, 0);

    client->Start(1006);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return flags.sending.load(); }, 60000, "the worker's report"));
    // This thread runs no loop now: closing must serve the worker's report while it joins the worker.
    sink.reset();
    EXPECT_TRUE(flags.joined);
    EXPECT_TRUE(flags.reported);
    ASSERT_EQ(receiver.seen.size(), 2u);
    EXPECT_EQ(receiver.seen[1].status, kUpdateStatusFinishedFailure);
    EXPECT_EQ(receiver.seen[1].thread, GetCurrentThreadId());
}

TEST(ConfSinkWindowTest, ShowProgressAnswersThePreviousVisibilityAndZeroEndsTheWindow)
{
    WorkerFlags flags;
    CConfSink sink(new CJoiningClient(&flags));
    ASSERT_NE(sink.ProgressWindow(), nullptr);
    EXPECT_EQ(sink.ShowProgress(1), 0); // it was hidden
    EXPECT_TRUE(IsWindowVisible(sink.ProgressWindow()));
    EXPECT_NE(sink.ShowProgress(1), 0);
    EXPECT_EQ(sink.ShowProgress(0), 0);
    EXPECT_EQ(sink.ProgressWindow(), nullptr);
    EXPECT_EQ(sink.ShowProgress(1), 1); // no window any more, for the rest of this update
    EXPECT_EQ(sink.ProgressWindow(), nullptr);
}
