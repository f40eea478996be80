/*
 * Checks how the encoder splits a coded H.263 picture into RFC 2190 payloads: sizes, header
 * fields, the byte shared at a cut and the macroblock addresses. Start prepares an encoder,
 * H263TestCode codes one frame and copies out its payloads, and KwTestParseRfc2190 reads their
 * headers back. Stream joins payloads again, so that a cut picture can be compared with an uncut
 * one. An inter picture builds on those coded before it in the same encoder, so the order of
 * frames within a test matters.
 */
#include "Encodec.h"

#include <gtest/gtest.h>

#include <vector>

#include "H263TestCoding.h"
#include "KwTestRfc2190.h"
#include "KwTestVideoFrames.h"

namespace {

std::vector<uint8_t> Stream(const H263TestPicture& aPicture)
{
    KwTestH263Stream s;
    for (const auto& p : aPicture.payloads)
        s.AddPayload(p.data(), static_cast<int>(p.size()));
    return s.Bytes();
}

// Returns void because gtest's ASSERT macros need that. aQp fixes the quantiser: a core started
// with 8 is expected to show 8 in its mode B headers.
void Start(Encodec& aCore, int aWidth, int aHeight, int aQp)
{
    ASSERT_EQ(aCore.Init(), 0);
    ASSERT_EQ(aCore.SetSize(aWidth, aHeight), 0);
    ASSERT_TRUE(aCore.Configure(aQp, 0, 15, 40));
}

} // namespace

TEST(H263PayloadTest, SmallIntraPictureIsOnePayload)
{
    Encodec core;
    Start(core, 176, 144, 31);
    std::vector<uint8_t> flat(176 * 144 * 3 / 2, 128);
    H263TestPicture pic = H263TestCode(core, flat);
    ASSERT_TRUE(pic.intra);
    ASSERT_EQ(pic.payloads.size(), 1u);
    const std::vector<uint8_t>& p = pic.payloads[0];
    EXPECT_LT(p.size(), 850u);
    KwTestRfc2190Header h = KwTestParseRfc2190(p.data());
    EXPECT_EQ(h.f, 0);
    EXPECT_EQ(h.sbit, 0);
    EXPECT_EQ(h.ebit, 0);
    EXPECT_EQ(h.src, 2);
    EXPECT_EQ(h.i, 0);
    const uint8_t head[] = {0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x02};
    EXPECT_EQ(0, std::memcmp(p.data(), head, sizeof head)) << "mode A header, PSC, TR 0, PTYPE starting 1 0";
    // 99 intra macroblocks of a flat grey: MCBPC 1, CBPY 0011, six INTRADC 128 written as 255.
    size_t bits = 50 + 99 * (1 + 4 + 6 * 8);
    // 50 + 99 * 53 = 5297 bits round up to 663 bytes, and the 4 bytes of the mode A header make
    // 667.
    EXPECT_EQ(p.size(), 4 + (bits + 7) / 8);
}

TEST(H263PayloadTest, CutPayloadsShareTheirByteAndJoinIntoTheUncutStream)
{
    Encodec cut, whole;
    Start(cut, 352, 288, 8);
    Start(whole, 352, 288, 8);
    // With a cut size as large as the bit buffer each picture is expected to stay in one payload,
    // which serves as the reference stream.
    whole.SetPayloadCutBytes(H263_BIT_BUFFER_BYTES);
    int sharedCuts = 0, alignedCuts = 0;
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> frame = KwTestMovingPicture(352, 288, i);
        H263TestPicture a = H263TestCode(cut, frame);
        H263TestPicture b = H263TestCode(whole, frame);
        ASSERT_EQ(b.payloads.size(), 1u);
        if (i == 0) {
            ASSERT_GT(a.payloads.size(), 2u);
        }
        for (size_t k = 0; k + 1 < a.payloads.size(); ++k) {
            const auto& earlier = a.payloads[k];
            const auto& later = a.payloads[k + 1];
            // A payload is cut only once it has reached 850 bytes; the loop leaves out the last
            // one, which may be shorter.
            EXPECT_GE(earlier.size(), 850u);
            KwTestRfc2190Header he = KwTestParseRfc2190(earlier.data());
            KwTestRfc2190Header hl = KwTestParseRfc2190(later.data());
            EXPECT_EQ(hl.f, 1);
            EXPECT_EQ(hl.quant, 8);
            EXPECT_EQ(hl.src, 3);
            EXPECT_EQ(hl.i, a.intra ? 0 : 1);
            if (he.ebit == 0) {
                EXPECT_EQ(hl.sbit, 0);
                ++alignedCuts;
            } else {
                // With EBIT 3 the earlier payload gives up the low 3 bits of its last byte and the
                // later one skips the first 5 bits of the same byte. It sits at index 8 there,
                // behind the 8-byte mode B header.
                EXPECT_EQ(he.ebit + hl.sbit, 8);
                EXPECT_EQ(earlier.back(), later[8]) << "the shared byte is stored in both";
                ++sharedCuts;
            }
        }
        EXPECT_EQ(Stream(a), Stream(b)) << "picture " << i;
    }
    EXPECT_GT(sharedCuts, 0);
}

