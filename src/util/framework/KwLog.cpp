#include "KwLog.h"
#include "KwLogForTesting.h"

#include <sys/file.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include "KwConfigInitFile.h"
#include "KwPlatformCrash.h"
#include "internal/KwLogText.h"
#include "KwClockProof.h"
#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "KwUtilClasses.h"

// File format notes. Files are written with explicit CR LF line ends, so the bytes on disk are the same whatever
// the platform's text mode does; the trailer ">>>>> End of Log <<<<<" + CR LF (24 bytes) always ends the file and
// every flush writes over it.

namespace {

const char kSection[] = "LOG";
const char kTrailer[] = ">>>>> End of Log <<<<<\r\n";
const long kTrailerSize = sizeof(kTrailer) - 1; // 24
const char kEndOfFile[] = "-----------------------------  END OF FILE  -----------------------------\r\n";
const int kEndOfFileSize = (int)sizeof(kEndOfFile) - 1;
const int kLineMax = 2048;
const int kNameSize = 64;
const long long kDefaultFileSize = 52428800;
// Bounds on settings read from the file: every level and module costs a file scan at start and 64 bytes.
const unsigned kLevelMaxLimit = 64;
const unsigned kModuleMaxLimit = 256;
const char* const kDefaultLevelNames[5] = {"ERROR", "WARN", "info", "stat", "func"};

CKwLog::LocalTimeFn g_pLocalTimeFn = NULL;
std::atomic<KwLogLineSinkFn> g_pLineSink{NULL};

void KwLogLocalTime(CKwLog::CKwLogTime& aNow)
{
    if (g_pLocalTimeFn) {
        g_pLocalTimeFn(aNow);
        return;
    }
    // A thread's lines within one millisecond share their stamp: it is read again only when the clock may have
    // left that millisecond (KwClockProof.h).
    struct CKwStampClock
    {
        CKwClockProof m_Proof;
        CKwLog::CKwLogTime m_Time;
    };
    thread_local CKwStampClock t_clock __attribute__((tls_model("initial-exec")));
    if (KwClockProofHolds(t_clock.m_Proof)) {
        aNow = t_clock.m_Time;
        return;
    }
    const uint64_t generation = KwClockProofStart();
    const uint64_t before = KwClockCount();
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    const uint64_t after = KwClockCount();
    aNow.nYear = st.wYear;
    aNow.nMonth = st.wMonth;
    aNow.nDay = st.wDay;
    aNow.nHour = st.wHour;
    aNow.nMinute = st.wMinute;
    aNow.nSecond = st.wSecond;
    aNow.nMillisecond = st.wMilliseconds;
    // The wall clock's position in its millisecond tells how long the stamp holds, when both reads name one
    // millisecond (local time differs from it by whole minutes).
    const LONGLONG ticks = (LONGLONG)(((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
    t_clock.m_Proof.m_generation = 0;
    if ((ticks / 10000) % 1000 == st.wMilliseconds) {
        KwClockProofFinish(t_clock.m_Proof, generation, before, after, ticks, false);
        t_clock.m_Time = aNow;
    }
}

// Per-user: below the application-data folder, made (mode 0700) when a fresh home lacks it. When even that
// cannot be had, a folder named after the user in the temporary folder, never one shared by every user: that name
// is taken only as this user's own folder of mode 0700, since anyone may have made it first (or left a link there);
// otherwise a fresh folder of a unique name, and aNote gets the line that says so. False (aDir empty) when no
// folder could be had at all.
bool KwDefaultLogDir(char* aDir, size_t aSize, std::string& aNote)
{
    char szAppData[MAX_PATH];
    if (::SHGetSpecialFolderPathA(NULL, szAppData, CSIDL_APPDATA, TRUE)) {
        size_t nLen = ::strlen(szAppData);
        while (nLen > 0 && szAppData[nLen - 1] == '\\')
            szAppData[--nLen] = '\0';
        ::snprintf(aDir, aSize, "%s\\XW\\logs", szAppData);
        return true;
    }
    char szTemp[MAX_PATH];
    DWORD dwTemp = ::GetTempPathA(sizeof(szTemp), szTemp);
    if (dwTemp == 0 || dwTemp >= sizeof(szTemp))
        ::snprintf(szTemp, sizeof(szTemp), "\\tmp\\");
    char szUser[128];
    DWORD dwUser = sizeof(szUser);
    if (!::GetUserNameA(szUser, &dwUser) || szUser[0] == '\0')
        ::snprintf(szUser, sizeof(szUser), "user");
    // The name comes from the environment: it may not make the path climb or branch.
    for (char* p = szUser; *p; ++p) {
        char c = *p;
        bool bPlain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!bPlain)
            *p = '_';
    }
    char szFolder[MAX_PATH + 160];
    ::snprintf(szFolder, sizeof(szFolder), "%sXW-%s", szTemp, szUser);
    if (!::KwPlatformTakePrivateFolder(szFolder)) {
        DWORD dwError = ::GetLastError();
        // A log made again later in the process (after Destroy) keeps the fresh folder of the first.
        static std::mutex s_Mutex;
        static char s_szFresh[sizeof(szFolder) + 8] = "";
        std::lock_guard<std::mutex> theGuard(s_Mutex);
        char szPrefix[sizeof(szFolder) + 1];
        ::snprintf(szPrefix, sizeof(szPrefix), "%s-", szFolder);
        char szFresh[sizeof(s_szFresh)];
        BOOL bFresh = s_szFresh[0] != '\0' && ::KwPlatformTakePrivateFolder(s_szFresh);
        if (bFresh)
            ::snprintf(szFresh, sizeof(szFresh), "%s", s_szFresh);
        else if ((bFresh = ::KwPlatformMakeUniqueFolder(szPrefix, szFresh, sizeof(szFresh))))
            ::snprintf(s_szFresh, sizeof(s_szFresh), "%s", szFresh);
        aNote = std::string(
                    "CKwLog::ReadLogConfig, temporary log folder refused (not this user's own of mode 0700), path=") +
                szFolder + " err=" + std::to_string(dwError) +
                (bFresh ? std::string(" using=") + szFresh : " no folder");
        if (!bFresh) {
            aDir[0] = '\0';
            return false;
        }
        ::snprintf(szFolder, sizeof(szFolder), "%s", szFresh);
    }
    ::snprintf(aDir, aSize, "%s\\logs", szFolder);
    return true;
}

} // namespace

// ---- One open log file. Its lines are formatted into the batch buffer under the log's mutex. A complete batch
// (LOG_BUFFER_LINE lines) is copied to the hand-over buffer of the writer thread, which writes what has gathered
// there in one positioned write, with the trailer behind it, at the offset where the trailer lies; so a line
// costs its formatting and a copy, and batches that come while a write is under way go out together. A batch
// that reaches the size limit, and any batch while the hand-over buffer is full, is written by the caller at
// once, behind what was handed over. Either way the file ends with exactly one trailer after every write.
//
// Locks: the log's mutex for the batch buffer, the byte count and the full flag; the file's own mutex for the
// stream and the write position (the writer thread takes it for each write, a caller's own write waits on it);
// the writer thread's mutex for the hand-over buffer. Order: log, file, writer thread.
class CKwLogFile
{
public:
    explicit CKwLogFile(const char* aPath)
        : m_pNext(NULL), m_pNextQueued(NULL), m_bQueued(FALSE), m_pFile(NULL), m_nFd(-1), m_llWritePos(0), m_llBytes(0),
          m_llSizeLimit(kDefaultFileSize), m_nLinesPerWrite(1), m_pBuffer(NULL), m_nBufferSize(0), m_nBufferBytes(0),
          m_nBufferLines(0), m_pReady(NULL), m_pWriting(NULL), m_nReady(0), m_nReadyRoom(0), m_bFull(FALSE),
          m_bInited(FALSE), m_dwProcessId(0)
    {
        ::snprintf(m_szPath, sizeof(m_szPath), "%s", aPath);
        m_pFile = ::KwPlatformFopenPrivate(m_szPath);
        if (m_pFile) {
            m_nFd = ::fileno(m_pFile);
            // Held while the file is written: the log keeper leaves a held file alone.
            ::flock(m_nFd, LOCK_SH | LOCK_NB);
        }
    }

    ~CKwLogFile()
    {
        Close();
        delete[] m_pBuffer;
        delete[] m_pReady;
        delete[] m_pWriting;
    }

    // Writes what is buffered and closes the stream; later lines are dropped.
    void Close();

    void Init(long long aSizeLimit, int aLinesPerWrite, DWORD aProcessId)
    {
        m_llSizeLimit = aSizeLimit;
        m_nLinesPerWrite = aLinesPerWrite;
        m_dwProcessId = aProcessId;
        // Each line takes at most kLineMax bytes plus its CR; the trailer is appended at the flush. The
        // end-of-file line, longer than the trailer, has its own room behind the buffer's.
        m_nBufferSize = aLinesPerWrite * (kLineMax + 1) + kLineMax + kTrailerSize + 1;
        m_pBuffer = new (std::nothrow) char[m_nBufferSize + kEndOfFileSize];
        // The hand-over buffer holds several batches; a caller's own write puts its batch and the tail behind them.
        const int nRoom = m_nBufferSize * 4 > kReadyMin ? m_nBufferSize * 4 : kReadyMin;
        m_pReady = new (std::nothrow) char[nRoom + m_nBufferSize + kEndOfFileSize];
        m_pWriting = new (std::nothrow) char[nRoom + m_nBufferSize + kEndOfFileSize];
        if (!m_pReady || !m_pWriting) {
            // Without them every batch is written by its caller.
            delete[] m_pReady;
            delete[] m_pWriting;
            m_pReady = m_pWriting = NULL;
        }
        m_nReadyRoom = m_pReady ? nRoom : 0;
        m_bInited = TRUE;
        ResetBuffer();
    }

    void StartOver()
    {
        m_bFull = FALSE;
        m_llBytes = 0;
        ResetBuffer();
    }

    // Space left for one line's text (its CR LF and the trailer kept free).
    int SpaceForLine() const
    {
        if (!m_pBuffer)
            return 0;
        int n = m_nBufferSize - m_nBufferBytes - kTrailerSize - 2 - 1;
        return n > 0 ? n : 0;
    }
    char* LinePos() { return m_pBuffer + m_nBufferBytes; }

    // Counts a line of aLen characters formatted at LinePos() (without line end) and ends the batch when due.
    // A batch that an error line ends is written before the call returns: the line that tells why a process
    // ended must not wait in memory.
    void CommitLine(int aLen, bool aError)
    {
        m_pBuffer[m_nBufferBytes + aLen] = '\r';
        m_pBuffer[m_nBufferBytes + aLen + 1] = '\n';
        m_nBufferBytes += aLen + 2;
        ++m_nBufferLines;
        if (m_nBufferLines >= m_nLinesPerWrite)
            Flush(aError);
    }

    // Ends the batch: hands it to the writer thread, or writes it here (see the class comment); with aNow,
    // always here.
    void Flush(bool aNow = false);

    // The writer thread's part: writes what was handed over, with the trailer behind it.
    void WriteHandedOver();

    const char* GetPath() const { return m_szPath; }
    BOOL IsFull() const { return m_bFull; }
    BOOL IsInited() const { return m_bInited; }

    CKwLogFile* m_pNext;
    // The writer thread's queue of files with lines handed over; under its mutex.
    CKwLogFile* m_pNextQueued;
    BOOL m_bQueued;

private:
    friend class CKwLogWriterThread;

    // Under the file's mutex: the hand-over buffer's lines, then aCount bytes of aExtra, then the tail, in one
    // write at the trailer's place; nothing when there are no lines. Returns the bytes written and how many
    // lines' bytes were handed over.
    ssize_t WriteBehindHandedOver(const char* aExtra, int aCount, const char* aTail, int aTailSize, int& aHandedOver);
    // Under the file's mutex: the handed-over lines and the trailer.
    void WriteHandedOverLocked();

    ssize_t WriteAll(const char* aData, size_t aLen, long long aPos)
    {
        size_t nDone = 0;
        while (nDone < aLen) {
            ssize_t n = ::pwrite(m_nFd, aData + nDone, aLen - nDone, (off_t)(aPos + (long long)nDone));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            nDone += (size_t)n;
        }
        return (ssize_t)nDone;
    }

    void ResetBuffer()
    {
        m_nBufferBytes = 0;
        m_nBufferLines = 0;
        if (!m_pBuffer)
            return;
        ::memset(m_pBuffer, 0, (size_t)m_nBufferSize);
        int n = ::snprintf(m_pBuffer, (size_t)m_nBufferSize, "$PID: %d\r\n", (int)m_dwProcessId);
        if (n > 0) {
            m_nBufferBytes = n;
            m_nBufferLines = 1;
        }
    }

    // About a millisecond of lines at full speed.
    static const int kReadyMin = 1024 * 1024;

    char m_szPath[512];
    std::mutex m_FileMutex;
    FILE* m_pFile;
    int m_nFd;
    long long m_llWritePos; // where the next write goes: over the trailer when it is on disk
    long long m_llBytes; // the lines written or handed over, without the trailer
    long long m_llSizeLimit;
    int m_nLinesPerWrite;
    char* m_pBuffer;
    int m_nBufferSize;
    int m_nBufferBytes;
    int m_nBufferLines;
    char* m_pReady; // handed over, under the writer thread's mutex
    char* m_pWriting; // being written, under the file's mutex
    int m_nReady;
    int m_nReadyRoom;
    BOOL m_bFull;
    BOOL m_bInited;
    DWORD m_dwProcessId;
};

// ---- The writer thread of the log files. Made on first use and never freed: lines may come until the process
// ends, and the files it writes stay as long.
class CKwLogWriterThread
{
public:
    static CKwLogWriterThread& Instance()
    {
        static CKwLogWriterThread* s_pThread = new CKwLogWriterThread;
        return *s_pThread;
    }

    // Copies a complete batch behind the file's handed-over lines; false when there is no room (or no thread),
    // and the caller writes itself.
    bool HandOver(CKwLogFile& aFile, const char* aLines, int aCount)
    {
        std::lock_guard<std::mutex> theGuard(m_Mutex);
        if (aFile.m_nReady + aCount > aFile.m_nReadyRoom || !StartLocked())
            return false;
        ::memcpy(aFile.m_pReady + aFile.m_nReady, aLines, (size_t)aCount);
        aFile.m_nReady += aCount;
        if (!aFile.m_bQueued) {
            aFile.m_bQueued = TRUE;
            aFile.m_pNextQueued = NULL;
            *m_ppTail = &aFile;
            m_ppTail = &aFile.m_pNextQueued;
        }
        // Only a waiting thread needs the system call of a wake-up; a busy one looks at the queue when it is done.
        if (m_bWaiting)
            m_Wake.notify_one();
        return true;
    }

    // Takes the file's handed-over lines into its writing buffer; under the file's mutex.
    int TakeHandedOver(CKwLogFile& aFile)
    {
        std::lock_guard<std::mutex> theGuard(m_Mutex);
        std::swap(aFile.m_pReady, aFile.m_pWriting);
        const int n = aFile.m_nReady;
        aFile.m_nReady = 0;
        return n;
    }

    // Before a file goes: out of the queue, and not being written by the thread.
    void Forget(CKwLogFile& aFile)
    {
        std::unique_lock<std::mutex> theLock(m_Mutex);
        if (aFile.m_bQueued) {
            for (CKwLogFile** pp = &m_pHead; *pp; pp = &(*pp)->m_pNextQueued) {
                if (*pp == &aFile) {
                    *pp = aFile.m_pNextQueued;
                    if (m_ppTail == &aFile.m_pNextQueued)
                        m_ppTail = pp;
                    break;
                }
            }
            aFile.m_bQueued = FALSE;
        }
        m_Done.wait(theLock, [&] { return m_pBusy != &aFile; });
    }

    // Whether the writing thread has started (and not ended for a fork).
    bool Running()
    {
        std::lock_guard<std::mutex> theGuard(m_Mutex);
        return m_bRunning;
    }

    // Until everything handed over so far is on disk.
    void WaitWritten()
    {
        std::unique_lock<std::mutex> theLock(m_Mutex);
        m_Done.wait(theLock, [&] { return !m_pHead && !m_pBusy; });
    }

private:
    CKwLogWriterThread()
        : m_pHead(NULL), m_ppTail(&m_pHead), m_pBusy(NULL), m_bRunning(false), m_bWaiting(false), m_bStop(false)
    {
        ::pthread_atfork(&CKwLogWriterThread::BeforeFork, &CKwLogWriterThread::AfterForkParent,
                         &CKwLogWriterThread::AfterForkChild);
    }

    bool StartLocked()
    {
        if (m_bRunning)
            return true;
        try {
            m_Thread = std::thread(&CKwLogWriterThread::Run, this);
            m_bRunning = true;
        } catch (...) {
            return false;
        }
        return true;
    }

    void Run()
    {
        std::unique_lock<std::mutex> theLock(m_Mutex);
        for (;;) {
            // While lines keep coming the thread looks again after a short nap, unannounced, so that their writers
            // need no wake-up call; only when the nap found nothing does it wait to be woken.
            if (!m_pHead && !m_bStop)
                m_Wake.wait_for(theLock, std::chrono::microseconds(kNapMicroseconds),
                                [&] { return m_pHead != NULL || m_bStop; });
            if (!m_pHead && !m_bStop) {
                m_bWaiting = true;
                m_Wake.wait(theLock, [&] { return m_pHead != NULL || m_bStop; });
                m_bWaiting = false;
            }
            if (m_bStop)
                return;
            CKwLogFile* pFile = m_pHead;
            m_pHead = pFile->m_pNextQueued;
            if (!m_pHead)
                m_ppTail = &m_pHead;
            pFile->m_bQueued = FALSE;
            m_pBusy = pFile;
            theLock.unlock();
            pFile->WriteHandedOver();
            theLock.lock();
            m_pBusy = NULL;
            m_Done.notify_all();
        }
    }

    // The thread ends before a fork and starts again behind it when there are lines: the child gets no write
    // half done and no thread that does not run there, and a process that forks is single-threaded when it was
    // so apart from this thread. What the parent handed over stays the parent's to write.
    static void BeforeFork()
    {
        CKwLogWriterThread& self = Instance();
        std::unique_lock<std::mutex> theLock(self.m_Mutex);
        if (self.m_bRunning) {
            self.m_bStop = true;
            self.m_Wake.notify_one();
            theLock.unlock();
            self.m_Thread.join();
            theLock.lock();
            self.m_bRunning = false;
            self.m_bStop = false;
        }
        theLock.release();
    }
    static void AfterForkParent()
    {
        CKwLogWriterThread& self = Instance();
        if (self.m_pHead)
            self.StartLocked();
        self.m_Mutex.unlock();
    }
    static void AfterForkChild()
    {
        CKwLogWriterThread& self = Instance();
        // Threads of the parent may wait in them; the child's have no waiter.
        new (&self.m_Wake) std::condition_variable;
        new (&self.m_Done) std::condition_variable;
        for (CKwLogFile* p = self.m_pHead; p; p = p->m_pNextQueued) {
            p->m_bQueued = FALSE;
            p->m_nReady = 0;
        }
        self.m_pHead = NULL;
        self.m_ppTail = &self.m_pHead;
        self.m_bWaiting = false;
        self.m_Mutex.unlock();
    }

    // Each nap ends in a thread switch: at 200 µs they took a quarter of a meeting join's time on one core.
    static constexpr int kNapMicroseconds = 2000;

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    CKwLogFile* m_pHead;
    CKwLogFile** m_ppTail;
    CKwLogFile* m_pBusy;
    bool m_bRunning;
    bool m_bWaiting;
    bool m_bStop;
    std::thread m_Thread;
};

ssize_t CKwLogFile::WriteBehindHandedOver(const char* aExtra, int aCount, const char* aTail, int aTailSize,
                                          int& aHandedOver)
{
    // Taken even without a stream, so that the lines do not pile up.
    aHandedOver = m_pReady ? CKwLogWriterThread::Instance().TakeHandedOver(*this) : 0;
    if (m_nFd < 0 || aHandedOver + aCount == 0)
        return 0;
    char* pOut = m_pWriting ? m_pWriting : m_pBuffer;
    int n = aHandedOver;
    if (aCount > 0 && aExtra != pOut + n)
        ::memcpy(pOut + n, aExtra, (size_t)aCount);
    n += aCount;
    ::memcpy(pOut + n, aTail, (size_t)aTailSize);
    return WriteAll(pOut, (size_t)(n + aTailSize), m_llWritePos);
}

void CKwLogFile::WriteHandedOverLocked()
{
    int nHandedOver = 0;
    const ssize_t nWritten = WriteBehindHandedOver(NULL, 0, kTrailer, (int)kTrailerSize, nHandedOver);
    // Whatever reached the disk stays; the next write goes behind the lines (over the trailer).
    if (nHandedOver > 0 && nWritten > 0)
        m_llWritePos += nWritten >= nHandedOver ? nHandedOver : nWritten;
}

void CKwLogFile::WriteHandedOver()
{
    std::lock_guard<std::mutex> theGuard(m_FileMutex);
    WriteHandedOverLocked();
}

void CKwLogFile::Flush(bool aNow)
{
    if (!m_pBuffer)
        return;
    if (m_nFd >= 0) {
        const int nLines = m_nBufferBytes;
        // The end-of-file line takes the trailer's place when these lines reach the limit.
        const BOOL bEnds = !m_bFull && m_llBytes + nLines >= m_llSizeLimit;
        if (!aNow && !bEnds && m_nReadyRoom > 0 && CKwLogWriterThread::Instance().HandOver(*this, m_pBuffer, nLines)) {
            m_llBytes += nLines;
        } else {
            const char* pTail = bEnds ? kEndOfFile : kTrailer;
            const int nTail = bEnds ? kEndOfFileSize : (int)kTrailerSize;
            std::lock_guard<std::mutex> theGuard(m_FileMutex);
            int nHandedOver = 0;
            const ssize_t nWritten = WriteBehindHandedOver(m_pBuffer, nLines, pTail, nTail, nHandedOver);
            const int nWrite = nHandedOver + nLines + nTail;
            if (nWritten == nWrite) {
                m_llBytes += nLines;
                m_llWritePos += bEnds ? nWrite : nHandedOver + nLines;
                if (bEnds)
                    m_bFull = TRUE;
            } else if (nWritten > 0) {
                m_llWritePos += nWritten;
            }
        }
    }
    m_nBufferBytes = 0;
    m_nBufferLines = 0;
}

void CKwLogFile::Close()
{
    if (m_nBufferLines > 0) {
        Flush(true);
    } else {
        std::lock_guard<std::mutex> theGuard(m_FileMutex);
        WriteHandedOverLocked();
    }
    CKwLogWriterThread::Instance().Forget(*this);
    std::lock_guard<std::mutex> theGuard(m_FileMutex);
    if (m_pFile)
        ::fclose(m_pFile);
    m_pFile = NULL;
    // A late line must not reach the number once the system hands it to another file.
    m_nFd = -1;
}

// ---- The writers of the process, keyed by path. Made on first use and never freed, so a line written late
// in the exit sequence still finds it; at exit (after the log's Destroy) every writer is flushed and closed.
class CKwLogFileList
{
public:
    static CKwLogFileList& Instance()
    {
        static CKwLogFileList* s_pList = new CKwLogFileList;
        static CKwLogFileListCloser s_Closer;
        return *s_pList;
    }

    // An existing writer of that path (started over when asked and full), or a new one put at the front.
    CKwLogFile* GetLogFile(const char* aPath, BOOL aFreshStart)
    {
        CKwMutexGuard theGuard(m_Mutex);
        for (CKwLogFile* p = m_pHead; p; p = p->m_pNext) {
            if (::strcmp(p->GetPath(), aPath) == 0) {
                if (aFreshStart && p->IsFull())
                    p->StartOver();
                return p;
            }
        }
        if (m_bClosed)
            return NULL;
        CKwLogFile* pNew = new (std::nothrow) CKwLogFile(aPath);
        if (pNew) {
            pNew->m_pNext = m_pHead;
            m_pHead = pNew;
        }
        return pNew;
    }

    void RemoveLogFile(CKwLogFile* aFile)
    {
        CKwMutexGuard theGuard(m_Mutex);
        for (CKwLogFile** pp = &m_pHead; *pp; pp = &(*pp)->m_pNext) {
            if (*pp == aFile) {
                *pp = aFile->m_pNext;
                delete aFile;
                return;
            }
        }
    }

    void InitAll(long long aSizeLimit, int aLinesPerWrite, DWORD aProcessId)
    {
        CKwMutexGuard theGuard(m_Mutex);
        for (CKwLogFile* p = m_pHead; p; p = p->m_pNext) {
            if (!p->IsInited())
                p->Init(aSizeLimit, aLinesPerWrite, aProcessId);
        }
    }

    // At exit: every writer is flushed and its stream closed, but the writers stay (a thread still running may
    // hold one) and no file is opened again, so a late line is dropped instead of emptying a file of this run.
    void CloseAll()
    {
        CKwMutexGuard theGuard(m_Mutex);
        // Once only: the first close holds the log's lock that writers take; a second one would not.
        if (m_bClosed)
            return;
        m_bClosed = TRUE;
        for (CKwLogFile* p = m_pHead; p; p = p->m_pNext)
            p->Close();
    }

private:
    struct CKwLogFileListCloser
    {
        ~CKwLogFileListCloser() { Instance().CloseAll(); }
    };

    CKwLogFileList() : m_pHead(NULL), m_bClosed(FALSE) {}

    CKwMutexThreadRecursive m_Mutex;
    CKwLogFile* m_pHead;
    BOOL m_bClosed;
};

// ---- Private state of the log object that needs framework types.
class CKwLogImpl
{
public:
    // The exit's end: files flushed and closed, the object kept for threads still running; later lines are dropped.
    static void CloseAtExit();
    // The line itself (CKwLog::FormatLine), reached from TraceString by a direct call.
    static void FormatLine(CKwLog& aLog, CKwLogFile* aFile, const CKwLog::CKwLogTime& aNow, unsigned aLevel,
                           unsigned aModule, const char* aText);

    // Taken again by its owner when a line starts a new file. A bare mutex of the C++ library: the platform's
    // critical section also keeps its owner's thread number, which costs a line two more calls.
    std::recursive_mutex m_Mutex;
    // Under m_Mutex: lines are written before TraceStringAtOnce returns.
    bool m_bAtOnce = false;
    // Said once the first file is open: why the log is not in the folder it would normally use.
    std::string m_strFolderNote;
};

CKwLog* CKwLog::s_kwLog = NULL;

CKwLog* CKwLog::Instance()
{
    if (!s_kwLog) {
        // The writer list exists before Destroy is registered, so Destroy runs first at exit. Both go through
        // static destructors: a run time that keeps atexit handlers apart (the thread sanitizer's does) would
        // otherwise close the writers first.
        CKwLogFileList::Instance();
        static struct CKwLogDestroyer
        {
            ~CKwLogDestroyer() { CKwLogImpl::CloseAtExit(); }
        } s_Destroyer;
        s_kwLog = new CKwLog;
    }
    return s_kwLog;
}

void CKwLog::Destroy()
{
    if (!s_kwLog)
        return;
    KW_INFO_TRACE("CKwLog::Destroy s_kwLog=" << (const void*)s_kwLog);
    CKwLog* pLog = s_kwLog;
    s_kwLog = NULL;
    delete pLog;
}

namespace {

constexpr int kExitWaitMs = 200;
constexpr int kExitPollMs = 5;

// The threads of this process (the "num_threads" field of /proc/self/stat), or a large count when it cannot be
// read, so the exit waits its whole time.
long ProcessThreadCount()
{
    char szStat[1024];
    FILE* pFile = ::fopen("/proc/self/stat", "r");
    if (!pFile)
        return LONG_MAX;
    const size_t n = ::fread(szStat, 1, sizeof(szStat) - 1, pFile);
    ::fclose(pFile);
    szStat[n] = '\0';
    // The command name in parentheses may hold spaces and parentheses: the fields start after the last ')'.
    const char* p = ::strrchr(szStat, ')');
    if (!p)
        return LONG_MAX;
    // State, ppid, pgrp, session, tty_nr, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime, cutime,
    // cstime, priority, nice: 17 fields, then num_threads.
    for (int nField = 0; nField < 18 && p; ++nField)
        p = ::strchr(p + 1, ' ');
    return p ? ::strtol(p + 1, NULL, 10) : LONG_MAX;
}

} // namespace

void CKwLogImpl::CloseAtExit()
{
    CKwLog* pLog = CKwLog::s_kwLog;
    if (!pLog) {
        CKwLogFileList::Instance().CloseAll();
        return;
    }
    KW_INFO_TRACE("CKwLog::CloseAtExit s_kwLog=" << (const void*)pLog);
    // Give threads still logging a moment, but no longer than one is left that could: once this thread and the
    // log's own writer are all the process holds, no line can come. The object is not freed: a thread that
    // outlived the shutdown may still be writing through it.
    const long nOwn = CKwLogWriterThread::Instance().Running() ? 2 : 1;
    // Real time: a test's manual clock no longer moves once the process exits.
    for (int nWaited = 0; nWaited < kExitWaitMs && ProcessThreadCount() > nOwn; nWaited += kExitPollMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kExitPollMs));
    std::lock_guard<std::recursive_mutex> theGuard(pLog->m_pImpl->m_Mutex);
    CKwLogFileList::Instance().CloseAll();
}

void CKwLog::SetLocalTimeSourceForTest(LocalTimeFn aFn)
{
    g_pLocalTimeFn = aFn;
}

void KwLogSetLineSinkForTest(KwLogLineSinkFn aFn)
{
    g_pLineSink = aFn;
}

void KwLogWaitWrittenForTest()
{
    CKwLogWriterThread::Instance().WaitWritten();
}

CKwLog::CKwLog()
    : m_pImpl(new CKwLogImpl), m_bEnable(TRUE), m_bSingleFile(FALSE), m_llFileSize(kDefaultFileSize), m_nBufferLine(1),
      m_bModuleNameDisplay(TRUE), m_nLevelMax(8), m_nModuleMax(16), m_pLevelNames(NULL), m_pLevelOn(NULL),
      m_pModuleNames(NULL), m_pModuleOn(NULL), m_dwProcessId(::GetCurrentProcessId()), m_nDay(0), m_nMonth(0),
      m_nSequence(0), m_pCurrentFile(NULL)
{
    m_szLogDir[0] = '\0';
    m_szFileName[0] = '\0';
    ReadLogConfig();
    DeleteOutOfDateLogs();
    CKwLogTime now;
    KwLogLocalTime(now);
    m_nDay = now.nDay;
    m_nMonth = now.nMonth;
    CreateLogFile(TRUE, FALSE);
    if (!m_pImpl->m_strFolderNote.empty())
        TraceString(1, 0, m_pImpl->m_strFolderNote.c_str());
}

CKwLog::~CKwLog()
{
    delete[] m_pLevelNames;
    delete[] m_pLevelOn;
    delete[] m_pModuleNames;
    delete[] m_pModuleOn;
    delete m_pImpl;
}

const char* CKwLog::GetProcessName()
{
    static char s_szName[MAX_PATH + 2] = "";
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        char szPath[MAX_PATH + 1];
        DWORD dwLen = ::GetModuleFileNameA(NULL, szPath, sizeof(szPath));
        if (dwLen == 0 || dwLen >= sizeof(szPath)) {
            ::snprintf(s_szName, sizeof(s_szName), "kw_log");
            return;
        }
        const char* pName = ::strrchr(szPath, '\\');
        ::snprintf(s_szName, sizeof(s_szName), "%s", pName ? pName + 1 : szPath);
    });
    return s_szName;
}

