/*
 * Holds one camera's capture settings and passes them between the settings file, the video engine
 * and the callers. OpenDevice creates the engine channel and loads the parameters of the chosen
 * device; StartSend builds on it, starts sending or preview and reapplies the picture filters.
 * While m_bsendind is set, the engine's packets come back through OnSendDataIndication, which
 * stamps the channel's SSRC and forwards them. Settings are kept per device name, so changing the
 * camera means loading them again. When m_bSend323 is set, size and bit rate come from shared
 * gateway defaults instead.
 */
#include "avCameraChannel.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "KwDebug.h"
#include "KwError.h"
#include "KwLog.h"
#include "KwPlatformProfile.h"
#include "VideoView.h"
#include "avChannelVideo.h"
#include "avComponentBase.h"

namespace {

struct CSize
{
    int width;
    int height;
};

// Index i is resolution code i + 1, and the settings file stores the index. Reordering would
// change the meaning of saved settings and of codes in received records.
constexpr CSize kSizes[KW_VIDEO_SIZE_COUNT] = {{176, 144},  {320, 240},   {352, 288},   {640, 480},
                                               {704, 576},  {720, 576},   {1024, 768},  {1280, 720},
                                               {1280, 800}, {1280, 1024}, {1600, 1200}, {1920, 1080}};

// Indexed by filter type and used as keys in the settings file, so renaming one loses its saved
// values.
constexpr const char* kFilterKeys[KW_FILTER_COUNT] = {"NoiseReduction", "Brightness", "Contrast", "Hue",
                                                      "Saturation",     "Sharpness",  "FlipV",    "Deinterlace"};

constexpr int kLowestBitRate = 65536;
constexpr int kDefaultBitRate = 262144;
constexpr int kDefaultFps = 15;
constexpr int kKeyFrameInterval = 45;
constexpr int kRefFramePercent = 15;
constexpr int kContrastOffset = 16;
constexpr int kSharpnessOffset = 32;
constexpr int kRtpHeader = 12;
constexpr int kPacketsPerLog = 1000;
constexpr int kStackPacket = 2048;

// Shared by every channel in the process and read whenever a gateway channel applies its size.
std::atomic<int> g_gatewaySizeIndex{KW_VIDEO_SIZE_DEFAULT};
std::atomic<int> g_gatewaySteps{1};
std::atomic<int> g_sentPackets{0};

// An index out of range becomes the default size, not the nearest valid one.
int CorrectIndex(int aIndex)
{
    return aIndex < 0 || aIndex >= KW_VIDEO_SIZE_COUNT ? KW_VIDEO_SIZE_DEFAULT : aIndex;
}

// Stored form from the engine's value, and back.
int StoredFromEngine(int aType, int aValue)
{
    // Contrast is stored around zero: the engine's 20 is kept as 4, and EngineFromStored makes it
    // 20 again.
    if (aType == KW_FILTER_CONTRAST) {
        return aValue - kContrastOffset;
    }
    if (aType == KW_FILTER_SHARPNESS) {
        // Sharpness is shifted by 32, but 0 passes unshifted in both directions: the engine's 40
        // is kept as 8, and 0 stays 0.
        return aValue != 0 ? aValue - kSharpnessOffset : 0;
    }
    return aValue;
}

int EngineFromStored(int aType, int aValue)
{
    if (aType == KW_FILTER_CONTRAST) {
        return aValue + kContrastOffset;
    }
    if (aType == KW_FILTER_SHARPNESS) {
        return aValue != 0 ? aValue + kSharpnessOffset : 0;
    }
    return aValue;
}

} // namespace

// On failure both outputs keep their old values, so callers must check the result or correct the
// index first.
bool KwVideoSizeOf(int aIndex, int* aWidth, int* aHeight)
{
    if (aIndex < 0 || aIndex >= KW_VIDEO_SIZE_COUNT) {
        return false;
    }
    *aWidth = kSizes[aIndex].width;
    *aHeight = kSizes[aIndex].height;
    return true;
}

