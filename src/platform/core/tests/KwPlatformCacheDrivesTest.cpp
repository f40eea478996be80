#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformCacheDrives.h"
#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

namespace {

// The drive strings, one entry each.
std::vector<std::string> DriveStrings()
{
    std::vector<std::string> drives;
    DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    if (needed == 0) {
        return drives;
    }
    std::vector<char> buffer(needed, 'x');
    DWORD written = GetLogicalDriveStringsA(needed, buffer.data());
    EXPECT_EQ(written + 1, needed);
    EXPECT_EQ(buffer[written], '\0');
    for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1) {
        drives.emplace_back(p);
    }
    return drives;
}

class KwPlatformCacheDrivesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = KwTestMakeTempDir("kwdrives");
        ASSERT_FALSE(m_root.empty());
    }
    void TearDown() override
    {
        unsetenv("KW_CACHE_DRIVES");
        unsetenv("KW_CACHE_DIR");
        ASSERT_TRUE(KwTestRemoveTree(m_root));
    }

    std::string m_root;
};

} // namespace

TEST_F(KwPlatformCacheDrivesTest, DefaultDriveIsThePerUserCacheFolder)
{
    setenv("KW_CACHE_DIR", (m_root + "/cache").c_str(), 1);
    std::vector<std::string> drives = DriveStrings();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0], KwPlatformFromNativePath((m_root + "/cache").c_str()) + "\\");
    // Made when missing, for this user only.
    struct stat st;
    ASSERT_EQ(stat((m_root + "/cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(KwPlatformCacheDrivesTest, ConfiguredRootsInOrderAndNeverTheFileSystemRoot)
{
    const std::string a = m_root + "/a";
    const std::string b = m_root + "/b/";
    setenv("KW_CACHE_DRIVES", ("/:" + a + "::relative:" + b + ":///").c_str(), 1);
    std::vector<std::string> drives = DriveStrings();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0], KwPlatformFromNativePath(a.c_str()) + "\\");
    EXPECT_EQ(drives[1], KwPlatformFromNativePath((m_root + "/b").c_str()) + "\\");

    setenv("KW_CACHE_DRIVES", "/", 1);
    EXPECT_EQ(GetLogicalDriveStringsA(0, nullptr), 0u);
    EXPECT_TRUE(KwPlatformCacheDriveRoots().empty());
}

TEST_F(KwPlatformCacheDrivesTest, ShortBufferGetsTheSizeNeededAndNothingWritten)
{
    setenv("KW_CACHE_DRIVES", (m_root + "/x").c_str(), 1);
    const std::string expected = KwPlatformFromNativePath((m_root + "/x").c_str()) + "\\";
    const DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    EXPECT_EQ(needed, expected.size() + 2);
    std::vector<char> small(needed - 1, 'x');
    EXPECT_EQ(GetLogicalDriveStringsA(needed - 1, small.data()), needed);
    EXPECT_EQ(small[0], 'x');
}