void CKwLog::GetLogSetting(const char* aKey, unsigned aIndex, char* aName, BOOL& aOn)
{
    char szKey[64];
    ::snprintf(szKey, sizeof(szKey), "%s%u", aKey, aIndex);
    char szValue[kNameSize];
    get_string_param(kSection, szKey, szValue, sizeof(szValue));
    size_t nLen = ::strlen(szValue);
    aOn = TRUE;
    if (nLen < 4)
        return;
    const char* pTail = szValue + nLen - 4;
    bool bTrue = true;
    for (int i = 0; i < 4; ++i) {
        char c = pTail[i];
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        if (c != "TRUE"[i])
            bTrue = false;
    }
    if (!bTrue) {
        aOn = FALSE;
        return;
    }
    size_t nName = nLen >= 5 ? nLen - 5 : 0;
    ::memcpy(aName, szValue, nName);
    aName[nName] = '\0';
}

void CKwLog::ReadLogConfig()
{
    char szDir[512];
    if (get_string_param(kSection, "LOG_DIR", szDir, 511)) {
        ::snprintf(m_szLogDir, sizeof(m_szLogDir), "%s", szDir);
    } else {
        KwDefaultLogDir(m_szLogDir, sizeof(m_szLogDir), m_pImpl->m_strFolderNote);
    }
    for (char* p = m_szLogDir; *p; ++p) {
        if (*p == '/')
            *p = '\\';
    }

    // Without a folder nothing is written (a file name alone would land in the current folder or at the root).
    m_bEnable = get_bool_param(kSection, "LOG_ENABLE", 1) && m_szLogDir[0] != '\0';
    m_bSingleFile = get_bool_param(kSection, "LOG_SINGLE_FILE", 0);
    int nSize = get_int_param(kSection, "LOG_FILE_SIZE");
    m_llFileSize = nSize > 0 ? nSize : kDefaultFileSize;
    int nLines = get_int_param(kSection, "LOG_BUFFER_LINE");
    m_nBufferLine = (nLines >= 1 && nLines <= 100) ? nLines : 1;
    m_bModuleNameDisplay = get_bool_param(kSection, "LOG_MODULE_NAME_DISPLAY", 1);

    int nLevelMax = get_int_param(kSection, "LOG_LEVEL_MAX");
    if (nLevelMax == 0)
        nLevelMax = 8;
    if (nLevelMax < 4)
        nLevelMax = 4;
    m_nLevelMax = (unsigned)nLevelMax > kLevelMaxLimit ? kLevelMaxLimit : (unsigned)nLevelMax;

    int nModuleMax = get_int_param(kSection, "LOG_MODULE_MAX");
    if (nModuleMax <= 0)
        nModuleMax = 16;
    m_nModuleMax = (unsigned)nModuleMax > kModuleMaxLimit ? kModuleMaxLimit : (unsigned)nModuleMax;

    BOOL bLevelAll = get_bool_param(kSection, "LOG_LEVEL_ALL", 1);
    BOOL bModuleAll = get_bool_param(kSection, "LOG_MODULE_ALL", 1);

    m_pLevelNames = new char[m_nLevelMax + 1][kNameSize]();
    m_pLevelOn = new BOOL[m_nLevelMax + 1]();
    m_pModuleNames = new char[m_nModuleMax + 1][kNameSize]();
    m_pModuleOn = new BOOL[m_nModuleMax + 1]();

    for (unsigned i = 0; i <= m_nLevelMax; ++i) {
        GetLogSetting("LOG_LEVEL_", i, m_pLevelNames[i], m_pLevelOn[i]);
        if (bLevelAll)
            m_pLevelOn[i] = TRUE;
    }
    if (m_pLevelNames[0][0] == '\0') {
        for (unsigned i = 0; i < 5; ++i)
            ::snprintf(m_pLevelNames[i], kNameSize, "%s", kDefaultLevelNames[i]);
    }
    for (unsigned i = 0; i <= m_nModuleMax; ++i) {
        GetLogSetting("LOG_MODULE_", i, m_pModuleNames[i], m_pModuleOn[i]);
        if (bModuleAll)
            m_pModuleOn[i] = TRUE;
    }
}

