/*
 * Drives the voice kit's process-wide engine through the operations the voice engine needs: device
 * selection, codec choice, one record channel and any number of play channels. Outgoing RTP
 * packets arrive from the kit in SendPacket, which stamps the sender's id, optionally joins two
 * frames into one packet and passes the result to the caller's transport. Received packets take
 * the reverse path through ReceivedRTPPacket, which splits joined frames before feeding the kit.
 * Both directions share one codec descriptor, m_codec, and one media process object that supplies
 * the levels. Create the instance, initialize it with a transport and create a channel before
 * starting it.
 */
#include "KwGipsEngine.h"

#include <cstring>
#include <exception>
#include <new>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "QuenGIPSMediaProcess.h"
#include "RtpPacket.h"

namespace {

// One object for the whole process, made on the first creation and deleted by
// DestroyAudioChannelInstance. It is attached to one engine at a time, so a second live engine
// would take it over from the first.
CQuenGIPS_media_process* s_mediaProcess = nullptr;

} // namespace

// Null before the first engine is created and again after it is destroyed, so callers must check
// it.
CQuenGIPS_media_process* CKwGipsEngine::MediaProcess()
{
    return s_mediaProcess;
}

CKwGipsEngine::CKwGipsEngine() : m_kit(CKwVoiceKit::Instance()) {}

// The kit is initialized first and nothing is allocated if that fails. Both a -1 result and a
// standard exception from the kit end as a null return, so callers need no handler for the latter.
CKwGipsEngine* CKwGipsEngine::CreateAudioChannelInstance()
{
    KW_INFO_TRACE("CKwGipsEngine::CreateAudioChannelInstance()");
    CKwVoiceKit& kit = CKwVoiceKit::Instance();
    try {
        if (kit.GIPSVE_Init() == -1) {
            KW_ERROR_TRACE("CKwGipsEngine::CreateAudioChannelInstance(), GIPSVE_Init failed. last error: "
                           << kit.GIPSVE_GetLastError());
            return nullptr;
        }
    } catch (const std::exception&) {
        KW_ERROR_TRACE("GIPSVE_Init error.");
        return nullptr;
    }
    if (!s_mediaProcess) {
        s_mediaProcess = new (std::nothrow) CQuenGIPS_media_process;
        if (!s_mediaProcess)
            return nullptr;
    }
    CKwGipsEngine* engine = new (std::nothrow) CKwGipsEngine;
    s_mediaProcess->Attach(engine);
    return engine;
}

// The order matters: the engine's destructor still needs a live kit and s_mediaProcess to delete
// its channels, so the kit is terminated after it. The media process goes last, because the kit
// was given a pointer to it. Null is accepted and does nothing, leaving the kit running.
void CKwGipsEngine::DestroyAudioChannelInstance(CKwGipsEngine* aEngine)
{
    KW_INFO_TRACE(" CKwGipsEngine::DestroyAudioChannelInstance,time = " << static_cast<unsigned>(GetTickCount()));
    if (!aEngine)
        return;
    delete aEngine;
    CKwVoiceKit& kit = CKwVoiceKit::Instance();
    if (kit.GIPSVE_Terminate() == -1)
        KW_ERROR_TRACE("CKwGipsEngine::DestroyAudioChannelInstance(), GIPSVE_Terminate failed. last error: "
                       << kit.GIPSVE_GetLastError());
    KW_INFO_TRACE(" CKwGipsEngine::DestroyAudioChannelInstance,time = " << static_cast<unsigned>(GetTickCount()));
    // The kit's deletions wait for its deliveries, so this pause is only for its devices to settle.
    Sleep(50);
    delete s_mediaProcess;
    s_mediaProcess = nullptr;
    KW_INFO_TRACE(" time = " << static_cast<unsigned>(GetTickCount()));
}

CKwGipsEngine::~CKwGipsEngine()
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::~CKwGipsEngine(), Enter.");
    // Play channel ids are not recorded by the engine, so ids 0 to 2 are simply tried and the
    // results ignored; an id the kit refuses does not stop the rest. A play channel with a higher
    // id must be destroyed by its owner beforehand.
    for (int channel = 0; channel < 3; ++channel)
        (void)DestoryPlayChannel(channel);
    (void)DestoryRecordChannel(m_channel);
    if (s_mediaProcess)
        s_mediaProcess->Attach(nullptr);
    // Freed only after the record channel is gone, since SendPacket assembles packets in this
    // buffer on the kit's threads.
    delete[] m_audioBuffer;
}

