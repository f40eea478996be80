#include "CheckSum.h"

void CheckSum::Add(uint16_t aValue)
{
    Add(static_cast<uint8_t>(aValue >> 8));
    Add(static_cast<uint8_t>(aValue));
}

void CheckSum::Add(uint32_t aValue)
{
    Add(static_cast<uint8_t>(aValue >> 24));
    Add(static_cast<uint8_t>(aValue >> 16));
    Add(static_cast<uint8_t>(aValue >> 8));
    Add(static_cast<uint8_t>(aValue));
}

void CheckSum::Add(const uint8_t* aBytes, uint32_t aLength)
{
    // Locals: the byte pointer may alias the members, which would otherwise be reloaded for every byte.
    uint16_t r = m_r;
    uint32_t sum = m_sum;
    for (uint32_t i = 0; i < aLength; ++i) {
        uint8_t c = static_cast<uint8_t>(aBytes[i] ^ (r >> 8));
        r = static_cast<uint16_t>(static_cast<uint32_t>(c + r) * m_c1 + m_c2); // wraps: only 16 bits are kept
        sum += c;
    }
    m_r = r;
    m_sum = sum;
}