// Gives the code, not the index: 640x480 gives 4. A size of 0x0 means none and gives 0, while a
// size that matches no entry exactly gives -1.
int KwVideoCodeOfSize(int aWidth, int aHeight)
{
    if (aWidth == 0 && aHeight == 0) {
        return 0;
    }
    for (int i = 0; i < KW_VIDEO_SIZE_COUNT; ++i) {
        if (kSizes[i].width == aWidth && kSizes[i].height == aHeight) {
            return i + 1;
        }
    }
    return -1;
}

// Negative steps count as 2, and 0 gives the lowest rate of 65536. The upper limit is applied
// before the multiplication, so the product stays bounded.
int KwVideoBitRateOf(int aSteps)
{
    if (aSteps < 0) {
        aSteps = 2;
    }
    if (aSteps == 0) {
        return kLowestBitRate;
    }
    if (aSteps > KW_VIDEO_BANDWIDTH_MAX_STEPS) {
        aSteps = KW_VIDEO_BANDWIDTH_MAX_STEPS;
    }
    return aSteps * KW_VIDEO_BANDWIDTH_STEP;
}

// Makes a device name usable as a section name: brackets and control characters would break the
// section line, so "Cam[1]" becomes "Cam_1_". A null name gives an empty section, which ReadInt
// and WriteInt skip.
std::string KwVideoDeviceSection(const char* aName)
{
    std::string section = aName != nullptr ? aName : "";
    for (char& c : section) {
        // As a signed char, a byte above 0x7F would be negative and count as below 0x20, so
        // non-ASCII names would be replaced.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '[' || c == ']') {
            c = '_';
        }
    }
    return section;
}

const char* KwVideoFilterKey(int aType)
{
    return aType >= 0 && aType < KW_FILTER_COUNT ? kFilterKeys[aType] : "";
}

// Stored as given; ApplySize corrects the index and limits the steps when they are used.
void KwVideoSetGatewayDefaults(int aSizeIndex, int aSteps)
{
    g_gatewaySizeIndex = aSizeIndex;
    g_gatewaySteps = aSteps;
}

int KwVideoGatewaySizeIndex()
{
    return g_gatewaySizeIndex;
}

int KwVideoGatewaySteps()
{
    return g_gatewaySteps;
}

CameraChannel::CameraChannel() = default;

CameraChannel::~CameraChannel()
{
    KW_INFO_TRACE("CameraChannel::~CameraChannel, ssrc: " << m_ssrcId.GetBuffer() << ", channelid: " << m_nEncodeId);
    // The view is detached from this channel before it is destroyed.
    if (m_pView != nullptr) {
        m_pView->Detach();
        KW_INFO_TRACE("CameraChannel::~CameraChannel, destroy m_pView: " << (const void*)m_pView);
        m_pView->Destroy();
        m_pView = nullptr;
    }
}

// An empty result stands for no engine or no camera. ReadInt then returns the default and WriteInt
// does nothing, so callers need no test of their own.
std::string CameraChannel::DeviceSection() const
{
    if (m_pEngine == nullptr || m_nCameraIndex < 0) {
        return std::string();
    }
    return KwVideoDeviceSection(m_pEngine->GetDeviceName(m_nCameraIndex));
}

int CameraChannel::ReadInt(const std::string& aSection, const char* aKey, int aDefault) const
{
    if (aSection.empty()) {
        return aDefault;
    }
    // The profile call returns an unsigned number; the cast gives the signed value that the
    // filters need.
    return static_cast<int>(GetPrivateProfileIntA(aSection.c_str(), aKey, aDefault, KwAVSettingsPath().c_str()));
}

void CameraChannel::WriteInt(const std::string& aSection, const char* aKey, int aValue) const
{
    if (aSection.empty()) {
        return;
    }
    std::string text = std::to_string(aValue);
    WritePrivateProfileStringA(aSection.c_str(), aKey, text.c_str(), KwAVSettingsPath().c_str());
}