// Nonzero makes SendPacket join frames in pairs and ReceivedRTPPacket expect joined pairs. One
// flag rules both directions, so both ends of a call have to agree on it.
int CKwGipsEngine::SetPacketMode(int aDoubleFrame)
{
    m_doubleFrame = aDoubleFrame;
    return 0;
}

// May be called again: the assembly buffer is allocated once and only cleared on later calls. A
// failing codec list ends initialization, while a refused network status is only logged and drops
// the record channel id.
int CKwGipsEngine::Initialize(IVETransport* aTransport)
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::Initialize, pTransport " << static_cast<const void*>(aTransport));
    KW_ASSERTE_RETURN(aTransport, KW_ERROR_INVALID_ARG);
    m_transport = aTransport;
    if (!m_audioBuffer) {
        m_audioBuffer = new (std::nothrow) uint8_t[kAssemblyBytes];
        KW_ASSERTE_RETURN(m_audioBuffer, KW_ERROR_OUT_OF_MEMORY);
    }
    std::memset(m_audioBuffer, 0, kAssemblyBytes);
    int result = InitCodec();
    if (result != 0) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::Initialize, Error to initialize initCodec rv " << result);
        return result;
    }
    if (m_kit.GIPSVE_SetNetworkStatus(0) == -1) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine::Initialize, GIPS set network status unsuccessfully.");
        m_channel = -1;
    }
    if (s_mediaProcess)
        s_mediaProcess->ResetStored();
    // The microphone volume ends where it was found, but the kit is given a different value in
    // between: a reading of 120 is written as 119, then as 120.
    int microphone = m_kit.GIPSVE_GetMicVolume();
    (void)m_kit.GIPSVE_SetMicVolume(microphone - 1);
    (void)m_kit.GIPSVE_SetMicVolume(microphone);
    int speaker = m_kit.GIPSVE_GetSpeakerVolume();
    KW_INFO_TRACE_THIS("CKwGipsEngine::Initialize, start speaker volume is: " << speaker);
    (void)m_kit.GIPSVE_SetSpeakerVolume(speaker);
    return 0;
}

// The name is cut to 31 characters, because the last byte is overwritten to guarantee a
// terminator.
void CKwGipsEngine::ReadCodec(const KwVoiceKitCodec& aCodec)
{
    m_codec.codecType = aCodec.pltype;
    std::memcpy(m_codec.name, aCodec.plname, sizeof(m_codec.name));
    m_codec.name[sizeof(m_codec.name) - 1] = 0;
    m_codec.frequency = aCodec.plfreq;
    m_codec.packetSize = aCodec.pacsize;
    m_codec.channels = aCodec.channels;
    m_codec.rate = aCodec.rate;
}

// The inverse of ReadCodec. The copy length is the size of the kit's name field, so that field
// must not be larger than the descriptor's 32 bytes.
KwVoiceKitCodec CKwGipsEngine::KitCodec() const
{
    KwVoiceKitCodec codec{};
    codec.pltype = m_codec.codecType;
    std::memcpy(codec.plname, m_codec.name, sizeof(codec.plname));
    codec.plfreq = m_codec.frequency;
    codec.pacsize = m_codec.packetSize;
    codec.channels = m_codec.channels;
    codec.rate = m_codec.rate;
    return codec;
}

