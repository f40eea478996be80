#include "DownloadClientImp.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "HttpClient.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "UpdateLog.h"
#include "UpdatePaths.h"

namespace {

constexpr char kModule[] = "DownloadClient";
constexpr DWORD kIdlePollMs = 300;
constexpr DWORD kStartDelayMs = 10;
constexpr unsigned kTakeOverDelayMs = 5000;
constexpr unsigned kLongDelayMs = 10000;
constexpr int kMaxTries = 2;

void Log(const char* aMethod, const char* aText, const char* aMore = nullptr)
{
    char buffer[1024];
    CUpdateLogText text(buffer, sizeof(buffer));
    text.Append(aText).Append(aMore);
    WriteUpdateLog(kModule, aMethod, text.Text());
}

void CopyText(char* aOut, size_t aSize, const char* aIn)
{
    snprintf(aOut, aSize, "%.*s", static_cast<int>(aSize - 2), aIn != nullptr ? aIn : "");
}

} // namespace

void MakeDownloadResult(DownloadResult* aOut, const char* aFileName, const char* aFilePath, int aSize,
                        const char* aDescription)
{
    memset(aOut, 0, sizeof(*aOut));
    CopyText(aOut->fileName, sizeof(aOut->fileName), aFileName);
    CopyText(aOut->filePath, sizeof(aOut->filePath), aFilePath);
    aOut->size = aSize;
    CopyText(aOut->description, sizeof(aOut->description), aDescription);
}

CDownloadClientImp::CDownloadClientImp()
{
    memset(&testFile, 0, sizeof(testFile));
    m_hWake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Log("CDownloadClientImp", "create");
}

CDownloadClientImp::~CDownloadClientImp()
{
    Log("CDownloadClientImp", "destroy Enter");
    StopAll();
    CloseHandle(m_hWake);
    Log("CDownloadClientImp", "destroy End");
}

std::string CDownloadClientImp::LatchKey(const UpdateFileRecord& aFile)
{
    return std::string(aFile.subPath) + aFile.fileName;
}

int CDownloadClientImp::AddSource(const char* aRootUrl, int aCheckDuplicate)
{
    if (aRootUrl == nullptr) {
        Log("AddSource", "in url is null");
        return -1;
    }
    std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
    if (aCheckDuplicate != 0) {
        for (DownloadSource* source : sources) {
            if (strcasecmp(source->rootUrl.c_str(), aRootUrl) == 0) {
                Log("AddSource", "the same url");
                return 0;
            }
        }
    }
    auto* source = new (std::nothrow) DownloadSource;
    if (source == nullptr) {
        Log("AddSource", "memory out");
        return -1;
    }
    source->rootUrl = aRootUrl;
    source->ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    sources.push_back(source);
    stopping = false;
    running = true;
    source->thread = std::thread([this, source] {
        WorkerThread(source);
        SetEvent(source->ended);
    });
    return 0;
}

bool CDownloadClientImp::WaitForWorker(HANDLE aEnded)
{
    return KwPlatformWaitServingSends(aEnded, kStopWaitMs) == WAIT_OBJECT_0;
}

void CDownloadClientImp::StopAll()
{
    {
        std::lock_guard<std::mutex> hold(m_QueueLock);
        for (DownloadTask* task : queue) {
            delete task;
        }
        queue.clear();
    }
    {
        std::lock_guard<std::mutex> hold(m_LatchLock);
        callbacks.clear();
    }
    stopping = true;
    running = false;
    SetEvent(m_hWake);
    // The workers are taken out under the lock and waited for without it: a worker may need it to finish.
    std::vector<DownloadSource*> stopping;
    {
        std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
        stopping.swap(sources);
        stopping.insert(stopping.end(), retired.begin(), retired.end());
        retired.clear();
    }
    for (DownloadSource* source : stopping) {
        if (WaitForWorker(source->ended)) {
            source->thread.join();
            CloseHandle(source->ended);
            delete source;
        } else {
            // Never killed: it ends at its next check of the flag, and keeps its source until then.
            char buffer[1024];
            CUpdateLogText text(buffer, sizeof(buffer));
            text.Append("worker did not stop, left behind: id=").Append(source->threadId);
            WriteUpdateLog(kModule, "StopAll", text.Text());
            source->thread.detach();
        }
    }
    ResetEvent(m_hWake);
}

