// Blocks of the store: the order in which pieces are taken and read back, the asynchronous read shared by its
// sinks, the idle rules that move blocks out of memory, and which thread does the disk work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileStoreForTesting.h"
#include "FileStoreTestUtil.h"
#include "KwPlatformClock.h"
#include "KwTestChild.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"

namespace {

class CFMBlockTest : public CFileStoreTest
{
protected:
    // The reference that comes with the block belongs to the caller, so tests hand the result
    // straight to Adopt. A failed lookup is only recorded as a failure here and the caller then
    // gets null.
    IFMBlock* NewBlock(DWORD aBlockID = 1)
    {
        IFMBlock* block = nullptr;
        EXPECT_EQ(m_store->GetFileBlock(block, FsFileID(1), aBlockID, TRUE), 0);
        return block;
    }
};

} // namespace

TEST_F(CFMBlockTest, WritesAndReadsFollowTheBlockState)
{
    CKwComAutoPtr<IFMBlock> block = Adopt(NewBlock());
    const std::string first = FsBlockBytes(1000, 1);
    const std::string second = FsBlockBytes(500, 2);

    enum Op
    {
        WRITE,
        READ
    };
    struct Step
    {
        const char* m_what;
        Op m_op;
        DWORD m_length; // block length of a write, length of a read
        DWORD m_pos;
        std::string m_bytes; // written, or expected back
        int m_result;
        DWORD m_blockLen;
        DWORD m_position;
        BOOL m_complete;
    };
    // The rows run in order on one block, and each starts from the state the row before it left.
    // After 400 of 1000 bytes, a piece at 100 is refused because only position 400 continues the
    // block, and 601 bytes at 400 would end at 1001, one too many. A write at 0 is the exception:
    // it drops what was there and may set a new length.
    const Step steps[] = {
        {"first piece", WRITE, 1000, 0, first.substr(0, 400), 0, 1000, 400, FALSE},
        {"a gap", WRITE, 1000, 100, first.substr(100, 10), 10008, 1000, 400, FALSE},
        {"a piece passing the end", WRITE, 1000, 400, std::string(601, 'x'), 10008, 1000, 400, FALSE},
        {"too long a block", WRITE, 0x1000001, 400, first.substr(400, 1), 10008, 1000, 400, FALSE},
        {"read of a partial block", READ, 10, 0, "", 10015, 1000, 400, FALSE},
        {"read past the bytes received", READ, 1, 401, "", 10008, 1000, 400, FALSE},
        {"last piece", WRITE, 1000, 400, first.substr(400), 0, 1000, 1000, TRUE},
        {"whole block", READ, 1000, 0, first, 0, 1000, 1000, TRUE},
        {"one byte more", READ, 1001, 0, "", 10008, 1000, 1000, TRUE},
        {"a range", READ, 10, 990, first.substr(990), 0, 1000, 1000, TRUE},
        {"nothing at the end", READ, 0, 1000, "", 0, 1000, 1000, TRUE},
        {"range past the end", READ, 1, 1000, "", 10008, 1000, 1000, TRUE},
        {"appending to a complete block", WRITE, 1000, 1000, "y", 10008, 1000, 1000, TRUE},
        {"start over, same length", WRITE, 1000, 0, second.substr(0, 300), 0, 1000, 300, FALSE},
        {"old range no longer there", READ, 10, 0, "", 10015, 1000, 300, FALSE},
        {"start over, new length", WRITE, 500, 0, second.substr(0, 100), 0, 500, 100, FALSE},
        {"rest of the new content", WRITE, 500, 100, second.substr(100), 0, 500, 500, TRUE},
        {"new content", READ, 500, 0, second, 0, 500, 500, TRUE},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.m_what);
        if (step.m_op == WRITE) {
            CFsPiece piece(step.m_bytes);
            EXPECT_EQ(block->WriteData(step.m_length, step.m_pos, *piece), step.m_result);
            EXPECT_EQ((*piece).GetChainedLength(), step.m_bytes.size()); // the caller's piece is not consumed
        } else {
            CKwMessageBlock* data = nullptr;
            EXPECT_EQ(block->ReadData(step.m_pos, step.m_length, data), step.m_result);
            EXPECT_EQ(FsTake(data), step.m_bytes);
            // A read of no bytes still hands out a message when it succeeds, as in the row reading
            // 0 bytes at 1000, so null stands for a refusal and not for empty content.
            EXPECT_EQ(data == nullptr, step.m_result != 0);
        }
        // Checked after refused steps too: a refusal must leave length, position and completeness
        // exactly as they were.
        EXPECT_EQ(block->GetBlockLen(), step.m_blockLen);
        EXPECT_EQ(block->GetPosition(), step.m_position);
        EXPECT_EQ(block->IsComplete(), step.m_complete);
        EXPECT_TRUE(block->IsInMemory());
    }
}

