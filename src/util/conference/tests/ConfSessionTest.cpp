// Sessions of a joined conference against the loopback server: create confirmed to the asker and indicated to the
// others, the session state table, sending (whole, encrypted, from a worker thread), routing by destination, the
// channel map and the close order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "ConfSession.h"
#include "ConfSessTestUtil.h"
#include "KwTestLogProbe.h"
#include "QuenChannel.h"
#include "QuenSvrAudioCombineData.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrUpdateConfResourcePdu.h"

using namespace kwconftest;

namespace {

// The key nearly all the tests use. Both clients must name the same value, because Indicated finds
// on b the session that a created under it.
const CSessionKey kChat(0x4, 0);

class CConfSessionTest : public CConfSessionLoopbackTest
{
protected:
    // Opens and enrols, and waits for the answer; its result.
    int Enrol(ISessionClient* aSession, CSessionSink& aSink)
    {
        // StateTable enrols the same sink several times, so the wait is for one answer more than
        // there was. After the refused attempt the count is 1, and the next call waits for 2;
        // waiting for a fixed 1 would return the old result.
        const size_t before = aSink.CountOf("Enroll");
        EXPECT_EQ(aSession->OpenWith(&aSink), 0);
        // A 0 here means only that the request was accepted for sending. Whether the server agreed
        // arrives later through the sink, and that later result is what the helper returns.
        const int ret = aSession->Enroll(0, nullptr, CSessRosterInfo(CQuenSID(), 0, "me"), 0);
        EXPECT_EQ(ret, 0);
        EXPECT_TRUE(PumpUntil([&] { return aSink.CountOf("Enroll") == before + 1; }));
        return aSink.Calls("Enroll").back().result;
    }
};

TEST_F(CConfSessionTest, TheAskerIsConfirmedOnceAndTheOthersAreTold)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    // The text given here comes back in the asker's confirmation, which is how a caller can match
    // an answer to its request.
    ISessionClient* sa = Create(a, kChat, "ext");
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(a.sink.Last("SessionConfirm")->result, 0);
    EXPECT_EQ(a.sink.Last("SessionConfirm")->text, "ext");
    ISessionClient* sb = Indicated(b, kChat);
    ASSERT_NE(sb, nullptr);
    // The indication carries the user ID of the creator, not an ID of the session.
    EXPECT_EQ(b.sink.Last("SessionIndication")->id, a.Get()->GetUserInfo().GetUserId());
    // The zero counts below mean something only once late traffic has had its chance to arrive;
    // checked straight away they could pass too early.
    Settle();
    EXPECT_EQ(a.sink.CountOf("SessionConfirm"), 1u);
    EXPECT_EQ(a.sink.CountOf("SessionIndication"), 0u);
    EXPECT_EQ(b.sink.CountOf("SessionConfirm"), 0u);
    EXPECT_EQ(a.Get()->GetSessionCount(), 1u);
    EXPECT_EQ(b.Get()->GetSessionCount(), 1u);
    // The announcement names the servers the session talks to.
    EXPECT_EQ(Impl(sa)->GetServerID(), CQuenSID(KW_CONF_SERVER_SID));
    EXPECT_TRUE(Impl(sa)->GetTopID().IsValid());
}

TEST_F(CConfSessionTest, ARefusedCreateIsConfirmedWithTheCodeAndNoSession)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    // Message 30 is the create request. The script replaces the server's own answer to it with
    // result 40299, so the refusal has to travel the normal confirmation path.
    m_Server.Script({30, CKwConfServer::ACTION_ANSWER, 40299, {}});
    EXPECT_EQ(Create(a, kChat), nullptr);
    EXPECT_EQ(a.sink.Last("SessionConfirm")->result, 40299);
    // A refused create must leave no entry behind, or a later create with the same key would meet
    // a leftover session.
    EXPECT_EQ(a.Get()->GetSessionCount(), 0u);
}

TEST_F(CConfSessionTest, OperationsOutsideTheJoinAnswerNotConnected)
{
    CClient& a = NewClient(1);
    // Before the join both calls stop at the join check with 10015, whatever the key. After it,
    // the same close on an unknown key gets past that check and answers 10011.
    EXPECT_EQ(a.conf->CreateSession(kChat, 0, nullptr, ""), 10015);
    EXPECT_EQ(a.conf->CloseSession(kChat, 0), 10015);
    JoinHere(a);
    // The close request goes out even for a key nobody holds.
    const size_t before = m_Server.CountOf(32);
    EXPECT_EQ(a.conf->CloseSession(CSessionKey(0x4, 9), 0), 10011);
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountOf(32) == before + 1; }));
}

