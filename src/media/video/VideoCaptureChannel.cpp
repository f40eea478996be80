#include "VideoCaptureChannel.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

#include "CaptureNode.h"
#include "H263Encoder.h"
#include "H264Encoder.h"
#include "VDVideoFilter.h"
#include "ZrLog.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"
#include "ZrPxStretch.h"

namespace {
constexpr int kChannelH264 = 0;
constexpr int kChannelH263 = 1;
// The encoders take planar 4:2:0 with the Cr plane first.
constexpr int kEncoderInputFormat = 24;
constexpr int kRtpClockHz = 90000;

const char* ChannelTrueFalse(bool aOn)
{
    return aOn ? "true" : "false";
}

// The size pictures are coded at: the parameters', or the camera's before any were given.
void ChannelCodedSize(const CaptureNode& aNode, int* aWidth, int* aHeight)
{
    if (aNode.m_parameters.width > 0 && aNode.m_parameters.height > 0) {
        *aWidth = aNode.m_parameters.width;
        *aHeight = aNode.m_parameters.height;
    } else {
        *aWidth = aNode.m_captureImage.width;
        *aHeight = std::abs(aNode.m_captureImage.height);
    }
}
} // namespace

// Wakes the worker for a queued picture.
class VideoCaptureChannel::WakeEvent : public IZrEvent
{
public:
    HRESULT Execute() override { return 0; }
};

VideoCaptureChannel::VideoCaptureChannel(ZrVideoEngineSink* aEngineSink, std::function<bool()> aPeerToPeer)
    : m_pEngineSink(aEngineSink), m_isPeerToPeer(std::move(aPeerToPeer))
{}