// Goes through the kit's list twice: first to log every codec, then to select the default.
// ReadCodec overwrites m_codec on each turn, so the selection is whatever it holds when the second
// loop ends.
int CKwGipsEngine::InitCodec()
{
    int count = m_kit.GIPSVE_GetNofCodecs() & 0xFFFF;
    KwVoiceKitCodec codec{};
    for (int i = 0; i < count; ++i) {
        if (m_kit.GIPSVE_GetCodec(i, codec) == -1) {
            KW_ERROR_TRACE("CKwGipsEngine::InitCodec(), Error initCodec i= " << i);
            return KW_ERROR_FAILURE;
        }
        ReadCodec(codec);
        KW_INFO_TRACE_THIS("Support codec: " << m_codec.name << "| " << m_codec.channels << "| " << m_codec.packetSize
                                             << "| " << m_codec.frequency << "| " << m_codec.codecType << "| "
                                             << m_codec.rate);
    }
    for (int i = 0; i < count; ++i) {
        if (m_kit.GIPSVE_GetCodec(i, codec) == -1) {
            KW_ERROR_TRACE("CKwGipsEngine::InitCodec(), Error initCodec i= " << i);
            return KW_ERROR_FAILURE;
        }
        ReadCodec(codec);
        // Stopping here keeps codec 103 in m_codec. If the list lacks it, the loop runs out,
        // m_codec holds the last codec listed and the result is still 0.
        if (m_codec.codecType == 103) {
            m_codec.rate = 10000;
            m_silenceFrameSize = 13;
            break;
        }
    }
    return 0;
}

// Selects by side effect: each codec tried is read into m_codec and the loop stops at the match.
// The second argument is only the start of the log text, so that the record and play callers can
// be told apart.
int CKwGipsEngine::FindCodec(int aPayloadType, const char* aNotFound)
{
    int count = m_kit.GIPSVE_GetNofCodecs() & 0xFFFF;
    KwVoiceKitCodec codec{};
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        if (m_kit.GIPSVE_GetCodec(i, codec) == -1) {
            KW_ERROR_TRACE("CKwGipsEngine::SetRecordCodecType(), Error initCodec i= " << i);
            return KW_ERROR_FAILURE;
        }
        ReadCodec(codec);
        if (m_codec.codecType == aPayloadType) {
            found = true;
            if (aPayloadType == 103) {
                m_codec.rate = 10000;
                m_silenceFrameSize = 13;
            }
        }
    }
    if (!found) {
        KW_ERROR_TRACE_THIS(aNotFound << aPayloadType << " not support.");
        return KW_ERROR_FAILURE;
    }
    // m_silenceFrameSize is the payload length by which both directions recognize a silence frame.
    // Types other than 103, 4 and 18 leave it as it was, so a codec with another silence length
    // needs its own case here.
    if (aPayloadType == 4)
        m_silenceFrameSize = 4;
    else if (aPayloadType == 18)
        m_silenceFrameSize = 2;
    return 0;
}

// Call this after CreateRecordChannel, which selects the default codec again. Without a record
// channel only m_codec changes and the kit is not told.
int CKwGipsEngine::SetRecordCodecType(VoiceCodecDesc aCodec)
{
    int result = FindCodec(aCodec.codecType, "CKwGipsEngine::SetRecordCodecType, codec: ");
    if (result != 0)
        return result;
    if (m_channel != -1) {
        KW_INFO_TRACE_THIS("CKwGipsEngine::SetRecordCodecType(), Codec: "
                           << "| " << m_codec.name << "| " << m_codec.codecType << "| " << m_codec.rate);
        if (m_kit.GIPSVE_SetSendCodec(m_channel, KitCodec()) == -1)
            return -1;
    }
    return 0;
}

// Tells the kit nothing; it changes the m_codec shared with recording. That decides which payload
// type, silence length and frame duration ReceivedRTPPacket uses for joined packets.
int CKwGipsEngine::SetPlayCodecType(int aChannel, VoiceCodecDesc aCodec)
{
    (void)aChannel;
    return FindCodec(aCodec.codecType, "CKwGipsEngine::SetPlayCodecType, codec: ");
}

int CKwGipsEngine::GetRecordCodecType(VoiceCodecDesc* aCodec)
{
    KW_ASSERTE_RETURN(aCodec, KW_ERROR_INVALID_ARG);
    *aCodec = m_codec;
    return 0;
}

// There is one descriptor for both directions, so the channel makes no difference to the answer.
int CKwGipsEngine::GetPlayCodecType(int aChannel, VoiceCodecDesc* aCodec)
{
    (void)aChannel;
    return GetRecordCodecType(aCodec);
}

