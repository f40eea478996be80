// The store as a whole: its table of files and the refusals of its operations, where the disk cache lies and what
// it holds seen from outside, the clean-up of caches that dead processes left, and a cache file that failed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "FileStoreTestUtil.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestTool.h"

namespace {

class CFileStoreStoreTest : public CFileStoreTest
{
protected:
    // The cache is checked from outside with find and cmp.
    void SetUp() override
    {
        KW_TEST_REQUIRE_TOOL("find");
        KW_TEST_REQUIRE_TOOL("cmp");
        CFileStoreTest::SetUp();
    }

    // The cache root (<drive>/confcache) as a native path, without a trailing '/'.
    std::string NativeCacheRoot() const
    {
        std::string dir = NativeDataDir();
        dir.pop_back();
        return dir.substr(0, dir.find_last_of('/'));
    }

    // Writes aBytes to a scratch file and compares it with aLength bytes of aFile at aOffset, with cmp.
    bool SameBytesAt(const std::string& aFile, size_t aOffset, const std::string& aBytes)
    {
        const std::string expected = FsTestCacheDrive() + "/expected.bin";
        std::ofstream(expected, std::ios::binary) << aBytes;
        const int rc = FsShell("cmp -s -i " + std::to_string(aOffset) + ":0 -n " + std::to_string(aBytes.size()) +
                               " '" + aFile + "' '" + expected + "'");
        unlink(expected.c_str());
        return rc == 0;
    }

    // What find prints for the entries below the cache root, sorted: "d <mode> <path>" for folders, "f <path>
    // <size>" for files and "l <path> -> <target>" for links.
    std::string FindListing()
    {
        const std::string out = FsTestCacheDrive() + "/find.txt";
        FsShell("find '" + NativeCacheRoot() +
                "' -mindepth 1 \\( -type d -printf 'd %m %P\\n' \\) -o \\( -type f -printf 'f %P %s\\n' \\) -o \\( "
                "-type l -printf 'l %P -> %l\\n' \\) | LC_ALL=C sort > '" +
                out + "'");
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        unlink(out.c_str());
        return text;
    }
};

// The lines in the order LC_ALL=C sort gives them, each ended by a newline.
std::string FsSorted(std::vector<std::string> aLines)
{
    std::sort(aLines.begin(), aLines.end());
    std::string text;
    for (const std::string& line : aLines) {
        text += line + "\n";
    }
    return text;
}

} // namespace

TEST_F(CFileStoreStoreTest, FilesAreFoundCreatedAndRemovedById)
{
    const FMFileID id = FsFileID(1);
    IFMFile* file = reinterpret_cast<IFMFile*>(0x1);
    EXPECT_EQ(m_store->GetFile(file, id, FALSE), 10011);
    EXPECT_EQ(file, reinterpret_cast<IFMFile*>(0x1)); // untouched
    EXPECT_TRUE(m_store->GetBlockList(id).empty());
    IFMBlock* block = nullptr;
    EXPECT_EQ(m_store->GetFileBlock(block, id, 3, FALSE), 10011);
    EXPECT_EQ(m_store->RemoveBlock(id, 3, block), 10011);

    ASSERT_EQ(m_store->GetFile(file, id, TRUE), 0);
    IFMFile* again = nullptr;
    ASSERT_EQ(m_store->GetFile(again, id, FALSE), 0);
    EXPECT_EQ(again, file);
    again->ReleaseReference();
    EXPECT_EQ(m_store->GetFileBlock(block, id, 3, FALSE), 10011); // the file, but not the block
    for (DWORD number : {9u, 3u, 5u}) {
        ASSERT_EQ(m_store->GetFileBlock(block, id, number, TRUE), 0);
        EXPECT_EQ(block->GetBlockID(), number);
        EXPECT_EQ(block->GetFMFile(), file);
        EXPECT_TRUE(block->GetFileID() == id);
        block->ReleaseReference();
    }
    // Creation order.
    std::vector<DWORD> order;
    for (auto& entry : m_store->GetBlockList(id)) {
        order.push_back(entry->GetBlockID());
    }
    EXPECT_EQ(order, (std::vector<DWORD>{9, 3, 5}));

    IFMBlock* removed = nullptr;
    EXPECT_EQ(m_store->RemoveBlock(id, 3, removed), 0);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetBlockID(), 3u);
    removed->ReleaseReference();
    EXPECT_EQ(m_store->RemoveBlock(id, 3, removed), 0);
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(m_store->GetBlockList(id).size(), 2u);

    IFMFile* gone = nullptr;
    EXPECT_EQ(m_store->RemoveFile(id, gone), 0);
    EXPECT_EQ(gone, file);
    gone->ReleaseReference();
    file->ReleaseReference();
    EXPECT_EQ(m_store->RemoveFile(id, gone), 0);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(m_store->GetFile(file, id, FALSE), 10011);
}

