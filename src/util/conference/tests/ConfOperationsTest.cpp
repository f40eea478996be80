// Operations of a joined conference and the units it receives: each operation reaches the server as its unit, to
// its destination; outside the joined state nothing is sent; every unit a participant causes reaches the others'
// sinks as the right call.
#include <gtest/gtest.h>

#include "ConfSessTestUtil.h"
#include "KwTestLogProbe.h"
#include "KwCrypto.h"
#include "KwMd5.h"
#include "QuenChannel.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrJoinConfRqstPdu.h"
#include "QuenSvrKickUserOutRqstPdu.h"
#include "QuenSvrSessionCreateRqstPdu.h"
#include "QuenSvrUpdateRolePdu.h"

using namespace kwconftest;

namespace {

// Adds nothing to the loopback fixture; the derived class only gives these tests a suite name of
// their own.
class CConfOperationsTest : public CConfLoopbackTest
{};

// One row of the operation table: a call on the conference and the unit type the server is
// expected to count for it.
struct COperation
{
    const char* name;
    // Matched against the server's records; 25 is also the one type expected to go to the
    // all-users channel instead of the server.
    WORD type;
    // Takes the caller's own identifier as an argument because it is only known after a join,
    // while the table is built independently of any client.
    std::function<int(IConference*, const CQuenSID& aSelf)> run;
};

// Builds the table that three of the tests run through. The order matters: one test picks rows by
// index, and the first test's final checks rely on later rows overwriting what earlier ones set.
// Append new rows at the end, or adjust the indices in that test.
std::vector<COperation> Operations()
{
    // The lambdas pass the addresses of these objects without capturing them. Static storage keeps
    // the addresses valid after this function returns; ordinary locals would be gone by the time a
    // row is run.
    static CUpdateResource resource;
    static CUpdateChannel channel(CQuenChannel(CQuenSID(0x01600009), CQuenSID(), 5, "video", 0), UPDATE_TYPE_ADD);
    static CUpdatePriviledge priviledge;
    static CUpdateSubConference sub;
    return {
        {"UpdateResource", 18, [](IConference* c, const CQuenSID&) { return c->UpdateResource(1, &resource); }},
        {"UpdateChannel", 19, [](IConference* c, const CQuenSID&) { return c->UpdateChannel(1, &channel); }},
        {"UpdateRoster", 20,
         [](IConference* c, const CQuenSID&) {
             // Only the status is filled in and the identifier stays at its default, which lets a
             // later check show that this call does not overwrite the user's own identifier.
             CQuenRosterInfo r;
             r.SetStatus(0x80000000u);
             return c->UpdateRoster(r);
         }},
        {"SetUserPriviledge", 21,
         [](IConference* c, const CQuenSID& self) {
             // Set on each run rather than once, since the object is shared by every table and the
             // identifier differs from client to client.
             priviledge.m_UserId = self;
             priviledge.m_dwNewPriviledge = 0x40000;
             return c->SetUserPriviledge(1, &priviledge);
         }},
        {"SetUserRole", 22,
         [](IConference* c, const CQuenSID& self) { return c->SetUserRole(0x10000000, 2, self, 0); }},
        {"SetConferenceStatus", 23,
         [](IConference* c, const CQuenSID&) { return c->SetConferenceStatus(static_cast<CONF_STATUS_TYPE>(2)); }},
        {"SetUserStatus", 37,
         [](IConference* c, const CQuenSID& self) { return c->SetUserStatus(0, 0x40000000u, self); }},
        {"UpdateSubConference", 39, [](IConference* c, const CQuenSID&) { return c->UpdateSubConference(1, &sub); }},
        {"DestorySubConference", 39, [](IConference* c, const CQuenSID&) { return c->DestorySubConference("C1_1_1"); }},
        {"SendData", 25,
         [](IConference* c, const CQuenSID&) {
             // The length is 2, so the text travels without its terminating zero.
             return c->SendData(CQuenSID(KW_CONF_SERVER_ALLUSER_CHANNEL), DATA_PRIORITY_HIGH, 1, 2, "hi");
         }},
        {"EjectUser", 24, [](IConference* c, const CQuenSID&) { return c->EjectUser(CQuenSID(0x7FFFFF00)); }},
    };
}

} // namespace

