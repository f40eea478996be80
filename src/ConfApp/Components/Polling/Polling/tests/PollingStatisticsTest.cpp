// Counting answers: each voter once, choices by position within the paper, withdrawn voters counted as voters.
#include <gtest/gtest.h>

#include "PollStatistics.h"
#include "PollingTestKit.h"

namespace {

// Runs a table of answers through PollTakeAnswer into one data manager and checks the tallies left
// at the end. The cases share that manager and run in order, so the final counts are sums over the
// table. The helper numbers keys 0, 1, 2 in list order, which ties each key to the question at
// that position. The result also settles ownership: the test deletes a refused answer and leaves a
// taken one to the manager.
CPollAnswer* Answer(DWORD aVoter, std::initializer_list<std::pair<WORD, DWORD>> aKeys, bool aWithdrawn = false)
{
    CPollAnswer* answer = new CPollAnswer();
    answer->m_dwVoterId = aVoter;
    answer->m_strVoterName = PollText(u"V");
    answer->m_dwStatus = aWithdrawn ? CPollAnswer::STATUS_WITHDRAWN : 0;
    DWORD position = 0;
    for (const auto& [type, mask] : aKeys) {
        CQuestionKey* key = answer->m_Keys.AppendNew();
        key->m_dwQuestionNo = position++;
        key->m_wType = type;
        key->m_dwValue = mask;
    }
    return answer;
}

} // namespace

TEST(PollingStatisticsTest, AnswersCountOncePerVoterWithinThePaper)
{
    CPollPaper* paper = new CPollPaper();
    PollAddQuestion(*paper, 1, u"multi", 0, {u"a", u"b", u"c"});
    PollAddQuestion(*paper, 2, u"text", 100, {});
    PollAddQuestion(*paper, 0, u"single", 0, {u"x", u"y"});
    CPollDataMgr manager;
    manager.SetPaper(paper);
    struct Case
    {
        const char* name;
        CPollAnswer* answer;
        bool taken;
    } cases[] = {
        {"A and C, then y", Answer(1, {{1, 5}, {2, 0}, {0, 2}}), true},
        {"the same voter again", Answer(1, {{1, 2}}), false},
        {"bits past the choices and keys past the paper", Answer(2, {{1, 0xFFFFFFF8}, {2, 0}, {0, 1}, {0, 1}}), true},
        {"a text key on a choice question", Answer(3, {{2, 7}}), true},
        {"withdrawn", Answer(4, {{1, 7}}, true), true},
    };
    for (Case& c : cases) {
        bool taken = PollTakeAnswer(manager, c.answer);
        EXPECT_EQ(taken, c.taken) << c.name;
        if (!taken)
            delete c.answer;
    }
    auto count = [&](UINT aQuestion, BYTE aChoice) { return manager.GetSelStatItem(aQuestion, aChoice)->m_dwCount; };
    // Only voter 1 counts here: mask 5 is binary 101, choices a and c. Voter 2's mask has its low
    // three bits clear, voter 3's key has the text type, and voter 4 has withdrawn.
    EXPECT_EQ(count(0, 0), 1u);
    EXPECT_EQ(count(0, 1), 0u);
    EXPECT_EQ(count(0, 2), 1u);
    // Voter 2 gives x its 1 through the third key; the fourth key has no question and adds
    // nothing.
    EXPECT_EQ(count(2, 0), 1u);
    EXPECT_EQ(count(2, 1), 1u);
    EXPECT_EQ(manager.GetSelStatItem(2, 1)->m_Voters, (std::vector<DWORD>{1}));
    EXPECT_EQ(manager.GetVoterNum(), 4u);
    EXPECT_EQ(manager.GetCancelVoterNum(), 1u);
    EXPECT_EQ(manager.m_Answers.size(), 4u);
}