TEST_F(CFileStoreStoreTest, TheNoneIdIsRefusedEverywhere)
{
    CKwTestLogProbe probe;
    IFMFile* file = nullptr;
    IFMBlock* block = nullptr;
    EXPECT_EQ(m_store->GetFile(file, FMFileID_None, TRUE), 10008);
    EXPECT_EQ(m_store->GetFileBlock(block, FMFileID_None, 1, TRUE), 10008);
    EXPECT_EQ(m_store->RemoveFile(FMFileID_None, file), 10008);
    EXPECT_EQ(m_store->RemoveBlock(FMFileID_None, 1, block), 10008);
    EXPECT_TRUE(m_store->GetBlockList(FMFileID_None).empty());
    EXPECT_EQ(probe.CountContaining("Assert failed: FMFileID_None != fileHandle"), 5u);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(block, nullptr);
}

TEST_F(CFileStoreStoreTest, SecondInitializeChangesNothing)
{
    const CKwString dataDir = m_store->GetDataDir();
    EXPECT_EQ(m_store->Initialize("/elsewhere", 1, TRUE), 0);
    EXPECT_EQ(m_store->GetDataDir(), dataDir);
    EXPECT_FALSE(m_store->IsServing());
    // The data folder is the roomiest (here the one) configured drive, with the process id.
    EXPECT_EQ(NativeDataDir(), FsTestCacheDrive() + "/confcache/" + std::to_string(getpid()) + "/");
    // And it stays the same across an uninitialise, even when another folder is asked for.
    m_store->UnInitialize();
    ASSERT_EQ(m_store->Initialize("/elsewhere", 1, FALSE), 0);
    EXPECT_EQ(m_store->GetDataDir(), dataDir);
}

TEST_F(CFileStoreStoreTest, DiskLayoutSeenFromOutside)
{
    const FMFileID a = FsFileID(0xA);
    const FMFileID b = FsFileID(0xB);
    const std::string a1 = FsBlockBytes(1000, 1);
    const std::string a2 = FsBlockBytes(3000, 2);
    const std::string a5 = FsBlockBytes(500, 5);
    const std::string b1 = FsBlockBytes(2000, 11);
    for (auto write : {std::make_pair(a, std::make_pair(1u, a1)), std::make_pair(a, std::make_pair(2u, a2)),
                       std::make_pair(b, std::make_pair(1u, b1)), std::make_pair(a, std::make_pair(5u, a5))}) {
        Adopt(WriteBlock(write.first, write.second.first, write.second.second));
    }
    // A block whose pieces are still coming is not in the cache file.
    IFMBlock* partial = nullptr;
    ASSERT_EQ(m_store->GetFileBlock(partial, a, 9, TRUE), 0);
    CFsPiece half(FsBlockBytes(100, 9));
    ASSERT_EQ(partial->WriteData(200, 0, *half), 0);
    partial->ReleaseReference();
    FsSettleStore();

    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(FindListing(), FsSorted({"d 700 " + pid, "f " + pid + "/" + FMFileIDToString(a) + ".cce 4500",
                                       "f " + pid + "/" + FMFileIDToString(b) + ".cce 2000"}));
    // Blocks are appended in the order they completed.
    EXPECT_TRUE(SameBytesAt(CacheFileOf(a), 0, a1));
    EXPECT_TRUE(SameBytesAt(CacheFileOf(a), 1000, a2));
    EXPECT_TRUE(SameBytesAt(CacheFileOf(a), 4000, a5));
    EXPECT_TRUE(SameBytesAt(CacheFileOf(b), 0, b1));
    struct stat root;
    ASSERT_EQ(stat(NativeCacheRoot().c_str(), &root), 0);
    EXPECT_EQ(root.st_mode & 0777, 0700u);

    // A file removed from the store leaves the disk too; uninitialising takes the whole cache away.
    IFMFile* removed = nullptr;
    ASSERT_EQ(m_store->RemoveFile(a, removed), 0);
    removed->ReleaseReference();
    FsSettleStore();
    EXPECT_EQ(FindListing(), FsSorted({"d 700 " + pid, "f " + pid + "/" + FMFileIDToString(b) + ".cce 2000"}));
    m_store->UnInitialize();
    struct stat gone;
    EXPECT_EQ(stat(NativeCacheRoot().c_str(), &gone), -1);
}

