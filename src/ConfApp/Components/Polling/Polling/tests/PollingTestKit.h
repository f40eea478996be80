/*
 * Builds model objects directly, without the unit format or the file loader. PollAddQuestion fills
 * a paper; PollAddAnswer then adds an answer, its voter and the choice tallies to a data manager
 * that already holds that paper. It does the tallying itself instead of going through
 * PollTakeAnswer, so a second answer from the same voter is not turned away.
 */
#pragma once
// Papers, answers and data managers for the polling tests, with texts as the model keeps them (UTF-16LE bytes).
#include <string>

#include "PollDataMgr.h"
#include "PollPaper.h"

// Low byte first and no terminator: U+4E2D becomes the bytes 2D 4E.
inline CKwString PollText(const std::u16string& aText)
{
    CKwString bytes;
    for (char16_t unit : aText) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

inline CQuestion* PollAddQuestion(CPollPaper& aPaper, WORD aType, const std::u16string& aText, DWORD aMaskOrLimit,
                                  std::initializer_list<std::u16string> aChoices)
{
    CQuestion* question = aPaper.m_Questions.AppendNew();
    // The question is already in the list, so size minus one is its own index.
    question->m_dwNumber = static_cast<DWORD>(aPaper.m_Questions.size() - 1);
    question->m_wType = aType;
    question->m_strDescription = PollText(aText);
    question->m_dwAnswerValue = aMaskOrLimit;
    BYTE position = 0;
    for (const std::u16string& choice : aChoices)
        question->m_Items.push_back(new CQuestionChoiceItem(position++, PollText(choice)));
    return question;
}

// An answer with one key per question: a choice mask, or a text for a text question; a withdrawn answer has none.
struct PollKey
{
    DWORD m_dwMask;
    std::u16string m_text;
};

// The manager's paper needs at least as many questions as there are keys, since the key at
// position n is matched with question n.
inline CPollAnswer* PollAddAnswer(CPollDataMgr& aManager, DWORD aVoter, const std::u16string& aName,
                                  std::initializer_list<PollKey> aKeys, bool aWithdrawn = false)
{
    CPollAnswer* answer = aManager.m_Answers.AppendNew();
    answer->m_dwVoterId = aVoter;
    answer->m_strVoterName = PollText(aName);
    answer->m_dwStatus = aWithdrawn ? CPollAnswer::STATUS_WITHDRAWN : 0;
    aManager.m_Voters.push_back(new CVoter(aVoter, answer->m_strVoterName, aWithdrawn ? 0 : 1));
    // Leaves before the keys, so a withdrawn voter is listed but adds to no tally.
    if (aWithdrawn)
        return answer;
    DWORD position = 0;
    for (const PollKey& key : aKeys) {
        const CQuestion* question = aManager.GetPaper()->m_Questions[position];
        CQuestionKey* made = answer->m_Keys.AppendNew();
        made->m_dwQuestionNo = position;
        made->m_wType = question->m_wType;
        if (question->m_wType == 2) {
            made->m_strText = PollText(key.m_text);
        } else {
            made->m_dwValue = key.m_dwMask;
            // Bit j stands for choice j, so mask 5 counts choices 0 and 2. The mask has 32 bits,
            // which limits a question to 32 choices here.
            for (BYTE j = 0; j < question->m_Items.size(); ++j) {
                if ((key.m_dwMask >> j & 1u) != 0) {
                    CVoteStatisticsItem* item = aManager.GetSelStatItem(position, j);
                    ++item->m_dwCount;
                    item->m_Voters.push_back(aVoter);
                }
            }
        }
        ++position;
    }
    return answer;
}
