// The reliable-UDP bit stream and wire format: field layout to the bit, the compressed form at its boundaries,
// handshake payload bytes, the header-length table, and the reader's behaviour on malformed datagrams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rudp/KwBitStream.h"
#include "rudp/KwRudpAckList.h"
#include "rudp/KwRudpPacket.h"
#include "rudp/KwRudpPacketPool.h"
#include "KwTestHex.h"
#include "KwTestLogProbe.h"

namespace {

std::string Content(const CKwBitStream& aStream)
{
    return KwTestHex(std::string(reinterpret_cast<const char*>(aStream.GetData()), (size_t)aStream.GetByteLength()));
}

CKwBitStream* StreamOver(const std::string& aBytes)
{
    return new CKwBitStream(reinterpret_cast<const BYTE*>(aBytes.data()), (int)aBytes.size(), true);
}

} // namespace

TEST(CKwBitStreamTest, FieldsAtOddOffsetsSpillIntoFollowingBytes)
{
    CKwBitStream s;
    const BYTE three = 0x5; // 101
    s.PutBits(&three, 3);
    s.PutU16(0x1234); // bytes 34 12 shifted by 3
    EXPECT_EQ(19, s.GetBitLength());
    EXPECT_EQ("a6 82 40", Content(s));

    CKwBitStream five;
    five.PutBits(&three, 5); // 00101
    five.PutU16(0xFFFF);
    EXPECT_EQ("2f ff f8", Content(five)); // a 16-bit field 5 bits in covers three bytes

    CKwBitStream nibble;
    const BYTE a = 0x0A;
    nibble.PutBits(&a, 4, true);
    EXPECT_EQ("a0", Content(nibble));
    // Bits past a field stay 0 even when the caller's byte holds more.
    CKwBitStream left;
    const BYTE full = 0xFF;
    left.PutBits(&full, 3, false);
    left.PutZeroBit();
    EXPECT_EQ("e0", Content(left));

    CKwBitStream r(reinterpret_cast<const BYTE*>("\xA0"), 1, false);
    BYTE out = 0;
    ASSERT_TRUE(r.GetBits(&out, 3, true));
    EXPECT_EQ(5, out);
    BYTE two[2];
    EXPECT_FALSE(r.GetBits(two, 9)); // 5 unread
    EXPECT_EQ(3, r.GetReadPosition());

    // Round trip of every field width at every starting offset.
    for (int offset = 0; offset < 8; ++offset) {
        CKwBitStream w;
        for (int i = 0; i < offset; ++i)
            w.PutOneBit();
        w.PutU16(0xBEEF);
        w.PutU8(0x81);
        CKwBitStream rd(w.GetData(), w.GetByteLength(), false);
        rd.SkipBits(offset);
        WORD v16 = 0;
        BYTE v8 = 0;
        ASSERT_TRUE(rd.GetU16(v16));
        ASSERT_TRUE(rd.GetU8(v8));
        EXPECT_EQ(0xBEEF, v16) << offset;
        EXPECT_EQ(0x81, v8) << offset;
    }
}

TEST(CKwBitStreamTest, CompressedSizesAtTheirBoundaries)
{
    struct
    {
        WORD value;
        int bits;
        const char* bytes;
    } cases[] = {
        {0, 6, "c0"},       {15, 6, "fc"},         {16, 10, "84 00"},
        {255, 10, "bf c0"}, {256, 17, "00 00 80"}, {0xFFFF, 17, "7f ff 80"},
    };
    for (const auto& c : cases) {
        CKwBitStream s;
        s.PutCompressedU16(c.value);
        EXPECT_EQ(c.bits, s.GetBitLength()) << c.value;
        EXPECT_EQ(c.bytes, Content(s)) << c.value;
        CKwBitStream r(s.GetData(), s.GetByteLength(), false);
        WORD back = 1;
        ASSERT_TRUE(r.GetCompressedU16(back));
        EXPECT_EQ(c.value, back);
        // One bit short fails.
        CKwBitStream whole(s.GetData(), s.GetByteLength(), false), cut;
        cut.PutFromStream(whole, c.bits - 1);
        EXPECT_FALSE(cut.GetCompressedU16(back)) << c.value;
    }
    // The signed form keeps a high 0xFF byte and a high 0xF nibble in one bit each.
    CKwBitStream s;
    const BYTE minusTwo[2] = {0xFE, 0xFF};
    s.PutCompressed(minusTwo, 16, false);
    EXPECT_EQ(6, s.GetBitLength());
    CKwBitStream r(s.GetData(), s.GetByteLength(), false);
    BYTE back[2] = {0, 0};
    ASSERT_TRUE(r.GetCompressed(back, 16, false));
    EXPECT_EQ(0xFE, back[0]);
    EXPECT_EQ(0xFF, back[1]);
}

