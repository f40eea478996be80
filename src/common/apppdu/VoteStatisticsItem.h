#pragma once
// The statistics of one choice of one choice question of a running poll: the question's position in the
// paper (not its number), the choice's position in the question, how many counted answers chose it and the
// voter ids of those answers in arrival order (which never travel).
#include <vector>

#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CVoteStatisticsItem
{
public:
    CVoteStatisticsItem() : m_dwQuestionPos(0), m_byChoicePos(0), m_dwCount(0) {}
    CVoteStatisticsItem(DWORD aQuestionPos, BYTE aChoicePos)
        : m_dwQuestionPos(aQuestionPos), m_byChoicePos(aChoicePos), m_dwCount(0)
    {}
    virtual ~CVoteStatisticsItem() {}

    DWORD m_dwQuestionPos;
    BYTE m_byChoicePos;
    DWORD m_dwCount;
    std::vector<DWORD> m_Voters;
};

// A count and its share of the voters, for display.
class QSC_EXPORT CQuickStatInfo
{
public:
    CQuickStatInfo() : m_dwCount(0), m_fRatio(0.0f) {}

    DWORD m_dwCount;
    float m_fRatio;
};
