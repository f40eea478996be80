/*
 * Checks the block chain and its data block on caller-built stack blocks, lent buffers and heap
 * duplicates. A block keeps a read and a write position inside one buffer; Append links blocks,
 * and the chained calls walk those links while the top-level calls stay in the first block.
 * Expected values come mostly from FlattenChained, which returns the unread bytes of a chain as
 * one string. Ownership runs through the tests: duplicates are freed with DestroyChained or
 * ReclaimGarbage, while stack blocks survive both calls.
 */
#include "KwMessageBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KwDataBlock.h"
#include "KwTestHome.h"
#include "KwTestLogProbe.h"

namespace {

// A caller-built block wrapping text: all of it readable.
struct CLent
{
    // The fourth constructor argument advances the write position over the whole text, so the
    // bytes count as written and can be read at once.
    explicit CLent(const char* aText)
        : m_Text(aText), m_Mb((DWORD)m_Text.size(), m_Text.data(), CKwMessageBlock::DONT_DELETE, (DWORD)m_Text.size())
    {}
    // Must stay declared before m_Mb: members are initialised in declaration order, and the block
    // takes its pointer and size from this string.
    std::string m_Text;
    CKwMessageBlock m_Mb;
};

// An owned block holding text.
struct COwned
{
    // aExtra is spare room behind the text: COwned("abc", 2) gives a five-byte buffer with 3 bytes
    // to read and 2 still free.
    explicit COwned(const char* aText, DWORD aExtra = 0) : m_Mb((DWORD)::strlen(aText) + aExtra)
    {
        m_Mb.Write(aText, (DWORD)::strlen(aText));
    }
    CKwMessageBlock m_Mb;
};

// A missing chain becomes "<null>", so a table of expected strings can tell it from a chain that
// exists but holds no bytes.
std::string ReadAll(CKwMessageBlock* aMb)
{
    return aMb ? aMb->FlattenChained() : std::string("<null>");
}

} // namespace

TEST(CKwMessageBlockTest, BlockWithoutBufferMovesNothing)
{
    CKwMessageBlock mb(0);
    EXPECT_EQ(0u, mb.GetTopLevelLength());
    EXPECT_EQ(0u, mb.GetTopLevelSpace());
    EXPECT_EQ(nullptr, mb.GetTopLevelReadPtr());
    char c = 'x';
    // Preset to a value no call here should report, so the zero checked below must have been
    // written by the call itself.
    DWORD n = 99;
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, mb.Read(&c, 1, &n));
    EXPECT_EQ(0u, n);
    n = 99;
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, mb.Write(&c, 1, &n));
    EXPECT_EQ(0u, n);
    // A request for zero bytes is met in full, so it is KW_OK even without a buffer; partial data
    // means fewer bytes than asked for.
    EXPECT_EQ(KW_OK, mb.Read(&c, 0, &n));
}

TEST(CKwMessageBlockTest, ConstructorStoresFlagsWithoutLockByteAndForceAllocate)
{
    // Eight bytes with the terminator, while the blocks below are built with size 7 and leave the
    // terminator out.
    char szData[8] = "abcdefg";
    struct Case
    {
        CKwMessageBlock::MFlag flags;
        bool withData;
        CKwMessageBlock::MFlag stored;
        bool lends;
    } cases[] = {
        {0x201, true, 0x1, true}, // lock byte dropped, DONT_DELETE kept
        {0x0, true, 0x1, true}, // data given: lent, DONT_DELETE added
        {0x2, true, 0x0, false}, // FORCE_ALLOCATE: own buffer, never stored
        {0x1, false, 0x0, false}, // no data: DONT_DELETE removed
        {0x20300, false, 0x20000, false}, // DUPLICATED survives, locks do not
    };
    for (const Case& c : cases) {
        CKwMessageBlock mb(7, c.withData ? szData : NULL, c.flags);
        EXPECT_EQ(c.stored, mb.GetFlag()) << std::hex << c.flags;
        // Comparing addresses shows which buffer is in use: a lending block writes straight into
        // szData, an owning one somewhere else.
        EXPECT_EQ(c.lends, mb.GetTopLevelWritePtr() == szData) << std::hex << c.flags;
        EXPECT_EQ(7u, mb.GetTopLevelSpace());
    }
    // The cast selects the constructor that takes a data block. Without one there is nothing lent,
    // so 0x20201 loses both DONT_DELETE and the lock bit and leaves 0x20000.
    CKwMessageBlock fromDb(static_cast<CKwDataBlock*>(NULL), 0x20201);
    EXPECT_EQ(0x20000u, fromDb.GetFlag());
}

