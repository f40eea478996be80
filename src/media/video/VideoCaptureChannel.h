#pragma once
// One camera's stream: the driver hands every picture to the capture sink on its streaming thread, which zooms and
// preprocesses it, shows it to the client's preview sink and queues it (three deep, the oldest dropped) for the
// worker, which codes it (H.264 or H.263), cuts it into RTP packets and sends them through the engine's sink.
// Receiver reports about the stream adapt bitrate, frame period, parity share and field coding.
//
// Threads: CapEvent and CapProcessData on the streaming thread; DoThreadTask on the worker; parameters, stop and the
// report upcalls on the client's thread. The encoder lock guards the encoder, the image lock the zoom and conversion
// buffers, the queue lock the picture queue; the node's filter lock its filters.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "CAtRtpSession.h"
#include "IVideoEncoder.h"
#include "KwPlatformBitmap.h"
#include "VDCaptureSink.h"
#include "VDChannelBase.h"
#include "VideoPacketizer.h"
#include "ZrVideoEngine.h"

class CaptureNode;

class VideoCaptureChannel : public VDChannelBase, public VDCaptureSink
{
public:
    static constexpr int kQueueDepth = 3;
    static constexpr uint32_t kFirstTimestamp = 1000;
    static constexpr uint16_t kFirstSequence = 1000;

    // aPeerToPeer tells the engine's mode; null means relayed.
    VideoCaptureChannel(ZrVideoEngineSink* aEngineSink, std::function<bool()> aPeerToPeer);
    ~VideoCaptureChannel() override;

    bool Init(int aChannelId, uint32_t aSsrc, CaptureNode* aNode);
    // Sets the encoder up again for aParameters: 0, or 8201 when it cannot be.
    int ApplyParameters(const VIDEO_PARAMETER_SETTING& aParameters);
    void StopChannel(int aShutdownCamera);
    int ChangeEncoderParameter(const VIDEO_PARAMETER_SETTING& aParameters, int aDynamicRc, int aDynamicQos);
    // The driver's format is set or changed: zoom and conversion buffers for it, filters for the new geometry.
    bool UpdateIndicateFunction(const BITMAPINFOHEADER* aHeader, int aPixmapFormat);
    // Takes the driver's format into the node's layouts (a positive height is bottom-up) and prepares for it.
    bool TakeCaptureFormat(const BITMAPINFOHEADER* aHeader, int* aPixmapFormat);
    // A receiver report's loss fraction: 1 when the stream was adapted, 0 when only recorded, -1 when not used.
    int RtcpRRNetworkStatus(double aLossFraction);
    void SetSendMode(int aMode) { __atomic_store_n(&m_nSendMode, aMode, __ATOMIC_SEQ_CST); }
    int GetSendMode() const { return __atomic_load_n(&m_nSendMode, __ATOMIC_SEQ_CST); }
    int GetFecPercent() const { return m_nFecPercent; }
    bool IsFieldCoding() const { return m_bFieldCoding != 0; }
    size_t GetPendingCount();
    // The capture times of the pending pictures, oldest first.
    std::vector<uint32_t> GetPendingTimes();
    uint32_t GetTimestamp() const { return m_nTimestamp; }
    IVideoEncoder* GetEncoder() const { return m_pEncoder; }
    // A derived class that replaces the encoders releases its encoder in its own destructor.
    void ReleaseEncoder();

    // VDCaptureSink
    void CapStarted(uint32_t, uint32_t) override {}
    void CapStopped() override {}
    int CapEvent(int aCode, intptr_t aData) override;
    void CapProcessData(ZrPixmap* aPicture, uint32_t aCaptureTimeMs, bool aIsKey) override;

    // VDChannelBase
    int OnRtpFrameReceived(const uint8_t*, int) override { return 0; }
    int OnReportBlockReceived(uint32_t aReporterSsrc, double aLossRate) override;
    int OnAppValueReceived(uint32_t aValue) override;
    void OnTaskThreadExceptProc() override;
    void OnActiveStateChannged(int aActive) override;
    void DoThreadTask() override;
    bool CanWaitForEvents() override;
    bool KeepsFirstSsrc() override { return true; }

protected:
    VDRtpAdapter* NewRtpAdapter() override;
    // The encoder of a codec, null when none can be made.
    virtual IVideoEncoder* NewEncoder(int aCodec);
    virtual void DeleteEncoder(int aCodec, IVideoEncoder* aEncoder);

private:
    struct QueuedPicture
    {
        std::vector<uint8_t> m_bytes; // the encoder layout's planes
        int m_width = 0;
        int m_height = 0;
        uint32_t m_time = 0;
    };
    class WakeEvent;

    bool InitializeEncoder(const VIDEO_PARAMETER_SETTING& aParameters);
    void ReleaseEncoderLocked();
    void QueuePicture(const ZrPixmap* aPicture, uint32_t aTime);
    void Encode(QueuedPicture& aPicture);
    void SendPackets(int aCodec);
    void ShowLocal(ZrPixmap* aPicture);

    ZrVideoEngineSink* m_pEngineSink;
    std::function<bool()> m_isPeerToPeer;
    CAtRtpSession* m_pAtSession = nullptr;
    CaptureNode* m_pCaptureNode = nullptr;
    std::mutex m_encoderLock;
    std::mutex m_imageLock;
    std::mutex m_queueLock;
    std::deque<QueuedPicture*> m_pending;
    std::vector<QueuedPicture*> m_free;
    ZrPixmap* m_pZoomImage = nullptr;
    ZrPixmap* m_pConvertImage = nullptr;
    IVideoEncoder* m_pEncoder = nullptr;
    int m_nEncoderCodec = 0;
    uint16_t m_nDiscontinuity = 0;
    CVideoPacketizer m_packetizer;
    std::vector<uint8_t*> m_payloads;
    std::vector<int32_t> m_payloadSizes;
    uint32_t m_nTimestamp = kFirstTimestamp;
    uint16_t m_nSequence = kFirstSequence;
    int m_bNeedKeyFrame = 1;
    int m_bDynamicQos = 1;
    int m_bDynamicRc = 0;
    int m_nFecPercent = 0;
    int m_nSendMode = 0;
    int m_bFieldCoding = 0;
    double m_lossHistory[2] = {0.0, 0.0};
};
