// The component against its session and its main window: the interface and state tables, the resend after a lost
// session, the units' bytes, short and forged units.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CPollingComponent.h"
#include "PollingFakes.h"
#include "KwByteStream.h"
#include "KwTestIconv.h"
#include "KwTestSessionClient.h"
#include "Poll25ClosePaperPDU.h"
#include "PollingTestKit.h"
#include "QuenChannel.h"
#include "UpdateChannel.h"
#include "UpdateSessRoster.h"

namespace {

// Node identifiers (the low byte is the node's own sequence).
constexpr DWORD kOwn = 0x1000;
// Recorded calls show node ids in decimal: 0x2100 is 8448 and kOther, 0x2200, is 8704, as in
// "answer 8448".
constexpr DWORD kAttendee = 0x2100;
constexpr DWORD kOther = 0x2200;
constexpr DWORD kHost = 0x3100;
constexpr DWORD kPresenter = 0x3200;
constexpr DWORD kChannel = 0x7000;

// A session whose handle allocation a test scripts: m_nextHandle is the handle given out,
// m_allocResult the code returned with it.
class CHandleSession : public CKwTestSessionClient
{
public:
    int AllocFileHandle(DWORD& aHandle) override
    {
        // The handle is written even when m_allocResult is an error, so the component has to go by
        // the return code and not by a changed handle.
        aHandle = m_nextHandle;
        return m_allocResult;
    }
    DWORD m_nextHandle = 0x4000;
    int m_allocResult = 0;
};

std::string Hex(const std::string& aBytes)
{
    return KwTestHexText(aBytes);
}

// The component is declared last and so destroyed first, while the container, the window and the
// session it points to still exist. Keep that order when adding members.
class PollingComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The own node is not in this list; its role comes from SetUserInfo below and later from
        // SetOwnRole. The listed roles are those the component finds for a sender.
        m_container.m_roles = {
            {kAttendee, 0x10000000}, {kOther, 0x10000000}, {kHost, 0x80000000}, {kPresenter, 0x40000000}};
        m_component.SetMainWnd(&m_main);
        CQuenRosterInfo own;
        own.SetUserId(CQuenSID(kOwn));
        own.SetRole(0x10000000);
        own.SetImUserName("Me");
        m_component.SetUserInfo(&own);
        ASSERT_EQ(m_component.Initialize(&m_container, 8), 0);
        ASSERT_EQ(m_component.Attach(&m_session), 0);
        // This update gives the component its destination, kChannel, and brings it to state 257;
        // the sending tests rely on both.
        Channel("def_channel_all", 30);
        // Drops what the set-up itself caused, because the tests compare m_calls with exact lists.
        m_main.m_calls.clear();
    }

    // Delivers one channel as an update with a single entry. The entry is a local, so its address
    // holds only during the call.
    void Channel(const CKwString& aName, BYTE aType, DWORD aId = kChannel)
    {
        CQuenChannel channel;
        channel.SetChannelId(CQuenSID(aId));
        channel.SetName(aName);
        channel.SetChannelType(aType);
        CUpdateChannel update(channel, UPDATE_TYPE_ADD);
        m_component.OnChannelUpdate(1, &update);
    }

    void SetOwnRole(DWORD aRole) { m_component.SetUserRole(kOwn, 0, aRole); }

    // aSource plays the sender as the session reports it, apart from any id inside the bytes. The
    // tests of forged units depend on the two being set separately.
    void Receive(DWORD aSource, const std::string& aBytes)
    {
        m_component.OnReceiveData(CQuenSID(aSource), CQuenSID(kChannel), DATA_PRIORITY_HIGH, 2,
                                  static_cast<DWORD>(aBytes.size()), aBytes.data());
    }

    // The type word goes in ahead of the paper because a unit is recognised by its first two
    // bytes: 4106 is 0x100A, sent as 0a 10.
    static std::string PaperUnit(const CPollPaper& aPaper)
    {
        CKwMessageBlock block(aPaper.GetLength());
        CKwByteStream stream(block);
        stream << WORD(4106);
        aPaper.Serialize(block);
        return block.FlattenChained();
    }

    // aVoter is the voter the unit claims in its body; whether the claim fits the sender is
    // decided by the source given to Receive.
    static std::string AnswerUnit(DWORD aVoter)
    {
        CPollAnswer answer;
        answer.m_dwVoterId = aVoter;
        answer.m_strVoterName = PollText(u"V");
        CKwMessageBlock block(answer.GetLength());
        CKwByteStream stream(block);
        stream << WORD(4107);
        answer.Serialize(block);
        return block.FlattenChained();
    }

    // Builds type, handle and any further bytes by hand, so that a test can cut or extend a unit
    // freely. Type 4109 (0x100D) with handle 0x41 gives 0d 10 41 00 00 00.
    static std::string HandleUnit(WORD aType, DWORD aHandle, const std::string& aMore = "")
    {
        std::string bytes(6, '\0');
        bytes[0] = static_cast<char>(aType & 0xFF);
        bytes[1] = static_cast<char>(aType >> 8);
        std::memcpy(&bytes[2], &aHandle, 4);
        return bytes + aMore;
    }

    // Takes the units sent since the last call and empties the list, so each call sees only new
    // ones. Destination, priority and flag are checked here for every unit, which spares the tests
    // from repeating it.
    std::vector<std::string> SentHex()
    {
        std::vector<std::string> out;
        for (const auto& sent : m_session.SentData()) {
            EXPECT_EQ(sent.m_dst, kChannel);
            EXPECT_EQ(sent.m_priority, DATA_PRIORITY_HIGH);
            EXPECT_EQ(sent.m_flag, 2u);
            out.push_back(Hex(sent.m_bytes));
        }
        m_session.ClearSent();
        return out;
    }

    CPollFakeContainer m_container;
    CPollFakeMainWnd m_main;
    CHandleSession m_session;
    CPollingComponent m_component;
};

} // namespace