TEST(CKwMessageBlockTest, ConstructorAdvanceBeyondEndStaysAndAsserts)
{
    CKwTestHome home;
    // Restarted before the block is built, because it is the constructor that logs the assertion
    // searched for below.
    home.RestartLog();
    CKwMessageBlock mb(4, NULL, 0, 5);
    EXPECT_EQ(0u, mb.GetTopLevelLength());
    EXPECT_EQ(4u, mb.GetTopLevelSpace());
    EXPECT_NE(std::string::npos, g_KwTestProcessLog.Text().find("KwMessageBlock.cpp:"));
    EXPECT_NE(std::string::npos, g_KwTestProcessLog.Text().find(" Assert failed: m_pWritePtr + aStep <= m_pEndPtr"));
}

// The buffer holds 5 bytes, 3 written and 2 free. Reading 4 is refused and leaves 3; reading 1
// works. Writing 3 is refused and leaves 2 free; writing 2 fills the buffer. A refused advance
// moves nothing, not even part of the way.
TEST(CKwMessageBlockTest, TopLevelAdvancesRefuseOverrunAndLogTheAssertion)
{
    CKwTestHome home;
    home.RestartLog();
    COwned o("abc", 2);
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, o.m_Mb.AdvanceTopLevelReadPtr(4));
    EXPECT_EQ(3u, o.m_Mb.GetTopLevelLength());
    EXPECT_EQ(KW_OK, o.m_Mb.AdvanceTopLevelReadPtr(1));
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, o.m_Mb.AdvanceTopLevelWritePtr(3));
    EXPECT_EQ(2u, o.m_Mb.GetTopLevelSpace());
    EXPECT_EQ(KW_OK, o.m_Mb.AdvanceTopLevelWritePtr(2));
    EXPECT_EQ(0u, o.m_Mb.GetTopLevelSpace());

    std::string text = g_KwTestProcessLog.Text();
    EXPECT_NE(std::string::npos, text.find("ERROR: util/h/KwMessageBlock.h:"));
    EXPECT_NE(std::string::npos, text.find(" Assert failed: m_pWritePtr >= m_pReadPtr + aStep"));
    EXPECT_NE(std::string::npos, text.find(" Assert failed: m_pWritePtr + aStep <= m_pEndPtr"));

    // Locking just sets flag bits; the assertion comes from the next access that finds its bit
    // set.
    o.m_Mb.LockReading();
    o.m_Mb.LockWriting();
    EXPECT_EQ(CKwMessageBlock::READ_LOCKED | CKwMessageBlock::WRITE_LOCKED, o.m_Mb.GetFlag());
    // Called for the log entry alone, so the returned pointer is dropped.
    o.m_Mb.GetTopLevelReadPtr();
    EXPECT_NE(std::string::npos, g_KwTestProcessLog.Text().find("Assert failed: KW_BIT_DISABLED(m_Flag, READ_LOCKED)"));
}

