#include "ZrCrypto.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "KwTestMd5Vectors.h"
#include "KwTestTool.h"
#include "KwTestTempDir.h"

namespace {

const unsigned char kKey[32] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A,
                                0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};
// The vector every call uses; peers that decrypt a frame use the same one.
const char* const kIvHex = "5ac31e7709b462d83f914ce6208bf517";

// Never empty storage, so that an empty text still has an address.
std::vector<uint8_t> Data(size_t aLength)
{
    std::vector<uint8_t> data;
    data.reserve(aLength + 1);
    data.resize(aLength);
    for (size_t i = 0; i < aLength; ++i) {
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return data;
}

std::string Hex(const uint8_t* aBytes, size_t aCount)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < aCount; ++i) {
        text += kDigits[aBytes[i] >> 4];
        text += kDigits[aBytes[i] & 15];
    }
    return text;
}

TEST(ZrCryptoTest, BlockModeFramesAndRoundTrips)
{
    struct Case
    {
        int32_t length;
        int32_t cipher;
    } cases[] = {{12, 16}, {13, 32}, {0, 16}, {1, 16}, {27, 32}, {28, 32}, {29, 48}, {1000, 1008}};
    for (const int32_t keyLength : {16, 24, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << keyLength << " " << c.length);
            const std::vector<uint8_t> plain = Data(c.length);
            std::vector<uint8_t> sealed(c.cipher + 16, 0xCC);
            int32_t sealedLength = -1;
            ASSERT_EQ(Zr_CryptoEncrypt(plain.data(), c.length, kKey, keyLength, 1, sealed.data(), &sealedLength, 0), 1);
            EXPECT_EQ(sealedLength, c.cipher);
            EXPECT_EQ(sealed[c.cipher], 0xCC) << "wrote past the rounded length";
            std::vector<uint8_t> opened(c.cipher, 0);
            int32_t openedLength = -1;
            ASSERT_EQ(
                Zr_CryptoEncrypt(sealed.data(), sealedLength, kKey, keyLength, 0, opened.data(), &openedLength, 0), 1);
            ASSERT_EQ(openedLength, c.length);
            EXPECT_EQ(std::vector<uint8_t>(opened.begin(), opened.begin() + c.length), plain);
        }
    }
}

TEST(ZrCryptoTest, RefusesWhatCannotBeFramedOrOpened)
{
    const std::vector<uint8_t> plain = Data(64);
    std::vector<uint8_t> out(128);
    int32_t length = 0;
    struct Case
    {
        const char* name;
        const void* data;
        int32_t length;
        const void* key;
        int32_t keyLength;
        int encrypt;
        void* out;
        int32_t* outLength;
        int stream;
    } cases[] = {
        {"null data", nullptr, 16, kKey, 16, 1, out.data(), &length, 0},
        {"null key", plain.data(), 16, nullptr, 16, 1, out.data(), &length, 0},
        {"null out", plain.data(), 16, kKey, 16, 1, nullptr, &length, 0},
        {"null length", plain.data(), 16, kKey, 16, 1, out.data(), nullptr, 0},
        {"key 0", plain.data(), 16, kKey, 0, 1, out.data(), &length, 0},
        {"key 15", plain.data(), 16, kKey, 15, 1, out.data(), &length, 0},
        {"key 17", plain.data(), 16, kKey, 17, 1, out.data(), &length, 1},
        {"key 33", plain.data(), 16, kKey, 33, 0, out.data(), &length, 0},
        {"negative", plain.data(), -3, kKey, 16, 1, out.data(), &length, 0},
        {"negative stream", plain.data(), -1, kKey, 16, 1, out.data(), &length, 1},
        {"too long to frame", plain.data(), 0x7FFFFFF0, kKey, 16, 1, out.data(), &length, 0},
        {"decrypt 15", plain.data(), 15, kKey, 16, 0, out.data(), &length, 0},
        {"decrypt 24", plain.data(), 24, kKey, 16, 0, out.data(), &length, 0},
        {"decrypt 0", plain.data(), 0, kKey, 16, 0, out.data(), &length, 0},
        {"decrypt negative", plain.data(), -16, kKey, 16, 0, out.data(), &length, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Zr_CryptoEncrypt(c.data, c.length, c.key, c.keyLength, c.encrypt, c.out, c.outLength, c.stream), 0)
            << c.name;
    }
    // A foreign cipher text opens to a length word that does not fit (with near certainty for random bytes).
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> junk = Data(32);
        junk[0] = static_cast<uint8_t>(i);
        refused += 1 - Zr_CryptoEncrypt(junk.data(), 32, kKey, 16, 0, out.data(), &length, 0);
    }
    EXPECT_GE(refused, 19);
}

