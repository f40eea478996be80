// The loopback server's video session as the video component needs it: a camera's channel gets its id from the
// server, and subscriptions reach the members with the participant who caused them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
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
        Enroll(m_pOwner, m_Owner);
        Enroll(m_pViewer, m_Viewer);
    }
    // A third member, who joins later and views nothing.
    void Bystander()
    {
        CClient& c = NewClient(3);
        JoinHere(c);
        m_pBystander = Create(c, kVideo);
        ASSERT_TRUE(m_pBystander);
        Enroll(m_pBystander, m_Bystander);
    }
    static void Enroll(ISessionClient* aSession, CUpdatesSink& aSink)
    {
        ASSERT_EQ(aSession->OpenWith(&aSink), 0);
        ASSERT_EQ(aSession->Enroll(0, nullptr, CSessRosterInfo(), 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return aSink.CountOf("Enroll") == 1; }, 15000));
    }
    // The viewer subscribes (or unsubscribes) and the owner heard of it.
    void View(const CQuenChannel& aCamera, CUpdateType aKind)
    {
        const size_t heard = m_Owner.Updates().size() + 1;
        CUpdateChannel update(aCamera, aKind);
        ASSERT_EQ(m_pViewer->UpdateChannel(1, &update), 0);
        ASSERT_TRUE(PumpUntil([&] { return m_Owner.Updates().size() == heard; }));
    }
    int Send(const CQuenSID& aDst, DWORD aFlag, const std::string& aUnit)
    {
        return m_pOwner->SendData(aDst, DATA_PRIORITY_HIGH, aFlag, static_cast<DWORD>(aUnit.size()), aUnit.data());
    }
    // What reaches a member after the owner's units went out: a unit sent to the member itself, after them on
    // the same connection, marks the end.
    std::vector<CSessionSink::CCall> HeardBy(ISessionClient* aMember, CUpdatesSink& aSink)
    {
        const std::string mark = "end of the test's units";
        // Sends of other threads wait on this one's queue.
        Settle();
        EXPECT_EQ(Send(Impl(aMember)->GetOwnID(), 60, mark), 0);
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<CSessionSink::CCall> data = aSink.Calls("Data");
            return !data.empty() && data.back().bytes == mark;
        }));
        std::vector<CSessionSink::CCall> data = aSink.Calls("Data");
        if (!data.empty()) {
            data.pop_back();
        }
        return data;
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
    ISessionClient* m_pBystander = nullptr;
    CUpdatesSink m_Owner;
    CUpdatesSink m_Viewer;
    CUpdatesSink m_Bystander;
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

// Unit 14 of a camera: its type byte, then one RTP packet (version 2, the marker as asked, sequence and timestamp
// in network order).
std::string VideoUnit(WORD aSequence, DWORD aTimestamp, bool aMarker, const std::string& aPayload)
{
    std::string unit(13, '\0');
    unit[0] = 14;
    unit[1] = static_cast<char>(0x80);
    unit[2] = static_cast<char>((aMarker ? 0x80 : 0) | 96);
    unit[3] = static_cast<char>(aSequence >> 8);
    unit[4] = static_cast<char>(aSequence & 0xFF);
    for (int i = 0; i < 4; ++i) {
        unit[5 + i] = static_cast<char>(aTimestamp >> (24 - 8 * i));
    }
    return unit + aPayload;
}

struct CVideoSend
{
    DWORD flag;
    std::string unit;
};

// An I frame of two packets, then two P frames of one.
const std::vector<CVideoSend>& Stream()
{
    static const std::vector<CVideoSend> stream = {{5, VideoUnit(1, 3000, false, "i-first")},
                                                   {5, VideoUnit(2, 3000, true, "i-last")},
                                                   {4, VideoUnit(3, 6000, true, "p-one")},
                                                   {8, VideoUnit(4, 9000, true, "p-two")}};
    return stream;
}

std::vector<std::string> Bytes(const std::vector<CSessionSink::CCall>& aCalls)
{
    std::vector<std::string> out;
    for (const CSessionSink::CCall& c : aCalls) {
        out.push_back(c.bytes);
    }
    return out;
}