TEST(CKwMessageBlockTest, WriteFillsOnlyTheFirstBlock)
{
    CKwMessageBlock mb(4);
    CKwMessageBlock next(4);
    mb.Append(&next);
    DWORD n = 0;
    EXPECT_EQ(KW_OK, mb.Write("ab", 2, &n));
    EXPECT_EQ(2u, n);
    // Two of the four bytes fit: "cd" is stored, "ef" is not carried over into the next block, and
    // n reports 2.
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, mb.Write("cdef", 4, &n));
    EXPECT_EQ(2u, n);
    EXPECT_EQ("abcd", mb.FlattenChained());
    EXPECT_EQ(4u, next.GetTopLevelSpace());
    // A NULL source moves the position anyway.
    EXPECT_EQ(KW_OK, next.Write(NULL, 3, &n));
    EXPECT_EQ(3u, next.GetTopLevelLength());
}

// The chain is "abc", a block without a buffer, then "defg", so every read across offset 3 has to
// step over the empty block.
TEST(CKwMessageBlockTest, ReadAndPeekWalkTheChain)
{
    COwned a("abc");
    CKwMessageBlock empty(0);
    COwned b("defg");
    a.m_Mb.Append(&empty);
    empty.Append(&b.m_Mb);
    ASSERT_EQ(7u, a.m_Mb.GetChainedLength());

    struct PeekCase
    {
        // pos counts from the read position of the chain. With pos 2 and count 9, "c" comes from
        // the first block and "defg" from the last: 5 bytes, hence partial data.
        DWORD pos, count;
        int rv;
        const char* bytes;
        DWORD out;
    } peeks[] = {
        {0, 3, KW_OK, "abc", 3},
        {1, 4, KW_OK, "bcde", 4},
        {3, 4, KW_OK, "defg", 4}, // starts behind the empty block
        {5, 4, KW_ERROR_PARTIAL_DATA, "fg", 2},
        {2, 9, KW_ERROR_PARTIAL_DATA, "cdefg", 5},
        {6, 0, KW_OK, "", 0},
    };
    for (const PeekCase& c : peeks) {
        char buf[16] = {};
        // Shows that Peek writes the count in every row of the table, even as 0 for a zero-byte
        // request.
        DWORD out = 12345;
        EXPECT_EQ(c.rv, a.m_Mb.Peek(buf, c.count, c.pos, &out)) << c.pos << "/" << c.count;
        EXPECT_EQ(c.out, out) << c.pos << "/" << c.count;
        EXPECT_EQ(std::string(c.bytes), std::string(buf, out));
    }
    // At the chained length: nothing there, the out value stays unwritten.
    DWORD out = 12345;
    char c;
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, a.m_Mb.Peek(&c, 1, 7, &out));
    EXPECT_EQ(12345u, out);
    EXPECT_EQ(7u, a.m_Mb.GetChainedLength()) << "Peek moved a position";

    // Read without destination and advance 0 only counts; with advance it skips.
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, a.m_Mb.Read(NULL, 10, &out, FALSE));
    // Ten were asked for and 7 counted; nothing moved, so the next call still starts at "a".
    EXPECT_EQ(7u, out);
    EXPECT_EQ(KW_OK, a.m_Mb.Read(NULL, 2, &out, TRUE));
    char buf[8] = {};
    // After "ab" was skipped, these three bytes are "c" from the first block and "de" from the
    // last. The advances below then take "f" and finally "g", where 5 are asked for and 1 is left.
    EXPECT_EQ(KW_OK, a.m_Mb.Read(buf, 3, &out));
    EXPECT_EQ("cde", std::string(buf, 3));
    EXPECT_EQ(KW_OK, a.m_Mb.AdvanceChainedReadPtr(1, &out));
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, a.m_Mb.AdvanceChainedReadPtr(5, &out));
    EXPECT_EQ(1u, out);
    EXPECT_EQ(0u, a.m_Mb.GetChainedLength());
}

