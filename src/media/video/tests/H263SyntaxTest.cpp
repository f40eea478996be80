/*
 * Checks the H.263 bit writer and the syntax writers on top of it against expected bit strings.
 * WrittenBits runs one writer call on a fresh buffer and returns its output as text, which the
 * table test compares field by field and the prefix tests cut into single codes. The remaining
 * tests use CH263BitWriter directly for alignment, bit order and the end of the buffer.
 */
#include "H263Syntax.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The bits a writer call appends, as a text of 0 and 1.
std::string WrittenBits(const std::function<void(CH263BitWriter&)>& aWrite)
{
    std::vector<uint8_t> buffer(64);
    CH263BitWriter w;
    w.Reset(buffer.data(), static_cast<uint32_t>(buffer.size()), 0);
    aWrite(w);
    // Must be read before Align, which would count its padding too. Three bits written leave
    // position 0 and 5 free bits: 0 * 8 + 8 - 5 = 3.
    uint32_t bits = w.Position() * 8 + static_cast<uint32_t>(8 - w.FreeBits());
    w.Align();
    std::string out;
    for (uint32_t i = 0; i < bits; ++i)
        out += (buffer[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return out;
}

// Sizes the block to 64 zero coefficients, so a test sets only the levels it needs. It has to be
// called before the vector is indexed directly, as with esc13 below.
int16_t* Levels(std::vector<int16_t>& aLevels)
{
    aLevels.resize(64);
    return aLevels.data();
}

} // namespace

TEST(H263SyntaxTest, AlignAppendsTheFreeBitsOnly)
{
    // Filled with ones so that stale bits would show: the writer has to clear the padding itself.
    uint8_t buffer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    CH263BitWriter w;
    w.Reset(buffer, sizeof buffer, 1);
    // On a byte boundary there is nothing to pad, so the position stays at the start offset of 1.
    EXPECT_EQ(w.Align(), 0);
    EXPECT_EQ(w.Position(), 1u);
    w.PutBits(3, 0x7);
    EXPECT_EQ(w.Align(), 5);
    EXPECT_EQ(w.Position(), 2u);
    // Three ones and five zero bits of padding make 1110 0000.
    EXPECT_EQ(buffer[1], 0xE0);
    EXPECT_EQ(buffer[0], 0xFF) << "nothing before the start";
    // Counted from the start offset, not from the beginning of the buffer: 2 - 1.
    EXPECT_EQ(w.PictureBytes(), 1u);
}

// Counts from 0 to 32 at every phase of the byte being filled, with bits above the count set: only the low bits
// go in, each in its place.
TEST(H263SyntaxTest, WriterKeepsTheLowBitsOfEveryCountInOrder)
{
    std::mt19937 rng(5);
    std::string expected;
    std::vector<std::pair<int, uint32_t>> calls;
    for (int n = 0; n < 2000; ++n) {
        int count = static_cast<int>(rng() % 33);
        uint32_t value = static_cast<uint32_t>(rng());
        calls.emplace_back(count, value);
        // Builds the expected text from the highest kept bit down. A count of 0 adds nothing, and
        // with 32 the largest shift is 31, still valid for a 32-bit value.
        for (int b = count - 1; b >= 0; --b)
            expected += (value >> b) & 1 ? '1' : '0';
    }
    std::vector<uint8_t> buffer(expected.size() / 8 + 2);
    CH263BitWriter w;
    w.Reset(buffer.data(), static_cast<uint32_t>(buffer.size()), 0);
    for (const auto& c : calls)
        w.PutBits(c.first, c.second);
    // Compared before Align, since the padding would move the position past the bits asked for.
    EXPECT_EQ(w.Position() * 8 + static_cast<uint32_t>(8 - w.FreeBits()), expected.size());
    EXPECT_EQ(w.PictureBytes(), w.Position());
    w.Align();
    std::string written;
    for (size_t i = 0; i < expected.size(); ++i)
        written += (buffer[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(w.Overflowed());
}

TEST(H263SyntaxTest, WriterStopsAtTheBufferEndAndSaysSo)
{
    uint8_t buffer[3] = {};
    CH263BitWriter w;
    // The writer is told of 2 bytes only; the third is a guard that must stay 0.
    w.Reset(buffer, 2, 0);
    w.PutBits(16, 0xABCD);
    // Filling the buffer to its last bit is not yet an overflow; only the next write is.
    EXPECT_FALSE(w.Overflowed());
    w.PutBits(8, 0x11);
    EXPECT_TRUE(w.Overflowed());
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(w.Position(), 2u);
}

TEST(H263SyntaxTest, SyntaxTable)
{
    H263PictureParams inter;
    inter.nType = H263_PICTURE_INTER;
    // Only the low 8 bits fit the field: 0x105 is written as 00000101.
    inter.nTemporalRef = 0x105;
    inter.nQp = 10;
    inter.nSourceFormat = 2;
    H263PictureParams intra = inter;
    intra.nType = H263_PICTURE_INTRA;
    intra.nSourceFormat = 4;
    intra.nQp = 31;
    intra.nTemporalRef = 0;

    std::vector<int16_t> dcOnly, esc13, code12, negEscape, runs;
    // 128 cannot be sent as 10000000, which the standard rules out for an intra DC, so the
    // expected code is 11111111.
    Levels(dcOnly)[0] = 128;
    // 12 is the highest level with a code of its own for run 0, so 13 has to take the escape: 7
    // bits, LAST, a 6-bit run and an 8-bit level.
    Levels(esc13)[0] = 13;
    esc13[kH263Zigzag[1]] = 1;
    Levels(code12)[0] = 12;
    code12[kH263Zigzag[1]] = 1;
    // Five zeros come before the level, giving run 000101, and -20 in 8 bits is 256 - 20 = 236, or
    // 11101100.
    Levels(negEscape)[kH263Zigzag[5]] = -20;
    Levels(runs)[0] = 200; // an intra DC, not an event
    // Runs start behind the intra DC, so position 3 has run 2 (positions 1 and 2). Position 63
    // then has run 63 - 3 - 1 = 59, beyond the longest coded run of 40, and is escaped.
    runs[kH263Zigzag[3]] = -1;
    runs[kH263Zigzag[63]] = 1;

    // Each string is split into one literal per syntax field. In the block pattern bits 5 to 2
    // stand for luma blocks 0 to 3, bit 1 for Cb and bit 0 for Cr, so 0x21 is luma 0 with Cr.
    // Vector differences outside -32 to 31 wrap by 64: 33 becomes -31. The lambdas capture the
    // blocks and headers by reference, so those must stay alive until the loop below has run.
    struct Case
    {
        const char* name;
        std::function<void(CH263BitWriter&)> write;
        std::string bits;
    } cases[] = {
        {"inter picture header", [&](CH263BitWriter& w) { H263_WritePictureHeader(w, inter); },
         "0000000000000000100000"
         "00000101"
         "10"
         "000"
         "010"
         "1"
         "0000"
         "01010"
         "0"
         "0"},
        {"intra 4CIF header", [&](CH263BitWriter& w) { H263_WritePictureHeader(w, intra); },
         "0000000000000000100000"
         "00000000"
         "10"
         "000"
         "100"
         "0"
         "0000"
         "11111"
         "00"},
        {"I-picture macroblock, all blocks coded",
         [](CH263BitWriter& w) { H263_WriteMacroblockHeader(w, H263_PICTURE_INTRA, H263_MB_INTRA, false, 0x3F); },
         "011"
         "11"},
        {"I-picture macroblock, Cr and luma 0",
         [](CH263BitWriter& w) { H263_WriteMacroblockHeader(w, H263_PICTURE_INTRA, H263_MB_INTRA, false, 0x21); },
         "001"
         "00010"},
        {"not coded", [](CH263BitWriter& w) { H263_WriteMacroblockHeader(w, H263_PICTURE_INTER, 0, true, 0); }, "1"},
        {"inter, no blocks",
         [](CH263BitWriter& w) { H263_WriteMacroblockHeader(w, H263_PICTURE_INTER, H263_MB_INTER, false, 0); },
         "0"
         "1"
         "11"},
        {"inter, Cb and luma 3",
         [](CH263BitWriter& w) { H263_WriteMacroblockHeader(w, H263_PICTURE_INTER, H263_MB_INTER, false, 0x06); },
         "0"
         "0010"
         "0110"}, // CBPY of the inverted pattern 1110
        {"intra in a P-picture, nothing coded",
         [](CH263BitWriter& w) { H263_WriteMacroblockHeader(w, H263_PICTURE_INTER, H263_MB_INTRA, false, 0); },
         "0"
         "00011"
         "0011"},
        {"MVD 0", [](CH263BitWriter& w) { H263_WriteMvdComponent(w, 0); }, "1"},
        {"MVD +1", [](CH263BitWriter& w) { H263_WriteMvdComponent(w, 1); }, "010"},
        {"MVD -3", [](CH263BitWriter& w) { H263_WriteMvdComponent(w, -3); }, "00011"},
        {"MVD +33 folds to -31", [](CH263BitWriter& w) { H263_WriteMvdComponent(w, 33); }, "0000000000111"},
        {"MVD -32", [](CH263BitWriter& w) { H263_WriteMvdComponent(w, -32); }, "0000000000101"},
        {"MVD -33 folds to +31", [](CH263BitWriter& w) { H263_WriteMvdComponent(w, -33); }, "0000000000110"},
        {"intra block DC 128 only", [&](CH263BitWriter& w) { H263_WriteBlock(w, dcOnly.data(), true); }, "11111111"},
        {"level 13 escaped", [&](CH263BitWriter& w) { H263_WriteBlock(w, esc13.data(), false); },
         "0000011"
         "0"
         "000000"
         "00001101"
         "0111"
         "0"},
        {"level 12 has a code", [&](CH263BitWriter& w) { H263_WriteBlock(w, code12.data(), false); },
         "00000100000"
         "0"
         "0111"
         "0"},
        {"negative escape, two's complement", [&](CH263BitWriter& w) { H263_WriteBlock(w, negEscape.data(), false); },
         "0000011"
         "1"
         "000101"
         "11101100"},
        {"intra runs, last with the longest run", [&](CH263BitWriter& w) { H263_WriteBlock(w, runs.data(), true); },
         "11001000"
         "1110"
         "1"
         "0000011"
         "1"
         "111011"
         "00000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrittenBits(c.write), c.bits) << c.name;
}

TEST(H263SyntaxTest, CoefficientCodesArePrefixFree)
{
    // The escape code is no table entry, but it shares the code space and so must be free of
    // prefixes as well.
    std::vector<std::string> codes = {"0000011"};
    for (int last = 0; last < 2; ++last)
        for (int run = 0; run < 64; ++run)
            for (int level = 1; level <= 12; ++level) {
                uint32_t code;
                int bits;
                if (!H263_FindTcoef(last, run, level, &code, &bits))
                    continue;
                std::string s;
                for (int i = bits - 1; i >= 0; --i)
                    s += (code >> i) & 1 ? '1' : '0';
                codes.push_back(s);
            }
    // 102 table codes and the escape. The sign bit that follows a code is not part of it.
    ASSERT_EQ(codes.size(), 103u);
    for (size_t i = 0; i < codes.size(); ++i)
        for (size_t j = 0; j < codes.size(); ++j)
            if (i != j) {
                // rfind with position 0 can match only at the start of the string, so a result of
                // 0 means a prefix. Equal codes are caught the same way.
                EXPECT_NE(codes[j].rfind(codes[i], 0), 0u) << codes[i] << " is a prefix of " << codes[j];
            }
    uint32_t code;
    int bits;
    EXPECT_FALSE(H263_FindTcoef(0, 0, 13, &code, &bits));
    // Without LAST the longest coded run is 26, with LAST it is 40; the checks below probe that
    // edge.
    EXPECT_FALSE(H263_FindTcoef(0, 27, 1, &code, &bits));
    EXPECT_TRUE(H263_FindTcoef(1, 40, 1, &code, &bits));
    EXPECT_FALSE(H263_FindTcoef(1, 41, 1, &code, &bits));
}

TEST(H263SyntaxTest, HeaderAndVectorCodesArePrefixFree)
{
    auto prefixFree = [](const std::vector<std::string>& aCodes, const char* aTable) {
        for (size_t i = 0; i < aCodes.size(); ++i)
            for (size_t j = 0; j < aCodes.size(); ++j)
                if (i != j) {
                    EXPECT_NE(aCodes[j].rfind(aCodes[i], 0), 0u) << aTable << ": " << aCodes[i] << " / " << aCodes[j];
                }
    };
    std::vector<std::string> cbpy, mcbpcI, mcbpcP, mvd;
    for (int pattern = 0; pattern < 16; ++pattern) // MCBPC "1" (CBPC 00), then CBPY
        cbpy.push_back(WrittenBits([&](CH263BitWriter& w) {
                           H263_WriteMacroblockHeader(w, H263_PICTURE_INTRA, H263_MB_INTRA, false, pattern << 2);
                       }).substr(1));
    for (int cbpc = 0; cbpc < 4; ++cbpc) {
        std::string i = WrittenBits([&](CH263BitWriter& w) {
            H263_WriteMacroblockHeader(w, H263_PICTURE_INTRA, H263_MB_INTRA, false, 0x3C | cbpc);
        });
        mcbpcI.push_back(i.substr(0, i.size() - 2)); // CBPY 1111 is "11"
        // The luma bits are chosen so that CBPY is "11" in both modes: inter inverts the pattern,
        // so 0 there equals 0x3C for intra. A fixed two bits can then be cut off the end.
        for (int mode : {H263_MB_INTER, H263_MB_INTRA}) {
            std::string p = WrittenBits([&](CH263BitWriter& w) {
                H263_WriteMacroblockHeader(w, H263_PICTURE_INTER, mode, false,
                                           (mode == H263_MB_INTRA ? 0x3C : 0) | cbpc);
            });
            mcbpcP.push_back(p.substr(1, p.size() - 3)); // COD 0 in front, "11" behind
        }
    }
    mcbpcP.push_back("000000001"); // stuffing
    mcbpcI.push_back("000000001");
    // Negative values reach all magnitudes up to 32, whereas +32 would wrap. The sign is the last
    // bit and is cut off; 0 has none.
    for (int m = 0; m <= 32; ++m) {
        std::string s = WrittenBits([&](CH263BitWriter& w) { H263_WriteMvdComponent(w, -m); });
        mvd.push_back(m == 0 ? s : s.substr(0, s.size() - 1));
    }
    prefixFree(cbpy, "CBPY");
    prefixFree(mcbpcI, "MCBPC I");
    prefixFree(mcbpcP, "MCBPC P");
    prefixFree(mvd, "MVD");
    EXPECT_EQ(cbpy[3], "1001");
    EXPECT_EQ(cbpy[15], "11");
}
