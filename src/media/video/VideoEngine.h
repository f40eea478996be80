#pragma once
// The video engine object: play channels from id 4 up, driven by the command thread and paced by a 30 ms display
// timer; capture channels 0 to 3, each with a capture node that binds it to a camera.
//
// Threads: interface calls from the client's thread (the play and node lists change only there); the command thread
// runs channel activation, deletion and display (the active vector is its own); the timer thread posts to it and
// runs the processor-load check; the notify window's thread brings camera changes and measured frame rates.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "CCommandMsgThread.h"
#include "KwPlatformSysInfo.h"
#include "VideoPlayChannel.h"
#include "ZrTimer.h"
#include "ZrVideoEngine.h"

class CaptureNode;
class VideoCaptureChannel;
class VideoEngine;
class VDCaptureSystemDS;
class VDCaptureDriverDS;

// Command thread messages.
constexpr uint32_t kVideoCmdQuit = 1024;
constexpr uint32_t kVideoCmdStartChannel = 1045;
constexpr uint32_t kVideoCmdStopChannel = 1046;
constexpr uint32_t kVideoCmdDeleteChannel = 1047;
constexpr uint32_t kVideoCmdNeedKeyFrame = 1048;
constexpr uint32_t kVideoCmdShowPictures = 1049;

class VideoEngineCommandThread : public CCommandMsgThread
{
public:
    explicit VideoEngineCommandThread(VideoEngine* aEngine) : m_pEngine(aEngine) {}
    ~VideoEngineCommandThread() override;
    // A channel travels in two words: lParam its low half, extra its high half.
    bool PostChannelMsg(uint32_t aId, VideoPlayChannel* aChannel);
    bool IsRunning() { return WaitForExit(0) == 0; }

protected:
    int ThreadMessageProc(uint32_t aId, uint32_t aWParam, uint32_t aLParam, uint32_t aExtra) override;

private:
    VideoEngine* m_pEngine;
};

class VideoEngine : public ZrVideoEngine
{
public:
    VideoEngine();

    int Initialize(ZrVideoEngineSink* aSink) override;
    int Destroy() override;
    int SetEngineApplyMode(uint8_t aPeerToPeer) override;
    int SetSessionModePLC(uint8_t aOn) override;
    int SetH264CompatibilityFlag(int aChannel, uint8_t aOn) override;
    int CreatePlayChannel(int* aCode) override;
    int CreateCaptureChannel(int* aChannel, uint32_t aSsrc) override;
    int SetCaptureDataSink(int aChannel, ZrCaptureDataSink* aSink) override;
    int DeleteChannel(int aChannel) override;
    int SetCaptureParameter(int aChannel, uint32_t aSsrc, VIDEO_PARAMETER_SETTING* aParameters) override;
    int StartPreview(int aChannel) override;
    int Start(int aChannel) override;
    int Stop(int aChannel, int aShutdownCamera) override;
    int IsCapturePropertySupported(int aProperty) override;
    int GetCapturePropertyInfo(int aProperty, int* aMin, int* aMax, int* aStep, int* aDefault) override;
    int GetCapturePropertyInt(int aChannel, int aProperty, int* aValue) override;
    int SetCaptureProperty(int aChannel, int aProperty, int aValue, int aEnable) override;
    int GetNumberOfDeviceSupportedCaps(int aChannel) override;
    int GetDeviceSupportedCaps(int aChannel, int aIndex, int* aWidth, int* aHeight) override;
    int GetCatureDeviceCount() override;
    const char* GetDeviceName(int aDevice) override;
    int SetCaptureDevice(int aChannel, int aDevice) override;
    int SwitchCamera(int aChannel, int aDevice) override;
    int ReceiveData(int aChannel, const uint8_t* aData, int aLength) override;
    int SetSenderTransportType(int aChannel, int aType) override;
    VIDEO_PARAMETER_SETTING* GetCaptureParameter(int aChannel) override;
    int UpdateEncoderParameter(int aChannel, VIDEO_PARAMETER_SETTING* aParameters, int aDynamicRc,
                               int aDynamicQos) override;
    VIDEO_NETWORK_STATUS* GetNetworkStatus(int aChannel) override;
    int SetPlayChannelNeedKeyFrame(int aChannel) override;
    int GetRefCount() override;
    int SetStretchQuality(int aQuality) override;
    BOOL IsDriverSupportedDialog(HWND aParent, int aDialogType, int aDevice) override;
    int DisplayDriverDialog(HWND aParent, int aDialogType, int aDevice) override;

