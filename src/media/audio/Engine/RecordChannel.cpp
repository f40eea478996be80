/*
 * Turns captured 10 ms blocks into coded packets for the owner. The capture callback copies a
 * block and posts it to the channel's worker thread, where DoPacketAndSend feeds the raw-data
 * export, resamples to the codec's rate, gathers a codec unit, cancels echo, preprocesses, encodes
 * and passes the result to Send. Setup, resets and teardown are run on that worker too, so the
 * encoder and packet are used there without a lock. Init has to succeed before StartCapture; Stop
 * keeps the encoder and the device, so capture can be started again.
 */
#include "RecordChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "AudioCodecTable.h"
#include "AudioDev.h"
#include "AudioEncoder.h"
#include "RawDataIndicator.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "RecordChannelForTesting.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "SpeexEchoQueue.h"
#include "SpeexPreprocessor.h"
#include "ZrLog.h"
#include "ZrMempool.h"

extern "C" {
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>
}

namespace {

constexpr int kPacketBytes = 1024;
constexpr int kHeaderBytes = 12;
constexpr int kHeadBytes = 4;
constexpr int kResampleQuality = 5;
constexpr int kPacketsPerLine = 5000;
constexpr size_t kMixedPlaybackQueue = 10;
const uint8_t kComfortNoise[13] = {0x38, 0xAF, 0x3E, 0xEF, 0x10, 0x06, 0xFE, 0xF8, 0x0F, 0xF7, 0x04, 0x0A, 0x16};

void (*g_echoTeardownHook)(DWORD) = nullptr;

// The block comes from the memory pool, aligned to 16 bytes and not zeroed, and is released with
// Zr_MempoolFree. A count of zero or less still asks for one sample. Callers have to check for
// null.
int16_t* Samples(int aCount)
{
    return static_cast<int16_t*>(
        Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(std::max(aCount, 1) * sizeof(int16_t))));
}

// ⌊0.05·√Σs²⌋ with a 64-bit sum: 480 full-scale samples overflow 32 bits.
int BlockLevel(const int16_t* aSamples, int aCount)
{
    // This is a root of the sum, not of the mean, so longer blocks give higher levels: 160 samples
    // of 1000 give 632, and 480 samples of -32768 give 35895, which still fits the packet's 16-bit
    // level field.
    uint64_t sum = 0;
    for (int i = 0; i < aCount; ++i)
        sum += static_cast<uint64_t>(static_cast<int64_t>(aSamples[i]) * aSamples[i]);
    return static_cast<int>(0.05 * std::sqrt(static_cast<double>(sum)));
}

void WriteBig16(uint8_t* aAt, uint32_t aValue)
{
    aAt[0] = static_cast<uint8_t>(aValue >> 8);
    aAt[1] = static_cast<uint8_t>(aValue);
}

} // namespace

void RecordChannel_SetEchoTeardownHookForTesting(void (*aHook)(DWORD))
{
    g_echoTeardownHook = aHook;
}

// Being noexcept, this may return null: the new expression then yields null without running the
// constructor, so whoever creates a channel has to test the pointer.
void* RecordChannel::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void RecordChannel::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

RecordChannel::RecordChannel(SoundEngine* aOwner) : m_owner(aOwner) {}

RecordChannel::~RecordChannel()
{
    Term();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::~RecordChannel: The record channel is deleted.");
}

bool RecordChannel::Post(std::function<void()> aWork)
{
    return m_worker.Post(std::move(aWork));
}

void RecordChannel::RunOnChannel(std::function<void()> aWork)
{
    m_worker.Run(std::move(aWork));
}

// The thread is started once and reused by later calls, which rebuild the rest. RunOnChannel waits
// for its work, so the lambda can write to the local result, and the set-up is complete or has
// failed when this returns.
int RecordChannel::Init(uint32_t aSsrc)
{
    if (!m_worker.IsRunning()) {
        SoundEngine* owner = m_owner;
        bool started = m_worker.Start("RecordChannel::Event", [owner] {
            PostMessageA(SoundEngine_GetNotifyWindow(), SE_WM_ENCODE_THREAD_EXCEPT, reinterpret_cast<WPARAM>(owner), 0);
        });
        if (!started) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::Init, Failed to create the encode thread.");
            return SE_ERR_THREAD;
        }
    }
    m_ssrc.store(aSsrc);
    int result = 0;
    RunOnChannel([&] { result = DoInitialize(); });
    return result;
}