TEST_F(CFMBlockTest, RangeReadsShareTheBlocksBuffer)
{
    CKwComAutoPtr<IFMBlock> block = Adopt(WriteBlock(FsFileID(2), 7, FsBlockBytes(4096, 7)));
    CKwMessageBlock* whole = nullptr;
    CKwMessageBlock* part = nullptr;
    ASSERT_EQ(block->ReadData(0, 4096, whole), 0);
    ASSERT_EQ(block->ReadData(1000, 24, part), 0);
    // Addresses are compared, not bytes, since a copied range would have the same content and go
    // unnoticed.
    EXPECT_EQ(part->GetTopLevelReadPtr(), whole->GetTopLevelReadPtr() + 1000);
    EXPECT_EQ(part->GetChainedLength(), 24u);
    EXPECT_EQ(FsTake(part), FsBlockBytes(4096, 7).substr(1000, 24));
    FsTake(whole);
}

TEST_F(CFMBlockTest, BlockOfLengthZeroNeverCompletes)
{
    CKwComAutoPtr<IFMBlock> block = Adopt(NewBlock());
    CKwMessageBlock empty(0);
    // Position 0 already equals length 0 after this write, yet the block must not count as
    // complete, so a test of position against length alone would not be enough.
    EXPECT_EQ(block->WriteData(0, 0, empty), 0);
    EXPECT_FALSE(block->IsComplete());
    EXPECT_FALSE(block->IsCompleteOrReceiving());
    CKwMessageBlock* data = nullptr;
    EXPECT_EQ(block->ReadData(0, 0, data), 10015);
    CFsPiece one("z");
    // One byte at 0 ends at 1, past the length of 0, and is refused like any piece passing the
    // end.
    EXPECT_EQ(block->WriteData(0, 0, *one), 10008);
}

TEST_F(CFMBlockTest, PartlyReceivedBlockCountsAsReceivingForFiveSeconds)
{
    CKwTestClockHeld held;
    CKwComAutoPtr<IFMBlock> block = Adopt(NewBlock());
    CFsPiece half(FsBlockBytes(50, 1));
    ASSERT_EQ(block->WriteData(100, 0, *half), 0);
    EXPECT_TRUE(block->IsCompleteOrReceiving());
    // The two advances put the checks 4999 ms and 5001 ms after the write, on either side of five
    // seconds. Exactly 5000 ms is not pinned down.
    KwPlatformClockAdvance(4999);
    EXPECT_TRUE(block->IsCompleteOrReceiving());
    KwPlatformClockAdvance(2);
    EXPECT_FALSE(block->IsCompleteOrReceiving());
    // A refused piece still renews the last use.
    CFsPiece gap("g");
    // The block stands at 50, so a piece at 70 leaves a gap. Its refusal changes no bytes, but the
    // block counts as receiving again.
    EXPECT_EQ(block->WriteData(100, 70, *gap), 10008);
    EXPECT_TRUE(block->IsCompleteOrReceiving());
}

TEST_F(CFMBlockTest, TwoSinksShareOneDiskReadAndAreCalledInOrder)
{
    CKwComAutoPtr<IFMBlock> block = Adopt(WriteBlock(FsFileID(3), 1, FsBlockBytes(8192, 3)));
    FsSettleStore(); // its copy is on disk

    // The probe starts after the block's own copy was written, so what it collects belongs to the
    // reads below.
    CKwTestLogProbe probe;
    CFsRecordingSink first;
    CFsRecordingSink second;
    ASSERT_EQ(block->ReadData(&first), 0);
    ASSERT_EQ(block->ReadData(&second), 0);
    ASSERT_EQ(block->ReadData(&first), 0); // waits once
    EXPECT_EQ(block->ReadData(static_cast<IFMBlockSink*>(nullptr)), 10008);
    EXPECT_TRUE(first.m_calls.empty()); // never inside the call
    // Results arrive through this thread's queue and need it to be pumped. Waiting for the second
    // sink is enough, as the first is called before it.
    ASSERT_TRUE(FsPumpUntil([&] { return !second.m_calls.empty(); }));
    // Settling once more gives a surplus call time to arrive before the counts are compared with
    // one.
    FsSettleStore();

    ASSERT_EQ(first.m_calls.size(), 1u);
    ASSERT_EQ(second.m_calls.size(), 1u);
    EXPECT_LT(first.m_calls[0].m_order, second.m_calls[0].m_order);
    for (const CFsRecordingSink* sink : {&first, &second}) {
        EXPECT_EQ(sink->m_calls[0].m_result, 0);
        EXPECT_EQ(sink->m_calls[0].m_block, block.Get());
        EXPECT_EQ(sink->m_calls[0].m_tid, GetCurrentThreadId());
    }
    // Three requests, one disk read. No tick has aged the block, so the asynchronous read goes to
    // the disk even while the bytes are still in memory. The doubled d is part of the log text
    // being matched.
    EXPECT_EQ(probe.CountContaining("CDiskFile::ReaddData, filename="), 1u);
}

