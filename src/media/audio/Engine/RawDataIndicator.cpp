/*
 * Converts posted audio blocks to one export rate on a worker thread and passes them to the sink
 * in frames of 10 ms. The Post methods copy or take over their samples and queue the work, so
 * callers neither wait for the sink nor have to keep their buffers. OnUpdate sets up the rates,
 * buffers and resamplers on the same queue, so it has to be posted ahead of the blocks that need
 * them; until it has run, m_frame is 0 and blocks are dropped. The user list is read and changed
 * from other threads under its own mutex.
 */
#include "RawDataIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AudioCodecTable.h"
#include "AudioDev.h"
#include "KwPlatformMsgQueue.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"

extern "C" {
#include <speex/speex_resampler.h>
}

namespace {

constexpr int kExportResampleQuality = 5;

void Destroy(SpeexResamplerState_** aResampler)
{
    if (*aResampler)
        speex_resampler_destroy(*aResampler);
    *aResampler = nullptr;
}

} // namespace

RawDataIndicator::RawDataIndicator(SoundEngine* aOwner) : m_owner(aOwner) {}

RawDataIndicator::~RawDataIndicator()
{
    // The worker uses the resamplers, so it has to end before they are destroyed.
    m_worker.Stop();
    Release();
}

void RawDataIndicator::Release()
{
    Destroy(&m_conversation);
    Destroy(&m_mixed);
    Destroy(&m_record);
    Destroy(&m_playback);
}

bool RawDataIndicator::EnsureThread()
{
    SoundEngine* owner = m_owner;
    return m_worker.Start("SoundEngine::OnIndicate", [owner] {
        ZR_LOG_WRITE_A(ZrLogLevelError, "SoundEngine::OnIndicateThreadExcept");
        PostMessageA(SoundEngine_GetNotifyWindow(), SE_WM_INDICATE_THREAD_EXCEPT, reinterpret_cast<WPARAM>(owner), 0);
    });
}

bool RawDataIndicator::ExportsUser(uint32_t aUser) const
{
    std::lock_guard<std::mutex> guard(m_usersLock);
    return std::find(m_users.begin(), m_users.end(), aUser) != m_users.end();
}

bool RawDataIndicator::SetUser(uint32_t aUser, bool aOn)
{
    std::lock_guard<std::mutex> guard(m_usersLock);
    auto found = std::find(m_users.begin(), m_users.end(), aUser);
    // Adding a listed user or removing an absent one changes nothing and returns false, which also
    // keeps duplicates out of the list.
    if (aOn == (found != m_users.end()))
        return false;
    if (aOn)
        m_users.push_back(aUser);
    else
        m_users.erase(found);
    return true;
}

void RawDataIndicator::PostUpdate(int aKind)
{
    (void)m_worker.Post([this, aKind] { OnUpdate(aKind); });
}

void RawDataIndicator::PostChannel(int aChannel, uint32_t aUser, bool aForUser, const int16_t* aSamples, int aCount)
{
    // Checked first to save copying a block that could not be queued.
    if (!m_worker.IsRunning())
        return;
    std::vector<int16_t> block;
    if (aSamples && aCount > 0)
        block.assign(aSamples, aSamples + aCount);
    (void)m_worker.Post(
        [this, aChannel, aUser, aForUser, block = std::move(block)] { RunChannel(aChannel, aUser, aForUser, block); });
}

void RawDataIndicator::PostConversation(const int16_t* aRecorded, int aCount, std::vector<int16_t> aMixed)
{
    if (!m_worker.IsRunning() || !aRecorded || aCount <= 0)
        return;
    std::vector<int16_t> recorded(aRecorded, aRecorded + aCount);
    (void)m_worker.Post([this, recorded = std::move(recorded), mixed = std::move(aMixed)]() mutable {
        RunConversation(recorded, mixed);
    });
}

// Equal rates leave the resampler null, and that counts as success: Convert takes null to mean a
// plain copy. The old resampler goes first, so a failed creation also leaves null.
bool RawDataIndicator::MakeResampler(SpeexResamplerState_** aResampler, int aFrom)
{
    Destroy(aResampler);
    if (aFrom == m_rate.load())
        return true;
    int error = 0;
    *aResampler = speex_resampler_init(1, static_cast<spx_uint32_t>(aFrom), static_cast<spx_uint32_t>(m_rate.load()),
                                       kExportResampleQuality, &error);
    return *aResampler != nullptr;
}