// CorrectIndex comes first so that KwVideoSizeOf finds an entry and writes both dimensions. Index
// 1 gives 320x240.
void CameraChannel::ApplySize(int aIndex, int aSteps)
{
    KwVideoSizeOf(CorrectIndex(aIndex), &m_videoParam.width, &m_videoParam.height);
    m_videoParam.bitrate = KwVideoBitRateOf(aSteps);
}

// Fills the whole parameter record without touching the engine. LoadCaptureParam later replaces
// only codec, frame rate, size, bit rate and VBR, so the key frame and quantizer fields keep what
// is set here.
void CameraChannel::InitParam()
{
    const std::string section = DeviceSection();
    const int index = ReadInt(section, "resolution", 1);
    const int steps = ReadInt(section, "netbandwidth", 2);
    m_videoParam.codec = KW_VIDEO_CODEC_H264;
    // The codec is reset in the file too, since LoadCaptureParam reads it from there when the
    // device opens.
    WriteInt(section, "nCodecType", 0);
    ApplySize(index, steps);
    KW_INFO_TRACE("CameraChannel::InitParam, default size: " << m_videoParam.width << "x" << m_videoParam.height
                                                             << ", bitrate: " << m_videoParam.bitrate);
    m_videoParam.fps = kDefaultFps;
    m_videoParam.keyFrameInterval = kKeyFrameInterval;
    m_videoParam.refeFrame = kRefFramePercent;
    m_videoParam.bQuantMethodFlag = 0;
    m_videoParam.qp = 0;
    m_videoParam.iFramePeriod = 0;
    m_videoParam.reserved = kKeyFrameInterval;
    m_videoParam.IsVBR = 1;
    m_nViewWidth = m_videoParam.width;
    m_nViewHeight = m_videoParam.height;
}

// Returns a pointer into this object, so later calls change what it points to.
VIDEO_PARAMETER_SETTING* CameraChannel::LoadCaptureParam()
{
    const std::string section = DeviceSection();
    m_videoParam.codec = ReadInt(section, "nCodecType", 0);
    m_videoParam.fps = ReadInt(section, "fps", kDefaultFps);
    // The device's own size and bandwidth stay in the file, unused while the channel serves the
    // gateway.
    if (m_bSend323) {
        ApplySize(g_gatewaySizeIndex, g_gatewaySteps);
    } else {
        ApplySize(ReadInt(section, "resolution", 1), ReadInt(section, "netbandwidth", 2));
    }
    m_videoParam.IsVBR = ReadInt(section, "bVBRFlag", 1);
    return &m_videoParam;
}

int CameraChannel::OpenDevice()
{
    KW_STATE_TRACE_THIS("CameraChannel::OpenDevice(" << m_nCameraIndex << ") Enter.");
    KW_ASSERTE_RETURN(m_pEngine, KW_ERROR_NOT_INITIALIZED);
    // StartSend calls this on each start, so a channel that is already open counts as success and
    // is not created twice.
    if (m_bOpened) {
        KW_INFO_TRACE_THIS("CameraChannel::OpenDevice, already started.");
        return 0;
    }
    int rv = m_pEngine->CreateCaptureChannel(&m_nEncodeId, m_ssrcId.GetBuffer());
    if (rv != 0) {
        KW_ERROR_TRACE_THIS("CameraChannel::OpenDevice, CreateChannel failed: " << rv);
        return KW_ERROR_FAILURE;
    }
    // With a negative index the channel is opened without a device, and no parameters are set.
    if (m_nCameraIndex >= 0) {
        KW_INFO_TRACE("CameraChannel::OpenDevice, [encodeid|cameraindex|name]: "
                      << m_nEncodeId << " | " << m_nCameraIndex << " | " << DeviceSection());
        rv = m_pEngine->SetCaptureDevice(m_nEncodeId, m_nCameraIndex);
        if (rv != 0) {
            KW_ERROR_TRACE_THIS("CameraChannel::OpenDevice, SetCaptureDevice failed: " << rv);
            return KW_ERROR_FAILURE;
        }
        // The file section depends on the device, and the parameters go to the engine only after
        // the device is chosen.
        LoadCaptureParam();
        rv = m_pEngine->SetCaptureParameter(m_nEncodeId, m_ssrcId.GetBuffer(), &m_videoParam);
        if (rv != 0) {
            KW_ERROR_TRACE_THIS("CameraChannel::OpenDevice, SetCaptureParameter failed: " << rv);
            return KW_ERROR_FAILURE;
        }
    }
    // Set only when every step has succeeded; a failed open is tried again from the start.
    m_bOpened = TRUE;
    KW_INFO_TRACE_THIS("CameraChannel::OpenDevice(" << m_nCameraIndex << ") Leave opened: " << 1);
    return 0;
}