void CDownloadClientImp::SetUrlTestFile(const UpdateFileRecord* aFile)
{
    if (aFile == nullptr) {
        return;
    }
    Log("SetUrlTestFile", "url test file: ", aFile->url);
    std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
    testFile = *aFile;
    testFileSet = 1;
}

int CDownloadClientImp::AddDLItem(IDownloadSink* aSink, const UpdateFileRecord* aFile, const char* aWorkFolder,
                                  const char* aTempFolder)
{
    if (aFile == nullptr) {
        return -1;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
        if (workFolder.empty() && aWorkFolder != nullptr) {
            workFolder = aWorkFolder;
        }
        tempFolder = aTempFolder != nullptr ? aTempFolder : "";
    }
    std::string path = GetTempFilePath(aFile, 0);
    auto* task = new (std::nothrow) DownloadTask;
    if (task == nullptr) {
        Log("AddDLItem", "memory out");
        return -1;
    }
    memset(task, 0, sizeof(*task));
    CopyText(task->url, sizeof(task->url), aFile->url);
    CopyText(task->tempPath, sizeof(task->tempPath), path.c_str());
    task->file = *aFile;
    task->sink = aSink;
    task->size = aFile->downloadSize;
    {
        std::lock_guard<std::mutex> hold(m_QueueLock);
        auto at = queue.begin();
        while (at != queue.end() && (*at)->size <= task->size) {
            ++at;
        }
        queue.insert(at, task);
    }
    {
        std::lock_guard<std::mutex> hold(m_LatchLock);
        callbacks.emplace(LatchKey(*aFile), 0);
    }
    SetEvent(m_hWake);
    return 0;
}

int CDownloadClientImp::AddDLItem(DownloadTask* aTask)
{
    if (aTask == nullptr) {
        Log("AddDLItem", "item is null");
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(m_QueueLock);
        queue.push_back(aTask);
        std::lock_guard<std::mutex> latch(m_LatchLock);
        callbacks.emplace(LatchKey(aTask->file), 0);
    }
    SetEvent(m_hWake);
    return 0;
}

bool CDownloadClientImp::PopDLItem(DownloadTask** aOut)
{
    std::lock_guard<std::mutex> hold(m_QueueLock);
    if (queue.empty()) {
        *aOut = nullptr;
        return false;
    }
    *aOut = queue.front();
    queue.pop_front();
    return true;
}

bool CDownloadClientImp::CallBackDLItem(DownloadTask* aTask, int aSet, int aValue)
{
    if (aTask == nullptr) {
        return false;
    }
    std::string key = LatchKey(aTask->file);
    std::lock_guard<std::mutex> hold(m_LatchLock);
    auto entry = callbacks.find(key);
    if (entry == callbacks.end()) {
        Log("CallBackDLItem", "cann't find task: ", key.c_str());
        return false;
    }
    if (entry->second != 0) {
        return false;
    }
    if (aSet != 0) {
        char buffer[1024];
        CUpdateLogText text(buffer, sizeof(buffer));
        text.Append("call back task: ").Append(key.c_str()).Append(", setCB=").Append(aValue);
        WriteUpdateLog(kModule, "CallBackDLItem", text.Text());
        entry->second = aValue;
    }
    return true;
}

std::string CDownloadClientImp::TempFolder()
{
    std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
    return tempFolder;
}

std::string CDownloadClientImp::WorkFolder()
{
    std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
    return workFolder;
}

std::string CDownloadClientImp::GetTempFilePath(const UpdateFileRecord* aFile, unsigned aThreadId)
{
    std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
    std::string folder = GetTempFolder(aFile, tempFolder.c_str());
    if (aThreadId != 0) {
        folder += std::to_string(aThreadId);
        NormalizePath(folder.c_str(), 1, &folder, 0);
    }
    if (!folder.empty() && folder != lastFolderMade) {
        lastFolderMade = folder;
        CPath::MakePath(folder.c_str());
    }
    return folder + (aFile->zipped == 1 ? aFile->archiveName : aFile->fileName);
}

void CDownloadClientImp::WeekupSource()
{
    std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
    if (sleepingCount >= static_cast<int>(sources.size())) {
        Log("WeekupSource", "weekup source!");
        for (DownloadSource* source : sources) {
            source->awake = 1;
        }
        sleepingCount = 0;
    }
}

unsigned CDownloadClientImp::ElapsedOf(unsigned aStart, unsigned aNow)
{
    long long elapsed = static_cast<long long>(aNow - aStart) - 30;
    return elapsed <= 0 ? 37u : static_cast<unsigned>(elapsed);
}

