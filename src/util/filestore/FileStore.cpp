#include "FileStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "FMBlock.h"
#include "FMFile.h"
#include "FMOwnerImp.h"
#include "FMServerOwnerImp.h"
#include "FileStoreDefs.h"
#include "KwConfigInitFile.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformCacheDrives.h"
#include "KwPlatformCrtFiles.h"
#include "KwPlatformFiles.h"
#include "KwPlatformProcess.h"
#include "KwPlatformThreads.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"

std::atomic<ULONGLONG> CFileStore::s_memoryInUse{0};
std::atomic<DWORD> CFileStore::s_memoryCap{FM_MEMORY_CAP_UNINITIALIZED};
std::atomic<DWORD> CFileStore::s_filesCreated{0};
std::atomic<DWORD> CFileStore::s_filesDestroyed{0};
std::atomic<DWORD> CFileStore::s_blocksCreated{0};
std::atomic<DWORD> CFileStore::s_blocksDestroyed{0};
std::atomic<DWORD> CFileStore::s_ownerTimeMs{0};
std::atomic<DWORD> CFileStore::s_chooseTimeMs{0};
std::atomic<DWORD> CFileStore::s_spareTimeMs{0};
std::atomic<LONGLONG> CFileStore::s_idleAgePressed{FM_IDLE_AGE_PRESSED};
std::atomic<LONGLONG> CFileStore::s_idleAge{FM_IDLE_AGE};
std::atomic<DWORD> CFileStore::s_asyncReads{0};
std::atomic<CFileStore*> CFileStore::s_pLive{NULL};

namespace {

// Spaces only count as blanks.
CKwString TrimBlanks(const CKwString& aText)
{
    size_t first = aText.find_first_not_of(' ');
    if (first == CKwString::npos) {
        return CKwString();
    }
    size_t last = aText.find_last_not_of(' ');
    return aText.substr(first, last - first + 1);
}

CKwString WithBackslash(const CKwString& aFolder)
{
    if (!aFolder.empty() && aFolder.back() != '\\') {
        return aFolder + "\\";
    }
    return aFolder;
}

CKwString WithoutBackslash(const CKwString& aFolder)
{
    if (!aFolder.empty() && aFolder.back() == '\\') {
        return aFolder.substr(0, aFolder.size() - 1);
    }
    return aFolder;
}

// The whole file-system root is never a cache base.
bool IsUsableBase(const CKwString& aBase)
{
    if (aBase.empty()) {
        return false;
    }
    std::string native = KwPlatformToNativePath(aBase.c_str());
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native != "/";
}

// A folder name that is a process id: decimal digits only, in the pid range.
DWORD ProcessIdOfName(const char* aName)
{
    if (*aName == '\0') {
        return 0;
    }
    unsigned long long value = 0;
    for (const char* p = aName; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return 0;
        }
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > 0x7FFFFFFFull) {
            return 0;
        }
    }
    return static_cast<DWORD>(value);
}

BOOL DirExists(const CKwString& aFolder)
{
    CKwString path = WithoutBackslash(aFolder);
    _finddata_t data;
    intptr_t find = _findfirst(path.c_str(), &data);
    BOOL exists = FALSE;
    if (find != -1) {
        exists = (data.attrib & _A_SUBDIR) != 0;
        _findclose(find);
    }
    KW_INFO_TRACE("CFileStore::DirExists. Dir:" << path << (exists ? " is exist." : " is not exist."));
    return exists;
}

int CreateDir(const CKwString& aFolder)
{
    CKwString path = WithoutBackslash(aFolder);
    if (path.empty() || DirExists(path)) {
        return 0;
    }
    std::vector<CKwString> missing;
    CKwString current = path;
    for (;;) {
        missing.push_back(current);
        size_t cut = current.find_last_of('\\');
        if (cut == CKwString::npos || cut == 0) {
            break;
        }
        current = current.substr(0, cut);
        if (DirExists(current)) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (_mkdir(it->c_str()) == 0) {
            KW_INFO_TRACE("CFileStore::CreateDir. mkdir:" << *it);
        } else {
            KW_WARNING_TRACE("CFileStore::CreateDir. mkdir Error."
                             << " Dir: " << *it);
        }
    }
    return 0;
}

