#include "KwPlatformToolhelp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "KwTestChild.h"

namespace {

// Walks a snapshot: the entry of aPid, if listed (ids ascending, every record whole).
bool FindInSnapshot(DWORD aPid, PROCESSENTRY32& aFound)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    DWORD last = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        EXPECT_GT(entry.th32ProcessID, last);
        EXPECT_EQ(sizeof(entry), entry.dwSize);
        last = entry.th32ProcessID;
        if (entry.th32ProcessID == aPid) {
            aFound = entry;
            found = true;
        }
    }
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(CloseHandle(snapshot));
    return found;
}

TEST(KwPlatformToolhelpTest, SnapshotListsThisUsersProcessesWithImageNames)
{
    CKwTestProcess child;
    ASSERT_TRUE(child.Start({"sleep", "600"}));
    PROCESSENTRY32 entry{};
    ASSERT_TRUE(FindInSnapshot(static_cast<DWORD>(child.Pid()), entry));
    EXPECT_STREQ("sleep", entry.szExeFile);
    EXPECT_EQ(GetCurrentProcessId(), entry.th32ParentProcessID);
    EXPECT_EQ(1u, entry.cntThreads);
    ASSERT_TRUE(FindInSnapshot(GetCurrentProcessId(), entry));
    EXPECT_EQ(static_cast<DWORD>(getppid()), entry.th32ParentProcessID);
    if (getuid() != 0) {
        EXPECT_FALSE(FindInSnapshot(1, entry)); // init belongs to another user
    }

    // Asking about it ends nothing.
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(child.Pid()));
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(STILL_ACTIVE, code);
    unsigned refused = KwPlatformRefusedTerminations();
    EXPECT_FALSE(TerminateProcess(process, code));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ(refused + 1, KwPlatformRefusedTerminations());
    EXPECT_TRUE(child.IsRunning());
    child.Kill();
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(0u, code);
    CloseHandle(process);
}

TEST(KwPlatformToolhelpTest, SnapshotRefusals)
{
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateToolhelp32Snapshot(0x8u, 0)); // modules are not listed
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry) - 1;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_LENGTH), GetLastError());
    CloseHandle(snapshot);
    entry.dwSize = sizeof(entry);
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

} // namespace