// The session state table of a plain session, one case per row.
TEST_F(CConfSessionTest, StateTable)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s = Create(a, kChat);
    ASSERT_NE(s, nullptr);
    CConfSession* impl = Impl(s);
    // The sink is made here but stays unattached until the first Enrol, which calls OpenWith. The
    // check that follows depends on that order.
    CSessionSink& sink = NewSink();

    // Without OpenWith nothing is sent and the session stays new.
    EXPECT_EQ(s->Enroll(0, nullptr, CSessRosterInfo(), 0), 10015);
    EXPECT_EQ(impl->GetStatus(), SESSION_STATUS_NONE);
    // Gives a wrongly sent request time to reach the server before its absence is counted.
    Settle();
    EXPECT_EQ(m_Server.CountOf(111), 0u);

    // A refused enrolment tells the component and leaves the session new.
    m_Server.Script({111, CKwConfServer::ACTION_ANSWER, 20005, {}});
    // The scripted refusal serves one request only: the next Enrol gets 0 from the server with no
    // further script.
    EXPECT_EQ(Enrol(s, sink), 20005);
    EXPECT_EQ(impl->GetStatus(), SESSION_STATUS_NONE);

    // Enrolment: the request, then status 4 with the identifier of the answer.
    EXPECT_EQ(Enrol(s, sink), 0);
    EXPECT_EQ(impl->GetStatus(), SESSION_STATUS_ENROLLED);
    EXPECT_TRUE(sink.Calls("Enroll").back().id.IsValid());
    // The identifier told to the component and the one the session keeps must be the same value,
    // since peers address data to it.
    EXPECT_EQ(impl->GetOwnID(), sink.Calls("Enroll").back().id);
    const CKwConfServer::CRecord* rqst = m_Server.LastOf(111);
    // The request goes out under the user ID, because the session's own ID is only assigned by the
    // answer.
    EXPECT_EQ(rqst->src, a.Get()->GetUserInfo().GetUserId());
    EXPECT_EQ(rqst->dst, CQuenSID(KW_CONF_SERVER_SID));

    // Enrolling again is refused and sends nothing.
    const size_t requests = m_Server.CountOf(111);
    // The state check comes before sending, so the enrolled session keeps its identifier and the
    // request count must not move.
    EXPECT_EQ(s->Enroll(0, nullptr, CSessRosterInfo(), 0), 10015);
    Settle();
    EXPECT_EQ(m_Server.CountOf(111), requests);

    // A local detach sends no request but clears the session; a later enrolment is accepted.
    EXPECT_EQ(s->Detach(40398), 0);
    EXPECT_EQ(impl->GetStatus(), SESSION_STATUS_NONE);
    Settle();
    EXPECT_EQ(m_Server.CountOf(115), 0u);
    // A component that detaches by its own call is not called back about it; the sink's Detach is
    // for detaches that come from elsewhere, such as a close of the session.
    EXPECT_EQ(sink.CountOf("Detach"), 0u);
    // The server was not told of the detach, yet it must still answer this second request with 0.
    EXPECT_EQ(Enrol(s, sink), 0);

    // A detach with another reason tells the server.
    EXPECT_EQ(s->Detach(40501), 0);
    // The total is 1 because the local detach above sent none, so this also confirms that nothing
    // arrived late from it.
    EXPECT_TRUE(PumpUntil([&] { return m_Server.CountOf(115) == 1; }));
    EXPECT_EQ(impl->GetStatus(), SESSION_STATUS_NONE);
}

TEST_F(CConfSessionTest, OptionsAnswerByEnrolment)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s = Create(a, kChat);
    ASSERT_NE(s, nullptr);
    // Starts at 7 so that the 0 expected below must have been written by the call and cannot be a
    // leftover.
    int value = 7;
    EXPECT_EQ(s->GetOpt(4354, &value), 0);
    EXPECT_EQ(value, 0);
    // This option exists but has no answer before enrolment, hence 10015 and not the 10004 that
    // the unsupported calls below return.
    EXPECT_EQ(s->GetOpt(4353, &value), 10015);
    EXPECT_EQ(s->SetOpt(4361, &value), 10004);
    value = 1;
    EXPECT_EQ(s->SetOpt(4355, &value), 0);
    // Cleared before reading back, so the 1 can only come from the session.
    value = 0;
    EXPECT_EQ(s->GetOpt(4355, &value), 0);
    EXPECT_EQ(value, 1);
    DWORD handle = 0;
    // File handles belong to shared-data sessions. A plain session refuses with 10004, while the
    // 0x100 session in the other test file hands one out.
    EXPECT_EQ(s->AllocFileHandle(handle), 10004);
}

