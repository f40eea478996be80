// Fuzz target: coded video frames as a viewer's render hands them to the media player's decoder, cut from the
// input by two-byte lengths. A frame that decodes is a whole RGB24 picture of the size reported.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CVideoCodec.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CVideoCodec codec(false);
    if (!codec.Open(0, 0, 0, 0, 0, 0))
        return 0;
    size_t at = 0;
    while (at + 2 <= aSize) {
        size_t length = static_cast<size_t>(aData[at]) | static_cast<size_t>(aData[at + 1]) << 8;
        at += 2;
        if (length > aSize - at)
            length = aSize - at;
        // A copy of its own length, so a read past the frame shows.
        const std::vector<BYTE> frame(aData + at, aData + at + length);
        at += length;
        BYTE* out = nullptr;
        int outLength = 0;
        int width = 0;
        int height = 0;
        if (codec.Decode(frame.data(), static_cast<int>(frame.size()), &out, &outLength, &width, &height)) {
            KwFuzzCheck(out != nullptr && width > 0 && height > 0);
            KwFuzzCheck(static_cast<int64_t>(outLength) == static_cast<int64_t>(width) * height * 3);
            // Read whole, so a picture shorter than it says shows.
            const std::vector<BYTE> picture(out, out + outLength);
            KwFuzzCheck(picture.size() == static_cast<size_t>(outLength));
        }
    }
    return 0;
}
