#pragma once
// Update entry: one CSessRosterInfo then its kind (1 byte). Value type; one thread at a time.
#include "SessRosterInfo.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "UpdateType.h"

class QSC_EXPORT CUpdateSessRoster
{
public:
    CUpdateSessRoster() : m_UpdateType(UPDATE_TYPE_NONE) {}
    CUpdateSessRoster(CUpdateType aKind, const CSessRosterInfo& aSessRosterInfo)
        : m_SessRosterInfo(aSessRosterInfo), m_UpdateType(aKind)
    {}

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return m_SessRosterInfo.GetLength() + 1; }

    CSessRosterInfo m_SessRosterInfo;
    CUpdateType m_UpdateType;
};
