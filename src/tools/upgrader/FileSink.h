#pragma once
// The files of one update: keeps the out-of-date ones, queues them and counts their results into status reports.
#include <memory>
#include <mutex>
#include <vector>

#include "DownloadTypes.h"
#include "UpdateStatus.h"

class IDownloadClient;

class CFileSink : public IDownloadSink
{
public:
    explicit CFileSink(IDownloadClient* aClient);
    ~CFileSink() override;

    // Queues the records that are not current; reports 100 (none) or 101 to aOwner. The number queued.
    int Download(IUpdateStatusSink* aOwner, unsigned aCount, const UpdateFileRecord* aRecords, const char* aWorkPath,
                 const char* aTempPath);
    void OnDownloadComplete(int aCode, const DownloadResult* aResult) override;
    void Clear();

    std::vector<UpdateFileRecord> Records();
    int QueuedCount();

private:
    IDownloadClient* m_pClient;
    IUpdateStatusSink* m_pOwner = nullptr;
    std::vector<std::unique_ptr<UpdateFileRecord>> m_records;
    int m_nComponentTotalSize = 0;
    int m_nComponentAvailableSize = 0;
    int m_nErrorFiles = 0;
    std::recursive_mutex m_lock;
};
