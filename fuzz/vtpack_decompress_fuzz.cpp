// Fuzz target: vtpack's Decompress over any bytes, into room for one block with guard bytes after it that must stay
// untouched; what it produces packs and unpacks to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KwVtPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    constexpr uint32_t kRoom = 65536;
    constexpr uint32_t kGuard = 64;
    if (aSize > 2 * kRoom)
        return 0;
    std::vector<unsigned char> out(kRoom + kGuard, 0xC3);
    uint32_t length = kRoom;
    const int rv = Decompress(aData, uint32_t(aSize), out.data(), &length);
    for (uint32_t i = kRoom; i < kRoom + kGuard; ++i)
        if (out[i] != 0xC3)
            abort();
    if (rv != 0)
        return 0;
    if (length > kRoom)
        abort();
    std::vector<unsigned char> packed(kRoom + kRoom / 100 + 64);
    uint32_t packedLength = uint32_t(packed.size());
    std::vector<unsigned char> back(kRoom);
    uint32_t backLength = kRoom;
    if (Compress(out.data(), length, packed.data(), &packedLength) != 0 ||
        Decompress(packed.data(), packedLength, back.data(), &backLength) != 0 || backLength != length ||
        std::memcmp(back.data(), out.data(), length) != 0)
        abort();
    return 0;
}
