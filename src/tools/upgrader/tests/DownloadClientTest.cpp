#include "DownloadClientImp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UpdaterTestFolder.h"

namespace {

UpdateFileRecord QueuedRecord(const char* aName, const char* aSubPath, int aSize)
{
    UpdateFileRecord record;
    memset(&record, 0, sizeof(record));
    record.location = 1;
    record.downloadSize = aSize;
    snprintf(record.fileName, sizeof(record.fileName), "%s", aName);
    snprintf(record.subPath, sizeof(record.subPath), "%s", aSubPath);
    snprintf(record.url, sizeof(record.url), "/files/%s", aName);
    return record;
}

} // namespace

TEST(DownloadClientRulesTest, SpeedAndTakeOverEdges)
{
    EXPECT_EQ(CDownloadClientImp::ElapsedOf(1000, 1030), 37u);
    EXPECT_EQ(CDownloadClientImp::ElapsedOf(1000, 1000), 37u);
    EXPECT_EQ(CDownloadClientImp::ElapsedOf(1000, 1031), 1u);
    EXPECT_EQ(CDownloadClientImp::ElapsedOf(0xFFFFFFF0u, 100), 86u); // the tick count wraps
    EXPECT_EQ(CDownloadClientImp::SpeedOf(2000000000, 1), 0xFFFFFFFFu); // no overflow

    struct Slow
    {
        unsigned bps;
        int size;
        bool slow;
    } slows[] = {{100, 10240, false}, {1023, 10241, true}, {1024, 10241, false}, {0, 10241, true}};
    for (const Slow& s : slows) {
        EXPECT_EQ(CDownloadClientImp::IsTooSlow(s.bps, s.size), s.slow) << s.bps << " " << s.size;
    }

    struct TakeOver
    {
        unsigned delay, bestDelay, myBps, checkBps, averageBps, guessTotal;
        bool takes;
    } cases[] = {
        {5000, 0, 3001, 1000, 100000, 100000, false}, // 5,000 ms exactly: not yet
        {5001, 0, 3001, 1000, 100000, 100000, true}, // 3x + 1
        {5001, 0, 3000, 1000, 100000, 100000, false}, // 3x
        {5001, 6000, 9000, 1000, 100, 100, false}, // a longer delay is kept already
        {5001, 0, 3000, 1000, 2000, 100000, false}, // above average, but neither delay rule
        {10001, 0, 3000, 1000, 2000, 100000, true}, // above average and past 10 s
        {6000, 0, 3000, 1000, 2000, 5999, true}, // above average and past the guess
        {6000, 0, 0, 0, 1024, 5999, false}, // a caller with no speed yet
    };
    for (const TakeOver& c : cases) {
        EXPECT_EQ(CDownloadClientImp::TakesOver(c.delay, c.bestDelay, c.myBps, c.checkBps, c.averageBps, c.guessTotal),
                  c.takes)
            << c.delay << " " << c.myBps << " " << c.checkBps;
    }
}

using DownloadClientTest = CUpdaterTestFolder;

TEST_F(DownloadClientTest, TheQueueRunsSmallestFirstAndPutBackTasksLast)
{
    CDownloadClientImp client;
    int sizes[] = {300, 100, 200, 100};
    for (int n = 0; n < 4; ++n) {
        UpdateFileRecord record = QueuedRecord(("f" + std::to_string(n)).c_str(), "bin\\", sizes[n]);
        ASSERT_EQ(client.AddDLItem(nullptr, &record, m_Folder.c_str(), m_Folder.c_str()), 0);
    }
    DownloadTask* first = nullptr;
    ASSERT_TRUE(client.PopDLItem(&first));
    EXPECT_STREQ(first->file.fileName, "f1");
    EXPECT_EQ(client.AddDLItem(first), 0); // behind everything, whatever its size
    std::vector<std::string> order;
    DownloadTask* task = nullptr;
    while (client.PopDLItem(&task)) {
        order.push_back(task->file.fileName);
        delete task;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"f3", "f2", "f0", "f1"}));
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(client.AddDLItem(nullptr), -1);
    // Downloads land under the temporary folder, kind and sub-folder.
    EXPECT_EQ(client.TempFolder(), m_Folder);
    UpdateFileRecord record = QueuedRecord("a.dll", "bin\\", 1);
    EXPECT_EQ(client.GetTempFilePath(&record, 0), m_Folder + "1bin\\a.dll");
    EXPECT_EQ(client.GetTempFilePath(&record, 77), m_Folder + "1bin\\77\\a.dll");
}

TEST_F(DownloadClientTest, ReportsAreClaimedOncePerFileAndFolder)
{
    CDownloadClientImp client;
    UpdateFileRecord bin = QueuedRecord("same.dll", "bin\\", 1);
    UpdateFileRecord lib = QueuedRecord("same.dll", "lib\\", 1);
    ASSERT_EQ(client.AddDLItem(nullptr, &bin, m_Folder.c_str(), m_Folder.c_str()), 0);
    ASSERT_EQ(client.AddDLItem(nullptr, &lib, m_Folder.c_str(), m_Folder.c_str()), 0);
    DownloadTask binTask;
    DownloadTask libTask;
    memset(&binTask, 0, sizeof(binTask));
    memset(&libTask, 0, sizeof(libTask));
    binTask.file = bin;
    libTask.file = lib;

    EXPECT_TRUE(client.CallBackDLItem(&binTask, 0, 1));
    EXPECT_TRUE(client.CallBackDLItem(&binTask, 1, 5));
    EXPECT_FALSE(client.CallBackDLItem(&binTask, 0, 0));
    EXPECT_FALSE(client.CallBackDLItem(&binTask, 1, 1));
    // A file of the same name in another folder still gets its report.
    EXPECT_TRUE(client.CallBackDLItem(&libTask, 1, 1));

    // Queued again after its report, a file stays reported.
    ASSERT_EQ(client.AddDLItem(nullptr, &bin, m_Folder.c_str(), m_Folder.c_str()), 0);
    EXPECT_FALSE(client.CallBackDLItem(&binTask, 0, 1));
    DownloadTask unknown;
    memset(&unknown, 0, sizeof(unknown));
    EXPECT_FALSE(client.CallBackDLItem(&unknown, 1, 1));
    EXPECT_FALSE(client.CallBackDLItem(nullptr, 1, 1));
}

TEST_F(DownloadClientTest, SourcesAreAddedOnceAndStoppedByJoining)
{
    CDownloadClientImp client;
    EXPECT_EQ(client.AddSource(nullptr, 1), -1);
    // Nothing listens there: the workers only wait for work.
    EXPECT_EQ(client.AddSource("https://127.0.0.1:9/root/", 1), 0);
    EXPECT_TRUE(client.IsRunning());
    EXPECT_EQ(client.AddSource("HTTPS://127.0.0.1:9/ROOT/", 1), 0);
    EXPECT_EQ(client.AddSource("https://127.0.0.1:9/root/", 0), 0);
    client.StopAll();
    EXPECT_FALSE(client.IsRunning());
    client.StopAll();
}
