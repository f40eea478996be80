#pragma once
// Privilege update list (type 21, both directions): a count, then CUpdatePriviledge entries. Array
// ownership as for the resource update.
// Thread: the thread that made the unit (see CQuenSvrPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduBase.h"
#include "QuenSvrPduArray.h"
#include "UpdatePriviledge.h"

class QSC_EXPORT CQuenSvrUpdatePriviledgePdu : public CQuenSvrPduBase
{
public:
    CQuenSvrUpdatePriviledgePdu();
    CQuenSvrUpdatePriviledgePdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aPriviledgesCount,
                                CUpdatePriviledge* aPriviledges);
    ~CQuenSvrUpdatePriviledgePdu() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    WORD GetNumPriviledge() const { return m_Priviledges.GetCount(); }
    // The first entry, or NULL.
    CUpdatePriviledge* GetUpdatePriviledges() const { return m_Priviledges.GetEntries(); }

private:
    CQuenSvrPduArrayT<CUpdatePriviledge> m_Priviledges;
};
