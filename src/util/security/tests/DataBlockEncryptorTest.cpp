/*
 * Checks CheckSum against fixed sums, and CDataBlockEncryptor against its own round trip, a
 * separate AES decryption by the openssl tool and a fixed envelope. Seal and Open wrap the
 * encryptor's habit of allocating its output, which must go back through Free, and return the
 * result code with the bytes as a string. Keyed makes the encryptors and Sum gives the checksum an
 * envelope is expected to carry.
 */
#include "DataBlockEncryptor.h"

#include <gtest/gtest.h>

#include <string>

#include "CheckSum.h"
#include "KwRandomMT.h"
#include "KwTestTool.h"
#include "SecurityTestUtil.h"

namespace {

const std::string kKey = SecFromHex("000102030405060708090a0b0c0d0e0f");

// A result code with the bytes that came with it. The bytes stay empty after a failure, and the
// initial -1 is neither the 0 nor the 10001 that the tests look for.
struct CSealed
{
    int result = -1;
    std::string bytes;
};

CSealed Seal(CDataBlockEncryptor& aEncryptor, const std::string& aData)
{
    CSealed sealed;
    unsigned char* out = nullptr;
    uint32_t length = 0;
    sealed.result = aEncryptor.Encrypt(SecU8(aData), static_cast<uint32_t>(aData.size()), out, length);
    // Only a successful call is taken to have handed over a buffer; its bytes are copied into the
    // string before it is released.
    if (sealed.result == 0) {
        sealed.bytes.assign(reinterpret_cast<char*>(out), length);
        CDataBlockEncryptor::Free(out);
    }
    return sealed;
}

// Decrypts a copy (Decrypt destroys its input); the result code and the data.
CSealed Open(CDataBlockEncryptor& aEncryptor, std::string aEnvelope)
{
    CSealed opened;
    // Marker values: the failure branch below checks that both are unchanged, so a failed Decrypt
    // leaves its output arguments alone. The marker pointer is only compared, not read or freed.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    uint32_t length = 12345;
    opened.result = aEncryptor.Decrypt(reinterpret_cast<unsigned char*>(aEnvelope.data()),
                                       static_cast<uint32_t>(aEnvelope.size()), out, length);
    if (opened.result == 0) {
        opened.bytes.assign(reinterpret_cast<char*>(out), length);
        CDataBlockEncryptor::Free(out);
    } else {
        EXPECT_EQ(out, reinterpret_cast<unsigned char*>(1)) << "a failed Decrypt handed out a buffer";
        EXPECT_EQ(length, 12345u);
    }
    return opened;
}

CDataBlockEncryptor Keyed(const std::string& aKey)
{
    CDataBlockEncryptor encryptor;
    encryptor.SetKey(SecU8(aKey));
    return encryptor;
}

uint32_t Sum(const std::string& aBytes)
{
    CheckSum sum;
    sum.Add(SecU8(aBytes), static_cast<uint32_t>(aBytes.size()));
    return sum.Get();
}

} // namespace