// Generates a switch method that passes any nonzero value to the kit as true and turns the kit's
// -1 into KW_ERROR_FAILURE.
#define KW_GIPS_SWITCH(method, call)                                                 \
    int CKwGipsEngine::method(int aEnable)                                           \
    {                                                                                \
        KW_INFO_TRACE_THIS("CKwGipsEngine::" #method ", bEnable " << aEnable);       \
        if (m_kit.call(aEnable != 0) == -1) {                                        \
            KW_WARNING_TRACE_THIS(#call ", error: " << m_kit.GIPSVE_GetLastError()); \
            return KW_ERROR_FAILURE;                                                 \
        }                                                                            \
        return 0;                                                                    \
    }
KW_GIPS_SWITCH(SetNRStatus, GIPSVE_SetNRStatus)
KW_GIPS_SWITCH(SetECStatus, GIPSVE_SetECStatus)
KW_GIPS_SWITCH(SetVADStatus, GIPSVE_SetVADStatus)
KW_GIPS_SWITCH(SetAGCStatus, GIPSVE_SetAGCStatus)
#undef KW_GIPS_SWITCH

int CKwGipsEngine::SetSoundDevice(int aWaveIn, int aWaveOut)
{
    // Only the low 16 bits of a device number are kept, so -1 becomes 65535.
    m_waveIn = aWaveIn & 0xFFFF;
    m_waveOut = aWaveOut & 0xFFFF;
    if (m_kit.GIPSVE_SetSoundDevices(m_waveIn, m_waveOut) == -1) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::SetSoundDevice, GIPSVE_SetSoundDevices() failed. wavein: "
                            << m_waveIn << ". waveout: " << m_waveOut
                            << ". last error: " << m_kit.GIPSVE_GetLastError());
        return KW_ERROR_FAILURE;
    }
    // The kit may accept the numbers although the devices do not work. That case has its own
    // result, KW_ERROR_NOT_AVAILABLE, and the selection stays in place.
    if (!IsAudioDeviceNormal()) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::SetSoundDevice, Device can not work.");
        return KW_ERROR_NOT_AVAILABLE;
    }
    return 0;
}

// Answers 1 or 0, not an error code. The check concerns the devices the kit has selected; the
// stored numbers serve only the log.
int CKwGipsEngine::IsAudioDeviceNormal()
{
    KW_INFO_TRACE("CKwGipsEngine::IsAudioDeviceNormal(), check device info");
    if (m_kit.GIPSVE_CheckIfAudioIsAvailable(1, 1) == -1) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::IsAudioDeviceNormal, GIPSVE_CheckIfAudioIsAvailable failed. wavein: "
                            << m_waveIn << ". waveout: " << m_waveOut
                            << ". last error: " << m_kit.GIPSVE_GetLastError());
        return 0;
    }
    KW_INFO_TRACE_THIS("CKwGipsEngine::SetSoundDevice, WaveInDevice " << m_waveIn << " WaveOutDevice " << m_waveOut
                                                                      << "OK.");
    return 1;
}

// Selects the default codec anew and then replaces its rate, so a codec chosen earlier is lost. If
// the kit refuses the codec the result is -1, but m_channel keeps the new id, so that the channel
// can still be deleted.
int CKwGipsEngine::CreateRecordChannel()
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::CreateRecordChannel()");
    m_channel = m_kit.GIPSVE_CreateChannel();
    KW_INFO_TRACE_THIS("CKwGipsEngine::CreateRecordChannel(), iChannel " << m_channel);
    if (m_channel != -1) {
        (void)InitCodec();
        m_codec.rate = 15000;
        if (m_kit.GIPSVE_SetSendCodec(m_channel, KitCodec()) == -1)
            return -1;
    }
    return m_channel;
}

// The id is not stored: the caller must keep it and hand it back to start, feed and destroy the
// channel. It is -1 when the kit could not make one.
int CKwGipsEngine::CreatePlayChannel()
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::CreatePlayChannel()");
    int channel = m_kit.GIPSVE_CreateChannel();
    KW_INFO_TRACE_THIS("CKwGipsEngine::CreatePlayChannel(), iChannel " << channel);
    return channel;
}

