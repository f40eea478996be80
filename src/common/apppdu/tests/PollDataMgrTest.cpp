// Poll statistics: the items a paper makes, counts and ratios over the voters, the voter look-ups, and the
// statistics block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppPduTestUtil.h"
#include "KwByteStream.h"
#include "PollDataMgr.h"
#include "QscTestHex.h"

namespace {

// Returns a question that the caller must hand to a paper. Choices are numbered from 0 in a BYTE,
// so aChoices must stay at 256 or below for the numbers to be unique.
CQuestion* MakeQuestion(WORD aType, int aChoices)
{
    auto* q = new CQuestion();
    q->m_wType = aType;
    for (int i = 0; i < aChoices; ++i) {
        q->m_Items.push_back(new CQuestionChoiceItem(static_cast<BYTE>(i), "c"));
    }
    return q;
}

// Choice questions of 3 and 2 choices around a text question.
CPollPaper* MakePaper()
{
    auto* paper = new CPollPaper();
    paper->m_Questions.push_back(MakeQuestion(0, 3));
    // The text question gets a choice on purpose: it must be skipped because of its type, not
    // because its list is empty.
    paper->m_Questions.push_back(MakeQuestion(2, 1));
    paper->m_Questions.push_back(MakeQuestion(1, 2));
    return paper;
}

// Adds a voter and an answer that share an id, the link the look-ups rely on. It leaves the
// statistics items alone, so tests set the counts themselves.
void AddVoter(CPollDataMgr& aManager, DWORD aId, const char* aName, DWORD aVoted)
{
    aManager.m_Voters.push_back(new CVoter(aId, aName, aVoted));
    auto* answer = new CPollAnswer();
    answer->m_dwVoterId = aId;
    aManager.m_Answers.push_back(answer);
}

} // namespace

TEST(CPollDataMgrTest, ItemsFollowTheChoiceQuestionsOfThePaper)
{
    CPollDataMgr manager;
    manager.SetPaper(MakePaper());
    // The paper's own count, 3 + 2, must match the number of items the manager creates from it.
    EXPECT_EQ(5u, manager.GetPaper()->GetSelectStatItem());
    ASSERT_EQ(5u, manager.m_StatItems.size());
    std::vector<DWORD> questions;
    std::vector<int> choices;
    for (const CVoteStatisticsItem* item : manager.m_StatItems) {
        questions.push_back(item->m_dwQuestionPos);
        choices.push_back(item->m_byChoicePos);
        EXPECT_EQ(0u, item->m_dwCount);
    }
    EXPECT_EQ((std::vector<DWORD>{0, 0, 0, 2, 2}), questions) << "positions in the paper, the text question skipped";
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1}), choices);
    // Items lie in paper order, so the first choice of question 2 follows the three of question 0,
    // at index 3. The look-up takes the question's position in the paper, not its rank among the
    // choice questions.
    EXPECT_EQ(manager.m_StatItems[3], manager.GetSelStatItem(2, 0));
    EXPECT_EQ(nullptr, manager.GetSelStatItem(1, 0));

    // A second paper replaces the first (which is freed) and its items.
    auto* single = new CPollPaper();
    single->m_Questions.push_back(MakeQuestion(1, 1));
    manager.SetPaper(single);
    // One item rather than six: setting a paper discards the old items before it makes new ones.
    EXPECT_EQ(1u, manager.m_StatItems.size());
}

TEST(CPollDataMgrTest, CountsAndRatiosOverAllVoters)
{
    CPollDataMgr manager;
    manager.SetPaper(MakePaper());
    // 77 is a marker that shows whether the call touches the output.
    DWORD count = 77;
    EXPECT_EQ(0.0f, manager.GetItemStat(0, 0, &count)) << "no voters";
    EXPECT_EQ(77u, count) << "the count is not written when there is no ratio";

    AddVoter(manager, 1, "a", 1);
    AddVoter(manager, 2, "b", 1);
    AddVoter(manager, 3, "c", 0);
    AddVoter(manager, 4, "d", 1);
    CVoteStatisticsItem* item = manager.GetSelStatItem(0, 1);
    item->m_dwCount = 2;
    item->m_Voters = {1, 4};
    // The ratio divides by all voters, including the one whose voted flag is 0: 2 / 4 = 0.5, where
    // dividing by the three who voted would give 0.67.
    EXPECT_FLOAT_EQ(0.5f, manager.GetItemStat(0, 1, &count));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(0.0f, manager.GetItemStat(9, 0, &count)) << "no such item";
    // Counts the voters whose voted flag is 0, here "c".
    EXPECT_EQ(1u, manager.GetCancelVoterNum());
    EXPECT_EQ(4u, manager.GetVoterNum());

    CQuickStatInfo info[8];
    info[5].m_dwCount = 55;
    // The array has room for 8 entries but the paper yields 5, so entries 0 to 4 are written, in
    // item order: info[1] is choice 1 of question 0.
    EXPECT_EQ(5, manager.GetQuickStatInfo(info, 8)) << "the entries filled";
    EXPECT_EQ(2u, info[1].m_dwCount);
    EXPECT_FLOAT_EQ(0.5f, info[1].m_fRatio);
    EXPECT_EQ(55u, info[5].m_dwCount) << "entries beyond the items are left alone";
    // A smaller array caps the result; the caller's size is the bound on what gets written.
    EXPECT_EQ(2, manager.GetQuickStatInfo(info, 2));

    // The 9 shows that a successful call replaces the list instead of appending to it, and that a
    // failed one leaves it as it was.
    std::vector<DWORD> voters = {9};
    EXPECT_TRUE(manager.GetItemVoterList(0, 1, voters));
    EXPECT_EQ((std::vector<DWORD>{1, 4}), voters);
    voters = {9};
    EXPECT_FALSE(manager.GetItemVoterList(5, 5, voters));
    EXPECT_EQ((std::vector<DWORD>{9}), voters);
}

