// The command connection's wrapper over a connection double: strict priority order, the can-send flag, a refused
// send in the middle of the queue, immediate units dropped while blocked, and the port's routing.
#include "ConfConnection.h"

#include <gtest/gtest.h>

#include "ConfPort.h"
#include "ConfSessTestUtil.h"
#include "Conference.h"
#include "KwNetworkInterface.h"

using kwconftest::CFakeConnection;
using kwconftest::CRecordingSink;

namespace {

// Members are destroyed in reverse order, so hold gives up its reference to the conference while
// the connection double and the sink still exist. Keep hold last.
struct CFixture
{
    CRecordingSink sink;
    CConference* conf = new CConference("C9", CCmUserID(1, 5), &sink);
    CFakeConnection conn;
    CKwAutoPtr<CConference> hold{conf};
};

int Send(CConfConnection& aWrapper, const std::string& aText, int aPriority, DWORD aFlag)
{
    // The block borrows the text, which may end with the calling statement. Tests that look at a
    // queued unit later therefore rely on the wrapper having its own copy.
    CKwMessageBlock mb(static_cast<DWORD>(aText.size()), aText.data(), CKwMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(aText.size()));
    return aWrapper.SendData(mb, aPriority, aFlag);
}

} // namespace

TEST(CConfConnectionTest, QueuedUnitsLeaveByPriorityOnceTheConnectionCanSend)
{
    CFixture f;
    CKwAutoPtr<CConfConnection> wrapper(new CConfConnection(f.conf, &f.conn, 1));
    EXPECT_EQ(f.conn.m_pSink, wrapper.Get());
    // Refuses the first attempt. The attempt count goes on rising, so the later drain is not
    // refused although this stays at 1.
    f.conn.m_nRefuseAt = 1;
    EXPECT_EQ(Send(*wrapper, "blocker", 0, 1), 0) << "queued, then refused: it waits at the head";
    EXPECT_FALSE(wrapper->CanSend());
    // The units are queued with priorities 2, 0 and 1 and must leave as 0, 1, 2. The blocker has
    // priority 0 too and came earlier, so it stays in front.
    EXPECT_EQ(Send(*wrapper, "two", 2, 1), 0);
    EXPECT_EQ(Send(*wrapper, "zero", 0, 1), 0);
    EXPECT_EQ(Send(*wrapper, "one", 1, 1), 0);
    EXPECT_EQ(Send(*wrapper, "five", 1, 5), 10015) << "immediate units are dropped while blocked";
    // While the connection is blocked, new units are not even tried; the double has recorded
    // nothing so far.
    EXPECT_TRUE(f.conn.m_Sent.empty());
    wrapper->OnSend(&f.conn);
    EXPECT_EQ(f.conn.m_Sent, (std::vector<std::string>{"blocker", "zero", "one", "two"}));
    EXPECT_EQ(f.conn.m_Params[0], (std::vector<DWORD>{4, 0, 0xFFFFFFFFu}));
    EXPECT_TRUE(wrapper->CanSend());
    wrapper->Destory();
}

TEST(CConfConnectionTest, RefusalOfTheSecondOfThreeKeepsTheRestInOrder)
{
    CFixture f;
    CKwAutoPtr<CConfConnection> wrapper(new CConfConnection(f.conf, &f.conn, 1));
    // Queue three while blocked, so one drain sends them.
    f.conn.m_nRefuseAt = 1;
    Send(*wrapper, "first", 1, 1);
    Send(*wrapper, "second", 1, 1);
    Send(*wrapper, "third", 1, 1);
    // Starts the count afresh, so the refusal at 2 hits the second unit of the coming drain and
    // not one of the attempts made while queueing.
    f.conn.m_nAttempts = 0;
    f.conn.m_nRefuseAt = 2;
    wrapper->OnSend(&f.conn);
    EXPECT_EQ(f.conn.m_Sent, (std::vector<std::string>{"first"}));
    // The refused unit is still counted along with the one behind it. Had it been taken off before
    // the send succeeded, one would be left and "second" would be lost.
    EXPECT_EQ(wrapper->QueuedCount(1), 2u);
    EXPECT_EQ(Send(*wrapper, "immediate", 1, 50), 10015);
    // Zero turns refusals off, so this drain sends both remaining units.
    f.conn.m_nRefuseAt = 0;
    wrapper->OnSend(&f.conn);
    EXPECT_EQ(f.conn.m_Sent, (std::vector<std::string>{"first", "second", "third"}));
    wrapper->Destory();
}