TEST_F(CConfSessionTest, SendingNeedsEnrolmentAndALongUnitLeavesWhole)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* sa = Create(a, kChat);
    ISessionClient* sb = Indicated(b, kChat);
    ASSERT_TRUE(sa && sb);
    CSessionSink& sinkA = NewSink();
    CSessionSink& sinkB = NewSink();
    // The receiver enrols first, because its own ID is the destination of every send below and
    // exists only after its enrolment.
    ASSERT_EQ(Enrol(sb, sinkB), 0);
    const CQuenSID toB = Impl(sb)->GetOwnID();

    // Status 3: the enrol answer is still out.
    ASSERT_EQ(sa->OpenWith(&sinkA), 0);
    ASSERT_EQ(sa->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
    // No pumping has happened since the request, so the answer cannot have been handled yet and
    // the state is certain to be the waiting one.
    EXPECT_EQ(Impl(sa)->GetStatus(), SESSION_STATUS_ENROLL_REQUEST);
    EXPECT_EQ(sa->SendData(toB, DATA_PRIORITY_HIGH, 1, 3, "abc"), 10015);
    ASSERT_TRUE(PumpUntil([&] { return sinkA.CountOf("Enroll") == 1; }));
    // Once enrolled, the state no longer stands in the way and the empty length itself is refused
    // with 10008.
    EXPECT_EQ(sa->SendData(toB, DATA_PRIORITY_HIGH, 1, 0, "abc"), 10008);

    std::string big(7000, 0);
    for (size_t i = 0; i < big.size(); ++i) {
        // The low byte of i * 7 takes 256 different values before it repeats: index 1 gives 7,
        // index 37 gives 259, stored as 3. Pieces that were swapped or damaged would show, and the
        // zero bytes prove that the length, not a terminator, ends the data.
        big[i] = static_cast<char>(i * 7);
    }
    // Must exist before the send, because the message it looks for is logged during that call.
    CKwTestLogProbe probe;
    const size_t before = m_Server.CountOf(119);
    EXPECT_EQ(sa->SendData(toB, DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(big.size()), big.data()), 0);
    EXPECT_TRUE((probe.CountContaining("pdu too long! len=7000") > 0));
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Data") == 1; }));
    // One more unit at the server for 7000 bytes: the length is only remarked on in the log, and
    // the unit is neither split nor refused.
    EXPECT_EQ(m_Server.CountOf(119), before + 1);
    const CSessionSink::CCall got = sinkB.Calls("Data").back();
    EXPECT_EQ(got.bytes, big);
    // The receiver sees the sender's session ID in id and the destination it was addressed by in
    // id2.
    EXPECT_EQ(got.id, Impl(sa)->GetOwnID());
    EXPECT_EQ(got.id2, toB);
}

