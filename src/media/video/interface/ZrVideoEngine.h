#pragma once
// The video engine's interface as its clients see it, the client's sinks, and the records they exchange.
#include <cstdint>

#include "KwPlatformTypes.h"
#include "ZrPixmap.h"

// Result codes.
constexpr int VE_OK = 0;
constexpr int VE_NOT_INITIALISED = 8200;
constexpr int VE_EXCEPTION = 8201;
constexpr int VE_BAD_ARGUMENT = 8202;
constexpr int VE_NO_DEVICE = 8205;
constexpr int VE_INVALID_CHANNEL = 8206;
constexpr int VE_ALREADY_CAPTURING = 8208;
constexpr int VE_NO_CAPTURE_SYSTEM = 8212;
constexpr int VE_NO_MEMORY = 8213;
constexpr int VE_BAD_PROPERTY = 8214;
constexpr int VE_NODE_INCOMPLETE = 8215;
constexpr int VE_DRIVER_NOT_RUNNING = 8216;
constexpr int VE_FORMAT_REFUSED = 8217;

// Channel ids 0 to 3 are capture channels; play channels take ids from 4 up.
constexpr int kVideoCaptureChannelCount = 4;

struct VIDEO_PARAMETER_SETTING
{
    int32_t codec; // 0 H.264, 1 H.263
    int32_t width;
    int32_t height;
    int32_t fps;
    int32_t keyFrameInterval;
    int32_t refeFrame;
    int32_t bQuantMethodFlag;
    int32_t qp;
    int32_t bitrate; // bits per second
    int32_t iFramePeriod;
    int32_t reserved; // handed to the encoder unchanged
    int32_t IsVBR;
};

struct VIDEO_NETWORK_STATUS
{
    double lossRate;
    int32_t bitrate;
    int32_t framePeriod;
    int32_t fieldCoding;
    int32_t fecPercent;
};

class ZrVideoEngineSink
{
public:
    // An RTP packet of a capture channel to send; the tag is its priority.
    virtual void OnSendDataIndication(int aChannelId, const uint8_t* aData, int aLength, int aTag) = 0;
    // An RTCP packet of a channel's session.
    virtual void OnSendRtcpIndication(int aChannelId, const uint8_t* aData, int aLength) = 0;
    // 0: the channel's camera is gone; 1: still present after a removal elsewhere; 2: a camera arrived.
    virtual void OnVideoSrcChanged(int aChannelId, int aState) = 0;
    // A play channel's decoded picture, valid during the call only.
    virtual void OnSendPicForLocalDisplay(int aChannelId, ZrPixmap* aPicture, float aLossRate, uint32_t aTimestamp) = 0;

protected:
    virtual ~ZrVideoEngineSink() = default;
};

class ZrCaptureDataSink
{
public:
    virtual void OnCapturePicForLocalDisplay(int aChannelId, ZrPixmap* aPicture) = 0;

protected:
    virtual ~ZrCaptureDataSink() = default;
};

class ZrVideoEngine
{
public:
    virtual int Initialize(ZrVideoEngineSink* aSink) = 0;
    // The references left; 0 when the engine was deleted.
    virtual int Destroy() = 0;
    virtual int SetEngineApplyMode(uint8_t aPeerToPeer) = 0;
    virtual int SetSessionModePLC(uint8_t aOn) = 0;
    virtual int SetH264CompatibilityFlag(int aChannel, uint8_t aOn) = 0;
    // The new channel's id, or -1.
    virtual int CreatePlayChannel(int* aCode) = 0;
    virtual int CreateCaptureChannel(int* aChannel, uint32_t aSsrc) = 0;
    virtual int SetCaptureDataSink(int aChannel, ZrCaptureDataSink* aSink) = 0;
    virtual int DeleteChannel(int aChannel) = 0;
    virtual int SetCaptureParameter(int aChannel, uint32_t aSsrc, VIDEO_PARAMETER_SETTING* aParameters) = 0;
    virtual int StartPreview(int aChannel) = 0;
    virtual int Start(int aChannel) = 0;
    virtual int Stop(int aChannel, int aShutdownCamera) = 0;
    virtual int IsCapturePropertySupported(int aProperty) = 0;
    virtual int GetCapturePropertyInfo(int aProperty, int* aMin, int* aMax, int* aStep, int* aDefault) = 0;
    virtual int GetCapturePropertyInt(int aChannel, int aProperty, int* aValue) = 0;
    virtual int SetCaptureProperty(int aChannel, int aProperty, int aValue, int aEnable) = 0;
    virtual int GetNumberOfDeviceSupportedCaps(int aChannel) = 0;
    virtual int GetDeviceSupportedCaps(int aChannel, int aIndex, int* aWidth, int* aHeight) = 0;
    virtual int GetCatureDeviceCount() = 0;
    virtual const char* GetDeviceName(int aDevice) = 0;
    virtual int SetCaptureDevice(int aChannel, int aDevice) = 0;
    virtual int SwitchCamera(int aChannel, int aDevice) = 0;
    virtual int ReceiveData(int aChannel, const uint8_t* aData, int aLength) = 0;
    virtual int SetSenderTransportType(int aChannel, int aType) = 0;
    virtual VIDEO_PARAMETER_SETTING* GetCaptureParameter(int aChannel) = 0;
    virtual int UpdateEncoderParameter(int aChannel, VIDEO_PARAMETER_SETTING* aParameters, int aDynamicRc,
                                       int aDynamicQos) = 0;
    virtual VIDEO_NETWORK_STATUS* GetNetworkStatus(int aChannel) = 0;
    virtual int SetPlayChannelNeedKeyFrame(int aChannel) = 0;
    virtual int GetRefCount() = 0;
    virtual int SetStretchQuality(int aQuality) = 0;
    virtual BOOL IsDriverSupportedDialog(HWND aParent, int aDialogType, int aDevice) = 0;
    virtual int DisplayDriverDialog(HWND aParent, int aDialogType, int aDevice) = 0;

protected:
    virtual ~ZrVideoEngine() = default;
};
