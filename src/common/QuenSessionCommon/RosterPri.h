#pragma once
// Rights check over one roster entry (not owned). Host, presenter and assistant hold every right of the mask
// 0xFFFA0000; an attendee holds the rights of its own privilege word.
#include "KwPlatformTypes.h"
#include "QuenRosterInfo.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CRosterPri
{
public:
    static constexpr DWORD ROLE_GRANT_MASK = 0xFFFA0000u;

    explicit CRosterPri(const CQuenRosterInfo* aRoster = nullptr) : m_pRoster(aRoster) {}
    CRosterPri(const CRosterPri& aOther) = default;
    CRosterPri& operator=(const CRosterPri& aOther) = default;

    bool bHavePri(DWORD aRights) const;

private:
    const CQuenRosterInfo* m_pRoster;
};
