// The applause the handclap plays: a short mono PCM wave beside the client core, made by sox in the build.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConfManage.h"
#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"
#include "MeetCoreFiles.h"

namespace {

// Reads Handclap.wav from the client core's directory and checks its header fields, then its
// length and its loudest sample. Word and Half copy the fields with memcpy, so an unaligned offset
// does no harm, and they take the file's little-endian bytes in the machine's own order. Neither
// checks its offset, so the file size has to be asserted first.
uint32_t Word(const std::string& aBytes, size_t aAt)
{
    uint32_t value = 0;
    std::memcpy(&value, aBytes.data() + aAt, sizeof(value));
    return value;
}

uint16_t Half(const std::string& aBytes, size_t aAt)
{
    uint16_t value = 0;
    std::memcpy(&value, aBytes.data() + aAt, sizeof(value));
    return value;
}

} // namespace

TEST(HandclapSoundTest, TheApplauseIsAShortMonoWaveBesideTheClientCore)
{
    CKwString folder;
    GetModuleDirectory(GetMeetCoreModule(), folder);
    const std::string bytes = KwTestReadFile(KwPlatformToNativePath((folder + "Handclap.wav").c_str()));
    // All the header offsets read below lie within these 44 bytes, and the subtraction for the
    // sample count cannot wrap.
    ASSERT_GE(bytes.size(), 44u) << "the build makes it with sox";
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
    EXPECT_EQ(Word(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Half(bytes, 20), 1) << "PCM";
    EXPECT_EQ(Half(bytes, 22), 1) << "mono";
    const uint32_t rate = Word(bytes, 24);
    EXPECT_EQ(rate, 16000u);
    EXPECT_EQ(Half(bytes, 34), 16);
    // Under a second, and not silence.
    const size_t samples = (bytes.size() - 44) / 2;
    // At 16000 samples a second this asks for more than 1600 samples, a tenth of a second.
    EXPECT_GT(samples, rate / 10);
    EXPECT_LT(samples, rate);
    int peak = 0;
    for (size_t i = 0; i < samples; ++i) {
        // The cast to int16_t restores the sign, and widening to int before abs keeps -32768 in
        // range.
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(Half(bytes, 44 + 2 * i)))));
    }
    EXPECT_GT(peak, 3000);
}
