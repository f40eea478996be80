/*
 * Runs the row kernels of each form that ZrTestKernelForms lists and compares their bytes with the
 * plain form's, then checks the conversion routines against fixed colour rules. ZrPx_GetKernelForm
 * turns a form code into a table of function pointers, so one loop can push the same input through
 * the same entry of different forms. Many outputs lie in a CGuardedRow, where a write beside the
 * row shows, and random input comes from fixed seeds, so a failure repeats. Agreement alone would
 * not prove a value right, so the later tests pin black and white, the studio range over all 2^24
 * colours and single pixels worked by hand.
 */
#include "ZrPxDirect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DrCpuInfo.h"
#include "DrFakeCpuid.h"
#include "ZrPxKernels.h"
#include "ZrPxTables.h"
#include "ZrTestKernelForms.h"

namespace {

// A row with guard bytes on both sides; a kernel that writes outside its pixels changes a guard.
class CGuardedRow
{
public:
    // An overrun of up to 32 bytes on either side lands inside the vector, where GuardsIntact can
    // find it.
    static constexpr size_t kGuard = 32;
    // The row itself starts with the fill too, not only the guards. Bytes that a kernel should
    // skip, such as the gap between two rows, are therefore equal in the wanted and the tested
    // buffer unless one of them was written.
    explicit CGuardedRow(size_t aBytes, uint8_t aFill = 0xCD) : m_bytes(aBytes + 2 * kGuard, aFill), m_nSize(aBytes) {}
    uint8_t* Data() { return m_bytes.data() + kGuard; }
    // aFill must be the value given to the constructor. One index walks both guards: bytes 0 to 31
    // before the row and the 32 bytes from kGuard + m_nSize after it.
    bool GuardsIntact(uint8_t aFill = 0xCD) const
    {
        for (size_t i = 0; i < kGuard; ++i) {
            if (m_bytes[i] != aFill || m_bytes[kGuard + m_nSize + i] != aFill) {
                return false;
            }
        }
        return true;
    }
    // Copies the row without its guards, so it can be compared with a plain vector of the same
    // length.
    std::vector<uint8_t> Bytes() const { return {m_bytes.begin() + kGuard, m_bytes.begin() + kGuard + m_nSize}; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_nSize;
};

// The same count and seed give the same bytes on each run, and a longer request with one seed
// begins with the bytes of the shorter one.
std::vector<uint8_t> RandomBytes(size_t aCount, uint32_t aSeed)
{
    std::mt19937 rng(aSeed);
    std::vector<uint8_t> v(aCount);
    for (auto& b : v) {
        b = static_cast<uint8_t>(rng());
    }
    return v;
}

// Leaves out the plain form, which is the reference in the loops that use this list. Where no
// other form is listed, those loops have nothing to do and pass.
std::vector<const ZrPxKernelForm*> SimdForms()
{
    std::vector<const ZrPxKernelForm*> forms;
    for (int f : ZrTestKernelForms()) {
        if (f != ZR_PX_FORM_PLAIN) {
            forms.push_back(ZrPx_GetKernelForm(f));
        }
    }
    return forms;
}

// srcBytes and dstBytes are bytes per pixel and size the buffers and pitches. The kernel is a
// pointer to a member, not a function, so one entry can be called through the plain table and
// through any other one.
struct RowKernelCase
{
    const char* name;
    int srcBytes, dstBytes;
    ZrPxRowKernel ZrPxKernelForm::*kernel;
};

const RowKernelCase kRowKernels[] = {
    {"555To565", 2, 2, &ZrPxKernelForm::pfn555To565},       {"565To555", 2, 2, &ZrPxKernelForm::pfn565To555},
    {"555To8888", 2, 4, &ZrPxKernelForm::pfn555To8888},     {"565To8888", 2, 4, &ZrPxKernelForm::pfn565To8888},
    {"888To8888", 3, 4, &ZrPxKernelForm::pfn888To8888},     {"8888To555", 4, 2, &ZrPxKernelForm::pfn8888To555},
    {"8888To565", 4, 2, &ZrPxKernelForm::pfn8888To565},     {"8888To888", 4, 3, &ZrPxKernelForm::pfn8888To888},
    {"888To555 words", 3, 2, &ZrPxKernelForm::pfn888To555}, {"888To565 words", 3, 2, &ZrPxKernelForm::pfn888To565},
};

TEST(ZrPxKernelTest, SixteenBitRepacksMatchThePlainFormForEveryValue)
{
    // Each 16-bit pixel value once, in rising order, as a single row. The test needs no random
    // input, and with a row count of 1 there is no second row for the zero pitches to reach.
    std::vector<uint8_t> all(65536 * 2);
    for (uint32_t v = 0; v < 65536; ++v) {
        std::memcpy(&all[2 * v], &v, 2);
    }
    const ZrPxKernelForm* plain = ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN);
    for (const RowKernelCase& k : kRowKernels) {
        // Sources of 3 and 4 bytes have too many values for this row; random rows cover them in
        // the next test.
        if (k.srcBytes != 2) {
            continue;
        }
        std::vector<uint8_t> want(65536 * size_t(k.dstBytes));
        (plain->*k.kernel)(want.data(), 0, all.data(), 0, 65536, 1);
        for (const ZrPxKernelForm* form : SimdForms()) {
            std::vector<uint8_t> got(want.size());
            (form->*k.kernel)(got.data(), 0, all.data(), 0, 65536, 1);
            EXPECT_EQ(got, want) << k.name << " " << form->name;
        }
    }
}

TEST(ZrPxKernelTest, EveryFormEqualsThePlainFormOnRandomRows)
{
    const ZrPxKernelForm* plain = ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN);
    // A coefficient table of the splitter's layout: each weight row repeats one pair, each bias row one value. The
    // random weights reach the 16-bit saturation and both ends of the clamp.
    alignas(16) int16_t table[64];
    {
        // The first six rows of eight words hold the weights (words 0 to 47), the last two the
        // biases (words 48 to 63). The fixed seed keeps the table the same for all widths and
        // forms.
        std::mt19937 rng(99);
        for (int row = 0; row < 6; ++row) {
            const int16_t w0 = int16_t(rng()), w1 = int16_t(rng());
            for (int lane = 0; lane < 4; ++lane) {
                table[8 * row + 2 * lane] = w0;
                table[8 * row + 2 * lane + 1] = w1;
            }
        }
        for (int row = 6; row < 8; ++row) {
            // Spreads the bias over -2^23 to 2^23 - 1.
            const int32_t bias = int32_t(rng() % (1u << 24)) - (1 << 23);
            for (int lane = 0; lane < 4; ++lane) {
                // A bias is one 32-bit value over two 16-bit slots, so lane 1 of row 6 fills words
                // 50 and 51.
                std::memcpy(&table[8 * row + 2 * lane], &bias, 4);
            }
        }
    }
    uint32_t seed = 1;
    // Every width from 1 to 40 meets both the block loops of a form and the pixels left over
    // behind them, and offsets 0 to 3 move the source off its alignment.
    for (int32_t width = 1; width <= 40; ++width) {
        for (int offset = 0; offset < 4; ++offset, ++seed) {
            SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset);
            // 176 bytes cover the longest read below: the second source of the blend starts at
            // byte 16 and takes 4 * 40 bytes, which ends exactly at the end.
            const std::vector<uint8_t> src = RandomBytes(4 * 40 + 16, seed);
            for (const ZrPxKernelForm* form : SimdForms()) {
                SCOPED_TRACE(form->name);
                for (const RowKernelCase& k : kRowKernels) {
                    // Two rows with odd pitches, so the row walk is part of the check.
                    const int32_t srcPitch = k.srcBytes * width + 3, dstPitch = k.dstBytes * width + 5;
                    // Ends with the second row's three gap bytes. The wanted and the tested kernel
                    // read the same addresses, so they see the same alignment.
                    std::vector<uint8_t> in = RandomBytes(size_t(2 * srcPitch) + offset, seed + 7);
                    CGuardedRow want(size_t(2 * dstPitch)), got(size_t(2 * dstPitch));
                    (plain->*k.kernel)(want.Data(), dstPitch, in.data() + offset, srcPitch, width, 2);
                    (form->*k.kernel)(got.Data(), dstPitch, in.data() + offset, srcPitch, width, 2);
                    EXPECT_EQ(got.Bytes(), want.Bytes()) << k.name;
                    EXPECT_TRUE(got.GuardsIntact()) << k.name;
                }
                // Three rows 40 bytes apart in one buffer. At the greatest width of 40 they touch
                // but do not overlap, so the planes stay independent of each other.
                const uint8_t* y = src.data() + offset;
                const uint8_t* cb = src.data() + 40 + offset;
                const uint8_t* cr = src.data() + 80 + offset;
                const std::pair<const char*, ZrPxYuvKernel ZrPxKernelForm::*> yuv[] = {
                    {"YuvTo1555", &ZrPxKernelForm::pfnYuvTo1555},
                    {"YuvTo565", &ZrPxKernelForm::pfnYuvTo565},
                    {"YuvTo8888", &ZrPxKernelForm::pfnYuvTo8888}};
                for (const auto& [name, kernel] : yuv) {
                    // Sized for the 4-byte output. The 2-byte formats fill just the first half,
                    // and the other half must keep the fill to compare equal.
                    CGuardedRow want(4 * size_t(width)), got(4 * size_t(width));
                    (plain->*kernel)(want.Data(), y, cb, cr, width);
                    (form->*kernel)(got.Data(), y, cb, cr, width);
                    EXPECT_EQ(got.Bytes(), want.Bytes()) << name;
                    EXPECT_TRUE(got.GuardsIntact()) << name;
                }
                CGuardedRow w0{size_t(width)}, w1{size_t(width)}, w2{size_t(width)};
                CGuardedRow g0{size_t(width)}, g1{size_t(width)}, g2{size_t(width)};
                plain->pfnSplitPlanes(w0.Data(), w1.Data(), w2.Data(), src.data() + offset, width, table);
                form->pfnSplitPlanes(g0.Data(), g1.Data(), g2.Data(), src.data() + offset, width, table);
                EXPECT_EQ(g0.Bytes(), w0.Bytes());
                EXPECT_EQ(g1.Bytes(), w1.Bytes());
                EXPECT_EQ(g2.Bytes(), w2.Bytes());
                EXPECT_TRUE(g0.GuardsIntact() && g1.GuardsIntact() && g2.GuardsIntact());

                // Upsamplers read (length + 1) / 2 or (length + 3) / 4 samples.
                for (int32_t length : {width, 2 * width, 4 * width}) {
                    // The longest case is width 40 with length 160: ChromaUp2 then reads 80
                    // samples and ChromaUp4 reads 40. Both fit in the source from any of the four
                    // offsets.
                    const std::pair<const char*, ZrPxChromaKernel ZrPxKernelForm::*> up[] = {
                        {"ChromaUp2", &ZrPxKernelForm::pfnChromaUp2}, {"ChromaUp4", &ZrPxKernelForm::pfnChromaUp4}};
                    for (const auto& [name, kernel] : up) {
                        CGuardedRow want{size_t(length)}, got{size_t(length)};
                        (plain->*kernel)(want.Data(), y, length);
                        (form->*kernel)(got.Data(), y, length);
                        EXPECT_EQ(got.Bytes(), want.Bytes()) << name << " length " << length;
                        EXPECT_TRUE(got.GuardsIntact()) << name;
                    }
                }
                {
                    CGuardedRow wy{size_t(width)}, wb{size_t(width)}, wr{size_t(width)};
                    CGuardedRow gy{size_t(width)}, gb{size_t(width)}, gr{size_t(width)};
                    plain->pfnSplit8888(wy.Data(), wb.Data(), wr.Data(), src.data() + offset, width);
                    form->pfnSplit8888(gy.Data(), gb.Data(), gr.Data(), src.data() + offset, width);
                    EXPECT_EQ(gy.Bytes(), wy.Bytes());
                    EXPECT_EQ(gb.Bytes(), wb.Bytes());
                    EXPECT_EQ(gr.Bytes(), wr.Bytes());
                    EXPECT_TRUE(gy.GuardsIntact() && gb.GuardsIntact() && gr.GuardsIntact());
                }
                for (int32_t uyvy = 0; uyvy < 2; ++uyvy) {
                    // An odd width still needs a whole last pair: 5 pixels give 3 samples of each
                    // chroma and 4 * 3 = 12 source bytes.
                    const size_t samples = size_t(width + 1) / 2;
                    CGuardedRow wy{size_t(width)}, wb{samples}, wr{samples};
                    CGuardedRow gy{size_t(width)}, gb{samples}, gr{samples};
                    plain->pfnSplitPacked422(wy.Data(), wb.Data(), wr.Data(), src.data() + offset, width, uyvy);
                    form->pfnSplitPacked422(gy.Data(), gb.Data(), gr.Data(), src.data() + offset, width, uyvy);
                    EXPECT_EQ(gy.Bytes(), wy.Bytes()) << "SplitPacked422 " << uyvy;
                    EXPECT_EQ(gb.Bytes(), wb.Bytes()) << "SplitPacked422 " << uyvy;
                    EXPECT_EQ(gr.Bytes(), wr.Bytes()) << "SplitPacked422 " << uyvy;
                    EXPECT_TRUE(gy.GuardsIntact() && gb.GuardsIntact() && gr.GuardsIntact());
                    // Four such rows to one 4:2:0 chroma row: each row split as above, then the plain four-row
                    // halving; the middle rows' luma as the split's (the second one skipped when null).
                    std::vector<uint8_t> packed[4];
                    std::vector<uint8_t> wantLuma[4], wantCb[4], wantCr[4];
                    for (int r = 0; r < 4; ++r) {
                        // Each of the four rows has its own seed, so taking a row twice or in the
                        // wrong order changes the result.
                        packed[r] = RandomBytes(4 * samples, seed + 5000 + 10 * r + uyvy);
                        wantLuma[r].resize(size_t(width));
                        wantCb[r].resize(samples);
                        wantCr[r].resize(samples);
                        plain->pfnSplitPacked422(wantLuma[r].data(), wantCb[r].data(), wantCr[r].data(),
                                                 packed[r].data(), width, uyvy);
                    }
                    const uint8_t* rows[4] = {packed[0].data(), packed[1].data(), packed[2].data(), packed[3].data()};
                    std::vector<uint8_t> downCb(samples), downCr(samples);
                    const uint8_t* cbRows[4] = {wantCb[0].data(), wantCb[1].data(), wantCb[2].data(), wantCb[3].data()};
                    const uint8_t* crRows[4] = {wantCr[0].data(), wantCr[1].data(), wantCr[2].data(), wantCr[3].data()};
                    plain->pfnRowsDown2(downCb.data(), cbRows, int32_t(samples));
                    plain->pfnRowsDown2(downCr.data(), crRows, int32_t(samples));
                    // The plain form is tested here as well, because the reference was put
                    // together from its separate split and halving passes and not from its own
                    // pfnSplitPacked420.
                    for (const ZrPxKernelForm* k : {plain, form}) {
                        for (bool second : {true, false}) {
                            CGuardedRow y1{size_t(width)}, y2{size_t(width)}, b{samples}, c{samples};
                            k->pfnSplitPacked420(y1.Data(), second ? y2.Data() : nullptr, b.Data(), c.Data(), rows,
                                                 width, uyvy);
                            // The two luma outputs belong to rows 1 and 2. Rows 0 and 3 add to the
                            // chroma alone, so their luma in wantLuma is never compared.
                            EXPECT_EQ(y1.Bytes(), wantLuma[1]) << k->name << " SplitPacked420 " << uyvy;
                            if (second) {
                                EXPECT_EQ(y2.Bytes(), wantLuma[2]) << k->name << " SplitPacked420 " << uyvy;
                            }
                            EXPECT_EQ(b.Bytes(), downCb) << k->name << " SplitPacked420 " << uyvy;
                            EXPECT_EQ(c.Bytes(), downCr) << k->name << " SplitPacked420 " << uyvy;
                            EXPECT_TRUE(y1.GuardsIntact() && y2.GuardsIntact() && b.GuardsIntact() && c.GuardsIntact());
                        }
                    }
                }
                for (int32_t length : {width, 2 * width, 2 * width + 1}) {
                    // The output count rounds up: width 3 gives lengths 3, 6 and 7 and so 2, 3 and
                    // 4 samples. The length 2 * width + 1 makes sure that larger odd lengths are
                    // met as well.
                    CGuardedRow want{size_t(length + 1) / 2}, got{size_t(length + 1) / 2};
                    plain->pfnChromaDown2(want.Data(), y, length);
                    form->pfnChromaDown2(got.Data(), y, length);
                    EXPECT_EQ(got.Bytes(), want.Bytes()) << "ChromaDown2 length " << length;
                    EXPECT_TRUE(got.GuardsIntact());
                }
                {
                    // The fourth row is the first one moved by a byte, so the four pointers do not
                    // share one alignment.
                    const uint8_t* rows[4] = {y, cb, cr, y + 1};
                    CGuardedRow want{size_t(width)}, got{size_t(width)};
                    plain->pfnRowsDown2(want.Data(), rows, width);
                    form->pfnRowsDown2(got.Data(), rows, width);
                    EXPECT_EQ(got.Bytes(), want.Bytes()) << "RowsDown2";
                    EXPECT_TRUE(got.GuardsIntact());
                }
                // Stretch rows over a 42-pixel source row: forwards and mirrored, every pixel and its neighbour inside.
                const int64_t step = (int64_t{40} << 32) / (width + 1);
                // Positions hold the pixel in the upper 32 bits and the fraction in the lower 32.
                // With width 4 the step is 40 / 5 = 8 pixels, so the forward walk stands on pixels
                // 0, 8, 16 and 24 and the mirrored one on 40, 32, 24 and 16. Pixel 40 has its
                // neighbour at 41, the last of the row.
                const std::pair<int64_t, int64_t> walks[] = {{0x12345678, step},
                                                             {(int64_t{40} << 32) + 0x9ABCDEF, -step}};
                for (const auto& [start, by] : walks) {
                    CGuardedRow want{4 * size_t(width)}, got{4 * size_t(width)};
                    plain->pfnStretchRow8888(want.Data(), src.data(), width, start, by);
                    form->pfnStretchRow8888(got.Data(), src.data(), width, start, by);
                    EXPECT_EQ(got.Bytes(), want.Bytes()) << "StretchRow8888 step " << by;
                    EXPECT_TRUE(got.GuardsIntact());
                }
                // Whole steps of one and two pixels (one fraction for the row) over a row just long enough, from
                // an odd pixel: fractions 0, a half, and above and below it.
                for (const int64_t whole : {int64_t{1}, int64_t{2}}) {
                    const int64_t by = whole << 32;
                    // The walk starts on pixel 1, ends on pixel 1 + whole * (width - 1) and needs
                    // one neighbour more. With a step of 2 and width 4 it stands on 1, 3, 5 and 7
                    // and reads up to pixel 8, which makes 9 pixels, as the size says.
                    const std::vector<uint8_t> row = RandomBytes(4 * size_t(whole * (width - 1) + 3), seed + 11);
                    for (const uint32_t fraction : {0u, 0x80000000u, 0x12345678u, 0xFEDCBA98u}) {
                        // The step has no fractional part, so the fraction added here holds for
                        // each pixel of the row.
                        const int64_t start = (int64_t{1} << 32) + fraction;
                        CGuardedRow want{4 * size_t(width)}, got{4 * size_t(width)};
                        plain->pfnStretchRow8888(want.Data(), row.data(), width, start, by);
                        form->pfnStretchRow8888(got.Data(), row.data(), width, start, by);
                        EXPECT_EQ(got.Bytes(), want.Bytes())
                            << "StretchRow8888 whole step " << whole << " fraction " << fraction;
                        EXPECT_TRUE(got.GuardsIntact());
                    }
                }
                // Takes in both ends of the weight and both sides of its middle, where a form that
                // shortens a case or rounds differently would part from the plain one.
                for (int32_t f8 : {0, 1, 64, 127, 128, 200, 255}) {
                    CGuardedRow want{4 * size_t(width)}, got{4 * size_t(width)};
                    plain->pfnBlend8888(want.Data(), src.data() + offset, src.data() + 16, width, f8);
                    form->pfnBlend8888(got.Data(), src.data() + offset, src.data() + 16, width, f8);
                    EXPECT_EQ(got.Bytes(), want.Bytes()) << "Blend8888 f8 " << f8;
                    EXPECT_TRUE(got.GuardsIntact());
                }
                for (int32_t phase : {0, 32, 64, 96, 127, 128, 160, 192, 224, 255}) {
                    // Both kernels share one signature, so a single loop can run the two-row and
                    // the four-row blend with the same pair of rows and the same phase.
                    const std::pair<const char*, ZrPxInterpKernel ZrPxKernelForm::*> interp[] = {
                        {"RowsInterp2", &ZrPxKernelForm::pfnRowsInterp2},
                        {"RowsInterp4", &ZrPxKernelForm::pfnRowsInterp4}};
                    for (const auto& [name, kernel] : interp) {
                        CGuardedRow want{size_t(width)}, got{size_t(width)};
                        (plain->*kernel)(want.Data(), y, cb, width, phase);
                        (form->*kernel)(got.Data(), y, cb, width, phase);
                        EXPECT_EQ(got.Bytes(), want.Bytes()) << name << " phase " << phase;
                        EXPECT_TRUE(got.GuardsIntact()) << name;
                    }
                }
            }
        }
    }
}

