/*
 * Turns the host's calls into work for one record channel, a list of play channels and the mixing
 * channel that plays them, and carries packets, volume changes and start or stop notices back to
 * the sink. The expected order is Initialize, create channels, Start, Stop, Destroy; the codec,
 * bit rate and preprocessing settings are kept here. The sink and the record and mixing channel
 * pointers are read with atomic loads, while the list of play channels sits behind m_channelsLock.
 * Device changes and the mixing thread's failure message arrive through OnNotify. Destroy takes
 * the channels down before the device and ends by deleting the object.
 */
#include "SoundEngine.h"

#include <cstring>
#include <new>

#include "AudioCodecTable.h"
#include "AudioDev.h"
#include "DrCpuInfo.h"
#include "DravoToolkit.h"
#include "KwPlatformMmTimer.h"
#include "KwPlatformModules.h"
#include "KwSoundDeviceNotify.h"
#include "AudioQosMeter.h"
#include "MixingChannel.h"
#include "PlayChannel.h"
#include "RecordChannel.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

// In bits per second, the unit SetBitRate takes. LoadBitRateLimits applies it to one codec only,
// and only when the host asked for the floor.
constexpr int kBitRateFloor = 15000;

// Any non-zero value counts as on, so a masked flag such as f & 0x40 can be passed without turning
// it into 0 or 1 first.
const char* Bool(int aOn)
{
    return aOn ? "TRUE" : "FALSE";
}

// For the log line only. SetQuality does its own range check, so an unknown value is logged under
// the fallback name before it is refused.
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

// Being noexcept, a null from the pool makes the new expression yield null without running the
// constructor, so whoever creates the engine has to test the pointer. The block belongs to the
// pool and goes back through the matching operator delete.
void* SoundEngine::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void SoundEngine::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

// Publishes the object as the process-wide instance as soon as it exists, before Initialize.
// Release clears that pointer again, and Destroy compares against it to decide whether the object
// still has to be released.
SoundEngine::SoundEngine()
{
    SoundEngine_SetInstance(this);
}

const char* SoundEngine::GetVersion()
{
    return SoundEngine_GetDescription();
}

// The first call sets the engine up; a later one only applies what differs in the sink, the
// packing and the codec. The bit rate floor is not read again on a repeated call. On failure
// m_initialized goes back to 0, so the other calls keep refusing and the host can try again.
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
        // The packing result is dropped here because a clamped count is still usable. The codec
        // result further down is returned, since a codec change can be refused while a channel
        // runs.
        if (aParam.framesPerPacket != m_framesPerPacket)
            (void)SetFramesPerPacket(aParam.framesPerPacket);
        if (aParam.codecType != m_codecType)
            return SetCodecType(aParam.codecType);
        return SE_OK;
    }
    m_sink.exchange(aParam.sink);
    m_bitRateFloor = aParam.bitRateFloor;
    // Has to be set before SetCodecType, which returns SE_ERR_NOT_INITIALIZED while the flag is 0.
    // Each failing exit below takes it back.
    m_initialized = 1;
    int result = SetCodecType(aParam.codecType);
    if (result != SE_OK) {
        m_initialized = 0;
        return result;
    }
    // Needs a valid codec, so it follows SetCodecType. An adjusted count is only a warning: a
    // request for 0 frames goes on with 1, and initialisation still succeeds.
    if (SetFramesPerPacket(aParam.framesPerPacket) == SE_ERR_FPP_ADJUSTED) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::Initialize: invalid frames per packet(%d), adjuest to %d",
                       aParam.framesPerPacket, m_framesPerPacket);
    }
    if (!SoundEngine_CreateInternalDevMgr()) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::Initialize: Failed to create DeviceManager.");
        m_initialized = 0;
        return SE_ERR_THREAD;
    }
    // Comes after the device manager has been created. A failure here is not reported to the
    // caller; if no mixing channel could be allocated, a later Start of playback returns
    // SE_ERR_NO_MEMORY.
    RestartMixing();
    (void)RegisterDeviceNotify(SoundEngine_GetNotifyWindow());
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Initialize: Finish.");
    // Asks Windows for a 1 ms timer resolution. Each successful timeBeginPeriod must be matched by
    // one timeEndPeriod with the same value, so only successes are counted for Destroy.
    if (timeBeginPeriod(1) == 0)
        ++m_timerPeriods;
    return SE_OK;
}

// Tears everything down and deletes the object, so the caller must not use its pointer afterwards.
// The work runs inside SoundEngine_Guard, with the release kept outside, so that an early end of
// the guarded part does not by itself skip it.
void SoundEngine::Destroy()
{
    bool released = false;
    bool clean = SoundEngine_Guard("SoundEngine::Destroy", [&] {
        // Cleared first so that calls testing the flag are refused while the channels go away, and
        // a mixing failure message no longer restarts the mixer through OnNotify.
        m_initialized = 0;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Destroy");
        UnregisterDeviceNotify();
        DeleteRecordChannel();
        // Must run while the mixing channel still exists, because the play channels are handed to
        // it for deletion. The mixing channel itself goes next.
        DeleteAllPlaybackChannels();
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteMixingChannel.");
        if (MixingChannel* mixing = m_mixing.exchange(nullptr))
            SoundEngine_Guard("SoundEngine::OnDeleteMixingChannel", [&] { delete mixing; });
        m_export.Stop();
        // The device goes last, after the channels that capture from it or play to it. Taking the
        // pointer gives this code ownership, hence the delete after Close.
        if (AudioDev* device = SoundEngine_TakeDevice()) {
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Destroy: delete mixer");
            device->Close();
            delete device;
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Destroy: delete the instance of SoundEngine...");
        // Stays false when the guarded work ends early. The release then still happens if this
        // object is the published instance.
        released = true;
    });
    (void)clean;
    // Copied to a local because Release deletes the object, and the loop after it may no longer
    // read a member.
    int periods = m_timerPeriods;
    if (released || SoundEngine_GetInstance() == this)
        Release();
    for (int i = 0; i < periods; ++i)
        timeEndPeriod(1);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "+-------------The instance of ISoundEngine is destroyed!-------------+");
}