VideoCaptureChannel::~VideoCaptureChannel()
{
    if (m_pThreadTask != nullptr)
        StopChannel(1);
    SetState(0);
    StopTask();
    ReleaseEncoder();
    {
        std::lock_guard<std::mutex> guard(m_imageLock);
        ZrPixmap_DestroyLinear(m_pZoomImage);
        ZrPixmap_DestroyLinear(m_pConvertImage);
        m_pZoomImage = nullptr;
        m_pConvertImage = nullptr;
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    for (QueuedPicture* picture : m_pending)
        delete picture;
    for (QueuedPicture* picture : m_free)
        delete picture;
    m_pending.clear();
    m_free.clear();
}

VDRtpAdapter* VideoCaptureChannel::NewRtpAdapter()
{
    m_pAtSession = new (std::nothrow) CAtRtpSession(m_pEngineSink);
    return m_pAtSession;
}

IVideoEncoder* VideoCaptureChannel::NewEncoder(int aCodec)
{
    IVideoEncoder* encoder = nullptr;
    if (aCodec == kChannelH264)
        CreateH264Encoder(&encoder);
    else
        CreateH263Encoder(&encoder);
    return encoder;
}

void VideoCaptureChannel::DeleteEncoder(int aCodec, IVideoEncoder* aEncoder)
{
    if (aCodec == kChannelH264)
        DestroyH264Encoder(aEncoder);
    else
        DestroyH263Encoder(aEncoder);
}

bool VideoCaptureChannel::Init(int aChannelId, uint32_t aSsrc, CaptureNode* aNode)
{
    if (aChannelId >= kVideoCaptureChannelCount) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "CaptureChannel::Init: channel id(%d) is too much", aChannelId);
        return false;
    }
    m_nSsrc = static_cast<int32_t>(aSsrc);
    m_pCaptureNode = aNode;
    if (!VDChannelBase::Init(aChannelId))
        return false;
    try {
        m_payloads.assign(VideoPacketization::kMaxPayloads, nullptr);
        m_payloadSizes.assign(VideoPacketization::kMaxPayloads, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_packetizer.SetChannelId(aChannelId);
    return true;
}

bool VideoCaptureChannel::InitializeEncoder(const VIDEO_PARAMETER_SETTING& aParameters)
{
    CaptureNode* node = m_pCaptureNode;
    if (node == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoCaptureChannel(ID:%d):InitializeEncoder: m_pCaptureNode is NULL",
                       m_nChannelId);
        return false;
    }
    const VIDEO_PARAMETER_SETTING& p = aParameters;
    VideoEncoderInitParam record{};
    record.nHeight = p.height;
    record.nWidth = p.width;
    record.nKeyFrameInterval = p.keyFrameInterval;
    record.nReferenceFrames = p.refeFrame;
    record.nFrameRate = p.fps;
    record.nInputFormat = kEncoderInputFormat;
    record.nOutputFormat = 0;
    record.nQp = p.bQuantMethodFlag != 0 ? p.qp : 0;
    record.nBitrate = p.bitrate;
    record.nFramePeriod = p.iFramePeriod;
    record.nKeyInterval = p.reserved;
    record.nField = m_bFieldCoding;
    record.nVbr = p.IsVBR;
    record.nCapture = node->m_bH264Compatible;
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   p.bQuantMethodFlag != 0
                       ? "VideoCaptureChannel(ID:%d)::InitializeEncoder: QuantMethod, set qp = %d, bitrate = %d, w:%d, "
                         "h:%d, fps:%d"
                       : "VideoCaptureChannel(ID:%d)::InitializeEncoder: !QuantMethod, set qp = %d, bitrate = %d, "
                         "w:%d, h:%d, fps:%d",
                   m_nChannelId, record.nQp, record.nBitrate, record.nWidth, record.nHeight, record.nFrameRate);
    if (record.nCapture == 1) {
        record.nReferenceFrames = 1;
        record.nKeyFrameInterval = 300;
        record.nFramePeriod = 1;
    }
    __atomic_store_n(&m_nCodec, p.codec, __ATOMIC_SEQ_CST);
    if (m_nFecPercent > 0 && record.nFramePeriod > 0)
        record.nBitrate = static_cast<int32_t>(record.nBitrate *
                                               (1.0 - double(m_nFecPercent) / (double(record.nFramePeriod) * 100.0)));
    if (m_pEncoder == nullptr) {
        if (p.codec != kChannelH264 && p.codec != kChannelH263) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VideoCaptureChannel(ID:%d)::InitializeEncoder: Unknown codec",
                           m_nChannelId);
            return false;
        }
        m_pEncoder = NewEncoder(p.codec);
        m_nEncoderCodec = p.codec;
        if (m_pEncoder == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           p.codec == kChannelH264
                               ? "VideoCaptureChannel(ID:%d)::InitializeEncoder: Failed to create h.264 encoder"
                               : "VideoCaptureChannel(ID:%d)::InitializeEncoder: Failed to create h.263 encoder",
                           m_nChannelId);
            return false;
        }
    }
    const int result = m_pEncoder->Init(&record, 0);
    if (result != 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VideoCaptureChannel(ID:%d): failed to init encoder, result:%d", m_nChannelId,
                       result);
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "VideoCaptureChannel(ID:%d): init param: height:%d, width:%d,key inverval:%d, ref num:%d, "
                       "fps:%d, incolor format:%d, out color format %d,qp:%d,bitrate:%d,framePeriod:%d,field:%d",
                       m_nChannelId, record.nHeight, record.nWidth, record.nKeyFrameInterval, record.nReferenceFrames,
                       record.nFrameRate, record.nInputFormat, record.nOutputFormat, record.nQp, record.nBitrate,
                       record.nFramePeriod, record.nField);
        ReleaseEncoderLocked();
        return false;
    }
    m_nDiscontinuity = p.codec == kChannelH264 ? 0 : 1;
    m_bNeedKeyFrame = 1;
    return true;
}

void VideoCaptureChannel::ReleaseEncoder()
{
    std::lock_guard<std::mutex> guard(m_encoderLock);
    ReleaseEncoderLocked();
}

