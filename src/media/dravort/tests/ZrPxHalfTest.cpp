/*
 * Tests the conversion between 32-bit floats and 16-bit halves, first value by value and then
 * through the two stages that convert whole rows. Fixed vectors pin down rounding, overflow,
 * subnormals and NaNs, and a loop sends each half that is not a NaN to float and back. Where
 * Python with numpy is installed, its float16 serves as an independent reference, with raw files
 * carrying the values to a child process and back. Comparisons are made on bit patterns where
 * signed zeros or NaNs matter, since == cannot tell them apart.
 */
#include "ZrPxHalf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "ZrTestStageGraph.h"

namespace {

// Returns the bits of a 32-bit float, despite the name. memcpy is used because reading a float
// through an integer pointer is undefined in C++.
uint32_t HalfBits(float aValue)
{
    uint32_t bits;
    std::memcpy(&bits, &aValue, 4);
    return bits;
}
float HalfFloatOf(uint32_t aBits)
{
    float value;
    std::memcpy(&value, &aBits, 4);
    return value;
}
uint16_t ToHalf(float aValue)
{
    return ZrPx_FloatToHalf(&aValue);
}

TEST(ZrPxHalfTest, ConversionVectors)
{
    struct Case
    {
        uint32_t floatBits;
        uint16_t half;
    };
    // Ties go to the even neighbour: 1 + 2^-11 lies midway between 0x3C00 and 0x3C01 and becomes
    // 0x3C00. Values below 2^-24 become zero, even 0.75 x 2^-24, which is nearer to 0x0001. A NaN
    // keeps its quiet bit as 0x200 and has 0x100 set as well, so 0x7F800001 cannot lose its whole
    // mantissa and turn into infinity.
    const Case toHalf[] = {
        {0x3F800000, 0x3C00}, // 1.0
        {HalfBits(0.5019608f), 0x3804},
        {HalfBits(65519.0f), 0x7BFF},
        {HalfBits(65520.0f), 0x7C00}, // the tie rounds to even: infinity
        {HalfBits(65536.0f), 0x7C00},
        {0x7F800000, 0x7C00},
        {0x33800000, 0x0001}, // 2^-24
        {HalfBits(std::ldexp(1.5f, -25)), 0x0000}, // below the zero threshold
        {0x80000000, 0x8000},
        {0x7FC00000, 0x7F00}, // quiet NaN
        {0xFFC00001, 0xFF00},
        {0x7F800001, 0x7D00}, // signalling NaN
        {HalfBits(std::ldexp(1.0f, -14)), 0x0400}, // the smallest normal
        {HalfBits(std::ldexp(1.5f, -24)), 0x0002}, // a subnormal tie: to even
        {HalfBits(std::ldexp(2.5f, -24)), 0x0002},
        {HalfBits(1.0f + std::ldexp(1.0f, -11)), 0x3C00}, // a normal tie: to even
        {HalfBits(1.0f + std::ldexp(3.0f, -11)), 0x3C02},
    };
    for (const Case& c : toHalf) {
        const float v = HalfFloatOf(c.floatBits);
        EXPECT_EQ(ZrPx_FloatToHalf(&v), c.half) << std::hex << c.floatBits;
    }
    float out = 0;
    // The result comes back twice, as bits from the function and as a float through the pointer.
    EXPECT_EQ(ZrPx_HalfToFloat(0x3C00, &out), 0x3F800000u);
    EXPECT_EQ(out, 1.0f);
    EXPECT_EQ(ZrPx_HalfToFloat(0x3804, &out), HalfBits(0.50195312f));
    EXPECT_EQ(ZrPx_HalfToFloat(0x0001, &out), 0x33800000u);
    EXPECT_EQ(out, std::ldexp(1.0f, -24));
    // A NaN keeps its payload bit.
    EXPECT_EQ(ZrPx_HalfToFloat(0x7C01, &out), 0x7F802000u);
    EXPECT_TRUE(std::isnan(out));
    EXPECT_EQ(ZrPx_HalfToFloat(0x8000, &out), 0x80000000u);
}

TEST(ZrPxHalfTest, EveryHalfSurvivesTheRoundTrip)
{
    // The counter is wider than a half on purpose: a uint16_t would wrap from 65535 to 0 and never
    // end the loop.
    for (uint32_t h = 0; h < 65536; ++h) {
        float f;
        ZrPx_HalfToFloat(static_cast<uint16_t>(h), &f);
        if (std::isnan(f)) {
            continue; // payloads are not kept
        }
        ASSERT_EQ(ZrPx_FloatToHalf(&f), h) << std::hex << h;
    }
}

// numpy converts the floats in aIn (raw float32) to float16 and back, or the halves in aIn (raw uint16) to float32.
bool NumpyConvert(const std::string& aFolder, const std::string& aScript, const std::string& aIn, std::string& aOut)
{
    const std::string in = aFolder + "/in.raw", out = aFolder + "/out.raw";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(in, std::ios::binary).write(aIn.data(), std::streamsize(aIn.size()));
    CKwTestProcess python;
    // aScript completes the expression after "dtype=numpy.", so it begins with a type name and a
    // closing parenthesis. Both paths are passed as separate arguments and need no quoting.
    if (!python.Start({"/usr/bin/python3", "-W", "ignore", "-c",
                       "import sys, numpy\n"
                       "numpy.fromfile(sys.argv[1], dtype=numpy." +
                           aScript + "\n",
                       in, out},
                      CKwTestProcess::INHERIT_ERROR)) {
        return false;
    }
    python.Finish(60000);
    if (python.ExitCode() != 0) {
        return false;
    }
    std::ifstream file(out, std::ios::binary);
    aOut.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool HaveNumpy()
{
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0) {
        return true;
    }
    if (std::getenv("CI") != nullptr) {
        // On a CI machine a missing numpy counts as a failure, so the comparison cannot drop out
        // unnoticed. The caller still skips the rest of the test.
        ADD_FAILURE() << "python3-numpy is not installed";
    }
    return false;
}

TEST(ZrPxHalfTest, AgreesWithNumpyFloat16)
{
    if (!HaveNumpy()) {
        GTEST_SKIP() << "python3-numpy is not installed";
    }
    const std::string folder = KwTestMakeTempDir("zrpxhalf");
    ASSERT_FALSE(folder.empty());

    // Every half to float, exactly, NaN payloads included.
    std::string halves(2 * 65536, '\0');
    for (uint32_t h = 0; h < 65536; ++h) {
        const uint16_t v = static_cast<uint16_t>(h);
        std::memcpy(&halves[2 * h], &v, 2);
    }
    std::string floats;
    ASSERT_TRUE(
        NumpyConvert(folder, "uint16).view(numpy.float16).astype(numpy.float32).tofile(sys.argv[2])", halves, floats));
    ASSERT_EQ(floats.size(), 4u * 65536);
    for (uint32_t h = 0; h < 65536; ++h) {
        uint32_t expected;
        std::memcpy(&expected, &floats[4 * h], 4);
        float out;
        const uint32_t ours = ZrPx_HalfToFloat(static_cast<uint16_t>(h), &out);
        // numpy's hardware path quiets signalling NaNs; the payload must match all the same.
        if (std::isnan(HalfFloatOf(expected))) {
            // 0x400000 is the quiet bit of a float. Setting it on both sides leaves sign and
            // payload to compare: 0x7F802000 becomes 0x7FC02000.
            ASSERT_EQ(ours | 0x400000, expected | 0x400000) << std::hex << h;
        } else {
            ASSERT_EQ(ours, expected) << std::hex << h;
        }
    }

    // Floats to half: each half's neighbourhood (the value, the midpoint to the next half and one float step
    // either side of it) and a sweep over all float exponents.
    std::vector<float> inputs;
    // Covers the finite halves from zero up; negatives are added as -v. At 0x7BFF the next value
    // is infinity, so mid is infinite and both nextafter calls give the largest float. The
    // overflow tie at 65520 is in ConversionVectors.
    for (uint32_t h = 0; h < 0x7C00; ++h) {
        const float lo = ZrPxHalf_Value(static_cast<uint16_t>(h)), hi = ZrPxHalf_Value(static_cast<uint16_t>(h + 1));
        const float mid = (lo + hi) / 2; // exact: halves have 11 significant bits
        for (float v : {lo, mid, std::nextafter(mid, 0.0f), std::nextafter(mid, 1e9f)}) {
            inputs.push_back(v);
            inputs.push_back(-v);
        }
    }
    // The counter needs 64 bits, as 2^32 does not fit in 32. With this step each exponent gets
    // about 2049 mantissas (2^23 / 4093), and the odd step keeps the low bits changing.
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 4093) {
        inputs.push_back(HalfFloatOf(static_cast<uint32_t>(bits)));
    }
    std::string raw(inputs.size() * 4, '\0');
    std::memcpy(raw.data(), inputs.data(), raw.size());
    std::string numpyHalves;
    ASSERT_TRUE(NumpyConvert(folder, "float32).astype(numpy.float16).tofile(sys.argv[2])", raw, numpyHalves));
    ASSERT_EQ(numpyHalves.size(), inputs.size() * 2);
    size_t compared = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The two documented differences: flushing below 2^-24 and NaN payloads.
        if (std::isnan(inputs[i]) || std::fabs(inputs[i]) < std::ldexp(1.0f, -24)) {
            continue;
        }
        uint16_t expected;
        std::memcpy(&expected, &numpyHalves[2 * i], 2);
        ASSERT_EQ(ZrPx_FloatToHalf(&inputs[i]), expected) << std::hexfloat << inputs[i];
        ++compared;
    }
    // Around 40% of the sweep lies below 2^-24 and is skipped. This makes sure that the loop still
    // compared most of the inputs.
    EXPECT_GT(compared, inputs.size() / 2);
    KwTestRemoveTree(folder);
}

