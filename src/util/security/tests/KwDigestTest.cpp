/*
 * Checks MD5, KwSha and KwHmac against published test vectors and the openssl tool, then against
 * null buffers, negative lengths and unknown types. Md5Hex, ShaHex and HmacHex each hash a string
 * into a local buffer, check that the returned pointer is that buffer, and give the digest as hex
 * for comparison. The MD5 tests also drive the piecewise calls and the bare block function, which
 * must agree with the one-shot result. Output written without a caller's buffer lands in storage
 * that later calls overwrite, so those tests read a digest before making the next call.
 */
#include <gtest/gtest.h>

#include <string>

#include "KwCrypto.h"
#include "KwMd5.h"
#include "KwTestMd5Vectors.h"
#include "KwTestTool.h"
#include "SecurityTestUtil.h"

namespace {

std::string Md5Hex(const std::string& aData)
{
    unsigned char digest[16];
    EXPECT_EQ(MD5(SecU8(aData), aData.size(), digest), digest);
    return SecHex(digest, 16);
}

std::string ShaHex(int aType, const std::string& aData)
{
    unsigned char out[64];
    unsigned char* written = KwSha(aType, SecU8(aData), static_cast<int>(aData.size()), out);
    EXPECT_EQ(written, out);
    // KwSha reports no length, so it is worked out from the type: 20, 32 or 64 bytes. A null
    // return gives an empty string, which matches no expected digest.
    return written ? SecHex(out, aType == KW_DIGEST_SHA1 ? 20 : aType == KW_DIGEST_SHA256 ? 32 : 64) : "";
}

std::string HmacHex(int aType, const std::string& aKey, const std::string& aData)
{
    unsigned char out[64];
    // KwHmac reports the digest length itself, so the hex covers as many bytes as it claims, and a
    // wrong length fails the comparison as well.
    unsigned int length = 0;
    unsigned char* written = KwHmac(aType, SecU8(aKey), static_cast<int>(aKey.size()), SecU8(aData),
                                    static_cast<int>(aData.size()), out, &length);
    EXPECT_EQ(written, out);
    return written ? SecHex(out, length) : "";
}

} // namespace

TEST(KwMd5Test, ReproducesTheRfc1321Suite)
{
    for (const KwTestMd5Vector& c : kKwTestMd5Vectors)
        EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text;
}

TEST(KwMd5Test, UpdatesInPiecesGiveTheOneShotDigest)
{
    const std::string data = SecRandomBytes(300, 7);
    const std::string whole = Md5Hex(data);
    // The splits sit at the ends, where one update is empty, and around the 64-byte block. With
    // 63, the second call fills the buffer with 1 byte, compresses 3 whole blocks straight from
    // the input and keeps the last 44 for MD5Final.
    for (size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u, 300u}) {
        // A new context for each split, because MD5Final wipes the one it is given.
        KwMD5Context ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, SecU8(data), static_cast<unsigned>(split));
        MD5Update(&ctx, SecU8(data) + split, static_cast<unsigned>(data.size() - split));
        unsigned char digest[16];
        MD5Final(digest, &ctx);
        EXPECT_EQ(SecHex(digest, 16), whole) << split;
    }
}