void VideoCaptureChannel::ReleaseEncoderLocked()
{
    if (m_pEncoder == nullptr)
        return;
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   m_nEncoderCodec == kChannelH264 ? "VideoCaptureChannel(ID:%d)::ReleaseEncoder: release h264 encoder"
                                                   : "VideoCaptureChannel(ID:%d)::ReleaseEncoder: release h263 encoder",
                   m_nChannelId);
    DeleteEncoder(m_nEncoderCodec, m_pEncoder);
    m_pEncoder = nullptr;
}

int VideoCaptureChannel::ApplyParameters(const VIDEO_PARAMETER_SETTING& aParameters)
{
    std::lock_guard<std::mutex> guard(m_encoderLock);
    ReleaseEncoderLocked();
    if (!InitializeEncoder(aParameters)) {
        m_nDiscontinuity = 1;
        return VE_EXCEPTION;
    }
    return VE_OK;
}

void VideoCaptureChannel::StopChannel(int aShutdownCamera)
{
    if (m_pThreadTask != nullptr)
        m_pThreadTask->SetEnableTask(aShutdownCamera != 0 ? 0 : 1);
    SetState(0);
    if (aShutdownCamera == 0)
        return;
    if (m_pThreadTask != nullptr)
        m_pThreadTask->Stop();
    std::lock_guard<std::mutex> guard(m_queueLock);
    for (QueuedPicture* picture : m_pending)
        delete picture;
    for (QueuedPicture* picture : m_free)
        delete picture;
    m_pending.clear();
    m_free.clear();
}

int VideoCaptureChannel::ChangeEncoderParameter(const VIDEO_PARAMETER_SETTING& aParameters, int aDynamicRc,
                                                int aDynamicQos)
{
    std::lock_guard<std::mutex> guard(m_encoderLock);
    if (m_pEncoder != nullptr) {
        if (aParameters.bQuantMethodFlag != 0) {
            m_pEncoder->SetQP(aParameters.qp);
            m_pEncoder->AdjustBitRate(0, 0);
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoCaptureChannel(ID:%d)::ChangeEncoderParameter: param.qp = %d, AdjustBitRate(bps=0, "
                           "vbr=false)",
                           m_nChannelId, aParameters.qp);
        } else {
            m_pEncoder->SetQP(0);
            m_pEncoder->AdjustBitRate(aParameters.bitrate, aParameters.IsVBR);
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "VideoCaptureChannel(ID:%d)::ChangeEncoderParameter: SetQP(0), AdjustBitRate(bps=%d, "
                           "vbr=%s)",
                           m_nChannelId, aParameters.bitrate, ChannelTrueFalse(aParameters.IsVBR != 0));
        }
        m_pEncoder->RequestKeyFrame();
    }
    m_bDynamicQos = aDynamicQos;
    m_bDynamicRc = aDynamicRc;
    return 1;
}

bool VideoCaptureChannel::UpdateIndicateFunction(const BITMAPINFOHEADER* aHeader, int aPixmapFormat)
{
    CaptureNode* node = m_pCaptureNode;
    if (node == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "UpdateIndicateFunction: id:%d,  m_pCaptureNode is NULL", m_nChannelId);
        return false;
    }
    const int width = aHeader->biWidth;
    const int height = std::abs(static_cast<int>(aHeader->biHeight));
    int codedWidth = 0;
    int codedHeight = 0;
    ChannelCodedSize(*node, &codedWidth, &codedHeight);
    {
        std::lock_guard<std::mutex> guard(m_imageLock);
        ZrPixmap_DestroyLinear(m_pZoomImage);
        m_pZoomImage = nullptr;
        ZrPixmap_DestroyLinear(m_pConvertImage);
        m_pConvertImage = nullptr;
        if (width != codedWidth || height != codedHeight) {
            m_pZoomImage = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, codedWidth, codedHeight, 4);
            if (m_pZoomImage == nullptr)
                return false;
        }
        if (aPixmapFormat != ZR_PIXMAP_XRGB8888) {
            m_pConvertImage = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, width, height, 4);
            if (m_pConvertImage == nullptr)
                return false;
        }
    }
    node->ReinitFilters();
    return true;
}

