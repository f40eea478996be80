// Creating and joining the conference from the meeting's parameter file, on the loopback server, with the join's
// failures on the held clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GcClientPdu.h"
#include "MeetCoreCapture.h"
#include "KwTestLogProbe.h"
#include "KwTestMeetingHost.h"
#include "KwTestTool.h"
#include "KwUserMessageBox.h"
#include "QuenSvrJoinConfRqstPdu.h"
#include "QuenSvrUpdateConfResourcePdu.h"
#include "UserDataInfo.h"

namespace {

using CParticipant = CKwTestMeetingHost::CParticipant;

// The block is laid over the string's own buffer and told not to delete it, so the string must
// outlive the block. The callers pass the bytes of a server record they hold by reference while
// decoding. The size is given twice because the whole buffer is already filled with data.
CKwMessageBlock Block(const std::string& aBytes)
{
    return CKwMessageBlock(static_cast<DWORD>(aBytes.size()), aBytes.data(), CKwMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(aBytes.size()));
}

// The descriptions the client sent: the ping's, and each join request's.
CConfDetailInfo PingDescription(const CKwConfServer::CRecord& aRecord)
{
    CKwMessageBlock block = Block(aRecord.bytes);
    CGcClientPduConfPingRqst ping;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and so does not
    // compile in a function that returns one. After a failed decode the helper still returns
    // whatever the unit holds, and the failure stays recorded.
    EXPECT_EQ(ping.Decode(block), 0);
    return ping.GetConfDetailInfo();
}

// Gives one description per join request, in the order the server read them, so callers can tell
// the first join from a rejoin by index and count the attempts by size.
std::vector<CConfDetailInfo> JoinDescriptions(const CKwConfServer& aServer)
{
    std::vector<CConfDetailInfo> out;
    for (const CKwConfServer::CRecord& r : aServer.Records()) {
        // This filter is what makes the cast below valid: DecodePdu hands back a base pointer, and
        // the recorded type is the reason to treat it as a join request.
        if (r.type != QUEN_PDU_JOIN_CONF_RQST) {
            continue;
        }
        CKwMessageBlock block = Block(r.bytes);
        CQuenSvrPduBase* pdu = nullptr;
        EXPECT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
        if (pdu != nullptr) {
            out.push_back(static_cast<CQuenSvrJoinConfRqstPdu*>(pdu)->GetConfDetailInfo());
            // The description is already in the vector by now, so dropping the reference to the
            // decoded unit does not touch the result.
            pdu->ReleaseReference();
        }
    }
    return out;
}

// The extend text's (key, value) pairs.
std::vector<std::pair<int, int>> ExtendPairs(const CKwString& aText)
{
    CUserDataInfo data(aText);
    EXPECT_EQ(data.Decode(), 0);
    std::vector<std::pair<int, int>> out;
    for (WORD i = 0; i < data.GetItemCount(); ++i) {
        tagUserInfoPair pair = {};
        data.GetIndexValue(i, pair);
        // Takes the first two bytes of the value as a WORD in the machine's own byte order; on a
        // little-endian machine the bytes 00 02 read as 512. Copying them avoids relying on the
        // alignment of pValue. A longer value would be compared by its first two bytes alone.
        WORD value = 0;
        memcpy(&value, pair.pValue, sizeof(value));
        out.push_back({pair.byKey, value});
    }
    return out;
}

// Compared as a whole vector, so the order counts as well as the content, and a pair sent twice
// fails the comparison too.
const std::vector<std::pair<int, int>> kHardwarePairs = {{3, 3}, {2, 512}, {5, 1}, {4, 2}};

} // namespace

