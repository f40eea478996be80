// The vote records: their block layouts, the counting rule, copies that own their records and blocks whose counts
// lie.
#include <gtest/gtest.h>

#include <memory>

#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "VoteManager.h"

namespace {

// Checks CVoteManager, which holds a user's votes on a paper, and CVoteStatManager, which adds
// such managers up per question and answer. The Pop helpers turn a manager into its bytes, and
// comparing those bytes is how the tests tell whether a round trip or a copy kept everything. A
// statistics manager first gets its paper handle from StatsOf, because AddVote refuses votes on a
// different paper. PushData and PopData answer 1 for success, while AddVote answers 0.
_POLLING_DATA_VOTE Vote(DWORD aPaper, DWORD aQuestion, DWORD aAnswer, DWORD aUser, WORD aKind)
{
    _POLLING_DATA_VOTE vote;
    vote.m_dwPaperHandle = aPaper;
    vote.m_dwQuestion = aQuestion;
    vote.m_dwAnswer = aAnswer;
    vote.m_dwUserID = aUser;
    vote.m_wKind = aKind;
    return vote;
}

std::string Pop(const CVoteManager& aVotes)
{
    // Sized by GetDataLength alone, so that length and what PopData writes have to agree.
    CKwMessageBlock block(aVotes.GetDataLength());
    EXPECT_EQ(aVotes.PopData(block), 1);
    return block.FlattenChained();
}

std::string Pop(const CVoteStatManager& aStats)
{
    CKwMessageBlock block(aStats.GetDataLength());
    EXPECT_EQ(aStats.PopData(block), 1);
    return block.FlattenChained();
}

// A stat manager of paper aPaper: the only way to set its handle is a block.
CVoteStatManager StatsOf(DWORD aPaper)
{
    // The zeros after the handle leave both record counts at 0, so no records need to follow the
    // head.
    std::string head(16, '\0');
    std::memcpy(head.data(), &aPaper, 4);
    // The string keeps its buffer and has to outlive the block.
    CKwMessageBlock block(16, head.data(), CKwMessageBlock::DONT_DELETE, 16);
    CVoteStatManager stats;
    EXPECT_EQ(stats.PushData(block), 1);
    return stats;
}

} // namespace

TEST(PollingVotesTest, BlocksHaveTheirLayoutAndRoundTrip)
{
    CVoteManager votes;
    EXPECT_EQ(votes.GetDataLength(), 12u);
    EXPECT_EQ(CVoteStatManager().GetDataLength(), 16u);
    votes.SetPaperHandle(7);
    votes.SetUserID(9);
    ASSERT_EQ(votes.AddVote(Vote(7, 1, 2, 9, 0x3001)), 0);
    ASSERT_EQ(votes.AddVote(Vote(7, 0xFFFFFFFF, 0xFFFFFFFF, 9, 0x3002)), 0);
    // A record is four DWORDs and a WORD packed without padding, 18 bytes, so the total is 12 + 36
    // = 48.
    EXPECT_EQ(votes.GetDataLength(), 12u + 2 * 18);
    const std::string bytes = Pop(votes);
    // The head holds paper 7, user 9 and count 2, then come the two records. The length is given
    // because the text contains zero bytes and would otherwise end at the first one.
    const std::string expected("\x07\0\0\0\x09\0\0\0\x02\0\0\0"
                               "\x07\0\0\0\x01\0\0\0\x02\0\0\0\x09\0\0\0\x01\x30"
                               "\x07\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x09\0\0\0\x02\x30",
                               48);
    EXPECT_EQ(bytes, expected);
    CKwMessageBlock block(48, bytes.data(), CKwMessageBlock::DONT_DELETE, 48);
    CVoteManager back;
    ASSERT_EQ(back.PushData(block), 1);
    EXPECT_EQ(back.GetVoteNum(), 2u);
    EXPECT_EQ(Pop(back), bytes);

    CVoteStatManager stats = StatsOf(7);
    ASSERT_EQ(stats.AddVote(votes), 0);
    const std::string statBytes = Pop(stats);
    // 16 for the head, 36 for the two votes and 32 for two statistics make 84: the votes are kept
    // beside their counts.
    EXPECT_EQ(statBytes.size(), 16u + 2 * 18 + 2 * 16);
    CKwMessageBlock statBlock(DWORD(statBytes.size()), statBytes.data(), CKwMessageBlock::DONT_DELETE,
                              DWORD(statBytes.size()));
    CVoteStatManager statsBack;
    ASSERT_EQ(statsBack.PushData(statBlock), 1);
    EXPECT_EQ(Pop(statsBack), statBytes);
    EXPECT_EQ(statsBack.GetUserNum(7), 1u);
}

