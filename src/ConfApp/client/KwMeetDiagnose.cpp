#include "KwMeetDiagnose.h"

CKwMeetDiagnose& CKwMeetDiagnose::Instance()
{
    static CKwMeetDiagnose s_Diagnose;
    return s_Diagnose;
}

void CKwMeetDiagnose::SetOption(DWORD aOption, const void* aValue)
{
    if (aValue == nullptr) {
        return;
    }
    switch (aOption) {
    case KW_DIAG_OPTION_CONF_INFO:
        m_ConfInfo = *static_cast<const _TConInfo*>(aValue);
        ++m_nConfInfos;
        break;
    case KW_DIAG_OPTION_WEB_SERVICE:
        m_strWebService = *static_cast<const CKwString*>(aValue);
        break;
    case KW_DIAG_OPTION_MUTEX:
        m_hMutex = *static_cast<const HANDLE*>(aValue);
        break;
    default:
        break;
    }
}

BOOL CKwMeetDiagnose::GetOption(DWORD aOption, void* aValue) const
{
    if (aOption != KW_DIAG_OPTION_MUTEX || aValue == nullptr) {
        return FALSE;
    }
    *static_cast<BOOL*>(aValue) = m_hMutex == nullptr ? TRUE : FALSE;
    return TRUE;
}

void CKwMeetDiagnose::Reset()
{
    m_ConfInfo = _TConInfo();
    m_strWebService.clear();
    m_hMutex = nullptr;
    m_nConfInfos = 0;
    m_nFeedbacks = 0;
}