TEST_F(CFMBlockTest, DiskWorkRunsOnTheStoresThreadAndResultsComeBackOnTheCallers)
{
    const DWORD rwTid = m_store->GetReadwrThreadID();
    // If both ids were equal, the thread checks on the log lines below would hold whatever thread
    // did the work.
    ASSERT_NE(rwTid, GetCurrentThreadId());
    // Unlike in the test of the two sinks, the probe is in place before the block is written,
    // because the lines for opening and writing the file are wanted as well.
    CKwTestLogProbe probe;
    CKwComAutoPtr<IFMBlock> block = Adopt(WriteBlock(FsFileID(4), 1, FsBlockBytes(3000, 4)));
    FsSettleStore();
    CFsRecordingSink sink;
    ASSERT_EQ(block->ReadData(&sink), 0);
    ASSERT_TRUE(FsPumpUntil([&] { return !sink.m_calls.empty(); }));
    EXPECT_EQ(sink.m_calls[0].m_tid, GetCurrentThreadId());

    size_t diskLines = 0;
    for (const CKwTestLogProbe::Entry& entry : probe.Entries()) {
        // A cache file is made on the caller's thread, and opened, written and read only on the store's.
        const bool disk = entry.m_line.find("CDiskFile::Open") != std::string::npos ||
                          entry.m_line.find("CDiskFile::WriteData") != std::string::npos ||
                          entry.m_line.find("CDiskFile::ReaddData") != std::string::npos;
        const bool caller = entry.m_line.find("CFMBlock::OnDataReady") != std::string::npos ||
                            entry.m_line.find("CFMBlock::ReadData, async") != std::string::npos;
        if (disk) {
            // The count keeps the loop from passing with nothing checked, for example after the
            // wording of a log line has changed.
            ++diskLines;
            EXPECT_EQ(entry.m_tid, rwTid) << entry.m_line;
        }
        if (caller) {
            EXPECT_EQ(entry.m_tid, GetCurrentThreadId()) << entry.m_line;
        }
    }
    EXPECT_GE(diskLines, 3u); // the file opened, the block written, then read
    EXPECT_EQ(probe.CountContaining("Assert failed"), 0u);
}

TEST_F(CFMBlockTest, SinkThatCancelsIsNotCalledButTheReadStillLands)
{
    CKwTestClockHeld held;
    CFsTickProbe ticks;
    CKwComAutoPtr<IFMBlock> block = Adopt(WriteBlock(FsFileID(5), 1, FsBlockBytes(2000, 5)));
    FsSettleStore();
    // A stored block leaves memory at the fifth tick at the latest, so five tries suffice. It has
    // to be out of memory here, or finding it there after the cancelled read would prove nothing.
    for (int i = 0; i < 5 && block->IsInMemory(); ++i) {
        ASSERT_TRUE(ticks.Tick());
    }
    ASSERT_FALSE(block->IsInMemory());

    CFsRecordingSink sink;
    ASSERT_EQ(block->ReadData(&sink), 0);
    // The sink cannot have been called yet, since this thread has not pumped its queue since
    // registering.
    ASSERT_EQ(block->CancelReadData(&sink), 0);
    EXPECT_EQ(block->CancelReadData(nullptr), 10008);
    FsSettleStore();
    EXPECT_TRUE(sink.m_calls.empty());
    // Cancelling takes away the sink, not the disk read: the bytes still arrive and the block is
    // back in memory.
    EXPECT_TRUE(block->IsInMemory());
    CKwMessageBlock* data = nullptr;
    ASSERT_EQ(block->ReadData(0, 2000, data), 0);
    EXPECT_EQ(FsTake(data), FsBlockBytes(2000, 5));
}