// Descends only into real folders: a symbolic link is an entry like a file and goes itself, never what it points to.
void RemoveDir(const CKwString& aFolder)
{
    KW_INFO_TRACE("CFileStore::RemoveDir. Dir:" << aFolder);
    CKwString folder = WithBackslash(aFolder);
    _finddata_t data;
    intptr_t self = _findfirst(WithoutBackslash(folder).c_str(), &data);
    if (self == -1) {
        return;
    }
    _findclose(self);
    if ((data.attrib & _A_SUBDIR) == 0) {
        _unlink(WithoutBackslash(folder).c_str());
        return;
    }
    intptr_t find = _findfirst((folder + "*.*").c_str(), &data);
    if (find != -1) {
        do {
            CKwString name(data.name);
            if (name == "." || name == "..") {
                continue;
            }
            if ((data.attrib & _A_SUBDIR) != 0) {
                RemoveDir(folder + name);
            } else {
                _unlink((folder + name).c_str());
            }
        } while (_findnext(find, &data) == 0);
        _findclose(find);
    }
    _rmdir(WithoutBackslash(folder).c_str());
}

} // namespace

IFileStore* IFileStore::Instance()
{
    return CFileStore::Instance();
}

CFileStore* CFileStore::Instance()
{
    return CKwSingletonT<CFileStore>::Instance();
}

CFileStore::CFileStore()
    : m_pReadwrTd(NULL), m_dwReadwrTid(0), m_pCallerTd(NULL), m_init(FALSE), m_bServing(FALSE), m_bClearCache(TRUE),
      m_nStatCountdown(0)
{
    KW_INFO_TRACE("CFileStore::CFileStore");
    std::srand(static_cast<unsigned>(std::time(NULL)));
    s_pLive.store(this);
}

CFileStore::~CFileStore()
{
    KW_INFO_TRACE("CFileStore::~CFileStore");
    UnInitialize();
    s_pLive.store(NULL);
}

int CFileStore::Initialize(const CKwString& aDataDir, DWORD, BOOL aServing)
{
    KW_INFO_TRACE("CFileStore::Initialize, dataDir=" << aDataDir << ", isServer=" << aServing);
    if (m_init) {
        return KW_OK;
    }
    m_bServing = aServing;
    s_memoryCap.store(aServing ? FM_MEMORY_CAP_SERVING : FM_MEMORY_CAP_CLIENT);
    m_timer.Schedule(this, CKwTimeValue(60L, 0L), 0);
    SetDataDir(aDataDir);
    if (m_bClearCache) {
        ClearDiskCache();
    }
    EnsureDataFolder();
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (m_pReadwrTd == NULL && pManager != NULL) {
        CKwThread* pThread = NULL;
        int rv = pManager->CreateUserTaskThread(pThread, CKwThreadManager::TF_DETACHED, FALSE);
        if (rv != KW_OK) {
            KW_ERROR_TRACE("CFileStore::Initialize, Start Local R/W Thread error. ret=" << rv);
        } else {
            m_pReadwrTd = pThread;
            m_dwReadwrTid.store(pThread->GetThreadId());
        }
    }
    if (m_pCallerTd.load() == NULL && pManager != NULL) {
        m_pCallerTd.store(pManager->GetThread(CKwThreadManager::TT_CURRENT));
    }
    m_init = TRUE;
    return KW_OK;
}

