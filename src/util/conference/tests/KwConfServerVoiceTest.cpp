// The loopback server's voice session as the voice component needs it: its command channel, handed to each member
// with its enrolment and heard by every member, the sender too; the session's resources for a latecomer; and each
// relayed RTP packet marked with its speaker's mixing slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfSession.h"
#include "ConfSessTestUtil.h"

using namespace kwconftest;

namespace {

const CSessionKey kVoice(KW_SESS_TYPE_VOIP_PC, 0);

// A member that keeps the channels and the resources (as type and value) it is told of.
class CKeepingSink : public CSessionSink
{
public:
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override
    {
        {
            std::lock_guard<std::mutex> lock(m_KeptLock);
            for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
                m_Channels.push_back(aChannels[i].m_Channel);
            }
        }
        CSessionSink::OnChannelUpdate(aCount, aChannels);
    }
    void OnUpdateResource(WORD aCount, CUpdateResource* aResources) override
    {
        {
            std::lock_guard<std::mutex> lock(m_KeptLock);
            for (WORD i = 0; aResources != nullptr && i < aCount; ++i) {
                m_Resources.emplace_back(static_cast<int>(aResources[i].m_Resource.GetType()),
                                         aResources[i].m_Resource.GetValue());
            }
        }
        CSessionSink::OnUpdateResource(aCount, aResources);
    }
    std::vector<CQuenChannel> Channels()
    {
        std::lock_guard<std::mutex> lock(m_KeptLock);
        return m_Channels;
    }
    std::vector<std::pair<int, DWORD>> Resources()
    {
        std::lock_guard<std::mutex> lock(m_KeptLock);
        return m_Resources;
    }

private:
    std::mutex m_KeptLock;
    std::vector<CQuenChannel> m_Channels;
    std::vector<std::pair<int, DWORD>> m_Resources;
};

class CKwConfServerVoiceTest : public CConfSessionLoopbackTest
{
protected:
    // Two participants enrolled in the voice session, the first before the second.
    void Meet()
    {
        CClient& a = NewClient(1);
        CClient& b = NewClient(2);
        JoinHere(a);
        JoinHere(b);
        m_pFirst = Create(a, kVoice);
        m_pSecond = Indicated(b, kVoice);
        ASSERT_TRUE(m_pFirst && m_pSecond);
        for (const auto& member : {std::pair{m_pFirst, &m_First}, std::pair{m_pSecond, &m_Second}}) {
            ISessionClient* session = member.first;
            CKeepingSink* sink = member.second;
            ASSERT_EQ(session->OpenWith(sink), 0);
            ASSERT_EQ(session->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
            ASSERT_TRUE(PumpUntil([&] { return sink->CountOf("Enroll") == 1; }, 15000));
            ASSERT_EQ(sink->Calls("Enroll")[0].result, 0);
        }
    }
    // An RTP packet (version 2, no extension, no contributing sources) whose payload head names no slot.
    static std::string Rtp(char aMark)
    {
        std::string packet(20, aMark);
        packet[0] = static_cast<char>(0x80);
        packet[12] = 0x00;
        packet[13] = 0x04;
        return packet;
    }

    ISessionClient* m_pFirst = nullptr;
    ISessionClient* m_pSecond = nullptr;
    CKeepingSink m_First;
    CKeepingSink m_Second;
};

TEST_F(CKwConfServerVoiceTest, CommandChannelComesWithTheEnrolmentAndReachesEveryMember)
{
    Meet();
    ASSERT_TRUE(PumpUntil([&] { return m_First.Channels().size() == 1 && m_Second.Channels().size() == 1; }));
    const CQuenChannel channel = m_First.Channels()[0];
    EXPECT_EQ(channel.GetChannelType(), 4);
    EXPECT_EQ(channel.GetName(), "def_channel_all");
    EXPECT_EQ(m_Second.Channels()[0].GetChannelId(), channel.GetChannelId());

    // The host's word on it: the sender hears it as well as the other member.
    ASSERT_EQ(m_pFirst->SendData(channel.GetChannelId(), DATA_PRIORITY_HIGH, 1, 4, "pass"), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_First.CountOf("Data") == 1 && m_Second.CountOf("Data") == 1; }));
    for (CKeepingSink* sink : {&m_First, &m_Second}) {
        const CSessionSink::CCall got = sink->Calls("Data")[0];
        EXPECT_EQ(got.bytes, "pass");
        EXPECT_EQ(got.id, Impl(m_pFirst)->GetOwnID());
        EXPECT_EQ(got.id2, channel.GetChannelId());
    }
}

