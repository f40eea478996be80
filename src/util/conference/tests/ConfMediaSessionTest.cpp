// The session kinds against the loopback server: which class each session type gets and what it waits for, and
// the media sends of video, application sharing and the media player through their frame-dropping buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfPort.h"
#include "ConfSession.h"
#include "ConfSessTestUtil.h"
#include "KwTestLogProbe.h"
#include "QuenChannel.h"
#include "QuenSvrConfApplicationData.h"
#include "UpdateChannel.h"

using namespace kwconftest;

namespace {

const CSessionKey kVideo(KW_SESS_TYPE_VIDEO, 0);

class CConfMediaSessionTest : public CConfSessionLoopbackTest
{
protected:
    int Enrol(ISessionClient* aSession, CSessionSink& aSink)
    {
        const size_t before = aSink.CountOf("Enroll");
        EXPECT_EQ(aSession->OpenWith(&aSink), 0);
        EXPECT_EQ(aSession->Enroll(0, nullptr, CSessRosterInfo(CQuenSID(), 0, "me"), 0), 0);
        EXPECT_TRUE(PumpUntil([&] { return aSink.CountOf("Enroll") == before + 1; }));
        return aSink.Calls("Enroll").back().result;
    }
    // A video unit: one byte ahead of an RTP header (marker set: each unit is a whole frame) and a few bytes.
    static std::string VideoUnit(WORD aSequence, DWORD aTimestamp)
    {
        std::string u = {'\x00', '\x80', '\xe0', static_cast<char>(aSequence >> 8), static_cast<char>(aSequence)};
        for (int shift = 24; shift >= 0; shift -= 8) {
            u += static_cast<char>(aTimestamp >> shift);
        }
        return u + "frame-" + std::to_string(aSequence);
    }
    // A media-player unit of a whole frame: its sequence at byte 4, index 0 at 20, the end mark at 24.
    static std::string PlayerUnit(DWORD aSequence)
    {
        std::string u(28, '\0');
        u[4] = static_cast<char>(aSequence);
        u[24] = 1;
        return u + "clip";
    }
};

TEST_F(CConfMediaSessionTest, EachTypeGetsItsKind)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    struct CCase
    {
        WORD type;
        bool video, player, sharing, sharedData;
        int needsGroup, needsData;
    };
    const CCase cases[] = {
        {0x8, false, false, false, true, 1, 0},
        {0x100, false, false, false, true, 1, 0},
        {0x1000, false, false, false, true, 1, 0},
        {KW_SESS_TYPE_VOIP_PC, false, false, false, false, 0, 1},
        {KW_SESS_TYPE_VIDEO, true, false, false, false, 0, 0},
        {KW_SESS_TYPE_AV_SHARE, false, true, false, true, 1, 0},
        {KW_SESS_TYPE_AS, false, false, true, false, 0, 0},
        {0x4, false, false, false, false, 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.type);
        CConfSession* s = Impl(Create(a, CSessionKey(c.type, 0)));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(dynamic_cast<CConfVideoSession*>(s) != nullptr, c.video);
        EXPECT_EQ(dynamic_cast<CConfMPSession*>(s) != nullptr, c.player);
        EXPECT_EQ(dynamic_cast<CConfASSession*>(s) != nullptr, c.sharing);
        EXPECT_EQ(dynamic_cast<CConfSDSession*>(s) != nullptr, c.sharedData);
        EXPECT_EQ(s->IsNeedSharedataGroup(), c.needsGroup);
        EXPECT_EQ(s->IsNeedDataConnection(), c.needsData);
        int on = 1;
        EXPECT_EQ(s->SetOpt(SESS_OPT_VIDEO_4361, &on), c.video ? 0 : KW_ERROR_NOT_IMPLEMENTED);
    }
}

