// The package layer's wire: the units' bytes, their fixed lengths, and the two readers over streams cut at
// every byte position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unitconn/KwCnFrameReader.h"
#include "unitconn/KwCnPdu.h"
#include "unitconn/KwCnPduReader.h"
#include "KwConnectorTestUtil.h"

using namespace kwcntest;

namespace {

std::string Hex(const std::string& aBytes)
{
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : aBytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string Encoded(CKwCnPduBase& aPdu)
{
    CKwMessageBlock* pMb = KwCnEncodePdu(aPdu);
    std::string s = pMb ? pMb->FlattenChained() : std::string();
    if (pMb)
        pMb->DestroyChained();
    return s;
}

// A heap chain owning a copy of the bytes (for the units that take their data over).
CKwMessageBlock* OwnedChain(const std::string& aBytes)
{
    CKwMessageBlock mb((DWORD)aBytes.size());
    mb.Write(aBytes.data(), (DWORD)aBytes.size());
    return mb.DuplicateChained();
}

// Records what a reader hands over, as text, in order.
class CReaderLog : public IKwCnPduReaderSink
{
public:
    int OnCnUnit(const CKwCnUnit& aUnit) override
    {
        char line[128];
        snprintf(line, sizeof(line), "unit %u ack=%u ch=%u ct=%u reason=%u tick=%u len=%u", aUnit.m_byType,
                 aUnit.m_dwACK, aUnit.m_wChannel, aUnit.m_byConnType, aUnit.m_wReason, aUnit.m_dwTick,
                 aUnit.m_dwDataLen);
        m_v.push_back(line);
        return aUnit.m_byType == CKwCnPduBase::PDU_TYPE_DISCONN ? KW_CN_READER_STOP : KW_OK;
    }
    int OnCnData(const CKwCnUnit& aUnit, CKwMessageBlock& aData) override
    {
        m_v.push_back("data " + std::to_string(aUnit.m_byType) + " " + aData.FlattenChained());
        return KW_OK;
    }
    std::vector<std::string> m_v;
};

// Feeds aStream to a fresh reader in the given pieces; the records and the last result.
std::vector<std::string> ReadInPieces(const std::string& aStream, const std::vector<size_t>& aCuts, BOOL aNeedACK,
                                      CKwCnPduReader::EResult* aLast = NULL)
{
    CReaderLog log;
    CKwCnPduReader reader(&log, aNeedACK, NULL);
    CKwCnPduReader::EResult res = CKwCnPduReader::READ_DONE;
    size_t from = 0;
    std::vector<size_t> cuts = aCuts;
    cuts.push_back(aStream.size());
    for (size_t cut : cuts) {
        if (cut <= from)
            continue;
        std::string piece = aStream.substr(from, cut - from);
        // Lent like the transport's receive buffer: the reader must copy what it keeps.
        CKwMessageBlock mb((DWORD)piece.size(), piece.data(), CKwMessageBlock::DONT_DELETE, (DWORD)piece.size());
        res = reader.Feed(mb);
        std::fill(piece.begin(), piece.end(), '\xEE');
        from = cut;
        if (res != CKwCnPduReader::READ_DONE)
            break;
    }
    if (aLast)
        *aLast = res;
    return log.m_v;
}

} // namespace

// The byte examples of the protocol, built by the unit classes, and read back by the reader.
TEST(CKwCnPduTest, ByteExamplesEncodeAndDecodeExactly)
{
    StartFramework();
    CKwCnPduConnReqResp req(0, 0, CKwCnPduBase::PDU_TYPE_CONN_REQ, KW_CN_CONN_TYPE_RLB_TCP);
    CKwCnPduConnReqResp resp(0, 5, CKwCnPduBase::PDU_TYPE_CONN_RESP, KW_CN_CONN_TYPE_RLB_TCP);
    CKwCnPduKeepAlive keepAlive(4096);
    CKwCnPduDisconn disconn(20005);
    CKwCnPduData dataPlain(FALSE, 0, 3, CKwCnPduBase::PDU_TYPE_DATA, OwnedChain("abc"));
    CKwCnPduData dataAcked(TRUE, 265, 3, CKwCnPduBase::PDU_TYPE_DATA, OwnedChain("abc"));
    CKwCnPduRtt rtt(500);
    const struct
    {
        CKwCnPduBase* m_pPdu;
        BOOL m_bNeedACK;
        const char* m_szBytes;
        const char* m_szRead;
    } cases[] = {
        {&req, TRUE, "01 00 00 00 00 00 00 01", "unit 1 ack=0 ch=0 ct=1 reason=0 tick=0 len=0"},
        {&resp, TRUE, "02 00 00 00 00 05 00 01", "unit 2 ack=0 ch=5 ct=1 reason=0 tick=0 len=0"},
        {&keepAlive, TRUE, "04 00 10 00 00", "unit 4 ack=4096 ch=0 ct=0 reason=0 tick=0 len=0"},
        {&disconn, TRUE, "03 25 4E", "unit 3 ack=0 ch=0 ct=0 reason=20005 tick=0 len=0"},
        {&dataPlain, FALSE, "06 03 00 00 00 61 62 63", "unit 6 ack=0 ch=0 ct=0 reason=0 tick=0 len=3"},
        {&dataAcked, TRUE, "06 09 01 00 00 03 00 00 00 61 62 63", "unit 6 ack=265 ch=0 ct=0 reason=0 tick=0 len=3"},
        {&rtt, TRUE, "07 F4 01 00 00", "unit 7 ack=0 ch=0 ct=0 reason=0 tick=500 len=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szBytes);
        std::string bytes = Encoded(*c.m_pPdu);
        EXPECT_EQ(c.m_szBytes, Hex(bytes));
        std::vector<std::string> read = ReadInPieces(bytes, {}, c.m_bNeedACK);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(c.m_szRead, read[0]);
        if (c.m_pPdu == &dataPlain || c.m_pPdu == &dataAcked) {
            ASSERT_EQ(2u, read.size());
            EXPECT_EQ("data 6 abc", read[1]);
        }
    }

    // The unit classes' own decoders read the same bytes back.
    std::string bytes = Encoded(resp);
    CKwMessageBlock mb((DWORD)bytes.size(), bytes.data(), CKwMessageBlock::DONT_DELETE, (DWORD)bytes.size());
    CKwCnPduConnReqResp back;
    back.Decode(mb);
    EXPECT_EQ(CKwCnPduBase::PDU_TYPE_CONN_RESP, back.GetType());
    EXPECT_EQ(5, back.GetChannel());
    EXPECT_EQ(KW_CN_CONN_TYPE_RLB_TCP, back.GetConnType());
    EXPECT_EQ(0u, mb.GetChainedLength());

    // A full data decode takes exactly its data and leaves what follows in the block.
    std::string two = Encoded(dataAcked) + "xyz";
    CKwMessageBlock mbTwo((DWORD)two.size());
    mbTwo.Write(two.data(), (DWORD)two.size());
    CKwCnPduData data(TRUE);
    data.Decode(mbTwo);
    ASSERT_NE(nullptr, data.GetData());
    EXPECT_EQ("abc", data.GetData()->FlattenChained());
    EXPECT_EQ(265u, data.GetACK());
    EXPECT_EQ("xyz", mbTwo.FlattenChained());
    if (mbTwo.GetNext())
        mbTwo.GetNext()->DestroyChained(); // the split-off rest is the caller's

    // The length frame of "abc".
    CKwMessageBlock* pFrame = NULL;
    std::vector<std::string> frames;
    CKwCnFrameReader frameReader([&](CKwMessageBlock& aPayload) { frames.push_back(aPayload.FlattenChained()); });
    std::string frame("\x03\x00\x00\x00"
                      "abc",
                      7);
    EXPECT_EQ("03 00 00 00 61 62 63", Hex(frame));
    CKwMessageBlock mbFrame(7, frame.data(), CKwMessageBlock::DONT_DELETE, 7);
    EXPECT_EQ(CKwCnFrameReader::READ_DONE, frameReader.Feed(mbFrame));
    EXPECT_EQ(std::vector<std::string>{"abc"}, frames);
    (void)pFrame;
}

TEST(CKwCnPduTest, FixLengthOfEveryType)
{
    StartFramework();
    size_t before = LogText().size();
    for (unsigned t = 0; t < 256; ++t) {
        SCOPED_TRACE(t);
        DWORD dwExpected0 = 0, dwExpected1 = 0;
        switch (t) {
        case 0:
            dwExpected0 = dwExpected1 = 1;
            break;
        case 1:
        case 2:
            dwExpected0 = dwExpected1 = 8;
            break;
        case 3:
            dwExpected0 = dwExpected1 = 3;
            break;
        case 4:
        case 7:
            dwExpected0 = dwExpected1 = 5;
            break;
        case 5:
        case 6:
            dwExpected0 = 5;
            dwExpected1 = 9;
            break;
        default:
            break;
        }
        EXPECT_EQ(dwExpected0, CKwCnPduBase::GetFixLength((BYTE)t, FALSE));
        EXPECT_EQ(dwExpected1, CKwCnPduBase::GetFixLength((BYTE)t, TRUE));
    }
    std::string added = LogText().substr(before);
    EXPECT_NE(std::string::npos,
              added.find("CKwCnPduBase::GetFixLength(BYTE byType, BOOL bNeedACK), Invalid PDU type, byType = 8\r\n"));
    EXPECT_EQ(248u * 2u, CountOf(added, "Invalid PDU type, byType = "));
}

// Several units of every kind, the data ones in both sizes; cut in two at every byte position, and one byte at a
// time: the same records come out exactly once, in order, whatever the cuts.
TEST(CKwCnPduTest, UnitStreamSplitAnywhereReadsTheSameUnits)
{
    StartFramework();
    for (BOOL bNeedACK : {FALSE, TRUE}) {
        SCOPED_TRACE(bNeedACK);
        CKwCnPduConnReqResp resp(77, 3, CKwCnPduBase::PDU_TYPE_CONN_RESP, 2);
        CKwCnPduData d1(bNeedACK, 11, 3, CKwCnPduBase::PDU_TYPE_DATA, OwnedChain("one"));
        CKwCnPduKeepAlive ka(12);
        std::string big = Pattern(300, 4);
        CKwCnPduData d2(bNeedACK, 13, 300, CKwCnPduBase::PDU_TYPE_DATA_START, OwnedChain(big));
        CKwCnPduRtt rtt(0xDEADBEEF);
        CKwCnPduData d3(bNeedACK, 14, 1, CKwCnPduBase::PDU_TYPE_DATA, OwnedChain("z"));
        std::string stream = Encoded(resp) + Encoded(d1) + Encoded(ka) + Encoded(d2) + Encoded(rtt) + Encoded(d3);

        const std::vector<std::string> whole = ReadInPieces(stream, {}, bNeedACK);
        ASSERT_EQ(9u, whole.size());
        EXPECT_EQ("data 6 one", whole[2]);
        EXPECT_EQ("data 5 " + big, whole[5]);
        EXPECT_EQ("unit 7 ack=0 ch=0 ct=0 reason=0 tick=3735928559 len=0", whole[6]);
        EXPECT_EQ("data 6 z", whole[8]);
        for (size_t cut = 1; cut < stream.size(); ++cut) {
            ASSERT_EQ(whole, ReadInPieces(stream, {cut}, bNeedACK)) << "cut at " << cut;
        }
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < stream.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(whole, ReadInPieces(stream, everyByte, bNeedACK));
    }
}

// A head cut short logs the partial-head line once, on the arrival that brought the type byte; the arrivals
// after it that still leave it incomplete log nothing.
TEST(CKwCnPduTest, PartialHeadIsLoggedOnce)
{
    StartFramework();
    CKwCnPduData data(TRUE, 1, 2, CKwCnPduBase::PDU_TYPE_DATA, OwnedChain("hi"));
    std::string bytes = Encoded(data);
    size_t before = LogText().size();
    std::vector<std::string> read = ReadInPieces(bytes, {1, 3, 5, 9, 10}, TRUE);
    std::string added = LogText().substr(before);
    EXPECT_EQ(1u, CountOf(added, "CKwCnConn::OnReceive, partial PDU header. len=1 pdulen=9 pdutype=6 this="));
    EXPECT_EQ(1u, CountOf(added, "partial PDU header"));
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ("data 6 hi", read[1]);
}

// A disconnect unit stops the reading: whatever follows it in the same arrival is left unread. A type outside
// 1 to 7 (also 0) ends the reading as a wrong type, before anything behind it is handed over.
TEST(CKwCnPduTest, DisconnectStopsAndWrongTypeEnds)
{
    StartFramework();
    CKwCnPduDisconn disconn(7);
    CKwCnPduRtt rtt(1);
    CKwCnPduReader::EResult res;
    std::vector<std::string> read = ReadInPieces(Encoded(disconn) + Encoded(rtt), {}, FALSE, &res);
    EXPECT_EQ(CKwCnPduReader::READ_STOPPED, res);
    EXPECT_EQ(std::vector<std::string>{"unit 3 ack=0 ch=0 ct=0 reason=7 tick=0 len=0"}, read);

    for (unsigned char type : {0, 8, 200, 255}) {
        SCOPED_TRACE((unsigned)type);
        std::string stream = Encoded(rtt) + std::string(1, (char)type) + Encoded(rtt);
        read = ReadInPieces(stream, {}, FALSE, &res);
        EXPECT_EQ(CKwCnPduReader::READ_WRONG_TYPE, res);
        EXPECT_EQ(1u, read.size()) << "only the unit before the bad type";
    }
}

// A data unit or a frame may not announce more than the message limit: the reader gives up on the head alone,
// with no more than the arrived bytes buffered.
TEST(CKwCnPduTest, OverLongMessagesAreRefusedAtTheHead)
{
    StartFramework();
    ASSERT_EQ(KW_CN_DEFAULT_MAX_MESSAGE, KwCnMaxMessageLength());
    CKwCnPduData ok(FALSE, 0, KW_CN_DEFAULT_MAX_MESSAGE, CKwCnPduBase::PDU_TYPE_DATA, NULL);
    CKwCnPduData tooLong(FALSE, 0, KW_CN_DEFAULT_MAX_MESSAGE + 1, CKwCnPduBase::PDU_TYPE_DATA, NULL);
    CKwCnPduReader::EResult res;
    ReadInPieces(Encoded(ok), {}, FALSE, &res);
    EXPECT_EQ(CKwCnPduReader::READ_DONE, res) << "waits for the data";
    ReadInPieces(Encoded(tooLong), {}, FALSE, &res);
    EXPECT_EQ(CKwCnPduReader::READ_TOO_LONG, res);

    std::vector<std::string> frames;
    CKwCnFrameReader reader([&](CKwMessageBlock& aPayload) { frames.push_back(aPayload.FlattenChained()); });
    const char huge[] = {'\xFF', '\xFF', '\xFF', '\xFF', 'x'};
    CKwMessageBlock mb(sizeof(huge), huge, CKwMessageBlock::DONT_DELETE, sizeof(huge));
    EXPECT_EQ(CKwCnFrameReader::READ_TOO_LONG, reader.Feed(mb));
    EXPECT_EQ(0xFFFFFFFFu, reader.GetPayloadLength());
    EXPECT_TRUE(frames.empty());
}

// Length frames: two frames of 10 and 20 bytes in one arrival give two messages; cut at every position, or a
// byte at a time, the same two; a frame of length 0 is passed over; a frame announcing a million bytes comes out
// only once all of them arrived.
TEST(CKwCnPduTest, FrameStreamSplitAnywhereReadsTheSameFrames)
{
    StartFramework();
    auto frame = [](const std::string& aPayload) {
        DWORD dwLen = (DWORD)aPayload.size();
        return std::string(reinterpret_cast<const char*>(&dwLen), 4) + aPayload;
    };
    const std::string a = Pattern(10, 1), b = Pattern(20, 2);
    const std::string stream = frame(a) + frame("") + frame(b);
    ASSERT_EQ(42u, stream.size());
    auto read = [&](const std::vector<size_t>& aCuts) {
        std::vector<std::string> out;
        CKwCnFrameReader reader([&](CKwMessageBlock& aPayload) { out.push_back(aPayload.FlattenChained()); });
        size_t from = 0;
        std::vector<size_t> cuts = aCuts;
        cuts.push_back(stream.size());
        for (size_t cut : cuts) {
            std::string piece = stream.substr(from, cut - from);
            CKwMessageBlock mb((DWORD)piece.size(), piece.data(), CKwMessageBlock::DONT_DELETE, (DWORD)piece.size());
            EXPECT_EQ(CKwCnFrameReader::READ_DONE, reader.Feed(mb));
            from = cut;
        }
        EXPECT_EQ(0u, reader.GetBufferedLength());
        return out;
    };
    const std::vector<std::string> expected{a, b};
    EXPECT_EQ(expected, read({}));
    for (size_t cut = 1; cut < stream.size(); ++cut)
        ASSERT_EQ(expected, read({cut})) << "cut at " << cut;
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < stream.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(expected, read(everyByte));

    std::vector<std::string> out;
    CKwCnFrameReader reader([&](CKwMessageBlock& aPayload) { out.push_back(aPayload.FlattenChained()); });
    const std::string million = Pattern(1000000, 3);
    const std::string big = frame(million);
    for (size_t from = 0; from < big.size(); from += 65536) {
        std::string piece = big.substr(from, 65536);
        CKwMessageBlock mb((DWORD)piece.size(), piece.data(), CKwMessageBlock::DONT_DELETE, (DWORD)piece.size());
        ASSERT_EQ(CKwCnFrameReader::READ_DONE, reader.Feed(mb));
        if (from + 65536 < big.size()) {
            ASSERT_TRUE(out.empty());
        }
    }
    ASSERT_EQ(1u, out.size());
    EXPECT_TRUE(out[0] == million);
}
