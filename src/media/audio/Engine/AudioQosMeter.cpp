#include "AudioQosMeter.h"

#include <cstdlib>

#include "ZrLog.h"

namespace {

constexpr int kComfortNoise = 13;

} // namespace

void AudioQosMeter::Reset()
{
    *this = AudioQosMeter();
}

bool AudioQosMeter::OnPacket(uint32_t aSsrc, uint16_t aSequence, int aPayloadType, int aDurationMs, uint32_t aNowMs,
                             AudioQosReport* aReport)
{
    ++m_count;
    if (!m_measuring) {
        if (m_count >= kPacketsBefore) {
            m_measuring = true;
            m_count = 0;
            m_lastSequence = aSequence;
            m_lowest = m_highest = aSequence;
            m_ssrc = aSsrc;
            m_lastArrival = aNowMs;
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "MixingChannel::QOSReport: receive %d packets on first play channel, start qos",
                           kPacketsBefore);
        }
        return false;
    }
    const bool changed = aSsrc != m_ssrc;
    const bool cng = aPayloadType == kComfortNoise;
    if (m_count <= kPacketsMeasured && !changed && !cng) {
        const int64_t elapsed = aNowMs >= m_lastArrival ? int64_t{aNowMs} - m_lastArrival : 0;
        int64_t expected = 0;
        if (aSequence >= m_lastSequence) {
            expected = int64_t{aSequence - m_lastSequence} * aDurationMs;
        } else if (m_lastSequence - aSequence < 60000) {
            // Sent before the last one: its arrival was expected that much earlier, in the same units.
            expected = -int64_t{m_lastSequence - aSequence} * aDurationMs;
        } else {
            expected = int64_t{aSequence - m_lastSequence + 65536} * aDurationMs;
            m_wrapOffset += 65536;
        }
        const int jitter = static_cast<int>(std::llabs(expected - elapsed));
        if (jitter > m_maxJitter)
            m_maxJitter = jitter;
        m_jitterSum += jitter;
        const int64_t unwrapped = aSequence + m_wrapOffset;
        if (unwrapped < m_lowest)
            m_lowest = unwrapped;
        if (unwrapped > m_highest)
            m_highest = unwrapped;
        m_lastSequence = aSequence;
        m_lastArrival = aNowMs;
        return false;
    }
    // The packet that ends the measurement is not counted.
    const int packets = m_count - 1;
    bool report = false;
    if (packets < 2) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "MixingChannel::QOSReport: stop QOS for the ssrc changed or cng packets "
                                       "received, wait for next packets.");
    } else {
        *aReport = AudioQosReport();
        aReport->jitter = true;
        aReport->ssrc = aSsrc;
        aReport->maxJitter = m_maxJitter;
        aReport->averageJitter = static_cast<int>(m_jitterSum / (packets - 1));
        aReport->packets = packets;
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "QOSReport: MaxJitter = %d ReceivedPackets = %d AvgJitter = %d is SSRC changed = %d is CNG = %d",
                       aReport->maxJitter, packets, aReport->averageJitter, changed ? 1 : 0, cng ? 1 : 0);
        // Sequence numbers count packets for every codec, so one step is one packet; the packet that started the
        // measurement was received too.
        const int64_t expectedPackets = m_highest - m_lowest + 1;
        const int64_t received = packets + 1;
        if (packets > 40 && expectedPackets > 0) {
            const int64_t lost = expectedPackets > received ? expectedPackets - received : 0;
            aReport->loss = true;
            aReport->lostRate = static_cast<float>(lost) / static_cast<float>(expectedPackets) * 100.0f;
            ZR_LOG_WRITE_A(ZrLogLevelInfo,
                           "QOSReport: Receiced packets = %d expected packets = %d discarded packets by app = %d "
                           "packet lost rate = %%%f",
                           static_cast<int>(received), static_cast<int>(expectedPackets), static_cast<int>(lost),
                           aReport->lostRate);
        }
        report = true;
    }
    Reset();
    return report;
}