// Stops and deletes m_channel; aChannel is used only for the log and for switching the media
// processing off.
int CKwGipsEngine::DestoryRecordChannel(int aChannel)
{
    if (m_channel == -1) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine::DestoryRecordChannel, iChannel: " << aChannel);
        return KW_ERROR_FAILURE;
    }
    (void)StopRecord(m_channel);
    if (m_kit.GIPSVE_DeleteChannel(m_channel) == -1) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine, DestoryRecordChannel failed. error: " << m_kit.GIPSVE_GetLastError());
        return KW_ERROR_FAILURE;
    }
    if (m_kit.GIPSVE_EnableExternalMediaProcessing(false, KW_VOICEKIT_PROCESS_RECORD, aChannel, s_mediaProcess) == -1)
        KW_WARNING_TRACE(
            "ERROR:CKwGipsEngine::DestoryRecordChannel, disable external media processing unsuccessfully.");
    KW_INFO_TRACE_THIS("CKwGipsEngine::DestoryRecordChannel, stop channel: " << m_channel << " successfully.");
    // Reached only after the kit deleted the channel. After a failed deletion the id is kept, so
    // the call can be repeated.
    m_channel = -1;
    return 0;
}

// The result of StopPlay is ignored, so deletion is attempted even for a channel that would not
// stop. Failing to switch the media processing off is only logged.
int CKwGipsEngine::DestoryPlayChannel(int aChannel)
{
    if (aChannel < 0) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine::DestoryPlayChannel, iChannel: " << aChannel);
        return KW_ERROR_FAILURE;
    }
    (void)StopPlay(aChannel);
    if (m_kit.GIPSVE_DeleteChannel(aChannel) == -1) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine, DestoryPlayChannel failed. error: " << m_kit.GIPSVE_GetLastError());
        return KW_ERROR_FAILURE;
    }
    if (m_kit.GIPSVE_EnableExternalMediaProcessing(false, KW_VOICEKIT_PROCESS_PLAY, aChannel, s_mediaProcess) == -1)
        KW_WARNING_TRACE("ERROR:CKwGipsEngine::DestoryPlayChannel, disable external media processing unsuccessfully.");
    KW_INFO_TRACE_THIS("CKwGipsEngine::DestoryPlayChannel, stop channel: " << aChannel << " successfully.");
    return 0;
}

int CKwGipsEngine::StartRecord()
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::StartRecord() iChannelID " << m_channel);
    if (m_channel == -1) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::StartRecord(), Error channel id not initialized");
        return KW_ERROR_NOT_INITIALIZED;
    }
    // The transport must be set before sending starts, so that the first packets already find
    // their way to SendPacket.
    if (m_kit.GIPSVE_SetSendTransport(m_channel, this) == -1) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::StartRecord(), Error to set send transport ");
        (void)m_kit.GIPSVE_StopPlayout(m_channel);
        return -1;
    }
    if (s_mediaProcess)
        s_mediaProcess->ResetStored();
    if (m_kit.GIPSVE_StartSend(m_channel) == -1) {
        KW_WARNING_TRACE("CKwGipsEngine::StartRecord(), start send audio data unsuccessfully.");
        (void)m_kit.GIPSVE_StopPlayout(m_channel);
        (void)m_kit.GIPSVE_StopSend(m_channel);
        return -1;
    }
    if (m_kit.GIPSVE_EnableExternalMediaProcessing(true, KW_VOICEKIT_PROCESS_RECORD, m_channel, s_mediaProcess) == -1) {
        KW_WARNING_TRACE("ERROR:CKwGipsEngine::StartRecord, enable rec external media processing unsuccessfully.");
        return -1;
    }
    // Cleared last: while the flag is still set, SendPacket drops what the kit produces, so
    // nothing leaves until the media processing that supplies the levels is on.
    m_sendStopped = 0;
    return 0;
}

// Unlike in StartRecord, a failure to enable the media processing does not fail the call; the
// channel plays without it.
int CKwGipsEngine::StartPlay(int aChannel)
{
    if (aChannel < 0) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::StartPlay(), Error channel id not initialized");
        return KW_ERROR_NOT_INITIALIZED;
    }
    if (m_kit.GIPSVE_StartPlayout(aChannel) == -1) {
        KW_ERROR_TRACE_THIS("CKwGipsEngine::StartPlay(), Error to set send transport ");
        (void)m_kit.GIPSVE_StopPlayout(aChannel);
        return -1;
    }
    if (m_kit.GIPSVE_EnableExternalMediaProcessing(true, KW_VOICEKIT_PROCESS_PLAY, aChannel, s_mediaProcess) == -1)
        KW_WARNING_TRACE("ERROR:CKwGipsEngine::StartPlay, enable external media processing unsuccessfully.");
    // The flag belongs to the engine, not to a channel, so starting one channel also ends a pause
    // of the others.
    m_playStopped = 0;
    return 0;
}