TEST(ZrPxHalfTest, StagesConvertRowsBothWays)
{
    CZrTestStageGraph graph;
    const std::vector<float> values{0.0f, 1.0f, 0.5019608f, -2.0f, 65520.0f, 1e-9f, 0.1f};
    const int32_t w = static_cast<int32_t>(values.size());
    const ZrPxCode code = ZrPxCode_Make(ZR_PX_LAYOUT_FLOAT, 2, ZR_PX_SPACE_YCC601);
    ZrPxPlaneSource* plane = graph.PlaneOf(values, w, 1, code);
    ZrPxFloatToHalfStage* toHalf = graph.Add<ZrPxFloatToHalfStage>();
    toHalf->Link(plane, 0);
    ZrPxHalfToFloatStage* back = graph.Add<ZrPxHalfToFloatStage>();
    back->Link(toHalf, 0);
    // Only the layout part of the code may change on the way to half, and the way back must
    // restore the original code.
    EXPECT_EQ(toHalf->GetFormatCode(0), ZrPxCode_WithLayout(code, ZR_PX_LAYOUT_HALF));
    EXPECT_EQ(back->GetFormatCode(0), code);
    const std::vector<float> out = CZrTestStageGraph::PullAs<float>(back, 0, w);
    ASSERT_EQ(out.size(), values.size());
    for (int32_t i = 0; i < w; ++i) {
        // The stages must give what the single-value functions give, whatever the value's place in
        // the row.
        EXPECT_EQ(out[i], ZrPxHalf_Value(ToHalf(values[i]))) << i;
    }
    EXPECT_EQ(out[2], 0.50195312f);
    EXPECT_TRUE(std::isinf(out[4]));
    EXPECT_EQ(out[5], 0.0f);
}

} // namespace
