#pragma once
// RFC 2190 (H.263 over RTP) payloads as a receiver sees them: the header fields, and the H.263 stream that the
// payloads of a picture give once their headers and their SBIT and EBIT bits are dropped.
#include <cstdint>
#include <vector>

struct KwTestRfc2190Header
{
    int f = 0, p = 0, sbit = 0, ebit = 0, src = 0;
    int i = 0; // mode A and B
    int quant = 0, gobn = 0, mba = 0, hmv1 = 0, vmv1 = 0, hmv2 = 0, vmv2 = 0; // mode B
    int tr = 0; // mode A
    int size = 0; // 4 (mode A) or 8 (mode B)
};

inline int KwTestSigned7(uint32_t aValue)
{
    return aValue >= 64 ? static_cast<int>(aValue) - 128 : static_cast<int>(aValue);
}

inline KwTestRfc2190Header KwTestParseRfc2190(const uint8_t* aPayload)
{
    KwTestRfc2190Header h;
    h.f = aPayload[0] >> 7;
    h.p = (aPayload[0] >> 6) & 1;
    h.sbit = (aPayload[0] >> 3) & 7;
    h.ebit = aPayload[0] & 7;
    h.src = aPayload[1] >> 5;
    if (h.f == 0) {
        h.size = 4;
        h.i = (aPayload[1] >> 4) & 1;
        h.tr = aPayload[3];
        return h;
    }
    h.size = 8;
    h.quant = aPayload[1] & 31;
    h.gobn = aPayload[2] >> 3;
    h.mba = ((aPayload[2] & 7) << 6) | (aPayload[3] >> 2);
    uint32_t rest = (static_cast<uint32_t>(aPayload[4]) << 24) | (static_cast<uint32_t>(aPayload[5]) << 16) |
                    (static_cast<uint32_t>(aPayload[6]) << 8) | aPayload[7];
    h.i = (rest >> 31) & 1;
    h.hmv1 = KwTestSigned7((rest >> 21) & 0x7F);
    h.vmv1 = KwTestSigned7((rest >> 14) & 0x7F);
    h.hmv2 = KwTestSigned7((rest >> 7) & 0x7F);
    h.vmv2 = KwTestSigned7(rest & 0x7F);
    return h;
}

// Appends the payloads' data bits to a bit stream.
class KwTestH263Stream
{
public:
    void AddPayload(const uint8_t* aPayload, int aSize)
    {
        KwTestRfc2190Header h = KwTestParseRfc2190(aPayload);
        int bits = (aSize - h.size) * 8 - h.sbit - h.ebit;
        const uint8_t* data = aPayload + h.size;
        for (int b = 0; b < bits; ++b) {
            int at = b + h.sbit;
            AddBit((data[at / 8] >> (7 - at % 8)) & 1);
        }
    }
    // Pads to a byte boundary with zeros.
    const std::vector<uint8_t>& Bytes()
    {
        while (m_nBits % 8 != 0)
            AddBit(0);
        return m_bytes;
    }
    size_t Bits() const { return m_nBits; }

private:
    void AddBit(int aBit)
    {
        if (m_nBits % 8 == 0)
            m_bytes.push_back(0);
        if (aBit)
            m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_nBits % 8));
        ++m_nBits;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_nBits = 0;
};
