#pragma once
// Voice parameter (type 29, voice session): a parameter type and its value (u32). See
// CQuenAVCPduSetGetParam for the layout. Thread: the unit's.
#include "KwPlatformTypes.h"
#include "QuenAVCPduSetGetParam.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVoipParam : public CQuenAVCPduSetGetParam
{
public:
    CQuenAVCPduVoipParam() : CQuenAVCPduSetGetParam(QUEN_AVC_VOIP_PARAM) {}
    CQuenAVCPduVoipParam(const CQuenSID& aSrc, const CQuenSID& aDst, int aGet, int aSet, DWORD aParamType, DWORD aValue)
        : CQuenAVCPduSetGetParam(QUEN_AVC_VOIP_PARAM, aSrc, aDst, aGet, aSet, aParamType, aValue)
    {}

    DWORD GetValue() const { return m_dwValue; }
};
