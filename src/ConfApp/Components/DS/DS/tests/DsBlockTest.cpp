// Blocks in their data and header forms, and packed records: what other participants and Python's zlib read, and
// what is refused before anything is allocated.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "CDsBlock.h"
#include "DsTestBytes.h"
#include "CPackLib.h"
#include "DsPackedRecord.h"
#include "KwPlatformModules.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// Text that packs well, and bytes that do not pack at all.
std::vector<uint8_t> Repetitive(size_t aSize)
{
    // The ten-character phrase repeats over the whole buffer, so a length above the threshold
    // surely gets shorter when packed.
    std::vector<uint8_t> bytes(aSize);
    for (size_t i = 0; i < aSize; ++i)
        bytes[i] = static_cast<uint8_t>("page data "[i % 10]);
    return bytes;
}

std::vector<uint8_t> Noise(size_t aSize)
{
    std::vector<uint8_t> bytes(aSize);
    // A fixed non-zero seed gives the same bytes on each run. The state must not be zero, since
    // shifts and exclusive-ors would then yield zeros for ever.
    uint32_t x = 2463534242u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

} // namespace

TEST(DsBlockTest, WritesWithinItsCapacityAndFindsItsItems)
{
    CDsBlock block(8);
    const uint8_t a[] = {1, 2, 3, 4, 5};
    // Five bytes at 0 leave room for three in a block of 8. The refused write of four at 5 must
    // leave the block usable, as the write of three right after it fills the block exactly.
    EXPECT_TRUE(block.WriteAt(0, a, 5));
    EXPECT_FALSE(block.WriteAt(5, a, 4)); // one byte past the capacity
    EXPECT_TRUE(block.WriteAt(5, a, 3));
    EXPECT_EQ(block.GetLength(), 8u);
    uint8_t out[4] = {};
    EXPECT_EQ(block.ReadBytes(out, 4), 4u);
    EXPECT_EQ(out[3], 4);
    // The item's first value is the id it is found by and its third the offset; an id that is not
    // in the list gives null.
    block.Items().push_back(CDsBlockItem{7, 3, 2});
    ASSERT_NE(block.FindItem(7), nullptr);
    EXPECT_EQ(block.FindItem(7)->m_nOffset, 2u);
    EXPECT_EQ(block.FindItem(8), nullptr);
    EXPECT_FALSE(CDsBlock().HasData());
}

TEST(DsBlockTest, DataAndHeaderFormsAreTheBytesOnTheWire)
{
    CDsBlock block(3);
    const uint8_t data[] = {0xAA, 0xBB, 0xCC};
    block.WriteAt(0, data, 3);
    block.SetID(0x11);
    block.SetType(4);
    block.Items().push_back(CDsBlockItem{5, 6, 7});
    CDsMemArchive out;
    block.WriteData(out);
    // The data form is the type, the length and the bytes, each number as four little-endian
    // bytes: 4 + 4 + 3 = 11. The id and the items are not part of it.
    EXPECT_EQ(out.Written(), (std::vector<uint8_t>{4, 0, 0, 0, 3, 0, 0, 0, 0xAA, 0xBB, 0xCC}));
    CDsMemArchive header;
    block.WriteHeader(header);
    // The header form has the id, the type, the length and the item count, then three words for
    // the one item. It carries the length but none of the data.
    EXPECT_EQ(header.Written(), Words({0x11, 4, 3, 1, 5, 6, 7}));

    CDsMemArchive in(header.Written().data(), header.Written().size());
    CDsBlock back;
    ASSERT_TRUE(back.ReadHeader(in));
    EXPECT_EQ(back.GetID(), 0x11u);
    EXPECT_EQ(back.GetLength(), 3u);
    // After the header the block knows its length of 3 but holds no bytes. The data form, read
    // into the same block, supplies them.
    EXPECT_FALSE(back.HasData());
    CDsMemArchive dataIn(out.Written().data(), out.Written().size());
    ASSERT_TRUE(back.ReadData(dataIn));
    EXPECT_TRUE(back.HasData());
    EXPECT_EQ(std::vector<uint8_t>(back.GetData(), back.GetData() + 3), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
}

TEST(DsBlockTest, AnnouncedLengthsBeyondTheBytesAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* m_Name;
        std::vector<uint8_t> m_Bytes;
        bool m_Header;
    };
    // Each row misses by its announced count. In the second, 9 bytes are announced and two words,
    // 8 bytes, follow. In the fourth, a million items are announced and six words follow, enough
    // for two. In the last, the one item has two of its three words.
    const Case cases[] = {
        {"data of 4 GiB in 4 bytes", Words({1, 0xFFFFFFFF, 0}), false},
        {"data longer than what follows", Words({1, 9, 0, 0}), false},
        {"data over the limit", Words({1, kDsMaxBlockData + 1}), false},
        {"a million items in two", Words({1, 2, 3, 1000000, 1, 2, 3, 4, 5, 6}), true},
        {"one item cut short", Words({1, 2, 3, 1, 9, 9}), true},
    };
    for (const Case& c : cases) {
        CDsMemArchive in(c.m_Bytes.data(), c.m_Bytes.size());
        CDsBlock block;
        EXPECT_FALSE(c.m_Header ? block.ReadHeader(in) : block.ReadData(in)) << c.m_Name;
        // A refused read leaves neither data nor items behind, so a caller cannot mistake a
        // half-read block for a filled one.
        EXPECT_FALSE(block.HasData()) << c.m_Name;
        EXPECT_TRUE(block.Items().empty()) << c.m_Name;
    }
}

