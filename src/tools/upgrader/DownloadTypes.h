#pragma once
// What passes between the download client, its workers and the receivers of per-file results.
#include "UpdateFileRecord.h"

constexpr int kDownloadSuccess = 1000;
constexpr int kDownloadUnexpected = 1201;

struct DownloadResult
{
    char fileName[260];
    char filePath[260];
    int size;
    char description[512];
};

class IDownloadSink
{
public:
    virtual void OnDownloadComplete(int aCode, const DownloadResult* aResult) = 0;
    virtual ~IDownloadSink() = default;
};

struct DownloadTask
{
    char url[260];
    char tempPath[260];
    UpdateFileRecord file;
    IDownloadSink* sink;
    unsigned threadId;
    int tries;
    int size;
    unsigned startTick;
    int duplicate;
};

// Fills a result with the texts cut to their fields.
void MakeDownloadResult(DownloadResult* aOut, const char* aFileName, const char* aFilePath, int aSize,
                        const char* aDescription);