// Lent memory belongs to the caller and may change at any moment, so a duplicate has to copy the
// bytes instead of pointing at them.
TEST(CKwMessageBlockTest, DuplicateCopiesLentMemory)
{
    char szStack[16] = "hello world";
    CKwMessageBlock lent(11, szStack, CKwMessageBlock::DONT_DELETE, 11);
    // Moves past "hello " so that the duplicate must also reproduce a read position that is not at
    // the start.
    lent.AdvanceTopLevelReadPtr(6);
    COwned tail("!");
    lent.Append(&tail.m_Mb);

    CKwMessageBlock* pDup = lent.DuplicateChained();
    ASSERT_NE(nullptr, pDup);
    ::memset(szStack, 'X', sizeof(szStack)); // the lender reuses its buffer at once

    EXPECT_EQ("world!", pDup->FlattenChained());
    EXPECT_EQ(CKwMessageBlock::DUPLICATED, pDup->GetFlag()) << "a copy of lent memory is owned, not lent";
    EXPECT_NE(szStack, pDup->GetTopLevelReadPtr());
    // The whole lent buffer was copied, with the same offsets.
    pDup->RewindChained(FALSE);
    // Rewound for writing, the copy offers 11 bytes; had just the unread "world" been copied, it
    // would offer 5.
    EXPECT_EQ(11u, pDup->GetTopLevelSpace());
    // The duplicates are on the heap and belong to this test; the stack blocks they came from are
    // not touched.
    pDup->DestroyChained();
}

TEST(CKwMessageBlockTest, DuplicateSharesOwnedBytesAcrossThreads)
{
    COwned owned("shared", 4);
    std::vector<CKwMessageBlock*> dups;
    for (int i = 0; i < 8; ++i)
        dups.push_back(owned.m_Mb.DuplicateTopLevel());
    for (CKwMessageBlock* p : dups) {
        ASSERT_NE(nullptr, p);
        // Equal pointers prove that no bytes were copied: for owned memory a duplicate is a new
        // message block on the same data block.
        EXPECT_EQ(owned.m_Mb.GetTopLevelReadPtr(), p->GetTopLevelReadPtr());
    }
    // A byte changed through the original is seen by every duplicate.
    const_cast<char*>(owned.m_Mb.GetTopLevelReadPtr())[0] = 'S';
    EXPECT_EQ('S', dups[7]->GetTopLevelReadPtr()[0]);

    // Duplicates released on different threads; the data block outlives every holder but the last.
    std::vector<std::thread> threads;
    // Eight threads drop their holds at the same time. A count that was not atomic could free the
    // bytes early or leak them.
    for (CKwMessageBlock* p : dups)
        threads.emplace_back([p] { p->DestroyChained(); });
    for (std::thread& t : threads)
        t.join();
    // The original still holds the data block after the eight releases, so the bytes must be
    // readable here.
    EXPECT_EQ("Shared", owned.m_Mb.FlattenChained());
}

// Disjoint cuts the chain at a byte offset: the head keeps what lies before it and the rest is
// returned. Offset 1 cuts inside the first block ("a" and "bc" + "defg"), 3 falls on a block
// border, and from 7, the full length, there is no tail and NULL comes back.
TEST(CKwMessageBlockTest, DisjointSplitsAtEveryOffset)
{
    struct Case
    {
        DWORD offset;
        const char* head;
        const char* tail;
    } cases[] = {
        {0, "", "abcdefg"}, {1, "a", "bcdefg"},       {3, "abc", "defg"},
        {5, "abcde", "fg"}, {7, "abcdefg", "<null>"}, {8, "abcdefg", "<null>"},
    };
    for (const Case& c : cases) {
        // Built anew for each offset, because Disjoint changes the chain it is called on.
        COwned a("abc");
        CKwMessageBlock empty(0);
        // Lent on purpose, next to the owned first block, so the tail is made from both kinds of
        // memory.
        CLent b("defg");
        a.m_Mb.Append(&empty);
        empty.Append(&b.m_Mb);
        CKwMessageBlock* pTail = a.m_Mb.Disjoint(c.offset);
        EXPECT_EQ(c.head, a.m_Mb.FlattenChained()) << c.offset;
        EXPECT_EQ(c.tail, ReadAll(pTail)) << c.offset;
        // Each tail block must carry DUPLICATED, since that is what lets DestroyChained free it.
        for (CKwMessageBlock* i = pTail; i; i = i->GetNext())
            EXPECT_TRUE(KW_BIT_ENABLED(i->GetFlag(), CKwMessageBlock::DUPLICATED)) << c.offset;
        if (pTail)
            pTail->DestroyChained(); // frees only heap duplicates; the caller's blocks stay usable
    }
}