TEST_F(CFileStoreStoreTest, RestartedBlockOfTheSameLengthIsRewrittenInPlace)
{
    const FMFileID id = FsFileID(0xC);
    CKwComAutoPtr<IFMBlock> first = Adopt(WriteBlock(id, 1, FsBlockBytes(1000, 1)));
    Adopt(WriteBlock(id, 2, FsBlockBytes(500, 2)));
    FsSettleStore();
    // Same length: the same place. Another length: a new place at the end.
    CFsPiece same(FsBlockBytes(500, 3));
    IFMBlock* block = nullptr;
    ASSERT_EQ(m_store->GetFileBlock(block, id, 2, FALSE), 0);
    ASSERT_EQ(block->WriteData(500, 0, *same), 0);
    FsSettleStore();
    EXPECT_TRUE(SameBytesAt(CacheFileOf(id), 1000, FsBlockBytes(500, 3)));
    CFsPiece longer(FsBlockBytes(700, 4));
    ASSERT_EQ(block->WriteData(700, 0, *longer), 0);
    block->ReleaseReference();
    FsSettleStore();
    EXPECT_TRUE(SameBytesAt(CacheFileOf(id), 1500, FsBlockBytes(700, 4)));
    EXPECT_TRUE(SameBytesAt(CacheFileOf(id), 0, FsBlockBytes(1000, 1)));
}

TEST_F(CFileStoreStoreTest, RemovedBlockStillGetsItsQueuedCopy)
{
    const FMFileID id = FsFileID(0xD);
    IFMBlock* block = WriteBlock(id, 1, FsBlockBytes(6000, 1));
    IFMBlock* removed = nullptr;
    ASSERT_EQ(m_store->RemoveBlock(id, 1, removed), 0);
    ASSERT_EQ(removed, block);
    CKwTestLogProbe probe;
    removed->ReleaseReference();
    block->ReleaseReference(); // the copy on its way holds the last reference
    FsSettleStore();
    EXPECT_TRUE(SameBytesAt(CacheFileOf(id), 0, FsBlockBytes(6000, 1)));
    bool destroyed = false;
    for (const CKwTestLogProbe::Entry& entry : probe.Entries()) {
        if (entry.m_line.find("CFMBlock::~CFMBlock, blockID=1,") != std::string::npos) {
            destroyed = true;
            EXPECT_EQ(entry.m_tid, GetCurrentThreadId()); // deleted on the caller's thread
        }
    }
    EXPECT_TRUE(destroyed);
}

TEST_F(CFileStoreStoreTest, CleanUpKeepsLiveProcessesAndFollowsNoLink)
{
    m_store->UnInitialize();
    const std::string root = FsTestCacheDrive() + "/confcache";
    const std::string victim = FsTestCacheDrive() + "/victim";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(victim.c_str(), 0700), 0);
    std::ofstream(victim + "/precious") << "keep";

    // A live process: a child that waits to be ended (by its object, whatever way the test leaves), and one
    // that has ended and been reaped.
    CKwTestProcess liveChild;
    ASSERT_TRUE(liveChild.Start({"sleep", "120"}));
    const pid_t live = liveChild.Pid();
    CKwTestProcess deadChild;
    ASSERT_TRUE(deadChild.Start({"true"}));
    const pid_t dead = deadChild.Pid();
    ASSERT_TRUE(deadChild.Wait(-1));

    const std::string liveDir = root + "/" + std::to_string(live);
    const std::string deadDir = root + "/" + std::to_string(dead);
    ASSERT_EQ(mkdir(liveDir.c_str(), 0700), 0);
    std::ofstream(liveDir + "/{X}.cce") << "its blocks";
    ASSERT_EQ(mkdir(deadDir.c_str(), 0700), 0);
    ASSERT_EQ(symlink(victim.c_str(), (deadDir + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((deadDir + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink((victim + "/precious").c_str(), (deadDir + "/sub/file-link").c_str()), 0);
    for (const std::string& name : {std::string("abc"), std::to_string(live) + "x", std::string("0")}) {
        ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0700), 0);
    }
    ASSERT_EQ(symlink(victim.c_str(), (root + "/7777777").c_str()), 0); // named like a process, but a link
    std::ofstream(root + "/notes.txt") << "plain file";

    ASSERT_EQ(m_store->Initialize("", 1, FALSE), 0);
    const std::string pid = std::to_string(getpid());
    const std::string l = std::to_string(live);
    const std::string after = FindListing();
    EXPECT_EQ(after, FsSorted({"d 700 " + l, "d 700 " + pid, "f " + l + "/{X}.cce 10", "f notes.txt 10",
                               "l 7777777 -> " + victim}));
    struct stat st;
    EXPECT_EQ(stat((victim + "/precious").c_str(), &st), 0);

    // With the other process gone, the last one out takes the whole root, links and all, and still nothing else.
    liveChild.Kill();
    m_store->UnInitialize();
    EXPECT_EQ(lstat(root.c_str(), &st), -1);
    EXPECT_EQ(stat((victim + "/precious").c_str(), &st), 0);
    KwTestRemoveTree(victim);
}

TEST_F(CFileStoreStoreTest, FailedCacheWriteKeepsTheBlockAndReopeningKeepsWhatWasStored)
{
    CKwTestClockHeld held;
    CFsTickProbe ticks;
    const FMFileID id = FsFileID(0xE);
    const std::string stored = FsBlockBytes(65536, 1);
    const std::string failing = FsBlockBytes(65536, 2);
    CKwComAutoPtr<IFMBlock> first = Adopt(WriteBlock(id, 1, stored));
    FsSettleStore();
    ASSERT_TRUE(SameBytesAt(CacheFileOf(id), 0, stored));

    // Files may not grow past 96 KiB for a while: the second block's copy fails part way.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 96 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CKwComAutoPtr<IFMBlock> second = Adopt(WriteBlock(id, 2, failing));
    FsSettleStore();
    // Every store period tries again; meanwhile the block keeps its only copy in memory, long after the stored one
    // left memory.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(ticks.Tick());
        FsSettleStore();
    }
    EXPECT_FALSE(first->IsInMemory());
    EXPECT_TRUE(second->IsInMemory());
    CKwMessageBlock* data = nullptr;
    ASSERT_EQ(second->ReadData(0, 65536, data), 0);
    EXPECT_EQ(FsTake(data), failing);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    // The next try lands; the file was opened again without losing the first block.
    ASSERT_TRUE(ticks.Tick());
    FsSettleStore();
    EXPECT_TRUE(SameBytesAt(CacheFileOf(id), 0, stored));
    EXPECT_TRUE(SameBytesAt(CacheFileOf(id), 65536, failing));
    ASSERT_EQ(first->ReadData(0, 65536, data), 0);
    EXPECT_EQ(FsTake(data), stored);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ticks.Tick());
    }
    EXPECT_FALSE(second->IsInMemory()); // stored now, it may leave memory like any other
    ASSERT_EQ(second->ReadData(0, 65536, data), 0);
    EXPECT_EQ(FsTake(data), failing);
}

