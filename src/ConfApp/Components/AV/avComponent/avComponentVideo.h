#pragma once
// The video component: the video session's component. It announces the local cameras as channels of the session,
// keeps every video channel record and the cameras of each participant, views channels by subscribing to them,
// starts a local camera while somebody watches it, and feeds received video data to the video channel.
#include <map>
#include <memory>
#include <vector>

#include "ComponentFeatures.h"
#include "KwTimerWrapper.h"
#include "KwUtilClasses.h"
#include "QuenResource.h"
#include "SetVideoPanel.h"
#include "avChannelVideo.h"
#include "avComponentBase.h"
#include "avVideoPresentWnd.h"

class CQuenAVCPduBase;
struct ZrPixmap;

// Flags of a video channel record.
constexpr DWORD av_Channel_subed = 0x01;
constexpr DWORD av_Channel_mustsub = 0x02;
constexpr DWORD av_Channel_pause = 0x04;
constexpr DWORD av_Channel_loop = 0x10;
constexpr DWORD av_Channel_263video = 0x40;
constexpr DWORD av_Channel_fullscreen = 0x80;

constexpr BYTE KW_VIDEO_CHANNEL_TYPE = 5;
constexpr DWORD KW_VIDEO_MEETING_EMBEDDED = 0x2000;
// Role bits of the local user.
constexpr DWORD KW_VIDEO_ROLE_HOST = 0x80000000u;
constexpr DWORD KW_VIDEO_ROLE_PRESENTER = 0x40000000u;
constexpr DWORD KW_VIDEO_ROLE_AUDIENCE = 0x2u;
// Status bit of a user with a capture device.
constexpr DWORD KW_VIDEO_STATUS_DEVICE = 0x80000000u;
// The client core's commands.
constexpr int KW_VIDEO_CMD_DEVICE_STATUS = 6;
constexpr int KW_VIDEO_CMD_SYNC = 17;
// The client core's command of a new conference window layout.
constexpr DWORD KW_AV_VIDEO_LAYOUT = 18;
// Session resources of the video session.
constexpr DWORD KW_VIDEO_RES_SEND_TO_323 = 22;
constexpr DWORD KW_VIDEO_RES_LOOP_NUM = 23;
constexpr DWORD KW_VIDEO_RES_SYNC = 24;
constexpr DWORD KW_VIDEO_RES_LAYOUT = 25;
constexpr DWORD KW_VIDEO_RES_PIP = 26;
// A camera starts again for more than this many viewers only after the pause below.
constexpr size_t KW_VIDEO_FREE_STARTS = 5;
constexpr DWORD KW_VIDEO_RESTART_PAUSE_MS = 10000;
// Loop play windows take the ids from 10 up.
constexpr DWORD KW_VIDEO_LOOP_FIRST_ID = 10;
constexpr DWORD KW_VIDEO_LOOP_SLOTS = 50;

// A window of the host program for a participant's video, in embedded meetings.
struct YPPlayWnd
{
    HWND hWnd;
    DWORD userId;
};

// The notice of a camera for the client core.
struct CCameraInfo
{
    DWORD channelId;
    CKwString cameraName;
    CKwString second;
};