// Sets keys in the meeting's parameters, joins, and follows them into the controller's members and
// into the two units that carry the description, the ping and the join request. Checking both
// units against the same values catches a field that is filled in for one of them and not the
// other.
TEST(ConfManageJoinTest, JoinCarriesTheFilesDescriptionAndReachesStateTen)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestMeetingKeys keys = host.MeetingKeys(7);
    KwTestSetMeetingKey(keys, "JoinBefore", "1");
    KwTestSetMeetingKey(keys, "MeetingType", std::to_string(0x200 | 0x400));
    KwTestSetMeetingKey(keys, "ClusterID", "cl-9");
    KwTestSetMeetingKey(keys, "ConfAreaCode", "north");
    KwTestSetMeetingKey(keys, "UserAreaCode", "south");
    KwTestSetMeetingKey(keys, "MaxAttendeeNumber", "70000"); // kept in 16 bits
    KwTestSetMeetingKey(keys, "ServiceType", "3");
    KwTestSetMeetingKey(keys, "MeetingName", "R\xC3\xA9union \xE4\xBC\x9A\xE8\xAE\xAE");
    CParticipant& p = host.AddParticipant(keys);
    CConfManage& m = *p.m_pManage;
    ASSERT_EQ(host.Join(p), 0);
    ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    EXPECT_EQ(m.m_nLastError, 0);
    EXPECT_EQ(m.m_bConnect, 1u);
    EXPECT_EQ(m.m_bFirstJoin, 0u);
    EXPECT_EQ(m.m_bCreating, 0u);
    EXPECT_NE(m.m_tJoinTime, 0u);
    EXPECT_EQ(m.m_dwJoinTick, 0u);
    EXPECT_TRUE(m.m_ConfCreateInfo.m_UserInfo.GetUserId().IsValid());
    EXPECT_EQ(CKwMeetDiagnose::Instance().GetConfInfo().m_dwNodeID,
              m.m_ConfCreateInfo.m_UserInfo.GetUserId().GetBuffer());
    host.Settle();
    // The state report: enrolled, the meeting's sessions asked for but not there yet.
    EXPECT_EQ(p.LastParam(KW_MSG_CONF_CREATE_STATE), 1);

    // The ping and the join request both carry the file's description and the join word.
    const DWORD word = 0x80000000u | 0x10000000u | 0x04000000u;
    std::vector<CConfDetailInfo> joins = JoinDescriptions(host.Server());
    ASSERT_EQ(joins.size(), 1u);
    const CKwConfServer::CRecord* ping = host.Server().LastOf(GC_PDU_CONF_PING_RQST);
    // The loop below dereferences the ping record, so a lacking ping has to end the test here.
    ASSERT_NE(ping, nullptr);
    for (const CConfDetailInfo& d : {PingDescription(*ping), joins[0]}) {
        EXPECT_EQ(d.m_confID, "M1");
        EXPECT_EQ(d.m_strConfName, "R\xC3\xA9union \xE4\xBC\x9A\xE8\xAE\xAE") << "the name in UTF-8";
        EXPECT_EQ(d.m_strPassword, "pw-1");
        EXPECT_EQ(d.m_strClusterID, "cl-9");
        EXPECT_EQ(d.m_dwFlags, word);
        // 70000 does not fit in 16 bits: 70000 - 65536 leaves 4464, and that is the number sent.
        EXPECT_EQ(d.m_wMaxAttendee, static_cast<WORD>(70000));
        EXPECT_EQ(d.m_dwDuration, 3600u);
        EXPECT_EQ(d.m_dwStartTime, 1798394400u); // 2026-12-27 18:00:00 counted as UTC
        EXPECT_EQ(d.m_dwConfType, 3u);
        EXPECT_EQ(d.m_strArea, "north");
        EXPECT_EQ(d.m_dwLast, 1u) << "the site id";
        EXPECT_EQ(ExtendPairs(d.m_strExtension), kHardwarePairs);
        std::vector<DWORD> types;
        for (const CQuenResource& r : d.GetResources()) {
            types.push_back(r.GetType());
        }
        EXPECT_EQ(types, (std::vector<DWORD>{12, 11, 28, 18, 19, 29}));
    }
    EXPECT_EQ(m.m_ConfCreateInfo.m_UserInfo.GetArea(), "south");
    EXPECT_TRUE(m.m_ConfDetail.GetResources().empty()) << "the resources live only during the call";
}