int CKwLog::RegisterModule(unsigned aModule, const char* aName)
{
    if (aModule == 0 || aModule > m_nModuleMax)
        return KW_ERROR_INVALID_ARG;
    std::lock_guard<std::recursive_mutex> theGuard(m_pImpl->m_Mutex);
    ::snprintf(m_pModuleNames[aModule], kNameSize, "%s", aName ? aName : "");
    return KW_OK;
}

void CKwLog::TraceString(unsigned aLevel, unsigned aModule, const char* aText)
{
    if (aLevel > m_nLevelMax || aModule > m_nModuleMax)
        return;
    std::lock_guard<std::recursive_mutex> theGuard(m_pImpl->m_Mutex);
    if (!m_pCurrentFile || !m_bEnable)
        return;

    // One clock read serves the line's stamp and the day check.
    CKwLogTime now;
    KwLogLocalTime(now);
    if (m_pLevelOn[aLevel] && m_pModuleOn[aModule])
        CKwLogImpl::FormatLine(*this, m_pCurrentFile, now, aLevel, aModule, aText);

    if (now.nDay != m_nDay || now.nMonth != m_nMonth) {
        m_nDay = now.nDay;
        m_nMonth = now.nMonth;
        m_nSequence = 0;
        CreateLogFile(FALSE, FALSE);
    }
    if (m_pCurrentFile && m_pCurrentFile->IsFull())
        CreateLogFile(FALSE, TRUE);
}

