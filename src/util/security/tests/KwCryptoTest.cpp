/*
 * Checks KwCryptoEncrypt in its two modes against the openssl command line tool: mode 1 is AES in
 * OFB, mode 0 is AES in CBC over a 4-byte length, the data and a zero fill. Crypt wraps the call
 * for strings and Key supplies keys of the wanted size. The remaining tests feed it buffers and
 * arguments it must refuse, where 10001 stands for encrypted data that does not open, 10005 for a
 * null pointer and 10008 for a bad length or capacity.
 */
#include "KwCrypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwTestTool.h"
#include "SecurityTestUtil.h"

namespace {

// Every participant encrypts from this vector; a change breaks the exchange with other clients.
const char kIvHex[] = "56544f52454c2d49562d30315a33871c";

// The length goes into the seed as well, so the three key sizes are drawn from different seeds:
// 1016, 1024 and 1032.
std::string Key(int aLength)
{
    return SecRandomBytes(static_cast<size_t>(aLength), 1000u + static_cast<unsigned>(aLength));
}

// KwCryptoEncrypt into a buffer of aSize bytes; the result code and the output.
int Crypt(const std::string& aIn, const std::string& aKey, int aEncrypt, int aMode, std::string& aOut, int aSize = -1)
{
    // By default the buffer has 32 spare bytes. Block mode adds at most 19, as when 13 bytes plus
    // the 4-byte length are filled up to 32.
    std::vector<unsigned char> out(aSize < 0 ? aIn.size() + 32 : static_cast<size_t>(aSize) + 1);
    int outLength = -7;
    int rv = KwCryptoEncrypt(SecU8(aIn), static_cast<int>(aIn.size()), SecU8(aKey), static_cast<int>(aKey.size()),
                             aEncrypt, out.data(), &outLength, aMode, aSize < 0 ? static_cast<int>(out.size()) : aSize);
    // The output length is used only after success: the -7 it starts with would turn into a huge
    // size_t.
    aOut.assign(reinterpret_cast<char*>(out.data()), rv == 0 ? static_cast<size_t>(outLength) : 0);
    return rv;
}

} // namespace

