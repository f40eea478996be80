/*
 * Checks KwReadSwfHeader against a small movie header written out by hand, the same one
 * compressed, broken variants of it, and a real movie made by ffmpeg. The variants each change or
 * cut kPlain or its compressed form at one place, so that each reaches a particular refusal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "KwSwfHeader.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// FWS version 6, 160 x 120 pixels (0..3200 x 0..2400 twips in 13-bit fields), 10 pictures a second, 12 of them.
const std::vector<uint8_t> kPlain = {'F',  'W',  'S',  6,    0x46, 0x3A, 0,    0,    0x68, 0x00, 0x19, 0x00,
                                     0x00, 0x04, 0xB0, 0x00, 0x00, 0x0A, 0x0C, 0x00, 0x0A, 0x0F, 0x00};

// Makes the CWS form: the first 8 bytes stay plain apart from the signature, the rest becomes one
// zlib stream. The bound is taken for the whole size, a little more than the body needs; compress
// then sets length to what it really wrote.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& aPlain)
{
    std::vector<uint8_t> out(aPlain.begin(), aPlain.begin() + 8);
    out[0] = 'C';
    uLongf length = compressBound(static_cast<uLong>(aPlain.size()));
    std::vector<uint8_t> body(length);
    EXPECT_EQ(Z_OK, compress(body.data(), &length, aPlain.data() + 8, static_cast<uLong>(aPlain.size() - 8)));
    out.insert(out.end(), body.begin(), body.begin() + static_cast<long>(length));
    return out;
}

TEST(KwSwfHeaderTest, PlainAndCompressedHeadersGiveSizeRateAndFrameCount)
{
    struct Case
    {
        const char* m_what;
        std::vector<uint8_t> m_bytes;
    };
    const Case cases[] = {{"FWS", kPlain}, {"CWS", Compressed(kPlain)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        KwSwfHeader header{};
        ASSERT_EQ(kKwSwfOk, KwReadSwfHeader(c.m_bytes.data(), c.m_bytes.size(), &header));
        EXPECT_EQ(6, header.m_version);
        // The length is passed on as the header states it, though only 23 bytes are given here.
        EXPECT_EQ(0x3A46u, header.m_fileLength);
        EXPECT_EQ(160, header.m_width);
        EXPECT_EQ(120, header.m_height);
        // The bytes are 0x00, 0x0A: read in the wrong order they would give 10 / 256, not 10.
        EXPECT_DOUBLE_EQ(10.0, header.m_frameRate);
        EXPECT_EQ(12, header.m_frameCount);
    }
}

TEST(KwSwfHeaderTest, WhatIsNotAReadableHeaderIsRefused)
{
    std::vector<uint8_t> lzma = kPlain;
    lzma[0] = 'Z';
    std::vector<uint8_t> other = kPlain;
    other[1] = 'X';
    const std::vector<uint8_t> compressed = Compressed(kPlain);
    std::vector<uint8_t> damaged = compressed;
    // Byte 8 is the first of the zlib stream; with its bits turned over inflate rejects the stream
    // header at once.
    damaged[8] ^= 0xFF;
    // Leaves 10 bytes after the first 8: the rectangle's 8 and the rate's 2, but not the count.
    const std::vector<uint8_t> cut(kPlain.begin(), kPlain.end() - 5);
    // Keeps just the 2 bytes of the zlib stream header. They are valid but yield no output, so
    // this counts as cut, not as damaged.
    const std::vector<uint8_t> compressedCut(compressed.begin(), compressed.begin() + 10);
    struct Case
    {
        const char* m_what;
        std::vector<uint8_t> m_bytes;
        int m_result;
    };
    const Case cases[] = {
        {"LZMA", lzma, kKwSwfUnsupported},
        {"other signature", other, kKwSwfNotSwf},
        {"damaged zlib", damaged, kKwSwfDamaged},
        {"cut before the frame count", cut, kKwSwfNotSwf},
        {"compressed and cut", compressedCut, kKwSwfNotSwf},
        {"signature only", {'F', 'W', 'S'}, kKwSwfNotSwf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        KwSwfHeader header{};
        EXPECT_EQ(c.m_result, KwReadSwfHeader(c.m_bytes.data(), c.m_bytes.size(), &header));
    }
    KwSwfHeader header{};
    EXPECT_EQ(kKwSwfNotSwf, KwReadSwfHeader(nullptr, 0, &header));
}

TEST(KwSwfHeaderTest, AMovieFfmpegWroteReadsAsItWasMade)
{
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    const std::string folder = KwTestMakeTempDir("kwswf");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const std::string path = folder + "/movie.swf";
    ASSERT_EQ(0, KwTestRunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15",
                                   "-frames:v", "30", "-c:v", "flv1", path})
                     .status);
    const std::string bytes = KwTestReadFile(path);
    KwSwfHeader header{};
    ASSERT_EQ(kKwSwfOk, KwReadSwfHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &header));
    EXPECT_EQ(320, header.m_width);
    EXPECT_EQ(240, header.m_height);
    EXPECT_DOUBLE_EQ(15.0, header.m_frameRate);
    EXPECT_EQ(30, header.m_frameCount);
    // Holds because this movie is uncompressed; in a compressed one the stated length would differ
    // from the file's size.
    EXPECT_EQ(bytes.size(), header.m_fileLength);
    KwTestRemoveTree(folder);
}

} // namespace
