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

testing::Environment* const s_pEnvironment = testing::AddGlobalTestEnvironment(new CFsDriveEnvironment);

} // namespace

const std::string& FsTestCacheDrive()
{
    return g_drive;
}
