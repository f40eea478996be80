#pragma once
// A voter of a running poll: id, name, and whether the answer counts (1) or the voter withdrew (0).
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CVoter
{
public:
    CVoter() : m_dwVoterId(0), m_dwVoted(0) {}
    CVoter(DWORD aVoterId, const CKwString& aName, DWORD aVoted)
        : m_dwVoterId(aVoterId), m_strName(aName), m_dwVoted(aVoted)
    {}
    virtual ~CVoter() {}
    // Nothing to free.
    void Clear() {}

    DWORD m_dwVoterId;
    CKwString m_strName;
    DWORD m_dwVoted;
};
