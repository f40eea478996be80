/*
 * Turns encoder decisions into H.263 bits: values are looked up in constant code tables and
 * appended through CH263BitWriter, which collects them in a partial byte and stores full bytes in
 * the caller's buffer. For a picture, the header comes first, then for each macroblock its header,
 * its vector differences and its blocks. The writers return no status, so a full buffer shows only
 * in the writer's Overflowed(). Two reverse indexes, built at compile time, replace searches
 * through the coefficient and zigzag tables.
 */
#include "H263Syntax.h"

#include <cstdlib>

#include "H263Kernels.h"

void CH263BitWriter::Reset(uint8_t* aBuffer, uint32_t aCapacity, uint32_t aStart)
{
    m_pBuffer = aBuffer;
    m_nCapacity = aCapacity;
    m_nPos = aStart;
    m_nAcc = 0;
    // Eight free bits stand for an empty accumulator, so the next bit starts a new byte at aStart.
    m_nFree = 8;
    m_nPictureBytes = 0;
    m_bOverflow = false;
}

void CH263BitWriter::PutBitsToBytes(int aCount, uint32_t aValue)
{
    // The pending bits and the new ones in one word, written out a byte at a time.
    int pending = 8 - m_nFree + aCount;
    // Reached only when aCount is at least m_nFree, so at least one byte completes. At most 7
    // pending and 32 new bits meet here, which is why the word has 64 bits. With 3 bits pending
    // and 8 new ones, pending is 11: one byte goes out and 3 bits stay.
    uint64_t acc = (static_cast<uint64_t>(m_nAcc) << aCount) | (aValue & ((uint64_t{1} << aCount) - 1));
    while (pending >= 8) {
        pending -= 8;
        if (m_nPos < m_nCapacity) {
            m_pBuffer[m_nPos++] = static_cast<uint8_t>(acc >> pending);
            ++m_nPictureBytes;
        } else {
            // The byte is lost but the bit state moves on, so later calls keep working. The flag
            // stays set until Reset, while position and picture byte count stop growing.
            m_bOverflow = true;
        }
    }
    m_nAcc = static_cast<uint32_t>(acc) & ((1u << pending) - 1);
    m_nFree = 8 - pending;
}

int CH263BitWriter::Align()
{
    if (m_nFree == 8)
        return 0;
    int n = m_nFree;
    // Filling exactly the free bits takes the byte path of PutBits, so the byte is stored and
    // m_nFree returns to 8.
    PutBits(n, 0);
    return n;
}

