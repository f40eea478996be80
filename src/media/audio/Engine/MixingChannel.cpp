#include "MixingChannel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "AudioCodecTable.h"
#include "AudioDev.h"
#include "RawDataIndicator.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "PlayChannel.h"
#include "RecordChannel.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrSimpleRtpHeader.h"

extern "C" {
#include <speex/speex_resampler.h>
}

namespace {

constexpr int kMixResampleQuality = 5;
constexpr int kPayloadHeadBytes = 4;
constexpr int kMixComfortNoiseType = 13;
constexpr int kComfortNoisePayload = 17;
constexpr int kG729Type = 18;
constexpr int kMixMaxBlock = 320; // 10 ms at 32 kHz

uint16_t ReadBig16(const uint8_t* aAt)
{
    return static_cast<uint16_t>(aAt[0] << 8 | aAt[1]);
}

} // namespace

void* MixingChannel::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void MixingChannel::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

MixingChannel::MixingChannel(SoundEngine* aOwner) : m_owner(aOwner) {}

MixingChannel::~MixingChannel()
{
    Term();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::~MixingChannel: The mixing channel is deleted.");
}

int MixingChannel::Init()
{
    if (!m_worker.IsRunning()) {
        SoundEngine* owner = m_owner;
        bool started = m_worker.Start("MixingChannel::OnMixingData", [owner] {
            ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel: exception on the mixing thread");
            PostMessageA(SoundEngine_GetNotifyWindow(), SE_WM_MIXING_THREAD_EXCEPT, reinterpret_cast<WPARAM>(owner), 0);
        });
        if (!started) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel::Init, Failed to create the mixing thread.");
            return SE_ERR_THREAD;
        }
    }
    int result = SE_OK;
    m_worker.Run([&] { result = DoInitialize(); });
    return result;
}

void MixingChannel::Release()
{
    delete m_playback;
    m_playback = nullptr;
    if (m_resampler)
        speex_resampler_destroy(m_resampler);
    m_resampler = nullptr;
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.clear();
}

int MixingChannel::DoInitialize()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::DoInitialize");
    Release();
    m_codec = m_owner->GetCodecType();
    m_codecRate = AudioCodec_IsValid(m_codec) ? AudioCodec_GetSampleRate(m_codec) : 16000;
    m_codecSamples = std::min(m_codecRate / 100, kMixMaxBlock);
    const int frame = AudioCodec_IsValid(m_codec) ? AudioCodec_GetFrameSamples(m_codec) : m_codecSamples;
    m_frameMs = frame * 1000 / m_codecRate;
    AudioDev* device = SoundEngine_GetDevice();
    const int deviceRate = device ? device->DeviceRate() : (SoundEngine_IsVistaOrLater() ? 16000 : 48000);
    m_playbackRate = std::max(deviceRate, m_codecRate);
    m_playbackSamples = m_playbackRate / 100;
    m_list.clear();
    m_list.reserve(kMaxChannels);
    m_firstId.store(0);
    m_playback = new (std::nothrow) AudioPlayback();
    if (!m_playback) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel::DoInitialize, failed to create the playback.");
        return SE_ERR_NO_MEMORY;
    }
    try {
        m_blocks.assign(static_cast<size_t>(kMaxChannels * m_codecSamples), 0);
        m_mixed.assign(static_cast<size_t>(m_codecSamples), 0);
        m_concealed.assign(static_cast<size_t>(std::max(m_codecSamples, 160)), 0);
    } catch (const std::bad_alloc&) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel::DoInitialize, failed to create the mixing buffer.");
        return SE_ERR_NO_MEMORY;
    }
    return SE_OK;
}

void MixingChannel::List(PlayChannel* aChannel)
{
    if (std::find(m_list.begin(), m_list.end(), aChannel) == m_list.end())
        m_list.push_back(aChannel);
    aChannel->m_active.store(1);
    aChannel->m_listed.store(1);
    m_firstId.store(m_list.front()->Id());
}

void MixingChannel::Unlist(size_t aIndex)
{
    m_list[aIndex]->m_active.store(0);
    m_list[aIndex]->m_listed.store(0);
    m_list[aIndex]->ClearStarted();
    m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(aIndex));
    m_firstId.store(m_list.empty() ? 0 : m_list.front()->Id());
}

