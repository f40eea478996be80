/*
 * Reads version records through the Windows version calls and checks them against files on disk.
 * The first test follows the full order of calls on a module beside the test program: ask for the
 * size, fetch the block into a buffer of that size, then query pointers into the block. The second
 * gives the size call files without a usable record and expects 0. Both start from the running
 * program's own folder, so the working directory has no influence.
 */
#include "KwPlatformVersionInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

namespace {

// readlink does not end the path with a zero, so the count it returns sets the string's length. A
// failure gives -1, which is turned into an empty string, and the folder is then empty too.
std::string ProgramFolder()
{
    char path[4096] = {};
    ssize_t size = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, size > 0 ? static_cast<size_t>(size) : 0);
    return exe.substr(0, exe.rfind('/'));
}

std::string WindowsPath(const std::string& aNative)
{
    return KwPlatformFromNativePath(aNative.c_str());
}

} // namespace

TEST(KwPlatformVersionInfoTest, AModuleOfOursHandsOutItsRecordByFixedPartAndByName)
{
    std::string module = WindowsPath(ProgramFolder() + "/libKwTestModule.so");
    // Starts away from 0, so the check below shows that the call wrote to it.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSizeA(module.c_str(), &handle);
    ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO)) << module;
    EXPECT_EQ(handle, 0u);
    std::vector<char> block(size);
    // One byte less than the reported size is refused, so that size is the least the fetch
    // accepts.
    EXPECT_FALSE(GetFileVersionInfoA(module.c_str(), 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(GetFileVersionInfoA(module.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 422u);

    struct Case
    {
        const char* query;
        const char* value; // null: not there
    } cases[] = {
        {"\\StringFileInfo\\080404b0\\FileVersion", "3.2.0.422"},
        {"\\StringFileInfo\\080404b0\\ProductName", "conference_client"},
        {"\\StringFileInfo\\080404b0\\Comments", nullptr},
        {"\\StringFileInfo\\040904b0\\FileVersion", nullptr},
        {"\\VarFileInfo\\Translation", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        char* text = nullptr;
        EXPECT_EQ(VerQueryValueA(block.data(), c.query, reinterpret_cast<LPVOID*>(&text), &length) != FALSE,
                  c.value != nullptr);
        if (c.value != nullptr) {
            EXPECT_STREQ(text, c.value);
            EXPECT_EQ(length, strlen(c.value) + 1);
        }
    }
}

TEST(KwPlatformVersionInfoTest, OtherFilesHaveNoRecordWhateverTheirBytes)
{
    std::string root = KwTestMakeTempDir("kwversion");
    ASSERT_FALSE(root.empty());
    std::string module = ProgramFolder() + "/libKwTestModule.so";
    std::ifstream in(module, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4096u);
    // The two cut cases begin with the module's genuine header, whose offsets then point past the
    // end of the file. They must end in the same error as plain text, not in a read beyond the
    // bytes there are.
    struct Case
    {
        const char* what;
        std::string bytes;
        DWORD error;
    } cases[] = {
        {"text", "FileVersion=1.0.0.1\n", static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND)},
        {"empty", "", static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND)},
        {"cut after the header", bytes.substr(0, 64), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND)},
        {"cut before the section table", bytes.substr(0, bytes.size() / 2),
         static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is examined. Opening it again truncates it, so nothing of the case
        // before is left.
        std::ofstream(root + "/file.bin", std::ios::binary) << c.bytes;
        DWORD handle = 0;
        EXPECT_EQ(GetFileVersionInfoSizeA(WindowsPath(root + "/file.bin").c_str(), &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The test program is ours but carries no record.
    EXPECT_EQ(GetFileVersionInfoSizeA(WindowsPath(ProgramFolder() + "/kwplatform_tests").c_str(), nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(WindowsPath(root + "/missing.bin").c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(KwTestRemoveTree(root));
}