void CFileStore::UnInitialize()
{
    if (!m_init) {
        return;
    }
    CKwString stats;
    GetStatistics(stats);
    KW_INFO_TRACE("CFileStore::UnInitialize, statistics " << stats);
    m_init = FALSE;
    m_timer.Cancel();
    for (auto& entry : m_id2files) {
        entry.second->Close(TRUE);
    }
    m_id2files.clear();
    if (m_pReadwrTd != NULL) {
        m_pReadwrTd->Stop(NULL);
        m_pReadwrTd->Join(500);
        m_pReadwrTd->Destory(0);
        m_pReadwrTd = NULL;
        m_dwReadwrTid.store(0);
    }
    m_pCallerTd.store(NULL);
    if (m_bClearCache) {
        ClearDiskCache();
    }
}

int CFileStore::GetFile(IFMFile*& aFile, const FMFileID& aId, BOOL aCreate)
{
    if (aId == FMFileID_None) {
        KwAssertFailed(__FILE__, __LINE__, "FMFileID_None != fileHandle");
        return KW_ERROR_INVALID_ARG;
    }
    auto found = m_id2files.find(aId);
    if (found != m_id2files.end()) {
        aFile = found->second.Get();
        aFile->AddReference();
        return KW_OK;
    }
    if (!aCreate) {
        return KW_ERROR_NOT_FOUND;
    }
    CheckValid();
    if (m_id2files.size() >= cmax_check_files) {
        return KW_ERROR_INVALID_ARG;
    }
    CFMFile* file = new (std::nothrow) CFMFile(aId, NewOwnerRecord());
    if (file == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "file");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    m_id2files[aId] = file;
    aFile = file;
    aFile->AddReference();
    return KW_OK;
}

int CFileStore::GetFileBlock(IFMBlock*& aBlock, const FMFileID& aId, DWORD aBlockID, BOOL aCreate)
{
    if (aId == FMFileID_None) {
        KwAssertFailed(__FILE__, __LINE__, "FMFileID_None != fileHandle");
        return KW_ERROR_INVALID_ARG;
    }
    CKwComAutoPtr<IFMFile> file;
    int rv = GetFile(file.ParaOut(), aId, aCreate);
    if (rv != KW_OK) {
        return rv;
    }
    return file->GetBlock(aBlock, aBlockID, aCreate);
}

int CFileStore::RemoveFile(const FMFileID& aId, IFMFile*& aFile)
{
    KW_INFO_TRACE("CFileStore::RemoveFile, fildID=" << FMFileIDToString(aId));
    if (aId == FMFileID_None) {
        KwAssertFailed(__FILE__, __LINE__, "FMFileID_None != fileHandle");
        return KW_ERROR_INVALID_ARG;
    }
    aFile = NULL;
    auto found = m_id2files.find(aId);
    if (found != m_id2files.end()) {
        aFile = found->second.Get();
        aFile->AddReference();
        found->second->Close(FALSE);
        m_id2files.erase(found);
    }
    return KW_OK;
}

int CFileStore::RemoveBlock(const FMFileID& aId, DWORD aBlockID, IFMBlock*& aBlock)
{
    if (aId == FMFileID_None) {
        KwAssertFailed(__FILE__, __LINE__, "FMFileID_None != fileHandle");
        return KW_ERROR_INVALID_ARG;
    }
    CKwComAutoPtr<IFMFile> file;
    int rv = GetFile(file.ParaOut(), aId, FALSE);
    if (rv != KW_OK) {
        return rv;
    }
    return file->RemoveBlock(aBlockID, aBlock);
}

FMBlockList& CFileStore::GetBlockList(const FMFileID& aId)
{
    if (aId == FMFileID_None) {
        KwAssertFailed(__FILE__, __LINE__, "FMFileID_None != fileHandle");
        return m_emptyList;
    }
    auto found = m_id2files.find(aId);
    if (found == m_id2files.end()) {
        return m_emptyList;
    }
    return found->second->GetBlockList();
}

int CFileStore::CheckValid()
{
    if (!(m_id2files.size() < cmax_check_files)) {
        KwAssertFailed(__FILE__, __LINE__, "m_id2files.size() < cmax_check_files");
        return 0;
    }
    if (!(m_pReadwrTd && m_pCallerTd.load())) {
        KwAssertFailed(__FILE__, __LINE__, "m_pReadwrTd && m_pCallerTd");
        return 0;
    }
    if (!m_init) {
        KwAssertFailed(__FILE__, __LINE__, "m_init");
        return 0;
    }
    return 1;
}

