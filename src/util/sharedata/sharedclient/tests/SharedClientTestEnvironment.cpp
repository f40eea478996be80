#include <gtest/gtest.h>

#include <cstdlib>

#include "IFileStore.h"
#include "KwEventQueue.h"
#include "KwPlatformTestPump.h"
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
        // Reports of cache writes still on their way run before the store goes (a block released by an event
        // destroyed at exit would reach back into the freed store).
        IKwEventQueue* queue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_MAIN);
        KwPlatformPumpFor(100);
        KwPlatformPumpUntil([queue] { return queue->GetPendingEventsCount() == 0; }, 2000);
        IFileStore::Instance()->UnInitialize();
        KwPlatformPumpUntil([queue] { return queue->GetPendingEventsCount() == 0; }, 2000);
        KwTestRemoveTree(g_drive);
    }
};

testing::Environment* const s_pEnvironment = testing::AddGlobalTestEnvironment(new CScDriveEnvironment);

} // namespace