TEST_F(CConfSessionTest, AWorkerSendReturnsAtOnceAndLeavesOnTheConferenceThread)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* sa = Create(a, kChat);
    ISessionClient* sb = Indicated(b, kChat);
    ASSERT_TRUE(sa && sb);
    CSessionSink& sinkA = NewSink();
    CSessionSink& sinkB = NewSink();
    ASSERT_EQ(Enrol(sa, sinkA), 0);
    ASSERT_EQ(Enrol(sb, sinkB), 0);
    const CQuenSID toB = Impl(sb)->GetOwnID();
    const size_t before = m_Server.CountOf(119);

    // Starts at -1, so a send that never ran cannot be mistaken for a success.
    int results[3] = {-1, -1, -1};
    std::thread worker([&] {
        char buffer[32];
        for (int i = 0; i < 3; ++i) {
            std::snprintf(buffer, sizeof(buffer), "unit-%d", i);
            // The first round sends "unit-0", 6 bytes without the terminator. Each result has its
            // own slot, so the worker shares no counter with the test thread.
            results[i] = sa->SendData(toB, DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(std::strlen(buffer)), buffer);
            // The bytes were copied: the buffer is the worker's again at once.
            std::memset(buffer, 'X', sizeof(buffer));
        }
    });
    // The join makes the results readable here without a lock. It does not pump, so the conference
    // thread, which is this one, handles nothing meanwhile.
    worker.join();
    for (int r : results) {
        EXPECT_EQ(r, 0);
    }
    // Nothing has left yet: the conference thread has not run since.
    EXPECT_EQ(m_Server.CountOf(119), before);
    // Pumping now lets the queued sends run. They must leave in the order the worker made them, as
    // the three checks below show.
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Data") == 3; }));
    const std::vector<CSessionSink::CCall> got = sinkB.Calls("Data");
    EXPECT_EQ(got[0].bytes, "unit-0");
    EXPECT_EQ(got[1].bytes, "unit-1");
    EXPECT_EQ(got[2].bytes, "unit-2");
    // Not enrolled: refused on the worker too.
    ASSERT_EQ(sa->Detach(40398), 0);
    int late = -1;
    std::thread again([&] { late = sa->SendData(toB, DATA_PRIORITY_HIGH, 1, 1, "z"); });
    again.join();
    EXPECT_EQ(late, 10015);
}

TEST_F(CConfSessionTest, EncryptedDataReachesThePeerDecryptedOrNotAtAll)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    CClient& c = NewClient(3);
    JoinHere(a);
    JoinHere(b);
    JoinHere(c);
    int on = 1;
    // Only a and b get the security option and the data key. The third client is left without them
    // on purpose, for the second half of the test.
    for (CClient* p : {&a, &b}) {
        ASSERT_EQ(p->conf->SetOption(CONF_OPT_SECURITY, &on), 0);
        ASSERT_EQ(p->conf->SetOption(CONF_OPT_DATA_KEYWORD, const_cast<char*>("kw")), 0);
    }
    ISessionClient* sa = Create(a, kChat);
    ISessionClient* sb = Indicated(b, kChat);
    ISessionClient* sc = Indicated(c, kChat);
    ASSERT_TRUE(sa && sb && sc);
    CSessionSink& sinkA = NewSink();
    CSessionSink& sinkB = NewSink();
    CSessionSink& sinkC = NewSink();
    // All three sessions ask for encryption, c's as well, so the missing key is the only
    // difference between the two receivers.
    for (ISessionClient* s : {sa, sb, sc}) {
        ASSERT_EQ(s->SetOpt(SESS_OPT_DATA_ENCRYPT, &on), 0);
    }
    ASSERT_EQ(Enrol(sa, sinkA), 0);
    ASSERT_EQ(Enrol(sb, sinkB), 0);
    ASSERT_EQ(Enrol(sc, sinkC), 0);
    const std::string text = "a secret sentence of some length";
    const size_t before = m_Server.CountOf(119);
    ASSERT_EQ(sa->SendData(Impl(sb)->GetOwnID(), DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(text.size()), text.data()),
              0);
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Data") == 1; }));
    EXPECT_EQ(sinkB.Calls("Data")[0].bytes, text);
    // On the wire it was not the text.
    const std::string wire = m_Server.LastOf(119)->bytes;
    EXPECT_EQ(m_Server.CountOf(119), before + 1);
    EXPECT_EQ(wire.find(text), std::string::npos);
    // Only a lower bound: encryption may lengthen the data, but nothing may be cut off.
    EXPECT_EQ(wire.size() >= text.size(), true);

    // A participant whose conference has no data key cannot decrypt: its component gets nothing.
    ASSERT_EQ(sa->SendData(Impl(sc)->GetOwnID(), DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(text.size()), text.data()),
              0);
    // Waiting for the server to hold the unit proves it was sent. Without this step the empty sink
    // below could simply mean that nothing had left yet.
    ASSERT_TRUE(PumpUntil([&] { return m_Server.CountOf(119) == before + 2; }));
    Settle();
    EXPECT_EQ(sinkC.CountOf("Data"), 0u);
}

