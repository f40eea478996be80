#pragma once
// Share data of the shared-data service (type 0xE0D3, both directions): the type, the destination, then the
// payload up to the end of the message (14 header bytes; the source is null, the data flag 2 and the
// priority 1, none of them on the wire). Payload ownership and linking as for CQuenSvrConfApplicationData.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduChain.h"

class QSC_EXPORT CQuenSvrShareData : public CQuenSvrPduBase
{
public:
    CQuenSvrShareData();
    CQuenSvrShareData(const CQuenSID& aDst, const CKwMessageBlock& aData);
    ~CQuenSvrShareData() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    // The payload chain (NULL when there is none); it stays the unit's.
    CKwMessageBlock* GetData() const { return m_Data.Get(); }

private:
    CQuenSvrPduChain m_Data;
};
