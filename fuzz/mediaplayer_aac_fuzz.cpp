// Fuzz target: AAC frames as the demultiplexer hands them to its decoder. The first byte chooses how many bytes of
// codec data follow (0: none, so the first frame's header sets the decoder up); then frames cut by two-byte
// lengths. What comes out fits the room given and is whole 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CAACDecoder.h"
#include "KwFuzzCheck.h"
#include "KwFuzzFrames.h"

// FAAD2 itself loses a few blocks on some damaged frames (its own allocations, freed by nothing it offers); every
// other leak still counts.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfaad.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    size_t config = aData[0] % 8;
    size_t at = 1;
    if (config > aSize - at)
        config = aSize - at;
    CAACDecoder decoder;
    const std::vector<BYTE> codecData(aData + at, aData + at + config);
    at += config;
    if (!decoder.Init(codecData.data(), static_cast<int>(codecData.size())))
        return 0;
    std::vector<BYTE> out(65536);
    KwFuzzForEachFrame(aData, aSize, at, [&](const std::vector<BYTE>& aFrame) {
        int outLength = static_cast<int>(out.size());
        if (decoder.Decode(aFrame.data(), static_cast<int>(aFrame.size()), out.data(), &outLength))
            KwFuzzCheck(outLength >= 0 && outLength <= static_cast<int>(out.size()) && outLength % 2 == 0);
    });
    return 0;
}
