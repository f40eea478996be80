#pragma once
// Everything one running poll collects: the paper, the answers received, the voters, and one statistics
// item for every choice of every choice question (types 0 and 1), in paper order. The polling component
// counts each received answer into the items and records its voter in the lists below.
//
// Ratios divide by the number of all voters, withdrawn ones included.
//
// Statistics block (SerializeStaistics writes it, BuildStatisticsFromStream reads it): the item count
// (32 bits), then per item the question position (32 bits), the choice position (8) and the count (32).
//
// The manager owns the paper once set, the answers, the items and the voters. Thread: the caller's; no
// locks.
#include <vector>

#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "PollAnswer.h"
#include "PollOwnedList.h"
#include "PollPaper.h"
#include "QuenSessionCommonExport.h"
#include "VoteStatisticsItem.h"
#include "Voter.h"

class QSC_EXPORT CPollDataMgr
{
public:
    CPollDataMgr() : m_dwTag(0), m_pPaper(NULL) {}
    virtual ~CPollDataMgr();

    // Takes aPaper (a paper held before is freed) and makes its statistics items.
    void SetPaper(CPollPaper* aPaper);
    CPollPaper* GetPaper() const { return m_pPaper; }
    // Replaces the items by new ones, count 0 and no voters, one per choice of every choice question. 0.
    int InitStatItem();

    // The first item with both positions, or NULL.
    CVoteStatisticsItem* GetSelStatItem(UINT aQuestionPos, BYTE aChoicePos) const;
    // The item's count divided by the number of voters; 0 when there is no such item or no voter. The count
    // goes to aCount when the ratio was computed and aCount is given.
    float GetItemStat(UINT aQuestionPos, BYTE aChoicePos, DWORD* aCount = NULL) const;
    // Fills the first min(aSize, items) entries in item order with count and ratio (0 without voters).
    // The number of entries filled.
    int GetQuickStatInfo(CQuickStatInfo* aInfo, int aSize) const;
    // The item's voter ids into aVoters; false, with aVoters untouched, when there is no such item.
    bool GetItemVoterList(UINT aQuestionPos, BYTE aChoicePos, std::vector<DWORD>& aVoters) const;

    DWORD GetVoterNum() const { return static_cast<DWORD>(m_Voters.size()); }
    // The voters who withdrew (voted flag 0).
    DWORD GetCancelVoterNum() const;
    // The first voter's name with that id, or an empty string.
    CKwString GetVoterName(DWORD aVoterId) const;
    // The first answer with that voter id, or NULL.
    CPollAnswer* FindAnswer(DWORD aVoterId) const;
    // The position of the first voter with that id, or -1; the name is not looked at.
    int CheckAnswer(DWORD aVoterId, const CKwString& aName) const;
    // Removes and frees the first voter and the first answer with that id (either may be missing); the
    // name is not looked at.
    void RemoveVoterAndAnswer(DWORD aVoterId, const CKwString& aName);
    // Frees the paper, the answers, the items and the voters.
    void Clear();

    // Defined and exported by the polling component library (kwpolling), not by this one.
    // The answers and statistics as a UTF-16LE file of tab-separated cells at aPath (UTF-16LE bytes), replacing
    // one there: 0, or -1 when the file cannot be created or written whole.
    int WriteResultToFile(const CKwString& aPath);
    // Appends ",%5.2f%%,%d": the item's share of the answers in percent and its count (0 without item or answer).
    void AddCountInfo(CKwString& aLine, DWORD aQuestionPos, BYTE aChoicePos) const;
    // aText with every double quote doubled, into aOut; 0.
    int EscapeComma(const CKwString& aText, CKwString& aOut) const;

    // 0, or 10001 when the block refused a write.
    int SerializeStaistics(CKwMessageBlock& aBlock) const;
    // Appends the items of a statistics block (the list is not emptied first), with empty voter lists; an
    // item cut short is still appended. 0; a failure stays in the stream and stops the reading.
    int BuildStatisticsFromStream(CKwByteStream& aStream);

    DWORD m_dwTag;
    CPollOwnedList<CPollAnswer> m_Answers;
    CPollOwnedList<CVoteStatisticsItem> m_StatItems;
    CPollOwnedList<CVoter> m_Voters;

private:
    CPollDataMgr(const CPollDataMgr&) = delete;
    CPollDataMgr& operator=(const CPollDataMgr&) = delete;

    CPollPaper* m_pPaper;
};