namespace {

struct Vlc
{
    // The code is right-aligned and its leading zeros exist only through the length: {1, 3} is
    // written as 001.
    uint16_t code;
    uint8_t bits;
};

// MCBPC of I-pictures, by CBPC (Cb bit, Cr bit), macroblock type 3.
constexpr Vlc kMcbpcIntra[4] = {{1, 1}, {1, 3}, {2, 3}, {3, 3}};
// MCBPC of P-pictures, by type x 4 + CBPC, for the types this encoder uses (0 inter, 3 intra).
constexpr Vlc kMcbpcInterType0[4] = {{1, 1}, {3, 4}, {2, 4}, {5, 6}};
constexpr Vlc kMcbpcInterType3[4] = {{3, 5}, {4, 8}, {3, 8}, {3, 7}};
// CBPY by the intra pattern (block 0 as the most significant bit).
constexpr Vlc kCbpy[16] = {{3, 4}, {5, 5}, {4, 5}, {9, 4},  {3, 5}, {7, 4}, {2, 6}, {11, 4},
                           {2, 5}, {3, 6}, {5, 4}, {10, 4}, {4, 4}, {8, 4}, {6, 4}, {3, 2}};
// MVD by magnitude in half-pel units; a sign bit follows every code but that of 0.
constexpr Vlc kMvd[33] = {{1, 1},   {1, 2},  {1, 3},   {1, 4},   {3, 6},   {5, 7},   {4, 7},   {3, 7},   {11, 9},
                          {10, 9},  {9, 9},  {17, 10}, {16, 10}, {15, 10}, {14, 10}, {13, 10}, {12, 10}, {11, 10},
                          {10, 10}, {9, 10}, {8, 10},  {7, 10},  {6, 10},  {5, 10},  {4, 10},  {7, 11},  {6, 11},
                          {5, 11},  {4, 11}, {3, 11},  {2, 11},  {3, 12},  {2, 12}};

struct Tcoef
{
    uint8_t last, run, level;
    uint16_t code;
    uint8_t bits;
};

// The TCOEF events with a code of their own, sign bit excluded.
constexpr Tcoef kTcoef[] = {
    {0, 0, 1, 0x2, 2},    {0, 0, 2, 0xf, 4},    {0, 0, 3, 0x15, 6},   {0, 0, 4, 0x17, 7},   {0, 0, 5, 0x1f, 8},
    {0, 0, 6, 0x25, 9},   {0, 0, 7, 0x24, 9},   {0, 0, 8, 0x21, 10},  {0, 0, 9, 0x20, 10},  {0, 0, 10, 0x7, 11},
    {0, 0, 11, 0x6, 11},  {0, 0, 12, 0x20, 11}, {0, 1, 1, 0x6, 3},    {0, 1, 2, 0x14, 6},   {0, 1, 3, 0x1e, 8},
    {0, 1, 4, 0xf, 10},   {0, 1, 5, 0x21, 11},  {0, 1, 6, 0x50, 12},  {0, 2, 1, 0xe, 4},    {0, 2, 2, 0x1d, 8},
    {0, 2, 3, 0xe, 10},   {0, 2, 4, 0x51, 12},  {0, 3, 1, 0xd, 5},    {0, 3, 2, 0x23, 9},   {0, 3, 3, 0xd, 10},
    {0, 4, 1, 0xc, 5},    {0, 4, 2, 0x22, 9},   {0, 4, 3, 0x52, 12},  {0, 5, 1, 0xb, 5},    {0, 5, 2, 0xc, 10},
    {0, 5, 3, 0x53, 12},  {0, 6, 1, 0x13, 6},   {0, 6, 2, 0xb, 10},   {0, 6, 3, 0x54, 12},  {0, 7, 1, 0x12, 6},
    {0, 7, 2, 0xa, 10},   {0, 8, 1, 0x11, 6},   {0, 8, 2, 0x9, 10},   {0, 9, 1, 0x10, 6},   {0, 9, 2, 0x8, 10},
    {0, 10, 1, 0x16, 7},  {0, 10, 2, 0x55, 12}, {0, 11, 1, 0x15, 7},  {0, 12, 1, 0x14, 7},  {0, 13, 1, 0x1c, 8},
    {0, 14, 1, 0x1b, 8},  {0, 15, 1, 0x21, 9},  {0, 16, 1, 0x20, 9},  {0, 17, 1, 0x1f, 9},  {0, 18, 1, 0x1e, 9},
    {0, 19, 1, 0x1d, 9},  {0, 20, 1, 0x1c, 9},  {0, 21, 1, 0x1b, 9},  {0, 22, 1, 0x1a, 9},  {0, 23, 1, 0x22, 11},
    {0, 24, 1, 0x23, 11}, {0, 25, 1, 0x56, 12}, {0, 26, 1, 0x57, 12}, {1, 0, 1, 0x7, 4},    {1, 0, 2, 0x19, 9},
    {1, 0, 3, 0x5, 11},   {1, 1, 1, 0xf, 6},    {1, 1, 2, 0x4, 11},   {1, 2, 1, 0xe, 6},    {1, 3, 1, 0xd, 6},
    {1, 4, 1, 0xc, 6},    {1, 5, 1, 0x13, 7},   {1, 6, 1, 0x12, 7},   {1, 7, 1, 0x11, 7},   {1, 8, 1, 0x10, 7},
    {1, 9, 1, 0x1a, 8},   {1, 10, 1, 0x19, 8},  {1, 11, 1, 0x18, 8},  {1, 12, 1, 0x17, 8},  {1, 13, 1, 0x16, 8},
    {1, 14, 1, 0x15, 8},  {1, 15, 1, 0x14, 8},  {1, 16, 1, 0x13, 8},  {1, 17, 1, 0x18, 9},  {1, 18, 1, 0x17, 9},
    {1, 19, 1, 0x16, 9},  {1, 20, 1, 0x15, 9},  {1, 21, 1, 0x14, 9},  {1, 22, 1, 0x13, 9},  {1, 23, 1, 0x12, 9},
    {1, 24, 1, 0x11, 9},  {1, 25, 1, 0x7, 10},  {1, 26, 1, 0x6, 10},  {1, 27, 1, 0x5, 10},  {1, 28, 1, 0x4, 10},
    {1, 29, 1, 0x24, 11}, {1, 30, 1, 0x25, 11}, {1, 31, 1, 0x26, 11}, {1, 32, 1, 0x27, 11}, {1, 33, 1, 0x58, 12},
    {1, 34, 1, 0x59, 12}, {1, 35, 1, 0x5a, 12}, {1, 36, 1, 0x5b, 12}, {1, 37, 1, 0x5c, 12}, {1, 38, 1, 0x5d, 12},
    {1, 39, 1, 0x5e, 12}, {1, 40, 1, 0x5f, 12},
};
// The index stores the position plus one in a byte with 0 meaning none, so the table must stay
// below 256 entries.
static_assert(sizeof(kTcoef) / sizeof(kTcoef[0]) == 102);

constexpr uint32_t kEscape = 0x3;
constexpr int kEscapeBits = 7;

// Index [last][run][level] of kTcoef + 1, 0 for none; runs up to 63, levels up to 12.
struct TcoefIndex
{
    // The third dimension is 13 so that a level of 1..12 can be used directly as the index.
    uint8_t entry[2][64][13] = {};
    constexpr TcoefIndex()
    {
        for (unsigned i = 0; i < sizeof(kTcoef) / sizeof(kTcoef[0]); ++i)
            entry[kTcoef[i].last][kTcoef[i].run][kTcoef[i].level] = static_cast<uint8_t>(i + 1);
    }
};
constexpr TcoefIndex kTcoefIndex;

// The zigzag position of each raster position.
struct ZigzagPositions
{
    // The inverse of kH263Zigzag: its entry 2 is 8, so of[8] is 2.
    uint8_t of[64] = {};
    constexpr ZigzagPositions()
    {
        for (int k = 0; k < 64; ++k)
            of[kH263Zigzag[k]] = static_cast<uint8_t>(k);
    }
};
constexpr ZigzagPositions kZigzagPositions;

} // namespace