int CKwGipsEngine::StopRecord(int aChannel)
{
    // SendPacket takes the same lock, so a packet in progress is finished first, and the next one
    // sees m_sendStopped set.
    CKwMutexGuard held(m_lock);
    KW_INFO_TRACE_THIS("CKwGipsEngine::StopRecord() iChannelID " << aChannel);
    if (aChannel < 0) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine::StopRecord, iChannel: " << aChannel);
        return 0;
    }
    if (m_kit.GIPSVE_StopSend(aChannel) == -1) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine::StopRecord(), GIPSVE_StopSend failed, rv: " << -1);
        (void)m_kit.GIPSVE_StopSend(aChannel);
        return -1;
    }
    m_sendStopped = 1;
    KW_INFO_TRACE_THIS("CKwGipsEngine::StopRecord(), leave stop record.");
    return 0;
}

// Leaves m_playStopped alone, because that flag covers every play channel and others may still be
// playing. A negative id counts as already stopped and gives 0.
int CKwGipsEngine::StopPlay(int aChannel)
{
    if (aChannel < 0) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine::StopPlay, iChannel: " << aChannel);
        return 0;
    }
    if (m_kit.GIPSVE_StopPlayout(aChannel) == -1) {
        KW_WARNING_TRACE_THIS("CKwGipsEngine::StopPlay(), Failed. error: " << m_kit.GIPSVE_GetLastError());
        (void)m_kit.GIPSVE_StopPlayout(aChannel);
        return -1;
    }
    KW_INFO_TRACE_THIS("CKwGipsEngine::StopPlay() iChannelID " << aChannel << " successfully.");
    return 0;
}

// The kit keeps recording and sending; SendPacket discards the packets while the flag is set.
// StopRecord sets the same flag and StartRecord clears it.
int CKwGipsEngine::PauseRecord(int aPaused)
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::PauseRecord, bPaused:" << aPaused);
    m_sendStopped = aPaused;
    return 0;
}

// Playout goes on in the kit; ReceivedRTPPacket just stops feeding it, for all channels at once.
int CKwGipsEngine::PausePlay(int aPaused)
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::PausePlay, bPaused:" << aPaused);
    m_playStopped = aPaused;
    return 0;
}

int CKwGipsEngine::SetRTCPId(uint32_t aId)
{
    KW_INFO_TRACE_THIS("CKwGipsEngine::SetRTCPId, UserID " << aId);
    // SendPacket writes this id as the SSRC of outgoing packets on another thread, hence the lock.
    CKwMutexGuard held(m_lock);
    m_rtcpId = aId;
    return 0;
}

// While sending is stopped or paused, *aLevel is left untouched for the output level too, and the
// result is still 0. Callers must set a starting value themselves.
int CKwGipsEngine::GetLevel(uint16_t* aLevel, int aInput)
{
    if (m_sendStopped || !aLevel)
        return 0;
    *aLevel = static_cast<uint16_t>(aInput ? m_kit.GIPSVE_GetInputLevel() : m_kit.GIPSVE_GetOutputLevel());
    return 0;
}

int CKwGipsEngine::GetVolume(uint16_t* aVolume, int aMicrophone)
{
    if (aVolume)
        *aVolume = static_cast<uint16_t>(aMicrophone ? m_kit.GIPSVE_GetMicVolume() : m_kit.GIPSVE_GetSpeakerVolume());
    return 0;
}

int CKwGipsEngine::SetVolume(int aVolume, int aMicrophone)
{
    (void)(aMicrophone ? m_kit.GIPSVE_SetMicVolume(aVolume) : m_kit.GIPSVE_SetSpeakerVolume(aVolume));
    return 0;
}

// Raw PCM goes straight to the transport with level 0. It bypasses the pairing, the SSRC and the
// m_sendStopped check that RTP packets pass through.
void CKwGipsEngine::SendPCMData(int aChannel, const void* aData, int aLength)
{
    if (aData && s_mediaProcess && m_transport) {
        (void)m_transport->SendPacket(aChannel, aData, aLength, 0);
        return;
    }
    KW_WARNING_TRACE("CKwGipsEngine::SendPCMData, data NULL or s_media_process is NULL.");
}

