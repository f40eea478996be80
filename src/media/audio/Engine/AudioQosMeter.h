#pragma once
// Jitter and loss of the first played stream: after 250 packets it measures up to 50 packets of one SSRC, then
// reports and waits for another 250. Runs on the engine's thread.
#include <cstdint>

struct AudioQosReport
{
    bool jitter = false; // a jitter report is due
    bool loss = false; // a loss report is due as well
    uint32_t ssrc = 0;
    int maxJitter = 0; // ms
    int averageJitter = 0;
    int packets = 0;
    float lostRate = 0.0f; // percent
};

class AudioQosMeter
{
public:
    static constexpr int kPacketsBefore = 250;
    static constexpr int kPacketsMeasured = 50;

    // One packet of the first channel, arrived at aNowMs, lasting aDurationMs. True when aReport is to be sent.
    bool OnPacket(uint32_t aSsrc, uint16_t aSequence, int aPayloadType, int aDurationMs, uint32_t aNowMs,
                  AudioQosReport* aReport);
    bool IsMeasuring() const { return m_measuring; }

private:
    void Reset();

    int m_count = 0;
    bool m_measuring = false;
    int m_maxJitter = 0;
    int64_t m_jitterSum = 0;
    int64_t m_wrapOffset = 0;
    int64_t m_lowest = 0;
    int64_t m_highest = 0;
    uint16_t m_lastSequence = 0;
    uint32_t m_lastArrival = 0;
    uint32_t m_ssrc = 0;
};