// Creates the conference again on a controller that already holds one. The first attempt is
// refused but makes the held object leave; once the leave has reached the server and two seconds
// have passed on the held clock, the next attempt succeeds with the same object. The pointer is
// kept from the start to show that it is not replaced.
TEST(ConfManageJoinTest, RejoinOfTheSameControllerSetsBitThirtyAndSendsThePairsOnce)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CParticipant& p = host.AddParticipant(host.MeetingKeys(8));
    CConfManage& m = *p.m_pManage;
    ASSERT_EQ(host.Join(p), 0);
    ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    IConference* conference = m.GetConference();

    // A second creation asks the held object to leave first; until it has, the object refuses the join.
    EXPECT_EQ(m.CreateConference(), 10001);
    EXPECT_EQ(m.m_nConfState, KW_CONF_STATE_CREATE_FAILED);
    EXPECT_EQ(m.GetConference(), conference) << "no second instance";
    ASSERT_TRUE(host.PumpUntil([&] { return host.Server().CountOf(QUEN_PDU_LEAVE_CONF_RQST) == 1; }, "the leave"));
    host.Advance(2000);
    ASSERT_EQ(m.CreateConference(), 0);
    ASSERT_TRUE(host.WaitEnrolled(p));
    EXPECT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    EXPECT_EQ(m.GetConference(), conference);

    std::vector<CConfDetailInfo> joins = JoinDescriptions(host.Server());
    // Two requests, although creation was also asked for in between: the refused attempt sent no
    // join request of its own.
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_EQ(joins[0].m_dwFlags & 0x40000000u, 0u) << "the first join";
    EXPECT_EQ(joins[1].m_dwFlags & 0x40000000u, 0x40000000u) << "a rejoin";
    // The extend text is built afresh for each attempt.
    EXPECT_EQ(ExtendPairs(joins[1].m_strExtension), kHardwarePairs);
}

// Runs each failure code through a fresh host, scripted to answer the join request with that code.
// A row with a message expects a box, a disabled frame, an immediate leave and a close timer; a
// row with message 0 expects the retrying state, the status text and a retry timer, followed by a
// join that succeeds.
TEST(ConfManageJoinTest, JoinFailuresAreFatalWithAMessageOrRetriedOnTheFramesTimer)
{
    struct CCase
    {
        // The message id has to be looked up, not computed: 40206 gives 40261, which is 55 higher,
        // but 40401 gives 40291. Codes inside the fatal range can be retried too, as 40208 is. For
        // 40205 the delay depends on the role, 5 seconds for the host and 10 for an attendee.
        int code;
        const char* role;
        UINT message; // 0: retried
        LONGLONG delay; // of the retry or of the close
    } const cases[] = {
        {40206, "Attendee", 40261, 5000}, {40207, "Attendee", 40262, 5000}, {40209, "Attendee", 40264, 5000},
        {40210, "Attendee", 40265, 5000}, {40211, "Attendee", 40266, 5000}, {40400, "Attendee", 40268, 5000},
        {40401, "Attendee", 40291, 5000}, {40205, "Attendee", 0, 10000},    {40205, "Host", 0, 5000},
        {40208, "Attendee", 0, 10000},    {40299, "Attendee", 0, 10000},    {40499, "Attendee", 0, 10000},
        {40999, "Attendee", 0, 10000},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.code) + " " + k.role);
        CKwTestMeetingHost host;
        ASSERT_TRUE(host.IsReady());
        // The answer must be waiting before the join, because the box comes up while the failure
        // is being handled. A retried code shows no box and leaves the answer unused, which is why
        // the script is cleared at the end of each round.
        KwPlatformMessageBoxPushAnswer(IDOK);
        // This entry answers one join request. The retry's request finds the script used up and is
        // let in, which the end of the round depends on.
        host.Server().Script({QUEN_PDU_JOIN_CONF_RQST, CKwConfServer::ACTION_ANSWER, k.code, {}});
        CKwTestMeetingKeys keys = host.MeetingKeys(20);
        KwTestSetMeetingKey(keys, "UserRole", k.role);
        CParticipant& p = host.AddParticipant(keys);
        CConfManage& m = *p.m_pManage;
        CKwTestLogProbe log;
        ASSERT_EQ(host.Join(p), 0);
        ASSERT_TRUE(host.PumpUntil([&] { return m.m_nLastError == k.code; }, "the failure"));
        EXPECT_EQ(m.m_bCreating, 0u);
        EXPECT_EQ(m.m_bCloseConfirmed, 1u);
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        // The two outcomes use different frame timers, 0x3000 for the close and 0x5000 for the
        // retry, so the same timing check below serves both.
        const UINT_PTR timer = k.message != 0 ? 0x3000 : 0x5000;
        if (k.message != 0) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].m_owner, p.m_hFrame);
            EXPECT_EQ(boxes[0].m_type, MB_ICONHAND);
            // The texts come from the resource module: an empty one is a text it lacks.
            EXPECT_FALSE(boxes[0].m_text.empty());
            EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(k.message));
            EXPECT_FALSE(boxes[0].m_caption.empty());
            EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(66));
            EXPECT_FALSE(IsWindowEnabled(p.m_hFrame));
            EXPECT_EQ(m.m_bClosing, 1u);
            EXPECT_EQ(m.m_bLeaving, 1u) << "left at once";
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(m.m_nConfState, KW_CONF_STATE_RETRYING);
            // Checked for being empty first, since a text lacking from the resources would
            // otherwise equal an unset status text and pass the next line.
            EXPECT_FALSE(m.m_StatusBar.GetStatusText().empty());
            EXPECT_EQ(m.m_StatusBar.GetStatusText(), CConfManage::LoadResString(36));
            EXPECT_EQ(m.m_bReconnectTimerSet, 1u);
            EXPECT_EQ(m.m_bClosing, 0u);
            host.Settle();
            EXPECT_EQ(p.LastParam(KW_MSG_CONF_CREATE_STATE), 2);
        }
        EXPECT_EQ(log.CountContaining("CConfManage::OnJoinConferenceConfirm KW_FAILED = " + std::to_string(k.code)),
                  1u);
        // Stops one millisecond short and then steps onto the mark, which pins the delay exactly.
        // For 40205 as an attendee the timer has not fired at 9999 and has fired once at 10000; as
        // the host the same holds at 4999 and 5000.
        host.Advance(k.delay - 1);
        EXPECT_EQ(p.TimerCount(timer), 0u);
        host.Advance(1);
        EXPECT_EQ(p.TimerCount(timer), 1u);
        if (k.message == 0) {
            // The retry joins again, and this time the server lets it in.
            ASSERT_TRUE(host.WaitEnrolled(p));
            EXPECT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
            EXPECT_EQ(m.m_bReconnectTimerSet, 0u);
            EXPECT_EQ(JoinDescriptions(host.Server()).back().m_dwFlags & 0x40000000u, 0u) << "never enrolled before";
        }
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
}

