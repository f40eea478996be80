#pragma once
// The video component's media side: the video engine loaded through the media runtime, four local camera slots,
// the play channels of received videos and the views that show them. Encoded packets of a local camera go out as
// video data units addressed to the camera's channel; received packets go to the play channel of their channel.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "KwUtilClasses.h"
#include "QuenSID.h"
#include "ZrPixmap.h"
#include "ZrVideoEngine.h"
#include "avCameraChannel.h"

class CAVComponentBase;
class IKWPTZInterface;
class VideoView;

// One camera of a participant as the component keeps it.
struct CCameraChannelInfo
{
    CQuenSID channelId;
    CKwString cameraName; // UTF-16LE bytes
    int cameraIndex = -1;
    int encodeId = -1;
    std::set<CQuenSID> subscribers;
};

// A window and the channel it shows; window 0 unbinds the channel, channel 0 whatever the window shows.
struct ShowWndEntry
{
    HWND hWnd;
    DWORD channelId;
};

constexpr int KW_VIDEO_CAMERA_SLOTS = 4;
constexpr int KW_VIDEO_DISPLAY_FIT = 1;
constexpr int KW_VIDEO_DISPLAY_FILL = 2;

class CVideoChannel : public ZrVideoEngineSink, public ZrCaptureDataSink
{
public:
    CVideoChannel();
    ~CVideoChannel() override;
    CVideoChannel(const CVideoChannel&) = delete;
    CVideoChannel& operator=(const CVideoChannel&) = delete;

    int Initlize(CAVComponentBase* aComponent, HWND aPanel);
    int CreateVideoEngine();
    int UnloadEngine();
    int CloseDevice();
    void ResetCameraIndex(int aUnused = 0);
    int CreateVideoView(VideoView** aView);
    int CreateCameraCtrl(IKWPTZInterface** aControl);
    int GetDeviceCount();
    int UpdateDeviceCount();
    CameraChannel* FindChannel(DWORD aChannelId, BOOL* aIsLocal);
    void SetCameraSsrcId(const CQuenSID& aSid, unsigned aSlot, const CKwString& aName);
    void GetCameraChannelInfo(std::vector<CCameraChannelInfo>& aInfo);
    int StartSend(BOOL aSend, DWORD aChannelId);
    int StopSend(BOOL aShutdownCamera, DWORD aChannelId);
    // Runs after a camera was plugged in or out (the component re-assigns its cameras).
    void SetDeviceChangeHandler(std::function<void()> aHandler) { m_onDeviceChange = std::move(aHandler); }
    void EnterWizard() { m_bInWizard = TRUE; }
    void LeaveWizard() { m_bInWizard = FALSE; }
    void SetTansPortType(int aType);
    VideoView* GetViewPoint(DWORD aChannelId);
    void SetSend2323(DWORD aChannelId, BOOL aSend);
    void GetCaptureParam(VideoCaptureParam* aParam, DWORD aChannelId);
    void SetCaptureParam(const VideoCaptureParam* aParam, DWORD aChannelId);
    void GetCaptureProperty(int aType, int* aValue, DWORD aChannelId);
    void SetCaptureProperty(int aType, int aValue, DWORD aChannelId);
    // Any thread (the engine's encoding threads).
    void SendPacket(const CQuenSID& aSid, int aKind, const uint8_t* aPacket, int aLength);
    void CloudCtrlCamera(int aAction, DWORD aChannelId);

    // Received videos and views.
    void UpdateUser(DWORD aChannelId, WORD aType);
    void OnReceivedPacket(DWORD aChannelId, const uint8_t* aPacket, int aLength);
    void SetShowWnd(const ShowWndEntry* aEntries, DWORD aCount, const ZrPixmap* aBackground);
    void AttachWnd(const ShowWndEntry& aEntry, const ZrPixmap* aBackground);
    void DetachWnd(const ShowWndEntry& aEntry);
    void Detach4Wnd(HWND aWnd);
    void FullScreen(DWORD aChannelId, BOOL aOn);
    void SetView43Mode(BOOL aOn);
    void PrintChannelInfo();

    // ZrVideoEngineSink, ZrCaptureDataSink
    void OnSendDataIndication(int aChannelId, const uint8_t* aData, int aLength, int aTag) override;
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int aChannelId, int aState) override;
    void OnSendPicForLocalDisplay(int aChannelId, ZrPixmap* aPicture, float aLossRate, uint32_t aTimestamp) override;
    void OnCapturePicForLocalDisplay(int aChannelId, ZrPixmap* aPicture) override;

    BOOL IsInWizard() const { return m_bInWizard; }
    BOOL IsView43() const { return m_bView43; }
    ZrVideoEngine* GetEngine() const { return m_pVideoEngine; }
    CameraChannel& Slot(int aSlot) { return m_cameraChannels[aSlot]; }
    size_t RemoteCount();
    const ZrPixmap& Background() const { return m_bkPixmap; }

    // The flag that tells that the devices' settings were seeded in this process (tests start over with it).
    static void ResetSeeding();

private:
    int DisplayModeOf(const CameraChannel& aChannel) const;
    // Play channels are keyed by the channel id without its sequence part, on every look-up alike.
    static DWORD RemoteKey(DWORD aChannelId) { return aChannelId & 0xFFFFFF00u; }

    ZrVideoEngine* m_pVideoEngine = nullptr;
    CAVComponentBase* m_pAVBase = nullptr;
    HBITMAP m_hBackground = nullptr;
    ZrPixmap m_bkPixmap{};
    IKWPTZInterface* m_pCameraCtrl = nullptr;
    CKwMutexThread m_channelLock;
    CameraChannel m_cameraChannels[KW_VIDEO_CAMERA_SLOTS];
    std::map<DWORD, std::unique_ptr<CameraChannel>> m_mapRemote;
    HWND m_hPanel = nullptr;
    BOOL m_bInWizard = FALSE;
    BOOL m_bView43 = TRUE;
    std::function<void()> m_onDeviceChange;
};
