// Fuzz target: coded video frames as a viewer's render hands them to the media player's decoder, cut from the
// input by two-byte lengths. A frame that decodes is a whole RGB24 picture of the size reported.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CVideoCodec.h"
#include "KwFuzzCheck.h"
#include "KwFuzzFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CVideoCodec codec(false);
    if (!codec.Open(0, 0, 0, 0, 0, 0))
        return 0;
    KwFuzzForEachFrame(aData, aSize, 0, [&](const std::vector<BYTE>& aFrame) {
        BYTE* out = nullptr;
        int outLength = 0;
        int width = 0;
        int height = 0;
        if (codec.Decode(aFrame.data(), static_cast<int>(aFrame.size()), &out, &outLength, &width, &height)) {
            KwFuzzCheck(out != nullptr && width > 0 && height > 0);
            KwFuzzCheck(static_cast<int64_t>(outLength) == static_cast<int64_t>(width) * height * 3);
            // Read whole, so a picture shorter than it says shows.
            const std::vector<BYTE> picture(out, out + outLength);
            KwFuzzCheck(picture.size() == static_cast<size_t>(outLength));
        }
    });
    return 0;
}
