#pragma once
// Video filter parameter (type 26, video session): a filter type and its value (i32). See
// CQuenAVCPduSetGetParam for the layout. Thread: the unit's.
#include "KwPlatformTypes.h"
#include "QuenAVCPduSetGetParam.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVideoFilterParam : public CQuenAVCPduSetGetParam
{
public:
    CQuenAVCPduVideoFilterParam() : CQuenAVCPduSetGetParam(QUEN_AVC_VIDEO_FILTER_PARAM) {}
    CQuenAVCPduVideoFilterParam(const CQuenSID& aSrc, const CQuenSID& aDst, int aGet, int aSet, DWORD aFilterType,
                                int aValue)
        : CQuenAVCPduSetGetParam(QUEN_AVC_VIDEO_FILTER_PARAM, aSrc, aDst, aGet, aSet, aFilterType,
                                 static_cast<DWORD>(aValue))
    {}

    int GetValue() const { return static_cast<int>(m_dwValue); }
};