// Runs every row on one joined client and inspects the newest server record of that row's type:
// source, destination, priority and flag.
TEST_F(CConfOperationsTest, EachOperationSendsItsUnitToTheTopServer)
{
    CClient& c = NewClient(7);
    JoinHere(c);
    const CQuenSID self = c.Get()->GetUserInfo().GetUserId();
    for (const COperation& op : Operations()) {
        SCOPED_TRACE(op.name);
        // Counted afresh for each row because two rows share type 39: if the first raises the
        // count from n to n + 1, the second must start from n + 1 and reach n + 2.
        const size_t before = m_Server.CountOf(op.type);
        EXPECT_EQ(op.run(c.conf, self), 0);
        // Must be an ASSERT: without a new record, the lookup below would return an older one or
        // none at all.
        ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(op.type) == before + 1; }));
        const CKwConfServer::CRecord* r = m_Server.LastOf(op.type);
        EXPECT_EQ(r->src, self);
        if (op.type == 25) {
            EXPECT_EQ(r->dst, CQuenSID(KW_CONF_SERVER_ALLUSER_CHANNEL));
        } else {
            // Even operations that concern a particular user, such as a role change or an
            // ejection, are addressed to the server and not to that user.
            EXPECT_EQ(r->dst, CQuenSID(KW_CONF_SERVER_SID));
        }
        EXPECT_EQ(r->priority, 1);
        EXPECT_EQ(r->flag, 1u);
    }
    // The own record followed the operations that name the own user.
    EXPECT_EQ(c.Get()->GetUserInfo().GetRole(), 2u);
    EXPECT_EQ(c.Get()->GetUserInfo().GetPri(), 0x40000u);
    // UpdateRoster set 0x80000000 earlier in the table; the exact match shows that the later
    // SetUserStatus replaced that value and did not combine with it.
    EXPECT_EQ(c.Get()->GetUserInfo().GetStatus(), 0x40000000u);
    EXPECT_EQ(c.Get()->GetUserInfo().GetUserId(), self) << "UpdateRoster keeps the identifier";
}

// Goes through the table twice, first before any join and then with a join pending; each call must
// answer 10015 on the spot.
TEST_F(CConfOperationsTest, OutsideTheJoinedStateNothingIsSent)
{
    CClient& c = NewClient(7);
    for (const COperation& op : Operations()) {
        SCOPED_TRACE(op.name);
        // No identifier has been assigned yet, so an arbitrary one stands in for the client's own.
        EXPECT_EQ(op.run(c.conf, CQuenSID(0x00200100)), 10015);
    }
    // While the join runs too.
    m_Server.Script({QUEN_PDU_JOIN_CONF_RQST, CKwConfServer::ACTION_SILENT, 0, {}});
    // With the server silent on the join request, the join stays pending and the second round runs
    // in that state.
    ASSERT_EQ(Join(c, {Controller()}), 0);
    // Waiting for the request to arrive makes sure the join is really under way before the second
    // round starts.
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(QUEN_PDU_JOIN_CONF_RQST) == 1; }));
    for (const COperation& op : Operations()) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.run(c.conf, CQuenSID(0x00200100)), 10015);
    }
    // A unit sent by mistake would still need time to arrive; counting at once could miss it.
    Settle();
    EXPECT_EQ(m_Server.Records().size(), 2u) << "only the ping and the join request";
}

