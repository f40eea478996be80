/*
 * Checks the stages that convert between packed v210 rows and separate float planes of Cr, Y and
 * Cb. Two helpers each build a small stage graph, one turning bytes into planes and one turning
 * planes into bytes; the tests chain them or compare them with hand-computed words. The vector
 * tests fix bit positions, rounding and padding, a round trip covers widths 1 to 50, and the last
 * test runs ffmpeg in both directions through files in a temporary folder.
 */
#include "ZrPxV210Stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "ZrTestStageGraph.h"

namespace {

const ZrPxCode kV210Code = ZrPxCode_Make(ZR_PX_LAYOUT_V210, 2, ZR_PX_SPACE_YCC709);
const ZrPxCode kV210Float = ZrPxCode_Make(ZR_PX_LAYOUT_FLOAT, 2, ZR_PX_SPACE_YCC709);

// The members follow the stage's ports, 0 for Cr, 1 for Y and 2 for Cb. Unpack fills them by
// position, so reordering them would silently swap planes.
struct Planes
{
    std::vector<float> cr, y, cb; // row after row
};

// Unpacks aRows rows of v210 (aRowBytes each) of width aWidth: each port's first (its width) samples per row.
Planes Unpack(const std::vector<uint8_t>& aV210, int32_t aRowBytes, int32_t aWidth)
{
    CZrTestStageGraph graph;
    ZrPxPlaneSource* plane = graph.Plane(aV210, aRowBytes, aWidth, kV210Code);
    ZrPxV210UnpackStage* unpack = graph.Add<ZrPxV210UnpackStage>();
    unpack->Link(plane, 0);
    EXPECT_EQ(unpack->GetFormatCode(0), ZrPxCode_WithLayout(kV210Code, ZR_PX_LAYOUT_FLOAT));
    const int32_t c = unpack->GetWidth(0);
    return {CZrTestStageGraph::PullAs<float>(unpack, 0, c), CZrTestStageGraph::PullAs<float>(unpack, 1, aWidth),
            CZrTestStageGraph::PullAs<float>(unpack, 2, c)};
}

// Packs float planes of aHeight rows: ((aWidth + 23) / 24) x 64 bytes a row.
std::vector<uint8_t> Pack(const Planes& aPlanes, int32_t aWidth, int32_t aHeight)
{
    CZrTestStageGraph graph;
    // An odd last pixel still has its own chroma pair: width 7 needs 4 samples each of Cr and Cb.
    const int32_t c = (aWidth + 1) / 2;
    ZrPxPlaneSource* cr = graph.PlaneOf(aPlanes.cr, c, aHeight, kV210Float);
    ZrPxPlaneSource* y = graph.PlaneOf(aPlanes.y, aWidth, aHeight, kV210Float);
    ZrPxPlaneSource* cb = graph.PlaneOf(aPlanes.cb, c, aHeight, kV210Float);
    ZrPxV210PackStage* pack = graph.Add<ZrPxV210PackStage>();
    pack->Link(cr, 0, y, 0, cb, 0);
    EXPECT_EQ(pack->GetFormatCode(0), kV210Code);
    EXPECT_EQ(pack->GetWidth(0), aWidth);
    // Rows grow in steps of 24 pixels, which is four 16-byte groups of 6: width 24 gives 47 / 24 =
    // 1 block of 64 bytes, width 25 gives 2.
    return CZrTestStageGraph::Pull(pack, 0, int64_t{(aWidth + 23) / 24} * 64);
}

// Takes a word index, not a byte index. The copy avoids an unaligned or wrongly typed read; the
// result is in host byte order, so the shifts in the expectations hold on a little-endian machine.
uint32_t Word(const std::vector<uint8_t>& aBytes, size_t aIndex)
{
    uint32_t w;
    std::memcpy(&w, aBytes.data() + 4 * aIndex, 4);
    return w;
}

TEST(ZrPxV210StagesTest, UnpackVectors)
{
    // Word 0 with 512 in all three fields; a width of 1 still writes the whole group.
    std::vector<uint8_t> row(64, 0);
    // Fields start at bits 0, 10 and 20. Word 0 holds Cb0, Y0, Cr0 and word 1 holds Y1, Cb1, Y2,
    // so the distinct values 1023, 1 and 7 expose a field that lands in the wrong plane.
    const uint32_t w0 = 512 | 512 << 10 | 512 << 20, w1 = 1023 | 1 << 10 | 7 << 20;
    std::memcpy(row.data(), &w0, 4);
    std::memcpy(row.data() + 4, &w1, 4);
    CZrTestStageGraph graph;
    ZrPxPlaneSource* plane = graph.Plane(row, 64, 1, kV210Code);
    ZrPxV210UnpackStage* unpack = graph.Add<ZrPxV210UnpackStage>();
    unpack->Link(plane, 0);
    const std::vector<float> y = CZrTestStageGraph::PullAs<float>(unpack, 1, 6);
    const std::vector<float> cb = CZrTestStageGraph::PullAs<float>(unpack, 2, 3);
    const std::vector<float> cr = CZrTestStageGraph::PullAs<float>(unpack, 0, 3);
    // The exact comparisons need the stage's own float arithmetic: multiplying by the rounded
    // reciprocal can differ in the last bit from dividing by 1023.
    const float c = 1.0f / 1023.0f;
    EXPECT_EQ(y[0], 512 * c);
    EXPECT_NEAR(y[0], 0.5004888f, 1e-7f);
    EXPECT_EQ(cb[0], 512 * c);
    EXPECT_EQ(cr[0], 512 * c);
    EXPECT_EQ(y[1], 1023 * c);
    EXPECT_EQ(cb[1], 1 * c);
    EXPECT_EQ(y[2], 7 * c);

    ZrPxV210UnpackStage five;
    ZrPxPlaneSource plane5(5, 1, kV210Code);
    five.Link(&plane5, 0);
    EXPECT_EQ(five.GetWidth(1), 5);
    EXPECT_EQ(five.GetWidth(0), 3);
    EXPECT_EQ(five.GetWidth(2), 3);
}

TEST(ZrPxV210StagesTest, PackVectors)
{
    // Input outside 0..1 is clamped to the ends of the 10-bit range, and NaN becomes 0.
    EXPECT_EQ(ZrPx_FloatTo10Bit(1.0f), 1023u);
    EXPECT_EQ(ZrPx_FloatTo10Bit(0.5f), 512u); // 511.5 to even
    EXPECT_EQ(ZrPx_FloatTo10Bit(-0.2f), 0u);
    EXPECT_EQ(ZrPx_FloatTo10Bit(1.7f), 1023u);
    EXPECT_EQ(ZrPx_FloatTo10Bit(std::nanf("")), 0u);

    // Width 7: a full group, then Y6 with Cb3 and Cr3, zero-filled to 64 bytes.
    Planes p;
    for (int i = 0; i < 7; ++i) {
        p.y.push_back((100 + i) / 1023.0f);
    }
    for (int i = 0; i < 4; ++i) {
        p.cb.push_back((200 + i) / 1023.0f);
        p.cr.push_back((300 + i) / 1023.0f);
    }
    const std::vector<uint8_t> row = Pack(p, 7, 1);
    ASSERT_EQ(row.size(), 64u);
    // A group runs Cb0 Y0 Cr0, Y1 Cb1 Y2, Cr1 Y3 Cb2, Y4 Cr2 Y5. The next one begins in word 4,
    // where Cb3 Y6 Cr3 are the last samples that width 7 has.
    EXPECT_EQ(Word(row, 0), 200u | 100u << 10 | 300u << 20);
    EXPECT_EQ(Word(row, 1), 101u | 201u << 10 | 102u << 20);
    EXPECT_EQ(Word(row, 2), 301u | 103u << 10 | 202u << 20);
    EXPECT_EQ(Word(row, 3), 104u | 302u << 10 | 105u << 20);
    EXPECT_EQ(Word(row, 4), 203u | 106u << 10 | 303u << 20);
    for (size_t i = 5; i < 16; ++i) {
        EXPECT_EQ(Word(row, i), 0u) << i;
    }

    // Width 24 fills exactly 64 bytes: the last word is the fourth group's Y4 Cr2 Y5.
    Planes full;
    full.y.assign(24, 1.0f);
    full.cb.assign(12, 0.0f);
    full.cr.assign(12, 0.5f);
    const std::vector<uint8_t> row24 = Pack(full, 24, 1);
    ASSERT_EQ(row24.size(), 64u);
    EXPECT_EQ(Word(row24, 15), 1023u | 512u << 10 | 1023u << 20);
}

TEST(ZrPxV210StagesTest, PackingTheUnpackedPlanesKeepsEverySampleForAnyWidth)
{
    std::mt19937 rng(9);
    // These widths give three row sizes: 64 bytes up to width 24, 128 up to 48 and 192 from 49.
    for (int32_t w = 1; w <= 50; ++w) {
        const int32_t rowBytes = (w + 23) / 24 * 64;
        std::vector<uint8_t> v210(size_t(rowBytes) * 2, 0);
        for (int32_t r = 0; r < 2; ++r) {
            // Fields of whole groups inside the width; what packing zeroes stays zero here.
            for (int32_t g = 0; g < (w + 5) / 6; ++g) {
                for (int k = 0; k < 4; ++k) {
                    const uint32_t word = (rng() & 0x3FF) | (rng() & 0x3FF) << 10 | (rng() & 0x3FF) << 20;
                    std::memcpy(&v210[size_t(r) * rowBytes + 16 * g + 4 * k], &word, 4);
                }
            }
        }
        const Planes planes = Unpack(v210, rowBytes, w);
        // Planes are compared instead of bytes because fields past the width hold random values
        // that packing need not keep. Exact float equality works: a code n becomes n / 1023,
        // rounds back to n and so unpacks to the same float.
        const Planes again = Unpack(Pack(planes, w, 2), rowBytes, w);
        EXPECT_EQ(again.y, planes.y) << w;
        EXPECT_EQ(again.cb, planes.cb) << w;
        EXPECT_EQ(again.cr, planes.cr) << w;
    }
}

// ffmpeg's v210 encoder and decoder against our packing and unpacking, on yuv422p10le frames of 10-bit values
// (4..1019: the encoder clips the reserved codes).
TEST(ZrPxV210StagesTest, RoundTripIsByteExactAgainstFfmpeg)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string folder = KwTestMakeTempDir("zrpxv210");
    ASSERT_FALSE(folder.empty());
    // The width must be a multiple of 48, because ffmpeg's rows take 128 bytes per 48 pixels and
    // ours 64 per 24. At 96 both make 256 bytes; at 24 they would be 128 and 64.
    const int32_t w = 96, h = 4, c = w / 2;
    std::mt19937 rng(210);
    std::vector<uint16_t> y(size_t(w) * h), cb(size_t(c) * h), cr(size_t(c) * h);
    for (auto* plane : {&y, &cb, &cr}) {
        for (auto& v : *plane) {
            v = static_cast<uint16_t>(4 + rng() % 1016);
        }
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // ffmpeg opens it.
    auto write = [](const std::string& aPath, const std::string& aBytes) {
        std::ofstream(aPath, std::ios::binary).write(aBytes.data(), std::streamsize(aBytes.size()));
    };
    auto read = [](const std::string& aPath) {
        std::ifstream file(aPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    auto ffmpeg = [&](std::vector<std::string> aArgs) {
        CKwTestProcess process;
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-nostdin", "-y"};
        argv.insert(argv.end(), aArgs.begin(), aArgs.end());
        if (!process.Start(argv, CKwTestProcess::INHERIT_ERROR)) {
            return false;
        }
        process.Finish(60000);
        return process.ExitCode() == 0;
    };
    std::string raw;
    // yuv422p10le stores whole planes in the order Y, Cb, Cr with two little-endian bytes a
    // sample. The samples are copied as they lie in memory, which fits a little-endian host.
    for (const auto* plane : {&y, &cb, &cr}) {
        raw.append(reinterpret_cast<const char*>(plane->data()), plane->size() * 2);
    }
    write(folder + "/in.yuv", raw);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    ASSERT_TRUE(ffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv422p10le", "-s", size, "-i", folder + "/in.yuv", "-c:v",
                        "v210", "-f", "rawvideo", folder + "/ffmpeg.v210"}));
    const std::string theirs = read(folder + "/ffmpeg.v210");
    const int32_t rowBytes = w / 48 * 128;
    ASSERT_EQ(theirs.size(), size_t(rowBytes) * h);

    // Our packing of the same samples is ffmpeg's encoding, byte for byte.
    Planes planes;
    const float k = 1.0f / 1023.0f;
    for (uint16_t v : y) {
        planes.y.push_back(v * k);
    }
    for (size_t i = 0; i < cb.size(); ++i) {
        planes.cb.push_back(cb[i] * k);
        planes.cr.push_back(cr[i] * k);
    }
    const std::vector<uint8_t> ours = Pack(planes, w, h);
    ASSERT_EQ(std::string(ours.begin(), ours.end()), theirs);

    // Our unpacking of ffmpeg's encoding gives the samples back.
    const Planes unpacked = Unpack(std::vector<uint8_t>(theirs.begin(), theirs.end()), rowBytes, w);
    ASSERT_EQ(unpacked.y.size(), y.size());
    for (size_t i = 0; i < y.size(); ++i) {
        ASSERT_EQ(std::lround(unpacked.y[i] * 1023), y[i]) << i;
    }
    for (size_t i = 0; i < cb.size(); ++i) {
        ASSERT_EQ(std::lround(unpacked.cb[i] * 1023), cb[i]) << i;
        ASSERT_EQ(std::lround(unpacked.cr[i] * 1023), cr[i]) << i;
    }

    // ffmpeg's decoder reads our packing as the samples we packed.
    write(folder + "/ours.v210", std::string(ours.begin(), ours.end()));
    ASSERT_TRUE(ffmpeg({"-f", "v210", "-s", size, "-i", folder + "/ours.v210", "-pix_fmt", "yuv422p10le", "-f",
                        "rawvideo", folder + "/dec.yuv"}));
    EXPECT_EQ(read(folder + "/dec.yuv"), raw);
    KwTestRemoveTree(folder);
}

} // namespace
