#pragma once
// CFileStore: the one block store of the process behind IFileStore. It keeps the table of cached files, chooses
// where the disk cache lives and clears what dead processes left there, runs the task thread that does every disk
// read and write, carries work between the caller's thread and that thread as framework events, counts the block
// memory in use against a cap, and once a minute lets idle blocks leave memory.
//
// Disk layout: <base>\confcache\<pid>\<file id text>.cce; <base> is the folder given to Initialize, else the roomiest
// configured cache root (KwPlatformCacheDrives.h), else the application-data folder, else the home folder. The cache
// root is per-user (folders are made with mode 0700) and its clean-up never follows a symbolic link.
//
// Threads: the IFileStore operations, the timer and every completion run on the caller's thread (the one that called
// Initialize); only the events of files and blocks run on the read/write thread. The counters, the memory in use and
// the thread ids are atomics, because both threads touch them. A file or block whose last reference goes on the
// read/write thread is deleted on the caller's thread.
#include <atomic>
#include <map>

#include "FileStoreExport.h"
#include "IFileStore.h"
#include "KwEventQueue.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"
#include "KwThread.h"
#include "KwTimerWrapper.h"
#include "KwUtilTemplates.h"

class CFMBlock;
class CFMFile;
class CFMOwnerBase;

class FILESTORE_EXPORT CFileStore : public IFileStore, public CKwTimerWrapperSink
{
public:
    static CFileStore* Instance();

    int Initialize(const CKwString& aDataDir, DWORD aReserved, BOOL aServing) override;
    void UnInitialize() override;
    int GetFile(IFMFile*& aFile, const FMFileID& aId, BOOL aCreate) override;
    int GetFileBlock(IFMBlock*& aBlock, const FMFileID& aId, DWORD aBlockID, BOOL aCreate) override;
    int RemoveFile(const FMFileID& aId, IFMFile*& aFile) override;
    int RemoveBlock(const FMFileID& aId, DWORD aBlockID, IFMBlock*& aBlock) override;
    FMBlockList& GetBlockList(const FMFileID& aId) override;
    // " cache: [memo-Max=.. Cur=..] [files Cur=.. c-.. d-..] [blocks c-.. d-..] [time s-.. g-.. p-..]".
    virtual void GetStatistics(CKwString& aText);

    // For files and blocks.
    // The read/write thread's id, 0 without one; any thread.
    DWORD GetReadwrThreadID() const { return m_dwReadwrTid.load(); }
    // Queues aEvent on the read/write thread (aWait: runs it there and waits for its result). The event belongs to
    // the call: 10007 for NULL; 10015 without the thread (the event is disposed of unrun).
    [[nodiscard]] int PostToReadwr(IKwEvent* aEvent, BOOL aWait);
    // Queues aEvent on the caller's thread, without waiting; any thread. As PostToReadwr.
    [[nodiscard]] int PostToCaller(IKwEvent* aEvent);
    // Deletes the object on the caller's thread (at once when already there, when that thread is gone, or when the
    // store itself is gone: a report still queued at exit may hold a block's last reference).
    template <class T>
    static void DeleteOnCallerThread(T* aObject);
    // The root of every cache file's name: the data folder, ending with '\'. Set once per process.
    const CKwString& GetDataDir() const { return m_strDataDir; }
    // Makes the data folder when it is missing; any thread. TRUE.
    BOOL EnsureDataFolder();
    BOOL IsServing() const { return m_bServing; }
    // The owner record of a new file or block, of the kind the serving flag selects.
    CFMOwnerBase* NewOwnerRecord() const;
    // rand() below aMax (aMax of 0 is a caller bug: logged, 0).
    DWORD Random(DWORD aMax);