// Loads the pointer once, so the null test and the call see the same channel even if m_record is
// cleared in between.
bool SoundEngine::Capturing() const
{
    RecordChannel* record = m_record.load();
    return record && record->IsCapturing();
}

// Stops the capture and ends the channel before the pointer is cleared and the object deleted.
// Does nothing without a channel, so Destroy can call it after the host has already deleted the
// channel. The result of Stop is ignored, since a channel that was not capturing reports an error
// there although nothing is wrong.
void SoundEngine::DeleteRecordChannel()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteRecordChannel.");
    RecordChannel* record = m_record.load();
    if (!record)
        return;
    (void)record->Stop();
    record->Term();
    // Cleared before the delete, so a later load finds null instead of a pointer to a dead
    // channel.
    m_record.exchange(nullptr);
    SoundEngine_Guard("SoundEngine::OnDeleteRecordChannel", [&] { delete record; });
}

// Called for each packet the record channel has built. The packet is dropped when no sink is set.
// The sink's code runs inside SoundEngine_Guard with m_sinkBudget, which Start sets back to 10
// before each capture it starts.
void SoundEngine::SendPacket(const uint8_t* aPacket, int aLength, int aLevel)
{
    ISoundEngineSink* sink = m_sink.load();
    if (!sink)
        return;
    SoundEngine_Guard(
        "ISoundEngineSink->OnRecordedDataIndicate", [&] { sink->OnRecordedDataIndicate(aPacket, aLength, aLevel); },
        &m_sinkBudget);
}

void SoundEngine::TellSysVolume(int aType, int aVolume)
{
    // Only type 1, the input volume, is remembered here. Other types are just passed on to the
    // sink.
    if (aType == 1)
        m_systemInputVolume.store(aVolume);
    ISoundEngineSink* sink = m_sink.load();
    if (sink)
        SoundEngine_Guard("ISoundEngineSink->OnSysVolumeChanged", [&] { sink->OnSysVolumeChanged(aType, aVolume); });
}

// The log line is written even without a sink, so the log shows channel starts in either case.
void SoundEngine::NotifyChannelStarted(int aChannel)
{
    ISoundEngineSink* sink = m_sink.load();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "ISoundEngineSink->OnChannelStarted(%d)", aChannel);
    if (sink)
        SoundEngine_Guard("ISoundEngineSink->OnChannelStarted", [&] { sink->OnChannelStarted(aChannel); });
}

void SoundEngine::NotifyChannelStopped(int aChannel)
{
    ISoundEngineSink* sink = m_sink.load();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "ISoundEngineSink->OnChannelStopped(%d)", aChannel);
    if (sink)
        SoundEngine_Guard("ISoundEngineSink->OnChannelStopped", [&] { sink->OnChannelStopped(aChannel); });
}

// Last step of Destroy. The sink and the instance pointer are cleared before the delete so that
// neither leads back into a dead object. Nothing may touch a member once this returns.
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

// Changes the codec for sending and receiving together. It is refused with SE_STATUS_RUNNING while
// capture or playback runs, because the record channel, the mixer and the decoders are all set up
// again below. Choosing the current codec returns early and leaves the bit rate as it is.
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
        // The previous codec is not kept after a bad request: the type becomes 0, and a valid one
        // has to be set again.
        m_codecType = 0;
        return SE_ERR_INVALID_CODEC;
    }
    m_codecType = aType;
    if (aType != SE_CODEC_G729 && m_framesPerPacket > kMaxFramesPerPacket) {
        m_framesPerPacket = kMaxFramesPerPacket;
        m_encoder.framesPerPacket = m_framesPerPacket;
    }
    // Replaces the bit rate with the new codec's default, so a rate chosen earlier through
    // SetBitRate does not survive a codec change. It must come before the record channel's Init so
    // that the engine already holds the new values.
    LoadBitRateLimits();
    // Passes the channel its own SSRC again, so the sent stream keeps its identity across the
    // codec change.
    if (RecordChannel* record = m_record.load())
        (void)record->Init(record->Ssrc());
    if (MixingChannel* mixing = m_mixing.load())
        (void)mixing->Init();
    // The decoders follow the codec.
    for (PlayChannel* channel : PlayChannels())
        (void)channel->Reset();
    return SE_OK;
}

// Maps three levels to 10000, 15000 and 32000 bits per second. SetBitRate still holds these to the
// codec's limits, so a valid level can return SE_ERR_BITRATE_ADJUSTED.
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

