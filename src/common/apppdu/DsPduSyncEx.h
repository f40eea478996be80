#pragma once
// View synchronisation with an angle (type 39, the older form; defined, not used by the component): after
// the head the action (byte), document id, page number, angle, doc param and the two reserve words (32 bits
// each). Thread: the unit's user.
#include "DsPduSyncFields.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduSyncEx : public CDsPduSyncFields
{
public:
    CDsPduSyncEx() : CDsPduSyncFields(DS_PDU_SYNC_EX) {}
    CDsPduSyncEx(BYTE aAction, UINT aDocumentID, UINT aPageNo, DWORD aDocParam)
        : CDsPduSyncFields(DS_PDU_SYNC_EX, aAction, aDocumentID, aPageNo, aDocParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    using CDsPduSyncFields::GetAction;
    using CDsPduSyncFields::GetAngle;
    using CDsPduSyncFields::GetDocParam;
    using CDsPduSyncFields::GetDocumentID;
    using CDsPduSyncFields::GetPageNo;
    using CDsPduSyncFields::GetReserve1;
    using CDsPduSyncFields::GetReserve2;
    using CDsPduSyncFields::SetAction;
    using CDsPduSyncFields::SetAngle;
    using CDsPduSyncFields::SetDocParam;
    using CDsPduSyncFields::SetDocumentID;
    using CDsPduSyncFields::SetPageNo;
    using CDsPduSyncFields::SetReserve1;
    using CDsPduSyncFields::SetReserve2;
};
