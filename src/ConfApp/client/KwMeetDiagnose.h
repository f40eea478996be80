#pragma once
// The diagnostics library's calls the client core makes, in one place: each is handed on to the library (KWDiagnose),
// and what they are handed is also kept, so the client core's side can be seen. UI thread only.
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

// The conference information of crash and feedback reports.
struct _TConInfo
{
    CKwString m_strConfID;
    CKwString m_strServerList;
    CKwString m_strUserName;
    CKwString m_strUserEmail;
    CKwString m_strRoleName;
    DWORD m_dwUserID = 0;
    DWORD m_dwNodeID = 0;
    DWORD m_dwSiteID = 0;
    DWORD m_dwConfType = 0;
    DWORD m_dwRole = 0;
};

constexpr DWORD KW_DIAG_OPTION_CONF_INFO = 0; // a _TConInfo, copied
constexpr DWORD KW_DIAG_OPTION_WEB_SERVICE = 1; // a CKwString, copied
constexpr DWORD KW_DIAG_OPTION_MUTEX = 2; // a HANDLE, kept

class KW_MEETCORE_EXPORT CKwMeetDiagnose
{
public:
    static CKwMeetDiagnose& Instance();

    void SetOption(DWORD aOption, const void* aValue);
    // Option 2: TRUE when the library holds no mutex handle (it closed the one it was given, or was given none).
    // Other options answer nothing: FALSE.
    BOOL GetOption(DWORD aOption, void* aValue) const;
    // The library's feedback dialog, and its upload on OK; counted.
    void SendFeedBack();
    // The library's problem report dialog, and its upload on OK.
    void SendReportToWebService();
    // The web service address handed to the library last.
    const CKwString& GetWebService() const { return m_strWebService; }

    const _TConInfo& GetConfInfo() const { return m_ConfInfo; }
    int GetConfInfoCount() const { return m_nConfInfos; }
    int GetFeedbackCount() const { return m_nFeedbacks; }
    // Back to the state of a new process, the library's options included (tests).
    void Reset();

private:
    _TConInfo m_ConfInfo;
    CKwString m_strWebService;
    HANDLE m_hMutex = nullptr;
    int m_nConfInfos = 0;
    int m_nFeedbacks = 0;
};
