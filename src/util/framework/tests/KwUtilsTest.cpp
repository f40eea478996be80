#include "KwUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "KwPlatformClock.h"
#include "KwPlatformCom.h"
#include "KwPlatformWinsock.h"
#include "KwTestMd5Vectors.h"
#include "KwTestTool.h"

namespace {

std::string Hex(const unsigned char* aBytes, size_t aLength)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < aLength; ++i) {
        out += digits[aBytes[i] >> 4];
        out += digits[aBytes[i] & 15];
    }
    return out;
}

std::string Md5Hex(const std::string& aText)
{
    unsigned char digest[16];
    KwMD5(reinterpret_cast<const unsigned char*>(aText.data()), unsigned(aText.size()), digest);
    return Hex(digest, 16);
}

} // namespace

TEST(KwBase64Test, EncodesRfcVectors)
{
    const struct
    {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        CKwString out = "stale";
        KwBase64Encode(reinterpret_cast<const unsigned char*>(c.plain), unsigned(strlen(c.plain)), out);
        EXPECT_EQ(out, c.encoded) << c.plain;
        KwBase64Decode(c.encoded, out);
        EXPECT_EQ(out, c.plain) << c.encoded;
    }
}

TEST(KwBase64Test, DecodeStopsAtFirstCharacterOutsideTheAlphabet)
{
    const struct
    {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"  \tZm9vYmFy", "foobar"}, // leading blanks and tabs skipped
        {"Zm9v\nYmFy", "foo"}, // a line break ends the text
        {"Zm9vYm==", "foob"}, // six characters then padding: 4 bytes
        {"Zm9vYmE=", "fooba"}, // seven characters then padding: 5 bytes
        {"Zm9vY", "foo"}, // a lone leftover character makes no byte
        {"*Zm9v", ""}, // not Base64 at all
        {"Zm9v\xC3\xA9YmFy", "foo"}, // bytes of 0x80 and above end it
    };
    for (const auto& c : cases) {
        CKwString out;
        KwBase64Decode(c.text, out);
        EXPECT_EQ(out, c.bytes) << c.text;
    }
    CKwString out = "x";
    KwBase64Decode(nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST(KwBase64Test, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    for (size_t len = 0; len <= all.size(); len += 37) {
        CKwString encoded, decoded;
        KwBase64Encode(reinterpret_cast<const unsigned char*>(all.data()), unsigned(len), encoded);
        EXPECT_EQ(encoded.size() % 4, 0u);
        KwBase64Decode(encoded.c_str(), decoded);
        EXPECT_EQ(decoded, all.substr(0, len));
    }
}

TEST(KwMD5Test, MatchesRfcVectors)
{
    for (const KwTestMd5Vector& c : kKwTestMd5Vectors)
        EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text;
}

TEST(KwMD5Test, IncrementalUpdatesMatchOneShotAtEveryBlockSplit)
{
    std::string data(300, '\0');
    std::mt19937 rng(7);
    for (auto& ch : data)
        ch = char(rng());
    std::string whole = Md5Hex(data);
    for (size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u}) {
        KW_MD5_CTX ctx;
        KwMD5Init(&ctx);
        KwMD5Update(&ctx, reinterpret_cast<const unsigned char*>(data.data()), unsigned(split));
        KwMD5Update(&ctx, reinterpret_cast<const unsigned char*>(data.data()) + split, unsigned(data.size() - split));
        KwMD5Final(&ctx);
        EXPECT_EQ(Hex(ctx.digest, 16), whole) << split;
    }
}

TEST(KwMD5Test, AgreesWithOpenssl)
{
    KW_TEST_REQUIRE_TOOL("openssl");
    char path[] = "/tmp/kwmd5XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string data(100000, '\0');
    std::mt19937 rng(11);
    for (auto& ch : data)
        ch = char(rng());
    ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    close(fd);
    const KwTestCommandResult tool = KwTestRunCommand({"openssl", "dgst", "-md5", "-r", path});
    unlink(path);
    ASSERT_EQ(tool.status, 0);
    EXPECT_EQ(tool.output.substr(0, 32), Md5Hex(data));
}