TEST_F(CConfSessionTest, ACloseDetachesTheComponentBeforeTheSinkHearsAndThenRemoves)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* sa = Create(a, kChat);
    ISessionClient* sb = Indicated(b, kChat);
    ASSERT_TRUE(sa && sb);
    std::vector<std::string>& order = m_Order;
    CSessionSink& sinkA = NewSink();
    CSessionSink& sinkB = NewSink();
    // Both of b's sinks, the component's and the conference's, write to one list, which is what
    // makes their order comparable. The sinks of a are left out so their calls do not mix in.
    sinkB.m_pOrder = &order;
    b.sink.m_pOrder = &order;
    ASSERT_EQ(Enrol(sa, sinkA), 0);
    ASSERT_EQ(Enrol(sb, sinkB), 0);
    // Taken while the session exists. After the close it is gone, and sb must not be asked any
    // more.
    const CQuenSID ownB = Impl(sb)->GetOwnID();
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Roster") == 1; }));
    Settle();
    // Enrolment and roster calls are waited for and then wiped, so that the list holds nothing but
    // the calls of the close.
    order.clear();
    ASSERT_EQ(a.conf->CloseSession(kChat, 40501), 0);
    // The session stays until the server's indication.
    EXPECT_EQ(a.Get()->GetSessionCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return b.sink.CountOf("SessionClose") == 1 && a.sink.CountOf("SessionClose") == 1; }));
    EXPECT_EQ(order, (std::vector<std::string>{"Detach", "SessionClose"}));
    // The reason given to CloseSession travels through the server and arrives unchanged as the
    // result, with the closer's user ID beside it.
    EXPECT_EQ(b.sink.Last("SessionClose")->result, 40501);
    EXPECT_EQ(b.sink.Last("SessionClose")->id, a.Get()->GetUserInfo().GetUserId());
    EXPECT_EQ(a.Get()->GetSessionCount(), 0u);
    EXPECT_EQ(b.Get()->GetSessionCount(), 0u);
    // Removal must also clear the lookup by ID, or a late unit could still be routed to the
    // removed session.
    EXPECT_EQ(b.Get()->FindSessionBySID(ownB).Get(), nullptr);
}

TEST_F(CConfSessionTest, UnitsForAnUnknownDestinationAreDroppedWithTheirFlag)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s = Create(a, kChat);
    ASSERT_NE(s, nullptr);
    CSessionSink& sink = NewSink();
    ASSERT_EQ(Enrol(s, sink), 0);
    const CQuenSID own = Impl(s)->GetOwnID();

    // Encodes a unit and hands it straight to the conference's receive entry, bypassing the
    // server, so the test can pick any destination. It returns nothing because ASSERT_EQ needs a
    // void function, and a failed assert leaves only this lambda.
    auto deliver = [&](const CQuenSvrPduBase& aPdu) {
        CKwMessageBlock block(aPdu.GetLength());
        ASSERT_EQ(aPdu.Encode(block), 0);
        CKwMessageBlock* pFlat = block.DuplicateChained();
        a.Get()->OnReceiveData(*pFlat);
        // The flat copy belongs to this lambda, which destroys it once the receive call has
        // returned.
        pFlat->DestroyChained();
    };
    CKwTestLogProbe probe;
    CKwMessageBlock payload(2, "hi", CKwMessageBlock::DONT_DELETE, 2);
    // 0x0123 matches neither a session nor a channel. The 77 is an arbitrary flag that must turn
    // up again in the log line.
    deliver(CQuenSvrSessApplicationData(CQuenSID(5), CQuenSID(0x0123), DATA_PRIORITY_HIGH, 77, payload));
    EXPECT_TRUE((probe.CountContaining("CConference::HandleSessApplicationData, m_conf_status=6 pdu: dstID=") > 0));
    EXPECT_TRUE((probe.CountContaining(",id=77") > 0));
    EXPECT_EQ(sink.CountOf("Data"), 0u);

    // A combined audio unit for the session: one delivery per packet, in order, each with flag 3.
    std::vector<CKwMessageBlock*> packets;
    std::vector<MIX_SELECTED_CHANNEL> channels(3);
    const char* texts[3] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        packets.push_back(new CKwMessageBlock(static_cast<DWORD>(std::strlen(texts[i]))));
        packets.back()->Write(texts[i], static_cast<DWORD>(std::strlen(texts[i])));
        // The channel entry only borrows the block. The packets vector stays the owner, and the
        // blocks must live until the unit has been encoded in deliver.
        channels[i].pPacket = packets.back();
    }
    deliver(CQuenSvrAudioCombineData(CQuenSID(5), own, channels.data(), 3));
    for (CKwMessageBlock* p : packets) {
        delete p;
    }
    const std::vector<CSessionSink::CCall> got = sink.Calls("Data");
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].bytes, texts[i]);
        EXPECT_EQ(got[i].flag, 3u);
    }
}