TEST(CConfConnectionTest, ImmediateUnitsGoAtOnceWithTheDatagramLimit)
{
    struct CCase
    {
        const char* name;
        DWORD type;
        std::vector<DWORD> params;
    } cases[] = {
        {"tcp", 0x74000001, {4, 0, 0xFFFFFFFFu}},
        {"datagram", 0x30000000, {4, 1, 3000}},
    };
    // The two connection types differ in the expected send parameters: the datagram case has 1 and
    // 3000 where the tcp case has 0 and the highest DWORD.
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CFixture f;
        f.conn.m_dwType = k.type;
        CKwAutoPtr<CConfConnection> wrapper(new CConfConnection(f.conf, &f.conn, 1));
        for (DWORD flag : {4u, 8u, 48u, 67u}) {
            EXPECT_EQ(Send(*wrapper, "v", 3, flag), 0);
        }
        // Four sends leave four records without any OnSend in between, so none of them waited in
        // the queue.
        ASSERT_EQ(f.conn.m_Params.size(), 4u);
        EXPECT_EQ(f.conn.m_Params[0], k.params);
        // The loop used up attempts one to four, so the next send is the refused one.
        f.conn.m_nRefuseAt = 5;
        EXPECT_EQ(Send(*wrapper, "v", 3, 6), 10015);
        EXPECT_FALSE(wrapper->CanSend()) << "a failed immediate send blocks the queue as well";
        wrapper->Destory();
    }
}

TEST(CConfConnectionTest, PortRoutesAndRefusesASecondCommandConnection)
{
    CFixture f;
    CKwAutoPtr<CConfPort> port(new CConfPort(f.conf));
    CKwMessageBlock mb(1, "x", CKwMessageBlock::DONT_DELETE, 1);
    EXPECT_EQ(port->SendData(mb, 1, 1), 10008) << "no connection";
    EXPECT_EQ(port->GetOption(105, nullptr), 10015);
    ASSERT_EQ(port->SetConnection(&f.conn, 1), 0);
    EXPECT_EQ(f.conn.m_Options, (std::vector<std::pair<DWORD, DWORD>>{{132, 8192}}));
    CConfConnection* first = port->GetCommandConnection();
    CFakeConnection second;
    // The port keeps its first command connection; the refused one must not replace it, which the
    // pointer comparison checks.
    EXPECT_EQ(port->SetConnection(&second, 1), 10015);
    EXPECT_EQ(port->GetCommandConnection(), first);
    // Flag 3 without a data connection goes on the command connection.
    EXPECT_EQ(port->SendData(mb, 1, 3), 0);
    EXPECT_EQ(f.conn.m_Sent, std::vector<std::string>{"x"});
    // A null PDU is refused although a command connection is present.
    EXPECT_EQ(port->SendPdu(nullptr, 1, 1), 10008);
    port->Destory();
    EXPECT_EQ(port->GetCommandConnection(), nullptr);
    // The connection belongs to the fixture, so a count of zero shows that the port and its
    // wrapper released what they had taken. The cleared sink means that it can no longer call the
    // destroyed wrapper.
    EXPECT_EQ(f.conn.m_nRef, 0) << "the wrapper let the connection go";
    EXPECT_EQ(f.conn.m_pSink, nullptr);
}

TEST(CConfConnectionTest, ReceivedDataAndLossReachTheConference)
{
    CFixture f;
    CKwAutoPtr<CConfConnection> wrapper(new CConfConnection(f.conf, &f.conn, 1));
    CKwMessageBlock junk(2, "\x00\x00", CKwMessageBlock::DONT_DELETE, 2);
    wrapper->OnReceiveData(junk, &f.conn);
    EXPECT_TRUE(f.sink.m_Calls.empty()) << "an undecodable unit is only logged";
    // Lost while idle: the reset runs and the join road is told, once.
    wrapper->OnDisconnect(0, &f.conn);
    // The conference never joined, yet the loss is reported as a failed join and not as a leave.
    ASSERT_EQ(f.sink.CountOf("JoinConfirm"), 1u);
    EXPECT_EQ(f.sink.Last("JoinConfirm")->result, 40100);
    EXPECT_EQ(f.conn.m_nRef, 0);
    wrapper->Destory();
}