// The gateway's codec and the speaker count, set before the second member came, reach it with its enrolment: the
// latest of each type, without one removed.
TEST_F(CKwConfServerVoiceTest, ALatecomerGetsTheLatestResourceOfEachType)
{
    CClient& a = NewClient(1);
    CClient& b = NewClient(2);
    JoinHere(a);
    JoinHere(b);
    ISessionClient* first = Create(a, kVoice);
    ISessionClient* second = Indicated(b, kVoice);
    ASSERT_TRUE(first && second);
    CKeepingSink& early = m_First;
    ASSERT_EQ(first->OpenWith(&early), 0);
    ASSERT_EQ(first->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return early.CountOf("Enroll") == 1; }, 15000));
    CUpdateResource updates[] = {
        CUpdateResource(CQuenResource(static_cast<RESOURCE_TYPE>(27), "", 46), UPDATE_TYPE_ADD),
        CUpdateResource(CQuenResource(static_cast<RESOURCE_TYPE>(5), "", 16), UPDATE_TYPE_ADD),
        CUpdateResource(CQuenResource(static_cast<RESOURCE_TYPE>(27), "", 40), UPDATE_TYPE_MODIFY),
        CUpdateResource(CQuenResource(static_cast<RESOURCE_TYPE>(9), "", 1), UPDATE_TYPE_ADD),
        CUpdateResource(CQuenResource(static_cast<RESOURCE_TYPE>(9), "", 1), UPDATE_TYPE_REMOVE)};
    for (CUpdateResource& update : updates) {
        ASSERT_EQ(first->UpdateResource(1, &update), 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return early.CountOf("Resource") == 5; }));

    CKeepingSink& late = m_Second;
    ASSERT_EQ(second->OpenWith(&late), 0);
    ASSERT_EQ(second->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return late.CountOf("Resource") == 1; }, 15000));
    const std::vector<std::pair<int, DWORD>> expected = {{27, 40}, {5, 16}};
    EXPECT_EQ(late.Resources(), expected);
}

TEST_F(CKwConfServerVoiceTest, RelayedRtpCarriesItsSpeakersMixingSlot)
{
    std::vector<std::string> tapped;
    m_Server.m_OnVoice = [&](const CQuenSID&, const std::string& aPacket) { tapped.push_back(aPacket); };
    Meet();
    const std::string first = Rtp('a');
    const std::string second = Rtp('b');
    const std::string other = "voice"; // no RTP: passes as it is
    ASSERT_EQ(m_pFirst->SendData(Impl(m_pSecond)->GetOwnID(), DATA_PRIORITY_HIGH, 3, 20, first.data()), 0);
    ASSERT_EQ(m_pFirst->SendData(Impl(m_pSecond)->GetOwnID(), DATA_PRIORITY_HIGH, 3, 5, other.data()), 0);
    ASSERT_EQ(m_pSecond->SendData(Impl(m_pFirst)->GetOwnID(), DATA_PRIORITY_HIGH, 3, 20, second.data()), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Second.CountOf("Data") == 2 && m_First.CountOf("Data") == 1; }));
    const std::vector<CSessionSink::CCall> heard = m_Second.Calls("Data");
    std::string marked = first;
    marked[12] = 0x10;
    EXPECT_EQ(heard[0].bytes, marked);
    EXPECT_EQ(heard[1].bytes, other);
    marked = second;
    marked[12] = 0x20;
    EXPECT_EQ(m_First.Calls("Data")[0].bytes, marked);
    m_Server.m_OnVoice = nullptr;
    EXPECT_EQ(tapped.size(), 3u);
}

} // namespace
