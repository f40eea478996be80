#pragma once
// Update entry: one CQuenResource then its kind (1 byte). Value type; one thread at a time.
#include "QuenResource.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "UpdateType.h"

class QSC_EXPORT CUpdateResource
{
public:
    CUpdateResource() : m_UpdateType(UPDATE_TYPE_NONE) {}
    CUpdateResource(const CQuenResource& aResource, CUpdateType aKind) : m_Resource(aResource), m_UpdateType(aKind) {}

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return m_Resource.GetLength() + 1; }

    CQuenResource m_Resource;
    CUpdateType m_UpdateType;
};