TEST(CKwBitStreamTest, BuffersStayLocalUpTo256BytesAndGrowByDoubling)
{
    std::string b256(256, 'x'), b257(257, 'y');
    std::unique_ptr<CKwBitStream> local(StreamOver(b256));
    EXPECT_FALSE(local->IsOnHeap());
    std::unique_ptr<CKwBitStream> heap(StreamOver(b257));
    EXPECT_TRUE(heap->IsOnHeap());
    EXPECT_EQ(257 * 8, heap->GetBitLength());

    CKwBitStream s;
    std::vector<BYTE> bits(257, 0xFF);
    s.PutBits(bits.data(), 2048);
    EXPECT_FALSE(s.IsOnHeap());
    s.PutOneBit();
    EXPECT_TRUE(s.IsOnHeap());
    EXPECT_EQ(2 * 2049, s.GetBitCapacity()); // 513 bytes
    EXPECT_EQ(0xFF, s.GetData()[255]);
    EXPECT_EQ(0x80, s.GetData()[256]);

    // A stream over caller bytes copies before it writes.
    std::string mine = "\x01\x02";
    CKwBitStream over(reinterpret_cast<const BYTE*>(mine.data()), 2, false);
    over.PutU8(0x03);
    EXPECT_EQ("\x01\x02", mine);
    EXPECT_EQ("01 02 03", Content(over));
}

TEST(CKwBitStreamTest, AlignmentAndAlignedBytes)
{
    struct
    {
        int bits;
        int aligned;
    } cases[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}};
    for (const auto& c : cases) {
        CKwBitStream s;
        for (int i = 0; i < c.bits; ++i)
            s.PutZeroBit();
        s.AlignPutPosition();
        EXPECT_EQ(c.aligned, s.GetBitLength());
        CKwBitStream r(s.GetData(), s.GetByteLength(), false);
        r.SkipBits(c.bits);
        r.AlignGetPosition();
        EXPECT_EQ(c.aligned, r.GetReadPosition());
    }
    CKwBitStream s;
    s.PutOneBit();
    s.PutBytesAligned("ab", 2);
    EXPECT_EQ("80 61 62", Content(s));
    CKwBitStream r(s.GetData(), s.GetByteLength(), false);
    r.SkipBits(1);
    char out[3] = {0, 0, 0};
    EXPECT_FALSE(r.GetBytesAligned(out, 3));
    EXPECT_EQ(8, r.GetReadPosition()); // the alignment stays done
    EXPECT_TRUE(r.GetBytesAligned(out, 2));
    EXPECT_STREQ("ab", out);
}

// ---- Packets ------------------------------------------------------------------------------------------------

TEST(KwRudpPacketTest, HeaderLengthTable)
{
    const int expected[5][2] = {{29, 79}, {50, 100}, {45, 95}, {66, 116}, {66, 116}};
    for (int rel = 0; rel <= 4; ++rel) {
        KwRudpPacket p;
        p.m_nReliability = rel;
        EXPECT_EQ(expected[rel][0], GetHeaderBitLength(p)) << rel;
        p.m_wSplitPacketCount = 2;
        EXPECT_EQ(expected[rel][1], GetHeaderBitLength(p)) << rel;
    }
}