TEST_F(CFileStoreStoreTest, StatisticsLineCountsFilesBlocksAndMemory)
{
    CKwString before;
    m_store->GetStatistics(before);
    EXPECT_EQ(before.find(" cache: [memo-Max=67108864 Cur="), 0u) << before;
    Adopt(WriteBlock(FsFileID(0xF), 1, FsBlockBytes(123, 1)));
    CKwString after;
    m_store->GetStatistics(after);
    EXPECT_NE(after.find("[files Cur=1 "), CKwString::npos) << after;
    EXPECT_NE(after.find(" [time s-"), CKwString::npos) << after;
}

// Run in a fresh process: it ends while reports of the read/write thread still wait in the test thread's queue, each
// holding the last reference of its block (the store's own table lets them go when the program's end uninitialises
// it). The framework's clean-up deletes the store first and those queues after.
TEST(CFileStoreExitTest, DISABLED_ExitsWhileQueuedReportsHoldTheLastBlocks)
{
    CFileStore* store = CFileStore::Instance();
    ASSERT_EQ(store->Initialize("", 1, FALSE), 0);
    static CFsRecordingSink sink; // the block still lists it when it goes
    for (DWORD id = 1; id <= 2; ++id) {
        IFMBlock* block = nullptr;
        ASSERT_EQ(store->GetFileBlock(block, FsFileID(0x30), id, TRUE), 0);
        CFsPiece piece(FsBlockBytes(5000, id));
        ASSERT_EQ(block->WriteData(5000, 0, *piece), 0); // a write report comes back
        if (id == 2) {
            ASSERT_EQ(block->ReadData(&sink), 0); // and a read report
        }
        block->ReleaseReference();
    }
    ASSERT_EQ(FsWaitReadwr(), 0);
    IKwEventQueue* queue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_MAIN);
    EXPECT_GE(queue->GetPendingEventsCount(), 3u);
    EXPECT_TRUE(sink.m_calls.empty());
}

TEST(CFileStoreExitTest, BlocksReleasedAfterTheStoreWentAreDeletedWithoutIt)
{
    // The sanitizer build sees the store's memory read after it was freed, or a block that never went.
    EXPECT_EQ(
        KwTestRunChild("CFileStoreExitTest.DISABLED_ExitsWhileQueuedReportsHoldTheLastBlocks", "KW_FS_CHILD", "1"), 0);
}