TEST(PollingVotesTest, CountingFollowsTheVoteKinds)
{
    // A new record starts at 1 whatever its kind; later ones count only as the kind says.
    struct Case
    {
        DWORD question;
        DWORD answer;
        WORD kind;
        DWORD countAfterTwo;
    } cases[] = {
        {1, 2, 0x3000, 1},
        {1, 2, 0x3001, 2},
        {1, 2, 0x3002, 1},
        {0xFFFFFFFF, 0xFFFFFFFF, 0x3002, 2},
        {0xFFFFFFFF, 0xFFFFFFFF, 0x3001, 1},
        {0xFFFFFFFF, 2, 0x3001, 1},
    };
    for (const Case& c : cases) {
        CVoteManager votes;
        votes.SetPaperHandle(5);
        votes.AddVote(Vote(5, c.question, c.answer, 1, c.kind));
        CVoteStatManager stats = StatsOf(5);
        ASSERT_EQ(stats.AddVote(votes), 0);
        // The first call creates the record at 1; this one shows whether the kind counts. In the
        // table 0x3001 goes up with both question and answer given, 0x3002 with both 0xFFFFFFFF,
        // and 0x3000 stays at 1.
        ASSERT_EQ(stats.AddVote(votes), 0);
        EXPECT_EQ(stats.GetVoteNum(5, c.question, c.answer), c.countAfterTwo) << c.kind << " " << c.question;
        EXPECT_EQ(stats.GetUserNum(5), 2u) << "AddVote counts a user per call";
        // The second call found the existing record and added no new one.
        EXPECT_EQ(stats.GetVoteStatNum(), 1u);
    }
    CVoteManager votes;
    votes.SetPaperHandle(5);
    votes.AddVote(Vote(5, 3, 0, 8, 0x3001));
    votes.AddVote(Vote(5, 3, 1, 8, 0x3001));
    CVoteStatManager stats = StatsOf(5);
    stats.AddVote(votes);
    EXPECT_EQ(stats.GetVoteNum(5, 3), 2u) << "all answers of the question";
    EXPECT_EQ(stats.VoteIsExisted(5, 8), 1);
    EXPECT_EQ(stats.VoteIsExisted(6, 8), 0) << "another paper";
    EXPECT_EQ(stats.GetVoteNum(6, 3), 0u);
    EXPECT_EQ(stats.GetVoteNum(6), 0u);
    CVoteManager other;
    other.SetPaperHandle(6);
    EXPECT_EQ(stats.AddVote(other), 10001);
    EXPECT_EQ(CVoteStatManager().AddVote(CVoteManager()), 0) << "both new: both 0xFFFFFFFF";
}

// Copies used to share record pointers that both managers freed.
TEST(PollingVotesTest, CopiesOwnTheirRecords)
{
    // Held by pointer so that the original can be destroyed while its copies live on; a shared
    // record would then show up when the copies are read.
    auto votes = std::make_unique<CVoteManager>();
    votes->SetPaperHandle(3);
    votes->AddVote(Vote(3, 0, 1, 4, 0x3001));
    CVoteManager copy(*votes);
    CVoteManager assigned;
    assigned = *votes;
    const std::string bytes = Pop(*votes);
    votes.reset();
    EXPECT_EQ(Pop(copy), bytes);
    EXPECT_EQ(Pop(assigned), bytes);

    auto stats = std::make_unique<CVoteStatManager>(StatsOf(3));
    stats->AddVote(copy);
    CVoteStatManager statCopy(*stats);
    const std::string statBytes = Pop(*stats);
    stats.reset();
    EXPECT_EQ(Pop(statCopy), statBytes);
}

TEST(PollingVotesTest, PushDataTakesNoMoreRecordsThanTheBlockHolds)
{
    struct Case
    {
        const char* name;
        // Lengths are spelled out because of the zero bytes. 35 bytes are one short of two votes,
        // and 33 one short of a vote plus a statistic. The count 0x0FFFFFFF times 16 plus the head
        // of 16 is exactly 2^32, which would wrap to 0 in 32-bit arithmetic.
        std::string bytes;
        bool stat;
    } cases[] = {
        {"huge vote count", std::string("\1\0\0\0\2\0\0\0\xFF\xFF\xFF\xFF", 12) + std::string(18, 'x'), false},
        {"one record short", std::string("\1\0\0\0\2\0\0\0\x02\0\0\0", 12) + std::string(18 + 17, 'x'), false},
        {"head cut", std::string("\1\0\0\0\2\0", 6), false},
        {"huge statistics count", std::string("\1\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\x0F", 16), true},
        {"both counts over", std::string("\1\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0", 16) + std::string(33, 'x'), true},
    };
    for (const Case& c : cases) {
        CKwMessageBlock block(DWORD(c.bytes.size()), c.bytes.data(), CKwMessageBlock::DONT_DELETE,
                              DWORD(c.bytes.size()));
        if (c.stat) {
            CVoteStatManager stats;
            EXPECT_EQ(stats.PushData(block), 0) << c.name;
            EXPECT_EQ(stats.GetVoteStatNum(), 0u) << c.name;
            EXPECT_TRUE(stats.GetVoteStatList().empty()) << c.name;
        } else {
            CVoteManager votes;
            // Gives the manager a record beforehand, so a refused block must also empty what was
            // there.
            votes.AddVote(Vote(1, 1, 1, 1, 0x3001));
            EXPECT_EQ(votes.PushData(block), 0) << c.name;
            EXPECT_EQ(votes.GetVoteNum(), 0u) << c.name << ": count and list agree";
            EXPECT_TRUE(votes.GetVoteList().empty()) << c.name;
        }
    }
}