// The one-pass rows against the separate plain passes over the whole row, at lengths past the forms' blocks and
// the passes' chunks, from odd addresses, the sources exactly as long as the rows read (the sanitizer build sees an
// overread).
TEST(ZrPxKernelTest, OnePassRowsMatchTheSeparatePlainPasses)
{
    const ZrPxKernelForm* plain = ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN);
    uint32_t seed = 5;
    // Widths up to 150 run past several blocks of 16, 32 and 64 pixels and leave remainders of
    // many lengths behind them.
    for (int32_t width = 1; width <= 150; ++width, ++seed) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const int32_t samples = (width + 1) / 2;
        // One byte more than the row, which is then used from byte 1. The row begins at an odd
        // address and ends exactly where the allocation does.
        const std::vector<uint8_t> y = RandomBytes(size_t(width) + 1, seed);
        std::vector<std::vector<uint8_t>> chroma;
        for (int r = 0; r < 4; ++r) {
            chroma.push_back(RandomBytes(size_t(samples) + 1, seed * 4 + uint32_t(r)));
        }
        // Rows 0 and 1 are the two Cb rows to blend, rows 2 and 3 the two Cr rows; the reference
        // below reads them in that order.
        const uint8_t* rows[4] = {chroma[0].data() + 1, chroma[1].data() + 1, chroma[2].data() + 1,
                                  chroma[3].data() + 1};
        const std::vector<uint8_t> a = RandomBytes(8 * size_t(width) + 4, seed + 1000);
        const std::vector<uint8_t> b = RandomBytes(8 * size_t(width) + 4, seed + 2000);
        std::vector<uint8_t> wantHalve(4 * size_t(width));
        {
            std::vector<uint8_t> ha(4 * size_t(width)), hb(4 * size_t(width));
            // Starting at half a pixel with a step of two, output x is the even mix of pixels 2x
            // and 2x + 1. The last one needs pixel 2 * width - 1, so the 8 * width bytes from byte
            // 4 are read to their end.
            plain->pfnStretchRow8888(ha.data(), a.data() + 4, width, int64_t{1} << 31, int64_t{2} << 32);
            plain->pfnStretchRow8888(hb.data(), b.data() + 4, width, int64_t{1} << 31, int64_t{2} << 32);
            // Weight 128 mixes the two halved rows evenly, which completes a 2 by 2 average. The
            // rounding happens in two stages, and pfnHalve8888 has to give the same bytes in one
            // pass.
            plain->pfnBlend8888(wantHalve.data(), ha.data(), hb.data(), width, 128);
        }
        for (int form : ZrTestKernelForms()) {
            const ZrPxKernelForm* k = ZrPx_GetKernelForm(form);
            SCOPED_TRACE(k->name);
            CGuardedRow halve{4 * size_t(width)};
            k->pfnHalve8888(halve.Data(), a.data() + 4, b.data() + 4, width, 0);
            EXPECT_EQ(halve.Bytes(), wantHalve);
            EXPECT_TRUE(halve.GuardsIntact());
        }
        // Rows from every pixel of a cache line: a body may step differently where the rows start.
        {
            // The slack of 192 bytes covers the shift to the line start (up to 63), the 60 bytes
            // of pixel 15 and the gap of 36 between the two rows: 159 at most.
            std::vector<uint8_t> lines = RandomBytes(16 * size_t(width) + 192, seed + 2500);
            // Distance to the next 64-byte boundary. An address 16 bytes into a line gives 48; one
            // already on a boundary gives 64, which the outer remainder turns into 0.
            const size_t base = (64 - reinterpret_cast<uintptr_t>(lines.data()) % 64) % 64;
            for (int32_t pixel = 0; pixel < 16; ++pixel) {
                const uint8_t* ra = lines.data() + base + 4 * size_t(pixel);
                // The second row starts 2 * width + 9 pixels after the first. That number is odd,
                // so the two rows never stand at the same place in a line and cannot both be
                // aligned.
                const uint8_t* rb = ra + 8 * size_t(width) + 36;
                std::vector<uint8_t> want(4 * size_t(width));
                // The plain halving may serve as the reference here, since the block above has
                // compared it with the separate passes at this width.
                plain->pfnHalve8888(want.data(), ra, rb, width, 0);
                for (int form : ZrTestKernelForms()) {
                    const ZrPxKernelForm* k = ZrPx_GetKernelForm(form);
                    CGuardedRow halve{4 * size_t(width)};
                    k->pfnHalve8888(halve.Data(), ra, rb, width, 0);
                    EXPECT_EQ(halve.Bytes(), want) << k->name << " from pixel " << pixel << " of a line";
                    EXPECT_TRUE(halve.GuardsIntact()) << k->name;
                }
            }
        }
        for (int32_t phase : {0, 64, 127, 128, 192, 255}) {
            std::vector<uint8_t> want(4 * size_t(width));
            {
                // The reference blends the chroma rows vertically, then doubles them horizontally,
                // then converts. That order has to be kept, because each pass rounds and another
                // order could give other bytes.
                std::vector<uint8_t> vertical(static_cast<size_t>(samples)), cb(static_cast<size_t>(width)),
                    cr(static_cast<size_t>(width));
                plain->pfnRowsInterp2(vertical.data(), rows[0], rows[1], samples, phase);
                plain->pfnChromaUp2(cb.data(), vertical.data(), width);
                // Reuses the vertical buffer, so the Cb row must have been widened into cb before
                // this call replaces its content.
                plain->pfnRowsInterp2(vertical.data(), rows[2], rows[3], samples, phase);
                plain->pfnChromaUp2(cr.data(), vertical.data(), width);
                plain->pfnYuvTo8888(want.data(), y.data() + 1, cb.data(), cr.data(), width);
            }
            for (int form : ZrTestKernelForms()) {
                const ZrPxKernelForm* k = ZrPx_GetKernelForm(form);
                CGuardedRow got{4 * size_t(width)};
                k->pfnYuvRowsTo8888(got.Data(), y.data() + 1, rows, width, phase);
                EXPECT_EQ(got.Bytes(), want) << k->name << " phase " << phase;
                EXPECT_TRUE(got.GuardsIntact()) << k->name;
            }
        }
        // One row of each plane given as both rows (4:2:2, and the first and last rows of 4:2:0): a form may then
        // skip the blend.
        {
            // Blending a row with itself leaves it as it is at any phase, so the result for phase
            // 0 also serves as the reference for phase 192.
            const uint8_t* same[4] = {rows[0], rows[0], rows[3], rows[3]};
            std::vector<uint8_t> want(4 * size_t(width));
            plain->pfnYuvRowsTo8888(want.data(), y.data() + 1, same, width, 0);
            for (int form : ZrTestKernelForms()) {
                const ZrPxKernelForm* k = ZrPx_GetKernelForm(form);
                for (int32_t phase : {0, 192}) {
                    CGuardedRow got{4 * size_t(width)};
                    k->pfnYuvRowsTo8888(got.Data(), y.data() + 1, same, width, phase);
                    EXPECT_EQ(got.Bytes(), want) << k->name << " one row, phase " << phase;
                    EXPECT_TRUE(got.GuardsIntact()) << k->name;
                }
            }
        }
        // The halving split against the plain split and halving of the whole row, from a source exactly as long.
        {
            const std::vector<uint8_t> xrgb = RandomBytes(4 * size_t(width), seed + 4000);
            std::vector<uint8_t> luma(static_cast<size_t>(width)), cb(static_cast<size_t>(width)),
                cr(static_cast<size_t>(width));
            plain->pfnSplit8888(luma.data(), cb.data(), cr.data(), xrgb.data(), width);
            // Chroma rows are half as long, rounded up. The full-width cb and cr of the split are
            // halved into these, and the one-pass kernels must match both planes as well as the
            // luma.
            std::vector<uint8_t> wantCb(static_cast<size_t>(samples)), wantCr(static_cast<size_t>(samples));
            plain->pfnChromaDown2(wantCb.data(), cb.data(), width);
            plain->pfnChromaDown2(wantCr.data(), cr.data(), width);
            for (int form : ZrTestKernelForms()) {
                const ZrPxKernelForm* k = ZrPx_GetKernelForm(form);
                CGuardedRow gy{size_t(width)}, gb{size_t(samples)}, gr{size_t(samples)};
                k->pfnSplitDown8888(gy.Data(), gb.Data(), gr.Data(), xrgb.data(), width);
                EXPECT_EQ(gy.Bytes(), luma) << k->name << " SplitDown8888";
                EXPECT_EQ(gb.Bytes(), wantCb) << k->name << " SplitDown8888";
                EXPECT_EQ(gr.Bytes(), wantCr) << k->name << " SplitDown8888";
                EXPECT_TRUE(gy.GuardsIntact() && gb.GuardsIntact() && gr.GuardsIntact()) << k->name;
            }
            // From RGB888 pixels, a source exactly as long: the halving split of the same pixels as XRGB8888.
            std::vector<uint8_t> rgb(3 * size_t(width)), repacked(4 * size_t(width));
            for (int32_t x = 0; x < width; ++x) {
                // Takes the three colour bytes of the pixel and drops the fourth, which is noise
                // in the XRGB8888 row.
                std::memcpy(&rgb[3 * size_t(x)], &xrgb[4 * size_t(x)], 3);
            }
            // Widens the packed pixels again and splits those, so the reference does not depend on
            // the split ignoring the noise in the fourth byte. The luma and chroma buffers of the
            // check above are overwritten, which is why that check has to be finished first.
            plain->pfn888To8888(repacked.data(), 4 * width, rgb.data(), 3 * width, width, 1);
            plain->pfnSplit8888(luma.data(), cb.data(), cr.data(), repacked.data(), width);
            plain->pfnChromaDown2(wantCb.data(), cb.data(), width);
            plain->pfnChromaDown2(wantCr.data(), cr.data(), width);
            for (int form : ZrTestKernelForms()) {
                const ZrPxKernelForm* k = ZrPx_GetKernelForm(form);
                CGuardedRow gy{size_t(width)}, gb{size_t(samples)}, gr{size_t(samples)};
                k->pfnSplitDown888(gy.Data(), gb.Data(), gr.Data(), rgb.data(), width);
                EXPECT_EQ(gy.Bytes(), luma) << k->name << " SplitDown888";
                EXPECT_EQ(gb.Bytes(), wantCb) << k->name << " SplitDown888";
                EXPECT_EQ(gr.Bytes(), wantCr) << k->name << " SplitDown888";
                EXPECT_TRUE(gy.GuardsIntact() && gb.GuardsIntact() && gr.GuardsIntact()) << k->name;
            }
        }
        // The row pair against two rows of the plain form (checked above), each from its own luma.
        const std::vector<uint8_t> y1 = RandomBytes(size_t(width) + 1, seed + 3000);
        std::vector<uint8_t> want0(4 * size_t(width)), want1(4 * size_t(width));
        // The two output rows share their chroma rows but weigh them as phases 64 and 192 do. The
        // luma rows differ, so a kernel that used one of them for both outputs would fail.
        plain->pfnYuvRowsTo8888(want0.data(), y.data() + 1, rows, width, 64);
        plain->pfnYuvRowsTo8888(want1.data(), y1.data() + 1, rows, width, 192);
        for (int form : ZrTestKernelForms()) {
            const ZrPxKernelForm* k = ZrPx_GetKernelForm(form);
            CGuardedRow got0{4 * size_t(width)}, got1{4 * size_t(width)};
            k->pfnYuvRowPairTo8888(got0.Data(), got1.Data(), y.data() + 1, y1.data() + 1, rows, width, 0);
            EXPECT_EQ(got0.Bytes(), want0) << k->name;
            EXPECT_EQ(got1.Bytes(), want1) << k->name;
            EXPECT_TRUE(got0.GuardsIntact() && got1.GuardsIntact()) << k->name;
        }
    }
}

