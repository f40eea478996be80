#pragma once
// Fetches one file of an update into the temporary folder and reports it to the file's sink exactly once.
#include <string>

#include "DownloadTypes.h"

class IDownloadClient;

class CHttpClient
{
public:
    // aClient: the download client whose latch and folders the tasks use.
    explicit CHttpClient(IDownloadClient* aClient);
    virtual ~CHttpClient();

    // 0 success, non-zero failure.
    int FetchTask(DownloadTask* aTask);
    int FetchUrl(const char* aUrl, const char* aLocalPath);
    // 0 success, 1 failure.
    int GetPage(int aSecure, const char* aHost, const char* aObject, int aPort, const char* aLocalPath);

    struct UrlParts
    {
        std::string scheme;
        std::string host;
        std::string path;
        std::string extra;
        int port = 0;
    };
    static bool SplitUrl(const char* aUrl, UrlParts* aOut);
    static bool RemoveTargetFile(const char* aPath);
    static bool MoveFileWithBackup(const char* aFrom, const char* aTo);

    // Bodies without an expected size stop here.
    static constexpr long long kMaxBody = 1LL << 30;

private:
    void Report(int aCode, const char* aPath, int aSize, const char* aDescription);
    void Finish(const char* aLocalPath, long long aBytes);

    IDownloadClient* m_pClient;
    DownloadTask* task = nullptr;
    char buffer[1025];
};