TEST_F(CConfMediaSessionTest, VideoLeavesThroughItsBufferAndGapsInASequenceAreLogged)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* sa = Create(a, kVideo);
    ISessionClient* sb = Indicated(b, kVideo);
    ASSERT_TRUE(sa && sb);
    CSessionSink& ka = NewSink();
    CSessionSink& kb = NewSink();
    ASSERT_EQ(Enrol(sa, ka), 0);
    ASSERT_EQ(Enrol(sb, kb), 0);
    const CQuenSID toB = Impl(sb)->GetOwnID();
    CConfVideoSession* video = static_cast<CConfVideoSession*>(Impl(sa));

    CKwTestLogProbe probe;
    const WORD sequences[] = {7, 9, 0};
    std::vector<std::string> sent;
    for (WORD seq : sequences) {
        sent.push_back(VideoUnit(seq, 1000u * (seq + 1)));
        ASSERT_EQ(sa->SendData(toB, DATA_PRIORITY_HIGH, 5, static_cast<DWORD>(sent.back().size()), sent.back().data()),
                  0);
    }
    EXPECT_EQ(video->GetBufferCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return kb.CountOf("Data") == 3; }));
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(kb.Calls("Data")[i].bytes, sent[i]);
        EXPECT_EQ(kb.Calls("Data")[i].flag, 5u);
    }
    // 7 then 9: one gap, seen by the sender and by the receiver; then the restart from zero, on both sides.
    EXPECT_EQ(probe.CountContaining("DumpVideoPackage, send channel="), 1u);
    EXPECT_EQ(probe.CountContaining("DumpVideoPackage, recv channel="), 1u);
    EXPECT_EQ(probe.CountContaining("lost data: pre= 7 f-5"), 2u);
    EXPECT_EQ(probe.CountContaining("reorder sequence from zero! pre=9"), 2u);

    // Other flags leave as plain session units.
    ASSERT_EQ(sa->SendData(toB, DATA_PRIORITY_HIGH, 1, 4, "ctrl"), 0);
    ASSERT_TRUE(PumpUntil([&] { return kb.CountOf("Data") == 4; }));
    EXPECT_EQ(kb.Calls("Data").back().bytes, "ctrl");

    // The video channel of that destination closes: its buffer goes; other closings and kinds keep it.
    CUpdateChannel other(CQuenChannel(toB, CQuenSID(), 4, "c", 0), UPDATE_TYPE_REMOVE);
    video->OnChannelUpdate(1, &other);
    CUpdateChannel added(CQuenChannel(toB, CQuenSID(), 5, "v", 0), UPDATE_TYPE_ADD);
    video->OnChannelUpdate(1, &added);
    EXPECT_EQ(video->GetBufferCount(), 1u);
    CUpdateChannel closed(CQuenChannel(toB, CQuenSID(), 5, "v", 0), UPDATE_TYPE_REMOVE);
    video->OnChannelUpdate(1, &closed);
    EXPECT_EQ(video->GetBufferCount(), 0u);
    EXPECT_EQ(ka.CountOf("Channel"), 3u); // every update still reaches the component
    // A later package starts a new sequence: no gap is logged against the old one.
    const std::string next = VideoUnit(20, 99000);
    ASSERT_EQ(sa->SendData(toB, DATA_PRIORITY_HIGH, 5, static_cast<DWORD>(next.size()), next.data()), 0);
    EXPECT_EQ(probe.CountContaining("DumpVideoPackage, send channel="), 1u);
    EXPECT_EQ(video->GetBufferCount(), 1u);
}

// A congested command connection: the video package stays in its buffer and the send still answers 0; once the
// connection can send again, the next send takes the kept package out first, then its own.
TEST_F(CConfMediaSessionTest, APackageRefusedByACongestedConnectionLeavesFirstWithTheNextSend)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    CConfVideoSession* video = dynamic_cast<CConfVideoSession*>(Impl(Create(a, kVideo)));
    ASSERT_NE(video, nullptr);
    // The command connection is swapped for a double that refuses its first send.
    CConfPort* port = a.Get()->GetPort();
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(port->SetConnection(nullptr, 1), 0);
    CFakeConnection conn;
    conn.m_nRefuseAt = 1;
    ASSERT_EQ(port->SetConnection(&conn, 1), 0);
    const CQuenSID dest(0x01700021);
    const std::string first = VideoUnit(7, 8000);
    const std::string second = VideoUnit(8, 9000);
    ASSERT_EQ(video->SendData_i(dest, DATA_PRIORITY_HIGH, 5, static_cast<DWORD>(first.size()), first.data()), 0);
    EXPECT_TRUE(conn.m_Sent.empty());
    EXPECT_FALSE(port->GetCommandConnection()->CanSend());
    ASSERT_EQ(video->GetBufferCount(), 1u);
    // Still congested: the second waits behind the first.
    ASSERT_EQ(video->SendData_i(dest, DATA_PRIORITY_HIGH, 5, static_cast<DWORD>(second.size()), second.data()), 0);
    EXPECT_TRUE(conn.m_Sent.empty());
    port->GetCommandConnection()->OnSend(&conn);
    EXPECT_TRUE(conn.m_Sent.empty()) << "the buffer is drained by a send, not by the connection's recovery";
    const std::string third = VideoUnit(9, 10000);
    ASSERT_EQ(video->SendData_i(dest, DATA_PRIORITY_HIGH, 5, static_cast<DWORD>(third.size()), third.data()), 0);
    std::vector<std::string> payloads;
    for (const std::string& bytes : conn.m_Sent) {
        CKwMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(bytes.size()));
        CQuenSvrPduBase* pdu = nullptr;
        ASSERT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
        ASSERT_EQ(pdu->GetType(), QUEN_PDU_SESS_APPLICATION_DATA);
        EXPECT_EQ(pdu->GetDataFlag(), 5u);
        CKwMessageBlock* data = static_cast<CQuenSvrSessApplicationData*>(pdu)->GetData();
        payloads.push_back(data ? data->FlattenChained() : std::string());
        pdu->ReleaseReference();
    }
    EXPECT_EQ(payloads, (std::vector<std::string>{first, second, third}));
    ASSERT_EQ(port->SetConnection(nullptr, 1), 0);
    EXPECT_EQ(conn.m_nRef, 0);
}