// Pointers are cleared as they are freed, so this can be called repeatedly and on a half-built
// channel. The echo canceller has to go before the preprocessor, because DestroyEcho works through
// it.
void RecordChannel::Release()
{
    delete m_capture;
    m_capture = nullptr;
    DestroyAudioEncoder(m_encoder);
    m_encoder = nullptr;
    DestroyEcho();
    delete m_preprocessor;
    m_preprocessor = nullptr;
    if (m_resampler)
        speex_resampler_destroy(m_resampler);
    if (m_referenceResampler)
        speex_resampler_destroy(m_referenceResampler);
    m_resampler = nullptr;
    m_referenceResampler = nullptr;
    m_packet.free_packet();
    Zr_MempoolFree(nullptr, m_unitBuffer);
    m_unitBuffer = nullptr;
}

void RecordChannel::DestroyEcho()
{
    // The canceller belongs to the preprocessor, which destroys it; m_echo is a borrowed pointer
    // and is just cleared. The hook receives the id of the thread doing this, before the canceller
    // is gone.
    if (m_preprocessor && m_echo) {
        if (g_echoTeardownHook)
            g_echoTeardownHook(GetCurrentThreadId());
        m_preprocessor->DestroyEcho();
    }
    m_echo = nullptr;
    Zr_MempoolFree(nullptr, m_echoOut);
    Zr_MempoolFree(nullptr, m_reference);
    m_echoOut = nullptr;
    m_reference = nullptr;
    m_referenceFill = 0;
}

int RecordChannel::DoInitialize()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioRecordChannel::DoInitialize");
    // A second Init starts from nothing. If a later step fails, what was built so far stays until
    // the next Release.
    Release();
    m_codec = m_owner->GetCodecType();
    m_capture = new (std::nothrow) AudioCapture();
    if (!m_capture) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::DoInitialize, failed to create the capture.");
        return SE_ERR_NO_MEMORY;
    }
    // A codec this channel cannot code keeps the channel without an encoder; StartCapture refuses it.
    m_encoder = CreateAudioEncoder(m_codec, m_owner->EncoderSettings());
    if (!m_encoder && (m_codec == SE_CODEC_G729 || m_codec == SE_CODEC_VXWC_16K_20MS || m_codec == SE_CODEC_PCMA ||
                       m_codec == SE_CODEC_PCMU)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::DoInitialize, failed to create the encoder.");
        return SE_ERR_NO_MEMORY;
    }
    AudioDev* device = SoundEngine_GetDevice();
    int deviceRate = device ? device->DeviceRate() : (SoundEngine_IsVistaOrLater() ? 16000 : 48000);
    m_codecRate = AudioCodec_IsValid(m_codec) ? AudioCodec_GetSampleRate(m_codec) : 16000;
    // Capture runs at the higher of the two rates, so resampling goes downwards. With a device at
    // 48000 and a codec at 16000 with units of 320 samples, a captured block has 480 samples, its
    // converted step 160, and two blocks make a unit.
    m_captureRate = std::max(deviceRate, m_codecRate);
    m_block = m_captureRate / 100;
    m_step = m_codecRate / 100;
    m_unit = AudioCodec_IsValid(m_codec) ? AudioCodec_GetUnitSamples(m_codec) : m_step;
    m_preprocessor = SpeexPreprocessor::Create(m_unit, m_codecRate);
    if (!m_preprocessor) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::DoInitialize, failed to create preprocessor.");
        return SE_ERR_NO_MEMORY;
    }
    // Without this buffer a captured block is already exactly one codec unit at the right rate,
    // and DoPacketAndSend works directly in the posted copy.
    if (m_captureRate != m_codecRate || m_block != m_unit) {
        m_unitBuffer = Samples(m_unit);
        if (!m_unitBuffer) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::DoInitialize, failed to allocate input buffer");
            return SE_ERR_NO_MEMORY;
        }
    }
    if (!m_packet.alloc_packet(kPacketBytes)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::DoInitialize, failed to create the encode buffer");
        return SE_ERR_NO_MEMORY;
    }
    m_packet.set_first_byte(false, false, 0);
    m_packet.set_payload_type(m_codec);
    m_packet.set_ssrc(m_ssrc.load());
    m_sequence = RECORD_FIRST_SEQUENCE;
    m_timestamp = RECORD_FIRST_TIMESTAMP;
    m_marker = false;
    ResetPacket();
    return SE_OK;
}