bool VideoCaptureChannel::TakeCaptureFormat(const BITMAPINFOHEADER* aHeader, int* aPixmapFormat)
{
    CaptureNode* node = m_pCaptureNode;
    int variant = 0;
    int format = ZrPixmap_GetFormatFromBitmapInfo(aHeader, &variant);
    if (format == 0)
        format = ZR_PIXMAP_RGB888;
    if (aPixmapFormat != nullptr)
        *aPixmapFormat = format;
    ZrPixmap_CreateBitmapLayout(&node->m_captureImage, aHeader->biWidth, aHeader->biHeight, format, variant, nullptr);
    int codedWidth = 0;
    int codedHeight = 0;
    ChannelCodedSize(*node, &codedWidth, &codedHeight);
    node->m_encoderImageBytes = ZrPixmap_CreateBitmapLayout(&node->m_encoderImage, codedWidth, codedHeight,
                                                            ZR_PIXMAP_YUV420, ZR_BITMAP_VARIANT_YV12, nullptr);
    return UpdateIndicateFunction(aHeader, format);
}

int VideoCaptureChannel::CapEvent(int aCode, intptr_t aData)
{
    CaptureNode* node = m_pCaptureNode;
    const auto* data = reinterpret_cast<const VDCaptureFormatData*>(aData);
    if (aCode == VD_CAP_EVENT_FORMAT && node != nullptr && data != nullptr && data->header != nullptr &&
        data->length >= sizeof(BITMAPINFOHEADER)) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(data->header);
        int format = 0;
        std::lock_guard<std::recursive_mutex> guard(node->m_lock);
        const bool done = TakeCaptureFormat(header, &format);
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoCaptureChannel(ID:%d)::CapEvent: VideoFormat channged, W = %d, H = %d, "
                       "Fmt = %d",
                       m_nChannelId, static_cast<int>(header->biWidth), static_cast<int>(header->biHeight), format);
        return done ? 1 : 0;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "CapEvent(channel %d) : evt:%d, m_pCaptureNode: 0x%.8x, event not be processed",
                   m_nChannelId, aCode, static_cast<unsigned>(reinterpret_cast<uintptr_t>(node)));
    return 0;
}

void VideoCaptureChannel::CapProcessData(ZrPixmap* aPicture, uint32_t aCaptureTimeMs, bool)
{
    CaptureNode* node = m_pCaptureNode;
    if (node == nullptr || node->m_pChannel.load() == nullptr || aPicture == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "CapProcessData: id:%d,  m_pCaptureNode or channel is NULL", m_nChannelId);
        return;
    }
    std::unique_lock<std::mutex> images(m_imageLock);
    ZrPixmap* picture = aPicture;
    try {
        if (m_pZoomImage != nullptr) {
            const ZrPixmap* source = aPicture;
            if (m_pConvertImage != nullptr && aPicture->format != ZR_PIXMAP_XRGB8888) {
                ZrPixmap_BltEz(m_pConvertImage, aPicture);
                source = m_pConvertImage;
            }
            ZrPixmap_StretchBltNearestEz(m_pZoomImage, source);
            picture = m_pZoomImage;
        }
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CapProcessData: id:%d,  zoom capture image crash", m_nChannelId);
    }
    try {
        picture = node->Preprocess(picture, m_pZoomImage != nullptr ? nullptr : m_pConvertImage, m_nDiscontinuity != 0);
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CapProcessData: id:%d,  zoom capture image crash(second)", m_nChannelId);
    }
    // The driver hands rows in memory order: a bottom-up format arrives upside down. Preview and coder both get
    // the picture upright, turned once more by the flip property.
    ZrPixmap upright = *picture;
    const bool bottomUp = node->m_captureImage.pitch < 0;
    if (bottomUp != (node->m_bFlip.load() != 0))
        ZrPixmap_FlipV(&upright);
    if (ZrCaptureDataSink* sink = node->m_pCaptureDataSink.load()) {
        try {
            sink->OnCapturePicForLocalDisplay(m_nChannelId, &upright);
        } catch (...) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "CapProcessData: id:%d,  pSink:%d, local show crash", m_nChannelId,
                           static_cast<int>(reinterpret_cast<uintptr_t>(sink)));
        }
    }
    if (IsActive()) {
        try {
            QueuePicture(&upright, aCaptureTimeMs);
        } catch (...) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "CapProcessData: id:%d,  post event crash A", m_nChannelId);
        }
    }
    images.unlock();
    if (node->m_nActualFps.load() > 30)
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CaptureChannel(ID:%d)::CapProcessData: capture FPS:%d is too high",
                       m_nChannelId, node->m_nActualFps.load());
}