// Has a side effect on the media process's stored level, so call it once per frame. Silence is
// recognized by payload length alone and gives 0. The caller must have checked that s_mediaProcess
// exists, as SendPacket does.
uint16_t CKwGipsEngine::LevelOf(int aPayload)
{
    if (aPayload == m_silenceFrameSize) {
        s_mediaProcess->ResetStored();
        return 0;
    }
    return s_mediaProcess->TakeLevel();
}

// Sends one frame as an ordinary RTP packet, without the extension word that marks a pair. Call it
// with m_lock held, since it reads m_rtcpId.
void CKwGipsEngine::SendAlone(const uint8_t* aData, int aLength, uint16_t aLevel)
{
    CRtpPacket packet(aData, aLength);
    packet.SetSSRC(m_rtcpId);
    if (m_transport)
        (void)m_transport->SendPacket(m_channel, packet.GetBuffer(), packet.GetTotalLength(), aLevel / 2);
}

// Sends the first frame of an unfinished pair by itself and returns the pairing to its empty
// state. Only valid with m_lock held and m_framesInPair at 1, when the buffer holds a header and
// one payload.
void CKwGipsEngine::FlushFirstFrame()
{
    SendAlone(m_audioBuffer, 12 + m_firstFrameLength, m_pairLevel);
    m_framesInPair = 0;
    m_firstFrameLength = 0;
    m_pairLevel = 0;
    std::memset(m_audioBuffer, 0, kAssemblyBytes);
}

// Called by the kit for each packet of the record channel. In double-frame mode the first frame
// waits in m_audioBuffer and leaves with the second, so every other call sends nothing.
void CKwGipsEngine::SendPacket(int aChannel, const void* aData, int aLength)
{
    CKwMutexGuard held(m_lock);
    if (m_sendStopped) {
        // Audio that is not sent must not count in the level of the next packet that is.
        if (s_mediaProcess)
            s_mediaProcess->ResetStored();
        return;
    }
    if (!aData || aChannel != m_channel || !s_mediaProcess || aLength < 12 || !m_audioBuffer) {
        KW_WARNING_TRACE("CKwGipsEngine::SendPacket, data NULL or channel != m_iChannelId");
        if (s_mediaProcess)
            s_mediaProcess->ResetStored();
        return;
    }
    const uint8_t* data = static_cast<const uint8_t*>(aData);
    // 12 bytes is the fixed RTP header, so the kit's packets are taken to carry neither
    // contributing sources nor an extension.
    int payload = aLength - 12;
    if (!m_doubleFrame) {
        m_pairLevel = LevelOf(payload);
        SendAlone(data, aLength, m_pairLevel);
        m_pairLevel = 0;
        return;
    }
    // After one silent pair has been sent, further silence frames are dropped. With a silence
    // length of 13, payloads 13, 13, 13, 13, 40 give one packet for the first two, nothing for the
    // next two, and the 40-byte frame starts a new pair.
    if (m_silentPair) {
        if (payload == m_silenceFrameSize)
            return;
        m_silentPair = 0;
    }
    // A frame the receivers would refuse, or that would overflow the assembly buffer, goes alone (after the one
    // waiting, alone too).
    if (payload > kMaxJoinedFrame || payload == 0) {
        // The waiting frame is older, so it has to leave first to keep the sequence numbers in
        // order.
        if (m_framesInPair == 1)
            FlushFirstFrame();
        SendAlone(data, aLength, LevelOf(payload));
        return;
    }
    ++m_framesInPair;
    // The first frame is stored with its header, which normally becomes the header of the pair.
    // The buffer must hold 12 bytes plus two frames of kMaxJoinedFrame.
    if (m_framesInPair == 1) {
        m_pairLevel = LevelOf(payload);
        m_firstFrameLength = static_cast<uint16_t>(payload);
        std::memcpy(m_audioBuffer, data, static_cast<size_t>(aLength));
        return;
    }
    // When the first frame was silence the receiver feeds only the second, using the packet's
    // header as it stands. The header is therefore replaced by the second frame's, so that its
    // sequence number and timestamp fit.
    if (m_pairLevel == 0)
        std::memcpy(m_audioBuffer, data, 12);
    m_pairLevel = static_cast<uint16_t>(m_pairLevel + LevelOf(payload));
    std::memcpy(m_audioBuffer + 12 + m_firstFrameLength, data + 12, static_cast<size_t>(payload));
    m_framesInPair = 0;
    if (m_pairLevel == 0)
        m_silentPair = 1;
    // Checked again because PauseRecord sets the flag without taking the lock.
    if (!m_sendStopped) {
        CRtpPacket packet(m_audioBuffer, m_firstFrameLength + aLength);
        packet.SetSSRC(m_rtcpId);
        // The upper 16 bits tell the receiver where the second frame begins, the lower 16 carry
        // the summed level. Frames of 30 and 28 bytes with levels 300 and 500 give 30 * 65536 +
        // 800, and the transport gets the average, 400.
        packet.AddExtensionWord(static_cast<uint32_t>(m_firstFrameLength) * 65536u + m_pairLevel);
        if (m_transport)
            (void)m_transport->SendPacket(m_channel, packet.GetBuffer(), packet.GetTotalLength(), m_pairLevel / 2);
        m_firstFrameLength = 0;
        std::memset(m_audioBuffer, 0, kAssemblyBytes);
    }
    m_pairLevel = 0;
}