// Reads the limits for m_codecType and resets the current rate to the default. Any rate set before
// is lost, so this belongs only where the codec or the record channel is new, or where no limits
// have been loaded yet.
void SoundEngine::LoadBitRateLimits()
{
    m_defaultBitRate = AudioCodec_GetDefaultBitRate(m_codecType);
    m_minBitRate = AudioCodec_GetMinBitRate(m_codecType);
    m_maxBitRate = AudioCodec_GetMaxBitRate(m_codecType);
    m_bitRate = m_defaultBitRate;
    // m_bitRateFloor works as a switch (1 is on), not as a rate. With a codec default of 12000,
    // say, m_bitRate becomes 15000 while m_defaultBitRate stays 12000.
    if (m_bitRateFloor == 1 && m_codecType == SE_CODEC_VXWC_16K_20MS && m_defaultBitRate < kBitRateFloor)
        m_bitRate = kBitRateFloor;
    m_encoder.bitRate = m_bitRate;
}

// Holds the request to the codec's range, stores it and passes it to a live encoder. A negative
// rate is no rate but a request for the codec's default.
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
    // With limits of 8000 and 24000, say, a request for 32000 becomes 24000 and returns
    // SE_ERR_BITRATE_ADJUSTED, with the rate in force. Repeating it returns SE_OK from the next
    // test, since nothing changes.
    int clamped = aBitRate < m_minBitRate ? m_minBitRate : aBitRate > m_maxBitRate ? m_maxBitRate : aBitRate;
    if (clamped == m_bitRate)
        return SE_OK;
    m_bitRate = clamped;
    m_encoder.bitRate = m_bitRate;
    // Without a record channel only the stored value changes. Note that CreateRecordChannel loads
    // the codec's default again for a new channel.
    if (RecordChannel* record = m_record.load())
        record->ControlEncoder(SE_CODEC_CTL_SET_BITRATE);
    return clamped != aBitRate ? SE_ERR_BITRATE_ADJUSTED : SE_OK;
}

// Variable bit rate is refused whatever the argument, and no state changes.
int SoundEngine::SetVBR(int aOn)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetVBR(%s)", Bool(aOn));
    return SE_ERR_NOT_SUPPORTED;
}

// Clamps the count to 1..kMaxFramesPerPacket and stores the result even when it returns
// SE_ERR_FPP_ADJUSTED, so that code means "applied with another value". It does not test
// m_initialized, only the codec.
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
    // The encoder is reset only for a real change, so setting the same count again does not
    // disturb a running capture.
    if (count != m_framesPerPacket) {
        m_framesPerPacket = count;
        m_encoder.framesPerPacket = count;
        if (RecordChannel* record = m_record.load())
            record->ControlEncoder(SE_CODEC_CTL_RESET);
    }
    return result;
}

// Shared body of the four preprocessing switches. aName is used for the log only; aBit selects the
// flag in m_preprocess, and the other flags keep their state.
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
    // Only a capturing channel is told at once; otherwise the flag is just stored. The second load
    // of m_record relies on the channel not being deleted between the two lines, which holds as
    // long as the host makes its calls from one thread.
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

// Creates the channel, or sets an existing idle one up again. A capturing channel is left alone
// and SE_ERR_CAPTURING returned.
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
        // SetSSRC takes the new value only while the channel's SSRC is 0, so Init gets the value
        // the channel really holds. A channel created with SSRC 5 keeps 5 when it is asked for 9.
        record->SetSSRC(aSsrc);
        return record->Init(record->Ssrc());
    }
    RecordChannel* record = new RecordChannel(this);
    // The test is needed because RecordChannel's operator new is noexcept and so reports a lack of
    // memory as null instead of throwing.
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
    // Published only after Init has succeeded, so code that loads m_record does not find a channel
    // whose setup failed. Until then this method owns it and deletes it on error.
    m_record.exchange(record);
    return SE_OK;
}

// Returns a copy of the list, so callers can walk it and call into channels without holding the
// lock, and the list may change meanwhile. The copy holds plain pointers and does not keep a
// channel alive.
std::vector<PlayChannel*> SoundEngine::PlayChannels() const
{
    std::lock_guard<std::mutex> guard(m_channelsLock);
    return m_channels;
}

// Returns null for an unknown id. The lock covers only the search, so the pointer is good just as
// long as nobody deletes that channel.
PlayChannel* SoundEngine::FindPlayChannel(int aId) const
{
    std::lock_guard<std::mutex> guard(m_channelsLock);
    for (PlayChannel* channel : m_channels) {
        if (channel->Id() == aId)
            return channel;
    }
    return nullptr;
}

void SoundEngine::ReportQos(const AudioQosReport& aReport)
{
    ISoundEngineSink* sink = m_sink.load();
    // The jitter part gates the whole report: with loss set but no jitter, nothing is sent.
    if (!sink || !aReport.jitter)
        return;
    SoundEngine_Guard("ISoundEngineSink->OnQOSReport_Jitter", [&] {
        sink->OnQOSReport_Jitter(aReport.ssrc, aReport.maxJitter, aReport.averageJitter, aReport.packets);
    });
    if (aReport.loss) {
        SoundEngine_Guard("ISoundEngineSink->OnQOSReport_LostRate",
                          [&] { sink->OnQOSReport_LostRate(aReport.ssrc, aReport.lostRate, aReport.packets); });
    }
}