    // Block memory: the bytes held in memory by all blocks, and the cap; any thread.
    static void AddMemory(DWORD aBytes) { s_memoryInUse.fetch_add(aBytes); }
    static void SubMemory(DWORD aBytes) { s_memoryInUse.fetch_sub(aBytes); }
    static ULONGLONG GetMemoryInUse() { return s_memoryInUse.load(); }
    static DWORD GetMemoryCap() { return s_memoryCap.load(); }
    // The idle age (ms) after which a stored block leaves memory: aPressed while the memory in use is above twice
    // the cap.
    static LONGLONG GetIdleAge(bool aPressed) { return (aPressed ? s_idleAgePressed : s_idleAge).load(); }
    // A read of the cache file for waiting sinks was queued.
    static void CountAsyncRead() { s_asyncReads.fetch_add(1); }

    // Process-wide counters of the statistics line; any thread.
    static void CountFile(bool aCreated) { (aCreated ? s_filesCreated : s_filesDestroyed).fetch_add(1); }
    static void CountBlock(bool aCreated) { (aCreated ? s_blocksCreated : s_blocksDestroyed).fetch_add(1); }
    static void AddOwnerTime(LONGLONG aMs) { s_ownerTimeMs.fetch_add(static_cast<DWORD>(aMs)); }
    static void AddChooseTime(LONGLONG aMs) { s_chooseTimeMs.fetch_add(static_cast<DWORD>(aMs)); }

protected:
    void OnTimer(CKwTimerWrapper* aId) override;

private:
    friend class CKwSingletonT<CFileStore>;
    friend struct CFileStoreForTesting; // FileStoreForTesting.h
    CFileStore();
    ~CFileStore() override;
    CFileStore(const CFileStore&) = delete;
    CFileStore& operator=(const CFileStore&) = delete;

    // Logs what is out of bounds; 1 when all holds.
    int CheckValid();
    void SetDataDir(const CKwString& aDataDir);
    CKwString GetMaxDrive();
    CKwString GetAppDataDir();
    CKwString GetDefaultDir();
    void ClearDiskCache();

    std::map<FMFileID, CKwComAutoPtr<CFMFile>> m_id2files;
    FMBlockList m_emptyList;
    CKwThread* m_pReadwrTd;
    std::atomic<DWORD> m_dwReadwrTid;
    std::atomic<CKwThread*> m_pCallerTd;
    BOOL m_init;
    CKwString m_strCacheRoot;
    CKwString m_strDataDir;
    BOOL m_bServing;
    BOOL m_bClearCache;
    CKwTimerWrapper m_timer;
    int m_nStatCountdown;

    static std::atomic<ULONGLONG> s_memoryInUse;
    static std::atomic<DWORD> s_memoryCap;
    static std::atomic<DWORD> s_filesCreated;
    static std::atomic<DWORD> s_filesDestroyed;
    static std::atomic<DWORD> s_blocksCreated;
    static std::atomic<DWORD> s_blocksDestroyed;
    static std::atomic<DWORD> s_ownerTimeMs;
    static std::atomic<DWORD> s_chooseTimeMs;
    static std::atomic<DWORD> s_spareTimeMs;
    static std::atomic<LONGLONG> s_idleAgePressed;
    static std::atomic<LONGLONG> s_idleAge;
    static std::atomic<DWORD> s_asyncReads;
    // The store while it exists. The clean-up chain deletes it at exit while the threads' queues may still hold
    // events with blocks in them; those blocks must not reach the store through Instance then.
    static std::atomic<CFileStore*> s_pLive;
};

template <class T>
void CFileStore::DeleteOnCallerThread(T* aObject)
{
    CFileStore* pStore = s_pLive.load();
    CKwThread* pCaller = pStore != NULL ? pStore->m_pCallerTd.load() : NULL;
    if (pCaller == NULL || pCaller->GetThreadId() == GetCurrentThreadId()) {
        delete aObject;
        return;
    }
    CKwEventDeleteT<T>* pEvent = new (std::nothrow) CKwEventDeleteT<T>(aObject);
    if (pEvent == NULL) {
        delete aObject;
        return;
    }
    // Without a queue the event stays ours: disposing of it deletes the object here.
    if (pEvent->Launch(pCaller) == KW_ERROR_NULL_POINTER) {
        pEvent->OnDestorySelf();
    }
}
