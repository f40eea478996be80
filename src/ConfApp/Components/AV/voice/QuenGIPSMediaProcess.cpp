#include "QuenGIPSMediaProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "KwGipsEngine.h"
#include "KwLog.h"

CQuenGIPS_media_process::CQuenGIPS_media_process()
{
    std::memset(m_stored, 0, sizeof(m_stored));
}

CQuenGIPS_media_process::~CQuenGIPS_media_process() = default;

int CQuenGIPS_media_process::Attach(CKwGipsEngine* aEngine)
{
    CKwMutexGuard held(m_lock);
    if (!aEngine)
        KW_INFO_TRACE_THIS("CQuenGIPS_media_process::Attach, pInGipsEngine is NULL.");
    m_engine = aEngine;
    return 0;
}

uint16_t CQuenGIPS_media_process::TakeLevel()
{
    CKwMutexGuard held(m_lock);
    // 100 loud frames pass 2^32: the sum is kept in 64 bits.
    uint64_t sum = 0;
    for (int frame = 0; frame < m_storedCount; ++frame) {
        for (int16_t sample : m_stored[frame])
            sum += static_cast<uint64_t>(static_cast<int64_t>(sample) * sample);
    }
    m_storedCount = 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(0.05 * std::sqrt(static_cast<double>(sum))));
}

void CQuenGIPS_media_process::ResetStored()
{
    CKwMutexGuard held(m_lock);
    m_storedCount = 0;
}

int CQuenGIPS_media_process::StoredCount()
{
    CKwMutexGuard held(m_lock);
    return m_storedCount;
}

size_t CQuenGIPS_media_process::PlayedQueued()
{
    CKwMutexGuard held(m_lock);
    return m_played.size();
}

void CQuenGIPS_media_process::process(int aChannel, short* aSamples, int aCount, int aRate)
{
    (void)aRate;
    int expected = 0;
    if (!m_busy.compare_exchange_strong(expected, 1))
        return;
    {
        CKwMutexGuard held(m_lock);
        if (m_engine && aCount == kFrameSamples && aSamples) {
            bool playStopped = m_engine->PlayStopped();
            bool sendStopped = m_engine->SendStopped();
            if (aChannel == -1) {
                if (!playStopped) {
                    m_played.emplace_back(aSamples, aSamples + kFrameSamples);
                    if (sendStopped && !m_played.empty()) {
                        try {
                            m_engine->SendPCMData(-1, m_played.front().data(), kFrameSamples * 2);
                        } catch (const std::exception&) {
                            KW_WARNING_TRACE("CQuenGIPS_media_process::process, rec stop SendPCMData catch error.");
                        }
                        m_played.pop_front();
                    }
                }
            } else {
                if (m_storedCount < kStoredFrames) {
                    std::memcpy(m_stored[m_storedCount], aSamples, sizeof(m_stored[0]));
                    ++m_storedCount;
                }
                if (!sendStopped) {
                    std::vector<int16_t> mixed(aSamples, aSamples + kFrameSamples);
                    if (!m_played.empty()) {
                        const std::vector<int16_t>& played = m_played.front();
                        for (int i = 0; i < kFrameSamples; ++i)
                            mixed[i] = static_cast<int16_t>(std::clamp(mixed[i] + played[i], -32768, 32767));
                        m_played.pop_front();
                    }
                    try {
                        m_engine->SendPCMData(-1, mixed.data(), kFrameSamples * 2);
                    } catch (const std::exception&) {
                        KW_WARNING_TRACE("CQuenGIPS_media_process::process, SendPCMData catch error.");
                    }
                } else if (playStopped) {
                    int16_t silence[kFrameSamples] = {};
                    try {
                        m_engine->SendPCMData(-1, silence, kFrameSamples * 2);
                    } catch (const std::exception&) {
                        KW_WARNING_TRACE("CQuenGIPS_media_process::process, both stop SendPCMData catch error.");
                    }
                    m_played.clear();
                }
            }
        }
    }
    m_busy = 0;
}