bool H263_FindTcoef(int aLast, int aRun, int aLevel, uint32_t* aCode, int* aBits)
{
    // These limits are the bounds of the index table and must be tested before it is read. On
    // false, *aCode and *aBits are left untouched.
    if (aLast < 0 || aLast > 1 || aRun < 0 || aRun > 63 || aLevel < 1 || aLevel > 12)
        return false;
    int e = kTcoefIndex.entry[aLast][aRun][aLevel];
    if (e == 0)
        return false;
    *aCode = kTcoef[e - 1].code;
    *aBits = kTcoef[e - 1].bits;
    return true;
}

void H263_WritePictureHeader(CH263BitWriter& aWriter, const H263PictureParams& aParams)
{
    // Sixteen zero bits, a one and five zero bits: the picture start code. The whole header takes
    // 50 bits, so it does not end on a byte boundary when it starts on one.
    aWriter.PutBits(22, 0x20);
    // The temporal reference wraps modulo 256: 300 is written as 44.
    aWriter.PutBits(8, static_cast<uint32_t>(aParams.nTemporalRef) & 0xFF);
    aWriter.PutBits(2, 2); // the fixed 1, 0
    aWriter.PutBits(3, 0); // split screen, document camera, freeze picture release
    aWriter.PutBits(3, static_cast<uint32_t>(aParams.nSourceFormat));
    aWriter.PutBits(1, aParams.nType == H263_PICTURE_INTER ? 1 : 0);
    aWriter.PutBits(1, static_cast<uint32_t>(aParams.nUnrestrictedMv));
    aWriter.PutBits(1, static_cast<uint32_t>(aParams.nArithmetic));
    aWriter.PutBits(1, static_cast<uint32_t>(aParams.nAdvancedPrediction));
    aWriter.PutBits(1, static_cast<uint32_t>(aParams.nPbFrames));
    // PutBits keeps only the low five bits, so the quantiser must already be in 1..31.
    aWriter.PutBits(5, static_cast<uint32_t>(aParams.nQp));
    aWriter.PutBits(1, 0); // CPM
    aWriter.PutBits(1, static_cast<uint32_t>(aParams.nPei));
}