BOOL CKwLog::TraceStringAtOnce(unsigned aLevel, unsigned aModule, const char* aText)
{
    if (aLevel > m_nLevelMax || aModule > m_nModuleMax)
        return FALSE;
    std::unique_lock<std::recursive_mutex> theGuard(m_pImpl->m_Mutex, std::try_to_lock);
    if (!theGuard.owns_lock() || !m_pCurrentFile || !m_bEnable)
        return FALSE;
    if (!m_pLevelOn[aLevel] || !m_pModuleOn[aModule])
        return TRUE;
    CKwLogTime now;
    KwLogLocalTime(now);
    m_pImpl->m_bAtOnce = true;
    CKwLogImpl::FormatLine(*this, m_pCurrentFile, now, aLevel, aModule, aText);
    m_pImpl->m_bAtOnce = false;
    return TRUE;
}

namespace {

// "%0<width>d" of a value (the sign counts in the width), written at aOut; returns the length.
int KwLogPutInt(char* aOut, long long aValue, int aWidth)
{
    char digits[24];
    int n = 0;
    unsigned long long v = aValue < 0 ? 0ULL - (unsigned long long)aValue : (unsigned long long)aValue;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    int len = 0;
    if (aValue < 0) {
        aOut[len++] = '-';
        --aWidth;
    }
    for (int i = n; i < aWidth; ++i)
        aOut[len++] = '0';
    while (n)
        aOut[len++] = digits[--n];
    return len;
}

// The two-digit fields of a stamp, the common case, without the general loop.
inline int KwLogPut2(char* aOut, int aValue)
{
    if (aValue < 0 || aValue > 99)
        return KwLogPutInt(aOut, aValue, 2);
    aOut[0] = (char)('0' + aValue / 10);
    aOut[1] = (char)('0' + aValue % 10);
    return 2;
}

} // namespace

