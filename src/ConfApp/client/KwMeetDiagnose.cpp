/*
 * Keeps the client core's side of the diagnostics settings and passes them to the library.
 * SetOption stores a value in the singleton first and hands the library the stored copy, so the
 * caller's object may go away after the call. GetOption asks the library itself and does not look
 * at the kept handle. Reset has to undo both sides, since the library's options live outside this
 * object.
 */
#include "KwMeetDiagnose.h"

#include "Debug.h"
#include "KwLog.h"

CKwMeetDiagnose& CKwMeetDiagnose::Instance()
{
    static CKwMeetDiagnose s_Diagnose;
    return s_Diagnose;
}

void CKwMeetDiagnose::SetOption(DWORD aOption, const void* aValue)
{
    // A null pointer is ignored for each option, so a mutex is withdrawn by passing the address of
    // a null handle, not a null pointer.
    if (aValue == nullptr) {
        return;
    }
    switch (aOption) {
    case KW_DIAG_OPTION_CONF_INFO: {
        m_ConfInfo = *static_cast<const _TConInfo*>(aValue);
        ++m_nConfInfos;
        // The library copies the texts at once.
        CKwDebugConfRecord record = {m_ConfInfo.m_strConfID.c_str(),
                                     m_ConfInfo.m_strServerList.c_str(),
                                     m_ConfInfo.m_strUserName.c_str(),
                                     m_ConfInfo.m_strUserEmail.c_str(),
                                     m_ConfInfo.m_strRoleName.c_str(),
                                     static_cast<int>(m_ConfInfo.m_dwUserID),
                                     static_cast<int>(m_ConfInfo.m_dwNodeID),
                                     static_cast<int>(m_ConfInfo.m_dwSiteID),
                                     static_cast<int>(m_ConfInfo.m_dwConfType),
                                     static_cast<int>(m_ConfInfo.m_dwRole)};
        CDebug::SetOption(0, &record);
        break;
    }
    case KW_DIAG_OPTION_WEB_SERVICE:
        m_strWebService = *static_cast<const CKwString*>(aValue);
        if (CDebug::SetOption(1, const_cast<char*>(m_strWebService.c_str())) != KW_DEBUG_OK)
            KW_WARNING_TRACE("CKwMeetDiagnose::SetOption, the web service address was refused");
        break;
    case KW_DIAG_OPTION_MUTEX:
        m_hMutex = *static_cast<const HANDLE*>(aValue);
        CDebug::SetOption(2, m_hMutex);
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
    // The library reports the absence of a mutex, so nonzero becomes TRUE. Starting at 0 makes an
    // answer that leaves the variable alone read as FALSE.
    int none = 0;
    CDebug::GetOption(2, &none);
    *static_cast<BOOL*>(aValue) = none != 0 ? TRUE : FALSE;
    return TRUE;
}

void CKwMeetDiagnose::SendFeedBack()
{
    ++m_nFeedbacks;
    CDebug::SendFeedBack();
}

void CKwMeetDiagnose::SendReportToWebService()
{
    CDebug::SendReportToWebService();
}

void CKwMeetDiagnose::Reset()
{
    m_ConfInfo = _TConInfo();
    m_strWebService.clear();
    m_hMutex = nullptr;
    CDebug::SetOption(2, nullptr);
    CDebug::SetOption(1, const_cast<char*>(""));
    CKwDebugConfRecord none = {"", "", "", "", "", 0, 0, 0, 0, 0};
    CDebug::SetOption(0, &none);
    m_nConfInfos = 0;
    m_nFeedbacks = 0;
}
