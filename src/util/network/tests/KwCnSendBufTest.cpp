// The send buffer: numbering, the limit, which units an acknowledgement releases, and the resend after a
// reconnection.
#include <gtest/gtest.h>

#include <string>

#include "unitconn/KwCnPduReader.h"
#include "unitconn/KwCnSendBuf.h"
#include "unitconn/KwCnSendBufForTesting.h"
#include "KwConnectorTestUtil.h"

using namespace kwcntest;

namespace {

DWORD Queue(CKwCnSendBuf& aBuf, size_t aBytes, BOOL aNeedACK = TRUE, unsigned aSeed = 0)
{
    std::string data = Pattern(aBytes, aSeed);
    CKwMessageBlock mb((DWORD)data.size());
    mb.Write(data.data(), (DWORD)data.size());
    DWORD dwTaken = aBuf.AddDataPDU(mb, aNeedACK);
    EXPECT_EQ(dwTaken ? 0u : (DWORD)aBytes, mb.GetChainedLength()) << "the block gives up what was taken";
    return dwTaken;
}

// The unit being sent, as bytes, and marks it sent.
std::string SendOne(CKwCnSendBuf& aBuf)
{
    CKwMessageBlock* pData = NULL;
    DWORD dwAck = 0;
    aBuf.GetSendingData(pData, dwAck);
    if (!pData)
        return std::string();
    std::string s = pData->FlattenChained();
    pData->AdvanceChainedReadPtr(pData->GetChainedLength());
    aBuf.OnPDUSent();
    return s;
}

// Three data units of 100 bytes in acknowledged mode, covering 1-109, 110-218 and 219-327; the first two sent,
// the third being sent.
void FillThree(CKwCnSendBuf& aBuf)
{
    for (int i = 0; i < 3; ++i)
        Queue(aBuf, 100, TRUE, i);
    SendOne(aBuf);
    SendOne(aBuf);
}

class CRecordingReader : public IKwCnPduReaderSink
{
public:
    int OnCnUnit(const CKwCnUnit& aUnit) override
    {
        m_vTypes.push_back(aUnit.m_byType);
        m_vAcks.push_back(aUnit.m_dwACK);
        return 0;
    }
    int OnCnData(const CKwCnUnit& aUnit, CKwMessageBlock& aData) override
    {
        m_dwCount = (aUnit.m_byType == 5 ? 0 : m_dwCount) + aUnit.m_dwFixLength + aUnit.m_dwDataLen;
        m_strData += aData.FlattenChained();
        return 0;
    }
    std::vector<BYTE> m_vTypes;
    std::vector<DWORD> m_vAcks;
    std::string m_strData;
    DWORD m_dwCount = 0;
};

} // namespace

TEST(CKwCnSendBufTest, DataUnitsAreNumberedOverTheirWholeForm)
{
    StartFramework();
    CKwCnSendBuf buf(8192);
    EXPECT_EQ(100u, Queue(buf, 100));
    EXPECT_EQ(110u, buf.GetPDUStartSeq()) << "1 to 109: head of 9 and 100 data bytes";
    EXPECT_EQ(50u, Queue(buf, 50, FALSE));
    EXPECT_EQ(165u, buf.GetPDUStartSeq()) << "a 5-byte head without acknowledgement";
    EXPECT_EQ(2u, buf.GetCount());
    EXPECT_EQ(109u + 55u, buf.GetBufferedLength());
}

