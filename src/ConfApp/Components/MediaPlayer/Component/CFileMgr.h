#pragma once
// The media player's shared files: the files this participant shares (uploads) and those it downloads from the file
// owner, Flash movies moving in 64,000-byte blocks through the session's shared data, one block per file in flight,
// paced by a 200 ms timer. Other files are only listed. Downloads go into the user's own cache folder under the bare
// file name, and only files this manager made are ever deleted. UI thread only.
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "IConference.h"
#include "KwTimerWrapper.h"

class CMPSession;

constexpr DWORD kMPBlockSize = 64000;
constexpr DWORD kMPFirstBlockId = 100;

struct CMPSharedFile
{
    std::u16string m_path;
    DWORD m_handle = 0;
    DWORD m_blockCount = 0;
    DWORD m_fileSize = 0;
};

class CFileMgr : public IShareDataSink, public CKwTimerWrapperSink
{
public:
    enum
    {
        kStateWaiting = 0,
        kStateReady = 1,
        kStateFinished = 2,
        kStateWriteFailed = 3,
    };
    struct CTask
    {
        int m_active = 0;
        int m_upload = 0;
        int m_state = kStateReady;
        std::u16string m_path;
        std::string m_localPath; // native; downloads only
        DWORD m_done = 0;
        DWORD m_nextBlock = kMPFirstBlockId;
        DWORD m_lastBlockLength = 0;
        DWORD m_handle = 0;
        DWORD m_blockCount = 0;
        DWORD m_fileSize = 0;
        FILE* m_file = nullptr;
        bool m_made = false; // the local file was created by this manager
    };

    // aCacheFolder: native folder for downloads; empty for the user's cache folder.
    explicit CFileMgr(CMPSession* aSession, const std::string& aCacheFolder = std::string());
    ~CFileMgr() override;
    CFileMgr(const CFileMgr&) = delete;
    CFileMgr& operator=(const CFileMgr&) = delete;

    int ShareFile(const std::u16string& aPath, DWORD& aHandle, DWORD& aBlockCount, DWORD& aFileSize);
    int DownLoad(const std::u16string& aPath, DWORD aHandle, DWORD aBlockCount, DWORD aFileSize);
    void UnShareFile(const std::u16string& aPath);
    void CancelDownLoad(const std::u16string& aPath);
    int IsDownLoadFileFinished(const std::u16string& aPath);
    int GetDownLoadFileRatio(const std::u16string& aPath);
    // aPath becomes the local file's native path as UTF-16; 0 and an empty path without an active task.
    int GetDownLoadFileRealPath(std::u16string& aPath);
    void GetShareFileList(std::vector<CMPSharedFile>& aList);
    void ClearAllFile();
    static int IsSwfFile(const std::u16string& aPath);
    // The bare name a download is stored under, or empty when the owner's path ends in no usable name.
    static std::string DownloadName(const std::u16string& aPath);

    const std::list<CTask>& Tasks() const { return m_tasks; }
    const std::string& CacheFolder() const { return m_folder; }

    void OnSendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult) override;
    void OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength, const char* aData) override;
    void OnTimer(CKwTimerWrapper* aId) override;

private:
    int GetFileInfo(CTask& aTask);
    void EndTask(CTask& aTask, bool aDeleteLocal);
    std::list<CTask>::iterator Find(const std::u16string& aPath, bool aActiveOnly);

    CMPSession* m_session;
    std::list<CTask> m_tasks;
    CKwTimerWrapper m_timer;
    std::vector<char> m_block;
    std::string m_folder;
};