// Every luma, Cb and Cr, a row of 2^16 pixels for each Cr: the forms reach the 16-bit saturation in their own ways
// (the AVX2 form leans on the saturation of its byte multiply-adds).
TEST(ZrPxKernelTest, YuvTo8888FormsMatchThePlainFormForEveryTriple)
{
    const ZrPxKernelForm* plain = ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN);
    constexpr int32_t kRow = 1 << 16;
    std::vector<uint8_t> y(kRow), cb(kRow), cr(kRow);
    for (int32_t x = 0; x < kRow; ++x) {
        // The low byte of x is the luma and the high byte the Cb: pixel 0x1234 has luma 0x34 and
        // Cb 0x12. One row thus holds all 65536 pairs, and the 256 values of Cr complete the 2^24
        // triples.
        y[size_t(x)] = static_cast<uint8_t>(x);
        cb[size_t(x)] = static_cast<uint8_t>(x >> 8);
    }
    std::vector<uint8_t> want(4 * size_t(kRow)), got(4 * size_t(kRow));
    for (int r = 0; r < 256; ++r) {
        std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(r));
        plain->pfnYuvTo8888(want.data(), y.data(), cb.data(), cr.data(), kRow);
        for (const ZrPxKernelForm* form : SimdForms()) {
            form->pfnYuvTo8888(got.data(), y.data(), cb.data(), cr.data(), kRow);
            // Stops at the first row that differs, so a wrong form does not report the same
            // mistake for each further Cr.
            ASSERT_EQ(got, want) << form->name << " Cr " << r;
        }
    }
}

