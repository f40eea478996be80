#include <gtest/gtest.h>

#include <cstdlib>

#include "FileStoreTestUtil.h"

int CFsRecordingSink::s_order = 0;

namespace {

std::string g_drive;

// One scratch cache drive for the whole program, removed at its end: the store takes its data folder once per
// process, and nothing of a test may land in the user's own cache.
class CFsDriveEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        g_drive = KwTestMakeTempDir("kwstore");
        ASSERT_FALSE(g_drive.empty());
        setenv("KW_CACHE_DRIVES", g_drive.c_str(), 1);
    }
    void TearDown() override
    {
        CFileStore::Instance()->UnInitialize();
        KwTestRemoveTree(g_drive);
    }
};

} // namespace

const std::string& FsTestCacheDrive()
{
    return g_drive;
}

// The library's test program links no gtest_main; this main is weak so that another one may take its place.
__attribute__((weak)) int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new CFsDriveEnvironment());
    return RUN_ALL_TESTS();
}