// Fails the ping twice with a retried code. The first failure arms the timer for 10 seconds; the
// second comes after 4 seconds and must leave that timer as it is. Another 6 seconds reach the
// first deadline, where a timer armed afresh would still have 4 seconds to go.
TEST(ConfManageJoinTest, TwoFailuresInARowArmTheRetryOnce)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    for (int i = 0; i < 2; ++i) {
        host.Server().Script({GC_PDU_CONF_PING_RQST, CKwConfServer::ACTION_ANSWER, 40205, {}});
    }
    CParticipant& p = host.AddParticipant(host.MeetingKeys(21));
    CConfManage& m = *p.m_pManage;
    ASSERT_EQ(host.Join(p), 0);
    ASSERT_TRUE(host.PumpUntil([&] { return m.m_nConfState == KW_CONF_STATE_RETRYING; }, "the first failure"));
    host.Advance(4000);
    // The frame's connect check creates it again meanwhile; that failure finds the retry armed.
    m.m_StatusBar.SetStatusText("before");
    ASSERT_EQ(m.CreateConference(), 0);
    ASSERT_TRUE(
        host.PumpUntil([&] { return host.Server().ScriptLeft() == 0 && m.m_nConfState == KW_CONF_STATE_RETRYING; },
                       "the second failure"));
    // The text set by hand has been replaced, so the second failure did go through the retry
    // handling even though it armed nothing.
    EXPECT_EQ(m.m_StatusBar.GetStatusText(), CConfManage::LoadResString(36));
    host.Advance(6000);
    EXPECT_EQ(p.TimerCount(0x5000), 1u) << "armed by the first failure, 10 s after it";
    ASSERT_TRUE(host.WaitEnrolled(p));
    // Long enough for a second retry timer to run out, had the second failure armed one; the count
    // staying at 1 rules that out.
    host.Advance(20000);
    EXPECT_EQ(p.TimerCount(0x5000), 1u);
    EXPECT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
}

