/*
 * Gathers the state of one poll and derives counts, ratios and voter lists from it. SetPaper comes
 * first, because the statistics items are built from the paper's questions; lookups then find an
 * item by question and choice position. Ratios combine two lists, the count from an item and the
 * divisor from the voters, so both must be kept up to date. The statistics block carries only the
 * items, not the voters.
 */
#include "PollDataMgr.h"

#include <algorithm>

#include "AppPduStream.h"
#include "KwError.h"
#include "PollOwnedList.h"

CPollDataMgr::~CPollDataMgr()
{
    Clear();
}

void CPollDataMgr::SetPaper(CPollPaper* aPaper)
{
    // Setting the same paper again must not free it, but its items are still rebuilt below, which
    // resets the counts to zero.
    if (aPaper != m_pPaper) {
        delete m_pPaper;
        m_pPaper = aPaper;
    }
    InitStatItem();
}

int CPollDataMgr::InitStatItem()
{
    m_StatItems.FreeAll();
    if (m_pPaper == NULL) {
        return KW_OK;
    }
    for (size_t q = 0; q < m_pPaper->m_Questions.size(); ++q) {
        const CQuestion* question = m_pPaper->m_Questions[q];
        // A question without choices gets no items but still uses up its position. With two
        // choices in question 0, none in question 1 and three in question 2, the items are (0,0),
        // (0,1), (2,0), (2,1), (2,2).
        if (!question->HasChoices()) {
            continue;
        }
        for (size_t c = 0; c < question->m_Items.size(); ++c) {
            m_StatItems.push_back(new CVoteStatisticsItem(static_cast<DWORD>(q), static_cast<BYTE>(c)));
        }
    }
    return KW_OK;
}

CVoteStatisticsItem* CPollDataMgr::GetSelStatItem(UINT aQuestionPos, BYTE aChoicePos) const
{
    for (CVoteStatisticsItem* item : m_StatItems) {
        if (item->m_dwQuestionPos == aQuestionPos && item->m_byChoicePos == aChoicePos) {
            return item;
        }
    }
    return NULL;
}

float CPollDataMgr::GetItemStat(UINT aQuestionPos, BYTE aChoicePos, DWORD* aCount) const
{
    const CVoteStatisticsItem* item = GetSelStatItem(aQuestionPos, aChoicePos);
    if (item == NULL || m_Voters.empty()) {
        return 0.0f;
    }
    if (aCount) {
        *aCount = item->m_dwCount;
    }
    // The voter list was checked for being empty above, so this never divides by zero. A count of
    // 3 with 4 voters gives 0.75.
    return static_cast<float>(item->m_dwCount) / static_cast<float>(m_Voters.size());
}

int CPollDataMgr::GetQuickStatInfo(CQuickStatInfo* aInfo, int aSize) const
{
    if (aInfo == NULL || aSize <= 0) {
        return 0;
    }
    // The size was tested for being positive first; a negative one cast to size_t would become
    // huge and defeat the limit.
    const size_t n = std::min(static_cast<size_t>(aSize), m_StatItems.size());
    for (size_t i = 0; i < n; ++i) {
        aInfo[i].m_dwCount = m_StatItems[i]->m_dwCount;
        aInfo[i].m_fRatio = m_Voters.empty()
                                ? 0.0f
                                : static_cast<float>(m_StatItems[i]->m_dwCount) / static_cast<float>(m_Voters.size());
    }
    return static_cast<int>(n);
}

bool CPollDataMgr::GetItemVoterList(UINT aQuestionPos, BYTE aChoicePos, std::vector<DWORD>& aVoters) const
{
    const CVoteStatisticsItem* item = GetSelStatItem(aQuestionPos, aChoicePos);
    if (item == NULL) {
        return false;
    }
    aVoters = item->m_Voters;
    return true;
}

DWORD CPollDataMgr::GetCancelVoterNum() const
{
    return static_cast<DWORD>(
        std::count_if(m_Voters.begin(), m_Voters.end(), [](const CVoter* v) { return v->m_dwVoted == 0; }));
}

CKwString CPollDataMgr::GetVoterName(DWORD aVoterId) const
{
    for (const CVoter* v : m_Voters) {
        if (v->m_dwVoterId == aVoterId) {
            return v->m_strName;
        }
    }
    return CKwString();
}

CPollAnswer* CPollDataMgr::FindAnswer(DWORD aVoterId) const
{
    for (CPollAnswer* a : m_Answers) {
        if (a->m_dwVoterId == aVoterId) {
            return a;
        }
    }
    return NULL;
}

// The result is an index into the voters, not the answers, and 0 is a valid hit, so compare it
// with -1.
int CPollDataMgr::CheckAnswer(DWORD aVoterId, const CKwString&) const
{
    for (size_t i = 0; i < m_Voters.size(); ++i) {
        if (m_Voters[i]->m_dwVoterId == aVoterId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Counts and voter ids in the statistics items stay as they are. Removing a voter does lower the
// divisor, so the remaining ratios change: 2 of 4 becomes 2 of 3.
void CPollDataMgr::RemoveVoterAndAnswer(DWORD aVoterId, const CKwString&)
{
    auto voter = std::find_if(m_Voters.begin(), m_Voters.end(),
                              [aVoterId](const CVoter* v) { return v->m_dwVoterId == aVoterId; });
    if (voter != m_Voters.end()) {
        delete *voter;
        m_Voters.erase(voter);
    }
    auto answer = std::find_if(m_Answers.begin(), m_Answers.end(),
                               [aVoterId](const CPollAnswer* a) { return a->m_dwVoterId == aVoterId; });
    if (answer != m_Answers.end()) {
        delete *answer;
        m_Answers.erase(answer);
    }
}

void CPollDataMgr::Clear()
{
    delete m_pPaper;
    // Resetting the pointer keeps a later SetPaper or the destructor from freeing the paper a
    // second time.
    m_pPaper = NULL;
    m_Answers.FreeAll();
    m_StatItems.FreeAll();
    m_Voters.FreeAll();
}

int CPollDataMgr::SerializeStaistics(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    stream << static_cast<DWORD>(m_StatItems.size());
    for (const CVoteStatisticsItem* item : m_StatItems) {
        // Each item takes 9 bytes after the 4-byte count, so two items fill 22.
        stream << item->m_dwQuestionPos << item->m_byChoicePos << item->m_dwCount;
    }
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

// Ratios stay 0 after reading until voters are added, since the block brings none. Call it on an
// empty item list: lookups return the first match, so older items would hide those appended.
int CPollDataMgr::BuildStatisticsFromStream(CKwByteStream& aStream)
{
    DWORD dwCount = 0;
    aStream >> dwCount;
    for (DWORD i = 0; i < dwCount && aStream.IsGood(); ++i) {
        CVoteStatisticsItem* item = m_StatItems.AppendNew();
        if (item == NULL) {
            AppPduFailRead(aStream);
            break;
        }
        aStream >> item->m_dwQuestionPos >> item->m_byChoicePos >> item->m_dwCount;
    }
    return KW_OK;
}
