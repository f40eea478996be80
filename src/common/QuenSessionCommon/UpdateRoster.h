#pragma once
// Update entry: one CQuenRosterInfo then its kind (1 byte). Value type; one thread at a time.
#include "QuenRosterInfo.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "UpdateType.h"

class QSC_EXPORT CUpdateRoster
{
public:
    CUpdateRoster() : m_UpdateType(UPDATE_TYPE_NONE) {}
    CUpdateRoster(CUpdateType aKind, const CQuenRosterInfo& aRosterInfo)
        : m_RosterInfo(aRosterInfo), m_UpdateType(aKind)
    {}

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return m_RosterInfo.GetLength() + 1; }

    CQuenRosterInfo m_RosterInfo;
    CUpdateType m_UpdateType;
};
