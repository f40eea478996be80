#pragma once
// Little-endian 32-bit words as the bytes the wire carries.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> aWords)
{
    std::vector<uint8_t> bytes(aWords.size() * 4);
    std::memcpy(bytes.data(), std::data(aWords), bytes.size());
    return bytes;
}