TEST(KwMD5Test, NullOutputUsesSharedStaticBuffer)
{
    unsigned char* first = KwMD5(reinterpret_cast<const unsigned char*>("abc"), 3, nullptr);
    EXPECT_EQ(Hex(first, 16), "900150983cd24fb0d6963f7d28e17f72");
    unsigned char* second = KwMD5(reinterpret_cast<const unsigned char*>("a"), 1, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Hex(first, 16), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(KwStrCaseRStrTest, FindsLastCaseInsensitiveMatch)
{
    const char* text = "Proxy=HTTP://a;proxy=http://b";
    const struct
    {
        const char* text;
        const char* pattern;
        long offset; // -1: null
    } cases[] = {
        {text, "PROXY=", 15}, {text, "http://", 21}, {text, "proxy=http://b", 15},
        {text, "ftp", -1},    {"ab", "abc", -1},     {"", "a", -1},
        {text, "", -1},       {nullptr, "a", -1},    {"a", nullptr, -1},
        {"aaa", "aa", 1},     {"Xy", "xY", 0},
    };
    for (const auto& c : cases) {
        const char* found = kw_strcaserstr(c.text, c.pattern);
        if (c.offset < 0)
            EXPECT_EQ(found, nullptr) << (c.pattern ? c.pattern : "(null)");
        else
            EXPECT_EQ(found, c.text + c.offset) << c.pattern;
    }
}

TEST(KwGetLocalIPTest, ReturnsAddressOfHostName)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    char name[257] = {0};
    ASSERT_EQ(gethostname(name, 256), 0);
    hostent* host = gethostbyname(name);
    DWORD ip = KwGetLocalIP();
    if (!host) {
        EXPECT_EQ(ip, 0u);
    } else {
        DWORD expected;
        memcpy(&expected, host->h_addr_list[0], 4);
        EXPECT_EQ(ip, expected);
        EXPECT_NE(ip, 0u);
    }
    WSACleanup();
}

TEST(KwCoInitializeTest, NestedCallsStartAndStopComOnce)
{
    EXPECT_EQ(KwCoInitialize(), 0);
    EXPECT_EQ(KwPlatformComInitCount(), 1u);
    EXPECT_EQ(KwCoInitialize(), 0);
    EXPECT_EQ(KwPlatformComInitCount(), 1u);
    KwCoUninitialize();
    EXPECT_EQ(KwPlatformComInitCount(), 1u);
    KwCoUninitialize();
    EXPECT_EQ(KwPlatformComInitCount(), 0u);
    KwCoUninitialize(); // no record: logged, nothing undone
    EXPECT_EQ(KwPlatformComInitCount(), 0u);
}

TEST(KwCoInitializeTest, ComStartedByOtherCodeIsRefusedAndLeftAlone)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(KwCoInitialize(), 10001);
    EXPECT_EQ(KwPlatformComInitCount(), 1u);
    KwCoUninitialize(); // no record was kept
    EXPECT_EQ(KwPlatformComInitCount(), 1u);
    CoUninitialize();
}

TEST(KwCoInitializeTest, EachThreadCountsForItself)
{
    EXPECT_EQ(KwCoInitialize(), 0);
    std::thread other([] {
        EXPECT_EQ(KwCoInitialize(), 0);
        EXPECT_EQ(KwPlatformComInitCount(), 1u);
        KwCoUninitialize();
        EXPECT_EQ(KwPlatformComInitCount(), 0u);
    });
    other.join();
    EXPECT_EQ(KwPlatformComInitCount(), 1u);
    KwCoUninitialize();
}

TEST(GetTickCountExTest, KeepsCountingPastThe32BitWrap)
{
    LONGLONG before = GetTickCountEx();
    KwPlatformClockAdvance(LONGLONG(1) << 32);
    LONGLONG after = GetTickCountEx();
    EXPECT_GE(after - before, LONGLONG(1) << 32);
}
