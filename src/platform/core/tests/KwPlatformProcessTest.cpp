#include <gtest/gtest.h>

#include "KwPlatformProcess.h"
#include "KwTestChild.h"

TEST(KwPlatformProcessTest, OpenProcessAnswersForLiveProcessesOnly)
{
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(CloseHandle(self));
    EXPECT_FALSE(CloseHandle(self)); // closed once

    // A child that has ended and been reaped names no process any more.
    CKwTestProcess process;
    ASSERT_TRUE(process.Start({"true"}));
    const pid_t child = process.Pid();
    HANDLE running = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child));
    EXPECT_NE(running, nullptr);
    CloseHandle(running);
    ASSERT_TRUE(process.Wait(-1));
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Ids that would address process groups or nothing at all.
    for (DWORD id : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id), nullptr);
    }
}
