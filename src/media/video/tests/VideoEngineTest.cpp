#include "VideoEngine.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "H264Encoder.h"
#include "H264TestPictures.h"
#include "KwPlatformTestPump.h"
#include "VideoEngineModule.h"
#include "VideoPacketizer.h"
#include "ZrTestLogCapture.h"

namespace enginetest {
namespace {

constexpr DWORD kEnginePatienceMs = 20000;

class CountingSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override {}
    void OnSendRtcpIndication(int aChannelId, const uint8_t*, int) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        rtcp.push_back(aChannelId);
    }
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int aChannelId, ZrPixmap* aPicture, float, uint32_t aTimestamp) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        pictures.push_back({aChannelId, aPicture->width, aPicture->height, aTimestamp});
    }
    struct Picture
    {
        int channel, width, height;
        uint32_t timestamp;
    };
    std::vector<Picture> Pictures()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return pictures;
    }

private:
    std::mutex m_lock;
    std::vector<Picture> pictures;
    std::vector<int> rtcp;
};

// A play channel that cannot make its decoder, so its Init fails.
class BrokenPlayChannel : public VideoPlayChannel
{
public:
    BrokenPlayChannel() : VideoPlayChannel(nullptr, nullptr) {}

protected:
    IVideoDecoder* NewDecoder(int) override { return nullptr; }
};

class TestEngine : public VideoEngine
{
public:
    bool failNext = false;

protected:
    ~TestEngine() override = default;
    VideoPlayChannel* NewPlayChannel() override
    {
        if (failNext) {
            failNext = false;
            return new BrokenPlayChannel();
        }
        return VideoEngine::NewPlayChannel();
    }
};

class VideoEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = new TestEngine();
        ASSERT_EQ(m_engine->Initialize(&m_sink), VE_OK);
    }
    void TearDown() override
    {
        while (m_engine != nullptr && m_engine->Destroy() > 0) {
        }
        EXPECT_EQ(VideoEngine_GetInstance(), nullptr);
    }
    bool WaitActive(int aChannel, bool aActive)
    {
        return KwPlatformPumpUntil(
            [&] {
                VideoPlayChannel* channel = m_engine->FindPlayChannel(aChannel);
                return channel != nullptr && (channel->IsActive() != 0) == aActive;
            },
            kEnginePatienceMs, "channel state");
    }

    ZrTestLogCapture m_log;
    CountingSink m_sink;
    TestEngine* m_engine = nullptr;
};

TEST_F(VideoEngineTest, PlayChannelIdsStartAtFourAndAFailedCreationUsesItsId)
{
    int code = -1;
    EXPECT_EQ(m_engine->CreatePlayChannel(&code), 4);
    EXPECT_EQ(code, VE_OK);
    m_engine->failNext = true;
    EXPECT_EQ(m_engine->CreatePlayChannel(&code), -1);
    EXPECT_EQ(code, VE_NO_MEMORY);
    EXPECT_EQ(m_log.Count("VideoEngine::CreatePlayChannel:  initialize play channel error."), 1u);
    EXPECT_EQ(m_engine->CreatePlayChannel(&code), 6);
    EXPECT_EQ(m_engine->FindPlayChannel(5), nullptr);
    EXPECT_TRUE(m_engine->IsDisplayTimerRunning());
    // A deleted channel's id is not handed out again either.
    EXPECT_EQ(m_engine->DeleteChannel(6), VE_OK);
    EXPECT_EQ(m_engine->CreatePlayChannel(&code), 7);
    EXPECT_EQ(m_engine->DeleteChannel(6), VE_INVALID_CHANNEL);
}

