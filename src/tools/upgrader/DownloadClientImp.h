#pragma once
// The download client: one worker per mirror, a queue ordered by size with the test file first, a once-only report
// latch per file, and the take-over of downloads a slower mirror is doing.
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IDownloadClient.h"
#include "KwPlatformThreads.h"

struct DownloadSource
{
    std::string rootUrl;
    std::thread thread;
    HANDLE ended = nullptr; // set when the worker has returned
    unsigned threadId = 0;
    int awake = 1;
    DownloadTask* current = nullptr;
    unsigned bps = 0;
    std::mutex lock;
};

class CDownloadClientImp : public IDownloadClient
{
public:
    CDownloadClientImp();
    ~CDownloadClientImp() override;

    int AddSource(const char* aRootUrl, int aCheckDuplicate) override;
    void StopAll() override;
    void SetUrlTestFile(const UpdateFileRecord* aFile) override;
    int AddDLItem(IDownloadSink* aSink, const UpdateFileRecord* aFile, const char* aWorkFolder,
                  const char* aTempFolder) override;
    int AddDLItem(DownloadTask* aTask) override;
    bool CallBackDLItem(DownloadTask* aTask, int aSet, int aValue) override;
    std::string TempFolder() override;
    std::string WorkFolder() override;
    bool IsStopping() const override { return stopping.load(); }
    bool IsRunning() const { return running.load(); }

    bool PopDLItem(DownloadTask** aOut);
    std::string GetTempFilePath(const UpdateFileRecord* aFile, unsigned aThreadId);
    void WeekupSource();
    void GetDLingItem(DownloadTask** aOut, DownloadSource* aSelf);
    int WorkerThread(DownloadSource* aSource);

    // The rules, apart so that their edges can be checked.
    // A download's time: the ticks less 30 ms, and 37 ms when that leaves nothing.
    static unsigned ElapsedOf(unsigned aStart, unsigned aNow);
    static unsigned SpeedOf(int aSize, unsigned aElapsed);
    static bool IsTooSlow(unsigned aBps, int aSize);
    // Whether a source doing a download for aDelay ms, expected to need aGuessTotal ms in all, is taken over by a
    // caller at aMyBps (aBestDelay: the longest delay of the candidates so far).
    static bool TakesOver(unsigned aDelay, unsigned aBestDelay, unsigned aMyBps, unsigned aCheckBps,
                          unsigned aAverageBps, unsigned aGuessTotal);
    // The latch's key: files of one name in different folders are told apart.
    static std::string LatchKey(const UpdateFileRecord& aFile);

    // Waits up to kStopWaitMs for a worker to end, serving what it sends to this thread meanwhile (its report
    // may be waiting on the progress window of this thread). False on the time-out.
    static bool WaitForWorker(HANDLE aEnded);
    // How long StopAll waits for each worker before it leaves it behind.
    static constexpr DWORD kStopWaitMs = 10000;

private:
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::recursive_mutex m_SourcesLock;
    std::vector<DownloadSource*> sources;
    std::vector<DownloadSource*> retired; // out of work for good, joined by StopAll
    int sleepingCount = 0;
    UpdateFileRecord testFile;
    int testFileSet = 0;
    std::mutex m_QueueLock;
    std::list<DownloadTask*> queue;
    std::mutex m_LatchLock;
    std::map<std::string, int> callbacks;
    std::string tempFolder;
    std::string workFolder;
    std::string lastFolderMade;
    HANDLE m_hWake = nullptr; // new work or a stop: idle workers look again at once
};