TEST(KwMd5Test, TransformIsTheCompressionOfOneBlock)
{
    // The empty message is one padded block: 0x80, zeros, a bit count of 0.
    KwMD5Context ctx;
    MD5Init(&ctx);
    unsigned char block[64] = {0x80};
    MD5Transform(ctx.state, block);
    unsigned char digest[16];
    // The digest is the state words written low byte first, as MD5Final does; this path skips
    // MD5Final, so the test has to do it.
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<unsigned char>(ctx.state[i / 4] >> (8 * (i % 4)));
    EXPECT_EQ(SecHex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(KwMd5Test, AgreesWithOpensslOnALargeBuffer)
{
    KW_TEST_REQUIRE_TOOL("openssl");
    CSecOpenssl openssl;
    // 100003 is 1562 blocks and 35 bytes: one block goes through the buffer, 1561 are compressed
    // directly, and the rest is padded at the end.
    const std::string data = SecRandomBytes(100003, 11);
    std::string theirs;
    ASSERT_TRUE(openssl.RunOnFile("dgst -md5 -binary", data, theirs));
    EXPECT_EQ(Md5Hex(data), SecHex(theirs));
}

TEST(KwMd5Test, RefusesMissingBuffers)
{
    unsigned char digest[16] = {0};
    EXPECT_EQ(MD5(nullptr, 3, digest), nullptr);
    EXPECT_EQ(MD5(SecU8("abc"), 3, nullptr), nullptr);
    // A null input is allowed when the length is 0 and gives the digest of the empty message, the
    // same value as in the block test above.
    EXPECT_EQ(MD5(nullptr, 0, digest), digest);
    EXPECT_EQ(SecHex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(KwShaTest, ReproducesTheFips180Examples)
{
    // At 56 bytes the message leaves no room for the 0x80 byte and the 8-byte length in its
    // 64-byte block, so SHA-1 and SHA-256 need a second one.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(ShaHex(KW_DIGEST_SHA1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ShaHex(KW_DIGEST_SHA1, two), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(ShaHex(KW_DIGEST_SHA256, "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ShaHex(KW_DIGEST_SHA256, two), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(ShaHex(KW_DIGEST_SHA256, ""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ShaHex(KW_DIGEST_SHA512, "abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423"
              "643ce80e2a9ac94fa54ca49f");
}

TEST(KwHmacTest, ReproducesTheRfc4231AndRfc2202Cases)
{
    // Longer than the block of SHA-256 (64 bytes) and that of SHA-512 (128 bytes), so HMAC must
    // hash the key first in both cases.
    const std::string longKey(131, '\xaa');
    const struct
    {
        int type;
        std::string key;
        std::string data;
        const char* mac;
    } cases[] = {
        {KW_DIGEST_SHA256, std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {KW_DIGEST_SHA512, std::string(20, '\x0b'), "Hi There",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb6"
         "1f1702e696c203a126854"},
        {KW_DIGEST_SHA256, "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {KW_DIGEST_SHA512, "Jefe", "what do ya want for nothing?",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4"
         "a6b4b636e070a38bce737"},
        {KW_DIGEST_SHA256, std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {KW_DIGEST_SHA512, SecFromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f1974112"
         "0c4f2de2adebeb10a298dd"},
        {KW_DIGEST_SHA256, longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {KW_DIGEST_SHA512, longKey,
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0"
         "446065c97440fa8c6a58"},
        {KW_DIGEST_SHA1, std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {KW_DIGEST_SHA1, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    };
    // The key, the data and the type all vary; the message names only the data, so two failures
    // with the same text can differ in type.
    for (const auto& c : cases)
        EXPECT_EQ(HmacHex(c.type, c.key, c.data), c.mac) << c.data;
}

TEST(KwDigestTest, WithoutABufferTheLibrarysOwnIsWrittenAndReused)
{
    unsigned int length = 0;
    // The digest is checked before the next call, which writes to the same place. That second call
    // also passes a null length pointer, which must be accepted.
    unsigned char* first =
        KwHmac(KW_DIGEST_SHA1, SecU8("Jefe"), 4, SecU8("what do ya want for nothing?"), 28, nullptr, &length);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(SecHex(first, 20), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(KwHmac(KW_DIGEST_SHA1, SecU8("k"), 1, SecU8("d"), 1, nullptr, nullptr), first);

    unsigned char* sha = KwSha(KW_DIGEST_SHA256, SecU8("abc"), 3, nullptr);
    ASSERT_NE(sha, nullptr);
    EXPECT_EQ(SecHex(sha, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(KwSha(KW_DIGEST_SHA256, SecU8("x"), 1, nullptr), sha);
    // SHA-256 and SHA-512 results live in different buffers, so a call for one type leaves the
    // other's last digest in place.
    EXPECT_NE(KwSha(KW_DIGEST_SHA512, SecU8("x"), 1, nullptr), sha);
}

TEST(KwDigestTest, UnknownTypesAndBadArgumentsComputeNothing)
{
    unsigned char out[64];
    // A marker value: the refused calls in the loop must leave the length as it was, which is
    // checked right after it.
    unsigned int length = 99;
    for (int type : {0, 4, -1}) {
        EXPECT_EQ(KwSha(type, SecU8("abc"), 3, out), nullptr) << type;
        EXPECT_EQ(KwHmac(type, SecU8("k"), 1, SecU8("abc"), 3, out, &length), nullptr) << type;
    }
    EXPECT_EQ(length, 99u);
    // A null pointer is refused together with a non-zero length, and a negative length even with a
    // valid pointer; for KwHmac the same is tried on the key and on the data.
    EXPECT_EQ(KwSha(KW_DIGEST_SHA1, nullptr, 3, out), nullptr);
    EXPECT_EQ(KwSha(KW_DIGEST_SHA1, SecU8("abc"), -1, out), nullptr);
    EXPECT_EQ(KwHmac(KW_DIGEST_SHA1, nullptr, 1, SecU8("abc"), 3, out, &length), nullptr);
    EXPECT_EQ(KwHmac(KW_DIGEST_SHA1, SecU8("k"), 1, SecU8("abc"), -3, out, &length), nullptr);
    // An empty key is a key.
    ASSERT_EQ(KwHmac(KW_DIGEST_SHA256, nullptr, 0, SecU8("abc"), 3, out, &length), out);
    EXPECT_EQ(SecHex(out, length), "fd7adb152c05ef80dccf50a1fa4c05d5a3ec6da95575fc312ae7c5d091836351");
}