// Creates the mixing channel on first use and otherwise sets the existing one up again. Initialize
// calls it for the first start, OnNotify after the mixing thread has failed. It returns nothing,
// so failures end it quietly.
void SoundEngine::RestartMixing()
{
    MixingChannel* mixing = m_mixing.load();
    if (!mixing) {
        mixing = new MixingChannel(this);
        if (!mixing) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine: Insufficient memory to create mixing channel");
            return;
        }
        m_mixing.exchange(mixing);
    }
    if (mixing->Init() != SE_OK)
        return;
    // The channels that were playing play again; the sink hears nothing of it.
    for (PlayChannel* channel : PlayChannels()) {
        // m_active keeps the host's wish to play across the restart, which is how the channels to
        // resume are found. On the first start the list is normally empty and nothing plays.
        if (channel->m_active.load())
            (void)mixing->StartPlay(channel);
    }
}

// No device manager counts as "not invalid", so only a device that exists and reports a bad output
// blocks a start.
bool SoundEngine::PlaybackDeviceInvalid() const
{
    AudioDev* device = SoundEngine_GetDevice();
    return device && !device->IsOutputDeviceOk();
}

// Picks an id, builds the channel and adds it to the list only after Init has succeeded. Returns
// the id, or -1 on failure. Building happens outside the lock, so the chosen id stays unique only
// if channels are created from one thread at a time.
int SoundEngine::AddPlayChannel(SoundEnginePcmDataCallback aCallback, void* aUserData, int aRate, int* aResult)
{
    int id = 1;
    {
        std::lock_guard<std::mutex> guard(m_channelsLock);
        if (m_channels.size() >= static_cast<size_t>(MixingChannel::kMaxChannels))
            return -1;
        // Ids start at 1, since positive numbers mean play channels elsewhere. The next one
        // follows the newest channel: after 1, 2, 3 with 1 deleted comes 4, but with 3 deleted, 3
        // is given out again. An id kept after DeleteChannel may therefore name another channel.
        if (!m_channels.empty())
            id = m_channels.back()->Id() + 1;
        // Repeats until a full pass finds no clash, because a raised id may match a channel
        // already passed. For ids in the order 2, 3, 1 it would start at 2, step to 3 and then 4,
        // and a second pass would confirm 4.
        for (bool taken = true; taken;) {
            taken = false;
            for (PlayChannel* channel : m_channels) {
                if (channel->Id() == id) {
                    ++id;
                    taken = true;
                }
            }
        }
    }
    PlayChannel* channel = new (std::nothrow) PlayChannel(this, id, aCallback, aUserData, aRate);
    if (!channel) {
        if (aResult)
            *aResult = SE_ERR_NO_MEMORY;
        return -1;
    }
    int result = channel->Init();
    if (result != SE_OK) {
        if (aResult)
            *aResult = result;
        delete channel;
        return -1;
    }
    std::lock_guard<std::mutex> guard(m_channelsLock);
    m_channels.push_back(channel);
    return id;
}

int SoundEngine::CreatePlaybackChannel(int* aResult)
{
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreatePlaybackChannel: audio engine is not initialized!");
        if (aResult)
            *aResult = SE_ERR_NOT_INITIALIZED;
        return -1;
    }
    // A null callback and rate 0 make this an ordinary channel, in contrast to
    // CreatePcmDataChannel, which passes both.
    int id = AddPlayChannel(nullptr, nullptr, 0, aResult);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::CreatePlaybackChannel: ID = %d", id);
    return id;
}

namespace {

// Accepts exact matches only. 44100 passes, while 22050 is refused although it is half of it.
bool RateSupported(int aRate)
{
    static const int kRates[] = {8000, 9600, 12000, 16000, 24000, 32000, 44100, 48000, 88200, 96000, 192000};
    for (int rate : kRates) {
        if (rate == aRate)
            return true;
    }
    return false;
}

} // namespace

int SoundEngine::CreatePcmDataChannel(SoundEnginePcmDataCallback aCallback, void* aUserData, int aSampleRate,
                                      int* aResult)
{
    // The checks form one chain, so the first failure decides the code. A missing device manager
    // gives the same SE_ERR_NOT_SUPPORTED_ARG as an unsupported rate.
    int result = SE_OK;
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreatePcmDataChannel: audio engine is not initialized!");
        result = SE_ERR_NOT_INITIALIZED;
    } else if (!aCallback) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreatePcmDataChannel: callback is empty!");
        result = SE_ERR_NOT_SUPPORTED_ARG;
    } else if (!SoundEngine_GetDevice() || !RateSupported(aSampleRate)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::CreatePcmDataChannel: Unsupported sampleRate!");
        result = SE_ERR_NOT_SUPPORTED_ARG;
    }
    if (result != SE_OK) {
        if (aResult)
            *aResult = result;
        return -1;
    }
    int id = AddPlayChannel(aCallback, aUserData, aSampleRate, aResult);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::CreatePcmDataChannel: ID = %d", id);
    return id;
}

namespace {

// Used for logging the three special ids. Anything that is neither the mix nor all channels is
// named as the record channel, so play channel ids must not be passed here.
const char* ExportKindName(int aChannel)
{
    return aChannel == SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID ? "MIXED_PLAYING_CHANNEL"
           : aChannel == SOUNDENGINE_ALL_CHANNEL_ID         ? "ALL_CHANNEL"
                                                            : "RECORD_CHANNEL";
}

} // namespace