// The channel map: which updates enter, keep or drop a channel of which session.
TEST_F(CConfSessionTest, ChannelMapRules)
{
    CClient& a = NewClient(1);
    JoinHere(a);
    ISessionClient* s1 = Create(a, kChat);
    ISessionClient* s2 = Create(a, CSessionKey(0x400, 0));
    ASSERT_TRUE(s1 && s2);
    CConference* conf = a.Get();
    const CQuenSID ch(0x01700005);
    // Applies one channel record directly to the map. The last argument tells the client's own
    // request (1) from a server indication (0), and the type is a plain number so that the table
    // can also pass a kind the map does not handle.
    auto update = [&](ISessionClient* aSession, int aType, int aRequest) {
        CUpdateChannel rec(CQuenChannel(ch, CQuenSID(), 5, "v", 0), static_cast<CUpdateType>(aType));
        conf->UpdateSessionChannel(Impl(aSession), 1, &rec, 1, aRequest);
    };
    struct CCase
    {
        // One step: the update to apply, the session the channel must belong to afterwards (null
        // for none), and a log text to look for (null for no check).
        const char* what;
        ISessionClient* session;
        int type;
        int request;
        ISessionClient* after;
        const char* log;
    };
    // The rows run in order on one map, each starting from what the last one left. The owner goes
    // none, s1, s1, s1, none, s2, s2, so moving or dropping a row changes what the later ones
    // test.
    const CCase cases[] = {
        {"own request does not enter", s1, 0, 1, nullptr, "i add channel: requ="},
        {"indication enters", s1, 0, 0, s1, "add channel="},
        {"same session again keeps it", s1, 0, 0, s1, nullptr},
        {"another session only asserts", s2, 0, 0, s1, "it->second.Get() == session"},
        {"removal drops it", s1, 1, 0, nullptr, "remove channel="},
        {"sub channel enters", s2, 3, 0, s2, "sub channel="},
        {"an unknown kind changes nothing", s1, 2, 0, s2, nullptr},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new probe for each row, so that a text logged by an earlier row does not satisfy a
        // later one.
        CKwTestLogProbe probe;
        update(c.session, c.type, c.request);
        EXPECT_EQ(conf->FindSessionBySID(ch).Get(), c.after ? Impl(c.after) : nullptr);
        if (c.log) {
            EXPECT_TRUE((probe.CountContaining(c.log) > 0));
        }
    }
    // A detached session leaves every entry it had.
    conf->RemoveSessionChannels(Impl(s2));
    EXPECT_EQ(conf->FindSessionBySID(ch).Get(), nullptr);
}

TEST_F(CConfSessionTest, SessionUpdatesReachTheMembers)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* sa = Create(a, kChat);
    ISessionClient* sb = Indicated(b, kChat);
    ASSERT_TRUE(sa && sb);
    CSessionSink& sinkA = NewSink();
    CSessionSink& sinkB = NewSink();
    ASSERT_EQ(Enrol(sa, sinkA), 0);
    ASSERT_EQ(Enrol(sb, sinkB), 0);
    // The roster: the second member learns both, the first the newcomer.
    ASSERT_TRUE(PumpUntil([&] { return sinkA.CountOf("Roster") == 2 && sinkB.CountOf("Roster") == 1; }));
    EXPECT_EQ(sinkB.Calls("Roster")[0].flag, 2u);

    CUpdateResource res;
    EXPECT_EQ(sa->UpdateResource(1, &res), 0);
    EXPECT_EQ(sa->UpdateResource(0, nullptr), 10008);
    // The server sends the update to the whole session, so the sender hears its own as well.
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Resource") == 1 && sinkA.CountOf("Resource") == 1; }));

    // A channel of A's session: announced, it routes data to the session's other members (the session's default
    // channels came with the enrolment).
    const size_t channels = sinkB.CountOf("Channel");
    const CQuenSID ch(0x01700009);
    CUpdateChannel rec(CQuenChannel(ch, CQuenSID(), 5, "video", 0), UPDATE_TYPE_ADD);
    EXPECT_EQ(sa->UpdateChannel(1, &rec), 0);
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Channel") == channels + 1; }));
    // The announcement alone enters the channel in b's map; b has made no call for it. The send
    // below is routed by this entry.
    EXPECT_EQ(b.Get()->FindSessionBySID(ch).Get(), Impl(sb));
    ASSERT_EQ(sa->SendData(ch, DATA_PRIORITY_HIGH, 1, 4, "chan"), 0);
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Data") == 1; }));
    // The destination stays the channel, not b's own ID, so a component can tell which channel its
    // data came by.
    EXPECT_EQ(sinkB.Calls("Data")[0].id2, ch);

    EXPECT_EQ(sa->SetUseStatus(0, 5, Impl(sa)->GetOwnID(), Impl(sb)->GetOwnID()), 0);
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Status") == 1; }));
    EXPECT_EQ(sinkB.Calls("Status")[0].flag, 5u);

    EXPECT_EQ(sa->QueryUserID(b.Get()->GetUserInfo().GetUserId()), 0);
    ASSERT_TRUE(PumpUntil([&] { return sinkA.CountOf("Query") == 1; }));
    const CSessionSink::CCall q = sinkA.Calls("Query")[0];
    // The query asked by user ID and is answered with the member's session ID in id2; id holds the
    // node part of that same ID.
    EXPECT_EQ(q.id2, Impl(sb)->GetOwnID());
    EXPECT_EQ(q.id, Impl(sb)->GetOwnID().GetNodeId());
}