TEST(DsPackedRecordTest, ShortAndUnpackableBuffersStayRawAndLongOnesAreAZlibStream)
{
    ASSERT_TRUE(DsPagePackLib().IsAvailable());
    struct Case
    {
        const char* m_Name;
        std::vector<uint8_t> m_Bytes;
        bool m_Packed;
    };
    // The first two rows sit on both sides of the 2048-byte threshold. The noise is long enough to
    // be tried, but its packed form is not shorter, so the record falls back to the raw form with
    // a packed length of 0.
    const Case cases[] = {
        {"2048 bytes are never packed", Repetitive(2048), false},
        {"2049 bytes that pack", Repetitive(2049), true},
        {"noise that does not get shorter", Noise(5000), false},
    };
    std::string folder = KwTestMakeTempDir("kwds-packed-");
    for (const Case& c : cases) {
        CDsMemArchive out;
        ASSERT_EQ(DsWritePackedRecord(out, c.m_Bytes.data(), static_cast<uint32_t>(c.m_Bytes.size()), DsPagePackLib()),
                  1);
        const std::vector<uint8_t>& record = out.Written();
        uint32_t raw = 0;
        uint32_t packed = 0;
        std::memcpy(&raw, record.data(), 4);
        std::memcpy(&packed, record.data() + 4, 4);
        EXPECT_EQ(raw, c.m_Bytes.size()) << c.m_Name;
        EXPECT_EQ(packed != 0, c.m_Packed) << c.m_Name;
        // The two lengths take 8 bytes, and what follows is as long as the packed length or, when
        // that is 0, the unpacked one. The 2048-byte row thus makes a record of 2056 bytes.
        EXPECT_EQ(record.size(), 8 + (packed != 0 ? packed : raw)) << c.m_Name;
        CDsMemArchive in(record.data(), record.size());
        std::vector<uint8_t> back;
        ASSERT_EQ(DsReadPackedRecord(in, back, DsPagePackLib()), 1) << c.m_Name;
        EXPECT_EQ(back, c.m_Bytes) << c.m_Name;
        EXPECT_EQ(in.Remaining(), 0u);
        if (c.m_Packed && KwTestUseTool("python3")) {
            // Another program unpacks what follows the two lengths.
            std::string path = folder + "/record.bin";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
            KwTestCommandResult r = KwTestRunCommand(
                {"python3", "-c",
                 "import sys,zlib;d=open(sys.argv[1],'rb').read();sys.stdout.buffer.write(zlib.decompress(d[8:]))",
                 path});
            // This shows that the stored bytes are a complete zlib stream with its own header, and
            // not a private format that just the matching reader understands.
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.output, std::string(c.m_Bytes.begin(), c.m_Bytes.end()));
        }
    }
    // A null pointer is fine with length 0: the answer is 0 and not even the two lengths are
    // written.
    CDsMemArchive empty;
    EXPECT_EQ(DsWritePackedRecord(empty, nullptr, 0, DsPagePackLib()), 0);
    EXPECT_TRUE(empty.Written().empty());
    KwTestRemoveTree(folder);
}