TEST(PollingComponentStateTest, InterfacesAndStates)
{
    CPollingComponent component;
    struct Case
    {
        int id;
        // A base can lie at another address than the object itself, so the expected pointer is
        // converted to the interface's own base before it becomes void*.
        void* expected;
    } cases[] = {
        {20, static_cast<IComponentBase*>(&component)},
        {26, static_cast<IComponentPolling*>(&component)},
        {21, nullptr},
        {24, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value, so that ids 21, 24 and 0 show that NULL is written and the
        // output is not merely left alone. The return value is 0 for them too; only the pointer
        // tells that an interface is missing.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(component.QueryInterface(c.id, &out), 0) << c.id;
        EXPECT_EQ(out, c.expected) << c.id;
    }
    // The states in these tests: 256 when new or released, 258 after Initialize or a detach with
    // 0, 257 once the channel is known, 259 after a detach with 40100.
    EXPECT_EQ(component.State(), 256u);
    EXPECT_EQ(component.QueryState(0), 256);
    EXPECT_EQ(component.Initialize(nullptr, 8), 10008);
    CPollFakeContainer noPolling;
    // The fake container now answers NULL for interface 6, which Initialize refuses with the same
    // 10008 as a missing container.
    noPolling.m_polling = false;
    EXPECT_EQ(component.Initialize(&noPolling, 8), 10008);
    EXPECT_EQ(component.State(), 256u) << "a refused Initialize keeps the state";
    CPollFakeContainer container;
    EXPECT_EQ(component.Initialize(&container, 8), 0);
    EXPECT_EQ(component.State(), 258u);
    EXPECT_EQ(component.Attach(nullptr), 10008);
    EXPECT_EQ(component.Reserved0(0), 10011);
    EXPECT_EQ(component.Reserved1(0), 10011);
    CKwString title;
    CKwString text;
    EXPECT_EQ(component.CheckFailure(title, text), 1);
    EXPECT_EQ(component.Release(), 0);
    EXPECT_EQ(component.State(), 256u);
}

TEST_F(PollingComponentTest, ChannelsEnrolmentAndReconnection)
{
    EXPECT_EQ(m_session.m_enrollFlag, 17u);
    EXPECT_EQ(m_component.State(), 257u);
    EXPECT_EQ(m_component.Destination().GetBuffer(), kChannel);
    // Only a channel of kind 30 named exactly "def_channel_all"; a match after others is found.
    CQuenChannel wrongKind;
    wrongKind.SetChannelId(CQuenSID(1));
    wrongKind.SetName("def_channel_all");
    wrongKind.SetChannelType(31);
    CQuenChannel wrongName;
    wrongName.SetChannelId(CQuenSID(2));
    wrongName.SetName("def_channel_alluser");
    wrongName.SetChannelType(30);
    CQuenChannel right;
    right.SetChannelId(CQuenSID(3));
    right.SetName("def_channel_all");
    right.SetChannelType(30);
    // Each entry fails in one point only: the first has the right name but kind 31, the second has
    // kind 30 but a longer name that a comparison by prefix would accept.
    CUpdateChannel none[] = {CUpdateChannel(wrongKind, UPDATE_TYPE_ADD), CUpdateChannel(wrongName, UPDATE_TYPE_ADD)};
    m_component.OnDetach(0);
    EXPECT_EQ(m_component.State(), 258u);
    // The container is told of the detach with the same word the component got.
    EXPECT_EQ(m_container.m_detaches, (std::vector<DWORD>{0}));
    m_component.OnChannelUpdate(2, none);
    EXPECT_EQ(m_component.State(), 258u);
    // The old destination outlasts the detach; only a matching channel replaces it.
    EXPECT_EQ(m_component.Destination().GetBuffer(), kChannel);
    // The match stands second and is marked as a removal, yet it is taken: the choice goes by kind
    // and name, not by the position or the update type.
    CUpdateChannel found[] = {CUpdateChannel(wrongName, UPDATE_TYPE_ADD), CUpdateChannel(right, UPDATE_TYPE_REMOVE)};
    m_component.OnChannelUpdate(2, found);
    EXPECT_EQ(m_component.State(), 257u);
    EXPECT_EQ(m_component.Destination().GetBuffer(), 3u);
}

TEST_F(PollingComponentTest, ResendAfterALostSessionOnlyByAManagingRoleOfRunningPapers)
{
    CPollDataMgr& running = m_main.AddManager(0x41, 0);
    PollAddAnswer(running, kAttendee, u"A", {{1, u""}});
    PollAddAnswer(running, kOther, u"B", {{2, u""}});
    // Status 2 is not running, so paper 0x42 adds nothing to the three units expected below.
    m_main.AddManager(0x42, 2);
    // The attendee's role goes first, then a managing one, over the same papers, so the role alone
    // makes the difference.
    for (DWORD role : {0x10000000u, 0x20000000u}) {
        SetOwnRole(role);
        // The reason 40100 marks the session as lost (state 259) and is what makes the later
        // resend happen; reason 0 leads to 258.
        m_component.OnDetach(40100);
        EXPECT_EQ(m_component.State(), 259u);
        // The order is that of a real reconnection: attach, enrolment, channel. The units can go
        // out only after the last step, when a destination is known again.
        ASSERT_EQ(m_component.Attach(&m_session), 0);
        m_component.OnEnrollConfirm(0, CQuenSID(kOwn), CQuenSID(), CQuenSID());
        Channel("def_channel_all", 30);
        EXPECT_EQ(m_component.State(), 257u);
        std::vector<std::string> sent = SentHex();
        if (role == 0x10000000u) {
            EXPECT_TRUE(sent.empty()) << "an attendee resends nothing";
            continue;
        }
        ASSERT_EQ(sent.size(), 3u) << "the running paper and its two answers";
        // Twelve hex digits are six bytes: type 4106 as 0a10, then paper 0x41 with its low byte
        // first.
        EXPECT_EQ(sent[0].substr(0, 12), "0a1041000000");
        // Type 4107 is 0b10 and the voter follows: 0x2100 reads 00210000. The answers come after
        // their paper, in the order they were added.
        EXPECT_EQ(sent[1].substr(0, 12), "0b1000210000");
        EXPECT_EQ(sent[2].substr(0, 12), "0b1000220000");
    }
    // A channel update without a lost session resends nothing.
    Channel("def_channel_all", 30);
    EXPECT_TRUE(SentHex().empty());
}

TEST_F(PollingComponentTest, UnitsHaveTheirGoldenBytes)
{
    CPollDataMgr& manager = m_main.AddManager(0x41, 0);
    // The number in an answer is a mask of choices: 1 sets bit 0, the first choice. The second
    // voter has no mask and is withdrawn, which the results count separately.
    PollAddAnswer(manager, kAttendee, u"A", {{1, u""}});
    PollAddAnswer(manager, kOther, u"B", {}, true);
    m_component.SendResultPdu(manager);
    m_component.SendClosePaperPdu(0x41);
    m_component.SendEndPaperPdu(0x41, u"Me");
    m_component.SendUpdatePaperTimePdu(0x41, 90);
    std::vector<std::string> sent = SentHex();
    ASSERT_EQ(sent.size(), 4u);
    // 4108: type, paper, sender; the two items (question 0, choices 0 and 1, counts 1 and 0); one withdrawn
    // voter of two; the question's mask.
    EXPECT_EQ(sent[0], "0c10"
                       "41000000"
                       "00100000"
                       "02000000"
                       "00000000"
                       "00"
                       "01000000"
                       "00000000"
                       "01"
                       "00000000"
                       "01000000"
                       "02000000"
                       "01000000");
    EXPECT_EQ(sent[1], "0d1041000000") << "4109: 6 bytes written";
    EXPECT_EQ(CPoll25ClosePaperPDU().GetStreamLength(), 10u);
    // The length before the name counts bytes, not characters: "Me" is two UTF-16 units, so 4.
    EXPECT_EQ(sent[2], "0e1041000000"
                       "0400"
                       "4d006500")
        << "4110: name in UTF-16LE";
    // The 90 seconds are 0x5a, in four bytes with the low one first.
    EXPECT_EQ(sent[3], "0f1041000000"
                       "5a000000");

    DWORD handle = 0;
    EXPECT_TRUE(m_component.AllocPaperHandle(handle));
    EXPECT_EQ(handle, 0x4000u);
    // From here allocation is refused, first by the session's error code and then, after Detach,
    // for want of a session.
    m_session.m_allocResult = 10004;
    EXPECT_FALSE(m_component.AllocPaperHandle(handle));
    m_component.Detach(0);
    EXPECT_FALSE(m_component.AllocPaperHandle(handle));
    // After the failed calls the handle no longer holds the earlier 0x4000 but 0xFFFFFFFF, so a
    // stale value cannot pass for a new paper.
    EXPECT_EQ(handle, 0xFFFFFFFFu);
    EXPECT_EQ(m_component.SendClosePaperPdu(1), 0) << "without a session nothing is sent";
    EXPECT_TRUE(SentHex().empty());
}

TEST_F(PollingComponentTest, ShortUnitsAreRefused)
{
    CPollPaper paper;
    paper.m_dwPaperId = 0x41;
    PollAddQuestion(paper, 0, u"Q", 1, {u"a"});
    const std::string whole = PaperUnit(paper);
    const std::string answer = AnswerUnit(kAttendee);
    // Most cases stop inside a field: five bytes of a close are the type and three of the four
    // handle bytes, and the time unit has its whole handle but no seconds. The last is long enough
    // but of a type the component does not know.
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one byte", "\x0a"},
        {"close without its handle", HandleUnit(4109, 0x41).substr(0, 5)},
        {"end without its handle", HandleUnit(4110, 0x41).substr(0, 4)},
        {"time without its seconds", HandleUnit(4111, 0x41)},
        {"results without the handle", HandleUnit(4108, 0x41).substr(0, 3)},
        {"paper cut short", whole.substr(0, whole.size() - 1)},
        {"answer cut short", answer.substr(0, answer.size() - 1)},
        {"unknown type", HandleUnit(4200, 0x41)},
    };
    for (const Case& c : cases) {
        // The host sends them, since it may send each of the known kinds; a refusal is then due to
        // the bytes and not to the role.
        Receive(kHost, c.bytes);
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(m_main.m_calls.empty()) << c.name << ": " << m_main.m_calls.front();
        // Keeps the calls of a failed case from failing the cases after it.
        m_main.m_calls.clear();
    }
    // The counterpart: the uncut paper from the same sender gets through, so the cut one was
    // refused for its missing byte. Handle 0x41 appears as 65.
    Receive(kHost, whole);
    EXPECT_EQ(m_main.m_calls, (std::vector<std::string>{"paper 65 numbers 0"}));
}