TEST(CPollDataMgrTest, VoterLookUpsAndRemoval)
{
    CPollDataMgr manager;
    AddVoter(manager, 10, "ten", 1);
    AddVoter(manager, 20, "twenty", 1);
    EXPECT_EQ("twenty", manager.GetVoterName(20));
    EXPECT_EQ("", manager.GetVoterName(30));
    // Returns the zero-based position of the answer, or -1. The id alone decides: a wrong name
    // still finds voter 20, and a right name does not help id 30.
    EXPECT_EQ(1, manager.CheckAnswer(20, "any name"));
    EXPECT_EQ(-1, manager.CheckAnswer(30, "twenty"));
    ASSERT_NE(nullptr, manager.FindAnswer(10));
    EXPECT_EQ(nullptr, manager.FindAnswer(30));
    // Removal goes by id as well, so the empty name does not matter. Voter and answer go together;
    // an unknown id changes nothing.
    manager.RemoveVoterAndAnswer(10, "");
    EXPECT_EQ(-1, manager.CheckAnswer(10, ""));
    EXPECT_EQ(nullptr, manager.FindAnswer(10));
    EXPECT_EQ(1u, manager.GetVoterNum());
    manager.RemoveVoterAndAnswer(30, "");
    EXPECT_EQ(1u, manager.GetVoterNum());
    manager.Clear();
    EXPECT_EQ(nullptr, manager.GetPaper());
    EXPECT_TRUE(manager.m_Answers.empty());
}

TEST(CPollDataMgrTest, StatisticsBlock)
{
    CPollDataMgr manager;
    auto* paper = new CPollPaper();
    paper->m_Questions.push_back(MakeQuestion(0, 2));
    manager.SetPaper(paper);
    manager.m_StatItems[1]->m_dwCount = 3;
    manager.m_StatItems[1]->m_Voters = {1, 2, 3};
    // 4 bytes of item count plus 2 items of 9 bytes (question position 4, choice 1, count 4) make
    // 22. Voter ids are not part of the block.
    CKwMessageBlock mb(22);
    ASSERT_EQ(0, manager.SerializeStaistics(mb));
    EXPECT_EQ("02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 03 00 00 00", QscHex(mb.FlattenChained()));

    // Read items are appended to those held, with empty voter lists.
    CPollDataMgr receiver;
    receiver.m_StatItems.push_back(new CVoteStatisticsItem(9, 9));
    // Flattening the block above did not consume it, so the same bytes can be read here.
    CKwByteStream stream(mb);
    EXPECT_EQ(0, receiver.BuildStatisticsFromStream(stream));
    EXPECT_TRUE(stream.IsGood());
    ASSERT_EQ(3u, receiver.m_StatItems.size());
    EXPECT_EQ(3u, receiver.m_StatItems[2]->m_dwCount);
    EXPECT_TRUE(receiver.m_StatItems[2]->m_Voters.empty());

    // A count beyond the data stops at the first failed read; the item begun there is kept.
    auto cut = QscOwnedBlock(QscBytes("ff ff ff ff 01 00 00 00 02 03 00"));
    CPollDataMgr partial;
    CKwByteStream in(*cut);
    partial.BuildStatisticsFromStream(in);
    EXPECT_FALSE(in.IsGood());
    EXPECT_EQ(1u, partial.m_StatItems.size());

    // One byte short of the 22 needed: the writer reports the failure through its return code.
    CKwMessageBlock small(21);
    EXPECT_EQ(10001, manager.SerializeStaistics(small));
}
