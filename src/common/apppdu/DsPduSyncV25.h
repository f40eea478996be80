#pragma once
// View synchronisation (type 43, protocol 2.5; the component sends actions 2 to 5, action 2 with 8 bytes
// of depends data): after the head the action (byte), document id, page number, angle, zoom factor (i32),
// horizontal and vertical scroll positions, doc param, the two reserve words and the page type (32 bits
// each), then the depends data with its 32-bit length. Thread: the unit's user.
#include "DsPduSyncFields.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduSyncV25 : public CDsPduSyncFields
{
public:
    CDsPduSyncV25() : CDsPduSyncFields(DS_PDU_SYNC_V25) {}
    CDsPduSyncV25(BYTE aAction, UINT aDocumentID, UINT aPageNo, DWORD aDocParam)
        : CDsPduSyncFields(DS_PDU_SYNC_V25, aAction, aDocumentID, aPageNo, aDocParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    using CDsPduSyncFields::GetAction;
    using CDsPduSyncFields::GetAngle;
    using CDsPduSyncFields::GetDependsData;
    using CDsPduSyncFields::GetDependsDataLength;
    using CDsPduSyncFields::GetDocParam;
    using CDsPduSyncFields::GetDocumentID;
    using CDsPduSyncFields::GetHScrollBar;
    using CDsPduSyncFields::GetPageNo;
    using CDsPduSyncFields::GetPageType;
    using CDsPduSyncFields::GetReserve1;
    using CDsPduSyncFields::GetReserve2;
    using CDsPduSyncFields::GetVScrollBar;
    using CDsPduSyncFields::GetZoomFactor;
    using CDsPduSyncFields::SetAction;
    using CDsPduSyncFields::SetAngle;
    using CDsPduSyncFields::SetDependsDataInfo;
    using CDsPduSyncFields::SetDocParam;
    using CDsPduSyncFields::SetDocumentID;
    using CDsPduSyncFields::SetHScrollBar;
    using CDsPduSyncFields::SetPageNo;
    using CDsPduSyncFields::SetPageType;
    using CDsPduSyncFields::SetReserve1;
    using CDsPduSyncFields::SetReserve2;
    using CDsPduSyncFields::SetVScrollBar;
    using CDsPduSyncFields::SetZoomFactor;
};
