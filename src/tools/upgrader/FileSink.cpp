/*
 * Follows one batch of files from the version check to the final status. Download keeps copies of
 * the records that are out of date, tells the owner that work has started and queues each copy
 * with the download client, naming this object as the receiver. The client's results then arrive
 * in OnDownloadComplete, which counts them down and turns them into progress reports and one
 * closing report. A recursive lock guards the records, the owner and the counters on both paths.
 */
#include "FileSink.h"

#include "IDownloadClient.h"
#include "UpdateLog.h"
#include "VersionComparison.h"

namespace {

constexpr char kModule[] = "upgrader";

} // namespace

const char* UpdateStatusName(int aStatus)
{
    switch (aStatus) {
    case kUpdateStatusNone:
        return "UPDATE_STATUS_NONE";
    case kUpdateStatusStarted:
        return "UPDATE_STATUS_STARTED";
    case kUpdateStatusWorkingFailure:
        return "UPDATE_STATUS_WORKING_FAILURE";
    case kUpdateStatusWorkingSuccess:
        return "UPDATE_STATUS_WORKING_SUCCESS";
    case kUpdateStatusFinishedFailure:
        return "UPDATE_STATUS_FINISHED_FAILURE";
    case kUpdateStatusFinishedSuccess:
        return "UPDATE_STATUS_FINISHED_SUCCESS";
    default:
        return "UNKNOWN_STATUS";
    }
}

CFileSink::CFileSink(IDownloadClient* aClient) : m_pClient(aClient) {}

CFileSink::~CFileSink()
{
    Clear();
}

void CFileSink::Clear()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_records.clear();
    // With the owner gone, a result that arrives late is logged and then dropped by
    // OnDownloadComplete.
    m_pOwner = nullptr;
    m_nComponentTotalSize = 0;
    m_nComponentAvailableSize = 0;
    m_nErrorFiles = 0;
}

// Hands out copies made under the lock, so the caller can go on using them after the next Clear or
// Download.
std::vector<UpdateFileRecord> CFileSink::Records()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::vector<UpdateFileRecord> out;
    for (const auto& record : m_records) {
        out.push_back(*record);
    }
    return out;
}

int CFileSink::QueuedCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_nComponentTotalSize;
}

int CFileSink::Download(IUpdateStatusSink* aOwner, unsigned aCount, const UpdateFileRecord* aRecords,
                        const char* aWorkPath, const char* aTempPath)
{
    // Runs before the arguments are checked, so a refused call also drops the previous batch.
    Clear();
    if (aOwner == nullptr || aCount == 0 || aRecords == nullptr) {
        return 0;
    }
    // Held until the whole batch is queued: a worker that finishes early waits in
    // OnDownloadComplete and finds the totals set.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    CVersionComparison versions(aWorkPath);
    for (unsigned n = 0; n < aCount; ++n) {
        // Each record has its own allocation, so the pointer given to AddDLItem does not move when
        // the vector grows. It stays valid until Clear.
        auto copy = std::make_unique<UpdateFileRecord>(aRecords[n]);
        if (versions.IsFileCurrent(copy.get(), aWorkPath) == 0) {
            m_records.push_back(std::move(copy));
        }
    }
    m_pOwner = aOwner;
    m_nComponentTotalSize = static_cast<int>(m_records.size());
    m_nComponentAvailableSize = m_nComponentTotalSize;
    m_nErrorFiles = 0;
    if (m_records.empty()) {
        aOwner->OnUpdateStatus(kUpdateStatusNone, 0, nullptr);
        return 0;
    }
    aOwner->OnUpdateStatus(kUpdateStatusStarted, 0, nullptr);
    for (const auto& record : m_records) {
        m_pClient->AddDLItem(this, record.get(), aWorkPath, aTempPath);
        char buffer[1024];
        CUpdateLogText text(buffer, sizeof(buffer));
        text.Append("file: ").Append(record->fileName);
        WriteUpdateLog(kModule, "CFileSink::Download", text.Text());
    }
    return m_nComponentTotalSize;
}

void CFileSink::OnDownloadComplete(int aCode, const DownloadResult* aResult)
{
    // Held through the report: the installation and the relay happen one file at a time.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    char buffer[2048];
    CUpdateLogText text(buffer, sizeof(buffer));
    const char* name = aResult != nullptr ? aResult->fileName : "";
    if (aCode == kDownloadSuccess) {
        text.Append("success, file: ").Append(name);
    } else {
        text.Append("failure, file: ")
            .Append(name)
            .Append(", desc: ")
            .Append(aResult != nullptr ? aResult->description : "");
    }
    WriteUpdateLog(kModule, "CFileSink::OnDownloadComplete", text.Text());
    // No owner means no batch is active, so the counters stay untouched.
    if (m_pOwner == nullptr) {
        return;
    }
    int status = kUpdateStatusWorkingSuccess;
    if (aCode != kDownloadSuccess) {
        status = kUpdateStatusWorkingFailure;
        ++m_nErrorFiles;
    }
    int total = m_nComponentTotalSize;
    // Taken before the countdown below, so it counts the files finished before this one. With 4
    // files the reports carry 0, 25 and 50, and the last one a fixed 100. The product is computed
    // in long long so that it cannot overflow.
    int progress =
        total == 0 ? 0 : static_cast<int>((static_cast<long long>(total - m_nComponentAvailableSize) * 100) / total);
    --m_nComponentAvailableSize;
    char line[1024];
    CUpdateLogText more(line, sizeof(line));
    if (m_nComponentAvailableSize > 0) {
        more.Append("OnUpdateStatus nProgress: ").Append(progress).Append(",m_nComponentAvailableSize=");
        more.Append(m_nComponentAvailableSize).Append(",m_nComponentTotalSize=").Append(total);
        WriteUpdateLog(kModule, "CFileSink::OnDownloadComplete", more.Text());
        m_pOwner->OnUpdateStatus(status, progress, aResult);
    } else if (m_nComponentAvailableSize == 0) {
        // The last result decides for the batch: one failed file is enough for FINISHED_FAILURE,
        // even if this last file succeeded.
        more.Append("update complete. error file:").Append(m_nErrorFiles);
        WriteUpdateLog(kModule, "CFileSink::OnDownloadComplete", more.Text());
        m_pOwner->OnUpdateStatus(m_nErrorFiles == 0 ? kUpdateStatusFinishedSuccess : kUpdateStatusFinishedFailure, 100,
                                 aResult);
    } else {
        // More results than queued files: the count is below zero, so this is logged and the owner
        // hears nothing.
        more.Append("no expect error. m_nComponentAvailableSize=").Append(m_nComponentAvailableSize);
        WriteUpdateLog(kModule, "CFileSink::OnDownloadComplete", more.Text());
    }
}