// The processor's record chooses among the forms this processor can run: AVX2 with 16-byte bodies where the record
// names a processor that executes 32-byte operations as two halves, AVX-512 where leaf 7 reports all its parts.
TEST(ZrPxKernelTest, ProcessorRecordChoosesTheForm)
{
    // A form that cannot run here comes back as null, and the cases below dereference the forms
    // they expect, several of them AVX2 ones.
    if (ZrPx_GetKernelForm(ZR_PX_FORM_AVX2) == nullptr) {
        GTEST_SKIP() << "no AVX2 here";
    }
    // The record is made up, but the kernels are those of the real processor. The case that
    // reports all the AVX-512 parts therefore expects the wide AVX2 form where AVX-512 cannot run.
    const bool avx512 = ZrPx_GetKernelForm(ZR_PX_FORM_AVX512) != nullptr;
    const auto bit = [](int aBit) { return uint32_t{1} << aBit; };
    const uint32_t edx = bit(0) | bit(15) | bit(23) | bit(24) | bit(25) | bit(26); // x87, CMOV, MMX, FXSR, SSE, SSE2
    // Bit 27 says that the system has turned on the saving of extended registers. The last case
    // clears just this bit and must fall back to SSSE3 although the AVX and AVX2 bits still stand.
    const uint32_t ecx = bit(0) | bit(9) | bit(19) | bit(20) | bit(27) | bit(28); // SSE3 to SSE4.2, OSXSAVE, AVX
    // Bits of leaf 7: in EBX 5 is AVX2 and 16, 30 and 31 are the AVX-512 foundation, byte and
    // word, and vector length parts; in ECX 1 is VBMI and 11 is VNNI. The case without VNNI has
    // all of these but the last.
    const uint32_t avx2 = bit(5), avx512Ebx = bit(5) | bit(16) | bit(30) | bit(31), avx512Ecx = bit(1) | bit(11);
    struct Case
    {
        // The signature goes to EAX of leaf 1, ecx1 to its ECX, and ebx7 and ecx7 to the same
        // registers of leaf 7; form is the code of the form that must be chosen.
        const char* name;
        const char* vendor;
        uint32_t signature, ecx1, ebx7, ecx7;
        int form;
    };
    // The family alone cannot decide. Signatures 0x00800F11 and 0x00830F10 both carry family 0xF +
    // 0x8 = 0x17, but the first has model 0x01 and expects 16-byte bodies, the second has model
    // 0x31 and expects wide ones.
    const Case cases[] = {
        {"first Zen", "AuthenticAMD", 0x00800F11, ecx, avx2, 0, ZR_PX_FORM_AVX2},
        {"Zen+", "AuthenticAMD", 0x00800F82, ecx, avx2, 0, ZR_PX_FORM_AVX2},
        {"Excavator", "AuthenticAMD", 0x00660F01, ecx, avx2, 0, ZR_PX_FORM_AVX2},
        {"Zen 2", "AuthenticAMD", 0x00830F10, ecx, avx2, 0, ZR_PX_FORM_AVX2_WIDE},
        {"Haswell", "GenuineIntel", 0x000306C3, ecx, avx2, 0, ZR_PX_FORM_AVX2_WIDE},
        {"AVX-512 without VNNI", "GenuineIntel", 0x00050654, ecx, avx512Ebx, bit(1), ZR_PX_FORM_AVX2_WIDE},
        {"Zen 4", "AuthenticAMD", 0x00A10F11, ecx, avx512Ebx, avx512Ecx,
         avx512 ? ZR_PX_FORM_AVX512 : ZR_PX_FORM_AVX2_WIDE},
        {"AVX2 without the system's AVX state", "AuthenticAMD", 0x00830F10, ecx & ~bit(27), avx2, 0, ZR_PX_FORM_SSSE3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrFakeCpuid fake = CDrFakeCpuid::Make(c.vendor, 7, edx, c.ecx1, 0);
        fake.leaves[1][0].eax = c.signature;
        fake.leaves[7] = {{0, c.ebx7, c.ecx7, 0}};
        Zr_SetCpuidSource(&fake);
        // Compares names, as the active table is reached by reference and not by its code. A
        // mismatch must not leave the loop here: the next line still has to run.
        EXPECT_STREQ(ZrPx_ActiveKernels().name, ZrPx_GetKernelForm(c.form)->name);
        // The source points at a local of this round, so it has to be cleared before that object
        // goes away.
        Zr_SetCpuidSource(nullptr);
    }
}

// The XRGB8888 split and the halving split of every form against the plain ones over all 2^24 colours, in rows of
// 2^16 pixels with noise in the fourth byte: the forms split the rule's constants their own ways and must still wrap
// as it does.
TEST(ZrPxKernelTest, Split8888FormsMatchThePlainFormForEveryColour)
{
    const ZrPxKernelForm* plain = ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN);
    constexpr int32_t kRow = 1 << 16;
    std::vector<uint32_t> row(kRow);
    // One buffer for three planes of kRow bytes each, so a single comparison covers luma, Cb and
    // Cr.
    std::vector<uint8_t> want(3 * size_t(kRow)), got(3 * size_t(kRow));
    std::mt19937 rng(5);
    for (int32_t top = 0; top < 256; ++top) {
        for (int32_t x = 0; x < kRow; ++x) {
            // Red is the outer counter, green and blue are the bytes of x: top 0x12 and x 0x3456
            // make colour 0x123456. The random top byte must not change any output.
            row[size_t(x)] = (uint32_t(top) << 16 | uint32_t(x)) | (rng() & 0xFF000000u);
        }
        const auto* src = reinterpret_cast<const uint8_t*>(row.data());
        plain->pfnSplit8888(want.data(), want.data() + kRow, want.data() + 2 * kRow, src, kRow);
        for (const ZrPxKernelForm* form : SimdForms()) {
            form->pfnSplit8888(got.data(), got.data() + kRow, got.data() + 2 * kRow, src, kRow);
            ASSERT_EQ(got, want) << form->name << " red " << top;
        }
    }
    // The halving split over rows of runs of four pixels of one colour: every odd sample is the chroma of one colour
    // alone, so each colour's own Cb and Cr are compared, as are its neighbours' blends.
    constexpr int32_t kColours = kRow / 4;
    // The luma takes kRow bytes and each halved chroma plane kRow / 2, which makes 2 * kRow. Cr
    // therefore starts at 3 * kRow / 2.
    std::vector<uint8_t> wantDown(2 * size_t(kRow)), gotDown(2 * size_t(kRow));
    for (int32_t block = 0; block < (1 << 24) / kColours; ++block) {
        for (int32_t x = 0; x < kRow; ++x) {
            // Each row carries 16384 colours, four pixels apiece, so 1024 rows reach 2^24 - 1.
            // Chroma sample 1 stands at pixel 2, whose neighbours 1 and 3 have its colour; sample
            // 2 at pixel 4 also touches pixel 3 of the colour before.
            row[size_t(x)] = uint32_t(block * kColours + x / 4) | (rng() & 0xFF000000u);
        }
        const auto* src = reinterpret_cast<const uint8_t*>(row.data());
        plain->pfnSplitDown8888(wantDown.data(), wantDown.data() + kRow, wantDown.data() + 3 * kRow / 2, src, kRow);
        for (const ZrPxKernelForm* form : SimdForms()) {
            form->pfnSplitDown8888(gotDown.data(), gotDown.data() + kRow, gotDown.data() + 3 * kRow / 2, src, kRow);
            ASSERT_EQ(gotDown, wantDown) << form->name << " colours from " << block * kColours;
        }
    }
}

