// The loopback conference server as a server, over connection doubles: what waits for a member that does not read
// is bounded (the member is dropped at the limit, the others see it go) and nothing is recorded outside the test
// mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ConfSessTestUtil.h"
#include "KwConfServer.h"
#include "KwConfServerPeer.h"
#include "KwPlatformTestPump.h"
#include "KwTestLogProbe.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrEnrollConfRqstPdu.h"
#include "QuenSvrJoinConfRqstPdu.h"
#include "QuenSvrLeaveConfRqstPdu.h"
#include "QuenSvrPduType.h"
#include "QuenSvrUpdateRosterPdu.h"

using kwconftest::CFakeConnection;

namespace {

// Takes everything and keeps only the count of bytes and the unit types.
class CReadingConnection : public CFakeConnection
{
public:
    int SendData(CKwMessageBlock& aData, DWORD, DWORD, DWORD) override
    {
        unsigned char head[2] = {0, 0};
        aData.Peek(head, 2);
        m_Types.push_back(static_cast<WORD>(head[0] | (head[1] << 8)));
        m_nBytes += aData.GetChainedLength();
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return 0;
    }
    std::vector<WORD> m_Types;
    size_t m_nBytes = 0;
};

// Never reads: every send is refused.
class CStuckConnection : public CFakeConnection
{
public:
    int SendData(CKwMessageBlock&, DWORD, DWORD, DWORD) override { return 10015; }
};

size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A participant on a connection double of the server: its peer, joined and enrolled in "C1".
struct CMember
{
    explicit CMember(CFakeConnection& aConn) : conn(aConn) {}
    void Feed(const CQuenSvrPduBase& aPdu)
    {
        CKwMessageBlock block(aPdu.GetLength());
        ASSERT_EQ(aPdu.Encode(block), 0);
        ASSERT_NE(conn.m_pSink, nullptr);
        conn.m_pSink->OnReceiveData(block, &conn);
    }
    void Enter(CKwConfServer& aServer)
    {
        aServer.OnConnectionReady(0, &conn, nullptr);
        ASSERT_NE(conn.m_pSink, nullptr);
        peer = static_cast<CKwConfServerPeer*>(conn.m_pSink);
        CConfDetailInfo info;
        info.m_confID = "C1";
        Feed(CQuenSvrJoinConfRqstPdu(info));
        node = peer->m_Roster.GetUserId();
        CQuenRosterInfo roster;
        roster.SetRole(ROLE_ATTENDEE);
        Feed(CQuenSvrEnrollConfRqstPdu(node, CQuenSID(KW_CONF_SERVER_SID), 0, roster));
        ASSERT_TRUE(peer->m_bEnrolled);
    }
    CFakeConnection& conn;
    CKwConfServerPeer* peer = nullptr;
    CQuenSID node;
};

// What a member was sent, in order: "R" and one '+' or '-' per entry for a roster update, "D" for conference data.
std::string RosterAndData(const CFakeConnection& aConn)
{
    std::string out;
    for (const std::string& unit : aConn.m_Sent) {
        CKwMessageBlock block(static_cast<DWORD>(unit.size()), unit.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(unit.size()));
        CQuenSvrPduBase* pdu = nullptr;
        if (CQuenSvrPduBase::DecodePdu(block, pdu) != 0 || !pdu) {
            out += "? ";
            continue;
        }
        if (pdu->GetType() == QUEN_PDU_UPDATE_ROSTER) {
            const CQuenSvrUpdateRosterPdu* roster = static_cast<const CQuenSvrUpdateRosterPdu*>(pdu);
            out += "R";
            for (WORD i = 0; i < roster->GetNumRoster(); ++i) {
                out += roster->GetUpdateRosters()[i].m_UpdateType == UPDATE_TYPE_REMOVE ? "-" : "+";
            }
            out += " ";
        } else if (pdu->GetType() == QUEN_PDU_CONF_APPLICATION_DATA) {
            out += "D ";
        }
        pdu->ReleaseReference();
    }
    return out;
}

} // namespace

