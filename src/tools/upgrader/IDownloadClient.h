#pragma once
// The download client as its workers' HTTP clients and the orchestrator see it.
#include <string>

#include "DownloadTypes.h"

class IDownloadClient
{
public:
    virtual int AddSource(const char* aRootUrl, int aCheckDuplicate) = 0;
    virtual void StopAll() = 0;
    virtual void SetUrlTestFile(const UpdateFileRecord* aFile) = 0;
    virtual int AddDLItem(IDownloadSink* aSink, const UpdateFileRecord* aFile, const char* aWorkFolder,
                          const char* aTempFolder) = 0;
    virtual int AddDLItem(DownloadTask* aTask) = 0;
    // True while the file has not been reported; with aSet, claims the report with aValue.
    virtual bool CallBackDLItem(DownloadTask* aTask, int aSet, int aValue) = 0;
    virtual std::string TempFolder() = 0;
    virtual std::string WorkFolder() = 0;
    // Set by StopAll until the next source is added: a transfer in progress ends there.
    virtual bool IsStopping() const = 0;
    virtual ~IDownloadClient() = default;
};