TEST_F(CFMBlockTest, SinkRegisteringAgainFromItsCallbackWaitsForANewRead)
{
    CKwComAutoPtr<IFMBlock> block = Adopt(WriteBlock(FsFileID(6), 1, FsBlockBytes(100, 6)));
    FsSettleStore();
    CFsRecordingSink sink;
    sink.m_onCall = [&](IFMBlock* aBlock) {
        // The sink records a call before running this handler, so the size is 1 during the first
        // call. Without the condition each call would ask for another and the reads would never
        // end.
        if (sink.m_calls.size() == 1) {
            EXPECT_EQ(aBlock->ReadData(&sink), 0);
        }
    };
    ASSERT_EQ(block->ReadData(&sink), 0);
    ASSERT_TRUE(FsPumpUntil([&] { return sink.m_calls.size() == 2; }));
    // A third call, if one were on its way, would show up here.
    FsSettleStore();
    EXPECT_EQ(sink.m_calls.size(), 2u);
}

TEST_F(CFMBlockTest, IdleBlocksLeaveMemoryByTheClock)
{
    struct Case
    {
        const char* m_what;
        DWORD m_cap; // 0: the store's own
        int m_keptTicks; // store periods after which the block is still in memory
    };
    // Four store periods may not pass 240 s while a fifth must, and two may not pass 120 s while a
    // third must; a period of 60 s fits both rows. In the second row the 4000 bytes of the block
    // exceed twice the cap, 2000.
    const Case cases[] = {
        {"memory within twice the cap: 240 s", 0, 4},
        {"memory above twice the cap: 120 s", 1000, 2},
    };
    DWORD fileSeed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        CKwTestClockHeld held;
        CFsTickProbe ticks;
        if (c.m_cap != 0) {
            CFileStoreForTesting::SetMemoryCap(c.m_cap);
        }
        const ULONGLONG before = CFileStore::GetMemoryInUse();
        CKwComAutoPtr<IFMBlock> block = Adopt(WriteBlock(FsFileID(fileSeed++), 1, FsBlockBytes(4000, 9)));
        EXPECT_EQ(CFileStore::GetMemoryInUse(), before + 4000);
        FsSettleStore();
        for (int i = 0; i < c.m_keptTicks; ++i) {
            ASSERT_TRUE(ticks.Tick());
            EXPECT_TRUE(block->IsInMemory()) << "tick " << i + 1;
        }
        ASSERT_TRUE(ticks.Tick());
        EXPECT_FALSE(block->IsInMemory());
        EXPECT_EQ(CFileStore::GetMemoryInUse(), before);

        // A range read brings the bytes back from the cache file, and with them the memory.
        CKwMessageBlock* data = nullptr;
        ASSERT_EQ(block->ReadData(0, 4000, data), 0);
        EXPECT_EQ(FsTake(data), FsBlockBytes(4000, 9));
        EXPECT_TRUE(block->IsInMemory());
        EXPECT_EQ(CFileStore::GetMemoryInUse(), before + 4000);
        // The cap outlives the case, so it goes back to 67108864 before the next one starts.
        CFileStoreForTesting::SetMemoryCap(0x4000000);
        IFMFile* removed = nullptr;
        // The bytes count as in use until the block itself is gone. The file therefore leaves the
        // store, its reference is given back and the test's own pointer is dropped before the
        // total is compared.
        EXPECT_EQ(m_store->RemoveFile(block->GetFileID(), removed), 0);
        removed->ReleaseReference();
        block = nullptr;
        EXPECT_EQ(CFileStore::GetMemoryInUse(), before);
    }
}

TEST_F(CFMBlockTest, BlockStillBeingReceivedNeverLeavesMemory)
{
    CKwTestClockHeld held;
    CFsTickProbe ticks;
    CKwComAutoPtr<IFMBlock> block = Adopt(NewBlock());
    CFsPiece half(FsBlockBytes(10, 1));
    ASSERT_EQ(block->WriteData(20, 0, *half), 0);
    // Six ticks are one more than a complete block survives at the normal cap. A partial block has
    // no copy in the cache file, so dropping it would lose the bytes received.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(ticks.Tick());
    }
    EXPECT_TRUE(block->IsInMemory());
    CFsPiece rest(FsBlockBytes(20, 1).substr(10));
    ASSERT_EQ(block->WriteData(20, 10, *rest), 0);
    CKwMessageBlock* data = nullptr;
    ASSERT_EQ(block->ReadData(0, 20, data), 0);
    // The expected bytes are joined from the same two pieces that were written, so the test does
    // not rely on the 10-byte pattern being the start of the 20-byte one.
    EXPECT_EQ(FsTake(data), FsBlockBytes(10, 1) + FsBlockBytes(20, 1).substr(10));
}

