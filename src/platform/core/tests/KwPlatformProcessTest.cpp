#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "KwPlatformProcess.h"

TEST(KwPlatformProcessTest, OpenProcessAnswersForLiveProcessesOnly)
{
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(CloseHandle(self));
    EXPECT_FALSE(CloseHandle(self)); // closed once

    // A child that has ended and been reaped names no process any more.
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    ASSERT_GT(child, 0);
    HANDLE running = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child));
    EXPECT_NE(running, nullptr);
    CloseHandle(running);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Ids that would address process groups or nothing at all.
    for (DWORD id : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id), nullptr);
    }
}
