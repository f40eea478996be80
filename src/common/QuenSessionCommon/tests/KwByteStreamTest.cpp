/*
 * Pins down the byte-level behaviour of CKwByteStream on top of CKwMessageBlock: integer byte
 * order, the 16-bit length prefix of strings, and the way failures latch. A test either writes
 * through a stream into a block of fixed size, or lends a local string to a block and reads from
 * that. Reading consumes the block, so the chained length that remains tells how much a read took.
 * A CQscLogProbe created before the stream calls gathers the log lines, which are compared with
 * text built from the same stream's pointer.
 */
#include "KwByteStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QscTestLog.h"

namespace {

// Takes ints so that values such as 0xFE can be listed without a cast; the narrowing to char
// happens here and keeps the low eight bits.
std::string Bytes(std::initializer_list<int> aBytes)
{
    std::string s;
    for (int b : aBytes) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

// Flattening consumes nothing, so a test can compare the bytes and still read the same block
// through a stream afterwards.
std::string Readable(const CKwMessageBlock& aBlock)
{
    return aBlock.FlattenChained();
}

// Builds the full line that a failed read logs. aCode is the latched result and aStream must be
// the stream that did the read, because its pointer goes into the suffix.
std::string ReadLine(const void* aStream, int aCode)
{
    return "ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=" + std::to_string(aCode) +
           CQscLogProbe::This(aStream);
}

// Counterpart for writes. It names m_ResultWrite, so failures of the two directions on one stream
// are counted apart.
std::string WriteLine(const void* aStream, int aCode)
{
    return "ERROR: CKwByteStreamT::Write, can't write. m_ResultWrite=" + std::to_string(aCode) +
           CQscLogProbe::This(aStream);
}

} // namespace

TEST(CKwByteStreamTest, IntegersTravelLittleEndianAndReadBack)
{
    CKwMessageBlock block(64);
    CKwByteStream out(block);
    out << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x0102) << static_cast<DWORD>(1)
        << static_cast<ULONGLONG>(0x0102030405060708ull) << static_cast<SHORT>(-2) << static_cast<LONG>(-1)
        << static_cast<LONGLONG>(-16383);
    // After a failed write the byte comparison below would say nothing useful, so the test stops
    // here.
    ASSERT_TRUE(out.IsGood());
    // The widths add up to 1 + 2 + 4 + 8 + 2 + 4 + 8 = 29 bytes. The last value, -16383, is
    // 0xFFFFFFFFFFFFC001, hence 01 C0 and then six FF bytes.
    EXPECT_EQ(Readable(block),
              Bytes({0xAB, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                     0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    // The wire form carries no type marks, so the reads below must use the same types in the same
    // order as the writes.
    CKwByteStream in(block);
    BYTE u8 = 0;
    WORD u16 = 0;
    DWORD u32 = 0;
    ULONGLONG u64 = 0;
    SHORT s16 = 0;
    LONG s32 = 0;
    LONGLONG s64 = 0;
    in >> u8 >> u16 >> u32 >> u64 >> s16 >> s32 >> s64;
    EXPECT_TRUE(in.IsGood());
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(u32, 1u);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(s16, -2);
    EXPECT_EQ(s32, -1);
    EXPECT_EQ(s64, -16383);
    // Nothing is left over, so the reads took exactly the 29 bytes written.
    EXPECT_EQ(block.GetChainedLength(), 0u);
}

TEST(CKwByteStreamTest, WriteStringLengthEdges)
{
    struct Case
    {
        DWORD len;
        bool accepted;
    };
    // The limit lies between 0x7FFE and 0x7FFF. 0x10000 would become 0 if it were cut to the
    // 16-bit prefix, so it proves that the check sees the full DWORD.
    const Case cases[] = {{0, true}, {1, true}, {0x7FFE, true}, {0x7FFF, false}, {0xFFFF, false}, {0x10000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        std::string text(c.len, 'q');
        // Holds even the longest case, 2 + 0x10000 bytes, so a refusal comes from the length check
        // and not from lack of room.
        CKwMessageBlock block(0x20000);
        CQscLogProbe probe;
        CKwByteStream out(block);
        out.WriteString(text.data(), c.len);
        if (c.accepted) {
            EXPECT_TRUE(out.IsGood());
            // The prefix bytes are indexed next, so a wrong size must end the test first.
            ASSERT_EQ(block.GetChainedLength(), 2 + c.len);
            const std::string wire = Readable(block);
            EXPECT_EQ(static_cast<BYTE>(wire[0]), c.len & 0xFF);
            EXPECT_EQ(static_cast<BYTE>(wire[1]), (c.len >> 8) & 0xFF);
            EXPECT_EQ(wire.substr(2), text);
            EXPECT_TRUE(probe.Lines().empty());
        } else {
            // The refusal comes before the prefix is written: the block stays empty, and the read
            // result is untouched.
            EXPECT_FALSE(out.IsGood());
            EXPECT_EQ(out.GetResultWrite(), KW_ERROR_UNEXPECTED);
            EXPECT_EQ(out.GetResultRead(), KW_OK);
            EXPECT_EQ(block.GetChainedLength(), 0u);
            EXPECT_EQ(probe.Count("ERROR: CKwByteStreamT::WriteString, too long, len=" + std::to_string(c.len) +
                                  CQscLogProbe::This(&out)),
                      1u);
        }
    }
}

TEST(CKwByteStreamTest, ReadStringLengthEdges)
{
    struct Case
    {
        WORD lenField;
        DWORD bodyBytes; // bytes behind the length field
        int result;
        DWORD consumed; // bytes taken from the block
        bool changed; // the target string was replaced
    };
    // For {3, 4} the read takes 2 prefix bytes and 3 of the 4 body bytes, 5 in all, and leaves one
    // 'z' in the block.
    const Case cases[] = {
        {0, 4, KW_OK, 2, true},
        {3, 4, KW_OK, 5, true},
        {0x7FFE, 0x7FFE, KW_OK, 2 + 0x7FFE, true},
        {0x7FFF, 0x7FFF, KW_ERROR_UNEXPECTED, 2, false},
        {0xFFFF, 16, KW_ERROR_UNEXPECTED, 2, false},
        // A length longer than what is left: the rest is taken, nothing beyond it is allocated.
        {100, 5, KW_ERROR_PARTIAL_DATA, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lenField);
        std::string wire;
        wire.push_back(static_cast<char>(c.lenField & 0xFF));
        wire.push_back(static_cast<char>(c.lenField >> 8));
        wire.append(c.bodyBytes, 'z');
        // The block borrows the bytes of wire, which must outlive it. The size given again as the
        // last argument makes them readable from the start.
        CKwMessageBlock block(static_cast<DWORD>(wire.size()), wire.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(wire.size()));
        // A non-empty start value tells a refused read, which leaves the target alone, from a read
        // of length 0, which empties it.
        CKwString target = "previous";
        CQscLogProbe probe;
        CKwByteStream in(block);
        in >> target;
        EXPECT_EQ(in.GetResultRead(), c.result);
        EXPECT_EQ(in.GetResultWrite(), KW_OK);
        // Even a refused length costs its 2 prefix bytes; the body behind it stays in the block.
        EXPECT_EQ(wire.size() - block.GetChainedLength(), c.consumed);
        if (!c.changed) {
            EXPECT_EQ(target, "previous");
            EXPECT_EQ(probe.Count("ERROR: CKwByteStreamT::operator>>CKwString, too long, len=" +
                                  std::to_string(c.lenField) + CQscLogProbe::This(&in)),
                      1u);
        } else if (c.result == KW_OK) {
            EXPECT_EQ(target, std::string(c.lenField, 'z'));
            EXPECT_TRUE(probe.Lines().empty());
        } else {
            // Just an upper bound: the test does not fix what the target holds after a partial
            // read.
            EXPECT_LE(target.size(), c.bodyBytes);
            EXPECT_EQ(probe.Count(ReadLine(&in, KW_ERROR_PARTIAL_DATA)), 1u);
        }
    }
}

TEST(CKwByteStreamTest, ShortBlockLatchesFirstReadErrorAndLogsEveryLaterRead)
{
    // Three bytes, one fewer than the DWORD read below needs.
    const std::string wire = Bytes({0x11, 0x22, 0x33});
    CKwMessageBlock block(3, wire.data(), CKwMessageBlock::DONT_DELETE, 3);
    CQscLogProbe probe;
    CKwByteStream in(block);
    DWORD value = 0;
    in >> value;
    EXPECT_EQ(in.GetResultRead(), KW_ERROR_PARTIAL_DATA);
    // The bytes that were there are gone from the block.
    EXPECT_EQ(block.GetChainedLength(), 0u);

    WORD later = 0x5555;
    CKwString text = "kept";
    in >> later;
    in >> text;
    EXPECT_EQ(in.GetResultRead(), KW_ERROR_PARTIAL_DATA);
    EXPECT_EQ(text, ""); // a failed length read yields the empty string
    // One line each for value, later and text. The string read gives up after its failed length,
    // so the body adds no fourth line.
    EXPECT_EQ(probe.Count(ReadLine(&in, KW_ERROR_PARTIAL_DATA)), 3u);
    EXPECT_EQ(probe.Lines().size(), 3u);
}

TEST(CKwByteStreamTest, ReadAndWriteLatchIndependently)
{
    // A block with 2 readable bytes and 1 byte of room.
    CKwMessageBlock block(3);
    // Low byte first, so these read back as the WORD 0x1234.
    const char two[2] = {0x34, 0x12};
    ASSERT_EQ(block.Write(two, 2), KW_OK);

    CQscLogProbe probe;
    CKwByteStream stream(block);
    stream << static_cast<DWORD>(7); // does not fit
    EXPECT_EQ(stream.GetResultWrite(), KW_ERROR_PARTIAL_DATA);
    EXPECT_FALSE(stream.IsGood());

    WORD value = 0;
    stream >> value; // reads still work after the failed write
    EXPECT_EQ(stream.GetResultRead(), KW_OK);
    EXPECT_EQ(value, 0x1234);

    stream << static_cast<BYTE>(1); // the write direction stays failed and only logs
    // Unlike a string read, this goes on to the characters after the length has failed, which
    // makes two log lines from one call.
    stream.WriteString("ab", 2);
    EXPECT_EQ(stream.GetResultWrite(), KW_ERROR_PARTIAL_DATA);
    EXPECT_EQ(probe.Count(WriteLine(&stream, KW_ERROR_PARTIAL_DATA)), 4u); // 1 + 1 + length and bytes

    // The other way round: a failed read leaves writes working.
    CKwMessageBlock other(8);
    CKwByteStream second(other);
    DWORD none = 0;
    // The block has 8 bytes of room but nothing written yet, so the read fails at once.
    second >> none;
    second << static_cast<WORD>(0xBEEF);
    EXPECT_EQ(second.GetResultRead(), KW_ERROR_PARTIAL_DATA);
    EXPECT_EQ(second.GetResultWrite(), KW_OK);
    EXPECT_EQ(Readable(other), Bytes({0xEF, 0xBE}));
}

TEST(CKwByteStreamTest, StringWriteIntoFullBlockLatchesPartialData)
{
    // Room for the prefix and 2 of the 6 characters. The prefix still says 6, so the bytes left
    // behind are not a complete string.
    CKwMessageBlock block(4);
    CKwByteStream out(block);
    out.WriteString("abcdef", 6);
    EXPECT_EQ(out.GetResultWrite(), KW_ERROR_PARTIAL_DATA);
    // The length and as much as fitted went in; the block never grew.
    EXPECT_EQ(Readable(block), Bytes({0x06, 0x00, 'a', 'b'}));
}
