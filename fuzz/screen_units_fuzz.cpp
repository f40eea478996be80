// Fuzz target: the screen sharing viewer. The first byte chooses the path: even, the rest is one coded frame for a
// picture of up to 200 x 200 (sizes from the next two bytes); odd, the rest is a run of units (u16 length, bytes)
// handed to the viewer as the session would. A refused input changes no pixel outside the picture and leaves the
// viewer able to take the next unit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "IVideoEngine.h"
#include "KwFuzzCheck.h"
#include "KwScreenCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 3)
        return 0;
    if ((aData[0] & 1) == 0) {
        const int w = 1 + aData[1] % 200, h = 1 + aData[2] % 200;
        // A guard band on both sides of the picture shows a write outside it.
        std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 4 + 128, 0xEE);
        CKwScreenDecoder decoder;
        bool key = false;
        const int rv = decoder.Decode(aData + 3, aSize - 3, picture.data() + 64, w, h, key);
        KwFuzzCheck(rv == KW_SCREEN_OK || rv == KW_SCREEN_ERR_BAD_UNIT);
        for (size_t i = 0; i < 64; ++i)
            KwFuzzCheck(picture[i] == 0xEE && picture[picture.size() - 1 - i] == 0xEE);
        return 0;
    }
    IVideoEngineBrowse* viewer = IVideoEngineBrowse::Instance();
    size_t at = 1;
    while (at + 2 <= aSize) {
        const size_t length = static_cast<size_t>(aData[at]) | static_cast<size_t>(aData[at + 1]) << 8;
        at += 2;
        const size_t n = length < aSize - at ? length : aSize - at;
        // Pictures of more than a million pixels only slow the search down; their bounds are tested elsewhere.
        if (n >= 12) {
            uint32_t type, width, height;
            std::memcpy(&type, aData + at, 4);
            std::memcpy(&width, aData + at + 4, 4);
            std::memcpy(&height, aData + at + 8, 4);
            if (type == KW_SCREEN_UNIT_SCREEN && static_cast<uint64_t>(width) * height > 1000000) {
                at += n;
                continue;
            }
        }
        const int rv = viewer->InputData(reinterpret_cast<const char*>(aData + at), static_cast<DWORD>(n), 1);
        KwFuzzCheck(rv == KW_SCREEN_OK || rv == KW_SCREEN_ERR_BAD_UNIT);
        at += n;
    }
    int32_t w = 0, h = 0, bits = 0;
    if (viewer->HasPicture()) {
        KwFuzzCheck(viewer->GetPictureSize(&w, &h, &bits) && bits == 32);
        std::vector<BYTE> copy(static_cast<size_t>(w) * h * 4);
        DWORD delivered = 0;
        viewer->CopyPicture(copy.data(), static_cast<DWORD>(copy.size()), &delivered);
        KwFuzzCheck(delivered == copy.size());
    }
    // Each input starts from an empty viewer.
    viewer->Stop();
    return 0;
}
