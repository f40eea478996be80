#pragma once
// The tail of the small copies that the generic and the AVX2 routines share.
#include <cstdint>
#include <cstring>

// Up to 16 bytes, every load before any store, so that overlapping ranges are right in either direction. Static, not
// merely inline: each file compiles it with its own target options, and the linker must not keep one copy for both.
static inline void DrCopyUpTo16(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    if (aCount >= 8) {
        uint64_t a, b;
        std::memcpy(&a, aSrc, 8);
        std::memcpy(&b, aSrc + aCount - 8, 8);
        std::memcpy(aDst, &a, 8);
        std::memcpy(aDst + aCount - 8, &b, 8);
    } else if (aCount >= 4) {
        uint32_t a, b;
        std::memcpy(&a, aSrc, 4);
        std::memcpy(&b, aSrc + aCount - 4, 4);
        std::memcpy(aDst, &a, 4);
        std::memcpy(aDst + aCount - 4, &b, 4);
    } else if (aCount != 0) {
        const uint8_t first = aSrc[0];
        const uint8_t middle = aSrc[aCount / 2];
        const uint8_t last = aSrc[aCount - 1];
        aDst[0] = first;
        aDst[aCount / 2] = middle;
        aDst[aCount - 1] = last;
    }
}