void VideoCaptureChannel::QueuePicture(const ZrPixmap* aPicture, uint32_t aTime)
{
    CaptureNode* node = m_pCaptureNode;
    const ZrPixmapLayout layout = node->m_encoderImage;
    const uint32_t bytes = node->m_encoderImageBytes;
    if (bytes == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_pending.size() >= kQueueDepth) {
            m_free.push_back(m_pending.front());
            m_pending.pop_front();
        }
        QueuedPicture* queued = nullptr;
        if (!m_free.empty()) {
            queued = m_free.back();
            m_free.pop_back();
        } else {
            queued = new (std::nothrow) QueuedPicture();
            if (queued == nullptr)
                return;
        }
        try {
            queued->m_bytes.resize(bytes);
        } catch (const std::bad_alloc&) {
            delete queued;
            return;
        }
        ZrPixmap target = VDLayoutPixmap(layout, queued->m_bytes.data());
        ZrPixmap_BltEz(&target, aPicture);
        queued->m_width = layout.width;
        queued->m_height = std::abs(layout.height);
        queued->m_time = aTime;
        m_pending.push_back(queued);
    }
    if (m_pThreadTask != nullptr) {
        if (auto* wake = new (std::nothrow) WakeEvent())
            (void)m_pThreadTask->PostEvent(wake);
    }
}

size_t VideoCaptureChannel::GetPendingCount()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_pending.size();
}

std::vector<uint32_t> VideoCaptureChannel::GetPendingTimes()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    std::vector<uint32_t> times;
    for (const QueuedPicture* picture : m_pending)
        times.push_back(picture->m_time);
    return times;
}

bool VideoCaptureChannel::CanWaitForEvents()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_pending.empty();
}

void VideoCaptureChannel::DoThreadTask()
{
    QueuedPicture* picture = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_pending.empty())
            return;
        picture = m_pending.front();
        m_pending.pop_front();
    }
    Encode(*picture);
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_free.push_back(picture);
}

void VideoCaptureChannel::Encode(QueuedPicture& aPicture)
{
    CaptureNode* node = m_pCaptureNode;
    if (m_pEncoder == nullptr || !IsActive() || node == nullptr)
        return;
    if (aPicture.m_width != node->m_parameters.width && aPicture.m_height != node->m_parameters.height) {
        node->m_parameters.width = aPicture.m_width;
        node->m_parameters.height = aPicture.m_height;
        if (ApplyParameters(node->m_parameters) != VE_OK)
            return;
        std::this_thread::yield();
    }
    std::lock_guard<std::mutex> guard(m_encoderLock);
    if (m_pEncoder == nullptr)
        return;
    if (m_bNeedKeyFrame != 0) {
        m_pEncoder->RequestKeyFrame();
        m_bNeedKeyFrame = 0;
    }
    std::fill(m_payloads.begin(), m_payloads.end(), nullptr);
    std::fill(m_payloadSizes.begin(), m_payloadSizes.end(), 0);
    uint8_t kind = 0;
    const int result = m_pEncoder->Encode(aPicture.m_bytes.data(), m_payloads.data(), m_payloadSizes.data(), &kind);
    const int codec = __atomic_load_n(&m_nCodec, __ATOMIC_SEQ_CST);
    if (result == 1 || result == 3)
        SendPackets(codec);
    // Both codecs run the RTP clock at 90 kHz.
    const int fps = std::max(1, node->m_nActualFps.load());
    m_nTimestamp += static_cast<uint32_t>(kRtpClockHz / fps);
    if (codec == kChannelH264) {
        if (auto* h264 = dynamic_cast<CH264Encoder*>(m_pEncoder))
            m_nDiscontinuity = static_cast<uint16_t>(h264->PictureFlag());
    }
}

