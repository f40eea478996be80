/*
 * Copies through memcpy or single bytes, so addresses need no alignment; the 16- and 32-bit forms
 * keep the host's byte order.
 */
#pragma once
// Unaligned little-endian loads and stores of pixel words, for the row routines (internal).
#include <cstdint>
#include <cstring>

namespace ZrPxBytes {

inline uint16_t Load16(const uint8_t* aAt)
{
    uint16_t v;
    std::memcpy(&v, aAt, 2);
    return v;
}
inline uint32_t Load24(const uint8_t* aAt)
{
    // Reads exactly three bytes, so a row's last pixel is not overrun; the top byte is 0.
    return uint32_t{aAt[0]} | uint32_t{aAt[1]} << 8 | uint32_t{aAt[2]} << 16;
}
inline uint32_t Load32(const uint8_t* aAt)
{
    uint32_t v;
    std::memcpy(&v, aAt, 4);
    return v;
}
inline void Store16(uint8_t* aAt, uint32_t aValue)
{
    // Bits above the low 16 are dropped.
    const uint16_t v = static_cast<uint16_t>(aValue);
    std::memcpy(aAt, &v, 2);
}
inline void Store24(uint8_t* aAt, uint32_t aValue)
{
    aAt[0] = static_cast<uint8_t>(aValue);
    aAt[1] = static_cast<uint8_t>(aValue >> 8);
    aAt[2] = static_cast<uint8_t>(aValue >> 16);
}
inline void Store32(uint8_t* aAt, uint32_t aValue)
{
    std::memcpy(aAt, &aValue, 4);
}

} // namespace ZrPxBytes
