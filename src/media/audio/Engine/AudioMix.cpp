#include "AudioMix.h"

#include <cstdlib>
#include <cstring>

bool AudioMix_Blocks(const int16_t* const* aBlocks, int aCount, int aSamples, int16_t* aOut)
{
    if (aCount <= 0)
        return false;
    if (aCount == 1) {
        std::memcpy(aOut, aBlocks[0], static_cast<size_t>(aSamples) * sizeof(int16_t));
        return true;
    }
    int32_t sum[320];
    int32_t peak = 0;
    for (int i = 0; i < aSamples && i < 320; ++i) {
        int32_t s = 0;
        for (int c = 0; c < aCount; ++c)
            s += aBlocks[c][i];
        sum[i] = s;
        if (std::abs(s) > peak)
            peak = std::abs(s);
    }
    for (int i = 0; i < aSamples && i < 320; ++i) {
        if (peak < 32768) {
            aOut[i] = static_cast<int16_t>(sum[i]);
            continue;
        }
        const int64_t scaled = int64_t{sum[i]} * 32767;
        // Rounded to nearest, halves away from zero.
        const int64_t q = (scaled + (scaled >= 0 ? peak / 2 : -peak / 2)) / peak;
        aOut[i] = static_cast<int16_t>(q);
    }
    return true;
}

void G729Renumbering::Renumber(uint32_t aSsrc, uint16_t aSequence, int aPayloadLength, uint16_t* aSequenceOut,
                               uint32_t* aTimestampOut)
{
    Entry* entry = nullptr;
    for (Entry& e : m_entries) {
        if (e.used && e.ssrc == aSsrc)
            entry = &e;
    }
    if (!entry) {
        // A new stream starts where the engine's own streams start; the oldest entry makes room.
        entry = &m_entries[m_next];
        m_next = (m_next + 1) % kMaxStreams;
        *entry = {true, aSequence, 42, 41, aSsrc};
    } else {
        const uint16_t step = static_cast<uint16_t>(aSequence - entry->last);
        entry->sequenceOut = static_cast<uint16_t>(entry->sequenceOut + step);
        entry->timestampOut += static_cast<uint32_t>(step) * static_cast<uint32_t>(aPayloadLength / 10) * 80u;
        entry->last = aSequence;
    }
    *aSequenceOut = entry->sequenceOut;
    *aTimestampOut = entry->timestampOut;
}