unsigned CDownloadClientImp::SpeedOf(int aSize, unsigned aElapsed)
{
    if (aElapsed == 0 || aSize <= 0) {
        return 0;
    }
    unsigned long long bps = static_cast<unsigned long long>(aSize) * 1000ull / aElapsed;
    return bps > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(bps);
}

bool CDownloadClientImp::IsTooSlow(unsigned aBps, int aSize)
{
    return aBps < 1024 && aSize > 10240;
}

bool CDownloadClientImp::TakesOver(unsigned aDelay, unsigned aBestDelay, unsigned aMyBps, unsigned aCheckBps,
                                   unsigned aAverageBps, unsigned aGuessTotal)
{
    if (aDelay <= kTakeOverDelayMs || aDelay <= aBestDelay) {
        return false;
    }
    if (aMyBps != 0 && aCheckBps != 0 && static_cast<unsigned long long>(aMyBps) > 3ull * aCheckBps) {
        return true;
    }
    return aMyBps > aAverageBps && (aDelay > kLongDelayMs || aDelay > aGuessTotal);
}

void CDownloadClientImp::GetDLingItem(DownloadTask** aOut, DownloadSource* aSelf)
{
    *aOut = nullptr;
    std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
    if (sources.size() <= 1) {
        return;
    }
    unsigned long long sum = 1024;
    unsigned long long count = 1;
    for (DownloadSource* source : sources) {
        if (source->awake != 0 && source->bps != 0) {
            sum += source->bps;
            ++count;
        }
    }
    unsigned average = static_cast<unsigned>(sum / count);
    unsigned now = GetTickCount();
    DownloadSource* best = nullptr;
    unsigned bestDelay = 0;
    for (DownloadSource* source : sources) {
        if (source == aSelf || source->rootUrl == aSelf->rootUrl || source->awake == 0) {
            continue;
        }
        std::lock_guard<std::mutex> own(source->lock);
        DownloadTask* task = source->current;
        if (task == nullptr || task->tries > kMaxTries || !CallBackDLItem(task, 0, 1)) {
            continue;
        }
        unsigned delay = now - task->startTick;
        unsigned guess = source->bps != 0 ? SpeedOf(task->size, source->bps) : delay - 1;
        if (TakesOver(delay, bestDelay, aSelf->bps, source->bps, average, guess)) {
            best = source;
            bestDelay = delay;
            char buffer[1024];
            CUpdateLogText text(buffer, sizeof(buffer));
            text.Append("source: thread=").Append(source->threadId).Append(", dwDelay=").Append(delay);
            text.Append(", dwGusTotal=").Append(guess).Append(", myBps=").Append(aSelf->bps);
            text.Append(", checkBps=").Append(source->bps).Append(", dwAvageBps=").Append(average);
            WriteUpdateLog(kModule, "GetDLingItem", text.Text());
        }
    }
    if (best == nullptr || bestDelay <= kTakeOverDelayMs) {
        return;
    }
    std::lock_guard<std::mutex> own(best->lock);
    DownloadTask* slow = best->current;
    if (slow == nullptr) {
        return;
    }
    if (!CallBackDLItem(slow, 0, 1)) {
        Log("GetDLingItem", "file has call back: ", slow->tempPath);
        return;
    }
    best->awake = 0;
    auto* task = new (std::nothrow) DownloadTask;
    if (task == nullptr) {
        return;
    }
    memset(task, 0, sizeof(*task));
    CopyText(task->url, sizeof(task->url), slow->url);
    std::string path = GetTempFilePath(&slow->file, aSelf->threadId);
    CopyText(task->tempPath, sizeof(task->tempPath), path.c_str());
    task->file = slow->file;
    task->sink = slow->sink;
    task->size = slow->size;
    task->duplicate = 1;
    *aOut = task;
    char buffer[1024];
    CUpdateLogText text(buffer, sizeof(buffer));
    text.Append("download block, task=").Append(task->file.fileName).Append(",dwDelay=").Append(bestDelay);
    text.Append(",fileSize=").Append(task->size).Append(" from thread [id=").Append(best->threadId);
    text.Append(",bps=").Append(best->bps).Append(", sleep] to me, MyBps=").Append(aSelf->bps);
    WriteUpdateLog(kModule, "GetDLingItem", text.Text());
}