// "$%04d%02d%02d %02d:%02d:%02d.%03d %lu %s: [%s] %s" (the module part only for a module other than 0 when
// module names are shown), formatted by hand: the line is the hot path of every library.
void CKwLog::FormatLine(CKwLogFile* aFile, const CKwLogTime& aNow, unsigned aLevel, unsigned aModule, const char* aText)
{
    CKwLogImpl::FormatLine(*this, aFile, aNow, aLevel, aModule, aText);
}

void CKwLogImpl::FormatLine(CKwLog& aLog, CKwLogFile* aFile, const CKwLog::CKwLogTime& aNow, unsigned aLevel,
                            unsigned aModule, const char* aText)
{
    int nSpace = aFile->SpaceForLine();
    if (nSpace <= 0)
        return;
    // The stamp up to the seconds and the thread's number change seldom between one thread's lines: each thread
    // keeps them formatted and writes only the milliseconds anew.
    struct CKwLogStampCache
    {
        CKwLog::CKwLogTime m_Time{-1, -1, -1, -1, -1, -1, -1};
        char m_szSeconds[32];
        int m_nSeconds = 0;
        char m_szThread[24];
        int m_nThread = 0;
        DWORD m_dwThread = 0;
    };
    thread_local CKwLogStampCache t_stamp __attribute__((tls_model("initial-exec")));
    if (aNow.nYear != t_stamp.m_Time.nYear || aNow.nMonth != t_stamp.m_Time.nMonth ||
        aNow.nDay != t_stamp.m_Time.nDay || aNow.nHour != t_stamp.m_Time.nHour ||
        aNow.nMinute != t_stamp.m_Time.nMinute || aNow.nSecond != t_stamp.m_Time.nSecond) {
        char* p = t_stamp.m_szSeconds;
        int n = 0;
        p[n++] = '$';
        n += KwLogPutInt(p + n, aNow.nYear, 4);
        n += KwLogPut2(p + n, aNow.nMonth);
        n += KwLogPut2(p + n, aNow.nDay);
        p[n++] = ' ';
        n += KwLogPut2(p + n, aNow.nHour);
        p[n++] = ':';
        n += KwLogPut2(p + n, aNow.nMinute);
        p[n++] = ':';
        n += KwLogPut2(p + n, aNow.nSecond);
        p[n++] = '.';
        t_stamp.m_nSeconds = n;
        t_stamp.m_Time = aNow;
    }
    // The record is the thread's own, so its number, once formatted, stays right.
    if (t_stamp.m_nThread == 0) {
        const DWORD dwThread = ::GetCurrentThreadId();
        t_stamp.m_nThread = KwLogPutInt(t_stamp.m_szThread, (long long)(unsigned long)dwThread, 1);
        t_stamp.m_szThread[t_stamp.m_nThread++] = ' ';
        t_stamp.m_dwThread = dwThread;
    }
    char szHead[160];
    int nHead = t_stamp.m_nSeconds;
    ::memcpy(szHead, t_stamp.m_szSeconds, (size_t)nHead);
    if (aNow.nMillisecond >= 0 && aNow.nMillisecond <= 999) {
        szHead[nHead++] = (char)('0' + aNow.nMillisecond / 100);
        szHead[nHead++] = (char)('0' + aNow.nMillisecond / 10 % 10);
        szHead[nHead++] = (char)('0' + aNow.nMillisecond % 10);
    } else {
        nHead += KwLogPutInt(szHead + nHead, aNow.nMillisecond, 3);
    }
    szHead[nHead++] = ' ';
    ::memcpy(szHead + nHead, t_stamp.m_szThread, (size_t)t_stamp.m_nThread);
    nHead += t_stamp.m_nThread;

    const char* pLevel = aLog.m_pLevelNames[aLevel];
    const size_t nLevel = ::strnlen(pLevel, kNameSize);
    const BOOL bModule = aModule != 0 && aLog.m_bModuleNameDisplay;
    const char* pModule = bModule ? aLog.m_pModuleNames[aModule] : "";
    const size_t nModule = bModule ? ::strnlen(pModule, kNameSize) : 0;
    const char* pText = aText ? aText : "";
    const size_t nPrefix = (size_t)nHead + nLevel + 2 + (bModule ? nModule + 3 : 0);

    // A line that does not fit is not counted.
    char* pPos = aFile->LinePos();
    if (nPrefix > (size_t)nSpace) {
        pPos[0] = '\0';
        return;
    }
    char* p = pPos;
    ::memcpy(p, szHead, (size_t)nHead);
    p += nHead;
    ::memcpy(p, pLevel, nLevel);
    p += nLevel;
    *p++ = ':';
    *p++ = ' ';
    if (bModule) {
        *p++ = '[';
        ::memcpy(p, pModule, nModule);
        p += nModule;
        *p++ = ']';
        *p++ = ' ';
    }
    const size_t nRoom = (size_t)nSpace - nPrefix;
    const size_t nText = KwCopyText(p, pText, nRoom);
    if (nText == nRoom && pText[nText] != '\0') {
        pPos[0] = '\0';
        return;
    }
    const size_t nLine = nPrefix + nText;
    const int n = (int)nLine;
    if (KwLogLineSinkFn pSink = g_pLineSink.load())
        pSink(pPos, n);
    // Inside a crash filter every line goes to the file at once: the process ends by ExitProcess, which waits
    // for no writer thread.
    aFile->CommitLine(n, aLevel == 0 || aLog.m_pImpl->m_bAtOnce || KwPlatformCrashInFilter());
}