int MixingChannel::StartPlay(PlayChannel* aChannel)
{
    if (!m_worker.IsRunning())
        return SE_ERR_NOT_INITIALIZED;
    m_worker.Run([&] {
        if (aChannel) {
            List(aChannel);
            return;
        }
        for (PlayChannel* channel : m_owner->PlayChannels())
            List(channel);
    });
    return OnStart();
}

int MixingChannel::OnStart()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::OnStart");
    if (!m_playback)
        return SE_ERR_NOT_INITIALIZED;
    if (m_playback->State() == AUDIO_STATE_RUNNING)
        return SE_OK;
    m_meter.Reset();
    if (m_codecRate == m_playbackRate) {
        if (m_resampler)
            speex_resampler_destroy(m_resampler);
        m_resampler = nullptr;
    } else if (m_resampler) {
        int error = speex_resampler_set_rate(m_resampler, static_cast<spx_uint32_t>(m_codecRate),
                                             static_cast<spx_uint32_t>(m_playbackRate));
        if (error != 0) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel::OnStart: Failed to initialize resample.");
            return error;
        }
    } else {
        int error = 0;
        m_resampler = speex_resampler_init(1, static_cast<spx_uint32_t>(m_codecRate),
                                           static_cast<spx_uint32_t>(m_playbackRate), kMixResampleQuality, &error);
        if (!m_resampler) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel::OnStart: Failed to create resample.");
            return SE_ERR_NO_MEMORY;
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.clear();
    }
    (void)m_plc.Init(m_codecRate);
    m_qos = AudioQosMeter();
    AudioDev* device = SoundEngine_GetDevice();
    const int output = device ? device->OutputDeviceId() : -1;
    int result = SE_OK;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        result = m_playback->Open(output, 1, m_playbackRate, m_playbackSamples, {this, OnPlayback});
        if (result != SE_OK) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel::StartPlayback: Failed to open playback device.");
            continue;
        }
        // Playing before the device starts: its first buffers already ask the sink.
        m_playing.store(1);
        result = m_playback->Start();
        if (result == SE_OK)
            return SE_OK;
        m_playing.store(0);
        ZR_LOG_WRITE_A(ZrLogLevelError, "MixingChannel::StartPlayback: Failed to start playback device, try again.");
        (void)m_playback->Close();
    }
    m_playing.store(0);
    return result;
}

int MixingChannel::StopPlayback()
{
    if (!m_worker.IsRunning())
        return SE_ERR_NOT_INITIALIZED;
    int32_t playing = 1;
    if (!m_playing.compare_exchange_strong(playing, 0))
        return SE_STATUS_NOT_RUNNING;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::StopPlayback");
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::StopPlayback: stop device");
    if (m_playback)
        (void)m_playback->Stop();
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::StopPlayback: destroy resampler");
    if (m_resampler)
        speex_resampler_destroy(m_resampler);
    m_resampler = nullptr;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::StopPlayback: clear play channels");
    m_worker.Run([this] {
        while (!m_list.empty())
            Unlist(m_list.size() - 1);
    });
    return SE_OK;
}

void MixingChannel::DeletePlayChannel(PlayChannel* aChannel)
{
    if (!aChannel)
        return;
    // On the channel's thread even when not mixed: a packet for it may be on its way there.
    if (m_worker.IsRunning()) {
        m_worker.Run([&] {
            auto found = std::find(m_list.begin(), m_list.end(), aChannel);
            if (found != m_list.end())
                Unlist(static_cast<size_t>(found - m_list.begin()));
            SoundEngine_Guard("MixingChannel::OnDeletePlayChannel", [&] { delete aChannel; });
        });
        return;
    }
    SoundEngine_Guard("MixingChannel::OnDeletePlayChannel", [&] { delete aChannel; });
}

bool MixingChannel::ReleasePlaybackDevice()
{
    if (IsPlaying())
        return false;
    if (m_playback)
        (void)m_playback->Close();
    return true;
}

void MixingChannel::Term()
{
    if (m_playing.exchange(0) == 1 && m_playback)
        (void)m_playback->Stop();
    if (m_worker.IsRunning()) {
        m_worker.Run([this] {
            ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::OnTerminate");
            while (!m_list.empty())
                Unlist(m_list.size() - 1);
            Release();
        });
        m_worker.Stop();
    } else {
        Release();
    }
}