std::vector<std::string> StreamBytes()
{
    std::vector<std::string> out;
    for (const CVideoSend& send : Stream()) {
        out.push_back(send.unit);
    }
    return out;
}

TEST_F(CKwConfServerVideoTest, ACamerasPicturesReachOnlyItsViewersInOrder)
{
    Meet();
    Bystander();
    const CQuenChannel camera = Camera();
    View(camera, kSubscribe);
    for (const CVideoSend& send : Stream()) {
        ASSERT_EQ(Send(camera.GetChannelId(), send.flag, send.unit), 0);
    }
    const std::vector<CSessionSink::CCall> viewed = HeardBy(m_pViewer, m_Viewer);
    EXPECT_EQ(Bytes(viewed), StreamBytes());
    for (size_t i = 0; i < viewed.size(); ++i) {
        EXPECT_EQ(viewed[i].flag, Stream()[i].flag);
        EXPECT_EQ(viewed[i].id2, camera.GetChannelId());
    }
    EXPECT_TRUE(HeardBy(m_pBystander, m_Bystander).empty()) << "a member who views nothing gets no pictures";
}

TEST_F(CKwConfServerVideoTest, PicturesStopAfterTheUnsubscription)
{
    Meet();
    const CQuenChannel camera = Camera();
    View(camera, kSubscribe);
    View(camera, kUnsubscribe);
    ASSERT_EQ(Send(camera.GetChannelId(), 5, Stream()[0].unit), 0);
    EXPECT_TRUE(HeardBy(m_pViewer, m_Viewer).empty());
}

// A camera's encoder thread sends; the units leave on the conference thread.
TEST_F(CKwConfServerVideoTest, PicturesSentFromAnEncodingThreadReachTheViewer)
{
    Meet();
    const CQuenChannel camera = Camera();
    View(camera, kSubscribe);
    std::thread encoder([&] {
        for (const CVideoSend& send : Stream()) {
            EXPECT_EQ(Send(camera.GetChannelId(), send.flag, send.unit), 0);
        }
    });
    encoder.join();
    EXPECT_EQ(Bytes(HeardBy(m_pViewer, m_Viewer)), StreamBytes());
}

// A member who enrols after the cameras were announced is told of them; a removed camera is not told.
TEST_F(CKwConfServerVideoTest, ALateMemberIsToldOfTheCameras)
{
    Meet();
    const CQuenChannel kept = Camera();
    const CQuenChannel gone = Camera();
    CUpdateChannel remove(gone, UPDATE_TYPE_REMOVE);
    ASSERT_EQ(m_pOwner->UpdateChannel(1, &remove), 0);
    const size_t heard = m_Viewer.Updates().size() + 1;
    ASSERT_TRUE(PumpUntil([&] { return m_Viewer.Updates().size() == heard; }));
    Bystander();
    ASSERT_TRUE(PumpUntil([&] { return !m_Bystander.Updates().empty(); }));
    const std::vector<CUpdateChannel> told = m_Bystander.Updates();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].m_Channel.GetChannelId(), kept.GetChannelId());
    EXPECT_EQ(told[0].m_Channel.GetChannelType(), 5);
    EXPECT_EQ(static_cast<int>(told[0].m_UpdateType), 0);
}

// The host's settings travel as session resources: every member hears them, the sender included.
TEST_F(CKwConfServerVideoTest, ResourceUpdatesReachEveryMember)
{
    Meet();
    Bystander();
    CUpdateResource layout(CQuenResource(static_cast<RESOURCE_TYPE>(24), CKwString("layout"), 2), UPDATE_TYPE_ADD);
    ASSERT_EQ(m_pOwner->UpdateResource(1, &layout), 0);
    ASSERT_TRUE(PumpUntil([&] {
        return m_Owner.CountOf("Resource") == 1 && m_Viewer.CountOf("Resource") == 1 &&
               m_Bystander.CountOf("Resource") == 1;
    }));
}

} // namespace
