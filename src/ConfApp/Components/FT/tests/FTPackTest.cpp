// The packing binding and its rule, and the block frame: which names travel raw, the threshold, the host
// program's folder as the only place the library is looked for, and every damaged frame refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CFTPackLibrary.h"
#include "FTBlockFrame.h"
#include "KwPlatformModules.h"
#include "KwTestTempDir.h"

namespace {

// The pattern is exactly 11 characters, so i % 11 stops before the string's terminating zero. The
// same 11 bytes over and over give a block that packs well.
std::vector<unsigned char> Text(size_t aSize)
{
    std::vector<unsigned char> out(aSize);
    for (size_t i = 0; i < aSize; ++i)
        out[i] = static_cast<unsigned char>("abcabcabd\r\n"[i % 11]);
    return out;
}

// The seed is fixed and the standard defines the generator's sequence, so each run gets the same
// bytes. The cast keeps the low byte of each number; such bytes have no pattern a packer could
// use.
std::vector<unsigned char> Noise(size_t aSize)
{
    std::mt19937 generator(5);
    std::vector<unsigned char> out(aSize);
    for (auto& byte : out)
        byte = static_cast<unsigned char>(generator());
    return out;
}

// Lengths in a frame are little-endian: the bytes 40 1F 00 00 read as 0x1F40, which is 8000. The
// caller keeps aAt + 3 inside the vector, as nothing is checked here.
uint32_t U32At(const std::vector<unsigned char>& aFrame, size_t aAt)
{
    return uint32_t(aFrame[aAt]) | uint32_t(aFrame[aAt + 1]) << 8 | uint32_t(aFrame[aAt + 2]) << 16 |
           uint32_t(aFrame[aAt + 3]) << 24;
}

} // namespace