// Numbering restarts before it would run past 0xFFF00000: that unit goes out as type 5 from 1, the receiver's
// count restarts at its size, and an acknowledgement below the last one releases what came before the restart.
TEST(CKwCnSendBufTest, NumberingRestartsAcrossTheWrap)
{
    StartFramework();
    CKwCnSendBuf buf(1 << 20);
    CKwCnSendBufForTesting::SetPDUStartSeq(buf, 0xFFF00000u - 150);
    Queue(buf, 100); // ends at 0xFFF00000 - 42
    const DWORD dwFirstEnd = 0xFFF00000u - 150 + 109 - 1;
    EXPECT_EQ(dwFirstEnd + 1, buf.GetPDUStartSeq());
    size_t before = LogText().size();
    Queue(buf, 100);
    EXPECT_EQ(110u, buf.GetPDUStartSeq());
    EXPECT_NE(std::string::npos, LogText().substr(before).find("CKwCnSendBuf::AddDataPDU, reset startSeq. StartSeq="));

    // On the wire: type 6, then type 5; the receiver's count restarts at the second unit's size.
    CRecordingReader rx;
    CKwCnPduReader reader(&rx, TRUE, NULL);
    std::string wire = SendOne(buf);
    wire += SendOne(buf);
    CKwMessageBlock mb((DWORD)wire.size(), wire.data(), CKwMessageBlock::DONT_DELETE, (DWORD)wire.size());
    EXPECT_EQ(CKwCnPduReader::READ_DONE, reader.Feed(mb));
    EXPECT_EQ((std::vector<BYTE>{6, 5}), rx.m_vTypes);
    EXPECT_EQ(109u, rx.m_dwCount);

    // The peer's count went back below the last one released: the units before the restart are released.
    EXPECT_EQ(0, buf.DoACK(dwFirstEnd));
    EXPECT_EQ(1u, buf.GetCount());
    EXPECT_EQ(0, buf.DoACK(109));
    EXPECT_EQ(0u, buf.GetCount());
    EXPECT_EQ(0u, buf.GetBufferedLength());
}

// The limit is checked before a unit is added: with 8192 and 8000 bytes queued a block of 4000 is taken (12009
// then), the next is refused until an acknowledgement frees room; a limit of 0 discards everything.
TEST(CKwCnSendBufTest, LimitIsCheckedBeforeAdding)
{
    StartFramework();
    CKwCnSendBuf buf(8192);
    EXPECT_EQ(7991u, Queue(buf, 7991));
    EXPECT_EQ(8000u, buf.GetBufferedLength());
    EXPECT_EQ(4000u, Queue(buf, 4000));
    EXPECT_EQ(12009u, buf.GetBufferedLength());
    EXPECT_EQ(0u, Queue(buf, 1));
    SendOne(buf);
    SendOne(buf);
    EXPECT_EQ(0, buf.DoACK(8000));
    EXPECT_EQ(4009u, buf.GetBufferedLength());
    EXPECT_EQ(1u, Queue(buf, 1));
    buf.SetMaxBufLen(0);
    EXPECT_EQ(0u, buf.GetCount());
    EXPECT_EQ(0u, buf.GetBufferedLength());
    EXPECT_EQ(1u, buf.GetPDUStartSeq());
}

TEST(CKwCnSendBufTest, AcknowledgementTable)
{
    StartFramework();
    struct CCase
    {
        DWORD m_dwAck;
        int m_nResult;
        DWORD m_dwLeft; // units left
        const char* m_szLog; // "" for none of the three lines below
    };
    const CCase cases[] = {
        {218, 0, 1, ""}, // the first two go; 219 follows exactly
        {109, 0, 2, ""}, // the first goes; 110 follows exactly
        {50, -1, 3, "CKwCnSendBuf::DoACK, not match! dwSeqACKed=50 m_dwSeqACKed=0 start=1 end=109 type=6"},
        {400, 0, 1, "CKwCnSendBuf::DoACK handle the sending PDU, dwSeqACKed=400 m_dwSeqACKed=218"},
        {0, 0, 3, ""}, // nothing received yet: ends exactly before the first
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_dwAck);
        CKwCnSendBuf buf(8192);
        FillThree(buf);
        size_t before = LogText().size();
        EXPECT_EQ(c.m_nResult, buf.DoACK(c.m_dwAck));
        EXPECT_EQ(c.m_dwLeft, buf.GetCount());
        EXPECT_EQ(c.m_dwLeft * 109u, buf.GetBufferedLength());
        std::string added = LogText().substr(before);
        if (*c.m_szLog) {
            EXPECT_NE(std::string::npos, added.find(c.m_szLog)) << added;
        } else {
            EXPECT_EQ(std::string::npos, added.find("CKwCnSendBuf::DoACK")) << added;
        }
    }
    CKwCnSendBuf empty(8192);
    EXPECT_EQ(-2, empty.DoACK(5));
    EXPECT_EQ(0, empty.DoReconnACK(0));
}