TEST(ZrPxKernelTest, TableAndSaturatingPathsMapBlackAndWhiteExactly)
{
    // The luma table already holds the stretch from studio to full range, so 16 and 235 land on
    // the ends exactly.
    EXPECT_EQ(ZrPxTables::kTerms.y[16], 0);
    EXPECT_EQ(ZrPxTables::kTerms.y[235], 255);
    const uint8_t y[2] = {16, 235}, c[2] = {128, 128};
    for (int f : ZrTestKernelForms()) {
        uint32_t out[2];
        ZrPx_GetKernelForm(f)->pfnYuvTo8888(reinterpret_cast<uint8_t*>(out), y, c, c, 2);
        EXPECT_EQ(out[0], 0x00000000u) << f;
        EXPECT_EQ(out[1], 0xFFFFFFFFu) << f; // the fourth byte repeats green on this path
    }
    // Byte order is Cb, luma, Cr, luma: one pair with neutral chroma, black first and white
    // second.
    uint8_t uyvy[4] = {128, 16, 128, 235};
    uint32_t rgb[2];
    ZrPx_UyvyTo8888(reinterpret_cast<uint8_t*>(rgb), 0, uyvy, 0, 2, 1);
    EXPECT_EQ(rgb[0], 0x00000000u);
    EXPECT_EQ(rgb[1], 0x00FFFFFFu); // the table path writes a zero fourth byte
}

