#pragma once
// The process-wide update: the mirrors, the folders, the sections that apply to this computer, the description
// and its signature, the file sink, the installation and the relay of every step to the driving program.
#include <mutex>
#include <string>
#include <vector>

#include "DownloadTypes.h"
#include "KwPlatformTypes.h"
#include "UpdateStatus.h"

class CFileSink;
class CMessageWnd;
class IDownloadClient;

class CConfSink : public IUpdateStatusSink, public IDownloadSink
{
public:
    // Owns aClient (stopped and deleted with this object). The progress window is made on the calling thread.
    explicit CConfSink(IDownloadClient* aClient, bool aWithWindow = true);
    ~CConfSink() override;
    CConfSink(const CConfSink&) = delete;
    CConfSink& operator=(const CConfSink&) = delete;

    static CConfSink* Instance();
    static void DestroyInstance();
    // DestroyInstance when there is an orchestrator; nothing is logged otherwise.
    static void DestroyIfAny();

    void SetRootWebURL(const char* aUrl);
    int CheckSource(int aNeed);
    int Download3(IUpdateStatusSink* aSink, const char* aConfUrl, unsigned aNumber, char** aSections,
                  const char* aWorkPath, const char* aDestPath, const char* aTempPath);
    int Download1(IUpdateStatusSink* aSink, unsigned aNumber, const UpdateFileRecord* aRecords, const char* aWorkPath,
                  const char* aDestPath, const char* aTempPath);
    int GetUpdateError(unsigned aSize, char* aError, char* aUrl);
    int ShowProgress(int aShow);

    static std::string GetOSSection();
    static std::string GetLangSection();
    static bool IsOsName(const char* aName);
    static bool IsLanguageName(const char* aName);

    // The description and its signature arrived (or failed).
    void OnDownloadComplete(int aCode, const DownloadResult* aResult) override;
    // Reports of the file sink: installs on 105, sends the error report on 104, relays every one.
    void OnUpdateStatus(int aStatus, int aValue, const DownloadResult* aResult) override;

    std::vector<std::string> Sections() const { return m_ppSections; }
    std::vector<std::string> RootUrls();
    bool ClearTemp() const { return m_bClearTemp != 0; }
    HWND ProgressWindow() const;

private:
    void ResetDownload(IUpdateStatusSink* aSink);
    bool SetFolders(const char* aWorkPath, const char* aDestPath, const char* aTempPath);
    void ShowProgressWindow();
    void ProcessDescription(const DownloadResult* aResult);
    void FailDescription(const DownloadResult* aResult, const std::string& aWhy);
    void Relay(int aStatus, int aValue, const DownloadResult* aResult);
    bool Install();

    IDownloadClient* m_pClient;
    CFileSink* m_pFileSink;
    IUpdateStatusSink* m_pStatusSink = nullptr;
    UpdateFileRecord m_description;
    UpdateFileRecord m_signature;
    std::string m_szConfURL;
    std::vector<std::string> m_ppSections;
    std::string m_szWorkPath;
    std::string m_szDestPath;
    std::string m_szTempPath;
    CMessageWnd* m_progressWnd = nullptr;
    std::mutex m_rootLock;
    std::vector<std::string> m_rootUrls;
    int m_bSourcesAdded = 0;
    int m_bShowProgress = 1;
    int m_bClearTemp = 0;
    std::mutex m_textLock;
    std::string m_strErrorMessage;
    std::string m_strManualDownloadUrl;
    std::string m_strReportErrorUrl;
    // The description and its signature come in on any worker, in any order.
    std::mutex m_descriptionLock;
    int m_nDescriptionParts = 0;
    bool m_bDescriptionFailed = false;
    DownloadResult m_descriptionFailure;
};
