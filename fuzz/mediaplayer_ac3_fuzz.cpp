// Fuzz target: AC-3 input as the demultiplexer hands it to its decoder, in pieces cut by two-byte lengths. What
// comes out is whole blocks of 256 stereo 16-bit samples and fits the room given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CAC3Decoder.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CAC3Decoder decoder;
    if (!decoder.IsOpen())
        return 0;
    std::vector<BYTE> out(204800);
    size_t at = 0;
    while (at + 2 <= aSize) {
        size_t length = static_cast<size_t>(aData[at]) | static_cast<size_t>(aData[at + 1]) << 8;
        at += 2;
        if (length > aSize - at)
            length = aSize - at;
        const std::vector<BYTE> piece(aData + at, aData + at + length);
        at += length;
        int outLength = static_cast<int>(out.size());
        if (decoder.Decode(piece.data(), static_cast<int>(piece.size()), out.data(), &outLength))
            KwFuzzCheck(outLength > 0 && outLength <= static_cast<int>(out.size()) && outLength % 1024 == 0);
        else
            KwFuzzCheck(outLength == 0);
    }
    return 0;
}