// Moves the channel to the camera now in m_nCameraIndex. That camera has its own settings section,
// so the parameters are loaded and sent again after the device is set.
int CameraChannel::ResCameraIndex()
{
    KW_STATE_TRACE_THIS("CameraChannel::ResCameraIndex(" << m_nCameraIndex << "-" << m_nEncodeId << ") Enter.");
    KW_ASSERTE_RETURN(m_pEngine, KW_ERROR_NOT_INITIALIZED);
    if (m_nEncodeId == 0) {
        m_pEngine->SwitchCamera(0, m_nCameraIndex);
    }
    int rv = m_pEngine->SetCaptureDevice(m_nEncodeId, m_nCameraIndex);
    if (rv != 0) {
        KW_ERROR_TRACE_THIS("CameraChannel::ResCameraIndex, SetCaptureDevice failed: " << rv);
        return KW_ERROR_FAILURE;
    }
    LoadCaptureParam();
    rv = m_pEngine->SetCaptureParameter(m_nEncodeId, m_ssrcId.GetBuffer(), &m_videoParam);
    if (rv != 0) {
        KW_ERROR_TRACE_THIS("CameraChannel::ResCameraIndex, SetCaptureParameter failed: " << rv);
        return KW_ERROR_FAILURE;
    }
    KW_STATE_TRACE_THIS("CameraChannel::ResCameraIndex(" << m_nCameraIndex << "-" << m_nEncodeId << ") Leave.");
    return 0;
}

int CameraChannel::StartSend(BOOL aSend)
{
    KW_INFO_TRACE("CameraChannel::StartSend [encodeId|cameraIndex|ssrdid|name]: "
                  << m_nEncodeId << " | " << m_nCameraIndex << " | " << m_ssrcId.GetBuffer());
    KW_ASSERTE_RETURN(m_pEngine, KW_ERROR_NOT_INITIALIZED);
    if (OpenDevice() != 0) {
        KW_ERROR_TRACE_THIS("CameraChannel::StartSend opendevice failed. ");
        return KW_ERROR_FAILURE;
    }
    // Sending is sticky: a call with FALSE while the channel sends does not turn it into a
    // preview. Only StopSend(FALSE) or a failed Start clears the flag.
    if (!m_bsendind) {
        m_bsendind = aSend;
    }
    if (m_bsendind) {
        int rv = m_pEngine->Start(m_nEncodeId);
        if (rv != 0) {
            KW_ERROR_TRACE_THIS("CameraChannel::StartSend, Start (" << m_nEncodeId << ") failed: " << rv);
            // Cleared so that OnSendDataIndication drops packets and the next call decides afresh.
            m_bsendind = FALSE;
            return KW_ERROR_FAILURE;
        }
    } else {
        // A failed preview is only logged, and the setup below still runs.
        int rv = m_pEngine->StartPreview(m_nEncodeId);
        if (rv != 0) {
            KW_ERROR_TRACE_THIS("CameraChannel::StartSend, StartPreview failed: " << rv);
        }
    }
    for (int type = 0; type < KW_FILTER_COUNT; ++type) {
        // Starts from the held value because GetVideoFilterParam leaves it alone when there is no
        // camera. With a camera, the saved setting wins over the device's own value, and
        // SetVideoFilterParam then sends it to the engine.
        int value = m_filters[type].value;
        GetVideoFilterParam(type, &value, TRUE);
        SetVideoFilterParam(type, value, TRUE);
    }
    // Without a channel the engine gets a null sink.
    ZrCaptureDataSink* sink = m_pChannel != nullptr ? static_cast<ZrCaptureDataSink*>(m_pChannel) : nullptr;
    int rv = m_pEngine->SetCaptureDataSink(m_nEncodeId, sink);
    if (rv != 0) {
        KW_ERROR_TRACE_THIS("CameraChannel::StartSend, SetCaptureDataSink failed: " << rv);
    }
    m_pEngine->SetEngineApplyMode(0);
    m_pEngine->SetSessionModePLC(1);
    m_bStarted = TRUE;
    KW_INFO_TRACE_THIS("CameraChannel::StartSend, End.");
    return 0;
}