void CFileStore::GetStatistics(CKwString& aText)
{
    CheckValid();
    char buf[512];
    std::snprintf(buf, sizeof(buf),
                  " cache: [memo-Max=%u Cur=%llu] [files Cur=%u c-%u d-%u] [blocks c-%u d-%u] [time s-%u g-%u p-%u]",
                  s_memoryCap.load(), static_cast<unsigned long long>(s_memoryInUse.load()),
                  static_cast<unsigned>(m_id2files.size()), s_filesCreated.load(), s_filesDestroyed.load(),
                  s_blocksCreated.load(), s_blocksDestroyed.load(), s_ownerTimeMs.load(), s_spareTimeMs.load(),
                  s_chooseTimeMs.load());
    aText = buf;
}

void CFileStore::OnTimer(CKwTimerWrapper* aId)
{
    if (aId != &m_timer) {
        return;
    }
    if (m_nStatCountdown < 0) {
        CKwString stats;
        GetStatistics(stats);
        KW_INFO_TRACE("CFileStore::OnTimer, statistics " << stats);
        m_nStatCountdown = 2;
    }
    --m_nStatCountdown;
    if (m_bServing && GetMemoryInUse() < GetMemoryCap()) {
        return;
    }
    for (auto& entry : m_id2files) {
        entry.second->FreeIdleMemory();
    }
    if (GetMemoryInUse() > GetMemoryCap()) {
        KW_WARNING_TRACE("CFileStore::OnTimer, Max=" << GetMemoryCap() << ", Size=" << GetMemoryInUse());
    }
}

int CFileStore::PostToReadwr(IKwEvent* aEvent, BOOL aWait)
{
    if (aEvent == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    IKwEventQueue* pQueue = m_pReadwrTd != NULL ? m_pReadwrTd->GetEventQueue() : NULL;
    if (pQueue == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "m_pReadwrTd && m_pReadwrTd->GetEventQueue()");
        aEvent->OnDestorySelf();
        return KW_ERROR_NOT_CONNECTED;
    }
    if (aWait) {
        return pQueue->SendEvent(aEvent);
    }
    return pQueue->PostEvent(aEvent, IKwEventQueue::EPRIORITY_NORMAL);
}

int CFileStore::PostToCaller(IKwEvent* aEvent)
{
    if (aEvent == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    CKwThread* pCaller = m_pCallerTd.load();
    IKwEventQueue* pQueue = pCaller != NULL ? pCaller->GetEventQueue() : NULL;
    if (pQueue == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "m_pCallerTd && m_pCallerTd->GetEventQueue()");
        aEvent->OnDestorySelf();
        return KW_ERROR_NOT_CONNECTED;
    }
    return pQueue->PostEvent(aEvent, IKwEventQueue::EPRIORITY_NORMAL);
}

CFMOwnerBase* CFileStore::NewOwnerRecord() const
{
    if (m_bServing) {
        return new (std::nothrow) CFMServerOwnerImp();
    }
    return new (std::nothrow) CFMOwnerImp();
}

DWORD CFileStore::Random(DWORD aMax)
{
    if (aMax == 0) {
        KwAssertFailed(__FILE__, __LINE__, "aMax");
        return 0;
    }
    return static_cast<DWORD>(std::rand()) % aMax;
}