TEST_F(CConfMediaSessionTest, SharingUnitsLeaveThroughTheirBuffer)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    const CSessionKey key(KW_SESS_TYPE_AS, 0);
    ISessionClient* sa = Create(a, key);
    ISessionClient* sb = Indicated(b, key);
    ASSERT_TRUE(sa && sb);
    CSessionSink& ka = NewSink();
    CSessionSink& kb = NewSink();
    ASSERT_EQ(Enrol(sa, ka), 0);
    ASSERT_EQ(Enrol(sb, kb), 0);
    const CQuenSID toB = Impl(sb)->GetOwnID();
    // Whole frames: count 1 at byte 8, index 0 at byte 9.
    std::vector<std::string> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(std::string(8, static_cast<char>('a' + i)) + '\x01' + '\x00' + "screen");
        ASSERT_EQ(sa->SendData(toB, DATA_PRIORITY_HIGH, i ? 51 : 50, static_cast<DWORD>(sent.back().size()),
                               sent.back().data()),
                  0);
    }
    ASSERT_TRUE(PumpUntil([&] { return kb.CountOf("Data") == 3; }));
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(kb.Calls("Data")[i].bytes, sent[i]);
    }
    EXPECT_EQ(static_cast<CConfASSession*>(Impl(sa))->GetBuffer().GetPackageCount(), 0u);
}

// The media player's buffer, below its enrolment (which needs the shared-data group): it binds to the first
// destination, waits for an I frame, and a closed channel of that destination unbinds it.
TEST_F(CConfMediaSessionTest, ThePlayerBufferBindsItsDestinationAndWaitsForAnIFrame)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    CConfMPSession* player = dynamic_cast<CConfMPSession*>(Impl(Create(a, CSessionKey(KW_SESS_TYPE_AV_SHARE, 0))));
    ASSERT_NE(player, nullptr);
    CSessionSink& sink = NewSink();
    ASSERT_EQ(player->OpenWith(&sink), 0);
    const CQuenSID dest(0x01700011);
    const std::string unit = PlayerUnit(1);
    const size_t before = m_Server.CountOf(119);
    ASSERT_EQ(player->SendData_i(dest, DATA_PRIORITY_HIGH, 67, static_cast<DWORD>(unit.size()), unit.data()), 0);
    EXPECT_EQ(player->GetDestination().GetBuffer(), dest.GetBuffer());
    EXPECT_EQ(player->GetBuffer().GetPackageCount(), 0u); // a P frame before any I frame is dropped
    ASSERT_EQ(player->SendData_i(dest, DATA_PRIORITY_HIGH, 66, static_cast<DWORD>(unit.size()), unit.data()), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(119) == before + 1; }));
    EXPECT_EQ(m_Server.LastOf(119)->flag, 66u);
    EXPECT_EQ(player->GetBuffer().GetPackageCount(), 0u);
    CUpdateChannel closed(CQuenChannel(dest, CQuenSID(), 5, "mp", 0), UPDATE_TYPE_REMOVE);
    player->OnChannelUpdate(1, &closed);
    EXPECT_EQ(player->GetDestination().GetBuffer(), 0u);
    EXPECT_EQ(sink.CountOf("Channel"), 1u);
}

} // namespace
