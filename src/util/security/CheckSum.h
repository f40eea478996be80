#pragma once
// A running checksum: each byte passes through the eexec byte cipher (r = 55665, c1 = 52845, c2 = 22719) and the
// enciphered bytes are summed in 32 bits. Multi-byte values are added most significant byte first. Value type;
// one thread at a time.
#include <cstdint>

#include "KwSecurityExport.h"

class KW_SECURITY_EXPORT CheckSum
{
public:
    CheckSum() { Clear(); }

    void Clear()
    {
        m_r = 55665;
        m_sum = 0;
    }

    void Add(uint8_t aByte)
    {
        uint8_t c = static_cast<uint8_t>(aByte ^ (m_r >> 8));
        m_r = static_cast<uint16_t>(static_cast<uint32_t>(c + m_r) * m_c1 + m_c2);
        m_sum += c;
    }
    void Add(uint16_t aValue);
    void Add(uint32_t aValue);
    void Add(const uint8_t* aBytes, uint32_t aLength);

    uint32_t Get() const { return m_sum; }

private:
    uint16_t m_r;
    uint16_t m_c1 = 52845;
    uint16_t m_c2 = 22719;
    uint32_t m_sum;
};
