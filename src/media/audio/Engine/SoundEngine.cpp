#include "SoundEngine.h"

#include "AudioCodecTable.h"
#include "AudioDev.h"
#include "DrCpuInfo.h"
#include "DravoToolkit.h"
#include "KwPlatformMmTimer.h"
#include "RecordChannel.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

constexpr int kBitRateFloor = 15000;

const char* Bool(int aOn)
{
    return aOn ? "TRUE" : "FALSE";
}

const char* QualityName(int aQuality)
{
    switch (aQuality) {
    case 0:
        return "AUDIO_QUALITY_LOW";
    case 1:
        return "AUDIO_QUALITY_NORMAL";
    case 2:
        return "AUDIO_QUALITY_HIGH";
    default:
        return "INVALID QUALITY";
    }
}

} // namespace

void* SoundEngine::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void SoundEngine::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

SoundEngine::SoundEngine()
{
    SoundEngine_SetInstance(this);
}

const char* SoundEngine::GetVersion()
{
    return SoundEngine_GetDescription();
}

int SoundEngine::Initialize(SoundEngineInitParam aParam)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Initialize: %s", SoundEngine_GetDescription());
    const ZR_CPU_INFO* cpu = Zr_GetCpuInfo();
    uint32_t f = cpu->features;
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "CPU VendorID = %s, Ext = %d, MMX=%s,MMXEXT=%s,3DNOW=%s,3DNOWEXT=%s,SSE=%s,SSE2=%s,SSE3=%s",
                   cpu->vendor, static_cast<int>(f), Bool(f & 0x02), Bool(f & 0x04), Bool(f & 0x08), Bool(f & 0x10),
                   Bool(f & 0x40), Bool(f & 0x80), Bool(f & 0x100));
    if (m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::Initialize: Re-initialize!!!");
        SetSink(aParam.sink);
        if (aParam.framesPerPacket != m_framesPerPacket)
            (void)SetFramesPerPacket(aParam.framesPerPacket);
        if (aParam.codecType != m_codecType)
            return SetCodecType(aParam.codecType);
        return SE_OK;
    }
    m_sink.exchange(aParam.sink);
    m_bitRateFloor = aParam.bitRateFloor;
    m_initialized = 1;
    int result = SetCodecType(aParam.codecType);
    if (result != SE_OK) {
        m_initialized = 0;
        return result;
    }
    if (SetFramesPerPacket(aParam.framesPerPacket) == SE_ERR_FPP_ADJUSTED) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::Initialize: invalid frames per packet(%d), adjuest to %d",
                       aParam.framesPerPacket, m_framesPerPacket);
    }
    if (!SoundEngine_CreateInternalDevMgr()) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::Initialize: Failed to create DeviceManager.");
        m_initialized = 0;
        return SE_ERR_THREAD;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Initialize: Finish.");
    if (timeBeginPeriod(1) == 0)
        ++m_timerPeriods;
    return SE_OK;
}

void SoundEngine::Destroy()
{
    bool released = false;
    bool clean = SoundEngine_Guard("SoundEngine::Destroy", [&] {
        m_initialized = 0;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Destroy");
        DeleteRecordChannel();
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteMixingChannel.");
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteAllPlaybackChannels.");
        if (AudioDev* device = SoundEngine_TakeDevice()) {
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Destroy: delete mixer");
            device->Close();
            delete device;
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Destroy: delete the instance of SoundEngine...");
        released = true;
    });
    (void)clean;
    int periods = m_timerPeriods;
    if (released || SoundEngine_GetInstance() == this)
        Release();
    for (int i = 0; i < periods; ++i)
        timeEndPeriod(1);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "+-------------The instance of ISoundEngine is destroyed!-------------+");
}

bool SoundEngine::Capturing() const
{
    RecordChannel* record = m_record.load();
    return record && record->IsCapturing();
}

void SoundEngine::DeleteRecordChannel()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteRecordChannel.");
    RecordChannel* record = m_record.load();
    if (!record)
        return;
    (void)record->Stop();
    record->Term();
    m_record.exchange(nullptr);
    SoundEngine_Guard("SoundEngine::OnDeleteRecordChannel", [&] { delete record; });
}

