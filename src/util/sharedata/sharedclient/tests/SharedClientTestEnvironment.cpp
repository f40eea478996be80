#include <gtest/gtest.h>

#include <cstdlib>

#include "IFileStore.h"
#include "KwTestTempDir.h"
#include "KwThreadManager.h"

namespace {

std::string g_drive;

// The store takes its folder once per process: one scratch cache drive for the program, in client mode as the
// shared-data client runs it, removed at the end.
class CScDriveEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The test thread becomes the framework's main thread: users, groups, the store's callbacks live on it.
        CKwThreadManager::Instance();
        g_drive = KwTestMakeTempDir("kwsdclient");
        ASSERT_FALSE(g_drive.empty());
        setenv("KW_CACHE_DRIVES", g_drive.c_str(), 1);
        ASSERT_EQ(IFileStore::Instance()->Initialize("", 1, FALSE), 0);
    }
    void TearDown() override
    {
        IFileStore::Instance()->UnInitialize();
        KwTestRemoveTree(g_drive);
    }
};

testing::Environment* const s_pEnvironment = testing::AddGlobalTestEnvironment(new CScDriveEnvironment);

} // namespace
