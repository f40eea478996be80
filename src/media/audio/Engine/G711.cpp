/*
 * Converts between 16-bit samples and G.711 bytes through four lookup tables. The constexpr
 * functions hold the companding arithmetic and run only while the tables are built, on the first
 * call of an encoder or decoder. After that each call fetches its table once and does one lookup
 * per sample.
 */
#include "G711.h"

namespace {

// Segment ends of the standard's companding laws, in the 13-bit (A) and 14-bit (µ) magnitude domains.
constexpr int16_t kALawEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr int16_t kULawEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr int kULawBias = 0x84;
constexpr int kULawClip = 8159;

constexpr int Segment(int aValue, const int16_t* aEnds)
{
    // Segment i covers values up to and including aEnds[i]; 8 means beyond the last end, which the
    // encoders turn into their largest magnitude code.
    for (int i = 0; i < 8; ++i) {
        if (aValue <= aEnds[i])
            return i;
    }
    return 8;
}

constexpr uint8_t LinearToALaw(int aSample)
{
    // Sample 1000 gives 125, segment 2 (64 to 127), code 0x2F and byte 0xFA, which ALawToLinear
    // turns into 1008.
    int value = aSample >> 3;
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        // The extra 1 maps -1 to 0 and -4096 to 4095, so negative values use the same eight
        // segments without overflow.
        value = -value - 1;
    }
    int segment = Segment(value, kALawEnds);
    if (segment >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    int code = segment << 4;
    code |= (segment < 2 ? value >> 1 : value >> segment) & 0x0F;
    return static_cast<uint8_t>(code ^ mask);
}

constexpr uint8_t LinearToULaw(int aSample)
{
    int value = aSample >> 2;
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    // The clip bounds the biased value at 8159 + 33 = 8192, one past the last end, so full scale
    // takes the segment 8 branch: 32767 becomes 0x80.
    if (value > kULawClip)
        value = kULawClip;
    value += kULawBias >> 2;
    int segment = Segment(value, kULawEnds);
    if (segment >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    // Sample 1000 gives 250 + 33 = 283, segment 3, code 0x31 and byte 0xCE; ULawToLinear returns
    // 988 for it.
    int code = (segment << 4) | ((value >> (segment + 1)) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

constexpr int16_t ALawToLinear(uint8_t aCode)
{
    int code = aCode ^ 0x55;
    int value = (code & 0x0F) << 4;
    int segment = (code & 0x70) >> 4;
    // Segment 0 is linear and gets only half a step of 8; the others also restore the leading bit
    // the code leaves out, hence 0x108.
    if (segment == 0)
        value += 8;
    else
        value = (value + 0x108) << (segment - 1);
    return static_cast<int16_t>((code & 0x80) ? value : -value);
}

constexpr int16_t ULawToLinear(uint8_t aCode)
{
    int code = static_cast<uint8_t>(~aCode);
    int value = ((code & 0x0F) << 3) + kULawBias;
    value <<= (code & 0x70) >> 4;
    return static_cast<int16_t>((code & 0x80) ? kULawBias - value : value - kULawBias);
}

struct G711Tables
{
    uint8_t alaw[16384]; // by the sample as unsigned 16 bits, shifted right by 2
    uint8_t ulaw[16384];
    int16_t fromALaw[256];
    int16_t fromULaw[256];

    G711Tables()
    {
        for (int i = 0; i < 16384; ++i) {
            // The cast through 16 bits restores the sign: index 8192 stands for -32768. The two
            // dropped bits do not matter, because both encoders shift them out anyway.
            int sample = static_cast<int16_t>(static_cast<uint16_t>(i << 2));
            alaw[i] = LinearToALaw(sample);
            ulaw[i] = LinearToULaw(sample);
        }
        for (int i = 0; i < 256; ++i) {
            fromALaw[i] = ALawToLinear(static_cast<uint8_t>(i));
            fromULaw[i] = ULawToLinear(static_cast<uint8_t>(i));
        }
    }
};

const G711Tables& Tables()
{
    // A function-local static is built once even when several threads make the first call
    // together.
    static const G711Tables tables;
    return tables;
}

inline unsigned Index(int16_t aSample)
{
    return static_cast<uint16_t>(aSample) >> 2;
}

} // namespace

void G711_EncodeALaw(uint8_t* aOut, const int16_t* aIn, int aCount)
{
    const uint8_t* table = Tables().alaw;
    for (int i = 0; i < aCount; ++i)
        aOut[i] = table[Index(aIn[i])];
}

void G711_EncodeULaw(uint8_t* aOut, const int16_t* aIn, int aCount)
{
    const uint8_t* table = Tables().ulaw;
    for (int i = 0; i < aCount; ++i)
        aOut[i] = table[Index(aIn[i])];
}

void G711_DecodeALaw(int16_t* aOut, const uint8_t* aIn, int aCount)
{
    const int16_t* table = Tables().fromALaw;
    for (int i = 0; i < aCount; ++i)
        aOut[i] = table[aIn[i]];
}

void G711_DecodeULaw(int16_t* aOut, const uint8_t* aIn, int aCount)
{
    const int16_t* table = Tables().fromULaw;
    for (int i = 0; i < aCount; ++i)
        aOut[i] = table[aIn[i]];
}
