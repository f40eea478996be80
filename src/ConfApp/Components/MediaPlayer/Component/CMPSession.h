#pragma once
// CMPSession: the media player component. One participant, the file owner, plays a local file: it is read, encoded,
// rendered locally and streamed through the media-player channel; every other participant follows the channel and
// renders the stream. Control units keep the viewers in step; Flash movies are copied to the viewers in blocks and
// played locally. The object is the component, the session's sink, the reader's and the sound encoder's sink and the
// component's dialog window. Everything runs on the UI thread (the conference thread) except the owner's sample
// path, which runs on the reader's streaming threads; the render's inputs and its opening and closing share a lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CFileMgr.h"
#include "CMPCtrlWnd.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "IConference.h"
#include "IMPAudioCodec.h"
#include "IStreamReaderSink.h"
#include "KwAtlWindow.h"
#include "MPPdu.h"
#include "QuenChannel.h"
#include "QuenRosterInfo.h"

class IStreamReader;
class IRender;
class CVideoCodec;

enum
{
    STATUS_NONE = 0,
    STATUS_REQUEST_CHANNEL = 1,
    STATUS_RUNNING = 2,
    STATUS_PAUSED = 3,
};

constexpr DWORD kMPReassemblySize = 1048576;
constexpr BYTE kMPChannelType = 14;
constexpr BYTE kMPDefaultChannelType = 30;
constexpr UINT kMPSwfTimer = 2;
// Posted by the reader's flush to have the render reopened on this window's thread.
constexpr UINT kMPFlushMessage = WM_USER + 3;
// Audio frames a viewer gathers before its render starts.
constexpr DWORD kMPStartAudioFrames = 10;

// The video area: the render's display window.
class CMPVideoWnd : public CDialogImpl<CMPVideoWnd>
{
public:
    enum
    {
        IDD = 6518
    };
    BEGIN_MSG_MAP(CMPVideoWnd)
    MESSAGE_HANDLER(WM_USER + 2, OnAudioQueueEmpty)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_KEYDOWN, OnToggle)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnToggle)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRightButton)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    explicit CMPVideoWnd(CMPSession* aSession) : m_session(aSession) {}
    CMPVideoWnd(const CMPVideoWnd&) = delete;
    CMPVideoWnd& operator=(const CMPVideoWnd&) = delete;
    ~CMPVideoWnd() override = default;