// With TRUE the wish to send survives, so a later StartSend(FALSE) sends again. With FALSE it
// ends, even if the device was never opened.
int CameraChannel::StopSend(BOOL aShutdownCamera)
{
    KW_INFO_TRACE("CameraChannel::StopSend(), Enter. ssrcid: " << m_ssrcId.GetBuffer());
    if (m_pEngine == nullptr) {
        return KW_ERROR_NULL_POINTER;
    }
    if (!aShutdownCamera) {
        // Cleared before the engine stops, so packets that still arrive meanwhile are dropped.
        m_bsendind = FALSE;
        KW_INFO_TRACE_THIS("CameraChannel::StopSend(), set m_bsendind: " << 0);
    }
    if (!m_bOpened) {
        KW_INFO_TRACE("CameraChannel::StopSend(), not start yet.");
        return 0;
    }
    if (m_pEngine->Stop(m_nEncodeId, aShutdownCamera) != 0) {
        KW_ERROR_TRACE("CameraChannel::StopSend(), failed.");
        return KW_ERROR_FAILURE;
    }
    // m_bOpened stays set, so the next StartSend reuses the engine channel.
    m_bStarted = FALSE;
    KW_INFO_TRACE("CameraChannel::StopSend(), End.");
    return 0;
}

void CameraChannel::GetCaptureParam(VideoCaptureParam* aParam, BOOL)
{
    KW_ASSERTE_RETURN_VOID(aParam);
    // A rate of 0 is reported as the default, here 15 frames and below 262144 bit/s.
    aParam->nFps = m_videoParam.fps != 0 ? m_videoParam.fps : kDefaultFps;
    aParam->nWidth = m_videoParam.width;
    aParam->nHeight = m_videoParam.height;
    aParam->nBitRate = m_videoParam.bitrate != 0 ? m_videoParam.bitrate : kDefaultBitRate;
    aParam->nCodecType = m_videoParam.codec;
    aParam->bVBR = m_videoParam.IsVBR;
    const int code = KwVideoCodeOfSize(m_videoParam.width, m_videoParam.height);
    // For a size outside the table nResolution keeps the caller's value, as nLogged always does,
    // so the caller should fill the record first.
    if (code >= 0) {
        aParam->nResolution = code;
    }
    KW_INFO_TRACE("CameraChannel::GetCaptureParam : "
                  << m_ssrcId.GetBuffer() << "(" << aParam->bVBR << "-" << aParam->nBitRate << "-" << aParam->nCodecType
                  << "-" << aParam->nLogged << "-" << aParam->nFps << "-" << aParam->nHeight << "-" << aParam->nWidth
                  << "-" << aParam->nResolution << ")");
}

