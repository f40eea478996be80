#pragma once
// Update entry: a channel, an identifier (SID, 0 unless set) and the kind (1 byte). Value type; one thread at
// a time.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenChannel.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "UpdateType.h"

class QSC_EXPORT CUpdateChannel
{
public:
    CUpdateChannel() : m_UpdateType(UPDATE_TYPE_NONE) {}
    CUpdateChannel(const CQuenChannel& aChannel, CUpdateType aKind) : m_Channel(aChannel), m_UpdateType(aKind) {}

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return m_Channel.GetLength() + 13; }

    CQuenChannel m_Channel;
    CQuenSID m_Id;
    CUpdateType m_UpdateType;
};