// Switches the export of raw samples for one source. The flag lives with the source: on the mixing
// channel, the record channel, a play channel, or on m_export for all of them. Turning it off
// needs no thread and only clears the flag.
int SoundEngine::EnableRawDataIndicate(int aChannel, int aEnable)
{
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "SoundEngine::EnableRawDataIndicate(%d, %s): SoundEngine is not initialized properly.", aChannel,
                       Bool(aEnable));
        return SE_ERR_NOT_INITIALIZED;
    }
    if (aEnable) {
        // The thread has to be there before any flag is set, because once a flag is on, audio may
        // be handed over for export. If the thread cannot be had, no flag changes.
        if (!m_export.EnsureThread()) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::EnableRawDataIndicate, can't create the indicate thread.");
            return SE_ERR_THREAD;
        }
        m_export.PostUpdate(aChannel);
    }
    if (aChannel == SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID) {
        MixingChannel* mixing = m_mixing.load();
        if (!mixing) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "SoundEngine::EnableRawDataIndicate(MIXED_PLAYING_CHANNEL): Mixing channel does not exist.");
            return SE_ERR_NO_CHANNEL;
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::EnableRawDataIndicate(%s, %s)", ExportKindName(aChannel),
                       Bool(aEnable));
        mixing->m_exportMixed.exchange(aEnable ? 1 : 0);
        return SE_OK;
    }
    if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::EnableRawDataIndicate(%s, %s)", ExportKindName(aChannel),
                       Bool(aEnable));
        m_export.m_all.exchange(aEnable ? 1 : 0);
        return SE_OK;
    }
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID) {
        RecordChannel* record = m_record.load();
        if (!record) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "SoundEngine::EnableRawDataIndicate(RECORD_CHANNEL): Record channel does not exist.");
            return SE_ERR_NO_CHANNEL;
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::EnableRawDataIndicate(%s, %s)", ExportKindName(aChannel),
                       Bool(aEnable));
        record->m_export.exchange(aEnable ? 1 : 0);
        return SE_OK;
    }
    // The lock is held while the flag is set, so DeleteChannel cannot take the channel off the
    // list and delete it in the middle.
    std::lock_guard<std::mutex> guard(m_channelsLock);
    for (PlayChannel* channel : m_channels) {
        if (channel->Id() != aChannel)
            continue;
        // Channels fed by a host callback are not exported, and the refusal looks to the caller
        // like a missing channel.
        if (channel->IsPcm()) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "SoundEngine::EnableRawDataIndicate(PLAYBACK_CHANNEL[%d]): The given play channel is PCM "
                           "channel.",
                           aChannel);
            return SE_ERR_NO_CHANNEL;
        }
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::EnableRawDataIndicate(PLAYBACK_CHANNEL[%d], %s)", aChannel,
                       Bool(aEnable));
        channel->m_export.exchange(aEnable ? 1 : 0);
        return SE_OK;
    }
    ZR_LOG_WRITE_A(ZrLogLevelError,
                   "SoundEngine::EnableRawDataIndicate(PLAYBACK_CHANNEL[%d]): The given play channel does not exist.",
                   aChannel);
    return SE_ERR_NO_CHANNEL;
}

int SoundEngine::EnableRawDataIndicateForUser(uint32_t aUser, int aEnable)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::EnableRawDataIndicateForUser(%u, %s)", aUser, Bool(aEnable));
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    // Enabling a user who is already exported does nothing, so no second update is posted.
    // Disabling needs no such test, and it does not start the thread.
    if (aEnable && !m_export.ExportsUser(aUser)) {
        if (!m_export.EnsureThread()) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "SoundEngine::EnableRawDataIndicateForUser, can't create the indicate thread.");
            return SE_ERR_THREAD;
        }
        (void)m_export.SetUser(aUser, true);
        m_export.PostUpdate(AUDIO_EXPORT_PLAYBACK);
    } else if (!aEnable) {
        (void)m_export.SetUser(aUser, false);
    }
    return SE_OK;
}

int SoundEngine::SetRawDataExportRate(int aRate)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::SetRawDataExportRate(%d)", aRate);
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    // The rate may change only while neither capture nor playback runs.
    if (GetChannelStatus(SOUNDENGINE_ALL_CHANNEL_ID) != SE_STATUS_NOT_RUNNING) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::SetRawDataExportRate(%d): Channel is busy.", aRate);
        return SE_ERR_NOT_INITIALIZED;
    }
    if (!SoundEngine_GetDevice() || !RateSupported(aRate)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::SetRawDataExportRate(%d): Unsupported rate to convert.", aRate);
        return SE_ERR_NOT_SUPPORTED_ARG;
    }
    if (aRate == m_export.Rate())
        return SE_OK;
    m_export.SetRate(aRate);
    // An update is posted only to an export thread that is already running; setting a rate does
    // not start one. EnableRawDataIndicate posts its own update when export is turned on later.
    if (m_export.HasThread())
        m_export.PostUpdate(AUDIO_EXPORT_ALL_KINDS);
    return SE_OK;
}

// Clears the source flags only. The export thread stays until Destroy stops it, and users chosen
// through EnableRawDataIndicateForUser are not touched.
void SoundEngine::StopAllExport()
{
    SoundEngine_Guard("SoundEngine::Safe_StopAllExport", [&] {
        m_export.m_all.exchange(0);
        if (RecordChannel* record = m_record.load())
            record->m_export.exchange(0);
        if (MixingChannel* mixing = m_mixing.load())
            mixing->m_exportMixed.exchange(0);
        for (PlayChannel* channel : PlayChannels())
            channel->m_export.exchange(0);
    });
}