TEST(ConfManageJoinTest, SecurityOptionsOnlyWithAKeyWord)
{
    // With the flag and a key word the conference encrypts; the key word itself is never logged.
    for (const char* keyword : {"sesame", ""}) {
        SCOPED_TRACE(keyword);
        CKwTestMeetingHost host;
        ASSERT_TRUE(host.IsReady());
        CKwTestMeetingKeys keys = host.MeetingKeys(30);
        // The flag is set in both rounds, so the difference in option 4098 comes from the key word
        // alone.
        KwTestSetMeetingKey(keys, "SecurityFlag", "1");
        KwTestSetMeetingKey(keys, "KeyWord", keyword);
        CParticipant& p = host.AddParticipant(keys);
        // Opened before the join so that the lines written while joining are covered by the check
        // for the key word.
        CKwTestLogProbe log;
        ASSERT_EQ(host.Join(p), 0);
        ASSERT_EQ(p.m_pManage->m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
        DWORD security = 0;
        p.m_pManage->GetConference()->GetOption(4098, &security);
        EXPECT_EQ(security, *keyword != 0 ? 1u : 0u);
        if (*keyword != 0) {
            EXPECT_EQ(log.CountContaining(keyword), 0u);
        }
    }
}

// A capture of the loopback by tshark: what the join really sent, unit after unit, matches what the server read.
TEST(ConfManageJoinTest, CapturedJoinCarriesTheUnitsInOrder)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestCapture capture;
    int port = 0;
    // The capture has to be running before the participant is added, or the first units would be
    // lacking from it. The port set here picks out the client's flows to the server further down.
    KW_MEETCORE_REQUIRE_CAPTURE(host, capture, port);
    CParticipant& p = host.AddParticipant(host.MeetingKeys(50));
    ASSERT_EQ(host.Join(p), 0);
    ASSERT_EQ(p.m_pManage->m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    host.Settle();
    ASSERT_TRUE(capture.Stop());

    // Each unit the server read, found in the client's flows to the server after the one before it.
    const std::vector<KwTestTcpFlow> flows = capture.TcpFlows();
    // Both positions live outside the loop, so each search goes on from the last match: a 40-byte
    // unit found at 100 moves the next search to 140. Leaving through break skips the loop's step
    // and stays in the same flow; a miss moves to the next flow and starts at 0. A unit that is
    // not found uses up the flows, and the count at the end then falls short.
    size_t flow = 0;
    size_t at = 0;
    std::vector<WORD> seen;
    for (const CKwConfServer::CRecord& r : host.Server().Records()) {
        for (; flow < flows.size(); ++flow, at = 0) {
            if (flows[flow].dstPort != port) {
                continue;
            }
            const size_t found = flows[flow].bytes.find(r.bytes, at);
            if (found != std::string::npos) {
                at = found + r.bytes.size();
                seen.push_back(r.type);
                break;
            }
        }
    }
    // Has to end the test when there are fewer than four, since the next line builds a range from
    // the first four elements.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<WORD>(seen.begin(), seen.begin() + 4),
              (std::vector<WORD>{GC_PDU_CONF_PING_RQST, QUEN_PDU_JOIN_CONF_RQST, QUEN_PDU_ENROLL_CONF_RQST,
                                 QUEN_PDU_UPDATE_CONF_STATUS}));
    EXPECT_EQ(seen.size(), host.Server().Records().size()) << "every unit the server read was on the wire, in order";
}

