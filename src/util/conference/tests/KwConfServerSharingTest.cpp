// The loopback server's application sharing session: its two channels, the one sharer it grants (103 answered 2,
// else 3), the sharing channel heard only by those who joined it (109), and a key-frame request (115) to the
// presenter on each join.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConfSession.h"
#include "ConfSessTestUtil.h"

using namespace kwconftest;

namespace {

const CSessionKey kSharing(0x800, 0);

class CChannelsSink : public CSessionSink
{
public:
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override
    {
        {
            std::lock_guard<std::mutex> lock(m_KeptLock);
            for (WORD i = 0; aChannels != nullptr && i < aCount; ++i)
                m_Channels.push_back(aChannels[i].m_Channel);
        }
        CSessionSink::OnChannelUpdate(aCount, aChannels);
    }
    // The channel of a type, or an empty one.
    CQuenChannel Of(BYTE aType)
    {
        std::lock_guard<std::mutex> lock(m_KeptLock);
        for (const CQuenChannel& c : m_Channels)
            if (c.GetChannelType() == aType)
                return c;
        return CQuenChannel();
    }

private:
    std::mutex m_KeptLock;
    std::vector<CQuenChannel> m_Channels;
};

std::string U32(uint32_t aValue)
{
    return std::string(reinterpret_cast<const char*>(&aValue), 4);
}

class CKwConfServerSharingTest : public CConfSessionLoopbackTest
{
protected:
    void SetUp() override
    {
        CConfSessionLoopbackTest::SetUp();
        CClient* clients[3];
        for (int i = 0; i < 3; ++i) {
            clients[i] = &NewClient(i + 1);
            JoinHere(*clients[i]);
        }
        for (int i = 0; i < 3; ++i) {
            m_Session[i] = i == 0 ? Create(*clients[i], kSharing) : Indicated(*clients[i], kSharing);
            ASSERT_NE(m_Session[i], nullptr);
        }
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(m_Session[i]->OpenWith(&m_Sink[i]), 0);
            ASSERT_EQ(m_Session[i]->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
            ASSERT_TRUE(PumpUntil([&] { return m_Sink[i].CountOf("Enroll") == 1; }, 15000));
        }
        ASSERT_TRUE(PumpUntil([&] { return m_Sink[2].Of(13).GetChannelType() == 13; }));
    }
    int Send(int aFrom, const CQuenSID& aDst, const std::string& aUnit)
    {
        return m_Session[aFrom]->SendData(aDst, static_cast<DATA_Priority>(3), 2, static_cast<DWORD>(aUnit.size()),
                                          aUnit.data());
    }
    CQuenSID Own(int aMember) { return Impl(m_Session[aMember])->GetOwnID(); }
    // The units a member got, after the test's units: one sent to the member itself marks the end.
    std::vector<std::string> Heard(int aMember)
    {
        const std::string mark = U32(999);
        Settle();
        EXPECT_EQ(Send(aMember == 0 ? 1 : 0, Own(aMember), mark), 0);
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<CSessionSink::CCall> data = m_Sink[aMember].Calls("Data");
            return !data.empty() && data.back().bytes == mark;
        }));
        std::vector<std::string> out;
        const std::vector<CSessionSink::CCall> data = m_Sink[aMember].Calls("Data");
        for (size_t i = m_Seen[aMember]; i < data.size(); ++i)
            if (data[i].bytes != mark)
                out.push_back(U32Of(data[i].bytes) + (data[i].id == CQuenSID(KW_CONF_SERVER_SID) ? "@server" : ""));
        m_Seen[aMember] = data.size();
        return out;
    }
    // A unit's type, and its state byte for 103.
    static std::string U32Of(const std::string& aUnit)
    {
        uint32_t type = 0;
        if (aUnit.size() >= 4)
            std::memcpy(&type, aUnit.data(), 4);
        std::string text = std::to_string(type);
        if (type == 103 && aUnit.size() >= 9)
            text += "/" + std::to_string(static_cast<int>(static_cast<uint8_t>(aUnit[8])));
        return text;
    }
    static std::string Request(const CQuenSID& aOwn, uint8_t aState)
    {
        return U32(103) + U32(aOwn.GetBuffer()) + std::string(1, static_cast<char>(aState));
    }
    static std::string Join(uint8_t aJoin) { return U32(109) + std::string(1, static_cast<char>(aJoin)); }

    ISessionClient* m_Session[3] = {};
    CChannelsSink m_Sink[3];
    size_t m_Seen[3] = {}; // the data calls Heard has given already
};

TEST_F(CKwConfServerSharingTest, OneSharerIsGrantedAndOnlyJoinedMembersHearThePictures)
{
    const CQuenSID all = m_Sink[0].Of(30).GetChannelId();
    const CQuenSID sharing = m_Sink[0].Of(13).GetChannelId();
    ASSERT_NE(all.GetBuffer(), 0u);
    ASSERT_NE(sharing.GetBuffer(), 0u);
    EXPECT_EQ(m_Sink[0].Of(30).GetName(), CKwString("def_channel_all"));
    const CQuenSID server(KW_CONF_SERVER_SID);

    // The first request is granted, the second refused while the first shares; the others hear the requests.
    ASSERT_EQ(Send(0, all, Request(Own(0), 0)), 0);
    EXPECT_EQ(Heard(0), (std::vector<std::string>{"103/2@server"}));
    ASSERT_EQ(Send(1, all, Request(Own(1), 0)), 0);
    EXPECT_EQ(Heard(1), (std::vector<std::string>{"103/0", "103/3@server"}));
    EXPECT_EQ(Heard(2), (std::vector<std::string>{"103/0", "103/0"}));

    // Member 1 joins: the presenter is asked for a key frame; pictures reach member 1 only.
    ASSERT_EQ(Send(1, server, Join(1)), 0);
    EXPECT_EQ(Heard(0), (std::vector<std::string>{"103/0", "115@server"}));
    ASSERT_EQ(Send(0, sharing, U32(114) + "screen"), 0);
    ASSERT_EQ(Send(0, sharing, U32(113) + "picture"), 0);
    EXPECT_EQ(Heard(1), (std::vector<std::string>{"114", "113"}));
    EXPECT_TRUE(Heard(2).empty());
    // Member 1 leaves the channel, member 2 joins it.
    ASSERT_EQ(Send(1, server, Join(0)), 0);
    ASSERT_EQ(Send(2, server, Join(1)), 0);
    EXPECT_EQ(Heard(0), (std::vector<std::string>{"115@server"}));
    ASSERT_EQ(Send(0, sharing, U32(113) + "picture"), 0);
    EXPECT_TRUE(Heard(1).empty());
    EXPECT_EQ(Heard(2), (std::vector<std::string>{"113"}));

    // The sharer stops: the next request is granted.
    ASSERT_EQ(Send(0, all, Request(Own(0), 1)), 0);
    ASSERT_EQ(Send(1, all, Request(Own(1), 0)), 0);
    std::vector<std::string> heard = Heard(1);
    EXPECT_EQ(heard.back(), "103/2@server");
}

} // namespace