TEST_F(VideoEngineTest, CallsBeforeInitialiseAndWithBadArgumentsAnswerTheirCodes)
{
    TestEngine* fresh = new TestEngine();
    int code = 0;
    EXPECT_EQ(fresh->CreatePlayChannel(&code), -1);
    EXPECT_EQ(code, VE_NOT_INITIALISED);
    EXPECT_EQ(fresh->Start(4), VE_NOT_INITIALISED);
    EXPECT_EQ(fresh->Initialize(nullptr), VE_BAD_ARGUMENT);
    EXPECT_EQ(fresh->Destroy(), 0);
    // The fixture's engine was the instance until the fresh one replaced it.
    VideoEngine_SetInstance(m_engine);

    const uint8_t data[10] = {0x80, 98};
    int id = m_engine->CreatePlayChannel(&code);
    struct Row
    {
        int channel;
        const uint8_t* data;
        int length;
        int result;
    } rows[] = {{id, nullptr, 10, VE_BAD_ARGUMENT},
                {id, data, 0, VE_BAD_ARGUMENT},
                {9, data, 10, VE_INVALID_CHANNEL},
                {0, data, 10, VE_INVALID_CHANNEL},
                {id, data, 10, VE_OK}};
    for (const Row& row : rows)
        EXPECT_EQ(m_engine->ReceiveData(row.channel, row.data, row.length), row.result) << row.channel;
    EXPECT_EQ(m_engine->Start(-1), VE_INVALID_CHANNEL);
    EXPECT_EQ(m_engine->Start(9), VE_INVALID_CHANNEL);
    EXPECT_EQ(m_engine->Stop(9, 0), VE_INVALID_CHANNEL);
    EXPECT_EQ(m_engine->SetPlayChannelNeedKeyFrame(9), 0);
    // No camera plugged: a capture channel is made, but has no camera to start.
    int capture = 7;
    EXPECT_EQ(m_engine->CreateCaptureChannel(&capture, 1), VE_OK);
    EXPECT_EQ(capture, 0);
    EXPECT_EQ(m_engine->Start(0), VE_NO_DEVICE);
    EXPECT_EQ(m_engine->Start(1), VE_INVALID_CHANNEL);
    EXPECT_EQ(m_engine->GetCatureDeviceCount(), 0);
    VIDEO_PARAMETER_SETTING zero{};
    EXPECT_EQ(std::memcmp(m_engine->GetCaptureParameter(3), &zero, sizeof(zero)), 0);
    EXPECT_EQ(m_engine->SetCaptureDataSink(-1, nullptr), VE_OK);
    EXPECT_EQ(m_engine->SetCaptureDataSink(2, nullptr), VE_INVALID_CHANNEL);
}

TEST_F(VideoEngineTest, DestroyWithASecondReferenceKeepsEverythingRunning)
{
    int code = 0;
    int id = m_engine->CreatePlayChannel(&code);
    ASSERT_EQ(m_engine->Start(id), VE_OK);
    ASSERT_TRUE(WaitActive(id, true));
    m_engine->AddRef();
    EXPECT_EQ(m_engine->GetRefCount(), 2);
    EXPECT_EQ(m_engine->Destroy(), 1);
    EXPECT_EQ(m_log.Count("VideoEngine::Destroy: destroy video engine, refcount = 1"), 1u);
    EXPECT_EQ(VideoEngine_GetInstance(), m_engine);
    EXPECT_TRUE(m_engine->IsInitialised());
    EXPECT_TRUE(m_engine->IsDisplayTimerRunning());
    EXPECT_TRUE(m_engine->GetCommandThread()->IsRunning());
    // Still driven: a stop goes through the command thread.
    EXPECT_EQ(m_engine->Stop(id, 0), VE_OK);
    ASSERT_TRUE(WaitActive(id, false));
    EXPECT_EQ(m_engine->Destroy(), 0);
    m_engine = nullptr;
    EXPECT_EQ(m_log.Count("VideoEngine::~VideoEngine: The instance of VideoEngine is DELETED."), 1u);
}