// Puts the write position behind the 12-byte packet header and the 4-byte data head, and clears
// the counts gathered for one packet. The packet header itself, the sequence number and the
// timestamp are left alone.
void RecordChannel::ResetPacket()
{
    if (!m_packet.get_packet())
        return;
    std::memset(m_packet.get_packet() + kHeaderBytes, 0, kHeadBytes);
    m_write = m_packet.get_packet() + kHeaderBytes + kHeadBytes;
    m_samplesSincePacket = 0;
    m_blocks = 0;
    m_levelSum = 0;
    m_volumeSum = 0;
}

int RecordChannel::StartCapture()
{
    if (!m_worker.IsRunning())
        return SE_ERR_NOT_INITIALIZED;
    m_budget = 10;
    static const char* const kNames[] = {"G729A", "VXWC_8K", "VXWC_16K_20MS", nullptr, "VXWC_32K_20MS", "PCMA", "PCMU"};
    // 41 and 44 have units the wide-band codec's 320-sample frames at 16 kHz do not fit: refused, as 43 is.
    bool supported = m_codec == SE_CODEC_G729 || m_codec == SE_CODEC_VXWC_16K_20MS || m_codec == SE_CODEC_PCMA ||
                     m_codec == SE_CODEC_PCMU;
    // This test has to come before the log line below, which uses the codec as an index into
    // kNames and prints the entry.
    if (!supported) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::StartCapture: Unsupported codec %s",
                       AudioCodec_GetName(m_codec));
        return SE_ERR_INVALID_CODEC;
    }
    if (!m_capture || !m_packet.get_packet() || !m_encoder) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::StartCapture: Record channel is not initialized properly.");
        return SE_ERR_NOT_INITIALIZED;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::StartCapture %s", kNames[m_codec - SE_CODEC_G729]);
    int result = 0;
    // The coding state belongs to the channel thread, so it is reset there, and before the device
    // is opened, so that no new block meets the values of the previous run.
    RunOnChannel([&] {
        m_unitFill = 0;
        m_silentUnits = 0;
        m_comfortNoise = 0;
        m_packetsSent = 0;
        m_meter.Reset();
        ResetPacket();
        OnResetPreprocessCtrl();
        if (m_captureRate == m_codecRate) {
            if (m_resampler)
                speex_resampler_destroy(m_resampler);
            m_resampler = nullptr;
        } else if (m_resampler) {
            // A resampler kept from an earlier start is given the rates again instead of being
            // rebuilt.
            speex_resampler_set_rate(m_resampler, static_cast<spx_uint32_t>(m_captureRate),
                                     static_cast<spx_uint32_t>(m_codecRate));
        } else {
            int error = 0;
            m_resampler = speex_resampler_init(1, static_cast<spx_uint32_t>(m_captureRate),
                                               static_cast<spx_uint32_t>(m_codecRate), kResampleQuality, &error);
            if (!m_resampler) {
                ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::StartCapture: Failed to initialize resample.");
                result = error ? error : SE_ERR_NO_MEMORY;
            }
        }
    });
    if (result != 0)
        return result;
    AudioDev* device = SoundEngine_GetDevice();
    result = m_capture->Open(device ? device->InputDeviceId() : -1, 1, m_captureRate, m_block, {this, OnRecordReady});
    if (result != 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::StartCapture: Failed to open capture device.");
        return result;
    }
    m_owner->NotifyChannelStarted(SOUNDENGINE_RECORD_CHANNEL_ID);
    // Set before the device starts, because OnRecordReady drops blocks while this is not 1 and the
    // first ones would be lost. If the start fails, the flag is taken back and the stop notice
    // balances the start notice sent above.
    m_running.exchange(1);
    result = m_capture->Start();
    if (result != 0) {
        m_running.exchange(0);
        ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::StartCapture: Failed to start capture device.");
        m_owner->NotifyChannelStopped(SOUNDENGINE_RECORD_CHANNEL_ID);
        return result;
    }
    return 0;
}