void MixingChannel::Convert(const int16_t* aBlock, int16_t* aOut, int aSamples)
{
    if (!m_resampler) {
        const int count = std::min(aSamples, m_codecSamples);
        std::memcpy(aOut, aBlock, static_cast<size_t>(count) * sizeof(int16_t));
        std::fill(aOut + count, aOut + aSamples, int16_t{0});
        return;
    }
    spx_uint32_t in = static_cast<spx_uint32_t>(m_codecSamples);
    spx_uint32_t out = static_cast<spx_uint32_t>(aSamples);
    speex_resampler_process_int(m_resampler, 0, aBlock, &in, aOut, &out);
    std::fill(aOut + out, aOut + aSamples, int16_t{0});
}

void MixingChannel::OnPlayback(void* aSelf, int16_t* aBuffer, const int16_t* aPlayed, int aSamples)
{
    auto* self = static_cast<MixingChannel*>(aSelf);
    if (self->m_playing.load() != 1) {
        std::fill(aBuffer, aBuffer + aSamples, int16_t{0});
        return;
    }
    if (RecordChannel* record = self->m_owner->Record())
        record->PutEchoReference(aPlayed, aSamples);
    std::vector<int16_t> block;
    {
        std::lock_guard<std::mutex> guard(self->m_queueLock);
        if (!self->m_queue.empty()) {
            block = std::move(self->m_queue.front());
            self->m_queue.pop_front();
        }
    }
    (void)self->m_worker.Post([self] { self->OnMixingData(); });
    // Concealment works in frames of the codec's 10 ms; at a rate it does not know it gives silence.
    const bool concealable = self->m_plc.IsReady() && self->m_plc.FrameSize() == self->m_codecSamples;
    int16_t* concealed = self->m_concealed.data();
    AudioDev* device = SoundEngine_GetDevice();
    if (device && device->OutputOff()) {
        std::fill(aBuffer, aBuffer + aSamples, int16_t{0});
        if (block.empty() && concealable)
            self->m_plc.Conceal(concealed);
        self->m_meter.ResetLevel();
    } else if (!block.empty()) {
        if (concealable)
            self->m_plc.AddToHistory(block.data());
        self->Convert(block.data(), aBuffer, aSamples);
        self->m_meter.Feed(aBuffer, aSamples);
    } else {
        if (concealable)
            self->m_plc.Conceal(concealed);
        else
            std::fill(concealed, concealed + self->m_codecSamples, int16_t{0});
        self->Convert(concealed, aBuffer, aSamples);
        self->m_meter.ResetLevel();
    }
    RawDataIndicator* exporter = self->m_owner->Export();
    if (self->m_exportMixed.load())
        exporter->PostChannel(AUDIO_EXPORT_MIXED, 0, false, aBuffer, aSamples);
    if (exporter->m_all.load()) {
        if (RecordChannel* record = self->m_owner->Record())
            record->PutMixedPlayback(aBuffer, aSamples);
        else
            exporter->PostChannel(AUDIO_EXPORT_CONVERSATION, 0, false, aBuffer, aSamples);
    }
    self->m_blocksPlayed.fetch_add(1);
}

void MixingChannel::OnMixingData()
{
    const int16_t* blocks[kMaxChannels];
    int count = 0;
    RawDataIndicator* exporter = m_owner->Export();
    for (size_t i = 0; i < m_list.size();) {
        PlayChannel* channel = m_list[i];
        if (!channel->m_active.load()) {
            Unlist(i);
            continue;
        }
        int16_t* block = m_blocks.data() + static_cast<size_t>(count) * static_cast<size_t>(m_codecSamples);
        const bool full = count < kMaxChannels && channel->Get(block) == m_codecSamples;
        const bool forUser = exporter->ExportsUser(channel->Ssrc());
        if (channel->m_export.load() || forUser)
            exporter->PostChannel(channel->Id(), channel->Ssrc(), forUser, full ? block : nullptr, m_codecSamples);
        if (full)
            blocks[count++] = block;
        ++i;
    }
    if (!AudioMix_Blocks(blocks, count, m_codecSamples, m_mixed.data()))
        return;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.emplace_back(m_mixed.begin(), m_mixed.end());
    }
    m_blocksMixed.fetch_add(1);
}