// Playback is stopped first, so that the mixer is not playing the channels while they go.
void SoundEngine::DeleteAllPlaybackChannels()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteAllPlaybackChannels.");
    MixingChannel* mixing = m_mixing.load();
    if (mixing)
        (void)mixing->StopPlayback();
    std::vector<PlayChannel*> channels;
    {
        std::lock_guard<std::mutex> guard(m_channelsLock);
        // Swapping empties the shared list in one step under the lock. From then on lookups find
        // no channel, and the deletions run without the lock held.
        channels.swap(m_channels);
    }
    for (PlayChannel* channel : channels) {
        // With a mixing channel, deletion is left to it, since it may still refer to the play
        // channel. Only without one is the object deleted directly.
        if (mixing)
            mixing->DeletePlayChannel(channel);
        else
            SoundEngine_Guard("SoundEngine::OnDeletePlayChannel", [&] { delete channel; });
    }
}

int SoundEngine::DeleteChannel(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::DeleteChannel(%d)", aChannel);
    if (!m_initialized) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::DeleteChannel(%d): audio engine is not initialized", aChannel);
        return SE_ERR_NOT_INITIALIZED;
    }
    // Positive numbers are play channels, so the special ids must stay at or below 0 to reach the
    // branches further down.
    if (aChannel > 0) {
        PlayChannel* channel = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_channelsLock);
            for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
                if ((*it)->Id() == aChannel) {
                    channel = *it;
                    // Taken off the list before it is deleted, so FindPlayChannel and PlayChannels
                    // no longer hand it out. The break is needed as well, because the erase
                    // invalidates the iterator.
                    m_channels.erase(it);
                    break;
                }
            }
        }
        if (!channel) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::DeleteChannel(%d): Unable to find play channel.", aChannel);
            return SE_ERR_NO_CHANNEL;
        }
        if (MixingChannel* mixing = m_mixing.load())
            mixing->DeletePlayChannel(channel);
        else
            SoundEngine_Guard("SoundEngine::OnDeletePlayChannel", [&] { delete channel; });
        return SE_OK;
    }
    // The mix has no life of its own here: deleting it means deleting every play channel. The
    // mixing channel object stays and can serve channels created later.
    if (aChannel == SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID || aChannel == SOUNDENGINE_ALL_CHANNEL_ID)
        DeleteAllPlaybackChannels();
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID || aChannel == SOUNDENGINE_ALL_CHANNEL_ID)
        DeleteRecordChannel();
    return SE_OK;
}

// Tells the sink of the start, then has the mixing channel play aPlay (null: every channel).
int SoundEngine::StartMix(int aChannel, PlayChannel* aPlay)
{
    // The sink hears of the start before playback begins; if StartPlay fails, a stop notice
    // follows. The return value is SE_OK either way, so a failure shows only through the sink.
    // Callers must have checked that m_mixing is set.
    NotifyChannelStarted(aChannel);
    if (m_mixing.load()->StartPlay(aPlay) != SE_OK)
        NotifyChannelStopped(aChannel);
    return SE_OK;
}

// Starts the record channel, the mix, one play channel or everything. Starting a capture that
// already runs is no error and does not restart it.
int SoundEngine::Start(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Start(%d)", aChannel);
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    if (!AudioCodec_IsValid(m_codecType))
        return SE_ERR_INVALID_CODEC;
    RecordChannel* record = m_record.load();
    const bool noChannels = PlayChannels().empty();
    MixingChannel* mixing = m_mixing.load();
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID) {
        if (!record)
            return SE_ERR_NO_CHANNEL;
        if (record->IsCapturing())
            return SE_OK;
        // Set before StartCapture, because the first packets can reach SendPacket as soon as the
        // capture runs.
        m_sinkBudget = 10;
        return record->StartCapture();
    }
    if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID) {
        // For all channels a failed capture is logged and playback is still tried. recordResult
        // matters only if the output is bad too.
        int recordResult = SE_OK;
        if (record && !record->IsCapturing()) {
            m_sinkBudget = 10;
            recordResult = record->StartCapture();
            if (recordResult != SE_OK)
                ZR_LOG_WRITE_A(ZrLogLevelWarning,
                               "SoundEngine::Start(ALL_CHANNEL): Invalid record device, start record failed.");
        } else if (!record) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "SoundEngine::Start(ALL_CHANNEL): Invalid record device, start record failed.");
            recordResult = SE_ERR_NO_CHANNEL;
        }
        if (PlaybackDeviceInvalid()) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::Start(ALL_CHANNEL): Invalid playback device.");
            // Tells the two cases apart: SE_ERR_ONLY_INPUT when there is no capture error,
            // SE_ERR_PLAYBACK_DEVICE when capture failed as well.
            return recordResult != SE_OK ? SE_ERR_PLAYBACK_DEVICE : SE_ERR_ONLY_INPUT;
        }
        if (noChannels) {
            // A host that only records has no play channels, and for it starting everything ends
            // here without an error.
            if (record)
                return SE_OK;
            ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::Start: no channel.");
            return SE_ERR_NO_CHANNEL;
        }
        if (!mixing)
            return SE_ERR_NO_MEMORY;
        return StartMix(SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID, nullptr);
    }
    if (aChannel == SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID) {
        if (noChannels) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::Start: no channel.");
            return SE_ERR_NO_CHANNEL;
        }
        if (!mixing)
            return SE_ERR_NO_MEMORY;
        if (PlaybackDeviceInvalid()) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "SoundEngine::Start(SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID): Invalid playback device.");
            return SE_ERR_ONLY_INPUT;
        }
        return StartMix(aChannel, nullptr);
    }
    if (PlaybackDeviceInvalid()) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::Start(%d): Invalid playback device.", aChannel);
        return SE_ERR_PLAYBACK_DEVICE;
    }
    PlayChannel* play = FindPlayChannel(aChannel);
    if (!play)
        return SE_ERR_NO_CHANNEL;
    if (!mixing)
        return SE_ERR_NO_MEMORY;
    return StartMix(aChannel, play);
}

