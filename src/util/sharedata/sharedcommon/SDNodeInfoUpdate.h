#pragma once
// Node information update (type 25): the type, the sending node (12), the node whose state is reported (12) and its
// peer-to-peer status (4). 30 bytes. Thread: the unit's (see CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDPduBase.h"

class SD_EXPORT CSDNodeInfoUpdate : public CSDPduBase
{
public:
    CSDNodeInfoUpdate();
    CSDNodeInfoUpdate(const CQuenSID& aSourceID, const CQuenSID& aUpdateID, BOOL aP2PStatus);
    ~CSDNodeInfoUpdate() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetSourceID() const { return m_sourceID; }
    const CQuenSID& GetUpdateID() const { return m_updateID; }
    BOOL GetP2PStatus() const { return m_bP2PStatus; }

private:
    CQuenSID m_sourceID;
    CQuenSID m_updateID;
    BOOL m_bP2PStatus;
};
