#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "CRecorderMainDlg.h"
#include "FakeMirrorDriver.h"
#include "KwPlatformThreads.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestSettle.h"
#include "KwUserMessageBox.h"
#include "KwUserSystem.h"

extern "C" {
DWORD_PTR VTNewInstance(HWND aParent, int aReserved);
void VTDeleteInstance(DWORD_PTR aRecorder);
}

namespace {

constexpr char kModuleMutex[] = "Asf_Record_Module_InUse";

// Run by the test below in a process of its own: holds the recording module until its input ends.
TEST(RecorderModuleLockChild, DISABLED_HoldsTheModule)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kModuleMutex);
    ASSERT_NE(mutex, nullptr);
    std::cout << "held" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(RecorderModuleLockTest, AnotherProcessHoldingTheModuleKeepsTheRecorderIdle)
{
    CKwTestProcess holder;
    ASSERT_TRUE(
        holder.Start({"/proc/self/exe", "--gtest_filter=RecorderModuleLockChild.*", "--gtest_also_run_disabled_tests"},
                     CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT));
    std::string line;
    while (holder.ReadLine(line) && line != "held") {
    }
    ASSERT_EQ(line, "held");

    CKwTestClockHeld clock;
    const RECT monitor = {0, 0, 1024, 768};
    KwPlatformSetMonitors(&monitor, 1);
    VidRecorderTestKit::RegisterFakeMirrorDriver(64, 48);
    const DWORD_PTR handle = VTNewInstance(nullptr, 0);
    ASSERT_NE(handle, 0u);
    auto* dialog = static_cast<CRecorderMainDlg*>(reinterpret_cast<IComponentRecorder*>(handle));
    KwPlatformMessageBoxPushAnswer(IDOK);
    dialog->OnClickedRecord();
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "The self recorder is using the recording module. Close it first.");
    EXPECT_EQ(dialog->IsRunning(), 0);

    // Once the other process lets go, the module is free here.
    holder.CloseInput();
    ASSERT_TRUE(holder.Wait(30000));
    EXPECT_EQ(holder.ExitCode(), 0);
    HANDLE mine = CreateMutexA(nullptr, TRUE, kModuleMutex);
    EXPECT_NE(mine, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ReleaseMutex(mine);
    CloseHandle(mine);
    VTDeleteInstance(handle);
    KwTestSettle();
    VidRecorderTestKit::UnregisterFakeMirrorDriver();
}

} // namespace