void CameraChannel::SetCaptureParam(const VideoCaptureParam* aParam, BOOL aApply)
{
    KW_ASSERTE_RETURN_VOID(aParam);
    KW_INFO_TRACE("CameraChannel::SetCaptureParam : "
                  << m_ssrcId.GetBuffer() << "(" << aParam->bVBR << "-" << aParam->nBitRate << "-" << aParam->nCodecType
                  << "-" << aParam->nLogged << "-" << aParam->nFps << "-" << aParam->nHeight << "-" << aParam->nWidth
                  << "-" << aParam->nResolution << ")");
    // Counts only for the gateway; the other branch overwrites it with H.264.
    m_videoParam.codec = aParam->nCodecType;
    // The record may come from a peer: frame rate and bit rate stay within what a camera can send.
    m_videoParam.fps = aParam->nFps < 0 ? 0 : (aParam->nFps > KW_VIDEO_MAX_FPS ? KW_VIDEO_MAX_FPS : aParam->nFps);
    if (m_bSend323) {
        // The record's size and bit rate are ignored here; its codec and frame rate still count.
        ApplySize(g_gatewaySizeIndex, g_gatewaySteps);
        m_videoParam.IsVBR = 0;
        // The only table entry 720 wide is 720x576, so the result is 704x576, which is again an
        // entry and keeps a valid code.
        if (m_videoParam.codec == KW_VIDEO_CODEC_H263 && m_videoParam.width == 720) {
            m_videoParam.width = 704;
            KW_INFO_TRACE("CameraChannel::SetCaptureParam :263 force to 704");
        }
    } else {
        m_videoParam.codec = KW_VIDEO_CODEC_H264;
        // Code 0 means no size. Otherwise code 4 becomes index 3 and 640x480; the record's own
        // nWidth and nHeight are not used.
        if (aParam->nResolution == 0) {
            m_videoParam.width = 0;
            m_videoParam.height = 0;
        } else {
            KwVideoSizeOf(CorrectIndex(aParam->nResolution - 1), &m_videoParam.width, &m_videoParam.height);
        }
        m_videoParam.IsVBR = aParam->bVBR;
        const int most = KW_VIDEO_BANDWIDTH_MAX_STEPS * KW_VIDEO_BANDWIDTH_STEP;
        m_videoParam.bitrate = aParam->nBitRate < 0 ? 0 : (aParam->nBitRate > most ? most : aParam->nBitRate);
    }
    // Without aApply the values are only held: neither the engine nor the file sees them.
    if (!aApply || m_pEngine == nullptr) {
        return;
    }
    m_pEngine->SetCaptureParameter(m_nEncodeId, m_ssrcId.GetBuffer(), &m_videoParam);
    m_pEngine->SetH264CompatibilityFlag(m_nEncodeId, m_bSend323 != 0 ? 1 : 0);
    const std::string section = DeviceSection();
    WriteInt(section, "nCodecType", m_videoParam.codec);
    WriteInt(section, "fps", m_videoParam.fps);
    WriteInt(section, "height", m_videoParam.height);
    WriteInt(section, "width", m_videoParam.width);
    WriteInt(section, "bVBRFlag", m_videoParam.IsVBR);
    WriteInt(section, "bitRate", m_videoParam.bitrate);
    const int code = KwVideoCodeOfSize(m_videoParam.width, m_videoParam.height);
    // The file holds the index, so code 4 is stored as 3. An unknown size is stored as 0, which is
    // 176x144. A size of 0x0 has code 0 and is stored as -1, an index that CorrectIndex turns into
    // the default.
    WriteInt(section, "resolution", code < 0 ? 0 : code - 1);
    // LoadCaptureParam restores the rate from these steps and does not read "bitRate". The
    // division drops the remainder, and a rate below one step is stored as 0, which loads as
    // 65536.
    WriteInt(section, "netbandwidth", m_videoParam.bitrate / KW_VIDEO_BANDWIDTH_STEP);
}