// Client b performs the operations and client a only listens, so each recorded call at a must have
// travelled through the server.
TEST_F(CConfOperationsTest, UnitsFromTheServerReachTheOtherParticipantsSink)
{
    CClient& a = NewClient(7);
    CClient& b = NewClient(8);
    JoinHere(a);
    JoinHere(b);
    // Without this wait, b's arrival could be reported late and be mistaken for the result of the
    // roster operation, or end up as the last call in another case.
    ASSERT_TRUE(PumpUntil([&] { return a.sink.CountOf("Roster") == 2; })) << "a saw b arrive";
    const CQuenSID bself = b.Get()->GetUserInfo().GetUserId();
    struct CCase
    {
        // Index into the table from Operations(). Row 8 is left out because it sends the same unit
        // type as row 7, and row 10 because it is an ejection, which has its own test.
        size_t op;
        const char* call;
    } cases[] = {{0, "Resource"},   {1, "Channel"}, {2, "Roster"},  {3, "Priviledge"}, {4, "Role"},
                 {5, "ConfStatus"}, {6, "Status"},  {7, "SubConf"}, {9, "Data"}};
    const std::vector<COperation> ops = Operations();
    for (const CCase& k : cases) {
        SCOPED_TRACE(ops[k.op].name);
        const size_t before = a.sink.CountOf(k.call);
        ASSERT_EQ(ops[k.op].run(b.conf, bself), 0);
        ASSERT_TRUE(PumpUntil([&] { return a.sink.CountOf(k.call) == before + 1; }));
        // The count alone would allow a further call of another kind; checking the last entry
        // shows that the expected call is also the most recent one.
        EXPECT_EQ(a.sink.m_Calls.back().name, k.call);
    }
    const CRecordingSink::CCall* data = a.sink.Last("Data");
    EXPECT_EQ(data->text, "hi");
    EXPECT_EQ(data->id, bself);
    const CRecordingSink::CCall* role = a.sink.Last("Role");
    EXPECT_EQ(role->id2, bself);
    // 2 is the second argument b gave to SetUserRole, so the sink's second word carries the new
    // role.
    EXPECT_EQ(role->word2, 2u);
    // The sender hears its own broadcast too, and a's own record is not touched by b's changes.
    ASSERT_TRUE(PumpUntil([&] { return b.sink.CountOf("Data") == 1; }));
    EXPECT_EQ(b.sink.Last("Data")->text, "hi");
    EXPECT_EQ(a.Get()->GetUserInfo().GetRole(), 0x10000000u);
}

// Plays the same scene twice, with only the kicker's role changed, so the different outcome can
// come only from that role.
TEST_F(CConfOperationsTest, OnlyAHostEjectsAndOnlyTheEjectedParticipantIsTold)
{
    struct CCase
    {
        const char* name;
        DWORD kickerRole;
        bool ejected;
    } cases[] = {{"a host", ROLE_HOST | ROLE_ATTENDEE, true}, {"an attendee", ROLE_ATTENDEE, false}};
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Each round meets under its own name, so participants of the first round do not count in
        // the second round's roster of 2.
        const std::string conf = std::string("kick by ") + k.name;
        CClient& a = NewClient(7, conf.c_str());
        CClient& b = NewClient(8, conf.c_str());
        JoinHere(a, k.kickerRole);
        JoinHere(b);
        ASSERT_TRUE(PumpUntil([&] { return a.sink.CountOf("Roster") == 2; })) << "a saw b arrive";
        const CQuenSID bself = b.Get()->GetUserInfo().GetUserId();
        CKwTestLogProbe log;
        // Answers 0 for the attendee as well: the call only reports that the request was sent, and
        // the server decides about it afterwards.
        ASSERT_EQ(a.conf->EjectUser(bself), 0);
        if (k.ejected) {
            ASSERT_TRUE(PumpUntil([&] { return b.sink.CountOf("Leave") == 1; }));
            EXPECT_EQ(b.sink.Last("Leave")->result, 40500);
            EXPECT_EQ(b.sink.Last("Leave")->id, bself);
            // The empty check comes first because back() on an empty vector is undefined.
            ASSERT_TRUE(PumpUntil(
                [&] { return !a.sink.m_Roster.empty() && a.sink.m_Roster.back().m_UpdateType == UPDATE_TYPE_REMOVE; }));
            EXPECT_EQ(a.sink.m_Roster.back().m_RosterInfo.GetUserId(), bself);
        } else {
            // The refusal in the log proves the server has handled the request; only then does a
            // further pause make the absence of a Leave call meaningful.
            ASSERT_TRUE(PumpUntil([&] { return log.CountContaining("kick refused: not a host") == 1; }));
            Settle();
            EXPECT_EQ(b.sink.CountOf("Leave"), 0u);
            EXPECT_EQ(m_Server.RosterSize(conf), 2u);
        }
        EXPECT_EQ(a.sink.CountOf("Leave"), 0u) << "the meeting goes on for the others";
    }
}