// A keep-alive is queued only when nothing is being sent (the acknowledgement then rides on the unit in
// flight); it takes no sequence numbers and any acknowledgement releases it once it went.
TEST(CKwCnSendBufTest, KeepAliveOnlyWhenIdle)
{
    StartFramework();
    CKwCnSendBuf buf(8192);
    buf.SetSeq4ACK(4096);
    Queue(buf, 10);
    EXPECT_EQ(0u, buf.AddKeepAlivePDU());
    SendOne(buf);
    EXPECT_EQ(5u, buf.AddKeepAlivePDU());
    std::string ka = SendOne(buf);
    EXPECT_EQ(std::string("\x04\x00\x10\x00\x00", 5), ka);
    EXPECT_EQ(0, buf.DoACK(19));
    EXPECT_EQ(0u, buf.GetCount());
}

// After a reconnection the peer's count releases what it has and everything else goes out again from its first
// byte, also a unit that had gone completely, stamped with the acknowledgement value of now.
TEST(CKwCnSendBufTest, ReconnectAckResendsFromTheFirstUnacknowledgedByte)
{
    StartFramework();
    CKwCnSendBuf buf(8192);
    FillThree(buf);
    // Half of the third unit went before the transport was lost.
    CKwMessageBlock* pData = NULL;
    DWORD dwAck = 0;
    buf.GetSendingData(pData, dwAck);
    ASSERT_NE(nullptr, pData);
    pData->AdvanceChainedReadPtr(50);

    buf.SetSeq4ACK(777);
    EXPECT_EQ(0, buf.DoReconnACK(109));
    EXPECT_EQ(2u, buf.GetCount());
    CRecordingReader rx;
    CKwCnPduReader reader(&rx, TRUE, NULL);
    std::string wire = SendOne(buf);
    wire += SendOne(buf);
    CKwMessageBlock mb((DWORD)wire.size(), wire.data(), CKwMessageBlock::DONT_DELETE, (DWORD)wire.size());
    EXPECT_EQ(CKwCnPduReader::READ_DONE, reader.Feed(mb));
    EXPECT_EQ((std::vector<BYTE>{6, 6}), rx.m_vTypes);
    EXPECT_EQ((std::vector<DWORD>{777, 777}), rx.m_vAcks);
    EXPECT_TRUE(rx.m_strData == Pattern(100, 1) + Pattern(100, 2));

    // A count that falls inside a unit matches nothing: the connection cannot go on.
    CKwCnSendBuf other(8192);
    FillThree(other);
    size_t before = LogText().size();
    EXPECT_EQ(-1, other.DoReconnACK(60));
    EXPECT_NE(std::string::npos,
              LogText().substr(before).find("CKwCnSendBuf::DoReconnACK ack failed and return code is -1!"));
}

// A keep-alive that went out ahead of the stream's first data units (which start at 1 as a restart would, but are
// not one) is no restart: an acknowledgement of everything releases all of them, and after a reconnection
// nothing the peer holds is sent again.
TEST(CKwCnSendBufTest, KeepAliveBeforeTheFirstDataDoesNotHoldItBack)
{
    StartFramework();
    for (bool bReconnect : {false, true}) {
        SCOPED_TRACE(bReconnect ? "reconnection" : "acknowledgement");
        CKwCnSendBuf buf(8192);
        buf.SetSeq4ACK(4132);
        ASSERT_EQ(5u, buf.AddKeepAlivePDU());
        EXPECT_EQ(5u, SendOne(buf).size());
        for (int i = 0; i < 3; ++i)
            Queue(buf, 100, TRUE, i);
        for (int i = 0; i < 3; ++i)
            SendOne(buf);
        EXPECT_EQ(0, bReconnect ? buf.DoReconnACK(327) : buf.DoACK(327));
        EXPECT_EQ(0u, buf.GetCount());
        EXPECT_EQ(327u, buf.GetSeqACKed());
        EXPECT_EQ("", SendOne(buf)) << "nothing is sent again";
    }
}
