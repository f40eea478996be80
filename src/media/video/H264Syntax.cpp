/*
 * Parses just as much of two H.264 headers as it takes to learn a picture's frame number.
 * H264ReadSequenceInfo walks the sequence parameter set up to the width of that number, and
 * H264ReadFrameNumber needs its result to read the number from a slice. Both pull fields through
 * CBitReader in stream order, so a field that is not wanted still has to be read, and a read past
 * the end makes them return false.
 */
#include "H264Syntax.h"

namespace {

// Reads the bits of a NAL unit's payload, dropping the emulation-prevention bytes (00 00 03).
class CBitReader
{
public:
    CBitReader(const uint8_t* aBytes, size_t aLength) : m_pBytes(aBytes), m_nLength(aLength) {}

    // Most significant bit first, at most 32 bits. Zero bits give 0 and true, which Unsigned
    // relies on for the one-bit code.
    bool Bits(int aCount, uint32_t& aValue)
    {
        aValue = 0;
        for (int i = 0; i < aCount; ++i) {
            if (m_nBit == 0 && !NextByte())
                return false;
            --m_nBit;
            aValue = (aValue << 1) | ((m_nByte >> m_nBit) & 1u);
        }
        return true;
    }

    // Exp-Golomb, at most 31 leading zeros.
    bool Unsigned(uint32_t& aValue)
    {
        // 00101 has two leading zeros and the rest 01, giving 4 - 1 + 1 = 4. More than 31 zeros
        // would shift beyond 32 bits.
        int zeros = 0;
        uint32_t bit = 0;
        while (Bits(1, bit) && bit == 0) {
            if (++zeros > 31)
                return false;
        }
        if (bit != 1)
            return false;
        uint32_t rest = 0;
        if (!Bits(zeros, rest))
            return false;
        aValue = (1u << zeros) - 1 + rest;
        return true;
    }

private:
    bool NextByte()
    {
        if (m_nPos >= m_nLength)
            return false;
        uint8_t byte = m_pBytes[m_nPos++];
        // In 00 00 03 01 the 03 is dropped and 01 delivered. The zero count restarts, so a
        // following 00 00 03 is recognised too.
        if (byte == 3 && m_nZeros >= 2) {
            m_nZeros = 0;
            if (m_nPos >= m_nLength)
                return false;
            byte = m_pBytes[m_nPos++];
        }
        m_nZeros = byte == 0 ? m_nZeros + 1 : 0;
        m_nByte = byte;
        m_nBit = 8;
        return true;
    }

    const uint8_t* m_pBytes;
    size_t m_nLength;
    size_t m_nPos = 0;
    int m_nZeros = 0;
    uint32_t m_nByte = 0;
    int m_nBit = 0;
};

// The values are thrown away, but their codes vary in length and have to be decoded to find the
// end. Codes 1, 2, 3, 4 mean deltas 1, -1, 2, -2; once next is 0 the remaining entries take no
// bits.
bool SkipScalingList(CBitReader& aBits, int aSize)
{
    int last = 8;
    int next = 8;
    for (int i = 0; i < aSize; ++i) {
        if (next != 0) {
            uint32_t code = 0;
            if (!aBits.Unsigned(code))
                return false;
            const int delta = code & 1 ? static_cast<int>((code + 1) / 2) : -static_cast<int>(code / 2);
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

} // namespace

bool H264ReadSequenceInfo(const uint8_t* aNal, size_t aLength, H264SequenceInfo& aInfo)
{
    if (aNal == nullptr || aLength < 4 || (aNal[0] & 0x1F) != 7)
        return false;
    CBitReader bits(aNal + 1, aLength - 1);
    uint32_t profile = 0;
    uint32_t skipped = 0;
    uint32_t id = 0;
    if (!bits.Bits(8, profile) || !bits.Bits(16, skipped) || !bits.Unsigned(id) || id > 31)
        return false;
    H264SequenceInfo info;
    info.nProfile = static_cast<int>(profile);
    // These profiles put chroma format, bit depths and scaling lists before the frame-number size;
    // others, such as baseline 66, go straight to it.
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135: {
        uint32_t chroma = 0;
        uint32_t value = 0;
        if (!bits.Unsigned(chroma) || chroma > 3)
            return false;
        if (chroma == 3) {
            if (!bits.Bits(1, value))
                return false;
            info.bSeparateColourPlanes = value != 0;
        }
        uint32_t matrices = 0;
        if (!bits.Unsigned(value) || !bits.Unsigned(value) || !bits.Bits(1, value) || !bits.Bits(1, matrices))
            return false;
        if (matrices) {
            const int lists = chroma == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                uint32_t present = 0;
                if (!bits.Bits(1, present))
                    return false;
                if (present && !SkipScalingList(bits, i < 6 ? 16 : 64))
                    return false;
            }
        }
        break;
    }
    default:
        break;
    }
    uint32_t log2Minus4 = 0;
    if (!bits.Unsigned(log2Minus4) || log2Minus4 > 12)
        return false;
    info.nLog2MaxFrameNum = static_cast<int>(log2Minus4) + 4;
    // Written only after the whole walk succeeded, so a set that is cut short leaves the earlier
    // info in place.
    aInfo = info;
    return true;
}

bool H264ReadFrameNumber(const uint8_t* aNal, size_t aLength, const H264SequenceInfo& aInfo, uint32_t& aFrameNum)
{
    // A width of 0 means that no sequence parameter set has been read yet.
    if (aNal == nullptr || aLength < 2 || aInfo.nLog2MaxFrameNum == 0)
        return false;
    const int type = aNal[0] & 0x1F;
    if (type != 1 && type != 5)
        return false;
    CBitReader bits(aNal + 1, aLength - 1);
    uint32_t value = 0;
    if (!bits.Unsigned(value) || !bits.Unsigned(value) || !bits.Unsigned(value))
        return false; // first macroblock, slice type, picture parameter set
    if (aInfo.bSeparateColourPlanes && !bits.Bits(2, value))
        return false;
    return bits.Bits(aInfo.nLog2MaxFrameNum, aFrameNum);
}
