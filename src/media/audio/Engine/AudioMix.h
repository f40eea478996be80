#pragma once
// Pieces of the receive side's mixing that need no thread: the sum of several channels' blocks, and the
// renumbering of foreign G.729 streams so that their sequence numbers and timestamps run like the engine's own.
#include <cstdint>

// Sums aCount blocks of aSamples each into aOut; a sum beyond full scale is scaled down as a whole to a peak of
// 32767 instead of being clipped. Returns false when aCount is 0 (nothing to queue).
bool AudioMix_Blocks(const int16_t* const* aBlocks, int aCount, int aSamples, int16_t* aOut);

class G729Renumbering
{
public:
    static constexpr int kMaxStreams = 16;
    // The sequence number and timestamp to write into a G.729 packet of aSsrc with aSequence and aPayloadLength
    // bytes (10 bytes a frame).
    void Renumber(uint32_t aSsrc, uint16_t aSequence, int aPayloadLength, uint16_t* aSequenceOut,
                  uint32_t* aTimestampOut);

private:
    struct Entry
    {
        bool used;
        uint16_t last;
        uint16_t sequenceOut;
        uint32_t timestampOut;
        uint32_t ssrc;
    };
    Entry m_entries[kMaxStreams] = {};
    int m_next = 0;
};