// Units used to be taken from anyone: an attendee could end anyone's poll or vote in another's name.
TEST_F(PollingComponentTest, ForgedUnitsAreIgnored)
{
    CPollPaper paper;
    paper.m_dwPaperId = 0x41;
    PollAddQuestion(paper, 0, u"Q", 1, {u"a"});
    PollAddQuestion(paper, 0, u"R", 1, {u"a"});
    // Both questions claim number 7; the window must get 0 and 1, so a sender's duplicate or wild
    // numbers do not reach it.
    paper.m_Questions[0]->m_dwNumber = 7;
    paper.m_Questions[1]->m_dwNumber = 7;
    // The attendee's paper is dropped and the presenter's taken, which also makes the presenter
    // the creator of paper 0x41 for the checks further down.
    Receive(kAttendee, PaperUnit(paper));
    Receive(kPresenter, PaperUnit(paper));
    EXPECT_EQ(m_main.m_calls, (std::vector<std::string>{"paper 65 numbers 01"})) << "numbers become positions";
    m_main.m_calls.clear();

    // An attendee may answer for itself (8448) but not for kOther; the host's unit for kOther is
    // taken (8704).
    Receive(kAttendee, AnswerUnit(kAttendee));
    Receive(kAttendee, AnswerUnit(kOther));
    Receive(kHost, AnswerUnit(kOther));
    for (WORD type : {4109, 4110})
        Receive(kAttendee, HandleUnit(type, 0x41));
    // The length 4 is given because the text holds zero bytes, at the first of which a plain C
    // string would end. The value is 5 seconds.
    Receive(kAttendee, HandleUnit(4111, 0x41, std::string("\x05\0\0\0", 4)));
    Receive(kPresenter, HandleUnit(4111, 0x41, std::string("\x05\0\0\0", 4)));
    Receive(kHost, HandleUnit(4110, 0x41));
    // Four of the eight units since the last clear get through. The host ends a paper the
    // presenter made, so control is not the creator's alone.
    EXPECT_EQ(m_main.m_calls, (std::vector<std::string>{"answer 8448", "answer 8704", "time 65 5", "stopped 65"}));
    m_main.m_calls.clear();

    // The creator keeps control after losing its role; another attendee never has it.
    m_container.m_roles[kPresenter] = 0x10000000;
    Receive(kAttendee, HandleUnit(4109, 0x41));
    Receive(kPresenter, HandleUnit(4109, 0x41));
    EXPECT_EQ(m_main.m_calls, (std::vector<std::string>{"closed 65"}));
}

