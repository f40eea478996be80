#pragma once
// One end of a video stream: a local camera (a capture channel of the engine bound to a capture device, with its
// parameters and filters in the device's section of the settings file) or a received video (a play channel).
// Encoded packets of a local camera get its SSRC and go to the video channel for sending.
#include <string>

#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "ZrVideoEngine.h"

class CVideoChannel;
class VideoView;

// What the component and the video channel exchange about a camera's capture.
struct VideoCaptureParam
{
    int32_t nFps;
    int32_t nReserved;
    int32_t nResolution; // index into the size table plus one; 0 = 0 x 0
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBitRate; // bit/s
    int32_t nLogged;
    int32_t nCodecType; // 0 H.264, 1 H.263
    int32_t bVBR;
};

// The capture properties by index, as the engine numbers them.
enum KwVideoFilterType
{
    KW_FILTER_NOISE = 0,
    KW_FILTER_BRIGHTNESS = 1,
    KW_FILTER_CONTRAST = 2,
    KW_FILTER_HUE = 3,
    KW_FILTER_SATURATION = 4,
    KW_FILTER_SHARPNESS = 5,
    KW_FILTER_FLIPV = 6,
    KW_FILTER_DEINTERLACE = 7,
    KW_FILTER_COUNT = 8
};

constexpr int KW_VIDEO_CODEC_H264 = 0;
constexpr int KW_VIDEO_CODEC_H263 = 1;
constexpr int KW_VIDEO_SIZE_COUNT = 12;
// The size a bad index or resolution code stands for (352 x 288).
constexpr int KW_VIDEO_SIZE_DEFAULT = 2;
// One step of "netbandwidth" in bit/s, and the most steps taken from a file or a peer.
constexpr int KW_VIDEO_BANDWIDTH_STEP = 131072;
constexpr int KW_VIDEO_BANDWIDTH_MAX_STEPS = 64;
constexpr int KW_VIDEO_MAX_FPS = 60;

// Sizes by index; false for an index outside the table.
bool KwVideoSizeOf(int aIndex, int* aWidth, int* aHeight);
// The resolution code of a size: 0 for 0 x 0, -1 when no row matches.
int KwVideoCodeOfSize(int aWidth, int aHeight);
// "netbandwidth" n to bit/s: 0 gives 65536, a negative n counts as 2, a large one as the most steps.
int KwVideoBitRateOf(int aSteps);
// A device name as a section of the settings file: control characters and brackets become "_".
std::string KwVideoDeviceSection(const char* aName);
// The filters' setting keys.
const char* KwVideoFilterKey(int aType);
// The gateway's size index and bandwidth steps (process-wide), reloaded from the settings by the video channel.
void KwVideoSetGatewayDefaults(int aSizeIndex, int aSteps);
int KwVideoGatewaySizeIndex();
int KwVideoGatewaySteps();

class CameraChannel
{
public:
    struct FilterProperty
    {
        int32_t value;
        BOOL enabled;
    };

    CameraChannel();
    ~CameraChannel();
    CameraChannel(const CameraChannel&) = delete;
    CameraChannel& operator=(const CameraChannel&) = delete;

    void InitParam();
    VIDEO_PARAMETER_SETTING* LoadCaptureParam();
    int OpenDevice();
    int ResCameraIndex();
    int StartSend(BOOL aSend);
    int StopSend(BOOL aShutdownCamera);
    void GetCaptureParam(VideoCaptureParam* aParam, BOOL aLocal);
    void SetCaptureParam(const VideoCaptureParam* aParam, BOOL aApply);
    void GetVideoFilterParam(int aType, int* aValue, BOOL aQueryDevice);
    void SetVideoFilterParam(int aType, int aValue, BOOL aApply);
    void OnSendDataIndication(int aPacketType, const uint8_t* aData, int aLength);

    // The device's section; empty without a device or a usable name.
    std::string DeviceSection() const;

    int m_nEncodeId = -1;
    int m_nCameraIndex = -1;
    CQuenSID m_ssrcId;
    BOOL m_bEnable = FALSE;
    int m_nViewWidth = 320;
    int m_nViewHeight = 240;
    BOOL m_bFullScreen = FALSE;
    uint32_t m_nRecvPackets = 0;
    uint32_t m_nPlayFrames = 0;
    HWND m_hWnd = nullptr;
    VideoView* m_pView = nullptr;
    ZrVideoEngine* m_pEngine = nullptr;
    CVideoChannel* m_pChannel = nullptr;
    VIDEO_PARAMETER_SETTING m_videoParam{};
    FilterProperty m_filters[KW_FILTER_COUNT] = {};
    CKwString m_strName;
    BOOL m_bSend323 = FALSE;
    BOOL m_bsendind = FALSE;
    BOOL m_bStarted = FALSE;
    BOOL m_bOpened = FALSE;

private:
    int ReadInt(const std::string& aSection, const char* aKey, int aDefault) const;
    void WriteInt(const std::string& aSection, const char* aKey, int aValue) const;
    void ApplySize(int aIndex, int aSteps);
};
