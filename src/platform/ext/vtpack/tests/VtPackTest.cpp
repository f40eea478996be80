// The packing library: round trips at the block sizes the file transfer uses, the room it is given as a hard
// bound, damaged and trailing input refused, and its stream read by an independent inflater (python3's zlib).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwVtPack.h"

namespace {

constexpr uint32_t kBlock = 65536;

std::vector<unsigned char> TextBytes(size_t aSize)
{
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789\r\n";
    std::vector<unsigned char> out(aSize);
    for (size_t i = 0; i < aSize; ++i)
        out[i] = static_cast<unsigned char>(line[i % line.size()]);
    return out;
}

std::vector<unsigned char> RandomBytes(size_t aSize, unsigned aSeed)
{
    std::mt19937 generator(aSeed);
    std::vector<unsigned char> out(aSize);
    for (auto& byte : out)
        byte = static_cast<unsigned char>(generator());
    return out;
}

std::vector<unsigned char> Packed(const std::vector<unsigned char>& aRaw)
{
    std::vector<unsigned char> out(aRaw.size() + aRaw.size() / 100 + 64);
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(0, Compress(aRaw.data(), static_cast<uint32_t>(aRaw.size()), out.data(), &length));
    out.resize(length);
    return out;
}

} // namespace

TEST(VtPackTest, RoundTripsBlocksOfEverySizeTheTransferSends)
{
    for (size_t size : {size_t(0), size_t(1), size_t(1024), size_t(1025), size_t(kBlock - 1), size_t(kBlock)}) {
        for (const auto& raw : {TextBytes(size), RandomBytes(size, unsigned(size))}) {
            std::vector<unsigned char> packed = Packed(raw);
            std::vector<unsigned char> back(kBlock, 0xEE);
            uint32_t length = static_cast<uint32_t>(raw.size());
            ASSERT_EQ(0, Decompress(packed.data(), static_cast<uint32_t>(packed.size()), back.data(), &length)) << size;
            ASSERT_EQ(raw.size(), length);
            EXPECT_EQ(0, std::memcmp(raw.data(), back.data(), raw.size()));
        }
    }
    // Text packs well below its size; a full block of it to a few hundred bytes.
    EXPECT_LT(Packed(TextBytes(kBlock)).size(), size_t(2048));
}

TEST(VtPackTest, NeverWritesPastTheRoomItIsGiven)
{
    const auto raw = RandomBytes(kBlock, 7);
    const auto packed = Packed(raw);
    // Packing random bytes into no more room than they take fails rather than running over.
    {
        std::vector<unsigned char> room(kBlock + 16, 0xA5);
        uint32_t length = kBlock;
        EXPECT_EQ(-1, Compress(raw.data(), kBlock, room.data(), &length));
        EXPECT_EQ(0u, length);
        for (size_t i = kBlock; i < room.size(); ++i)
            ASSERT_EQ(0xA5, room[i]) << i;
    }
    // Unpacking into room one byte short of the block fails and leaves the guard bytes beyond it alone.
    {
        std::vector<unsigned char> room(kBlock + 16, 0x5A);
        uint32_t length = kBlock - 1;
        EXPECT_EQ(-1, Decompress(packed.data(), static_cast<uint32_t>(packed.size()), room.data(), &length));
        EXPECT_EQ(0u, length);
        for (size_t i = kBlock - 1; i < room.size(); ++i)
            ASSERT_EQ(0x5A, room[i]) << i;
    }
    unsigned char one = 0;
    uint32_t length = 1;
    EXPECT_EQ(-1, Compress(nullptr, 5, &one, &length));
    EXPECT_EQ(-1, Compress(&one, 1, nullptr, &length));
    EXPECT_EQ(-1, Compress(&one, 1, &one, nullptr));
    EXPECT_EQ(-1, Decompress(nullptr, 1, &one, &length));
    EXPECT_EQ(-1, Decompress(&one, 1, &one, nullptr));
}

TEST(VtPackTest, RefusesDamagedTruncatedAndTrailingStreams)
{
    const auto raw = TextBytes(kBlock);
    const auto packed = Packed(raw);
    std::vector<unsigned char> room(kBlock);
    struct Case
    {
        const char* m_name;
        std::vector<unsigned char> m_input;
    };
    std::vector<Case> cases;
    auto flipped = packed;
    flipped[flipped.size() / 2] ^= 0x40;
    cases.push_back({"a bit flipped inside", flipped});
    auto checksum = packed;
    checksum.back() ^= 0x01;
    cases.push_back({"its Adler-32 damaged", checksum});
    cases.push_back({"cut short", std::vector<unsigned char>(packed.begin(), packed.end() - 5)});
    auto trailing = packed;
    trailing.push_back(0);
    cases.push_back({"followed by a byte", trailing});
    cases.push_back({"not a stream at all", TextBytes(200)});
    cases.push_back({"empty", {}});
    for (const auto& c : cases) {
        uint32_t length = kBlock;
        const unsigned char* input = c.m_input.empty() ? room.data() : c.m_input.data();
        EXPECT_EQ(-1, Decompress(input, static_cast<uint32_t>(c.m_input.size()), room.data(), &length)) << c.m_name;
        EXPECT_EQ(0u, length) << c.m_name;
    }
}

TEST(VtPackTest, PackedBlockIsAStreamPythonsZlibReads)
{
    KW_TEST_REQUIRE_TOOL("python3");
    const std::string folder = KwTestMakeTempDir("vtpack");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const auto raw = TextBytes(kBlock - 100);
    const auto packed = Packed(raw);
    {
        std::ofstream out(folder + "/block.z", std::ios::binary);
        out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
        std::ofstream plain(folder + "/block.raw", std::ios::binary);
        plain.write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
    }
    const std::string script = "import sys, zlib\n"
                               "packed = open(sys.argv[1], 'rb').read()\n"
                               "raw = open(sys.argv[2], 'rb').read()\n"
                               "print('same' if zlib.decompress(packed) == raw else 'differs')\n";
    KwTestCommandResult result =
        KwTestRunCommand({"python3", "-c", script, folder + "/block.z", folder + "/block.raw"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("same\n", result.output);
    EXPECT_TRUE(KwTestRemoveTree(folder));
}