TEST(CKwMessageBlockTest, DestroyAndReclaimFreeOnlyDuplicates)
{
    // Caller-built blocks: DestroyChained leaves them alone (ASan would report a bad free otherwise).
    COwned a("ab");
    COwned b("cd");
    a.m_Mb.Append(&b.m_Mb);
    a.m_Mb.DestroyChained();
    EXPECT_EQ("abcd", a.m_Mb.FlattenChained());

    // A fully read chain of duplicates: ReclaimGarbage frees all of it (leak check) and returns NULL.
    CKwMessageBlock* pDup = a.m_Mb.DuplicateChained();
    ASSERT_NE(nullptr, pDup);
    // Reads across both duplicates, 2 + 2 bytes, so no block has anything left. After
    // ReclaimGarbage pDup points to freed memory.
    pDup->AdvanceChainedReadPtr(4);
    EXPECT_EQ(nullptr, pDup->ReclaimGarbage());

    // Partly read: the first block with bytes comes back.
    pDup = a.m_Mb.DuplicateChained();
    // Reads "ab" and "c": the first duplicate is used up and the second still holds "d".
    pDup->AdvanceChainedReadPtr(3);
    // Ownership passes to the returned pointer; pDup is gone and pLeft is what has to be
    // destroyed.
    CKwMessageBlock* pLeft = pDup->ReclaimGarbage();
    ASSERT_NE(nullptr, pLeft);
    EXPECT_EQ("d", pLeft->FlattenChained());
    pLeft->DestroyChained();
}

TEST(CKwMessageBlockTest, SaveAndRewind)
{
    COwned a("abc");
    COwned b("def");
    a.m_Mb.Append(&b.m_Mb);
    a.m_Mb.AdvanceChainedReadPtr(1);
    // Each block keeps its own saved position: here "bc" is unread in the first and "def" in the
    // second. The later advance by 4 uses up "bcde", and the rewind brings both blocks back.
    a.m_Mb.SaveChainedReadPtr();
    a.m_Mb.AdvanceChainedReadPtr(4);
    EXPECT_EQ("f", a.m_Mb.FlattenChained());
    a.m_Mb.RewindChained(TRUE);
    EXPECT_EQ("bcdef", a.m_Mb.FlattenChained());

    // Rewinding for writing empties each block to its own begin; the read position may not stay behind.
    a.m_Mb.RewindChained(FALSE);
    EXPECT_EQ(0u, a.m_Mb.GetChainedLength());
    EXPECT_EQ(3u, a.m_Mb.GetTopLevelSpace());
    EXPECT_EQ(3u, b.m_Mb.GetTopLevelSpace());
    EXPECT_EQ(6u, a.m_Mb.GetChainedSpace());
}

TEST(CKwMessageBlockTest, AdvanceChainedWritePtrFillsBlocksInTurn)
{
    CKwMessageBlock a(4);
    CKwMessageBlock b(4);
    a.Append(&b);
    DWORD n = 0;
    // Six bytes are 4 in the first block and 2 in the second. The next request for 5 finds 2 bytes
    // left in the second and stops there.
    EXPECT_EQ(KW_OK, a.AdvanceChainedWritePtr(6, &n));
    EXPECT_EQ(6u, n);
    EXPECT_EQ(4u, a.GetTopLevelLength());
    EXPECT_EQ(2u, b.GetTopLevelLength());
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, a.AdvanceChainedWritePtr(5, &n));
    EXPECT_EQ(2u, n);

    // A block that has been read from stops the walk.
    CKwMessageBlock c(4);
    CKwMessageBlock d(4);
    c.Append(&d);
    c.AdvanceTopLevelWritePtr(2);
    c.AdvanceTopLevelReadPtr(1);
    // The first block has 2 free bytes and the second 4, yet nothing is taken, because one byte of
    // the first has already been read.
    EXPECT_EQ(KW_ERROR_PARTIAL_DATA, c.AdvanceChainedWritePtr(3, &n));
    EXPECT_EQ(0u, n);
}

