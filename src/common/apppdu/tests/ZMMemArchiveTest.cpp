// The memory archive: its pinned growth, typed values and counted strings, external-buffer mode, seeking,
// reserving, and reads that never leave the current buffer (a seek may pass it).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KwTestAllocFail.h"
#include "QscTestHex.h"
#include "ZMMemArchive.h"

namespace {

std::string Held(const CZMMemArchive& aArchive)
{
    return std::string(reinterpret_cast<const char*>(aArchive.GetBuffer()), aArchive.GetArchiveSize());
}

DWORD WriteBytes(CZMArchive& aArchive, const std::string& aBytes)
{
    return aArchive.Write(reinterpret_cast<const BYTE*>(aBytes.data()), static_cast<DWORD>(aBytes.size()));
}

} // namespace

TEST(CZMMemArchiveTest, NewArchiveAndLinearGrowth)
{
    CZMMemArchive fresh;
    EXPECT_EQ(0u, fresh.GetArchiveSize());
    EXPECT_EQ(0, fresh.Tell());
    EXPECT_EQ(1024u, fresh.GetBufferSize());
    EXPECT_EQ(1, fresh.GetArchiveType());
    EXPECT_TRUE(fresh.IsGood());

    struct Case
    {
        const char* name;
        int growth;
        std::vector<DWORD> writes;
        std::vector<DWORD> bufferSizes; // after each write
    };
    const Case cases[] = {
        {"1025 bytes", 4096, {1025}, {4096}},
        {"9000 bytes in one write", 4096, {9000}, {12288}},
        {"exactly the first buffer", 4096, {1024}, {1024}},
        {"steps of 1000", 4096, {1000, 1000, 1000, 1000, 1000, 4000}, {1024, 4096, 4096, 4096, 8192, 12288}},
        {"a growth unit of 100", 100, {1025, 100}, {1100, 1200}},
        {"a growth unit below the first buffer", 16, {1000, 40}, {1024, 1040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZMMemArchive archive(c.growth);
        DWORD total = 0;
        for (size_t i = 0; i < c.writes.size(); ++i) {
            const std::string bytes(c.writes[i], static_cast<char>('a' + i));
            ASSERT_EQ(c.writes[i], WriteBytes(archive, bytes));
            total += c.writes[i];
            EXPECT_EQ(c.bufferSizes[i], archive.GetBufferSize()) << "after write " << i;
        }
        EXPECT_EQ(total, archive.GetArchiveSize());
        EXPECT_EQ(static_cast<LONG>(total), archive.Tell());
        // Content survives every move, and what lies behind the size is zero.
        std::string expected;
        for (size_t i = 0; i < c.writes.size(); ++i) {
            expected.append(c.writes[i], static_cast<char>('a' + i));
        }
        EXPECT_EQ(expected, Held(archive));
        if (total < archive.GetBufferSize()) {
            EXPECT_EQ(0, archive.GetBuffer()[total]);
        }
    }
}

TEST(CZMMemArchiveTest, TypedValuesAreLittleEndian)
{
    CZMMemArchive archive;
    archive << static_cast<BYTE>(0xAB) << 'c' << static_cast<WORD>(0x1234) << static_cast<short>(-2)
            << static_cast<UINT>(0x01020304) << -1 << 1.5f << 0.25;
    EXPECT_TRUE(archive.IsGood());
    EXPECT_EQ("ab 63 34 12 fe ff 04 03 02 01 ff ff ff ff 00 00 c0 3f 00 00 00 00 00 00 d0 3f", QscHex(Held(archive)));

    archive.Seek(CZMArchive::ZM_SEEK_BEGIN, 0);
    BYTE b = 0;
    char ch = 0;
    WORD w = 0;
    short s = 0;
    UINT u = 0;
    int i = 0;
    float f = 0;
    double d = 0;
    archive >> b >> ch >> w >> s >> u >> i >> f >> d;
    EXPECT_TRUE(archive.IsGood());
    EXPECT_EQ(0xAB, b);
    EXPECT_EQ('c', ch);
    EXPECT_EQ(0x1234, w);
    EXPECT_EQ(-2, s);
    EXPECT_EQ(0x01020304u, u);
    EXPECT_EQ(-1, i);
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(0.25, d);

    // A value cut short keeps the bytes read and its former value in the rest; the archive remembers it.
    CZMMemArchive cut;
    cut << static_cast<BYTE>(0x77);
    cut.Seek(CZMArchive::ZM_SEEK_BEGIN, 0);
    UINT partial = 0xAAAAAAAA;
    cut >> partial;
    EXPECT_EQ(0xAAAAAA77u, partial);
    EXPECT_FALSE(cut.IsGood());
}

TEST(CZMMemArchiveTest, CountedStrings)
{
    CZMMemArchive empty;
    empty.WriteString("", 0);
    EXPECT_EQ("00 00", QscHex(Held(empty)));

    CZMMemArchive refused;
    const std::string big(32767, 's');
    refused.WriteString(big.data(), 32767);
    EXPECT_EQ(0u, refused.GetArchiveSize()) << "nothing at all is written";
    EXPECT_FALSE(refused.IsGood()) << "but the writer can tell";
    CZMMemArchive longest;
    longest << CKwString(32766, 'l');
    EXPECT_EQ(32768u, longest.GetArchiveSize());
    EXPECT_TRUE(longest.IsGood());

    struct Case
    {
        const char* name;
        std::string hex;
        std::string result;
        bool good;
        LONG position; // after the read
    };
    const Case cases[] = {
        {"two bytes", "02 00 68 69", "hi", true, 4},
        {"length 0 leaves the target", "00 00 68 69", "old", true, 2},
        {"length 0x7fff leaves the target and the bytes", "ff 7f 68 69", "old", false, 2},
        {"cut short ends in zeros", "04 00 68 69", std::string("hi\0\0", 4), false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = QscBytes(c.hex);
        CZMMemArchive archive(reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
        CKwString str = "old";
        archive >> str;
        EXPECT_EQ(c.result, str);
        EXPECT_EQ(c.good, archive.IsGood());
        EXPECT_EQ(c.position, archive.Tell());
    }
}

TEST(CZMMemArchiveTest, ExternalBufferModeMovesToOwnBufferWhenAWriteDoesNotFit)
{
    std::string caller = "0123456789";
    CZMMemArchive archive(reinterpret_cast<BYTE*>(caller.data()), 10, 0);
    EXPECT_EQ(10u, archive.GetArchiveSize());
    EXPECT_EQ(0, archive.Tell());
    EXPECT_EQ(reinterpret_cast<BYTE*>(caller.data()), archive.GetBuffer());
    EXPECT_EQ(10u, archive.GetBufferSize());

    // A write that fits goes into the caller's buffer in place.
    archive.Seek(CZMArchive::ZM_SEEK_BEGIN, 2);
    EXPECT_EQ(2u, WriteBytes(archive, "ab"));
    EXPECT_EQ("01ab456789", caller);

    // One that does not moves everything into the own 1024-byte buffer first.
    archive.Seek(CZMArchive::ZM_SEEK_BEGIN, 8);
    EXPECT_EQ(4u, WriteBytes(archive, "WXYZ"));
    EXPECT_NE(reinterpret_cast<BYTE*>(caller.data()), archive.GetBuffer());
    EXPECT_EQ(1024u, archive.GetBufferSize());
    EXPECT_EQ(12u, archive.GetArchiveSize());
    EXPECT_EQ("01ab4567WXYZ", Held(archive));
    EXPECT_EQ("01ab456789", caller) << "the caller's buffer is left alone";

    // An owned external buffer is freed when the archive leaves it (the sanitizer build checks).
    BYTE* owned = new BYTE[4]{1, 2, 3, 4};
    CZMMemArchive owning(owned, 4, 1);
    owning.Seek(CZMArchive::ZM_SEEK_END, 0);
    EXPECT_EQ(1u, WriteBytes(owning, "\x05"));
    EXPECT_EQ("01 02 03 04 05", QscHex(Held(owning)));
    // And freed by the destructor when the archive never left it.
    CZMMemArchive keeps(new BYTE[3]{7, 8, 9}, 3, 1);
    EXPECT_EQ(3u, keeps.GetArchiveSize());
}

TEST(CZMMemArchiveTest, ReserveGrowsOrCopiesTheExternalBuffer)
{
    std::string caller = "abcdef";
    CZMMemArchive archive(reinterpret_cast<BYTE*>(caller.data()), 6, 0);
    EXPECT_EQ(1, archive.Reserve(4));
    EXPECT_EQ(reinterpret_cast<BYTE*>(caller.data()), archive.GetBuffer()) << "room enough: nothing happens";
    EXPECT_EQ(1, archive.Reserve());
    EXPECT_NE(reinterpret_cast<BYTE*>(caller.data()), archive.GetBuffer()) << "a private copy";
    EXPECT_EQ(6u, archive.GetBufferSize());
    caller[0] = 'X';
    EXPECT_EQ("abcdef", Held(archive));
    EXPECT_EQ(1, archive.Reserve(2000));
    EXPECT_EQ(2000u, archive.GetBufferSize()) << "the external bytes move into an own buffer of exactly that size";
    EXPECT_EQ("abcdef", Held(archive));
    EXPECT_EQ(1, archive.Reserve(5000));
    EXPECT_EQ(8192u, archive.GetBufferSize()) << "own mode grows in whole units";

    CZMMemArchive own;
    EXPECT_EQ(1, own.Reserve());
    EXPECT_EQ(1024u, own.GetBufferSize());
}

TEST(CZMMemArchiveTest, SeekOrigins)
{
    struct Case
    {
        const char* name;
        CZMArchive::CVTSeekType origin;
        LONG offset;
        LONG position;
        DWORD size;
    };
    // Each case starts with 10 bytes written and the position at 4.
    const Case cases[] = {
        {"from the start", CZMArchive::ZM_SEEK_BEGIN, 7, 7, 10},
        {"from the current position", CZMArchive::ZM_SEEK_CURRENT, 3, 7, 10},
        {"back past the start", CZMArchive::ZM_SEEK_CURRENT, -9, 0, 10},
        {"from the end", CZMArchive::ZM_SEEK_END, -1, 9, 10},
        {"beyond the size raises it", CZMArchive::ZM_SEEK_BEGIN, 5000, 5000, 5000},
        {"negative from the start", CZMArchive::ZM_SEEK_BEGIN, -1, 0, 10},
        {"an unknown origin", static_cast<CZMArchive::CVTSeekType>(3), 1, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZMMemArchive archive;
        WriteBytes(archive, "0123456789");
        archive.Seek(CZMArchive::ZM_SEEK_BEGIN, 4);
        EXPECT_EQ(c.position, archive.Seek(c.origin, c.offset));
        EXPECT_EQ(c.position, archive.Tell());
        EXPECT_EQ(c.size, archive.GetArchiveSize());
    }
}

TEST(CZMMemArchiveTest, ReadAfterASeekPastTheEndStaysInsideTheBuffer)
{
    // A heap buffer of exactly 16 bytes, so that the sanitizer build catches any read beyond it.
    std::unique_ptr<BYTE[]> caller(new BYTE[16]);
    std::memset(caller.get(), 0x42, 16);
    CZMMemArchive external(caller.get(), 16, 0);
    EXPECT_EQ(66, external.Seek(CZMArchive::ZM_SEEK_BEGIN, 66));
    EXPECT_EQ(66u, external.GetArchiveSize()) << "the size rose, the buffer did not";
    EXPECT_EQ(16u, external.GetBufferSize());
    external.Seek(CZMArchive::ZM_SEEK_BEGIN, 14);
    BYTE out[64] = {};
    EXPECT_EQ(2u, external.Read(out, sizeof(out)));
    EXPECT_EQ(16, external.Tell());
    EXPECT_EQ(0u, external.Read(out, sizeof(out)));
    UINT value = 5;
    external >> value;
    EXPECT_EQ(5u, value);
    EXPECT_FALSE(external.IsGood());

    CZMMemArchive own;
    WriteBytes(own, "abc");
    own.Seek(CZMArchive::ZM_SEEK_BEGIN, 5000);
    own.Seek(CZMArchive::ZM_SEEK_BEGIN, 1020);
    EXPECT_EQ(4u, own.Read(out, sizeof(out))) << "up to the end of the 1024-byte buffer";
    EXPECT_EQ(0, out[0]) << "bytes behind what was written read as zero";
    own.Seek(CZMArchive::ZM_SEEK_BEGIN, 2000);
    EXPECT_EQ(0u, own.Read(out, sizeof(out)));
    // A write there grows the buffer to cover it, zero-filled.
    EXPECT_EQ(1u, WriteBytes(own, "z"));
    EXPECT_EQ(4096u, own.GetBufferSize());
    EXPECT_EQ(5000u, own.GetArchiveSize());
    own.Seek(CZMArchive::ZM_SEEK_BEGIN, 1999);
    EXPECT_EQ(2u, own.Read(out, 2));
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ('z', out[1]);
}

TEST(CZMMemArchiveTest, FailedAllocationLeavesTheArchiveAsItWas)
{
    CZMMemArchive archive;
    WriteBytes(archive, "keep");
    const BYTE* before = archive.GetBuffer();
    const std::string big(2000, 'g');
    {
        CKwTestAllocFail fail;
        EXPECT_EQ(0u, WriteBytes(archive, big));
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(before, archive.GetBuffer());
    EXPECT_EQ(4u, archive.GetArchiveSize());
    EXPECT_EQ(4, archive.Tell());
    EXPECT_EQ(1024u, archive.GetBufferSize());
    {
        CKwTestAllocFail fail;
        EXPECT_EQ(0, archive.Reserve(5000));
    }
    EXPECT_EQ(1024u, archive.GetBufferSize());
    // A typed write that could not be made is remembered.
    {
        CZMMemArchive full;
        full.Write(reinterpret_cast<const BYTE*>(big.data()), 1024);
        CKwTestAllocFail fail;
        full << static_cast<UINT>(1);
        EXPECT_FALSE(full.IsGood());
    }
}

TEST(CZMMemArchiveTest, ObjectsAndContext)
{
    CZMMemArchive archive;
    EXPECT_EQ(nullptr, archive.ReadObject());
    EXPECT_EQ(0, archive.WriteObject(nullptr));
    int a = 0, b = 0;
    EXPECT_EQ(nullptr, archive.AttachContext(&a));
    EXPECT_EQ(&a, archive.AttachContext(&b));
    EXPECT_EQ(&b, archive.GetContext());
    EXPECT_EQ(0u, archive.Write(nullptr, 4));
    EXPECT_EQ(0u, archive.Read(nullptr, 4));
}