// A member that names another member of the session as the source of its unit: nobody hears it and the server says
// why; the same data in its own name is heard.
TEST_F(CConfSessionTest, SessionUnitsInAnotherMembersNameAreRefused)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* sa = Create(a, kChat);
    ISessionClient* sb = Indicated(b, kChat);
    ASSERT_TRUE(sa && sb);
    CSessionSink& sinkA = NewSink();
    CSessionSink& sinkB = NewSink();
    ASSERT_EQ(Enrol(sa, sinkA), 0);
    ASSERT_EQ(Enrol(sb, sinkB), 0);
    ASSERT_TRUE(PumpUntil([&] { return sinkA.CountOf("Roster") == 2 && sinkB.CountOf("Roster") == 1; }));
    const CQuenSID aID = Impl(sa)->GetOwnID();
    const CQuenSID bID = Impl(sb)->GetOwnID();
    CKwMessageBlock text(2, "hi", CKwMessageBlock::DONT_DELETE, 2);
    CUpdateResource res;
    struct CCase
    {
        const char* name;
        // Held through the base type, because the two rows are different kinds of unit sent by the
        // same loop.
        std::shared_ptr<CQuenSvrPduBase> unit;
        const char* refusal;
    } cases[] = {
        {"data in b's name", std::make_shared<CQuenSvrSessApplicationData>(bID, bID, DATA_PRIORITY_HIGH, 1, text),
         "session data refused"},
        {"a resource update in b's name",
         std::make_shared<CQuenSvrUpdateSessResourcePdu>(bID, Impl(sa)->GetTopID(), 1, &res),
         "resource update refused"},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CKwTestLogProbe log;
        // Totals for data and resource calls together, taken before the send, so one comparison
        // per sink covers both rows.
        const size_t heard[2] = {sinkA.CountOf("Data") + sinkA.CountOf("Resource"),
                                 sinkB.CountOf("Data") + sinkB.CountOf("Resource")};
        // Goes through the conference and not through sa, whose SendData has no parameter for the
        // source and so could not carry b's name.
        ASSERT_EQ(a.Get()->SendData(k.unit.get(), 1, 1), 0);
        ASSERT_TRUE(PumpUntil([&] { return log.CountContaining(k.refusal) == 1; }));
        // The refusal is already logged at this point; settling gives a wrongly forwarded copy
        // time to show up.
        Settle();
        EXPECT_EQ(sinkA.CountOf("Data") + sinkA.CountOf("Resource"), heard[0]);
        EXPECT_EQ(sinkB.CountOf("Data") + sinkB.CountOf("Resource"), heard[1]);
    }
    const CQuenSvrSessApplicationData own(aID, bID, DATA_PRIORITY_HIGH, 1, text);
    ASSERT_EQ(a.Get()->SendData(&own, 1, 1), 0);
    // An exact total of 1 for the whole test, so it also confirms that the refused data was not
    // delivered late.
    ASSERT_TRUE(PumpUntil([&] { return sinkB.CountOf("Data") == 1; }));
    EXPECT_EQ(sinkB.Calls("Data")[0].id, aID);
}

} // namespace