TEST_F(CFMBlockTest, RetrieveRequestsStandInArrivalOrderUpToTheLimit)
{
    CKwComAutoPtr<IFMBlock> block = Adopt(NewBlock());
    CFsFakeUser a(1, TRUE, TRUE, 1);
    CFsFakeUser b(2, TRUE, TRUE, 2);
    // The second arguments 2, 0 and 1 do not affect the order: requests stay as they were added.
    // Each one holds its own reference to its node, which is why a ends up with two.
    block->AddRetrieve(&a, 2, 0);
    block->AddRetrieve(&b, 0, 4096);
    block->AddRetrieve(&a, 1, 8192); // not merged with the first
    ASSERT_EQ(block->GetRetrieves().size(), 3u);
    EXPECT_EQ(a.m_nRefs, 2);
    block->CancelRetrieve(&a); // the first of a's requests
    ASSERT_EQ(block->GetRetrieves().size(), 2u);
    EXPECT_EQ(block->GetRetrieves().front().m_userNode.Get(), &b);
    EXPECT_EQ(block->GetRetrieves().back().m_currPos, 8192);
    EXPECT_EQ(a.m_nRefs, 1);
    block->CancelRetrieve(&b);
    block->CancelRetrieve(&b); // none left: nothing happens
    EXPECT_EQ(b.m_nRefs, 0);

    CFsFakeUser many(3, FALSE, FALSE, 3);
    // The loop adds 8191 requests to the one of a that is still waiting, which makes exactly 8192.
    // The next is dropped with a logged assertion.
    for (int i = 1; i < 8192; ++i) {
        block->AddRetrieve(&many, 1, i);
    }
    EXPECT_EQ(block->GetRetrieves().size(), 8192u);
    CKwTestLogProbe probe;
    block->AddRetrieve(&many, 1, 0);
    EXPECT_EQ(block->GetRetrieves().size(), 8192u);
    EXPECT_EQ(probe.CountContaining("Assert failed: m_retrieves.size() < cmax_check_owners"), 1u);
    // The nodes are locals declared after the block and so are destroyed before it. Requests left
    // in the list would then refer to nodes that no longer exist.
    block->GetRetrieves().clear();
    EXPECT_EQ(many.m_nRefs, 0);
    EXPECT_EQ(a.m_nRefs, 0);
}

// Run in a fresh process: the countdown starts with the store.
TEST_F(CFMBlockTest, DISABLED_StatisticsTicksOfAFreshStore)
{
    CKwTestClockHeld held;
    CFsTickProbe ticks;
    CKwTestLogProbe probe;
    std::vector<size_t> lines;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(ticks.Tick());
        lines.push_back(probe.CountContaining("CFileStore::OnTimer, statistics  cache: [memo-Max="));
    }
    // The counts are running totals: new lines appear at ticks 2, 5 and 8.
    EXPECT_EQ(lines, (std::vector<size_t>{0, 1, 1, 1, 2, 2, 2, 3}));
}

TEST(CFMBlockTimerTest, TimerWritesItsStatisticsAtTheSecondTickThenEveryThird)
{
    // The name must match the disabled test above, prefix included, and the child's exit code
    // carries its result.
    EXPECT_EQ(KwTestRunChild("CFMBlockTest.DISABLED_StatisticsTicksOfAFreshStore", "KW_FS_CHILD", "1"), 0);
}

namespace {

class CFMServingBlockTest : public CFileStoreTest
{
protected:
    // Set in the constructor because gtest runs it before SetUp, so the flag is in place when the
    // base fixture prepares the store.
    CFMServingBlockTest() { m_bServing = TRUE; }
};

} // namespace

TEST_F(CFMServingBlockTest, ServingStoreBelowItsCapKeepsIdleBlocks)
{
    CKwTestClockHeld held;
    CFsTickProbe ticks;
    CKwComAutoPtr<IFMBlock> block = Adopt(WriteBlock(FsFileID(20), 1, FsBlockBytes(4000, 2)));
    FsSettleStore();
    // Six ticks would have cost a client store the block at the fifth.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(ticks.Tick());
    }
    EXPECT_TRUE(block->IsInMemory());
    // Above the cap it looks for idle blocks like a client.
    CFileStoreForTesting::SetMemoryCap(1000);
    // One tick is enough, because the block has been idle all along and only the cap kept it.
    ASSERT_TRUE(ticks.Tick());
    EXPECT_FALSE(block->IsInMemory());
    CFileStoreForTesting::SetMemoryCap(0x20000000);
}