TEST(ZrPxKernelTest, SaturatingPathStaysCloseToTheTablePath)
{
    // Different rounding, both correct: over a coarse grid of the cube they stay within a few steps.
    int worst = 0;
    // Both step sizes land on the ends of their ranges: 16 + 73 * 3 = 235 and 16 + 32 * 7 = 240.
    // The grid has 74 * 33 * 33 = 80586 points, corners included.
    for (int yv = 16; yv <= 235; yv += 3) {
        for (int cb = 16; cb <= 240; cb += 7) {
            for (int cr = 16; cr <= 240; cr += 7) {
                const uint8_t Y = uint8_t(yv), Cb = uint8_t(cb), Cr = uint8_t(cr);
                uint8_t mmx[4];
                ZrPx_GetKernelForm(ZR_PX_FORM_PLAIN)->pfnYuvTo8888(mmx, &Y, &Cb, &Cr, 1);
                const uint32_t table = ZrPxTables::To8888(ZrPxTables::kTerms.y[Y], ZrPxTables::ChromaTerms(Cb, Cr));
                // Blue, green and red only. The fourth byte is left out because the two paths fill
                // it differently, one with green and one with zero.
                for (int ch = 0; ch < 3; ++ch) {
                    worst = std::max(worst, std::abs(int(mmx[ch]) - int((table >> (8 * ch)) & 0xFF)));
                }
            }
        }
    }
    EXPECT_LE(worst, 3);
}