// Both controllers live in one process, so the checks are that they share nothing they should not:
// each has its own conference object and its own user id. The server's roster confirms that it
// counts them as two people in the same meeting.
TEST(ConfManageJoinTest, TwoParticipantsMeetInOneProcess)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CKwTestMeetingKeys hostKeys = host.MeetingKeys(60);
    KwTestSetMeetingKey(hostKeys, "UserRole", "Host");
    CParticipant& first = host.AddParticipant(hostKeys);
    CParticipant& second = host.AddParticipant(host.MeetingKeys(61));
    ASSERT_EQ(host.Join(first), 0);
    ASSERT_EQ(host.Join(second), 0);
    EXPECT_EQ(first.m_pManage->m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    EXPECT_EQ(second.m_pManage->m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
    EXPECT_NE(first.m_pManage->GetConference(), second.m_pManage->GetConference());
    EXPECT_NE(first.m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId(),
              second.m_pManage->m_ConfCreateInfo.m_UserInfo.GetUserId());
    EXPECT_EQ(host.Server().RosterSize("M1"), 2u);
}

// Runs two rounds on one host with a new user each time, first with an empty resource list and
// then with a type 6 resource already in it. What the controller publishes after enrolling is read
// back from the server and compared in order.
TEST(ConfManageJoinTest, DefaultResourcesAreThoseTheListLacks)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    host.Server().SetEnrollFlag(1);
    DWORD user = 62;
    for (bool videoKnown : {false, true}) {
        SCOPED_TRACE(videoKnown ? "most video channels already announced" : "nothing announced");
        CKwTestMeetingKeys keys = host.MeetingKeys(user++);
        KwTestSetMeetingKey(keys, "HostKey", std::string(300, 'k'));
        KwTestSetMeetingKey(keys, "SubConferenceNumber", "3");
        CParticipant& p = host.AddParticipant(keys);
        CConfManage& m = *p.m_pManage;
        // The server's records pile up over both rounds, so each round remembers where it starts
        // and counts its updates from there.
        const size_t before = host.Server().Records().size();
        // CreateConference is called directly because the list must be filled after creation and
        // before enrolling, when the defaults are published.
        ASSERT_EQ(m.CreateConference(), 0);
        if (videoKnown) {
            m.m_ResourceList.Add(CQuenResource(static_cast<RESOURCE_TYPE>(6), "", 9));
        }
        const size_t updates = host.Server().CountOf(QUEN_PDU_UPDATE_CONF_RESOURCE);
        ASSERT_TRUE(host.WaitEnrolled(p));
        ASSERT_EQ(m.m_nConfState, KW_CONF_STATE_SESSIONS_REQUESTED);
        ASSERT_TRUE(host.PumpUntil(
            [&] { return host.Server().CountOf(QUEN_PDU_UPDATE_CONF_RESOURCE) == updates + (videoKnown ? 5 : 6); },
            "the published resources"));
        host.Settle();
        std::vector<std::pair<DWORD, DWORD>> published;
        std::string hostKey;
        for (size_t i = before; i < host.Server().Records().size(); ++i) {
            const CKwConfServer::CRecord& r = host.Server().Records()[i];
            if (r.type != QUEN_PDU_UPDATE_CONF_RESOURCE) {
                continue;
            }
            CKwMessageBlock block = Block(r.bytes);
            CQuenSvrPduBase* pdu = nullptr;
            ASSERT_EQ(CQuenSvrPduBase::DecodePdu(block, pdu), 0);
            auto* update = static_cast<CQuenSvrUpdateConfResourcePdu*>(pdu);
            // Each update carries a single resource, so entry 0 is the whole of it, and the number
            // of updates equals the number of resources.
            ASSERT_EQ(update->GetNumResource(), 1);
            const CUpdateResource& entry = update->GetUpdateResources()[0];
            EXPECT_EQ(entry.m_UpdateType, UPDATE_TYPE_ADD);
            published.push_back({entry.m_Resource.GetType(), entry.m_Resource.GetValue()});
            if (entry.m_Resource.GetType() == 3) {
                hostKey = entry.m_Resource.GetText();
            }
            pdu->ReleaseReference();
        }
        std::vector<std::pair<DWORD, DWORD>> expected = {{15, 3}, {6, 4}, {5, 2}, {3, 0}, {8, 0}, {9, 0}};
        if (videoKnown) {
            // Drops the (6, 4) entry. The resource put in the list was made with 9 and not 4, so
            // it is the type that decides whether a default is left out.
            expected.erase(expected.begin() + 1);
        }
        EXPECT_EQ(published, expected);
        EXPECT_EQ(hostKey, std::string(255, 'k')) << "at most 255 characters";
    }
}