private:
    LRESULT OnAudioQueueEmpty(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnToggle(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRightButton(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    CMPSession* m_session;
};

// The playlist's input: the Delete key and its menu remove the selected file.
class CMPListWnd : public CWindowImpl<CMPListWnd>
{
public:
    BEGIN_MSG_MAP(CMPListWnd)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRightButton)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    explicit CMPListWnd(CMPSession* aSession) : m_session(aSession) {}
    CMPListWnd(const CMPListWnd&) = delete;
    CMPListWnd& operator=(const CMPListWnd&) = delete;
    ~CMPListWnd() override = default;

private:
    LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRightButton(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    CMPSession* m_session;
};

// The menus of menu 6513: the playlist's, the quality's and the video area's.
enum
{
    kMPMenus = 6513,
    kMPMenuPlaylist = 0,
    kMPMenuQuality = 1,
    kMPMenuVideo = 2,
    kMPCommandDelete = 6514,
    kMPCommandQualityBest = 6515,
    kMPCommandQualityGood = 6516,
    kMPCommandQualityFast = 6517,
    kMPCommandQualityCustom = 6526,
    kMPCommandFit = 6531,
    kMPCommandOwnSize = 6532,
};
// Shows submenu aIndex of menu 6513 at the screen point, owned by aOwner, with aChecked checked (0: none).
void MPShowMenu(int aIndex, HWND aOwner, POINT aScreen, UINT aChecked);

class CMPSession : public CDialogImpl<CMPSession>,
                   public IComponentBase,
                   public IComponentPlayer,
                   public ISessionClientSink,
                   public IStreamReaderSink,
                   public IAudioEncoderSink
{
public:
    enum
    {
        IDD = 6417
    };
    static constexpr int kListId = 6415;

    BEGIN_MSG_MAP(CMPSession)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_TIMER, OnTimerMessage)
    MESSAGE_HANDLER(kMPFlushMessage, OnFlushMessage)
    END_MSG_MAP()

    CMPSession();
    ~CMPSession() override;
    CMPSession(const CMPSession&) = delete;
    CMPSession& operator=(const CMPSession&) = delete;

    // IComponentBase
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override { return 0; }
    int Attach(ISessionClient* aSession) override;
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int aReason) override;
    int Show(int) override { return 0; }
    int EnableObject(int) override { return 0; }
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege) override;
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD) override { return 0; }
    int SetOnlineWorkMode(int) override { return 0; }
    int Move(const RECT* aRect) override;
    int QueryState(int) override { return 0; }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int aState) override;
    int UpdateUserName(DWORD, const CKwString&) override { return 0; }

    // IComponentPlayer
    int SetMaxVideoFileSize(DWORD, DWORD) override { return 0; }

    // ISessionClientSink
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override;
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    // IStreamReaderSink (the reader's streaming threads)
    void OnSample(const StreamSample* aSample) override;
    void OnStreamEnd(int aType) override;
    void OnStreamFlush(int aType) override;
    // IAudioEncoderSink
    void OnEncodedAudio(const BYTE* aData, DWORD aLength, LONGLONG aTime) override;

    // Playback.
    int Play(const std::u16string& aPath);
    int Play();
    int Pause();
    void Stop(int aIsFileOwner);
    int Seek(double aFraction);
    int OpenRender();
    void CloseRender();
    void RenderRequestPause();
    void UpdatePrivilege(int aHasPrivilege);
    void SetSubState(int aState);

    // Window, playlist and volume.
    void Layout(const RECT& aClient);
    void RefreshLayout();
    void GetVideoRect(RECT& aRect) const;
    void SetDisplayMode(int aMode);
    void SetEncodeQuality(int aSizeIndex, int aBitrateIndex);
    int SizeIndex() const { return m_sizeIndex; }
    int BitrateIndex() const { return m_bitrateIndex; }
    int DisplayMode() const { return m_displayMode; }
    void DeleteSelectedFile();
    void ToggleFullScreen();
    int IsFullScreen() const;
    void ToggleMute();
    void ApplyVolume();
    void AddFile(const std::u16string& aPath);
    std::u16string GetSelectedFile();
    std::u16string GetNextFile();
    void DeleteFile(int aIndex);
    void ClearFileList();
    void ClearMessage() { m_message.clear(); }
    int HasMPPrivilege() const { return (m_own.GetPri() & 1) != 0 ? 1 : 0; }
    int GetPlayInfo(int& aPosition, int& aDuration, std::u16string& aTitle, int& aMode);
    const std::vector<std::u16string>& Playlist() const { return m_playlist; }

    // Units.
    void SendCtrlPdu(DWORD aCommand, DWORD aValue);
    void SendVideoData(DWORD aSequence, LONGLONG aTimestamp, DWORD aPosition, BOOL aKey, const BYTE* aData,
                       int aLength);
    void SendAudioData(DWORD aSequence, LONGLONG aTimestamp, DWORD aPosition, const BYTE* aData, DWORD aLength);
    void SendShareFilePdu(DWORD aHandle, DWORD aBlockCount, const std::u16string& aPath, DWORD aSize, DWORD aAction,
                          DWORD aOwnerId, const CQuenSID& aDestination);
    void ProcessCtrlPdu(const char* aData, DWORD aLength);
    void ProcessVideoPdu(const char* aData, DWORD aLength);
    void ProcessAudioPdu(const char* aData, DWORD aLength);
    void ProcessShareFilePdu(const char* aData, DWORD aLength);
    int ParseMediaInfo();
    int IsSelfChannel(const CKwString& aChannelData) const;
    static DWORD GetChannelCreateTime(const CKwString& aChannelData);

    // The encoded size of a source at a size preset: the preset's size when the source is larger, rounded away from
    // zero to multiples of 16, the height's sign kept.
    static void EncodedSize(int aWidth, int aHeight, int aSizeIndex, int& aOutWidth, int& aOutHeight);
    static int GetBitRate(int aIndex);

    // The shared-data service, for the file manager.
    int AllocFileHandle(DWORD& aHandle);
    int SendShareData(DWORD aHandle, DWORD aBlockId, DWORD aLength, const char* aData);
    int RetrieveShareData(DWORD aHandle, DWORD aBlockId, DWORD aCount);
    void CancelAllRetriveData(DWORD aHandle);

    // What tests and the host read.
    int Status() const { return m_status; }
    CMPCtrlWnd& CtrlWnd() { return m_ctrl; }
    CFileMgr* FileMgr() { return m_fileMgr.get(); }
    IRender* Render() { return m_render; }
    const CQuenChannel& Channel() const { return m_channel; }
    DWORD ChannelId() const { return m_channelId; }
    DWORD DefaultChannelId() const { return m_defaultChannelId; }
    DWORD FileOwnerId() const { return m_fileOwnerId; }
    const CQuenRosterInfo& Own() const { return m_own; }
    const MediaFileDesc& MediaInfo() const { return m_media; }
    int EncodedWidth() const { return m_encodedWidth; }
    int EncodedHeight() const { return m_encodedHeight; }
    const std::u16string& Message() const { return m_message; }
    const std::vector<CMPSharedFile>& SavedShareList() const { return m_savedShares; }
    bool IsEnrolled() const { return m_enrolled != 0; }
    bool IsOwner() const { return m_videoEncoder != nullptr || m_audioEncoder != nullptr; }
    DWORD BufferedAudioFrames() const { return m_bufferedAudio; }
    DWORD VideoPosition() const { return m_videoPosition; }
    DWORD AudioPosition() const { return m_audioPosition; }
    HWND VideoWindow() const { return m_video.m_hWnd; }
    // Where downloads go (native); empty for the user's cache folder. Read when the file manager is made.
    void SetCacheFolder(const std::string& aFolder) { m_cacheFolder = aFolder; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimerMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFlushMessage(UINT, WPARAM, LPARAM, BOOL&);
    void ReopenRender();
    bool FromBeforeSeek(LONGLONG aStamp, LONGLONG& aLast, int& aOldRun);
    void ForgetStamps();

    int CreateChannel();
    void DestroyChannel();
    int JoinChannel();
    void LeaveChannel();
    int RequestChannel(const CQuenChannel& aChannel, int aKind);
    int OpenEncoder();
    void CloseEncoder();
    void CloseRenderWithReset();
    void StopAsOwnerOrViewer();
    void ResetStreamBookkeeping();
    void SetMessageForFile(UINT aStringId);
    void EnableWindowNow(BOOL aEnable);
    void ShareListedFile(const std::u16string& aPath);
    int SelectedIndex() const;
    void Select(int aIndex);
    void ShareSavedFiles();
    bool IsSwf() const { return m_media.fileType == kMediaFileSwf; }

    // The session.
    ISessionClient* m_session = nullptr;
    IContainerBase* m_container = nullptr;
    std::unique_ptr<CFileMgr> m_fileMgr;
    std::string m_cacheFolder;
    CQuenRosterInfo m_own;
    CQuenChannel m_channel;
    CQuenSID m_channelId;
    CQuenSID m_defaultChannelId;
    CQuenSID m_topId;
    int m_enrolled = 0;
    DWORD m_fileOwnerId = 0;
    std::vector<CMPSharedFile> m_savedShares;
    int m_subState = 0;
    int m_mutedBefore = 0;
    int m_inSubConference = 0;

    // Playback.
    int m_status = STATUS_NONE;
    int m_sizeIndex = 3;
    int m_bitrateIndex = 2;
    int m_displayMode = 0;
    int m_encodedWidth = 0;
    int m_encodedHeight = 0;
    int m_videoBitrate = 0;
    WORD m_formatTag = 0;
    WORD m_channels = 0;
    WORD m_bitsPerSample = 0;
    DWORD m_samplesPerSec = 0;
    WORD m_blockAlign = 0;
    DWORD m_avgBytesPerSec = 0;
    CKwString m_codecData;
    int m_pausedByOwner = 0;
    DWORD m_bufferedAudio = 0;
    MediaFileDesc m_media = {};
    std::u16string m_filePath;
    std::u16string m_message;
    int m_playlistIndex = -1;
    int m_selected = -1;
    std::vector<std::u16string> m_playlist;

    // The media objects. The render's inputs, its opening and closing share m_renderLock.
    IStreamReader* m_reader = nullptr;
    IRender* m_render = nullptr;
    std::mutex m_renderLock;
    CVideoCodec* m_videoEncoder = nullptr;
    IMPAudioCodec* m_audioEncoder = nullptr;

    // Stream bookkeeping.
    DWORD m_videoSequence = 0;
    DWORD m_audioSequence = 0;
    LONGLONG m_videoTimestamp = 0;
    LONGLONG m_audioTimestamp = 0;
    LONGLONG m_videoBase = 0;
    LONGLONG m_audioBase = 0;
    DWORD m_videoPosition = 0;
    DWORD m_audioPosition = 0;
    DWORD m_seekBase = 0;
    int m_keyFrameSeen = 0;
    int m_videoFirst = 0;
    int m_audioFirst = 0;
    // The viewer's last time stamp of each stream (-1: none yet), and whether units that still go on from it after a
    // seek are dropped: the control unit travels ahead of the data and may overtake units sent before it.
    LONGLONG m_lastVideoStamp = -1;
    LONGLONG m_lastAudioStamp = -1;
    int m_videoOldRun = 0;
    int m_audioOldRun = 0;
    // The viewer's frame under assembly.
    std::unique_ptr<char[]> m_reassembly;
    DWORD m_assemblySequence = 0xFFFFFFFFu;
    DWORD m_gathered = 0;

    CMPVideoWnd m_video;
    CMPVideoWnd m_fullScreen;
    CMPCtrlWnd m_ctrl;
    CMPListWnd m_listInput;
    HWND m_list = nullptr;
};

// The component library's resource module, and a string of it (empty when missing).
HINSTANCE MPResourceInstance();
std::u16string MPLoadString(UINT aId);