void CKwLog::CreateLogFile(BOOL aFirst, BOOL aFreshStart)
{
    std::lock_guard<std::recursive_mutex> theGuard(m_pImpl->m_Mutex);
    if (!m_bEnable)
        return;
    if (aFirst && m_pCurrentFile)
        return;

    // Every folder of the path in turn, then the folder itself.
    char szFolder[512];
    ::snprintf(szFolder, sizeof(szFolder), "%s", m_szLogDir);
    size_t nLen = ::strlen(szFolder);
    for (size_t i = 1; i < nLen; ++i) {
        if (szFolder[i] != '\\' || szFolder[i - 1] == ':' || szFolder[i - 1] == '\\')
            continue;
        szFolder[i] = '\0';
        ::CreateDirectoryA(szFolder, NULL);
        szFolder[i] = '\\';
    }
    ::CreateDirectoryA(m_szLogDir, NULL);

    char szPath[1200];
    if (m_bSingleFile) {
        ::snprintf(szPath, sizeof(szPath), "%s\\%s.log", m_szLogDir, GetProcessName());
    } else {
        CKwLogTime now;
        KwLogLocalTime(now);
        ::snprintf(szPath, sizeof(szPath), "%s\\%s_info_%04d%02d%02d_%d.%d.log", m_szLogDir, GetProcessName(),
                   now.nYear, now.nMonth, now.nDay, (int)m_dwProcessId, m_nSequence);
        m_nSequence = (m_nSequence + 1) % 10;
    }
    // A path that does not fit the file-name buffer opens no file (lines are dropped).
    if (::strlen(szPath) >= sizeof(m_szFileName))
        szPath[0] = '\0';
    ::memcpy(m_szFileName, szPath, ::strlen(szPath) + 1);

    CKwLogFileList& theList = CKwLogFileList::Instance();
    if (!m_bSingleFile && m_pCurrentFile) {
        theList.RemoveLogFile(m_pCurrentFile);
        m_pCurrentFile = NULL;
    }
    if (szPath[0] != '\0')
        m_pCurrentFile = theList.GetLogFile(szPath, aFreshStart);
    theList.InitAll(m_llFileSize, m_nBufferLine, m_dwProcessId);
}

