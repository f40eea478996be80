#pragma once
// Update entry: one CQuenSubConference then its kind (1 byte). Value type; one thread at a time.
#include "QuenSubConference.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "UpdateType.h"

class QSC_EXPORT CUpdateSubConference
{
public:
    CUpdateSubConference() : m_UpdateType(UPDATE_TYPE_NONE) {}
    CUpdateSubConference(CUpdateType aKind, const CQuenSubConference& aSubConference)
        : m_SubConference(aSubConference), m_UpdateType(aKind)
    {}

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return m_SubConference.GetLength() + 1; }

    CQuenSubConference m_SubConference;
    CUpdateType m_UpdateType;
};