void SoundEngine::SendPacket(const uint8_t* aPacket, int aLength, int aLevel)
{
    ISoundEngineSink* sink = m_sink.load();
    if (!sink)
        return;
    SoundEngine_Guard(
        "ISoundEngineSink->OnRecordedDataIndicate", [&] { sink->OnRecordedDataIndicate(aPacket, aLength, aLevel); },
        &m_sinkBudget);
}

void SoundEngine::NotifyChannelStarted(int aChannel)
{
    ISoundEngineSink* sink = m_sink.load();
    if (sink)
        SoundEngine_Guard("ISoundEngineSink->OnChannelStarted", [&] { sink->OnChannelStarted(aChannel); });
}

void SoundEngine::NotifyChannelStopped(int aChannel)
{
    ISoundEngineSink* sink = m_sink.load();
    if (sink)
        SoundEngine_Guard("ISoundEngineSink->OnChannelStopped", [&] { sink->OnChannelStopped(aChannel); });
}

void SoundEngine::Release()
{
    m_sink.exchange(nullptr);
    SoundEngine_SetInstance(nullptr);
    EngineAddRef(-1, DRAVO_ENGINE_AUDIO);
    delete this;
}

void SoundEngine::SetSink(ISoundEngineSink* aSink)
{
    if (m_sink.load() != aSink)
        m_sink.exchange(aSink);
}

int SoundEngine::EnableRawDataIndicate(int aChannel, int aEnable)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::EnableRawDataIndicate(%d, %s)", aChannel, Bool(aEnable));
    return m_initialized ? SE_ERR_NOT_SUPPORTED : SE_ERR_NOT_INITIALIZED;
}

int SoundEngine::EnableRawDataIndicateForUser(uint32_t aUser, int aEnable)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::EnableRawDataIndicateForUser(%u, %s)", aUser, Bool(aEnable));
    return m_initialized ? SE_ERR_NOT_SUPPORTED : SE_ERR_NOT_INITIALIZED;
}

int SoundEngine::SetRawDataExportRate(int aRate)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetRawDataExportRate(%d)", aRate);
    return m_initialized ? SE_ERR_NOT_SUPPORTED : SE_ERR_NOT_INITIALIZED;
}

int SoundEngine::SetCodecType(int aType)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetCodecType(%s)", AudioCodec_GetName(aType));
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    if (GetChannelStatus(SOUNDENGINE_ALL_CHANNEL_ID) == SE_STATUS_RUNNING)
        return SE_STATUS_RUNNING;
    if (aType == m_codecType)
        return SE_OK;
    if (!AudioCodec_IsValid(aType)) {
        m_codecType = 0;
        return SE_ERR_INVALID_CODEC;
    }
    m_codecType = aType;
    if (aType != SE_CODEC_G729 && m_framesPerPacket > kMaxFramesPerPacket) {
        m_framesPerPacket = kMaxFramesPerPacket;
        m_encoder.framesPerPacket = m_framesPerPacket;
    }
    LoadBitRateLimits();
    if (RecordChannel* record = m_record.load())
        (void)record->Init(record->Ssrc());
    return SE_OK;
}

int SoundEngine::SetQuality(int aQuality)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetQuality(%s)", QualityName(aQuality));
    switch (aQuality) {
    case 0:
        return SetBitRate(10000);
    case 1:
        return SetBitRate(15000);
    case 2:
        return SetBitRate(32000);
    default:
        return SE_ERR_NOT_SUPPORTED_ARG;
    }
}

void SoundEngine::LoadBitRateLimits()
{
    m_defaultBitRate = AudioCodec_GetDefaultBitRate(m_codecType);
    m_minBitRate = AudioCodec_GetMinBitRate(m_codecType);
    m_maxBitRate = AudioCodec_GetMaxBitRate(m_codecType);
    m_bitRate = m_defaultBitRate;
    if (m_bitRateFloor == 1 && m_codecType == SE_CODEC_VXWC_16K_20MS && m_defaultBitRate < kBitRateFloor)
        m_bitRate = kBitRateFloor;
    m_encoder.bitRate = m_bitRate;
}