namespace {

// The date of a name the log gives its daily files, "<program>_info_<yyyymmdd>_<pid>.<n>.log", or NULL for any
// other name: the folder may hold other files whose names only look alike.
const char* LogFileDate(const char* aName)
{
    const size_t nLen = ::strlen(aName);
    const char* pEnd = aName + nLen;
    if (nLen < 4 || ::strcmp(pEnd - 4, ".log") != 0)
        return NULL;
    const char* p = pEnd - 4; // at ".log"
    if (p - aName < 2 || !::isdigit((unsigned char)p[-1]) || p[-2] != '.')
        return NULL;
    p -= 2; // at ".<n>"
    const char* pPidEnd = p;
    while (p > aName && ::isdigit((unsigned char)p[-1]))
        --p;
    if (p == pPidEnd || p == aName || p[-1] != '_')
        return NULL;
    p -= 1; // at "_<pid>"
    if (p - aName < 8)
        return NULL;
    const char* pDate = p - 8;
    for (const char* q = pDate; q < p; ++q) {
        if (!::isdigit((unsigned char)*q))
            return NULL;
    }
    static const char kInfo[] = "_info_";
    const size_t nInfo = sizeof(kInfo) - 1;
    if ((size_t)(pDate - aName) <= nInfo || ::strncmp(pDate - nInfo, kInfo, nInfo) != 0)
        return NULL;
    return pDate;
}

} // namespace