void H263_WriteMacroblockHeader(CH263BitWriter& aWriter, int aPictureType, int aMode, bool aNotCoded, int aCbp)
{
    if (aPictureType == H263_PICTURE_INTER) {
        aWriter.PutBits(1, aNotCoded ? 1 : 0);
        // A macroblock that is not coded consists of this single bit, and the caller must write no
        // vectors or blocks for it.
        if (aNotCoded)
            return;
    }
    int cbpc = aCbp & 3;
    // An intra picture uses its own table whatever aMode says, but the CBPY step below looks at
    // aMode alone. Callers must therefore pass H263_MB_INTRA for intra pictures too.
    const Vlc& mcbpc = aPictureType == H263_PICTURE_INTRA
                           ? kMcbpcIntra[cbpc]
                           : (aMode == H263_MB_INTRA ? kMcbpcInterType3[cbpc] : kMcbpcInterType0[cbpc]);
    aWriter.PutBits(mcbpc.bits, mcbpc.code);
    int cbpy = (aCbp >> 2) & 15;
    // Inter macroblocks use the same table with the pattern inverted. With aCbp 100001 in binary,
    // cbpy is 8: intra writes entry 8 (00010), inter writes entry 7 (1011).
    if (aMode != H263_MB_INTRA)
        cbpy = 15 - cbpy;
    aWriter.PutBits(kCbpy[cbpy].bits, kCbpy[cbpy].code);
}

void H263_WriteMvdComponent(CH263BitWriter& aWriter, int aDiff)
{
    // A single fold by 64 is enough for differences from -96 to 95. 40 becomes -24, which is
    // written as entry 24 (0000000100) and a sign bit of 1. Only -32 reaches the last entry,
    // magnitude 32.
    if (aDiff < -32)
        aDiff += 64;
    else if (aDiff > 31)
        aDiff -= 64;
    int magnitude = std::abs(aDiff);
    aWriter.PutBits(kMvd[magnitude].bits, kMvd[magnitude].code);
    if (aDiff != 0)
        aWriter.PutBits(1, aDiff < 0 ? 1 : 0);
}

void H263_WriteBlock(CH263BitWriter& aWriter, const int16_t* aLevels, bool aIntra)
{
    H263_WriteBlock(aWriter, aLevels, aIntra, H263_NonZeroMask(aLevels));
}

void H263_WriteBlock(CH263BitWriter& aWriter, const int16_t* aLevels, bool aIntra, uint64_t aNonZero)
{
    // Bit i of aNonZero belongs to raster position i. The mask must match aLevels, since only
    // marked positions are visited. An inter block with an empty mask writes nothing, so its bit
    // in the coded block pattern has to be clear.
    int next = 0; // the zigzag position after the last event
    if (aIntra) {
        int dc = aLevels[0];
        // The INTRADC code for 128 is 255, because the byte 10000000 is not allowed there.
        aWriter.PutBits(8, dc == 128 ? 255u : static_cast<uint32_t>(dc));
        next = 1;
        // The DC is already written. Left in the mask, it would be coded a second time, with a run
        // of -1.
        aNonZero &= ~uint64_t{1};
    }
    // The non-zero levels in zigzag order, as a mask: a block holds few of them.
    uint64_t scan = 0;
    // Each round clears the lowest set bit, and the loop condition keeps zero away from
    // __builtin_ctzll, whose result is undefined for it.
    for (; aNonZero != 0; aNonZero &= aNonZero - 1)
        scan |= uint64_t{1} << kZigzagPositions.of[__builtin_ctzll(aNonZero)];
    while (scan != 0) {
        int k = __builtin_ctzll(scan);
        scan &= scan - 1;
        int level = aLevels[kH263Zigzag[k]];
        // Counts the zeros skipped since the last event. In an inter block with 3 at raster 0 and
        // -1 at raster 16 (zigzag 3), the events are run 0 level 3, then run 2 level -1 with last
        // set.
        int run = k - next;
        next = k + 1;
        // The current bit has already been removed from scan, so an empty mask marks the final
        // event.
        int last = scan == 0 ? 1 : 0;
        int magnitude = std::abs(level);
        // The magnitude is tested first because the index ends at level 12.
        int e = magnitude <= 12 ? kTcoefIndex.entry[last][run][magnitude] : 0;
        if (e != 0) {
            // The code and its sign bit at once.
            aWriter.PutBits(kTcoef[e - 1].bits + 1,
                            (static_cast<uint32_t>(kTcoef[e - 1].code) << 1) | (level < 0 ? 1 : 0));
        } else {
            // An escaped event takes 22 bits: the escape code, last, six bits of run and the level
            // as a two's complement byte. A level of -20 becomes 0xEC. Only the low eight bits
            // survive, so levels must already lie within -127..127.
            aWriter.PutBits(kEscapeBits + 15, (kEscape << 15) | (static_cast<uint32_t>(last) << 14) |
                                                  (static_cast<uint32_t>(run) << 8) |
                                                  (static_cast<uint32_t>(level) & 0xFF));
        }
    }
}