int MixingChannel::ReceivePacket(int aChannel, const uint8_t* aPacket, int aLength)
{
    if (!IsPlaying())
        return SE_STATUS_NOT_RUNNING;
    ZrSimpleRtpHeader header;
    header.attach_packet(const_cast<uint8_t*>(aPacket), aLength);
    if (!aPacket || aLength <= 0 || !header.validate())
        return SE_OK;
    const int headerLength = header.get_header_len();
    const int payloadLength = header.get_payload_len();
    const uint8_t* payload = header.get_payload();
    const int type = header.get_payload_type();
    ZrSimpleRtpHeader out;
    int channel = aChannel;
    if (type == m_codec) {
        if (payloadLength < kPayloadHeadBytes)
            return SE_OK;
        const uint16_t word = ReadBig16(payload);
        const int dataLength = word & 0x0FFF;
        if (payloadLength != dataLength + kPayloadHeadBytes)
            return SE_OK;
        if (channel == -1)
            channel = word >> 12;
        QosStep(channel, header, m_owner->GetFramesPerPacket() * m_frameMs);
        if (!out.alloc_packet(headerLength + dataLength))
            return SE_OK;
        std::memcpy(out.get_packet(), aPacket, static_cast<size_t>(headerLength));
        std::memcpy(out.get_packet() + headerLength, payload + kPayloadHeadBytes, static_cast<size_t>(dataLength));
        out.attach_packet(out.get_packet(), headerLength + dataLength);
        out.set_payload_type(AudioCodec_GetJitterBufferPayloadType(m_codec));
        Deliver(channel, out);
        return SE_OK;
    }
    bool keep = false;
    int duration = m_owner->GetFramesPerPacket() * m_frameMs;
    if (type == 0 || type == 8) {
        duration = m_frameMs * payloadLength / 80;
        keep = out.copy_packet(aPacket, aLength);
    } else if (type == kMixComfortNoiseType && payloadLength == kComfortNoisePayload) {
        if (channel == -1)
            channel = ReadBig16(payload) >> 12;
        if (out.alloc_packet(aLength - kPayloadHeadBytes)) {
            std::memcpy(out.get_packet(), aPacket, static_cast<size_t>(headerLength));
            std::memcpy(out.get_packet() + headerLength, payload + kPayloadHeadBytes,
                        static_cast<size_t>(kComfortNoisePayload - kPayloadHeadBytes));
            out.attach_packet(out.get_packet(), aLength - kPayloadHeadBytes);
            keep = true;
        }
    } else if (type == kG729Type) {
        duration = m_frameMs * (payloadLength / 10);
        keep = out.copy_packet(aPacket, aLength);
        if (keep) {
            uint16_t sequence = 0;
            uint32_t timestamp = 0;
            m_renumbering.Renumber(header.get_ssrc(), header.get_sequence(), payloadLength, &sequence, &timestamp);
            out.set_sequence(sequence);
            out.set_timestamp(timestamp);
        }
    }
    QosStep(channel, header, duration);
    if (keep)
        Deliver(channel, out);
    return SE_OK;
}

void MixingChannel::Deliver(int aChannel, ZrSimpleRtpHeader& aPacket)
{
    uint8_t* bytes = aPacket.get_packet();
    const int length = aPacket.get_packet_size();
    if (!m_worker.Post([this, aChannel, bytes, length] { OnReceivePacket(aChannel, bytes, length); }))
        aPacket.free_packet();
}

void MixingChannel::OnReceivePacket(int aChannel, uint8_t* aPacket, int aLength)
{
    PlayChannel* channel = m_owner->FindPlayChannel(aChannel);
    if (!channel) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "MixingChannel::OnReceivePacket: Invalide channel(%d)", aChannel);
        ZrSimpleRtpHeader packet;
        packet.attach_packet(aPacket, aLength);
        packet.free_packet();
        return;
    }
    SoundEngine_Guard("MixingChannel::OnReceivePacket", [&] { channel->Put(aPacket, aLength); });
}

void MixingChannel::QosStep(int aChannel, const ZrSimpleRtpHeader& aHeader, int aDurationMs)
{
    if (aChannel <= 0 || aChannel != m_firstId.load())
        return;
    AudioQosReport report;
    if (!m_qos.OnPacket(aHeader.get_ssrc(), aHeader.get_sequence(), aHeader.get_payload_type(), aDurationMs,
                        timeGetTime(), &report))
        return;
    m_owner->ReportQos(report);
}