TEST(CKwMessageBlockTest, FillIovSkipsEmptyBlocksAndKeepsTheBudget)
{
    COwned a("abc");
    CKwMessageBlock empty(8);
    COwned b("defgh");
    COwned c("ij");
    a.m_Mb.Append(&empty);
    empty.Append(&b.m_Mb);
    b.m_Mb.Append(&c.m_Mb);

    struct Case
    {
        DWORD maxCount, budget, filled;
        // Expected lengths in chain order. A budget of 4 gives 3 + 1, cutting the second block
        // short; a budget of 3 is used up by the first block and adds no zero-length entry behind
        // it.
        std::vector<DWORD> lens;
    } cases[] = {
        {8, 0xFFFFFFFFu, 3, {3, 5, 2}},
        {2, 0xFFFFFFFFu, 2, {3, 5}},
        {8, 4, 2, {3, 1}},
        {8, 3, 1, {3}},
        {0, 100, 0, {}},
        {8, 0, 0, {}},
    };
    for (const Case& k : cases) {
        KwIovec iov[8] = {};
        EXPECT_EQ(k.filled, a.m_Mb.FillIov(iov, k.maxCount, k.budget));
        for (size_t i = 0; i < k.lens.size(); ++i)
            EXPECT_EQ(k.lens[i], iov[i].iov_len) << i;
        // The second entry points at "defgh" itself: the empty block before it takes no slot, and
        // the bytes are not copied.
        if (k.filled >= 2) {
            EXPECT_EQ(b.m_Mb.GetTopLevelReadPtr(), iov[1].iov_base);
        }
    }
    // Fixes the layout at compile time, length first as in Winsock's WSABUF, so a reordered struct
    // fails the build.
    static_assert(offsetof(KwIovec, iov_len) == 0 && sizeof(((KwIovec*)0)->iov_len) == 4, "length first, 32-bit");
}

TEST(CKwMessageBlockTest, FlattenKeepsZeroBytes)
{
    const char bytes[] = {'a', '\0', 'b'};
    CKwMessageBlock mb(3, bytes, CKwMessageBlock::DONT_DELETE, 3);
    CKwString flat = mb.FlattenChained();
    EXPECT_EQ(3u, flat.size());
    // Compared by length and memory, since a C string comparison would stop at the zero byte.
    EXPECT_EQ(0, ::memcmp(flat.data(), bytes, 3));
}

// Create refuses size 0 and leaves the pointer NULL. On success the caller holds the one reference
// and must release it.
TEST(CKwDataBlockTest, CreateAllocatesOneCountedBuffer)
{
    CKwDataBlock* pDb = NULL;
    EXPECT_EQ(KW_ERROR_INVALID_ARG, CKwDataBlock::Create(pDb, 0));
    EXPECT_EQ(nullptr, pDb);
    ASSERT_EQ(KW_OK, CKwDataBlock::Create(pDb, 5, "12345"));
    EXPECT_EQ(1u, pDb->GetReference());
    EXPECT_EQ(5u, pDb->GetSize());
    EXPECT_EQ(reinterpret_cast<char*>(pDb) + sizeof(CKwDataBlock), pDb->GetBasePtr()) << "bytes follow the header";
    EXPECT_EQ(0, ::memcmp(pDb->GetBasePtr(), "12345", 5));
    {
        // The block takes a reference of its own, 1 to 2, and gives it back at the end of this
        // scope, so the release below is the last and returns 0. pDb must not be used after that.
        CKwMessageBlock mb(pDb, 0);
        EXPECT_EQ(2u, pDb->GetReference());
        EXPECT_EQ(5u, mb.GetTopLevelSpace());
    }
    EXPECT_EQ(0u, pDb->ReleaseReference());
}
