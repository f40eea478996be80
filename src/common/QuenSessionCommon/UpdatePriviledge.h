#pragma once
// Privilege update: the user (SID), the new rights word and the one it replaces (4 bytes each); no kind byte.
// Value type; one thread at a time.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CUpdatePriviledge
{
public:
    CUpdatePriviledge() : m_dwNewPriviledge(0), m_dwOldPriviledge(0) {}

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 20; }

    CQuenSID m_UserId;
    DWORD m_dwNewPriviledge;
    DWORD m_dwOldPriviledge;
};