void CKwLog::DeleteOutOfDateLogs()
{
    if (m_szLogDir[0] == '\0')
        return;
    CKwLogTime now;
    KwLogLocalTime(now);
    SYSTEMTIME st = {};
    st.wYear = (WORD)now.nYear;
    st.wMonth = (WORD)now.nMonth;
    st.wDay = (WORD)now.nDay;
    st.wHour = (WORD)now.nHour;
    st.wMinute = (WORD)now.nMinute;
    st.wSecond = (WORD)now.nSecond;
    FILETIME ft;
    if (!::SystemTimeToFileTime(&st, &ft))
        return;
    ULONGLONG ull = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    ull -= 2592000ULL * 10000000ULL;
    ft.dwLowDateTime = (DWORD)ull;
    ft.dwHighDateTime = (DWORD)(ull >> 32);
    if (!::FileTimeToSystemTime(&ft, &st))
        return;
    char szCutOff[16];
    ::snprintf(szCutOff, sizeof(szCutOff), "%04d%02d%02d", st.wYear, st.wMonth, st.wDay);

    char szPattern[600];
    ::snprintf(szPattern, sizeof(szPattern), "%s\\*_info_*", m_szLogDir);
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(szPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        // Only plain files: never a folder, never through a symbolic link.
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const char* pDate = LogFileDate(fd.cFileName);
        if (!pDate)
            continue;
        if (::strncmp(pDate, szCutOff, 8) < 0) {
            char szFile[1200];
            ::snprintf(szFile, sizeof(szFile), "%s\\%s", m_szLogDir, fd.cFileName);
            ::DeleteFileA(szFile);
        }
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
}