TEST(H263PayloadTest, StaticSceneIsCodedAllSkipped)
{
    Encodec core;
    Start(core, 176, 144, 10);
    std::vector<uint8_t> frame = KwTestMovingPicture(176, 144, 0, 0, 0);
    H263TestCode(core, frame);
    H263TestCode(core, frame);
    H263TestPicture pic = H263TestCode(core, frame);
    ASSERT_FALSE(pic.intra);
    ASSERT_EQ(pic.payloads.size(), 1u);
    // Mode A header, the 50-bit picture header and COD = 1 for each of the 99 macroblocks.
    EXPECT_EQ(pic.payloads[0].size(), 4u + (50 + 99 + 7) / 8);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 11; ++c) {
            const H263MotionRecord& m = core.Motion().At(r, c);
            EXPECT_EQ(m.mode, H263_MB_INTER);
            // The OR is zero only if all four fields are, so a skipped macroblock has to leave a
            // zero vector in its record.
            EXPECT_EQ(m.x | m.y | m.hx | m.hy, 0);
        }
}

TEST(H263PayloadTest, GroupAndMacroblockNumbering)
{
    int gobn, mba;
    // 704 pixels make 44 macroblocks per row. With two rows to a group, row 3 is the second row of
    // group 1, hence 44 + 5 = 49.
    H263_MacroblockAddress(3, 5, 2, 704, &gobn, &mba);
    EXPECT_EQ(gobn, 1);
    EXPECT_EQ(mba, 49);
    H263_MacroblockAddress(8, 10, 4, 1408, &gobn, &mba);
    EXPECT_EQ(gobn, 2);
    EXPECT_EQ(mba, 10);

    Encodec core;
    Start(core, 704, 576, 10);
    H263TestPicture pic = H263TestCode(core, KwTestMovingPicture(704, 576, 0));
    ASSERT_GT(pic.payloads.size(), 3u);
    int previous = -1;
    for (size_t k = 1; k < pic.payloads.size(); ++k) {
        KwTestRfc2190Header h = KwTestParseRfc2190(pic.payloads[k].data());
        EXPECT_EQ(h.src, 4);
        EXPECT_LT(h.mba, 88);
        // Turns the address back into a running index: group 1 with address 49 gives (2 + 1) * 44
        // + 5 = 137. Each payload must start later in the picture than the one before.
        int index = (h.gobn * 2 + h.mba / 44) * 44 + h.mba % 44;
        EXPECT_GT(index, previous);
        previous = index;
    }
}

TEST(H263PayloadTest, VectorFieldsOnlyInInterPictures)
{
    Encodec core;
    Start(core, 352, 288, 6);
    bool sawVector = false;
    for (int i = 0; i < 3; ++i) {
        H263TestPicture pic = H263TestCode(core, KwTestMovingPicture(352, 288, i, 3, 2));
        int cols = 352 / 16;
        for (size_t k = 1; k < pic.payloads.size(); ++k) {
            KwTestRfc2190Header h = KwTestParseRfc2190(pic.payloads[k].data());
            EXPECT_EQ(h.hmv2 | h.vmv2, 0);
            if (pic.intra) {
                EXPECT_EQ(h.hmv1 | h.vmv1, 0);
                continue;
            }
            // In CIF a group is a single row of 22 macroblocks, so the two fields are the row and
            // column as they stand.
            int row = h.gobn, col = h.mba;
            ASSERT_LT(col, cols);
            int px = 0, py = 0;
            // For an intra macroblock px and py stay 0, and the header must then carry zero
            // vectors.
            if (core.Motion().At(row, col).mode != H263_MB_INTRA)
                core.Motion().Predictor(row, col, &px, &py);
            EXPECT_EQ(h.hmv1, px);
            EXPECT_EQ(h.vmv1, py);
            sawVector = sawVector || px != 0 || py != 0;
        }
    }
    // Without one nonzero predictor the comparisons above would also pass for an encoder that
    // writes zeros throughout.
    EXPECT_TRUE(sawVector);
}