TEST(KwRudpPacketTest, PacketBitsRoundTrip)
{
    CKwRudpPacketPool pool(4);
    KwRudpPacket p;
    p.m_byPduType = KW_RUDP_PDU_DATA;
    p.m_nReliability = KW_RUDP_RELIABLE_ORDERED;
    p.m_byChannelID = 3;
    p.m_wOrderingID = 0x0102;
    p.m_wPacketNo = 0x1234;
    p.m_pData = KwRudpCopyBytes("hi", 2);
    CKwBitStream s;
    s.PutZeroBit(); // no acknowledgement block
    int nBits = WriteInternalPacketToBitStream(s, p);
    // 8 + 3 + 5 + 16 + 16 + 1 + 10 (length 16) = 59 bits after the leading 0, 4 of alignment, 16 of data.
    EXPECT_EQ(59 + 4 + 16, nBits);
    EXPECT_EQ("03 c1 81 00 9a 09 21 00 68 69", Content(s));

    // A keep-alive carries no alignment: the next packet follows its length field directly.
    KwRudpPacket keep;
    keep.m_byPduType = KW_RUDP_PDU_KEEPALIVE;
    keep.m_nReliability = KW_RUDP_RELIABLE;
    keep.m_wPacketNo = 7;
    EXPECT_EQ(8 + 3 + 16 + 1 + 6, WriteInternalPacketToBitStream(s, keep));

    CKwBitStream r(s.GetData(), s.GetByteLength(), false);
    bool bAck = true;
    ASSERT_TRUE(r.GetBit(bAck));
    EXPECT_FALSE(bAck);
    KwRudpPacket* q = KwRudpReadInternalPacket(r, 42, pool, NULL);
    ASSERT_TRUE(q);
    EXPECT_EQ(KW_RUDP_PDU_DATA, q->m_byPduType);
    EXPECT_EQ(4, q->m_nReliability);
    EXPECT_EQ(3, q->m_byChannelID);
    EXPECT_EQ(0x0102, q->m_wOrderingID);
    EXPECT_EQ(0x1234, q->m_wPacketNo);
    EXPECT_EQ(42, q->m_llCreationTime);
    EXPECT_EQ("hi", std::string(q->m_pData->GetTopLevelReadPtr(), q->GetDataLength()));
    KwRudpPacket* k = KwRudpReadInternalPacket(r, 42, pool, NULL);
    ASSERT_TRUE(k);
    EXPECT_EQ(KW_RUDP_PDU_KEEPALIVE, k->m_byPduType);
    EXPECT_EQ(7, k->m_wPacketNo);
    EXPECT_EQ(0u, k->GetDataLength());
    EXPECT_EQ(NULL, KwRudpReadInternalPacket(r, 42, pool, NULL)); // trailing padding only
    pool.Put(q);
    pool.Put(k);

    // A split piece: its id, index and count.
    KwRudpPacket piece;
    piece.m_byPduType = KW_RUDP_PDU_DATA;
    piece.m_wSplitPacketID = 9;
    piece.m_wSplitPacketIndex = 300;
    piece.m_wSplitPacketCount = 301;
    CKwBitStream ps;
    WriteInternalPacketToBitStream(ps, piece);
    CKwBitStream pr(ps.GetData(), ps.GetByteLength(), false);
    KwRudpPacket* pp = KwRudpReadInternalPacket(pr, 0, pool, NULL);
    ASSERT_TRUE(pp);
    EXPECT_EQ(9, pp->m_wSplitPacketID);
    EXPECT_EQ(300, pp->m_wSplitPacketIndex);
    EXPECT_EQ(301, pp->m_wSplitPacketCount);
    pool.Put(pp);
}

