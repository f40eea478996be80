#pragma once
// The file transfer component: the host's IComponentBase and IComponentFT, the session's sinks, and the engine
// that cuts shared files into blocks, pushes them into the shared-data store and pulls offered ones out of it,
// one task a tick on each of two 200 ms pumps. Made and deleted by its holder in the main window.
//
// Thread: all of it runs on the user-interface thread that also delivers the session's callbacks and the
// framework's timers; the task lock only guards the two queues.
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "CFTDownloadItem.h"
#include "CFTPackLibrary.h"
#include "CFTUploadItem.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "FTBlockFrame.h"
#include "FTResults.h"
#include "IConference.h"
#include "KwTimerWrapper.h"
#include "QuenRosterInfo.h"

class CFTContainer;
class CFTPdu;
class CFTPduShareFileRequest;
class CFTPduShareFileResponse;
class CFTPduFileStatus;
class CFTPduSearchFileResponse;

// One queued block task: 1 send (with its frame), 2 retrieve.
struct CFTTaskItem
{
    DWORD m_type = 0;
    DWORD m_fileHandle = 0;
    DWORD m_blockHandle = 0;
    std::string m_frame;
};

class CFTComponent : public IComponentBase,
                     public IComponentFT,
                     public ISessionClientSink,
                     public IShareDataSink,
                     public CKwTimerWrapperSink
{
public:
    CFTComponent();
    ~CFTComponent() override;
    CFTComponent(const CFTComponent&) = delete;
    CFTComponent& operator=(const CFTComponent&) = delete;

    // The holder's: the two pumps run from here to destruction.
    void StartPumps();
    void StopPumps();
    // The main window's notification sink (null to clear).
    void SetNotify(CFTContainer* aNotify) { m_pNotify = aNotify; }

    // IComponentBase
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override;
    int Attach(ISessionClient* aSession) override;
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int aReason) override;
    int Show(int aShow) override;
    int EnableObject(int aEnable) override;
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege) override;
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD) override { return 0; }
    int SetOnlineWorkMode(int) override { return 0; }
    int Move(const RECT* aRect) override;
    int QueryState(int) override { return static_cast<int>(m_state); }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    int UpdateUserName(DWORD, const CKwString&) override { return 0; }

    // The component's own operations, for the main window.
    int FTShareFile(const std::u16string& aPath, const std::u16string& aDescription);
    int FTAcceptFile(const CQuenSID& aSharer, const std::u16string& aFileName, bool aAccept,
                     const std::u16string& aSavePath, DWORD& aFileHandle);
    int CancelShareByPath(const std::u16string& aPath);
    // The first valid download of this sharer (32-bit id) and file name (any case): its handle and size.
    bool FindOffer(const CQuenSID& aSharer, const std::u16string& aFileName, DWORD& aFileHandle, uint64_t& aSize) const;
    // Whether a valid upload has this path (any case).
    bool IsShared(const std::u16string& aPath) const { return FindUploadByPath(aPath) != nullptr; }
    LONGLONG MaxFileSizeMB() const { return m_maxFileSizeMB; }

    // IComponentFT
    int Reserved0(DWORD, DWORD) override { return 0; }
    int Reserved1(DWORD, DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int CancelFile(DWORD aFile) override;
    int Reserved3(DWORD) override { return 0; }
    int SetMaxUploadSize(DWORD aSize, DWORD aHigh) override;

    // ISessionClientSink
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD, CUpdateSessRoster*) override {}
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    // IShareDataSink
    void OnSendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult) override;
    void OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength, const char* aData) override;

    // CKwTimerWrapperSink: the retrieve pump, the send pump and the re-search timer.
    void OnTimer(CKwTimerWrapper* aTimer) override;
    CKwTimerWrapper& RetrievePump() { return m_retrievePump; }
    CKwTimerWrapper& SendPump() { return m_sendPump; }
    CKwTimerWrapper& ResearchTimer() { return m_researchTimer; }

    // 0 with the size, 10001 unreadable or empty, 10007 over the maximum or 0xFFFFFFFF bytes and more.
    int CheckFileSize(const std::u16string& aPath, uint64_t& aSize) const;
    CKwString EncodeFileName(const std::u16string& aText);
    std::u16string DecodeFileName(const CKwString& aBytes);

    DWORD State() const { return m_state; }
    const std::list<std::unique_ptr<CFTUploadItem>>& Uploads() const { return m_uploads; }
    const std::list<std::unique_ptr<CFTDownloadItem>>& Downloads() const { return m_downloads; }
    size_t SendQueueSize();
    size_t RetrieveQueueSize();
    CFTPackLibrary& Pack() { return m_pack; }