    // DravoVideo_GetEngine's reference.
    void AddRef() { m_nRefCount.fetch_add(1); }
    bool IsInitialised() const { return m_bInitialed.load() != 0; }
    bool IsPeerToPeer() const { return m_bApplyMode.load() != 0; }
    bool IsSessionModePLC() const { return m_bSessionModePLC != 0; }
    // Registers the timer's callbacks again and starts it (after its thread ended by an exception).
    void RecoverTimer();
    // A camera came or went (the notify window's WM_DEVICECHANGE): 1 when it was one of the video class.
    int OnDeviceChannged(WPARAM aWParam, LPARAM aLParam);
    void OnVideoSrcChanged(bool aPlugIn);
    bool IsDisplayTimerRunning() { return m_theDecodeIndicate.IsTimerRunning() != 0; }
    VideoEngineCommandThread* GetCommandThread() const { return m_pCommandThread; }
    VideoPlayChannel* FindPlayChannel(int aChannel) const;
    CaptureNode* FindCaptureNode(int aChannel) const;
    // Message 1040: the frame rate the driver of channel aWParam >> 8 measured.
    void OnCaptureFps(WPARAM aWParam);
    void EnableFpsMonitor(bool aOn);
    bool IsFpsMonitorOn() const { return m_bFpsMonitor.load() != 0; }
    // Samples the processor use; with aAct lowers or restores the running cameras' frame rates.
    void CpuUsageFpsControl(bool aAct);

    // The command thread's work.
    void OnStartChannel(VideoPlayChannel* aChannel);
    void OnStopChannel(VideoPlayChannel* aChannel);
    void OnDeleteChannel(VideoPlayChannel* aChannel);
    void OnShowPictures();

protected:
    ~VideoEngine() override;
    // The play channel to initialise; null when none can be made.
    virtual VideoPlayChannel* NewPlayChannel();
    virtual VideoCaptureChannel* NewCaptureChannel();

private:
    DWORD OnDisplayTick();
    DWORD OnDisplayTimerException();
    // Starts a command thread that is not running, with the caller's warning; true when it runs.
    bool EnsureCommandThread(const char* aWarning, int aChannel);
    void DestroyPlayList();
    void DestroyCaptureNode(CaptureNode* aNode);
    int StartCapture(int aChannel);
    // Stops the channel of the node with camera shutdown, and the camera with it.
    void StopNodeChannel(CaptureNode* aNode);
    // A driver of device aDevice, initialised for (0, aChannel); the code when none.
    VDCaptureDriverDS* MakeDriver(int aDevice, int aChannel, int* aCode);
    int DialogCode(int aDialogType) const;

    ZrVideoEngineSink* m_pSink;
    VIDEO_PARAMETER_SETTING m_defaultParameters;
    VDCaptureSystemDS* m_pCapSystem = nullptr; // the cameras; owned
    VIDEO_NETWORK_STATUS m_defaultNetworkStatus;
    VideoEngineCommandThread* m_pCommandThread;
    ZrTimer m_theDecodeIndicate;
    std::atomic<int> m_nRefCount;
    int m_nLastPlayChannelId;
    std::atomic<int> m_bInitialed;
    std::vector<VideoPlayChannel*> m_playChannels;
    std::vector<VideoPlayChannel*> m_activeChannels;
    std::atomic<uint8_t> m_bApplyMode;
    uint8_t m_bSessionModePLC;
    std::vector<CaptureNode*> m_captureNodes; // changed on the client's thread only
    std::mutex m_nodeListLock; // for its changes and the timer thread's walk over it
    PFN_NtQuerySystemInformation m_pfnQuerySystemInformation = nullptr;
    int m_nProcessors = 1;
    bool m_bHasCpuSample = false;
    uint64_t m_cpuIdle = 0;
    uint64_t m_cpuTime = 0;
    std::atomic<int> m_bFpsMonitor{0};
    std::atomic<int> m_nFpsTicks{0};
};
