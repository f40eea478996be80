// Fuzz target: AC-3 input as the demultiplexer hands it to its decoder, in pieces cut by two-byte lengths. What
// comes out is whole blocks of 256 stereo 16-bit samples and fits the room given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CAC3Decoder.h"
#include "KwFuzzCheck.h"
#include "KwFuzzFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CAC3Decoder decoder;
    if (!decoder.IsOpen())
        return 0;
    std::vector<BYTE> out(204800);
    KwFuzzForEachFrame(aData, aSize, 0, [&](const std::vector<BYTE>& aPiece) {
        int outLength = static_cast<int>(out.size());
        if (decoder.Decode(aPiece.data(), static_cast<int>(aPiece.size()), out.data(), &outLength))
            KwFuzzCheck(outLength > 0 && outLength <= static_cast<int>(out.size()) && outLength % 1024 == 0);
        else
            KwFuzzCheck(outLength == 0);
    });
    return 0;
}