// Each row keeps the controller from getting a conference object, by way of the sub-conference
// call or of a meeting key. The sub-conference row logs hr = 0 and still returns
// KW_CONF_CREATE_NO_CONFERENCE, so the result goes by the null object and not by hr.
TEST(ConfManageJoinTest, WithoutAConferenceObjectNothingIsJoined)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    struct CCase
    {
        const char* name;
        const char* key;
        const char* value;
        bool sub;
        const char* line;
    } const cases[] = {
        {"a sub-conference not given its object", nullptr, nullptr, true,
         "IConference::CreateSubConference m_pConference = NULL hr = 0"},
        {"user id 0", "UserID", "0", false, "IConference::CreateInstance m_pConference = NULL hr = 10008"},
        {"no meeting number", "MeetingNo", "", false, "IConference::CreateInstance m_pConference = NULL hr = 10008"},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CKwTestMeetingKeys keys = host.MeetingKeys(70);
        if (k.key != nullptr) {
            KwTestSetMeetingKey(keys, k.key, k.value);
        }
        CParticipant& p = host.AddParticipant(keys);
        CConfManage& m = *p.m_pManage;
        if (k.sub) {
            m.m_bMainConf = 0;
            m.m_pMainConf = host.Participants().front().get()->m_pManage.get();
        }
        CKwTestLogProbe log;
        EXPECT_EQ(m.CreateConference(), KW_CONF_CREATE_NO_CONFERENCE);
        EXPECT_EQ(log.CountContaining(k.line), 1u);
        EXPECT_EQ(m.GetConference(), nullptr);
        // Twice the longest retry delay used for join failures, 10 seconds, so a retry armed by
        // mistake would have fired by now.
        host.Advance(20000);
        EXPECT_EQ(p.TimerCount(0x5000), 0u) << "no retry armed here";
        // The host is shared by the rows, so this also covers the rows before it.
        EXPECT_EQ(host.Server().CountOf(GC_PDU_CONF_PING_RQST), 0u);
    }
}

// Sets the state and the session slots by hand, without joining, and reads the value the frame is
// sent. The report is 0 when both words of each requested session are set, 1 when one is lacking,
// and 2 in the rows with another state, whatever the words say.
TEST(ConfManageJoinTest, StateReportSaysWhetherEverySessionAskedForIsThere)
{
    CKwTestMeetingHost host;
    ASSERT_TRUE(host.IsReady());
    CParticipant& p = host.AddParticipant(host.MeetingKeys(90));
    CConfManage& m = *p.m_pManage;
    CConfSessionRequest* slots = m.m_ConfCreateInfo.m_SessionRequests;
    for (int i = 0; i < KW_SESSION_REQUEST_COUNT; ++i) {
        // The slots are reset so that just 0 and 3 ask for a session. The gap between them shows
        // that unused slots are passed over and do not end the search: a 0 in slot 3 must still
        // turn the report into 1.
        slots[i] = CConfSessionRequest();
    }
    slots[0].m_dwSessionType = 0x10;
    slots[3].m_dwSessionType = 0x100;
    struct CCase
    {
        const char* name;
        DWORD state;
        DWORD words[2][2]; // the two state words of slots 0 and 3
        LPARAM report;
    } const cases[] = {
        {"not enrolled", KW_CONF_STATE_ENROLLED, {{1, 1}, {1, 1}}, 2},
        {"a session not created yet", KW_CONF_STATE_SESSIONS_REQUESTED, {{1, 1}, {1, 0}}, 1},
        {"every session there", KW_CONF_STATE_SESSIONS_REQUESTED, {{1, 1}, {1, 1}}, 0},
        {"retrying", KW_CONF_STATE_RETRYING, {{1, 1}, {1, 1}}, 2},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        m.m_nConfState = k.state;
        for (int s = 0; s < 2; ++s) {
            CConfSessionRequest& slot = slots[s == 0 ? 0 : 3];
            slot.m_dwWords[1] = k.words[s][0];
            slot.m_dwWords[2] = k.words[s][1];
        }
        m.UpdateNetworkIndicator();
        host.Settle();
        // Neighbouring rows expect different values, 2, 1, 0 and 2, so a report left over from the
        // row before cannot pass for a new one.
        EXPECT_EQ(p.LastParam(KW_MSG_CONF_CREATE_STATE), k.report);
    }
}