void RawDataIndicator::OnUpdate(int aKind)
{
    AudioDev* device = SoundEngine_GetDevice();
    if (!device)
        return;
    const int codec = m_owner->GetCodecType();
    m_codecRate = AudioCodec_IsValid(codec) ? AudioCodec_GetSampleRate(codec) : 16000;
    m_sourceRate = std::max(device->DeviceRate(), m_codecRate);
    // A rate chosen through SetRate is kept. Otherwise the codec's rate is used but not less than
    // 16000, so an 8000 Hz codec is exported at 16000 with frames of 160 samples.
    if (m_rate.load() == 0)
        m_rate.store(std::max(m_codecRate, 16000));
    m_frame = m_rate.load() / 100;
    m_buffer.assign(static_cast<size_t>(m_frame), 0);
    // The conversation sums blocks at the source rate, which may be above the export rate.
    m_mix.assign(static_cast<size_t>(std::max(m_frame, m_sourceRate / 100)), 0);
    // The call stands before "&& made" so that one failure does not skip the resamplers that
    // follow.
    bool made = true;
    if (aKind == AUDIO_EXPORT_RECORD || aKind == AUDIO_EXPORT_ALL_KINDS)
        made = MakeResampler(&m_record, m_sourceRate) && made;
    if (aKind == AUDIO_EXPORT_MIXED || aKind == AUDIO_EXPORT_ALL_KINDS)
        made = MakeResampler(&m_mixed, m_sourceRate) && made;
    if (aKind == AUDIO_EXPORT_CONVERSATION || aKind == AUDIO_EXPORT_ALL_KINDS)
        made = MakeResampler(&m_conversation, m_sourceRate) && made;
    if (aKind > 0 || aKind == AUDIO_EXPORT_ALL_KINDS)
        made = MakeResampler(&m_playback, m_codecRate) && made;
    if (!made) {
        m_owner->StopAllExport();
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "SoundEngine::OnUpdateIndicateResample: Failed to create export data buffer.");
    }
}

SpeexResamplerState_** RawDataIndicator::ResamplerOf(int aKind)
{
    switch (aKind) {
    case AUDIO_EXPORT_MIXED:
        return &m_mixed;
    case AUDIO_EXPORT_CONVERSATION:
        return &m_conversation;
    case AUDIO_EXPORT_RECORD:
        return &m_record;
    default:
        return &m_playback;
    }
}

// aSamples at the export rate in the export buffer, one export frame of them.
const int16_t* RawDataIndicator::Convert(int aKind, const int16_t* aSamples, int aCount)
{
    SpeexResamplerState_* resampler = *ResamplerOf(aKind);
    if (!resampler) {
        const int count = std::min(aCount, m_frame);
        std::copy(aSamples, aSamples + count, m_buffer.begin());
        std::fill(m_buffer.begin() + count, m_buffer.end(), int16_t{0});
        return m_buffer.data();
    }
    // Speex takes the buffer sizes through in and out and writes back what it used and produced.
    // The rest of the frame is zeroed, as the sink is told m_frame samples whatever came out.
    spx_uint32_t in = static_cast<spx_uint32_t>(aCount);
    spx_uint32_t out = static_cast<spx_uint32_t>(m_frame);
    speex_resampler_process_int(resampler, 0, aSamples, &in, m_buffer.data(), &out);
    std::fill(m_buffer.begin() + out, m_buffer.end(), int16_t{0});
    return m_buffer.data();
}

void RawDataIndicator::RunChannel(int aChannel, uint32_t aUser, bool aForUser, const std::vector<int16_t>& aBlock)
{
    ISoundEngineSink* sink = m_owner->Sink();
    if (!sink || m_frame <= 0)
        return;
    // An empty block stands for a channel that produced nothing and goes out as silence. The
    // samples lie in the shared m_buffer, which the next block overwrites, so the pointer given to
    // the sink holds this audio just for the duration of the call. A block for a user is also
    // reported by channel when its channel number is positive.
    const int16_t* samples = m_buffer.data();
    if (aBlock.empty())
        std::fill(m_buffer.begin(), m_buffer.end(), int16_t{0});
    else
        samples = Convert(aChannel, aBlock.data(), static_cast<int>(aBlock.size()));
    if (aForUser) {
        SoundEngine_Guard("ISoundEngineSink->OnRawDataForUser",
                          [&] { sink->OnRawDataForUser(aUser, samples, m_frame); });
        if (aChannel <= 0)
            return;
    }
    SoundEngine_Guard("ISoundEngineSink->OnRawDataForChannel",
                      [&] { sink->OnRawDataForChannel(aChannel, samples, m_frame); });
}

void RawDataIndicator::RunConversation(std::vector<int16_t>& aRecorded, const std::vector<int16_t>& aMixed)
{
    ISoundEngineSink* sink = m_owner->Sink();
    if (!sink || m_frame <= 0)
        return;
    const size_t count = std::min(aRecorded.size(), m_mix.size());
    // The sum is built in 32 bits and scaled as a whole block if it would clip, which keeps its
    // shape. With a peak of 30000 + 20000 = 50000 the factor is about 0.655, so a sum of 10000
    // elsewhere in the block becomes 6553. Without mixed playback the recorded samples pass
    // unchanged.
    if (!aMixed.empty()) {
        int32_t peak = 0;
        for (size_t i = 0; i < count; ++i) {
            m_mix[i] = int32_t{aRecorded[i]} + (i < aMixed.size() ? aMixed[i] : 0);
            peak = std::max(peak, std::abs(m_mix[i]));
        }
        if (peak > 32767) {
            const float factor = 32767.0f / static_cast<float>(peak);
            for (size_t i = 0; i < count; ++i)
                aRecorded[i] = static_cast<int16_t>(std::floor(static_cast<float>(m_mix[i]) * factor));
        } else {
            for (size_t i = 0; i < count; ++i)
                aRecorded[i] = static_cast<int16_t>(m_mix[i]);
        }
    }
    const int16_t* samples = Convert(AUDIO_EXPORT_CONVERSATION, aRecorded.data(), static_cast<int>(count));
    SoundEngine_Guard("ISoundEngineSink->OnRawDataForChannel",
                      [&] { sink->OnRawDataForChannel(AUDIO_EXPORT_CONVERSATION, samples, m_frame); });
}