int CKwGipsEngine::ReceivedRTPPacket(int aChannel, const void* aData, int aLength)
{
    // A paused packet is dropped but reported as 0, so the caller does not take it for an error.
    if (m_playStopped)
        return 0;
    if (!aData || aLength < 12)
        return KW_ERROR_FAILURE;
    if (!m_doubleFrame) {
        (void)m_kit.GIPSVE_ReceivedRTPPacket(aChannel, aData, aLength);
        return 0;
    }
    CRtpPacket packet(static_cast<const uint8_t*>(aData), aLength);
    uint32_t word = packet.GetExtensionWord();
    // The word holds only the first length; the second is what remains, so 58 payload bytes with a
    // first length of 30 leave 28. If the first exceeds the payload the subtraction wraps, 20 - 30
    // giving 65526, and the upper bound refuses it as long as kMaxJoinedFrame is smaller.
    uint16_t first = static_cast<uint16_t>(word >> 16);
    uint16_t second = static_cast<uint16_t>(packet.GetPayloadLength() - first);
    if (first > kMaxJoinedFrame || second > kMaxJoinedFrame || first == 0 || second == 0 ||
        packet.GetPayloadType() != m_codec.codecType || packet.GetPayloadLength() <= 0)
        return KW_ERROR_FAILURE;
    const uint8_t* payload = packet.GetPayload();
    uint8_t out[12 + kMaxJoinedFrame];
    std::memcpy(out, packet.GetBuffer(), 12);
    // Clears the RTP extension bit, for example 0x90 to 0x80: the rebuilt packets have their
    // payload directly after the 12 header bytes.
    out[0] = static_cast<uint8_t>(out[0] & ~0x10);
    // Uses whatever header out holds at the time of the call, so the header must be right before
    // each use. The length checks above guarantee that a frame fits.
    auto feed = [&](const uint8_t* aFrame, int aLength) {
        std::memcpy(out + 12, aFrame, static_cast<size_t>(aLength));
        (void)m_kit.GIPSVE_ReceivedRTPPacket(aChannel, out, 12 + aLength);
    };
    // Silence frames are not given to the kit. With both silent nothing is fed; with only the
    // first silent, the header already belongs to the second.
    if (first == m_silenceFrameSize) {
        if (second != m_silenceFrameSize)
            feed(payload + first, second);
        return 0;
    }
    feed(payload, first);
    if (second != m_silenceFrameSize) {
        // The packet carries only the first frame's numbering, so the second's is derived. With
        // sequence number 100, timestamp 7000 and a packet size of 480 it becomes 101 and 7480;
        // sequence number 65535 wraps to 0.
        CRtpPacket next(out, 12);
        next.SetSequenceNumber(static_cast<uint16_t>(packet.GetSequenceNumber() + 1));
        // The second frame starts one frame of the codec later.
        next.SetTimestamp(packet.GetTimestamp() + static_cast<uint32_t>(m_codec.packetSize));
        std::memcpy(out, next.GetBuffer(), 12);
        feed(payload + first, second);
    }
    return 0;
}