class CVideoComponent : public CAVComponentBase,
                        public IComponentAV,
                        public ISetVideoPanelSink,
                        public CKwTimerWrapperSink,
                        public tagIVideoPresentWndSink
{
public:
    explicit CVideoComponent(HWND aParent);
    ~CVideoComponent() override;

    // IComponentBase
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int UpdateUserName(DWORD aUserId, const CKwString& aUnused) override;

    // ISessionClientSink
    void OnDetach(int aReason) override;
    void OnUpdateResource(WORD aCount, CUpdateResource* aResources) override;
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnReceiveData(const CQuenSID& aSrc, const CQuenSID& aDst, DATA_Priority aPriority, DWORD aFlag, DWORD aLength,
                       const char* aData) override;

    // CAVComponentBase
    void OnUserJoinSession(int aResult) override;
    void RoleChange(DWORD aOldRole, DWORD aNewRole) override;
    int RemoveRoster(const CSessRosterInfo& aInfo) override;
    int SendComponentData(const CQuenSID& aDst, const char* aData, DWORD aLength, DATA_Priority aPriority,
                          DWORD aType) override;

    // IComponentAV
    int GetDeviceState(DWORD aReserved, DWORD* aState) override { return CheckDevice(aReserved, aState); }
    int SetVideoQuality(DWORD, DWORD) override { return 0; }
    int SetVideoWnd(HWND* aWindows, int aCount) override;
    int Reserved3(DWORD) override { return 0; }
    int LoadDevice() override;
    int UnloadDevice() override;
    int VolumeControl(DWORD, int) override { return 0; }
    int PassMicro(DWORD) override { return 0; }
    int PassBackMicro(DWORD) override { return 0; }
    int StartUserVideo(DWORD aUserId, DWORD aChannelId) override { return OpenUserVideo(aUserId, aChannelId); }
    int StopUserVideo(DWORD aUserId, DWORD aChannelId) override { return CloseUserVideo(aUserId, aChannelId); }
    int PauseVideo(DWORD aChannelId, int aPause) override;
    int HandleAVCmd(DWORD aType, DWORD_PTR aValue) override;
    int Reserved13(DWORD, DWORD) override { return 0; }
    int PositionChanged(HWND aWnd, const RECT* aRect) override;
    int Reserved15(DWORD, DWORD) override { return 0; }

    // CKwTimerWrapperSink
    void OnTimer(CKwTimerWrapper* aId) override;

    // tagIVideoPresentWndSink: the panel's commands and queries.
    int VideoWndCallBack(VideoWndCmd* aCmd) override;

    // ISetVideoPanelSink: an own camera changes at once, another's owner is asked; everybody is told.
    void OnSetVideoParam(const VideoCaptureParam* aParam, DWORD aChannelId) override;
    void OnSetVideoFilterParam(int aIndex, int aValue, DWORD aChannelId) override;

    // Roles and names.
    void RoleChangeToHost();
    void RoleChangeToPresentor();
    void RoleChangeToAssistant();
    void RoleReduceToAttendee();
    void UpdateVideoUserName(const CSessRosterInfo& aInfo);
    // The values a camera restarts for: codec, size, bit rate, frame rate and VBR (not the size code).
    static BOOL CaptureParamDiffers(const VideoCaptureParam& aFirst, const VideoCaptureParam& aSecond);

    // The client core's settings wizard takes the cameras and gives them back.
    void PrapareWizardOpen();
    void AfterWizardClose();
    void PrivilegeUpdate(DWORD aPrivilege) override;
    // The channels viewed here.
    DWORD SubscribedCount() const;

    int CheckDevice(DWORD aReserved, DWORD* aState);
    int CreatePresentPanel(HWND aParent);
    int CreateChannelEngine();
    int CreateLocalVideoChannel();
    int DestroyLocalVideoChannel();
    void UpdateDeviceStatus(DWORD aId, DWORD aChannelFlag);
    int OpenUserVideo(DWORD aUserId, DWORD aChannelId);
    int CloseUserVideo(DWORD aUserId, DWORD aChannelId);

    // Channel records and the video user map.
    int AddVideoChannel(const CQuenChannel& aChannel);
    int RemoveVideoChannel(const CQuenChannel& aChannel);
    int ModifyVideoChannel(const CQuenChannel& aChannel);
    int PushInVideoUserMap(const CQuenChannel& aChannel);
    int PopFromVideoUserMap(const CQuenChannel& aChannel);
    void ModifyCameraInfo(const CQuenChannel& aChannel);
    CCameraChannelInfo* FindCamChannel(const CQuenSID& aUser, const CQuenSID& aChannel);
    CQuenChannel* FindChannel(const CQuenSID& aChannelId);
    BOOL IsLocalChannel(const CQuenSID& aChannelId);
    BOOL HasMustSubChannel();
    static CKwString GetCameraNameFromData(const CQuenChannel& aChannel);
    static int GetEncodeIdFromData(const CQuenChannel& aChannel);

    // Viewing.
    int SwitchVideo(CQuenChannel* aRecord, BOOL aOn, BOOL aCtrl, BOOL aLoop);
    int TurnOnChannel(CQuenChannel* aRecord, BOOL aCtrl, BOOL aLoop);
    int TurnOffChannel(CQuenChannel* aRecord, BOOL aLoop);
    int GetMaxVideoNum();
    void CloseAllVideo();
    int SyncVideoBaseOnSetter(const CQuenChannel& aChannel);
    BOOL GetPriviledge(int aKind);
    BOOL IsSyncVideo();
    // A participant's panel takes over the host's synchronised view.
    void SyncVideoLayout();
    DWORD IsPipSync();
    VideoView* GetVideoViewPoint(DWORD aUserId);
    BOOL IsChannelPaused(const CQuenSID& aChannelId);
    int SetSyncVideo(BOOL aSync);
    void SetMustSubChannel(BOOL aSet, DWORD aChannelId);
    void NotifyVideoLayout();
    void NotifyViewSizeChange();
    void SetVideoLoopNum(WORD aCount, BOOL aCheckPriviledge);
    void SetSend323sChannel(DWORD aChannelId);
    void SyncVideoCodec4Send323(const CQuenSID& aChannelId, BOOL aSend);
    void NotifyCapParam(const VideoCaptureParam* aParam, const CQuenSID& aChannelId);
    void ModifyAllVideoChannels(BOOL aUse4MustSub);
    void UpdateVideoDisplayName(CQuenChannel* aRecord);
    void SyncVideoPipToHost();
    void SyncVideoPip();
    void CancelSyncLoop();
    void PopUpSetWindow(DWORD aChannelId);

    // The video loop.
    void SetLoopVideo(DWORD aLoopElips, DWORD aCount);
    void StartVideoLoop();
    void StopVideoLoop();
    void LoopingVideoProc();
    void CreateLoopPlayWnd(int aTotal);
    void DestroyLoopPlayWnd();
    void AddtoLoopChannelList(DWORD aChannelId);
    void DelfromLoopChannelList(DWORD aChannelId, BOOL aRestart);
    void RebuildLoopChannelList();
    BOOL IsLoopRunning() const { return m_loopTimer.IsScheduled(); }
    const std::vector<CQuenChannel*>& LoopChannels() const { return m_vecLoopChannel; }
    // The picture a loop window keeps of the channel it showed last; null when none.
    const ZrPixmap* LoopPicture(HWND aWnd) const;

    // Window commands.
    void CloudCtrlCamera(int aAction, DWORD aChannelId);
    int PauseView(DWORD aChannelId, BOOL aPause);
    int PauseLocalChannel(CQuenChannel* aRecord, BOOL aPause);
    int PauseRemoteChannel(CQuenChannel* aRecord, BOOL aPause);
    void FullScreenMode(DWORD aChannelId, BOOL aScreen);
    void NotifyFullScreen(DWORD aChannelId, BOOL aScreen);
    void NotifyPipSync(BOOL aPip, BOOL aPipView);
    void NotifyPipView(BOOL aPipView);

    // Play windows.
    int AttachPlayWnd(CQuenChannel* aRecord);
    int DetachPlayWnd(CQuenChannel* aRecord);
    int AttachYPPlayWnd(const CQuenChannel& aRecord);
    int DetachYPPlayWnd(const CQuenChannel& aRecord);
    void FullScreenVideo(CQuenChannel* aRecord);

    // Subscriptions and units.
    int SubVideoChannel(const CUpdateChannel& aUpdate);
    int UnSubVideoChannel(const CUpdateChannel& aUpdate);
    void AutoSwitchCamera(const CQuenChannel& aChannel, BOOL aOn);
    int HandleVideoData(const CQuenAVCPduBase* aPdu);
    int HandleVideoParamInit(const CQuenSID& aSender, const CQuenAVCPduBase* aPdu);
    int HandleVideoParam(const CQuenSID& aSender, const CQuenAVCPduBase* aPdu);
    int HandleVideoFilterParam(const CQuenSID& aSender, const CQuenAVCPduBase* aPdu);
    int HandleVideoCtrlIndication(const CQuenSID& aSender, const CQuenAVCPduBase* aPdu);
    void NotifyInitParamAndProperty(const CQuenSID& aChannelId, const CQuenSID& aSubscriber);
    void NotifyParamAndProperty(const CQuenSID& aChannelId, const CQuenSID& aDestination);
    void NotifyCapProperty(int aIndex, int aValue, const CQuenSID& aChannelId);

    // Tests and the statistics: the bytes counted for a channel since the last tick.
    uint64_t RecvBytes(DWORD aChannelId);
    CVideoChannel* GetVideoChannel() const { return m_pVideoChannel.get(); }
    CVideoPresentWnd* GetPanel() const { return m_pVideoPresentPanel.get(); }
    CSetVideoPanel& GetSetVideoPanel() { return m_setVideoPanel; }
    const std::map<CQuenSID, std::unique_ptr<CQuenChannel>>& Channels() const { return m_mapVideoChannel; }
    const std::map<CQuenSID, std::vector<std::unique_ptr<CCameraChannelInfo>>>& VideoUsers() const
    {
        return m_mapVideoUser;
    }
    const std::vector<YPPlayWnd>& YPWnds() const { return m_ypWnds; }
    BOOL IsStatTimerScheduled() const { return m_statTimer.IsScheduled(); }
    CKwTimerWrapper* StatTimer() { return &m_statTimer; }
    // The process-wide time of the last camera start (tests move it).
    static void SetLastCameraStart(DWORD aTime);

private:
    void AddRecvBytes(DWORD aChannelId, uint64_t aBytes);
    bool FromHost(const CQuenSID& aSender);
    // The settings dialog is open on the channel.
    bool SettingsShown(DWORD aChannelId) const;
    CQuenResource* ResourceOf(DWORD aType);
    int AddResource(const CQuenResource& aRecord);
    int ModifyResource(const CQuenResource& aRecord);
    int RemoveResource(const CQuenResource& aRecord);
    // Puts a channel on the H.323 gateway or takes it off; ids of 10 or less name none.
    void PutOn323(DWORD aChannelId, BOOL aOn);
    void ApplyLoopNum(DWORD aCount);
    // The channel the gateway resource names is of the record's node.
    bool Names323(const CQuenChannel& aRecord);
    void ChooseDefault323(const char* aFound, const char* aMissing);
    // The component's copy of a resource, made when missing; the update kind to send it with.
    CQuenResource* OwnResource(DWORD aType, CUpdateType& aKind);
    DWORD AnswerQuery(DWORD aCode, DWORD aIn);
    void ReassignCameras();
    // A local camera takes new parameters; only a sending camera restarts.
    void ApplyOwnCaptureParam(const VideoCaptureParam& aParam, DWORD aChannelId);

    int m_nMaxVideoNumAttendee = 16;
    int m_nMaxVideoNumHost = 16;
    std::unique_ptr<CVideoChannel> m_pVideoChannel;
    std::unique_ptr<CVideoPresentWnd> m_pVideoPresentPanel;
    CSetVideoPanel m_setVideoPanel;
    std::vector<YPPlayWnd> m_ypWnds;
    std::map<CQuenSID, std::unique_ptr<CQuenChannel>> m_mapVideoChannel;
    std::map<CQuenSID, std::vector<std::unique_ptr<CCameraChannelInfo>>> m_mapVideoUser;
    // Reached from the engine's encoding threads as well: every use takes m_bytesLock.
    std::map<CQuenSID, uint64_t> m_mapRecvBytes;
    CKwMutexThread m_bytesLock;
    std::unique_ptr<CQuenResource> m_resources[5];
    CKwMutexThread m_lock;
    BOOL m_b263ChannelAdded = FALSE;
    // The conference window's layout mode the client core last gave (command 18).
    DWORD m_dwWindowsLayout = 0;
    CKwTimerWrapper m_statTimer;
    // When the bit rates were last refreshed, or the statistics timer started.
    ULONGLONG m_statTick = 0;
    CKwTimerWrapper m_loopTimer;
    WORD m_nLoopInterval = 0;
    WORD m_nLoopVideoNum = 0;
    DWORD m_nLoopIntervalMs = 0;
    std::vector<CQuenChannel*> m_vecLoopChannel;
    // A loop window's last picture (owned) and the channel it showed last.
    struct LoopWnd
    {
        ZrPixmap* m_picture = nullptr;
        DWORD m_channelId = 0;
    };
    std::map<HWND, LoopWnd> m_mapWndChannel;
    void FreeLoopPictures();
    void KeepLoopPicture(HWND aWnd, DWORD aChannelId);
};