// Called by the capture with a filled block. The coding happens later on the channel thread, after
// this call may have returned, so the samples are copied. The copy has one owner at a time: the
// posted work frees it after coding, or this function frees it when posting fails.
void RecordChannel::OnRecordReady(void* aSelf, const int16_t* aSamples, int aCount)
{
    auto* self = static_cast<RecordChannel*>(aSelf);
    AudioDev* device = SoundEngine_GetDevice();
    if (self->m_running.load() != 1 || (device && device->InputOff()))
        return;
    SoundEngine_Guard(
        "RecordChannel::OnRecordReady",
        [&] {
            // Before the block is posted: once it is coded its level is in the meter.
            self->m_meter.Feed(aSamples, aCount);
            int level = BlockLevel(aSamples, aCount);
            int16_t* copy = Samples(aCount);
            if (!copy)
                return;
            std::memcpy(copy, aSamples, static_cast<size_t>(aCount) * sizeof(int16_t));
            if (!self->Post([self, copy, level] {
                    self->DoPacketAndSend(copy, level);
                    Zr_MempoolFree(nullptr, copy);
                }))
                Zr_MempoolFree(nullptr, copy);
        },
        &self->m_budget);
}

void RecordChannel::DoPacketAndSend(const int16_t* aBlock, int aLevel)
{
    // Counted before the checks, so blocks that are dropped after a stop count as done too.
    m_blocksDone.fetch_add(1);
    if (m_running.load() != 1 || !m_encoder)
        return;
    RawDataIndicator* exporter = m_owner->Export();
    if (m_export.load())
        exporter->PostChannel(AUDIO_EXPORT_RECORD, 0, false, aBlock, m_block);
    // One mixed block is paired with one recorded block, oldest first, and an empty vector means
    // there was none. The lock covers just the removal, not the posting.
    if (exporter->m_all.load()) {
        std::vector<int16_t> mixed;
        {
            std::lock_guard<std::mutex> guard(m_mixedLock);
            if (!m_mixedPlayback.empty()) {
                mixed = std::move(m_mixedPlayback.front());
                m_mixedPlayback.pop_front();
            }
        }
        exporter->PostConversation(aBlock, m_block, std::move(mixed));
    }
    m_levelSum += static_cast<uint32_t>(aLevel);
    ++m_blocks;
    const int16_t* unit = aBlock;
    // Casting const away is acceptable because aBlock is the private copy made by OnRecordReady;
    // without a unit buffer the preprocessor changes it in place. The export above has taken its
    // own copy by then.
    int16_t* working = const_cast<int16_t*>(aBlock);
    if (m_unitBuffer) {
        if (m_resampler) {
            spx_uint32_t in = static_cast<spx_uint32_t>(m_block);
            spx_uint32_t out = static_cast<spx_uint32_t>(m_step);
            speex_resampler_process_int(m_resampler, 0, aBlock, &in, m_unitBuffer + m_unitFill, &out);
        } else {
            std::memcpy(m_unitBuffer + m_unitFill, aBlock, static_cast<size_t>(m_step) * sizeof(int16_t));
        }
        m_unitFill += m_step;
        // A partial unit waits for the next block, but its level is already in m_levelSum, so the
        // average covers all blocks of the packet. With a step of 160 and a unit of 320, every
        // second block gets past this point.
        if (m_unitFill < m_unit)
            return;
        m_unitFill = 0;
        working = m_unitBuffer;
        unit = m_unitBuffer;
    }
    // When the canceller yields nothing, the unit goes on as it was captured.
    if (m_echo && m_echoOut && m_echo->Cancel(unit, m_echoOut) > 0)
        working = m_echoOut;
    // The preprocessor may change this local copy. The device is not touched here; a changed value
    // is posted to the notify window further down, once a packet is ready.
    int volume = m_owner->InputVolume();
    int speech = 1;
    if (m_preprocessOn) {
        speech = m_preprocessor->Run(working, &volume);
        m_volumeSum += volume;
    }
    if (!speech) {
        ++m_silentUnits;
        // Silence is taken out of the level again. The minimum keeps the unsigned sum from
        // wrapping below zero.
        m_levelSum -= std::min(m_levelSum, static_cast<uint32_t>(aLevel));
        m_meter.ResetLevel();
    } else {
        // Speech after at least three silent units starts a new talk spurt, which the packet's
        // marker bit announces.
        if (m_silentUnits > 2)
            m_marker = true;
        m_silentUnits = 0;
        m_comfortNoise = 0;
    }
    // The encoder may need several units before it yields bytes, and the packet has to carry the
    // time of its first one. If units of 80 samples start at T and T + 80 and the second completes
    // the packet, it is stamped T.
    if (m_samplesSincePacket == 0)
        m_packetTimestamp = m_timestamp;
    // The first three silent units are still encoded; from the fourth on, comfort noise replaces
    // speech.
    if (m_silentUnits > 3) {
        if (m_comfortNoise == 0) {
            std::memcpy(m_packet.get_packet() + kHeaderBytes + kHeadBytes, kComfortNoise, sizeof(kComfortNoise));
            std::memset(m_packet.get_packet() + kHeaderBytes, 0, kHeadBytes);
            m_packet.set_payload_type(RECORD_CN_PAYLOAD_TYPE);
            m_packet.set_marker(m_marker);
            m_packet.set_sequence(m_sequence++);
            m_packet.set_timestamp(m_timestamp);
            m_owner->SendPacket(m_packet.get_packet(),
                                kHeaderBytes + kHeadBytes + static_cast<int>(sizeof(kComfortNoise)), 0);
            // The packet buffer is shared with speech, so the codec's payload type has to be
            // restored after the comfort noise.
            m_packet.set_payload_type(m_codec);
        }
        // Comfort noise is repeated about every 100 ms. With a step of 160 and a unit of 320 the
        // period is 1600 / 320 = 5 units, so it goes out on the 4th, 9th and 14th silent unit. The
        // lower bound of 1 covers units longer than 100 ms.
        if (++m_comfortNoise >= std::max(m_step * 10 / m_unit, 1))
            m_comfortNoise = 0;
        // The clock runs on through silence, so the next speech packet shows the true gap. The
        // reset drops the counts of a packet that was begun but not finished.
        m_timestamp += static_cast<uint32_t>(m_unit);
        ResetPacket();
        return;
    }
    int bytes = m_encoder->Encode(working, m_write);
    m_timestamp += static_cast<uint32_t>(m_unit);
    m_samplesSincePacket += static_cast<unsigned>(m_unit);
    // No bytes yet: m_samplesSincePacket is already above zero, so the next unit keeps the
    // packet's first timestamp.
    if (bytes <= 0)
        return;
    // The mean level per block, capped to fit its 16-bit field: blocks of 600 and 400 give 500.
    uint32_t level = m_blocks ? std::min<uint32_t>(m_levelSum / m_blocks, 0xFFFF) : 0;
    if (m_preprocessOn && volume != m_owner->InputVolume())
        PostMessageA(SoundEngine_GetNotifyWindow(), SE_WM_MIC_VOLUME, static_cast<WPARAM>(volume), 0);
    if (++m_packetsSent > kPacketsPerLine) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::DoPacketAndSend, Send 5000 %s packets",
                       AudioCodec_GetName(m_codec));
        m_packetsSent = 0;
    }
    Send(bytes, static_cast<int>(level));
}