// A unit that names another participant as its source, and units of a participant that joined but is not enrolled:
// nobody hears them, and the server says why.
TEST_F(CConfOperationsTest, UnitsNotFromTheSendersOwnEnrolledNodeAreRefused)
{
    CClient& a = NewClient(7);
    CClient& b = NewClient(8);
    CClient& c = NewClient(9);
    JoinHere(a, ROLE_HOST);
    JoinHere(b);
    ASSERT_TRUE(PumpUntil([&] { return a.sink.CountOf("Roster") == 2; }));
    // c gets its node, but its enrolment is never answered.
    m_Server.Script({QUEN_PDU_ENROLL_CONF_RQST, CKwConfServer::ACTION_SILENT, 0, {}});
    // Only started here and never completed, since c has to stay between join and enrolment for
    // the last three cases.
    ASSERT_EQ(Join(c, {Controller()}), 0);
    // Three requests: those of a and b, already answered, and c's, which stays open.
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(QUEN_PDU_ENROLL_CONF_RQST) == 3; }));
    const CQuenSID aself = a.Get()->GetUserInfo().GetUserId();
    const CQuenSID bself = b.Get()->GetUserInfo().GetUserId();
    const CQuenSID cself = c.Get()->GetUserInfo().GetUserId();
    // The identifier comes with the join, before the enrolment, so c can put its true source into
    // its units and be refused for the missing enrolment alone.
    ASSERT_TRUE(cself.IsValid());
    const CQuenSID everybody(KW_CONF_SERVER_ALLUSER_CHANNEL);
    const CQuenSID server(KW_CONF_SERVER_SID);
    CKwMessageBlock text(2, "hi", CKwMessageBlock::DONT_DELETE, 2);

    struct CCase
    {
        const char* name;
        CConference* from;
        // Shared ownership keeps each unit alive for the whole loop, which hands out only the raw
        // pointer.
        std::shared_ptr<CQuenSvrPduBase> unit;
        const char* refusal;
    } cases[] = {
        {"chat in b's name", a.Get(),
         std::make_shared<CQuenSvrConfApplicationData>(bself, everybody, DATA_PRIORITY_HIGH, 1, text),
         "unit refused: not the sender's source"},
        {"a role change in a's name", b.Get(),
         std::make_shared<CQuenSvrUpdateRolePdu>(aself, server, bself, ROLE_ATTENDEE, ROLE_HOST),
         "unit refused: not the sender's source"},
        {"chat before the enrolment", c.Get(),
         std::make_shared<CQuenSvrConfApplicationData>(cself, everybody, DATA_PRIORITY_HIGH, 1, text),
         "unit refused: not enrolled"},
        {"a session before the enrolment", c.Get(),
         std::make_shared<CQuenSvrSessionCreateRqstPdu>(cself, server, CSessionKey(0x4, 0), 0, nullptr, ""),
         "unit refused: not enrolled"},
        {"a kick before the enrolment", c.Get(), std::make_shared<CQuenSvrKickUserOutRqstPdu>(cself, server, aself),
         "unit refused: not enrolled"},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CKwTestLogProbe log;
        // Total call counts, not counts of one kind, so that any call at all reaching a or b makes
        // the case fail.
        const size_t calls[2] = {a.sink.m_Calls.size(), b.sink.m_Calls.size()};
        const size_t received = m_Server.Records().size();
        // The finished unit is sent as it is, which lets a case carry a source other than its
        // sender's; the public operations take no source argument.
        ASSERT_EQ(k.from->SendData(k.unit.get(), 1, 1), 0);
        // Shows that the unit did reach the server, so the silence checked below is a refusal and
        // not a lost send.
        ASSERT_TRUE(PumpUntil([&] { return m_Server.Records().size() == received + 1; }));
        Settle();
        EXPECT_EQ(log.CountContaining(k.refusal), 1u);
        EXPECT_EQ(a.sink.m_Calls.size(), calls[0]);
        EXPECT_EQ(b.sink.m_Calls.size(), calls[1]);
    }
    // Still just a and b: c never counted as enrolled, and its kick did not remove a.
    EXPECT_EQ(m_Server.RosterSize("C1"), 2u);
    EXPECT_EQ(m_Server.SessionCount("C1"), 0u);
}

