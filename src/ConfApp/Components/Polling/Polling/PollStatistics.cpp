/*
 * Takes a received answer into a poll's data manager and keeps the voter list and the choice
 * counts in step with it. PollTakeAnswer refuses a voter who is already listed, appends the answer
 * and passes it to AddAnswerToStatistics, which does no such check itself: calling it twice for
 * one answer counts that answer twice.
 */
#include "PollStatistics.h"

#include <vector>

void AddAnswerToStatistics(CPollDataMgr& aManager, const CPollAnswer& aAnswer)
{
    const bool withdrawn = aAnswer.m_dwStatus == CPollAnswer::STATUS_WITHDRAWN;
    // The voter is recorded before the early return, so a withdrawn answer, or one without a
    // paper, still lists its voter.
    aManager.m_Voters.push_back(new CVoter(aAnswer.m_dwVoterId, aAnswer.m_strVoterName, withdrawn ? 0 : 1));
    const CPollPaper* paper = aManager.GetPaper();
    if (withdrawn || paper == nullptr)
        return;
    // The items lie in paper order, a question's choices side by side: where each question's first item is, so a
    // count is one step rather than a search through every item.
    std::vector<size_t> first(paper->m_Questions.size(), 0);
    // Questions with 3 choices, a text and 2 choices give the starts 0, 3 and 3; choice 1 of the
    // last one is then item 4.
    size_t next = 0;
    for (size_t q = 0; q < paper->m_Questions.size(); ++q) {
        first[q] = next;
        if (paper->m_Questions[q]->HasChoices())
            next += paper->m_Questions[q]->m_Items.size();
    }
    const size_t keys = std::min(aAnswer.m_Keys.size(), paper->m_Questions.size());
    for (size_t q = 0; q < keys; ++q) {
        const CQuestionKey* key = aAnswer.m_Keys[q];
        const CQuestion* question = paper->m_Questions[q];
        if ((key->m_wType != 0 && key->m_wType != 1) || !question->HasChoices())
            continue;
        // The picks are the bits of a 32-bit value, so a shift by 32 or more must not happen.
        const size_t choices = std::min<size_t>(question->m_Items.size(), 32);
        for (size_t c = 0; c < choices; ++c) {
            if ((key->m_dwValue >> c & 1u) == 0)
                continue;
            CVoteStatisticsItem* item = nullptr;
            const size_t at = first[q] + c;
            // The computed place is used only if the item there names this question and choice;
            // otherwise it is searched for, and a pick without an item is skipped.
            if (at < aManager.m_StatItems.size() && aManager.m_StatItems[at]->m_dwQuestionPos == q &&
                aManager.m_StatItems[at]->m_byChoicePos == c)
                item = aManager.m_StatItems[at];
            else
                item = aManager.GetSelStatItem(static_cast<UINT>(q), static_cast<BYTE>(c));
            if (item == nullptr)
                continue;
            ++item->m_dwCount;
            item->m_Voters.push_back(aAnswer.m_dwVoterId);
        }
    }
}

bool PollTakeAnswer(CPollDataMgr& aManager, CPollAnswer* aAnswer)
{
    // This check has to come before the counting, which adds the voter to the list. A null answer
    // is refused as well.
    if (aAnswer == nullptr || aManager.CheckAnswer(aAnswer->m_dwVoterId, aAnswer->m_strVoterName) != -1)
        return false;
    aManager.m_Answers.push_back(aAnswer);
    AddAnswerToStatistics(aManager, *aAnswer);
    return true;
}