// The coded data is already in place behind the head; this fills in its size and level, both with
// the high byte first. Twenty bytes at level 500 give the head 00 14 01 F4 and a packet of 12 + 4
// + 20 = 36 bytes. The marker is cleared afterwards so that it stays on the first packet of a talk
// spurt, and the reset makes the buffer ready for the next.
void RecordChannel::Send(int aDataBytes, int aLevel)
{
    uint8_t* head = m_packet.get_packet() + kHeaderBytes;
    WriteBig16(head, static_cast<uint32_t>(aDataBytes));
    WriteBig16(head + 2, static_cast<uint32_t>(aLevel));
    m_packet.set_marker(m_marker);
    m_packet.set_sequence(m_sequence++);
    m_packet.set_timestamp(m_packetTimestamp);
    m_owner->SendPacket(m_packet.get_packet(), kHeaderBytes + kHeadBytes + aDataBytes, aLevel);
    m_marker = false;
    m_packet.set_marker(false);
    ResetPacket();
}

// Applies the owner's switches to the preprocessor. It touches the canceller and its buffers, so
// it is run on the channel thread, by StartCapture and by ResetPreprocessCtrl. m_preprocessOn
// gathers whether some feature is on; with none, DoPacketAndSend skips the preprocessor and treats
// each unit as speech.
void RecordChannel::OnResetPreprocessCtrl()
{
    if (!m_encoder || !m_preprocessor)
        return;
    int switches = m_owner->PreprocessSwitches();
    int agc = (switches & SE_PREPROCESS_AGC) ? 1 : 0;
    int vad = (switches & SE_PREPROCESS_VAD) ? 1 : 0;
    int denoise = (switches & SE_PREPROCESS_DENOISE) ? 1 : 0;
    int echo = (switches & SE_PREPROCESS_ECHO) ? 1 : 0;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::OnResetPreprocessCtrl AGC = %s", agc ? "true" : "false");
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::OnResetPreprocessCtrl VAD = %s", vad ? "true" : "false");
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::OnResetPreprocessCtrl DENOISE = %s", denoise ? "true" : "false");
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::OnResetPreprocessCtrl EchoCancellation = %s",
                   echo ? "true" : "false");
    m_preprocessOn = agc;
    (void)m_preprocessor->Control(SPEEX_PREPROCESS_SET_AGC, &agc);
    float agcLevel = 16000.0f;
    (void)m_preprocessor->Control(SPEEX_PREPROCESS_SET_AGC_LEVEL, &agcLevel);
    int increment = 40;
    (void)m_preprocessor->Control(SPEEX_PREPROCESS_SET_AGC_INCREMENT, &increment);
    m_preprocessOn |= vad;
    (void)m_preprocessor->Control(SPEEX_PREPROCESS_SET_VAD, &vad);
    m_preprocessOn |= denoise;
    (void)m_preprocessor->Control(SPEEX_PREPROCESS_SET_DENOISE, &denoise);
    if (echo) {
        SpeexEchoQueue* canceller = nullptr;
        if (m_preprocessor->Control(SE_PREPROCESS_CREATE_ECHO, &canceller) != 0 || !canceller) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "RecordChannel::OnResetPreprocessCtrl: Failed to create echo cancellation processor.");
        } else {
            m_echo = canceller;
            m_preprocessOn = 1;
            // Echo cancellation brings noise reduction with it, even when that switch is off.
            int on = 1;
            (void)m_preprocessor->Control(SPEEX_PREPROCESS_SET_DENOISE, &on);
            // Buffers from an earlier call are kept, so changing another switch does not lose
            // reference samples already gathered.
            if (!m_echoOut)
                m_echoOut = Samples(m_unit);
            if (!m_reference)
                m_reference = Samples(m_unit);
            if (!m_echoOut || !m_reference) {
                ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::OnResetPreprocessCtrl: Failed to create AEC buffer.");
                DestroyEcho();
                return;
            }
            if (m_captureRate != m_codecRate && !m_referenceResampler) {
                int error = 0;
                m_referenceResampler =
                    speex_resampler_init(1, static_cast<spx_uint32_t>(m_captureRate),
                                         static_cast<spx_uint32_t>(m_codecRate), kResampleQuality, &error);
                if (!m_referenceResampler)
                    ZR_LOG_WRITE_A(ZrLogLevelError, "RecordChannel::OnResetPreprocessCtrl: Failed to create resample.");
            }
            // Leaving here keeps the canceller alive; the path below, for echo switched off or a
            // canceller that could not be made, tears it down.
            return;
        }
    }
    DestroyEcho();
    if (denoise) {
        (void)m_preprocessor->Control(SPEEX_PREPROCESS_SET_DENOISE, &denoise);
        m_preprocessOn = 1;
    }
}