// Feeds two blocks straight into the receive path, without the server: one that decodes but is not
// expected here, and one that cannot be decoded.
TEST_F(CConfOperationsTest, UnknownAndUndecodableUnitsAreDroppedWithAWarning)
{
    CClient& c = NewClient(7);
    JoinHere(c);
    CKwTestLogProbe log;
    const size_t calls = c.sink.m_Calls.size();
    // A join request (11) has no handler on this side; 0x0A00 names no unit at all.
    CQuenSvrJoinConfRqstPdu request{CConfDetailInfo()};
    CKwMessageBlock mb(request.GetLength());
    ASSERT_EQ(request.Encode(mb), 0);
    c.Get()->OnReceiveData(mb);
    // The type is read low byte first, so the bytes 00 0a give 0x0A00.
    CKwMessageBlock junk(3, "\x00\x0a\x01", CKwMessageBlock::DONT_DELETE, 3);
    c.Get()->OnReceiveData(junk);
    EXPECT_EQ(c.sink.m_Calls.size(), calls);
    EXPECT_EQ(log.CountContaining("WARN: CConference::OnReceiveData, receive wrong pdu, pdu type=11"), 1u);
    EXPECT_EQ(log.CountContaining("WARN: CConference::OnReceiveData, receive wrong pdu, ret="), 1u);
    // Bad input costs only the unit itself; the client stays enrolled.
    EXPECT_EQ(c.Get()->GetStatus(), CONF_STATUS_ENROLL_SUCCESS);
}

// Checks the option calls before the join and the encryption after it, because the key is built
// from the conference's identifier and password as well as the keyword.
TEST_F(CConfOperationsTest, OptionsAndTheDataKey)
{
    CClient& c = NewClient(7);
    int two = 2, one = 1, zero = 0, five = 5;
    EXPECT_EQ(c.conf->SetOption(CONF_OPT_SECURITY, &two), 10008);
    EXPECT_EQ(c.conf->SetOption(CONF_OPT_P2P, &zero), 0);
    EXPECT_EQ(c.Get()->GetP2P() & 1, 0u);
    // Only the lowest bit is compared; 5 must switch it on just as 1 would.
    EXPECT_EQ(c.conf->SetOption(CONF_OPT_P2P, &five), 0);
    EXPECT_EQ(c.Get()->GetP2P() & 1, 1u);
    EXPECT_EQ(c.conf->SetOption(12345, &one), 10004);
    EXPECT_EQ(c.conf->GetOption(CONF_OPT_4353, &one), 10015);
    EXPECT_EQ(c.conf->GetOption(CONF_OPT_CONN_4100, &one), 10015) << "no connection yet";
    JoinHere(c);
    char out[16];
    DWORD outLength = sizeof(out);
    EXPECT_EQ(c.conf->EncryptData("abc", 3, out, outLength), 10004) << "security off";
    EXPECT_EQ(c.conf->SetOption(CONF_OPT_SECURITY, &one), 0);
    EXPECT_EQ(c.conf->SetOption(CONF_OPT_DATA_KEYWORD, const_cast<char*>("keyword")), 0);
    // The length goes in as the buffer's capacity and comes out as the number of bytes written, so
    // it is set again after the earlier call.
    outLength = sizeof(out);
    ASSERT_EQ(c.conf->EncryptData("abcdef", 6, out, outLength), 0);
    EXPECT_EQ(outLength, 6u) << "the stream mode keeps the length";
    char back[16];
    DWORD backLength = sizeof(back);
    ASSERT_EQ(c.conf->DecryptData(out, outLength, back, backLength), 0);
    EXPECT_EQ(std::string(back, backLength), "abcdef");
    // The key is MD5(keyword) then MD5(conference id + password): the same bytes come from the cipher directly.
    unsigned char key[32];
    // Two digests of 16 bytes fill the 32-byte key: the first from the 7 characters of the
    // keyword, the second from "C1" and "secret" joined, 8 characters.
    MD5(reinterpret_cast<const unsigned char*>("keyword"), 7, key);
    MD5(reinterpret_cast<const unsigned char*>("C1secret"), 8, key + 16);
    unsigned char direct[16];
    int directLength = sizeof(direct);
    ASSERT_EQ(KwCryptoEncrypt(reinterpret_cast<const unsigned char*>("abcdef"), 6, key, 32, 1, direct, &directLength, 1,
                              sizeof(direct)),
              0);
    // Compared with explicit lengths because encrypted bytes may contain zeros.
    EXPECT_EQ(std::string(out, outLength), std::string(reinterpret_cast<char*>(direct), directLength));
}

