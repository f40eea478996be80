#pragma once
// The process-wide diagnostics object: what a crash or feedback report needs to know, the crash filter that writes
// the report into the client's log and ends the process, and the computer-information block of reports.
#include "DiagnoseExport.h"
#include "IHttpClient.h"
#include "KwPlatformCrash.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

// The conference information of reports, as the client core hands it over: five texts, then five numbers (the
// last is kept but never printed). Callers that build it by its usual name include DebugConfInfo.h; the client
// core has a record of that name of its own.
struct CKwDebugConfRecord
{
    const char* pszConfID;
    const char* pszServer;
    const char* pszUserName;
    const char* pszEMail;
    const char* pszUserRole;
    int nUserID;
    int nUserNodeID;
    int nSiteID;
    int nConfType;
    int nReserved;
};

// The copy CDebug keeps: bounded texts, so that a crash report reads only its own memory.
struct CKwDebugConfInfo
{
    char szConfID[128];
    char szServer[256];
    char szUserName[128];
    char szEMail[128];
    char szUserRole[64];
    int nUserID;
    int nUserNodeID;
    int nSiteID;
    int nConfType;
    int nReserved;
};

// Results of SetOption.
constexpr int KW_DEBUG_OK = 0;
constexpr int KW_DEBUG_TOO_LONG = 10001; // an address longer than the buffer holds: refused, the old one kept
constexpr int KW_DEBUG_BAD_OPTION = 10008;
constexpr int KW_DEBUG_NO_HTTP_CLIENT = 10007; // InitAsyncSite without memory for the HTTP client

class KW_DIAGNOSE_EXPORT CDebug : public ISiteClientSink
{
public:
    static CDebug* Instance();
    static int SetOption(WORD aOption, void* aValue);
    static void GetOption(WORD aOption, void* aValue);

    void Start();
    void Destory();
    ~CDebug() override; // closes the asynchronous site

    // An asynchronous site of the service's address with this object as its sink (nothing sends through it yet):
    // 0 when it is open, also when it already was; else the HTTP client's code, logged. The framework's main thread.
    int InitAsyncSite();
    // An answer through that site: logged. 0.
    int OnRequest(unsigned long aRequest, int aResult, CKwString& aContent) override;
    ISiteClient* m_siteClient = nullptr;

    static void WriteComputerInfo(int aWithConference);
    static void WriteLog(WORD aUnused, const char* aText);

    // The crash filter.
    static LONG WINAPI DebugInfo(EXCEPTION_POINTERS* aPointers);
    static void DealExcep(const EXCEPTION_RECORD* aRecord);
    static void ImgStackWalk(const CONTEXT* aContext);
    // The call-stack lines of the frame chain that starts at the context's frame pointer.
    static void WriteCallStack(const CONTEXT* aContext);
    static void ListProcessModules(DWORD aProcessId);
    static void GetSystemOS(char* aOut); // at least 128 bytes
    static void GetComputerIP(char* aOut); // at least 64 bytes
    static void GetCPUInfo(char* aOut); // at least 80 bytes
    static void GetDriverInfo(CKwString& aOut);
    static void CheckFont(char* aOut); // at least 64 bytes
    static const char* ExceptionName(DWORD aCode);
    // For symbol look-ups (the report does not use it): the name of the module that holds the address or, failing
    // that, one of the 99 bytes before it; else "<NoModule>". No debug information is read, so never a source file.
    static CKwString getSourceInfo(ULONG_PTR aAddress);

    // Collects the logs (when asked) and starts the sender with the address and aText.
    static void _RunExec(const CKwString& aText, int aWithLogs);
    // The feedback request (texts in the ANSI code page), sent with the logs when aRating is above 3.
    static void _SendFeedBack(const char* aRatingText, const char* aComment, WORD aRating);
    // The same with the rating text in UTF-8 (the dialog's texts are not all in the ANSI code page).
    static void SendFeedBackUtf8(const CKwString& aRatingText, const char* aComment, WORD aRating);
    // Asks for a rating and a comment in a modal dialog over the active window; OK (a rating above 3 needs a
    // comment) sends them, with the computer information and the logs above 3, and closes the one-instance mutex.
    static void SendFeedBack();
    // A problem report of two texts (ANSI code page): logged, then sent with the computer information and the logs.
    static void SendReport(const char* aFirst, const char* aSecond);
    // Asks for the two texts of a problem report in a modal dialog over the active window; OK sends them as
    // SendReport does (without logging them first), Cancel sends nothing.
    static void SendReportToWebService();
    // The report request itself: the computer information, then the request with the logs.
    static void SendReportTexts(const CKwString& aFirst, const CKwString& aSecond);

    static CDebug* m_pDebug;
    static LPTOP_LEVEL_EXCEPTION_FILTER m_pPre;
    static CKwDebugConfInfo m_ConfInfo;
    static char m_pszWebURL[200];
    static HANDLE m_confMutex;
    static char m_pAppLog[260];
    // Set by Start: a filter is in place even when none was before it (m_pPre may then be none).
    static bool m_bStarted;

private:
    CDebug() = default;
};

extern "C" {
KW_DIAGNOSE_EXPORT int VTDebugOption(int aOption, void* aValue);
KW_DIAGNOSE_EXPORT void VTDebugStart();
KW_DIAGNOSE_EXPORT void VTDebugDestory();
}