BOOL CFileStore::EnsureDataFolder()
{
    if (!m_strDataDir.empty() && !DirExists(m_strDataDir)) {
        CreateDir(m_strDataDir);
        SetFileAttributesA(WithoutBackslash(m_strCacheRoot).c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    return TRUE;
}

void CFileStore::SetDataDir(const CKwString& aDataDir)
{
    if (!m_strCacheRoot.empty()) {
        return;
    }
    CKwString base = TrimBlanks(aDataDir);
    if (!IsUsableBase(base)) {
        base = GetMaxDrive();
    }
    if (!IsUsableBase(base)) {
        base = GetAppDataDir();
    }
    if (!IsUsableBase(base)) {
        base = GetDefaultDir();
    }
    if (!IsUsableBase(base)) {
        // No shared, predictable folder instead: without a base the blocks just stay in memory.
        KW_ERROR_TRACE("CFileStore::SetDataDir, no folder for the disk cache");
        return;
    }
    m_strCacheRoot = WithBackslash(base) + "confcache\\";
    char pid[16];
    std::snprintf(pid, sizeof(pid), "%u", GetCurrentProcessId());
    m_strDataDir = m_strCacheRoot + pid + "\\";
    KW_INFO_TRACE("CFileStore::SetDataDir, data dir=" << m_strDataDir);
}

CKwString CFileStore::GetMaxDrive()
{
    DWORD len = GetLogicalDriveStringsA(0, NULL);
    if (len == 0) {
        KW_ERROR_TRACE("CFileStore::GetMaxDrive, GetLogicalDriveStrings len fail");
        return CKwString();
    }
    std::vector<char> strings(len + 1, '\0');
    if (GetLogicalDriveStringsA(len, strings.data()) == 0) {
        KW_ERROR_TRACE("CFileStore::GetMaxDrive, GetLogicalDriveStrings real fail");
        return CKwString();
    }
    const char* best = NULL;
    ULONGLONG bestFree = 0;
    for (const char* drive = strings.data(); *drive != '\0'; drive += std::strlen(drive) + 1) {
        if (GetDriveTypeA(drive) != DRIVE_FIXED) {
            continue;
        }
        ULARGE_INTEGER freeToCaller;
        freeToCaller.QuadPart = 0;
        if (GetDiskFreeSpaceExA(drive, &freeToCaller, NULL, NULL) && freeToCaller.QuadPart > bestFree) {
            best = drive;
            bestFree = freeToCaller.QuadPart;
        }
    }
    if (best == NULL) {
        KW_ERROR_TRACE("CFileStore::GetMaxDrive, lpDSMax is null");
        return CKwString();
    }
    return CKwString(best);
}

CKwString CFileStore::GetAppDataDir()
{
    char folder[MAX_PATH];
    if (!SHGetSpecialFolderPathA(NULL, folder, CSIDL_APPDATA, FALSE)) {
        return CKwString();
    }
    return WithBackslash(CKwString(folder));
}

CKwString CFileStore::GetDefaultDir()
{
    const char* home = get_vtorel_home_dir();
    if (home == NULL) {
        KW_INFO_TRACE("CFileStore::GetDefaultDir get_vtorel_home_dir is null");
        return CKwString();
    }
    CKwString folder = TrimBlanks(CKwString(home));
    KW_INFO_TRACE("CFileStore::GetDefaultDir get_vtorel_home_dir: " << folder);
    return folder;
}

void CFileStore::ClearDiskCache()
{
    KW_INFO_TRACE("CFileStore::ClearDiskCache, data dir=" << m_strCacheRoot);
    if (m_strCacheRoot.empty()) {
        return;
    }
    bool inUse = false;
    _finddata_t data;
    intptr_t find = _findfirst((m_strCacheRoot + "*.*").c_str(), &data);
    if (find != -1) {
        do {
            CKwString name(data.name);
            if ((data.attrib & _A_SUBDIR) == 0 || name == "." || name == "..") {
                continue;
            }
            DWORD pid = ProcessIdOfName(data.name);
            if (pid != 0 && pid != GetCurrentProcessId()) {
                HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
                if (process != NULL) {
                    CloseHandle(process);
                    inUse = true;
                    continue;
                }
            }
            RemoveDir(m_strCacheRoot + name);
        } while (_findnext(find, &data) == 0);
        _findclose(find);
    }
    if (!inUse) {
        RemoveDir(m_strCacheRoot);
    }
}