TEST(KwRudpPacketTest, ReaderFailuresAreLoggedAndEndTheDatagram)
{
    CKwRudpPacketPool pool(4);
    struct
    {
        const char* name;
        std::string bytes;
        const char* field;
    } cases[] = {
        // pduType 7, reliability 4, then the datagram ends inside channelID.
        {"short channel", KwTestBytes("07 80"), "orderingID"},
        {"short packetNo", KwTestBytes("07 40 12"), "packetNo"},
        {"short split id", KwTestBytes("07 10 00"), "splitPacketID"},
        // length 0xFFF8 bits: 8191 bytes.
        {"too long", KwTestBytes("07 00 7f fc 00"), "byteLength"},
        // length 16 bits, one byte of data.
        {"short data", KwTestBytes("07 08 40 41"), "data"},
    };
    for (const auto& c : cases) {
        CKwTestLogProbe probe;
        CKwBitStream r(reinterpret_cast<const BYTE*>(c.bytes.data()), (int)c.bytes.size(), false);
        size_t nFree = pool.GetFreeCount();
        EXPECT_EQ(NULL, KwRudpReadInternalPacket(r, 0, pool, (const void*)0x10)) << c.name;
        EXPECT_EQ(nFree, pool.GetFreeCount()) << c.name; // the record went back
        EXPECT_EQ(1u, probe.CountContaining(std::string("CKwRudpConn::CreateInternalPacketFromBitStream, read ") +
                                            c.field + " failed! pduType=7"))
            << c.name << "\n"
            << probe.Text();
        EXPECT_EQ(1u, probe.CountContaining("[RUDP] bitStream: " + std::string(c.bytes[0] == 7 ? "7 " : ""))) << c.name;
    }
    // The largest payload accepted: 1499 bytes.
    KwRudpPacket big;
    big.m_byPduType = KW_RUDP_PDU_DATA;
    std::string data(1499, 'z');
    big.m_pData = KwRudpCopyBytes(data.data(), 1499);
    CKwBitStream s;
    WriteInternalPacketToBitStream(s, big);
    CKwBitStream r(s.GetData(), s.GetByteLength(), false);
    KwRudpPacket* q = KwRudpReadInternalPacket(r, 0, pool, NULL);
    ASSERT_TRUE(q);
    EXPECT_EQ(1499u, q->GetDataLength());
    pool.Put(q);

    // The exact texts of a failure: unread and total in bytes, the datagram as "%x " bytes.
    CKwTestLogProbe probe;
    std::string bytes = KwTestBytes("07 08 40 41");
    CKwBitStream rd(reinterpret_cast<const BYTE*>(bytes.data()), 4, false);
    KwRudpReadInternalPacket(rd, 0, pool, (const void*)0x10);
    EXPECT_EQ(1u, probe.CountContaining("[RUDP] byteLength=2 this=0x10")) << probe.Text();
    EXPECT_EQ(1u, probe.CountContaining("read data failed! pduType=7 packetNo=0 unread=1 total=4 this=0x10"))
        << probe.Text();
    EXPECT_EQ(1u, probe.CountContaining("[RUDP] bitStream: 7 8 40 41  this=0x10")) << probe.Text();
}