TEST(CheckSumTest, SumsTheEnciphedBytesInNetworkOrder)
{
    const struct
    {
        std::string bytes;
        // Built with a count, because a string made from a literal would end at the zero byte and
        // be empty.
        uint32_t sum;
    } cases[] = {{std::string(1, '\0'), 217},
                 {"\x01\x02\x03\x04", 466},
                 {"\x12\x34", 387},
                 {"The quick brown fox", 2890},
                 {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Sum(c.bytes), c.sum) << SecHex(c.bytes);

    // An integer must sum like its bytes from high to low: 0x01020304 gives the 466 of the bytes
    // 01 02 03 04, and 0x1234 the 387 of 12 34. Two single-byte adds match that 387 as well, so
    // the split into calls makes no difference.
    CheckSum words;
    words.Add(static_cast<uint32_t>(0x01020304));
    EXPECT_EQ(words.Get(), 466u);
    CheckSum halves;
    halves.Add(static_cast<uint16_t>(0x1234));
    EXPECT_EQ(halves.Get(), 387u);
    CheckSum single;
    single.Add(static_cast<uint8_t>(0x12));
    single.Add(static_cast<uint8_t>(0x34));
    EXPECT_EQ(single.Get(), 387u);
}

TEST(CheckSumTest, ClearAndCopiesCarryTheWholeState)
{
    const std::string text = "The quick brown fox";
    CheckSum sum;
    sum.Add(SecU8("noise"), 5);
    // Taken before Clear, so the copy keeps the state after the five bytes of noise while the
    // original starts again.
    CheckSum copy = sum;
    sum.Clear();
    sum.Add(SecU8(text), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(sum.Get(), 2890u);
    // The copy goes on from where the original was, key included.
    copy.Add(SecU8(text), static_cast<uint32_t>(text.size()));
    CheckSum whole;
    // The same 5 + 19 = 24 bytes in one call, as the reference for the copy that took them in two.
    whole.Add(SecU8("noiseThe quick brown fox"), 24);
    EXPECT_EQ(copy.Get(), whole.Get());
}

TEST(CDataBlockEncryptorTest, EnvelopeSizesFollowThePaddingRule)
{
    // An envelope is 6 bytes plus the data, rounded up to 16: 10 bytes fill exactly 16, while 11
    // make 17 and so take 32. Pairs such as 26 and 27 or 4090 and 4091 sit on both sides of a
    // block edge.
    CDataBlockEncryptor encryptor = Keyed(kKey);
    const struct
    {
        size_t length;
        size_t sealed;
    } cases[] = {{0, 16}, {10, 16}, {11, 32}, {26, 32}, {27, 48}, {1000, 1008}, {4090, 4096}, {4091, 4112}};
    for (const auto& c : cases) {
        const std::string data = SecRandomBytes(c.length, static_cast<unsigned>(c.length));
        CSealed sealed = Seal(encryptor, data);
        ASSERT_EQ(sealed.result, 0);
        EXPECT_EQ(sealed.bytes.size(), c.sealed) << c.length;
        CSealed opened = Open(encryptor, sealed.bytes);
        ASSERT_EQ(opened.result, 0) << c.length;
        EXPECT_EQ(opened.bytes, data);
    }
}

TEST(CDataBlockEncryptorTest, EnvelopeLayoutAndChainingMatchAnOutsideAesDecryption)
{
    KW_TEST_REQUIRE_TOOL("openssl");
    CSecOpenssl openssl;
    CDataBlockEncryptor encryptor = Keyed(kKey);
    // Lengths 0 and 10 give a single block with no chaining to undo. Length 11 gives two, where
    // block 1 is already the last and chains to C0; 40 and 100 give three and seven, which also
    // use the chain to the following block.
    for (size_t length : {0u, 10u, 11u, 40u, 100u}) {
        SCOPED_TRACE(length);
        const std::string data = SecRandomBytes(length, 70u + static_cast<unsigned>(length));
        CSealed sealed = Seal(encryptor, data);
        ASSERT_EQ(sealed.result, 0);
        // Each block deciphered on its own by openssl, then unchained here: B0 = D(C0), Bi = D(Ci) ^ C(i+1),
        // the last block chained to C0.
        std::string plain;
        ASSERT_TRUE(openssl.Run("enc -d -aes-128-ecb -nopad -K " + SecHex(kKey), sealed.bytes, plain));
        ASSERT_EQ(plain.size(), sealed.bytes.size());
        const size_t blocks = plain.size() / 16;
        for (size_t i = 1; i < blocks; ++i) {
            // With three blocks, block 1 is combined with C2 and block 2 with C0. The chain values
            // come from the sealed bytes, which stay unchanged, so the blocks could be done in any
            // order.
            const size_t chain = (i == blocks - 1) ? 0 : (i + 1) * 16;
            for (size_t j = 0; j < 16; ++j)
                plain[i * 16 + j] = static_cast<char>(plain[i * 16 + j] ^ sealed.bytes[chain + j]);
        }
        // The low four bits of byte 5 hold the number of filler bytes, which sit between the
        // 6-byte head and the data. For 11 bytes of data that is 15 - 16 % 16 = 15, and 6 + 15 +
        // 11 = 32.
        const size_t pad = static_cast<unsigned char>(plain[5]) & 15u;
        EXPECT_EQ(pad, 15 - (length + 5) % 16);
        EXPECT_EQ(plain.substr(6 + pad), data);
        // The checksum is stored low byte first and covers everything from byte 4 on, filler
        // included, but not itself.
        const uint32_t stored = uint32_t(uint8_t(plain[0])) | uint32_t(uint8_t(plain[1])) << 8 |
                                uint32_t(uint8_t(plain[2])) << 16 | uint32_t(uint8_t(plain[3])) << 24;
        EXPECT_EQ(stored, Sum(plain.substr(4)));
    }
}

TEST(CDataBlockEncryptorTest, AFlippedBitAnywhereOrAWrongKeyFails)
{
    // A fixed envelope under kKey: a 32-bit sum misses about one change in two thousand, so a fresh random
    // envelope per run would make this test fail now and then; for this one no single flip goes unnoticed.
    const std::string sealed = SecFromHex("f1b3f50502c709779a15a6f10893ab1a1616724ab9520d3474649887f66e189c0d2cd1e5bc"
                                          "3774ca977228f5bde1b4b40519ab07a61b40092a66583ff68a51cbf0fa697cea1e735f8429"
                                          "13d52a1b0244");
    CDataBlockEncryptor encryptor = Keyed(kKey);
    // The untouched envelope has to open first; otherwise the refusals below would show nothing.
    ASSERT_EQ(Open(encryptor, sealed).bytes, "Any flipped bit of this envelope must make its checksum disagree: ok?");
    // The envelope has 80 bytes, so this tries 640 variants, each one bit away from the valid one.
    for (size_t byte = 0; byte < sealed.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = sealed;
            changed[byte] = static_cast<char>(changed[byte] ^ (1 << bit));
            EXPECT_EQ(Open(encryptor, changed).result, 10001) << "byte " << byte << " bit " << bit;
        }
    }
    for (unsigned seed = 0; seed < 20; ++seed) {
        CDataBlockEncryptor other = Keyed(SecRandomBytes(16, seed));
        EXPECT_EQ(Open(other, sealed).result, 10001) << seed;
    }
}

TEST(CDataBlockEncryptorTest, RefusesLengthsThatAreNoEnvelope)
{
    CDataBlockEncryptor encryptor = Keyed(kKey);
    // Zero is refused too: even empty data seals to 16 bytes, so an envelope has at least one
    // block.
    for (size_t length : {0u, 1u, 15u, 17u, 31u, 33u})
        EXPECT_EQ(Open(encryptor, std::string(length, 'z')).result, 10001) << length;
    unsigned char* out = nullptr;
    uint32_t outLength = 0;
    EXPECT_EQ(encryptor.Decrypt(nullptr, 16, out, outLength), 10001);
    EXPECT_EQ(encryptor.Encrypt(nullptr, 3, out, outLength), 10001);
    EXPECT_EQ(out, nullptr);
}

TEST(CDataBlockEncryptorTest, KeyStateAndCopies)
{
    CDataBlockEncryptor none;
    EXPECT_FALSE(none.IsKeySet());
    // No key ever given: refused rather than enciphered with nothing.
    EXPECT_EQ(Seal(none, "abc").result, 10001);
    // Sixteen bytes is a possible envelope length, so the length is not what gets this refused.
    EXPECT_EQ(Open(none, std::string(16, 'a')).result, 10001);

    CDataBlockEncryptor keyed = Keyed(kKey);
    EXPECT_TRUE(keyed.IsKeySet());
    CSealed sealed = Seal(keyed, "secret words");
    ASSERT_EQ(sealed.result, 0);

    // Copies carry the key; UnsetKey only clears the mark.
    CDataBlockEncryptor copy(keyed);
    EXPECT_EQ(Open(copy, sealed.bytes).bytes, "secret words");
    // Starts with a different key, so opening the envelope shows that the assignment replaced it.
    CDataBlockEncryptor assigned = Keyed(SecRandomBytes(16, 99));
    assigned = keyed;
    EXPECT_EQ(Open(assigned, sealed.bytes).bytes, "secret words");
    keyed.UnsetKey();
    EXPECT_FALSE(keyed.IsKeySet());
    EXPECT_EQ(Open(keyed, sealed.bytes).bytes, "secret words");
}

TEST(CDataBlockEncryptorTest, RandomBytesDoNotComeFromTheSeededGenerator)
{
    // Two envelopes of the same data under the same key, with the process generator seeded alike before each:
    // still different, since the filler comes from the operating system.
    CDataBlockEncryptor encryptor = Keyed(kKey);
    seedMT(1);
    CSealed first = Seal(encryptor, "same data");
    seedMT(1);
    CSealed second = Seal(encryptor, "same data");
    ASSERT_EQ(first.result, 0);
    ASSERT_EQ(second.result, 0);
    EXPECT_NE(first.bytes, second.bytes);
}