TEST_F(PollingComponentTest, EmptyPapersAndResults)
{
    CPollPaper empty;
    empty.m_dwPaperId = 0x50;
    Receive(kHost, PaperUnit(empty));
    EXPECT_EQ(SentHex(), (std::vector<std::string>{"0e1050000000"
                                                   "0400"
                                                   "4d006500"}))
        << "an end with the own name";
    EXPECT_TRUE(m_main.m_calls.empty());
    // Status 0 makes 0x51 a running paper, the only difference from 0x50 above, for which an end
    // was sent.
    m_main.AddManager(0x51, 0);
    empty.m_dwPaperId = 0x51;
    Receive(kHost, PaperUnit(empty));
    EXPECT_TRUE(SentHex().empty()) << "a running poll is not ended by an empty paper";

    CPollDataMgr& manager = m_main.AddManager(0x52, 0);
    // With an answer of the own node in the manager, the window is given that answer together with
    // the results, recorded as "own".
    PollAddAnswer(manager, kOwn, u"Me", {{1, u""}});
    // The four zero bytes fill the sender's field and no items follow. From an attendee the unit
    // is ignored; the same bytes from the host are taken.
    Receive(kAttendee, HandleUnit(4108, 0x52, std::string(4, '\0')));
    EXPECT_TRUE(m_main.m_calls.empty());
    Receive(kHost, HandleUnit(4108, 0x52, std::string(4, '\0')));
    EXPECT_EQ(m_main.m_calls, (std::vector<std::string>{"results 82 own"}));
    EXPECT_EQ(manager.m_dwTag, 3u);
    // With a managing role the same unit no longer shows results; it only switches off their
    // release for paper 0x52 (82).
    SetOwnRole(0x20000000);
    m_main.m_calls.clear();
    Receive(kHost, HandleUnit(4108, 0x52, std::string(4, '\0')));
    EXPECT_EQ(m_main.m_calls, (std::vector<std::string>{"release off 82"}));
}