TEST(KwCryptoEncryptTest, StreamModeIsAesOfbFromTheFixedVectorAsOpensslComputesIt)
{
    KW_TEST_REQUIRE_TOOL("openssl");
    CSecOpenssl openssl;
    for (int keyLength : {16, 24, 32}) {
        const std::string key = Key(keyLength);
        // Includes empty input and lengths on both sides of a 16-byte block, since a stream mode
        // must return as many bytes as it was given, with no fill.
        for (size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
            SCOPED_TRACE("key " + std::to_string(keyLength) + " length " + std::to_string(length));
            const std::string plain = SecRandomBytes(length, static_cast<unsigned>(length));
            std::string ours;
            ASSERT_EQ(Crypt(plain, key, 1, 1, ours), 0);
            std::string theirs;
            ASSERT_TRUE(openssl.Run("enc -aes-" + std::to_string(keyLength * 8) + "-ofb -nosalt -K " + SecHex(key) +
                                        " -iv " + kIvHex,
                                    plain, theirs));
            EXPECT_EQ(SecHex(ours), SecHex(theirs));
            // The same operation turns it back, whatever the direction flag says.
            std::string back;
            ASSERT_EQ(Crypt(ours, key, 0, 1, back), 0);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(KwCryptoEncryptTest, StreamModeWorksInPlace)
{
    const std::string key = Key(32);
    std::string data = SecRandomBytes(100, 3);
    std::string expected;
    // The reference is computed into a separate string first, because the call below overwrites
    // data.
    ASSERT_EQ(Crypt(data, key, 1, 1, expected), 0);
    int outLength = 0;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(data.data());
    // Input and output are the same pointer, and the capacity is exactly the data length, which is
    // enough in stream mode.
    ASSERT_EQ(KwCryptoEncrypt(bytes, 100, SecU8(key), 32, 1, bytes, &outLength, 1, 100), 0);
    EXPECT_EQ(outLength, 100);
    EXPECT_EQ(data, expected);
}

TEST(KwCryptoEncryptTest, BlockModeIsCbcOverLengthDataAndZerosAsOpensslComputesIt)
{
    KW_TEST_REQUIRE_TOOL("openssl");
    CSecOpenssl openssl;
    const struct
    {
        size_t length;
        size_t encrypted;
    } cases[] = {{12, 16}, {13, 32}, {0, 16}, {28, 32}, {29, 48}, {100, 112}};
    // The sizes follow from the 4-byte length in front, rounded up to 16: 12 + 4 fills one block,
    // 13 + 4 = 17 needs two, and 100 + 4 = 104 becomes 112. Empty data still takes a whole block.
    for (int keyLength : {16, 24, 32}) {
        const std::string key = Key(keyLength);
        for (const auto& c : cases) {
            SCOPED_TRACE("key " + std::to_string(keyLength) + " length " + std::to_string(c.length));
            const std::string plain = SecRandomBytes(c.length, 50u + static_cast<unsigned>(c.length));
            std::string ours;
            ASSERT_EQ(Crypt(plain, key, 1, 0, ours), 0);
            ASSERT_EQ(ours.size(), c.encrypted);

            // Builds the plain text by hand: the length as four bytes, low byte first, then the
            // data. One byte is enough for the value because the longest case is 100.
            std::string framed = std::string(1, char(c.length)) + std::string(3, '\0') + plain;
            // The fill is zeros, and openssl runs with -nopad so that it adds no padding of its
            // own.
            framed.resize(c.encrypted, '\0');
            const std::string cipher =
                "-aes-" + std::to_string(keyLength * 8) + "-cbc -nopad -nosalt -K " + SecHex(key) + " -iv " + kIvHex;
            std::string theirs;
            ASSERT_TRUE(openssl.Run("enc " + cipher, framed, theirs));
            EXPECT_EQ(SecHex(ours), SecHex(theirs));
            std::string opened;
            // Opening the result with openssl as well shows the length and the zero fill as they
            // were really encrypted, without going through the decryption under test.
            ASSERT_TRUE(openssl.Run("enc -d " + cipher, ours, opened));
            EXPECT_EQ(SecHex(opened), SecHex(framed));

            // Empty data comes back too: its embedded length of 0 is a valid length.
            std::string back;
            ASSERT_EQ(Crypt(ours, key, 0, 0, back), 0);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(KwCryptoEncryptTest, BlockModeDecryptionRefusesBadLengths)
{
    KW_TEST_REQUIRE_TOOL("openssl");
    CSecOpenssl openssl;
    const std::string key = Key(32);
    std::string out;
    // None of these is a whole, non-zero number of blocks. Zero is refused because even empty data
    // encrypts to 16 bytes.
    for (size_t length : {0u, 15u, 17u, 24u, 33u})
        EXPECT_EQ(Crypt(std::string(length, 'a'), key, 0, 0, out), 10001) << length;

    // Buffers as a peer could send them, with any embedded length: only 0 to size - 4 opens.
    const struct
    {
        int32_t embedded;
        size_t size;
        // In 16 bytes there is room for 12 of data, so 12 opens and 13 does not; in 32 the limit
        // is 28. The value -1 has to be caught as negative, and 0x7FFFFFFF is the largest int, to
        // which 4 cannot be added without overflow.
        int result;
    } cases[] = {{12, 16, 0},     {13, 16, 10001},        {0, 16, 0}, {28, 32, 0}, {29, 32, 10001},
                 {-1, 32, 10001}, {0x7FFFFFFF, 16, 10001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.embedded);
        // Everything after the length is 'x', the fill included, so the cases that open also show
        // that decryption does not insist on a zero fill.
        std::string framed(c.size, 'x');
        // Writes the length low byte first; the cast to unsigned makes the shift well defined for
        // -1, which becomes four 0xFF bytes.
        for (int i = 0; i < 4; ++i)
            framed[i] = static_cast<char>(uint32_t(c.embedded) >> (8 * i));
        std::string cipher;
        ASSERT_TRUE(
            openssl.Run("enc -aes-256-cbc -nopad -nosalt -K " + SecHex(key) + " -iv " + kIvHex, framed, cipher));
        ASSERT_EQ(Crypt(cipher, key, 0, 0, out), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out, std::string(static_cast<size_t>(c.embedded), 'x'));
        }
    }
}

TEST(KwCryptoEncryptTest, RefusesMissingPointersAndBadArguments)
{
    const std::string key = Key(32);
    unsigned char in[32] = {0};
    unsigned char out[64];
    int outLength = 0;
    // The capacity of 64 is ample for 16 bytes in either mode, so each call here has just the one
    // bad argument.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(KwCryptoEncrypt(nullptr, 16, SecU8(key), 32, 1, out, &outLength, mode, 64), 10005);
        EXPECT_EQ(KwCryptoEncrypt(in, 16, nullptr, 32, 1, out, &outLength, mode, 64), 10005);
        EXPECT_EQ(KwCryptoEncrypt(in, 16, SecU8(key), 32, 1, nullptr, &outLength, mode, 64), 10005);
        EXPECT_EQ(KwCryptoEncrypt(in, 16, SecU8(key), 32, 1, out, nullptr, mode, 64), 10005);
        EXPECT_EQ(KwCryptoEncrypt(in, -1, SecU8(key), 32, 1, out, &outLength, mode, 64), 10008);
        for (int keyLength : {0, 8, 15, 17, 31, 33, 64})
            EXPECT_EQ(KwCryptoEncrypt(in, 16, SecU8(key), keyLength, 1, out, &outLength, mode, 64), 10008) << keyLength;
    }
    // The output buffer must hold what the call writes.
    EXPECT_EQ(KwCryptoEncrypt(in, 12, SecU8(key), 32, 1, out, &outLength, 0, 15), 10008);
    EXPECT_EQ(KwCryptoEncrypt(in, 12, SecU8(key), 32, 1, out, &outLength, 0, 16), 0);
    EXPECT_EQ(KwCryptoEncrypt(in, 13, SecU8(key), 32, 1, out, &outLength, 0, 31), 10008);
    EXPECT_EQ(KwCryptoEncrypt(in, 32, SecU8(key), 32, 0, out, &outLength, 0, 31), 10008);
    EXPECT_EQ(KwCryptoEncrypt(in, 20, SecU8(key), 32, 1, out, &outLength, 1, 19), 10008);
    EXPECT_EQ(KwCryptoEncrypt(in, 20, SecU8(key), 32, 1, out, &outLength, 1, 20), 0);
}