TEST(ZrCryptoTest, StreamModeTwiceGivesThePlainTextBack)
{
    for (const int32_t keyLength : {16, 24, 32}) {
        for (const int32_t size : {0, 1, 15, 16, 17, 100}) {
            SCOPED_TRACE(testing::Message() << keyLength << " " << size);
            const std::vector<uint8_t> plain = Data(size);
            std::vector<uint8_t> once(size + 1), twice(size + 1);
            int32_t onceLength = -1;
            int32_t twiceLength = -1;
            ASSERT_EQ(Zr_CryptoEncrypt(plain.data(), size, kKey, keyLength, 0, once.data(), &onceLength, 1), 1);
            ASSERT_EQ(onceLength, size);
            if (size > 4) {
                EXPECT_NE(std::vector<uint8_t>(once.begin(), once.begin() + size), plain);
            }
            ASSERT_EQ(Zr_CryptoEncrypt(once.data(), size, kKey, keyLength, 1, twice.data(), &twiceLength, 1), 1);
            ASSERT_EQ(twiceLength, size);
            EXPECT_EQ(std::vector<uint8_t>(twice.begin(), twice.begin() + size), plain);
        }
    }
}

// The frame and the stream are plain AES with the fixed vector, as the openssl tool computes them.
TEST(ZrCryptoTest, MatchesTheOpensslTool)
{
    KW_TEST_REQUIRE_TOOL("openssl");
    const std::string folder = KwTestMakeTempDir("zrcrypto");
    ASSERT_FALSE(folder.empty());
    for (const int32_t keyLength : {16, 32}) {
        for (const bool stream : {false, true}) {
            const int32_t size = 45;
            SCOPED_TRACE(testing::Message() << keyLength << (stream ? " ofb" : " cbc"));
            const std::vector<uint8_t> plain = Data(size);
            std::vector<uint8_t> frame;
            if (stream) {
                frame = plain;
            } else {
                frame = {static_cast<uint8_t>(size), 0, 0, 0};
                frame.insert(frame.end(), plain.begin(), plain.end());
                frame.resize((frame.size() + 15) & ~size_t(15), 0);
            }
            const std::string input = folder + "/input";
            std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()), frame.size());
            const std::string mode = std::string("aes-") + std::to_string(keyLength * 8) + (stream ? "-ofb" : "-cbc");
            const KwTestCommandResult tool = KwTestRunCommand(
                {"openssl", "enc", "-" + mode, "-nopad", "-K", Hex(kKey, keyLength), "-iv", kIvHex, "-in", input});
            ASSERT_EQ(tool.status, 0);
            std::vector<uint8_t> mine(frame.size() + 16);
            int32_t length = 0;
            ASSERT_EQ(Zr_CryptoEncrypt(plain.data(), size, kKey, keyLength, 1, mine.data(), &length, stream ? 1 : 0),
                      1);
            ASSERT_EQ(static_cast<size_t>(length), tool.output.size());
            EXPECT_EQ(Hex(mine.data(), length),
                      Hex(reinterpret_cast<const uint8_t*>(tool.output.data()), tool.output.size()));
        }
    }
    KwTestRemoveTree(folder);
}

TEST(ZrCryptoTest, Md5OfTheRfcVectors)
{
    for (const KwTestMd5Vector& v : kKwTestMd5Vectors) {
        const std::string text = v.text;
        SCOPED_TRACE(text);
        unsigned char digest[16] = {};
        EXPECT_EQ(Zr_MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest), digest);
        EXPECT_EQ(Hex(digest, 16), v.digest);
        // In pieces through a context.
        MD5_CTX context;
        EXPECT_EQ(Zr_MD5Init(&context), &context);
        for (size_t at = 0; at < text.size(); at += 7) {
            EXPECT_EQ(Zr_MD5Update(&context, text.data() + at, std::min<size_t>(7, text.size() - at)), 1);
        }
        unsigned char pieces[16] = {};
        EXPECT_EQ(Zr_MD5Final(pieces, &context), 1);
        EXPECT_EQ(Hex(pieces, 16), v.digest);
    }
    // One block by hand: "abc", the 0x80 end mark and the bit count 24. The chaining words are then the digest.
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    block[56] = 24;
    MD5_CTX context;
    Zr_MD5Init(&context);
    Zr_MD5Transform(&context, block);
    unsigned char words[16];
    for (int i = 0; i < 4; ++i) {
        const uint32_t w = i == 0 ? context.A : i == 1 ? context.B : i == 2 ? context.C : context.D;
        for (int b = 0; b < 4; ++b) {
            words[i * 4 + b] = static_cast<uint8_t>(w >> (8 * b));
        }
    }
    EXPECT_EQ(Hex(words, 16), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