TEST(KwRudpPacketTest, AcknowledgementBlock)
{
    CKwRudpAckList list;
    for (WORD n : {1, 2, 4, 5, 6, 7, 8, 9})
        list.Insert(n);
    ASSERT_EQ(2u, list.GetRanges().size());
    list.Insert(3); // joins [1..2] and [4..9]
    ASSERT_EQ(1u, list.GetRanges().size());
    EXPECT_EQ(1, list.GetRanges()[0].m_wMin);
    EXPECT_EQ(9, list.GetRanges()[0].m_wMax);
    list.Insert(5);
    EXPECT_EQ(1u, list.GetRanges().size());
    list.Insert(0);
    list.Insert(65535);
    list.Insert(20);
    ASSERT_EQ(3u, list.GetRanges().size());
    EXPECT_EQ(0, list.GetRanges()[0].m_wMin);
    EXPECT_EQ(20, list.GetRanges()[1].m_wMin);
    EXPECT_EQ(65535, list.GetRanges()[2].m_wMin);

    CKwBitStream s;
    // count 3 (6 bits), [0..9] 33 bits, [20] 17 bits, [65535] 17 bits.
    EXPECT_EQ(6 + 33 + 17 + 17, list.Write(s, 1000, true));
    EXPECT_TRUE(list.IsEmpty());
    CKwBitStream r(s.GetData(), s.GetByteLength(), false);
    std::vector<KwRudpRange> ranges;
    ASSERT_TRUE(KwRudpReadAckBlock(r, ranges));
    ASSERT_EQ(3u, ranges.size());
    EXPECT_EQ(9, ranges[0].m_wMax);
    EXPECT_EQ(20, ranges[1].m_wMax);

    // A small budget writes what fits and keeps the rest.
    for (WORD n : {1, 3, 5})
        list.Insert(n);
    CKwBitStream small;
    list.Write(small, 67, true); // bound 50, then 67: two ranges
    EXPECT_EQ(1u, list.GetRanges().size());
    EXPECT_EQ(5, list.GetRanges()[0].m_wMin);

    // max below min is malformed; so is a short block.
    CKwBitStream bad;
    bad.PutCompressedU16(1);
    bad.PutZeroBit();
    bad.PutU16(9);
    bad.PutU16(8);
    CKwBitStream br(bad.GetData(), bad.GetByteLength(), false);
    EXPECT_FALSE(KwRudpReadAckBlock(br, ranges));
    std::string shortBlock = KwTestBytes("c8"); // count 2, nothing after
    CKwBitStream sr(reinterpret_cast<const BYTE*>(shortBlock.data()), 1, false);
    EXPECT_FALSE(KwRudpReadAckBlock(sr, ranges));
}

TEST(KwRudpPacketTest, HandshakePayloadBytes)
{
    BYTE req[KW_RUDP_CONN_REQ_LEN];
    const DWORD ip = 0x0100007F; // 127.0.0.1 in network order on this host
    KwRudpBuildConnReq(ip, 0x1F90, req);
    EXPECT_EQ("01 78 56 34 12 7f 00 00 01 90 1f", KwTestHex(std::string((const char*)req, sizeof(req))));
    DWORD back = 0;
    WORD port = 0;
    EXPECT_TRUE(KwRudpParseConnReq(req, sizeof(req), back, port));
    EXPECT_EQ(ip, back);
    EXPECT_EQ(0x1F90, port);
    EXPECT_FALSE(KwRudpParseConnReq(req, 10, back, port));
    std::string bigEndian = KwTestBytes("01 12 34 56 78 7f 00 00 01 90 1f");
    EXPECT_FALSE(KwRudpParseConnReq((const BYTE*)bigEndian.data(), 11, back, port));
    std::string version2 = KwTestBytes("02 78 56 34 12 7f 00 00 01 90 1f");
    EXPECT_FALSE(KwRudpParseConnReq((const BYTE*)version2.data(), 11, back, port));
}

TEST(CKwRudpPacketPoolTest, HandsOutOldestFirstAndShrinks)
{
    CKwRudpPacketPool pool(2);
    KwRudpPacket* a = pool.Get();
    KwRudpPacket* b = pool.Get();
    KwRudpPacket* c = pool.Get(); // empty pool: a new record
    ASSERT_TRUE(c);
    EXPECT_EQ(0u, pool.GetFreeCount());
    c->m_pData = KwRudpCopyBytes("x", 1);
    c->m_nPriority = 0;
    pool.Put(c);
    EXPECT_EQ(NULL, c->m_pData); // reset on return
    EXPECT_EQ(2, c->m_nPriority);
    pool.Put(a);
    pool.Put(b);
    EXPECT_EQ(c, pool.Get());
    EXPECT_EQ(a, pool.Get());
    pool.Put(a);
    for (int i = 0; i < 300; ++i)
        pool.Put(new KwRudpPacket());
    pool.Shrink(128);
    EXPECT_EQ(128u, pool.GetFreeCount());
    KwRudpPacket* oldest = pool.Get();
    EXPECT_EQ(b, oldest); // the oldest stay
    delete oldest;
    delete c; // taken above and not returned
}
