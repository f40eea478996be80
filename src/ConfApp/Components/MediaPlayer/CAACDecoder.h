#pragma once
// The demultiplexer's AAC decoder over FAAD2: AAC LC frames to interleaved 16-bit samples, surround mixed down to
// stereo. Used by the splitter's audio worker only; no lock.
#include "KwPlatformTypes.h"

class CAACDecoder
{
public:
    // Opens and configures the decoder; a failure leaves no handle, and every call then fails.
    CAACDecoder();
    ~CAACDecoder();
    CAACDecoder(const CAACDecoder&) = delete;
    CAACDecoder& operator=(const CAACDecoder&) = delete;

    // The stream's decoder-specific data. None (size 0) is accepted: the first frame's own header then sets the
    // decoder up.
    bool Init(const BYTE* aCodecData, int aSize);
    // One frame. *aOutLength: in, the room at aOut; out, the bytes written (0 for a frame that does not decode,
    // which is still success). False without a handle or for a frame longer than the room.
    bool Decode(const BYTE* aData, int aSize, BYTE* aOut, int* aOutLength);
    void Close();

private:
    void* m_handle = nullptr;
    bool m_initialised = false;
};