// Enrolments and departures of one gathering window reach each member already there as one roster update, and
// before anything else the server sends that member: a crowd arriving at once costs a member one unit, not one a
// newcomer.
TEST(CKwConfServerTest, RosterChangesOfOneTurnReachEachMemberAsOneUpdateBeforeWhatFollows)
{
    CFakeConnection conns[4];
    CKwConfServer server;
    std::vector<CMember> members(conns, conns + 4);
    members[0].Enter(server);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return RosterAndData(conns[0]) == "R+ "; }, 5000));

    // Three arrive at once; the last speaks at once and the third leaves at once.
    for (int i = 1; i < 4; ++i) {
        members[i].Enter(server);
    }
    const char text[] = "hello";
    CKwMessageBlock data(sizeof(text), text, CKwMessageBlock::DONT_DELETE, sizeof(text));
    members[3].Feed(CQuenSvrConfApplicationData(members[3].node, CQuenSID(KW_CONF_SERVER_ALLUSER_CHANNEL),
                                                DATA_PRIORITY_HIGH, 1, data));
    members[2].Feed(CQuenSvrLeaveConfRqstPdu(members[2].node, CQuenSID(KW_CONF_SERVER_SID), 0, 40501));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return RosterAndData(conns[3]) == "R++++ D R- "; }, 5000))
        << RosterAndData(conns[3]);
    // Each whole roster names who came before in that window; the others follow in one update, then the message, then
    // the departure.
    EXPECT_EQ(RosterAndData(conns[0]), "R+ R+++ D R- ");
    EXPECT_EQ(RosterAndData(conns[1]), "R++ R++ D R- ");
    EXPECT_EQ(RosterAndData(conns[2]), "R+++ R+ D ");
    EXPECT_EQ(server.RosterSize("C1"), 3u);
}

TEST(CKwConfServerTest, AMemberThatDoesNotReadIsDroppedAtItsBacklogLimit)
{
    // The connections outlive the server, which ends them.
    CReadingConnection annConn;
    CStuckConnection benConn;
    CKwConfServer server;
    CMember ann(annConn);
    CMember ben(benConn);
    ann.Enter(server);
    ben.Enter(server);
    ASSERT_EQ(server.RosterSize("C1"), 2u);

    // 96 units of 1 MiB to everybody: far more than the limit.
    constexpr size_t kUnit = 1024 * 1024;
    constexpr int kUnits = 96;
    const std::string payload(kUnit, 'x');
    CKwTestLogProbe log;
    const size_t before = ResidentBytes();
    size_t most = 0;
    for (int i = 0; i < kUnits; ++i) {
        CKwMessageBlock data(static_cast<DWORD>(kUnit), payload.data(), CKwMessageBlock::DONT_DELETE,
                             static_cast<DWORD>(kUnit));
        ann.Feed(CQuenSvrConfApplicationData(ann.node, CQuenSID(KW_CONF_SERVER_ALLUSER_CHANNEL), DATA_PRIORITY_HIGH, 1,
                                             data));
        most = std::max(most, ben.peer->Backlog());
    }
    const size_t after = ResidentBytes();
    std::printf("resident before %zu KiB, after %zu KiB, most kept for the stuck member %zu KiB\n", before / 1024,
                after / 1024, most / 1024);

    EXPECT_LE(most, KW_CONF_SERVER_BACKLOG_LIMIT) << "never more than the limit waits";
    EXPECT_EQ(ben.peer->Backlog(), 0u) << "its queue went with it";
    EXPECT_FALSE(ben.peer->IsOpen());
    EXPECT_EQ(benConn.m_Disconnects.size(), 1u);
    EXPECT_EQ(log.CountContaining("CKwConfServer::OnPeerOverflow, a member that does not read is dropped"), 1u);
    EXPECT_EQ(server.RosterSize("C1"), 1u);
    // Ann got every unit and then saw Ben leave the roster.
    size_t data = 0;
    size_t rosters = 0;
    for (WORD type : annConn.m_Types) {
        data += type == QUEN_PDU_CONF_APPLICATION_DATA ? 1 : 0;
        rosters += type == QUEN_PDU_UPDATE_ROSTER ? 1 : 0;
    }
    EXPECT_EQ(data, static_cast<size_t>(kUnits));
    EXPECT_EQ(rosters, 3u) << "her own at the enrolment, Ben's arrival and Ben's removal";
    EXPECT_TRUE(server.Records().empty()) << "nothing is recorded outside the test mode";
}
