// Fuzz target: one pulled block frame. A frame that opens gives at most a block's bytes; a frame built from those
// bytes opens to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CFTPackLibrary.h"
#include "FTBlockFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static CFTPackLibrary pack;
    if (aSize > kFTMaxFrame + 16)
        return 0;
    std::vector<unsigned char> frame(aData, aData + aSize);
    std::vector<unsigned char> raw(kFTBlockSize);
    uint32_t length = 0;
    if (!FTOpenBlockFrame(pack, frame.data(), uint32_t(frame.size()), raw.data(), length))
        return 0;
    if (length > kFTBlockSize)
        abort();
    std::vector<unsigned char> again(kFTMaxFrame);
    const uint32_t size = FTBuildBlockFrame(pack, true, raw.data(), length, again.data());
    std::vector<unsigned char> back(kFTBlockSize);
    uint32_t backLength = 0;
    if (!FTOpenBlockFrame(pack, again.data(), size, back.data(), backLength) || backLength != length ||
        std::memcmp(back.data(), raw.data(), length) != 0)
        abort();
    return 0;
}