// Takes what is being played as the canceller's reference. It is brought to the codec's rate on
// the calling thread and posted, so it reaches the canceller in queue order with the captured
// blocks. As with a captured block, the copy is freed by the posted work or, if posting fails,
// here.
void RecordChannel::PutEchoReference(const int16_t* aSamples, int aCount)
{
    if (m_running.load() != 1 || !(m_owner->PreprocessSwitches() & SE_PREPROCESS_ECHO) || !aSamples)
        return;
    int16_t* copy = Samples(m_step);
    if (!copy)
        return;
    if (m_referenceResampler) {
        spx_uint32_t in = static_cast<spx_uint32_t>(aCount);
        spx_uint32_t out = static_cast<spx_uint32_t>(m_step);
        speex_resampler_process_int(m_referenceResampler, 0, aSamples, &in, copy, &out);
    } else {
        std::memcpy(copy, aSamples, static_cast<size_t>(std::min(aCount, m_step)) * sizeof(int16_t));
    }
    if (!Post([this, copy] {
            // Checked again because a stop or a switch change may have run while this was queued.
            // Steps are gathered until they fill a unit, for example 160 + 160 = 320, as the
            // canceller is fed whole units.
            if (m_running.load() == 1 && m_echo && m_reference) {
                std::memcpy(m_reference + m_referenceFill, copy, static_cast<size_t>(m_step) * sizeof(int16_t));
                m_referenceFill += m_step;
                if (m_referenceFill >= m_unit) {
                    m_echo->Push(m_reference);
                    m_referenceFill = 0;
                }
            }
            Zr_MempoolFree(nullptr, copy);
        }))
        Zr_MempoolFree(nullptr, copy);
}