TEST_F(CConfOperationsTest, SubConferencesGetNumberedIdentifiersAndTheirOwnObjects)
{
    CClient& c = NewClient(7);
    JoinHere(c);
    // Identifiers consist of the main conference's, the creator's user identifier in decimal and a
    // running number: for user 0x00200100 the first would be C1_2097408_1.
    const std::string prefix = "C1_" + std::to_string(static_cast<int>(c.Get()->GetUserInfo().GetUserId().GetBuffer()));
    CQuenSubConference first, second;
    CRecordingSink subSink;
    IConference* sub = nullptr;
    ASSERT_EQ(c.conf->CreateSubConference(first, CCmUserID(1, 7), &subSink, &sub), 0);
    // Without a sink or an out pointer the call still assigns an identifier and sends its unit.
    ASSERT_EQ(c.conf->CreateSubConference(second, CCmUserID(1, 7), nullptr, nullptr), 0);
    EXPECT_EQ(first.m_ConfInfo.m_confID, prefix + "_1");
    EXPECT_EQ(second.m_ConfInfo.m_confID, prefix + "_2");
    EXPECT_EQ(first.m_ConfInfo.m_mainConfID, "C1");
    EXPECT_EQ(first.m_ImUserId, CCmUserID(1, 7));
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(QUEN_PDU_UPDATE_SUB_CONFERENCE) == 2; }));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(static_cast<CConference*>(sub)->GetConfID(), prefix + "_1");
    // A given identifier sends nothing and finds the object that exists.
    IConference* again = nullptr;
    // The first call filled in the identifier of first, so this one takes the lookup path instead
    // of numbering a third conference.
    ASSERT_EQ(c.conf->CreateSubConference(first, CCmUserID(1, 7), &subSink, &again), 0);
    EXPECT_EQ(again, sub);
    Settle();
    EXPECT_EQ(m_Server.CountOf(QUEN_PDU_UPDATE_SUB_CONFERENCE), 2u);
    // The same object was handed out twice, so it is given back twice: this reference here, the
    // other through DestoryInstance.
    again->ReleaseReference();
    IConference::DestoryInstance(sub);
}

// Builds the unit locally and passes it directly to the receiving side; an empty payload must
// still produce a Data call, with empty text and its flag intact.
TEST_F(CConfOperationsTest, ConferenceDataWithoutPayloadArrivesEmpty)
{
    CClient& c = NewClient(7);
    JoinHere(c);
    CKwMessageBlock nothing(0);
    CQuenSvrConfApplicationData pdu(CQuenSID(0x01200300), c.Get()->GetUserInfo().GetUserId(), DATA_PRIORITY_HIGH, 9,
                                    nothing);
    CKwMessageBlock mb(pdu.GetLength());
    ASSERT_EQ(pdu.Encode(mb), 0);
    // The duplicate belongs to the test, which has to release it with DestroyChained once the unit
    // has been handled.
    CKwMessageBlock* wire = mb.DuplicateChained();
    c.Get()->OnReceiveData(*wire);
    wire->DestroyChained();
    // Checked first because the lines below dereference the result.
    ASSERT_NE(c.sink.Last("Data"), nullptr);
    EXPECT_EQ(c.sink.Last("Data")->text, "");
    EXPECT_EQ(c.sink.Last("Data")->word, 9u);
}