TEST(CFTPackLibraryTest, CompressedTypesTravelRaw)
{
    struct Case
    {
        const char* m_path;
        bool m_compressed;
    };
    // Only the part after the last full stop of the last path component counts, whatever its case,
    // and it has to match whole. So archive.tar.gz is judged by gz, C:\a.zip\file has no extension
    // at all, and zipx is not zip.
    const Case cases[] = {
        {"report.ZIP", true},
        {"Photo.JPeG", true},
        {"movie.RMVB", true},
        {"archive.tar.gz", true},
        {"data.cab", true},
        {"C:\\x\\song.mp3", true},
        {"a.z", true},
        {"b.rm", true},
        {"readme", false},
        {"C:\\dir.old\\readme", false},
        {"C:\\a.zip\\file", false},
        {"notes.txt", false},
        {"trailing.", false},
        {".", false},
        {"", false},
        {"x.zipx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m_compressed, CFTPackLibrary::IsCompressedFileType(c.m_path)) << c.m_path;
    EXPECT_FALSE(CFTPackLibrary::IsCompressedFileType(nullptr));
}

TEST(CFTPackLibraryTest, LoadsOnlyFromTheHostProgramsFolder)
{
    CFTPackLibrary pack;
    // Fatal on failure, because the module handle and the copy made further down need the library
    // in memory.
    ASSERT_TRUE(pack.Load()) << "libvtpack.so beside the test program";
    EXPECT_TRUE(pack.IsLoaded());
    // The same name in another case keeps the library.
    pack.SetName("VTPACK.DLL");
    EXPECT_TRUE(pack.IsLoaded());

    // A copy under another name that a bare load would find through the module path is not found: only the host
    // program's folder counts.
    const std::string folder = KwTestMakeTempDir("ftpack");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    // Has to run while the library is still loaded: the path comes from its module handle, and
    // SetName with another name lets the library go.
    const std::string own = KwPlatformModulePath(GetModuleHandleA("vtpack.dll"));
    ASSERT_FALSE(own.empty());
    std::filesystem::copy_file(own, folder + "/libvtpackaside.so");
    // The variable belongs to the whole process. Up to the unsetenv there are only EXPECT checks,
    // which do not leave the test, so a failed one cannot carry the setting into later tests.
    setenv("KW_MODULE_PATH", folder.c_str(), 1);
    pack.SetName("vtpackaside.dll");
    // A name that differs by more than case drops the library at once, before the next Load is
    // tried.
    EXPECT_FALSE(pack.IsLoaded());
    EXPECT_FALSE(pack.Load());
    unsigned char in[2000] = {};
    unsigned char out[2000] = {};
    uint32_t length = sizeof(out);
    // Without a library both calls answer -1, though the buffers and the length passed in are
    // valid ones.
    EXPECT_EQ(-1, pack.Compress(in, sizeof(in), out, &length));
    EXPECT_EQ(-1, pack.Decompress(in, sizeof(in), out, &length));
    unsetenv("KW_MODULE_PATH");
    pack.SetName(nullptr);
    EXPECT_FALSE(pack.Load());
    EXPECT_TRUE(KwTestRemoveTree(folder));
}

TEST(FTBlockFrameTest, PacksOnlyPastTheThresholdAndOnlyWhenSmaller)
{
    CFTPackLibrary pack;
    // One buffer serves all the cases, so a frame begins on top of the last one's bytes. The flag
    // at byte 8 therefore has to be written for raw frames too, or the 1 of a packed block would
    // remain.
    std::vector<unsigned char> frame(kFTMaxFrame);
    struct Case
    {
        const char* m_name;
        std::vector<unsigned char> m_raw;
        bool m_mayPack;
        bool m_packed;
    };
    // 1024 bytes still go raw and 1025 are packed, so the threshold itself is not past it. The
    // last three columns of reasons for going raw are a packed file type, data that does not
    // shrink and a block that is too short.
    const Case cases[] = {
        {"1024 bytes of text", Text(1024), true, false},
        {"1025 bytes of text", Text(1025), true, true},
        {"a full block of text", Text(kFTBlockSize), true, true},
        {"text of a packed type", Text(kFTBlockSize), false, false},
        {"noise that does not shrink", Noise(kFTBlockSize), true, false},
        {"one byte", Text(1), true, false},
    };
    for (const Case& c : cases) {
        const uint32_t raw = uint32_t(c.m_raw.size());
        // Load is not called here: a library object with its default name is enough for the frame
        // to come out packed.
        const uint32_t size = FTBuildBlockFrame(pack, c.m_mayPack, c.m_raw.data(), raw, frame.data());
        EXPECT_EQ(raw, U32At(frame, 0)) << c.m_name;
        EXPECT_EQ(c.m_packed ? 1 : 0, frame[8]) << c.m_name;
        if (c.m_packed) {
            EXPECT_LT(U32At(frame, 4), raw) << c.m_name;
        } else {
            // In a raw frame both length fields hold the same number and the data follows the head
            // unchanged.
            EXPECT_EQ(raw, U32At(frame, 4)) << c.m_name;
            EXPECT_EQ(0, std::memcmp(frame.data() + kFTFrameHead, c.m_raw.data(), raw)) << c.m_name;
        }
        EXPECT_EQ(kFTFrameHead + U32At(frame, 4), size) << c.m_name;
        std::vector<unsigned char> back(kFTBlockSize);
        uint32_t length = 0;
        ASSERT_TRUE(FTOpenBlockFrame(pack, frame.data(), size, back.data(), length)) << c.m_name;
        ASSERT_EQ(raw, length) << c.m_name;
        EXPECT_EQ(0, std::memcmp(back.data(), c.m_raw.data(), raw)) << c.m_name;
    }
}

TEST(FTBlockFrameTest, WithoutTheLibraryBlocksGoRawAndPackedOnesAreRefused)
{
    CFTPackLibrary pack;
    std::vector<unsigned char> packed(kFTMaxFrame);
    const auto raw = Text(8000);
    const uint32_t size = FTBuildBlockFrame(pack, true, raw.data(), 8000, packed.data());
    ASSERT_EQ(1, packed[8]);

    CFTPackLibrary none;
    none.SetName("novtpack.dll");
    std::vector<unsigned char> frame(kFTMaxFrame);
    EXPECT_EQ(kFTFrameHead + 8000, FTBuildBlockFrame(none, true, raw.data(), 8000, frame.data()));
    EXPECT_EQ(0, frame[8]);
    std::vector<unsigned char> back(kFTBlockSize);
    // Starts at 1 so that the 0 expected below shows that the refusal itself cleared it.
    uint32_t length = 1;
    EXPECT_FALSE(FTOpenBlockFrame(none, packed.data(), size, back.data(), length));
    EXPECT_EQ(0u, length);
}

TEST(FTBlockFrameTest, RefusesFramesWhoseLengthsPassWhatArrived)
{
    CFTPackLibrary pack;
    std::vector<unsigned char> good(kFTMaxFrame);
    const auto raw = Text(5000);
    const uint32_t packedSize = FTBuildBlockFrame(pack, true, raw.data(), 5000, good.data());
    ASSERT_EQ(1, good[8]);
    // Takes the frame by value and returns the changed copy, so one good frame serves several
    // cases. The bytes are written in the order U32At reads them.
    auto with = [](std::vector<unsigned char> aFrame, size_t aAt, uint32_t aValue) {
        aFrame[aAt] = static_cast<unsigned char>(aValue);
        aFrame[aAt + 1] = static_cast<unsigned char>(aValue >> 8);
        aFrame[aAt + 2] = static_cast<unsigned char>(aValue >> 16);
        aFrame[aAt + 3] = static_cast<unsigned char>(aValue >> 24);
        return aFrame;
    };
    std::vector<unsigned char> rawFrame(kFTMaxFrame);
    const uint32_t rawSize = FTBuildBlockFrame(pack, false, raw.data(), 5000, rawFrame.data());
    auto flag = good;
    flag[8] = 2;
    auto damaged = good;
    // Flips the fourth byte of the packed data and leaves the head intact, so the lengths and the
    // flag pass and the unpacking has to notice.
    damaged[kFTFrameHead + 3] ^= 0xFF;
    struct Case
    {
        const char* m_name;
        std::vector<unsigned char> m_frame;
        uint32_t m_length;
    };
    // The second case claims one byte more than its vector holds, so it must be refused before the
    // data is read. A packed length equal to packedSize counts the head twice and passes what
    // arrived by kFTFrameHead bytes. 0xFFFFFFF7 plus 9 is 0 in 32 bits, so a sum of head and
    // length that wraps would look small. A raw length of 10 leaves no room for the 5000 bytes
    // that unpack.
    const Case cases[] = {
        {"shorter than its head", good, 8},
        {"longer than any frame", good, kFTMaxFrame + 1},
        {"raw, its raw length past what arrived", rawFrame, rawSize - 1},
        {"raw length past a block", with(rawFrame, 0, kFTBlockSize + 1), rawSize},
        {"raw length of 0xFFFFFFFF", with(rawFrame, 0, 0xFFFFFFFFu), rawSize},
        {"packed, its packed length past what arrived", with(good, 4, packedSize), packedSize},
        {"packed length of 0xFFFFFFF7", with(good, 4, 0xFFFFFFF7u), packedSize},
        {"packed, its raw length past a block", with(good, 0, kFTBlockSize + 1), packedSize},
        {"packed, its raw length too small for the data", with(good, 0, 10), packedSize},
        {"an unknown flag", flag, packedSize},
        {"damaged packed data", damaged, packedSize},
    };
    std::vector<unsigned char> back(kFTBlockSize);
    for (const Case& c : cases) {
        // Set to 7 again for each case, so a refusal that leaves the length alone is seen.
        uint32_t length = 7;
        EXPECT_FALSE(FTOpenBlockFrame(pack, c.m_frame.data(), c.m_length, back.data(), length)) << c.m_name;
        EXPECT_EQ(0u, length) << c.m_name;
    }
}