private:
    void PushTask(std::deque<std::unique_ptr<CFTTaskItem>>& aQueue, std::unique_ptr<CFTTaskItem> aTask);
    std::unique_ptr<CFTTaskItem> PopTask(std::deque<std::unique_ptr<CFTTaskItem>>& aQueue);
    void ClearQueues();
    void PushRetrieve(CFTDownloadItem& aDownload, DWORD aBlock, const char* aWhere);

    CFTUploadItem* FindUpload(DWORD aFileHandle) const;
    CFTUploadItem* FindUploadByPath(const std::u16string& aPath) const;
    CFTDownloadItem* FindDownload(DWORD aFileHandle) const;
    CFTDownloadItem* FindDownload(DWORD aSharer, const std::u16string& aFileName) const;

    // Reads, packs and queues up to aCount untouched blocks of the upload; the blocks taken.
    DWORD QueueNextBlocks(CFTUploadItem& aUpload, DWORD aCount, const char* aWhere);
    void SendShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, int aResult);
    void RunSendPump();
    void RunRetrievePump();
    void CheckPullsInFlight();
    void FailDownload(CFTDownloadItem& aDownload, const char* aWhy);
    void Status(DWORD aFileHandle, DWORD aStatus, DWORD aPercent);

    // The protocol.
    int SendPdu(const CFTPdu& aPdu, const CQuenSID& aDst);
    void SendShareRequest(const CFTUploadItem& aUpload);
    int FTCancelShareFile(CFTUploadItem& aUpload);
    int FTCancelFile(CFTDownloadItem& aDownload);
    void OnShareFile(const CQuenSID& aSrc, const CFTPduShareFileRequest& aPdu);
    void OnAcceptFile(const CQuenSID& aSrc, const CFTPduShareFileResponse& aPdu);
    void OnFileStatus(const CQuenSID& aSrc, const CFTPduFileStatus& aPdu);
    void OnResponseSearchFile(const CQuenSID& aSrc, const CFTPduSearchFileResponse& aPdu);
    void ExecutePendingUploads();
    void ScheduleResearch();
    bool IsOwnShare(const CQuenSID& aSrc, const CFTPduShareFileRequest& aPdu, const std::u16string& aName) const;
    void Attention();

    IContainerBase* m_pContainer = nullptr;
    IContainerFT* m_pContainerFT = nullptr;
    ISessionClient* m_pSession = nullptr;
    DWORD m_componentType = 0;
    CQuenSID m_allChannel;
    CQuenSID m_dataTarget;
    CQuenRosterInfo m_own;
    DWORD m_role = 0;
    DWORD m_privilege = 0;
    CFTContainer* m_pNotify = nullptr;
    CFTPackLibrary m_pack;
    std::unique_ptr<unsigned char[]> m_work;
    std::unique_ptr<unsigned char[]> m_frame;
    std::mutex m_taskLock;
    std::deque<std::unique_ptr<CFTTaskItem>> m_retrieveQueue;
    std::deque<std::unique_ptr<CFTTaskItem>> m_sendQueue;
    CKwTimerWrapper m_retrievePump;
    CKwTimerWrapper m_sendPump;
    CKwTimerWrapper m_researchTimer;
    DWORD m_state = 256;
    LONGLONG m_maxFileSizeMB = 0;
    std::list<std::unique_ptr<CFTUploadItem>> m_uploads;
    std::list<std::unique_ptr<CFTDownloadItem>> m_downloads;
    // (file handle, path) of every share this process made in this meeting: the only ones it re-creates.
    std::list<std::pair<DWORD, std::u16string>> m_ownShares;
};