void VideoCaptureChannel::SendPackets(int aCodec)
{
    CaptureNode* node = m_pCaptureNode;
    const uint32_t ssrc = GetSsrc();
    const CVideoPacketizer::PacketSink sink = [this, ssrc](const VideoPacketSlot& aSlot, int aPayloadType) {
        if (m_pAtSession != nullptr)
            m_pAtSession->Send(aSlot.payload, aSlot.nPayloadLength, 0, aPayloadType, aSlot.nTimestamp, aSlot.nSequence,
                               nullptr, 0, aSlot.nPriority, static_cast<int>(aSlot.bMarker), ssrc);
    };
    if (aCodec == kChannelH264) {
        m_packetizer.SetCompatibilityMode(node->m_bH264Compatible != 0);
        m_packetizer.SetRelayed(!(m_isPeerToPeer && m_isPeerToPeer()));
        m_packetizer.SetFecPercent(GetSendMode() == 1 ? 0 : m_nFecPercent);
        m_packetizer.PacketizeH264(m_payloads.data(), m_payloadSizes.data(), m_nTimestamp, m_nSequence, sink);
    } else {
        m_packetizer.PacketizeH263(m_payloads.data(), m_payloadSizes.data(), m_nTimestamp, m_nSequence, sink);
    }
}

int VideoCaptureChannel::OnReportBlockReceived(uint32_t, double aLossRate)
{
    return RtcpRRNetworkStatus(aLossRate);
}

int VideoCaptureChannel::OnAppValueReceived(uint32_t aValue)
{
    if (!(m_isPeerToPeer && m_isPeerToPeer()))
        return 0;
    std::lock_guard<std::mutex> guard(m_encoderLock);
    if (m_pEncoder != nullptr)
        m_pEncoder->MarkLostReference(aValue);
    return 1;
}

