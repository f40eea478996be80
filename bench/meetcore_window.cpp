// Join to window: LaunchConf until its meeting window is shown for the joined meeting (the frame's creation-finished
// message), the client core's whole road from the parameter file through the frame, the controller and the join.
// Run beside BM_ConfJoin/1 of conference_meeting.cpp (the bare join on the same loopback server, linked into this
// program), so the ratio comes from one run. The host folder is this program's, so the parameter file is written
// beside it (inside the build folder) for every meeting; the client core deletes it once read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "KwAtlWindow.h"
#include "KwBenchConfServer.h"
#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwUserHooks.h"
#include "KwUserMessageBox.h"
#include "MeetCoreEntry.h"
#include "MeetCoreFiles.h"
#include "MeetCoreModule.h"

namespace {

constexpr UINT kCreationFinished = 3025;
constexpr double kLeaveSpeed = 1000.0;

using Clock = std::chrono::steady_clock;

// Sees the loop's messages: the first creation-finished one ends the timed part and starts the leave.
class CWindowWatch : public KwAtl::CMessageFilter
{
public:
    BOOL PreTranslateMessage(MSG* aMsg) override
    {
        if (aMsg->message == kCreationFinished && !m_bDone) {
            m_bDone = true;
            m_bJoined = aMsg->lParam != 2;
            m_Shown = Clock::now();
            // The leave is not timed: its 5-s close timer and the server's answer run on a fast clock.
            KwPlatformClockSetSpeed(kLeaveSpeed);
            // The user closes the window and confirms.
            KwPlatformMessageBoxPushAnswer(IDYES);
            PostMessageA(aMsg->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return FALSE;
    }

    bool m_bDone = false;
    bool m_bJoined = false;
    bool m_bAdded = false;
    Clock::time_point m_Shown;
};

CWindowWatch g_Watch;

HHOOK g_hHook = nullptr;

// The frame is made after LaunchConf registered its loop: the watch goes on that loop then.
LRESULT CALLBACK AddWatch(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    KwAtl::CMessageLoop* loop = CMeetCoreModule::Instance().AppModule().GetMessageLoop();
    if (aCode == HCBT_CREATEWND && loop != nullptr && !g_Watch.m_bAdded) {
        loop->AddMessageFilter(&g_Watch);
        g_Watch.m_bAdded = true;
    }
    return CallNextHookEx(nullptr, aCode, aWParam, aLParam);
}

WORD ServerPort()
{
    return KwBenchConfServer().GetPort();
}

bool WriteMeetingFile(int aUser)
{
    CKwString path;
    GetMeetingFilePath(path);
    FILE* file = std::fopen(KwPlatformToNativePath(path.c_str()).c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file,
                 "[ConfNook]\r\nMeetingNo=bench-window\r\nUserInfoName=User%d\r\nUserID=%d\r\nSiteID=1\r\n"
                 "ControllerList=127.0.0.1:%u\r\n",
                 aUser, aUser, static_cast<unsigned>(ServerPort()));
    return std::fclose(file) == 0;
}

void BM_LaunchConfToWindow(benchmark::State& aState)
{
    int user = 500000;
    for (auto _ : aState) {
        if (!WriteMeetingFile(++user)) {
            aState.SkipWithError("the parameter file could not be written");
            break;
        }
        g_Watch = CWindowWatch();
        g_hHook = SetWindowsHookExA(WH_CBT, AddWatch, nullptr, GetCurrentThreadId());
        const Clock::time_point start = Clock::now();
        const int result = LaunchConf(nullptr, 0, 0);
        UnhookWindowsHookEx(g_hHook);
        KwPlatformClockSetSpeed(1.0);
        if (result == 0 || !g_Watch.m_bDone || !g_Watch.m_bJoined) {
            aState.SkipWithError("the meeting was not entered");
            break;
        }
        aState.SetIterationTime(std::chrono::duration<double>(g_Watch.m_Shown - start).count());
    }
}
BENCHMARK(BM_LaunchConfToWindow)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