int CDownloadClientImp::WorkerThread(DownloadSource* aSource)
{
    const char* method = "WorkerThread";
    if (aSource == nullptr) {
        Log(method, "source is null, thread cann't start");
        return 2;
    }
    aSource->threadId = GetCurrentThreadId();
    {
        char buffer[1024];
        CUpdateLogText text(buffer, sizeof(buffer));
        text.Append("thread start: id=")
            .Append(aSource->threadId)
            .Append(", rootUrl=")
            .Append(aSource->rootUrl.c_str());
        WriteUpdateLog(kModule, method, text.Text());
    }
    WaitForSingleObject(m_hWake, kStartDelayMs);
    CHttpClient http(this);

    UpdateFileRecord test;
    int hasTest = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
        test = testFile;
        hasTest = testFileSet;
    }
    if (hasTest != 0) {
        DownloadTask task;
        memset(&task, 0, sizeof(task));
        task.file = test;
        std::string url = test.url;
        if (test.urlAsIs == 0) {
            JoinUrl(aSource->rootUrl.c_str(), test.url, &url);
        }
        CopyText(task.url, sizeof(task.url), url.c_str());
        CopyText(task.tempPath, sizeof(task.tempPath), GetTempFilePath(&test, aSource->threadId).c_str());
        if (http.FetchTask(&task) != 0) {
            std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
            aSource->awake = 0;
            for (auto at = sources.begin(); at != sources.end(); ++at) {
                if (*at == aSource) {
                    sources.erase(at);
                    retired.push_back(aSource);
                    break;
                }
            }
            char buffer[1024];
            CUpdateLogText text(buffer, sizeof(buffer));
            text.Append("cann't download test file. thread exist: ").Append(aSource->threadId);
            WriteUpdateLog(kModule, method, text.Text());
            return 3;
        }
        Log(method, "thread download test file success.");
    }

    while (running) {
        DownloadTask* task = nullptr;
        bool awake;
        {
            std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
            awake = aSource->awake != 0;
        }
        if (awake) {
            if (!PopDLItem(&task)) {
                GetDLingItem(&task, aSource);
            }
        } else {
            WeekupSource();
        }
        if (task == nullptr) {
            WaitForSingleObject(m_hWake, kIdlePollMs);
            continue;
        }
        std::string url = task->file.url;
        if (task->file.urlAsIs == 0) {
            JoinUrl(aSource->rootUrl.c_str(), task->file.url, &url);
        }
        CopyText(task->url, sizeof(task->url), url.c_str());
        task->threadId = aSource->threadId;
        Log(method, "DownLoadComponent begin, file=", task->file.fileName);
        unsigned start = GetTickCount();
        {
            std::lock_guard<std::mutex> own(aSource->lock);
            aSource->current = task;
            task->startTick = start;
        }
        int failed = http.FetchTask(task);
        {
            std::lock_guard<std::mutex> own(aSource->lock);
            aSource->current = nullptr;
        }
        bool sleep = false;
        if (failed != 0) {
            Log(method, "DownLoadComponent end-failed, thread sleep!");
            if (task->tries <= kMaxTries && running) {
                AddDLItem(task);
            } else {
                Log(method, "item error more than 3, give up task!");
                delete task;
            }
            sleep = true;
        } else {
            unsigned elapsed = ElapsedOf(start, GetTickCount());
            unsigned bps = SpeedOf(task->size, elapsed);
            int size = task->size;
            {
                std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
                aSource->bps = bps;
            }
            char buffer[1024];
            CUpdateLogText text(buffer, sizeof(buffer));
            text.Append("DownLoadComponent end-success, file=").Append(task->file.fileName);
            text.Append(",\t\tsize=").Append(size).Append(",\tbps=").Append(bps).Append(",\tnTime=").Append(elapsed);
            WriteUpdateLog(kModule, method, text.Text());
            delete task;
            if (IsTooSlow(bps, size)) {
                char slow[1024];
                CUpdateLogText line(slow, sizeof(slow));
                line.Append("download too slow, thread sleep! cur=").Append(bps);
                WriteUpdateLog(kModule, method, line.Text());
                sleep = true;
            }
        }
        if (sleep) {
            std::lock_guard<std::recursive_mutex> hold(m_SourcesLock);
            aSource->awake = 0;
            ++sleepingCount;
        }
    }
    char buffer[1024];
    CUpdateLogText text(buffer, sizeof(buffer));
    text.Append("thread exist: ").Append(aSource->threadId);
    WriteUpdateLog(kModule, method, text.Text());
    return 0;
}
