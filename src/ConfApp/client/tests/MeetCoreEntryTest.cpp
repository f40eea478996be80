// The exported entry points with the client core's own controller and frame, against the loopback conference
// server. LaunchConf's meeting runs in a child process standing in a host folder of its own (a copy of this
// program), since the parameter file lies beside the host program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "ConfManage.h"
#include "KwAtlWindow.h"
#include "KwConfServer.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformProcess.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwUserHooks.h"
#include "KwUserMessageBox.h"
#include "MeetCoreEntry.h"
#include "MeetCoreFiles.h"
#include "MeetCoreModule.h"

namespace {

constexpr UINT kCreationFinished = 3025;

// What the meeting looked like when its window reported the creation finished; then the user leaves.
class CMeetingWatch : public KwAtl::CMessageFilter
{
public:
    BOOL PreTranslateMessage(MSG* aMsg) override
    {
        if (aMsg->message == kCreationFinished && !m_bSeen) {
            m_bSeen = true;
            m_nResult = aMsg->lParam;
            CConfManage* manage = KwMeetCoreRunningManage();
            m_nState = manage != nullptr ? manage->m_nConfState : 0;
            m_bConnect = manage != nullptr ? manage->m_bConnect : 0;
            m_bMainWindow = manage != nullptr && manage->m_hMainWnd == aMsg->hwnd;
            KwPlatformMessageBoxPushAnswer(IDYES);
            PostMessageA(aMsg->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            m_bLeaving = true;
        }
        return FALSE;
    }

    bool m_bSeen = false;
    LPARAM m_nResult = -1;
    DWORD m_nState = 0;
    DWORD m_bConnect = 0;
    bool m_bMainWindow = false;
    std::atomic<bool> m_bLeaving{false};
};

CMeetingWatch* g_pWatch = nullptr;
HHOOK g_hHook = nullptr;

// The frame's creation comes after LaunchConf registered its loop: the watch goes on that loop.
LRESULT CALLBACK OnCbt(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    KwAtl::CMessageLoop* loop = CMeetCoreModule::Instance().AppModule().GetMessageLoop();
    if (aCode == HCBT_CREATEWND && loop != nullptr && g_pWatch != nullptr) {
        loop->AddMessageFilter(g_pWatch);
        UnhookWindowsHookEx(g_hHook);
        g_hHook = nullptr;
    }
    return CallNextHookEx(nullptr, aCode, aWParam, aLParam);
}

TEST(MeetCoreEntryTest, EntryPointsAreExportedUndecorated)
{
    HMODULE core = LoadLibraryA("kwmeetcore.dll");
    ASSERT_NE(nullptr, core);
    for (const char* name : {"LaunchConf", "LoadConf", "RemoveConf"}) {
        EXPECT_NE(nullptr, GetProcAddress(core, name)) << name;
    }
    EXPECT_EQ(nullptr, LoadConf(nullptr, nullptr));
    FreeLibrary(core);
}

TEST(MeetCoreEntryTest, DISABLED_LaunchConfInItsHostFolder)
{
    CKwTestClockHeld held;
    CKwConfServer server;
    WORD port = 43000;
    while (port < 43200 && server.Start(port) != 0) {
        ++port;
    }
    ASSERT_LT(port, 43200);
    CKwString file;
    GetMeetingFilePath(file);
    const std::string native = KwPlatformToNativePath(file.c_str());
    FILE* out = std::fopen(native.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fprintf(out,
                 "[ConfNook]\r\nMeetingNo=entry-meeting\r\nUserInfoName=Ada\r\nUserRole=Host\r\nUserID=7\r\n"
                 "SiteID=1\r\nControllerList=127.0.0.1:%u\r\n",
                 static_cast<unsigned>(server.GetPort()));
    std::fclose(out);

    CKwTestLogProbe log;
    CMeetingWatch watch;
    g_pWatch = &watch;
    g_hHook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    // Once the user has left, the leave's timers are moved along until the call returns.
    std::atomic<bool> done{false};
    std::thread clock([&] {
        LONGLONG moved = 0;
        while (!done && moved < 120000) {
            if (watch.m_bLeaving) {
                KwPlatformClockAdvance(100);
                moved += 100;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    KwPlatformMessageBoxClearRecords();
    const int result = LaunchConf(nullptr, 0, 0);
    done = true;
    clock.join();
    g_pWatch = nullptr;

    EXPECT_EQ(1, result);
    EXPECT_TRUE(watch.m_bSeen);
    EXPECT_NE(2, watch.m_nResult); // created, not failed
    EXPECT_EQ(10u, watch.m_nState);
    EXPECT_EQ(1u, watch.m_bConnect); // the join was confirmed
    EXPECT_TRUE(watch.m_bMainWindow);
    EXPECT_GE(log.CountContaining("OnInitConfFinish"), 1u);
    EXPECT_EQ(1u, KwPlatformMessageBoxRecords().size()); // the exit question, nothing else
    EXPECT_FALSE(std::filesystem::exists(native)); // read and deleted
    EXPECT_EQ(nullptr, KwMeetCoreRunningManage());
    server.Stop();
}

TEST(MeetCoreEntryTest, LaunchConfJoinsAndShowsTheMeeting)
{
    const std::string folder = KwTestMakeTempDir("kwconfhost");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const std::string copy = folder + "/confhost-test";
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    CKwTestProcess child;
    ASSERT_TRUE(child.Start({copy, "--gtest_also_run_disabled_tests",
                             "--gtest_filter=MeetCoreEntryTest.DISABLED_LaunchConfInItsHostFolder"},
                            CKwTestProcess::INHERIT_OUTPUT | CKwTestProcess::INHERIT_ERROR));
    child.Wait(-1);
    EXPECT_EQ(0, child.ExitCode());
    KwTestRemoveTree(folder);
}

} // namespace