int SoundEngine::SetBitRate(int aBitRate)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetBitRate(%d)", aBitRate);
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    if (!AudioCodec_IsValid(m_codecType))
        return SE_ERR_INVALID_CODEC;
    // Until a record channel loads them, the limits are the current codec's.
    if (m_minBitRate < 0 && m_maxBitRate < 0)
        LoadBitRateLimits();
    if (aBitRate < 0) {
        if (m_bitRate == m_defaultBitRate)
            return SE_OK;
        m_bitRate = m_defaultBitRate;
        m_encoder.bitRate = m_bitRate;
        return SE_ERR_NOT_INITIALIZED;
    }
    int clamped = aBitRate < m_minBitRate ? m_minBitRate : aBitRate > m_maxBitRate ? m_maxBitRate : aBitRate;
    if (clamped == m_bitRate)
        return SE_OK;
    m_bitRate = clamped;
    m_encoder.bitRate = m_bitRate;
    if (RecordChannel* record = m_record.load())
        record->ControlEncoder(SE_CODEC_CTL_SET_BITRATE);
    return clamped != aBitRate ? SE_ERR_BITRATE_ADJUSTED : SE_OK;
}

int SoundEngine::SetVBR(int aOn)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetVBR(%s)", Bool(aOn));
    return SE_ERR_NOT_SUPPORTED;
}

int SoundEngine::SetFramesPerPacket(int aCount)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetFramesPerPacket(%d)", aCount);
    if (!AudioCodec_IsValid(m_codecType))
        return SE_ERR_INVALID_CODEC;
    int result = SE_OK;
    int count = aCount;
    if (count <= 0) {
        count = 1;
        result = SE_ERR_FPP_ADJUSTED;
    } else if (count > kMaxFramesPerPacket) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::SetFramesPerPacket(%d), Invalid frame per packet",
                       kMaxFramesPerPacket);
        count = kMaxFramesPerPacket;
        result = SE_ERR_FPP_ADJUSTED;
    }
    if (count != m_framesPerPacket) {
        m_framesPerPacket = count;
        m_encoder.framesPerPacket = count;
        if (RecordChannel* record = m_record.load())
            record->ControlEncoder(SE_CODEC_CTL_RESET);
    }
    return result;
}

int SoundEngine::SetSwitch(const char* aName, int32_t aBit, int aOn)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::%s(%s)", aName, Bool(aOn));
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    if (!AudioCodec_IsValid(m_codecType))
        return SE_ERR_INVALID_CODEC;
    if (aOn)
        m_preprocess |= aBit;
    else
        m_preprocess &= ~aBit;
    if (Capturing())
        m_record.load()->ResetPreprocessCtrl();
    return SE_OK;
}

int SoundEngine::SetEchoCancellationStatus(int aOn)
{
    return SetSwitch("SetEchoCancellationStatus", SE_PREPROCESS_ECHO, aOn);
}

int SoundEngine::SetAGCStatus(int aOn)
{
    return SetSwitch("SetAGCStatus", SE_PREPROCESS_AGC, aOn);
}

int SoundEngine::SetVADStatus(int aOn)
{
    return SetSwitch("SetVADStatus", SE_PREPROCESS_VAD, aOn);
}

int SoundEngine::SetDenoiseStatus(int aOn)
{
    return SetSwitch("SetDenoiseStatus", SE_PREPROCESS_DENOISE, aOn);
}

int SoundEngine::CreateRecordChannel(uint32_t aSsrc)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::CreateRecordChannel");
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreateRecordChannel: audio engine is not initialized!");
        return SE_ERR_NOT_INITIALIZED;
    }
    if (RecordChannel* record = m_record.load()) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::CreateRecordChannel: record channel already exists!");
        if (record->IsCapturing()) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::CreateRecordChannel: record channel is running!");
            return SE_ERR_CAPTURING;
        }
        record->SetSSRC(aSsrc);
        return record->Init(record->Ssrc());
    }
    RecordChannel* record = new RecordChannel(this);
    if (!record) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "SoundEngine::CreateRecordChannel: Insufficient memory to create record channel");
        return SE_ERR_NO_MEMORY;
    }
    LoadBitRateLimits();
    int result = record->Init(aSsrc);
    if (result != SE_OK) {
        delete record;
        return result;
    }
    m_record.exchange(record);
    return SE_OK;
}

