// Named mutexes among the processes of one login.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <string>

#include "KwPlatformThreads.h"
#include "KwTestChild.h"
#include "KwTestTool.h"

namespace {

const char kName[] = "OnlyOneKwTest";

// In a child: 0 when the name existed (another process holds it), 1 when it was new, 2 on failure.
TEST(KwPlatformNamedMutexTest, DISABLED_ChildCreates)
{
    const char* name = getenv("KW_MUTEX_NAME");
    ASSERT_NE(name, nullptr);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    DWORD error = GetLastError();
    exit(mutex == nullptr ? 2 : (error == static_cast<DWORD>(ERROR_ALREADY_EXISTS) ? 0 : 1));
}

int ChildSees(const char* aName)
{
    return KwTestRunChild("KwPlatformNamedMutexTest.DISABLED_ChildCreates", "KW_MUTEX_NAME", aName);
}

TEST(KwPlatformNamedMutexTest, SecondProcessSeesTheNameUntilEveryHandleIsClosed)
{
    EXPECT_EQ(1, ChildSees(kName)); // nobody holds it
    HANDLE first = CreateMutexA(nullptr, TRUE, kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    HANDLE second = CreateMutexA(nullptr, FALSE, kName);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(0, ChildSees(kName));
    EXPECT_EQ(0, ChildSees((std::string("Global\\") + kName).c_str()));
    EXPECT_EQ(1, ChildSees("onlyonekwtest")); // names keep their case
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(0, ChildSees(kName)); // one handle still open
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(1, ChildSees(kName));
    // A name longer than a file name can be still has a place of its own.
    std::string longName(600, 'n');
    HANDLE longOne = CreateMutexA(nullptr, FALSE, longName.c_str());
    ASSERT_NE(longOne, nullptr);
    EXPECT_EQ(0, ChildSees(longName.c_str()));
    EXPECT_EQ(1, ChildSees((longName + "x").c_str()));
    CloseHandle(longOne);
}

// In a child: holds the name, says so, and waits to be killed.
TEST(KwPlatformNamedMutexTest, DISABLED_ChildHolds)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, getenv("KW_MUTEX_NAME"));
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    printf("held\n");
    fflush(stdout);
    for (;;) {
        pause();
    }
}

TEST(KwPlatformNamedMutexTest, ANameHeldByAProcessThatEndsIsFreeAgain)
{
    KW_TEST_REQUIRE_TOOL("flock");
    std::string file = KwPlatformNamedMutexFile(kName);
    ASSERT_FALSE(file.empty());
    CKwTestProcess holder;
    holder.SetEnv("KW_MUTEX_NAME", kName);
    ASSERT_TRUE(holder.Start({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                              "--gtest_filter=KwPlatformNamedMutexTest.DISABLED_ChildHolds"},
                             CKwTestProcess::PIPE_OUTPUT));
    std::string line;
    while (line != "held" && holder.ReadLine(line)) {
    }
    ASSERT_EQ("held", line);
    HANDLE seen = CreateMutexA(nullptr, TRUE, kName);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    CloseHandle(seen);
    // Ended as a crash would end it: the name is free at once, and nothing here ended the process but the test.
    holder.Kill();
    HANDLE fresh = CreateMutexA(nullptr, TRUE, kName);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    // The lock is what outside programs see: no exclusive lock while this process holds the name.
    EXPECT_EQ(1, KwTestRunCommand({"flock", "-n", "-x", file, "true"}).status);
    CloseHandle(fresh);
    EXPECT_EQ(0, KwTestRunCommand({"flock", "-n", "-x", file, "true"}).status);
}

} // namespace
