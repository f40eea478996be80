#pragma once
// The video engine object: play channels from id 4 up, driven by the command thread and paced by a 30 ms display
// timer; ids 0 to 3 are capture channels. The capture side is not part of this engine yet: its calls answer as
// they do when no camera is there.
//
// Threads: interface calls from the client's thread (the play list changes only there); the command thread runs
// channel activation, deletion and display (the active vector is its own); the timer thread only posts to it.
#include <atomic>
#include <cstdint>
#include <vector>

#include "CCommandMsgThread.h"
#include "VideoPlayChannel.h"
#include "ZrTimer.h"
#include "ZrVideoEngine.h"

class VideoEngine;
class VDCaptureSystemDS;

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

    // The command thread's work.
    void OnStartChannel(VideoPlayChannel* aChannel);
    void OnStopChannel(VideoPlayChannel* aChannel);
    void OnDeleteChannel(VideoPlayChannel* aChannel);
    void OnShowPictures();

protected:
    ~VideoEngine() override;
    // The play channel to initialise; null when none can be made.
    virtual VideoPlayChannel* NewPlayChannel();

private:
    DWORD OnDisplayTick();
    DWORD OnDisplayTimerException();
    // Starts a command thread that is not running, with the caller's warning; true when it runs.
    bool EnsureCommandThread(const char* aWarning, int aChannel);
    void DestroyPlayList();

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
};