// The stop notice is sent only when StopPlayback reports success. Stopping a mix that does not
// play thus still returns SE_OK, but the sink hears nothing.
int SoundEngine::StopMix()
{
    MixingChannel* mixing = m_mixing.load();
    if (!mixing)
        return SE_ERR_NO_CHANNEL;
    if (mixing->StopPlayback() == SE_OK)
        NotifyChannelStopped(SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID);
    return SE_OK;
}

// Stopping something that is already stopped returns SE_OK, so hosts may call it freely. The
// record channel's own error codes are not passed on.
int SoundEngine::Stop(int aChannel)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine::Stop(%d)", aChannel);
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    RecordChannel* record = m_record.load();
    MixingChannel* mixing = m_mixing.load();
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID) {
        if (!record)
            return SE_ERR_NO_CHANNEL;
        (void)record->Stop();
        return SE_OK;
    }
    if (aChannel == SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID)
        return StopMix();
    if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID) {
        if (record)
            (void)record->Stop();
        (void)StopMix();
        return SE_OK;
    }
    if (!mixing)
        return SE_OK;
    PlayChannel* play = FindPlayChannel(aChannel);
    if (!play)
        return SE_ERR_NO_CHANNEL;
    // The exchange tests and clears in one step, so a repeated stop sends no second notice.
    if (!play->m_active.exchange(0))
        return SE_OK;
    // Playback is shared and ends only with its last active channel. With 1 and 2 playing, Stop(1)
    // leaves the mix running; Stop(2) finds none active and stops it, and the sink is told of
    // channel 2 and then, once the mix no longer plays, of the mix.
    bool anyPlaying = false;
    for (PlayChannel* channel : PlayChannels())
        anyPlaying = anyPlaying || channel->m_active.load() != 0;
    if (!anyPlaying)
        (void)mixing->StopPlayback();
    NotifyChannelStopped(aChannel);
    if (!mixing->IsPlaying())
        NotifyChannelStopped(SOUNDENGINE_MIXED_PLAYING_CHANNEL_ID);
    return SE_OK;
}

// Returns a status or, for an uninitialised engine or an unknown play channel, an error code, so
// callers should compare with the status they want and not just test for "not running".
int SoundEngine::GetChannelStatus(int aChannel)
{
    if (!m_initialized)
        return SE_ERR_NOT_INITIALIZED;
    MixingChannel* mixing = m_mixing.load();
    const bool mixPlays = mixing && mixing->IsPlaying();
    if (aChannel > 0) {
        PlayChannel* play = FindPlayChannel(aChannel);
        if (!play)
            return SE_ERR_NO_CHANNEL;
        // Both parts are needed: m_active alone says the channel was started, not that the mixer
        // is playing.
        return mixPlays && play->m_active.load() ? SE_STATUS_RUNNING : SE_STATUS_NOT_RUNNING;
    }
    if (aChannel == SOUNDENGINE_RECORD_CHANNEL_ID)
        return Capturing() ? SE_STATUS_RUNNING : SE_STATUS_NOT_RUNNING;
    // "All" runs as soon as either side does: capture is tested here, playback below. SetCodecType
    // and SetRawDataExportRate rely on this to refuse changes in use.
    if (aChannel == SOUNDENGINE_ALL_CHANNEL_ID && Capturing())
        return SE_STATUS_RUNNING;
    return mixPlays ? SE_STATUS_RUNNING : SE_STATUS_NOT_RUNNING;
}

int SoundEngine::ReceivePacket(int aChannel, const uint8_t* aPacket, int aLength)
{
    MixingChannel* mixing = m_mixing.load();
    // The packet goes unchecked to the mixing channel, which finds the play channel. Without a
    // mixing channel it is dropped and the caller gets SE_STATUS_NOT_RUNNING.
    return mixing ? mixing->ReceivePacket(aChannel, aPacket, aLength) : SE_STATUS_NOT_RUNNING;
}

int SoundEngine::GetRecordLevel()
{
    RecordChannel* record = m_record.load();
    return record ? record->Level() : 0;
}

int SoundEngine::GetPlaybackLevel()
{
    MixingChannel* mixing = m_mixing.load();
    return mixing ? mixing->Level() : 0;
}

// Asks Windows to send device arrival and removal messages for audio interfaces to aWindow.
// Initialize ignores a failure: the engine then works, but does not notice devices being
// unplugged.
bool SoundEngine::RegisterDeviceNotify(HWND aWindow)
{
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = KSCATEGORY_AUDIO;
    // Gives a handle to a module that is already loaded without adding a reference, so there is
    // nothing to free. It is null in a process that has not loaded user32.
    HMODULE user32 = GetModuleHandleA("user32");
    if (!user32) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "AD_RegDeviceNotify:get user32 module handle error.");
        return false;
    }
    using Register = HDEVNOTIFY (*)(HANDLE, LPVOID, DWORD);
    auto registerCall = reinterpret_cast<Register>(GetProcAddress(user32, "RegisterDeviceNotificationW"));
    if (!registerCall)
        registerCall = reinterpret_cast<Register>(GetProcAddress(user32, "RegisterDeviceNotificationA"));
    if (!registerCall) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "AD_RegDeviceNotify end failed.");
        return false;
    }
    m_deviceNotify = registerCall(aWindow, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VD_RegDeviceNotify end %d.",
                   static_cast<int>(reinterpret_cast<intptr_t>(m_deviceNotify)));
    return m_deviceNotify != nullptr;
}

