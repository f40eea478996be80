// The loopback server's video session as the video component needs it: a camera's channel gets its id from the
// server, and subscriptions reach the members with the participant who caused them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfSession.h"
#include "ConfSessTestUtil.h"

using namespace kwconftest;

namespace {

const CSessionKey kVideo(KW_SESS_TYPE_VIDEO, 0);
constexpr CUpdateType kSubscribe = static_cast<CUpdateType>(3);
constexpr CUpdateType kUnsubscribe = static_cast<CUpdateType>(4);

// A member that keeps every channel update it is told of.
class CUpdatesSink : public CSessionSink
{
public:
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override
    {
        {
            std::lock_guard<std::mutex> lock(m_KeptLock);
            for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
                m_Updates.push_back(aChannels[i]);
            }
        }
        CSessionSink::OnChannelUpdate(aCount, aChannels);
    }
    std::vector<CUpdateChannel> Updates()
    {
        std::lock_guard<std::mutex> lock(m_KeptLock);
        return m_Updates;
    }

private:
    std::mutex m_KeptLock;
    std::vector<CUpdateChannel> m_Updates;
};

class CKwConfServerVideoTest : public CConfSessionLoopbackTest
{
protected:
    void Meet()
    {
        CClient& a = NewClient(1);
        CClient& b = NewClient(2);
        JoinHere(a);
        JoinHere(b);
        m_pOwner = Create(a, kVideo);
        m_pViewer = Indicated(b, kVideo);
        ASSERT_TRUE(m_pOwner && m_pViewer);
        for (const auto& member : {std::pair{m_pOwner, &m_Owner}, std::pair{m_pViewer, &m_Viewer}}) {
            ASSERT_EQ(member.first->OpenWith(member.second), 0);
            ASSERT_EQ(member.first->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
            ASSERT_TRUE(PumpUntil([&] { return member.second->CountOf("Enroll") == 1; }, 15000));
        }
    }
    // The owner announces a camera; its channel as the viewer was told of it.
    CQuenChannel Camera()
    {
        const size_t owner = m_Owner.Updates().size() + 1;
        const size_t viewer = m_Viewer.Updates().size() + 1;
        CUpdateChannel add(CQuenChannel(CQuenSID(), Impl(m_pOwner)->GetOwnID(), 5, CKwString("\x01", 1), 0),
                           UPDATE_TYPE_ADD);
        EXPECT_EQ(m_pOwner->UpdateChannel(1, &add), 0);
        EXPECT_TRUE(
            PumpUntil([&] { return m_Viewer.Updates().size() == viewer && m_Owner.Updates().size() == owner; }));
        return m_Viewer.Updates().size() < viewer ? CQuenChannel() : m_Viewer.Updates()[viewer - 1].m_Channel;
    }

    ISessionClient* m_pOwner = nullptr;
    ISessionClient* m_pViewer = nullptr;
    CUpdatesSink m_Owner;
    CUpdatesSink m_Viewer;
};

TEST_F(CKwConfServerVideoTest, ACameraChannelGetsItsIdFromTheServer)
{
    Meet();
    const CQuenChannel first = Camera();
    EXPECT_NE(first.GetChannelId().GetBuffer(), 0u);
    EXPECT_EQ(first.GetChannelId(), m_Owner.Updates()[0].m_Channel.GetChannelId()) << "both hear the same id";
    const CQuenChannel second = Camera();
    EXPECT_NE(second.GetChannelId().GetBuffer(), 0u);
    EXPECT_NE(second.GetChannelId(), first.GetChannelId());
}

TEST_F(CKwConfServerVideoTest, SubscriptionsNameTheViewer)
{
    Meet();
    const CQuenChannel camera = Camera();
    for (CUpdateType kind : {kSubscribe, kUnsubscribe}) {
        CUpdateChannel update(camera, kind);
        ASSERT_EQ(m_pViewer->UpdateChannel(1, &update), 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return m_Owner.Updates().size() == 3; }));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(static_cast<int>(m_Owner.Updates()[i].m_UpdateType), static_cast<int>(i + 2));
        EXPECT_EQ(m_Owner.Updates()[i].m_Id, Impl(m_pViewer)->GetOwnID()) << "the subscriber is named";
        EXPECT_EQ(m_Owner.Updates()[i].m_Channel.GetChannelId(), camera.GetChannelId());
    }
}

} // namespace