TEST(DsPackedRecordTest, LengthsAPeerAnnouncesAreBoundedBeforeAllocating)
{
    std::vector<uint8_t> good;
    {
        CDsMemArchive out;
        std::vector<uint8_t> bytes = Repetitive(10000);
        DsWritePackedRecord(out, bytes.data(), 10000, DsPagePackLib());
        good = out.Written();
    }
    // The packed length is taken from a real record, because it depends on the packing library and
    // cannot be written down as a constant here.
    uint32_t packed = 0;
    std::memcpy(&packed, good.data() + 4, 4);
    struct Case
    {
        const char* m_Name;
        uint32_t m_Raw;
        uint32_t m_Packed;
        size_t m_Keep;
    };
    // Each row changes one thing in a good record of 10000 bytes. A packed length of 0 makes the
    // reader take the stream as raw bytes, so the first two rows test the raw path. In the fifth
    // the stream is intact but gives 10000 bytes and not 9999. The last ends inside the second
    // length.
    const Case cases[] = {
        {"raw 4 GiB stored in 8 bytes", 0xFFFFFFFF, 0, good.size()},
        {"raw longer than what follows", 100000, 0, good.size()},
        {"packed longer than what follows", 10000, packed + 1, good.size()},
        {"unpacking more than zlib can", 0x3FFFFFFF, packed, good.size()},
        {"an unpacked length the stream does not give", 9999, packed, good.size()},
        {"a cut record", 10000, packed, 6},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data(), &c.m_Raw, 4);
        std::memcpy(bytes.data() + 4, &c.m_Packed, 4);
        // The cut comes after both lengths are written, since a buffer of 6 bytes has no room for
        // the second one.
        bytes.resize(c.m_Keep);
        CDsMemArchive in(bytes.data(), bytes.size());
        // The single byte is a marker: a failed read must leave the output as it was, and the
        // position at 0, so that the caller can tell nothing was consumed.
        std::vector<uint8_t> out{1};
        EXPECT_EQ(DsReadPackedRecord(in, out, DsPagePackLib()), 0) << c.m_Name;
        EXPECT_EQ(in.GetPosition(), 0u) << c.m_Name;
        EXPECT_EQ(out, std::vector<uint8_t>{1}) << c.m_Name;
    }
}

TEST(DsPackedRecordTest, WithoutThePackingLibraryRecordsAreWrittenAndReadRaw)
{
    // Page data still travels when kwpack is missing: in the record's raw form.
    CPackLib missing;
    // No library of this name is there to load, which puts this object in the state of an
    // installation without the packing library.
    missing.SetLibraryName("kwpack-missing.dll");
    std::vector<uint8_t> bytes = Repetitive(5000);
    CDsMemArchive out;
    ASSERT_EQ(DsWritePackedRecord(out, bytes.data(), 5000, missing), 1);
    // These 5000 bytes are above the threshold and would pack well, so the raw size of 5008 shows
    // that the missing library alone decided the form.
    ASSERT_EQ(out.Written().size(), 8u + 5000);
    CDsMemArchive in(out.Written().data(), out.Written().size());
    std::vector<uint8_t> back;
    ASSERT_EQ(DsReadPackedRecord(in, back, missing), 1);
    EXPECT_EQ(back, bytes);
    // A packed record cannot be read without it.
    CDsMemArchive packed;
    // The same bytes are packed with the working library, so the reader meets a valid record and
    // refuses it just for want of the library.
    DsWritePackedRecord(packed, bytes.data(), 5000, DsPagePackLib());
    CDsMemArchive packedIn(packed.Written().data(), packed.Written().size());
    EXPECT_EQ(DsReadPackedRecord(packedIn, back, missing), 0);
}