void RecordChannel::PutMixedPlayback(const int16_t* aSamples, int aCount)
{
    if (m_running.load() != 1 || !aSamples || aCount <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_mixedLock);
    // The two devices' clocks differ: what the capture did not take in time is dropped.
    while (m_mixedPlayback.size() >= kMixedPlaybackQueue)
        m_mixedPlayback.pop_front();
    // Together with the trimming above this leaves at most 10 blocks. DoPacketAndSend takes blocks
    // out just while the whole conversation is exported, so the limit also bounds the queue when
    // nothing reads it.
    m_mixedPlayback.emplace_back(aSamples, aSamples + aCount);
}

int RecordChannel::Stop()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::Stop");
    if (!m_worker.IsRunning())
        return SE_ERR_NOT_INITIALIZED;
    int running = 1;
    // The exchange lets one caller do the stopping; another gets SE_STATUS_NOT_RUNNING. Clearing
    // the flag first makes the callback and the blocks still queued drop out early. The device is
    // stopped but stays open until ReleaseCaptureDevice or Term closes it.
    if (!m_running.compare_exchange_strong(running, 0))
        return SE_STATUS_NOT_RUNNING;
    m_capture->Stop();
    // The canceller and the coding state go on the channel thread, behind any block still being coded.
    RunOnChannel([this] {
        if (m_encoder)
            (void)m_encoder->Control(SE_CODEC_CTL_RESET, nullptr);
        DestroyEcho();
        m_packetsSent = 0;
        if (m_preprocessor)
            (void)m_preprocessor->Control(SE_PREPROCESS_RESET, nullptr);
    });
    m_owner->NotifyChannelStopped(SOUNDENGINE_RECORD_CHANNEL_ID);
    return SE_OK;
}

// The capture is closed first so that it stops supplying blocks, then the release runs behind the
// work already queued, and the thread ends last. If the thread was not started, the release is
// done directly. Calling this again finds cleared pointers, as happens when the destructor follows
// an explicit Term.
void RecordChannel::Term()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::Term");
    if (m_capture)
        m_capture->Close();
    if (m_worker.IsRunning()) {
        RunOnChannel([this] {
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "RecordChannel::OnTerminate");
            Release();
        });
        m_worker.Stop();
    } else {
        Release();
    }
}

void RecordChannel::SetSSRC(uint32_t aSsrc)
{
    // Zero means that no SSRC has been set. The first value given wins and later calls change
    // nothing; Init, by contrast, stores its value unconditionally. The packet is updated on the
    // channel thread, which also sends from it.
    uint32_t none = 0;
    if (m_ssrc.compare_exchange_strong(none, aSsrc))
        Post([this, aSsrc] { m_packet.set_ssrc(aSsrc); });
}

void RecordChannel::ResetPreprocessCtrl()
{
    Post([this] { OnResetPreprocessCtrl(); });
}

void RecordChannel::ControlEncoder(int aRequest)
{
    if (aRequest != SE_CODEC_CTL_SET_BITRATE && aRequest != SE_CODEC_CTL_RESET)
        return;
    Post([this, aRequest] {
        if (!m_encoder)
            return;
        // Read when the work runs, not when it was posted, so the encoder gets the bit rate in
        // force at that moment. A reset takes no argument.
        int rate = m_owner->EncoderSettings()->bitRate;
        (void)m_encoder->Control(aRequest, aRequest == SE_CODEC_CTL_SET_BITRATE ? &rate : nullptr);
    });
}

// Needs both signs: the flag is set shortly before the device starts, and the device may leave its
// running state while the flag is still 1.
bool RecordChannel::IsCapturing() const
{
    return m_capture && m_capture->State() == AUDIO_STATE_RUNNING && m_running.load() == 1;
}

// Refuses while capture is running, so Stop has to come first. True means that this channel does
// not hold the device open, including when it has no capture object.
bool RecordChannel::ReleaseCaptureDevice()
{
    if (m_running.load() == 1)
        return false;
    if (m_capture)
        m_capture->Close();
    return true;
}