TEST_F(PollingComponentTest, RosterAndDetach)
{
    // Each pass over this list sends two units: two attendees give 2 x 2 = 4, a presenter at the
    // front gives 2.
    m_main.m_remain = {{0x41, 30}, {0x42, 0}};
    CUpdateSessRoster two[] = {CUpdateSessRoster(), CUpdateSessRoster()};
    two[0].m_SessRosterInfo = CSessRosterInfo(CQuenSID(kAttendee), 0, CKwString());
    two[0].m_UpdateType = UPDATE_TYPE_ADD;
    two[1].m_SessRosterInfo = CSessRosterInfo(CQuenSID(kOther), 0, CKwString());
    two[1].m_UpdateType = UPDATE_TYPE_ADD;
    m_component.OnRosterUpdateIndication(2, two);
    EXPECT_EQ(SentHex().size(), 4u) << "the list twice";
    two[0].m_SessRosterInfo = CSessRosterInfo(CQuenSID(kPresenter), 0, CKwString());
    m_component.OnRosterUpdateIndication(2, two);
    EXPECT_EQ(SentHex().size(), 2u) << "a presenter first: the second entry is not looked at";

    // Attach has left calls of its own in the session's list, and the check below expects the
    // detach alone.
    m_session.m_calls.clear();
    m_component.Detach(0);
    EXPECT_TRUE(m_main.m_calls.empty()) << "an attendee closes nothing";
    EXPECT_EQ(m_session.m_calls, (std::vector<std::string>{"Detach 0"}));
    // The first Detach ended the session, so a new one is needed before the same step can be tried
    // with the host's role.
    ASSERT_EQ(m_component.Attach(&m_session), 0);
    SetOwnRole(0x80000000);
    m_main.m_calls.clear();
    m_component.Detach(0);
    EXPECT_EQ(m_main.m_calls, (std::vector<std::string>{"close all"}));
}
