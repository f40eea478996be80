#pragma once
// The demultiplexer's AC-3 decoder over liba52: any AC-3 input, cut anywhere, to interleaved 16-bit stereo. Frames
// split across calls are kept until they are whole. Used by the splitter's audio worker only; no lock.
#include <vector>

#include "KwPlatformTypes.h"

class CAC3Decoder
{
public:
    CAC3Decoder();
    ~CAC3Decoder();
    CAC3Decoder(const CAC3Decoder&) = delete;
    CAC3Decoder& operator=(const CAC3Decoder&) = delete;

    bool IsOpen() const { return m_state != nullptr; }
    // Appends the input and decodes every whole frame in what is held. *aOutLength: in, the room at aOut; out, the
    // bytes written. True when sound came out; false when none did, without a state, or when the input would
    // overflow what is held.
    bool Decode(const BYTE* aData, int aSize, BYTE* aOut, int* aOutLength);

private:
    bool DecodeBlocks();

    void* m_state = nullptr; // liba52's state
    float* m_samples = nullptr;
    // Blocks of the current frame decoded so far; 6: the next frame must be found first.
    int m_blocks = 6;
    std::vector<BYTE> m_input;
    int m_inputFill = 0;
    std::vector<BYTE> m_output;
    int m_outputFill = 0;
};