void SoundEngine::UnregisterDeviceNotify()
{
    if (m_deviceNotify) {
        if (HMODULE user32 = GetModuleHandleA("user32")) {
            using Unregister = BOOL (*)(HDEVNOTIFY);
            if (auto call = reinterpret_cast<Unregister>(GetProcAddress(user32, "UnregisterDeviceNotification")))
                (void)call(m_deviceNotify);
        }
        // Cleared even if the call could not be found, so a second run only writes the log line.
        m_deviceNotify = nullptr;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AD_UnRegDeviceNotify end.");
}

// Filters a device message down to audio interfaces being plugged in or removed; anything else is
// logged and dropped.
void SoundEngine::OnDeviceChanged(WPARAM aWParam, LPARAM aLParam)
{
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(aLParam);
    // Device messages share this header, and its type must be read before aLParam may be treated
    // as the larger interface record. DBT_DEVNODES_CHANGED carries no record at all, so a null
    // pointer is an expected case.
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        if (aWParam == DBT_DEVNODES_CHANGED) {
            ZR_LOG_WRITE_A(
                ZrLogLevelWarning,
                "SoundEngine::OnDeviceChannged: message's type is not right, wParam is DBT_DEVNODES_CHANGED.");
        } else {
            ZR_LOG_WRITE_A(ZrLogLevelWarning,
                           "SoundEngine::OnDeviceChannged: message's type is not right, wParam:%d, lParam:%d, device "
                           "type:%d.",
                           static_cast<int>(aWParam), static_cast<int>(aLParam),
                           header ? static_cast<int>(header->dbch_devicetype) : -1);
        }
        return;
    }
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(aLParam);
    if (std::memcmp(&record->dbcc_classguid, &KSCATEGORY_AUDIO, sizeof(GUID)) != 0) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::OnDeviceChannged: message's class id is not match.");
        return;
    }
    if (aWParam == DBT_DEVICEARRIVAL)
        OnAudioSrcChanged(true);
    else if (aWParam == DBT_DEVICEREMOVECOMPLETE)
        OnAudioSrcChanged(false);
    else
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "SoundEngine::OnDeviceChannged: message's type is not device plus in or out.");
}

// Arrivals are only logged. After a removal everything is stopped, the device is set up again, and
// what ran before is resumed on whatever device is left.
void SoundEngine::OnAudioSrcChanged(bool aPluggedIn)
{
    ZR_LOG_WRITE_A(ZrLogLevelWarning, "SoundEngine::OnAudioSrcChanged(PlugIn = %d)", aPluggedIn ? 1 : 0);
    if (aPluggedIn)
        return;
    // What was running has to be noted before the Stop below, since afterwards neither capture nor
    // the mix reports as running.
    const bool capturing = Capturing();
    std::vector<PlayChannel*> playing;
    MixingChannel* mixing = m_mixing.load();
    for (PlayChannel* channel : PlayChannels()) {
        if (mixing && mixing->IsPlaying() && channel->m_active.load())
            playing.push_back(channel);
    }
    (void)Stop(SOUNDENGINE_ALL_CHANNEL_ID);
    AudioDev* device = SoundEngine_GetDevice();
    if (!device || device->Init() != SE_OK)
        return;
    // Each direction is resumed by itself, so losing the microphone does not keep playback from
    // coming back, nor the other way round.
    if (capturing && device->IsInputDeviceOk())
        (void)Start(SOUNDENGINE_RECORD_CHANNEL_ID);
    if (device->IsOutputDeviceOk() && mixing) {
        for (PlayChannel* channel : playing) {
            // Same order as in StartMix, but per channel, so the sink gets notices for the
            // channels that played and not for the whole mix.
            NotifyChannelStarted(channel->Id());
            if (mixing->StartPlay(channel) != SE_OK)
                NotifyChannelStopped(channel->Id());
        }
    }
    // Follows the Init above and is reached only when that returned SE_OK.
    device->Release();
}

// Entry point for the messages sent to the engine's notify window. Unknown messages are ignored.
void SoundEngine::OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    ISoundEngineSink* sink = m_sink.load();
    switch (aMessage) {
    case SE_WM_SYS_VOLUME:
        TellSysVolume(static_cast<int>(aWParam), static_cast<int>(aLParam));
        break;
    case SE_WM_DEVICECHANGE:
        OnDeviceChanged(aWParam, aLParam);
        break;
    case SE_WM_SYS_MUTE:
        if (sink && aWParam) {
            // aWParam carries a pointer to the record, which must stay valid until this call
            // returns. A null one is skipped.
            const auto* record = reinterpret_cast<const SoundEngineMuteRecord*>(aWParam);
            SoundEngine_Guard("ISoundEngineSink->OnSysMute",
                              [&] { sink->OnSysMute(record->lineType, record->lineName, record->mute); });
        }
        break;
    case SE_WM_MIXING_THREAD_EXCEPT:
        // The message can still arrive once Destroy has begun; the flag keeps it from building a
        // new mixing channel then.
        if (m_initialized)
            RestartMixing();
        break;
    default:
        break;
    }
}