void CameraChannel::GetVideoFilterParam(int aType, int* aValue, BOOL aQueryDevice)
{
    KW_ASSERTE_RETURN_VOID(aValue);
    if (aType < 0 || aType >= KW_FILTER_COUNT) {
        KW_WARNING_TRACE("CVideoChannel::GetVideoFilterParam not support type.");
        return;
    }
    // Answers from memory, without the engine or the file.
    if (!aQueryDevice) {
        *aValue = m_filters[aType].value;
        return;
    }
    KW_ASSERTE_RETURN_VOID(m_pEngine);
    FilterProperty& filter = m_filters[aType];
    // The engine's value is put into stored form first, so it can serve as the default where the
    // file has no entry. filter.value keeps the device's value, while the caller gets the saved
    // one.
    m_pEngine->GetCapturePropertyInt(m_nEncodeId, aType, &filter.value);
    filter.value = StoredFromEngine(aType, filter.value);
    if (m_nCameraIndex >= 0) {
        *aValue = ReadInt(DeviceSection(), kFilterKeys[aType], filter.value);
    }
    filter.enabled = *aValue != 0;
    KW_INFO_TRACE("CVideoChannel::GetVideoFilterParam [" << aType << "]: " << filter.value << ", channel: "
                                                         << m_nEncodeId << ", devindex: " << m_nCameraIndex);
}

void CameraChannel::SetVideoFilterParam(int aType, int aValue, BOOL aApply)
{
    if (aType < 0 || aType >= KW_FILTER_COUNT) {
        KW_WARNING_TRACE("CVideoChannel::SetVideoFilterParam not support type.");
        return;
    }
    // Held in stored form even when it is not applied, so StartSend can use it later.
    m_filters[aType] = {aValue, TRUE};
    if (!aApply) {
        return;
    }
    KW_ASSERTE_RETURN_VOID(m_pEngine);
    WriteInt(DeviceSection(), kFilterKeys[aType], aValue);
    // Deinterlacing is switched by its value; the other filters are always enabled and carry only
    // a level.
    const int enable = aType == KW_FILTER_DEINTERLACE ? aValue : 1;
    m_pEngine->SetCaptureProperty(m_nEncodeId, aType, EngineFromStored(aType, aValue), enable);
}

void CameraChannel::OnSendDataIndication(int aPacketType, const uint8_t* aData, int aLength)
{
    // The SSRC is written to bytes 8 to 11, so a packet must hold at least the 12-byte RTP header.
    if (!m_bsendind || aData == nullptr || aLength < kRtpHeader) {
        return;
    }
    int kind = -1;
    // Translates the engine's packet types into the kinds that SendPacket takes. Types not listed,
    // such as 4, are dropped.
    switch (aPacketType) {
    case 0:
        kind = 3;
        break;
    case 1:
        kind = 1;
        break;
    case 2:
        kind = 2;
        break;
    case 3:
        kind = 0;
        break;
    case 5:
        kind = 4;
        break;
    default:
        return;
    }
    // The engine's data is const, so the SSRC is changed in a copy. Packets of up to 2048 bytes
    // fit on the stack and need no allocation.
    uint8_t local[kStackPacket];
    std::vector<uint8_t> large;
    uint8_t* copy = local;
    if (aLength > kStackPacket) {
        large.resize(static_cast<size_t>(aLength));
        copy = large.data();
    }
    memcpy(copy, aData, static_cast<size_t>(aLength));
    // RTP fields are in network byte order.
    const uint32_t ssrc = htonl(m_ssrcId.GetBuffer());
    memcpy(copy + 8, &ssrc, sizeof(ssrc));
    if (m_pChannel != nullptr) {
        m_pChannel->SendPacket(m_ssrcId, kind, copy, aLength);
    }
    // fetch_add returns the count before this packet, hence the + 1. The counter is shared by all
    // channels, so the log line appears once per 1000 packets of all cameras together. Bytes 2 and
    // 3 are the RTP sequence number: 0x01 and 0x2C log as 300.
    if (g_sentPackets.fetch_add(1) + 1 >= kPacketsPerLog) {
        g_sentPackets = 0;
        KW_INFO_TRACE("CVideoChannel::OnSendDataIndication, send 1000 packets, currtsequence: "
                      << ((static_cast<unsigned>(copy[2]) << 8) | copy[3]));
    }
}