TEST_F(VideoEngineTest, AnUnknownMessageEndsTheCommandThreadAndStartRestartsIt)
{
    int code = 0;
    int id = m_engine->CreatePlayChannel(&code);
    VideoEngineCommandThread* thread = m_engine->GetCommandThread();
    ASSERT_TRUE(thread->PostMsg(999, 0, 0, 0));
    ASSERT_EQ(thread->WaitForExit(kEnginePatienceMs), 1);
    EXPECT_EQ(m_log.Count("CCommandMsgThread::ThreadMessageProc: massege id(999) not right."), 1u);
    EXPECT_EQ(m_engine->Start(id), VE_OK);
    EXPECT_EQ(
        m_log.Count("VideoEngine::Start(" + std::to_string(id) + "), m_pCommandThread is not active, so start it"), 1u);
    EXPECT_TRUE(WaitActive(id, true));
    EXPECT_TRUE(thread->IsRunning());
}

TEST_F(VideoEngineTest, SessionModePlcIsIgnoredInPeerToPeerMode)
{
    EXPECT_EQ(m_engine->SetSessionModePLC(1), VE_OK);
    EXPECT_FALSE(m_engine->IsSessionModePLC());
    EXPECT_EQ(m_log.Count("VideoEngine::SetSessionModePLC: Set session plc mode:TRUE"), 1u);
    m_engine->SetEngineApplyMode(0);
    EXPECT_EQ(m_log.Count("using p2p mode: FALSE"), 1u);
    m_engine->SetSessionModePLC(1);
    EXPECT_TRUE(m_engine->IsSessionModePLC());
}

TEST_F(VideoEngineTest, ReceivedPacketsPlayOutThroughTheSinkOnTheDisplayTicks)
{
    int code = 0;
    int id = m_engine->CreatePlayChannel(&code);
    ASSERT_EQ(m_engine->Start(id), VE_OK);
    ASSERT_TRUE(WaitActive(id, true));
    IVideoEncoder* encoder = nullptr;
    ASSERT_EQ(CreateH264Encoder(&encoder), 1);
    VideoEncoderInitParam p = h264test::StreamParams(26);
    ASSERT_EQ(encoder->Init(&p, 0), 0);
    CVideoPacketizer packetizer;
    uint16_t sequence = 1;
    constexpr int kPictures = 4;
    for (int i = 0; i < kPictures; ++i) {
        uint8_t* payloads[1000] = {};
        int32_t sizes[1000] = {};
        uint8_t kind = 0;
        std::vector<uint8_t> picture = h264test::Picture(i);
        ASSERT_NE(encoder->Encode(picture.data(), payloads, sizes, &kind), 0);
        packetizer.PacketizeH264(payloads, sizes, 6000u * i, sequence, [&](const VideoPacketSlot& aSlot, int aType) {
            std::vector<uint8_t> packet(12 + aSlot.nPayloadLength);
            packet[0] = 0x80;
            packet[1] = static_cast<uint8_t>(aType | (aSlot.bMarker ? 0x80 : 0));
            packet[2] = static_cast<uint8_t>(aSlot.nSequence >> 8);
            packet[3] = static_cast<uint8_t>(aSlot.nSequence);
            packet[6] = static_cast<uint8_t>(aSlot.nTimestamp >> 8);
            packet[7] = static_cast<uint8_t>(aSlot.nTimestamp);
            packet[11] = 0x42;
            std::memcpy(packet.data() + 12, aSlot.payload, aSlot.nPayloadLength);
            EXPECT_EQ(m_engine->ReceiveData(id, packet.data(), static_cast<int>(packet.size())), VE_OK);
        });
    }
    DestroyH264Encoder(encoder);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return m_sink.Pictures().size() == kPictures - 1; }, kEnginePatienceMs,
                                    "pictures shown"));
    std::vector<CountingSink::Picture> shown = m_sink.Pictures();
    for (int i = 0; i < kPictures - 1; ++i) {
        EXPECT_EQ(shown[i].channel, id);
        EXPECT_EQ(shown[i].width, h264test::kWidth);
        EXPECT_EQ(shown[i].height, h264test::kHeight);
        EXPECT_EQ(shown[i].timestamp, 6000u * i);
    }
    EXPECT_EQ(m_engine->DeleteChannel(id), VE_OK);
    EXPECT_EQ(m_engine->ReceiveData(id, reinterpret_cast<const uint8_t*>("\x80\x62"), 2), VE_INVALID_CHANNEL);
}

} // namespace
} // namespace enginetest