// Puts the pixel together from single bytes, blue lowest, so it works at any address and the top
// byte is zero.
uint32_t Rgb888At(const std::vector<uint8_t>& aRow, size_t aIndex)
{
    return uint32_t{aRow[3 * aIndex]} | uint32_t{aRow[3 * aIndex + 1]} << 8 | uint32_t{aRow[3 * aIndex + 2]} << 16;
}

TEST(ZrPxDirectTest, RgbToYcbcrStaysInStudioRangeForEveryTriple)
{
    // All 2^24 triples as one RGB888 row (x = 0x00RRGGBB).
    const int32_t n = 1 << 24;
    std::vector<uint8_t> rgb(3 * size_t(n));
    for (int32_t x = 0; x < n; ++x) {
        // Pixel x has colour x, so after the conversion xvyu[c] is the result for colour c. The
        // checks below use the array as such a table.
        rgb[3 * size_t(x)] = uint8_t(x);
        rgb[3 * size_t(x) + 1] = uint8_t(x >> 8);
        rgb[3 * size_t(x) + 2] = uint8_t(x >> 16);
    }
    std::vector<uint32_t> xvyu(static_cast<size_t>(n));
    ZrPx_888ToXvyu(reinterpret_cast<uint8_t*>(xvyu.data()), 0, rgb.data(), 0, n, 1);
    int lowY = 255, highY = 0, lowC = 255, highC = 0;
    for (int32_t x = 0; x < n; ++x) {
        const uint32_t w = xvyu[static_cast<size_t>(x)];
        // Cb lies in the lowest byte, luma above it, Cr in the third; the fourth has to be zero.
        const int y = (w >> 8) & 0xFF, cb = w & 0xFF, cr = (w >> 16) & 0xFF;
        lowY = std::min(lowY, y);
        highY = std::max(highY, y);
        lowC = std::min({lowC, cb, cr});
        highC = std::max({highC, cb, cr});
        ASSERT_EQ(w >> 24, 0u);
    }
    // Equality, not just a bound: the ends of the range must be reached as well as kept. Cb and Cr
    // share one pair of extremes, 16 and 240.
    EXPECT_EQ(lowY, 16);
    EXPECT_EQ(highY, 235);
    EXPECT_EQ(lowC, 16);
    EXPECT_EQ(highC, 240);
    for (int g = 0; g < 256; ++g) {
        // Multiplying by 0x010101 copies the grey level into all three colour bytes, which is also
        // the index of that colour.
        const uint32_t w = xvyu[static_cast<size_t>(g * 0x010101)];
        EXPECT_EQ(w & 0xFF, 128u) << "grey " << g;
        EXPECT_EQ((w >> 16) & 0xFF, 128u) << "grey " << g;
        // Allows rounding to the nearest step plus a small slack. Grey 128 gives 16 + 109.93 =
        // 125.93, so just 126 passes.
        EXPECT_NEAR(double((w >> 8) & 0xFF), 16 + 219.0 * g / 255, 0.51) << "grey " << g;
    }
    struct Vector
    {
        uint32_t rgb;
        uint32_t y, cb, cr;
    } vectors[] = {
        {0xFF0000, 81, 90, 240}, {0x0000FF, 41, 240, 110}, {0xFFFFFF, 235, 128, 128}, {0x000000, 16, 128, 128}};
    for (const Vector& v : vectors) {
        const uint32_t w = xvyu[v.rgb];
        EXPECT_EQ((w >> 8) & 0xFF, v.y) << std::hex << v.rgb;
        EXPECT_EQ(w & 0xFF, v.cb) << std::hex << v.rgb;
        EXPECT_EQ((w >> 16) & 0xFF, v.cr) << std::hex << v.rgb;
    }
    // The luma routines agree with XVYU, and XRGB8888 sources with RGB888 ones (on a slice of the cube).
    const int32_t m = 1 << 18;
    std::vector<uint8_t> y888(static_cast<size_t>(m)), y8888(static_cast<size_t>(m));
    std::vector<uint32_t> x8888(static_cast<size_t>(m));
    for (int32_t x = 0; x < m; ++x) {
        // Takes every 61st colour. The last index, 262143 * 61 = 15990723, is still below 2^24,
        // and the odd stride changes all three colour bytes along the way. The top byte 0xAB has
        // to be ignored by both routines.
        x8888[static_cast<size_t>(x)] = Rgb888At(rgb, size_t(x) * 61) | 0xAB000000u;
    }
    std::vector<uint32_t> xv(static_cast<size_t>(m));
    ZrPx_8888ToXvyu(reinterpret_cast<uint8_t*>(xv.data()), 0, reinterpret_cast<uint8_t*>(x8888.data()), 0, m, 1);
    ZrPx_8888ToY8(y8888.data(), 0, reinterpret_cast<uint8_t*>(x8888.data()), 0, m, 1);
    for (int32_t x = 0; x < m; ++x) {
        // The same colour reached through the other source format must give the same word, not
        // merely a close one.
        ASSERT_EQ(xv[static_cast<size_t>(x)], xvyu[size_t(x) * 61]) << x;
        ASSERT_EQ(y8888[static_cast<size_t>(x)], (xvyu[size_t(x) * 61] >> 8) & 0xFF) << x;
    }
}

TEST(ZrPxDirectTest, SixteenBitSourcesGiveStudioRangeAndTheirWidenedColour)
{
    std::vector<uint16_t> all(65536);
    // All 16-bit values, so for 1555 each colour occurs with its top bit clear and set.
    for (uint32_t v = 0; v < 65536; ++v) {
        all[v] = uint16_t(v);
    }
    const auto* src = reinterpret_cast<const uint8_t*>(all.data());
    for (bool is565 : {false, true}) {
        std::vector<uint32_t> xvyu(65536), wide(65536), fromWide(65536);
        (is565 ? ZrPx_565ToXvyu : ZrPx_1555ToXvyu)(reinterpret_cast<uint8_t*>(xvyu.data()), 0, src, 0, 65536, 1);
        (is565 ? ZrPx_Repack565To8888 : ZrPx_Repack555To8888)(reinterpret_cast<uint8_t*>(wide.data()), 0, src, 0, 65536,
                                                              1);
        // The second way to the same result: widen to XRGB8888 first, then convert. It is compared
        // with the direct conversion channel by channel.
        ZrPx_8888ToXvyu(reinterpret_cast<uint8_t*>(fromWide.data()), 0, reinterpret_cast<uint8_t*>(wide.data()), 0,
                        65536, 1);
        for (uint32_t v = 0; v < 65536; ++v) {
            const uint32_t w = xvyu[v];
            ASSERT_GE((w >> 8) & 0xFF, 16u);
            ASSERT_LE((w >> 8) & 0xFF, 235u);
            // The field constants are the 8-bit ones scaled by the widening, so the results stay within a step.
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_LE(std::abs(int((w >> (8 * ch)) & 0xFF) - int((fromWide[v] >> (8 * ch)) & 0xFF)), 1)
                    << std::hex << v << (is565 ? " 565" : " 1555");
            }
        }
    }
}