int VideoCaptureChannel::RtcpRRNetworkStatus(double aLossFraction)
{
    CaptureNode* node = m_pCaptureNode;
    const double x = aLossFraction;
    if (__atomic_load_n(&m_nCodec, __ATOMIC_SEQ_CST) != kChannelH264 || !(x >= 0.0) ||
        !(m_isPeerToPeer && m_isPeerToPeer()) || GetSendMode() == 1 || node == nullptr)
        return -1;
    const double average = (x + m_lossHistory[0] + m_lossHistory[1]) / 3.0;
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "VideoCaptureChannel(ID:%d)::RtcpRRNetworkStatus: lost rate:%%%f, three times average lost "
                   "rate:%%%f",
                   m_nChannelId, x * 100.0, average * 100.0);
    node->m_networkStatus.lossRate = average;
    double v = average;
    {
        std::lock_guard<std::mutex> guard(m_encoderLock);
        if (m_pEncoder != nullptr)
            m_bFieldCoding = m_pEncoder->IsFieldCoding() ? 1 : 0;
        if (m_bFieldCoding == 0 && average > 0.01)
            v += 0.03;
        m_lossHistory[0] = m_lossHistory[1];
        m_lossHistory[1] = x;
        if (m_bDynamicQos == 0 || m_pEncoder == nullptr)
            return 0;
    }
    VIDEO_PARAMETER_SETTING& parameters = node->m_parameters;
    const double h1 = m_lossHistory[0];
    const double h2 = m_lossHistory[1];
    if (h1 > 0.1 && h2 > 0.1 && m_bFieldCoding == 0 && parameters.height % 32 == 0) {
        m_bFieldCoding = 1;
        if (ApplyParameters(parameters) != VE_OK)
            return -1;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoCaptureChannel(ID:%d)::RtcpRRNetworkStatus: Start field coding",
                       m_nChannelId);
    } else if (h1 < 0.01 && h2 < 0.01 && m_bFieldCoding != 0) {
        m_bFieldCoding = 0;
        if (ApplyParameters(parameters) != VE_OK)
            return -1;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoCaptureChannel(ID:%d)::RtcpRRNetworkStatus: Stop field coding",
                       m_nChannelId);
    }
    const bool fixedQuantiser = parameters.bQuantMethodFlag != 0;
    const bool relayedSend = GetSendMode() == 1;
    int32_t base = parameters.bitrate;
    const double scale = std::sqrt(double(parameters.width) * double(parameters.height) * 9.864267676767678e-6);
    int fec = 0;
    int period = 4;
    int32_t bitrate = base;
    if (v <= 0.04) {
        if (m_bDynamicRc != 0 && v < 0.005 && base > 0 && !fixedQuantiser && base < scale * 524288.0) {
            base = static_cast<int32_t>(base * 1.03);
            parameters.bitrate = base;
        }
        period = 1;
        bitrate = base;
    } else if (v <= 0.06) {
        period = 2;
    } else if (v <= 0.08) {
        period = 3;
    } else if (v <= 0.1) {
        period = 4;
    } else if (v <= 0.15) {
        fec = 50;
        bitrate = relayedSend ? base : static_cast<int32_t>(base * 0.87);
    } else {
        if (m_bDynamicRc != 0 && v > 0.3 && !fixedQuantiser && base > 0 && scale * 65536.0 < base * 0.95) {
            base = static_cast<int32_t>(base * 0.95);
            parameters.bitrate = base;
        }
        fec = 100;
        bitrate = relayedSend ? base : static_cast<int32_t>(base * 0.8);
    }
    parameters.iFramePeriod = period;
    if (relayedSend)
        fec = 0;
    m_nFecPercent = fec;
    if (!fixedQuantiser && base > 0) {
        std::lock_guard<std::mutex> guard(m_encoderLock);
        if (m_pEncoder != nullptr) {
            m_pEncoder->AdjustBitRate(bitrate, parameters.IsVBR != 0);
            m_pEncoder->AdjustFramePeriod(period);
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoCaptureChannel(ID:%d)::RtcpRRNetworkStatus: m_pEncoder->AdjustBitRate(ibandwidth=%d, "
                       "vbr=%d), AdjustFramePeriod(%d)",
                       m_nChannelId, bitrate, parameters.IsVBR != 0 ? 1 : 0, period);
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "VideoCaptureChannel(ID:%d)::RtcpRRNetworkStatus: fec percent:%%%d, frame period :%d, bitrate:%d",
                   m_nChannelId, fec, period, bitrate);
    node->m_networkStatus.bitrate = base;
    node->m_networkStatus.fecPercent = fec;
    node->m_networkStatus.fieldCoding = m_bFieldCoding;
    node->m_networkStatus.framePeriod = period;
    return 1;
}

void VideoCaptureChannel::OnTaskThreadExceptProc()
{
    ZR_LOG_WRITE_A(ZrLogLevelWarning, "CaptureChannel(%d)::OnTaskThreadExceptProc", m_nChannelId);
}

void VideoCaptureChannel::OnActiveStateChannged(int aActive)
{
    if (aActive == 0 || m_pThreadTask == nullptr)
        return;
    if (!m_pThreadTask->IsRunning())
        m_pThreadTask->Start(1);
    else
        m_pThreadTask->SetEnableTask(1);
}
