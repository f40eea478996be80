#pragma once
// View synchronisation (type 26, the older form; defined, not used by the component): after the head the
// action (byte), document id, page number, zoom factor (i32), horizontal and vertical scroll positions and
// doc param (32 bits each). Thread: the unit's user.
#include "DsPduSyncFields.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduSync : public CDsPduSyncFields
{
public:
    CDsPduSync() : CDsPduSyncFields(DS_PDU_SYNC) {}
    CDsPduSync(BYTE aAction, UINT aDocumentID, UINT aPageNo, DWORD aDocParam)
        : CDsPduSyncFields(DS_PDU_SYNC, aAction, aDocumentID, aPageNo, aDocParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    using CDsPduSyncFields::GetAction;
    using CDsPduSyncFields::GetDocParam;
    using CDsPduSyncFields::GetDocumentID;
    using CDsPduSyncFields::GetHScrollBar;
    using CDsPduSyncFields::GetPageNo;
    using CDsPduSyncFields::GetVScrollBar;
    using CDsPduSyncFields::GetZoomFactor;
    using CDsPduSyncFields::SetAction;
    using CDsPduSyncFields::SetDocParam;
    using CDsPduSyncFields::SetDocumentID;
    using CDsPduSyncFields::SetHScrollBar;
    using CDsPduSyncFields::SetPageNo;
    using CDsPduSyncFields::SetVScrollBar;
    using CDsPduSyncFields::SetZoomFactor;
};