TEST(ZrPxDirectTest, RepackRulesOnTheirVectors)
{
    // Runs a kernel on one pixel. Four input bytes are supplied whatever the source format needs,
    // and aOutBytes says how many output bytes make up the answer; the others stay zero in the
    // returned value.
    auto one = [](ZrPxRowKernel aKernel, uint32_t aIn, int aOutBytes) {
        uint8_t in[4], out[4] = {};
        std::memcpy(in, &aIn, 4);
        aKernel(out, 0, in, 0, 1, 1);
        uint32_t v = 0;
        std::memcpy(&v, out, size_t(aOutBytes));
        return v;
    };
    EXPECT_EQ(one(ZrPx_Repack555To565, 0xFFFF, 2), 0xFFFFu);
    EXPECT_EQ(one(ZrPx_Repack555To565, 0x7FFF, 2), 0xFFFFu); // the top bit is ignored
    EXPECT_EQ(one(ZrPx_Repack555To8888, 0xFFFF, 4), 0x00FFFFFFu);
    // Green goes from six bits to five: 63 becomes 31, and 31 << 5 is 0x03E0.
    EXPECT_EQ(one(ZrPx_Repack565To555, 0x07E0, 2), 0x03E0u);
    EXPECT_EQ(one(ZrPx_Repack565To888, 0x07E0, 3), 0x00FF00u);
    EXPECT_EQ(one(ZrPx_Repack565To555, 0xFFFF, 2), 0x7FFFu); // top bit written 0
    EXPECT_EQ(one(ZrPx_Repack8888To888, 0xAB123456, 4) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(one(ZrPx_Repack888To8888, 0xAB123456, 4), 0x00123456u);
    // 0xF8 has just its upper five bits set and already gives the full field of 31. For 565 green
    // needs 0xFC, whose upper six bits give 63.
    EXPECT_EQ(one(ZrPx_Repack8888To555, 0x00F8F8F8, 2), 0x7FFFu);
    EXPECT_EQ(one(ZrPx_Repack8888To565, 0x00F8FCF8, 2), 0xFFFFu);
    // Neighbours do not leak into each other: a set top bit on pixel 0 only.
    const uint16_t pair[2] = {0x8000, 0x0000};
    // A routine that handles two pixels in one word could carry the ignored bit of the first into
    // the second; both must come out black.
    uint32_t wide[2];
    ZrPx_Repack555To8888(reinterpret_cast<uint8_t*>(wide), 0, reinterpret_cast<const uint8_t*>(pair), 0, 2, 1);
    EXPECT_EQ(wide[0], 0u);
    EXPECT_EQ(wide[1], 0u);
    // Grey expansion: 16 black, 235 white, in every RGB format.
    const uint8_t grey[2] = {16, 235};
    uint16_t g555[2], g565[2];
    uint8_t g888[6];
    uint32_t g8888[2];
    ZrPx_Y8To1555(reinterpret_cast<uint8_t*>(g555), 0, grey, 0, 2, 1);
    ZrPx_Y8To565(reinterpret_cast<uint8_t*>(g565), 0, grey, 0, 2, 1);
    ZrPx_Y8To888(g888, 0, grey, 0, 2, 1);
    ZrPx_Y8To8888(reinterpret_cast<uint8_t*>(g8888), 0, grey, 0, 2, 1);
    EXPECT_EQ(g555[0], 0);
    // White leaves the unused top bit of 1555 clear, so it is 0x7FFF and not 0xFFFF.
    EXPECT_EQ(g555[1], 0x7FFF);
    EXPECT_EQ(g565[1], 0xFFFF);
    EXPECT_EQ(std::vector<uint8_t>(g888, g888 + 6), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(g8888[1], 0x00FFFFFFu);
}

TEST(ZrPxDirectTest, PackedYuvRowsFollowTheirPairRules)
{
    // UYVY to RGB: pixel 1 averages the colour terms of both pairs, pixel 3 keeps the second pair's own.
    const uint8_t uyvy[8] = {60, 100, 200, 110, 180, 120, 40, 130};
    // The input is two groups of Cb, luma, Cr, luma: 60, 100, 200, 110 and 180, 120, 40, 130.
    uint32_t rgb[4];
    ZrPx_UyvyTo8888(reinterpret_cast<uint8_t*>(rgb), 0, uyvy, 0, 4, 1);
    using namespace ZrPxTables;
    const Chroma c0 = ChromaTerms(60, 200), c1 = ChromaTerms(180, 40);
    // The average is taken of the finished colour terms, not of Cb and Cr, and halves are rounded
    // up. Averaging the chroma samples first could round differently.
    const Chroma mid{(c0.r + c1.r + 1) >> 1, (c0.g + c1.g + 1) >> 1, (c0.b + c1.b + 1) >> 1};
    EXPECT_EQ(rgb[0], To8888(kTerms.y[100], c0));
    EXPECT_EQ(rgb[1], To8888(kTerms.y[110], mid));
    EXPECT_EQ(rgb[2], To8888(kTerms.y[120], c1));
    EXPECT_EQ(rgb[3], To8888(kTerms.y[130], c1));
    uint8_t yuyv[8];
    ZrPx_SwapBytePairs(yuyv, 0, uyvy, 0, 4, 1);
    EXPECT_EQ(std::vector<uint8_t>(yuyv, yuyv + 8), (std::vector<uint8_t>{100, 60, 110, 200, 120, 180, 130, 40}));
    uint32_t rgb2[4];
    ZrPx_YuyvTo8888(reinterpret_cast<uint8_t*>(rgb2), 0, yuyv, 0, 4, 1);
    // The same pixels in the other byte order must give identical output, which ties the two
    // packed routines together.
    EXPECT_EQ(std::memcmp(rgb, rgb2, sizeof(rgb)), 0);
    uint8_t luma[4];
    ZrPx_YuyvToY8(luma, 0, yuyv, 0, 4, 1);
    EXPECT_EQ(std::vector<uint8_t>(luma, luma + 4), (std::vector<uint8_t>{100, 110, 120, 130}));
    // An odd width ends inside a pair; the third luma must still be written.
    ZrPx_UyvyToY8(luma, 0, uyvy, 0, 3, 1);
    EXPECT_EQ(luma[2], 120);

    // Y8 to UYVY, width 3: the second group completes with neutral chroma.
    const uint8_t grey[3] = {10, 20, 30};
    // Three pixels take two whole groups of four bytes. The missing fourth pixel repeats the last
    // luma, 30, and the guards show that nothing follows it.
    CGuardedRow out(8);
    ZrPx_Y8ToUyvy(out.Data(), 0, grey, 0, 3, 1);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{128, 10, 128, 20, 128, 30, 128, 30}));
    EXPECT_TRUE(out.GuardsIntact());

    // XVYU to 4:2:2: a(c[2k], a(c[2k-1], c[2k+1])), c[-1] = c[0]; an odd last pixel keeps its own chroma.
    const uint8_t xvyu[12] = {10, 1, 100, 0, 30, 2, 50, 0, 70, 3, 200, 0};
    // Each pixel is Cb, luma, Cr and a zero byte, so the Cb values are 10, 30 and 70 and the Cr
    // values 100, 50 and 200.
    CGuardedRow packed(8);
    ZrPx_XvyuToYuyv(packed.Data(), 0, xvyu, 0, 3, 1);
    auto a = [](int p, int q) { return uint8_t((p + q + 1) >> 1); };
    // For Cb a(10, 30) = 20 and a(10, 20) = 15; for Cr a(100, 50) = 75 and a(100, 75) = 88. The
    // bytes are therefore 1, 15, 2, 88, and then 3, 70, 3, 200 with the last luma repeated.
    EXPECT_EQ(packed.Bytes(), (std::vector<uint8_t>{1, a(10, a(10, 30)), 2, a(100, a(100, 50)), 3, 70, 3, 200}));
    EXPECT_TRUE(packed.GuardsIntact());
}

} // namespace
