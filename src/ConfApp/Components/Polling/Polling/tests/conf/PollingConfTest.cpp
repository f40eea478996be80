// The loopback conference server's side of polling: a polling session speaks on "def_channel_all" (kind 30), paper
// handles come from the shared-data store, and the component's units reach the server on that channel with the
// priority and flag of the protocol. (A second member of a shared-data session needs a process of its own: the
// block store is one per process.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConfSessTestUtil.h"
#include "IFileStore.h"
#include "KwTestTempDir.h"
#include "PollingFakes.h"

using namespace kwconftest;

namespace {

const CSessionKey kPolling(0x1000, 0);

class PollingConfTest : public CConfSessionLoopbackTest
{
protected:
    void SetUp() override
    {
        m_drive = KwTestMakeTempDir("kwpollconf");
        ASSERT_FALSE(m_drive.empty());
        setenv("KW_CACHE_DRIVES", m_drive.c_str(), 1);
        ASSERT_EQ(IFileStore::Instance()->Initialize("", 1, FALSE), 0);
        CConfSessionLoopbackTest::SetUp();
        m_Server.ServeSharedData();
    }
    void TearDown() override
    {
        CConfSessionLoopbackTest::TearDown();
        IFileStore::Instance()->UnInitialize();
        KwTestRemoveTree(m_drive);
    }

    // One member: its component on its session, with its own window and attendee list.
    struct CMember
    {
        CPollFakeContainer container;
        CPollFakeMainWnd main;
        CPollingComponent component;
        ISessionClient* session = nullptr;
        DWORD node = 0;
    };

    void Start(CMember& aMember, ISessionClient* aSession, DWORD aRole)
    {
        ASSERT_NE(aSession, nullptr);
        aMember.session = aSession;
        aMember.component.SetMainWnd(&aMember.main);
        ASSERT_EQ(aMember.component.Initialize(&aMember.container, 8), 0);
        ASSERT_EQ(aMember.component.Attach(aSession), 0);
        ASSERT_TRUE(PumpUntil([&] { return aMember.component.State() == CPollingComponent::STATE_READY; }))
            << "state " << aMember.component.State() << " role " << aRole
            << "the session's meeting-wide channel of kind 30";
        aMember.node = Impl(aSession)->GetOwnID().GetNodeId().GetBuffer();
        CQuenRosterInfo own;
        own.SetUserId(CQuenSID(aMember.node));
        own.SetRole(aRole);
        own.SetImUserName("m");
        aMember.component.SetUserInfo(&own);
        aMember.main.m_calls.clear();
    }

    std::string m_drive;
};

} // namespace

TEST_F(PollingConfTest, ThePollingSessionHasItsChannelAndPaperHandles)
{
    CClient& a = NewClient(1);
    JoinHere(a, 0x80000000);
    CMember host;
    Start(host, Create(a, kPolling), 0x80000000);
    const DWORD channel = host.component.Destination().GetBuffer();

    DWORD first = 0;
    DWORD second = 0;
    ASSERT_TRUE(host.component.AllocPaperHandle(first)) << "a handle from the shared-data store";
    ASSERT_TRUE(host.component.AllocPaperHandle(second));
    EXPECT_NE(first, second);
    EXPECT_NE(first, 0xFFFFFFFFu);

    CPollPaper paper;
    paper.m_dwPaperId = first;
    PollAddQuestion(paper, 0, u"Q", 1, {u"a", u"b"});
    const size_t before = m_Server.Records().size();
    ASSERT_EQ(host.component.SendPaperPdu(paper), 0);
    ASSERT_EQ(host.component.SendClosePaperPdu(first), 0);
    // The server's record of a unit holds its envelope with the component's bytes at the end.
    auto sent = [&](const std::string& aUnit) {
        for (size_t i = before; i < m_Server.Records().size(); ++i) {
            const auto& record = m_Server.Records()[i];
            if (record.bytes.size() >= aUnit.size() &&
                record.bytes.compare(record.bytes.size() - aUnit.size(), aUnit.size(), aUnit) == 0)
                return &record;
        }
        return static_cast<const CKwConfServer::CRecord*>(nullptr);
    };
    CKwMessageBlock block(paper.GetLength());
    CKwByteStream stream(block);
    stream << WORD(4106);
    paper.Serialize(block);
    const std::string paperUnit = block.FlattenChained();
    std::string closeUnit("\x0d\x10", 2);
    closeUnit.append(reinterpret_cast<const char*>(&first), 4);
    ASSERT_TRUE(PumpUntil([&] { return sent(paperUnit) != nullptr && sent(closeUnit) != nullptr; }));
    EXPECT_EQ(sent(paperUnit)->dst.GetBuffer(), channel);
    EXPECT_EQ(sent(paperUnit)->flag, 2u);
    EXPECT_EQ(sent(paperUnit)->priority, 1);
    EXPECT_EQ(sent(closeUnit)->dst.GetBuffer(), channel);
    host.component.Detach(0);
}