int SoundEngine::CreatePlaybackChannel(int* aResult)
{
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreatePlaybackChannel: audio engine is not initialized!");
        if (aResult)
            *aResult = SE_ERR_NOT_INITIALIZED;
        return -1;
    }
    if (aResult)
        *aResult = SE_ERR_NOT_SUPPORTED;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::CreatePlaybackChannel: ID = %d", -1);
    return -1;
}

int SoundEngine::CreatePcmDataChannel(SoundEnginePcmDataCallback aCallback, void*, int, int* aResult)
{
    int result = SE_ERR_NOT_SUPPORTED;
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreatePcmDataChannel: audio engine is not initialized!");
        result = SE_ERR_NOT_INITIALIZED;
    } else if (!aCallback) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreatePcmDataChannel: callback is empty!");
        result = SE_ERR_NOT_SUPPORTED_ARG;
    }
    if (aResult)
        *aResult = result;
    return -1;
}

int SoundEngine::DeleteChannel(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteChannel(%d)", aChannel);
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::DeleteChannel(%d): audio engine is not initialized", aChannel);
        return SE_ERR_NOT_INITIALIZED;
    }
    if (aChannel > 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::DeleteChannel(%d): Unable to find play channel.", aChannel);
        return SE_ERR_NO_CHANNEL;
    }
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID || aChannel == SOUNDENGINE_ALL_CHANNEL_ID)
        DeleteRecordChannel();
    return SE_OK;
}

int SoundEngine::Start(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Start(%d)", aChannel);
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    if (!AudioCodec_IsValid(m_codecType))
        return SE_ERR_INVALID_CODEC;
    RecordChannel* record = m_record.load();
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID) {
        if (!record)
            return SE_ERR_NO_CHANNEL;
        if (record->IsCapturing())
            return SE_OK;
        m_sinkBudget = 10;
        return record->StartCapture();
    }
    if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID) {
        if (record && !record->IsCapturing()) {
            m_sinkBudget = 10;
            if (record->StartCapture() != SE_OK)
                ZR_LOG_WRITE_A(ZrLogLevelWarning,
                               "SoundEngine::Start(ALL_CHANNEL): Invalid record device, start record failed.");
        } else if (!record) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "SoundEngine::Start(ALL_CHANNEL): Invalid record device, start record failed.");
        }
        if (record)
            return SE_OK; // no playback channels yet
    }
    if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID || aChannel == SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID)
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::Start: no channel.");
    return SE_ERR_NO_CHANNEL;
}

int SoundEngine::Stop(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Stop(%d)", aChannel);
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    RecordChannel* record = m_record.load();
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID) {
        if (!record)
            return SE_ERR_NO_CHANNEL;
        (void)record->Stop();
        return SE_OK;
    }
    if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID) {
        if (record)
            (void)record->Stop();
        return SE_OK;
    }
    return SE_ERR_NO_CHANNEL;
}

int SoundEngine::GetChannelStatus(int aChannel)
{
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    if (aChannel > 0)
        return SE_ERR_NO_CHANNEL;
    if ((aChannel == SOUNDENGINE_RECORD_CHANNEL_ID || aChannel == SOUNDENGINE_ALL_CHANNEL_ID) && Capturing())
        return SE_STATUS_RUNNING;
    return SE_STATUS_NOT_RUNNING;
}

int SoundEngine::ReceivePacket(int, const uint8_t*, int)
{
    return SE_STATUS_NOT_RUNNING;
}

void SoundEngine::OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    ISoundEngineSink* sink = m_sink.load();
    switch (aMessage) {
    case SE_WM_SYS_VOLUME:
        if (sink) {
            SoundEngine_Guard("ISoundEngineSink->OnSysVolumeChanged",
                              [&] { sink->OnSysVolumeChanged(static_cast<int>(aWParam), static_cast<int>(aLParam)); });
        }
        break;
    case SE_WM_SYS_MUTE:
        if (sink && aWParam) {
            const auto* record = reinterpret_cast<const SoundEngineMuteRecord*>(aWParam);
            SoundEngine_Guard("ISoundEngineSink->OnSysMute",
                              [&] { sink->OnSysMute(record->lineType, record->lineName, record->mute); });
        }
        break;
    default:
        break;
    }
}
